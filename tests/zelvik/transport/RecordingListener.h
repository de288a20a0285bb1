#pragma once

// A SessionListener for tests: records everything a session reports, answers its questions with
// the test's own functions, and lets the test wait, with a bound, for what it expects.

#include "zelvik/transport/SessionListener.h"
#include "zelvik/transport/ssh/QuestionRouter.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qv::test {

class RecordingListener final : public zelvik::transport::SessionListener {
public:
    using Seconds = std::chrono::seconds;
    static constexpr Seconds defaultWait{20};

    explicit RecordingListener(zelvik::ssh::QuestionRouter &router) : _router(router) { }

    // Unset: the question is not taken (a refusal).
    std::function<bool(const zelvik::transport::HostKeyRequest &)> hostKeyAnswer;
    std::function<std::optional<std::vector<std::string>>(const zelvik::transport::PromptRequest &)> promptAnswer;
    std::function<std::optional<std::string>(const zelvik::transport::DeviceSignRequest &)> signAnswer;
    // Takes every question and leaves it open (the test answers or closes).
    bool holdQuestions = false;

    void onStage(const std::string &text) override;
    void onConnected() override;
    void onOutput(std::string_view bytes) override;
    void onBanner(const std::string &host, const std::string &text) override;
    bool onHostKeyRequest(const zelvik::transport::HostKeyRequest &request) override;
    bool onPromptRequest(const zelvik::transport::PromptRequest &request) override;
    bool onDeviceSignRequest(const zelvik::transport::DeviceSignRequest &request) override;
    void onClosed(const zelvik::transport::SessionEnd &end) override;

    bool waitConnected(Seconds limit = defaultWait);
    // Waits until the output holds `needle` after everything already consumed; consumes up to it.
    bool waitOutput(const std::string &needle, Seconds limit = defaultWait);
    std::optional<zelvik::transport::SessionEnd> waitClosed(Seconds limit = defaultWait);
    bool waitHostKeyRequest(Seconds limit = defaultWait);

    std::string output() const;
    std::vector<std::string> stages() const;
    std::vector<zelvik::transport::HostKeyRequest> hostKeyRequests() const;
    std::vector<zelvik::transport::PromptRequest> promptRequests() const;
    std::vector<std::string> banners() const;
    int closedCount() const;
    bool connected() const;

private:
    template<typename Predicate> bool waitFor(Seconds limit, Predicate predicate);

    zelvik::ssh::QuestionRouter &_router;
    mutable std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<std::string> _stages;
    std::string _output;
    size_t _consumed = 0;
    bool _connected = false;
    std::vector<std::string> _banners;
    std::vector<zelvik::transport::HostKeyRequest> _hostKeys;
    std::vector<zelvik::transport::PromptRequest> _prompts;
    std::optional<zelvik::transport::SessionEnd> _end;
    int _closedCount = 0;
};

} // namespace qv::test
