// The sealed command history's four operations through the real libzelvik.so with a key from the
// keyring (the store itself is tested with the other sealed texts).

#include "tests/support/RealCore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace zelvik::history {
namespace {

namespace fs = std::filesystem;

class TempFolder {
public:
    TempFolder()
    {
        std::random_device random;
        _path = fs::temp_directory_path() / ("qv-cmdhistory-" + std::to_string(random()));
    }
    ~TempFolder() { fs::remove_all(_path); }
    const fs::path &path() const { return _path; }

private:
    fs::path _path;
};

const std::string kText = R"([{"s":"h1","n":"web","c":"ls -la","t":1700000000000,"k":2,"y":true}])";

// --- Through the real libzelvik.so ---------------------------------------------------------------

using qv::test::RealCore;

enum : int32_t { kInit = 152, kLoad = 153, kSave = 154, kWipe = 155, kLocalKeyRef = 166 };

RealCore::Message call(int32_t id, const wire::Writer &args)
{
    auto reply = RealCore::instance().next(RealCore::instance().callAsync(id, args));
    return reply.value_or(RealCore::Message{});
}

std::string errorText(const RealCore::Message &reply)
{
    if (reply.empty() || reply[0] != uint8_t(wire::ReplyAction::Error)) return {};
    wire::Reader reader(reply.data() + 1, reply.size() - 1);
    return reader.string();
}

std::optional<std::string> loaded()
{
    const auto reply = call(kLoad, wire::Writer());
    EXPECT_EQ(reply.at(0), uint8_t(wire::ReplyAction::Success)) << errorText(reply);
    wire::Reader reader(reply.data() + 1, reply.size() - 1);
    std::optional<std::string> text;
    wire::decode(reader, text);
    return text;
}

TEST(CommandHistoryThroughTheCore, OpensSavesLoadsAgainAndWipesTheSealedStore)
{
    RealCore &core = RealCore::instance();
    ASSERT_TRUE(core.loaded()) << core.loadError();
    if (!std::getenv("QV_TEST_KEYRING")) GTEST_SKIP() << "needs the private keyring of with-keyring.sh";

    EXPECT_EQ(errorText(call(kLoad, wire::Writer())), "the command history is not open");

    const auto keyReply = call(kLocalKeyRef, wire::Writer());
    ASSERT_EQ(keyReply.at(0), uint8_t(wire::ReplyAction::Success));
    wire::Reader keyReader(keyReply.data() + 1, keyReply.size() - 1);
    std::vector<uint8_t> keyRef;
    wire::decode(keyReader, keyRef);

    TempFolder folder;
    wire::Writer init;
    wire::encode(init, (folder.path() / "history").string());
    wire::encode(init, keyRef);
    const auto opened = call(kInit, init);
    ASSERT_EQ(opened.at(0), uint8_t(wire::ReplyAction::Success)) << errorText(opened);
    EXPECT_EQ(loaded(), std::nullopt);

    wire::Writer save;
    wire::encode(save, kText);
    EXPECT_EQ(call(kSave, save).at(0), uint8_t(wire::ReplyAction::Success));
    // Opened again, as after a restart: the same text.
    EXPECT_EQ(call(kInit, init).at(0), uint8_t(wire::ReplyAction::Success));
    EXPECT_EQ(loaded(), kText);

    EXPECT_EQ(call(kWipe, wire::Writer()).at(0), uint8_t(wire::ReplyAction::Success));
    EXPECT_EQ(loaded(), std::nullopt);
}

} // namespace
} // namespace zelvik::history
