// The PCR-2500 panels: main or sub by the rig's option, the sub receiver's and the main
// receiver's mode rules in the comparison, the P-25 part, the gauge caption and the optional
// tone controls.
#include "radio/tests/model_view_fixture.h"
#include "testing/by_value.h"

#include "radio/pcr2500_views.h"
#include "shell/audio_rec.h"

#include "mfc/resources.h"
#include "testing/ui/screenshot.h"
#include "testing/ui/template_lint.h"

#include <cstring>

using namespace model_view;

namespace {

// Drives the two PCR-2500 panels through hand-built device status and checks what they show and
// how they rewrite the tuned record. A test opens a view first, then takes a status from the
// fixture, patches option bits into it and passes it to UpdateStatusDisplay. The mode rules are
// checked separately, by calling CompareSettings on the view's own record and the active one.
class Pcr2500ViewsTest : public ModelViewTest {
public:
    // Needs an open view, because the frequency is copied from the view's current VFO so that the
    // status and the panel agree on it.
    std::unique_ptr<device> Status() {
        auto status = std::make_unique<device>();
        status->current_vfo.frequency = view->m_device.current_vfo.frequency;
        return status;
    }
    static void SetOptions(device& status, DWORD options) {
        // The options are written as four raw bytes at offset 112 of the status, so a change to
        // the layout of device moves the target of this copy. memcpy avoids an unaligned or
        // wrongly typed store.
        std::memcpy(reinterpret_cast<BYTE*>(&status) + 112, &options, sizeof options);
    }
};

TEST(Pcr2500Chooser, TheRigsOptionPicksMainOrSub) {
    TemporaryVeltrimHome home;
    // Bit 0 of the option decides, not the whole value: 2 still gives the main view and 3 the sub
    // view, for both radio types.
    for (int type : {108, 130})
        for (BYTE option : {0, 1, 2, 3}) {
            Rig rig("SIM", 1, Radio::CreateRadio(type));
            rig.Option3 = option;
            const CRuntimeClass* chosen = SelectRadioViewClass(&rig);
            EXPECT_EQ(chosen, (option & 1) ? RUNTIME_CLASS(CPCR2500SubView) : RUNTIME_CLASS(CPCR2500MainView))
                << type << "/" << int(option);
        }
    for (UINT id : {IDD_PCR2500_MAIN_VIEW, IDD_PCR2500_SUB_VIEW}) {
        const DialogTemplate* form = AfxFindDialogTemplate(id);
        ASSERT_NE(form, nullptr);
        for (const std::string& problem : LintDialogTemplate(*form))
            ADD_FAILURE() << id << ": " << problem;
    }
}

TEST_F(Pcr2500ViewsTest, SubReceiverComparesOtherModesAsFmAndHasNoToneControls) {
    auto* sub = Open<CPCR2500SubView>();
    ASSERT_TRUE(sub);
    EXPECT_FALSE(sub->IsBound(IDC_PCR_TONE));
    scan_vfo_record& active = ActiveRecord();
    active.modulation = MOD_USB;
    scan_vfo_record& kept = sub->m_device.current_vfo;
    // CompareSettings may rewrite its second argument, the active record; this copy proves that
    // the first one stays as it was.
    const scan_vfo_record keptBefore = kept;
    sub->CompareSettings(&kept, &active);
    EXPECT_EQ(ByValue(active.modulation), MOD_FM); // the poll then keeps the radio in FM
    EXPECT_EQ(std::memcmp(&kept, &keptBefore, sizeof kept), 0);
    for (BYTE mode : {MOD_FM, MOD_AM, MOD_FM_W}) {
        active.modulation = mode;
        sub->CompareSettings(&kept, &active);
        EXPECT_EQ(ByValue(active.modulation), mode);
    }

    // Without the tone button and display the tone controls do nothing.
    const scan_vfo_record before = active;
    Command(IDC_PCR_TONE);
    NMUPDOWN step{};
    step.hdr.idFrom = IDC_PCR_TONE_STEP;
    step.hdr.code = UDN_DELTAPOS;
    step.iDelta = -1;
    // SendMessage returns after the notification is handled, so the step on the stack outlives its
    // use.
    view->SendMessage(WM_NOTIFY, IDC_PCR_TONE_STEP, reinterpret_cast<LPARAM>(&step));
    EXPECT_EQ(std::memcmp(&active, &before, sizeof active), 0);

    auto status = Status();
    reinterpret_cast<BYTE*>(status.get())[231] = 1;
    sub->UpdateStatusDisplay(nullptr, status.get(), nullptr, nullptr);
    EXPECT_STREQ(sub->m_signalMeter.GetTextProperty(angular_gauge::kCaption).c_str(), "Sub");
}

TEST_F(Pcr2500ViewsTest, MainReceiverShowsItsP25UnitWhenTheRadioReportsIt) {
    auto* main = Open<CPCR2500MainView>();
    ASSERT_TRUE(main && main->m_p25Lamp.m_hWnd && main->m_toneLabel.m_hWnd);
    auto status = Status();
    main->UpdateStatusDisplay(nullptr, status.get(), nullptr, nullptr);
    EXPECT_STREQ(main->m_signalMeter.GetTextProperty(angular_gauge::kCaption).c_str(), "Main");
    EXPECT_EQ(main->m_modeSlider.GetPositionCount(), 6);
    EXPECT_FALSE(main->m_p25Lamp.GetStyle() & WS_VISIBLE);

    // All three bits are set at once here; the cases below drop 0x10 and then 0x20 to separate
    // their effects on the lamp.
    SetOptions(*status, 0x8 | 0x20 | 0x10);
    status->current_id.system = 12;
    status->current_id.value = 1234;
    status->current_id.part1 = 1, status->current_id.part2 = 2, status->current_id.part3 = 3;
    main->UpdateStatusDisplay(nullptr, status.get(), nullptr, nullptr);
    EXPECT_EQ(main->m_modeSlider.GetPositionCount(), 7);
    EXPECT_STREQ(main->m_modeSlider.GetTextProperty(switch_slider::kPositionCaptions).c_str(),
                 "FM,FM-W,AM,CW,USB,LSB,P-25");
    EXPECT_TRUE(main->m_p25Lamp.GetStyle() & WS_VISIBLE);
    // The bracketed number packs the three parts as bytes, highest first: 1 * 65536 + 2 * 256 + 3
    // = 66051.
    EXPECT_STREQ(main->m_toneLabel.GetCaption().c_str(), "1234 [66051]");
    EXPECT_TRUE(main->m_p25Lamp.GetActive());
    EXPECT_EQ(main->m_p25Lamp.GetColorProperty(led_rectangle::kActiveColor), 0x0000FFu);
    EXPECT_EQ(main->m_p25Lamp.GetColorProperty(led_rectangle::kCaptionColor), 0xFFFFFFu);

    // Kind 4 shows its value in tenths, so 1000 reads 100.0. Kind 5 with 0xFFFF reads 777, which
    // is its low nine bits in octal. Kind 9 gives no text. The lamp follows 0x20, lit in the first
    // case and dark in the other two.
    const struct {
        DWORD options;
        BYTE kind;
        uint32_t value;
        const char* text;
        bool lit;
    } cases[] = {
        {0x8 | 0x20, 4, 1000, "PL 100.0", true}, {0x8, 5, 0xFFFF, "DPL 777", false}, {0x8, 9, 1, "", false}};
    for (const auto& c : cases) {
        SetOptions(*status, c.options);
        status->current_id.system = c.kind;
        status->current_id.value = c.value;
        main->UpdateStatusDisplay(nullptr, status.get(), nullptr, nullptr);
        EXPECT_STREQ(main->m_toneLabel.GetCaption().c_str(), c.text);
        EXPECT_EQ(bool(main->m_p25Lamp.GetActive()), c.lit) << c.text;
    }
    // Colours are 0x00BBGGRR, so 0x0000FF above is red and this is yellow. The same view was red
    // before, so the update must replace the colour.
    EXPECT_EQ(main->m_p25Lamp.GetColorProperty(led_rectangle::kActiveColor),
              0x00FFFFu); // yellow without bit 4

    main->m_scanning = 0xFF;
    main->UpdateStatusDisplay(nullptr, status.get(), nullptr, nullptr);
    EXPECT_STREQ(main->m_toneLabel.GetCaption().c_str(), "");
    // Clearing the options on the same view must take the seventh position away again and hide the
    // label, not just leave them unset on a new panel.
    SetOptions(*status, 0);
    main->UpdateStatusDisplay(nullptr, status.get(), nullptr, nullptr);
    EXPECT_EQ(main->m_modeSlider.GetPositionCount(), 6);
    EXPECT_FALSE(main->m_toneLabel.GetStyle() & WS_VISIBLE);
}

TEST_F(Pcr2500ViewsTest, MainReceiverRulesP25AsFmAndDropsItWithoutTheLamp) {
    auto* main = Open<CPCR2500MainView>();
    ASSERT_TRUE(main);
    ActiveRecord().modulation = MOD_FM;
    // Bandwidth and IF shift start away from zero so that the reset made by choosing P-25 can be
    // seen.
    ActiveRecord().bandwidth = 3;
    SetField<int16_t>(ActiveRecord(), kIFShift, 40);
    // Positions count from 0, so P-25 is position 6 and needs a count of seven before the slider
    // can move there.
    main->m_modeSlider.SetPositionCount(7);
    MoveSlider(IDC_MV_MODE, 6);
    EXPECT_EQ(ByValue(ActiveRecord().modulation), MOD_FM_N);
    EXPECT_EQ(ByValue(ActiveRecord().bandwidth), 0);
    EXPECT_EQ(Field<int16_t>(ActiveRecord(), kIFShift), 0);
    main->CompareSettings(&main->m_device.current_vfo, &ActiveRecord());
    EXPECT_EQ(ByValue(ActiveRecord().modulation), MOD_FM_N); // the form has the lamp
    main->m_p25Lamp.DestroyWindow();                         // as a form without it
    // The record still holds MOD_FM_N from the slider, so the missing lamp window alone accounts
    // for the change to MOD_FM.
    main->CompareSettings(&main->m_device.current_vfo, &ActiveRecord());
    EXPECT_EQ(ByValue(ActiveRecord().modulation), MOD_FM);
}

TEST_F(Pcr2500ViewsTest, ALocalRecorderLevelsTheReceiversAudioAndNoOtherIsTouched) {
    struct Case {
        bool remote, recorder;
        int level; // the recorder's input level afterwards; it starts at 5000
    };
    // The level drops to 3072 just when the rig is local and has the recorder attached. In the
    // last row the recorder exists but the rig does not point to it, so it keeps 5000.
    for (const Case& c : {Case{false, true, 3072}, Case{true, true, 5000}, Case{false, false, 5000}}) {
        SCOPED_TRACE(testing::Message() << "remote " << c.remote << ", recorder " << c.recorder);
        CAudioRec recorder("SIM", "Test");
        rig->remoteKind = c.remote ? 1 : 0;
        rig->audioLog = c.recorder ? &recorder : nullptr;
        for (bool sub : {false, true}) {
            // Set again before each view; otherwise the sub view could pass on the level the main
            // view left.
            recorder.AutoGainControl(1, 5000);
            ASSERT_TRUE(sub ? static_cast<CRadioView*>(Open<CPCR2500SubView>())
                            : static_cast<CRadioView*>(Open<CPCR2500MainView>()));
            EXPECT_EQ(recorder.m_inputGainControl, 1);
            EXPECT_EQ(recorder.m_inputGainLevel, c.level);
        }
        // The rig points to a recorder that lives for one pass of the loop, so the view is closed
        // and the pointer cleared before the recorder goes out of scope.
        CloseView();
        rig->audioLog = nullptr;
    }
    rig->remoteKind = 0;
}

TEST_F(Pcr2500ViewsTest, ThePanelsAsTheOperatorSeesThem) {
    // Each row ties a screenshot name and form to the opener of its view, so the form must be the
    // one that view uses.
    const std::tuple<const char*, UINT, Opener> panels[] = {
        {"pcr2500_main_view", IDD_PCR2500_MAIN_VIEW, OpenerOf<CPCR2500MainView>()},
        {"pcr2500_sub_view", IDD_PCR2500_SUB_VIEW, OpenerOf<CPCR2500SubView>()},
    };
    for (const auto& [name, form, open] : panels) {
        SCOPED_TRACE(name);
        // A panel that fails to open ends the test here, and the panels after it are not compared.
        ASSERT_TRUE(open(*this));
        ExpectPanelScreenshot(name, form);
    }
}

} // namespace
