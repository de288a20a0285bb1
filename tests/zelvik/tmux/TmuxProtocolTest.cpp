// What a tmux server sends, read by tables of cases: window layouts, %output escapes, command
// blocks and notifications, session lists and probes; and the shell commands handed to the app,
// run by a real /bin/sh against a stand-in tmux that records its arguments, with hostile names.

#include "zelvik/transport/tmux/ControlProtocol.h"
#include "zelvik/transport/tmux/TmuxLink.h"
#include "zelvik/transport/tmux/TmuxScripts.h"

#include "tests/support/home/PrivateHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zelvik::tmux {
namespace {

using Cell = wire::TmuxCell;

Cell leaf(uint16_t cols, uint16_t rows, uint32_t pane) { return Cell{cols, rows, pane, false, {}}; }
Cell branch(uint16_t cols, uint16_t rows, bool vertical, std::vector<Cell> children)
{
    return Cell{cols, rows, std::nullopt, vertical, std::move(children)};
}

TEST(TmuxLayout, ParsesWhatTmuxWrites)
{
    struct Case {
        const char *layout;
        Cell expected;
    };
    const Case cases[] = {
        {"b25d,80x24,0,0,0", leaf(80, 24, 0)},
        {"8205,80x24,0,0{40x24,0,0,0,39x24,41,0,1}", branch(80, 24, false, {leaf(40, 24, 0), leaf(39, 24, 1)})},
        {"b05b,80x24,0,0[80x12,0,0,0,80x11,0,13{40x11,0,13,1,39x11,41,13,2}]",
         branch(80, 24, true, {leaf(80, 12, 0), branch(80, 11, false, {leaf(40, 11, 1), leaf(39, 11, 2)})})},
        {"de93,80x24,0,0[80x12,0,0,0,80x11,0,13{40x11,0,13,1,39x11,41,13[39x5,41,13,2,39x5,41,19,3]}]",
         branch(80, 24, true,
                {leaf(80, 12, 0),
                 branch(80, 11, false, {leaf(40, 11, 1), branch(39, 11, true, {leaf(39, 5, 2), leaf(39, 5, 3)})})})},
    };
    for (const Case &c : cases) {
        const auto parsed = parseLayout(c.layout);
        ASSERT_TRUE(parsed) << c.layout;
        EXPECT_EQ(*parsed, c.expected) << c.layout;
    }
    EXPECT_EQ(layoutPanes(*parseLayout(cases[3].layout)), (std::vector<uint32_t>{0, 1, 2, 3}));
}

TEST(TmuxLayout, RefusesWhatDoesNotParseWhole)
{
    const char *bad[] = {
        "",
        "b25d",
        "b25e,80x24,0,0,0",                         // checksum off by one
        "b25d,80x24,0,0,0,",                        // trailing text
        "8205,80x24,0,0{40x24,0,0,0,39x24,41,0,1",  // unclosed
        "8205,80x24,0,0{40x24,0,0,0,39x24,41,0,1]", // wrong closer
        "zzzz,80x24,0,0,0",
        "b25d,80x24,0,0",      // no pane, no children
        "b25d,99999x24,0,0,0", // width beyond 16 bits
    };
    for (const char *layout : bad) EXPECT_FALSE(parseLayout(layout)) << layout;

    // Nesting far deeper than any window could hold, with a valid checksum.
    std::string body = "80x24,0,0";
    for (int i = 0; i < 200; ++i) body = "80x24,0,0{" + body.substr(0) + ",1x1,0,0,1}";
    auto checksum = [](std::string_view text) {
        uint16_t sum = 0;
        for (unsigned char c : text) sum = static_cast<uint16_t>(((sum >> 1) + ((sum & 1) << 15)) + c);
        return sum;
    };
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "%04x,", checksum(body));
    EXPECT_FALSE(parseLayout(prefix + body));
}

TEST(TmuxOutput, DecodesOctalEscapes)
{
    struct Case {
        std::string_view in;
        std::string out;
    };
    const Case cases[] = {
        {"echo hi\\015\\012", "echo hi\r\n"},
        {"\\033[1mbold\\033[0m", "\x1b[1mbold\x1b[0m"},
        {"back\\134slash", "back\\slash"},
        {"caf\xc3\xa9", "caf\xc3\xa9"}, // bytes above 127 come as they are
        {"\\377\\000", std::string("\xff\0", 2)},
        {"\\9no", "\\9no"},     // not octal: kept
        {"end\\01", "end\\01"}, // cut short: kept
        {"\\400", "\\400"},     // beyond a byte: kept
        {"\\\\012", "\\\n"},    // tmux escapes its backslashes; a bare one stays
    };
    for (const Case &c : cases) EXPECT_EQ(decodeOctal(c.in), c.out) << c.in;
}

std::vector<ControlMessage> readAll(const std::vector<std::string> &pieces)
{
    ControlReader reader;
    std::vector<ControlMessage> out;
    for (const auto &piece : pieces) {
        auto messages = reader.feed(piece);
        out.insert(out.end(), messages.begin(), messages.end());
    }
    return out;
}

TEST(TmuxControlReader, MatchesBlocksAndNotificationsInAnyPieces)
{
    const std::string stream = "\x1bP1000p%begin 1797432295 260 0\r\n"
                               "%end 1797432295 260 0\r\n"
                               "%session-changed $0 work\n"
                               "%begin 1797432295 266 1\n"
                               "@0 1 %0 b25d,80x24,0,0,0 shell\n"
                               "%output %9 not a notification inside a block\n"
                               "%end 1797432295 266 1\n"
                               "%output %1 echo hi\\015\\012\n"
                               "%begin 1797432295 267 1\n"
                               "can't find pane: %7\n"
                               "%error 1797432295 267 1\n"
                               "%layout-change @0 8205,80x24,0,0{40x24,0,0,0,39x24,41,0,1} x *\n"
                               "%some-later-notification with args\n"
                               "%exit\n";
    // Whole, byte by byte, and in uneven pieces: the same messages.
    std::vector<std::vector<std::string>> splits = {{stream}, {}, {}};
    for (char c : stream) splits[1].push_back(std::string(1, c));
    for (size_t i = 0; i < stream.size(); i += 7) splits[2].push_back(stream.substr(i, 7));
    for (const auto &pieces : splits) {
        const auto m = readAll(pieces);
        ASSERT_EQ(m.size(), 8u);
        EXPECT_EQ(m[0].kind, ControlMessage::Kind::Reply);
        EXPECT_TRUE(m[0].ok);
        EXPECT_FALSE(m[0].fromClient);
        EXPECT_EQ(m[1].kind, ControlMessage::Kind::Notification);
        EXPECT_EQ(m[1].name, "session-changed");
        EXPECT_EQ(m[1].args, "$0 work");
        EXPECT_EQ(m[2].kind, ControlMessage::Kind::Reply);
        EXPECT_TRUE(m[2].ok);
        EXPECT_TRUE(m[2].fromClient);
        EXPECT_EQ(m[2].data, "@0 1 %0 b25d,80x24,0,0,0 shell\n%output %9 not a notification inside a block");
        EXPECT_EQ(m[3].kind, ControlMessage::Kind::Output);
        EXPECT_EQ(m[3].pane, 1u);
        EXPECT_EQ(m[3].data, "echo hi\r\n");
        EXPECT_EQ(m[4].kind, ControlMessage::Kind::Reply);
        EXPECT_FALSE(m[4].ok);
        EXPECT_EQ(m[4].data, "can't find pane: %7");
        EXPECT_EQ(m[5].name, "layout-change");
        EXPECT_EQ(m[6].name, "some-later-notification");
        EXPECT_EQ(m[7].name, "exit");
        EXPECT_EQ(m[7].args, "");
    }
}

TEST(TmuxControlReader, SkipsMalformedAndOverlongLines)
{
    const std::string huge(ControlReader::maxLine + 10, 'a');
    const auto m = readAll({"%output 3 no percent sign\n", "%output %x bad pane\n", "%output %4294967296 big\n",
                            "%output %2\n", "%output %5 ", huge, "\n", "%window-add @1\n", "plain text line\n"});
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].kind, ControlMessage::Kind::Output); // an empty output is still one
    EXPECT_EQ(m[0].pane, 2u);
    EXPECT_EQ(m[0].data, "");
    EXPECT_EQ(m[1].name, "window-add");
    EXPECT_EQ(m[2].kind, ControlMessage::Kind::Line);
    EXPECT_EQ(m[2].data, "plain text line");
}

TEST(TmuxNames, LoseControlAndBidiCharacters)
{
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"work", "work"},
        {"a\x1b]0;evil\x07z", "a]0;evilz"},
        {"left\xe2\x80\xaeright", "leftright"},   // U+202E right-to-left override
        {"iso\xe2\x81\xa6x\xe2\x81\xa9", "isox"}, // U+2066, U+2069 isolates
        {"c1\xc2\x9b"
         "31m",
         "c131m"}, // U+009B (CSI)
        {"bad\xff\xc3(utf8", "bad(utf8"},
        {"caf\xc3\xa9 \xe6\x97\xa5\xf0\x9f\x98\x80", "caf\xc3\xa9 \xe6\x97\xa5\xf0\x9f\x98\x80"},
        {"del\x7f!", "del!"},
    };
    for (const Case &c : cases) EXPECT_EQ(cleanName(c.in), c.out) << c.in;
}

TEST(TmuxSessionList, ParsesTheListLinesOfACombinedOutput)
{
    const std::string output = "Welcome to the server\n"
                               "QV-TMUX-LIST\n"
                               "QV-S 0 2 1700000000 1700000500 1 qv1\n"
                               "QV-S 1 1 1700000100 1700000200 0 my session\n"
                               "QV-S 2 3 1700000100 1700000200 0 evil\x1b[2J\xe2\x80\xae name\n"
                               "QV-S x 3 1 1 0 broken\n"
                               "QV-S 0 1 1 1 0 \x1b\n"
                               "QV-NOW 1700001000\n"
                               "QV-TMUX tmux 3.3a\n"
                               "QV-OS debian\n";
    const auto list = parseSessions(output);
    EXPECT_FALSE(list.missing);
    ASSERT_EQ(list.sessions.size(), 3u);
    EXPECT_EQ(list.sessions[0], (wire::TmuxSessionInfo{"qv1", 2, 0, 1700000000, 1700000500, "app"}));
    EXPECT_EQ(list.sessions[1], (wire::TmuxSessionInfo{"my session", 1, 1, 1700000100, 1700000200, ""}));
    EXPECT_EQ(list.sessions[2].name, "evil[2J name");
    EXPECT_EQ(list.sessions[2].attached, 2u);

    const auto missing = parseSessions("QV-TMUX-MISSING\nQV-NOW 5\nQV-TMUX-MISSING\nQV-OS alpine\n");
    EXPECT_TRUE(missing.missing);
    EXPECT_TRUE(missing.sessions.empty());
    EXPECT_FALSE(parseSessions("QV-TMUX-LIST\n").missing); // tmux there, no server running
}

TEST(TmuxProbe, TakesTheInstallCommandFromItsOwnTable)
{
    struct Case {
        std::string output;
        std::optional<std::string> install;
        std::string os;
        std::optional<std::string> detail;
    };
    const Case cases[] = {
        {"QV-TMUX-MISSING\nQV-OS debian\nQV-PKG apt-get\nQV-ADMIN sudo\n", "sudo apt-get install -y tmux", "debian",
         std::nullopt},
        {"QV-TMUX-MISSING\nQV-OS alpine\nQV-PKG apk\nQV-ADMIN root\n", "apk add tmux", "alpine", std::nullopt},
        {"QV-TMUX-MISSING\nQV-OS fedora\nQV-PKG dnf\nQV-ADMIN none\n", std::nullopt, "fedora", std::nullopt},
        {"QV-TMUX-MISSING\nQV-OS darwin\nQV-PKG brew\nQV-ADMIN none\n", "brew install tmux", "darwin", std::nullopt},
        {"QV-TMUX-MISSING\nQV-OS Some OS\x1b[1m\nQV-PKG rm -rf /\nQV-ADMIN root\n", std::nullopt, "someos1m",
         std::nullopt},
        {"banner\nQV-TMUX tmux 3.3a\nQV-OS ubuntu\nQV-PKG apt-get\nQV-ADMIN root\nQV-NOW 1\n",
         "apt-get install -y tmux", "ubuntu", "tmux 3.3a"},
        {"", std::nullopt, "", std::nullopt},
        // The version is cut to 64 bytes before a character, never inside one.
        {"QV-TMUX " + std::string(63, 'v') + "\xc3\xa9 next\n", std::nullopt, "", std::string(63, 'v')},
    };
    for (const Case &c : cases) {
        const auto probe = parseProbe(c.output);
        EXPECT_EQ(probe.install, c.install) << c.output;
        EXPECT_EQ(probe.os, c.os) << c.output;
        EXPECT_EQ(probe.detail, c.detail) << c.output;
    }
}

TEST(TmuxWindows, ListLinesAndSizes)
{
    const auto windows = parseWindowList("@0 1 %0 b25d,80x24,0,0,0 shell\n"
                                         "@3 0 %5 8205,80x24,0,0{40x24,0,0,0,39x24,41,0,1} my \x1b[31mlogs\n"
                                         "garbage\n"
                                         "@4 2 %1 b25d,80x24,0,0,0 x\n");
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0].window, 0u);
    EXPECT_TRUE(windows[0].active);
    EXPECT_EQ(windows[0].activePane, 0u);
    EXPECT_EQ(windows[1].window, 3u);
    EXPECT_FALSE(windows[1].active);
    EXPECT_EQ(windows[1].name, "my [31mlogs");
    EXPECT_EQ(windows[1].layout, "8205,80x24,0,0{40x24,0,0,0,39x24,41,0,1}");

    // The window that gives each pane the room its view has: separators count one cell.
    const Cell tree = *parseLayout("b05b,80x24,0,0[80x12,0,0,0,80x11,0,13{40x11,0,13,1,39x11,41,13,2}]");
    using Rooms = std::map<uint32_t, std::pair<uint16_t, uint16_t>>;
    EXPECT_EQ(windowSizeFor(tree, Rooms{}), (std::pair<uint16_t, uint16_t>{80, 24}));
    EXPECT_EQ(windowSizeFor(tree, Rooms{{0, {100, 30}}}), (std::pair<uint16_t, uint16_t>{100, 42}));
    EXPECT_EQ(windowSizeFor(tree, Rooms{{1, {50, 11}}, {2, {49, 11}}}), (std::pair<uint16_t, uint16_t>{100, 24}));
}

TEST(TmuxWindows, APaneScreenRedrawsFromTheTopAndPlacesTheCursor)
{
    EXPECT_EQ(paneScreen("one\n\x1b[1mtwo", 2, 3, 1, false),
              "\x1b[0m\x1b[H\x1b[2Jone\x1b[0m\r\n\x1b[1mtwo\x1b[0m\x1b[2;4H");
    EXPECT_EQ(paneScreen("x", 1, 0, 0, true), "\x1b[0m\x1b[?1049h\x1b[H\x1b[2Jx\x1b[0m\x1b[1;1H");
}

// ---- the shell commands, run by a real /bin/sh ----

class ShellCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        _dir = std::filesystem::temp_directory_path() / ("qv-tmux-sh-" + std::to_string(::getpid()));
        std::filesystem::create_directories(_dir / "bin");
        // A stand-in tmux: one argument per line, each line ended by a NUL-free marker.
        std::ofstream(_dir / "bin/tmux") << "#!/bin/sh\nfor a in \"$@\"; do printf '%s<<END>>\\n' \"$a\"; done > \""
                                         << (_dir / "args").string() << "\"\n";
        ::chmod((_dir / "bin/tmux").c_str(), 0755);
    }
    void TearDown() override { std::filesystem::remove_all(_dir); }

    // Runs a command line with /bin/sh in the test folder; returns its standard output.
    std::string run(const std::string &command)
    {
        const std::string script = (_dir / "run.sh").string();
        std::ofstream(script) << "cd \"" << _dir.string() << "\" && PATH=\"" << (_dir / "bin").string()
                              << ":$PATH\" && " << command << "\n";
        std::string out;
        FILE *pipe = ::popen(("/bin/sh " + script).c_str(), "r");
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        ::pclose(pipe);
        return out;
    }
    std::vector<std::string> tmuxArguments()
    {
        std::ifstream in(_dir / "args");
        std::stringstream text;
        text << in.rdbuf();
        std::vector<std::string> out;
        std::string all = text.str();
        for (size_t at; (at = all.find("<<END>>\n")) != std::string::npos; all.erase(0, at + 8))
            out.push_back(all.substr(0, at));
        return out;
    }
    bool pwned() { return std::filesystem::exists(_dir / "pwned"); }

    std::filesystem::path _dir;
};

const std::vector<std::string> hostileNames = {
    "plain",
    "it's",
    "two words",
    "$(touch pwned)",
    "`touch pwned`",
    "x\\'; touch pwned; '",
    "x'\"'\"'; touch pwned #",
    "semi;",
    "semi\\;",
    "new\nline; touch pwned",
    "%x %s \\n \\101",
    "-t",
    "trailing newline\n",
};

TEST_F(ShellCommands, KillNamesTheSessionExactlyWhateverItsName)
{
    for (const std::string &name : hostileNames) {
        std::filesystem::remove(_dir / "args");
        run(killSessionCommand(name));
        const auto args = tmuxArguments();
        ASSERT_EQ(args.size(), 3u) << name;
        EXPECT_EQ(args[0], "kill-session");
        EXPECT_EQ(args[1], "-t");
        // tmux reads a trailing "\;" of an argument as a ';' of the name.
        EXPECT_EQ(args[2], "=" + tmuxArgument(name)) << name;
        EXPECT_FALSE(pwned()) << name;
        EXPECT_EQ(killSessionCommand(name).find('\n'), std::string::npos);
    }
    EXPECT_EQ(tmuxArgument("semi;"), "semi\\;");
    EXPECT_EQ(tmuxArgument("semi\\;"), "semi\\\\;");
}

TEST_F(ShellCommands, ShellQuotingKeepsEveryName)
{
    for (const std::string &name : hostileNames) {
        EXPECT_EQ(run("printf '%s' " + shellQuote(name)), name) << name;
        EXPECT_FALSE(pwned()) << name;
    }
}

TEST_F(ShellCommands, ListAndProbeRunAsOneLineEach)
{
    EXPECT_EQ(listSessionsCommand().find('\n'), std::string::npos);
    EXPECT_EQ(probeCommand().find('\n'), std::string::npos);
    run(listSessionsCommand());
    const auto args = tmuxArguments();
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(args[0], "list-sessions");
    EXPECT_EQ(args[1], "-F");
    EXPECT_EQ(args[2].rfind("QV-S #{session_attached} ", 0), 0u);

    const std::string probe = run(probeCommand());
    EXPECT_NE(probe.find("QV-TMUX "), std::string::npos) << probe; // the stand-in answers -V with nothing
    EXPECT_NE(probe.find("QV-OS "), std::string::npos) << probe;
    EXPECT_NE(probe.find("QV-ADMIN "), std::string::npos) << probe;
    EXPECT_FALSE(parseProbe(probe).os.empty()) << probe;
}

} // namespace
} // namespace zelvik::tmux
