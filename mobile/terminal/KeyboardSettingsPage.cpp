#include "mobile/terminal/KeyboardSettingsPage.h"

#include "app/shell/views/SettingsGroupPage.h"
#include "app/shell/views/SettingsPlatform.h"
#include "app/shell/views/ShortcutList.h"
#include "data/BarKey.h"
#include "data/NavSections.h"
#include "data/vault/AppData.h"
#include "data/vault/Snippet.h"
#include "l10n/gen/Texts.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/HapticSwitch.h"
#include "mobile/kit/OptionsPage.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/kit/Ws.h"
#include "mobile/terminal/BarKeyNames.h"
#include "mobile/terminal/CustomKeysPage.h"
#include "mobile/terminal/KeyBarPage.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace mobile::term {

namespace {

const QString kMoreId = QStringLiteral("keyboard");

// A value row with a switch (the page's toggle rows).
QWidget *toggleRow(const QString &label, bool value, std::function<void(bool)> onChanged, const QString &key,
                   const QString &info = {})
{
    auto *control = new HapticSwitch(value, std::move(onChanged), Ws::switchOn.resolve(nullptr),
                                     key + QStringLiteral("-switch"));
    ValueRow::Options options;
    options.trailing = control;
    options.chevron = false;
    options.info = info;
    options.key = key;
    return new ValueRow(label, options);
}

// A row that adds a key at the end of the bar.
QWidget *addRow(const QString &id, const QString &label, const QString &language)
{
    auto *sign = new SignButton(SignButton::Sign::plus, {});
    sign->setAttribute(Qt::WA_TransparentForMouseEvents);
    sign->setFocusPolicy(Qt::NoFocus);
    ValueRow::Options options;
    options.leading = sign;
    options.chevron = false;
    options.key = QStringLiteral("keybar-add-") + id;
    options.onTap = [id] {
        Haptic::light();
        appdata::DevicePrefs::shared().setKeyOn(id, true);
    };
    auto *row = new ValueRow(label, options);
    row->setAccessibleName(l10n::KeyboardTexts(language).addKey(label));
    return row;
}

} // namespace

KeyboardSettingsPage::KeyboardSettingsPage(KeyboardForm form, Services services, QString language, QWidget *parent)
    : QWidget(parent), _form(form), _data(services.data), _applyKeyboard(std::move(services.applyKeyboard)),
      _language(std::move(language))
{
    setObjectName(QStringLiteral("settings-keyboard"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
    // Changes come from inside the page (a switch being flipped): build again after it returns.
    const auto later = [this] { QTimer::singleShot(0, this, &KeyboardSettingsPage::rebuild); };
    connect(&appdata::DevicePrefs::shared(), &appdata::DevicePrefs::changed, this, later);
    if (_data) connect(_data, &vault::AppData::updated, this, later);
}

QString KeyboardSettingsPage::swipeName(appdata::TouchSwipe swipe, const QString &language)
{
    const l10n::KeyboardTexts t(language);
    switch (swipe) {
    case appdata::TouchSwipe::arrows:
        return t.arrowKeys();
    case appdata::TouchSwipe::off:
        return t.off();
    case appdata::TouchSwipe::scroll:
        break;
    }
    return t.scrollText();
}

QString KeyboardSettingsPage::capsName(appdata::CapsLockAs caps, const QString &language)
{
    const l10n::PT pt(language);
    switch (caps) {
    case appdata::CapsLockAs::escape:
        return pt.capsAsEscape();
    case appdata::CapsLockAs::control:
        return pt.capsAsControl();
    case appdata::CapsLockAs::capsLock:
        break;
    }
    return pt.capsAsCaps();
}

int KeyboardSettingsPage::namedKeyCount(const vault::AppData *data, const QString &language)
{
    return int(KeyBarPage::shownIds(data, language).size());
}

void KeyboardSettingsPage::rebuild()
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

void KeyboardSettingsPage::setOptionChoice(const std::function<void(appdata::DevicePrefs &)> &action)
{
    appdata::DevicePrefs::shared().change(action);
    if (_applyKeyboard) _applyKeyboard();
}

QWidget *KeyboardSettingsPage::build()
{
    const l10n::KeyboardTexts t(_language);
    const l10n::ST st(_language);
    const l10n::PT pt(_language);
    const appdata::DevicePrefs &prefs = appdata::DevicePrefs::shared();
    const bool touch = _form == KeyboardForm::touch;
    std::vector<QWidget *> sections;
    if (touch) sections = touchSections();

    // The hardware keyboard.
    std::vector<QWidget *> physical;
    physical.push_back(new shell::SwitchSettingRow(
        t.altMeta(), prefs.optionIsMeta,
        [this](bool on) { setOptionChoice([on](appdata::DevicePrefs &p) { p.optionIsMeta = on; }); },
        {t.altMetaNote(), QString(), QStringLiteral("settings-option-meta")}));
    if (touch) {
        ValueRow::Options caps;
        caps.value = capsName(prefs.capsLock, _language);
        caps.onTap = [this] { openCaps(); };
        caps.key = QStringLiteral("physical-caps-lock");
        physical.push_back(new ValueRow(pt.capsLock(), caps));
        ValueRow::Options bar;
        bar.value = prefs.keyBarWithPhysical ? t.show() : t.hide();
        bar.onTap = [this] { openKeyBarWithKeyboard(); };
        bar.key = QStringLiteral("physical-key-bar");
        physical.push_back(new ValueRow(t.keyBarWithKeyboard(), bar));
    }
    Section::Options physicalOptions;
    physicalOptions.header = t.physicalKeyboard();
    if (touch) physicalOptions.footer = t.physicalFooter();
    auto *physicalSection = new Section(physical, physicalOptions);
    physicalSection->setObjectName(QStringLiteral("keyboard-physical"));
    sections.push_back(physicalSection);

    // The "more" part and what it opens.
    QStringList changed;
    if (prefs.optionFKeys) changed << t.altFKeys();
    if (touch && prefs.compose) changed << t.freeText();
    sections.push_back(
        new shell::SettingsMoreSection(kMoreId, touch ? st.keyboardMoreHint() : st.keyboardMoreHintMac(), changed));
    if (shell::settingsMoreOpen(kMoreId)) {
        auto *chords = new shell::SwitchSettingRow(
            t.altFKeys(), prefs.optionFKeys,
            [this](bool on) { setOptionChoice([on](appdata::DevicePrefs &p) { p.optionFKeys = on; }); },
            {t.altFKeysNote(), QString(), QStringLiteral("settings-option-fkeys")});
        auto *function = new Section({chords}, {});
        function->setObjectName(QStringLiteral("settings-function-keys"));
        sections.push_back(function);
        if (touch) {
            const l10n::P4 p4(_language);
            const QStringList &bar = prefs.keyBar;
            std::vector<QWidget *> tmux;
            const QStringList &ids = appdata::BarKey::tmuxIds();
            bool groupMissing = false;
            for (int i = 0; i < 5; ++i) groupMissing = groupMissing || !bar.contains(ids[i]);
            if (groupMissing) {
                ActionRow::Options group;
                group.key = QStringLiteral("keybar-add-tmux-group");
                tmux.push_back(new ActionRow(
                    p4.tmuxAddGroup(),
                    [] {
                        Haptic::light();
                        appdata::DevicePrefs::shared().addTmuxGroup();
                    },
                    group));
            }
            for (const QString &id : ids)
                if (!bar.contains(id))
                    tmux.push_back(
                        addRow(id, tmuxKeyName(_language, id) + QStringLiteral("  ") + tmuxKeyCap(id), _language));
            Section::Options tmuxOptions;
            tmuxOptions.header = t.tmuxKeys();
            tmuxOptions.footer = p4.tmuxFooter();
            tmuxOptions.dividerInset = 36;
            auto *tmuxSection = new Section(tmux, tmuxOptions);
            tmuxSection->setObjectName(QStringLiteral("keybar-tmux"));
            sections.push_back(tmuxSection);

            std::vector<QWidget *> commands;
            if (_data)
                for (const auto &snippet : _data->snippets) {
                    const QString id = appdata::BarKey::command(snippet->id);
                    if (bar.contains(id)) continue;
                    commands.push_back(
                        addRow(id, snippet->label.isEmpty() ? snippet->script : snippet->label, _language));
                }
            if (!commands.empty()) {
                Section::Options commandOptions;
                commandOptions.header = t.savedCommands();
                commandOptions.dividerInset = 36;
                auto *commandSection = new Section(commands, commandOptions);
                commandSection->setObjectName(QStringLiteral("keybar-commands"));
                sections.push_back(commandSection);
            }
            sections.push_back(new Section({toggleRow(
                                               t.freeText(), prefs.compose,
                                               [](bool on) {
                                                   appdata::DevicePrefs::shared().change(
                                                       [on](appdata::DevicePrefs &p) { p.compose = on; });
                                               },
                                               QStringLiteral("compose-on"), t.freeTextInfo())},
                                           {}));
            ActionRow::Options reset;
            reset.key = QStringLiteral("keybar-reset");
            sections.push_back(new Section({new ActionRow(
                                               t.reset(),
                                               [] {
                                                   Haptic::light();
                                                   appdata::DevicePrefs::shared().resetKeyBar();
                                               },
                                               reset)},
                                           {}));
        }
    }

    if (!touch) {
        // The desktop's shortcuts, as the menus and the command palette give them.
        std::vector<QWidget *> rows;
        for (const auto &[keys, action] : shell::shortcutList(_language)) {
            ValueRow::Options options;
            options.value = keys;
            options.chevron = false;
            options.dense = true;
            rows.push_back(new ValueRow(action, options));
        }
        Section::Options shortcuts;
        shortcuts.header = t.shortcuts();
        auto *shortcutSection = new Section(rows, shortcuts);
        shortcutSection->setObjectName(QStringLiteral("settings-shortcuts"));
        sections.push_back(shortcutSection);
    }
    const QString title = appdata::NavSections::label(appdata::SettingsGroup::keyboard, appdata::NavLayout::desktop,
                                                      _language);
    return new shell::SettingsGroupPage(title, sections, _language, this);
}

std::vector<QWidget *> KeyboardSettingsPage::touchSections()
{
    const l10n::KeyboardTexts t(_language);
    const l10n::P4 p4(_language);
    const appdata::DevicePrefs &prefs = appdata::DevicePrefs::shared();
    ValueRow::Options bar;
    bar.value = QString::number(namedKeyCount(_data, _language));
    bar.onTap = [this] { openKeyBar(); };
    bar.key = QStringLiteral("keyboard-key-bar");
    ValueRow::Options custom;
    if (!prefs.customKeys.isEmpty()) custom.value = QString::number(prefs.customKeys.size());
    custom.onTap = [this] { openCustomKeys(); };
    custom.key = QStringLiteral("keyboard-custom-keys");
    auto *keys = new Section({new ValueRow(t.keyBar(), bar), new ValueRow(p4.customKeys(), custom)}, {});
    keys->setObjectName(QStringLiteral("keyboard-keys"));

    ValueRow::Options swipe;
    swipe.value = swipeName(prefs.swipe, _language);
    swipe.onTap = [this] { openSwipe(); };
    swipe.key = QStringLiteral("gesture-swipe");
    Section::Options gestures;
    gestures.header = t.gestures();
    gestures.footer = t.gesturesFooter();
    auto *gestureSection = new Section(
        {new ValueRow(t.swipe(), swipe),
         toggleRow(
             t.haptics(), prefs.haptics,
             [](bool on) { appdata::DevicePrefs::shared().change([on](appdata::DevicePrefs &p) { p.haptics = on; }); },
             QStringLiteral("haptics-on"))},
        gestures);
    gestureSection->setObjectName(QStringLiteral("keyboard-gestures"));
    return {keys, gestureSection};
}

void KeyboardSettingsPage::openSwipe()
{
    auto *navigator = PhoneNavigator::of(this);
    if (!navigator) return;
    const l10n::KeyboardTexts t(_language);
    std::vector<Option> options;
    for (const auto &[swipe, key] :
         {std::pair{appdata::TouchSwipe::scroll, "swipe-scroll"},
          std::pair{appdata::TouchSwipe::arrows, "swipe-arrows"}, std::pair{appdata::TouchSwipe::off, "swipe-off"}})
        options.push_back({int(swipe), swipeName(swipe, _language), nullptr, QString::fromLatin1(key)});
    navigator->push(new OptionsPage(
        t.swipe(), int(appdata::DevicePrefs::shared().swipe), std::move(options),
        [](const QVariant &value) {
            appdata::DevicePrefs::shared().change(
                [value](appdata::DevicePrefs &p) { p.swipe = appdata::TouchSwipe(value.toInt()); });
        },
        t.back()));
}

void KeyboardSettingsPage::openCaps()
{
    auto *navigator = PhoneNavigator::of(this);
    if (!navigator) return;
    const l10n::KeyboardTexts t(_language);
    const l10n::PT pt(_language);
    std::vector<Option> options;
    for (const auto &[caps, key] : {std::pair{appdata::CapsLockAs::capsLock, "caps-capsLock"},
                                    std::pair{appdata::CapsLockAs::escape, "caps-escape"},
                                    std::pair{appdata::CapsLockAs::control, "caps-control"}})
        options.push_back({int(caps), capsName(caps, _language), nullptr, QString::fromLatin1(key)});
    navigator->push(new OptionsPage(
        pt.capsLock(), int(appdata::DevicePrefs::shared().capsLock), std::move(options),
        [](const QVariant &value) {
            appdata::DevicePrefs::shared().change(
                [value](appdata::DevicePrefs &p) { p.capsLock = appdata::CapsLockAs(value.toInt()); });
        },
        t.back(), pt.capsLockFooter()));
}

void KeyboardSettingsPage::openKeyBarWithKeyboard()
{
    auto *navigator = PhoneNavigator::of(this);
    if (!navigator) return;
    const l10n::KeyboardTexts t(_language);
    std::vector<Option> options{{true, t.show(), nullptr, QStringLiteral("physical-key-bar-show")},
                                {false, t.hide(), nullptr, QStringLiteral("physical-key-bar-hide")}};
    navigator->push(new OptionsPage(
        t.keyBarWithKeyboard(), appdata::DevicePrefs::shared().keyBarWithPhysical, std::move(options),
        [](const QVariant &value) {
            appdata::DevicePrefs::shared().change(
                [value](appdata::DevicePrefs &p) { p.keyBarWithPhysical = value.toBool(); });
        },
        t.back(), t.keyBarWithKeyboardFooter()));
}

void KeyboardSettingsPage::openKeyBar()
{
    if (auto *navigator = PhoneNavigator::of(this)) navigator->push(new KeyBarPage(_data, _language));
}

void KeyboardSettingsPage::openCustomKeys()
{
    if (auto *navigator = PhoneNavigator::of(this)) navigator->push(new CustomKeysPage(_language));
}

} // namespace mobile::term
