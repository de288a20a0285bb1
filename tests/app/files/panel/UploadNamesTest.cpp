// Upload folders, safe upload names, the pasted-files check and its texts.

#include "data/files/UploadNames.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace appdata;

namespace {

TEST(UploadNames, UploadFolderOfSetting)
{
    const std::pair<const char *, const char *> cases[] = {
        {"  ~/inbox/  ", "~/inbox"},
        {"inbox", "/tmp"},
        {"/srv/\nin", "/tmp"},
        {"", "/tmp"},
        {"   ", "/tmp"},
        {"/", "/"},
        {"~/", "~"},
        {"/srv/in//", "/srv/in"},
        {"~", "~"},
        {"~user/x", "/tmp"},
        {"/srv/in", "/srv/in"},
    };
    for (const auto &[setting, folder] : cases)
        EXPECT_EQ(uploadFolderOf(QString::fromUtf8(setting)), QString::fromUtf8(folder)) << setting;
    EXPECT_EQ(uploadFolderOf(QStringLiteral("/srv") + QChar(0)), QStringLiteral("/tmp"));
}

TEST(UploadNames, SafeNames)
{
    const std::pair<const char *, const char *> cases[] = {
        {"/home/me/Quarterly Report (final).PDF", "Quarterly_Report_final-######.pdf"},
        {"/home/me/.bashrc", "bashrc-######"},
        {"a.b.c.tar.gz", "a.b.c.tar-######.gz"},
        {"archive.verylongextension", "archive.verylongextension-######"},
        {"-rf", "rf-######"},
        {"C:\\Users\\me\\data.JSON", "data-######.json"},
        {"///", "file-######"},
        {"__...--", "file-######"},
        {"été 2024.txt", "t_2024-######.txt"},
        {"$(rm -rf ~).sh", "rm_-rf-######.sh"},
        {"x.t@r", "x-######.tr"},
    };
    static const QRegularExpression suffix(QStringLiteral("-[a-km-np-z2-9]{6}"));
    for (const auto &[path, expected] : cases) {
        const QString name = safeUploadName(QString::fromUtf8(path));
        QString masked = name;
        const QRegularExpressionMatch m = suffix.match(name, name.lastIndexOf(QLatin1Char('-')));
        ASSERT_TRUE(m.hasMatch()) << qPrintable(name);
        masked.replace(m.capturedStart() + 1, 6, QStringLiteral("######"));
        EXPECT_EQ(masked, QString::fromUtf8(expected)) << path;
    }
    EXPECT_EQ(safeUploadName(QString(70, QLatin1Char('a'))).size(), 60 + 7);
    EXPECT_NE(safeUploadName(QStringLiteral("/x/same.log")), safeUploadName(QStringLiteral("/x/same.log")));
}

TEST(UploadNames, PasteForbiddenFolders)
{
    const QStringList folders = pasteForbiddenFolders(QStringLiteral("/home/me"));
    for (const char *folder :
         {"/home/me/.ssh", "/home/me/.gnupg", "/home/me/.local/share/keyrings", "/home/me/.password-store",
          "/home/me/.local/share/Quorvane", "/home/me/.config/Quorvane"})
        EXPECT_TRUE(folders.contains(QString::fromUtf8(folder))) << folder;
}

TEST(UploadNames, PastedFilesInSecretFoldersAreRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path();
    ASSERT_TRUE(QDir(home).mkpath(QStringLiteral(".ssh")));
    ASSERT_TRUE(QDir(home).mkpath(QStringLiteral("Desktop")));
    QFile key(home + QStringLiteral("/.ssh/id_ed25519"));
    ASSERT_TRUE(key.open(QIODevice::WriteOnly));
    key.close();
    QFile note(home + QStringLiteral("/Desktop/note.txt"));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.close();
    ASSERT_TRUE(QFile::link(home + QStringLiteral("/.ssh/id_ed25519"), home + QStringLiteral("/Desktop/key")));
    ASSERT_TRUE(QFile::link(home + QStringLiteral("/.ssh"), home + QStringLiteral("/Desktop/keys")));

    const QStringList paths{
        home + QStringLiteral("/.SSH/id_ed25519"),
        home + QStringLiteral("//.ssh//id_ed25519"),
        home + QStringLiteral("/Desktop/key"),
        home + QStringLiteral("/Desktop/keys/id_ed25519"),
        home + QStringLiteral("/Desktop/../.ssh/id_ed25519"),
        home + QStringLiteral("/.gnupg/private-keys-v1.d/x.key"),
        home + QStringLiteral("/.ssh"),
        home + QStringLiteral("/Desktop/note.txt"),
        home + QStringLiteral("/.sshx/file"),
    };
    const PastedFiles checked = checkPastedFiles(paths, home);
    EXPECT_EQ(checked.refused, paths.mid(0, 7));
    EXPECT_EQ(checked.allowed, paths.mid(7));
}

TEST(UploadNames, PasteFilesTexts)
{
    EXPECT_EQ(pasteFilesText(QStringLiteral("en"), QStringLiteral("refused"),
                             {{QStringLiteral("files"), QStringLiteral("a, b")}}),
              QStringLiteral("Not uploaded: a, b. Files in ~/.ssh, ~/.gnupg, the keyrings, the password store and "
                             "Quorvane’s own folders are never sent from a paste."));
    EXPECT_TRUE(pasteFilesText(QStringLiteral("es_ES"), QStringLiteral("detail")).startsWith(QStringLiteral("Estos")));
    EXPECT_TRUE(pasteFilesText(QStringLiteral("fr-CA"), QStringLiteral("detail")).startsWith(QStringLiteral("Ces")));
    EXPECT_TRUE(pasteFilesText(QStringLiteral("de"), QStringLiteral("detail")).startsWith(QStringLiteral("These")));
}

} // namespace
