// The device frame: stopping its rigs' engines while the active view drains their queues,
// releasing the rigs when it goes, muting the recorder while inactive; and the bar base: icons
// by button id, tips from the string table, commands posted to the frame, controls kept enabled.
#include "mfc/tests/ui_environment.h"

#include "dravik/scan_app.h"
#include "engine/scan_api.h"
#include "mfc/cmd_ui.h"
#include "mfc/doc_template.h"
#include "mfc/document.h"
#include "mfc/mdi.h"
#include "mfc/resources.h"
#include "mfc/view.h"
#include "radio/device_frame.h"
#include "shell/Veltrim.h"
#include "shell/audio_rec.h"
#include "shell/resource.h"
#include "shell/rig.h"
#include "testing/scan_program_builder.h"
#include "testing/temporary_home.h"

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Tests two window classes against simulated rigs and a small resource set made in code.
// DeviceFrameTest opens device frames through a document template, gives them rigs with scanning
// engines, and watches the messages that reach the view, the recorder and a competing window.
// RackTest creates a bar inside a frame that logs its commands. Much of the traffic is posted, so
// such checks must pump events before they look. Windows and rigs point at each other, which makes
// the order of teardown important.
constexpr UINT kFrameTemplate = 31000;
constexpr UINT kBarTemplate = 31001;
constexpr UINT kIconButton = 31002, kPlainButton = 31003, kLongTipButton = 31004, kCheckBox = 31005;
constexpr UINT kLabel = 31006;

void FillTestResources(CResourceModule& m) {
    DialogTemplate bar{"", 0, 0, 240, 20, WS_CHILD};
    bar.Add(dlg::PushButton("Icon", kIconButton, 2, 2, 40, 14))
        .Add(dlg::PushButton("Plain", kPlainButton, 44, 2, 40, 14))
        .Add(dlg::PushButton("Long", kLongTipButton, 86, 2, 40, 14))
        .Add(dlg::CheckBox("Check", kCheckBox, 130, 2, 40, 14))
        .Add(dlg::LText("Label", kLabel, 174, 4, 40, 10));
    m.AddDialog(kBarTemplate, bar);
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::green);
    // The plain and long-tip buttons are left without an icon, and the plain one also gets no
    // string, so the missing cases can be tested.
    for (UINT id : {kIconButton, kCheckBox, kLabel})
        m.AddIcon(id, image);
    // The part before the line break is the tip; the part after it must not appear there.
    m.AddString(kIconButton, "Resume scanning\nResume");
    m.AddString(kLongTipButton, std::string(100, 'x'));
    m.AddString(kLabel, "A label");
}
// A static object, so its constructor registers the resources before any test runs.
ResourceModuleRegistration testResources("device frame test", &FillTestResources);

// An empty document: the document template needs a class it can create at run time.
class FrameDoc : public CDocument {
    DECLARE_DYNCREATE(FrameDoc)
};
IMPLEMENT_DYNCREATE(FrameDoc, CDocument)

// Logs the queue notifications it is sent; `onDrain` runs at each DTMF one.
class DrainView : public CView {
    DECLARE_DYNCREATE(DrainView)
public:
    std::vector<UINT> seen;
    // May be left empty. It runs inside the message handler, so it sees the engines as they are in
    // the middle of StopEngine.
    std::function<void()> onDrain;

protected:
    void OnDraw(CDC*) override {}
    LRESULT OnDtmf(WPARAM, LPARAM) {
        seen.push_back(WM_SCAN_DTMF);
        if (onDrain) onDrain();
        return 0;
    }
    LRESULT OnHistory(WPARAM, LPARAM) {
        seen.push_back(WM_SCAN_HISTORY);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(DrainView, CView)
BEGIN_MESSAGE_MAP(DrainView, CView)
ON_MESSAGE(WM_SCAN_DTMF, OnDtmf)
ON_MESSAGE(WM_SCAN_HISTORY, OnHistory)
END_MESSAGE_MAP()

// A window that logs the ownership commands the rig sends it.
class OtherWindow : public CWnd {
public:
    std::vector<WPARAM> commands;
    // EXPECT rather than ASSERT, because ASSERT contains a return statement that a constructor
    // does not allow.
    OtherWindow() { EXPECT_TRUE(CreateEx(0, "Other", "", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0)); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND) commands.push_back(wParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class MuteLog : public CAudioRec {
public:
    MuteLog() : CAudioRec("SIMVHF-1_AudioRecorder", "SIMVHF-1") {}
    std::vector<int> mutes;
    // Records the request without calling the base class, so nothing is really muted.
    void Mute(int mute) override { mutes.push_back(mute); }
};

// Owns the application, the main window and two rigs, VHF and HF. Tests hand raw rig pointers to
// frames, so the frames must go first.
class DeviceFrameTest : public TemporaryHomeTest {
protected:
    void SetUp() override {
        // The configuration file has to exist before the frames and rigs are made.
        ASSERT_TRUE(WriteSampleConfiguration(CScanApp::GetScanApp()->ConfigurationFile()));
        main = new CMDIFrameWnd;
        ASSERT_TRUE(main->Create(nullptr, "Veltrim"));
        app.m_pMainWnd = main;
        docTemplate = std::make_unique<CMultiDocTemplate>(
            kFrameTemplate, RUNTIME_CLASS(FrameDoc), RUNTIME_CLASS(CDeviceFrame), RUNTIME_CLASS(DrainView));
        vhf = std::make_unique<Rig>("SIMVHF-1", 1, Radio::CreateRadio(1));
        hf = std::make_unique<Rig>("SIMHF-2", 2, Radio::CreateRadio(1));
    }
    void TearDown() override {
        // The frames hold pointers to the rigs and release them on destruction, so they go while
        // the rigs still exist. A frame that a test has already destroyed is no longer in the
        // permanent map and is skipped.
        for (HWND frame : frames)
            if (CWnd* window = CWnd::FromHandlePermanent(frame)) window->DestroyWindow();
        ProcessPendingEvents();
        vhf.reset();
        hf.reset();
        // The engines are shut down after the rigs have gone, and the main window is destroyed
        // last.
        scan_shutdown();
        app.m_pMainWnd = nullptr;
        main->DestroyWindow();
        ProcessPendingEvents();
    }
    CDeviceFrame* Open() {
        CDocument* doc = docTemplate->OpenDocumentFile(nullptr);
        if (!doc) return nullptr;
        auto* frame = dynamic_cast<CDeviceFrame*>(doc->GetViews().front()->GetParentFrame());
        // Keeps the handle, not the pointer: a frame deletes itself with its window, and a handle
        // can still be looked up afterwards.
        if (frame) frames.push_back(frame->GetSafeHwnd());
        return frame;
    }
    static DrainView* ViewOf(CDeviceFrame* frame) { return dynamic_cast<DrainView*>(frame->GetActiveView()); }
    // A frame that owns the rig (and the second rig) and runs a scanning engine on each. The
    // engines have no notify window, so they post nothing that could blur what the frame sends.
    CDeviceFrame* OpenWithEngines(Rig* rig, Rig* second) {
        CDeviceFrame* frame = Open();
        if (!frame) return nullptr;
        for (Rig* each : {rig, second}) {
            if (!each) continue;
            // Attaching comes before the engine is created and makes the frame the rig's active
            // window; 0 means success.
            EXPECT_EQ(each->AttachWindow(int(IDR_RADIO_CONTROL), frame), 0);
            ScanProgramBuilder builder;
            // The two rigs scan different bands, 7.0 to 7.3 MHz and 144 to 148 MHz.
            const bool hf = each->name == "SIMHF-2";
            builder.AddRange(hf ? 7000000 : 144000000, hf ? 7300000 : 148000000, 12500, 20);
            const ScanProgramImage image = builder.Build();
            const uint32_t handle = each->CreateEngine(image.Program(), nullptr);
            // Bit 15 set in the returned handle marks a failure.
            EXPECT_EQ(handle & 0x8000u, 0u) << each->name << std::hex << " " << handle;
        }
        frame->m_pRig = rig;
        frame->m_pRig2 = second;
        return frame;
    }
    // Reads the engine's hold byte: 0 while it runs, 255 once StopEngine has paused it. The status
    // starts zeroed, so a rig without an engine does not yield a random value.
    static BYTE Hold(Rig& rig) {
        scan_engine status{};
        rig.EngineStatus(&status);
        return status.hold;
    }

    // Declared first, so it is destroyed last, after the rigs and the document template.
    CVeltrimApp app;
    CMDIFrameWnd* main = nullptr;
    std::unique_ptr<CMultiDocTemplate> docTemplate;
    std::vector<HWND> frames;
    std::unique_ptr<Rig> vhf, hf;
};

TEST_F(DeviceFrameTest, StopEnginePausesBothRigsInTurnWhileTheViewDrainsTheQueues) {
    CDeviceFrame* frame = OpenWithEngines(vhf.get(), hf.get());
    ASSERT_NE(frame, nullptr);
    DrainView* view = ViewOf(frame);
    ASSERT_NE(view, nullptr);
    // Which engines were paused at each pass.
    std::vector<std::pair<BYTE, BYTE>> holds;
    // Takes one sample per pass, at the DTMF notification. A pair such as (255, 0) means that the
    // first rig is paused and the second still runs.
    view->onDrain = [&] { holds.emplace_back(Hold(*vhf), Hold(*hf)); };

    frame->StopEngine();

    ASSERT_FALSE(holds.empty());
    // The first sample already shows the first rig paused: the pause precedes the draining,
    // otherwise the engine would refill the queues.
    EXPECT_EQ(holds.front(), std::make_pair(BYTE(255), BYTE(0))) << "the rig first";
    EXPECT_EQ(holds.back(), std::make_pair(BYTE(255), BYTE(255)));
    std::size_t firstRigPasses = 0;
    // Counts the passes made before the second rig was paused; the remaining ones belong to that
    // rig.
    while (firstRigPasses < holds.size() && holds[firstRigPasses].second == 0)
        ++firstRigPasses;
    const std::size_t secondRigPasses = holds.size() - firstRigPasses;
    for (std::size_t passes : {firstRigPasses, secondRigPasses}) {
        // The number of passes is held to a range rather than to an exact count.
        EXPECT_GE(passes, 13u);
        EXPECT_LE(passes, 22u);
    }
    // A pass sends two notifications, DTMF and then history, so 32 passes would give 64 entries
    // with DTMF at the even places.
    ASSERT_EQ(view->seen.size(), 2 * holds.size());
    for (std::size_t i = 0; i < view->seen.size(); ++i)
        EXPECT_EQ(view->seen[i], i % 2 ? WM_SCAN_HISTORY : WM_SCAN_DTMF) << i;
}

TEST_F(DeviceFrameTest, StopEngineSendsNothingForARigOwnedByAnotherWindowOrWithoutAnEngine) {
    CDeviceFrame* frame = OpenWithEngines(vhf.get(), nullptr);
    ASSERT_NE(frame, nullptr);
    OtherWindow other;
    // The later attachment makes the other window the active owner, although the frame still holds
    // the rig's pointer. StopEngine must go by ownership, not by the pointer.
    ASSERT_EQ(vhf->AttachWindow(27303, &other), 0);
    frame->m_pRig2 = hf.get(); // attached to nothing, no engine

    frame->StopEngine();

    EXPECT_TRUE(ViewOf(frame)->seen.empty());
    EXPECT_EQ(Hold(*vhf), 0) << "no pause reached the other window's engine";
    // The window is a local and dies before the rigs do, so it has to be detached here.
    vhf->DetachWindow(&other);
}

TEST_F(DeviceFrameTest, DestroyingTheFrameReleasesBothRigsToTheirPreviousOwnersOrClosesThem) {
    OtherWindow previous;
    // Attached before the frame, so it is the owner the rig must fall back to when the frame goes.
    ASSERT_EQ(vhf->AttachWindow(27303, &previous), 0);
    CDeviceFrame* frame = OpenWithEngines(vhf.get(), hf.get());
    ASSERT_NE(frame, nullptr);
    // KillTimer succeeds only for a timer that exists, which proves that it was running. It is
    // then started again so that the frame is destroyed with a live timer.
    EXPECT_TRUE(frame->KillTimer(1)) << "the frame timer runs from creation";
    frame->SetTimer(1, 1000);

    frame->DestroyWindow();

    EXPECT_EQ(vhf->activeWindow, &previous);
    EXPECT_TRUE(vhf->IsEngineOpen()) << "the previous owner takes the engine over";
    // The frame was the sole window on this rig, so releasing it closes the rig, while the first
    // rig passes to its earlier owner.
    EXPECT_FALSE(hf->IsOpen()) << "no window is left on the second rig";
    // The commands are posted, so they arrive only once events are pumped. A pause and then a
    // resume must reach the earlier owner.
    ASSERT_TRUE(RunUntil([&] { return previous.commands.size() == 2; }));
    EXPECT_EQ(previous.commands, (std::vector<WPARAM>{ID_PAUSE_SCANNING, ID_RESUME_SCANNING}));
    vhf->DetachWindow(&previous);
}

TEST_F(DeviceFrameTest, TheRecorderIsMutedWhileTheFrameIsInactiveWhenTheSettingAsks) {
    CDeviceFrame* frame = Open();
    CDeviceFrame* other = Open();
    ASSERT_TRUE(frame && other);
    MuteLog recorder;
    struct Case {
        BOOL setting;
        bool rig;
        bool recorder;
        std::vector<int> mutes; // after deactivation, then activation
    };
    // The mute needs the setting, a rig and a recorder together. The first row has all three: 1 on
    // deactivation, 0 on activation. The others each lack something and must stay silent.
    const Case cases[] = {
        {TRUE, true, true, {1, 0}},
        {FALSE, true, true, {}},
        {TRUE, true, false, {}},
        {TRUE, false, false, {}},
    };
    for (const Case& c : cases) {
        app.m_muteWhenNotActive = c.setting;
        vhf->audioLog = c.recorder ? &recorder : nullptr;
        frame->m_pRig = c.rig ? vhf.get() : nullptr;
        // Opening the frames and earlier cases may have left entries, so the log starts empty.
        recorder.mutes.clear();
        // The first parameter names the window losing activation, the second the one gaining it.
        // The frame thus first hears that it is deactivated, then that it is active again.
        frame->SendMessage(WM_MDIACTIVATE, WPARAM(frame->GetSafeHwnd()), LPARAM(other->GetSafeHwnd()));
        frame->SendMessage(WM_MDIACTIVATE, WPARAM(other->GetSafeHwnd()), LPARAM(frame->GetSafeHwnd()));
        EXPECT_EQ(recorder.mutes, c.mutes) << c.setting << c.rig << c.recorder;
    }
    // The recorder is a local, so the rig must let go of it before the test returns. The frame,
    // which was never attached to the rig, lets go of that too.
    vhf->audioLog = nullptr;
    frame->m_pRig = nullptr;
}

// ---- The bar base ----

class BarFrame : public CFrameWnd {
public:
    CRack bar;
    // Filled in step with the senders: entries at the same index come from the same message.
    std::vector<WPARAM> commands;
    std::vector<LPARAM> senders;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND) {
            commands.push_back(wParam);
            senders.push_back(lParam);
        }
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }
};

// Builds one bar from the test template in a visible frame. The bar is a member of the frame, so
// it lives exactly as long as the frame object.
class RackTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(frame->Create(nullptr, "Bars"));
        ASSERT_TRUE(frame->bar.Create(frame, kBarTemplate, WS_CHILD | WS_VISIBLE | CBRS_TOP, 1));
        frame->ShowWindow(SW_SHOW);
    }
    void TearDown() override {
        frame->DestroyWindow();
        ProcessPendingEvents();
    }
    // Asks the control itself which icon it holds; null means that none was set.
    HICON ImageOf(UINT id) {
        return reinterpret_cast<HICON>(frame->bar.GetDlgItem(id)->SendMessage(BM_GETIMAGE, IMAGE_ICON));
    }
    // Calls the bar's tip handler directly, as a tool tip control would. The text starts as
    // "stale" and the result as -1, so a handler that leaves either untouched fails, and an empty
    // tip must really be written.
    std::string Tip(UINT id, UINT flags = TTF_IDISHWND) {
        NMTTDISPINFOA request;
        std::strcpy(request.szText, "stale");
        request.hdr.code = TTN_NEEDTEXTA;
        request.hdr.idFrom = UINT_PTR(frame->bar.GetDlgItem(id)->GetSafeHwnd());
        request.uFlags = flags;
        LRESULT result = -1;
        EXPECT_TRUE(frame->bar.OnNeedText(&request.hdr, &result));
        EXPECT_EQ(result, 0);
        return request.szText;
    }
    BarFrame* frame = new BarFrame; // deletes itself with its window
};

TEST_F(RackTest, ButtonsShowTheIconOfTheirOwnIdAndOthersKeepTheirText) {
    struct Case {
        UINT id;
        bool icon;
        const char* text;
    };
    const Case cases[] = {
        {kIconButton, true, "Icon"},
        {kPlainButton, false, "Plain"},
        {kCheckBox, true, "Check"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ImageOf(c.id) != nullptr, c.icon) << c.id;
        if (c.icon) {
            EXPECT_EQ(ImageOf(c.id), AfxLoadIcon(c.id));
        }
        // The caption stays in the window text even where the icon is shown in its place.
        EXPECT_EQ(std::string(frame->bar.GetDlgItem(c.id)->GetWindowText()), c.text) << c.id;
    }
}

TEST_F(RackTest, TipsComeFromTheStringTableUpToTheLineBreakAndAtMost79Characters) {
    EXPECT_EQ(Tip(kIconButton), "Resume scanning");
    // The request's text buffer has 80 characters, which leaves 79 and the terminator.
    EXPECT_EQ(Tip(kLongTipButton), std::string(79, 'x'));
    EXPECT_EQ(Tip(kPlainButton), "") << "no string: an empty tip";
    // Without TTF_IDISHWND the idFrom value is not a window handle, so it must not be used to find
    // a button.
    EXPECT_EQ(Tip(kIconButton, 0), "") << "a tool not named by its window";

    // The same through the bar's own tool tips, as the mouse asks for one.
    QWidget* widget = frame->bar.GetDlgItem(kIconButton)->GetWidget();
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), widget->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(widget, &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Resume scanning"));
}

TEST_F(RackTest, ACommandIsPostedToTheFrameWithTheBarAsSender) {
    auto* button = dynamic_cast<CButton*>(frame->bar.GetDlgItem(kPlainButton));
    ASSERT_NE(button, nullptr);
    button->Click();
    // Click returns before the frame hears anything: the handler runs later from the event queue,
    // not inside the button's own click.
    EXPECT_TRUE(frame->commands.empty()) << "posted, not sent";
    ASSERT_TRUE(RunUntil([&] { return !frame->commands.empty(); }));
    EXPECT_EQ(frame->commands, std::vector<WPARAM>{kPlainButton});
    // The sender is the bar, not the button, while the command word carries the button's id alone.
    EXPECT_EQ(frame->senders, std::vector<LPARAM>{LPARAM(frame->bar.GetSafeHwnd())});
}

TEST_F(RackTest, ControlsWithoutAHandlerStayEnabled) {
    // TRUE asks for controls without a command handler to be disabled, the usual toolbar rule. The
    // frame handles none of these ids, so the bar itself must keep them enabled.
    frame->bar.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    for (UINT id : {kIconButton, kPlainButton, kLongTipButton})
        EXPECT_TRUE(frame->bar.GetDlgItem(id)->IsWindowEnabled()) << id;
}

TEST_F(RackTest, ABarWhoseTemplateIsMissingIsNotCreated) {
    CRack missing;
    // No template is registered under 31999, so Create must report failure and leave no window
    // behind.
    EXPECT_FALSE(missing.Create(frame, 31999, WS_CHILD | CBRS_TOP, 2));
    EXPECT_EQ(missing.GetSafeHwnd(), HWND(0));
}

} // namespace
