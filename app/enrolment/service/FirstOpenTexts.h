#pragma once

#include "app/enrolment/service/FirstOpenController.h"

#include <QString>

#include <optional>

namespace enrolment {

// The first-open wizard's texts in the app's four languages ("en", "es", "fr", "it"; English for
// any other code).
struct FirstOpenTexts {
    QString welcomeTitle, welcomeText, createAccount, signIn, localVault, localVaultNote;
    QString emailTitle, emailText, emailHint, next, back;
    // The sync server's address, asked on the first screens when no address is set.
    QString serverLabel, serverHint;
    QString codeTitle, codeText, codeHint, otherEmail, codeExists;
    QString passwordTitle, passwordText, createVault, passwordHint, repeatHint, weak, good, strong;
    // `createLink` and `keyCreateVault` take the web site's host name ("%1"); `keyChooseNow` is
    // the link after the second.
    QString signInTitle, signInText, totpHint, keepAccount, withDevice, createLink, keyCreateVault, keyChooseNow;
    // The in-app flow: the password of the vault already here, the sign-in's create link.
    QString existingTitle, existingText, createLinkInApp;
    QString keyTitle, keyText, keyContinue, keyApprove, keyRetype, typeKey;
    QString deviceTitle, deviceScan, deviceNoCamera, deviceWaiting, deviceConfirm, deviceAccount, deviceAccountText,
        deviceContinue, deviceNotMine, deviceExpired, deviceDenied, deviceRejected, deviceNewCode;
    // Problems.
    QString pEmail, pCode, pShort, pWeak, pDiffer, pTotpAccount, pTotpWrong, pTotp, pKeyTypo, pDeletion, pNotRecognized,
        pWrongVault, pServer;
    QString signInErrorGeneric;
    // Single sign-on: the sign-in text once the provider confirmed the e-mail ("%1" the provider,
    // "%2" the e-mail), the button that ends a waiting run, the run that got no answer in time.
    QString ssoConfirmedText, ssoCancel, pSsoTimeout;

    static const FirstOpenTexts &of(const QString &language);
    // "Sign in as …?" and the other texts with a value.
    QString signInAs(const QString &account) const { return deviceAccount.arg(account); }
};

// The text for the controller's problem, or none.
std::optional<QString> firstOpenProblemText(const QString &language, const FirstOpenController &controller);
// The words for a failure of sign-in with another device, by its refusal code.
QString signInErrorText(const QString &language, const QString &code);

} // namespace enrolment
