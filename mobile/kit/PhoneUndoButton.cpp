#include "mobile/kit/PhoneUndoButton.h"

#include "app/kit/AutoSaveTexts.h"
#include "app/kit/IconFont.h"
#include "data/vault/AutoSaver.h"
#include "mobile/kit/Ws.h"

#include <QEvent>
#include <QPainter>

namespace mobile {

PhoneUndoButton::PhoneUndoButton(vault::AutoSaver *saver, QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("form-undo"));
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (_saver) _saver->undo();
    });
    setAutoSaver(saver);
}

void PhoneUndoButton::setAutoSaver(vault::AutoSaver *saver)
{
    disconnect(_listener);
    _saver = saver;
    if (saver) _listener = connect(saver, &vault::AutoSaver::changed, this, &PhoneUndoButton::refresh);
    refresh();
}

void PhoneUndoButton::refresh()
{
    setEnabled(_saver && _saver->canUndo());
    setAccessibleName(kit::AutoSaveTexts::of(this).undoLastChange);
    update();
}

QSize PhoneUndoButton::sizeHint() const { return QSize(kMinimumSide, kMinimumSide); }

void PhoneUndoButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LocaleChange) refresh();
    QAbstractButton::changeEvent(event);
}

void PhoneUndoButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (isDown()) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Ws::pressed.resolve(this));
        p.drawRoundedRect(rect(), 8, 8);
    }
    p.setFont(kit::iconFont(kIconSize));
    p.setPen(isEnabled() ? Ws::accent.resolve(this) : Ws::tertiary.resolve(this));
    p.drawText(rect(), Qt::AlignCenter, kit::iconText(kit::icons::undo));
}

} // namespace mobile
