#include "app/shell/views/SettingsGroupPage.h"

#include "app/shell/views/SettingsPlatform.h"
#include "data/DevicePrefs.h"
#include "l10n/gen/Texts.h"
#include "mobile/kit/FormParts.h"
#include "mobile/kit/HapticSwitch.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/kit/Ws.h"

#include <QVBoxLayout>

namespace shell {

QString keepaliveText(const l10n::ST &st, int seconds)
{
    return seconds > 0 ? st.keepaliveSecs(QString::number(seconds)) : st.keepaliveOff();
}

SettingsGroupPage::SettingsGroupPage(const QString &title, std::vector<QWidget *> sections, const QString &language,
                                     QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    mobile::LargePage::Options options;
    options.back = l10n::SettingsTexts(language).profile();
    _page = new mobile::LargePage(title, std::move(sections), options, this);
    layout->addWidget(_page);
}

SwitchSettingRow::SwitchSettingRow(const QString &title, bool value, std::function<void(bool)> onChanged,
                                   Options options, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // HapticSwitch plays the selection haptic before it calls the action.
    _switch = new mobile::HapticSwitch(value, std::move(onChanged), mobile::Ws::switchOn.resolve(this),
                                       options.key.isEmpty() ? QString() : options.key + QStringLiteral("-switch"));
    // A screen reader names the switch by its row, as the eye reads it.
    _switch->setAccessibleName(title);
    mobile::ValueRow::Options row;
    row.subtitle = options.subtitle;
    row.info = options.info;
    row.chevron = false;
    row.trailing = _switch;
    row.key = options.key;
    layout->addWidget(new mobile::ValueRow(title, row, this));
    if (!options.key.isEmpty()) setObjectName(options.key + QStringLiteral("-row"));
}

SettingsMoreSection::SettingsMoreSection(const QString &id, const QString &hint, QStringList changed, QWidget *parent)
    : QWidget(parent), _id(id)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *more = new mobile::MoreRow(
        isOpen(), std::move(changed), [id] { toggle(id); }, hint);
    more->setObjectName(QStringLiteral("settings-more-") + id);
    layout->addWidget(new mobile::Section({more}, {}, this));
}

bool SettingsMoreSection::isOpen() const { return settingsMoreOpen(_id); }

void SettingsMoreSection::toggle(const QString &id)
{
    appdata::DevicePrefs::shared().change([id](appdata::DevicePrefs &prefs) {
        if (prefs.settingsMore.contains(id)) prefs.settingsMore.removeAll(id);
        else prefs.settingsMore.append(id);
    });
}

} // namespace shell
