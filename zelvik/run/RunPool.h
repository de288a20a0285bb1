#pragma once

// The commands run on servers without a terminal. Runs to one server, reached the same way with
// the same login, share an SSH connection, each on an exec channel of its own: at most
// kRunsPerConnection on one connection, further connections beyond. A connection signs in once
// (its questions go to one of its runs) and closes kLinger after its last run ended. A channel the
// server refuses on a connection that carries other runs is tried once more on a new connection
// of its own; refused there, or where it was alone, the run fails with "Failed to open channel".
//
// Cancelling sends the command TERM (an SSH "signal" request) and closes its channel. sshd
// refuses that request for root, so a root login's command runs inside a fixed wrapper that first
// prints its process group (taken out of the output), and a cancel kills that group over a
// second channel.

#include "zelvik/Implement.h"
#include "zelvik/transport/RemoteCommand.h"
#include "zelvik/transport/ssh/SshOpenConfig.h"

#include "core_api/wire/records/RunRecords.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace zelvik::run {

struct RunRequest {
    std::string key; // runs with one key may share a connection
    bool rootLogin = false;
    ssh::SshOpenConfig config; // secrets resolved; kept until the run ends, for a new connection
    transport::RemoteCommand command;
};

class RunPool final {
public:
    static constexpr size_t kRunsPerConnection = 8;
    static constexpr auto kLinger = std::chrono::seconds(4);

    static RunPool &shared();

    bool has(uint64_t id) const;
    // False when a run of that id is going.
    bool start(uint64_t id, RunRequest request, TypedSink<wire::RunEvent> sink);
    void cancel(uint64_t id);

    class Impl;

private:
    RunPool();
    std::unique_ptr<Impl> _impl;
};

// The wrapper a root login's command runs in, and the first line it prints.
std::string groupWrapped(const std::string &command);
inline constexpr std::string_view kGroupMarker = "QV-PGID ";

} // namespace zelvik::run
