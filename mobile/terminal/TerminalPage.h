#pragma once

#include "app/sessions/Guarded.h"
#include "app/sessions/Uses.h"
#include "mobile/files/sheets/PhoneDrops.h"
#include "mobile/terminal/PageChrome.h"
#include "terminal/session/SessionState.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QVariantAnimation;

namespace app {
class KeptSessions;
class OpenVault;
class Openers;
class ServerWatch;
class SessionTabs;
class TabLayouts;
class TerminalLook;
class TerminalPane;
class TerminalTab;
class ToolConnections;
} // namespace app
namespace terminal {
class TerminalSession;
class TerminalView;
} // namespace terminal
namespace terminal::completion {
class CompletionModel;
}
namespace connections {
class ConnectCurtain;
}

namespace mobile {
class PasswordHint;
}

namespace mobile::term {

class ComposeField;
class KeyBar;
class PageSearchBar;
class Measured;
class SelectionCover;
class SelectionToolbar;
class StageView;

// The open vault's services the phone terminal page works with and hands to its pieces.
using PageServices = app::Uses<app::OpenVault, app::SessionTabs, app::Openers, app::ServerWatch, app::TerminalLook,
                               app::KeptSessions, app::ToolConnections, app::TabLayouts>;

// The phone and tablet page of one terminal tab: the tab's focused pane full screen with the
// chrome around it (top bar, strips, the connect curtain or the sign-in stage, the closed banner,
// the bottom block of strip, dock and key bar). A page always shows the tab it was made for. It
// follows the tabs, the focused pane's session and completion model, the device settings, the
// hardware keyboard and the on-screen keyboard.
class TerminalPage final : public QWidget, public mobile::files::DropTarget {
    Q_OBJECT

public:
    TerminalPage(PageServices services, app::TerminalTab &tab, bool embedded, bool focus, QWidget *parent = nullptr);
    ~TerminalPage() override;

    PageServices services() const { return _services; }
    app::TerminalTab &tab() const { return *_tab; }
    bool embedded() const { return _embedded; }
    bool tabAlive() const;
    // The focused pane, none when the tab has no pane (or is gone).
    app::TerminalPane *pane() const;
    terminal::TerminalView *view() const;
    PageChrome chrome() const;
    const QString &language() const;

    // State the pieces read.
    bool compose() const { return _compose; }
    bool suggestionsOn() const { return _suggestionsOn; }
    bool leaving() const { return _leaving; }
    double noticeHeight() const { return _noticeHeight; }
    bool keyboardUp() const;
    // A touch screen and no hardware keyboard in use. The platform here reports no on-screen
    // keyboard, so the page's own keys (the key bar, the strip) stand as for one that is up.
    static bool touchOnly();
    bool keyBarShown() const;
    bool composeShown() const;
    bool curtainShown() const;
    bool closedBannerShown() const;
    // Heights of the bottom block as the layout reserves them.
    double dockHeight() const;
    double keyBarHeight() const;
    double bottomChrome() const;
    // True when the focused pane's terminal (or the compose field) has the keyboard focus.
    bool hasKeys() const;
    // True when it has and the on-screen keyboard is up: moves between sessions keep it up.
    bool typing() const;
    // The tab shown before this one that is still open and has panes, or none.
    app::TerminalTab *previous() const;

    // A widget inside the navigator the page's own pages go on (the agent page, "not available
    // yet"): the route's on a phone; in the split layout, where no navigator stands above the
    // page, the terminal routes' over the whole shell. None when there is neither.
    QWidget *pushContext();

    // Actions.
    QCoro::Task<void> newSession();
    // Shows another tab: from the open overview its page starts as the overview and zooms in.
    void bringIn(app::TerminalTab &tab, bool focus = false);
    // Shows another tab's page in place of this one, overview or not.
    void switchTo(app::TerminalTab &tab, bool focus);
    void closeSession();
    // Beside the list, the page the split's detail shows next (once this one has gone) takes the
    // keyboard when this page's terminal has it now; nothing on a page of its own.
    void handKeysOn();
    void back();
    void focusIfConnected();
    void setCompose(bool on);
    // The compose field on or off, the keyboard's focus moving with it.
    void toggleCompose();
    // A command from a sheet: run at once (through the run check), or pasted at the prompt.
    void runCommand(const QString &command);
    void pasteCommand(const QString &command);
    // The commands sheet; from the key bar with its way of sending a key.
    void commands(std::function<void(const QString &id)> sendKey = {});
    // The Ask sheet: its chosen command lands at the prompt, never run.
    void askSheet();
    // The terminal's hardware shortcuts (Ctrl+Shift with a key), a tap and a double tap; true when
    // the page took them, false to leave them to the view.
    bool onShortcut(int key);
    bool onTerminalTap();
    bool onDoubleTap();
    // The session menu and the side panel, where their points are filled.
    void openMenu();
    void openPanel(std::optional<int> section = std::nullopt);
    // Runs the layout again (pieces beside the page call it after their own changes).
    void refresh();

    // The two-finger swipe between sessions: the view reports the midpoint's offset while the
    // fingers move and their velocity when one lifts. The terminal follows the fingers with a
    // live miniature of the session beside it; a long enough swipe or a flick brings that one in.
    app::TerminalTab *beside(bool forward) const;
    void twoFingerPan(double offset);
    void twoFingerPanEnd(double velocity);
    double slide() const { return _slide; }
    bool panning() const { return _panning; }
    bool slideMoving() const;
    app::TerminalTab *besideTab() const;
    QWidget *slidePreview() const { return _preview; }

    // The selection toolbar: the view finished a selection at a global point; dismissing it clears
    // the core's selection (true when it was open).
    void showSelectionMenu(QPoint global);
    bool dismissSelection();
    const std::optional<QPoint> &selectionAt() const { return _selectionAt; }
    SelectionToolbar *selectionToolbar() const;

    // Files dropped onto the app go to the page while it shows an SSH session in front.
    bool claimsDrops() const { return _claimsDrops; }
    void filesDropped(const QStringList &paths) override;
    // Works out again whether the page takes the drops (a surface over it opened or closed).
    void claimDrops();

    // The pieces shown now, for tests and the pieces beside the page.
    QWidget *topBar() const { return _topBar; }
    QWidget *dock() const { return _dock; }
    StageView *stageView() const;
    connections::ConnectCurtain *curtain() const;
    QWidget *closedBanner() const { return _closedBanner; }
    PasswordHint *passwordHint() const { return _hint; }
    KeyBar *keyBar() const;
    PageSearchBar *searchBar() const;
    // The keep-session card shown now (its NoticeCard inside the measuring wrapper), or none.
    Measured *noticeCard() const;
    ComposeField *composeField() const;
    QWidget *suggestionStrip() const { return _strip; }

Q_SIGNALS:
    // The page has begun to leave because its tab has no pane any more.
    void emptied();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void follow();
    void onSession();
    void prefsChanged();
    void updateStrip();
    void emptiedNow();
    void build();
    void buildHeader(const PageChrome &chrome);
    void buildSession(const PageChrome &chrome);
    void place();
    void reconnectedToast();
    void editServer();
    void setSlide(double offset);
    void moveSlide(double to, bool spring, app::TerminalTab *switchTo, bool focus);
    bool overviewOpen();
    void buildSelection(const PageChrome &chrome);
    QCoro::Task<void> hideSelectedValue();

    PageServices _services;
    app::Guarded<app::SessionTabs> _tabs;
    app::TerminalTab *_tab;
    bool _embedded;
    bool _focus;

    QPointer<terminal::TerminalSession> _session;
    std::optional<terminal::SessionState> _sessionState;
    bool _compose;
    bool _composePref;
    QPointer<terminal::completion::CompletionModel> _stripModel;
    bool _suggestionsOn = false;
    bool _leaving = false;
    double _noticeHeight = 120;
    bool _built = false;
    QColor _chromeFor;

    // Pieces.
    QWidget *_header = nullptr;
    QWidget *_topBar = nullptr;
    QPointer<QWidget> _paneStrip;
    QWidget *_stageArea = nullptr;
    QPointer<terminal::TerminalView> _view;
    QPointer<connections::ConnectCurtain> _curtain;
    QPointer<StageView> _stage;
    QPointer<QWidget> _closedBanner;
    QPointer<QWidget> _shareOverlay;
    const void *_shareOverlayFor = nullptr;
    // The server's message before login above the terminal, for a session in a chrome.
    QPointer<QWidget> _serverBanner;
    QString _serverBannerFor;
    const void *_closedBannerFor = nullptr;
    PasswordHint *_hint = nullptr;
    QPointer<QWidget> _strip;
    QPointer<QWidget> _dock;
    QPointer<KeyBar> _keyBar;
    QPointer<PageSearchBar> _search;
    QString _keyBarFor;
    QPointer<ComposeField> _composeField;
    const void *_composeFor = nullptr;
    QPointer<QWidget> _overview;
    QPointer<Measured> _notice;
    QString _noticeFor;
    QWidget *_safeBottom = nullptr;

    // The two-finger slide.
    double _slide = 0;
    double _panDx = 0;
    bool _panning = false;
    app::TerminalTab *_besideTab = nullptr;
    QVariantAnimation *_slideMove = nullptr;
    QPointer<QWidget> _preview;

    std::optional<QPoint> _selectionAt;
    QPointer<SelectionToolbar> _toolbar;
    QPointer<SelectionCover> _cover;
    bool _claimsDrops = false;
};

} // namespace mobile::term
