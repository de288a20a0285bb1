#include "app/themes/service/MyThemes.h"

#include "data/vault/AppData.h"
#include "data/vault/CustomTheme.h"
#include "terminal/CustomTheme.h"

namespace themes {

namespace {

constexpr qsizetype kMaxNameChars = 60;

} // namespace

std::optional<MyTheme> toTerminal(const vault::CustomTheme &item)
{
    MyTheme out{item.id, {}};
    terminal::TerminalTheme &theme = out.theme;
    theme.name = item.name.trimmed().left(kMaxNameChars);
    if (theme.name.isEmpty() || item.palette.size() != qsizetype(theme.palette.size())) return std::nullopt;
    const auto read = [](const QString &text, QColor &colour) {
        const auto parsed = terminal::custom_theme::parseColour(text);
        if (parsed) colour = *parsed;
        return parsed.has_value();
    };
    for (size_t i = 0; i < theme.palette.size(); ++i)
        if (!read(item.palette[qsizetype(i)], theme.palette[i])) return std::nullopt;
    if (!read(item.background, theme.background) || !read(item.foreground, theme.foreground) ||
        !read(item.cursor, theme.cursor) || !read(item.selection, theme.selection))
        return std::nullopt;
    if (item.input) {
        QColor input;
        if (!read(*item.input, input)) return std::nullopt;
        theme.input = input;
    }
    return out;
}

vault::CustomTheme toVault(const QString &id, const terminal::TerminalTheme &theme)
{
    const QString name = theme.name.trimmed().left(kMaxNameChars);
    if (name.isEmpty()) return {};
    const auto text = [](const QColor &colour) {
        const QString hex = terminal::custom_theme::colourHex(colour);
        return vault::CustomTheme::canonicalColour(hex).value_or(hex);
    };
    vault::CustomTheme item;
    item.id = id;
    item.name = name;
    item.background = text(theme.background);
    item.foreground = text(theme.foreground);
    item.cursor = text(theme.cursor);
    item.selection = text(theme.selection);
    for (const QColor &colour : theme.palette) item.palette << text(colour);
    if (theme.input) item.input = text(*theme.input);
    return item;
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

std::vector<MyTheme> MyThemes::mine() const
{
    std::vector<MyTheme> out;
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

std::optional<MyTheme> MyThemes::byName(const std::optional<QString> &name) const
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

MyTheme MyThemes::add(const terminal::TerminalTheme &theme)
{
    auto item = _store.add(toVault(vault::Models::newId(), theme));
    publish();
    return toTerminal(*item).value_or(MyTheme{item->id, theme});
}

MyTheme MyThemes::duplicate(terminal::TerminalTheme theme, const QString &name)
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
