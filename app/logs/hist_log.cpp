/*
 * Turns each radio hit into log entries in up to four forms: a fixed-width text line, a
 * comma-separated line, a raw binary record and a dBASE row. LogEntry cleans the label and name
 * once, then hands the entry to the writer of the form asked for. The writers share the helpers at
 * the top for levels, local time, IDs and GPS columns, and m_gpsOn, which decides whether a fix
 * goes along. The database path also depends on a table whose fields match Layout(). At the end, a
 * radio window gets its own logger through a factory.
 */
#include "mfc/precompiled.h"

#include "logs/hist_log.h"

#include "radio/RadioFrame.h"
#include "radio/radio_panes.h"
#include "shell/rig.h"

#include "dravik/frequency_format.h"
#include "dravik/history_events.h"
#include "dravik/id_record.h"
#include "dravik/position_time_format.h"
#include "dravik/scan_app.h"
#include "engine/scan_api.h"
#include "win/dialogs.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

// The order matters. The five GPS fields stand last, so a table without GPS is simply a shorter
// run of the same array, and CheckTable compares names place by place. IDENT is 67 wide because
// WriteDatabaseRecord builds it from 40 + 12 + 5 + 4 + 2 + 2 + 2 characters.
const od_fld HistoryLogDbf[kHistoryFieldsWithGps] = {
    DbfField("RADIO", 'C', 40, 6),    DbfField("FREQUENCY", 'N', 12, 6), DbfField("IDCODE", 'C', 12, 0),
    DbfField("NAME", 'C', 20, 0),     DbfField("YEAR", 'N', 4, 0),       DbfField("JULIAN", 'N', 3, 0),
    DbfField("MONTH", 'N', 2, 0),     DbfField("DAY", 'N', 2, 0),        DbfField("HOUR", 'N', 2, 0),
    DbfField("MIN", 'N', 2, 0),       DbfField("SEC", 'N', 2, 0),        DbfField("AIRTIME", 'N', 12, 3),
    DbfField("SIGNALAVG", 'N', 6, 0), DbfField("SIGNALMIN", 'N', 6, 0),  DbfField("SIGNALMAX", 'N', 6, 0),
    DbfField("IDENT", 'C', 67, 0),    DbfField("LAT", 'N', 12, 8),       DbfField("LON", 'N', 12, 8),
    DbfField("ALT", 'N', 8, 1),       DbfField("SPD", 'N', 5, 1),        DbfField("HDG", 'N', 5, 1),
};

namespace {

// Strips spaces only, not tabs; text that is all blanks comes back empty.
std::string WithoutLeadingBlanks(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

// The ID bytes are copied into an IdRecord instead of being cast, which avoids aliasing trouble;
// the assertion stops the build if the two layouts ever differ in size.
std::string HistLogIdText(const scan_history_record& record) {
    IdRecord id{};
    static_assert(sizeof id == sizeof record.id);
    std::memcpy(&id, &record.id, sizeof id);
    return WithoutLeadingBlanks(format_user(id));
}

// A full circle of 360 degrees is about 2^32 of these units, so an angle fits a 32-bit integer.
// For example, 536870880 / 11930464 is 45 degrees.
constexpr double kAngleUnit = 11930464.0; // 1/11930464 degree

} // namespace

// Each control character becomes one blank, so the length stays the same. The cast to unsigned
// keeps bytes from 0x80 up out of the test; as signed values they would count as below 0x20.
std::string WithoutControlCharacters(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return text;
}

std::string RigNameOf(Rig* rig) {
    std::string name;
    if (rig) rig->GetName(name);
    return WithoutControlCharacters(name);
}

// A time that cannot be converted gives a zeroed tm instead of a null pointer, so the writers need
// no check of their own; the text line then shows the date as 1/00/1900.
std::tm LocalStartOf(const scan_history_record& record) {
    const std::tm* local = SafeLocalTime(std::time_t(record.start_time));
    return local ? *local : std::tm{};
}

// The average is a whole-number division, guarded against a hit with no observations. It is capped
// before the cast to BYTE: a sum of 900 over 3 gives 300, which is stored as 255, where the bare
// cast would wrap to 44.
EntryLevels LevelsOf(Rig* rig, const scan_history_record& record) {
    if (!rig) return {};
    const uint32_t average = record.obs_count ? record.obs_sum / record.obs_count : 0;
    return {rig->CalibratedSignal(BYTE(std::min<uint32_t>(average, 255)), 1),
            rig->CalibratedSignal(record.min, 1), rig->CalibratedSignal(record.max, 1)};
}

// Builds the ID part of the database key, with a letter or digit prefix chosen by the system kind.
// Kind 1 with value 0x1A2B gives "M1A2B"; kind 5 prints seven bits in octal, so 0x7F gives "10177"
// and 5 gives "10  5", padded with blanks. Other kinds share "00000".
std::string IdentCode(const scan_history_record& record) {
    const uint32_t value = record.id.value;
    std::string code;
    switch (record.id.system) {
    case 1:
    case 2:
        code = FormattedText("M%04x", value & 0xFFFF);
        break;
    case 3:
        code = FormattedText("L%04x", value & 0xFFFF);
        break;
    case 4:
        code = FormattedText("%05d", int(value));
        break;
    case 5:
        code = FormattedText("10%3o", value & 0x7F);
        break;
    case 11:
        code = FormattedText("P%05x", value & 0x3FFFF);
        break;
    default:
        code = "00000";
        break;
    }
    // The hex formats print small letters, so "M1a2b" becomes "M1A2B" here; otherwise the key
    // would depend on the case used.
    for (char& c : code)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return code;
}

// Trims both ends, then replaces each comma followed by a quote with two blanks, since that pair
// looks like a cell boundary in the comma form. The loop must end, because the blanks put in can
// never form a new pair.
std::string CleanLogText(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    std::string clean = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    for (size_t at; (at = clean.find(",\"")) != std::string::npos;)
        clean.replace(at, 2, "  ");
    // A line feed inside would start a forged line of its own in the text forms.
    return WithoutControlCharacters(clean);
}

// Returns a complete cell with its trailing comma, so callers just join the results. Inner quotes
// are doubled: a"b becomes "a""b", and =1+2 becomes "'=1+2", with the comma after the closing
// quote.
std::string CsvQuoted(const std::string& text) {
    std::string quoted = "\"";
    // A spreadsheet would run a cell beginning like a formula; the quote makes it text.
    if (!text.empty() && std::strchr("=+-@", text.front())) quoted += '\'';
    for (char c : WithoutControlCharacters(text)) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\",";
}

// Altitude, speed and course are whole tenths, split into units and one decimal. An altitude of
// -125 gives "-0012.5" and -5 gives "-0000.5". The labs call is needed because the remainder of a
// negative number is negative and would put a second minus sign after the point.
std::string GpsTextColumns(const gps_fix& fix) {
    const long altitude = fix.altitude;
    // The sign of an altitude between 0 and -1 m would be lost in the whole metres.
    const std::string metres =
        altitude < 0 && altitude > -10 ? "-0000" : FormattedText("%05ld", altitude / 10);
    return FormattedText(" %14s", WithoutLeadingBlanks(format_latlong(fix.latitude, 0, 14)).c_str()) +
           FormattedText(" %15s", WithoutLeadingBlanks(format_latlong(fix.longitude, 255, 15)).c_str()) +
           " " + metres + FormattedText(".%ld", std::labs(altitude) % 10) +
           FormattedText(" %04u.%u", fix.speed / 10u, fix.speed % 10u) +
           FormattedText(" %04u.%u", fix.course / 10u, fix.course % 10u);
}

// The same values as GpsTextColumns without the padding, so -5 gives "-0.5". The text begins with
// a comma because it is appended straight after the closing quote of the events cell.
std::string GpsCsvColumns(const gps_fix& fix) {
    const long altitude = fix.altitude;
    const std::string metres = altitude < 0 && altitude > -10 ? "-0" : FormattedText("%ld", altitude / 10);
    return "," + WithoutLeadingBlanks(format_latlong(fix.latitude, 0, 14)) + "," +
           WithoutLeadingBlanks(format_latlong(fix.longitude, 255, 15)) + "," + metres +
           FormattedText(".%ld", std::labs(altitude) % 10) +
           FormattedText(",%u.%u", fix.speed / 10u, fix.speed % 10u) +
           FormattedText(",%u.%u", fix.course / 10u, fix.course % 10u);
}

// This value steers the GPS columns of the text and comma lines, the fix in binary entries and the
// number of fields in a newly created table.
CHistLog::CHistLog(UINT templateId, CWnd* parent) : CLog(templateId, parent) {
    m_gpsOn = GpsPresent() ? 255 : 0;
}

// A running log is stopped while this class is still whole; once CLog's destructor runs, virtual
// calls no longer reach the overrides here.
CHistLog::~CHistLog() {
    if (m_started) Stop();
}

// The 15 is the zero-based place of IDENT in HistoryLogDbf and has to move with that field.
CHistLog::TableLayout CHistLog::Layout() const {
    return {HistoryLogDbf, kHistoryFieldsWithGps, kHistoryFieldsWithoutGps, 15};
}

BOOL CHistLog::CheckDatabase() {
    return CheckTable(Layout());
}

// Accepts either field count whatever m_gpsOn says, so a table made with a GPS attached can still
// be used without one. Only the count, names and order are compared, not types or widths. A
// missing recordset counts as having no fields.
BOOL CHistLog::CheckTable(const TableLayout& layout) {
    const int count = m_recordset ? m_recordset->FieldCount() : 0;
    bool matches = count == layout.withGps || count == layout.withoutGps;
    // The name is read with a limit of 11 characters because a name filling its array need not end
    // in a null.
    for (int i = 0; matches && i < count; ++i)
        matches = m_recordset->FieldName(i) ==
                  std::string(layout.fields[i].name, strnlen(layout.fields[i].name, 11));
    if (matches) return TRUE;
    // The output is switched off and the table closed before the box appears, since MessageBoxA
    // keeps dispatching window messages while it waits for the operator.
    m_outputs[kLogDatabase].on = 0;
    DBaseClose();
    MessageBeep(MB_ICONINFORMATION);
    MessageBoxA(
        0,
        "The organization of the selected database does not match the requirements of this application. "
        "Please select a new or different database.",
        "Incorrect Database File Organization", MB_OK | MB_ICONERROR);
    return FALSE;
}

// CreateDBaseFile answers 0 for success, hence the comparison. The GPS fields are included only
// when m_gpsOn is set, by passing the longer count over the same array.
BOOL CHistLog::CreateDatabase() {
    const TableLayout layout = Layout();
    return CScanApp::GetScanApp()->CreateDBaseFile(m_databasePath.c_str(), layout.fields,
                                                   m_gpsOn ? layout.withGps : layout.withoutGps,
                                                   layout.identPosition) == 0;
}

// The record is not const because the binary writer sets a flag in it; a caller that needs its
// record unchanged must pass a copy.
void CHistLog::LogEntry(const std::string& label, Rig* rig, scan_history_record& record,
                        const std::string& name) {
    const std::string cleanLabel = CleanLogText(label);
    const std::string cleanName = CleanLogText(name);
    WriteEntry([&](LogForm form) {
        switch (form) {
        case kLogText:
            WriteTextLine(cleanLabel, rig, record, cleanName);
            break;
        case kLogComma:
            WriteCsvLine(cleanLabel, rig, record, cleanName);
            break;
        case kLogBinary:
            WriteBinaryRecord(cleanLabel, rig, record, cleanName);
            break;
        default:
            WriteDatabaseRecord(cleanLabel, rig, record, cleanName);
            break;
        }
    });
}

void CHistLog::WriteTextLine(std::string label, Rig* rig, scan_history_record& record, std::string name) {
    const EntryLevels levels = LevelsOf(rig, record);
    const std::tm start = LocalStartOf(record);
    // Width and precision together pad short text and cut long text, which keeps the columns lined
    // up.
    std::string line = FormattedText("%-13.13s ", label.c_str()) +
                       FormattedText("%-13.13s ", RigNameOf(rig).c_str()) +
                       FormattedText("%13.13s ", WithoutLeadingBlanks(format_freq(record.frequency)).c_str());
    // The ID column exists only for hits that carry an ID; without it the rest of the line starts
    // 11 characters earlier.
    if (record.flags & kHistoryFlagId) line += FormattedText("%10.10s ", HistLogIdText(record).c_str());
    // Month and year are stored in tm from 0 and from 1900, hence the additions. Air time turns
    // from milliseconds into seconds, so 1500 prints as "00001.500".
    line += FormattedText("%04d %04d %04d ", levels.average, levels.lowest, levels.highest) +
            FormattedText("%-20.20s ", name.c_str()) +
            FormattedText("%2d/%02d/%04d %02d:%02d:%02d ", start.tm_mon + 1, start.tm_mday,
                          start.tm_year + 1900, start.tm_hour, start.tm_min, start.tm_sec) +
            FormattedText("%09.3f", record.air_ms / 1000.0);
    if (m_gpsOn) {
        gps_fix fix{};
        scan_gps_get_data(&fix);
        line += GpsTextColumns(fix);
    }
    for (const auto& event : kHistoryEventWords)
        if (record.flags & event.bit) line += std::string(" ") + event.word;
    AppendToForm(kLogText, line + "\n");
}

void CHistLog::WriteCsvLine(std::string label, Rig* rig, scan_history_record& record, std::string name) {
    const EntryLevels levels = LevelsOf(rig, record);
    const std::tm start = LocalStartOf(record);
    std::string line = CsvQuoted(label) + CsvQuoted(RigNameOf(rig)) + FormattedText("%u,", record.frequency);
    if (record.flags & kHistoryFlagId) line += CsvQuoted(HistLogIdText(record));
    line += FormattedText("%d,%d,%d,", levels.average, levels.lowest, levels.highest) + CsvQuoted(name) +
            FormattedText("%02d/%02d/%04d,%02d:%02d:%02d,", start.tm_mon + 1, start.tm_mday,
                          start.tm_year + 1900, start.tm_hour, start.tm_min, start.tm_sec) +
            FormattedText("%9.3f,", record.air_ms / 1000.0) + "\"";
    // All events share one quoted cell, separated by blanks, so their number does not change the
    // count of cells.
    for (const auto& event : kHistoryEventWords)
        if (record.flags & event.bit) line += std::string(event.word) + " ";
    line += "\"";
    if (m_gpsOn) {
        gps_fix fix{};
        scan_gps_get_data(&fix);
        line += GpsCsvColumns(fix);
    }
    AppendToForm(kLogComma, line + "\n");
}

void CHistLog::WriteBinaryRecord(std::string, Rig*, scan_history_record& record, std::string) {
    if (!m_binaryFile) return;
    // The flag has to be set before the record's bytes are copied below, as it is what marks in
    // the file that a fix follows the record.
    if (m_gpsOn) record.flags |= kHistoryFlagGpsBlock;
    // The record and its fix are one entry: written whole or not at all.
    std::string entry(reinterpret_cast<const char*>(&record), sizeof record);
    if (m_gpsOn) {
        gps_fix fix{};
        scan_gps_get_data(&fix);
        entry.append(reinterpret_cast<const char*>(&fix), sizeof fix);
    }
    AppendToForm(kLogBinary, entry);
}

void ReportTableFailure(const CDBaseTable* table, const std::string& path, const char* source, int line) {
    const std::string error = table ? table->LastError() : std::string("The table is not open.");
    CScanApp::GetScanApp()->ErrorMessage(path.c_str(), error.c_str(), source, line, 0, MB_ICONERROR);
}

// Reporting comes first because the error text is read from the table that is closed next.
void CHistLog::DatabaseError(const char* source, int line) {
    ReportTableFailure(m_recordset.get(), m_databasePath, source, line);
    DBaseClose();
}

// The table's own field count decides here, not m_gpsOn, so a table without GPS columns is left
// alone. Angles are divided down to degrees, 536870880 giving "045.00000000", and the other values
// from tenths.
void CHistLog::SetGpsFields(int tableFieldsWithGps) {
    if (m_recordset->FieldCount() != tableFieldsWithGps) return;
    gps_fix fix{};
    scan_gps_get_data(&fix);
    m_recordset->SetFieldValue("LAT", FormattedText("%012.8f", fix.latitude / kAngleUnit));
    m_recordset->SetFieldValue("LON", FormattedText("%012.8f", fix.longitude / kAngleUnit));
    m_recordset->SetFieldValue("ALT", FormattedText("%08.1f", fix.altitude / 10.0));
    m_recordset->SetFieldValue("SPD", FormattedText("%05.1f", fix.speed / 10.0));
    m_recordset->SetFieldValue("HDG", FormattedText("%05.1f", fix.course / 10.0));
}

// Fills a new row with the values common to log tables, then the caller's own, and commits it with
// Update. The first field that is refused ends the work with false before Update is reached; the
// caller then reports the error. The own values and the field count are parameters so that a
// different table layout can use the same steps.
bool CHistLog::StoreDatabaseRecord(Rig* rig, const scan_history_record& record, const std::string& name,
                                   const FieldValues& own, int tableFieldsWithGps) {
    m_recordset->AddNew();
    const std::tm start = LocalStartOf(record);
    const EntryLevels levels = LevelsOf(rig, record);
    // NAME is cut to its field width of 20. JULIAN is the day of the year counted from 1, while
    // tm_yday counts from 0, so 1 February gives "032".
    FieldValues values = {
        {"RADIO", RigNameOf(rig)},
        {"NAME", name.substr(0, 20)},
        {"YEAR", FormattedText("%04u", unsigned(start.tm_year + 1900))},
        {"MONTH", FormattedText("%02u", unsigned(start.tm_mon + 1))},
        {"DAY", FormattedText("%02u", unsigned(start.tm_mday))},
        {"JULIAN", FormattedText("%03u", unsigned(start.tm_yday + 1))},
        {"HOUR", FormattedText("%02u", unsigned(start.tm_hour))},
        {"MIN", FormattedText("%02u", unsigned(start.tm_min))},
        {"SEC", FormattedText("%02u", unsigned(start.tm_sec))},
        {"SIGNALAVG", FormattedText("%d", levels.average)},
        {"SIGNALMIN", FormattedText("%d", levels.lowest)},
        {"SIGNALMAX", FormattedText("%d", levels.highest)},
    };
    values.insert(values.end(), own.begin(), own.end());
    for (const auto& [field, value] : values)
        if (!m_recordset->SetFieldValue(field, value)) return false;
    SetGpsFields(tableFieldsWithGps);
    return m_recordset->Update();
}

void CHistLog::WriteDatabaseRecord(std::string, Rig* rig, scan_history_record& record, std::string name) {
    if (!m_databaseOn || !m_recordset || !m_recordset->IsOpen()) return;
    const std::tm start = LocalStartOf(record);
    // Radio, frequency, ID, date and hour at fixed widths make up the 67 characters of IDENT.
    // Zero-padding the frequency makes text order match number order. Minutes are left out, so
    // hits of one radio, frequency and ID within the same hour share a key.
    const std::string ident = FormattedText(
        "%-*.*s%012lu%-5.5s%04d%02d%02d%02d", 40, 40, RigNameOf(rig).c_str(), (unsigned long)record.frequency,
        IdentCode(record).c_str(), start.tm_year + 1900, start.tm_mon + 1, start.tm_mday, start.tm_hour);
    // Whole numbers are split instead of divided as floating point, which keeps them exact. The
    // zero-padded remainder matters: 162025000 must give 162.025000, not 162.25000.
    const FieldValues own = {
        {"IDENT", ident},
        {"FREQUENCY", FormattedText("%6u.%06u", record.frequency / 1000000, record.frequency % 1000000)},
        {"IDCODE", HistLogIdText(record).substr(0, 12)},
        {"AIRTIME", FormattedText("%8u.%03u", record.air_ms / 1000, record.air_ms % 1000)},
    };
    if (!StoreDatabaseRecord(rig, record, name, own, kHistoryFieldsWithGps)) DatabaseError(kTraceSource, 645);
}

// ---- The radio windows' scan logging ----

namespace {

// A radio window's scan logger: the history log started under its rig's name.
class RadioWindowScanLog : public CScanLogger {
public:
    explicit RadioWindowScanLog(Rig* rig) : log_(IDD_LOG_SETTINGS, nullptr) {
        const std::string name = RigNameOf(rig);
        log_.Start(name.c_str());
        log_.m_title = name + " Scan Logging";
    }
    void Tick() override { log_.OnTimer(); }
    void LogHit(const std::string& text, Rig* rig, const scan_history_record& record,
                const std::string& name) override {
        // The binary writer marks its copy; the view's record stays as it was.
        scan_history_record entry = record;
        // A hit without text of its own is labelled with the application's label.
        log_.LogEntry(text.empty() ? CScanApp::GetScanApp()->ApplicationLabel() : text, rig, entry, name);
    }
    void OpenSettings() override { log_.Settings(); }

    CHistLog log_;
};

} // namespace

// Each call of the factory builds a new logger, already started, and the unique_ptr hands it to
// the caller.
void InstallHistoryLogServices() {
    TheRadioServices().makeScanLogger = [](Rig* rig) -> std::unique_ptr<CScanLogger> {
        return std::make_unique<RadioWindowScanLog>(rig);
    };
}

// The cast gives null both when the frame has no logger and when its logger is of another type.
// The result points into the logger, so it must not be kept longer than the logger lives.
CHistLog* RadioFrameHistoryLog(const CRadioFrame& frame) {
    auto* logger = dynamic_cast<RadioWindowScanLog*>(frame.ScanLogger());
    return logger ? &logger->log_ : nullptr;
}
