// The save flow's questions over a scripted server and a screen that answers from a list: the
// production question once per session, refusals worded with the owner's names, Write in place
// after a folder refusal, the owner question during a restore, a deleted file, and a comparison
// that asks the conflict question again.

#include "data/editor/SaveFlow.h"

#include "tests/data/editor/EditorDoubles.h"
#include "tests/support/AwaitTask.h"

#include <gtest/gtest.h>

namespace editor_flow_test {

using namespace editor;
using namespace editor_doubles;
using testing_support::awaitTask;

struct Question {
    QString title, text;
    QStringList ids;
};

// A screen that answers each question with the next scripted id and records what it was asked.
class ScriptedUi final : public QObject, public EditorUi {
public:
    QStringList answers;
    QList<Question> asked;
    QStringList toasts;
    int productionAsked = 0;
    bool confirmProductionAnswer = true;
    struct Compared {
        QString newText, newLabel, oldText, oldLabel, title;
    };
    QList<Compared> compared;
    files::AccountNames accounts{files::AccountMap{{0, QStringLiteral("root")}, {1000, QStringLiteral("ana")}},
                                 files::AccountMap{{0, QStringLiteral("root")}, {27, QStringLiteral("sudo")}}};

    QObject *guard() override { return this; }
    bool shown() const override { return true; }
    QString language() const override { return QStringLiteral("en"); }
    void toast(const QString &text) override { toasts << text; }
    QCoro::Task<files::AccountNames> names() override
    {
        // A copy: QCoro moves what co_return names, a member too.
        files::AccountNames copy = accounts;
        co_return copy;
    }
    QCoro::Task<std::optional<QString>> choose(QString title, QString text, QList<EditorChoice> choices) override
    {
        QStringList ids;
        for (const auto &c : choices) ids << c.id;
        asked.append({title, text, ids});
        if (answers.isEmpty()) co_return std::nullopt;
        co_return answers.takeFirst();
    }
    QCoro::Task<void> compare(QString newText, QString newLabel, QString oldText, QString oldLabel,
                              QString title) override
    {
        compared.append({newText, newLabel, oldText, oldLabel, title});
        co_return;
    }
    QCoro::Task<bool> confirmProduction(QString, QString, QString, QString) override
    {
        ++productionAsked;
        co_return confirmProductionAnswer;
    }
};

struct FlowFixture {
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    FileHistory history{store};
    std::shared_ptr<ServerFile> server = std::make_shared<ServerFile>();
    std::unique_ptr<EditSession> session;
    ScriptedUi ui;
    int reloads = 0;

    explicit FlowFixture(bool production = false)
    {
        session = std::make_unique<EditSession>(server, QStringLiteral("/etc/app/app.conf"), production,
                                                QStringLiteral("h1"), QStringLiteral("web"), &history);
        awaitTask(session->load());
    }
    SaveEnd save(const QString &text, std::optional<FileVersion> version = {}, bool restoring = false)
    {
        std::function<QCoro::Task<void>()> reload = [this]() -> QCoro::Task<void> {
            ++reloads;
            co_return;
        };
        return awaitTask(saveWithQuestions(*session, text, ui, reload, restoring, version));
    }
};

wire::FileItem item(uint32_t uid, uint32_t gid, uint32_t mode)
{
    wire::FileItem i;
    i.name = "app.conf";
    i.uid = uid;
    i.gid = gid;
    i.mode = mode;
    return i;
}

TEST(SaveFlow, TheProductionQuestionIsAskedOncePerSession)
{
    FlowFixture f(true);
    f.ui.confirmProductionAnswer = false;
    EXPECT_EQ(f.save(QStringLiteral("a\n")), SaveEnd::cancelled);
    EXPECT_EQ(f.server->writes, 0);
    f.ui.confirmProductionAnswer = true;
    EXPECT_EQ(f.save(QStringLiteral("a\n")), SaveEnd::saved);
    EXPECT_EQ(f.save(QStringLiteral("b\n")), SaveEnd::saved);
    EXPECT_EQ(f.ui.productionAsked, 2);
    EXPECT_EQ(f.ui.toasts, (QStringList{QStringLiteral("Saved"), QStringLiteral("Saved")}));
}

TEST(SaveFlow, RefusalsNameTheOwnerAndWriteInPlaceRetriesOnce)
{
    FlowFixture f;
    // The file itself: only Close, worded with names, a mode with non-breaking hyphens.
    f.server->scripted = {wire::EditSavePermissionDenied{}};
    f.session->item = item(0, 27, 0100640);
    EXPECT_EQ(f.save(QStringLiteral("x\n")), SaveEnd::cancelled);
    ASSERT_EQ(f.ui.asked.size(), 1);
    EXPECT_EQ(f.ui.asked[0].ids, QStringList{QStringLiteral("ok")});
    EXPECT_EQ(
        f.ui.asked[0].text,
        QStringLiteral("app.conf belongs to root, group sudo, with permissions rw\u2011r\u2011\u2011\u2011\u2011\u2011 "
                       "(640). Your login cannot write it. To change it, edit it in the terminal with sudo, or "
                       "ask its owner."));

    // The folder: Write in place retries in place; a second refusal offers only Close.
    f.ui.asked.clear();
    f.server->scripted = {wire::EditSaveFolderNotWritable{item(1000, 1000, 0644)}, wire::EditSavePermissionDenied{}};
    f.ui.answers = {QStringLiteral("inplace")};
    EXPECT_EQ(f.save(QStringLiteral("x\n")), SaveEnd::cancelled);
    ASSERT_EQ(f.ui.asked.size(), 2);
    EXPECT_EQ(f.ui.asked[0].ids, (QStringList{QStringLiteral("cancel"), QStringLiteral("inplace")}));
    EXPECT_TRUE(f.ui.asked[0].text.startsWith(QStringLiteral("/etc/app does not let your login add files. app.conf "
                                                             "belongs to ana, group 1000,")))
        << f.ui.asked[0].text.toStdString();
    EXPECT_EQ(f.ui.asked[1].ids, QStringList{QStringLiteral("ok")});
    EXPECT_EQ(f.server->ways.mid(1), (QList<SaveWay>{SaveWay::replace, SaveWay::inPlace}));

    // Answered, the in-place write goes through.
    f.server->scripted = {wire::EditSaveFolderNotWritable{std::nullopt}};
    f.ui.answers = {QStringLiteral("inplace")};
    EXPECT_EQ(f.save(QStringLiteral("y\n")), SaveEnd::saved);
    EXPECT_EQ(f.server->onServer, QByteArray("y\n"));
    EXPECT_EQ(f.server->ways.last(), SaveWay::inPlace);
}

TEST(SaveFlow, ARestoreAnsweredMakeItMineWritesTheVersionsTextInTheCurrentFormat)
{
    FlowFixture f;
    f.server->onServer = "a\r\nb\r\n";
    awaitTask(f.session->load());
    ASSERT_EQ(f.session->nextFormat.lineEnding, LineEnding::crlf);
    const FileVersion version = awaitTask(
        f.history.keep("old\nlf\n", f.session->path, f.session->serverId, f.session->serverLabel));
    f.server->scripted = {wire::EditSaveOwnerWouldChange{0u, 0u}};
    f.ui.answers = {QStringLiteral("mine")};
    EXPECT_EQ(f.save(f.session->text, version, true), SaveEnd::saved);
    EXPECT_EQ(f.ui.asked[0].ids,
              (QStringList{QStringLiteral("cancel"), QStringLiteral("mine"), QStringLiteral("inplace")}));
    EXPECT_EQ(f.ui.asked[0].text.left(26), QStringLiteral("app.conf belongs to root. "));
    EXPECT_EQ(f.server->ways.last(), SaveWay::replaceAnyOwner);
    EXPECT_EQ(f.server->onServer, QByteArray("old\r\nlf\r\n"));
    EXPECT_EQ(f.ui.toasts.last(), QStringLiteral("Version restored"));
}

TEST(SaveFlow, ConflictsOfferWhatIsKnownAndCompareAsksAgain)
{
    FlowFixture f;
    f.server->gone = true;
    EXPECT_EQ(f.save(QStringLiteral("mine\n")), SaveEnd::cancelled);
    EXPECT_EQ(f.ui.asked.last().ids, (QStringList{QStringLiteral("cancel"), QStringLiteral("overwrite")}));
    EXPECT_EQ(f.ui.asked.last().title, QStringLiteral("app.conf changed on the server"));

    f.ui.asked.clear();
    f.server->gone = false;
    f.server->changeThere("theirs\n");
    f.ui.answers = {QStringLiteral("compare"), QStringLiteral("reload")};
    EXPECT_EQ(f.save(QStringLiteral("mine\n")), SaveEnd::reloaded);
    EXPECT_EQ(f.reloads, 1);
    ASSERT_EQ(f.ui.asked.size(), 2);
    EXPECT_EQ(f.ui.asked[0].ids,
              (QStringList{QStringLiteral("cancel"), QStringLiteral("reload"), QStringLiteral("compare"),
                           QStringLiteral("overwrite")}));
    ASSERT_EQ(f.ui.compared.size(), 1);
    EXPECT_EQ(f.ui.compared[0].oldText, QStringLiteral("theirs\n"));
    EXPECT_EQ(f.ui.compared[0].oldLabel, QStringLiteral("On the server"));
    EXPECT_EQ(f.ui.compared[0].newText, QStringLiteral("mine\n"));
    EXPECT_EQ(f.ui.compared[0].title, QStringLiteral("Server compared with your text"));
    EXPECT_EQ(f.server->onServer, QByteArray("theirs\n"));
}

TEST(SaveFlow, ARestoreOverAFileTooLargeIsRefusedWithItsSize)
{
    FlowFixture f;
    f.server->tooLarge = 6'291'456;
    awaitTask(f.session->load());
    const FileVersion version = awaitTask(
        f.history.keep("small\n", f.session->path, f.session->serverId, f.session->serverLabel));
    EXPECT_EQ(f.save(QString(), version, true), SaveEnd::cancelled);
    EXPECT_EQ(f.ui.toasts,
              QStringList{QStringLiteral("Not saved: app.conf is 6.0 MB. The editor opens files up to "
                                         "5 MB; open larger ones in the terminal.")});
    EXPECT_EQ(f.server->writes, 0);
}

} // namespace editor_flow_test
