// The main window's tools that open their radio themselves, with no radio window open and the
// radio's cable out from the start: each scope opens as asked, and its first start, which finds
// the radio not answering, says so once in a box in the refusal's words, naming the key that
// tries again, never the bare "Device Open" status, and its window goes on reading that the
// radio is not answering; the calibration says so before its dialog goes.
#include "cable_out_program.h"
#include "scope_reading.h"

#include "mfc/mdi.h"
#include "mfc/refusal.h"
#include "shell/resource.h"
#include "shell/rig.h"

#include <string>

#include <gtest/gtest.h>

namespace {

::testing::Environment* const radio_down_tools_program =
    ::testing::AddGlobalTestEnvironment(new CableOutProgram);

TEST(RadioDownToolsTest, EachToolSaysOnceThatTheRadioIsNotAnsweringAndNamesTheKeyThatTriesAgain) {
    ASSERT_TRUE(CableOutProgram::started);
    CVeltrimApp& app = *WholeProgramEnvironment::program.app;
    auto* main = dynamic_cast<CMDIFrameWnd*>(app.GetMainWnd());
    ASSERT_NE(main, nullptr);
    Rig* radio = FindRigByName(kCableOut);
    ASSERT_NE(radio, nullptr);
    const ProgramWindows windows{main};
    const struct {
        UINT command;
        const char* name;
        const char* retry;   // the key that asks the radio again
        const char* caption; // of the box
        bool window;         // a tool window stays open; the calibration's dialog goes
    } tools[] = {
        {ID_SPECTRUM_ANALYZER, "spectrum analyzer", "Start", "Radio", true},
        {ID_BAND_SCOPE, "band scope", "Start", "Radio", true},
        {ID_OCCUPANCY_SCOPE, "band occupancy scope", "Start", "Radio", true},
        {ID_INTERFERENCE_ANALYZER, "interference correlator", "Start", "Radio", true},
        {ID_RADIO_CALIBRATION, "radio calibration", "Radio Calibration", "Calibration", false},
    };
    for (const auto& tool : tools) {
        SCOPED_TRACE(tool.name);
        ASSERT_FALSE(radio->IsOpen());
        ASSERT_EQ(main->MDIGetActive(), nullptr) << "no window is open before the tool";
        CableOutProgram::boxes->Clear();
        const unsigned refusals = RefusalsShown();
        windows.OpenForRig(tool.command, kCableOut);
        // The start runs as the tool first shows; its failure is told once it has run.
        EXPECT_TRUE(RunUntil([] { return !CableOutProgram::boxes->Boxes().empty(); }, 20000))
            << "the failed start said nothing";
        ProcessPendingEvents();
        CMDIChildWnd* opened = main->MDIGetActive();
        EXPECT_EQ(opened != nullptr, tool.window);
        const auto boxes = CableOutProgram::boxes->Boxes();
        ASSERT_EQ(boxes.size(), 1u) << boxes.back().caption << ": " << boxes.back().text;
        const std::string refused =
            std::string(kCableOut) + " is not answering: " + tool.retry + " tries it again";
        EXPECT_EQ(boxes[0].text.substr(0, refused.size()), refused) << boxes[0].text;
        EXPECT_EQ(boxes[0].text.find("Status: 0x"), std::string::npos) << boxes[0].text;
        EXPECT_EQ(boxes[0].caption, tool.caption);
        EXPECT_EQ(RefusalsShown(), refusals + 1);
        EXPECT_FALSE(radio->IsOpen()) << "the tool kept a radio that did not open";
        // The window goes on reading so, not "Paused" as if it could sweep at a word.
        if (opened && tool.window) {
            EXPECT_TRUE(RunUntil([&] { return ScopeReadingOf(opened).lamp == "Not answering"; }, 5000))
                << ScopeReadingOf(opened).lamp;
            EXPECT_EQ(ScopeReadingOf(opened).notice, refused);
        }
        if (opened && opened->GetSafeHwnd()) opened->DestroyWindow();
        ProcessPendingEvents();
    }
}

} // namespace
