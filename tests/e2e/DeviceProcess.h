#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace qv::e2e {

// One device program (DeviceMain.cpp) in a process of its own: its own home and data folder, its
// own D-Bus session and Secret Service (through tests/support/keyring/with-keyring.sh), the real
// core, and a relay to the server's port that the test can take offline.
class DeviceProcess {
public:
    // `root` is the folder of the whole test; the device keeps everything under root/<name>.
    DeviceProcess(const std::filesystem::path &root, std::string name, int serverPort);
    ~DeviceProcess();
    DeviceProcess(const DeviceProcess &) = delete;
    DeviceProcess &operator=(const DeviceProcess &) = delete;

    const std::string &name() const { return _name; }
    // The folder that holds this device's vault and account link.
    const std::filesystem::path &dataFolder() const { return _data; }
    bool started() const { return _started; }

    // Sends one command and gives the device's answer; {"ok": false, "error": ...} when the device
    // did not answer in time or is gone.
    nlohmann::json call(const nlohmann::json &command);
    // The same, failing the test when the command failed.
    nlohmann::json ok(const nlohmann::json &command);
    // The error line a command failed with; empty when it did not fail.
    std::string failure(const nlohmann::json &command);

private:
    std::string readLine(int timeoutMs);
    void stop();

    std::string _name;
    std::filesystem::path _data;
    int _pid = -1;
    int _in = -1;
    int _out = -1;
    std::string _pending;
    bool _started = false;
};

} // namespace qv::e2e
