#pragma once

#include "mobile/terminal/DockColors.h"

#include <QMarginsF>
#include <QRectF>
#include <QSet>
#include <QString>

#include <optional>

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
};

// The header's marks at its end, right to left: the finished-command or new-output mark, the
// agent mark, the hearing mark; and where the name and address end.
struct TileMarks {
    std::optional<QRectF> news, agent, hearing;
    double textRight = 0;
    static constexpr double agentIcon = 14;
    static TileMarks of(const QRectF &tile, const TileLook &look);
    // Where a tap opens the agent: the mark widened to the header's height, for a finger.
    static std::optional<QRectF> agentTarget(const QRectF &tile, const TileLook &look);
};

// The tile: a 42-px header with the state sign, the name, the address and the marks, over the
// live miniature of the session inset 6, 5, 6, 4; the state note, the production pill, the
// choosing mark and the frame.
void paintOverviewTile(QPainter &p, const QRectF &rect, const TileLook &look, terminal::TerminalSession &session,
                       const DockColors &c, double ratio, double spin, const QString &language);
// The "New session" cell.
void paintNewSessionTile(QPainter &p, const QRectF &rect, const DockColors &c, const QString &label);
// A session's whole screen on its theme's background, inside the area less the inset; with fit
// scaled (never up, never below 0.05) from the top left, else at its own size and cut off.
void paintMiniTerminal(QPainter &p, const QRectF &area, const QMarginsF &inset, terminal::TerminalSession &session,
                       double ratio, bool fit);
// The choosing mark: a 24-px circle, filled with the accent and checked when marked.
void paintOverviewCheck(QPainter &p, const QPointF &topRight, bool marked, const DockColors &c);

} // namespace mobile
