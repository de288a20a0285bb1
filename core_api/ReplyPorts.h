#pragma once

#include "core_api/wire/Abi.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <unordered_map>

namespace core {

// Ports that the core library's threads post reply messages to. A message is copied (or, for a
// reading port, decoded) at once and handed to the Qt main thread by a queued call, in the order
// posted. A single-use port closes
// after its first message; a stream port closes after the message that ends the stream.
class ReplyPorts final {
public:
    using Handler = std::function<void(const QByteArray &message)>;
    // Reads a message on the thread that posts it, while the core still owns the bytes.
    using Reader = std::function<void(std::span<const uint8_t> message)>;
    enum class Use { Single, Stream };

    static ReplyPorts &instance();

    int64_t open(Use use, Handler handler);
    // A single-use port whose message `read` takes on the posting thread, uncopied; `then` runs
    // on the main thread afterwards, queued as a message would be. Decoding a large reply there
    // keeps it off the main thread.
    int64_t openReading(Reader read, std::function<void()> then);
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
        Reader read; // a reading port's; its `then` is the handler
    };
    mutable std::mutex _mutex;
    std::unordered_map<int64_t, Entry> _ports;
    int64_t _next = 1;
};

} // namespace core
