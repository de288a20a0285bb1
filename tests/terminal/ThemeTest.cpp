#include "terminal/ColourMath.h"
#include "terminal/ContrastReport.h"
#include "terminal/CustomTheme.h"
#include "terminal/TerminalTheme.h"
#include "terminal/ThemeImportException.h"
#include "terminal/ThemeLoadError.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace terminal;
using namespace terminal::custom_theme;

namespace {

QColor rgb(int r, int g, int b, int a = 255) { return QColor(r, g, b, a); }

TerminalTheme themeWith(QColor bg, QColor fg)
{
    TerminalTheme t = TerminalTheme::defaultTheme();
    t.background = bg;
    t.foreground = fg;
    return t;
}

} // namespace

TEST(ThemeColours, ResolvesColourCodes)
{
    TerminalTheme theme = TerminalTheme::defaultTheme();
    theme.palette[5] = rgb(1, 2, 3, 128);
    const QColor fallback = rgb(9, 9, 9);
    struct Case {
        uint32_t code;
        QColor colour;
    };
    const std::vector<Case> cases = {
        {0, fallback},
        {0x01000003, theme.palette[3]},
        {3, theme.palette[3]},
        {0x01000005, rgb(1, 2, 3, 128)},
        {0xFF102030, rgb(0x10, 0x20, 0x30)},
        {0x01000010, rgb(0, 0, 0)},
        {0x01000015, rgb(0, 0, 255)},
        {0x010000C4, rgb(255, 0, 0)},
        {0x010000E7, rgb(255, 255, 255)},
        {0x01000011, rgb(0, 0, 95)},
        {0x010000E8, rgb(8, 8, 8)},
        {0x010000FF, rgb(238, 238, 238)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(theme.resolve(c.code, fallback).rgba(), c.colour.rgba());
    }
}

TEST(ThemeColours, CoreColoursDropAlpha)
{
    const auto c = TerminalTheme::defaultTheme().coreColours();
    EXPECT_EQ(c.foreground, (std::vector<uint8_t>{0xE9, 0xCF, 0xA6}));
    EXPECT_EQ(c.cursor, (std::vector<uint8_t>{0xE8, 0xB5, 0x6F}));
    ASSERT_EQ(c.palette.size(), 48u);
    EXPECT_EQ(c.palette[45], 0xE7);
}

TEST(ThemeList, BuiltInAssetLoads)
{
    const auto &themes = terminal_theme::loadTerminalThemes();
    ASSERT_GE(themes.size(), 10u);
    EXPECT_EQ(themes.front(), TerminalTheme::defaultTheme()) << "the asset's Slate is the default theme";
    EXPECT_EQ(&terminal_theme::loadTerminalThemes(), &themes) << "the first good load is kept";
    int own = 0, light = 0;
    for (const TerminalTheme &t : themes) {
        SCOPED_TRACE(t.name.toStdString());
        if (terminal_theme::isQuorvaneTheme(t)) {
            ++own;
            ContrastReport report(t);
            EXPECT_TRUE(report.ok()) << "our own themes read well";
        }
        if (terminal_theme::isLightTheme(t)) ++light;
        EXPECT_LT(t.selection.alphaF(), 1.0) << "the selection is drawn over the text";
    }
    EXPECT_GE(own, 3);
    EXPECT_GE(light, 3);
}

TEST(ThemeList, AssetFormat)
{
    const QByteArray palette = R"(["#000000","#111111","#222222","#333333","#444444","#555555","#666666","#777777",
        "#888888","#999999","#aaaaaa","#bbbbbb","#cccccc","#dddddd","#eeeeee","#ffffff"])";
    auto one = [&](const QByteArray &extra) {
        return "[{\"name\":\"T\",\"background\":\"#000000\",\"foreground\":\"#ffffff\",\"cursor\":\"#ff0000\","
               "\"selection\":\"#ff000080\",\"palette\":" +
            palette + extra + "}]";
    };
    auto themes = terminal_theme::parseThemeList(one(",\"input\":null"));
    ASSERT_EQ(themes.size(), 1u);
    EXPECT_FALSE(themes[0].input);
    EXPECT_EQ(themes[0].selection.rgba(), rgb(255, 0, 0, 128).rgba());
    EXPECT_EQ(terminal_theme::parseThemeList(one(",\"input\":\"#00ff00\""))[0].input->rgba(), rgb(0, 255, 0).rgba());
    EXPECT_THROW(terminal_theme::parseThemeList("[{\"name\":\"T\"}]"), ThemeLoadError);
    EXPECT_THROW(terminal_theme::parseThemeList("not json"), ThemeLoadError);
    EXPECT_THROW(terminal_theme::parseThemeList(one(",\"input\":\"#zz0000\"")), ThemeLoadError);
}

TEST(ThemeList, NamesAndLightness)
{
    TerminalTheme t = TerminalTheme::defaultTheme();
    t.name = QStringLiteral("Quorvane");
    EXPECT_FALSE(terminal_theme::isQuorvaneTheme(t));
    t.name = QStringLiteral("Quorvane Paper");
    EXPECT_TRUE(terminal_theme::isQuorvaneTheme(t));
    EXPECT_FALSE(terminal_theme::isLightTheme(themeWith(rgb(0x22, 0x29, 0x32), Qt::white)));
    EXPECT_TRUE(terminal_theme::isLightTheme(themeWith(rgb(0xF7, 0xF4, 0xEE), Qt::black)));
}

TEST(CustomThemeColours, WritesAndReadsColourTexts)
{
    EXPECT_EQ(colourHex(rgb(0x55, 0x68, 0x80, 153)), QStringLiteral("#55688099"));
    EXPECT_EQ(colourHex(rgb(0xAB, 0xCD, 0xEF)), QStringLiteral("#abcdef"));
    // The texts are read as the vault reads them (its test holds the forms); here the colours.
    EXPECT_EQ(parseColour(QStringLiteral(" #ABC"))->rgba(), rgb(0xAA, 0xBB, 0xCC).rgba());
    EXPECT_EQ(parseColour(QStringLiteral("#ff000080"))->rgba(), rgb(255, 0, 0, 128).rgba());
    EXPECT_EQ(parseColour(QStringLiteral("#123456ff"))->rgba(), rgb(0x12, 0x34, 0x56).rgba());
    EXPECT_FALSE(parseColour(QStringLiteral("#abcd")));
}

TEST(CustomThemeFiles, ExportImportRoundTrip)
{
    TerminalTheme t = TerminalTheme::defaultTheme();
    t.name = QStringLiteral("My Theme (dark)!");
    t.input = rgb(1, 2, 3);
    const QString text = exportTheme(t);
    EXPECT_TRUE(text.startsWith(QStringLiteral("{\n  \"format\": \"quorvane-theme\",\n  \"version\": 1,\n  \"name\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("\"selection\": \"#55688099\"")));
    EXPECT_EQ(importTheme(text), t);
    EXPECT_EQ(themeFileName(t), QStringLiteral("My-Theme-dark.json"));
    t.name = QStringLiteral("***");
    EXPECT_EQ(themeFileName(t), QStringLiteral("theme.json"));
}

TEST(CustomThemeFiles, ImportRejections)
{
    const TerminalTheme base = TerminalTheme::defaultTheme();
    auto themeMap = [&] { return themeToJson(base); };
    auto text = [](const nlohmann::ordered_json &j) { return QString::fromStdString(j.dump()); };
    auto withFormat = [&](nlohmann::ordered_json version) {
        auto j = nlohmann::ordered_json::object();
        j["format"] = "quorvane-theme";
        if (!version.is_null()) j["version"] = version;
        const auto map = themeMap();
        for (auto &[k, v] : map.items()) j[k] = v;
        return j;
    };
    struct Case {
        const char *name;
        QString text;
        std::optional<ThemeImportError> error;
        QString detail;
    };
    auto shortPalette = themeMap();
    shortPalette["palette"].erase(shortPalette["palette"].begin());
    auto badCursor = themeMap();
    badCursor["cursor"] = "blue";
    auto stringVersion = themeMap();
    stringVersion["version"] = "2";
    auto noColours = nlohmann::ordered_json::object();
    noColours["name"] = "x";
    auto longName = themeMap();
    longName["name"] = std::string(80, 'n');
    const std::vector<Case> cases = {
        {"not JSON", QStringLiteral("{nope"), ThemeImportError::notJson, {}},
        {"a number", QStringLiteral("42"), ThemeImportError::notTheme, {}},
        {"array of one theme", text(nlohmann::ordered_json::array({themeMap()})), std::nullopt, {}},
        {"array of two themes",
         text(nlohmann::ordered_json::array({themeMap(), themeMap()})),
         ThemeImportError::notTheme,
         {}},
        {"bare map with a palette", text(themeMap()), std::nullopt, {}},
        {"version 2", text(withFormat(2)), ThemeImportError::newer, {}},
        {"format without version", text(withFormat(nullptr)), ThemeImportError::notTheme, {}},
        {"string version without format", text(stringVersion), std::nullopt, {}},
        {"no palette and no background", text(noColours), ThemeImportError::notTheme, {}},
        {"fifteen colours", text(shortPalette), ThemeImportError::missing, QStringLiteral("palette")},
        {"bad cursor", text(badCursor), ThemeImportError::missing, QStringLiteral("cursor")},
        {"long name", text(longName), std::nullopt, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const TerminalTheme t = importTheme(c.text);
            EXPECT_FALSE(c.error) << "imported although it should fail";
            EXPECT_LE(t.name.size(), 60);
        } catch (const ThemeImportException &e) {
            ASSERT_TRUE(c.error) << e.what();
            EXPECT_EQ(e.kind(), *c.error);
            EXPECT_EQ(e.detail(), c.detail);
        }
    }
    const QString exact = text(themeMap()).leftJustified(65536, QLatin1Char(' '));
    EXPECT_NO_THROW(importTheme(exact));
    try {
        importTheme(exact + QLatin1Char(' '));
        ADD_FAILURE();
    } catch (const ThemeImportException &e) {
        EXPECT_EQ(e.kind(), ThemeImportError::tooLarge);
        EXPECT_EQ(e.toString(), QStringLiteral("ThemeImportException(tooLarge)"));
    }
    EXPECT_EQ(toString(ThemeImportError::missing), QStringLiteral("ThemeImportError.missing"));
}

TEST(CustomThemeFiles, Copies)
{
    const TerminalTheme t = TerminalTheme::defaultTheme();
    custom_theme::ThemeEdit edit;
    edit.input = rgb(1, 1, 1);
    edit.clearInput = true;
    edit.name = QStringLiteral("Copy");
    const TerminalTheme copy = copyTheme(t, edit);
    EXPECT_FALSE(copy.input);
    EXPECT_EQ(copy.name, QStringLiteral("Copy"));
    EXPECT_EQ(copy.palette, t.palette);
}

TEST(ContrastChecks, Verdicts)
{
    struct Case {
        const char *name;
        TerminalTheme theme;
        bool lowText, lowSelection, lowCursor, lowInput;
        std::vector<int> lowColours;
    };
    TerminalTheme ok = themeWith(Qt::black, Qt::white);
    ok.cursor = Qt::white;
    ok.selection = rgb(0x40, 0x60, 0x90, 153);
    ok.palette = TerminalTheme::defaultTheme().palette;
    TerminalTheme dimCursor = ok;
    dimCursor.cursor = rgb(0x20, 0x20, 0x20);
    TerminalTheme greyText = ok;
    greyText.foreground = rgb(0x55, 0x55, 0x55);
    TerminalTheme paleInput = ok;
    paleInput.input = rgb(0x30, 0x30, 0x30);
    TerminalTheme darkBlue = ok;
    darkBlue.palette[4] = rgb(0, 0, 0x80);
    darkBlue.palette[12] = rgb(0, 0, 0x90);
    darkBlue.palette[0] = rgb(0, 0, 0); // black is never checked
    TerminalTheme brightSelection = ok;
    brightSelection.selection = rgb(255, 255, 255, 230);
    const std::vector<Case> cases = {
        {"white on black", ok, false, false, false, false, {}},
        {"cursor #202020 on black", dimCursor, false, false, true, false, {}},
        {"grey text", greyText, true, true, false, false, {}},
        {"dark input colour", paleInput, false, false, false, true, {}},
        {"dark blue palette", darkBlue, false, false, false, false, {4, 12}},
        {"white selection under white text", brightSelection, false, true, false, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ContrastReport r(c.theme);
        EXPECT_EQ(r.lowText, c.lowText);
        EXPECT_EQ(r.lowSelection, c.lowSelection);
        EXPECT_EQ(r.lowCursor, c.lowCursor);
        EXPECT_EQ(r.lowInput, c.lowInput);
        EXPECT_EQ(r.lowColours, c.lowColours);
        EXPECT_EQ(r.ok(), !c.lowText && !c.lowSelection && !c.lowCursor && !c.lowInput && c.lowColours.empty());
    }
    EXPECT_NEAR(contrast(Qt::white, Qt::black), 21.0, 1e-9);
    EXPECT_NEAR(contrast(rgb(0x20, 0x20, 0x20), Qt::black), 1.3, 0.05);
    EXPECT_EQ(over(rgb(255, 0, 0, 128), Qt::black).alpha(), 255);
}
