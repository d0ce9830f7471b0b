// CHistLog: the history log. One entry per hit, in the four forms of CLog: a fixed-width text
// line, a comma-delimited line, the record itself with an optional GPS block, and a row of
// the dBASE table HistoryLogDbf. The radio window, the band scope and the traffic analyzer
// each keep one; the signal data recorder varies it beside its window
// (CSignalRecLog, app/scopes/signal_rec_log.h).
#pragma once

#include "dravik/ui/log.h"

#include "engine/scan_records.h"
#include "win/formatted_text.h"

#include <ctime>
#include <string>
#include <utility>
#include <vector>

// The history table: 21 fields, a table without GPS has the first 16.
inline constexpr int kHistoryFieldsWithGps = 21;
inline constexpr int kHistoryFieldsWithoutGps = 16;
extern const od_fld HistoryLogDbf[kHistoryFieldsWithGps];

// What every log form of an entry shares: the three calibrated levels and the ID code.
struct EntryLevels {
    int average = 0, lowest = 0, highest = 0;
};
EntryLevels LevelsOf(Rig* rig, const scan_history_record& record);
// The 5-character ID code of IDENT, by the record's ID kind, upper case.
std::string IdentCode(const scan_history_record& record);
// Leading and trailing blanks removed, each comma-quote pair made two blanks.
std::string CleanLogText(const std::string& text);
// The GPS columns of the text line and of the comma-delimited line, from the current fix.
std::string GpsTextColumns(const gps_fix& fix);
std::string GpsCsvColumns(const gps_fix& fix);
// The rig's name ("" without a rig); the local time of the start.
std::string RigNameOf(Rig* rig);
std::tm LocalStartOf(const scan_history_record& record);
// A text between double quotes for the comma-delimited forms: control characters become
// blanks, quotes inside are doubled, and a text that begins with "=", "+", "-" or "@" gets a
// leading "'" so that a spreadsheet opening the file shows it instead of running it.
std::string CsvQuoted(const std::string& text);
// Control characters (line feeds, tabs, escapes) made blanks.
std::string WithoutControlCharacters(std::string text);
// A dBASE table's failure shown under its file's path: the table's own reason, or that it is
// not open when there is no table.
void ReportTableFailure(const CDBaseTable* table, const std::string& path, const char* source, int line);

class CHistLog : public CLog {
public:
    explicit CHistLog(UINT templateId = IDD_LOG_SETTINGS, CWnd* parent = nullptr);
    ~CHistLog() override;

    BOOL CheckDatabase() override;
    BOOL CreateDatabase() override;
    void LogEntry(const std::string& label, Rig* rig, scan_history_record& record,
                  const std::string& name) override;
    void WriteTextLine(std::string label, Rig* rig, scan_history_record& record, std::string name) override;
    void WriteCsvLine(std::string label, Rig* rig, scan_history_record& record, std::string name) override;
    void WriteBinaryRecord(std::string label, Rig* rig, scan_history_record& record,
                           std::string name) override;
    void WriteDatabaseRecord(std::string label, Rig* rig, scan_history_record& record,
                             std::string name) override;

    BYTE m_gpsOn = 0; // 255: the GPS columns and block are written

protected:
    // The table a log kind checks and creates: its descriptors, its two field counts and the
    // position of IDENT.
    struct TableLayout {
        const od_fld* fields;
        int withGps, withoutGps, identPosition;
    };
    virtual TableLayout Layout() const;
    BOOL CheckTable(const TableLayout& layout);
    // Reports a database error (source and line as given) and closes the database form.
    void DatabaseError(const char* source, int line);
    // Fills LAT to HDG from the current fix when the open table has them.
    void SetGpsFields(int tableFieldsWithGps);
    // Adds one record: RADIO, NAME, the date and time fields and the three levels, then the
    // log kind's own fields, then the GPS fields of a table that has them. FALSE on a
    // database error.
    using FieldValues = std::vector<std::pair<const char*, std::string>>;
    bool StoreDatabaseRecord(Rig* rig, const scan_history_record& record, const std::string& name,
                             const FieldValues& own, int tableFieldsWithGps);
};

// The radio windows' scan logging: each radio window makes its scan logger, its rig's history
// log, through the radio services. Running it again changes nothing.
void InstallHistoryLogServices();
// The history log of a radio window (null when the frame has none).
class CRadioFrame;
CHistLog* RadioFrameHistoryLog(const CRadioFrame& frame);
