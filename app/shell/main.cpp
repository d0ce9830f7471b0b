// Tovrin's entry point. The application object is built before main runs.
#include "shell/Veltrim.h"
#include "transfer/transfer_module.h"

CVeltrimApp theApp;

int main(int argc, char** argv) {
    InstallTransferWindows();
    return AfxWinMain(argc, argv);
}
