/*
 * Keeps a tool bar, a button list and a tab container in step with the object a tree shows. The
 * base buttons stand at the front of the list and the shown object's are appended; opening the
 * object's tab then applies the list to the bar. The order therefore matters: close the old tab,
 * add the buttons, open the new one. When the window goes, the layout is saved and the Files tree
 * is released.
 */
#include "mfc/precompiled.h"

#include "profile_editor/object_editor_frame.h"

#include "profile_editor/file_tree_view.h"

#include "dravik/scan_app.h"
#include "mfc/splitter.h"
#include "mfc/view.h"
#include "toolkit/tool_bar.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CObjectEditorFrame, CGenericFrame)

namespace {

// The hide flag of a tool bar button the shown object does not offer.
constexpr DWORD kHideNotOffered = 1;

} // namespace

void CObjectEditorFrame::CreateToolBar(LPCSTR name, LPCSTR title, UINT resourceId,
                                       std::initializer_list<UINT> baseButtons) {
    if (InitCommandBars()) {
        m_toolBar = GetCommandBars()->Add(name, BarPosition::Top);
        if (m_toolBar && m_toolBar->LoadToolBar(resourceId)) {
            m_toolBar->SetTitle(title);
            m_toolBar->EnableCustomizeEntry(FALSE);
        }
    }
    // The list is filled even if the bar could not be made; SetButtons then returns at once.
    m_buttonCount = 0;
    for (UINT id : baseButtons)
        if (m_buttonCount < 32) m_buttonIds[m_buttonCount++] = id;
    m_baseButtonCount = m_buttonCount;
    // After the saved state, which holds the buttons the last shown object offered.
    LoadCommandBars(name);
    SetButtons(m_buttonIds, m_buttonCount);
}

void CObjectEditorFrame::SetButtons(const UINT* ids, int count) {
    if (!m_toolBar) return;
    // The bar holds every button in the one order the lists keep; those not listed are hidden.
    for (int i = 0; i < m_toolBar->GetControlCount(); ++i) {
        CXTPControl* control = m_toolBar->GetControl(i);
        bool listed = false;
        for (int n = 0; n < count; ++n)
            listed = listed || ids[n] == control->GetID();
        control->SetHideFlag(kHideNotOffered, listed ? FALSE : TRUE);
    }
    m_toolBar->Refresh();
}

// Changes the list alone; the bar follows at the next SetButtons. Ids past the 32nd are dropped,
// and a repeated id does no harm because SetButtons tests membership.
void CObjectEditorFrame::AddButtons(const std::vector<UINT>& ids) {
    for (UINT id : ids)
        if (m_buttonCount < 32) m_buttonIds[m_buttonCount++] = id;
}

void CObjectEditorFrame::CloseObjectTabs(std::initializer_list<const CWnd*> fixed) {
    // Walks from the end, because removing a tab shifts those after it: with tab 3 gone, tabs 0 to
    // 2 keep their indexes.
    for (int i = m_tabs.GetViewCount() - 1; i >= 0; --i) {
        const CWnd* view = m_tabs.GetView(i);
        if (std::find(fixed.begin(), fixed.end(), view) == fixed.end()) m_tabs.RemoveViewAt(i, TRUE);
    }
    m_objectTabIndex = -1;
}

CWnd* CObjectEditorFrame::OpenObjectTab(const CRuntimeClass* viewClass, CDocument* document, LPCSTR caption) {
    CCreateContext context;
    context.m_pNewViewClass = viewClass;
    context.m_pCurrentDoc = document;
    context.m_pCurrentFrame = this;
    if (!m_tabs.CreateView(viewClass, &context, caption, -1)) return nullptr;
    // The tab was added at position -1, the end, so the last index is the new one.
    m_objectTabIndex = m_tabs.GetViewCount() - 1;
    CWnd* view = m_tabs.GetView(m_objectTabIndex);
    if (!view) return nullptr;
    // A container that had its own initial update gave the view its one already.
    if (dynamic_cast<CView*>(view) && !m_tabs.initialUpdate) view->SendMessage(WM_INITIALUPDATE, 0, 0);
    SetButtons(m_buttonIds, m_buttonCount);
    m_tabs.SetActiveView(view);
    return view;
}

void CObjectEditorFrame::SaveLayout(CSplitterWnd& splitter, LPCSTR section, LPCSTR key, LPCSTR dockState) {
    if (splitter.m_hWnd) {
        int width = 0, minimum = 0;
        splitter.GetColumnInfo(0, width, minimum);
        CScanApp::GetScanApp()->WriteProfileInt(section, key, width);
    }
    SaveCommandBars(dockState);
    if (m_filesView) {
        // The flag is cleared before the tree is deleted, and the pointer is nulled so that a
        // second call finds nothing to free.
        m_filesView->m_frameReady = 0;
        if (m_filesView->m_rootObject) {
            delete m_filesView->m_rootObject;
            m_filesView->m_rootObject = nullptr;
        }
    }
}
