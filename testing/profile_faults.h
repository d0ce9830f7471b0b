// The ways the system refuses a write of the application profile's file (Veltrim.conf in
// `folder`, the profile's folder under the temporary home): each is prepared once, then made and
// taken back. Real faults, not a stand-in for the store: a full disk (a tiny tmpfs mounted on the
// folder; skipped where mounting is refused), a file-size limit, a read-only file, a folder that
// cannot be made again. With `leave`, the disk keeps that many bytes free: a nearly full disk,
// which cuts a larger write short part way.
//
//   std::optional<SmallFilesystem> disk; // unmounted before the home goes
//   for (const ProfileFault& fault : ProfileFaults(disk)) {
//       SCOPED_TRACE(fault.what);
//       if (!fault.prepare(folder)) continue;
//       fault.make(folder);
//       ... // a write fails; the reason holds fault.reason
//       fault.undo(folder);
//       disk.reset();
//   }
#pragma once

#include "testing/small_filesystem.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

struct ProfileFault {
    const char* what;
    const char* reason; // in what the caller reads
    std::function<bool(const std::string& folder)> prepare;
    std::function<void(const std::string&folder)> make, undo;
};

inline std::vector<ProfileFault> ProfileFaults(std::optional<SmallFilesystem>& disk, size_t leave = 0) {
    const auto profile = [](const std::string& folder) { return folder + "/Veltrim.conf"; };
    const auto nothing = [](const std::string&) { return true; };
    return {
        {leave ? "a nearly full disk" : "a full disk", "No space left on device",
         [&disk](const std::string& folder) {
             disk.emplace(64 * 1024, folder);
             if (disk->Mounted()) return true;
             std::cout << "skipped: " << disk->Reason() << "\n";
             disk.reset();
             return false;
         },
         [&disk, leave](const std::string&) { disk->Fill(leave); },
         [&disk](const std::string&) { disk->Release(); }},
        // The program ignores the limit's signal, as a write past it then fails with EFBIG.
        {"a file-size limit", "File too large", nothing,
         [](const std::string&) {
             std::signal(SIGXFSZ, SIG_IGN);
             // Below any settings text: every write of the file is cut short part way.
             const rlimit small{4, RLIM_INFINITY};
             setrlimit(RLIMIT_FSIZE, &small);
         },
         [](const std::string&) {
             const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
             setrlimit(RLIMIT_FSIZE, &none);
             std::signal(SIGXFSZ, SIG_DFL);
         }},
        {"a read-only file", "is read-only", nothing,
         [profile](const std::string& folder) { chmod(profile(folder).c_str(), 0444); },
         [profile](const std::string& folder) { chmod(profile(folder).c_str(), 0600); }},
        {"a removed folder that cannot be made again", "cannot be made again", nothing,
         [](const std::string& folder) {
             std::filesystem::remove_all(folder);
             std::ofstream(folder) << "a file where the folder was";
         },
         [](const std::string& folder) { std::filesystem::remove(folder); }},
    };
}
