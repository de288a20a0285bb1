#pragma once

#include "mobile/kit/PhonePress.h"

#include <QStringList>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace mobile {

class PhoneButton;

// The "Show more" row that opens a form's advanced part: while closed, a summary line of what
// the advanced part holds (the changed settings with a count pill, else the hint).
class MoreRow final : public PhonePress {
    Q_OBJECT

public:
    MoreRow(bool open, QStringList changed, std::function<void()> onToggle, const QString &hint = {},
            QWidget *parent = nullptr);

    // The summary under the title while closed: the changed names, else the hint, else the default.
    QString summary() const;
    // The pill's text, empty when nothing changed or the row is open.
    QString pill() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintContent(QPainter &painter) override;
    // Named once it is in a window, whose language its texts follow.
    void showEvent(QShowEvent *event) override;

private:
    bool _open;
    QStringList _changed;
    QString _hint;
};

// The bar at the foot of an edit form: the main button and an optional link under it, on the
// page colour with a 0.5 line above. It takes no space while the on-screen keyboard is up.
class FormActionBar final : public QWidget {
    Q_OBJECT

public:
    FormActionBar(PhoneButton *button, QWidget *link = nullptr, QWidget *parent = nullptr);
    void setKeyboardInset(double inset);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The two-person icon and a label, accent with an action and tertiary without ("Share with team").
class FormActionLink final : public PhonePress {
    Q_OBJECT

public:
    FormActionLink(const QString &label, std::function<void()> onPressed, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintContent(QPainter &painter) override;
};

// The button beside a password field that opens the password generator; onPicked gets the
// chosen password, nothing happens when the generator is dismissed. The opener is the app lock's
// generator sheet, answered later through its callback (an empty optional when dismissed).
using PasswordGenerator = std::function<void(QWidget *context, std::function<void(std::optional<QString>)>)>;
PhonePress *generatePasswordButton(const QString &key, std::function<void(const QString &)> onPicked,
                                   PasswordGenerator generator, QWidget *parent = nullptr);

} // namespace mobile
