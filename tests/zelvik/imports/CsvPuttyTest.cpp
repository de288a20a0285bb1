// CSV files as spreadsheets write them and PuTTY registry exports as regedit writes them.
#include "zelvik/imports/CsvImport.h"
#include "zelvik/imports/ImportText.h"
#include "zelvik/imports/PuttyImport.h"

#include <gtest/gtest.h>

namespace zelvik::imports {
namespace {

struct CsvHost {
    std::string label, address;
    std::optional<uint16_t> port;
    std::optional<std::string> username, password;
    std::vector<std::string> groupPath, tags;
    bool operator==(const CsvHost &) const = default;
};

std::vector<CsvHost> hostsOf(const wire::ImportResult &r)
{
    std::vector<CsvHost> out;
    for (const auto &h : r.hosts)
        out.push_back({h.label, h.address, h.port, h.username, h.password, h.groupPath, h.tags});
    return out;
}

struct CsvCase {
    const char *what;
    std::string text;
    std::vector<CsvHost> hosts;
    std::vector<std::string> notes;
};

class CsvFiles : public testing::TestWithParam<CsvCase> { };

TEST_P(CsvFiles, GiveTheirRowsAsHosts)
{
    const CsvCase &c = GetParam();
    const wire::ImportResult result = importCsv(c.text);
    EXPECT_EQ(hostsOf(result), c.hosts) << c.what;
    EXPECT_EQ(result.notes, c.notes) << c.what;
    for (const auto &h : result.hosts) EXPECT_EQ(h.protocol, "ssh");
}

INSTANTIATE_TEST_SUITE_P(
    Table, CsvFiles,
    testing::Values(
        CsvCase{"RFC 4180 with a byte-order mark, CRLF and every column",
                "\xEF\xBB\xBFLabel,Hostname/IP,Groups,Tags,Port,Username,Password\r\n"
                "Web,web.example,Prod / Web,\"a, b;c\",2222,alice,\" pass \"\r\n"
                "Db,192.0.2.10,,,,,\r\n",
                {{"Web", "web.example", 2222, "alice", " pass ", {"Prod", "Web"}, {"a", "b", "c"}},
                 {"Db", "192.0.2.10", {}, {}, {}, {}, {}}},
                {}},
        CsvCase{"semicolons as European spreadsheets write them, columns in any order and case",
                "username;HOSTNAME/IP;label\njörg;srv.example;\"Büro; Haupt\"\n",
                {{"Büro; Haupt", "srv.example", {}, "jörg", {}, {}, {}}},
                {}},
        CsvCase{"quoted line breaks and doubled quotes; notes name the line a record starts on",
                "Hostname/IP,Label,Port\n\"a.example\",\"two\nlines \"\"quoted\"\"\",22\n,empty,\n"
                "b.example,,70000\nc d,,\n\n\ne.example,,\"\"\n",
                {{"two lines \"quoted\"", "a.example", 22, {}, {}, {}, {}}, {"", "e.example", {}, {}, {}, {}, {}}},
                {"line 4: no Hostname/IP; skipped", "line 5: port \"70000\" is not a number from 1 to 65535; skipped",
                 "line 6: \"c d\" is not a host name or address; skipped"}},
        CsvCase{"a last line without its line end, and a header only",
                "Hostname/IP\nlast.example",
                {{"", "last.example", {}, {}, {}, {}, {}}},
                {}},
        CsvCase{"the separator named by Excel's sep= line",
                "sep=;\r\nHostname/IP;Tags\r\nx.example;\"a,b\"\r\n",
                {{"", "x.example", {}, {}, {}, {}, {"a", "b"}}},
                {}},
        CsvCase{"tab-separated", "Label\tHostname/IP\nt\tt.example\n", {{"t", "t.example", {}, {}, {}, {}, {}}}, {}}),
    [](const auto &info) { return "case" + std::to_string(info.index); });

TEST(CsvFile, ThatCannotBeReadIsRefusedWhole)
{
    struct Bad {
        std::string text, message;
    };
    const std::vector<Bad> bad{
        {"Label,Host\nweb,web.example\n", "the CSV file has no Hostname/IP column in its first row"},
        {"Hostname/IP,Label\na.example,\"never closed\nb.example,b\n", "line 2: a quoted field is never closed"},
        {"", "the CSV file is empty"},
        {"Hostname/IP\n" + std::string(kMostCsvBytes, 'a'), "the CSV file is larger than 4 MiB (4,194,304 bytes)"},
    };
    for (const Bad &b : bad) {
        try {
            importCsv(b.text);
            ADD_FAILURE() << "accepted: " << b.message;
        } catch (const ImportError &e) {
            EXPECT_EQ(e.what(), b.message);
        }
    }
}

std::string utf16le(const std::string &utf8)
{
    std::string out = "\xFF\xFE";
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        char32_t u;
        size_t n;
        if (c < 0x80) u = c, n = 1;
        else if (c < 0xE0) u = c & 0x1F, n = 2;
        else if (c < 0xF0) u = c & 0x0F, n = 3;
        else u = c & 0x07, n = 4;
        for (size_t k = 1; k < n; ++k) u = (u << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += n;
        auto unit = [&](char16_t v) {
            out += char(v & 0xFF);
            out += char(v >> 8);
        };
        if (u >= 0x10000) {
            unit(char16_t(0xD800 + ((u - 0x10000) >> 10)));
            unit(char16_t(0xDC00 + ((u - 0x10000) & 0x3FF)));
        } else {
            unit(char16_t(u));
        }
    }
    return out;
}

const std::string kSessions = R"(Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software\SimonTatham\PuTTY\Sessions]

[HKEY_CURRENT_USER\Software\SimonTatham\PuTTY\Sessions\Default%20Settings]
"HostName"=""

[HKEY_CURRENT_USER\Software\SimonTatham\PuTTY\Sessions\Web%20%28prod%29]
"HostName"="web.example"
"PortNumber"=dword:000008ae
"UserName"="deploy"
"Protocol"="ssh"
"AgentFwd"=dword:00000001
"PublicKeyFile"="C:\\Users\\me\\keys\\web.ppk"
"PortForwardings"="L8080=localhost:80,4L127.0.0.1:8081=db:5432,R9000=localhost:9000,D1080,6L[::1]:8082=web:82,X1=bad"
"LocalPortAcceptAll"=dword:00000001
"ProxyMethod"=dword:00000003
"ProxyHost"="proxy.corp"
"ProxyPort"=dword:00000c38
"ProxyUsername"="corp\\me"
"Colours"=hex(2):41,00,\
  42,00

[HKEY_CURRENT_USER\Software\SimonTatham\PuTTY\Sessions\B%FCro%20Haupt]
"HostName"="root@office.example"
"Protocol"="telnet"
"PortNumber"=dword:00000017
"ProxyMethod"=dword:00000005
"ProxyTelnetCommand"="nc %host %port"

[HKEY_CURRENT_USER\Software\SimonTatham\PuTTY\Sessions\console]
"HostName"="COM1"
"Protocol"="serial"

[HKEY_CURRENT_USER\Software\SimonTatham\PuTTY\Sessions\blank]
"HostName"=""
"Protocol"="ssh"

[HKEY_CURRENT_USER\Software\SimonTatham\PuTTY\SshHostKeys]
"ssh-ed25519@22:web.example"="0x1"
)";

TEST(PuttyExport, InUtf16WithAByteOrderMarkGivesItsSessions)
{
    std::string text = kSessions;
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
        text.replace(at, 1, "\r\n");
    // PuTTY writes the name's bytes in the Windows code page as %XX ("B%FCro" is "Büro").
    const wire::PuttyImport result = importPuttyReg(utf16le(text));
    ASSERT_EQ(result.result.hosts.size(), 2u);
    const auto &web = result.result.hosts[0];
    EXPECT_EQ(web.label, "Web (prod)");
    EXPECT_EQ(web.address, "web.example");
    EXPECT_EQ(web.port, 2222);
    EXPECT_EQ(web.username, "deploy");
    EXPECT_EQ(web.protocol, "ssh");
    EXPECT_TRUE(web.forwardAgent);
    ASSERT_TRUE(web.proxy);
    EXPECT_EQ(web.proxy->kind, "http");
    EXPECT_EQ(web.proxy->host, "proxy.corp");
    EXPECT_EQ(web.proxy->port, 3128);
    EXPECT_TRUE(web.identityFiles.empty()) << "a Windows path is no key file on this computer";
    ASSERT_EQ(web.forwards.size(), 5u);
    auto forward = [](const wire::ImportedForward &f) {
        return f.kind + " " + f.bindAddress.value_or("-") + " " + std::to_string(f.bindPort) + " " +
            f.destinationHost.value_or("-") + " " + std::to_string(f.destinationPort.value_or(0));
    };
    EXPECT_EQ(forward(web.forwards[0]), "local 0.0.0.0 8080 localhost 80") << "LocalPortAcceptAll opens it";
    EXPECT_EQ(forward(web.forwards[1]), "local 127.0.0.1 8081 db 5432");
    EXPECT_EQ(forward(web.forwards[2]), "remote - 9000 localhost 9000");
    EXPECT_EQ(forward(web.forwards[3]), "dynamic 0.0.0.0 1080 - 0");
    EXPECT_EQ(forward(web.forwards[4]), "local ::1 8082 web 82");
    const auto &office = result.result.hosts[1];
    EXPECT_EQ(office.label, "B\xC3\xBCro Haupt");
    EXPECT_EQ(office.address, "office.example");
    EXPECT_EQ(office.username, "root");
    EXPECT_EQ(office.protocol, "telnet");
    EXPECT_EQ(office.port, 23);
    EXPECT_FALSE(office.proxy) << "a proxy command is never run";
    EXPECT_EQ(result.keyFileSessions, std::vector<std::string>{"Web (prod)"});
    const std::vector<std::string> notes{
        "session Web (prod): the proxy's user name and password are not imported",
        "session Web (prod): port forwarding \"X1=bad\" is not understood; skipped",
        "session B\xC3\xBCro Haupt: a Telnet or local-command proxy is never run; imported without the proxy",
        "session console: the serial protocol is not imported; skipped",
        "session blank: no host name; skipped",
    };
    EXPECT_EQ(result.result.notes, notes);
}

TEST(PuttyExport, InTheEightBitCodePage)
{
    const std::string text =
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\SimonTatham\\PuTTY\\Sessions\\j%FCrgen]\r\n"
        "\"HostName\"=\"j.example\"\r\n\"UserName\"=\"j\xFCrgen\"\r\n\"ProxyMethod\"=dword:00000002\r\n"
        "\"ProxyHost\"=\"socks.example\"\r\n\"ProxyPort\"=dword:00000438\r\n";
    const wire::PuttyImport result = importPuttyReg(text);
    ASSERT_EQ(result.result.hosts.size(), 1u);
    EXPECT_EQ(result.result.hosts[0].label, "j\xC3\xBCrgen");
    EXPECT_EQ(result.result.hosts[0].username, "j\xC3\xBCrgen");
    EXPECT_EQ(result.result.hosts[0].protocol, "ssh");
    ASSERT_TRUE(result.result.hosts[0].proxy);
    EXPECT_EQ(result.result.hosts[0].proxy->kind, "socks5");
    EXPECT_EQ(result.result.hosts[0].proxy->port, 1080);
}

TEST(PuttyExport, InUtf16ThatLostItsByteOrderMark)
{
    const std::string text = utf16le("Windows Registry Editor Version 5.00\r\n\r\n"
                                     "[HKEY_USERS\\S-1-5-21-1\\Software\\SimonTatham\\PuTTY\\Sessions\\a]\r\n"
                                     "\"HostName\"=\"a.example\"\r\n")
                                 .substr(2);
    const wire::PuttyImport result = importPuttyReg(text);
    ASSERT_EQ(result.result.hosts.size(), 1u);
    EXPECT_EQ(result.result.hosts[0].address, "a.example");
}

TEST(PuttyExport, ThatIsNoExportOrHoldsNoSessionIsRefused)
{
    EXPECT_THROW(importPuttyReg("Hostname/IP\nweb.example\n"), ImportError);
    EXPECT_THROW(
        importPuttyReg(utf16le("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\X]\r\n")),
        ImportError);
}

// A forward of PortForwardings in each form PuTTY writes: a port alone, address:port, [v6]:port,
// an IPv6 address before its port without brackets; and what is no forward.
TEST(PuttyExport, ReadsEachFormOfAForward)
{
    const std::vector<std::pair<const char *, const char *>> cases{
        {"L8080=web:80", "local - 8080 web 80"},
        {"L127.0.0.1:8080=web:80", "local 127.0.0.1 8080 web 80"},
        {"6L[::1]:8080=[2001:db8::1]:80", "local ::1 8080 2001:db8::1 80"},
        {"L::1:8080=2001:db8::1:80", "local ::1 8080 2001:db8::1 80"},
        {"L8080=[web]:80", "local - 8080 web 80"},
        {"R:9000\tlocalhost:22", "remote - 9000 localhost 22"},
        {"D1080", "dynamic - 1080 - 0"},
        {"D[::1]:1080", "dynamic ::1 1080 - 0"},
        {"L8080=web", ""},
        {"L8080=2001:db8::1", ""},
        {"L8080=[2001:db8::1]", ""},
        {"L8080=:80", ""},
        {"L0=web:80", ""},
        {"L8080=web:70000", ""},
        {"L[::1=web:80", ""},
        {"Lweb=web:80", ""},
    };
    for (const auto &[entry, expected] : cases) {
        SCOPED_TRACE(entry);
        const std::string text = std::string("Windows Registry Editor Version 5.00\n\n"
                                             "[HKEY_CURRENT_USER\\Software\\SimonTatham\\PuTTY\\Sessions\\f]\n"
                                             "\"HostName\"=\"f.example\"\n\"PortForwardings\"=\"") +
            entry + "\"\n";
        const wire::PuttyImport result = importPuttyReg(text);
        ASSERT_EQ(result.result.hosts.size(), 1u);
        const auto &forwards = result.result.hosts[0].forwards;
        if (!*expected) {
            EXPECT_TRUE(forwards.empty());
            EXPECT_EQ(result.result.notes.size(), 1u);
            continue;
        }
        ASSERT_EQ(forwards.size(), 1u);
        const auto &f = forwards[0];
        EXPECT_EQ(f.kind + " " + f.bindAddress.value_or("-") + " " + std::to_string(f.bindPort) + " " +
                      f.destinationHost.value_or("-") + " " + std::to_string(f.destinationPort.value_or(0)),
                  expected);
    }
}

} // namespace
} // namespace zelvik::imports
