/*
 * Turns the radio window's pane calls into virtual list operations and gives those operations
 * neutral defaults. A derived view changes what a call does by overriding the operation behind it,
 * while the forwarding stays here. UpdateEntry is the one operation with a working body: it finds
 * the object by id below the document's root, hands it the record and marks the document modified.
 * For printing, BeginGridPrinting sets the page count and the flag, OnPrint records the current
 * page, and OnEndPrinting clears the flag.
 */
#include "mfc/precompiled.h"

#include "scan_lists/scan_list_view.h"

#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/object.h"
#include "dravik/ui/object_doc.h"
#include "grid/grid.h"
#include "mfc/print_info.h"

IMPLEMENT_DYNCREATE(CScanListView, CView)

BEGIN_MESSAGE_MAP(CScanListView, CView)
ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_PREVIEW, OnFilePrintPreview)
END_MESSAGE_MAP()

CScanListView::CScanListView() = default;
CScanListView::~CScanListView() = default;

void CScanListView::LocateObject(Object*) {}
void CScanListView::RefreshObject(Object*) {}
void CScanListView::ReloadView() {}
void CScanListView::OpenFile(CString) {}
BOOL CScanListView::NewFile() {
    return TRUE;
}
BOOL CScanListView::SelectFile(const char*) {
    return FALSE;
}
void CScanListView::CutSelection() {}
void CScanListView::CopySelection() {}
void CScanListView::PasteSelection() {}
void CScanListView::InsertRowBefore() {}
void CScanListView::InsertRowAfter() {}

void CScanListView::LearnRig(Rig* rig, Radio* radio) {
    m_pRig = rig;
    m_pRadio = radio;
}

// With the defaults above, asking for a new file answers 1 and asking for an existing one answers
// 0.
int CScanListView::ChooseListFile(bool newFile) {
    return newFile ? NewFile() : SelectFile(nullptr);
}

void CScanListView::ShowListAgain() {
    ReloadView();
}

void CScanListView::EditRows(UINT command) {
    switch (command) {
    case ID_EDIT_CUT:
        CutSelection();
        break;
    case ID_EDIT_COPY:
        CopySelection();
        break;
    case ID_EDIT_PASTE:
        PasteSelection();
        break;
    // The two insert ids run against their numbers: 27138 inserts before the row, 27137 after it.
    case 27138:
        InsertRowBefore();
        break;
    case 27137:
        InsertRowAfter();
        break;
    default:
        break;
    }
}

void CScanListView::StoreTunedChannel(const scan_vfo_record* vfo, const char* tag, BYTE storeAsNew) {
    // A null tag becomes an empty string, which the base UpdateEntry takes as "keep the present
    // name". The result is dropped, so the caller isn't told when nothing was stored.
    UpdateEntry(vfo, CString(tag ? tag : ""), storeAsNew);
}

void CScanListView::OpenListFile(const std::string& path) {
    OpenFile(CString(path));
}

void CScanListView::ShowObject(Object* object) {
    LocateObject(object);
}

// Also null when the attached document is of another class, so callers must test the result.
CObjectDoc* CScanListView::GetObjectDocument() const {
    return dynamic_cast<CObjectDoc*>(GetDocument());
}

Object* FindScanListObject(Object* root, uint32_t id) {
    if (!root) return nullptr;
    if (auto* roster = dynamic_cast<Roster*>(root)) return roster->TagToObject(id);
    return root->Locate(id);
}

BOOL CScanListView::UpdateEntry(const scan_vfo_record* record, CString tag, BYTE storeAsNew) {
    if (storeAsNew || !record) return FALSE;
    CObjectDoc* document = GetObjectDocument();
    if (!document) return FALSE;
    try {
        Object* object = FindScanListObject(document->GetRoot(), uint32_t(record->channel_tag));
        if (!object || object->m_id != uint32_t(record->channel_tag)) return FALSE;
        switch (object->Type()) {
        case OBJECT_TYPE_CHAN_ALT:
        case OBJECT_TYPE_CHAN:
            // The type code alone doesn't prove the class, so the cast decides; on a mismatch the
            // object is left untouched.
            if (auto* channel = dynamic_cast<Chan*>(object))
                channel->SetParm(record);
            else
                return FALSE;
            break;
        case OBJECT_TYPE_RANGE:
            if (auto* range = dynamic_cast<Range*>(object))
                range->SetParm(record);
            else
                return FALSE;
            break;
        default:
            return FALSE;
        }
        if (!tag.empty()) object->m_name = std::string(tag);
    } catch (...) {
        return FALSE;
    }
    // Reached only when the whole update went through; every refusal and exception returns
    // earlier, without setting the flag.
    document->SetModifiedFlag(TRUE);
    return TRUE;
}

// ---- Printing ----

BOOL CScanListView::OnPreparePrinting(CPrintInfo* info) {
    return DoPreparePrinting(info);
}

void CScanListView::BeginGridPrinting(CGrid& grid, CDC* dc, CPrintInfo* info) {
    const int pages = grid.PrintInit(dc, nullptr, 0, 0, grid.GetNumberCols() - 1, grid.GetNumberRows() - 1);
    // The cell indexes above start at 0, so 8 columns and 40 rows end at 7 and 39. A page count of
    // 0 or less is raised to 1.
    if (info) info->SetMaxPage(UINT(pages > 0 ? pages : 1));
    m_bPrinting = 1;
}

void CScanListView::OnPrint(CDC* dc, CPrintInfo* info) {
    if (info) {
        // Stored before the base call, because CView::OnPrint calls OnDraw, and an override there
        // may need the page and its rectangle.
        m_printRect = info->m_rectDraw;
        m_printPage = int(info->m_nCurPage);
    }
    CView::OnPrint(dc, info);
}

void CScanListView::OnEndPrinting(CDC* dc, CPrintInfo* info) {
    m_bPrinting = 0;
    CView::OnEndPrinting(dc, info);
}

void CScanListView::OnDraw(CDC*) {}
