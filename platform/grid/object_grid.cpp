/*
 * Lists data-model objects as grid rows, one sheet for each kind, and writes the operator's edits
 * back to them. LoadObject sorts the objects by kind and fills the sheets; FillRow stores the
 * object pointer and the field number in the cells, and the edit, check and drop-list handlers
 * read them back to know what to change. An accepted change ends in Changed, which redraws the
 * object's rows and tells the document. The rows hold plain pointers the grid does not own, so the
 * handlers ask Alive before they change an object.
 */
#include "mfc/precompiled.h"

#include "grid/object_grid.h"

#include "dravik/frequency_format.h"
#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/profile_objects.h"
#include "dravik/radio.h"
#include "dravik/trimmed_text.h"
#include "dravik/ui/long_work.h"
#include "dravik/ui/object_doc.h"
#include "mfc/frame.h"
#include "mfc/refusal.h"
#include "mfc/win_app.h"

#include <QApplication>
#include <QClipboard>
#include <QDataStream>
#include <QMimeData>

#include <algorithm>
#include <cstdlib>

IMPLEMENT_DYNAMIC(CObjectGrid, CGrid)

namespace {

// Filling a grid of tens of thousands of rows takes a while: past a tenth of a second the
// operator sees the wait cursor and how far the rows came in the main window's status bar, and
// the program goes on painting meanwhile.
class GridFillProgress {
public:
    explicit GridFillProgress(std::size_t total)
        : total_(total), work_([this](std::size_t done) { Show(done); }) {}
    // Clears the status bar only when the progress was shown, so a quick fill leaves another
    // message standing there.
    ~GridFillProgress() {
        if (!work_.Shown()) return;
        if (auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd())) frame->SetMessageText("");
    }
    // The callback in work_ holds this object's address; a copy would go on reporting through the
    // first one.
    GridFillProgress(const GridFillProgress&) = delete;
    GridFillProgress& operator=(const GridFillProgress&) = delete;

    void RowDone() { work_.Step(); }

private:
    void Show(std::size_t done) {
        auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
        if (!frame) return;
        const std::string text =
            "Reading the rows: " + std::to_string(done) + " of " + std::to_string(total_) + "...";
        frame->SetMessageText(text.c_str());
    }

    std::size_t total_;
    CLongWork work_;
};

// The grid's cells, shown once when the fill ends (however it ends).
class BulkUpdate {
public:
    // The token is shared, so it can still be read after the grid is destroyed. The destructor
    // needs that: EndBulkUpdate on a grid that went away during the fill would touch freed memory.
    explicit BulkUpdate(CUGCtrl& grid) : grid_(grid), alive_(grid.LifeToken()) { grid_.BeginBulkUpdate(); }
    ~BulkUpdate() {
        if (*alive_) grid_.EndBulkUpdate();
    }
    BulkUpdate(const BulkUpdate&) = delete;
    BulkUpdate& operator=(const BulkUpdate&) = delete;
    // Whether the grid is still there (waiting work ran during the fill).
    bool GridAlive() const { return *alive_; }

private:
    CUGCtrl& grid_;
    std::shared_ptr<const bool> alive_;
};

// The kinds LoadObject opens into their children; an object of another kind becomes a single row
// of its own.
bool IsContainer(uint32_t type) {
    switch (type) {
    case OBJECT_TYPE_GROUP:
    case OBJECT_TYPE_BANK:
    case OBJECT_TYPE_SYSTEM:
    case OBJECT_TYPE_SITE:
    case OBJECT_TYPE_POOL:
        return true;
    default:
        return false;
    }
}

bool IsShownChild(const Object* child) {
    return child->Type() != OBJECT_TYPE_BLOB && child->Type() != OBJECT_TYPE_DRM_BLOB;
}

// Points into the object itself, so writing through the result edits the object. Null for a kind
// other than a channel or a range; a Freq keeps its frequency and mode in members of its own,
// which FrequencyOf and ModulationOf look up next.
scan_vfo_record* TuningOf(Object* object) {
    if (auto* chan = dynamic_cast<Chan*>(object)) return &chan->parm;
    if (auto* range = dynamic_cast<Range*>(object)) return &range->parm;
    return nullptr;
}

const scan_vfo_record* TuningOf(const Object* object) {
    return TuningOf(const_cast<Object*>(object));
}

// Where an object keeps a field's number; null when it has none.
uint32_t* FrequencyOf(Object* object) {
    if (scan_vfo_record* parm = TuningOf(object)) return &parm->frequency;
    if (auto* freq = dynamic_cast<Freq*>(object)) return &freq->m_frequency;
    return nullptr;
}

uint8_t* ModulationOf(Object* object) {
    if (scan_vfo_record* parm = TuningOf(object)) return &parm->modulation;
    if (auto* freq = dynamic_cast<Freq*>(object)) return &freq->m_modulation;
    return nullptr;
}

std::string FrequencyText(DWORD hz, bool hf) {
    return TrimmedText(hf ? format_freq_hf(hz) : format_freq_vhf(hz), " ");
}

// A lock-out as the check shows it. A scanner profile's objects keep theirs in the byte the
// scanner's exchange, the program and the other windows read (any non-zero value locks);
// the others in their lock state, where only 255 is a lock-out (other values are passing).
bool LockedOut(const Object* object) {
    if (const uint8_t* profileLock = LockoutOf(const_cast<Object*>(object))) return *profileLock != 0;
    return object->m_lockout == 255;
}

// Writes 255 rather than 1 because LockedOut takes only 255 as locked in m_lockout; in a profile's
// byte any non-zero value would do.
void SetLockedOut(Object* object, bool locked) {
    uint8_t* profileLock = LockoutOf(object);
    (profileLock ? *profileLock : object->m_lockout) = locked ? 255 : 0;
}

// Name, comment and the two frequency fields get a shared type; another field's type is its own
// number. OnEditFinish passes the same value to the document's views as the hint, so cells and
// hints must go on using this one mapping.
int FieldType(DWORD field) {
    switch (field) {
    case FIELD_NAME:
        return GRID_FIELD_CHANNEL_TEXT;
    case FIELD_INFO:
        return GRID_FIELD_FREE_TEXT;
    case FIELD_FREQUENCY:
        return GRID_FIELD_VHF_FREQUENCY;
    case FIELD_FREQUENCY_HF:
        return GRID_FIELD_HF_FREQUENCY;
    default:
        return int(field);
    }
}

// A field listed here also needs a case in OnEditFinish, or its edits are refused. The lock-out is
// the exception: its check box is handled in OnCellTypeNotify.
bool Editable(DWORD field) {
    switch (field) {
    case FIELD_NAME:
    case FIELD_INFO:
    case FIELD_FREQUENCY:
    case FIELD_FREQUENCY_HF:
    case FIELD_UPPER_LIMIT:
    case FIELD_DELAY:
    case FIELD_LOCKOUT:
    case FIELD_MODULATION:
        return true;
    default:
        return false;
    }
}

// The names of an object's Mode column, by the value it keeps. A scanner profile's frequency
// keeps the scanner's own mode (its place in the scanner's list, as the memory transfer reads
// and writes it); the others the program's modulation code.
constexpr const char* kScannerModes[] = {"Auto", "AM", "FM", "NFM", "WFM", "FMB"};

// The two lists and their drop-list choices, made once: a grid asks for them in every row.
struct ModeLists {
    // The position of a name is the value the object stores, so reordering or inserting names
    // would change the meaning of stored modes.
    std::vector<std::string> names;
    std::string choices; // one name a line
    explicit ModeLists(std::vector<std::string> from) : names(std::move(from)) {
        for (const std::string& name : names)
            choices += name + "\n";
    }
};

const ModeLists& ModesOf(const Object* object) {
    static const ModeLists scanner({std::begin(kScannerModes), std::end(kScannerModes)});
    // Sixteen codes, 0 to 15, each name standing at its own code. OnEditFinish relies on this when
    // it turns a position into a bit of the radio's supported modes.
    static const ModeLists program([] {
        std::vector<std::string> names;
        for (int code = 0; code < 16; ++code)
            names.emplace_back(ModulationName(code));
        return names;
    }());
    return dynamic_cast<const Freq*>(object) ? scanner : program;
}

const std::vector<std::string>& ModeNames(const Object* object) {
    return ModesOf(object).names;
}

const std::string& ModulationChoices(const Object* object) {
    return ModesOf(object).choices;
}

// Copies what an edit may change from one object of a kind to another, leaving the place,
// the tree item and the statistics of the target.
void CopyContents(Object* target, const Object* source) {
    target->m_name = source->m_name;
    target->m_info = source->m_info;
    target->m_lockout = source->m_lockout;
    // Each block copies only when both objects are of a fitting kind; with a mismatch just the
    // name, comment and lock state above are taken. OnEditPaste compares the types before it calls
    // this.
    if (scan_vfo_record* parm = TuningOf(target))
        if (const scan_vfo_record* from = TuningOf(source)) *parm = *from;
    // A channel takes the whole channel: its call sign and frequency-record numbers too.
    if (auto* chan = dynamic_cast<Chan*>(target))
        if (auto* from = dynamic_cast<const Chan*>(source)) chan->Assign(*from);
    if (auto* freq = dynamic_cast<Freq*>(target))
        if (auto* from = dynamic_cast<const Freq*>(source)) {
            freq->m_frequency = from->m_frequency;
            freq->m_modulation = from->m_modulation;
        }
}

} // namespace

CObjectGrid::CObjectGrid() = default;
CObjectGrid::~CObjectGrid() = default;

void CObjectGrid::OnSetup() {
    PreSetup();
    SetUniformRowHeight(1);
    EnableCellOverLap(FALSE);
    PostSetup();
}

// Sets only the radio and the ident, and the radio may be null. The rows come with a later
// LoadObject, which replaces the radio with the one it is given.
std::unique_ptr<CObjectGrid> CObjectGrid::CreateChannelGrid(const Radio* radio) {
    auto grid = std::make_unique<CObjectGrid>();
    grid->m_radio = radio;
    grid->SetGridIdent(radio ? (radio->modelName + "-Channels").c_str() : "Channels");
    return grid;
}

CString CObjectGrid::FieldHeading(DWORD field) {
    switch (field) {
    case FIELD_NAME:
        return "Name";
    case FIELD_FREQUENCY:
        return "Frequency";
    case FIELD_FREQUENCY_HF:
        return "Frequency (kHz)";
    case FIELD_TONE_CODE:
        return "Tone";
    case FIELD_MODULATION:
        return "Mode";
    case FIELD_STEP:
        return "Step";
    case FIELD_ATTENUATOR:
        return "Atten";
    case FIELD_LOCKOUT:
        return "Lockout";
    case FIELD_DELAY:
        return "Delay";
    case FIELD_PRIORITY:
        return "Priority";
    case FIELD_INFO:
        return "Comment";
    case FIELD_UPPER_LIMIT:
        return "Upper Limit";
    case FIELD_TRUNK_TYPE:
        return "Trunk Type";
    case FIELD_USER_ID:
        return "ID";
    // A field without a heading of its own still gets a recognisable column: the word "Field" and
    // its number.
    default:
        return "Field " + std::to_string(field);
    }
}

// An empty answer for a field such as the delay or the frequency means the object has no such
// field, and FillRow makes the cell read-only on the strength of it. A new field should keep to
// that rule.
CString CObjectGrid::FieldText(const Object* object, DWORD field) const {
    // The cast only lets the lookups that return writable pointers be reused; nothing is written
    // here.
    auto* mutableObject = const_cast<Object*>(object);
    const scan_vfo_record* parm = TuningOf(object);
    switch (field) {
    case FIELD_NAME:
        return object->m_name;
    case FIELD_INFO:
        return object->m_info;
    case FIELD_FREQUENCY:
    case FIELD_FREQUENCY_HF:
        if (const uint32_t* hz = FrequencyOf(mutableObject))
            return FrequencyText(*hz, field == FIELD_FREQUENCY_HF);
        return "";
    case FIELD_UPPER_LIMIT:
        return parm ? FrequencyText(parm->high_limit, false) : "";
    case FIELD_MODULATION:
        if (const uint8_t* mode = ModulationOf(mutableObject)) {
            const std::vector<std::string>& names = ModeNames(object);
            // The remainder keeps a stored value beyond the list from reading past its end: with
            // the six scanner names, 7 shows as entry 1, "AM". The stored value stays as it is.
            return names[*mode % names.size()];
        }
        return "";
    case FIELD_STEP:
        return parm ? format_bandwidth(parm->step) : "";
    case FIELD_ATTENUATOR:
        return parm ? std::to_string(parm->attenuation) : "";
    case FIELD_DELAY:
        return parm ? std::to_string(parm->hang) : "";
    case FIELD_PRIORITY:
        return parm ? std::to_string(parm->priority) : "";
    case FIELD_LOCKOUT:
        return LockedOut(object) ? "1" : "0";
    case FIELD_TRUNK_TYPE:
        if (auto* bank = dynamic_cast<const Bank*>(object)) return std::to_string(bank->m_trunkType);
        return "";
    case FIELD_USER_ID:
        if (auto* user = dynamic_cast<const User*>(object)) return std::to_string(user->m_id.value);
        if (auto* talk = dynamic_cast<const Talk*>(object)) return std::to_string(talk->m_id.value);
        return "";
    default:
        return "";
    }
}

// The radio's own layout comes first, then a built-in list for the kind. The alternative channel
// type uses the channel layout. Only the first `count` entries of a layout's field array are in
// use, and a layout with a count of 0 is passed over in favour of the built-in list.
std::vector<DWORD> CObjectGrid::FieldsFor(uint32_t type) const {
    const uint32_t layoutType = type == OBJECT_TYPE_CHAN_ALT ? OBJECT_TYPE_CHAN : type;
    if (m_radio)
        for (const FieldLayout& layout : m_radio->fieldLayouts)
            if (layout.typeCode == layoutType && layout.count > 0)
                return std::vector<DWORD>(layout.fields.begin(), layout.fields.begin() + layout.count);
    switch (layoutType) {
    case OBJECT_TYPE_CHAN:
        return {FIELD_NAME, FIELD_FREQUENCY, FIELD_MODULATION, FIELD_DELAY, FIELD_LOCKOUT, FIELD_INFO};
    case OBJECT_TYPE_RANGE:
        return {FIELD_NAME, FIELD_FREQUENCY, FIELD_UPPER_LIMIT, FIELD_MODULATION, FIELD_INFO};
    case OBJECT_TYPE_FREQ:
        return {FIELD_NAME, FIELD_FREQUENCY, FIELD_MODULATION, FIELD_LOCKOUT, FIELD_INFO};
    case OBJECT_TYPE_USER:
    case OBJECT_TYPE_TALK:
        return {FIELD_NAME, FIELD_USER_ID, FIELD_LOCKOUT, FIELD_INFO};
    default:
        return {FIELD_NAME, FIELD_INFO};
    }
}

// The flag makes LoadObject show a bank or another container as one row of its own fields instead
// of listing its children. It is cleared afterwards so that the next plain LoadObject opens
// containers again.
int CObjectGrid::LoadObjectItself(Object* object, const Radio* radio, CObjectDoc* document) {
    itself_ = true;
    const int answer = LoadObject(object, radio, document);
    itself_ = false;
    return answer;
}

// Returns UG_ERROR for a null object, leaving the grid as it was, and also when the fill was
// overtaken part way. The object, radio and document are kept as plain pointers and must outlive
// their use here.
int CObjectGrid::LoadObject(Object* object, const Radio* radio, CObjectDoc* document) {
    if (!object) return UG_ERROR;
    EndEdit(true);
    m_object = object;
    m_radio = radio;
    m_document = document;
    SetDocument(document);
    // The rows: a container's children kind by kind, or the object itself.
    std::vector<std::pair<uint32_t, std::vector<Object*>>> kinds;
    // Keeps the kinds in the order they are first met and the objects in order within each kind.
    // Children bank, site, bank give two sheets: the banks with two rows, then the sites with one.
    auto add = [&kinds](Object* item) {
        auto it =
            std::find_if(kinds.begin(), kinds.end(), [&](const auto& k) { return k.first == item->Type(); });
        if (it == kinds.end())
            kinds.push_back({item->Type(), {item}});
        else
            it->second.push_back(item);
    };
    if (IsContainer(object->Type()) && !itself_) {
        for (int list = 0; list < 2; ++list)
            for (Object* child : object->List(list))
                if (IsShownChild(child)) add(child);
        // A group is scanned through its banks: their channels and ranges get sheets of
        // their own after the banks', in bank order.
        if (object->Type() == OBJECT_TYPE_GROUP)
            for (Object* bank : object->List(OBJECT_LIST_MAIN))
                if (bank->Type() == OBJECT_TYPE_BANK)
                    for (int list = 0; list < 2; ++list)
                        for (Object* child : bank->List(list))
                            if (IsShownChild(child)) add(child);
    } else {
        add(object);
    }
    // An empty container still gets one sheet, with the channel headings and no rows, so there is
    // at least one sheet to make current.
    if (kinds.empty()) kinds.push_back({OBJECT_TYPE_CHAN, {}});
    // The old tabs carry the sheet numbers of the previous load, so they go before new ones are
    // added.
    while (GetNumberTabs() > 0)
        DeleteTab(GetCurrentTab());
    SetNumberSheets(int(kinds.size()));
    m_sheetTypes.clear();
    std::size_t total = 0;
    for (const auto& kind : kinds)
        total += kind.second.size();
    // The progress lets waiting work run: should it close the window or load another object,
    // this fill stops.
    const unsigned generation = ++m_loadGeneration;
    BulkUpdate bulk(*this);
    GridFillProgress progress(total);
    // GridAlive must be asked first: m_loadGeneration is a member of the grid and cannot be read
    // once the grid is gone. A nested LoadObject raises the generation, say from 4 to 5, and the
    // outer fill, still holding 4, gives up.
    auto overtaken = [&] { return !bulk.GridAlive() || m_loadGeneration != generation; };
    for (size_t sheet = 0; sheet < kinds.size(); ++sheet) {
        const auto& [type, items] = kinds[sheet];
        m_sheetTypes.push_back(type);
        SetSheetNumber(int(sheet));
        const std::vector<DWORD> fields = FieldsFor(type);
        SetNumberRows(0);
        SetNumberCols(int(fields.size()));
        SetNumberRows(long(items.size()));
        for (size_t col = 0; col < fields.size(); ++col) {
            // The heading, in row -1, carries the field number as well as the text. The shorter
            // FillRow reads the columns back from here when a row is redrawn later.
            CUGCell heading;
            heading.SetText(FieldHeading(fields[col]).c_str());
            heading.SetField(fields[col]);
            heading.SetFieldType(FieldType(fields[col]));
            SetCell(int(col), -1, &heading);
            RestoreColWidth(int(col), fields[col] == FIELD_INFO ? 160 : 90);
        }
        for (size_t row = 0; row < items.size(); ++row) {
            FillRow(int(sheet), long(row), items[row], fields);
            progress.RowDone();
            // RowDone may have let other work run, so the grid is not touched again before this
            // test. Leaving at once is enough, because BulkUpdate's destructor checks for itself
            // whether the grid still exists.
            if (overtaken()) return UG_ERROR;
        }
        // A single sheet needs no tabs. The tab's number is the sheet's index, which is why
        // SelectObject can pass a sheet to SetCurrentTab.
        if (kinds.size() > 1) AddTab(ObjectTypeDescription(type).c_str(), long(sheet));
    }
    // The loop leaves the last sheet current, so the grid is put back on the first.
    SetSheetNumber(0);
    if (GetNumberTabs() > 0) SetCurrentTab(0);
    return UG_SUCCESS;
}

// Redraws a row without knowing the layout: the field numbers come from the heading cells, and the
// first column without one ends the search.
void CObjectGrid::FillRow(int sheet, long row, Object* object) {
    std::vector<DWORD> fields;
    CUGCell heading;
    for (int col = 0; GetCell(sheet, col, -1, &heading) == UG_SUCCESS; ++col)
        fields.push_back(heading.GetField());
    FillRow(sheet, row, object, fields);
}

void CObjectGrid::FillRow(int sheet, long row, Object* object, const std::vector<DWORD>& fields) {
    // The side cell, column -1, shows the row number counted from 1 and holds the row's object;
    // RowObject, ObjectRow, SelectObject and RedrawObject find objects through it.
    CUGCell side;
    side.SetText(std::to_string(row + 1).c_str());
    side.SetObject(object);
    SetCell(sheet, -1, row, &side);
    for (int col = 0; col < int(fields.size()); ++col) {
        const DWORD field = fields[size_t(col)];
        CUGCell cell;
        cell.SetObject(object);
        cell.SetObjectType(object->Type());
        cell.SetParam(LONG_PTR(object));
        cell.SetField(field);
        cell.SetFieldType(FieldType(field));
        // Every object has a name, a comment and a lock-out, so these stay editable when blank.
        // For the other editable fields a blank text means the object lacks the field: the delay
        // of a Freq, which has no tuning record, becomes read-only.
        const bool ownText = field == FIELD_NAME || field == FIELD_INFO || field == FIELD_LOCKOUT;
        const CString text = FieldText(object, field);
        cell.SetReadOnly(!Editable(field) || (!ownText && text.empty()));
        if (field == FIELD_LOCKOUT) {
            cell.SetCellType(GRID_CELL_CHECKBOX);
            cell.SetNumber(LockedOut(object) ? 1 : 0);
        } else {
            if (field == FIELD_MODULATION) {
                cell.SetCellType(GRID_CELL_DROPLIST);
                cell.SetLabelText(ModulationChoices(object).c_str());
            }
            cell.SetText(text.c_str());
        }
        if (field == FIELD_FREQUENCY || field == FIELD_FREQUENCY_HF) cell.SetAlignment(GRID_ALIGN_RIGHT);
        SetBackgroundCellColor(row, &cell);
        SetCell(sheet, col, row, &cell);
    }
}

// Looks at the current sheet only, and gives null for a row that has no side cell.
Object* CObjectGrid::RowObject(long row) const {
    CUGCell side;
    return GetCell(-1, row, &side) == UG_SUCCESS ? side.GetObject() : nullptr;
}

uint32_t CObjectGrid::SheetObjectType(int sheet) const {
    return sheet >= 0 && size_t(sheet) < m_sheetTypes.size() ? m_sheetTypes[size_t(sheet)] : 0;
}

// Rows are counted from 1 here, so that 0 can mean not found: an object in the first row gives 1.
// SelectObject counts from 0 and answers -1 instead.
long CObjectGrid::ObjectRow(int sheet, const Object* object) const {
    CUGCell side;
    for (long row = 0; object && GetCell(sheet, -1, row, &side) == UG_SUCCESS; ++row)
        if (side.GetObject() == object) return row + 1;
    return 0;
}

bool CObjectGrid::Alive(const Object* object) const {
    // A row may outlive its object when the document changed behind the grid.
    if (!object) return false;
    // Without a document, or with one that has no root, there is nothing to check against, and a
    // non-null object counts as alive.
    Object* root = m_document ? m_document->GetRoot() : nullptr;
    return !root || ObjectOfDocument(root, object);
}

// The rows are redrawn even without a document; only the modified mark and the notice to the other
// views depend on one.
void CObjectGrid::Changed(Object* object, LPARAM hint) {
    RedrawObject(object);
    if (m_document) {
        m_document->SetModifiedFlag(TRUE);
        // The views of the file (its tree's label of the object among them) learn which
        // object changed and, for an edit, the field type as the hint.
        m_document->ShareUpdate(object, nullptr, hint);
    }
}

// FALSE refuses the text and TRUE accepts it; a cancelled edit is accepted with nothing written.
// Each case checks its value before it stores it, so a refusal leaves the object unchanged.
// Choices from a drop list come through here too.
int CObjectGrid::OnEditFinish(int col, long row, QWidget*, CString& text, BOOL cancelled) {
    if (cancelled) return TRUE;
    CUGCell cell;
    if (GetCell(col, row, &cell) != UG_SUCCESS || !Alive(cell.GetObject()) || cell.GetReadOnly())
        return FALSE;
    Object* object = cell.GetObject();
    const DWORD field = cell.GetField();
    switch (field) {
    case FIELD_NAME:
        object->m_name = text;
        break;
    case FIELD_INFO:
        object->m_info = text;
        break;
    case FIELD_FREQUENCY:
    case FIELD_FREQUENCY_HF:
    case FIELD_UPPER_LIMIT: {
        // Stays 0 when the cell was cleared: the two checks below are skipped for an empty text,
        // and 0 is stored as no frequency.
        DWORD hz = 0;
        const int unit = field == FIELD_FREQUENCY_HF ? 'K' : kFrequencyUnitAuto;
        // A value the model refuses never reaches the object; a cleared cell is no frequency.
        const std::string typed = TrimmedText(text, " ");
        if (!typed.empty() && convert_frequency(typed.c_str(), &hz, unit) != 0) {
            ShowRefusal("\"" + typed + "\" is not a frequency", 0);
            return FALSE;
        }
        if (!typed.empty() && m_radio && m_radio->NormalizeFreq(hz)) {
            ShowRefusal("The " + m_radio->modelName + " cannot tune " + typed, 0);
            return FALSE;
        }
        // Null for a Freq, which therefore can take a frequency but not an upper limit.
        scan_vfo_record* parm = TuningOf(object);
        if (field == FIELD_UPPER_LIMIT) {
            if (!parm) return FALSE;
            parm->high_limit = hz;
        } else if (uint32_t* target = FrequencyOf(object)) {
            *target = hz;
        } else {
            return FALSE;
        }
        if (parm && m_radio) m_radio->CheckRestrictions(*parm);
        // Hands back the stored value in the grid's own format, in place of what the operator
        // typed.
        text = FieldText(object, field);
        break;
    }
    case FIELD_DELAY: {
        char* end = nullptr;
        const long value = std::strtol(text.c_str(), &end, 10);
        scan_vfo_record* parm = TuningOf(object);
        // No digits at all leaves `end` at the start of the text, and trailing characters leave it
        // short of the end, so both an empty cell and "12s" are refused. The upper bound is the
        // largest value the 16-bit field holds; a number too long for strtol comes back as the
        // largest long and fails the same test.
        if (!parm || end == text.c_str() || *end || value < 0 || value > 65535) {
            ShowRefusal("The delay is a whole number from 0 to 65535", 0);
            return FALSE;
        }
        parm->hang = uint16_t(value);
        break;
    }
    case FIELD_MODULATION: {
        uint8_t* mode = ModulationOf(object);
        const std::vector<std::string>& names = ModeNames(object);
        // The position found is the value to store: "AM" on a Freq gives 1. A text not in the list
        // gives the size of the list, which the next test catches before the code is used as a bit
        // number.
        const int code = int(std::find(names.begin(), names.end(), std::string(text)) - names.begin());
        // A Freq stores a place in the scanner's list, not a modulation code, so the radio's mode
        // bits say nothing about it. For the others code 3 is looked up as bit value 8, and a
        // supportedModes of 0 sets no limit.
        const bool scannerMode = dynamic_cast<Freq*>(object) != nullptr;
        if (!mode || code == int(names.size()) ||
            (!scannerMode && m_radio && m_radio->supportedModes &&
             !(m_radio->supportedModes & (1u << code)))) {
            ShowRefusal(mode && m_radio && code < int(names.size())
                            ? "The " + m_radio->modelName + " has no " + std::string(text) + " mode"
                            : "\"" + std::string(text) + "\" is not one of the modes offered here",
                        0);
            return FALSE;
        }
        *mode = uint8_t(code);
        // Changed refills the whole row afterwards, so whatever ParmDefault alters in the record
        // is shown as well.
        if (scan_vfo_record* parm = TuningOf(object); parm && m_radio) m_radio->ParmDefault(*parm);
        break;
    }
    default:
        return FALSE;
    }
    Changed(object, FieldType(field));
    return TRUE;
}

// The meaning of `param` depends on the message: the new check state for a check box, a pointer to
// the chosen text for a drop list.
int CObjectGrid::OnCellTypeNotify(long, int col, long row, long msg, LONG_PTR param) {
    CUGCell cell;
    if (GetCell(col, row, &cell) != UG_SUCCESS || !Alive(cell.GetObject())) return FALSE;
    Object* object = cell.GetObject();
    if (msg == GRID_NOTIFY_CHECK_CHANGED && cell.GetField() == FIELD_LOCKOUT) {
        SetLockedOut(object, param != 0);
        Changed(object, FieldType(FIELD_LOCKOUT));
        return TRUE;
    }
    if (msg == GRID_NOTIFY_DROPLIST_SELECT && param) {
        // A working copy, because OnEditFinish takes the text by reference. Going through it gives
        // a chosen mode the same checks as a typed one.
        CString text = *reinterpret_cast<CString*>(param);
        return OnEditFinish(col, row, nullptr, text, FALSE);
    }
    return TRUE;
}

// Searches the sheets in order and stops at the first row holding the object, making that sheet
// current. A non-zero flag selects the row without clearing the selection first; 0 clears the
// selection and moves to the row. Returns the row counted from 0, or -1.
long CObjectGrid::SelectObject(int flag, Object* object) {
    if (!object) return -1;
    for (int sheet = 0; sheet < GetNumberSheets(); ++sheet) {
        CUGCell side;
        for (long row = 0; GetCell(sheet, -1, row, &side) == UG_SUCCESS; ++row) {
            if (side.GetObject() != object) continue;
            if (sheet != GetSheetNumber()) {
                SetSheetNumber(sheet);
                SetCurrentTab(sheet);
            }
            if (flag) {
                SelectRow(row);
            } else {
                ClearSelections();
                GotoRow(row);
            }
            return row;
        }
    }
    return -1;
}

// Does not stop at the first match, so an object listed in more than one row is refreshed in each
// of them.
void CObjectGrid::RedrawObject(Object* object) {
    for (int sheet = 0; sheet < GetNumberSheets(); ++sheet) {
        CUGCell side;
        for (long row = 0; GetCell(sheet, -1, row, &side) == UG_SUCCESS; ++row)
            if (side.GetObject() == object) FillRow(sheet, row, object);
    }
}

// Empties the object but leaves it in its place in the tree and in the grid.
void CObjectGrid::ResetRow(long row) {
    Object* object = RowObject(row);
    if (!Alive(object)) return;
    if (auto* chan = dynamic_cast<Chan*>(object)) chan->reset();
    if (auto* range = dynamic_cast<Range*>(object)) range->reset();
    object->m_name.clear();
    object->m_info.clear();
    object->m_lockout = 0;
    // Comes after the clearing above, which would otherwise wipe out defaults the radio sets.
    if (m_radio) m_radio->ChannelDefault(object);
    Changed(object);
}

void CObjectGrid::OnEditCopy(int cut) {
    std::vector<Object*> objects;
    int col = 0;
    long row = 0;
    // The selection is walked cell by cell, so a row with several selected cells comes up
    // repeatedly; its object is taken once, in the order first met.
    for (int rc = EnumFirstSelected(&col, &row); rc == UG_SUCCESS; rc = EnumNextSelected(&col, &row))
        if (Object* object = RowObject(row);
            object && std::find(objects.begin(), objects.end(), object) == objects.end())
            objects.push_back(object);
    if (objects.empty()) return CGrid::OnEditCopy(cut);
    QByteArray own;
    QDataStream out(&own, QIODevice::WriteOnly);
    // The layout OnEditPaste expects: version, number of objects, then one byte array for each
    // object. A change to it needs a new version number, or older data would be misread.
    out << qint32(kObjectClipboardVersion) << qint32(objects.size());
    QString text;
    for (Object* object : objects) {
        const std::string bytes = object->write();
        out << QByteArray(bytes.data(), int(bytes.size()));
        long objectRow = -1;
        for (long r = 0; r < GetNumberRows(); ++r)
            if (RowObject(r) == object) objectRow = r;
        // The same rows also go out as plain text, with tabs between the columns and a line for
        // each object, for programs that do not know the object format.
        for (int c = 0; c < GetNumberCols(); ++c) {
            if (c) text += '\t';
            text += QString::fromStdString(QuickGetText(c, objectRow));
        }
        text += "\r\n";
    }
    auto* data = new QMimeData;
    data->setData(kObjectClipboardFormat, own);
    data->setText(text);
    // The clipboard takes ownership of `data`, so it is not deleted here.
    QApplication::clipboard()->setMimeData(data);
    // Cutting resets the rows instead of removing them. It must come last, since the objects'
    // contents are written out above.
    if (cut)
        for (long r = 0; r < GetNumberRows(); ++r)
            if (std::find(objects.begin(), objects.end(), RowObject(r)) != objects.end()) ResetRow(r);
}

int CObjectGrid::OnEditPaste() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // Without objects on the clipboard, the base grid's own paste takes over.
    if (!data || !data->hasFormat(kObjectClipboardFormat)) return CGrid::OnEditPaste();
    QDataStream in(data->data(kObjectClipboardFormat));
    qint32 version = 0, count = 0;
    in >> version >> count;
    if (in.status() != QDataStream::Ok || version != kObjectClipboardVersion || count < 0 || count > 100000) {
        ShowRefusal("Paste refused: the clipboard's objects cannot be read", 0);
        return 0;
    }
    // A negative current row counts as the first row.
    long row = std::max(GetCurrentRow(), 0L);
    int pasted = 0;
    // Why the paste stopped or left rows out, told once at the end rather than per row.
    std::string refusal;
    int untunable = 0;
    // Pasting overwrites existing rows and adds none: five objects pasted at index 8 of a ten-row
    // sheet fill the rows at 8 and 9, and the rest are left out.
    for (qint32 i = 0; i < count && row < GetNumberRows(); ++i) {
        QByteArray bytes;
        in >> bytes;
        // A temporary object, freed at the end of each turn; only its contents go into the row's
        // own object. A stream that has already failed is not parsed.
        std::unique_ptr<Object> source(in.status() == QDataStream::Ok ? Object::read(bytes.toStdString())
                                                                      : nullptr);
        if (!source) {
            refusal = "Paste stopped: an object on the clipboard cannot be read";
            break;
        }
        Object* target = Alive(RowObject(row)) ? RowObject(row) : nullptr;
        // Only a kind onto the same kind; a frequency the radio refuses is not taken.
        if (!target || target->Type() != source->Type()) {
            refusal = "Paste stopped at row " + std::to_string(row + 1) +
                      ": the clipboard holds another kind of object than this row";
            break;
        }
        // A frequency of 0 is an empty one and skips the tuning check, as a cleared cell does in
        // OnEditFinish.
        if (const uint32_t* hz = FrequencyOf(source.get()); hz && m_radio && *hz) {
            DWORD value = *hz;
            if (m_radio->NormalizeFreq(value)) {
                ++untunable;
                // The row moves on with the refused object, so the rest keep their spacing: if the
                // second of three cannot be tuned, the second row stays as it was and the third
                // object still lands in the third row.
                ++row;
                continue;
            }
        }
        CopyContents(target, source.get());
        Changed(target);
        ++pasted;
        ++row;
    }
    // A reason for stopping takes precedence over the count of untunable rows. That count rises
    // only when there is a radio, so m_radio is not null here.
    if (refusal.empty() && untunable > 0)
        refusal = std::to_string(untunable) + (untunable == 1 ? " row was" : " rows were") +
                  " not pasted: the " + m_radio->modelName + " cannot tune " +
                  (untunable == 1 ? "its" : "their") + " frequency";
    if (!refusal.empty()) ShowRefusal(refusal, 0);
    // Counts only the rows actually changed; those pasted before a stop keep their new contents.
    return pasted;
}
