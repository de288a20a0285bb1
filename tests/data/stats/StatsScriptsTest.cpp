#include "data/stats/StatsScripts.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace stats;

namespace {

QString golden(const char *name)
{
    QFile file(QStringLiteral(QV_STATS_GOLDEN_DIR "/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(file.readAll());
}

TEST(StatsScripts, EveryScriptIsItsGoldenBytes)
{
    EXPECT_EQ(statsInfoScript(), golden("info.sh"));
    EXPECT_EQ(statsLoopScript(true), golden("loop-processes.sh"));
    EXPECT_EQ(statsLoopScript(false), golden("loop-plain.sh"));
    EXPECT_EQ(statsWindowsInfoScript(), golden("windows-info.ps1"));
    EXPECT_EQ(statsWindowsLoopScript(true), golden("windows-loop-processes.ps1"));
    EXPECT_EQ(statsWindowsLoopScript(false), golden("windows-loop-plain.ps1"));
    // Without process lists nothing reads /proc/<pid>/stat or prints a process section.
    for (const QString &plain : {statsLoopScript(false), statsWindowsLoopScript(false)}) {
        EXPECT_FALSE(plain.contains(QLatin1String("@@ps")));
        EXPECT_FALSE(plain.contains(QLatin1String("pscount")));
        EXPECT_FALSE(plain.contains(QLatin1String("/proc/[0-9]*/stat")));
        EXPECT_FALSE(plain.contains(QLatin1String("S wps")));
    }
    EXPECT_TRUE(statsWindowsLoopScript(true).contains(QLatin1String("  S wps\n")));
}

TEST(StatsScripts, TheWindowsLauncherIsBase64OfUtf16LittleEndian)
{
    // Encoded apart from the code under test: base64 of the UTF-16LE bytes of
    // "iex ([Console]::In.ReadToEnd())".
    EXPECT_EQ(statsWindowsCommand(),
              QStringLiteral("powershell -NoProfile -NonInteractive -EncodedCommand "
                             "aQBlAHgAIAAoAFsAQwBvAG4AcwBvAGwAZQBdADoAOgBJAG4ALgBSAGUAYQBkAFQAbwBFAG4AZAAoACkAKQA="));
}

TEST(StatsScripts, SectionsSplitAsTheProtocolSays)
{
    struct Case {
        const char *name;
        QString text;
        std::vector<std::pair<QString, QStringList>> sections;
    };
    const QString bom = QString(QChar(0xfeff));
    const Case cases[] = {
        {"no section line gives nothing", QStringLiteral("hello\nworld\n"), {}},
        {"lines before the first section are dropped",
         QStringLiteral("banner\n@@a\nx\n"),
         {{QStringLiteral("a"), {QStringLiteral("x")}}}},
        {"names are trimmed", QStringLiteral("@@  up  \n1 2\n"), {{QStringLiteral("up"), {QStringLiteral("1 2")}}}},
        {"CRLF and byte-order marks read as LF",
         bom + QStringLiteral("@@a\r\n x\r\n") + bom + QStringLiteral("y\r\n"),
         {{QStringLiteral("a"), {QStringLiteral(" x"), QStringLiteral("y")}}}},
        {"a repeated section keeps its last lines at its first place",
         QStringLiteral("@@a\n1\n@@b\n2\n@@a\n3\n"),
         {{QStringLiteral("a"), {QStringLiteral("3")}}, {QStringLiteral("b"), {QStringLiteral("2")}}}},
        {"blank lines dropped, leading spaces kept",
         QStringLiteral("@@a\n\n   \n  x y\n"),
         {{QStringLiteral("a"), {QStringLiteral("  x y")}}}},
        {"a section followed by another is present and empty",
         QStringLiteral("@@reboot\n@@end\n"),
         {{QStringLiteral("reboot"), {}}, {QStringLiteral("end"), {}}}},
        {"no final line break", QStringLiteral("@@a\nlast"), {{QStringLiteral("a"), {QStringLiteral("last")}}}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(statsSections(k.text).items, k.sections);
    }
}

} // namespace
