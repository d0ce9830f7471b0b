/*
 * Shows the search ranges of a roster as a grid, one row per entry, and writes edits straight into
 * the Range objects. A row number is the entry's index in the roster's list, and each edit finds
 * its range again from document to roster to slot. Check box, mode list and band button arrive
 * through OnCellTypeNotify, typed text through OnEditFinish. Both mark the document modified and
 * then send WM_EZSEARCH_CHANGED to the owner view, which may adjust the range before the grid
 * reads it back.
 */
#include "mfc/precompiled.h"

#include "scan_lists/ez_search_grid.h"

#include "radio/RadioFrame.h"
#include "shell/rig.h"

#include "dravik/band_select.h"
#include "dravik/frequency_format.h"
#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/radio.h"
#include "dravik/ui/object_doc.h"
#include "mfc/refusal.h"
#include "win/dialogs.h"

#include <sstream>
#include <string>

IMPLEMENT_DYNAMIC(CEZSearchGrid, CGrid)

namespace {

struct Column {
    const char* heading;
    int width;
    UINT hint;
};
// Indexed by the kEz column constants, so the order here has to follow theirs.
constexpr Column kColumns[kEzSearchColumns] = {
    {"Search", 75, 1018}, {"Start", 100, 1022}, {"Stop", 100, 1023}, {"Step", 80, 1021},
    {"Mode", 75, 1005},   {"Title", 225, 1100}, {"Band", 100, 0}};
constexpr UINT kRowHint = 27665;

std::string TrimLeft(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    // Empty or all-blank text gives npos, on which substr would throw, so it is turned into an
    // empty string first.
    return first == std::string::npos ? std::string() : text.substr(first);
}

// The radio names its modes by the second table when its mode list uses a name that only that
// table has.
bool UsesAlternateModes(const Radio* radio) {
    if (!radio) return false;
    // Splitting at white space compares whole words, so a name inside a longer one does not count.
    // A name that both tables give the same code decides nothing; a single word found only in the
    // second table settles it for the radio.
    std::istringstream words(radio->modeList);
    for (std::string word; words >> word;)
        for (int code = 0; code < 16; ++code)
            if (word == AlternateModulationName(code) && word != ModulationName(code)) return true;
    return false;
}

bool SameIgnoringCase(const std::string& a, const char* b) {
    const std::string other(b);
    if (a.size() != other.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(other[i])))
            return false;
    return true;
}

// The text of a range's start, stop or step as the grid shows it.
std::string FrequencyText(int col, const Range& range) {
    // Any column other than start and stop yields the step, so callers pass only the three
    // frequency columns.
    const DWORD hz = col == kEzStart  ? range.parm.low_limit
                     : col == kEzStop ? range.parm.high_limit
                                      : range.parm.step;
    return TrimLeft(col == kEzStep ? format_freq_hf(hz) : format_freq_vhf(hz));
}

} // namespace

CEZSearchGrid::CEZSearchGrid() = default;
CEZSearchGrid::~CEZSearchGrid() = default;

CRosterDoc* CEZSearchGrid::RosterDocument() const {
    return dynamic_cast<CRosterDoc*>(m_pDoc);
}

// Returns null for the heading row (-1), for rows past the list and when the document holds no
// roster. The entry can come back without an object, when it is disabled, has no path or its load
// fails, so callers test the range separately.
Slot* CEZSearchGrid::EntryAt(long row) const {
    CRosterDoc* document = RosterDocument();
    Roster* roster = document ? document->GetRoster() : nullptr;
    if (!roster || row < 0 || std::size_t(row) >= roster->List().size()) return nullptr;
    auto* entry = dynamic_cast<Slot*>(roster->List()[std::size_t(row)]);
    // The radio window lets go of the entries' files when it cannot scan them (an empty list):
    // the rows still edit their ranges.
    if (entry && !entry->m_object && entry->m_enabled && !entry->m_path.empty()) entry->Load(0);
    return entry;
}

// Null when the entry holds nothing or something other than a Range. The object belongs to the
// entry and can be released between calls, so look it up afresh after anything that may let go of
// the files.
Range* CEZSearchGrid::RangeAt(long row) const {
    Slot* entry = EntryAt(row);
    return entry ? dynamic_cast<Range*>(entry->m_object) : nullptr;
}

// Used both to show a mode and to match the one picked from the list, so the two directions agree
// on the table.
const char* CEZSearchGrid::ModeName(int code) const {
    return UsesAlternateModes(m_pRadio) ? AlternateModulationName(code) : ::ModulationName(code);
}

void CEZSearchGrid::OnSetup() {
    Fill();
}

void CEZSearchGrid::Fill() {
    std::string ident = "-ScanList";
    // The rig's profile section goes in front of the ident, so rigs with different sections get
    // different idents.
    if (auto* frame = dynamic_cast<CRadioFrame*>(GetParentFrame()); frame && frame->m_pRig)
        ident = frame->m_pRig->profileSection + ident;
    SetGridIdent(ident.c_str());
    PreSetup();
    SetNumberSheets(1);
    SetSheetNumber(0, FALSE);
    SetUniformRowHeight(1);
    SetNumberCols(kEzSearchColumns, FALSE);
    // Emptying the grid first makes a second Fill rebuild the rows instead of adding to them.
    SetNumberRows(0, FALSE);
    EnableCellOverLap(FALSE);
    for (int col = 0; col < kEzSearchColumns; ++col)
        QuickSetText(col, -1, kColumns[col].heading);
    CRosterDoc* document = RosterDocument();
    Roster* roster = document ? document->GetRoster() : nullptr;
    // The rows show the entries' ranges from the start (an entry whose file cannot be read
    // stays empty).
    if (roster) roster->Load(0);
    const std::size_t count = roster ? roster->List().size() : 0;
    for (std::size_t index = 0; index < count; ++index) {
        const long row = long(index);
        SetNumberRows(row + 1, FALSE);
        CUGCell heading;
        GetCell(-1, row, &heading);
        // Rows count from 0 but are labelled from 1. Column -1 is the side heading, as row -1 is
        // the top one.
        heading.SetText(std::to_string(row + 1).c_str());
        heading.SetHintId(kRowHint);
        SetCell(-1, row, &heading);
        FillRow(row, RangeAt(row));
    }
    PostSetup();
}

// A null range still gives a complete row: the box is checked but unlabelled, the texts are blank
// and the title is read-only. OnCellTypeNotify also calls this to show a newly chosen band.
void CEZSearchGrid::FillRow(long row, Range* range) {
    for (int col = 0; col < kEzSearchColumns; ++col) {
        CUGCell cell;
        GetCell(col, row, &cell);
        cell.SetHintId(kColumns[col].hint);
        switch (col) {
        case kEzSearch: {
            // Zero means the range is searched; any other count shows as skipped. OnCellTypeNotify
            // writes 255 for a skip.
            const bool searched = !range || range->parm.lockout_counter == 0;
            cell.SetCellType(GRID_CELL_CHECKBOX);
            cell.SetCellTypeEx(GRID_EXT_CHECK_LABEL);
            cell.SetAlignment(GRID_ALIGN_CENTER);
            cell.SetNumber(searched ? 1 : 0);
            cell.SetLabelText(range ? (searched ? "Search" : "Skip") : "");
            if (range) cell.SetTextColor(searched ? kEzSearchOnColor : kEzSearchOffColor);
            break;
        }
        case kEzStart:
        case kEzStop:
        case kEzStep:
            cell.SetAlignment(GRID_ALIGN_RIGHT);
            if (range) {
                cell.SetText(FrequencyText(col, *range).c_str());
            } else {
                cell.SetText("");
            }
            break;
        case kEzMode:
            cell.SetCellType(GRID_CELL_DROPLIST);
            if (m_pRadio) {
                cell.SetLabelText(m_pRadio->modeNames.c_str());
                cell.SetText(range ? ModeName(range->parm.modulation) : "");
            }
            break;
        case kEzTitle:
            cell.SetText(range ? range->m_name.c_str() : "");
            cell.SetReadOnly(range ? FALSE : TRUE);
            break;
        case kEzBand:
            // Not read-only: the kit's read-only cells take no clicks.
            cell.SetCellType(GRID_CELL_BUTTON);
            cell.SetText(range ? range->m_info.c_str() : "");
            break;
        }
        // Works on the local cell, so it has to come before SetCell stores that cell in the grid.
        SetBackgroundCellColor(row, &cell);
        SetCell(col, row, &cell);
        SetColWidth(col, RestoreColWidth(col, kColumns[col].width));
    }
}

// The record carries the current settings in and the chosen band out; the caller copies it back
// only when the result is 1.
int CEZSearchGrid::SelectBand(scan_vfo_record& record) {
    CBandSelect bands(nullptr);
    return bands.SelectBand(record);
}

// The document is marked before the view hears of the change. SendMessage waits for the view's
// handler, so the view has finished with the change when this returns.
void CEZSearchGrid::Changed(long row) {
    RedrawRow(row);
    if (m_pDoc) m_pDoc->SetModifiedFlag(TRUE);
    if (m_pOwnerView && m_pOwnerView->GetSafeHwnd())
        m_pOwnerView->SendMessage(WM_EZSEARCH_CHANGED, kEzSearchValueChanged, 0);
}

// Cases that end in `break` go on to Changed; those that return early leave the document and view
// untouched.
int CEZSearchGrid::OnCellTypeNotify(long, int col, long row, long msg, LONG_PTR param) {
    if (!EntryAt(row)) return 1;
    Range* range = RangeAt(row);
    switch (col) {
    case kEzSearch:
        if (range) {
            CUGCell cell;
            GetCell(col, row, &cell);
            // The cell is the source here: the range and the label follow the box's number instead
            // of being toggled on their own.
            const bool searched = cell.GetNumber() != 0;
            range->parm.lockout_counter = searched ? 0 : 255;
            cell.SetLabelText(searched ? "Search" : "Skip");
            cell.SetTextColor(searched ? kEzSearchOnColor : kEzSearchOffColor);
            SetCell(col, row, &cell);
        }
        break;
    case kEzMode: {
        // Other messages from the drop list are not a choice, and return before the document is
        // marked modified.
        if (msg != GRID_NOTIFY_DROPLIST_SELECT) return 1;
        const auto* chosen = reinterpret_cast<const CString*>(param);
        if (range && chosen)
            for (int code = 0; code < 16; ++code)
                if (SameIgnoringCase(*chosen, ModeName(code))) {
                    range->parm.modulation = BYTE(code);
                    break;
                }
        break;
    }
    case kEzBand:
        if (msg == GRID_NOTIFY_BUTTON_CLICK && range) {
            // The selection works on a copy, so any result other than 1 leaves the range's limits,
            // step and mode as they were.
            scan_vfo_record record{};
            record.modulation = range->parm.modulation;
            record.low_limit = range->parm.low_limit;
            record.high_limit = range->parm.high_limit;
            record.step = range->parm.step;
            if (SelectBand(record) == 1) {
                range->parm.modulation = record.modulation;
                range->parm.low_limit = record.low_limit;
                range->parm.high_limit = record.high_limit;
                range->parm.step = record.step;
                // Choosing a band puts a skipped range back into the search; FillRow below then
                // checks the box again.
                range->parm.lockout_counter = 0;
                band found{};
                if (CBandSelect(nullptr).LocateBand(record, found))
                    range->m_info = CBandSelect::BandName(found.name);
                FillRow(row, range);
            }
        }
        break;
    default:
        return 1;
    }
    Changed(row);
    return 1;
}

// FALSE refuses the typed text and TRUE lets the grid take it. `text` is also an output: whatever
// it holds on return is what the cell will show.
int CEZSearchGrid::OnEditFinish(int col, long row, QWidget*, CString& text, BOOL cancelled) {
    if (cancelled) return TRUE;
    if (col == kEzBand) { // the band's name comes from the band dialog only
        ShowRefusal("The band is chosen with the button beside it, not typed");
        return FALSE;
    }
    Slot* entry = EntryAt(row);
    if (!entry || !entry->m_loaded || !entry->m_object) return TRUE;
    Range* range = dynamic_cast<Range*>(entry->m_object);
    if (!range) return TRUE;
    switch (col) {
    case kEzStart:
    case kEzStop:
    case kEzStep: {
        DWORD hz = 0;
        const bool step = col == kEzStep;
        // Text that does not parse is refused as one the radio cannot use.
        bool refused = convert_frequency(text.c_str(), &hz, step ? 'K' : 'M') != 0;
        // The radio is asked only about text that parsed, and with no radio any text that parses
        // is accepted. NormalizeStep is given the address of hz, so the step stored below is the
        // value it leaves there, which may differ from the one typed.
        if (!refused && m_pRadio)
            refused = step ? m_pRadio->NormalizeStep(range->parm.low_limit, &hz) != 0
                           : m_pRadio->NormalizeFreq(hz) != 0;
        if (refused) {
            ShowRefusal(step ? "\"" + std::string(text) + "\" is not a step the " +
                                   (m_pRadio ? m_pRadio->modelName : std::string("radio")) + " takes"
                             : "\"" + std::string(text) + "\" is not a frequency the " +
                                   (m_pRadio ? m_pRadio->modelName : std::string("radio")) + " can tune");
            return FALSE;
        }
        if (step) {
            range->parm.step = hz;
            text = TrimLeft(format_freq_hf(hz));
            // Leaves before the band name is replaced: a new step keeps the band, a new edge does
            // not.
            break;
        }
        if (col == kEzStart) {
            range->parm.low_limit = hz;
            // The range's own frequency moves with its start. If it stood at 144 MHz and the start
            // were raised to 146, it would otherwise lie below the range.
            range->parm.frequency = hz;
        } else {
            range->parm.high_limit = hz;
        }
        text = TrimLeft(format_freq_vhf(hz));
        // With an edge typed by hand the range no longer stands for the band picked, so its name
        // is replaced. The band cell is written here because the grid itself fills only the edited
        // cell.
        range->m_info = "Set by User";
        QuickSetText(kEzBand, row, range->m_info.c_str());
        break;
    }
    case kEzTitle:
        range->m_name = text;
        break;
    default:
        return TRUE;
    }
    // The same steps as Changed but without its redraw, since the grid has yet to write `text`
    // into the cell.
    if (m_pDoc) m_pDoc->SetModifiedFlag(TRUE);
    if (m_pOwnerView && m_pOwnerView->GetSafeHwnd())
        m_pOwnerView->SendMessage(WM_EZSEARCH_CHANGED, kEzSearchValueChanged, 0);
    // The grid writes `text` into the cell after this returns, and the view may have replaced
    // what was typed (a Continuous Coverage step, swapped edges): the cell shows what the
    // range now holds, the one the search uses.
    if (col != kEzTitle)
        if (Range* searched = RangeAt(row)) text = FrequencyText(col, *searched).c_str();
    return TRUE;
}

// Deliberately empty body: a click on a side heading does nothing, and the base class's handling
// is not called.
void CEZSearchGrid::OnSH_LClicked(int, long, int, RECT*, POINT*, BOOL) {}

int CEZSearchGrid::OnSH_DragOver(long, long) {
    return FALSE;
}
