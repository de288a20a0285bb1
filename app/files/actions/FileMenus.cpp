// The files menu of the desktop file lists: its lines, the menu built from them, where it opens,
// and what each line's value does.

#include "app/files/actions/FileClipboard.h"
#include "app/files/actions/FileListActions.h"
#include "app/files/actions/FileListInternal.h"
#include "app/files/actions/FileListTexts.h"
#include "app/sessions/Openers.h"
#include "app/workspace/DesktopMenu.h"
#include "data/DevicePrefs.h"
#include "data/ShellQuote.h"
#include "data/vault/Host.h"
#include "l10n/EditorTexts.h"
#include "l10n/FileTexts.h"
#include "l10n/gen/Texts.h"

#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace files {

namespace {

FileMenuLine line(QString value, QString label, std::optional<QString> keys = std::nullopt)
{
    FileMenuLine l;
    l.value = std::move(value);
    l.label = std::move(label);
    l.keys = std::move(keys);
    return l;
}

FileMenuLine more(FileMenuLine l)
{
    l.more = true;
    return l;
}

void append(std::vector<FileMenuLine> &to, std::vector<FileMenuLine> lines)
{
    to.insert(to.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
}

QString entryKey(const QString &prefix, const QString &value)
{
    if (value.startsWith(QLatin1String("edit:"))) return prefix + QStringLiteral("-edit-") + value.mid(5);
    return prefix + QLatin1Char('-') + value;
}

} // namespace

std::vector<FileMenuLine> FileListActions::fileLines(const FileItem *item, const FileItems &targets) const
{
    auto *self = const_cast<FileListActions *>(this);
    const QString language = filesLanguage();
    const FileListTexts texts(language);
    const FT ft(language);
    const editor::ET et(language);
    const bool local = filesLocal();
    const bool sftp = filesKind() == FileListKind::sftpPane;
    const std::shared_ptr<vault::Host> host = filesHost();
    const bool sshHost = host && host->isSsh();
    std::vector<FileMenuLine> lines;

    FileMenuLine paste = line(QStringLiteral("paste"), texts.t(QStringLiteral("paste")), QStringLiteral("Ctrl+V"));
    paste.enabled = FileClipboard::holds();

    if (!item) {
        lines.push_back(line(QStringLiteral("new-folder"), texts.t(QStringLiteral("newFolder"))));
        if (!local) {
            lines.push_back(line(QStringLiteral("new-file"), et.t(QStringLiteral("newFile"))));
            lines.push_back(line(QStringLiteral("upload"), texts.t(QStringLiteral("upload"))));
        }
        lines.push_back(paste);
        lines.push_back(FileMenuLine::separator());
        lines.push_back(
            line(QStringLiteral("go-to"), ft.t(QStringLiteral("goToFolder")), QStringLiteral("Ctrl+Shift+G")));
        lines.push_back(line(QStringLiteral("copy-path"), texts.t(QStringLiteral("copyPath"))));
        lines.push_back(line(QStringLiteral("copy-path-shell"), ft.t(QStringLiteral("copyPathShell"))));
        append(lines, self->ownLines(nullptr, {}));
        if (sftp && !local && sshHost)
            lines.push_back(line(QStringLiteral("terminal"), ft.t(QStringLiteral("openTerminal"))));
        lines.push_back(FileMenuLine::separator());
        lines.push_back(line(QStringLiteral("refresh"), texts.t(QStringLiteral("refresh")), QStringLiteral("Ctrl+R")));
        return lines;
    }

    const bool one = targets.size() == 1;
    const bool oneFile = one && !targets.front().isDir;
    const bool oneFolder = one && targets.front().isDir;
    if (oneFile && !local) lines.push_back(line(QStringLiteral("edit"), et.t(QStringLiteral("edit"))));
    if (sftp ? one : oneFolder)
        lines.push_back(line(QStringLiteral("open"), texts.t(QStringLiteral("open")), QStringLiteral("Alt+Down")));
    append(lines, self->ownTopLines(item, targets));
    lines.push_back(FileMenuLine::separator());
    lines.push_back(line(QStringLiteral("copy"), texts.t(QStringLiteral("copy")), QStringLiteral("Ctrl+C")));
    lines.push_back(paste);
    lines.push_back(line(QStringLiteral("duplicate"), ft.t(QStringLiteral("duplicate")), QStringLiteral("Ctrl+D")));
    lines.push_back(line(QStringLiteral("move-to"), ft.t(QStringLiteral("moveTo"))));
    if (one) lines.push_back(line(QStringLiteral("rename"), texts.t(QStringLiteral("rename")), QStringLiteral("F2")));
    lines.push_back(FileMenuLine::separator());
    if (one) lines.push_back(line(QStringLiteral("copy-path"), texts.t(QStringLiteral("copyPath"))));
    lines.push_back(more(line(QStringLiteral("copy-path-shell"), ft.t(QStringLiteral("copyPathShell")))));
    append(lines, self->ownLines(item, targets));
    if (sftp && oneFolder && !local && sshHost)
        lines.push_back(more(line(QStringLiteral("terminal"), ft.t(QStringLiteral("openTerminal")))));
    if (oneFile && !local && sshHost) {
        const l10n::P4 p4(language);
        for (const QString &editor : {QStringLiteral("vi"), QStringLiteral("nano"), QStringLiteral("$EDITOR")})
            lines.push_back(more(line(QStringLiteral("edit:") + editor, p4.editInTerminal(editor))));
    }
    lines.push_back(FileMenuLine::separator());
    if (!local) lines.push_back(line(QStringLiteral("download"), texts.t(QStringLiteral("download"))));
    lines.push_back(more(line(
        QStringLiteral("chmod"),
        one ? texts.t(QStringLiteral("editPermissions"))
            : texts.t(QStringLiteral("permissionsFor"), {{QStringLiteral("n"), QString::number(targets.size())}}))));
    if (one)
        lines.push_back(
            line(QStringLiteral("properties"), ft.t(QStringLiteral("properties")), QStringLiteral("Ctrl+I")));
    lines.push_back(FileMenuLine::separator());
    FileMenuLine remove = line(QStringLiteral("delete"),
                               sftp && local ? ft.t(QStringLiteral("trash")) : texts.t(QStringLiteral("delete")),
                               QStringLiteral("Delete"));
    remove.danger = true;
    lines.push_back(remove);
    return lines;
}

workspace::DeskEntries fileMenuEntries(const std::vector<FileMenuLine> &lines, const QString &prefix,
                                       const QString &moreLabel, const std::function<void(const QString &)> &choose)
{
    // Groups between separators; the "more" lines of each group form groups of their own.
    std::vector<std::vector<FileMenuLine>> groups(1), moreGroups;
    for (const FileMenuLine &l : lines) {
        if (l.isSeparator()) groups.emplace_back();
        else groups.back().push_back(l);
    }
    for (auto &group : groups) {
        std::vector<FileMenuLine> moved;
        std::erase_if(group, [&](const FileMenuLine &l) {
            if (!l.more) return false;
            moved.push_back(l);
            return true;
        });
        if (!moved.empty()) moreGroups.push_back(std::move(moved));
    }
    std::erase_if(groups, [](const auto &group) { return group.empty(); });

    auto entryOf = [&](const FileMenuLine &l) {
        workspace::DeskMenuItem item;
        item.label = l.label;
        item.shortcut = l.keys.value_or(QString());
        item.enabled = l.enabled;
        item.danger = l.danger;
        item.key = entryKey(prefix, l.value);
        item.onPressed = [choose, value = l.value] { choose(value); };
        return workspace::DeskMenuEntry(item);
    };
    std::vector<workspace::DeskEntries> built;
    for (const auto &group : groups) {
        workspace::DeskEntries entries;
        for (const FileMenuLine &l : group) entries.push_back(entryOf(l));
        built.push_back(std::move(entries));
    }
    if (!moreGroups.empty()) {
        workspace::DeskSubmenu sub;
        sub.label = moreLabel;
        sub.key = prefix + QStringLiteral("-more");
        for (size_t g = 0; g < moreGroups.size(); ++g) {
            if (g > 0) sub.children.push_back(workspace::DeskMenuDivider{});
            for (const FileMenuLine &l : moreGroups[g]) sub.children.push_back(entryOf(l));
        }
        auto onlyDanger = [](const std::vector<FileMenuLine> &group) {
            return std::all_of(group.begin(), group.end(), [](const FileMenuLine &l) { return l.danger; });
        };
        if (built.empty()) built.push_back({sub});
        else if (built.size() >= 2 && onlyDanger(groups.back())) built[built.size() - 2].push_back(sub);
        else built.back().push_back(sub);
    }
    workspace::DeskEntries menu;
    for (size_t g = 0; g < built.size(); ++g) {
        if (g > 0) menu.push_back(workspace::DeskMenuDivider{});
        for (auto &entry : built[g]) menu.push_back(std::move(entry));
    }
    return menu;
}

void FileListActions::showFilesMenu(QPoint windowPosition, const FileItem *item)
{
    QWidget *host = filesWidget();
    if (!host) return;
    std::optional<FileItem> chosen;
    FileItems targets;
    if (item) {
        chosen = *item;
        if (!fileSelection().contains(QString::fromStdString(item->path)))
            selectOnly(QString::fromStdString(item->path));
        targets = targetsOf(*chosen);
    }
    const std::vector<FileMenuLine> lines = fileLines(chosen ? &*chosen : nullptr, targets);
    QPointer<QWidget> alive = host;
    auto choose = [this, alive, chosen, targets](const QString &value) {
        if (alive) runFileAction(value, chosen, targets);
    };
    const QPoint global = host->window()->mapToGlobal(windowPosition);
    workspace::showDeskMenu(
        host, global,
        fileMenuEntries(lines, menuKeyPrefix(), FileListTexts(filesLanguage()).t(QStringLiteral("more")), choose));
}

void FileListActions::showActionsMenu(QWidget *button)
{
    QWidget *host = filesWidget();
    if (!host) return;
    QPoint at(0, 0);
    if (button) at = button->mapTo(button->window(), QPoint(0, button->height()));
    const FileItems selected = selectedFiles();
    if (selected.empty()) showFilesMenu(at, nullptr);
    else showFilesMenu(at, &selected.front());
}

namespace {

// Notes every press in the list and, for a secondary press, opens the folder menu once the row
// under it (if any) has had its say.
class FolderMenuFilter final : public QObject {
public:
    FolderMenuFilter(QWidget *list, std::function<void(const QMouseEvent *)> pressed)
        : QObject(nullptr), _list(list), _pressed(std::move(pressed))
    {
        list->installEventFilter(this);
    }
    ~FolderMenuFilter() override
    {
        if (_list) _list->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress) _pressed(static_cast<QMouseEvent *>(event));
        return false;
    }

private:
    QPointer<QWidget> _list;
    std::function<void(const QMouseEvent *)> _pressed;
};

} // namespace

void FileListActions::folderMenuArea(QWidget *list, std::function<bool()> enabled)
{
    _areaFilters.push_back(new FolderMenuFilter(list, [this, list, enabled](const QMouseEvent *event) {
        const uint64_t pointer = filesPointerOf(event);
        _areaPointer = pointer;
        if (event->button() != Qt::RightButton) return;
        const QPoint at = list->mapTo(list->window(), event->position().toPoint());
        QPointer<QWidget> alive = filesWidget();
        // The row's handler runs after this filter; decide once it has.
        QTimer::singleShot(0, alive, [this, alive, pointer, at, enabled] {
            if (!alive || _rowPointer == pointer) return;
            if (enabled && !enabled()) return;
            showFilesMenu(at, nullptr);
        });
    }));
}

QCoro::Task<void> FileListActions::runFileAction(QString value, std::optional<FileItem> item, FileItems targets)
{
    const FileItem *it = item ? &*item : nullptr;
    const std::shared_ptr<vault::Host> host = filesHost();
    if (value.startsWith(QLatin1String("edit:")) && it && host) {
        const QString editor = value.mid(5);
        appdata::DevicePrefs::shared().change([&](appdata::DevicePrefs &prefs) { prefs.terminalEditor = editor; });
        filesOpeners().editInTerminal(host, QString::fromStdString(it->path), editor);
        co_return;
    }
    if (value == QLatin1String("edit") && it) {
        editFile(QString::fromStdString(it->path));
    } else if (value == QLatin1String("open") && it) {
        openFromMenu(*it);
    } else if (value == QLatin1String("copy")) {
        copyFiles(targets, false);
    } else if (value == QLatin1String("paste")) {
        {
            auto step = pasteFiles();
            co_await std::move(step);
        }
    } else if (value == QLatin1String("duplicate")) {
        {
            auto step = duplicateFiles(targets);
            co_await std::move(step);
        }
    } else if (value == QLatin1String("move-to")) {
        {
            auto step = moveFilesTo(targets);
            co_await std::move(step);
        }
    } else if (value == QLatin1String("rename") && it) {
        {
            auto step = renameFile(*it);
            co_await std::move(step);
        }
    } else if (value == QLatin1String("copy-path")) {
        copyText(it ? QString::fromStdString(it->path) : filesFolder().value_or(QString()));
    } else if (value == QLatin1String("copy-path-shell")) {
        if (it) {
            QStringList paths;
            for (const FileItem &t : targets) paths << QString::fromStdString(t.path);
            copyText(appdata::shellPaths(paths));
        } else {
            copyText(appdata::shellPath(filesFolder().value_or(QString())));
        }
    } else if (value == QLatin1String("terminal") && host) {
        const QString folder = it ? QString::fromStdString(it->path) : filesFolder().value_or(QStringLiteral("~"));
        filesOpeners().openTerminalIn(host, folder);
    } else if (value == QLatin1String("download")) {
        {
            auto step = downloadFiles(targets);
            co_await std::move(step);
        }
    } else if (value == QLatin1String("chmod")) {
        {
            auto step = chmodFiles(targets);
            co_await std::move(step);
        }
    } else if (value == QLatin1String("properties") && it) {
        {
            auto step = showFileProperties(*it);
            co_await std::move(step);
        }
    } else if (value == QLatin1String("delete")) {
        {
            auto step = deleteFiles(targets);
            co_await std::move(step);
        }
    } else if (value == QLatin1String("new-folder")) {
        {
            auto step = newFolder();
            co_await std::move(step);
        }
    } else if (value == QLatin1String("new-file")) {
        {
            auto step = newFile();
            co_await std::move(step);
        }
    } else if (value == QLatin1String("upload")) {
        {
            auto step = uploadFiles();
            co_await std::move(step);
        }
    } else if (value == QLatin1String("go-to")) {
        {
            auto step = askGoToFolder();
            co_await std::move(step);
        }
    } else if (value == QLatin1String("refresh")) {
        {
            auto step = refreshFiles();
            co_await std::move(step);
        }
    } else {
        runOwnLine(value, it, targets);
    }
}

} // namespace files
