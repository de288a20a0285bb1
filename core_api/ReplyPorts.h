#pragma once

#include "core_api/wire/Abi.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace core {

// Ports that the core library's threads post reply messages to. A message is copied at once and
// handed to the Qt main thread by a queued call, in the order posted. A single-use port closes
// after its first message; a stream port closes after the message that ends the stream.
class ReplyPorts final {
public:
    using Handler = std::function<void(const QByteArray &message)>;
    enum class Use { Single, Stream };

    static ReplyPorts &instance();

    int64_t open(Use use, Handler handler);
    void close(int64_t port);
    bool isOpen(int64_t port) const;
    size_t openCount() const;

    // The runtime's message-posting function handed to the core library.
    static bool post(int64_t port, const uint8_t *data, int32_t length);

private:
    // Shared, so that each message of a stream takes a reference instead of a copy of the handler.
    struct Entry {
        Use use;
        std::shared_ptr<const Handler> handler;
    };
    mutable std::mutex _mutex;
    std::unordered_map<int64_t, Entry> _ports;
    int64_t _next = 1;
};

} // namespace core
