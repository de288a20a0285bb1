// The desktop editor panel over the real core library against a throw-away sshd, signed in as
// its password user (not root, so the server's permissions hold): each case opens a file in the
// panel, edits it, saves through the save flow and answers its questions by clicking them.

#include "app/editor/code/CodeController.h"
#include "app/editor/code/CodeEditor.h"
#include "app/editor/panel/DeskEditorTab.h"
#include "app/editor/panel/DiffLinesView.h"
#include "app/editor/panel/EditorPanel.h"
#include "app/editor/panel/OpenEditor.h"
#include "app/editor/panel/VersionDialogs.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Field.h"
#include "app/kit/Motion.h"
#include "app/kit/SystemAppearance.h"
#include "app/kit/T.h"
#include "app/kit/Toast.h"
#include "core_api/Zelvik.h"
#include "core_api/modules/Terminal.h"
#include "core_api/modules/Tools.h"
#include "data/editor/FileHistory.h"
#include "terminal/ColourMath.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/sshd/TestSshd.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using testing_support::awaitTask;
using testing_support::spinUntil;

namespace editor_panel_live {

using namespace editor;

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAs(const QString &path, const QByteArray &bytes, uid_t uid, gid_t gid, mode_t mode)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
    file.close();
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), uid, gid), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

void folderAs(const QString &path, uid_t uid, gid_t gid, mode_t mode)
{
    QDir().mkpath(path);
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), uid, gid), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

struct stat statOf(const QString &path)
{
    struct stat st { };
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

class PanelLive : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!qEnvironmentVariableIsSet("QV_TEST_KEYRING")) return;
        support = new QTemporaryDir;
        qputenv("QUORVANE_APP_SUPPORT", support->path().toUtf8());
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
        sshd = new qv::test::TestSshd;
        sshd->start();
        if (!sshd->passwordUser()) return;
        const passwd *account = ::getpwnam(sshd->passwordUser()->name.c_str());
        if (!account) return;
        uid = account->pw_uid;
        gid = account->pw_gid;
        // A folder of the user's, a folder of root's it can only read, and a group-writable one.
        base = QStringLiteral("/tmp/qv-editor-%1").arg(::getpid());
        folderAs(base, 0, 0, 0755);
        folderAs(base + QStringLiteral("/mine"), uid, gid, 0755);
        folderAs(base + QStringLiteral("/roots"), 0, 0, 0755);
        folderAs(base + QStringLiteral("/shared"), 0, gid, 0775);
        connection = connect();
    }
    static void TearDownTestSuite()
    {
        if (!base.isEmpty()) QDir(base).removeRecursively();
        delete sshd;
        sshd = nullptr;
        delete support;
        support = nullptr;
    }
    static uint64_t connect()
    {
        const uint64_t id = core::tools::newToolId();
        wire::SshHop hop;
        hop.address = sshd->address();
        hop.port = sshd->port();
        hop.username = sshd->passwordUser()->name;
        hop.auths.push_back(wire::SshAuthPassword{sshd->passwordUser()->password});
        auto stream = core::tools::connectionOpen(id, hop, {});
        auto connected = std::make_shared<int>(0);
        streams.push_back(std::move(stream));
        streams.back().listen(
            context(),
            [connected](const wire::TerminalEvent &event) {
                if (const auto *q = std::get_if<wire::TerminalEventHostKeyRequest>(&event))
                    core::terminal::answerHostKey(q->requestId, true);
                if (std::holds_alternative<wire::TerminalEventConnected>(event)) *connected = 1;
            },
            [connected](std::exception_ptr) { *connected = -1; }, [connected] { *connected = -1; });
        spinUntil([&] { return *connected != 0; }, 20000);
        return *connected == 1 ? id : 0;
    }
    static QObject *context()
    {
        static QObject object;
        return &object;
    }

    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet("QV_TEST_KEYRING"))
            GTEST_SKIP() << "needs the private keyring of with-keyring.sh";
        if (!sshd || !sshd->passwordUser()) GTEST_SKIP() << (sshd ? sshd->passwordSkipReason() : "no sshd");
        ASSERT_NE(connection, 0u) << "the password user did not sign in";
        kit::Motion::setReduced(true);
        kit::applyAppearance(kit::Brightness::dark);
    }
    void TearDown() override
    {
        tab.reset();
        window.reset();
    }

    // Opens `path` in a panel in a window of its own and waits until it has loaded.
    void open(const QString &path, uint64_t over = 0)
    {
        files::EditTarget target;
        target.connection = over ? over : connection;
        target.path = path;
        target.hostId = QStringLiteral("host-1");
        target.serverLabel = QStringLiteral("web-1");
        tab = DeskEditorTab::open(target);
        window = std::make_unique<QWidget>();
        window->resize(980, 620);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(tab->panel());
        window->show();
        ASSERT_TRUE(spinUntil([&] { return session().state != EditState::loading; }, 20000));
        settle();
    }
    DeskEditorTab &desk() const { return static_cast<DeskEditorTab &>(*tab); }
    EditorPanel &panel() const { return *static_cast<EditorPanel *>(tab->panel()); }
    EditSession &session() const { return desk().editor()->session(); }
    CodeController &controller() const { return *desk().editor()->controller(); }
    void settle()
    {
        for (int i = 0; i < 8; ++i) QCoreApplication::processEvents();
    }
    void type(const QString &text)
    {
        QTextCursor end(controller().document());
        end.movePosition(QTextCursor::End);
        panel().codeView()->setTextCursor(end);
        panel().codeView()->insertPlainText(text);
        settle();
    }
    template<class W = QWidget> W *shown(const QString &key) const
    {
        for (auto *w : window->findChildren<W *>(key))
            if (w->isVisible()) return w;
        return nullptr;
    }
    // Waits for the question's button and clicks it.
    void answer(const char *id)
    {
        const QString key = QStringLiteral("editor-choice-") + QLatin1String(id);
        ASSERT_TRUE(spinUntil([&] { return shown<kit::ButtonFrame>(key) != nullptr; }, 20000)) << id;
        settle();
        shown<kit::ButtonFrame>(key)->click();
        settle();
    }
    QStringList offered() const
    {
        QStringList ids;
        for (auto *b : window->findChildren<kit::ButtonFrame *>())
            if (b->isVisible() && b->objectName().startsWith(QStringLiteral("editor-choice-")))
                ids << b->objectName().mid(14);
        return ids;
    }
    QString questionText() const
    {
        auto *text = shown<QLabel>(QStringLiteral("editor-choice-text"));
        // The message is rich text (for its line height), its words escaped.
        return text ? QTextDocumentFragment::fromHtml(text->text()).toPlainText() : QString();
    }
    // Saves and waits for the flow to end (answering nothing).
    QCoro::Task<void> saving() { return panel().save(); }
    void saveAndWait()
    {
        awaitTask(saving(), 30000);
        settle();
    }
    QString toastText() const { return kit::Toast::current() ? kit::Toast::current()->text() : QString(); }
    void screenshot(const QString &name)
    {
        settle();
        for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
            kit::applyAppearance(brightness);
            settle();
            const QString file = name +
                (brightness == kit::Brightness::dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
            EXPECT_TRUE(window->grab().save(QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(file)));
        }
        kit::applyAppearance(kit::Brightness::dark);
    }

    static inline QTemporaryDir *support = nullptr;
    static inline qv::test::TestSshd *sshd = nullptr;
    static inline uid_t uid = 0;
    static inline gid_t gid = 0;
    static inline QString base;
    static inline uint64_t connection = 0;
    static inline std::vector<core::EventStream<wire::TerminalEvent>> streams;
    std::unique_ptr<files::EditorTab> tab;
    std::unique_ptr<QWidget> window;
};

TEST_F(PanelLive, OpensEditsAndSavesKeepingTheMode)
{
    const QString path = base + QStringLiteral("/mine/app.yaml");
    writeAs(path, "server:\n  port: 80\n", uid, gid, 0640);
    open(path);
    ASSERT_EQ(session().state, EditState::ready) << session().error.value_or(QString()).toStdString();
    EXPECT_EQ(controller().lang(), Lang::yaml);
    EXPECT_EQ(shown<QLabel>(QStringLiteral("editor-language"))->text(), QStringLiteral("YAML"));
    EXPECT_EQ(shown<QLabel>(QStringLiteral("editor-line-ending"))->text(), QStringLiteral("LF"));
    EXPECT_EQ(shown(QStringLiteral("editor-dirty")), nullptr);
    EXPECT_FALSE(shown<kit::ButtonFrame>(QStringLiteral("editor-undo"))->isEnabled());
    EXPECT_FALSE(shown<kit::ButtonFrame>(QStringLiteral("editor-save"))->isEnabled());
    type(QStringLiteral("  host: web\n"));
    EXPECT_TRUE(tab->dirty());
    EXPECT_NE(shown(QStringLiteral("editor-dirty")), nullptr);
    screenshot(QStringLiteral("editor-panel"));
    saveAndWait();
    EXPECT_EQ(readFile(path), QByteArray("server:\n  port: 80\n  host: web\n"));
    EXPECT_EQ(statOf(path).st_mode & 07777, 0640u);
    EXPECT_EQ(statOf(path).st_uid, uid);
    EXPECT_FALSE(tab->dirty());
    EXPECT_EQ(toastText(), QStringLiteral("Saved"));
    EXPECT_EQ(shown(QStringLiteral("editor-dirty")), nullptr);
}

TEST_F(PanelLive, AReadOnlyFileInAFolderOfAnotherOffersWriteInPlaceThenOnlyClose)
{
    const QString path = base + QStringLiteral("/roots/hosts");
    writeAs(path, "127.0.0.1 localhost\n", 0, 0, 0644);
    open(path);
    ASSERT_EQ(session().state, EditState::ready);
    type(QStringLiteral("10.0.0.1 db\n"));
    auto flow = saving();
    answer("inplace");
    ASSERT_TRUE(spinUntil([&] { return offered() == QStringList{QStringLiteral("ok")}; }, 20000));
    EXPECT_TRUE(questionText().startsWith(QStringLiteral("hosts belongs to root, group root, with permissions rw")))
        << questionText().toStdString();
    EXPECT_TRUE(questionText().contains(QStringLiteral("(644)"))) << questionText().toStdString();
    answer("ok");
    awaitTask(std::move(flow), 20000);
    EXPECT_EQ(readFile(path), QByteArray("127.0.0.1 localhost\n"));
    EXPECT_TRUE(tab->dirty());
}

TEST_F(PanelLive, AFolderTheLoginCannotWriteSavesInPlace)
{
    const QString path = base + QStringLiteral("/roots/app.conf");
    writeAs(path, "a = 1\n", uid, gid, 0600);
    open(path);
    type(QStringLiteral("b = 2\n"));
    auto flow = saving();
    ASSERT_TRUE(spinUntil([&] { return !offered().isEmpty(); }, 20000));
    EXPECT_EQ(offered(), (QStringList{QStringLiteral("cancel"), QStringLiteral("inplace")}));
    EXPECT_TRUE(questionText().startsWith(base + QStringLiteral("/roots does not let your login add files.")))
        << questionText().toStdString();
    screenshot(QStringLiteral("editor-question"));
    answer("inplace");
    awaitTask(std::move(flow), 20000);
    EXPECT_EQ(readFile(path), QByteArray("a = 1\nb = 2\n"));
    EXPECT_EQ(statOf(path).st_uid, uid);
    EXPECT_EQ(statOf(path).st_mode & 07777, 0600u);
}

TEST_F(PanelLive, AnotherUsersFileInAGroupFolderAsksAboutTheOwner)
{
    const struct {
        const char *answer;
        uid_t owner;
    } cases[] = {{"mine", uid}, {"inplace", 0}};
    for (const auto &c : cases) {
        const QString path = base + QStringLiteral("/shared/%1.ini").arg(QLatin1String(c.answer));
        writeAs(path, "[main]\n", 0, gid, 0664);
        open(path);
        type(QStringLiteral("on = yes\n"));
        auto flow = saving();
        ASSERT_TRUE(spinUntil([&] { return !offered().isEmpty(); }, 20000));
        EXPECT_EQ(offered(),
                  (QStringList{QStringLiteral("cancel"), QStringLiteral("mine"), QStringLiteral("inplace")}));
        EXPECT_TRUE(questionText().startsWith(QStringLiteral("%1.ini belongs to root.").arg(QLatin1String(c.answer))))
            << questionText().toStdString();
        answer(c.answer);
        awaitTask(std::move(flow), 20000);
        EXPECT_EQ(readFile(path), QByteArray("[main]\non = yes\n")) << c.answer;
        EXPECT_EQ(statOf(path).st_uid, c.owner) << c.answer;
    }
}

TEST_F(PanelLive, AChangeOnTheServerIsComparedAndOverwrittenKeepingItInTheHistory)
{
    const QString path = base + QStringLiteral("/mine/site.conf");
    writeAs(path, "listen 80;\n", uid, gid, 0644);
    open(path);
    type(QStringLiteral("mine;\n"));
    writeAs(path, "listen 80;\ntheirs;\n", uid, gid, 0644);
    auto flow = saving();
    ASSERT_TRUE(spinUntil([&] { return !offered().isEmpty(); }, 20000));
    EXPECT_EQ(offered(),
              (QStringList{QStringLiteral("cancel"), QStringLiteral("reload"), QStringLiteral("compare"),
                           QStringLiteral("overwrite")}));
    answer("compare");
    ASSERT_TRUE(spinUntil([&] { return shown(QStringLiteral("diff-close")) != nullptr; }, 20000));
    settle();
    auto *diff = shown<DiffLinesView>(QStringLiteral("diff-view"));
    ASSERT_NE(diff, nullptr);
    const DiffCounts counts = diffCounts(diff->hunks().first().lines);
    EXPECT_EQ(counts.added, 1);   // only in the user's text
    EXPECT_EQ(counts.removed, 1); // only on the server
    EXPECT_EQ(shown<QLabel>(QStringLiteral("diff-subtitle"))->text(), QStringLiteral("On the server  →  Your text"));
    screenshot(QStringLiteral("editor-diff-dialog"));
    shown<kit::ButtonFrame>(QStringLiteral("diff-close"))->click();
    answer("overwrite");
    awaitTask(std::move(flow), 20000);
    EXPECT_EQ(readFile(path), QByteArray("listen 80;\nmine;\n"));
    const QList<FileVersion> versions = awaitTask(session().versions(), 20000);
    ASSERT_GE(versions.size(), 2);
    EXPECT_EQ(awaitTask(FileHistory::shared().read(versions[0].id), 20000), QByteArray("listen 80;\ntheirs;\n"));
    EXPECT_EQ(awaitTask(FileHistory::shared().read(versions[1].id), 20000), QByteArray("listen 80;\n"));
}

TEST_F(PanelLive, ADeletedFileOffersOnlyOverwriteAndComesBack)
{
    const QString path = base + QStringLiteral("/mine/gone.txt");
    writeAs(path, "one\n", uid, gid, 0644);
    open(path);
    type(QStringLiteral("two\n"));
    QFile::remove(path);
    auto flow = saving();
    ASSERT_TRUE(spinUntil([&] { return !offered().isEmpty(); }, 20000));
    EXPECT_EQ(offered(), (QStringList{QStringLiteral("cancel"), QStringLiteral("overwrite")}));
    answer("overwrite");
    awaitTask(std::move(flow), 20000);
    EXPECT_EQ(readFile(path), QByteArray("one\ntwo\n"));
}

TEST_F(PanelLive, ASymbolicLinkIsEditedThroughItsTarget)
{
    const QString target = base + QStringLiteral("/mine/real.sh"), link = base + QStringLiteral("/mine/link.sh");
    writeAs(target, "#!/bin/sh\n", uid, gid, 0755);
    QFile::link(target, link);
    open(link);
    EXPECT_EQ(controller().lang(), Lang::shell);
    type(QStringLiteral("echo hi\n"));
    saveAndWait();
    EXPECT_EQ(readFile(target), QByteArray("#!/bin/sh\necho hi\n"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(statOf(target).st_mode & 07777, 0755u);
}

TEST_F(PanelLive, FilesUpToFiveMebibytesOpenAndOneByteMoreIsRefused)
{
    const QString fits = base + QStringLiteral("/mine/fits.txt"), over = base + QStringLiteral("/mine/over.txt");
    writeAs(fits, QByteArray(5'242'880, 'a'), uid, gid, 0644);
    writeAs(over, QByteArray(5'242'881, 'a'), uid, gid, 0644);
    open(fits);
    EXPECT_EQ(session().state, EditState::ready);
    open(over);
    EXPECT_EQ(session().state, EditState::tooLarge);
    ASSERT_NE(shown(QStringLiteral("editor-blocked")), nullptr);
    EXPECT_EQ(shown(QStringLiteral("editor-save")), nullptr);
    EXPECT_NE(shown(QStringLiteral("editor-history")), nullptr);
    screenshot(QStringLiteral("editor-too-large"));
}

TEST_F(PanelLive, AConnectionGoneBeforeTheSaveLeavesTheFileWhole)
{
    const uint64_t spare = connect();
    ASSERT_NE(spare, 0u);
    const QString path = base + QStringLiteral("/mine/keep.txt");
    writeAs(path, "whole\n", uid, gid, 0644);
    open(path, spare);
    type(QStringLiteral("more\n"));
    awaitTask(core::tools::connectionClose(spare), 20000);
    settle();
    saveAndWait();
    EXPECT_EQ(readFile(path), QByteArray("whole\n"));
    EXPECT_TRUE(toastText().startsWith(QStringLiteral("Not saved: "))) << toastText().toStdString();
    EXPECT_TRUE(tab->dirty());
}

TEST_F(PanelLive, FindReplaceAndGoToLine)
{
    const QString path = base + QStringLiteral("/mine/find.txt");
    writeAs(path, "ABC abc aBc\nline 2\nline 3\n", uid, gid, 0644);
    open(path);
    panel().openFind();
    settle();
    auto *field = shown<QLineEdit>(QStringLiteral("editor-find-field"));
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, QStringLiteral("abc"));
    settle();
    EXPECT_EQ(shown<QLabel>(QStringLiteral("editor-find-count"))->text(), QStringLiteral("1 of 3"));
    panel().step(-1);
    EXPECT_EQ(shown<QLabel>(QStringLiteral("editor-find-count"))->text(), QStringLiteral("3 of 3"));
    EXPECT_EQ(panel().codeView()->textCursor().selectedText(), QStringLiteral("aBc"));
    shown<QLineEdit>(QStringLiteral("editor-replace-field"))->setText(QStringLiteral("x"));
    panel().replaceOne();
    EXPECT_EQ(shown<QLabel>(QStringLiteral("editor-find-count"))->text(), QStringLiteral("1 of 2"));
    screenshot(QStringLiteral("editor-find-bar"));
    ASSERT_EQ(field->actions().size(), 1) << "the search icon at the field's start";
    EXPECT_EQ(field->actions().front()->objectName(), QStringLiteral("editor-find-icon"));
    // Narrow: the replace row under the find row, All ending 40 before the row above does.
    window->resize(560, 620);
    settle();
    const auto at = [&](const char *key) { return shown<QWidget>(QLatin1String(key))->geometry(); };
    EXPECT_EQ(at("editor-replace-field").left(), field->geometry().left());
    EXPECT_GT(at("editor-replace-field").top(), field->geometry().bottom());
    EXPECT_EQ(at("editor-replace-field").right() + 9, at("editor-replace-one").left());
    EXPECT_EQ(at("editor-replace-one").right() + 7, at("editor-replace-all").left());
    EXPECT_EQ(at("editor-replace-all").right() + 40, at("editor-find-close").right());
    screenshot(QStringLiteral("editor-find-bar-narrow"));
    window->resize(980, 620);
    settle();
    panel().replaceEvery();
    EXPECT_EQ(controller().text(), QStringLiteral("x x x\nline 2\nline 3\n"));
    EXPECT_EQ(shown<QLabel>(QStringLiteral("editor-find-count"))->text(), QStringLiteral("No matches"));
    // All in one undo step.
    panel().codeView()->undo();
    EXPECT_EQ(controller().text(), QStringLiteral("ABC abc x\nline 2\nline 3\n"));
    QTest::keyClick(panel().codeView(), Qt::Key_Escape);
    EXPECT_FALSE(panel().findOpen());
    EXPECT_TRUE(controller().matches().isEmpty());

    const std::pair<const char *, int> lines[] = {{" 3 ", 3}, {"0", 1}, {"-4", 1}, {"99", 4}, {"0x2", 2}, {"abc", 2}};
    for (const auto &[typed, line] : lines) {
        auto going = panel().goToLine();
        ASSERT_TRUE(spinUntil([&] { return shown(QStringLiteral("editor-line-go")) != nullptr; }, 5000));
        settle();
        auto *lineField = shown<kit::Field>(QStringLiteral("editor-line-field"));
        lineField->setText(QString::fromLatin1(typed));
        shown<kit::ButtonFrame>(QStringLiteral("editor-line-go"))->click();
        awaitTask(std::move(going), 5000);
        EXPECT_EQ(panel().codeView()->position(panel().codeView()->textCursor().position()).first, line) << typed;
    }
}

TEST_F(PanelLive, TheHistoryListsVersionsAndARestoreWritesOneBack)
{
    const QString path = base + QStringLiteral("/mine/restore.conf");
    writeAs(path, "v = 1\n", uid, gid, 0644);
    open(path);
    type(QStringLiteral("w = 2\n"));
    saveAndWait();
    ASSERT_EQ(readFile(path), QByteArray("v = 1\nw = 2\n"));
    auto running = panel().history();
    ASSERT_TRUE(spinUntil([&] { return shown<HistoryDialog>(QStringLiteral("history-dialog")) != nullptr; }, 5000));
    auto *dialog = shown<HistoryDialog>(QStringLiteral("history-dialog"));
    ASSERT_TRUE(spinUntil([&] { return dialog->counts().has_value() || dialog->error().has_value(); }, 20000));
    settle();
    ASSERT_FALSE(dialog->error().has_value()) << dialog->error()->toStdString();
    EXPECT_EQ(dialog->countsText(), QStringLiteral("Changes: 1 added, 0 removed"));
    screenshot(QStringLiteral("editor-history-dialog"));
    // The chosen row's time, as painted, is readable on the row's fill in both appearances.
    for (const kit::Brightness brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        SCOPED_TRACE(brightness == kit::Brightness::dark ? "dark" : "light");
        kit::applyAppearance(brightness);
        settle();
        auto *row = dialog->findChild<QWidget *>(QStringLiteral("history-version-") + dialog->chosen()->id);
        ASSERT_NE(row, nullptr);
        auto *when = row->findChild<QWidget *>(QStringLiteral("history-version-when"));
        ASSERT_NE(when, nullptr);
        const QImage painted = row->grab().toImage();
        const QColor fill = painted.pixelColor(2, 2);
        const QRect textArea(when->mapTo(row, QPoint(0, 0)), when->size());
        double best = 1;
        for (int y = textArea.top(); y <= textArea.bottom(); ++y)
            for (int x = textArea.left(); x <= textArea.right(); ++x)
                best = std::max(
                    best,
                    terminal::custom_theme::contrast(
                        painted.pixelColor(x * painted.width() / row->width(), y * painted.height() / row->height()),
                        fill));
        EXPECT_GE(best, 4.5) << "on " << fill.name().toStdString();
    }
    kit::applyAppearance(kit::Brightness::dark);
    dialog->restoreButton()->click();
    answer("restore");
    awaitTask(std::move(running), 30000);
    EXPECT_EQ(readFile(path), QByteArray("v = 1\n"));
    EXPECT_EQ(controller().text(), QStringLiteral("v = 1\n"));
    EXPECT_FALSE(tab->dirty());
    EXPECT_FALSE(controller().document()->isUndoAvailable());
    EXPECT_EQ(toastText(), QStringLiteral("Version restored"));
    // The text that was there is kept.
    const QList<FileVersion> versions = awaitTask(session().versions(), 20000);
    EXPECT_EQ(awaitTask(FileHistory::shared().read(versions[0].id), 20000), QByteArray("v = 1\nw = 2\n"));
}

TEST_F(PanelLive, ARestoreOverAFileThatFailedToOpenReadsItFirst)
{
    const QString path = base + QStringLiteral("/mine/later.txt");
    writeAs(path, "first\n", uid, gid, 0644);
    open(path);
    type(QStringLiteral("second\n"));
    saveAndWait();
    // The file is unreadable when opened again: the panel shows why, History still works.
    ::chmod(QFile::encodeName(path).constData(), 0000);
    open(path);
    ASSERT_EQ(session().state, EditState::failed);
    EXPECT_NE(shown(QStringLiteral("editor-blocked")), nullptr);
    ::chmod(QFile::encodeName(path).constData(), 0644);
    auto running = panel().history();
    ASSERT_TRUE(spinUntil([&] { return shown<HistoryDialog>(QStringLiteral("history-dialog")) != nullptr; }, 5000));
    auto *dialog = shown<HistoryDialog>(QStringLiteral("history-dialog"));
    ASSERT_TRUE(spinUntil([&] { return dialog->counts().has_value(); }, 20000));
    dialog->restoreButton()->click();
    answer("restore");
    awaitTask(std::move(running), 30000);
    EXPECT_EQ(readFile(path), QByteArray("first\n"));
    EXPECT_EQ(session().state, EditState::ready);
    EXPECT_EQ(controller().text(), QStringLiteral("first\n"));
    const QList<FileVersion> versions = awaitTask(session().versions(), 20000);
    EXPECT_EQ(awaitTask(FileHistory::shared().read(versions[0].id), 20000), QByteArray("first\nsecond\n"));
}

} // namespace editor_panel_live
