#include "mobile/connections/tab/ConnectionsTab.h"
#include "mobile/sharing/PhoneSharing.h"

#include "app/agents/service/AgentsHub.h"
#include "app/kit/QvGlyph.h"
#include "app/kit/Rows.h"
#include "app/kit/RowsModel.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/Openers.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/Tabs.h"
#include "app/sessions/ToolConnections.h"
#include "app/sessions/VaultPart.h"
#include "app/sessions/VaultTunnels.h"
#include "app/sessions/service/KeptText.h"
#include "app/tunnels/service/TunnelManager.h"
#include "data/NavSections.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/PortRule.h"
#include "mobile/connections/tab/ConnectionsText.h"
#include "mobile/files/browse/BrowseSession.h"
#include "mobile/files/browse/FilesPage.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/GroupHeader.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/ModelRows.h"
#include "mobile/kit/ModelSections.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/PhonePress.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/SwipeRow.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/terminal/PagePlace.h"
#include "mobile/tunnels/TunnelsPage.h"
#include "tablet/SplitPane.h"
#include "terminal/session/TerminalSession.h"

#include <QDebug>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace mobile::conntab {

namespace {

constexpr char32_t clearGlyph = 0xe14c; // Material "clear"

// The text button at the end of a section header: the header's size, in the accent colour.
class HeaderButton final : public PhonePress {
public:
    HeaderButton(const QString &text, std::function<void()> onPressed, const QString &key) : PhonePress(key)
    {
        setText(text);
        setAccessibleName(text);
        setHighlight(false);
        connect(this, &QAbstractButton::clicked, this, std::move(onPressed));
    }
    QSize sizeHint() const override
    {
        return {int(QFontMetricsF(font()).horizontalAdvance(text()) + 2), int(Ws::footnote.sized(14).lineSpacing())};
    }

protected:
    void paintContent(QPainter &painter) override
    {
        painter.setFont(font());
        QColor colour = Ws::accent.resolve(this);
        if (isDown()) colour.setAlphaF(0.5);
        painter.setPen(colour);
        painter.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }
    void changeEvent(QEvent *event) override
    {
        PhonePress::changeEvent(event);
        if (event->type() == QEvent::FontChange) updateGeometry();
    }

public:
    void polishFont() { setFont(Ws::footnote.sized(14).font(600)); }
};

// A section header with a text button at its end.
QWidget *headerWithAction(const QString &title, const QString &action, std::function<void()> onPressed,
                          const QString &key)
{
    auto *head = new QWidget;
    auto *layout = new QHBoxLayout(head);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new TextBlock(title, Ws::footnote.sized(14), Ws::secondary, 1, 600), 1, Qt::AlignVCenter);
    auto *button = new HeaderButton(action, std::move(onPressed), key);
    button->polishFont();
    layout->addWidget(button, 0, Qt::AlignVCenter);
    return head;
}

SwipeAction closeAction(const QString &language, std::function<void()> onClose, const QString &key)
{
    return SwipeAction{said(language, "close"), clearGlyph, Ws::danger, std::move(onClose), key};
}

QWidget *withClose(QWidget *row, const QString &language, std::function<void()> onClose, const QString &key)
{
    if (!onClose) return row;
    return new SwipeRow(row, {closeAction(language, std::move(onClose), key)});
}

std::vector<SheetAction> clearSheet(const QString &language)
{
    return {sheetRow(said(language, "clearConfirm"), QStringLiteral("clear"),
                     QStringLiteral("connections-clear-confirm"), std::nullopt, true)};
}

std::vector<SheetAction> closeAllSheet(const QString &language)
{
    return {sheetRow(said(language, "closeAll"), QStringLiteral("close"),
                     QStringLiteral("connections-close-all-confirm"), std::nullopt, true)};
}

// Joining a shared session only while the sharing area lends it.
std::vector<SheetAction> newSheet(const QString &language)
{
    std::vector<SheetAction> rows{sheetRow(said(language, "quickConnect"), QStringLiteral("quickConnect"),
                                           QStringLiteral("new-connection-quickConnect"), kit::QvGlyph::quickconnect),
                                  sheetRow(said(language, "filesOfServer"), QStringLiteral("files"),
                                           QStringLiteral("new-connection-files"), kit::QvGlyph::files),
                                  sheetRow(said(language, "startTunnel"), QStringLiteral("tunnel"),
                                           QStringLiteral("new-connection-tunnel"), kit::QvGlyph::tunnel)};
    if (mobile::sharing::phoneSharing().filled())
        rows.push_back(sheetRow(said(language, "joinShared"), QStringLiteral("join"),
                                QStringLiteral("new-connection-join"), kit::QvGlyph::share));
    return rows;
}

::tunnels::TunnelManager *managerOf(app::OpenVault &openVault)
{
    return qobject_cast<::tunnels::TunnelManager *>(app::findVaultPart<app::VaultTunnels>(openVault));
}

} // namespace

std::vector<std::pair<QDate, std::vector<ConnectionEntry>>> byDay(const std::vector<ConnectionEntry> &entries)
{
    std::vector<std::pair<QDate, std::vector<ConnectionEntry>>> days;
    for (const auto &entry : entries) {
        const QDate day = entry.startedAt.toLocalTime().date();
        if (days.empty() || days.back().first != day) days.push_back({day, {}});
        days.back().second.push_back(entry);
    }
    return days;
}

struct ConnectionsTab::ActiveLine {
    enum What { session, splitFiles, files, tunnel };
    What what = session;
    // A session's: its tab and what its row reads of it.
    app::TerminalTab *tab = nullptr;
    QString name;
    QString kindText;
    std::optional<QString> detail;
    bool split = false;
    int state = 0;
    bool failed = false;
    bool selected = false;
    int attention = 0;
    int environment = 0;
    // A files connection's or a tunnel's.
    QString title;
    QString subtitle;
    bool busy = false;
    bool inSplit = false;
    QString ruleId;
    bool operator==(const ActiveLine &) const = default;
};

struct ConnectionsTab::LiveSection {
    // The agents section is made again on each refresh: `made` tells one from the next.
    int made = 0;
    bool closable = false;
    bool operator==(const LiveSection &) const = default;
};

ConnectionsTab::ConnectionsTab(TabServices services, std::function<void()> goToVaults, QWidget *parent)
    : QWidget(parent), _services(services), _goToVaults(std::move(goToVaults)), _liveSections(new kit::RowsModel(this)),
      _activeRows(new kit::RowsModel(this))
{
    setObjectName(QStringLiteral("connections-tab"));
    app::OpenVault &openVault = _services;
    app::SessionTabs &tabs = _services;
    app::ToolConnections &tools = _services;
    _language = openVault.language();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _live = new QVBoxLayout;
    _live->setSpacing(0);
    // The recent entries keep their rows by id through a save, a sync pass or a new entry, so a
    // row under the finger keeps its press.
    QPointer<ConnectionsTab> self(this);
    _recent = new ModelSections([this](const kit::RowsModel &rows, int at) {
        const auto entry = _recentEntries.find(rows.at(at).id);
        return entry == _recentEntries.end() ? new QWidget : recentRow(_services, *entry);
    });
    _recent->setHeadView([self](const QString &, const QVariant &head) {
        const QString language = self ? self->_language : QString();
        return headerWithAction(
            head.toString(), said(language, "clear"),
            [self] {
                if (self) self->clearAsking();
            },
            QStringLiteral("connections-clear"));
    });
    column->addLayout(_live);
    column->addWidget(_recent);
    _live->addWidget(new ModelRows(
        *_liveSections, [this](const kit::RowsModel &sections, int row) { return liveSection(sections, row); },
        ModelRows::noDividers));
    LargePage::Options options;
    options.trailing = new RoundButton(
        kit::QvGlyph::add, said(_language, "newConnection"),
        [self] {
            if (self) self->newConnection();
        },
        QStringLiteral("connections-new"));
    _page = new LargePage(appdata::NavSections::label(appdata::NavTab::connections, _language), {content}, options);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_page);

    const auto later = [this] { scheduleRebuild(); };
    connect(&tabs.tabsNotifier(), &app::Notifier::changed, this, later);
    // The recent part changes only with the history and the vault's hosts.
    const auto recentChanged = [this] {
        _recentStale = true;
        scheduleRebuild();
    };
    connect(&tools.connectionHistory(), &appdata::ConnectionHistory::changed, this, recentChanged);
    connect(&openVault.data(), &vault::AppData::updated, this, recentChanged);
    if (auto *tunnels = app::findVaultPart<app::VaultTunnels>(openVault))
        connect(tunnels, &app::VaultTunnels::changed, this, later);
    if (::agents::AgentsHub *hub = ::agents::AgentsHub::of(tabs))
        connect(hub, &::agents::AgentsHub::changed, this, later);
    if (tablet::SplitPane *split = tablet::SplitPane::current())
        connect(split, &tablet::SplitPane::changed, this, later);

    [](appdata::ConnectionHistory &history) -> QCoro::Task<void> {
        try {
            co_await history.prepare();
        } catch (const std::exception &error) {
            qDebug().noquote() << "Recent connections not read:" << error.what();
        }
    }(tools.connectionHistory());
    refresh();
}

ConnectionsTab::~ConnectionsTab()
{
    *_alive = false;
    for (const auto &watch : _sessionWatch) disconnect(watch);
}

void ConnectionsTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_stale) scheduleRebuild();
}

void ConnectionsTab::scheduleRebuild()
{
    if (_scheduled) return;
    _scheduled = true;
    QTimer::singleShot(0, this, [this] {
        _scheduled = false;
        // A hidden tab waits until it shows again.
        if (!isVisible()) {
            _stale = true;
            return;
        }
        refresh();
    });
}

void ConnectionsTab::rebuildNow() { refresh(); }

void ConnectionsTab::rebuildAll()
{
    _recentStale = true;
    refresh();
}

void ConnectionsTab::followSessions()
{
    for (const auto &watch : _sessionWatch) disconnect(watch);
    _sessionWatch.clear();
    app::SessionTabs &tabs = _services;
    for (const auto &tab : tabs.tabs())
        for (const auto &pane : tab->panes)
            _sessionWatch.push_back(
                connect(&pane->session(), &terminal::TerminalSession::changed, this, [this] { scheduleRebuild(); }));
}

std::vector<std::shared_ptr<vault::PortRule>> ConnectionsTab::liveTunnels() const
{
    std::vector<std::shared_ptr<vault::PortRule>> live;
    app::OpenVault &openVault = _services;
    ::tunnels::TunnelManager *manager = managerOf(openVault);
    if (!manager) return live;
    for (const auto &rule : openVault.data().portRules) {
        const ::tunnels::TunnelState &state = manager->stateOf(rule->id);
        if (state.active || state.starting) live.push_back(rule);
    }
    return live;
}

QWidget *ConnectionsTab::activeSection(bool closable)
{
    Section::Options options;
    if (closable) {
        QPointer<ConnectionsTab> self(this);
        options.headerView = headerWithAction(
            said(_language, "active"), said(_language, "closeAll"),
            [self] {
                if (self) self->closeAllAsking();
            },
            QStringLiteral("connections-close-all"));
    } else {
        options.header = said(_language, "active");
    }
    options.dividerInset = 48;
    auto *rows = new ModelRows(
        *_activeRows, [this](const kit::RowsModel &lines, int row) { return lineWidget(lines.value<ActiveLine>(row)); },
        14 + options.dividerInset);
    auto *section = new Section({rows}, options);
    section->setObjectName(QStringLiteral("connections-active"));
    return section;
}

QWidget *ConnectionsTab::liveSection(const kit::RowsModel &sections, int row)
{
    const QString id = sections.at(row).id;
    if (id == QLatin1String("active")) return activeSection(sections.value<LiveSection>(row).closable);
    QPointer<ConnectionsTab> self(this);
    if (id == QLatin1String("empty")) {
        auto *empty = new EmptyView(
            kit::QvGlyph::connections, said(_language, "noConnections"), said(_language, "noRecent"),
            said(_language, "goToVaults"),
            [self] {
                if (self && self->_goToVaults) self->_goToVaults();
            },
            QStringLiteral("connections-go-vaults"));
        empty->setObjectName(QStringLiteral("connections-empty"));
        return empty;
    }
    app::SessionTabs &tabs = _services;
    std::vector<QWidget *> rows;
    if (::agents::AgentsHub *hub = ::agents::AgentsHub::of(tabs))
        for (const auto &entry : hub->entries()) rows.push_back(agentRow(_services, *hub, entry));
    Section::Options options;
    options.header = said(_language, "agents");
    options.dividerInset = 48;
    auto *section = new Section(rows, options);
    section->setObjectName(QStringLiteral("connections-agents"));
    return section;
}

QWidget *ConnectionsTab::lineWidget(const ActiveLine &line)
{
    QPointer<ConnectionsTab> self(this);
    app::SessionTabs &tabs = _services;
    const auto showSplitFiles = [] {
        if (tablet::SplitPane *pane = tablet::SplitPane::current()) pane->showFiles(true);
    };
    const auto closeSplitFiles = [] {
        if (tablet::SplitPane *pane = tablet::SplitPane::current()) pane->closeFiles();
    };
    switch (line.what) {
    case ActiveLine::session: {
        app::TerminalTab *tab = line.tab;
        // The model follows the tabs on the next refresh: a tab closed meanwhile shows nothing.
        const auto &open = tabs.tabs();
        if (std::none_of(open.begin(), open.end(), [tab](const auto &one) { return one.get() == tab; }))
            return new QWidget;
        QWidget *row = sessionRow(_services, *tab, line.kindText, line.detail, line.split);
        return withClose(
            row, _language,
            [self, tab] {
                if (!self) return;
                app::SessionTabs &all = self->_services;
                for (const auto &open : all.tabs())
                    if (open.get() == tab) {
                        all.closeTab(tab);
                        return;
                    }
            },
            QStringLiteral("session-close-") + line.name);
    }
    case ActiveLine::splitFiles: {
        ActiveRowParts parts{kit::QvGlyph::files,          Ws::blue,       line.title,     said(_language, "files"),
                             said(_language, "connected"), showSplitFiles, closeSplitFiles};
        parts.key = QStringLiteral("active-files-split");
        return withClose(conntab::activeRow(parts, _language), _language, closeSplitFiles,
                         QStringLiteral("active-files-split-close"));
    }
    case ActiveLine::files: {
        const auto goVaults = [self] {
            if (self && self->_goToVaults) self->_goToVaults();
        };
        ActiveRowParts parts{kit::QvGlyph::files,
                             Ws::blue,
                             line.title,
                             said(_language, "files"),
                             line.subtitle,
                             line.inSplit ? std::function<void()>(showSplitFiles) : std::function<void()>(goVaults),
                             line.inSplit ? std::function<void()>(closeSplitFiles) : std::function<void()>()};
        parts.key = QStringLiteral("active-files-") + line.name;
        return withClose(conntab::activeRow(parts, _language), _language, parts.onClose,
                         parts.key + QStringLiteral("-close"));
    }
    case ActiveLine::tunnel: {
        const QString ruleId = line.ruleId;
        ActiveRowParts parts{kit::QvGlyph::tunnel,
                             Ws::blue,
                             line.title,
                             said(_language, "tunnel"),
                             line.subtitle,
                             [self] {
                                 if (!self) return;
                                 if (PhoneNavigator *navigator = PhoneNavigator::of(self))
                                     navigator->push(snippets::tunnelsPage(self->_services));
                             },
                             [self, ruleId] {
                                 if (!self) return;
                                 app::OpenVault &vault = self->_services;
                                 if (auto *tunnelManager = managerOf(vault)) tunnelManager->stop(ruleId);
                             }};
        parts.mono = !line.busy;
        parts.busy = line.busy;
        parts.key = QStringLiteral("active-tunnel-") + ruleId;
        return withClose(conntab::activeRow(parts, _language), _language, parts.onClose,
                         parts.key + QStringLiteral("-close"));
    }
    }
    return new QWidget;
}

void ConnectionsTab::refresh()
{
    _stale = false;
    ++_rebuilds;
    app::OpenVault &openVault = _services;
    app::SessionTabs &tabs = _services;
    app::ToolConnections &tools = _services;
    const vault::AppData &data = openVault.data();
    appdata::ConnectionHistory &history = tools.connectionHistory();
    const QDateTime now = ConnectionsClock::now()();
    tablet::SplitPane *split = tablet::SplitPane::current();
    const bool splitOn = split && split->on();

    std::vector<ConnectionEntry> open = history.active();
    std::vector<kit::RowsModel::Row> active;
    const auto addLine = [&active](const QString &id, const ActiveLine &line) {
        active.push_back({id, QVariant::fromValue(line)});
    };

    // Session rows, one per tab, with what sessionRow reads of it.
    for (const auto &tabPtr : tabs.tabs()) {
        app::TerminalTab *tab = tabPtr.get();
        if (tab->panes.empty()) continue;
        std::optional<ConnectionKind> kind;
        if (tab->host && tab->host->protocol != vault::HostProtocol::serial) {
            if (tab->host->protocol == vault::HostProtocol::telnet) kind = ConnectionKind::telnet;
            else kind = data.effectiveMosh(*tab->host).on ? ConnectionKind::mosh : ConnectionKind::ssh;
        }
        std::optional<ConnectionEntry> entry;
        if (kind) {
            const QString key = tools.connectionServerOf(*tab->host).first;
            // The oldest matching entry: two tabs to one server each take their own.
            for (auto it = open.rbegin(); it != open.rend(); ++it)
                if (it->hostKey == key && it->kind == *kind) {
                    entry = *it;
                    open.erase(std::next(it).base());
                    break;
                }
        }
        bool tmux = tab->hasTmuxLink || tab->keptSession.has_value();
        QStringList detail;
        if (tmux) detail << QStringLiteral("tmux");
        if (entry) {
            const qint64 seconds = entry->startedAt.secsTo(now);
            if (seconds >= 60) detail << app::kept::durationText(seconds);
        }
        ActiveLine line;
        line.tab = tab;
        line.name = tab->name;
        line.kindText = kind ? kindLabel(*kind, _language) : said(_language, "serial");
        if (!detail.isEmpty()) line.detail = detail.join(QStringLiteral(", "));
        line.split = splitOn;
        const terminal::TerminalSession &session = tab->pane().session();
        line.state = int(session.state());
        line.failed = session.error().has_value();
        line.selected = splitOn && tabs.currentTab() == tab;
        for (const auto &pane : tab->panes) line.attention = std::max(line.attention, int(pane->session().attention()));
        line.environment = int(kit::widgets::environmentOf(data, tab->host.get()));
        addLine(QStringLiteral("session-%1").arg(quintptr(tab)), line);
    }

    // Open file connections.
    std::vector<ConnectionEntry> files;
    for (const auto &entry : open)
        if (entry.kind == ConnectionKind::files) files.push_back(entry);
    std::shared_ptr<files::BrowseSession> splitFiles = split ? files::sessionOf(split->session()) : nullptr;
    const QString splitKey = splitFiles && splitFiles->host() ? tools.connectionServerOf(*splitFiles->host()).first
                                                              : QString();
    if (splitFiles && files.empty()) {
        ActiveLine line;
        line.what = ActiveLine::splitFiles;
        line.title = splitFiles->host() ? splitFiles->host()->titleIn(_language) : said(_language, "newServer");
        addLine(QStringLiteral("files-split"), line);
    }
    for (const auto &entry : files) {
        const qint64 seconds = entry.startedAt.secsTo(now);
        ActiveLine line;
        line.what = ActiveLine::files;
        line.name = entry.id;
        line.title = entry.label;
        line.subtitle = seconds > 59 ? app::kept::durationText(seconds) : said(_language, "connected");
        line.inSplit = splitFiles && splitKey == entry.hostKey;
        addLine(QStringLiteral("files-") + entry.id, line);
    }

    // Running tunnels.
    const auto tunnels = liveTunnels();
    ::tunnels::TunnelManager *manager = managerOf(openVault);
    for (const auto &rule : tunnels) {
        const ::tunnels::TunnelState &state = manager->stateOf(rule->id);
        QString title = rule->label;
        if (title.isEmpty()) {
            const auto host = data.host(rule->hostId);
            title = host ? host->titleIn(_language) : said(_language, "tunnel");
        }
        const QString bind = rule->bindAddress == QLatin1String("127.0.0.1") ||
                rule->bindAddress == QLatin1String("localhost")
            ? QStringLiteral("localhost")
            : rule->bindAddress;
        ActiveLine line;
        line.what = ActiveLine::tunnel;
        line.title = title;
        line.subtitle = state.starting ? said(_language, "connecting")
                                       : bind + QLatin1Char(':') + QString::number(state.port.value_or(rule->bindPort));
        line.busy = state.starting;
        line.ruleId = rule->id;
        addLine(QStringLiteral("tunnel-") + rule->id, line);
    }

    // Recent entries: the ones not open, newest first; listed again only when the history or the
    // vault changed, or the day did (the labels).
    const bool recentAgain = _recentStale || now.date() != _recentDay;
    std::vector<ConnectionEntry> recent;
    if (recentAgain) {
        for (const auto &entry : history.entries())
            if (!history.isActive(entry)) recent.push_back(entry);
        _recentCount = recent.size();
    }

    std::vector<kit::RowsModel::Row> sections;
    if (::agents::AgentsHub *hub = ::agents::AgentsHub::of(tabs); hub && !hub->entries().empty())
        sections.push_back({QStringLiteral("agents"), QVariant::fromValue(LiveSection{++_agentsMade, false})});
    const bool anyActive = !active.empty();
    _activeRows->setRows(std::move(active));
    if (anyActive) {
        const bool closable = tabs.tabs().size() + tunnels.size() + (splitFiles ? 1 : 0) > 0;
        sections.push_back({QStringLiteral("active"), QVariant::fromValue(LiveSection{0, closable})});
    } else if (_recentCount == 0) {
        sections.push_back({QStringLiteral("empty"), QVariant::fromValue(LiveSection{})});
    }
    _liveSections->setRows(std::move(sections));
    if (recentAgain) {
        std::vector<ModelSections::Part> days;
        _recentEntries.clear();
        bool first = true;
        for (auto &[day, entries] : byDay(recent)) {
            ModelSections::Part part;
            part.id = QDateTime(day, QTime(0, 0)).toString(Qt::ISODateWithMs);
            part.key = QStringLiteral("connections-day-") + part.id;
            const QString label = dayLabel(_language, day, now);
            // The newest day's head holds the clear button.
            if (first) part.head = label;
            else part.header = label;
            part.dividerInset = 48;
            for (const auto &entry : entries) {
                part.rows.push_back({entry.id, QVariant(recentShown(entry))});
                _recentEntries.insert(entry.id, entry);
            }
            days.push_back(std::move(part));
            first = false;
        }
        _recent->setSections(std::move(days));
        _recentStale = false;
        _recentDay = now.date();
    }
    followSessions();
}

QString ConnectionsTab::recentShown(const ConnectionEntry &entry) const
{
    // All a recent row shows of its entry and of the vault: a row changes only when this does.
    app::OpenVault &openVault = _services;
    const auto host = savedHostOf(openVault, entry);
    const QStringList parts{entry.id,
                            entry.hostKey,
                            entry.label,
                            QString::number(int(entry.kind)),
                            entry.startedAt.toString(Qt::ISODateWithMs),
                            entry.durationMs ? QString::number(*entry.durationMs) : QString(),
                            QString::number(int(entry.outcome)),
                            QString::number(int(entry.recorded)),
                            QString::number(int(entry.interrupted)),
                            QString::number(int(canConnect(openVault, entry))),
                            host ? openVault.data().effectiveEnvironment(*host).value_or(QString())
                                 : QStringLiteral("-"),
                            _language};
    return parts.join(QChar(0x1f));
}

QCoro::Task<void> ConnectionsTab::clearAsking()
{
    const std::shared_ptr<bool> alive = _alive;
    const QString language = _language;
    std::vector<SheetAction> actions = clearSheet(language);
    const QString title = said(language, "clearTitle");
    const QString message = said(language, "clearText");
    const QVariant chosen = co_await PhoneDialogs::chooseAction(this, std::move(actions), title, message);
    if (!*alive || chosen.toString() != QLatin1String("clear")) co_return;
    app::ToolConnections &tools = _services;
    co_await tools.connectionHistory().clear();
    if (!*alive) co_return;
    ToastRequest toast;
    toast.text = said(language, "cleared");
    PhoneToast::show(this, toast);
}

QCoro::Task<void> ConnectionsTab::closeAllAsking()
{
    const std::shared_ptr<bool> alive = _alive;
    const QString language = _language;
    std::vector<SheetAction> actions = closeAllSheet(language);
    const QString title = said(language, "closeAllTitle");
    const QVariant chosen = co_await PhoneDialogs::chooseAction(this, std::move(actions), title);
    if (!*alive || chosen.toString() != QLatin1String("close")) co_return;
    app::SessionTabs &tabs = _services;
    const auto open = tabs.tabs();
    for (const auto &tab : open) tabs.closeTab(tab.get());
    app::OpenVault &openVault = _services;
    if (::tunnels::TunnelManager *manager = managerOf(openVault))
        for (const auto &rule : liveTunnels()) manager->stop(rule->id);
    if (tablet::SplitPane *split = tablet::SplitPane::current()) split->closeFiles();
}

QCoro::Task<void> ConnectionsTab::newConnection()
{
    Haptic::select();
    const std::shared_ptr<bool> alive = _alive;
    const QString language = _language;
    std::vector<SheetAction> actions = newSheet(language);
    const QVariant chosen = co_await PhoneDialogs::chooseAction(this, std::move(actions));
    if (!*alive) co_return;
    const QString value = chosen.toString();
    if (value == QLatin1String("quickConnect")) {
        const QString title = said(language, "quickConnect");
        const QString placeholder = said(language, "quickPlaceholder");
        const QString accept = said(language, "connect");
        const QString initial;
        const std::optional<QString> text = co_await PhoneDialogs::askText(this, title, placeholder, initial, accept);
        if (!*alive || !text) co_return;
        app::Openers &openers = _services;
        const std::shared_ptr<vault::Host> host = openers.quickConnectHost(*text);
        if (!host) co_return;
        if (term::TerminalRoutes *routes = term::TerminalRoutes::current()) routes->openConnection(host);
        else openers.openServer(host);
    } else if (value == QLatin1String("files")) {
        if (PhoneNavigator *navigator = PhoneNavigator::of(this)) navigator->push(new files::FilesPage(_services));
    } else if (value == QLatin1String("tunnel")) {
        if (PhoneNavigator *navigator = PhoneNavigator::of(this)) navigator->push(snippets::tunnelsPage(_services));
    } else if (value == QLatin1String("join")) {
        if (auto *sharing = mobile::sharing::phoneSharing().get()) sharing->join(this, _services);
    }
}

QWidget *connectionsTabFor(TabServices services, std::function<void()> goToVaults)
{
    return new ConnectionsTab(services, std::move(goToVaults));
}

} // namespace mobile::conntab
