#include "mobile/files/browse/FolderPage.h"

#include "app/connections/tools/ToolConnection.h"
#include "app/files/service/FilesService.h"
#include "app/files/service/ShellFolder.h"
#include "app/kit/QvGlyph.h"
#include "app/kit/Rows.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/Openers.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/Tabs.h"
#include "app/sessions/ToolConnections.h"
#include "core_api/ShownText.h"
#include "data/DevicePrefs.h"
#include "data/editor/TextDocument.h"
#include "data/files/FolderPaths.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "l10n/FileTexts.h"
#include "l10n/gen/Texts.h"
#include "mobile/files/browse/BrowseTexts.h"
#include "mobile/files/browse/FolderListing.h"
#include "mobile/files/browse/FolderRows.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/FieldFrame.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/NoticePage.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneIcons.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/RolePalette.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/SheetFrame.h"
#include "mobile/kit/SwipeRow.h"
#include "mobile/kit/TextBlock.h"
#include "tablet/SplitPane.h"
#include "terminal/session/TerminalSession.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>
#include <exception>

namespace mobile::files {

namespace {

constexpr char32_t iconWarning = 0xe002, iconFolder = 0xe2c7, iconSearch = 0xe8b6, iconMore = 0xe5d3,
                   iconPencil = 0xe3c9, iconArrowUp = 0xe5d8, iconArrowDown = 0xe5db;

QString qs(const std::string &text) { return QString::fromStdString(text); }

// An icon of the kit's font or glyph set drawn in a role colour resolved when painted, so a
// tree holding dark and light pages draws each in its own.
class RoleIcon final : public QWidget {
public:
    RoleIcon(kit::AnyIcon::Source icon, RoleColor colour, int size, QWidget *parent = nullptr)
        : QWidget(parent), _icon(icon), _colour(colour)
    {
        setFixedSize(size, size);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        phoneicon::paint(painter, _icon, QRectF(rect()), _colour.resolve(this));
    }

private:
    kit::AnyIcon::Source _icon;
    RoleColor _colour;
};

// The turning arc shown while a folder is first listed.
class Spinner final : public QWidget {
public:
    explicit Spinner(QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("folder-loading"));
        setMinimumHeight(320);
        auto *turn = new QVariantAnimation(this);
        turn->setStartValue(0.0);
        turn->setEndValue(360.0);
        turn->setDuration(900);
        turn->setLoopCount(-1);
        connect(turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            _angle = v.toDouble();
            update();
        });
        turn->start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(Ws::secondary.resolve(this), 3);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        const QRectF box(width() / 2.0 - 12, height() / 2.0 - 12, 24, 24);
        painter.drawArc(box, int(-_angle * 16), 270 * 16);
    }

private:
    double _angle = 0;
};

// A painted pressable with a tap action.
class Pressable : public PhonePress {
public:
    Pressable(std::function<void()> onTap, const QString &key, QWidget *parent = nullptr) : PhonePress(key, parent)
    {
        if (onTap) connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
        else setEnabled(false);
    }
};

// One chip of the crumbs bar; the current folder's is tinted and not tappable.
class CrumbChip final : public Pressable {
public:
    CrumbChip(QString label, bool current, std::function<void()> onTap, const QString &key)
        : Pressable(current ? std::function<void()>() : std::move(onTap), key), _label(std::move(label)),
          _current(current)
    {
        setHighlight(false);
        setCursor(current ? Qt::ArrowCursor : Qt::PointingHandCursor);
        setAccessibleName(_label);
        // Chips keep their width; a long path scrolls instead.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(Ws::subhead.font(_current ? 600 : 400), this);
        return {int(std::ceil(std::min(240.0, metrics.horizontalAdvance(_label))) + 26), 30};
    }
    bool current() const { return _current; }

protected:
    void paintContent(QPainter &painter) override
    {
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor fill = _current ? Ws::tone(Ws::accent.resolve(this), this) : Ws::fill.resolve(this);
        painter.setPen(Qt::NoPen);
        painter.setBrush(isDown() ? fill.darker(115) : fill);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
        QFont font = Ws::subhead.font(_current ? 600 : 400);
        painter.setFont(font);
        painter.setPen((_current ? Ws::accent : Ws::label).resolve(this));
        const QRectF text = QRectF(rect()).adjusted(12, 0, -12, 0);
        painter.drawText(text, Qt::AlignCenter, QFontMetricsF(font).elidedText(_label, Qt::ElideRight, text.width()));
    }

private:
    QString _label;
    bool _current;
};

class ChevronMark final : public QWidget {
public:
    ChevronMark()
    {
        setFixedSize(12, 30);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        phoneicon::paint(painter, phoneicon::chevronRight, QRectF(rect()), 12, Ws::tertiary.resolve(this));
    }
};

// The crumbs bar: a horizontally scrolling row of chips on the page colour.
class CrumbsBar final : public QScrollArea {
public:
    CrumbsBar(const std::vector<listing::Crumb> &crumbs, const std::function<void(const QString &)> &onJump)
    {
        setObjectName(QStringLiteral("folder-crumbs"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFixedHeight(44);
        viewport()->setAutoFillBackground(false);
        auto *row = new QWidget;
        row->setAutoFillBackground(false);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(16, 6, 16, 8);
        layout->setSpacing(4);
        for (size_t i = 0; i < crumbs.size(); ++i) {
            if (i > 0) layout->addWidget(new ChevronMark);
            const QString path = crumbs[i].path;
            layout->addWidget(new CrumbChip(
                ::files::shownName(crumbs[i].label), i + 1 == crumbs.size(), [onJump, path] { onJump(path); },
                QStringLiteral("crumb-") + QString::number(i)));
        }
        layout->addStretch(1);
        setWidget(row);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(viewport());
        painter.fillRect(viewport()->rect(), Ws::page.resolve(this));
    }
};

// The sort button of the count line: the key's name in the accent colour and its direction.
class SortButton final : public Pressable {
public:
    SortButton(QString label, bool ascending, std::function<void()> onTap)
        : Pressable(std::move(onTap), QStringLiteral("folder-sort")), _label(std::move(label)), _ascending(ascending)
    {
        setHighlight(false);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(_label);
    }
    QSize sizeHint() const override
    {
        return {int(QFontMetricsF(Ws::footnote.font(600), this).horizontalAdvance(_label)) + 22, 28};
    }

protected:
    void paintContent(QPainter &painter) override
    {
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour = Ws::accent.resolve(this);
        painter.setFont(Ws::footnote.font(600));
        painter.setPen(colour);
        const double textWidth = QFontMetricsF(painter.font()).horizontalAdvance(_label);
        painter.drawText(QRectF(0, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, _label);
        phoneicon::paint(painter, _ascending ? iconArrowUp : iconArrowDown,
                         QRectF(textWidth + 3, height() / 2.0 - 8, 16, 16), 15, colour);
    }

private:
    QString _label;
    bool _ascending;
};

// The back control of a pane's first page: closes the split pane's files.
class PaneBack final : public Pressable {
public:
    explicit PaneBack(QString label)
        : Pressable(
              [] {
                  if (tablet::SplitPane *split = tablet::SplitPane::current()) split->closeFiles();
              },
              QStringLiteral("pane-back")),
          _label(std::move(label))
    {
        setHighlight(false);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(_label);
    }
    QSize sizeHint() const override
    {
        return {int(std::min(160.0, QFontMetricsF(Ws::body.font(), this).horizontalAdvance(_label)) + 30), 44};
    }

protected:
    void paintContent(QPainter &painter) override
    {
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour = Ws::accent.resolve(this);
        phoneicon::paint(painter, phoneicon::chevronLeft, QRectF(0, height() / 2.0 - 13, 26, 26), 26, colour);
        painter.setFont(Ws::body.font());
        painter.setPen(colour);
        const QRectF text(26, 0, width() - 26, height());
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetricsF(painter.font()).elidedText(_label, Qt::ElideRight, text.width()));
    }

private:
    QString _label;
};

// The drop overlay: an accent tint over the page with a raised card in its centre.
class DropOverlay final : public QWidget {
public:
    explicit DropOverlay(QString text, QWidget *parent) : QWidget(parent), _text(std::move(text))
    {
        setObjectName(QStringLiteral("folder-drop-overlay"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor tint = Ws::accent.resolve(this);
        tint.setAlphaF(0.12f);
        painter.fillRect(rect(), tint);
        const QRectF card(width() / 2.0 - 110, height() / 2.0 - 60, 220, 120);
        Ws::paintSurface(painter, card,
                         Ws::surface(Ws::raised.resolve(this), 16, std::nullopt, 1.0,
                                     {Shadow{QColor(0, 0, 0, 60), QPointF(0, 6), 18, 0}}));
        phoneicon::paint(painter, kit::QvGlyph::upload, QRectF(card.center().x() - 16, card.top() + 22, 32, 32),
                         Ws::accent.resolve(this));
        painter.setFont(Ws::subhead.font(600));
        painter.setPen(Ws::label.resolve(this));
        painter.drawText(card.adjusted(12, 62, -12, -12), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, _text);
    }

private:
    QString _text;
};

} // namespace

namespace {
kit::ExtensionPoint<FolderSheets> folderSheetsPoint("mobile::files::folderSheets", kit::FilledIn::phoneShell);
kit::ExtensionPoint<LocalPreviews> localPreviewsPoint("mobile::files::localPreviews", kit::FilledIn::phoneShell);
kit::ExtensionPoint<FolderDrops> folderDropsPoint("mobile::files::folderDrops", kit::FilledIn::phoneShell);
kit::ExtensionPoint<ShareSheet> shareSheetPoint("mobile::files::shareSheet", kit::FilledIn::phoneShell,
                                                "Linux has no system share sheet");
} // namespace

kit::ExtensionPoint<FolderSheets> &folderSheets() { return folderSheetsPoint; }
kit::ExtensionPoint<LocalPreviews> &localPreviews() { return localPreviewsPoint; }
kit::ExtensionPoint<FolderDrops> &folderDrops() { return folderDropsPoint; }
kit::ExtensionPoint<ShareSheet> &shareSheet() { return shareSheetPoint; }

FolderPage::FolderPage(BrowseServices services, std::shared_ptr<BrowseSession> session, Options options,
                       QWidget *parent)
    : QWidget(parent), _services(services), _vault(services), _tabs(services), _openers(services), _tools(services),
      _session(std::move(session)), _options(std::move(options)), _path(_options.path), _language(_vault.language())
{
    setObjectName(QStringLiteral("folder-page"));
    const BrowseTexts texts(_language);
    _outer = new QVBoxLayout(this);
    _outer->setContentsMargins(0, 0, 0, 0);
    _outer->setSpacing(0);

    _search = new QLineEdit;
    _search->setObjectName(QStringLiteral("folder-search"));
    plainTextInput(_search, false);
    _search->setPlaceholderText(texts.t("searchFolder"));
    _search->setFrame(false);
    followRoles(_search, {{QPalette::Text, Ws::label}, {QPalette::PlaceholderText, Ws::placeholder}});
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        _filter = text;
        scheduleRebuild();
    });
    auto *field = new QWidget;
    auto *fieldRow = new QHBoxLayout(field);
    fieldRow->setContentsMargins(8, 0, 8, 0);
    fieldRow->setSpacing(6);
    fieldRow->addWidget(new RoleIcon(iconSearch, Ws::secondary, 18));
    fieldRow->addWidget(_search, 1);
    auto *frame = new FieldFrame(field);
    frame->setFixedHeight(36);
    _searchRow = frame;
    _searchRow->setParent(this);
    _searchRow->hide();

    connect(_session.get(), &BrowseSession::changed, this, &FolderPage::sessionChanged);
    _session->pages.emplace_back(this);
    if (auto *drops = folderDrops().get()) drops->follow(*this);
    rebuild();
    // The first load starts after the first frame, once the page is placed.
    QPointer<FolderPage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->_alive) self->open();
    });
}

FolderPage::~FolderPage()
{
    _alive = false;
    *_life = false;
    disconnect(_session.get(), nullptr, this, nullptr);
    auto &pages = _session->pages;
    pages.erase(std::remove_if(pages.begin(), pages.end(),
                               [this](const QPointer<FolderPage> &page) { return !page || page == this; }),
                pages.end());
    if (_claimsDrops)
        if (auto *drops = folderDrops().get()) drops->claim(*this, false);
    for (const auto &overlay : _overlays)
        if (overlay) delete overlay.data();
    if (!_options.isRoot) return;
    // A root page that is re-created elsewhere (the split pane's layout changed) keeps the visit's
    // connection and transfer; otherwise the visit ends here.
    if (_session->moved) {
        _session->moved = false;
        return;
    }
    _session->closeConnection();
}

FileItems FolderPage::shown() const
{
    if (!_items) return {};
    return listing::shownItems(*_items, _session->showHidden, _filter, _session->sort, _session->ascending);
}

QString FolderPage::title() const
{
    if (!_path) return _session->host() ? _session->host()->title(_language) : QString();
    if (*_path == QLatin1String("/")) return *_path;
    return ::files::shownName(lastPathPart(*_path));
}

std::optional<uint64_t> FolderPage::connectionId() const { return _session->connectionId(); }

bool FolderPage::production() const
{
    const auto &host = _session->host();
    return host && _vault.data().effectiveEnvironment(*host) == QLatin1String("production");
}

QScrollArea *FolderPage::scrollArea() const { return _page ? _page->scrollArea() : nullptr; }

FileItems FolderPage::selectedItems() const
{
    FileItems out;
    if (!_items) return out;
    for (const wire::FileItem &item : *_items)
        if (_selectedPaths.contains(qs(item.path))) out.push_back(item);
    return out;
}

void FolderPage::setSelecting(bool on, QSet<QString> selected)
{
    _selecting = on;
    _selectedPaths = on ? std::move(selected) : QSet<QString>();
    scheduleRebuild();
}

void FolderPage::toggleSelected(const QString &path)
{
    if (!_selectedPaths.remove(path)) _selectedPaths.insert(path);
    scheduleRebuild();
}

void FolderPage::addSelected(const QStringList &paths)
{
    for (const QString &path : paths) _selectedPaths.insert(path);
    scheduleRebuild();
}

QString FolderPage::childPath(const QString &name) const { return ::files::joinPath(_path.value_or(QString()), name); }

std::optional<QString> FolderPage::nameProblem(const QString &name, const std::optional<QString> &except) const
{
    QStringList taken;
    if (_items)
        for (const wire::FileItem &item : *_items) {
            const QString n = qs(item.name);
            if (!except || n != *except) taken << n;
        }
    const auto problem = editor::checkNewName(name, taken);
    if (!problem) return std::nullopt;
    return editor::nameProblemText(_language, *problem, ::files::shownName(name.trimmed()));
}

// --- loading ---

QCoro::Task<void> FolderPage::open()
{
    if (_opened && !_error && _items) co_return;
    _opened = true;
    co_await openStart();
}

QCoro::Task<void> FolderPage::openStart()
{
    std::shared_ptr<bool> life = _life;
    std::shared_ptr<BrowseSession> session = _session;
    if (session->connection && _path) {
        co_await load();
        co_return;
    }
    _error.reset();
    _items.reset();
    rebuild();
    std::optional<QString> start;
    QString home;
    try {
        if (!session->connection) {
            auto connection = co_await app::openToolConnection(_tools, session->host());
            if (!*life) {
                // Gone while it opened: the connection is nobody's, so it closes now.
                co_await connection->close();
                co_return;
            }
            session->connection = std::move(connection);
        }
        const uint64_t id = session->connection->id();
        home = QString::fromStdString(co_await ::files::FilesService::home(id));
        if (!*life) co_return;
        start = session->folder;
        if (!start && session->startAt) {
            try {
                // The terminal files panel's way to the shell's folder; a failure counts as none.
                start = co_await ::files::shellFolderOf(*session->startAt);
            } catch (const std::exception &) {
                start.reset();
            }
            if (!*life) co_return;
        }
    } catch (const std::exception &e) {
        if (!*life) co_return;
        Haptic::error();
        _error = core::shownError(e);
        rebuild();
        co_return;
    }
    _path = start.value_or(home);
    co_await load();
    if (!*life) co_return;
    if (start && _error) {
        _path = home;
        co_await load();
        if (!*life) co_return;
    }
    const std::optional<QString> edit = std::exchange(session->edit, std::nullopt);
    if (edit) {
        if (!editor::hasBinaryExtension(lastPathPart(*edit))) co_await openEditor(*edit);
    }
}

QCoro::Task<void> FolderPage::load()
{
    std::shared_ptr<bool> life = _life;
    const std::optional<uint64_t> id = _session->connectionId();
    if (!_path || !id) co_return;
    const QString path = *_path;
    try {
        auto items = co_await ::files::FilesService::list(*id, path.toStdString());
        if (!*life) co_return;
        _items = std::move(items);
        _error.reset();
        rebuild();
        QPointer<FolderPage> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self) self->scrollCrumbsToEnd();
        });
    } catch (const std::exception &e) {
        if (!*life) co_return;
        _error = core::shownError(e);
        rebuild();
    }
}

void FolderPage::scrollCrumbsToEnd()
{
    if (auto *crumbs = qobject_cast<QScrollArea *>(_crumbs))
        crumbs->horizontalScrollBar()->setValue(crumbs->horizontalScrollBar()->maximum());
}

// --- navigation ---

void FolderPage::push(const QString &path)
{
    PhoneNavigator *navigator = PhoneNavigator::of(this);
    if (!navigator) return;
    Options options;
    options.path = path;
    options.backTitle = title();
    navigator->push(new FolderPage(_services, _session, options));
}

void FolderPage::jump(const QString &path)
{
    Haptic::select();
    PhoneNavigator *navigator = PhoneNavigator::of(this);
    for (const QPointer<FolderPage> &page : _session->pages) {
        if (!page || page == this || page->path() != path) continue;
        if (!navigator || navigator->pageIndexOf(page) < 0) break;
        QPointer<FolderPage> target = page;
        while (target && navigator->top() && !navigator->top()->isAncestorOf(target) && navigator->top() != target &&
               navigator->canPop())
            navigator->pop();
        return;
    }
    push(path);
}

void FolderPage::toTerminal()
{
    hosts::TerminalOpening *terminal = hosts::terminalOpening().get();
    if (_session->inPanel) {
        if (_session->closePanel) _session->closePanel();
        else if (SheetFrame *sheet = SheetFrame::of(this)) sheet->done();
        return;
    }
    tablet::SplitPane *split = tablet::SplitPane::current();
    if (_session->fromTerminal && !(split && split->on())) {
        PhoneNavigator *navigator = PhoneNavigator::of(this);
        while (navigator && navigator->canPop() && navigator->top()->objectName() != QLatin1String("terminal") &&
               !navigator->top()->property("qv-own-terminal").toBool())
            navigator->pop();
        return;
    }
    const auto &host = _session->host();
    app::TerminalTab *found = nullptr;
    for (const auto &tab : _tabs.tabs())
        if (!tab->panes.empty() && tab->pane().host() && host && tab->pane().host()->id == host->id) {
            found = tab.get();
            break;
        }
    if (!found) found = _openers.openServer(host);
    if (found && terminal) terminal->open(this, _tabs, found);
}

void FolderPage::terminalFor(const QString &path)
{
    app::TerminalTab *tab = _openers.editInTerminal(_session->host(), path,
                                                    appdata::DevicePrefs::shared().terminalEditor);
    if (!tab || !_alive) return;
    if (auto *terminal = hosts::terminalOpening().get()) terminal->open(this, _tabs, tab);
}

void FolderPage::filesDropped(const QStringList &paths)
{
    if (auto *sheets = folderSheets().get()) sheets->uploadPaths(*this, paths);
}

// --- drawing ---

void FolderPage::scheduleRebuild()
{
    if (_rebuildScheduled || !_alive) return;
    _rebuildScheduled = true;
    QPointer<FolderPage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) self->rebuild();
    });
}

void FolderPage::rebuildNow() { rebuild(); }

QString FolderPage::listKey() const
{
    // What the rows and the spacer depend on in the session; a transfer's progress is not.
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(int(_session->sort))
        .arg(_session->ascending)
        .arg(_session->showHidden)
        .arg(_session->transfer.has_value())
        .arg(_session->upload.isEmpty());
}

void FolderPage::sessionChanged()
{
    // Progress comes many times a second: it redraws the overlays (the transfer card) only.
    if (!_rebuildScheduled && listKey() == _builtKey) placeOverlays();
    else scheduleRebuild();
}

QWidget *FolderPage::buildLeading()
{
    if (_selecting) {
        auto *empty = new QWidget;
        empty->setFixedSize(44, 44);
        return empty;
    }
    if (_session->inPanel) return _options.isRoot ? nullptr : new SheetBackButton(_options.backTitle);
    if (_options.isRoot && _options.inPane) return new PaneBack(_options.backTitle);
    return nullptr;
}

QWidget *FolderPage::buildTrailing()
{
    const BrowseTexts texts(_language);
    QPointer<FolderPage> self(this);
    if (_selecting)
        return new BarText(
            texts.t("done"),
            [self] {
                if (self) self->endSelecting();
            },
            true, QStringLiteral("folder-done"));
    if (!ready()) return nullptr;
    if (!folderSheets().filled()) return nullptr;
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(new BarButton(
        kit::QvGlyph::upload, texts.t("upload"),
        [self] {
            if (auto *sheets = folderSheets().get(); self && sheets) sheets->upload(*self);
        },
        std::nullopt, QStringLiteral("folder-upload")));
    row->addWidget(new BarButton(
        iconMore, texts.t("more"),
        [self] {
            if (auto *sheets = folderSheets().get(); self && sheets) sheets->menu(*self);
        },
        std::nullopt, QStringLiteral("folder-more")));
    return box;
}

QWidget *FolderPage::countLine(int listed)
{
    const BrowseTexts texts(_language);
    auto *line = new QWidget;
    line->setObjectName(QStringLiteral("folder-count-line"));
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(20, 0, 16, 4);
    row->setSpacing(8);
    auto *count = new TextBlock(_selecting ? texts.count("selected", _selectedPaths.size())
                                           : texts.count("items", listed),
                                Ws::footnote, Ws::secondary, 1);
    count->setObjectName(QStringLiteral("folder-count"));
    row->addWidget(count, 1, Qt::AlignVCenter);
    if (!_selecting) {
        const char *key = _session->sort == FileSort::name ? "sortName"
            : _session->sort == FileSort::date             ? "sortDate"
                                                           : "sortSize";
        QPointer<FolderPage> self(this);
        row->addWidget(new SortButton(texts.t(key), _session->ascending, [self] {
            if (self) self->sortMenu();
        }));
    }
    return line;
}

QWidget *FolderPage::rowsView()
{
    const BrowseTexts texts(_language);
    QPointer<FolderPage> self(this);
    FolderRows::Handlers handlers;
    handlers.tapped = [self](const wire::FileItem &entry) {
        if (self) self->tap(entry, nullptr);
    };
    handlers.held = [self](const wire::FileItem &entry) {
        if (!self) return;
        Haptic::medium();
        self->actions(entry);
    };
    handlers.swipeActions = [self, texts](const wire::FileItem &entry) {
        return std::vector<SwipeAction>{SwipeAction{texts.t("rename"), iconPencil, Ws::actionNeutral,
                                                    [self, entry] {
                                                        if (self) self->rename(entry);
                                                    },
                                                    QStringLiteral("swipe-rename")},
                                        SwipeAction{texts.t("delete"), kit::QvGlyph::trash, Ws::actionDanger,
                                                    [self, entry] {
                                                        if (self) self->remove(entry);
                                                    },
                                                    QStringLiteral("swipe-delete")}};
    };
    handlers.selecting = [self] { return self && self->_selecting; };
    handlers.selected = [self](const wire::FileItem &entry) {
        return self && self->_selectedPaths.contains(qs(entry.path));
    };
    handlers.language = [self] { return self ? self->_language : QString(); };
    auto *rows = new FolderRows(std::move(handlers));
    rows->setEntries(&_rowsShown);
    return rows;
}

void FolderPage::tap(const wire::FileItem &entry, const std::function<bool()> &consume)
{
    if (consume && consume()) return;
    const QString path = qs(entry.path);
    Haptic::select();
    if (_selecting) {
        toggleSelected(path);
        return;
    }
    const LocalPreviews *previews = localPreviews().get();
    const QString name = qs(entry.name);
    if (entry.isDir) push(path);
    else if (previews && previews->previewsOnTap(name)) preview(entry);
    else if (editor::hasBinaryExtension(name)) actions(entry);
    else if (entry.size > 5242880ull) actions(entry);
    else openEditor(path);
}

void FolderPage::rebuild()
{
    _rebuildScheduled = false;
    if (!_alive) return;
    const BrowseTexts texts(_language);
    QPointer<FolderPage> self(this);

    // The head: rebuilt only when the title, the mode or the controls change.
    const QString headTitle = title();
    const bool headReady = ready();
    const bool withSearch = _items.has_value() && !_selecting;
    if (!_page || headTitle != _shownTitle || _selecting != _shownSelecting || headReady != _shownReady ||
        withSearch != _searchRow->property("qv-shown").toBool()) {
        const bool hadFocus = _search->hasFocus();
        _searchRow->hide();
        _searchRow->setParent(this);
        if (_page) {
            _page->hide();
            _page->deleteLater();
        }
        _body = new QWidget;
        _body->setObjectName(QStringLiteral("folder-body"));
        _bodyRows = new QVBoxLayout(_body);
        _bodyRows->setContentsMargins(0, 0, 0, 0);
        _bodyRows->setSpacing(0);
        LargePage::Options options;
        options.leading = buildLeading();
        options.trailing = buildTrailing();
        options.back = _selecting ? QString() : _options.backTitle;
        options.search = withSearch ? _searchRow : nullptr;
        _page = new LargePage(headTitle, {_body}, options);
        _outer->addWidget(_page);
        if (isVisible()) _page->show();
        _shownTitle = headTitle;
        _shownSelecting = _selecting;
        _shownReady = headReady;
        _searchRow->setProperty("qv-shown", withSearch);
        if (hadFocus && withSearch) _search->setFocus();
    }

    // The content: the old rows go after this turn, since one of them may be running now.
    QScrollArea *scroll = _page->scrollArea();
    const int offset = scroll->verticalScrollBar()->value();
    if (QWidget *old = _body->findChild<QWidget *>(QStringLiteral("folder-rows"), Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->setObjectName(QString());
        old->deleteLater();
    }
    auto *content = new QWidget(_body);
    content->setObjectName(QStringLiteral("folder-rows"));
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    _crumbs = nullptr;
    if (_path && !_error) {
        auto *crumbs = new CrumbsBar(listing::crumbsOf(*_path), [self](const QString &path) {
            if (self) self->jump(path);
        });
        _crumbs = crumbs;
        rows->addWidget(crumbs);
        QTimer::singleShot(0, crumbs, [self] {
            if (self) self->scrollCrumbsToEnd();
        });
    }
    const FileItems listed = shown();
    if (_error) {
        auto *view = new NoticePage(iconWarning, texts.t("couldNotFinish"), *_error);
        view->setObjectName(QStringLiteral("folder-error"));
        view->setMinimumHeight(360);
        auto *refresh = new PhoneButton(texts.t("refresh"), [self] {
            if (self) self->openStart();
        });
        refresh->setObjectName(QStringLiteral("folder-refresh"));
        view->setAction(refresh);
        rows->addWidget(view);
    } else if (!_items) {
        rows->addWidget(new Spinner);
    } else if (listed.empty() && !_filter.trimmed().isEmpty()) {
        auto *view = new NoticePage(iconSearch, texts.t("nothingMatches"), texts.t("noFilesMatch"));
        view->setObjectName(QStringLiteral("folder-no-match"));
        view->setMinimumHeight(320);
        rows->addWidget(view);
    } else if (!listed.empty()) {
        _rowsShown = listed;
        std::vector<QWidget *> entries{rowsView()};
        Section::Options options;
        options.headerView = countLine(int(listed.size()));
        options.dividerInset = 40;
        auto *section = new Section(std::move(entries), options);
        section->setObjectName(QStringLiteral("folder-list"));
        rows->addWidget(section);
    } else {
        auto *view = new NoticePage(iconFolder, texts.t("emptyFolder"), texts.t("emptyFolderText"));
        view->setObjectName(QStringLiteral("folder-empty"));
        view->setMinimumHeight(360);
        auto *create = new PhoneButton(texts.t("newFolder"), [self] {
            if (self) self->newFolder();
        });
        create->setObjectName(QStringLiteral("folder-empty-new"));
        view->setAction(create);
        rows->addWidget(view);
    }
    if (_selecting || _session->transfer) rows->addSpacing(_selecting && _session->transfer ? 190 : 110);
    rows->addStretch(1);
    _bodyRows->addWidget(content);
    content->show();
    QTimer::singleShot(0, scroll, [scroll, offset] { scroll->verticalScrollBar()->setValue(offset); });

    _builtKey = listKey();
    placeOverlays();
    updateDropClaim();
    Q_EMIT rebuilt();
}

void FolderPage::placeOverlays()
{
    for (const auto &overlay : _overlays)
        if (overlay) {
            overlay->hide();
            overlay->deleteLater();
        }
    _overlays.clear();
    FolderSheets *sheets = folderSheets().get();
    const FolderDrops *drops = folderDrops().get();
    int bottom = height();
    // Bars lie along the bottom edge; the transfer card floats a little above it (or above the
    // selection bar).
    auto placeBottom = [&](QWidget *bar, bool floating) {
        if (!bar) return;
        bar->setParent(this);
        const int inset = floating ? 12 : 0;
        const int w = width() - 2 * inset;
        const int h = bar->hasHeightForWidth() ? bar->heightForWidth(w) : bar->sizeHint().height();
        bar->setGeometry(inset, bottom - h - inset, w, h);
        bottom -= h + inset;
        bar->show();
        bar->raise();
        _overlays.emplace_back(bar);
    };
    if (_selecting && sheets) placeBottom(sheets->selectionBar(*this), false);
    if (_session->transfer && sheets) placeBottom(sheets->transferCard(*this, *_session->transfer), true);
    if (!_session->upload.isEmpty() && ready() && !_session->transfer && !_selecting && sheets)
        placeBottom(sheets->pendingBar(*this, _session->upload), false);
    if (_claimsDrops && drops && drops->hovering()) {
        auto *drop = new DropOverlay(l10n::PT(_language).dropToUpload(), this);
        drop->setGeometry(rect());
        drop->show();
        drop->raise();
        _overlays.emplace_back(drop);
    }
}

void FolderPage::updateDropClaim()
{
    PhoneNavigator *navigator = PhoneNavigator::of(this);
    const bool current = isVisible() &&
        (!navigator || navigator->top() == this || navigator->top()->isAncestorOf(this));
    const bool want = ready() && !_session->transfer && current;
    if (want == _claimsDrops) return;
    _claimsDrops = want;
    QPointer<FolderPage> self(this);
    QTimer::singleShot(0, this, [self, want] {
        if (!self) return;
        if (auto *drops = folderDrops().get()) drops->claim(*self, want);
    });
}

void FolderPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

void FolderPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_page && !_page->isVisible()) _page->show();
    updateDropClaim();
}

void FolderPage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A page pushed over this one takes the drops.
    updateDropClaim();
}

void FolderPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Rows take their role colours when built: a switch of appearance builds them again.
    if (event->type() == QEvent::PaletteChange) scheduleRebuild();
}

QCoro::Task<void> FolderPage::sortMenu()
{
    const BrowseTexts texts(_language);
    auto action = [](QString label, char32_t icon, bool current, QString value) {
        SheetAction a;
        a.label = std::move(label);
        if (current) a.checked = true;
        else a.icon = icon;
        a.value = value;
        a.key = QStringLiteral("sort-") + value;
        return a;
    };
    const FileSort sort = _session->sort;
    const bool ascending = _session->ascending;
    std::vector<SheetAction> actions{
        action(texts.t("sortName"), 0xe262, sort == FileSort::name, QStringLiteral("name")),
        action(texts.t("sortDate"), 0xebcc, sort == FileSort::date, QStringLiteral("date")),
        action(texts.t("sortSize"), 0xe9e4, sort == FileSort::size, QStringLiteral("size")),
        action(texts.t("ascending"), iconArrowUp, ascending, QStringLiteral("ascending")),
        action(texts.t("descending"), iconArrowDown, !ascending, QStringLiteral("descending")),
    };
    std::shared_ptr<bool> life = _life;
    std::shared_ptr<BrowseSession> session = _session;
    const QString title = texts.t("sortBy");
    const QVariant chosen = co_await PhoneDialogs::chooseAction(this, std::move(actions), title);
    if (!chosen.isValid()) co_return;
    const QString value = chosen.toString();
    session->update([&] {
        if (value == QLatin1String("name")) session->sort = FileSort::name;
        else if (value == QLatin1String("date")) session->sort = FileSort::date;
        else if (value == QLatin1String("size")) session->sort = FileSort::size;
        else session->ascending = value == QLatin1String("ascending");
    });
}

} // namespace mobile::files
