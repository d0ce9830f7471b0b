// CObjectEditorFrame: what the profile window and the group editor share as frames of an
// object tree beside a tab container: the tool bar that shows only the buttons the shown
// object offers, the one object tab that follows the tree's selection beside the fixed tabs,
// and the layout kept in the profile when the window goes.
#pragma once

#include "dravik/ui/window_bases.h"
#include "shell/tab_view_container.h"
#include "toolkit/frame_base.h"

#include <initializer_list>
#include <vector>

class CDocument;
class CFileTreeView;
class CSplitterWnd;
class CXTPToolBar;

// The frame's tab container lives inside the frame, so its window going must not free it.
class CFrameTabs : public CTabViewContainer {
protected:
    void PostNcDestroy() override {}
};

class CObjectEditorFrame : public CXTPFrameWndBase<CGenericFrame> {
    DECLARE_DYNAMIC(CObjectEditorFrame)
public:
    // The tool bar shows these buttons, in this order.
    void SetButtons(const UINT* ids, int count);

    CFrameTabs m_tabs;
    CView* m_databaseView = nullptr;
    CFileTreeView* m_filesView = nullptr;
    CXTPToolBar* m_toolBar = nullptr;
    UINT m_buttonIds[32] = {};
    int m_buttonCount = 0;
    int m_baseButtonCount = 0;
    int m_objectTabIndex = -1;

protected:
    // The tool bar `name` from `resourceId`, titled `title`, with its saved state; the base
    // buttons are listed first and shown.
    void CreateToolBar(LPCSTR name, LPCSTR title, UINT resourceId, std::initializer_list<UINT> baseButtons);
    // Appends to the buttons the shown object offers (32 at the most).
    void AddButtons(const std::vector<UINT>& ids);
    // Closes every tab but the fixed ones.
    void CloseObjectTabs(std::initializer_list<const CWnd*> fixed);
    // A view of `viewClass` on `document` in a new last tab, made active after its first
    // update; null when it could not be made.
    CWnd* OpenObjectTab(const CRuntimeClass* viewClass, CDocument* document, LPCSTR caption);
    // Keeps the width of the splitter's first column and the bars' state, and lets the Files
    // tab's tree go while the frame can still be told about it.
    void SaveLayout(CSplitterWnd& splitter, LPCSTR section, LPCSTR key, LPCSTR dockState);
};
