// The radio window's "Audio Recorder" and "Audio Index" tabs on the simulated VHF receiver:
// the recorder is made, bound to the rig and shown; its segment descriptions reach the panel.
#include "../../../radio/tests/e2e/radio_window_fixture.h"

#include "audio/audio_module.h"
#include "audio/audio_view.h"
#include "audio/dal_view.h"
#include "shell/tab_view_container.h"

#include <cstring>

namespace {

class AudioRecorderTabTest : public RadioWindowTest {
protected:
    void SetUp() override {
        RadioWindowTest::SetUp();
        InstallAudioWindows(); // the fixture clears the frame's hooks after each test
    }
    static int TabIndex(CTabViewContainer& tabs, const char* caption) {
        for (int i = 0; i < tabs.GetViewCount(); ++i)
            if (std::string(tabs.GetCaption(i)) == caption) return i;
        return -1;
    }
};

TEST_F(AudioRecorderTabTest, TheRadioWindowShowsItsBoundRecorderAndItsIndex) {
    CRadioFrame* frame = Open(vhf);
    ASSERT_NE(frame, nullptr);
    CTabViewContainer& tabs = frame->GetTabContainer();
    const int recorderTab = TabIndex(tabs, "Audio Recorder");
    const int indexTab = TabIndex(tabs, "Audio Index");
    ASSERT_GE(recorderTab, 0);
    ASSERT_GE(indexTab, 0);
    auto* view = dynamic_cast<CAudioView*>(tabs.GetView(recorderTab));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(vhf->GetAudioLog(), view);
    EXPECT_EQ(view->m_pRig, vhf);
    EXPECT_EQ(view->m_role, AUDIO_ROLE_RECORDER);
    auto* index = dynamic_cast<CDALView*>(tabs.GetView(indexTab));
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->m_pLog, view);
    EXPECT_EQ(view->File()->m_pView, index);

    const std::string file = CScanApp::GetScanApp()->GetProfileStringA(
        (vhf->profileSection + "_AudioRecorder").c_str(), "RecordingFile");
    EXPECT_EQ(file, CScanApp::GetScanApp()->MakeDocPath("SIMVHF-1_AUDIO.QWQ"));

    dal record{};
    const DWORD hz = 155475000;
    std::memcpy(record.bytes + 4, &hz, 4);
    std::strcpy(reinterpret_cast<char*>(record.bytes + 53), "County Fire");
    std::strcpy(reinterpret_cast<char*>(record.bytes + 33), "SIMVHF-1");
    view->UpdateInfo(&record, nullptr);
    EXPECT_EQ(std::string(view->MessageTextShown()), "County Fire\r\n155.4750\r\nSIMVHF-1");
    EXPECT_TRUE(view->m_panel.m_infoLamp.GetActive());
    view->UpdateInfo(nullptr, nullptr);
    EXPECT_EQ(std::string(view->MessageTextShown()), "");
    EXPECT_EQ(std::string(view->m_panel.m_idLamp.GetTextProperty(led_rectangle::kCaption)), "ID Code");

    view->m_volumeKnobHeld = 1;
    view->m_panel.m_volumeKnob.SetPositionNoEvent(20);
    view->UpdateIndicators(9, 80);
    EXPECT_DOUBLE_EQ(view->m_panel.m_volumeKnob.GetPosition(), 20)
        << "a held knob stays where the mouse holds it";
    view->m_volumeKnobHeld = 0;
    view->UpdateIndicators(9, 80);
    EXPECT_DOUBLE_EQ(view->m_panel.m_volumeKnob.GetPosition(), 80);
}

} // namespace
