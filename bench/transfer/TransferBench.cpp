// File transfer throughput over loopback against a throw-away sshd: tools.fsTransfer through the
// real libzelvik.so (as the app drives it, over a side connection that is already open) against
// OpenSSH's own `sftp -B 262144 -R 64` in the same run, with the same cipher on both (the server
// offers only that one). For each cipher: download and upload of one large file and of a folder of
// many small files; MB/s of both and our share of OpenSSH's.
//
// The sftp times have the time of an sftp run that only connects and quits taken off, so both
// sides count the transfer alone.
//
// With 50 ms of added latency when the machine allows it: the whole run is repeated inside a
// network namespace of its own (unshare -n) whose loopback gets `tc qdisc ... netem delay 25ms`
// (25 ms each way), so nobody else's loopback slows down.
//
//   zelvik_transfer_bench [--mb 500] [--files 10000] [--rounds 3] [--cipher NAME] [--no-latency]
//                         [--only TEXT]   (only the measurements whose name holds TEXT)

#include "tests/support/RealCore.h"
#include "tests/support/sshd/TestSshd.h"

#include "core_api/wire/records/CommonRecords.h"
#include "core_api/wire/records/TerminalRecords.h"
#include "core_api/wire/records/ToolsRecords.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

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

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using qv::test::RealCore;
using qv::test::TestSshd;

constexpr int32_t kAnswerHostKey = 44;
constexpr int32_t kConnectionClose = 90;
constexpr int32_t kConnectionOpen = 96;
constexpr int32_t kAnswerConflict = 137;
constexpr int32_t kFsTransfer = 149;

RealCore &core() { return RealCore::instance(); }

// OpenSSH 9.2's sftp refuses to send a WRITE of 262144 bytes ("Outbound message too long
// 262169": the packet would pass the protocol's 256 KiB), so uploads use the largest block it
// sends: 255 KiB, the write length its server reports in limits@openssh.com.
constexpr const char *kPutBlock = "261120";

struct Options {
    uint64_t megabytes = 500;
    unsigned files = 10000;
    unsigned rounds = 3;
    std::string only; // the measurements whose name holds this ("download 1"), all when empty
    std::vector<std::string> ciphers = {"chacha20-poly1305@openssh.com", "aes128-gcm@openssh.com"};
    bool latency = true;
};

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

int run(const std::vector<std::string> &argv)
{
    return TestSshd::runProgram(argv, std::getenv("QV_BENCH_LOG") ? std::getenv("QV_BENCH_LOG") : "/dev/null");
}

// One large file of bytes that do not compress, and a tree of small files of 1 to 8 KiB in
// folders of a hundred.
void makeData(const fs::path &root, const Options &o)
{
    fs::create_directories(root / "small");
    std::mt19937_64 random(42);
    {
        std::ofstream big(root / "big.bin", std::ios::binary);
        std::vector<uint64_t> block(1 << 17);
        for (uint64_t written = 0; written < o.megabytes * 1000000;) {
            for (auto &v : block) v = random();
            const uint64_t n = std::min<uint64_t>(block.size() * 8, o.megabytes * 1000000 - written);
            big.write(reinterpret_cast<const char *>(block.data()), static_cast<std::streamsize>(n));
            written += n;
        }
    }
    std::string bytes(8192, '\0');
    for (auto &c : bytes) c = static_cast<char>(random());
    for (unsigned i = 0; i < o.files; ++i) {
        const fs::path folder = root / "small" / ("d" + std::to_string(i / 100));
        if (i % 100 == 0) fs::create_directories(folder);
        std::ofstream(folder / ("f" + std::to_string(i) + ".dat"), std::ios::binary)
            << bytes.substr(0, 1024 + (random() % 7168));
    }
}

uint64_t sizeOf(const fs::path &p)
{
    if (!fs::exists(p)) return 0;
    if (fs::is_regular_file(p)) return fs::file_size(p);
    uint64_t total = 0;
    for (const auto &e : fs::recursive_directory_iterator(p))
        if (e.is_regular_file()) total += e.file_size();
    return total;
}

class Ours {
public:
    explicit Ours(TestSshd &sshd) : _sshd(sshd) { }
    ~Ours()
    {
        if (_id) core().async(kConnectionClose, _id);
    }

    bool connect()
    {
        wire::SshHop h;
        h.address = _sshd.address();
        h.port = _sshd.port();
        h.username = _sshd.userName();
        h.auths.push_back(wire::SshAuthKey{_sshd.userPrivateKey(), std::nullopt});
        _id = ++_next;
        const int64_t port = core().stream(kConnectionOpen, _id, h, std::vector<wire::SshHop>{});
        bool answered = false;
        bool up = false;
        core().waitForLog<wire::TerminalEvent>(port, [&](const auto &l) {
            for (const auto &e : l.events) {
                if (auto *q = std::get_if<wire::TerminalEventHostKeyRequest>(&e); q && !answered) {
                    core().async(kAnswerHostKey, q->requestId, true);
                    answered = true;
                }
                up |= std::holds_alternative<wire::TerminalEventConnected>(e);
            }
            return up || l.closed;
        });
        return up;
    }

    // Seconds for the transfer; negative when it did not finish cleanly.
    double transfer(std::optional<uint64_t> from, const std::string &source, std::optional<uint64_t> to,
                    const std::string &folder)
    {
        const auto start = Clock::now();
        const int64_t port = core().stream(kFsTransfer, ++_next, from, std::vector<std::string>{source}, to, folder,
                                           false);
        auto log = core().waitForLog<wire::TransferEvent>(
            port,
            [](const auto &l) {
                for (const auto &e : l.events)
                    if (auto *c = std::get_if<wire::TransferEventConflict>(&e))
                        core().async(kAnswerConflict, c->requestId, uint8_t(1), true);
                return l.closed;
            },
            std::chrono::seconds(3600));
        const double took = seconds(Clock::now() - start);
        for (const auto &e : log.events) {
            if (auto *d = std::get_if<wire::TransferEventDone>(&e)) {
                if (!d->failures.empty()) std::fprintf(stderr, "  failure: %s\n", d->failures.front().c_str());
                return d->failures.empty() && !d->cancelled ? took : -1;
            }
            if (auto *f = std::get_if<wire::TransferEventFailed>(&e))
                std::fprintf(stderr, "  failed: %s\n", f->message.c_str());
        }
        if (!log.error.empty()) std::fprintf(stderr, "  error: %s\n", log.error.c_str());
        return -1;
    }

    uint64_t id() const { return _id; }

private:
    TestSshd &_sshd;
    uint64_t _id = 0;
    static inline uint64_t _next = 5'500'000;
};

class OpenSsh {
public:
    OpenSsh(TestSshd &sshd, std::string cipher, const fs::path &work) : _sshd(sshd), _cipher(std::move(cipher))
    {
        _key = work / "id_ed25519";
        std::ofstream(_key) << sshd.userPrivateKey();
        fs::permissions(_key, fs::perms::owner_read | fs::perms::owner_write);
        _batch = work / "batch";
        _base = batch("");
    }

    // Seconds for the commands, without the time of connecting.
    double timed(const std::string &commands, const char *block = "262144")
    {
        const double took = batch(commands, block);
        return took < 0 ? took : std::max(1e-6, took - _base);
    }

private:
    double batch(const std::string &commands, const char *block = "262144")
    {
        std::ofstream(_batch, std::ios::trunc) << commands;
        const auto start = Clock::now();
        const int status = run({"/usr/bin/sftp",
                                "-q",
                                "-F",
                                "/dev/null",
                                "-B",
                                block,
                                "-R",
                                "64",
                                "-c",
                                _cipher,
                                "-i",
                                _key.string(),
                                "-P",
                                std::to_string(_sshd.port()),
                                "-o",
                                "StrictHostKeyChecking=no",
                                "-o",
                                "UserKnownHostsFile=/dev/null",
                                "-o",
                                "BatchMode=yes",
                                "-b",
                                _batch.string(),
                                _sshd.userName() + "@" + _sshd.address()});
        const double took = seconds(Clock::now() - start);
        if (status != 0) std::fprintf(stderr, "  sftp exited with %d\n", status);
        return status == 0 ? took : -1;
    }

    TestSshd &_sshd;
    std::string _cipher;
    fs::path _key;
    fs::path _batch;
    double _base = 0;
};

std::string quoted(const fs::path &p) { return "\"" + p.string() + "\""; }

double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

// MB/s of the median round of each side and their ratio, then each side's range over the rounds.
void report(const char *what, uint64_t bytes, const std::vector<double> &ours, const std::vector<double> &theirs,
            unsigned rounds)
{
    const double mb = double(bytes) / 1e6;
    if (ours.size() < rounds || theirs.size() < rounds) {
        std::printf("  %-34s ours %u of %u rounds, OpenSSH %u of %u: FAILED\n", what, unsigned(ours.size()), rounds,
                    unsigned(theirs.size()), rounds);
        return;
    }
    const auto [oursFast, oursSlow] = std::minmax_element(ours.begin(), ours.end());
    const auto [theirsFast, theirsSlow] = std::minmax_element(theirs.begin(), theirs.end());
    std::printf("  %-34s ours %8.1f MB/s   OpenSSH %8.1f MB/s   ours/OpenSSH %5.1f %%   (ours %.1f-%.1f, OpenSSH "
                "%.1f-%.1f)\n",
                what, mb / medianOf(ours), mb / medianOf(theirs), 100.0 * medianOf(theirs) / medianOf(ours),
                mb / *oursSlow, mb / *oursFast, mb / *theirsSlow, mb / *theirsFast);
    std::fflush(stdout);
}

void runCipher(const std::string &cipher, const Options &o, const fs::path &data, const fs::path &work)
{
    TestSshd::Options so;
    so.passwordUser = false;
    so.logLevel = "ERROR";
    so.extraConfig = {"Ciphers " + cipher};
    TestSshd sshd(so);
    sshd.start();
    Ours ours(sshd);
    if (!ours.connect()) {
        std::printf("  could not connect through the core\n");
        return;
    }
    OpenSsh theirs(sshd, cipher, work);
    std::printf("cipher %s\n", cipher.c_str());
    const fs::path remote = fs::path(sshd.folder()) / "remote";
    const fs::path local = work / "local";
    const uint64_t bigBytes = sizeOf(data / "big.bin");
    const uint64_t smallBytes = sizeOf(data / "small");
    auto fresh = [](const fs::path &p) {
        fs::remove_all(p);
        fs::create_directories(p);
    };
    // Each measurement alternates the two sides `rounds` times; the median round of each counts.
    // A run counts only when all the bytes arrived.
    auto measure = [&](const char *what, uint64_t bytes, const std::function<double()> &oursRun,
                       const std::function<double()> &theirsRun, const fs::path &oursAt, const fs::path &theirsAt) {
        if (!o.only.empty() && std::string(what).find(o.only) == std::string::npos) return;
        std::vector<double> a, b;
        for (unsigned round = 0; round < o.rounds; ++round) {
            const double x = oursRun();
            if (x > 0 && sizeOf(oursAt) == bytes) a.push_back(x);
            const double y = theirsRun();
            if (y > 0 && sizeOf(theirsAt) == bytes) b.push_back(y);
        }
        report(what, bytes, a, b, o.rounds);
    };
    fresh(remote);
    fresh(local);
    const std::string label = std::to_string(o.files) + " small files";
    measure(
        "upload 1 large file", bigBytes,
        [&] {
            fresh(remote / "o");
            return ours.transfer(std::nullopt, (data / "big.bin").string(), ours.id(), (remote / "o").string());
        },
        [&] {
            fresh(remote / "s");
            return theirs.timed("put " + quoted(data / "big.bin") + " " + quoted(remote / "s/big.bin") + "\n",
                                kPutBlock);
        },
        remote / "o/big.bin", remote / "s/big.bin");
    // The downloads read what the uploads left; a run of the downloads alone puts it there.
    auto uploaded = [&](const fs::path &from, const fs::path &at) {
        if (fs::exists(at)) return;
        fs::create_directories(at.parent_path());
        fs::copy(from, at, fs::copy_options::recursive);
    };
    if (o.only.empty() || std::string("download 1 large file").find(o.only) != std::string::npos)
        uploaded(data / "big.bin", remote / "o/big.bin");
    measure(
        "download 1 large file", bigBytes,
        [&] {
            fresh(local);
            return ours.transfer(ours.id(), (remote / "o/big.bin").string(), std::nullopt, local.string());
        },
        [&] {
            fresh(local);
            return theirs.timed("get " + quoted(remote / "o/big.bin") + " " + quoted(local / "big.bin") + "\n");
        },
        local / "big.bin", local / "big.bin");
    fresh(remote);
    fresh(local);
    measure(("upload " + label).c_str(), smallBytes,
            [&] {
                fresh(remote / "o");
                return ours.transfer(std::nullopt, (data / "small").string(), ours.id(), (remote / "o").string());
            },
            [&] {
                fresh(remote / "s");
                return theirs.timed("put -r " + quoted(data / "small") + " " + quoted(remote / "s/small") + "\n",
                                    kPutBlock);
            },
            remote / "o/small", remote / "s/small");
    if (o.only.empty() || ("download " + label).find(o.only) != std::string::npos)
        uploaded(data / "small", remote / "o/small");
    measure(("download " + label).c_str(), smallBytes,
            [&] {
                fresh(local);
                return ours.transfer(ours.id(), (remote / "o/small").string(), std::nullopt, local.string());
            },
            [&] {
                fresh(local);
                return theirs.timed("get -r " + quoted(remote / "o/small") + " " + quoted(local / "small") + "\n");
            },
            local / "small", local / "small");
    fs::remove_all(remote);
    fs::remove_all(local);
}

} // namespace

int main(int argc, char **argv)
{
    Options o;
    std::vector<std::string> ciphers;
    bool inNamespace = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--mb") o.megabytes = std::stoull(next());
        else if (a == "--files") o.files = static_cast<unsigned>(std::stoul(next()));
        else if (a == "--rounds") o.rounds = static_cast<unsigned>(std::stoul(next()));
        else if (a == "--cipher") ciphers.push_back(next());
        else if (a == "--no-latency") o.latency = false;
        else if (a == "--only") o.only = next();
        else if (a == "--in-namespace") inNamespace = true;
        else {
            std::fprintf(stderr,
                         "usage: %s [--mb N] [--files N] [--rounds N] [--cipher NAME] [--no-latency] [--only TEXT]\n",
                         argv[0]);
            return 2;
        }
    }
    if (!ciphers.empty()) o.ciphers = ciphers;
    if (!core().loaded()) {
        std::fprintf(stderr, "cannot load the core: %s\n", core().loadError().c_str());
        return 1;
    }
    const fs::path work = fs::temp_directory_path() / ("qv-transfer-bench-" + std::to_string(::getpid()));
    fs::create_directories(work);
    std::printf("%s: %llu MB file, %u small files (1-8 KiB), loopback%s\n",
                inNamespace ? "latency 50 ms" : "no added latency", static_cast<unsigned long long>(o.megabytes),
                o.files, inNamespace ? " with netem" : "");
    makeData(work / "data", o);
    for (const auto &cipher : o.ciphers) runCipher(cipher, o, work / "data", work);
    fs::remove_all(work);

    if (o.latency && !inNamespace) {
        // The same run again in a network namespace whose loopback delays each packet.
        std::string self = fs::read_symlink("/proc/self/exe").string();
        std::string command = "ip link set lo up && tc qdisc add dev lo root netem delay 25ms && exec '" + self +
            "' --in-namespace --mb " + std::to_string(o.megabytes) + " --files " + std::to_string(o.files) +
            " --rounds " + std::to_string(o.rounds);
        if (!o.only.empty()) command += " --only '" + o.only + "'";
        for (const auto &c : o.ciphers) command += " --cipher " + c;
        const int probe = run({"/usr/bin/unshare", "-n", "/bin/sh", "-c",
                               "ip link set lo up && tc qdisc add dev lo root netem delay 25ms"});
        if (probe != 0) {
            std::printf("latency 50 ms: not available on this machine (no network namespace or no netem qdisc)\n");
            return 0;
        }
        std::fflush(stdout);
        return std::system(("unshare -n sh -c \"" + command + "\"").c_str()) == 0 ? 0 : 1;
    }
    return 0;
}
