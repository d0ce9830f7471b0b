// The USB computer receivers: a Silicon Labs USB-to-serial bridge (USB 10c4:ea60) inside the
// receiver gives it a serial port. The system's device list is sysfs; the receiver's COM
// name comes from the [Ports] map of the configuration file, which gets a new entry when
// the port has none yet.
#include "config/config_file.h"
#include "config/device_config.h"

#include "dravik/scan_app.h"
#include "win/ini.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <strings.h>
#include <vector>

namespace {

constexpr const char* kComposite = "USB\\VID_10C4&PID_EA60&MI_00\\";
constexpr const char* kBridge = "USB\\VID_10C4&PID_EA60";
constexpr size_t kInstanceIdChars = 64;
constexpr size_t kPortNameLimit = 8; // a COM name of 8 characters or more is not taken

// One node of the device list: a USB device, or one interface of a composite device.
struct DeviceNode {
    std::string instanceId;
    std::string tty; // "ttyUSB0", empty when the node has no serial port
};

std::optional<std::string> ReadLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) return std::nullopt;
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
        line.pop_back();
    return line;
}

std::vector<std::string> ListFolder(const std::string& path) {
    std::vector<std::string> names;
    DIR* dir = opendir(path.c_str());
    if (!dir) return names;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    }
    closedir(dir);
    return names;
}

// "1-2" before "1-10": digit runs compare as numbers, so the order is the bus order.
bool NaturalLess(const std::string& a, const std::string& b) {
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(static_cast<unsigned char>(a[i])) &&
            std::isdigit(static_cast<unsigned char>(b[j]))) {
            size_t i_end = i;
            size_t j_end = j;
            while (i_end < a.size() && std::isdigit(static_cast<unsigned char>(a[i_end])))
                ++i_end;
            while (j_end < b.size() && std::isdigit(static_cast<unsigned char>(b[j_end])))
                ++j_end;
            std::string x = a.substr(i, i_end - i);
            std::string y = b.substr(j, j_end - j);
            x.erase(0, std::min(x.find_first_not_of('0'), x.size()));
            y.erase(0, std::min(y.find_first_not_of('0'), y.size()));
            if (x.size() != y.size()) return x.size() < y.size();
            if (x != y) return x < y;
            i = i_end;
            j = j_end;
        } else {
            if (a[i] != b[j]) return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    return a.size() - i < b.size() - j;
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

std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// The COM name of a serial device: the [Ports] entry whose path is that device, else a new
// entry "COMn" with the lowest free n (its path the stable by-id name when there is one).
std::string ComNameOf(const std::string& tty, const PcrLookupPlaces& places) {
    const char* file = places.configurationFile.c_str();
    std::string device_path = places.dev + "/" + tty;
    std::string target = RealPath(device_path);
    if (target.empty()) target = device_path;

    std::vector<char> keys(32768, '\0');
    GetPrivateProfileStringA("Ports", nullptr, "", keys.data(), DWORD(keys.size()), file);
    std::vector<std::string> names;
    for (const char* key = keys.data(); *key; key += std::strlen(key) + 1)
        names.push_back(key);
    for (const std::string& name : names) {
        std::string path = config::ReadText(file, "Ports", name.c_str(), "", PATH_MAX);
        if (path.empty()) continue;
        if (path == device_path || RealPath(path) == target) return name;
    }

    std::string stable = device_path;
    std::string by_id = places.dev + "/serial/by-id";
    std::vector<std::string> links = ListFolder(by_id);
    std::sort(links.begin(), links.end());
    for (const std::string& link : links) {
        if (RealPath(by_id + "/" + link) == target) {
            stable = by_id + "/" + link;
            break;
        }
    }
    for (int n = 1; n < 10000; ++n) {
        std::string name = "COM" + std::to_string(n);
        bool taken = std::any_of(names.begin(), names.end(), [&](const std::string& used) {
            return strcasecmp(used.c_str(), name.c_str()) == 0;
        });
        if (taken) continue;
        if (!config::WriteText(file, "Ports", name.c_str(), stable)) return {};
        return name;
    }
    return {};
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
            std::string port = ComNameOf(node.tty, places);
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
