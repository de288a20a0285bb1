#include "app/connections/RepeatedSignIns.h"

#include "app/connections/service/LoginsTexts.h"
#include "core_api/modules/Secrets.h"
#include "data/DevicePrefs.h"
#include "data/Labels.h"
#include "data/vault/AppData.h"
#include "data/vault/HostSettings.h"
#include "data/vault/SecretRefs.h"
#include "l10n/gen/Texts.h"

#include <QCryptographicHash>

#include <algorithm>

namespace connections {

using vault::AppData;
using vault::Host;
using vault::Identity;

namespace {

// The personal vault is always allowed; a shared vault only when it is listed and the user's
// role there is more than "Member".
bool vaultAllowed(const AppData &data, const std::optional<QString> &vaultId)
{
    if (!vaultId) return true;
    const auto ref = data.vaultOf(vaultId);
    if (!ref) return false;
    return ref->isPersonal() || ref->canWrite();
}

std::shared_ptr<Identity> loginOf(const AppData &data, const Host &host)
{
    return host.ssh.identityId ? data.identity(host.ssh.identityId) : nullptr;
}

QString nameOf(const Identity &identity)
{
    const QString label = identity.label.trimmed();
    return label.isEmpty() ? identity.username.trimmed() : label;
}

bool namesLogin(const vault::SshSettings &ssh, const QString &id) { return ssh.identityId == id; }

} // namespace

QString SignIn::toString() const
{
    return QStringLiteral("SignIn(") + user + QStringLiteral(", key: ") + keyId.value_or(QStringLiteral("null")) +
        QStringLiteral(", password: ") + (password ? QStringLiteral("true") : QStringLiteral("false")) +
        QLatin1Char(')');
}

std::function<std::optional<QString>(const QString &)> &passwordTagger()
{
    static std::function<std::optional<QString>(const QString &)> tagger =
        [](const QString &password) -> std::optional<QString> {
        if (!vault::SecretRefs::isSecretRef(password)) return password;
        try {
            if (auto tag = core::secrets::secretTag(password.toStdString())) return QString::fromStdString(*tag);
        } catch (const std::exception &) {
            // Without the core the reference stands for itself: equal references still match.
        }
        return password;
    };
    return tagger;
}

std::optional<SignIn> signInOf(const Identity &identity)
{
    const QString user = identity.username.trimmed();
    std::optional<QString> password = identity.password;
    if (password && password->isEmpty()) password.reset();
    if (user.isEmpty() || identity.elsewhere || (!password && !identity.keyId)) return std::nullopt;
    SignIn signIn;
    signIn.vaultId = identity.vaultId;
    signIn.user = user;
    signIn.password = password;
    signIn.passwordTag = password ? passwordTagger()(*password) : std::nullopt;
    signIn.keyId = identity.keyId;
    signIn.deviceOnly = identity.deviceOnly;
    return signIn;
}

QString dismissMark(const Identity &identity)
{
    const bool hasPassword = identity.password && !identity.password->isEmpty();
    const QString text = QStringLiteral("repeated-sign-in|") + identity.id + QLatin1Char('|') +
        identity.keyId.value_or(QString()) + QLatin1Char('|') + (hasPassword ? QLatin1Char('p') : QLatin1Char('k'));
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

QSet<QString> dismissMarks(const AppData &data, const RepeatedSignIn &repeated)
{
    QSet<QString> marks;
    for (const auto &host : repeated.hosts)
        if (const auto login = loginOf(data, *host)) marks.insert(dismissMark(*login));
    return marks;
}

bool isDismissed(const AppData &data, const std::vector<std::shared_ptr<Host>> &hosts, const QSet<QString> &marks)
{
    if (marks.isEmpty()) return false;
    return std::any_of(hosts.begin(), hosts.end(), [&](const auto &host) {
        const auto login = loginOf(data, *host);
        return login && marks.contains(dismissMark(*login));
    });
}

std::vector<RepeatedSignIn> repeatedSignIns(const AppData &data, const QSet<QString> &dismissed,
                                            const VaultFilter &vaultFilter)
{
    std::vector<RepeatedSignIn> groups;
    auto groupOf = [&](const SignIn &signIn) -> RepeatedSignIn * {
        for (auto &group : groups)
            if (group.signIn == signIn) return &group;
        return nullptr;
    };
    for (const auto &host : data.hosts) {
        if (vaultFilter && host->vaultId != *vaultFilter) continue;
        if (host->protocol == vault::HostProtocol::serial) continue;
        if (!vaultAllowed(data, host->vaultId)) continue;
        const auto login = loginOf(data, *host);
        if (!login || login->isVisible || login->vaultId != host->vaultId) continue;
        const auto signIn = signInOf(*login);
        if (!signIn) continue;
        if (auto *group = groupOf(*signIn)) group->hosts.push_back(host);
        else groups.push_back(RepeatedSignIn{*signIn, {host}, nullptr});
    }
    for (const auto &identity : data.identities) {
        if (!identity->isVisible) continue;
        if (vaultFilter && identity->vaultId != *vaultFilter) continue;
        if (!vaultAllowed(data, identity->vaultId)) continue;
        const auto signIn = signInOf(*identity);
        if (!signIn) continue;
        if (auto *group = groupOf(*signIn); group && !group->saved) group->saved = identity;
    }
    std::vector<RepeatedSignIn> found;
    for (auto &group : groups) {
        if (group.hosts.size() < 2 && !group.saved) continue;
        if (isDismissed(data, group.hosts, dismissed)) continue;
        found.push_back(std::move(group));
    }
    return found;
}

QString suggestedSignInName(const AppData &data, const SignIn &signIn, const LoginsTexts &texts)
{
    if (!signIn.keyId) return texts.t("withPassword", {{QStringLiteral("user"), signIn.user}});
    const auto key = data.key(signIn.keyId);
    QString label = key ? key->label.trimmed() : QString();
    if (label.isEmpty()) label = texts.t("unnamedKey");
    return texts.t("withKey", {{QStringLiteral("user"), signIn.user}, {QStringLiteral("key"), label}});
}

QString signInName(const AppData &data, const RepeatedSignIn &repeated, const LoginsTexts &texts)
{
    if (repeated.saved) return vault::HostSettings::loginTitle(*repeated.saved);
    return suggestedSignInName(data, repeated.signIn, texts);
}

QString freeSignInName(const AppData &data, const SignIn &signIn, const QString &name, QSet<QString> &handedOut)
{
    QSet<QString> taken = handedOut;
    for (const auto &identity : data.identities)
        if (identity->isVisible && identity->vaultId == signIn.vaultId) taken.insert(nameOf(*identity).toLower());
    QString candidate = name;
    for (int n = 2; taken.contains(candidate.toLower()); ++n) candidate = name + QLatin1Char(' ') + QString::number(n);
    handedOut.insert(candidate.toLower());
    return candidate;
}

QString signInServers(const LoginsTexts &texts, const RepeatedSignIn &repeated)
{
    const l10n::AppLocalizations app(texts.language());
    QStringList titles;
    for (const auto &host : repeated.hosts) titles << host->title(app.language());
    if (titles.size() <= 4) return titles.join(QStringLiteral(", "));
    return texts.t("andMore",
                   {{QStringLiteral("list"), titles.mid(0, 3).join(QStringLiteral(", "))},
                    {QStringLiteral("n"), QString::number(titles.size() - 3)}});
}

QString signInRowDetail(const LoginsTexts &texts, const SignInRow &row)
{
    QStringList parts;
    if (row.repeated.saved) parts << texts.t("savedLogin");
    parts << texts.count("servers", qint64(row.repeated.hosts.size()));
    if (row.badge) parts << *row.badge;
    return parts.join(QStringLiteral(" · "));
}

std::shared_ptr<Identity> linkSignIn(AppData &data, const RepeatedSignIn &repeated, const QString &name)
{
    const SignIn &signIn = repeated.signIn;
    if (!data.canWriteIn(signIn.vaultId)) return nullptr;
    std::vector<std::shared_ptr<Host>> kept;
    for (const auto &host : repeated.hosts) {
        const auto stored = data.host(host->id);
        if (!stored || stored->vaultId != signIn.vaultId) continue;
        const auto login = loginOf(data, *stored);
        if (!login || login->isVisible) continue;
        const auto current = signInOf(*login);
        if (!current || !(*current == signIn)) continue;
        kept.push_back(stored);
    }
    if (kept.empty()) return nullptr;
    std::shared_ptr<Identity> saved;
    if (repeated.saved) {
        const auto stillThere = data.identity(repeated.saved->id);
        const auto current = stillThere && stillThere->isVisible ? signInOf(*stillThere) : std::nullopt;
        if (current && *current == signIn) saved = stillThere;
    }
    if (!saved) {
        saved = std::make_shared<Identity>();
        const QString trimmed = name.trimmed();
        saved->label = trimmed.isEmpty() ? signIn.user : trimmed;
        saved->username = signIn.user;
        saved->password = signIn.password;
        saved->keyId = signIn.keyId;
        saved->vaultId = signIn.vaultId;
        saved->deviceOnly = signIn.deviceOnly;
        saved->isVisible = true;
        data.add(saved);
    }
    for (const auto &host : kept) {
        const std::optional<QString> old = host->ssh.identityId;
        host->ssh.identityId = saved->id;
        if (!old) continue;
        const auto names = [&](const auto &list) {
            return std::any_of(list.begin(), list.end(), [&](const auto &item) { return namesLogin(item->ssh, *old); });
        };
        if (names(data.hosts) || names(data.trashedHosts) || names(data.groups) || names(data.trashedGroups)) continue;
        if (const auto login = data.identity(old)) data.remove(login);
    }
    data.changed();
    return saved;
}

std::optional<RepeatedSignIn> signInOffer(const AppData &data, const Host &host, const QSet<QString> &dismissed)
{
    if (!data.host(host.id)) return std::nullopt;
    for (auto &repeated : repeatedSignIns(data, dismissed, VaultFilter(host.vaultId)))
        for (const auto &member : repeated.hosts)
            if (member->id == host.id) return std::move(repeated);
    return std::nullopt;
}

std::optional<QString> answerSignInOffer(AppData &data, appdata::DevicePrefs &prefs, const RepeatedSignIn &repeated,
                                         SignInAnswer answer, const QString &label, const LoginsTexts &texts)
{
    switch (answer) {
    case SignInAnswer::link: {
        const auto saved = linkSignIn(data, repeated, label);
        if (!saved) return std::nullopt;
        return texts.count("usedBy", qint64(repeated.hosts.size()),
                           {{QStringLiteral("name"), vault::HostSettings::loginTitle(*saved)}});
    }
    case SignInAnswer::notNow:
        return std::nullopt;
    case SignInAnswer::never: {
        const QSet<QString> marks = dismissMarks(data, repeated);
        prefs.dismissRepeatedSignIns(QStringList(marks.begin(), marks.end()));
        return std::nullopt;
    }
    }
    return std::nullopt;
}

} // namespace connections
