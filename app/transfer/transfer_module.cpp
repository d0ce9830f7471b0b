// The memory transfer's install step: its dialogs and texts, and the radio window's upload hook.
#include "transfer/transfer_module.h"

#include "transfer/Load.h"
#include "transfer/transfer_dialogs.h"

#include "radio/RadioFrame.h"

#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "dravik/scan_app.h"
#include "dravik/ui/object_doc.h"
#include "mfc/resources.h"
#include "shell/rig.h"
#include "shell/shell_module.h"
#include "win/dialogs.h"

namespace {

void AddTransferResources(CResourceModule& module) {
    module.AddDialog(IDD_TRANSFER, TransferTemplate());
    module.AddDialog(IDD_TRANSFER_MAP_UPLOAD, TransferMapTemplate(true));
    module.AddDialog(IDD_TRANSFER_MAP_DOWNLOAD, TransferMapTemplate(false));
    module.AddDialog(IDD_AOR_TRANSFER_OPTIONS, AORTransferOptionsTemplate());
    module.AddDialog(IDD_BANK_SELECT, BankSelectTemplate());
    module.AddDialog(IDD_TTIV_DOWNLOAD_OPTIONS, TTIVDownloadOptionsTemplate());
    module.AddString(kTransferErrorString, "The radio did not answer a command as expected.");
}

} // namespace

void InstallTransferUploadHook() {
    TheRadioServices().uploadMemory = [](Object* radio, Rig* rig, CRosterDoc* document, CRadioFrame& frame) {
        CMemoryLoader loader;
        loader.UploadMemory(radio, rig, document, &frame);
        // The window opens the scan list's entry again from its file once the upload is over:
        // what was read goes into that file first, or the window would show the file as it was.
        Roster* roster = frame.RadioRoster();
        auto* entry =
            roster && !roster->List().empty() ? dynamic_cast<Slot*>(roster->List().front()) : nullptr;
        if (loader.m_procedureRan == 0 || entry == nullptr || entry->m_object != radio ||
            entry->m_path.empty())
            return;
        // Part of a memory, or what a radio that stopped answering was taken to say, must not
        // replace the group the operator keeps: the file stays as it was, and the operator is told.
        if (loader.m_completed == 0) {
            const std::string text = "The upload did not finish. Nothing was saved: " +
                                     CScanApp::GetScanApp()->RemoveDocPath(entry->m_path) +
                                     " is as it was before the upload.";
            MessageBoxA(frame.GetSafeHwnd(), text.c_str(), "Upload Memory", MB_OK | MB_ICONWARNING);
            return;
        }
        if (const int status = WriteObjectFile(entry->m_path, *radio); status != FILE_OK) {
            std::string name;
            if (rig != nullptr) rig->GetName(name);
            CScanApp::GetScanApp()->ErrorMessage(name.c_str(), "Save Group", CMemoryLoader::kTraceSource,
                                                 __LINE__, status, MB_ICONERROR);
        }
    };
}

void InstallTransferWindows() {
    AddTransferResources(VeltrimResources());
    InstallTransferUploadHook();
}
