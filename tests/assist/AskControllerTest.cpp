// The Ask controller over the assistant: the model's answer checks, the answer's layout, the
// highlight, stale and abandoned requests, the model's states through a fake core module, and the
// real core library, which has no model here and so answers from the library alone.
#include "assist/AskController.h"
#include "assist/AskTexts.h"
#include "assist/CommandAssistant.h"
#include "assist/ModelText.h"
#include "assist/OwnModel.h"
#include "core_api/Zelvik.h"
#include "tests/assist/FakeModelCore.h"
#include "tests/assist/UnstoredAskCache.h"
#include "tests/support/AwaitTask.h"

#include <gtest/gtest.h>

using namespace assist;
using testing_support::awaitTask;
using testing_support::FakeModelCore;
using testing_support::spinUntil;

namespace {

CommandSuggestion lib(const QString &command, const QString &page = QStringLiteral("df"))
{
    return {command,
            QStringLiteral("From the library"),
            SuggestionSource::library,
            page,
            std::nullopt,
            Verification::checked};
}

// A library with fixed rows whose index accepts every line but those naming "nosuch".
AssistLibrary fixedLibrary(std::vector<CommandSuggestion> rows, int *loads = nullptr, bool fail = false)
{
    AssistLibrary l;
    l.hits = [rows, loads, fail](QString, std::optional<vault::ServerOs>, QString) -> QCoro::Task<LibraryHits> {
        if (loads) ++*loads;
        if (fail) throw std::runtime_error("the example index did not load");
        LibraryHits h;
        h.shown = rows;
        h.system = QStringLiteral("linux");
        h.platform = QStringLiteral("linux");
        h.check = [](const QString &line) {
            return LineCheck{line.contains(QLatin1String("nosuch")) ? Verification::rejected : Verification::checked};
        };
        h.signature = [](const QString &line) { return line; };
        h.matchesExample = [](const QString &) { return false; };
        co_return h;
    };
    l.load = [](QString) -> QCoro::Task<void> { co_return; };
    return l;
}

struct Rig {
    FakeModelCore fake;
    std::unique_ptr<OwnModelStore> store;
    std::unique_ptr<OwnOnDeviceModel> model;
    std::unique_ptr<CommandAssistant> assistant;
    std::vector<CommandSuggestion> chosen;

    explicit Rig(AssistLibrary library, std::string state = "ready", bool supported = true)
    {
        fake.state = std::move(state);
        fake.supported = supported;
        store = std::make_unique<OwnModelStore>(fake.module(), QStringLiteral("/tmp/none"));
        model = std::make_unique<OwnOnDeviceModel>(*store, testing_support::fakeAssets());
        assistant = std::make_unique<CommandAssistant>(nullptr, *model, std::move(library),
                                                       testing_support::unstoredAskCache());
    }
    std::unique_ptr<AskController> controller(const QString &text = {})
    {
        return std::make_unique<AskController>(
            *assistant, text, QStringLiteral("en"), [this](const CommandSuggestion &s) { chosen.push_back(s); },
            std::nullopt, *store);
    }
};

} // namespace

TEST(AskModelText, ItemsAndAnswersAreCheckedStrictly)
{
    const QString ok = QStringLiteral("Lists files");
    struct Case {
        QString command;
        QString explanation;
        bool accepted;
    } cases[] = {
        {QStringLiteral("ls -la"), ok, true},
        {QStringLiteral("  ls -la  "), ok, true},
        {QStringLiteral("$ ls"), ok, false},
        {QStringLiteral("`ls`"), ok, false},
        {QStringLiteral("# ls"), ok, false},
        {QStringLiteral("> ls"), ok, false},
        {QStringLiteral("ls\n"), ok, false},
        {QStringLiteral("ls\tx"), ok, false},
        {QStringLiteral("ls") + QChar(0x200B), ok, false},
        {QStringLiteral("ls ") + QChar(0x202E) + QStringLiteral("x"), ok, false},
        {QString(400, QLatin1Char('a')), ok, true},
        {QString(401, QLatin1Char('a')), ok, false},
        {QStringLiteral("ls"), QString(241, QLatin1Char('e')), false},
        {QStringLiteral("ls"), QStringLiteral("  "), false},
    };
    for (const auto &c : cases) {
        const auto item = model::parseModelItem(c.command, c.explanation);
        EXPECT_EQ(item.has_value(), c.accepted) << c.command.toStdString();
        if (item) {
            EXPECT_EQ(item->source, SuggestionSource::model);
            EXPECT_EQ(item->verification, Verification::checked);
            EXPECT_EQ(item->command, c.command.trimmed());
        }
    }
    struct Answer {
        const char *text;
        int count; // -1: malformed
    } answers[] = {
        {R"({"suggestions":[{"command":"df -h","explanation":"Free space"}]})", 1},
        {R"({"suggestions":[]})", -1},
        {R"({"suggestions":[{"command":"df -h","explanation":"a"}],"x":1})", -1},
        {R"({"suggestions":[{"command":"df -h","explanation":"a","more":1}]})", -1},
        {R"({"suggestions":[{"command":"df -h","explanation":"a"},{"command":" df -h","explanation":"b"}]})", -1},
        {R"({"suggestions":[{"command":"a","explanation":"a"},{"command":"b","explanation":"b"},)"
         R"({"command":"c","explanation":"c"},{"command":"d","explanation":"d"},{"command":"e","explanation":"e"}]})",
         -1},
        {R"({"suggestions":[{"command":1,"explanation":"a"}]})", -1},
        {R"({"suggestions":[{"command":"$ ls","explanation":"a"}]})", -1},
        {"not json", -1},
    };
    for (const auto &a : answers) {
        const auto parsed = model::parseModelOutput(QString::fromUtf8(a.text));
        EXPECT_EQ(parsed ? int(parsed->size()) : -1, a.count) << a.text;
    }
}

TEST(AskModelText, PromptAndSystem)
{
    EXPECT_EQ(model::buildPrompt({}, QStringLiteral("en"), {}, std::nullopt, QStringLiteral("  free space ")).second,
              QStringLiteral("Request: free space"));
    vault::ServerOs debian;
    debian.family = QStringLiteral("linux");
    debian.name = QStringLiteral("Debian GNU/Linux");
    debian.shell = QStringLiteral("bash");
    EXPECT_EQ(model::describeSystem(debian).split(QStringLiteral(", ")).last(), QStringLiteral("shell bash"));
    vault::ServerOs ubuntu = debian;
    ubuntu.name = QStringLiteral("Ubuntu");
    ubuntu.shell.clear();
    EXPECT_TRUE(model::describeSystem(ubuntu).endsWith(QStringLiteral("(Linux)")))
        << model::describeSystem(ubuntu).toStdString();
    const auto [instructions, prompt] = model::buildPrompt(
        {{QStringLiteral("df"), QStringLiteral("linux"), QStringLiteral("en"), QString(120, QLatin1Char('d')),
          QStringLiteral("df -h")}},
        QStringLiteral("fr"), {{QStringLiteral("df"), QStringLiteral("-h human")}}, std::nullopt, QStringLiteral("x"));
    EXPECT_EQ(instructions.split(QLatin1Char('\n')).size(), 8);
    EXPECT_TRUE(instructions.contains(QStringLiteral("sentence in French.")));
    EXPECT_TRUE(prompt.startsWith(QStringLiteral("Reference commands for this system:\n- ") +
                                  QString(100, QLatin1Char('d')) + QStringLiteral("...: df -h\n\nAll the options")));
}

TEST(AskLayout, ListItemsNumberPresentRowsOnly)
{
    const AssistResult waiting(ModelState::working, {std::nullopt, std::nullopt, std::nullopt}, 3, {}, 0, false);
    const std::vector<AskListItem> empty{AskHeader{true}, AskSlot{0, -1, true}, AskSlot{1, -1, false},
                                         AskSlot{2, -1, false}};
    EXPECT_EQ(askListItems(waiting), empty);
    const AssistResult mixed(
        ModelState::used,
        {std::nullopt, lib(QStringLiteral("a")), std::nullopt, lib(QStringLiteral("b")), lib(QStringLiteral("c"))}, 3);
    const std::vector<AskListItem> want{AskHeader{true},       AskSlot{0, -1, true}, AskSlot{1, 0, false},
                                        AskSlot{2, -1, false}, AskHeader{false},     AskRow{3, 1},
                                        AskRow{4, 2}};
    EXPECT_EQ(askListItems(mixed), want);
    const auto plain = AssistResult::of(ModelState::unavailable, {lib(QStringLiteral("a"))},
                                        QStringLiteral("platform"));
    EXPECT_EQ(askListItems(plain), (std::vector<AskListItem>{AskRow{0, 0}}));
}

TEST(AskLayout, FooterSentences)
{
    const AskTexts t(QStringLiteral("en"));
    auto platform = AssistResult::of(ModelState::unavailable, {lib(QStringLiteral("df -h"))},
                                     QStringLiteral("platform"));
    // Where the model cannot run there is no settings row to send the user to.
    EXPECT_FALSE(t.source(platform).contains(QStringLiteral("Settings")));
    EXPECT_TRUE(t.source(AssistResult::of(ModelState::unavailable, {}, QStringLiteral("error")))
                    .contains(QStringLiteral("Settings")));
    AssistResult dropped(ModelState::used, {lib(QStringLiteral("df -h"))}, 0, {}, 2);
    EXPECT_TRUE(t.footer(dropped).contains(
        QStringLiteral("2 commands with options this system does not have were left out. Choosing one")));
    for (const char *language : {"es", "fr", "it"})
        EXPECT_NE(AskTexts(QLatin1String(language)).footer(platform), t.footer(platform)) << language;
}

TEST(AskLayout, FirstPresentRow)
{
    const std::vector<Row> rows{std::nullopt, lib(QStringLiteral("a")), std::nullopt, lib(QStringLiteral("b"))};
    EXPECT_EQ(AskController::firstFrom(0, rows), 1);
    EXPECT_EQ(AskController::firstFrom(2, rows), 3);
    EXPECT_EQ(AskController::firstFrom(9, rows), 3);
    EXPECT_EQ(AskController::firstFrom(0, {std::nullopt}), 0);
}

TEST(AskTyping, OnlyASingleLineIsTyped)
{
    EXPECT_EQ(commandToType(QStringLiteral("df -h\r\n\n")), QStringLiteral("df -h"));
    EXPECT_EQ(commandToType(QStringLiteral("\n")), std::nullopt);
    EXPECT_EQ(commandToType(QStringLiteral("rm -rf /\nls")), std::nullopt);
    EXPECT_EQ(commandToType(QStringLiteral("ls\x1b[2J")), std::nullopt);
    EXPECT_EQ(commandToType(QStringLiteral("ls\tx")), std::nullopt);
}

TEST(AskController, LibraryOnlyWhereTheModelCannotRun)
{
    Rig rig(fixedLibrary({lib(QStringLiteral("df -h")), lib(QStringLiteral("du -sh *"), QStringLiteral("du"))}),
            "ready", false);
    auto c = rig.controller();
    int notes = 0;
    QObject::connect(c.get(), &AskController::changed, [&] { ++notes; });
    c->edit(QStringLiteral("   "));
    notes = 0;
    awaitTask(c->ask());
    EXPECT_EQ(notes, 0);
    EXPECT_EQ(c->phase(), AskPhase::idle);

    c->edit(QStringLiteral("free disk space"));
    awaitTask(c->ask());
    ASSERT_TRUE(c->result());
    EXPECT_EQ(c->phase(), AskPhase::done);
    EXPECT_EQ(c->result()->state, ModelState::unavailable);
    EXPECT_EQ(c->result()->reason, QStringLiteral("platform"));
    EXPECT_EQ(c->result()->slotCount, 0);
    EXPECT_EQ(c->result()->suggestions.size(), 2u);
    EXPECT_TRUE(c->answered());
    c->move(+1);
    EXPECT_EQ(c->choice(), 1);
    c->move(+1);
    EXPECT_EQ(c->choice(), 1);
    awaitTask(c->submit());
    ASSERT_EQ(rig.chosen.size(), 1u);
    EXPECT_EQ(rig.chosen[0].command, QStringLiteral("du -sh *"));
    EXPECT_TRUE(rig.fake.requests.empty());
}

TEST(AskController, AFailedLibraryAnswersAndLoadsAgain)
{
    int loads = 0;
    Rig rig(fixedLibrary({}, &loads, true), "ready", false);
    auto c = rig.controller(QStringLiteral("list files"));
    awaitTask(c->ask());
    ASSERT_TRUE(c->result());
    EXPECT_EQ(c->phase(), AskPhase::done);
    EXPECT_EQ(c->result()->state, ModelState::failed);
    EXPECT_EQ(c->result()->reason, QStringLiteral("error"));
    awaitTask(c->ask());
    EXPECT_EQ(loads, 2);
}

TEST(AskController, ModelItemsFillTheSlotsAndStaleAnswersChangeNothing)
{
    Rig rig(fixedLibrary({lib(QStringLiteral("df -h"))}));
    auto c = rig.controller(QStringLiteral("free disk space"));
    c->ask();
    ASSERT_TRUE(spinUntil([&] { return rig.fake.answers.size() == 1; }));
    ASSERT_TRUE(c->result());
    EXPECT_EQ(c->result()->state, ModelState::working);
    EXPECT_EQ(c->result()->rows.size(), 4u);
    EXPECT_EQ(c->choice(), 3); // the library row below the three empty slots
    rig.fake.answers[0].push(FakeModelCore::item("df -h /", "Free space of the root"));
    rig.fake.answers[0].push(FakeModelCore::item("ls nosuch", "Rejected by the index"));
    ASSERT_TRUE(spinUntil([&] { return c->result()->rows[0].has_value(); }));
    EXPECT_EQ(c->choice(), 3) << "the highlight stays on its row";

    // A second request stops the first and only its own answers count.
    c->edit(QStringLiteral("free disk space now"));
    EXPECT_EQ(c->phase(), AskPhase::idle);
    const int cancelsAfterEdit = rig.fake.cancels;
    EXPECT_EQ(cancelsAfterEdit, 1);
    c->ask();
    ASSERT_TRUE(spinUntil([&] { return rig.fake.answers.size() == 2; }));
    rig.fake.answers[0].push(FakeModelCore::item("echo stale", "Stale"));
    rig.fake.answers[0].push(FakeModelCore::done());
    rig.fake.answers[1].push(FakeModelCore::item("df -hT", "Free space with types"));
    rig.fake.answers[1].push(FakeModelCore::done());
    ASSERT_TRUE(spinUntil([&] { return c->phase() == AskPhase::done; }));
    EXPECT_EQ(c->result()->state, ModelState::used);
    ASSERT_TRUE(c->result()->rows[0]);
    EXPECT_EQ(c->result()->rows[0]->command, QStringLiteral("df -hT"));
    for (const auto &s : c->result()->suggestions) EXPECT_NE(s.command, QStringLiteral("echo stale"));
    EXPECT_EQ(c->choice(), 3) << "the new request highlighted its library row first, and it stays";
}

TEST(AskController, AMissingModelAsksAgainOnceItIsDownloaded)
{
    Rig rig(fixedLibrary({lib(QStringLiteral("df -h"))}), "missing");
    auto c = rig.controller(QStringLiteral("free disk space"));
    awaitTask(c->ask());
    EXPECT_EQ(c->phase(), AskPhase::needsModel);
    EXPECT_EQ(c->result()->reason, QStringLiteral("model_missing"));
    EXPECT_FALSE(c->modelFailed());
    auto download = rig.store->download();
    ASSERT_TRUE(spinUntil([&] { return rig.fake.progress.size() == 1; }));
    EXPECT_EQ(rig.store->state(), OwnModelState::downloading);
    rig.fake.progress[0].push({475'000'000, 950'000'000, false, std::nullopt});
    ASSERT_TRUE(spinUntil([&] { return rig.store->have() == 475'000'000; }));
    rig.fake.state = "ready";
    rig.fake.progress[0].push({950'000'000, 950'000'000, true, std::nullopt});
    awaitTask(std::move(download));
    EXPECT_EQ(rig.store->state(), OwnModelState::ready);
    ASSERT_TRUE(spinUntil([&] { return rig.fake.answers.size() == 1; }));
    EXPECT_EQ(c->phase(), AskPhase::working);
    // The ask the download started ends with its answer (left waiting, its coroutine outlived
    // the test).
    rig.fake.answers[0].push(FakeModelCore::item("df -h", "Free"));
    rig.fake.answers[0].push(FakeModelCore::done());
    ASSERT_TRUE(spinUntil([&] { return c->phase() == AskPhase::done; }));
}

TEST(AskController, AModelThatDoesNotStartWaitsForRetry)
{
    Rig rig(fixedLibrary({}));
    rig.fake.loadFails = true;
    auto c = rig.controller(QStringLiteral("free disk space"));
    awaitTask(c->ask());
    EXPECT_EQ(c->phase(), AskPhase::needsModel);
    EXPECT_TRUE(c->modelFailed());
    rig.fake.loadFails = false;
    c->retry();
    ASSERT_TRUE(spinUntil([&] { return rig.fake.answers.size() == 1; }));
    c->dispose();
    rig.fake.answers[0].push(FakeModelCore::item("df -h", "Free"));
    rig.fake.answers[0].push(FakeModelCore::done());
    QCoreApplication::processEvents();
    EXPECT_EQ(c->phase(), AskPhase::working) << "answers after dispose change nothing";
}

// The real core has no model on Linux: the store says unsupported and Ask answers from the
// library, with reason "platform" and no model slots.
TEST(AskController, TheRealCoreAnswersFromTheLibrary)
{
    if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
    OwnModelStore store(ModelCore::core(), QStringLiteral("/tmp/quorvane-ask-model"));
    OwnOnDeviceModel model(store);
    CommandAssistant assistant(nullptr, model, fixedLibrary({lib(QStringLiteral("df -h"))}),
                               testing_support::unstoredAskCache());
    AskController c(assistant, QStringLiteral("espace disque libre"), QStringLiteral("fr"), {}, std::nullopt, store);
    awaitTask(c.ask());
    EXPECT_EQ(store.state(), OwnModelState::unsupported);
    ASSERT_TRUE(c.result());
    EXPECT_EQ(c.result()->state, ModelState::unavailable);
    EXPECT_EQ(c.result()->reason, QStringLiteral("platform"));
    EXPECT_EQ(c.result()->slotCount, 0);
    bool failed = false;
    try {
        awaitTask(store.core().load("/tmp/quorvane-ask-model"));
    } catch (const std::exception &e) {
        failed = QString::fromUtf8(e.what()).contains(QStringLiteral("no on-device model"));
    }
    EXPECT_TRUE(failed);
}
