/*
 * Connects a report list to its saved options, its text filter and its print time, and gives its
 * columns values that can be ordered. An option change stores the field, switches the control,
 * writes the profile and then has the derived view rebuild its records through RefreshRecords. The
 * view and the search tool hold plain pointers to each other, and whichever goes first clears the
 * other's, so both test for null before use. Report items order by the value they store, and count
 * as equal to an item of an unrelated class.
 */
#include "mfc/precompiled.h"

#include "shell/generic_report_view.h"

#include "dravik/trimmed_text.h"
#include "shell/Veltrim.h"

#include "dravik/frequency_format.h"
#include "dravik/position_time_format.h"
#include "dravik/scan_app.h"
#include "mfc/wnd_messages.h"

#include <QDateTime>

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

constexpr const char* kSearchToolSection = "EnhancedLogSearchToolBar";

// Gives exactly -1, 0 or 1. It compares instead of subtracting, so values far apart cannot
// overflow: INT32_MIN against 1 is -1.
template <typename T> int Order(T a, T b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// strftime returns 0 and leaves the buffer undefined when the text does not fit, so that case
// gives an empty string.
std::string FormatTime(const std::tm& when, const char* format) {
    char text[80];
    return std::strftime(text, sizeof text, format, &when) ? text : "";
}

uint32_t Now() {
    return uint32_t(std::time(nullptr));
}

} // namespace

// ---- The view ----

IMPLEMENT_DYNCREATE(CGenericReportView, CXTPReportView)

CGenericReportView::CGenericReportView() = default;

// The tool's window may outlive the view; with its pointer cleared, its handlers skip the filter
// calls.
CGenericReportView::~CGenericReportView() {
    if (m_searchTool) m_searchTool->m_view = nullptr;
}

// m_profileSection must be set before this runs, because the options are read from that section.
void CGenericReportView::OnInitialUpdate() {
    CXTPReportView::OnInitialUpdate();
    CScanApp* app = CScanApp::GetScanApp();
    const char* section = m_profileSection.c_str();
    ChildRecords = app->GetProfileIntA(section, "ChildRecords", 1);
    Group = app->GetProfileIntA(section, "Group", 1);
    // The cast keeps the low eight bits: a stored -1 comes back as 255.
    Sort = BYTE(app->GetProfileIntA(section, "Sort", 0));
    Reverse = BYTE(app->GetProfileIntA(section, "Reverse", 0));
}

void CGenericReportView::OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) {
    if (!m_searchTool || !m_searchTool->m_hWnd) return;
    // The tests against this let the view answer only for itself when activation passes from one
    // view to another.
    if (activate && activateView == this)
        m_searchTool->ShowWindow(SW_SHOW);
    else if (!activate && deactiveView == this)
        m_searchTool->ShowWindow(SW_HIDE);
}

void CGenericReportView::SetFilterText(LPCSTR text) {
    const char* wanted = text ? text : "";
    BeginWaitCursor();
    CXTPReportControl& report = GetReportCtrl();
    // The comparison ignores case, so "ABC" after "abc" does not populate the list again. Null
    // counts as the empty text.
    if (strcasecmp(report.GetFilterText().GetString(), wanted) != 0) {
        report.SetFilterText(wanted);
        report.Populate();
    }
    EndWaitCursor();
}

void CGenericReportView::WriteOption(const char* key, int value) {
    CScanApp::GetScanApp()->WriteProfileInt(m_profileSection.c_str(), key, value);
}

void CGenericReportView::SetGrouping(BOOL on) {
    // Any non-zero value becomes 1 first, so passing 2 while Group is 1 is no change and leaves
    // the profile and the list alone.
    on = on ? 1 : 0;
    if (on == Group) return;
    BeginWaitCursor();
    // Set before RefreshRecords, so that a derived view reading Group there sees the new value.
    Group = on;
    GetReportCtrl().GetReportHeader()->ShowItemsInGroups(on);
    WriteOption("Group", on);
    RefreshRecords(Sort, TRUE);
    EndWaitCursor();
}

// Follows the same steps as SetGrouping, with child records shown through the control's preview
// mode.
void CGenericReportView::SetChildRecords(BOOL on) {
    on = on ? 1 : 0;
    if (on == ChildRecords) return;
    BeginWaitCursor();
    ChildRecords = on;
    GetReportCtrl().EnablePreviewMode(on);
    WriteOption("ChildRecords", on);
    RefreshRecords(Sort, TRUE);
    EndWaitCursor();
}

void CGenericReportView::Print() {
    m_printTime = Now();
    OnFilePrint();
}

void CGenericReportView::PrintPreview() {
    m_printTime = Now();
    OnFilePrintPreview();
}

// ---- The search tool ----

BEGIN_MESSAGE_MAP(CGenericReportSearchTool, CDialog)
ON_BN_CLICKED(CGenericReportSearchTool::kSearch, OnSearch)
ON_BN_CLICKED(CGenericReportSearchTool::kClear, OnClear)
ON_WM_SYSCOMMAND()
ON_WM_CLOSE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CGenericReportSearchTool::CGenericReportSearchTool(CGenericReportView* view) : m_view(view) {}

BOOL CGenericReportSearchTool::Create(CWnd* parent) {
    if (!CDialog::Create(IDD, parent)) return FALSE;
    // The view learns of the tool only once the window exists; a failed creation leaves its
    // pointer as it was.
    if (m_view) m_view->m_searchTool = this;
    return TRUE;
}

BOOL CGenericReportSearchTool::OnInitDialog() {
    CDialog::OnInitDialog();
    CScanApp* app = CScanApp::GetScanApp();
    CRect last(app->GetProfileIntA(kSearchToolSection, "Left", 0),
               app->GetProfileIntA(kSearchToolSection, "Top", 0),
               app->GetProfileIntA(kSearchToolSection, "Right", 0),
               app->GetProfileIntA(kSearchToolSection, "Bottom", 0));
    // With no saved place the zero defaults make left and right equal, and the window stays where
    // it was created.
    if (last.left != last.right) MoveWindow(&last);
    return TRUE;
}

void CGenericReportSearchTool::OnSearch() {
    CString text;
    GetDlgItemText(kSearchText, text);
    // An empty text is ignored here; only OnClear and closing the tool lift the filter.
    if (!text.IsEmpty() && m_view) m_view->SetFilterText(text);
}

void CGenericReportSearchTool::OnClear() {
    SetDlgItemText(kSearchText, "");
    if (m_view) m_view->SetFilterText("");
}

void CGenericReportSearchTool::OnSysCommand(UINT id, LPARAM param) {
    // The low four bits of a system command are for the system's own use, so they are masked off:
    // 0xF063 still matches SC_CLOSE, 0xF060. The window is destroyed here because the default
    // close of an MFC dialog ends in EndDialog, which only hides a modeless one.
    if ((id & 0xFFF0) == SC_CLOSE)
        DestroyWindow();
    else
        CDialog::OnSysCommand(id, param);
}

// The window's close box comes here on this platform, not as a system command.
void CGenericReportSearchTool::OnClose() {
    DestroyWindow();
}

// The place is read while the window still exists. The filter is lifted before the link is cut,
// since afterwards the tool can no longer reach the view. Clearing both pointers keeps the view
// from using the tool once PostNcDestroy has deleted it.
void CGenericReportSearchTool::OnDestroy() {
    CRect place;
    GetWindowRect(&place);
    CScanApp* app = CScanApp::GetScanApp();
    app->WriteProfileInt(kSearchToolSection, "Left", place.left);
    app->WriteProfileInt(kSearchToolSection, "Right", place.right);
    app->WriteProfileInt(kSearchToolSection, "Top", place.top);
    app->WriteProfileInt(kSearchToolSection, "Bottom", place.bottom);
    if (m_view) {
        m_view->SetFilterText("");
        m_view->m_searchTool = nullptr;
        m_view = nullptr;
    }
    CDialog::OnDestroy();
}

// The last call an MFC window object gets. The tool must therefore be made with new, and nothing
// may touch it afterwards.
void CGenericReportSearchTool::PostNcDestroy() {
    delete this;
}

// ---- The paint manager ----

CGenericReportPaintManager::CGenericReportPaintManager() {
    m_bDrawSortTriangleAlways = TRUE;
}

void CGenericReportPaintManager::RefreshMetrics() {
    // The base sets its own metrics, so it has to run before the changes below or it would replace
    // them.
    CXTPReportPaintManager::RefreshMetrics();
    // A COLORREF has blue in its high byte: red 240, green 240, blue 255 is a pale blue.
    m_clrControlBack.SetCustomValue(0xFFF0F0);
    m_bShadeGroupHeadings = FALSE;
    CScanApp* app = CScanApp::GetScanApp();
    if (auto text = CVeltrimApp::MakeFont(app->m_reportTextFont)) m_fontText.SetQFont(text->GetQFont());
    // A copy, so that the bold weight applies to the captions and not to the program's setting. If
    // no font can be made, the base's stays.
    AppFontSpec header = app->m_reportHeaderFont;
    header.weight = 700;
    if (auto caption = CVeltrimApp::MakeFont(header)) m_fontCaption.SetQFont(caption->GetQFont());
}

// ---- Report items ----

void CGenericReportDateItem::SetTime(int32_t timeStamp) {
    m_timeStamp = timeStamp;
    if (const std::tm* local = SafeLocalTime(std::time_t(timeStamp))) {
        // Day and year are in local time and identify the group; tm_yday counts from 0, so 1
        // January is day 0.
        m_dayOfYear = local->tm_yday;
        m_year = local->tm_year + 1900;
        caption_ = FormatTime(*local, "%Y/%m/%d");
        groupCaption_ = FormatTime(*local, "%B %d, %Y:");
    } else {
        m_dayOfYear = m_year = 0;
        caption_ = "00/00/0000";
        groupCaption_ = "Invalid Time Stamp";
    }
}

void CGenericReportDateItem::SetFileTime(uint64_t fileTime) {
    // 100 ns ticks from 1601 to 1970.
    constexpr uint64_t kEpochTicks = 116444736000000000ULL;
    // The subtraction is unsigned, so times before 1970 need their own branch. Both round towards
    // the earlier second: 5000000 ticks before 1970 give (5000000 + 9999999) / 10000000 = 1, hence
    // -1.
    const int64_t seconds = fileTime >= kEpochTicks
                                ? int64_t((fileTime - kEpochTicks) / 10000000ULL)
                                : -int64_t((kEpochTicks - fileTime + 9999999ULL) / 10000000ULL);
    // A time beyond 32 bits becomes -1. The call is virtual, so a date-time item turns that into
    // 0.
    SetTime(seconds > INT32_MAX || seconds < INT32_MIN ? -1 : int32_t(seconds));
}

CString CGenericReportDateItem::GetCaption(CXTPReportColumn*) {
    return caption_.c_str();
}

CString CGenericReportDateItem::GetGroupCaption(CXTPReportColumn*) {
    return groupCaption_.c_str();
}

int CGenericReportDateItem::Compare(CXTPReportColumn*, CXTPReportRecordItem* other) {
    auto* date = dynamic_cast<CGenericReportDateItem*>(other);
    return date ? Order(m_timeStamp, date->m_timeStamp) : 0;
}

int CGenericReportDateItem::CompareGroupCaption(CXTPReportColumn*, CXTPReportRecordItem* other) {
    auto* date = dynamic_cast<CGenericReportDateItem*>(other);
    if (!date) return 0;
    // The year decides first: day 364 of one year comes before day 0 of the next.
    if (int byYear = Order(m_year, date->m_year)) return byYear;
    return Order(m_dayOfYear, date->m_dayOfYear);
}

void CGenericReportDateTimeItem::SetTime(int32_t timeStamp) {
    if (timeStamp == -1) timeStamp = 0;
    // The base sets the day, year and group caption, so these items group by day like plain dates;
    // only the caption is then replaced.
    CGenericReportDateItem::SetTime(timeStamp);
    if (const std::tm* local = SafeLocalTime(std::time_t(timeStamp)))
        caption_ = FormatTime(*local, "%Y/%m/%d %H:%M:%S");
    else
        caption_ = "00/00/0000 00:00:00";
}

// Frequencies must change through here, because writing m_frequency alone would leave both
// captions as they were.
void CGenericReportFreqItem::SetFrequency(uint32_t frequency) {
    m_frequency = frequency;
    caption_ = TrimmedText(format_freq_vhf(frequency), " ");
    groupCaption_ = TrimmedText(format_frequency_vhf(frequency), " ") + ":";
}

int CGenericReportFreqItem::Compare(CXTPReportColumn*, CXTPReportRecordItem* other) {
    auto* freq = dynamic_cast<CGenericReportFreqItem*>(other);
    return freq ? Order(m_frequency, freq->m_frequency) : 0;
}

int CGenericReportFreqItem::CompareGroupCaption(CXTPReportColumn* column, CXTPReportRecordItem* other) {
    return Compare(column, other);
}

void CGenericReportFreqItem::OnEditChanged(XTP_REPORTRECORDITEM_ARGS*, LPCSTR text) {
    DWORD frequency = 0;
    if (text && convert_frequency(text, &frequency, 77) == 0) SetFrequency(frequency);
}

void CGenericReportTextItem::SetValue(LPCSTR text) {
    m_text = TrimmedText(text ? text : "", " ");
}

int CGenericReportTextItem::Compare(CXTPReportColumn*, CXTPReportRecordItem* other) {
    auto* item = dynamic_cast<CGenericReportTextItem*>(other);
    if (!item) return 0;
    const int order = strcasecmp(m_text.c_str(), item->m_text.c_str());
    // strcasecmp may return any size of number, so only its sign is kept. Texts that differ only
    // in case are equal and share a group.
    return Order(order, 0);
}

int CGenericReportTextItem::CompareGroupCaption(CXTPReportColumn* column, CXTPReportRecordItem* other) {
    return Compare(column, other);
}

void CGenericReportTextItem::OnEditChanged(XTP_REPORTRECORDITEM_ARGS*, LPCSTR text) {
    SetValue(text);
}

int CGenericReportNumberItem::Compare(CXTPReportColumn*, CXTPReportRecordItem* other) {
    auto* number = dynamic_cast<CGenericReportNumberItem*>(other);
    // Orders by number and not by caption, so 9 comes before 10.
    return number ? Order(m_value, number->m_value) : 0;
}

CString CGenericReportCountItem::GetCaption(CXTPReportColumn*) {
    char text[16];
    std::snprintf(text, sizeof text, "%u", m_value);
    return text;
}

CString CGenericReportAirTimeItem::GetCaption(CXTPReportColumn*) {
    char text[32];
    // Dividing by 1000.0 keeps the fraction: 1540 ms reads 1.5.
    std::snprintf(text, sizeof text, "%.1f", m_value / 1000.0);
    return text;
}

CString CGenericReportSignalItem::GetCaption(CXTPReportColumn*) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", m_level);
    return text;
}

int CGenericReportSignalItem::Compare(CXTPReportColumn*, CXTPReportRecordItem* other) {
    auto* signal = dynamic_cast<CGenericReportSignalItem*>(other);
    // The comparison is signed: as an unsigned number, -73 would come after 10.
    return signal ? Order(m_level, signal->m_level) : 0;
}
