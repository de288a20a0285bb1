#pragma once

// The open vault's workgroups as the controller sees them: the teams area's workgroup service, a
// part of the vault (app::findVaultPart) its join makes as the controller is made. The controller
// tells it when the layout of a tab changes and when a tab is closed or merged away; everything
// else about workgroups is the service's own.

#include <QObject>

namespace app {

class TerminalTab;

class TabGroups : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The tab's panes or layout changed (splits, merges, presets, even sizes, a pane closed).
    virtual void layoutTouched(TerminalTab &tab) = 0;
    // The tab is closed or merged into another one; it leaves its workgroup.
    virtual void tabClosed(TerminalTab &tab) = 0;
};

} // namespace app
