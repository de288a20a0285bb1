// The phone fingerprints page: titles by port, card keys that always hold the port, the key types,
// a tap that copies, the search, a removal after its question, and a known_hosts file picked by
// the user read through the real core and merged (twice: the second time all already there); the
// empty state; screenshots in a phone frame of each brightness.

#include "mobile/snippets/FingerprintsPage.h"
#include "app/kit/Motion.h"
#include "app/sessions/AppController.h"
#include "core_api/Zelvik.h"
#include "data/vault/AppData.h"
#include "data/vault/KnownHost.h"
#include "data/vault/ListChoices.h"
#include "mobile/files/sheets/FilePick.h"
#include "mobile/kit/PhoneOverlay.h"
#include "mobile/kit/SwipeRow.h"
#include "mobile/kit/Ws.h"
#include "tests/support/AwaitTask.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using mobile::snippets::FingerprintsPage;
using testing_support::awaitTask;

namespace fingerprints_page_test {

class Fingerprints : public testing::Test {
protected:
    void SetUp() override
    {
        kit::Motion::setReduced(true);
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
        vault::ListChoices::set(vault::ListKind::fingerprints(), vault::ItemView::tiles, vault::ItemSort::nameAsc,
                                vault::ItemGroupBy::none);
        window.resize(390, 844);
        use(kit::Brightness::light);
        window.show();
    }
    void TearDown() override { mobile::files::FilePick::panel() = savedPanel; }
    std::shared_ptr<vault::KnownHost> add(const QString &host, int port, const QString &algorithm,
                                          const QString &fingerprint)
    {
        auto known = std::make_shared<vault::KnownHost>();
        known->host = host;
        known->port = port;
        known->algorithm = algorithm;
        known->fingerprint = fingerprint;
        data.knownHosts.push_back(known);
        return known;
    }
    void use(kit::Brightness b)
    {
        mobile::Ws::setBrightness(&window, b);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, mobile::Ws::page.on(b == kit::Brightness::dark));
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        window.update();
    }
    static void settle()
    {
        for (int i = 0; i < 8; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    FingerprintsPage *make()
    {
        page = new FingerprintsPage(*controller, &window);
        page->resize(window.size());
        page->show();
        settle();
        return page;
    }
    template<class W = QWidget> W *find(const QString &name) const
    {
        for (W *w : window.findChildren<W *>(name))
            if (w->isVisibleTo(&window)) return w;
        return nullptr;
    }
    void shoot(const QString &name)
    {
        for (kit::Brightness b : {kit::Brightness::light, kit::Brightness::dark}) {
            use(b);
            page->setQuery(page->query() + QStringLiteral(" "));
            page->setQuery(page->query().trimmed());
            settle();
            const QString file = QStringLiteral(QV_TEST_OUTPUT_DIR "/fingerprints-phone-") + name +
                (b == kit::Brightness::dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
            EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
        }
        use(kit::Brightness::light);
    }

    mobile::files::FilePick::Panel savedPanel = mobile::files::FilePick::panel();
    vault::AppData data;
    std::unique_ptr<app::AppController> controller = std::make_unique<app::AppController>(data);
    QWidget window;
    FingerprintsPage *page = nullptr;
};

TEST_F(Fingerprints, CardsCopySearchAndRemove)
{
    auto web = add("web.example", 22, "ssh-ed25519", "SHA256:abcdefWEB");
    add("db.example", 2222, "ecdsa-sha2-nistp384", "SHA256:ghijklDB");
    add("old.example", 22, "ssh-rsa", "SHA256:mnopOLD");
    make();
    auto *card = find(QStringLiteral("fingerprint-web.example:22"));
    ASSERT_NE(card, nullptr) << "the key holds the port, even 22";
    EXPECT_EQ(card->accessibleName(), QStringLiteral("web.example, Ed25519"));
    ASSERT_NE(find(QStringLiteral("fingerprint-db.example:2222")), nullptr);
    EXPECT_EQ(find(QStringLiteral("fingerprint-db.example:2222"))->accessibleName(),
              QStringLiteral("db.example:2222, ECDSA 384"));
    EXPECT_NE(find(QStringLiteral("fingerprints-footnote")), nullptr);
    shoot(QStringLiteral("list"));

    card = find(QStringLiteral("fingerprint-web.example:22")); // the shots drew the page anew
    ASSERT_NE(card, nullptr);
    QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
    settle();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("SHA256:abcdefWEB"));
    EXPECT_EQ(page->lastMessage(), QStringLiteral("Copied"));

    auto *search = find<QLineEdit>(QStringLiteral("fingerprints-search"));
    ASSERT_NE(search, nullptr);
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("ecdsa 384"));
    settle();
    EXPECT_EQ(find(QStringLiteral("fingerprint-web.example:22")), nullptr);
    EXPECT_NE(find(QStringLiteral("fingerprint-db.example:2222")), nullptr);
    page->setQuery(QStringLiteral("nothing-like-this"));
    settle();
    EXPECT_NE(find(QStringLiteral("fingerprints-no-match")), nullptr);
    page->setQuery(QString());
    settle();

    bool done = false;
    [](FingerprintsPage *p, std::shared_ptr<vault::KnownHost> k, bool &d) -> QCoro::Task<void> {
        co_await p->remove(k);
        d = true;
    }(page, web, done);
    settle();
    auto *overlay = window.findChild<mobile::PhoneOverlay *>();
    ASSERT_NE(overlay, nullptr);
    QTest::mouseClick(overlay->findChild<QWidget *>("confirm-remove"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 2000));
    settle();
    EXPECT_EQ(data.knownHosts.size(), 2u);
    EXPECT_EQ(find(QStringLiteral("fingerprint-web.example:22")), nullptr);
}

// The vault changes beside web.example (a sync brings another key, removes one), and the search
// narrows the list, while the search field has the focus: web.example keeps its card, and the
// field keeps the focus and its text.
TEST_F(Fingerprints, AChangeToAnotherKeyKeepsACardAndTheSearch)
{
    add("web.example", 22, "ssh-ed25519", "SHA256:abcdefWEB");
    auto db = add("db.example", 2222, "ecdsa-sha2-nistp384", "SHA256:ghijklDB");
    make();
    const QPointer<QWidget> card = find(QStringLiteral("fingerprint-web.example:22"));
    auto *search = find<QLineEdit>(QStringLiteral("fingerprints-search"));
    ASSERT_TRUE(card && search);
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("exam"));
    settle();
    const struct {
        const char *name;
        std::function<void()> change;
    } cases[] = {
        {"another key comes",
         [&] {
             add("new.example", 22, "ssh-ed25519", "SHA256:qrstNEW");
             data.changed();
         }},
        {"another key goes", [&] { data.remove(db); }},
    };
    for (const auto &c : cases) {
        c.change();
        settle();
        EXPECT_EQ(find(QStringLiteral("fingerprint-web.example:22")), card.data()) << c.name;
        EXPECT_EQ(QApplication::focusWidget(), search) << c.name;
        EXPECT_EQ(search->text(), QStringLiteral("exam")) << c.name;
    }
    EXPECT_NE(find(QStringLiteral("fingerprint-new.example:22")), nullptr);
    EXPECT_EQ(find(QStringLiteral("fingerprint-db.example:2222")), nullptr);
    QTest::keyClicks(search, QStringLiteral("ple web"));
    settle();
    EXPECT_EQ(find(QStringLiteral("fingerprint-web.example:22")), card.data()) << "typing keeps the card too";
    EXPECT_EQ(find(QStringLiteral("fingerprint-new.example:22")), nullptr);
}

TEST(FingerprintLabels, ThePhonesKeyTypes)
{
    const std::pair<const char *, const char *> types[] = {
        {"ssh-ed25519", "Ed25519"},
        {"sk-ssh-ed25519@openssh.com", "Ed25519"},
        {"ssh-ed448", "Ed448"},
        {"ecdsa-sha2-nistp384", "ECDSA 384"},
        {"sk-ecdsa-sha2-nistp256@openssh.com", "ECDSA 256"},
        {"ecdsa-sha2-nistp256-cert-v01@openssh.com", "ECDSA 256"},
        {"rsa-sha2-512", "RSA"},
        {"ssh-rsa", "RSA"},
        {"ssh-dss", "DSA"},
        {"x-unknown", "x-unknown"},
    };
    for (const auto &[algorithm, label] : types)
        EXPECT_EQ(mobile::snippets::fingerprintAlgorithmLabel(QString::fromLatin1(algorithm)),
                  QString::fromLatin1(label))
            << algorithm;
}

// Grouped by type the sections are titled with the key types; in rows the fingerprint is the
// subtitle; a swipe deletes after the question; the hold menu's rows carry their keys.
TEST_F(Fingerprints, ListChoicesSectionsSwipeAndMenu)
{
    add("web.example", 22, "ssh-ed25519", "SHA256:abcdefWEB");
    add("db.example", 2222, "ecdsa-sha2-nistp384", "SHA256:ghijklDB");
    auto old = add("old.example", 22, "ssh-rsa", "SHA256:mnopOLD");
    vault::ListChoices::set(vault::ListKind::fingerprints(), vault::ItemView::tiles, vault::ItemSort::nameDesc,
                            vault::ItemGroupBy::none);
    make();
    EXPECT_NE(find(QStringLiteral("list-options-fingerprints")), nullptr);
    EXPECT_EQ(page->listed(), (QStringList{"web.example", "old.example", "db.example:2222"}));
    EXPECT_TRUE(page->sectionTitles().isEmpty());

    vault::ListChoices::set(vault::ListKind::fingerprints(), vault::ItemView::list, vault::ItemSort::nameAsc,
                            vault::ItemGroupBy::type);
    page->rebuildNow();
    settle();
    EXPECT_EQ(page->sectionTitles(), (QStringList{"ECDSA 384", "Ed25519", "RSA"}));
    EXPECT_NE(find(QStringLiteral("list-section-fingerprints-RSA")), nullptr);
    shoot(QStringLiteral("grouped"));

    page->menu(old);
    settle();
    EXPECT_NE(find(QStringLiteral("fingerprint-menu-copy")), nullptr);
    EXPECT_NE(find(QStringLiteral("fingerprint-menu-delete")), nullptr);
    QTest::mouseClick(find(QStringLiteral("sheet-cancel")), Qt::LeftButton);
    settle();

    auto *swipe = window.findChild<mobile::SwipeRow *>(QStringLiteral("fingerprint-swipe-old.example:22"));
    ASSERT_NE(swipe, nullptr);
    swipe->dragStart();
    swipe->dragUpdate(-240);
    swipe->dragEnd(0);
    settle();
    auto *swipeDelete = window.findChild<QWidget *>(QStringLiteral("fingerprint-delete-old.example:22"));
    ASSERT_NE(swipeDelete, nullptr);
    QTest::mouseClick(swipeDelete, Qt::LeftButton, {}, swipeDelete->rect().center());
    settle();
    auto *overlay = window.findChild<mobile::PhoneOverlay *>();
    ASSERT_NE(overlay, nullptr);
    QTest::mouseClick(overlay->findChild<QWidget *>("confirm-remove"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return data.knownHosts.size() == 2; }, 2000));
    vault::ListChoices::set(vault::ListKind::fingerprints(), vault::ItemView::tiles, vault::ItemSort::nameAsc,
                            vault::ItemGroupBy::none);
}

TEST_F(Fingerprints, AnImportedFileThroughTheCoreAndTheEmptyState)
{
    make();
    EXPECT_NE(find(QStringLiteral("fingerprints-empty-import")), nullptr);
    EXPECT_EQ(find(QStringLiteral("fingerprints-search")), nullptr) << "no search without entries";
    shoot(QStringLiteral("empty"));

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("known_hosts"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("alpha.example ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIOMqqnkVzrm0SdG6UOoqKLsabgH5C9okWi0dh2l9GKJl\n"
               "[beta.example]:2222 ssh-ed25519 "
               "AAAAC3NzaC1lZDI1NTE5AAAAIHVMbxn7d0lJ6R0LDyK6yQyYVqaNg3iIYKMbUVBGDGqq\n");
    file.close();
    mobile::files::FilePick::panel() = [path](QWidget *, bool) -> QCoro::Task<QStringList> {
        co_return QStringList{path};
    };
    awaitTask(page->importFile());
    settle();
    EXPECT_EQ(data.knownHosts.size(), 2u) << page->lastMessage().toStdString();
    EXPECT_EQ(page->lastMessage(), QStringLiteral("2 fingerprints added, 0 already there"));
    EXPECT_NE(find(QStringLiteral("fingerprint-beta.example:2222")), nullptr);
    awaitTask(page->importFile());
    EXPECT_EQ(data.knownHosts.size(), 2u);
    EXPECT_TRUE(page->lastMessage().contains(QStringLiteral("2 already there"))) << page->lastMessage().toStdString();
    shoot(QStringLiteral("imported"));

    // A file the core cannot read imports nothing and says why.
    mobile::files::FilePick::panel() = [](QWidget *, bool) -> QCoro::Task<QStringList> {
        co_return QStringList{QStringLiteral("/nonexistent/known_hosts")};
    };
    [](FingerprintsPage *p) -> QCoro::Task<void> { co_await p->importFile(); }(page);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return page->lastMessage().startsWith(QStringLiteral("Nothing was imported: ")); }, 5000))
        << page->lastMessage().toStdString();
    EXPECT_EQ(data.knownHosts.size(), 2u);
}

} // namespace fingerprints_page_test
