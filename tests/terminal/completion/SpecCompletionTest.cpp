// The command-spec completer over loaders of the test's own: program names, options of the
// command index's records and branch names, and its loads, which answer later and then ask the
// model to recompute.
#include "terminal/completion/SpecCompletion.h"

#include "tests/support/QStringPrint.h"

#include <QCoreApplication>
#include <QObject>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

using namespace terminal::completion;

namespace {

QStringList labels(const Suggestions &list)
{
    QStringList out;
    for (const auto &s : list) out.push_back(s->label);
    return out;
}

QStringList inserts(const Suggestions &list)
{
    QStringList out;
    for (const auto &s : list) out.push_back(s->insertText);
    return out;
}

// A load that finishes when the test opens its gate (the gate's name changes).
struct Gated {
    QObject gate;
    QStringList names;
    int asked = 0;
    std::vector<QString> folders;

    QCoro::Task<std::optional<QStringList>> load()
    {
        ++asked;
        co_await qCoro(&gate, &QObject::objectNameChanged);
        co_return names;
    }
    void open()
    {
        gate.setObjectName(gate.objectName() + QStringLiteral("x"));
        QCoreApplication::processEvents();
    }
};

OptionsLookup index()
{
    return [](const QString &system, const QString &command) -> std::optional<CommandOptions> {
        if (system != QLatin1String("linux")) return std::nullopt;
        if (command == QLatin1String("ls"))
            return CommandOptions{"la h", {{"color", 1}, {"classify", 0}, {"all", 0}, {"almost-all", 0}}, {}};
        if (command == QLatin1String("find")) return CommandOptions{"", {}, {"name", "newer", "type", "iname"}};
        if (command == QLatin1String("git")) return CommandOptions{"", {{"version", 0}}, {}};
        return std::nullopt;
    };
}

struct Fixture {
    Gated commands;
    Gated branches;
    int refreshes = 0;
    std::optional<QString> folder = QStringLiteral("/srv/repo");
    bool indexLoads = true;
    SpecCompleter completer{SpecCompleter::Sources{[this](QString folderAsked) {
                                                       branches.folders.push_back(folderAsked);
                                                       return branches.load();
                                                   },
                                                   [this] { return commands.load(); },
                                                   [this](const QString &) { return folder; }, [this] { ++refreshes; },
                                                   [] { return QStringLiteral("linux"); },
                                                   [this]() -> QCoro::Task<std::optional<OptionsLookup>> {
                                                       if (!indexLoads) throw std::runtime_error("no index");
                                                       co_return index();
                                                   }}};
};

} // namespace

TEST(SpecCompletion, ProgramNamesLoadOnceAndArriveLater)
{
    Fixture f;
    f.commands.names = {"gzip", "git", "gist", "grep", "g"};
    EXPECT_TRUE(f.completer.suggest("gi").empty()) << "nothing before the names are loaded";
    EXPECT_TRUE(f.completer.suggest("gi").empty());
    EXPECT_EQ(f.commands.asked, 1);
    f.commands.open();
    EXPECT_EQ(f.refreshes, 1) << "the model recomputes once the names are there";
    const Suggestions gi = f.completer.suggest("gi");
    EXPECT_EQ(labels(gi), QStringList({"git", "gist"}));
    EXPECT_EQ(inserts(gi), QStringList({"t", "st"}));
    EXPECT_EQ(gi[0]->kind, QStringLiteral("command"));
    EXPECT_EQ(labels(f.completer.suggest("sudo gi")), QStringList({"git", "gist"}));
    EXPECT_EQ(labels(f.completer.suggest("cat f | gr")), QStringList({"grep"}));
    for (const char *line : {"./scr", "bin/x", "echo 'gi", ""}) EXPECT_TRUE(f.completer.suggest(line).empty()) << line;
}

TEST(SpecCompletion, OptionsOfTheIndex)
{
    Fixture f;
    struct Case {
        QString line;
        QStringList labels;
    };
    const std::vector<Case> cases = {
        {"ls -", {"-l", "-a", "-h", "--all", "--almost-all", "--classify"}},
        {"ls -a --c", {"--classify", "--color="}},
        {"ls --all --al", {"--almost-all"}},
        {"find . -na", {"-name"}},
        {"find . -n", {"-name", "-newer"}},
        {"find . -", {}},
        {"git commit -", {"--version"}},
        {"git --v", {"--version"}},
        {"unknown -", {}},
        {"ls -l -", {"-a", "-h", "--all", "--almost-all", "--classify", "--color="}},
    };
    for (const Case &c : cases) EXPECT_EQ(labels(f.completer.suggest(c.line)), c.labels) << c.line.toStdString();
    const Suggestions color = f.completer.suggest("ls --co");
    ASSERT_EQ(color.size(), 1u);
    EXPECT_EQ(color[0]->insertText, "lor=");
    EXPECT_EQ(color[0]->kind, QStringLiteral("option"));
}

TEST(SpecCompletion, AFailedIndexGivesNoOptionsAndIsNotAskedAgain)
{
    Fixture f;
    f.indexLoads = false;
    EXPECT_TRUE(f.completer.suggest("ls -").empty());
    f.indexLoads = true;
    EXPECT_TRUE(f.completer.suggest("ls -").empty()) << "a failed load is not tried again";
    EXPECT_EQ(f.refreshes, 0);
}

TEST(SpecCompletion, BranchesByFolder)
{
    Fixture f;
    f.branches.names = {"main", "maint-2", "feature/x", "dev", "ma", "m1", "m2", "m3", "m4", "m5", "m6"};
    EXPECT_TRUE(f.completer.suggest("git checkout ma").empty());
    f.branches.open();
    EXPECT_EQ(f.branches.folders, std::vector<QString>{"/srv/repo"});
    EXPECT_EQ(labels(f.completer.suggest("git checkout ma")), QStringList({"main", "maint-2"}));
    EXPECT_EQ(f.completer.suggest("git checkout ma")[0]->kind, QStringLiteral("branch"));
    EXPECT_EQ(f.completer.suggest("git checkout ").size(), 6u) << "at most six";
    EXPECT_TRUE(f.completer.suggest("git checkout feature/x").empty());
    EXPECT_TRUE(f.completer.suggest("git commit ma").empty());
    // The prompt stops showing the folder: the last one is used.
    f.folder.reset();
    EXPECT_EQ(labels(f.completer.suggest("git merge ma")), QStringList({"main", "maint-2"}));
    // A home-relative folder gives nothing and loads nothing.
    f.folder = QStringLiteral("~/repo");
    EXPECT_TRUE(f.completer.suggest("git checkout ma").empty());
    EXPECT_EQ(f.branches.folders.size(), 1u);
}

TEST(SpecCompletion, BranchNamesAreDataOnly)
{
    Fixture f;
    f.branches.names = {"fix\u202Eevil", "fix-1", QStringLiteral("fix\x07") + "bell", "fix$(touch pwned)", "fix'q"};
    f.completer.suggest("git switch fi");
    f.branches.open();
    const Suggestions fix = f.completer.suggest("git switch fi");
    EXPECT_EQ(labels(fix), QStringList({"fix-1", "fix$(touch pwned)", "fix'q"}));
    // Typed as one word for the shell: nothing in a name runs.
    EXPECT_EQ(inserts(fix), QStringList({"x-1", "x\\$\\(touch\\ pwned\\)", "x\\'q"}));
}

TEST(SpecCompletion, ALoadThatEndsAfterTheCompleterIsGoneStoresNothing)
{
    auto gate = std::make_shared<Gated>();
    gate->names = {"git"};
    int refreshes = 0;
    {
        SpecCompleter completer{
            SpecCompleter::Sources{{}, [gate] { return gate->load(); }, {}, [&refreshes] { ++refreshes; }, {}, {}}};
        completer.suggest("gi");
    }
    gate->open();
    EXPECT_EQ(refreshes, 0);
}
