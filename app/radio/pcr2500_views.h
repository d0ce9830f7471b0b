// The PCR-2500's two panels: the main receiver's (with the P-25 part when the radio reports the
// unit) and the sub receiver's (FM, AM and FM-W only). Both are the PCR panel with optional
// controls.
#pragma once

#include "radio/opto_pcr_views.h"

inline constexpr UINT IDD_PCR2500_MAIN_VIEW = 29510;
inline constexpr UINT IDD_PCR2500_SUB_VIEW = 29530;
inline constexpr UINT IDC_PCR_TONE_LABEL = 27655;
inline constexpr UINT IDC_PCR_P25_LAMP = 29569;

void AddPcr2500ViewForms(CResourceModule& module);

class CPCR2500View : public CPCR1000View {
    DECLARE_DYNCREATE(CPCR2500View)
public:
    static const model_view::ModeTable kModes;

    CPCR2500View();
    void LoadControlSettings() override;
    void UpdateStatusDisplay(scan_engine* engineStatus, device* deviceStatus, Chan* channel,
                             User* user) override;

protected:
    explicit CPCR2500View(UINT formId);
    // The PCR comparison of `activeRecord` with its mode made `mode`; the view's own record
    // keeps the change.
    int CompareWithMode(const scan_vfo_record* deviceRecord, const scan_vfo_record* activeRecord, BYTE mode);
};

class CPCR2500MainView : public CPCR2500View {
    DECLARE_DYNCREATE(CPCR2500MainView)
public:
    CPCR2500MainView();
    void DoDataExchange(CDataExchange* dx) override;
    void UpdateStatusDisplay(scan_engine* engineStatus, device* deviceStatus, Chan* channel,
                             User* user) override;
    int CompareSettings(const scan_vfo_record* deviceRecord, const scan_vfo_record* activeRecord) override;

    CiLabelX m_toneLabel;
    CiLedRectangleX m_p25Lamp;
    DWORD m_lastOptions = 0;

private:
    void ShowP25Unit(bool fitted);
};

class CPCR2500SubView : public CPCR2500View {
    DECLARE_DYNCREATE(CPCR2500SubView)
public:
    CPCR2500SubView();
    int CompareSettings(const scan_vfo_record* deviceRecord, const scan_vfo_record* activeRecord) override;
};
