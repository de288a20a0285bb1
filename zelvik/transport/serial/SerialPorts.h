#pragma once

// The serial ports of this machine: USB adapters by their stable names under /dev/serial/by-id
// (which survive unplugging and replugging), then the other serial terminals the kernel lists in
// /sys/class/tty that have a device behind them. Descriptions come from udev's vendor and model
// names when udev knows the device.

#include <string>
#include <vector>

namespace zelvik::serial {

struct PortInfo {
    std::string path;
    std::string description;
};

struct PortRoots {
    std::string byId = "/dev/serial/by-id";
    std::string sysClassTty = "/sys/class/tty";
    std::string dev = "/dev";
};

std::vector<PortInfo> listSerialPorts(const PortRoots &roots = {});

} // namespace zelvik::serial
