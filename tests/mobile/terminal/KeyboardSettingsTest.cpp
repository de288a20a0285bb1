// The keyboard settings over the real device choices: the custom key sheet's preview and its
// Done (a table of sequences), saving and deleting keys through the sheet, editing the key bar
// (add, move, remove) while a phone terminal page is open on a local shell, the touch and desktop
// forms of the page, and screenshots in dark and light.
#include "app/kit/T.h"
#include "data/BarKey.h"
#include "data/DevicePrefs.h"
#include "data/vault/Snippet.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/FieldRow.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/HapticSwitch.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/SheetBar.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/kit/Ws.h"
#include "mobile/terminal/CustomKeysPage.h"
#include "mobile/terminal/KeyBar.h"
#include "mobile/terminal/KeyBarPage.h"
#include "mobile/terminal/KeyboardSettingsPage.h"
#include "tests/mobile/terminal/PageWorld.h"

#include <nlohmann/json.hpp>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

using mobile::term::CustomKeySheet;
using mobile::term::KeyBarPage;
using mobile::term::KeyboardForm;
using mobile::term::KeyboardSettingsPage;
using namespace pageworld;

namespace {

// The device choices as the app starts with them, put back after each test.
struct FreshPrefs {
    appdata::DevicePrefs &prefs = appdata::DevicePrefs::shared();
    nlohmann::ordered_json saved = prefs.toJson();
    FreshPrefs() { prefs.apply(nlohmann::json::object()); }
    ~FreshPrefs() { prefs.apply(saved); }
};

void tapRow(QWidget *scope, const QString &key)
{
    auto *row = scope->findChild<mobile::ValueRow *>(key);
    ASSERT_TRUE(row) << key.toStdString();
    ASSERT_TRUE(row->tile()) << key.toStdString();
    row->tile()->click();
    pageSettle();
}

void press(QWidget *scope, const QString &key)
{
    auto *button = scope->findChild<QAbstractButton *>(key);
    ASSERT_TRUE(button) << key.toStdString();
    button->click();
    pageSettle();
}

// The bar's keys of the stored bar (not its own More and keyboard keys), sorted: the bar places the
// lead-ins and the arrows itself.
QStringList barIds(mobile::term::KeyBar *bar)
{
    QStringList ids;
    for (mobile::term::KeyCap *cap : bar->caps())
        if (appdata::BarKey::valid(cap->id())) ids << cap->id();
    ids.sort();
    return ids;
}

QStringList sorted(QStringList ids)
{
    ids.sort();
    return ids;
}

void shoot(QWidget *widget, const QString &name)
{
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        mobile::Ws::setBrightness(widget, brightness);
        widget->update();
        for (QWidget *child : widget->findChildren<QWidget *>()) child->update();
        pageSettle();
        const QString file = name +
            (brightness == kit::Brightness::dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
        EXPECT_TRUE(widget->grab().save(pageShot(file))) << file.toStdString();
    }
}

} // namespace

TEST(CustomKeySheet, PreviewAndDoneFollowTheSequence)
{
    struct Case {
        QString sequence;
        QString preview;
        bool ready;
    };
    const QString invalid = QStringLiteral("Not readable: check the escapes");
    const Case cases[] = {
        {"^C", "03", true},
        {"\\e[A", "1b 5b 41", true},
        {"\\x02c", "02 63", true},
        {"\\x1", invalid, false},
        {"\\xZZ", invalid, false},
        {"\\q", invalid, false},
        {"ls\\", invalid, false},
        {"", "-", false},
        {QString(64, QLatin1Char('a')), QStringList(64, QStringLiteral("61")).join(u' '), true},
        {QString(65, QLatin1Char('a')), invalid, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CustomKeySheet::previewOf(c.sequence, QStringLiteral("en")), c.preview) << c.sequence.toStdString();
        EXPECT_EQ(CustomKeySheet::ready(QStringLiteral("Key"), c.sequence), c.ready) << c.sequence.toStdString();
    }
    EXPECT_FALSE(CustomKeySheet::ready(QStringLiteral("   "), QStringLiteral("^C"))) << "a name of blanks";
    EXPECT_EQ(CustomKeySheet::storedName(QStringLiteral("  Save  ")), QStringLiteral("Save"));
    EXPECT_EQ(CustomKeySheet::storedName(QStringLiteral("abcdefghijklmnopqrst")), QStringLiteral("abcdefghijklmnop"));
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    const QString accented = QStringLiteral("e\u0301");
    EXPECT_EQ(CustomKeySheet::storedName(family + QString(15, QLatin1Char('x')) + accented),
              family + QString(15, QLatin1Char('x')))
        << "an emoji sequence counts once and is never split";
    EXPECT_EQ(CustomKeySheet::storedName(QString(15, QLatin1Char('x')) + accented + QStringLiteral("y")),
              QString(15, QLatin1Char('x')) + accented)
        << "a letter with its mark is one";
    EXPECT_EQ(CustomKeySheet::newId(36 * 36 + 35), QStringLiteral("10z"));
}

TEST(KeyboardSettings, EditingTheKeyBarChangesTheBarOfAnOpenPage)
{
    FreshPrefs fresh;
    appdata::DevicePrefs::shared().keyBar = {"esc", "ctrl", "tab", "left", "down", "up", "right"};
    PageWorld w;
    mobile::term::KeyboardInset::shared().report(300);
    app::TerminalTab *tab = w.openLocal();
    w.routes->openTerminal(tab);
    w.endSlides();
    TerminalPage *page = w.shown();
    ASSERT_TRUE(page && page->keyBar());
    EXPECT_EQ(barIds(page->keyBar()), sorted({"esc", "ctrl", "tab", "left", "down", "up", "right"}));

    // The editor in a window of its own beside the shell, as a pushed settings page.
    QWidget holder;
    holder.resize(390, 844);
    auto *navigator = new mobile::PhoneNavigator(&holder);
    navigator->resize(holder.size());
    auto *editor = new KeyBarPage(&w.data, QStringLiteral("en"));
    navigator->push(editor);
    holder.show();
    pageSettle();

    press(editor, QStringLiteral("keybar-remove-tab"));
    pageSettle();
    EXPECT_EQ(appdata::DevicePrefs::shared().keyBar, (QStringList{"esc", "ctrl", "left", "down", "up", "right"}));
    EXPECT_EQ(barIds(page->keyBar()), sorted({"esc", "ctrl", "left", "down", "up", "right"}))
        << "the open page's bar follows at once";

    tapRow(editor, QStringLiteral("keybar-add-pgup"));
    EXPECT_EQ(appdata::DevicePrefs::shared().keyBar.last(), QStringLiteral("pgup")) << "added at the end";
    EXPECT_TRUE(barIds(page->keyBar()).contains(QStringLiteral("pgup")));
    EXPECT_FALSE(editor->findChild<QWidget *>(QStringLiteral("keybar-add-pgup"))) << "no longer offered";

    // Dragging by the handle: the last row to the top, then the first row past the end.
    auto *handle = editor->findChild<QWidget *>(QStringLiteral("keybar-handle-pgup"));
    ASSERT_TRUE(handle);
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(handle, QPoint(10, -400));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(10, -400));
    pageSettle();
    EXPECT_EQ(appdata::DevicePrefs::shared().keyBar,
              (QStringList{"pgup", "esc", "ctrl", "left", "down", "up", "right"}));
    KeyBarPage::drop(KeyBarPage::shownIds(&w.data, QStringLiteral("en")), 0, 7);
    pageSettle();
    EXPECT_EQ(appdata::DevicePrefs::shared().keyBar,
              (QStringList{"esc", "ctrl", "left", "down", "up", "right", "pgup"}));
    EXPECT_EQ(page->keyBar()->cap(QStringLiteral("pgup"))->mapTo(page->keyBar(), QPoint()).x() >
                  page->keyBar()->cap(QStringLiteral("right"))->mapTo(page->keyBar(), QPoint()).x(),
              true)
        << "the bar shows the moved key last";

    // A row's moves by one place, and only where there is a place.
    auto *first = editor->findChild<QWidget *>(QStringLiteral("keybar-esc"));
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->findChild<QAction *>(QStringLiteral("keybar-up-esc"))) << "the first row has no move up";
    auto *down = first->findChild<QAction *>(QStringLiteral("keybar-down-esc"));
    ASSERT_TRUE(down);
    down->trigger();
    pageSettle();
    EXPECT_EQ(appdata::DevicePrefs::shared().keyBar.mid(0, 2), (QStringList{"ctrl", "esc"}));
    auto *last = editor->findChild<QWidget *>(QStringLiteral("keybar-pgup"));
    ASSERT_TRUE(last);
    EXPECT_FALSE(last->findChild<QAction *>(QStringLiteral("keybar-down-pgup"))) << "the last row has no move down";

    // A custom key renamed while it is on the bar shows its new name there at once.
    const appdata::CustomBarKey key{QStringLiteral("k1"), QStringLiteral("Save"), QStringLiteral("^S")};
    appdata::DevicePrefs::shared().change([&](appdata::DevicePrefs &p) { p.saveCustomKey(key); });
    pageSettle();
    ASSERT_TRUE(page->keyBar()->cap(QStringLiteral("key:k1")));
    EXPECT_EQ(page->keyBar()->cap(QStringLiteral("key:k1"))->look().label, QStringLiteral("Save"));
    appdata::DevicePrefs::shared().change([&](appdata::DevicePrefs &p) {
        p.saveCustomKey({key.id, QStringLiteral("Stop"), key.sequence});
    });
    pageSettle();
    ASSERT_TRUE(page->keyBar()->cap(QStringLiteral("key:k1")));
    EXPECT_EQ(page->keyBar()->cap(QStringLiteral("key:k1"))->look().label, QStringLiteral("Stop"));
    appdata::DevicePrefs::shared().change([&](appdata::DevicePrefs &p) { p.removeCustomKey(key.id); });
    pageSettle();

    // A saved command whose snippet is gone is neither listed nor counted, and stays stored.
    appdata::DevicePrefs::shared().change([](appdata::DevicePrefs &p) { p.keyBar << QStringLiteral("cmd:gone"); });
    pageSettle();
    EXPECT_FALSE(editor->findChild<QWidget *>(QStringLiteral("keybar-cmd:gone")));
    EXPECT_EQ(KeyboardSettingsPage::namedKeyCount(&w.data, QStringLiteral("en")), 7);
    EXPECT_TRUE(appdata::DevicePrefs::shared().keyBar.contains(QStringLiteral("cmd:gone")));
    shoot(&holder, QStringLiteral("keybar-page"));
}

TEST(KeyboardSettings, CustomKeysAreMadeEditedAndDeletedThroughTheSheet)
{
    FreshPrefs fresh;
    QWidget window;
    window.resize(390, 844);
    auto *navigator = new mobile::PhoneNavigator(&window);
    navigator->resize(window.size());
    auto *page = new mobile::term::CustomKeysPage(QStringLiteral("en"));
    navigator->push(page);
    window.show();
    pageSettle();

    tapRow(page, QStringLiteral("custom-key-new"));
    auto *sheet = window.findChild<CustomKeySheet *>(QStringLiteral("custom-key-sheet"));
    ASSERT_TRUE(sheet) << "the sheet opens over the page";
    auto *done = sheet->findChild<mobile::BarText *>(QStringLiteral("custom-key-done"));
    ASSERT_TRUE(done);
    EXPECT_FALSE(done->isEnabled());
    auto *name = sheet->findChild<mobile::FieldRow *>(QStringLiteral("custom-key-name"));
    auto *sequence = sheet->findChild<mobile::FieldRow *>(QStringLiteral("custom-key-sequence"));
    ASSERT_TRUE(name && sequence);
    QTest::keyClicks(name->field(), QStringLiteral("  New tmux window  "));
    QTest::keyClicks(sequence->field(), QStringLiteral("\\x02"));
    pageSettle();
    EXPECT_TRUE(done->isEnabled());
    QTest::keyClicks(sequence->field(), QStringLiteral("\\q"));
    pageSettle();
    EXPECT_FALSE(done->isEnabled()) << "an unknown escape cannot be saved";
    shoot(&window, QStringLiteral("custom-key-sheet-invalid"));
    sequence->field()->setText(QString());
    QTest::keyClicks(sequence->field(), QStringLiteral("\\x02c"));
    pageSettle();
    ASSERT_TRUE(done->isEnabled());
    shoot(&window, QStringLiteral("custom-key-sheet"));
    done->click();
    pageSettle();

    auto &prefs = appdata::DevicePrefs::shared();
    ASSERT_EQ(prefs.customKeys.size(), 1);
    const appdata::CustomBarKey made = prefs.customKeys.front();
    EXPECT_EQ(made.name, QStringLiteral("New tmux window")) << "trimmed, 16 characters at most";
    EXPECT_EQ(made.sequence, QStringLiteral("\\x02c")) << "the escapes are stored as typed";
    EXPECT_EQ(prefs.keyBar.last(), appdata::BarKey::custom(made.id)) << "a new key goes on the bar at its end";
    auto *row = page->findChild<mobile::ValueRow *>(QStringLiteral("custom-key-") + made.id);
    ASSERT_TRUE(row) << "the page lists it";

    // Edited: the id stays, the key comes back on the bar after it was taken off.
    prefs.change([&](appdata::DevicePrefs &p) { p.setKeyOn(appdata::BarKey::custom(made.id), false); });
    pageSettle();
    tapRow(page, QStringLiteral("custom-key-") + made.id);
    sheet = window.findChild<CustomKeySheet *>(QStringLiteral("custom-key-sheet"));
    ASSERT_TRUE(sheet);
    name = sheet->findChild<mobile::FieldRow *>(QStringLiteral("custom-key-name"));
    name->field()->selectAll();
    QTest::keyClicks(name->field(), QStringLiteral("Window"));
    pageSettle();
    sheet->findChild<mobile::BarText *>(QStringLiteral("custom-key-done"))->click();
    pageSettle();
    ASSERT_EQ(prefs.customKeys.size(), 1);
    EXPECT_EQ(prefs.customKeys.front().id, made.id);
    EXPECT_EQ(prefs.customKeys.front().name, QStringLiteral("Window"));
    EXPECT_TRUE(prefs.keyBar.contains(appdata::BarKey::custom(made.id)));

    // Deleted: off the bar at once, the other keys keep their order.
    const QStringList others = [&] {
        QStringList list = prefs.keyBar;
        list.removeAll(appdata::BarKey::custom(made.id));
        return list;
    }();
    tapRow(page, QStringLiteral("custom-key-") + made.id);
    sheet = window.findChild<CustomKeySheet *>(QStringLiteral("custom-key-sheet"));
    ASSERT_TRUE(sheet);
    press(sheet, QStringLiteral("custom-key-delete"));
    EXPECT_TRUE(prefs.customKeys.isEmpty());
    EXPECT_EQ(prefs.keyBar, others);
}

TEST(KeyboardSettings, TheTouchAndDesktopFormsShowTheirParts)
{
    FreshPrefs fresh;
    vault::AppData data;
    auto snippet = std::make_shared<vault::Snippet>();
    snippet->label = QStringLiteral("Deploy");
    snippet->script = QStringLiteral("make deploy");
    data.snippets.push_back(snippet);
    int applied = 0;
    const auto build = [&](KeyboardForm form, QSize size) {
        auto window = std::make_unique<QWidget>();
        window->resize(size);
        auto *navigator = new mobile::PhoneNavigator(window.get());
        navigator->resize(size);
        KeyboardSettingsPage::Services services;
        services.data = &data;
        services.applyKeyboard = [&applied] { ++applied; };
        navigator->push(new KeyboardSettingsPage(form, services, QStringLiteral("en")));
        window->show();
        pageSettle();
        return window;
    };

    auto phone = build(KeyboardForm::touch, {390, 844});
    for (const char *key : {"keyboard-key-bar", "keyboard-custom-keys", "gesture-swipe", "haptics-on",
                            "settings-option-meta", "physical-caps-lock", "physical-key-bar"})
        EXPECT_TRUE(phone->findChild<QWidget *>(QString::fromLatin1(key))) << key;
    EXPECT_FALSE(phone->findChild<QWidget *>(QStringLiteral("settings-shortcuts")));
    EXPECT_FALSE(phone->findChild<QWidget *>(QStringLiteral("settings-function-keys"))) << "folded";
    auto *bar = phone->findChild<mobile::ValueRow *>(QStringLiteral("keyboard-key-bar"));
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->findChild<QWidget *>(QStringLiteral("row-value")));
    shoot(phone.get(), QStringLiteral("keyboard-phone"));

    // A choice page stores its choice and closes.
    tapRow(phone.get(), QStringLiteral("gesture-swipe"));
    auto *navigator = phone->findChild<mobile::PhoneNavigator *>();
    ASSERT_EQ(navigator->depth(), 2);
    press(phone.get(), QStringLiteral("swipe-arrows"));
    EXPECT_EQ(appdata::DevicePrefs::shared().swipe, appdata::TouchSwipe::arrows);
    pageSettle();
    EXPECT_EQ(navigator->depth(), 1);

    // The "more" part opens the chords, the tmux keys, the saved commands, free text and reset.
    press(phone.get(), QStringLiteral("settings-more-keyboard"));
    pageSettle();
    EXPECT_TRUE(appdata::DevicePrefs::shared().settingsMore.contains(QStringLiteral("keyboard")));
    for (const char *key : {"settings-function-keys", "keybar-tmux", "keybar-add-tmux-group", "keybar-add-tmux:new",
                            "keybar-commands", "compose-on", "keybar-reset"})
        EXPECT_TRUE(phone->findChild<QWidget *>(QString::fromLatin1(key))) << key;
    EXPECT_TRUE(phone->findChild<QWidget *>(QStringLiteral("keybar-add-") + appdata::BarKey::command(snippet->id)));
    press(phone.get(), QStringLiteral("keybar-add-tmux-group"));
    pageSettle();
    EXPECT_FALSE(phone->findChild<QWidget *>(QStringLiteral("keybar-add-tmux-group")))
        << "all five first tmux keys are on the bar";
    EXPECT_TRUE(phone->findChild<QWidget *>(QStringLiteral("keybar-add-tmux:zoom"))) << "the rest one by one";
    press(phone.get(), QStringLiteral("keybar-reset"));
    EXPECT_EQ(appdata::DevicePrefs::shared().keyBar, appdata::BarKey::defaults());
    phone.reset();

    auto desktop = build(KeyboardForm::desktop, {640, 760});
    EXPECT_TRUE(desktop->findChild<QWidget *>(QStringLiteral("settings-option-meta")));
    EXPECT_TRUE(desktop->findChild<QWidget *>(QStringLiteral("settings-shortcuts")));
    for (const char *key : {"keyboard-key-bar", "gesture-swipe", "physical-caps-lock", "keybar-tmux"})
        EXPECT_FALSE(desktop->findChild<QWidget *>(QString::fromLatin1(key))) << key;
    auto *meta = desktop->findChild<mobile::HapticSwitch *>(QStringLiteral("settings-option-meta-switch"));
    ASSERT_TRUE(meta);
    meta->click();
    pageSettle();
    EXPECT_TRUE(appdata::DevicePrefs::shared().optionIsMeta);
    EXPECT_EQ(applied, 1) << "the open terminals are told";
    auto *fkeys = desktop->findChild<mobile::HapticSwitch *>(QStringLiteral("settings-option-fkeys-switch"));
    ASSERT_TRUE(fkeys) << "the more part stays open across pages";
    fkeys->click();
    pageSettle();
    EXPECT_TRUE(appdata::DevicePrefs::shared().optionFKeys);
    EXPECT_EQ(applied, 2);
    shoot(desktop.get(), QStringLiteral("keyboard-desktop"));
}
