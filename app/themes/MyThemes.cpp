#include "app/themes/MyThemes.h"

#include "data/vault/AppData.h"

#include <nlohmann/json.hpp>

namespace themes {

std::optional<terminal::CustomTheme> toTerminal(const vault::CustomTheme &item)
{
    return terminal::CustomTheme::fromVault(item.id, item.toVaultJson());
}

vault::CustomTheme toVault(const QString &id, const terminal::TerminalTheme &theme)
{
    const terminal::CustomTheme custom{id, theme};
    // A terminal theme always has readable colours, so its vault form reads back.
    auto item = vault::CustomTheme::fromVault(id, custom.toVaultJson());
    return item ? *item : vault::CustomTheme{};
}

MyThemes::MyThemes(vault::AppData &data, std::vector<terminal::TerminalTheme> included, QObject *parent)
    : QObject(parent), _store(data,
                              [&] {
                                  QStringList names;
                                  for (const auto &theme : included) names << theme.name;
                                  return names;
                              }()),
      _included(std::move(included)), _snapshot(_store.snapshot())
{
    connect(&data, &vault::AppData::updated, this, &MyThemes::moved);
}

void MyThemes::setTheme(const terminal::TerminalTheme &theme)
{
    _current = theme;
    Q_EMIT changed();
}

std::vector<terminal::CustomTheme> MyThemes::mine() const
{
    std::vector<terminal::CustomTheme> out;
    for (const auto &item : _store.data().themes)
        if (auto custom = toTerminal(*item)) out.push_back(*custom);
    return out;
}

std::vector<terminal::TerminalTheme> MyThemes::themes() const
{
    std::vector<terminal::TerminalTheme> out;
    for (const auto &custom : mine()) out.push_back(custom.theme);
    out.insert(out.end(), _included.begin(), _included.end());
    return out;
}

std::optional<terminal::CustomTheme> MyThemes::byName(const std::optional<QString> &name) const
{
    if (!name) return std::nullopt;
    if (auto item = _store.byName(*name)) return toTerminal(*item);
    return std::nullopt;
}

void MyThemes::setWanted(const std::optional<QString> &name)
{
    _wanted = name;
    moved();
}

NameProblem MyThemes::nameProblem(const QString &name, const std::optional<QString> &exceptId) const
{
    const auto except = exceptId ? _store.byId(*exceptId) : nullptr;
    return _store.nameProblem(name, except.get());
}

terminal::CustomTheme MyThemes::add(const terminal::TerminalTheme &theme)
{
    auto item = _store.add(toVault(vault::Models::newId(), theme));
    publish();
    return toTerminal(*item).value_or(terminal::CustomTheme{item->id, theme});
}

terminal::CustomTheme MyThemes::duplicate(terminal::TerminalTheme theme, const QString &name)
{
    theme.name = name;
    return add(theme);
}

void MyThemes::update(const QString &id, const terminal::TerminalTheme &theme)
{
    auto item = _store.byId(id);
    if (!item) return;
    const QString old = _store.update(*item, toVault(id, theme));
    if (item->name != old && _wanted == old) _wanted = item->name;
    if (_current.name == old)
        if (auto custom = toTerminal(*item)) _current = custom->theme;
    publish();
}

void MyThemes::rename(const QString &id, const QString &name)
{
    auto item = _store.byId(id);
    if (!item) return;
    auto custom = toTerminal(*item);
    if (!custom) return;
    custom->theme.name = name;
    update(id, custom->theme);
}

void MyThemes::remove(const QString &id)
{
    auto item = _store.byId(id);
    if (!item) return;
    const QString name = item->name;
    _store.remove(*item);
    if (_current.name == name) _current = terminal::TerminalTheme::defaultTheme();
    if (_wanted == name) _wanted.reset();
    publish();
}

void MyThemes::publish()
{
    _snapshot = _store.snapshot();
    _store.data().changed();
    setTheme(_current);
}

void MyThemes::moved()
{
    const auto fresh = _store.snapshot();
    const bool wantedHere = _wanted && _store.byName(*_wanted);
    if (fresh == _snapshot && !wantedHere) return;
    const auto old = std::exchange(_snapshot, fresh);
    terminal::TerminalTheme current = _current;
    if (auto now = byName(current.name)) current = now->theme;
    else
        for (auto it = old.begin(); it != old.end(); ++it) {
            if (it.value().first != current.name) continue;
            if (auto renamed = _store.byId(it.key()); renamed && toTerminal(*renamed))
                current = toTerminal(*renamed)->theme;
            else {
                _wanted = current.name;
                current = terminal::TerminalTheme::defaultTheme();
            }
            break;
        }
    if (auto wanted = byName(_wanted)) {
        current = wanted->theme;
        _wanted.reset();
    }
    setTheme(current);
}

} // namespace themes
