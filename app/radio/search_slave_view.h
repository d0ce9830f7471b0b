// CSearchSlaveView: the "Multi-Radio" tab of a radio window that works two radios. It shows
// the first rig's engine hit list (the search slave queue), sets the priority mode and the
// preemption level of both rigs' engines, and carries the second radio's squelch knob.
#pragma once

#include "radio/radio_panes.h"

#include "dravik/ui/window_bases.h"
#include "instruments/instrument_ctrl.h"
#include "mfc/list_ctrl.h"

#include <string>

class Rig;
struct scan_engine;

inline constexpr UINT IDD_SEARCH_SLAVE_VIEW = 28394;

enum SearchSlaveControlId : UINT {
    IDC_SS_SQUELCH = 27541,
    IDC_SS_SECOND_RADIO = 27629,
    IDC_SS_FIRST_RADIO = 27630,
    IDC_SS_PREEMPT = 27939,
    IDC_SS_QUEUE = 27767,
    IDC_SS_PRIORITY = 28395,
    IDC_SS_PREEMPT_DISPLAY = 27967,
    IDC_SS_SQUELCH_FRAME = 27925,
};

class CSearchSlaveView : public CEnhancedFormView, public CSearchSlavePane {
    DECLARE_DYNCREATE(CSearchSlaveView)
public:
    static constexpr UINT_PTR kQueueTimer = 1;
    static constexpr UINT kQueueMs = 333;
    static constexpr int kColumns = 3;
    static constexpr int kDefaultColumnWidth = 100;

    CSearchSlaveView();
    ~CSearchSlaveView() override;

    void DoDataExchange(CDataExchange* dx) override;
    void OnInitialUpdate() override;
    void OnHitListChanged() override { queueDirty = 1; }

    // A slider or knob position made whole: halves round up, negative positions are cut
    // towards zero; then limited to -127 .. 127.
    static int WholeLevel(double position);
    // Rebuilds the queue list from an engine status (rows only for used entries).
    void FillQueue(const scan_engine& engine);

    std::string section;
    int queueDirty = 0; // the engine's hit list changed: the next tick rebuilds the queue

    CiKnobX m_squelch;
    CiLabelX m_secondRadio, m_firstRadio;
    CiSliderX m_preempt;
    CListCtrl m_queue;
    CiSwitchRotaryX m_priority;
    CiSevenSegmentAnalogX m_preemptDisplay;

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnDestroy();
    void OnTimer(UINT_PTR id);
    void OnPreemptChanged();
    void OnPreemptSave();
    void OnSquelchChanged();
    void OnSquelchSave();
    void OnSquelchReset();
    void OnPriorityChanged();
    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()

private:
    Rig* FirstRig() const;
    Rig* SecondRig() const;
    void SendToBoth(BYTE op, BYTE argument);
    WORD SquelchRaw() const;
};
