// The desktop known-hosts page: the place and key-type rules as tables; tiles and rows, search by
// every word, grouping by type, the inspector and removal after the question; the import of a
// known_hosts file that real ssh wrote (plain and hashed) through the real core, whose
// fingerprints equal ssh-keygen -lf, merged with a changed key counted apart; screenshots in dark
// and light.

#include "app/knownhosts/KnownHostsPage.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/DeskLists.h"
#include "app/kit/DeskTiles.h"
#include "app/kit/Field.h"
#include "app/kit/KitText.h"
#include "app/kit/Motion.h"
#include "app/kit/SystemAppearance.h"
#include "app/knownhosts/service/KnownHostNames.h"
#include "app/sessions/AppController.h"
#include "core_api/Zelvik.h"
#include "core_api/modules/Tools.h"
#include "data/vault/AppData.h"
#include "data/vault/KnownHost.h"
#include "data/vault/ListChoices.h"
#include "tests/app/snippets/DeskPageShots.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/sshd/TestSshd.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using knownhosts::KnownHostsPage;
using testing_support::awaitTask;
using testing_support::spinUntil;

namespace known_hosts_page_test {

QString outputDir() { return QStringLiteral(QV_TEST_OUTPUT_DIR); }

std::shared_ptr<vault::KnownHost> known(const QString &host, int port, const QString &algorithm, const QString &print)
{
    auto k = std::make_shared<vault::KnownHost>();
    k->host = host;
    k->port = port;
    k->algorithm = algorithm;
    k->fingerprint = print;
    k->openssh = algorithm + QStringLiteral(" AAAAkey");
    return k;
}

TEST(KnownHostRules, PlaceKeyTypeAndTileType)
{
    EXPECT_EQ(knownhosts::knownHostPlace(*known("web", 22, "ssh-ed25519", "")), QStringLiteral("web"));
    EXPECT_EQ(knownhosts::knownHostPlace(*known("web", 2222, "ssh-ed25519", "")), QStringLiteral("web:2222"));
    const std::pair<const char *, const char *> types[] = {
        {"ssh-ed25519", "Ed25519"},
        {"sk-ssh-ed25519@openssh.com", "Ed25519"},
        {"ssh-ed448", "Ed448"},
        {"ecdsa-sha2-nistp521", "ECDSA 521"},
        {"ecdsa-sha2-nistp384", "ECDSA 384"},
        {"sk-ecdsa-sha2-nistp256@openssh.com", "sk-ecdsa-sha2-nistp256@openssh.com"},
        {"ssh-rsa", "RSA"},
        {"rsa-sha2-512", "RSA"},
        {"ssh-dss", "DSA"},
        {"x-unknown", "x-unknown"},
    };
    for (const auto &[algorithm, label] : types)
        EXPECT_EQ(knownhosts::knownHostKeyType(QString::fromLatin1(algorithm)), QString::fromLatin1(label))
            << algorithm;
    const std::pair<const char *, const char *> tiles[] = {
        {"SHA256:abc", "Ed25519 \u00b7 SHA256"},
        {"MD5:aa:bb", "Ed25519 \u00b7 MD5"},
        {"SHA512:x", "Ed25519 \u00b7 SHA512"},
        {"SHA2-512:x", "Ed25519"},
        {"TOOLONGX:x", "Ed25519"},
        {":abc", "Ed25519"},
        {"nocolon", "Ed25519"},
    };
    for (const auto &[print, text] : tiles)
        EXPECT_EQ(knownhosts::knownHostTileType(*known("h", 22, "ssh-ed25519", QString::fromLatin1(print))),
                  QString::fromUtf8(text))
            << print;
    // The tile's fingerprint: the hash alone, breakable anywhere; a long or missing hash name stays.
    const auto spaced = [](const char *plain) {
        QString out;
        for (const QChar c : QString::fromLatin1(plain))
            out += (out.isEmpty() ? QString() : QString(QChar(0x200B))) + c;
        return out;
    };
    const std::pair<const char *, const char *> hashes[] = {
        {"SHA256:abc", "abc"}, {"MD5:aa:bb", "aa:bb"}, {"TOOLONGX:x", "TOOLONGX:x"}, {":abc", ":abc"}, {"ab", "ab"}};
    for (const auto &[print, shown] : hashes)
        EXPECT_EQ(knownhosts::knownHostTileFingerprint(QString::fromLatin1(print)), spaced(shown)) << print;
}

class KnownHostsPageFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        kit::Motion::setReduced(true);
        vault::ListChoices::set(vault::ListKind::fingerprints(), vault::ItemView::tiles, vault::ItemSort::nameAsc,
                                vault::ItemGroupBy::none);
    }
    void TearDown() override { KnownHostsPage::reader() = saved; }
    KnownHostsPage *makePage()
    {
        page = std::make_unique<KnownHostsPage>(KnownHostsPage::Services(controller));
        page->resize(1100, 560);
        page->show();
        QCoreApplication::processEvents();
        return page.get();
    }
    template<class W = QWidget> W *find(const QString &name) { return desk_page_shots::findShown<W>(page.get(), name); }
    void settle()
    {
        spinUntil([] { return false; }, 30);
    }
    void shoot(const QString &name)
    {
        desk_page_shots::shootDarkAndLight(page.get(), outputDir() + QStringLiteral("/fingerprints-") + name,
                                           [this] { settle(); });
    }

    KnownHostsPage::Reader saved = KnownHostsPage::reader();
    vault::AppData data;
    app::AppController controller{data};
    std::unique_ptr<KnownHostsPage> page;
};

TEST_F(KnownHostsPageFixture, EmptyThenTilesRowsSearchGroupingAndTheInspector)
{
    makePage();
    EXPECT_NE(find(QStringLiteral("fingerprints-empty")), nullptr);
    EXPECT_EQ(find(QStringLiteral("fingerprints-search")), nullptr);
    EXPECT_NE(find(QStringLiteral("import-known-hosts")), nullptr);
    shoot(QStringLiteral("empty"));

    auto web = known("web.example", 22, "ssh-ed25519", "SHA256:Zm9vYmFy");
    auto db = known("db.example", 2222, "ssh-rsa", "SHA256:YmF6cXV4");
    auto old = known("old.example", 2222, "ecdsa-sha2-nistp384", "MD5:aa:bb");
    data.knownHosts = {web, db, old};
    data.changed();
    settle();
    auto *tile = find<kit::DeskTile>(QStringLiteral("fingerprint-") + web->id);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->options().title, QStringLiteral("web.example"));
    EXPECT_EQ(tile->options().subtitle, QStringLiteral("Ed25519 \u00b7 SHA256"));
    EXPECT_EQ(find<kit::DeskTile>(QStringLiteral("fingerprint-") + db->id)->options().title,
              QStringLiteral("db.example:2222"));
    shoot(QStringLiteral("tiles"));

    // Both words must occur.
    auto *search = find<kit::DeskSearchField>(QStringLiteral("fingerprints-search"));
    ASSERT_NE(search, nullptr);
    search->field()->editor()->setFocus();
    QTest::keyClicks(search->field()->editor(), QStringLiteral("rsa 2222"));
    settle();
    EXPECT_NE(find(QStringLiteral("fingerprint-") + db->id), nullptr);
    EXPECT_EQ(find(QStringLiteral("fingerprint-") + web->id), nullptr);
    EXPECT_EQ(find(QStringLiteral("fingerprint-") + old->id), nullptr);
    search->field()->editor()->selectAll();
    QTest::keyClick(search->field()->editor(), Qt::Key_Backspace);
    settle();

    // Rows: the port always written, the algorithm as stored.
    vault::ListChoices::set(vault::ListKind::fingerprints(), vault::ItemView::list, vault::ItemSort::nameAsc,
                            vault::ItemGroupBy::type);
    settle();
    EXPECT_EQ(find<kit::ElidedText>(QStringLiteral("fingerprint-place-") + web->id)->text(),
              QStringLiteral("web.example:22"));
    page->open(db);
    settle();
    EXPECT_NE(find(QStringLiteral("fingerprint-inspector-") + db->id), nullptr);
    EXPECT_EQ(find<QLabel>(QStringLiteral("fingerprint-server"))->text(), QStringLiteral("db.example:2222"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("fingerprint-type"))->text(), QStringLiteral("ssh-rsa"));
    shoot(QStringLiteral("rows-inspector"));

    // Selecting another closes the inspector; removing asks, then takes the item out for good.
    page->select(web);
    EXPECT_EQ(page->opened(), nullptr);
    page->open(db);
    settle();
    QWidget *remove = find(QStringLiteral("fingerprint-remove"));
    ASSERT_NE(remove, nullptr);
    QTest::mouseClick(remove, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("confirm-remove")) != nullptr; }));
    QTest::mouseClick(find(QStringLiteral("confirm-remove")), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return data.knownHosts.size() == 2; }));
    settle();
    EXPECT_EQ(page->opened(), nullptr);
    EXPECT_EQ(find(QStringLiteral("fingerprint-") + db->id), nullptr);
}

TEST_F(KnownHostsPageFixture, AFailedImportAddsNothingAndSaysWhy)
{
    KnownHostsPage::reader() = []() -> QCoro::Task<wire::KnownHostsResult> {
        throw std::runtime_error("there is no file /home/me/.ssh/known_hosts");
        co_return {};
    };
    makePage();
    awaitTask(page->importKnownHosts());
    EXPECT_TRUE(page->lastMessage().startsWith(QStringLiteral("Nothing was imported: ")))
        << page->lastMessage().toStdString();
    EXPECT_TRUE(data.knownHosts.empty());
}

// What `ssh-keygen -lf` prints for a file: "bits SHA256:... name (TYPE)" lines, the fingerprints.
std::vector<std::string> keygenPrints(const std::string &file)
{
    const std::string out = file + ".prints";
    EXPECT_EQ(qv::test::TestSshd::runProgram({"/usr/bin/ssh-keygen", "-lf", file}, out), 0);
    QFile text(QString::fromStdString(out));
    EXPECT_TRUE(text.open(QIODevice::ReadOnly));
    std::vector<std::string> prints;
    for (const QByteArray &line : text.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() > 1) prints.push_back(parts[1].toStdString());
    }
    return prints;
}

TEST_F(KnownHostsPageFixture, ImportsWhatRealSshWroteThroughTheCore)
{
    qv::test::TestSshd::Options options;
    options.passwordUser = false;
    qv::test::TestSshd sshd(options);
    sshd.start();
    if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString();
    const std::string key = folder + "/id";
    {
        QFile out(QString::fromStdString(key));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray::fromStdString(sshd.userPrivateKey()));
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    const std::string port = std::to_string(sshd.port());
    // Real ssh trusts the server on first sight and writes the entry, plain or hashed.
    auto connectWith = [&](const std::string &knownHosts, const std::string &hash, const std::string &config,
                           const std::vector<std::string> &target) {
        std::vector<std::string> argv = {"/usr/bin/ssh",
                                         "-F",
                                         config,
                                         "-i",
                                         key,
                                         "-o",
                                         "IdentitiesOnly=yes",
                                         "-o",
                                         "BatchMode=yes",
                                         "-o",
                                         "StrictHostKeyChecking=accept-new",
                                         "-o",
                                         "UserKnownHostsFile=" + knownHosts,
                                         "-o",
                                         "GlobalKnownHostsFile=/dev/null",
                                         "-o",
                                         "HashKnownHosts=" + hash,
                                         "-l",
                                         sshd.userName()};
        argv.insert(argv.end(), target.begin(), target.end());
        argv.push_back("true");
        return qv::test::TestSshd::runProgram(argv, folder + "/ssh.txt");
    };
    QDir().mkpath(QString::fromStdString(folder + "/plain"));
    QDir().mkpath(QString::fromStdString(folder + "/hashed"));
    const std::string plain = folder + "/plain/known_hosts";
    const std::string hashed = folder + "/hashed/known_hosts";
    {
        // The hashed file's names are matched against the client configuration beside it.
        QFile config(QString::fromStdString(folder + "/hashed/config"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(QByteArray::fromStdString("Host qvtest\n  HostName 127.0.0.1\n  Port " + port + "\n"));
    }
    ASSERT_EQ(connectWith(plain, "no", "/dev/null", {"-p", port, "127.0.0.1"}), 0) << sshd.log();
    ASSERT_EQ(connectWith(hashed, "yes", folder + "/hashed/config", {"qvtest"}), 0) << sshd.log();
    QFile hashedText(QString::fromStdString(hashed));
    ASSERT_TRUE(hashedText.open(QIODevice::ReadOnly));
    EXPECT_TRUE(hashedText.readAll().startsWith("|1|")) << "ssh hashed the name";

    for (const std::string &file : {plain, hashed}) {
        const wire::KnownHostsResult result = awaitTask(core::tools::importKnownHosts(file));
        ASSERT_FALSE(result.hosts.empty()) << file;
        const std::vector<std::string> prints = keygenPrints(file);
        QFile written(QString::fromStdString(file));
        written.open(QIODevice::ReadOnly);
        ASSERT_EQ(prints.size(), result.hosts.size()) << file << "\n" << written.readAll().toStdString();
        for (size_t i = 0; i < prints.size(); ++i) {
            EXPECT_EQ(result.hosts[i].fingerprint, prints[i]) << file;
            EXPECT_EQ(result.hosts[i].host, "127.0.0.1") << file;
            EXPECT_EQ(result.hosts[i].port, sshd.port()) << file;
        }
    }

    // Through the page: the first import adds, the second finds them there, and a forged key saved
    // for the same host, port and algorithm is counted apart and kept.
    KnownHostsPage::reader() = [plain] { return core::tools::importKnownHosts(plain); };
    makePage();
    awaitTask(page->importKnownHosts());
    const size_t added = data.knownHosts.size();
    ASSERT_GT(added, 0u);
    EXPECT_TRUE(page->lastMessage().contains(QStringLiteral("added, 0 already there")))
        << page->lastMessage().toStdString();
    awaitTask(page->importKnownHosts());
    EXPECT_EQ(data.knownHosts.size(), added);
    EXPECT_TRUE(page->lastMessage().startsWith(QStringLiteral("0 fingerprints added, ")))
        << page->lastMessage().toStdString();
    data.knownHosts.front()->fingerprint = QStringLiteral("SHA256:forged");
    awaitTask(page->importKnownHosts());
    EXPECT_EQ(data.knownHosts.front()->fingerprint, QStringLiteral("SHA256:forged"));
    EXPECT_TRUE(page->lastMessage().contains(QStringLiteral("1 with a key that differs from the saved one")))
        << page->lastMessage().toStdString();
}

} // namespace known_hosts_page_test
