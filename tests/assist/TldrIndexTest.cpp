// The example index and the assets the build makes: the word rules as tables, searches in the
// four languages, every example reading as a complete shell line, every option of a complete
// record found in the installed program's --help, and damaged assets that fail cleanly.
#include "assist/TldrIndex.h"
#include "assist/AskController.h"
#include "assist/BundledLibrary.h"
#include "assist/CommandAssistant.h"
#include "assist/OwnModel.h"
#include "assist/TldrTables.h"
#include "core_api/Zelvik.h"
#include "terminal/ShellWords.h"
#include "tests/support/AwaitTask.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace assist;
using testing_support::awaitTask;

namespace {

std::shared_ptr<const TldrIndex> bundledIndex(const QString &language)
{
    return awaitTask(loadTldrIndex(language, bundledAssets()));
}

QStringList pagesOf(const std::vector<TldrExample> &examples)
{
    QStringList out;
    for (const auto &e : examples) out << e.page;
    return out;
}

} // namespace

TEST(TldrWordsRules, StemsGroupsAndPlatforms)
{
    const std::pair<const char *, const char *> stems[] = {{"ls", "ls"},          {"disk", "disk"},
                                                           {"files", "file"},     {"process", "proce"},
                                                           {"restarts", "resta"}, {"directory", "direct"}};
    for (const auto &[word, stem] : stems)
        EXPECT_EQ(TldrIndex::stemOf(QLatin1String(word)), QLatin1String(stem)) << word;
    const auto groups = TldrIndex::queryGroups(QStringLiteral("mostrami i 10 file più grandi"));
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0], (QStringList{"mostrami", "show", "list", "display", "print"}));
    EXPECT_EQ(groups[1].first(), QStringLiteral("file"));
    EXPECT_TRUE(TldrIndex::queryGroups(QStringLiteral("the of 5mb 20")).empty());
    EXPECT_EQ(TldrIndex::platformsFor(QStringLiteral("freebsd")), (QStringList{"common", "linux"}));
    EXPECT_TRUE(TldrIndex::isBase(QStringLiteral("Get-Process")));
    EXPECT_FALSE(TldrIndex::isBase(QStringLiteral("ncdu")));
}

TEST(TldrAssets, FourLanguagesFindDiskSpaceOnDebian)
{
    const std::pair<const char *, const char *> requests[] = {{"en", "free disk space"},
                                                              {"it", "spazio libero sul disco"},
                                                              {"fr", "espace disque libre"},
                                                              {"es", "espacio libre en disco"}};
    for (const auto &[language, request] : requests) {
        const auto index = bundledIndex(QLatin1String(language));
        const auto found = index->search(QString::fromUtf8(request), QLatin1String(language), QStringLiteral("linux"));
        EXPECT_TRUE(pagesOf(found).contains(QStringLiteral("df"))) << request;
        EXPECT_LE(found.size(), 8u);
    }
    const auto index = bundledIndex(QStringLiteral("en"));
    EXPECT_TRUE(index->search(QStringLiteral("the and of"), QStringLiteral("en"), QStringLiteral("linux")).empty());
    EXPECT_EQ(index->page(QStringLiteral("tar"), QStringLiteral("linux")).size(), 3u);
}

TEST(TldrAssets, EveryExampleIsOneCompleteLine)
{
    const auto pages = TldrIndex::parsePages(gunzip(*bundledAssets()(QStringLiteral("tldr-en.json.gz"))),
                                             QStringLiteral("en"));
    int examples = 0;
    for (const TldrPage &page : pages)
        for (const auto &[description, command] : page.examples) {
            EXPECT_TRUE(terminal::parseShell(command).complete)
                << page.name.toStdString() << ": " << command.toStdString();
            EXPECT_FALSE(command.contains(QLatin1Char('\n'))) << page.name.toStdString();
            ++examples;
        }
    EXPECT_GT(examples, 340);
}

// Every base command has a page, but those of macOS and Windows alone, whose programs and options
// cannot be checked where the assets are made.
TEST(TldrAssets, EveryBaseCommandOfLinuxHasItsPage)
{
    const std::set<std::string> elsewhere{
        "brew",         "launchctl",   "diskutil",    "sw_vers",    "softwareupdate", "defaults",    "open",
        "pbcopy",       "pbpaste",     "mdfind",      "caffeinate", "networksetup",   "tasklist",    "taskkill",
        "ipconfig",     "copy",        "move",        "del",        "robocopy",       "xcopy",       "netsh",
        "sc",           "systeminfo",  "winget",      "where",      "findstr",        "get-process", "get-childitem",
        "stop-process", "get-service", "set-location"};
    const auto pages = TldrIndex::parsePages(gunzip(*bundledAssets()(QStringLiteral("tldr-en.json.gz"))),
                                             QStringLiteral("en"));
    QSet<QString> onLinux;
    for (const TldrPage &page : pages)
        if (page.platform == QLatin1String("common") || page.platform == QLatin1String("linux")) onLinux << page.name;
    int base = 0;
    for (const char *name : tldr::baseCommands()) {
        ++base;
        if (elsewhere.count(name)) continue;
        EXPECT_TRUE(onLinux.contains(QLatin1String(name))) << name;
    }
    EXPECT_EQ(base, 192);
}

// A record the build marked complete lists every option of the program; each of them must be one
// the installed program names in its own help.
TEST(TldrAssets, CompleteRecordsMatchTheInstalledPrograms)
{
    const auto bytes = bundledAssets()(QStringLiteral("commands.json.gz"));
    ASSERT_TRUE(bytes);
    const QJsonObject linux = QJsonDocument::fromJson(gunzip(*bytes))
                                  .object()
                                  .value(QStringLiteral("systems"))
                                  .toObject()
                                  .value(QStringLiteral("linux"))
                                  .toObject();
    int complete = 0;
    for (auto it = linux.begin(); it != linux.end(); ++it) {
        const QJsonObject record = it.value().toObject();
        if (record.value(QStringLiteral("c")).toInt() != 1) continue;
        ++complete;
        QProcess help;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        help.setProcessEnvironment(env);
        help.start(it.key(), {QStringLiteral("--help")});
        ASSERT_TRUE(help.waitForFinished(5000)) << it.key().toStdString();
        QString text = QString::fromLocal8Bit(help.readAllStandardOutput() + help.readAllStandardError());
        if (text.contains(QLatin1String("--help all"))) {
            // A help cut into categories: the whole list is behind "--help all".
            help.start(it.key(), {QStringLiteral("--help"), QStringLiteral("all")});
            ASSERT_TRUE(help.waitForFinished(5000)) << it.key().toStdString();
            text = QString::fromLocal8Bit(help.readAllStandardOutput() + help.readAllStandardError());
        }
        for (const QChar letter : record.value(QStringLiteral("s")).toString())
            EXPECT_TRUE(text.contains(QStringLiteral("-") + letter))
                << it.key().toStdString() << " -" << letter.toLatin1();
        const QJsonObject longs = record.value(QStringLiteral("l")).toObject();
        for (auto l = longs.begin(); l != longs.end(); ++l)
            EXPECT_TRUE(text.contains(QStringLiteral("--") + l.key()))
                << it.key().toStdString() << " --" << l.key().toStdString();
    }
    EXPECT_GT(complete, 20);
}

TEST(TldrAssets, DamagedAssetsFailCleanly)
{
    const auto good = bundledAssets();
    const auto truncated = [good](const QString &name) -> std::optional<QByteArray> {
        auto bytes = good(name);
        if (bytes && name.startsWith(QLatin1String("tldr-"))) bytes->chop(bytes->size() / 2);
        return bytes;
    };
    EXPECT_THROW(awaitTask(loadTldrIndex(QStringLiteral("en"), truncated)), AssetError);
    const auto notJson = [](const QString &) -> std::optional<QByteArray> {
        return QByteArray::fromHex("1f8b0800000000000003cbcb2f51c82acecf030066cb8cc608000000"); // "not json"
    };
    EXPECT_THROW(awaitTask(loadTldrIndex(QStringLiteral("en"), notJson)), AssetError);
    const auto missing = [](const QString &) -> std::optional<QByteArray> { return std::nullopt; };
    EXPECT_THROW(awaitTask(loadTldrIndex(QStringLiteral("en"), missing)), AssetError);

    // Through the assistant: no crash, no rows, the library's failure in the answer, and the next
    // request reads the assets again.
    int reads = 0;
    const auto counting = [&reads, truncated](const QString &name) {
        if (name == QLatin1String("tldr-en.json.gz")) ++reads;
        return truncated(name);
    };
    if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
    OwnModelStore store(ModelCore::core(), QStringLiteral("/tmp/quorvane-ask-model"));
    OwnOnDeviceModel model(store);
    AskCacheStore memory;
    memory.open = [](QString) -> QCoro::Task<void> { co_return; };
    memory.load = []() -> QCoro::Task<std::optional<std::string>> { co_return std::nullopt; };
    memory.save = [](std::string) -> QCoro::Task<void> { co_return; };
    memory.wipe = []() -> QCoro::Task<void> { co_return; };
    CommandAssistant assistant(nullptr, model, exampleLibrary(counting),
                               std::make_shared<AskCache>(memory, QStringLiteral("/nowhere")));
    for (int i = 0; i < 2; ++i) {
        const AssistResult r = awaitTask(
            assistant.suggest(QStringLiteral("free disk space"), {}, QStringLiteral("en"), {}, std::nullopt));
        EXPECT_EQ(r.state, ModelState::failed);
        EXPECT_EQ(r.reason, QStringLiteral("error"));
        EXPECT_TRUE(r.suggestions.empty());
    }
    EXPECT_EQ(reads, 2);
}

// Through the real core, which has no model: the library's rows for Debian in four languages,
// flagged where dangerous, state unavailable for the reason "platform".
TEST(TldrAssets, TheRealCoreAnswersFromTheExamples)
{
    if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
    OwnModelStore store(ModelCore::core(), QStringLiteral("/tmp/quorvane-ask-model"));
    OwnOnDeviceModel model(store);
    AskCacheStore memory;
    memory.open = [](QString) -> QCoro::Task<void> { co_return; };
    memory.load = []() -> QCoro::Task<std::optional<std::string>> { co_return std::nullopt; };
    memory.save = [](std::string) -> QCoro::Task<void> { co_return; };
    memory.wipe = []() -> QCoro::Task<void> { co_return; };
    CommandAssistant assistant(nullptr, model, exampleLibrary(),
                               std::make_shared<AskCache>(memory, QStringLiteral("/nowhere")));
    vault::ServerOs debian;
    debian.family = QStringLiteral("linux");
    debian.id = QStringLiteral("debian");
    debian.name = QStringLiteral("Debian GNU/Linux");
    debian.shell = QStringLiteral("bash");
    // Words for a folder would match the intent that lists files; these name the program.
    const std::pair<const char *, const char *> requests[] = {{"en", "rm everything recursively"},
                                                              {"it", "rimuovi con rm ricorsivo"},
                                                              {"fr", "supprimer avec rm récursif"},
                                                              {"es", "eliminar con rm recursivo"}};
    for (const auto &[language, request] : requests) {
        const AssistResult r = awaitTask(
            assistant.suggest(QString::fromUtf8(request), {}, QLatin1String(language), {}, debian));
        EXPECT_EQ(r.state, ModelState::unavailable) << request;
        EXPECT_EQ(r.reason, QStringLiteral("platform")) << request;
        ASSERT_FALSE(r.suggestions.empty()) << request;
        EXPECT_LE(r.suggestions.size(), 4u);
        const bool flagged = std::any_of(r.suggestions.begin(), r.suggestions.end(), [](const CommandSuggestion &s) {
            return s.command.startsWith(QLatin1String("rm -r")) && s.warning;
        });
        EXPECT_TRUE(flagged) << request;
    }
}

// The library's checks come from the app's command index: a model's line with an option the
// installed program lacks is rejected, one shaped like an example on its page is verified, and
// the example rows themselves pass.
TEST(TldrAssets, TheLibraryChecksLinesWithTheCommandIndex)
{
    const AssistLibrary library = exampleLibrary();
    vault::ServerOs debian;
    debian.family = QStringLiteral("linux");
    debian.id = QStringLiteral("debian");
    const LibraryHits hits = awaitTask(library.hits(QStringLiteral("free disk space"), debian, QStringLiteral("en")));
    ASSERT_TRUE(hits.check && hits.signature && hits.matchesExample);
    EXPECT_EQ(hits.system, QStringLiteral("linux"));
    ASSERT_FALSE(hits.shown.empty());
    for (const auto &row : hits.shown)
        EXPECT_NE(hits.check(row.command).verification, Verification::rejected) << row.command.toStdString();
    EXPECT_EQ(hits.check(QStringLiteral("df --frobnicate")).verification, Verification::rejected);
    EXPECT_EQ(hits.check(QStringLiteral("nosuchprogram -x")).reason, QStringLiteral("unknown command nosuchprogram"));
    EXPECT_TRUE(hits.matchesExample(QStringLiteral("df -h /srv")));
    EXPECT_FALSE(hits.matchesExample(QStringLiteral("df -T")));
    EXPECT_EQ(hits.signature(QStringLiteral("df -h /srv")), hits.signature(QStringLiteral("df --human-readable")));
}

// An intent's rows lead, filled from the request and explained in its language; only examples of
// its programs follow.
TEST(TldrAssets, AnIntentLeadsTheLibraryRows)
{
    const AssistLibrary library = exampleLibrary();
    vault::ServerOs debian;
    debian.family = QStringLiteral("linux");
    debian.id = QStringLiteral("debian");
    const std::pair<const char *, const char *> requests[] = {{"en", "Restarts this service."},
                                                              {"it", "Riavvia questo servizio."}};
    for (const auto &[language, text] : requests) {
        const QString request = QLatin1String(language) == QLatin1String("it")
            ? QStringLiteral("riavvia il servizio nginx")
            : QStringLiteral("restart the service nginx");
        const LibraryHits hits = awaitTask(library.hits(request, debian, QLatin1String(language)));
        ASSERT_TRUE(hits.lead) << language;
        EXPECT_EQ(hits.lead->command, QStringLiteral("sudo systemctl restart nginx"));
        EXPECT_EQ(hits.lead->explanation, QString::fromUtf8(text));
        EXPECT_NE(hits.lead->verification, Verification::rejected);
        EXPECT_EQ(hits.lead->page, QStringLiteral("systemctl"));
        for (const auto &row : hits.shown)
            EXPECT_TRUE(row.page && row.page->startsWith(QLatin1String("systemctl"))) << row.command.toStdString();
    }
    vault::ServerOs alpine;
    alpine.family = QStringLiteral("linux");
    alpine.id = QStringLiteral("alpine");
    const LibraryHits onAlpine = awaitTask(library.hits(QStringLiteral("show the logs"), alpine, QStringLiteral("en")));
    ASSERT_TRUE(onAlpine.lead);
    EXPECT_EQ(onAlpine.lead->command, QStringLiteral("tail -n 100 /var/log/messages"));
}

// A request to delete or stop something gets rows that do it, or none: never rows that only list.
TEST(TldrAssets, ARequestToDeleteGetsNoRowThatOnlyLists)
{
    const AssistLibrary library = exampleLibrary();
    vault::ServerOs debian;
    debian.family = QStringLiteral("linux");
    debian.id = QStringLiteral("debian");
    struct Case {
        const char *language, *request, *answered; // the program of every row; empty: no row at all
    };
    const Case cases[] = {{"en", "delete all files in this folder", "rm"},
                          {"en", "remove a directory and everything in it", "rm"},
                          {"en", "delete all docker images", ""},
                          {"fr", "supprimer les fichiers du dossier", "rm"},
                          {"en", "list the files in this folder", "ls"}};
    for (const Case &c : cases) {
        const LibraryHits hits = awaitTask(
            library.hits(QString::fromUtf8(c.request), debian, QLatin1String(c.language)));
        if (!*c.answered) {
            EXPECT_TRUE(hits.shown.empty()) << c.request << ": " << hits.shown.front().command.toStdString();
            continue;
        }
        ASSERT_FALSE(hits.shown.empty()) << c.request;
        EXPECT_TRUE(hits.shown.front().command.startsWith(QLatin1String(c.answered)))
            << c.request << ": " << hits.shown.front().command.toStdString();
        if (QLatin1String(c.answered) != QLatin1String("rm")) continue;
        for (const auto &row : hits.shown)
            EXPECT_FALSE(row.command.startsWith(QLatin1String("ls"))) << c.request << ": " << row.command.toStdString();
    }
}

// Every text of the English pages reads in Italian, French and Spanish.
TEST(TldrAssets, EveryPageTextIsTranslated)
{
    const auto pages = TldrIndex::parsePages(gunzip(*bundledAssets()(QStringLiteral("tldr-en.json.gz"))),
                                             QStringLiteral("en"));
    for (const char *language : {"it", "fr", "es"}) {
        const auto index = bundledIndex(QLatin1String(language));
        int missing = 0;
        for (const TldrPage &page : pages) {
            QStringList texts{page.description};
            for (const auto &example : page.examples) texts << example.first;
            for (const QString &text : texts)
                if (index->say(text, QStringLiteral("en"), QLatin1String(language)) == text) {
                    ++missing;
                    ADD_FAILURE() << language << ": " << text.toStdString();
                }
        }
        EXPECT_EQ(missing, 0) << language;
    }
}
