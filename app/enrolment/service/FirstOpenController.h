#pragma once

#include "app/enrolment/service/AccountRecoverController.h"
#include "app/enrolment/service/StartOverController.h"
#include "data/account/AccountSwitch.h"
#include "data/enrolment/CodeWait.h"
#include "data/enrolment/DeviceSignIn.h"
#include "data/enrolment/KitInfo.h"

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace enrolment {

// What a single sign-on run answered: "sign-up" (a new account, with its token) or "sign-in".
struct SsoOutcome {
    QString action;
    QString email;
    std::optional<QString> token;
};

// What the first-open wizard asks of the vault's flows and the core; the root builds it over its
// vault location (SecretKeyFlow::firstOpenApi), tests over their own.
struct FirstOpenApi {
    // The sync server the account calls go to, read at each call; `chooseServer` keeps an address
    // the person typed (none: the address is fixed and not asked for).
    std::function<QString()> server;
    std::function<void(QString address)> chooseServer;
    // The score 0 to 4 of a new vault password.
    std::function<QCoro::Task<int>(QString password, QString email)> strength;
    std::function<QCoro::Task<void>(QString email)> sendCode;
    // The core's reading of a typed Secret Key in its one written form; throws when it is none.
    std::function<QString(QString typed)> normalizeKey;
    // Makes the vault on this device (open afterwards) and gives its kit.
    std::function<QCoro::Task<KitInfo>(QString password)> createVault;
    // Links the open vault to a new account.
    std::function<QCoro::Task<void>(QString email, QString code, QString password)> registerAccount;
    // Signs in, downloads and opens the account's vault and keeps its Secret Key; a kit when the
    // core made a new one.
    std::function<QCoro::Task<std::optional<KitInfo>>(QString email, QString password, std::optional<QString> secretKey,
                                                      std::optional<QString> totp, bool keepAccount)>
        signIn;
    std::function<void()> kitSeen;
    // The in-app host's sign-in in two phases: checked while the open vault stays, then written
    // once the host has set that vault aside, or dropped.
    std::function<QCoro::Task<std::optional<KitInfo>>(QString email, QString password, std::optional<QString> secretKey,
                                                      std::optional<QString> totp, bool keepAccount)>
        checkSignIn;
    std::function<QCoro::Task<void>()> finishSignIn;
    std::function<QCoro::Task<void>()> dropSignIn;
    // Checks a mailed code before the in-app host replaces the vault of a deleted account.
    std::function<QCoro::Task<void>(QString email, QString code)> checkCode;
    // Told once a vault of no account was made here on purpose: it keeps to this device.
    std::function<void()> keptToDevice;
    // Removes the vault this wizard made (going back to the welcome screen).
    std::function<QCoro::Task<void>()> removeMadeVault;
    // Where sign-in with another device writes the vault.
    DeviceSignInTarget device;
    std::shared_ptr<DeviceSignInApi> deviceApi;
    // Starting the account over with a new vault.
    StartOverApi startOver;
    // Recovering the account with its recovery kit.
    AccountRecoverApi recover;
    // Single sign-on with Google: whether the server offers it, one browser run (its answer: sign
    // in, or sign up with a token), and the sign-up's vault password, which answers the account's
    // Secret Key (kept in the Secret Key store).
    // A run fails with account::SsoFailed for the browser's own outcomes; any other error is the
    // core's or the network's. `callbacks` counts the browser callbacks that reached a waiting run
    // (the loopback listener's count): unchanged after coming back to the app means the browser
    // never answered.
    struct Sso {
        std::function<QCoro::Task<bool>()> available;
        std::function<QCoro::Task<SsoOutcome>()> google;
        std::function<void()> cancel;
        std::function<QCoro::Task<QString>(QString token, QString password, std::optional<QString> totp)> setPassword;
        std::function<int()> callbacks;
        std::chrono::milliseconds limit{std::chrono::seconds(300)};
        std::chrono::milliseconds resumeGrace{std::chrono::seconds(4)};
    } sso;
};

// The hooks of the in-app host (the account flow page), which runs the wizard while a vault is
// open.
struct InAppAccount {
    // What becomes of the open vault when the account's vault replaces it; none: the person
    // backed out.
    std::function<QCoro::Task<std::optional<account::MergeChoice>>(QString email)> choose;
    // Replaces the open vault: sets it aside, runs `write` when the new vault is to be written,
    // opens the new one; fails when the swap cannot be done.
    std::function<QCoro::Task<void>(account::MergeChoice choice, std::function<QCoro::Task<void>()> write)> swap;
    // Closes the host page.
    std::function<void()> leave;
    // The device still holds the keys of a deleted account: a new vault replaces the one here.
    bool keysOfDeletedAccount = false;
};

enum class FirstOpenStep { welcome, email, code, password, kit, signIn, secretKey, device, done };
// `local`: a vault of no account on this device.
enum class FirstOpenPath { none, signIn, createAccount, local };
enum class FirstOpenProblem {
    none,
    server,
    email,
    code,
    totp,
    weak,
    tooShort,
    differ,
    secretKeyWrong,
    secretKeyTypo,
    deletionScheduled,
    notRecognized,
    sso,
    wrongVaultPassword,
    // No sync server, or an address that is not one.
    serverAddress
};

// Whether a text looks like an e-mail address: one "@" with something before it and a dot in
// what follows, no blanks.
bool looksLikeEmail(const QString &text);
// Six digits, blanks around them allowed.
bool isWholeEmailCode(const QString &text);

// The state machine of the first-open wizard: create an account (e-mail, mailed code, vault
// password, recovery kit), sign in (e-mail and password, then the Secret Key when the core asks
// for it), or sign in with another device. It holds what the screens show and runs what they
// offer; the vault and account work is the flows'. Actions that start work are refused while one
// runs.
class FirstOpenController final : public QObject {
    Q_OBJECT

public:
    static constexpr int kLeastLength = 8;
    static constexpr int kLeastScore = 2;

    explicit FirstOpenController(FirstOpenApi api, QObject *parent = nullptr);
    ~FirstOpenController() override;

    // Runs the wizard for the in-app host; `existingVault`: an account is made for the vault
    // already open here, with its password. Set before the first step.
    void setInApp(InAppAccount hooks, bool existingVault);
    const std::optional<InAppAccount> &inApp() const { return _inApp; }
    // The password step asks for the open vault's password rather than a new one.
    bool existingVault() const { return _existingVault && !_ssoToken; }
    bool checkedSignIn() const { return _checkedSignIn; }

    FirstOpenStep step() const { return _step; }
    FirstOpenPath path() const { return _path; }
    FirstOpenProblem problem() const { return _problem; }
    // The core's error line behind the problem, if any.
    const core::Failure &error() const { return _error; }
    bool busy() const { return _busy; }
    const QString &email() const { return _email; }
    const QString &code() const { return _code; }
    const QString &password() const { return _password; }
    const QString &repeat() const { return _repeat; }
    const QString &totp() const { return _totp; }
    const QString &typedKey() const { return _typedKey; }
    bool totpNeeded() const { return _totpNeeded; }
    int strength() const { return _strength; }
    bool vaultMade() const { return _vaultMade; }
    const std::optional<KitInfo> &kit() const { return _kit; }
    bool kitWasSaved() const { return _kitSaved; }
    CodeWait &sendWait() { return _sendWait; }
    CodeWait &wait() { return _wait; }
    const CodeWait &sendWait() const { return _sendWait; }
    const CodeWait &wait() const { return _wait; }
    DeviceSignInController *deviceSignIn() const { return _device.get(); }

    // The screens write these as the person types (no notice).
    void setEmail(const QString &text) { _email = text.trimmed(); }
    void setRepeat(const QString &text) { _repeat = text; }
    void setTotp(const QString &text) { _totp = text.trimmed(); }
    void setTypedKey(const QString &text) { _typedKey = text; }

    void signIn();
    void createAccount();
    // A vault of no account: its password, then the vault; the root shows its kit.
    void createLocal();

    QCoro::Task<void> sendCode();
    QCoro::Task<void> resendCode();
    void codeChanged(const QString &text);
    QCoro::Task<void> submitCode();
    void passwordChanged(const QString &text);
    QCoro::Task<void> submitPassword();
    QCoro::Task<void> switchToSignIn();

    QCoro::Task<void> submitSignIn();
    QCoro::Task<void> submitSecretKey();
    QCoro::Task<void> keepAccount();
    // A Secret Key typed (or sent) for this sign-in is kept while the password or the code is
    // fixed on the sign-in form; retypeKey() drops it and asks for the key again.
    bool keyKept() const { return _keptKey.has_value(); }
    void retypeKey();
    // Another device approved this one and sent the Secret Key.
    QCoro::Task<void> keyArrived(QString key);
    // The sync server the wizard signs in to (a new device's request goes there).
    QString server() const { return _api.server ? _api.server() : _api.device.server; }
    // Whether the first screens ask for the server's address, and what is typed there.
    bool asksServer() const { return bool(_api.chooseServer); }
    const QString &serverText() const { return _serverText; }
    void setServerText(const QString &text) { _serverText = text; }
    void switchToCreate();
    void withDevice();
    void deviceSignedIn();
    // Single sign-on with Google; a run still waiting ends without a message by cancelSso(), and
    // by itself when the person comes back to the app and the browser never answered.
    QCoro::Task<void> continueWithGoogle();
    void cancelSso();
    bool ssoWaiting() const { return _ssoWaiting; }
    // The run confirmed the e-mail of an existing account: the sign-in screen names the provider
    // and offers no single sign-on again.
    bool ssoConfirmed() const { return _ssoConfirmed; }
    // The application's state changed while a run waits (the lifecycle listener; tests call it).
    void appStateChanged(Qt::ApplicationState state);
    // Asks the server once whether it offers Google sign-in; the screens show it then.
    QCoro::Task<void> checkSso();
    bool ssoAvailable() const { return _ssoAvailable; }
    bool ssoSignUp() const { return _ssoToken.has_value(); }
    // The failure code of the last single sign-on run, for its text.
    const QString &ssoFailure() const { return _ssoFailure; }

    void kitSaved();
    void continueFromKit();
    void back();

    // The start-over detour, which the view keeps and shows while it lasts.
    std::unique_ptr<StartOverController> startOver() const;
    // It ended: the new vault's kit, when the sign-in made one, is shown before the app opens.
    void startedOver(std::optional<KitInfo> kit);
    // The recovery detour with the kit, kept and shown by the view like the start-over.
    std::unique_ptr<AccountRecoverController> accountRecover() const;
    // It ended in its sign-in step: an ordinary sign-in for that e-mail, two-factor field shown.
    void signInAfterStartOver(const QString &email);

Q_SIGNALS:
    void changed();

private:
    void go(FirstOpenStep step);
    // Takes the typed server address before an account call; false (with the problem shown) when
    // there is none.
    bool takeServer();
    // A sign-in that carried a key failed on what the sign-in form holds: back to it, key kept.
    void backToForm(const std::optional<QString> &key);
    void fail(FirstOpenProblem problem, const core::Failure &error = {});
    QCoro::Task<void> makeAccount();
    QCoro::Task<void> signInWith(std::optional<QString> key, bool keep = false);
    QCoro::Task<void> discardMadeVault();
    void toWelcome();
    void finish() { go(FirstOpenStep::done); }
    QCoro::Task<void> ssoAccount();
    QCoro::Task<void> inAppRegister();
    QCoro::Task<void> swapChecked();
    void dropChecked();
    int startSsoWait();
    void endSsoWait();
    // Ends the waiting run: its late outcome is dropped; with a failure code the problem is shown.
    void stopSso(std::optional<QString> failure = std::nullopt);

    FirstOpenApi _api;
    QString _serverText;
    FirstOpenStep _step = FirstOpenStep::welcome;
    FirstOpenPath _path = FirstOpenPath::none;
    FirstOpenProblem _problem = FirstOpenProblem::none;
    core::Failure _error;
    bool _busy = false;
    QString _email, _code, _password, _repeat, _totp, _typedKey;
    bool _totpNeeded = false;
    std::optional<QString> _keptKey;
    int _strength = 0;
    bool _vaultMade = false;
    std::optional<KitInfo> _kit;
    bool _kitSaved = false;
    CodeWait _sendWait{std::chrono::seconds(60)};
    CodeWait _wait;
    std::unique_ptr<DeviceSignInController> _device;
    std::optional<QString> _ssoToken, _ssoSecretKey;
    FirstOpenStep _ssoReturnStep = FirstOpenStep::email;
    int _ssoAttempt = 0;
    bool _ssoWaiting = false;
    bool _ssoConfirmed = false;
    bool _ssoAway = false;
    int _ssoCallbacksAtStart = 0;
    QTimer _ssoTimer;
    QTimer _resumeTimer;
    QMetaObject::Connection _lifecycle;
    bool _ssoAvailable = false;
    QString _ssoFailure;
    std::optional<InAppAccount> _inApp;
    bool _existingVault = false;
    std::optional<FirstOpenStep> _entryStep;
    bool _checkedSignIn = false;
};

} // namespace enrolment
