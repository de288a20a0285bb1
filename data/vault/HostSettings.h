#pragma once

#include "data/vault/AppData.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace vault {

// The functions with which host and group forms edit logins, jump chains and environment
// variables, and the pieces of inheritance that forms and AppData share.
class HostSettings final {
public:
    // The label trimmed, else the user name.
    static QString loginTitle(const Identity &identity);
    // The visible logins of a vault, by title.
    static ItemList<Identity> savedLogins(const AppData &data, const std::optional<QString> &vaultId);
    // Points the settings at a saved login. The host's own login it replaces is not deleted here
    // (the form may still be cancelled); its id is given back so the form's save can release it.
    static std::optional<QString> useSavedLogin(const AppData &data, SshSettings &ssh, const Identity &identity);
    // Removes a replaced own login once the form was saved, unless some host or group still
    // uses it. Does not notify; the form's save does.
    static void releaseReplacedLogin(AppData &data, const QString &loginId);

    static ItemList<Host> hopChoices(const AppData &data, const std::optional<QStringList> &chain, const QString &ownId,
                                     const std::optional<QString> &vaultId);
    static QStringList chainAdd(const std::optional<QStringList> &chain, const QString &id);
    static QStringList chainMove(const std::optional<QStringList> &chain, int from, int to);
    static std::optional<QStringList> chainRemove(const std::optional<QStringList> &chain, const QString &id);

    using EnvRow = std::pair<QString, QString>;
    // Valid rows by trimmed name, a later row winning; none when no row is kept.
    static std::optional<EnvVars> envFromRows(const std::vector<EnvRow> &rows);
    static bool validEnvName(const QString &name);
    // Levels nearest first; an empty map set at a level cuts off the levels above it.
    static EnvVars mergeEnv(const std::vector<const std::optional<EnvVars> *> &levels);

    // The shell line that starts a coding agent, in its folder when one is given.
    static QString codeAgentLine(const QString &agent, const std::optional<QString> &folder);
};

} // namespace vault
