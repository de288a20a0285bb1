#pragma once

#include "app/kit/ExtensionPoint.h"
#include "app/sessions/Uses.h"
#include "data/vault/AppData.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QScrollArea;

namespace app {
class OpenVault;
class Openers;
class SessionTabs;
} // namespace app

namespace kit {
class Field;
class ModelColumn;
class RowsModel;
} // namespace kit

namespace workspace {

class PanelTexts;

// The open vault's services the new-tab page works with: the saved servers, the tabs and the page
// shown, and the openers.
using NewTabServices = app::Uses<app::OpenVault, app::SessionTabs, app::Openers>;

// What the new-tab page hands to areas of the app built elsewhere; while a point is unfilled its
// action does nothing.

// Joining a shared session, with the typed link or code, or none (the sharing area's).
class NewTabJoin {
public:
    virtual ~NewTabJoin() = default;
    virtual void join(QWidget *context, NewTabServices services, const std::optional<QString> &link) = 0;
};
kit::ExtensionPoint<NewTabJoin> &newTabJoin();

// Opening a saved workgroup (the workgroups area's).
class NewTabWorkgroups {
public:
    virtual ~NewTabWorkgroups() = default;
    virtual void open(QWidget *context, NewTabServices services, const QString &workgroupId) = 0;
};
kit::ExtensionPoint<NewTabWorkgroups> &newTabWorkgroups();

// Whether typed text is a share invitation: a web link holding "/join/#v", an app link starting
// "quorvane://join", or an eight-letter join code (blanks, "-", "_", "." and dashes aside).
bool looksLikeShareEntry(const QString &text);
// Whether typed text reads as a target to connect to without saving it.
bool looksLikeQuickTarget(const QString &text);
// "Never", "Just now", "{n} min ago", "{n} h ago" or "{n} d ago", whole units rounded down.
QString agoText(const PanelTexts &texts, const std::optional<QDateTime> &time, const QDateTime &now);

// The launcher shown for a new tab: one search field that finds saved servers or takes a typed
// user@host, the actions (local terminal, joining a shared session, connecting to what was
// typed, the first workgroups), then the search results, or the recent servers, the host groups
// level by level and the servers of the open level. The field has the keyboard focus whenever
// the page is shown; arrows move the selection, Return opens, Escape steps back.
class NewTabPage final : public QWidget {
    Q_OBJECT

public:
    explicit NewTabPage(NewTabServices services, QWidget *parent = nullptr);
    ~NewTabPage() override;

    kit::Field *search() const { return _search; }
    std::optional<QString> openGroup() const { return _group; }
    int selected() const { return _selected; }
    // The hosts listed as results (while searching) or at the open level.
    const vault::ItemList<vault::Host> &matches() const { return _matches; }

    // Back to the empty top level; the field takes the focus once the page shows.
    void asked();
    void submit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void textChanged();
    void controllerChanged();
    void open(const std::shared_ptr<vault::Host> &host);
    void connectTyped();
    void join();
    void openWorkgroup(const QString &id);
    void leave();
    QString text() const;
    vault::ItemList<vault::Host> computeMatches() const;
    QWidget *actionsRow(const PanelTexts &texts, bool searching, bool share, bool quick);
    // What a host's row shows.
    struct HostLine {
        QString id, title, tags, subtitle;
        bool addressLine = false;
        bool selected = false;
        vault::Environment environment = vault::Environment::none;
    };
    struct GroupChip {
        QString id, label;
        int count = 0;
    };
    QWidget *hostRow(const HostLine &host);
    QWidget *groupsHeading(const QString &title, bool inGroup, const QString &backLabel,
                           const std::optional<QString> &up);
    QWidget *groupChips(const std::vector<GroupChip> &groups);

    NewTabServices _services;
    app::OpenVault &_vault;
    app::SessionTabs &_tabs;
    app::Openers &_openers;
    kit::Field *_search;
    QScrollArea *_scroll;
    QWidget *_column;
    // The page's blocks (actions, headings, host rows, group chips) as a model: a vault change
    // makes again only the blocks whose showing changed.
    kit::RowsModel *_blocksModel;
    kit::ModelColumn *_blocks;
    QHash<QString, std::function<QWidget *()>> _makers;
    std::optional<QString> _group;
    int _selected = 0;
    int _lastRequests;
    int _actionsWidth = 0;
    bool _stale = false;
    vault::ItemList<vault::Host> _matches;
};

} // namespace workspace
