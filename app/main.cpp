// Tovrin's entry point and the list of app folders it is made of. A folder missing here is
// missing from the program: its windows are not installed and `--check-classes` says so.
#include "audio/audio_module.h"
#include "logs/logs_module.h"
#include "profile_editor/profile_editor_module.h"
#include "radio/radio_module.h"
#include "scan_lists/scan_lists_module.h"
#include "scopes/scopes_module.h"
#include "shell/Veltrim.h"
#include "shell/class_check.h"
#include "shell/shell_module.h"
#include "transfer/transfer_module.h"
#include "trunking/trunking_module.h"
#include "web_database/web_database_module.h"

#include <cstring>
#include <iostream>

CVeltrimApp theApp;

int main(int argc, char** argv) {
    theApp.SetModules({
        {"shell", &InstallShellWindows},
        {"radio", &InstallRadioWindows},
        {"transfer", &InstallTransferWindows},
        {"logs", &InstallLogsWindows},
        {"scan_lists", &InstallScanListsWindows},
        {"trunking", &InstallTrunkingWindows},
        {"audio", &InstallAudioWindows},
        {"scopes", &InstallScopesWindows},
        {"profile_editor", &InstallProfileEditorWindows},
        {"web_database", &InstallWebDatabaseWindows},
    });
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--check-classes") == 0) return RunClassCheck(theApp, argc, argv, std::cout);
    return AfxWinMain(argc, argv);
}
