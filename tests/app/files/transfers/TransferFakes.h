#pragma once

// A transfer core that records what the queue asks of it and lets a test push each run's events,
// and a clock a test moves by hand.

#include "app/files/transfers/TransferCenter.h"

#include <QDateTime>

#include <map>
#include <memory>
#include <vector>

namespace transfer_fakes {

struct Started {
    uint64_t toolId;
    std::optional<uint64_t> source;
    std::vector<std::string> sources;
    std::optional<uint64_t> target;
    std::string folder;
    bool move;
};

struct Answer {
    uint64_t requestId;
    uint8_t answer;
    bool all;
    bool operator==(const Answer &) const = default;
};

class FakeTransferCore : public transfers::TransferCore {
public:
    uint64_t newToolId() override { return ++lastId; }
    core::EventStream<wire::TransferEvent> transfer(uint64_t toolId, std::optional<uint64_t> source,
                                                    std::vector<std::string> sources, std::optional<uint64_t> target,
                                                    std::string folder, bool move) override
    {
        started.push_back({toolId, source, sources, target, folder, move});
        core::EventStream<wire::TransferEvent> stream;
        streams[toolId] = stream;
        return stream;
    }
    void cancel(uint64_t toolId) override { cancelled.push_back(toolId); }
    void answer(uint64_t requestId, uint8_t answer, bool all) override { answers.push_back({requestId, answer, all}); }

    uint64_t lastId = 40;
    std::vector<Started> started;
    std::map<uint64_t, core::EventStream<wire::TransferEvent>> streams;
    std::vector<uint64_t> cancelled;
    std::vector<Answer> answers;
};

struct TestClock {
    QDateTime at = QDateTime(QDate(2026, 3, 1), QTime(10, 0));
    void advance(qint64 ms) { at = at.addMSecs(ms); }
};

inline wire::TransferEvent progress(const std::string &path, uint64_t done, uint64_t total, uint64_t filesDone = 0,
                                    uint64_t filesTotal = 1)
{
    return wire::TransferEventProgress{path, done, total, filesDone, filesTotal};
}
inline wire::TransferEvent doneEvent(std::vector<std::string> failures = {}, bool cancelled = false)
{
    return wire::TransferEventDone{1, 0, 0, std::move(failures), cancelled};
}
inline wire::TransferEvent conflictEvent(uint64_t requestId, const std::string &name)
{
    return wire::TransferEventConflict{requestId, name, 10, 20};
}

} // namespace transfer_fakes
