#include "data/themes/ThemeStore.h"

#include "data/vault/AppData.h"

#include <algorithm>

namespace themes {

QString problemKey(NameProblem problem)
{
    switch (problem) {
    case NameProblem::nameEmpty:
        return QStringLiteral("nameEmpty");
    case NameProblem::nameTaken:
        return QStringLiteral("nameTaken");
    case NameProblem::none:
        break;
    }
    return {};
}

ThemeStore::ThemeStore(vault::AppData &data, QStringList includedNames)
    : _data(data), _included(std::move(includedNames))
{ }

QStringList ThemeStore::takenNames() const
{
    QStringList names;
    for (const auto &theme : _data.themes) names << theme->name;
    return names + _included;
}

NameProblem ThemeStore::nameProblem(const QString &name, const vault::CustomTheme *except) const
{
    const QString wanted = name.trimmed().toLower();
    if (wanted.isEmpty()) return NameProblem::nameEmpty;
    QStringList names = _included;
    for (const auto &theme : _data.themes)
        if (theme.get() != except) names << theme->name;
    for (const QString &taken : names)
        if (taken.toLower() == wanted) return NameProblem::nameTaken;
    return NameProblem::none;
}

std::shared_ptr<vault::CustomTheme> ThemeStore::byName(const QString &name) const
{
    for (const auto &theme : _data.themes)
        if (theme->name == name) return theme;
    return nullptr;
}

std::shared_ptr<vault::CustomTheme> ThemeStore::byId(const QString &id) const
{
    for (const auto &theme : _data.themes)
        if (theme->id == id) return theme;
    return nullptr;
}

ThemeStore::Snapshot ThemeStore::snapshot() const
{
    Snapshot shot;
    for (const auto &theme : _data.themes)
        shot.insert(theme->id, {theme->name, QString::fromStdString(theme->toVaultJson().dump())});
    return shot;
}

std::shared_ptr<vault::CustomTheme> ThemeStore::add(const vault::CustomTheme &theme)
{
    auto added = std::make_shared<vault::CustomTheme>(theme);
    added->id = vault::Models::newId();
    added->name = vault::CustomTheme::uniqueThemeName(theme.name, takenNames());
    _data.themes.push_back(added);
    return added;
}

QString ThemeStore::update(vault::CustomTheme &custom, const vault::CustomTheme &edited)
{
    const QString old = custom.name;
    const QString trimmed = edited.name.trimmed();
    QString name;
    if (nameProblem(edited.name, &custom) == NameProblem::none) name = trimmed;
    else if (trimmed == old) name = old;
    else {
        QStringList taken = takenNames();
        taken.removeOne(old);
        name = vault::CustomTheme::uniqueThemeName(edited.name, taken);
    }
    const QString id = custom.id;
    custom = edited;
    custom.id = id;
    custom.name = name;
    if (name != old) renameInSettings(old, name);
    return old;
}

void ThemeStore::remove(const vault::CustomTheme &custom)
{
    const QString name = custom.name;
    std::erase_if(_data.themes, [&](const auto &theme) { return theme.get() == &custom; });
    renameInSettings(name, std::nullopt);
}

void ThemeStore::renameInSettings(const QString &from, const std::optional<QString> &to)
{
    const auto follow = [&](vault::SshSettings &ssh) {
        if (ssh.themeName == from) ssh.themeName = to;
    };
    for (const auto &host : _data.hosts) follow(host->ssh);
    for (const auto &host : _data.trashedHosts) follow(host->ssh);
    for (const auto &group : _data.groups) follow(group->ssh);
    for (const auto &group : _data.trashedGroups) follow(group->ssh);
}

} // namespace themes
