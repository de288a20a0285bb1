#pragma once

// What the `cat` benchmarks share: a terminal session of the real libzelvik.so opened as the app
// opens it (a local shell, or the test sshd with its password user), a big log written with a
// fixed seed, and one timed `cat` of it: the wall time from the typed line to the frame that shows
// the line after the file, and this process's processor time over the same span (the core's
// reading, emulator and frames; the shell and cat are other processes, the same in every mode).

#include "tests/support/FrameText.h"
#include "tests/support/RealCore.h"
#include "tests/support/sshd/TestSshd.h"

#include "core_api/wire/records/TerminalRecords.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace bench_support {

namespace cat_ops {
enum : int32_t {
    kAnswerHostKey = 44,
    kNewSessionId = 175,
    kOpenLocal = 177,
    kOpenSsh = 180,
    kTerminalClose = 322,
    kTerminalWrite = 354,
};
}

inline qv::test::RealCore &catCore() { return qv::test::RealCore::instance(); }

inline double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
        double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

inline bool succeeded(const qv::test::RealCore::Message &reply)
{
    return !reply.empty() && reply[0] == uint8_t(wire::ReplyAction::Success);
}

template<class T> T resultOf(const qv::test::RealCore::Message &reply)
{
    T value{};
    if (!succeeded(reply)) return value;
    wire::Reader reader(reply.data() + 1, reply.size() - 1);
    wire::decode(reader, value);
    return value;
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Log-like lines of printable text, fixed seed; `extra` may add to a line what a real log holds now
// and then.
inline void writeLog(const std::filesystem::path &path, uint64_t bytes,
                     const std::function<void(std::mt19937 &, std::string &)> &extra = {})
{
    std::mt19937 random(7);
    std::ofstream out(path, std::ios::binary);
    uint64_t written = 0;
    std::string line;
    while (written < bytes) {
        line = "2026-12-20T10:" + std::to_string(random() % 60) + " INFO worker-" + std::to_string(random() % 64) + ":";
        const size_t words = 6 + random() % 10;
        for (size_t w = 0; w < words; ++w) line += " item" + std::to_string(random() % 100000);
        if (extra) extra(random, line);
        line += '\n';
        out << line;
        written += line.size();
    }
}

// A 120 x 40 session, ready once it has shown the answer of a first typed line.
class CatSession {
public:
    // Over the test sshd when `sshd` is given (its password user), else a local shell.
    explicit CatSession(const qv::test::TestSshd *sshd = nullptr)
        : _id(catCore().sync<uint64_t>(cat_ops::kNewSessionId))
    {
        wire::Writer args;
        int32_t op = cat_ops::kOpenLocal;
        wire::encode(args, _id);
        if (sshd) {
            const auto &user = *sshd->passwordUser();
            wire::SshOpenOptions options;
            options.hop.address = sshd->address();
            options.hop.port = sshd->port();
            options.hop.username = user.name;
            options.hop.auths = {wire::SshAuthPassword{user.password}};
            options.cols = 120;
            options.rows = 40;
            wire::encode(args, options);
            op = cat_ops::kOpenSsh;
        } else {
            wire::encode(args, uint16_t(120));
            wire::encode(args, uint16_t(40));
            wire::encode(args, false);
        }
        int64_t setup = 0;
        _events = catCore().openStream(op, args, setup);
        _ok = succeeded(catCore().next(setup).value_or(qv::test::RealCore::Message{}));
        type("echo READY-$((1+1))\r");
        _ok = _ok && waitShown("READY-2");
    }
    ~CatSession() { catCore().async(cat_ops::kTerminalClose, _id); }
    CatSession(const CatSession &) = delete;
    CatSession &operator=(const CatSession &) = delete;

    bool ok() const { return _ok; }
    uint64_t id() const { return _id; }
    void type(const std::string &text)
    {
        wire::Writer w;
        wire::encode(w, _id);
        wire::encode(w, std::vector<uint8_t>(text.begin(), text.end()));
        catCore().callSync(cat_ops::kTerminalWrite, w);
    }
    // Reads the session's events one by one until a frame shows the text, answering a host-key
    // question on the way.
    bool waitShown(const std::string &text)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (std::chrono::steady_clock::now() < deadline) {
            const auto message = catCore().next(_events, std::chrono::seconds(60));
            if (!message) return false;
            if (testing_support::messageShows(*message, text)) return true;
            const auto event = testing_support::terminalEventOf(*message);
            if (!event) continue;
            if (auto *question = std::get_if<wire::TerminalEventHostKeyRequest>(&*event))
                catCore().async(cat_ops::kAnswerHostKey, question->requestId, true);
            if (std::holds_alternative<wire::TerminalEventClosed>(*event)) return false;
        }
        return false;
    }

    struct Timed {
        double wallMs = 0;
        double cpuMs = 0;
    };
    // Cats the file and waits for the line after it; `serial` tells this run's end line apart.
    Timed timeCat(const std::filesystem::path &file, int serial)
    {
        const std::string end = "CAT-" + std::to_string(serial) + "-END";
        const double cpu = cpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        type("cat '" + file.string() + "'; echo CAT-$((" + std::to_string(serial) + "))-END\r");
        if (!waitShown(end)) {
            std::fprintf(stderr, "the end of the output never showed\n");
            std::exit(1);
        }
        Timed timed;
        timed.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        timed.cpuMs = (cpuSeconds() - cpu) * 1000;
        return timed;
    }

private:
    uint64_t _id;
    int64_t _events = 0;
    bool _ok = false;
};

} // namespace bench_support
