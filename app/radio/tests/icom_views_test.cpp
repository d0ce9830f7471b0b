// The Icom, OptoScan, PCR-100 and NRD-535 panels: the chooser finds each class, the mode
// selectors map both ways, every handler enters manual mode and writes its one field, a
// refresh moves controls only, and the models' own rules (R8500 options and level, PCR-100
// limits, NRD-535 filters, OptoScan decoder, R75 remote/local).
#include "radio/tests/model_view_fixture.h"
#include "testing/by_value.h"

#include "radio/icom_views.h"
#include "shell/rig.h"

#include "dravik/scan_app.h"
#include "dravik/ui/scan_colors.h"
#include "mfc/frame.h"
#include "mfc/resources.h"
#include "testing/temporary_home.h"
#include "testing/ui/screenshot.h"
#include "testing/ui/template_lint.h"
#include "win/ini.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace model_view;

namespace {

// The R75 with its device control codes recorded instead of sent.
class RecordingR75 : public Counted<CR75View> {
public:
    // Kept in the order sent and as int, so a test can compare the whole sequence with a list such
    // as {10, 9}.
    std::vector<int> codes;

protected:
    // Overrides the one step that would reach a receiver; the remote and local logic of the view
    // above it still runs unchanged.
    void SendDeviceControl(BYTE code) override { codes.push_back(code); }
};

// Adds nothing to the shared fixture; it gives these tests a suite name of their own and the type
// that HandlerCase::act takes.
class IcomViewsTest : public ModelViewTest {};

// A record every view keeps as it is: USB at 145 MHz, model bytes clear, 1 kHz bandwidth.
scan_vfo_record SettledRecord() {
    scan_vfo_record record{};
    record.frequency = 145000000;
    record.modulation = MOD_USB;
    // 1000 Hz lies inside the limits the NRD-535 sets for selector 0 in USB, so that view's rule
    // leaves it alone. A value such as 400 would be raised to 500 and show up as a second changed
    // field.
    SetField<DWORD>(record, kIFBandwidth, 1000);
    return record;
}

TEST(IcomViewsChooser, EveryRadioTypeGetsItsPanel) {
    TemporaryVeltrimHome home;
    // Each row lists the radio type numbers that share one panel class. A type moved to another
    // panel has to move here too.
    const std::pair<std::vector<int>, const CRuntimeClass*> cases[] = {
        {{1, 2, 28, 29}, RUNTIME_CLASS(CR8500View)},
        {{8}, RUNTIME_CLASS(CR9000View)},
        {{6, 7}, RUNTIME_CLASS(CR7100View)},
        {{4, 19, 20}, RUNTIME_CLASS(COptoScanView)},
        {{44}, RUNTIME_CLASS(CPCR100View)},
        {{37}, RUNTIME_CLASS(CR10View)},
        {{10}, RUNTIME_CLASS(CNRD535View)},
        {{97}, RUNTIME_CLASS(CR20View)},
        {{98}, RUNTIME_CLASS(CR75View)},
    };
    for (const auto& [types, viewClass] : cases)
        for (int type : types) {
            Rig rig("SIM", 1, Radio::CreateRadio(type));
            EXPECT_EQ(SelectRadioViewClass(&rig), viewClass) << type;
            // CreateObject hands over a new object, which the unique_ptr deletes. The cast then
            // shows that the class can be made from its runtime class alone and is a radio view,
            // as the chooser's caller needs.
            std::unique_ptr<CObject> made(viewClass->CreateObject());
            EXPECT_NE(dynamic_cast<CRadioView*>(made.get()), nullptr) << type;
        }
}

TEST(IcomViewForms, PassTheTemplateLintAndHoldTheRadioForm) {
    for (UINT id : {IDD_R8500_VIEW, IDD_R9000_VIEW, IDD_R7100_VIEW, IDD_OPTOSCAN_VIEW, IDD_PCR100_VIEW,
                    IDD_R10_VIEW, IDD_NRD535_VIEW, IDD_R20_VIEW, IDD_R75_VIEW}) {
        const DialogTemplate* form = AfxFindDialogTemplate(id);
        // Ends the test at a missing form, since the pointer is dereferenced next.
        ASSERT_NE(form, nullptr) << id;
        for (const std::string& problem : LintDialogTemplate(*form))
            ADD_FAILURE() << id << ": " << problem;
        // These are the controls looked for on each model's form, whatever else it holds: knob,
        // frequency entry, main display and mode selector. The casts give the ids one type for the
        // braced list.
        for (UINT required : {UINT(IDC_RV_TUNING_KNOB), UINT(IDC_RV_FREQUENCY_ENTRY),
                              UINT(IDC_RV_MAIN_DISPLAY), UINT(IDC_MV_MODE)})
            EXPECT_NE(form->Find(required), nullptr) << id << " lacks " << required;
    }
}

// Each view's selector: every position gives its mode and shows again at the same position;
// every code 0..15 shows at its display row's position.
struct ModeCase {
    const char* name;
    // Opens the case's view on the fixture and tells whether that worked, so one loop can serve
    // views of different classes.
    Opener open;
    // Points at the class's own static table, so the test follows a change to the table. The R20
    // is checked against the R10's.
    const ModeTable* table;
};

TEST_F(IcomViewsTest, ModeSelectorsMapPositionsToModesAndBack) {
    const ModeCase cases[] = {
        {"R8500", OpenerOf<CR8500View>(), &CR8500View::kModes},
        {"R9000", OpenerOf<CR9000View>(), &CR9000View::kModes},
        {"R7100", OpenerOf<CR7100View>(), &CR7100View::kModes},
        {"OptoScan", OpenerOf<COptoScanView>(), &COptoScanView::kModes},
        {"PCR-100", OpenerOf<CPCR100View>(), &CPCR100View::kModes},
        {"R10", OpenerOf<CR10View>(), &CR10View::kModes},
        {"R20", OpenerOf<CR20View>(), &CR10View::kModes},
        {"NRD-535", OpenerOf<CNRD535View>(), &CNRD535View::kModes},
        {"R75", OpenerOf<CR75View>(), &CR75View::kModes},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.open(*this));
        const long count = Control(IDC_MV_MODE)->GetLongProperty(switch_slider::kPositionCount);
        // The control's position count and the table's length must agree, or the operator could
        // choose a position that has no mode.
        EXPECT_EQ(std::size_t(count), c.table->modes.size());
        // A marker value: for a position just past the end ModeAt must return false and leave the
        // output as it was.
        BYTE unused = 0xEE;
        EXPECT_FALSE(c.table->ModeAt(count, unused));
        EXPECT_EQ(unused, 0xEE);
        for (long p = 0; p < count; ++p) {
            ActiveRecord() = SettledRecord();
            // Starts from a mode other than the settled USB, so that a slider move which writes
            // nothing is noticed unless the position itself stands for FAX.
            ActiveRecord().modulation = MOD_FAX;
            MoveSlider(IDC_MV_MODE, p);
            const BYTE mode = ActiveRecord().modulation;
            EXPECT_EQ(mode, c.table->modes[std::size_t(p)]) << p;
            scan_vfo_record shown = SettledRecord();
            shown.modulation = mode;
            // Goes through a separate record, so the position is worked out from the mode and not
            // left over from the active VFO. It must come back to p, which requires that no two
            // positions of a table share a mode.
            view->UpdateButtons(&shown, "");
            EXPECT_EQ(SliderPosition(IDC_MV_MODE), p) << "mode " << int(mode);
        }
        for (BYTE code = 0; code < 16; ++code) {
            // A fresh record for each code, because UpdateButtons may write to the one it is
            // given.
            scan_vfo_record shown = SettledRecord();
            shown.modulation = BYTE(0x30 | code); // the high bits are no part of the code
            view->UpdateButtons(&shown, "");
            // The PCR-100 may change the mode by its limits before showing it.
            EXPECT_EQ(SliderPosition(IDC_MV_MODE), c.table->PositionOf(shown.modulation)) << int(code);
            // The PCR-100 is compared only through PositionOf, with the mode read after the
            // refresh. For the other views the unchanged code must give the display row's entry
            // directly.
            if (c.table != &CPCR100View::kModes) {
                EXPECT_EQ(SliderPosition(IDC_MV_MODE), c.table->display[code]);
            }
        }
    }
}

// One user action and the one field it writes.
struct HandlerCase {
    const char* name;
    Opener open;
    // The action done on the open view, such as a slider move, a button command or a rocker flip.
    std::function<void(IcomViewsTest&)> act;
    // A byte offset into scan_vfo_record; together with width it marks the only bytes the action
    // may change.
    std::size_t field;
    std::size_t width;
    long expected;
};

// Width 2 is read as signed, as for levels and shifts that can be negative; widths other than 1
// and 2 are read as four unsigned bytes.
long FieldValue(const scan_vfo_record& record, std::size_t at, std::size_t width) {
    if (width == 1) return Byte(record, at);
    if (width == 2) return Field<int16_t>(record, at);
    return long(Field<uint32_t>(record, at));
}

TEST_F(IcomViewsTest, EveryHandlerEntersManualModeAndWritesOnlyItsField) {
    const Opener r8500 = OpenerOf<CR8500View>(), r9000 = OpenerOf<CR9000View>(),
                 r7100 = OpenerOf<CR7100View>();
    const Opener opto = OpenerOf<COptoScanView>(), pcr = OpenerOf<CPCR100View>(), r10 = OpenerOf<CR10View>();
    const Opener nrd = OpenerOf<CNRD535View>(), r75 = OpenerOf<CR75View>();
    // The inner lambda copies id and position, because it runs in the loop long after this call
    // has returned. The two helpers below do the same.
    const auto slide = [](UINT id, long p) { return [=](ModelViewTest& t) { t.MoveSlider(id, p); }; };
    const auto command = [](UINT id) { return [=](ModelViewTest& t) { t.Command(id); }; };
    const auto rocker = [](UINT id) { return [=](ModelViewTest& t) { t.FlipRocker(id, true); }; };
    // Each expected value differs from the settled record, whose mode is USB and whose model bytes
    // are 0, so a handler that does nothing fails its row. Keep to that when adding a row.
    const HandlerCase cases[] = {
        {"R8500 mode", r8500, slide(IDC_MV_MODE, 6), kModulation, 1, MOD_CW},
        {"R8500 attenuator", r8500, slide(IDC_MV_ATTENUATOR, 3), kAttenuation, 1, 3},
        {"R8500 option 92", r8500, command(IDC_MV_OPTION_92), kOption92, 1, 1},
        {"R8500 option 97", r8500, command(IDC_MV_OPTION_97), kOption97, 1, 1},
        {"R9000 mode", r9000, slide(IDC_MV_MODE, 4), kModulation, 1, MOD_RTTY},
        {"R9000 filter", r9000, slide(IDC_MV_FILTER, 2), kFilter, 1, 2},
        {"R9000 attenuator", r9000, slide(IDC_MV_ATTENUATOR, 3), kAttenuation, 1, 3},
        {"R7100 mode", r7100, slide(IDC_MV_MODE, 4), kModulation, 1, MOD_AM_W},
        {"R7100 attenuator", r7100, command(IDC_MV_ATTENUATOR), kAttenuation, 1, 1},
        {"OptoScan mode", opto, slide(IDC_MV_MODE, 2), kModulation, 1, MOD_AM},
        {"PCR-100 mode", pcr, slide(IDC_MV_MODE, 2), kModulation, 1, MOD_AM},
        {"PCR-100 filter", pcr, slide(IDC_MV_FILTER, 3), kFilter, 1, 3},
        {"PCR-100 rocker 96", pcr, rocker(IDC_MV_ROCKER_96), kAttenuation, 1, 1},
        {"PCR-100 rocker 97", pcr, rocker(IDC_MV_OPTION_97), kOption97, 1, 1},
        {"R10 mode", r10, slide(IDC_MV_MODE, 5), kModulation, 1, MOD_CW},
        {"NRD-535 mode", nrd, slide(IDC_MV_MODE, 1), kModulation, 1, MOD_CW},
        {"NRD-535 filter", nrd, slide(IDC_MV_FILTER, 1), kFilter, 1, 1},
        {"NRD-535 slider 92", nrd, slide(IDC_MV_OPTION_92, 2), kOption92, 1, 2},
        {"NRD-535 slider 96", nrd, slide(IDC_MV_ROCKER_96, 1), kAttenuation, 1, 1},
        {"NRD-535 slider 97", nrd, slide(IDC_MV_NRD_97, 2), kOption97, 1, 2},
        {"NRD-535 slider 95", nrd, slide(IDC_MV_OPTION_95, 1), kOption95, 1, 1},
        {"R75 mode", r75, slide(IDC_MV_MODE, 5), kModulation, 1, MOD_RTTY},
        {"R75 filter", r75, slide(IDC_MV_FILTER, 2), kFilter, 1, 2},
        {"R75 slider 92", r75, slide(IDC_MV_OPTION_92, 2), kOption92, 1, 2},
        {"R75 slider 99", r75, slide(IDC_MV_R75_OPTION_99, 2), kOption99, 1, 2},
        {"R75 slider 96", r75, slide(IDC_MV_ATTENUATOR, 1), kAttenuation, 1, 1},
        {"R75 slider 95", r75, slide(IDC_MV_R75_OPTION_95, 1), kOption95, 1, 1},
        {"R75 slider 98", r75, slide(IDC_MV_R75_OPTION_98, 1), kOption98, 1, 1},
        {"R75 slider 97", r75, slide(IDC_MV_NRD_97, 1), kOption97, 1, 1},
        {"R75 level", r75, slide(IDC_MV_R75_LEVEL, 1), kLevel, 2, 1},
    };
    for (const HandlerCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.open(*this));
        // VFO 2 instead of the first one, so a handler that writes to a fixed record and not to
        // the active one is caught. It is set before ActiveRecord is used.
        view->m_activeVfo = 2;
        ActiveRecord() = SettledRecord();
        const auto before = view->m_vfo;
        c.act(*this);
        EXPECT_EQ(FieldValue(ActiveRecord(), c.field, c.width), c.expected);
        // Everything else is as it was, in this record and the others.
        scan_vfo_record restored = ActiveRecord();
        // Puts the old bytes of the one allowed field back into a copy. If the comparison that
        // follows still finds a difference, the handler has written somewhere else.
        std::memcpy(reinterpret_cast<BYTE*>(&restored) + c.field,
                    reinterpret_cast<const BYTE*>(&before[2]) + c.field, c.width);
        EXPECT_EQ(std::memcmp(&restored, &before[2], sizeof restored), 0);
        for (int i : {0, 1, 3, 4, 5})
            EXPECT_EQ(std::memcmp(&view->m_vfo[i], &before[i], sizeof(scan_vfo_record)), 0) << i;
        // Exactly one: a handler that skips manual mode gives 0, and one that enters it twice
        // gives 2.
        EXPECT_EQ(ManualEntries(), 1);
    }
}

// Bytes beyond a selector's range are reduced by the view's rule, not left to the control.
TEST_F(IcomViewsTest, ARefreshMovesControlsOnlyAndReducesOutOfRangeBytes) {
    struct Case {
        const char* name;
        Opener open;
        // Lists only selectors whose reduced position is checked; a view with an empty list is
        // still checked for untouched records and no manual entry.
        std::vector<std::pair<UINT, long>> positions; // for a record of 0xFF model bytes
    };
    // The rules differ by selector: from the same byte 0xFF the R75 filter ends at 2, its option
    // 92 at 0 and its attenuator at 1. The expected positions are therefore written out for each
    // control.
    const Case cases[] = {
        {"R8500", OpenerOf<CR8500View>(), {{IDC_MV_ATTENUATOR, 3}}},
        {"R9000", OpenerOf<CR9000View>(), {{IDC_MV_FILTER, 0}, {IDC_MV_ATTENUATOR, 3}}},
        {"R7100", OpenerOf<CR7100View>(), {}},
        {"OptoScan", OpenerOf<COptoScanView>(), {}},
        {"PCR-100", OpenerOf<CPCR100View>(), {{IDC_MV_FILTER, 3}}}, // 255 is sent as 255 mod 4
        {"R20", OpenerOf<CR20View>(), {}},
        {"NRD-535",
         OpenerOf<CNRD535View>(),
         {{IDC_MV_FILTER, 3},
          {IDC_MV_OPTION_92, 0},
          {IDC_MV_ROCKER_96, 1},
          {IDC_MV_NRD_97, 0},
          {IDC_MV_OPTION_95, 1}}},
        {"R75",
         OpenerOf<CR75View>(),
         {{IDC_MV_FILTER, 2},
          {IDC_MV_OPTION_92, 0},
          {IDC_MV_R75_OPTION_99, 0},
          {IDC_MV_ATTENUATOR, 1},
          {IDC_MV_R75_LEVEL, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.open(*this));
        for (int i = 0; i < CRadioView::kVfoCount; ++i) {
            view->m_vfo[i] = SettledRecord();
            // Gives each VFO its own frequency, 5 kHz apart, so that one record copied over
            // another would be seen.
            view->m_vfo[i].frequency += 5000 * i;
        }
        const auto before = view->m_vfo;
        scan_vfo_record odd = SettledRecord();
        // Sets bytes 70 to 105, which hold the model bytes, to 0xFF. The mode is set afterwards:
        // 0x3F has 15 as its low four bits, the last row of the display table.
        std::memset(reinterpret_cast<BYTE*>(&odd) + 70, 0xFF, 36);
        odd.modulation = 0x3F;
        // The odd record is the test's own, so the view's records have no reason to change and
        // must compare equal below.
        view->UpdateButtons(&odd, "");
        for (int i = 0; i < CRadioView::kVfoCount; ++i)
            EXPECT_EQ(std::memcmp(&view->m_vfo[i], &before[i], sizeof(scan_vfo_record)), 0) << i;
        // A refresh comes from the program, not the operator, and so must not take the radio into
        // manual mode.
        EXPECT_EQ(ManualEntries(), 0);
        for (const auto& [id, position] : c.positions)
            EXPECT_EQ(SliderPosition(id), position) << id;
    }
}

TEST_F(IcomViewsTest, R8500OptionsAndIFShiftFollowTheMode) {
    auto* r8500 = Open<CR8500View>();
    ASSERT_TRUE(r8500 && r8500->m_pIFShiftKnob);
    const COLORREF lit = ScanColor(scan_color::kIndicatorSpot);
    struct Case {
        // The mode goes in, and the next three fields are what the record and the knob must show
        // afterwards. Each case starts with both options on and a shift of 5.
        BYTE mode;
        BYTE options;
        int16_t ifShift;
        COLORREF knobColour;
    };
    // Three groups: AM, FM-N and RTTY lose options and shift, the narrow and wide AM modes keep
    // the options but lose the shift, and USB and CW-N keep both. The knob is lit only where the
    // shift stays; 0 means dark.
    const Case cases[] = {{MOD_AM, 0, 0, 0},    {MOD_AM_N, 1, 0, 0},   {MOD_AM_W, 1, 0, 0},
                          {MOD_USB, 1, 5, lit}, {MOD_CW_N, 1, 5, lit}, {MOD_FM_N, 0, 0, 0},
                          {MOD_RTTY, 0, 0, 0}};
    for (const Case& c : cases) {
        scan_vfo_record record = SettledRecord();
        record.modulation = c.mode;
        Byte(record, kOption92) = Byte(record, kOption97) = 1;
        SetField<int16_t>(record, kIFShift, 5);
        // Unlike the plain refresh tried after the loop, this call corrects the record itself, so
        // the bytes are read back from it.
        r8500->UpdateModelControls(&record);
        EXPECT_EQ(Byte(record, kOption92), c.options) << int(c.mode);
        EXPECT_EQ(Byte(record, kOption97), c.options) << int(c.mode);
        EXPECT_EQ(Field<int16_t>(record, kIFShift), c.ifShift) << int(c.mode);
        EXPECT_EQ(r8500->m_option92.GetCheck(), c.options) << int(c.mode);
        EXPECT_EQ(r8500->m_pIFShiftKnob->GetColorProperty(knob::kIndicatorColor), c.knobColour)
            << int(c.mode);
    }
    // In FM the refresh unchecks both buttons and leaves the record's bytes alone.
    scan_vfo_record fm = SettledRecord();
    fm.modulation = MOD_FM;
    Byte(fm, kOption92) = 1;
    // Checked by hand first, so that the unchecked state below can only come from the refresh.
    r8500->m_option92.SetCheck(BST_CHECKED);
    r8500->UpdateButtons(&fm, "");
    EXPECT_EQ(r8500->m_option92.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(Byte(fm, kOption92), 1);
}

TEST_F(IcomViewsTest, R8500LevelIsTakenFromTheKnobOnlyWhileItsButtonIsOn) {
    auto* r8500 = Open<CR8500View>();
    ASSERT_TRUE(r8500);
    EXPECT_EQ(r8500->m_level.GetPositionMin(), -127);
    EXPECT_EQ(r8500->m_level.GetPositionMax(), 127);
    const auto level = [&] { return Field<int16_t>(ActiveRecord(), kLevel); };
    EventArgs none;
    // Set without an event, so the level is not taken until the button asks for it; 40.7 is then
    // cut to 40, not rounded to 41.
    r8500->m_level.SetPositionNoEvent(40.7);
    Command(IDC_MV_LEVEL_BUTTON);
    EXPECT_EQ(level(), 40);
    EXPECT_EQ(r8500->m_levelButton.GetCheck(), BST_CHECKED);
    EXPECT_EQ(r8500->m_level.GetColorProperty(knob::kIndicatorColor), ScanColor(scan_color::kIndicatorSpot));
    EXPECT_EQ(ManualEntries(), 1);
    r8500->m_level.SetPositionNoEvent(-60);
    // With the button on, the knob's event 4 copies the new position, here -60, into the active
    // record.
    EXPECT_TRUE(view->OnControlEvent(IDC_MV_LEVEL_KNOB, 4, none));
    EXPECT_EQ(level(), -60);
    // Switching the button off clears the level to 0 and darkens the knob.
    Command(IDC_MV_LEVEL_BUTTON);
    EXPECT_EQ(level(), 0);
    EXPECT_EQ(r8500->m_level.GetColorProperty(knob::kIndicatorColor), 0u);
    // The event still counts as handled, but with the button off the level stays 0.
    EXPECT_TRUE(view->OnControlEvent(IDC_MV_LEVEL_KNOB, 4, none));
    EXPECT_EQ(level(), 0);
    // On again, so that event 8 has something to undo: it clears the level, centres the knob and
    // releases the button in one step.
    Command(IDC_MV_LEVEL_BUTTON);
    EXPECT_TRUE(view->OnControlEvent(IDC_MV_LEVEL_KNOB, 8, none));
    EXPECT_EQ(level(), 0);
    EXPECT_EQ(r8500->m_level.GetPosition(), 0);
    EXPECT_EQ(r8500->m_levelButton.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(ManualEntries(), 3); // the knob's own events do not enter manual mode

    // The other direction: a record that already holds a level, here -20, presses the button and
    // moves the knob when it is shown.
    SetField<int16_t>(ActiveRecord(), kLevel, -20);
    r8500->UpdateButtons(&ActiveRecord(), "");
    EXPECT_EQ(r8500->m_levelButton.GetCheck(), BST_CHECKED);
    EXPECT_EQ(r8500->m_level.GetPosition(), -20);
}

// The rule is a static function on a record, so this test needs no window or rig.
TEST(PCR100Rules, LimitsByFrequencyAndFilter) {
    struct Case {
        DWORD hz;
        BYTE mode, filter;
        BYTE wantMode, wantFilter;
    };
    // The cases sit on both sides of the limits. Wide FM with filter 2 at 49999999 Hz becomes FM
    // with filter 0, and below 28 MHz it ends as AM. From 50 MHz up it stays, with filters 0 and 3
    // turned into 2 while 1 is kept. AM gives up filter 2 even at 145 MHz.
    const Case cases[] = {
        {27999999, MOD_FM, 0, MOD_AM, 0},     {28000000, MOD_FM, 0, MOD_FM, 0},
        {27999999, MOD_FM_W, 2, MOD_AM, 0},   {49999999, MOD_FM_W, 2, MOD_FM, 0},
        {50000000, MOD_FM_W, 2, MOD_FM_W, 2}, {50000000, MOD_FM_W, 0, MOD_FM_W, 2},
        {50000000, MOD_FM_W, 3, MOD_FM_W, 2}, {50000000, MOD_FM_W, 1, MOD_FM_W, 1},
        {145000000, MOD_AM, 2, MOD_AM, 0},    {145000000, MOD_FM, 3, MOD_FM, 3},
    };
    for (const Case& c : cases) {
        scan_vfo_record record{};
        record.frequency = c.hz;
        record.modulation = c.mode;
        record.bandwidth = c.filter;
        CPCR100View::ApplyFrequencyRules(record);
        EXPECT_EQ(ByValue(record.modulation), c.wantMode)
            << c.hz << " " << int(c.mode) << "/" << int(c.filter);
        EXPECT_EQ(ByValue(record.bandwidth), c.wantFilter)
            << c.hz << " " << int(c.mode) << "/" << int(c.filter);
    }
}

// The simulated receivers report no bandwidth: the record taken from the radio carries only
// its frequency, mode and a filter code of 0. The poll writes the filter that serves the mode,
// and the label shows it, not the 500 Hz CW filter nearest 0 Hz.
TEST_F(IcomViewsTest, R8500TakesTheModesFilterForARadioThatReportsNoBandwidth) {
    ASSERT_TRUE(Open<CR8500View>());
    // Without a label window the caption checks at the end of each case would say nothing about
    // what the operator sees.
    ASSERT_TRUE(view->m_bandwidthLabel.m_hWnd);
    struct Case {
        // Mode, code and hz are what the radio reports; the want fields are what the poll must
        // leave in the active record, and shown is the label's text.
        BYTE mode, code;
        DWORD hz;
        BYTE wantCode;
        DWORD wantHz;
        const char* shown;
    };
    const Case cases[] = {
        {MOD_FM, 0, 0, 4, 12000, "12 kHz"},   // the power-on record
        {MOD_FM_N, 0, 0, 2, 5500, "5.5 kHz"}, // code 0 is no FM filter
        {MOD_CW_N, 0, 0, 0, 500, "500 Hz"},   // code 0 serves CW-N: kept
        {MOD_USB, 1, 0, 1, 2200, "2.2 kHz"},  // the code's own filter
        {MOD_AM, 3, 9000, 3, 9000, "9 kHz"},  // a bandwidth given stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.mode) << "/" << int(c.code) << "/" << c.hz);
        // Reset for each case, so that the 0xFF asserted below comes from this case's event and
        // not from the one before.
        view->m_vfoMode = 0;
        // A reference to the view's kept device record: filling it stands in for a status read
        // from the radio, and the takeover then copies from it.
        scan_vfo_record& radio = view->m_device.current_vfo;
        radio = scan_vfo_record{};
        radio.frequency = 460000000;
        radio.modulation = c.mode;
        radio.bandwidth = c.code;
        SetField<DWORD>(radio, kIFBandwidth, c.hz);
        EventArgs none;
        EXPECT_TRUE(view->OnControlEvent(IDC_RV_FILTER_SELECT_KNOB, 9, none)); // the operator takes over
        ASSERT_EQ(view->m_vfoMode, 0xFF);
        // The filter is put right here, after the takeover; the mode must come through unchanged.
        view->PollActiveVfo();
        EXPECT_EQ(ByValue(ActiveRecord().bandwidth), c.wantCode);
        EXPECT_EQ(Field<DWORD>(ActiveRecord(), kIFBandwidth), c.wantHz);
        EXPECT_EQ(ByValue(ActiveRecord().modulation), c.mode);
        // Emptied so that a caption left from the case before cannot pass for this one.
        view->m_bandwidthLabel.SetCaption("");
        view->UpdateButtons(&ActiveRecord(), "");
        EXPECT_STREQ(view->m_bandwidthLabel.GetCaption().c_str(), c.shown);
    }
}

TEST_F(IcomViewsTest, PCR100SelectorsKeepTheWideFilterWithWideFmAndThePollAppliesTheLimits) {
    ASSERT_TRUE(Open<CPCR100View>());
    ActiveRecord() = SettledRecord();
    ActiveRecord().modulation = MOD_FM_W;
    // The selector is stricter than ApplyFrequencyRules, which lets filter 1 stand with wide FM:
    // here position 1 is turned into 2, and the slider itself moves on to 2.
    MoveSlider(IDC_MV_FILTER, 1);
    EXPECT_EQ(ByValue(ActiveRecord().bandwidth), 2);
    EXPECT_EQ(SliderPosition(IDC_MV_FILTER), 2);
    MoveSlider(IDC_MV_MODE, 2); // AM takes the wide filter away
    EXPECT_EQ(ByValue(ActiveRecord().bandwidth), 0);
    EXPECT_EQ(SliderPosition(IDC_MV_FILTER), 0);

    // One hertz below 28 MHz, written straight into the record past the selectors, so only the
    // poll can change FM to AM.
    ActiveRecord().frequency = 27999999;
    ActiveRecord().modulation = MOD_FM;
    view->PollActiveVfo();
    EXPECT_EQ(ByValue(ActiveRecord().modulation), MOD_AM);
}

// The PCR-100 is sent filter index n as the n-th of its four filters (index modulo 4): 15, 50,
// 230 and 6 kHz. The switch's captions, its position for a record and the radio description's
// bandwidth for the index all name that filter.
TEST_F(IcomViewsTest, PCR100FilterSwitchShowsTheFilterTheRadioIsSent) {
    // Replaced before the view is opened, so that the panel is built on the description of the
    // radio type under test.
    rig = std::make_unique<Rig>("SIM", 1, Radio::CreateRadio(44));
    auto* pcr = Open<CPCR100View>();
    ASSERT_TRUE(pcr);
    const std::string captions =
        pcr->m_filterSlider.GetTextProperty(switch_slider::kPositionCaptions).GetString();
    EXPECT_EQ(captions, "15k,50k,230k,6k");
    const DWORD sentHz[] = {15000, 50000, 230000, 6000};
    // Runs past the four filters to cover the wrap: index 4 stands for 15 kHz again and index 5
    // for 50 kHz.
    for (BYTE index = 0; index < 6; ++index) {
        SCOPED_TRACE(testing::Message() << "filter index " << int(index));
        EXPECT_EQ(rig->radio->FilterToIFBandwidth(index % 4), sentHz[index % 4]);
        scan_vfo_record record = SettledRecord();
        record.frequency = 145000000;
        record.modulation = MOD_FM;
        record.bandwidth = index == 2 ? 1 : index; // narrow FM never keeps the wide filter
        pcr->UpdateButtons(&record, "");
        EXPECT_EQ(SliderPosition(IDC_MV_FILTER), long(record.bandwidth % 4));
    }
}

TEST_F(IcomViewsTest, NRD535FilterSelectorsBoundTheBandwidth) {
    rig = std::make_unique<Rig>("SIM", 1, Radio::CreateRadio(10));
    // With scale 1 the knob's position equals the bandwidth in hertz, which the position check in
    // the loop relies on.
    rig->radio->filterScale = 1;
    auto* nrd = Open<CNRD535View>();
    ASSERT_TRUE(nrd && nrd->m_pFilterKnob && nrd->m_pBfoKnob);
    struct Case {
        BYTE mode, selector;
        // The bandwidth before the call; the want fields give the selector and bandwidth after it,
        // and filterColour tells whether the knob is lit.
        DWORD hz;
        BYTE wantSelector;
        DWORD wantHz;
        COLORREF filterColour;
    };
    const COLORREF lit = ScanColor(scan_color::kIndicatorSpot);
    // In USB, selector 0 raises 400 to 500 and selector 3 lowers 6000 to 5500, while 1000 is
    // inside and stays. Selector 1 leaves 100 alone and darkens the knob. FM moves selector 0 to 2
    // and sets no bound. Selector 7 is kept as it is, and the knob stays lit.
    const Case cases[] = {
        {MOD_USB, 0, 400, 0, 500, lit}, {MOD_USB, 3, 6000, 3, 5500, lit}, {MOD_USB, 0, 1000, 0, 1000, lit},
        {MOD_USB, 1, 100, 1, 100, 0},   {MOD_FM, 0, 400, 2, 400, 0},      {MOD_USB, 7, 100, 7, 100, lit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.mode) << "/" << int(c.selector) << "/" << c.hz);
        // Lit before each case, so a dark knob is the work of the call and not a leftover.
        nrd->m_pFilterKnob->SetColorProperty(knob::kIndicatorColor, lit);
        scan_vfo_record record = SettledRecord();
        record.modulation = c.mode;
        record.bandwidth = c.selector;
        SetField<DWORD>(record, kIFBandwidth, c.hz);
        SetField<int16_t>(record, kBfo, 300);
        nrd->UpdateModelControls(&record);
        EXPECT_EQ(ByValue(record.bandwidth), c.wantSelector);
        EXPECT_EQ(Field<DWORD>(record, kIFBandwidth), c.wantHz);
        EXPECT_EQ(nrd->m_pFilterKnob->GetColorProperty(knob::kIndicatorColor), c.filterColour);
        EXPECT_EQ(Field<int16_t>(record, kBfo), 0); // BFO only in CW
        // The knob is checked only where the bandwidth was limited, since it must then follow the
        // corrected value.
        if (c.wantHz != c.hz) {
            EXPECT_EQ(nrd->m_pFilterKnob->GetPosition(), c.wantHz);
        }
    }
    // The reset takes the knob's top, stores it and saves it.
    ActiveRecord() = SettledRecord();
    ActiveRecord().bandwidth = 3;
    // Must run before the reset event: it applies selector 3 to the knob, whose top then is the
    // 5500 that the reset takes.
    nrd->UpdateModelControls(&ActiveRecord());
    EventArgs none;
    EXPECT_TRUE(view->OnControlEvent(IDC_RV_FILTER_KNOB, 8, none));
    EXPECT_EQ(Field<DWORD>(ActiveRecord(), kIFBandwidth), 5500u);
    // The setting is kept under the rig's name, "SIM". The default of 0 makes a value that was not
    // saved fail the test.
    EXPECT_EQ(CScanApp::GetScanApp()->GetProfileIntA("SIM", "Filter", 0), 5500);
    nrd->m_pFilterKnob->SetPositionNoEvent(3000.9);
    // Event 18 stores the position with the fraction cut off: 3000.9 becomes 3000.
    EXPECT_TRUE(view->OnControlEvent(IDC_RV_FILTER_KNOB, 18, none));
    EXPECT_EQ(Field<DWORD>(ActiveRecord(), kIFBandwidth), 3000u);
    // One for each of the two events: this filter knob enters manual mode, unlike the level knob
    // of the R8500.
    EXPECT_EQ(ManualEntries(), 2);
}

TEST_F(IcomViewsTest, OptoScanShowsDecodedTonesAndCodes) {
    auto* opto = Open<COptoScanView>();
    ASSERT_TRUE(opto);
    auto status = std::make_unique<device>();
    struct Case {
        BYTE mode, kind;
        uint32_t value;
        double shown;
        long decimals;
        bool tone, code;
    };
    // Kind 4 is a tone in tenths: 1230 shows as 123.0. Kind 5 is a code shown in octal: 0x1A5 is
    // 421, or 6*64 + 4*8 + 5, so 645. Only nine bits count, so 0xFFFF shows as 777. Another kind,
    // or a mode other than plain FM, gives 0 and dark lamps.
    const Case cases[] = {
        {MOD_FM, 4, 1230, 123.0, 1, true, false}, {MOD_FM, 5, 0x1A5, 645, 0, false, true},
        {MOD_FM, 5, 0xFFFF, 777, 0, false, true}, {MOD_FM, 9, 1230, 0, 0, false, false},
        {MOD_AM, 4, 1230, 0, 0, false, false},    {MOD_FM_W, 5, 0x1A5, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.mode) << "/" << int(c.kind) << "/" << c.value);
        *status = device{};
        status->current_vfo.modulation = c.mode;
        status->current_id.value = c.value;
        status->current_id.system = c.kind;
        opto->UpdateStatusDisplay(nullptr, status.get(), nullptr, nullptr);
        EXPECT_DOUBLE_EQ(opto->m_decoderDisplay.GetValue(), c.shown);
        // Checked beside the value because 123.0 needs its one decimal, while a code must show
        // none.
        EXPECT_EQ(opto->m_decoderDisplay.GetLongProperty(seven_segment_analog::kDecimals), c.decimals);
        EXPECT_EQ(bool(opto->m_toneLamp.GetActive()), c.tone);
        EXPECT_EQ(bool(opto->m_codeLamp.GetActive()), c.code);
    }
}

TEST_F(IcomViewsTest, OptoScanDecoderTextRollsAndClearsOnANewFrequency) {
    auto* opto = Open<COptoScanView>();
    ASSERT_TRUE(opto);
    // Twenty characters, so that the ten digits added next go past the length the display keeps.
    opto->m_decoderText.SetCaption("ABCDEFGHIJKLMNOPQRST");
    scan_dtmf_record record{};
    std::memcpy(record.digits, "  0123456789    ", 16); // no terminator: sixteen characters at most
    opto->AppendDecoderText(&record);
    // The spaces around the digits are dropped. Twenty letters and ten digits make 30 characters,
    // and the last 25 stay, so A to E roll out at the front.
    EXPECT_STREQ(opto->m_decoderText.GetCaption().c_str(), "FGHIJKLMNOPQRST0123456789");

    auto status = std::make_unique<device>();
    // Same frequency as the view's kept record, so this first update must leave the text standing;
    // only the later step of 12.5 kHz clears it.
    status->current_vfo.frequency = opto->m_device.current_vfo.frequency;
    opto->UpdateStatusDisplay(nullptr, status.get(), nullptr, nullptr);
    EXPECT_STRNE(opto->m_decoderText.GetCaption().c_str(), "");
    status->current_vfo.frequency += 12500;
    opto->UpdateStatusDisplay(nullptr, status.get(), nullptr, nullptr);
    EXPECT_STREQ(opto->m_decoderText.GetCaption().c_str(), "");
    opto->m_decoderText.SetCaption("left over");
    // A null record is a valid call and means clear the text.
    opto->AppendDecoderText(nullptr);
    EXPECT_STREQ(opto->m_decoderText.GetCaption().c_str(), "");
}

TEST_F(IcomViewsTest, R75RemoteLocalSendsItsControlCodes) {
    // The recording subclass is passed in ready-made, so the codes the view sends can be read from
    // its list.
    auto* r75 = Open(new RecordingR75);
    ASSERT_TRUE(r75);
    CiLedRectangleX& lamp = r75->m_statusLamps[5];
    const auto caption = [&] { return std::string(lamp.GetTextProperty(led_rectangle::kCaption).c_str()); };
    // The first press goes from remote to local and sends 10; the second goes back and sends 9.
    // Lamp and caption change with each press.
    Command(IDC_MV_REMOTE_LOCAL);
    EXPECT_TRUE(lamp.GetActive());
    EXPECT_EQ(caption(), "Local");
    Command(IDC_MV_REMOTE_LOCAL);
    EXPECT_FALSE(lamp.GetActive());
    EXPECT_EQ(caption(), "Remote");
    EXPECT_EQ(r75->codes, (std::vector<int>{10, 9}));
    EXPECT_EQ(r75->manualEntries, 0); // the switch takes the base's manual mode, not the override

    // In local state any control first takes the receiver back to remote.
    Command(IDC_MV_REMOTE_LOCAL);
    // The press before this sent the third code, 10. The slider adds the 9 that takes the receiver
    // back to remote, and its own mode change must still reach the record.
    MoveSlider(IDC_MV_MODE, 1);
    EXPECT_EQ(r75->codes, (std::vector<int>{10, 9, 10, 9}));
    EXPECT_EQ(ByValue(ActiveRecord().modulation), MOD_AM);
    EXPECT_EQ(caption(), "Remote");
    MoveSlider(IDC_MV_MODE, 2); // already remote: nothing sent
    EXPECT_EQ(r75->codes.size(), 4u);
}

TEST_F(IcomViewsTest, R75ComparisonLeavesTheKeptDeviceRecordAlone) {
    ASSERT_TRUE(Open<CR75View>());
    // A reference to the view's own record, so a write made inside the comparison would show in
    // it.
    scan_vfo_record& kept = view->m_device.current_vfo;
    kept = SettledRecord();
    kept.source_tick = 7;
    SetField<DWORD>(kept, kIFBandwidth, 100);
    const scan_vfo_record before = kept;
    // Differs from the kept record in tick and bandwidth, 200 against 100, so values copied across
    // during the comparison would be seen.
    scan_vfo_record active = SettledRecord();
    active.source_tick = 9;
    SetField<DWORD>(active, kIFBandwidth, 200);
    view->CompareSettings(&kept, &active);
    EXPECT_EQ(std::memcmp(&kept, &before, sizeof kept), 0);
}

// Every panel as the operator sees it, on the simulated VHF receiver's description.
TEST_F(IcomViewsTest, ThePanelsAsTheOperatorSeesThem) {
    struct Panel {
        const char* name;
        // Must be the form of the class that the row's opener creates, as the screenshot check
        // receives both the name and this id.
        UINT form;
        Opener open;
    };
    const Panel panels[] = {
        {"r8500_view", IDD_R8500_VIEW, OpenerOf<CR8500View>()},
        {"r9000_view", IDD_R9000_VIEW, OpenerOf<CR9000View>()},
        {"r7100_view", IDD_R7100_VIEW, OpenerOf<CR7100View>()},
        {"optoscan_view", IDD_OPTOSCAN_VIEW, OpenerOf<COptoScanView>()},
        {"pcr100_view", IDD_PCR100_VIEW, OpenerOf<CPCR100View>()},
        {"r10_view", IDD_R10_VIEW, OpenerOf<CR10View>()},
        {"nrd535_view", IDD_NRD535_VIEW, OpenerOf<CNRD535View>()},
        {"r75_view", IDD_R75_VIEW, OpenerOf<CR75View>()},
    };
    for (const Panel& panel : panels) {
        SCOPED_TRACE(panel.name);
        // Stops at a panel that does not open, so the screenshot check is not run on the view of
        // the row before.
        ASSERT_TRUE(panel.open(*this));
        ExpectPanelScreenshot(panel.name, panel.form);
    }
}

} // namespace
