// The folder page's actions on one entry (the entry sheet and its "More" sheet, preview, opening
// in another app, the editor, editing in a terminal, copying the path, rename, delete,
// permissions, duplicate) and the page's new folder and new file.

#include "app/kit/QvGlyph.h"
#include "app/kit/Rows.h"
#include "app/sessions/AppController.h"
#include "core_api/modules/Tools.h"
#include "data/DevicePrefs.h"
#include "data/PrivateFiles.h"
#include "data/ShellQuote.h"
#include "data/vault/Host.h"
#include "l10n/gen/Texts.h"
#include "mobile/files/browse/BrowseTexts.h"
#include "mobile/files/browse/FolderListing.h"
#include "mobile/files/browse/FolderPage.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneToast.h"

#include <QClipboard>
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

// A temporary folder of its own for one action, owner-only.
QCoro::Task<QString> actionFolder(const QString &prefix)
{
    const QString folder = QDir(QDir::tempPath()).filePath(prefix + QString::number(core::tools::newToolId()));
    co_return co_await appdata::PrivateFiles::dir(folder);
}

} // namespace

QCoro::Task<void> FolderPage::actions(wire::FileItem entry)
{
    const BrowseTexts texts(_language);
    const l10n::PhT phT(_language);
    const auto &hooks = folderPageHooks();
    const QString name = qs(entry.name);
    const bool file = !entry.isDir;
    const bool ssh = isSsh(_session->host().get());
    std::vector<SheetAction> first, second, third, fourth;
    if (file && hooks.canPreviewName && hooks.canPreviewName(name))
        first.push_back(sheetAction("preview", texts.t("preview"), iconEye, "file-preview"));
    if (file && !(hooks.hasBinaryExtension && hooks.hasBinaryExtension(name)))
        first.push_back(sheetAction("editor", texts.t("editorEdit"), iconPencilOutline, "file-edit"));
    first.push_back(sheetAction("download", texts.t("download"), kit::QvGlyph::download, "file-download"));
    if (file) first.push_back(sheetAction("open", texts.t("openIn"), iconShare, "file-open-in"));
    second.push_back(sheetAction("rename", texts.t("rename"), iconPencil, "file-rename"));
    second.push_back(sheetAction("duplicate", texts.t("duplicate"), iconDuplicate, "file-duplicate"));
    if (ssh) {
        second.push_back(sheetAction("copy-to", phT.copyToPlace(), iconCopyTo, "file-copy-to"));
        second.push_back(sheetAction("move-to", phT.moveToPlace(), iconFolder, "file-move-to"));
    }
    third.push_back(sheetAction("more", texts.t("more"), iconMore, "file-more"));
    fourth.push_back(sheetAction("delete", texts.t("delete"), kit::QvGlyph::trash, "file-delete", true));

    std::shared_ptr<bool> life = _life;
    const QString title = listing::shownName(name);
    std::vector<std::pair<QString, std::vector<SheetAction>>> groups;
    for (auto *group : {&first, &second, &third, &fourth}) groups.emplace_back(QString(), std::move(*group));
    std::vector<SheetAction> sheet = groupedSheet(groups);
    QVariant answer = co_await PhoneDialogs::chooseAction(this, std::move(sheet), title);
    if (!*life) co_return;
    if (answer.toString().toStdString() == "more") {
        std::vector<SheetAction> copy, change, select;
        copy.push_back(sheetAction("copy", texts.t("copyPath"), iconClipboard, "file-copy-path"));
        copy.push_back(sheetAction("copy-shell", texts.t("copyPathShell"), iconCode, "file-copy-path-shell"));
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
        if (hooks.download) co_await hooks.download(*this, FileItems(1, entry));
        else toast(this, texts.t("notAvailable"));
    } else if (chosen == "open") co_await openIn(entry);
    else if (chosen == "copy") copyPath(path);
    else if (chosen == "copy-shell") copyPath(appdata::ShellQuote::quote(path));
    else if (chosen == "copy-to" || chosen == "move-to") {
        if (hooks.copyOrMove) co_await hooks.copyOrMove(*this, FileItems(1, entry), chosen == "move-to");
        else toast(this, texts.t("notAvailable"));
    } else if (chosen == "duplicate") co_await duplicate(FileItems(1, entry));
    else if (chosen == "select") setSelecting(true, QSet<QString>{path});
    else if (chosen == "edit") co_await editInTerminal(entry);
    else if (chosen == "rename") co_await rename(entry);
    else if (chosen == "chmod") co_await permissions(FileItems(1, entry));
    else if (chosen == "delete") co_await remove(entry);
}

QCoro::Task<void> FolderPage::run(std::function<QCoro::Task<void>()> change)
{
    std::shared_ptr<bool> life = _life;
    std::optional<QString> failure;
    try {
        co_await change();
        Haptic::success();
    } catch (const std::exception &e) {
        failure = kit::widgets::cleanError(e);
    }
    if (!*life) co_return;
    if (failure) {
        const BrowseTexts texts(_language);
        co_await PhoneDialogs::showMessage(this, texts.t("couldNotFinish"), *failure);
        if (!*life) co_return;
    }
    co_await load();
}

QCoro::Task<void> FolderPage::newFolder()
{
    const BrowseTexts texts(_language);
    std::shared_ptr<bool> life = _life;
    QPointer<FolderPage> self(this);
    const auto answer = co_await PhoneDialogs::askText(this, texts.t("newFolder"), texts.t("name"), QString(),
                                                       texts.t("create"),
                                                       [self](const QString &name) -> std::optional<QString> {
                                                           return self ? self->nameProblem(name) : std::nullopt;
                                                       });
    if (!*life || !answer || answer->trimmed().isEmpty()) co_return;
    const std::optional<uint64_t> id = connectionId();
    if (!id) co_return;
    const std::string path = childPath(answer->trimmed()).toStdString();
    co_await run([id, path]() -> QCoro::Task<void> { co_await core::tools::fsMkdir(*id, path); });
}

QCoro::Task<void> FolderPage::newFile()
{
    const BrowseTexts texts(_language);
    if (const auto &make = folderPageHooks().newFile) {
        co_await make(*this);
        co_return;
    }
    co_await PhoneDialogs::showMessage(this, texts.t("editorMissing"));
}

QCoro::Task<void> FolderPage::openEditor(QString path)
{
    if (const auto &open = folderPageHooks().openEditor) {
        co_await open(*this, path);
        co_return;
    }
    co_await PhoneDialogs::showMessage(this, BrowseTexts(_language).t("editorMissing"));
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
    const QVariant answer = co_await PhoneDialogs::chooseAction(
        this, std::move(editors), l10n::P4(_language).editWith(), listing::shownName(qs(entry.name)));
    if (!*life || !answer.isValid()) co_return;
    const QString editor = answer.toString();
    appdata::DevicePrefs::shared().change([&](appdata::DevicePrefs &prefs) { prefs.terminalEditor = editor; });
    app::TerminalTab *tab = _controller.editInTerminal(_session->host(), qs(entry.path), editor);
    if (tab && *life)
        if (const auto &openTerminal = folderPageHooks().openTerminal) openTerminal(this, _controller, tab);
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
    const auto answer = co_await PhoneDialogs::askText(this, texts.t("rename"), texts.t("name"), name,
                                                       texts.t("rename"),
                                                       [self, name](const QString &typed) -> std::optional<QString> {
                                                           return self ? self->nameProblem(typed, name) : std::nullopt;
                                                       });
    if (!*life || !answer) co_return;
    const QString trimmed = answer->trimmed();
    if (trimmed.isEmpty() || trimmed == name) co_return;
    const std::optional<uint64_t> id = connectionId();
    if (!id) co_return;
    const std::string from = entry.path;
    const std::string to = childPath(trimmed).toStdString();
    co_await run([id, from, to]() -> QCoro::Task<void> { co_await core::tools::fsRename(*id, from, to); });
}

QCoro::Task<void> FolderPage::remove(wire::FileItem entry)
{
    const BrowseTexts texts(_language);
    std::shared_ptr<bool> life = _life;
    const QString question = texts.t("deleteAsk", {{QStringLiteral("name"), listing::shownName(qs(entry.name))}});
    const bool confirmed = co_await PhoneDialogs::confirmRemove(this, texts.t("delete"), question);
    if (!*life || !confirmed) co_return;
    const std::optional<uint64_t> id = connectionId();
    if (!id) co_return;
    const std::string path = entry.path;
    // The core removes a link itself, never what it points to.
    co_await run([id, path]() -> QCoro::Task<void> { co_await core::tools::fsDelete(*id, path); });
}

QCoro::Task<void> FolderPage::permissions(FileItems entries)
{
    const auto &sheet = folderPageHooks().permissions;
    const std::optional<uint64_t> id = connectionId();
    if (!sheet || !id) {
        toast(this, BrowseTexts(_language).t("notAvailable"));
        co_return;
    }
    std::shared_ptr<bool> life = _life;
    const bool applied = co_await sheet(this, *id, std::move(entries));
    if (applied && *life) co_await load();
}

QCoro::Task<void> FolderPage::duplicate(FileItems entries)
{
    if (entries.empty() || !_path) co_return;
    const std::optional<uint64_t> id = connectionId();
    if (!id) co_return;
    TransferRequest request;
    request.targetFolder = *_path;
    request.targetConnection = id;
    request.title = entries.size() == 1 ? qs(entries.front().name)
                                        : l10n::PT(_language).itemsCount(QString::number(entries.size()));
    for (const wire::FileItem &entry : entries) request.sources << qs(entry.path);
    request.where = _session->host() ? _session->host()->title() : QString();
    request.sourceConnection = id;
    StartedTransfer started;
    if (const auto &hook = browseHooks().startTransfer) {
        started = hook(_controller, request);
    } else {
        const uint64_t toolId = core::tools::newToolId();
        started.toolId = toolId;
        std::vector<std::string> sources;
        for (const QString &source : request.sources) sources.push_back(source.toStdString());
        started.events = core::tools::fsTransfer(toolId, id, sources, id, request.targetFolder.toStdString(), false);
    }
    // Every conflict keeps both: the copies land beside the originals under free names.
    std::shared_ptr<bool> life = _life;
    QPointer<FolderPage> self(this);
    const QString language = _language;
    app::AppController *controller = &_controller;
    started.events.listen(
        this,
        [self, life, language, controller](const wire::TransferEvent &event) {
            if (const auto *conflict = std::get_if<wire::TransferEventConflict>(&event)) {
                core::tools::fsAnswerConflict(conflict->requestId, 2, true);
                return;
            }
            const auto *done = std::get_if<wire::TransferEventDone>(&event);
            const auto *failed = std::get_if<wire::TransferEventFailed>(&event);
            if ((!done && !failed) || !*life || !self) return;
            if (done && done->failures.empty() && !done->cancelled) {
                Haptic::success();
            } else {
                Haptic::error();
                toast(self, BrowseTexts(language).t("couldNotFinish"));
            }
            self->load();
            Q_UNUSED(controller);
        },
        [self, life, language](std::exception_ptr) {
            if (!*life || !self) return;
            Haptic::error();
            toast(self, BrowseTexts(language).t("couldNotFinish"));
            self->load();
        });
    co_return;
}

QCoro::Task<void> FolderPage::preview(wire::FileItem entry)
{
    if (_previewing) co_return;
    _previewing = true;
    std::shared_ptr<bool> life = _life;
    QPointer<FolderPage> self(this);
    QString folder;
    try {
        folder = co_await actionFolder(QStringLiteral("preview-"));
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
    app::AppController *controller = &_controller;
    const bool started = _session->start(
        folder,
        [self, life, folder, name, language, controller](int64_t copied, QStringList failures, bool cancelled, bool) {
            if (!cancelled && copied > 0) {
                appdata::PrivateFiles::tightenTree(folder);
                const QString local = folder + QLatin1Char('/') + name;
                [](QPointer<FolderPage> self, std::shared_ptr<bool> life, QString folder,
                   QString local) -> QCoro::Task<void> {
                    try {
                        bool shown = false;
                        if (const auto &show = folderPageHooks().previewLocalFile) shown = co_await show(local);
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
                              "failed", {{QStringLiteral("error"), kit::widgets::cleanError(failures.front())}}));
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
    std::shared_ptr<bool> life = _life;
    QPointer<FolderPage> self(this);
    const QString folder = co_await actionFolder(QStringLiteral("open-in-"));
    if (!*life) {
        removeTree(folder);
        co_return;
    }
    const QString name = qs(entry.name);
    const QString language = _language;
    app::AppController *controller = &_controller;
    const bool started = _session->start(
        folder,
        [self, folder, name, language, controller](int64_t copied, QStringList failures, bool cancelled, bool) {
            if (!cancelled && copied > 0) {
                Haptic::success();
                appdata::PrivateFiles::tightenTree(folder);
                [](app::AppController *controller, QString folder, QString local) -> QCoro::Task<void> {
                    try {
                        if (const auto &share = folderPageHooks().share)
                            co_await share(frontContext(*controller), local);
                    } catch (const std::exception &) { }
                    removeTree(folder);
                }(controller, folder, folder + QLatin1Char('/') + name);
                return;
            }
            removeTree(folder);
            if (!failures.isEmpty()) {
                Haptic::error();
                toast(frontContext(*controller),
                      BrowseTexts(language).t("failed",
                                              {{QStringLiteral("error"), kit::widgets::cleanError(failures.front())}}));
            }
        },
        {qs(entry.path)}, false);
    if (!started) removeTree(folder);
}

QCoro::Task<void> FolderPage::share(QString localPath)
{
    QWidget *context = frontContext(_controller);
    const auto &share = folderPageHooks().share;
    if (!share) {
        toast(context, BrowseTexts(_language).t("notAvailable"));
        co_return;
    }
    QPointer<QWidget> shown(context);
    std::optional<QString> failure;
    try {
        co_await share(context, localPath);
    } catch (const std::exception &e) {
        failure = kit::widgets::cleanError(e);
    }
    if (failure && shown && shown->isVisible())
        co_await PhoneDialogs::showMessage(shown, BrowseTexts(_language).t("couldNotFinish"), *failure);
}

} // namespace mobile::files
