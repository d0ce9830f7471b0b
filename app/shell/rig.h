// Rig: the program's object for one configured radio. Every window that touches the radio
// reaches Engine through its rig, and the rig decides which of the attached windows (the
// owner) drives the radio at a time.
#pragma once

#include "dravik/radio.h"
#include "engine/scan_api.h"
#include "mfc/gdi.h"
#include "shell/resource.h"
#include "win/messages.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CWnd;
class CAudioRec;
class CMultiDocTemplate;

// Sent to the owner's notify window after the radio description took a new device status.
inline constexpr UINT WM_RIG_STATUS_REFRESH = 0x7F17;
// The owner's commands that pause and resume its scanning when ownership moves.
inline constexpr UINT ID_PAUSE_SCANNING = 27037;
inline constexpr UINT ID_RESUME_SCANNING = 27038;

inline constexpr int kRigWindowSlots = 10;
inline constexpr std::size_t kMaxRigs = 10;

class Rig {
public:
    Rig(const char* section, int index, Radio* radio);
    ~Rig();
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    void GetName(std::string& out) const { out = name; }
    std::string* GetTitle() const { return new std::string(name); }

    BOOL IsEngineOpen() const { return engine != 0; }
    BOOL IsOpen() const { return IsEngineOpen() || device != 0; }
    BOOL IsOpenFor(CWnd* window) const { return IsOpen() && (!window || window == activeWindow); }
    BOOL IsEngineOpenFor(CWnd* window) const {
        return IsOpen() && IsEngineOpen() && (!window || window == activeWindow);
    }
    BOOL IsToneEngineOpenFor(CWnd* window) const {
        return IsOpen() && toneReader && toneDevice != 0 && (!window || window == activeWindow);
    }
    BOOL IsRemote() const { return remoteKind != 0; }
    // Why a window that is not the rig's active owner cannot use it: the reason shown beside
    // the refusal's beep, naming the owner's kind ("SIMVHF-1 is in use by its radio window",
    // "... by the RF Band Scope", "... is not open"). While AttachWindow pauses the old owner,
    // the window taking the rig is named.
    std::string BusyReason() const;
    // Why AttachWindow(tag, window) refuses ("SIMVHF-1 is in use by the RF Spectrum Analyzer"
    // when a window of that kind holds it); empty when it would attach.
    std::string RefusalReason(int tag, const CWnd* window) const;
    bool IsAttached(const CWnd* window) const;
    // The window of kind `tag` attached to the rig (a rig has at most one of each kind).
    CWnd* AttachedWindow(int tag) const;
    // A command that would open a window on the rig and opens none, as a window holds the rig:
    // a box titled `caption` names the holder.
    void RefuseInUse(const std::string& caption) const;
    // A radio window asked for on this rig (Radio Control, a scan list opened in any way): the
    // rig's radio window, when it has one, comes to the front; a window of another kind holding
    // the rig is named in a box titled `caption`. True when answered so, and no window is to
    // be made; false when the rig is free for a radio window.
    bool ShowRadioWindowOrHolder(const std::string& caption) const;

    // ---- Window ownership ----
    // 0: attached and now the owner; 1: refused (a window of the same kind holds the rig, or
    // every slot is taken).
    int AttachWindow(int tag, CWnd* window);
    int DetachWindow(CWnd* window, int flag = 0);
    // Whether the resume `window` is running is the one the rig posted it on giving it the rig
    // back (DetachWindow); answered once.
    bool TakeReturn(const CWnd* window);
    // While another window takes the rig and its old owner is told to pause.
    bool BeingTaken() const { return takingTag_ != 0; }
    uint32_t SetDeviceWindow(CWnd* window);

    // ---- Engines ----
    // The engine handle, or Engine's failure status (bit 15 set).
    uint32_t CreateEngine(const scan_program* program, CWnd* window);
    uint32_t CreateToneEngine(const scan_program* program, CWnd* window);
    int RefreshActive();

    uint32_t EngineCommand(engine_command_block* block);
    // The same with a block of these fields (the rest zero).
    uint32_t EngineCommand(BYTE op, BYTE argument = 0, int32_t id = 0, int32_t value = 0, uint16_t index = 0);
    uint32_t EngineStatus(scan_engine* buffer);
    // The running program as the scan has changed it: a copy (the engine record holds only a
    // handle to it); empty when the engine has none.
    std::vector<uint8_t> CopyEngineProgram() const;
    uint32_t ReloadEngine(const scan_program* program);
    // Non-zero when the rig cannot scan a program stamped with `mode` (a program's tick byte).
    // Every rig of this version takes every program.
    BYTE RejectsScanMode(BYTE /*mode*/) const { return 0; }
    void DestroyEngine();
    uint32_t GetDtmf(scan_dtmf_record* buffer);
    uint32_t GetHistory(scan_history_record* buffer);
    void JoinEngine(Rig* other);

    // ---- Devices ----
    // The new device handle, or Engine's failure status (bit 15 set).
    uint32_t OpenDevice(CWnd* window);
    uint32_t CloseDevice();
    uint32_t DeviceStop();
    uint32_t DeviceWaveInterface(scan_wave_callback callback, void* recorder);
    uint32_t DeviceWait();
    void DeviceBreak();
    uint32_t DeviceStatus(::device* buffer);
    // Whether the open device lost its port (the cable was pulled, the adapter went): Engine
    // keeps it so until the device is opened anew.
    bool PortLost();
    uint32_t VfoFastWrite(scan_vfo_record* record);
    uint32_t StoreVfoRecord(const scan_vfo_record* record);
    uint32_t DeviceControl(BYTE value);
    void Monitor(scan_vfo_record* record);
    uint32_t MemWrite(scan_vfo_record* record);
    uint32_t MemRead(scan_vfo_record* record);
    uint32_t MemToVfo(scan_vfo_record* record);
    uint32_t SetVolume(uint32_t value);
    uint32_t SetSquelch(uint32_t value);
    uint32_t SetVsc(uint32_t value);
    uint32_t GetVolume();
    uint32_t GetSquelch();
    uint32_t PreUpload(void* p);
    uint32_t PostUpload(void* p);
    uint32_t PreDownload(void* p);
    uint32_t PostDownload(void* p);
    uint32_t GetBankName(scan_vfo_record* p);
    uint32_t SetBankName(void* p);
    uint32_t CloneImageRead(void* buffer);
    uint32_t CloneImageWrite(void* buffer);
    uint32_t RawCommand(void* p);
    uint32_t DeviceExtData(void* p);
    void Spectrum(scan_vfo_record* record);
    uint32_t SpanGetData(scan_event_record* buffer);
    void TrunkWatch(scan_vfo_record* record);
    uint32_t TrunkData(scan_event_record* p);
    uint32_t ScopeControl(scan_vfo_record* record);
    uint32_t SpanGetBlock(span_block* buffer, uint32_t index);
    uint32_t SpanGetBlockSize(uint32_t index);

    // ---- Audio recorder (rig_audio.cpp) ----
    CAudioRec* GetAudioLog() const { return audioLog; }
    // Binds the recorder and routes the radio's lines to it; a rig that already has one keeps
    // it and answers it (the frame argument is not used).
    CAudioRec* BindAudioLog(CWnd* frame, CAudioRec* recorder);
    // The recorder's activity byte; 1 without a recorder.
    BYTE AudioLogQuery();
    // Hands the radio's status to the recorder, with the caller's flag byte (1 when the rig is
    // closed). The tagged form builds the status record from a 16-character tag.
    void LogStatusTagged(const char* tag, BYTE flag);
    // `fresh`: the engine's status the caller has just read, which the recorder takes instead of
    // a copy read again (a copy of the whole engine, once a second per window).
    void LogStatus(const dal* record, BYTE flag, const scan_engine* fresh = nullptr);
    // Tells the recorder whether the engine is stepping (its audio is not recorded then).
    void SetAudioLogMode(int unused, int flag);

    // ---- Scan lists (rig_scan_lists.cpp) ----
    // Builds and stores the radio's first scan list; `description` (may be null) receives one
    // line per file made. Answers 0, or the status of the first file that could not be
    // written, when `failure` (may be null) says which and why; the list is then not stored.
    int CreateEzSearchList(std::string* description, std::string* failure = nullptr);
    // 0 when the scan list at `path` is usable (an empty path is the radio window's own list,
    // written back absolute), else 1.
    int OpenScanList(int tag, std::string& path);
    // 0 when usable, else the number of the failed check; `fault` (may be null) then names the
    // file at fault and why.
    int CheckScanList(int tag, const std::string& path, std::string* fault = nullptr);
    // Why the radio window cannot scan the radio's own list: the file at fault and the cause
    // ("" when the list is usable, or when the radio has none yet).
    std::string ScanListFault();

    // ---- Calibration (calibrate.cpp) ----
    void RunCalibration();
    void LoadCalibration();
    // FALSE (after telling the operator) when the file could not be written.
    BOOL SaveCalibration();
    int16_t CalibratedSignal(BYTE raw, int value);
    std::string CalibrationPath() const;

    // The rig's name as the start of a file name in the documents folder: path separators and
    // ".." are taken out, so no name reaches another folder.
    std::string FileStem() const;

    // ---- Windows ----
    // Opens the file that windows of this kind last used with this radio (the profile key
    // `profileKey` of the rig's section; by default "<name><extension>" in the documents
    // folder), or a new window when it does not exist. 1 (after a beep) while the rig's engine
    // runs or without a template; else 0.
    int OpenDocument(const char* extension, const char* profileKey, UINT id, CMultiDocTemplate* docTemplate);

    // ---- Members ----
    Radio* radio = nullptr;
    Decoder* toneReader = nullptr;
    ::device deviceStatus{};
    scan_engine engineStatus{};
    std::string name;
    std::string toneReaderSection;
    std::string profileSection;
    scan_vfo_record SpanParm{};
    scan_vfo_record ScopeParm{};
    scan_vfo_record currentRecord{};
    uint32_t templateId = 0;
    int32_t AudioInput = -1;
    int32_t AudioOutput = -1;
    int32_t AudioMonitor = -4;
    int32_t AudioDSPRole = 1;
    uint32_t SetupWizard = 1;
    uint32_t wizardRun = 0;
    BYTE calibrated = 0;
    BYTE engineMode = 0;
    BYTE browseOnly = 0;
    BYTE ViewType = 1;
    HICON icon = nullptr;
    CWnd* activeWindow = nullptr;
    std::array<CWnd*, kRigWindowSlots> windows{};
    std::array<CWnd*, kRigWindowSlots> previousOwners{};
    std::array<CWnd*, kRigWindowSlots> notifyWindows{};
    CAudioRec* audioLog = nullptr;
    int32_t activeTag = 0;
    std::array<int32_t, kRigWindowSlots> tags{};
    BYTE index = 0;
    BYTE Option2 = 0;
    BYTE Option3 = 0;
    uint32_t remoteKind = 0;
    uint16_t device = 0;
    uint16_t toneDevice = 0;
    uint16_t engine = 0;
    std::array<int16_t, 256> calibration{};

private:
    // The handles of the windows in the slots, taken when they attach: a window may be
    // destroyed while attached, and only its handle can tell.
    std::array<HWND, kRigWindowSlots> windowHandles_{};
    std::array<HWND, kRigWindowSlots> notifyHandles_{};
    std::array<HWND, kRigWindowSlots> previousHandles_{};
    HWND activeHandle_ = 0;
    // The kind of the window taking the rig while its old owner is being paused.
    int takingTag_ = 0;
    // The window the rig went back to and was posted a resume, until that resume runs.
    HWND returnedTo_ = 0;

    void LoadParm(const char* value, scan_vfo_record* record);
    void LocateUsbAudio();
    void FindToneReader();
    void SaveParm(const char* value, const scan_vfo_record& record);
    // Takes a new engine's handles (or a failed creation's status).
    uint32_t TakeEngine(uint32_t result);
    // Direct digital audio: the driver feeds the bound recorder itself.
    void HandDriverAudio();
    void HandToneReaderAudio();
};

// Called when a recorder goes away: the rig that holds it lets it go and frees its mixer line.
void UnbindAudioLog(CAudioRec* recorder);

// A name made safe as part of a file name (see Rig::FileStem).
std::string SafeFileName(const std::string& name);

// The rigs in the order they were built.
std::vector<Rig*>& RigList();
void DeleteAllRigs();
void DeleteConfiguredRigs();
