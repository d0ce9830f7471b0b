// Configuration INI files with Windows' private-profile semantics.
//
// Sections and keys match case-insensitively (ASCII) and the first match wins; a section that
// appears twice is searched in both places. Lines starting with ';' or '#' are comments.
// Names and values are trimmed of surrounding blanks, and a value in double quotes loses them.
// Every call looks at the file, because several workstations may share one; the parsed file is
// kept while the file's identity, size and times stay the same (win/ini_cache.h). A missing file reads as
// empty. A file that cannot serve as a configuration (larger than kConfigurationFileLimit,
// unreadable, binary, UTF-16) reads as empty too, is never written, and is told through the
// notice the program installs. A file that someone else could have written is read, but never
// written: a replace would leave a private file that no longer shows it was open to them. Every
// write replaces the file atomically under an advisory lock
// ("<file>.lock" beside it), and keeps comments, blank lines, line endings and every line it
// does not touch byte for byte.
#pragma once

#include "win/types.h"

#include <cstddef>
#include <memory>
#include <string>

// What a configuration file may hold, as the application profile is bounded: a larger one is
// refused from its size alone, before it is read, and a write that would pass it is refused.
inline constexpr std::size_t kConfigurationFileLimit = std::size_t(4) << 20;

// "" when `fileName` can serve as a configuration file, or is not there. Otherwise why it reads
// as empty and is never written, in words for a message: "it is larger than 4 MB", "it holds
// binary data", "it is written in UTF-16, which this program does not read", "it cannot be read
// (Permission denied)".
std::string ConfigurationFileFault(const char* fileName);
// What a notice tells of a configuration file.
enum class ConfigurationFaultKind {
    kUnusable,     // it has a fault (ConfigurationFileFault): it reads as empty and is never written
    kOpenToOthers, // someone else could have written it (ConfigurationFileRefusal): it is read as
                   // it stands, its port map and programs are not used, and it is never written
};
// Called (from any thread) each time a lookup or a write reads a file that has a fault, and
// each time a write is refused because someone else could have written the file, with the file,
// why, and which of the two; a file the lookups keep is read again only when it changes. The
// program installs one that tells the operator once; null (the default) tells nobody.
using ConfigurationFaultNotice = void (*)(const std::string& fileName, const std::string& why,
                                          ConfigurationFaultKind kind);
void SetConfigurationFaultNotice(ConfigurationFaultNotice notice);

// section null: the section names; key null: the key names of the section; each name
// NUL-terminated, the list ending in a second NUL. Otherwise the value, or `defaultValue`
// when the key is missing ("" for a present empty value; trailing blanks of the default
// dropped). Output is cut to `size` (always NUL-terminated); answers the characters copied,
// not counting the final NUL. A list that does not fit is cut so that it still ends in two
// NULs, and the answer is then size - 2. A null buffer or a zero size answers 0.
DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue, char* out,
                               DWORD size, const char* fileName);
// Leading decimal digits with an optional sign ("55zz" gives 55, "-1" gives -1);
// `defaultValue` when the key is missing or holds no digits.
UINT GetPrivateProfileIntA(const char* section, const char* key, int defaultValue, const char* fileName);
// Every key line of the section as "key=value" (trimmed, quotes kept; a line without '=' gives
// the key alone), each NUL-terminated, the list ending in a second NUL.
DWORD GetPrivateProfileSectionA(const char* section, char* out, DWORD size, const char* fileName);
DWORD GetPrivateProfileSectionNamesA(char* out, DWORD size, const char* fileName);

// value null deletes the key; key null deletes the section. A new key goes at the end of its
// section, a new section at the end of the file; the file is created when missing.
// FALSE when the file cannot be read or written, has a fault (ConfigurationFileFault), could
// have been written by someone else (ConfigurationFileRefusal: judged before anything is
// written, the lock file included, and told through the notice) or would grow past
// kConfigurationFileLimit (nothing is changed then), and for a name
// or value that would spill into other lines or read back as another kind of line: a line
// break in any of them, ']' in a section name, '=' in a key, a key starting with '[', ';'
// or '#'.
BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const char* fileName);
// Replaces the section's lines with `data`: "key=value" strings, each NUL-terminated,
// ending in a second NUL; they take the place of its first key line, and its comments stay.
// Null `data` deletes the section.
BOOL WritePrivateProfileSectionA(const char* section, const char* data, const char* fileName);
// Writes a signed decimal value.
BOOL WritePrivateProfileInt(const char* section, const char* key, int value, const char* fileName);

// Why the calling thread's last failed write of a configuration file failed, in words for a
// message ("No space left on device", "it cannot be read (Permission denied)").
std::string LastProfileWriteFailure();

// Collects this thread's writes to one file and lands them in one replace of the file when it
// ends, instead of one replace (and disk sync) per key: a dialog that saves hundreds of keys
// stays quick. Reads on this thread see the collected writes at once; other threads and
// processes see the file as it was until the end. At the end the writes are replayed, under
// the file's lock, on the file as it is then, so keys that another workstation changed
// meanwhile are kept. A batch inside another one for the same file adds nothing.
//
//   {
//       ProfileWriteBatch batch(path);
//       for (...) WritePrivateProfileStringA(section, key, value, path);
//   } // one replace here
class ProfileWriteBatch {
public:
    explicit ProfileWriteBatch(const char* fileName);
    ~ProfileWriteBatch();
    ProfileWriteBatch(const ProfileWriteBatch&) = delete;
    ProfileWriteBatch& operator=(const ProfileWriteBatch&) = delete;
    // Lands the writes now (later writes go straight to the file); FALSE when the file could
    // not be read or written, as a single write would answer.
    BOOL Commit();

private:
    struct State;
    std::unique_ptr<State> state_;
};
