/*
 * Shows scan hits as rows of a report list and tunes a radio from them. The base class prepares
 * the list (style, grid lines, row colours, fonts), prints it by rendering its widget, and stores
 * the widths of the counted columns when the window goes. CHistView adds its columns in
 * OnInitialUpdate and remembers their indexes, which AddEntry uses to fill a new row 0, so the
 * initial update has to come before the first entry. Each row carries its frequency in hertz as
 * item data, and a double-click sends that to the parent frame.
 */
#include "mfc/precompiled.h"

#include "logs/hist_view.h"

#include "dravik/trimmed_text.h"
#include "logs/enhancedlogview.h"
#include "logs/hist_log.h"

#include "dravik/frequency_format.h"
#include "dravik/history_events.h"
#include "dravik/id_record.h"
#include "dravik/object.h"
#include "dravik/position_time_format.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "dravik/ui/scan_colors.h"
#include "mfc/dc.h"
#include "mfc/gdi.h"
#include "mfc/print_info.h"
#include "mfc/refusal.h"
#include "mfc/resources.h"
#include "radio/RadioFrame.h"
#include "shell/Veltrim.h"
#include "shell/rig.h"
#include "win/dialogs.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cstring>

IMPLEMENT_DYNCREATE(CGenericListView, CXTPListView)
IMPLEMENT_DYNCREATE(CHistView, CGenericListView)

namespace {

constexpr int kHistoryFont = 2; // the font dialogs' "history list" entry
constexpr int kFillerWidth = 9999;

// For an empty or all-blank text the search gives npos, and npos + 1 is 0, so the whole text is
// erased.
std::string RightTrimmed(std::string text) {
    text.erase(text.find_last_not_of(" \t") + 1);
    return text;
}

} // namespace

// ---- CGenericListView ----

BEGIN_MESSAGE_MAP(CGenericListView, CXTPListView)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_PREVIEW, OnFilePrintPreview)
END_MESSAGE_MAP()

CGenericListView::CGenericListView() = default;
// Defined here and not in the header, which only forward-declares CFont: unique_ptr needs the
// complete type to delete the two fonts.
CGenericListView::~CGenericListView() = default;

BOOL CGenericListView::PreCreateWindow(CREATESTRUCT& cs) {
    // The list type is a two-bit value, not a set of flags, so the old type is cleared first:
    // LVS_SMALLICON (2) or'ed with LVS_REPORT (1) would give LVS_LIST (3).
    cs.style = (cs.style & ~LVS_TYPEMASK) | LVS_REPORT;
    return CXTPListView::PreCreateWindow(cs);
}

int CGenericListView::OnCreate(LPCREATESTRUCT cs) {
    // Returning -1 makes the window's creation fail, so the list control is not touched after a
    // failed base call.
    if (CXTPListView::OnCreate(cs) == -1) return -1;
    GetListCtrl().SetExtendedStyle(GetListCtrl().GetExtendedStyle() | LVS_EX_GRIDLINES);
    return 0;
}

BOOL CGenericListView::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // No sorting by header clicks.
    if (header && (header->code == HDN_ITEMCLICK || header->code == HDN_ITEMCLICKW)) return TRUE;
    return CXTPListView::OnNotify(wParam, lParam, result);
}

void CGenericListView::OnInitialUpdate() {
    CXTPListView::OnInitialUpdate();
    DisableAutoFont();
    SubclassHeader();
    EnableUserRowColor();
    CScanColors* colours = CScanColors::Get();
    // Shading goes by row position, even and odd in turn. The default of 100 rows covers the 51
    // that CHistView keeps.
    for (int row = 0; row < m_colouredRows; ++row)
        SetRowColors(row, RGB(0, 0, 0),
                     colours ? colours->GetColor(row % 2 ? 24 : 25)
                             : (row % 2 ? RGB(255, 255, 255) : RGB(240, 240, 240)));
    SetMinimumColSize(15);
    CListCtrl& list = GetListCtrl();
    // With full-row selection a click in any column counts for its row, which suits OnDoubleClick:
    // it looks at the row index alone.
    list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    AppFontSpec font = CScanApp::GetScanApp()->SelectedFont(kHistoryFont);
    m_listFont = CVeltrimApp::MakeFont(font);
    // The same font description is used again with only the weight changed, so the bold font must
    // be made after the list font.
    font.weight = 700;
    m_boldFont = CVeltrimApp::MakeFont(font);
    // The list gets a plain pointer; m_listFont remains the owner and has to live as long as the
    // list uses it.
    list.SetFont(m_listFont.get());
}

void CGenericListView::OnDraw(CDC* dc) {
    if (!m_printing || !dc) return; // on screen the list paints itself
    QPainter* painter = dc->GetPainter();
    QWidget* list = GetListCtrl().GetWidget();
    if (!painter || !list) return;
    // The list as it shows, brought to the printer's resolution and kept within the page.
    const QRect page(m_printLeft, m_printTop, m_printRight - m_printLeft, m_printBottom - m_printTop);
    // Starts from the ratio of the two resolutions: a 600 dpi printer and a 96 dpi screen give
    // 6.25.
    double scale =
        painter->device() ? painter->device()->logicalDpiX() / double(std::max(1, list->logicalDpiX())) : 1.0;
    // The limits only ever shrink the picture, and one factor serves both axes to keep its
    // proportions. A list 1000 wide on a page 4800 wide lowers 6.25 to 4.8. Empty sizes are passed
    // over, which avoids a division by zero and a scale of zero.
    if (list->width() > 0 && page.width() > 0) scale = std::min(scale, page.width() / double(list->width()));
    if (list->height() > 0 && page.height() > 0)
        scale = std::min(scale, page.height() / double(list->height()));
    // The painter belongs to the device context, so the shift and scale must be undone after the
    // list is rendered.
    painter->save();
    painter->translate(page.topLeft());
    painter->scale(scale, scale);
    list->render(painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    painter->restore();
}

BOOL CGenericListView::OnPreparePrinting(CPrintInfo* info) {
    return DoPreparePrinting(info);
}

void CGenericListView::OnPrepareDC(CDC* dc, CPrintInfo* info) {
    // The view's own preparation: one page, the list as it shows.
    CListView::OnPrepareDC(dc, info);
}

void CGenericListView::OnBeginPrinting(CDC* dc, CPrintInfo* info) {
    // OnDraw returns at once unless this is set; OnEndPrinting clears it.
    m_printing = TRUE;
    CXTPListView::OnBeginPrinting(dc, info);
}

void CGenericListView::OnPrint(CDC* dc, CPrintInfo* info) {
    // OnDraw receives no print information, so the page rectangle reaches it through these members
    // and has to be stored before the call.
    if (info) {
        m_printLeft = info->m_rectDraw.left;
        m_printTop = info->m_rectDraw.top;
        m_printRight = info->m_rectDraw.right;
        m_printBottom = info->m_rectDraw.bottom;
        m_printPage = int(info->m_nCurPage);
    }
    OnDraw(dc);
}

void CGenericListView::OnEndPrinting(CDC* dc, CPrintInfo* info) {
    m_printing = FALSE;
    CXTPListView::OnEndPrinting(dc, info);
}

int CGenericListView::AddColumn(const char* heading, int format, int width) {
    const int index = GetListCtrl().InsertColumn(m_columnCount, heading, format, width);
    // A failed insert is not counted, and its negative index reads like a hidden column in
    // CHistView.
    if (index >= 0) ++m_columnCount;
    return index;
}

void CGenericListView::OnDestroy() {
    // The widths are read before the base class handles the destruction, while the list can still
    // answer. The key holds the column's position, the same one CHistView::OnInitialUpdate reads.
    if (!m_profileName.empty()) {
        CScanApp* app = CScanApp::GetScanApp();
        for (int column = 0; column < m_columnCount; ++column)
            app->WriteProfileInt(m_profileName.c_str(), ("ColumnWidth" + std::to_string(column)).c_str(),
                                 GetListCtrl().GetColumnWidth(column));
    }
    CXTPListView::OnDestroy();
}

// ---- CHistView ----

BEGIN_MESSAGE_MAP(CHistView, CGenericListView)
ON_NOTIFY_REFLECT(NM_DBLCLK, OnDoubleClick)
END_MESSAGE_MAP()

CHistView::CHistView() {
    m_profileName = "History";
    m_tipText = "Scanning history, double-click on frequency to tune.";
}

void CHistView::OnInitialUpdate() {
    CGenericListView::OnInitialUpdate();
    // A repeated initial update must not add the columns twice. The column flags are read only
    // past this point, so they have to be set before the first one.
    if (m_columnCount) return;
    AddColumn("Frequency", LVCFMT_RIGHT, 100);
    if (m_columnFlags & kHistShowCycle) cycleColumn_ = AddColumn("Cycle", LVCFMT_RIGHT, 75);
    if (!(m_columnFlags & kHistHideId)) idColumn_ = AddColumn("ID", LVCFMT_CENTER, 75);
    sigColumn_ = AddColumn("Sig", LVCFMT_CENTER, 75);
    nameColumn_ = AddColumn("Name", LVCFMT_LEFT, 150);
    dateColumn_ = AddColumn("Date", LVCFMT_CENTER, 100);
    timeColumn_ = AddColumn("Time", LVCFMT_CENTER, 100);
    if (!(m_columnFlags & kHistHideAirTime)) airColumn_ = AddColumn("Air Time", LVCFMT_RIGHT, 100);
    if (!(m_columnFlags & kHistHideEvents)) eventsColumn_ = AddColumn("Events", LVCFMT_LEFT, 100);
    CListCtrl& list = GetListCtrl();
    CScanApp* app = CScanApp::GetScanApp();
    // The stored widths replace those passed to AddColumn; a column with no stored value gets 100.
    for (int column = 0; column < m_columnCount; ++column)
        list.SetColumnWidth(column,
                            app->GetProfileIntA(m_profileName.c_str(),
                                                ("ColumnWidth" + std::to_string(column)).c_str(), 100));
    // The filler is not counted: its width is never kept.
    list.InsertColumn(m_columnCount, "", LVCFMT_CENTER, kFillerWidth);
    const HICON icon = AfxLoadIcon(IDI_HISTORY_LIST);
    SetIcon(icon, TRUE);
    SetIcon(icon, FALSE);
}

void CHistView::AddEntry(const scan_history_record& record, Object* channel, Object* user, Rig* rig) {
    Radio* radio = rig ? rig->radio : nullptr;
    // Decided once, by the first entry: kHz only when its radio has HF and the setting is 0,
    // otherwise MHz.
    if (m_frequencyMode == 1) {
        m_frequencyMode = 255;
        if (radio && (radio->capabilities & RADIO_CAP_HF))
            m_frequencyMode =
                CScanApp::GetScanApp()->GetProfileIntA("Settings", "HFFreqDisplayMHz", 1) ? 255 : 0;
    }
    CListCtrl& list = GetListCtrl();
    // Makes room before inserting: with 51 rows the last one, index 50, is the oldest and goes,
    // and the insert brings the count back to 51.
    if (list.GetItemCount() > kHistoryRows - 1) list.DeleteItem(kHistoryRows - 1);
    std::string frequency =
        radio ? radio->FormatFreq(record.frequency, m_frequencyMode) : format_freq(record.frequency);
    frequency.erase(0, frequency.find_first_not_of(' '));
    list.InsertItem(0, frequency.c_str());
    // The row keeps its frequency: a radio that writes VHF frequencies in MHz in kHz mode would
    // otherwise be tuned to a thousandth of it.
    list.SetItemData(0, record.frequency);
    // Writes to row 0, so it may be used only after the insert; an index of -1 skips a hidden
    // column.
    const auto set = [&list](int column, const std::string& text) {
        if (column >= 0) list.SetItemText(0, column, text.c_str());
    };
    set(cycleColumn_, std::to_string(record.count));
    if (record.id.value) {
        IdRecord id{};
        // Copies the raw bytes, so record.id must be at least as large as IdRecord.
        std::memcpy(&id, &record.id, sizeof id);
        std::string text = format_user(id);
        text.erase(0, text.find_first_not_of(' '));
        set(idColumn_, text);
    }
    set(sigColumn_, std::to_string(LevelsOf(rig, record).average));
    std::string name;
    // A known user comes first, and the channel then adds only its info text, not its name.
    if (user) {
        name = RightTrimmed(JoinedNames(TrimmedText(user->m_name, " \t"), user->m_info));
        if (channel) name = RightTrimmed(JoinedNames(name, channel->m_info));
    } else if (channel) {
        name = RightTrimmed(JoinedNames(TrimmedText(channel->m_name, " \t"), channel->m_info));
    } else {
        name = "Manually Tuned";
    }
    set(nameColumn_, name);
    const std::tm start = LocalStartOf(record);
    char date[16], time[16];
    std::strftime(date, sizeof date, "%Y/%m/%d", &start);
    std::strftime(time, sizeof time, "%H:%M:%S", &start);
    set(dateColumn_, date);
    set(timeColumn_, time);
    set(airColumn_, FormattedText("%.1f", record.air_ms / 1000.0));
    set(eventsColumn_, FormatEvents(record.flags));
}

void CHistView::DeleteAllItems() {
    GetListCtrl().DeleteAllItems();
}

void CHistView::OnDoubleClick(NMHDR* notify, LRESULT* result) {
    if (result) *result = 0;
    const auto* activate = reinterpret_cast<const NMITEMACTIVATE*>(notify);
    CListCtrl& list = GetListCtrl();
    // A double-click below the last row arrives with index -1.
    if (!activate || activate->iItem < 0 || activate->iItem >= list.GetItemCount()) {
        ShowRefusal("Nothing to tune: double-click a row of the history");
        return;
    }
    DWORD hz = DWORD(list.GetItemData(activate->iItem));
    const CString text = list.GetItemText(activate->iItem, 0);
    // The cell's text is parsed only when the row holds no frequency, in the unit the column was
    // written in: kHz for mode 0, MHz otherwise.
    if (!hz && (convert_frequency(text, &hz, m_frequencyMode ? 'M' : 'K') != 0 || hz == 0)) {
        ShowRefusal("Tune refused: \"" + std::string(text) + "\" is not a frequency");
        return;
    }
    if (CWnd* frame = GetParentFrame()) frame->SendMessage(WM_RADIO_TUNE, WPARAM(hz), 0);
}
