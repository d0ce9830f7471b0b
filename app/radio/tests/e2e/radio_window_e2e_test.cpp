// The radio window on a simulated receiver of the sample configuration: its VFO tab, the mini
// status window its command opens, and closing both.
#include "mfc/tests/ui_environment.h"

#include "dravik/scan_app.h"
#include "engine/scan_api.h"
#include "mfc/doc_template.h"
#include "mfc/document.h"
#include "mfc/mdi.h"
#include "radio/RadioFrame.h"
#include "radio/mini_status.h"
#include "radio/radioview.h"
#include "radio/vfo_view.h"
#include "shell/Veltrim.h"
#include "shell/rig.h"
#include "shell/rig_select.h"
#include "testing/temporary_home.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Opens one radio window through the Radio Control template on a simulated rig and drives it with
// window messages. SetUp must first write the sample configuration, then make the main frame, the
// template and the rig, since the test opens its document with them. The test stores the opened
// window in the shared frame member, which is how TearDown finds it. TearDown closes that window
// before it releases the rig and shuts the engine down.
class RadioWindowTest : public TemporaryHomeTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(WriteSampleConfiguration(CScanApp::GetScanApp()->ConfigurationFile()));
        main = new CMDIFrameWnd;
        ASSERT_TRUE(main->Create(nullptr, "Veltrim"));
        app.m_pMainWnd = main;
        docTemplate.reset(CreateRadioControlTemplate());
        rig = std::make_unique<Rig>("SIMVHF-1", 1, Radio::CreateRadio(1));
        rig->radio->capabilities |= RADIO_CAP_RADIO_WINDOW;
    }
    void TearDown() override {
        // Still null when the test stopped at an assertion before it found the window.
        if (frame) frame->DestroyWindow();
        ProcessPendingEvents();
        // The slots hold plain pointers, and slot 0 points at this rig, so they are emptied before
        // the rig is deleted.
        ChosenRigs().fill(nullptr);
        rig.reset();
        scan_shutdown();
        app.m_pMainWnd = nullptr;
        main->DestroyWindow();
        ProcessPendingEvents();
    }

    CVeltrimApp app;
    CMDIFrameWnd* main = nullptr;
    std::unique_ptr<CMultiDocTemplate> docTemplate;
    std::unique_ptr<Rig> rig;
    CRadioFrame* frame = nullptr;
};

TEST_F(RadioWindowTest, VfoTabAndMiniStatusWorkOnASimulatedReceiver) {
    ChosenRigs().fill(nullptr);
    ChosenRigs()[0] = rig.get();
    CDocument* doc = docTemplate->OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    frame = dynamic_cast<CRadioFrame*>(doc->GetViews().front()->GetParentFrame());
    ASSERT_NE(frame, nullptr);
    auto* vfo = dynamic_cast<CVFOView*>(frame->VfoRole());
    ASSERT_NE(vfo, nullptr) << "the VFO tab is made by its class name";
    EXPECT_EQ(vfo->radioView, frame->GetRadioView());

    frame->SendMessage(WM_COMMAND, ID_RADIO_MINI_STATUS, 0);
    auto* mini = dynamic_cast<CMiniStatus*>(frame->MiniStatusRole());
    ASSERT_NE(mini, nullptr);
    mini->ShowFrequency(145512500);
    // The window is given hertz and shows megahertz: 145512500 / 1000000 = 145.5125.
    EXPECT_DOUBLE_EQ(mini->Bar().m_frequency.GetValue(), 145.5125);
    // The same command toggles: this second one closes the mini window, and the third opens it
    // again so that TearDown closes the frame with it open.
    frame->SendMessage(WM_COMMAND, ID_RADIO_MINI_STATUS, 0);
    EXPECT_EQ(frame->MiniStatusRole(), nullptr);
    frame->SendMessage(WM_COMMAND, ID_RADIO_MINI_STATUS, 0);
    EXPECT_NE(frame->MiniStatusRole(), nullptr) << "closed with the frame";
}

} // namespace
