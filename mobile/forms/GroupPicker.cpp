#include "mobile/forms/GroupPicker.h"

#include "data/vault/AppData.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/SheetFrame.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"

#include <qcoro/qcorotask.h>

#include <algorithm>

namespace mobile::forms {

MadeGroups::MadeGroups(vault::AppData &data, QObject *parent) : QObject(parent), _data(&data)
{
    setObjectName(QStringLiteral("made-groups"));
}

MadeGroups::~MadeGroups() { dropUnused(); }

namespace {
// The widget whose life is the edit's: the sheet's frame, else the navigator's first page.
QWidget *editHolder(QWidget *context)
{
    if (SheetFrame *frame = SheetFrame::of(context)) return frame;
    if (PhoneNavigator *navigator = PhoneNavigator::of(context)) return navigator->widget(0);
    return context;
}
} // namespace

MadeGroups *MadeGroups::of(QWidget *context, vault::AppData &data)
{
    QWidget *holder = editHolder(context);
    if (!holder) return nullptr;
    if (auto *made = holder->findChild<MadeGroups *>(QStringLiteral("made-groups"), Qt::FindDirectChildrenOnly))
        return made;
    return new MadeGroups(data, holder);
}

void MadeGroups::keep(QWidget *context)
{
    QWidget *holder = editHolder(context);
    if (!holder) return;
    if (auto *made = holder->findChild<MadeGroups *>(QStringLiteral("made-groups"), Qt::FindDirectChildrenOnly))
        made->keepAll();
}

bool MadeGroups::dropUnused()
{
    if (!_data || _ids.isEmpty()) return false;
    vault::AppData &data = *_data;
    const auto used = [&](const QString &id) {
        return std::any_of(data.hosts.begin(), data.hosts.end(), [&](const auto &h) { return h->groupId == id; }) ||
            std::any_of(data.groups.begin(), data.groups.end(), [&](const auto &g) { return g->parentId == id; });
    };
    vault::ItemList<vault::HostGroup> unused;
    for (const auto &g : data.groups)
        if (_ids.contains(g->id) && !used(g->id)) unused.push_back(g);
    _ids.clear();
    for (const auto &g : unused) data.remove(g);
    return !unused.empty();
}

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
    data->add(group);
    if (MadeGroups *record = MadeGroups::of(page, *data)) record->add(group->id);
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
