#pragma once

#include "data/themes/ThemeStore.h"
#include "terminal/TerminalTheme.h"

#include <QObject>

#include <optional>
#include <vector>

namespace vault {
class AppData;
class CustomTheme;
} // namespace vault

namespace themes {

// One of the user's own themes as the screens use it: the vault item's id and the terminal's
// theme. The vault keeps the item (vault::CustomTheme, colour texts); toTerminal and toVault turn
// one into the other.
struct MyTheme {
    QString id;
    terminal::TerminalTheme theme;
};

// The app's terminal theme and the user's own themes of the open vault. Edits go through the
// store, then publish once: a fresh snapshot first (so the vault's own notification is not taken
// for an outside change), then the vault's change (notify and save), then the app theme again.
// Changes from elsewhere (sync, another window) keep the app theme valid: a renamed theme stays
// current under its new name, a deleted one gives way to the default until a theme of its name
// comes back.
class MyThemes final : public QObject {
    Q_OBJECT
public:
    MyThemes(vault::AppData &data, std::vector<terminal::TerminalTheme> included, QObject *parent = nullptr);

    const terminal::TerminalTheme &current() const { return _current; }
    // Makes the theme the app's terminal theme and tells the listeners.
    void setTheme(const terminal::TerminalTheme &theme);

    const std::vector<terminal::TerminalTheme> &included() const { return _included; }
    // The user's themes in vault order (unreadable items are left out).
    std::vector<MyTheme> mine() const;
    // The user's themes, then the included ones.
    std::vector<terminal::TerminalTheme> themes() const;
    std::optional<MyTheme> byName(const std::optional<QString> &name) const;
    bool isMine(const QString &name) const { return byName(name).has_value(); }

    // A user theme to switch to as soon as it exists (the stored choice before its vault loaded).
    void setWanted(const std::optional<QString> &name);
    const std::optional<QString> &wanted() const { return _wanted; }

    NameProblem nameProblem(const QString &name, const std::optional<QString> &exceptId) const;
    MyTheme add(const terminal::TerminalTheme &theme);
    MyTheme duplicate(terminal::TerminalTheme theme, const QString &name);
    void update(const QString &id, const terminal::TerminalTheme &theme);
    void rename(const QString &id, const QString &name);
    void remove(const QString &id);

    ThemeStore &store() { return _store; }

Q_SIGNALS:
    // The app theme was set again: every list of themes redraws, every pane repaints.
    void changed();

private:
    void moved();
    void publish();

    ThemeStore _store;
    std::vector<terminal::TerminalTheme> _included;
    terminal::TerminalTheme _current = terminal::TerminalTheme::defaultTheme();
    std::optional<QString> _wanted;
    ThemeStore::Snapshot _snapshot;
};

// A vault item as the terminal's theme; none for an item whose name is blank or whose colours
// do not read, which the lists leave out.
std::optional<MyTheme> toTerminal(const vault::CustomTheme &item);
// The terminal's theme as a vault item: the name trimmed to 60 characters, colours as canonical
// colour texts; a theme without a name gives an empty item, which nothing stores.
vault::CustomTheme toVault(const QString &id, const terminal::TerminalTheme &theme);

} // namespace themes
