#include "app/hosts/HostMenus.h"

#include "app/hosts/HostsPageTexts.h"
#include "app/kit/T.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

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

void fill(QMenu *menu, const std::vector<MenuEntry> &entries, QString *chosen)
{
    for (const MenuEntry &e : entries) {
        if (e.divider) {
            menu->addSeparator();
            continue;
        }
        if (!e.entries.empty()) {
            QMenu *sub = menu->addMenu(e.text);
            sub->setObjectName(QStringLiteral("menu-") + e.word);
            fill(sub, e.entries, chosen);
            continue;
        }
        QAction *action = menu->addAction(e.shortcut.isEmpty() ? e.text : e.text + QLatin1Char('\t') + e.shortcut);
        action->setObjectName(e.word);
        action->setEnabled(e.enabled);
        // The kit's menu style writes such an entry in the danger colour.
        action->setProperty("danger", e.danger);
        QObject::connect(action, &QAction::triggered, menu, [chosen, word = e.word, menu] {
            *chosen = word;
            // A programmatic trigger leaves the menu open; close the whole chain.
            QWidget *top = menu;
            while (auto *parent = qobject_cast<QMenu *>(top->parentWidget())) top = parent;
            top->close();
        });
    }
}

QPointer<QMenu> &openMenu()
{
    static QPointer<QMenu> menu;
    return menu;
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
    if (openMenu()) openMenu()->close();
    auto *menu = new QMenu(context);
    menu->setObjectName(QStringLiteral("desk-menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto chosen = std::make_shared<QString>();
    fill(menu, entries, chosen.get());
    openMenu() = menu;
    QPointer<QMenu> guard(menu);
    menu->popup(global);
    if (guard && guard->isVisible()) co_await qCoro(menu, &QMenu::aboutToHide);
    // The chosen action's signal follows the menu's hiding. What follows is often another menu
    // or a dialog: the window system's answer to this popup's closing (the window it leaves
    // activated again) is taken first, since it closes every popup open by then.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (chosen->isEmpty()) co_return std::nullopt;
    co_return *chosen;
}

} // namespace hosts
