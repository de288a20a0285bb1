#pragma once

#include "mobile/kit/Haptic.h"
#include "mobile/kit/Timers.h"

#include <QWidget>

#include <map>
#include <vector>

// A manual clock for the kit's timers: advance() runs what falls due, in order.
class ManualTimers final : public mobile::Timers {
public:
    ManualTimers() { mobile::Timers::use(this); }
    ~ManualTimers() override { mobile::Timers::use(nullptr); }

    int start(std::chrono::milliseconds delay, std::function<void()> callback) override
    {
        const int id = ++_next;
        _due.emplace(id, Entry{_now + delay.count(), std::move(callback)});
        return id;
    }
    void cancel(int id) override { _due.erase(id); }
    size_t pending() const { return _due.size(); }

    void advance(std::chrono::milliseconds by)
    {
        const long long until = _now + by.count();
        for (;;) {
            auto next = _due.end();
            for (auto it = _due.begin(); it != _due.end(); ++it)
                if (it->second.at <= until && (next == _due.end() || it->second.at < next->second.at)) next = it;
            if (next == _due.end()) break;
            _now = next->second.at;
            auto callback = std::move(next->second.callback);
            _due.erase(next);
            callback();
        }
        _now = until;
    }

private:
    struct Entry {
        long long at;
        std::function<void()> callback;
    };
    long long _now = 0;
    int _next = 0;
    std::map<int, Entry> _due;
};

// Records the haptics played while it lives.
class HapticLog final {
public:
    HapticLog()
    {
        mobile::Haptic::setPlayer([this](mobile::HapticKind kind) { played.push_back(kind); });
    }
    ~HapticLog() { mobile::Haptic::setPlayer({}); }
    std::vector<mobile::HapticKind> played;
};

// The WCAG 2 contrast ratio of two opaque colours.
double contrastRatio(const QColor &a, const QColor &b);
// The colour over a background (alpha composed).
QColor over(const QColor &top, const QColor &background);
