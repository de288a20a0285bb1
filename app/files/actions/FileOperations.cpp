// The file operations of the desktop file lists and the app-wide file clipboard. Every copy or
// move of contents goes through the host's transferFiles (the transfer queue); only making a
// folder, renaming and deleting are direct core calls.

#include "app/files/actions/EditorHooks.h"
#include "app/files/actions/FileClipboard.h"
#include "app/files/actions/FileDialogs.h"
#include "app/files/actions/FileListActions.h"
#include "app/files/actions/FileListHooks.h"
#include "app/files/actions/FileListTexts.h"
#include "app/files/actions/ShellPaths.h"
#include "app/files/transfers/PermissionsDialog.h"
#include "app/kit/Dialogs.h"
#include "app/kit/Toast.h"
#include "app/sessions/AppController.h"
#include "core_api/modules/Tools.h"
#include "data/files/AccountNames.h"
#include "data/editor/EditorTexts.h"
#include "data/files/FileTexts.h"
#include "data/files/FolderPaths.h"
#include "data/vault/Host.h"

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
    Entry entry{connection, paths, cut, shellPaths(paths)};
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

FileListHooks &fileListHooks()
{
    static FileListHooks hooks;
    return hooks;
}

void showEditorUnavailable(QWidget *context, const QString &language)
{
    kit::ToastOptions options;
    options.life = std::chrono::seconds(3);
    kit::showToast(context, editor::editorUnavailableText(language), options);
}

// ---- operations ----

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
} // namespace

QCoro::Task<void> FileListActions::newFile()
{
    QPointer<QWidget> alive = filesWidget();
    if (!filesFolder() || !alive) co_return;
    const QString language = filesLanguage();
    const editor::ET et(language);
    const std::optional<QString> name = co_await askFileName(alive, language, et.t(QStringLiteral("newFile")),
                                                             QString(), namesOf(filesListed(), std::nullopt),
                                                             et.t(QStringLiteral("create")));
    if (!name || name->isEmpty() || !alive) co_return;
    const QString folder = filesFolder().value_or(QString());
    if (folder.isEmpty()) co_return;
    co_await guardFiles([this, alive, folder, name = *name]() -> QCoro::Task<void> {
        co_await createFile(name);
        if (!alive) co_return;
        co_await loadFiles();
        if (!alive) co_return;
        selectOnly(joinPath(folder, name));
    });
}

QCoro::Task<void> FileListActions::newFolder()
{
    QPointer<QWidget> alive = filesWidget();
    if (!filesFolder() || !alive) co_return;
    const QString language = filesLanguage();
    const FileListTexts texts(language);
    const std::optional<QString> name = co_await askFileName(alive, language, texts.t(QStringLiteral("newFolder")),
                                                             QString(), namesOf(filesListed(), std::nullopt),
                                                             editor::ET(language).t(QStringLiteral("create")));
    if (!name || name->isEmpty() || !alive) co_return;
    const std::optional<QString> folder = filesFolder();
    if (!folder) co_return;
    co_await guardFiles([this, alive, folder = *folder, name = *name]() -> QCoro::Task<void> {
        const QString path = joinPath(folder, nameInFolder(folder, name));
        co_await core::tools::fsMkdir(filesConnection(), path.toStdString());
        if (!alive) co_return;
        co_await loadFiles();
        if (!alive) co_return;
        selectOnly(path);
    });
}

QCoro::Task<void> FileListActions::renameFile(FileItem item)
{
    QPointer<QWidget> alive = filesWidget();
    if (!alive) co_return;
    const QString language = filesLanguage();
    const QString old = QString::fromStdString(item.name);
    const std::optional<QString> answer = co_await askFileName(alive, language,
                                                               FileListTexts(language).t(QStringLiteral("rename")), old,
                                                               namesOf(filesListed(), old), QString());
    if (!answer || answer->isEmpty() || *answer == old || !alive) co_return;
    const QString from = QString::fromStdString(item.path);
    const QString parent = parentFolder(from);
    co_await guardFiles([this, alive, from, parent, answer = *answer]() -> QCoro::Task<void> {
        const QString to = joinPath(parent, nameInFolder(parent, answer));
        co_await core::tools::fsRename(filesConnection(), from.toStdString(), to.toStdString());
        if (!alive) co_return;
        co_await loadFiles();
        if (!alive) co_return;
        selectOnly(to);
    });
}

QCoro::Task<void> FileListActions::duplicateFiles(FileItems targets)
{
    QPointer<QWidget> alive = filesWidget();
    const std::optional<QString> folder = filesFolder();
    if (targets.empty() || !folder || !alive) co_return;
    TransferOrder order;
    order.folder = *folder;
    order.folderConnection = filesConnection();
    order.sources = pathsOf(targets);
    order.sourceConnection = filesConnection();
    order.keepBoth = true;
    co_await transferFiles(order);
    if (alive) co_await refreshQuietly();
}

QCoro::Task<void> FileListActions::moveFilesTo(FileItems targets)
{
    QPointer<QWidget> alive = filesWidget();
    const std::optional<QString> folder = filesFolder();
    if (targets.empty() || !folder || !alive) co_return;
    const QString language = filesLanguage();
    const FT ft(language);
    const std::optional<QString> typed = co_await askFolder(alive, language, ft.t(QStringLiteral("moveTitle")), *folder,
                                                            ft.t(QStringLiteral("move")));
    if (!typed || !alive) co_return;
    const QString destination = co_await resolveFolder(*typed);
    if (!alive || destination.isEmpty() || destination == filesFolder()) co_return;
    // A folder cannot go into itself or below itself: the server would loop or refuse half-way.
    for (const FileItem &item : targets)
        if (item.isDir && !item.isLink && inside(destination, QString::fromStdString(item.path))) {
            const QString text = FileListTexts(language).t(
                QStringLiteral("intoItself"), {{QStringLiteral("name"), shownName(QString::fromStdString(item.name))}});
            co_await guardFiles([text]() -> QCoro::Task<void> {
                throw std::runtime_error(text.toStdString());
                co_return;
            });
            co_return;
        }
    TransferOrder order;
    order.folder = destination;
    order.folderConnection = filesConnection();
    order.sources = pathsOf(targets);
    order.sourceConnection = filesConnection();
    order.move = true;
    co_await transferFiles(order);
    if (alive) co_await refreshQuietly();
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
                const QString text = FileListTexts(filesLanguage())
                                         .t(QStringLiteral("intoItself"),
                                            {{QStringLiteral("name"), shownName(lastPathPart(path))}});
                co_await guardFiles([text]() -> QCoro::Task<void> {
                    throw std::runtime_error(text.toStdString());
                    co_return;
                });
                co_return;
            }
    }
    TransferOrder order;
    order.folder = *folder;
    order.folderConnection = filesConnection();
    order.sources = entry->paths;
    order.sourceConnection = entry->connection;
    order.move = moving;
    order.keepBoth = sameFolder;
    const bool well = co_await transferFiles(order);
    if (well && moving) FileClipboard::forget();
    if (alive) co_await refreshQuietly();
}

QCoro::Task<void> FileListActions::deleteFiles(FileItems targets)
{
    QPointer<QWidget> alive = filesWidget();
    if (targets.empty() || !alive) co_return;
    const QString language = filesLanguage();
    const FT ft(language);
    const bool toTrash = filesKind() == FileListKind::sftpPane && filesLocal();
    const bool one = targets.size() == 1;
    const QString n = QString::number(targets.size());
    const QString name = QString::fromStdString(targets.front().name);
    QString title, message;
    if (toTrash) {
        title = ft.t(QStringLiteral("trash"));
        message = one ? ft.t(QStringLiteral("trashOne"), {{QStringLiteral("name"), shownName(name)}})
                      : ft.t(QStringLiteral("trashMany"), {{QStringLiteral("n"), n}});
    } else {
        title = ft.t(QStringLiteral("deleteForever"));
        const std::shared_ptr<vault::Host> host = filesHost();
        const QString place = host ? host->title() : QString();
        message = one
            ? ft.t(QStringLiteral("deleteForeverOne"),
                   {{QStringLiteral("name"), shownName(name)}, {QStringLiteral("place"), place}})
            : ft.t(QStringLiteral("deleteForeverMany"), {{QStringLiteral("n"), n}, {QStringLiteral("place"), place}});
        if (hasFolderNotLink(targets)) message += QLatin1Char(' ') + ft.t(QStringLiteral("withContents"));
    }
    const bool confirmed = co_await kit::dialogs::askYesNo(alive, title, message, title, kit::dialogs::Danger::yes);
    if (!confirmed || !alive) co_return;
    const std::optional<uint64_t> connection = filesConnection();
    co_await guardFiles([this, alive, targets, toTrash, connection]() -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            for (const FileItem &item : targets) {
                const QString path = QString::fromStdString(item.path);
                if (toTrash) {
                    const auto &trash = fileListHooks().moveToTrash;
                    if (!trash) throw std::runtime_error("The trash is not available.");
                    co_await trash(path);
                } else {
                    co_await core::tools::fsDelete(connection, path.toStdString());
                }
                if (!alive) co_return;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (!alive) co_return;
        co_await loadFiles();
        if (failure) std::rethrow_exception(failure);
    });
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
    TransferOrder order;
    order.folder = downloadsFolder();
    order.sources = pathsOf(targets);
    order.sourceConnection = filesConnection();
    const bool well = co_await transferFiles(order);
    if (well && alive) filesToast(FT(filesLanguage()).t(QStringLiteral("savedToDownloads")));
}

QCoro::Task<void> FileListActions::uploadFiles()
{
    QPointer<QWidget> alive = filesWidget();
    if (!alive) co_return;
    QStringList picked;
    try {
        if (const auto &pick = fileListHooks().pickFiles) picked = co_await pick(alive);
        else picked = QFileDialog::getOpenFileNames(alive);
    } catch (const std::exception &e) {
        if (alive)
            filesToast(FileListTexts(filesLanguage())
                           .t(QStringLiteral("failed"), {{QStringLiteral("error"), QString::fromUtf8(e.what())}}));
        co_return;
    }
    if (picked.isEmpty() || !alive) co_return;
    const std::optional<QString> folder = filesFolder();
    if (!folder) co_return;
    TransferOrder order;
    order.folder = *folder;
    order.folderConnection = filesConnection();
    order.sources = picked;
    co_await transferFiles(order);
    if (alive) co_await refreshQuietly();
}

QCoro::Task<void> FileListActions::chmodFiles(FileItems targets)
{
    QPointer<QWidget> alive = filesWidget();
    if (targets.empty() || !alive) co_return;
    const std::optional<uint64_t> connection = filesConnection();
    AccountNames names;
    const bool localPane = filesKind() == FileListKind::sftpPane && filesLocal();
    if (!localPane) names = co_await loadAccountNames(connection);
    if (!alive) co_return;
    const bool changed =
        co_await transfers::showPermissionsDialog(alive, targets, connection, std::move(names), filesLanguage());
    if (!changed || !alive) co_return;
    co_await refreshFiles();
    if (alive && targets.size() > 1)
        filesToast(
            FileListTexts(filesLanguage())
                .t(QStringLiteral("permissionsChanged"), {{QStringLiteral("n"), QString::number(targets.size())}}));
}

QCoro::Task<QString> FileListActions::resolveFolder(QString typed)
{
    QString text = typed.trimmed();
    if (text == QLatin1String("~") || text.startsWith(QLatin1String("~/"))) {
        QPointer<QWidget> alive = filesWidget();
        std::string home;
        try {
            home = co_await core::tools::fsHome(filesConnection());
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
    const std::optional<QString> typed = co_await askFolder(alive, language, title, filesFolder().value_or(QString()),
                                                            ft.t(QStringLiteral("go")));
    if (!typed || !alive) co_return;
    const QString folder = co_await resolveFolder(*typed);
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
    if (!localPane) names = co_await loadAccountNames(filesConnection());
    if (!alive) co_return;
    const QString language = filesLanguage();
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
    co_await showPropertiesDialog(alive, language, shownName(QString::fromStdString(item.name)), std::move(rows));
}

} // namespace files
