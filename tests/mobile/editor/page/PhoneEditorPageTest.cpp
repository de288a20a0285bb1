// The phone editor page. The key bar's keys for terminal key bars, as a table; then, over the real
// core library against a throw-away sshd (the file history's local key in a private keyring), the
// page opened through the phone's editor hooks as the file browser opens it: each case edits a
// file on the server, answers the page's questions by tapping them and reads the file back.

#include "mobile/editor/page/PhoneEditorPage.h"
#include "app/editor/code/CodeController.h"
#include "app/editor/code/CodeEditor.h"
#include "app/files/service/EditorHooks.h"
#include "app/kit/Motion.h"
#include "core_api/Zelvik.h"
#include "core_api/modules/Terminal.h"
#include "core_api/modules/Tools.h"
#include "data/DevicePrefs.h"
#include "data/editor/FileHistory.h"
#include "mobile/editor/page/EditorKeys.h"
#include "mobile/editor/versions/DiffPage.h"
#include "mobile/editor/versions/DiffView.h"
#include "mobile/editor/versions/VersionHistoryPage.h"
#include "mobile/editor/versions/VersionPage.h"
#include "mobile/kit/AlertBox.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/Ws.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/sshd/TestSshd.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using testing_support::awaitTask;
using testing_support::spinUntil;

namespace phone_editor_page {

using namespace editor;

TEST(PhoneEditorKeys, TakesTheEditingKeysOfTheTerminalBarAndAddsTheEditorsSymbols)
{
    struct Case {
        const char *what;
        QStringList keyBar;
        QStringList expected;
    };
    const QStringList own{QStringLiteral("sym:="), QStringLiteral("sym:#"), QStringLiteral("sym:{"),
                          QStringLiteral("sym:}"), QStringLiteral("sym:["), QStringLiteral("sym:]"),
                          QStringLiteral("sym:<"), QStringLiteral("sym:>"), QStringLiteral("sym:;")};
    const QStringList defaultRow =
        QStringList{QStringLiteral("esc"),    QStringLiteral("tab"),   QStringLiteral("left"),  QStringLiteral("down"),
                    QStringLiteral("up"),     QStringLiteral("right"), QStringLiteral("sym:|"), QStringLiteral("sym:/"),
                    QStringLiteral("sym:~"),  QStringLiteral("sym:-"), QStringLiteral("sym:_"), QStringLiteral("sym:$"),
                    QStringLiteral("sym:\\"), QStringLiteral("sym::"), QStringLiteral("sym:*"), QStringLiteral("sym:&"),
                    QStringLiteral("sym:\""), QStringLiteral("sym:'")} +
        own;
    const std::vector<Case> cases{
        {"the default bar", appdata::BarKey::defaults(), defaultRow},
        {"no symbol keys",
         {QStringLiteral("esc"), QStringLiteral("tab")},
         QStringList{QStringLiteral("esc"), QStringLiteral("tab")} + own},
        {"a brace of the user's stands once, at the user's place",
         {QStringLiteral("sym:{"), QStringLiteral("home")},
         {QStringLiteral("sym:{"), QStringLiteral("home"), QStringLiteral("sym:="), QStringLiteral("sym:#"),
          QStringLiteral("sym:}"), QStringLiteral("sym:["), QStringLiteral("sym:]"), QStringLiteral("sym:<"),
          QStringLiteral("sym:>"), QStringLiteral("sym:;")}},
        {"no Ctrl, Alt, page, function, custom, command or tmux keys",
         {QStringLiteral("ctrl"), QStringLiteral("alt"), QStringLiteral("pgup"), QStringLiteral("pgdn"),
          QStringLiteral("f1"), QStringLiteral("f12"), QStringLiteral("key:k1"), QStringLiteral("cmd:c1"),
          QStringLiteral("tmux-split"), QStringLiteral("end")},
         QStringList{QStringLiteral("end")} + own},
    };
    for (const Case &c : cases) EXPECT_EQ(mobile::editorKeyIds(c.keyBar), c.expected) << c.what;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

class PhoneEditorLive : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!qEnvironmentVariableIsSet("QV_TEST_KEYRING")) return;
        support = new QTemporaryDir;
        qputenv("QUORVANE_APP_SUPPORT", support->path().toUtf8());
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
        qv::test::TestSshd::Options options;
        options.passwordUser = false;
        sshd = new qv::test::TestSshd(options);
        sshd->start();
        folder = QDir(QString::fromStdString(sshd->home())).filePath(QStringLiteral("phone-editor"));
        QDir().mkpath(folder);
        connection = connectTo(*sshd);
    }
    // A side connection to the server as the test user, or 0.
    static uint64_t connectTo(qv::test::TestSshd &server)
    {
        const uint64_t id = core::tools::newToolId();
        wire::SshHop hop;
        hop.address = server.address();
        hop.port = server.port();
        hop.username = server.userName();
        hop.auths.push_back(wire::SshAuthKey{server.userPrivateKey(), std::nullopt});
        streams.push_back(core::tools::connectionOpen(id, hop, {}));
        auto connected = std::make_shared<int>(0);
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
    static void TearDownTestSuite()
    {
        if (connection) awaitTask(core::tools::connectionClose(connection), 20000);
        streams.clear();
        delete sshd;
        sshd = nullptr;
        delete support;
        support = nullptr;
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
        ASSERT_NE(connection, 0u) << "the test user did not sign in";
        kit::Motion::setReduced(true);
        appdata::DevicePrefs::shared().keyBar = appdata::BarKey::defaults();
    }
    void TearDown() override
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A file of the test user's with the bytes, opened as the file browser opens it.
    void open(const QString &name, const QByteArray &bytes, kit::Brightness brightness = kit::Brightness::dark,
              bool terminal = true, const QString &in = {}, uint64_t over = 0)
    {
        path = (in.isEmpty() ? folder : in) + QLatin1Char('/') + name;
        writeFile(path, bytes);
        window = std::make_unique<QWidget>();
        window->resize(390, 760);
        mobile::Ws::setBrightness(window.get(), brightness);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        navigator = new mobile::PhoneNavigator;
        column->addWidget(navigator);
        auto *files = new QWidget;
        navigator->push(files);
        window->show();
        QApplication::setActiveWindow(window.get());
        files::EditTarget target;
        target.connection = over ? over : connection;
        target.path = path;
        target.hostId = QStringLiteral("host-1");
        target.serverLabel = QStringLiteral("web-1");
        saves = std::make_shared<int>(0);
        closed = std::make_shared<bool>(false);
        auto count = saves;
        std::function<void()> afterSave = [count] { ++*count; };
        std::function<void()> toTerminal;
        if (terminal) toTerminal = [] {};
        [](QWidget *over, files::EditTarget t, std::function<void()> after, std::function<void()> term,
           std::shared_ptr<bool> done) -> QCoro::Task<void> {
            co_await mobile::PhoneEditorPage::open(over, t, after, term, true);
            *done = true;
        }(files, target, afterSave, toTerminal, closed);
        page = qobject_cast<mobile::PhoneEditorPage *>(navigator->top());
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(spinUntil([&] { return page->session().state != EditState::loading; }, 20000));
        settle();
    }
    // Pages popped go as in a running event loop.
    void settle()
    {
        for (int i = 0; i < 8; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    bool pageClosed()
    {
        settle();
        return *closed;
    }
    CodeController &controller() const { return *page->controller(); }
    void type(const QString &text)
    {
        QTextCursor end(controller().document());
        end.movePosition(QTextCursor::End);
        page->codeView()->setTextCursor(end);
        page->codeView()->insertPlainText(text);
        settle();
    }
    template<class W = QWidget> W *shown(const QString &key) const
    {
        for (auto *w : window->findChildren<W *>(key))
            if (w->isVisible()) return w;
        return nullptr;
    }
    QString textOf(const QString &key) const
    {
        auto *block = shown<mobile::TextBlock>(key);
        return block ? block->text() : QString();
    }
    // Waits for a button and taps it.
    void tap(const QString &key)
    {
        ASSERT_TRUE(spinUntil([&] { return shown<QAbstractButton>(key) != nullptr; }, 20000)) << key.toStdString();
        settle();
        shown<QAbstractButton>(key)->click();
        settle();
    }
    void answer(const char *id) { tap(QStringLiteral("editor-choice-") + QLatin1String(id)); }
    // The labels of the question's buttons, in order.
    QStringList questionButtons() const
    {
        QStringList labels;
        for (auto *alert : window->findChildren<mobile::AlertBox *>(QStringLiteral("editor-choice")))
            if (alert->isVisible())
                for (const auto &action : alert->actions()) labels << action.key + QLatin1Char('=') + action.label;
        return labels;
    }
    void waitForQuestion()
    {
        ASSERT_TRUE(spinUntil([&] { return !questionButtons().isEmpty(); }, 20000));
        settle();
    }
    void screenshot(const QString &name)
    {
        settle();
        EXPECT_TRUE(window->grab().save(QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name)));
    }

    static inline QTemporaryDir *support = nullptr;
    static inline qv::test::TestSshd *sshd = nullptr;
    static inline std::vector<core::EventStream<wire::TerminalEvent>> streams;
    static inline uint64_t connection = 0;
    static inline QString folder;
    QString path;
    std::unique_ptr<QWidget> window;
    mobile::PhoneNavigator *navigator = nullptr;
    mobile::PhoneEditorPage *page = nullptr;
    std::shared_ptr<int> saves;
    std::shared_ptr<bool> closed;
};

TEST_F(PhoneEditorLive, EditsAndSavesWithTheBarFollowingTheText)
{
    open(QStringLiteral("app.conf"), "listen 80;\n");
    ASSERT_EQ(page->session().state, EditState::ready);
    EXPECT_EQ(controller().text(), QStringLiteral("listen 80;\n"));
    EXPECT_EQ(textOf(QStringLiteral("editor-title")), QStringLiteral("app.conf"));
    EXPECT_EQ(textOf(QStringLiteral("editor-server")), QStringLiteral("web-1"));
    EXPECT_EQ(textOf(QStringLiteral("editor-format")), QStringLiteral("UTF-8 · LF"));
    auto *save = shown<QAbstractButton>(QStringLiteral("editor-save"));
    ASSERT_NE(save, nullptr);
    EXPECT_FALSE(save->isEnabled());

    type(QStringLiteral("workers 4;\n"));
    EXPECT_TRUE(page->dirty());
    EXPECT_EQ(textOf(QStringLiteral("editor-dirty")), QStringLiteral("Edited"));
    EXPECT_EQ(shown(QStringLiteral("editor-server")), nullptr);
    EXPECT_TRUE(save->isEnabled());
    screenshot(QStringLiteral("phone-editor-dark.png"));
    // Undoing back to the loaded text: unchanged again.
    page->codeView()->undo();
    settle();
    EXPECT_FALSE(page->dirty());
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(textOf(QStringLiteral("editor-server")), QStringLiteral("web-1"));

    type(QStringLiteral("workers 4;\n"));
    save->click();
    ASSERT_TRUE(spinUntil([&] { return !page->saving(); }, 20000));
    settle();
    EXPECT_EQ(readFile(path), QByteArray("listen 80;\nworkers 4;\n"));
    EXPECT_EQ(*saves, 1);
    EXPECT_FALSE(page->dirty());
    // The undo history stays: undoing the typing makes the file changed again.
    page->codeView()->undo();
    settle();
    EXPECT_TRUE(page->dirty());
}

TEST_F(PhoneEditorLive, LeavingAChangedFileAsksWithTheButtonsReversed)
{
    open(QStringLiteral("leave.conf"), "a\n");
    // Unchanged: Files leaves at once.
    type(QString());
    // Changed: Save (bold), Don't save (destructive), Cancel.
    type(QStringLiteral("b\n"));
    tap(QStringLiteral("editor-close"));
    waitForQuestion();
    EXPECT_EQ(
        questionButtons(),
        (QStringList{QStringLiteral("editor-choice-save=Save"), QStringLiteral("editor-choice-discard=Don't save"),
                     QStringLiteral("editor-choice-cancel=Cancel")}));
    screenshot(QStringLiteral("phone-editor-leave-dark.png"));
    answer("cancel");
    EXPECT_FALSE(*closed);
    EXPECT_EQ(navigator->top(), page);

    // The system's back asks the same; Save leaves once saved.
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Back, Qt::NoModifier);
    QApplication::sendEvent(page, &back);
    waitForQuestion();
    answer("save");
    ASSERT_TRUE(spinUntil([&] { return pageClosed(); }, 20000));
    EXPECT_EQ(readFile(path), QByteArray("a\nb\n"));

    // Don't save leaves the file as it was.
    open(QStringLiteral("leave.conf"), "a\n");
    type(QStringLiteral("c\n"));
    tap(QStringLiteral("editor-close"));
    waitForQuestion();
    answer("discard");
    ASSERT_TRUE(spinUntil([&] { return pageClosed(); }, 20000));
    EXPECT_EQ(readFile(path), QByteArray("a\n"));
    EXPECT_EQ(*saves, 0);
}

TEST_F(PhoneEditorLive, KeyBarStandsOverTheKeyboardWhileTheEditorHasFocus)
{
    open(QStringLiteral("keys.json"), "{\"a\": 1}\n", kit::Brightness::light);
    EXPECT_EQ(page->keyIds().mid(0, 6),
              (QStringList{QStringLiteral("esc"), QStringLiteral("tab"), QStringLiteral("left"), QStringLiteral("down"),
                           QStringLiteral("up"), QStringLiteral("right")}));
    EXPECT_EQ(page->keyIds().size(), 27);
    // No keyboard, or no focus: the status line.
    page->setKeyboardInset(300);
    settle();
    EXPECT_FALSE(page->keyBarShown());
    EXPECT_NE(shown(QStringLiteral("editor-status")), nullptr);
    page->codeView()->setFocus();
    settle();
    ASSERT_TRUE(page->keyBarShown());
    EXPECT_EQ(shown(QStringLiteral("editor-status")), nullptr);
    EXPECT_NE(shown(QStringLiteral("editor-key-bar")), nullptr);
    // Right after opening nothing can be undone.
    auto *undo = shown<QAbstractButton>(QStringLiteral("editor-key-undo"));
    ASSERT_NE(undo, nullptr);
    EXPECT_FALSE(undo->isEnabled());
    screenshot(QStringLiteral("phone-editor-keys-light.png"));

    // ← at the start stays there; a symbol replaces the selection; Tab inserts the file's unit.
    tap(QStringLiteral("editor-key-left"));
    EXPECT_EQ(page->codeView()->textCursor().position(), 0);
    QTextCursor selection(controller().document());
    selection.setPosition(1);
    selection.setPosition(4, QTextCursor::KeepAnchor);
    page->codeView()->setTextCursor(selection);
    tap(QStringLiteral("editor-key-sym-<"));
    EXPECT_EQ(controller().text(), QStringLiteral("{<: 1}\n"));
    EXPECT_TRUE(undo->isEnabled());
    QTextCursor end(controller().document());
    end.setPosition(6);
    page->codeView()->setTextCursor(end);
    tap(QStringLiteral("editor-key-tab"));
    EXPECT_EQ(controller().text(), QStringLiteral("{<: 1}  \n"));
    tap(QStringLiteral("editor-key-undo"));
    EXPECT_EQ(controller().text(), QStringLiteral("{<: 1}\n"));

    // Esc with the find bar open closes it and keeps the keyboard; a second Esc hides it.
    page->openFind();
    settle();
    page->codeView()->setFocus();
    settle();
    tap(QStringLiteral("editor-key-esc"));
    EXPECT_FALSE(page->findOpen());
    EXPECT_TRUE(page->keyBarShown());
    tap(QStringLiteral("editor-key-esc"));
    EXPECT_FALSE(page->keyBarShown());
    EXPECT_NE(shown(QStringLiteral("editor-status")), nullptr);
}

TEST_F(PhoneEditorLive, FindsReplacesAndGoesToALine)
{
    open(QStringLiteral("find.sh"), "#!/bin/sh\necho one\necho two\necho three\n");
    EXPECT_EQ(controller().lang(), Lang::shell);
    page->openFind();
    settle();
    auto *field = shown<QLineEdit>(QStringLiteral("editor-find-field"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(shown(QStringLiteral("editor-replace-field")), nullptr);
    auto *next = shown<QAbstractButton>(QStringLiteral("editor-find-next"));
    EXPECT_FALSE(next->isEnabled());
    EXPECT_EQ(textOf(QStringLiteral("editor-find-count")), QString());
    field->setText(QStringLiteral("nothing"));
    page->search();
    settle();
    EXPECT_EQ(textOf(QStringLiteral("editor-find-count")), QStringLiteral("No matches"));
    field->setText(QStringLiteral("echo"));
    page->search();
    settle();
    EXPECT_EQ(textOf(QStringLiteral("editor-find-count")), QStringLiteral("1 of 3"));
    tap(QStringLiteral("editor-find-next"));
    EXPECT_EQ(textOf(QStringLiteral("editor-find-count")), QStringLiteral("2 of 3"));
    EXPECT_EQ(page->codeView()->textCursor().selectedText(), QStringLiteral("echo"));
    tap(QStringLiteral("editor-replace-toggle"));
    auto *replacement = shown<QLineEdit>(QStringLiteral("editor-replace-field"));
    ASSERT_NE(replacement, nullptr);
    replacement->setText(QStringLiteral("printf"));
    screenshot(QStringLiteral("phone-editor-find-dark.png"));
    tap(QStringLiteral("editor-replace-one"));
    EXPECT_EQ(controller().text(), QStringLiteral("#!/bin/sh\necho one\nprintf two\necho three\n"));
    tap(QStringLiteral("editor-replace-all"));
    EXPECT_EQ(controller().text(), QStringLiteral("#!/bin/sh\nprintf one\nprintf two\nprintf three\n"));
    EXPECT_EQ(textOf(QStringLiteral("editor-find-count")), QStringLiteral("No matches"));
    EXPECT_FALSE(shown<QAbstractButton>(QStringLiteral("editor-replace-all"))->isEnabled());
    // Closed and opened again: the last query, the replace row hidden.
    tap(QStringLiteral("editor-find-close"));
    EXPECT_TRUE(controller().matches().isEmpty());
    page->openFind();
    settle();
    EXPECT_EQ(shown<QLineEdit>(QStringLiteral("editor-find-field"))->text(), QStringLiteral("echo"));
    EXPECT_EQ(shown(QStringLiteral("editor-replace-field")), nullptr);

    // Go to line: 0 is the first, past the end the last, letters nothing.
    struct Case {
        const char *typed;
        int line;
    };
    for (const Case c : {Case{"3", 3}, Case{"0", 1}, Case{"99", 5}, Case{"abc", 5}}) {
        page->goToLine();
        ASSERT_TRUE(spinUntil([&] { return shown<QLineEdit>(QStringLiteral("alert-field")) != nullptr; }));
        shown<QLineEdit>(QStringLiteral("alert-field"))->setText(QString::fromLatin1(c.typed));
        tap(QStringLiteral("alert-accept"));
        EXPECT_EQ(page->codeView()->position(page->codeView()->textCursor().position()).first, c.line) << c.typed;
    }
}

TEST_F(PhoneEditorLive, ConflictIsComparedOnTheDiffPageThenOverwritten)
{
    open(QStringLiteral("conflict.conf"), "one\ntwo\n");
    type(QStringLiteral("mine\n"));
    writeFile(path, "one\ntheirs\n");
    page->save();
    waitForQuestion();
    answer("compare");
    ASSERT_TRUE(spinUntil([&] { return qobject_cast<mobile::DiffPage *>(navigator->top()) != nullptr; }, 20000));
    auto *diff = qobject_cast<mobile::DiffPage *>(navigator->top());
    EXPECT_EQ(diff->heading(), QStringLiteral("Server compared with your text\nOn the server  →  Your text"));
    auto *view = diff->findChild<mobile::DiffView *>();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->hunks().isEmpty());
    screenshot(QStringLiteral("phone-editor-diff-dark.png"));
    navigator->pop();
    settle();
    waitForQuestion();
    answer("overwrite");
    ASSERT_TRUE(spinUntil([&] { return !page->saving(); }, 20000));
    EXPECT_EQ(readFile(path), QByteArray("one\ntwo\nmine\n"));
    // The server's newer content was kept, so it can be brought back.
    const auto versions = awaitTask(page->session().versions(), 20000);
    ASSERT_FALSE(versions.isEmpty());
    EXPECT_EQ(awaitTask(page->session().versionText(versions.first()), 20000), QStringLiteral("one\ntheirs\n"));
}

TEST_F(PhoneEditorLive, MoreReachesHistoryAndRestoresAVersion)
{
    open(QStringLiteral("history.conf"), "first\n", kit::Brightness::light);
    type(QStringLiteral("second\n"));
    page->save();
    ASSERT_TRUE(spinUntil([&] { return !page->saving() && !page->dirty(); }, 20000));
    type(QStringLiteral("unsaved\n"));
    tap(QStringLiteral("editor-more"));
    ASSERT_TRUE(spinUntil([&] { return shown(QStringLiteral("editor-more-history")) != nullptr; }));
    EXPECT_NE(shown(QStringLiteral("editor-more-find")), nullptr);
    EXPECT_NE(shown(QStringLiteral("editor-more-undo")), nullptr);
    EXPECT_EQ(shown(QStringLiteral("editor-more-redo")), nullptr);
    auto *terminal = shown<QAbstractButton>(QStringLiteral("editor-more-terminal"));
    ASSERT_NE(terminal, nullptr);
    EXPECT_EQ(terminal->text(), QStringLiteral("Edit in terminal (vi)"));
    screenshot(QStringLiteral("phone-editor-more-light.png"));
    tap(QStringLiteral("editor-more-history"));
    mobile::VersionHistoryPage *history = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            history = qobject_cast<mobile::VersionHistoryPage *>(navigator->top());
            return history && history->versions().has_value();
        },
        20000));
    ASSERT_EQ(history->versions()->size(), 1);
    const auto version = history->versions()->first();
    tap(QStringLiteral("history-version-") + version.id);
    ASSERT_TRUE(spinUntil([&] { return qobject_cast<mobile::VersionPage *>(navigator->top()) != nullptr; }));
    tap(QStringLiteral("history-restore"));
    // Both pages close, and the editor page asks.
    waitForQuestion();
    EXPECT_EQ(navigator->top(), page);
    answer("restore");
    ASSERT_TRUE(spinUntil([&] { return !page->saving(); }, 20000));
    settle();
    EXPECT_EQ(readFile(path), QByteArray("first\n"));
    EXPECT_EQ(controller().text(), QStringLiteral("first\n"));
    EXPECT_FALSE(page->dirty());
    EXPECT_FALSE(controller().document()->isUndoAvailable());
    EXPECT_EQ(*saves, 2);
}

TEST_F(PhoneEditorLive, AFileThatCannotBeEditedShowsWhyAndOffersOnlyHistory)
{
    open(QStringLiteral("blob.bin"), QByteArray("\x00\x01\x02binary", 9), kit::Brightness::dark, false);
    EXPECT_EQ(page->session().state, EditState::notText);
    EXPECT_NE(shown(QStringLiteral("editor-blocked")), nullptr);
    EXPECT_EQ(shown(QStringLiteral("editor-status")), nullptr);
    screenshot(QStringLiteral("phone-editor-blocked-dark.png"));
    tap(QStringLiteral("editor-more"));
    ASSERT_TRUE(spinUntil([&] { return shown(QStringLiteral("editor-more-history")) != nullptr; }));
    EXPECT_EQ(shown(QStringLiteral("editor-more-find")), nullptr);
    EXPECT_EQ(shown(QStringLiteral("editor-more-terminal")), nullptr);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), &escape);
    settle();
    tap(QStringLiteral("editor-blocked-close"));
    ASSERT_TRUE(spinUntil([&] { return pageClosed(); }, 20000));
}

// The safe write's hidden sibling of a file, while one exists: its size.
std::optional<qint64> siblingSize(const QString &folder, const QString &name)
{
    const QStringList found = QDir(folder).entryList({QLatin1Char('.') + name + QStringLiteral(".qv-*.tmp")},
                                                     QDir::Files | QDir::Hidden);
    if (found.isEmpty()) return std::nullopt;
    return QFileInfo(QDir(folder).filePath(found.first())).size();
}

TEST_F(PhoneEditorLive, AConnectionKilledInTheMiddleOfAWriteLeavesTheFileWholeAndTheTextKept)
{
    // A server of its own, whose file transfers take only the first 1 MiB that the app sends and
    // then hang: a write of 4 MB is sure to stop half-way, with its hidden copy partly written.
    QTemporaryDir tools;
    ASSERT_TRUE(tools.isValid());
    const QString relay = tools.filePath(QStringLiteral("stalling-sftp"));
    {
        QFile script(relay);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // One byte at a time, so that nothing waits in a buffer while the app waits for its answer.
        script.write("#!/bin/sh\n{ dd bs=1 count=1048576 2>/dev/null; sleep 600; } | /usr/lib/openssh/sftp-server\n");
    }
    QFile::setPermissions(relay,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                              QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                              QFileDevice::ExeOther);
    if (!QFileInfo::exists(QStringLiteral("/usr/lib/openssh/sftp-server")))
        GTEST_SKIP() << "needs OpenSSH's sftp-server";
    qv::test::TestSshd::Options options;
    options.passwordUser = false;
    options.sftpSubsystem = relay.toStdString();
    qv::test::TestSshd server(options);
    server.start();
    const uint64_t over = connectTo(server);
    ASSERT_NE(over, 0u);
    const QString in = QDir(QString::fromStdString(server.home())).filePath(QStringLiteral("killed"));
    QDir().mkpath(in);
    // 4 MB in lines, more than the transfer lets through.
    const QByteArray before = QByteArray("server listen 8080; worker_processes 4;\n").repeated(100'000);
    open(QStringLiteral("big.txt"), before, kit::Brightness::dark, true, in, over);
    ASSERT_EQ(page->session().state, EditState::ready) << server.log();
    type(QStringLiteral("b\n"));

    page->save();
    // The hidden copy has bytes in it and grows no more: the server's side of the connection dies.
    qint64 last = -1;
    ASSERT_TRUE(spinUntil(
        [&] {
            const qint64 size = siblingSize(in, QStringLiteral("big.txt")).value_or(-1);
            const bool still = size > 0 && size == last;
            last = size;
            return still;
        },
        60000));
    EXPECT_LT(last, qint64(before.size()));
    server.killSessions();
    ASSERT_TRUE(spinUntil([&] { return !page->saving(); }, 60000));
    settle();
    // The file on the server is the old one, whole.
    EXPECT_EQ(readFile(in + QStringLiteral("/big.txt")), before);
    // The page says it was not saved, and keeps the text, still changed.
    auto *toast = mobile::PhoneToast::current(page);
    ASSERT_NE(toast, nullptr);
    EXPECT_TRUE(toast->request().text.startsWith(QStringLiteral("Not saved: "))) << toast->request().text.toStdString();
    EXPECT_TRUE(page->dirty());
    EXPECT_EQ(controller().text(), QString::fromLatin1(before) + QStringLiteral("b\n"));
    screenshot(QStringLiteral("phone-editor-killed-dark.png"));
}

} // namespace phone_editor_page
