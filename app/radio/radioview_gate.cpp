// CRadioView: the gate of the panel's controls. While the radio does not run in the window, a
// control that would reach it is refused here, before its handler runs, whatever panel it is on:
// the operator is told why once for each use of the control, and the control shows again what it
// showed. The control's row in the table of control roles decides: the window's own settings and
// what only shows pass.
#include "mfc/precompiled.h"

#include "radio/radioview.h"

#include "radio/RadioFrame.h"
#include "radio/control_roles.h"
#include "radio/device_frame.h"
#include "shell/rig.h"

#include "mfc/refusal.h"
#include "mfc/resources.h"
#include "win/clock.h"

#include <algorithm>
#include <iterator>
#include <variant>

namespace {

// A control's WM_COMMAND notification that is the operator's use of it: a click, a choice from a
// list. Focus changes and typing are not: a typed entry reaches the radio only when entered.
bool RadioviewGateCommandIsUse(const CString& kind, int code) {
    if (code == CN_COMMAND) return true;
    if (kind == "Button") return code == int(BN_DOUBLECLICKED);
    if (kind == "ComboBox") return code == int(CBN_SELCHANGE) || code == int(CBN_SELENDOK);
    if (kind == "ListBox") return code == int(LBN_SELCHANGE) || code == int(LBN_DBLCLK);
    return false;
}

// A WM_NOTIFY notification that is the operator's use of a control: not a tip asked for, a focus
// change or a drawing step.
bool RadioviewGateNotifyIsUse(UINT code) {
    constexpr UINT kTipsFirst = UINT(0 - 520);
    constexpr UINT kTipsLast = UINT(0 - 549);
    constexpr UINT kCustomDraw = UINT(0 - 12);
    if (code <= kTipsFirst && code >= kTipsLast) return false;
    return code != NM_SETFOCUS && code != NM_KILLFOCUS && code != kCustomDraw;
}

// Instrument events that are no use of the control (the pointer passing over a step button), and
// the key events whose key the control would act on itself unless it is taken.
struct RadioviewGateEvent {
    const char* kind;
    int event;
};
constexpr RadioviewGateEvent kRadioviewGatePassingEvents[] = {
    {"TiLedRectangle", led_rectangle::kEventMouseMove}};
constexpr RadioviewGateEvent kRadioviewGateKeyEvents[] = {{"TiKnob", knob::kEventKeyDown},
                                                          {"TiEdit", edit::kEventKeyDown},
                                                          {"TiAnalogOutput", analog_output::kEventKeyDown},
                                                          {"TiModeComboBox", mode_combo::kEventKeyDown}};

bool RadioviewGateListed(const RadioviewGateEvent* first, const RadioviewGateEvent* last, const CString& kind,
                         int event) {
    return std::any_of(first, last,
                       [&](const RadioviewGateEvent& row) { return kind == row.kind && event == row.event; });
}

bool RadioviewGateHasEventHandler(const CCmdTarget& target, UINT controlId, int eventNumber) {
    for (const EventSinkMap* map = target.GetEventSinkMap(); map; map = map->base ? map->base() : nullptr)
        for (const EventSinkEntry* entry = map->entries; entry->thunk; ++entry)
            if (entry->controlId == controlId && entry->eventNumber == eventNumber) return true;
    return false;
}

// A button's press of the right mouse button (its event's first argument is the button).
bool RadioviewGateRightPress(int eventNumber, const EventArgs& args) {
    constexpr long long kRightButton = 2;
    if (eventNumber != CButton::kEventMouseDown || args.empty()) return false;
    const long long* button = std::get_if<long long>(&args[0]);
    return button && *button == kRightButton;
}

// Presses and keys start a use of a control; the pointer's moves and releases belong to it.
bool RadioviewGateStartsUse(UINT message) {
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_MOUSEWHEEL:
    case WM_KEYDOWN:
        return true;
    default:
        return false;
    }
}

} // namespace

bool CRadioView::RadioRuns() const {
    return !frame || !rig || (rig->IsEngineOpen() && !frame->m_notAnswering);
}

bool CRadioView::IsWindowSetting(UINT controlId) {
    return RoleOfControl(controlId) == ControlRole::WindowSetting;
}

bool CRadioView::PassesGate(UINT controlId) {
    return RoleOfControl(controlId) != ControlRole::ReachesDevice;
}

BOOL CRadioView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (pHandlerInfo || nCode == CN_UPDATE_COMMAND_UI || RadioRuns() || PassesGate(nID))
        return CEnhancedFormView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    // Only the panel's own controls pass the gate; the frame's commands routed here do not.
    CWnd* control = nID != 0 ? GetDlgItem(int(nID)) : nullptr;
    // A notification's code travels in the low word: negative codes come back sign-extended.
    const bool use =
        control && (IsNotifyCmdCode(nCode) ? RadioviewGateNotifyIsUse(UINT(int(short(LOWORD(DWORD(nCode))))))
                                           : RadioviewGateCommandIsUse(control->GetClassName(), nCode));
    AFX_CMDHANDLERINFO handler;
    if (!use || !CEnhancedFormView::OnCmdMsg(nID, nCode, pExtra, &handler))
        return CEnhancedFormView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    if (IsNotifyCmdCode(nCode))
        if (auto* notify = static_cast<AFX_NOTIFY*>(pExtra); notify && notify->pResult) *notify->pResult = 0;
    RefuseAtGate(nID, false);
    return TRUE;
}

BOOL CRadioView::OnControlEvent(UINT controlId, int eventNumber, EventArgs& args) {
    if (RadioRuns() || PassesGate(controlId) || !RadioviewGateHasEventHandler(*this, controlId, eventNumber))
        return CEnhancedFormView::OnControlEvent(controlId, eventNumber, args);
    CWnd* control = GetDlgItem(int(controlId));
    const CString kind = control ? control->GetClassName() : CString();
    if (kind == "Button" && RadioviewGateRightPress(eventNumber, args))
        if (const ControlRoleRow* row = ControlRoleOf(controlId); row && row->rightButtonSetsWindow)
            return CEnhancedFormView::OnControlEvent(controlId, eventNumber, args);
    if (RadioviewGateListed(std::begin(kRadioviewGatePassingEvents), std::end(kRadioviewGatePassingEvents),
                            kind, eventNumber))
        return CEnhancedFormView::OnControlEvent(controlId, eventNumber, args);
    // A refused key is taken, so the control does not act on it either.
    const bool key = RadioviewGateListed(std::begin(kRadioviewGateKeyEvents),
                                         std::end(kRadioviewGateKeyEvents), kind, eventNumber);
    if (key && !args.empty())
        if (void* const* code = std::get_if<void*>(&args[0]); code && *code) *static_cast<short*>(*code) = 0;
    RefuseAtGate(controlId, key);
    return TRUE;
}

void CRadioView::RefuseAtGate(UINT id, bool key) {
    // The later events of a refused use (a knob's drag, the release after the press) are put
    // back without telling again; the operator's next press or key is a use of its own.
    const DWORD now = GetTickCount();
    const bool told = !key && m_refusedControl == id && now - m_refusedTick < DWORD(kRefusalShownMs);
    PutBackTouchedControl(id);
    if (told)
        ShowPanelAgain();
    else
        RefuseControl();
    m_refusedControl = id;
    m_refusedTick = now;
}

void CRadioView::PutBackTouchedControl(UINT id) {
    // What passes the gate is never refused, so never put back either.
    if (m_touched.id != id || PassesGate(id)) return;
    CWnd* control = GetDlgItem(int(id));
    if (!control) return;
    if (auto* instrument = dynamic_cast<CInstrumentCtrl*>(control)) {
        for (const auto& [dispid, value] : m_touched.properties)
            instrument->SetProperty(dispid, value);
    } else if (auto* list = dynamic_cast<CComboBox*>(control)) {
        if (m_touched.selection != list->GetCurSel()) list->SetCurSel(m_touched.selection);
    } else if (auto* button = dynamic_cast<CButton*>(control)) {
        if (m_touched.check != button->GetCheck()) button->SetCheck(m_touched.check);
    }
}

CWnd* CRadioView::PanelControlOf(CWnd* wnd) {
    for (; wnd && wnd != this; wnd = wnd->GetParent())
        if (wnd->GetParent() == this) return wnd;
    return nullptr;
}

void CRadioView::NoteOperatorInput(const MSG& msg) {
    if (!RadioviewGateStartsUse(msg.message)) return;
    m_refusedControl = 0;
    m_touched = TouchedControl{};
    CWnd* control =
        PanelControlOf(msg.message == WM_KEYDOWN ? CWnd::GetFocus() : CWnd::FromHandlePermanent(msg.hwnd));
    if (!control) return;
    m_touched.id = UINT(control->GetDlgCtrlID());
    if (auto* instrument = dynamic_cast<CInstrumentCtrl*>(control)) {
        if (const InstrumentWidget* widget = instrument->GetInstrument())
            for (const PropertyRole& role : widget->Kind().properties)
                m_touched.properties.emplace_back(role.dispid, widget->GetProperty(role.dispid));
    } else if (auto* list = dynamic_cast<CComboBox*>(control)) {
        m_touched.selection = list->GetCurSel();
    } else if (auto* button = dynamic_cast<CButton*>(control)) {
        m_touched.check = button->GetCheck();
    }
}
