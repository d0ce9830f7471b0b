// The DMA scanner panels without a scanner: the chooser and the forms, the keys' engine
// commands, the quick keys, the status display from a device record, the ID texts, the service
// categories by model and hit logging without a profile.
#include "radio/tests/model_view_fixture.h"
#include "testing/by_value.h"

#include "trunking/trunk_tracker_dma_view.h"

#include "dravik/id_format.h"
#include "dravik/log_objects.h"
#include "dravik/radio.h"
#include "mfc/resources.h"
#include "testing/ui/modal_dialog.h"
#include "testing/ui/screenshot.h"
#include "testing/ui/status_message.h"
#include "testing/ui/template_lint.h"
#include "win/dialogs.h"

#include <dlfcn.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The static is built on the first call, so the hook below can record at any moment, even before a
// test body runs. The list outlives a test, which is why SetUp clears it and tests clear it again
// right before the step they measure.
std::vector<engine_command_block>& SentCommands() {
    static std::vector<engine_command_block> sent;
    return sent;
}

} // namespace

// What the panel hands Engine is kept; it goes on to Engine unchanged.
extern "C" uint32_t scan_engine_command(uint16_t engine, engine_command_block* block) {
    using Engine = uint32_t (*)(uint16_t, engine_command_block*);
    // RTLD_NEXT searches the libraries that come after this one, which skips this definition; a
    // lookup that found this function again would recurse without end. The static makes the lookup
    // happen once, on the first command.
    static const auto engineCommand = reinterpret_cast<Engine>(dlsym(RTLD_NEXT, "scan_engine_command"));
    // The copy is taken before the call, so the list holds what the panel passed even if Engine
    // writes to the block. A null block is passed on but not recorded.
    if (block) SentCommands().push_back(*block);
    return engineCommand(engine, block);
}

namespace {

// A test opens a panel on the rig, drives it through control ids, matrix events or a hand-filled
// status record, and then compares captions, lamps and the recorded commands.
class DmaViewTest : public ModelViewTest {
public:
    // The base runs first because the rig made here replaces the one it may have left. Clearing
    // comes last, so commands sent while the rig is built do not count. Type 104 is one the
    // chooser maps to CBCD996TView, yet tests also open other panel classes on it.
    void SetUp() override {
        ModelViewTest::SetUp();
        rig = std::make_unique<Rig>("SIM", 1, Radio::CreateRadio(104));
        SentCommands().clear();
    }
    // The cast is made anew on each call because the view changes when a test opens another panel.
    // It gives null for a view of another family, so tests assert Open before they use it.
    CTrunkTrackerDMAView* Dma() { return dynamic_cast<CTrunkTrackerDMAView*>(view); }
    std::string Caption(UINT id) { return Control(id)->GetCaption().c_str(); }
    bool Lit(UINT id) { return Control(id)->GetBoolProperty(led_rectangle::kActive) != FALSE; }
    std::string LedCaption(UINT id) { return Control(id)->GetTextProperty(led_rectangle::kCaption).c_str(); }
    // Reduces the recorded blocks to op and arg as plain ints, in sending order, so one
    // expectation can compare them. The index is left out; tests that care read it from
    // SentCommands().
    std::vector<std::pair<int, int>> Commands() {
        std::vector<std::pair<int, int>> out;
        for (const engine_command_block& block : SentCommands())
            out.emplace_back(block.op, block.arg);
        return out;
    }
    // Fires the matrix's cell event straight into the view, row before column. The handler has to
    // claim the event even for a cell without a key, because this expectation also runs for the
    // cells outside the matrix.
    void Click(long row, long column) {
        EventArgs cell{EventValue((long long)row), EventValue((long long)column)};
        EXPECT_TRUE(view->OnControlEvent(IDC_DMA_QUICK_KEYS, led_matrix::kEventCellClick, cell));
    }
};

TEST_F(DmaViewTest, ChooserGivesEachModelItsViewAndTheFormsPassTheLint) {
    const std::pair<int, const char*> models[] = {
        {94, "CBC246TView"},  {101, "CBCD396TView"},  {104, "CBCD996TView"},  {106, "CBCD996TView"},
        {107, "CBCR330View"}, {128, "CBCD996XTView"}, {138, "CBCD996XTView"}, {129, "CBCD396XTView"}};
    // The name comparison pins the exact class, while IsDerivedFrom checks the shared base that
    // the other tests reach through Dma(). Types 104 and 106 share one panel, as do 128 and 138.
    for (const auto& [type, name] : models) {
        Rig model("SIM", 1, Radio::CreateRadio(type));
        const CRuntimeClass* chosen = SelectRadioViewClass(&model);
        ASSERT_NE(chosen, nullptr) << type;
        EXPECT_STREQ(chosen->m_lpszClassName, name) << type;
        EXPECT_TRUE(chosen->IsDerivedFrom(RUNTIME_CLASS(CTrunkTrackerDMAView))) << type;
    }
    for (UINT id : {IDD_TRUNK_TRACKER_DMA_VIEW, IDD_BC246T_VIEW, IDD_BCD396T_VIEW, IDD_BCR330_VIEW,
                    IDD_BCD996XT_VIEW, IDD_DMA_SERVICE_SELECT}) {
        const DialogTemplate* form = AfxFindDialogTemplate(id);
        ASSERT_NE(form, nullptr) << id;
        // Each problem becomes its own failure, so one run lists them all with the form's id; a
        // missing form stops the test instead, since there is nothing to lint.
        for (const std::string& problem : LintDialogTemplate(*form))
            ADD_FAILURE() << id << ": " << problem;
    }
}

TEST_F(DmaViewTest, KeysBecomePassThroughKeyCodes) {
    ASSERT_TRUE(Open<CBCD996TView>());
    const std::pair<UINT, int> keys[] = {
        {IDC_DMA_SCAN, 0},       {IDC_DMA_WEATHER, 1},     {IDC_DMA_MENU_SEQ_2, 2},
        {IDC_DMA_HOLD, 3},       {IDC_DMA_KEY_SEQ_9, 9},   {IDC_DMA_STEP_UP, 11},
        {IDC_DMA_STEP_DOWN, 12}, {IDC_DMA_CLOSE_CALL, 26}, {IDC_DMA_KEY_SEQ_27, 27}};
    for (const auto& [id, code] : keys) {
        // Cleared for each key, so the size check proves that this key sent exactly one command
        // and did not borrow one from the key before.
        SentCommands().clear();
        Command(id);
        ASSERT_EQ(SentCommands().size(), 1u) << id;
        // Every key goes out under op 36 with its key code in arg and an index of 0. Step up, for
        // example, must give the pair (36, 11).
        EXPECT_EQ(Commands()[0], std::make_pair(36, code)) << id;
        EXPECT_EQ(ByValue(SentCommands()[0].index), 0) << id;
    }
    // The two keys without a handler send nothing.
    SentCommands().clear();
    Command(IDC_DMA_BUTTON_28894);
    Command(IDC_DMA_BUTTON_28895);
    EXPECT_TRUE(SentCommands().empty());

    // Hold and lock-out need the frame's DMA profile list: without it they beep.
    DialogRecorder recorder;
    // The sent list is still empty from the clear above, so the check after both keys shows that
    // neither sent anything, and two beeps mean one for each key.
    Command(IDC_DMA_HOLD_OBJECT);
    Command(IDC_DMA_LOCKOUT);
    EXPECT_TRUE(SentCommands().empty());
    EXPECT_EQ(recorder.MessageBeeps().size(), 2u);
}

// Without the frame's DMA profile list the hold and lock-out keys beep and say why.
TEST_F(DmaViewTest, HoldAndLockOutWithoutAProfileSayWhyBesideTheirBeep) {
    ASSERT_TRUE(Open<CBCD996TView>());
    // Kept for the whole test, since the status message is read after every key.
    const MainWindowShowingRefusals shown(host);
    const std::pair<UINT, const char*> cases[] = {
        {IDC_DMA_HOLD_OBJECT, "Hold refused: no DMA profile is loaded"},
        {IDC_DMA_LOCKOUT, "Lock-out refused: no DMA profile is loaded"},
    };
    for (const auto& [id, reason] : cases) {
        // A new recorder for each case starts its count at zero, so one beep belongs to this key
        // alone.
        DialogRecorder recorder;
        Command(id);
        EXPECT_EQ(recorder.MessageBeeps().size(), 1u) << id;
        EXPECT_EQ(MainStatusMessage(), reason);
    }
}

// Words 0 to 9 of the status hold the enabled bits of the ten rows and words 10 to 19 the present
// bits, with key = row * 10 + column. Word 19 is therefore row 9, and its bit 0 is key 90.
TEST_F(DmaViewTest, QuickKeyClicksToggleOnlyPresentKeys) {
    ASSERT_TRUE(Open<CBCD996TView>());
    scan_engine engine{};
    device status{};
    status.status_words[0] = 0x0002;  // key 1 enabled
    status.status_words[10] = 0x0006; // keys 1 and 2 present
    status.status_words[19] = 0x0001; // key 90 present, disabled
    Dma()->UpdateStatusDisplay(&engine, &status, nullptr, nullptr);
    CiLedMatrixX& matrix = Dma()->m_quickKeyMatrix;
    // A lit cell means the key is present, not that it is enabled: key 90 lights although its
    // enabled bit is clear, and key 3, which is not present, stays dark.
    EXPECT_TRUE(matrix.GetIndicatorActive(0, 1));
    EXPECT_TRUE(matrix.GetIndicatorActive(9, 0));
    EXPECT_FALSE(matrix.GetIndicatorActive(0, 3));

    struct Case {
        long row, column;
        bool sent;
        int argument, index;
    };
    // The argument is the state asked for, the opposite of the reported one: key 1 is on and sends
    // 0, key 2 is off and sends 1, key 90 is off and sends 1. Row 0 column 11 must be refused by
    // its column, or it would pass for key 11.
    const Case cases[] = {{0, 1, true, 0, 1},  {0, 2, true, 1, 2},   {0, 3, false, 0, 0},
                          {9, 0, true, 1, 90}, {0, 11, false, 0, 0}, {10, 1, false, 0, 0},
                          {-1, 1, false, 0, 0}};
    for (const Case& c : cases) {
        SentCommands().clear();
        Click(c.row, c.column);
        ASSERT_EQ(SentCommands().size(), c.sent ? 1u : 0u) << c.row << "," << c.column;
        // A case that sends nothing has no block to look at, so its argument and index are
        // fillers.
        if (!c.sent) continue;
        EXPECT_EQ(Commands()[0], std::make_pair(42, c.argument));
        EXPECT_EQ(ByValue(SentCommands()[0].index), c.index);
    }
    // The matrix waits for the scanner's report.
    EXPECT_EQ(Dma()->m_quickKeyOn[0], 0x0002);
}

TEST_F(DmaViewTest, StatusDisplayShowsNamesModeAndIndicators) {
    ASSERT_TRUE(Open<CBCD396TView>());
    scan_engine engine{};
    engine.mode = 5;
    engine.current_id = {1234, 0, 0, 0, 0, 0, 2, 0};
    device status{};
    // The texts fill 16 bytes, padded with blanks and without a terminator, so the panel must stop
    // at 16 and trim both ends to get "County Fire".
    std::memcpy(status.text_1, "  County Fire   ", 16);
    std::memcpy(status.text_2, "North           ", 16);
    std::memcpy(status.text_3, "Dispatch Channel", 16); // fills its field: no NUL
    status.squelch_open = 1;
    // Three independent fields share this word: 6 in the low four bits names the modulation MP25,
    // bit 19 turns the battery lamp to LOW and bit 26 gives CC-PRI.
    status.status_flags = 6u | (1u << 19) | (1u << 26);
    Dma()->UpdateStatusDisplay(&engine, &status, nullptr, nullptr);
    EXPECT_EQ(Caption(IDC_DMA_LINE1), "County Fire");
    EXPECT_EQ(Caption(IDC_DMA_LINE3), "Dispatch Channel");
    EXPECT_EQ(std::string(Dma()->m_siteName.c_str()), "North");
    // With a start position of 0, rfind can match at the beginning only, so this tests the mode
    // number as a prefix and leaves the rest of the line free.
    EXPECT_EQ(Caption(IDC_DMA_STATUS_LINE).rfind("5 - ", 0), 0u) << Caption(IDC_DMA_STATUS_LINE);
    EXPECT_EQ(LedCaption(IDC_DMA_MODULATION_LED), "MP25");
    EXPECT_EQ(LedCaption(IDC_DMA_BATTERY_LED), "LOW");
    EXPECT_EQ(LedCaption(IDC_DMA_CLOSE_CALL_LED), "CC-PRI");

    // Bits 0-3 of 12 are analogue: the modulation code names it; do-not-disturb wins.
    struct Case {
        uint32_t flags;
        BYTE modulation;
        BYTE squelch;
        const char* shown;
    };
    // A code with no name of its own, here 40, falls back to FM. The last case has low bits 6,
    // which read MP25 above, but the closed squelch wins over both sources and shows "---" on a
    // dark lamp.
    const Case cases[] = {{12, MOD_FM_N, 1, "NFM"}, {0, MOD_AM, 1, "AM"}, {15, MOD_RTTY, 1, "FMB"},
                          {0, MOD_FM_W, 1, "WFM"},  {0, 40, 1, "FM"},     {6, MOD_AM, 0, "---"}};
    for (const Case& c : cases) {
        // Bits 26 and 27 are set together in every case to test which one wins, and bit 19 is now
        // clear, so the battery caption has to return from LOW to BATT.
        status.status_flags = c.flags | (1u << 27) | (1u << 26);
        status.current_vfo.modulation = c.modulation;
        status.squelch_open = c.squelch;
        Dma()->UpdateStatusDisplay(&engine, &status, nullptr, nullptr);
        EXPECT_EQ(LedCaption(IDC_DMA_MODULATION_LED), c.shown) << c.flags << " " << int(c.modulation);
        EXPECT_EQ(Lit(IDC_DMA_MODULATION_LED), c.squelch != 0);
        EXPECT_EQ(LedCaption(IDC_DMA_CLOSE_CALL_LED), "CC-DND");
        EXPECT_EQ(LedCaption(IDC_DMA_BATTERY_LED), "BATT");
    }

    // Scan mode 7 with VFO 0 shows no " Manually Tuned"; another mode empties the lines but
    // keeps the names for the hold and lock-out keys.
    engine.mode = 7;
    Dma()->m_activeVfo = 0;
    Dma()->UpdateStatusDisplay(&engine, &status, nullptr, nullptr);
    EXPECT_EQ(Caption(IDC_DMA_LINE1), "");
    Dma()->m_activeVfo = 2;
    Dma()->UpdateStatusDisplay(&engine, &status, nullptr, nullptr);
    EXPECT_EQ(Caption(IDC_DMA_LINE1), " Manually Tuned");
    EXPECT_EQ(std::string(Dma()->m_systemName.c_str()), "County Fire");

    // The trunk LED follows a change of mode only.
    engine.mode = 22;
    // Mode 22 after 7 supplies the change the lamp waits for. The assignment replaces the whole
    // word, so bit 18 stands alone here.
    status.status_flags = 1u << 18;
    Dma()->UpdateStatusDisplay(&engine, &status, nullptr, nullptr);
    EXPECT_TRUE(Lit(IDC_DMA_SCAN_MODE_LED));
    EXPECT_EQ(LedCaption(IDC_DMA_SCAN_MODE_LED), "ID Search");
}

// A scanner not answering lights none of its state lamps: PAUSE, PRI and the others told what it
// last reported, not what it does.
TEST_F(DmaViewTest, TheScannersLampsGoOutWhenItIsNotAnswering) {
    ASSERT_TRUE(Open<CBCD396TView>());
    scan_engine engine{};
    engine.mode = 5;
    device status{};
    status.squelch_open = 1;
    // Besides these flags, the open squelch lights the modulation lamp and the attenuation value
    // feeds the attenuator lamp.
    status.status_flags = (1u << 25) | (1u << 28) | (1u << 30) | (1u << 31) | (1u << 21) | (1u << 26);
    status.current_vfo.attenuation = 1;
    Dma()->UpdateStatusDisplay(&engine, &status, nullptr, nullptr);
    Control(IDC_DMA_PAUSED_LED)->SetBoolProperty(led_rectangle::kActive, TRUE); // as the last poll left it
    // Lamps that had never been lit would pass the dark check below without proving anything, so
    // two of them are confirmed first.
    ASSERT_TRUE(Lit(IDC_DMA_FLAG25_LED));
    ASSERT_TRUE(Lit(IDC_DMA_CLOSE_CALL_LED));

    Dma()->ShowRadioGone("Not answering");
    EXPECT_EQ(Caption(IDC_DMA_STATUS_LINE), "Not answering");
    for (const UINT id : {IDC_DMA_PAUSED_LED, IDC_DMA_FLAG25_LED, IDC_DMA_FLAG28_LED, IDC_DMA_FLAG30_LED,
                          IDC_DMA_FLAG31_LED, IDC_DMA_FLAG21_LED, IDC_DMA_ATTENUATOR_LED,
                          IDC_DMA_CLOSE_CALL_LED, IDC_DMA_MODULATION_LED, IDC_DMA_SCAN_MODE_LED})
        EXPECT_FALSE(Lit(id)) << id;
}

TEST_F(DmaViewTest, TalkgroupIdsShowByTheirSystemType) {
    // The two styles are set outside the view and change how IDs print, so the test fixes them at
    // 0 before the table and restores 0 after trying style 2.
    format_motorola_style(0);
    format_edacs_style(0);
    struct Case {
        const char* name;
        scan_id_record id;
        const char* text;
        int format;
    };
    // The first number is the raw ID, the sixth the size code and the seventh the system type.
    // Size code 1 turns 2, 5, 3 into "2005-3", while code 4 leaves the 5 out. The LTR value is
    // 9479: bit 13 gives 1, the next five bits 05 and the low eight 007. DCS prints the low nine
    // bits in octal, so 0x3FF gives 777.
    const Case cases[] = {
        {"Type I size code 1", {0, 0, 2, 5, 3, 1, 1, 0}, "2005-3", 1},
        {"Type I size code 4", {0, 0, 2, 5, 3, 4, 1, 0}, "200-03", 1},
        {"Type I size code 0 is a talk group", {4660, 0, 0, 0, 0, 0, 1, 0}, "4660", 2},
        {"Type I size code 15 is a talk group", {4660, 0, 0, 0, 0, 15, 1, 0}, "4660", 2},
        {"Type II", {4660, 0, 0, 0, 0, 0, 2, 0}, "4660", 2},
        {"LTR", {(1u << 13) | (5u << 8) | 7, 0, 0, 0, 0, 0, 3, 0}, "1-05-007", 3},
        {"CTCSS", {1000, 0, 0, 0, 0, 0, 4, 0}, "100.0", 4},
        {"DCS", {0x3FF, 0, 0, 0, 0, 0, 5, 0}, "777", 5},
        {"EDACS", {1234, 0, 0, 0, 0, 0, 6, 0}, "1234", 6},
        {"type 7", {1234, 0, 0, 0, 0, 0, 7, 0}, "", 0},
        {"no ID", {0, 0, 0, 0, 0, 0, 0, 0}, "", 0},
    };
    for (const Case& c : cases) {
        const DmaIdText shown = FormatDmaTalkgroupId(c.id);
        EXPECT_EQ(shown.text, c.text) << c.name;
        EXPECT_EQ(shown.format, c.format) << c.name;
    }
    format_motorola_style(2);
    format_edacs_style(2);
    // Style 2 divides by 16 and adds 800000: 4660 / 16 is 291 with the fraction dropped, hence
    // 800291.
    EXPECT_EQ(FormatDmaTalkgroupId({4660, 0, 0, 0, 0, 0, 2, 0}).text, "800291");
    // The value is 739: the bits from 7 up give 5, the four below them 12 and the low three 3,
    // printed as "5-123". System type 8 follows the EDACS style here.
    EXPECT_EQ(FormatDmaTalkgroupId({(5u << 7) | (12u << 3) | 3, 0, 0, 0, 0, 0, 8, 0}).text, "5-123");
    format_motorola_style(0);
    format_edacs_style(0);

    ASSERT_TRUE(Open<CBCD996TView>());
    // The middle field is zero but still prints as two digits. The lamp check covers the LTR lamp
    // going on and the Type II lamp staying off.
    Dma()->ShowTalkgroupId({(1u << 13) | 7, 0, 0, 0, 0, 0, 3, 0});
    EXPECT_EQ(Caption(IDC_DMA_ID_DISPLAY), "1-00-007");
    EXPECT_TRUE(Lit(IDC_DMA_LTR_LED));
    EXPECT_FALSE(Lit(IDC_DMA_TYPE2_LED));
}

TEST_F(DmaViewTest, ServiceSearchOffersTheModelsCategories) {
    struct Case {
        int type;
        std::vector<UINT> extra;
    };
    const Case cases[] = {
        {94, {}}, {101, {111, 112}}, {104, {111, 112, 115}}, {107, {111, 112, 113}}, {129, {111, 112, 115}}};
    for (const Case& c : cases) {
        CloseView(); // the open view holds the rig that is replaced
        rig = std::make_unique<Rig>("SIM", 1, Radio::CreateRadio(c.type));
        ASSERT_TRUE(Open<CTrunkTrackerDMAView>());
        SentCommands().clear();
        std::vector<UINT> shown;
        const int type = c.type;
        // The action has to be registered before the command, because the command runs the dialog
        // modally and does not return until the action has closed it.
        WhenShown<CDMAServiceSelect>([&shown, type](CDMAServiceSelect& dialog) {
            if (type == 104) ExpectScreenshot(dialog.GetWidget(), "dma_service_select");
            // The loop walks all the ids from 101 but keeps visible buttons above 110, the ones in
            // which the models differ.
            for (UINT id = 101; id <= 115; ++id)
                if (CWnd* button = dialog.GetDlgItem(int(id));
                    button && button->IsWindowVisible() && id > 110)
                    shown.push_back(id);
            dialog.m_category = 11;
            // UpdateData(FALSE) writes the member into the controls; if it were left out, the OK
            // handling would read the controls back and overwrite the 11.
            dialog.UpdateData(FALSE);
            dialog.SendMessage(WM_COMMAND, IDOK, 0);
        });
        Command(IDC_DMA_SERVICE_SEARCH);
        EXPECT_EQ(shown, c.extra) << c.type;
        ASSERT_EQ(SentCommands().size(), 1u) << c.type;
        EXPECT_EQ(Commands()[0], std::make_pair(36, 7));
        EXPECT_EQ(ByValue(SentCommands()[0].index), 11);
        // The choice is also stored under the rig's name. The default of -1 tells a missing entry
        // from a stored one.
        EXPECT_EQ(CScanApp::GetScanApp()->GetProfileIntA(rig->name.c_str(), "ServiceSearch", -1), 11);
    }
    // Cancel sends nothing.
    SentCommands().clear();
    WhenShown<CDMAServiceSelect>(
        [](CDMAServiceSelect& dialog) { dialog.SendMessage(WM_COMMAND, IDCANCEL, 0); });
    Command(IDC_DMA_SERVICE_SEARCH);
    EXPECT_TRUE(SentCommands().empty());
}

TEST_F(DmaViewTest, HitsWithoutAProfileAreFlaggedAndHitsOfFrequencyZeroIgnored) {
    ASSERT_TRUE(Open<CBCD996TView>());
    scan_history_record hit{};
    hit.frequency = 851012500;
    hit.start_time = 1000;
    hit.air_ms = 2500;
    std::memcpy(hit.info_text, "County Fire", 11);
    Dma()->LogHit(&hit, nullptr, nullptr);
    // The hit is counted once although no profile is there to match it; the flag tells such a hit
    // from one that belongs to a profile.
    EXPECT_EQ(hit.flags & kDmaHitNotInProfile, kDmaHitNotInProfile);
    EXPECT_EQ(hit.obs_count, 1u);

    // A frequency of zero means there is no hit, so the record must come back untouched, with
    // neither the flag nor a count.
    scan_history_record none{};
    Dma()->LogHit(&none, nullptr, nullptr);
    EXPECT_EQ(none.flags, 0u);
    EXPECT_EQ(none.obs_count, 0u);

    // The panel as it shows a scanner in a trunk scan.
    scan_engine engine{};
    engine.mode = 26;
    engine.current_id = {1234, 0, 0, 0, 0, 0, 2, 0};
    device status{};
    std::memcpy(status.text_1, "County Fire     ", 16);
    std::memcpy(status.text_2, "North           ", 16);
    std::memcpy(status.text_3, "Dispatch        ", 16);
    status.squelch_open = 1;
    status.status_flags = 6;
    status.status_words[0] = 0x0006;
    // 0x000E makes keys 1 to 3 present and 0x0006 above enables 1 and 2, so the picture shows
    // enabled and disabled keys side by side.
    status.status_words[10] = 0x000E;
    Dma()->UpdateStatusDisplay(&engine, &status, nullptr, nullptr);
    Dma()->ShowTalkgroupId(engine.current_id);
    ExpectPanelScreenshot("bcd996t_view", IDD_TRUNK_TRACKER_DMA_VIEW);
}

} // namespace
