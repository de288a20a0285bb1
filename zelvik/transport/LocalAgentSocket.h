#pragma once

// The socket of the app's own SSH agent while it runs, for the local shells the core starts:
// they get it as SSH_AUTH_SOCK, so ssh in the app's terminals signs with the vault's keys too.

#include <mutex>
#include <optional>
#include <string>

namespace zelvik::transport {

class LocalAgentSocket final {
public:
    static void set(std::optional<std::string> path)
    {
        std::lock_guard lock(mutex());
        value() = std::move(path);
    }
    static std::optional<std::string> get()
    {
        std::lock_guard lock(mutex());
        return value();
    }

private:
    static std::mutex &mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::optional<std::string> &value()
    {
        static std::optional<std::string> v;
        return v;
    }
};

} // namespace zelvik::transport
