/*
 * Works out what the recorder windows show and carries out mode and position requests, without
 * touching a control. The display functions turn a state or the raw bytes of a segment record into
 * captions, colours and text. ChangeMode, Seek and the two positioning functions act on the
 * recorder itself. A drag of the position slider is bracketed by HoldForPositioning and
 * ReleasePositioning, which pass the hold along in the recorder's m_playState, with Seek moving
 * through the file.
 */
#include "mfc/precompiled.h"

#include "audio/recorder_panel.h"

#include "dravik/audio_device.h"
#include "dravik/id_record.h"
#include "shell/audio_rec.h"

#include "win/formatted_text.h"

#include <cstring>
#include <filesystem>

namespace recorder_panel {

namespace {
constexpr Colour kRed{255, 0, 0}, kWhite{255, 255, 255}, kBlack{0, 0, 0}, kYellow{255, 255, 0},
    kGreen{0, 255, 0}, kSpring{0, 255, 128}, kCyan{0, 255, 255};

// Byte offsets into a segment record. The text fields lie back to back: the radio name takes 20
// bytes from 33 to 52, and the three texts take 50 each from 53, 103 and 153.
constexpr std::size_t kFrequency = 4, kIdValue = 16, kBlock = 22, kFleet = 23, kSubfleet = 24, kSizeCode = 25,
                      kIdType = 26, kRadio = 33, kTexts[] = {53, 103, 153};
constexpr std::size_t kTextSize = 50, kRadioSize = 20;

// A text that fills its field has no terminating zero, so the length is capped at the field's size
// and the next field is not read along.
std::string Field(const dal& record, std::size_t offset, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(record.bytes + offset);
    return std::string(text, strnlen(text, size));
}

// Copied rather than read through a pointer, because the record is a plain byte array with no
// promise of alignment.
DWORD Dword(const dal& record, std::size_t offset) {
    DWORD value;
    std::memcpy(&value, record.bytes + offset, sizeof value);
    return value;
}

const char* IdCaption(int kind) {
    switch (kind) {
    case ID_KIND_MOTOROLA_TYPE_I:
        return "Type I";
    case ID_KIND_MOTOROLA_TYPE_II:
        return "Type II";
    case ID_KIND_LTR:
        return "LTR";
    case ID_KIND_CTCSS:
        return "PL";
    case ID_KIND_DCS:
        return "DPL";
    case ID_KIND_EDACS:
    case ID_KIND_EDACS_NARROW:
        return "EDACS";
    default:
        return "ID Code";
    }
}
} // namespace

Lamp StatusLamp(BYTE state, BYTE recordHold) {
    switch (state) {
    case 0:
        // State 0 needs the hold flag to tell the two looks apart: nonzero gives REC on red, zero
        // gives MON on yellow.
        return recordHold ? Lamp{true, "REC", kRed, kWhite} : Lamp{true, "MON", kYellow, kBlack};
    case 1:
        return {true, "PAU", kGreen, kBlack};
    case 2:
        return {true, "SAD", kSpring, kBlack};
    case 3:
        return {true, "DSP", kCyan, kBlack};
    case 4:
        return {true, "MON", kYellow, kBlack};
    case 5:
        return {true, "REC", kRed, kWhite};
    default:
        return {false, "", {}, {}};
    }
}

FileStatus FileStatusFor(int value, const std::string& path) {
    switch (value) {
    case 0:
        return {true, "",
                "Please select a recording file\r\nbefore using the record or\r\nplayback features."};
    case 1:
        // Only the last extension goes: tower.2.wav is shown as tower.2.
        return {true, std::filesystem::path(path).stem().string(), ""};
    case 2:
        return {true, "*** NEW FILE PENDING ***",
                "A new recording file will be\r\nautomatically generated when\r\nrecording begins."};
    case 3:
        // The label is left alone here, so the name of the mismatched file stays visible beside
        // the warning.
        return {false, "",
                "WARNING: the audio compression\r\nformat being received is\r\ndifferent from the "
                "file.\r\nPlease "
                "select a new file."};
    default:
        return {false, "", ""};
    }
}

IdView PresentId(const dal& record, int motorolaStyle, int edacsStyle) {
    IdRecord id{};
    id.value = Dword(record, kIdValue);
    id.block = record.bytes[kBlock];
    id.fleet = record.bytes[kFleet];
    id.subfleet = record.bytes[kSubfleet];
    id.size_code = record.bytes[kSizeCode];
    id.valid = record.bytes[kIdType];
    // A size code past the table is no Type I ID the program knows.
    if (id.valid == ID_KIND_MOTOROLA_TYPE_I && id.size_code > 15) return {"ID Code", "", 0, 0};
    if (id.valid == ID_KIND_PPT) {
        const std::string text = FormattedText("%u-%05lu", (id.value >> 16) & 3u, (unsigned long)id.value);
        return {"PPT", text, double((id.value >> 16) & 3u), 0};
    }
    const IdReadout shown = ReadOutId(id, motorolaStyle, edacsStyle, IdReadoutForm::Number);
    // The caption follows the kind that ReadOutId answers, not the kind byte of the record.
    return {IdCaption(shown.kind), shown.text, shown.number, shown.decimals};
}

std::string MessageText(const dal* record, const char* text, bool hfInMHz, bool noDiskSpace) {
    if (noDiskSpace) return "RECORDING STOPPED\r\nFREE DISK SPACE BELOW\r\nMINIMUM.";
    if (!record || Dword(*record, kFrequency) == 0) return "";
    std::string message;
    // Empty texts are dropped so that they leave no blank rows. "County", "" and "Fire" give two
    // lines, followed by the frequency and then the radio name, with `text` and a dash before it
    // when given.
    for (std::size_t offset : kTexts)
        if (const std::string line = Field(*record, offset, kTextSize); !line.empty())
            message += line + "\r\n";
    message += CAudioRec::FrequencyText(Dword(*record, kFrequency), hfInMHz) + "\r\n";
    if (text) message += std::string(text) + " - ";
    return message + Field(*record, kRadio, kRadioSize);
}

ModeChange ChangeMode(CAudioRec& recorder, int position) {
    // SetMode has to run first, since everything below reads the state it leaves behind.
    const bool refused = recorder.SetMode(position) == -1;
    const char* reason = nullptr;
    // The most basic obstacle is named first: a missing sound card, then a missing file if Play
    // was asked for, then the general refusal.
    if (refused)
        reason = !recorder.HasSoundCard()                                    ? kNoSoundCard
                 : position == AUDIO_MODE_PLAY && !recorder.File()->IsOpen() ? kNothingToPlay
                                                                             : kModeRefused;
    return {refused, recorder.m_mode == AUDIO_MODE_RECORD && recorder.m_audioInput == -1, reason};
}

// The checks run in a fixed order and the first obstacle wins, so with no file open the operator
// is told to choose one even if the mode is wrong too.
const char* PlayRefusal(CAudioRec& recorder) {
    if (!recorder.HasSoundCard()) return kNoSoundCard;
    if (!recorder.File()->IsOpen()) return kNothingToPlay;
    if (recorder.m_mode != AUDIO_MODE_PLAY) return kNotInPlayMode;
    return nullptr;
}

void Seek(CAudioRec& recorder, double percent) {
    if (recorder.m_mode != AUDIO_MODE_PLAY || recorder.m_programMove) return;
    CAudioFile& file = *recorder.File();
    // A share of the file's data in bytes: 25 percent of 8000 gives 2000.
    const DWORD target = DWORD(percent / 100.0 * double(file.DataEnd()));
    // A segment chained to the one stepped to goes with it, whatever the target.
    auto step = [&](int (CAudioFile::*next)()) {
        // Any nonzero answer ends the stepping, which keeps both loops below from running on at
        // either end of the file.
        if ((file.*next)() != 0) return false;
        while (recorder.ChainMatch())
            if ((file.*next)() != 0) return false;
        return true;
    };
    // Steps forward until the target is reached or passed; the second loop then backs up if it was
    // passed. With unchained segments at 0, 1000 and 2500 and a target of 2000, it goes to 2500
    // and back to 1000.
    while (file.PlayPosition() < target)
        if (!step(&CAudioFile::NextSegment)) break;
    while (target < file.PlayPosition() && file.HasPreviousSegment())
        if (!step(&CAudioFile::PreviousSegment)) break;
    recorder.UpdateStatus();
}

void HoldForPositioning(CAudioRec& recorder) {
    if (recorder.m_mode != AUDIO_MODE_PLAY || recorder.m_playState == AUDIO_PLAY_STOPPED) return;
    recorder.Skip();
    // Only running playback has its output paused, and there may be no output stream to pause. The
    // state is marked held either way.
    if (recorder.m_playState == AUDIO_PLAY_PLAYING) {
        if (AudioStream* output = recorder.OutputStream()) output->Pause(true);
        recorder.m_playState = AUDIO_PLAY_HELD;
    } else if (recorder.m_playState <= AUDIO_PLAY_HELD) {
        recorder.m_playState = AUDIO_PLAY_HELD;
    }
    recorder.UpdateStatus();
}

void ReleasePositioning(CAudioRec& recorder) {
    if (recorder.m_mode != AUDIO_MODE_PLAY || recorder.m_playState < AUDIO_PLAY_HELD) return;
    // The state before the hold is not kept, so whatever was held comes out as playing. States
    // above HELD only get their status refreshed.
    if (recorder.m_playState == AUDIO_PLAY_HELD) recorder.m_playState = AUDIO_PLAY_PLAYING;
    recorder.UpdateStatus();
}

} // namespace recorder_panel
