#include "app/kit/FocusedTextField.h"

#include "app/kit/AutoSaveSecret.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace kit {

std::optional<vault::FocusedField> textFieldOf(QWidget *focusWidget)
{
    for (QWidget *w = focusWidget; w; w = w->parentWidget()) {
        if (auto *line = qobject_cast<QLineEdit *>(w)) {
            if (!line->hasFocus()) return std::nullopt;
            return vault::FocusedField{
                line, focusWidget, line->echoMode() != QLineEdit::Normal || AutoSaveSecret::covers(line), line->text()};
        }
        if (auto *edit = qobject_cast<QTextEdit *>(w)) {
            if (!edit->hasFocus()) return std::nullopt;
            return vault::FocusedField{edit, focusWidget, AutoSaveSecret::covers(edit), edit->toPlainText()};
        }
        if (auto *edit = qobject_cast<QPlainTextEdit *>(w)) {
            if (!edit->hasFocus()) return std::nullopt;
            return vault::FocusedField{edit, focusWidget, AutoSaveSecret::covers(edit), edit->toPlainText()};
        }
    }
    return std::nullopt;
}

std::optional<vault::FocusedField> focusedTextField() { return textFieldOf(QApplication::focusWidget()); }

void watchFocus(vault::AutoSaver *saver)
{
    if (!saver || !qApp) return;
    QObject::connect(qApp, &QApplication::focusChanged, saver, [saver](QWidget *, QWidget *) { saver->focusMoved(); });
}

} // namespace kit
