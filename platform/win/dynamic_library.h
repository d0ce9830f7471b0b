// Loading shared libraries by absolute path (never through the search path).
#pragma once

#include "win/types.h"

// nullptr when `absolutePath` is not absolute or the library does not load.
HMODULE LoadLibraryAbsolute(const char* absolutePath);
void* GetProcAddress(HMODULE module, const char* symbol);
BOOL FreeLibrary(HMODULE module);
// The last loader error text of the calling thread, for traces and messages.
const char* DynamicLibraryError();
// Folder of the shared object or executable containing `address` (no trailing slash).
bool ModuleFolderOf(const void* address, char* out, DWORD size);
