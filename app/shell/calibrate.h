// CCalibrate: the RSSI calibration dialog. The operator feeds signals of known level into the
// receiver and, for each level, records the raw reading the radio reports (Set Point); Fill
// draws straight lines between the points and extends the outer slopes to the ends of the
// table. OK is accepted once every reading has a level.
//
// The table handling is plain functions on the two arrays, so it is checked without a radio.
#pragma once

#include "engine/scan_records.h"
#include "instruments/instrument_ctrl.h"
#include "mfc/controls.h"
#include "mfc/dialog.h"

#include <array>
#include <cstdint>
#include <string>

inline constexpr int kCalibrationEntries = 256;
inline constexpr int16_t kCalibrationFloor = -127;
inline constexpr BYTE kCalibrationPointSet = 255;

using CalibrationTable = std::array<int16_t, kCalibrationEntries>;
using CalibrationFlags = std::array<BYTE, kCalibrationEntries>;

// Records `level` for raw reading `raw` with bit 0 cleared (the point and the next reading
// both take the level); answers the index set.
int SetCalibrationPoint(CalibrationTable& table, CalibrationFlags& set, int raw, int level);
// Interpolates between the set points and extends the outer slopes; levels stay in -127..0.
void FillCalibration(CalibrationTable& table, CalibrationFlags& set);
// The reference level after one spin step (delta -1 raises it), kept in -127..-10.
int StepReferenceLevel(int level, int delta);

class CCalibrate : public CDialog {
public:
    // The name the calibration's error reports carry (the rig's calibration file too).
    static constexpr const char* kTraceSource = "calibrate";

    explicit CCalibrate(CWnd* parent = nullptr);
    ~CCalibrate() override;

    CalibrationTable m_table{};
    CalibrationFlags m_set{};
    std::string m_rigName;
    scan_vfo_record m_tuning{};
    uint16_t m_device = 0;

    int ReferenceLevel() const { return reference_; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnSetPoint();
    void OnFill();
    void OnReset();
    void OnSpinReference(NMHDR* header, LRESULT* result);
    void OnKillfocusFrequency();
    void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    void OpenDevice();
    void ShowFrequency();
    void DrawBars();

    CiSpectrumDisplayX spectrum_;
    CiLabelX label_;
    CiSevenSegmentAnalogX frequency_;
    CiSevenSegmentAnalogX raw_;
    CiSevenSegmentAnalogX level_;
    CiSevenSegmentAnalogX reference_display_;
    int reference_ = kCalibrationFloor;
    bool opening_ = false;
};
