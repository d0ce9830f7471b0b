/*
 * Shows a journal of radio hits as report rows and keeps it in one file per day. A live hit comes
 * in as a log entry or a history record; its row is added first and the entry is then appended to
 * the file, so the row is there even when writing fails. On the first update the stored entries
 * travel the other way, from file to rows. Sort key, direction, grouping and attached lines are
 * view state that SetSort applies together. LearnJournal has to come before the first update,
 * which reads the profile section and the day's file by name.
 */
#include "mfc/precompiled.h"

#include "logs/enhancedlogview.h"

#include "dravik/trimmed_text.h"
#include "radio/RadioFrame.h"
#include "shell/Veltrim.h"
#include "shell/glyphs.h"
#include "shell/rig.h"

#include "dravik/group_objects.h"
#include "dravik/history_events.h"
#include "dravik/id_record.h"
#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "dravik/position_time_format.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "dravik/ui/object_doc.h"
#include "mfc/doc_template.h"
#include "mfc/resources.h"
#include "win/dialogs.h"
#include "win/file_kit.h"
#include "win/path_walk.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <strings.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

IMPLEMENT_DYNCREATE(CEnhancedLogView, CGenericReportView)
IMPLEMENT_DYNCREATE(CJournalFrame, CMDIChildFrame)

namespace {

constexpr UINT kReportId = 100;
constexpr const char* kDefaultSection = "JournalViewer";
constexpr const char* kTrayFilter = "Journal(*.QWJ)\n*.qwj\n";

// The report's columns: caption, item, width, alignment, auto size, sort key (-1 none).
struct JournalColumn {
    const char* caption;
    // The number of the record item the column shows, which is not the column's position: item 1
    // has no column, so position 1 shows item 2.
    int item;
    int width;
    int alignment;
    bool autoSize;
    // An index into kSortItems and into SetSort's kSortItem, which must keep the same order. SYS
    // and ID share key 2.
    int sortKey;
};
// The position of a column is part of its stored name, so "ColumnWidth5" belongs to Date/Time, and
// OnHeaderClick looks up sort keys by position too. Moving an entry would give stored widths to
// other columns.
constexpr JournalColumn kColumns[] = {
    {"Freq", 0, 115, DT_RIGHT, false, 1},   {"SYS", 2, 85, DT_CENTER, false, 2},
    {"ID", 3, 85, DT_CENTER, false, 2},     {"Sig", 4, 60, DT_CENTER, false, -1},
    {"Info", 5, 60, DT_LEFT, false, 3},     {"Date/Time", 6, 70, DT_CENTER, false, 0},
    {"Air Time", 7, 60, DT_RIGHT, true, 4}, {"Events", 8, 60, DT_LEFT, true, -1},
};
// These repeat item numbers from kColumns and have to change together with them.
constexpr int kItemFrequency = 0, kItemSystem = 2, kItemId = 3, kItemName = 5, kItemTime = 6,
              kItemAirTime = 7;

// The task items that pick a sort key, in key order.
constexpr UINT kSortItems[] = {ID_JOURNAL_SORT_TIME, ID_JOURNAL_SORT_FREQUENCY, ID_JOURNAL_SORT_ID,
                               ID_JOURNAL_SORT_NAME, ID_JOURNAL_SORT_AIR_TIME};

std::string LocalTimeText(int64_t when) {
    // A time that cannot be converted gives an empty text, so callers need no check of their own.
    const std::tm* local = SafeLocalTime(std::time_t(when));
    char text[40];
    return local && std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", local) ? text : "";
}

std::string PositionText(int32_t latitude, int32_t longitude, int32_t altitude, uint16_t speed,
                         uint16_t course) {
    char tail[80];
    // Altitude, speed and course are stored in tenths: 1234, 655 and 900 print as 123.4 m, 65.5
    // km/h and 90.0 degrees. The two escaped bytes are the degree sign in UTF-8.
    std::snprintf(tail, sizeof tail, ", %.1f m, %.1f km/h, %.1f\xC2\xB0", altitude / 10.0, speed / 10.0,
                  course / 10.0);
    return TrimmedText(format_latlong(latitude, 0, 12), " ") + ", " +
           TrimmedText(format_latlong(longitude, 1, 13), " ") + tail;
}

int32_t SignalOf(const Radio* radio, uint32_t sum, uint32_t count) {
    // A sum of 1000 over 8 samples averages 125; no samples count as 0. The average is capped at
    // 255 before the cast, which would otherwise turn 300 into 44. Without a radio to convert it,
    // the raw average itself is returned.
    const uint32_t average = count ? sum / count : 0;
    return radio ? radio->scan_raw_to_dbm(BYTE(std::min<uint32_t>(average, 255)), 0) : int32_t(average);
}

CXTPReportRecordItem* TextItem(const std::string& text) {
    return new CGenericReportTextItem(text.c_str());
}

std::string IdText(const void* id) {
    // The callers pass different structures, so the bytes are copied into a local record instead
    // of casting the pointer. Whatever is passed must hold at least sizeof(IdRecord) bytes.
    IdRecord record;
    std::memcpy(&record, id, sizeof record);
    return TrimmedText(format_user_id(record, 0), " ");
}

} // namespace

const char* JournalSystemName(uint8_t kind) {
    // Kinds without a case, 0, 7 and 10 among them, come out as "none".
    switch (kind) {
    case 1:
        return "MOT-1";
    case 2:
        return "MOT-2";
    case 3:
        return "LTR";
    case 4:
        return "PL";
    case 5:
        return "DPL";
    case 6:
        return "EDACS";
    case 8:
        return "EDACS-N";
    case 9:
        return "EDACS-S";
    case 11:
        return "PPT";
    case 12:
        return "P25";
    default:
        return "none";
    }
}

std::string JoinedNames(const std::string& name, const std::string& info) {
    // The comma appears when both parts are present: "Dispatch" and "North" give "Dispatch,
    // North", while "Dispatch" alone stays as it is.
    return name.empty() || info.empty() ? name + info : name + ", " + info;
}

std::string JournalAttachedLines(const Log& entry) {
    std::string lines;
    const auto add = [&lines](const std::string& line) {
        if (!lines.empty()) lines += '\n';
        lines += line;
    };
    // DTMF digits, positions and notes are all looked for in the entry's note list, and keep its
    // order. An object of another class adds no line.
    for (const Object* object : entry.List(entry.ListFor(OBJECT_TYPE_NOTE))) {
        if (const auto* digits = dynamic_cast<const Dtmf*>(object)) {
            add("DTMF: " + digits->m_digits);
        } else if (const auto* gps = dynamic_cast<const Gps*>(object)) {
            add("GPS: " + PositionText(gps->m_latitude, gps->m_longitude, gps->m_altitude, gps->m_speed,
                                       gps->m_course));
        } else if (const auto* note = dynamic_cast<const Note*>(object)) {
            // The number is printed for events alone: an event numbered 7 begins "EVENT: #7, " and
            // goes on with its name and time, a plain note begins "NOTE: " followed directly by
            // its name.
            char head[64] = "";
            if (note->m_flags & NOTE_FLAG_EVENT)
                std::snprintf(head, sizeof head, "#%u, ", note->m_eventNumber);
            std::string line = std::string(note->m_flags & NOTE_FLAG_EVENT ? "EVENT: " : "NOTE: ") + head +
                               note->m_name + ", " + LocalTimeText(note->m_time);
            if (note->m_flags & NOTE_FLAG_POSITION)
                line += ", " + PositionText(note->m_latitude, note->m_longitude, note->m_altitude,
                                            note->m_speed, note->m_course);
            add(line);
        }
    }
    return lines;
}

// ---- Rows ----

CELogReportItem::CELogReportItem(const Log& entry, const Radio* radio) {
    // Items are numbered by the order in which they are added, and kColumns refers to those
    // numbers. Both constructors must therefore add the same nine items in the same order.
    AddItem(new CGenericReportFreqItem(entry.m_frequency));
    // This blank item holds the place of number 1. Without it each later value would move one
    // column to the left.
    AddItem(new CXTPReportRecordItem());
    // The entry's own trunk kind comes first; when it is 0, the kind found in the user id is used.
    AddItem(TextItem(JournalSystemName(entry.m_trunkKind ? entry.m_trunkKind : entry.m_user.valid)));
    const std::string id = IdText(&entry.m_user);
    AddItem(TextItem(id.empty() ? "none" : id));
    if (radio && (radio->capabilities & 0x200)) {
        // Radios with this capability bit show a bar icon instead of a level. An average of 100
        // gives 100 / 42 = 2 bars and icon 35; 255 would give 6 and is held to 5, icon 38. No
        // samples give 0 bars.
        const uint32_t bars =
            entry.m_sampleCount ? std::min<uint32_t>(entry.m_sampleSum / entry.m_sampleCount / 42, 5) : 0;
        AddItem(new CGenericReportCountItem(bars))->SetIconIndex(int(33 + bars));
    } else {
        AddItem(new CGenericReportSignalItem(SignalOf(radio, entry.m_sampleSum, entry.m_sampleCount)));
    }
    AddItem(TextItem(JoinedNames(entry.m_name, entry.m_info)));
    AddItem(new CGenericReportDateTimeItem(int32_t(entry.m_startTime)));
    AddItem(new CGenericReportAirTimeItem(entry.m_duration));
    AddItem(TextItem(FormatEvents(entry.m_flags)));
    const std::string lines = JournalAttachedLines(entry);
    if (!lines.empty()) SetPreviewItem(new CXTPReportRecordItemPreview(lines.c_str()));
    // The row keeps its own copy of the channel for tuning on a double click, so it does not
    // depend on the entry living on. A channel without a frequency takes the entry's.
    m_channel = entry.m_channel;
    if (m_channel.frequency == 0) m_channel.frequency = entry.m_frequency;
}

CELogReportItem::CELogReportItem(const scan_history_record& record, Object* channel, Object* second,
                                 const Radio* radio) {
    AddItem(new CGenericReportFreqItem(record.frequency));
    AddItem(new CXTPReportRecordItem());
    AddItem(TextItem(JournalSystemName(record.id.system)));
    AddItem(TextItem(IdText(&record.id)));
    AddItem(new CGenericReportSignalItem(SignalOf(radio, record.obs_sum, record.obs_count)));
    std::string name;
    if (channel) {
        name = JoinedNames(channel->m_name, channel->m_info);
    } else {
        char text[24];
        // The precision of 16 stops the read after 16 bytes, so the text may fill its field
        // without a terminating zero.
        std::snprintf(text, sizeof text, "%-16.16s", record.info_text);
        name = text;
    }
    AddItem(TextItem(name));
    AddItem(new CGenericReportDateTimeItem(int32_t(record.start_time)));
    AddItem(new CGenericReportAirTimeItem(record.air_ms));
    AddItem(TextItem(FormatEvents(record.flags)));
    m_channel.frequency = record.frequency;
    // The first of the two objects that is a channel supplies the complete tuning parameters, the
    // frequency included. If neither is one, the row can still be tuned by the frequency set
    // above.
    for (Object* object : {channel, second})
        if (auto* chan = dynamic_cast<Chan*>(object)) {
            m_channel = chan->parm;
            break;
        }
}

void CELogReportItem::GetItemMetrics(XTP_REPORTRECORDITEM_DRAWARGS* drawArgs,
                                     XTP_REPORTRECORDITEM_METRICS* metrics) {
    // The base class fills in its metrics first, so that the background chosen below is not
    // overwritten.
    CXTPReportRecord::GetItemMetrics(drawArgs, metrics);
    if (!drawArgs || !drawArgs->pRow) return;
    // The program's report colours: the attached lines on their own background, the rows
    // alternating between two.
    const auto* app = dynamic_cast<const CVeltrimApp*>(AfxGetApp());
    // The index is the row's place on screen, not in the file, so the two colours go on
    // alternating after a new sort.
    const int parity = drawArgs->pRow->GetIndex() % 2;
    // The toolkit asks without a column when it draws the attached lines under a row.
    if (!drawArgs->pColumn)
        metrics->clrBackground = app ? app->reportPreviewColor : kReportPreviewColor;
    else
        metrics->clrBackground = app ? app->reportRowColors[parity] : kReportRowColors[parity];
}

void SetUpJournalReport(CXTPReportControl& report, CImageList& images, const char* section) {
    // The report is given a pointer to this list, so the caller's image list has to outlive the
    // report.
    images.Create(IDB_JOURNAL_ROW_ICONS, 16, 1, RGB(255, 255, 255));
    report.SetImageList(&images);
    report.SetPaintManager(new CGenericReportPaintManager);
    CScanApp* app = CScanApp::GetScanApp();
    // A whole time stamp is wider than the column's 70 pixels: "Date/Time" is never narrower
    // than one, so the time of a hit is not cut off.
    const int timeStamp = QFontMetrics(report.GetPaintManager()->m_fontText.GetQFont())
                              .horizontalAdvance("0000/00/00 00:00:00") +
                          12;
    for (size_t i = 0; i < std::size(kColumns); ++i) {
        const JournalColumn& c = kColumns[i];
        // A null section means the built-in widths, with no look at the profile. Otherwise the
        // names match those OnDestroy writes.
        int width = section
                        ? app->GetProfileIntA(section, ("ColumnWidth" + std::to_string(i)).c_str(), c.width)
                        : c.width;
        if (c.item == kItemTime) width = std::max(width, timeStamp);
        CXTPReportColumn* column =
            report.AddColumn(new CXTPReportColumn(c.item, c.caption, width, c.autoSize, -1, FALSE));
        column->SetAlignment(c.alignment);
    }
    // The toolkit's own header sorting is off because OnHeaderClick picks the order itself; with
    // both active, a click would be handled twice.
    report.GetReportHeader()->AllowColumnSort(FALSE);
    report.ShadeGroupHeadings(TRUE);
    report.EnableToolTips(TRUE);
    report.SetMultipleSelection(FALSE);
    report.SetGridStyle(TRUE, xtpReportGridSolid);
    report.SetGridStyle(FALSE, xtpReportGridSolid);
    report.AllowEdit(FALSE);
}

// ---- The view ----

BEGIN_MESSAGE_MAP(CEnhancedLogView, CGenericReportView)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_NOTIFY(NM_REPORT_HEADERCLICK, kReportId, OnHeaderClick)
ON_NOTIFY(NM_DBLCLK, kReportId, OnRowDoubleClick)
ON_MESSAGE(WM_XTP_TASKPANEL_NOTIFY, OnTaskPanelNotify)
ON_COMMAND(ID_FILE_PRINT, Print)
ON_COMMAND(ID_FILE_PRINT_PREVIEW, PrintPreview)
END_MESSAGE_MAP()

CEnhancedLogView::CEnhancedLogView() {
    // A view that is not given a section through LearnJournal keeps its settings under this one.
    m_profileSection = kDefaultSection;
}

CEnhancedLogView::~CEnhancedLogView() = default;

int CEnhancedLogView::OnCreate(LPCREATESTRUCT cs) {
    if (CXTPReportView::OnCreate(cs) == -1) return -1;
    // The height of 100 is provisional; OnSize lays out the panel and the report as soon as the
    // view has its real size.
    if (!m_taskPanel.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, kTaskPanelWidth, 100), this, kTaskPanelId))
        return -1;
    m_taskPanel.SetMargins(6, 6, 6, 6, 6);
    m_taskPanel.SetIconsFromResource(IDB_JOURNAL_TASK_ICONS, 16, RGB(255, 255, 255));
    return 0;
}

void CEnhancedLogView::OnDestroy() {
    CXTPReportColumns* columns = GetReportCtrl().GetColumns();
    CScanApp* app = CScanApp::GetScanApp();
    // The widths have to be stored before the base class handles the message, while the report and
    // its columns still exist.
    for (int i = 0; i < columns->GetCount(); ++i)
        app->WriteProfileInt(m_profileSection.c_str(), ("ColumnWidth" + std::to_string(i)).c_str(),
                             columns->GetAt(i)->GetWidth());
    CGenericReportView::OnDestroy();
}

void CEnhancedLogView::OnSize(UINT type, int cx, int cy) {
    CXTPReportView::OnSize(type, cx, cy);
    // Wider when a short window gives the panel its scroll bar, which would cut the captions.
    const int panel = m_taskPanel.m_hWnd ? std::max(kTaskPanelWidth, m_taskPanel.FittingWidth(cy)) : 0;
    if (m_taskPanel.m_hWnd) m_taskPanel.MoveWindow(0, 0, panel, cy);
    // In a window narrower than the panel the difference would be negative, so the report is given
    // a width of 0 instead.
    if (GetReportCtrl().m_hWnd) GetReportCtrl().MoveWindow(panel, 0, std::max(cx - panel, 0), cy);
}

void CEnhancedLogView::OnInitialUpdate() {
    CGenericReportView::OnInitialUpdate();
    CScanApp* app = CScanApp::GetScanApp();
    const char* section = m_profileSection.c_str();
    // Anything but 0 means descending. With no stored value the journal opens in reverse, the
    // newest entries first when it is sorted by time.
    Reverse = BYTE(app->GetProfileIntA(section, "Reverse", 255));
    m_journalPath = std::string(app->GetProfileStringA(section, "LogFile", ""));

    // The initial update can run more than once. The panel's links are built the first time, and
    // the columns further down are guarded in the same way.
    if (m_taskPanel.GetGroupCount() == 0) {
        CXTPTaskPanelGroup* tasks = m_taskPanel.AddGroup(ID_JOURNAL_TASKS);
        tasks->SetSpecialGroup();
        tasks->SetExpanded(TRUE);
        // The second number is a cell of the icon strip that AddJournalResources paints. The
        // options below start with cell 0, "off", until ShowTaskMarks sets their real state.
        tasks->AddLinkItem(ID_JOURNAL_PRINT, 14);
        tasks->AddLinkItem(ID_JOURNAL_PRINT_PREVIEW, 12);
        tasks->AddLinkItem(ID_JOURNAL_CLEAR, 15);
        tasks->AddLinkItem(ID_JOURNAL_SEARCH, 2);
        CXTPTaskPanelGroup* options = m_taskPanel.AddGroup(ID_JOURNAL_OPTIONS);
        options->SetSpecialGroup();
        for (UINT id :
             {ID_JOURNAL_SORT_TIME, ID_JOURNAL_SORT_FREQUENCY, ID_JOURNAL_SORT_ID, ID_JOURNAL_SORT_NAME,
              ID_JOURNAL_SORT_AIR_TIME, ID_JOURNAL_GROUP, ID_JOURNAL_CHILD_RECORDS, ID_JOURNAL_REVERSE})
            options->AddLinkItem(id, 0);
        // The panel takes the width its captions need.
        CRect client;
        GetClientRect(&client);
        // The fitting width has changed with the new links but the window's size has not, so no
        // size message would come; the layout is run by hand.
        OnSize(SIZE_RESTORED, client.Width(), client.Height());
    }

    CXTPReportControl& report = GetReportCtrl();
    if (report.GetColumns()->GetCount() == 0) SetUpJournalReport(report, m_images, section);
    report.EnablePreviewMode(ChildRecords);
    report.GetReportHeader()->ShowItemsInGroups(Group);
    SetSort(Sort);
    // Rows from an earlier update are dropped first, or loading the journal would show its entries
    // twice.
    report.ResetContent();
    LoadJournal();
}

void CEnhancedLogView::RefreshRecords(int sortColumn, BOOL) {
    SetSort(sortColumn);
}

void CEnhancedLogView::ShowTaskMarks() {
    // Cell 1 marks an option that is on and cell 0 one that is off, so the comparison's result
    // serves directly as the icon number. Exactly one sort link is marked while Sort is within
    // range.
    for (int key = 0; key < int(std::size(kSortItems)); ++key)
        if (CXTPTaskPanelGroupItem* item = m_taskPanel.FindItem(kSortItems[key]))
            item->SetIconIndex(key == Sort);
    const std::pair<UINT, bool> options[] = {{ID_JOURNAL_GROUP, Group != 0},
                                             {ID_JOURNAL_CHILD_RECORDS, ChildRecords != 0},
                                             {ID_JOURNAL_REVERSE, Reverse != 0}};
    for (const auto& [id, on] : options)
        if (CXTPTaskPanelGroupItem* item = m_taskPanel.FindItem(id)) item->SetIconIndex(on);
}

void CEnhancedLogView::SetSort(int key) {
    CXTPReportControl& report = GetReportCtrl();
    CXTPReportColumns* columns = report.GetColumns();
    // A key outside 0 to 4 leaves the order as it is, but the settings are still stored and the
    // report is filled again.
    if (key >= 0 && key <= 4) {
        Sort = BYTE(key);
        const BOOL ascending = Reverse == 0;
        CXTPReportColumnOrder* sort = columns->GetSortOrder();
        CXTPReportColumnOrder* groups = columns->GetGroupsOrder();
        // Both orders are emptied first, because Add appends: the columns of the previous key
        // would otherwise still take part in the sorting.
        sort->Clear();
        groups->Clear();
        // Indexed by sort key, in the same order as kSortItems.
        static constexpr int kSortItem[] = {kItemTime, kItemFrequency, kItemSystem, kItemName, kItemAirTime};
        if (CXTPReportColumn* column = columns->Find(kSortItem[key])) sort->Add(column, ascending);
        // Key 2 sorts by system and, within a system, by id. Its groups are formed by the id
        // alone.
        if (key == 2)
            if (CXTPReportColumn* id = columns->Find(kItemId)) sort->Add(id, ascending);
        if (Group)
            if (CXTPReportColumn* column = columns->Find(key == 2 ? kItemId : kSortItem[key]))
                groups->Add(column, ascending);
        report.GetReportHeader()->ShowItemsInGroups(Group);
        report.EnablePreviewMode(ChildRecords);
    }
    CScanApp* app = CScanApp::GetScanApp();
    app->WriteProfileInt(m_profileSection.c_str(), "Sort", Sort);
    app->WriteProfileInt(m_profileSection.c_str(), "Reverse", Reverse);
    ShowTaskMarks();
    // Populate comes last, since it rebuilds the visible rows from the order, grouping and preview
    // settings made above.
    report.Populate();
}

void CEnhancedLogView::AddRow(CXTPReportRecord* row, bool limit) {
    CXTPReportControl& report = GetReportCtrl();
    // The scroll position is read before the report changes. Removing old rows can move what is
    // visible, so the position is put back in that case.
    const int top = report.GetTopRowIndex();
    report.AddRecord(row);
    // Rows from history records count towards the limit as well: without it a radio that only
    // logs through them would grow the report without end.
    bool removed = false;
    // Record 0 is the one added longest ago, whatever the sort order on screen, so the oldest
    // additions go first.
    while (limit && report.GetRecords()->GetCount() > kMaxRows) {
        report.RemoveRecordAt(0);
        removed = true;
    }
    report.Populate();
    if (removed) report.SetTopRow(top);
}

void CEnhancedLogView::AddHistoryRecord(const scan_history_record& record, Object* channel, Object* second,
                                        const Radio* radio) {
    AddRow(new CELogReportItem(record, channel, second, radio), true);
    // The history record is rewritten as a log entry, so that both kinds of hit end up in the file
    // in one form and LoadJournal needs to know a single type. The entry is local and is written
    // before this method returns.
    Log entry;
    entry.m_frequency = record.frequency;
    entry.m_radioType = radio ? radio->type : 0;
    entry.m_duration = record.air_ms;
    entry.m_durationExtra = 0;
    entry.m_startTime = record.start_time;
    entry.m_flags = record.flags;
    const Object* named = channel ? channel : second;
    if (named) {
        entry.m_name = named->m_name;
        entry.m_info = named->m_info;
    } else {
        char text[24];
        std::snprintf(text, sizeof text, "%16.16s", record.info_text);
        entry.m_name = text;
    }
    std::memcpy(&entry.m_user, &record.id, sizeof entry.m_user);
    entry.m_sampleCount = uint16_t(record.obs_count);
    entry.m_sampleSum = record.obs_sum;
    entry.m_status[0] = record.min;
    entry.m_status[1] = record.max;
    OpenJournal(entry, radio);
}

void CEnhancedLogView::AddLog(Log* entry, const Radio* radio) {
    if (!entry) return;
    // The row takes what it needs from the entry while it is built, and the entry is then written
    // by reference. Nothing here deletes it.
    AddRow(new CELogReportItem(*entry, radio), true);
    OpenJournal(*entry, radio);
}

std::string CEnhancedLogView::JournalPath(std::time_t when) const {
    CScanApp* app = CScanApp::GetScanApp();
    const std::tm* local = SafeLocalTime(when);
    // A time that cannot be converted leaves the fields at zero. The name then ends in 1900 + 0, 0
    // + 1 and 0, that is "_19000100.qwj", instead of the call failing.
    std::tm day = local ? *local : std::tm{};
    char name[512];
    std::snprintf(name, sizeof name, "%s_%s_%04d%02d%02d.qwj", app->ApplicationLabel().c_str(),
                  m_journalName.c_str(), day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
    // The radio's name is part of the file name: a separator in it must not lead elsewhere.
    return app->MakeDocPath(SafeFileName(name));
}

std::unique_ptr<File> CEnhancedLogView::DayJournal(std::time_t when, int mode, int* passedOver,
                                                   int* number) const {
    const std::string day = JournalPath(when);
    // The number works both ways: the search starts at it, and the number of the file found is
    // written back. The reason for passing over the day's first file is reset only when the search
    // starts there, so a later call from OpenJournal keeps it.
    const int first = number ? *number : 1;
    if (first == 1) *passedOver = FILE_OK;
    for (int at = first; at <= kJournalsADay; ++at) {
        const std::string path =
            at == 1 ? day : day.substr(0, day.size() - 4) + "_" + std::to_string(at) + ".qwj";
        // A link the writers' walk refuses is passed over as a damaged file is: the journal is
        // never read from or written where a link someone else could have put there leads. The
        // user's own link is followed.
        WalkedPath reached;
        // Other failures of the walk do not end the attempt: a file that does not exist yet has to
        // get as far as the status check below.
        if (!WalkPath(path, &reached) && errno == ELOOP) {
            if (at == 1) *passedOver = FILE_LINK_AT_NAME;
            continue;
        }
        // Nor is a file someone else made under the name (or linked there from a file of the
        // user's) taken for the user's journal: its entries are not the operator's.
        if (!NotTheUsersFileWords(reached).empty()) {
            if (at == 1) *passedOver = FILE_NOT_THE_USERS;
            continue;
        }
        auto file = std::make_unique<File>(path, mode, OBJECT_TYPE_TRAY);
        file->abandon();
        const int status = file->Status();
        const Object* root = file->GetObject();
        // A missing or empty file is as good as a readable one, because the writer can start a new
        // journal there. A readable file whose root is not a tray is passed over as the wrong
        // kind.
        if (status == FILE_NOT_FOUND || status == FILE_EMPTY ||
            (status == FILE_OK && root && root->Type() == OBJECT_TYPE_TRAY)) {
            if (number) *number = at;
            return file;
        }
        if (at == 1) *passedOver = status == FILE_OK ? FILE_WRONG_KIND : status;
    }
    // A file object without a path tells the caller that all of the day's numbers were tried in
    // vain.
    auto none = std::make_unique<File>();
    none->abandon();
    return none;
}

bool CEnhancedLogView::OpenJournal(const Log& entry, const Radio* radio) {
    const std::time_t when = std::time_t(entry.m_startTime);
    const std::string day = JournalPath(when);
    int passedOver = FILE_OK;
    int written = FILE_OK;
    int error = 0;
    std::string path;
    // Only the tray is read: the entries already in the file are not needed to append one. The
    // append judges the whole file as the reader does, walking it once per change by someone
    // else (the end it found and wrote is remembered for the process): a file damaged past
    // its tray shows there, and is passed over as one damaged at its start is.
    for (int number = 1; number <= kJournalsADay; ++number) {
        // DayJournal sets the number to the file it chose, so the loop's increment goes on behind
        // it. If the first file fails at the append, the next search starts at 2 and tries the
        // name ending in "_2.qwj".
        std::unique_ptr<File> file = DayJournal(when, FILE_MODE_LABEL, &passedOver, &number);
        path = file->m_path;
        if (path.empty()) break;
        // DayJournal returns a file with a path only when it is readable, missing or empty, so any
        // status but FILE_OK here means that a new journal must be started.
        if (file->Status() != FILE_OK) {
            auto* tray = new Tray(kTrayFilter, "QWJ", "History Log");
            // The radio's type is stored in the tray because LoadJournal recreates a radio from it
            // to convert the signal levels.
            tray->m_radioType = radio ? radio->type : entry.m_radioType;
            file->SetObject(tray);
            file->abandon();
            file->m_path = path.substr(0, 259);
            CScanApp::GetScanApp()->WriteProfileStringA(m_profileSection.c_str(), "LogFile", path.c_str());
        }
        // Cleared so that an append failing for a reason of its own does not report a stale system
        // error. It is read back at once, before another call can change it.
        errno = 0;
        written = file->Append(entry);
        error = errno;
        // Damage, a link or another user's file sends the entry on to the next number. Any other
        // result, success included, ends the search and is judged below.
        if (!IsDamagedFileStatus(written) && written != FILE_LINK_AT_NAME && written != FILE_NOT_THE_USERS)
            break;
        if (number == 1) passedOver = written;
        // An empty path after the loop means that no file took the entry, which is how the last
        // number's failure is told from a success.
        path.clear();
    }
    if (passedOver != FILE_OK && m_journalPassedOver != day && !path.empty()) {
        // Said once for the day: the file is left for the operator to look at, and the day's
        // entries are kept all the same.
        m_journalPassedOver = day;
        WalkedPath reached;
        WalkPath(day, &reached);
        const std::string whose = passedOver == FILE_NOT_THE_USERS ? NotTheUsersFileWords(reached) : "";
        // The kit's words say already that the file is left as it is.
        const std::string text =
            "The journal file \"" + day + "\" cannot be used: " +
            (whose.empty() ? std::string(FileStatusText(passedOver)) + ". It is left as it is" : whose) +
            ".\n\nThe day's entries go to \"" + path + "\".";
        MessageBeep(MB_ICONEXCLAMATION);
        MessageBoxA(m_hWnd, text.c_str(), "Journal", MB_OK | MB_ICONWARNING);
    }
    // With no usable file left, the report names the day's first file and the reason it was passed
    // over.
    if (path.empty()) return ReportJournalFailure(day, passedOver, 0);
    m_journalPath = path;
    // ClearJournal deletes the file named here, so this has to follow each switch to another day
    // or number.
    m_shownJournal = path;
    if (written != FILE_OK) return ReportJournalFailure(path, written, error);
    m_journalFailing = false;
    return true;
}

bool CEnhancedLogView::ReportJournalFailure(const std::string& path, int status, int error) {
    // One box is shown for a run of failures, however many hits arrive meanwhile. OpenJournal
    // resets the flag after an entry is written, so a later failure is reported again. The result
    // is false in either case, and callers can return it directly.
    if (m_journalFailing) return false;
    m_journalFailing = true;
    std::string text = "LOG OPEN " + path + ": " + FileStatusText(status);
    if (error != 0) text += std::string(": ") + std::strerror(error);
    text += ".\n\nThe journal goes on with the next entry that can be written.";
    CScanApp::GetScanApp()->ErrorMessage("LOG OPEN", text.c_str(), kTraceSource, __LINE__, 0, MB_ICONERROR);
    return false;
}

void CEnhancedLogView::LoadJournal() {
    Tray* tray = nullptr;
    // Declared outside the branches because the tray found in the day's file belongs to it and is
    // used until the end of the method.
    std::unique_ptr<File> file;
    std::string shown;
    // A view opened on a journal document shows that document's tray; any other view shows the
    // current day's file. What DayJournal passed over is not reported here but when an entry is
    // written.
    if (auto* document = dynamic_cast<CJournalDoc*>(GetDocument())) {
        tray = document->GetTray();
        if (!document->GetPathName().IsEmpty()) m_journalPath = shown = std::string(document->GetPathName());
    } else {
        const std::time_t now = s_now ? s_now() : std::time(nullptr);
        int passedOver = FILE_OK;
        file = DayJournal(now, FILE_MODE_READ, &passedOver);
        tray = dynamic_cast<Tray*>(file->GetObject());
        shown = file->m_path;
    }
    if (!tray || tray->Type() != OBJECT_TYPE_TRAY) return;
    m_shownJournal = shown;
    // This radio serves to convert signal levels while the rows are built. The rows keep no
    // pointer to it, so it can go when the method ends.
    std::unique_ptr<Radio> radio(Radio::CreateRadio(tray->m_radioType));
    CXTPReportControl& report = GetReportCtrl();
    for (Object* object : tray->List())
        if (auto* entry = dynamic_cast<Log*>(object); entry && entry->Type() == OBJECT_TYPE_LOG) {
            report.AddRecord(new CELogReportItem(*entry, radio.get()));
            // Trimming while loading keeps the report within its limit even for a long journal;
            // what remains are the last entries of the list.
            while (report.GetRecords()->GetCount() > kMaxRows)
                report.RemoveRecordAt(0);
        }
    report.Populate();
}

bool CEnhancedLogView::IsOwnJournalFile(const std::string& path) const {
    // The extension is compared without regard to case, so ".QWJ" passes too.
    if (path.size() < 4 || strcasecmp(path.c_str() + path.size() - 4, ".qwj") != 0) return false;
    struct stat info {};
    // lstat looks at the name itself and does not follow it, so a symbolic link does not pass as a
    // regular file.
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    // Without a slash, rfind gives npos, and npos + 1 wraps to 0: the folder is empty and the
    // current directory is used below.
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    std::error_code error;
    const auto journals = std::filesystem::canonical(CScanApp::GetScanApp()->MakeDocPath(""), error);
    if (error) return false;
    // Both folders are resolved to their real paths before they are compared, so links or ".." in
    // either spelling make no difference. A folder that cannot be resolved counts as not being the
    // journals' own.
    const auto holder = std::filesystem::canonical(folder.empty() ? "." : folder, error);
    return !error && holder == journals;
}

void CEnhancedLogView::ClearJournal() {
    // Only the journal the view showed, and only one of the program's own journal files: the
    // stored "LogFile" names the file last written, which may be another day's or, from a
    // profile edited by hand, any file at all.
    const bool own = IsOwnJournalFile(m_shownJournal);
    // A file that is already gone counts as deleted. The file is dealt with before the rows and
    // the document, so that a refusal leaves all three in agreement.
    if (own && !RemoveFile(m_shownJournal) && errno != ENOENT) {
        // The entries are still in the file, and would be back at the next opening: the view
        // keeps showing them.
        const int error = errno;
        // What the file kit leaves (another user's file) is told with whose it is.
        const std::string why = error == EACCES && !LastAtomicWriteFailure().empty()
                                    ? LastAtomicWriteFailure()
                                    : std::strerror(error);
        const std::string text =
            "The journal \"" + m_shownJournal + "\" cannot be deleted: " + why + ".\n\nIts entries are kept.";
        CScanApp::GetScanApp()->ErrorMessage("Journal", text.c_str(), kTraceSource, __LINE__, 0,
                                             MB_ICONERROR);
        return;
    }
    GetReportCtrl().ResetContent();
    GetReportCtrl().Populate();
    // Forgetting the name keeps a second clear from touching a file the view no longer shows. The
    // next written entry sets it again.
    m_shownJournal.clear();
    if (auto* document = dynamic_cast<CJournalDoc*>(GetDocument())) {
        if (Object* root = document->GetRoot()) root->DestroyList();
        // A deleted journal leaves nothing to save, and saving would only write an empty one
        // back; a file that is not the program's own journal is left as it is, and still
        // holds the entries the document no longer has.
        document->SetModifiedFlag(own ? FALSE : TRUE);
    }
}

std::string CEnhancedLogView::PrintHeader() const {
    CScanApp* app = CScanApp::GetScanApp();
    char header[1024];
    std::snprintf(header, sizeof header, "%s Session Log Report for %s - Printed %s",
                  app->ProductName().c_str(), app->RemoveDocPath(m_journalPath).c_str(),
                  LocalTimeText(m_printTime).c_str());
    return header;
}

void CEnhancedLogView::PreparePrintedTable(PrintedTable& table) {
    table.title = QString::fromStdString(PrintHeader());
    table.pageNumbers = true;
}

void CEnhancedLogView::OnHeaderClick(NMHDR* note, LRESULT* result) {
    *result = 0;
    auto* click = reinterpret_cast<XTP_NM_REPORTRECORDITEM*>(note);
    if (!click->pColumn) return;
    const int position = click->pColumn->GetIndex();
    // Columns with key -1, Sig and Events, ignore the click.
    if (position < 0 || position >= int(std::size(kColumns)) || kColumns[position].sortKey < 0) return;
    const int key = kColumns[position].sortKey;
    // A click on the key already in use turns the direction round; a new key keeps the present
    // direction. As SYS and ID share a key, clicking one after the other also reverses.
    if (key == Sort) Reverse = Reverse ? 0 : 255;
    SetSort(key);
}

void CEnhancedLogView::OnRowDoubleClick(NMHDR* note, LRESULT* result) {
    *result = 0;
    auto* click = reinterpret_cast<XTP_NM_REPORTRECORDITEM*>(note);
    // A row without a journal record, such as a group heading, gives null here and is ignored.
    auto* row = click->pRow ? dynamic_cast<CELogReportItem*>(click->pRow->GetRecord()) : nullptr;
    CFrameWnd* frame = GetParentFrame();
    if (!row || !frame) return;
    // The message carries a pointer into the row. SendMessage returns after the frame has handled
    // it, so the row is still there; a posted message could arrive after the row was trimmed away.
    frame->SendMessage(WM_RADIO_TUNE, row->m_channel.frequency, reinterpret_cast<LPARAM>(&row->m_channel));
}

void CEnhancedLogView::ToggleSearchTool() {
    if (m_searchTool) {
        m_searchTool->DestroyWindow();
        return;
    }
    auto* tool = new CGenericReportSearchTool(this);
    if (!tool->Create(this)) {
        // A tool whose window was not created gets no destroy message, so it has to be deleted by
        // hand.
        delete tool;
        return;
    }
    tool->ShowWindow(SW_SHOW);
    tool->SetActiveWindow();
}

LRESULT CEnhancedLogView::OnTaskPanelNotify(WPARAM wParam, LPARAM lParam) {
    // For a click the second parameter is the panel item itself. Other notifications are left
    // alone.
    if (wParam != XTP_TPN_CLICK || !lParam) return 0;
    const UINT id = reinterpret_cast<CXTPTaskPanelGroupItem*>(lParam)->GetID();
    switch (id) {
    case ID_JOURNAL_PRINT:
        Print();
        break;
    case ID_JOURNAL_PRINT_PREVIEW:
        PrintPreview();
        break;
    case ID_JOURNAL_CLEAR:
        MessageBeep(MB_ICONERROR);
        if (MessageBoxA(m_hWnd, "Are you sure you want to clear all recorded journal entries for this file?",
                        "Are You Sure?", MB_OKCANCEL | MB_ICONERROR) == IDOK)
            ClearJournal();
        break;
    case ID_JOURNAL_SEARCH:
        ToggleSearchTool();
        break;
    case ID_JOURNAL_GROUP:
        SetGrouping(!Group);
        break;
    case ID_JOURNAL_CHILD_RECORDS:
        SetChildRecords(!ChildRecords);
        break;
    case ID_JOURNAL_REVERSE:
        Reverse = Reverse ? 0 : 255;
        // Setting the present key again applies the new direction, stores it and updates the
        // marks.
        SetSort(Sort);
        break;
    default:
        // The sort links are found by their place in kSortItems, and that place is the key. An id
        // that is not listed does nothing.
        for (int key = 0; key < int(std::size(kSortItems)); ++key)
            if (kSortItems[key] == id) SetSort(key);
        break;
    }
    return 0;
}

// ---- Template, resources, the radio window's tab ----

CMultiDocTemplate* CreateJournalTemplate() {
    return new CMultiDocTemplate(IDR_JOURNAL_WINDOW, RUNTIME_CLASS(CJournalDoc), RUNTIME_CLASS(CJournalFrame),
                                 RUNTIME_CLASS(CEnhancedLogView));
}

void AddJournalResources(CResourceModule& m) {
    // Five parts read by position: title, document name, name for File New, filter and extension.
    m.AddString(IDR_JOURNAL_WINDOW, "Journal\nJournal\nScanning Journal\nJournal(*.QWJ)\n.qwj");
    m.AddIcon(IDR_JOURNAL_WINDOW, GlyphImage(Glyph::Document, QColor(30, 90, 200), 32, 32));
    // The task panel's groups and links are created from an id alone, so their captions have to be
    // registered under the same ids.
    const std::pair<UINT, const char*> texts[] = {{ID_JOURNAL_TASKS, "Journal Tasks"},
                                                  {ID_JOURNAL_PRINT, "Print"},
                                                  {ID_JOURNAL_PRINT_PREVIEW, "Print Preview"},
                                                  {ID_JOURNAL_CLEAR, "Clear Journal"},
                                                  {ID_JOURNAL_SEARCH, "Search Tool"},
                                                  {ID_JOURNAL_OPTIONS, "View Options"},
                                                  {ID_JOURNAL_SORT_TIME, "By Date/Time"},
                                                  {ID_JOURNAL_SORT_FREQUENCY, "By Frequency"},
                                                  {ID_JOURNAL_SORT_ID, "By System/ID"},
                                                  {ID_JOURNAL_SORT_NAME, "By Name"},
                                                  {ID_JOURNAL_SORT_AIR_TIME, "By Air Time"},
                                                  {ID_JOURNAL_GROUP, "Group Rows"},
                                                  {ID_JOURNAL_CHILD_RECORDS, "Show Attached Lines"},
                                                  {ID_JOURNAL_REVERSE, "Reverse Order"}};
    for (const auto& [id, text] : texts)
        m.AddString(id, text);
    // The panel's strip: 0 an option off, 1 on, then the task icons at their numbers.
    struct Icon {
        int index;
        Glyph glyph;
        QColor colour;
    };
    const Icon icons[] = {
        {0, Glyph::Target, QColor(170, 170, 170)}, {1, Glyph::Target, QColor(30, 140, 60)},
        {2, Glyph::Wand, QColor(40, 110, 200)},    {12, Glyph::Document, QColor(90, 90, 160)},
        {14, Glyph::Document, QColor(40, 40, 40)}, {15, Glyph::Recorder, QColor(190, 40, 40)}};
    // Sixteen cells of 16 pixels make 256, enough for the highest number used, 15, at x 240. Cells
    // without an icon stay white, the colour the view names as transparent when it loads the
    // strip.
    QImage strip(16 * 16, 16, QImage::Format_RGB32);
    strip.fill(Qt::white);
    QPainter painter(&strip);
    for (const Icon& icon : icons)
        painter.drawImage(16 * icon.index, 0, GlyphImage(icon.glyph, icon.colour, 16, 16));
    // Painting is finished before the strip is handed over, so the painter no longer holds the
    // image.
    painter.end();
    m.AddBitmap(IDB_JOURNAL_TASK_ICONS, strip);
}

void CEnhancedLogView::LearnJournal(const std::string& name, const std::string& section) {
    // Both values are just stored: columns already set up and rows already loaded stay as they
    // are.
    m_journalName = name;
    m_profileSection = section;
}

void CEnhancedLogView::AddHit(Log* entry, Rig* rig) {
    // A hit without a rig is still shown and written; its signal then appears as the raw average.
    AddLog(entry, rig ? rig->radio : nullptr);
}
