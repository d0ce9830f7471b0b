// The USB computer receivers: a Silicon Labs USB-to-serial bridge (USB 10c4:ea60) inside the
// receiver gives it a serial port. The system's device list is sysfs; the receiver's COM
// name comes from the [Ports] map of the configuration file, which gets a new entry when
// the port has none yet.
#include "config/com_ports.h"
#include "config/config_file.h"
#include "config/device_config.h"

#include "dravik/scan_app.h"
#include "win/file_kit.h"
#include "win/ini.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <optional>
#include <string>
#include <strings.h>
#include <vector>

namespace {

using config::ListFolder;
using config::NaturalLess;

constexpr const char* kComposite = "USB\\VID_10C4&PID_EA60&MI_00\\";
constexpr const char* kBridge = "USB\\VID_10C4&PID_EA60";
constexpr size_t kInstanceIdChars = 64;
constexpr size_t kPortNameLimit = 8;
constexpr size_t kPcrSystemFileLimit = 64 * 1024; // a COM name of 8 characters or more is not taken

// One node of the device list: a USB device, or one interface of a composite device.
struct DeviceNode {
    std::string instanceId;
    std::string tty; // "ttyUSB0", empty when the node has no serial port
};

std::optional<std::string> ReadLine(const std::string& path) {
    // A system file of one value: far less than a page.
    FileReader in;
    std::string line;
    if (!in.Open(path, kPcrSystemFileLimit) || !in.NextLine(&line, kPcrSystemFileLimit)) return std::nullopt;
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
        line.pop_back();
    return line;
}

// The serial port a USB interface provides, if any.
std::string TtyOfInterface(const std::string& interfacePath) {
    for (const std::string& name : ListFolder(interfacePath))
        if (name.rfind("ttyUSB", 0) == 0) return name;
    for (const std::string& name : ListFolder(interfacePath + "/tty"))
        if (name.rfind("tty", 0) == 0) return name;
    return {};
}

// The bridges present, in device-list order. Each device is listed as the system lists a
// USB device: itself ("USB\VID_10C4&PID_EA60\<serial>"), and for a composite device one node
// per interface ("...&MI_nn\<serial>") that carries the interface's serial port.
std::optional<std::vector<DeviceNode>> ListBridges(const std::string& sysfs) {
    std::string devices = sysfs + "/bus/usb/devices";
    DIR* probe = opendir(devices.c_str());
    if (!probe) return std::nullopt;
    closedir(probe);

    std::vector<std::string> names = ListFolder(devices);
    std::sort(names.begin(), names.end(), NaturalLess);
    std::vector<DeviceNode> nodes;
    for (const std::string& name : names) {
        if (name.find(':') != std::string::npos) continue; // an interface, listed with its device
        std::string path = devices + "/" + name;
        auto vendor = ReadLine(path + "/idVendor");
        auto product = ReadLine(path + "/idProduct");
        if (!vendor || !product) continue;
        if (strcasecmp(vendor->c_str(), "10c4") != 0 || strcasecmp(product->c_str(), "ea60") != 0) continue;

        std::string serial = ReadLine(path + "/serial").value_or(name);
        std::vector<std::string> interfaces;
        for (const std::string& entry : ListFolder(path))
            if (entry.rfind(name + ":", 0) == 0) interfaces.push_back(entry);
        std::sort(interfaces.begin(), interfaces.end(), NaturalLess);
        int interface_count = std::atoi(ReadLine(path + "/bNumInterfaces").value_or("1").c_str());

        if (interface_count > 1) {
            nodes.push_back({std::string(kBridge) + "\\" + serial, {}});
            for (const std::string& interface : interfaces) {
                std::string number = ReadLine(path + "/" + interface + "/bInterfaceNumber").value_or("00");
                for (char& c : number)
                    c = char(std::toupper(static_cast<unsigned char>(c)));
                nodes.push_back({std::string(kBridge) + "&MI_" + number + "\\" + serial,
                                 TtyOfInterface(path + "/" + interface)});
            }
        } else {
            std::string tty;
            for (const std::string& interface : interfaces)
                if (tty.empty()) tty = TtyOfInterface(path + "/" + interface);
            nodes.push_back({std::string(kBridge) + "\\" + serial, tty});
        }
    }
    return nodes;
}

std::mutex places_mutex;
PcrLookupPlaces system_places;

BYTE RadioTypeOf(const std::string& instanceId) {
    // Tested in this order; the last one found wins.
    static const struct {
        const char* model;
        BYTE type;
    } kModels[] = {{"IC-R1500", 102}, {"IC-R2500", 108}, {"IC-PCR1500", 102}, {"IC-PCR2500", 108}};
    BYTE type = 0;
    for (const auto& model : kModels)
        if (instanceId.find(model.model) != std::string::npos) type = model.type;
    return type;
}

} // namespace

uint32_t pcr_enumerate_devices(PCRLIST* list, const PcrLookupPlaces& places) {
    if (!list) return 0;
    std::memset(list, 0, sizeof *list);
    auto nodes = ListBridges(places.sysfs);
    if (!nodes) return 0;

    // Interface 0 of the composite receiver first, then any bridge at all.
    for (const char* pattern : {kComposite, kBridge}) {
        for (const DeviceNode& node : *nodes) {
            if (node.instanceId.find(pattern) == std::string::npos) continue;
            list->radio_type = RadioTypeOf(node.instanceId);
            config::CopyToField(list->instance_id, sizeof list->instance_id, node.instanceId,
                                kInstanceIdChars);
            if (node.tty.empty()) continue;
            std::string port = config::ComPortNameOf(node.tty, places);
            if (port.empty() || port.size() >= kPortNameLimit) continue;
            config::CopyToField(list->port_name, sizeof list->port_name, port, kPortNameLimit - 1);
            config::CopyToField(list->audio_name, sizeof list->audio_name, "USB AUDIO CODEC",
                                sizeof list->audio_name);
            return 1;
        }
    }
    return 0;
}

PcrLookupPlaces pcr_set_system_places(const PcrLookupPlaces& places) {
    std::lock_guard hold(places_mutex);
    PcrLookupPlaces previous = system_places;
    system_places.sysfs = places.sysfs;
    system_places.dev = places.dev;
    return previous;
}

uint32_t scan_enumerate_pcr_devices(PCRLIST* list) {
    PcrLookupPlaces places;
    {
        std::lock_guard hold(places_mutex);
        places = system_places;
    }
    places.configurationFile = CScanApp::GetScanApp()->ConfigurationFile();
    return pcr_enumerate_devices(list, places);
}
