// The linux-gpib back end: libgpib.so.0 loaded at run time, so neither its headers nor its
// library are needed to build. The declarations follow the library's documented C calls; its
// status bits, error codes, time-out codes and IbcAUTOPOLL have the NI-488.2 values of gpib.h.
#include "gpib/gpib_backend.h"

#include "win/dynamic_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace gpib {

namespace {

constexpr const char* kLibraryName = "libgpib.so.0";

struct LinuxGpibCalls {
    int (*ibfind)(const char*);
    int (*ibsic)(int);
    int (*ibsre)(int, int);
    int (*ibtmo)(int, int);
    int (*ibconfig)(int, int, int);
    int (*ibdev)(int, int, int, int, int, int);
    int (*ibonl)(int, int);
    int (*ibclr)(int);
    int (*ibrsp)(int, char*);
    int (*ibwait)(int, int);
    void (*Send)(int, Addr4882_t, const void*, long, int);
    void (*Receive)(int, Addr4882_t, void*, long, int);
    int (*ThreadIbsta)();
    int (*ThreadIberr)();
    long (*ThreadIbcntl)();
};

template <class Function> bool Resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

bool ResolveAll(void* library, LinuxGpibCalls& calls) {
    return Resolve(library, "ibfind", calls.ibfind) && Resolve(library, "ibsic", calls.ibsic) &&
           Resolve(library, "ibsre", calls.ibsre) && Resolve(library, "ibtmo", calls.ibtmo) &&
           Resolve(library, "ibconfig", calls.ibconfig) && Resolve(library, "ibdev", calls.ibdev) &&
           Resolve(library, "ibonl", calls.ibonl) && Resolve(library, "ibclr", calls.ibclr) &&
           Resolve(library, "ibrsp", calls.ibrsp) && Resolve(library, "ibwait", calls.ibwait) &&
           Resolve(library, "Send", calls.Send) && Resolve(library, "Receive", calls.Receive) &&
           Resolve(library, "ThreadIbsta", calls.ThreadIbsta) &&
           Resolve(library, "ThreadIberr", calls.ThreadIberr) &&
           Resolve(library, "ThreadIbcntl", calls.ThreadIbcntl);
}

class LinuxGpibBackend : public BusBackend {
public:
    LinuxGpibBackend(void* library, const LinuxGpibCalls& calls) : library_(library), calls_(calls) {}
    ~LinuxGpibBackend() override { dlclose(library_); }

    int Find(const char* boardName, CallStatus& status) override {
        if (!boardName) {
            status.Fail(EARG);
            return -1;
        }
        std::lock_guard lock(mutex_);
        // gpib.conf names its boards in lower case by custom ("gpib0"); NI programs say "GPIB0".
        const std::string name = boardName;
        if (auto known = boards_.find(name); known != boards_.end()) {
            status.sta = CMPL;
            return known->second;
        }
        int ud = calls_.ibfind(boardName);
        Collect(status);
        if (ud < 0) {
            std::string lower = name;
            for (char& c : lower)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            if (lower != name) {
                status = {};
                ud = calls_.ibfind(lower.c_str());
                Collect(status);
            }
        }
        if (ud >= 0) boards_[name] = ud;
        return ud;
    }

    void InterfaceClear(int ud, CallStatus& status) override {
        calls_.ibsic(ud);
        Collect(status);
    }
    void RemoteEnable(int ud, int enable, CallStatus& status) override {
        calls_.ibsre(ud, enable);
        Collect(status);
    }
    void SetTimeout(int ud, int timeoutCode, CallStatus& status) override {
        calls_.ibtmo(ud, timeoutCode);
        Collect(status);
        if (!(status.sta & ERR)) {
            std::lock_guard lock(mutex_);
            timeouts_[ud] = timeoutCode;
        }
    }
    void Configure(int ud, int option, int value, CallStatus& status) override {
        calls_.ibconfig(ud, option, value);
        Collect(status);
    }
    int OpenDevice(int boardIndex, int primary, int secondary, int timeoutCode, int eoi, int eosMode,
                   CallStatus& status) override {
        const int ud = calls_.ibdev(boardIndex, primary, secondary, timeoutCode, eoi, eosMode);
        Collect(status);
        if (ud >= 0) {
            std::lock_guard lock(mutex_);
            timeouts_[ud] = timeoutCode;
        }
        return ud;
    }
    void Online(int ud, int online, CallStatus& status) override {
        calls_.ibonl(ud, online);
        Collect(status);
        if (!online) {
            std::lock_guard lock(mutex_);
            timeouts_.erase(ud);
            for (auto board = boards_.begin(); board != boards_.end();)
                board = board->second == ud ? boards_.erase(board) : std::next(board);
        }
    }
    void DeviceClear(int ud, CallStatus& status) override {
        calls_.ibclr(ud);
        Collect(status);
    }
    void SerialPoll(int ud, char* statusByte, CallStatus& status) override {
        calls_.ibrsp(ud, statusByte);
        Collect(status);
    }
    // The library's calls cannot be broken off from outside; a Receive ends at the board's
    // time-out (100 ms as Halvex sets it), a serial poll at the device's.
    void Send(int boardIndex, Addr4882_t address, const void* data, long count, int endMode,
              CallStatus& status) override {
        calls_.Send(boardIndex, address, data, count, endMode);
        Collect(status);
    }
    void Receive(int boardIndex, Addr4882_t address, void* buffer, long count, int termination,
                 CallStatus& status) override {
        calls_.Receive(boardIndex, address, buffer, count, termination);
        Collect(status);
    }

    int DeviceStatus(int ud) override {
        // Mask 0 answers the present status at once.
        const int status = calls_.ibwait(ud, 0);
        return (status & ERR) ? -1 : status;
    }

    unsigned DeviceTimeoutMilliseconds(int ud) override {
        std::lock_guard lock(mutex_);
        auto found = timeouts_.find(ud);
        return found == timeouts_.end() ? 0 : TimeoutMilliseconds(found->second);
    }

private:
    void Collect(CallStatus& status) {
        status.sta = calls_.ThreadIbsta();
        status.err = calls_.ThreadIberr();
        status.cntl = calls_.ThreadIbcntl();
    }

    void* library_;
    LinuxGpibCalls calls_;
    std::mutex mutex_;
    std::map<std::string, int> boards_;
    std::map<int, int> timeouts_;
};

// The folders the library is looked for in: the system's library folders, then those of
// LD_LIBRARY_PATH, which the loader's own search would take first, only when every entry of it
// is absolute (an empty or relative entry means the working folder).
std::vector<std::string> LibraryFolders() {
    std::vector<std::string> folders = {
        std::string("/usr/local/lib/") + VELTRIM_LIBRARY_ARCHITECTURE,
        "/usr/local/lib",
        std::string("/usr/lib/") + VELTRIM_LIBRARY_ARCHITECTURE,
        std::string("/lib/") + VELTRIM_LIBRARY_ARCHITECTURE,
        "/usr/lib",
        "/lib",
    };
    const char* value = std::getenv("LD_LIBRARY_PATH");
    if (!value) return folders;
    std::vector<std::string> searched;
    for (std::string_view path = value;;) {
        const size_t colon = path.find(':');
        const std::string_view entry = path.substr(0, colon);
        if (entry.empty() || entry[0] != '/') return folders;
        searched.emplace_back(entry);
        if (colon == std::string_view::npos) break;
        path.remove_prefix(colon + 1);
    }
    folders.insert(folders.end(), searched.begin(), searched.end());
    return folders;
}

// Each candidate is loaded by its absolute path, once the kit has judged it
// (LoadLibraryAbsolute): a library another user could have put or changed is not loaded.
void* OpenLibrary() {
    for (const std::string& folder : LibraryFolders()) {
        const std::string path = folder + "/" + kLibraryName;
        if (access(path.c_str(), F_OK) != 0) continue;
        if (void* library = LoadLibraryAbsolute(path.c_str())) return library;
    }
    return nullptr;
}

} // namespace

std::unique_ptr<BusBackend> LoadLinuxGpib() {
    void* library = OpenLibrary();
    if (!library) return nullptr;
    LinuxGpibCalls calls{};
    if (!ResolveAll(library, calls)) {
        dlclose(library);
        return nullptr;
    }
    return std::make_unique<LinuxGpibBackend>(library, calls);
}

bool LinuxGpibLoads() {
    void* library = OpenLibrary();
    if (!library) return false;
    LinuxGpibCalls calls{};
    const bool complete = ResolveAll(library, calls);
    dlclose(library);
    return complete;
}

} // namespace gpib
