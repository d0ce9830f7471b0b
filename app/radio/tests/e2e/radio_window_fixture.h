// The program started on the sample configuration (the simulated VHF and HF receivers), with
// radio windows opened as the Radio Control command opens them: on the rig's scan list made
// by the easy-search set-up, the chosen rigs first in the application's list. Engine starts
// once per process, so the program starts once for all the tests of a test program.
#pragma once

#include "../../../shell/tests/ui_environment.h"

#include "dravik/group_objects.h"
#include "dravik/object_file.h"
#include "dravik/ui/object_doc.h"
#include "engine/scan_api.h"
#include "mfc/doc_template.h"
#include "radio/RadioFrame.h"
#include "radio/radioview.h"
#include "shell/MainFrm.h"
#include "shell/Veltrim.h"
#include "shell/rig.h"
#include "shell/rig_select.h"
#include "testing/temporary_home.h"
#include "win/dialogs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The program, started by the first test that uses it and ended before the widget environment.
// A test program may hold other files whose tests bring their own application, and each file's
// tests run in a process of their own: the program starts only where its tests run.
class RadioProgramEnvironment : public ::testing::Environment {
public:
    static CVeltrimApp& Program() {
        if (!app) {
            home = std::make_unique<TemporaryVeltrimHome>();
            app = std::make_unique<CVeltrimApp>();
            static char name[] = "tovrin";
            static char* argv[] = {name, nullptr};
            app->SetArguments(1, argv);
            started = app->InitInstance() != FALSE;
        }
        return *app;
    }
    void TearDown() override {
        if (!app) return;
        if (CWnd* frame = app->GetMainWnd()) frame->SendMessage(WM_CLOSE);
        ProcessPendingEvents();
        app->ExitInstance();
        app.reset();
        home.reset();
    }
    static inline std::unique_ptr<TemporaryVeltrimHome> home;
    static inline std::unique_ptr<CVeltrimApp> app;
    static inline bool started = false;
};

inline ::testing::Environment* const radio_program_environment =
    ::testing::AddGlobalTestEnvironment(new RadioProgramEnvironment);

class RadioWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(RadioProgramEnvironment::started);
        vhf = FindRigByName("SIMVHF-1");
        hf = FindRigByName("SIMHF-2");
        ASSERT_NE(vhf, nullptr);
        ASSERT_NE(hf, nullptr);
    }
    void TearDown() override {
        // By its own life token: a window opened after another closed may take its address.
        for (std::size_t i = 0; i < frames.size(); ++i)
            if (*lives[i] && frames[i]->GetSafeHwnd()) frames[i]->DestroyWindow();
        frames.clear();
        lives.clear();
        ProcessPendingEvents();
        app.chosenRigs.fill(nullptr);
        app.useCompactView = 0;
    }

    // The rig's easy-search scan list (made once), named after the rig as Radio Control makes it.
    std::string ScanList(Rig* rig) {
        const std::string path = CScanApp::GetScanApp()->MakeDocPath(rig->FileStem() + ".qws");
        if (rig->CheckScanList(int(IDR_RADIO_CONTROL), path) != 0) rig->CreateEzSearchList(nullptr);
        EXPECT_EQ(rig->CheckScanList(int(IDR_RADIO_CONTROL), path), 0);
        return path;
    }

    // A radio window on `path` with `rig` (and `second`) chosen; null when none was made.
    CRadioFrame* Open(Rig* rig, Rig* second = nullptr, std::string path = {}) {
        if (path.empty() && rig) path = ScanList(rig);
        app.chosenRigs.fill(nullptr);
        app.chosenRigs[0] = rig;
        app.chosenRigs[1] = second;
        CMultiDocTemplate* docTemplate = app.DocTemplate(IDR_RADIO_CONTROL);
        EXPECT_NE(docTemplate, nullptr);
        CDocument* doc = docTemplate ? docTemplate->OpenDocumentFile(path.c_str(), TRUE) : nullptr;
        if (!doc || doc->GetViews().empty()) return nullptr;
        auto* frame = dynamic_cast<CRadioFrame*>(doc->GetViews().front()->GetParentFrame());
        if (frame) {
            frames.push_back(frame);
            lives.push_back(frame->LifeToken());
        }
        return frame;
    }

    bool Alive(CRadioFrame* frame) const {
        // The newest window at that address: an older one there is gone.
        for (std::size_t i = frames.size(); i-- > 0;)
            if (frames[i] == frame) return *lives[i] && frame->GetSafeHwnd();
        return false;
    }

    static scan_engine Status(Rig* rig) {
        scan_engine status{};
        EXPECT_EQ(rig->EngineStatus(&status), 0u);
        return status;
    }
    static uint32_t Command(Rig* rig, uint8_t op, uint8_t arg = 0) {
        engine_command_block block{};
        block.op = op;
        block.arg = arg;
        return rig->EngineCommand(&block);
    }
    // The engine's running program as the scan has changed it.
    static std::vector<uint8_t> Program(Rig* rig) {
        uint32_t needed = 0;
        scan_copy_engine_program(rig->engine, nullptr, 0, &needed);
        std::vector<uint8_t> copy(needed);
        if (needed) {
            EXPECT_EQ(scan_copy_engine_program(rig->engine, copy.data(), needed, &needed), 0u);
        }
        return copy;
    }
    // A scan list of one 2 m search range of 20 steps, kept in the documents folder as
    // <stem>.qws and <stem>.qwr; the path of the list (its tag comes when a window compiles it).
    static std::string OneRangeScanList(const char* name, const std::string& stem) {
        CScanApp* scanApp = CScanApp::GetScanApp();
        Range range;
        range.parm.low_limit = 146000000;
        range.parm.high_limit = 146250000;
        range.parm.step = 12500;
        range.parm.frequency = range.parm.low_limit;
        range.parm.modulation = MOD_FM;
        range.m_name = name;
        Roster roster;
        auto* slot = new Slot;
        slot->m_enabled = 255;
        slot->m_typeCode = OBJECT_TYPE_RANGE;
        slot->m_path = scanApp->MakeDocPath(stem + ".qwr");
        roster.AddObject(slot, 1);
        EXPECT_EQ(WriteObjectFile(slot->m_path, range), 0);
        roster.Unload();
        const std::string path = scanApp->MakeDocPath(stem + ".qws");
        EXPECT_EQ(WriteObjectFile(path, roster), 0);
        return path;
    }

    CVeltrimApp& app = RadioProgramEnvironment::Program();
    DialogRecorder dialogs;
    Rig* vhf = nullptr;
    Rig* hf = nullptr;
    std::vector<CRadioFrame*> frames;
    std::vector<std::shared_ptr<const bool>> lives;
};
