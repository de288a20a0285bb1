#include "mobile/kit/AutoSaveTrailing.h"

#include "app/kit/AutoSaveMark.h"
#include "app/kit/IconFont.h"
#include "data/vault/AutoSaver.h"
#include "mobile/kit/PhoneUndoButton.h"
#include "mobile/kit/Ws.h"

#include <QEvent>
#include <QHBoxLayout>

namespace mobile {

AutoSaveTrailing::AutoSaveTrailing(vault::AutoSaver *saver, QWidget *parent) : QWidget(parent), _saver(saver)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    _mark = new kit::AutoSaveMark(
        saver, [this] { return Ws::secondary.resolve(this); }, 13, kit::icons::check, this);
    _undo = new PhoneUndoButton(saver, this);
    row->addWidget(_mark, 0, Qt::AlignVCenter);
    row->addWidget(_undo, 0, Qt::AlignVCenter);
    if (saver) connect(saver, &vault::AutoSaver::changed, this, &AutoSaveTrailing::refresh);
    refresh();
}

void AutoSaveTrailing::refresh()
{
    // Resolved again where the bar now sits (a dark or light frame above it decides).
    _mark->setColor([this] { return Ws::secondary.resolve(this); });
    _undo->setVisible(_saver && _saver->canUndo());
}

void AutoSaveTrailing::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ParentChange) refresh();
    QWidget::changeEvent(event);
}

} // namespace mobile
