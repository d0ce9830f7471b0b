// CAudioLog: the digital audio logger of one radio (a recorder), or a player of recordings.
//
// Audio arrives on an audio thread (a sound card's capture stream shared through CMixer, or
// a driver's wave sink on the engine's port thread); it is copied into a bounded ring and
// MM_WIM_DATA is posted to the owner window. Everything else (cutting segments, writing the
// recording file, playing it back, decoding) runs on the UI thread when the owner window
// routes the MM_* messages to ProcessWIMData, ProcessWOMDone, ProcessWIMClose and
// ProcessWOMClose.
//
//   CAudioLog log("Radio1_AudioRecorder", "Radio1");
//   log.m_hOwner = window;                  // before Create
//   log.Create(window, 0);                  // FALSE: no sound card
//   log.ProcessRequest(2, &record, GetLongTimeNow());   // a transmission begins
//   log.ProcessRequest(1, &record, GetLongTimeNow());   // and ends
//
// Settings live in the application profile under the section given at construction.
// The program-wide master mute leaves every monitor output silent while it is on.
#pragma once

#include "dravik/audio_device.h"
#include "dravik/audio_file.h"
#include "win/types.h"

#include <engine/scan_api.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Roles, modes, states and play states, with the values the windows read.
inline constexpr BYTE AUDIO_ROLE_RECORDER = 1;
inline constexpr BYTE AUDIO_ROLE_LIVE = 2;
inline constexpr BYTE AUDIO_MODE_OFF = 0;
inline constexpr BYTE AUDIO_MODE_RECORD = 1;
inline constexpr BYTE AUDIO_MODE_PLAY = 2;
inline constexpr BYTE AUDIO_STATE_IDLE = 0;
inline constexpr BYTE AUDIO_STATE_PAUSED = 1;
inline constexpr BYTE AUDIO_STATE_SOUND_WAIT = 2;
inline constexpr BYTE AUDIO_STATE_DSP = 3;
inline constexpr BYTE AUDIO_STATE_MONITORING = 4;
inline constexpr BYTE AUDIO_STATE_RECORDING = 5;
inline constexpr BYTE AUDIO_PLAY_STOPPED = 0;
inline constexpr BYTE AUDIO_PLAY_PAUSED = 1;
inline constexpr BYTE AUDIO_PLAY_PLAYING = 2;
inline constexpr BYTE AUDIO_PLAY_HELD = 6;

// Indicator codes of UpdateIndicators.
inline constexpr int AUDIO_INDICATOR_SKIP = 0;
inline constexpr int AUDIO_INDICATOR_MUTE = 1;
inline constexpr int AUDIO_INDICATOR_CHAIN = 2;
inline constexpr int AUDIO_INDICATOR_CLEAR_POSITION = 3;
inline constexpr int AUDIO_INDICATOR_FILE_STATUS = 4;
inline constexpr int AUDIO_INDICATOR_SEGMENT_LAMP = 5;
inline constexpr int AUDIO_INDICATOR_STATUS_LAMP = 6;
inline constexpr int AUDIO_INDICATOR_VOLUME = 9;
inline constexpr int AUDIO_INDICATOR_INVERT_FREQUENCY = 10;
inline constexpr int AUDIO_INDICATOR_INVERT_MODE = 11;

// A bounded byte ring between an audio thread and the UI thread: a full ring drops the new
// bytes and counts them, it never blocks the producer.
class AudioRing {
public:
    explicit AudioRing(std::size_t capacity) : buffer_(capacity) {}
    // Answers the bytes taken (all or none).
    std::size_t Push(const BYTE* data, std::size_t length);
    std::size_t Pop(BYTE* data, std::size_t length);
    std::size_t Size() const;
    void Clear();
    std::uint64_t Dropped() const { return dropped_; }

private:
    mutable std::mutex mutex_;
    std::vector<BYTE> buffer_;
    std::size_t head_ = 0, size_ = 0;
    std::atomic<std::uint64_t> dropped_{0};
};

class CAudioLog {
public:
    CAudioLog(std::string section, std::string deviceName);
    virtual ~CAudioLog();
    CAudioLog(const CAudioLog&) = delete;
    CAudioLog& operator=(const CAudioLog&) = delete;

    // ---- Program-wide ----
    // 1 mutes every monitor output, 0 lets them sound again.
    static void MasterMute(int mute) { al_monitor_master_mute = mute ? 1 : 0; }
    static int IsMasterMuted() { return al_monitor_master_mute; }
    static inline std::atomic<int> al_monitor_master_mute{0};
    // Every recorder and player, in creation order (UI thread).
    static std::vector<CAudioLog*> al_list;

    // Hooks the windows fill: the file chooser (answers the chosen path, empty when cancelled),
    // the settings dialog (answers TRUE when the settings were changed) and the refusals' reason.
    static inline std::function<std::string(CAudioLog&, const std::string& current)> s_chooseFile;
    static inline std::function<BOOL(CAudioLog&)> s_settingsDialog;
    // How a refused operation tells the operator why (the window layer beeps and shows it in the
    // main window's status bar); without it, a beep alone.
    static inline std::function<void(const std::string& reason)> s_refusal;
    void Refuse(const std::string& reason);

    // ---- Callbacks (the windows override them; the base versions are the defaults) ----
    virtual void UpdateStatus() {}
    virtual void UpdateSegment(const std::string& path, const wlseg* header, DWORD value);
    virtual void UpdatePosition() {}
    virtual void UpdateTime(DWORD time, int value) { (void)time, (void)value; }
    virtual void UpdateInfo(const dal* record, const char* text) { (void)record, (void)text; }
    virtual void UpdateIndicators(int code, int value) { (void)code, (void)value; }
    virtual void UpdateAnnotation(const wlseg* header) { (void)header; }
    virtual void UpdateVUMeter(double level, double second) { (void)level, (void)second; }
    // The next segment has the frequency and ID of the playing one.
    virtual BOOL ChainMatch();
    virtual void CloseOwner() {}

    // ---- Life ----
    // FALSE without a sound card line (the windows then say "No sound card was detected").
    virtual BOOL Create(HWND parent, DWORD value);
    virtual void SetRole(int role);
    // 0 off, 1 record (or live), 2 play; -1 when refused.
    virtual int SetMode(int mode);
    virtual void Enable();
    virtual void Disable();
    virtual void Reset();
    // Reads the recorder's section (file, segment control, cut limit, threshold, free space,
    // sample rate).
    virtual void SetupRecordSettings();
    virtual void Settings();

    // ---- Signal processing ----
    // 0 off, 1 normal, 2 flat (high-pass and de-emphasis).
    virtual void DSPRole(int role);
    // Spectrum inversion by m_invertMode: 0 off, 1 each segment's Invert, 2 always.
    virtual void DSPInvertSetup();
    // Decoders that hear the recorder's input (the sound-card tone reader).
    virtual void DSPAttachInterDecoder(class CWaveToneDecoder* decoder);
    virtual void DSPDetachInterDecoder(class CWaveToneDecoder* decoder);
    // One step of the automatic level control over a block of 16-bit samples.
    virtual void AutoGainControl(std::int16_t* samples, std::size_t count);
    // The input's automatic gain control: on (`enable` non-zero) it aims the input's peaks at
    // `level` (1..32767 on the 16-bit sample scale) before the meter, the decoders and the file
    // hear it; off, the input passes as it arrives.
    virtual void AutoGainControl(int enable, int level);

    // ---- Monitor and output ----
    virtual void Volume(double volume);
    virtual void Mute(int mute);
    // Mutes (or unmutes) every other recorder.
    virtual void MutePeers(int mute);
    // Whether another recorder is open, whose sound MutePeers would mute.
    bool HasPeers() const;
    virtual void ChangeMonitorOutputLine(int line);

    // ---- Segments ----
    // 2 opens a recorded segment, 8 a monitor-only one, 1 closes, 4 rewrites the
    // description, 5 records the open monitor-only segment from now on.
    virtual int ProcessRequest(int code, const dal* record, std::uint64_t time);
    // 6 while the engine steps (audio is not recorded), 1 after.
    virtual void ProcessSpecial(int code);
    // Writes the audio waiting in the ring into the open segment now.
    virtual void AnticipateNewChannel(DWORD frequency);
    // Sets the mark of the segment at `position` (0: the open or playing one).
    virtual BOOL MarkNow(DWORD position);
    // The windows' 100 ms timer.
    virtual void OnTimerTick();
    // Nothing for the tick to do more often than once a second: the recorder idles (it neither
    // monitors, waits for sound nor records), nothing plays, is written, heard or waiting in the
    // inlet. A window may tick that slowly meanwhile, and quickly again from the status report
    // that ends it.
    bool TickQuiet() const;

    // ---- Transport ----
    virtual void OnPlayButton();
    virtual void OnPauseButton();
    virtual void OnStopButton();
    virtual void OnRewindButton();
    virtual void OnForwardButton();
    virtual void OnBackButton();
    virtual void OnEndButton();
    virtual void Skip();
    virtual void OnClickSkip();
    virtual void OnClickChain();
    virtual BOOL OnGotoSegment(DWORD position, BYTE flag);
    virtual BOOL OnGotoSegment(DWORD number, DWORD position, DWORD flag);
    BOOL IsPlaying() const { return m_playState == AUDIO_PLAY_PLAYING; }
    // The playback output (null while closed): the windows pause it to hold playback for
    // positioning; once the play state is 2 again the next timer tick lets it run.
    AudioStream* OutputStream() { return m_output.get(); }

    // ---- Files ----
    virtual void OnFileButton();
    // A file per day in the recordings folder; nothing is ever deleted.
    virtual void OnAutoFileButton();
    virtual void OnFileErase();
    virtual void OnFileZeroize();
    // Makes `path` the recording file (written to the section's RecordingFile).
    BOOL SetFile(const std::string& path);

    // ---- Wave-device messages, routed by the owner window ----
    LRESULT ProcessWIMData(WPARAM wParam, LPARAM lParam);
    LRESULT ProcessWOMDone(WPARAM wParam, LPARAM lParam);
    LRESULT ProcessWIMClose(WPARAM wParam, LPARAM lParam);
    LRESULT ProcessWOMClose(WPARAM wParam, LPARAM lParam);
    // The four above by message number; FALSE for any other message.
    BOOL RouteWaveMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

    // The engine's wave sink (scan_wave_callback): `context` is the CAudioLog. Runs on the
    // port thread under engine_mutex: it only copies and posts.
    static void DriverWaveInterface(void* context, const std::uint8_t* data, std::uint32_t length,
                                    std::uint32_t value, std::uint32_t bits, std::uint32_t format);

    // ---- State the windows read and write ----
    std::string m_keyName; // the profile section
    std::string m_title;   // the device name
    HWND m_hOwner = 0;
    BYTE m_role = 0;
    BYTE m_mode = AUDIO_MODE_OFF;
    BYTE m_state = AUDIO_STATE_IDLE;
    BYTE m_recordHold = 0;
    BYTE m_playState = AUDIO_PLAY_STOPPED;
    BYTE m_inhibit = 0; // set while playing back or disabled: no logging
    BYTE m_remoteRecord = 0;
    BYTE m_activity = 0;           // non-zero while audio is being recorded or monitored
    DWORD m_activityTick = 0;      // when the activity last rose
    double m_inputLevel = 0.0;     // the last period's peak, 0..1
    double m_autoInputLevel = 1.0; // the automatic level control's gain
    BYTE m_inputGainControl = 0;   // the input's automatic gain control
    int m_inputGainLevel = 0;      // and the peak level it aims at
    double m_inputGain = 1.0;      // and its gain now
    double m_volume = 1.0;
    BYTE m_mute = 0;
    int m_audioInput = -1;
    int m_audioOutput = -1;
    int m_audioMonitor = -4;
    int m_monitorOutputLine = -4;                 // the monitor line in use
    std::array<DWORD, 2> m_driverFormat{8000, 8}; // sample rate, bits of the driver's audio
    BYTE m_driverFed = 0;
    float m_invertFrequency = 0.0f;
    BYTE m_invertMode = 0;
    BYTE m_recordAutoLevel = 0;
    BYTE m_playbackAutoLevel = 0;
    BYTE m_dspRole = 1;
    BYTE m_skip = 0;     // a skip was asked for
    BYTE m_skipDone = 0; // and has been done
    BYTE m_chain = 0;
    std::array<BYTE, 2> m_diskSpace{0, 0}; // {1, 2}: recording stopped for lack of space
    DWORD m_referenceTime = 0;
    BYTE m_programMove = 0; // the windows move controls themselves: no seek
    WORD m_dalValue = 0;    // copied to dal + 28
    BYTE m_autoFile = 0;
    BYTE m_stepping = 0;                                     // ProcessSpecial(6) .. (1)
    std::deque<std::pair<std::uint32_t, DWORD>> m_playQueue; // (tag, segment position) of queued buffers

    // The current segment as the views that describe receptions keep it.
    dal m_segmentDal{};
    DWORD m_segmentChannelId = 0;
    DWORD m_segmentTag = 0;
    BYTE m_segmentRunning = 0;

    // Settings.
    DWORD m_cutLimit = 300;   // seconds
    DWORD m_threshold = 1000; // 16-bit peak for sound-activated writing
    DWORD m_minimumFreeMB = 100;
    DWORD m_sampleRate = 8000;

    CAudioFile* File() { return &m_file; }
    CAudioFile m_file;
    std::uint64_t DroppedBytes() const { return m_inlet->ring.Dropped(); }
    std::uint64_t ClosedStreams() const { return m_closedStreams; }

protected:
    void RecordFeed(const BYTE* data, DWORD length);
    void MonitorFeed(const BYTE* data, DWORD length);
    void PlaybackPump();
    void PlaybackFlush();
    void StartSegment(const dal& record, bool recorded);
    void EndSegment();
    void RecordNewCut();
    void DiskSpaceCheck();
    void AutoFileCheck();
    void OpenInput();
    void CloseInput();
    void CloseOutputs();
    bool EnsureFile(const WAVEFORMATEX& format);
    void NotifySegment(const wlseg* header, bool added);
    bool OpenPlayback();
    bool SegmentWanted(const wlseg& header);
    WAVEFORMATEX SourceFormat() const;
    // Output processing of a block (volume, mute, DSP) into `out`.
    void ProcessOutput(const BYTE* data, DWORD length, const WAVEFORMATEX& format, std::vector<BYTE>& out,
                       bool monitor);
    std::string AutoFilePath() const;

    // What the audio threads reach: shared with their callbacks, so a late callback never
    // meets a recorder that is gone.
    struct Inlet {
        AudioRing ring{1 << 18};
        std::atomic<HWND> owner{0};
        std::atomic<bool> dataPosted{false};
        std::atomic<DWORD> driverRate{8000};
        std::atomic<DWORD> driverBits{8};
        std::atomic<bool> driverSeen{false};
        void PostData();
    };
    std::shared_ptr<Inlet> m_inlet = std::make_shared<Inlet>();
    std::atomic<std::uint64_t> m_closedStreams{0};
    int m_captureSubscription = 0;
    WAVEFORMATEX m_captureFormat{};
    std::unique_ptr<AudioStream> m_output;  // playback of recordings
    std::unique_ptr<AudioStream> m_monitor; // live monitor
    WAVEFORMATEX m_monitorFormat{};
    std::uint32_t m_nextTag = 1;
    BOOL m_created = FALSE;
    bool m_monitorOnly = false;
    bool m_deferredStart = false; // a recorded segment waits for the driver's first audio
    dal m_pendingDal{};
    DWORD m_segmentStartTick = 0;
    DWORD m_segmentFrequency = 0;
    DWORD m_lastDiskCheck = 0;
    std::string m_autoFileDay;
    BYTE m_fileStatus = 0;
    // Signal processing state.
    struct Filter {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
        double Run(double x);
    };
    Filter m_highPass, m_deEmphasis, m_invertLowPass;
    double m_invertPhase = 0.0;
    double m_invertActiveFrequency = 0.0;
    DWORD m_dspRate = 0;
    std::vector<class CWaveToneDecoder*> m_decoders;
};
