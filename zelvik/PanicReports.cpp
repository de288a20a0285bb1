#include "zelvik/PanicReports.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace zelvik {

namespace {

struct Kept {
    std::mutex lock;
    std::optional<std::string> folder;
    std::string version;
};

Kept &kept()
{
    static Kept k;
    return k;
}

int reportsIn(const std::string &folder)
{
    std::error_code error;
    int count = 0;
    for (const auto &entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".json") ++count;
    return count;
}

bool writeAll(int fd, const std::string &text)
{
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n <= 0) return false;
        written += size_t(n);
    }
    return true;
}

} // namespace

void PanicReports::setFolder(std::optional<std::string> folder)
{
    std::lock_guard guard(kept().lock);
    kept().folder = std::move(folder);
}

void PanicReports::setVersion(std::string version)
{
    std::lock_guard guard(kept().lock);
    kept().version = std::move(version);
}

void PanicReports::record(std::string_view place, std::string_view message)
{
    static std::atomic<unsigned> sequence{0};
    std::lock_guard guard(kept().lock);
    if (!kept().folder || reportsIn(*kept().folder) >= kMaxFiles) return;
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    nlohmann::json report = {{"t", "panic"},
                             {"msg", std::string(message)},
                             {"loc", std::string(place)},
                             {"bt", nlohmann::json::array()},
                             {"at", now}};
    if (!kept().version.empty()) report["v"] = kept().version;
    // Invalid UTF-8 in an exception's text must not stop the report.
    const std::string text = report.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    const std::string name = *kept().folder + "/panic-" + std::to_string(now) + "-" + std::to_string(::getpid()) + "-" +
        std::to_string(sequence++) + ".json";
    const std::string temporary = name + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    const bool whole = writeAll(fd, text) && ::fsync(fd) == 0;
    ::close(fd);
    if (!whole || ::rename(temporary.c_str(), name.c_str()) != 0) ::unlink(temporary.c_str());
}

} // namespace zelvik
