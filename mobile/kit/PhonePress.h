#pragma once

#include <QAbstractButton>

namespace mobile {

// The pressable area of the phone kit: a button that paints its own content and, while held, the
// pressed highlight (Ws.pressed) over it. Space, Return and Enter activate it while it has the
// keyboard focus, which shows as a ring in the focus colour. The key is its object name.
class PhonePress : public QAbstractButton {
    Q_OBJECT

public:
    explicit PhonePress(const QString &key = {}, QWidget *parent = nullptr);

    // Whether the pressed highlight covers the whole area (rows) or nothing (controls that show
    // their pressed look themselves).
    void setHighlight(bool highlight) { _highlight = highlight; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // Paints the content; the highlight and focus ring go over it.
    virtual void paintContent(QPainter &painter) = 0;
    bool keyboardFocus() const { return _keyboardFocus; }

private:
    bool _highlight = true;
    bool _keyboardFocus = false;
};

} // namespace mobile
