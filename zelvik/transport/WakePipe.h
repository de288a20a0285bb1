#pragma once

// An eventfd that other threads signal to wake a thread blocked in poll(2). Signals merge: one
// drain clears every signal given since the last one.

namespace zelvik::transport {

class WakePipe final {
public:
    WakePipe();
    ~WakePipe();
    WakePipe(const WakePipe &) = delete;
    WakePipe &operator=(const WakePipe &) = delete;

    int fd() const { return _fd; }
    void signal();
    void drain();

private:
    int _fd = -1;
};

} // namespace zelvik::transport
