#pragma once

#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vault {
class AppData;
class Host;
class Identity;
} // namespace vault

namespace appdata {
class DevicePrefs;
}

namespace connections {

class LoginsTexts;

// What makes two logins the same: vault, user, the tag of the password, key and the device-only
// flag. The password itself is never compared, and the text form never shows it.
struct SignIn {
    std::optional<QString> vaultId;
    QString user;
    std::optional<QString> password;
    std::optional<QString> passwordTag;
    std::optional<QString> keyId;
    bool deviceOnly = false;

    bool operator==(const SignIn &other) const
    {
        return vaultId == other.vaultId && user == other.user && passwordTag == other.passwordTag &&
            keyId == other.keyId && deviceOnly == other.deviceOnly;
    }
    QString toString() const;
};

// One sign-in that several hosts repeat, or that one host repeats from a saved login.
struct RepeatedSignIn {
    SignIn signIn;
    std::vector<std::shared_ptr<vault::Host>> hosts;
    std::shared_ptr<vault::Identity> saved;
};

struct SignInRow {
    RepeatedSignIn repeated;
    QString title;
    QString servers;
    std::optional<QString> badge;
};

enum class SignInAnswer { link, notNow, never };

// The tag that stands for a password in comparisons: the core's tag of the secret behind a
// secret reference, else the value. Tests may replace it.
std::function<std::optional<QString>(const QString &password)> &passwordTagger();

std::optional<SignIn> signInOf(const vault::Identity &identity);

// The vault filter, when given, keeps one vault (its inner none is the personal vault).
using VaultFilter = std::optional<std::optional<QString>>;
std::vector<RepeatedSignIn> repeatedSignIns(const vault::AppData &data, const QSet<QString> &dismissed,
                                            const VaultFilter &vault = std::nullopt);

QString dismissMark(const vault::Identity &identity);
QSet<QString> dismissMarks(const vault::AppData &data, const RepeatedSignIn &repeated);
bool isDismissed(const vault::AppData &data, const std::vector<std::shared_ptr<vault::Host>> &hosts,
                 const QSet<QString> &marks);

// "user with key label" or "user (password)".
QString suggestedSignInName(const vault::AppData &data, const SignIn &signIn, const LoginsTexts &texts);
// The saved login's title, else the suggested name.
QString signInName(const vault::AppData &data, const RepeatedSignIn &repeated, const LoginsTexts &texts);
// The first of name, "name 2", "name 3"… that no visible login of the vault and no name in
// `handedOut` bears (compared in lower case); it is added to `handedOut`.
QString freeSignInName(const vault::AppData &data, const SignIn &signIn, const QString &name, QSet<QString> &handedOut);
QString signInServers(const LoginsTexts &texts, const RepeatedSignIn &repeated);
QString signInRowDetail(const LoginsTexts &texts, const SignInRow &row);

// Makes the saved login (or reuses it) and points the hosts that still repeat the sign-in at
// it; none when nothing was linked. Never throws.
std::shared_ptr<vault::Identity> linkSignIn(vault::AppData &data, const RepeatedSignIn &repeated, const QString &name);

// The first repeated sign-in of the host's vault that holds the stored host.
std::optional<RepeatedSignIn> signInOffer(const vault::AppData &data, const vault::Host &host,
                                          const QSet<QString> &dismissed);
// Acts on the offer's answer; the message to show, if any.
// "Never" keeps the group's dismiss marks in this device's settings.
std::optional<QString> answerSignInOffer(vault::AppData &data, appdata::DevicePrefs &prefs,
                                         const RepeatedSignIn &repeated, SignInAnswer answer, const QString &label,
                                         const LoginsTexts &texts);

} // namespace connections
