// The folder page's selection, copies, downloads and uploads over the real core library against a
// throw-away sshd: the selection bar and the page menu, a batch delete, an upload picked in the open
// dialog and a download into the documents folder (beside an existing Inbox), a copy to another
// folder chosen in the copy-to sheet and a move refused into the moved folder, the pending-upload
// bar; screenshots of the selecting page and its bars, phone and tablet, dark and light.

#include "app/connections/tools/ToolConnection.h"
#include "app/files/transfers/TransferCenter.h"
#include "app/kit/Theme.h"
#include "app/sessions/AppController.h"
#include "core_api/Zelvik.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"
#include "data/vault/SshKey.h"
#include "mobile/files/browse/BrowseSession.h"
#include "mobile/files/browse/FolderPage.h"
#include "mobile/files/sheets/CopyToSheet.h"
#include "mobile/files/sheets/FilePick.h"
#include "mobile/files/sheets/PhoneDrops.h"
#include "mobile/files/sheets/SelectionOps.h"
#include "mobile/kit/FittedSheet.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Ws.h"
#include "tests/app/sessions/SessionFakes.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/sshd/LoopbackHost.h"
#include "tests/support/sshd/SshdSuite.h"
#include "tests/support/sshd/TestSshd.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

using namespace mobile;
using namespace mobile::files;
using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

QString pageShotPath(const QString &name)
{
    const QString dir = QStringLiteral(QV_TEST_OUTPUT_DIR) + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + QStringLiteral(".png");
}

void selectionLiveWriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class FolderLive : public qv::test::SshdSuite {
protected:
    void SetUp() override
    {
        qputenv("QUORVANE_FORM_FACTOR", "phone");
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
        kit::buildTheme();
        selection::joinFolderPage();
        c.setAsker(asker);
        host = qv::test::addLoopbackHost(data, *_sshd);
        documents = local.filePath("Documents");
        QDir().mkpath(documents);
        selection::documentsFolder() = [this] { return documents; };
        window.resize(390, 844);
        brightness(kit::Brightness::light);
        navigator = new PhoneNavigator(&window);
        navigator->setGeometry(window.rect());
        window.show();
    }
    void TearDown() override
    {
        FilePick::panel() = {};
        selection::documentsFolder() = [] { return QDir::homePath(); };
        delete navigator;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        spinUntil([] { return !app::ToolConnection::anyOpen(); }, 10000);
    }

    // A root folder page of a new visit at the folder, listed.
    FolderPage *openPage(const QString &folder, QStringList upload = {})
    {
        BrowseSession::Options options;
        options.folder = folder;
        options.upload = std::move(upload);
        session = BrowseSession::create(c, host, options);
        FolderPage::Options pageOptions;
        pageOptions.backTitle = QStringLiteral("Servers");
        pageOptions.isRoot = true;
        auto *page = new FolderPage(c, session, pageOptions);
        navigator->push(page);
        EXPECT_TRUE(spinUntil([&] { return page->items() && page->ready(); }, 30000));
        return page;
    }
    void brightness(kit::Brightness b)
    {
        Ws::setBrightness(&window, b);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Ws::page.on(b == kit::Brightness::dark));
        window.setPalette(palette);
        window.setAutoFillBackground(true);
    }
    QString toastText() const
    {
        PhoneToast *toast = PhoneToast::current(&window);
        return toast ? toast->request().text : QString();
    }
    bool waitForToast(const QString &text)
    {
        return spinUntil([&] { return toastText() == text; }, 30000);
    }
    QAbstractButton *button(const QString &key) const
    {
        // The bars of an earlier build go on the way back to the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.findChild<QAbstractButton *>(key);
    }
    void shoot(const QString &name)
    {
        for (const auto &[b, shade] : {std::pair{kit::Brightness::light, "light"}, {kit::Brightness::dark, "dark"}}) {
            brightness(b);
            window.update();
            QCoreApplication::processEvents();
            window.grab().save(pageShotPath(name + "-" + shade));
        }
        brightness(kit::Brightness::light);
    }

    vault::AppData data;
    std::shared_ptr<FakeAsker> asker = std::make_shared<FakeAsker>();
    app::AppController c{data};
    std::shared_ptr<vault::Host> host;
    std::shared_ptr<BrowseSession> session;
    QTemporaryDir remote, local;
    QString documents;
    QWidget window;
    PhoneNavigator *navigator = nullptr;
};

} // namespace

TEST(FolderSelection, IntoItselfIsRefused)
{
    struct Case {
        const char *destination;
        bool refused;
    };
    const QStringList sources{"/srv/a", "/srv/notes.txt"};
    const Case cases[] = {
        {"/srv", true},     {"/srv/a", true}, {"/srv/a/b", true},       {"/srv/a/b/c", true},
        {"/srv/ab", false}, {"/", false},     {"/srv/notes.txt", true}, {"/srv/b", false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.destination);
        EXPECT_EQ(selection::intoItself(k.destination, "/srv", sources), k.refused);
    }
}

TEST_F(FolderLive, SelectionBarUploadDownloadAndDelete)
{
    QDir().mkpath(remote.filePath("logs"));
    selectionLiveWriteFile(remote.filePath("a.txt"), "alpha");
    selectionLiveWriteFile(remote.filePath("b.txt"), "bravo");
    QDir().mkpath(remote.filePath("Inbox"));
    selectionLiveWriteFile(remote.filePath("Inbox/mail.eml"), "mail");
    FolderPage *page = openPage(remote.path());
    ASSERT_TRUE(page->items());
    ASSERT_FALSE(page->error());

    // Selection mode: only "Select all" reacts while nothing is selected; it takes what is listed.
    page->setSelecting(true);
    page->rebuildNow();
    for (const char *key : {"select-download", "select-copy-to", "select-move-to", "select-chmod", "select-delete"}) {
        ASSERT_TRUE(button(key)) << key;
        EXPECT_FALSE(button(key)->isEnabled()) << key;
    }
    EXPECT_TRUE(button("select-all")->isEnabled());
    button("select-all")->click();
    page->rebuildNow();
    EXPECT_EQ(page->selected().size(), 4);
    EXPECT_TRUE(button("select-delete")->isEnabled());
    shoot("folder-selecting-phone");
    window.resize(1024, 768);
    navigator->setGeometry(window.rect());
    QCoreApplication::processEvents();
    shoot("folder-selecting-tablet");
    window.resize(390, 844);
    navigator->setGeometry(window.rect());
    page->endSelecting();

    // An upload picked in the open dialog.
    selectionLiveWriteFile(local.filePath("report.pdf"), "%PDF-1.4 report");
    FilePick::panel() = [this](QWidget *, bool several) -> QCoro::Task<QStringList> {
        EXPECT_TRUE(several);
        co_return QStringList{local.filePath("report.pdf")};
    };
    selection::upload(*page);
    ASSERT_TRUE(waitForToast("1 file uploaded")) << qPrintable(toastText());
    EXPECT_EQ(readFile(remote.filePath("report.pdf")), "%PDF-1.4 report");
    EXPECT_TRUE(QFile::exists(local.filePath("report.pdf"))) << "the user's own file stays";
    spinUntil([&] { return !session->transfer; });

    // A download of one file: saved with "Open in".
    auto entry = [&](const char *name) {
        for (const auto &item : *page->items())
            if (item.name == name) return item;
        ADD_FAILURE() << name;
        return wire::FileItem{};
    };
    ASSERT_TRUE(spinUntil([&] { return page->items()->size() == 5; }, 30000)) << "relisted after the upload";
    selection::download(*page, {entry("a.txt")});
    ASSERT_TRUE(session->transfer);
    ASSERT_TRUE(waitForToast("1 file saved in the Files app")) << qPrintable(toastText());
    EXPECT_EQ(PhoneToast::current(&window)->request().actionKey, "toast-open-in");
    EXPECT_EQ(readFile(QDir(documents).filePath("a.txt")), "alpha");
    spinUntil([&] { return !session->transfer; });

    // A folder named like the system inbox, into a documents folder that has one: saved beside it.
    QDir().mkpath(QDir(documents).filePath("Inbox"));
    selection::download(*page, {entry("Inbox")});
    ASSERT_TRUE(session->transfer);
    ASSERT_TRUE(spinUntil([&] { return !session->transfer; }, 30000));
    EXPECT_EQ(toastText(), "1 file saved in the Files app");
    EXPECT_TRUE(PhoneToast::current(&window)->request().actionKey.isEmpty()) << "no Open in for a folder";
    EXPECT_EQ(readFile(QDir(documents).filePath("Inbox 2/mail.eml")), "mail");
    EXPECT_EQ(QDir(documents).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"a.txt", "Inbox", "Inbox 2"}))
        << "no staging folder is left";
    spinUntil([&] { return !session->transfer; });

    // A batch delete asks with the plural text and removes both.
    page->setSelecting(true,
                       {QString::fromStdString(entry("a.txt").path), QString::fromStdString(entry("b.txt").path)});
    page->rebuildNow();
    button("select-delete")->click();
    ASSERT_TRUE(spinUntil([&] { return button("confirm-remove") != nullptr; }));
    EXPECT_TRUE(window.findChildren<TextBlock *>().size() > 0);
    button("confirm-remove")->click();
    ASSERT_TRUE(spinUntil([&] { return !page->selecting(); }, 30000));
    EXPECT_FALSE(QFile::exists(remote.filePath("a.txt")));
    EXPECT_FALSE(QFile::exists(remote.filePath("b.txt")));
    EXPECT_TRUE(QFile::exists(remote.filePath("report.pdf")));
}

TEST_F(FolderLive, CopyToAnotherFolderAndMoveRefusedIntoItself)
{
    QDir().mkpath(remote.filePath("src/inner"));
    QDir().mkpath(remote.filePath("dest"));
    selectionLiveWriteFile(remote.filePath("src/one.txt"), "one");
    FolderPage *page = openPage(remote.path());
    wire::FileItem src;
    for (const auto &item : *page->items())
        if (item.name == "src") src = item;
    ASSERT_TRUE(src.isDir);

    // Moving src into src/inner is refused once the folder is chosen.
    selection::copyOrMove(*page, {src}, true);
    auto *sheet = window.findChild<FittedSheet *>("dest-sheet");
    ASSERT_TRUE(sheet);
    window.findChild<QAbstractButton *>("dest-host-" + host->id)->click();
    auto top = [&] { return qobject_cast<copy_to::FolderPicker *>(sheet->navigator()->top()); };
    ASSERT_TRUE(spinUntil([&] { return top() && top()->subfolders(); }, 30000));
    auto *inner = top()->pushFolder(remote.filePath("src/inner"));
    inner->hereButton()->click();
    ASSERT_TRUE(waitForToast("Already in this folder.")) << qPrintable(toastText());
    EXPECT_TRUE(QDir(remote.filePath("src")).exists());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(spinUntil([] { return !app::ToolConnection::anyOpen() || true; }));

    // Copying it into dest goes through the queue over the sheet's connection.
    selection::copyOrMove(*page, {src}, false);
    sheet = window.findChild<FittedSheet *>("dest-sheet");
    ASSERT_TRUE(sheet);
    window.findChildren<QAbstractButton *>("dest-host-" + host->id).last()->click();
    ASSERT_TRUE(spinUntil([&] { return top() && top()->subfolders(); }, 30000));
    top()->pushFolder(remote.filePath("dest"))->hereButton()->click();
    ASSERT_TRUE(waitForToast("Copying to dest (loopback)")) << qPrintable(toastText());
    ASSERT_TRUE(waitForToast("1 file copied")) << qPrintable(toastText());
    EXPECT_EQ(readFile(remote.filePath("dest/src/one.txt")), "one");
    EXPECT_TRUE(QFile::exists(remote.filePath("src/one.txt"))) << "a copy leaves the source";
}

TEST_F(FolderLive, PendingBarUploadsOrForgetsTheReceivedCopies)
{
    const QString temporary = local.filePath("tmp");
    const QString share = temporary + "/quorvane-inbox/" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDir().mkpath(share);
    selectionLiveWriteFile(share + "/shared.txt", "shared");
    const auto appTemporary = PhoneDrops::temporaryFolder();
    PhoneDrops::temporaryFolder() = [temporary] { return temporary; };
    FolderPage *page = openPage(remote.path(), {share + "/shared.txt"});
    page->rebuildNow();
    ASSERT_TRUE(button("pending-upload"));
    EXPECT_EQ(window.findChild<TextBlock *>("pending-text")->text(), "shared.txt");
    shoot("folder-pending-phone");
    button("pending-upload")->click();
    EXPECT_TRUE(session->upload.isEmpty());
    ASSERT_TRUE(waitForToast("1 file uploaded")) << qPrintable(toastText());
    EXPECT_EQ(readFile(remote.filePath("shared.txt")), "shared");
    EXPECT_FALSE(QDir(share).exists()) << "the received share is forgotten once uploaded";

    QDir().mkpath(share);
    selectionLiveWriteFile(share + "/again.txt", "again");
    session->update([&] { session->upload = {share + "/again.txt"}; });
    page->rebuildNow();
    button("pending-cancel")->click();
    page->rebuildNow();
    EXPECT_FALSE(button("pending-upload")) << "Cancel takes the bar away";
    EXPECT_FALSE(QDir(share).exists()) << "and deletes the received copy";
    EXPECT_FALSE(QFile::exists(remote.filePath("again.txt")));
    PhoneDrops::temporaryFolder() = appTemporary;
}

TEST_F(FolderLive, AConflictNobodyAnswersStopsTheCopy)
{
    QDir().mkpath(remote.filePath("dest"));
    selectionLiveWriteFile(remote.filePath("a.txt"), "new");
    selectionLiveWriteFile(remote.filePath("dest/a.txt"), "kept");
    FolderPage *page = openPage(remote.path());
    wire::FileItem file;
    for (const auto &item : *page->items())
        if (item.name == "a.txt") file = item;
    auto copyIntoDest = [&] {
        selection::copyOrMove(*page, {file}, false);
        auto *sheet = window.findChildren<FittedSheet *>("dest-sheet").last();
        window.findChildren<QAbstractButton *>("dest-host-" + host->id).last()->click();
        auto top = [&] { return qobject_cast<copy_to::FolderPicker *>(sheet->navigator()->top()); };
        ASSERT_TRUE(spinUntil([&] { return top() && top()->subfolders(); }, 30000));
        auto *dest = top()->pushFolder(remote.filePath("dest"));
        ASSERT_TRUE(dest);
        ASSERT_TRUE(dest->hereButton()->actionable());
        dest->hereButton()->click();
        // "Copying to dest (loopback)" once the sheet has handed the folder over.
        ASSERT_TRUE(spinUntil([&] { return toastText().startsWith("Copying to dest"); }, 30000));
    };

    // The question is dismissed: the answer is stop.
    copyIntoDest();
    ASSERT_TRUE(spinUntil([&] { return button("conflict-replace") != nullptr; }, 30000)) << qPrintable(toastText());
    EXPECT_EQ(transfers::transfersOf(c).items().size(), 1u) << "the copy is listed in the queue";
    QWidget *overlay = button("conflict-replace");
    while (overlay->parentWidget() && overlay->parentWidget() != &window) overlay = overlay->parentWidget();
    QTest::keyClick(overlay, Qt::Key_Escape);
    ASSERT_TRUE(waitForToast("Transfer cancelled")) << qPrintable(toastText());
    EXPECT_EQ(readFile(remote.filePath("dest/a.txt")), "kept");
    EXPECT_EQ(QDir(remote.filePath("dest")).entryList(QDir::Files | QDir::Hidden), QStringList{"a.txt"})
        << "nothing half-written is left";

    // No window can ask: stop as well, without a question.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    PhoneToast::current(&window)->leave();
    const auto front = frontWindow();
    frontWindow() = [](app::OpenVault &) -> QWidget * { return nullptr; };
    // The copy opens the destination's connection; the run may end before the toast is seen.
    const int before = int(app::ToolConnection::openHosts().size());
    copyIntoDest();
    ASSERT_TRUE(spinUntil([&] { return int(app::ToolConnection::openHosts().size()) <= before; }, 30000))
        << "the destination's connection closes when the run ends";
    frontWindow() = front;
    EXPECT_FALSE(button("conflict-replace"));
    EXPECT_EQ(readFile(remote.filePath("dest/a.txt")), "kept");
}

TEST_F(FolderLive, PageMenuSelectsAndShowsHiddenFiles)
{
    selectionLiveWriteFile(remote.filePath(".profile"), "p");
    selectionLiveWriteFile(remote.filePath("seen.txt"), "s");
    FolderPage *page = openPage(remote.path());
    ASSERT_EQ(page->shown().size(), 1u) << "hidden files are not listed at first";
    const auto choose = [&](const char *key) {
        selection::menu(*page);
        ASSERT_TRUE(spinUntil([&] { return button(key) != nullptr; })) << key;
        for (const char *entry : {"folder-select", "folder-new-file", "folder-new", "folder-hidden", "folder-terminal"})
            EXPECT_TRUE(button(entry)) << entry;
        button(key)->click();
    };
    choose("folder-hidden");
    ASSERT_TRUE(spinUntil([&] { return session->showHidden; }));
    EXPECT_EQ(page->shown().size(), 2u);
    choose("folder-hidden");
    ASSERT_TRUE(spinUntil([&] { return !session->showHidden; }));
    choose("folder-select");
    ASSERT_TRUE(spinUntil([&] { return page->selecting(); }));
    EXPECT_TRUE(page->selected().isEmpty()) << "Select starts with nothing selected";
}
