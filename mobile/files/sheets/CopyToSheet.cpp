#include "mobile/files/sheets/CopyToSheet.h"

#include "app/connections/tools/ToolConnection.h"
#include "app/files/service/FilesService.h"
#include "app/kit/AnyIcon.h"
#include "app/kit/Rows.h"
#include "app/sessions/ToolConnections.h"
#include "core_api/ShownText.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "l10n/gen/Texts.h"
#include "mobile/files/sheets/SheetsTexts.h"
#include "mobile/files/sheets/Spinner.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/GroupHeader.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneIcons.h"
#include "mobile/kit/PhoneMarks.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/SheetBar.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/Ws.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace mobile::files {

namespace {
constexpr char32_t kFolderIcon = 0xe2c7;
constexpr char32_t kWarningIcon = 0xe002;

QString lastPart(const QString &path) { return path.section(QLatin1Char('/'), -1); }

QCoro::Task<void> closeLink(std::shared_ptr<DestinationLink> link)
{
    try {
        co_await link->close();
    } catch (const std::exception &) {
        // The connection is gone either way.
    }
}

// The bar of a folder page: the back button, the title in the middle.
class FolderBar final : public QWidget {
public:
    FolderBar(const QString &back, TextBlock *title)
    {
        setFixedHeight(44);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(4, 0, 4, 0);
        auto *backButton = new SheetBackButton(back);
        row->addWidget(backButton);
        row->addWidget(title, 1);
        auto *balance = new QWidget;
        balance->setFixedWidth(backButton->sizeHint().width());
        row->addWidget(balance);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Ws::page.resolve(this));
        p.fillRect(QRectF(0, height() - 0.33, width(), 0.33), Ws::separator.resolve(this));
    }
};

// A plain page background for the sheet's pages.
class PageBackground final : public QWidget {
public:
    PageBackground() { setAutoFillBackground(false); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Ws::page.resolve(this));
    }
};

} // namespace

uint64_t DestinationLink::id() const
{
    const auto c = connection();
    return c ? c->id() : 0;
}

QCoro::Task<void> ToolLink::close()
{
    if (_closed) co_return;
    _closed = true;
    auto connection = _connection;
    co_await connection->close();
}

QCoro::Task<QString> ToolLink::home() const
{
    const uint64_t id = _connection->id();
    co_return QString::fromStdString(co_await ::files::FilesService::home(id));
}

QCoro::Task<QStringList> ToolLink::folders(QString path) const
{
    const uint64_t id = _connection->id();
    const auto items = co_await ::files::FilesService::list(id, path.toStdString());
    QStringList out;
    for (const auto &item : items)
        if (item.isDir) out << QString::fromStdString(item.path);
    co_return out;
}

namespace copy_to {

// One run of the sheet: what the pages share and the answer.
struct Flow {
    app::ToolConnections &connections;
    std::shared_ptr<vault::Host> source;
    bool move;
    QString subject;
    std::optional<Destination> chosen;
    QPointer<FittedSheet> sheet;

    QString language() const { return connections.language(); }
    void close()
    {
        if (sheet) sheet->close();
    }
};

// One walk down one server: its link, and whether it went to the caller.
struct Shared {
    std::shared_ptr<ToolLink> link;
    bool handedOver = false;
};

ServersPage::ServersPage(std::shared_ptr<Flow> flow, QWidget *parent) : QWidget(parent), _flow(std::move(flow))
{
    const l10n::PhT pht(_flow->language());
    const SheetsTexts t(_flow->language());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    SheetBar::Options bar;
    std::weak_ptr<Flow> weak = _flow;
    bar.onCancel = [weak] {
        if (auto f = weak.lock()) f->close();
    };
    bar.cancelLabel = t.t("cancel");
    bar.cancelKey = QStringLiteral("dest-cancel");
    column->addWidget(new SheetBar(pht.chooseDestination(), bar));

    std::vector<QWidget *> parts;
    auto *subject = new TextBlock(core::shownFromServer(_flow->subject), Ws::subhead, Ws::secondary, 3);
    subject->setObjectName(QStringLiteral("dest-subject"));
    auto *subjectBox = new QWidget;
    auto *subjectRow = new QVBoxLayout(subjectBox);
    subjectRow->setContentsMargins(20, 14, 20, 0);
    subjectRow->addWidget(subject);
    parts.push_back(subjectBox);
    Section::Options here;
    here.header = pht.thisServer();
    parts.push_back(new Section({hostRow(_flow->source)}, here));
    const auto others = candidates(_flow->connections, *_flow->source);
    if (!others.empty()) {
        std::vector<QWidget *> rows;
        for (const auto &host : others) rows.push_back(hostRow(host));
        Section::Options servers;
        servers.header = t.t("servers");
        parts.push_back(new Section(rows, servers));
    }
    column->addWidget(new SheetList(parts, 24), 1);
}

std::vector<std::shared_ptr<vault::Host>> ServersPage::candidates(app::ToolConnections &connections,
                                                                  const vault::Host &source)
{
    std::vector<std::shared_ptr<vault::Host>> out;
    for (const auto &host : connections.data().hosts)
        if (host && host->isSsh() && !host->address.trimmed().isEmpty() && host->id != source.id) out.push_back(host);
    const QString language = connections.language();
    std::stable_sort(out.begin(), out.end(), [&](const auto &a, const auto &b) {
        return a->title(language).toLower() < b->title(language).toLower();
    });
    return out;
}

QWidget *ServersPage::hostRow(const std::shared_ptr<vault::Host> &host)
{
    const vault::Environment environment = kit::widgets::environmentOf(_flow->connections.data(), host.get());
    Tile::Parts parts;
    parts.key = QStringLiteral("dest-host-") + host->id;
    parts.leadingSize = 32;
    parts.leading = new EnvironmentSquare(static_cast<Environment>(static_cast<int>(environment)), 32,
                                          kit::QvGlyph::files);
    parts.title = new TextBlock(host->title(_flow->language()), Ws::body, Ws::label, 2, 500);
    parts.subtitle = new TextBlock(host->address, Ws::footnote, Ws::secondary, 1);
    parts.trailing = new TileChevron;
    std::weak_ptr<Flow> weak = _flow;
    QPointer<ServersPage> self(this);
    parts.onTap = [weak, self, host] {
        auto flow = weak.lock();
        if (!flow || !self) return;
        Haptic::select();
        if (PhoneNavigator *navigator = PhoneNavigator::of(self))
            navigator->push(new FolderPicker(flow, host, std::nullopt, nullptr));
    };
    return new Tile(parts);
}

FolderPicker::FolderPicker(std::shared_ptr<Flow> flow, std::shared_ptr<vault::Host> host, std::optional<QString> path,
                           std::shared_ptr<Shared> shared, QWidget *parent)
    : QWidget(parent), _flow(std::move(flow)), _host(std::move(host)), _shared(std::move(shared)), _first(!_shared),
      _path(std::move(path))
{
    const SheetsTexts t(_flow->language());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _title = new TextBlock(QString(), Ws::body, Ws::label, 1, 600, Qt::AlignHCenter);
    column->addWidget(new FolderBar(t.t("back"), static_cast<TextBlock *>(_title)));
    _body = new PageBackground;
    auto *bodyLayout = new QVBoxLayout(_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_body, 1);
    redraw();
    // Loading starts after the first frame, when the page is still there.
    QTimer::singleShot(0, this, [this] { load(); });
}

FolderPicker::~FolderPicker()
{
    // The first page of a server owns its connection unless it went to the caller.
    if (_first && _shared && !_shared->handedOver) closeLink(_shared->link);
}

QCoro::Task<void> FolderPicker::load()
{
    QPointer<FolderPicker> self(this);
    auto flow = _flow;
    auto host = _host;
    try {
        if (!_shared) {
            auto connection = co_await app::openToolConnection(flow->connections, host);
            auto link = std::make_shared<ToolLink>(connection);
            if (!self) {
                closeLink(link);
                co_return;
            }
            _shared = std::make_shared<Shared>(Shared{link, false});
        }
        auto shared = _shared;
        if (!_path) {
            const QString home = co_await shared->link->home();
            if (!self) co_return;
            _path = home;
        }
        const QString path = *_path;
        QStringList folders = co_await shared->link->folders(path);
        if (!self) co_return;
        std::stable_sort(folders.begin(), folders.end(),
                         [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
        _folders = std::move(folders);
        redraw();
    } catch (const std::exception &error) {
        Haptic::error();
        if (!self) co_return;
        _error = core::shownError(error);
        redraw();
    }
}

void FolderPicker::redraw()
{
    const SheetsTexts t(_flow->language());
    const l10n::PhT pht(_flow->language());
    QString title = _host->title(_flow->language());
    // Folder names and paths come from the server: shown without controls.
    if (_path) title = *_path == QLatin1String("/") ? QStringLiteral("/") : core::shownFromServer(lastPart(*_path));
    static_cast<TextBlock *>(_title)->setText(title);
    setObjectName(_path ? QStringLiteral("dest-folder-") + *_path : QString());

    QLayout *layout = _body->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) w->deleteLater();
        delete item;
    }
    if (_error) {
        auto *empty = new EmptyView(kWarningIcon, t.t("couldNotFinish"), *_error);
        empty->setObjectName(QStringLiteral("dest-error"));
        layout->addWidget(empty);
    } else if (!_folders) {
        auto *spinner = new Spinner;
        spinner->setObjectName(QStringLiteral("dest-loading"));
        static_cast<QVBoxLayout *>(layout)->addStretch(1);
        layout->addWidget(spinner);
        layout->setAlignment(spinner, Qt::AlignHCenter);
    } else {
        std::vector<QWidget *> parts;
        auto *pathLine = new TextBlock(core::shownFromServer(_path.value_or(QString())), Ws::footnote, Ws::secondary,
                                       3);
        pathLine->setObjectName(QStringLiteral("dest-path"));
        auto *pathBox = new QWidget;
        auto *pathRow = new QVBoxLayout(pathBox);
        pathRow->setContentsMargins(20, 14, 20, 0);
        pathRow->addWidget(pathLine);
        parts.push_back(pathBox);
        if (_folders->isEmpty()) {
            auto *empty = new EmptyView(kFolderIcon, pht.noFolders(), pht.noFoldersText());
            empty->setObjectName(QStringLiteral("dest-empty"));
            parts.push_back(empty);
        } else {
            std::vector<QWidget *> rows;
            for (const QString &folder : *_folders) {
                Tile::Parts tile;
                tile.key = QStringLiteral("dest-dir-") + lastPart(folder);
                tile.leading = new RoleIcon(kFolderIcon, 24, Ws::accent);
                tile.title = new TextBlock(core::shownFromServer(lastPart(folder)), Ws::body, Ws::label, 2);
                tile.trailing = new TileChevron;
                QPointer<FolderPicker> self(this);
                tile.onTap = [self, folder] {
                    if (!self) return;
                    Haptic::select();
                    self->pushFolder(folder);
                };
                rows.push_back(new Tile(tile));
            }
            parts.push_back(new Section(rows, Section::Options{}));
        }
        layout->addWidget(new SheetList(parts, 24));
    }
    if (_error || !_folders) static_cast<QVBoxLayout *>(layout)->addStretch(1);

    const bool ready = _shared && _path && !_error;
    QPointer<FolderPicker> self(this);
    PhoneButton::Options options;
    options.key = QStringLiteral("dest-here");
    _here = new PhoneButton(_flow->move ? pht.moveHere() : pht.copyHere(),
                            ready ? std::function<void()>([self] {
                                if (self) self->choose();
                            })
                                  : std::function<void()>(),
                            options);
    auto *foot = new QWidget;
    auto *footRow = new QVBoxLayout(foot);
    footRow->setContentsMargins(16, 8, 16, 16);
    footRow->addWidget(_here);
    layout->addWidget(foot);
}

FolderPicker *FolderPicker::pushFolder(const QString &path)
{
    PhoneNavigator *navigator = PhoneNavigator::of(this);
    if (!navigator || !_shared) return nullptr;
    auto *page = new FolderPicker(_flow, _host, path, _shared);
    navigator->push(page);
    return page;
}

void FolderPicker::choose()
{
    if (!_shared || !_path) return;
    _shared->handedOver = true;
    Haptic::select();
    _flow->chosen = Destination{_host, _shared->link, *_path};
    _flow->close();
}

} // namespace copy_to

QCoro::Task<std::optional<Destination>> chooseDestinationPhone(QWidget *context, app::ToolConnections &connections,
                                                               std::shared_ptr<vault::Host> source, bool move,
                                                               QString subject)
{
    auto flow = std::make_shared<copy_to::Flow>(copy_to::Flow{connections, source, move, subject, std::nullopt, {}});
    FittedSheet *sheet = FittedSheet::open(context, new copy_to::ServersPage(flow));
    sheet->setObjectName(QStringLiteral("dest-sheet"));
    flow->sheet = sheet;
    co_await untilClosed(sheet);
    co_return std::exchange(flow->chosen, std::nullopt);
}

} // namespace mobile::files
