/*
 * Runs one audio channel: it records incoming sound into segments of a recording file, monitors it
 * live and plays recorded segments back. Sound-card and driver callbacks put bytes into the
 * inlet's ring and post a message; the owner window's thread drains the ring through RecordFeed,
 * which passes each block to gain control, meter and decoders, then to the monitor and the open
 * segment. Requests open, relabel and close segments, while PlaybackPump keeps a short queue of
 * buffers filled as each one is reported done. Recording and playing share one file object, so
 * SetMode ends the one before the other begins. Create has to succeed before SetMode accepts a
 * mode.
 */
#include "dravik/audio_log.h"

#include "dravik/mixer.h"
#include "dravik/scan_app.h"
#include "dravik/wave_tone_decoder.h"
#include "win/clock.h"
#include "win/dialogs.h"
#include "win/file_kit.h"
#include "win/messages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <numbers>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

// The list does not own its entries: each log adds itself in the constructor and takes itself out
// in the destructor, so an entry is valid exactly as long as its log lives.
std::vector<CAudioLog*> CAudioLog::al_list;

namespace {

// Playback keeps this many 100 ms buffers queued: enough to ride out a busy UI thread.
constexpr std::size_t kQueuedBuffers = 4;
// Format of the audio that the Ten-Tec style packets carry.
constexpr DWORD kPacketRate = 8000;
// 128 bytes are 64 samples of 16 bits, which is 8 ms of sound at 8000 samples per second.
constexpr DWORD kPacketBytes = 128;
// Segment control 4 cuts a segment after this long on one frequency.
constexpr DWORD kFrequencyCutMs = 5000;
// The least time between two free-space checks made by the timer tick in record mode, so the file
// system is not asked on each tick.
constexpr DWORD kDiskCheckMs = 5000;

// Tells only that something exists under the path; whether it is a recording file is decided by
// CAudioFile::Open.
bool FileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// "/rec/a.qwq" gives "/rec", "/a.qwq" gives "/" and a bare "a.qwq" gives ".", so the answer can be
// handed to a file system call as it is.
std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

// Peak level of a block, 0..1.
double PeakLevel(const BYTE* data, DWORD length, WORD bits) {
    int peak = 0;
    // 8-bit audio is unsigned with silence at 128, and the factor 256 brings it to the 16-bit
    // scale. Byte 0 gives 128 * 256 = 32768, a level of 1.0; byte 255 gives 32512, about 0.99.
    if (bits == 8) {
        for (DWORD i = 0; i < length; ++i)
            peak = std::max(peak, std::abs(int(data[i]) - 128) * 256);
    } else {
        // The test on i + 1 leaves out an odd last byte. The sample is widened to int before abs,
        // because the magnitude of -32768 does not fit into 16 bits.
        for (DWORD i = 0; i + 1 < length; i += 2)
            peak = std::max(peak, std::abs(int(std::int16_t(data[i] | (data[i + 1] << 8)))));
    }
    return std::min(1.0, peak / 32768.0);
}

// 8-bit (offset) or 16-bit (little-endian) audio as 16-bit samples, and back.
std::vector<std::int16_t> ToSamples(const BYTE* data, std::size_t length, bool eight) {
    // An odd last byte of 16-bit audio yields no sample, so FromSamples does not write that byte
    // either.
    std::vector<std::int16_t> samples(eight ? length : length / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = eight ? std::int16_t((int(data[i]) - 128) * 256)
                           : std::int16_t(data[2 * i] | (data[2 * i + 1] << 8));
    return samples;
}

// The inverse of ToSamples; `data` must have room for one or two bytes per sample. Byte 200 became
// (200 - 128) * 256 = 18432 and comes back as 18432 / 256 + 128 = 200, so 8-bit audio survives the
// round trip unchanged.
void FromSamples(const std::vector<std::int16_t>& samples, BYTE* data, bool eight) {
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (eight) {
            data[i] = BYTE(std::clamp(samples[i] / 256 + 128, 0, 255));
        } else {
            data[2 * i] = BYTE(samples[i] & 0xFF);
            data[2 * i + 1] = BYTE((samples[i] >> 8) & 0xFF);
        }
    }
}

// One step of a level control that aims a block's peaks at `target`: the gain rises slowly
// and falls at once, so nothing clips. Answers the gain for the next block.
double LevelStep(std::int16_t* samples, std::size_t count, double target, double gain) {
    // Starting at 1 keeps the division below defined for a silent or empty block.
    int peak = 1;
    for (std::size_t i = 0; i < count; ++i)
        peak = std::max(peak, std::abs(int(samples[i])));
    // The limits keep silence from driving the gain without end: with a target of 16384 and a peak
    // of 1 the wanted gain is 10, not 16384.
    const double wanted = std::clamp(target / peak, 0.1, 10.0);
    // A gain of 1.0 with 10.0 wanted moves to 1.45 in this step; with 0.5 wanted it becomes 0.5 at
    // once. The result does not exceed `wanted`, and it is applied to this same block, so a sudden
    // loud block is already turned down.
    gain = wanted < gain ? wanted : gain + (wanted - gain) * 0.05;
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = std::int16_t(std::clamp(samples[i] * gain, -32768.0, 32767.0));
    return gain;
}

// Biquad coefficients (RBJ cookbook).
void SetBiquad(double& b0, double& b1, double& b2, double& a1, double& a2, double frequency, double rate,
               bool highPass) {
    // `frequency` has to lie below half of `rate`. The callers use 300 Hz for the high-pass and
    // cap the low-pass at 0.45 of the rate.
    const double w = 2 * std::numbers::pi * frequency / rate;
    // 0.7071 is the filter's Q, which gives the flattest pass band without a peak at the corner.
    const double alpha = std::sin(w) / (2 * 0.7071);
    const double cosw = std::cos(w);
    // Each coefficient is divided by a0, which is why Filter::Run has no a0 term.
    const double a0 = 1 + alpha;
    if (highPass) {
        b0 = (1 + cosw) / 2 / a0;
        b1 = -(1 + cosw) / a0;
    } else {
        b0 = (1 - cosw) / 2 / a0;
        b1 = (1 - cosw) / a0;
    }
    b2 = b0;
    a1 = -2 * cosw / a0;
    a2 = (1 - alpha) / a0;
}

// A file whose unfinished last segment was dropped on opening: the operator hears of it.
void TellDropped(HWND owner, const CAudioFile& file, const std::string& title) {
    // Zero bytes dropped is the ordinary case, so both callers can call this after each successful
    // open.
    if (file.DroppedOnOpen() == 0) return;
    // A started second counts as a whole one: 12000 dropped bytes at 8000 bytes per second are
    // told as about 2 seconds.
    const DWORD seconds = SegmentSeconds(file.DroppedOnOpen(), file.Format().nAvgBytesPerSec);
    const std::string text =
        "The recording file " + file.Title() +
        " ended in a segment that was not finished when recording stopped abruptly. That "
        "segment (about " +
        std::to_string(seconds) + (seconds == 1 ? " second" : " seconds") +
        " of audio) was dropped; every whole segment is kept.";
    MessageBoxA(owner, text.c_str(), title.c_str(), MB_OK | MB_ICONINFORMATION);
}

} // namespace

// ---- AudioRing ----

std::size_t AudioRing::Push(const BYTE* data, std::size_t length) {
    // A block goes in whole or not at all, so a full ring cannot keep the first part of a block
    // and lose the rest. With 10 of 16 bytes used a block of 6 fits, while a block of 7 is refused
    // and its length added to dropped_.
    std::lock_guard<std::mutex> lock(mutex_);
    if (length > buffer_.size() - size_) {
        dropped_ += length;
        return 0;
    }
    for (std::size_t i = 0; i < length; ++i)
        buffer_[(head_ + size_ + i) % buffer_.size()] = data[i];
    size_ += length;
    return length;
}

// Hands out the oldest bytes first, and fewer than asked for when the ring holds less. The answer
// 0 from an empty ring ends the loop in ProcessWIMData.
std::size_t AudioRing::Pop(BYTE* data, std::size_t length) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::size_t count = std::min(length, size_);
    for (std::size_t i = 0; i < count; ++i)
        data[i] = buffer_[(head_ + i) % buffer_.size()];
    head_ = (head_ + count) % buffer_.size();
    size_ -= count;
    return count;
}

std::size_t AudioRing::Size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return size_;
}

// Forgets the stored bytes but keeps the count of dropped ones. A message already posted for those
// bytes then finds an empty ring and does nothing.
void AudioRing::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    head_ = size_ = 0;
}

void CAudioLog::Inlet::PostData() {
    // One MM_WIM_DATA waits at a time: the UI thread drains the whole ring for it.
    if (dataPosted.exchange(true)) return;
    // When the message cannot be posted the flag has to fall again; left set, it would stop each
    // later block from posting and only the timer tick would still drain the ring.
    if (!PostMessage(owner.load(), MM_WIM_DATA, 0, 0)) dataPosted = false;
}

// A second-order filter step whose whole memory is z1 and z2, so one Filter object must see the
// samples of one stream in order. z1 has to be computed before z2, because it needs the z2 of the
// previous sample.
double CAudioLog::Filter::Run(double x) {
    const double y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
}

// ---- Life ----

CAudioLog::CAudioLog(std::string section, std::string deviceName)
    : m_keyName(std::move(section)), m_title(std::move(deviceName)) {
    al_list.push_back(this);
}

// The input is closed before the file, so no new audio is taken for a segment that is ending. The
// segment is ended directly on the file rather than through EndSegment, so no view or indicator is
// called from a log that is being destroyed.
CAudioLog::~CAudioLog() {
    // Callbacks may hold the inlet for a moment longer than the log lives; with the owner cleared
    // they no longer address its window.
    m_inlet->owner = 0;
    // Decoders point back at their log, and they can outlive it.
    for (CWaveToneDecoder* decoder : m_decoders)
        decoder->m_pLog = nullptr;
    CloseInput();
    CloseOutputs();
    if (m_file.IsWriting()) m_file.SegmentEnd();
    al_list.erase(std::remove(al_list.begin(), al_list.end(), this), al_list.end());
}

// The order matters: settings come first because SetFile asks SourceFormat, which uses the sample
// rate; m_created is set before SetMode, which refuses otherwise; and the file is set before the
// mode, because play mode needs an open file. Without an audio device the answer is FALSE, and no
// file is opened.
BOOL CAudioLog::Create(HWND parent, DWORD value) {
    (void)value;
    if (m_hOwner == 0) m_hOwner = parent;
    m_inlet->owner = m_hOwner;
    SetupRecordSettings();
    if (CMixer::BuildAudioDeviceList(0) == 0) {
        m_created = FALSE;
        return FALSE;
    }
    m_created = TRUE;
    CScanApp* app = CScanApp::GetScanApp();
    const std::string path = app->GetProfileStringA(m_keyName.c_str(), "RecordingFile", "");
    if (!path.empty()) SetFile(path);
    const int mode = app->GetProfileIntA(m_keyName.c_str(), "Mode", 0);
    if (mode == AUDIO_MODE_RECORD || mode == AUDIO_MODE_PLAY) SetMode(mode);
    UpdateIndicators(AUDIO_INDICATOR_VOLUME, int(m_volume * 100));
    UpdateIndicators(AUDIO_INDICATOR_MUTE, m_mute || al_monitor_master_mute ? 1 : 0);
    return TRUE;
}

// Each member's present value is the default for its key, so a missing key leaves it as it is,
// apart from the limits; the free-space limit falls back to the global audio setting instead. A
// stored key wins over the member.
void CAudioLog::SetupRecordSettings() {
    CScanApp* app = CScanApp::GetScanApp();
    const char* section = m_keyName.c_str();
    m_file.SegmentControl = BYTE(app->GetProfileIntA(section, "SegmentControl", m_file.SegmentControl));
    m_cutLimit = DWORD(std::max(1, app->GetProfileIntA(section, "CutLimit", int(m_cutLimit))));
    m_threshold = DWORD(std::max(0, app->GetProfileIntA(section, "Threshold", int(m_threshold))));
    m_minimumFreeMB = DWORD(std::max(
        0, app->GetProfileIntA(section, "MinimumFreeSpace", app->ReadGlobalAudio().minimumFreeSpaceMB)));
    const int rate = app->GetProfileIntA(section, "SampleRate", int(m_sampleRate));
    // A rate outside 4000 to 48000 is replaced by 8000 and not moved to the nearest limit.
    m_sampleRate = (rate >= 4000 && rate <= 48000) ? DWORD(rate) : 8000;
    m_invertFrequency = float(app->GetProfileIntA(section, "InvertFreq", int(m_invertFrequency)));
    m_invertMode = BYTE(std::clamp(app->GetProfileIntA(section, "InvertMode", m_invertMode), 0, 2));
    // The profile holds the volume as whole percent: 75 becomes 0.75.
    m_volume = std::clamp(app->GetProfileIntA(section, "Volume", int(m_volume * 100)), 0, 100) / 100.0;
    m_mute = app->GetProfileIntA(section, "Mute", m_mute) ? 1 : 0;
    m_recordAutoLevel = app->GetProfileIntA(section, "RecordAutoLevelControl", m_recordAutoLevel) > 0;
    m_playbackAutoLevel = app->GetProfileIntA(section, "PlaybackAutoLevelControl", m_playbackAutoLevel) > 0;
    m_autoFile = app->GetProfileIntA(section, "AutoFile", m_autoFile) ? 1 : 0;
}

void CAudioLog::Settings() {
    // Settings are read again only when the dialog is present and answers true.
    if (s_settingsDialog && s_settingsDialog(*this)) SetupRecordSettings();
}

void CAudioLog::SetRole(int role) {
    m_role = BYTE(role);
    if (m_created && m_mode == AUDIO_MODE_RECORD) OpenInput();
    UpdateStatus();
}

// Answers the new mode, or -1 when it is refused, in which case nothing has changed. Leaving play
// stops the output first, and leaving record ends the segment and closes the input before m_mode
// changes.
int CAudioLog::SetMode(int mode) {
    if (!m_created || mode < AUDIO_MODE_OFF || mode > AUDIO_MODE_PLAY) return -1;
    if (mode == AUDIO_MODE_PLAY && !m_file.IsOpen()) return -1;
    if (mode != AUDIO_MODE_PLAY) {
        OnStopButton();
        m_inhibit = 0;
    }
    if (mode != AUDIO_MODE_RECORD) {
        EndSegment();
        CloseInput();
        // The live monitor falls silent at once: what it still holds is not played out.
        if (m_monitor) m_monitor->Reset();
        m_monitor.reset();
        // EndSegment raises this hold while m_mode still says record, so it must be cleared after
        // that call and before the new mode is set.
        m_recordHold = 0;
    }
    m_mode = BYTE(mode);
    if (mode == AUDIO_MODE_RECORD) {
        m_recordHold = 1;
        OpenInput();
    } else if (mode == AUDIO_MODE_PLAY) {
        // No logging while a recording plays.
        m_inhibit = 1;
        // Offset 0 is the file header, so a playing position of 0 can only mean that no segment
        // has been chosen yet.
        if (m_file.PlayingSegment() == 0 && !m_file.SegmentPositions().empty())
            m_file.SeekSegment(m_file.SegmentPositions().front());
    }
    CScanApp::GetScanApp()->WriteProfileInt(m_keyName.c_str(), "Mode", mode);
    UpdateStatus();
    return mode;
}

// Play mode keeps its inhibit, since nothing is to be logged while a recording plays. In record
// mode the input that Disable closed is opened again.
void CAudioLog::Enable() {
    if (m_mode != AUDIO_MODE_PLAY) m_inhibit = 0;
    if (m_created && m_mode == AUDIO_MODE_RECORD) OpenInput();
    UpdateStatus();
}

// m_mode stays as it is, which is how Enable knows whether to open the input again.
void CAudioLog::Disable() {
    EndSegment();
    CloseInput();
    CloseOutputs();
    m_inhibit = 1;
    UpdateStatus();
}

// The open segment is ended first; what then still waits in the ring is thrown away and reaches
// neither file nor decoders. Mode, input and file stay as they are.
void CAudioLog::Reset() {
    EndSegment();
    m_inlet->ring.Clear();
    m_state = AUDIO_STATE_IDLE;
    m_skip = m_skipDone = 0;
    m_activity = 0;
    m_stepping = 0;
    m_segmentChannelId = m_segmentTag = 0;
    m_segmentRunning = 0;
    std::memset(&m_segmentDal, 0, sizeof m_segmentDal);
    UpdateStatus();
}

// ---- Inputs and outputs ----

void CAudioLog::OpenInput() {
    // An open capture is kept, so callers may ask for the input as often as they like. A changed
    // sample rate therefore reaches the capture only after CloseInput.
    if (m_captureSubscription != 0) return;
    if (m_audioInput == AUDIO_LINE_DIRECT_DIGITAL) {
        // The driver's wave sink feeds the ring (DriverWaveInterface).
        m_driverFed = 1;
        return;
    }
    m_driverFed = 0;
    if (m_audioInput < 0) return;
    // The callbacks hold the inlet weakly and not the log itself: one that runs after the log is
    // gone fails to lock it and does nothing.
    std::weak_ptr<Inlet> weak = m_inlet;
    // 16-bit mono at m_sampleRate is what is asked for, while m_captureFormat, passed by address,
    // is what SourceFormat answers as long as the subscription is open.
    m_captureSubscription = CMixer::OpenSharedCapture(
        m_audioInput, PcmFormat(m_sampleRate, 16),
        [weak](const BYTE* data, DWORD length) {
            if (auto inlet = weak.lock()) {
                // The bytes go in before the message is posted. The other way round, the drain
                // could run on a ring without them and leave them waiting for the next block or
                // tick.
                inlet->ring.Push(data, length);
                inlet->PostData();
            }
        },
        [weak] {
            if (auto inlet = weak.lock()) PostMessage(inlet->owner.load(), MM_WIM_CLOSE, 0, 0);
        },
        &m_captureFormat);
}

void CAudioLog::CloseInput() {
    if (m_captureSubscription != 0) CMixer::CloseSharedCapture(m_captureSubscription);
    m_captureSubscription = 0;
}

void CAudioLog::CloseOutputs() {
    m_output.reset();
    m_monitor.reset();
    m_playQueue.clear();
}

// The format of the bytes now arriving: the driver's last reported rate and width, else that of
// the open capture, else the one that would be asked for. RecordFeed compares it with the file's
// format for each block.
WAVEFORMATEX CAudioLog::SourceFormat() const {
    if (m_driverFed || m_audioInput == AUDIO_LINE_DIRECT_DIGITAL)
        return PcmFormat(m_inlet->driverRate.load(), WORD(m_inlet->driverBits.load()));
    if (m_captureSubscription != 0) return m_captureFormat;
    return PcmFormat(m_sampleRate, 16);
}

// `context` is the log itself, so it must outlive the driver's use of this function. Here `value`
// is the sample rate, except for format 3, where the rate is fixed.
void CAudioLog::DriverWaveInterface(void* context, const std::uint8_t* data, std::uint32_t length,
                                    std::uint32_t value, std::uint32_t bits, std::uint32_t format) {
    auto* log = static_cast<CAudioLog*>(context);
    if (log == nullptr || data == nullptr || length == 0) return;
    Inlet& inlet = *log->m_inlet;
    DWORD rate = value;
    if (format == 3) {
        // A packet: 128 bytes of 16-bit audio; the value is the packet's stamp.
        rate = kPacketRate;
        bits = 16;
        length = std::min<std::uint32_t>(length, kPacketBytes);
    }
    if (bits != 8 && bits != 16) return;
    // Keeps the ring on whole 16-bit samples: a block of 129 bytes goes in as 128. One stray byte
    // would shift each later sample by half.
    if (bits == 16) length &= ~1u;
    if (rate < 1000 || rate > 192000) rate = 8000;
    // Rate and width are stored before the flag and before the bytes, so the drain that sees them
    // already knows their format.
    inlet.driverRate = rate;
    inlet.driverBits = bits;
    inlet.driverSeen = true;
    inlet.ring.Push(data, length);
    inlet.PostData();
}

// FALSE means the message is not one of the four audio messages, and `result` is then left
// untouched. `result` may be null when the caller does not need the answer.
BOOL CAudioLog::RouteWaveMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    LRESULT answer;
    switch (message) {
    case MM_WIM_DATA:
        answer = ProcessWIMData(wParam, lParam);
        break;
    case MM_WOM_DONE:
        answer = ProcessWOMDone(wParam, lParam);
        break;
    case MM_WIM_CLOSE:
        answer = ProcessWIMClose(wParam, lParam);
        break;
    case MM_WOM_CLOSE:
        answer = ProcessWOMClose(wParam, lParam);
        break;
    default:
        return FALSE;
    }
    if (result) *result = answer;
    return TRUE;
}

// Drains the whole ring in blocks through RecordFeed. It is also called directly, by the timer
// tick and before a channel change, so it must not rely on a message having been posted.
LRESULT CAudioLog::ProcessWIMData(WPARAM, LPARAM) {
    // Cleared before the drain: a block that arrives while the loop runs can then post a new
    // message. Cleared afterwards, that block could stay in the ring unannounced.
    m_inlet->dataPosted = false;
    if (m_inlet->driverSeen) {
        m_driverFed = 1;
        m_driverFormat = {m_inlet->driverRate.load(), m_inlet->driverBits.load()};
    }
    const WAVEFORMATEX format = SourceFormat();
    // Whole samples per block, about 50 ms.
    const DWORD block = std::max<DWORD>(64, format.nAvgBytesPerSec / 20) & ~1u;
    // 16-bit mono at 8000 Hz has 16000 bytes per second, which gives blocks of 800 bytes. The
    // lower limit of 64 keeps the buffer from being empty when the byte rate is very small.
    std::vector<BYTE> buffer(block);
    while (const std::size_t count = m_inlet->ring.Pop(buffer.data(), buffer.size()))
        RecordFeed(buffer.data(), DWORD(count));
    return 0;
}

LRESULT CAudioLog::ProcessWIMClose(WPARAM, LPARAM) {
    // The capture device went away: what was recorded stays, the segment ends.
    ++m_closedStreams;
    EndSegment();
    CloseInput();
    m_state = AUDIO_STATE_IDLE;
    UpdateStatus();
    return 0;
}

// The unplayed buffers are forgotten with their stream. The file keeps its play position, and
// OnPlayButton opens a new output from there.
LRESULT CAudioLog::ProcessWOMClose(WPARAM, LPARAM) {
    ++m_closedStreams;
    m_output.reset();
    m_monitor.reset();
    m_playQueue.clear();
    if (m_playState != AUDIO_PLAY_STOPPED) m_playState = AUDIO_PLAY_STOPPED;
    UpdateStatus();
    return 0;
}

// ---- Recording ----

void CAudioLog::RecordFeed(const BYTE* data, DWORD length) {
    // Each block passes gain, meter and decoders in any mode. Only in record mode and without
    // inhibit does it go on to the monitor and the file.
    const WAVEFORMATEX format = SourceFormat();
    // The input's gain control works before anything hears the input: meter, decoders, file.
    std::vector<BYTE> levelled;
    if (m_inputGainControl) {
        const bool eight = format.wBitsPerSample == 8;
        std::vector<std::int16_t> samples = ToSamples(data, length, eight);
        m_inputGain = LevelStep(samples.data(), samples.size(), m_inputGainLevel, m_inputGain);
        // The whole block is copied before the samples are written back, because an odd last byte
        // belongs to no sample and has to come from the original.
        levelled.assign(data, data + length);
        FromSamples(samples, levelled.data(), eight);
        data = levelled.data();
    }
    m_inputLevel = PeakLevel(data, length, format.wBitsPerSample);
    UpdateVUMeter(m_inputLevel, m_autoInputLevel);
    // The loop walks a copy of the list, so a decoder may attach or detach decoders while it
    // handles the block without upsetting the loop.
    for (CWaveToneDecoder* decoder : std::vector<CWaveToneDecoder*>(m_decoders))
        decoder->ProcessData(data, length, format);
    if (m_mode != AUDIO_MODE_RECORD || m_inhibit) return;
    const bool open = m_state == AUDIO_STATE_RECORDING || m_state == AUDIO_STATE_SOUND_WAIT ||
                      m_state == AUDIO_STATE_MONITORING;
    if (open) {
        MonitorFeed(data, length);
        // 0.01 of full scale is a 16-bit peak of 328 or more; in 8-bit audio one step from silence
        // (256) stays below it and two steps (512) count as sound.
        if (m_inputLevel > 0.01) {
            m_activity = 1;
            m_activityTick = GetTickCount();
        }
    }
    // Audio heard while the engine steps belongs to no channel.
    if (m_stepping) return;
    if (m_deferredStart) {
        // Cleared before StartSegment, which may set the flag itself; the other order would wipe
        // that out. By now the source's format is known, so the file can be created to match.
        m_deferredStart = false;
        StartSegment(m_pendingDal, true);
    }
    if (!m_file.IsWriting()) return;
    if (!SameFormat(m_file.Format(), format)) {
        // The source changed its format under an open segment: it ends here.
        m_fileStatus = 3;
        UpdateIndicators(AUDIO_INDICATOR_FILE_STATUS, 3);
        EndSegment();
        return;
    }
    if (m_state != AUDIO_STATE_RECORDING && m_state != AUDIO_STATE_SOUND_WAIT) return;
    if (m_file.SegmentControl == 2) {
        // The threshold is in 16-bit sample units, for 8-bit sources too. Quiet blocks are left
        // out of the file, so such a segment holds less audio than the time it was open.
        const bool loud = m_inputLevel * 32768.0 >= double(m_threshold);
        m_state = loud ? AUDIO_STATE_RECORDING : AUDIO_STATE_SOUND_WAIT;
        if (!loud) return;
    }
    const int status = m_file.SegmentAppend(data, length);
    // The disk-space bytes make StartSegment monitor instead of record until DiskSpaceCheck finds
    // room again.
    if (status == AUDIO_FILE_E_FULL) {
        m_diskSpace = {1, 2};
        EndSegment();
        UpdateInfo(nullptr, nullptr);
        UpdateStatus();
        return;
    }
    if (status != AUDIO_FILE_OK) {
        // The segment ends before the box opens, so a block handled while the box is up finds no
        // open segment and cannot raise a second box.
        EndSegment();
        UpdateStatus();
        MessageBoxA(m_hOwner, "Recording stopped: the recording file could not be written.", m_title.c_str(),
                    MB_OK | MB_ICONERROR);
        return;
    }
    // The unsigned difference stays right when the tick counter wraps round.
    const DWORD elapsed = GetTickCount() - m_segmentStartTick;
    // The product is made in 64 bits because bytes * 1000 passes 32 bits from about 4.3 MB on.
    // 80000 bytes at 16000 bytes per second give 5000 ms.
    const DWORD audioMs = DWORD(std::uint64_t(GetField(m_file.CurrentHeader(), wlseg_field::AudioBytes)) *
                                1000 / std::max<DWORD>(1, m_file.Format().nAvgBytesPerSec));
    // Control 1 counts recorded audio against a limit in seconds. Control 4 takes the longer of
    // clock time and audio, so it also cuts when blocks arrive late or faster than real time.
    if ((m_file.SegmentControl == 1 && audioMs >= m_cutLimit * 1000) ||
        (m_file.SegmentControl == 4 && std::max(elapsed, audioMs) >= kFrequencyCutMs))
        RecordNewCut();
}

void CAudioLog::MonitorFeed(const BYTE* data, DWORD length) {
    if (m_audioMonitor == AUDIO_LINE_NONE || m_monitorOutputLine == AUDIO_LINE_NONE) return;
    const WAVEFORMATEX format = SourceFormat();
    // An output stream has one format; a changed source needs a new one, opened just below.
    if (m_monitor && !SameFormat(format, m_monitorFormat)) m_monitor.reset();
    if (!m_monitor) {
        const int line = m_monitorOutputLine;
        const int card = line < 0 ? -1 : LineCard(line);
        // The empty callbacks mean that monitor buffers report nothing back, so they do not mix
        // with the tags of the play queue. If the line cannot be opened, the next block tries
        // again.
        m_monitor = CurrentAudioBackEnd().OpenPlayback(card, line < 0 ? 0 : LineDevice(line), format, {});
        m_monitorFormat = format;
        if (!m_monitor) return;
    }
    // The processing works on a buffer of its own: volume, mute and filters change what is heard
    // and not the bytes that RecordFeed then appends to the file.
    std::vector<BYTE> out;
    ProcessOutput(data, length, format, out, true);
    m_monitor->Write(out.data(), DWORD(out.size()), 0);
}

// Opens or creates the recording file at the first segment that needs it. False sends StartSegment
// into monitoring, with the file status indicator showing the reason.
bool CAudioLog::EnsureFile(const WAVEFORMATEX& format) {
    if (!m_file.IsOpen()) {
        std::string path = CScanApp::GetScanApp()->GetProfileStringA(m_keyName.c_str(), "RecordingFile", "");
        if (m_autoFile) path = AutoFilePath();
        if (path.empty()) {
            UpdateIndicators(AUDIO_INDICATOR_FILE_STATUS, 0);
            return false;
        }
        // A new file takes its source's format.
        if (m_file.Open(path, format) != AUDIO_FILE_OK) {
            UpdateIndicators(AUDIO_INDICATOR_FILE_STATUS, 0);
            return false;
        }
        TellDropped(m_hOwner, m_file, m_title);
        if (m_file.m_pView) m_file.m_pView->LoadFile(&m_file);
        m_fileStatus = 1;
        UpdateIndicators(AUDIO_INDICATOR_FILE_STATUS, 1);
    }
    // An existing file keeps the format it was made with, so the comparison is needed even after a
    // successful open. Audio of another rate or width would play back wrong.
    if (!SameFormat(m_file.Format(), format)) {
        m_fileStatus = 3;
        UpdateIndicators(AUDIO_INDICATOR_FILE_STATUS, 3);
        return false;
    }
    return true;
}

// `header` may also be one of the two marker values, null or -1, which must not be read as a
// header; hence the tests before each use. The log's own hook hears of the change before the view
// does.
void CAudioLog::NotifySegment(const wlseg* header, bool added) {
    const DWORD value = header && header != kSegmentReload ? GetField(*header, wlseg_field::Number) : 0;
    const std::string path = m_file.Path();
    UpdateSegment(path, header, value);
    if (AudioFileViewHooks* view = m_file.m_pView) {
        view->UpdateSegment(path, header, value);
        if (header && header != kSegmentReload) {
            if (added)
                view->AddSegment(header);
            else
                view->UpdateSegmentLength(header);
        }
    }
}

void CAudioLog::UpdateSegment(const std::string& path, const wlseg* header, DWORD value) {
    (void)path, (void)header, (void)value;
}

// Ends in recording, in waiting for the first driver audio, in monitoring, or idle when the header
// could not be written. ProcessRequest and RecordNewCut end the old segment before they call it.
void CAudioLog::StartSegment(const dal& record, bool recorded) {
    m_segmentStartTick = GetTickCount();
    m_segmentFrequency = GetField(record, dal_field::Frequency);
    m_activity = 1;
    m_activityTick = m_segmentStartTick;
    m_recordHold = 0;
    if (!recorded) {
        // The record is kept so that request 5 can turn this monitoring into a recorded segment
        // later.
        m_pendingDal = record;
        m_monitorOnly = true;
        m_state = AUDIO_STATE_MONITORING;
        UpdateInfo(&record, nullptr);
        UpdateStatus();
        return;
    }
    m_monitorOnly = false;
    if (!m_file.IsOpen() && m_audioInput == AUDIO_LINE_DIRECT_DIGITAL && !m_inlet->driverSeen) {
        // The driver has sent nothing yet, so the new file's format is unknown: the segment
        // starts with the first audio.
        m_pendingDal = record;
        m_deferredStart = true;
        m_state = AUDIO_STATE_RECORDING;
        UpdateInfo(&record, nullptr);
        UpdateStatus();
        return;
    }
    if (m_diskSpace[0] != 0 || !EnsureFile(SourceFormat())) {
        // Monitored, not recorded: the file status or disk-space bytes say why.
        m_pendingDal = record;
        m_state = AUDIO_STATE_MONITORING;
        UpdateStatus();
        return;
    }
    // Numbers go on from the file's last one: after 7 comes 8, and a last number of 0 gives 1.
    // SegmentWanted takes number 0 as not playable.
    const int status = m_file.SegmentStart(record, m_file.LastNumber() + 1);
    if (status != AUDIO_FILE_OK) {
        if (status == AUDIO_FILE_E_FULL) m_diskSpace = {1, 2};
        m_state = AUDIO_STATE_IDLE;
        UpdateInfo(nullptr, nullptr);
        UpdateStatus();
        if (status != AUDIO_FILE_E_FULL)
            MessageBoxA(m_hOwner, "Recording stopped: the recording file could not be written.",
                        m_title.c_str(), MB_OK | MB_ICONERROR);
        return;
    }
    // With control 2 the header is written now, but audio waits until RecordFeed meets a block at
    // or above the threshold.
    m_state = m_file.SegmentControl == 2 ? AUDIO_STATE_SOUND_WAIT : AUDIO_STATE_RECORDING;
    NotifySegment(&m_file.CurrentHeader(), true);
    UpdateInfo(&record, nullptr);
    UpdateStatus();
}

// Does nothing when no segment is open, so callers put it in front of a change of mode, file or
// channel without asking first.
void CAudioLog::EndSegment() {
    const bool open = m_state == AUDIO_STATE_RECORDING || m_state == AUDIO_STATE_SOUND_WAIT ||
                      m_state == AUDIO_STATE_MONITORING || m_file.IsWriting();
    m_deferredStart = false;
    if (!open) return;
    if (m_file.IsWriting()) {
        m_file.SegmentEnd();
        // Sent after SegmentEnd, so the views get the header with its final byte count.
        NotifySegment(&m_file.CurrentHeader(), false);
    }
    m_monitorOnly = false;
    m_state = AUDIO_STATE_IDLE;
    m_activity = 0;
    if (m_mode == AUDIO_MODE_RECORD) m_recordHold = 1;
    UpdateStatus();
}

// Splits a running recording: the new segment carries the same record and the next number.
void CAudioLog::RecordNewCut() {
    dal record;
    // The record is copied out first, because SegmentStart fills the file's current header anew.
    // Changes made by request 4 are in that header, so they carry over to the new cut.
    std::memcpy(record.bytes, m_file.CurrentHeader().bytes + wlseg_field::Dal.offset, DAL_BYTES);
    EndSegment();
    StartSegment(record, true);
}

// Code 1 ends the segment, 2 starts a recorded one, 8 a monitored one, 4 changes the data of the
// open one and 5 begins recording what is being monitored. The answer is 0, or -1 when the request
// does not fit the present state.
int CAudioLog::ProcessRequest(int code, const dal* record, std::uint64_t time) {
    (void)time;
    // Ending a segment is let through while logging is inhibited, so one that is still open can be
    // closed.
    if (m_inhibit && code != 1) return -1;
    switch (code) {
    case 1:
        EndSegment();
        return 0;
    case 2:
    case 8:
        if (m_mode != AUDIO_MODE_RECORD || record == nullptr) return -1;
        // What the ring holds belongs to the segment that is ending.
        AnticipateNewChannel(GetField(*record, dal_field::Frequency));
        EndSegment();
        StartSegment(*record, code == 2);
        return 0;
    case 4: {
        if (record == nullptr) return -1;
        if (m_state == AUDIO_STATE_MONITORING) {
            m_pendingDal = *record;
            return 0;
        }
        if (!m_file.IsWriting()) return -1;
        // The fields are changed in a copy, which then goes through SegmentHeaderWrite. Kind, time
        // and radio are not in the list, so the segment keeps those it started with.
        wlseg header = m_file.CurrentHeader();
        // The list names header offsets, and the record begins 30 bytes into the header: the
        // frequency lies at 34 in the header and at 34 - 30 = 4 in the record.
        for (RecordField field : {wlseg_field::Frequency, wlseg_field::Id, wlseg_field::Text1,
                                  wlseg_field::Text2, wlseg_field::Text3})
            std::memcpy(header.bytes + field.offset, record->bytes + field.offset - wlseg_field::Dal.offset,
                        field.width);
        header.bytes[wlseg_field::InDal(dal_field::Signal).offset] = record->bytes[dal_field::Signal.offset];
        if (m_file.SegmentHeaderWrite(&header, 2) != AUDIO_FILE_OK) return -1;
        NotifySegment(&m_file.CurrentHeader(), false);
        UpdateInfo(record, nullptr);
        return 0;
    }
    case 5:
        // Also reached when a segment fell back to monitoring for want of disk space or a usable
        // file, so this request is a second try at recording it.
        if (m_state != AUDIO_STATE_MONITORING || m_mode != AUDIO_MODE_RECORD) return -1;
        StartSegment(m_pendingDal, true);
        return 0;
    default:
        return -1;
    }
}

void CAudioLog::ProcessSpecial(int code) {
    if (code == 6) {
        // Audio in the ring predates the step: it still belongs to the segment.
        AnticipateNewChannel(0);
        m_stepping = 1;
    } else if (code == 1) {
        // Between codes 6 and 1 the monitor goes on playing, while RecordFeed returns before it
        // touches the file.
        m_stepping = 0;
    }
}

// Drains the ring at once instead of waiting for the posted message, which then finds it empty.
void CAudioLog::AnticipateNewChannel(DWORD frequency) {
    (void)frequency;
    if (m_inlet->ring.Size() != 0) ProcessWIMData(0, 0);
}

// Position 0 stands for the segment being recorded or, when none is, the playing one.
BOOL CAudioLog::MarkNow(DWORD position) {
    if (position == 0)
        position = m_file.IsWriting() ? GetField(m_file.CurrentHeader(), wlseg_field::SelfOffset)
                                      : m_file.PlayingSegment();
    wlseg header;
    if (!m_file.ReadHeader(position, &header)) return FALSE;
    // Sets bit 0 and keeps the other flag bits; the header was read from the file just before, so
    // its remaining fields are written back as they were.
    SetField(header, wlseg_field::Flags, GetField(header, wlseg_field::Flags) | 1);
    if (m_file.SegmentHeaderWrite(&header, 2) != AUDIO_FILE_OK) return FALSE;
    NotifySegment(&header, false);
    return TRUE;
}

void CAudioLog::OnTimerTick() {
    const DWORD now = GetTickCount();
    // Catches audio whose message could not be posted.
    if (m_inlet->ring.Size() != 0) ProcessWIMData(0, 0);
    if (m_activity && m_state < AUDIO_STATE_MONITORING && now - m_activityTick > 1000) m_activity = 0;
    if (m_mode == AUDIO_MODE_RECORD && now - m_lastDiskCheck >= kDiskCheckMs) {
        m_lastDiskCheck = now;
        DiskSpaceCheck();
    }
    AutoFileCheck();
    if (m_file.IsWriting() && m_file.m_pView) m_file.m_pView->UpdateSegmentLength(&m_file.CurrentHeader());
    if (m_mode == AUDIO_MODE_PLAY && m_playState == AUDIO_PLAY_PLAYING) {
        // The state says playing but the stream is still paused, so the tick releases it and fills
        // the queue again.
        if (m_output && m_output->IsPaused()) {
            m_output->Pause(false);
            PlaybackPump();
        }
        UpdatePosition();
    }
}

bool CAudioLog::TickQuiet() const {
    // Sound that comes in is taken by its own message (ProcessWIMData), which reports the
    // state it moves the recorder to; the tick only mops up after it.
    return m_mode != AUDIO_MODE_PLAY && m_playState == AUDIO_PLAY_STOPPED && m_state == AUDIO_STATE_IDLE &&
           m_activity == 0 && !m_file.IsWriting() && m_inlet->ring.Size() == 0;
}

// Checks the disk that holds the open file or, without one, the recordings folder. When the query
// fails, the last known state stands.
void CAudioLog::DiskSpaceCheck() {
    std::string folder =
        m_file.IsOpen() ? FolderOf(m_file.Path()) : CScanApp::GetScanApp()->RecordingsFolder();
    struct statvfs info {};
    if (::statvfs(folder.c_str(), &info) != 0) return;
    // f_bavail counts blocks of f_frsize bytes that an ordinary user may take: 262144 blocks of
    // 4096 bytes are 1024 MB.
    const std::uint64_t freeMB = std::uint64_t(info.f_bavail) * info.f_frsize / (1024 * 1024);
    if (freeMB < m_minimumFreeMB) {
        // Acts only on the change from enough to too little, so the segment is ended and the
        // status sent once and not at each check.
        if (m_diskSpace[0] == 0) {
            m_diskSpace = {1, 2};
            EndSegment();
            UpdateInfo(nullptr, nullptr);
            UpdateStatus();
        }
    } else if (m_diskSpace[0] != 0) {
        // Lets the next segment be recorded; the one that was cut short is not resumed.
        m_diskSpace = {0, 0};
        UpdateStatus();
    }
}

std::string CAudioLog::AutoFilePath() const {
    // Turns a count of 100 ns units since 1601 into Unix seconds: ten million units make a second,
    // and 11644473600 seconds lie between 1601 and 1970.
    const std::time_t now = std::time_t(GetLongTimeNow() / 10000000ull - 11644473600ull);
    std::tm local{};
    localtime_r(&now, &local);
    char day[16];
    std::strftime(day, sizeof day, "%Y%m%d", &local);
    std::string title = m_title.empty() ? m_keyName : m_title;
    // A slash in the title would otherwise name a folder: "A/B" becomes "A_B" in the file name.
    for (char& c : title)
        if (c == '/' || c == '\\') c = '_';
    return CScanApp::GetScanApp()->RecordingsFolder() + "/" + title + "_" + day + ".qwq";
}

void CAudioLog::AutoFileCheck() {
    // An open segment is left to finish, so one that runs past local midnight stays whole in the
    // old day's file.
    if (!m_autoFile || m_file.IsWriting()) return;
    const std::string path = AutoFilePath();
    if (m_file.IsOpen() && m_file.Path() == path) return;
    // SetFile has already stored this path, but the file is not made yet or was refused. Without
    // this test each tick would set it again.
    if (!m_file.IsOpen() &&
        CScanApp::GetScanApp()->GetProfileStringA(m_keyName.c_str(), "RecordingFile", "") == path)
        return;
    SetFile(path);
}

// ---- Files ----

BOOL CAudioLog::SetFile(const std::string& path) {
    // Segment and playback both use the open file, so they end before it is closed.
    EndSegment();
    OnStopButton();
    if (m_file.IsOpen()) {
        const std::string old = m_file.Path();
        m_file.Close();
        // The old path was copied before Close, and the null marker tells the listeners that this
        // file is given up.
        UpdateSegment(old, kSegmentGivenUp, 0);
        if (m_file.m_pView) m_file.m_pView->UpdateSegment(old, kSegmentGivenUp, 0);
    }
    // Stored before the file is looked at, because EnsureFile takes the path from here when it
    // creates the file for the first segment.
    CScanApp::GetScanApp()->WriteProfileStringA(m_keyName.c_str(), "RecordingFile", path.c_str());
    // File status 0 means no usable file, 1 an open one, 2 a path whose file is not made yet; a
    // format mismatch found while recording sets 3. The answer is FALSE for an empty path as well
    // as for a refused file.
    if (path.empty()) {
        m_fileStatus = 0;
    } else if (!FileExists(path)) {
        m_fileStatus = 2; // made when recording begins, in the source's format
    } else if (const int status = m_file.Open(path, SourceFormat(),
                                              m_mode == AUDIO_MODE_PLAY && access(path.c_str(), W_OK) != 0);
               status == AUDIO_FILE_OK) {
        m_fileStatus = 1;
        TellDropped(m_hOwner, m_file, m_title);
    } else {
        // Not a recording file, or a damaged one: never appended to.
        m_fileStatus = 0;
        Refuse(path + " is not a recording file or is damaged: it is not used (" + AudioFileRefusal(status) +
               ")");
    }
    if (m_file.m_pView) m_file.m_pView->LoadFile(&m_file);
    UpdateIndicators(AUDIO_INDICATOR_FILE_STATUS, m_fileStatus);
    UpdateStatus();
    return m_fileStatus != 0;
}

// Without a handler the operator gets a beep and the text is dropped.
void CAudioLog::Refuse(const std::string& reason) {
    if (s_refusal)
        s_refusal(reason);
    else
        MessageBeep(MB_ICONINFORMATION);
}

void CAudioLog::OnFileButton() {
    if (!s_chooseFile) return;
    const std::string current =
        CScanApp::GetScanApp()->GetProfileStringA(m_keyName.c_str(), "RecordingFile", "");
    const std::string chosen = s_chooseFile(*this, current);
    if (chosen.empty()) return;
    // The automatic choice must be off before the file is set, or the next AutoFileCheck would put
    // the day's file back in its place.
    m_autoFile = 0;
    CScanApp::GetScanApp()->WriteProfileInt(m_keyName.c_str(), "AutoFile", 0);
    SetFile(chosen);
}

void CAudioLog::OnAutoFileButton() {
    m_autoFile = 1;
    CScanApp::GetScanApp()->WriteProfileInt(m_keyName.c_str(), "AutoFile", 1);
    SetFile(AutoFilePath());
}

void CAudioLog::OnFileErase() {
    if (!m_file.IsOpen()) {
        Refuse("Erase refused: no recording file is open");
        return;
    }
    if (MessageBoxA(m_hOwner, ("Erase the recording file " + m_file.Title() + "?").c_str(),
                    "Erase Recording File", MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    // Only a confirmed erase ends the segment and the playback; cancelling leaves both running.
    EndSegment();
    OnStopButton();
    const std::string path = m_file.Path();
    m_file.Close();
    RemoveFile(path);
    UpdateSegment(path, kSegmentReload, 0);
    if (m_file.m_pView) {
        m_file.m_pView->UpdateSegment(path, kSegmentReload, 0);
        m_file.m_pView->LoadFile(&m_file);
    }
    // The profile still names the path, so the next recorded segment creates the file anew, in the
    // format its source has then.
    m_fileStatus = 2;
    UpdateIndicators(AUDIO_INDICATOR_FILE_STATUS, 2);
    UpdateStatus();
}

// Unlike erasing, this keeps the file itself, open and in its old format, and takes out only the
// segments.
void CAudioLog::OnFileZeroize() {
    if (!m_file.IsOpen()) {
        Refuse("Zeroize refused: no recording file is open");
        return;
    }
    if (MessageBoxA(m_hOwner, ("Remove every segment of " + m_file.Title() + "?").c_str(),
                    "Zeroize Recording File", MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    EndSegment();
    OnStopButton();
    if (m_file.Zeroize() != AUDIO_FILE_OK) {
        Refuse("Zeroize failed: " + m_file.Title() + " could not be rewritten");
        return;
    }
    UpdateSegment(m_file.Path(), kSegmentReload, 0);
    if (m_file.m_pView) {
        m_file.m_pView->UpdateSegment(m_file.Path(), kSegmentReload, 0);
        m_file.m_pView->LoadFile(&m_file);
    }
    UpdateIndicators(AUDIO_INDICATOR_CLEAR_POSITION, 0);
    UpdateStatus();
}

// ---- Monitor and output ----

void CAudioLog::Volume(double volume) {
    m_volume = std::clamp(volume, 0.0, 1.0);
    // Rounded and not cut off: 0.29 * 100 comes out just under 29 in floating point and would be
    // stored as 28.
    CScanApp::GetScanApp()->WriteProfileInt(m_keyName.c_str(), "Volume", int(std::lround(m_volume * 100)));
    UpdateIndicators(AUDIO_INDICATOR_VOLUME, int(std::lround(m_volume * 100)));
}

void CAudioLog::Mute(int mute) {
    m_mute = mute ? 1 : 0;
    CScanApp::GetScanApp()->WriteProfileInt(m_keyName.c_str(), "Mute", m_mute);
    UpdateIndicators(AUDIO_INDICATOR_MUTE, m_mute || al_monitor_master_mute ? 1 : 0);
}

bool CAudioLog::HasPeers() const {
    return std::any_of(al_list.begin(), al_list.end(),
                       [this](const CAudioLog* peer) { return peer != this; });
}

void CAudioLog::MutePeers(int mute) {
    // Walks a copy, so a change of the list during a peer's indicator update cannot break the
    // loop.
    for (CAudioLog* peer : std::vector<CAudioLog*>(al_list))
        if (peer != this) peer->Mute(mute);
}

// Dropping the stream is enough, since MonitorFeed opens the new line with the next block.
void CAudioLog::ChangeMonitorOutputLine(int line) {
    m_audioMonitor = line;
    m_monitorOutputLine = line;
    m_monitor.reset();
}

void CAudioLog::DSPRole(int role) {
    m_dspRole = BYTE(std::clamp(role, 0, 2));
    m_dspRate = 0; // filters are set up again for the next block
}

void CAudioLog::DSPInvertSetup() {
    // ProcessOutput works with a rate of at least 1, so 0 cannot match and the filters are built
    // again for the next block.
    m_dspRate = 0;
    UpdateIndicators(AUDIO_INDICATOR_INVERT_FREQUENCY, int(m_invertFrequency));
    UpdateIndicators(AUDIO_INDICATOR_INVERT_MODE, m_invertMode);
}

void CAudioLog::DSPAttachInterDecoder(CWaveToneDecoder* decoder) {
    // Null is ignored and a decoder already in the list is not added again, or it would hear each
    // block twice.
    if (decoder && std::find(m_decoders.begin(), m_decoders.end(), decoder) == m_decoders.end())
        m_decoders.push_back(decoder);
}

void CAudioLog::DSPDetachInterDecoder(CWaveToneDecoder* decoder) {
    m_decoders.erase(std::remove(m_decoders.begin(), m_decoders.end(), decoder), m_decoders.end());
}

void CAudioLog::AutoGainControl(std::int16_t* samples, std::size_t count) {
    // The target is half of full scale. The gain is kept in m_autoInputLevel from block to block,
    // and RecordFeed hands that same value to the level meter.
    m_autoInputLevel = LevelStep(samples, count, 16384.0, m_autoInputLevel);
}

void CAudioLog::AutoGainControl(int enable, int level) {
    m_inputGainControl = enable != 0 ? 1 : 0;
    // The target is a 16-bit peak from 1 to 32767. The gain starts again at 1.0, so a former
    // setting does not colour the first blocks.
    m_inputGainLevel = enable != 0 ? std::clamp(level, 1, 32767) : 0;
    m_inputGain = 1.0;
}

// Fills `out` with as many bytes as came in, ready to be written to a stream. Filter memory and
// carrier phase live in the log, so blocks must be passed in playing order.
void CAudioLog::ProcessOutput(const BYTE* data, DWORD length, const WAVEFORMATEX& format,
                              std::vector<BYTE>& out, bool monitor) {
    out.assign(data, data + length);
    const bool eight = format.wBitsPerSample == 8;
    // Mute writes silence of the same length instead of nothing, so playback keeps its pace and
    // its done messages. Silence is 0x80 in 8-bit audio and 0 in 16-bit.
    if (m_mute || al_monitor_master_mute) {
        std::fill(out.begin(), out.end(), eight ? 0x80 : 0);
        return;
    }
    // The inversion frequency in use: the segment's own (mode 1) or the recorder's (mode 2).
    double invert = 0.0;
    if (m_dspRole != 0 && m_invertMode == 2) invert = m_invertFrequency;
    // Mode 1 takes the frequency from the header of the segment being played, so it has no meaning
    // for the live monitor. Values outside 1 to 6000 turn the inversion off.
    if (m_dspRole != 0 && m_invertMode == 1 && !monitor) {
        const DWORD value = GetField(m_file.PlayingHeader(), wlseg_field::Invert);
        invert = (value >= 1 && value <= 6000) ? double(value) : 0.0;
    }
    const bool flat = m_dspRole == 2;
    const bool agc = monitor ? m_recordAutoLevel : m_playbackAutoLevel;
    // With nothing to change, the copy made above goes out as it is.
    if (!flat && invert <= 0.0 && !agc && m_volume >= 1.0) return;
    const double rate = std::max<DWORD>(1, format.nSamplesPerSec);
    // The filters are built only when rate or inversion frequency changes, because building them
    // clears their memory, which would be heard as a click at each block.
    if (m_dspRate != DWORD(rate) || m_invertActiveFrequency != invert) {
        m_dspRate = DWORD(rate);
        m_invertActiveFrequency = invert;
        m_highPass = Filter{};
        SetBiquad(m_highPass.b0, m_highPass.b1, m_highPass.b2, m_highPass.a1, m_highPass.a2, 300.0, rate,
                  true);
        // De-emphasis: a single pole at the 750 us time constant.
        m_deEmphasis = Filter{};
        // At 8000 Hz this is exp(-1/6), about 0.846. With b0 = 1 - pole, a steady level passes
        // unchanged.
        const double pole = std::exp(-1.0 / (rate * 750e-6));
        m_deEmphasis.b0 = 1 - pole;
        m_deEmphasis.b1 = m_deEmphasis.b2 = 0;
        m_deEmphasis.a1 = -pole;
        m_deEmphasis.a2 = 0;
        m_invertLowPass = Filter{};
        if (invert > 0.0)
            SetBiquad(m_invertLowPass.b0, m_invertLowPass.b1, m_invertLowPass.b2, m_invertLowPass.a1,
                      m_invertLowPass.a2, std::min(invert, rate * 0.45), rate, false);
    }
    std::vector<std::int16_t> samples = ToSamples(out.data(), out.size(), eight);
    for (std::int16_t& sample : samples) {
        double x = sample;
        if (flat) x = m_deEmphasis.Run(m_highPass.Run(x));
        // Mixing a 1000 Hz tone with a 3000 Hz carrier gives 2000 and 4000 Hz at half strength
        // each; the factor 2 restores the level of the part that is kept. The phase runs on across
        // blocks and is wrapped to one turn so that it stays precise.
        if (invert > 0.0) {
            // Mixing with the carrier turns the spectrum over; the low-pass keeps the lower side.
            x = m_invertLowPass.Run(2.0 * x * std::cos(m_invertPhase));
            m_invertPhase =
                std::fmod(m_invertPhase + 2 * std::numbers::pi * invert / rate, 2 * std::numbers::pi);
        }
        // The limit comes before the conversion, because a value outside the 16-bit range cannot
        // be converted to a sample.
        sample = std::int16_t(std::clamp(x * m_volume, -32768.0, 32767.0));
    }
    if (agc) AutoGainControl(samples.data(), samples.size());
    FromSamples(samples, out.data(), eight);
}

// ---- Playback ----

bool CAudioLog::OpenPlayback() {
    // The stream stays open after a stop, which only resets it, so playing again does not open the
    // line a second time.
    if (m_output) return true;
    std::weak_ptr<Inlet> weak = m_inlet;
    AudioStreamCallbacks callbacks;
    // A finished buffer is only announced here, by its tag; the queue is changed in
    // ProcessWOMDone, when the owner window gets the message.
    callbacks.done = [weak](std::uint32_t tag) {
        if (auto inlet = weak.lock()) PostMessage(inlet->owner.load(), MM_WOM_DONE, WPARAM(tag), 0);
    };
    callbacks.closed = [weak] {
        if (auto inlet = weak.lock()) PostMessage(inlet->owner.load(), MM_WOM_CLOSE, 0, 0);
    };
    const int line = m_audioOutput;
    m_output = CurrentAudioBackEnd().OpenPlayback(
        line < 0 ? -1 : LineCard(line), line < 0 ? 0 : LineDevice(line), m_file.Format(), callbacks);
    return m_output != nullptr;
}

bool CAudioLog::SegmentWanted(const wlseg& header) {
    // Segments marked as discarded or carrying number 0 are passed over, whatever the view has
    // selected.
    if (GetField(header, wlseg_field::Discarded) != 0 || GetField(header, wlseg_field::Number) == 0)
        return false;
    AudioFileViewHooks* view = m_file.m_pView;
    // Rows count from 0 and segment numbers from 1, so segment 1 is asked for as row 0.
    if (view && view->m_playSelection)
        return view->IsSegmentSelected(0, long(GetField(header, wlseg_field::Number)) - 1) != FALSE;
    return true;
}

// Tells whether the segment after the playing one has the same frequency and the same 12 id bytes.
// The header is read without moving the play position; the search relies on the positions being in
// ascending order.
BOOL CAudioLog::ChainMatch() {
    const auto& positions = m_file.SegmentPositions();
    const auto it = std::upper_bound(positions.begin(), positions.end(), m_file.PlayingSegment());
    if (it == positions.end()) return FALSE;
    wlseg next;
    if (!m_file.ReadHeader(*it, &next)) return FALSE;
    const wlseg& playing = m_file.PlayingHeader();
    return GetField(next, wlseg_field::Frequency) == GetField(playing, wlseg_field::Frequency) &&
           std::memcmp(next.bytes + wlseg_field::Id.offset, playing.bytes + wlseg_field::Id.offset,
                       wlseg_field::Id.width) == 0;
}

void CAudioLog::PlaybackPump() {
    if (m_playState != AUDIO_PLAY_PLAYING || !m_output) return;
    // 100 ms of sound: 1600 bytes at 16000 bytes per second, and at least one whole sample frame.
    const DWORD chunk = std::max<DWORD>(m_file.Format().nBlockAlign, m_file.Format().nAvgBytesPerSec / 10);
    std::vector<BYTE> buffer(chunk);
    std::vector<BYTE> out;
    // Four buffers of 100 ms keep about 0.4 s queued. The loop ends early when the chain breaks,
    // no wanted segment is left or nothing can be read.
    while (m_playQueue.size() < kQueuedBuffers) {
        if (m_file.PlayRemaining() == 0) {
            // The segment is played out: on to the next wanted one (in chain mode only while
            // the next one continues the same transmission).
            if (m_chain && !ChainMatch()) break;
            bool moved = false;
            // NextSegment moves the play position itself, so unwanted segments are left behind and
            // not met again by a later pump.
            while (m_file.NextSegment() == AUDIO_FILE_OK) {
                if (SegmentWanted(m_file.PlayingHeader())) {
                    moved = true;
                    break;
                }
            }
            if (!moved) break;
            dal record;
            std::memcpy(record.bytes, m_file.PlayingHeader().bytes + wlseg_field::Dal.offset, DAL_BYTES);
            UpdateInfo(&record, nullptr);
            UpdateTime(GetField(m_file.PlayingHeader(), wlseg_field::Time), 0);
            // A segment may hold no audio at all; the loop then looks for the one after it.
            if (m_file.PlayRemaining() == 0) continue;
        }
        const DWORD count = m_file.ReadAudio(buffer.data(), chunk);
        if (count == 0) break;
        ProcessOutput(buffer.data(), count, m_file.Format(), out, false);
        const std::uint32_t tag = m_nextTag++;
        // Queued before the write, so the buffer's done message cannot arrive for a tag that is
        // not yet listed.
        m_playQueue.emplace_back(tag, m_file.PlayingSegment());
        m_output->Write(out.data(), DWORD(out.size()), tag);
    }
    // Buffers that still play keep the queue filled, so the state turns to stopped only after the
    // last of them is reported done.
    if (m_playQueue.empty()) {
        // Nothing more to play: the end of the file or of the chain.
        m_playState = AUDIO_PLAY_STOPPED;
        UpdateStatus();
    }
}

void CAudioLog::PlaybackFlush() {
    // Cleared before the reset: should the stream report the cancelled buffers as done,
    // ProcessWOMDone finds no such tag and does not start the pump again.
    m_playQueue.clear();
    if (m_output) m_output->Reset();
}

LRESULT CAudioLog::ProcessWOMDone(WPARAM wParam, LPARAM) {
    const auto tag = std::uint32_t(wParam);
    const auto it = std::find_if(m_playQueue.begin(), m_playQueue.end(),
                                 [&](const auto& entry) { return entry.first == tag; });
    if (it == m_playQueue.end()) return 0; // a buffer of a flushed queue
    // Removes the earlier entries too, so a lost message cannot block the queue: with 5, 6 and 7
    // queued, the report for 6 leaves only 7.
    m_playQueue.erase(m_playQueue.begin(), it + 1);
    PlaybackPump();
    UpdatePosition();
    return 0;
}

void CAudioLog::OnPlayButton() {
    if (!m_file.IsOpen()) {
        Refuse("Play refused: no recording file is open");
        return;
    }
    if (m_mode != AUDIO_MODE_PLAY) {
        Refuse("Play refused: the recorder is not in play mode");
        return;
    }
    // Resuming goes on with the queued buffers and skips the search for a segment and the
    // information update below.
    if (m_playState == AUDIO_PLAY_PAUSED || m_playState == AUDIO_PLAY_HELD) {
        if (m_output) m_output->Pause(false);
        m_playState = AUDIO_PLAY_PLAYING;
        PlaybackPump();
        UpdateStatus();
        return;
    }
    if (m_file.PlayingSegment() == 0 && !m_file.SegmentPositions().empty())
        m_file.SeekSegment(m_file.SegmentPositions().front());
    // The position may rest on a discarded or unselected segment, so play begins at the first
    // wanted one from there on.
    bool wanted = m_file.PlayingSegment() != 0 && SegmentWanted(m_file.PlayingHeader());
    while (!wanted && m_file.NextSegment() == AUDIO_FILE_OK)
        wanted = SegmentWanted(m_file.PlayingHeader());
    if (!wanted) {
        Refuse("Play refused: no segment of " + m_file.Title() + " is left to play");
        return;
    }
    if (!OpenPlayback()) {
        Refuse("Play refused: the sound card's output cannot be opened");
        return;
    }
    // Set before the pump, which returns at once in any other state.
    m_playState = AUDIO_PLAY_PLAYING;
    dal record;
    std::memcpy(record.bytes, m_file.PlayingHeader().bytes + wlseg_field::Dal.offset, DAL_BYTES);
    UpdateInfo(&record, nullptr);
    PlaybackPump();
    UpdateStatus();
}

void CAudioLog::OnPauseButton() {
    if (m_playState == AUDIO_PLAY_PLAYING) {
        if (m_output) m_output->Pause(true);
        m_playState = AUDIO_PLAY_PAUSED;
    } else if (m_playState == AUDIO_PLAY_PAUSED) {
        if (m_output) m_output->Pause(false);
        m_playState = AUDIO_PLAY_PLAYING;
        PlaybackPump();
    }
    UpdateStatus();
}

// The file's play position is kept, so a later play goes on from it. The pause is lifted too, so
// that the stream does not begin its next run paused.
void CAudioLog::OnStopButton() {
    PlaybackFlush();
    if (m_output) m_output->Pause(false);
    m_playState = AUDIO_PLAY_STOPPED;
    UpdateStatus();
}

namespace {
// Moves the play position, keeping playback going from there when it was running; `refused`
// says why the position stays where it is.
template <typename Step> void MovePlay(CAudioLog& log, Step step, const char* refused) {
    // Noted before the step, since a running playback is stopped and started again afterwards to
    // drop the buffers queued from the old position. A step that fails is refused with the running
    // playback left alone.
    const bool playing = log.m_playState == AUDIO_PLAY_PLAYING;
    if (!log.m_file.IsOpen()) {
        log.Refuse("No recording file is open");
        return;
    }
    if (step() != AUDIO_FILE_OK) {
        log.Refuse(refused);
        return;
    }
    log.m_programMove = 1;
    if (playing) {
        log.OnStopButton();
        log.OnPlayButton();
    }
    log.UpdatePosition();
    log.m_programMove = 0;
}
} // namespace

void CAudioLog::OnRewindButton() {
    MovePlay(
        *this,
        [&] {
            // An empty list has no front, so the error is answered here and MovePlay shows the
            // refusal.
            return m_file.SegmentPositions().empty() ? int(AUDIO_FILE_E_POSITION)
                                                     : m_file.SeekSegment(m_file.SegmentPositions().front());
        },
        "The recording file holds no segments");
}

void CAudioLog::OnForwardButton() {
    MovePlay(
        *this, [&] { return m_file.NextSegment(); }, "The last segment of the file is reached");
}

void CAudioLog::OnBackButton() {
    MovePlay(
        *this, [&] { return m_file.PreviousSegment(); }, "The first segment of the file is reached");
}

void CAudioLog::OnEndButton() {
    MovePlay(
        *this,
        [&] {
            return m_file.SegmentPositions().empty() ? int(AUDIO_FILE_E_POSITION)
                                                     : m_file.SeekSegment(m_file.SegmentPositions().back());
        },
        "The recording file holds no segments");
}

void CAudioLog::Skip() {
    m_skip = 1;
    m_skipDone = 0;
    if (m_mode == AUDIO_MODE_PLAY) {
        const bool playing = m_playState == AUDIO_PLAY_PLAYING;
        // Drops what is queued, so the rest of the skipped segment is not heard.
        PlaybackFlush();
        if (m_file.NextSegment() == AUDIO_FILE_OK && playing) PlaybackPump();
    } else {
        // While recording: the rest of this transmission is not kept.
        EndSegment();
    }
    m_skipDone = 1;
    UpdateStatus();
}

void CAudioLog::OnClickSkip() {
    UpdateIndicators(AUDIO_INDICATOR_SKIP, 1);
    Skip();
}

void CAudioLog::OnClickChain() {
    m_chain = m_chain ? 0 : 1;
    UpdateIndicators(AUDIO_INDICATOR_CHAIN, m_chain);
}

BOOL CAudioLog::OnGotoSegment(DWORD position, BYTE flag) {
    (void)flag;
    // A jump from another mode switches to play, and through SetMode that ends a running recording
    // and closes its input.
    if (m_mode != AUDIO_MODE_PLAY && SetMode(AUDIO_MODE_PLAY) != AUDIO_MODE_PLAY) {
        Refuse(m_file.IsOpen() ? "Play refused: the recorder cannot change to play mode"
                               : "Play refused: no recording file is open");
        return FALSE;
    }
    PlaybackFlush();
    if (m_file.SeekSegment(position) != AUDIO_FILE_OK) {
        Refuse("Play refused: no segment of " + m_file.Title() + " begins there");
        return FALSE;
    }
    // OnPlayButton would take a paused state as a resume; set to stopped, it searches from the new
    // position and sends that segment's information.
    m_playState = AUDIO_PLAY_STOPPED;
    OnPlayButton();
    return m_playState == AUDIO_PLAY_PLAYING;
}

BOOL CAudioLog::OnGotoSegment(DWORD number, DWORD position, DWORD flag) {
    // Takes the first segment in file order that carries the number. When none does, the position
    // stays 0 and is passed on like that.
    if (position == 0) {
        // Find the segment by its number.
        for (DWORD candidate : m_file.SegmentPositions()) {
            wlseg header;
            if (m_file.ReadHeader(candidate, &header) && GetField(header, wlseg_field::Number) == number) {
                position = candidate;
                break;
            }
        }
    }
    return OnGotoSegment(position, BYTE(flag));
}
