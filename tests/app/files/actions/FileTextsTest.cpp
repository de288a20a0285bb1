// The words the file lists show about a file and the pure rules beside them: sizes, dates, modes,
// names made safe to draw, the text tables, the editor's name check and binary names, paths, and
// whether a shell command may have changed files.

#include "l10n/FileTexts.h"
#include "app/files/actions/FileListActions.h"
#include "data/ShellQuote.h"
#include "data/editor/TextDocument.h"
#include "data/files/FolderPaths.h"
#include "l10n/EditorTexts.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace files;

namespace {

TEST(FileTexts, SizesStepBy1024WithOneDecimalRoundedHalfUp)
{
    struct Case {
        const char *language;
        uint64_t bytes;
        const char *text;
    };
    const Case cases[] = {
        {"en", 0, "0 B"},
        {"en", 1023, "1023 B"},
        {"en", 1024, "1.0 KB"},
        {"en", 1280, "1.3 KB"},
        {"en", 1536, "1.5 KB"},
        {"fr", 1536, "1,5 Ko"},
        {"fr", 1023, "1023 o"},
        {"es", 1536, "1,5 KB"},
        {"it", 3 * 1024 * 1024, "3,0 MB"},
        {"en", 1024ull * 1024 * 1024, "1.0 GB"},
        {"fr", 1024ull * 1024 * 1024 * 5 / 2, "2,5 Go"},
        {"en", 2ull * 1024 * 1024 * 1024 * 1024, "2048.0 GB"},
        {"en", UINT64_MAX, "17179869184.0 GB"},
        {"de", 1536, "1.5 KB"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(fileSizeText(QString::fromLatin1(c.language), c.bytes), QString::fromUtf8(c.text));
    }
    EXPECT_EQ(groupedNumber(QStringLiteral("en"), 1536), QStringLiteral("1,536"));
}

TEST(FileTexts, ModesDatesAndNames)
{
    wire::FileItem folder;
    folder.isDir = true;
    folder.mode = 040755;
    EXPECT_EQ(modeText(folder), QStringLiteral("drwxr-xr-x"));
    EXPECT_EQ(modeOctal(folder.mode), QStringLiteral("755"));
    wire::FileItem file;
    EXPECT_EQ(modeText(file), QStringLiteral("----------"));
    EXPECT_EQ(modeOctal(0), QStringLiteral("000"));
    file.mode = 0104755;
    EXPECT_EQ(modeText(file), QStringLiteral("-rwxr-xr-x")) << "set-id bits are not letters";
    EXPECT_EQ(modeOctal(file.mode), QStringLiteral("4755"));
    wire::FileItem link = folder;
    link.isLink = true;
    EXPECT_EQ(modeText(link).front(), QLatin1Char('l')) << "a link to a folder is a link";

    EXPECT_EQ(fileDateText(std::nullopt), QString());
    const QDateTime at(QDate(2024, 3, 5), QTime(14, 7, 59), Qt::LocalTime);
    EXPECT_EQ(fileDateText(at.toSecsSinceEpoch()), QStringLiteral("2024-03-05 14:07"));

    struct Name {
        QString in, out;
    };
    const QChar bad(QChar::ReplacementCharacter);
    const Name names[] = {
        {QStringLiteral("notes.txt"), QStringLiteral("notes.txt")},
        {QStringLiteral("a\nb"), QStringLiteral("a⏎b")},
        {QStringLiteral("a\tb\x1b"), QStringLiteral("a") + bad + QStringLiteral("b") + bad},
        {QStringLiteral("del") + QChar(0x7f), QStringLiteral("del") + bad},
        {QStringLiteral("c1") + QChar(0x9b) + QStringLiteral("31m"),
         QStringLiteral("c1") + bad + QStringLiteral("31m")},
        {QStringLiteral("invoice") + QChar(0x202e) + QStringLiteral("fdp.exe"),
         QStringLiteral("invoice") + bad + QStringLiteral("fdp.exe")},
        {QChar(0x2067) + QStringLiteral("x") + QChar(0x2069), bad + QStringLiteral("x") + bad},
        {QStringLiteral("日本語 😀 é"), QStringLiteral("日本語 😀 é")},
    };
    for (const Name &n : names) EXPECT_EQ(shownName(n.in), n.out) << n.in.toStdString();
}

TEST(FileTexts, TablesFollowTheLanguageAndFallBack)
{
    EXPECT_EQ(FT(QStringLiteral("de")).t(QStringLiteral("duplicate")), QStringLiteral("Duplicate"));
    EXPECT_EQ(FT::of(QLocale(QStringLiteral("fr_CA"))).language(), QStringLiteral("fr"));
    EXPECT_EQ(FT(QStringLiteral("en")).t(QStringLiteral("noSuchKey")), QStringLiteral("noSuchKey"));
    EXPECT_EQ(
        FT(QStringLiteral("en")).t(QStringLiteral("folderGone"), {{QStringLiteral("folder"), QStringLiteral("/srv")}}),
        QStringLiteral("That folder is gone: showing /srv."));
    EXPECT_EQ(FT(QStringLiteral("en")).t(QStringLiteral("trashOne"), {{QStringLiteral("name"), QStringLiteral("a")}}),
              QStringLiteral("Move \"a\" to the Trash?"));
    // Every key in every language, with the placeholders of English.
    static const char *keys[] = {"duplicate",
                                 "moveTo",
                                 "moveTitle",
                                 "move",
                                 "copyPathShell",
                                 "goToFolder",
                                 "go",
                                 "properties",
                                 "openTerminal",
                                 "savedToDownloads",
                                 "trash",
                                 "trashOne",
                                 "trashMany",
                                 "deleteForever",
                                 "deleteForeverOne",
                                 "deleteForeverMany",
                                 "withContents",
                                 "where",
                                 "kind",
                                 "folder",
                                 "file",
                                 "link",
                                 "size",
                                 "modified",
                                 "permissions",
                                 "owner",
                                 "group",
                                 "folderGone"};
    for (const char *key : keys)
        for (const char *language : {"es", "fr", "it"}) {
            const QString k = QString::fromLatin1(key);
            EXPECT_TRUE(FT::table().hasIn(QString::fromLatin1(language), k)) << key << " " << language;
            const QString en = FT(QStringLiteral("en")).t(k);
            const QString other = FT(QString::fromLatin1(language)).t(k);
            for (const char *p : {"{name}", "{n}", "{place}", "{folder}"})
                EXPECT_EQ(en.contains(QLatin1String(p)), other.contains(QLatin1String(p))) << key << " " << language;
        }
}

TEST(TextDocument, NewNamesAndBinaryNames)
{
    const QStringList taken{QStringLiteral("a"), QStringLiteral("Notes")};
    struct Case {
        QString name;
        std::optional<editor::NameProblem> problem;
    };
    const Case cases[] = {
        {QStringLiteral("  a  "), editor::NameProblem::exists},
        {QStringLiteral("notes"), std::nullopt},
        {QStringLiteral(".."), editor::NameProblem::dots},
        {QStringLiteral("."), editor::NameProblem::dots},
        {QStringLiteral("   "), editor::NameProblem::empty},
        {QStringLiteral("a/b"), editor::NameProblem::slash},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), editor::NameProblem::slash},
        {QStringLiteral("..."), std::nullopt},
    };
    for (const Case &c : cases) EXPECT_EQ(editor::checkNewName(c.name, taken), c.problem) << c.name.toStdString();
    EXPECT_EQ(editor::nameProblemText(QStringLiteral("en"), editor::NameProblem::exists, QStringLiteral(" a ")),
              QStringLiteral("a already exists here."));
    EXPECT_EQ(editor::nameProblemText(QStringLiteral("fr"), editor::NameProblem::empty, QString()),
              QStringLiteral("Saisissez un nom."));

    EXPECT_TRUE(editor::hasBinaryExtension(QStringLiteral("A.PNG")));
    EXPECT_TRUE(editor::hasBinaryExtension(QStringLiteral("backup.tar.gz")));
    EXPECT_FALSE(editor::hasBinaryExtension(QStringLiteral(".png")));
    EXPECT_FALSE(editor::hasBinaryExtension(QStringLiteral("Makefile")));
    EXPECT_FALSE(editor::hasBinaryExtension(QStringLiteral("notes.txt")));
    EXPECT_EQ(editor::editorUnavailableText(QStringLiteral("en")),
              QStringLiteral("The editor is not available in this version."));
}

TEST(FolderPaths, JoinAndParent)
{
    EXPECT_EQ(joinPath(QStringLiteral("/"), QStringLiteral("etc")), QStringLiteral("/etc"));
    EXPECT_EQ(joinPath(QStringLiteral("/srv"), QStringLiteral("a b")), QStringLiteral("/srv/a b"));
    // A home folder the server gives with a trailing "/" gets no second one.
    EXPECT_EQ(joinPath(QStringLiteral("/home/ann/"), QStringLiteral("logs")), QStringLiteral("/home/ann/logs"));
    EXPECT_EQ(parentFolder(QStringLiteral("/etc")), QStringLiteral("/"));
    EXPECT_EQ(parentFolder(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(parentFolder(QStringLiteral("/srv/www/site")), QStringLiteral("/srv/www"));
    EXPECT_EQ(parentFolder(QStringLiteral("C:/Users")), QStringLiteral("C:/"));
    EXPECT_EQ(lastPathPart(QStringLiteral("/srv/www")), QStringLiteral("www"));
}

TEST(MayChangeFiles, ReadOnlyChainsChangeNothing)
{
    struct Case {
        std::optional<QString> command;
        bool changes;
    };
    const Case cases[] = {
        {QStringLiteral("ls -la"), false},
        {QStringLiteral("FOO=1 time git status"), false},
        {QStringLiteral("git"), false},
        {QStringLiteral("find . -name x"), false},
        {QStringLiteral("/usr/bin/cat a | grep b"), false},
        {QStringLiteral("ls > out.txt"), true},
        {QStringLiteral("sudo apt install x"), true},
        {QStringLiteral("git commit -m x"), true},
        {QStringLiteral("find . -name x -delete"), true},
        {QStringLiteral("cat a; rm b"), true},
        {QStringLiteral(""), true},
        {std::nullopt, true},
        {QStringLiteral("cd /tmp && ls\npwd"), false},
        {QStringLiteral("sleep 1 & touch x"), true},
        {QStringLiteral("Ls"), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(mayChangeFiles(c.command), c.changes) << c.command.value_or("(none)").toStdString();
}

} // namespace
