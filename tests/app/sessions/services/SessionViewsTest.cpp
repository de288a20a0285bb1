// The pane's password card and keep notices, offscreen, with screenshots in both palettes
// written into the build tree.
#include "app/kit/SystemAppearance.h"
#include "app/kit/T.h"
#include "app/sessions/service/SessionAlerts.h"
#include "app/sessions/service/TmuxService.h"
#include "app/sessions/views/KeepNotice.h"
#include "app/sessions/views/PasswordHintCard.h"

#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "terminal/session/TerminalSession.h"
#include "tests/app/kit/Contrast.h"
#include "tests/support/AwaitTask.h"
#include "tests/terminal/session/FakeSessionCore.h"
#include "tests/terminal/session/SessionFrames.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace app;
using namespace session_frames;
using testing_support::spinUntil;

namespace {

QString sessionViewsOutputPath(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

std::shared_ptr<terminal::TerminalSession> connectedSession(const std::shared_ptr<FakeSessionCore> &core)
{
    auto s = std::make_shared<terminal::TerminalSession>(QStringLiteral("web"), terminal::TerminalFont{},
                                                         terminal::TerminalTheme::defaultTheme(), core);
    s->openLocal();
    QCoreApplication::processEvents();
    core->stream.push(wire::TerminalEventConnected{});
    QCoreApplication::processEvents();
    return s;
}

void showPrompt(FakeSessionCore &core, const QStringList &rows)
{
    static uint32_t seq = 1;
    for (int i = 0; i < rows.size(); ++i) {
        Spec spec;
        spec.text = rows[i];
        spec.row = uint16_t(i);
        spec.seq = seq++;
        spec.cursorRow = int16_t(rows.size() - 1);
        spec.cursorCol = uint16_t(rows.back().size());
        core.stream.push(frameEvent(spec));
    }
    QCoreApplication::processEvents();
}

// Paints the widgets on a page of the palette's paper and saves it.
void screenshot(const QString &name, const std::vector<QWidget *> &widgets)
{
    QWidget page;
    page.setObjectName(QStringLiteral("page"));
    page.setStyleSheet(QStringLiteral("QWidget#page { background: %1; }").arg(kit::T::paper().name()));
    auto *layout = new QVBoxLayout(&page);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    for (QWidget *w : widgets) {
        w->setParent(&page);
        w->setVisible(true);
        layout->addWidget(w, 0,
                          w->sizePolicy().horizontalPolicy() == QSizePolicy::Fixed ? Qt::AlignRight : Qt::Alignment());
    }
    page.resize(720, page.sizeHint().height());
    page.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(page.grab().save(sessionViewsOutputPath(name)));
    for (QWidget *w : widgets) w->setParent(nullptr);
}

struct CardCase {
    std::shared_ptr<FakeSessionCore> core = std::make_shared<FakeSessionCore>();
    std::shared_ptr<terminal::TerminalSession> session = connectedSession(core);
    std::shared_ptr<vault::Host> host = std::make_shared<vault::Host>();
    std::unique_ptr<PasswordHintCard> card;
    CardCase(vault::AppData &data, const QStringList &rows)
    {
        host->label = QStringLiteral("web-1");
        host->rootPassword = QStringLiteral("r00t");
        card = std::make_unique<PasswordHintCard>(data, [this] { return host; });
        card->bind(session.get());
        showPrompt(*core, rows);
        EXPECT_TRUE(spinUntil([&] { return card->watch().shown(); }, 3000));
    }
};

TEST(SessionViews, PasswordCardOffersTheSavedPasswordOrAsks)
{
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        vault::AppData data;
        CardCase saved(data, {QStringLiteral("me@web:~$ su -"), QStringLiteral("Password:")});
        auto *savedButton = saved.card->findChild<QPushButton *>(QStringLiteral("mac-pw-hint-saved"));
        ASSERT_TRUE(savedButton);
        EXPECT_EQ(savedButton->text(), QStringLiteral("web-1 password"));
        CardCase other(data, {QStringLiteral("me@web:~$ ssh db"), QStringLiteral("Password:")});
        EXPECT_TRUE(other.card->findChild<QPushButton *>(QStringLiteral("mac-pw-hint-ask")));
        const QString suffix = brightness == kit::Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        screenshot(QStringLiteral("password-card-%1.png").arg(suffix), {saved.card.get(), other.card.get()});
        // The amber button's text reads at 4.5:1 or more on the card.
        EXPECT_GE(kit_test::drawnContrast(saved.card.get(), savedButton), 4.5) << suffix.toStdString();

        // Asking: the answer is typed as a secret and, when remembered, stored as the root password.
        other.host->rootPassword.reset();
        other.card->ask = [](const QString &title, const QString &note, bool canSave) {
            // Whose password another machine asks is not known: no user is named.
            EXPECT_EQ(title, QStringLiteral("Password on web-1"));
            EXPECT_FALSE(canSave) << "another machine's password is not this server's";
            EXPECT_EQ(note, QStringLiteral("Typed only. Quorvane saves only a server's login and root passwords."));
            return std::optional(std::pair(QStringLiteral("typed-once"), true));
        };
        other.card->askAndType();
        ASSERT_EQ(other.core->named("writeSecret").size(), 1u);
        EXPECT_EQ(other.core->named("writeSecret")[0].bytes, QByteArray("typed-once\r"));
        EXPECT_FALSE(other.host->rootPassword);
        // This server's own su prompt: a remembered answer becomes its root password.
        saved.card->ask = [](const QString &, const QString &note, bool canSave) {
            EXPECT_TRUE(canSave);
            EXPECT_EQ(note, QStringLiteral("Kept encrypted in your vault as this server's root password."));
            return std::optional(std::pair(QStringLiteral("n3w-root"), true));
        };
        saved.card->askAndType();
        EXPECT_EQ(saved.host->rootPassword, QStringLiteral("n3w-root"));
    }
    kit::T::usePalette(kit::Brightness::dark);
}

// A saved password the server refused turns the card into "Update password" with its mark in the
// danger colour, and the card and the mark take the colours of a theme switched to afterwards.
TEST(SessionViews, TheRefusedCardFollowsASwitchOfTheme)
{
    kit::applyAppearance(kit::Brightness::dark);
    vault::AppData data;
    CardCase saved(data, {QStringLiteral("me@web:~$ su -"), QStringLiteral("Password:")});
    auto *offer = saved.card->findChild<QPushButton *>(QStringLiteral("mac-pw-hint-saved"));
    ASSERT_TRUE(offer);
    offer->click();
    showPrompt(*saved.core,
               {QStringLiteral("me@web:~$ su -"), QStringLiteral("su: Authentication failure"),
                QStringLiteral("me@web:~$ su -"), QStringLiteral("Password:")});
    ASSERT_TRUE(spinUntil([&] { return saved.card->watch().refusedBefore(); }, 3000));
    ASSERT_TRUE(saved.card->findChild<QPushButton *>(QStringLiteral("mac-pw-hint-update")));
    auto *mark = saved.card->findChild<QLabel *>(QStringLiteral("mac-pw-hint-icon"));
    ASSERT_TRUE(mark);
    for (const auto brightness : {kit::Brightness::light, kit::Brightness::dark}) {
        kit::applyAppearance(brightness);
        QCoreApplication::processEvents();
        const std::string theme = brightness == kit::Brightness::dark ? "dark" : "light";
        EXPECT_TRUE(mark->styleSheet().contains(kit::T::danger().name())) << theme;
        EXPECT_TRUE(saved.card->styleSheet().contains(kit::T::raised().name())) << theme;
    }
}

TEST(SessionViews, KeepNoticesFollowTheAlerts)
{
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        auto core = std::make_shared<FakeSessionCore>();
        auto host = std::make_shared<vault::Host>();
        host->label = QStringLiteral("web-1");
        host->protocol = vault::HostProtocol::ssh;
        SessionAlerts alerts{SessionAlerts::Hooks{}};
        TmuxService::Hooks hooks;
        hooks.optionsFor = [](const vault::Host &) { return std::optional(wire::TmuxOpenOptions{}); };
        TmuxService tmux(hooks, nullptr);
        tmux.atPrompt = [](terminal::TerminalSession &) { return true; };
        tmux.setAlerts(&alerts);
        alerts.setTmux(&tmux);

        auto asking = connectedSession(core);
        alerts.attach(*asking, host);
        ASSERT_TRUE(alerts.holdReturn(*asking, host, 1, QStringLiteral("claude")));
        KeepNotice ask(alerts, &tmux, asking, host);
        EXPECT_EQ(ask.text(),
                  QStringLiteral("Start Claude Code in a session that keeps running if the connection drops?"));
        EXPECT_EQ(ask.buttons(),
                  (std::vector<QString>{"Start As Is", "Start and Keep", "Don't ask again for this server"}));

        auto missing = connectedSession(core);
        alerts.keepNeedsTmux(*missing, *host, QStringLiteral("sudo apt-get install -y tmux"));
        KeepNotice install(alerts, &tmux, missing, host);
        EXPECT_EQ(install.text(),
                  QStringLiteral("To keep sessions running if the connection drops, this server needs tmux."));

        auto failed = connectedSession(core);
        alerts.keepFailed(*failed);
        auto otherHost = std::make_shared<vault::Host>(*host);
        otherHost->id = QStringLiteral("other");
        KeepNotice fail(alerts, &tmux, failed, otherHost);
        EXPECT_EQ(fail.text(), QStringLiteral("Couldn't keep this session. It stays as it is."));

        auto own = connectedSession(core);
        auto ownHost = std::make_shared<vault::Host>(*otherHost);
        ownHost->id = QStringLiteral("own");
        alerts.ownTmux(*ownHost);
        KeepNotice mine(alerts, &tmux, own, ownHost);
        EXPECT_EQ(mine.text(),
                  QStringLiteral("Your tmux keeps this session. If the connection drops, attach to it again."));

        const QString suffix = brightness == kit::Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        screenshot(QStringLiteral("keep-notices-%1.png").arg(suffix), {&ask, &install, &fail, &mine});

        // "Start As Is" lets the held Return through and the notice goes.
        core->clear();
        ask.findChild<QPushButton *>(QStringLiteral("keep-start-plain"))->click();
        EXPECT_FALSE(alerts.askOn(*asking));
        EXPECT_EQ(core->written(), QByteArray("\r"));
    }
    kit::T::usePalette(kit::Brightness::dark);
}

} // namespace
