#include "tests/zelvik/transport/RecordingListener.h"

namespace qv::test {

using namespace zelvik::ssh;
using namespace zelvik::transport;

template<typename Predicate> bool RecordingListener::waitFor(Seconds limit, Predicate predicate)
{
    std::unique_lock lock(_mutex);
    return _changed.wait_for(lock, limit, predicate);
}

void RecordingListener::onStage(const std::string &text)
{
    std::lock_guard lock(_mutex);
    _stages.push_back(text);
}

void RecordingListener::onConnected()
{
    std::lock_guard lock(_mutex);
    _connected = true;
    _changed.notify_all();
}

void RecordingListener::onOutput(std::string_view bytes)
{
    std::lock_guard lock(_mutex);
    _output.append(bytes);
    _changed.notify_all();
}

void RecordingListener::onBanner(const std::string &host, const std::string &text)
{
    std::lock_guard lock(_mutex);
    _banners.push_back(text);
}

bool RecordingListener::onHostKeyRequest(const HostKeyRequest &request)
{
    {
        std::lock_guard lock(_mutex);
        _hostKeys.push_back(request);
        _changed.notify_all();
    }
    if (holdQuestions) return true;
    if (!hostKeyAnswer) return false;
    _router.answerHostKey(request.requestId, hostKeyAnswer(request));
    return true;
}

bool RecordingListener::onPromptRequest(const PromptRequest &request)
{
    {
        std::lock_guard lock(_mutex);
        _prompts.push_back(request);
    }
    if (holdQuestions) return true;
    if (!promptAnswer) return false;
    _router.answerPrompts(request.requestId, promptAnswer(request));
    return true;
}

bool RecordingListener::onDeviceSignRequest(const DeviceSignRequest &request)
{
    if (!signAnswer) return false;
    _router.answerDeviceSign(request.requestId, signAnswer(request));
    return true;
}

void RecordingListener::onClosed(const SessionEnd &end)
{
    std::lock_guard lock(_mutex);
    ++_closedCount;
    _end = end;
    _changed.notify_all();
}

bool RecordingListener::waitConnected(Seconds limit)
{
    return waitFor(limit, [this] { return _connected || _end.has_value(); }) && connected();
}

bool RecordingListener::waitOutput(const std::string &needle, Seconds limit)
{
    size_t at = std::string::npos;
    const bool found = waitFor(limit, [&] {
        at = _output.find(needle, _consumed);
        return at != std::string::npos || _end.has_value();
    });
    std::lock_guard lock(_mutex);
    at = _output.find(needle, _consumed);
    if (!found || at == std::string::npos) return false;
    _consumed = at + needle.size();
    return true;
}

std::optional<SessionEnd> RecordingListener::waitClosed(Seconds limit)
{
    waitFor(limit, [this] { return _end.has_value(); });
    std::lock_guard lock(_mutex);
    return _end;
}

bool RecordingListener::waitHostKeyRequest(Seconds limit)
{
    return waitFor(limit, [this] { return !_hostKeys.empty(); });
}

std::string RecordingListener::output() const
{
    std::lock_guard lock(_mutex);
    return _output;
}

std::vector<std::string> RecordingListener::stages() const
{
    std::lock_guard lock(_mutex);
    return _stages;
}

std::vector<HostKeyRequest> RecordingListener::hostKeyRequests() const
{
    std::lock_guard lock(_mutex);
    return _hostKeys;
}

std::vector<PromptRequest> RecordingListener::promptRequests() const
{
    std::lock_guard lock(_mutex);
    return _prompts;
}

std::vector<std::string> RecordingListener::banners() const
{
    std::lock_guard lock(_mutex);
    return _banners;
}

int RecordingListener::closedCount() const
{
    std::lock_guard lock(_mutex);
    return _closedCount;
}

bool RecordingListener::connected() const
{
    std::lock_guard lock(_mutex);
    return _connected;
}

} // namespace qv::test
