/*
 * Binds the edit commands of the object tab to the grid it shows. Creation finds the parent frame,
 * and the first update then loads the grid from that frame: its current object, the radio held by
 * its tree, and the view's own document. After that the message map passes copy, cut, clear, find,
 * replace, selection and colour commands on to the grid. The band fill works on the frame's
 * current object instead and then has the grid redraw it.
 */
#include "mfc/precompiled.h"

#include "group_editor/ege_object_view.h"

#include "group_editor/ege_frame.h"
#include "group_editor/ege_tree_view.h"

#include "dravik/ui/object_doc.h"

IMPLEMENT_DYNCREATE(CEGEObjectView, CObjectGridView)

namespace {

constexpr UINT kEditClearSelected = 57632;
constexpr UINT kEditClearAll = 57633;
constexpr UINT kEditCopy = 57634;
constexpr UINT kEditCut = 57635;
constexpr UINT kEditFindText = 57636;
constexpr UINT kEditPaste = 57637;
constexpr UINT kEditReplace = 57641;
constexpr UINT kEditSelectAll = 57642;
constexpr UINT kFind = 27142;
constexpr UINT kDeselectAll = 27148;
constexpr UINT kColourFirst = 27051; // "Black" .. "Orange"
constexpr UINT kColourLast = 27058;
// Both ids lead to the empty OnIgnored: their map entries end the routing here, so no later
// command target gets them.
constexpr UINT kLockOutMap = 27186;
constexpr UINT kTakenAndIgnored = 27166;

} // namespace

BEGIN_MESSAGE_MAP(CEGEObjectView, CObjectGridView)
ON_WM_CREATE()
ON_COMMAND(kEditCopy, OnEditCopy)
ON_COMMAND(kEditCut, OnEditCut)
ON_COMMAND(kEditPaste, OnEditPaste)
ON_COMMAND(kEditClearSelected, OnEditClearSelected)
ON_COMMAND(kEditClearAll, OnEditClearAll)
ON_COMMAND(kEditFindText, OnEditFind)
ON_COMMAND(kFind, OnEditFind)
ON_COMMAND(kEditReplace, OnEditReplace)
ON_COMMAND(kEditSelectAll, OnEditSelectAll)
ON_COMMAND(kDeselectAll, OnDeselectAll)
ON_COMMAND_RANGE(kColourFirst, kColourLast, OnChangeColor)
ON_COMMAND(ID_GROUP_FILL_FROM_BAND_TABLE, OnFillFromBandTable)
ON_COMMAND(kLockOutMap, OnIgnored)
ON_COMMAND(kTakenAndIgnored, OnIgnored)
END_MESSAGE_MAP()

CEGEObjectView::CEGEObjectView() = default;
CEGEObjectView::~CEGEObjectView() = default;

int CEGEObjectView::OnCreate(LPCREATESTRUCT cs) {
    if (CObjectGridView::OnCreate(cs) == -1) return -1;
    // Has to be set before OnInitialUpdate reads it. It stays null under another kind of frame, so
    // each use tests it.
    m_frame = dynamic_cast<CEGEFrame*>(GetParentFrame());
    return 0;
}

void CEGEObjectView::OnInitialUpdate() {
    CObjectGridView::OnInitialUpdate();
    Object* shown = m_frame ? m_frame->m_currentObject : nullptr;
    const Radio* radio = m_frame && m_frame->m_treeView ? m_frame->m_treeView->m_radio.get() : nullptr;
    m_grid.LoadObject(shown, radio, dynamic_cast<CObjectDoc*>(GetDocument()));
}

// ---- Editing ----

void CEGEObjectView::OnEditCopy() {
    m_grid.OnEditCopy(0);
}
void CEGEObjectView::OnEditCut() {
    m_grid.OnEditCopy(1);
}
void CEGEObjectView::OnEditClearSelected() {
    m_grid.OnEditClearSelected();
}
void CEGEObjectView::OnEditClearAll() {
    m_grid.OnEditClearAll();
}
void CEGEObjectView::OnEditFind() {
    m_grid.OnEditFind();
}
void CEGEObjectView::OnEditReplace() {
    m_grid.OnEditReplace();
}
void CEGEObjectView::OnEditSelectAll() {
    m_grid.OnEditSelectAll();
}
void CEGEObjectView::OnDeselectAll() {
    m_grid.ClearSelections();
    m_grid.RedrawAll();
}
void CEGEObjectView::OnChangeColor(UINT id) {
    // The offset from the first id is the colour number: 27051 gives 0, 27058 gives 7. The ids
    // must stay contiguous.
    m_grid.OnEditChangeColor(int(id - kColourFirst));
}

// ---- Band table ----

void CEGEObjectView::OnFillFromBandTable() {
    Object* object = m_frame ? m_frame->m_currentObject : nullptr;
    // Negative means the object cannot take a band, zero that there is nothing to redraw.
    const int filled = FillFromBandTable(object);
    if (filled < 0) {
        // A group, bank or user ID has no tuning record to take the band.
        MessageBeep(MB_ICONINFORMATION);
        return;
    }
    if (filled == 0) return;
    m_grid.RedrawObject(object);
    Invalidate(TRUE);
}
