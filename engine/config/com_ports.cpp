// The COM names of the serial devices present. A COM name is what records and dialogs keep;
// the [Ports] map gives its device path. A device keeps its name across starts (the map is
// searched for its path first), and a device with a stable /dev/serial/by-id name is entered
// under that name, so it keeps its COM name when the kernel numbers its tty differently.
#include "config/com_ports.h"

#include "config/config_file.h"
#include "win/file_kit.h"

#include "win/ini.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

namespace config {

namespace {

constexpr int kMaskPorts = 32;

std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

std::vector<std::string> PortNames(const char* file) {
    std::vector<char> keys(32768, '\0');
    GetPrivateProfileStringA("Ports", nullptr, "", keys.data(), DWORD(keys.size()), file);
    std::vector<std::string> names;
    for (const char* key = keys.data(); *key; key += std::strlen(key) + 1)
        names.push_back(key);
    return names;
}

// n of "COMn" (letter case ignored), 0 for any other name.
int ComNumber(const std::string& name) {
    if (name.size() < 4 || strncasecmp(name.c_str(), "COM", 3) != 0) return 0;
    int n = 0;
    for (size_t i = 3; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])) || n > 100000) return 0;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

// A legacy UART node exists for every possible port; the serial core reports type 0 for a
// port with no chip behind it.
bool UartPresent(const PcrLookupPlaces& places, const std::string& tty) {
    // One number, far less than a page.
    std::string text;
    if (!ReadWholeFile(places.sysfs + "/class/tty/" + tty + "/type", text, 64 * 1024)) return false;
    char* end = nullptr;
    const long type = std::strtol(text.c_str(), &end, 10);
    return end != text.c_str() && type != 0;
}

// The serial devices present, as names in places.dev: those a by-id link reaches first (in
// the links' order), then the USB, modem-class and UART ports in their numbering.
std::vector<std::string> PresentSerialDevices(const PcrLookupPlaces& places) {
    std::vector<std::string> ttys;
    const std::string dev = RealPath(places.dev);
    const std::string by_id = places.dev + "/serial/by-id";
    std::vector<std::string> links = ListFolder(by_id);
    std::sort(links.begin(), links.end());
    for (const std::string& link : links) {
        const std::string target = RealPath(by_id + "/" + link);
        if (target.empty() || dev.empty() || target.rfind(dev + "/", 0) != 0) continue;
        const std::string tty = target.substr(dev.size() + 1);
        if (std::find(ttys.begin(), ttys.end(), tty) == ttys.end()) ttys.push_back(tty);
    }
    std::vector<std::string> others;
    for (const std::string& name : ListFolder(places.dev)) {
        const bool usb = name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0;
        const bool uart = name.rfind("ttyS", 0) == 0 && name.size() > 4 && UartPresent(places, name);
        if ((usb || uart) && std::find(ttys.begin(), ttys.end(), name) == ttys.end()) others.push_back(name);
    }
    std::sort(others.begin(), others.end(), NaturalLess);
    ttys.insert(ttys.end(), others.begin(), others.end());
    return ttys;
}

} // namespace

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

std::string ComPortNameOf(const std::string& tty, const PcrLookupPlaces& places) {
    const char* file = places.configurationFile.c_str();
    const std::string device_path = places.dev + "/" + tty;
    std::string target = RealPath(device_path);
    if (target.empty()) target = device_path;

    const std::vector<std::string> names = PortNames(file);
    for (const std::string& name : names) {
        const std::string path = ReadText(file, "Ports", name.c_str(), "", PATH_MAX);
        if (path.empty()) continue;
        if (path == device_path || RealPath(path) == target) return name;
    }

    std::string stable = device_path;
    const std::string by_id = places.dev + "/serial/by-id";
    std::vector<std::string> links = ListFolder(by_id);
    std::sort(links.begin(), links.end());
    for (const std::string& link : links) {
        if (RealPath(by_id + "/" + link) == target) {
            stable = by_id + "/" + link;
            break;
        }
    }
    for (int n = 1; n < 10000; ++n) {
        const std::string name = "COM" + std::to_string(n);
        const bool taken = std::any_of(names.begin(), names.end(), [&](const std::string& used) {
            return strcasecmp(used.c_str(), name.c_str()) == 0;
        });
        if (taken) continue;
        if (!WriteText(file, "Ports", name.c_str(), stable)) return {};
        return name;
    }
    return {};
}

uint32_t EnumerateComPorts(const PcrLookupPlaces& places) {
    uint32_t mask = 0;
    for (const std::string& tty : PresentSerialDevices(places)) {
        const int n = ComNumber(ComPortNameOf(tty, places));
        if (n >= 1 && n <= kMaskPorts) mask |= 1u << (n - 1);
    }
    // A mapping of the operator's own (a pseudo-terminal, a port this scan does not know)
    // counts while its device is there.
    const char* file = places.configurationFile.c_str();
    for (const std::string& name : PortNames(file)) {
        const int n = ComNumber(name);
        if (n < 1 || n > kMaskPorts) continue;
        const std::string path = ReadText(file, "Ports", name.c_str(), "", PATH_MAX);
        struct stat info {};
        if (!path.empty() && stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode)) mask |= 1u << (n - 1);
    }
    return mask;
}

} // namespace config
