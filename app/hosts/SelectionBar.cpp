#include "app/hosts/SelectionBar.h"

#include "app/hosts/HostsPage.h"
#include "app/hosts/HostsPageTexts.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/KitText.h"
#include "app/kit/QvGlyph.h"
#include "app/kit/T.h"
#include "app/sessions/OpenVault.h"
#include "data/vault/SyncService.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>

namespace hosts {

using kit::T;

namespace {
constexpr char32_t sendIcon = 0xe163;     // "send"
constexpr char32_t playlistIcon = 0xe05f; // "playlist_play"
} // namespace

SelectionBar::SelectionBar(HostsPage &page, QWidget *parent)
    : QWidget(parent), _page(page), _count(new kit::ElidedText(QString(), T::font(13, 600), &T::text, this))
{
    setObjectName(QStringLiteral("selection-bar"));
    setFixedHeight(48);
    const PageTexts t(page.language());
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(8);
    _count->setObjectName(QStringLiteral("selection-count"));
    row->addWidget(_count, 1);
    QPointer<HostsPage> p(&page);
    const auto add = [&](kit::ButtonFrame *button, const char *key) {
        button->setObjectName(QString::fromLatin1(key));
        row->addWidget(button);
    };
    add(new kit::FlatButton(t.t("clear"),
                            [p] {
                                if (p) p->clearPicked();
                            }),
        "selection-clear");
    kit::FlatButton::Options moveLook;
    moveLook.icon = kit::QvGlyph::group;
    moveLook.colour = &T::line;
    auto *move = new kit::FlatButton(t.t("moveToGroup"), nullptr, moveLook);
    move->setToolTip(t.t("moveToGroup"));
    add(move, "selection-move");
    if (hostSends().filled() && page.services().get<app::OpenVault>().sync().linked())
        add(new kit::FlatButton(t.t("sendCopy"), nullptr, kit::FlatButton::Options{sendIcon}), "selection-send");
    if (commandOnHosts().filled())
        add(new kit::FlatButton(t.t("runCommandBar"), nullptr, kit::FlatButton::Options{playlistIcon}),
            "selection-run");
    // One window a server needs windows of their own.
    if (hostsTogether().filled() && lastTabWindow().filled())
        add(new kit::FlatButton(t.t("separateWindows"), nullptr), "selection-windows");
    if (hostsTogether().filled())
        add(new kit::PrimaryButton(t.t("openAsWorkgroup"), nullptr, std::nullopt, kit::QvGlyph::connections),
            "selection-workgroup");
    refresh();
}

kit::ButtonFrame *SelectionBar::button(const QString &key) const { return findChild<kit::ButtonFrame *>(key); }

QString SelectionBar::countText() const { return _count->text(); }

void SelectionBar::refresh()
{
    const auto list = _page.pickedList();
    const int n = int(list.size());
    _count->setText(PageTexts(_page.language()).count("serversSelected", n));
    QPointer<HostsPage> p(&_page);
    auto &data = _page.services().get<app::OpenVault>().data();
    // The bar's vault: the first picked host that exists, else the first picked group's.
    std::optional<QString> vaultId;
    bool found = false;
    for (const QString &id : _page.pickedHosts())
        if (auto h = data.host(id)) {
            vaultId = h->vaultId;
            found = h->vaultId.has_value();
            break;
        }
    if (!found)
        for (const QString &id : _page.pickedGroups())
            if (auto g = data.group(id)) {
                vaultId = g->vaultId;
                break;
            }
    if (auto *move = button(QStringLiteral("selection-move"))) {
        if (data.canWriteIn(vaultId))
            move->setOnPressed([p, move] {
                if (p) p->moveMenu(move->mapToGlobal(QPoint(0, move->height())));
            });
        else move->setOnPressed(nullptr);
    }
    const auto set = [&](const char *key, std::function<void()> action) {
        if (auto *b = button(QString::fromLatin1(key))) b->setOnPressed(n >= 1 ? std::move(action) : nullptr);
    };
    set("selection-send", [p] {
        HostSends *sends = hostSends().get();
        if (!p || !sends) return;
        const QStringList hostIds = p->pickedHosts(), groupIds = p->pickedGroups();
        p->clearPicked();
        sends->sendCopy(p, p->services(), hostIds, groupIds);
    });
    set("selection-run", [p] {
        CommandOnHosts *command = commandOnHosts().get();
        if (!p || !command) return;
        const auto list = p->pickedList();
        p->clearPicked();
        command->run(p, p->services(), list);
    });
    set("selection-windows", [p] {
        if (p) p->openPicked(true);
    });
    set("selection-workgroup", [p] {
        if (p) p->openPicked(false);
    });
}

void SelectionBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), T::amberWash());
    p.fillRect(QRectF(0, height() - 1, width(), 1), T::line());
}

} // namespace hosts
