#include "mobile/kit/TextAreaRow.h"

#include "mobile/kit/FieldFrame.h"
#include "mobile/kit/RolePalette.h"
#include "mobile/kit/Ws.h"

#include <QKeyEvent>
#include <QTextBlock>
#include <QTextDocument>

#include <cmath>

namespace mobile {

TextAreaRow::TextAreaRow(const QString &value, std::function<void(const QString &)> onChanged,
                         const QString &placeholder, int lines, bool autofocus, QWidget *parent)
    : QPlainTextEdit(parent), _value(value), _onChanged(std::move(onChanged)), _lines(std::max(1, lines))
{
    setObjectName(QStringLiteral("text-area"));
    // Masked: a reference is never shown in clear here.
    _secret = std::make_unique<kit::SavedSecretText>(value, true, kit::SavedSecretText::Revealer{});
    plainTextInput(this);
    setFont(kit::T::monoFont(13));
    setPlaceholderText(placeholder);
    setViewportMargins(16 - 4, 11 - 4, 16 - 4, 11 - 4);
    followRoles(this, {{QPalette::Text, Ws::label}, {QPalette::PlaceholderText, Ws::placeholder}});
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    _quiet = true;
    setPlainText(_secret->text());
    _quiet = false;
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        fitHeight();
        if (_quiet || masked()) return;
        _secret->edited(toPlainText());
        if (_onChanged) _onChanged(toPlainText());
    });
    fitHeight();
    if (autofocus) setFocus(Qt::OtherFocusReason);
}

TextAreaRow::~TextAreaRow()
{
    // Clearing with undo off also drops the undo history that still holds the text.
    _quiet = true;
    document()->setUndoRedoEnabled(false);
    document()->clear();
    _secret->wipe();
}

void TextAreaRow::dropMask()
{
    if (!masked()) return;
    _secret->edited(QString());
    _quiet = true;
    document()->setUndoRedoEnabled(false);
    clear();
    document()->setUndoRedoEnabled(true);
    _quiet = false;
}

void TextAreaRow::keyPressEvent(QKeyEvent *event)
{
    const bool edits = !event->text().isEmpty() || event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete;
    if (masked() && edits && !(event->modifiers() & Qt::ControlModifier)) dropMask();
    QPlainTextEdit::keyPressEvent(event);
}

void TextAreaRow::insertFromMimeData(const QMimeData *source)
{
    dropMask();
    QPlainTextEdit::insertFromMimeData(source);
}

void TextAreaRow::setValue(const QString &value)
{
    const QString old = _value;
    _value = value;
    if (!_secret->update(old, value)) return;
    _quiet = true;
    setPlainText(_secret->text());
    _quiet = false;
}

int TextAreaRow::heightForLines(int lines) const
{
    const double line = std::ceil(13 * 1.4);
    return int(lines * line + 22 + 2 * document()->documentMargin());
}

void TextAreaRow::fitHeight()
{
    int shown = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        shown += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    setFixedHeight(heightForLines(std::clamp(shown, _lines, _lines + 6)));
}

QSize TextAreaRow::sizeHint() const { return {320, height()}; }

} // namespace mobile
