#pragma once

#include "data/vault/CustomTheme.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

namespace vault {
class AppData;
}

namespace themes {

// Why a theme name cannot be used: blank, or equal (ignoring case and blanks around it) to an
// included theme's or another user theme's name. The names are the keys of the theme texts.
enum class NameProblem { none, nameEmpty, nameTaken };
QString problemKey(NameProblem problem);

// The user's terminal themes in the vault model, in vault order. Every edit keeps the hosts and
// groups (also those in the trash) that name a theme pointing at the right one. It neither
// notifies nor saves: the caller publishes the change once, after its own bookkeeping.
class ThemeStore final {
public:
    // id -> name and the colours as vault JSON; two equal snapshots mean no user theme changed.
    using Snapshot = QMap<QString, QPair<QString, QString>>;

    ThemeStore(vault::AppData &data, QStringList includedNames);

    vault::AppData &data() const { return _data; }
    const QStringList &includedNames() const { return _included; }

    // The user's names, then the included ones.
    QStringList takenNames() const;
    NameProblem nameProblem(const QString &name, const vault::CustomTheme *except) const;
    std::shared_ptr<vault::CustomTheme> byName(const QString &name) const;
    std::shared_ptr<vault::CustomTheme> byId(const QString &id) const;
    Snapshot snapshot() const;

    // Appends a copy under a free name and a new id.
    std::shared_ptr<vault::CustomTheme> add(const vault::CustomTheme &theme);
    // Replaces colours and name; a name in use becomes a free one (its own old name stays
    // allowed). Returns the old name.
    QString update(vault::CustomTheme &custom, const vault::CustomTheme &edited);
    // Removes the theme; hosts and groups that named it name no theme any more.
    void remove(const vault::CustomTheme &custom);

private:
    void renameInSettings(const QString &from, const std::optional<QString> &to);

    vault::AppData &_data;
    QStringList _included;
};

} // namespace themes
