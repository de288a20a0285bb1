// The desktop Ask panel over a fake model module and a fixed library: what it shows in each of the
// model's states, the keys of its field, and what a click hands over; screenshots in the build
// tree, dark and light.
#include "app/assistant/AskPanel.h"
#include "app/assistant/service/AskHome.h"
#include "app/assistant/views/OsBadge.h"
#include "app/assistant/views/OwnModelSetting.h"
#include "app/kit/ClampedText.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/SweepLine.h"
#include "app/kit/SystemAppearance.h"
#include "assist/BundledLibrary.h"
#include "assist/OsLogo.h"
#include "tests/assist/FakeModelCore.h"
#include "tests/assist/UnstoredAskCache.h"
#include "tests/support/AwaitTask.h"

#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <QFile>
#include <QFontMetricsF>
#include <QRawFont>

#include <gtest/gtest.h>

using namespace assist;
using testing_support::FakeModelCore;
using testing_support::spinUntil;

namespace {

QString shotPath(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

CommandSuggestion row(const QString &command, const QString &explanation, const QString &page,
                      Verification v = Verification::checked)
{
    return {command, explanation, SuggestionSource::library, page, std::nullopt, v};
}

AssistLibrary library()
{
    AssistLibrary l;
    l.hits = [](QString request, std::optional<vault::ServerOs>, QString) -> QCoro::Task<LibraryHits> {
        LibraryHits h;
        h.system = QStringLiteral("linux");
        if (request.contains(QLatin1String("disk")))
            h.shown = {row(QStringLiteral("df -h"), QStringLiteral("Show free space on every mounted file system"),
                           QStringLiteral("df"), Verification::verified),
                       row(QStringLiteral("du -sh -- *"), QStringLiteral("Show the size of each item here"),
                           QStringLiteral("du")),
                       row(QStringLiteral("rm -rf ~/.cache/*"), QStringLiteral("Empty the cache folder to free space"),
                           QStringLiteral("rm")),
                       row(QStringLiteral("ncdu /"), QStringLiteral("Browse what takes the space"),
                           QStringLiteral("ncdu"), Verification::unverified)};
        h.check = [](const QString &) { return LineCheck{Verification::checked}; };
        h.signature = [](const QString &line) { return line; };
        h.matchesExample = [](const QString &) { return false; };
        co_return h;
    };
    l.load = [](QString) -> QCoro::Task<void> { co_return; };
    return l;
}

struct PanelRig {
    FakeModelCore *fake;
    std::unique_ptr<assistant::AskHome> home;
    std::unique_ptr<QWidget> window;
    assistant::AskPanel *panel = nullptr;
    std::vector<CommandSuggestion> chosen;

    PanelRig(FakeModelCore &f, const QString &initial, bool withOs = true) : fake(&f)
    {
        home = std::make_unique<assistant::AskHome>(f.module(), library(), nullptr, testing_support::unstoredAskCache(),
                                                    testing_support::fakeAssets());
        window = std::make_unique<QWidget>();
        window->resize(700, 620);
        std::optional<vault::ServerOs> os;
        if (withOs) {
            os = vault::ServerOs{};
            os->family = QStringLiteral("linux");
            os->id = QStringLiteral("debian");
            os->name = QStringLiteral("Debian GNU/Linux");
            os->version = QStringLiteral("12");
            os->shell = QStringLiteral("bash");
        }
        window->show();
        panel = new assistant::AskPanel(*home, os, QStringLiteral("en"), initial,
                                        [this](const CommandSuggestion &s) { chosen.push_back(s); });
        // As the app shows it: a modal card over the window.
        panel->setRoute(kit::pushModal(window.get(), panel, {}));
    }
    template<class W = QWidget> W *find(const QString &name) const { return window->findChild<W *>(name); }
    void shoot(const QString &name)
    {
        ASSERT_TRUE(spinUntil([&] { return panel->route()->layer()->opacity() >= 1.0; }));
        for (const kit::Brightness b : {kit::Brightness::dark, kit::Brightness::light}) {
            kit::applyAppearance(b);
            for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
            EXPECT_TRUE(window->grab().save(shotPath(
                name + (b == kit::Brightness::dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")))));
        }
        kit::applyAppearance(kit::Brightness::dark);
    }
};

} // namespace

TEST(AskPanel, LibraryAnswerWhereTheModelCannotRun)
{
    FakeModelCore fake;
    fake.supported = false;
    PanelRig rig(fake, QStringLiteral("free disk space"));
    ASSERT_TRUE(spinUntil([&] { return rig.panel->controller().phase() == AskPhase::done; }));
    QCoreApplication::processEvents();
    ASSERT_TRUE(rig.find(QStringLiteral("ask-list")));
    EXPECT_FALSE(rig.find(QStringLiteral("ask-section-suggested")));
    EXPECT_TRUE(rig.find(QStringLiteral("ask-verified-0")));
    // The warned row comes after the safe ones.
    EXPECT_TRUE(rig.find(QStringLiteral("ask-warning-3"))) << "rm -rf is flagged";
    EXPECT_TRUE(rig.find(QStringLiteral("ask-unverified-2")));
    auto *footer = rig.find<kit::KitLabel>(QStringLiteral("ask-source"));
    ASSERT_TRUE(footer);
    EXPECT_FALSE(footer->text().contains(QStringLiteral("Settings")));
    auto *badge = rig.find<assistant::OsBadge>(QStringLiteral("ask-os"));
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->accessibleName(), badge->name());
    EXPECT_TRUE(badge->logo());
    rig.shoot(QStringLiteral("ask-panel-library"));

    // Down, Down, Return chooses the third row; the arrows never reach the field.
    auto *field = rig.panel->field();
    field->setCursorPosition(3);
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(field->cursorPosition(), 3);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(rig.chosen.size(), 1u);
    EXPECT_EQ(rig.chosen[0].command, QStringLiteral("ncdu /"));
    EXPECT_TRUE(fake.requests.empty());
}

TEST(AskPanel, NoMatchAndNoSystem)
{
    FakeModelCore fake;
    fake.supported = false;
    PanelRig rig(fake, QStringLiteral("make me a sandwich"), false);
    ASSERT_TRUE(spinUntil([&] { return rig.panel->controller().phase() == AskPhase::done; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(rig.find(QStringLiteral("ask-nothing")));
    EXPECT_FALSE(rig.find(QStringLiteral("ask-list")));
    rig.shoot(QStringLiteral("ask-panel-nothing"));
}

TEST(AskPanel, TheModelsStates)
{
    FakeModelCore fake;
    PanelRig rig(fake, QStringLiteral("free disk space"));
    ASSERT_TRUE(spinUntil([&] { return fake.answers.size() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(rig.find(QStringLiteral("ask-section-suggested")));
    auto *progress = dynamic_cast<kit::SweepLine *>(rig.find(QStringLiteral("ask-progress")));
    ASSERT_TRUE(progress);
    EXPECT_TRUE(progress->working());
    QWidget *progressSlot = rig.find(QStringLiteral("ask-progress-slot"));
    ASSERT_TRUE(progressSlot);
    EXPECT_EQ(progressSlot->height(), 2);
    EXPECT_EQ(progress->parentWidget(), progressSlot);
    EXPECT_TRUE(progress->isVisible()) << "the bar sweeps only while the request runs";
    rig.shoot(QStringLiteral("ask-panel-working"));
    fake.answers[0].push(FakeModelCore::item("df -h /", "Show free space of the root file system"));
    fake.answers[0].push(FakeModelCore::item("sudo rm -rf /var/log/*", "Delete every log file"));
    fake.answers[0].push(FakeModelCore::done());
    ASSERT_TRUE(spinUntil([&] { return rig.panel->controller().phase() == AskPhase::done; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(progress->working());
    EXPECT_FALSE(progress->isVisible());
    auto *ai = rig.find(QStringLiteral("ask-ai-0"));
    ASSERT_TRUE(ai);
    EXPECT_EQ(ai->toolTip(), QStringLiteral("Written by the AI on this device"));
    // A warned library row after the slots has its triangle, which does not say the AI wrote it.
    EXPECT_TRUE(rig.find(QStringLiteral("ask-warning-4")));
    EXPECT_FALSE(rig.find(QStringLiteral("ask-ai-4")));
    // The slots are named by their index and hold their rows.
    ASSERT_TRUE(rig.find(QStringLiteral("ask-slot-0")));
    EXPECT_TRUE(rig.find(QStringLiteral("ask-slot-0"))->findChild<QWidget *>(QStringLiteral("ask-row-0")));
    // The slot keeps its height once filled.
    EXPECT_EQ(rig.find(QStringLiteral("ask-row-0"))->height(), assistant::AskPanel::slotHeight);
    rig.shoot(QStringLiteral("ask-panel-used"));
}

// As the model's slots fill, the library's rows keep their widgets (the one under the pointer
// stays) and take their new numbers in place.
TEST(AskPanel, TheLibrarysRowsStayAsTheSlotsFill)
{
    FakeModelCore fake;
    PanelRig rig(fake, QStringLiteral("free disk space"));
    ASSERT_TRUE(spinUntil([&] { return fake.answers.size() == 1; }));
    QCoreApplication::processEvents();
    // A library row's command is up to two lines cut with an ellipsis.
    const auto rowSaying = [&](const QString &command) -> QWidget * {
        for (auto *text : rig.window->findChildren<kit::ClampedText *>())
            if (text->objectName().startsWith(QStringLiteral("ask-command-")) && text->text() == command)
                for (QWidget *w = text; w; w = w->parentWidget())
                    if (w->objectName().startsWith(QStringLiteral("ask-row-"))) return w;
        return nullptr;
    };
    const QPointer<QWidget> ncdu = rowSaying(QStringLiteral("ncdu /"));
    ASSERT_TRUE(ncdu);
    const int before = ncdu->objectName().mid(8).toInt();
    fake.answers[0].push(FakeModelCore::item("df -h /", "Show free space of the root file system"));
    ASSERT_TRUE(spinUntil([&] {
        const auto &result = rig.panel->controller().result();
        return result && !result->rows.empty() && result->rows[0].has_value();
    }));
    QCoreApplication::processEvents();
    EXPECT_EQ(rowSaying(QStringLiteral("ncdu /")), ncdu.data());
    EXPECT_EQ(ncdu->objectName(), QStringLiteral("ask-row-%1").arg(before + 1)) << "its key follows its place";
    fake.answers[0].push(FakeModelCore::done());
    ASSERT_TRUE(spinUntil([&] { return rig.panel->controller().phase() == AskPhase::done; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(rowSaying(QStringLiteral("ncdu /")), ncdu.data());
}

TEST(AskPanel, TheModelIsNeededOrDidNotStart)
{
    FakeModelCore fake;
    fake.state = "missing";
    PanelRig rig(fake, QStringLiteral("free disk space"));
    ASSERT_TRUE(spinUntil([&] { return rig.panel->controller().phase() == AskPhase::needsModel; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.window->findChildren<QWidget *>(QStringLiteral("settings-ask-model")).size(), 1);
    EXPECT_EQ(rig.window->findChildren<QWidget *>(QStringLiteral("ask-model-download")).size(), 1);
    rig.shoot(QStringLiteral("ask-panel-needs-model"));

    FakeModelCore broken;
    broken.loadFails = true;
    PanelRig failed(broken, QStringLiteral("free disk space"));
    ASSERT_TRUE(spinUntil([&] { return failed.panel->controller().modelFailed(); }));
    QCoreApplication::processEvents();
    ASSERT_TRUE(failed.find(QStringLiteral("ask-model-retry")));
    failed.shoot(QStringLiteral("ask-panel-model-failed"));
}

// A model downloaded or deleted outside Ask (the settings row) is asked about again: the
// assistant does not keep answering from what it found before.
TEST(AskHome, TheModelIsAskedAboutAgainWhenItComesOrGoes)
{
    FakeModelCore fake;
    fake.state = "missing";
    assistant::AskHome home(fake.module(), library(), nullptr, testing_support::unstoredAskCache(),
                            testing_support::fakeAssets());
    EXPECT_EQ(testing_support::awaitTask(home.assistant().availability()).reason, QStringLiteral("model_missing"));
    fake.state = "ready";
    testing_support::awaitTask(home.store().refresh());
    EXPECT_TRUE(testing_support::awaitTask(home.assistant().availability()).available);
    fake.state = "missing";
    testing_support::awaitTask(home.store().refresh());
    EXPECT_FALSE(testing_support::awaitTask(home.assistant().availability()).available);
}

// A refused download reads by the code the server gave; other codes and plain failures keep the
// server's words behind the general sentence.
TEST(OwnModelSetting, RefusedDownloadsReadByTheirCode)
{
    using assistant::OwnModelSetting;
    struct Case {
        const char *language;
        const char *error;
        const char *shown;
    };
    const Case cases[] = {
        {"en", "download: 401|unauthorized|no", "Sign in to your Quorvane account to download the model."},
        {"en", "409|vault_started_over|x", "Sign in to your Quorvane account to download the model."},
        {"en", "429|model_daily_limit|x",
         "You reached today\u2019s download limit. Try again tomorrow: it resumes from where it stopped."},
        {"en", "429|rate_limited|", "Too many tries. Try again in a few minutes."},
        {"en", "403|account_suspended|x", "Your account is suspended, so the model cannot be downloaded."},
        {"en", "403|team_2fa_required|x",
         "Your team requires two-factor authentication. Turn it on in the account area, then download again."},
        {"en", "403|deletion_scheduled|x", "Your account is set to be deleted, so the model cannot be downloaded."},
        {"it", "429|rate_limited|x", "Troppi tentativi. Riprova tra qualche minuto."},
        {"en", "500|server_error|  busy\nnow ", "The download did not finish: busy\nnow"},
        {"en", "503|server_error|", "The download did not finish: HTTP 503"},
        {"en", "download: disk full", "The download did not finish: disk full"},
        {"fr", "disk full", "Le t\u00e9l\u00e9chargement n\u2019a pas abouti : disk full"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(OwnModelSetting::errorText(QString::fromLatin1(c.language), QString::fromUtf8(c.error)),
                  QString::fromUtf8(c.shown));
    }
}

// The examples the app carries, asked in Italian for a Debian server where no model runs.
TEST(AskPanel, TheBundledExamples)
{
    FakeModelCore fake;
    fake.supported = false;
    auto home = std::make_unique<assistant::AskHome>(fake.module(), assist::exampleLibrary(), nullptr,
                                                     testing_support::unstoredAskCache(),
                                                     testing_support::fakeAssets());
    QWidget window;
    window.resize(700, 620);
    window.show();
    vault::ServerOs debian;
    debian.family = QStringLiteral("linux");
    debian.name = QStringLiteral("Debian GNU/Linux");
    debian.version = QStringLiteral("12");
    debian.shell = QStringLiteral("bash");
    auto *panel = new assistant::AskPanel(*home, debian, QStringLiteral("it"),
                                          QStringLiteral("rimuovi con rm ricorsivo"), {});
    panel->setRoute(kit::pushModal(&window, panel, {}));
    ASSERT_TRUE(spinUntil([&] { return panel->controller().phase() == AskPhase::done; }));
    ASSERT_FALSE(panel->controller().result()->suggestions.empty());
    EXPECT_TRUE(window.findChild<QWidget *>(QStringLiteral("ask-warning-0")) ||
                window.findChild<QWidget *>(QStringLiteral("ask-warning-1")));
    ASSERT_TRUE(spinUntil([&] { return panel->route()->layer()->opacity() >= 1.0; }));
    for (const kit::Brightness b : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::applyAppearance(b);
        for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
        EXPECT_TRUE(window.grab().save(
            shotPath(QStringLiteral("ask-panel-examples") +
                     (b == kit::Brightness::dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")))));
    }
    kit::applyAppearance(kit::Brightness::dark);
}

// The app's own font holds a mark at each system's code point, and a badge without a mark shows
// only the name.
TEST(OsBadge, TheFontHoldsEveryMark)
{
    ASSERT_TRUE(assistant::OsBadge::loadFont());
    QFile file(QStringLiteral(":/assets/fonts/OsIcons.ttf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QRawFont font(file.readAll(), 11);
    ASSERT_TRUE(font.isValid());
    EXPECT_EQ(font.familyName(), QStringLiteral("OsIcons"));
    for (const auto &[slug, code] : assist::osLogoTable()) EXPECT_TRUE(font.supportsCharacter(uint(code))) << slug;

    vault::ServerOs windows;
    windows.family = QStringLiteral("windows");
    windows.id = QStringLiteral("windows");
    windows.name = QStringLiteral("Windows Server");
    const assistant::OsBadge plain(windows, [] { return QColor(Qt::gray); });
    EXPECT_FALSE(plain.logo());
    EXPECT_EQ(plain.objectName(), QStringLiteral("os-badge-windows"));
    const QFontMetricsF m(kit::T::font(10, 600));
    EXPECT_LE(plain.sizeHint().width(), int(std::ceil(m.horizontalAdvance(plain.name()))) + 12);
}
