// The profile store: the profiles' files as the program holds them, from the first read to the
// file (dravik/scan_app.h describes the profiles and their rules). One store per file keeps the
// file's values as last read and the program's changes that wait for it; the file is read
// again when something else changed it. Its values are judged as read (dravik/profile_trust.h),
// its text is read and written by dravik/settings_text.h, and each write lands through the
// atomic writer. The write batches (dravik/profile_batch.h), the boxes that tell the operator a
// file refuses the settings, and CProfileKey's listing live here too.
//
// Every call belongs to the main thread; one from another thread is refused, as CScanApp's
// profile calls say. `company` and `product` name a profile ("Brakken", "Veltrim").
#pragma once

#include "dravik/scan_app.h"

#include <string>
#include <vector>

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

// The keys ("Section/Key") read as text in this process that the list of profile keys leaves
// out (dravik/profile_trust.h), in order. The application's test programs fail on any.
std::vector<std::string> UnlistedKeysRead();

// CScanApp::SaveSettingsAtExit; `title` captions the box that names what is lost.
BOOL SaveAtExit(const std::string& title);

} // namespace profile_store
