#pragma once

#include "app/kit/AnyIcon.h"
#include "app/kit/SavedSecretText.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QVariantAnimation;

namespace kit {

class ElidedText;
class FormLabel;

// Paints the focus glow around its one child while anything inside it has focus: an amber halo
// of spread 3 around corners of 8. It takes no focus itself. Room for the glow is kept inside.
class FocusGlow final : public QWidget {
    Q_OBJECT

public:
    explicit FocusGlow(QWidget *child, double radius = 8, QWidget *parent = nullptr);

    void setGlowEnabled(bool enabled);
    bool glowing() const;
    double glowLevel() const { return _level; }
    static constexpr int room = 3;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();
    double _radius;
    bool _enabled = true;
    bool _focused = false;
    double _level = 0;
    QVariantAnimation *_fade;
};

// The desktop text field: an optional label above, a filled rounded box with an optional prefix
// icon, the editor, an optional suffix (the eye toggle for secrets), the focus glow, and an error
// text below. A secret field shows bullets until the eye reveals it; a saved secret reference is
// held behind the mask and asked of the core only when the field gains focus or the eye is
// pressed. No field ever rewrites what is typed: no completion, no smart quotes or dashes, no
// capitalisation.
class Field final : public QWidget {
    Q_OBJECT

public:
    struct Options {
        QString hint;
        QString label;
        // May be a secret reference: masked in a secret field, revealed at once in any other.
        QString value;
        std::optional<AnyIcon::Source> prefixIcon;
        QWidget *prefix = nullptr;
        QWidget *suffix = nullptr;
        bool secret = false;
        bool autofocus = false;
        bool monospace = false;
        // More than one line takes a multi-line editor (never for a secret).
        int maxLines = 1;
        QString error;
        // Asks for a reference's secret; tests pass their own.
        SavedSecretText::Revealer revealer = SavedSecretText::revealFromCore;
    };

    explicit Field(const Options &options, QWidget *parent = nullptr);
    ~Field() override;

    // What the editor shows: the mask while a saved reference is held.
    QString text() const;
    // Shows a text as typed, dropping any held reference.
    void setText(const QString &text);
    // A new value from the owner (plain or a reference): taken unless the field already shows it,
    // so a reference that replaced what was typed leaves the typed text and caret alone.
    void setValue(const QString &value);
    bool keepsReference() const { return _saved->keepsReference(); }
    void setError(const QString &error);
    QString error() const { return _error; }
    bool hidden() const { return _hidden; }
    // The eye toggle: reveals the saved secret, then flips between bullets and text.
    void toggleHidden();
    // True while a secret shows its text (the sensitive area is active).
    bool sensitive() const { return _secret && !_hidden; }

    // The one-line editor; the multi-line one when maxLines is above one.
    QLineEdit *editor() const { return _edit; }
    QPlainTextEdit *textArea() const { return _area; }
    QWidget *eye() const { return _eye; }
    FocusGlow *glow() const { return _glow; }
    ElidedText *errorText() const { return _errorText; }

Q_SIGNALS:
    void changed(const QString &text);
    void submitted(const QString &text);

private:
    void applyHidden();
    void revealSaved();
    void showSaved(bool quietly);

    QLineEdit *_edit;
    QPlainTextEdit *_area = nullptr;
    FocusGlow *_glow;
    QWidget *_eye = nullptr;
    ElidedText *_errorText;
    bool _secret;
    bool _hidden;
    QString _error;
    QString _value;
    std::unique_ptr<SavedSecretText> _saved;
};

// Input hints that turn every rewriting aid of an input method off; hidden text adds the hints
// of a password.
Qt::InputMethodHints plainInputHints(bool hidden);

} // namespace kit
