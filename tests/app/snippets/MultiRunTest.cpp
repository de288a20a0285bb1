// One command on many servers: the engine over a backend of the test's own (the fill and its
// places, the finished events as a table, streams that end early, cancel, the question chain and a
// delegate that fails, the output's tail, the texts), then through the controller and the real
// core against a throw-away sshd: exit codes, a killed shell, a time-out, 2 MB of output, a
// keyboard-interactive login and 16 servers at once; and the desktop dialog's three steps
// offscreen, with screenshots in dark and light.

#include "app/snippets/service/MultiRun.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Field.h"
#include "app/kit/KitText.h"
#include "app/kit/Motion.h"
#include "app/kit/SystemAppearance.h"
#include "app/kit/Theme.h"
#include "app/sessions/AppController.h"
#include "app/sessions/ConnectDelegates.h"
#include "app/snippets/multirun/MultiRunDialog.h"
#include "core_api/Zelvik.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/HostGroup.h"
#include "data/vault/Identity.h"
#include "data/vault/Snippet.h"
#include "terminal/session/SessionDelegate.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/sshd/LoopbackHost.h"
#include "tests/support/sshd/TestSshd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

using snippets::MultiRun;
using snippets::RunItem;
using snippets::RunState;
using testing_support::awaitTask;
using testing_support::spinUntil;

namespace multi_run_test {

QString outputDir() { return QStringLiteral(QV_TEST_OUTPUT_DIR); }

// Starts what it is told, answers into lists, and hands out streams the test pushes into.
class FakeBackend final : public snippets::RunBackend {
public:
    uint64_t nextId = 1;
    std::set<QString> noLogin;                                    // host labels without a hop
    std::map<QString, core::EventStream<wire::RunEvent>> streams; // by host label
    std::vector<QString> started;
    std::vector<std::optional<uint64_t>> timeouts;
    std::vector<uint64_t> cancelled;
    std::vector<std::pair<uint64_t, bool>> keyAnswers;
    std::vector<std::pair<uint64_t, std::optional<std::vector<std::string>>>> promptAnswers;
    std::map<uint64_t, QString> sessionHost;

    uint64_t newSessionId() override { return nextId++; }
    std::optional<core::EventStream<wire::RunEvent>> start(const vault::Host &host, uint64_t session, const QString &,
                                                           std::optional<uint64_t> timeout) override
    {
        if (noLogin.contains(host.label)) return std::nullopt;
        started.push_back(host.label);
        timeouts.push_back(timeout);
        sessionHost[session] = host.label;
        core::EventStream<wire::RunEvent> stream;
        streams[host.label] = stream;
        return stream;
    }
    void cancel(uint64_t session) override { cancelled.push_back(session); }
    QCoro::Task<void> answerHostKey(uint64_t request, bool accept) override
    {
        keyAnswers.emplace_back(request, accept);
        co_return;
    }
    QCoro::Task<void> answerPrompts(uint64_t request, std::optional<std::vector<std::string>> answers) override
    {
        promptAnswers.emplace_back(request, std::move(answers));
        co_return;
    }
};

class Gate final : public QObject {
    Q_OBJECT
public:
    void open() { Q_EMIT opened(); }
Q_SIGNALS:
    void opened();
};

// Answers as told; with `hold`, each question waits for the gate, so a test sees one at a time.
class FakeDelegate final : public terminal::SessionDelegate {
public:
    bool accept = true;
    bool hold = false;
    bool fail = false;
    std::optional<QStringList> answers;
    int asked = 0;
    int open = 0;
    int mostOpen = 0;
    Gate gate;

    QCoro::Task<std::optional<bool>> trustHostKey(terminal::HostKeyQuestion) override
    {
        ++asked;
        ++open;
        mostOpen = std::max(mostOpen, open);
        if (hold) co_await qCoro(&gate, &Gate::opened);
        --open;
        if (fail) throw std::runtime_error("no window to ask in");
        co_return accept;
    }
    QCoro::Task<std::optional<QStringList>> answerPrompts(terminal::PromptQuestion) override
    {
        ++asked;
        ++open;
        mostOpen = std::max(mostOpen, open);
        if (hold) co_await qCoro(&gate, &Gate::opened);
        --open;
        if (fail) throw std::runtime_error("no window to ask in");
        co_return answers;
    }
};

std::vector<std::shared_ptr<vault::Host>> hostsNamed(int n)
{
    std::vector<std::shared_ptr<vault::Host>> out;
    for (int i = 0; i < n; ++i) {
        auto host = std::make_shared<vault::Host>();
        host->label = QStringLiteral("h%1").arg(i);
        host->address = QStringLiteral("10.0.0.%1").arg(i + 1);
        out.push_back(host);
    }
    return out;
}

void settle()
{
    for (int i = 0; i < 8; ++i) QCoreApplication::processEvents();
}

class Engine : public testing::Test {
protected:
    std::unique_ptr<MultiRun> make(int hosts, int concurrency = 8,
                                   std::optional<std::chrono::seconds> timeout = std::chrono::seconds(120))
    {
        return std::make_unique<MultiRun>(backend, delegate, nullptr, QStringLiteral("uptime"), hostsNamed(hosts),
                                          concurrency, timeout);
    }
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();
    std::shared_ptr<FakeDelegate> delegate = std::make_shared<FakeDelegate>();
};

int countIn(const MultiRun &run, RunState state)
{
    return int(std::count_if(run.items().begin(), run.items().end(),
                             [state](const RunItem *i) { return i->state() == state; }));
}

TEST_F(Engine, AFreedPlaceGoesToTheNextWaitingServerInListOrder)
{
    auto run = make(20, 8);
    run->start();
    run->start(); // a second start does nothing
    EXPECT_EQ(backend->started.size(), 8u);
    EXPECT_EQ(countIn(*run, RunState::connecting), 8);
    EXPECT_EQ(countIn(*run, RunState::waiting), 12);
    backend->streams["h3"].push(wire::RunEventFinished{0, std::nullopt, false, false, 12});
    settle();
    ASSERT_EQ(backend->started.size(), 9u);
    EXPECT_EQ(backend->started.back(), QStringLiteral("h8"));
    EXPECT_EQ(run->running(), 8);
    EXPECT_EQ(run->items()[3]->state(), RunState::succeeded);
    // Its stream's end after the finished event ends it once: the count stays.
    backend->streams["h3"].close();
    settle();
    EXPECT_EQ(run->running(), 8);
    EXPECT_EQ(backend->started.size(), 9u);
}

TEST_F(Engine, AServerWithoutLoginFailsAtOnceAndHoldsNoPlace)
{
    backend->noLogin.insert(QStringLiteral("h0"));
    auto run = make(3, 1);
    run->start();
    EXPECT_EQ(run->items()[0]->state(), RunState::failed);
    EXPECT_EQ(run->items()[0]->error, QStringLiteral("login"));
    EXPECT_EQ(snippets::runStateText("en", *run->items()[0]), QStringLiteral("No login saved"));
    EXPECT_EQ(snippets::itemOutputText("en", *run->items()[0]), QString()) << "the marker is never printed";
    ASSERT_EQ(backend->started.size(), 1u);
    EXPECT_EQ(backend->started.front(), QStringLiteral("h1"));

    auto empty = make(0);
    empty->start();
    EXPECT_TRUE(empty->finished());
    EXPECT_EQ(empty->finishedCount() + empty->succeeded() + empty->failed(), 0);
}

TEST_F(Engine, FinishedEventsGiveTheirStates)
{
    struct Case {
        wire::RunEventFinished event;
        RunState state;
        QString text;
    };
    const std::vector<Case> cases = {
        {{0, std::nullopt, false, false, 1500}, RunState::succeeded, "Done, exit code 0"},
        {{2, std::nullopt, false, false, 10}, RunState::failed, "Exit code 2"},
        {{std::nullopt, std::string("KILL"), false, false, 10}, RunState::failed, "Stopped by signal KILL"},
        {{0, std::nullopt, true, false, 10}, RunState::timedOut, "Timed out"},
        {{std::nullopt, std::nullopt, true, true, 10}, RunState::cancelled, "Cancelled"},
        {{1, std::string("TERM"), false, false, 10}, RunState::failed, "Exit code 1"},
    };
    auto run = make(int(cases.size()));
    run->start();
    for (size_t i = 0; i < cases.size(); ++i) backend->streams[QStringLiteral("h%1").arg(i)].push(cases[i].event);
    settle();
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(run->items()[i]->state(), cases[i].state) << i;
        EXPECT_EQ(snippets::runStateText("en", *run->items()[i]), cases[i].text) << i;
    }
    EXPECT_EQ(run->items()[0]->elapsed, std::chrono::milliseconds(1500));
    EXPECT_TRUE(run->finished());
    EXPECT_EQ(run->succeeded(), 1);
    EXPECT_EQ(run->failed(), 4) << "failed and timed out; cancelled in neither";
    EXPECT_EQ(snippets::runStateText("es", *run->items()[1]), QStringLiteral("Código de salida 2"));
}

TEST_F(Engine, StreamsThatEndWithoutAResult)
{
    auto run = make(3);
    run->start();
    backend->streams["h0"].push(wire::RunEventStage{"Connecting"});
    backend->streams["h0"].push(wire::RunEventStage{"Running"});
    backend->streams["h0"].close();
    backend->streams["h1"].push(wire::RunEventFailed{"Permission denied \x1b[31m(publickey)\u202e"});
    backend->streams["h2"].fail(std::make_exception_ptr(std::runtime_error("bridge gone")));
    settle();
    EXPECT_EQ(run->items()[0]->state(), RunState::failed);
    EXPECT_EQ(run->items()[0]->error, QStringLiteral("closed"));
    EXPECT_EQ(snippets::runStateText("en", *run->items()[0]), QStringLiteral("Could not run"));
    EXPECT_EQ(run->items()[1]->error, QStringLiteral("Permission denied (publickey)")) << "server text cleaned";
    EXPECT_EQ(snippets::itemOutputText("en", *run->items()[1]), QStringLiteral("Permission denied (publickey)"));
    EXPECT_EQ(run->items()[2]->state(), RunState::failed);
    EXPECT_TRUE(run->items()[2]->error && run->items()[2]->error->contains("bridge gone"));
    EXPECT_EQ(run->running(), 0);
}

TEST_F(Engine, CancelEndsTheWaitingAtOnceAndAsksTheCoreForTheLive)
{
    auto run = make(8, 3);
    run->start();
    run->cancel();
    EXPECT_EQ(countIn(*run, RunState::cancelled), 5);
    EXPECT_EQ(run->finishedCount(), 5);
    EXPECT_EQ(backend->cancelled.size(), 3u);
    for (int i = 0; i < 3; ++i)
        backend->streams[QStringLiteral("h%1").arg(i)].push(
            wire::RunEventFinished{std::nullopt, std::nullopt, false, true, 5});
    settle();
    EXPECT_EQ(run->finishedCount(), 8);
    EXPECT_EQ(backend->started.size(), 3u) << "nothing more starts";
    // A question after the cancel is refused without asking.
    auto late = make(1);
    late->start();
    late->cancel();
    backend->streams["h0"].push(
        wire::RunEventHostKeyRequest{77, "h0", 22, "ssh-ed25519", "SHA256:x", "ssh-ed25519 AAAA"});
    backend->streams["h0"].push(wire::RunEventPromptRequest{78, "server", false, "", "", {}});
    settle();
    EXPECT_EQ(delegate->asked, 0);
    ASSERT_EQ(backend->keyAnswers.size(), 1u);
    EXPECT_EQ(backend->keyAnswers[0], std::make_pair(uint64_t(77), false));
    ASSERT_EQ(backend->promptAnswers.size(), 1u);
    EXPECT_FALSE(backend->promptAnswers[0].second.has_value());
}

TEST_F(Engine, DroppingARunCancelsWhatIsGoingAndSendsNothingForAFinishedOne)
{
    auto run = make(2, 1);
    run->start();
    run.reset();
    EXPECT_EQ(backend->cancelled.size(), 1u);
    backend->cancelled.clear();
    auto done = make(1);
    done->start();
    backend->streams["h0"].push(wire::RunEventFinished{0, std::nullopt, false, false, 5});
    settle();
    done.reset();
    EXPECT_TRUE(backend->cancelled.empty());
}

TEST_F(Engine, QuestionsComeOneAtATimeAndAFailingAskerRefuses)
{
    delegate->hold = true;
    delegate->answers = QStringList{QStringLiteral("secret")};
    auto run = make(2);
    run->start();
    backend->streams["h0"].push(
        wire::RunEventPromptRequest{1, "server", false, "", "", {wire::PromptItem{"Password:", false}}});
    backend->streams["h1"].push(
        wire::RunEventPromptRequest{2, "server", false, "", "", {wire::PromptItem{"Password:", false}}});
    settle();
    EXPECT_EQ(delegate->asked, 1) << "the second waits for the first";
    delegate->gate.open();
    settle();
    EXPECT_EQ(delegate->asked, 2);
    delegate->gate.open();
    settle();
    EXPECT_EQ(delegate->mostOpen, 1);
    ASSERT_EQ(backend->promptAnswers.size(), 2u);
    EXPECT_EQ(backend->promptAnswers[0].first, 1u);
    EXPECT_EQ(backend->promptAnswers[0].second, std::optional(std::vector<std::string>{"secret"}));

    // An asker that fails still answers, with a refusal, so the server's item can end.
    delegate->hold = false;
    delegate->fail = true;
    backend->streams["h0"].push(
        wire::RunEventHostKeyRequest{3, "h0", 22, "ssh-ed25519", "SHA256:x", "ssh-ed25519 AAAA"});
    backend->streams["h1"].push(wire::RunEventPromptRequest{4, "server", false, "", "", {}});
    settle();
    ASSERT_EQ(backend->keyAnswers.size(), 1u);
    EXPECT_EQ(backend->keyAnswers[0], std::make_pair(uint64_t(3), false));
    ASSERT_EQ(backend->promptAnswers.size(), 3u);
    EXPECT_EQ(backend->promptAnswers[2].first, 4u);
    EXPECT_FALSE(backend->promptAnswers[2].second.has_value());
}

TEST(RunOutput, OnlyTheTailIsKept)
{
    RunItem item(nullptr);
    const QByteArray chunk(1000, 'x');
    int changes = 0;
    QObject::connect(&item, &RunItem::changed, [&] { ++changes; });
    for (int i = 0; i < 1500; ++i) {
        item.addOutput(chunk);
        EXPECT_LE(item.heldBytes(), snippets::outputCompactAt) << i;
    }
    EXPECT_EQ(changes, 1500);
    EXPECT_TRUE(item.truncated());
    item.addOutput(QByteArray("the end\n"));
    const QString text = item.output();
    EXPECT_LE(text.size(), snippets::outputTail);
    EXPECT_TRUE(text.endsWith(QStringLiteral("xthe end\n")));
    EXPECT_EQ(snippets::itemOutputText("en", item).left(41),
              QStringLiteral("Only the last part of the output is kept."));

    RunItem below(nullptr);
    below.addOutput(QByteArray(600000, 'y'));
    EXPECT_FALSE(below.truncated());
    EXPECT_EQ(below.output().size(), snippets::outputTail);
    EXPECT_TRUE(below.truncated()) << "reading applies the tail limit to what was pending";

    RunItem bad(nullptr);
    bad.addOutput(QByteArray("ok \xff\xfe done"));
    EXPECT_EQ(bad.output(), QStringLiteral("ok \ufffd\ufffd done"));
}

TEST(RunTexts, CleanOutputExitSummaryAndWarnings)
{
    const std::vector<std::pair<QString, QString>> cleaned = {
        {"a\r\nb", "a\nb"},
        {"a\rb", "a\nb"},
        {"red \x1b[1;31mtext\x1b[0m here", "red text here"},
        {"\x1b]0;window title\x07"
         "after",
         "after"},
        {"\x1b]2;t\x1b\\"
         "after",
         "after"},
        {"tab\tand\nline", "tab\tand\nline"},
        {QString("nul") + QChar(0) + "del\x7f" + "bell\x07", "nuldelbell"},
        {"\x1b"
         "Dnext",
         "next"},
        {"left\u202eright\u2066", "leftright"},
    };
    for (const auto &[in, out] : cleaned) EXPECT_EQ(snippets::cleanOutput(in), out) << in.toStdString();

    auto itemsWith = [](std::vector<std::optional<uint32_t>> codes) {
        std::vector<std::unique_ptr<RunItem>> held;
        for (const auto &code : codes) {
            held.push_back(std::make_unique<RunItem>(nullptr));
            held.back()->exitCode = code;
        }
        return held;
    };
    auto summary = [](const std::vector<std::unique_ptr<RunItem>> &held) {
        std::vector<RunItem *> items;
        for (const auto &i : held) items.push_back(i.get());
        return snippets::exitSummary("en", items);
    };
    EXPECT_EQ(summary(itemsWith({0, 0, 1, 0, 2, 1})),
              QStringLiteral("Exit codes: exit 0 on 3, exit 1 on 2, exit 2 on 1"));
    EXPECT_EQ(summary(itemsWith({2, 1})), QStringLiteral("Exit codes: exit 1 on 1, exit 2 on 1"));
    EXPECT_EQ(summary(itemsWith({std::nullopt, std::nullopt})), std::nullopt);

    if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
    const QStringList twice = snippets::runWarnings(QStringLiteral("en"),
                                                    QStringLiteral("rm -rf /boot/old\n\n   \nrm -rf /boot/old"));
    EXPECT_EQ(twice.size(), 1) << twice.join('|').toStdString();
    // In the user's language, as the other warnings are.
    const QStringList french = snippets::runWarnings(QStringLiteral("fr"), QStringLiteral("rm -rf /boot/old"));
    ASSERT_EQ(french.size(), 1);
    EXPECT_NE(french.front(), twice.front()) << french.front().toStdString();
    EXPECT_TRUE(snippets::runWarnings(QStringLiteral("en"), QStringLiteral("uptime\n\n")).isEmpty());
}

// --- through the real core ---

// Answers host keys yes and every login prompt with the password it holds.
class PasswordAsker final : public app::ConnectAsker {
public:
    QString password;
    int prompts = 0;
    bool canAsk() const override { return true; }
    QCoro::Task<bool> askHostKey(terminal::HostKeyQuestion, bool) override { co_return true; }
    QCoro::Task<std::optional<QStringList>> askPrompts(terminal::PromptQuestion question) override
    {
        ++prompts;
        QStringList answers;
        for (size_t i = 0; i < question.prompts.size(); ++i) answers << password;
        co_return answers;
    }
    QCoro::Task<bool> askBeforeInput(QString, QString, QStringList, QString) override { co_return false; }
    QCoro::Task<bool> askTelnet(QString) override { co_return false; }
    QCoro::Task<bool> askRestoreTabs(QStringList) override { co_return false; }
};

bool waitFinished(MultiRun &run, int ms = 60000)
{
    return spinUntil([&] { return run.finished(); }, ms);
}

TEST(MultiRunLive, ExitCodesSignalsTimeOutsAndLongOutputAgainstSshd)
{
    qv::test::TestSshd::Options options;
    options.extraConfig = {"MaxStartups 10:30:100"};
    qv::test::TestSshd sshd(options);
    sshd.start();
    if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
    vault::AppData data;
    app::AppController controller{data};
    auto asker = std::make_shared<PasswordAsker>();
    controller.setAsker(asker);
    auto host = qv::test::addLoopbackHost(data, sshd);

    struct Case {
        QString command;
        std::optional<std::chrono::seconds> timeout;
        RunState state;
        QString text;
    };
    const std::vector<Case> cases = {
        {"echo out; echo err >&2; exit 0", std::chrono::seconds(60), RunState::succeeded, "Done, exit code 0"},
        {"exit 3", std::chrono::seconds(60), RunState::failed, "Exit code 3"},
        {"kill -9 $$", std::chrono::seconds(60), RunState::failed, "Stopped by signal KILL"},
        {"sleep 30", std::chrono::seconds(1), RunState::timedOut, "Timed out"},
        {"head -c 2097152 /dev/zero | tr '\\0' a; echo; echo tail-line", std::chrono::seconds(60), RunState::succeeded,
         "Done, exit code 0"},
    };
    for (const Case &c : cases) {
        auto run = snippets::newMultiRun(controller, c.command, {host}, 8, c.timeout);
        run->start();
        ASSERT_TRUE(waitFinished(*run)) << c.command.toStdString();
        RunItem &item = *run->items().front();
        EXPECT_EQ(item.state(), c.state) << c.command.toStdString() << " " << item.error.value_or("").toStdString();
        EXPECT_EQ(snippets::runStateText("en", item), c.text) << c.command.toStdString();
    }
    // Both streams together; the long output keeps its tail only.
    auto both = snippets::newMultiRun(controller, QStringLiteral("echo out; echo err >&2"), {host});
    both->start();
    ASSERT_TRUE(waitFinished(*both));
    EXPECT_EQ(both->items().front()->output().split('\n', Qt::SkipEmptyParts).size(), 2);
    auto big = snippets::newMultiRun(controller,
                                     QStringLiteral("head -c 2097152 /dev/zero | tr '\\0' a; echo tail-line"), {host});
    big->start();
    ASSERT_TRUE(waitFinished(*big));
    RunItem &bigItem = *big->items().front();
    EXPECT_TRUE(bigItem.truncated());
    const QString tail = bigItem.output();
    EXPECT_LE(tail.size(), snippets::outputTail);
    EXPECT_TRUE(tail.endsWith(QStringLiteral("atail-line\n"))) << tail.right(40).toStdString();

    // Sixteen servers at once against MaxStartups 10:30:100: every one ends with a state.
    std::vector<std::shared_ptr<vault::Host>> many;
    for (int i = 0; i < 16; ++i) many.push_back(qv::test::addLoopbackHost(data, sshd, QStringLiteral("s%1").arg(i)));
    auto wide = snippets::newMultiRun(controller, QStringLiteral("echo $((40+2))"), many, 16);
    wide->start();
    ASSERT_TRUE(waitFinished(*wide, 120000));
    for (RunItem *item : wide->items()) {
        EXPECT_TRUE(item->finished());
        EXPECT_EQ(item->state(), RunState::succeeded) << item->error.value_or("").toStdString();
    }
    EXPECT_EQ(wide->succeeded(), 16);
}

TEST(MultiRunLive, AKeyboardInteractiveLoginIsAskedThroughTheDelegate)
{
    qv::test::TestSshd sshd;
    sshd.start();
    if (!sshd.passwordUser()) GTEST_SKIP() << sshd.passwordSkipReason();
    if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
    vault::AppData data;
    app::AppController controller{data};
    auto asker = std::make_shared<PasswordAsker>();
    asker->password = QString::fromStdString(sshd.passwordUser()->password);
    controller.setAsker(asker);
    auto identity = std::make_shared<vault::Identity>();
    identity->username = QString::fromStdString(sshd.passwordUser()->name);
    data.identities.push_back(identity);
    auto host = std::make_shared<vault::Host>();
    host->label = QStringLiteral("password");
    host->address = QString::fromStdString(sshd.address());
    host->ssh.port = sshd.port();
    host->ssh.identityId = identity->id;
    data.hosts.push_back(host);
    auto run = snippets::newMultiRun(controller, QStringLiteral("whoami"), {host});
    run->start();
    ASSERT_TRUE(waitFinished(*run));
    RunItem &item = *run->items().front();
    EXPECT_EQ(item.state(), RunState::succeeded) << item.error.value_or("").toStdString();
    EXPECT_GE(asker->prompts, 1);
    EXPECT_EQ(item.output().trimmed(), identity->username);
}

// --- the dialog ---

class Dialog : public testing::Test {
protected:
    void SetUp() override
    {
        kit::Motion::setReduced(true);
        kit::buildTheme();
        controller = std::make_unique<app::AppController>(data);
        auto group = std::make_shared<vault::HostGroup>();
        group->label = QStringLiteral("web");
        auto sub = std::make_shared<vault::HostGroup>();
        sub->label = QStringLiteral("web-eu");
        sub->parentId = group->id;
        data.groups = {group, sub};
        auto add = [&](const QString &label, std::optional<QString> groupId, std::optional<QString> env = {}) {
            auto host = std::make_shared<vault::Host>();
            host->label = label;
            host->address = label + QStringLiteral(".example");
            host->groupId = std::move(groupId);
            host->environment = std::move(env);
            data.hosts.push_back(host);
            return host;
        };
        a = add("alpha", group->id);
        b = add("beta", sub->id, QStringLiteral("production"));
        c = add("gamma", std::nullopt, QStringLiteral("staging"));
        auto telnet = add("telnet-box", group->id);
        telnet->protocol = vault::HostProtocol::telnet;
        auto bare = add("bare", group->id);
        bare->address.clear();
        snippet = std::make_shared<vault::Snippet>();
        snippet->label = QStringLiteral("Disk use");
        snippet->script = QStringLiteral("df -h {{ mount }}");
        snippet->targetIds = QStringList{a->id, QStringLiteral("gone")};
        data.snippets.push_back(snippet);
        backend = std::make_shared<FakeBackend>();
        snippets::MultiRunDialog::runMaker() = [this](app::ToolConnections &, QString command,
                                                      std::vector<std::shared_ptr<vault::Host>> hosts, int concurrency,
                                                      std::optional<std::chrono::seconds> timeout) {
            made = command;
            madeTimeout = timeout;
            return std::make_unique<MultiRun>(backend, nullptr, nullptr, command, hosts, concurrency, timeout);
        };
        opener.resize(900, 820);
        opener.show();
    }
    void TearDown() override { snippets::MultiRunDialog::runMaker() = defaultMaker; }

    snippets::MultiRunDialog *open(std::vector<std::shared_ptr<vault::Host>> hosts,
                                   std::shared_ptr<vault::Snippet> with)
    {
        snippets::showMultiRun(&opener, *controller, std::move(hosts), std::move(with));
        settle();
        return opener.findChild<snippets::MultiRunDialog *>();
    }
    void shoot(const QString &name)
    {
        for (kit::Brightness brightness : {kit::Brightness::dark, kit::Brightness::light}) {
            kit::applyAppearance(brightness);
            settle();
            const QString file = outputDir() + QStringLiteral("/multirun-") + name +
                (brightness == kit::Brightness::dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
            EXPECT_TRUE(opener.grab().save(file)) << file.toStdString();
        }
        kit::applyAppearance(kit::Brightness::dark);
    }
    template<class W> W *find(const QString &name) { return opener.findChild<W *>(name); }

    snippets::MultiRunDialog::RunMaker defaultMaker = snippets::MultiRunDialog::runMaker();
    vault::AppData data;
    std::unique_ptr<app::AppController> controller;
    std::shared_ptr<vault::Host> a, b, c;
    std::shared_ptr<vault::Snippet> snippet;
    std::shared_ptr<FakeBackend> backend;
    QString made;
    std::optional<std::chrono::seconds> madeTimeout;
    QWidget opener;
};

TEST_F(Dialog, ASnippetWithSavedTargetsVariablesAndTheReview)
{
    // The lists show only the personal vault; the dialog still offers a host of another vault,
    // as the server picker does.
    c->vaultId = QStringLiteral("team-vault");
    data.chooseScope(QStringLiteral("personal"), false);
    auto *dialog = open({}, snippet);
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(find<QCheckBox>("run-host-gamma"), nullptr) << "a host outside the lists' scope";
    EXPECT_EQ(dialog->title(), QStringLiteral("Run on several servers"));
    EXPECT_EQ(dialog->command(), snippet->script);
    EXPECT_EQ(dialog->chosen(), QSet<QString>{a->id}) << "the saved targets that still exist";
    ASSERT_NE(find<kit::KitLabel>("run-saved-targets"), nullptr);
    EXPECT_EQ(find<kit::KitLabel>("run-saved-targets")->text(), QStringLiteral("Saved now: 1 servers"));
    EXPECT_NE(find<kit::Field>("run-command-" + snippet->id), nullptr);
    EXPECT_EQ(find<QCheckBox>("run-host-telnet-box"), nullptr) << "Telnet is never listed";
    EXPECT_EQ(find<QCheckBox>("run-host-bare"), nullptr) << "nor a host without an address";
    auto *next = find<kit::ButtonFrame>("run-next");
    EXPECT_FALSE(next->isEnabled()) << "the variable has no value";
    auto *value = find<kit::Field>("run-var-mount");
    ASSERT_NE(value, nullptr);
    value->editor()->setFocus();
    QTest::keyClicks(value->editor(), QStringLiteral("/var"));
    EXPECT_TRUE(next->isEnabled());
    dialog->addGroup(data.groups.front()->id);
    EXPECT_EQ(dialog->chosen(), (QSet<QString>{a->id, b->id})) << "the group and its sub-group, pickable hosts only";
    find<QCheckBox>("run-host-gamma")->setChecked(true);
    shoot(QStringLiteral("compose"));

    QTest::mouseClick(next, Qt::LeftButton);
    settle();
    EXPECT_EQ(dialog->step(), snippets::MultiRunDialog::Step::review);
    EXPECT_EQ(dialog->title(), QStringLiteral("Run on 3 servers?"));
    EXPECT_EQ(find<kit::KitLabel>("run-final-command")->text(), QStringLiteral("df -h /var"));
    ASSERT_NE(find<kit::KitLabel>("run-production"), nullptr);
    EXPECT_EQ(find<kit::KitLabel>("run-production")->text(), QStringLiteral("1 of these is a production server."));
    EXPECT_EQ(next->tone(), kit::ButtonTone::danger);
    shoot(QStringLiteral("review"));
    QTest::mouseClick(find<kit::ButtonFrame>("run-exclude-beta"), Qt::LeftButton);
    settle();
    EXPECT_EQ(find<kit::KitLabel>("run-production"), nullptr);
    EXPECT_EQ(next->tone(), kit::ButtonTone::primary);
    EXPECT_EQ(dialog->title(), QStringLiteral("Run on 2 servers?"));
    for (const QString &name : {QStringLiteral("alpha"), QStringLiteral("gamma")}) {
        QTest::mouseClick(find<kit::ButtonFrame>("run-exclude-" + name), Qt::LeftButton);
        settle();
    }
    EXPECT_EQ(dialog->title(), QStringLiteral("Run on 0 servers?"));
    EXPECT_FALSE(next->isEnabled());
    // Back keeps everything; "Written here" empties the command and the values.
    QTest::mouseClick(find<kit::ButtonFrame>("run-back"), Qt::LeftButton);
    settle();
    EXPECT_EQ(dialog->step(), snippets::MultiRunDialog::Step::compose);
    EXPECT_EQ(dialog->finalCommand(), QStringLiteral("df -h /var"));
    dialog->chooseSnippet(std::nullopt);
    settle();
    EXPECT_TRUE(dialog->command().isEmpty());
    EXPECT_NE(find<kit::Field>("run-command-null"), nullptr);
}

TEST_F(Dialog, TheResultsFollowTheRunAndClosingCancelsIt)
{
    auto *dialog = open({a, b, c}, nullptr);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->chosen().size(), 3u);
    auto *field = find<kit::Field>("run-command-null");
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field->textArea() ? static_cast<QWidget *>(field->textArea()) : field->editor(),
                     QStringLiteral("uptime"));
    EXPECT_EQ(dialog->command(), QStringLiteral("uptime"));
    auto *limit = find<QComboBox>("run-timeout");
    ASSERT_NE(limit, nullptr);
    limit->setCurrentIndex(limit->findData(0));
    Q_EMIT limit->activated(limit->currentIndex());
    dialog->goTo(snippets::MultiRunDialog::Step::review);
    QTest::mouseClick(find<kit::ButtonFrame>("run-next"), Qt::LeftButton);
    settle();
    ASSERT_EQ(dialog->step(), snippets::MultiRunDialog::Step::results);
    EXPECT_EQ(made, QStringLiteral("uptime"));
    EXPECT_EQ(madeTimeout, std::nullopt) << "No limit runs without a time limit";
    ASSERT_EQ(backend->started.size(), 3u);
    backend->streams["alpha"].push(wire::RunEventStage{"Running"});
    backend->streams["alpha"].push(wire::RunEventOutput{{'u', 'p', ' ', '4', '2', '\n'}, false});
    backend->streams["alpha"].push(wire::RunEventFinished{0, std::nullopt, false, false, 1234});
    backend->streams["beta"].push(wire::RunEventFinished{0, std::nullopt, true, false, 60000});
    backend->streams["gamma"].push(wire::RunEventStage{"Running"});
    settle();
    EXPECT_EQ(find<kit::KitLabel>("run-progress")->text(), QStringLiteral("2 of 3 finished: 1 succeeded, 1 failed"));
    EXPECT_EQ(find<kit::KitLabel>("run-exit-summary")->text(), QStringLiteral("Exit codes: exit 0 on 2"));
    EXPECT_EQ(find<kit::KitLabel>("run-state-beta")->text(), QStringLiteral("Timed out"));
    auto *cancel = find<kit::ButtonFrame>("run-cancel");
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(cancel->isVisible());
    QTest::mouseClick(find<QWidget>("run-item-alpha"), Qt::LeftButton);
    settle();
    auto *output = find<QPlainTextEdit>("run-output-alpha");
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->toPlainText(), QStringLiteral("up 42"));
    shoot(QStringLiteral("results"));
    QTest::mouseClick(find<kit::ButtonFrame>("run-filter-failed"), Qt::LeftButton);
    settle();
    EXPECT_NE(find<QWidget>("run-item-beta"), nullptr) << "a timed-out host is a failed one";
    EXPECT_EQ(find<QWidget>("run-item-alpha"), nullptr);
    EXPECT_EQ(find<QWidget>("run-item-gamma"), nullptr);

    // Closing while gamma runs cancels it through the core.
    QPointer<snippets::MultiRunDialog> held(dialog);
    QTest::mouseClick(find<kit::ButtonFrame>("run-close"), Qt::LeftButton);
    EXPECT_TRUE(spinUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !held;
    }));
    ASSERT_EQ(backend->cancelled.size(), 1u);
    EXPECT_EQ(backend->sessionHost[backend->cancelled.front()], QStringLiteral("gamma"));
}

// One sshd is both the jump host and the target: the target's address is one only a hop reaches
// by name here ("localhost"), and the jump's log shows the forwarded channel to it. A jump that
// cannot be reached ends its item failed instead of leaving it waiting.
TEST(MultiRunLive, ACommandThroughAJumpHost)
{
    qv::test::TestSshd::Options options;
    options.passwordUser = false;
    options.logLevel = "DEBUG1";
    qv::test::TestSshd sshd(options);
    sshd.start();
    if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
    vault::AppData data;
    app::AppController controller{data};
    auto asker = std::make_shared<PasswordAsker>();
    controller.setAsker(asker);
    auto jump = qv::test::addLoopbackHost(data, sshd, QStringLiteral("jump"));
    auto target = qv::test::addLoopbackHost(data, sshd, QStringLiteral("target"));
    target->address = QStringLiteral("localhost");
    target->ssh.chainHostIds = QStringList{jump->id};

    auto run = snippets::newMultiRun(controller, QStringLiteral("echo hop-$((40+2)); exit 5"), {target});
    run->start();
    ASSERT_TRUE(waitFinished(*run));
    RunItem &item = *run->items().front();
    EXPECT_EQ(item.state(), RunState::failed) << item.error.value_or("").toStdString();
    EXPECT_EQ(item.exitCode, 5u) << item.error.value_or("").toStdString();
    // At this log level sshd also writes its debug lines to the session's error stream.
    EXPECT_TRUE(item.output().contains(QStringLiteral("hop-42\n"))) << item.output().toStdString();
    const std::string log = sshd.log();
    EXPECT_NE(log.find("direct-tcpip"), std::string::npos) << "the target was reached through the jump";
    EXPECT_NE(log.find("localhost port " + std::to_string(sshd.port())), std::string::npos) << log.substr(0, 2000);

    // A jump host nothing answers on: the item ends with a state.
    auto dead = std::make_shared<vault::Host>();
    dead->label = QStringLiteral("dead jump");
    dead->address = QStringLiteral("127.0.0.1");
    dead->ssh.port = 1;
    dead->ssh.identityId = jump->ssh.identityId;
    data.hosts.push_back(dead);
    target->ssh.chainHostIds = QStringList{dead->id};
    auto failing = snippets::newMultiRun(controller, QStringLiteral("true"), {target});
    failing->start();
    ASSERT_TRUE(waitFinished(*failing));
    EXPECT_EQ(failing->items().front()->state(), RunState::failed);
    EXPECT_TRUE(failing->items().front()->error.has_value());
}

} // namespace multi_run_test

#include "MultiRunTest.moc"
