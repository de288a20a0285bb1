// The password card of the real app at real sudo and su prompts over SSH, as the test server's
// password account, with the server's language set to English, French, German, Spanish and
// Italian in turn: each prompt is taken for the right password (the login's for sudo, root's for
// su), the saved password that the server refuses is seen as refused at the next prompt, in the
// words those programs print in that language, and the right one typed by hand goes through.
// sudo and su are setuid, so they read only the system's locales, which tools/setup-deps.sh makes.
#include "app/sessions/views/PasswordHintCard.h"
#include "app/workspace/TabView.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/view/TerminalView.h"
#include "tests/app/longsession/PasswordCardApp.h"

#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

using testing_support::spinUntil;
using namespace qv::test::realapp;

namespace prompt_languages {

constexpr const char *kLanguagesVaultPassword = "amber harbour willow stone";

QString screenOf(const app::TerminalPane &pane) { return pane.session().screenRows().join('\n'); }

// A rule that lets the password account run anything through sudo with its own password,
// removed again at the end.
struct SudoersRule {
    QString path;
    explicit SudoersRule(const std::string &user)
        : path(QStringLiteral("/etc/sudoers.d/qv-prompts-%1").arg(QString::fromStdString(user)))
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return;
        file.write(QByteArray::fromStdString(user) + " ALL=(ALL:ALL) ALL\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::ReadGroup);
    }
    ~SudoersRule() { QFile::remove(path); }
    bool written() const { return QFile::exists(path); }
};

// The system's locales, as `locale -a` names them (lower case, "utf8").
QStringList systemLocales()
{
    QProcess list;
    list.start(QStringLiteral("locale"), {QStringLiteral("-a")});
    list.waitForFinished(10000);
    return QString::fromLocal8Bit(list.readAllStandardOutput()).toLower().split(u'\n', Qt::SkipEmptyParts);
}

class PromptLanguages : public PasswordCardApp {
protected:
    // Types a shell line once the shell's prompt is back: sudo and su drop what was typed ahead
    // when they give the terminal back.
    void enter(const QString &line)
    {
        const terminal::TerminalRenderer &r = paneView->pane()->session().renderer();
        EXPECT_TRUE(spinUntil([&] { return r.rowText(r.cursorRow(), 0, r.cursorCol()).trimmed() == u'$'; }, kWait))
            << screenOf(*paneView->pane()).toStdString();
        QTest::keyClicks(paneView->terminal(), line);
        QTest::keyClick(paneView->terminal(), Qt::Key_Return);
    }
    // Runs a line and waits until the shell has run it: a line typed ahead of a `clear` would be
    // cleared away, and a prompt would then stand after the shell's own on one row.
    bool settled(app::TerminalPane &pane, const QString &line)
    {
        const int mark = ++_marks;
        enter(line + QStringLiteral("; echo settled-$((%1+1))").arg(mark));
        const QString done = QStringLiteral("settled-%1").arg(mark + 1);
        return spinUntil(
            [&] {
                for (const QString &row : pane.session().screenRows())
                    if (row.trimmed() == done) return true;
                return false;
            },
            kWait);
    }
    // The card over a prompt newer than the last one it showed at, its question and refusal
    // judged.
    bool cardShown()
    {
        const bool shown = spinUntil(
            [&] {
                const std::optional<QString> key = card->watch().promptKey();
                return card->watch().shown() && card->isVisible() && key && key != _lastPrompt;
            },
            kWait);
        if (shown) _lastPrompt = card->watch().promptKey();
        return shown;
    }

private:
    std::optional<QString> _lastPrompt;
    int _marks = 0;
};

TEST_F(PromptLanguages, SudoAndSuAreReadAndTheirRefusalsSeenInFiveLanguages)
{
    if (QStandardPaths::findExecutable(QStringLiteral("sudo")).isEmpty()) GTEST_SKIP() << "sudo is not installed";
    if (!sshd.passwordUser()) GTEST_SKIP() << sshd.passwordSkipReason();
    const auto &account = *sshd.passwordUser();
    const QString user = QString::fromStdString(account.name);
    const QString password = QString::fromStdString(account.password);
    SudoersRule rule(account.name);
    ASSERT_TRUE(rule.written());

    // What Debian 12's sudo 1.9.13 and su (util-linux, with Linux-PAM's texts) print.
    struct Language {
        const char *locale;
        const char *sudoRefusal;
        const char *suPrompt;
        const char *suRefusal;
    } const languages[] = {
        {"en_US.UTF-8", "Sorry, try again.", "Password:", "su: Authentication failure"},
        {"fr_FR.UTF-8", "Désolé, essayez de nouveau.", "Mot de passe :", "su: Échec de l’authentification"},
        {"de_DE.UTF-8", "Das hat nicht funktioniert, bitte nochmal probieren.",
         "Passwort:", "su: Fehler bei Authentifizierung"},
        {"es_ES.UTF-8", "Lo siento, pruebe otra vez.", "Contraseña:", "su: Fallo de autenticación"},
        {"it_IT.UTF-8", "Riprovare.", "Password:", "su: Autenticazione non riuscita"},
    };
    const QStringList installed = systemLocales();
    for (const Language &l : languages) {
        const QString name = QString::fromLatin1(l.locale).toLower().replace(QLatin1String("utf-8"), "utf8");
        ASSERT_TRUE(installed.contains(name))
            << l.locale << " is not among the system's locales: run tools/setup-deps.sh";
    }

    app::AppController &c = openVault(kLanguagesVaultPassword);
    ASSERT_FALSE(HasFailure());
    vault::AppData &data = c.data();
    auto identity = std::make_shared<vault::Identity>();
    identity->username = user;
    identity->password = password;
    data.identities.push_back(identity);
    auto host = std::make_shared<vault::Host>();
    host->label = QStringLiteral("languages");
    host->address = QStringLiteral("127.0.0.1");
    host->ssh.port = sshd.port();
    host->ssh.identityId = identity->id;
    // Root's account is locked on the test machines; whatever is saved for it is refused.
    host->rootPassword = QStringLiteral("not-roots-%1").arg(QCoreApplication::applicationPid());
    data.hosts.push_back(host);
    data.changed();
    app::TerminalPane &pane = connectPane(c, host);
    ASSERT_FALSE(HasFailure());
    QApplication::setActiveWindow(window.get());
    paneView->terminal()->setFocus(Qt::OtherFocusReason);
    const QString wrong = QStringLiteral("not-the-password-%1").arg(QCoreApplication::applicationPid());

    for (const Language &l : languages) {
        SCOPED_TRACE(l.locale);
        ASSERT_TRUE(settled(
            pane,
            QStringLiteral("unset LANGUAGE LC_ALL LC_MESSAGES; export LANG=%1; clear").arg(QLatin1String(l.locale))))
            << screenOf(pane).toStdString();

        // sudo asks for the login's own password, naming the user in the server's language.
        identity->password = wrong; // the saved one no longer works
        enter(QStringLiteral("sudo -k; sudo echo sudo-ok-$((6*7))"));
        ASSERT_TRUE(cardShown()) << screenOf(pane).toStdString();
        EXPECT_EQ(card->watch().question(), (app::PasswordQuestion{app::PasswordFor::login, user}));
        EXPECT_FALSE(card->watch().refusedBefore());
        QPushButton *saved = cardButton("mac-pw-hint-saved");
        ASSERT_NE(saved, nullptr) << "the login's saved password is offered";
        QTest::mouseClick(saved, Qt::LeftButton);
        // sudo refuses it in that language and asks again: the card says the saved one failed.
        ASSERT_TRUE(spinUntil([&] { return screenOf(pane).contains(QString::fromUtf8(l.sudoRefusal)); }, kWait))
            << screenOf(pane).toStdString();
        ASSERT_TRUE(cardShown()) << screenOf(pane).toStdString();
        EXPECT_TRUE(card->watch().refusedBefore()) << screenOf(pane).toStdString();
        EXPECT_EQ(cardButton("mac-pw-hint-saved"), nullptr) << "the refused password is not offered again";
        EXPECT_NE(cardButton("mac-pw-hint-update"), nullptr);
        // The right one typed by hand: sudo runs the command.
        QTest::keyClicks(paneView->terminal(), password);
        QTest::keyClick(paneView->terminal(), Qt::Key_Return);
        ASSERT_TRUE(spinUntil([&] { return screenOf(pane).contains(QStringLiteral("sudo-ok-42")); }, kWait))
            << screenOf(pane).toStdString();
        EXPECT_FALSE(screenOf(pane).contains(wrong));
        EXPECT_FALSE(screenOf(pane).contains(password));

        // su asks for root's password; the saved one is refused, and su's next prompt knows it.
        // su's line stays above its prompt: it tells whose password is asked.
        ASSERT_TRUE(settled(pane, QStringLiteral("clear"))) << screenOf(pane).toStdString();
        enter(QStringLiteral("su root"));
        ASSERT_TRUE(cardShown()) << screenOf(pane).toStdString();
        EXPECT_TRUE(screenOf(pane).contains(QString::fromUtf8(l.suPrompt))) << screenOf(pane).toStdString();
        EXPECT_EQ(card->watch().question(), (app::PasswordQuestion{app::PasswordFor::root, QStringLiteral("root")}));
        saved = cardButton("mac-pw-hint-saved");
        ASSERT_NE(saved, nullptr) << "root's saved password is offered";
        QTest::mouseClick(saved, Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return screenOf(pane).contains(QString::fromUtf8(l.suRefusal)); }, kWait))
            << screenOf(pane).toStdString();
        enter(QStringLiteral("su root"));
        ASSERT_TRUE(spinUntil([&] { return screenOf(pane).count(QString::fromUtf8(l.suPrompt)) == 2; }, kWait))
            << screenOf(pane).toStdString();
        ASSERT_TRUE(cardShown()) << screenOf(pane).toStdString();
        EXPECT_TRUE(card->watch().refusedBefore()) << screenOf(pane).toStdString();
        EXPECT_EQ(cardButton("mac-pw-hint-saved"), nullptr);
        // An answer typed by hand ends su's question (refused too) and hides the card.
        QTest::keyClicks(paneView->terminal(), wrong);
        QTest::keyClick(paneView->terminal(), Qt::Key_Return);
        ASSERT_TRUE(spinUntil([&] { return screenOf(pane).count(QString::fromUtf8(l.suRefusal)) == 2; }, kWait))
            << screenOf(pane).toStdString();
        EXPECT_FALSE(card->isVisible());
    }
}

} // namespace prompt_languages
