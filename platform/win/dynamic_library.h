// Loading shared libraries by absolute path (never through the search path).
#pragma once

#include "win/types.h"

#include <string>

// Why the library at `path` may not be loaded, in words; "" when it may, `reached` (when given)
// then receiving the file the walk found. What the loader maps runs with the user's rights, so
// it is a regular file that only the user or root could have put there or changed: reached by
// the kit's walk (win/path_walk.h: a link only as the user's own or root's, in a folder closed
// to others), through no folder others may change, and the user's or root's, writable by
// nobody else (win/write_rule.h).
std::string LibraryRefusal(const std::string& path, std::string* reached = nullptr);
// nullptr when `absolutePath` is not absolute, is refused (LibraryRefusal) or does not load;
// DynamicLibraryError says why.
HMODULE LoadLibraryAbsolute(const char* absolutePath);
void* GetProcAddress(HMODULE module, const char* symbol);
BOOL FreeLibrary(HMODULE module);
// The last loader error text of the calling thread, for traces and messages.
const char* DynamicLibraryError();
// Folder of the shared object or executable containing `address` (no trailing slash).
bool ModuleFolderOf(const void* address, char* out, DWORD size);
