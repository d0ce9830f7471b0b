// The sound-card tone reader on synthetic audio: CTCSS tones under voice, DCS words in both
// polarities, LTR words, and noise that must stay silent.
#include "dravik/wave_tone_decoder.h"

#include "testing/virtual_clock_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr DWORD kRate = 8000;

// Keeps each reported code as a pair of value and kind, in order, so tests can check both what was
// reported and how often. Setting belowLimit changes the decoder's answer about the frequency
// limit between feeds.
class RecordingDecoder : public CWaveToneDecoder {
public:
    std::vector<std::pair<DWORD, BYTE>> reports;
    bool belowLimit = false;
    void ReportCode(scan_vfo_record* record) override {
        reports.push_back({record->id.value, record->id.system});
    }
    BOOL IsBelowFrequencyLimit() override { return belowLimit; }
};

// 16-bit audio: `signal(t)` in -1..1 plus a voice of two tones, for `seconds`.
std::vector<BYTE> Audio(double seconds, const std::function<double(double)>& signal, double voice = 0.3) {
    const std::size_t count = std::size_t(seconds * kRate);
    std::vector<BYTE> bytes(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = double(i) / kRate;
        // The two voice sines are halved together, so `voice` bounds their joint peak: a 0.15 tone
        // under the default 0.3 stays within 0.45.
        const double x = signal(t) + voice * (std::sin(2 * kPi * 800 * t) + std::sin(2 * kPi * 1270 * t)) / 2;
        // Clamping comes before scaling, so the result lies within -32000..32000 and the cast to
        // 16 bits cannot overflow.
        const auto sample = std::int16_t(std::clamp(x, -1.0, 1.0) * 32000);
        bytes[2 * i] = BYTE(sample & 0xFF);
        bytes[2 * i + 1] = BYTE((sample >> 8) & 0xFF);
    }
    return bytes;
}

// NRZ of a repeating bit pattern, bit 0 first.
std::function<double(double)> Nrz(std::function<int(std::uint64_t)> bit, double baud, double level) {
    // Truncating t * baud gives the index of the bit being sent: at 300 baud, t = 0.011 gives 3.3,
    // so bit 3. The index keeps growing, and `bit` must wrap it to the word's length itself.
    return [=](double t) { return bit(std::uint64_t(t * baud)) ? level : -level; };
}

void Feed(CWaveToneDecoder& decoder, const std::vector<BYTE>& audio) {
    decoder.ProcessData(audio.data(), DWORD(audio.size()), PcmFormat(kRate, 16));
}

TEST(WaveToneWords, DcsAndLtrWordsRoundTripAndEveryBitFlipIsCaught) {
    // Covers every nine-bit code; each of its word's 23 bits is then flipped alone, which must
    // give -1 rather than some other code.
    for (WORD code = 0; code < 512; ++code) {
        const DWORD word = DcsWord(code);
        ASSERT_EQ(DcsCode(word), code);
        for (int bit = 0; bit < 23; ++bit)
            ASSERT_EQ(DcsCode(word ^ (1u << bit)), -1) << code << " bit " << bit;
    }
    const LtrWord word{1, 17, 5, 123, 9};
    LtrWord back;
    ASSERT_TRUE(LtrDecode(LtrBits(word), &back));
    EXPECT_EQ(back.area, 1);
    EXPECT_EQ(back.goTo, 17);
    EXPECT_EQ(back.home, 5);
    EXPECT_EQ(back.group, 123);
    EXPECT_EQ(back.free, 9);
    // No output word is passed here, as only the verdict on the damaged bits matters.
    for (int bit = 0; bit < LTR_WORD_BITS; ++bit)
        EXPECT_FALSE(LtrDecode(LtrBits(word) ^ (std::uint64_t(1) << bit), nullptr)) << bit;
}

TEST(WaveToneDecoder, CtcssTonesUnderVoiceAreReportedOnceWhenStable) {
    ScopedVirtualClock clock;
    for (WORD tenths : {WORD(670), WORD(1000), WORD(1188), WORD(1862), WORD(2541)}) {
        // A new decoder for each tone, so that no earlier code affects the count of reports.
        RecordingDecoder decoder;
        // The table and the reports hold tenths of a hertz: 1188 is a tone of 118.8 Hz.
        const double hz = tenths / 10.0;
        Feed(decoder, Audio(2.0, [hz](double t) { return 0.15 * std::sin(2 * kPi * hz * t); }));
        ASSERT_EQ(decoder.reports.size(), 1u) << tenths;
        EXPECT_EQ(decoder.reports[0], (std::pair<DWORD, BYTE>{tenths, TONE_KIND_PL}));
        EXPECT_EQ(decoder.m_lastValue, tenths);
        EXPECT_EQ(decoder.m_lastKind, TONE_KIND_PL);
    }
    RecordingDecoder brief;
    Feed(brief, Audio(0.15, [](double t) { return 0.15 * std::sin(2 * kPi * 100.0 * t); }));
    // The second of voice without a tone gives a late report time to show up before the check.
    Feed(brief, Audio(1.0, [](double) { return 0.0; }));
    EXPECT_TRUE(brief.reports.empty()) << "too short to be stable";
}

TEST(WaveToneDecoder, DcsCodesAreReportedInBothPolarities) {
    ScopedVirtualClock clock;
    // An inverted signal carries the code's polarity partner.
    struct Case {
        WORD code;
        int inverted;
        WORD heard;
    };
    // The codes are octal literals. Inverting 023 is heard as 047 and inverting 047 as 023, so the
    // partners go both ways.
    for (const Case c : {Case{023, 0, 023}, Case{023, 1, 047}, Case{047, 1, 023}, Case{0445, 0, 0445},
                         Case{0445, 1, 043}, Case{0754, 0, 0754}, Case{0754, 1, 0116}}) {
        RecordingDecoder decoder;
        const DWORD word = DcsWord(c.code);
        // The word repeats from bit 0 with no gap: 1.5 s at 134.4 baud is about 201 bits, or more
        // than eight passes of 23. The XOR with `inverted` turns over every bit sent.
        Feed(decoder,
             Audio(1.5, Nrz([=](std::uint64_t n) { return int((word >> (n % 23)) & 1) ^ c.inverted; }, 134.4,
                            0.2)));
        ASSERT_EQ(decoder.reports.size(), 1u) << std::oct << c.code << " inverted " << c.inverted;
        EXPECT_EQ(decoder.reports[0], (std::pair<DWORD, BYTE>{c.heard, TONE_KIND_DPL}))
            << std::oct << c.code << " inverted " << c.inverted;
    }
}

TEST(WaveToneDecoder, LtrWordsGiveAreaHomeAndGroup) {
    ScopedVirtualClock clock;
    RecordingDecoder decoder;
    const std::uint64_t bits = LtrBits(LtrWord{1, 3, 5, 123, 0});
    Feed(decoder,
         Audio(1.0, Nrz([=](std::uint64_t n) { return int((bits >> (n % LTR_WORD_BITS)) & 1); }, 300, 0.25)));
    ASSERT_EQ(decoder.reports.size(), 1u);
    // The value packs area from bit 13, home from bit 8 and group below: 8192 + 1280 + 123 = 9595.
    // The goTo of 3 is not part of it.
    EXPECT_EQ(decoder.reports[0], (std::pair<DWORD, BYTE>{(1u << 13) | (5u << 8) | 123u, TONE_KIND_LTR}));
}

TEST(WaveToneDecoder, NoiseAndVoiceAloneReportNothing) {
    ScopedVirtualClock clock;
    RecordingDecoder decoder;
    // A fixed seed makes the noise the same on every run. The lambda captures it by reference, so
    // each sample moves the sequence on.
    std::uint32_t seed = 12345;
    Feed(decoder, Audio(8.0, [&](double) {
             seed = seed * 1103515245u + 12345u;
             return (double((seed >> 16) & 0x7FFF) / 16384.0 - 1.0) * 0.5;
         }));
    Feed(decoder, Audio(
                      2.0, [](double) { return 0.0; }, 0.8));
    // The message is built only when the check fails, so reports[0] exists whenever it is read.
    EXPECT_TRUE(decoder.reports.empty())
        << decoder.reports.size() << " reports, first " << decoder.reports[0].first;
}

TEST(WaveToneDecoder, ALimitKeepsCodesUnreportedAndClearLetsTheSameCodeAgain) {
    ScopedVirtualClock clock;
    RecordingDecoder decoder;
    auto tone = Audio(1.5, [](double t) { return 0.15 * std::sin(2 * kPi * 123.0 * t); });
    decoder.belowLimit = true;
    Feed(decoder, tone);
    // The tone heard under the limit must also not count as already reported, or the next feed
    // would stay silent.
    EXPECT_TRUE(decoder.reports.empty());
    decoder.belowLimit = false;
    Feed(decoder, tone);
    EXPECT_EQ(decoder.reports.size(), 1u);
    Feed(decoder, tone);
    EXPECT_EQ(decoder.reports.size(), 1u) << "the same code is not new";
    decoder.Clear();
    Feed(decoder, tone);
    EXPECT_EQ(decoder.reports.size(), 2u);
    // Unheard for two seconds, a code is new again.
    Feed(decoder, Audio(
                      0.5, [](double) { return 0.0; }, 0.0));
    // The time has to pass before the tick, since it is after OnTimerTick that the last value is
    // expected to be 0.
    clock.Advance(2500);
    decoder.OnTimerTick();
    EXPECT_EQ(decoder.m_lastValue, 0u);
}

} // namespace
