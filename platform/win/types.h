// Windows-shaped scalar types. Sizes match what the records and messages of the
// engine's interface expect; HWND is a 32-bit handle from the handle table, never a pointer.
#pragma once

#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using BOOL = int;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using COLORREF = std::uint32_t;
using HWND = std::uint32_t;
using HMODULE = void*;

// A platform where one of these aliases had another size would fail to build here instead of
// shifting record layouts. The pointer-wide WPARAM, LPARAM and LRESULT are left out, since their
// size follows the platform.
static_assert(sizeof(BYTE) == 1 && sizeof(WORD) == 2 && sizeof(DWORD) == 4 && sizeof(HWND) == 4);

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

inline constexpr DWORD INFINITE = 0xFFFFFFFFu;

// Red sits in the lowest byte and the top byte stays zero: RGB(0x12, 0x34, 0x56) gives 0x563412,
// which the three getters below take apart again.
constexpr COLORREF RGB(BYTE red, BYTE green, BYTE blue) {
    return COLORREF(red) | (COLORREF(green) << 8) | (COLORREF(blue) << 16);
}
constexpr BYTE GetRValue(COLORREF color) {
    return BYTE(color & 0xFF);
}
constexpr BYTE GetGValue(COLORREF color) {
    return BYTE((color >> 8) & 0xFF);
}
constexpr BYTE GetBValue(COLORREF color) {
    return BYTE((color >> 16) & 0xFF);
}

constexpr WORD LOWORD(DWORD value) {
    return WORD(value & 0xFFFF);
}
constexpr WORD HIWORD(DWORD value) {
    return WORD((value >> 16) & 0xFFFF);
}
constexpr BYTE LOBYTE(WORD value) {
    return BYTE(value & 0xFF);
}
constexpr BYTE HIBYTE(WORD value) {
    return BYTE((value >> 8) & 0xFF);
}
// The high word is widened before the shift, as a WORD would promote to signed int:
// MAKELONG(0x1234, 0xABCD) gives 0xABCD1234.
constexpr DWORD MAKELONG(WORD low, WORD high) {
    return DWORD(low) | (DWORD(high) << 16);
}
constexpr WORD MAKEWORD(BYTE low, BYTE high) {
    return WORD(low | (WORD(high) << 8));
}
