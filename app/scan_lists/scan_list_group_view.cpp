/*
 * Keeps a radio's scan list down to one group, held in the roster's first entry, and shows that
 * group in the radio's channel grid. OnInitialUpdate settles which group that is; SelectFile and
 * NewFile go through ChooseFile to OpenFile, which puts another file into the same entry. FillView
 * then builds a fresh grid from the entry's object. The first fill waits in m_pendingFill for a
 * posted message, so code that needs the rows asks GroupGrid(), which does a waiting fill first.
 * UpdateEntry stores a received record into the group and brings its row into view.
 */
#include "mfc/precompiled.h"

#include "scan_lists/scan_list_group_view.h"

#include "scan_lists/ez_search_view.h"
#include "scan_lists/scan_list_roster_view.h"

#include "radio/RadioFrame.h"
#include "shell/rig.h"

#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "dravik/ui/object_doc.h"
#include "engine/scan_api.h"
#include "grid/object_grid.h"
#include "mfc/file_dialog.h"
#include "mfc/win_app.h"
#include "win/dialogs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

IMPLEMENT_DYNCREATE(CScanListGroupView, CScanListView)

namespace {
// The view's own message: the fill its initial update left to the queue.
constexpr UINT kGroupViewFillMessage = WM_APP + 0x0C1;
} // namespace

BEGIN_MESSAGE_MAP(CScanListGroupView, CScanListView)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_CLOSE()
ON_COMMAND(ID_EDIT_CUT, CutSelection)
ON_COMMAND(ID_EDIT_COPY, CopySelection)
ON_COMMAND(ID_EDIT_PASTE, PasteSelection)
ON_MESSAGE(kGroupViewFillMessage, OnPendingFill)
END_MESSAGE_MAP()

namespace {

constexpr const char* kConversionQuestion =
    "This group is associated with a different type of radio than currently in use. Press OK to convert to "
    "the new radio type or cancel to abort.\n\nNOTE: some data may be lost in the conversion process.";

// This and RelativePath hand the path back unchanged when there is no application object to
// resolve it against.
std::string DocPath(const std::string& path) {
    return CScanApp::GetScanApp() ? CScanApp::GetScanApp()->MakeDocPath(path) : path;
}

std::string RelativePath(const std::string& path) {
    return CScanApp::GetScanApp() ? CScanApp::GetScanApp()->RemoveDocPath(path) : path;
}

// The slot itself stays in the roster, so later entries keep their indexes. Name and info are left
// alone; a caller that wants them gone clears them itself.
void ScanListGroupViewEmptyEntry(Slot& entry) {
    entry.Release();
    entry.m_path.clear();
    entry.m_typeCode = 0;
}

// The group file the list's first group entry named before EZ Search turned the entries into
// ranges, from the copy of the list it kept; "" when there is none.
std::string GroupBeforeEzSearch(const std::string& listPath) {
    if (listPath.empty()) return {};
    const std::string copy = EzSearchListCopy(listPath);
    if (!std::filesystem::exists(copy)) return {};
    File kept(copy, FILE_MODE_READ, OBJECT_TYPE_ROSTER);
    // The copy is opened just to be looked at, so it is abandoned before its object is read.
    kept.abandon();
    auto* roster = dynamic_cast<Roster*>(kept.GetObject());
    if (!roster) return {};
    // The first group entry with a path decides. If its file is gone the answer is "", even when a
    // later entry names a group that still exists.
    for (Object* child : roster->List())
        if (auto* entry = dynamic_cast<Slot*>(child);
            entry && entry->m_typeCode == OBJECT_TYPE_GROUP && !entry->m_path.empty())
            return std::filesystem::exists(DocPath(entry->m_path)) ? DocPath(entry->m_path) : std::string();
    return {};
}

} // namespace

CScanListGroupView::CScanListGroupView() = default;
CScanListGroupView::~CScanListGroupView() = default;

int CScanListGroupView::OnCreate(LPCREATESTRUCT cs) {
    // Returning -1 here makes the creation of the window fail.
    if (CView::OnCreate(cs) == -1) return -1;
    if (CWinApp* app = AfxGetApp()) {
        const HICON icon = app->LoadIcon(IDI_SCAN_LIST_ROSTER);
        SetIcon(icon, TRUE);
        SetIcon(icon, FALSE);
    }
    return 0;
}

void CScanListGroupView::OnSize(UINT type, int cx, int cy) {
    CView::OnSize(type, cx, cy);
    // Sizes also arrive while the first fill is still queued and no grid exists. Nothing is lost
    // then, because FillView takes the client area as it is at that moment.
    if (m_pGroupGrid && m_pGroupGrid->m_hWnd) m_pGroupGrid->MoveWindow(0, 0, cx, cy, TRUE);
}

// Null when there is no roster, when the roster is empty, or when its first object is not a Slot.
// The entry is looked up on each call, not kept in the view.
Slot* CScanListGroupView::FirstEntry() const {
    auto* document = dynamic_cast<CRosterDoc*>(GetDocument());
    Roster* roster = document ? document->GetRoster() : nullptr;
    if (!roster || roster->List().empty()) return nullptr;
    return dynamic_cast<Slot*>(roster->List().front());
}

// Tries the sources of a group in turn, each one when those before it gave none: the entry's own
// file, the document's path, the list EZ Search kept, and last the group named after the radio.
// The order matters, since each SelectFile that succeeds replaces the entry.
void CScanListGroupView::OnInitialUpdate() {
    auto* document = dynamic_cast<CRosterDoc*>(GetDocument());
    Roster* roster = document ? document->GetRoster() : nullptr;
    if (!roster) {
        CView::OnInitialUpdate();
        return;
    }
    // A roster without entries gets its first one instead of a read past its list.
    if (roster->List().empty()) roster->AddObject(new Slot);
    Slot* first = FirstEntry();
    if (first->m_enabled && !first->m_object && !first->m_path.empty())
        if (const int status = first->Load(0); status != FILE_OK)
            // Told before the window resumes scanning on what replaces it below.
            ReportFileFailure("Cannot open", first->m_path, status,
                              "\n\nThe file is left as it is; the scan list goes on without it.");
    // Captures `first` by reference, so each later call tests the slot the pointer names by then,
    // after SelectFile and a new FirstEntry().
    auto holdsGroup = [&] { return first->m_object && first->m_object->Type() == OBJECT_TYPE_GROUP; };
    if (!holdsGroup()) {
        // Succeeds when the document's path holds a group. ChooseFile refuses another kind of file
        // and leaves the entry as it was; an empty path is refused too, without a dialog, because
        // c_str() is not null.
        SelectFile(document->GetPathName().c_str());
        if (auto* frame = dynamic_cast<CRadioFrame*>(GetParentFrame())) {
            frame->m_stallFlag = 255;
            frame->PostMessage(WM_COMMAND, 27038, 0);
        }
        first = FirstEntry();
    }
    // Back from EZ Search, whose ranges took the place of the list's entries: the group the list
    // named before, as the copy EZ Search kept of it says.
    if (!holdsGroup())
        if (const std::string before = GroupBeforeEzSearch(std::string(document->GetPathName()));
            !before.empty()) {
            SelectFile(before.c_str());
            first = FirstEntry();
        }
    // What is left here is no group. It is emptied so that the next test, which asks just whether
    // the entry has an object, can let the radio's own group in.
    if (!holdsGroup()) {
        ScanListGroupViewEmptyEntry(*first);
        document->SetModifiedFlag(TRUE);
    }
    if (!first->m_object && m_pRig) {
        // The radio's own group, made beside its scan list when missing.
        SelectFile(DocPath(m_pRig->FileStem() + ".qwg").c_str());
        first = FirstEntry();
        document->SetModifiedFlag(TRUE);
    }
    // The same four values OpenFile sets, given here to an entry that came with the list and did
    // not pass through OpenFile. Keep both places in step.
    first->m_log = 255;
    first->m_audio = 1;
    first->m_third = 255;
    first->m_enabled = 255;
    const std::string path = first->m_path;
    // The view works with the first entry alone, so the loaded ones behind it are emptied, name
    // and info included. Entries that are not loaded are passed over and do not mark the document
    // modified.
    for (std::size_t index = 1; index < roster->List().size(); ++index) {
        auto* entry = dynamic_cast<Slot*>(roster->List()[index]);
        if (!entry || !entry->m_loaded) continue;
        ScanListGroupViewEmptyEntry(*entry);
        entry->m_name.clear();
        entry->m_info.clear();
        document->SetModifiedFlag(TRUE);
    }
    CView::OnInitialUpdate();
    auto* group = dynamic_cast<Group*>(first->m_object);
    // Unlike ChooseFile, this converts for a radio with any flags, asks nothing and saves nothing
    // at this point: it just marks the document modified. It has to come before the queued fill,
    // which shows the group as converted.
    if (group && m_pRadio && group->m_radioType != m_pRadio->type) {
        group->m_radioType = m_pRadio->type;
        m_pRadio->NormalizeGroup(group);
        document->SetModifiedFlag(TRUE);
    }
    // Tens of thousands of rows take a while: the window shows, and its radio starts
    // connecting, first.
    m_pendingFill = path;
    PostMessage(kGroupViewFillMessage, 0, 0);
    // Marks the document as shown in a group view until OnClose takes the mark back. The early
    // return for a missing roster leaves it unset.
    document->m_groupView = 255;
}

// If something asked for the grid before this message arrived, m_pendingFill is already empty and
// the message does nothing more.
LRESULT CScanListGroupView::OnPendingFill(WPARAM, LPARAM) {
    GroupGrid();
    return 0;
}

CObjectGrid* CScanListGroupView::GroupGrid() {
    if (m_pendingFill) {
        // FillView takes its path by reference and resets the optional at once; passing
        // *m_pendingFill itself would leave it a dead string by the time the headings are written.
        const std::string path = *m_pendingFill; // FillView forgets the pending one
        FillView(path);
    }
    return m_pGroupGrid.get();
}

void CScanListGroupView::OnClose() {
    // Done before the base call, since the default handling of WM_CLOSE destroys the window.
    if (auto* document = dynamic_cast<CRosterDoc*>(GetDocument())) document->m_groupView = 0;
    CView::OnClose();
}

void CScanListGroupView::OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) {
    auto* document = dynamic_cast<CObjectDoc*>(GetDocument());
    if (hint == kHintSlotFile && document)
        if (auto* entry = dynamic_cast<Slot*>(document->HintObject())) {
            // A fill still queued heads its sheets with the path it was queued with: it takes
            // the new one, or the rows of one file would come up under the other's name.
            if (m_pendingFill) m_pendingFill = entry->m_path;
            SetSheetHeading(entry->m_path);
        }
    // This case returns early: the refill already shows everything anew, so no single object needs
    // redrawing. FillView also drops a fill still waiting, so the rows are not built twice.
    if (hint == kHintEntryReread && document && document->HintObject() == FirstEntry()) {
        // Another window saved the scanned group: the grid shows the file as it is now (its old
        // objects are gone), and the next resume scans it.
        FillView(FirstEntry()->m_path);
        if (auto* frame = dynamic_cast<CDeviceFrame*>(GetParentFrame())) frame->m_stallFlag = 255;
        CView::OnUpdate(sender, hint, hintObject);
        return;
    }
    // An object another window changed (renamed, locked out, retuned) is shown as it is now;
    // the grid keeps what it showed when it was filled.
    if (document && document->HintObject()) RefreshObject(document->HintObject());
    CView::OnUpdate(sender, hint, hintObject);
}

// Writes to whichever sheet is current, so FillView makes each sheet current in turn before
// calling it. A file a.qwg on a radio of model M gives "File name: a.qwg [M]"; without a radio the
// brackets are empty.
void CScanListGroupView::SetSheetHeading(const std::string& path) {
    if (!m_pGroupGrid) return;
    const std::string model = m_pRadio ? m_pRadio->modelName : std::string();
    // The name as the file system has it: an upper-cased name names no file on Linux.
    const std::string text = "File name: " + RelativePath(path) + " [" + model + "]";
    CObjectGrid& grid = *m_pGroupGrid;
    grid.SetTH_NumberRows(2);
    grid.SetTH_Height(2 * 20);
    // Heading rows count upwards from -1, so -2 is the upper of the two. Joining it across all
    // columns gives the file name the full width and leaves row -1 to the column titles.
    grid.JoinCells(0, -2, grid.GetNumberCols() - 1, -2);
    CUGCell cell;
    // The cell is read as a copy, changed and put back; without the SetCell below the sheet would
    // keep its old heading.
    grid.GetCell(0, -2, &cell);
    cell.SetAlignment(GRID_ALIGN_LEFT);
    cell.SetFont(grid.GetRegularFont());
    cell.SetTextColor(RGB(0, 0, 255));
    cell.SetText(text.c_str());
    grid.SetCell(0, -2, &cell);
    grid.RedrawAll();
}

void CScanListGroupView::FillView(const std::string& path) {
    m_pendingFill.reset();
    // The old grid goes first: its rows may stand for objects that OpenFile or a reread has
    // already released, and the new grid takes the same child id.
    m_pGroupGrid.reset();
    Slot* first = FirstEntry();
    m_pGroupGrid = CObjectGrid::CreateChannelGrid(m_pRadio);
    // On this return and on the failed creation below the view is left without a grid and with no
    // fill waiting. GroupGrid() then gives null until another FillView, which is why its callers
    // test it.
    if (!m_pGroupGrid) return;
    CRect client;
    GetClientRect(&client);
    if (!m_pGroupGrid->CreateGrid(WS_CHILD | WS_VISIBLE, client, this, kScanListGridId)) {
        m_pGroupGrid.reset();
        return;
    }
    m_pGroupGrid->LoadObject(first ? first->m_object : nullptr, m_pRadio,
                             dynamic_cast<CObjectDoc*>(GetDocument()));
    // The loop has to change the current sheet to head each one, so the sheet the grid came up
    // with is remembered and restored.
    const int current = m_pGroupGrid->GetSheetNumber();
    for (int sheet = 0; sheet < m_pGroupGrid->GetNumberSheets(); ++sheet) {
        m_pGroupGrid->SetSheetNumber(sheet, FALSE);
        SetSheetHeading(path);
    }
    m_pGroupGrid->SetSheetNumber(current);
    // The channels are what the operator scans: their sheet comes up first.
    for (int sheet = 0; sheet < m_pGroupGrid->GetNumberSheets(); ++sheet)
        if (m_pGroupGrid->SheetObjectType(sheet) == OBJECT_TYPE_CHAN) {
            m_pGroupGrid->SetSheetNumber(sheet);
            // Sheets and tabs share their index, but a grid may have fewer tabs than sheets. With
            // one sheet and no tabs, 0 > 0 is false and no tab is set.
            if (m_pGroupGrid->GetNumberTabs() > sheet) m_pGroupGrid->SetCurrentTab(sheet);
            break;
        }
}

void CScanListGroupView::OnDraw(CDC* dc) {
    // On screen the grid is a child window that paints itself, so the view draws just for the
    // printer.
    if (m_bPrinting && GroupGrid()) m_pGroupGrid->PrintPage(dc, m_printPage);
}

void CScanListGroupView::OnBeginPrinting(CDC* dc, CPrintInfo* info) {
    if (GroupGrid()) BeginGridPrinting(*m_pGroupGrid, dc, info);
}

void CScanListGroupView::LocateObject(Object* object) {
    if (GroupGrid()) m_pGroupGrid->SelectObject(0, object);
}

void CScanListGroupView::RefreshObject(Object* object) {
    // Uses the grid directly and does not force a waiting fill: with no grid there is nothing
    // stale on screen, and the fill will read the object as it is by then.
    if (m_pGroupGrid) m_pGroupGrid->RedrawObject(object);
}

void CScanListGroupView::CutSelection() {
    // The argument tells cutting (1) from plain copying (0).
    if (GroupGrid()) m_pGroupGrid->OnEditCopy(1);
}

void CScanListGroupView::CopySelection() {
    if (GroupGrid()) m_pGroupGrid->OnEditCopy(0);
}

void CScanListGroupView::PasteSelection() {
    if (GroupGrid()) m_pGroupGrid->OnEditPaste();
}

void CScanListGroupView::OpenFile(CString path) {
    auto* document = dynamic_cast<CRosterDoc*>(GetDocument());
    if (!document) return;
    if (document->GetRoster() && document->GetRoster()->List().empty())
        document->GetRoster()->AddObject(new Slot);
    Slot* first = FirstEntry();
    if (!first) return;
    document->ShareClose(nullptr);
    // The old object is released while the entry still has its old path and type; these are
    // replaced afterwards, and Load then reads by the new ones.
    first->Release();
    first->m_typeCode = OBJECT_TYPE_GROUP;
    first->m_path = std::string(path);
    first->m_log = 255;
    first->m_audio = 1;
    first->m_third = 255;
    first->m_enabled = 255;
    first->Load(0);
    document->SetModifiedFlag(TRUE);
    FillView(first->m_path);
}

std::string CScanListGroupView::ChooseGroupFile(bool newFile) {
    const std::string pattern = DocPath("*.qwg");
    // TRUE makes this an Open dialog, FALSE a Save As dialog. The overwrite prompt belongs to Save
    // As, the create prompt to Open; a name that does not exist yet is acceptable because
    // ChooseFile creates the file.
    CFileDialog dialog(newFile ? FALSE : TRUE, "qwg", pattern.c_str(),
                       OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_CREATEPROMPT,
                       "Scan groups (*.qwg)|*.qwg||", this);
    dialog.m_ofn.lpstrTitle = newFile ? "Select New Scan List Group Name" : "Select Group";
    if (dialog.DoModal() != IDOK) return std::string();
    return std::string(dialog.GetPathName());
}

int CScanListGroupView::AskConversion(const std::string& caption) {
    return MessageBox(kConversionQuestion, caption.c_str(), MB_OKCANCEL | MB_ICONERROR);
}

// Needs a radio, since the radio constructs the empty group with a layout of its own. Returns true
// just when the file was saved, so ChooseFile does not go on to open a file that failed to be
// written.
bool CScanListGroupView::CreateGroupFile(const std::string& path) {
    if (!m_pRadio) return false;
    Group* group = m_pRadio->ConstructEmptyGroup(1);
    if (!group) return false;
    group->m_radioType = m_pRadio->type;
    group->m_name = "Scan List Group for " + m_pRadio->modelName + ".";
    const std::string product = CScanApp::GetScanApp() ? CScanApp::GetScanApp()->ApplicationLabel() : "";
    group->m_info = "Created by " + product + ".";
    if (!group->List().empty()) {
        const std::time_t now = std::time_t(scan_get_time(nullptr));
        char when[128] = "";
        // If the local time cannot be had, `when` stays empty and the name is just "Created ".
        if (const std::tm* local = std::localtime(&now))
            std::strftime(when, sizeof when, "%A, %B %d, %Y %H:%M:%S %z.", local);
        group->List().front()->m_name = std::string("Created ") + when;
    }
    File file;
    file.m_path = path;
    file.SetObject(group);
    return SaveAndReport(file) == FILE_OK;
}

// A null preset asks the operator; an empty one counts as cancelled. FALSE means OpenFile was not
// reached and the list's entry is unchanged.
BOOL CScanListGroupView::ChooseFile(const char* preset, bool newFile) {
    // Chosen paths keep their case: file names on this system are case-sensitive.
    std::string path = preset ? std::string(preset) : ChooseGroupFile(newFile);
    if (path.empty()) return FALSE;
    path = DocPath(path);
    if (!std::filesystem::exists(path) && !CreateGroupFile(path)) return FALSE;
    {
        // The inner block ends this File before OpenFile loads the same path into the entry. The
        // ways out that leave the group as it was abandon it first.
        File file(path, 0);
        Object* object = file.GetObject();
        auto* group = dynamic_cast<Group*>(object);
        if (!object || object->Type() != OBJECT_TYPE_GROUP || !group) {
            file.abandon();
            return FALSE;
        }
        // The question is asked just for radios with one of these flags. For other radios a group
        // of another type passes through to OpenFile unconverted.
        if (m_pRadio && (m_pRadio->flags & (RADIO_FLAG_BROWSE_ONLY | RADIO_FLAG_BROWSE_ONLY_2)) &&
            group->m_radioType != m_pRadio->type) {
            if (AskConversion(RelativePath(path)) != IDOK) {
                file.abandon();
                return FALSE;
            }
            group->m_radioType = m_pRadio->type;
            m_pRadio->NormalizeGroup(group);
            file.SetModified();
            // Not converted, the radio could not take the group: the list keeps what it had.
            if (SaveAndReport(file) != FILE_OK) return FALSE;
        } else {
            file.abandon();
        }
    }
    OpenFile(path);
    return TRUE;
}

BOOL CScanListGroupView::SelectFile(const char* path) {
    return ChooseFile(path, false);
}

BOOL CScanListGroupView::NewFile() {
    return ChooseFile(nullptr, true);
}

void CScanListGroupView::ShowOnSheets(Object* object, std::initializer_list<uint32_t> types) {
    if (!GroupGrid() || !object) return;
    for (int sheet = 0; sheet < m_pGroupGrid->GetNumberSheets(); ++sheet) {
        const uint32_t type = m_pGroupGrid->SheetObjectType(sheet);
        if (std::find(types.begin(), types.end(), type) == types.end()) continue;
        // ObjectRow counts from 1 and gives 0 when the sheet has no row for the object, while the
        // grid's rows count from 0: an answer of 5 means row 4. If several sheets match, the last
        // one stays in front.
        const long row = m_pGroupGrid->ObjectRow(sheet, object);
        if (row == 0) continue;
        m_pGroupGrid->SetSheetNumber(sheet);
        m_pGroupGrid->RedrawRow(row - 1);
        m_pGroupGrid->GotoRow(row - 1);
    }
}

BOOL CScanListGroupView::UpdateEntry(const scan_vfo_record* record, CString tag, BYTE storeAsNew) {
    if (!record) return FALSE;
    // A tag of 0 names no stored channel that could be updated, so the record is treated as new.
    if (record->channel_tag == 0) storeAsNew = 255;
    if (CScanListView::UpdateEntry(record, tag, storeAsNew)) {
        auto* document = GetObjectDocument();
        ShowOnSheets(
            FindScanListObject(document ? document->GetRoot() : nullptr, uint32_t(record->channel_tag)),
            {OBJECT_TYPE_CHAN, OBJECT_TYPE_RANGE});
        return TRUE;
    }
    // The base class did not store the record. From here it goes into the first free channel of
    // the group, and FALSE comes back when there is none.
    Slot* first = FirstEntry();
    if (!first || first->m_loaded != 255 || first->m_typeCode != OBJECT_TYPE_GROUP || !first->m_object)
        return FALSE;
    for (Object* bank : first->m_object->List())
        for (Object* child : bank->List()) {
            auto* channel = dynamic_cast<Chan*>(child);
            // Frequency 0 marks a free channel. With channels at 155000000, 0 and 0, the second
            // takes the record and the third stays free for the next one.
            if (!channel || channel->Frequency() != 0) continue;
            scan_vfo_record stored = *record;
            // The copy carries the id of the channel it goes into, not the caller's tag, so the
            // channel keeps its identity and can be found by that id later.
            stored.channel_tag = int32_t(channel->m_id);
            channel->SetParm(&stored);
            if (!tag.empty()) {
                channel->m_name = std::string(tag);
            } else {
                char text[17];
                // The name is exactly 16 characters, padded or cut: "ABC" gets 13 spaces behind
                // it. strnlen is needed because info_text may fill its 16 bytes without a
                // terminator.
                std::snprintf(text, sizeof text, "%-16.16s",
                              std::string(record->info_text, strnlen(record->info_text, 16)).c_str());
                channel->m_name = text;
            }
            // The stored channel is part of the list now: it must be saved with it.
            if (CObjectDoc* document = GetObjectDocument()) document->SetModifiedFlag(TRUE);
            ShowOnSheets(channel, {OBJECT_TYPE_CHAN});
            return TRUE;
        }
    return FALSE;
}
