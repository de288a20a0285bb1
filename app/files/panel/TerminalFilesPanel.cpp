#include "app/files/panel/TerminalFilesPanel.h"

#include "app/files/actions/FileRowsView.h"
#include "app/files/page/PromiseKeep.h"
#include "app/files/service/FilesService.h"
#include "app/files/service/ShellFolder.h"
#include "app/files/transfers/ConflictQuestion.h"
#include "app/files/transfers/TransferCenter.h"
#include "app/files/transfers/TransferViews.h"
#include "app/kit/AnyIcon.h"
#include "app/kit/KitText.h"
#include "app/kit/T.h"
#include "app/sessions/Openers.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/Tabs.h"
#include "app/sessions/ToolConnections.h"
#include "app/workspace/TabView.h"
#include "app/workspace/TerminalSidePanel.h"
#include "core_api/ShownText.h"
#include "data/Labels.h"
#include "data/ShellQuote.h"
#include "data/files/FolderPaths.h"
#include "data/vault/Host.h"
#include "l10n/DragTexts.h"
#include "l10n/FileTexts.h"
#include "l10n/gen/Texts.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/TerminalView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

namespace files {

namespace {

namespace glyph {
constexpr char32_t folder = 0xe2c7;
constexpr char32_t link = 0xe157;
constexpr char32_t file = 0xe24d;
constexpr char32_t up = 0xe5d8;
constexpr char32_t refresh = 0xe5d5;
constexpr char32_t terminal = 0xeb8e;
constexpr char32_t more = 0xe5d3;
constexpr char32_t open = 0xe89e;
constexpr char32_t upload = 0xe2c6;
} // namespace glyph

QFont uiFont(int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

QString lastPart(const QString &path) { return path.section(QLatin1Char('/'), -1); }

QString folderName(const QString &path) { return path == QStringLiteral("/") ? path : lastPart(path); }

QString parentOf(const QString &path)
{
    const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
    return cut <= 0 ? QStringLiteral("/") : path.left(cut);
}

bool sameCommand(const wire::ShellCommand &a, const wire::ShellCommand &b)
{
    return a.command == b.command && a.exitCode == b.exitCode && a.extra == b.extra && a.running == b.running;
}

workspace::PaneView *viewOf(const app::TerminalPane *pane, QWidget *within)
{
    QWidget *top = within ? within->window() : nullptr;
    const auto search = [&](QWidget *root) -> workspace::PaneView * {
        for (workspace::PaneView *view : root->findChildren<workspace::PaneView *>())
            if (view->pane() == pane) return view;
        return nullptr;
    };
    if (top)
        if (auto *view = search(top)) return view;
    for (QWidget *other : QApplication::topLevelWidgets())
        if (other != top)
            if (auto *view = search(other)) return view;
    return nullptr;
}

// A small icon button of the header: its text as tooltip, dimmed while disabled.
class PanelButton final : public QAbstractButton {
public:
    PanelButton(char32_t icon, const QString &tip, const QString &key, QWidget *parent)
        : QAbstractButton(parent), _icon(icon)
    {
        setObjectName(key);
        setToolTip(tip);
        setAccessibleName(tip);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(26, 26);
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isEnabled() && underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(kit::T::hover());
            p.drawRoundedRect(rect(), 6, 6);
        }
        const QColor colour = isEnabled() ? kit::T::textMuted() : kit::T::textFaint();
        kit::AnyIcon::paint(p, _icon, QRectF(5, 5, 16, 16), colour);
    }

private:
    char32_t _icon;
};

// The drop overlay: an accent border, a tint when no folder row is under the drag, and a card
// with the target folder at the bottom centre. It lets the pointer through.
class DropOverlay final : public QWidget {
public:
    explicit DropOverlay(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("side-files-drop"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QString text;
    bool tint = true;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor wash = kit::T::amber();
        wash.setAlphaF(0.08);
        if (tint) p.fillRect(rect(), wash);
        p.setPen(QPen(kit::T::amber(), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
        QFont font = this->font();
        font.setPixelSize(12);
        p.setFont(font);
        const int width = std::min(this->width() - 32, 240);
        const QRect textBox = p.fontMetrics().boundingRect(QRect(0, 0, width - 44, 40),
                                                           Qt::TextWordWrap | Qt::AlignLeft, text);
        const QRectF card((this->width() - width) / 2.0, height() - textBox.height() - 40, width,
                          textBox.height() + 22);
        p.setPen(QPen(kit::T::amber(), 1));
        p.setBrush(kit::T::raised());
        p.drawRoundedRect(card, 8, 8);
        kit::AnyIcon::paint(p, glyph::upload, QRectF(card.left() + 12, card.center().y() - 8, 16, 16), kit::T::amber());
        p.setPen(kit::T::text());
        p.drawText(QRectF(card.left() + 36, card.top() + 11, width - 44, textBox.height()),
                   Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, text);
    }
};

// The card that follows the pointer while rows are dragged.
class DragGhost final : public QWidget {
public:
    explicit DragGhost(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("side-files-drag-ghost"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QString text;
    bool overPane = false;
    void fit()
    {
        QFont font = this->font();
        font.setPixelSize(12);
        setFont(font);
        const int textWidth = std::min(fontMetrics().horizontalAdvance(text), 280);
        resize(textWidth + 44, 30);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = overPane ? kit::T::amber() : kit::T::lineStrong();
        p.setPen(QPen(accent, 1));
        p.setBrush(kit::T::raised());
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
        kit::AnyIcon::paint(p, glyph::terminal, QRectF(9, 7, 16, 16), overPane ? kit::T::amber() : kit::T::textMuted());
        p.setPen(kit::T::text());
        p.drawText(QRect(32, 0, width() - 40, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   fontMetrics().elidedText(text, Qt::ElideMiddle, width() - 40));
    }
};

} // namespace

QString panelText(const QString &language, const QString &key, const QString &n)
{
    struct Entry {
        const char *key, *en, *es, *fr, *it;
    };
    static const Entry entries[] = {
        {"offline", "Connect to see the files.", "Conéctate para ver los archivos.",
         "Connectez-vous pour voir les fichiers.", "Connettiti per vedere i file."},
        {"files", "Files", "Archivos", "Fichiers", "File"},
        {"refresh", "Refresh", "Actualizar", "Actualiser", "Aggiorna"},
        {"more", "More", "Más", "Plus", "Altro"},
        {"empty", "This folder is empty", "Esta carpeta está vacía", "Ce dossier est vide", "Questa cartella è vuota"},
        {"selected", "{n} selected", "{n} seleccionados", "{n} sélectionnés", "{n} selezionati"},
        {"cancelled", "Transfer cancelled", "Transferencia cancelada", "Transfert annulé", "Trasferimento annullato"},
        {"failed", "Failed: ", "Error: ", "Échec : ", "Non riuscito: "},
    };
    const QString lang = language.section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0).toLower();
    for (const Entry &entry : entries) {
        if (key != QLatin1String(entry.key)) continue;
        const char *text = lang == QStringLiteral("es") ? entry.es
            : lang == QStringLiteral("fr")              ? entry.fr
            : lang == QStringLiteral("it")              ? entry.it
                                                        : entry.en;
        return QString::fromUtf8(text).replace(QStringLiteral("{n}"), n);
    }
    return key;
}

TerminalFilesPanel::TerminalFilesPanel(Services services, app::TerminalTab &tab, app::TerminalPane &pane,
                                       QWidget *parent)
    : QWidget(parent), _sessionTabs(services.get<app::SessionTabs>()), _openers(services.get<app::Openers>()),
      _tools(services.get<app::ToolConnections>()), _tab(&tab), _pane(pane.weak_from_this())
{
    setObjectName(QStringLiteral("side-files"));
    setAccessibleName(QStringLiteral("files beside the terminal"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    _dropOverlay = new DropOverlay(this);
    _dropOverlay->hide();
    startSystemDrag = [](QList<bool> dirs, qint64 id, QStringList names) -> QCoro::Task<bool> {
        co_return co_await DragOut::instance().start(std::move(dirs), id, std::move(names));
    };

    RemoteDropZones::instance().add(this);
    listen();
    connect(&_sessionTabs->tabsNotifier(), &app::Notifier::changed, this, [this] {
        if (paneAlive() && session() != _session.data()) listen();
        frontCheck();
    });
    watchForeground();
    rebuild();
    goToShellFolder();
}

TerminalFilesPanel::~TerminalFilesPanel()
{
    RemoteDropZones::instance().remove(this);
    stopWatchingForeground();
    if (_ghost) delete _ghost.data();
}

terminal::TerminalSession *TerminalFilesPanel::session() const
{
    const auto pane = _pane.lock();
    return pane && !pane->disposed() ? &pane->session() : nullptr;
}

bool TerminalFilesPanel::paneAlive() const { return session() != nullptr; }

QString TerminalFilesPanel::filesLanguage() const { return _tools ? _tools->language() : QString(); }

std::optional<uint64_t> TerminalFilesPanel::filesConnection() const
{
    if (terminal::TerminalSession *s = session()) return s->id();
    return std::nullopt;
}

std::shared_ptr<vault::Host> TerminalFilesPanel::filesHost() const
{
    const auto pane = _pane.lock();
    return pane ? pane->host() : nullptr;
}

const FileItems &TerminalFilesPanel::filesListed() const
{
    static const FileItems none;
    return _listing ? *_listing : none;
}

bool TerminalFilesPanel::filesVisible() const
{
    return isVisible() && _sessionTabs && _sessionTabs->frontTab() == _tab;
}

// ---- the session ----

void TerminalFilesPanel::listen()
{
    if (_session) disconnect(_session, nullptr, this, nullptr);
    terminal::TerminalSession *s = session();
    _session = s;
    if (!s) return;
    _sessionState = s->state();
    if (s->state() == terminal::SessionState::connected && s->started()) _lastCommand = s->lastCommand();
    connect(s, &terminal::TerminalSession::changed, this, &TerminalFilesPanel::onSessionChanged);
}

void TerminalFilesPanel::onSessionChanged()
{
    terminal::TerminalSession *s = _session.data();
    if (!s) return;
    if (s->state() != _sessionState) {
        _sessionState = s->state();
        rebuild();
        if (s->state() == terminal::SessionState::connected && !_folder) {
            goToShellFolder();
        }
    }
    if (!s->started() || s->disposed() || !s->hasShellIntegration()) return;
    const std::optional<wire::ShellCommand> command = s->lastCommand();
    if (!command || (_lastCommand && sameCommand(*command, *_lastCommand))) return;
    _lastCommand = command;
    if (command->running) return;
    const std::optional<QString> text = command->command ? std::optional(QString::fromStdString(*command->command))
                                                         : std::nullopt;
    if (!mayChangeFiles(text)) return;
    if (filesVisible()) refreshQuietly();
    else _refreshPending = true;
}

void TerminalFilesPanel::frontCheck()
{
    if (_refreshPending && filesVisible()) {
        _refreshPending = false;
        refreshQuietly();
    }
}

// ---- listing ----

QCoro::Task<void> TerminalFilesPanel::goToShellFolder()
{
    terminal::TerminalSession *s = session();
    if (!s || s->state() != terminal::SessionState::connected) co_return;
    QPointer<TerminalFilesPanel> self(this);
    // Named, not a temporary: GCC 12 destroys a temporary given to a coroutine's by-value
    // parameter twice.
    const std::function<QCoro::Task<void>()> action = [self]() -> QCoro::Task<void> {
        if (!self) co_return;
        const auto pane = self->_pane.lock();
        if (!pane) co_return;
        std::optional<QString> folder = co_await shellFolderOf(*pane);
        if (!self) co_return;
        if (!folder) {
            const std::optional<uint64_t> connection = self->filesConnection();
            if (!connection) co_return;
            folder = QString::fromStdString(co_await FilesService::home(*connection));
            if (!self) co_return;
        }
        self->_folder = folder;
        co_await self->loadFiles();
        if (self) self->clearFileSelection();
    };
    co_await guardFiles(action);
}

QCoro::Task<void> TerminalFilesPanel::loadFiles()
{
    if (!_folder) co_return;
    const QString folder = *_folder;
    const std::optional<uint64_t> connection = filesConnection();
    if (!connection) throw std::runtime_error("The terminal is closed.");
    QPointer<TerminalFilesPanel> self(this);
    std::vector<wire::FileItem> items = co_await FilesService::list(*connection, folder.toStdString());
    if (!self || self->_folder != folder) co_return;
    std::stable_sort(items.begin(), items.end(), [](const FileItem &a, const FileItem &b) {
        if (a.isDir != b.isDir) return a.isDir;
        return QString::fromStdString(a.name).toLower() < QString::fromStdString(b.name).toLower();
    });
    _listing = std::move(items);
    _shown.clear();
    for (const FileItem &item : *_listing)
        if (!item.name.starts_with('.')) _shown.push_back(item);
    _error.reset();
    filesLoaded();
    rebuild();
}

QCoro::Task<void> TerminalFilesPanel::guardFiles(std::function<QCoro::Task<void>()> action)
{
    QPointer<TerminalFilesPanel> self(this);
    _loading = true;
    _error.reset();
    rebuild();
    try {
        co_await action();
    } catch (const std::exception &e) {
        if (self) self->_error = core::shownError(e, core::ShownLines::first);
    }
    if (!self) co_return;
    _loading = false;
    rebuild();
}

void TerminalFilesPanel::goToFolder(const QString &path)
{
    QPointer<TerminalFilesPanel> self(this);
    const std::function<QCoro::Task<void>()> action = [self, path]() -> QCoro::Task<void> {
        if (!self) co_return;
        const std::optional<QString> old = self->_folder;
        self->_folder = path;
        try {
            co_await self->loadFiles();
        } catch (...) {
            if (self) self->_folder = old;
            throw;
        }
        if (self) self->clearFileSelection();
    };
    guardFiles(action);
}

// ---- the host's menu lines, transfers and files ----

std::vector<FileMenuLine> TerminalFilesPanel::ownLines(const FileItem *item, const FileItems &targets)
{
    const l10n::PT texts(filesLanguage());
    std::vector<FileMenuLine> lines;
    if (!item || (targets.size() == 1 && targets.front().isDir))
        lines.push_back(FileMenuLine{false, true, std::nullopt, texts.cdHere(), false, QStringLiteral("cd")});
    lines.push_back(FileMenuLine{false, true, std::nullopt, texts.pastePath(), false, QStringLiteral("paste-path")});
    return lines;
}

void TerminalFilesPanel::runOwnLine(const QString &value, const FileItem *item, const FileItems &targets)
{
    const auto pane = _pane.lock();
    if (!pane || !_tab) return;
    if (value == QStringLiteral("cd")) {
        const std::optional<QString> target = item ? std::optional(QString::fromStdString(item->path)) : _folder;
        if (target) writeAt(_tab->pane(), appdata::cdLine(*target));
    } else if (value == QStringLiteral("paste-path")) {
        QStringList paths;
        if (!item) {
            if (_folder) paths << *_folder;
        } else {
            for (const FileItem &target : targets) paths << QString::fromStdString(target.path);
        }
        pasteIntoTerminal(paths);
    }
}

QCoro::Task<bool> TerminalFilesPanel::transferFiles(TransferOrder order)
{
    const std::shared_ptr<vault::Host> host = filesHost();
    if (!host || order.sources.isEmpty() || !_tools) co_return false;
    const QString language = filesLanguage();
    const l10n::PT pt(language);
    const DT dt(language);
    const QString label = order.sources.size() == 1 ? lastPart(order.sources.first())
                                                    : pt.itemsCount(QString::number(order.sources.size()));
    QString strip;
    if (!order.sourceConnection) strip = dt.uploading(folderName(order.folder));
    else if (!order.folderConnection) strip = dt.downloading(label);
    else if (order.move) strip = pt.moveTo(label, folderName(order.folder));
    else strip = pt.copyTo(label, folderName(order.folder));

    QPointer<TerminalFilesPanel> self(this);
    transfers::RunOptions options;
    options.move = order.move;
    if (order.keepBoth) {
        options.ask = [](QString) -> QCoro::Task<transfers::ConflictReply> {
            co_return transfers::ConflictReply{transfers::answerKeepBoth, true};
        };
    } else {
        auto answers = std::make_shared<transfers::ConflictAnswers>(
            [self, folder = order.folder](QString name) -> QCoro::Task<transfers::ConflictReply> {
                const QPointer<QWidget> context(self.data());
                const QString where = folderName(folder);
                co_return co_await transfers::askNameConflict(context, where, name, true);
            });
        options.ask = [answers](QString name) -> QCoro::Task<transfers::ConflictReply> {
            co_return co_await answers->answer(name);
        };
    }
    std::shared_ptr<transfers::TransferItem> started;
    options.started = [self, strip, &started](const std::shared_ptr<transfers::TransferItem> &item) {
        started = item;
        if (self) self->track(item, strip);
    };
    const QString where = host->title(language);
    const bool ok = co_await transfers::runTransfer(*_tools, order.folder, order.folderConnection, label, order.sources,
                                                    where, order.sourceConnection, !order.sourceConnection, options);
    if (!self) co_return ok;
    if (started) self->untrack(started);
    if (!ok) {
        if (started && started->state == transfers::TransferState::cancelled)
            self->filesToast(panelText(language, QStringLiteral("cancelled")));
        else
            self->filesToast(panelText(language, QStringLiteral("failed")) +
                             (started ? started->error.value_or(QString()) : QString()));
    }
    co_return ok;
}

QCoro::Task<void> TerminalFilesPanel::createFile(const QString &name)
{
    if (!_folder) co_return;
    const std::optional<uint64_t> connection = filesConnection();
    if (!connection) throw std::runtime_error("The terminal is closed.");
    const std::string target = files::joinPath(*_folder, name).toStdString();
    co_await FilesService::createFile(*connection, target);
}

void TerminalFilesPanel::editFile(const QString &path)
{
    const std::shared_ptr<vault::Host> host = filesHost();
    if (!host || !_openers) return;
    _openers->pendingEditPath = path;
    _openers->showFilesAt(host, parentOf(path));
}

void TerminalFilesPanel::openFileItem(const FileItem &item)
{
    if (item.isDir) goToFolder(QString::fromStdString(item.path));
    else editFile(QString::fromStdString(item.path));
}

// ---- writing at the prompt ----

void TerminalFilesPanel::writeAt(app::TerminalPane &pane, const QString &text)
{
    if (pane.disposed()) return;
    pane.session().writeText(text);
    if (workspace::PaneView *view = viewOf(&pane, this))
        if (view->terminal()) view->terminal()->setFocus(Qt::OtherFocusReason);
}

void TerminalFilesPanel::pasteIntoTerminal(const QStringList &paths, app::TerminalPane *pane)
{
    if (paths.isEmpty() || !_tab) return;
    app::TerminalPane &target = pane ? *pane : _tab->pane();
    writeAt(target, appdata::shellPaths(paths) + QLatin1Char(' '));
}

// ---- the drop zone ----

bool TerminalFilesPanel::hits(QPointF point)
{
    if (!isVisible() || !_folder || !_sessionTabs || _sessionTabs->frontTab() != _tab) return false;
    const QRect area(mapTo(window(), QPoint(0, 0)), size());
    return area.contains(point.toPoint());
}

std::optional<QString> TerminalFilesPanel::folderRowAt(QPointF windowPoint) const
{
    if (!_rows || !_rows->isVisible()) return std::nullopt;
    QWidget *viewport = _rows->viewport();
    const QPoint inside = viewport->mapFrom(viewport->window(), windowPoint.toPoint());
    if (!viewport->rect().contains(inside)) return std::nullopt;
    const std::optional<int> row = _rows->rowAt(inside);
    if (!row || size_t(*row) >= _shown.size() || !_shown[size_t(*row)].isDir) return std::nullopt;
    return QString::fromStdString(_shown[size_t(*row)].path);
}

void TerminalFilesPanel::dragOver(std::optional<QPointF> point)
{
    const bool active = point.has_value();
    const std::optional<QString> under = point ? folderRowAt(*point) : std::nullopt;
    if (active == _dropActive && under == _dropFolder) return;
    _dropActive = active;
    _dropFolder = under;
    repaintState();
}

QCoro::Task<void> TerminalFilesPanel::dropped(QStringList paths, QPointF point)
{
    const std::optional<QString> target = folderRowAt(point).has_value() ? folderRowAt(point) : _folder;
    _dropActive = false;
    _dropFolder.reset();
    repaintState();
    if (!target || paths.isEmpty()) co_return;
    const std::optional<uint64_t> connection = filesConnection();
    if (!connection) co_return;
    QPointer<TerminalFilesPanel> self(this);
    const TransferOrder order{*target, connection, paths, std::nullopt, false, false};
    co_await transferFiles(order);
    if (self && self->_folder && (*target == *self->_folder || parentOf(*target) == *self->_folder))
        co_await self->refreshQuietly();
}

// ---- row clicks and drags ----

void TerminalFilesPanel::rowPressed(const FileItem &item, QMouseEvent *event)
{
    pressOnRow(event);
    _pressedItem = item;
    if (event->button() == Qt::RightButton) {
        showFilesMenu(event->scenePosition().toPoint(), &item);
        return;
    }
    if (event->button() != Qt::LeftButton || event->buttons() != Qt::LeftButton) return;
    setFocus(Qt::MouseFocusReason);
    const QString path = QString::fromStdString(item.path);
    const QDateTime at = now();
    const bool twice = _lastPressPath == path && _lastPressTime.msecsTo(at) <= 300 && _lastPressTime.msecsTo(at) >= 0;
    _lastPressTime = at;
    _lastPressPath = twice ? std::nullopt : std::optional(path);
    if (twice) {
        _pressPoint.reset();
        if (item.isDir) goToFolder(path);
        else pasteIntoTerminal({path});
        return;
    }
    _pressPoint = event->scenePosition();
    pressFile(item, event->modifiers());
}

app::TerminalPane *TerminalFilesPanel::paneAt(QPointF windowPoint) const
{
    if (!_tab) return nullptr;
    for (const auto &pane : _tab->panes) {
        workspace::PaneView *view = viewOf(pane.get(), const_cast<TerminalFilesPanel *>(this));
        if (!view || !view->isVisible() || view->window() != window()) continue;
        const QRect area(view->mapTo(view->window(), QPoint(0, 0)), view->size());
        if (area.contains(windowPoint.toPoint())) return pane.get();
    }
    return nullptr;
}

void TerminalFilesPanel::rowMoved(QPointF windowPoint)
{
    if (!_pressPoint || !_pressedItem) return;
    const FileItem &item = *_pressedItem;
    if (!_dragTargets) {
        if (QLineF(*_pressPoint, windowPoint).length() < 6) return;
        const QString path = QString::fromStdString(item.path);
        if (!fileSelection().contains(path)) selectOnly(path);
        _dragTargets = targetsOf(item);
    }
    const QWidget *top = window();
    if (windowPoint.x() >= 0 && windowPoint.y() >= 0 && windowPoint.x() <= top->width() &&
        windowPoint.y() <= top->height()) {
        _pointer = windowPoint;
        _paneUnder = paneAt(windowPoint);
        showGhost();
        return;
    }
    const FileItems targets = *_dragTargets;
    endDrag();
    startDragOut(targets);
}

void TerminalFilesPanel::rowReleased(QPointF windowPoint)
{
    const bool wasDragging = _dragTargets.has_value();
    releaseFile(wasDragging);
    app::TerminalPane *pane = wasDragging ? paneAt(windowPoint) : nullptr;
    const FileItems targets = _dragTargets.value_or(FileItems{});
    endDrag();
    if (!wasDragging || !pane) return;
    QStringList paths;
    for (const FileItem &target : targets) paths << QString::fromStdString(target.path);
    pasteIntoTerminal(paths, pane);
}

void TerminalFilesPanel::rowCancelled() { endDrag(); }

void TerminalFilesPanel::endDrag()
{
    _pressPoint.reset();
    _pressedItem.reset();
    _dragTargets.reset();
    _paneUnder = nullptr;
    if (_ghost) {
        _ghost->hide();
        _ghost->deleteLater();
        _ghost.clear();
    }
}

void TerminalFilesPanel::showGhost()
{
    if (!_dragTargets) return;
    if (!_ghost) _ghost = new DragGhost(window());
    auto *ghost = static_cast<DragGhost *>(_ghost.data());
    const l10n::PT texts(filesLanguage());
    // A file's name comes from the server: shown without controls.
    QString text = _dragTargets->size() == 1 ? core::shownFromServer(QString::fromStdString(_dragTargets->front().name))
                                             : texts.itemsCount(QString::number(_dragTargets->size()));
    ghost->overPane = _paneUnder != nullptr;
    if (_paneUnder) text = texts.pastePath() + QStringLiteral(": ") + text;
    ghost->text = text;
    ghost->fit();
    ghost->move(_pointer.toPoint() + QPoint(14, 16));
    ghost->show();
    ghost->raise();
}

QCoro::Task<void> TerminalFilesPanel::startDragOut(FileItems targets)
{
    if (targets.empty()) co_return;
    QPointer<TerminalFilesPanel> self(this);
    const qint64 id = DragOut::instance().promise(
        [self, targets](int index, QString target, QString name) -> QCoro::Task<bool> {
            if (!self || index < 0 || index >= int(targets.size())) co_return false;
            co_return co_await self->keepPromise(targets[size_t(index)], target, name);
        });
    QList<bool> dirs;
    QStringList names;
    for (const FileItem &item : targets) {
        dirs << item.isDir;
        names << QString::fromStdString(item.name);
    }
    co_await startSystemDrag(dirs, id, names);
}

QCoro::Task<bool> TerminalFilesPanel::keepPromise(FileItem item, QString target, QString name)
{
    const std::shared_ptr<vault::Host> host = filesHost();
    if (!host || !_tools) co_return false;
    QPointer<TerminalFilesPanel> self(this);
    const QString itemName = QString::fromStdString(item.name);
    const QString language = filesLanguage();
    const QString where = host->title(language);
    const std::optional<uint64_t> connection = filesConnection();
    FetchInto fetch = [self, item, itemName, where, connection, language](QString folder) -> QCoro::Task<bool> {
        if (!self || !self->_tools) co_return false;
        transfers::RunOptions options;
        options.ask = [](QString) -> QCoro::Task<transfers::ConflictReply> {
            co_return transfers::ConflictReply{transfers::answerReplace, true};
        };
        std::shared_ptr<transfers::TransferItem> started;
        options.started = [self, itemName, language, &started](const std::shared_ptr<transfers::TransferItem> &made) {
            started = made;
            if (self) self->track(made, DT(language).downloading(itemName));
        };
        const QStringList sources{QString::fromStdString(item.path)};
        const bool ok = co_await transfers::runTransfer(*self->_tools, folder, std::nullopt, itemName, sources, where,
                                                        connection, false, options);
        if (self && started) self->untrack(started);
        co_return ok;
    };
    AskInFolder ask = [self, name](QString folder) -> QCoro::Task<int> {
        DragOut::instance().bringToFront();
        if (!self) co_return transfers::answerSkip;
        const QPointer<QWidget> context(self.data());
        const QString where = folderName(folder);
        const transfers::ConflictReply reply = co_await transfers::askNameConflict(context, where, name, false);
        co_return reply.answer;
    };
    co_return co_await keepPromiseAt(target, itemName, fetch, name, ask);
}

void TerminalFilesPanel::track(const std::shared_ptr<transfers::TransferItem> &item, const QString &text)
{
    // The strip names files and folders of the server: shown without controls.
    _tracked.emplace_back(item, core::shownFromServer(text));
    rebuild();
}

void TerminalFilesPanel::untrack(const std::shared_ptr<transfers::TransferItem> &item)
{
    std::erase_if(_tracked, [&](const auto &entry) { return entry.first == item; });
    rebuild();
}

// ---- events ----

void TerminalFilesPanel::keyPressEvent(QKeyEvent *event)
{
    if (!filesKey(event)) QWidget::keyPressEvent(event);
}

bool TerminalFilesPanel::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride && filesKeyWanted(static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void TerminalFilesPanel::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    refreshQuietly(std::chrono::milliseconds(2000));
}

void TerminalFilesPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QTimer::singleShot(0, this, &TerminalFilesPanel::frontCheck);
}

void TerminalFilesPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (_dropOverlay->isVisible()) _dropOverlay->setGeometry(rect());
}

void TerminalFilesPanel::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    refreshQuietly(std::chrono::milliseconds(5000));
}

void TerminalFilesPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), kit::T::sheet());
}

// ---- display ----

void TerminalFilesPanel::rebuild()
{
    const QString language = filesLanguage();
    const l10n::PT pt(language);
    terminal::TerminalSession *s = session();
    const bool connected = s && s->state() == terminal::SessionState::connected;

    if (_body) {
        _body->hide();
        _body->setParent(nullptr);
        _body->deleteLater();
    }
    _body = new QWidget(this);
    _column->addWidget(_body);
    auto *column = new QVBoxLayout(_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    if (!_folder && !connected) {
        auto *offline = new kit::KitLabel(panelText(language, QStringLiteral("offline")), uiFont(12),
                                          &kit::T::textMuted, _body);
        offline->setObjectName(QStringLiteral("side-files-offline"));
        offline->setAlignment(Qt::AlignCenter);
        offline->setWordWrap(true);
        column->addStretch(1);
        column->addWidget(offline);
        column->addStretch(1);
        _dropOverlay->hide();
        return;
    }

    // Header: the folder's name and five buttons.
    auto *header = new QWidget(_body);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(12, 8, 8, 4);
    row->setSpacing(2);
    const QString title = !_folder ? panelText(language, QStringLiteral("files")) : folderName(*_folder);
    auto *name = new kit::ElidedText(title, uiFont(13, QFont::DemiBold), &kit::T::text, header);
    name->setObjectName(QStringLiteral("side-files-folder"));
    name->setToolTip(_folder.value_or(QString()));
    row->addWidget(name, 1);
    // The buttons die with the body, and the body with the panel: they hold the panel plainly.
    const auto button = [&](char32_t icon, const QString &tip, const QString &key, bool enabled,
                            std::function<void(QWidget *)> onTap) {
        auto *b = new PanelButton(icon, tip, key, header);
        b->setEnabled(enabled);
        connect(b, &QAbstractButton::clicked, b, [b, onTap] { onTap(b); });
        row->addWidget(b);
    };
    button(glyph::up, pt.folderUp(), QStringLiteral("side-files-up"), _folder && *_folder != QStringLiteral("/"),
           [this](QWidget *) {
               if (_folder) goToFolder(parentOf(*_folder));
           });
    button(glyph::refresh, panelText(language, QStringLiteral("refresh")) + QStringLiteral(" (Ctrl+R)"),
           QStringLiteral("side-files-refresh"), _folder.has_value(), [this](QWidget *) { refreshFiles(); });
    button(glyph::terminal, pt.shellFolder(), QStringLiteral("side-files-follow"), true,
           [this](QWidget *) { goToShellFolder(); });
    button(glyph::more, panelText(language, QStringLiteral("more")), QStringLiteral("side-files-actions"),
           _folder.has_value(), [this](QWidget *b) { showActionsMenu(b); });
    button(glyph::open, pt.openInFiles(), QStringLiteral("side-files-open-page"), _folder && filesHost(),
           [this](QWidget *) {
               if (_folder && _openers && filesHost()) _openers->showFilesAt(filesHost(), *_folder);
           });
    column->addWidget(header);

    if (_folder) {
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPixelSize(11);
        auto *pathRow = new QWidget(_body);
        auto *pathLine = new QHBoxLayout(pathRow);
        pathLine->setContentsMargins(12, 0, 12, 6);
        auto *path = new kit::ElidedText(*_folder, mono, &kit::T::textMuted, pathRow);
        path->setObjectName(QStringLiteral("side-files-path"));
        pathLine->addWidget(path);
        column->addWidget(pathRow);
    }
    if (_loading) {
        auto *bar = new QProgressBar(_body);
        bar->setObjectName(QStringLiteral("side-files-busy"));
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedHeight(2);
        column->addWidget(bar);
    }
    if (_error) {
        auto *error = new kit::KitLabel(*_error, uiFont(12), &kit::T::danger, _body);
        error->setObjectName(QStringLiteral("side-files-error"));
        error->setWordWrap(true);
        error->setContentsMargins(12, 4, 12, 4);
        column->addWidget(error);
    }

    if (_listing && _shown.empty()) {
        auto *empty = new kit::KitLabel(panelText(language, QStringLiteral("empty")), uiFont(12), &kit::T::textFaint,
                                        _body);
        empty->setObjectName(QStringLiteral("side-files-empty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setContentsMargins(12, 28, 12, 24);
        column->addWidget(empty);
    }
    column->addWidget(makeRows(), 1);

    _count = new kit::KitLabel(QString(), uiFont(12), &kit::T::textMuted, _body);
    _count->setObjectName(QStringLiteral("side-files-count"));
    _count->setContentsMargins(12, 4, 12, 6);
    column->addWidget(_count);
    if (_tools)
        for (const auto &[item, text] : _tracked)
            column->addWidget(
                new transfers::TransferStrip(transfers::transfersOf(*_tools), item, text, language, _body));
    repaintState();
}

// The rows of the listing: one view that paints the rows on screen and hands every press, move
// and release to the panel. A view the panel has replaced hands nothing on any more.
FileRowsView *TerminalFilesPanel::makeRows()
{
    const auto shownPath = [this](int row) {
        return size_t(row) < _shown.size() ? std::optional(QString::fromStdString(_shown[size_t(row)].path))
                                           : std::nullopt;
    };
    // The view the handlers belong to, known once it is made.
    const auto made = std::make_shared<const FileRowsView *>(nullptr);
    const auto replaced = [this, made] { return *made != _rows.data(); };
    FileRowsView::Handlers handlers;
    handlers.pressed = [this, replaced](std::optional<int> row, QMouseEvent *event) {
        if (replaced() || !row || size_t(*row) >= _shown.size()) return;
        const FileItem item = _shown[size_t(*row)];
        rowPressed(item, event);
    };
    handlers.moved = [this, replaced](QMouseEvent *event) {
        if (!replaced()) rowMoved(event->scenePosition());
    };
    handlers.released = [this, replaced](QMouseEvent *event) {
        if (!replaced() && event->button() == Qt::LeftButton) rowReleased(event->scenePosition());
    };
    handlers.cancelled = [this, replaced] {
        if (!replaced()) rowCancelled();
    };
    handlers.key = [this](QKeyEvent *event) { return filesKey(event); };
    handlers.keyWanted = [this](const QKeyEvent *event) { return filesKeyWanted(event); };
    handlers.selected = [this, shownPath](int row) {
        const std::optional<QString> path = shownPath(row);
        return path && fileSelection().contains(*path);
    };
    handlers.dropTarget = [this, shownPath](int row) {
        const std::optional<QString> path = shownPath(row);
        return _dropActive && path && _dropFolder == path;
    };
    handlers.toolTip = [shownPath](int row) { return shownName(shownPath(row).value_or(QString())); };
    handlers.language = [this](const FileItem &) { return filesLanguage(); };
    auto *rows = new FileRowsView(handlers, _body, FileRowsView::Look::panel);
    *made = rows;
    rows->setObjectName(QStringLiteral("side-files-rows"));
    // The panel keeps the keyboard (its keys, its refresh when it gains the focus): a press on a
    // row that moved the focus to the list and back would refresh, and rebuild, between the two
    // presses of a double click.
    rows->setFocusProxy(this);
    rows->setEndMargins(4, 4);
    rows->setItems(&_shown);
    _rows = rows;
    folderMenuArea(rows->viewport(), [this] { return _folder.has_value(); });
    return rows;
}

// Selection, drop target and count as they are now, without making the rows again (a row may be
// under a press that is becoming a drag).
void TerminalFilesPanel::repaintState()
{
    if (!_body) return;
    const QString language = filesLanguage();
    if (_rows) _rows->viewport()->update();
    if (_count) {
        const size_t selected = selectedFiles().size();
        _count->setText(panelText(language, QStringLiteral("selected"), QString::number(selected)));
        _count->setVisible(selected > 1);
    }
    auto *overlay = static_cast<DropOverlay *>(_dropOverlay);
    if (_dropActive && _folder) {
        overlay->tint = !_dropFolder;
        overlay->text = DT(language).dropInto(core::shownFromServer(folderName(_dropFolder.value_or(*_folder))));
        overlay->setGeometry(rect());
        overlay->show();
        overlay->raise();
        if (!overlay->findChild<QLabel *>()) {
            auto *text = new QLabel(overlay);
            text->setObjectName(QStringLiteral("side-files-drop-text"));
            text->hide();
        }
        overlay->findChild<QLabel *>()->setText(overlay->text);
        overlay->update();
    } else {
        overlay->hide();
    }
}

} // namespace files
