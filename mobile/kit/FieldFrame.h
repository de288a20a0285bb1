#pragma once

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;

namespace mobile {

// The decoration of a phone text field around the field it holds: the field fill, corners of 8,
// a border of 1 (1.25 when focused or in error) in the field border, focus or danger colour, and
// while focused a 3 wide ring in the focus (or danger) colour at 16 %. It tracks focus entering
// and leaving the views inside without taking focus itself.
class FieldFrame final : public QWidget {
    Q_OBJECT

public:
    static constexpr double kRadius = 8;

    explicit FieldFrame(QWidget *field, bool error = false, QWidget *parent = nullptr);

    void setError(bool error);
    bool error() const { return _error; }
    bool focused() const { return _focused; }
    // The border's width and colour as drawn now (for tests and the gallery).
    double borderWidth() const;
    QColor borderColour() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void focusMoved(QWidget *now);

    QPointer<QWidget> _field;
    bool _error;
    bool _focused = false;
};

// Sets a text field up the way every phone field is: no frame, no autocorrection, suggestions or
// capitalisation from an input method, so nothing rewrites what is typed (a secret keeps its
// quotes and dashes); a secret field is also marked sensitive and hidden from input methods.
void plainTextInput(QLineEdit *edit, bool secret);
void plainTextInput(QPlainTextEdit *edit);

} // namespace mobile
