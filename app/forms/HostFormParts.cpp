#include "app/forms/HostFormParts.h"

#include "app/forms/EditTexts.h"
#include "core_api/CoreErrors.h"
#include "data/vault/AppData.h"
#include "data/vault/Drafts.h"

#include <array>

namespace forms {

namespace {

bool portInRange(const std::optional<int> &port) { return !port || (*port >= 1 && *port <= 65535); }

// The opening of the wrapper each failure kind puts around its message.
constexpr std::array kWrappers{"CoreError(", "CorePanic(", "AnyhowException("};

} // namespace

QString HostFormParts::noKeyLabel(const QString &language, const vault::AppData &data,
                                  const std::shared_ptr<vault::Identity> &inherited)
{
    const EditTexts t(language);
    const auto key = inherited ? data.key(inherited->keyId) : nullptr;
    if (!key) return t.t("none");
    return t.fromGroup(key->label.isEmpty() ? t.t("unnamedKey") : key->label);
}

QString HostFormParts::plainError(const QString &error)
{
    QString text = error;
    // The first wrapper that occurs, wherever it stands.
    qsizetype at = -1;
    qsizetype length = 0;
    for (const char *opening : kWrappers) {
        const qsizetype found = text.indexOf(QLatin1String(opening));
        if (found >= 0 && (at < 0 || found < at)) {
            at = found;
            length = qsizetype(qstrlen(opening));
        }
    }
    bool closeAtEnd = false;
    if (at >= 0) {
        // The wrapper's own parenthesis is the one that balances its opening; only when that is
        // the last character does it go with the opening.
        int depth = 1;
        qsizetype closing = -1;
        for (qsizetype i = at + length; i < text.size() && closing < 0; ++i) {
            if (text[i] == QLatin1Char('(')) ++depth;
            else if (text[i] == QLatin1Char(')') && --depth == 0) closing = i;
        }
        closeAtEnd = closing == text.size() - 1;
        text.remove(at, length);
    }
    if (const qsizetype state = text.indexOf(QLatin1String("Bad state: ")); state >= 0) text.remove(state, 11);
    if (const qsizetype format = text.indexOf(QLatin1String("FormatException: ")); format >= 0) text.remove(format, 17);
    if (closeAtEnd && text.endsWith(QLatin1Char(')'))) text.chop(1);
    return text;
}

QString HostFormParts::plainError(const std::exception &error)
{
    if (const auto *core = dynamic_cast<const core::CoreError *>(&error))
        return QString::fromStdString(core->message());
    if (const auto *panic = dynamic_cast<const core::CorePanic *>(&error))
        return QString::fromStdString(panic->message());
    return plainError(QString::fromUtf8(error.what()));
}

std::optional<HostSaveProblem> HostFormParts::hostSaveProblem(const vault::Host &host)
{
    if (!portInRange(host.ssh.port) || !portInRange(host.telnetPort)) return HostSaveProblem::port;
    if (host.ssh.proxy && host.ssh.proxy->kind != vault::ProxyKind::none && !portInRange(host.ssh.proxy->port))
        return HostSaveProblem::port;
    if (host.protocol != vault::HostProtocol::serial && !vault::Drafts::validAddress(host.address))
        return HostSaveProblem::address;
    return std::nullopt;
}

std::pair<QString, QString> HostFormParts::problemTexts(const QString &language, HostSaveProblem problem,
                                                        const vault::Host &host)
{
    const EditTexts t(language);
    if (problem == HostSaveProblem::port) return {t.t("port"), t.t("portRange")};
    return {t.t("address"), host.address.trimmed().isEmpty() ? t.t("required") : t.t("addressSpaces")};
}

void HostFormParts::leaveVault(vault::Host &host)
{
    host.groupId.reset();
    host.ssh.identityId.reset();
    host.ssh.chainHostIds.reset();
    host.ssh.startupSnippetId.reset();
}

void HostFormParts::leaveVault(vault::HostGroup &group)
{
    group.parentId.reset();
    group.ssh.identityId.reset();
    group.ssh.chainHostIds.reset();
    group.ssh.startupSnippetId.reset();
}

} // namespace forms
