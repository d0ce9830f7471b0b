// The decoder bars of a radio window whose rig has a tone reader: CDecoderBar (the common
// base), CToneBar (the reader's name, the last decoded ID, a lamp captioned with its kind and,
// for some readers, the rolling DTMF text) and CWaveToneBar (a tone bar that also decodes the
// recorder's audio for the sound-card readers). CIDDisplay, the LCD matrix that writes a
// 12-byte decoded ID as text, serves them and the mini status window.
#pragma once

#include "radio/radio_panes.h"

#include "dravik/wave_tone_decoder.h"
#include "engine/scan_records.h"
#include "instruments/instrument_ctrl.h"
#include "radio/device_frame.h"

#include <mutex>
#include <optional>
#include <string>

class CAudioLog;
class CRadioFrame;
class Decoder;

class CIDDisplay : public CiLCDMatrixX {
    DECLARE_DYNCREATE(CIDDisplay)
public:
    CIDDisplay() = default;
    // Shows the ID (null: nothing); does nothing without a window.
    void ShowId(const scan_id_record* id);
    // The text of an ID on a display of `columns` columns.
    static std::string IdText(const scan_id_record* id, long columns);
};

inline constexpr UINT IDD_TONE_BAR = 27386;
inline constexpr UINT IDD_WAVE_TONE_BAR = 27252;

enum DecoderBarControlId : UINT {
    IDC_DB_NAME = 27587,
    IDC_DB_ID = 27488,
    IDC_DB_KIND_LAMP = 26022,
    IDC_DB_TEXT = 27593,
};

class CDecoderBar : public CRack, public CDecoderBarPane {
    DECLARE_DYNAMIC(CDecoderBar)
public:
    static constexpr UINT_PTR kTimer = 1;
    static constexpr UINT kTimerMs = 100;

    virtual int CreateBar(CWnd* parent, UINT id, UINT style);
    virtual void ConfigureForDevice() {}
    void UpdateFromStatus(scan_engine* engine, device* dev) override { (void)engine, (void)dev; }
    void AddDecoderText(scan_dtmf_record* record) override { (void)record; }

    Decoder* toneReader = nullptr; // set by the frame before creation, not owned
    CWnd* parentWindow = nullptr;

protected:
    void OnTimer(UINT_PTR id);
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    DECLARE_MESSAGE_MAP()
};

class CToneBar : public CDecoderBar {
    DECLARE_DYNAMIC(CToneBar)
public:
    void DoDataExchange(CDataExchange* dx) override;
    void ConfigureForDevice() override;
    void UpdateFromStatus(scan_engine* engine, device* dev) override;
    void AddDecoderText(scan_dtmf_record* record) override;
    virtual void ShowIdValue(const scan_id_record* id);

    CiLabelX m_name;
    CIDDisplay m_id;
    CiLedRectangleX m_kindLamp;
    CiLabelX m_text; // optional
};

// A tone bar that decodes the rig's recorder audio. The decoder asks for the rig's state while
// it works, so the bar keeps a snapshot of what it needs, refreshed on its UI timer under a
// lock; the decoder's three operations read only that snapshot.
class CWaveToneBar : public CToneBar, public CWaveToneDecoder {
    DECLARE_DYNAMIC(CWaveToneBar)
public:
    explicit CWaveToneBar(CAudioLog* recorder);
    ~CWaveToneBar() override;

    int CreateBar(CWnd* parent, UINT id, UINT style) override;
    void ReportCode(scan_vfo_record* record) override;
    BOOL IsBelowFrequencyLimit() override;
    // A copy of the current channel's data (its tuning record), or nothing.
    virtual std::optional<scan_vfo_record> GetChannelData();

    // What the decoder's operations may read.
    struct Snapshot {
        bool localRig = false;
        bool toneEngineOpen = false;
        uint16_t toneDevice = 0;
        bool haveRadio = false;
        DWORD frequencyLimit = 0;
        bool haveChannelFrequency = false;
        DWORD channelFrequency = 0;
        std::optional<scan_vfo_record> channelData;
    };
    // Takes a new snapshot (the bar's timer does this every 100 ms).
    void RefreshSnapshot();
    Snapshot CurrentSnapshot() const;

protected:
    void OnTimer(UINT_PTR id);
    void OnDestroyBar() override;
    LRESULT OnScanDecode(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    mutable std::mutex m_snapshotLock;
    Snapshot m_snapshot;
    CAudioLog* m_recorder = nullptr;
};

// Creates the decoder bar the frame asks for: a tone bar (no recorder) or a wave tone bar on
// the recorder, configured for the rig's tone reader.
CWnd* CreateDecoderBar(CRadioFrame& frame, UINT id, DWORD style, CAudioLog* recorder);
