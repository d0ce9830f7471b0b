#include "mfc/precompiled.h"

#include "mfc/cmd_ui.h"

#include "mfc/wnd.h"

#include <QAction>
#include <QWidget>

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

namespace {

// The widget property that marks a button disabled for want of a handler: set or absent, and
// looked for among the widget's own properties (a lookup by name searches Qt's first).
const char* const kDisabledWithoutHandler = "veltrimDisabledWithoutHandler";

bool ReflectsClick(const CWnd& control) {
    for (const MessageMap* map = control.GetMessageMap(); map; map = map->base ? map->base() : nullptr)
        for (const MessageMapEntry* entry = map->entries; entry->kind != MapEntryKind::End; ++entry)
            if (entry->kind == MapEntryKind::ReflectCommand && entry->code == BN_CLICKED) return true;
    return false;
}

bool SinkHasEntryFor(const CCmdTarget& target, UINT controlId) {
    for (const EventSinkMap* map = target.GetEventSinkMap(); map; map = map->base ? map->base() : nullptr)
        for (const EventSinkEntry* entry = map->entries; entry->thunk; ++entry)
            if (entry->controlId == controlId) return true;
    return false;
}

bool IsPushButton(CWnd& control) {
    if (control.GetClassName().CompareNoCase("Button") != 0) return false;
    const DWORD type = control.GetStyle() & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

} // namespace

BOOL AfxButtonClickHasHandler(CWnd* control) {
    CWnd* parent = control ? control->GetParent() : nullptr;
    if (!parent) return FALSE;
    if (ReflectsClick(*control) || parent->DispatchesCommandsItself()) return TRUE;
    const int id = control->GetDlgCtrlID();
    if (id <= 0 || UINT(id) == IDC_STATIC) return FALSE;
    if (SinkHasEntryFor(*parent, UINT(id))) return TRUE;
    AFX_CMDHANDLERINFO info;
    return parent->OnCmdMsg(UINT(id), BN_CLICKED, nullptr, &info);
}

void AfxUpdateFormButtons(CWnd* form) {
    if (!form || form->DispatchesCommandsItself()) return;
    const HWND self = form->m_hWnd;
    for (CWnd* control : form->GetChildren()) {
        QWidget* widget = control->GetWidget();
        if (!widget || !IsPushButton(*control)) continue;
        const bool handled = AfxButtonClickHasHandler(control) != FALSE;
        if (!handled && widget->isEnabled()) {
            widget->setProperty(kDisabledWithoutHandler, true);
            control->EnableWindow(FALSE);
        } else if (handled && widget->dynamicPropertyNames().contains(kDisabledWithoutHandler)) {
            widget->setProperty(kDisabledWithoutHandler, QVariant());
            control->EnableWindow(TRUE);
        }
        if (!CWnd::FromHandlePermanent(self)) return;
    }
}
