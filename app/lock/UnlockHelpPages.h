#pragma once

#include "app/enrolment/UnlockHelp.h"
#include "data/enrolment/KitInfo.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QLabel;

namespace kit {
class ButtonFrame;
class Field;
} // namespace kit

namespace app {

// The texts of the lock screen, its help pages and boxes, in the app's four languages.
struct UnlockHelpTexts {
    QString formTitle, formSubtitle, vaultPassword, required, secretKey, unlock, keyTypo, wrongPassword;
    QString noticeTitle, noticeText, damagedTitle, damagedText, damagedButton;
    QString notYou, keyNeeded, keyChanged, approve, typeKey, cantSignIn;
    QString recoverTitle, recoverText, kitHintLocal, kitHintAccount, newPassword, repeat, setNewPassword, otherWay,
        back, recoveryKit, checkEmail, codeSentStart, codeSentEnd, emailCode, sendAgain, continueLabel;
    QString wipeTitle, wipeText, typeStart, typeEnd, wipeButton, cancel;
    QString signOutTitle, signOutText, signOut, notToldTitle, notToldText;

    static const UnlockHelpTexts &of(const QString &language);
};

// The account of the locked vault over the password form: avatar, e-mail and team, and "Not
// you? Sign out".
class PhoneUnlockAccount final : public QWidget {
    Q_OBJECT
public:
    PhoneUnlockAccount(const QString &email, std::optional<QString> team, std::function<void()> signOut,
                       const QString &language, QWidget *parent = nullptr);
    void setBusy(bool busy);

private:
    kit::ButtonFrame *_signOut;
};

// "This device needs your Secret Key", with the note of a changed key and the ways to give it.
class PhoneKeyNeededBox final : public QWidget {
    Q_OBJECT
public:
    PhoneKeyNeededBox(bool keyChanged, std::function<void()> approve, std::function<void()> typeKey,
                      const QString &language, QWidget *parent = nullptr);
    void setBusy(bool busy);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<kit::ButtonFrame *> _buttons;
};

// The recover page: the pasted kit and a new password, then the mailed code when the server asks
// for one. Reports a result once.
class PhoneRecoverView final : public QWidget {
    Q_OBJECT
public:
    PhoneRecoverView(enrolment::RecoverController &controller, std::function<void(enrolment::KitInfo)> newKit,
                     std::function<void()> leave, std::function<void()> otherWay, bool localVault,
                     const QString &language, QWidget *parent = nullptr);
    enrolment::RecoverController &controller() const { return _c; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();
    void rebuild();
    void update();

    enrolment::RecoverController &_c;
    std::function<void(enrolment::KitInfo)> _newKit;
    std::function<void()> _leave, _otherWay;
    bool _localVault;
    QString _language;
    bool _reported = false;
    std::optional<bool> _shownEmailStep;
    QWidget *_page = nullptr;
    QLabel *_problem = nullptr;
    QLabel *_kitProblem = nullptr;
    kit::ButtonFrame *_main = nullptr;
    kit::ButtonFrame *_resend = nullptr;
    std::vector<QPointer<QWidget>> _busyOff;
};

// The wipe page: the vault on this device is deleted once the word is typed. Reports once.
class PhoneWipeLocalView final : public QWidget {
    Q_OBJECT
public:
    PhoneWipeLocalView(enrolment::RemoveLocalController &controller, std::function<void()> removed,
                       std::function<void()> cancel, const QString &language, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();

    enrolment::RemoveLocalController &_c;
    std::function<void()> _removed;
    bool _reported = false;
    QString _language;
    QLabel *_error;
    kit::ButtonFrame *_confirm;
    kit::ButtonFrame *_back;
    QWidget *_field;
};

// The sign-out dialog over the lock screen: true once the vault left the device, false when
// cancelled or dismissed, or at once while another dialog of the screen is shown.
QCoro::Task<bool> showPhoneSignOut(QWidget *context, enrolment::RemoveLocalController &controller,
                                   const QString &language);

// The page frame of the help pages: a scrolling column at most 560 wide, centred, with the
// heading (icon glyph, title, explanation) over the content.
QWidget *unlockHelpFrame(const QString &key, const QString &glyph, bool danger, const QString &title,
                         const QString &text, const std::vector<QWidget *> &content, QWidget *parent = nullptr);

} // namespace app
