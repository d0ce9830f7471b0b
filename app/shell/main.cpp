// Tovrin's entry point. The application object is built before main runs.
#include "profile_editor/profile_editor_module.h"
#include "shell/Veltrim.h"
#include "transfer/transfer_module.h"

CVeltrimApp theApp;

int main(int argc, char** argv) {
    InstallTransferWindows();
    InstallProfileEditorWindows();
    return AfxWinMain(argc, argv);
}
