// CCmdUI: the object an update-UI handler receives to enable, check or retitle the menu item,
// button or other user-interface element of one command.
#pragma once

#include "mfc/cmd_target.h"

class QAction;
class CMenu;
class CWnd;

class CCmdUI {
public:
    CCmdUI() = default;
    virtual ~CCmdUI() = default;

    UINT m_nID = 0;
    UINT m_nIndex = 0;
    UINT m_nIndexMax = 0;
    CMenu* m_pMenu = nullptr;     // the menu holding the item, when it is a menu item
    QAction* m_pAction = nullptr; // the item itself (menu item or tool button)
    CWnd* m_pOther = nullptr;     // a window standing for the command (a dialog button, a bar)
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;

    virtual void Enable(BOOL bOn = TRUE);
    // 0 clear, 1 checked, 2 indeterminate.
    virtual void SetCheck(int nCheck = 1);
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(LPCSTR text);
    // Lets the query go on to the next command target after this handler.
    void ContinueRouting() { m_bContinueRouting = TRUE; }

    // Asks `target` for the update; when nobody handles it and `disableIfNoHandler` is set,
    // the element is enabled exactly when some target handles the command itself. Answers
    // whether an update handler ran.
    BOOL DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler);
};

// Whether a click of the push button `control` reaches a handler, asked along the way its
// WM_COMMAND is dispatched without running it: the control's own reflected entry, a parent that
// dispatches commands itself, an entry of the parent's event sink for the control (its mouse
// events), then the parent's command route.
BOOL AfxButtonClickHasHandler(CWnd* control);
// Disables each push button of `form` whose click reaches no handler, as the automatic enabling
// does for menu items and tool-bar buttons; a button disabled so is enabled again once a handler
// takes it. Buttons with a handler are left as the form set them.
void AfxUpdateFormButtons(CWnd* form);
