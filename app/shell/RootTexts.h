#pragma once

#include <QString>

namespace shell {

// The texts of the root's screens in the app's four languages.
struct RootTexts {
    QString welcomeTitle, tagline, createLocal, noAccount;
    QString createTitle, createText, passwordHint, repeatHint, createVault, back;
    QString choosePassword, passwordsDiffer, tooWeak;
    QString unlockTitle, unlockText, unlock, enterPassword;
    QString lockedTitle, lockedText;
    QString accountDeleted, accountDeletedText, ok;
    QString notWrittenTitle, notWrittenText, quitAnyway;
    QString startWaiting, startWaitingText;

    // "en", "es", "fr" or "it"; any other code gives English.
    static const RootTexts &of(const QString &language);
    // The language the user chose, else the first of the system's that the app has, else English.
    static QString language();
    static const RootTexts &current() { return of(language()); }
};

} // namespace shell
