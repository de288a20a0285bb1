// The recording settings' writes against a stand-in core that finishes them in the order the test
// chooses: quick changes never leave an older state stored, each caller returns only once its own
// change is stored, and a failed write reaches its caller while the next change is still written.

#include "app/recordings/service/RecordingService.h"
#include "tests/support/AwaitTask.h"

#include <QObject>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

using testing_support::spinUntil;

namespace recording_writes_test {

class Gate final : public QObject {
    Q_OBJECT
public:
    bool fail = false;
    bool open = false;
    void release(bool failing = false)
    {
        fail = failing;
        open = true;
        Q_EMIT opened();
    }
Q_SIGNALS:
    void opened();
};

// Each write waits for its gate; what the last finished write held is what the core has stored.
class GatedCore final : public recordings::RecordingCore {
public:
    struct Write {
        std::string json;
        std::shared_ptr<Gate> gate;
    };
    std::vector<Write> writes;
    int inFlight = 0;
    int mostInFlight = 0;
    std::string stored;

    QCoro::Task<void> open() override { co_return; }
    QCoro::Task<std::optional<std::string>> loadSettings() override { co_return std::nullopt; }
    QCoro::Task<void> saveSettings(std::string json) override
    {
        auto gate = std::make_shared<Gate>();
        writes.push_back({json, gate});
        mostInFlight = std::max(mostInFlight, ++inFlight);
        if (!gate->open) co_await qCoro(gate.get(), &Gate::opened);
        --inFlight;
        if (gate->fail) throw std::runtime_error("the disk is full");
        stored = json;
    }
    QCoro::Task<void> start(uint64_t, wire::RecordingStart) override { co_return; }
    QCoro::Task<void> stop(uint64_t) override { co_return; }
    wire::RecordingState state(uint64_t) override { return {}; }
    QCoro::Task<std::vector<wire::RecordingItem>> list() override { co_return std::vector<wire::RecordingItem>{}; }
    QCoro::Task<uint64_t> usedBytes() override { co_return uint64_t(0); }
    QCoro::Task<void> enforceLimit(uint64_t) override { co_return; }
    QCoro::Task<void> remove(std::string) override { co_return; }
    QCoro::Task<void> exportReport(std::string, std::string, bool, std::string, std::optional<std::string>, std::string,
                                   std::string, std::string) override
    {
        co_return;
    }
    QCoro::Task<void> exportPlayer(std::string, std::string, bool, std::string, std::optional<std::string>, std::string,
                                   std::string) override
    {
        co_return;
    }
    QCoro::Task<wire::ReportCheck> verify(std::string) override { co_return wire::ReportCheck{}; }
};

struct Call {
    bool done = false;
    bool failed = false;
};

QCoro::Task<void> save(recordings::RecordingService *service, std::shared_ptr<Call> call)
{
    try {
        co_await service->saveSettings();
    } catch (const std::exception &) {
        call->failed = true;
    }
    call->done = true;
}

std::shared_ptr<Call> changeLimit(recordings::RecordingService &service, int gb)
{
    service.settings().limitGb = gb;
    auto call = std::make_shared<Call>();
    save(&service, call);
    return call;
}

struct Fixture {
    std::shared_ptr<GatedCore> core = std::make_shared<GatedCore>();
    recordings::RecordingService service{core};
    std::string jsonOf(int gb)
    {
        appdata::RecordingSettings settings = service.settings();
        settings.limitGb = gb;
        return settings.toJson();
    }
};

} // namespace recording_writes_test

using namespace recording_writes_test;

TEST(RecordingSettingsWrites, QuickChangesEndWithTheLastStoredWhateverOrderTheCoreFinishesIn)
{
    Fixture f;
    const auto first = changeLimit(f.service, 11);
    const auto second = changeLimit(f.service, 12);
    const auto third = changeLimit(f.service, 13);
    ASSERT_EQ(f.core->writes.size(), 1u); // the others wait for the write under way
    f.core->writes[0].gate->release();
    ASSERT_TRUE(spinUntil([&] { return first->done && f.core->writes.size() == 2; }));
    // One write covers both changes made while the first was under way.
    EXPECT_EQ(f.core->writes[1].json, f.jsonOf(13));
    EXPECT_FALSE(second->done);
    EXPECT_FALSE(third->done);
    f.core->writes[1].gate->release();
    ASSERT_TRUE(spinUntil([&] { return second->done && third->done; }));
    EXPECT_EQ(f.core->mostInFlight, 1);
    EXPECT_EQ(f.core->stored, f.jsonOf(13));
    EXPECT_EQ(f.core->writes.size(), 2u);
    EXPECT_FALSE(first->failed || second->failed || third->failed);
}

TEST(RecordingSettingsWrites, AFailedWriteReachesItsCallerAndTheWaitingChangeIsStillWritten)
{
    Fixture f;
    const auto first = changeLimit(f.service, 21);
    const auto second = changeLimit(f.service, 22);
    f.core->writes[0].gate->release(true);
    ASSERT_TRUE(spinUntil([&] { return first->done && f.core->writes.size() == 2; }));
    EXPECT_TRUE(first->failed);
    EXPECT_FALSE(second->done);
    f.core->writes[1].gate->release();
    ASSERT_TRUE(spinUntil([&] { return second->done; }));
    EXPECT_FALSE(second->failed);
    EXPECT_EQ(f.core->stored, f.jsonOf(22));
}

#include "RecordingSettingsWritesTest.moc"
