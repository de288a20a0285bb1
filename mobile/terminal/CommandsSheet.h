#pragma once

// What the key bar's More key opens: the command assistant's entry, more keys (function and
// navigation keys, tmux chords, symbols) and the saved commands by folder, each run at once or
// pasted onto the line. Every action closes the sheet first, then acts on the page's pane.

#include <QWidget>

#include <functional>

namespace vault {
class AppData;
}

namespace mobile::term {

class CommandsSheet final : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void(const QString &command)> run, paste;
        // Only while the device choice "commandAssist" is on.
        std::function<void()> ask;
        // Sends one key by its key-bar id; with it the sheet is titled "More".
        std::function<void(const QString &id)> key;
    };

    CommandsSheet(const vault::AppData &data, Actions actions, QString language, QWidget *parent = nullptr);
    // The four groups of the More keys.
    static const std::vector<QStringList> &moreKeys();
    // Opens the sheet over the window of the context.
    static CommandsSheet *open(QWidget *context, const vault::AppData &data, Actions actions, QString language);

private:
    void closeThen(std::function<void()> then);

    Actions _actions;
};

} // namespace mobile::term
