#pragma once

// A settings opener that only records the pages asked for, put in place of the settings window's
// for as long as it lives.
#include "app/shell/seams/ShellSeams.h"

#include <memory>
#include <vector>

namespace qv::test {

class SettingsOpened {
public:
    SettingsOpened() : _earlier(shell::settingsOpener().provide(std::make_unique<Recorder>(_asked))) { }
    ~SettingsOpened() { shell::settingsOpener().provide(std::move(_earlier)); }
    SettingsOpened(const SettingsOpened &) = delete;
    SettingsOpened &operator=(const SettingsOpened &) = delete;

    // The pages asked for, in order.
    const std::vector<shell::SettingsTab> &asked() const { return _asked; }

private:
    class Recorder final : public shell::SettingsOpener {
    public:
        explicit Recorder(std::vector<shell::SettingsTab> &asked) : _asked(asked) { }
        void show(QWidget *, shell::SettingsVault, shell::SettingsTab tab) override { _asked.push_back(tab); }
        void checkForUpdates() override { }

    private:
        std::vector<shell::SettingsTab> &_asked;
    };
    std::vector<shell::SettingsTab> _asked;
    std::unique_ptr<shell::SettingsOpener> _earlier;
};

} // namespace qv::test
