#pragma once

#include "app/kit/SavedSecretText.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLineEdit;

namespace mobile {

class PhonePress;
class TextBlock;

// A labelled one-line text field. A secret is hidden with a show/hide eye, and a stored secret
// reference shows as "••••••••" until the field gets the focus or the eye is pressed. It puts
// the label above the field when the row is too narrow, deciding again on every layout. Nothing
// rewrites what is typed; a secret row empties its field when it goes.
class FieldRow final : public QWidget {
    Q_OBJECT

public:
    enum class Keyboard { text, number, email, url };

    struct Options {
        QWidget *leading = nullptr;
        QWidget *trailing = nullptr;
        std::function<void(const QString &)> onSubmitted;
        QString placeholder;
        bool secret = false;
        Keyboard keyboard = Keyboard::text;
        bool autofocus = false;
        bool monospace = false;
        QString key;
        kit::SavedSecretText::Revealer revealer = kit::SavedSecretText::revealFromCore;
    };

    FieldRow(const QString &label, const QString &value, std::function<void(const QString &)> onChanged,
             Options options, QWidget *parent = nullptr);
    ~FieldRow() override;

    // Whether a row of that width puts the label above the field.
    bool stacks(double width) const;
    bool stacked() const { return _stacked; }
    bool hidden() const { return _hidden; }
    QLineEdit *field() const { return _edit; }
    PhonePress *eyeButton() const { return _eye; }
    // A new value from the owner.
    void setValue(const QString &value);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void applyHidden();

    QString _label;
    QString _value;
    std::function<void(const QString &)> _onChanged;
    Options _options;
    std::unique_ptr<kit::SavedSecretText> _secret;
    bool _hidden;
    bool _stacked = false;
    TextBlock *_labelView;
    QLineEdit *_edit;
    PhonePress *_eye = nullptr;
};

} // namespace mobile
