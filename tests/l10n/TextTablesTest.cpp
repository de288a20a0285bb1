#include "l10n/KeptTexts.h"
#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"
#include "l10n/gen/Texts.h"

#include <gtest/gtest.h>

using l10n::TextTable;

namespace {

constexpr l10n::TextRow rows[] = {
    {"greet", "Hello {name}", "Hola {name}", "Bonjour {name}", "Ciao {name}"},
    {"pair", "{a} and {a}, {b}", "{a} y {a}, {b}", nullptr, ""},
    {"onlyIt", nullptr, nullptr, nullptr, "Solo"},
};

} // namespace

TEST(TextTable, LookupFallsBackToEnglishThenToTheKey)
{
    const TextTable table(rows);
    const struct {
        const char *language, *key, *expected;
    } cases[] = {
        {"es", "greet", "Hola {name}"},
        {"de", "greet", "Hello {name}"},
        {"fr", "pair", "{a} and {a}, {b}"},
        {"it", "pair", "{a} and {a}, {b}"},
        {"it", "onlyIt", "Solo"},
        {"en", "onlyIt", "onlyIt"},
        {"es", "missing", "missing"},
        // A table made for a locale tag speaks its language.
        {"es_MX", "greet", "Hola {name}"},
        {"pt_BR", "greet", "Hello {name}"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(table.text(QString::fromLatin1(c.language), QString::fromLatin1(c.key)),
                  QString::fromUtf8(c.expected))
            << c.language << " " << c.key;
    EXPECT_TRUE(table.has(QStringLiteral("pair")));
    EXPECT_FALSE(table.has(QStringLiteral("missing")));
}

// A text written once in the shared table reads the same in every table that shows it, hand-written
// or generated, each under its own key and in each language.
TEST(TextTable, ASharedTextIsShownUnderEachTablesOwnKey)
{
    constexpr l10n::TextRow own[] = {l10n::rowOf("imported", l10n::shared::nServersImported)};
    const TextTable table(own);
    const struct {
        const char *language, *expected;
    } cases[] = {{"en", "3 servers imported"},
                 {"es", "3 servidores importados"},
                 {"fr", "3 serveurs importés"},
                 {"it", "3 server importati"}};
    for (const auto &c : cases) {
        const QString language = QString::fromLatin1(c.language);
        EXPECT_EQ(table.text(language, QStringLiteral("imported"), {{QStringLiteral("n"), QStringLiteral("3")}}),
                  QString::fromUtf8(c.expected))
            << c.language;
        EXPECT_EQ(l10n::AppLocalizations(language).serversImported(3), QString::fromUtf8(c.expected)) << c.language;
    }
    EXPECT_EQ(l10n::AppLocalizations(QStringLiteral("es")).linesSkipped(1), QString::fromUtf8("1 línea omitida"));
}

TEST(TextTable, LanguagesOfCodesAndLocaleTags)
{
    const struct {
        const char *input, *asCode, *asTag;
    } cases[] = {
        {"it", "it", "it"},    {"de", "en", "en"},    {"", "en", "en"},      {"EN", "en", "en"},
        {"es_MX", "es", "es"}, {"fr-CA", "fr", "fr"}, {"pt_BR", "en", "en"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TextTable::language(QString::fromLatin1(c.input)), QLatin1String(c.asCode)) << c.input;
        EXPECT_EQ(TextTable::languageOfTag(QString::fromLatin1(c.input)), QLatin1String(c.asTag)) << c.input;
    }
}

TEST(TextTable, PlaceholdersAreFilledEverywhereAndUnknownOnesStay)
{
    const TextTable table(rows);
    const QString en = QStringLiteral("en");
    EXPECT_EQ(table.text(en, QStringLiteral("pair"), {{QStringLiteral("a"), QStringLiteral("x")}}),
              QStringLiteral("x and x, {b}"));
    EXPECT_EQ(table.text(QStringLiteral("es"), QStringLiteral("greet"),
                         QHash<QString, QString>{{QStringLiteral("name"), QStringLiteral("Ana")}}),
              QStringLiteral("Hola Ana"));
}

TEST(KeptTexts, LanguageOfTheTagAndLookup)
{
    EXPECT_EQ(appdata::KeptTexts(QStringLiteral("pt_BR")).language(), QStringLiteral("en"));
    EXPECT_EQ(appdata::KeptTexts(QStringLiteral("es_MX")).t(QStringLiteral("resume")), QStringLiteral("Reanudar"));
    const appdata::KeptTexts english(QStringLiteral("en"));
    EXPECT_EQ(english.t(QStringLiteral("activeTitle"), {{QStringLiteral("server"), QStringLiteral("db1")}}),
              QStringLiteral("Active sessions on db1"));
    EXPECT_EQ(english.t(QStringLiteral("noSuchKey")), QStringLiteral("noSuchKey"));
    EXPECT_EQ(english.t(QStringLiteral("closeTitle")), QStringLiteral("Close {name}?"))
        << "a placeholder without a value stays";
}
