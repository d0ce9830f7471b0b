// CPlotBar: the control bar above a sweep-statistics plot (the occupancy scope's and the
// interference correlator's): start, pause and erase, the band, start, stop and step of the
// range, the attenuator list, the squelch knob and the rig's title. What a restart does and what
// a new range is called are the subclass's.
#pragma once

#include "dravik/ui/window_bases.h"
#include "engine/scan_records.h"
#include "instruments/instrument_ctrl.h"
#include "mfc/controls.h"

#include <string>

class CPlotView;
class Radio;

class CPlotBar : public CEnhancedFormView {
    DECLARE_DYNAMIC(CPlotBar)
public:
    explicit CPlotBar(UINT templateId);

    BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                CCreateContext* context = nullptr) override;
    void DoDataExchange(CDataExchange* dx) override;

    // Clears the statistics and sweeps the record again.
    virtual void Restart() = 0;
    virtual void Resume() = 0;
    virtual void Pause() = 0;
    // The range's edges changed (band: the band's name, else empty): the subclass may rename it.
    virtual void RangeChanged(const std::string& bandName) { (void)bandName; }

    // The attenuator list from the radio's names; without names it is hidden and its caption
    // emptied (`destroyCaption` destroys it instead).
    void FillAttenuators(const Radio& radio, int selected, bool destroyCaption);
    // The knob's range and default from the radio; a radio without squelch control loses the
    // knob and its caption.
    void PrepareSquelchKnob(const Radio& radio);
    // Sends the knob's position to the radio and keeps it in the sweep record.
    void ApplySquelch();
    void ShowRigTitle();

    CPlotView* m_pPlotView = nullptr;
    CComboBox m_attenuatorList;
    CiKnobX m_squelch;
    CiLabelX m_rigTitle;

protected:
    void OnResume();
    void OnPause();
    void OnErase();
    void OnSelectBand();
    void OnStartChanged();
    void OnStopChanged();
    void OnStepChanged();
    void OnSquelchTurned();
    void OnSquelchReleased(short button, short shift, long x, long y);
    void OnSquelchReset();
    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()

private:
    void EdgeChanged(UINT id, uint32_t scan_vfo_record::*edge);
};

struct DialogTemplate;
// The controls both bars' forms share, in their places: start, stop, step and attenuator on
// the first row, start, pause, erase and band on the second, the rig's title and the squelch
// knob on the right. The form is 500 x 52 dialog units; x 192 to 280 is the subclass's.
void AddPlotBarControls(DialogTemplate& form);
