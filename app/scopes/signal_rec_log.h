// CSignalRecLog: the signal data recorder's log. The history log with the pass ("cycle")
// number in place of the ID, air time and flags, and its own dBASE table SignalLogDbf; the
// binary form and the entry's dispatch are the history log's.
#pragma once

#include "logs/hist_log.h"

inline constexpr int kRecorderFieldsWithGps = 20;
inline constexpr int kRecorderFieldsWithoutGps = 15;
extern const od_fld SignalLogDbf[kRecorderFieldsWithGps];
inline constexpr const char* kRecorderLogSuffix = " Recorder";

class CSignalRecLog : public CHistLog {
public:
    explicit CSignalRecLog(UINT templateId = IDD_LOG_SETTINGS, CWnd* parent = nullptr);

    // The recorder's log keeps its settings and files apart from the radio window's history
    // log of the same rig: the name it is started with gets kRecorderLogSuffix ("R1" keeps
    // section "R1 Recorder" and writes "R1 Recorder Log.csv"). Two record layouts in one file
    // would make both unreadable.
    BOOL Start(const char* name) override;

    void WriteTextLine(std::string label, Rig* rig, scan_history_record& record, std::string name) override;
    void WriteCsvLine(std::string label, Rig* rig, scan_history_record& record, std::string name) override;
    void WriteDatabaseRecord(std::string label, Rig* rig, scan_history_record& record,
                             std::string name) override;

protected:
    TableLayout Layout() const override;
};
