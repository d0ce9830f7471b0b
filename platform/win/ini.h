// Configuration INI files with Windows' private-profile semantics.
//
// Sections and keys match case-insensitively and the first match wins. Nothing is cached:
// every call reads the file, because several workstations may share one. Every write
// replaces the file atomically under an advisory lock, and keeps comments, blank lines and
// every line it does not touch byte for byte.
#pragma once

#include "win/types.h"

// section null: the section names; key null: the key names of the section; each name
// NUL-terminated, the list ending in a second NUL. Otherwise the value, or `defaultValue`
// when the key is missing ("" for a present empty value). Output is cut to `size`
// (always NUL-terminated); answers the characters copied, not counting the final NUL.
DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                               char* out, DWORD size, const char* fileName);
// Leading decimal digits with an optional sign ("55zz" gives 55, "-1" gives -1);
// `defaultValue` when the key is missing or holds no digits.
UINT GetPrivateProfileIntA(const char* section, const char* key, int defaultValue, const char* fileName);
// Every "key=value" line of the section, each NUL-terminated, the list ending in a second NUL.
DWORD GetPrivateProfileSectionA(const char* section, char* out, DWORD size, const char* fileName);
DWORD GetPrivateProfileSectionNamesA(char* out, DWORD size, const char* fileName);

// value null deletes the key; key null deletes the section. A new key goes at the end of its
// section, a new section at the end of the file; the file is created when missing.
// FALSE when the file cannot be written (nothing is changed then).
BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* fileName);
// Replaces the section's lines with `data`: "key=value" strings, each NUL-terminated,
// ending in a second NUL.
BOOL WritePrivateProfileSectionA(const char* section, const char* data, const char* fileName);
// Writes a signed decimal value.
BOOL WritePrivateProfileInt(const char* section, const char* key, int value, const char* fileName);
