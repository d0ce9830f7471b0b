/*
 * Builds the list of modules that make up the program, pairing each name with the function that
 * installs its windows. The call only collects function addresses and installs nothing; it returns
 * a fresh vector, so a caller may change its copy.
 */
#include "program_modules.h"

#include "audio/audio_module.h"
#include "group_editor/group_editor_module.h"
#include "logs/logs_module.h"
#include "profile_editor/profile_editor_module.h"
#include "radio/radio_module.h"
#include "scan_lists/scan_lists_module.h"
#include "scopes/scopes_module.h"
#include "shell/shell_module.h"
#include "transfer/transfer_module.h"
#include "trunking/trunking_module.h"
#include "web_database/web_database_module.h"
#include "wizard/wizard_module.h"

std::vector<AppModule> ProgramModules() {
    // A new module needs both its header included above and an entry here.
    return {
        {"shell", &InstallShellWindows},
        {"radio", &InstallRadioWindows},
        {"transfer", &InstallTransferWindows},
        {"logs", &InstallLogsWindows},
        {"scan_lists", &InstallScanListsWindows},
        {"wizard", &InstallWizardWindows},
        {"trunking", &InstallTrunkingWindows},
        {"audio", &InstallAudioWindows},
        {"scopes", &InstallScopesWindows},
        {"profile_editor", &InstallProfileEditorWindows},
        {"web_database", &InstallWebDatabaseWindows},
        {"group_editor", &InstallGroupEditorWindows},
    };
}
