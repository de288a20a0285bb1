// The file history keeps one content of a file once, an overwrite after a conflict keeps the
// server's newer content, and a restore over a file that was not loaded reads it first.

#include "tests/data/editor/EditorDoubles.h"

#include "tests/support/AwaitTask.h"

#include <gtest/gtest.h>

namespace editor_history_test {

using namespace editor;
using namespace editor_doubles;
using testing_support::awaitTask;

struct SessionFixture {
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    FileHistory history{store};
    std::shared_ptr<ServerFile> server = std::make_shared<ServerFile>();
    EditSession session{server,  QStringLiteral("/etc/app.conf"), false, QStringLiteral("h1"), QStringLiteral("web"),
                        &history};

    SaveResult save(const QString &text, bool force = false)
    {
        return awaitTask(session.saveBytes(text.toUtf8(), force, SaveWay::replace, text, session.nextFormat));
    }
};

TEST(FileHistoryKeeping, IdenticalContentOfOneFileIsKeptOnce)
{
    auto store = std::make_shared<MemoryStore>();
    FileHistory history(store);
    const auto keep = [&](const char *bytes, const char *path, const char *server) {
        return awaitTask(
            history.keep(bytes, QString::fromLatin1(path), QString::fromLatin1(server), QStringLiteral("web")));
    };
    const FileVersion first = keep("a", "/f", "h1");
    EXPECT_EQ(keep("a", "/f", "h1"), first); // a retried save
    EXPECT_EQ(store->kept.size(), 1);
    keep("b", "/f", "h1");
    keep("a", "/f", "h1");  // equal to an older version, not to the newest: kept
    keep("a", "/g", "h1");  // another file
    keep("a", "/f", "h2");  // the same path on another host
    keep("ab", "/f", "h2"); // another size
    EXPECT_EQ(store->keptBytes(), (QList<QByteArray>{"ab", "a", "a", "a", "b", "a"}));
}

TEST(EditSessionSaves, ARetriedSaveKeepsTheReplacedContentOnce)
{
    SessionFixture f;
    awaitTask(f.session.load());
    f.server->gone = true; // the first attempt meets a deleted file, the answer is asked twice
    EXPECT_TRUE(std::holds_alternative<SaveConflict>(f.save(QStringLiteral("mine\n"))));
    EXPECT_TRUE(std::holds_alternative<SaveConflict>(f.save(QStringLiteral("mine\n"))));
    EXPECT_TRUE(std::holds_alternative<SaveDone>(f.save(QStringLiteral("mine\n"), true)));
    EXPECT_EQ(f.store->keptBytes(), (QList<QByteArray>{"v1\n"}));
}

TEST(EditSessionSaves, AnOverwriteAfterAConflictKeepsTheServersNewerContent)
{
    SessionFixture f;
    awaitTask(f.session.load());
    f.server->changeThere("theirs\n");
    const SaveResult conflict = f.save(QStringLiteral("mine\n"));
    ASSERT_TRUE(std::holds_alternative<SaveConflict>(conflict));
    EXPECT_EQ(std::get<SaveConflict>(conflict).serverText, QStringLiteral("theirs\n"));
    EXPECT_TRUE(std::holds_alternative<SaveDone>(f.save(QStringLiteral("mine\n"), true)));
    EXPECT_EQ(f.server->onServer, QByteArray("mine\n"));
    // Newest first: the other person's change, then what this session had loaded.
    EXPECT_EQ(f.store->keptBytes(), (QList<QByteArray>{"theirs\n", "v1\n"}));
    // The next save replaces the session's own text again.
    EXPECT_TRUE(std::holds_alternative<SaveDone>(f.save(QStringLiteral("mine 2\n"))));
    EXPECT_EQ(f.store->keptBytes().first(), QByteArray("mine\n"));
}

TEST(EditSessionSaves, ARestoreOverAFileThatFailedToLoadReadsItFirst)
{
    SessionFixture f;
    f.server->onServer = "kept before\n";
    awaitTask(f.history.keep("old version\n", f.session.path, f.session.serverId, f.session.serverLabel));
    f.server->openError = "Core failure (connection reset)";
    awaitTask(f.session.load());
    ASSERT_EQ(f.session.state, EditState::failed);

    f.server->openError.reset();
    const FileVersion version = awaitTask(f.session.versions()).first();
    EXPECT_TRUE(std::holds_alternative<SaveDone>(awaitTask(f.session.restore(version))));
    EXPECT_EQ(f.server->onServer, QByteArray("old version\n"));
    // What was on the server is in the history, and the write went with the stamp just read.
    EXPECT_EQ(f.store->keptBytes().first(), QByteArray("kept before\n"));
    ASSERT_TRUE(f.server->sentStamps.last().has_value());
    EXPECT_EQ(f.server->sentStamps.last()->field0, 1u);
    EXPECT_EQ(f.session.state, EditState::ready);
    EXPECT_EQ(f.session.text, QStringLiteral("old version\n"));
}

TEST(EditSessionSaves, ARestoreOverAFileTooLargeToOpenIsRefused)
{
    SessionFixture f;
    f.server->tooLarge = 5'242'881;
    awaitTask(f.session.load());
    ASSERT_EQ(f.session.state, EditState::tooLarge);
    awaitTask(f.history.keep("small\n", f.session.path, f.session.serverId, f.session.serverLabel));
    const FileVersion version = awaitTask(f.session.versions()).first();
    const SaveResult result = awaitTask(f.session.restore(version));
    ASSERT_TRUE(std::holds_alternative<SaveFailed>(result));
    EXPECT_EQ(std::get<SaveFailed>(result).reason, SaveFailed::Reason::tooLarge);
    EXPECT_EQ(std::get<SaveFailed>(result).size, 5'242'881);
    EXPECT_EQ(f.server->writes, 0);
    EXPECT_EQ(f.store->kept.size(), 1);
}

} // namespace editor_history_test
