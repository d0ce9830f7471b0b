// The profile store: the profiles' files as the program holds them, from the first read to the
// file (dravik/scan_app.h describes the profiles and their rules), one dravik/profile_file.h
// per file for the whole run. A write reaches the file at once, or with the open write batch
// (dravik/scan_app_write_batch.h); a file that refuses it is told of by dravik/profile_notices.h.
//
// Every call belongs to the main thread; one from another thread is refused, as CScanApp's
// profile calls say. `company` and `product` name a profile ("Brakken", "Veltrim").
#pragma once

#include "dravik/scan_app.h"

#include <string>
#include <vector>

class ProfileFile;

namespace profile_store {

// The file that holds the profile.
std::string StorePath(const std::string& company, const std::string& product);
// Why the file at `path`, as the program first found it, could have been written by someone
// other than the user or root; empty when it could not.
std::string RefusalAsFound(const std::string& path);

int ReadInt(const std::string& company, const std::string& product, const char* section, const char* key,
            int defaultValue);
std::string ReadString(const std::string& company, const std::string& product, const char* section,
                       const char* key, const char* defaultValue);
BOOL ReadBinary(const std::string& company, const std::string& product, const char* section, const char* key,
                std::vector<BYTE>* data);
UINT ReadBinaryInto(const std::string& company, const std::string& product, const char* section,
                    const char* key, void* buffer, UINT size);

// A null `value` removes the key; a null `key` the whole section.
BOOL WriteString(const std::string& company, const std::string& product, const char* section, const char* key,
                 const char* value);
BOOL WriteBinary(const std::string& company, const std::string& product, const char* section, const char* key,
                 const void* data, UINT size);
BOOL WriteStrings(const std::string& company, const std::string& product, const char* section,
                  const std::vector<CScanApp::ProfileValue>& values, std::string* reason);

// Removes the key at `path` ("Software", company, product, section, ...) with everything below;
// a path above a product removes every product store of the company (`company` when the path
// names none): the suite's and `product`.
BOOL RemoveTree(const std::vector<std::string>& path, const std::string& company, const std::string& product,
                std::string* reason);

// CScanApp::SaveSettingsAtExit; `title` captions the box that names what is lost.
BOOL SaveAtExit(const std::string& title);

// For CProfileKey's listing: whether the profile holds any value, and the names of the groups
// directly below `groups` (a section and its subgroups; the top when empty).
bool HoldsValues(const std::string& company, const std::string& product);
std::vector<std::string> GroupsBelow(const std::string& company, const std::string& product,
                                     const std::vector<std::string>& groups);

// For the write batches: whether the call is on the main thread (`call` names it when it is
// not, and it is refused), what a refused call answers, and the write of one file's changes
// (FALSE with the reason; the file keeps its old text and the changes wait).
bool OnMainThread(const char* call);
inline constexpr const char* kOtherThread = "the settings belong to the main thread";
bool Land(ProfileFile& file, std::string* reason);

} // namespace profile_store
