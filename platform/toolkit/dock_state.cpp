#include "mfc/precompiled.h"

#include "toolkit/dock_state.h"

#include "mfc/control_bar.h"
#include "toolkit/saved_state.h"

#include "dravik/scan_app.h"

#include <QJsonArray>

#include <vector>

namespace {

constexpr const char* kPart = "Dock";
constexpr DWORD kAlignment = CBRS_ALIGN_ANY;

std::vector<CControlBar*> ControlBars(const CFrameWnd& frame) {
    std::vector<CControlBar*> bars;
    for (CWnd* child : frame.GetChildren())
        if (auto* bar = dynamic_cast<CControlBar*>(child)) bars.push_back(bar);
    return bars;
}

CControlBar* BarById(const CFrameWnd& frame, int id) {
    for (CControlBar* bar : ControlBars(frame))
        if (bar->GetDlgCtrlID() == id) return bar;
    return nullptr;
}

} // namespace

BOOL SaveDockState(const CFrameWnd& frame, LPCSTR name) {
    QJsonArray bars;
    for (const CControlBar* bar : ControlBars(frame))
        bars.append(QJsonObject{{"id", bar->GetDlgCtrlID()},
                                {"visible", bar->IsVisible() != FALSE},
                                {"edge", qint64(bar->GetBarStyle() & kAlignment)}});
    return toolkit_detail::SaveState(name, kPart, QJsonObject{{"bars", bars}}) ? TRUE : FALSE;
}

BOOL LoadDockState(CFrameWnd& frame, LPCSTR name) {
    QJsonObject state;
    if (!toolkit_detail::LoadSavedState(name, kPart, state)) {
        // Nothing saved is the empty state; text that is not a state does not apply.
        return name && *name && CScanApp::GetScanApp()->GetProfileStringA(name, kPart, "").empty() ? TRUE
                                                                                                   : FALSE;
    }
    if (!state.value("bars").isArray()) return FALSE;
    const QJsonArray bars = state.value("bars").toArray();
    // Every bar first, so a state that does not fit changes nothing.
    for (const QJsonValue& value : bars)
        if (!BarById(frame, value.toObject().value("id").toInt(-1))) return FALSE;
    for (const QJsonValue& value : bars) {
        const QJsonObject saved = value.toObject();
        CControlBar* bar = BarById(frame, saved.value("id").toInt());
        const DWORD edge = DWORD(saved.value("edge").toVariant().toLongLong()) & kAlignment;
        if (edge) bar->SetBarStyle((bar->GetBarStyle() & ~kAlignment) | edge);
        bar->ShowWindow(saved.value("visible").toBool(true) ? SW_SHOW : SW_HIDE);
    }
    frame.RecalcLayout();
    return TRUE;
}

void ClearDockState(LPCSTR name) {
    if (name && *name) CScanApp::GetScanApp()->WriteProfileStringA(name, kPart, nullptr);
}
