// The whole program as Tovrin starts it, for the benchmarks that measure its windows: the
// application object with every app folder's module, boxes answered by default. The caller
// keeps the home (and any emulated radios) alive around it.
#pragma once

#include "program_modules.h"

#include "mfc/tests/ui_environment.h"
#include "mfc/wnd.h"
#include "shell/Veltrim.h"
#include "win/dialogs.h"

struct ProgramInstance {
    DialogRecorder boxes;
    CVeltrimApp app;
    bool started = false;

    void Start() {
        app.SetModules(ProgramModules());
        static char name[] = "tovrin";
        static char* argv[] = {name, nullptr};
        app.SetArguments(1, argv);
        started = app.InitInstance() != FALSE;
        ProcessPendingEvents();
    }
    // Closes the main window as File > Exit does and ends the application object.
    void Stop() {
        if (CWnd* frame = app.GetMainWnd()) frame->SendMessage(WM_CLOSE);
        ProcessPendingEvents();
        app.ExitInstance();
    }
};
