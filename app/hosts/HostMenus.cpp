#include "app/hosts/HostMenus.h"

#include "app/hosts/HostsPageTexts.h"
#include "app/workspace/DesktopMenu.h"

#include <QPointer>

#include <qcoro/qcorosignal.h>

namespace hosts {

namespace {

MenuEntry item(const QString &text, const char *word, bool enabled = true)
{
    MenuEntry e;
    e.text = text;
    e.word = QString::fromLatin1(word);
    e.enabled = enabled;
    return e;
}

// Drops a leading divider.
void trimLeading(std::vector<MenuEntry> &entries)
{
    if (!entries.empty() && entries.front().divider) entries.erase(entries.begin());
}

// The desk entries of a menu; choosing one notes its word and closes the whole menu, also when
// the entry is triggered by the program rather than a click.
workspace::DeskEntries deskEntries(const std::vector<MenuEntry> &entries, const std::shared_ptr<QString> &chosen)
{
    workspace::DeskEntries out;
    for (const MenuEntry &e : entries) {
        if (e.divider) {
            out.emplace_back(workspace::DeskMenuDivider{});
            continue;
        }
        if (!e.entries.empty()) {
            workspace::DeskSubmenu sub;
            sub.label = e.text;
            sub.key = QStringLiteral("menu-") + e.word;
            sub.children = deskEntries(e.entries, chosen);
            out.emplace_back(std::move(sub));
            continue;
        }
        workspace::DeskMenuItem item;
        item.label = e.text;
        item.shortcut = e.shortcut;
        item.enabled = e.enabled;
        item.danger = e.danger;
        item.key = e.word;
        item.onPressed = [chosen, word = e.word] {
            *chosen = word;
            if (workspace::DeskMenuAt *open = workspace::DeskMenuAt::current()) open->close();
        };
        out.emplace_back(std::move(item));
    }
    return out;
}

} // namespace

std::vector<MenuEntry> hostMenuEntries(const vault::Host &host, const MenuFacts &f, const QString &language)
{
    const PageTexts t(language);
    const bool s = host.protocol == vault::HostProtocol::ssh && !host.address.isEmpty();
    const bool c = opensDirectly(host);
    std::vector<MenuEntry> more;
    if (s && f.runCommand) more.push_back(item(t.t("runCommand"), "run"));
    if (s && f.activeSessions) more.push_back(item(t.t("activeSessions"), "sessions"));
    if (f.windows) more.push_back(item(t.t("connectNewWindow"), "window", c));
    const bool share = f.writable && f.sharedVaults && f.share;
    const bool send = f.linked && f.send;
    if (share || send) more.push_back(MenuEntry::line());
    if (share) more.push_back(item(t.t("shareWithTeam"), "transfer"));
    if (send) more.push_back(item(t.t("sendCopy"), "send"));
    trimLeading(more);

    std::vector<MenuEntry> menu;
    MenuEntry connect = item(t.t("connect"), "connect", c);
    connect.shortcut = QStringLiteral("↩");
    menu.push_back(connect);
    if (s && f.files) menu.push_back(item(t.t("files"), "files"));
    if (s && f.containers) menu.push_back(item(t.t("containers"), "containers"));
    if (f.writable) {
        menu.push_back(MenuEntry::line());
        if (f.forms) menu.push_back(item(t.t("edit"), "edit"));
        menu.push_back(item(t.t("duplicate"), "duplicate"));
        menu.push_back(item(t.t("moveToGroup"), "move"));
    }
    if (!more.empty()) {
        menu.push_back(MenuEntry::line());
        MenuEntry sub = item(t.t("more"), "more");
        sub.entries = std::move(more);
        menu.push_back(sub);
    }
    if (f.writable) {
        menu.push_back(MenuEntry::line());
        MenuEntry remove = item(t.t("delete"), "remove");
        remove.danger = true;
        menu.push_back(remove);
    }
    return menu;
}

std::vector<MenuEntry> groupMenuEntries(const vault::HostGroup &group, const vault::ItemList<vault::Host> &reachable,
                                        const MenuFacts &f, const QString &language)
{
    Q_UNUSED(group);
    const PageTexts t(language);
    std::vector<MenuEntry> more;
    if (!reachable.empty() && f.workgroups) more.push_back(item(t.t("openAsWorkgroup"), "open"));
    const bool anySsh = std::any_of(reachable.begin(), reachable.end(),
                                    [](const HostPtr &h) { return h->protocol == vault::HostProtocol::ssh; });
    if (anySsh && f.runCommand) more.push_back(item(t.t("runOnAll"), "run"));
    if (f.writable && f.cloud) {
        more.push_back(MenuEntry::line());
        more.push_back(item(t.t("refresh"), "cloud-refresh"));
        more.push_back(item(t.t("providerSettings", {{QStringLiteral("name"), f.cloudName}}), "cloud-settings"));
    }
    const bool share = f.writable && f.sharedVaults && f.share;
    const bool send = f.linked && f.send;
    if (share || send) more.push_back(MenuEntry::line());
    if (share) more.push_back(item(t.t("shareWithTeam"), "transfer"));
    if (send) more.push_back(item(t.t("sendCopy"), "send"));
    trimLeading(more);

    std::vector<MenuEntry> menu;
    menu.push_back(item(t.t("openGroup"), "enter"));
    if (!reachable.empty()) menu.push_back(item(t.t("connectAll"), "connect"));
    if (f.writable && f.forms) {
        menu.push_back(MenuEntry::line());
        menu.push_back(item(t.t("newServerHere"), "add"));
        menu.push_back(item(t.t("editGroup"), "edit"));
    }
    if (!more.empty()) {
        menu.push_back(MenuEntry::line());
        MenuEntry sub = item(t.t("more"), "more");
        sub.entries = std::move(more);
        menu.push_back(sub);
    }
    if (f.writable) {
        menu.push_back(MenuEntry::line());
        MenuEntry remove = item(t.t("delete"), "remove");
        remove.danger = true;
        menu.push_back(remove);
    }
    return menu;
}

QCoro::Task<std::optional<QString>> showMenu(QWidget *context, QPoint global, std::vector<MenuEntry> entries)
{
    auto chosen = std::make_shared<QString>();
    // The desk menu: it runs nothing itself; the word chosen is carried out once the menu is gone.
    QPointer<workspace::DeskMenuAt> menu = workspace::showDeskMenu(context, global, deskEntries(entries, chosen));
    if (menu && !menu->removed()) co_await qCoro(menu.data(), &workspace::DeskMenuAt::gone);
    if (chosen->isEmpty()) co_return std::nullopt;
    co_return *chosen;
}

} // namespace hosts
