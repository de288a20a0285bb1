#include "mobile/forms/GroupPicker.h"

#include "data/vault/AppData.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"

#include <qcoro/qcorotask.h>

#include <algorithm>

namespace mobile::forms {

GroupPicker::GroupPicker(vault::AppData &data, const QString &language, std::optional<QString> vaultId,
                         std::optional<QString> groupId, std::function<void(std::optional<QString>)> onPick,
                         QWidget *parent)
    : SettingsPage(PagesTexts(language).t("group"), PagesTexts(language).t("back"), parent), _data(data), _t(language),
      _vaultId(std::move(vaultId)), _groupId(std::move(groupId)), _onPick(std::move(onPick))
{
    setObjectName(QStringLiteral("group-picker"));
}

void GroupPicker::choose(std::optional<QString> id)
{
    Haptic::select();
    QPointer<GroupPicker> self(this);
    if (_onPick) _onPick(std::move(id));
    if (self) close();
}

namespace {
QCoro::Task<void> askAndMake(QPointer<GroupPicker> page, QPointer<vault::AppData> data, QString title,
                             QString placeholder, QString accept, std::optional<QString> vaultId,
                             std::function<void(const QString &)> made)
{
    auto ask = PhoneDialogs::askText(page, title, placeholder, {}, accept);
    const std::optional<QString> answer = co_await ask;
    if (!page || !data || !answer) co_return;
    const QString name = answer->trimmed();
    if (name.isEmpty()) co_return;
    auto group = std::make_shared<vault::HostGroup>();
    group->vaultId = vaultId;
    group->label = name;
    // Written at once: the group stays in the vault even when the form is then cancelled.
    data->add(group);
    Haptic::success();
    made(group->id);
}
} // namespace

void GroupPicker::makeGroup()
{
    QPointer<GroupPicker> self(this);
    askAndMake(this, &_data, _t.t("newGroup"), _t.t("name"), _t.t("create"), _vaultId, [self](const QString &id) {
        if (!self) return;
        if (self->_onPick) self->_onPick(id);
        if (self) self->close();
    });
}

std::vector<QWidget *> GroupPicker::build()
{
    std::vector<QWidget *> sections;
    QPointer<GroupPicker> self(this);
    Tile::Parts make;
    make.leading = new PageIcon(icons::newFolder, 24, Ws::accent);
    make.leadingToTitle = 12;
    make.title = new TextBlock(_t.t("newGroup"), Ws::body, Ws::accent, 1);
    make.onTap = [self] {
        if (self) self->makeGroup();
    };
    make.key = QStringLiteral("group-new");
    sections.push_back(new Section({new Tile(std::move(make))}, {.dividerInset = 42}));

    vault::ItemList<vault::HostGroup> groups;
    for (const auto &g : _data.groups)
        if (g->vaultId == _vaultId) groups.push_back(g);
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto &a, const auto &b) { return a->label.toLower() < b->label.toLower(); });
    std::vector<QWidget *> rows;
    rows.push_back(
        iconChoiceRow(QStringLiteral("group-none"), icons::tray, Ws::secondary, _t.t("none"), !_groupId, [self] {
            if (self) self->choose(std::nullopt);
        }));
    for (const auto &g : groups) {
        const QString id = g->id;
        rows.push_back(iconChoiceRow(QStringLiteral("group-pick-") + id, icons::folder, Ws::secondary,
                                     g->label.isEmpty() ? _t.t("newGroup") : g->label, _groupId == id, [self, id] {
                                         if (self) self->choose(id);
                                     }));
    }
    sections.push_back(new Section(rows, {.dividerInset = 42}));
    return sections;
}

} // namespace mobile::forms
