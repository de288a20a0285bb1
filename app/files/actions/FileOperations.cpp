// The file operations of the desktop file lists and the app-wide file clipboard. Every copy or
// move of contents goes through the host's transferFiles (the transfer queue); only making a
// folder, renaming and deleting are direct core calls.

#include "app/files/actions/FileClipboard.h"
#include "app/files/actions/FileDialogs.h"
#include "app/files/actions/FileListActions.h"
#include "app/files/actions/FileListHooks.h"
#include "app/files/actions/FileListTexts.h"
#include "app/files/service/FilesService.h"
#include "app/files/transfers/PermissionsDialog.h"
#include "app/kit/Dialogs.h"
#include "app/kit/Toast.h"
#include "core_api/ShownText.h"
#include "data/ShellQuote.h"
#include "data/files/AccountNames.h"
#include "data/files/FolderPaths.h"
#include "data/vault/Host.h"
#include "l10n/EditorTexts.h"
#include "l10n/FileTexts.h"

#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QStandardPaths>
#include <QWidget>

namespace files {

// ---- the file clipboard ----

namespace {
std::optional<FileClipboard::Entry> &slot()
{
    static std::optional<FileClipboard::Entry> entry;
    return entry;
}

QStringList pathsOf(const FileItems &items)
{
    QStringList out;
    out.reserve(qsizetype(items.size()));
    for (const FileItem &item : items) out << QString::fromStdString(item.path);
    return out;
}

bool hasFolderNotLink(const FileItems &items)
{
    return std::any_of(items.begin(), items.end(), [](const FileItem &i) { return i.isDir && !i.isLink; });
}

// Whether `path` is `folder` or lies below it.
bool inside(const QString &path, const QString &folder)
{
    if (path == folder) return true;
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix);
}

} // namespace

void FileClipboard::put(std::optional<uint64_t> connection, const QStringList &paths, bool cut)
{
    Entry entry{connection, paths, cut, appdata::shellPaths(paths)};
    const QString text = entry.text;
    slot() = std::move(entry);
    QGuiApplication::clipboard()->setText(text);
}

std::optional<FileClipboard::Entry> FileClipboard::take()
{
    if (!slot()) return std::nullopt;
    if (QGuiApplication::clipboard()->text() == slot()->text) return slot();
    slot().reset();
    return std::nullopt;
}

bool FileClipboard::holds() { return slot().has_value(); }

void FileClipboard::forget() { slot().reset(); }

namespace {
kit::ExtensionPoint<LocalTrash> localTrashPoint("files::localTrash");
} // namespace

kit::ExtensionPoint<LocalTrash> &localTrash() { return localTrashPoint; }

// ---- operations ----
//
// GCC 12 may destroy temporaries made inside a co_await expression twice, and mishandles
// initializer lists inside coroutines: every awaited call below is made as a named task first,
// and texts with placeholders are made by the plain functions here.

namespace {

QStringList namesOf(const FileItems &items, const std::optional<QString> &except)
{
    QStringList names;
    for (const FileItem &item : items) {
        const QString name = QString::fromStdString(item.name);
        if (except && name == *except) continue;
        names << name;
    }
    return names;
}

QString intoItselfText(const QString &language, const QString &name)
{
    return FileListTexts(language).t(QStringLiteral("intoItself"), {{QStringLiteral("name"), shownName(name)}});
}

QString failedText(const QString &language, const QString &error)
{
    return FileListTexts(language).t(QStringLiteral("failed"), {{QStringLiteral("error"), error}});
}

QString permissionsChangedText(const QString &language, size_t n)
{
    return FileListTexts(language).t(QStringLiteral("permissionsChanged"), {{QStringLiteral("n"), QString::number(n)}});
}

// The title and question of a delete: the Trash of this computer, or gone for good on a server.
std::pair<QString, QString> deleteWording(const QString &language, bool toTrash, const FileItems &targets,
                                          const QString &place)
{
    const FT ft(language);
    const bool one = targets.size() == 1;
    const QString n = QString::number(targets.size());
    const QString name = shownName(QString::fromStdString(targets.front().name));
    if (toTrash)
        return {ft.t(QStringLiteral("trash")),
                one ? ft.t(QStringLiteral("trashOne"), {{QStringLiteral("name"), name}})
                    : ft.t(QStringLiteral("trashMany"), {{QStringLiteral("n"), n}})};
    QString message = one
        ? ft.t(QStringLiteral("deleteForeverOne"), {{QStringLiteral("name"), name}, {QStringLiteral("place"), place}})
        : ft.t(QStringLiteral("deleteForeverMany"), {{QStringLiteral("n"), n}, {QStringLiteral("place"), place}});
    if (hasFolderNotLink(targets)) message += QLatin1Char(' ') + ft.t(QStringLiteral("withContents"));
    return {ft.t(QStringLiteral("deleteForever")), message};
}

std::vector<PropertyRow> propertyRows(const QString &language, const FileItem &item, const AccountNames &names)
{
    const FT ft(language);
    std::vector<PropertyRow> rows;
    rows.push_back({FileListTexts(language).t(QStringLiteral("name")), shownName(QString::fromStdString(item.name))});
    rows.push_back({ft.t(QStringLiteral("where")), shownName(parentFolder(QString::fromStdString(item.path))), true});
    rows.push_back({ft.t(QStringLiteral("kind")),
                    ft.t(item.isLink      ? QStringLiteral("link")
                             : item.isDir ? QStringLiteral("folder")
                                          : QStringLiteral("file"))});
    if (!item.isDir)
        rows.push_back({ft.t(QStringLiteral("size")),
                        fileSizeText(language, item.size) + QStringLiteral(" (") + groupedNumber(language, item.size) +
                            QStringLiteral(" B)")});
    if (item.modified) rows.push_back({ft.t(QStringLiteral("modified")), fileDateText(item.modified)});
    rows.push_back(
        {ft.t(QStringLiteral("permissions")), modeText(item) + QStringLiteral("  ") + modeOctal(item.mode), true});
    auto named = [](const AccountMap &known, uint32_t id) {
        const std::optional<QString> name = known.name(id);
        if (!name) return QString::number(id);
        return shownName(*name) + QStringLiteral(" (") + QString::number(id) + QLatin1Char(')');
    };
    if (item.uid) rows.push_back({ft.t(QStringLiteral("owner")), named(names.users, *item.uid)});
    if (item.gid) rows.push_back({ft.t(QStringLiteral("group")), named(names.groups, *item.gid)});
    return rows;
}

TransferOrder orderOf(QString folder, std::optional<uint64_t> folderConnection, QStringList sources,
                      std::optional<uint64_t> sourceConnection, bool move, bool keepBoth)
{
    TransferOrder order;
    order.folder = std::move(folder);
    order.folderConnection = folderConnection;
    order.sources = std::move(sources);
    order.sourceConnection = sourceConnection;
    order.move = move;
    order.keepBoth = keepBoth;
    return order;
}

// A guarded step that only fails with the text.
QCoro::Task<void> refusal(QString text)
{
    throw std::runtime_error(text.toStdString());
    co_return;
}

} // namespace

std::vector<PropertyRow> filePropertyRows(const QString &language, const FileItem &item, const AccountNames &names)
{
    return propertyRows(language, item, names);
}

QCoro::Task<void> FileListActions::newFile()
{
    QPointer<QWidget> alive = filesWidget();
    if (!filesFolder() || !alive) co_return;
    const QString language = filesLanguage();
    const editor::ET et(language);
    const QString title = et.t(QStringLiteral("newFile"));
    const QString accept = et.t(QStringLiteral("create"));
    const QStringList taken = namesOf(filesListed(), std::nullopt);
    const QString empty;
    auto asking = askFileName(alive, language, title, empty, taken, accept);
    const std::optional<QString> name = co_await std::move(asking);
    if (!name || name->isEmpty() || !alive) co_return;
    const QString folder = filesFolder().value_or(QString());
    if (folder.isEmpty()) co_return;
    const QString made = *name;
    std::function<QCoro::Task<void>()> work = [this, alive, folder, made]() -> QCoro::Task<void> {
        auto creating = createFile(made);
        co_await std::move(creating);
        if (!alive) co_return;
        auto listing = loadFiles();
        co_await std::move(listing);
        if (!alive) co_return;
        selectOnly(joinPath(folder, made));
    };
    auto guarded = guardFiles(std::move(work));
    co_await std::move(guarded);
}

QCoro::Task<void> FileListActions::newFolder()
{
    QPointer<QWidget> alive = filesWidget();
    if (!filesFolder() || !alive) co_return;
    const QString language = filesLanguage();
    const QString title = FileListTexts(language).t(QStringLiteral("newFolder"));
    const QString accept = editor::ET(language).t(QStringLiteral("create"));
    const QStringList taken = namesOf(filesListed(), std::nullopt);
    const QString empty;
    auto asking = askFileName(alive, language, title, empty, taken, accept);
    const std::optional<QString> name = co_await std::move(asking);
    if (!name || name->isEmpty() || !alive) co_return;
    const std::optional<QString> folder = filesFolder();
    if (!folder) co_return;
    const QString where = *folder;
    const QString made = *name;
    std::function<QCoro::Task<void>()> work = [this, alive, where, made]() -> QCoro::Task<void> {
        const QString path = joinPath(where, nameInFolder(where, made));
        const std::optional<uint64_t> connection = filesConnection();
        const std::string target = path.toStdString();
        auto making = FilesService::makeFolder(connection, target);
        co_await std::move(making);
        if (!alive) co_return;
        auto listing = loadFiles();
        co_await std::move(listing);
        if (!alive) co_return;
        selectOnly(path);
    };
    auto guarded = guardFiles(std::move(work));
    co_await std::move(guarded);
}

QCoro::Task<void> FileListActions::renameFile(FileItem item)
{
    QPointer<QWidget> alive = filesWidget();
    if (!alive) co_return;
    const QString language = filesLanguage();
    const QString old = QString::fromStdString(item.name);
    const QString title = FileListTexts(language).t(QStringLiteral("rename"));
    const QStringList taken = namesOf(filesListed(), old);
    const QString accept;
    auto asking = askFileName(alive, language, title, old, taken, accept);
    const std::optional<QString> answer = co_await std::move(asking);
    if (!answer || answer->isEmpty() || *answer == old || !alive) co_return;
    const QString from = QString::fromStdString(item.path);
    const QString parent = parentFolder(from);
    const QString typed = *answer;
    std::function<QCoro::Task<void>()> work = [this, alive, from, parent, typed]() -> QCoro::Task<void> {
        const QString to = joinPath(parent, nameInFolder(parent, typed));
        const std::optional<uint64_t> connection = filesConnection();
        const std::string source = from.toStdString();
        const std::string target = to.toStdString();
        auto renaming = FilesService::rename(connection, source, target);
        co_await std::move(renaming);
        if (!alive) co_return;
        auto listing = loadFiles();
        co_await std::move(listing);
        if (!alive) co_return;
        selectOnly(to);
    };
    auto guarded = guardFiles(std::move(work));
    co_await std::move(guarded);
}

QCoro::Task<void> FileListActions::duplicateFiles(FileItems targets)
{
    QPointer<QWidget> alive = filesWidget();
    const std::optional<QString> folder = filesFolder();
    if (targets.empty() || !folder || !alive) co_return;
    const TransferOrder order = orderOf(*folder, filesConnection(), pathsOf(targets), filesConnection(), false, true);
    auto transferring = transferFiles(order);
    co_await std::move(transferring);
    if (!alive) co_return;
    auto refreshing = refreshQuietly();
    co_await std::move(refreshing);
}

QCoro::Task<void> FileListActions::moveFilesTo(FileItems targets)
{
    QPointer<QWidget> alive = filesWidget();
    const std::optional<QString> folder = filesFolder();
    if (targets.empty() || !folder || !alive) co_return;
    const QString language = filesLanguage();
    const FT ft(language);
    const QString title = ft.t(QStringLiteral("moveTitle"));
    const QString action = ft.t(QStringLiteral("move"));
    const QString initial = *folder;
    auto asking = askFolder(alive, language, title, initial, action);
    const std::optional<QString> typed = co_await std::move(asking);
    if (!typed || !alive) co_return;
    const QString text = *typed;
    auto resolving = resolveFolder(text);
    const QString destination = co_await std::move(resolving);
    if (!alive || destination.isEmpty() || destination == filesFolder()) co_return;
    // A folder cannot go into itself or below itself: the copy would never end.
    for (const FileItem &item : targets)
        if (item.isDir && !item.isLink && inside(destination, QString::fromStdString(item.path))) {
            const QString refused = intoItselfText(language, QString::fromStdString(item.name));
            std::function<QCoro::Task<void>()> work = [refused] { return refusal(refused); };
            auto guarded = guardFiles(std::move(work));
            co_await std::move(guarded);
            co_return;
        }
    const TransferOrder order = orderOf(destination, filesConnection(), pathsOf(targets), filesConnection(), true,
                                        false);
    auto transferring = transferFiles(order);
    co_await std::move(transferring);
    if (!alive) co_return;
    auto refreshing = refreshQuietly();
    co_await std::move(refreshing);
}

void FileListActions::copyFiles(const FileItems &targets, bool cut)
{
    if (targets.empty()) return;
    FileClipboard::put(filesConnection(), pathsOf(targets), cut);
}

QCoro::Task<void> FileListActions::pasteFiles(bool move)
{
    QPointer<QWidget> alive = filesWidget();
    const std::optional<QString> folder = filesFolder();
    if (!folder || !alive) co_return;
    const std::optional<FileClipboard::Entry> entry = FileClipboard::take();
    if (!entry || !alive) co_return;
    const bool moving = move || entry->cut;
    const bool sameFolder = entry->connection == filesConnection() &&
        std::all_of(entry->paths.begin(), entry->paths.end(),
                    [&](const QString &p) { return parentFolder(p) == *folder; });
    if (moving && sameFolder) co_return;
    if (entry->connection == filesConnection()) {
        // Copying or moving a folder into itself or below itself would never end.
        for (const QString &path : entry->paths)
            if (inside(*folder, path)) {
                const QString refused = intoItselfText(filesLanguage(), lastPathPart(path));
                std::function<QCoro::Task<void>()> work = [refused] { return refusal(refused); };
                auto guarded = guardFiles(std::move(work));
                co_await std::move(guarded);
                co_return;
            }
    }
    const TransferOrder order = orderOf(*folder, filesConnection(), entry->paths, entry->connection, moving,
                                        sameFolder);
    auto transferring = transferFiles(order);
    const bool well = co_await std::move(transferring);
    if (well && moving) FileClipboard::forget();
    if (!alive) co_return;
    auto refreshing = refreshQuietly();
    co_await std::move(refreshing);
}

QCoro::Task<void> FileListActions::deleteFiles(FileItems targets)
{
    QPointer<QWidget> alive = filesWidget();
    if (targets.empty() || !alive) co_return;
    const QString language = filesLanguage();
    const bool toTrash = filesKind() == FileListKind::sftpPane && filesLocal();
    const std::shared_ptr<vault::Host> host = filesHost();
    const QString place = host ? host->title(language) : QString();
    const std::pair<QString, QString> wording = deleteWording(language, toTrash, targets, place);
    const QString question = wording.second;
    const QString answer = wording.first;
    auto asking = kit::dialogs::askYesNo(alive, answer, question, answer, kit::dialogs::Danger::yes);
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !alive) co_return;
    const std::optional<uint64_t> connection = filesConnection();
    std::function<QCoro::Task<void>()> work = [this, alive, targets, toTrash, connection]() -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            for (const FileItem &item : targets) {
                const QString path = QString::fromStdString(item.path);
                if (toTrash) {
                    LocalTrash *trash = localTrash().get();
                    if (!trash) throw std::runtime_error("The trash is not available.");
                    auto trashing = trash->moveToTrash(path);
                    co_await std::move(trashing);
                } else {
                    const std::string target = path.toStdString();
                    auto deleting = FilesService::remove(connection, target);
                    co_await std::move(deleting);
                }
                if (!alive) co_return;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (!alive) co_return;
        auto listing = loadFiles();
        co_await std::move(listing);
        if (failure) std::rethrow_exception(failure);
    };
    auto guarded = guardFiles(std::move(work));
    co_await std::move(guarded);
}

QString downloadsFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!folder.isEmpty()) return folder;
    return qEnvironmentVariable("HOME") + QStringLiteral("/Downloads");
}

QCoro::Task<void> FileListActions::downloadFiles(FileItems targets)
{
    QPointer<QWidget> alive = filesWidget();
    if (targets.empty() || !alive) co_return;
    const TransferOrder order = orderOf(downloadsFolder(), std::nullopt, pathsOf(targets), filesConnection(), false,
                                        false);
    auto transferring = transferFiles(order);
    const bool well = co_await std::move(transferring);
    if (well && alive) filesToast(FT(filesLanguage()).t(QStringLiteral("savedToDownloads")));
}

QCoro::Task<void> FileListActions::uploadFiles()
{
    QPointer<QWidget> alive = filesWidget();
    if (!alive) co_return;
    QStringList picked;
    try {
        picked = QFileDialog::getOpenFileNames(alive);
    } catch (const std::exception &e) {
        if (alive) filesToast(failedText(filesLanguage(), core::shownError(e)));
        co_return;
    }
    if (picked.isEmpty() || !alive) co_return;
    const std::optional<QString> folder = filesFolder();
    if (!folder) co_return;
    const TransferOrder order = orderOf(*folder, filesConnection(), picked, std::nullopt, false, false);
    auto transferring = transferFiles(order);
    co_await std::move(transferring);
    if (!alive) co_return;
    auto refreshing = refreshQuietly();
    co_await std::move(refreshing);
}

QCoro::Task<void> FileListActions::chmodFiles(FileItems targets)
{
    QPointer<QWidget> alive = filesWidget();
    if (targets.empty() || !alive) co_return;
    const std::optional<uint64_t> connection = filesConnection();
    AccountNames names;
    const bool localPane = filesKind() == FileListKind::sftpPane && filesLocal();
    if (!localPane) {
        auto loading = loadAccountNames(connection);
        names = co_await std::move(loading);
    }
    if (!alive) co_return;
    const QString language = filesLanguage();
    QWidget *context = alive;
    auto asking = transfers::showPermissionsDialog(context, targets, connection, std::move(names), language);
    const bool changed = co_await std::move(asking);
    if (!changed || !alive) co_return;
    auto refreshing = refreshFiles();
    co_await std::move(refreshing);
    if (alive && targets.size() > 1) filesToast(permissionsChangedText(language, targets.size()));
}

QCoro::Task<QString> FileListActions::resolveFolder(QString typed)
{
    QString text = typed.trimmed();
    if (text == QLatin1String("~") || text.startsWith(QLatin1String("~/"))) {
        QPointer<QWidget> alive = filesWidget();
        const std::optional<uint64_t> connection = filesConnection();
        std::string home;
        try {
            auto asking = FilesService::home(connection);
            home = co_await std::move(asking);
        } catch (const std::exception &) {
            co_return QString();
        }
        if (!alive) co_return QString();
        const QString homeFolder = QString::fromStdString(home);
        text = text == QLatin1String("~") ? homeFolder : joinPath(homeFolder, text.mid(2));
    }
    while (text.size() > 1 && text.endsWith(QLatin1Char('/'))) text.chop(1);
    const std::optional<QString> shown = filesFolder();
    const bool drive = text.size() >= 2 && text.at(1) == QLatin1Char(':') && text.at(0).isLetter() &&
        text.at(0).unicode() < 128;
    if (!text.startsWith(QLatin1Char('/')) && shown && !drive) text = joinPath(*shown, text);
    co_return text;
}

QCoro::Task<void> FileListActions::askGoToFolder()
{
    QPointer<QWidget> alive = filesWidget();
    if (!alive) co_return;
    const QString language = filesLanguage();
    const FT ft(language);
    QString title = ft.t(QStringLiteral("goToFolder"));
    if (title.endsWith(QChar(0x2026))) title.chop(1);
    const QString initial = filesFolder().value_or(QString());
    const QString action = ft.t(QStringLiteral("go"));
    auto asking = askFolder(alive, language, title, initial, action);
    const std::optional<QString> typed = co_await std::move(asking);
    if (!typed || !alive) co_return;
    const QString text = *typed;
    auto resolving = resolveFolder(text);
    const QString folder = co_await std::move(resolving);
    if (!alive || folder.isEmpty()) co_return;
    goToFolder(folder);
}

void FileListActions::copyText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    if (filesWidget()) filesToast(FileListTexts(filesLanguage()).t(QStringLiteral("copied")));
}

QCoro::Task<void> FileListActions::showFileProperties(FileItem item)
{
    QPointer<QWidget> alive = filesWidget();
    if (!alive) co_return;
    AccountNames names;
    const bool localPane = filesKind() == FileListKind::sftpPane && filesLocal();
    if (!localPane) {
        const std::optional<uint64_t> connection = filesConnection();
        auto loading = loadAccountNames(connection);
        names = co_await std::move(loading);
    }
    if (!alive) co_return;
    const QString language = filesLanguage();
    std::vector<PropertyRow> rows = propertyRows(language, item, names);
    const QString title = shownName(QString::fromStdString(item.name));
    QWidget *context = alive;
    auto showing = showPropertiesDialog(context, language, title, std::move(rows));
    co_await std::move(showing);
}

} // namespace files
