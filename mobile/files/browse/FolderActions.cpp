// The folder page's actions on one entry (the entry sheet and its "More" sheet, preview, opening
// in another app, the editor, editing in a terminal, copying the path, rename, delete,
// permissions, duplicate) and the page's new folder and new file.

#include "app/files/service/EditorHooks.h"
#include "app/files/service/FilesService.h"
#include "app/files/transfers/ConflictQuestion.h"
#include "app/kit/QvGlyph.h"
#include "app/kit/Rows.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/Openers.h"
#include "app/sessions/ToolConnections.h"
#include "core_api/ShownText.h"
#include "data/DevicePrefs.h"
#include "data/PrivateFiles.h"
#include "data/ShellQuote.h"
#include "data/editor/TextDocument.h"
#include "data/files/FolderPaths.h"
#include "data/vault/Host.h"
#include "l10n/EditorTexts.h"
#include "l10n/FileTexts.h"
#include "l10n/gen/Texts.h"
#include "mobile/files/browse/BrowseTexts.h"
#include "mobile/files/browse/FolderListing.h"
#include "mobile/files/browse/FolderPage.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneToast.h"
#include "tablet/SplitPane.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>

#include <exception>

namespace mobile::files {

namespace {

constexpr char32_t iconEye = 0xe8f4, iconPencilOutline = 0xe3c9, iconShare = 0xe80d, iconPencil = 0xe254,
                   iconDuplicate = 0xe14d, iconCopyTo = 0xe173, iconFolder = 0xe2c7, iconMore = 0xe5d4,
                   iconClipboard = 0xe14f, iconCode = 0xe86f, iconLock = 0xe897, iconSelect = 0xe86c;

QString qs(const std::string &text) { return QString::fromStdString(text); }

SheetAction sheetAction(const char *value, QString label, kit::AnyIcon::Source icon, const char *key,
                        bool danger = false)
{
    SheetAction action;
    action.value = QString::fromLatin1(value);
    action.label = std::move(label);
    action.icon = icon;
    action.key = QString::fromLatin1(key);
    action.danger = danger;
    return action;
}

bool isSsh(const vault::Host *host) { return host && host->protocol == vault::HostProtocol::ssh; }

void toast(QWidget *context, const QString &text)
{
    if (!context) return;
    ToastRequest request;
    request.text = text;
    PhoneToast::show(context, std::move(request));
}

void removeTree(const QString &folder)
{
    if (!folder.isEmpty()) QDir(folder).removeRecursively();
}

// A temporary folder of its own for one action, owner-only. The process id keeps two running apps
// (and the folders of other users in a shared temporary folder) apart: the ids count from one in
// each process.
QCoro::Task<QString> actionFolder(const QString &prefix)
{
    const QString folder = QDir(QDir::tempPath())
                               .filePath(prefix + QString::number(QCoreApplication::applicationPid()) +
                                         QLatin1Char('-') + QString::number(::files::FilesService::newId()));
    co_return co_await appdata::PrivateFiles::dir(folder);
}

} // namespace

QCoro::Task<void> FolderPage::actions(wire::FileItem entry)
{
    const BrowseTexts texts(_language);
    const l10n::PhT phT(_language);
    FolderSheets *sheets = folderSheets().get();
    const LocalPreviews *previews = localPreviews().get();
    const QString name = qs(entry.name);
    const bool file = !entry.isDir;
    const bool ssh = isSsh(_session->host().get());
    std::vector<SheetAction> first, second, third, fourth;
    if (file && previews && previews->canPreview(name))
        first.push_back(sheetAction("preview", texts.t("preview"), iconEye, "file-preview"));
    if (file && !editor::hasBinaryExtension(name))
        first.push_back(
            sheetAction("editor", editor::ET(_language).t(QStringLiteral("edit")), iconPencilOutline, "file-edit"));
    first.push_back(sheetAction("download", texts.t("download"), kit::QvGlyph::download, "file-download"));
    if (file) first.push_back(sheetAction("open", texts.t("openIn"), iconShare, "file-open-in"));
    second.push_back(sheetAction("rename", texts.t("rename"), iconPencil, "file-rename"));
    second.push_back(sheetAction("duplicate", ::files::FT(_language).t(QStringLiteral("duplicate")), iconDuplicate,
                                 "file-duplicate"));
    if (ssh) {
        second.push_back(sheetAction("copy-to", phT.copyToPlace(), iconCopyTo, "file-copy-to"));
        second.push_back(sheetAction("move-to", phT.moveToPlace(), iconFolder, "file-move-to"));
    }
    third.push_back(sheetAction("more", texts.t("more"), iconMore, "file-more"));
    fourth.push_back(sheetAction("delete", texts.t("delete"), kit::QvGlyph::trash, "file-delete", true));

    std::shared_ptr<bool> life = _life;
    const QString title = ::files::shownName(name);
    std::vector<std::pair<QString, std::vector<SheetAction>>> groups;
    for (auto *group : {&first, &second, &third, &fourth}) groups.emplace_back(QString(), std::move(*group));
    std::vector<SheetAction> sheet = groupedSheet(groups);
    QVariant answer = co_await PhoneDialogs::chooseAction(this, std::move(sheet), title);
    if (!*life) co_return;
    if (answer.toString().toStdString() == "more") {
        std::vector<SheetAction> copy, change, select;
        copy.push_back(sheetAction("copy", texts.t("copyPath"), iconClipboard, "file-copy-path"));
        copy.push_back(sheetAction("copy-shell", ::files::FT(_language).t(QStringLiteral("copyPathShell")), iconCode,
                                   "file-copy-path-shell"));
        if (file && ssh)
            change.push_back(
                sheetAction("edit", l10n::P4(_language).editInTerminal(appdata::DevicePrefs::shared().terminalEditor),
                            iconCode, "file-edit-terminal"));
        change.push_back(sheetAction("chmod", texts.t("editPermissions"), iconLock, "file-chmod"));
        select.push_back(sheetAction("select", texts.t("select"), iconSelect, "file-select"));
        std::vector<std::pair<QString, std::vector<SheetAction>>> more;
        for (auto *group : {&copy, &change, &select}) more.emplace_back(QString(), std::move(*group));
        std::vector<SheetAction> moreSheet = groupedSheet(more);
        answer = co_await PhoneDialogs::chooseAction(this, std::move(moreSheet), title);
        if (!*life) co_return;
    }
    const std::string chosen = answer.toString().toStdString();
    const QString path = qs(entry.path);
    if (chosen == "preview") co_await preview(entry);
    else if (chosen == "editor") co_await openEditor(path);
    else if (chosen == "download") {
        FileItems one(1, entry);
        if (sheets) co_await sheets->download(*this, std::move(one));
        else toast(this, texts.t("notAvailable"));
    } else if (chosen == "open") co_await openIn(entry);
    else if (chosen == "copy") copyPath(path);
    else if (chosen == "copy-shell") copyPath(appdata::shellPath(path));
    else if (chosen == "copy-to" || chosen == "move-to") {
        FileItems one(1, entry);
        const bool move = chosen == "move-to";
        if (sheets) co_await sheets->copyOrMove(*this, std::move(one), move);
        else toast(this, texts.t("notAvailable"));
    } else if (chosen == "duplicate") {
        FileItems one(1, entry);
        co_await duplicate(std::move(one));
    } else if (chosen == "select") setSelecting(true, QSet<QString>{path});
    else if (chosen == "edit") co_await editInTerminal(entry);
    else if (chosen == "rename") co_await rename(entry);
    else if (chosen == "chmod") {
        FileItems one(1, entry);
        co_await permissions(std::move(one));
    } else if (chosen == "delete") co_await remove(entry);
}

QCoro::Task<void> FolderPage::run(std::function<QCoro::Task<void>()> change)
{
    std::shared_ptr<bool> life = _life;
    std::optional<QString> failure;
    try {
        co_await change();
        Haptic::success();
    } catch (const std::exception &e) {
        failure = core::shownError(e);
    }
    if (!*life) co_return;
    // The message stays up while the folder is listed again behind it.
    if (failure) PhoneDialogs::showMessage(this, BrowseTexts(_language).t("couldNotFinish"), *failure);
    co_await load();
}

QCoro::Task<void> FolderPage::newFolder()
{
    const BrowseTexts texts(_language);
    std::shared_ptr<bool> life = _life;
    QPointer<FolderPage> self(this);
    // Arguments of an awaited call are named first: their temporaries would live across the wait.
    const QString title = texts.t("newFolder"), label = texts.t("name"),
                  accept = editor::ET(_language).t(QStringLiteral("create"));
    TextAlert::Validate validate = [self](const QString &name) -> std::optional<QString> {
        return self ? self->nameProblem(name) : std::nullopt;
    };
    const auto answer = co_await PhoneDialogs::askText(this, title, label, QString(), accept, std::move(validate));
    if (!*life || !answer || answer->trimmed().isEmpty()) co_return;
    const std::optional<uint64_t> id = connectionId();
    if (!id) co_return;
    const std::string path = childPath(answer->trimmed()).toStdString();
    std::function<QCoro::Task<void>()> change = [id = *id, path] {
        return ::files::FilesService::makeFolder(id, path);
    };
    co_await run(std::move(change));
}

QCoro::Task<void> FolderPage::newFile()
{
    const editor::ET et(_language);
    std::shared_ptr<bool> life = _life;
    QPointer<FolderPage> self(this);
    const QString title = et.t(QStringLiteral("newFile")), label = BrowseTexts(_language).t("name"),
                  accept = et.t(QStringLiteral("create"));
    TextAlert::Validate validate = [self](const QString &name) -> std::optional<QString> {
        return self ? self->nameProblem(name) : std::nullopt;
    };
    const auto answer = co_await PhoneDialogs::askText(this, title, label, QString(), accept, std::move(validate));
    if (!*life || !answer || answer->trimmed().isEmpty()) co_return;
    if (!::files::phoneEditor().filled()) {
        toast(this, editor::editorUnavailableText(_language));
        co_return;
    }
    std::optional<QString> failure;
    const QString path = childPath(answer->trimmed());
    try {
        co_await showEditor(path, true);
    } catch (const std::exception &e) {
        failure = core::shownError(e);
    }
    const QString couldNot = BrowseTexts(_language).t("couldNotFinish");
    if (failure && *life) co_await PhoneDialogs::showMessage(this, couldNot, *failure);
}

QCoro::Task<void> FolderPage::openEditor(QString path)
{
    if (!::files::phoneEditor().filled()) {
        toast(this, editor::editorUnavailableText(_language));
        co_return;
    }
    co_await showEditor(path, false);
}

QCoro::Task<void> FolderPage::showEditor(QString path, bool create)
{
    const std::optional<uint64_t> id = connectionId();
    if (!id) co_return;
    ::files::EditTarget target;
    target.connection = *id;
    target.path = path;
    target.production = production();
    const auto &host = _session->host();
    target.hostId = host ? host->id : QString();
    target.serverLabel = host ? host->title() : QString();
    // Inside the split pane the editor opens in the pane; elsewhere over the whole window.
    tablet::SplitPane *split = tablet::SplitPane::current();
    const bool inSplit = split && split->filesShown() && split->session() == _session.get();
    std::shared_ptr<bool> life = _life;
    QPointer<FolderPage> self(this);
    std::function<void()> afterSave = [self] {
        if (self) self->load();
    };
    std::function<void()> toTerminal;
    if (host && host->isSsh())
        toTerminal = [self, path] {
            if (self) self->terminalFor(path);
        };
    ::files::PhoneEditor *editor = ::files::phoneEditor().get();
    if (!editor) co_return;
    const bool rootNavigator = !inSplit;
    if (create) {
        co_await editor->create(this, target, afterSave, toTerminal, rootNavigator);
        Haptic::success();
    } else {
        co_await editor->open(this, target, afterSave, toTerminal, rootNavigator);
    }
    if (*life) co_await load();
}

QCoro::Task<void> FolderPage::editInTerminal(wire::FileItem entry)
{
    std::vector<SheetAction> editors;
    for (const char *editor : {"vi", "nano", "$EDITOR"}) {
        SheetAction action;
        action.label = QString::fromLatin1(editor);
        action.value = action.label;
        action.key = QStringLiteral("editor-") + action.label;
        editors.push_back(action);
    }
    std::shared_ptr<bool> life = _life;
    const QString title = l10n::P4(_language).editWith(), message = ::files::shownName(qs(entry.name));
    const QVariant answer = co_await PhoneDialogs::chooseAction(this, std::move(editors), title, message);
    if (!*life || !answer.isValid()) co_return;
    const QString editor = answer.toString();
    appdata::DevicePrefs::shared().change([&](appdata::DevicePrefs &prefs) { prefs.terminalEditor = editor; });
    app::TerminalTab *tab = _openers.editInTerminal(_session->host(), qs(entry.path), editor);
    if (tab && *life)
        if (auto *terminal = hosts::terminalOpening().get()) terminal->open(this, _tabs, tab);
}

void FolderPage::copyPath(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    Haptic::success();
    toast(this, BrowseTexts(_language).t("copied"));
}

QCoro::Task<void> FolderPage::rename(wire::FileItem entry)
{
    const BrowseTexts texts(_language);
    const QString name = qs(entry.name);
    std::shared_ptr<bool> life = _life;
    QPointer<FolderPage> self(this);
    const QString title = texts.t("rename"), label = texts.t("name");
    TextAlert::Validate validate = [self, name](const QString &typed) -> std::optional<QString> {
        return self ? self->nameProblem(typed, name) : std::nullopt;
    };
    const auto answer = co_await PhoneDialogs::askText(this, title, label, name, title, std::move(validate));
    if (!*life || !answer) co_return;
    const QString trimmed = answer->trimmed();
    if (trimmed.isEmpty() || trimmed == name) co_return;
    const std::optional<uint64_t> id = connectionId();
    if (!id) co_return;
    const std::string from = entry.path;
    const std::string to = childPath(trimmed).toStdString();
    std::function<QCoro::Task<void>()> change = [id = *id, from, to] {
        return ::files::FilesService::rename(id, from, to);
    };
    co_await run(std::move(change));
}

QCoro::Task<void> FolderPage::remove(wire::FileItem entry)
{
    const BrowseTexts texts(_language);
    std::shared_ptr<bool> life = _life;
    const QString question = texts.t("deleteAsk", {{QStringLiteral("name"), ::files::shownName(qs(entry.name))}});
    const QString title = texts.t("delete");
    const bool confirmed = co_await PhoneDialogs::confirmRemove(this, title, question);
    if (!*life || !confirmed) co_return;
    const std::optional<uint64_t> id = connectionId();
    if (!id) co_return;
    const std::string path = entry.path;
    // The core removes a link itself, never what it points to.
    std::function<QCoro::Task<void>()> change = [id = *id, path] { return ::files::FilesService::remove(id, path); };
    co_await run(std::move(change));
}

QCoro::Task<void> FolderPage::permissions(FileItems entries)
{
    FolderSheets *sheets = folderSheets().get();
    const std::optional<uint64_t> id = connectionId();
    if (!sheets || !id) {
        toast(this, BrowseTexts(_language).t("notAvailable"));
        co_return;
    }
    std::shared_ptr<bool> life = _life;
    const uint64_t connection = *id;
    const bool applied = co_await sheets->permissions(this, connection, std::move(entries));
    if (applied && *life) co_await load();
}

QCoro::Task<void> FolderPage::duplicate(FileItems entries)
{
    if (entries.empty() || !_path) co_return;
    const std::optional<uint64_t> id = connectionId();
    if (!id) co_return;
    const QString title = entries.size() == 1 ? qs(entries.front().name)
                                              : l10n::PT(_language).itemsCount(QString::number(entries.size()));
    QStringList sources;
    for (const wire::FileItem &entry : entries) sources << qs(entry.path);
    transfers::RunOptions options;
    // Every conflict keeps both: the copies land beside the originals under free names.
    options.ask = [](QString) -> QCoro::Task<transfers::ConflictReply> {
        co_return transfers::ConflictReply{transfers::answerKeepBoth, true};
    };
    std::shared_ptr<bool> life = _life;
    const QString where = _session->host() ? _session->host()->title(_language) : QString();
    const bool ok = co_await transfers::runTransfer(_tools, *_path, id, title, sources, where, id, false,
                                                    std::move(options));
    if (!*life) co_return;
    if (ok) {
        Haptic::success();
    } else {
        Haptic::error();
        toast(this, BrowseTexts(_language).t("couldNotFinish"));
    }
    co_await load();
}

QCoro::Task<void> FolderPage::preview(wire::FileItem entry)
{
    if (_previewing) co_return;
    _previewing = true;
    std::shared_ptr<bool> life = _life;
    QPointer<FolderPage> self(this);
    QString folder;
    try {
        const QString prefix = QStringLiteral("preview-");
        folder = co_await actionFolder(prefix);
    } catch (...) {
        if (*life) _previewing = false;
        throw;
    }
    if (!*life) {
        removeTree(folder);
        co_return;
    }
    const QString name = qs(entry.name);
    const QString language = _language;
    app::OpenVault *controller = &_vault;
    const bool started = _session->start(
        folder,
        [self, life, folder, name, language, controller](int64_t copied, QStringList failures, bool cancelled, bool) {
            if (!cancelled && copied > 0) {
                appdata::PrivateFiles::tightenTree(folder);
                const QString local = ::files::joinPath(folder, name);
                [](QPointer<FolderPage> self, std::shared_ptr<bool> life, QString folder,
                   QString local) -> QCoro::Task<void> {
                    try {
                        bool shown = false;
                        if (auto *previews = localPreviews().get()) shown = co_await previews->show(local);
                        if (!shown && self && *life) co_await self->share(local);
                    } catch (const std::exception &) { }
                    removeTree(folder);
                    if (self && *life) self->_previewing = false;
                }(self, life, folder, local);
                return;
            }
            removeTree(folder);
            if (!failures.isEmpty()) {
                if (QWidget *context = frontContext(*controller)) {
                    Haptic::error();
                    toast(context,
                          BrowseTexts(language).t(
                              "failed", {{QStringLiteral("error"), core::shownFromServer(failures.front())}}));
                }
            }
            if (self && *life) self->_previewing = false;
        },
        {qs(entry.path)}, false,
        [self, life, folder] {
            removeTree(folder);
            if (self && *life) self->_previewing = false;
        });
    if (!started) {
        removeTree(folder);
        _previewing = false;
    }
}

QCoro::Task<void> FolderPage::openIn(wire::FileItem entry)
{
    if (!shareSheet().filled()) {
        toast(this, BrowseTexts(_language).t("notAvailable"));
        co_return;
    }
    std::shared_ptr<bool> life = _life;
    QPointer<FolderPage> self(this);
    const QString prefix = QStringLiteral("open-in-");
    const QString folder = co_await actionFolder(prefix);
    if (!*life) {
        removeTree(folder);
        co_return;
    }
    const QString name = qs(entry.name);
    const QString language = _language;
    app::OpenVault *controller = &_vault;
    const bool started = _session->start(
        folder,
        [self, folder, name, language, controller](int64_t copied, QStringList failures, bool cancelled, bool) {
            if (!cancelled && copied > 0) {
                Haptic::success();
                appdata::PrivateFiles::tightenTree(folder);
                [](app::OpenVault *controller, QString folder, QString local) -> QCoro::Task<void> {
                    try {
                        if (auto *sheet = shareSheet().get()) {
                            QWidget *context = frontContext(*controller);
                            co_await sheet->share(context, local);
                        }
                    } catch (const std::exception &) { }
                    removeTree(folder);
                }(controller, folder, ::files::joinPath(folder, name));
                return;
            }
            removeTree(folder);
            if (!failures.isEmpty()) {
                Haptic::error();
                toast(frontContext(*controller),
                      BrowseTexts(language).t("failed",
                                              {{QStringLiteral("error"), core::shownFromServer(failures.front())}}));
            }
        },
        {qs(entry.path)}, false);
    if (!started) removeTree(folder);
}

QCoro::Task<void> FolderPage::share(QString localPath)
{
    QWidget *context = frontContext(_vault);
    ShareSheet *sheet = shareSheet().get();
    if (!sheet) {
        toast(context, BrowseTexts(_language).t("notAvailable"));
        co_return;
    }
    QPointer<QWidget> shown(context);
    std::optional<QString> failure;
    try {
        co_await sheet->share(context, localPath);
    } catch (const std::exception &e) {
        failure = core::shownError(e);
    }
    if (failure && shown && shown->isVisible()) {
        const QString title = BrowseTexts(_language).t("couldNotFinish");
        co_await PhoneDialogs::showMessage(shown, title, *failure);
    }
}

} // namespace mobile::files
