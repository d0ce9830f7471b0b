// CSignalRecLog: the signal data recorder's log. The history log with the pass ("cycle")
// number in place of the ID, air time and flags, and its own dBASE table SignalLogDbf; the
// binary form and the entry's dispatch are the history log's.
#pragma once

#include "logs/hist_log.h"

inline constexpr int kRecorderFieldsWithGps = 20;
inline constexpr int kRecorderFieldsWithoutGps = 15;
extern const od_fld SignalLogDbf[kRecorderFieldsWithGps];

class CSignalRecLog : public CHistLog {
public:
    explicit CSignalRecLog(UINT templateId = IDD_LOG_SETTINGS, CWnd* parent = nullptr);

    void WriteTextLine(std::string label, Rig* rig, scan_history_record& record, std::string name) override;
    void WriteCsvLine(std::string label, Rig* rig, scan_history_record& record, std::string name) override;
    void WriteDatabaseRecord(std::string label, Rig* rig, scan_history_record& record,
                             std::string name) override;

protected:
    TableLayout Layout() const override;
};
