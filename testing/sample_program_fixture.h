// The program started as an operator starts it, on the sample configuration with emulated
// radios added (sample_configuration.h), the port map naming each emulator's pseudo-terminal.
// For the app folders' end-to-end tests (header only: it needs the program's own classes, which
// only those tests link).
//
//   static SampleProgram program;
//   program.Start({{"BCD996T-1", 104, "COM7", scanner->PortPath(), "65535"}});
//   Rig* rig = FindRigByName("BCD996T-1");
#pragma once

#include "mfc/doc_template.h"
#include "mfc/document.h"
#include "radio/RadioFrame.h"
#include "shell/Veltrim.h"
#include "shell/rig.h"
#include "testing/checkout_paths.h"
#include "testing/sample_configuration.h"
#include "testing/temporary_home.h"
#include "win/dialogs.h"

#include "mfc/tests/ui_environment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

// The sample "Veltrim.ini" with `radios` added after its two radios; empty when the sample is
// not what this expects (the failure says which part is missing).
inline std::string SampleConfigurationWith(const std::vector<AddedRadio>& radios) {
    std::string missing;
    std::string ini = SampleConfigurationText(SampleConfigurationText(), radios, &missing);
    if (ini.empty()) ADD_FAILURE() << "the sample configuration has no " << missing;
    return ini;
}

// The program on that configuration in a temporary home; a box at start-up is a failure.
class SampleProgram {
public:
    bool Start(const std::vector<AddedRadio>& radios) {
        home = std::make_unique<TemporaryVeltrimHome>();
        const std::string ini = SampleConfigurationWith(radios);
        if (ini.empty()) return false;
        std::ofstream(home->ConfigPath("Veltrim.ini")) << ini;
        boxes = std::make_unique<DialogRecorder>();
        app = std::make_unique<CVeltrimApp>();
        static char name[] = "tovrin";
        static char* argv[] = {name, nullptr};
        app->SetArguments(1, argv);
        started = app->InitInstance() != FALSE;
        for (const DialogRecorder::Box& box : boxes->Boxes())
            ADD_FAILURE() << "start-up said: " << box.text;
        return started;
    }
    void Stop() {
        if (app)
            if (CWnd* frame = app->GetMainWnd()) frame->SendMessage(WM_CLOSE);
        ProcessPendingEvents();
        if (app) app->ExitInstance();
        app.reset();
        boxes.reset();
        home.reset();
        started = false;
    }

    // A radio window on `rig` and the scan list at `path`, opened as Radio Control opens it (the
    // rig chosen, the list opened through the radio-window template); null when none opened.
    CRadioFrame* OpenRadioWindow(Rig* rig, const std::string& path) {
        app->chosenRigs.fill(nullptr);
        app->chosenRigs[0] = rig;
        CMultiDocTemplate* docTemplate = app->DocTemplate(IDR_RADIO_CONTROL);
        CDocument* doc = docTemplate ? docTemplate->OpenDocumentFile(path.c_str(), TRUE) : nullptr;
        if (!doc || doc->GetViews().empty()) return nullptr;
        return dynamic_cast<CRadioFrame*>(doc->GetViews().front()->GetParentFrame());
    }

    std::unique_ptr<TemporaryVeltrimHome> home;
    std::unique_ptr<DialogRecorder> boxes;
    std::unique_ptr<CVeltrimApp> app;
    bool started = false;
};
