// Moving or copying items to another vault: the choice of target and mode as a table of cases,
// the desktop dialog and the phone sheet over a vault model, what they carry out, and screenshots
// dark and light.
#include "FakeStore.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/HoverBox.h"
#include "app/kit/Motion.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "app/teams/TransferDialog.h"
#include "data/teams/TransferChoice.h"
#include "data/vault/AppData.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/SheetBar.h"
#include "mobile/kit/Ws.h"
#include "mobile/teams/TransferSheet.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace teams;

namespace {

QString shot(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

void settle()
{
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

vault::VaultRef vaultRef(const char *id, const char *kind, const char *name, const char *role)
{
    return vault::VaultRef{QString::fromLatin1(id),
                           QString::fromLatin1(kind),
                           QString::fromLatin1(name),
                           QString::fromLatin1(role),
                           0,
                           std::nullopt};
}

// A personal vault, the Team vault, a shared vault the user edits and one they only view; a
// login with a password used by two hosts of the personal vault, a host of the view-only vault.
struct Items {
    FakeStore store;
    vault::AppData data{&store};
    std::shared_ptr<vault::Identity> login = std::make_shared<vault::Identity>();
    std::shared_ptr<vault::Host> web = std::make_shared<vault::Host>(), db = std::make_shared<vault::Host>(),
                                 viewed = std::make_shared<vault::Host>();

    Items()
    {
        data.setVaults({vaultRef("me", "personal", "", "Owner"), vaultRef("team", "team_default", "Ops", "Editor"),
                        vaultRef("deploy", "shared", "Deploy keys", "Owner"),
                        vaultRef("audit", "shared", "Audit", "Member")});
        login->username = QStringLiteral("ops");
        login->password = QStringLiteral("hunter2");
        web->address = QStringLiteral("web");
        web->ssh.identityId = login->id;
        db->address = QStringLiteral("db");
        db->ssh.identityId = login->id;
        viewed->address = QStringLiteral("viewed");
        viewed->vaultId = QStringLiteral("audit");
        data.identities = {login};
        data.hosts = {web, db, viewed};
    }
    static vault::TransferSelection hosts(QStringList ids)
    {
        vault::TransferSelection s;
        s.hostIds = std::move(ids);
        return s;
    }
};

QStringList targetIds(const TransferChoice &choice)
{
    QStringList out;
    for (const auto &v : choice.targets()) out << v.id;
    return out;
}

} // namespace

TEST(Transfer, TheChoiceOffersWritableVaultsButTheSourceAndSaysWhatGoesAlong)
{
    Items items;
    const QString en = QStringLiteral("en");
    struct Case {
        const char *name;
        QStringList hosts;
        std::optional<QString> source;
        QStringList targets;
        bool move;
        bool copyOnly;
        std::optional<QString> kept;
    };
    const std::vector<Case> cases = {
        {"personal items",
         {items.web->id},
         std::nullopt,
         {"team", "deploy"},
         true,
         false,
         QStringLiteral("One of these is also used elsewhere: it is copied, so what stays keeps working.")},
        {"both users of the login",
         {items.web->id, items.db->id},
         std::nullopt,
         {"team", "deploy"},
         true,
         false,
         std::nullopt},
        {"a shared vault's item",
         {items.viewed->id},
         QStringLiteral("audit"),
         {"me", "team", "deploy"},
         false,
         true,
         std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TransferChoice choice(items.data, Items::hosts(c.hosts), c.source, en);
        EXPECT_EQ(targetIds(choice), c.targets);
        ASSERT_TRUE(choice.target());
        EXPECT_EQ(choice.target()->id, c.targets.front());
        EXPECT_EQ(choice.move(), c.move);
        EXPECT_EQ(choice.copyOnlyLine().has_value(), c.copyOnly);
        EXPECT_EQ(choice.keptLine(), c.kept);
        EXPECT_EQ(choice.goLabel(), c.move ? QStringLiteral("Move") : QStringLiteral("Copy"));
    }

    // Copying needs no kept line; moving out of a view-only vault is never offered.
    TransferChoice personal(items.data, Items::hosts({items.web->id}), std::nullopt, en);
    EXPECT_EQ(personal.summary(), QStringLiteral("Servers: 1, groups: 0, logins: 1, keys: 0, commands: 0"));
    personal.chooseMove(false);
    EXPECT_FALSE(personal.keptLine());
    EXPECT_EQ(personal.goLabel(), QStringLiteral("Copy"));
    TransferChoice viewed(items.data, Items::hosts({items.viewed->id}), QStringLiteral("audit"), en);
    viewed.chooseMove(true);
    EXPECT_FALSE(viewed.move());
    EXPECT_EQ(*viewed.copyOnlyLine(),
              QStringLiteral("You can only view in Audit: they are copied, and the originals stay there."));

    // The login's password goes along: said for a shared target, not for the personal vault.
    personal.chooseTarget(QStringLiteral("deploy"));
    EXPECT_EQ(personal.secretsLine(),
              QStringLiteral("Passwords or private keys go along: everyone in Deploy keys will be able to use them."));
    viewed.chooseTarget(QStringLiteral("me"));
    EXPECT_FALSE(viewed.secretsLine());

    // More than one kept item takes the counted form; a vault with nothing writable besides the source
    // leaves no target and nothing to carry out.
    auto extra = std::make_shared<vault::Identity>(), third = std::make_shared<vault::Identity>();
    items.data.identities.push_back(extra);
    items.data.identities.push_back(third);
    auto key = std::make_shared<vault::SshKey>();
    items.data.keys.push_back(key);
    extra->keyId = key->id;
    third->keyId = key->id;
    auto other = std::make_shared<vault::Host>();
    other->ssh.identityId = third->id;
    items.data.hosts.push_back(other);
    vault::TransferSelection logins;
    logins.identityIds = {items.login->id, extra->id};
    TransferChoice many(items.data, logins, std::nullopt, en);
    EXPECT_EQ(many.keptLine(),
              QStringLiteral("2 of these are also used elsewhere: they are copied, so what stays keeps working."));
    items.data.setVaults({vaultRef("me", "personal", "", "Owner"), vaultRef("audit", "shared", "Audit", "Member")});
    TransferChoice none(items.data, Items::hosts({items.web->id}), std::nullopt, en);
    EXPECT_TRUE(none.targets().empty());
    EXPECT_FALSE(none.canGo());
    EXPECT_FALSE(none.apply());
    EXPECT_EQ(items.data.hosts.size(), 4u);
}

TEST(Transfer, TheDesktopDialogMovesAndThePhoneSheetCopiesFromAViewOnlyVault)
{
    kit::Motion::setReduced(true);
    Items items;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *form = new TransferForm(items.data, Items::hosts({items.web->id}), std::nullopt, QStringLiteral("en"));
    layout->addWidget(form);
    for (QWidget *action : form->actions()) layout->addWidget(action);
    window.resize(480, 360);
    window.show();
    settle();
    auto *target = window.findChild<kit::Choice *>(QStringLiteral("transfer-target"));
    ASSERT_TRUE(target);
    EXPECT_EQ(target->shownText(), QStringLiteral("Team"));
    EXPECT_TRUE(window.findChild<kit::Choice *>(QStringLiteral("transfer-mode")));
    EXPECT_FALSE(window.findChild<QWidget *>(QStringLiteral("transfer-copy-only")));
    auto *kept = window.findChild<QLabel *>(QStringLiteral("transfer-kept"));
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->isVisible());
    EXPECT_TRUE(window.findChild<QWidget *>(QStringLiteral("transfer-secrets"))->isVisible())
        << "the login's password goes to the Team vault";
    target->setValue(QStringLiteral("deploy"));
    form->chooseTarget(QStringLiteral("deploy"));
    settle();
    EXPECT_EQ(window.findChild<kit::ButtonFrame *>(QStringLiteral("transfer-go"))->objectName(),
              QStringLiteral("transfer-go"));
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        kit::buildTheme();
        settle();
        EXPECT_TRUE(window.grab().save(
            shot(QStringLiteral("transfer-desktop-%1.png")
                     .arg(brightness == kit::Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light")))));
    }
    const QString oldId = items.web->id;
    form->go();
    EXPECT_FALSE(items.data.host(oldId)) << "moved";
    const auto arrived = std::find_if(items.data.hosts.begin(), items.data.hosts.end(),
                                      [](const auto &h) { return h->address == QLatin1String("web"); });
    ASSERT_NE(arrived, items.data.hosts.end());
    EXPECT_EQ((*arrived)->vaultId, QStringLiteral("deploy"));
    EXPECT_TRUE(items.data.identity(items.login->id)) << "the login the staying host uses stays, copied along";

    // The phone sheet for the view-only vault's host: "How" does not react, and "Copy" leaves
    // the original where it is.
    QWidget phone;
    auto *phoneLayout = new QVBoxLayout(&phone);
    phoneLayout->setContentsMargins(0, 0, 0, 0);
    int closed = 0;
    auto *sheet = new TransferSheet(items.data, Items::hosts({items.viewed->id}), QStringLiteral("audit"),
                                    QStringLiteral("en"), [&closed] { ++closed; });
    phoneLayout->addWidget(sheet);
    phone.resize(390, 640);
    phone.show();
    settle();
    EXPECT_TRUE(phone.findChild<QWidget *>(QStringLiteral("transfer-copy-only")));
    sheet->pickMode();
    EXPECT_FALSE(sheet->choice().move());
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        mobile::Ws::setBrightness(&phone, brightness);
        settle();
        EXPECT_TRUE(phone.grab().save(
            shot(QStringLiteral("transfer-phone-%1.png")
                     .arg(brightness == kit::Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light")))));
    }
    const size_t before = items.data.hosts.size();
    sheet->go();
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(items.data.host(items.viewed->id)) << "the original stays in the view-only vault";
    EXPECT_EQ(items.data.hosts.size(), before + 1);
    EXPECT_EQ(items.data.hosts.back()->vaultId, std::nullopt) << "copied into the personal vault, listed first";
}

TEST(Transfer, DoneOnAPhoneOptionPageComesBackToTheSheetWithTheTransferStillToMake)
{
    kit::Motion::setReduced(true);
    Items items;
    QWidget window;
    window.resize(390, 700);
    window.show();
    settle();
    const size_t before = items.data.hosts.size();
    auto showing = showTransferPhone(&window, items.data, QStringLiteral("en"), Items::hosts({items.web->id}),
                                     std::nullopt);
    settle();
    QPointer<mobile::FittedSheet> sheet = window.findChild<mobile::FittedSheet *>();
    ASSERT_TRUE(sheet);
    auto *form = sheet->findChild<TransferSheet *>();
    ASSERT_TRUE(form);
    form->pickMode();
    settle();
    ASSERT_EQ(sheet->navigator()->depth(), 2) << "the How page is open";
    auto *done = sheet->navigator()->top()->findChild<QAbstractButton *>(QStringLiteral("sheet-done"));
    ASSERT_TRUE(done) << "the option page's bar has Done";
    QTest::mouseClick(done, Qt::LeftButton);
    settle();
    ASSERT_TRUE(sheet && !sheet->isClosed()) << "Done closed the sheet without moving anything";
    EXPECT_EQ(sheet->navigator()->depth(), 1) << "back on the page with Move";
    EXPECT_EQ(items.data.hosts.size(), before);
    form->go();
    settle();
    EXPECT_TRUE(!sheet || sheet->isClosed());
    EXPECT_FALSE(items.data.host(items.web->id)) << "moved from there";
}
