// The questions of the running app speak the app's language, not the machine's: reopening last
// time's tabs, the Telnet warning, the use of a forwarded key and the kit's own dialogs, through
// the asker and the controller the app itself wires.
#include "app/kit/Dialogs.h"
#include "app/kit/KitText.h"
#include "app/kit/Motion.h"
#include "app/sessions/AppController.h"
#include "app/sessions/ConnectDelegates.h"
#include "tests/app/longsession/RealApp.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using testing_support::spinUntil;
using namespace qv::test::realapp;

namespace {

constexpr const char *kPassword = "harbour violet copper nine";

class AppLanguage : public RealApp {
protected:
    void TearDown() override
    {
        kit::Motion::setReduced(false);
        RealApp::TearDown();
    }

    // Starts a question, checks its title and buttons, then refuses it and checks the answer.
    void refused(const std::function<QCoro::Task<bool>()> &ask, const QString &title, const char *refuse,
                 const QString &refuseText, const char *accept, const QString &acceptText)
    {
        std::optional<bool> answer;
        [](std::function<QCoro::Task<bool>()> asked, std::optional<bool> &out) -> QCoro::Task<void> {
            out = co_await asked();
        }(ask, answer);
        ASSERT_TRUE(spinUntil([&] { return anywhere(QString::fromLatin1(refuse)) != nullptr; }, kWait))
            << title.toStdString();
        EXPECT_EQ(anywhere<kit::KitLabel>(QStringLiteral("dialog-title"))->text(), title);
        EXPECT_EQ(anywhere(QString::fromLatin1(refuse))->accessibleName(), refuseText) << title.toStdString();
        EXPECT_EQ(anywhere(QString::fromLatin1(accept))->accessibleName(), acceptText) << title.toStdString();
        QTest::mouseClick(anywhere(QString::fromLatin1(refuse)), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }, kWait)) << title.toStdString();
        EXPECT_FALSE(*answer);
        settle();
    }
};

} // namespace

TEST_F(AppLanguage, TheAppsQuestionsSpeakItsLanguage)
{
    kit::Motion::setReduced(true);
    app::AppController &c = openVault(kPassword);
    ASSERT_FALSE(HasFailure());
    ASSERT_NE(window->locale().language(), QLocale::French) << "the machine speaks another language";
    c.setLanguage(QStringLiteral("fr"));
    const std::shared_ptr<app::ConnectAsker> asker = c.asker();
    ASSERT_TRUE(asker && asker->canAsk());

    refused(
        [asker] {
            return asker->askRestoreTabs({QStringLiteral("web-1"), QStringLiteral("db")});
        },
        QString::fromUtf8("Rouvrir les 2 onglets de la dernière fois ?"), "ask-cancel",
        QStringLiteral("Pas maintenant"), "ask-accept", QStringLiteral("Ouvrir les onglets"));
    refused([asker] { return asker->askTelnet(QStringLiteral("router")); },
            QString::fromUtf8("Se connecter sans chiffrement\u00a0?"), "telnet-cancel", QStringLiteral("Annuler"),
            "telnet-accept", QStringLiteral("Se connecter"));
    refused(
        [asker] {
            return asker->askAgentUse(QStringLiteral("git signature"), QStringLiteral("Deploy key"),
                                      QStringLiteral("build-server"));
        },
        QString::fromUtf8("Autoriser l’utilisation de votre clé\u00a0?"), "agent-deny", QStringLiteral("Refuser"),
        "agent-allow", QStringLiteral("Autoriser"));
    // A kit dialog that names no language of its own.
    QWidget *shown = window.get();
    refused([shown] { return kit::dialogs::confirmRemove(shown, QStringLiteral("web-1"), QStringLiteral("?")); },
            QStringLiteral("web-1"), "remove-cancel", QStringLiteral("Annuler"), "confirm-remove",
            QStringLiteral("Supprimer"));
    c.setLanguage(QStringLiteral("en"));
}
