#pragma once

#include <QString>

#include <optional>

namespace app {

// The texts of the app lock's views in the app's four languages.
struct LockTexts {
    QString language;
    // Quick unlock.
    QString promptReason, cancel, invalidated, lockout, unlockFailed, wrongPassword, secretKeyNeeded, pinWiped;
    QString wrongPinStart, tryLeftOne, triesLeftOther, tryAgainIn, secondOne, secondsOther, minuteOne, minutesOther;
    QString lockedTitle, enterPin, sessionsRun, enterPassword, unlockWith, vaultPassword, required, unlock;
    QString usePin, usePassword, deleteKey;
    // PIN set-up.
    QString choosePin, samePinAgain, pinNote, pinTooEasy, pinsDiffer;
    // Settings.
    QString appLock, appLockInfo, unlockWithPin, changePin, turnOff, noBiometry, lockAutomatically, lockAutoInfo,
        lockNow, security, settingFailed;
    QString immediately, afterMinuteOne, afterMinutesOther, afterHour, whenSystemLocks, never;
    // Other windows.
    QString windowLocked, showMainWindow;
    // The password generator.
    QString copy;

    // "en", "es", "fr" or "it"; any other code gives English.
    static const LockTexts &of(const QString &language);
    // The app's language.
    static const LockTexts &current();

    // "Wrong PIN. 2 tries left."
    QString wrongPin(int triesLeft) const;
    // "Try again in 30 seconds." or, from 120 s, in whole minutes rounded up.
    QString waitText(int seconds) const;
    QString withMethod(const QString &method) const { return unlockWith + method; }
    QString invalidatedFor(const QString &method) const { return QString(invalidated).replace("{method}", method); }
    QString lockoutFor(const QString &method) const { return QString(lockout).replace("{method}", method); }
};

class AppLock;

// The profile tab's security row: how the app lock opens ("Face ID", "Touch ID" or "Unlock with
// a PIN"), none without a lock set up or with neither way on.
std::optional<QString> lockSecurityValue(const AppLock *lock, const QString &language);

} // namespace app
