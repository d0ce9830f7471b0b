// The RF spectrum analyzer on the OptoCom board (radio type 41) of the sample configuration: the
// board's description names no receiver bandwidth, and the analyzer steps by the bandwidth, so
// it has no step. It must say so, at opening and at every Start, and never blame the range.
#include "../../../shell/tests/ui_environment.h"

#include "dravik/radio.h"
#include "dravik/ui/object_doc.h"
#include "mfc/doc_template.h"
#include "mfc/refusal.h"
#include "scopes/RFAnalyzer.h"
#include "scopes/sweep_record.h"
#include "shell/Veltrim.h"
#include "shell/resource.h"
#include "shell/rig.h"
#include "shell/rig_select.h"
#include "testing/sample_program_fixture.h"
#include "testing/ui/status_message.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr const char* kRigName = "OPTOCOM-6";

// The program as scripts/run starts it, with the sample's emulated radios configured; none is
// needed on its port: a sweep that cannot be set up leaves the radio alone.
class SampleRadiosProgram : public ::testing::Environment {
public:
    void SetUp() override { started = program.Start(SampleEmulatedRadios()); }
    void TearDown() override { program.Stop(); }
    static inline SampleProgram program;
    static inline bool started = false;
};

::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new SampleRadiosProgram);

class AnalyzerWithoutBandwidthTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SampleRadiosProgram::started);
        rig = FindRigByName(kRigName);
        ASSERT_NE(rig, nullptr);
        ASSERT_NE(rig->radio, nullptr);
        ASSERT_TRUE(rig->radio->filters.empty()) << "the board's description names bandwidths now";
    }
    void TearDown() override {
        if (frame && frame->GetSafeHwnd()) frame->DestroyWindow();
        ProcessPendingEvents();
        app().chosenRigs.fill(nullptr);
    }
    CVeltrimApp& app() { return *SampleRadiosProgram::program.app; }
    DialogRecorder& dialogs() { return *SampleRadiosProgram::program.boxes; }

    // The analyzer opened on the board as the application's command opens a new one for it.
    CRFAnalyzerView* Open() {
        app().chosenRigs.fill(nullptr);
        app().chosenRigs[0] = rig;
        CMultiDocTemplate* docTemplate = app().DocTemplate(IDR_SPECTRUM_ANALYZER);
        EXPECT_NE(docTemplate, nullptr);
        CDocument* doc = docTemplate ? docTemplate->OpenDocumentFile(nullptr) : nullptr;
        if (!doc || doc->GetViews().empty()) return nullptr;
        auto* view = dynamic_cast<CRFAnalyzerView*>(doc->GetViews().front());
        if (view) frame = view->GetParentFrame();
        return view;
    }

    Rig* rig = nullptr;
    CFrameWnd* frame = nullptr;
};

TEST_F(AnalyzerWithoutBandwidthTest, ItSaysTheRadioNamesNoBandwidthAtOpeningAndAtEveryStart) {
    dialogs().Clear();
    CRFAnalyzerView* view = Open();
    ASSERT_NE(view, nullptr);
    const std::string reason =
        std::string(kRigName) + " names no receiver bandwidth to step by: the analyzer cannot sweep it";

    // The fresh document's range is the board's lowest 100 kHz, which it tunes: not the reason.
    EXPECT_EQ(sweep_field::Read<uint32_t>(view->Record(), sweep_field::kStart), 25000000u);
    EXPECT_EQ(sweep_field::Read<uint32_t>(view->Record(), sweep_field::kStop), 25100000u);
    EXPECT_EQ(view->m_bandwidthList.GetCount(), 0);
    EXPECT_FALSE(view->IsSweeping());
    EXPECT_EQ(view->m_count, 0u);
    EXPECT_EQ(view->Notice(), reason);
    EXPECT_EQ(MainStatusMessage(), reason);
    EXPECT_FALSE(dialogs().MessageBeeps().empty());
    EXPECT_TRUE(dialogs().Boxes().empty());

    // Start, at every Detail, and a narrower range: the same reason each time, heard and read,
    // and the radio is left alone.
    for (int detail = 0; detail < 4; ++detail) {
        SCOPED_TRACE(::testing::Message() << "Detail " << detail);
        view->m_detailList.SetCurSel(detail);
        if (detail == 3) {
            sweep_field::Write<uint32_t>(view->Record(), sweep_field::kStart, 145000000);
            sweep_field::Write<uint32_t>(view->Record(), sweep_field::kStop, 145010000);
        }
        dialogs().Clear();
        const unsigned told = RefusalsShown();
        view->SendMessage(WM_COMMAND, ID_ANALYZER_START, 0);
        EXPECT_FALSE(view->IsSweeping());
        EXPECT_EQ(view->Notice(), reason);
        EXPECT_EQ(RefusalsShown(), told + 1) << "told once for each press";
        EXPECT_EQ(LastRefusal(), reason);
        EXPECT_EQ(MainStatusMessage(), reason);
        EXPECT_EQ(dialogs().MessageBeeps().size(), 1u);
        EXPECT_TRUE(dialogs().Boxes().empty());
        EXPECT_FALSE(rig->IsOpen()) << "nothing to sweep, yet the radio was opened";
    }
}

} // namespace
