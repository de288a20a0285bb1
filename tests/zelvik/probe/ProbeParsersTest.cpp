// The parsers of what a server prints for the system probe and for completion, as tables that
// include hostile and garbled output.

#include "zelvik/probe/RemoteNames.h"
#include "zelvik/probe/ServerOsProbe.h"

#include <gtest/gtest.h>

namespace zelvik::probe {
namespace {

constexpr const char *kTag = "qv-tag-1234";

std::string framed(const std::string &body) { return std::string("motd noise\n") + kTag + "\n" + body + kTag + "\n"; }

std::string osOutput(const std::string &unameS, const std::string &unameR, const std::string &osRelease,
                     const std::string &swVers = "", const std::string &shell = "/bin/bash",
                     const std::string &pm = "apt")
{
    const std::string t = kTag;
    return framed(t + " uname-s\n" + unameS + "\n" + t + " uname-r\n" + unameR + "\n" + t + " os-release\n" +
                  osRelease + t + " sw_vers\n" + swVers + t + " shell\n" + shell + "\n" + t + " pm\n" + pm + "\n");
}

struct OsCase {
    const char *name;
    std::string output;
    std::optional<wire::ServerOsInfo> expected;
};

class ServerOsTable : public testing::TestWithParam<OsCase> { };

TEST_P(ServerOsTable, ReadsTheSystem)
{
    const auto got = ServerOsProbe::parse(GetParam().output, kTag);
    ASSERT_EQ(got.has_value(), GetParam().expected.has_value());
    if (!got) return;
    const auto &e = *GetParam().expected;
    EXPECT_EQ(got->family, e.family);
    EXPECT_EQ(got->id, e.id);
    EXPECT_EQ(got->name, e.name);
    EXPECT_EQ(got->version, e.version);
    EXPECT_EQ(got->kernel, e.kernel);
    EXPECT_EQ(got->shell, e.shell);
    EXPECT_EQ(got->pm, e.pm);
}

const std::string debianRelease = "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
                                  "VERSION_ID=\"12\"\nID=debian\n";

INSTANTIATE_TEST_SUITE_P(
    Outputs, ServerOsTable,
    testing::Values(
        OsCase{"Debian", osOutput("Linux", "6.1.0-13-amd64", debianRelease),
               wire::ServerOsInfo{"linux", "debian", "Debian GNU/Linux", "12", "6.1.0-13-amd64", "bash", "apt"}},
        OsCase{"SingleQuotesAndEscapes",
               osOutput("Linux", "5.15", "NAME='Ubuntu'\nID=Ubuntu\nVERSION_ID=\"22.04 \\\"LTS\\\"\"\n", "",
                        "/usr/bin/zsh", "apt"),
               wire::ServerOsInfo{"linux", "ubuntu", "Ubuntu", "22.04 \"LTS\"", "5.15", "zsh", "apt"}},
        OsCase{"MacOs",
               osOutput("Darwin", "23.2.0", "", "ProductName:\tmacOS\nProductVersion:\t14.2\n", "/bin/zsh", "brew"),
               wire::ServerOsInfo{"macos", "macos", "macOS", "14.2", "23.2.0", "zsh", "brew"}},
        OsCase{"FreeBsdWithoutOsRelease", osOutput("FreeBSD", "14.0-RELEASE", "", "", "/bin/sh", "pkg"),
               wire::ServerOsInfo{"freebsd", "freebsd", "FreeBSD", "14.0-RELEASE", "14.0-RELEASE", "sh", "pkg"}},
        OsCase{"UnknownKernel", osOutput("Plan9", "4", ""), std::nullopt},
        OsCase{"NoClosingTag", std::string(kTag) + "\n" + kTag + " uname-s\nLinux\n", std::nullopt},
        OsCase{"NotFramed", "Linux\n6.1\n", std::nullopt},
        OsCase{"ShellSyntaxInValuesIsNotRead",
               osOutput("Linux", "6.1", "NAME=$(reboot)\nID=\"x`id`\"\nVERSION_ID=12 13\n"),
               wire::ServerOsInfo{"linux", "", "", "", "6.1", "bash", "apt"}},
        OsCase{"ControlAndBidiCharactersRemoved",
               osOutput("Linux", "6.1\x1b[31m", "NAME=\"Evil\x1b]0;pwned\x07 \xe2\x80\xaeOS\"\nID=evil\n"),
               wire::ServerOsInfo{"linux", "evil", "Evil]0;pwned OS", "", "6.1[31m", "bash", "apt"}},
        OsCase{"LongValuesAreCut", osOutput("Linux", std::string(200, 'k'), "NAME=\"" + std::string(100, 'n') + "\"\n"),
               wire::ServerOsInfo{"linux", "", std::string(60, 'n'), "", std::string(80, 'k'), "bash", "apt"}},
        OsCase{"FirstOfARepeatedKeyWins", osOutput("Linux", "6.1", "ID=debian\nID=ubuntu\n"),
               wire::ServerOsInfo{"linux", "debian", "", "", "6.1", "bash", "apt"}}),
    [](const testing::TestParamInfo<OsCase> &info) { return std::string(info.param.name); });

struct NamesCase {
    const char *name;
    std::string body;
    std::vector<std::string> branches;
};

class RemoteNamesTable : public testing::TestWithParam<NamesCase> { };

TEST_P(RemoteNamesTable, KeepsOnlyCleanNames)
{
    EXPECT_EQ(RemoteNames::branches(framed(GetParam().body), kTag), GetParam().branches);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, RemoteNamesTable,
    testing::Values(
        NamesCase{"Plain", "main\nfeature/x\r\norigin/main\norigin/HEAD\n", {"main", "feature/x", "origin/main"}},
        NamesCase{"Duplicates", "main\nmain\n", {"main"}},
        NamesCase{"Hostile",
                  "ok\nbad\x1b[2J\nsp ace\n\xe2\x80\xaerev\n\xff\xfe\nzero\xe2\x80\x8bwidth\nc1\xc2\x9b\n"
                  "caf\xc3\xa9\n\n",
                  {"ok", "caf\xc3\xa9"}},
        NamesCase{"TooLong", std::string(256, 'a') + "\n" + std::string(255, 'b') + "\n", {std::string(255, 'b')}},
        NamesCase{"Nothing", "", {}}),
    [](const testing::TestParamInfo<NamesCase> &info) { return std::string(info.param.name); });

TEST(RemoteNames, CommandsAreSortedAndBounded)
{
    std::string body;
    for (size_t i = RemoteNames::kMaxNames + 10; i > 0; --i) body += "cmd" + std::to_string(i) + "\n";
    const auto names = RemoteNames::commands(framed(body), kTag);
    EXPECT_EQ(names.size(), RemoteNames::kMaxNames);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_TRUE(RemoteNames::commands("ls\n", kTag).empty()); // no tags: nothing is trusted
}

TEST(RemoteNames, TheFolderIsAnArgumentNeverPartOfTheScript)
{
    const std::string command = RemoteNames::branchesCommand("/srv/it's; rm -rf ~", kTag);
    EXPECT_EQ(command.rfind("sh -c '", 0), 0u);
    EXPECT_NE(command.find(" 'qv-tag-1234' '/srv/it'\\''s; rm -rf ~'"), std::string::npos) << command;
}

} // namespace
} // namespace zelvik::probe
