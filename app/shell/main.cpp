// Tovrin's entry point. The application object is built before main runs.
#include "shell/Veltrim.h"

CVeltrimApp theApp;

int main(int argc, char** argv) {
    return AfxWinMain(argc, argv);
}
