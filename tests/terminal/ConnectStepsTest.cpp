#include "terminal/ConnectSteps.h"
#include "terminal/CT.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace terminal;
using namespace terminal::connect_steps;

TEST(ConnectStepsTest, StagesAndProblems)
{
    EXPECT_EQ(stepOfStage(QStringLiteral("Looking up web-1")), ConnectStep::find);
    EXPECT_EQ(stepOfStage(QStringLiteral("Connecting to 10.0.0.2:22")), ConnectStep::connect);
    EXPECT_EQ(stepOfStage(QStringLiteral("Checking the key of web-1")), ConnectStep::verify);
    EXPECT_EQ(stepOfStage(QStringLiteral("Authenticating as root")), ConnectStep::login);
    EXPECT_EQ(stepOfStage(QStringLiteral("Touch your security key")), ConnectStep::login);
    EXPECT_EQ(stepOfStage(QStringLiteral("Looking for tmux")), ConnectStep::open);
    EXPECT_EQ(stepOfStage(QStringLiteral("Something else")), std::nullopt);

    struct Case {
        const char *error;
        const char *lastStage;
        ConnectProblem problem;
        ConnectStep stopped;
        bool hasKey, hasPassword;
        const char *path;
    };
    const std::vector<Case> cases = {
        {"Connection refused (os error 61)", "Connecting to web-1", ConnectProblem::refused, ConnectStep::connect,
         false, true, "/docs/troubleshooting/connection-refused/"},
        {"The server's identity was not accepted", "", ConnectProblem::hostKey, ConnectStep::verify, false, true,
         "/docs/troubleshooting/server-key-changed/"},
        {"Permission denied (publickey)", "Authenticating as root", ConnectProblem::login, ConnectStep::login, true,
         false, "/docs/troubleshooting/key-rejected/"},
        {"Authentication failed", "Authenticating as root", ConnectProblem::login, ConnectStep::login, true, true,
         "/docs/troubleshooting/password-rejected/"},
        {"Connection timed out", "Authenticating as root", ConnectProblem::timeout, ConnectStep::login, false, true,
         "/docs/troubleshooting/timed-out/"},
        {"mosh: UDP blocked, no data over udp", "Starting session", ConnectProblem::other, ConnectStep::open, false,
         true, "/docs/troubleshooting/mosh/"},
        {"mosh-server is not installed on the server", "", ConnectProblem::moshMissing, ConnectStep::open, false, true,
         "/docs/troubleshooting/mosh/"},
        {"Could not resolve host", "", ConnectProblem::notFound, ConnectStep::find, false, true,
         "/docs/troubleshooting/name-not-found/"},
        {"No route to host", "", ConnectProblem::network, ConnectStep::connect, false, true,
         "/docs/troubleshooting/network-unreachable/"},
        {"Channel broke", "Opening shell", ConnectProblem::other, ConnectStep::open, false, true,
         "/docs/troubleshooting/disconnects-after-login/"},
        {"Connection reset by peer", "Authenticating as ann", ConnectProblem::other, ConnectStep::login, false, true,
         "/docs/troubleshooting/disconnects-after-login/"},
        {"Something odd", "Looking up web-1", ConnectProblem::other, ConnectStep::find, false, true,
         "/docs/troubleshooting/"},
        {"Something odd", "", ConnectProblem::other, ConnectStep::find, false, true, "/docs/troubleshooting/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        const QString error = QString::fromLatin1(c.error);
        const ConnectProblem problem = problemOf(error);
        EXPECT_EQ(problem, c.problem);
        const ConnectStep step = stoppedAt(QString::fromLatin1(c.lastStage), problem);
        EXPECT_EQ(step, c.stopped);
        const bool byKey = loginByKey(error, c.hasKey, c.hasPassword);
        EXPECT_EQ(connectHelpPath(problem, error, step, byKey), QString::fromLatin1(c.path));
    }
    EXPECT_TRUE(loginByKey(QStringLiteral("The device key was refused"), false, true));
    EXPECT_EQ(toString(ConnectProblem::notFound), QStringLiteral("ConnectProblem.notFound"));
    EXPECT_EQ(toString(ConnectStep::verify), QStringLiteral("ConnectStep.verify"));
}

TEST(ConnectStepsTest, HelpAddresses)
{
    setSiteAddress(QStringLiteral("https://site.test"));
    EXPECT_EQ(helpUrl(QStringLiteral("fr"), QStringLiteral("/docs/x/")),
              QStringLiteral("https://site.test/fr/docs/x/"));
    EXPECT_EQ(helpUrl(QStringLiteral("en"), QStringLiteral("/docs/x/")), QStringLiteral("https://site.test/docs/x/"));
    EXPECT_EQ(serverKeyHelpUrl(QStringLiteral("it")),
              QStringLiteral("https://site.test/it/docs/troubleshooting/server-key-changed/"));
}

TEST(ConnectTexts, LookupAndFallbacks)
{
    const CT en = CT::of(QStringLiteral("en"));
    EXPECT_EQ(en.t(QStringLiteral("bannerTitle"), {{QStringLiteral("host"), QStringLiteral("web-1")}}),
              QStringLiteral("Message from web-1"));
    EXPECT_EQ(en.t(QStringLiteral("noSuchKey")), QStringLiteral("noSuchKey"));
    EXPECT_EQ(en.t(QStringLiteral("deviceKeyElsewhere")), QStringLiteral("On {device}"))
        << "a placeholder without a value stays";
    EXPECT_EQ(CT::of(QStringLiteral("de")).language(), QStringLiteral("en"));
    EXPECT_EQ(CT::of(QLocale(QLocale::French, QLocale::Canada)).t(QStringLiteral("linkCopied")),
              QString::fromUtf8("Lien copié"));
    EXPECT_EQ(CT::of(QStringLiteral("es")).t(QStringLiteral("kindBranch")), QStringLiteral("rama"));
    // Every key has a text in every language.
    for (const char *lang : {"es", "fr", "it"}) {
        const CT ct = CT::of(QString::fromLatin1(lang));
        for (const char *key :
             {"deviceKeyNew", "securityKeyErrOther", "bannerShowAgain", "linkDefaultUse", "suggestionsOff"})
            EXPECT_NE(ct.t(QString::fromLatin1(key)), en.t(QString::fromLatin1(key))) << lang << " " << key;
    }
}
