// The "Audio Index" tab: the recording file's segments in a grid.
#include "audio/dal_view.h"

#include "dravik/audio_log.h"
#include "dravik/frequency_format.h"
#include "dravik/id_record.h"
#include "dravik/position_time_format.h"
#include "dravik/scan_app.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr UINT kGridId = 1234;
constexpr int kColumns = 10;
const char* const kHeadings[kColumns] = {"Play", "Freq", "ID",  "Invert", "M",
                                         "Date", "Time", "Min", "Info",   "Position"};
constexpr WORD kInvertNone = 0xFFFF;
constexpr WORD kInvertLimit = 6000;

std::string Trimmed(std::string text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

std::string HeaderText(const wlseg& header, RecordField field) {
    const char* text = reinterpret_cast<const char*>(header.bytes + field.offset);
    return Trimmed(std::string(text, strnlen(text, field.width)));
}

std::string InvertText(DWORD value) {
    if (value == kInvertNone) return "None";
    if (value == 0 || value > kInvertLimit) return "Auto";
    return std::to_string(value);
}

} // namespace

void CDALGrid::OnSetup() {
    PreSetup();
    SetNumberCols(kColumns, FALSE);
    SetNumberRows(0, FALSE);
    for (int col = 0; col < kColumns; ++col)
        QuickSetText(col, -1, kHeadings[col]);
    QuickSetText(-1, -1, "X");
    m_hfInMHz = CScanApp::GetScanApp()->GetProfileIntA("Settings", "HFFreqDisplayMHz", 1) ? 1 : 0;
    PostSetup();
}

long CDALGrid::RowsTheFileCanHold() const {
    return m_file ? long(m_file->DataEnd() / WLSEG_BYTES) : 0;
}

void CDALGrid::LoadSegments(CAudioFile* file) {
    m_file = file;
    SetNumberRows(0, FALSE);
    if (file && file->IsOpen()) {
        m_byteRate = file->Format().nAvgBytesPerSec;
        for (DWORD position : file->SegmentPositions()) {
            wlseg header{};
            if (file->ReadHeader(position, &header)) AddSegmentRow(&header);
        }
    }
    RedrawAll();
}

void CDALGrid::AddSegmentRow(const wlseg* header) {
    if (!header) return;
    const DWORD number = GetField(*header, wlseg_field::Number);
    // A header numbered past what the file can hold is damage, not millions of rows to make.
    if (number == 0 || long(number) > RowsTheFileCanHold()) return;
    const long row = long(number) - 1;
    if (row >= GetNumberRows()) SetNumberRows(row + 1, FALSE);
    FillRow(row, *header);
    if (m_pLog && m_pLog->m_mode == AUDIO_MODE_RECORD) GotoRow(row);
    RedrawAll();
}

void CDALGrid::UpdateRowLength(const wlseg* header) {
    AddSegmentRow(header);
}

void CDALGrid::FillRow(long row, const wlseg& header) {
    char text[64];
    std::snprintf(text, sizeof text, "%d", int(GetField(header, wlseg_field::Number)));
    QuickSetText(-1, row, text);
    QuickSetText(0, row, ">>>");
    const DWORD hz = GetField(header, wlseg_field::Frequency);
    QuickSetText(1, row,
                 Trimmed(hz > 30000000 ? format_freq_vhf(hz)
                         : m_hfInMHz   ? format_freq_lhf(hz)
                                       : format_freq_hf(hz))
                     .c_str());
    IdRecord id{};
    std::memcpy(&id, header.bytes + wlseg_field::Id.offset, sizeof id);
    QuickSetText(2, row, Trimmed(format_user(id)).c_str());
    QuickSetText(3, row, InvertText(GetField(header, wlseg_field::Invert)).c_str());
    QuickSetText(4, row, (GetField(header, wlseg_field::Flags) & 1) ? "1" : "0");
    const std::time_t when = std::time_t(GetField(header, wlseg_field::Time));
    if (const std::tm* local = SafeLocalTime(when)) {
        std::strftime(text, sizeof text, "%Y/%m/%d", local);
        QuickSetText(5, row, text);
        std::strftime(text, sizeof text, "%H:%M:%S", local);
        QuickSetText(6, row, text);
    } else {
        QuickSetText(5, row, "??/??/????");
        QuickSetText(6, row, "??:??:??");
    }
    const DWORD seconds = m_byteRate ? GetField(header, wlseg_field::AudioBytes) / m_byteRate : 0;
    std::snprintf(text, sizeof text, "%u:%02u", unsigned(seconds / 60), unsigned(seconds % 60));
    QuickSetText(7, row, text);
    std::string info;
    for (RecordField field : {wlseg_field::Text1, wlseg_field::Text2, wlseg_field::Text3}) {
        const std::string part = HeaderText(header, field);
        if (part.empty()) continue;
        if (!info.empty()) info += ", ";
        info += part;
    }
    QuickSetText(8, row, info.c_str());
    std::snprintf(text, sizeof text, "%u", unsigned(GetField(header, wlseg_field::SelfOffset)));
    QuickSetText(9, row, text);
}

IMPLEMENT_DYNCREATE(CDALView, CAudioFileView)

BEGIN_MESSAGE_MAP(CDALView, CAudioFileView)
ON_WM_CREATE()
ON_WM_SIZE()
END_MESSAGE_MAP()

CDALView::~CDALView() {
    if (m_pFile && m_pFile->m_pView == this) m_pFile->m_pView = nullptr;
}

int CDALView::OnCreate(LPCREATESTRUCT cs) {
    if (CAudioFileView::OnCreate(cs) == -1) return -1;
    m_grid.SetGridIdent("AudioIndex");
    if (!m_grid.CreateGrid(WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), this, kGridId)) return -1;
    m_grid.m_pLog = m_pLog;
    return 0;
}

void CDALView::OnSize(UINT type, int cx, int cy) {
    CAudioFileView::OnSize(type, cx, cy);
    if (m_grid.m_hWnd) m_grid.MoveWindow(0, 0, cx, cy);
}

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

void CDALView::AddSegment(const wlseg* header) {
    m_grid.AddSegmentRow(header);
}

void CDALView::UpdateSegmentLength(const wlseg* header) {
    m_grid.UpdateRowLength(header);
}

BOOL CDALView::IsSegmentSelected(int col, long row) {
    return m_grid.IsSelected(col, row);
}
