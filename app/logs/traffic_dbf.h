// The traffic analyzer's two dBASE III tables: the detail file, one record per channel and
// local hour, and the summary file, one record per channel with its totals and peak hour. Both
// are keyed by IDENT (rig, frequency, year, day of the year, hour) and written through
// CDBaseTable. A TrafficDbfFile is one connection; the analyzer's view owns two.
#pragma once

#include "dravik/dbase_table.h"
#include "logs/traffic_stats.h"

#include <memory>
#include <string>

inline constexpr int kTrafficDetailFields = 19;
inline constexpr int kTrafficSummaryFields = 32;
extern const od_fld TrafficDetailDbf[kTrafficDetailFields];
extern const od_fld TrafficSummaryDbf[kTrafficSummaryFields];

// The 61-character key: the rig's name cut or blank-padded to 40, the frequency in Hz as 12
// digits, then year, day of the year (1-366) and hour of the local time of `start`.
std::string TrafficIdent(const std::string& rigName, uint32_t frequencyHz, uint32_t start);

// Whether a chosen file's base name keeps to 8.3: at most 8 characters and no blank.
bool IsTrafficFileName83(const std::string& path);

enum class TrafficTableKind { Detail, Summary };

// Whether the file at `path` is a table of `kind` (header and field names); only such a file
// may be deleted by a reset, since the paths come from a document file.
bool IsTrafficTable(const std::string& path, TrafficTableKind kind);

class TrafficDbfFile {
public:
    // Its error reports carry the traffic view's name: the view records through it.
    static constexpr const char* kTraceSource = "TrafficView";

    explicit TrafficDbfFile(TrafficTableKind kind);
    ~TrafficDbfFile();

    // Opens (creating when missing) the table at `path`; an empty path closes the connection.
    // A failed creation or a database error clears `path` (recording off); a file of another
    // layout is refused with a message, and the summary's path is cleared then too.
    void Open(std::string& path);
    void Close();
    bool IsOpen() const { return table_ != nullptr; }

    // Adds one history record to the channel's record of its hour.
    void WriteDetail(std::string& path, const std::string& rigName, const std::string& channelName,
                     const scan_history_record& record, const TrafficSignalScale& scale);
    // Rewrites every field of the channel's summary record from its statistics.
    void WriteSummary(std::string& path, const std::string& rigName, const std::string& channelName,
                      uint32_t frequencyHz, const TrafficChannelStats& stats,
                      const TrafficSignalScale& scale);

private:
    // Step 1 of either write: opened, or the path cleared.
    bool Ready(std::string& path);
    // A database error: reported, the connection closed and the path cleared.
    void Fail(std::string& path, int line);

    TrafficTableKind kind_;
    std::unique_ptr<CDBaseTable> table_;
};
