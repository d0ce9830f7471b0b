/*
 * Finds the rig a scope sweeps with, words the reasons it cannot sweep, and gives up a device
 * whose port is lost or whose scope has closed. The release functions ask the rig who still uses
 * the device before closing it, so an engine that stays open keeps its device.
 */
#include "mfc/precompiled.h"

#include "scopes/scope_rig.h"

#include "dravik/frequency_format.h"
#include "dravik/radio.h"
#include "mfc/doc_template.h"
#include "mfc/frame.h"
#include "mfc/refusal.h"
#include "radio/RadioFrame.h"
#include "shell/Veltrim.h"
#include "shell/device_port_refusal.h"
#include "shell/resource.h"
#include "shell/rig.h"
#include "shell/rig_select.h"
#include "win/dialogs.h"

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

constexpr int kScopeRigOption = 0x800;

} // namespace

Rig* FindScopeRig(CCreateContext* context) {
    Rig* rig = ChosenRigs()[0];
    if (rig) return rig;
    const auto* app = dynamic_cast<CVeltrimApp*>(CScanApp::GetScanApp());
    if (app && !app->openingDocumentPath.empty()) {
        // A document "R1.qwa" in whatever folder looks for a rig named "R1"; a name that finds
        // none falls through to the operator's choice.
        const std::string stem = std::filesystem::path(app->openingDocumentPath).stem().string();
        rig = FindRigByName(stem.c_str());
        if (rig) return rig;
    }
    CString title;
    // Without a context or template the title stays empty and the operator is still asked.
    if (context && context->m_pNewDocTemplate)
        context->m_pNewDocTemplate->GetDocString(title, CDocTemplate::regFileTypeName);
    return SelectRig(title.c_str(), kScopeRigOption, 0);
}

bool ScopeRigSweeps(Rig* rig) {
    if (rig && rig->radio && (rig->radio->capabilities & RADIO_CAP_SPAN_SWEEP)) return true;
    MessageBeep(MB_ICONINFORMATION);
    MessageBoxA(0, "This radio does not support this feature. Please select a different type of radio.",
                "Unsupported Radio Function", MB_OK | MB_ICONERROR);
    return false;
}

std::string ScopeRangeText(uint32_t start, uint32_t stop) {
    const auto text = [](uint32_t hz) {
        const std::string shown = format_frequency(hz);
        // For a text that is all blanks the search returns npos; the clamp to size() makes substr
        // return an empty string instead of throwing.
        return shown.substr(std::min(shown.size(), shown.find_first_not_of(' ')));
    };
    return text(start) + " to " + text(stop);
}

std::string TooManyPointsReason(uint32_t start, uint32_t stop) {
    return ScopeRangeText(start, stop) +
           " holds more points than the scope can show: choose a narrower range or a coarser step";
}

void RefuseScopePause(const Rig* rig) {
    ShowRefusal(rig ? rig->BusyReason() : std::string("No radio is open for this window"));
}

std::string ScopeNotAnsweringReason(const Rig* rig) {
    return NotAnsweringReason(rig ? rig->name : std::string("The radio"), "Start");
}

void LetGoOfLostRadio(Rig* rig) {
    if (!rig || !rig->IsOpen()) return;
    rig->DeviceBreak();
    // The radio window whose engine holds the device hears of the loss: its engine goes, and the
    // window reads the radio gone rather than take it back later as if it answered.
    if (rig->IsEngineOpen())
        if (auto* window = dynamic_cast<CRadioFrame*>(rig->AttachedWindow(int(IDR_RADIO_CONTROL))))
            window->RadioLostUnderHolder();
    // Both states are asked again because the radio window may have let go of its engine just
    // above. An engine still open here belongs to some other holder, so the device stays with it.
    if (rig->IsOpen() && !rig->IsEngineOpen()) rig->CloseDevice();
}

bool RefuseStartOnLostPort(Rig* rig) {
    if (!rig || !rig->PortLost()) return false;
    LetGoOfLostRadio(rig);
    // A closed device is not a refusal: false lets the caller go on and open it anew.
    if (!rig->IsOpen()) return false;
    ShowRefusalBox(ScopeNotAnsweringReason(rig), "Radio");
    return true;
}

void ReleaseDeviceOfClosedScope(Rig* rig) {
    if (!rig || rig->IsEngineOpen() || !rig->device) return;
    // The window list can hold null entries, so a list that isn't empty does not prove that a
    // window remains; only a non-null entry keeps the device open.
    if (std::none_of(rig->windows.begin(), rig->windows.end(), [](const CWnd* window) { return window; }))
        rig->CloseDevice();
}

std::string HeldElsewhereNotice(const Rig* rig, const CWnd* frame, int tag) {
    if (!rig || rig->activeWindow == frame) return {};
    // A frame already attached skips the attach test and goes straight to the question of which
    // window is active.
    if (!rig->IsAttached(frame)) {
        std::string refusal = rig->RefusalReason(tag, frame);
        if (!refusal.empty()) return refusal;
    }
    return rig->activeWindow ? rig->BusyReason() : std::string();
}
