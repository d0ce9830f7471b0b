/*
 * Shows and edits three settings tables of a scanner profile, with the profile's own record as the
 * only store of the values. The hosting view gives its grid the document and then creates it;
 * setup fetches the record, lets the subclass pick its rows, and fills the cells from ShownText or
 * Checked. Typed text comes back through OnEditFinish, list choices and check boxes through
 * OnCellTypeNotify, and both reach the record by StoreText or StoreCheck before TellChanged marks
 * the document. EntryOfRow turns a grid row into a record entry, and a column's position in
 * Columns() is the number the subclasses' switches use.
 */
#include "mfc/precompiled.h"

#include "profile_editor/settings_grids.h"

#include "profile_editor/drm_frame.h"

#include "dravik/blob_layouts.h"
#include "dravik/frequency_format.h"
#include "dravik/profile_objects.h"
#include "dravik/sub_string.h"
#include "dravik/ui/object_doc.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

// The grids are plain members of their views, so run-time type information is enough for them. The
// three concrete views need DYNCREATE because they are made from their class; the shared view
// cannot have it, as its Grid() is pure virtual.
IMPLEMENT_DYNAMIC(CSettingsGrid, CGrid)
IMPLEMENT_DYNAMIC(CServiceGrid, CSettingsGrid)
IMPLEMENT_DYNAMIC(CSearchGrid, CSettingsGrid)
IMPLEMENT_DYNAMIC(CToneOutGrid, CSettingsGrid)
IMPLEMENT_DYNAMIC(CSettingsGridView, CView)
IMPLEMENT_DYNCREATE(CServiceView, CSettingsGridView)
IMPLEMENT_DYNCREATE(CSearchView, CSettingsGridView)
IMPLEMENT_DYNCREATE(CToneOutView, CSettingsGridView)

BEGIN_MESSAGE_MAP(CSettingsGridView, CView)
ON_WM_CREATE()
ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {

namespace sv = service_settings_layout;
namespace cs = search_settings_layout;
namespace to = tone_out_settings_layout;

constexpr char kDelayList[] = "Off\n1 Sec\n2 Sec\n3 Sec\n4 Sec\n5 Sec\n";
constexpr char kStepList[] =
    "Auto\n5 kHz\n6.25 kHz\n7.5 kHz\n8.33 kHz\n10 kHz\n12.5 kHz\n15 kHz\n20 kHz\n25 kHz\n50 kHz\n100 kHz\n";
// The step in hertz of each line of the step list, as the record keeps it (0: automatic).
constexpr uint32_t kStepHz[] = {0, 5000, 6250, 7500, 8330, 10000, 12500, 15000, 20000, 25000, 50000, 100000};
// The record keeps the line number, for search ranges and tone-out entries alike, so moving a line
// would change what stored modes mean.
constexpr char kModeList[] = "Auto\nAM\nFM\nNFM\nWFM\nFMB\n";
constexpr char kP25ModeList[] = "Auto\nManual\nDefault\n";
constexpr char kAlertToneList[] = "Off\n1\n2\n3\n4\n5\n6\n7\n8\n9\n";
constexpr char kAlertLevelList[] = "Auto\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n";
constexpr char kCheckLabels[] = "Off\nOn\n";
constexpr char kInvertedCheckLabels[] = "On\nOff\n";

constexpr short kLeft = 0, kRight = 2, kCentred = 6;
constexpr COLORREF kOffColour = RGB(128, 128, 128);
constexpr COLORREF kOnColour = RGB(0, 128, 0);
constexpr COLORREF kSearchColour = RGB(0, 0, 200);

// Indexed by the type kept in a service entry: type 6 shows "Air".
const char* const kServiceTypeNames[16] = {
    "",         "Public Safety", "News",   "Ham Radio",    "Marine",       "Railroad", "Air",
    "CB Radio", "FRS/GMRS",      "Racing", "TV Broadcast", "FM Broadcast", "Special",  "",
    "",         "Military Air"};

// Base-10 up to the first non-digit; text that is no number gives 0.
uint32_t Number(const CString& text) {
    return uint32_t(std::strtoul(text.GetString(), nullptr, 10));
}
// An empty text or one starting with a dot means no key and is kept as 255. "12" gives 12.
uint8_t KeyValue(const CString& text) {
    const std::string s = text.GetString();
    return s.empty() || s[0] == '.' ? 255 : uint8_t(Number(text));
}
// The reverse of KeyValue. Because 255 stands for no key, a typed 255 also shows as a dot once the
// cell is filled again.
std::string KeyText(uint8_t value) {
    return value == 255 ? "." : std::to_string(value);
}
// Number() stops at the space, so "3 Sec" gives 3, which is also its line in kDelayList.
uint8_t DelayIndex(const CString& text) {
    return std::string(text.GetString()) == "Off" ? 0 : uint8_t(Number(text));
}
// The line of `list` the text names; 0 when none does.
uint8_t LineOf(const char* list, const CString& text) {
    for (int n = 1; n < SubStringCount(list); ++n)
        if (SubString(list, n) == text.GetString()) return uint8_t(n);
    return 0;
}
std::string Line(const char* list, uint32_t index) {
    return SubString(list, int(index));
}
// A name slot as shown: a fresh slot without its NUL shows nothing.
std::string SlotName(const Blob& blob, BlobField slot) {
    const std::string text = ReadSlotText(blob, slot);
    return text.size() >= slot.width ? std::string() : text;
}
// Commas go first and the cut to 16 characters comes after, so a 17-character name with one comma
// keeps all its other characters.
std::string CleanName(const CString& text) {
    std::string name = text.GetString();
    name.erase(std::remove(name.begin(), name.end(), ','), name.end());
    if (name.size() > 16) name.resize(16);
    return name;
}
// Leading spaces are dropped from the formatted text. If it held nothing but spaces, the search
// gives npos and the erase empties it.
std::string Frequency(uint32_t hz) {
    std::string text = format_freq_vhf(hz);
    text.erase(0, text.find_first_not_of(' '));
    return text;
}
// Parses a frequency into `field`; the cell then shows the stored value.
void StoreFrequency(Blob& blob, BlobField field, CString& text) {
    // Starts from the stored value, so a conversion that leaves hz untouched writes the old
    // frequency back and the cell returns to it.
    DWORD hz = BlobNumber(blob, field);
    convert_frequency(text.GetString(), &hz, 'M');
    SetBlobNumber(blob, field, hz);
    text = Frequency(hz).c_str();
}
// 12500 is found at index 6 and shows as "12.5 kHz". A step outside the table has no line in the
// list, so it is shown in plain hertz rather than as a wrong choice.
std::string StepText(uint32_t hz) {
    const auto* at = std::find(std::begin(kStepHz), std::end(kStepHz), hz);
    if (at == std::end(kStepHz)) return std::to_string(hz) + " Hz";
    return Line(kStepList, uint32_t(at - std::begin(kStepHz)));
}

// CRect takes right and bottom edges, not a size, hence the sums. With no creation data the result
// is a 50 by 50 rectangle at the origin.
CRect CreationRect(LPCREATESTRUCT cs) {
    return CRect(cs ? cs->x : 0, cs ? cs->y : 0, cs ? cs->x + cs->cx : 50, cs ? cs->y + cs->cy : 50);
}

} // namespace

// ---- What the three grids share ----

void CSettingsGrid::OnSetup() {
    // With another kind of document, no profile or no record, both pointers end up null. The grid
    // then still gets its headings but no rows.
    auto* document = dynamic_cast<CDRMDoc*>(GetDocument());
    Root* root = document ? document->GetProfile() : nullptr;
    m_blob = root ? root->FetchBlob(m_subKind, 0xFF, m_size) : nullptr;
    m_record = m_blob ? m_blob->Data() : nullptr;
    // Has to run before RowCount() is asked, since the service grid builds its row list here.
    OnRecord();
    const std::vector<Column>& columns = Columns();
    // Set before the RestoreColWidth calls below, because the saved widths are kept under this
    // identity.
    SetGridIdent(m_ident);
    PreSetup();
    SetNumberSheets(1);
    SetSheetNumber(0, 1);
    SetUniformRowHeight(1);
    SetNumberCols(int(columns.size()), 1);
    // No rows without a record: the fill loop below reads through m_blob and does not test it
    // again.
    SetNumberRows(m_record ? RowCount() : 0, 1);
    EnableCellOverLap(0);
    SetDefFont(GetRegularFont());
    for (int col = 0; col < int(columns.size()); ++col)
        RestoreColWidth(col, 0);
    SetRowHeight(0, RestoreRowHeight());
    // Index -1 addresses the headings: row -1 holds the column titles and column -1 the row
    // numbers, so this is the corner cell.
    QuickSetText(-1, -1, "X");
    for (int col = 0; col < int(columns.size()); ++col)
        QuickSetText(col, -1, columns[size_t(col)].heading);
    for (long row = 0; row < GetNumberRows(); ++row) {
        QuickSetText(-1, row, std::to_string(row + 1).c_str());
        for (int col = 0; col < int(columns.size()); ++col)
            FillCell(col, row);
    }
    PostSetup();
}

// `checked` is the state to show, not the stored byte; Checked() has already turned round the
// columns that store a disable flag.
void CSettingsGrid::DecorateCheck(CUGCell& cell, const Column& column, bool checked) const {
    // An inverted column's labels run the other way round, so a checked box reads "On" in both.
    const bool inverted = column.cell == Cell::InvertedCheck;
    cell.SetCellType(GRID_CELL_CHECKBOX);
    cell.SetCellTypeEx(GRID_EXT_CHECK_LABEL);
    cell.SetAlignment(kCentred);
    cell.SetNumber(checked ? 1 : 0);
    cell.SetLabelText(SubString(inverted ? kInvertedCheckLabels : kCheckLabels, checked != inverted).c_str());
    // Grey wins for an unchecked box in any column; the search colour applies only while the box
    // is checked.
    cell.SetTextColor(!checked ? kOffColour : column.searchColour ? kSearchColour : kOnColour);
}

// Redraws the cell's content from the record, so it serves both the first fill and the refresh
// after a check box changes. The caller must have made sure that m_blob is set and that the row
// has an entry.
void CSettingsGrid::FillCell(int col, long row) {
    const int entry = EntryOfRow(row);
    const Column& column = Columns()[size_t(col)];
    CUGCell cell;
    // Begins with the cell as it stands, so properties not set below are kept when it is written
    // back.
    GetCell(col, row, &cell);
    if (column.cell == Cell::Check || column.cell == Cell::InvertedCheck) {
        DecorateCheck(cell, column, Checked(col, entry));
    } else {
        if (column.cell == Cell::DropList) {
            cell.SetCellType(GRID_CELL_DROPLIST);
            cell.SetLabelText(column.list);
        }
        cell.SetReadOnly(column.cell == Cell::ReadOnly);
        cell.SetAlignment(column.alignment);
        cell.SetText(ShownText(col, entry).c_str());
    }
    // Works on the local cell, so it has to come before SetCell.
    SetBackgroundCellColor(row, &cell);
    SetCell(col, row, &cell);
}

// Call after the record has been written, since the update passes the record on to others. Any
// document gets the modified flag; only a CObjectDoc shares the update.
void CSettingsGrid::TellChanged() {
    if (CDocument* document = GetDocument()) document->SetModifiedFlag(TRUE);
    if (auto* document = dynamic_cast<CObjectDoc*>(GetDocument()))
        document->ShareUpdate(m_blob, nullptr, SETTINGS_CHANGED_HINT);
}

// Handles check boxes and list choices; typed text goes through OnEditFinish. The answer is TRUE
// in every case, including the ones that store nothing.
int CSettingsGrid::OnCellTypeNotify(long, int col, long row, long msg, LONG_PTR param) {
    const int entry = EntryOfRow(row);
    // The service grid answers -1 for a row outside its list, and that must not reach the store
    // methods as an entry number.
    if (!m_blob || entry < 0 || col < 0 || col >= int(Columns().size())) return TRUE;
    const Column& column = Columns()[size_t(col)];
    if (column.cell == Cell::Check || column.cell == Cell::InvertedCheck) {
        CUGCell cell;
        GetCell(col, row, &cell);
        // The message code is not looked at for a check box: the state is read from the cell
        // itself and stored.
        StoreCheck(col, entry, cell.GetNumber() != 0);
        // Refills from the record so that the label and colour follow the new state.
        FillCell(col, row);
        TellChanged();
        return TRUE;
    }
    if (column.cell != Cell::DropList || msg != GRID_NOTIFY_DROPLIST_SELECT || !param) return TRUE;
    // For this message the parameter points to the chosen text. A copy is taken because StoreText
    // may rewrite the text it is given.
    CString chosen = *reinterpret_cast<CString*>(param);
    StoreText(col, entry, chosen);
    TellChanged();
    return TRUE;
}

// A cancelled edit returns before anything is stored or announced.
int CSettingsGrid::OnEditFinish(int col, long row, QWidget* edit, CString& text, BOOL cancelled) {
    if (cancelled) return TRUE;
    const int entry = EntryOfRow(row);
    // Runs before the base class call because StoreText may replace the text, for example with a
    // reformatted frequency, and the base class should receive that version.
    if (m_blob && entry >= 0 && col >= 0 && col < int(Columns().size())) StoreText(col, entry, text);
    TellChanged();
    return CGrid::OnEditFinish(col, row, edit, text, FALSE);
}

int CSettingsGrid::OnHint(int col, long row, int section, CString* text) {
    (void)section;
    // Heading cells have a negative row or column and get no tip from here.
    if (!text || row < 0 || col < 0 || col >= int(Columns().size())) return FALSE;
    const char* tip = Columns()[size_t(col)].tip;
    if (!tip || !*tip) return FALSE;
    *text = tip;
    return TRUE;
}

// ---- Service search groups ----

CServiceGrid::CServiceGrid() : CSettingsGrid(sv::kKind, sv::kSize, "DRMServiceGrid") {}

// The order fixes the column numbers used in ShownText, Checked, StoreText and StoreCheck, so
// inserting a column means renumbering all four. The vector is static because callers hold
// references into it.
const std::vector<CSettingsGrid::Column>& CServiceGrid::Columns() const {
    static const std::vector<Column> columns = {
        {"Name", Cell::ReadOnly, kLeft, nullptr, "Name of service group."},
        {"Delay", Cell::DropList, kLeft, kDelayList, "Delay time in seconds."},
        {"Att", Cell::Check, kCentred, nullptr, "Attenuation."},
        {"Hold Time", Cell::Text, kCentred, nullptr, "System hold time in seconds."},
        {"SWS", Cell::InvertedCheck, kCentred, nullptr,
         "Service search during scan enable. Enables service search during scanning.", true},
        {"Quick Key", Cell::Text, kCentred, nullptr, "Quick key for this service search during scanning."},
        {"Start Key", Cell::Text, kCentred, nullptr, "Start key for the service search group,"},
        {"Record", Cell::Check, kCentred, nullptr, "Record enable."},
    };
    return columns;
}

void CServiceGrid::OnRecord() {
    // Emptied first so that a second setup does not list the entries twice.
    rows_.clear();
    if (!m_blob) return;
    // Only entries of a named service type get a row; a fresh record's 0xFF types name none.
    for (int entry = 0; entry < sv::kEntries; ++entry) {
        const uint32_t type = BlobNumber(*m_blob, sv::kType.At(entry, sv::kStride));
        // Entries of types 1, 255 and 6 give rows_ = {0, 2}: the second row then shows and edits
        // entry 2.
        if (type != 0 && type < std::size(kServiceTypeNames)) rows_.push_back(entry);
    }
}

int CServiceGrid::EntryOfRow(long row) const {
    return row >= 0 && row < long(rows_.size()) ? rows_[size_t(row)] : -1;
}

std::string CServiceGrid::ShownText(int col, int entry) const {
    const auto n = [&](BlobField field) { return BlobNumber(*m_blob, field.At(entry, sv::kStride)); };
    switch (col) {
    case 0:
        // The mask keeps the index inside the 16 names whatever the record holds.
        return kServiceTypeNames[n(sv::kType) & 15];
    case 1:
        return Line(kDelayList, n(sv::kDelay));
    case 3:
        return std::to_string(n(sv::kHoldTime));
    case 5:
        return KeyText(uint8_t(n(sv::kQuickKey)));
    case 6:
        return KeyText(uint8_t(n(sv::kStartKey)));
    // Check-box columns have no text here; FillCell asks Checked() for them.
    default:
        return "";
    }
}

bool CServiceGrid::Checked(int col, int entry) const {
    const auto n = [&](BlobField field) { return BlobNumber(*m_blob, field.At(entry, sv::kStride)); };
    if (col == 2) return n(sv::kAtt) != 0;
    // The byte is a disable flag: 0 means the group is searched during scanning, so the box is
    // checked.
    if (col == 4) return n(sv::kSWS) == 0;
    return n(sv::kRecord) != 0;
}

bool CServiceGrid::StoreText(int col, int entry, CString& text) {
    // Each of these fields takes a single byte, hence the mask.
    const auto set = [&](BlobField field, uint32_t value) {
        SetBlobNumber(*m_blob, field.At(entry, sv::kStride), value & 0xFF);
    };
    switch (col) {
    case 1:
        set(sv::kDelay, DelayIndex(text));
        return true;
    case 3:
        set(sv::kHoldTime, Number(text));
        return true;
    case 5:
        set(sv::kQuickKey, KeyValue(text));
        return true;
    case 6:
        set(sv::kStartKey, KeyValue(text));
        return true;
    // The read-only name and the check boxes are not stored as text.
    default:
        return false;
    }
}

void CServiceGrid::StoreCheck(int col, int entry, bool checked) {
    const BlobField field = col == 2 ? sv::kAtt : col == 4 ? sv::kSWS : sv::kRecord;
    // Turns SWS back to the stored sense: checking the box writes 0, clearing it writes 0xFF.
    // Checked() must keep the same reversal for column 4.
    const bool set = col == 4 ? !checked : checked;
    SetBlobNumber(*m_blob, field.At(entry, sv::kStride), set ? 0xFF : 0);
}

// ---- Custom search ranges ----

CSearchGrid::CSearchGrid() : CSettingsGrid(cs::kKind, cs::kSize, "DRMSearchGrid") {}

// Check boxes sit at columns 5, 7, 9, 10, 11 and 16. SearchCheckField has to follow if their
// positions change.
const std::vector<CSettingsGrid::Column>& CSearchGrid::Columns() const {
    static const std::vector<Column> columns = {
        {"Name", Cell::Text, kLeft, nullptr, "Name of search range."},
        {"Start", Cell::Text, kRight, nullptr, "Start frequency."},
        {"Stop", Cell::Text, kRight, nullptr, "Stop frequency."},
        {"Step", Cell::DropList, kLeft, kStepList, "Step size in kHz."},
        {"Mode", Cell::DropList, kLeft, kModeList, "Demodulation mode."},
        {"Att", Cell::Check, kCentred, nullptr, "Attenuation."},
        {"Delay", Cell::DropList, kLeft, kDelayList, "Delay time in seconds."},
        {"Data Skip", Cell::Check, kCentred, nullptr, "Data skip feature."},
        {"Hold Time", Cell::Text, kCentred, nullptr, "System hold time in seconds."},
        {"SWS", Cell::InvertedCheck, kCentred, nullptr,
         "Search during scan enable. Enables search range during scanning.", true},
        {"SME", Cell::Check, kCentred, nullptr,
         "Search mode enable. Enables search range during search mode operation.", true},
        {"CC Only", Cell::Check, kCentred, nullptr, "Control channel only."},
        {"P25 Mode", Cell::DropList, kLeft, kP25ModeList, "P-25 voice mode.."},
        {"P25 Thld", Cell::Text, kCentred, nullptr, "P-25 threshold value."},
        {"Qucik Key", Cell::Text, kCentred, nullptr, "Quick key for this search range during scanning."},
        {"Start Key", Cell::Text, kCentred, nullptr, "Start key for the search range,"},
        {"Record", Cell::Check, kCentred, nullptr, "Record enable."},
    };
    return columns;
}

namespace {
// The byte each check-box column of the search grid keeps. "SME" shows the range's enable
// flag, the one the transfer sends.
BlobField SearchCheckField(int col) {
    switch (col) {
    case 5:
        return cs::kAtt;
    case 7:
        return cs::kDataSkip;
    case 9:
        return cs::kSWS;
    case 10:
        return cs::kEnabled;
    case 11:
        return cs::kCCOnly;
    default:
        return cs::kRecord;
    }
}
} // namespace

std::string CSearchGrid::ShownText(int col, int entry) const {
    const auto n = [&](BlobField field) { return BlobNumber(*m_blob, field.At(entry, cs::kStride)); };
    switch (col) {
    case 0:
        return SlotName(*m_blob, cs::kName.At(entry, cs::kStride));
    case 1:
        return Frequency(n(cs::kStart));
    case 2:
        return Frequency(n(cs::kStop));
    case 3:
        // Step is the one drop-list column kept as a value in hertz instead of a line number, so
        // it needs its own lookup.
        return StepText(n(cs::kStep));
    case 4:
        return Line(kModeList, n(cs::kMode));
    case 6:
        return Line(kDelayList, n(cs::kDelay));
    case 8:
        return std::to_string(n(cs::kHoldTime));
    case 12:
        return Line(kP25ModeList, n(cs::kP25Mode));
    case 13:
        return std::to_string(n(cs::kP25Threshold));
    case 14:
        return KeyText(uint8_t(n(cs::kQuickKey)));
    case 15:
        return KeyText(uint8_t(n(cs::kStartKey)));
    default:
        return "";
    }
}

bool CSearchGrid::Checked(int col, int entry) const {
    const uint32_t value = BlobNumber(*m_blob, SearchCheckField(col).At(entry, cs::kStride));
    // Column 9 (SWS) stores a disable flag, so 0 shows as checked. StoreCheck below applies the
    // same reversal.
    return col == 9 ? value == 0 : value != 0;
}

void CSearchGrid::StoreCheck(int col, int entry, bool checked) {
    const bool set = col == 9 ? !checked : checked;
    SetBlobNumber(*m_blob, SearchCheckField(col).At(entry, cs::kStride), set ? 0xFF : 0);
}

bool CSearchGrid::StoreText(int col, int entry, CString& text) {
    Blob& r = *m_blob;
    const auto at = [&](BlobField field) { return field.At(entry, cs::kStride); };
    // For one-byte fields only. Frequencies and the step are written without this mask, as 12500
    // would not survive it.
    const auto set = [&](BlobField field, uint32_t value) { SetBlobNumber(r, at(field), value & 0xFF); };
    switch (col) {
    case 0:
        WriteSlotText(r, at(cs::kName), CleanName(text));
        return true;
    case 1:
        StoreFrequency(r, at(cs::kStart), text);
        return true;
    case 2:
        StoreFrequency(r, at(cs::kStop), text);
        return true;
    case 3:
        // The record keeps the step in hertz, as the transfer sends it.
        SetBlobNumber(r, at(cs::kStep), kStepHz[LineOf(kStepList, text)]);
        return true;
    case 4:
        set(cs::kMode, LineOf(kModeList, text));
        return true;
    case 6:
        set(cs::kDelay, DelayIndex(text));
        return true;
    case 8:
        set(cs::kHoldTime, Number(text));
        return true;
    case 12:
        set(cs::kP25Mode, LineOf(kP25ModeList, text));
        return true;
    // A value above the limit is stored as the limit, and the text is rewritten to match so that
    // the cell shows what was kept.
    case 13: {
        const uint8_t value = uint8_t(Number(text) & 0xFF);
        set(cs::kP25Threshold, std::min(value, kP25ThresholdLimit));
        if (value > kP25ThresholdLimit) text = std::to_string(kP25ThresholdLimit).c_str();
        return true;
    }
    case 14:
        set(cs::kQuickKey, KeyValue(text));
        return true;
    case 15:
        set(cs::kStartKey, KeyValue(text));
        return true;
    default:
        return false;
    }
}

// ---- Tone-out entries ----

CToneOutGrid::CToneOutGrid() : CSettingsGrid(to::kKind, to::kSize, "DRMToneOutGrid") {}

// No column has a tip of its own, which is why this grid overrides OnHint.
const std::vector<CSettingsGrid::Column>& CToneOutGrid::Columns() const {
    static const std::vector<Column> columns = {
        {"Name", Cell::Text, kLeft, nullptr, nullptr},
        {"Frequency", Cell::Text, kRight, nullptr, nullptr},
        {"Tone A", Cell::Text, kRight, nullptr, nullptr},
        {"Tone B", Cell::Text, kRight, nullptr, nullptr},
        {"Mode", Cell::DropList, kLeft, kModeList, nullptr},
        {"Att", Cell::Check, kCentred, nullptr, nullptr},
        {"Delay", Cell::DropList, kLeft, kDelayList, nullptr},
        {"Alert Tone", Cell::DropList, kLeft, kAlertToneList, nullptr},
        {"Alert Level", Cell::DropList, kLeft, kAlertLevelList, nullptr},
        {"Record", Cell::Check, kCentred, nullptr, nullptr},
    };
    return columns;
}

int CToneOutGrid::OnHint(int col, long row, int section, CString* text) {
    // Goes straight to CGrid: the shared OnHint would answer FALSE for every column here, since
    // the tips are null.
    if (!CGrid::OnHint(col, row, section, text) || !text) return FALSE;
    *text = (std::string(text->GetString()) + " Right-click to tune.").c_str();
    return TRUE;
}

std::string CToneOutGrid::ShownText(int col, int entry) const {
    const auto n = [&](BlobField field) { return BlobNumber(*m_blob, field.At(entry, to::kStride)); };
    switch (col) {
    case 0:
        return SlotName(*m_blob, to::kName.At(entry, to::kStride));
    case 1:
        return Frequency(n(to::kFrequency));
    case 2:
        return std::to_string(n(to::kToneA));
    case 3:
        return std::to_string(n(to::kToneB));
    case 4:
        return Line(kModeList, n(to::kMode));
    case 6:
        return Line(kDelayList, n(to::kDelay));
    case 7:
        return Line(kAlertToneList, n(to::kAlertTone));
    case 8:
        return Line(kAlertLevelList, n(to::kAlertLevel));
    default:
        return "";
    }
}

bool CToneOutGrid::Checked(int col, int entry) const {
    // Column 5 is Att, and Record is the other check box. Neither is reversed, so any non-zero
    // byte is checked.
    return BlobNumber(*m_blob, (col == 5 ? to::kAtt : to::kRecord).At(entry, to::kStride)) != 0;
}

void CToneOutGrid::StoreCheck(int col, int entry, bool checked) {
    SetBlobNumber(*m_blob, (col == 5 ? to::kAtt : to::kRecord).At(entry, to::kStride), checked ? 0xFF : 0);
}

bool CToneOutGrid::StoreText(int col, int entry, CString& text) {
    Blob& r = *m_blob;
    const auto at = [&](BlobField field) { return field.At(entry, to::kStride); };
    const auto set = [&](BlobField field, uint32_t value) { SetBlobNumber(r, at(field), value & 0xFF); };
    switch (col) {
    case 0:
        WriteSlotText(r, at(to::kName), CleanName(text));
        return true;
    case 1:
        StoreFrequency(r, at(to::kFrequency), text);
        return true;
    case 2:
        // Both tones skip the one-byte mask, so a number above 255 is not cut down here.
        SetBlobNumber(r, at(to::kToneA), Number(text));
        return true;
    case 3:
        SetBlobNumber(r, at(to::kToneB), Number(text));
        return true;
    case 4:
        set(to::kMode, LineOf(kModeList, text));
        return true;
    case 6:
        set(to::kDelay, DelayIndex(text));
        return true;
    case 7:
        set(to::kAlertTone, std::string(text.GetString()) == "Off" ? 0 : Number(text));
        return true;
    case 8:
        set(to::kAlertLevel, std::string(text.GetString()) == "Auto" ? 0 : Number(text));
        return true;
    default:
        return false;
    }
}

// ---- The hosting view ----

int CSettingsGridView::OnCreate(LPCREATESTRUCT cs) {
    if (CView::OnCreate(cs) == -1) return -1;
    // The grid's setup finds its record through the document, so this must come before the grid is
    // created.
    Grid().SetDocument(GetDocument());
    // Returning -1 makes the creation of the view itself fail, so no view is left without its
    // grid.
    if (!Grid().CreateGrid(WS_CHILD | WS_VISIBLE, CreationRect(cs), this, SETTINGS_GRID_ID)) return -1;
    return 0;
}

void CSettingsGridView::OnSize(UINT type, int cx, int cy) {
    CView::OnSize(type, cx, cy);
    // A size message can arrive before the grid has a window, and there is nothing to move then.
    if (Grid().m_hWnd) Grid().MoveWindow(0, 0, cx, cy, TRUE);
}
