#include "app/kit/TypingPlace.h"

#include <QApplication>
#include <QLineEdit>

#include <algorithm>

namespace kit {

namespace {

// Hidden itself or in a widget hidden up to part (an old row going).
bool hiddenBelow(const QWidget *widget, const QWidget *part)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        // Hidden on purpose; a new widget not shown yet is not.
        if (w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->testAttribute(Qt::WA_WState_Hidden)) return true;
        if (w == part) break;
    }
    return false;
}

QWidget *keyed(QWidget *part, const QString &key)
{
    if (part->objectName() == key && !hiddenBelow(part, part)) return part;
    for (QWidget *found : part->findChildren<QWidget *>(key))
        if (!hiddenBelow(found, part)) return found;
    return nullptr;
}

} // namespace

TypingPlace TypingPlace::in(const QWidget *scope)
{
    TypingPlace place;
    QWidget *focus = QApplication::focusWidget();
    if (!scope || !focus || !scope->isAncestorOf(focus)) return place;
    for (QWidget *at = focus; at && at != scope; at = at->parentWidget()) {
        const QString name = at->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_"))) continue;
        const QList<QWidget *> named = scope->findChildren<QWidget *>(name);
        if (std::count_if(named.begin(), named.end(), [scope](QWidget *w) { return !hiddenBelow(w, scope); }) == 1) {
            place.key = name;
            break;
        }
    }
    if (place.key.isEmpty()) return place;
    if (auto *edit = qobject_cast<QLineEdit *>(focus)) {
        place.text = true;
        place.cursor = edit->cursorPosition();
        place.selectionStart = edit->selectionStart();
        place.selectionLength = int(edit->selectedText().size());
    }
    return place;
}

bool TypingPlace::retake(const std::vector<QWidget *> &parts) const
{
    if (key.isEmpty()) return false;
    for (QWidget *part : parts) {
        if (!part) continue;
        QWidget *again = keyed(part, key);
        if (!again) continue;
        if (!text) {
            if (again->focusPolicy() == Qt::NoFocus) return false;
            again->setFocus(Qt::OtherFocusReason);
            return true;
        }
        auto *edit = qobject_cast<QLineEdit *>(again);
        if (!edit) edit = again->findChild<QLineEdit *>();
        if (!edit) return false;
        edit->setFocus(Qt::OtherFocusReason);
        const int length = int(edit->text().size());
        if (selectionStart >= 0 && selectionLength > 0 && selectionStart + selectionLength <= length)
            edit->setSelection(selectionStart, selectionLength);
        else if (cursor >= 0) edit->setCursorPosition(std::min(cursor, length));
        return true;
    }
    return false;
}

} // namespace kit
