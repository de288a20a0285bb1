#pragma once

#include "app/sessions/Tabs.h"
#include "data/vault/SplitTreeOps.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace app {

// How the open vault's controller (which implements it) arranges the panes of its tabs and who
// hears typed input: a tab's split tree, moves of panes and tabs, the deck's tiles and broadcast.
// It has no signal of its own: the layout is part of a tab, so every change here reaches the
// tabs' notifier (SessionTabs::tabsNotifier).
class TabLayouts {
public:
    // 16 panes a tab at most.
    static constexpr int maxPanes = 16;
    // Lives as long as the open vault: the context of connections and what awaits check (Guarded).
    virtual QObject &lifetime() = 0;

    // --- a tab's split tree ---
    virtual void split(TerminalTab *tab, bool down) = 0;
    virtual void unsplit(TerminalTab *tab) = 0;
    virtual bool mergeTab(TerminalTab *source, TerminalTab *target, TerminalPane *anchor, vault::DropZone zone) = 0;
    virtual bool applyLayout(TerminalTab *tab, vault::LayoutPreset preset) = 0;
    virtual void evenLayout(TerminalTab *tab) = 0;
    virtual void moveTabTo(TerminalTab *tab, TerminalTab *target) = 0;
    virtual void moveTabToSlot(TerminalTab *tab, int slot) = 0;
    // Takes a main-window tab out of the list without closing it.
    virtual std::shared_ptr<TerminalTab> releaseTab(TerminalTab *tab) = 0;
    // Puts a tab into the main window's list at a slot (the end without one), shown unless told.
    virtual void addTab(std::shared_ptr<TerminalTab> tab, std::optional<int> at = std::nullopt, bool show = true) = 0;
    // Whether a preset's new panes are filled from the open tabs.
    bool fillFromOpenTabs = true;

    // --- broadcast ---
    virtual std::vector<TerminalPane *> panesHearing(const BroadcastScope &scope) const = 0;
    virtual void refreshBroadcast(BroadcastScope &scope) = 0;
    virtual void setBroadcast(BroadcastScope &scope, bool on) = 0;
    virtual void typeTogether(const std::vector<TerminalTab *> &tabs) = 0;
    virtual void stopTypingTogether(bool notify = true) = 0;
    virtual void excludeFromBroadcast(TerminalTab *tab, TerminalPane *pane, bool out) = 0;
    virtual bool isProductionPane(const TerminalPane &pane) const = 0;
    virtual BroadcastScope &togetherScope() = 0;

    // --- the deck's tiles ---
    virtual bool tiled() const = 0;
    virtual bool tileWriting() const = 0;
    virtual const QSet<const TerminalTab *> &tileLeftOut() const = 0;
    virtual void setTiled(bool on) = 0;
    virtual void setTileWriting(bool on) = 0;
    virtual void toggleTileLeftOut(TerminalTab *tab) = 0;
    virtual std::vector<TerminalPane *> tileHearing() const = 0;
    // Writes what the tile composer was given to every hearing tile's connected session.
    virtual void writeToTiles(const QByteArray &bytes) = 0;
    // Asks before input goes somewhere risky; false without a window to ask in.
    virtual QCoro::Task<bool> confirmInput(QString title, QString text, QStringList lines, QString confirm) = 0;

protected:
    TabLayouts() = default;
    ~TabLayouts() = default;
    TabLayouts(const TabLayouts &) = delete;
    TabLayouts &operator=(const TabLayouts &) = delete;
};

} // namespace app
