// The password card of the real app in an SSH pane to a throw-away sshd, driven as a user does:
// keys typed into the pane's terminal, clicks on the card and in its dialog. A remote program
// waits at a "Password:" prompt; the card offers the server's saved root password and types it,
// after which the pane has the keyboard again; after an ssh entered in the pane it asks instead;
// a question that went away while its dialog was open ends in the window's toast; the dialog's
// field is a secret one with an eye; the texts follow the app's language. Screenshots of the
// card over the pane and of its dialog, dark and light, go to the build tree.
#include "app/kit/ButtonFrame.h"
#include "app/kit/Field.h"
#include "app/kit/T.h"
#include "app/kit/Toast.h"
#include "app/sessions/views/PasswordHintCard.h"
#include "app/shell/StartUp.h"
#include "app/themes/UiAppearance.h"
#include "app/workspace/TabView.h"
#include "data/LanguageSettings.h"
#include "terminal/view/TerminalView.h"
#include "tests/app/longsession/PasswordCardApp.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <sys/stat.h>

using testing_support::spinUntil;
using namespace qv::test::realapp;

namespace {

constexpr const char *kCardVaultPassword = "copper lantern meadow frost";

QString cardShotPath(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

QString paneScreen(const app::TerminalPane &pane) { return pane.session().screenRows().join('\n'); }

class PasswordCard : public PasswordCardApp {
protected:
    // Types a line into the pane's terminal and presses Return.
    void enter(const QString &line)
    {
        QTest::keyClicks(paneView->terminal(), line);
        QTest::keyClick(paneView->terminal(), Qt::Key_Return);
    }
    // A remote program that prints "Password:" on a row of its own (the shell may print its own
    // prompt late) under a line naming su (only echoed), and waits for a line: a bare prompt
    // with no sudo or su above is some program's own, which no saved password answers.
    void promptFor(const QString &reading = QString())
    {
        enter(QStringLiteral("echo su -; printf '\\nPassword:'; read answer") + reading +
              QStringLiteral("; echo \"got:$answer\""));
    }
    bool cardShown()
    {
        return spinUntil([&] { return card->isVisible(); }, kWait);
    }
    void shot(QWidget *widget, const QString &name)
    {
        settle();
        EXPECT_TRUE(widget->grab().save(cardShotPath(name))) << name.toStdString();
    }
};

} // namespace

TEST_F(PasswordCard, TypesTheSavedPasswordGivesTheKeyboardBackAsksAfterAnSshAndTellsOfAGoneQuestion)
{
    app::AppController &c = openVault(kCardVaultPassword);
    ASSERT_FALSE(HasFailure());
    const std::shared_ptr<vault::Host> host = saveServer(c);
    host->rootPassword = QStringLiteral("r00t-secret");
    c.data().changed();
    themes::UiAppearance *appearance = shell::uiAppearance();
    ASSERT_NE(appearance, nullptr);
    appearance->choose(themes::UiTheme::dark);
    app::TerminalPane &pane = connectPane(c, host);
    ASSERT_FALSE(HasFailure());
    terminal::TerminalView *term = paneView->terminal();
    QApplication::setActiveWindow(window.get());
    term->setFocus(Qt::OtherFocusReason);

    // The server's own prompt: the saved root password is offered and typed; the keyboard is the
    // pane's again although the click gave it to the card's button.
    promptFor();
    ASSERT_TRUE(cardShown()) << paneScreen(pane).toStdString();
    QPushButton *saved = cardButton("mac-pw-hint-saved");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->text(), QStringLiteral("loopback password"));
    EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("mac-pw-hint-text"))->text(), QStringLiteral("Password asked"));
    shot(paneView, QStringLiteral("password-card-pane-dark.png"));
    QTest::mouseClick(saved, Qt::LeftButton);
    settle();
    EXPECT_FALSE(card->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), term) << "the keyboard goes back to the pane";
    ASSERT_TRUE(spinUntil([&] { return paneScreen(pane).contains(QStringLiteral("got:r00t-secret")); }, kWait))
        << paneScreen(pane).toStdString();

    // The light card; closing it leaves the prompt to the user.
    appearance->choose(themes::UiTheme::light);
    settle();
    promptFor();
    ASSERT_TRUE(cardShown());
    shot(paneView, QStringLiteral("password-card-pane-light.png"));
    QTest::mouseClick(card->findChild<QToolButton *>(QStringLiteral("mac-pw-hint-close")), Qt::LeftButton);
    settle();
    EXPECT_FALSE(card->isVisible());
    enter(QString());
    ASSERT_TRUE(spinUntil([&] { return !card->watch().promptKey(); }, kWait));

    // An ssh entered in the pane (here one that only prints its settings): the next prompt may be
    // another machine's, even with the ssh line long gone from the screen.
    EXPECT_FALSE(pane.reachesAnotherHost);
    enter(QStringLiteral("ssh -G db.internal > /dev/null"));
    enter(QStringLiteral("clear"));
    EXPECT_TRUE(pane.reachesAnotherHost);
    // The program stops waiting by itself once the test writes to this pipe (the server runs here).
    QTemporaryDir pipes;
    ASSERT_TRUE(pipes.isValid());
    const QString fifo = pipes.filePath(QStringLiteral("answer"));
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    promptFor(QStringLiteral(" < ") + fifo);
    ASSERT_TRUE(cardShown()) << paneScreen(pane).toStdString();
    EXPECT_EQ(cardButton("mac-pw-hint-saved"), nullptr) << "this server's password is not offered";
    QPushButton *ask = cardButton("mac-pw-hint-ask");
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->text(), QStringLiteral("Enter password"));

    // The dialog: a secret field with an eye. While it is open the program stops asking; what was
    // typed then is not sent, and the toast says so.
    QTest::mouseClick(ask, Qt::LeftButton);
    QWidget *dialog = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (dialog = anywhere(QStringLiteral("pw-ask"))) != nullptr; }, kWait));
    auto *field = dialog->findChild<kit::Field *>(QStringLiteral("pw-ask-field"));
    auto *enterButton = dialog->findChild<kit::ButtonFrame *>(QStringLiteral("pw-ask-enter"));
    ASSERT_TRUE(field && enterButton) << "the dialog has a secret field and an Enter button";
    EXPECT_TRUE(spinUntil([&] { return QApplication::focusWidget() == field->editor(); }))
        << "the field takes the keyboard";
    EXPECT_EQ(field->editor()->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(enterButton->isEnabled()) << "Enter waits for a password";
    QTest::keyClicks(field->editor(), QStringLiteral("typed-once"));
    EXPECT_TRUE(enterButton->isEnabled());
    ASSERT_NE(field->eye(), nullptr);
    QTest::mouseClick(field->eye(), Qt::LeftButton);
    EXPECT_EQ(field->editor()->echoMode(), QLineEdit::Normal) << "the eye shows the password";
    EXPECT_EQ(dialog->findChild<QWidget *>(QStringLiteral("pw-ask-remember")), nullptr)
        << "another machine's password is never kept";
    appearance->choose(themes::UiTheme::light);
    shot(dialog->window(), QStringLiteral("password-dialog-light.png"));
    appearance->choose(themes::UiTheme::dark);
    shot(dialog->window(), QStringLiteral("password-dialog-dark.png"));
    QFile pipe(fifo);
    EXPECT_TRUE(pipe.open(QIODevice::WriteOnly));
    pipe.write("\n");
    pipe.close();
    EXPECT_TRUE(spinUntil([&] { return !card->watch().promptKey(); }, kWait)) << "the question went away";
    QTest::mouseClick(enterButton, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([] { return kit::Toast::current() != nullptr; }, kWait));
    ASSERT_NE(kit::Toast::current(), nullptr) << "the user is told";
    EXPECT_EQ(kit::Toast::current()->text(), QStringLiteral("The question is gone: nothing was typed."));
    settle();
    EXPECT_FALSE(paneScreen(pane).contains(QStringLiteral("typed-once"))) << paneScreen(pane).toStdString();
}

// The card and its dialog speak the app's language.
TEST_F(PasswordCard, SpeaksTheAppsLanguage)
{
    struct Chosen {
        Chosen() { EXPECT_TRUE(l10n::LanguageSettings::instance().choose(QStringLiteral("fr"))); }
        ~Chosen() { l10n::LanguageSettings::instance().choose(std::nullopt); }
    } french;
    app::AppController &c = openVault(kCardVaultPassword);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(c.language(), QStringLiteral("fr"));
    const std::shared_ptr<vault::Host> host = saveServer(c);
    host->rootPassword = QStringLiteral("r00t-secret");
    c.data().changed();
    app::TerminalPane &pane = connectPane(c, host);
    ASSERT_FALSE(HasFailure());
    // A prompt under su's line for another user (only echoed here).
    enter(QStringLiteral("echo su db-admin; printf '\\nPassword:'; read answer"));
    ASSERT_TRUE(cardShown()) << paneScreen(pane).toStdString();
    auto *text = card->findChild<QLabel *>(QStringLiteral("mac-pw-hint-text"));
    auto *close = card->findChild<QToolButton *>(QStringLiteral("mac-pw-hint-close"));
    struct Case {
        const char *language, *asked, *button, *close;
    } const cases[] = {
        {"fr", "Mot de passe demandé", "Saisir le mot de passe", "Fermer"},
        {"es", "Contraseña pedida", "Introducir contraseña", "Cerrar"},
        {"it", "Password richiesta", "Inserisci password", "Chiudi"},
        {"en", "Password asked", "Enter password", "Close"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.language);
        c.setLanguage(QString::fromLatin1(k.language));
        c.refresh();
        settle();
        EXPECT_EQ(text->text(), QString::fromUtf8(k.asked));
        ASSERT_NE(cardButton("mac-pw-hint-ask"), nullptr) << "another user's password is asked";
        EXPECT_EQ(cardButton("mac-pw-hint-ask")->text(), QString::fromUtf8(k.button));
        EXPECT_EQ(close->toolTip(), QString::fromUtf8(k.close));
    }

    // The dialog in Italian: its title, hint, note and buttons.
    c.setLanguage(QStringLiteral("it"));
    c.refresh();
    settle();
    QTest::mouseClick(cardButton("mac-pw-hint-ask"), Qt::LeftButton);
    QWidget *dialog = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (dialog = anywhere(QStringLiteral("pw-ask"))) != nullptr; }, kWait));
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("pw-ask-title"))->text(),
              QStringLiteral("🔑  Password di db-admin su loopback"));
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("pw-ask-note"))->text(),
              QStringLiteral("Solo scritta. Quorvane salva solo le password di accesso e di root di un server."));
    EXPECT_EQ(dialog->findChild<kit::Field *>(QStringLiteral("pw-ask-field"))->editor()->placeholderText(),
              QStringLiteral("Password"));
    EXPECT_EQ(dialog->findChild<kit::ButtonFrame *>(QStringLiteral("pw-ask-cancel"))->text(),
              QStringLiteral("Annulla"));
    EXPECT_EQ(dialog->findChild<kit::ButtonFrame *>(QStringLiteral("pw-ask-enter"))->text(),
              QStringLiteral("Inserisci"));
    QTest::mouseClick(dialog->findChild<kit::ButtonFrame *>(QStringLiteral("pw-ask-cancel")), Qt::LeftButton);
    EXPECT_TRUE(spinUntil([] { return anywhere(QStringLiteral("pw-ask")) == nullptr; }, kWait));
}
