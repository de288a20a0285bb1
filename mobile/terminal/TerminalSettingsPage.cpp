#include "mobile/terminal/TerminalSettingsPage.h"

#include "app/assistant/service/AskHome.h"
#include "app/assistant/views/OwnModelSetting.h"
#include "app/connections/tools/CommandHistory.h"
#include "app/connections/tools/CommandRecording.h"
#include "app/kit/Toast.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/TerminalLook.h"
#include "app/shell/views/SettingsGroupPage.h"
#include "app/themes/service/MyThemes.h"
#include "app/themes/views/ThemeViews.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "mobile/editor/versions/FileHistoryClearRow.h"
#include "mobile/kit/OptionsPage.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/kit/Ws.h"
#include "mobile/terminal/PanelAppearance.h"
#include "mobile/terminal/SettingsControls.h"
#include "mobile/terminal/TermSettingsTexts.h"
#include "terminal/TerminalFont.h"

#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace mobile {

namespace {

constexpr int kDefaultScrollback = 10000;
const QString kDefaultUploadFolder = QStringLiteral("/tmp");
const QString kMoreId = QStringLiteral("terminal");

appdata::DevicePrefs &prefs() { return appdata::DevicePrefs::shared(); }

QWidget *switchRow(const QString &key, const QString &title, bool value, std::function<void(bool)> changed,
                   const QString &note = {}, const QString &info = {})
{
    return new shell::SwitchSettingRow(title, value, std::move(changed), {note, info, key});
}

mobile::Section *section(const QString &key, std::vector<QWidget *> rows, mobile::Section::Options options = {})
{
    auto *made = new mobile::Section(std::move(rows), std::move(options));
    if (!key.isEmpty()) made->setObjectName(key);
    return made;
}

QWidget *valueRow(const QString &key, const QString &title, const QString &value, std::function<void()> tap,
                  const QString &info = {})
{
    ValueRow::Options options;
    options.value = value;
    options.info = info;
    options.onTap = std::move(tap);
    options.chevron = bool(options.onTap);
    options.key = key;
    return new ValueRow(title, options);
}

// The action row that forgets learned habits, in the danger colour; greyed while there are none.
class ForgetHabitsRow final : public QWidget {
public:
    ForgetHabitsRow(const QString &label, bool enabled, std::function<void()> tap)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        Tile::Parts parts;
        parts.title = new TextBlock(label, Ws::body, enabled ? Ws::actionDanger : Ws::tertiary);
        if (enabled) parts.onTap = std::move(tap);
        parts.key = QStringLiteral("settings-forget-habits");
        auto *tile = new Tile(std::move(parts));
        tile->setEnabled(enabled);
        layout->addWidget(tile);
    }
};

} // namespace

namespace {
kit::ExtensionPoint<SensitiveSettings> sensitiveSettingsPoint("mobile::sensitiveSettings");
} // namespace

kit::ExtensionPoint<SensitiveSettings> &sensitiveSettings() { return sensitiveSettingsPoint; }

QStringList TerminalSettingsPage::changedAdvanced(const QString &language)
{
    const TermSettingsTexts t(language);
    const appdata::DevicePrefs &p = prefs();
    QStringList changed;
    if (p.boldIsBright) changed << t.t(QStringLiteral("boldBright"));
    if (!p.pathSuggestions) changed << t.t(QStringLiteral("pathSuggestions"));
    if (p.scrollback != kDefaultScrollback) changed << t.t(QStringLiteral("scrollback"));
    if (p.uploadFolder != kDefaultUploadFolder) changed << t.t(QStringLiteral("uploadFolder"));
    return changed;
}

TerminalSettingsPage::TerminalSettingsPage(Services services, const QString &language, QWidget *parent)
    : QWidget(parent), _services(services), _lifetime(&services.get<app::OpenVault>().lifetime()), _language(language)
{
    setObjectName(QStringLiteral("settings-terminal"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
    // Changes mostly come from inside the page (a switch being flipped): build again after it returns.
    const auto soon = [this] { rebuildSoon(); };
    connect(&prefs(), &appdata::DevicePrefs::changed, this, soon);
    connect(&_services.get<app::TerminalLook>().lookNotifier(), &app::Notifier::changed, this, soon);
    // Saves, sync passes and commands typed in a terminal come without a touch on the page: it is
    // made again, which would take a held row from under the finger, only when what it shows of
    // them changed.
    app::OpenVault &openVault = _services.get<app::OpenVault>();
    connect(&openVault.data(), &vault::AppData::updated, this, [this] {
        if (term::vaultLookText(_services.get<app::OpenVault>()) != _vaultShown) rebuildSoon();
    });
    connect(&app::commandHistoryOf(openVault), &app::CommandHistory::changed, this, [this] {
        if (app::commandHistoryOf(_services.get<app::OpenVault>()).hasHabits() != _habitsShown) rebuildSoon();
    });
}

void TerminalSettingsPage::rebuildSoon()
{
    if (_queued) return;
    _queued = true;
    QTimer::singleShot(0, this, [this] {
        _queued = false;
        rebuild();
    });
}

void TerminalSettingsPage::rebuild()
{
    if (!_lifetime) return;
    _vaultShown = term::vaultLookText(_services.get<app::OpenVault>());
    QWidget *old = _body;
    _body = build();
    layout()->addWidget(_body);
    _body->show();
    if (old) {
        old->hide();
        old->deleteLater();
    }
}

void TerminalSettingsPage::pushPage(QWidget *page)
{
    if (PhoneNavigator *navigator = PhoneNavigator::of(this)) navigator->push(page);
    else delete page;
}

std::vector<QWidget *> TerminalSettingsPage::lookSections()
{
    const TermSettingsTexts t(_language);
    app::TerminalLook &look = _services;
    QPointer<QObject> alive = _lifetime;
    ValueRow::Options size;
    size.value = t.t(QStringLiteral("points"), {{QStringLiteral("n"), QString::number(std::lround(look.font().size))}});
    size.chevron = false;
    size.key = QStringLiteral("settings-size");
    size.trailing = new SizeStepper(
        _language,
        [&look, alive] {
            if (alive) look.changeFontSize(-1);
        },
        [&look, alive] {
            if (alive) look.changeFontSize(+1);
        });
    auto *sizeRow = new ValueRow(t.t(QStringLiteral("textSize")), size);
    QPointer<TerminalSettingsPage> self(this);
    // Every theme, the user's first, each with its swatch; the page has the navigator's back bar.
    auto *themes = valueRow(QStringLiteral("settings-theme"), t.t(QStringLiteral("allThemes")), look.theme().name,
                            [self, alive, &look] {
                                if (!self || !alive) return;
                                const TermSettingsTexts texts(self->_language);
                                std::vector<Option> options;
                                for (const auto &theme : look.themes())
                                    options.push_back({theme.name, theme.name, new themes::ThemeSwatch(theme),
                                                       QStringLiteral("theme-") + theme.name});
                                self->pushPage(new OptionsPage(
                                    texts.t(QStringLiteral("allThemes")), look.theme().name, std::move(options),
                                    [alive, &look](const QVariant &value) {
                                        if (!alive) return;
                                        for (const auto &theme : look.themes())
                                            if (theme.name == value.toString()) return look.setTheme(theme);
                                    },
                                    texts.t(QStringLiteral("fontBack"))));
                            });
    auto *font = valueRow(QStringLiteral("settings-font"), t.t(QStringLiteral("font")),
                          terminal::shownTerminalFontFamily(look.font().family), [self] {
                              if (self) self->pushPage(new FontPicker(self->_services));
                          });
    std::vector<terminal::TerminalTheme> custom;
    for (const auto &item : _services.get<app::OpenVault>().data().themes)
        if (auto read = themes::toTerminal(*item)) custom.push_back(read->theme);
    return {section(QStringLiteral("settings-look-section"),
                    {sizeRow, new SettingsThemeStrip(look, custom), themes, font})};
}

std::vector<QWidget *> TerminalSettingsPage::choiceSections()
{
    const TermSettingsTexts t(_language);
    app::TerminalLook &look = _services;
    QPointer<QObject> alive = _lifetime;
    const appdata::DevicePrefs &p = prefs();
    std::vector<QWidget *> sections;

    auto *bell = switchRow(QStringLiteral("settings-bell"), t.t(QStringLiteral("bell")), p.bell,
                           [&look, alive](bool on) {
                               prefs().change([on](appdata::DevicePrefs &d) { d.bell = on; });
                               if (alive) look.applyBellSetting();
                           });
    // The screen-awake service follows the stored choice itself.
    auto *awake = switchRow(
        QStringLiteral("settings-keep-screen-on"), t.t(QStringLiteral("keepScreenOn")), p.keepScreenOn,
        [](bool on) { prefs().change([on](appdata::DevicePrefs &d) { d.keepScreenOn = on; }); },
        t.t(QStringLiteral("keepScreenOnNote")));
    sections.push_back(section({}, {bell, awake}));

    std::vector<QWidget *> help;
    help.push_back(switchRow(
        QStringLiteral("settings-suggestions"), t.t(QStringLiteral("suggestions")), p.suggestions,
        [](bool on) { prefs().change([on](appdata::DevicePrefs &d) { d.suggestions = on; }); },
        t.t(QStringLiteral("suggestionsNote")), t.t(QStringLiteral("suggestionsInfo"))));
    if (p.suggestions)
        help.push_back(switchRow(
            QStringLiteral("settings-predict-next"), t.t(QStringLiteral("predictNext")), p.predictNext,
            [](bool on) { prefs().change([on](appdata::DevicePrefs &d) { d.predictNext = on; }); },
            t.t(QStringLiteral("predictNextNote")), t.t(QStringLiteral("predictNextInfo"))));
    help.push_back(switchRow(
        QStringLiteral("settings-ask"), t.t(QStringLiteral("ask")), p.commandAssist,
        [alive](bool on) {
            prefs().change([on](appdata::DevicePrefs &d) { d.commandAssist = on; });
            // Answers kept from before are not brought back when Ask is turned on again.
            if (!on && alive) ::assistant::AskHome::of(*alive).assistant().forget();
        },
        t.t(QStringLiteral("askNote")), t.t(QStringLiteral("askInfo"))));
    if (p.commandAssist && _lifetime) {
        assist::OwnModelStore &store = ::assistant::AskHome::of(*_lifetime).store();
        if (store.state() != assist::OwnModelState::unsupported) {
            ::assistant::ModelRowLook rowLook;
            rowLook.message = [this] { return Ws::label.resolve(this); };
            rowLook.secondary = [this] { return Ws::secondary.resolve(this); };
            rowLook.accent = [this] { return Ws::accent.resolve(this); };
            rowLook.track = [this] { return Ws::separator.resolve(this); };
            rowLook.titleSize = 17;
            rowLook.statusSize = 13;
            auto *model = new ::assistant::OwnModelSetting(store, _language, rowLook);
            model->setObjectName(QStringLiteral("settings-ask-model"));
            help.push_back(model);
        }
    }
    sections.push_back(
        section(QStringLiteral("settings-help-section"), help, {.header = t.t(QStringLiteral("helpHeader"))}));

    sections.push_back(section(QStringLiteral("settings-history-section"),
                               {switchRow(
                                   QStringLiteral("settings-history"), t.t(QStringLiteral("history")), p.commandHistory,
                                   [&look, alive](bool on) {
                                       prefs().change([on](appdata::DevicePrefs &d) { d.commandHistory = on; });
                                       if (alive) look.applyHistorySetting();
                                   },
                                   {}, t.t(QStringLiteral("historyInfo")))}));

    if (auto *sensitive = sensitiveSettings().get(); sensitive && _lifetime) {
        QPointer<TerminalSettingsPage> self(this);
        for (QWidget *part : sensitive->sections(*_lifetime, _language, [self] {
                 if (self) self->rebuildSoon();
             }))
            sections.push_back(part);
    }
    return sections;
}

std::vector<QWidget *> TerminalSettingsPage::moreSections()
{
    const TermSettingsTexts t(_language);
    app::TerminalLook &look = _services;
    QPointer<QObject> alive = _lifetime;
    QPointer<TerminalSettingsPage> self(this);
    const appdata::DevicePrefs &p = prefs();
    auto *more = new shell::SettingsMoreSection(kMoreId, t.t(QStringLiteral("terminalMoreHint")),
                                                changedAdvanced(_language));
    std::vector<QWidget *> sections{more};
    if (!more->isOpen()) return sections;

    auto *bold = switchRow(
        QStringLiteral("settings-bold-bright"), t.t(QStringLiteral("boldBright")), p.boldIsBright,
        [&look, alive](bool on) {
            prefs().change([on](appdata::DevicePrefs &d) { d.boldIsBright = on; });
            if (alive) look.applyBoldSetting();
        },
        t.t(QStringLiteral("boldBrightNote")));
    // Without suggestions the stored choice stays as it is, shown off and fixed.
    std::function<void(bool)> pathChanged;
    if (p.suggestions)
        pathChanged = [](bool on) { prefs().change([on](appdata::DevicePrefs &d) { d.pathSuggestions = on; }); };
    auto *paths = switchRow(QStringLiteral("settings-path-suggestions"), t.t(QStringLiteral("pathSuggestions")),
                            p.suggestions && p.pathSuggestions, std::move(pathChanged),
                            t.t(QStringLiteral("pathSuggestionsNote")), t.t(QStringLiteral("pathSuggestionsInfo")));
    sections.push_back(section(QStringLiteral("settings-display-section"), {bold, paths}));

    const QString language = _language;
    auto *scrollback = valueRow(
        QStringLiteral("settings-scrollback"), t.t(QStringLiteral("scrollback")),
        t.t(QStringLiteral("lines"), {{QStringLiteral("n"), QString::number(p.scrollback)}}),
        [self, alive, &look, language] {
            if (!self) return;
            const TermSettingsTexts texts(language);
            std::vector<Option> options;
            for (int lines : {1000, 5000, 10000, 20000, 40000, 100000})
                options.push_back({lines,
                                   texts.t(QStringLiteral("lines"), {{QStringLiteral("n"), QString::number(lines)}}),
                                   nullptr, QStringLiteral("scrollback-") + QString::number(lines)});
            self->pushPage(new OptionsPage(
                texts.t(QStringLiteral("scrollback")), prefs().scrollback, std::move(options),
                [alive, &look](const QVariant &value) {
                    const int lines = value.toInt();
                    prefs().change([lines](appdata::DevicePrefs &d) { d.scrollback = lines; });
                    if (alive) look.applyScrollbackSetting();
                },
                texts.t(QStringLiteral("fontBack"))));
        },
        t.t(QStringLiteral("scrollbackInfo")));
    auto *upload = valueRow(
        QStringLiteral("settings-upload-folder"), t.t(QStringLiteral("uploadFolder")), p.uploadFolder,
        [self] {
            if (self) self->chooseUploadFolder();
        },
        t.t(QStringLiteral("uploadFolderInfo")));
    auto *history = new FileHistoryClearRow(_language);
    app::CommandHistory &commands = app::commandHistoryOf(_services.get<app::OpenVault>());
    _habitsShown = commands.hasHabits();
    auto *forget = new ForgetHabitsRow(t.t(QStringLiteral("forgetHabits")), _habitsShown, [self] {
        if (self) self->forgetHabits();
    });
    sections.push_back(
        section(QStringLiteral("settings-memory-section"), {scrollback, upload, history, forget},
                {.header = t.t(QStringLiteral("memoryHeader")), .footer = t.t(QStringLiteral("memoryFooter"))}));
    return sections;
}

QWidget *TerminalSettingsPage::build()
{
    std::vector<QWidget *> sections = lookSections();
    for (QWidget *part : choiceSections()) sections.push_back(part);
    for (QWidget *part : moreSections()) sections.push_back(part);
    return new shell::SettingsGroupPage(TermSettingsTexts(_language).t(QStringLiteral("terminal")), sections, _language,
                                        this);
}

void TerminalSettingsPage::chooseUploadFolder()
{
    const TermSettingsTexts t(_language);
    [](QPointer<TerminalSettingsPage> self, QString title, QString accept) -> QCoro::Task<void> {
        const QString current = prefs().uploadFolder;
        const QString placeholder = kDefaultUploadFolder;
        const std::optional<QString> answer = co_await PhoneDialogs::askText(self, title, placeholder, current, accept);
        if (!answer) co_return;
        const QString trimmed = answer->trimmed();
        const QString folder = trimmed.isEmpty() ? kDefaultUploadFolder : trimmed;
        prefs().change([folder](appdata::DevicePrefs &d) { d.uploadFolder = folder; });
    }(this, t.t(QStringLiteral("uploadFolder")), t.t(QStringLiteral("save")));
}

void TerminalSettingsPage::forgetHabits()
{
    const TermSettingsTexts t(_language);
    [](QPointer<TerminalSettingsPage> self, QString label, QString message,
       QString done) -> QCoro::Task<void> {
        std::vector<SheetAction> actions(1);
        actions[0].label = label;
        actions[0].danger = true;
        actions[0].value = true;
        actions[0].key = QStringLiteral("forget-habits-confirm");
        const QString noTitle;
        const QVariant chosen = co_await PhoneDialogs::chooseAction(self, std::move(actions), noTitle, message);
        if (!chosen.toBool() || !self || !self->_lifetime) co_return;
        app::CommandHistory &history = app::commandHistoryOf(self->_services.get<app::OpenVault>());
        co_await history.forgetHabits();
        if (self) kit::showToast(self, done);
    }(this, t.t(QStringLiteral("forgetHabits")), t.t(QStringLiteral("forgetHabitsText")),
                     t.t(QStringLiteral("habitsForgotten")));
}

} // namespace mobile
