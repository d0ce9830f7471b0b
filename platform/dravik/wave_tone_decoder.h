// CWaveToneDecoder: the sound-card tone reader. It listens to a recorder's audio (fed on the
// UI thread as the recorder takes it in) and finds the sub-audible signalling under the voice:
//   CTCSS tones (Goertzel filters on the 50 standard tones, reported once stable for 250 ms),
//   DCS codes (134.4 bit/s Golay(23,12) words; an inverted signal gives the code's partner),
//   LTR words (300 bit/s, with their checksum).
// A code that differs from the last one announced goes to ReportCode in a tuning record whose
// ID block (bytes 32..43) carries it: value at 32, kind at 42 (4 PL, 5 DPL, 3 LTR), unless
// IsBelowFrequencyLimit says the radio is tuned where such codes are not decoded.
#pragma once

#include "dravik/audio_file.h"
#include "win/types.h"

#include <engine/scan_records.h>

#include <array>
#include <cstdint>
#include <vector>

class CAudioLog;

inline constexpr BYTE TONE_KIND_LTR = 3;
inline constexpr BYTE TONE_KIND_PL = 4;
inline constexpr BYTE TONE_KIND_DPL = 5;

// The 50 standard CTCSS tones, tenths of a hertz, ascending.
extern const std::array<WORD, 50> kCtcssTones;

// The 23-bit DCS word of a 9-bit code (bit 0 sent first): the code, the "100" marker and
// eleven Golay check bits.
DWORD DcsWord(WORD code);
// The code a 23-bit word carries, or -1 when it is no DCS word.
int DcsCode(DWORD word);

// An LTR word: area (1 bit), go-to (5), home (5), group (8), free (5).
struct LtrWord {
    BYTE area = 0, goTo = 0, home = 0, group = 0, free = 0;
};
inline constexpr DWORD LTR_SYNC = 0x158; // 9 bits, "101011000" sent first bit first
inline constexpr int LTR_WORD_BITS = 9 + 24 + 7;
// The 40 bits of a word as sent (bit 0 first): sync, data, checksum (CRC-7 of the data).
std::uint64_t LtrBits(const LtrWord& word);
// The word a 40-bit sequence carries, false when its sync or checksum is wrong.
bool LtrDecode(std::uint64_t bits, LtrWord* word);

class CWaveToneDecoder {
public:
    // Attaches itself to the recorder (null: fed by the caller only).
    explicit CWaveToneDecoder(CAudioLog* log = nullptr);
    virtual ~CWaveToneDecoder();
    CWaveToneDecoder(const CWaveToneDecoder&) = delete;
    CWaveToneDecoder& operator=(const CWaveToneDecoder&) = delete;

    // Audio in the given format (8-bit unsigned or 16-bit mono).
    void ProcessData(const BYTE* data, DWORD length, const WAVEFORMATEX& format);
    // The windows' timer: a code not heard for two seconds may be announced again.
    void OnTimerTick();
    // Forgets what was heard and announced.
    void Clear();

    // What the windows override.
    virtual void ReportCode(scan_vfo_record* record) { (void)record; }
    virtual BOOL IsBelowFrequencyLimit() { return FALSE; }

    // The last code announced: its ID value and kind (the windows set them too).
    DWORD m_lastValue = 0;
    BYTE m_lastKind = 0;
    CAudioLog* m_pLog = nullptr;

private:
    struct BitSlicer {
        double samplesPerBit = 0;
        double phase[8] = {};
        std::uint64_t shift[8] = {};
        int lastWord[8] = {};
        int repeats[8] = {};
    };
    void Announce(DWORD value, BYTE kind);
    void Restart(DWORD rate);
    void Sample(double x);
    void CtcssBlock();
    void SliceDcs(double level);
    void SliceLtr(double level);

    DWORD rate_ = 0;
    // Low-pass below 300 Hz (two biquads) with a slow mean for the slicer.
    double lp_[2][5] = {};
    double lpState_[2][2] = {};
    double mean_ = 0;
    std::vector<double> block_;
    std::size_t hop_ = 0, sinceHop_ = 0;
    int toneCandidate_ = -1, toneRuns_ = 0;
    BitSlicer dcs_, ltr_;
    std::vector<std::uint32_t> dcsSeen_; // per sampler and code: the bit count when last seen
    double lastLevel_ = 0;
    DWORD lastHeardTick_ = 0;
    bool heard_ = false;
};
