#include "zelvik/transport/serial/SerialPorts.h"

#include <libudev.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

namespace zelvik::serial {

namespace fs = std::filesystem;

namespace {

std::string readLine(const fs::path &file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string spaced(std::string text)
{
    std::replace(text.begin(), text.end(), '_', ' ');
    return text;
}

// "Vendor Model" from udev's database, else from the device's own strings; empty when unknown.
std::string udevDescription(udev *context, const std::string &kernelName)
{
    if (!context) return {};
    udev_device *device = udev_device_new_from_subsystem_sysname(context, "tty", kernelName.c_str());
    if (!device) return {};
    auto property = [device](const char *name) -> std::string {
        const char *value = udev_device_get_property_value(device, name);
        return value ? value : "";
    };
    std::string vendor = property("ID_VENDOR_FROM_DATABASE");
    if (vendor.empty()) vendor = spaced(property("ID_VENDOR"));
    std::string model = property("ID_MODEL_FROM_DATABASE");
    if (model.empty()) model = spaced(property("ID_MODEL"));
    udev_device_unref(device);
    if (vendor.empty()) return model;
    if (model.empty()) return vendor;
    return vendor + " " + model;
}

// A terminal with hardware behind it. The legacy 8250 ports exist whether or not a UART answers;
// the kernel marks the absent ones with the port type 0 (PORT_UNKNOWN).
bool isSerialDevice(const fs::path &sysEntry, const std::string &name)
{
    std::error_code error;
    if (!fs::exists(sysEntry / "device", error)) return false;
    if (name.rfind("ttyS", 0) == 0) {
        const std::string type = readLine(sysEntry / "type");
        return !type.empty() && type != "0";
    }
    return true;
}

std::string driverOf(const fs::path &sysEntry)
{
    std::error_code error;
    const fs::path driver = fs::read_symlink(sysEntry / "device" / "driver", error);
    return error ? std::string() : driver.filename().string();
}

} // namespace

std::vector<PortInfo> listSerialPorts(const PortRoots &roots)
{
    udev *context = udev_new();
    std::vector<PortInfo> byId;
    std::vector<PortInfo> others;
    std::set<std::string> covered; // kernel names listed under a stable name
    std::error_code error;

    for (fs::directory_iterator it(roots.byId, error), end; !error && it != end; it.increment(error)) {
        const fs::path target = fs::canonical(it->path(), error);
        if (error) {
            error.clear();
            continue; // a link left behind by an unplugged adapter
        }
        const std::string kernelName = target.filename().string();
        covered.insert(kernelName);
        std::string description = udevDescription(context, kernelName);
        description = description.empty() ? kernelName : description + " (" + kernelName + ")";
        byId.push_back({it->path().string(), description});
    }
    error.clear();
    for (fs::directory_iterator it(roots.sysClassTty, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (covered.count(name) || !isSerialDevice(it->path(), name)) continue;
        const fs::path node = fs::path(roots.dev) / name;
        std::error_code missing;
        if (!fs::exists(node, missing)) continue;
        std::string description = udevDescription(context, name);
        if (description.empty()) description = driverOf(it->path());
        others.push_back({node.string(), description});
    }
    if (context) udev_unref(context);

    auto byPath = [](const PortInfo &a, const PortInfo &b) { return a.path < b.path; };
    std::sort(byId.begin(), byId.end(), byPath);
    std::sort(others.begin(), others.end(), byPath);
    byId.insert(byId.end(), others.begin(), others.end());
    return byId;
}

} // namespace zelvik::serial
