// The version history's whole path over the real core library: a file on a throw-away sshd opened
// for editing over a side connection, saved twice (each save keeps what it replaced in the sealed
// file history, whose local key lives in a private keyring), the kept versions listed on the
// history page, one compared on the version page and restored, and its bytes written back.

#include "core_api/Zelvik.h"
#include "core_api/modules/Terminal.h"
#include "core_api/modules/Tools.h"
#include "data/editor/EditSession.h"
#include "data/editor/FileHistory.h"
#include "mobile/editor/versions/VersionHistoryPage.h"
#include "mobile/editor/versions/VersionPage.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/sshd/TestSshd.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using testing_support::awaitTask;
using testing_support::spinUntil;

namespace versions_live {

using namespace editor;

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(VersionHistoryLive, SavesKeepVersionsThatThePagesListCompareAndRestore)
{
    if (!qEnvironmentVariableIsSet("QV_TEST_KEYRING")) GTEST_SKIP() << "needs the private keyring of with-keyring.sh";
    QTemporaryDir support;
    ASSERT_TRUE(support.isValid());
    qputenv("QUORVANE_APP_SUPPORT", support.path().toUtf8());
    if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());

    qv::test::TestSshd::Options options;
    options.passwordUser = false;
    qv::test::TestSshd sshd(options);
    sshd.start();
    const QString folder = QDir(QString::fromStdString(sshd.home())).filePath(QStringLiteral("versions"));
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/app.conf");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("listen 80;\nworkers 2;\n");
    }

    // The side connection a file page would have opened.
    const uint64_t id = core::tools::newToolId();
    wire::SshHop hop;
    hop.address = sshd.address();
    hop.port = sshd.port();
    hop.username = sshd.userName();
    hop.auths.push_back(wire::SshAuthKey{sshd.userPrivateKey(), std::nullopt});
    auto stream = core::tools::connectionOpen(id, hop, {});
    bool connected = false, closed = false;
    QObject context;
    stream.listen(
        &context,
        [&](const wire::TerminalEvent &event) {
            if (const auto *q = std::get_if<wire::TerminalEventHostKeyRequest>(&event))
                core::terminal::answerHostKey(q->requestId, true);
            if (std::holds_alternative<wire::TerminalEventConnected>(event)) connected = true;
        },
        [&](std::exception_ptr) { closed = true; }, [&] { closed = true; });
    ASSERT_TRUE(spinUntil([&] { return connected || closed; }, 20000));
    ASSERT_TRUE(connected);

    FileHistory history(FileHistoryStore::sealed());
    EditSession session(std::make_shared<RemoteEditBackend>(id), path, false, QStringLiteral("host-1"),
                        QStringLiteral("web-1"), &history);
    awaitTask(session.load(), 20000);
    ASSERT_EQ(session.state, EditState::ready) << session.error.value_or(QString()).toStdString();
    EXPECT_EQ(session.text, QStringLiteral("listen 80;\nworkers 2;\n"));

    for (const char *text : {"listen 80;\nworkers 4;\n", "listen 8080;\nworkers 4;\n"}) {
        const auto [bytes, format] = encodeText(QString::fromLatin1(text), session.nextFormat);
        const SaveResult saved = awaitTask(
            session.saveBytes(bytes, false, SaveWay::replace, QString::fromLatin1(text), format), 20000);
        ASSERT_TRUE(std::holds_alternative<SaveDone>(saved)) << saved.index();
        EXPECT_EQ(readFile(path), QByteArray(text));
    }

    // The history page lists both kept versions, newest first.
    QWidget window;
    window.resize(390, 760);
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto *navigator = new mobile::PhoneNavigator;
    column->addWidget(navigator);
    navigator->push(new QWidget);
    window.show();
    auto chosen = std::make_shared<std::optional<std::optional<FileVersion>>>();
    [](mobile::PhoneNavigator *nav, EditSession *s, auto out) -> QCoro::Task<void> {
        *out = co_await mobile::VersionHistoryPage::open(*nav, *s, s->text, s->fileName(), QStringLiteral("en"));
    }(navigator, &session, chosen);
    auto *page = qobject_cast<mobile::VersionHistoryPage *>(navigator->top());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(spinUntil([&] { return page->versions().has_value() || page->error().has_value(); }, 20000));
    ASSERT_FALSE(page->error().has_value()) << page->error()->toStdString();
    const QList<FileVersion> versions = *page->versions();
    ASSERT_EQ(versions.size(), 2);
    EXPECT_EQ(versions[0].size, 22);
    EXPECT_EQ(page->sizeLine(versions[1]), QStringLiteral("22 B · web-1"));

    // The first file's version: compared with the editor's text, then restored.
    auto *tile = page->findChild<mobile::Tile *>(QStringLiteral("history-version-") + versions[1].id);
    ASSERT_NE(tile, nullptr);
    tile->click();
    auto *versionPage = qobject_cast<mobile::VersionPage *>(navigator->top());
    ASSERT_NE(versionPage, nullptr);
    ASSERT_TRUE(spinUntil([&] { return versionPage->lines().has_value(); }, 20000));
    EXPECT_EQ(versionPage->countsText(), QStringLiteral("Changes: 2 added, 2 removed"));
    versionPage->findChild<QAbstractButton *>(QStringLiteral("history-restore"))->click();
    ASSERT_TRUE(spinUntil([&] { return chosen->has_value(); }));
    ASSERT_TRUE(chosen->value().has_value());
    EXPECT_EQ(chosen->value()->id, versions[1].id);

    EXPECT_TRUE(std::holds_alternative<SaveDone>(awaitTask(session.restore(*chosen->value()), 20000)));
    EXPECT_EQ(readFile(path), QByteArray("listen 80;\nworkers 2;\n"));
    EXPECT_EQ(session.text, QStringLiteral("listen 80;\nworkers 2;\n"));
    // That restore kept the text it replaced as well.
    EXPECT_EQ(awaitTask(session.versions(), 20000).size(), 3);

    awaitTask(core::tools::connectionClose(id), 20000);
    qunsetenv("QUORVANE_APP_SUPPORT");
}

} // namespace versions_live
