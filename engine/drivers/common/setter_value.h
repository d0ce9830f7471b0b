// The value of a level, mute, tape, DSP or VSC setter. The exported setters (and the program
// through them) pass the value itself in the op's pointer position, never its address.
#pragma once

#include "win/types.h"

#include <cstdint>

inline WORD driver_setter_value(const void* pointer) {
    return WORD(reinterpret_cast<std::uintptr_t>(pointer));
}
