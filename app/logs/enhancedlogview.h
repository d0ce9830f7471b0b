// The scanning journal: a radio's logged transmissions as a report, one row per hit with its
// DTMF digits, positions, events and notes as lines under it, kept in one journal file per
// radio and day. The same view is the radio window's "History" tab (appending to the day's
// file as hits are logged) and the view of the journal window (template 28866) that shows a
// file the operator opened.
#pragma once

#include "shell/generic_report_view.h"

#include "radio/radio_panes.h"

#include "dravik/ui/window_bases.h"
#include "engine/scan_records.h"
#include "mfc/image_list.h"
#include "toolkit/task_panel.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

class CMultiDocTemplate;
class CResourceModule;
class File;
class Log;
class Object;
class Radio;
class Rig;

inline constexpr UINT IDR_JOURNAL_WINDOW = 28866;
inline constexpr UINT IDB_JOURNAL_TASK_ICONS = 28595;
inline constexpr UINT IDB_JOURNAL_ROW_ICONS = 27412;

// The task panel's groups and items.
enum JournalTaskId : UINT {
    ID_JOURNAL_TASKS = 28592,
    ID_JOURNAL_PRINT = 28862,
    ID_JOURNAL_PRINT_PREVIEW = 28863,
    ID_JOURNAL_CLEAR = 28864,
    ID_JOURNAL_SEARCH = 28579,
    ID_JOURNAL_OPTIONS = 28578,
    ID_JOURNAL_SORT_TIME = 28587,
    ID_JOURNAL_SORT_FREQUENCY = 28589,
    ID_JOURNAL_SORT_ID = 28590,
    ID_JOURNAL_SORT_NAME = 28588,
    ID_JOURNAL_SORT_AIR_TIME = 28860,
    ID_JOURNAL_GROUP = 28580,
    ID_JOURNAL_CHILD_RECORDS = 28859,
    ID_JOURNAL_REVERSE = 29365,
};

// The name of a trunk system kind as the journal's "SYS" column shows it.
const char* JournalSystemName(uint8_t kind);
// The lines shown under a journal row: one per attached DTMF, GPS record and note.
std::string JournalAttachedLines(const Log& entry);
// A name and its information as one text: "name, info", or whichever of the two is present.
std::string JoinedNames(const std::string& name, const std::string& info);

// One row: nine items (item 1 empty) and the channel block that tunes the radio to it.
class CELogReportItem : public CXTPReportRecord {
public:
    // A row of a journal entry, its signal read with `radio`'s conversion.
    CELogReportItem(const Log& entry, const Radio* radio);
    // A row of a history record; `channel` or `second` may be the channel the hit was on.
    CELogReportItem(const scan_history_record& record, Object* channel, Object* second, const Radio* radio);
    void GetItemMetrics(XTP_REPORTRECORDITEM_DRAWARGS* drawArgs,
                        XTP_REPORTRECORDITEM_METRICS* metrics) override;

    scan_vfo_record m_channel{};
};

// The journal's columns, images, colours and options on `report`; the column widths come from
// the profile section `section` when one is given.
void SetUpJournalReport(CXTPReportControl& report, CImageList& images, const char* section);

class CEnhancedLogView : public CGenericReportView, public CHistoryPane {
    DECLARE_DYNCREATE(CEnhancedLogView)
public:
    // The name its trace points and error reports carry.
    static constexpr const char* kTraceSource = "enhancedlogview";
    static constexpr int kMaxRows = 1000;
    // Files a day's journal may take: its own and those beside a file under its name that is
    // no journal.
    static constexpr int kJournalsADay = 100;
    static constexpr int kTaskPanelWidth = 140;
    static constexpr UINT kTaskPanelId = 101;

    CEnhancedLogView();
    ~CEnhancedLogView() override;

    void OnInitialUpdate() override;
    void RefreshRecords(int sortColumn, BOOL redraw) override;

    // Key 0 date and time, 1 frequency, 2 system and ID, 3 name, 4 air time; above 4 keeps the
    // order. The key and direction are stored either way.
    virtual void SetSort(int key);
    // Empties the report and deletes the journal file; a file that cannot be deleted is said
    // why, and the report keeps its rows.
    virtual void ClearJournal();
    virtual void AddHistoryRecord(const scan_history_record& record, Object* channel, Object* second,
                                  const Radio* radio);
    // The operation the radio window calls as it logs a hit: a row and its entry in the file.
    virtual void AddLog(Log* entry, const Radio* radio);
    // Appends `entry` to the journal file of its day. False when nothing was written.
    virtual bool OpenJournal(const Log& entry, const Radio* radio);

    // ---- The radio window's History tab ----
    // The rig's name and the tab's profile section.
    void LearnJournal(const std::string& name, const std::string& section) override;
    void AddHit(Log* entry, Rig* rig) override;
    void ClearHistory() override { ClearJournal(); }
    virtual void LoadJournal();
    // The line printed over the report: product, journal file and when printing began.
    std::string PrintHeader() const;

    // The day file of `when` (local date) in the documents folder.
    std::string JournalPath(std::time_t when) const;
    // The journal the entries of `when`'s day go to, read in `mode`: the day file, or, when a
    // file that is no journal (damaged, or of another kind) sits under its name, the first file
    // beside it ("..._2.qwj", "..._3.qwj", ...) that is missing or a journal; the file under the
    // day's name is never written. `passedOver` gets the day file's status when it was passed
    // over (FILE_OK when not). The record's path is empty when no file could take the entries.
    // `number`, when given, is the first file to try (1 the day file, 2 "..._2.qwj", ...) and
    // gets the number of the file answered.
    std::unique_ptr<File> DayJournal(std::time_t when, int mode, int* passedOver,
                                     int* number = nullptr) const;
    // Clock of "today" for loading; tests set a fixed one.
    static inline std::function<std::time_t()> s_now;

    std::string m_journalName;
    // The journal named in the print header: the file last written, or the stored "LogFile".
    std::string m_journalPath;
    // The journal file whose entries the view shows ("" when none): the file it loaded or last
    // appended to. Clear deletes this one only, never one the profile names.
    std::string m_shownJournal;
    // Whether `path` is a journal file of the program's journal folder (the documents folder),
    // a plain file and not a link: the only kind of file Clear deletes.
    bool IsOwnJournalFile(const std::string& path) const;
    // Set while appending to the journal fails: the operator is told once per failure, not per
    // hit, and again only after an entry went in.
    bool m_journalFailing = false;
    // The day file whose entries go beside it, once the operator was told.
    std::string m_journalPassedOver;
    CXTPTaskPanel m_taskPanel;
    CImageList m_images;

protected:
    // Each printed page: the header line over the report's own header, the page number below.
    void PreparePrintedTable(PrintedTable& table) override;
    int OnCreate(LPCREATESTRUCT cs);
    void OnDestroy();
    void OnSize(UINT type, int cx, int cy);
    void OnHeaderClick(NMHDR* note, LRESULT* result);
    void OnRowDoubleClick(NMHDR* note, LRESULT* result);
    LRESULT OnTaskPanelNotify(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    // Tells the operator once, until an entry goes in again, that the journal cannot be written.
    bool ReportJournalFailure(const std::string& path, int status, int error);
    void AddRow(CXTPReportRecord* row, bool limit);
    void ShowTaskMarks();
    void ToggleSearchTool();
};

class CJournalFrame : public CMDIChildFrame {
    DECLARE_DYNCREATE(CJournalFrame)
};

CMultiDocTemplate* CreateJournalTemplate();
void AddJournalResources(CResourceModule& module);
