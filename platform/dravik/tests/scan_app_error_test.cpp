// The application object's services for the windows: failures shown to the operator (through
// the message-box hook, traced), the command-line document flag, and paths relative to the
// documents folder.
#include "dravik/scan_app.h"
#include "testing/temporary_home.h"
#include "win/dialogs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks two services of the one application object that GetScanApp hands out. That object
// outlives each case, so trace points and the path flag carry over unless a test clears them, as
// both tests here do. The fixture adds nothing to its base beyond a suite name.
class ScanAppServicesTest : public TemporaryHomeTest {};

TEST_F(ScanAppServicesTest, AnErrorMessageShowsTheTextStatusAndSourceWithTheFlagsGiven) {
    struct Case {
        int status;
        const char* source;
        const char* expected;
    };
    // Status 0x8200 is expected in hex but -6 in decimal. Status 0 drops the status line, and an
    // empty source drops the bracketed line although 42 is still passed.
    const Case cases[] = {
        {0x8200, "calibrate", "Device Open\n\nStatus: 0x8200\n(calibrate, line 42)"},
        {-6, "calibrate", "Device Open\n\nStatus: -6\n(calibrate, line 42)"},
        {0, "rig", "Device Open\n(rig, line 42)"},
        {0, "", "Device Open"},
    };
    CScanApp* app = CScanApp::GetScanApp();
    for (const Case& c : cases) {
        DialogRecorder recorder;
        recorder.ScriptAnswer(IDCANCEL);
        app->ClearTrace();
        EXPECT_EQ(app->ErrorMessage("Calibration", "Device Open", c.source, 42, c.status,
                                    MB_OKCANCEL | MB_ICONERROR),
                  IDCANCEL);
        const auto boxes = recorder.Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Calibration");
        EXPECT_EQ(boxes[0].text, c.expected);
        EXPECT_EQ(boxes[0].type, MB_OKCANCEL | MB_ICONERROR);
        const auto trace = app->TracePoints();
        ASSERT_FALSE(trace.empty());
        // Holds for the empty source too: the trace records the point even when the box text
        // leaves it out.
        EXPECT_EQ(trace.back().source, c.source);
        EXPECT_EQ(trace.back().line, 42);
    }
}

TEST_F(ScanAppServicesTest, PathNamesAndDocumentPaths) {
    CScanApp* app = CScanApp::GetScanApp();
    EXPECT_FALSE(app->ParsePathName());
    app->SetPathNameOpening(TRUE);
    EXPECT_TRUE(app->ParsePathName());
    app->SetPathNameOpening(FALSE);
    EXPECT_FALSE(app->ParsePathName());

    const std::string inside = app->MakeDocPath("R8500_EZ_SEARCH_01.qwr");
    EXPECT_EQ(app->RemoveDocPath(inside), "R8500_EZ_SEARCH_01.qwr");
    EXPECT_EQ(app->RemoveDocPath(app->MakeDocPath("lists/a.qws")), "lists/a.qws");
    EXPECT_EQ(app->RemoveDocPath("/elsewhere/a.qws"), "/elsewhere/a.qws");
    // A folder whose name only starts like the documents folder is another folder.
    const std::string sibling = app->MakeDocPath("") + "x/a.qws";
    // With documents in /h/data, the sibling is /h/datax/a.qws; a bare prefix match would wrongly
    // shorten it.
    EXPECT_EQ(app->RemoveDocPath(sibling), sibling);
}

} // namespace
