#include "mfc/precompiled.h"

#include "mfc/cmd_ui.h"

#include "mfc/wnd.h"
#include "mfc/wnd_internal.h"

#include <QAction>
#include <QByteArray>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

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
        // A handler the route always comes to answers without the route: asked on every idle
        // pass for every shown button, the route passes through every window of the frame.
        AFX_CMDHANDLERINFO info;
        Enable(target->HasOwnCommandHandler(m_nID) || target->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
    }
    return handled;
}

namespace {

// The widget property that marks a button disabled for want of a handler: set or absent, and
// looked for among the widget's own properties (a lookup by name searches Qt's first).
const char* const kDisabledWithoutHandler = "veltrimDisabledWithoutHandler";

// The name as the widget's list of its own properties holds it: made once, not for every shown
// button on every idle pass.
const QByteArray& DisabledWithoutHandlerName() {
    static const QByteArray name(kDisabledWithoutHandler);
    return name;
}

// The idle pass asks both for every shown button of every form several times a second, and a
// form's tables are long: maps are fixed, so each answers once.
bool ReflectsClick(const CWnd& control) {
    static std::unordered_map<const MessageMap*, bool> known;
    const MessageMap* const first = control.GetMessageMap();
    if (const auto found = known.find(first); found != known.end()) return found->second;
    bool reflects = false;
    for (const MessageMap* map = first; map && !reflects; map = map->base ? map->base() : nullptr)
        for (const MessageMapEntry* entry = map->entries; entry->kind != MapEntryKind::End && !reflects;
             ++entry)
            reflects = entry->kind == MapEntryKind::ReflectCommand && entry->code == BN_CLICKED;
    known.emplace(first, reflects);
    return reflects;
}

bool SinkHasEntryFor(const CCmdTarget& target, UINT controlId) {
    static std::unordered_map<MapIdKey, bool, MapIdKeyHash> known;
    const EventSinkMap* const first = target.GetEventSinkMap();
    const MapIdKey key{first, controlId};
    if (const auto found = known.find(key); found != known.end()) return found->second;
    bool has = false;
    for (const EventSinkMap* map = first; map && !has; map = map->base ? map->base() : nullptr)
        for (const EventSinkEntry* entry = map->entries; entry->thunk && !has; ++entry)
            has = entry->controlId == controlId;
    known.emplace(key, has);
    return has;
}

bool IsButton(const CWnd& control) {
    return control.GetClassName().CompareNoCase("Button") == 0;
}

bool IsPushButton(CWnd& control) {
    const DWORD type = control.GetStyle() & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

// A form's buttons, found once until the window tree changes: the idle pass asks every shown
// form several times a second, and most of a form's children are no buttons. A window's class
// is fixed when it is made; its style is looked at on every pass.
std::vector<CWnd*> FormButtonsOf(const CWnd& form) {
    static std::unordered_map<HWND, std::pair<std::uint64_t, std::vector<HWND>>> kept;
    const std::uint64_t generation = mfc_internal::WindowTreeGeneration();
    std::vector<HWND> fresh;
    const std::vector<HWND>* handles = &fresh;
    if (const auto found = kept.find(form.m_hWnd);
        generation != 0 && found != kept.end() && found->second.first == generation) {
        handles = &found->second.second;
    } else {
        for (CWnd* child : form.GetChildren())
            if (IsButton(*child)) fresh.push_back(child->m_hWnd);
        if (generation != 0) {
            // The tree changed: forms gone since leave the list (a handle may come back on another).
            std::erase_if(kept, [](const auto& entry) { return !CWnd::FromHandlePermanent(entry.first); });
            handles = &(kept[form.m_hWnd] = {generation, std::move(fresh)}).second;
        }
    }
    std::vector<CWnd*> buttons;
    buttons.reserve(handles->size());
    for (HWND hwnd : *handles)
        if (CWnd* button = CWnd::FromHandlePermanent(hwnd)) buttons.push_back(button);
    return buttons;
}

} // namespace

BOOL AfxButtonClickHasHandler(CWnd* control) {
    CWnd* parent = control ? control->GetParent() : nullptr;
    if (!parent) return FALSE;
    if (ReflectsClick(*control) || parent->DispatchesCommandsItself()) return TRUE;
    const int id = control->GetDlgCtrlID();
    if (id <= 0 || UINT(id) == IDC_STATIC) return FALSE;
    if (SinkHasEntryFor(*parent, UINT(id)) || parent->HasOwnCommandHandler(UINT(id))) return TRUE;
    AFX_CMDHANDLERINFO info;
    return parent->OnCmdMsg(UINT(id), BN_CLICKED, nullptr, &info);
}

void AfxUpdateFormButtons(CWnd* form) {
    if (!form || form->DispatchesCommandsItself()) return;
    const HWND self = form->m_hWnd;
    for (CWnd* control : FormButtonsOf(*form)) {
        QWidget* widget = control->GetWidget();
        if (!widget || !IsPushButton(*control)) continue;
        const bool handled = AfxButtonClickHasHandler(control) != FALSE;
        if (!handled && widget->isEnabled()) {
            widget->setProperty(kDisabledWithoutHandler, true);
            control->EnableWindow(FALSE);
        } else if (handled && widget->dynamicPropertyNames().contains(DisabledWithoutHandlerName())) {
            widget->setProperty(kDisabledWithoutHandler, QVariant());
            control->EnableWindow(TRUE);
        }
        if (!CWnd::FromHandlePermanent(self)) return;
    }
}
