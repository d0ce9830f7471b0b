#include "dravik/wave_tone_decoder.h"

#include "dravik/audio_log.h"
#include "win/clock.h"

#include <algorithm>
#include <cmath>
#include <numbers>

const std::array<WORD, 50> kCtcssTones = {
    670,  693,  719,  744,  770,  797,  825,  854,  885,  915,  948,  974,  1000, 1035, 1072, 1109, 1148,
    1188, 1230, 1273, 1318, 1365, 1413, 1462, 1514, 1567, 1598, 1622, 1655, 1679, 1713, 1738, 1773, 1799,
    1835, 1862, 1899, 1928, 1966, 1995, 2035, 2065, 2107, 2181, 2257, 2291, 2336, 2418, 2503, 2541};

namespace {

constexpr double kDcsBaud = 134.4;
constexpr double kLtrBaud = 300.0;
constexpr int kPhases = 8;
constexpr DWORD kDcsMask = 0x7FFFFF;
constexpr std::uint64_t kLtrMask = (std::uint64_t(1) << LTR_WORD_BITS) - 1;
// A tone must hold the strongest filter this long, and stand out this far, to count.
constexpr int kStableBlocks = 3; // three analyses 125 ms apart: 250 ms
constexpr double kToneShare = 0.4;
constexpr DWORD kForgetMs = 2000;

// The standard DCS codes (octal as written); other 9-bit values are rotations of these
// words or no code at all.
constexpr WORD kDcsCodes[] = {023,  025,  026,  031,  032,  036,  043,  047,  051,  053,  054,  065,  071,
                              072,  073,  074,  0114, 0115, 0116, 0122, 0125, 0131, 0132, 0134, 0143, 0145,
                              0152, 0155, 0156, 0162, 0165, 0172, 0174, 0205, 0212, 0223, 0225, 0226, 0243,
                              0244, 0245, 0246, 0251, 0252, 0255, 0261, 0263, 0265, 0266, 0271, 0274, 0306,
                              0311, 0315, 0325, 0331, 0332, 0343, 0346, 0351, 0356, 0364, 0365, 0371, 0411,
                              0412, 0413, 0423, 0431, 0432, 0445, 0446, 0452, 0454, 0455, 0462, 0464, 0465,
                              0466, 0503, 0506, 0516, 0523, 0526, 0532, 0546, 0565, 0606, 0612, 0624, 0627,
                              0631, 0632, 0654, 0662, 0664, 0703, 0712, 0723, 0731, 0732, 0734, 0743, 0754};

bool StandardDcs(int code) {
    return std::find(std::begin(kDcsCodes), std::end(kDcsCodes), code) != std::end(kDcsCodes);
}

// Golay(23,12) check bits of 12 data bits: the remainder of data * x^11 by the generator.
DWORD GolayCheck(DWORD data) {
    DWORD value = (data & 0xFFF) << 11;
    for (int bit = 22; bit >= 11; --bit)
        if (value & (1u << bit)) value ^= 0xC75u << (bit - 11);
    return value & 0x7FF;
}

// CRC-7 (x^7 + x^3 + 1) of the 24 data bits of an LTR word.
DWORD LtrCheck(DWORD data) {
    std::uint64_t value = std::uint64_t(data & 0xFFFFFF) << 7;
    for (int bit = 30; bit >= 7; --bit)
        if (value & (std::uint64_t(1) << bit)) value ^= std::uint64_t(0x89) << (bit - 7);
    return DWORD(value & 0x7F);
}

void LowPass(double coefficients[5], double rate) {
    const double w = 2 * std::numbers::pi * 300.0 / rate;
    const double alpha = std::sin(w) / (2 * 0.7071);
    const double cosw = std::cos(w);
    const double a0 = 1 + alpha;
    coefficients[0] = (1 - cosw) / 2 / a0;
    coefficients[1] = (1 - cosw) / a0;
    coefficients[2] = coefficients[0];
    coefficients[3] = -2 * cosw / a0;
    coefficients[4] = (1 - alpha) / a0;
}

} // namespace

DWORD DcsWord(WORD code) {
    const DWORD data = 0x800u | (code & 0x1FF);
    return data | (GolayCheck(data) << 12);
}

int DcsCode(DWORD word) {
    word &= kDcsMask;
    const DWORD data = word & 0xFFF;
    if ((data & 0xE00) != 0x800 || GolayCheck(data) != (word >> 12)) return -1;
    return int(data & 0x1FF);
}

std::uint64_t LtrBits(const LtrWord& word) {
    const DWORD data = DWORD(word.area & 1) | DWORD(word.goTo & 0x1F) << 1 | DWORD(word.home & 0x1F) << 6 |
                       DWORD(word.group) << 11 | DWORD(word.free & 0x1F) << 19;
    return std::uint64_t(0x035) | std::uint64_t(data) << 9 | std::uint64_t(LtrCheck(data)) << 33;
}

bool LtrDecode(std::uint64_t bits, LtrWord* word) {
    bits &= kLtrMask;
    if ((bits & 0x1FF) != 0x035) return false;
    const DWORD data = DWORD(bits >> 9) & 0xFFFFFF;
    if (LtrCheck(data) != DWORD(bits >> 33)) return false;
    if (word) {
        word->area = BYTE(data & 1);
        word->goTo = BYTE((data >> 1) & 0x1F);
        word->home = BYTE((data >> 6) & 0x1F);
        word->group = BYTE(data >> 11);
        word->free = BYTE((data >> 19) & 0x1F);
    }
    return true;
}

CWaveToneDecoder::CWaveToneDecoder(CAudioLog* log) : m_pLog(log) {
    if (m_pLog) m_pLog->DSPAttachInterDecoder(this);
}

CWaveToneDecoder::~CWaveToneDecoder() {
    if (m_pLog) m_pLog->DSPDetachInterDecoder(this);
}

void CWaveToneDecoder::Clear() {
    const DWORD rate = rate_;
    rate_ = 0;
    if (rate) Restart(rate);
    m_lastValue = 0;
    m_lastKind = 0;
    heard_ = false;
}

void CWaveToneDecoder::Restart(DWORD rate) {
    rate_ = rate;
    LowPass(lp_[0], rate);
    LowPass(lp_[1], rate);
    std::fill(&lpState_[0][0], &lpState_[0][0] + 4, 0.0);
    mean_ = 0;
    block_.clear();
    sinceHop_ = 0;
    toneCandidate_ = -1;
    toneRuns_ = 0;
    dcsSeen_.assign(std::size_t(kPhases) * 512, 0);
    for (BitSlicer* slicer : {&dcs_, &ltr_}) {
        *slicer = BitSlicer{};
        slicer->samplesPerBit = rate / (slicer == &dcs_ ? kDcsBaud : kLtrBaud);
        for (int k = 0; k < kPhases; ++k) {
            slicer->phase[k] = slicer->samplesPerBit * k / kPhases;
            slicer->lastWord[k] = -1;
        }
    }
}

void CWaveToneDecoder::ProcessData(const BYTE* data, DWORD length, const WAVEFORMATEX& format) {
    if (data == nullptr || format.nSamplesPerSec < 2000) return;
    if (format.nSamplesPerSec != rate_) Restart(format.nSamplesPerSec);
    if (format.wBitsPerSample == 8) {
        for (DWORD i = 0; i < length; ++i)
            Sample((int(data[i]) - 128) / 128.0);
    } else {
        for (DWORD i = 0; i + 1 < length; i += 2)
            Sample(std::int16_t(data[i] | (data[i + 1] << 8)) / 32768.0);
    }
}

void CWaveToneDecoder::Sample(double x) {
    for (int stage = 0; stage < 2; ++stage) {
        const double* c = lp_[stage];
        double* z = lpState_[stage];
        const double y = c[0] * x + z[0];
        z[0] = c[1] * x - c[3] * y + z[1];
        z[1] = c[2] * x - c[4] * y;
        x = y;
    }
    mean_ += (x - mean_) * (2.0 / rate_);
    const double level = x - mean_;
    // The tone filters work on 0.5 s of audio at about 2 kHz, analysed every 125 ms. (At
    // 1 kHz, voice near 800 Hz would fold onto the tones.)
    const DWORD decimation = std::max<DWORD>(1, rate_ / 2000);
    if (++sinceHop_ % decimation == 0) {
        block_.push_back(x);
        const std::size_t size = std::size_t(rate_ / decimation / 2);
        if (block_.size() > size)
            block_.erase(block_.begin(), block_.begin() + std::ptrdiff_t(block_.size() - size));
        if (sinceHop_ >= rate_ / 8) {
            sinceHop_ = 0;
            if (block_.size() == size) CtcssBlock();
        }
    }
    SliceDcs(level);
    SliceLtr(level);
}

void CWaveToneDecoder::CtcssBlock() {
    const double rate = double(rate_) / std::max<DWORD>(1, rate_ / 2000);
    double energy = 0;
    for (double x : block_)
        energy += x * x;
    const double n = double(block_.size());
    int best = -1;
    double bestShare = 0;
    if (energy > n * 1e-7) {
        for (std::size_t t = 0; t < kCtcssTones.size(); ++t) {
            const double coefficient = 2 * std::cos(2 * std::numbers::pi * kCtcssTones[t] / 10.0 / rate);
            double s1 = 0, s2 = 0;
            for (double x : block_) {
                const double s = x + coefficient * s1 - s2;
                s2 = s1;
                s1 = s;
            }
            const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
            const double share = 2 * power / (n * energy);
            if (share > bestShare) {
                bestShare = share;
                best = int(t);
            }
        }
    }
    // The tone must still be there: the newest 125 ms carries its share of the energy.
    const std::size_t hop = std::max<std::size_t>(1, block_.size() / 4);
    double newest = 0;
    for (std::size_t i = block_.size() - hop; i < block_.size(); ++i)
        newest += block_[i] * block_[i];
    if (bestShare < kToneShare || newest < 0.25 * energy / 4) best = -1;
    toneRuns_ = (best >= 0 && best == toneCandidate_) ? toneRuns_ + 1 : 1;
    toneCandidate_ = best;
    if (best >= 0 && toneRuns_ >= kStableBlocks) Announce(kCtcssTones[std::size_t(best)], TONE_KIND_PL);
}

void CWaveToneDecoder::SliceDcs(double level) {
    // Eight samplers an eighth of a bit apart stand in for clock recovery. A code counts when
    // its word comes round again 23 bits later in the same sampler.
    for (int k = 0; k < kPhases; ++k) {
        dcs_.phase[k] += 1;
        if (dcs_.phase[k] < dcs_.samplesPerBit) continue;
        dcs_.phase[k] -= dcs_.samplesPerBit;
        dcs_.shift[k] = ((dcs_.shift[k] >> 1) | (std::uint64_t(level > 0) << 22)) & kDcsMask;
        const std::uint32_t bit = std::uint32_t(++dcs_.repeats[k]);
        // Read as sent. An inverted signal reads as its code's polarity partner (023 as 047),
        // as on any receiver: the two words are each other's complement, rotated.
        const int code = DcsCode(DWORD(dcs_.shift[k]));
        if (code < 0 || !StandardDcs(code)) continue;
        std::uint32_t& seen = dcsSeen_[std::size_t(k) * 512 + std::size_t(code)];
        if (seen != 0 && bit - seen == 23) {
            // Audio this clean is no CTCSS tone: the word's own spectrum fools the filters.
            toneRuns_ = 0;
            Announce(DWORD(code), TONE_KIND_DPL);
        }
        seen = bit;
    }
}

void CWaveToneDecoder::SliceLtr(double level) {
    for (int k = 0; k < kPhases; ++k) {
        ltr_.phase[k] += 1;
        if (ltr_.phase[k] < ltr_.samplesPerBit) continue;
        ltr_.phase[k] -= ltr_.samplesPerBit;
        ltr_.shift[k] = ((ltr_.shift[k] >> 1) | (std::uint64_t(level > 0) << (LTR_WORD_BITS - 1))) & kLtrMask;
        ++ltr_.repeats[k];
        for (std::uint64_t bits : {ltr_.shift[k], ~ltr_.shift[k] & kLtrMask}) {
            LtrWord word;
            if (!LtrDecode(bits, &word)) continue;
            const int id = (word.area << 13) | (word.home << 8) | word.group;
            // Two equal words in a row: a single one may be noise that happens to check.
            if (ltr_.lastWord[k] == id && ltr_.repeats[k] >= LTR_WORD_BITS)
                Announce(DWORD(id), TONE_KIND_LTR);
            ltr_.lastWord[k] = id;
            ltr_.repeats[k] = 0;
            break;
        }
    }
}

void CWaveToneDecoder::Announce(DWORD value, BYTE kind) {
    lastHeardTick_ = GetTickCount();
    heard_ = true;
    if (value == m_lastValue && kind == m_lastKind) return;
    if (IsBelowFrequencyLimit()) return;
    m_lastValue = value;
    m_lastKind = kind;
    scan_vfo_record record{};
    record.id.value = value;
    record.id.system = kind;
    ReportCode(&record);
}

void CWaveToneDecoder::OnTimerTick() {
    if (heard_ && GetTickCount() - lastHeardTick_ > kForgetMs) {
        heard_ = false;
        m_lastValue = 0;
        m_lastKind = 0;
    }
}
