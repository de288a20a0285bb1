#pragma once

#include "app/kit/SavedSecretText.h"

#include <QPlainTextEdit>

#include <functional>
#include <memory>

namespace mobile {

// A multi-line monospace text field without a label (private keys, scripts, notes), growing
// from lines to lines + 6 before it scrolls. A stored secret reference is never revealed into
// it: it shows "••••••••" until the user types or pastes, which replaces the whole text. When it
// goes it empties its buffer and undo history.
class TextAreaRow final : public QPlainTextEdit {
    Q_OBJECT

public:
    TextAreaRow(const QString &value, std::function<void(const QString &)> onChanged, const QString &placeholder,
                int lines, bool autofocus = false, QWidget *parent = nullptr);
    ~TextAreaRow() override;

    bool masked() const { return _secret->keepsReference(); }
    // A new value from the owner.
    void setValue(const QString &value);
    int lines() const { return _lines; }
    // The height for a number of visible lines.
    int heightForLines(int lines) const;

    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    void dropMask();
    void fitHeight();

    QString _value;
    std::function<void(const QString &)> _onChanged;
    std::unique_ptr<kit::SavedSecretText> _secret;
    int _lines;
    bool _quiet = false;
};

} // namespace mobile
