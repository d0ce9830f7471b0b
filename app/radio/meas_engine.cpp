/*
 * Starts, reloads and pauses a rig's measuring engine on behalf of a frame, and tells the operator
 * why a scan list could not be run. A start attaches the frame to the rig, frees the radio of a
 * running command, compiles the roster into a program and hands that to a new engine or, on a
 * reload, to the running one. Several of these steps let window messages through, so the frame's
 * survival is checked again after them before the frame is used. Failures before an engine exists
 * detach the frame again.
 */
#include "mfc/precompiled.h"

#include "radio/meas_engine.h"

#include "dravik/log_objects.h"
#include "dravik/scan_app.h"
#include "radio/RadioFrame.h"
#include "radio/device_frame.h"
#include "shell/rig.h"
#include "win/dialogs.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Bit 15 is set in both status values (0xA500 & 0x8000 is 0x8000), so MeasEngineIsError accepts
// them, and the caller has to tell them apart afterwards to choose the message.
constexpr uint32_t kMeasEngineEmptyProgramStatus = 0xA500;
constexpr uint32_t kToneDecoderStatus = 0x9C00;
constexpr BYTE kMeasEnginePausedMode = 7;
constexpr UINT kEmptyScanListText = 42240;

bool MeasEngineIsError(uint32_t status) {
    return (status & 0x8000) != 0;
}

// Programs come from the roster's compiler and go back through the roster, not through delete.
struct ProgramDeleter {
    void operator()(scan_program* program) const { Roster::FreeProgram(program); }
};
using ProgramPtr = std::unique_ptr<scan_program, ProgramDeleter>;

// The measuring program of the roster's enabled entries, stamped with the tick the engine
// tells programs apart by.
ProgramPtr BuildProgram(const MeasEngineRun& run) {
    run.roster->AssignTag(nullptr, nullptr);
    ProgramPtr program(run.roster->CompileMeas(uint32_t(run.frame->GetSafeHwnd()), run.rig->radio,
                                               run.rig->toneReader, run.rig->profileSection, 0));
    // A null program means the compile failed and is passed on for the caller to report. The tag
    // keeps the low eight bits of the timer: a reading of 0x1234 gives 0x34.
    if (program) {
        program->engine_kind = ENGINE_KIND_MEAS;
        program->program_tag = uint8_t(scan_timer_read());
    }
    return program;
}

} // namespace

void TellEmptyScanList(CWnd* over, bool noProfileChosen) {
    MessageBeep(MB_ICONASTERISK);
    if (noProfileChosen) {
        MessageBoxA(
            over ? over->GetSafeHwnd() : 0,
            "The radio could not be started because no DMA profile has been selected. Please select a "
            "DMA profile.",
            "No DMA Profile Selected", MB_OK | MB_ICONINFORMATION);
        return;
    }
    CString text;
    // A string that is missing or blank falls back to the built-in text, so the box is not shown
    // empty.
    if (!text.LoadString(kEmptyScanListText) || text.IsEmpty())
        text = "The radio could not be started because the selected scan list is empty. Please select a "
               "different scan list.";
    // Named, as radios that failed together each say where it is seen.
    auto* frame = dynamic_cast<CRadioFrame*>(over);
    constexpr std::string_view kAnyRadio = "The radio ";
    // Replaces the ten characters of "The radio " with the rig's name: for a rig named Base the
    // text begins "Base could not be started". A loaded text with another opening stays as it is.
    if (frame && frame->m_pRig && std::string_view(text.c_str()).substr(0, kAnyRadio.size()) == kAnyRadio)
        text = (frame->m_pRig->name + " " + std::string(text.c_str()).substr(kAnyRadio.size())).c_str();
    // An EZ Search list is filled in place, not chosen: its remedy is a range to search.
    if (frame && frame->EzSearchRole()) {
        const std::string radio = frame->m_pRig ? frame->m_pRig->name : std::string("The radio");
        text = (radio + " could not start its EZ Search because none of its ranges is searched. Give a range "
                        "its Start and Stop and tick its Search box.")
                   .c_str();
    }
    MessageBoxA(over ? over->GetSafeHwnd() : 0, text.c_str(), "Empty Scan List", MB_OK | MB_ICONINFORMATION);
}

void TellScanListNotCompiled(CWnd* over, const Roster& roster) {
    // Without an error text there is no reason to show, so that case is reported as an empty list
    // too.
    if (roster.CompiledNothing() || roster.CompileError().empty()) {
        TellEmptyScanList(over);
        return;
    }
    const std::string text =
        "The radio could not be started: its scan list cannot be used.\n\n" + roster.CompileError();
    MessageBeep(MB_ICONERROR);
    MessageBoxA(over ? over->GetSafeHwnd() : 0, text.c_str(), "Scan List Not Usable", MB_OK | MB_ICONERROR);
}

MeasStartResult StartMeasEngine(const MeasEngineRun& run, bool reload) {
    MeasStartResult result;
    Rig* rig = run.rig;
    if (!rig || !run.frame || !run.roster) return result;
    // The old owner's pause, the radio's release and the engine's opening wait on the radio while
    // serving the program's messages, and a box waits for the operator: the frame (and with it
    // its document and scan list) may be closed meanwhile, and then nothing of it is touched.
    const HWND frameHandle = run.frame->GetSafeHwnd();
    // Windows can give the handle of a destroyed window to a new one, so IsWindow alone could
    // mistake a stranger for the frame. The token is fetched while the frame is known to exist and
    // is read first.
    const auto frameAlive = run.frame->LifeToken();
    // Also sets the outcome to Closed, so a caller can return the result straight after it says
    // true.
    const auto closed = [&] {
        if (*frameAlive && ::IsWindow(frameHandle)) return false;
        result.outcome = MeasStart::Closed;
        return true;
    };
    // A refusal here needs no giveBack, as the rig did not take the window.
    if (rig->AttachWindow(run.tag, run.frame) != 0) return result;
    if (closed()) return result;
    if (!rig->IsEngineOpen() && rig->device) rig->CloseDevice();
    if (rig->IsOpen()) {
        auto status = std::make_unique<::device>();
        if (rig->DeviceStatus(status.get()) == 0 && status->driver_state != 0) rig->DeviceBreak();
    }
    if (closed()) return result;
    // Undoes AttachWindow, but only while the frame still exists; otherwise the result becomes
    // Closed and the frame pointer is not used.
    const auto giveBack = [&] {
        if (!closed()) rig->DetachWindow(run.frame, 255);
        return result;
    };

    if (!rig->IsEngineOpen()) {
        ProgramPtr program = BuildProgram(run);
        if (!program) {
            TellScanListNotCompiled(run.frame, *run.roster);
            return giveBack();
        }
        if (program->channel_count == 0) {
            TellEmptyScanList(run.frame);
            return giveBack();
        }
        const uint32_t status = rig->CreateEngine(program.get(), run.notifyWindow);
        if (MeasEngineIsError(status)) {
            if (status == kMeasEngineEmptyProgramStatus)
                TellEmptyScanList(run.frame);
            else
                CScanApp::GetScanApp()->ErrorMessage(status == kToneDecoderStatus ? "Decoder" : "Radio",
                                                     "Engine Open", run.source, run.line, int(status),
                                                     MB_ICONERROR);
            return giveBack();
        }
        if (closed()) {
            // Opened for a window that is gone: nobody would ever close it.
            rig->DestroyEngine();
            return result;
        }
        result.outcome = MeasStart::Created;
        result.channelCount = program->channel_count;
        return result;
    }
    if (!reload) {
        result.outcome = MeasStart::Running;
        return result;
    }

    auto engine = std::make_unique<scan_engine>();
    if (rig->EngineStatus(engine.get()) != 0) {
        // Posted, not sent, so the frame closes after this function and its callers have returned.
        run.frame->PostMessage(WM_CLOSE);
        return result;
    }
    // The lock-outs the running pass made go back to the roster before it is compiled again.
    const std::vector<uint8_t> running = rig->CopyEngineProgram();
    // A shorter copy is skipped, since reading it as a scan_program would run past its end.
    if (running.size() >= sizeof(scan_program))
        run.roster->UnloadMaps(reinterpret_cast<const scan_program*>(running.data()));
    run.frame->StopEngine();
    ProgramPtr program = BuildProgram(run);
    if (!program || program->channel_count == 0) {
        if (program)
            TellEmptyScanList(run.frame);
        else
            TellScanListNotCompiled(run.frame, *run.roster);
        // Called for its effect on the outcome: the box above may have stayed up while the frame
        // was closed.
        closed();
        return result;
    }
    rig->ReloadEngine(program.get());
    result.outcome = MeasStart::Reloaded;
    result.channelCount = program->channel_count;
    return result;
}

bool PauseMeasEngine(Rig* rig, CDeviceFrame* frame) {
    if (!rig || !rig->IsEngineOpenFor(frame)) {
        RefuseWithoutEngine(rig);
        return false;
    }
    auto status = std::make_unique<scan_engine>();
    rig->EngineStatus(status.get());
    // An engine already in mode 7 counts as success and gets no second command.
    if (status->mode == kMeasEnginePausedMode) return true;
    rig->EngineCommand(ECMD_SET_MODE, kMeasEnginePausedMode);
    rig->EngineStatus(status.get());
    return true;
}
