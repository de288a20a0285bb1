#pragma once

#include <QWidget>

namespace kit {

// Shows its one child unchanged and marks any text field inside it as secret for the auto-saver:
// typing there is saved only when the focus leaves the field, never on a timer. Fields that hide
// their text (password echo) are secret without it.
class AutoSaveSecret final : public QWidget {
    Q_OBJECT

public:
    explicit AutoSaveSecret(QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return _child; }
    // Whether the widget is, or lies inside, an AutoSaveSecret.
    static bool covers(const QWidget *widget);

private:
    QWidget *_child;
};

} // namespace kit
