// The command index: the line check's cases as one table over a small catalogue, signatures and
// option summaries, a damaged asset failing as a whole, and the app's own asset checking every
// example the app carries.
#include "assist/CommandIndex.h"
#include "assist/BundledLibrary.h"
#include "assist/TldrIndex.h"

#include <QFile>

#include <zlib.h>

#include <gtest/gtest.h>

using namespace assist;

namespace {

const char *catalogue = R"({
  "systems": {
    "linux": {
      "ls": {"c": 1, "s": "la1h", "l": {"all": 0, "color": 0, "long": 0, "block-size": 1}, "p": {"l": "long", "a": "all"}},
      "head": {"c": 1, "s": "n", "a": "n", "l": {"lines": 1}},
      "kill": {"c": 1, "s": "sl", "a": "s"},
      "chmod": {"c": 1, "s": "R"},
      "chattr": {"c": 1, "s": "R"},
      "ps": {"c": 1, "s": "auxo", "a": "o", "b": "aux", "l": {"sort": 1}},
      "tar": {"c": 1, "s": "xzfcv", "a": "f", "b": "xzfcv"},
      "grep": {"c": 1, "s": "eirn", "a": "e"},
      "sudo": {"s": "ulE", "a": "u", "l": {"user": 1}},
      "timeout": {"s": "s", "a": "s"},
      "curl": {},
      "env": {},
      "make": {},
      "bash": {"s": "c"},
      "sh": {"s": "c"},
      "watch": {"s": "n", "a": "n"},
      "df": {"c": 1, "s": "h"},
      "find": {"w": ["name", "exec", "type"]},
      "rm": {"s": "rf"},
      "echo": {},
      "git": {"s": "C", "a": "C"},
      "git commit": {"s": "m", "a": "m", "l": {"amend": 0}}
    },
    "osx": {
      "ls": {"s": "la", "l": {"color": 0}}
    },
    "windows": {
      "get-childitem": {"w": ["path", "force", "recurse", "filter"]},
      "get-process": {"w": ["name", "id"]},
      "sort-object": {"w": ["property", "descending"]}
    }
  },
  "sources": {"linux": "a test table"}
})";

const CommandIndex &index()
{
    static const CommandIndex built = CommandIndex::fromJson(QByteArray(catalogue));
    return built;
}

QByteArray gzipOf(const QByteArray &data)
{
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&z, uLong(data.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

} // namespace

TEST(CommandIndexCheck, TheLineCases)
{
    constexpr auto V = Verification::checked, U = Verification::unverified, R = Verification::rejected;
    struct Case {
        const char *system;
        const char *line;
        Verification verdict;
        const char *reason; // nullptr: none
    };
    const Case cases[] = {
        {"linux", "", R, "no command"},
        {"linux", "echo 'abc", R, "a quote or bracket is left open"},
        {"linux", "FOO=1 BAR=2 ls -la", V, nullptr},
        {"linux", "for f in x y; do rm $f; done", V, nullptr},
        {"linux", "mytool -x", R, "unknown command mytool"},
        {"linux", "./build.sh --fast", U, "runs ./build.sh"},
        {"linux", "$EDITOR file", U, "runs $EDITOR"},
        {"windows", "Get-Thing -Name a", U, "Get-Thing is not in the index"},
        {"windows", "frobnicate.exe /x", R, "unknown command frobnicate.exe"},
        {"windows", "Get-ChildItem -Force -Rec", V, nullptr},
        {"windows", "Get-ChildItem -Verbose -Path C:\\", V, nullptr},
        {"windows", "Get-ChildItem -Bogus", U, "-Bogus of get-childitem is not in the index"},
        {"windows", "Get-Process | Sort-Object CPU -Descending", V, nullptr},
        {"linux", "ls -laz", R, "ls has no option -laz on this system"},
        {"osx", "ls -laz", U, "-laz of ls is not in the index"},
        {"linux", "head -5 file", V, nullptr},
        {"linux", "ls -1", V, nullptr},
        {"linux", "kill -HUP 12", V, nullptr},
        {"linux", "kill -SIGTERM 12", V, nullptr},
        {"linux", "chmod -x f", V, nullptr},
        {"linux", "chattr -i f", V, nullptr},
        {"linux", "ps aux", V, nullptr},
        {"linux", "ps auz", R, "ps has no option auz on this system"},
        {"linux", "tar xzf a.tgz", V, nullptr},
        {"linux", "tar qqq a.tgz", V, nullptr},
        {"linux", "ls --col", V, nullptr},
        {"linux", "ls --co", R, "ls has no option --co on this system"},
        {"osx", "ls --col", U, "--col of ls is not in the index"},
        {"linux", "ls --block-size 1M /tmp", V, nullptr},
        {"linux", "grep -e -pattern file", V, nullptr},
        {"linux", "sudo -l", V, nullptr},
        {"linux", "sudo -u bob ls -Q", R, "ls has no option -Q on this system"},
        {"linux", "sudo -u bob ls -la", V, nullptr},
        {"linux", "sudo -E mytool", R, "unknown command mytool"},
        {"linux", "timeout 5 curl x", V, nullptr},
        {"linux", "env A=1 B=2 make", V, nullptr},
        {"linux", "bash -c \"ls -la\"", V, nullptr},
        {"linux", "bash -c \"ls -Z\"", R, "ls has no option -Z on this system"},
        {"linux", "watch \"df -h\"", V, nullptr},
        {"linux", "watch \"df -q\"", R, "df has no option -q on this system"},
        {"linux", "find . -name x -exec rm {} \\;", V, nullptr},
        {"linux", "find . -name x -exec badcmd {} \\;", R, "unknown command badcmd"},
        {"linux", "sh -c \"sh -c 'sh -c ls'\"", V, nullptr},
        {"linux", "badcmd; ls", R, "unknown command badcmd"},
        {"osx", "ls -Q | badcmd", R, "unknown command badcmd"},
        {"osx", "ls -Q | ls -Z", U, "-Q of ls is not in the index"},
        {"linux", "echo $(badcmd x)", R, "unknown command badcmd"},
        {"linux", "git commit -m 'a b' --amend", V, nullptr},
        {"linux", "git commit --fixup x", U, "--fixup of git is not in the index"},
        {"linux", "head -n 5 <path/to/file>", V, nullptr},
    };
    for (const Case &c : cases) {
        const LineCheck got = index().check(QString::fromUtf8(c.line), QLatin1String(c.system));
        EXPECT_EQ(int(got.verification), int(c.verdict)) << c.system << ": " << c.line;
        EXPECT_EQ(got.reason.value_or(QString()).toStdString(), c.reason ? c.reason : "") << c.line;
    }
}

TEST(CommandIndexCheck, NestingBeyondTheLimitIsUnverified)
{
    // Four shells, one inside the other: the fifth line is too deep to judge.
    const QString line = QStringLiteral("sh -c \"sh -c 'sh -c \\\"sh -c ls\\\"'\"");
    const LineCheck got = index().check(line, QStringLiteral("linux"));
    EXPECT_EQ(got.verification, Verification::unverified) << line.toStdString();
    EXPECT_EQ(got.reason.value_or(QString()), QStringLiteral("nested too deep"));
    EXPECT_EQ(index().lineCheck(QStringLiteral("ls"), QStringLiteral("linux"), 4).reason,
              QStringLiteral("nested too deep"));
}

TEST(CommandIndexCheck, SignaturesAndSummaries)
{
    const QString linux = QStringLiteral("linux");
    EXPECT_EQ(index().signature(QStringLiteral("tar -xzf a.tgz"), linux),
              index().signature(QStringLiteral("tar -zxf b.tgz"), linux));
    EXPECT_EQ(index().signature(QStringLiteral("ls -l /tmp"), linux),
              index().signature(QStringLiteral("ls --long"), linux));
    EXPECT_EQ(index().signature(QStringLiteral("ls -la /tmp | head -n 5"), linux),
              QStringLiteral("ls all long | head n"));
    EXPECT_EQ(index().signature(QStringLiteral("df"), linux), QStringLiteral("df"));
    EXPECT_EQ(index().signature(QStringLiteral("Get-ChildItem -Force -Path:C:\\"), QStringLiteral("windows")),
              QStringLiteral("get-childitem force path"));
    EXPECT_NE(index().signature(QStringLiteral("rm -rf x"), linux),
              index().signature(QStringLiteral("rm -r x"), linux));

    EXPECT_FALSE(index().describeOptions(QStringLiteral("osx"), QStringLiteral("ls")));
    EXPECT_FALSE(index().describeOptions(linux, QStringLiteral("nosuch")));
    EXPECT_EQ(index().describeOptions(linux, QStringLiteral("ls")),
              QStringLiteral("-l/--long, -a/--all, -1, -h, --color, --block-size=<value>"));
    EXPECT_EQ(index().describeOptions(linux, QStringLiteral("ls"), {QStringLiteral("h"), QStringLiteral("color")}),
              QStringLiteral("-h, --color, -l/--long, -a/--all, -1, --block-size=<value>"));
    EXPECT_EQ(index().describeOptions(linux, QStringLiteral("head")), QStringLiteral("-n <value>, --lines=<value>"));

    QString many = QStringLiteral(R"({"systems":{"linux":{"big":{"c":1,"l":{)");
    for (int i = 0; i < 40; ++i) many += QStringLiteral("%1\"option-number-%2\":0").arg(i ? "," : "").arg(i);
    many += QStringLiteral("}}}}}");
    const auto summary = CommandIndex::fromJson(many.toUtf8()).describeOptions(linux, QStringLiteral("big"));
    ASSERT_TRUE(summary);
    EXPECT_TRUE(summary->endsWith(QStringLiteral(", ..."))) << summary->toStdString();
    EXPECT_LE(summary->size(), 245);
}

TEST(CommandIndexLoad, DamagedAssetsFailAsAWhole)
{
    EXPECT_NO_THROW(CommandIndex::fromGzip(gzipOf(catalogue)));
    const QByteArray whole = gzipOf(catalogue);
    const QByteArray bad[] = {
        whole.left(whole.size() / 2),
        QByteArray("not gzip at all"),
        gzipOf("{\"systems\": "),
        gzipOf("[1, 2]"),
        gzipOf("{\"sources\": {}}"),
        gzipOf(R"({"systems": {"linux": {"ls": {"s": 5}}}})"),
        gzipOf(R"({"systems": {"linux": {"ls": {"l": {"all": 1.5}}}}})"),
        gzipOf(R"({"systems": {"linux": {"ls": {"w": ["a", 2]}}}})"),
        gzipOf(R"({"systems": {"linux": {}}, "sources": {"linux": 3}})"),
        gzipOf("{\"systems\": {\"linux\": {\"l\xff\": {}}}}"),
    };
    for (const QByteArray &bytes : bad) EXPECT_THROW(CommandIndex::fromGzip(bytes), AssetError) << bytes.size();

    auto broken = [](const QString &) -> std::optional<QByteArray> { return QByteArray("\x1f\x8b broken"); };
    auto future = loadCommandIndex(broken);
    future.waitForFinished();
    EXPECT_EQ(future.result(), nullptr);
}

// Every example the app carries reads as a line its own command index does not reject.
TEST(CommandIndexAsset, EveryExampleOfTheAppPassesItsCheck)
{
    auto future = loadCommandIndex(bundledAssets());
    future.waitForFinished();
    const std::shared_ptr<const CommandIndex> commands = future.result();
    ASSERT_TRUE(commands);
    EXPECT_TRUE(commands->completeFor(QStringLiteral("linux"), QStringLiteral("ls")));
    EXPECT_TRUE(commands->knows(QStringLiteral("linux"), QStringLiteral("sudo")));
    const auto pages = TldrIndex::parsePages(gunzip(*bundledAssets()(QStringLiteral("tldr-en.json.gz"))),
                                             QStringLiteral("en"));
    int checked = 0;
    for (const TldrPage &page : pages) {
        const QString system = page.platform == QLatin1String("common") ? QStringLiteral("linux") : page.platform;
        for (const auto &[description, command] : page.examples) {
            const LineCheck got = commands->check(command, system);
            EXPECT_NE(got.verification, Verification::rejected)
                << page.name.toStdString() << ": " << command.toStdString() << " — " << got.reason->toStdString();
            ++checked;
        }
    }
    EXPECT_GT(checked, 120);
}
