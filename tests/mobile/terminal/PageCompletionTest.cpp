// A double tap on the phone terminal page, through real touches on its terminal view, over a real
// bash in a local shell of the real core library: the pane's completion model completes through
// the shell's own Tab (choices become chips in the suggestion strip), a line with nothing to
// complete plays a warning and types nothing, and without a typed line the view types a plain Tab.
#include "app/agents/JoinAgents.h"
#include "app/assistant/JoinAssistant.h"
#include "app/assistant/service/PaneSuggestions.h"
#include "mobile/kit/Haptic.h"
#include "mobile/terminal/KeyboardInset.h"
#include "terminal/completion/CompletionModel.h"
#include "terminal/view/TerminalView.h"
#include "tests/mobile/kit/PhoneTestSupport.h"
#include "tests/mobile/terminal/MovesWorld.h"
#include "tests/support/home/PrivateHome.h"

#include <QAbstractButton>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

using movesworld::movesSettle;
using movesworld::MovesWorld;
using movesworld::screenText;
using testing_support::spinUntil;

namespace {

QPointingDevice *tapScreen()
{
    static QPointingDevice *device = QTest::createTouchDevice();
    return device;
}

void writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// A home of the test's own whose bash marks its prompt and the start of each command (so the core
// tracks the typed line), in a folder of known names.
struct BashHome {
    qv::test::PrivateHome home;
    QTemporaryDir folder;
    BashHome()
    {
        home.enter();
        for (const char *name : {"alpha.txt", "alps.txt", "unique-name.txt"})
            writeFile(folder.filePath(QString::fromLatin1(name)), "x\n");
        QDir(folder.path()).mkdir(QStringLiteral("alpine"));
        const QByteArray startup = "bind 'set bell-style none' 2>/dev/null\n"
                                   "PS1='\\[\\e]133;A\\a\\]$ \\[\\e]133;B\\a\\]'\nPS0='\\e]133;C\\a'\nPROMPT_COMMAND=\n"
                                   "cd '" +
            folder.path().toUtf8() + "'\n";
        const QString dir = QString::fromStdString(home.path());
        writeFile(dir + "/.bashrc", startup);
        writeFile(dir + "/.bash_profile", startup);
        qputenv("SHELL", "/usr/bin/bash");
    }
};

QStringList chipTexts(const TerminalPage &page)
{
    QStringList out;
    for (int i = 0;; ++i) {
        auto *chip = page.findChild<QAbstractButton *>(QStringLiteral("completion-%1").arg(i));
        if (!chip) break;
        out << chip->accessibleName();
    }
    return out;
}

} // namespace

TEST(PhoneTerminalDoubleTap, CompletesThroughTheShellRefusesABlankLineAndElseTypesATab)
{
    // The agents and assistant areas joined as the app joins it: every pane gets its completion model.
    static const bool joined = [] {
        agents::joinAgents({});
        assistant::joinAssistant();
        return true;
    }();
    (void)joined;
    BashHome bash;
    MovesWorld w;
    app::TerminalTab *tab = w.openLocal();
    w.routes->openTerminal(tab);
    w.endSlides();
    TerminalPage *page = w.shown();
    ASSERT_TRUE(page && page->view());
    terminal::TerminalSession &session = tab->pane().session();
    ASSERT_TRUE(assistant::completionOf(session));
    mobile::term::KeyboardInset::shared().report(300);
    movesSettle();
    const auto atPrompt = [&] {
        const terminal::TerminalRenderer &r = session.renderer();
        return r.cursorRow() >= 0 && r.rowText(r.cursorRow()).trimmed() == QLatin1String("$");
    };
    ASSERT_TRUE(spinUntil(atPrompt, 20000)) << screenText(session).toStdString();

    HapticLog haptics;
    terminal::TerminalView *view = page->view();
    const QPoint at = view->rect().center();
    const auto doubleTap = [&] {
        haptics.played.clear();
        for (int i = 0; i < 2; ++i) {
            QTest::touchEvent(view, tapScreen()).press(0, at);
            QTest::touchEvent(view, tapScreen()).release(0, at);
        }
    };
    const auto type = [&](const QString &text, const QString &line) {
        session.writeText(text);
        return spinUntil([&] { return session.typedCommand() == line; }, 10000);
    };
    const auto clearLine = [&] {
        session.writeText(QStringLiteral("\x15"));
        return spinUntil([&] { return !session.typedCommand().has_value(); }, 10000);
    };
    using mobile::HapticKind;

    // Several names: the shell's list becomes chips, a medium haptic; a chip types its rest.
    ASSERT_TRUE(type(QStringLiteral("cat alp"), QStringLiteral("cat alp")));
    doubleTap();
    ASSERT_TRUE(spinUntil([&] { return chipTexts(*page).size() == 3; }, 10000))
        << chipTexts(*page).join(',').toStdString() << "\n"
        << screenText(session).toStdString();
    EXPECT_EQ(chipTexts(*page), (QStringList{"Add alpha.txt", "Add alpine/", "Add alps.txt"}));
    EXPECT_EQ(haptics.played, std::vector<HapticKind>{HapticKind::medium});
    // The strip takes the colours of a new theme, chips and all.
    const auto stripShade = [&](kit::Brightness brightness) {
        w.shade(brightness);
        QWidget *strip = page->suggestionStrip();
        return strip ? strip->grab().toImage().pixelColor(2, 2).lightness() : -1;
    };
    const int light = stripShade(kit::Brightness::light), dark = stripShade(kit::Brightness::dark);
    EXPECT_GT(light, dark + 60) << "light " << light << ", dark " << dark;
    EXPECT_EQ(chipTexts(*page).size(), 3);
    w.shootBoth(QStringLiteral("page-tab-choices"));
    page->findChild<QAbstractButton *>(QStringLiteral("completion-1"))->click();
    EXPECT_TRUE(spinUntil([&] { return session.typedCommand() == QStringLiteral("cat alpine/"); }))
        << session.typedCommand().value_or("none").toStdString();
    EXPECT_TRUE(spinUntil([&] { return chipTexts(*page).isEmpty(); })) << "the line moved on: the choices go";

    // One name: the shell completes the line in place, a light haptic.
    ASSERT_TRUE(clearLine());
    ASSERT_TRUE(type(QStringLiteral("cat uniq"), QStringLiteral("cat uniq")));
    doubleTap();
    EXPECT_TRUE(spinUntil([&] { return session.typedCommand() == QStringLiteral("cat unique-name.txt "); }, 10000))
        << session.typedCommand().value_or("none").toStdString();
    EXPECT_TRUE(spinUntil([&] { return !haptics.played.empty(); }, 10000));
    EXPECT_EQ(haptics.played, std::vector<HapticKind>{HapticKind::light});

    // Nothing at the cursor (the last space is a word's end after an escaped backslash): a
    // warning, and no byte reaches the shell.
    int writes = 0;
    QObject::connect(&session, &terminal::TerminalSession::inputsChanged, page, [&] { ++writes; });
    ASSERT_TRUE(clearLine());
    ASSERT_TRUE(type(QStringLiteral("echo a\\\\ "), QStringLiteral("echo a\\\\ ")));
    writes = 0;
    doubleTap();
    EXPECT_EQ(haptics.played, std::vector<HapticKind>{HapticKind::warning}) << "refused at once";
    movesSettle();
    EXPECT_EQ(writes, 0) << "nothing typed";

    // No typed line (a program reads its input): the view types a plain Tab with a light haptic.
    ASSERT_TRUE(clearLine());
    const auto reading = [&] {
        return !session.typedCommand().has_value() &&
            session.renderer().rowText(session.renderer().cursorRow()).trimmed().isEmpty();
    };
    session.writeText(QStringLiteral("IFS= read -r got; printf 'got=%q\\n' \"$got\"\r"));
    ASSERT_TRUE(spinUntil(reading)) << session.typedCommand().value_or("none").toStdString() << "\n"
                                    << screenText(session).toStdString();
    doubleTap();
    EXPECT_EQ(haptics.played, std::vector<HapticKind>{HapticKind::light});
    session.writeText(QStringLiteral("\r"));
    EXPECT_TRUE(spinUntil([&] { return screenText(session).contains(QStringLiteral("got=$'\\t'")); }))
        << screenText(session).toStdString();

    // A secret asked with echo off: not even the plain Tab.
    ASSERT_TRUE(spinUntil(atPrompt));
    session.writeText(QStringLiteral("read -rs -p 'Password: ' pw; echo; printf 'pw=%q\\n' \"$pw\"\r"));
    ASSERT_TRUE(spinUntil([&] { return session.asksSecret(); })) << screenText(session).toStdString();
    writes = 0;
    doubleTap();
    movesSettle();
    EXPECT_EQ(writes, 0);
    EXPECT_TRUE(haptics.played.empty());
    session.writeText(QStringLiteral("s3\r"));
    EXPECT_TRUE(spinUntil([&] { return screenText(session).contains(QStringLiteral("pw=s3")); }))
        << screenText(session).toStdString();
    mobile::term::KeyboardInset::shared().report(std::nullopt);
}
