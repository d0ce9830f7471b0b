// File > Exit called off by a window asked after the traffic analyzer: the analyzer readied
// itself for closing (paused, statistics saved, recording stopped) when the exit asked it, and
// goes on scanning and recording as before, without the operator's Resume.
#include "../program_fixture.h"

#include "dravik/scan_app.h"
#include "engine/scan_api.h"
#include "logs/TrafficView.h"
#include "radio/RadioFrame.h"
#include "win/dialogs.h"

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace {

// The program these tests run in.
::testing::Environment* const exit_program = ::testing::AddGlobalTestEnvironment(new WholeProgramEnvironment);

bool Scanning(CTrafficFrame* frame) {
    if (!frame->m_pRig->IsEngineOpenFor(frame) || frame->m_channelCount == 0) return false;
    auto status = std::make_unique<scan_engine>();
    return frame->m_pRig->EngineStatus(status.get()) == 0 && status->hold == 0;
}

TEST(ExitCalledOff, TheTrafficAnalyzerScansAndRecordsOnAfterAnotherWindowCallsTheExitOff) {
    WholeProgram& program = WholeProgramEnvironment::program;
    ASSERT_TRUE(program.Start({}));
    CMDIFrameWnd* main = program.Main();
    ASSERT_NE(main, nullptr);
    const ProgramWindows windows{main};
    DialogRecorder boxes;

    // The analyzer on the receiver's easy-search list, kept as its own ".qwm" list.
    Rig* vhf = FindRigByName("SIMVHF-1");
    ASSERT_NE(vhf, nullptr);
    CScanApp* app = CScanApp::GetScanApp();
    const std::string list = app->MakeDocPath(vhf->FileStem() + ".qws");
    if (vhf->CheckScanList(int(IDR_RADIO_CONTROL), list) != 0) vhf->CreateEzSearchList(nullptr);
    const std::string traffic = app->MakeDocPath(SafeFileName(vhf->name) + ".qwm");
    std::filesystem::copy_file(list, traffic, std::filesystem::copy_options::overwrite_existing);
    app->WriteProfileStringA(vhf->profileSection.c_str(), kTrafficDocumentKey, traffic.c_str());
    windows.OpenForRig(ID_TRAFFIC_ANALYZER, "SIMVHF-1");
    auto* analyzer = dynamic_cast<CTrafficFrame*>(program.ActiveChild());
    ASSERT_NE(analyzer, nullptr);
    CTrafficDoc* statistics = analyzer->TrafficDocument();
    ASSERT_NE(statistics, nullptr);
    ASSERT_TRUE(RunUntil([&] { return Scanning(analyzer) && statistics->IsModified(); }, 20000));

    // A window whose template the exit asks after the analyzer's, with changes to save. Its list
    // is new, and it says that the list is empty once it tries to start.
    boxes.Clear();
    windows.OpenForRig(ID_SIGNAL_DATA_RECORDER, "SIMHF-2");
    ASSERT_TRUE(RunUntil([&] { return !boxes.Boxes().empty(); }, 20000));
    CFrameWnd* recorder = program.ActiveChild();
    ASSERT_NE(recorder, nullptr);
    ASSERT_NE(recorder, analyzer);
    CDocument* changed = recorder->GetActiveDocument();
    ASSERT_NE(changed, nullptr);
    changed->SetModifiedFlag();

    boxes.Clear();
    boxes.ScriptAnswer(IDCANCEL); // "Save changes to ...?"
    ::PostMessage(main->m_hWnd, WM_COMMAND, MAKEWPARAM(WORD(ID_APP_EXIT), 0), 0);
    ASSERT_TRUE(RunUntil([&] { return !boxes.Boxes().empty(); }, 20000));
    ProcessPendingEvents();
    ASSERT_EQ(boxes.Boxes().size(), 1u) << boxes.Boxes().back().text;
    EXPECT_EQ(boxes.Boxes()[0].text.rfind("Save changes to", 0), 0u) << boxes.Boxes()[0].text;
    ASSERT_EQ(program.Main(), main) << "the exit was called off";

    // The analyzer saved its statistics for the exit; they grow again as it records.
    EXPECT_TRUE(RunUntil([&] { return Scanning(analyzer); }, 20000)) << "left paused";
    EXPECT_TRUE(RunUntil([&] { return statistics->IsModified(); }, 20000)) << "scans without recording";
    changed->SetModifiedFlag(FALSE);
}

} // namespace
