#include "app/kit/SystemAppearance.h"
#include "app/themes/ThemeFiles.h"
#include "app/themes/ThemeTexts.h"
#include "app/themes/ThemeViews.h"
#include "app/themes/UiAppearance.h"
#include "app/themes/service/MyThemes.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/CustomTheme.h"
#include "data/vault/JsonFields.h"

#include "terminal/CustomTheme.h"
#include <nlohmann/json.hpp>

#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace themes;
using terminal::TerminalTheme;

namespace {

TerminalTheme named(const QString &name, QColor background = QColor(0x10, 0x14, 0x1c))
{
    TerminalTheme theme = TerminalTheme::defaultTheme();
    theme.name = name;
    theme.background = background;
    return theme;
}

struct World {
    vault::AppData data;
    MyThemes themes{data, {TerminalTheme::defaultTheme(), named(QStringLiteral("Solarized Dark"))}};

    // A change made elsewhere (sync, another window): the model changes, then notifies.
    void fromElsewhere(const std::function<void()> &change)
    {
        change();
        data.changed();
    }
};

} // namespace

TEST(MyThemes, EditsKeepTheAppThemeValid)
{
    World w;
    QSignalSpy changed(&w.themes, &MyThemes::changed);
    const auto solar = w.themes.add(named(QStringLiteral("Solar")));
    EXPECT_EQ(changed.count(), 1) << "each edit sets the app theme again once";
    w.themes.setTheme(solar.theme);

    TerminalTheme edited = solar.theme;
    edited.cursor = QColor(0xff, 0, 0);
    w.themes.update(solar.id, edited);
    EXPECT_EQ(w.themes.current().cursor, QColor(0xff, 0, 0)) << "the current theme takes its new colours";

    w.themes.rename(solar.id, QStringLiteral("Lunar"));
    EXPECT_EQ(w.themes.current().name, QStringLiteral("Lunar"));

    const auto copy = w.themes.duplicate(w.themes.current(), QStringLiteral("Lunar Copy"));
    EXPECT_EQ(copy.theme.name, QStringLiteral("Lunar Copy"));
    EXPECT_EQ(w.themes.current().name, QStringLiteral("Lunar")) << "a copy does not become current";

    w.themes.remove(copy.id);
    EXPECT_EQ(w.themes.current().name, QStringLiteral("Lunar")) << "deleting another theme keeps the current";
    w.themes.remove(solar.id);
    EXPECT_EQ(w.themes.current(), TerminalTheme::defaultTheme());
    EXPECT_FALSE(w.themes.wanted()) << "a theme the user deleted is not waited for";
}

TEST(MyThemes, FollowsChangesFromElsewhere)
{
    World w;
    const auto solar = w.themes.add(named(QStringLiteral("Solar")));
    w.themes.setTheme(solar.theme);
    QSignalSpy changed(&w.themes, &MyThemes::changed);

    w.fromElsewhere([&] { w.data.hosts.push_back(std::make_shared<vault::Host>()); });
    EXPECT_EQ(changed.count(), 0) << "a change that leaves the themes alone does nothing here";

    w.fromElsewhere([&] { w.data.themes.front()->cursor = QStringLiteral("#00ff00"); });
    EXPECT_EQ(w.themes.current().cursor, QColor(0, 0xff, 0)) << "new colours reach the panes at once";

    w.fromElsewhere([&] { w.data.themes.front()->name = QStringLiteral("Sunny"); });
    EXPECT_EQ(w.themes.current().name, QStringLiteral("Sunny")) << "a renamed theme stays current";

    auto kept = *w.data.themes.front();
    w.fromElsewhere([&] { w.data.themes.clear(); });
    EXPECT_EQ(w.themes.current(), TerminalTheme::defaultTheme());
    EXPECT_EQ(w.themes.wanted(), QStringLiteral("Sunny"));

    kept.id = vault::Models::newId();
    w.fromElsewhere([&] { w.data.themes.push_back(std::make_shared<vault::CustomTheme>(kept)); });
    EXPECT_EQ(w.themes.current().name, QStringLiteral("Sunny")) << "it comes back when synced back";
    EXPECT_FALSE(w.themes.wanted());
}

TEST(MyThemes, AWantedThemeIsTakenWhenItsVaultLoads)
{
    World w;
    w.themes.setWanted(QStringLiteral("Later"));
    EXPECT_EQ(w.themes.current(), TerminalTheme::defaultTheme());
    w.fromElsewhere([&] {
        w.data.themes.push_back(std::make_shared<vault::CustomTheme>(
            toVault(vault::Models::newId(), named(QStringLiteral("Later"), QColor(1, 2, 3)))));
    });
    EXPECT_EQ(w.themes.current().name, QStringLiteral("Later"));
    EXPECT_EQ(w.themes.current().background, QColor(1, 2, 3));
    EXPECT_FALSE(w.themes.wanted());
}

TEST(MyThemes, AStoredThemeReadsAsTheTerminalsAndWritesBackInTheSameForm)
{
    // An item as a themes store holds it: "label" for the name, colour texts in any case and
    // length, "input" null without a colour.
    vault::Json stored = {{"label", "  Dusk  "},   {"background", "#1E1E2E"},  {"foreground", "cdd"},
                          {"cursor", "#f5e0dcff"}, {"selection", "#585b7080"}, {"input", nullptr}};
    vault::Json palette = vault::Json::array();
    for (int i = 0; i < 16; ++i)
        palette.push_back(QStringLiteral("#%1%1%1").arg(i * 16, 2, 16, QLatin1Char('0')).toStdString());
    stored["palette"] = palette;
    const auto item = vault::CustomTheme::fromVault(QStringLiteral("t1"), stored);
    ASSERT_TRUE(item);
    const auto mine = toTerminal(*item);
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->id, QStringLiteral("t1"));
    EXPECT_EQ(mine->theme.name, QStringLiteral("Dusk"));
    EXPECT_EQ(mine->theme.background, QColor(0x1e, 0x1e, 0x2e));
    EXPECT_EQ(mine->theme.foreground, QColor(0xcc, 0xdd, 0xdd));
    EXPECT_EQ(mine->theme.cursor, QColor(0xf5, 0xe0, 0xdc));
    EXPECT_EQ(mine->theme.selection, QColor(0x58, 0x5b, 0x70, 0x80));
    EXPECT_EQ(mine->theme.palette[15], QColor(0xf0, 0xf0, 0xf0));
    EXPECT_FALSE(mine->theme.input);

    // Written back, the item is the stored one in canonical form, key for key.
    const vault::Json written = toVault(QStringLiteral("t1"), mine->theme).toVaultJson();
    EXPECT_EQ(written["label"], "Dusk");
    EXPECT_EQ(written["background"], "#1e1e2e");
    EXPECT_EQ(written["foreground"], "#ccdddd");
    EXPECT_EQ(written["cursor"], "#f5e0dc");
    EXPECT_EQ(written["selection"], "#585b7080");
    EXPECT_TRUE(written["input"].is_null());
    EXPECT_EQ(written["palette"].size(), 16u);
    auto again = vault::CustomTheme::fromVault(QStringLiteral("t1"), written);
    ASSERT_TRUE(again);
    EXPECT_EQ(toTerminal(*again)->theme, mine->theme);

    TerminalTheme typed = TerminalTheme::defaultTheme();
    typed.input = QColor(0x12, 0x34, 0x56);
    const auto withInput = toTerminal(toVault(QStringLiteral("t2"), typed));
    ASSERT_TRUE(withInput);
    EXPECT_EQ(withInput->theme, typed);

    // An item that does not read is left out rather than shown with made-up colours.
    vault::CustomTheme broken = *item;
    broken.palette.removeLast();
    EXPECT_FALSE(toTerminal(broken));
    broken = *item;
    broken.cursor = QStringLiteral("blue");
    EXPECT_FALSE(toTerminal(broken));
    broken = *item;
    broken.name = QStringLiteral("   ");
    EXPECT_FALSE(toTerminal(broken));
}

TEST(ThemeTexts, LanguagesKeysAndColours)
{
    EXPECT_EQ(MT(QStringLiteral("es-MX")).language(), QStringLiteral("es"));
    EXPECT_EQ(MT(QStringLiteral("de_DE")).language(), QStringLiteral("en"));
    const MT en(QStringLiteral("en"));
    EXPECT_EQ(en.t(QStringLiteral("noSuchKey")), QStringLiteral("noSuchKey"));
    EXPECT_EQ(en.t(QStringLiteral("deleteTitle"), {{QStringLiteral("name"), QStringLiteral("Solar")}}),
              QStringLiteral("Delete Solar?"));
    EXPECT_EQ(en.colour(9), QStringLiteral("Bright Red"));
    EXPECT_EQ(en.colour(4), QStringLiteral("Blue"));
    EXPECT_EQ(MT(QStringLiteral("it")).t(QStringLiteral("title")), QStringLiteral("Tema"));
    EXPECT_EQ(MT(QStringLiteral("fr")).t(QStringLiteral("title")), QStringLiteral("Thème"));
}

TEST(ContrastHintText, NamesWhatIsHardToRead)
{
    const MT en(QStringLiteral("en"));
    TerminalTheme theme = TerminalTheme::defaultTheme();
    EXPECT_EQ(contrastHintText(en, theme), QString()) << "the default theme reads well";
    ContrastHint hint(theme);
    EXPECT_TRUE(hint.isHidden());
    EXPECT_EQ(hint.objectName(), QStringLiteral("theme-contrast-ok"));

    TerminalTheme colours = theme;
    colours.palette[1] = colours.background;
    colours.palette[12] = colours.background;
    EXPECT_EQ(contrastHintText(en, colours), QStringLiteral("Hard to read: Red, Bright Blue."));

    TerminalTheme textAndCursor = theme;
    textAndCursor.foreground = textAndCursor.background.lighter(110);
    textAndCursor.cursor = textAndCursor.background;
    textAndCursor.selection = QColor(0, 0, 0, 0);
    textAndCursor.input = QColor(Qt::white);
    const QString text = contrastHintText(en, textAndCursor);
    EXPECT_TRUE(text.startsWith(en.t(QStringLiteral("lowText")) + QLatin1Char(' '))) << text.toStdString();
    EXPECT_TRUE(text.contains(en.t(QStringLiteral("lowCursor")))) << text.toStdString();
    hint.setTheme(textAndCursor);
    EXPECT_FALSE(hint.isHidden());
    EXPECT_EQ(hint.objectName(), QStringLiteral("theme-contrast-warning"));
}

TEST(ThemeFiles, ImportTable)
{
    const MT en(QStringLiteral("en"));
    const QString good = terminal::custom_theme::exportTheme(named(QStringLiteral("Solar")));
    QString noCursor = good;
    noCursor.replace(QStringLiteral("\"cursor\""), QStringLiteral("\"cursorX\""));
    QString newer = good;
    newer.replace(QStringLiteral("\"version\": 1"), QStringLiteral("\"version\": 2"));
    struct Case {
        const char *what;
        QString text;
        std::optional<QString> error; // none: imported
    };
    const Case cases[] = {
        {"a theme file", good, std::nullopt},
        {"not JSON", QStringLiteral("{oops"), en.t(QStringLiteral("errNotJson"))},
        {"another format", QStringLiteral(R"({"format": "other", "version": 1})"), en.t(QStringLiteral("errNotTheme"))},
        {"a newer version", newer, en.t(QStringLiteral("errNewer"))},
        {"a missing colour", noCursor,
         en.t(QStringLiteral("errMissing"), {{QStringLiteral("field"), QStringLiteral("cursor")}})},
        {"too large", QString(70000, QLatin1Char(' ')), en.t(QStringLiteral("errTooLarge"))},
    };
    for (const Case &c : cases) {
        World w;
        auto result = importThemeText(w.themes, c.text);
        if (!c.error) {
            ASSERT_TRUE(std::holds_alternative<MyTheme>(result)) << c.what;
            EXPECT_EQ(w.data.themes.size(), 1u) << c.what;
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<terminal::ThemeImportException>(result)) << c.what;
        EXPECT_EQ(importErrorText(en, std::get<terminal::ThemeImportException>(result)), *c.error) << c.what;
        EXPECT_TRUE(w.data.themes.empty()) << c.what << ": nothing is added";
        EXPECT_EQ(w.themes.current(), TerminalTheme::defaultTheme()) << c.what;
    }
}

TEST(ThemeFiles, ExportWritesWholeFilesAndImportsBackUnderAFreeName)
{
    QTemporaryDir dir;
    World w;
    TerminalTheme theme = named(QStringLiteral("Solar"));
    theme.selection = QColor(0x33, 0x55, 0xff, 0x99);
    theme.input = QColor(0xaa, 0xbb, 0xcc);
    w.themes.add(theme);
    const QString path = dir.filePath(QStringLiteral("solar.json"));
    ASSERT_FALSE(writeThemeFile(path, theme));
    auto read = readThemeFile(path);
    ASSERT_TRUE(std::holds_alternative<QString>(read));
    auto result = importThemeText(w.themes, std::get<QString>(read));
    ASSERT_TRUE(std::holds_alternative<MyTheme>(result));
    TerminalTheme back = std::get<MyTheme>(result).theme;
    EXPECT_EQ(back.name, QStringLiteral("Solar 2"));
    back.name = theme.name;
    EXPECT_EQ(back, theme) << "every colour survives the round trip";

    EXPECT_TRUE(writeThemeFile(dir.filePath(QStringLiteral("no/such/folder/t.json")), theme))
        << "a failed write reports its error";
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_TRUE(old.readAll().contains("quorvane-theme")) << "what was there stays whole";

    QFile big(dir.filePath(QStringLiteral("big.json")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(QByteArray(themeFileLimit + 1, ' '));
    big.close();
    auto tooBig = readThemeFile(big.fileName());
    ASSERT_TRUE(std::holds_alternative<terminal::ThemeImportException>(tooBig));
    EXPECT_EQ(std::get<terminal::ThemeImportException>(tooBig).kind(), terminal::ThemeImportError::tooLarge);

    QFile binary(dir.filePath(QStringLiteral("binary.json")));
    ASSERT_TRUE(binary.open(QIODevice::WriteOnly));
    binary.write("\xff\xfe{\x80}");
    binary.close();
    auto notText = readThemeFile(binary.fileName());
    ASSERT_TRUE(std::holds_alternative<terminal::ThemeImportException>(notText));
    EXPECT_EQ(std::get<terminal::ThemeImportException>(notText).kind(), terminal::ThemeImportError::notJson);
}

TEST(UiAppearance, ChoiceBrightnessAndWindows)
{
    QStandardPaths::setTestModeEnabled(true);
    appdata::DevicePrefs prefs;
    kit::Brightness system = kit::Brightness::dark;
    std::vector<bool> told;
    UiAppearance appearance(
        prefs, [&] { return system; }, [&](bool dark) { told.push_back(dark); });

    prefs.uiTheme = QStringLiteral("dark");
    prefs.uiThemeChosen = false;
    EXPECT_EQ(appearance.choice(), UiTheme::system) << "an unchosen value counts as System";

    kit::T::usePalette(kit::Brightness::dark);
    appearance.start();
    EXPECT_EQ(told, std::vector<bool>{true}) << "the start-up apply tells the windows";

    system = kit::Brightness::light;
    appearance.systemChanged();
    EXPECT_TRUE(kit::T::isLight());
    EXPECT_EQ(told.back(), false);

    QSignalSpy applied(&appearance, &UiAppearance::applied);
    system = kit::Brightness::dark;
    appearance.systemChanged();
    appearance.choose(UiTheme::dark);
    EXPECT_EQ(prefs.uiTheme, QStringLiteral("dark"));
    EXPECT_TRUE(prefs.uiThemeChosen);
    EXPECT_EQ(applied.count(), 2) << "choosing the brightness already shown still notifies";
    EXPECT_EQ(told.back(), true);

    appearance.choose(UiTheme::light);
    system = kit::Brightness::dark;
    appearance.systemChanged();
    EXPECT_TRUE(kit::T::isLight()) << "a fixed choice ignores the desktop";
    EXPECT_EQ(uiThemeName(MT(QStringLiteral("en")), UiTheme::system), QStringLiteral("System"));
    kit::applyAppearance(kit::Brightness::dark);
}
