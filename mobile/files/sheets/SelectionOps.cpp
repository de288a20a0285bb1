#include "mobile/files/sheets/SelectionOps.h"

#include "app/files/service/FilesService.h"
#include "app/files/transfers/TransferCenter.h"
#include "app/kit/AnyIcon.h"
#include "app/kit/Rows.h"
#include "app/sessions/Guarded.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/ToolConnections.h"
#include "core_api/ShownText.h"
#include "data/AppFolders.h"
#include "data/files/FilePreview.h"
#include "data/files/SystemInbox.h"
#include "data/vault/Host.h"
#include "l10n/EditorTexts.h"
#include "l10n/gen/Texts.h"
#include "mobile/files/browse/BrowseSession.h"
#include "mobile/files/browse/FolderPage.h"
#include "mobile/files/sheets/CopyToSheet.h"
#include "mobile/files/sheets/FilePick.h"
#include "mobile/files/sheets/PermissionsSheet.h"
#include "mobile/files/sheets/PhoneDrops.h"
#include "mobile/files/sheets/SheetsTexts.h"
#include "mobile/files/sheets/Spinner.h"
#include "mobile/files/sheets/TransferCard.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneIcons.h"
#include "mobile/kit/PhonePress.h"
#include "mobile/kit/PhoneText.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Ws.h"

#include <QDir>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>

namespace mobile::files::selection {

namespace {

// Icons of the sheets and bars, by their code point in Material Icons.
constexpr char32_t kCheckCircle = 0xe86c;
constexpr char32_t kTwoDocuments = 0xe173;
constexpr char32_t kNewFolder = 0xe2cc;
constexpr char32_t kEye = 0xe8f4;
constexpr char32_t kEyeOff = 0xe8f5;
constexpr char32_t kCode = 0xe86f;
constexpr char32_t kFolder = 0xe2c7;
constexpr char32_t kPadlock = 0xe897;

bool shown(const QPointer<FolderPage> &page) { return page && page->onScreen(); }

bool frontShown(QWidget *front) { return front && front->isVisible(); }

void toast(QWidget *context, const QString &text, QString actionLabel = {}, std::function<void()> action = {},
           QString actionKey = {})
{
    if (!context) return;
    ToastRequest request;
    request.text = text;
    request.actionLabel = std::move(actionLabel);
    request.action = std::move(action);
    request.actionKey = std::move(actionKey);
    PhoneToast::show(context, std::move(request));
}

QString languageOf(const FolderPage &page) { return page.services().get<app::OpenVault>().language(); }

QStringList pathsOf(const Entries &entries)
{
    QStringList out;
    for (const auto &entry : entries) out << QString::fromStdString(entry.path);
    return out;
}

QString subjectOf(const Entries &entries, const QString &language)
{
    if (entries.size() == 1) return QString::fromStdString(entries.front().name);
    return l10n::PT(language).itemsCount(QString::number(entries.size()));
}

QCoro::Task<void> closeLink(std::shared_ptr<DestinationLink> link)
{
    try {
        co_await link->close();
    } catch (const std::exception &) { }
}

// A name conflict of a copy or move: asked in the front window; no window, or no answer, stops.
QCoro::Task<void> answerConflict(std::shared_ptr<transfers::TransferCore> core, QPointer<QWidget> front,
                                 uint64_t requestId, QString name, QString language)
{
    uint8_t answer = transfers::answerStop;
    if (frontShown(front)) {
        Haptic::medium();
        const SheetsTexts t(language);
        std::vector<SheetAction> choices(3);
        choices[0].label = t.t("replace");
        choices[0].value = int(transfers::answerReplace);
        choices[0].key = QStringLiteral("conflict-replace");
        choices[1].label = t.t("keepBoth");
        choices[1].value = int(transfers::answerKeepBoth);
        choices[1].key = QStringLiteral("conflict-both");
        choices[2].label = t.t("skip");
        choices[2].value = int(transfers::answerSkip);
        choices[2].key = QStringLiteral("conflict-skip");
        const QString title = t.t("fileExists");
        const QVariant chosen = co_await PhoneDialogs::chooseAction(front, std::move(choices), title, name);
        if (chosen.isValid()) answer = uint8_t(chosen.toInt());
    }
    core->answer(requestId, answer, false);
}

// Deletes the entries one after another; the first failure ends the batch and is reported. A
// coroutine of its own, so its frame owns copies of what it deletes.
QCoro::Task<void> deleteAll(std::optional<uint64_t> id, Entries entries)
{
    for (const auto &entry : entries) co_await ::files::FilesService::remove(id, entry.path);
}

// One button of the selection bar: its icon above its label, tertiary while disabled.
class BarAction final : public PhonePress {
public:
    BarAction(const kit::AnyIcon::Source &icon, const QString &label, const RoleColor &colour, bool enabled,
              std::function<void()> onTap, const QString &key)
        : PhonePress(key), _icon(icon), _label(label), _colour(colour)
    {
        setText(label);
        setEnabled(enabled);
        setHighlight(false);
        setMinimumHeight(50);
        connect(this, &QAbstractButton::clicked, this, std::move(onTap));
    }
    QSize sizeHint() const override { return {60, 50}; }
    QSize minimumSizeHint() const override { return {40, 50}; }

protected:
    void paintContent(QPainter &p) override
    {
        const QColor colour = isEnabled() ? _colour.resolve(this) : Ws::tertiary.resolve(this);
        phoneicon::paint(p, _icon, QRectF((width() - 24) / 2.0, 4, 24, 24), colour);
        QFont font = Ws::caption.font(500);
        p.setFont(font);
        p.setPen(colour);
        const QFontMetrics metrics(font);
        p.drawText(QRectF(2, 30, width() - 4, 16), Qt::AlignHCenter | Qt::AlignVCenter,
                   metrics.elidedText(_label, Qt::ElideRight, width() - 4));
    }

private:
    kit::AnyIcon::Source _icon;
    QString _label;
    RoleColor _colour;
};

// A bar along the bottom edge on the raised colour with a hairline over it.
class BottomBar final : public QWidget {
public:
    BottomBar() { setAttribute(Qt::WA_StyledBackground, false); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Ws::raised.resolve(this));
        p.fillRect(QRectF(0, 0, width(), 0.5), Ws::separator.resolve(this));
    }
};

// Hands the folder page the files dropped on the app while it holds the claim.
class PageDropTarget final : public QObject, public DropTarget {
public:
    explicit PageDropTarget(FolderPage *page) : QObject(page), _page(page)
    {
        setObjectName(QStringLiteral("page-drop-target"));
    }
    ~PageDropTarget() override { PhoneDrops::instance().release(this); }
    void filesDropped(const QStringList &paths) override
    {
        if (_page) _page->filesDropped(paths);
    }

private:
    QPointer<FolderPage> _page;
};

} // namespace

std::function<QString()> &documentsFolder()
{
    static std::function<QString()> folder = [] { return appdata::AppFolders::provider()->documents(); };
    return folder;
}

bool intoItself(const QString &destination, const QString &folder, const QStringList &sources)
{
    if (destination == folder) return true;
    for (const QString &source : sources) {
        if (destination == source) return true;
        const QString prefix = source.endsWith(QLatin1Char('/')) ? source : source + QLatin1Char('/');
        if (destination.startsWith(prefix)) return true;
    }
    return false;
}

QCoro::Task<void> menu(FolderPage &page)
{
    QPointer<FolderPage> self(&page);
    const QString language = languageOf(page);
    const SheetsTexts t(language);
    const bool hidden = page.session().showHidden;
    std::vector<SheetAction> actions(5);
    const auto set = [&](int i, const char *value, const QString &label, kit::AnyIcon::Source icon, const char *key) {
        actions[i].value = QString::fromLatin1(value);
        actions[i].label = label;
        actions[i].icon = icon;
        actions[i].key = QString::fromLatin1(key);
    };
    set(0, "select", t.t("select"), kCheckCircle, "folder-select");
    set(1, "new-file", editor::ET(language).t(QStringLiteral("newFile")), kTwoDocuments, "folder-new-file");
    set(2, "new", t.t("newFolder"), kNewFolder, "folder-new");
    set(3, "hidden", hidden ? t.t("hideHidden") : t.t("showHidden"), hidden ? kEyeOff : kEye, "folder-hidden");
    set(4, "terminal", t.t("terminal"), kCode, "folder-terminal");
    const QVariant chosen = co_await PhoneDialogs::chooseAction(&page, actions);
    if (!shown(self) || !chosen.isValid()) co_return;
    const QString answer = chosen.toString();
    if (answer == QLatin1String("select")) {
        self->setSelecting(true);
    } else if (answer == QLatin1String("new-file")) {
        co_await self->newFile();
    } else if (answer == QLatin1String("new")) {
        co_await self->newFolder();
    } else if (answer == QLatin1String("hidden")) {
        BrowseSession &session = self->session();
        session.update([&session] { session.showHidden = !session.showHidden; });
    } else if (answer == QLatin1String("terminal")) {
        self->toTerminal();
    }
}

QWidget *selectionBar(FolderPage &page)
{
    const QString language = languageOf(page);
    const SheetsTexts t(language);
    const l10n::PhT pht(language);
    const bool any = !page.selected().isEmpty();
    const bool ssh = page.session().host() && page.session().host()->isSsh();
    QPointer<FolderPage> self(&page);
    auto *bar = new BottomBar;
    bar->setObjectName(QStringLiteral("selection-bar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(2);
    const auto add = [&](const kit::AnyIcon::Source &icon, const QString &label, const RoleColor &colour, bool enabled,
                         std::function<void()> action, const char *key) {
        row->addWidget(new BarAction(icon, label, colour, enabled, std::move(action), QString::fromLatin1(key)), 1);
    };
    add(
        kCheckCircle, t.t("selectAll"), Ws::accent, true,
        [self] {
            if (!self) return;
            Haptic::select();
            QStringList paths;
            for (const auto &entry : self->shown()) paths << QString::fromStdString(entry.path);
            self->addSelected(paths);
        },
        "select-all");
    add(
        kit::QvGlyph::download, t.t("download"), Ws::accent, any,
        [self] {
            if (self) downloadSelected(*self);
        },
        "select-download");
    if (ssh) {
        add(
            kTwoDocuments, pht.copyToPlace(), Ws::accent, any,
            [self] {
                if (self) moveSelected(*self, false);
            },
            "select-copy-to");
        add(
            kFolder, pht.moveToPlace(), Ws::accent, any,
            [self] {
                if (self) moveSelected(*self, true);
            },
            "select-move-to");
    }
    add(
        kPadlock, t.t("editPermissions"), Ws::accent, any,
        [self] {
            if (self) permissionsSelected(*self);
        },
        "select-chmod");
    add(
        kit::QvGlyph::trash, t.t("delete"), Ws::danger, any,
        [self] {
            if (self) deleteSelected(*self);
        },
        "select-delete");
    return bar;
}

QCoro::Task<void> deleteSelected(FolderPage &page)
{
    QPointer<FolderPage> self(&page);
    const SheetsTexts t(languageOf(page));
    const Entries entries = page.selectedItems();
    if (entries.empty()) co_return;
    // Texts and the change are named before they are awaited: no temporaries live across a wait.
    const QString title = t.t("delete");
    const QString question = t.count("deleteItems", qint64(entries.size()));
    const bool confirmed = co_await PhoneDialogs::confirmRemove(&page, title, question);
    if (!confirmed || !shown(self)) co_return;
    const std::optional<uint64_t> id = self->connectionId();
    std::function<QCoro::Task<void>()> change = [id, entries] { return deleteAll(id, entries); };
    co_await self->run(std::move(change));
    if (shown(self)) self->endSelecting();
}

QCoro::Task<void> permissionsSelected(FolderPage &page)
{
    QPointer<FolderPage> self(&page);
    const QString language = languageOf(page);
    const Entries entries = page.selectedItems();
    const std::optional<uint64_t> id = page.connectionId();
    if (entries.empty() || !id) co_return;
    const bool applied = co_await openPermissionsSheet(&page, *id, entries, language);
    if (!applied || !shown(self)) co_return;
    toast(self,
          SheetsTexts(language).t("permissionsChanged", {{QStringLiteral("n"), QString::number(entries.size())}}));
    self->endSelecting();
    co_await self->load();
}

void downloadSelected(FolderPage &page)
{
    const Entries entries = page.selectedItems();
    page.endSelecting();
    download(page, entries);
}

void moveSelected(FolderPage &page, bool move)
{
    const Entries entries = page.selectedItems();
    page.endSelecting();
    copyOrMove(page, entries, move);
}

QCoro::Task<void> copyOrMove(FolderPage &page, Entries entries, bool move)
{
    if (entries.empty() || !page.path()) co_return;
    QPointer<FolderPage> self(&page);
    app::ToolConnections &controller = page.services().get<app::ToolConnections>();
    const app::Guarded<app::OpenVault> alive(page.services().get<app::OpenVault>());
    const QString language = controller.language();
    const std::shared_ptr<vault::Host> host = page.session().host();
    const std::optional<uint64_t> source = page.connectionId();
    const QString subject = subjectOf(entries, language);
    const auto destination = co_await chooseDestinationPhone(&page, controller, host, move, subject);
    if (!destination) co_return;
    const std::shared_ptr<DestinationLink> link = destination->link;
    if (!shown(self) || !alive) {
        closeLink(link);
        co_return;
    }
    const QStringList sources = pathsOf(entries);
    const l10n::PhT pht(language);
    if (destination->host->id == host->id && intoItself(destination->path, *self->path(), sources)) {
        closeLink(link);
        Haptic::warning();
        toast(self, pht.sameFolder());
        co_return;
    }
    const QString where = (destination->path == QLatin1String("/") ? QStringLiteral("/")
                                                                   : destination->path.section(QLatin1Char('/'), -1)) +
        QStringLiteral(" (") + destination->host->title(language) + QLatin1Char(')');
    toast(self, move ? pht.moving(where) : pht.copying(where));

    transfers::TransferCenter &center = transfers::transfersOf(controller);
    const transfers::TransferEvents events = center.start(destination->path, link->id(), subject, sources,
                                                          destination->host->title(language), source, false, move);
    auto core = center.coreHandle();
    auto over = std::make_shared<bool>(false);
    // The end of the run: the link goes, the front window hears how it went, the folder is relisted.
    auto finish = [link, over]() {
        if (*over) return false;
        *over = true;
        closeLink(link);
        return true;
    };
    const auto failed = [finish, alive, language](const QString &message) {
        if (!finish() || !alive) return;
        QWidget *front = frontContext(*alive);
        if (frontShown(front))
            PhoneDialogs::showMessage(front, SheetsTexts(language).t("couldNotFinish"), core::shownFromServer(message));
    };
    events.listen(
        &controller.lifetime(),
        [self, alive, core, language, move, finish, failed](const wire::TransferEvent &event) {
            if (const auto *conflict = std::get_if<wire::TransferEventConflict>(&event)) {
                QPointer<QWidget> front = alive ? frontContext(*alive) : nullptr;
                answerConflict(core, front, conflict->requestId, QString::fromStdString(conflict->name), language);
            } else if (const auto *bad = std::get_if<wire::TransferEventFailed>(&event)) {
                failed(QString::fromStdString(bad->message));
            } else if (const auto *done = std::get_if<wire::TransferEventDone>(&event)) {
                if (!finish() || !alive) return;
                const SheetsTexts t(language);
                QWidget *front = frontContext(*alive);
                if (frontShown(front)) {
                    if (done->cancelled) toast(front, t.t("transferCancelled"));
                    else if (!done->failures.empty())
                        toast(
                            front,
                            t.t("failed", {{QStringLiteral("error"), QString::fromStdString(done->failures.front())}}));
                    else if (move) toast(front, l10n::PT(language).filesMoved(QString::number(done->filesCopied)));
                    else toast(front, t.count("filesCopied", qint64(done->filesCopied)));
                    if (!done->cancelled) {
                        if (!done->failures.empty()) Haptic::error();
                        else Haptic::success();
                    }
                }
                if (shown(self)) self->load();
            }
        },
        [failed](const std::optional<QString> &error) {
            // A stream that ends without its done or failed event ends the run all the same.
            failed(error.value_or(QString()));
        });
}

QCoro::Task<void> download(FolderPage &page, Entries entries)
{
    if (entries.empty()) co_return;
    QPointer<FolderPage> self(&page);
    const std::shared_ptr<BrowseSession> session = page.sessionPtr();
    const app::Guarded<app::OpenVault> controller(page.services().get<app::OpenVault>());
    const QString language = languageOf(page);
    const QString documents = documentsFolder()();
    std::optional<QString> staging;
    if (!session->transfer) {
        QStringList names;
        for (const auto &entry : entries) names << QString::fromStdString(entry.name);
        std::optional<QString> failure;
        try {
            QDir().mkpath(documents);
            staging = ::files::system_inbox::stageIfInbox(documents, names, documents);
        } catch (const std::exception &error) {
            failure = core::shownError(error);
        }
        if (failure) {
            const QString title = SheetsTexts(language).t("couldNotFinish");
            if (shown(self)) co_await PhoneDialogs::showMessage(self, title, *failure);
            co_return;
        }
    }
    if (!shown(self)) {
        if (staging) QDir(*staging).removeRecursively();
        co_return;
    }
    QDir().mkpath(documents);
    const bool single = entries.size() == 1 && !entries.front().isDir;
    const QString name = QString::fromStdString(entries.front().name);
    // What arrived in the staging folder goes to the documents folder under free names.
    const auto place = [staging, documents](QStringList &failures) {
        if (!staging) return false;
        try {
            return ::files::system_inbox::placeStaged(*staging, documents, documents);
        } catch (const std::exception &error) {
            failures.prepend(core::shownError(error));
            return false;
        }
    };
    BrowseSession::OnDone onDone = [place, controller, language, single, name,
                                    documents](int64_t copied, QStringList failures, bool cancelled, bool keptBoth) {
        if (place(failures)) keptBoth = true;
        QWidget *front = controller ? frontContext(*controller) : nullptr;
        if (!frontShown(front)) return;
        const SheetsTexts t(language);
        if (cancelled) {
            toast(front, t.t("transferCancelled"));
        } else if (!failures.isEmpty()) {
            Haptic::error();
            toast(front, t.t("failed", {{QStringLiteral("error"), core::shownFromServer(failures.front())}}));
        } else {
            Haptic::success();
            if (single && copied == 1 && !keptBoth) {
                const QString local = QDir(documents).filePath(name);
                QPointer<QWidget> where(front);
                toast(
                    front, t.count("filesSaved", 1), t.t("openIn"),
                    [where, local] {
                        if (auto *sheet = shareSheet().get(); sheet && where) sheet->share(where, local);
                    },
                    QStringLiteral("toast-open-in"));
            } else {
                toast(front, t.count("filesSaved", copied));
            }
        }
    };
    std::function<void()> onFailed;
    if (staging)
        onFailed = [place] {
            QStringList ignored;
            place(ignored);
        };
    if (!session->start(staging.value_or(documents), std::move(onDone), pathsOf(entries), false, std::move(onFailed)) &&
        staging)
        QDir(*staging).removeRecursively();
}

QCoro::Task<void> upload(FolderPage &page)
{
    QPointer<FolderPage> self(&page);
    const QString language = languageOf(page);
    QStringList paths;
    std::optional<QString> failure;
    try {
        paths = co_await FilePick::paths(&page);
    } catch (const std::exception &error) {
        failure = core::shownError(error);
    }
    if (failure) {
        const QString title = SheetsTexts(language).t("couldNotFinish");
        if (shown(self)) co_await PhoneDialogs::showMessage(self, title, *failure);
        co_return;
    }
    if (paths.isEmpty() || !shown(self)) co_return;
    uploadPaths(*self, paths);
}

void uploadPaths(FolderPage &page, QStringList paths)
{
    if (paths.isEmpty() || !page.onScreen() || !page.path()) return;
    QPointer<FolderPage> self(&page);
    const app::Guarded<app::OpenVault> controller(page.services().get<app::OpenVault>());
    const QString language = languageOf(page);
    page.session().start(
        *page.path(),
        [self, controller, language, paths](int64_t copied, QStringList failures, bool cancelled, bool) {
            // The app's own received copies are not needed any more; the user's files stay.
            PhoneDrops::forget(paths);
            QWidget *front = controller ? frontContext(*controller) : nullptr;
            if (frontShown(front)) {
                const SheetsTexts t(language);
                if (cancelled) {
                    toast(front, t.t("transferCancelled"));
                } else if (!failures.isEmpty()) {
                    Haptic::error();
                    toast(front, t.t("failed", {{QStringLiteral("error"), core::shownFromServer(failures.front())}}));
                } else {
                    Haptic::success();
                    toast(front, t.count("filesUploaded", copied));
                }
            }
            if (shown(self)) self->load();
        },
        paths, true);
}

QWidget *pendingBar(FolderPage &page, QStringList paths)
{
    const QString language = languageOf(page);
    const SheetsTexts t(language);
    QPointer<FolderPage> self(&page);
    auto *bar = new BottomBar;
    bar->setObjectName(QStringLiteral("pending-bar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 12, 8);
    row->setSpacing(10);
    row->addWidget(new RoleIcon(kTwoDocuments, 22, Ws::accent));
    auto *text = new TextBlock(paths.size() == 1 ? paths.front().section(QLatin1Char('/'), -1)
                                                 : l10n::PT(language).itemsCount(QString::number(paths.size())),
                               Ws::subhead, Ws::label, 1, 500);
    text->setObjectName(QStringLiteral("pending-text"));
    row->addWidget(text, 1);
    row->addWidget(new BarText(
        t.t("cancel"),
        [self, paths] {
            if (!self) return;
            PhoneDrops::forget(paths);
            BrowseSession &session = self->session();
            session.update([&session] { session.upload.clear(); });
        },
        false, QStringLiteral("pending-cancel")));
    PhoneButton::Options options;
    options.height = 36;
    options.expand = false;
    options.padding = QMargins(16, 0, 16, 0);
    options.key = QStringLiteral("pending-upload");
    row->addWidget(new PhoneButton(
        t.t("upload"),
        [self, paths] {
            if (!self) return;
            BrowseSession &session = self->session();
            session.update([&session] { session.upload.clear(); });
            uploadPaths(*self, paths);
        },
        options));
    return bar;
}

QWidget *transferCard(FolderPage &page, const Transfer &transfer)
{
    auto *card = new TransferCard(languageOf(page));
    card->show(CardTransfer{transfer.id, transfer.upload, transfer.name, transfer.done, transfer.total});
    return card;
}

namespace {

// The folder page's menu, bars, card, copies, downloads, uploads and permissions sheet.
class Sheets final : public FolderSheets {
public:
    QCoro::Task<void> menu(FolderPage &page) override { return selection::menu(page); }
    QCoro::Task<void> upload(FolderPage &page) override { return selection::upload(page); }
    void uploadPaths(FolderPage &page, QStringList paths) override { selection::uploadPaths(page, std::move(paths)); }
    QWidget *selectionBar(FolderPage &page) override { return selection::selectionBar(page); }
    QWidget *pendingBar(FolderPage &page, QStringList paths) override
    {
        return selection::pendingBar(page, std::move(paths));
    }
    QWidget *transferCard(FolderPage &page, const Transfer &transfer) override
    {
        return selection::transferCard(page, transfer);
    }
    QCoro::Task<void> download(FolderPage &page, FileItems entries) override
    {
        return selection::download(page, std::move(entries));
    }
    QCoro::Task<void> copyOrMove(FolderPage &page, FileItems entries, bool move) override
    {
        return selection::copyOrMove(page, std::move(entries), move);
    }
    QCoro::Task<bool> permissions(QWidget *context, uint64_t connection, FileItems entries) override
    {
        const auto *page = qobject_cast<FolderPage *>(context);
        const QString language = page ? languageOf(*page) : QStringLiteral("en");
        return openPermissionsSheet(context, connection, std::move(entries), language);
    }
};

// Previews of the files area.
class Previews final : public LocalPreviews {
public:
    bool canPreview(const QString &name) const override { return ::files::file_preview::canPreviewName(name); }
    bool previewsOnTap(const QString &name) const override { return ::files::file_preview::previewsOnTap(name); }
    QCoro::Task<bool> show(QString localPath) override
    {
        return ::files::file_preview::previewLocalFile()(std::move(localPath));
    }
};

// Drops over "quorvane/drops", taken by the page in front.
class Drops final : public FolderDrops {
public:
    void claim(FolderPage &page, bool claim) override
    {
        auto *target = page.findChild<PageDropTarget *>(QStringLiteral("page-drop-target"), Qt::FindDirectChildrenOnly);
        if (claim) {
            if (!target) target = new PageDropTarget(&page);
            PhoneDrops::instance().claim(target);
        } else if (target) {
            PhoneDrops::instance().release(target);
        }
    }
    bool hovering() const override { return PhoneDrops::instance().hover().has_value(); }
    void follow(FolderPage &page) override
    {
        QObject::connect(&PhoneDrops::instance(), &PhoneDrops::changed, &page, [&page] { page.dropsChanged(); });
    }
};

} // namespace

void joinFolderPage()
{
    folderSheets().provide<Sheets>();
    localPreviews().provide<Previews>();
    folderDrops().provide<Drops>();
}

} // namespace mobile::files::selection

namespace mobile::files {

void joinPhoneFiles(channels::BinaryMessenger *messenger, app::ToolConnections &connections, QWidget *phoneShell)
{
    selection::joinFolderPage();
    const app::Guarded<app::ToolConnections> alive(connections);
    PhoneDrops::instance().followLock([alive] { return alive && alive->locked(); });
    PhoneDrops::instance().start(messenger);
    auto *sheets = new ShareSheetsOnLock(connections.appLock(), messenger, {}, phoneShell);
    sheets->start();
}

} // namespace mobile::files
