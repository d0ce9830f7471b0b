// What the AOR AR8000 and AR8200 transfers share: the command texts' number and text fields,
// the channel raster, the mode digits, reading the parsed reply in the device copy, one send
// with its result, and putting the radio's "MC" back.
#pragma once

#include "transfer/Load.h"

#include "dravik/group_objects.h"
#include "dravik/radio.h"
#include "engine/device_fields.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace aor_transfer {

// Frequencies and steps go out on a 50 Hz raster: below 25 Hz over a multiple rounds down.
inline DWORD Round50(DWORD hz) {
    const DWORD rest = hz % 50;
    return rest < 25 ? hz - rest : hz - rest + 50;
}

// A channel as the radios store it: a step outside 50 Hz to 500 kHz goes out as 25 kHz, and
// frequency and step on the 50 Hz raster.
inline void PutOnChannelRaster(scan_vfo_record& channel) {
    if (channel.step < 50 || channel.step > 500000) channel.step = 25000;
    channel.frequency = Round50(channel.frequency);
    channel.step = Round50(channel.step);
}

// A text field of `width` characters: cut or padded with blanks, control characters blanked.
inline std::string FixedText(const std::string& text, std::size_t width) {
    std::string out = text.substr(0, std::min(text.size(), width));
    out.resize(width, ' ');
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
    return out;
}

// The MD digit of a modulation code (its low 4 bits index the model's table).
inline char Ar8000ModeDigit(BYTE modulation) {
    return "1203451111111111"[modulation & 0x0F];
}
inline char Ar8200ModeDigit(BYTE modulation) {
    return "1203453334368275"[modulation & 0x0F];
}

inline const BYTE* Bytes(const device& copy) {
    return reinterpret_cast<const BYTE*>(&copy);
}
inline BYTE FieldByte(const device& copy, int offset) {
    return Bytes(copy)[offset];
}
inline DWORD FieldDword(const device& copy, int offset) {
    DWORD value = 0;
    std::memcpy(&value, Bytes(copy) + offset, sizeof value);
    return value;
}
inline WORD FieldWord(const device& copy, int offset) {
    WORD value = 0;
    std::memcpy(&value, Bytes(copy) + offset, sizeof value);
    return value;
}
// A text field of at most `width` characters, never read past its NUL.
inline std::string FieldText(const device& copy, int offset, std::size_t width) {
    const char* text = reinterpret_cast<const char*>(Bytes(copy) + offset);
    return std::string(text, strnlen(text, width));
}
inline DWORD ParsedFields(const device& copy) {
    return FieldDword(copy, DEVICE_FIELD_PARSED_FIELDS);
}
inline std::string ReplyLine(const device& copy) {
    return FieldText(copy, DEVICE_FIELD_REPLY_TEXT, DEVICE_FIELD_REPLY_TEXT_SIZE - 1);
}

// How a step of a procedure ended.
enum class Sent { kAnswered, kFailed, kCancelled };

// One line out and its reply in the device copy.
inline Sent Send(CMemoryLoader& loader, const std::string& line, int sourceLine, CTransfer* dialog) {
    loader.AppendPending(line.c_str());
    const int result = loader.SendPending(sourceLine, dialog);
    return result == 0 ? Sent::kAnswered : result == 1 ? Sent::kCancelled : Sent::kFailed;
}

// Puts back the radio's "MC" setting `mc` saved at the start, up to `attempts` tries while the
// line fails; while Stop is pressed nothing goes out. `sourceLine` is the caller's, for the
// error report.
inline void RestoreMc(CMemoryLoader& loader, BYTE mc, int attempts, int sourceLine, CTransfer* dialog) {
    for (CMemoryLoader::QuietTries tries(loader, dialog, attempts); tries.Again(sourceLine);) {
        if (Send(loader, Format("MC%u\r", unsigned(mc % 3)), sourceLine, dialog) != Sent::kFailed) break;
        loader.Pause(100);
    }
}

// Progress texts of the dialog (nothing when there is none).
inline void Show(CTransfer* dialog, UINT item, const std::string& text) {
    if (dialog != nullptr) dialog->SetItem(item, text);
}

inline Bank* GroupBank(Group* group, WORD index) {
    std::vector<Object*>& banks = group->Banks();
    return index < banks.size() ? dynamic_cast<Bank*>(banks[index]) : nullptr;
}

} // namespace aor_transfer
