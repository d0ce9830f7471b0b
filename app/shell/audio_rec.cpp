// CAudioRec: the radio's status reports turned into the recorder's segment requests, the
// recorder's settings seeded before the core library reads them, and its display callbacks
// passed on to the radio window.
#include "mfc/precompiled.h"

#include "shell/audio_rec.h"
#include "shell/rig.h"

#include "dravik/frequency_format.h"
#include "dravik/scan_app.h"
#include "engine/scan_api.h"
#include "mfc/wnd.h"
#include "win/clock.h"
#include "win/ini.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {
// Requests the recorder understands.
constexpr BYTE kClose = 1;
constexpr BYTE kUpdate = 4;
constexpr BYTE kKind2 = 2;
constexpr BYTE kKind8 = 8;

// Where the segment description keeps its fields.
namespace at {
// The record is packed: Radio (33, 20 bytes) ends where Texts begins at 53, and Texts holds three
// 50-byte texts, Text1 being the first. Several offsets are odd numbers, so fields are reached by
// copying bytes, not through typed pointers.
constexpr std::size_t Kind = 0, Frequency = 4, Time = 8, TimeLow = 12, Id = 16, BaseValue = 28, Signal = 31,
                      Zero = 32, Radio = 33, Text1 = 53, Texts = 53, Invert = 208, Flags = 214,
                      TimeHigh = 215;
constexpr std::size_t IdSize = 12, RadioSize = 20, TextSize = 50, TextsSize = 150;
} // namespace at

// The engine's status record, read where the recorder needs it.
namespace engine_at {
constexpr std::size_t HitStart = 152, HitEnd = 160, AcquireTime = 168, HitStartTick = 184, Countdown = 286,
                      Mode = 312, Squelch = 324, SignalCount = 329, SignalSum = 333, ChannelTag = 361,
                      HoldValue = 407;
} // namespace engine_at

// The device's status record.
namespace device_at {
constexpr std::size_t SquelchOpen = 205, Signal = 206, Id = 1447, Frequency = 1463, ChannelTag = 1483,
                      Invert = 1533;
} // namespace device_at

// The highest offset read from each record is a two-byte value, so these checks keep those reads
// within the type if its declaration changes.
static_assert(sizeof(scan_engine) >= engine_at::HoldValue + 2);
static_assert(sizeof(device) >= device_at::Invert + 2);

// How far the countdown may run below the hold value before modes 6 and 27 count as the
// transmission's end.
constexpr DWORD kHoldLimit = 500;
constexpr DWORD kVhfFrom = 30000000;

// T alone decides how many bytes are read, so it must match the field's width; memcpy makes
// unaligned offsets legal.
template <typename T> T Read(const void* record, std::size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const BYTE*>(record) + offset, sizeof value);
    return value;
}
template <typename T> void WriteField(dal& record, std::size_t offset, T value) {
    std::memcpy(record.bytes + offset, &value, sizeof value);
}

// The mean level in whole numbers: a sum of 700 over 4 samples gives 175. No samples gives 0
// instead of a division by zero.
BYTE EngineSignal(const scan_engine* e) {
    const DWORD count = Read<DWORD>(e, engine_at::SignalCount);
    return count ? BYTE(Read<DWORD>(e, engine_at::SignalSum) / count) : 0;
}

// Tells from the engine's mode whether a transmission is on. `time` is changed only when a hold
// has run out, and `channel` only in the idle modes listed last; otherwise both keep what the
// caller put in.
bool Receiving(const scan_engine* e, std::uint64_t* time, DWORD* channel) {
    switch (Read<BYTE>(e, engine_at::Mode)) {
    case 5:
    case 8:
    case 26:
        return true;
    case 6:
    case 27:
        // With a hold value of 2000, a countdown of 1600 (400 used) still counts as receiving,
        // while 1500 (500 used) ends it. The values are widened to int so that a countdown above
        // the hold value gives a negative difference, which also counts as receiving.
        if (int(Read<std::uint16_t>(e, engine_at::HoldValue)) -
                int(Read<std::uint16_t>(e, engine_at::Countdown)) <
            int(kHoldLimit))
            return true;
        *time = Read<std::uint64_t>(e, engine_at::HitEnd); // the transmission's end
        return false;
    case 7:
        return Read<BYTE>(e, engine_at::Squelch) != 0;
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 9:
    case 10:
    case 20:
    case 21:
    case 22:
    case 34:
    case 35:
    case 36:
        *channel = 0;
        return false;
    default:
        return false;
    }
}
} // namespace

// `section` is passed on without a move because the body still reads it. A section that names no
// recording file gets the default one and mode 1; one that already names a file keeps both
// settings.
CAudioRec::CAudioRec(std::string section, std::string deviceName)
    : CAudioLog(section, std::move(deviceName)) {
    CScanApp* app = CScanApp::GetScanApp();
    m_minAirTime = GetPrivateProfileIntA("Orvane", "MinAirTime", 1000, app->ConfigurationFile().c_str());
    m_hfInMHz = app->GetProfileIntA("Settings", "HFFreqDisplayMHz", 1) ? 255 : 0;
    if (app->GetProfileStringA(section.c_str(), "RecordingFile", "").empty()) {
        app->WriteProfileStringA(section.c_str(), "RecordingFile", DefaultRecordingFile(section).c_str());
        app->WriteProfileInt(section.c_str(), "Mode", 1);
    }
}

// Upper case comes first so that the suffix is found however it was written: "Rig1_AudioRecorder"
// becomes "RIG1_AUDIO.QWQ". The 14 is the length of "_AUDIORECORDER".
std::string CAudioRec::DefaultRecordingFile(const std::string& section) {
    std::string name = section;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    if (const auto at = name.find("_AUDIORECORDER"); at != std::string::npos) name.replace(at, 14, "_AUDIO");
    // A rig's name with path separators stays a name in the documents folder.
    return CScanApp::GetScanApp()->MakeDocPath(SafeFileName(name) + ".QWQ");
}

// Null without a rig, without an active window, or when that window does not implement
// CRecorderDisplay, so callers must test the result.
CRecorderDisplay* CAudioRec::Display() const {
    return m_pRig ? dynamic_cast<CRecorderDisplay*>(m_pRig->activeWindow) : nullptr;
}

// This and the callbacks below share one pattern: the radio window is told first, if it can show
// recorder state, and the base class's own handling runs in either case.
void CAudioRec::UpdateStatus() {
    if (CRecorderDisplay* display = Display()) display->ShowRecorderStatus(this);
    CAudioLog::UpdateStatus();
}

void CAudioRec::UpdateSegment(const std::string& path, const wlseg* header, DWORD value) {
    if (CRecorderDisplay* display = Display()) display->ShowRecorderSegment(this, path, header);
    CAudioLog::UpdateSegment(path, header, value);
}

void CAudioRec::UpdatePosition() {
    if (CRecorderDisplay* display = Display()) display->ShowRecorderPosition(this);
    CAudioLog::UpdatePosition();
}

void CAudioRec::UpdateTime(DWORD time, int value) {
    if (CRecorderDisplay* display = Display()) display->ShowRecorderTime(this, time, value);
    CAudioLog::UpdateTime(time, value);
}

void CAudioRec::UpdateInfo(const dal* record, const char* text) {
    if (CRecorderDisplay* display = Display()) display->ShowRecorderInfo(this, record, text);
    CAudioLog::UpdateInfo(record, text);
}

void CAudioRec::UpdateIndicators(int code, int value) {
    if (CRecorderDisplay* display = Display()) display->ShowRecorderIndicator(this, code, value);
    CAudioLog::UpdateIndicators(code, value);
}

void CAudioRec::UpdateAnnotation(const wlseg* header) {
    if (CRecorderDisplay* display = Display()) display->ShowRecorderAnnotation(this, header);
    CAudioLog::UpdateAnnotation(header);
}

void CAudioRec::UpdateVUMeter(double level, double second) {
    if (CRecorderDisplay* display = Display()) display->ShowRecorderLevel(this, level, second);
    CAudioLog::UpdateVUMeter(level, second);
}

// kClose as the last request means that no segment is open, so the next report is compared with
// nothing and starts afresh.
void CAudioRec::Reset() {
    m_lastFrequency = 0;
    m_lastChannel = 0;
    m_lastRequest = kClose;
    CAudioLog::Reset();
}

void CAudioRec::ChangeMonitorOutputLine(int line) {
    CAudioLog::ChangeMonitorOutputLine(line);
    // The rig keeps its own copy of the line, which has to follow the recorder's.
    if (m_pRig) m_pRig->AudioMonitor = line;
}

// Runs after the base class so that this SegmentControl value is the one that stays. A stored
// setting wins; otherwise the radio's capabilities choose, and HF (4) goes before VHF/UHF (2) for
// a radio with both.
void CAudioRec::SetupRecordSettings() {
    CAudioLog::SetupRecordSettings();
    int fallback = 0;
    if (m_pRig && m_pRig->radio) {
        const DWORD capabilities = m_pRig->radio->capabilities;
        fallback = (capabilities & RADIO_CAP_HF) ? 4 : (capabilities & RADIO_CAP_VHF_UHF) ? 2 : 0;
    }
    m_file.SegmentControl =
        BYTE(CScanApp::GetScanApp()->GetProfileIntA(m_keyName.c_str(), "SegmentControl", fallback));
}

// Sends the close with the description as it stands in m_dal, then forgets the segment. It does
// not check whether one is open: the status methods call it on each report without reception.
void CAudioRec::Close(std::uint64_t time) {
    ProcessRequest(kClose, &m_dal, time);
    m_lastFrequency = 0;
    m_lastChannel = 0;
    m_lastRequest = kClose;
}

// Sends m_dal as it is, so the caller must put the new values there first. The last request is
// left alone, since the segment stays open under its own kind.
void CAudioRec::Update(std::uint64_t time) {
    ProcessRequest(kUpdate, &m_dal, time);
}

bool CAudioRec::SameId(const BYTE* id) const {
    return std::memcmp(id, m_dal.bytes + at::Id, at::IdSize) == 0;
}

// A caller's empty first text stands for the formatted frequency the segment shows.
bool CAudioRec::Changed(const dal* record) const {
    // The caller's record is const, so its label is completed in a scratch copy. m_dal holds the
    // filled-in frequency text; comparing it with a raw empty text would report a change every
    // time.
    dal texts{};
    std::memcpy(texts.bytes + at::Frequency, record->bytes + at::Frequency, 4);
    std::memcpy(texts.bytes + at::Texts, record->bytes + at::Texts, at::TextsSize);
    FillFrequencyText(texts);
    return Read<DWORD>(record, at::Frequency) != Read<DWORD>(&m_dal, at::Frequency) ||
           !SameId(record->bytes + at::Id) ||
           std::memcmp(texts.bytes + at::Texts, m_dal.bytes + at::Texts, at::TextsSize) != 0;
}

// Only the frequency, ID and texts are taken. The start times stay, so an update does not move the
// beginning of an open segment.
void CAudioRec::TakeDescription(const dal* record) {
    std::memcpy(m_dal.bytes + at::Frequency, record->bytes + at::Frequency, 4);
    std::memcpy(m_dal.bytes + at::Id, record->bytes + at::Id, at::IdSize);
    std::memcpy(m_dal.bytes + at::Texts, record->bytes + at::Texts, at::TextsSize);
    // An update keeps the frequency label of a segment whose caller gives no name.
    FillFrequencyText(m_dal);
}

// The field is cleared and at most 19 characters are copied, which leaves a terminating zero after
// a long name. `rig` must not be null here.
void CAudioRec::SetRadioName(Rig* rig) {
    std::memset(m_dal.bytes + at::Radio, 0, at::RadioSize);
    std::strncpy(reinterpret_cast<char*>(m_dal.bytes + at::Radio), rig->name.c_str(), at::RadioSize - 1);
    WriteField<DWORD>(m_dal, at::Kind, 2);
    m_dal.bytes[at::Zero] = 0;
}

// Exactly 30000000 Hz still takes the HF formats; only values above it take the VHF one. Leading
// padding is cut, and a blank result becomes an empty string.
std::string CAudioRec::FrequencyText(DWORD hz, bool hfInMHz) {
    std::string text = hz > kVhfFrom ? format_frequency_vhf(hz)
                       : hfInMHz     ? format_frequency_lhf(hz)
                                     : format_frequency_hf(hz);
    const auto first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

// Only the first byte decides whether a name was given. The record's frequency must be written
// before this call, because the label is made from it.
void CAudioRec::FillFrequencyText(dal& record) const {
    if (record.bytes[at::Text1] != 0) return;
    const std::string text = FrequencyText(Read<DWORD>(&record, at::Frequency), m_hfInMHz != 0);
    std::memset(record.bytes + at::Text1, 0, at::TextSize);
    std::strncpy(reinterpret_cast<char*>(record.bytes + at::Text1), text.c_str(), at::TextSize - 1);
}

// Compares the report with the last request, channel tag, frequency and ID, then leaves the
// segment alone, updates it, or closes it and opens a new one. The result is 0 on every path.
int CAudioRec::LogEngineStatus(Rig* rig, const dal* d, const scan_engine* e, BYTE request) {
    std::uint64_t t = GetLongTimeNow();
    if (m_inhibit) return 0;
    if (m_role != AUDIO_ROLE_RECORDER) {
        m_lastRequest = kClose;
        return 0;
    }
    // Another radio owns the open segment.
    if (m_lastRequest != kClose && m_pSegmentRig && m_pSegmentRig != rig) return 0;
    if (!rig || !d || !e) {
        m_dal = {};
        Close(t);
        return 0;
    }
    m_pSegmentRig = rig;
    rig->DeviceStatus(&rig->deviceStatus); // refreshes the rig's current tuning record
    // Must be worked out before TakeDescription overwrites m_dal, or the report would be compared
    // with itself.
    const bool changed = Changed(d);
    SetRadioName(rig);

    // When a hold has run out, `t` becomes the transmission's end, so the close below carries that
    // time and not the later moment of this report.
    bool receiving = Receiving(e, &t, &m_lastChannel);
    // A request other than 2 or 8 opens nothing and closes what is open.
    if (request != kKind2 && request != kKind8) receiving = false;
    if (!receiving) {
        Close(t);
        return 0;
    }
    const DWORD f = Read<DWORD>(d, at::Frequency);
    const DWORD k = Read<DWORD>(e, engine_at::ChannelTag);
    const bool sameId = SameId(d->bytes + at::Id);
    auto update = [&] {
        TakeDescription(d);
        Update(t);
        return 0;
    };

    // A kind-2 request over an open kind-8 segment reopens it as kind 2 without a close.
    if (!(request == kKind2 && m_lastRequest == kKind8)) {
        // The opposite change, from kind 2 to kind 8, does need a close first. The next line then
        // clears the remembered frequency and channel, so that the old segment's values are not
        // matched.
        if (request == kKind8 && m_lastRequest == kKind2) {
            ProcessRequest(kClose, &m_dal, t);
            m_lastRequest = kClose;
        }
        if (m_lastRequest == kClose) m_lastFrequency = m_lastChannel = 0;
        // With SegmentControl 3 a channel keeps one segment while it records: a new frequency or
        // ID on the same tag only updates the description.
        if (k == m_lastChannel && m_state >= AUDIO_STATE_RECORDING && m_lastRequest == kKind2 &&
            request == kKind2 && m_file.SegmentControl == 3)
            return changed ? update() : 0;
        if (k == m_lastChannel && m_lastFrequency == f && !sameId) {
            // A new ID early in the transmission still belongs to it.
            const DWORD since = scan_timer_read() - Read<DWORD>(e, engine_at::HitStartTick);
            if (since != 0 && since < 0x80000000u && since <= m_minAirTime) return update();
            // A non-zero tag no longer matches after this, so for kind 2 the tests below fall
            // through to the close and a new segment begins for the new ID. Kind 8 is updated
            // instead.
            m_lastChannel = 0;
            if (m_lastRequest == kKind8) return update();
        }
        if (m_lastRequest == kKind2 && k == m_lastChannel && m_state >= AUDIO_STATE_RECORDING &&
            m_lastFrequency == f) {
            const BYTE level = EngineSignal(e);
            m_dal.bytes[at::Signal] = level;
            // Reports keep coming during a transmission; an update goes out only when the
            // description or the mean level differs.
            if (!changed && level == m_lastSignal) return 0;
            m_lastSignal = level;
            return update();
        }
        // Nothing has changed and the recorder is already at work: going on would issue the same
        // request again.
        if (k == m_lastChannel && m_lastFrequency == f && request == m_lastRequest &&
            (m_state == AUDIO_STATE_MONITORING || m_state == AUDIO_STATE_RECORDING) && sameId)
            return 0;
        // While the radio window is tuned by hand, a moving frequency on the same tag does not cut
        // the recording into pieces.
        auto* display = dynamic_cast<CRecorderDisplay*>(rig->activeWindow);
        if (rig->templateId == IDR_RADIO_CONTROL && display && display->TunedByHand() && k == m_lastChannel &&
            request == m_lastRequest)
            return 0;
        // True whenever no segment is open, since the request is 2 or 8 here. If nothing differs
        // but the recorder is neither monitoring nor recording, the request is repeated below
        // without a close.
        if (k != m_lastChannel || m_lastFrequency != f || request != m_lastRequest || !sameId) {
            ProcessRequest(kClose, &m_dal, t);
            AnticipateNewChannel(f);
            m_lastRequest = kClose;
        }
    }
    WriteField<std::uint16_t>(m_dal, at::BaseValue, m_dalValue);
    WriteField<DWORD>(m_dal, at::Frequency, f);
    std::memcpy(m_dal.bytes + at::Invert, d->bytes + at::Invert, 2);
    m_dal.bytes[at::Flags] = d->bytes[at::Flags];
    m_lastFrequency = f;
    TakeDescription(d);
    m_dal.bytes[at::Signal] = EngineSignal(e);
    FillFrequencyText(m_dal);
    WriteField<DWORD>(m_dal, at::Time, Read<DWORD>(e, engine_at::AcquireTime));
    // The 64-bit start is split because its halves lie apart in the record: 0x123456789 is stored
    // as low 0x23456789 and high 1. The request carries this start too, so the segment begins with
    // the hit, not with the report.
    const auto start = Read<std::uint64_t>(e, engine_at::HitStart);
    WriteField<DWORD>(m_dal, at::TimeLow, DWORD(start));
    WriteField<DWORD>(m_dal, at::TimeHigh, DWORD(start >> 32));
    ProcessRequest(request, &m_dal, start);
    m_lastRequest = request;
    m_lastChannel = k;
    return 0;
}

// The counterpart for reports straight from a device: frequency, tag, ID and level come from `v`,
// and `d` supplies only the texts. There is no hold to wait out, so a shut squelch closes the
// segment at the current time.
int CAudioRec::LogDeviceStatus(Rig* rig, const dal* d, const device* v, BYTE request) {
    const std::uint64_t t = GetLongTimeNow();
    if (m_inhibit) return 0;
    if (m_role != AUDIO_ROLE_RECORDER || m_mode != AUDIO_MODE_RECORD) {
        m_lastRequest = kClose;
        return 0;
    }
    if (m_lastRequest != kClose && m_pSegmentRig && m_pSegmentRig != rig) return 0;
    if (!rig || !d || !v) {
        m_dal = {};
        Close(t);
        return 0;
    }
    m_pSegmentRig = rig;
    std::memcpy(m_dal.bytes + at::Texts, d->bytes + at::Texts, at::TextsSize);
    FillFrequencyText(m_dal); // the open segment's label, should an update follow
    SetRadioName(rig);
    if (!Read<BYTE>(v, device_at::SquelchOpen) || (request != kKind2 && request != kKind8)) {
        Close(t);
        return 0;
    }
    const DWORD f = Read<DWORD>(v, device_at::Frequency);
    const DWORD k = Read<DWORD>(v, device_at::ChannelTag);
    const BYTE* id = reinterpret_cast<const BYTE*>(v) + device_at::Id;
    const BYTE level = Read<BYTE>(v, device_at::Signal);

    if (!(request == kKind2 && m_lastRequest == kKind8)) {
        if (m_lastRequest == kClose) m_lastFrequency = m_lastChannel = 0;
        // Unlike the engine's path, a new ID on the same frequency stays in the segment whatever
        // its age, and the channel tag is not compared.
        if (m_lastFrequency == f && !SameId(id)) {
            std::memcpy(m_dal.bytes + at::Id, id, at::IdSize);
            Update(t);
            return 0;
        }
        if (m_lastRequest == kKind2 && k == m_lastChannel && m_lastFrequency == f) {
            m_dal.bytes[at::Signal] = level;
            // Only a new level sends an update; changed texts wait in m_dal until one goes out.
            if (level != m_lastSignal) Update(t);
            m_lastSignal = level;
            return 0;
        }
        // Kind 2 on an unchanged channel and frequency has already returned above, so this can be
        // true only for kind 8. If the recorder is not recording then, the request is repeated
        // without a close.
        const bool same =
            k == m_lastChannel && m_lastFrequency == f && request == m_lastRequest && SameId(id);
        if (same && m_state == AUDIO_STATE_RECORDING) return 0;
        if (!same) {
            ProcessRequest(kClose, &m_dal, t);
            m_lastRequest = kClose;
        }
    }
    WriteField<std::uint16_t>(m_dal, at::BaseValue, m_dalValue);
    WriteField<DWORD>(m_dal, at::Frequency, f);
    WriteField<std::uint16_t>(m_dal, at::Invert, Read<std::uint16_t>(v, device_at::Invert));
    // The texts are copied again because an empty first text was filled above with the previous
    // frequency. Emptied anew, it gets its label from the frequency just written; otherwise an
    // unnamed channel would show the old one.
    std::memcpy(m_dal.bytes + at::Texts, d->bytes + at::Texts, at::TextsSize);
    m_lastFrequency = f;
    std::memcpy(m_dal.bytes + at::Id, id, at::IdSize);
    m_dal.bytes[at::Signal] = level;
    FillFrequencyText(m_dal);
    // The device path reads no start time from the record, so the moment of this report serves as
    // the segment's start.
    WriteField<DWORD>(m_dal, at::Time, scan_get_time(nullptr));
    WriteField<DWORD>(m_dal, at::TimeLow, DWORD(t));
    WriteField<DWORD>(m_dal, at::TimeHigh, DWORD(t >> 32));
    ProcessRequest(request, &m_dal, t);
    // Remembered only now, after the request, as the state the next report is compared with.
    m_lastRequest = request;
    m_lastChannel = k;
    return 0;
}
