#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace vault {
class AppData;
}

namespace qv::e2e {

// Hiding sensitive data as the app runs it, for one device program of the end-to-end tests: a
// local shell armed by the app's HideSensitive over the device's kept model, with covering and
// personal data on. It lives across commands, so that a rule that sync brings applies to what the
// session already shows.
class DeviceHiding {
public:
    explicit DeviceHiding(vault::AppData &data);
    ~DeviceHiding();
    DeviceHiding(const DeviceHiding &) = delete;
    DeviceHiding &operator=(const DeviceHiding &) = delete;

    // Prints the parts joined on one line (the command line itself never holds them joined).
    void print(const std::vector<std::string> &parts);
    // Teaches a rule from `value` on the screen as the teach dialog saves it: "Hide this value"
    // from its selection (`hide`), or "Not sensitive" from its covered first cell; the first
    // suggestion of `kind`. A covered value is found after `before`, the plain text ahead of it on
    // its line. Answers the rule's text and kind.
    nlohmann::json teach(const std::string &value, bool hide, const std::string &kind, const std::string &before);
    // Waits until each value shows in plain (true) or covered (false) as `expected` says, or the
    // time runs out; answers what the screen shows of each.
    nlohmann::json shows(const nlohmann::json &expected);

private:
    struct Shell;
    std::unique_ptr<Shell> _shell;
};

} // namespace qv::e2e
