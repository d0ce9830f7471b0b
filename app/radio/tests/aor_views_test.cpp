// The AOR panels: the chooser, the mode switches both ways, each handler's one field, refreshes
// that move controls only, the AR5000's AGC and voice-inversion rules, the AR8200's optional
// knobs and the AR-One's attenuator-amplifier rule, squelch type and memory text.
#include "radio/tests/model_view_fixture.h"
#include "testing/by_value.h"

#include "radio/aor_views.h"

#include "mfc/resources.h"
#include "testing/ui/screenshot.h"
#include "testing/ui/template_lint.h"

#include <cstring>
#include <vector>

using namespace model_view;

namespace {

// Drives the AOR radio panels through their controls and checks what reaches the VFO records, and
// the reverse: which controls move when a record or a device status is shown. The tests open a
// panel, put a known record in the active VFO, act on a control and compare bytes. Fields are
// often addressed by byte offset, so a changed record or device layout breaks these tests even
// when the panels still work. The fixture adds the two kinds of drop-down list and the radio's
// option word to what the shared base offers.
class AorViewsTest : public ModelViewTest {
public:
    // SetCurSel sends no notification, so the CBN_SELCHANGE that a user's choice would cause is
    // sent by hand, with the id in the low word and the code in the high word. A failed ASSERT
    // leaves this helper only, not the calling test.
    void SelectListEntry(UINT id, int index) {
        auto* list = dynamic_cast<CComboBox*>(view->GetDlgItem(int(id)));
        ASSERT_NE(list, nullptr) << id;
        list->SetCurSel(index);
        view->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(id), WORD(CBN_SELCHANGE)), LPARAM(list->GetSafeHwnd()));
    }
    // These lists are instruments, not Windows combo boxes: the value is set as a property first,
    // then event 2 is raised and must be reported as handled.
    void SelectComboEntry(UINT id, long value) {
        Control(id)->SetLongProperty(mode_combo::kSelectedValue, value);
        EventArgs none;
        EXPECT_TRUE(view->OnControlEvent(id, 2, none)) << id;
    }
    // The option word lies at byte 112 of the status; memcpy writes it without alignment or
    // aliasing trouble.
    static void SetOptions(device& status, DWORD options) {
        std::memcpy(reinterpret_cast<BYTE*>(&status) + 112, &options, sizeof options);
    }
};

// A baseline with zeros in the option bytes, so a handler's value stands out against it. The mode
// is USB, so a switch to FM or AM is a real change.
scan_vfo_record Settled() {
    scan_vfo_record record{};
    record.frequency = 145000000;
    record.modulation = MOD_USB;
    return record;
}

// Reads the control's own style bit, so the answer does not depend on whether its parent is on
// screen. A missing control counts as hidden.
bool Shown(CWnd* control) {
    return control && (control->GetStyle() & WS_VISIBLE);
}

TEST(AorViewsChooser, EveryRadioTypeGetsItsPanel) {
    TemporaryVeltrimHome home;
    // This is a plain TEST without the fixture, so it sets up its own home directory, which must
    // outlive the rigs made below.
    const std::pair<std::vector<int>, const CRuntimeClass*> cases[] = {
        {{14, 15}, RUNTIME_CLASS(CAR3000View)}, {{30}, RUNTIME_CLASS(CAR5000View)},
        {{18}, RUNTIME_CLASS(CAR8000View)},     {{36, 47, 50, 82, 83, 131}, RUNTIME_CLASS(CAR8200View)},
        {{78}, RUNTIME_CLASS(CAROneView)},
    };
    for (const auto& [types, viewClass] : cases)
        for (int type : types) {
            Rig rig("SIM", 1, Radio::CreateRadio(type));
            EXPECT_EQ(SelectRadioViewClass(&rig), viewClass) << type;
        }
    for (UINT id : {IDD_AR3000_VIEW, IDD_AR5000_VIEW, IDD_AR8000_VIEW, IDD_AR8200_VIEW, IDD_ARONE_VIEW}) {
        const DialogTemplate* form = AfxFindDialogTemplate(id);
        ASSERT_NE(form, nullptr) << id;
        // The linter returns a list of problems; each becomes a separate failure, so one run
        // reports them all.
        for (const std::string& problem : LintDialogTemplate(*form))
            ADD_FAILURE() << id << ": " << problem;
    }
}

// The table is checked in both directions: modes gives the mode of a switch position, display
// gives the position for a mode code. A radio may lack a mode, so display covers all 16 codes
// while modes has one entry per position.
TEST_F(AorViewsTest, ModeSwitchesMapPositionsToModesAndBack) {
    const std::tuple<const char*, Opener, const ModeTable*> cases[] = {
        {"AR-3000", OpenerOf<CAR3000View>(), &CAR3000View::kModes},
        {"AR5000", OpenerOf<CAR5000View>(), &CAR5000View::kModes},
        {"AR8000", OpenerOf<CAR8000View>(), &CAR8000View::kModes},
        {"AR8200", OpenerOf<CAR8200View>(), &CAR8200View::kModes},
        {"AR-One", OpenerOf<CAROneView>(), &CAROneView::kModes},
    };
    for (const auto& [name, open, table] : cases) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(open(*this));
        const long count = Control(IDC_MV_MODE)->GetLongProperty(switch_slider::kPositionCount);
        EXPECT_EQ(std::size_t(count), table->modes.size());
        for (long p = 0; p < count; ++p) {
            ActiveRecord() = Settled();
            // Starts from another mode than the baseline's, so that a handler which writes nothing
            // is noticed.
            ActiveRecord().modulation = MOD_FAX;
            MoveSlider(IDC_MV_MODE, p);
            EXPECT_EQ(ByValue(ActiveRecord().modulation), table->modes[std::size_t(p)]) << p;
            scan_vfo_record shown = ActiveRecord();
            // Showing the mode just written must leave the switch at p. Two positions with the
            // same mode would fail here, since display can name only one of them.
            view->UpdateButtons(&shown, "");
            EXPECT_EQ(SliderPosition(IDC_MV_MODE), p);
        }
        for (BYTE code = 0; code < 16; ++code) {
            scan_vfo_record shown = Settled();
            shown.modulation = code;
            view->UpdateButtons(&shown, "");
            EXPECT_EQ(SliderPosition(IDC_MV_MODE), table->display[code]) << int(code);
            EXPECT_EQ(ByValue(shown.modulation), code); // a mode the radio lacks is shown, not rewritten
        }
    }
}

TEST_F(AorViewsTest, EveryHandlerEntersManualModeAndWritesOnlyItsField) {
    // The field is a byte offset into scan_vfo_record, the width is 1 or 2 bytes, and the expected
    // value is what the field holds after the action.
    struct Case {
        const char* name;
        Opener open;
        std::function<void(AorViewsTest&)> act;
        std::size_t field, width;
        long expected;
    };
    // These helpers return closures that run later, inside the loop, so they capture the id and
    // value by copy; references would dangle.
    const auto slide = [](UINT id, long p) { return [=](AorViewsTest& t) { t.MoveSlider(id, p); }; };
    const auto command = [](UINT id) { return [=](AorViewsTest& t) { t.Command(id); }; };
    const auto list = [](UINT id, int i) { return [=](AorViewsTest& t) { t.SelectListEntry(id, i); }; };
    const auto combo = [](UINT id, long v) { return [=](AorViewsTest& t) { t.SelectComboEntry(id, v); }; };
    const Opener ar3000 = OpenerOf<CAR3000View>(), ar8000 = OpenerOf<CAR8000View>(),
                 ar8200 = OpenerOf<CAR8200View>();
    const Opener ar5000 = OpenerOf<CAR5000View>(), arOne = OpenerOf<CAROneView>();
    // Actions that touch a second field do not belong here. The AR-One's attenuator and amplifier
    // switches can change each other's byte, and the AR5000's switch to AM also writes the AGC
    // byte, so that panel is tried with FM. Those rules have their own tests below.
    const Case cases[] = {
        {"AR-3000 attenuator", ar3000, command(IDC_MV_ATTENUATOR), kAttenuation, 1, 1},
        {"AR8000 attenuator", ar8000, command(IDC_MV_ATTENUATOR), kAttenuation, 1, 1},
        {"AR8200 attenuator", ar8200, command(IDC_MV_ATTENUATOR), kAttenuation, 1, 1},
        {"AR8200 NL", ar8200, command(IDC_MV_OPTION_97), kOption97, 1, 1},
        {"AR5000 attenuator", ar5000, slide(IDC_MV_ATTENUATOR, 2), kAttenuation, 1, 2},
        {"AR5000 AGC", ar5000, slide(IDC_AOR_AGC, 3), kOption92, 1, 3},
        {"AR5000 bandwidth", ar5000, slide(IDC_MV_FILTER, 6), kFilter, 1, 6},
        {"AR5000 FM", ar5000, slide(IDC_MV_MODE, 0), kModulation, 1, MOD_FM},
        {"AR5000 antenna", ar5000, list(IDC_AOR_ANTENNA, 4), kOption95, 1, 4},
        {"AR5000 EN", ar5000, list(IDC_AOR_EN, 2), kOption99, 1, 2},
        {"AR5000 CW", ar5000, list(IDC_AOR_CW, 3), kOption98, 1, 3},
        {"AR5000 LP", ar5000, list(IDC_AOR_LP, 2), 86, 1, 2},
        {"AR5000 HP", ar5000, list(IDC_AOR_HP, 3), 87, 1, 3},
        {"AR-One AGC", arOne, slide(IDC_AOR_AGC, 3), kOption92, 1, 3},
        {"AR-One bandwidth", arOne, slide(IDC_MV_FILTER, 8), kFilter, 1, 8},
        {"AR-One EN", arOne, combo(IDC_AOR_EN, 5), 72, 2, 5},
        {"AR-One LP", arOne, combo(IDC_AOR_LP, 4), 74, 1, 4},
        {"AR-One HP", arOne, combo(IDC_AOR_HP, 2), 75, 1, 2},
        {"AR-One squelch type", arOne, [](AorViewsTest& t) { t.FlipRocker(IDC_AOR_SQUELCH_TYPE, true); }, 24,
         2, 0x4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.open(*this));
        // A slot other than the first, so a handler that writes to VFO 0 regardless is caught. It
        // is set before the record is filled, because the active record follows it.
        view->m_activeVfo = 3;
        ActiveRecord() = Settled();
        // The snapshot is taken after the record is filled and before the action, so the
        // differences found below come from the action.
        const auto before = view->m_vfo;
        c.act(*this);
        const BYTE* field = reinterpret_cast<const BYTE*>(&ActiveRecord()) + c.field;
        // Two-byte fields are little-endian: the squelch type's bytes 0x00 and 0x40 give 0x40 << 8
        // = 0x4000.
        long value = c.width == 1 ? *field : long(field[0] | (field[1] << 8));
        EXPECT_EQ(value, c.expected);
        // The expected field is put back to its old bytes in a copy, and the whole copy must then
        // equal the snapshot. A stray write anywhere else in the record shows up without listing
        // the other fields.
        scan_vfo_record restored = ActiveRecord();
        std::memcpy(reinterpret_cast<BYTE*>(&restored) + c.field,
                    reinterpret_cast<const BYTE*>(&before[3]) + c.field, c.width);
        EXPECT_EQ(std::memcmp(&restored, &before[3], sizeof restored), 0);
        for (int i : {0, 1, 2, 4, 5})
            EXPECT_EQ(std::memcmp(&view->m_vfo[i], &before[i], sizeof(scan_vfo_record)), 0) << i;
        // Exactly one: an action must enter manual mode, and must not do so twice through a second
        // event.
        EXPECT_EQ(ManualEntries(), 1);
    }
}

TEST_F(AorViewsTest, ARefreshMovesControlsOnlyAndReducesOutOfRangeBytes) {
    // The pairs give the switch positions expected from bytes of 0xFF. An empty list means that
    // only the absence of writes is checked for that radio.
    const std::tuple<const char*, Opener, std::vector<std::pair<UINT, long>>> cases[] = {
        {"AR-3000", OpenerOf<CAR3000View>(), {}},
        {"AR8000", OpenerOf<CAR8000View>(), {}},
        {"AR8200", OpenerOf<CAR8200View>(), {}},
        {"AR5000", OpenerOf<CAR5000View>(), {{IDC_MV_ATTENUATOR, 0}, {IDC_AOR_AGC, 3}, {IDC_MV_FILTER, 3}}},
        {"AR-One",
         OpenerOf<CAROneView>(),
         {{IDC_MV_ATTENUATOR, 3}, {IDC_MV_FILTER, 3}, {IDC_AOR_ANTENNA, 0}, {IDC_AOR_AGC, 3}}},
    };
    for (const auto& [name, open, positions] : cases) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(open(*this));
        for (scan_vfo_record& vfo : view->m_vfo)
            vfo = Settled();
        const auto before = view->m_vfo;
        scan_vfo_record odd = Settled();
        // Fills bytes 70 to 105 with 0xFF, far outside the range of the switches. The mode is set
        // afterwards, so it is a valid one even where the fill would cover it.
        std::memset(reinterpret_cast<BYTE*>(&odd) + 70, 0xFF, 36);
        odd.modulation = MOD_AM_W;
        view->UpdateButtons(&odd, "");
        // A refresh shows a record passed in from outside, so none of the panel's own VFO records
        // may take its values.
        for (int i = 0; i < CRadioView::kVfoCount; ++i)
            EXPECT_EQ(std::memcmp(&view->m_vfo[i], &before[i], sizeof(scan_vfo_record)), 0) << i;
        // Moving a control during a refresh must not count as an operator's action; otherwise
        // every update from the radio would throw the panel into manual mode.
        EXPECT_EQ(ManualEntries(), 0);
        for (const auto& [id, position] : positions)
            EXPECT_EQ(SliderPosition(id), position) << id;
    }
    // The view is still the one opened last, so the AR-One has to stay the final entry of the
    // table.
    auto* one = dynamic_cast<CAROneView*>(view);
    ASSERT_NE(one, nullptr);
    // 65535 = 6 * 10922 + 3, so the two-byte field shows entry 3; 255 = 5 * 51, so the one-byte
    // field shows entry 0.
    EXPECT_EQ(one->m_enCombo.GetSelectedItemValue(), 3); // 0xFFFF modulo 6
    EXPECT_EQ(one->m_lpCombo.GetSelectedItemValue(), 0); // 0xFF modulo 5
}

TEST_F(AorViewsTest, AR5000KeepsAgcOutOfFmAndComparesOnACopy) {
    auto* ar5000 = Open<CAR5000View>();
    ASSERT_TRUE(ar5000);
    // The switch is set to 2 without an event while the record's byte is set to 1, so the two
    // sources can be told apart in the checks.
    ar5000->m_agcSlider.SetPositionNoEvent(2);
    ActiveRecord() = Settled();
    Byte(ActiveRecord(), kOption92) = 1;
    MoveSlider(IDC_MV_MODE, 0); // FM leaves the AGC byte
    EXPECT_EQ(Byte(ActiveRecord(), kOption92), 1);
    MoveSlider(IDC_MV_MODE, 1); // AM takes the switch's
    EXPECT_EQ(ByValue(ActiveRecord().modulation), MOD_AM);
    EXPECT_EQ(Byte(ActiveRecord(), kOption92), 2);

    ActiveRecord().modulation = MOD_FM;
    scan_vfo_record& kept = ar5000->m_device.current_vfo;
    kept = ActiveRecord();
    Byte(kept, kOption92) = 3;
    // In FM the AGC setting is not to count as a difference. The active record's byte is 2 on
    // entry and 1 afterwards, so the comparison does write to its second argument, while the
    // radio's record must keep its 3.
    ar5000->CompareSettings(&kept, &ActiveRecord());
    EXPECT_EQ(Byte(kept, kOption92), 3); // the radio's record as read
    EXPECT_EQ(Byte(ActiveRecord(), kOption92), 1);
}

TEST_F(AorViewsTest, AR5000LightsItsKnobsAndShowsVoiceInversionByTheOption) {
    auto* ar5000 = Open<CAR5000View>();
    ASSERT_TRUE(ar5000 && ar5000->m_pVscKnob && ar5000->m_pVoiceInversionKnob);
    EventArgs none;
    ar5000->m_pVscKnob->SetPositionNoEvent(ar5000->m_pVscKnob->GetPositionMax());
    EXPECT_TRUE(view->OnControlEvent(IDC_RV_VSC_KNOB, 4, none));
    // The colour is checked only if the knob's range reaches above zero, as the light depends on a
    // non-zero position.
    if (ar5000->m_pVscKnob->GetPosition() > 0) {
        EXPECT_EQ(ar5000->m_pVscKnob->GetColorProperty(knob::kIndicatorColor),
                  ScanColor(scan_color::kIndicatorSpot));
    }
    ar5000->m_pVscKnob->SetPositionNoEvent(0);
    EXPECT_TRUE(view->OnControlEvent(IDC_RV_VSC_KNOB, 4, none));
    EXPECT_EQ(ar5000->m_pVscKnob->GetColorProperty(knob::kIndicatorColor), 0u);

    auto status = std::make_unique<device>();
    // Bit 31 alone decides: 0x7FFFFFFF sets all the other bits and still hides the knob. The order
    // shown, hidden, shown proves that the knob also goes away again, unlike those of the AR8200.
    for (const auto& [options, shown] :
         {std::pair{0x80000000u, true}, {0x7FFFFFFFu, false}, {0x80000001u, true}}) {
        SetOptions(*status, options);
        // Only the status is passed; the other arguments are null, and the panel must cope with
        // that.
        ar5000->UpdateStatusDisplay(nullptr, status.get(), nullptr, nullptr);
        EXPECT_EQ(Shown(ar5000->m_pVoiceInversionKnob), shown) << options;
        EXPECT_EQ(Shown(view->GetDlgItem(IDC_AOR_VOICE_INVERSION_CAPTION)), shown) << options;
    }
}

TEST_F(AorViewsTest, AR8200OptionalKnobsAppearByTheRadiosOptionsAndStay) {
    auto* ar8200 = Open<CAR8200View>();
    ASSERT_TRUE(ar8200 && ar8200->m_pVoiceInversionKnob && ar8200->m_pNotchKnob);
    auto status = std::make_unique<device>();
    // The value comes to 0x5FFFFFFF, which has all bits set except 31 and 29. Neither knob may
    // react to it.
    SetOptions(*status, 0x5FFFFFFFu & ~0x20000000u); // unknown bits only
    ar8200->UpdateStatusDisplay(nullptr, status.get(), nullptr, nullptr);
    EXPECT_FALSE(Shown(ar8200->m_pVoiceInversionKnob));
    EXPECT_FALSE(Shown(ar8200->m_pNotchKnob));
    // On this radio voice inversion depends on byte 272 of the status, not on the option word.
    reinterpret_cast<BYTE*>(status.get())[272] = 1;
    ar8200->UpdateStatusDisplay(nullptr, status.get(), nullptr, nullptr);
    EXPECT_TRUE(Shown(ar8200->m_pVoiceInversionKnob));
    EXPECT_TRUE(Shown(view->GetDlgItem(IDC_AOR_VOICE_INVERSION_CAPTION)));
    EXPECT_FALSE(Shown(ar8200->m_pNotchKnob));
    reinterpret_cast<BYTE*>(status.get())[272] = 0;
    // Bit 29 brings up the notch knob. The voice-inversion byte has just been cleared, so the last
    // step can show that both knobs stay once they have appeared.
    SetOptions(*status, 0x20000000u);
    ar8200->UpdateStatusDisplay(nullptr, status.get(), nullptr, nullptr);
    EXPECT_TRUE(Shown(ar8200->m_pNotchKnob));
    SetOptions(*status, 0);
    ar8200->UpdateStatusDisplay(nullptr, status.get(), nullptr, nullptr);
    EXPECT_TRUE(Shown(ar8200->m_pVoiceInversionKnob));
    EXPECT_TRUE(Shown(ar8200->m_pNotchKnob));
}

TEST_F(AorViewsTest, AROneAttenuatorPullsTheAmplifierOnAndLightsFollowTheSettings) {
    auto* one = Open<CAROneView>();
    ASSERT_TRUE(one && one->m_pBfoKnob && one->m_pGainKnob);
    ActiveRecord() = Settled();
    // Attenuator position 2 must raise the amplifier byte from 0 to 1 and move its switch too, so
    // that the panel agrees with the record.
    MoveSlider(IDC_MV_ATTENUATOR, 2);
    EXPECT_EQ(ActiveRecord().attenuation, 2);
    EXPECT_EQ(Byte(ActiveRecord(), kOption95), 1);
    EXPECT_EQ(SliderPosition(IDC_AOR_ANTENNA), 1);
    // The link does not run backwards: with the attenuator back at 0, the amplifier byte keeps its
    // 1.
    MoveSlider(IDC_MV_ATTENUATOR, 0);
    EXPECT_EQ(ActiveRecord().attenuation, 0);
    EXPECT_EQ(Byte(ActiveRecord(), kOption95), 1);
    ActiveRecord() = Settled();
    // The same link from the other side: amplifier position 2 lifts the attenuation from 0 to 1.
    MoveSlider(IDC_AOR_ANTENNA, 2);
    EXPECT_EQ(ActiveRecord().attenuation, 1);
    EXPECT_EQ(SliderPosition(IDC_MV_ATTENUATOR), 1);

    MoveSlider(IDC_MV_MODE, 2); // CW
    // A COLORREF holds red in its low byte, so 0x0000FF is red; 0 is the unlit state.
    EXPECT_EQ(one->m_pBfoKnob->GetColorProperty(knob::kIndicatorColor), 0x0000FFu);
    MoveSlider(IDC_MV_MODE, 5); // FM-W
    EXPECT_EQ(one->m_pBfoKnob->GetColorProperty(knob::kIndicatorColor), 0u);
    MoveSlider(IDC_AOR_AGC, 3);
    EXPECT_EQ(one->m_pGainKnob->GetColorProperty(knob::kIndicatorColor), 0x0000FFu);
    // This record's AGC byte is 0, so showing it must also put out the gain light that AGC
    // position 3 has just lit.
    scan_vfo_record shown = Settled();
    shown.modulation = MOD_FM_N;
    SetField<uint16_t>(shown, 24, 0x4000);
    one->UpdateButtons(&shown, "");
    EXPECT_EQ(SliderPosition(IDC_MV_MODE), 6);
    EXPECT_TRUE(one->m_squelchType.GetActive());
    EXPECT_EQ(one->m_pGainKnob->GetColorProperty(knob::kIndicatorColor), 0u);

    // The two records differ in the squelch type alone, so a non-zero result shows that the
    // comparison includes that field.
    scan_vfo_record other = shown;
    SetField<uint16_t>(other, 24, 0);
    EXPECT_NE(one->CompareSettings(&shown, &other), 0);
}

TEST_F(AorViewsTest, AROneTakesTheRadiosNameOfARecalledMemory) {
    auto* one = Open<CAROneView>();
    ASSERT_TRUE(one);
    auto status = std::make_unique<device>();
    // Copies seven characters without a terminator; the rest of the field is already zero because
    // make_unique value-initialises the status.
    std::memcpy(status->current_vfo.info_text, "Tower 2", 7);
    one->m_manualStep = 0;
    one->UpdateStatusDisplay(nullptr, status.get(), nullptr, nullptr);
    EXPECT_EQ(ActiveRecord().info_text[0], '\0');
    // The radio's name is taken over at step 0xFF and ignored at step 0.
    one->m_manualStep = 0xFF;
    one->UpdateStatusDisplay(nullptr, status.get(), nullptr, nullptr);
    // The name is padded with nine spaces to fill 16 characters. The string is built with an
    // explicit length, so it does not depend on a terminator in the field.
    EXPECT_EQ(std::string(ActiveRecord().info_text, 16), "Tower 2         ");
}

TEST_F(AorViewsTest, ThePanelsAsTheOperatorSeesThem) {
    const std::tuple<const char*, UINT, Opener> panels[] = {
        {"ar3000_view", IDD_AR3000_VIEW, OpenerOf<CAR3000View>()},
        {"ar5000_view", IDD_AR5000_VIEW, OpenerOf<CAR5000View>()},
        {"ar8200_view", IDD_AR8200_VIEW, OpenerOf<CAR8200View>()},
        {"arone_view", IDD_ARONE_VIEW, OpenerOf<CAROneView>()},
    };
    for (const auto& [name, form, open] : panels) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(open(*this));
        ExpectPanelScreenshot(name, form);
    }
}

} // namespace
