#pragma once

#include "core_api/wire/Abi.h"

#include <QByteArray>

#include <chrono>
#include <cstdint>
#include <exception>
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
    // Runs on the main thread once a reading port's message has been read, with no failure; or
    // with CallEnded, when finishCalls gives up on the message.
    using Then = std::function<void(std::exception_ptr ended)>;
    enum class Use { Single, Stream };

    static ReplyPorts &instance();

    int64_t open(Use use, Handler handler);
    // A single-use port whose message `read` takes on the posting thread, uncopied; `then` runs
    // on the main thread afterwards, queued as a message would be. Decoding a large reply there
    // keeps it off the main thread.
    int64_t openReading(Reader read, Then then);
    void close(int64_t port);
    bool isOpen(int64_t port) const;
    size_t openCount() const;
    // Reading ports whose `then` has not run yet: calls awaiting their answer.
    size_t awaitedCount() const;

    // At the app's end, on the main thread: runs the event loop until every call's answer has
    // been handled, for `wait` at most; then ends the calls still unanswered, and those their
    // handlers start, with CallEnded (the core still does their work), and hands over the answers
    // already on their way. A coroutine awaiting a call would otherwise stay suspended, its frame
    // never freed. Calls made afterwards are awaited as before.
    void finishCalls(std::chrono::milliseconds wait);

    // The runtime's message-posting function handed to the core library.
    static bool post(int64_t port, const uint8_t *data, int32_t length);

private:
    // Shared, so that each message of a stream takes a reference instead of a copy of the handler.
    struct Entry {
        Use use;
        std::shared_ptr<const Handler> handler; // empty for a reading port
        Reader read;
        Then then;
    };
    // Runs a reading port's `then` on the main thread and counts the call as handled.
    void settle(const Then &then, std::exception_ptr ended);
    void waitForAnswers(std::chrono::milliseconds wait);

    mutable std::mutex _mutex;
    std::unordered_map<int64_t, Entry> _ports;
    int64_t _next = 1;
    size_t _awaited = 0;
    std::function<void()> _allAnswered; // main thread only, while finishCalls waits
};

} // namespace core
