// The "Audio Index" tab: the recording file's segments in a grid.
#include "mfc/precompiled.h"

#include "audio/dal_view.h"

#include "dravik/audio_log.h"
#include "dravik/frequency_format.h"
#include "dravik/id_record.h"
#include "dravik/position_time_format.h"
#include "dravik/scan_app.h"
#include "dravik/trimmed_text.h"
#include "mfc/cmd_ui.h"
#include "mfc/dc.h"
#include "mfc/ddx.h"
#include "mfc/dialog.h"
#include "mfc/dialog_template.h"
#include "mfc/gdi.h"
#include "mfc/print_info.h"
#include "mfc/range_controls.h"
#include "mfc/refusal.h"
#include "mfc/resources.h"
#include "mfc/win_app.h"
#include "radio/RadioFrame.h"
#include "win/dialogs.h"

#include <QString>

#include <cstdio>
#include <cstring>

namespace {

constexpr UINT kGridId = 1234;
constexpr int kDalViewColumns = 10;
// Headings, Column and kColumnStyles share one order, and FillRow and the select-alike command use
// plain column numbers, so moving a column means changing all of them together.
const char* const kHeadings[kDalViewColumns] = {"Play", "Freq", "ID",  "Invert", "M",
                                                "Date", "Time", "Min", "Info",   "Position"};
// Stored in a header, 0xFFFF means no inversion and 0 means automatic; 1 to 6000 is a frequency in
// Hz.
constexpr WORD kInvertNone = 0xFFFF;
constexpr WORD kInvertLimit = 6000;
enum Column { kPlay = 0, kFreq, kId, kInvert, kMark, kDate, kTime, kMin, kInfo, kPosition };

// How each column's cells are made: kind, hint, whether the operator may change them,
// alignment and first width.
struct ColumnStyle {
    int cellType;
    UINT hint;
    bool readOnly;
    short alignment;
    int width;
};
const ColumnStyle kColumnStyles[kDalViewColumns] = {
    {GRID_CELL_BUTTON, 28122, true, GRID_ALIGN_CENTER, 40},    // Play
    {GRID_CELL_TEXT, 28115, true, GRID_ALIGN_RIGHT, 80},       // Freq
    {GRID_CELL_TEXT, 28116, true, GRID_ALIGN_CENTER, 70},      // ID
    {GRID_CELL_DROPLIST, 28116, false, GRID_ALIGN_LEFT, 64},   // Invert
    {GRID_CELL_CHECKBOX, 28700, false, GRID_ALIGN_CENTER, 24}, // M
    {GRID_CELL_TEXT, 28118, true, GRID_ALIGN_CENTER, 76},      // Date
    {GRID_CELL_TEXT, 28119, true, GRID_ALIGN_CENTER, 64},      // Time
    {GRID_CELL_TEXT, 28120, true, GRID_ALIGN_CENTER, 44},      // Min
    {GRID_CELL_TEXT, 28117, true, GRID_ALIGN_LEFT, 200},       // Info
    {GRID_CELL_TEXT, 28123, true, GRID_ALIGN_RIGHT, 70},       // Position
};
// COLORREF keeps red in its lowest byte, so 0x0080FF is red 255, green 128, blue 0: orange.
constexpr COLORREF kPlayHighlightText = 0x0080FF;
constexpr UINT kProgressText = 27604, kProgressBar = 27880;
constexpr UINT kFindTextEdit = 1001;
// The same number is the "Find text" command in the view's message map. Dialog and command numbers
// are looked up separately, so they do not clash.
constexpr UINT kFindTextDialog = 57636;

// A text that fills its field has no terminating zero, so the length is bounded by the field's
// width rather than left to strlen.
std::string HeaderText(const wlseg& header, RecordField field) {
    const char* text = reinterpret_cast<const char*>(header.bytes + field.offset);
    return TrimmedText(std::string(text, strnlen(text, field.width)), " ");
}

// The reverse of ParseInvert for values it accepts: 0xFFFF gives "None", 0 gives "Auto", 3300
// gives "3300". A stored value above 6000, such as 7000, is also shown as "Auto".
std::string InvertText(DWORD value) {
    if (value == kInvertNone) return "None";
    if (value == 0 || value > kInvertLimit) return "Auto";
    return std::to_string(value);
}

} // namespace

// The grid starts with its ten columns and no rows; rows come later from AddSegmentRow. Row -1
// holds the column headings and column -1 the row headings.
void CDALGrid::OnSetup() {
    PreSetup();
    SetNumberSheets(1);
    SetSheetNumber(0);
    SetUniformRowHeight(TRUE);
    SetNumberCols(kDalViewColumns, FALSE);
    SetNumberRows(0, FALSE);
    EnableCellOverLap(FALSE);
    // Read once at set-up, so FillRow formats later rows by this value even if the setting changes
    // while the grid exists.
    m_hfInMHz = CScanApp::GetScanApp()->GetProfileIntA("Settings", "HFFreqDisplayMHz", 1) ? 1 : 0;
    for (int col = 0; col < kDalViewColumns; ++col)
        RestoreColWidth(col, kColumnStyles[col].width);
    RestoreRowHeight();
    for (int col = 0; col < kDalViewColumns; ++col)
        QuickSetText(col, -1, kHeadings[col]);
    QuickSetText(-1, -1, "X");
    PostSetup();
}

// The column indexes kColumnStyles, so it must be 0 to 9; headings in row or column -1 are set
// with QuickSetText instead.
void CDALGrid::SetRowCell(int col, long row, const char* text) {
    const ColumnStyle& style = kColumnStyles[col];
    CUGCell cell;
    // The existing cell is fetched first, so that properties not set below keep their values.
    GetCell(col, row, &cell);
    cell.SetText(text);
    cell.SetCellType(style.cellType);
    cell.SetHintId(style.hint);
    cell.SetReadOnly(style.readOnly);
    cell.SetAlignment(style.alignment);
    SetBackgroundCellColor(row, &cell);
    if (col == kPlay) {
        cell.SetBackColor(GetSysColor(COLOR_BTNFACE));
        cell.SetHBackColor(GetSysColor(COLOR_BTNFACE));
        cell.SetTextColor(kPlayHighlightText);
        cell.SetBorder(GRID_BORDER_RAISED);
        cell.SetFont(GetRegularFont());
    } else if (col == kInvert) {
        // The list offers the two words, and the editable type lets a frequency be typed as well.
        // A choice arrives in OnCellTypeNotify, a typed value in OnEditFinish.
        cell.SetLabelText("Auto\nNone\n");
        cell.SetCellTypeEx(GRID_EXT_DROPLIST_EDITABLE);
    }
    SetCell(col, row, &cell);
}

// Every segment needs at least a header of WLSEG_BYTES, so the data size divided by that is an
// upper bound on segment numbers. It is 0 without a file, which makes AddSegmentRow ignore every
// header.
long CDALGrid::RowsTheFileCanHold() const {
    return m_file ? long(m_file->DataEnd() / WLSEG_BYTES) : 0;
}

// Rebuilds the whole grid from the file's headers. A null or closed file leaves it empty. m_file
// is set first because AddSegmentRow checks segment numbers against it.
void CDALGrid::LoadSegments(CAudioFile* file) {
    m_file = file;
    if (!file || !file->IsOpen()) {
        SetNumberRows(0, FALSE);
        m_rowHz.clear();
        RedrawAll();
        return;
    }
    SetNumberRows(0, FALSE);
    m_rowHz.clear();
    ClearSelections();
    // Must be set before rows are added: FillRow divides by it to get each segment's length.
    m_byteRate = file->Format().nAvgBytesPerSec;

    // The operator sees which file is read and how far; the main window waits meanwhile.
    CWnd* main = AfxGetMainWnd();
    CDialog progress(27408, main);
    // If the dialog cannot be created, loading goes on without it, and the steps below test
    // m_progress or bar before using them.
    m_progress = progress.Create(27408, main) ? &progress : nullptr;
    CProgressCtrl* bar = nullptr;
    if (m_progress) {
        if (CWnd* text = progress.GetDlgItem(int(kProgressText)))
            text->SetWindowText(CScanApp::GetScanApp()->RemoveDocPath(file->Path()).c_str());
        bar = dynamic_cast<CProgressCtrl*>(progress.GetDlgItem(int(kProgressBar)));
        if (bar) {
            bar->SetRange32(0, 100);
            bar->SetPos(0);
        }
        progress.ShowWindow(SW_SHOW);
        progress.EnableWindow(TRUE);
    }
    if (main && main->m_hWnd) main->EnableWindow(FALSE);
    // The grid is hidden while rows are added and shown again only if it was visible before, so
    // loading does not reveal a hidden tab.
    const bool visible = IsWindowVisible();
    if (visible) ShowWindow(SW_HIDE);

    const DWORD end = file->DataEnd();
    for (DWORD position : file->SegmentPositions()) {
        wlseg header{};
        // An unreadable header ends the load; the rows made so far stay.
        if (!file->ReadHeader(position, &header)) break;
        AddSegmentRow(&header);
        // The product needs 64 bits, since position * 100 passes the 32-bit range above about 42.9
        // million. Position 50,000,000 of 200,000,000 gives 5,000,000,000 / 200,000,000 = 25
        // percent. An end of 0 is skipped to avoid dividing by it.
        if (bar && end) bar->SetPos(int(std::uint64_t(position) * 100 / end));
    }

    // The main window is enabled before the dialog is destroyed, so that it can take the
    // activation back.
    if (main && main->m_hWnd) main->EnableWindow(TRUE);
    if (m_progress) progress.DestroyWindow();
    // The dialog is a local object, so the member must not keep pointing at it after the return.
    m_progress = nullptr;
    if (visible) ShowWindow(SW_SHOW);
    RedrawAll();
}

// Adds, refreshes or removes the row of one segment. The segment's number alone decides the row,
// so a repeated header overwrites its row instead of adding another. m_rowHz is resized along with
// the rows and must keep one entry for each.
void CDALGrid::AddSegmentRow(const wlseg* header) {
    if (!header) return;
    const DWORD number = GetField(*header, wlseg_field::Number);
    // A header numbered past what the file can hold is damage, not millions of rows to make.
    if (number == 0 || long(number) > RowsTheFileCanHold()) return;
    // Segment numbers start at 1 and rows at 0.
    const long row = long(number) - 1;
    const bool appended = row >= GetNumberRows();
    if (appended) {
        // Numbers may skip ahead: segment 5 arriving with 2 rows shown makes 5 rows, and rows 2
        // and 3 stay blank with frequency 0 until their own headers come.
        SetNumberRows(row + 1, FALSE);
        m_rowHz.resize(std::size_t(row + 1), 0);
    }
    const bool discarded = GetField(*header, wlseg_field::Discarded) != 0;
    // A discarded last segment loses its row. If the row was only just appended, this undoes it:
    // number 4 with 3 rows grows the grid to 4 and cuts it back to 3.
    if (discarded && GetNumberRows() == long(number)) {
        SetNumberRows(row, FALSE);
        m_rowHz.resize(std::size_t(row));
        RedrawAll();
        return;
    }
    if (discarded) {
        // An earlier segment given up: its row stays, empty but for the Play button.
        for (int col = kFreq; col < kDalViewColumns; ++col)
            QuickSetText(col, row, "");
        // Frequency 0 keeps a right click from tuning, and the emptied Position cell makes
        // GotoSegmentOfRow return FALSE.
        m_rowHz[std::size_t(row)] = 0;
    } else {
        FillRow(row, *header);
        m_rowHz[std::size_t(row)] = GetField(*header, wlseg_field::Frequency);
    }
    // The grid follows new segments only while recording, so loading for playback or refreshing an
    // existing row does not move the operator's current row.
    if (appended && !discarded && m_pLog && m_pLog->m_mode == AUDIO_MODE_RECORD) GotoRow(row);
    RedrawRow(row);
}

// Rewrites just the Min cell, leaving the rest of the row alone. It does not add rows: a discarded
// segment or one beyond the last row is ignored.
void CDALGrid::UpdateRowLength(const wlseg* header) {
    if (!header) return;
    const DWORD number = GetField(*header, wlseg_field::Number);
    if (number == 0 || GetField(*header, wlseg_field::Discarded) || long(number) > GetNumberRows()) return;
    // Bytes divided by bytes per second, with a rate of 0 giving 0. At 16,000 bytes a second,
    // 1,200,000 bytes are 75 seconds, shown as "1:15".
    const DWORD seconds = m_byteRate ? GetField(*header, wlseg_field::AudioBytes) / m_byteRate : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%u:%02u", unsigned(seconds / 60), unsigned(seconds % 60));
    QuickSetText(kMin, long(number) - 1, text);
    RedrawCell(kMin, long(number) - 1);
}

// A row out of range gives 0, which OnRClicked takes as nothing to tune to.
DWORD CDALGrid::RowFrequency(long row) const {
    return row >= 0 && std::size_t(row) < m_rowHz.size() ? m_rowHz[std::size_t(row)] : 0;
}

BOOL CDALGrid::GotoSegmentOfRow(long row) {
    if (!m_pLog || row < 0 || row >= GetNumberRows()) return FALSE;
    // The Position cell's text is the only place the grid keeps a segment's offset, so it must
    // stay a plain decimal number. An empty cell parses as 0 and is turned down.
    const DWORD position = DWORD(std::strtoul(QuickGetText(kPosition, row), nullptr, 10));
    if (position == 0) return FALSE;
    return m_pLog->OnGotoSegment(position, BYTE(255));
}

// Spaces around the text and letter case do not matter: " none " gives 0xFFFF and "3300" gives
// 3300. "0", "6001" and "12a" return FALSE and leave *value untouched.
BOOL CDALGrid::ParseInvert(const CString& text, WORD* value) {
    const QString typed = QString::fromUtf8(static_cast<const char*>(text)).trimmed();
    if (typed.compare("Auto", Qt::CaseInsensitive) == 0) {
        *value = 0;
        return TRUE;
    }
    if (typed.compare("None", Qt::CaseInsensitive) == 0) {
        *value = kInvertNone;
        return TRUE;
    }
    bool ok = false;
    const uint hz = typed.toUInt(&ok, 10);
    if (!ok || hz < 1 || hz > kInvertLimit) return FALSE;
    *value = WORD(hz);
    return TRUE;
}

// Reads the segment's header, changes its inversion and writes it back. The cell is updated only
// after the write succeeds, so a failure leaves the old text in the grid. Each failure tells the
// operator and returns to the cell.
BOOL CDALGrid::SetSegmentInvert(long row, WORD value) {
    CAudioFile* file = m_pLog ? m_pLog->File() : nullptr;
    const DWORD position = row >= 0 && row < GetNumberRows()
                               ? DWORD(std::strtoul(QuickGetText(kPosition, row), nullptr, 10))
                               : 0;
    wlseg header{};
    // The header is rewritten in place only where it really lies; reads and writes go by
    // position, so the log's own file position is untouched.
    if (!file || position == 0 || position > file->DataEnd() || !file->ReadHeader(position, &header) ||
        GetField(header, wlseg_field::SelfOffset) != position) {
        ShowRefusal(kNoSegmentHeader);
        GotoCell(kInvert, row);
        return FALSE;
    }
    SetField(header, wlseg_field::Invert, value);
    if (const int status = file->SegmentHeaderWrite(&header, 2); status != AUDIO_FILE_OK) {
        // Only a full disk and a read-only file have a reason added; any other failure is reported
        // with the path alone.
        const char* why = status == AUDIO_FILE_E_FULL        ? ": the disk is full"
                          : status == AUDIO_FILE_E_READ_ONLY ? ": the file is read-only"
                                                             : "";
        ShowRefusal("The Invert setting could not be written to " + file->Path() + why);
        GotoCell(kInvert, row);
        return FALSE;
    }
    QuickSetText(kInvert, row, InvertText(value).c_str());
    return TRUE;
}

void CDALGrid::OnLClicked(int col, long row, int updn, RECT* rect, POINT* point, int processed, UINT flags) {
    CGrid::OnLClicked(col, row, updn, rect, point, processed, flags);
    // Only the call with updn at 0 seeks, so the press and release of one click do not start the
    // segment twice.
    if (col == kPlay && !updn) GotoSegmentOfRow(row);
}

// A right click tunes the radio to the segment's own frequency, in Hz whatever unit the Freq
// column shows.
void CDALGrid::OnRClicked(int col, long row, int updn, RECT* rect, POINT* point, int processed, UINT flags) {
    CGrid::OnRClicked(col, row, updn, rect, point, processed, flags);
    if (!m_pLog || updn) return;
    const DWORD hz = RowFrequency(row);
    CWnd* view = GetParent();
    CFrameWnd* frame = view ? view->GetParentFrame() : nullptr;
    // Posted rather than sent, so the radio tunes after this click has been handled. A row without
    // a frequency posts nothing.
    if (hz && frame) frame->PostMessage(WM_RADIO_TUNE, hz, 0);
}

void CDALGrid::OnCB_LClicked(int updn, RECT* rect, POINT* point, BOOL processed) {
    if (!m_pLog) return;
    // Ends playing by selection before the base grid handles the click. The file's view pointer
    // can be null, because the view's destructor clears it.
    if (m_file && m_file->m_pView) m_file->m_pView->m_playSelection = 0;
    m_pLog->UpdateStatus();
    CGrid::OnCB_LClicked(updn, rect, point, processed);
}

// A choice from the Invert list goes to the file as a typed value does.
int CDALGrid::OnCellTypeNotify(long id, int col, long row, long msg, LONG_PTR param) {
    // For this message param points to the chosen CString. On success SetSegmentInvert has already
    // put the new text in the cell, so the base handler is not called.
    if (col == kInvert && msg == GRID_NOTIFY_DROPLIST_SELECT && param) {
        WORD value = 0;
        const CString& chosen = *reinterpret_cast<const CString*>(param);
        if (!ParseInvert(chosen, &value) || !SetSegmentInvert(row, value)) return FALSE;
        return TRUE;
    }
    return CGrid::OnCellTypeNotify(id, col, row, msg, param);
}

int CDALGrid::OnEditFinish(int col, long row, QWidget* edit, CString& text, BOOL cancelled) {
    // A cancelled edit ends here, before anything is parsed or written to the file.
    if (cancelled) return 1;
    if (col == kInvert) {
        WORD value = 0;
        // Only "Auto", "None" and 1-6000 reach the file; anything else is refused, not cut.
        if (!ParseInvert(text, &value)) {
            ShowRefusal(kInvertRefused);
            GotoCell(kInvert, row);
            return FALSE;
        }
        if (!SetSegmentInvert(row, value)) return FALSE;
        // The base receives the normalised text, so typing "auto" leaves "Auto" and "0300" leaves
        // "300", matching what SetSegmentInvert put in the cell.
        text = InvertText(value).c_str();
    }
    return CGrid::OnEditFinish(col, row, edit, text, cancelled);
}

int CDALGrid::OnHint(int col, long row, int section, CString* text) {
    const int shown = CGrid::OnHint(col, row, section, text);
    // The tuning advice is added only when the base has a hint to show, so it does not appear
    // alone.
    if (shown && text) *text += " Right-click to tune.";
    return shown;
}

// Writes every column of one row from the header. The caller must have made the row already, and
// m_byteRate must belong to the same file.
void CDALGrid::FillRow(long row, const wlseg& header) {
    char text[64];
    std::snprintf(text, sizeof text, "%d", int(GetField(header, wlseg_field::Number)));
    QuickSetText(-1, row, text);
    SetRowCell(0, row, ">>>");
    const DWORD hz = GetField(header, wlseg_field::Frequency);
    // Above 30 MHz the VHF format is used whatever the setting; exactly 30,000,000 Hz and below
    // follow m_hfInMHz.
    SetRowCell(1, row,
               TrimmedText(hz > 30000000 ? format_freq_vhf(hz)
                           : m_hfInMHz   ? format_freq_lhf(hz)
                                         : format_freq_hf(hz),
                           " ")
                   .c_str());
    IdRecord id{};
    // Copying the bytes avoids reading the header through a pointer of another type, which could
    // be misaligned. IdRecord must therefore match the stored layout byte for byte.
    std::memcpy(&id, header.bytes + wlseg_field::Id.offset, sizeof id);
    SetRowCell(2, row, TrimmedText(format_user(id), " ").c_str());
    SetRowCell(3, row, InvertText(GetField(header, wlseg_field::Invert)).c_str());
    // This makes the cell a check box; its state is the cell's number, set just below from the
    // lowest bit of Flags, not its text.
    SetRowCell(4, row, "");
    CUGCell mark;
    GetCell(kMark, row, &mark);
    mark.SetNumber((GetField(header, wlseg_field::Flags) & 1) ? 1 : 0);
    SetCell(kMark, row, &mark);
    const std::time_t when = std::time_t(GetField(header, wlseg_field::Time));
    // A stored time that cannot be converted gives null, and the row then shows question marks.
    if (const std::tm* local = SafeLocalTime(when)) {
        std::strftime(text, sizeof text, "%Y/%m/%d", local);
        SetRowCell(5, row, text);
        std::strftime(text, sizeof text, "%H:%M:%S", local);
        SetRowCell(6, row, text);
    } else {
        // The question marks are escaped because an unescaped pair followed by a slash is a
        // trigraph for a backslash in older C++.
        SetRowCell(5, row, "\?\?/\?\?/\?\?\?\?");
        SetRowCell(6, row, "\?\?:\?\?:\?\?");
    }
    const DWORD seconds = m_byteRate ? GetField(header, wlseg_field::AudioBytes) / m_byteRate : 0;
    std::snprintf(text, sizeof text, "%u:%02u", unsigned(seconds / 60), unsigned(seconds % 60));
    SetRowCell(7, row, text);
    std::string info;
    // Empty texts are skipped along with their separator: "A", "" and "C" become "A, C".
    for (RecordField field : {wlseg_field::Text1, wlseg_field::Text2, wlseg_field::Text3}) {
        const std::string part = HeaderText(header, field);
        if (part.empty()) continue;
        if (!info.empty()) info += ", ";
        info += part;
    }
    SetRowCell(8, row, info.c_str());
    // Written in plain decimal because GotoSegmentOfRow and SetSegmentInvert read the offset back
    // from this cell.
    std::snprintf(text, sizeof text, "%u", unsigned(GetField(header, wlseg_field::SelfOffset)));
    SetRowCell(9, row, text);
}

IMPLEMENT_DYNCREATE(CDALView, CAudioFileView)

BEGIN_MESSAGE_MAP(CDALView, CAudioFileView)
ON_WM_CREATE()
ON_WM_SIZE()
ON_COMMAND(57607, OnFilePrint)
ON_COMMAND(26039, OnFilePrint)
ON_COMMAND(57609, OnFilePrintPreview)
ON_COMMAND(26040, OnFilePrintPreview)
ON_COMMAND(57636, OnFindText)
ON_UPDATE_COMMAND_UI(27003, OnUpdateGotoSegment)
ON_UPDATE_COMMAND_UI(27875, OnUpdatePlaySelected)
ON_UPDATE_COMMAND_UI(27491, OnUpdateStop)
END_MESSAGE_MAP()

CDALView::~CDALView() {
    // The file's pointer is cleared only if it still names this view, so a view bound to the file
    // later keeps its place. The file must outlive the view for this test.
    if (m_pFile && m_pFile->m_pView == this) m_pFile->m_pView = nullptr;
}

int CDALView::OnCreate(LPCREATESTRUCT cs) {
    if (CAudioFileView::OnCreate(cs) == -1) return -1;
    m_grid.SetGridIdent("AudioIndex");
    // Returning -1 makes the creation of the window fail.
    if (!m_grid.CreateGrid(WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), this, kGridId)) return -1;
    m_grid.m_pLog = m_pLog;
    return 0;
}

void CDALView::OnSize(UINT type, int cx, int cy) {
    CAudioFileView::OnSize(type, cx, cy);
    // A size message can arrive before OnCreate has made the grid.
    if (m_grid.m_hWnd) m_grid.MoveWindow(0, 0, cx, cy);
}

// Ties the view, the grid and the log's file together, then loads the rows. The grid gets the log
// before LoadFile because AddSegmentRow reads its mode. A null log detaches the view and grid from
// the log but leaves the rows and m_pFile as they were.
void CDALView::Bind(CAudioLog* log, CTabViewContainer* container) {
    m_pLog = log;
    m_grid.m_pLog = log;
    m_pContainer = container;
    if (!log) return;
    log->File()->m_pView = this;
    m_pFile = log->File();
    LoadFile(m_pFile);
}

void CDALView::LoadFile(CAudioFile* file) {
    CAudioFileView::LoadFile(file);
    m_grid.LoadSegments(file);
}

void CDALView::UpdateSegment(const std::string& path, const wlseg* header, DWORD value) {
    // Paths are compared without regard to case, as Windows file names are. Another file's
    // segments do not touch this grid and go only to the base class.
    const bool ours = m_pLog && QString::fromStdString(path).compare(
                                    QString::fromStdString(m_pLog->File()->Path()), Qt::CaseInsensitive) == 0;
    if (ours) {
        // Null and -1 are markers, not headers, and must not be dereferenced. For this file they
        // end the update here, before the base class.
        if (header == nullptr || header == reinterpret_cast<const wlseg*>(-1)) return;
        m_grid.AddSegmentRow(header);
    }
    CAudioFileView::UpdateSegment(path, header, value);
}

// Returning TRUE marks a command as handled; numbers not listed go to the base class. Commands
// that need the log do nothing while it is null.
BOOL CDALView::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    switch (id) {
    case 27003:
        if (m_pLog) m_grid.GotoSegmentOfRow(m_grid.GetCurrentRow());
        return TRUE;
    case 27875: {
        if (!m_pLog) return TRUE;
        int col = 0;
        long row = 0;
        // With nothing selected, playing by selection is switched off, the status refreshed and
        // the reason shown.
        if (m_grid.EnumFirstSelected(&col, &row) != UG_SUCCESS || !m_grid.IsSelected(col, row)) {
            m_playSelection = 0;
            m_pLog->UpdateStatus();
            ShowRefusal(kNoSegmentsSelected);
            return TRUE;
        }
        // The command is a toggle. Switching it on sets the flag before rewinding and playing, so
        // both calls run with it in force; switching it off only clears the flag.
        m_playSelection = m_playSelection ? 0 : 1;
        if (m_playSelection) {
            m_pLog->OnRewindButton();
            m_pLog->OnPlayButton();
            m_pLog->UpdateStatus();
        }
        return TRUE;
    }
    case 27876: {
        // Selects every row whose frequency and ID read the same as the current row's. The
        // displayed texts are compared, so frequencies that differ only in digits the format drops
        // count as equal.
        const long current = m_grid.GetCurrentRow();
        const CString freq = m_grid.QuickGetText(1, current), id = m_grid.QuickGetText(2, current);
        m_grid.ClearSelections();
        for (long row = 0; row < m_grid.GetNumberRows(); ++row)
            if (m_grid.QuickGetText(1, row) == freq && m_grid.QuickGetText(2, row) == id)
                m_grid.SelectRange(0, row, 9, row);
        m_grid.RedrawAll();
        return TRUE;
    }
    case 27491:
        if (m_pLog) m_pLog->OnStopButton();
        return TRUE;
    case 26009:
        if (m_pLog) m_pLog->OnFileButton();
        return TRUE;
    case 26033:
        if (m_pLog) m_pLog->OnFileZeroize();
        return TRUE;
    // These two commands are consumed without effect, so they do not reach the base class.
    case 26008:
    case 27695:
        return TRUE;
    default:
        return CAudioFileView::OnCommand(wParam, lParam);
    }
}

BOOL CDALView::OnPreparePrinting(CPrintInfo* info) {
    return DoPreparePrinting(info);
}

// The last column and row are passed as inclusive indexes, hence the minus one. The page count is
// kept at 1 or more, so an empty grid still gives a valid range.
void CDALView::OnBeginPrinting(CDC* dc, CPrintInfo* info) {
    const int pages =
        m_grid.PrintInit(dc, nullptr, 0, 0, m_grid.GetNumberCols() - 1, m_grid.GetNumberRows() - 1);
    if (info) info->SetMaxPage(UINT(pages > 0 ? pages : 1));
    m_printing = true;
}

void CDALView::OnPrint(CDC* dc, CPrintInfo* info) {
    // The page number is stored first because the base OnPrint calls OnDraw, which prints
    // m_printPage.
    if (info) m_printPage = int(info->m_nCurPage);
    CAudioFileView::OnPrint(dc, info);
}

void CDALView::OnDraw(CDC* dc) {
    // On screen the grid is a child window that paints itself, so the view draws only between
    // OnBeginPrinting and OnEndPrinting.
    if (m_printing) m_grid.PrintPage(dc, m_printPage);
}

void CDALView::OnEndPrinting(CDC* dc, CPrintInfo* info) {
    m_printing = false;
    CAudioFileView::OnEndPrinting(dc, info);
}

// "Find text": asks for the text, then the grid moves to the next cell holding it.
void CDALView::OnFindText() {
    CFindTextDialog dialog(this);
    if (dialog.DoModal() != IDOK) return;
    // The index searched is the grid's text, so a value must be typed as its column shows it.
    if (m_grid.OnEditFind(dialog.m_text.c_str()) != UG_SUCCESS)
        ShowRefusal("\"" + std::string(dialog.m_text.c_str()) + "\" is not in the audio index");
}

void CDALView::OnUpdateGotoSegment(CCmdUI* cmdUI) {
    // Checked while the play state is not 0; OnUpdateStop tests the opposite, so with a log just
    // one of the two commands is checked.
    if (m_pLog) cmdUI->SetCheck(m_pLog->m_playState != 0);
}

void CDALView::OnUpdatePlaySelected(CCmdUI* cmdUI) {
    cmdUI->SetCheck(m_playSelection != 0);
}

void CDALView::OnUpdateStop(CCmdUI* cmdUI) {
    if (m_pLog) cmdUI->SetCheck(m_pLog->m_playState == 0);
}

CFindTextDialog::CFindTextDialog(CWnd* parent) : CDialog(kFindTextDialog, parent) {}

void CFindTextDialog::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    // Copies the text both ways: into the edit box when the dialog opens and back to m_text on OK,
    // where OnFindText reads it.
    DDX_Text(dx, int(kFindTextEdit), m_text);
}

// Registers the dialogs and hints this tab looks up by number, so it must run before a recording
// is loaded or the find dialog opened.
void AddAudioIndexResources(CResourceModule& module) {
    module.AddDialog(27408, dlg::Form("Loading Recording",
                                      {
                                          dlg::Line({dlg::LText("", kProgressText, 0, 0, 200, 10)}),
                                          dlg::Line({dlg::Control("", kProgressBar, "msctls_progress32",
                                                                  WS_BORDER, 0, 0, 200, 10)}),
                                      }));
    module.AddDialog(
        kFindTextDialog,
        dlg::Form("Find text",
                  {
                      dlg::Field("Find:", dlg::EditText(kFindTextEdit, 0, 0, 140, 12)),
                      dlg::Buttons({dlg::DefPushButton("OK", IDOK), dlg::PushButton("Cancel", IDCANCEL)}),
                  }));
    // The numbers must match the hints in kColumnStyles. ID and Invert share 28116, which is why
    // its text speaks of both.
    const std::pair<UINT, const char*> hints[] = {
        {28115, "Frequency of the segment."},
        {28116, "ID heard in the segment, or its voice inversion."},
        {28117, "What the radio reported."},
        {28118, "Date the segment was recorded."},
        {28119, "Time the segment began."},
        {28120, "Length of the segment."},
        {28122, "Click to play the segment."},
        {28123, "Where the segment lies in the file."},
        {28700, "Marked segment."},
    };
    for (const auto& [id, text] : hints)
        module.AddString(id, text);
}

void CDALView::AddSegment(const wlseg* header) {
    m_grid.AddSegmentRow(header);
}

// Unlike AddSegment, this changes only the length shown, which suits a segment that is still
// growing.
void CDALView::UpdateSegmentLength(const wlseg* header) {
    m_grid.UpdateRowLength(header);
}

BOOL CDALView::IsSegmentSelected(int col, long row) {
    return m_grid.IsSelected(col, row);
}
