// Through the real libzelvik.so: the sealed answer cache's four operations (the store itself is
// tested with the other sealed texts), and the on-device model's answers without a model.

#include "zelvik/assist/AskCacheStore.h"

#include "core_api/wire/records/AssistModelRecords.h"
#include "core_api/wire/records/CommonRecords.h"
#include "tests/support/RealCore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace zelvik::assist {
namespace {

namespace fs = std::filesystem;

class AskFolder {
public:
    AskFolder()
    {
        std::random_device random;
        _path = fs::temp_directory_path() / ("qv-askcache-" + std::to_string(random()));
    }
    ~AskFolder() { fs::remove_all(_path); }
    const fs::path &path() const { return _path; }

private:
    fs::path _path;
};

const std::string kAnswers =
    R"({"v":1,"e":[{"k":"linux|en|free disk space on the root volume","t":1700000000000,"r":{"s":"unavailable"}}]})";

// --- Through the real libzelvik.so ---------------------------------------------------------------

using qv::test::RealCore;

enum : int32_t {
    kInit = 60,
    kLoad = 61,
    kSave = 62,
    kWipe = 63,
    kModelCancel = 64,
    kModelDelete = 66,
    kModelDownload = 67,
    kModelFile = 68,
    kModelInit = 69,
    kModelLoaded = 71,
    kModelStatus = 72,
    kModelSuggest = 73,
    kModelSupported = 74,
    kLocalKeyRef = 166,
};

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

template<class T> T answer(const RealCore::Message &reply)
{
    EXPECT_EQ(reply.at(0), uint8_t(wire::ReplyAction::Success)) << errorText(reply);
    wire::Reader reader(reply.data() + 1, reply.size() - 1);
    T value{};
    wire::decode(reader, value);
    return value;
}

TEST(AskCacheThroughTheCore, OpensSavesLoadsAfterARestartAndWipes)
{
    RealCore &core = RealCore::instance();
    ASSERT_TRUE(core.loaded()) << core.loadError();
    if (!std::getenv("QV_TEST_KEYRING")) GTEST_SKIP() << "needs the private keyring of with-keyring.sh";

    EXPECT_EQ(errorText(call(kLoad, wire::Writer())), "the answer cache is not open");

    const auto keyRef = answer<std::vector<uint8_t>>(call(kLocalKeyRef, wire::Writer()));
    AskFolder folder;
    wire::Writer init;
    wire::encode(init, (folder.path() / "ask").string());
    wire::encode(init, keyRef);
    ASSERT_EQ(call(kInit, init).at(0), uint8_t(wire::ReplyAction::Success));
    EXPECT_EQ(answer<std::optional<std::string>>(call(kLoad, wire::Writer())), std::nullopt);

    wire::Writer save;
    wire::encode(save, kAnswers);
    EXPECT_EQ(call(kSave, save).at(0), uint8_t(wire::ReplyAction::Success));
    EXPECT_EQ(call(kInit, init).at(0), uint8_t(wire::ReplyAction::Success));
    EXPECT_EQ(answer<std::optional<std::string>>(call(kLoad, wire::Writer())), kAnswers);
    std::ifstream in(folder.path() / "ask" / AskCacheStore::kFileName, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}).find("free disk space"), std::string::npos);

    EXPECT_EQ(call(kWipe, wire::Writer()).at(0), uint8_t(wire::ReplyAction::Success));
    EXPECT_EQ(answer<std::optional<std::string>>(call(kLoad, wire::Writer())), std::nullopt);
}

// No runtime for a language model is installed and none is fetched: the model cannot run, and
// every operation that needs one says so rather than pretending.
TEST(AskModelThroughTheCore, AnswersThatThereIsNoModel)
{
    RealCore &core = RealCore::instance();
    ASSERT_TRUE(core.loaded()) << core.loadError();
    EXPECT_FALSE(answer<bool>(call(kModelSupported, wire::Writer())));
    EXPECT_FALSE(answer<bool>(call(kModelLoaded, wire::Writer())));
    EXPECT_EQ(answer<wire::AssistModelFile>(call(kModelFile, wire::Writer())).sizeBytes, 0u);
    wire::Writer folder;
    wire::encode(folder, std::string("/tmp/qv-no-model"));
    const auto status = answer<wire::AssistModelStatus>(call(kModelStatus, folder));
    EXPECT_NE(status.state, "ready");
    EXPECT_NE(status.state, "partial");
    EXPECT_EQ(call(kModelCancel, wire::Writer()).at(0), uint8_t(wire::ReplyAction::Success));

    const std::string noModel = "there is no on-device model in this build";
    EXPECT_EQ(errorText(call(kModelDelete, folder)), noModel);
    wire::Writer modelInit;
    wire::encode(modelInit, std::vector<uint8_t>{1, 2});
    wire::encode(modelInit, std::vector<std::vector<uint8_t>>{});
    EXPECT_EQ(errorText(call(kModelInit, modelInit)), noModel);

    // A download's stream fails at once, and still ends with that error for its listener.
    wire::Writer download;
    wire::encode(download, std::string("/tmp/qv-no-model"));
    wire::encode(download, std::optional<std::string>{});
    int64_t setupPort = 0;
    const int64_t events = core.openStream(kModelDownload, download, setupPort);
    EXPECT_EQ(errorText(core.next(setupPort).value_or(RealCore::Message{})), noModel);
    const auto log = core.waitForLog<wire::AssistModelProgress>(
        events, [](const qv::test::StreamLog<wire::AssistModelProgress> &l) { return l.closed; });
    EXPECT_TRUE(log.closed);
    EXPECT_EQ(log.error, noModel);
    EXPECT_TRUE(log.events.empty());
}

} // namespace
} // namespace zelvik::assist
