#pragma once

#include <cstddef>
#include <functional>

namespace zelvik::vault {

// Runs CPU-bound work over the indexes [0, count) on the calling thread and a few short-lived
// threads of its own: a large listing is decrypted and parsed on several cores. Threads of its own
// rather than the worker pool's, whose threads may all be busy with calls waiting on the vault's
// lock. Chunks are taken from a shared counter, so a slow thread holds up no one else's work.
class ChunkRunner final {
public:
    // `body(begin, end)` runs once for each chunk; chunks never overlap and cover every index.
    // Lists shorter than `perThread` items per thread stay on the calling thread. A chunk that
    // throws stops the chunks not yet started; once every thread has stopped, what the lowest
    // failing chunk threw is rethrown here, whichever failed first in time.
    static void run(size_t count, size_t perThread, const std::function<void(size_t begin, size_t end)> &body);
    // Runs `body(i)` for each i in [0, count), each on a thread of its own (the calling thread
    // takes the first): for a few long parts, such as a listing read on several connections.
    // Once every thread has stopped, what the lowest failing part threw is rethrown here.
    static void runEach(size_t count, const std::function<void(size_t index)> &body);
    // The threads a run may use at most: this process's CPUs, at most eight.
    static unsigned maxThreads();
};

} // namespace zelvik::vault
