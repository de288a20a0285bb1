// What the phone file screens do with local files without widgets: staging downloads beside the
// system's inbox folder and placing them under free names, previews by file name, and reading a
// picked file within its limit.

#include "data/files/FilePreview.h"
#include "data/files/PickedFile.h"
#include "data/files/SystemInbox.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace files;

namespace {

void touch(const QString &path, const QByteArray &bytes = "x")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(bytes);
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(SystemInbox, StagesOnlyInboxNamesBoundForTheDocumentsFolder)
{
    QTemporaryDir base;
    const QString documents = base.filePath("Documents");
    QDir().mkpath(documents + "/sub");
    struct Case {
        const char *name;
        QString target;
        QStringList names;
        bool staged;
    };
    const Case cases[] = {
        {"an inbox name into the documents folder", documents, {"a.txt", "Inbox"}, true},
        {"case and blanks do not matter", documents + "/", {" INBOX "}, true},
        {"another folder needs no staging", documents + "/sub", {"Inbox"}, false},
        {"other names need none", documents, {"Inboxes", "in box"}, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const auto staging = system_inbox::stageIfInbox(k.target, k.names, documents);
        EXPECT_EQ(staging.has_value(), k.staged);
        if (!staging) continue;
        EXPECT_TRUE(QFileInfo(*staging).isDir());
        EXPECT_EQ(QFileInfo(*staging).absolutePath(), QDir(documents).absolutePath());
        EXPECT_TRUE(QFileInfo(*staging).fileName().startsWith(".quorvane-download-"));
        QDir(*staging).removeRecursively();
    }
}

TEST(SystemInbox, PlacesEntriesUnderFreeNamesAndNeverReplaces)
{
    QTemporaryDir base;
    const QString documents = base.filePath("Documents");
    QDir().mkpath(documents + "/Inbox");
    QDir().mkpath(documents + "/inbox 2");
    touch(documents + "/report.txt", "old");
    touch(documents + "/report 2.txt", "older");
    touch(documents + "/.profile", "mine");
    const auto staging = system_inbox::stageIfInbox(documents, {"Inbox", "report.txt"}, documents);
    ASSERT_TRUE(staging);
    QDir().mkpath(*staging + "/Inbox");
    touch(*staging + "/Inbox/mail.eml");
    touch(*staging + "/report.txt", "new");
    touch(*staging + "/.profile", "theirs");
    touch(*staging + "/notes", "n");
    touch(*staging + "/Inbox/.quorvane-7-1.part", "half");

    EXPECT_TRUE(system_inbox::placeStaged(*staging, documents, documents));
    EXPECT_FALSE(QFileInfo::exists(*staging)) << "the staging folder goes";
    EXPECT_TRUE(QFile::exists(documents + "/Inbox 3/mail.eml"))
        << "the system's name is never taken; Inbox 2 is taken whatever its case";
    EXPECT_TRUE(QFile::exists(documents + "/report 3.txt")) << "the number goes before the extension";
    EXPECT_TRUE(QFile::exists(documents + "/.profile 2")) << "a leading dot starts no extension";
    EXPECT_TRUE(QFile::exists(documents + "/notes"));
    EXPECT_EQ(entries(documents + "/Inbox 3"), QStringList{"mail.eml"}) << "nothing half-written lands";
    QFile old(documents + "/report.txt");
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old") << "what was there stays";
}

TEST(SystemInbox, NoRenamingAnswersFalseAndNumbersFollowTheirRules)
{
    QTemporaryDir base;
    const QString documents = base.filePath("Documents");
    QDir().mkpath(documents);
    QDir().mkpath(base.filePath("staging"));
    touch(base.filePath("staging/a.txt"));
    EXPECT_FALSE(system_inbox::placeStaged(base.filePath("staging"), documents, documents));
    EXPECT_EQ(entries(documents), QStringList{"a.txt"});

    EXPECT_EQ(system_inbox::numberedName("a.tar.gz", 2, false), "a.tar 2.gz");
    EXPECT_EQ(system_inbox::numberedName("photos.d", 4, true), "photos.d 4") << "folders get the number at the end";
    EXPECT_EQ(system_inbox::numberedName("README", 2, false), "README 2");
}

TEST(FilePreview, ByExtension)
{
    struct Case {
        const char *name;
        bool canPreview;
        bool onTap;
    };
    const Case cases[] = {
        {"notes.TXT", true, false},  {"photo.JPG", true, true},  {".png", false, false},   {"README", false, false},
        {"backup.gz", false, false}, {"data.json", true, false}, {"clip.3gp", true, true}, {"a.b.pdf", true, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(file_preview::canPreviewName(k.name), k.canPreview);
        EXPECT_EQ(file_preview::previewsOnTap(k.name), k.onTap);
    }
}

TEST(PickedFile, ReadsUpToTheLimitAndRefusesMore)
{
    QTemporaryDir base;
    touch(base.filePath("exact.txt"), QByteArray(kPickLimit, 'a'));
    touch(base.filePath("over.txt"), QByteArray(kPickLimit + 1, 'a'));
    touch(base.filePath("binary.bin"), QByteArray("\xff\xfe\x00", 3));
    const PickedFile exact = readPickedFile(base.filePath("exact.txt"));
    EXPECT_EQ(exact.name, "exact.txt");
    EXPECT_EQ(exact.text.size(), kPickLimit);
    const auto message = [](const QString &path, qint64 limit) -> std::string {
        try {
            readPickedFile(path, limit);
        } catch (const PickedFileError &error) {
            return error.what();
        }
        return "read";
    };
    EXPECT_EQ(message(base.filePath("over.txt"), kPickLimit), "too large");
    EXPECT_EQ(message(base.filePath("exact.txt"), 262144), "too large") << "the theme import's smaller limit";
    EXPECT_EQ(message(base.filePath("binary.bin"), kPickLimit), "not UTF-8 text");
    EXPECT_NE(message(base.filePath("gone.txt"), kPickLimit), "read");
}
