#pragma once

#include "data/enrolment/StartedOver.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QLabel;

namespace kit {
class ButtonFrame;
class Field;
} // namespace kit

namespace enrolment {

// The page a device shows once its account was started over on another device: when, and while
// the server keeps the vault of before, Restore my vault (the owner's check, else this device's
// vault password) or "It was me", which removes the vault of before from this device to sign in
// to the new one; afterwards only Sign in again. A view over StartedOverController.
class PhoneStartedOverView final : public QWidget {
    Q_OBJECT

public:
    PhoneStartedOverView(std::unique_ptr<StartedOverController> controller, OwnerAsk owner, QString language,
                         QWidget *parent = nullptr);
    ~PhoneStartedOverView() override;

    StartedOverController &controller() { return *_c; }
    // The error line as shown (empty without one).
    QString errorText() const;

Q_SIGNALS:
    // Closes the page: true after a restore, false for "Not now".
    void closeWith(bool restored);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    QCoro::Task<void> askRestore();
    QCoro::Task<void> restoreWithPassword();
    QCoro::Task<void> askLeave();

    std::unique_ptr<StartedOverController> _c;
    OwnerAsk _owner;
    QString _language;
    bool _loaded = false;
    bool _closing = false;
    QLabel *_icon;
    QLabel *_title;
    QLabel *_text;
    QLabel *_until;
    QLabel *_error;
    QLabel *_loading;
    kit::Field *_password;
    kit::ButtonFrame *_restore;
    kit::ButtonFrame *_itWasMe;
    kit::ButtonFrame *_signIn;
    kit::ButtonFrame *_passwordSubmit;
    kit::ButtonFrame *_passwordCancel;
    kit::ButtonFrame *_later;
};

// Opens the page over the context's window (centred on a wide window, at the bottom of a narrow
// one; a click outside closes it) and answers whether the vault was restored; the caller then
// shows restoredToast().
QCoro::Task<bool> showPhoneStartedOverPage(QWidget *context, std::function<QCoro::Task<void>()> signInAgain,
                                           std::function<void()> restartSync, OwnerAsk owner, QString language,
                                           std::shared_ptr<StartedOverApi> api = StartedOverApi::core());
QString startedOverRestoredToast(const QString &language);

} // namespace enrolment
