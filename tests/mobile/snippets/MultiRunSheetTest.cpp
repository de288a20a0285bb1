// The phone multi-run sheet: compose with a saved command's variable, the review with a production
// server left out and back in, the results with a run of the test's own (the filter, an open row's
// output, closing while a server runs cancels it), then one server through the real core against a
// throw-away sshd; screenshots in a phone frame of each brightness.

#include "mobile/snippets/MultiRunSheet.h"
#include "app/kit/Motion.h"
#include "app/sessions/AppController.h"
#include "app/sessions/ConnectDelegates.h"
#include "core_api/Zelvik.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Snippet.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/FieldRow.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/PhonePress.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/SheetBar.h"
#include "mobile/kit/TextAreaRow.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Ws.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/sshd/LoopbackHost.h"
#include "tests/support/sshd/TestSshd.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using mobile::snippets::MultiRunSheet;
using snippets::MultiRun;
using snippets::RunItem;
using snippets::RunState;
using testing_support::awaitTask;
using testing_support::spinUntil;

namespace multi_run_sheet_test {

// Hands out streams the test pushes into, and counts cancels.
class FakeBackend final : public snippets::RunBackend {
public:
    uint64_t nextId = 1;
    std::map<QString, core::EventStream<wire::RunEvent>> streams;
    std::vector<uint64_t> cancelled;
    uint64_t newSessionId() override { return nextId++; }
    std::optional<core::EventStream<wire::RunEvent>> start(const vault::Host &host, uint64_t, const QString &,
                                                           std::optional<uint64_t>) override
    {
        core::EventStream<wire::RunEvent> stream;
        streams[host.label] = stream;
        return stream;
    }
    void cancel(uint64_t session) override { cancelled.push_back(session); }
    QCoro::Task<void> answerHostKey(uint64_t, bool) override { co_return; }
    QCoro::Task<void> answerPrompts(uint64_t, std::optional<std::vector<std::string>>) override { co_return; }
};

// Accepts the test server's key.
class AcceptingAsker final : public app::ConnectAsker {
public:
    bool canAsk() const override { return true; }
    QCoro::Task<bool> askHostKey(terminal::HostKeyQuestion, bool) override { co_return true; }
    QCoro::Task<std::optional<QStringList>> askPrompts(terminal::PromptQuestion) override { co_return std::nullopt; }
    QCoro::Task<bool> askBeforeInput(QString, QString, QStringList, QString) override { co_return false; }
    QCoro::Task<bool> askTelnet(QString) override { co_return false; }
    QCoro::Task<bool> askRestoreTabs(QStringList) override { co_return false; }
};

class Sheet : public testing::Test {
protected:
    void SetUp() override
    {
        kit::Motion::setReduced(true);
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
        window.resize(390, 844);
        use(kit::Brightness::light);
        window.show();
        alpha = addHost(QStringLiteral("alpha"), QStringLiteral("production"));
        beta = addHost(QStringLiteral("beta"), std::nullopt);
        snippet = std::make_shared<vault::Snippet>();
        snippet->label = QStringLiteral("Logs");
        snippet->script = QStringLiteral("tail -n {{ lines }} /var/log/syslog");
        data.snippets.push_back(snippet);
    }
    void TearDown() override { MultiRunSheet::runMaker() = defaultMaker; }
    std::shared_ptr<vault::Host> addHost(const QString &label, std::optional<QString> env)
    {
        auto host = std::make_shared<vault::Host>();
        host->label = label;
        host->address = label + QStringLiteral(".example");
        host->environment = std::move(env);
        data.hosts.push_back(host);
        return host;
    }
    void use(kit::Brightness b)
    {
        mobile::Ws::setBrightness(&window, b);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, mobile::Ws::page.on(b == kit::Brightness::dark));
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        window.update();
    }
    static void settle()
    {
        for (int i = 0; i < 8; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    template<class W = QWidget> W *find(const QString &name) const
    {
        for (W *w : window.findChildren<W *>(name))
            if (w->isVisibleTo(&window)) return w;
        return nullptr;
    }
    void click(const QString &name)
    {
        QWidget *w = find(name);
        ASSERT_TRUE(w) << name.toStdString();
        // A row takes taps on its pressable part, under the point clicked.
        const QPoint centre = w->rect().center();
        QWidget *target = w;
        if (!qobject_cast<mobile::PhonePress *>(w))
            for (QWidget *at = w->childAt(centre); at && at != w; at = at->parentWidget())
                if (qobject_cast<mobile::PhonePress *>(at)) {
                    target = at;
                    break;
                }
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(w, centre));
        settle();
    }
    bool enabled(const QString &name) const
    {
        QWidget *w = find(name);
        return w && w->isEnabled();
    }
    MultiRunSheet *open(std::vector<std::shared_ptr<vault::Host>> hosts, std::shared_ptr<vault::Snippet> with)
    {
        opening = mobile::snippets::showMultiRunPhone(&window, *controller, std::move(hosts), std::move(with));
        settle();
        return window.findChild<MultiRunSheet *>();
    }
    void shoot(const QString &name)
    {
        for (kit::Brightness b : {kit::Brightness::light, kit::Brightness::dark}) {
            use(b);
            if (auto *sheet = window.findChild<MultiRunSheet *>()) sheet->goTo(sheet->step());
            settle();
            const QString file = QStringLiteral(QV_TEST_OUTPUT_DIR "/multirun-sheet-") + name +
                (b == kit::Brightness::dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
            EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
        }
        use(kit::Brightness::light);
    }

    MultiRunSheet::RunMaker defaultMaker = MultiRunSheet::runMaker();
    vault::AppData data;
    std::unique_ptr<app::AppController> controller = std::make_unique<app::AppController>(data);
    std::shared_ptr<vault::Host> alpha, beta;
    std::shared_ptr<vault::Snippet> snippet;
    QWidget window;
    std::optional<QCoro::Task<void>> opening;
};

TEST_F(Sheet, ComposeReviewAndResultsOverARunOfItsOwn)
{
    auto backend = std::make_shared<FakeBackend>();
    QString made;
    MultiRunSheet::runMaker() = [&](app::ToolConnections &, QString command,
                                    std::vector<std::shared_ptr<vault::Host>> hosts) {
        made = command;
        return std::make_unique<MultiRun>(backend, nullptr, nullptr, command, hosts);
    };
    MultiRunSheet *sheet = open({alpha, beta}, snippet);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->script(), snippet->script);
    EXPECT_NE(find(QStringLiteral("run-target-") + alpha->id), nullptr);
    EXPECT_NE(find(QStringLiteral("run-saved")), nullptr) << "the vault holds a snippet";
    EXPECT_FALSE(enabled(QStringLiteral("run-review-action"))) << "the variable has no value";
    auto *lines = find<mobile::FieldRow>(QStringLiteral("run-var-lines"));
    ASSERT_NE(lines, nullptr);
    QTest::keyClicks(lines->field(), QStringLiteral("20"));
    settle();
    EXPECT_TRUE(enabled(QStringLiteral("run-review-action")));
    shoot(QStringLiteral("compose"));

    click(QStringLiteral("run-review-action"));
    ASSERT_EQ(sheet->step(), MultiRunSheet::Step::review);
    EXPECT_EQ(find<QLabel>(QStringLiteral("run-final-command"))->text(), QStringLiteral("tail -n 20 /var/log/syslog"));
    EXPECT_NE(find(QStringLiteral("run-danger-strip")), nullptr);
    auto footer = [&] {
        auto *section = find<mobile::Section>(QStringLiteral("run-review-targets"));
        auto *text = section ? qobject_cast<mobile::TextBlock *>(section->footer()) : nullptr;
        return text ? text->text() : QString();
    };
    EXPECT_EQ(footer(), QStringLiteral("1 of these is a production server."));
    shoot(QStringLiteral("review"));
    click(QStringLiteral("run-exclude-") + alpha->id);
    EXPECT_EQ(find(QStringLiteral("run-danger-strip")), nullptr);
    EXPECT_TRUE(footer().isEmpty());
    click(QStringLiteral("run-exclude-") + beta->id);
    EXPECT_FALSE(enabled(QStringLiteral("run-go"))) << "no target left";
    click(QStringLiteral("run-exclude-") + alpha->id);
    click(QStringLiteral("run-exclude-") + beta->id);
    // Back to compose keeps the values; then the run.
    click(QStringLiteral("run-sheet-cancel"));
    EXPECT_EQ(sheet->step(), MultiRunSheet::Step::compose);
    EXPECT_EQ(sheet->finalCommand(), QStringLiteral("tail -n 20 /var/log/syslog"));
    click(QStringLiteral("run-review-action"));
    click(QStringLiteral("run-go"));
    ASSERT_EQ(sheet->step(), MultiRunSheet::Step::results);
    EXPECT_EQ(made, QStringLiteral("tail -n 20 /var/log/syslog"));
    backend->streams["alpha"].push(wire::RunEventOutput{{'o', 'k', '\r', '\n'}, false});
    backend->streams["alpha"].push(wire::RunEventFinished{0, std::nullopt, false, false, 2500});
    backend->streams["beta"].push(wire::RunEventStage{"Running"});
    settle();
    EXPECT_EQ(find<mobile::TextBlock>(QStringLiteral("run-progress"))->text(),
              QStringLiteral("1 of 2 finished: 1 succeeded, 0 failed"));
    EXPECT_EQ(find<mobile::TextBlock>(QStringLiteral("run-exit-summary"))->text(),
              QStringLiteral("Exit codes: exit 0 on 1"));
    click(QStringLiteral("run-item-") + alpha->id);
    ASSERT_NE(find<QLabel>(QStringLiteral("run-output-") + alpha->id), nullptr);
    EXPECT_EQ(find<QLabel>(QStringLiteral("run-output-") + alpha->id)->text(), QStringLiteral("ok"));
    EXPECT_TRUE(enabled(QStringLiteral("run-sheet-cancel"))) << "cancel while a server runs";
    shoot(QStringLiteral("results"));
    sheet->setFilter(1);
    settle();
    EXPECT_NE(find(QStringLiteral("run-item-") + alpha->id), nullptr);
    EXPECT_EQ(find(QStringLiteral("run-item-") + beta->id), nullptr);

    QPointer<MultiRunSheet> held(sheet);
    click(QStringLiteral("run-close"));
    EXPECT_TRUE(spinUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !held;
    }));
    EXPECT_EQ(backend->cancelled.size(), 1u) << "closing cancels the server still running";
}

TEST_F(Sheet, OneServerThroughTheRealCore)
{
    qv::test::TestSshd::Options options;
    options.passwordUser = false;
    qv::test::TestSshd sshd(options);
    sshd.start();
    if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
    auto asker = std::make_shared<AcceptingAsker>();
    controller->setAsker(asker);
    auto host = qv::test::addLoopbackHost(data, sshd);
    MultiRunSheet *sheet = open({host}, nullptr);
    ASSERT_NE(sheet, nullptr);
    auto *command = find<mobile::TextAreaRow>(QStringLiteral("run-command-0"));
    ASSERT_NE(command, nullptr);
    command->setFocus();
    QTest::keyClicks(command, QStringLiteral("echo sheet-$((6*7)); exit 4"));
    settle();
    click(QStringLiteral("run-review-action"));
    click(QStringLiteral("run-go"));
    ASSERT_NE(sheet->run(), nullptr);
    ASSERT_TRUE(spinUntil([&] { return sheet->run()->finished(); }, 60000));
    RunItem &item = *sheet->run()->items().front();
    EXPECT_EQ(item.state(), RunState::failed) << item.error.value_or("").toStdString();
    EXPECT_EQ(item.exitCode, 4u) << item.error.value_or("").toStdString();
    EXPECT_EQ(item.output(), QStringLiteral("sheet-42\n"));
    settle();
    click(QStringLiteral("run-item-") + host->id);
    ASSERT_NE(find<QLabel>(QStringLiteral("run-output-") + host->id), nullptr);
    EXPECT_EQ(find<QLabel>(QStringLiteral("run-output-") + host->id)->text(), QStringLiteral("sheet-42"));
    window.findChild<mobile::FittedSheet *>()->close();
    settle();
}

} // namespace multi_run_sheet_test
