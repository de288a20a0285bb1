#include "app/files/transfers/ViewParts.h"

#include "app/kit/ModalHost.h"

namespace transfers {

void closeDialogWith(QWidget *inside, const QVariant &value)
{
    for (QWidget *w = inside; w; w = w->parentWidget())
        if (auto *layer = qobject_cast<kit::ModalLayer *>(w)) {
            for (const auto &route : kit::ModalHost::of(layer)->routes())
                if (route && route->layer() == layer) {
                    route->close(value);
                    return;
                }
            return;
        }
}

} // namespace transfers
