// The roles of the panes and bars a radio window holds. The window finds a pane as it makes it
// (by run-time class for the tabs), keeps it under its role and hands out only the role; a pane class
// the window names must implement its role, which the class check proves (radio_module.cpp).
// What other folders bring that is no pane sits in the window's service registry at the end.
#pragma once

#include "win/types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CAudioLog;
class CAudioRec;
class CMiniStatusBar;
class CRadioFrame;
class CRosterDoc;
class CTabViewContainer;
class CWnd;
class DRMBase;
class Log;
class Object;
class Radio;
class Rig;
class Root;
struct CCreateContext;
struct device;
struct scan_dtmf_record;
struct scan_engine;
struct scan_event_record;
struct scan_history_record;
struct scan_vfo_record;

// The "Scan List" tab (CScanListView and the views derived from it, the "EZ Search" tab's too).
class CScanListPane {
public:
    static constexpr const char* kRoleName = "CScanListPane";
    virtual ~CScanListPane() = default;
    virtual void LearnRig(Rig* rig, Radio* radio) = 0;
    // Select Scan List or, with `newFile`, New Scan List: non-zero when a file was chosen.
    virtual int ChooseListFile(bool newFile) = 0;
    // Shows the window's list again (the roster tab re-runs its initial update).
    virtual void ShowListAgain() = 0;
    // Only group files may be the list's entries (the traffic analyzer's tab).
    virtual void OfferGroupsOnly() = 0;
    // Insert a row after (27137) or before (27138), cut, copy or paste the selection.
    virtual void EditRows(UINT command) = 0;
    // Stores the tuned channel in the selected entry or, with `storeAsNew`, as a new one.
    virtual void StoreTunedChannel(const scan_vfo_record* vfo, const char* tag, BYTE storeAsNew) = 0;
    virtual void OpenListFile(const std::string& path) = 0;
    // The radio view's "Channel" button: the object's row is selected.
    virtual void ShowObject(Object* object) = 0;
    // The trunk trackers' keys: the object's row is shown, or drawn again after its flags changed.
    virtual void LocateObject(Object* object) = 0;
    virtual void RefreshObject(Object* object) = 0;
    // A scanner-side setting of a DMA profile's item (object, op, value): false when the pane
    // keeps no DMA profile; otherwise `answer` is 0 done, 1 the scanner is busy, -1 refused.
    virtual bool RemoteItemOperation(Object* object, BYTE op, BYTE value, int* answer) = 0;
};

// The "Scan List" tab of a scanner kept by DMA profile (CScanListDMAView), which its trunk
// tracker reads and sets.
class CDmaProfilePane {
public:
    static constexpr const char* kRoleName = "CDmaProfilePane";
    virtual ~CDmaProfilePane() = default;
    // The loaded profile (null: none).
    virtual Root* Profile() const = 0;
    // The object a hit names; `systemName` becomes the owning system's name when the hit named
    // a site of it.
    virtual DRMBase* FindProfileObject(std::string& itemName, std::string& groupName,
                                       std::string& systemName) = 0;
    virtual void ToggleAttenuator(DRMBase* object) = 0;
    virtual void ToggleLockout(DRMBase* object) = 0;
    virtual void SetLockoutFromScanner(DRMBase* object, BOOL locked) = 0;
};

// The "EZ Search" tab (CEZSearchView): a hit on one of its ranges.
class CEzSearchPane {
public:
    static constexpr const char* kRoleName = "CEzSearchPane";
    virtual ~CEzSearchPane() = default;
    virtual void OnHitLogged(Log* entry, Object* channel) = 0;
};

// The "History" tab (CEnhancedLogView).
class CHistoryPane {
public:
    static constexpr const char* kRoleName = "CHistoryPane";
    virtual ~CHistoryPane() = default;
    // The rig's name titles the journal; its columns are kept under `section`.
    virtual void LearnJournal(const std::string& name, const std::string& section) = 0;
    virtual void AddHit(Log* entry, Rig* rig) = 0;
    virtual void ClearHistory() = 0;
};

// The "Trunking Data Analyzer" tab (CTDAView).
class CTrunkAnalyzerPane {
public:
    static constexpr const char* kRoleName = "CTrunkAnalyzerPane";
    virtual ~CTrunkAnalyzerPane() = default;
    // The channel the rig is on (null: none).
    virtual void SetChannelState(Rig* rig, const scan_vfo_record* channel) = 0;
    virtual void OnTrunkData(const scan_event_record& record) = 0;
};

// The "Audio Recorder" tab (CAudioView), made by the recorder service below.
class CRecorderPane {
public:
    virtual ~CRecorderPane() = default;
    virtual CWnd* PaneWindow() = 0;
    virtual CAudioRec* Recorder() = 0;
    // Mute (26015), mute peers (26049) and 28730, which the pane ignores.
    virtual void OnRecorderCommand(UINT command) = 0;
};

// The "Audio Index" tab (CDALView): the recordings of the window's recorder.
class CAudioIndexPane {
public:
    static constexpr const char* kRoleName = "CAudioIndexPane";
    virtual ~CAudioIndexPane() = default;
    virtual void Bind(CAudioLog* recorder, CTabViewContainer* container) = 0;
};

// The "Multi-Radio" tab (CSearchSlaveView).
class CSearchSlavePane {
public:
    static constexpr const char* kRoleName = "CSearchSlavePane";
    virtual ~CSearchSlavePane() = default;
    // The engine's hit list changed: the queue is rebuilt at the pane's next tick.
    virtual void OnHitListChanged() = 0;
};

// The "VFO" tab (CVFOView).
class CVfoPane {
public:
    static constexpr const char* kRoleName = "CVfoPane";
    virtual ~CVfoPane() = default;
    // Manual tuning ends the pane's VFO scan.
    virtual void StopVfoScan() = 0;
};

// The mini status window (CMiniStatus).
class CMiniStatusPane {
public:
    virtual ~CMiniStatusPane() = default;
    virtual void ShowFrequency(DWORD hz) = 0;
    virtual void UpdateStatus(const char* text, scan_engine* engine, device* dev, Rig* rig,
                              BYTE activity) = 0;
    virtual void ShowAudioLevel(int level) = 0;
    // The radio does not run: the window says why (`caption`, as the panel's caption line says
    // it) under the radio's name, on the frequency the panel shows, with its lamps out.
    virtual void ShowRadioGone(Rig* rig, const char* caption, DWORD hz) = 0;
    // The bar the trunk trackers mirror their lines and lamps onto.
    virtual CMiniStatusBar& Bar() = 0;
};

// The decoder bar under the radio view (CDecoderBar and its tone bars).
class CDecoderBarPane {
public:
    virtual ~CDecoderBarPane() = default;
    virtual void UpdateFromStatus(scan_engine* engine, device* dev) = 0;
    virtual void AddDecoderText(scan_dtmf_record* record) = 0;
};

// The scan logger of one radio window (its rig's history log), which the window owns: made as
// the window starts, ticked by its timer, and gone with it.
class CScanLogger {
public:
    virtual ~CScanLogger() = default;
    virtual void Tick() = 0;
    // One hit into the log.
    virtual void LogHit(const std::string& text, Rig* rig, const scan_history_record& record,
                        const std::string& name) = 0;
    // The log's "Log Settings".
    virtual void OpenSettings() = 0;
};

// The services other folders bring to the radio window, which are no panes. Each is filled as
// its folder installs, and the class check fails while one is empty in the program; a test may
// put its own in place and must put the installed one back.
struct RadioServices {
    // Makes the scan logger of a window on `rig`, titled "%s Scan Logging" after the rig's name.
    std::function<std::unique_ptr<CScanLogger>(Rig* rig)> makeScanLogger;
    // Reads the radio's memory into the window's scan list (radio object, rig, document). True
    // when the entry's file now holds what was read; false when the list is as it was (the
    // upload cancelled, stopped or not saved).
    std::function<bool(Object* radio, Rig* rig, CRosterDoc* document, CRadioFrame& frame)> uploadMemory;
    // Makes the "Audio Recorder" tab's pane as child 1 of the frame's tab container; null when
    // it could not be made.
    std::function<CRecorderPane*(CRadioFrame& frame, const std::string& section, const std::string& title,
                                 UINT form, CCreateContext* context)>
        makeRecorder;
};
// The program's one registry.
RadioServices& TheRadioServices();
