// A server whose key changed since the user trusted it, in the real app against the test sshd:
// the app's own asker shows the saved key beside the one offered now, its Help opens the help
// page about server keys in the app's language, and accepting twice keeps the new key.
#include "app/connections/connect/ConnectScreen.h"
#include "app/kit/Motion.h"
#include "app/sessions/AppController.h"
#include "app/shell/StartUp.h"
#include "app/themes/UiAppearance.h"
#include "data/vault/AppData.h"
#include "data/vault/KnownHost.h"
#include "terminal/ConnectSteps.h"
#include "tests/app/longsession/RealApp.h"
#include "tests/support/AwaitTask.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using testing_support::spinUntil;
using namespace qv::test::realapp;

namespace {

constexpr const char *kPassword = "harbour violet copper nine";

// The OpenSSH fingerprint of a one-line public key: SHA256 of its blob, unpadded base64.
QString fingerprintOf(const QString &line)
{
    const QByteArray blob = QByteArray::fromBase64(line.section(QLatin1Char(' '), 1, 1).toLatin1());
    const QByteArray digest = QCryptographicHash::hash(blob, QCryptographicHash::Sha256);
    return QStringLiteral("SHA256:") +
        QString::fromLatin1(digest.toBase64(QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals));
}

std::shared_ptr<vault::KnownHost> knownFor(vault::AppData &data, int port)
{
    for (const auto &known : data.knownHosts)
        if (known->host == QLatin1String("127.0.0.1") && known->port == port) return known;
    return nullptr;
}

class ChangedKey : public RealApp {
protected:
    void TearDown() override
    {
        connections::helpOpener() = previousOpener;
        RealApp::TearDown();
    }
    std::function<void(const QUrl &)> previousOpener = connections::helpOpener();
};

} // namespace

TEST_F(ChangedKey, TheSavedKeyShowsBesideTheOfferedOneAndHelpOpensTheKeyPage)
{
    // Without motion the dialogs are in their final place when they are shot.
    kit::Motion::setReduced(true);
    app::AppController &c = openVault(kPassword);
    ASSERT_FALSE(HasFailure());
    const std::shared_ptr<vault::Host> host = saveServer(c);
    c.connect(host);
    ASSERT_TRUE(trustUntilConnected(*c.tabs().back())) << sshd.log();
    c.closeTab(c.tabs().back().get());
    settle();
    const std::shared_ptr<vault::KnownHost> known = knownFor(c.data(), sshd.port());
    ASSERT_NE(known, nullptr) << "the trusted key is saved";
    const QString offered = known->fingerprint;
    EXPECT_EQ(offered, fingerprintOf(QString::fromStdString(sshd.hostPublicKey())));

    // As if the server had been reinstalled since: the saved entry holds another key.
    const QString otherKey = QString::fromStdString(sshd.userPublicKey());
    known->openssh = otherKey;
    known->fingerprint = fingerprintOf(otherKey);
    c.data().changed();
    std::vector<QUrl> opened;
    connections::helpOpener() = [&opened](const QUrl &url) { opened.push_back(url); };
    c.setLanguage(QStringLiteral("fr"));

    c.connect(host);
    app::TerminalTab *tab = c.tabs().back().get();
    ASSERT_TRUE(spinUntil([] { return anywhere(QStringLiteral("key-saved")) != nullptr; }, kWait)) << sshd.log();
    EXPECT_EQ(anywhere<QLabel>(QStringLiteral("key-saved"))->text(), fingerprintOf(otherKey));
    EXPECT_EQ(anywhere<QLabel>(QStringLiteral("key-now"))->text(), offered);
    // The app's language, not the machine's: French here.
    EXPECT_EQ(anywhere(QStringLiteral("key-changed-help"))->accessibleName(), QStringLiteral("Aide"));
    EXPECT_EQ(anywhere(QStringLiteral("key-changed-accept"))->accessibleName(),
              QString::fromUtf8("Accepter la nouvelle clé"));
    EXPECT_EQ(anywhere(QStringLiteral("key-changed-close"))->accessibleName(), QStringLiteral("Annuler"));
    for (const themes::UiTheme theme : {themes::UiTheme::dark, themes::UiTheme::light}) {
        shell::uiAppearance()->choose(theme);
        settle();
        const QString name = theme == themes::UiTheme::dark ? "changed-key-dark.png" : "changed-key-light.png";
        EXPECT_TRUE(window->grab().save(QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name)));
    }

    QTest::mouseClick(anywhere(QStringLiteral("key-changed-help")), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl(terminal::connect_steps::serverKeyHelpUrl(QStringLiteral("fr"))));
    EXPECT_FALSE(connected(*tab)) << "the question still waits";

    QTest::mouseClick(anywhere(QStringLiteral("key-changed-accept")), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([] { return anywhere(QStringLiteral("guard-accept")) != nullptr; }, kWait));
    EXPECT_EQ(anywhere(QStringLiteral("guard-accept"))->accessibleName(),
              QString::fromUtf8("Accepter la nouvelle clé"));
    EXPECT_EQ(anywhere(QStringLiteral("guard-cancel"))->accessibleName(), QStringLiteral("Annuler"));
    QTest::mouseClick(anywhere(QStringLiteral("guard-accept")), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return connected(*tab); }, kWait)) << sshd.log();
    const std::shared_ptr<vault::KnownHost> kept = knownFor(c.data(), sshd.port());
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(vault::AppData::sameKey(kept->openssh),
              vault::AppData::sameKey(QString::fromStdString(sshd.hostPublicKey())))
        << "the new key replaces the old";
    c.setLanguage(QStringLiteral("en"));
    kit::Motion::setReduced(false);
}
