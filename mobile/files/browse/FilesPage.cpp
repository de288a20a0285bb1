#include "mobile/files/browse/FilesPage.h"

#include "app/kit/QvGlyph.h"
#include "app/kit/Rows.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/Tabs.h"
#include "app/sessions/ToolConnections.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/HostGroup.h"
#include "l10n/gen/Texts.h"
#include "mobile/files/browse/BrowseTexts.h"
#include "mobile/files/browse/FolderPage.h"
#include "mobile/files/transfers/TransfersPage.h"
#include "mobile/hosts/ServerPickerSheet.h"
#include "mobile/hosts/ServersTexts.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/FieldFrame.h"
#include "mobile/kit/GroupHeader.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/ModelSections.h"
#include "mobile/kit/NoticePage.h"
#include "mobile/kit/PhoneIcons.h"
#include "mobile/kit/PhoneMarks.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "mobile/shell/GroupFolds.h"
#include "tablet/SplitPane.h"
#include "terminal/session/TerminalSession.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace mobile::files {

namespace {

constexpr char32_t iconUpDown = 0xe8d5, iconSearch = 0xe8b6;

bool connected(const app::TerminalTab &tab)
{
    return !tab.panes.empty() && tab.pane().session().state() == terminal::SessionState::connected;
}

// The success-coloured dot of a server with an open session.
class OpenDot final : public QWidget {
public:
    OpenDot()
    {
        setObjectName(QStringLiteral("server-open-dot"));
        setFixedSize(8, 8);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Ws::success.resolve(this));
        painter.drawEllipse(QRectF(rect()));
    }
};

// A tile drawn on the fill colour: the server whose files the split pane shows.
class Chosen final : public QWidget {
public:
    explicit Chosen(QWidget *child)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(child);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Ws::fill.resolve(this));
    }
};

// A search field look-alike that cannot be typed into: a tap opens the picker.
class SearchLink final : public PhonePress {
public:
    SearchLink(QString placeholder, std::function<void()> onTap)
        : PhonePress(QStringLiteral("files-search")), _placeholder(std::move(placeholder))
    {
        setHighlight(false);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(36);
        setAccessibleName(_placeholder);
        connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
    }

protected:
    void paintContent(QPainter &painter) override
    {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Ws::field.resolve(this));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
        const QColor colour = Ws::placeholder.resolve(this);
        phoneicon::paint(painter, iconSearch, QRectF(8, height() / 2.0 - 9, 18, 18), 18, colour);
        painter.setFont(Ws::body.font());
        painter.setPen(colour);
        painter.drawText(QRectF(32, 0, width() - 40, height()), Qt::AlignVCenter | Qt::AlignLeft, _placeholder);
    }

private:
    QString _placeholder;
};

// What a server's tile shows.
struct ServerLine {
    QString hostId;
    QString title;
    QString line;
    int environment = 0;
    bool open = false;
    // The server whose files the split pane shows.
    bool chosen = false;
    bool operator==(const ServerLine &) const = default;
};

// What a group's foldable head shows.
struct FoldHead {
    QString groupId;
    QString title;
    int count = 0;
    bool closed = false;
    bool operator==(const FoldHead &) const = default;
};

} // namespace

FilesPage::FilesPage(BrowseServices services, QWidget *parent)
    : QWidget(parent), _services(services), _vault(services), _tabs(services), _language(_vault.language())
{
    setObjectName(QStringLiteral("files-page"));
    _outer = new QVBoxLayout(this);
    _outer->setContentsMargins(0, 0, 0, 0);
    connect(&GroupFolds::shared(), &GroupFolds::changed, this, &FilesPage::scheduleRefresh);
    connect(&_vault.data(), &vault::AppData::updated, this, &FilesPage::scheduleRefresh);
    connect(&_tabs.tabsNotifier(), &app::Notifier::changed, this, &FilesPage::follow);
    if (tablet::SplitPane *split = tablet::SplitPane::current())
        connect(split, &tablet::SplitPane::changed, this, &FilesPage::scheduleRefresh);
    follow();
    refresh();
}

void FilesPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) scheduleRefresh();
}

void FilesPage::follow()
{
    // A shown pane's session that connects or closes moves its server between the sections.
    for (const auto &tab : _tabs.tabs())
        for (const auto &pane : tab->panes)
            connect(&pane->session(), &terminal::TerminalSession::changed, this, &FilesPage::scheduleRefresh,
                    Qt::UniqueConnection);
    scheduleRefresh();
}

void FilesPage::scheduleRefresh()
{
    if (_scheduled) return;
    _scheduled = true;
    QPointer<FilesPage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) self->refresh();
    });
}

QWidget *FilesPage::serverTile(const kit::RowsModel &rows, int at)
{
    const ServerLine line = rows.value<ServerLine>(at);
    Tile::Parts parts;
    parts.key = rows.at(at).id;
    parts.leadingSize = 32;
    parts.leading = new EnvironmentSquare(static_cast<Environment>(line.environment), 32, kit::QvGlyph::files);
    parts.title = new TextBlock(line.title, Ws::body, Ws::label, 1, 500);
    parts.subtitle = new TextBlock(line.line, Ws::footnote, Ws::secondary, 1);
    auto *end = new QWidget;
    auto *row = new QHBoxLayout(end);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    if (line.open) row->addWidget(new OpenDot, 0, Qt::AlignVCenter);
    row->addWidget(new TileChevron);
    parts.trailing = end;
    // A kept tile opens its server as the vault holds it at the tap.
    QPointer<FilesPage> self(this);
    parts.onTap = [self, id = line.hostId] {
        if (!self) return;
        Haptic::select();
        self->openServer(self->_vault.data().host(id));
    };
    auto *tile = new Tile(std::move(parts));
    if (line.chosen) return new Chosen(tile);
    return tile;
}

void FilesPage::openServer(std::shared_ptr<vault::Host> host)
{
    if (!host) return;
    tablet::SplitPane *split = tablet::SplitPane::current();
    if (split && split->on()) {
        const auto held = sessionOf(split->session());
        if (held && held->host() && held->host()->id == host->id) {
            split->showFiles(true);
            return;
        }
    }
    openHostFiles(this, _services, std::move(host), BrowseTexts(_language).t("files"));
}

QCoro::Task<void> FilesPage::search()
{
    std::optional<QString> current;
    if (tablet::SplitPane *split = tablet::SplitPane::current(); split && split->on())
        if (const auto held = sessionOf(split->session()); held && held->host()) current = held->host()->id;
    std::shared_ptr<bool> life = _life;
    QPointer<FilesPage> self(this);
    const std::optional<QString> emptyText;
    auto host = co_await hosts::pickServerForFiles(this, _vault, current, emptyText);
    if (self && host) self->openServer(std::move(host));
}

void FilesPage::refresh()
{
    _scheduled = false;
    const BrowseTexts texts(_language);
    vault::AppData &data = _vault.data();

    std::vector<std::shared_ptr<vault::Host>> servers;
    for (const auto &host : data.hosts)
        if (!host->address.isEmpty() && host->protocol != vault::HostProtocol::telnet) servers.push_back(host);
    std::stable_sort(servers.begin(), servers.end(),
                     [](const auto &a, const auto &b) { return a->title().toLower() < b->title().toLower(); });
    QSet<QString> openIds;
    for (const auto &tab : _tabs.tabs())
        if (connected(*tab) && tab->pane().host()) openIds.insert(tab->pane().host()->id);

    // The page is made again only as the search look-alike comes or goes with the first server.
    const bool anyServers = !servers.empty();
    if (!_page || anyServers != _hadServers) makePage(anyServers);
    _empty->setVisible(!anyServers);
    _sections->setVisible(anyServers);

    QString chosenId;
    if (tablet::SplitPane *split = tablet::SplitPane::current(); split && split->on() && split->filesShown())
        if (const auto shown = sessionOf(split->session()); shown && shown->host()) chosenId = shown->host()->id;
    const auto line = [&](const std::shared_ptr<vault::Host> &host) {
        ServerLine shown;
        shown.hostId = host->id;
        shown.title = host->titleIn(_language);
        shown.line = kit::widgets::hostLine(data, *host, _language);
        shown.environment = int(kit::widgets::environmentOf(data, host.get()));
        shown.open = openIds.contains(host->id);
        shown.chosen = host->id == chosenId;
        return kit::RowsModel::Row{QStringLiteral("server-") + host->id, QVariant::fromValue(shown)};
    };
    std::vector<ModelSections::Part> parts;
    const auto section = [&](const QString &id, const QString &header, const QString &key, const auto &wanted) {
        ModelSections::Part part;
        part.id = id;
        part.header = header;
        part.key = key;
        part.dividerInset = 46;
        for (const auto &host : servers)
            if (wanted(*host)) part.rows.push_back(line(host));
        if (!part.rows.empty()) parts.push_back(std::move(part));
    };
    section(QStringLiteral("open"), texts.t("openSessions"), QStringLiteral("files-open"),
            [&](const vault::Host &host) { return openIds.contains(host.id); });
    section(QStringLiteral("choose"), texts.t("chooseServer"), QStringLiteral("files-choose"),
            [&](const vault::Host &host) { return !openIds.contains(host.id) && !data.group(host.groupId); });
    std::vector<std::shared_ptr<vault::HostGroup>> groups(data.groups.begin(), data.groups.end());
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto &a, const auto &b) { return a->label.toLower() < b->label.toLower(); });
    for (const auto &group : groups) {
        const QString id = group->id;
        section(QStringLiteral("group-") + id, QString(), QStringLiteral("files-group-section-") + id,
                [&](const vault::Host &host) { return host.groupId == id && !openIds.contains(host.id); });
        if (parts.empty() || parts.back().id != QStringLiteral("group-") + id) continue;
        ModelSections::Part &part = parts.back();
        part.collapsed = GroupFolds::shared().isClosed(id);
        part.head = QVariant::fromValue(FoldHead{id, group->label.isEmpty() ? texts.t("newGroup") : group->label,
                                                 int(part.rows.size()), part.collapsed});
    }
    _sections->setSections(std::move(parts));
}

void FilesPage::makePage(bool anyServers)
{
    if (_page) {
        _page->hide();
        _page->deleteLater();
    }
    const BrowseTexts texts(_language);
    auto *body = new QWidget;
    auto *rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    _empty = new NoticePage(kit::QvGlyph::files, texts.t("noServerTitle"), texts.t("noServerText"));
    _empty->setObjectName(QStringLiteral("files-empty"));
    _empty->setMinimumHeight(420);
    rows->addWidget(_empty);
    // A vault change or a session connecting makes again only the tiles it changed: the others
    // keep their widgets, the place scrolled to and a press held on one.
    _sections = new ModelSections([this](const kit::RowsModel &model, int at) { return serverTile(model, at); });
    _sections->setObjectName(QStringLiteral("files-rows"));
    _sections->setHeadView(
        [](const QString &, const QVariant &value) -> QWidget * {
            const FoldHead head = value.value<FoldHead>();
            const QString id = head.groupId;
            return new GroupHeader(
                head.title, head.count, head.closed,
                [id] { GroupFolds::shared().set(id, !GroupFolds::shared().isClosed(id)); },
                QStringLiteral("files-group-") + id);
        },
        [](QWidget *view, const QVariant &value) {
            const FoldHead head = value.value<FoldHead>();
            auto *header = qobject_cast<GroupHeader *>(view);
            if (!header || header->objectName() != QStringLiteral("files-group-") + head.groupId ||
                header->title() != head.title)
                return false;
            header->setCount(head.count);
            header->setCollapsed(head.closed);
            return true;
        });
    rows->addWidget(_sections);
    rows->addStretch(1);
    QPointer<FilesPage> self(this);
    LargePage::Options options;
    options.trailing = new BarButton(
        iconUpDown, l10n::P4(_language).transfersTitle(),
        [self] {
            if (!self) return;
            if (PhoneNavigator *navigator = PhoneNavigator::of(self))
                navigator->push(new TransfersPage(self->_services.get<app::ToolConnections>(),
                                                  BrowseTexts(self->_language).t("files")));
        },
        std::nullopt, QStringLiteral("files-transfers"));
    if (anyServers)
        options.search = new SearchLink(mobile::hosts::PickerTexts(_language).t(QStringLiteral("searchServers")),
                                        [self] {
                                            if (self) self->search();
                                        });
    _page = new LargePage(texts.t("files"), {body}, options);
    _outer->addWidget(_page);
    if (isVisible()) _page->show();
    _hadServers = anyServers;
}

TerminalFilesPage::TerminalFilesPage(BrowseServices services, app::TerminalTab &tab, std::optional<QString> keptFolder,
                                     std::function<void(std::optional<QString>)> keep, QWidget *parent)
    : QWidget(parent), _services(services), _kept(std::move(keptFolder)), _keep(std::move(keep))
{
    setObjectName(QStringLiteral("terminal-files-page"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!tab.panes.empty()) _pane = tab.pane().shared_from_this();
    if (_pane) connect(&_pane->session(), &terminal::TerminalSession::changed, this, &TerminalFilesPage::follow);
    follow();
}

TerminalFilesPage::~TerminalFilesPage() { leave(); }

void TerminalFilesPage::setSessionHooks(SessionHook made, SessionHook gone)
{
    _made = std::move(made);
    _gone = std::move(gone);
    if (_session && _made && !_left) _made(_session);
}

void TerminalFilesPage::leave()
{
    if (_left) return;
    _left = true;
    if (!_session) return;
    // The tab keeps where this page was, so its next files page starts there.
    if (_keep) {
        const std::optional<QString> path = _session->currentPath();
        _keep(path ? path : _kept);
    }
    if (_gone) _gone(_session);
}

void TerminalFilesPage::follow()
{
    if (_session || _left) return;
    const BrowseTexts texts(_services.get<app::OpenVault>().language());
    const bool ready = _pane && _pane->host() && _pane->session().state() == terminal::SessionState::connected;
    if (!ready) {
        if (!_shown) {
            auto *notice = new NoticePage(kit::QvGlyph::files, QString(), texts.t("connectToSee"));
            notice->setObjectName(QStringLiteral("terminal-files-waiting"));
            layout()->addWidget(notice);
            _shown = notice;
        }
        return;
    }
    BrowseOptions options;
    options.fromTerminal = true;
    options.startAt = _pane;
    options.folder = _kept;
    _session = BrowseSession::create(_services, _pane->host(), std::move(options));
    _session->inPanel = true;
    delete _shown;
    FolderPage::Options page;
    page.isRoot = true;
    auto *folder = new FolderPage(_services, _session, page);
    layout()->addWidget(folder);
    _shown = folder;
    if (_made) _made(_session);
}

} // namespace mobile::files
