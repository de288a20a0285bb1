#pragma once

#include "mobile/terminal/DockColors.h"

#include <QImage>
#include <QMarginsF>
#include <QRectF>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

class QPainter;

namespace app {
class TabLayouts;
class TerminalPane;
class TerminalTab;
} // namespace app
namespace terminal {
class TerminalSession;
}

namespace mobile {

// What one overview tile shows of its tab's focused pane, read afresh at every paint.
struct TileLook {
    QString name;
    QString address;
    QColor state;
    bool spinner = false;
    bool closed = false;
    bool current = false;
    bool production = false;
    bool hearing = false;
    std::optional<QString> logo; // the mark of the pane's system in the "OsIcons" font
    bool news = false;
    bool finished = false;
    int exitCode = 0;
    std::optional<bool> chosen; // none outside choosing and writing
    bool lifted = false;
    QString note; // the closed session's note
    bool reconnecting = false;
    QString agentPhase; // the tab's most urgent agent's phase; empty without an agent
    QString agentText;  // "Claude Code: Waiting for you"

    static TileLook of(app::TabLayouts &layouts, app::TerminalTab &tab, bool current,
                       const QSet<const app::TerminalPane *> &hearing, std::optional<bool> chosen, bool lifted,
                       const DockColors &colors, const QString &language);
    // The parts of the tile for assistive technology, joined with ", ".
    QString accessibleLabel(const QString &language) const;
    bool operator==(const TileLook &) const = default;
};

// The mark of the system a pane runs on in the "OsIcons" font (the host's chosen or detected
// system, this machine's for a local shell), or none when the system has no mark. The tiles and
// the dock's title show it; `OsBadge::loadFont` registers the font.
std::optional<QString> paneLogo(const app::TerminalPane &pane);

// The header's marks after the name, left to right the agent mark, the hearing mark and the
// finished-command or new-output mark (laid out from the right); and where the name and address
// end.
struct TileMarks {
    std::optional<QRectF> news, agent, hearing;
    double textRight = 0;
    static constexpr double agentIcon = 12;
    static TileMarks of(const QRectF &tile, const TileLook &look);
    // Where a tap opens the agent: the mark widened to the header's height, for a finger.
    static std::optional<QRectF> agentTarget(const QRectF &tile, const TileLook &look);
};

// A session's miniature kept between paints at the size and density it is shown: a frame
// redraws only the rows it changed, and output scrolling by moves the rows already drawn. The
// rows are drawn a whole number of device pixels apart so that a move is exact; the scale is a
// little under the fit for that.
class MiniatureCache {
public:
    // As paintMiniTerminal with the fit.
    void paint(QPainter &p, const QRectF &area, const QMarginsF &inset, terminal::TerminalSession &session,
               double ratio);
    size_t bytes() const { return size_t(_image.sizeInBytes()); }

private:
    void update(terminal::TerminalSession &session, double ratio);

    QImage _image; // device pixels of the space inside the inset
    double _ratio = 0;
    QColor _background;
    int _cols = 0, _rows = 0;
    int _rowHeight = 0;        // of the renderer's row pictures
    int _pitch = 0;            // between rows here
    double _scale = 1;         // from the pictures' pixels to these
    std::vector<qint64> _keys; // per row, the picture drawn there (0: none)
};

// The tile: a 42-px header with the state sign, the name, the address and the marks, over the
// live miniature of the session inset 6, 5, 6, 4; the state note, the production pill, the
// choosing mark and the frame.
// With a cache the miniature is painted from it.
void paintOverviewTile(QPainter &p, const QRectF &rect, const TileLook &look, terminal::TerminalSession &session,
                       const DockColors &c, double ratio, double spin, const QString &language,
                       MiniatureCache *cache = nullptr);
// The "New session" cell.
void paintNewSessionTile(QPainter &p, const QRectF &rect, const DockColors &c, const QString &label);
// A session's whole screen on its theme's background, inside the area less the inset; with fit
// scaled (never up, never below 0.05) from the top left, else at its own size and cut off.
void paintMiniTerminal(QPainter &p, const QRectF &area, const QMarginsF &inset, terminal::TerminalSession &session,
                       double ratio, bool fit);
// The choosing mark: a 24-px circle, filled with the accent and checked when marked.
void paintOverviewCheck(QPainter &p, const QPointF &topRight, bool marked, const DockColors &c);

} // namespace mobile
