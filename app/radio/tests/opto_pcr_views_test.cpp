// The plain, OptoCom and PCR-1000/1500 panels: the chooser, the decoder read-out of every ID
// kind, the decoder switch and its manual-mode rule, the PCR tone table and step, DSP without a
// unit, the mode and filter rules, the DSP level's profile key and the comparison.
#include "radio/tests/model_view_fixture.h"
#include "testing/by_value.h"

#include "radio/opto_pcr_views.h"

#include "dravik/id_format.h"
#include "mfc/resources.h"
#include "testing/ui/screenshot.h"
#include "testing/ui/status_message.h"
#include "testing/ui/template_lint.h"
#include "win/dialogs.h"

#include <QApplication>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace model_view;

namespace {

// Drives the plain, OptoCom and PCR panels through the messages and control events an operator
// would cause, then checks the active VFO record, the controls and the status line. Most tests
// open a view first, since the helpers act on the fixture's current view and its active record.
// Fields without a member name are reached by byte offset, so a change to the record or device
// layout must be carried into these numbers. A rig of another type has to be put in place before
// the view is opened, because opening hands the view the raw rig pointer.
class OptoPcrViewsTest : public ModelViewTest {
public:
    // Sends the notification an up-down control gives its parent before it moves. The structure
    // lives on the stack, so it must go by SendMessage, which returns only after the handler has
    // read it. The sign runs against the table: -1 goes forward to the next higher tone, +1 goes
    // back.
    void ToneStep(int delta) {
        NMUPDOWN step{};
        step.hdr.hwndFrom = view->GetDlgItem(IDC_PCR_TONE_STEP)->GetSafeHwnd();
        step.hdr.idFrom = IDC_PCR_TONE_STEP;
        step.hdr.code = UDN_DELTAPOS;
        step.iDelta = delta;
        view->SendMessage(WM_NOTIFY, IDC_PCR_TONE_STEP, reinterpret_cast<LPARAM>(&step));
    }
    // The tone is held in tenths of a hertz: 693 is shown as 69.3.
    uint32_t Tone() { return Field<uint32_t>(ActiveRecord(), 32); }
};

// A known starting record: 145 MHz, FM, every other member zero. Tests reset the active record to
// it so that each case starts with its switches off and no case inherits the one before.
scan_vfo_record Settled() {
    scan_vfo_record record{};
    record.frequency = 145000000;
    record.modulation = MOD_FM;
    return record;
}

TEST(OptoPcrViewsChooser, EveryRadioTypeGetsItsPanel) {
    TemporaryVeltrimHome home;
    const std::pair<std::vector<int>, const CRuntimeClass*> cases[] = {
        {{41}, RUNTIME_CLASS(COptoComView)},
        {{38}, RUNTIME_CLASS(CPCR1000View)},
        {{102, 105}, RUNTIME_CLASS(CPCR1500View)},
    };
    // The rig and its radio are built afresh for each type, as the panel is chosen from the rig
    // alone, before any view exists.
    for (const auto& [types, viewClass] : cases)
        for (int type : types) {
            Rig rig("SIM", 1, Radio::CreateRadio(type));
            EXPECT_EQ(SelectRadioViewClass(&rig), viewClass) << type;
        }
    // A trunk tracker's own panels come with the trunking windows (tested there); one the operator
    // does not browse gets the plain panel.
    for (int type : {17, 35, 43, 45, 51, 63, 64, 70, 71, 89, 90, 91, 92, 99}) {
        Rig rig("SIM", 1, Radio::CreateRadio(type));
        // Cleared explicitly because the choice under test depends on it: these types get the
        // plain panel only as rigs the operator does not browse.
        rig.browseOnly = 0;
        EXPECT_EQ(SelectRadioViewClass(&rig), RUNTIME_CLASS(CBlandView)) << type;
    }
    // The forms are checked as templates, without opening them, and each problem is reported on
    // its own so that one run lists them all.
    for (UINT id : {IDD_BLAND_VIEW, IDD_OPTOCOM_VIEW, IDD_PCR1000_VIEW, IDD_PCR1500_VIEW}) {
        const DialogTemplate* form = AfxFindDialogTemplate(id);
        ASSERT_NE(form, nullptr) << id;
        for (const std::string& problem : LintDialogTemplate(*form))
            ADD_FAILURE() << id << ": " << problem;
    }
}

TEST(DecodedIdReadout, EveryKindAndFleetMap) {
    const auto id = [](BYTE kind, uint32_t value, BYTE sizeCode = 0, BYTE block = 0, BYTE fleet = 0,
                       BYTE sub = 0) {
        scan_id_record record{};
        record.system = kind;
        record.value = value;
        record.parts_valid = sizeCode;
        record.part1 = block, record.part2 = fleet, record.part3 = sub;
        return record;
    };
    using L = DecoderReadout;
    struct Case {
        const char* what;
        scan_id_record id;
        int motorola, edacs;
        double value;
        long decimals;
        L::Lamp lamp;
        long position;
    };
    const Case cases[] = {
        {"DCS", id(5, 0x1FF), 0, 0, 777, 0, L::Dcs, 0},
        {"CTCSS", id(4, 1000), 0, 0, 100.0, 1, L::Ctcss, 0},
        {"LTR", id(3, 0x2105), 0, 0, 101005, 0, L::Ltr, 1},
        {"Type I, size 1", id(1, 0, 1, 0x0B, 130, 5), 0, 0, 3002.1, 1, L::TypeI, 3},
        {"Type I, size 4", id(1, 0, 4, 5, 7, 20), 0, 0, 500.04, 2, L::TypeI, 3},
        {"Type I, size 14", id(1, 0, 14, 7, 9, 33), 0, 0, 0.01, 2, L::TypeI, 3},
        {"Type I, size 0", id(1, 4660, 0), 0, 0, 4660, 0, L::TypeII, 4},
        {"Type I, size 15", id(1, 4660, 15), 0, 0, 4660, 0, L::TypeII, 4},
        {"Type I, size beyond the table", id(1, 4660, 200, 9, 9, 9), 0, 0, 4660, 0, L::TypeII, 4},
        {"Type II, style 2", id(2, 160), 2, 0, 800010, 0, L::TypeII, 4},
        {"EDACS, style 2", id(6, (5 << 7) | (9 << 3) | 3), 0, 2, 5.093, 3, L::Edacs, 2},
        {"EDACS, plain", id(8, 715), 0, 0, 715, 0, L::Edacs, 2},
        {"none", id(7, 1234), 0, 0, 0, 0, L::None, 0},
    };
    // The two style arguments matter only to their own systems. EDACS 715 is 5, 9 and 3 packed as
    // 5 * 128 + 9 * 8 + 3, so style 2 shows 5.093, while the plain kind shows 715 itself.
    for (const Case& c : cases) {
        const DecoderReadout out = ReadDecodedId(c.id, c.motorola, c.edacs);
        EXPECT_DOUBLE_EQ(ByValue(out.value), ByValue(c.value)) << c.what;
        EXPECT_EQ(out.decimals, c.decimals) << c.what;
        EXPECT_EQ(out.lamp, c.lamp) << c.what;
        EXPECT_EQ(out.decoderSwitch, c.position) << c.what;
    }
}

TEST_F(OptoPcrViewsTest, PlainPanelIsTheBaseViewOnItsOwnForm) {
    auto* bland = Open<CBlandView>();
    ASSERT_TRUE(bland);
    // Walks the form rather than a fixed list, so a control added to the template must either be
    // bound by the view or be named here as an exception.
    for (const DialogControlTemplate& control : AfxFindDialogTemplate(IDD_BLAND_VIEW)->controls) {
        const bool unbound = control.id == IDC_STATIC || control.id == IDC_RV_STEP_ENTRY ||
                             control.id == IDC_RV_STEP_SPIN || control.id == IDC_RV_MEMORY_SPIN;
        EXPECT_EQ(bland->IsBound(control.id), !unbound) << control.id;
    }
}

TEST_F(OptoPcrViewsTest, OptoComSwitchesWriteModeAndDecoderSystem) {
    auto* optocom = Open<COptoComView>();
    ASSERT_TRUE(optocom);
    for (long p = 0; p < 5; ++p) {
        ActiveRecord() = Settled();
        const auto before = ActiveRecord();
        MoveSlider(IDC_OC_DECODER_SWITCH, p);
        EXPECT_EQ(Byte(ActiveRecord(), 42), COptoComView::kDecoderSystems[std::size_t(p)]) << p;
        // Puts the one expected byte back to its old value and compares the whole record: a switch
        // that touched any other field would show up here.
        scan_vfo_record restored = ActiveRecord();
        Byte(restored, 42) = Byte(before, 42);
        EXPECT_EQ(std::memcmp(&restored, &before, sizeof restored), 0) << p;
    }
    for (long p = 0; p < 3; ++p) {
        MoveSlider(IDC_MV_MODE, p);
        EXPECT_EQ(ByValue(ActiveRecord().modulation), COptoComView::kModes.modes[std::size_t(p)]);
    }
    // Five decoder moves and three mode moves. Each one asks for manual mode even though the view
    // is in it already, so the count follows the operator's actions and not changes of state.
    EXPECT_EQ(ManualEntries(), 8);
}

// An unstyled slider draws its pointer in the track's grey, so no position reads as chosen.
TEST_F(OptoPcrViewsTest, OptoComSwitchesShowTheirPositionAsThePcrsDo) {
    auto* optocom = Open<COptoComView>();
    ASSERT_TRUE(optocom);
    for (CiSwitchSliderX* slider : {&optocom->m_modeSlider, &optocom->m_decoderSwitch})
        EXPECT_EQ(slider->GetColorProperty(switch_slider::kPointerColor),
                  ScanColor(scan_color::kIndicatorSpot))
            << slider->GetDlgCtrlID();
}

TEST_F(OptoPcrViewsTest, OptoComReadOutMovesTheSwitchOnlyOutsideManualModeAndHoldsAHeldId) {
    auto* optocom = Open<COptoComView>();
    ASSERT_TRUE(optocom);
    auto engine = std::make_unique<scan_engine>();
    auto status = std::make_unique<device>();
    // Same frequency as the view already has, so the first updates do not count as a retune; the
    // change comes later, on purpose.
    status->current_vfo.frequency = optocom->m_device.current_vfo.frequency;
    // A decoded ID belongs to an open FM channel: the base view drops it otherwise.
    status->current_vfo.modulation = MOD_FM;
    status->squelch_open = 0xFF;
    status->current_id.system = 6;
    status->current_id.value = 715;
    // Collects the indices of the lit lamps, so one comparison proves both that the right lamp is
    // on and that the other five are off.
    const auto lit = [&] {
        std::vector<int> on;
        for (int i = 0; i < 6; ++i)
            if (optocom->m_decoderLamps[std::size_t(i)].GetActive()) on.push_back(i);
        return on;
    };

    // Position 4 is deliberately not the EDACS position 2, so a switch that followed the decoded
    // ID would be noticed.
    optocom->m_decoderSwitch.SetPositionNoEvent(4); // where the operator put it
    optocom->UpdateStatusDisplay(engine.get(), status.get(), nullptr, nullptr);
    EXPECT_EQ(optocom->m_decoderSwitch.GetPosition(), 4); // manual mode: left
    EXPECT_EQ(lit(), std::vector<int>{DecoderReadout::Edacs});
    // Out of manual mode the same status now moves the switch to the EDACS position.
    optocom->m_vfoMode = 0;
    optocom->UpdateStatusDisplay(engine.get(), status.get(), nullptr, nullptr);
    EXPECT_EQ(optocom->m_decoderSwitch.GetPosition(), 2);
    EXPECT_DOUBLE_EQ(optocom->m_decoderDisplay.GetValue(), 715);

    // A held ID keeps the display; the label still follows the frequency.
    engine->id_hold = 1;
    // A different ID, CTCSS 100.0, arrives during the hold; without the hold it would replace the
    // 715 on the display.
    status->current_id.system = 4;
    status->current_id.value = 1000;
    // The retune is what clears the label, so a stale caption is planted first to make the
    // clearing visible.
    status->current_vfo.frequency += 12500;
    optocom->m_decoderText.SetCaption("1234");
    optocom->UpdateStatusDisplay(engine.get(), status.get(), nullptr, nullptr);
    EXPECT_DOUBLE_EQ(optocom->m_decoderDisplay.GetValue(), 715);
    EXPECT_STREQ(optocom->m_decoderText.GetCaption().c_str(), "");

    // Scanning shows nothing.
    engine->id_hold = 0;
    // The status still carries a decoded ID, so the empty read-out below comes from the scanning
    // flag and not from missing data.
    optocom->m_scanning = 0xFF;
    optocom->UpdateStatusDisplay(engine.get(), status.get(), nullptr, nullptr);
    EXPECT_DOUBLE_EQ(optocom->m_decoderDisplay.GetValue(), 0);
    EXPECT_TRUE(lit().empty());
    EXPECT_EQ(optocom->m_decoderSwitch.GetPosition(), 0);

    // The scan-mode lamp: searches light it, scans put it out, other modes leave it.
    const std::pair<BYTE, bool> modes[] = {{21, true}, {15, true}, {3, false},
                                           {0, false}, {36, true}, {7, true}};
    // The order of the pairs matters: a mode that leaves the lamp alone can only be seen against
    // the state the previous mode left behind.
    for (const auto& [mode, on] : modes) {
        engine->mode = mode;
        optocom->UpdateStatusDisplay(engine.get(), status.get(), nullptr, nullptr);
        EXPECT_EQ(bool(optocom->m_scanModeLamp.GetActive()), on) << int(mode);
    }
}

TEST_F(OptoPcrViewsTest, PcrButtonsWriteTheirFieldsAndTheToneButtonLeavesManualModeAlone) {
    ASSERT_TRUE(Open<CPCR1000View>());
    struct Case {
        UINT id;
        std::size_t field;
        std::size_t width;
    };
    // Each button has its own field in the record. Auto notch is the one that is two bytes wide,
    // so the width decides both how the value is read and how much is restored before the
    // comparison.
    const Case cases[] = {{IDC_PCR_AGC, 92, 1},
                          {IDC_PCR_ATTENUATOR, 96, 1},
                          {IDC_PCR_NOISE_BLANKER, 97, 1},
                          {IDC_PCR_AUTO_NOTCH, 56, 2}};
    for (const Case& c : cases) {
        ActiveRecord() = Settled();
        const auto before = ActiveRecord();
        Command(c.id);
        EXPECT_EQ(c.width == 1 ? Byte(ActiveRecord(), c.field) : Field<uint16_t>(ActiveRecord(), c.field), 1)
            << c.id;
        scan_vfo_record restored = ActiveRecord();
        // Only this button's bytes are copied back from the old record; what then still differs
        // was written by mistake.
        std::memcpy(reinterpret_cast<BYTE*>(&restored) + c.field,
                    reinterpret_cast<const BYTE*>(&before) + c.field, c.width);
        EXPECT_EQ(std::memcmp(&restored, &before, sizeof restored), 0) << c.id;
        // The second press takes the field back to zero: the buttons toggle.
        Command(c.id);
        EXPECT_EQ(Byte(ActiveRecord(), c.field), 0) << c.id;
    }
    // Four buttons pressed twice each, with one manual-mode entry per press.
    EXPECT_EQ(ManualEntries(), 8);
    Command(IDC_PCR_TONE);
    EXPECT_EQ(Tone(), 670u); // the index starts at 1
    // System 4 is the kind the ID read-out shows as CTCSS; it is written together with the tone
    // and cleared with it.
    EXPECT_EQ(Byte(ActiveRecord(), 42), 4);
    // Still 8: the tone button changes the record without asking for manual mode.
    EXPECT_EQ(ManualEntries(), 8);
    Command(IDC_PCR_TONE);
    EXPECT_EQ(Tone(), 0u);
    EXPECT_EQ(Byte(ActiveRecord(), 42), 0);
}

TEST_F(OptoPcrViewsTest, PcrToneStepWrapsAndRestartsAnUnknownTone) {
    auto* pcr = Open<CPCR1000View>();
    ASSERT_TRUE(pcr);
    // Switching the tone on gives a known start, 67.0 Hz, which is the first entry of the table.
    Command(IDC_PCR_TONE);
    ToneStep(+1); // from 670 back round to the last tone
    EXPECT_EQ(Tone(), 2541u);
    ToneStep(-1); // and forward round to the first
    EXPECT_EQ(Tone(), 670u);
    ToneStep(-1);
    EXPECT_EQ(Tone(), 693u);
    EXPECT_DOUBLE_EQ(pcr->m_toneDisplay.GetValue(), 69.3);
    // Only the display is changed; the record still holds 693. A step counted from the record
    // would have gone on past 69.3, so landing on 693 shows that the displayed tone is looked up
    // and the table restarted near its beginning.
    pcr->m_toneDisplay.SetValue(123.4); // not a tone of the table
    ToneStep(-1);
    EXPECT_EQ(Tone(), 693u);
    // Outside manual mode, or while scanning, the step does nothing.
    pcr->m_vfoMode = 0;
    ToneStep(-1);
    EXPECT_EQ(Tone(), 693u);
    // Manual mode is restored before scanning is set, so the second check tests the scanning guard
    // alone.
    pcr->m_vfoMode = 0xFF;
    pcr->m_scanning = 0xFF;
    ToneStep(-1);
    EXPECT_EQ(Tone(), 693u);
}

TEST_F(OptoPcrViewsTest, PcrDspNeedsTheUnit) {
    auto* pcr = Open<CPCR1000View>();
    ASSERT_TRUE(pcr);
    // The DSP switch is bit 0x40 of the 16-bit word at offset 24. It is masked out because the
    // word can hold other bits too.
    const auto dspBit = [&] { return (Field<uint16_t>(ActiveRecord(), 24) & 0x40) != 0; };
    {
        // This recorder lives in its own block so that the one below starts with no boxes and can
        // prove that none appear.
        DialogRecorder dialogs;
        Command(IDC_PCR_DSP);
        EXPECT_FALSE(dspBit());
        // The refused press must not leave the button looking pressed while the bit in the record
        // is clear.
        EXPECT_EQ(pcr->m_dsp.GetCheck(), BST_UNCHECKED);
        EXPECT_EQ(dialogs.MessageBeeps().size(), 1u);
        ASSERT_EQ(dialogs.Boxes().size(), 1u);
        EXPECT_EQ(dialogs.Boxes()[0].caption, "No DSP");
        EXPECT_FALSE(dialogs.Boxes()[0].text.empty());
    }
    // A non-zero byte here tells the panel that the DSP unit is fitted; from then on the same
    // button toggles the bit without a message.
    reinterpret_cast<BYTE*>(&pcr->m_device)[212] = 1;
    DialogRecorder dialogs;
    Command(IDC_PCR_DSP);
    EXPECT_TRUE(dspBit());
    EXPECT_EQ(pcr->m_dspKnob.GetColorProperty(knob::kIndicatorColor), ScanColor(scan_color::kIndicatorSpot));
    Command(IDC_PCR_DSP);
    EXPECT_FALSE(dspBit());
    EXPECT_TRUE(dialogs.Boxes().empty());
}

TEST_F(OptoPcrViewsTest, PcrModesTakeTheirFiltersAndIFShift) {
    auto* pcr = Open<CPCR1000View>();
    ASSERT_TRUE(pcr && pcr->m_pIFShiftKnob);
    struct Case {
        long position;
        BYTE filter, wantFilter;
        int16_t wantShift;
    };
    // A mode keeps a filter it allows and otherwise moves to its own. Position 4 (USB) turns
    // filter 0 into 3, position 0 (FM) turns 3 into 0, position 2 (AM) turns 2 into 4. Position 1
    // (FM-W) turns 0 into 2 but keeps 1, and position 3 (CW) keeps 4. The IF shift of 50 survives
    // in positions 3 and 4 and is zeroed in the others.
    const Case cases[] = {{4, 0, 3, 50}, {0, 3, 0, 0}, {2, 2, 4, 0},
                          {1, 0, 2, 0},  {1, 1, 1, 0}, {3, 4, 4, 50}};
    for (const Case& c : cases) {
        ActiveRecord() = Settled();
        ActiveRecord().bandwidth = c.filter;
        // The slider is set along with the record, silently, so the two agree before the mode is
        // moved.
        pcr->m_filterSlider.SetPositionNoEvent(c.filter);
        SetField<int16_t>(ActiveRecord(), kIFShift, 50);
        MoveSlider(IDC_MV_MODE, c.position);
        EXPECT_EQ(ByValue(ActiveRecord().bandwidth), c.wantFilter) << c.position;
        EXPECT_EQ(SliderPosition(IDC_MV_FILTER), c.wantFilter) << c.position;
        EXPECT_EQ(Field<int16_t>(ActiveRecord(), kIFShift), c.wantShift) << c.position;
    }
    // The filter switch, and a record's filter byte beyond the switch shown reduced.
    MoveSlider(IDC_MV_FILTER, 1);
    EXPECT_EQ(ByValue(ActiveRecord().bandwidth), 3); // CW keeps 3 or 4
    scan_vfo_record odd = Settled();
    // The switch has five positions, so 7 is shown as 7 - 5 = 2.
    odd.bandwidth = 7;
    odd.modulation = MOD_AM_SYN; // no rule for this mode: the record stays
    pcr->UpdateButtons(&odd, "");
    EXPECT_EQ(SliderPosition(IDC_MV_FILTER), 2);
}

// Each filter position is labelled with the filter the record's index at that position tunes
// (the PCR receivers' description is the reference), whichever PCR the panel serves.
TEST_F(OptoPcrViewsTest, PcrFilterPositionsNameTheFiltersTheirIndexSelects) {
    auto* pcr = Open<CPCR1000View>();
    ASSERT_TRUE(pcr);
    const std::string captions =
        pcr->m_filterSlider.GetTextProperty(switch_slider::kPositionCaptions).GetString();
    std::vector<std::string> shown;
    // Splits the captions at the commas. The loop runs up to and including the end of the text, so
    // an empty caption after a last comma would be counted and the size check would catch it.
    for (std::size_t from = 0; from <= captions.size();) {
        const std::size_t comma = std::min(captions.find(',', from), captions.size());
        shown.push_back(captions.substr(from, comma - from));
        from = comma + 1;
    }
    ASSERT_EQ(shown.size(), 5u) << captions;
    for (int type : {38, 102, 108}) {
        std::unique_ptr<Radio> radio(Radio::CreateRadio(type));
        ASSERT_TRUE(radio) << type;
        for (BYTE index = 0; index < 5; ++index) {
            char expected[16];
            // %g drops needless zeros, so 2800 Hz becomes "2.8k" and 15000 Hz becomes "15k", the
            // way the captions are written.
            std::snprintf(expected, sizeof expected, "%gk", radio->FilterToIFBandwidth(index) / 1000.0);
            EXPECT_EQ(shown[index], expected) << "radio type " << type << ", filter index " << int(index);
        }
    }
}

// The receiver is sent the filter index only; the bandwidth word the label shows must name the
// same filter once the poll has prepared the record for writing, however the index was set.
TEST_F(OptoPcrViewsTest, PcrBandwidthFollowsTheFilterTheRadioIsSent) {
    // The filter widths come from the radio, so the fixture's own rig is replaced by a PCR type.
    // This has to happen before the view is opened, as the old rig is destroyed here.
    rig = std::make_unique<Rig>("SIM", 1, Radio::CreateRadio(38));
    auto* pcr = Open<CPCR1000View>();
    ASSERT_TRUE(pcr);
    // A record as the radio's image gives it before anything was written: no bandwidth at all.
    ActiveRecord() = Settled();
    ActiveRecord().frequency = 7100000;
    // The poll is what fills in the bandwidth word from the filter index; the record above starts
    // with it at zero.
    view->PollActiveVfo();
    EXPECT_EQ(Field<uint32_t>(ActiveRecord(), kIFBandwidth), 15000u) << "filter 0 on a fresh record";

    struct Case {
        const char* what;
        UINT control;
        long position;
        BYTE wantFilter;
        uint32_t wantHz;
    };
    // The cases build on each other and cannot be reordered freely: USB moves the filter because
    // the 50k one was left selected, and FM-W starts from the 6k filter chosen in USB.
    const Case cases[] = {
        {"the 6k filter", IDC_MV_FILTER, 4, 4, 6000},
        {"the 50k filter", IDC_MV_FILTER, 1, 1, 50000},
        {"USB moves the filter to 2.8k", IDC_MV_MODE, 4, 3, 2800},
        {"the 6k filter in USB", IDC_MV_FILTER, 4, 4, 6000},
        {"FM-W moves it to 230k", IDC_MV_MODE, 1, 2, 230000},
    };
    for (const Case& c : cases) {
        MoveSlider(c.control, c.position);
        view->PollActiveVfo();
        EXPECT_EQ(ByValue(ActiveRecord().bandwidth), c.wantFilter) << c.what;
        EXPECT_EQ(Field<uint32_t>(ActiveRecord(), kIFBandwidth), c.wantHz) << c.what;
    }
    // An index beyond the switch is sent reduced, and named so.
    ActiveRecord().bandwidth = 7;
    view->PollActiveVfo();
    EXPECT_EQ(Field<uint32_t>(ActiveRecord(), kIFBandwidth), 230000u);
}

// Releasing a held VFO puts VFO 0 back on the radio: the panel shows VFO 0's settings again,
// step included, not the released VFO's.
TEST_F(OptoPcrViewsTest, ReleasingAHeldVfoShowsVfoZeroAgain) {
    rig = std::make_unique<Rig>("SIM", 1, Radio::CreateRadio(38));
    auto* pcr = Open<CPCR1000View>();
    ASSERT_TRUE(pcr);
    const auto stepText = [this] {
        CString text;
        view->GetDlgItemText(IDC_RV_STEP_ENTRY, text);
        return std::string(text.c_str());
    };
    // The two VFOs differ in mode, filter and step, so each control read below tells which of them
    // is being shown.
    view->m_vfo[0] = Settled();
    view->m_vfo[0].frequency = 7100000;
    view->m_vfo[0].step = 100;
    view->m_vfo[0].bandwidth = 0;
    view->m_vfo[1] = Settled();
    view->m_vfo[1].frequency = 10000000;
    view->m_vfo[1].step = 12500;
    view->m_vfo[1].modulation = MOD_AM;
    view->m_vfo[1].bandwidth = 4;
    // Holding VFO 1 brings its settings onto the panel: AM at position 2, filter 4, step 12.5 kHz.
    view->SetVfoHold(1, 1);
    EXPECT_EQ(SliderPosition(IDC_MV_MODE), 2);
    EXPECT_EQ(SliderPosition(IDC_MV_FILTER), 4);
    EXPECT_EQ(stepText(), "12.5 kHz");
    view->SetVfoHold(1, 0);
    EXPECT_EQ(view->m_activeVfo, 0);
    EXPECT_EQ(SliderPosition(IDC_MV_MODE), 0);
    EXPECT_EQ(SliderPosition(IDC_MV_FILTER), 0);
    EXPECT_EQ(stepText(), "100 Hz");
    // The entry is read back into the active VFO when it loses the focus: VFO 0 keeps its step.
    view->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_RV_STEP_ENTRY, EN_KILLFOCUS), 0);
    EXPECT_EQ(view->m_vfo[0].step, 100u);
}

TEST_F(OptoPcrViewsTest, PcrDspLevelIsKeptUnderItsProfileKey) {
    auto* pcr = Open<CPCR1000View>();
    ASSERT_TRUE(pcr);
    CScanApp* app = CScanApp::GetScanApp();
    EventArgs none;
    // A half position shows the rounding: 7.5 is stored in the record as 8.
    pcr->m_dspKnob.SetPositionNoEvent(7.5);
    EXPECT_TRUE(view->OnControlEvent(IDC_PCR_DSP_KNOB, 18, none));
    EXPECT_EQ(Field<int16_t>(ActiveRecord(), 74), 8);
    // Event 18 changed the record; event 11 is the one after which the level is found in the
    // profile.
    EXPECT_TRUE(view->OnControlEvent(IDC_PCR_DSP_KNOB, 11, none));
    // The section is the rig's name, and the key must be spelled exactly as here, since stored
    // levels are found by it. The default of -1 tells a missing key from a stored zero.
    EXPECT_EQ(app->GetProfileIntA("SIM", "DSPNoiceReducer", -1), 8);
    EXPECT_EQ(ManualEntries(), 0);
    // Loading puts the knob on the stored 8 and not on the 7.5 it was left at, which shows that
    // the value came from the profile.
    pcr->LoadControlSettings();
    EXPECT_EQ(pcr->m_dspKnob.GetPosition(), 8);
    // Event 8 resets the level, and the profile, the record and the knob all have to go to zero
    // together.
    EXPECT_TRUE(view->OnControlEvent(IDC_PCR_DSP_KNOB, 8, none));
    EXPECT_EQ(app->GetProfileIntA("SIM", "DSPNoiceReducer", -1), 0);
    EXPECT_EQ(Field<int16_t>(ActiveRecord(), 74), 0);
    EXPECT_EQ(pcr->m_dspKnob.GetPosition(), 0);
}

TEST_F(OptoPcrViewsTest, PcrComparisonSeesTheToneBlockAndTheDspBit) {
    ASSERT_TRUE(Open<CPCR1500View>());
    const scan_vfo_record same = Settled();
    scan_vfo_record tone = same, dsp = same;
    // Each copy differs from the base record in one place only, so a non-zero result can come from
    // nothing else.
    Byte(tone, 43) = 1;
    SetField<uint16_t>(dsp, 24, 0x40);
    EXPECT_NE(view->CompareSettings(&same, &tone), 0);
    EXPECT_NE(view->CompareSettings(&same, &dsp), 0);
    // The result also depends on which settings differ: adding the tone difference to the DSP one
    // must change it.
    EXPECT_NE(view->CompareSettings(&tone, &dsp), view->CompareSettings(&same, &dsp));
    // For equal records the panel adds nothing to what the base view's comparison returns.
    EXPECT_EQ(view->CompareSettings(&same, &same), CRadioView().CompareSettings(&same, &same));
}

TEST_F(OptoPcrViewsTest, PcrCentreLampsFollowTheReadingWhileTheSquelchIsOpen) {
    auto* pcr = Open<CPCR1000View>();
    ASSERT_TRUE(pcr);
    auto status = std::make_unique<device>();
    // Each pair is a reading and the lamp it lights. The edges are tested from both sides: up to
    // 119 is lamp 0, 120 to 136 is lamp 1, from 137 it is lamp 2. A reading of -1 stands for a
    // closed squelch, where no lamp is lit.
    const std::pair<int, int> cases[] = {{-1, -1}, {137, 2}, {255, 2}, {136, 1}, {120, 1}, {119, 0}, {0, 0}};
    for (const auto& [reading, lit] : cases) {
        status->squelch_open = reading >= 0;
        // With the squelch closed the byte is 0, the same as in the last case, so it is the
        // squelch alone that keeps lamp 0 dark.
        reinterpret_cast<BYTE*>(status.get())[218] = BYTE(std::max(reading, 0));
        pcr->UpdateStatusDisplay(nullptr, status.get(), nullptr, nullptr);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(bool(pcr->m_centreLamps[std::size_t(i)].GetActive()), i == lit)
                << reading << " lamp " << i;
    }
}

TEST_F(OptoPcrViewsTest, ThePanelsAsTheOperatorSeesThem) {
    const std::tuple<const char*, UINT, Opener> panels[] = {
        {"bland_view", IDD_BLAND_VIEW, OpenerOf<CBlandView>()},
        {"optocom_view", IDD_OPTOCOM_VIEW, OpenerOf<COptoComView>()},
        {"pcr1000_view", IDD_PCR1000_VIEW, OpenerOf<CPCR1000View>()},
    };
    for (const auto& [name, form, open] : panels) {
        SCOPED_TRACE(name);
        // Opening a panel closes the one before it, so the views can share the fixture's single
        // host frame.
        ASSERT_TRUE(open(*this));
        ExpectPanelScreenshot(name, form);
    }
}

} // namespace

namespace {

// The PCR panel's Channel button, memory spinner and tuning knob wheel, used as the operator
// uses them: each does its work or says why it cannot.
TEST_F(OptoPcrViewsTest, PcrChannelButtonMemorySpinAndKnobWheelAnswer) {
    // The rig's name appears in the messages checked below, so it is set here, before the view
    // takes the rig.
    rig = std::make_unique<Rig>("PCR", 1, Radio::CreateRadio(38));
    ASSERT_TRUE(Open<CPCR1000View>());
    // Must stay alive to the end of the test, as the later messages are read from the same status
    // line.
    const MainWindowShowingRefusals shown(host);
    CWnd* channel = view->GetDlgItem(IDC_RV_SHOW_CHANNEL);
    ASSERT_NE(channel, nullptr);
    // Manually tuned: no scan-list channel is current.
    channel->SendMessage(BM_CLICK);
    EXPECT_EQ(MainStatusMessage(), "The radio's current channel is not in the scan list");
    // Following the radio, whose status cannot be read (no device).
    view->m_vfoMode = 0;
    channel->SendMessage(BM_CLICK);
    EXPECT_EQ(MainStatusMessage(), "PCR is not answering: its current channel is not known");
    // Back to manual mode, since the wheel steps at the end are meant for a manually tuned VFO.
    view->m_vfoMode = 0xFF;

    // The receiver keeps no memories: the spinner says so and leaves the number.
    CWnd* spin = view->GetDlgItem(IDC_RV_MEMORY_SPIN);
    ASSERT_NE(spin, nullptr);
    // Remembered so that the refusal can be shown to leave the number as it was.
    const long number = view->m_memoryDisplay.GetValue();
    NMUPDOWN step{};
    step.hdr.hwndFrom = spin->GetSafeHwnd();
    step.hdr.idFrom = IDC_RV_MEMORY_SPIN;
    step.hdr.code = UDN_DELTAPOS;
    step.iDelta = -1;
    view->SendMessage(WM_NOTIFY, IDC_RV_MEMORY_SPIN, reinterpret_cast<LPARAM>(&step));
    EXPECT_EQ(MainStatusMessage(), "PCR has no memory channels");
    EXPECT_EQ(view->m_memoryDisplay.GetValue(), number);

    // A notch of the wheel over the tuning knob steps as the arrow key does.
    QWidget* knob = view->m_tuningKnob.GetWidget();
    ASSERT_NE(knob, nullptr);
    view->m_arrowUDStep = 1000;
    ActiveRecord() = Settled();
    // A wheel delta of 120 is one notch. The first event goes up one step of 1000 Hz to 145.001
    // MHz; the second, two notches down, starts from there and ends at 144.999 MHz.
    for (const auto& [delta, expected] : {std::pair{120, 145001000u}, std::pair{-240, 144999000u}}) {
        QWheelEvent wheel(QPointF(5, 5), knob->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(knob, &wheel);
        // Lets queued work run before the frequency is read, in case the step is not finished
        // inside the event itself.
        ProcessPendingEvents();
        EXPECT_EQ(ByValue(ActiveRecord().frequency), expected) << delta;
    }
}

} // namespace
