#include "mfc/precompiled.h"

#include "mfc/cmd_ui.h"

#include "mfc/wnd.h"

#include <QAction>

void CCmdUI::Enable(BOOL bOn) {
    m_bEnableChanged = TRUE;
    if (m_pAction)
        m_pAction->setEnabled(bOn != FALSE);
    else if (m_pOther)
        m_pOther->EnableWindow(bOn);
}

void CCmdUI::SetCheck(int nCheck) {
    if (m_pAction) {
        m_pAction->setCheckable(true);
        m_pAction->setChecked(nCheck != 0);
    } else if (m_pOther) {
        m_pOther->SendMessage(BM_SETCHECK, WPARAM(nCheck));
    }
}

void CCmdUI::SetRadio(BOOL bOn) {
    SetCheck(bOn ? 1 : 0);
}

void CCmdUI::SetText(LPCSTR text) {
    if (m_pAction) {
        // Keep the shortcut shown after the tab.
        QString shown = QString::fromLocal8Bit(text ? text : "");
        const QString old = m_pAction->text();
        const int tab = old.indexOf('\t');
        if (tab >= 0 && !shown.contains('\t')) shown += old.mid(tab);
        m_pAction->setText(shown);
    } else if (m_pOther) {
        m_pOther->SetWindowText(text);
    }
}

BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler) {
    if (!target) return FALSE;
    m_bEnableChanged = FALSE;
    const BOOL handled = target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    if (!handled && disableIfNoHandler && !m_bEnableChanged) {
        AFX_CMDHANDLERINFO info;
        Enable(target->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
    }
    return handled;
}
