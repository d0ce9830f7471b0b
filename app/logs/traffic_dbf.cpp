/*
 * Keeps traffic figures in dBASE tables, with one row for each combination of radio, frequency and
 * local start hour, found through the IDENT text that TrafficIdent builds. Both write methods
 * first call Ready, which opens the table on demand; Open creates a missing file, compares its
 * fields and selects the key. They then seek the row, edit it or add one, set the fields and
 * commit with Update. WriteDetail adds to what the row already holds, while WriteSummary replaces
 * it. The caller's path doubles as the on/off switch: an empty path means no recording, and a
 * failed write clears it.
 */
#include "mfc/precompiled.h"

#include "logs/traffic_dbf.h"

#include "logs/hist_log.h"

#include "dravik/position_time_format.h"
#include "dravik/scan_app.h"
#include "win/dialogs.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

// FieldsMatch compares these names in order, so renaming, moving or adding a field makes existing
// files unacceptable. IDENT must stay last, because Open passes the index of the last field when
// it creates a file. Its width of 61 is exactly the key from TrafficIdent: 40 + 12 + 4 + 3 + 2.
const od_fld TrafficDetailDbf[kTrafficDetailFields] = {
    DbfField("RADIO", 'C', 40, 6),   DbfField("FREQUENCY", 'N', 12, 6), DbfField("NAME", 'C', 20, 0),
    DbfField("YEAR", 'N', 4, 0),     DbfField("JULIAN", 'N', 3, 0),     DbfField("MONTH", 'N', 2, 0),
    DbfField("DAY", 'N', 2, 0),      DbfField("HOUR", 'N', 2, 0),       DbfField("CALLS", 'N', 10, 0),
    DbfField("AIRTIME", 'N', 12, 3), DbfField("ERLANG", 'N', 5, 3),     DbfField("SIGAVG", 'N', 12, 1),
    DbfField("SIGMIN", 'N', 4, 0),   DbfField("SIGMAX", 'N', 4, 0),     DbfField("SIGSUM", 'N', 10, 0),
    DbfField("SIGOBS", 'N', 10, 0),  DbfField("APERTURE", 'N', 12, 3),  DbfField("CYCLES", 'N', 10, 0),
    DbfField("IDENT", 'C', 61, 0),
};

// The same rules hold as for the detail fields. The TOT columns take the running totals and the PK
// columns the peak period, each with its own start date.
const od_fld TrafficSummaryDbf[kTrafficSummaryFields] = {
    DbfField("RADIO", 'C', 40, 6),      DbfField("FREQUENCY", 'N', 12, 6), DbfField("NAME", 'C', 20, 0),
    DbfField("SYEAR", 'N', 4, 0),       DbfField("SJULIAN", 'N', 3, 0),    DbfField("SMONTH", 'N', 2, 0),
    DbfField("SDAY", 'N', 2, 0),        DbfField("SHOUR", 'N', 2, 0),      DbfField("TOTCALLS", 'N', 10, 0),
    DbfField("TOTAIRTIME", 'N', 12, 3), DbfField("TOTSIGAVG", 'N', 12, 1), DbfField("TOTSIGMIN", 'N', 4, 0),
    DbfField("TOTSIGMAX", 'N', 4, 0),   DbfField("TOTSIGSUM", 'N', 10, 0), DbfField("TOTSIGOBS", 'N', 10, 0),
    DbfField("TOTCYCLES", 'N', 10, 0),  DbfField("PKYEAR", 'N', 4, 0),     DbfField("PKJULIAN", 'N', 3, 0),
    DbfField("PKMONTH", 'N', 2, 0),     DbfField("PKDAY", 'N', 2, 0),      DbfField("PKHOUR", 'N', 2, 0),
    DbfField("PKCALLS", 'N', 10, 0),    DbfField("PKAIRTIME", 'N', 12, 3), DbfField("PKERLANG", 'N', 5, 3),
    DbfField("PKSIGAVG", 'N', 12, 1),   DbfField("PKSIGMIN", 'N', 4, 0),   DbfField("PKSIGMAX", 'N', 4, 0),
    DbfField("PKSIGSUM", 'N', 10, 0),   DbfField("PKSIGOBS", 'N', 10, 0),  DbfField("PKCYCLES", 'N', 10, 0),
    DbfField("PKAPERTURE", 'N', 12, 3), DbfField("IDENT", 'C', 61, 0),
};

namespace {

// Ties a field list to its length and the message box title, so that Open and IsTrafficTable can
// treat both kinds alike.
struct TableShape {
    const od_fld* fields;
    int count;
    const char* title;
};

TableShape ShapeOf(TrafficTableKind kind) {
    if (kind == TrafficTableKind::Detail)
        return {TrafficDetailDbf, kTrafficDetailFields, "Traffic Detail Database"};
    return {TrafficSummaryDbf, kTrafficSummaryFields, "Traffic Summary Database"};
}

// Checks the count first, then the names in order; types and widths are not compared. The limit of
// 11 stops the read at the end of a name that fills its space without a terminator.
bool FieldsMatch(const CDBaseTable& table, const TableShape& shape) {
    if (table.FieldCount() != shape.count) return false;
    for (int i = 0; i < shape.count; ++i)
        if (table.FieldName(i) != std::string(shape.fields[i].name, strnlen(shape.fields[i].name, 11)))
            return false;
    return true;
}

// Returns a copy, so callers do not hold on to the pointer. A time that cannot be converted gives
// an all-zero tm, which SetDate stores as year 1900, month 1, day 0.
std::tm LocalTime(uint32_t t) {
    const std::tm* local = SafeLocalTime(std::time_t(t));
    return local ? *local : std::tm{};
}

// A negative record, the result of a failed Seek, counts as 0. WriteDetail can thus add to a new
// row and an existing one with the same expressions.
double Number(const CDBaseTable& table, int record, const char* name) {
    if (record < 0) return 0;
    return std::strtod(table.GetFieldValue(record, name).c_str(), nullptr);
}

// Numbers go out with the field's decimals; one beyond the field's largest value is stored as
// that value, so an overflowing figure (an ERLANG of 10 or more) never stops the recording.
bool SetNumber(CDBaseTable& table, const char* name, double value) {
    const int field = table.FieldIndex(name);
    if (field < 0) return table.SetFieldValue(name, "0");
    const int width = table.FieldLength(field), decimals = table.FieldDecimals(field);
    // The decimal point takes one place. ERLANG with width 5 and 3 decimals has one whole digit,
    // so its largest value is 10 - 0.001 = 9.999.
    const int whole = decimals ? width - decimals - 1 : width;
    const double largest = std::pow(10.0, whole) - std::pow(10.0, -decimals);
    if (value > largest) value = largest;
    // The minus sign also takes a place: a field of width 4 without decimals goes down to -999,
    // and ERLANG, with a single whole digit, no lower than 0.
    if (value < -std::pow(10.0, whole - 1) + 1) value = -std::pow(10.0, whole - 1) + 1;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return table.SetFieldValue(name, buffer);
}

// The column names for one date, since the detail, start and peak dates differ only in their
// prefix.
struct DateFields {
    const char *year, *month, *day, *julian, *hour;
};

// JULIAN is the day of the year counted from 1, so 1 February is 32. The chain stops at the first
// field that fails.
bool SetDate(CDBaseTable& table, const DateFields& names, uint32_t t) {
    const std::tm local = LocalTime(t);
    return SetNumber(table, names.year, local.tm_year + 1900) &&
           SetNumber(table, names.month, local.tm_mon + 1) && SetNumber(table, names.day, local.tm_mday) &&
           SetNumber(table, names.julian, local.tm_yday + 1) && SetNumber(table, names.hour, local.tm_hour);
}

// A period without any aperture gives 0, where a plain division would yield infinity or NaN.
double Ratio(double part, double whole) {
    return whole == 0 ? 0 : part / whole;
}

} // namespace

// The name is padded or cut to 40 characters, so each part sits at a fixed position. 155000000 Hz
// on 5 March 2024 at 14:20 gives the padded name followed by 000155000000, 2024, 065 and 14.
// Minutes are left out, which is what gathers all records of an hour in one row.
std::string TrafficIdent(const std::string& rigName, uint32_t frequencyHz, uint32_t start) {
    const std::tm local = LocalTime(start);
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%-*.*s%012lu%04d%03d%02d", 40, 40, rigName.c_str(),
                  static_cast<unsigned long>(frequencyHz), (local.tm_year + 1900) % 10000, local.tm_yday + 1,
                  local.tm_hour);
    return buffer;
}

// Only the stem is tested, not the extension or the folders: "traffic1.dbf" passes with 8
// characters, "my log.dbf" fails on the space. An empty path passes too.
bool IsTrafficFileName83(const std::string& path) {
    const std::string stem = std::filesystem::path(path).stem().string();
    return stem.size() <= 8 && stem.find(' ') == std::string::npos;
}

// A file that cannot be opened gives the same answer as one with other fields.
bool IsTrafficTable(const std::string& path, TrafficTableKind kind) {
    CDBaseTable table;
    if (!table.Open(path, true)) return false;
    return FieldsMatch(table, ShapeOf(kind));
}

TrafficDbfFile::TrafficDbfFile(TrafficTableKind kind) : kind_(kind) {}

TrafficDbfFile::~TrafficDbfFile() = default;

void TrafficDbfFile::Close() {
    table_.reset();
}

// The order matters: the report needs the table that Close discards, and the path that is cleared
// last.
void TrafficDbfFile::Fail(std::string& path, int line) {
    ReportTableFailure(table_.get(), path, kTraceSource, line);
    Close();
    path.clear();
}

void TrafficDbfFile::Open(std::string& path) {
    if (path.empty()) {
        Close();
        return;
    }
    // An open table is kept without comparing the path, so switching to another file needs a Close
    // first.
    if (IsOpen()) return;
    const TableShape shape = ShapeOf(kind_);
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        // Cleared so that an error left over from an earlier call is not reported as the reason;
        // if it is still 0 after the failure, EIO stands in.
        errno = 0;
        if (CScanApp::GetScanApp()->CreateDBaseFile(path.c_str(), shape.fields, shape.count,
                                                    shape.count - 1) != 0) {
            // Recording stops here; without the box the operator would not learn it did.
            const int error = errno ? errno : EIO;
            const std::string link = DBaseLinkNote(path);
            const std::string text =
                "The table cannot be created: " + (link.empty() ? std::string(std::strerror(error)) : link);
            CScanApp::GetScanApp()->ErrorMessage(path.c_str(), text.c_str(), kTraceSource, __LINE__, 0,
                                                 MB_ICONERROR);
            path.clear();
            return;
        }
    }
    table_ = std::make_unique<CDBaseTable>();
    if (!table_->Open(path)) {
        Fail(path, __LINE__);
        return;
    }
    // Without the key field the Seek calls in the write methods would have nothing to search by.
    // It is selected only once the fields are known to match.
    if (FieldsMatch(*table_, shape) && table_->SetKeyField("IDENT")) return;
    // Closed before the box appears, because MessageBoxA runs its own message loop and other code
    // may run while it is up.
    Close();
    MessageBeep(MB_ICONINFORMATION);
    MessageBoxA(0,
                "The organization of the selected database is not in the correct format for the Traffic "
                "Analyzer. Please select a new or different database.\n\nNote: the traffic and summary files "
                "must be different names.",
                shape.title, MB_OK | MB_ICONERROR);
    // The detail path stays: its next write tries again, and clears it then.
    if (kind_ == TrafficTableKind::Summary) path.clear();
}

// Gate for both write methods: true means the table is open. If opening fails the path is cleared
// here, so later writes return at once and the operator is not told again each time.
bool TrafficDbfFile::Ready(std::string& path) {
    if (path.empty()) {
        Close();
        return false;
    }
    if (!IsOpen()) Open(path);
    if (!IsOpen()) {
        path.clear();
        return false;
    }
    return true;
}

void TrafficDbfFile::WriteDetail(std::string& path, const std::string& rigName,
                                 const std::string& channelName, const scan_history_record& record,
                                 const TrafficSignalScale& scale) {
    if (!Ready(path)) return;
    CDBaseTable& table = *table_;
    const std::string ident = TrafficIdent(rigName, record.frequency, record.start_time);
    const int found = table.Seek(ident);
    bool ok = true;
    if (found >= 0) {
        ok = table.Edit(found);
    } else {
        table.AddNew();
        ok = table.SetFieldValue("RADIO", rigName) && table.SetFieldValue("IDENT", ident) &&
             table.SetFieldValue("NAME", channelName.substr(0, 20)) &&
             SetNumber(table, "FREQUENCY", record.frequency / 1'000'000.0) &&
             SetDate(table, {"YEAR", "MONTH", "DAY", "JULIAN", "HOUR"}, record.start_time);
        // A new row gets a number in each of these fields, even those set again below.
        for (const char* name : {"CALLS", "SIGAVG", "SIGSUM", "SIGOBS", "SIGMIN", "SIGMAX", "CYCLES",
                                 "AIRTIME", "APERTURE", "ERLANG"})
            ok = ok && SetNumber(table, name, 0);
    }
    // A record counts as a call only if it has air time; one without still updates the cycles, the
    // aperture and any signal figures.
    const double calls = Number(table, found, "CALLS") + (record.air_ms ? 1 : 0);
    const double airTime = Number(table, found, "AIRTIME") + record.air_ms / 1000.0;
    // Aperture and cycles replace the stored values, while air time accumulates. With 176.5 s
    // stored, 3500 ms more and a span of 3600000 ms, ERLANG becomes 180 / 3600 = 0.05.
    const double aperture = record.span_ms / 1000.0;
    double lowest = Number(table, found, "SIGMIN"), highest = Number(table, found, "SIGMAX");
    if (record.obs_count) {
        const int low = TrafficLevel(scale, record.min, 1), high = TrafficLevel(scale, record.max, 1);
        // A stored 0 means no level yet. Without that test the 0 of a new row would remain the
        // minimum for good; with it, levels 40 and then 35 leave 40 and then 35.
        if (low < lowest || lowest == 0) lowest = low;
        if (high > highest || highest == 0) highest = high;
    }
    ok = ok && SetNumber(table, "CYCLES", record.count) && SetNumber(table, "CALLS", calls) &&
         SetNumber(table, "AIRTIME", airTime) && SetNumber(table, "APERTURE", aperture) &&
         SetNumber(table, "ERLANG", Ratio(airTime, aperture)) &&
         SetNumber(table, "SIGSUM", Number(table, found, "SIGSUM") + record.obs_sum) &&
         SetNumber(table, "SIGOBS", Number(table, found, "SIGOBS") + record.obs_count) &&
         // The level of this record alone, not of the hour's sums.
         SetNumber(table, "SIGAVG", TrafficLevel(scale, record.obs_sum, record.obs_count)) &&
         SetNumber(table, "SIGMIN", lowest) && SetNumber(table, "SIGMAX", highest) && table.Update();
    // A failure in any field skips Update, so the half-filled row is dropped before the table is
    // closed.
    if (!ok) {
        table.CancelUpdate();
        Fail(path, __LINE__);
    }
}

void TrafficDbfFile::WriteSummary(std::string& path, const std::string& rigName,
                                  const std::string& channelName, uint32_t frequencyHz,
                                  const TrafficChannelStats& stats, const TrafficSignalScale& scale) {
    if (!Ready(path)) return;
    CDBaseTable& table = *table_;
    const TrafficPeriod& total = stats.totals;
    const TrafficPeriod& peak = stats.peak;
    // The key uses the start of the totals, not of the peak, so repeated writes land on the same
    // row until the totals begin in another hour.
    const std::string ident = TrafficIdent(rigName, frequencyHz, total.start);
    const int found = table.Seek(ident);
    bool ok = true;
    if (found >= 0)
        ok = table.Edit(found);
    else
        table.AddNew();
    // All fields are taken from the statistics and none is read back, so writing the same figures
    // twice does not double them.
    const double peakAirTime = peak.airTime / 1000.0, peakAperture = peak.aperture / 1000.0;
    ok = ok && table.SetFieldValue("RADIO", rigName) && table.SetFieldValue("IDENT", ident) &&
         table.SetFieldValue("NAME", channelName.substr(0, 20)) &&
         SetNumber(table, "FREQUENCY", frequencyHz / 1'000'000.0) &&
         SetDate(table, {"SYEAR", "SMONTH", "SDAY", "SJULIAN", "SHOUR"}, total.start) &&
         SetNumber(table, "TOTCALLS", total.calls) &&
         SetNumber(table, "TOTAIRTIME", total.airTime / 1000.0) &&
         SetNumber(table, "TOTCYCLES", total.cycles) && SetNumber(table, "TOTSIGSUM", total.signalSum) &&
         SetNumber(table, "TOTSIGOBS", total.observations) &&
         SetNumber(table, "TOTSIGAVG", TrafficLevel(scale, total.signalSum, total.observations)) &&
         SetNumber(table, "TOTSIGMIN", TrafficLevel(scale, total.lowest, 1)) &&
         SetNumber(table, "TOTSIGMAX", TrafficLevel(scale, total.highest, 1)) &&
         SetDate(table, {"PKYEAR", "PKMONTH", "PKDAY", "PKJULIAN", "PKHOUR"}, peak.start) &&
         SetNumber(table, "PKCYCLES", peak.cycles) && SetNumber(table, "PKCALLS", peak.calls) &&
         SetNumber(table, "PKAIRTIME", peakAirTime) && SetNumber(table, "PKAPERTURE", peakAperture) &&
         SetNumber(table, "PKERLANG", Ratio(peakAirTime, peakAperture)) &&
         SetNumber(table, "PKSIGSUM", peak.signalSum) && SetNumber(table, "PKSIGOBS", peak.observations) &&
         SetNumber(table, "PKSIGAVG", TrafficLevel(scale, peak.signalSum, peak.observations)) &&
         SetNumber(table, "PKSIGMIN", TrafficLevel(scale, peak.lowest, 1)) &&
         SetNumber(table, "PKSIGMAX", TrafficLevel(scale, peak.highest, 1)) && table.Update();
    if (!ok) {
        table.CancelUpdate();
        Fail(path, __LINE__);
    }
}
