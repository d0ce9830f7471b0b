// The radio view: the view chooser, first-start VFOs and arrow steps, VFOs kept across
// reopening (saved values of any length), the VFO tool tip, binding only the controls a form
// has, Compact View's column, and the view's form as the operator sees it.
#include "radio_view_tuning_fixture.h"
#include "testing/by_value.h"

#include "radio/RadioFrame.h"
#include "radio/radioview.h"
#include "radio/tests/pane_stand_ins.h"
#include "shell/rig.h"

#include "dravik/frequency_format.h"
#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/scan_app.h"
#include "dravik/ui/object_doc.h"
#include "mfc/resources.h"
#include "testing/temporary_home.h"
#include "testing/ui/host_frame.h"
#include "testing/ui/screenshot.h"
#include "testing/ui/template_lint.h"
#include "win/ini.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// One form can leave out many controls and still carry both a squelch knob and the second VSC id,
// so the binding test and the counting model view share it.
constexpr UINT kSparseForm = 29990;   // a model form with few controls
constexpr UINT kTippedButton = 27670; // a model control whose tip is in the string table

// Puts seven controls on the form. The tip text is stored in the string table under the button's
// own control id, and that shared number is how the view finds a tip for a button it has no member
// for.
void FillTestForms(CResourceModule& m) {
    DialogTemplate form{"", 0, 0, 200, 80, WS_CHILD};
    form.Add(dlg::Control("", IDC_RV_TUNING_KNOB, "TiKnob", 0, 5, 5, 40, 40))
        .Add(dlg::EditText(IDC_RV_FREQUENCY_ENTRY, 50, 5, 60, 12))
        .Add(dlg::Control("", IDC_RV_MAIN_DISPLAY, "TiSevenSegmentAnalog", 0, 50, 20, 80, 20))
        .Add(dlg::Control("", IDC_RV_SQUELCH_KNOB, "TiKnob", 0, 135, 5, 30, 30))
        .Add(dlg::Control("", IDC_RV_VSC_KNOB_ALT, "TiKnob", 0, 135, 40, 30, 30))
        .Add(dlg::PushButton("VFO 3", IDC_RV_VFO1 + 2, 5, 50, 30, 14))
        .Add(dlg::PushButton("Att", kTippedButton, 40, 50, 30, 14));
    m.AddDialog(kSparseForm, form);
    m.AddString(kTippedButton, "Attenuator on or off");
}
// A namespace-scope object, so the registration happens during static initialization, before any
// test can open the form.
ResourceModuleRegistration testForms("RadioViewTest", &FillTestForms);

// Adds rig set-up by radio type and raw profile writes to the shared fixture. A test calls
// MakeRig, writes any saved settings under "SIM", and only then calls OpenView, because the view
// takes its settings from the rig and the profile in OnInitialUpdate. CloseView destroys the view,
// which writes its VFOs back. TearDown closes the view before it deletes the rig.
class RadioViewTest : public radio_view_test::RadioViewTuningFixture {
protected:
    // A rig on the section "SIM" whose radio has the capability word given.
    void MakeRig(int type, DWORD capabilities) {
        // This overload hides the base fixture's MakeRig(capabilities, bands), so tests here pass
        // the radio type first. It returns void because ASSERT_NE needs that; a failed assertion
        // leaves only this helper, not the calling test.
        const std::string ini = CScanApp::GetScanApp()->ConfigurationFile();
        WritePrivateProfileStringA("SIM", "Type", std::to_string(type).c_str(), ini.c_str());
        Radio* radio = Radio::CreateRadio(type);
        ASSERT_NE(radio, nullptr);
        radio->capabilities = capabilities;
        rig = new Rig("SIM", 1, radio);
    }

    // Writes exactly the bytes given, so a test can store a value shorter or longer than a VFO
    // record.
    static void SaveBinary(const char* key, const std::vector<BYTE>& bytes) {
        CScanApp::GetScanApp()->WriteProfileBinary("SIM", key, bytes.data(), UINT(bytes.size()));
    }
};

// Type 17 is decided by browseOnly. Type 108 is decided by Option3, where only 1 among the values
// tried gives the sub view and browseOnly makes no difference. Type 5 has no model view, so it
// gets the plain name even with both options set.
TEST(RadioViewChooser, PicksTheModelViewByTypeAndRigOptions) {
    struct Case {
        int type;
        BYTE browseOnly;
        BYTE option3;
        const char* name;
    };
    const Case cases[] = {
        {17, 0, 0, "CBlandView"},       {17, 1, 0, "CBC895View"},        {108, 0, 0, "CPCR2500MainView"},
        {108, 0, 1, "CPCR2500SubView"}, {108, 1, 2, "CPCR2500MainView"}, {5, 1, 1, "CRadioView"},
        {1, 0, 0, "CR8500View"},        {63, 1, 0, "CTrunkTrackerView"},
    };
    // A plain TEST has no fixture to supply a temporary home, so this one makes its own, and it
    // must outlive each rig in the loop.
    TemporaryVeltrimHome home;
    for (const Case& c : cases) {
        Rig rig("SIM", 1, Radio::CreateRadio(c.type));
        rig.browseOnly = c.browseOnly;
        rig.Option3 = c.option3;
        EXPECT_STREQ(RadioViewClassName(&rig), c.name) << c.type;
        // A model view not in the program yet leaves the plain view; one that is, is taken.
        const CRuntimeClass* model = CRuntimeClass::FromName(c.name);
        // SelectRadioViewClass must turn the name into a class that exists. The expected value is
        // worked out at run time, so the table stays right when a model view is added to the
        // program.
        const CRuntimeClass* chosen = SelectRadioViewClass(&rig);
        EXPECT_EQ(chosen, model ? model : RUNTIME_CLASS(CRadioView)) << c.name;
        EXPECT_TRUE(chosen->IsDerivedFrom(RUNTIME_CLASS(CRadioView)));
    }
}

// The HF capability wins for frequency and mode, while the VHF/UHF capability wins for the arrow
// steps: a radio with both starts at 10 MHz AM but steps by 100 Hz. With neither, VFO 0's
// frequency decides the step, so a saved 14 MHz gives 1 Hz and the default 162.55 MHz gives 100
// Hz.
TEST_F(RadioViewTest, FirstStartFillsEveryVfoForTheReceiverKindAndSetsTheArrowSteps) {
    struct Case {
        const char* what;
        DWORD capabilities;
        std::vector<BYTE> savedVfo0; // bytes over VFO 0 (frequency first)
        DWORD frequency;
        BYTE modulation;
        DWORD leftRight;
    };
    // Lays the frequency out low byte first, as the record holds it: 14000000 is 0x00D59F80 and
    // becomes 80 9F D5 00.
    const auto hz = [](DWORD f) {
        return std::vector<BYTE>{BYTE(f), BYTE(f >> 8), BYTE(f >> 16), BYTE(f >> 24)};
    };
    const Case cases[] = {
        {"HF", RADIO_CAP_HF, {}, 10000000, MOD_AM, 1},
        {"VHF", RADIO_CAP_VHF_UHF, {}, 162550000, MOD_FM, 100},
        {"both", RADIO_CAP_HF | RADIO_CAP_VHF_UHF, {}, 10000000, MOD_AM, 100},
        {"neither, above 30 MHz", 0, {}, 162550000, MOD_FM, 100},
        {"neither, a saved 14 MHz", 0, hz(14000000), 14000000, MOD_FM, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeRig(5, c.capabilities);
        // Only the four frequency bytes are saved, so the rest of VFO 0 keeps its defaults. This
        // has to come before OpenView, which loads the records.
        if (!c.savedVfo0.empty()) SaveBinary("VFO0", c.savedVfo0);
        ASSERT_TRUE(OpenView());
        EXPECT_EQ(ByValue(view->m_vfo[0].frequency), ByValue(c.frequency));
        for (int i = 1; i < CRadioView::kVfoCount; ++i) {
            // A saved VFO 0 must not spread to the others: in the 14 MHz case they still start at
            // 162.55 MHz.
            EXPECT_EQ(ByValue(view->m_vfo[i].frequency), c.savedVfo0.empty() ? c.frequency : 162550000u) << i;
            EXPECT_EQ(ByValue(view->m_vfo[i].modulation), ByValue(c.modulation)) << i;
        }
        EXPECT_EQ(view->m_activeVfo, 0);
        EXPECT_EQ(view->m_arrowLRStep, c.leftRight);
        // With nothing saved, up/down is ten times left/right, for example 1000 Hz beside 100 Hz.
        EXPECT_EQ(view->m_arrowUDStep, 10 * c.leftRight);
        // The view goes first, since closing it writes its VFOs to the profile and it still points
        // at the rig.
        CloseView();
        // A null key deletes the whole "SIM" section. Without this the VFOs just saved would be
        // loaded in the next pass, which would no longer be a first start.
        CScanApp::GetScanApp()->WriteProfileStringA("SIM", nullptr, nullptr);
        delete rig;
        // TearDown deletes whatever rig points at, so the pointer is cleared to avoid a second
        // delete.
        rig = nullptr;
    }
}

// The saved steps are deliberately not in the default 1:10 ratio, so a value recomputed from the
// other one would show up.
TEST_F(RadioViewTest, SavedArrowStepsAndSnapKeysWin) {
    MakeRig(5, RADIO_CAP_VHF_UHF);
    CScanApp* app = CScanApp::GetScanApp();
    app->WriteProfileInt("SIM", "ArrowLRStep", 250);
    app->WriteProfileInt("SIM", "ArrowUDStep", 5000);
    app->WriteProfileInt("SIM", "BandStepSnap", 1);
    app->WriteProfileInt("SIM", "TuningStepSnap", 1);
    app->WriteProfileInt("SIM", "TuningStep", 12500);
    ASSERT_TRUE(OpenView());
    EXPECT_EQ(view->m_arrowLRStep, 250u);
    EXPECT_EQ(view->m_arrowUDStep, 5000u);
    // Both set: both flags on, the tuning-step button checked on screen.
    EXPECT_EQ(view->m_bandStepSnap, 0xFF);
    EXPECT_EQ(view->m_tuningStepSnap, 0xFF);
    EXPECT_EQ(view->m_bandStepSnapCheck.GetCheck(), 0);
    EXPECT_EQ(view->m_tuningStepSnapCheck.GetCheck(), 1);
    // The "TuningStep" setting goes into VFO 0's record, over the step it would otherwise have.
    EXPECT_EQ(ByValue(view->m_vfo[0].step), 12500u);
}

// Closing a view writes each VFO record, its label and the active VFO number, and opening reads
// the records and labels back. The number is stored but does not choose the starting VFO.
TEST_F(RadioViewTest, ReopeningRestoresEveryVfoAndTextButStartsOnVfoZero) {
    MakeRig(5, RADIO_CAP_VHF_UHF);
    ASSERT_TRUE(OpenView());
    for (int i = 0; i < CRadioView::kVfoCount; ++i) {
        // Each VFO gets its own frequency, mode and label, so records swapped on the way out or in
        // cannot pass. VFO 3, for example, holds 145037500 Hz.
        view->m_vfo[i].frequency = 145000000 + 12500 * i;
        view->m_vfo[i].modulation = BYTE(i);
        std::memcpy(view->m_vfo[i].info_text, "Repeater output", 15);
        view->m_vfoText[i] = "Label " + std::to_string(i);
    }
    // Taken before the close, because CloseView destroys the view and clears the pointer.
    const auto saved = view->m_vfo;
    view->m_activeVfo = 3;
    CloseView();
    EXPECT_EQ(CScanApp::GetScanApp()->GetProfileIntA("SIM", "ActiveVFO", -1), 3);

    ASSERT_TRUE(OpenView());
    EXPECT_EQ(view->m_activeVfo, 0);
    // Starts at 1 because VFO 0 cannot be compared whole: its step is replaced on opening.
    for (int i = 1; i < CRadioView::kVfoCount; ++i) {
        EXPECT_EQ(std::memcmp(&view->m_vfo[i], &saved[i], sizeof(scan_vfo_record)), 0) << i;
        EXPECT_EQ(view->m_vfoText[i], "Label " + std::to_string(i));
    }
    // VFO 0 takes the saved record too; its step is then the "TuningStep" setting.
    EXPECT_EQ(ByValue(view->m_vfo[0].frequency), ByValue(saved[0].frequency));
    CloseView();

    // A view that goes before its initial update (a failed frame) leaves the saved VFOs alone.
    view = new CRadioView;
    ASSERT_TRUE(view->Create(nullptr, "", WS_CHILD, CRect(0, 0, 100, 100), &host, AFX_IDW_PANE_FIRST));
    // With the rig set, the difference that matters from a normal close is the missing
    // OnInitialUpdate. This view never loaded the saved records, so writing its own would
    // overwrite the operator's VFOs.
    view->rig = rig;
    CloseView();
    std::vector<BYTE> stored;
    ASSERT_TRUE(CScanApp::GetScanApp()->GetProfileBinary("SIM", "VFO4", &stored));
    // The size is asserted first because the comparison below reads a whole record from the
    // buffer.
    ASSERT_EQ(stored.size(), sizeof(scan_vfo_record));
    EXPECT_EQ(std::memcmp(stored.data(), &saved[4], sizeof(scan_vfo_record)), 0);
}

// Loading copies as many bytes as both the saved value and the record have. A short value
// therefore overlays the start of the defaults, and bytes beyond the record are dropped.
TEST_F(RadioViewTest, ShortSavedVfosFillTheirStartAndLongOnesAreCut) {
    MakeRig(5, RADIO_CAP_HF);
    // The first four bytes are 0x000F4240, which is 1000000. The fifth falls on the lowest byte of
    // the step, so the value ends in the middle of a field.
    std::vector<BYTE> shortValue = {0x40, 0x42, 0x0F, 0x00, 0x99}; // 1000000 Hz, then a step byte
    std::vector<BYTE> longValue(200, 0);
    // Low byte first, 80 96 98 00 is 0x00989680, which is 10000000.
    longValue[0] = 0x80, longValue[1] = 0x96, longValue[2] = 0x98; // 10000000 Hz
    longValue[offsetof(scan_vfo_record, modulation)] = MOD_USB;
    std::memcpy(&longValue[offsetof(scan_vfo_record, info_text)], "Long record 1234", 16);
    longValue[sizeof(scan_vfo_record)] = 0xEE; // beyond the record
    SaveBinary("VFO1", shortValue);
    SaveBinary("VFO2", longValue);
    ASSERT_TRUE(OpenView());

    EXPECT_EQ(ByValue(view->m_vfo[1].frequency), 1000000u);
    // Only the low byte came from the saved value; the other three belong to the default step, so
    // they are masked out.
    EXPECT_EQ(view->m_vfo[1].step & 0xFF, 0x99u);
    EXPECT_EQ(ByValue(view->m_vfo[1].modulation), MOD_AM); // the rest keeps the default
    EXPECT_EQ(std::memcmp(&view->m_vfo[2], longValue.data(), sizeof(scan_vfo_record)), 0);
    // Nothing was saved for VFO 3, so it has the HF default. The odd-sized neighbours did not
    // disturb it.
    EXPECT_EQ(ByValue(view->m_vfo[3].frequency), 10000000u);

    // Saved again as whole records.
    CloseView();
    std::vector<BYTE> stored;
    ASSERT_TRUE(CScanApp::GetScanApp()->GetProfileBinary("SIM", "VFO1", &stored));
    // The five-byte value has grown to a full record, because closing writes the VFO as it stands
    // in memory, defaults included.
    EXPECT_EQ(stored.size(), sizeof(scan_vfo_record));
}

// The record is changed after OpenView and the tip still shows the new values, so the text has to
// be built when it is asked for, not when the button is registered.
TEST_F(RadioViewTest, TheVfoTipNamesFrequencyModeAndText) {
    MakeRig(5, RADIO_CAP_VHF_UHF);
    ASSERT_TRUE(OpenView());
    view->m_vfo[3].frequency = 453212500;
    view->m_vfo[3].modulation = 0x20 | MOD_FM_N; // only the low four bits name the mode
    std::memcpy(view->m_vfo[3].info_text, "Fire dispatch   ", 16);
    // The VFO button ids run in sequence from VFO 1, so VFO n sits at IDC_RV_VFO1 + n - 1 and VFO
    // 3 is at + 2.
    CWnd* button = view->GetDlgItem(IDC_RV_VFO1 + 2);
    ASSERT_NE(button, nullptr);
    const std::string expected =
        "VFO 3," + format_freq_vhf(453212500) + ", FM-N, Fire dispatch   , right-click to copy into.";
    // The tool tip control and a direct call must give the same text. Trailing blanks of a text
    // that has content are kept, hence the spaces before the comma.
    EXPECT_EQ(std::string(view->ToolTips().GetTipText(button).c_str()), expected);
    EXPECT_EQ(std::string(view->VfoToolTipText(3).c_str()), expected);

    // No text: the field is left out rather than shown empty.
    std::memset(view->m_vfo[3].info_text, 0, sizeof view->m_vfo[3].info_text);
    EXPECT_EQ(std::string(view->VfoToolTipText(3).c_str()),
              "VFO 3," + format_freq_vhf(453212500) + ", FM-N, right-click to copy into.");
    // Sixteen blanks count as no text, just as sixteen zero bytes do.
    std::memcpy(view->m_vfo[3].info_text, "                ", 16);
    EXPECT_EQ(std::string(view->VfoToolTipText(3).c_str()),
              "VFO 3," + format_freq_vhf(453212500) + ", FM-N, right-click to copy into.");
}

// A model form may leave out most controls. Binding has to skip those without failing and leave a
// state that later code can test.
TEST_F(RadioViewTest, DataExchangeBindsOnlyTheControlsTheFormHas) {
    MakeRig(5, RADIO_CAP_VHF_UHF);
    ASSERT_TRUE(OpenView(kSparseForm));
    for (UINT id :
         std::initializer_list<UINT>{IDC_RV_TUNING_KNOB, IDC_RV_FREQUENCY_ENTRY, IDC_RV_MAIN_DISPLAY,
                                     IDC_RV_SQUELCH_KNOB, IDC_RV_VSC_KNOB_ALT, IDC_RV_VFO1 + 2})
        EXPECT_TRUE(view->IsBound(id)) << id;
    for (UINT id : std::initializer_list<UINT>{IDC_RV_VOLUME_KNOB, IDC_RV_SIGNAL_METER, IDC_RV_MARK_RECORDING,
                                               IDC_RV_VSC_KNOB, IDC_RV_PHONE_PAD, IDC_RV_VFO1})
        EXPECT_FALSE(view->IsBound(id)) << id;
    // Each knob has a member object and a pointer to it, and the pointer is set only when the form
    // has the control. Code that uses a knob must go through the pointer and check it for null.
    EXPECT_EQ(view->m_pSquelchKnob, &view->m_squelchKnob);
    EXPECT_EQ(view->m_pVscKnob, &view->m_vscKnob); // the second VSC id binds the same knob
    for (CiKnobX* absent : {view->m_pVolumeKnob, view->m_pBfoKnob, view->m_pGainKnob, view->m_pFilterKnob,
                            view->m_pFilterSelectKnob, view->m_pNotchKnob, view->m_pVoiceInversionKnob,
                            view->m_pIFShiftKnob, view->m_pAttackKnob, view->m_pHangKnob, view->m_pDecayKnob})
        EXPECT_EQ(absent, nullptr);
    // Two of the seven controls get a tip: the VFO 3 button, whose text is built, and the Att
    // button, whose text comes from the string table.
    EXPECT_EQ(view->ToolTips().GetToolCount(), 2);
    EXPECT_STREQ(view->ToolTips().GetTipText(view->GetDlgItem(kTippedButton)).c_str(),
                 "Attenuator on or off");
}

// Checks the registered form against the binding code in both directions: a control added to the
// form without a binding fails here, and so does a binding given to one of the four ids listed as
// unbound.
TEST_F(RadioViewTest, TheRadioFormBindsItsControlsAndHidesTheMarkButton) {
    MakeRig(5, RADIO_CAP_VHF_UHF);
    ASSERT_TRUE(OpenView());
    const DialogTemplate* form = AfxFindDialogTemplate(IDD_RADIO_VIEW);
    ASSERT_NE(form, nullptr);
    for (const DialogControlTemplate& control : form->controls) {
        // An id that is deliberately left unbound has to be added to this list.
        const bool unbound = control.id == IDC_STATIC || control.id == IDC_RV_STEP_ENTRY ||
                             control.id == IDC_RV_STEP_SPIN || control.id == IDC_RV_MEMORY_SPIN;
        EXPECT_EQ(view->IsBound(control.id), !unbound) << control.id;
    }
    ASSERT_TRUE(view->m_markRecording.m_hWnd);
    // The button exists and is bound but starts hidden, so the window handle is checked first; a
    // missing control would otherwise look the same as a hidden one.
    EXPECT_FALSE(view->m_markRecording.IsWindowVisible());
    EXPECT_NE(view->m_selectBand.GetIcon(), nullptr);
    EXPECT_EQ(view->ToolTips().GetToolCount(), 7) << "the five VFO buttons and the two step lamps";
    // The casts give both ids one type, which the braced list needs for its element type to be
    // deduced.
    for (UINT step : {UINT(IDC_RV_STEP_UP), UINT(IDC_RV_STEP_DOWN)}) {
        const std::string tip = view->ToolTips().GetTipText(view->GetDlgItem(step)).c_str();
        EXPECT_NE(tip.find(step == IDC_RV_STEP_UP ? "Step the frequency up" : "Step the frequency down"),
                  std::string::npos)
            << step << ": " << tip;
    }
    const std::pair<UINT, const char*> captions[] = {{IDC_RV_STATUS_LAMP1, "SCAN"},
                                                     {IDC_RV_STATUS_LAMP2, "HOLD"},
                                                     {IDC_RV_STATUS_LAMP3, "L/O"},
                                                     {IDC_RV_STATUS_LAMP4, "SQL"},
                                                     {IDC_RV_STATUS_LAMP6, "REMOTE"}};
    for (const auto& [id, caption] : captions) {
        // The cast works only if GetDlgItem returns the view's own lamp object. An unbound control
        // would come back as something else and give null.
        auto* lamp = dynamic_cast<CiLedRectangleX*>(view->GetDlgItem(id));
        ASSERT_NE(lamp, nullptr) << id;
        EXPECT_STREQ(lamp->GetCaption().c_str(), caption) << id;
    }
    EXPECT_STREQ(view->m_levelKnob.GetUnitText().c_str(), " %");
    EXPECT_TRUE(view->m_liveLamp.GetActive());
}

// The view finds the active VFO's channel tag in the document's roster and hands the object to the
// frame's scan list pane. Channels of both types and ranges are shown; a bank's id or an id that
// is not in the roster shows nothing.
TEST_F(RadioViewTest, TheDocumentTakesTheRigsNameAndShowCurrentChannelSelectsChannelsAndRanges) {
    MakeRig(5, RADIO_CAP_VHF_UHF);
    ASSERT_TRUE(OpenView());
    // Built by hand and attached through m_pDocument, as the view was created without a frame or
    // document template. The test must therefore detach and delete it itself.
    auto* document = new CRosterDoc;
    ASSERT_TRUE(document->OnNewDocument());
    view->m_pDocument = document;
    rig->name = "Scanner 1";
    view->RefreshTitles();
    EXPECT_STREQ(document->GetTitle().c_str(), "Scanner 1");
    auto group = std::make_unique<Group>();
    auto* bank = new Bank;
    // The bank has an id of its own, so the case with tag 10 finds a real object and must still
    // refuse it for its type.
    bank->m_id = 10;
    group->AddObject(bank, 1);
    const std::pair<uint32_t, uint32_t> objects[] = {
        {OBJECT_TYPE_CHAN, 100}, {OBJECT_TYPE_CHAN_ALT, 101}, {OBJECT_TYPE_RANGE, 102}};
    // The channels go into the bank and the range directly into the group, so the search has to go
    // down more than one level.
    for (const auto& [type, id] : objects) {
        Object* object = NewObjectOfType(type);
        ASSERT_NE(object, nullptr);
        object->m_id = id;
        (type == OBJECT_TYPE_RANGE ? static_cast<Object*>(group.get()) : bank)->AddObject(object, 1);
    }
    auto* slot = new Slot;
    // The slot only borrows the group; the unique_ptr keeps ownership.
    slot->m_object = group.get();
    document->GetRoster()->AddObject(slot, 1);

    CRadioFrame frame;
    ScanListPaneStandIn pane;
    frame.UsePane(static_cast<CScanListPane*>(&pane));
    view->frame = &frame;
    std::vector<uint32_t> shown;
    // Records the ids passed to the pane in place of a real selection, so a command that selects
    // nothing leaves the list empty.
    pane.showObject = [&](Object* object) { shown.push_back(object->m_id); };
    struct Case {
        BYTE vfoMode;
        int32_t tag;
        bool selects;
    };
    const Case cases[] = {{0xFF, 100, true},   {0xFF, 101, true}, {0xFF, 102, true}, {0xFF, 10, false},
                          {0xFF, 4242, false}, {0, 100, false}}; // 0: the device's status, unreadable here
    for (const Case& c : cases) {
        // Cleared for each case, otherwise an id from the case before would hide a missing
        // selection.
        shown.clear();
        view->m_vfoMode = c.vfoMode;
        view->m_vfo[view->m_activeVfo].channel_tag = c.tag;
        view->SendMessage(WM_COMMAND, IDC_RV_SHOW_CHANNEL, 0);
        EXPECT_EQ(shown, c.selects ? std::vector<uint32_t>{uint32_t(c.tag)} : std::vector<uint32_t>{})
            << c.tag;
    }
    // The frame, pane and group are locals of this test, but the fixture closes the view only
    // afterwards, in TearDown. Each link to them is cut here, before the document is deleted, so
    // that neither the view nor the document reaches a dead object.
    frame.UsePane(static_cast<CScanListPane*>(nullptr));
    slot->m_object = nullptr; // the group is the test's
    view->frame = nullptr;
    view->m_pDocument = nullptr;
    delete document;
}

// A model view that counts what reaches its overrides.
class CountingModelView : public CRadioView {
public:
    // The sparse form has the squelch knob and the second VSC id, the two controls whose events
    // the test sends.
    CountingModelView() : CRadioView(kSparseForm) {}
    int squelchChanges = 0, vscChanges = 0, vscResets = 0, statusRefreshes = 0;
    void OnSquelchChanged() override { ++squelchChanges; }
    void OnVscChanged() override { ++vscChanges; }
    void ResetVsc() override { ++vscResets; }
    void RefreshFromRigStatus() override { ++statusRefreshes; }
};

// The base class translates control events and the refresh message into virtual calls, which is
// how a model view receives them. Event 18 of the squelch knob, events 4 and 8 of the VSC knob and
// WM_RIG_STATUS_REFRESH each lead to a different override.
TEST_F(RadioViewTest, KnobEventsAndTheRigsRefreshReachTheModelViewsOverrides) {
    MakeRig(5, RADIO_CAP_VHF_UHF);
    auto* model = new CountingModelView;
    // OpenView would construct a plain CRadioView, so this view is created by hand in the same
    // order: window, rig, initial update. Storing it in view as well lets TearDown destroy it.
    view = model;
    ASSERT_TRUE(
        model->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 200), &host, AFX_IDW_PANE_FIRST));
    model->rig = rig;
    model->OnInitialUpdate();
    EventArgs none;
    EXPECT_TRUE(model->OnControlEvent(IDC_RV_SQUELCH_KNOB, 18, none));
    EXPECT_TRUE(model->OnControlEvent(IDC_RV_VSC_KNOB_ALT, 4, none));
    EXPECT_TRUE(model->OnControlEvent(IDC_RV_VSC_KNOB_ALT, 8, none));
    EXPECT_FALSE(model->OnControlEvent(IDC_RV_SQUELCH_KNOB, 4, none)); // the squelch knob reports on 18 only
    EXPECT_EQ(model->SendMessage(WM_RIG_STATUS_REFRESH, 0, 0), 0);
    // Counting began at construction, so exactly 1 also shows that opening the view called none of
    // these overrides and that the refused event had no effect.
    EXPECT_EQ(model->squelchChanges, 1);
    EXPECT_EQ(model->vscChanges, 1);
    EXPECT_EQ(model->vscResets, 1);
    EXPECT_EQ(model->statusRefreshes, 1);
}

// The radio's description and the profile are filled before OpenView because the view reads them
// while opening. A saved value wins over the description's default.
TEST_F(RadioViewTest, ControlSettingsComeFromTheDescriptionAndTheProfile) {
    MakeRig(5, RADIO_CAP_VHF_UHF);
    Radio* radio = rig->radio;
    radio->signalMinimum = -127;
    radio->signalMaximum = 3;
    ReceiverControl& volume = radio->receiverControls[CONTROL_VOLUME];
    // As the checks below use them, the second number is the knob's maximum, the third the scale,
    // the fourth the default and the fifth the offset. The knob position is (saved value - offset)
    // / scale, so a saved 50 gives (50 - 10) / 2 = 20.
    volume = {0, 100, 2, 30, 10};
    radio->receiverControls[CONTROL_SQUELCH] = {0, 20, 1, 4, 0};
    const int agc[] = {CONTROL_ATTACK, CONTROL_HANG, CONTROL_DECAY};
    for (int control : agc)
        radio->receiverControls[control] = {0, 9, 10, 3, 5};
    CScanApp* app = CScanApp::GetScanApp();
    app->WriteProfileInt("SIM", "Volume", 50);
    app->WriteProfileInt("SIM", "Hang", 75);
    ASSERT_TRUE(OpenView());

    EXPECT_DOUBLE_EQ(view->m_volumeKnob.GetPosition(), (50 - 10) / 2.0);
    EXPECT_DOUBLE_EQ(view->m_squelchKnob.GetPosition(), 4); // the description's default
    EXPECT_DOUBLE_EQ(view->m_volumeKnob.GetPositionMax(), 100);
    struct Word {
        std::size_t offset;
        uint16_t value;
    };
    // The saved Hang value of 75 goes into the record unchanged, with no scaling.
    const Word words[] = {{78, 30}, {80, 75}, {82, 30}}; // attack and decay: default x scale
    for (const Word& word : words) {
        uint16_t stored = 0;
        // Reads each word at its fixed byte offset in the record, so a change to the record's
        // layout fails here. Copying the bytes avoids an unaligned read.
        std::memcpy(&stored, reinterpret_cast<const BYTE*>(&view->m_vfo[0]) + word.offset, sizeof stored);
        EXPECT_EQ(stored, ByValue(word.value)) << word.offset;
    }
    // The dial's ends are rounded outwards to whole tens, -127 to -130 and 3 to 10, so the radio's
    // full range fits on it.
    EXPECT_DOUBLE_EQ(view->m_signalMeter.GetDoubleProperty(angular_gauge::kMinimum), -130);
    EXPECT_DOUBLE_EQ(view->m_signalMeter.GetDoubleProperty(angular_gauge::kMaximum), 10);
    // The section ends 40 below the radio's own maximum of 3, at -37, not 40 below the rounded end
    // of the dial.
    EXPECT_DOUBLE_EQ(view->m_signalMeter.GetDoubleProperty(angular_gauge::kSectionEnd1 + 1), 3 - 40);
}

TEST(RadioForms, PassTheTemplateLint) {
    // Each problem is added as a non-fatal failure, so one run lists the faults of both forms.
    for (const DialogTemplate& form : {RadioViewFormTemplate(), CompactViewFormTemplate()})
        for (const std::string& problem : LintDialogTemplate(form))
            ADD_FAILURE() << problem;
}

TEST(CompactViewForm, IsOneNarrowColumnOfFourLargeButtonsInCommandOrder) {
    const DialogTemplate* form = AfxFindDialogTemplate(IDD_COMPACT_VIEW);
    ASSERT_NE(form, nullptr);
    // Fatal on a mismatch, since the loop below indexes exactly four controls.
    ASSERT_EQ(form->controls.size(), 4u);
    const UINT order[] = {27038, 27029, 27037, 27034};
    int bottom = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const DialogControlTemplate& button = form->controls[i];
        EXPECT_EQ(button.id, order[i]);
        EXPECT_EQ(button.x, form->controls[0].x);
        EXPECT_GE(button.cx, 32);
        EXPECT_GE(button.cy, 32);
        // Buttons may touch but not overlap: each top edge must be at or below the bottom edge of
        // the button before.
        EXPECT_GE(button.y, bottom); // below the one before
        bottom = button.y + button.cy;
        EXPECT_LE(button.x + button.cx, form->cx);
    }
    EXPECT_LE(bottom, form->cy);
    // Keeps the form a column: its height must be more than three times its width.
    EXPECT_LT(form->cx * 3, form->cy);
}

TEST_F(RadioViewTest, TheFormAsTheOperatorSeesIt) {
    MakeRig(5, RADIO_CAP_VHF_UHF);
    ASSERT_TRUE(OpenView());
    // The fixture opens the view at 880 by 400. Resizing it to the size worked out from the
    // template makes the picture show the form's own extent, not the fixture's.
    view->GetWidget()->resize(AfxDialogTemplateSize(*AfxFindDialogTemplate(IDD_RADIO_VIEW), view).cx,
                              AfxDialogTemplateSize(*AfxFindDialogTemplate(IDD_RADIO_VIEW), view).cy);
    ExpectScreenshot(view->GetWidget(), "radio_view");
}

} // namespace
