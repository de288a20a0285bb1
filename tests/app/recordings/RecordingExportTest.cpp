// Export and the report check in the app: the choices (readiness, the newest strength score, no
// password), the file names in local time, the pages' labels in their order; then, over the real
// core, a local terminal's recording exported through the dialog (save cancelled, failed, saved)
// and checked through the pane (intact, not a report, a check that fails), with screenshots dark
// and light.

#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/Field.h"
#include "app/kit/KitText.h"
#include "app/kit/Motion.h"
#include "app/kit/T.h"
#include "app/recordings/service/RecordingService.h"
#include "app/recordings/views/ExportChoices.h"
#include "app/recordings/views/ExportDialog.h"
#include "app/recordings/views/ExportTexts.h"
#include "app/recordings/views/PasswordMeter.h"
#include "app/recordings/views/ReportCheckView.h"
#include "app/sessions/AppController.h"
#include "app/sessions/Tabs.h"
#include "core_api/Zelvik.h"
#include "data/diagnostics/Product.h"
#include "data/vault/AppData.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"
#include "tests/support/AwaitTask.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPalette>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <memory>

using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

QString outputPath(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

// A strength check whose answers the test releases one by one, in any order.
struct HeldScores {
    std::vector<std::shared_ptr<QTimer>> timers;
    recordings::ExportChoices::Strength strength()
    {
        return [this](QString password) -> QCoro::Task<int> {
            auto timer = std::make_shared<QTimer>();
            timer->setSingleShot(true);
            timers.push_back(timer);
            co_await qCoro(timer.get()).waitForTimeout();
            if (password == QStringLiteral("fails")) throw std::runtime_error("no score");
            co_return int(std::min<qsizetype>(password.size(), 4));
        };
    }
    void release(size_t i)
    {
        timers.at(i)->start(0);
        spinUntil([&] { return !timers.at(i)->isActive(); });
        QCoreApplication::processEvents();
    }
};

TEST(ExportChoices, ReadinessNoPasswordAndOnlyTheNewestScore)
{
    HeldScores held;
    recordings::ExportChoices choices(held.strength());
    EXPECT_EQ(choices.format(), recordings::ExportFormat::player);
    EXPECT_FALSE(choices.ready());
    EXPECT_EQ(choices.handedPassword(), std::nullopt);
    choices.setPassword(QStringLiteral("a"));
    EXPECT_TRUE(choices.ready()); // any non-empty password
    choices.setPassword(QStringLiteral("abcd"));
    ASSERT_EQ(held.timers.size(), 2u);
    held.release(1);
    EXPECT_EQ(choices.strength(), 4);
    held.release(0); // the older answer comes last and is dropped
    EXPECT_EQ(choices.strength(), 4);
    EXPECT_EQ(choices.handedPassword(), QStringLiteral("abcd"));

    choices.setPassword(QStringLiteral("fails"));
    held.release(2);
    EXPECT_EQ(choices.strength(), 0); // a failed check scores nothing, the export stays allowed
    EXPECT_TRUE(choices.ready());

    choices.setFormat(recordings::ExportFormat::report);
    choices.setNoPassword(true);
    EXPECT_TRUE(choices.password().isEmpty());
    EXPECT_EQ(choices.strength(), 0);
    EXPECT_TRUE(choices.ready());
    EXPECT_EQ(choices.handedPassword(), std::nullopt);
    choices.setNoPassword(false);
    EXPECT_TRUE(choices.password().isEmpty());
    EXPECT_FALSE(choices.ready());
    EXPECT_EQ(choices.format(), recordings::ExportFormat::report);
}

TEST(ExportNames, StampsInLocalTimeAndFormsOfTheName)
{
    wire::RecordingItem item;
    item.startedAt = QDateTime(QDate(2024, 3, 5), QTime(9, 7), Qt::LocalTime).toMSecsSinceEpoch();
    EXPECT_EQ(recordings::reportFileName(item), QStringLiteral("quorvane-recording-20240305-0907.zip"));
    using recordings::ExportFormat;
    const std::tuple<ExportFormat, bool, const char *> cases[] = {
        {ExportFormat::report, false, "quorvane-recording-20240305-0907.zip"},
        {ExportFormat::report, true, "quorvane-recording-20240305-0907-report.html"},
        {ExportFormat::player, false, "quorvane-recording-20240305-0907.html"},
        {ExportFormat::player, true, "quorvane-recording-20240305-0907.html"},
    };
    for (const auto &[format, password, name] : cases)
        EXPECT_EQ(recordings::exportFileName(item, format, password), QString::fromLatin1(name));
    item.startedAt = QDateTime(QDate(2023, 12, 31), QTime(23, 59), Qt::LocalTime).toMSecsSinceEpoch();
    EXPECT_EQ(recordings::reportFileName(item), QStringLiteral("quorvane-recording-20231231-2359.zip"));
}

TEST(ExportLabels, TwentyTwoKeysInTheirOrderAndLanguage)
{
    const QString en = recordings::exportPageLabels(QStringLiteral("en"));
    const QStringList keys = {"play",          "pause",       "speed",      "skipPauses", "skipPausesHint", "search",
                              "noHits",        "notes",       "noNotes",    "bookmark",   "comment",        "commands",
                              "noCommands",    "typed",       "lockTitle",  "lockText",   "password",       "open",
                              "wrongPassword", "reportTitle", "reportText", "saveReport"};
    qsizetype at = 0;
    for (const QString &key : keys) {
        const qsizetype found = en.indexOf(QLatin1Char('"') + key + QStringLiteral("\":"));
        ASSERT_GE(found, at) << key.toStdString();
        at = found;
    }
    EXPECT_FALSE(en.contains(QLatin1Char(' ') + QStringLiteral("\"")));
    const QJsonObject it =
        QJsonDocument::fromJson(recordings::exportPageLabels(QStringLiteral("it")).toUtf8()).object();
    EXPECT_EQ(it.size(), 22);
    EXPECT_EQ(it.value(QStringLiteral("password")).toString(), QStringLiteral("Password"));
    EXPECT_EQ(it.value(QStringLiteral("speed")).toString(), QStringLiteral("Velocità"));
    EXPECT_EQ(QJsonDocument::fromJson(en.toUtf8()).object().value(QStringLiteral("comment")).toString(),
              QStringLiteral("comment"));
}

TEST(PasswordMeter, WordsAndBars)
{
    recordings::PasswordMeter meter(QStringLiteral("en"));
    const std::tuple<const char *, int, const char *, int> cases[] = {{"short", 4, "Weak", 1},
                                                                      {"longer-one", 1, "Weak", 1},
                                                                      {"longer-one", 2, "Good", 2},
                                                                      {"longer-one", 3, "Good", 3},
                                                                      {"longer-one", 4, "Strong", 4}};
    for (const auto &[password, score, word, bars] : cases) {
        meter.show(QString::fromLatin1(password), score);
        EXPECT_EQ(meter.word(), QString::fromLatin1(word));
        EXPECT_EQ(meter.bars(), bars);
    }
}

TEST(ReportCheckView, RowsForEachKindOfResult)
{
    const QString en = QStringLiteral("en");
    wire::ReportCheck foreign;
    foreign.problems = {"not_a_report"};
    foreign.firstBadBlock = 0;
    recordings::ReportCheckView notReport(foreign, en);
    EXPECT_EQ(notReport.objectName(), QStringLiteral("check-bad"));
    EXPECT_EQ(notReport.findChild<kit::KitLabel *>(QStringLiteral("check-title"))->text(),
              QStringLiteral("This file is not a Quorvane report"));
    EXPECT_EQ(notReport.findChild<kit::KitLabel *>(QStringLiteral("check-first-bad"))->text(),
              QStringLiteral("First block that does not fit: 1"));
    EXPECT_EQ(notReport.findChild<QWidget *>(QStringLiteral("check-server")), nullptr);

    wire::ReportCheck good;
    good.intact = true;
    good.blocksChecked = 12;
    good.hiding = true;
    good.hiddenCount = 3;
    good.typedLines = false;
    good.signedBy = "Ed25519 0011223344556677";
    good.signedHere = true;
    recordings::ReportCheckView intact(good, en);
    EXPECT_EQ(intact.objectName(), QStringLiteral("check-good"));
    EXPECT_EQ(intact.findChild<kit::KitLabel *>(QStringLiteral("check-server"))->text(),
              QStringLiteral("Not named in the report"));
    EXPECT_EQ(intact.findChild<kit::KitLabel *>(QStringLiteral("check-credentials"))->text(),
              QStringLiteral("Hiding on, 3 places hidden"));
    EXPECT_EQ(intact.findChild<kit::KitLabel *>(QStringLiteral("check-typed"))->text(), QStringLiteral("Not recorded"));
    EXPECT_EQ(intact.findChild<kit::KitLabel *>(QStringLiteral("check-signer"))->text(),
              QStringLiteral("This device (Ed25519 0011223344556677)"));
    EXPECT_EQ(intact.findChild<QWidget *>(QStringLiteral("check-unknown-signer")), nullptr);
    EXPECT_EQ(intact.findChild<QWidget *>(QStringLiteral("check-not-kept")), nullptr);
    EXPECT_EQ(intact.findChild<QWidget *>(QStringLiteral("check-recorded")), nullptr);

    // Signed by another device of the account: named, no warning.
    good.signedHere = false;
    good.signedBy = "laptop (Ed25519 0011223344556677)";
    recordings::ReportCheckView known(good, en);
    EXPECT_EQ(known.findChild<kit::KitLabel *>(QStringLiteral("check-signer"))->text(),
              QStringLiteral("laptop (Ed25519 0011223344556677)"));
    EXPECT_EQ(known.findChild<QWidget *>(QStringLiteral("check-unknown-signer")), nullptr);

    // Signed by a key no device here knows, with output lost and a server named with controls in it.
    good.signedBy = "Ed25519 0011223344556677";
    good.problems = {"unknown_signer"};
    good.notKept = 1;
    good.server = "web\x1b[31m-1\u202e";
    good.hiding.reset();
    recordings::ReportCheckView elsewhere(good, en);
    EXPECT_EQ(elsewhere.objectName(), QStringLiteral("check-good"));
    EXPECT_NE(elsewhere.findChild<QWidget *>(QStringLiteral("check-unknown-signer")), nullptr);
    EXPECT_NE(elsewhere.findChild<QWidget *>(QStringLiteral("check-not-kept")), nullptr);
    EXPECT_EQ(elsewhere.findChild<QWidget *>(QStringLiteral("check-credentials")), nullptr);
    EXPECT_EQ(elsewhere.findChild<kit::KitLabel *>(QStringLiteral("check-signer"))->text(),
              QStringLiteral("Ed25519 0011223344556677"));
    const QString server = elsewhere.findChild<kit::KitLabel *>(QStringLiteral("check-server"))->text();
    EXPECT_FALSE(server.contains(QChar(0x1b)));
    EXPECT_FALSE(server.contains(QChar(0x202e)));
}

class RecordingExportLive : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet("QV_TEST_KEYRING")) GTEST_SKIP() << "needs the private keyring";
        ASSERT_TRUE(support.isValid());
        qputenv("QUORVANE_APP_SUPPORT", support.path().toUtf8());
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
        controller = std::make_unique<app::AppController>(data);
        service = new recordings::RecordingService(recordings::RecordingCore::real(), controller.get());
        saved = recordings::exportHooks();
        kit::Motion::setReduced(true);
    }
    void TearDown() override
    {
        recordings::exportHooks() = saved;
        if (controller) {
            awaitTask(service->stopAll());
            for (const auto &tab : std::vector(controller->tabs())) controller->closeTab(tab.get());
        }
        controller.reset();
    }
    // One finished recording of a local terminal that printed a marker.
    wire::RecordingItem recorded()
    {
        controller->openLocal();
        auto &session = controller->tabs().back()->pane().session();
        EXPECT_TRUE(spinUntil([&] { return session.state() == terminal::SessionState::connected; }));
        EXPECT_TRUE(awaitTask(service->start(&session, std::nullopt, {}, QStringLiteral("Local Terminal"))));
        session.writeText(QStringLiteral("echo exported-$((3+4))\r"));
        EXPECT_TRUE(spinUntil([&] {
            for (int row = 0; row < session.rows(); ++row)
                if (session.renderer().rowText(row).contains(QStringLiteral("exported-7"))) return true;
            return false;
        }));
        awaitTask(service->stop(&session));
        EXPECT_EQ(service->recordings().size(), 1u);
        return service->recordings().empty() ? wire::RecordingItem{} : service->recordings()[0];
    }
    static void screenshot(QWidget &widget, const QString &name)
    {
        for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
            kit::T::usePalette(brightness);
            // As the app's switch of appearance does: the labels take their colours again.
            for (QWidget *w : widget.findChildren<QWidget *>()) {
                QEvent change(QEvent::ApplicationPaletteChange);
                QCoreApplication::sendEvent(w, &change);
            }
            QPalette paper = widget.palette();
            paper.setColor(QPalette::Window, kit::T::paper());
            widget.setPalette(paper);
            widget.setAutoFillBackground(true);
            widget.update();
            QCoreApplication::processEvents();
            const QString suffix = brightness == kit::Brightness::dark ? QStringLiteral("-dark.png")
                                                                       : QStringLiteral("-light.png");
            EXPECT_TRUE(widget.grab().save(outputPath(name + suffix)));
        }
        kit::T::usePalette(kit::Brightness::dark);
    }

    QTemporaryDir support;
    QTemporaryDir files;
    vault::AppData data;
    std::unique_ptr<app::AppController> controller;
    recordings::RecordingService *service = nullptr;
    recordings::ExportHooks saved;
};

// Opened over a window as the player opens it: ticking "Export without password" shows its
// warning above the buttons, whole, never under them.
TEST_F(RecordingExportLive, TheNoPasswordWarningFitsAboveTheButtons)
{
    const wire::RecordingItem item = recorded();
    ASSERT_FALSE(item.id.empty());
    QWidget window;
    window.resize(1000, 760);
    window.show();
    QCoreApplication::processEvents();
    auto opening = recordings::showRecordingExport(&window, *service, item, QStringLiteral("en"));
    QCheckBox *noPassword = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        noPassword = window.findChild<QCheckBox *>(QStringLiteral("export-no-password"));
        return noPassword && noPassword->isVisible();
    }));
    for (const auto format : {recordings::ExportFormat::player, recordings::ExportFormat::report}) {
        auto *dialog = window.findChild<recordings::ExportDialog *>();
        ASSERT_TRUE(dialog);
        dialog->choices().setFormat(format);
        noPassword->setChecked(true);
        for (int i = 0; i < 8; ++i) QCoreApplication::processEvents();
        auto *warning = window.findChild<kit::KitLabel *>(QStringLiteral("export-no-password-warning"));
        ASSERT_TRUE(warning && warning->isVisible());
        const int warningBottom = warning->mapTo(&window, QPoint(0, warning->height())).y();
        const int buttonsTop = dialog->exportButton->mapTo(&window, QPoint(0, 0)).y();
        EXPECT_LE(warningBottom, buttonsTop) << "the warning runs into the buttons";
        EXPECT_GE(warning->height(), warning->heightForWidth(warning->width())) << "the warning is cut";
        noPassword->setChecked(false);
        for (int i = 0; i < 8; ++i) QCoreApplication::processEvents();
    }
    QTest::mouseClick(window.findChild<recordings::ExportDialog *>()->closeButton, Qt::LeftButton);
    testing_support::awaitTask(std::move(opening));
}

TEST_F(RecordingExportLive, TheDialogExportsAReportThatThePaneFindsIntact_ScreenshotsDarkAndLight)
{
    const wire::RecordingItem item = recorded();
    ASSERT_FALSE(item.id.empty());
    std::optional<QString> answer; // what the save dialog answers
    QStringList suggested;
    recordings::exportHooks().chooseSave = [&](QWidget *, QString name) -> QCoro::Task<std::optional<QString>> {
        suggested << name;
        co_return answer;
    };
    // The card owns the dialog, as the modal layer's card does.
    auto *made = new recordings::ExportDialog(*service, item, QStringLiteral("en"),
                                              [](QString) -> QCoro::Task<int> { co_return 3; });
    recordings::ExportDialog &dialog = *made;
    kit::DialogCard card(recordings::exportText(QStringLiteral("en"), "title"), &dialog,
                         {dialog.closeButton, dialog.exportButton});
    card.show();
    QCoreApplication::processEvents();
    auto *go = dialog.exportButton;
    EXPECT_FALSE(go->isEnabled()); // no password yet
    QTest::keyClicks(dialog.findChild<kit::Field *>(QStringLiteral("export-password"))->editor(),
                     QStringLiteral("correct horse 7"));
    EXPECT_TRUE(spinUntil([&] { return dialog.choices().strength() == 3; }));
    EXPECT_TRUE(go->isEnabled());
    EXPECT_TRUE(dialog.findChild<QWidget *>(QStringLiteral("export-password-strength"))->isVisible());
    EXPECT_FALSE(dialog.findChild<QWidget *>(QStringLiteral("export-signature"))->isVisible());
    dialog.choices().setFormat(recordings::ExportFormat::report);
    EXPECT_TRUE(dialog.findChild<QWidget *>(QStringLiteral("export-signature"))->isVisible());
    screenshot(card, QStringLiteral("recording-export"));

    // Cancelled: nothing shown, Export enabled again.
    dialog.startExport();
    ASSERT_TRUE(spinUntil([&] { return !dialog.running(); }));
    EXPECT_EQ(suggested.value(0), recordings::exportFileName(item, recordings::ExportFormat::report, true));
    EXPECT_FALSE(dialog.findChild<QWidget *>(QStringLiteral("export-done"))->isVisible());
    EXPECT_TRUE(go->isEnabled());

    // A folder that does not exist: the failure text, Export enabled again, the choices kept.
    answer = files.filePath(QStringLiteral("missing/folder/report.zip"));
    dialog.findChild<QCheckBox *>(QStringLiteral("export-no-password"))->setChecked(true);
    EXPECT_FALSE(dialog.findChild<QWidget *>(QStringLiteral("export-password"))->isVisible());
    EXPECT_TRUE(dialog.findChild<QWidget *>(QStringLiteral("export-no-password-warning"))->isVisible());
    dialog.startExport();
    ASSERT_TRUE(spinUntil([&] { return !dialog.running(); }));
    auto *outcome = dialog.findChild<kit::KitLabel *>(QStringLiteral("export-done"));
    EXPECT_EQ(outcome->text(), QStringLiteral("The report could not be made."));
    EXPECT_TRUE(go->isEnabled());
    EXPECT_EQ(dialog.choices().format(), recordings::ExportFormat::report);

    // Saved: "Report saved", and Export is gone for good.
    const QString zip = files.filePath(QStringLiteral("report.zip"));
    answer = zip;
    dialog.startExport();
    ASSERT_TRUE(spinUntil([&] { return !dialog.running(); }));
    EXPECT_EQ(outcome->text(), QStringLiteral("Report saved"));
    EXPECT_FALSE(go->isVisible());
    dialog.choices().setFormat(recordings::ExportFormat::player);
    EXPECT_FALSE(go->isVisible());
    ASSERT_TRUE(QFile::exists(zip));
    // The report names the app that made it, read from the app information when nobody set it.
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, QStringLiteral("manifest.json")});
    ASSERT_TRUE(unzip.waitForFinished(20000));
    const QJsonObject manifest = QJsonDocument::fromJson(unzip.readAllStandardOutput()).object();
    ASSERT_TRUE(product::AppInfo::loaded().has_value());
    EXPECT_FALSE(product::AppInfo::loaded()->version.isEmpty());
    EXPECT_EQ(manifest.value(QStringLiteral("recording")).toObject().value(QStringLiteral("exportedBy")).toString(),
              product::AppInfo::loaded()->wire());
    screenshot(card, QStringLiteral("recording-export-saved"));

    // The pane checks it: intact, signed here; a file that is no report; a check that fails.
    std::optional<QString> picked = zip;
    recordings::exportHooks().chooseZip = [&](QWidget *) -> QCoro::Task<std::optional<QString>> { co_return picked; };
    recordings::ReportCheckPane pane(*service, QStringLiteral("en"));
    pane.resize(380, 520);
    pane.show();
    pane.choose();
    ASSERT_TRUE(spinUntil([&] { return pane.result().has_value(); }));
    EXPECT_TRUE(pane.result()->intact);
    EXPECT_TRUE(pane.result()->signedHere);
    EXPECT_FALSE(pane.checking());
    QCoreApplication::processEvents();
    EXPECT_NE(pane.findChild<QWidget *>(QStringLiteral("check-good")), nullptr);
    screenshot(pane, QStringLiteral("recording-check"));

    const QString text = files.filePath(QStringLiteral("text.zip"));
    QFile out(text);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("not a zip");
    out.close();
    picked = text;
    pane.choose();
    ASSERT_TRUE(spinUntil([&] { return pane.result() && !pane.result()->intact; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(pane.findChild<kit::KitLabel *>(QStringLiteral("check-title"))->text(),
              QStringLiteral("This file is not a Quorvane report"));

    // The core cannot read the file: the error shows and the button is free again.
    picked = files.filePath(QStringLiteral("gone.zip"));
    pane.choose();
    ASSERT_TRUE(spinUntil([&] { return pane.findChild<QWidget *>(QStringLiteral("check-error")) != nullptr; }));
    EXPECT_FALSE(pane.checking());
    EXPECT_TRUE(pane.findChild<QWidget *>(QStringLiteral("check-choose"))->isEnabled());

    // Cancelling the file dialog keeps what is shown.
    picked.reset();
    pane.choose();
    QCoreApplication::processEvents();
    EXPECT_NE(pane.findChild<QWidget *>(QStringLiteral("check-bad")), nullptr);
}

} // namespace
