#pragma once

#include "app/enrolment/service/FirstOpenController.h"
#include "app/enrolment/service/FirstOpenTexts.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

#include <functional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace kit {
class ButtonFrame;
class Field;
} // namespace kit

namespace enrolment {

// The first-open wizard's screens over one FirstOpenController, on every form factor: the
// welcome with its three ways in, the e-mail, code and password of a new account, its recovery
// kit, sign-in with the Secret Key when the vault asks for it, and sign-in with another device.
// A screen is built when the step (or what a step shows, such as the device's phase) changes;
// between those only its problem line, busy state and countdown labels follow the controller, so
// typing is never interrupted.
class PhoneFirstOpenView final : public QWidget {
    Q_OBJECT

public:
    // `done` is called once, when the wizard reached its end with the vault open.
    PhoneFirstOpenView(FirstOpenController &controller, QString language, std::function<void()> done,
                       QWidget *parent = nullptr);

    FirstOpenController &controller() const { return _c; }
    // The screen shown now.
    QWidget *page() const { return _page; }
    QString problemText() const;
    // Starts the start-over detour at once, for the lock screen of a vault that can no longer be
    // opened (the controller holds the account's e-mail). Leaving it before the account was
    // started over calls `left`; after, the ordinary sign-in to the new vault follows here.
    // "Approve instead" leaves it, then calls `approveInstead` when given.
    void startOverFromLock(std::function<void()> left, std::function<void()> approveInstead = {});

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Parts {
        QLabel *problem = nullptr;
        QLabel *meter = nullptr;
        QLabel *kitHelp = nullptr;
        QLabel *kitProblem = nullptr;
        QWidget *note = nullptr;
        QWidget *checking = nullptr;
        // The main button is the start-over's "Send code", which waits out the resend.
        bool sendButton = false;
        kit::ButtonFrame *main = nullptr;
        kit::ButtonFrame *resend = nullptr;
        std::vector<QPointer<QWidget>> busyOff;
    };

    void follow();
    void rebuild();
    void update();
    QString shape() const;
    QWidget *welcome();
    // The sync server's address, when the controller asks for it.
    kit::Field *serverField();
    QWidget *emailStep();
    QWidget *codeStep();
    QWidget *passwordStep();
    QWidget *kitStep();
    QWidget *signInStep();
    QWidget *keyStep();
    QWidget *deviceStep();
    // The start-over detour, shown instead of the wizard while it lasts.
    QCoro::Task<void> cantSignIn();
    // The same chooser from the Secret Key screen: the other device sends the key, the kit has it.
    QCoro::Task<void> cantSignInKey();
    // The links under both Secret Key screens: can't sign in, and choosing a vault password.
    std::vector<QWidget *> secretKeyLinks();
    void beginStartOver();
    void endStartOver();
    void startOverChanged();
    QWidget *startOverStep();
    // "Continue with Google", when the server offers it.
    QWidget *googleButton();
    // The host name of the web site where an account may have been made.
    QString siteHost() const;
    void updateStartOver();
    void beginRecover();
    // Leaves the recovery for the can't-sign-in chooser, keeping the e-mail typed there.
    void recoverOtherWay();
    void endRecover();
    void recoverChanged();
    QWidget *recoverStep();
    // The page frame: back (when given), title and text, then the content.
    QWidget *frame(const QString &key, const QString &title, const QString &text, std::function<void()> onBack,
                   const std::vector<QWidget *> &content);
    kit::Field *field(const QString &key, const QString &hint, const QString &value, bool secret, bool mono = false);
    QLabel *problemLine();
    kit::ButtonFrame *primary(const QString &key, const QString &label, std::function<void()> onPressed);
    kit::ButtonFrame *secondary(const QString &key, const QString &label, std::function<void()> onPressed);
    kit::ButtonFrame *link(const QString &key, const QString &label, std::function<void()> onPressed,
                           bool quiet = false);

    FirstOpenController &_c;
    QString _language;
    const FirstOpenTexts &_t;
    std::function<void()> _done;
    bool _doneCalled = false;
    QVBoxLayout *_layout;
    QWidget *_page = nullptr;
    QString _shape;
    Parts _parts;
    std::unique_ptr<StartOverController> _startOver;
    std::unique_ptr<AccountRecoverController> _recover;
    std::function<void()> _leftToLock;
    std::function<void()> _approveToLock;
    // The Secret Key step asks a signed-in device rather than the kit.
    bool _approving = false;
};

} // namespace enrolment
