#pragma once

#include "app/kit/AnyIcon.h"
#include "app/kit/ExtensionPoint.h"
#include "app/kit/ModalHost.h"
#include "app/shell/Commands.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLineEdit;
class QScrollArea;

namespace app {
class SessionTabs;
}
namespace vault {
class Workgroup;
}

namespace shell {

class PaletteList;

// One thing the palette can jump to or start.
struct PaletteEntry {
    QString title;
    QString hint;
    // Matched like the title, never shown.
    QString search;
    kit::AnyIcon::Source icon = kit::QvGlyph::server;
    std::function<void()> action;
    // The command of the table the entry runs, if it is one.
    std::optional<CommandId> command{};
};

// The openers of other areas that the palette's own entries lead to (the commands of the table
// run as the table says). An entry whose point is unfilled is not listed.
// The assistant's question, with the question typed so far.
class PaletteAsk {
public:
    virtual ~PaletteAsk() = default;
    virtual void ask(QWidget *context, const std::optional<QString> &question) = 0;
};
kit::ExtensionPoint<PaletteAsk> &paletteAsk();
// Running a command on several servers.
class PaletteMultiRun {
public:
    virtual ~PaletteMultiRun() = default;
    virtual void open(QWidget *context) = 0;
};
kit::ExtensionPoint<PaletteMultiRun> &paletteMultiRun();
// Opening a workgroup.
class PaletteWorkgroups {
public:
    virtual ~PaletteWorkgroups() = default;
    virtual void open(QWidget *context, std::shared_ptr<vault::Workgroup> workgroup) = 0;
};
kit::ExtensionPoint<PaletteWorkgroups> &paletteWorkgroups();

// Everything the palette lists for the live state: hosts, the front session's commands, the
// app's places, then the commands of the table that may run now, in a fixed order. A command
// shows its chord as the menus do. `context` is the window actions open in.
std::vector<PaletteEntry> paletteEntries(CommandServices services, QWidget *context);
// The entries whose title, hint and search text hold every word of the query (a leading "#"
// dropped), in list order, then the entry asking the assistant when it applies.
std::vector<PaletteEntry> paletteMatches(app::SessionTabs &tabs, QWidget *context, const std::vector<PaletteEntry> &all,
                                         const QString &query);

// The command palette: a search field over the matching entries. Arrow keys move the selection,
// Return runs the selected entry, Escape and a click beside it close it. Running an entry closes
// the palette first and acts on the window behind it on the next turn of the event loop.
class CommandPalette final : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 560;
    static constexpr int rowHeight = 36;
    static constexpr int listMaxHeight = 340;

    CommandPalette(CommandServices services, QWidget *context, QWidget *parent = nullptr);

    QLineEdit *field() const { return _field; }
    int selected() const { return _selected; }
    const std::vector<PaletteEntry> &matches() const { return _matches; }
    void setRoute(kit::ModalRoute *route) { _route = route; }
    // Runs the entry at the index of the present matches.
    void run(int index);

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void keepPlace();

    CommandServices _services;
    QPointer<QWidget> _context;
    QPointer<kit::ModalRoute> _route;
    QLineEdit *_field;
    QWidget *_divider;
    QScrollArea *_scroll;
    PaletteList *_list;
    QWidget *_nothing;
    std::vector<PaletteEntry> _matches;
    int _selected = 0;
    bool _placing = false;
};

// Opens the palette over the context's window; nothing when one is already open there.
void showPalette(QWidget *context, CommandServices services);
// Points the shell's palette opener at this palette.
void installFrameSeams();

} // namespace shell
