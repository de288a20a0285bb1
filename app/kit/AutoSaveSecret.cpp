#include "app/kit/AutoSaveSecret.h"

#include <QVBoxLayout>

namespace kit {

AutoSaveSecret::AutoSaveSecret(QWidget *child, QWidget *parent) : QWidget(parent), _child(child)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(child);
}

bool AutoSaveSecret::covers(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<const AutoSaveSecret *>(w)) return true;
    }
    return false;
}

} // namespace kit
