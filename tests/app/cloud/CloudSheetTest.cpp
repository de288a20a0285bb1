#include "app/cloud/views/CloudSheet.h"
#include "app/cloud/service/CloudTexts.h"
#include "app/forms/views/FormMoreBar.h"
#include "app/hosts/ImportHosts.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Field.h"
#include "app/kit/Motion.h"
#include "app/kit/SystemAppearance.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "app/sessions/AppController.h"
#include "data/cloud/CloudRefresh.h"
#include "data/vault/Host.h"
#include "data/vault/HostGroup.h"
#include "mobile/cloud/PhoneCloudSheet.h"
#include "mobile/hosts/PhoneImport.h"
#include "mobile/kit/AlertBox.h"
#include "mobile/kit/Ws.h"
#include "tests/data/RealVaultFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/cloud/CloudStandIn.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

QString cloudShot(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

template<class W> W *findKey(const QString &key)
{
    for (QWidget *w : QApplication::allWidgets())
        if (w->objectName() == key && w->isVisible())
            if (auto *typed = qobject_cast<W *>(w)) return typed;
    return nullptr;
}

QStringList logged;
void keepLog(QtMsgType, const QMessageLogContext &, const QString &text) { logged << text; }

QJsonObject hetznerScenario(const char *body)
{
    return QJsonObject{
        {QStringLiteral("tokens"), QJsonObject{{QStringLiteral("hetzner"), QStringLiteral("hz-read-0123456789")}}},
        {QStringLiteral("routes"),
         QJsonArray{QJsonObject{{QStringLiteral("host"), QStringLiteral("hetzner.cloud.test")},
                                {QStringLiteral("path"), QStringLiteral("/v1/servers")},
                                {QStringLiteral("body"), QString::fromLatin1(body)}}}}};
}

constexpr const char *kTwoServers = R"({"servers":[{"id":1,"name":"web-1","public_net":{"ipv4":{"ip":"1.2.3.4"}},
 "image":{"os_flavor":"ubuntu","os_version":"22.04"},"labels":{"role":"web"}},
 {"id":2,"name":"db-\u202e1\u001b[2J","public_net":{"ipv4":{"ip":"1.2.3.5"}},"labels":{}}],
 "meta":{"pagination":{"page":1,"next_page":null}}})";

class CloudSheetTest : public real_vault_test::RealVault {
protected:
    qv::test::CloudStandIn standIn;
    std::unique_ptr<real_vault_test::Model> model;
    std::unique_ptr<app::AppController> controller;
    QStringList toasts;
    cloud::CloudSeams saved;

    void SetUp() override
    {
        RealVault::SetUp();
        ASSERT_TRUE(standIn.started());
        kit::buildTheme();
        kit::applyAppearance(kit::Brightness::dark);
        // The dialogs appear at once, so a screenshot shows them whole.
        kit::Motion::setReduced(true);
        model = open();
        controller = std::make_unique<app::AppController>(model->data);
        saved = cloud::cloudSeams();
        cloud::cloudSeams().toast = [this](QWidget *, QString text) { toasts << text; };
        cloud::CloudRefresh::instance().reset();
    }
    void TearDown() override
    {
        cloud::cloudSeams() = saved;
        kit::Motion::setReduced(false);
        controller.reset();
        model.reset();
        RealVault::TearDown();
    }
    std::shared_ptr<vault::HostGroup> cloudGroup() const
    {
        for (const auto &g : model->data.groups)
            if (g->cloud) return g;
        return nullptr;
    }
    void type(const QString &key, const QString &text)
    {
        auto *field = findKey<kit::Field>(key);
        ASSERT_TRUE(field) << key.toStdString();
        field->editor()->selectAll();
        QTest::keyClicks(field->editor(), text);
    }
};

TEST_F(CloudSheetTest, ConnectingThroughTheDialogImportsTheServersAndKeepsTheTokenSealed)
{
    standIn.setScenario(hetznerScenario(kTwoServers));
    logged.clear();
    const auto previous = qInstallMessageHandler(keepLog);
    QWidget window;
    window.resize(900, 700);
    window.show();
    auto task = cloud::connectCloudAccount(&window, *controller, QStringLiteral("hetzner"), std::nullopt, std::nullopt);
    ASSERT_TRUE(spinUntil([] { return findKey<kit::PrimaryButton>(QStringLiteral("cloud-connect")) != nullptr; }));
    auto *connect = findKey<kit::PrimaryButton>(QStringLiteral("cloud-connect"));
    EXPECT_FALSE(connect->isEnabled()) << "the token is needed first";
    type(QStringLiteral("cloud-token"), QStringLiteral("wrong-token"));
    EXPECT_TRUE(connect->isEnabled());
    connect->click();
    ASSERT_TRUE(spinUntil(
        [] {
            auto *error = findKey<QLabel>(QStringLiteral("cloud-error"));
            return error && !error->text().isEmpty();
        },
        20000));
    EXPECT_EQ(findKey<QLabel>(QStringLiteral("cloud-error"))->text(),
              QStringLiteral("Hetzner Cloud did not accept the token. Check it, or make a new one."));
    EXPECT_FALSE(connect->busy());
    EXPECT_FALSE(cloudGroup()) << "nothing is stored after a failure";
    type(QStringLiteral("cloud-token"), QStringLiteral("hz-read-0123456789"));
    EXPECT_FALSE(findKey<QLabel>(QStringLiteral("cloud-error"))) << "typing removes the error";
    connect->click();
    awaitTask(std::move(task), 20000);
    qInstallMessageHandler(previous);
    EXPECT_EQ(toasts, QStringList{QStringLiteral("2 servers imported")});
    const auto group = cloudGroup();
    ASSERT_TRUE(group);
    EXPECT_EQ(group->label, QStringLiteral("Hetzner Cloud"));
    ASSERT_EQ(model->data.hosts.size(), 2u);
    EXPECT_EQ(model->data.hosts[1]->label, QStringLiteral("db-1")) << "controls and bidi characters removed";
    EXPECT_EQ(model->data.identity(group->ssh.identityId)->username, QStringLiteral("root"));

    // Stored through the real vault: the token comes back as a reference, and the app logged none.
    ASSERT_TRUE(write(model->data));
    auto reloaded = open();
    std::shared_ptr<vault::HostGroup> stored;
    for (const auto &g : reloaded->data.groups)
        if (g->cloud) stored = g;
    ASSERT_TRUE(stored);
    EXPECT_NE(stored->cloud->token, QStringLiteral("hz-read-0123456789"));
    EXPECT_TRUE(stored->cloud->token.startsWith(QChar(1))) << "a secret reference";
    EXPECT_FALSE(QJsonDocument::fromJson(QByteArray::fromStdString(stored->cloud->toVault().dump()))
                     .toJson()
                     .contains("hz-read"))
        << "the group's stored fields hold no credential text";
    for (const QString &line : logged) EXPECT_FALSE(line.contains(QStringLiteral("hz-read"))) << line.toStdString();

    // The reloaded group refreshes with its sealed token; a change of account keeps it when left blank.
    auto controller2 = std::make_unique<app::AppController>(reloaded->data);
    standIn.setScenario(hetznerScenario(R"({"servers":[{"id":1,"name":"web-1","public_net":{"ipv4":{"ip":"1.2.3.4"}},
        "image":{"os_flavor":"ubuntu","os_version":"22.04"},"labels":{"role":"web"}},{"id":2,"name":"db-1","public_net":{"ipv4":{"ip":"9.9.9.9"}}},
        {"id":3,"name":"cache","public_net":{"ipv4":{"ip":"1.2.3.6"}}}],"meta":{"pagination":{}}})"));
    toasts.clear();
    awaitTask(cloud::refreshCloudGroup(&window, *controller2, stored), 20000);
    EXPECT_EQ(toasts, QStringList{QStringLiteral("Up to date: 1 new, 1 changed, 0 removed")});
    ASSERT_TRUE(spinUntil([] { return !findKey<kit::PrimaryButton>(QStringLiteral("cloud-connect")); }));
    auto edit = cloud::editCloudAccount(&window, *controller2, stored);
    ASSERT_TRUE(spinUntil([] { return findKey<kit::PrimaryButton>(QStringLiteral("cloud-connect")) != nullptr; }));
    auto *save = findKey<kit::PrimaryButton>(QStringLiteral("cloud-connect"));
    EXPECT_TRUE(save->isEnabled()) << "a change may leave every field empty";
    EXPECT_EQ(findKey<kit::Field>(QStringLiteral("cloud-token"))->text(), QString()) << "the secret is never read back";
    save->click();
    awaitTask(std::move(edit), 20000);
    EXPECT_EQ(toasts.last(), QStringLiteral("Up to date: 0 new, 0 changed, 0 removed"));
}

TEST_F(CloudSheetTest, ScreenshotsOfTheDialogsDarkAndLight)
{
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::applyAppearance(brightness);
        const QString suffix = brightness == kit::Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        QWidget window;
        window.resize(900, 760);
        window.setPalette(QApplication::palette());
        window.show();
        // The AWS account dialog, into a shared vault, with "more" open.
        std::optional<QString> shared = QStringLiteral("team-vault");
        auto task = cloud::connectCloudAccount(&window, *controller, QStringLiteral("aws"), std::nullopt, shared);
        ASSERT_TRUE(spinUntil([] { return findKey<kit::PrimaryButton>(QStringLiteral("cloud-connect")) != nullptr; }));
        EXPECT_TRUE(findKey<QLabel>(QStringLiteral("cloud-shared-note")))
            << "the vault's members can use the credential";
        type(QStringLiteral("cloud-field-accessKeyId"), QStringLiteral("AKIDEXAMPLE"));
        EXPECT_FALSE(findKey<kit::PrimaryButton>(QStringLiteral("cloud-connect"))->isEnabled());
        type(QStringLiteral("cloud-field-secretAccessKey"), QStringLiteral("  "));
        EXPECT_FALSE(findKey<kit::PrimaryButton>(QStringLiteral("cloud-connect"))->isEnabled())
            << "white space is blank";
        type(QStringLiteral("cloud-field-secretAccessKey"), QStringLiteral("secret"));
        EXPECT_TRUE(findKey<kit::PrimaryButton>(QStringLiteral("cloud-connect"))->isEnabled())
            << "the regions may stay empty";
        // Folded, the bar names what lies behind it; open, the fields show and it names what changed.
        auto *moreBar = findKey<forms::FormMoreBar>(QStringLiteral("cloud-more"));
        ASSERT_TRUE(moreBar);
        EXPECT_EQ(moreBar->title(), QStringLiteral("Show more"));
        EXPECT_EQ(moreBar->summaryText(), QStringLiteral("Regions, private addresses, default user, tag"));
        EXPECT_FALSE(findKey<QWidget>(QStringLiteral("cloud-private")));
        QTest::mouseClick(moreBar, Qt::LeftButton);
        ASSERT_TRUE(spinUntil([] { return findKey<QWidget>(QStringLiteral("cloud-private")) != nullptr; }));
        type(QStringLiteral("cloud-user"), QStringLiteral("admin"));
        ASSERT_TRUE(spinUntil([] {
            auto *bar = findKey<forms::FormMoreBar>(QStringLiteral("cloud-more"));
            return bar && bar->title() == QStringLiteral("Show less");
        }));
        QTest::mouseClick(findKey<forms::FormMoreBar>(QStringLiteral("cloud-more")), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([] {
            auto *bar = findKey<forms::FormMoreBar>(QStringLiteral("cloud-more"));
            return bar && bar->summaryText().contains(QStringLiteral("Default user")) &&
                bar->badgeText() == QStringLiteral("1 setting changed");
        }));
        QTest::mouseClick(findKey<forms::FormMoreBar>(QStringLiteral("cloud-more")), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([] { return findKey<QWidget>(QStringLiteral("cloud-private")) != nullptr; }));
        QCoreApplication::processEvents();
        ASSERT_TRUE(window.grab().save(cloudShot(QStringLiteral("cloud-dialog-%1.png").arg(suffix))));
        findKey<kit::FlatButton>(QStringLiteral("cloud-cancel"))->click();
        awaitTask(std::move(task), 10000);
        ASSERT_TRUE(spinUntil([] { return !findKey<kit::PrimaryButton>(QStringLiteral("cloud-connect")); }));
        EXPECT_FALSE(cloudGroup());

        // The import risks: an outside tunnel, agent forwarding and a key file.
        std::vector<vault::ImportRisk> risks{
            {QStringLiteral("web|agent"), vault::ImportRisk::Kind::agent, QStringLiteral("web"), {}, 0},
            {QStringLiteral("web|local|0.0.0.0|8080"), vault::ImportRisk::Kind::forward, QStringLiteral("web"),
             QStringLiteral("0.0.0.0"), 8080},
            {QStringLiteral("web|key|/home/me/.ssh/id_web"), vault::ImportRisk::Kind::keyFile, QStringLiteral("web"),
             QStringLiteral("/home/me/.ssh/id_web"), 0}};
        auto ask = hosts::importSeams().confirmRisks(&window, risks, QStringLiteral("en"));
        ASSERT_TRUE(spinUntil([] { return findKey<QWidget>(QStringLiteral("import-risks-cancel")) != nullptr; }));
        ASSERT_TRUE(window.grab().save(cloudShot(QStringLiteral("import-risks-%1.png").arg(suffix))));
        findKey<kit::FlatButton>(QStringLiteral("import-risks-cancel"))->click();
        EXPECT_FALSE(awaitTask(std::move(ask), 10000));

        // The phone entry: the Vultr form in a phone alert.
        QWidget phone;
        phone.resize(390, 780);
        mobile::Ws::setBrightness(&phone, brightness);
        phone.show();
        const cloud::CloudDialog alert = mobile::cloud::openCloudAlert;
        auto phoneTask = cloud::connectCloudAccount(&phone, *controller, QStringLiteral("vultr"), std::nullopt,
                                                    std::nullopt, alert);
        ASSERT_TRUE(spinUntil([] { return findKey<kit::Field>(QStringLiteral("cloud-token")) != nullptr; }));
        ASSERT_TRUE(phone.grab().save(cloudShot(QStringLiteral("cloud-phone-%1.png").arg(suffix))));
        auto *sheet = findKey<mobile::AlertBox>(QStringLiteral("cloud-sheet"));
        ASSERT_TRUE(sheet);
        sheet->close(false);
        awaitTask(std::move(phoneTask), 10000);
        ASSERT_TRUE(spinUntil([] { return !findKey<kit::Field>(QStringLiteral("cloud-token")); }));
        // The phone's risk question for the same import.
        wire::ImportResult result;
        wire::ImportedHost entry;
        entry.label = "web";
        entry.address = "10.0.0.1";
        entry.forwardAgent = true;
        entry.identityFiles = {"/home/me/.ssh/id_web"};
        result.hosts.push_back(entry);
        auto phoneRisks = mobile::hosts::confirmImportRisks(&phone, result, QStringLiteral("en"));
        ASSERT_TRUE(spinUntil([] { return findKey<mobile::AlertBox>(QStringLiteral("import-risks")) != nullptr; }));
        ASSERT_TRUE(phone.grab().save(cloudShot(QStringLiteral("import-risks-phone-%1.png").arg(suffix))));
        findKey<mobile::AlertBox>(QStringLiteral("import-risks"))->close();
        EXPECT_FALSE(awaitTask(std::move(phoneRisks), 10000));
    }
    kit::applyAppearance(kit::Brightness::dark);
}

} // namespace
