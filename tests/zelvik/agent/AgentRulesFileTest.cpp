// The sealed file of the SSH agent choices: what comes back for each state of the file.

#include "zelvik/agent/AgentRulesFile.h"
#include "zelvik/vault/LocalKeyStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace {

using zelvik::agent::AgentRulesFile;

class AgentRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("QV_TEST_KEYRING"), nullptr)
            << "run this test through tests/support/keyring/with-keyring.sh";
        char pattern[] = "/tmp/qv-agentrules.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    static std::string bytesOf(const std::filesystem::path &file)
    {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path root;
    AgentRulesFile rules{zelvik::vault::LocalKeyStore::shared()};
};

TEST_F(AgentRules, AnswersEachStateOfTheFile)
{
    const std::filesystem::path file = root / "support" / "ssh-agent.json";
    const std::string text = R"({"agentOn":true,"keys":{},"always":[]})";

    EXPECT_EQ(rules.load(file).status, "none");
    EXPECT_FALSE(rules.load(file).json);

    rules.save(file, text);
    const auto saved = rules.load(file);
    EXPECT_EQ(saved.status, "ok");
    EXPECT_EQ(saved.json, text);
    struct stat info { };
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(bytesOf(file).find("agentOn"), std::string::npos) << "the choices are sealed";

    // A sealed file moved to this place from another one does not open here either.
    const std::filesystem::path other = root / "support" / "other.json";
    rules.save(other, R"({"agentOn":false,"keys":{},"always":[]})");
    std::filesystem::copy_file(other, file, std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(rules.load(file).status, "tampered");

    std::ofstream(file, std::ios::trunc) << text;
    const auto written = rules.load(file);
    EXPECT_EQ(written.status, "tampered");
    EXPECT_FALSE(written.json);
}

TEST_F(AgentRules, RefusesPathsThatAreNotAbsoluteOrClimb)
{
    for (const std::string path : {"ssh-agent.json", "/tmp/../etc/ssh-agent.json"}) {
        EXPECT_EQ(rules.load(path).status.rfind("unreadable: ", 0), 0u) << path;
        EXPECT_THROW(rules.save(path, "{}"), std::invalid_argument) << path;
    }
}

} // namespace
