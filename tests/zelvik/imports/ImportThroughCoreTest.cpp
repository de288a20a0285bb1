// The three imports through the real libzelvik.so, called as the app's bindings call them.
#include "zelvik/imports/ImportText.h"

#include "tests/support/RealCore.h"
#include "tests/zelvik/imports/ImportFolder.h"

#include "core_api/wire/ops/ToolsOps.h"
#include "core_api/wire/records/ToolsRecords.h"

#include <gtest/gtest.h>

namespace {

namespace op = wire::ops::tools;

class ImportsThroughTheCore : public testing::Test {
protected:
    void SetUp() override
    {
        if (!qv::test::RealCore::instance().loaded()) GTEST_FAIL() << qv::test::RealCore::instance().loadError();
    }
    template<class Op, class... A> std::vector<uint8_t> call(const A &...args)
    {
        return qv::test::RealCore::instance().async(Op::id, args...);
    }
    template<class R> R success(const std::vector<uint8_t> &reply)
    {
        R result{};
        EXPECT_FALSE(reply.empty());
        if (reply.empty()) return result;
        EXPECT_EQ(reply[0], uint8_t(wire::ReplyAction::Success));
        wire::Reader reader(reply.data() + 1, reply.size() - 1);
        wire::decode(reader, result);
        EXPECT_TRUE(reader.ok()) << reader.error();
        return result;
    }
    std::string failure(const std::vector<uint8_t> &reply)
    {
        EXPECT_FALSE(reply.empty());
        if (reply.empty() || reply[0] != uint8_t(wire::ReplyAction::Error)) return "(no error)";
        wire::Reader reader(reply.data() + 1, reply.size() - 1);
        return reader.string();
    }
    qv::test::ImportFolder folder;
};

TEST_F(ImportsThroughTheCore, SshConfigAtAPathAndTheUsersOwn)
{
    const auto file = folder.write("config",
                                   "Host *\n  ProxyCommand touch " + folder.path().string() +
                                       "/ran\n"
                                       "Host web\n  HostName web.example\n  LocalForward 0.0.0.0:8080 db:5432\n");
    auto result = success<wire::ImportResult>(call<op::ImportSshConfig>(std::optional<std::string>(file.string())));
    ASSERT_EQ(result.hosts.size(), 1u);
    EXPECT_EQ(result.hosts[0].address, "web.example");
    ASSERT_EQ(result.hosts[0].forwards.size(), 1u);
    EXPECT_EQ(result.hosts[0].forwards[0].bindAddress, "0.0.0.0");
    EXPECT_EQ(result.notes,
              std::vector<std::string>{"config:2: ProxyCommand is never run; the host is imported without it"});
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "ran"));

    const std::filesystem::path own = zelvik::imports::homeFolder() + "/.ssh/config";
    std::filesystem::create_directories(own.parent_path());
    std::ofstream(own) << "Host mine\n  User me\n";
    result = success<wire::ImportResult>(call<op::ImportSshConfig>(std::optional<std::string>()));
    std::filesystem::remove(own);
    ASSERT_EQ(result.hosts.size(), 1u);
    EXPECT_EQ(result.hosts[0].username, "me");

    EXPECT_EQ(failure(call<op::ImportSshConfig>(std::optional<std::string>((folder.path() / "absent").string()))),
              "there is no file " + (folder.path() / "absent").string());
}

TEST_F(ImportsThroughTheCore, CsvTextWholeOrNotAtAll)
{
    const auto result = success<wire::ImportResult>(
        call<op::ImportCsv>(std::string("Hostname/IP;Label;Port\r\nweb.example;Web;2222\r\n;none;\r\n")));
    ASSERT_EQ(result.hosts.size(), 1u);
    EXPECT_EQ(result.hosts[0].label, "Web");
    EXPECT_EQ(result.hosts[0].port, 2222);
    EXPECT_EQ(result.notes, std::vector<std::string>{"line 3: no Hostname/IP; skipped"});
    EXPECT_EQ(failure(call<op::ImportCsv>(std::string("Label,Address\nweb,web.example\n"))),
              "the CSV file has no Hostname/IP column in its first row");
}

TEST_F(ImportsThroughTheCore, PuttyExportByPath)
{
    const std::string text = "Windows Registry Editor Version 5.00\r\n\r\n"
                             "[HKEY_CURRENT_USER\\Software\\SimonTatham\\PuTTY\\Sessions\\web]\r\n"
                             "\"HostName\"=\"web.example\"\r\n\"PublicKeyFile\"=\"C:\\\\k.ppk\"\r\n";
    std::string bytes = "\xFF\xFE";
    for (const char c : text) bytes += std::string{c, '\0'};
    const auto file = folder.write("sessions.reg", bytes);
    const auto result = success<wire::PuttyImport>(call<op::ImportPuttyReg>(file.string()));
    ASSERT_EQ(result.result.hosts.size(), 1u);
    EXPECT_EQ(result.result.hosts[0].address, "web.example");
    EXPECT_EQ(result.keyFileSessions, std::vector<std::string>{"web"});
    const auto notReg = folder.write("hosts.csv", "Hostname/IP\nweb\n");
    EXPECT_EQ(failure(call<op::ImportPuttyReg>(notReg.string())),
              notReg.string() +
                  ": not a registry export: it does not begin with \"Windows Registry Editor Version "
                  "5.00\" or \"REGEDIT4\"");
}

} // namespace
