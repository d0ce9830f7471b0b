// The TrunkTracker IV programming session: the rig chosen and opened, the progress dialog
// shown and the scanner put into programming mode; at the end its memory report fetched, the
// programming mode left and everything closed again. The session's single lines and their
// replies go through Query and SetLine.
#include "mfc/precompiled.h"

#include "transfer/Load.h"
#include "transfer/Loadttiv_models.h"

#include "shell/device_port_refusal.h"
#include "shell/rig.h"
#include "shell/rig_select.h"

#include "dravik/radio.h"
#include "dravik/radio_model_info.h"
#include "dravik/scan_app.h"
#include "engine/device_fields.h"
#include "engine/scan_api.h"
#include "mfc/controls.h"
#include "mfc/document.h"
#include "mfc/resources.h"
#include "win/dialogs.h"

#include <cstring>
#include <memory>
#include <strings.h>

namespace {

using ttiv::IsTrunkTrackerIV;

constexpr int kRigTagProgramming = 27118;
constexpr int kTtivMessageCapability = 10;
constexpr int kOpenAttempts = 20;
constexpr DWORD kOpenRetryPauseMs = 250;
constexpr DWORD kStandardTimeout = 5000;

} // namespace

int CMemoryLoader::RadioType() const {
    return m_radio != nullptr ? m_radio->type : 0;
}

CTransfer* CMemoryLoader::BeginReadSession(int radioType, Rig* rig, CDocument* document, CWnd* parent) {
    return BeginSession(radioType, rig, document, parent, 0);
}

CTransfer* CMemoryLoader::BeginWriteSession(int radioType, Rig* rig, CDocument* document, CWnd* parent) {
    return BeginSession(radioType, rig, document, parent, 1);
}

CTransfer* CMemoryLoader::BeginSession(int radioType, Rig* rig, CDocument* document, CWnd* parent,
                                       int toRadio) {
    const char* title = toRadio != 0 ? "PC to Radio" : "Radio to PC";
    m_document = document;
    m_parent = parent;
    m_radioNode = nullptr;
    delete m_radio;
    m_radio = Radio::CreateRadio(radioType);
    m_rigGiven = rig != nullptr ? 255 : 0;
    m_replyTimeout = kStandardTimeout;
    m_hfInMHz = CScanApp::GetScanApp()->GetProfileIntA("Settings", "HFFreqDisplayMHz", 1) != 0 ? 255 : 0;
    UseRig(rig);

    if (m_radio == nullptr || (m_radio->transfer & MEMORY_TRANSFER_DOWNLOAD) == 0) {
        scan_message(HandleOf(parent), kTtivMessageCapability);
        return nullptr;
    }
    if (rig == nullptr) {
        // Only radios of the profile's model can take its objects.
        rig = SelectRig(title, 0, radioType);
        if (rig == nullptr) {
            MessageBeep(MB_ICONINFORMATION);
            MessageBoxA(
                HandleOf(parent),
                "No radios are installed that match the radio type associated with this group. Please "
                "install a radio of the correct type or change the type of this group from the radio "
                "menu.",
                "Radio Type Not Installed", MB_OK | MB_ICONERROR);
            return nullptr;
        }
        if (rig->radio == nullptr || rig->radio->type != radioType) {
            MessageBeep(MB_ICONINFORMATION);
            MessageBoxA(HandleOf(parent),
                        "The type of radio you selected does not match the type of the current document. "
                        "Either change the radio type of the document or select a different radio.",
                        "Different Radio Type", MB_OK | MB_ICONERROR);
            return nullptr;
        }
        UseRig(rig);
        if (rig->IsEngineOpen()) {
            // The radio window whose engine runs the scanner keeps the rig: the session holds
            // that engine for its lines and gives it back as it was. Taking the rig over would
            // pause the window, whose scanner would then stay held after the session.
            m_rigGiven = 255;
        } else {
            rig->AttachWindow(kRigTagProgramming, parent);
        }
    }

    HoldEngine(rig);
    if (!rig->IsOpen()) {
        uint32_t status = 0;
        for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
            status = rig->OpenDevice(parent);
            if ((status & 0x8000) == 0 || (status & 0xFF00) != 0xC000) break;
            // The port is still held by someone closing it: give it a moment.
            if (attempt + 1 < kOpenAttempts) Pause(kOpenRetryPauseMs);
        }
        if ((status & 0x8000) != 0) {
            TellDeviceOpenFailure(
                RigName(), status, toRadio != 0 ? "Transfer PC to Radio" : "Transfer Radio to PC",
                RigName().c_str(), "Device Open", CMemoryLoader::kTrunkTrackerTraceSource, __LINE__);
            if (m_rigGiven == 0) rig->DetachWindow(parent, 255);
            UseRig(m_rigGiven != 0 ? rig : nullptr);
            return nullptr;
        }
    }

    auto* dialog = new CTransfer;
    if (!dialog->Create(parent)) {
        delete dialog;
        rig->DeviceStop();
        ReleaseEngine();
        if (m_rigGiven == 0) rig->DetachWindow(parent, 255);
        return nullptr;
    }
    dialog->SetItem(IDC_TRANSFER_STATUS, document ? std::string(document->GetTitle()) : std::string());
    dialog->SetItem(IDC_TRANSFER_BANK_LABEL, "");
    dialog->SetItem(IDC_TRANSFER_CHANNEL_LABEL, "");
    dialog->SetItem(IDC_TRANSFER_FREQUENCY_LABEL, "");
    dialog->SetItem(IDC_TRANSFER_FILE_LABEL, "File:");
    dialog->SetItem(IDC_TRANSFER_RIG, RigName());
    const std::string file =
        document ? CScanApp::GetScanApp()->RemoveDocPath(document->GetPathName()) : std::string();
    dialog->SetItem(IDC_TRANSFER_FILE, file.empty() ? "Untitled." : file);
    SetTransferDirection(toRadio, dialog);
    dialog->SetActiveWindow();
    dialog->EnableWindow(TRUE);

    // A failure is reported by the command channel; the caller's first command meets it too.
    try {
        SendCommand("PRG\r", __LINE__, dialog);
    } catch (const TransferAbort&) {
        m_pending.clear();
    }
    return dialog;
}

void CMemoryLoader::HoldEngine(Rig* rig) {
    if (rig == nullptr || !rig->IsEngineOpen()) return;
    auto status = std::make_unique<scan_engine>();
    // An engine its window holds already stays as the window left it.
    if (rig->EngineStatus(status.get()) != 0 || status->hold != 0) return;
    if (rig->EngineCommand(ECMD_PAUSE) != 0) return;
    m_engineHeld = 255;
    m_heldMode = status->mode;
    // The poll under way ends at its next turn; the session's first line waits for that.
    rig->DeviceStop();
    WaitReply(kStandardTimeout, nullptr);
}

void CMemoryLoader::ReleaseEngine() {
    if (m_engineHeld == 0) return;
    m_engineHeld = 0;
    if (m_rig == nullptr || !m_rig->IsEngineOpen()) return;
    m_rig->EngineCommand(ECMD_UNPAUSE);
    // A scanner its window had paused is paused again (the engine starts it scanning first).
    if (m_heldMode == SCAN_MODE_FOLLOW) m_rig->EngineCommand(ECMD_SET_MODE, SCAN_MODE_FOLLOW);
}

void CMemoryLoader::SetTransferDirection(int toRadio, CTransfer* dialog) {
    if (dialog == nullptr) return;
    dialog->SetItem(IDC_TRANSFER_DIRECTION, toRadio != 0 ? "PC to Radio" : "Radio to PC");
    if (dialog->m_icon != nullptr)
        dialog->m_icon->SetIcon(AfxLoadIcon(toRadio != 0 ? IDI_PC_TO_RADIO : IDI_RADIO_TO_PC));
}

void CMemoryLoader::SendClosingLine(const char* text) {
    if (!m_link.rawCommand) return;
    char* buffer = reinterpret_cast<char*>(&m_device) + DEVICE_FIELD_COMMAND_TEXT;
    std::snprintf(buffer, DEVICE_FIELD_COMMAND_TEXT_SIZE, "%s", text);
    m_lastSent = text;
    if (m_link.rawCommand(buffer) != 0) return;
    WaitReply(m_replyTimeout, nullptr);
}

int CMemoryLoader::EndProgramSession(CTransfer* dialog) {
    const bool stopped = dialog != nullptr && dialog->m_cancel != 0;
    if (stopped) {
        // After Stop the channel sends nothing more, but the scanner must not be left in
        // programming mode: one quiet try, without the memory report.
        SendClosingLine("EPG\r");
    } else {
        try {
            if (IsTrunkTrackerIV(RadioType())) {
                if (Query("MEM\r", "MEM", __LINE__, dialog) == 6)
                    for (std::size_t i = 0; i < m_memoryReport.size(); ++i)
                        m_memoryReport[i] = FieldValue(int(i) + 1);
                if (Query("RMB\r", "RMB", __LINE__, dialog) == 2) m_freeBanks = FieldValue(1);
            }
            SendCommand("EPG\r", __LINE__, dialog);
        } catch (const TransferAbort&) {
            m_pending.clear();
        }
    }
    m_replyTimeout = kStandardTimeout;
    if (m_rig != nullptr) {
        m_rig->DeviceStop();
        ReleaseEngine();
        if (m_rigGiven == 0) m_rig->DetachWindow(m_parent, 255);
    }
    if (dialog == nullptr) return 1;
    const int result = dialog->m_cancel;
    dialog->DestroyWindow();
    delete dialog;
    return result;
}

int CMemoryLoader::Query(const std::string& line, const char* word, int sourceLine, CTransfer* dialog) {
    m_fieldCount = 0;
    try {
        if (SendCommand(line, sourceLine, dialog) != 0) return -1;
    } catch (const TransferAbort&) {
        // Abort ends the whole session's work, as Stop does.
        m_pending.clear();
        if (dialog != nullptr) dialog->m_cancel = 1;
        return -1;
    }
    return SplitReply(word);
}

int CMemoryLoader::SetLine(const std::string& line, const char* word, int sourceLine, CTransfer* dialog) {
    if (Query(line, word, sourceLine, dialog) != 2) return 1;
    return strcasecmp(FieldText(1).c_str(), "OK") == 0 ? 0 : 1;
}
