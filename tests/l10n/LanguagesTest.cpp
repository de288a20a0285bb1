#include "data/Labels.h"
#include "data/LanguageSettings.h"
#include "data/vault/Host.h"
#include "l10n/Language.h"
#include "l10n/Plural.h"
#include "l10n/gen/Texts.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace l10n;

namespace {

const char *const languages[] = {"en", "es", "fr", "it"};

struct Table {
    const char *name;
    std::span<const TextRow> rows;
    int keys;
};

const Table tables[] = {
    {"AppLocalizations", AppLocalizations::rows(), -1},
    {"P4", P4::rows(), 120},
    {"PT", PT::rows(), 69},
    {"PhT", PhT::rows(), 22},
    {"ST", ST::rows(), 28},
};

QSet<QString> placeholdersOf(const char *text)
{
    static const QRegularExpression placeholder(QStringLiteral("\\{([A-Za-z_][A-Za-z0-9_]*)\\}"));
    QSet<QString> names;
    for (auto it = placeholder.globalMatch(QString::fromUtf8(text)); it.hasNext();) names.insert(it.next().captured(1));
    return names;
}

const char *textOf(const TextRow &row, int language)
{
    const char *const texts[] = {row.en, row.es, row.fr, row.it};
    return texts[language];
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

// Every key has its text in all four languages with the placeholders of its English text; a
// plural form may be missing where the language does not word it apart, but never "other".
TEST(TextSources, EveryKeyInEveryLanguageWithTheSamePlaceholders)
{
    for (const Table &table : tables) {
        if (table.keys >= 0) {
            EXPECT_EQ(int(table.rows.size()), table.keys) << table.name;
        }
        QSet<QString> keys;
        for (const TextRow &row : table.rows) {
            const QString key = QString::fromLatin1(row.key);
            EXPECT_FALSE(keys.contains(key)) << table.name << "." << row.key << " twice";
            keys.insert(key);
            const bool optionalForm = key.endsWith(QLatin1String(".zero")) || key.endsWith(QLatin1String(".one"));
            QString reference = key;
            if (optionalForm) reference = key.section(QLatin1Char('.'), 0, 0) + QLatin1String(".other");
            const TextRow *english = &row;
            for (const TextRow &other : table.rows)
                if (QLatin1String(other.key) == reference) english = &other;
            for (int l = 0; l < 4; ++l) {
                const char *text = textOf(row, l);
                if (!text || !*text) {
                    EXPECT_TRUE(optionalForm) << table.name << "." << row.key << " missing in " << languages[l];
                    continue;
                }
                EXPECT_EQ(placeholdersOf(text), placeholdersOf(english->en))
                    << table.name << "." << row.key << " in " << languages[l] << ": " << text;
            }
        }
    }
}

TEST(TextTables, LookupThroughTheGeneratedTables)
{
    const struct {
        const char *code, *expected;
    } andMore[] = {
        {"en", "and 3 more"}, {"es", "y 3 más"},       {"fr", "et 3 de plus"},
        {"it", "e altre 3"},  {"pt_BR", "and 3 more"}, {"fr-CA", "et 3 de plus"},
    };
    for (const auto &c : andMore) {
        EXPECT_EQ(PT(QString::fromLatin1(c.code)).andMore(QStringLiteral("3")), QString::fromUtf8(c.expected))
            << c.code;
        EXPECT_EQ(
            PT(QString::fromLatin1(c.code)).t(QStringLiteral("andMore"), {{QStringLiteral("n"), QStringLiteral("3")}}),
            QString::fromUtf8(c.expected))
            << c.code;
    }
    EXPECT_EQ(PT(QStringLiteral("fr")).restoreAsk(QStringLiteral("3")),
              QString::fromUtf8("Rouvrir les 3 onglets de la dernière fois ?"));
    EXPECT_EQ(PhT(QStringLiteral("it")).paneOf(QStringLiteral("2"), QStringLiteral("5")), QStringLiteral("2 di 5"));
    EXPECT_EQ(ST::of(QLocale(QStringLiteral("es_MX"))).liveSessionNumber(QStringLiteral("4")),
              QString::fromUtf8("Sesión 4"));
    EXPECT_EQ(P4::of(QLocale::c()).language(), QStringLiteral("en"));
    EXPECT_EQ(P4(QStringLiteral("en")).customKeysFooter(),
              QStringLiteral("A key that sends its own sequence, such as \\x02c or ^C. A Return inside it is checked "
                             "on Production servers."));
    for (const char *code : languages)
        EXPECT_EQ(PT(QString::fromLatin1(code)).t(QStringLiteral("restoreAks")), QStringLiteral("restoreAks")) << code;
}

TEST(Plural, CategoriesOfWholeCountsByLanguage)
{
    const struct {
        const char *language;
        qint64 n;
        PluralCategory expected;
    } cases[] = {
        {"en", 0, PluralCategory::Other},       {"en", 1, PluralCategory::One},
        {"en", 2, PluralCategory::Other},       {"en", -1, PluralCategory::One},
        {"es", 0, PluralCategory::Other},       {"es", 1, PluralCategory::One},
        {"es", 1000000, PluralCategory::Other}, {"fr", 0, PluralCategory::One},
        {"fr", 1, PluralCategory::One},         {"fr", 2, PluralCategory::Other},
        {"fr", 1000000, PluralCategory::Other}, {"it", 0, PluralCategory::Other},
        {"it", 1, PluralCategory::One},         {"it", 11, PluralCategory::Other},
        {"de", 1, PluralCategory::One},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pluralCategory(QString::fromLatin1(c.language), c.n), c.expected) << c.language << " " << c.n;
}

TEST(Plural, TextsWithCounts)
{
    const struct {
        const char *language;
        qint64 running, stopped;
        const char *containers;
    } containers[] = {
        {"en", 1, 0, "1 running, 0 stopped"},   {"es", 2, 1, "2 activos, 1 detenido"},
        {"es", 0, 0, "0 activos, 0 detenidos"}, {"fr", 0, 1, "0 actif, 1 arrêté"},
        {"fr", 2, 0, "2 actifs, 0 arrêté"},     {"it", 1, 3, "1 attivo, 3 fermi"},
    };
    for (const auto &c : containers)
        EXPECT_EQ(containersCount(AppLocalizations(QString::fromLatin1(c.language)), c.running, c.stopped),
                  QString::fromUtf8(c.containers))
            << c.language;
    const struct {
        const char *language;
        qint64 imported, skipped;
        const char *text;
    } imports[] = {
        {"en", 1, 2, "1 server imported, 2 lines skipped"},
        {"es", 3, 1, "3 servidores importados, 1 línea omitida"},
        {"fr", 0, 1, "0 serveur importé, 1 ligne ignorée"},
        {"it", 2, 0, "2 server importati, 0 righe saltate"},
    };
    for (const auto &c : imports)
        EXPECT_EQ(serversImportedSkipped(AppLocalizations(QString::fromLatin1(c.language)), c.imported, c.skipped),
                  QString::fromUtf8(c.text))
            << c.language;
}

TEST(Labels, AHostHasOneTitleInEveryLanguage)
{
    const auto make = [](const char *label, const char *address, vault::HostProtocol protocol) {
        vault::Host h;
        h.label = QString::fromUtf8(label);
        h.address = QString::fromUtf8(address);
        h.protocol = protocol;
        return h;
    };
    using P = vault::HostProtocol;
    const struct {
        vault::Host host;
        const char *language, *title;
    } cases[] = {
        {make("Prod DB", "10.0.0.5", P::ssh), "it", "Prod DB"},
        {make("", "10.0.0.5", P::ssh), "it", "10.0.0.5"},
        {make("", "", P::ssh), "en", "New server"},
        {make("", "", P::telnet), "fr", "Nouveau serveur"},
        {make("", "", P::ssh), "es", "Nuevo servidor"},
        {make("", "", P::serial), "en", "Serial console"},
        {make("", "", P::serial), "fr", "Console série"},
        {make("", "", P::serial), "it", "Console seriale"},
        {make("", "", P::serial), "de", "Serial console"},
        // Typed text is the title as typed: blanks are not trimmed away.
        {make("  ", "10.0.0.5", P::ssh), "en", "  "},
        {make("", "  ", P::serial), "en", "  "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.host.title(QString::fromUtf8(c.language)), QString::fromUtf8(c.title))
            << c.language << " " << c.host.label.toStdString() << "|" << c.host.address.toStdString();
    EXPECT_EQ(make("", "", P::serial).title(), QStringLiteral("Serial console")) << "English without a language";
}

TEST(Labels, SessionHostAndEnvironmentNames)
{
    const AppLocalizations italian(QStringLiteral("it"));
    EXPECT_EQ(sessionNameIn(italian, QStringLiteral("Local Terminal")), QStringLiteral("Terminale locale"));
    EXPECT_EQ(sessionNameIn(AppLocalizations(QStringLiteral("en")), QStringLiteral("Local Terminal")),
              QStringLiteral("Local terminal"));
    EXPECT_EQ(sessionNameIn(italian, QStringLiteral("db1")), QStringLiteral("db1"));
    EXPECT_EQ(environmentLabelIn(vault::Environment::staging, AppLocalizations(QStringLiteral("es"))),
              QString::fromUtf8("Preproducción"));
    EXPECT_EQ(environmentLabelIn(vault::Environment::none, italian), QStringLiteral("Nessuno"));
    EXPECT_EQ(AppLocalizations(QStringLiteral("es")).hostCopyName(QStringLiteral("web")),
              QStringLiteral("Copia de web"));
}

TEST(Language, ResolvesThePreferredListAndTellsTheHook)
{
    QStringList told;
    setOnLanguageResolved([&](const QString &code) { told << code; });
    const struct {
        QStringList preferred;
        const char *expected;
    } cases[] = {
        {{QStringLiteral("de_DE"), QStringLiteral("it_IT")}, "it"},
        {{QStringLiteral("de")}, "en"},
        {{}, "en"},
        {{QStringLiteral("es_MX")}, "es"},
        {{QStringLiteral("it")}, "it"}, // the chosen language alone, whatever the system says
        {{QStringLiteral("iw"), QStringLiteral("FR-ca")}, "fr"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(resolveLanguage(c.preferred), QLatin1String(c.expected)) << c.preferred.join(',').toStdString();
    EXPECT_EQ(told, (QStringList{"it", "en", "en", "es", "it", "fr"}));
    setOnLanguageResolved({});
    EXPECT_EQ(languageOfTag(QStringLiteral("iw_IL")), QStringLiteral("he"));
    EXPECT_EQ(languageOfTag(QStringLiteral("in")), QStringLiteral("id"));
}

class LanguageFile : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("language")); }
};

TEST_F(LanguageFile, ReadsTrimmedCodesAndIgnoresOthersWithoutTouchingTheFile)
{
    const struct {
        QByteArray content;
        std::optional<QString> expected;
    } cases[] = {
        {" fr\n", QStringLiteral("fr")},
        {"it", QStringLiteral("it")},
        {"de", std::nullopt},
        {"FR", std::nullopt},
        {"", std::nullopt},
        {"\xff\xfe garbage", std::nullopt},
    };
    for (const auto &c : cases) {
        write(path(), c.content);
        LanguageSettings settings(path());
        int notified = 0;
        QObject::connect(&settings, &LanguageSettings::changed, [&] { ++notified; });
        settings.load();
        EXPECT_EQ(settings.code(), c.expected) << c.content.constData();
        EXPECT_EQ(notified, 1);
        EXPECT_EQ(readAll(path()), c.content) << "reading never changes the file";
    }
    QFile::remove(path());
    LanguageSettings absent(path());
    absent.load();
    EXPECT_FALSE(absent.code());
}

TEST_F(LanguageFile, ChoosingWritesAtomicallyOwnerOnlyAndFollowingTheSystemRemovesIt)
{
    LanguageSettings settings(path());
    int notified = 0;
    QObject::connect(&settings, &LanguageSettings::changed, [&] { ++notified; });
    ASSERT_TRUE(settings.choose(QStringLiteral("es")));
    EXPECT_EQ(readAll(path()), QByteArray("es"));
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("language")})
        << "no temporary file is left";

    EXPECT_FALSE(settings.choose(QStringLiteral("de"))) << "only the app's languages";
    EXPECT_EQ(settings.code(), QStringLiteral("es"));
    EXPECT_EQ(readAll(path()), QByteArray("es"));

    LanguageSettings reread(path());
    reread.load();
    EXPECT_EQ(reread.code(), QStringLiteral("es"));

    ASSERT_TRUE(settings.choose(std::nullopt));
    EXPECT_FALSE(QFile::exists(path()));
    ASSERT_TRUE(settings.choose(std::nullopt));
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_FALSE(settings.code());
    EXPECT_EQ(notified, 3);
}

TEST_F(LanguageFile, AFailedWriteKeepsTheChoiceInMemory)
{
    LanguageSettings settings(dir.filePath(QStringLiteral("missing/folder/language")));
    ASSERT_TRUE(settings.choose(QStringLiteral("it")));
    EXPECT_EQ(settings.code(), QStringLiteral("it"));
}
