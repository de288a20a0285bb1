#include "app/kit/FocusHighlight.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace kit {

namespace {
class InputWatch final : public QObject {
public:
    bool keyboard = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        bool next = keyboard;
        switch (event->type()) {
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Modifier keys alone do not change the mode.
            if (key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt && key != Qt::Key_Meta)
                next = true;
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
            next = false;
            break;
        default:
            break;
        }
        if (next != keyboard) {
            keyboard = next;
            if (QWidget *focus = QApplication::focusWidget()) focus->update();
        }
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

bool focusHighlightShown()
{
    static InputWatch *watch = [] {
        auto *w = new InputWatch;
        if (qApp) qApp->installEventFilter(w);
        return w;
    }();
    return watch->keyboard;
}

} // namespace kit
