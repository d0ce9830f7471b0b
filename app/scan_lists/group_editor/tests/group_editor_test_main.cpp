// The group editor's tests start with every module the editor reaches installed, as the
// program does: its tabs hold the database client's browser and the Files pane.
#include "profile_editor/profile_editor_module.h"
#include "radio/radio_module.h"
#include "scan_lists/scan_lists_module.h"
#include "shell/shell_module.h"
#include "transfer/transfer_module.h"
#include "web_database/web_database_module.h"

#include "testing/test_file.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!SelectTestsOfFile(argc, argv)) return 1;
    InstallShellWindows();
    InstallRadioWindows();
    InstallTransferWindows();
    InstallScanListsWindows();
    InstallProfileEditorWindows();
    InstallWebDatabaseWindows();
    return RUN_ALL_TESTS();
}
