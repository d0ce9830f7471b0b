// Tovrin's entry point: the application object on the app folders of program_modules.cpp.
#include "program_modules.h"

#include "shell/Veltrim.h"
#include "shell/class_check.h"

#include <cstring>
#include <iostream>

CVeltrimApp theApp;

int main(int argc, char** argv) {
    theApp.SetModules(ProgramModules());
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--check-classes") == 0) return RunClassCheck(theApp, argc, argv, std::cout);
    return AfxWinMain(argc, argv);
}
