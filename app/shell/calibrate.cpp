// Signal calibration: the rig's table of levels per raw reading, its file, and the dialog that
// makes it.
#include "mfc/precompiled.h"

#include "shell/calibrate.h"

#include "shell/device_port_refusal.h"
#include "shell/resource.h"
#include "shell/rig.h"

#include "dravik/frequency_format.h"
#include "dravik/scan_app.h"
#include "engine/scan_api.h"
#include "mfc/ddx.h"
#include "mfc/refusal.h"
#include "win/dialogs.h"
#include "win/file_kit.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int16_t kLevelCeiling = 0;
constexpr int kReferenceTop = -10;
constexpr UINT kLiveTimer = 1;
constexpr UINT kLiveTimerMs = 200;
constexpr UINT kOpenTimer = 2;
constexpr DWORD kStartFrequency = 400000000;
constexpr std::size_t kTuningFlagByte = 108;
constexpr int kBars = kCalibrationEntries / 2;
constexpr int kInvalidFileStatus = -6;
constexpr uint32_t kCalibrationErrorBit = 0x8000;

int16_t ClampLevel(double level) {
    return int16_t(std::clamp(level, double(kCalibrationFloor), double(kLevelCeiling)));
}

// A level `distance` readings away along `slope`, truncated toward zero as the table keeps
// whole decibels.
int16_t Along(int16_t from, int distance, double slope) {
    return ClampLevel(from + std::trunc(distance * slope));
}

int BarLevel(const CalibrationTable& table, int bar) {
    return (table[2 * bar] + table[2 * bar + 1]) / 2;
}

// One "index,level" line as "%d,%d " reads it (white space after it skipped), without
// scanf's undefined overflow: a number out of range reads as one far out of every limit.
bool ReadPair(const char*& cursor, long* index, long* level) {
    char* after = nullptr;
    const long first = std::strtol(cursor, &after, 10);
    if (after == cursor || *after != ',') return false;
    const char* second = after + 1;
    const long value = std::strtol(second, &after, 10);
    if (after == second) return false;
    while (std::isspace(static_cast<unsigned char>(*after)))
        ++after;
    cursor = after;
    *index = first;
    *level = value;
    return true;
}

std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

} // namespace

int SetCalibrationPoint(CalibrationTable& table, CalibrationFlags& set, int raw, int level) {
    const int index = std::clamp(raw, 0, kCalibrationEntries - 1) & ~1;
    set[index] = kCalibrationPointSet;
    table[index] = table[index + 1] = ClampLevel(level);
    return index;
}

void FillCalibration(CalibrationTable& table, CalibrationFlags& set) {
    std::vector<int> points;
    for (int i = 0; i < kCalibrationEntries; ++i)
        if (set[i]) points.push_back(i);
    if (points.empty()) return;

    double lowSlope = 0.0, highSlope = 0.0;
    for (std::size_t p = 1; p < points.size(); ++p) {
        const int i = points[p - 1], j = points[p];
        if (j - i < 2) continue;
        const double slope = double(table[j] - table[i]) / double(j - i);
        for (int k = i + 1; k < j; ++k) {
            table[k] = Along(table[i], k - i, slope);
            set[k] = kCalibrationPointSet;
        }
        if (lowSlope == 0.0) lowSlope = slope;
        highSlope = slope;
    }
    const int lowest = points.front(), highest = points.back();
    if (lowSlope != 0.0)
        for (int j = 0; j < lowest; ++j) {
            table[j] = ClampLevel(table[lowest] - std::trunc((lowest - j) * lowSlope));
            set[j] = kCalibrationPointSet;
        }
    if (highSlope != 0.0)
        for (int j = highest + 1; j < kCalibrationEntries; ++j) {
            table[j] = Along(table[highest], j - highest, highSlope);
            set[j] = kCalibrationPointSet;
        }
}

int StepReferenceLevel(int level, int delta) {
    return std::clamp(delta == -1 ? level + 1 : level - 1, int(kCalibrationFloor), kReferenceTop);
}

// ---- The rig's table ----

std::string Rig::CalibrationPath() const {
    return CScanApp::GetScanApp()->MakeDocPath(FileStem() + ".cal");
}

void Rig::LoadCalibration() {
    if (radio && (radio->capabilities & RADIO_CAP_SELF_CALIBRATING)) {
        calibrated = 255;
        return;
    }
    if (radio) radio->capabilities &= ~RADIO_CAP_CALIBRATION_TABLE;
    const std::string path = CalibrationPath();
    std::string text;
    // A table is 256 short lines: a file many times that size is not one.
    constexpr size_t kCalibrationFileLimit = 64 * 1024;
    if (!ReadWholeFile(path, text, kCalibrationFileLimit)) {
        if (errno != EFBIG) return; // never calibrated
        CScanApp::GetScanApp()->ErrorMessage(
            path.c_str(), "The calibration file is too large to be a calibration.", CCalibrate::kTraceSource,
            __LINE__, kInvalidFileStatus, MB_ICONERROR);
        return;
    }

    CalibrationTable table{};
    int lines = 0;
    long index = 0, level = 0;
    bool valid = true;
    for (const char* cursor = text.c_str(); ReadPair(cursor, &index, &level);) {
        if (lines >= kCalibrationEntries || index != lines || level < kCalibrationFloor ||
            level > kLevelCeiling) {
            valid = false;
            break;
        }
        table[lines++] = int16_t(level);
    }
    if (!valid || lines != kCalibrationEntries) {
        char text[80];
        std::snprintf(text, sizeof text, "Calibration data invalid or out of sequence on line %d.",
                      lines + 1);
        CScanApp::GetScanApp()->ErrorMessage(path.c_str(), text, CCalibrate::kTraceSource, __LINE__,
                                             kInvalidFileStatus, MB_ICONERROR);
        return;
    }
    calibration = table;
    calibrated = 255;
    if (radio) {
        radio->calibration = calibration;
        radio->capabilities |= RADIO_CAP_CALIBRATION_TABLE;
    }
}

BOOL Rig::SaveCalibration() {
    if (radio && (radio->capabilities & RADIO_CAP_SELF_CALIBRATING)) return TRUE;
    std::string text;
    char line[24];
    for (int i = 0; i < kCalibrationEntries; ++i) {
        std::snprintf(line, sizeof line, "%d,%d\n", i, calibration[i]);
        text += line;
    }
    const std::string path = CalibrationPath();
    if (WriteFileAtomically(path, text)) return TRUE;
    // Skipping it silently would leave the radio uncalibrated at the next start.
    const std::string message =
        std::string("The calibration could not be saved: ") + std::strerror(errno) + ".";
    CScanApp::GetScanApp()->ErrorMessage(path.c_str(), message.c_str(), CCalibrate::kTraceSource, __LINE__, 0,
                                         MB_ICONERROR);
    return FALSE;
}

int16_t Rig::CalibratedSignal(BYTE raw, int value) {
    if (!radio) return kCalibrationFloor;
    if (calibrated == 255 &&
        !(radio->capabilities & (RADIO_CAP_SELF_CALIBRATING | RADIO_CAP_CALIBRATION_TABLE))) {
        radio->calibration = calibration;
        radio->capabilities |= RADIO_CAP_CALIBRATION_TABLE;
    }
    return radio->scan_raw_to_dbm(raw, value);
}

void Rig::RunCalibration() {
    CCalibrate dialog;
    if (calibrated == 255) {
        dialog.m_table = calibration;
        dialog.m_set.fill(kCalibrationPointSet);
    } else {
        dialog.m_table.fill(kCalibrationFloor);
        dialog.m_set.fill(0);
    }
    dialog.m_rigName = name;
    if (dialog.DoModal() != IDOK) return;
    calibration = dialog.m_table;
    calibrated = 255;
    if (radio) {
        radio->calibration = calibration;
        radio->capabilities |= RADIO_CAP_CALIBRATION_TABLE;
    }
    SaveCalibration();
}

// ---- The dialog ----

BEGIN_MESSAGE_MAP(CCalibrate, CDialog)
ON_BN_CLICKED(IDC_CAL_SET_POINT, OnSetPoint)
ON_BN_CLICKED(IDC_CAL_FILL, OnFill)
ON_BN_CLICKED(IDC_CAL_RESET, OnReset)
ON_NOTIFY(UDN_DELTAPOS, IDC_CAL_SPIN, OnSpinReference)
ON_EN_KILLFOCUS(IDC_CAL_FREQUENCY_EDIT, OnKillfocusFrequency)
ON_WM_TIMER()
END_MESSAGE_MAP()

CCalibrate::CCalibrate(CWnd* parent) : CDialog(IDD_CALIBRATE, parent) {
    RegisterInstrumentControlClasses();
    m_tuning.frequency = kStartFrequency;
    reinterpret_cast<BYTE*>(&m_tuning)[kTuningFlagByte] = 255;
}

CCalibrate::~CCalibrate() {
    if (opening_) EndWaitCursor(); // closed before the radio was opened
    if (m_device) {
        scan_device_stop(m_device);
        scan_close_device(m_device);
    }
}

void CCalibrate::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_CAL_SPECTRUM, spectrum_);
    DDX_Control(dx, IDC_CAL_LABEL, label_);
    DDX_Control(dx, IDC_CAL_FREQUENCY_DISPLAY, frequency_);
    DDX_Control(dx, IDC_CAL_RAW, raw_);
    DDX_Control(dx, IDC_CAL_LEVEL, level_);
    DDX_Control(dx, IDC_CAL_REFERENCE, reference_display_);
}

// Opening the radio takes seconds (the engine's hand-shake with it), so the dialog shows first
// and opens it just after, under the wait cursor.
BOOL CCalibrate::OnInitDialog() {
    CDialog::OnInitDialog();
    BeginWaitCursor();
    opening_ = true;
    SetTimer(kOpenTimer, 0);

    // Whole readings and decibels; MHz to the tenth of a kHz.
    frequency_.SetPrecision(4);
    for (CiSevenSegmentAnalogX* display : {&raw_, &level_, &reference_display_})
        display->SetPrecision(0);
    ShowFrequency();
    char caption[96];
    std::snprintf(caption, sizeof caption, "RSSI Calibration for %s", m_rigName.c_str());
    label_.SetCaption(caption);
    reference_display_.SetValue(reference_);
    spectrum_.Clear();
    spectrum_.SetRange(kCalibrationFloor, kLevelCeiling);
    spectrum_.SetBarCount(kBars);
    DrawBars();
    return TRUE;
}

void CCalibrate::ShowFrequency() {
    SetDlgItemText(IDC_CAL_FREQUENCY_EDIT, Trimmed(format_frequency(m_tuning.frequency)).c_str());
    frequency_.SetValue(m_tuning.frequency / 1000000.0);
}

void CCalibrate::DrawBars() {
    for (int bar = 0; bar < kBars; ++bar)
        spectrum_.SetBar(bar, BarLevel(m_table, bar));
}

void CCalibrate::OpenDevice() {
    const uint32_t status = scan_open_device(m_rigName.c_str(), GetSafeHwnd(), 0);
    opening_ = false;
    EndWaitCursor();
    if (status & kCalibrationErrorBit) {
        TellDeviceOpenFailure(m_rigName, status, "Radio Calibration", "Calibration", "Device Open",
                              kTraceSource, __LINE__);
        m_device = 0;
        EndDialog(IDCANCEL);
        return;
    }
    m_device = uint16_t(status);
    scan_device_vfo_write(m_device, &m_tuning);
    scan_device_monitor(m_device, &m_tuning);
    SetTimer(kLiveTimer, kLiveTimerMs);
}

void CCalibrate::OnTimer(UINT_PTR id) {
    if (id == kOpenTimer) {
        KillTimer(kOpenTimer);
        OpenDevice();
        return;
    }
    if (id != kLiveTimer) return;
    device status{};
    scan_device_status(m_device, &status);
    frequency_.SetValue(m_tuning.frequency / 1000000.0);
    raw_.SetValue(status.signal);
    level_.SetValue(m_table[status.signal]);
}

void CCalibrate::OnSetPoint() {
    const int index =
        SetCalibrationPoint(m_table, m_set, int(raw_.GetValue()), int(reference_display_.GetValue()));
    spectrum_.SetBar(index / 2, m_table[index]);
}

void CCalibrate::OnFill() {
    FillCalibration(m_table, m_set);
    DrawBars();
}

void CCalibrate::OnReset() {
    m_table.fill(kCalibrationFloor);
    m_set.fill(0);
    DrawBars();
}

void CCalibrate::OnSpinReference(NMHDR* header, LRESULT* result) {
    const auto* spin = reinterpret_cast<const NMUPDOWN*>(header);
    reference_ = StepReferenceLevel(reference_, spin->iDelta);
    reference_display_.SetValue(reference_);
    *result = 0;
}

void CCalibrate::OnKillfocusFrequency() {
    CString text;
    GetDlgItemText(IDC_CAL_FREQUENCY_EDIT, text);
    DWORD hz = m_tuning.frequency;
    if (convert_frequency(text.c_str(), &hz, 'M') != 0) {
        ShowRefusal(label_,
                    "\"" + Trimmed(text.c_str()) + "\" is not a frequency: the radio stays where it was");
        ShowFrequency();
        return;
    }
    m_tuning.frequency = hz;
    if (!m_device) { // the open tunes to it
        ShowFrequency();
        return;
    }
    scan_device_stop(m_device);
    scan_device_vfo_write(m_device, &m_tuning);
    scan_device_monitor(m_device, &m_tuning);
    ShowFrequency();
}

void CCalibrate::OnOK() {
    const auto unset = std::count(m_set.begin(), m_set.end(), BYTE(0));
    if (unset > 0) {
        ShowRefusal(label_, "The table is not complete: " + std::to_string(unset) +
                                " readings have no level yet. Set points, then Fill");
        return;
    }
    CDialog::OnOK();
}
