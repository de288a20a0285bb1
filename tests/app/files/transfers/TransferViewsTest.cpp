// The transfer views, the name-conflict question and the permissions dialog under the offscreen
// platform: status lines and directions as a table, the dialog's rows, buttons and "Clear
// finished", the files panel's strip, the phone page with its swipe actions, the conflict
// question's buttons and answers, the permissions dialog's boxes, fields, refusals and failure
// lines; screenshots of each, dark and light, in the build tree.

#include "app/files/transfers/TransferViews.h"
#include "app/files/transfers/ConflictQuestion.h"
#include "app/files/transfers/PermissionsDialog.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Field.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/Motion.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "core_api/CoreErrors.h"
#include "l10n/DragTexts.h"
#include "l10n/gen/Texts.h"
#include "mobile/files/transfers/TransfersPage.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/GroupHeader.h"
#include "mobile/kit/SwipeRow.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Ws.h"
#include "tests/app/files/transfers/TransferFakes.h"
#include "tests/app/kit/IconTints.h"
#include "tests/support/AwaitTask.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace transfers;
using namespace transfer_fakes;
using testing_support::awaitTask;

namespace {

// Runs the loop a few turns and lets closed dialogs' layers go (deleteLater is not run by
// processEvents outside an event loop), so no layer outlives the theme it was polished with.
void settleViews()
{
    for (int i = 0; i < 6; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

QString shotPath(const QString &name, kit::Brightness brightness)
{
    return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR))
        .filePath(name +
                  (brightness == kit::Brightness::dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
}

TransferItem itemWith(TransferState state, int64_t done, int64_t total, double rate = 0)
{
    TransferItem item;
    item.state = state;
    item.bytesDone = done;
    item.bytesTotal = total;
    item.rate = rate;
    item.startedAt = QDateTime(QDate(2026, 3, 1), QTime(10, 0));
    if (state != TransferState::running) item.endedAt = item.startedAt.addSecs(4);
    return item;
}

TEST(TransferWording, StatusLinesAndDirections)
{
    const l10n::P4 en(QStringLiteral("en"));
    const QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(10, 1));
    struct Case {
        const char *name;
        TransferItem item;
        const char *line;
    };
    TransferItem failedWith = itemWith(TransferState::failed, 0, 0);
    failedWith.error = QStringLiteral("b.txt: permission denied");
    const Case cases[] = {
        {"running, no total", itemWith(TransferState::running, 1572864, 0, 327680), "1.5 MB, 320 KB/s"},
        {"running with total", itemWith(TransferState::running, 1024, 4096, 100), "1.0 KB / 4.0 KB, 100 B/s"},
        {"done", itemWith(TransferState::done, 10000000, 10000000), "Done, 9.5 MB at 2.4 MB/s"},
        {"failed without text", itemWith(TransferState::failed, 0, 0), "Failed: -"},
        {"failed with a core error", failedWith, "Failed: b.txt: permission denied"},
        {"cancelled", itemWith(TransferState::cancelled, 5, 10), "Cancelled"},
    };
    for (const Case &c : cases) EXPECT_EQ(transferLine(en, c.item, now), QString::fromUtf8(c.line)) << c.name;

    TransferItem item;
    item.upload = true;
    EXPECT_EQ(transferWhere(en, item), QStringLiteral("Upload"));
    item.upload = false;
    EXPECT_EQ(transferWhere(en, item), QStringLiteral("Download"));
    item.where = QStringLiteral("web-1");
    EXPECT_EQ(transferWhere(en, item), QStringLiteral("from web-1"));
    item.upload = true;
    EXPECT_EQ(transferWhere(en, item), QStringLiteral("to web-1"));
    EXPECT_EQ(transferWhere(l10n::P4(QStringLiteral("fr")), item),
              l10n::P4(QStringLiteral("fr")).transferUpTo("web-1"));
}

class Views : public ::testing::Test {
protected:
    void SetUp() override
    {
        kit::Motion::setReduced(true);
        kit::buildTheme();
        center.setClock([this] { return clock.at; });
        window.resize(760, 620);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override
    {
        // Closed dialogs leave their layers on the next turns of the loop.
        settleViews();
        kit::Motion::setReduced(false);
        kit::T::usePalette(kit::Brightness::dark);
    }
    kit::ModalHost *host() { return kit::ModalHost::of(&window); }
    QWidget *topCard() { return host()->top() ? host()->top()->layer()->card() : nullptr; }
    template<class W = QWidget> W *inTop(const QString &name)
    {
        QWidget *card = topCard();
        if (!card) return nullptr;
        if (card->objectName() == name) return qobject_cast<W *>(card);
        return card->findChild<W *>(name);
    }
    void start(const QString &title, bool upload, const QString &where = QStringLiteral("web-1"))
    {
        center.start(QStringLiteral("/t"), upload ? std::optional<uint64_t>(3) : std::nullopt, title,
                     {QStringLiteral("/a")}, where, upload ? std::nullopt : std::optional<uint64_t>(3), upload);
    }
    core::EventStream<wire::TransferEvent> &streamOf(size_t index)
    {
        return core->streams.at(center.items()[index]->toolId);
    }
    // The phone page filling `frame` at phone width, shown.
    mobile::TransfersPage *showPhonePage(QWidget &frame, int height)
    {
        frame.resize(390, height);
        auto *column = new QVBoxLayout(&frame);
        column->setContentsMargins(0, 0, 0, 0);
        auto *page = new mobile::TransfersPage(center, QStringLiteral("en"), QStringLiteral("Files"));
        column->addWidget(page);
        frame.show();
        return page;
    }
    // Five transfers in every state, newest first: running with a total, running without,
    // done, failed, cancelled.
    void fillQueue()
    {
        start(QStringLiteral("old-backup.tar.gz"), false);
        start(QStringLiteral("deploy.sh"), true, QString());
        start(QStringLiteral("photos (12 files)"), false);
        start(QStringLiteral("logs"), false);
        start(QStringLiteral("site.zip"), true);
        streamOf(4).push(doneEvent({}, true));
        streamOf(3).push(doneEvent({"deploy.sh: Permission denied"}));
        streamOf(2).push(progress("/p/x.jpg", 0, 10000000));
        clock.advance(4000);
        streamOf(2).push(doneEvent());
        streamOf(1).push(progress("/var/log/syslog", 1572864, 0));
        clock.advance(1000);
        streamOf(1).push(progress("/var/log/syslog", 1900000, 0));
        streamOf(0).push(progress("/srv/site.zip", 0, 8000000, 0, 1));
        clock.advance(800);
        streamOf(0).push(progress("/srv/site.zip", 3000000, 8000000, 0, 1));
        settleViews();
    }

    QWidget window;
    std::shared_ptr<FakeTransferCore> core = std::make_shared<FakeTransferCore>();
    TestClock clock;
    TransferCenter center{[] { return false; }, [] { return QStringLiteral("Quorvane is locked"); }, core};
};

TEST_F(Views, DialogShowsTheQueueAndItsActions)
{
    auto task = showTransfers(&window, center, QStringLiteral("en"));
    settleViews();
    ASSERT_TRUE(inTop(QStringLiteral("transfers-dialog")));
    auto *none = inTop<kit::KitLabel>(QStringLiteral("transfers-none"));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->text().contains(QStringLiteral("Files copied to and from servers show here, with their speed.")));
    auto *clear = inTop<kit::ButtonFrame>(QStringLiteral("transfers-clear"));
    ASSERT_TRUE(clear);
    EXPECT_FALSE(clear->isVisible());

    start(QStringLiteral("a.txt"), false);
    start(QStringLiteral("b.txt"), true);
    settleViews();
    EXPECT_FALSE(clear->isVisible());
    ASSERT_TRUE(inTop(QStringLiteral("transfer-0")));
    EXPECT_TRUE(inTop(QStringLiteral("transfer-0-bar")));
    // Progress updates the rows in place: the button under the pointer stays the same widget.
    QPointer<kit::ButtonFrame> cancel = inTop<kit::ButtonFrame>(QStringLiteral("transfer-1-cancel"));
    ASSERT_TRUE(cancel);
    clock.advance(1000);
    streamOf(1).push(progress("/srv/a.txt", 2048, 4096));
    settleViews();
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel, inTop<kit::ButtonFrame>(QStringLiteral("transfer-1-cancel")));
    EXPECT_EQ(inTop<kit::KitLabel>(QStringLiteral("transfer-1-state"))->text(),
              QStringLiteral("2.0 KB / 4.0 KB, 2.0 KB/s"));
    EXPECT_EQ(inTop<ThinProgress>(QStringLiteral("transfer-1-bar"))->value(), 0.5);
    cancel->click();
    EXPECT_EQ(core->cancelled, (std::vector<uint64_t>{center.items()[1]->toolId}));
    streamOf(1).push(doneEvent({}, true));
    settleViews();
    EXPECT_TRUE(clear->isVisible());
    EXPECT_FALSE(inTop(QStringLiteral("transfer-1-cancel")));
    auto *state = inTop<kit::KitLabel>(QStringLiteral("transfer-1-state"));
    ASSERT_TRUE(state);
    EXPECT_EQ(state->text(), QStringLiteral("Cancelled"));
    auto *retry = inTop<kit::ButtonFrame>(QStringLiteral("transfer-1-retry"));
    ASSERT_TRUE(retry);
    retry->click();
    settleViews();
    // The retried item is the newest again, running under a new tool id.
    EXPECT_EQ(center.items()[0]->title, QStringLiteral("a.txt"));
    EXPECT_EQ(center.items()[0]->state, TransferState::running);
    EXPECT_TRUE(inTop(QStringLiteral("transfer-0-cancel")));
    EXPECT_FALSE(clear->isVisible());

    streamOf(1).push(doneEvent());
    settleViews();
    EXPECT_FALSE(inTop(QStringLiteral("transfer-1-retry"))); // done has no button
    EXPECT_FALSE(inTop(QStringLiteral("transfer-1-cancel")));
    clear->click();
    settleViews();
    EXPECT_EQ(center.items().size(), 1u);
    inTop<kit::ButtonFrame>(QStringLiteral("transfers-close"))->click();
    awaitTask(std::move(task));
    EXPECT_FALSE(host()->top());
}

// Each case changes another transfer than b.txt while the pointer's button of b.txt has keyboard
// focus: its row, its button and the focus stay, and the rows show the queue in its order.
TEST_F(Views, DialogChangeToAnotherTransferKeepsARow)
{
    struct Case {
        const char *name;
        std::function<void(TransferCenter &)> change;
    };
    const auto streamOfTitle = [this](TransferCenter &queue,
                                      const char *title) -> core::EventStream<wire::TransferEvent> & {
        for (const auto &item : queue.items())
            if (item->title == QLatin1String(title)) return core->streams.at(item->toolId);
        throw std::runtime_error(title);
    };
    const auto startIn = [](TransferCenter &queue, const char *title) {
        queue.start(QStringLiteral("/t"), std::nullopt, QString::fromLatin1(title), {QStringLiteral("/a")},
                    QStringLiteral("web-1"), std::optional<uint64_t>(3), false);
    };
    const std::vector<Case> cases{
        {"another starts", [&](TransferCenter &q) { startIn(q, "d.txt"); }},
        {"another moves",
         [&](TransferCenter &q) { streamOfTitle(q, "a.txt").push(progress("/srv/a.txt", 1024, 4096)); }},
        {"another ends", [&](TransferCenter &q) { streamOfTitle(q, "c.txt").push(doneEvent()); }},
        {"another fails",
         [&](TransferCenter &q) { streamOfTitle(q, "a.txt").push(doneEvent({"a.txt: Permission denied"})); }},
        {"the finished are cleared",
         [&](TransferCenter &q) {
             streamOfTitle(q, "a.txt").push(doneEvent());
             settleViews();
             q.clearFinished();
         }},
    };
    for (const Case &c : cases) {
        TransferCenter queue{[] { return false; }, [] { return QStringLiteral("Quorvane is locked"); }, core};
        queue.setClock([this] { return clock.at; });
        QWidget frame;
        auto *column = new QVBoxLayout(&frame);
        auto *dialog = new TransfersDialog(queue, QStringLiteral("en"));
        column->addWidget(dialog);
        column->addWidget(dialog->clearButton());
        startIn(queue, "a.txt");
        startIn(queue, "b.txt");
        startIn(queue, "c.txt");
        frame.show();
        QApplication::setActiveWindow(&frame);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        settleViews();
        const auto b = queue.items()[1];
        ASSERT_EQ(b->title, QStringLiteral("b.txt"));
        QPointer<QWidget> row = dialog->rowOf(*b);
        ASSERT_TRUE(row);
        QPointer<kit::ButtonFrame> cancel = row->findChild<kit::ButtonFrame *>(row->objectName() + "-cancel");
        ASSERT_TRUE(cancel) << c.name;
        cancel->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), cancel.data());

        c.change(queue);
        settleViews();
        EXPECT_EQ(dialog->rowOf(*b), row.data()) << c.name << ": the row was made again";
        EXPECT_TRUE(cancel) << c.name;
        EXPECT_EQ(QApplication::focusWidget(), cancel.data()) << c.name;
        const auto &items = queue.items();
        for (int i = 0; i < int(items.size()); ++i) {
            QWidget *shown = dialog->rowOf(*items[size_t(i)]);
            ASSERT_TRUE(shown) << c.name;
            EXPECT_EQ(shown->objectName(), QStringLiteral("transfer-") + QString::number(i)) << c.name;
            EXPECT_EQ(shown->findChild<kit::KitLabel *>(shown->objectName() + "-state")->text(),
                      transferLine(l10n::P4(QStringLiteral("en")), *items[size_t(i)], queue.now()))
                << c.name;
        }
    }
}

TEST_F(Views, DialogScreenshots)
{
    fillQueue();
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        kit::buildTheme();
        auto task = showTransfers(&window, center, QStringLiteral("en"));
        settleViews();
        EXPECT_EQ(inTop<kit::KitLabel>(QStringLiteral("transfer-2-state"))->text(),
                  QStringLiteral("Done, 9.5 MB at 2.4 MB/s"));
        EXPECT_EQ(inTop<kit::KitLabel>(QStringLiteral("transfer-3-state"))->text(),
                  QStringLiteral("Failed: deploy.sh: Permission denied"));
        EXPECT_TRUE(window.grab().save(shotPath(QStringLiteral("transfers-dialog"), brightness)));
        // Nothing behind the card shows through its list: the rows and the lines between them
        // draw the same over two different backgrounds.
        QWidget *list = topCard() ? topCard()->findChild<TransfersDialog *>() : nullptr;
        ASSERT_TRUE(list);
        const QRect listArea(list->mapTo(&window, QPoint()), list->size());
        const auto listOver = [&](const QColor &under) {
            QPalette palette = window.palette();
            palette.setColor(QPalette::Window, under);
            window.setPalette(palette);
            window.setAutoFillBackground(true);
            settleViews();
            return window.grab(listArea).toImage();
        };
        const QImage overRed = listOver(Qt::red), overBlue = listOver(Qt::blue);
        int throughAt = -1;
        for (int y = 0; y < overRed.height() && throughAt < 0; ++y)
            for (int x = 0; x < overRed.width(); ++x)
                if (overRed.pixel(x, y) != overBlue.pixel(x, y)) {
                    throughAt = y;
                    break;
                }
        EXPECT_EQ(throughAt, -1) << "the window shows through the list at its row " << throughAt;
        window.setPalette(QPalette());
        window.setAutoFillBackground(false);
        int checked = 0;
        const auto behind = kit_test::iconsLeftBehind(&window, settleViews, &checked);
        EXPECT_TRUE(behind.empty()) << "the rows' icons follow a switch of theme: " << testing::PrintToString(behind);
        EXPECT_GE(checked, 4);
        inTop<kit::ButtonFrame>(QStringLiteral("transfers-close"))->click();
        awaitTask(std::move(task));
        settleViews();
    }
}

TEST_F(Views, StripCountsFilesFromTwoOnAndCancels)
{
    start(QStringLiteral("one"), true);
    auto one = center.items().front();
    TransferStrip single(center, one, files::DT(QStringLiteral("en")).uploading(QStringLiteral("/srv")),
                         QStringLiteral("en"));
    streamOf(0).push(progress("/home/me/one", 1, 2, 0, 1));
    settleViews();
    auto *label = single.findChild<kit::ElidedText *>(QStringLiteral("side-files-transfer-label"));
    EXPECT_EQ(label->text(), QStringLiteral("Uploading to /srv"));

    start(QStringLiteral("three"), false);
    auto three = center.items().front();
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        kit::buildTheme();
        QWidget panel;
        panel.setAutoFillBackground(true);
        panel.resize(300, 90);
        auto *column = new QVBoxLayout(&panel);
        auto *strip = new TransferStrip(
            center, three, files::DT(QStringLiteral("en")).downloading(QStringLiteral("logs")), QStringLiteral("en"));
        column->addWidget(strip);
        column->addStretch(1);
        streamOf(0).push(progress("/var/log/auth.log", 400, 1000, 1, 3));
        panel.show();
        settleViews();
        auto *first = strip->findChild<kit::ElidedText *>(QStringLiteral("side-files-transfer-label"));
        EXPECT_EQ(first->text(), QStringLiteral("Downloading logs  1/3"));
        EXPECT_EQ(strip->findChild<kit::ElidedText *>(QStringLiteral("side-files-transfer-current"))->text(),
                  QStringLiteral("auth.log"));
        auto *cancel = strip->findChild<kit::ButtonFrame *>(QStringLiteral("side-files-cancel"));
        EXPECT_EQ(cancel->toolTip(), QStringLiteral("Cancel transfer"));
        EXPECT_TRUE(panel.grab().save(shotPath(QStringLiteral("transfer-strip"), brightness)));
    }
    TransferStrip strip(center, three, QStringLiteral("x"), QStringLiteral("en"));
    strip.findChild<kit::ButtonFrame *>(QStringLiteral("side-files-cancel"))->click();
    EXPECT_EQ(core->cancelled, (std::vector<uint64_t>{three->toolId}));
    streamOf(0).push(doneEvent({}, true));
    settleViews();
    // Once the item has ended the button does nothing.
    strip.findChild<kit::ButtonFrame *>(QStringLiteral("side-files-cancel"))->click();
    EXPECT_EQ(core->cancelled.size(), 1u);
}

TEST_F(Views, ConflictQuestionButtonsAndAnswers)
{
    struct Case {
        const char *name;
        bool stop;
        const char *press;
        bool tickAll;
        ConflictReply reply;
    };
    const Case cases[] = {
        {"keep both for all", false, "drag-conflict-keep", true, {answerKeepBoth, true}},
        {"replace once", false, "drag-conflict-replace", false, {answerReplace, false}},
        {"skip", true, "drag-conflict-skip", false, {answerSkip, false}},
        {"stop", true, "drag-conflict-stop", true, {answerStop, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto task = askNameConflict(&window, QStringLiteral("Documents"), QStringLiteral("report.pdf"), c.stop);
        settleViews();
        ASSERT_TRUE(inTop(QStringLiteral("drag-conflict")));
        EXPECT_EQ(bool(inTop(QStringLiteral("drag-conflict-stop"))), c.stop);
        // The buttons in order: Stop (when offered), Skip, Keep both, Replace.
        std::vector<int> xs;
        for (const char *key :
             {"drag-conflict-stop", "drag-conflict-skip", "drag-conflict-keep", "drag-conflict-replace"})
            if (auto *b = inTop(QLatin1String(key))) xs.push_back(b->mapTo(topCard(), QPoint()).x());
        EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end()));
        EXPECT_EQ(xs.size(), c.stop ? 4u : 3u);
        if (c.tickAll) inTop<QCheckBox>(QStringLiteral("drag-conflict-all"))->click();
        inTop<kit::ButtonFrame>(QLatin1String(c.press))->click();
        EXPECT_EQ(awaitTask(std::move(task)), c.reply);
    }
    // Without a window to ask in: stop when offered, else skip; never replace.
    EXPECT_EQ(awaitTask(askNameConflict(nullptr, QStringLiteral("x"), QStringLiteral("y"), true)),
              (ConflictReply{answerStop, false}));
    EXPECT_EQ(awaitTask(askNameConflict(nullptr, QStringLiteral("x"), QStringLiteral("y"), false)),
              (ConflictReply{answerSkip, false}));
}

TEST_F(Views, ConflictQuestionThroughConflictAnswersAndScreenshots)
{
    auto answers = std::make_shared<ConflictAnswers>(
        [this](QString name) { return askNameConflict(&window, QStringLiteral("/home/me/Downloads"), name, true); });
    auto first = answers->answer(QStringLiteral("a.txt"));
    settleViews();
    auto *message = topCard()->findChild<kit::KitLabel *>();
    ASSERT_TRUE(inTop(QStringLiteral("drag-conflict")));
    (void)message;
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        kit::buildTheme();
        topCard()->update();
        settleViews();
        EXPECT_TRUE(window.grab().save(shotPath(QStringLiteral("conflict-question"), brightness)));
    }
    inTop<QCheckBox>(QStringLiteral("drag-conflict-all"))->click();
    inTop<kit::ButtonFrame>(QStringLiteral("drag-conflict-keep"))->click();
    EXPECT_EQ(awaitTask(std::move(first)), (ConflictReply{answerKeepBoth, true}));
    // Remembered for the rest of the action: no dialog.
    auto second = answers->answer(QStringLiteral("b.txt"));
    settleViews();
    EXPECT_FALSE(host()->top());
    EXPECT_EQ(awaitTask(std::move(second)), (ConflictReply{answerKeepBoth, true}));
}

TEST_F(Views, AWindowThatGoesAnswersStopOrSkip)
{
    for (const bool stop : {true, false}) {
        auto *other = new QWidget;
        other->resize(500, 400);
        other->show();
        auto task = askNameConflict(other, QStringLiteral("f"), QStringLiteral("n"), stop);
        settleViews();
        ASSERT_TRUE(kit::ModalHost::of(other)->top());
        // The window's dialogs go with it; the question ends unanswered, never with replace.
        delete other;
        EXPECT_EQ(awaitTask(std::move(task)), (ConflictReply{stop ? answerStop : answerSkip, false}));
    }
}

// --- phone page ---

TEST_F(Views, PhonePageRowsActionsAndScreenshots)
{
    {
        QWidget frame;
        auto *page = showPhonePage(frame, 700);
        const auto emptyShown = [&] {
            auto *empty = page->findChild<mobile::EmptyView *>(QStringLiteral("transfers-empty"));
            return empty && empty->isVisibleTo(page);
        };
        settleViews();
        EXPECT_TRUE(emptyShown());
        EXPECT_FALSE(page->clearButton()->isVisible());
        start(QStringLiteral("a"), false);
        settleViews();
        EXPECT_FALSE(emptyShown());
        EXPECT_FALSE(page->clearButton()->isVisible());
        QPointer<mobile::SwipeRow> row = page->findChild<mobile::SwipeRow *>();
        ASSERT_TRUE(row);
        ASSERT_EQ(row->actionButtons().size(), 1u);
        EXPECT_EQ(row->actionButtons()[0]->objectName(), QStringLiteral("transfer-0-cancel"));
        // A row swiped open stays while its transfer moves.
        streamOf(0).push(progress("/srv/a", 10, 40));
        settleViews();
        EXPECT_TRUE(row);
        EXPECT_EQ(page->findChild<mobile::TextBlock *>(QStringLiteral("transfer-0-state"))->text(),
                  QStringLiteral("10 B / 40 B, 0 B/s"));
        streamOf(0).push(wire::TransferEventFailed{"gone"});
        settleViews();
        EXPECT_TRUE(page->clearButton()->isVisible());
        row = page->findChild<mobile::SwipeRow *>();
        ASSERT_TRUE(row);
        EXPECT_EQ(row->actionButtons()[0]->objectName(), QStringLiteral("transfer-0-retry"));
        EXPECT_EQ(page->findChild<mobile::TextBlock *>(QStringLiteral("transfer-0-state"))->text(),
                  QStringLiteral("Failed: gone"));
        center.clearFinished();
        settleViews();
        EXPECT_TRUE(emptyShown());
    }
    fillQueue();
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        QWidget frame;
        mobile::Ws::setBrightness(&frame, brightness);
        auto *page = showPhonePage(frame, 760);
        settleViews();
        // A done row has no swipe action; the others have one each.
        EXPECT_EQ(page->findChildren<mobile::SwipeRow *>().size(), 4);
        EXPECT_TRUE(frame.grab().save(shotPath(QStringLiteral("transfers-page"), brightness)));
    }
}

// A row swiped open stays, with its action, while transfers move, come and end; its progress
// still moves; the rows follow once it shuts. An action on a transfer that left the list meanwhile
// does nothing.
TEST_F(Views, PhonePageRowSwipedOpenStaysWhileTransfersMove)
{
    QWidget frame;
    auto *page = showPhonePage(frame, 700);
    start(QStringLiteral("a"), false);
    settleViews();
    const auto swipeOpen = [&](const QString &action) -> QPointer<mobile::SwipeRow> {
        for (auto *row : page->findChildren<mobile::SwipeRow *>()) {
            if (row->actionButtons().empty() || row->actionButtons()[0]->objectName() != action) continue;
            row->dragStart();
            row->dragUpdate(-200);
            row->dragEnd(0);
            settleViews();
            return row;
        }
        return nullptr;
    };
    const auto buttons = [&] {
        QStringList names;
        for (auto *row : page->findChildren<mobile::SwipeRow *>())
            for (QWidget *button : row->actionButtons()) names << button->objectName();
        names.sort();
        return names;
    };
    QPointer<mobile::SwipeRow> row = swipeOpen(QStringLiteral("transfer-0-cancel"));
    ASSERT_TRUE(row);
    ASSERT_GT(row->value(), 0);
    const auto transferA = center.items()[0];
    streamOf(0).push(progress("/srv/a", 10, 40));
    start(QStringLiteral("b"), false);
    settleViews();
    ASSERT_TRUE(row) << "the open row was rebuilt away";
    EXPECT_GT(row->value(), 0);
    EXPECT_EQ(page->findChild<mobile::TextBlock *>(QStringLiteral("transfer-0-state"))->text(),
              QStringLiteral("10 B / 40 B, 0 B/s"));
    EXPECT_EQ(buttons(), QStringList{QStringLiteral("transfer-0-cancel")}) << "the new transfer waits";
    // Its progress still moves while the new one waits.
    core->streams.at(transferA->toolId).push(progress("/srv/a", 20, 40));
    settleViews();
    EXPECT_EQ(page->findChild<mobile::TextBlock *>(QStringLiteral("transfer-0-state"))->text(),
              QStringLiteral("20 B / 40 B, 0 B/s"));
    // Its Cancel still works on its transfer while it runs.
    static_cast<QAbstractButton *>(row->actionButtons()[0])->click();
    settleViews();
    EXPECT_EQ(core->cancelled, std::vector<uint64_t>{transferA->toolId});
    streamOf(1).push(doneEvent({}, true));
    settleViews();
    EXPECT_EQ(buttons(), (QStringList{QStringLiteral("transfer-0-cancel"), QStringLiteral("transfer-1-retry")}));

    // The failed transfer's row is open when the list is cleared: Retry does nothing, the row
    // shuts and goes.
    row = swipeOpen(QStringLiteral("transfer-1-retry"));
    ASSERT_TRUE(row);
    center.clearFinished();
    settleViews();
    ASSERT_TRUE(row) << "the open row was rebuilt away";
    const size_t startedBefore = core->started.size();
    static_cast<QAbstractButton *>(row->actionButtons()[0])->click();
    settleViews();
    EXPECT_EQ(core->started.size(), startedBefore) << "a transfer that left the list ran again";
    EXPECT_EQ(transferA->state, TransferState::cancelled);
    EXPECT_FALSE(row);
    EXPECT_EQ(buttons(), QStringList{QStringLiteral("transfer-0-cancel")});
}

// --- permissions dialog ---

wire::FileItem entry(const std::string &name, uint32_t mode, std::optional<uint32_t> uid, std::optional<uint32_t> gid)
{
    wire::FileItem item;
    item.name = name;
    item.path = "/srv/www/" + name;
    item.mode = 0100000 | mode;
    item.uid = uid;
    item.gid = gid;
    return item;
}

struct PermCalls {
    QStringList calls;
    QStringList failing;
    files::PermissionCore core()
    {
        files::PermissionCore c;
        c.readText = [](std::optional<uint64_t>, std::string, uint64_t) -> QCoro::Task<std::string> {
            throw core::CoreError("not used");
            co_return std::string();
        };
        c.chmod = [this](std::optional<uint64_t>, std::string path, uint32_t mode) -> QCoro::Task<void> {
            calls << QStringLiteral("chmod %1 %2").arg(QString::fromStdString(path), QString::number(mode, 8));
            if (failing.contains(QString::fromStdString(path)))
                throw core::CoreError(path + ": Operation not permitted");
            co_return;
        };
        c.chown = [this](std::optional<uint64_t>, std::string path, std::optional<uint32_t> uid,
                         std::optional<uint32_t> gid) -> QCoro::Task<void> {
            calls << QStringLiteral("chown %1 %2 %3")
                         .arg(QString::fromStdString(path), uid ? QString::number(*uid) : QStringLiteral("-"),
                              gid ? QString::number(*gid) : QStringLiteral("-"));
            co_return;
        };
        return c;
    }
};

const files::AccountNames serverNames(files::AccountMap{{0, QStringLiteral("root")},
                                                        {33, QStringLiteral("www-data")},
                                                        {501, QStringLiteral("ann")}},
                                      files::AccountMap{{0, QStringLiteral("root")}, {33, QStringLiteral("www-data")}});

TEST_F(Views, PermissionsDialogBoxesAndFields)
{
    PermCalls calls;
    auto task = showPermissionsDialog(&window, {entry("index.html", 0644, 501, 33), entry("app.cgi", 0755, 0, 33)}, 9,
                                      serverNames, QStringLiteral("en"), calls.core());
    settleViews();
    auto *dialog = inTop<PermissionsDialog>(QStringLiteral("permissions-dialog"));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->title(), QStringLiteral("Permissions for 2 items"));
    auto *ownerExec = inTop<QCheckBox>(QStringLiteral("perm-owner-execute"));
    EXPECT_EQ(ownerExec->checkState(), Qt::PartiallyChecked);
    EXPECT_TRUE(ownerExec->isTristate());
    EXPECT_FALSE(inTop<QCheckBox>(QStringLiteral("perm-owner-read"))->isTristate());
    EXPECT_EQ(inTop<QCheckBox>(QStringLiteral("perm-group-write"))->checkState(), Qt::Unchecked);
    auto *octal = inTop<kit::Field>(QStringLiteral("perm-octal"));
    EXPECT_EQ(octal->text(), QString());
    EXPECT_EQ(octal->editor()->placeholderText(), QStringLiteral("Mixed"));
    auto *symbolic = inTop<kit::KitLabel>(QStringLiteral("perm-symbolic"));
    EXPECT_EQ(symbolic->text(), QStringLiteral("Mixed boxes keep what each file has."));
    // Owners differ: the owner field starts empty; the common group shows by name.
    EXPECT_EQ(inTop<kit::Field>(QStringLiteral("perm-owner"))->text(), QString());
    EXPECT_EQ(inTop<kit::Field>(QStringLiteral("perm-group"))->text(), QStringLiteral("www-data"));

    // A mixed box clicked turns on for all; the items still differ in group and others execute.
    ownerExec->click();
    settleViews();
    EXPECT_EQ(ownerExec->checkState(), Qt::Checked);
    EXPECT_EQ(octal->text(), QString());
    inTop<QCheckBox>(QStringLiteral("perm-group-execute"))->click();
    inTop<QCheckBox>(QStringLiteral("perm-others-execute"))->click();
    settleViews();
    EXPECT_EQ(octal->text(), QStringLiteral("755"));
    EXPECT_EQ(symbolic->text(), QStringLiteral("rwxr-xr-x"));

    // Typing: 64 changes nothing; 644 moves the boxes and the symbolic form.
    octal->editor()->clear();
    QTest::keyClicks(octal->editor(), QStringLiteral("64"));
    settleViews();
    EXPECT_EQ(inTop<QCheckBox>(QStringLiteral("perm-owner-execute"))->checkState(), Qt::Checked);
    QTest::keyClicks(octal->editor(), QStringLiteral("4"));
    settleViews();
    EXPECT_EQ(octal->text(), QStringLiteral("644"));
    EXPECT_EQ(inTop<QCheckBox>(QStringLiteral("perm-owner-execute"))->checkState(), Qt::Unchecked);
    EXPECT_EQ(symbolic->text(), QStringLiteral("rw-r--r--"));

    // An unknown owner is refused before anything is sent.
    inTop<kit::Field>(QStringLiteral("perm-owner"))->editor()->setText(QStringLiteral("zed"));
    inTop<kit::ButtonFrame>(QStringLiteral("perm-apply"))->click();
    settleViews();
    EXPECT_EQ(inTop<kit::KitLabel>(QStringLiteral("perm-error"))->text(),
              QStringLiteral("No account called zed on this server."));
    EXPECT_TRUE(calls.calls.isEmpty());
    EXPECT_FALSE(dialog->busy());
    inTop<kit::Field>(QStringLiteral("perm-owner"))->editor()->clear();
    inTop<kit::Field>(QStringLiteral("perm-group"))->editor()->setText(QStringLiteral("nogroup"));
    inTop<kit::ButtonFrame>(QStringLiteral("perm-apply"))->click();
    settleViews();
    EXPECT_EQ(inTop<kit::KitLabel>(QStringLiteral("perm-error"))->text(),
              QStringLiteral("No group called nogroup on this server."));

    // Group left as shown and owner cleared: only the modes change.
    inTop<kit::Field>(QStringLiteral("perm-group"))->editor()->setText(QStringLiteral(" www-data "));
    inTop<kit::ButtonFrame>(QStringLiteral("perm-apply"))->click();
    EXPECT_TRUE(awaitTask(std::move(task)));
    EXPECT_EQ(calls.calls, QStringList{QStringLiteral("chmod /srv/www/app.cgi 644")});
}

TEST_F(Views, PermissionsDialogShowsThreeFailureLinesAndStaysOpen)
{
    PermCalls calls;
    std::vector<wire::FileItem> items;
    for (const char *name : {"a", "b", "c", "d"}) {
        items.push_back(entry(name, 0644, 0, 0));
        calls.failing << QStringLiteral("/srv/www/") + QLatin1String(name);
    }
    auto task = showPermissionsDialog(&window, items, 9, serverNames, QStringLiteral("en"), calls.core());
    settleViews();
    auto *dialog = inTop<PermissionsDialog>(QStringLiteral("permissions-dialog"));
    EXPECT_EQ(inTop<kit::Field>(QStringLiteral("perm-owner"))->text(), QStringLiteral("root"));
    // Typing the common owner's id sends no owner change: every item has it already.
    inTop<kit::Field>(QStringLiteral("perm-owner"))->editor()->setText(QStringLiteral("0"));
    inTop<QCheckBox>(QStringLiteral("perm-others-write"))->click();
    inTop<kit::ButtonFrame>(QStringLiteral("perm-apply"))->click();
    ASSERT_TRUE(testing_support::spinUntil([&] { return !dialog->busy(); }));
    settleViews();
    EXPECT_EQ(calls.calls.size(), 4);
    EXPECT_TRUE(calls.calls.filter(QStringLiteral("chown")).isEmpty());
    EXPECT_EQ(inTop<kit::KitLabel>(QStringLiteral("perm-error"))->text(),
              QStringLiteral("a: Operation not permitted\nb: Operation not permitted\nc: Operation not permitted"));
    EXPECT_TRUE(host()->top());
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        kit::buildTheme();
        topCard()->update();
        settleViews();
        EXPECT_TRUE(window.grab().save(shotPath(QStringLiteral("permissions-dialog-error"), brightness)));
    }
    inTop<kit::ButtonFrame>(QStringLiteral("perm-cancel"))->click();
    EXPECT_FALSE(awaitTask(std::move(task)));
}

TEST_F(Views, PermissionsDialogScreenshotsOfOneItem)
{
    PermCalls calls;
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        kit::buildTheme();
        auto task = showPermissionsDialog(&window, {entry("deploy.sh", 04755, 33, 33)}, 9, serverNames,
                                          QStringLiteral("en"), calls.core());
        settleViews();
        auto *dialog = inTop<PermissionsDialog>(QStringLiteral("permissions-dialog"));
        EXPECT_EQ(dialog->title(), QStringLiteral("deploy.sh"));
        EXPECT_EQ(inTop<kit::Field>(QStringLiteral("perm-octal"))->text(), QStringLiteral("4755"));
        EXPECT_TRUE(window.grab().save(shotPath(QStringLiteral("permissions-dialog"), brightness)));
        inTop<kit::ButtonFrame>(QStringLiteral("perm-cancel"))->click();
        EXPECT_FALSE(awaitTask(std::move(task)));
        settleViews();

        auto mixed = showPermissionsDialog(&window, {entry("index.html", 0644, 501, 33), entry("app.cgi", 0755, 0, 33)},
                                           9, serverNames, QStringLiteral("en"), calls.core());
        settleViews();
        EXPECT_EQ(inTop<QCheckBox>(QStringLiteral("perm-others-execute"))->checkState(), Qt::PartiallyChecked);
        EXPECT_TRUE(window.grab().save(shotPath(QStringLiteral("permissions-dialog-mixed"), brightness)));
        inTop<kit::ButtonFrame>(QStringLiteral("perm-cancel"))->click();
        EXPECT_FALSE(awaitTask(std::move(mixed)));
        settleViews();
    }
}

} // namespace
