#include "mobile/forms/AgentPage.h"

#include "app/forms/service/ConnectionFields.h"
#include "data/vault/SshSettings.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/HapticSwitch.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"

#include <QPointer>

namespace mobile::forms {

AgentPage::AgentPage(const QString &language, vault::SshSettings &ssh, Inherited inherited,
                     std::function<void()> onChanged, QWidget *parent)
    : SettingsPage(PagesTexts(language).t("agentTitle"), PagesTexts(language).t("back"), parent), _t(language),
      _ssh(ssh), _inherited(inherited), _onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("agent-page"));
}

bool AgentPage::forwardingOn() const { return _ssh.agentForwarding.value_or(_inherited.forwarding.value_or(false)); }
bool AgentPage::allKeysOn() const { return _ssh.agentAllKeys.value_or(_inherited.allKeys.value_or(false)); }
bool AgentPage::confirmOn() const { return _ssh.agentConfirm.value_or(_inherited.confirm.value_or(true)); }

void AgentPage::set(const std::function<void()> &change, bool haptic)
{
    if (haptic) Haptic::select();
    change();
    rebuild();
    if (_onChanged) _onChanged();
}

std::vector<QWidget *> AgentPage::build()
{
    std::vector<QWidget *> sections;
    QPointer<AgentPage> self(this);
    const auto store = [self](std::optional<bool> vault::SshSettings::*field, std::optional<bool> value) {
        return [self, field, value] {
            if (self) self->set([&] { self->_ssh.*field = value; });
        };
    };
    // "Off" and the default keys choice store none while the groups set nothing.
    const auto explicitOrNone = [](const std::optional<bool> &groups, bool value) {
        return groups ? std::optional<bool>(value) : std::nullopt;
    };

    std::vector<QWidget *> rows;
    const auto &fwd = _ssh.agentForwarding;
    if (_inherited.forwarding)
        rows.push_back(choiceRow(QStringLiteral("agent-follow"),
                                 ::forms::ConnectionFields::followLabel(_t.language(), _inherited.forwarding), !fwd,
                                 store(&vault::SshSettings::agentForwarding, std::nullopt)));
    rows.push_back(choiceRow(QStringLiteral("agent-on"), _t.t("on"), fwd == true,
                             store(&vault::SshSettings::agentForwarding, true)));
    rows.push_back(
        choiceRow(QStringLiteral("agent-off"), _t.t("off"), fwd == false || (!fwd && !_inherited.forwarding),
                  store(&vault::SshSettings::agentForwarding, explicitOrNone(_inherited.forwarding, false))));
    sections.push_back(new Section(rows, {.footer = _t.t("agentFooter")}));
    if (!forwardingOn()) return sections;

    std::vector<QWidget *> keys;
    const auto &all = _ssh.agentAllKeys;
    if (_inherited.allKeys)
        keys.push_back(choiceRow(QStringLiteral("agent-keys-follow"),
                                 _t.fromGroup(*_inherited.allKeys ? _t.t("keysAll") : _t.t("keysAssigned")), !all,
                                 store(&vault::SshSettings::agentAllKeys, std::nullopt)));
    keys.push_back(choiceRow(QStringLiteral("agent-keys-assigned"), _t.t("keysAssigned"),
                             all == false || (!all && !_inherited.allKeys),
                             store(&vault::SshSettings::agentAllKeys, explicitOrNone(_inherited.allKeys, false))));
    keys.push_back(choiceRow(QStringLiteral("agent-keys-all"), _t.t("keysAll"), all == true,
                             store(&vault::SshSettings::agentAllKeys, true)));
    sections.push_back(
        new Section(keys, {.header = _t.t("keysOffered"), .footer = allKeysOn() ? _t.t("keysAllFooter") : QString()}));

    Tile::Parts parts;
    parts.title = new TextBlock(_t.t("agentConfirm"), Ws::body, Ws::label, 2);
    parts.trailing = new HapticSwitch(
        confirmOn(),
        [self](bool on) {
            if (!self) return;
            const std::optional<bool> value = on ? (self->_inherited.confirm ? std::optional<bool>(true) : std::nullopt)
                                                 : std::optional<bool>(false);
            // The switch plays its own selection haptic.
            self->set([&] { self->_ssh.agentConfirm = value; }, false);
        },
        std::nullopt, QStringLiteral("agent-confirm"));
    sections.push_back(new Section({new Tile(std::move(parts))}, {}));
    return sections;
}

} // namespace mobile::forms
