/*
 * Gives the history log the signal recorder's own section name, table layout and line formats.
 * Start picks the section, Layout hands the base class the table, and the three writers each turn
 * one history record and its rig into a text line, a comma-separated line or a dBASE record. The
 * text and comma writers take levels and local start time from the same helpers and add position
 * columns while m_gpsOn is set.
 */
#include "mfc/precompiled.h"

#include "scopes/signal_rec_log.h"

#include "shell/rig.h"

#include "dravik/frequency_format.h"
#include "dravik/position_time_format.h"
#include "engine/scan_api.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

// The five position fields must stay last: the layout without GPS counts 15 fields, which ends at
// IDENT.
const od_fld SignalLogDbf[kRecorderFieldsWithGps] = {
    DbfField("RADIO", 'C', 40, 6),    DbfField("FREQUENCY", 'N', 12, 6), DbfField("CYCLE", 'C', 5, 0),
    DbfField("NAME", 'C', 20, 0),     DbfField("YEAR", 'N', 4, 0),       DbfField("JULIAN", 'N', 3, 0),
    DbfField("MONTH", 'N', 2, 0),     DbfField("DAY", 'N', 2, 0),        DbfField("HOUR", 'N', 2, 0),
    DbfField("MIN", 'N', 2, 0),       DbfField("SEC", 'N', 2, 0),        DbfField("SIGNALAVG", 'N', 12, 1),
    DbfField("SIGNALMIN", 'N', 4, 0), DbfField("SIGNALMAX", 'N', 4, 0),  DbfField("IDENT", 'C', 67, 0),
    DbfField("LAT", 'N', 12, 8),      DbfField("LON", 'N', 12, 8),       DbfField("ALT", 'N', 8, 1),
    DbfField("SPD", 'N', 5, 1),       DbfField("HDG", 'N', 5, 1),
};

namespace {

// CYCLE and IDENT hold five digits: a larger count keeps its low five.
unsigned CycleDigits(const scan_history_record& record) {
    // 123456 becomes 23456. "%05u" sets just a least width, so without the remainder a sixth digit
    // would overrun CYCLE and shift the date within IDENT.
    return record.count % 100000u;
}

} // namespace

CSignalRecLog::CSignalRecLog(UINT templateId, CWnd* parent) : CHistLog(templateId, parent) {}

BOOL CSignalRecLog::Start(const char* name) {
    std::string section = name ? name : "";
    // "R1" becomes "R1 Recorder", and "R1 Recorder" stays as it is. The size test comes first
    // because the subtraction after it would wrap around on a shorter name.
    const std::string suffix = kRecorderLogSuffix;
    // A restart (settings changed, logs erased) passes the section it already has.
    if (section.size() < suffix.size() ||
        section.compare(section.size() - suffix.size(), suffix.size(), suffix))
        section += suffix;
    return CHistLog::Start(section.c_str());
}

CHistLog::TableLayout CSignalRecLog::Layout() const {
    return {SignalLogDbf, kRecorderFieldsWithGps, kRecorderFieldsWithoutGps, 14};
}

void CSignalRecLog::WriteTextLine(std::string label, Rig* rig, scan_history_record& record,
                                  std::string name) {
    const EntryLevels levels = LevelsOf(rig, record);
    const std::tm start = LocalStartOf(record);
    std::string frequency = format_freq(record.frequency);
    // Leading blanks would use up places in the 13-character column below, which cuts from the
    // right and so would lose digits.
    frequency.erase(0, frequency.find_first_not_of(' '));
    // Names are padded and cut to fixed widths to keep the columns aligned. The count is not
    // reduced as CYCLE is: from 100000 on it takes a sixth place and moves the rest of the line.
    std::string line = FormattedText("%5u ", record.count) + FormattedText("%-13.13s ", label.c_str()) +
                       FormattedText("%-13.13s ", RigNameOf(rig).c_str()) +
                       FormattedText("%13.13s ", frequency.c_str()) +
                       FormattedText("%04d %04d %04d ", levels.average, levels.lowest, levels.highest) +
                       FormattedText("%-20.20s ", name.c_str()) +
                       FormattedText("%2d/%02d/%04d %02d:%02d:%02d ", start.tm_mon + 1, start.tm_mday,
                                     start.tm_year + 1900, start.tm_hour, start.tm_min, start.tm_sec);
    if (m_gpsOn) {
        // Zeroed before the call, so a field the call leaves unset reads 0 and not stray memory.
        gps_fix fix{};
        scan_gps_get_data(&fix);
        line += GpsTextColumns(fix);
    }
    AppendToForm(kLogText, line + "\n");
}

void CSignalRecLog::WriteCsvLine(std::string label, Rig* rig, scan_history_record& record, std::string name) {
    const EntryLevels levels = LevelsOf(rig, record);
    const std::tm start = LocalStartOf(record);
    // The frequency goes out as the record's plain whole number, without the formatting the text
    // line gives it.
    std::string line = FormattedText("%u,", record.count) + CsvQuoted(label) + CsvQuoted(RigNameOf(rig)) +
                       FormattedText("%u,", record.frequency) +
                       FormattedText("%d,%d,%d,", levels.average, levels.lowest, levels.highest) +
                       CsvQuoted(name) +
                       FormattedText("%02d/%02d/%04d,%02d:%02d:%02d", start.tm_mon + 1, start.tm_mday,
                                     start.tm_year + 1900, start.tm_hour, start.tm_min, start.tm_sec);
    if (m_gpsOn) {
        gps_fix fix{};
        scan_gps_get_data(&fix);
        line += GpsCsvColumns(fix);
    }
    AppendToForm(kLogComma, line + "\n");
}

void CSignalRecLog::WriteDatabaseRecord(std::string, Rig* rig, scan_history_record& record,
                                        std::string name) {
    // With the database off or its recordset not open the record is skipped without an error; the
    // null test must precede IsOpen.
    if (!m_databaseOn || !m_recordset || !m_recordset->IsOpen()) return;
    const std::tm start = LocalStartOf(record);
    // Fixed widths fill the 67 characters of IDENT exactly: 40 for the rig name, 12 for the
    // frequency, 5 for the cycle and 10 for year, month, day and hour. Minutes are left out, so
    // entries alike in all of these within one hour get the same value.
    const std::string ident = FormattedText(
        "%-*.*s%012lu%05u%04d%02d%02d%02d", 40, 40, RigNameOf(rig).c_str(), (unsigned long)record.frequency,
        CycleDigits(record), start.tm_year + 1900, start.tm_mon + 1, start.tm_mday, start.tm_hour);
    const FieldValues own = {
        {"IDENT", ident},
        {"FREQUENCY", FormattedText("%5u.%06u", record.frequency / 1000000, record.frequency % 1000000)},
        {"CYCLE", FormattedText("%05u", CycleDigits(record))},
    };
    if (!StoreDatabaseRecord(rig, record, name, own, kRecorderFieldsWithGps))
        DatabaseError("SignalRecFrame", 1440);
}
