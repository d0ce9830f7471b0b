// Two scope windows on one radio, on the sample configuration's simulated receivers: each shows
// whether it sweeps, and when it does not, which window holds the radio; the window that lost
// the radio takes it back when the other goes.
#include "plot_scope_fixture.h"

#include "dravik/ui/band_list_dialog.h"
#include "dravik/ui/object_doc.h"
#include "mfc/refusal.h"
#include "scopes/AirTimeFrame.h"
#include "scopes/IntCorFrame.h"
#include "scopes/RFAnalyzer.h"
#include "scopes/RFBandScope.h"
#include "scopes/sweep_record.h"
#include "testing/ui/modal_dialog.h"

#include <algorithm>
#include <string>

namespace {

enum class Kind { Analyzer, BandScope, Occupancy, Correlator };

const char* KindName(Kind kind) {
    switch (kind) {
    case Kind::Analyzer:
        return "spectrum analyzer";
    case Kind::BandScope:
        return "band scope";
    case Kind::Occupancy:
        return "occupancy scope";
    case Kind::Correlator:
        return "correlator";
    }
    return "";
}

UINT TemplateOf(Kind kind) {
    switch (kind) {
    case Kind::Analyzer:
        return IDR_SPECTRUM_ANALYZER;
    case Kind::BandScope:
        return IDR_BAND_SCOPE;
    case Kind::Occupancy:
        return IDR_OCCUPANCY_SCOPE;
    case Kind::Correlator:
        return IDR_INTERFERENCE_CORRELATOR;
    }
    return 0;
}

// The run lamp of a window that sweeps.
const char* RunningLamp(Kind kind) {
    return kind == Kind::Occupancy ? "Run" : "Running";
}

// What a scope window shows the operator: its run lamp, the notice in its plot, and whether it
// holds the radio and sweeps.
struct Shown {
    std::string lamp;
    std::string notice;
    bool sweeping = false;
};

struct Scope {
    Kind kind;
    CFrameWnd* frame = nullptr;
    CRFScopeView* rf = nullptr;
    CPlotView* plot = nullptr;

    Rig* TheRig() const { return rf ? rf->m_pRig : plot ? plot->m_pRig : nullptr; }

    // The lamps of the sweep-statistics scopes follow their status timers, run here at once.
    Shown Read() const {
        Shown shown;
        if (rf) {
            shown.lamp = rf->m_status.GetCaption().c_str();
            shown.notice = rf->Notice();
            shown.sweeping = rf->IsSweeping() && TheRig() && TheRig()->activeWindow == frame;
            return shown;
        }
        CiLedRectangleX* lamp = nullptr;
        if (auto* occupancy = dynamic_cast<CAirTimeView*>(plot)) {
            occupancy->m_pBar->OnStatusTimer();
            lamp = &occupancy->m_pBar->m_state;
        } else if (auto* correlator = dynamic_cast<CIntCorView*>(plot)) {
            correlator->OnStatusTimer();
            lamp = &correlator->m_pBar->m_state;
        }
        shown.lamp = lamp ? lamp->GetCaption().c_str() : "";
        shown.notice = plot->Notice();
        shown.sweeping = plot->HoldsRig() && (shown.lamp == "Run" || shown.lamp == "Running");
        return shown;
    }

    // A value that changes as the radio's sweep points reach the window.
    int64_t Progress() const {
        if (rf) return sweep_field::Read<uint32_t>(rf->Record(), sweep_field::kResume);
        if (auto* occupancy = dynamic_cast<CAirTimeView*>(plot)) return occupancy->m_sweepCount;
        if (auto* correlator = dynamic_cast<CIntCorView*>(plot)) return correlator->m_completedSweeps;
        return 0;
    }
};

class ScopeSharingTest : public RadioWindowTest {
protected:
    void TearDown() override {
        for (std::size_t i = 0; i < frames_.size(); ++i)
            if (*lives_[i] && frames_[i]->GetSafeHwnd()) frames_[i]->DestroyWindow();
        frames_.clear();
        lives_.clear();
        ProcessPendingEvents();
        for (Rig* rig : {vhf, hf})
            rig->templateId = 0;
        RadioWindowTest::TearDown();
    }

    // A new window of `kind` on `rig`, as its template opens it.
    Scope Open(Kind kind, Rig* rig) {
        app.chosenRigs.fill(nullptr);
        app.chosenRigs[0] = rig;
        rig->templateId = TemplateOf(kind);
        Scope scope{kind};
        CMultiDocTemplate* docTemplate = app.DocTemplate(TemplateOf(kind));
        EXPECT_NE(docTemplate, nullptr);
        CDocument* doc = docTemplate ? docTemplate->OpenDocumentFile(nullptr) : nullptr;
        if (!doc) return scope;
        for (CView* view : doc->GetViews()) {
            if (auto* rf = dynamic_cast<CRFScopeView*>(view)) scope.rf = rf;
            if (auto* plot = dynamic_cast<CPlotView*>(view)) scope.plot = plot;
        }
        CView* view = scope.rf ? static_cast<CView*>(scope.rf) : scope.plot;
        scope.frame = view ? view->GetParentFrame() : nullptr;
        if (scope.frame) {
            frames_.push_back(scope.frame);
            lives_.push_back(scope.frame->LifeToken());
        }
        return scope;
    }

    static void Close(const Scope& scope) {
        scope.frame->DestroyWindow();
        ProcessPendingEvents();
    }

    // Waits until the window shows `lamp`, `notice` and `sweeping`; reports what it shows. A
    // window that does not sweep shows so steadily, not only between two sweeps of another.
    static void ExpectShown(const Scope& scope, const std::string& lamp, const std::string& notice,
                            bool sweeping) {
        Shown shown;
        RunUntil(
            [&] {
                shown = scope.Read();
                return shown.lamp == lamp && shown.notice == notice && shown.sweeping == sweeping;
            },
            10000);
        for (int again = 0; !sweeping && again < 3 && shown.lamp == lamp; ++again) {
            ProcessPendingEvents();
            shown = scope.Read();
        }
        EXPECT_EQ(shown.lamp, lamp);
        EXPECT_EQ(shown.notice, notice);
        EXPECT_EQ(shown.sweeping, sweeping);
    }

    // Sweep points reach the window.
    static void ExpectPointsArrive(const Scope& scope) {
        const int64_t before = scope.Progress();
        EXPECT_TRUE(RunUntil([&] { return scope.Progress() != before; }, 20000)) << "no sweep points arrived";
    }

    static std::string InUse(Rig* rig, const char* holder) { return rig->name + " is in use by " + holder; }

private:
    std::vector<CFrameWnd*> frames_;
    std::vector<std::shared_ptr<const bool>> lives_;
};

TEST_F(ScopeSharingTest, ASecondWindowOnARadioShowsWhoHoldsItAndTheFirstResumesWhenItCloses) {
    const char* analyzer = "the RF Spectrum Analyzer";
    const char* bandScope = "the RF Band Scope";
    const char* occupancy = "the Band Occupancy Scope";
    const char* correlator = "the Interference Correlator";
    struct Case {
        Kind a, b;
        bool onHf;
        // B beside A: its lamp and notice (empty while it sweeps); then A's.
        const char *bLamp, *bHolder, *aLamp, *aHolder;
    } cases[] = {
        // The band scope sweeps under the analyzer's kind: refused while the analyzer is there,
        // it gives the radio back at once.
        {Kind::Analyzer, Kind::BandScope, false, "Paused", analyzer, "Running", nullptr},
        {Kind::BandScope, Kind::Analyzer, false, "Running", nullptr, "Paused", analyzer},
        {Kind::Occupancy, Kind::Analyzer, true, "Running", nullptr, "Paused", analyzer},
        {Kind::Analyzer, Kind::Occupancy, true, "Run", nullptr, "Paused", occupancy},
        {Kind::BandScope, Kind::Correlator, false, "Running", nullptr, "Paused", correlator},
        {Kind::Correlator, Kind::BandScope, false, "Running", nullptr, "Paused", bandScope},
        // A second window of a kind is refused.
        {Kind::Occupancy, Kind::Occupancy, false, "Paused", occupancy, "Run", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << KindName(c.b) << " opened after the " << KindName(c.a));
        Rig* rig = c.onHf ? hf : vhf;
        const Scope a = Open(c.a, rig);
        ASSERT_TRUE(a.frame);
        ExpectShown(a, RunningLamp(c.a), "", true);
        const unsigned refusals = RefusalsShown();
        const Scope b = Open(c.b, rig);
        ASSERT_TRUE(b.frame);
        const bool bRefused = c.bHolder != nullptr;
        ExpectShown(b, c.bLamp, bRefused ? InUse(rig, c.bHolder) : "", !bRefused);
        ExpectShown(a, c.aLamp, c.aHolder ? InUse(rig, c.aHolder) : "", !c.aHolder);
        if (bRefused && c.b != Kind::Occupancy) {
            // Refused at its start, the window also said why beside the beep.
            EXPECT_GT(RefusalsShown(), refusals);
            EXPECT_EQ(LastRefusal(), InUse(rig, c.bHolder));
        }
        ExpectPointsArrive(bRefused ? a : b);

        Close(b);
        ExpectShown(a, RunningLamp(c.a), "", true);
        ExpectPointsArrive(a);
        Close(a);
        EXPECT_FALSE(rig->IsOpen()) << "the last window let the radio go";
    }
}

// The band scope refused beside the analyzer starts when the operator presses Start after the
// analyzer has gone; until then every Start says why.
TEST_F(ScopeSharingTest, ARefusedBandScopeStartsOnStartOnceTheAnalyzerHasGone) {
    const Scope analyzer = Open(Kind::Analyzer, vhf);
    const Scope scope = Open(Kind::BandScope, vhf);
    ASSERT_TRUE(analyzer.rf && scope.rf);
    const std::string reason = "SIMVHF-1 is in use by the RF Spectrum Analyzer";
    ASSERT_EQ(scope.rf->Notice(), reason);
    for (int press = 0; press < 2; ++press) {
        const unsigned refusals = RefusalsShown();
        scope.rf->SendMessage(WM_COMMAND, ID_ANALYZER_START, 0);
        EXPECT_EQ(RefusalsShown(), refusals + 1);
        EXPECT_EQ(LastRefusal(), reason);
        EXPECT_FALSE(scope.rf->IsSweeping());
        EXPECT_TRUE(analyzer.rf->IsSweeping()) << "the refused start leaves the analyzer its radio";
    }
    Close(analyzer);
    ExpectShown(scope, "Paused", "", false);
    scope.rf->SendMessage(WM_COMMAND, ID_ANALYZER_START, 0);
    ExpectShown(scope, "Running", "", true);
    ExpectPointsArrive(scope);
}

// Start takes the radio back from the window that took it, which then waits, naming the
// window by what it is (the band scope sweeps under the analyzer's tag), and resumes when it
// has the radio again.
TEST_F(ScopeSharingTest, StartTakesTheRadioBackAndTheOtherWindowWaitsForIt) {
    const Scope scope = Open(Kind::BandScope, vhf);
    const Scope correlator = Open(Kind::Correlator, vhf);
    ASSERT_TRUE(scope.rf && correlator.plot);
    ExpectShown(scope, "Paused", "SIMVHF-1 is in use by the Interference Correlator", false);
    scope.rf->SendMessage(WM_COMMAND, ID_ANALYZER_START, 0);
    ExpectShown(scope, "Running", "", true);
    ExpectShown(correlator, "Paused", "SIMVHF-1 is in use by the RF Band Scope", false);
    ExpectPointsArrive(scope);
    Close(scope);
    ExpectShown(correlator, "Running", "", true);
    ExpectPointsArrive(correlator);
}

// A range the radio cannot tune is said, and every later Start says it again until the range
// is one the radio tunes; the axis and the markers show the range the entries show.
TEST_F(ScopeSharingTest, TheAnalyzersStartAfterARefusedRangeSaysWhyAndAGoodRangeSweepsAgain) {
    const Scope scope = Open(Kind::Analyzer, vhf);
    CRFAnalyzerView* view = dynamic_cast<CRFAnalyzerView*>(scope.rf);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->IsSweeping());
    const auto chooseBand = [&](const char* name) {
        WhenShown<CBandListDialog>([name](CBandListDialog& dialog) {
            auto* list = static_cast<CListBox*>(dialog.GetDlgItem(IDC_BAND_LIST));
            ASSERT_NE(list, nullptr);
            list->SetCurSel(list->FindString(-1, name));
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
        view->SendMessage(WM_COMMAND, ID_SELECT_BAND, 0);
    };
    const std::string refused = "SIMVHF-1 cannot tune 14.0000 MHz to 14.3500 MHz";
    unsigned refusals = RefusalsShown();
    chooseBand("20m Amateur");
    EXPECT_EQ(RefusalsShown(), refusals + 1) << "said once, not again by the start that follows";
    EXPECT_EQ(LastRefusal(), refused);
    ExpectShown(scope, "Paused", refused, false);
    for (int press = 0; press < 2; ++press) {
        refusals = RefusalsShown();
        view->SendMessage(WM_COMMAND, ID_ANALYZER_START, 0);
        EXPECT_EQ(RefusalsShown(), refusals + 1);
        EXPECT_EQ(LastRefusal(), refused);
        ExpectShown(scope, "Paused", refused, false);
    }

    // A refused range with its stop below its start: the axis runs from the lower end over
    // the range, and the markers lie on it.
    sweep_field::Write<uint32_t>(view->Record(), sweep_field::kStart, 14350000);
    sweep_field::Write<uint32_t>(view->Record(), sweep_field::kStop, 14000000);
    view->OnZoomNormal();
    view->PrepareSweep();
    PlotWidget* plot = view->m_plot.GetPlot();
    ASSERT_NE(plot, nullptr);
    EXPECT_DOUBLE_EQ(plot->AxisMinimum(PlotWidget::FrequencyAxis), 14.0);
    EXPECT_NEAR(plot->AxisSpan(PlotWidget::FrequencyAxis), 0.35, 1e-9);
    for (uint32_t marker : view->m_markers) {
        EXPECT_GE(marker, 14000000u);
        EXPECT_LE(marker, 14350000u);
    }

    chooseBand("2m Amateur");
    ExpectShown(scope, "Running", "", true);
    ExpectPointsArrive(scope);
    EXPECT_EQ(sweep_field::Read<uint32_t>(view->Record(), sweep_field::kStart), 144000000u);
}

} // namespace
