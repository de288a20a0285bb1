// The three imports through the app's typed bindings (core::tools) and the real libzelvik.so, as
// the hosts page's import menu calls them.
#include "core_api/CoreErrors.h"
#include "core_api/Zelvik.h"
#include "core_api/modules/Tools.h"
#include "tests/support/AwaitTask.h"
#include "tests/zelvik/imports/ImportFolder.h"

#include <gtest/gtest.h>

using testing_support::awaitTask;

namespace {

class ImportBindings : public testing::Test {
protected:
    void SetUp() override
    {
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
    }
    qv::test::ImportFolder folder;
};

TEST_F(ImportBindings, ReturnTheRecordsTheImporterReads)
{
    const auto config = folder.write("config",
                                     "Host *\n  ForwardAgent yes\n  LocalCommand rm -rf ~\n"
                                     "Host web\n  HostName web.example\n  ProxyJump bastion\n"
                                     "Host bastion\n  HostName 192.0.2.1\n  User jump\n");
    const wire::ImportResult ssh = awaitTask(core::tools::importSshConfig(config.string()));
    ASSERT_EQ(ssh.hosts.size(), 2u);
    EXPECT_EQ(ssh.hosts[0].label, "web");
    ASSERT_EQ(ssh.hosts[0].jumps.size(), 1u);
    EXPECT_EQ(ssh.hosts[0].jumps[0].host, "bastion");
    EXPECT_TRUE(ssh.hosts[0].forwardAgent);
    EXPECT_EQ(ssh.hosts[1].username, "jump");
    EXPECT_EQ(ssh.notes, std::vector<std::string>{"config:3: LocalCommand is never run; skipped"});

    const wire::ImportResult csv = awaitTask(
        core::tools::importCsv("\xEF\xBB\xBFHostname/IP,Label,Groups\r\ndb.example,DB,Prod/Data\r\n"));
    ASSERT_EQ(csv.hosts.size(), 1u);
    EXPECT_EQ(csv.hosts[0].groupPath, (std::vector<std::string>{"Prod", "Data"}));

    const auto reg = folder.write("putty.reg",
                                  "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\SimonTatham\\PuTTY\\Sessions\\"
                                  "my%20box]\n\"HostName\"=\"box.example\"\n\"PortNumber\"=dword:00000016\n");
    const wire::PuttyImport putty = awaitTask(core::tools::importPuttyReg(reg.string()));
    ASSERT_EQ(putty.result.hosts.size(), 1u);
    EXPECT_EQ(putty.result.hosts[0].label, "my box");
    EXPECT_EQ(putty.result.hosts[0].port, 22);
}

TEST_F(ImportBindings, FailWithTheTextTheAppShowsAfterNothingWasImported)
{
    try {
        awaitTask(core::tools::importCsv("Name,Address\nweb,web.example\n"));
        FAIL() << "a CSV file without its Hostname/IP column was accepted";
    } catch (const core::CoreError &e) {
        EXPECT_EQ(e.message(), "the CSV file has no Hostname/IP column in its first row");
    }
    const std::string absent = (folder.path() / "absent.reg").string();
    try {
        awaitTask(core::tools::importPuttyReg(absent));
        FAIL() << "a missing file was imported";
    } catch (const core::CoreError &e) {
        EXPECT_EQ(e.message(), "there is no file " + absent);
    }
}

} // namespace
