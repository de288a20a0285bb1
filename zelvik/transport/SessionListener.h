#pragma once

// Receives what a terminal transport (SshSession, LocalPtySession) reports. Every method runs on
// the transport's own thread, except onDeviceSignRequest, which comes from the helper thread of
// DeviceKeyAgent while libssh waits for the signature; a listener must not destroy the transport
// from inside a call.
// Exactly one onClosed ends every started session, whether it connected or not.

#include "zelvik/transport/SessionEvents.h"

#include <string>
#include <string_view>

namespace zelvik::transport {

class SessionListener {
public:
    virtual ~SessionListener() = default;

    virtual void onStage(const std::string &text) { }
    virtual void onConnected() { }
    virtual void onOutput(std::string_view bytes) = 0;
    virtual void onBanner(const std::string &host, const std::string &text) { }

    // A question returns true when it was handed to someone who will answer it through the
    // QuestionRouter; false means nobody can be asked, which counts as a refusal.
    virtual bool onHostKeyRequest(const HostKeyRequest &request) { return false; }
    virtual bool onPromptRequest(const PromptRequest &request) { return false; }
    virtual bool onDeviceSignRequest(const DeviceSignRequest &request) { return false; }

    virtual void onClosed(const SessionEnd &end) = 0;
};

} // namespace zelvik::transport
