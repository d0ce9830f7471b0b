/*
 * Shows the entries of a roster as grid rows and writes the operator's changes back into them. Row
 * n stands for index n of the roster's list, so the handlers look the entry up again through
 * EntryAt instead of keeping pointers in the cells. Fill loads the files not loaded yet and then
 * draws the rows with ShowRow. Buttons, check boxes and drop lists arrive in OnCellTypeNotify and
 * typed text in OnEditFinish. A new file goes through ChooseEntry and then ReplaceEntry, which
 * halts a radio window's scanning during the exchange.
 */
#include "mfc/precompiled.h"

#include "scan_lists/scan_list_grid.h"

#include "scan_lists/scan_list_entry.h"

#include "radio/RadioFrame.h"
#include "shell/Veltrim.h"
#include "shell/rig.h"

#include "dravik/log_objects.h"
#include "dravik/object.h"
#include "dravik/object_file.h"
#include "dravik/scan_app.h"
#include "dravik/ui/object_doc.h"
#include "mfc/doc_template.h"
#include "mfc/gdi.h"
#include "win/clock.h"
#include "win/dialogs.h"

#include <memory>

IMPLEMENT_DYNAMIC(CScanListGrid, CGrid)

namespace {

// OnCellTypeNotify recognises a choice by its first letter alone, so each choice needs a different
// initial.
constexpr const char* kAudioChoices = "None\nRecord Field\nAll\n";
// Indexed by an entry's m_audio, 0 to 2, so the order must match the numbers OnCellTypeNotify
// stores.
constexpr const char* kAudioNames[] = {"None", "Record Field", "All"};

struct ColumnHeading {
    const char* text;
    UINT hint;
    int width; // 0: the grid's own
};
// The position in this table is the column number, so the rows must stay in the order of
// ScanListColumn.
constexpr ColumnHeading kHeadings[kScanListColumns] = {
    {"Type", IDS_HINT_SCAN_TYPE, 100},   {"Log", IDS_HINT_SCAN_LOG, 0},
    {"Audio", IDS_HINT_SCAN_AUDIO, 0},   {"File", IDS_HINT_SCAN_FILE, 200},
    {"Title", IDS_HINT_SCAN_TITLE, 200}, {"Info", IDS_HINT_SCAN_INFO, 200}};

// For display only: loading and opening use the entry's own m_path. Without an application object
// the path is shown unshortened.
std::string DocumentRelative(const std::string& path) {
    return CScanApp::GetScanApp() ? CScanApp::GetScanApp()->RemoveDocPath(path) : path;
}

// Reads `path` into the entry; false (the entry left empty) when the file gives no object.
bool LoadEntryFile(Slot& entry, const std::string& path) {
    // The unique_ptr owns the file until Adopt takes it over, so the failing return destroys it.
    // Nothing here clears what the entry held before: the caller must have emptied it.
    auto file = std::make_unique<File>(path, 0);
    if (!file->GetObject()) {
        file->abandon();
        return false;
    }
    entry.Adopt(file.release());
    entry.m_path = path;
    entry.m_enabled = 255; // a file chosen for the list is scanned
    return true;
}

// Loads the entries not loaded yet; the files that cannot be read are named, with the reason,
// in one box (each file once: `named` keeps those already told).
void ReportUnreadableEntries(Roster& roster, std::set<std::string>& named) {
    std::string faults;
    for (Object* child : roster.List()) {
        auto* entry = dynamic_cast<Slot*>(child);
        if (!entry || !entry->m_enabled || entry->m_object || entry->m_path.empty()) continue;
        // The name is inserted only after a failed load, and insert reports true only the first
        // time. Two entries with the same unreadable file therefore give one line in the box, and
        // a later Fill tries the load again but stays silent about it.
        if (const int status = entry->Load(0); status != FILE_OK && named.insert(entry->m_path).second)
            faults += "\n" + DocumentRelative(entry->m_path) + ": " + FileStatusText(status);
    }
    if (faults.empty()) return;
    const std::string text = "These entries of the scan list cannot be read and are left empty:\n" + faults;
    MessageBeep(MB_ICONERROR);
    MessageBoxA(0, text.c_str(), "Scan List", MB_OK | MB_ICONWARNING);
}

// Release comes first, while the entry still has its pointers; they are then nulled so that later
// checks see an empty entry. The log and audio settings are not reset here, as they belong to the
// entry and not to its file.
void EmptyEntry(Slot& entry) {
    entry.Release();
    entry.m_file = nullptr;
    entry.m_object = nullptr;
    entry.m_path.clear();
    entry.m_typeCode = 0;
    entry.m_loaded = 0;
}

} // namespace

CScanListGrid::CScanListGrid() = default;
CScanListGrid::~CScanListGrid() = default;

CRosterDoc* CScanListGrid::RosterDocument() const {
    return dynamic_cast<CRosterDoc*>(m_pDoc);
}

Slot* CScanListGrid::EntryAt(long row) const {
    CRosterDoc* document = RosterDocument();
    Roster* roster = document ? document->GetRoster() : nullptr;
    // Row -1 is the heading row and has no entry.
    if (!roster || row < 0) return nullptr;
    const auto& entries = roster->List();
    if (std::size_t(row) >= entries.size()) return nullptr;
    return dynamic_cast<Slot*>(entries[std::size_t(row)]);
}

// Null when the grid sits in a tool window, which ReplaceEntry then handles in its own branch.
CRadioFrame* CScanListGrid::RadioFrame() const {
    return dynamic_cast<CRadioFrame*>(GetParentFrame());
}

void CScanListGrid::MarkModified() {
    if (m_pDoc) m_pDoc->SetModifiedFlag(TRUE);
}

void CScanListGrid::OnSetup() {
    Fill();
}

void CScanListGrid::Fill() {
    std::string ident = "-ScanList";
    // The ident carries the rig's profile section in front, so that each section has its own;
    // without a rig it is plain "-ScanList". It is set before the column widths are restored
    // below.
    if (CRadioFrame* frame = RadioFrame(); frame && frame->m_pRig)
        ident = frame->m_pRig->profileSection + ident;
    SetGridIdent(ident.c_str());
    PreSetup();
    SetNumberSheets(1);
    SetSheetNumber(0, FALSE);
    SetUniformRowHeight(1);
    SetNumberCols(kScanListColumns, FALSE);
    // Dropping all rows first lets Fill run again on a filled grid: the loop below appends one row
    // for each entry.
    SetNumberRows(0, FALSE);
    EnableCellOverLap(FALSE);
    for (int col = 0; col < kScanListColumns; ++col) {
        CUGCell cell;
        GetCell(col, -1, &cell);
        cell.SetText(kHeadings[col].text);
        cell.SetHintId(kHeadings[col].hint);
        SetCell(col, -1, &cell);
        if (kHeadings[col].width) SetColWidth(col, RestoreColWidth(col, kHeadings[col].width));
    }
    CRosterDoc* document = RosterDocument();
    Roster* roster = document ? document->GetRoster() : nullptr;
    // The radio window reads the entries' files only when it compiles them; the rows show the
    // objects from the start. An entry whose file cannot be read stays empty, and the operator
    // reads which file and why rather than taking it for an empty entry.
    if (roster) ReportUnreadableEntries(*roster, m_unreadableNamed);
    const std::size_t count = roster ? roster->List().size() : 0;
    // A list member that is no Slot still gets its numbered row. Skipping it would shift the rows
    // after it away from their list indexes, and EntryAt would answer with the wrong entry.
    for (std::size_t index = 0; index < count; ++index) {
        const long row = long(index);
        AppendRow();
        CUGCell heading;
        GetCell(-1, row, &heading);
        heading.SetText(std::to_string(row + 1).c_str());
        heading.SetHintId(IDS_HINT_SCAN_ROW);
        SetCell(-1, row, &heading);
        if (Slot* entry = EntryAt(row)) ShowRow(row, *entry);
    }
    PostSetup();
}

void CScanListGrid::ShowEntriesOf(const Object* object) {
    // Empty entries have a null m_object, so a null argument would match every one of them.
    if (!object) return;
    for (long row = 0; row < GetNumberRows(); ++row)
        if (Slot* entry = EntryAt(row); entry && entry->m_object == object) {
            ShowRow(row, *entry);
            RedrawRow(row);
        }
}

// Fills the row's cells without repainting, so a caller changing a visible row follows with
// RedrawRow. Each cell starts as a new CUGCell, so a row that goes from empty to filled does not
// keep its read-only state.
void CScanListGrid::ShowRow(long row, const Slot& entry) {
    Object* object = entry.m_object;
    const COLORREF menu = GetSysColor(COLOR_3DFACE);
    auto store = [&](int col, CUGCell& cell) {
        SetBackgroundCellColor(row, &cell);
        SetCell(col, row, &cell);
    };
    CUGCell type;
    // Buttons stay writable: the kit's read-only cells take no clicks. OnEditFinish keeps a
    // paste from writing over their texts.
    type.SetCellType(GRID_CELL_BUTTON);
    type.SetText(object ? object->descr().c_str() : "Empty");
    type.SetHintId(IDS_HINT_SCAN_TYPE);
    store(kColumnType, type);

    CUGCell log;
    log.SetCellType(GRID_CELL_CHECKBOX);
    log.SetCellTypeEx(GRID_EXT_CHECK_LABEL);
    log.SetNumber(entry.m_log ? 1 : 0);
    log.SetLabelText(entry.m_log ? "On" : "Off");
    log.SetBackColor(menu);
    log.SetHintId(IDS_HINT_SCAN_LOG);
    store(kColumnLog, log);

    CUGCell audio;
    audio.SetCellType(GRID_CELL_DROPLIST);
    audio.SetLabelText(kAudioChoices);
    // A stored value of 3 or more would read past the names, so it is shown as "None"; the entry
    // itself keeps its value.
    audio.SetText(kAudioNames[entry.m_audio < 3 ? entry.m_audio : 0]);
    audio.SetBackColor(menu);
    audio.SetHintId(IDS_HINT_SCAN_AUDIO);
    store(kColumnAudio, audio);

    CUGCell file;
    // The button opens the entry's group or range; an empty entry has nothing to open, and a
    // button there (drawn ">>>" without a name) invited a click that did nothing: the entry is
    // filled through its Type button.
    if (object)
        file.SetCellType(GRID_CELL_BUTTON);
    else
        file.SetReadOnly(TRUE);
    // This text is also read back: OnCellTypeNotify presets the file dialog with it.
    file.SetText(DocumentRelative(entry.m_path).c_str());
    file.SetHintId(IDS_HINT_SCAN_FILE);
    store(kColumnFile, file);

    // Title and info live in the object, so without one there is nowhere to store them and the
    // cells are locked.
    const std::pair<int, std::string> texts[] = {{kColumnTitle, object ? object->m_name : std::string()},
                                                 {kColumnInfo, object ? object->m_info : std::string()}};
    for (const auto& [col, text] : texts) {
        CUGCell cell;
        cell.SetText(text.c_str());
        cell.SetReadOnly(object ? FALSE : TRUE);
        cell.SetHintId(col == kColumnTitle ? IDS_HINT_SCAN_TITLE : IDS_HINT_SCAN_INFO);
        store(col, cell);
    }
}

BOOL CScanListGrid::ChooseEntry(CString& path, CString& kind) {
    CScanListEntry dialog(this);
    dialog.m_path = path;
    dialog.m_kind = kind;
    dialog.m_groupsOnly = m_groupsOnly;
    if (dialog.DoModal() != IDOK) return FALSE;
    // The caller's strings are written only after OK, so a cancelled dialog leaves them unchanged.
    path = dialog.m_path;
    kind = dialog.m_kind;
    return TRUE;
}

// The order matters: scanning stops before the old file is released, and resumes only once the
// entry holds its final content, whether the new file was read or not.
BOOL CScanListGrid::ReplaceEntry(long row, const std::string& path) {
    Slot* entry = EntryAt(row);
    if (!entry) return FALSE;
    CRadioFrame* frame = RadioFrame();
    if (frame) {
        frame->OnPauseScanning();
        frame->StopEngine();
        frame->m_busy = 255;
    }
    // Copied because EmptyEntry clears m_path, and the name is needed again if the new file fails.
    const std::string previous = entry->m_path;
    if (auto* document = RosterDocument(); document && !previous.empty())
        document->ShareClose(previous.c_str());
    EmptyEntry(*entry);
    BOOL replaced = TRUE;
    // OrganizeFile may answer with another path than the one chosen; the entry loads and remembers
    // the one it answers.
    const std::string placed = CScanApp::GetScanApp() ? CScanApp::GetScanApp()->OrganizeFile(path) : path;
    // An empty path skips the load, so the entry stays empty and this counts as a successful
    // replacement.
    if (!path.empty() && !LoadEntryFile(*entry, placed)) {
        MessageBeep(MB_ICONINFORMATION);
        MessageBox("The file you selected may be in use, or can not be read. Please select another file.",
                   "File Not Available", MB_ICONWARNING);
        // The entry keeps the file it had (empty when that cannot be read again either), and
        // the radio goes on scanning it.
        if (!previous.empty()) LoadEntryFile(*entry, previous);
        replaced = FALSE;
    }
    ShowRow(row, *entry);
    RedrawRow(row);
    if (replaced) MarkModified();
    if (frame) {
        // Set before scanning resumes, and only for a real change: after a failed choice the
        // document is not marked as modified either.
        if (replaced) frame->m_stallFlag = 255;
        frame->OnResumeScanning();
        frame->m_busy = 0;
        frame->m_stallTick = GetTickCount();
    } else if (auto* tool = dynamic_cast<CDeviceFrame*>(GetParentFrame()); tool && replaced) {
        // A tool window scanning the list (the traffic analyzer) builds its program again.
        tool->m_stallFlag = 255;
        tool->SendMessage(WM_COMMAND, ID_RESUME_SCANNING);
    }
    return replaced;
}

int CScanListGrid::OnCellTypeNotify(long, int col, long row, long msg, LONG_PTR param) {
    Slot* entry = EntryAt(row);
    if (!entry) return 1;
    switch (col) {
    case kColumnType: {
        if (msg != GRID_NOTIFY_BUTTON_CLICK) return 1;
        // Both texts come from the row itself, and copies are kept for comparison. OK without a
        // change then returns early, without stopping the radio or loading the file again.
        CString path = QuickGetText(kColumnFile, row);
        CString kind = QuickGetText(kColumnType, row);
        const CString oldPath = path, oldKind = kind;
        if (!ChooseEntry(path, kind)) return 0;
        if (path == oldPath && kind == oldKind) return 0;
        return ReplaceEntry(row, std::string(path));
    }
    case kColumnLog: {
        CUGCell cell;
        GetCell(col, row, &cell);
        // The state is taken from the cell and not flipped here, so a repeated notification cannot
        // reverse it. On is stored as 255 but shown as 1 in the cell.
        entry->m_log = cell.GetNumber() != 0 ? 255 : 0;
        cell.SetLabelText(entry->m_log ? "On" : "Off");
        SetCell(col, row, &cell);
        RedrawCell(col, row);
        MarkModified();
        return 1;
    }
    case kColumnAudio: {
        if (msg != GRID_NOTIFY_DROPLIST_SELECT) return 1;
        const CString* chosen = reinterpret_cast<const CString*>(param);
        const char first = chosen && !chosen->empty() ? (*chosen)[0] : '\0';
        // "All" gives 2 and "Record Field" gives 1. Anything else, including a missing or empty
        // text, gives 0, which is "None".
        entry->m_audio = first == 'A' ? 2 : first == 'R' ? 1 : 0;
        MarkModified();
        return 1;
    }
    case kColumnFile: {
        if (msg != GRID_NOTIFY_BUTTON_CLICK || !entry->m_object) return 1;
        const uint32_t type = entry->m_object->Type();
        // Only groups and ranges have an editor here. Another object, such as a channel, gets id
        // 0, and the click opens nothing.
        const UINT templateId = type == OBJECT_TYPE_GROUP   ? kGroupEditorTemplate
                                : type == OBJECT_TYPE_RANGE ? kRangeEditorTemplate
                                                            : 0;
        auto* app = dynamic_cast<CVeltrimApp*>(AfxGetApp());
        // The group editor's template may not be in the program yet: its button then opens nothing.
        if (CMultiDocTemplate* docTemplate = templateId && app ? app->DocTemplate(templateId) : nullptr)
            docTemplate->OpenDocumentFile(("\\[]\\" + entry->m_path).c_str(), TRUE);
        return 1;
    }
    default:
        return 1;
    }
}

// Typed text goes straight into the object in memory. No file is written here; the roster document
// is only marked as modified.
int CScanListGrid::OnEditFinish(int col, long row, QWidget*, CString& text, BOOL cancelled) {
    if (cancelled) return 1;
    if (col == kColumnType || col == kColumnFile) return 0; // button texts are the grid's own
    Slot* entry = EntryAt(row);
    if (!entry || !entry->m_file || !entry->m_object) return 1;
    if (col == kColumnTitle)
        entry->m_object->m_name = std::string(text);
    else if (col == kColumnInfo)
        entry->m_object->m_info = std::string(text);
    else
        return 1;
    MarkModified();
    return 1;
}

// Left empty so that a click on a row's number does not run the base class's own handling.
void CScanListGrid::OnSH_LClicked(int, long, int, RECT*, POINT*, BOOL) {}
