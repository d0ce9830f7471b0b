// CAudioRack: the compact recorder panel, a dockable bar over the radio's recorder. Windows
// that show a radio without its full window (the spectrum analyzer) dock it.
#pragma once

#include "audio/recorder_controls.h"
#include "radio/device_frame.h"
#include "shell/audio_rec.h"

#include <string>

class CAudioRack : public CRack, public CAudioRec {
    DECLARE_DYNAMIC(CAudioRack)
public:
    enum { IDD = 27460 };

    CAudioRack(std::string section, std::string deviceName);
    ~CAudioRack() override;

    // Creates the bar on `parent` from template `id` and starts the recorder; FALSE (with the
    // bar shown) when there is no sound card.
    virtual BOOL CreateBar(CWnd* parent, UINT id, DWORD style);

    void UpdateStatus() override;
    void UpdatePosition() override;
    void UpdateTime(DWORD time, int value) override;
    void UpdateInfo(const dal* record, const char* text) override;
    void UpdateIndicators(int code, int value) override;
    void UpdateVUMeter(double level, double second) override;
    void CloseOwner() override;

    class Controls : public RecorderControls {
    public:
        void SetLamp(UINT id, bool on) override;
        CiSwitchLedX m_skip, m_mute, m_chain; // 26013, 26015, 26016
    };
    Controls m_panel;

    // The caption a floating rack's untitled frame gets.
    static constexpr const char* kFloatingCaption = "Digital Audio Logger";

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL DispatchesCommandsItself() const override { return TRUE; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* window, UINT ctlColor);
    void OnTimer(UINT_PTR id);

    void OnModeChanged();
    void OnPositionChanged();
    void OnPositionMouseDown(short button, short shift, long x, long y);
    void OnPositionMouseUp(short button, short shift, long x, long y);
    void OnSkipClicked();
    void OnMuteClicked();
    void OnChainClicked();
    void OnVolumeChanged();
    void OnInvertKnobChanged();
    void OnInvertKnobReleased(short button, short shift, long x, long y);
    void OnInvertModeChanged();
    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()

private:
    CWnd* m_dockSite = nullptr; // the frame the bar was made on
};

struct DialogTemplate;
// The rack's bar template, declared in code.
DialogTemplate AudioRackTemplate();
