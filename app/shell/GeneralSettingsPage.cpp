#include "app/shell/GeneralSettingsPage.h"

#include "app/shell/SettingsWindow.h"
#include "app/shell/views/SettingsGroupPage.h"
#include "app/themes/UiAppearance.h"
#include "data/DevicePrefs.h"
#include "data/LanguageSettings.h"
#include "l10n/Language.h"
#include "l10n/gen/Texts.h"
#include "mobile/kit/LargePage.h"
#include "mobile/kit/OptionsPage.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/ValueRow.h"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace shell {

namespace {

QString appearanceName(const l10n::PT &pt, themes::UiTheme theme)
{
    switch (theme) {
    case themes::UiTheme::light:
        return pt.uiLight();
    case themes::UiTheme::dark:
        return pt.uiDark();
    case themes::UiTheme::system:
        break;
    }
    return pt.uiSystem();
}

QString languageName(const std::optional<QString> &code, const l10n::SettingsTexts &t)
{
    if (code)
        for (const auto &[c, name] : l10n::languageNames())
            if (c == *code) return name;
    return t.sameAsSystem();
}

} // namespace

GeneralSettingsPage::GeneralSettingsPage(const QString &language, QWidget *parent)
    : QWidget(parent), _language(language)
{
    setObjectName(QStringLiteral("settings-general"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
    // Changes come from inside the page (a switch being flipped): build again after it returns.
    const auto later = [this] { QTimer::singleShot(0, this, &GeneralSettingsPage::rebuild); };
    connect(&l10n::LanguageSettings::instance(), &l10n::LanguageSettings::changed, this, [this, later] {
        _language = settingsLanguage();
        later();
    });
    connect(&appdata::DevicePrefs::shared(), &appdata::DevicePrefs::changed, this, later);
    if (auto *appearance = settingsServices().appearance)
        connect(appearance, &themes::UiAppearance::applied, this, later);
}

void GeneralSettingsPage::rebuild()
{
    int scrolled = 0;
    if (_body)
        if (auto *scroll = _body->findChild<QScrollArea *>()) scrolled = scroll->verticalScrollBar()->value();
    QWidget *old = _body;
    _body = build();
    layout()->addWidget(_body);
    _body->show();
    if (old) {
        old->hide();
        old->deleteLater();
    }
    if (auto *scroll = _body->findChild<QScrollArea *>()) scroll->verticalScrollBar()->setValue(scrolled);
}

QWidget *GeneralSettingsPage::build()
{
    const l10n::SettingsTexts t(_language);
    const l10n::PT pt(_language);
    auto &prefs = appdata::DevicePrefs::shared();
    const SettingsServices &services = settingsServices();

    mobile::ValueRow::Options language;
    language.value = languageName(l10n::LanguageSettings::instance().code(), t);
    language.onTap = [this] { openLanguages(); };
    language.key = QStringLiteral("settings-language");
    auto *languageRow = new mobile::ValueRow(t.languageRow(), language);

    mobile::ValueRow::Options appearance;
    appearance.value = services.appearance ? appearanceName(pt, services.appearance->choice()) : pt.uiSystem();
    appearance.info = pt.uiThemeFooter();
    if (services.appearance) appearance.onTap = [this] { openAppearance(); };
    appearance.key = QStringLiteral("settings-ui-theme");
    auto *appearanceRow = new mobile::ValueRow(l10n::ST(_language).appAppearance(), appearance);

    auto *autoSave = new SwitchSettingRow(
        t.autoSave(), prefs.autoSave,
        [](bool on) { appdata::DevicePrefs::shared().change([on](appdata::DevicePrefs &p) { p.autoSave = on; }); },
        {QString(), t.autoSaveInfo(), QStringLiteral("settings-auto-save")});
    auto *first = new mobile::Section({languageRow, appearanceRow, autoSave}, {});

    auto *restore = new SwitchSettingRow(pt.restoreTabs(), prefs.restoreTabs,
                                         [](bool on) {
                                             appdata::DevicePrefs::shared().change([on](appdata::DevicePrefs &p) {
                                                 p.restoreTabs = on;
                                                 if (!on) p.lastTabs.reset(); // the saved tabs go in the same save
                                             });
                                         },
                                         {QString(), pt.restoreTabsFooter(), QStringLiteral("settings-restore-tabs")});
    std::vector<QWidget *> desktopRows{restore};
    if (ConnectionSettings *connections = connectionSettings().get())
        if (QWidget *links = connections->sshLinksRow(_language)) desktopRows.push_back(links);
    auto *desktop = new mobile::Section(desktopRows, {});

    mobile::Section::Options privacyOptions;
    privacyOptions.header = t.privacy();
    PrivacySwitches *switches = privacySwitches().get();
    std::function<void(bool)> setUsage, setCrashReports;
    if (switches) {
        setUsage = [](bool on) {
            if (PrivacySwitches *now = privacySwitches().get()) now->setUsage(on);
        };
        setCrashReports = [](bool on) {
            if (PrivacySwitches *now = privacySwitches().get()) now->setCrashReports(on);
        };
    }
    auto *usage = new SwitchSettingRow(t.usageStats(), switches && switches->usageOn(), setUsage,
                                       {QString(), t.usageStatsInfo(), QStringLiteral("settings-usage-stats")});
    auto *crashes = new SwitchSettingRow(t.crashReports(), switches && switches->crashReportsOn(), setCrashReports,
                                         {QString(), t.crashReportsInfo(), QStringLiteral("settings-crash-reports")});
    auto *privacy = new mobile::Section({usage, crashes}, privacyOptions);
    privacy->setObjectName(QStringLiteral("settings-privacy"));

    return new SettingsGroupPage(t.general(), {first, desktop, privacy}, _language, this);
}

void GeneralSettingsPage::openLanguages()
{
    auto *navigator = mobile::PhoneNavigator::of(this);
    if (!navigator) return;
    const l10n::SettingsTexts t(_language);
    std::vector<mobile::Option> options{
        {QVariant(QString()), t.sameAsSystem(), nullptr, QStringLiteral("language-system")}};
    for (const auto &[code, name] : l10n::languageNames())
        options.push_back({code, name, nullptr, QStringLiteral("language-") + code});
    const auto &chosen = l10n::LanguageSettings::instance().code();
    navigator->push(new mobile::OptionsPage(
        t.languageRow(), QVariant(chosen.value_or(QString())), std::move(options),
        [](const QVariant &value) {
            const QString code = value.toString();
            l10n::LanguageSettings::instance().choose(code.isEmpty() ? std::nullopt : std::optional<QString>(code));
        },
        t.general()));
}

void GeneralSettingsPage::openAppearance()
{
    auto *navigator = mobile::PhoneNavigator::of(this);
    themes::UiAppearance *appearance = settingsServices().appearance;
    if (!navigator || !appearance) return;
    const l10n::PT pt(_language);
    std::vector<mobile::Option> options;
    for (themes::UiTheme theme : {themes::UiTheme::system, themes::UiTheme::light, themes::UiTheme::dark})
        options.push_back(
            {int(theme), appearanceName(pt, theme), nullptr, QStringLiteral("ui-theme-") + themes::toString(theme)});
    QPointer<themes::UiAppearance> target(appearance);
    navigator->push(new mobile::OptionsPage(
        l10n::ST(_language).appAppearance(), int(appearance->choice()), std::move(options),
        [target](const QVariant &value) {
            if (target) target->choose(themes::UiTheme(value.toInt()));
        },
        l10n::SettingsTexts(_language).general()));
}

} // namespace shell
