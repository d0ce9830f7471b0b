// Where a receiver's audio goes: the input, monitor and processing choices of one record, and
// the external switcher's wiring of radios to switch inputs and of switch outputs to the
// sound card inputs of workstations.
#include "dialogs_test_support.h"

#include "dravik/audio_device.h"
#include "dravik/mixer.h"

#include "dravik/device_descriptor.h"
#include "engine/audio_matrix.h"
#include "engine/audio_select.h"
#include "engine/radio_select.h"

#include <vector>

namespace {

// Runs the audio selection and switcher matrix dialogs as real modal windows over two virtual
// sound cards, then checks the dialog members and the keys left in the configuration file. A
// callback is armed with WhenShown before DoModal is called, because the modal call returns once
// the callback has pressed a closing button. The fixture swaps in the virtual cards and rebuilds
// the mixer's device list first, so the expected line codes and list entries derive from those two
// cards. The matrix tests also open further dialogs from inside the callback, with their own
// callbacks armed just before the press.
constexpr UINT kRole = 10168;
constexpr UINT kInputConnect = 10152, kInputClear = 10153, kOutputConnect = 10154, kOutputClear = 10155;

// Two virtual cards: a headset that records and plays, and a capture-only line input.
const AudioDevice kHeadset{0, 0, "Null Audio", "Headset", true, true};
// Its missing playback is what the tests lean on: it stays out of the monitor list, and choosing
// it as input gives the output -4.
const AudioDevice kLineIn{1, 0, "USB Codec", "Line In", true, false};

// Returns the lowest type code that a Device reports back unchanged and that passes the test, so
// codes the class does not keep as given are skipped. The result is 0 when nothing matches, the
// same value the case table uses for "no descriptor". The parameter is a plain function pointer,
// so the lambdas passed in cannot capture anything.
int FirstTypeWith(bool (*test)(const Device&)) {
    for (int t = 1; t <= kHighestRadioType; ++t)
        if (Device(t).Type() == t && test(Device(t))) return t;
    return 0;
}

// Item data in display order, so comparing the result with a vector checks the order of the
// entries as well as their presence.
std::vector<int> Data(CComboBox& list) {
    std::vector<int> data;
    for (int i = 0; i < list.GetCount(); ++i)
        data.push_back(int(list.GetItemData(i)));
    return data;
}

// The value -100 stands for an empty selection. It lies outside the fixed codes -2 to -6 used
// here, so a list with nothing selected cannot pass for one of them.
int SelectedData(CComboBox& list) {
    return list.GetCurSel() < 0 ? -100 : int(list.GetItemData(list.GetCurSel()));
}

// Picks an entry by its item data. If no entry carries the data, the old selection stays and the
// notification is still sent.
void Choose(CWnd& dialog, CComboBox& list, int data) {
    for (int i = 0; i < list.GetCount(); ++i)
        if (int(list.GetItemData(i)) == data) list.SetCurSel(i);
    // SetCurSel from code raises no CBN_SELCHANGE, so without this line the dialog's handler would
    // not run and its members would keep their old values.
    Notify(dialog, list.GetDlgCtrlID(), CBN_SELCHANGE);
}

// As a click in a single-selection map: the row alone.
void SelectRow(CListCtrl& map, int row) {
    // Clears the rows first so that a row picked by an earlier call cannot stay selected beside
    // the new one.
    for (int i = 0; i < map.GetItemCount(); ++i)
        map.SetItemState(i, 0, LVIS_SELECTED);
    map.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
}

class AudioRoutingTest : public DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        auto backEnd = std::make_unique<NullAudioBackEnd>();
        // The devices go in before the move below, after which backEnd is null.
        backEnd->SetDevices({kHeadset, kLineIn});
        SetAudioBackEnd(std::move(backEnd));
        // Comes after the back end is installed, since the list is built from its devices. The
        // expected entries count on the headset standing before the line input.
        CMixer::BuildAudioDeviceList(1);
    }
    void TearDown() override {
        // Undoes the setup in reverse: the virtual back end goes, the list is rebuilt without its
        // cards, and the base class is torn down last.
        SetAudioBackEnd(nullptr);
        CMixer::BuildAudioDeviceList(1);
        DialogsTest::TearDown();
    }
};

TEST_F(AudioRoutingTest, InputEntriesFollowTheModelAndTheFixedCodes) {
    const int digital =
        FirstTypeWith([](const Device& d) { return (d.Capabilities() & DEVICE_CAP_DIGITAL_AUDIO) != 0; });
    const int plain =
        FirstTypeWith([](const Device& d) { return d.Capabilities() == 0 && d.DeviceClass() == 0; });
    ASSERT_NE(digital, 0);
    // The value of gone is 83886080, positive like a card line and unlike a fixed code. Its case
    // depends on it matching neither virtual card.
    const int headset = kHeadset.Line(), lineIn = kLineIn.Line(), gone = (5 << 24);
    // The mixer's inputs, then what the model adds.
    auto offered = [&](int type) {
        // Builds the expected list in display order: both cards, then -5 for a digital model, then
        // -6 for types 108 and 130. Type 0 stops at the first test, so no Device is made for it.
        std::vector<int> entries{headset, lineIn};
        if (type && (Device(type).Capabilities() & DEVICE_CAP_DIGITAL_AUDIO)) entries.push_back(-5);
        if (type == 108 || type == 130) entries.push_back(-6);
        return entries;
    };
    struct Case {
        int type; // 0: no descriptor
        int input;
        std::vector<int> entries;
        int selected;
    };
    // The rows with -2 and -3 expect a list of one entry, without even the cards. In the last row
    // the plain model adds nothing, so its list is headset and line input, and the fallback to the
    // last entry selects the line input.
    const Case cases[] = {
        {0, lineIn, offered(0), lineIn},
        {plain, headset, offered(plain), headset},
        {digital, -5, offered(digital), -5},
        {130, -6, offered(130), -6},
        {digital, -2, {-2}, -2}, // the connection fixes the input
        {digital, -3, {-3}, -3},
        {plain, gone, offered(plain), lineIn}, // a line no longer present: the last entry
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.input);
        // Declared before the dialog because the dialog is handed its address, so it has to live
        // at least as long.
        Device descriptor(c.type);
        CAudioSelect dialog(File(), c.type ? &descriptor : nullptr);
        dialog.m_title = "Audio Settings for R1";
        dialog.m_audioInput = c.input;
        dialog.m_audioMonitor = headset;
        WhenShown<CAudioSelect>([&](CAudioSelect& shown) {
            CString title;
            shown.GetWindowText(title);
            EXPECT_EQ(title, "Audio Settings for R1");
            EXPECT_EQ(Data(shown.m_inputList), c.entries);
            EXPECT_EQ(SelectedData(shown.m_inputList), c.selected);
            // Negative inputs are fixed codes, whose label must match the mixer's own name for
            // them. Card lines skip this check.
            if (c.input < 0) {
                EXPECT_EQ(shown.m_inputList.GetLBText(shown.m_inputList.GetCurSel()),
                          CMixer::FixedLineName(c.input));
            }
            // The headset is the one card that plays, so it stands alone before the default output
            // -4.
            EXPECT_EQ(Data(shown.m_monitorList), (std::vector<int>{headset, -4}));
            EXPECT_EQ(SelectedData(shown.m_monitorList), headset);
            EXPECT_EQ(Data(shown.m_roleList), (std::vector<int>{0, 1, 2}));
            // The case sets no role, so this is the dialog's initial one. It cannot be 0: the rows
            // with -5 and -2 accept OK below, and the refusal test shows that role 0 would block
            // them.
            EXPECT_EQ(shown.m_roleList.GetLBText(shown.m_roleList.GetCurSel()),
                      "NORMAL - Normal Audio Processing");
            Press(shown, IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        // Matters most for the absent line: the list shows the line input, yet the member still
        // holds the old code after OK. Displaying a fallback must not overwrite the stored choice.
        EXPECT_EQ(dialog.m_audioInput, c.input) << "nothing re-selected, nothing changed";
        EXPECT_EQ(dialog.m_audioOutput, -4);
    }
}

TEST_F(AudioRoutingTest, ChoicesSetTheValuesAndTheInputCarriesItsOutput) {
    CAudioSelect dialog(File(), nullptr);
    // A marker that matches neither expected output, so the checks below prove that the selection
    // handler wrote the member.
    dialog.m_audioOutput = 1234;
    WhenShown<CAudioSelect>([&](CAudioSelect& shown) {
        // The headset comes first so that the next choice has to replace a real playback line with
        // -4, not merely leave a default in place.
        Choose(shown, shown.m_inputList, kHeadset.Line());
        EXPECT_EQ(shown.m_audioOutput, kHeadset.Line()) << "the headset plays what it records";
        Choose(shown, shown.m_inputList, kLineIn.Line());
        EXPECT_EQ(shown.m_audioOutput, -4) << "a card without playback: the default output";
        Choose(shown, shown.m_monitorList, -4);
        Choose(shown, shown.m_roleList, 2);
        // Typed text selects nothing and changes nothing.
        shown.m_roleList.SetCurSel(-1);
        // The current selection is now -1, which the handler must not use as an index. The role 2
        // checked after the dialog closes shows that the earlier choice survived.
        Notify(shown, kRole, CBN_SELCHANGE);
        Press(shown, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_audioInput, kLineIn.Line());
    EXPECT_EQ(dialog.m_audioOutput, -4);
    EXPECT_EQ(dialog.m_audioMonitor, -4);
    EXPECT_EQ(dialog.m_dspRole, 2);
}

TEST_F(AudioRoutingTest, DigitalOrNetworkInputWithProcessingOffIsRefused) {
    const int digital =
        FirstTypeWith([](const Device& d) { return (d.Capabilities() & DEVICE_CAP_DIGITAL_AUDIO) != 0; });
    Device descriptor(digital);
    struct Case {
        int input;
        int role;
        bool refused;
    };
    // Role 0 is refused with -5 and with -2, while role 1 or 2 lifts the refusal. The headset line
    // with role 0 passes even though the descriptor is digital, so the input decides and not the
    // model.
    const Case cases[] = {
        {-5, 0, true}, {-2, 0, true}, {-5, 2, false}, {-2, 1, false}, {kHeadset.Line(), 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.input << " " << c.role);
        // The recorder gathers across the loop, and the counts below expect at most one box for
        // the current case.
        recorder_.Clear();
        CAudioSelect dialog(File(), &descriptor);
        dialog.m_audioInput = c.input;
        dialog.m_dspRole = c.role;
        WhenShown<CAudioSelect>([&](CAudioSelect& shown) {
            Press(shown, IDOK);
            // A refused OK does not end the modal loop, so DoModal would not return without this
            // second press. In the accepted cases the first press has already closed the dialog.
            if (c.refused) Press(shown, IDCANCEL); // still open
        });
        EXPECT_EQ(dialog.DoModal(), c.refused ? IDCANCEL : IDOK);
        auto boxes = recorder_.Boxes();
        // Stops the test before boxes[0] is read from an empty list.
        ASSERT_EQ(boxes.size(), c.refused ? 1u : 0u);
        if (!c.refused) continue;
        EXPECT_EQ(boxes[0].caption, "Audio Configuration Conflict");
        EXPECT_EQ(boxes[0].text,
                  "When direct digital audio input is selected signal processing can not be off. "
                  "Please change the audio selections before proceeding.");
        EXPECT_EQ(recorder_.MessageBeeps(), std::vector<UINT>{MB_ICONINFORMATION});
    }
}

// Three radios; an eight-channel switcher from channel 1 whose first output belongs to
// another workstation.
constexpr const char* kSwitched = "[Orvane]\nRadiosInstalled=3\n"
                                  "[Radios]\nRadio#1=R1\nRadio#2=R2\nRadio#3=R3\n"
                                  "[R1]\nType=5\nLocation=Roof\n[R2]\nType=5\n[R3]\nType=5\nSwitchInput=4\n"
                                  "[AudioSwitcher]\nType=65\nOption1=8\nOption2=1\n"
                                  "InputChannel1=2\nInputChannel2=junk\nInputChannel4=3\nInputChannel5=9\n"
                                  "OutputChannel1=Far Card: Line\nWorkstation1=OTHER-PC\nOutputLine1=77\n";

std::vector<std::string> Column(CListCtrl& map, int column) {
    std::vector<std::string> texts;
    for (int i = 0; i < map.GetItemCount(); ++i)
        texts.push_back(map.GetItemText(i, column));
    return texts;
}

TEST_F(AudioRoutingTest, MatrixWiresRadiosToSwitchInputs) {
    WriteFile(kSwitched);
    // Only this output column gets a stored width. The input column has none, so it opens at 216
    // and that width is expected in the profile after OK.
    CScanApp::GetScanApp()->WriteProfileInt("Settings", "AudioMatrixOutputColumn2", 150);
    CAudioMatrix dialog(File(), nullptr);
    // Wires one row to the radio at index pick in the selection list, where 0 is R1. The inner
    // callback is armed before the press, because the press opens the radio dialog and does not
    // return until that dialog closes.
    auto connect = [](CAudioMatrix& shown, int row, int pick) {
        SelectRow(shown.m_inputMap, row);
        WhenShown<CRadioSelect>([pick](CRadioSelect& select) {
            select.m_list.SetCurSel(pick);
            Press(select, IDOK);
        });
        Press(shown, kInputConnect);
    };
    WhenShown<CAudioMatrix>([&](CAudioMatrix& shown) {
        EXPECT_EQ(shown.m_typeList.GetLBText(shown.m_typeList.GetCurSel()),
                  std::string(Device(65).ShortName()) + ", " + Device(65).DisplayName());
        EXPECT_EQ(Column(shown.m_inputMap, 0),
                  (std::vector<std::string>{"Input 1", "Input 2", "Input 3", "Input 4", "Input 5", "Input 6",
                                            "Input 7", "Input 8"}));
        // Input 1 holds 2 and input 4 holds 3, hence R2 and R3. The text "junk" names no radio and
        // reads as blank, like the 9 on input 5, as three radios are installed.
        EXPECT_EQ(Column(shown.m_inputMap, 1), (std::vector<std::string>{"R2", "", "", "R3", "", "", "", ""}))
            << "radio 9 is not in the list";
        EXPECT_EQ(shown.m_outputMap.GetItemText(0, 2), "OTHER-PC");
        EXPECT_EQ(shown.m_outputMap.GetColumnWidth(2), 150);
        EXPECT_EQ(shown.m_inputMap.GetColumnWidth(1), 216);
        Photograph(shown, "audio_matrix");
        connect(shown, 2, 0); // R1 on inputs 3 and 6: the higher row wins
        connect(shown, 5, 0);
        EXPECT_EQ(shown.m_inputMap.GetItemText(5, 1), "R1, Roof");
        SelectRow(shown.m_inputMap, 0); // R2 loses its input
        Press(shown, kInputClear);
        Press(shown, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // Radio 9 is gone from the list: its input read as unconnected.
    const char* inputs[] = {"0", "0", "1", "3", "0", "1", "0", "0"};
    // Channels 3 and 6 were wired to radio 1, channel 4 keeps radio 3, and channel 1 was cleared.
    // Channels 2 and 5 held unusable values and are rewritten as 0.
    for (int c = 1; c <= 8; ++c)
        EXPECT_EQ(Key("AudioSwitcher", ("InputChannel" + std::to_string(c)).c_str()), inputs[c - 1]) << c;
    EXPECT_EQ(Key("AudioSwitcher", "InputChannel9"), "<absent>");
    for (const char* key : {"InputChannels", "OutputChannels"})
        EXPECT_EQ(Key("AudioSwitcher", key), "8");
    EXPECT_EQ(Key("AudioSwitcher", "FirstChannel"), "1");
    EXPECT_EQ(Key("AudioSwitcher", "Type"), "65");
    // A radio record has one SwitchInput, so of inputs 3 and 6 the higher is stored. R2 lost its
    // sole input and gets an explicit 0.
    EXPECT_EQ(Key("R1", "SwitchInput"), "6");
    EXPECT_EQ(Key("R2", "SwitchInput"), "0");
    EXPECT_EQ(Key("R3", "SwitchInput"), "4");
    EXPECT_EQ(Key("AudioSwitcher", "Workstation1"), "OTHER-PC");
    EXPECT_EQ(Key("AudioSwitcher", "OutputLine1"), "77");
    EXPECT_EQ(CScanApp::GetScanApp()->GetProfileIntA("Settings", "AudioMatrixInputColumn1", 0), 216);
}

TEST_F(AudioRoutingTest, OutputsOfAnotherWorkstationAreRefused) {
    WriteFile(kSwitched);
    // Hand-edited texts longer than the 79 characters the keys were meant for stay whole: cut,
    // a long workstation name would no longer be its own.
    const std::string longCard(120, 'C'), longStation(100, 'W');
    // Added after WriteFile has laid down the base content and before the dialog is opened on it.
    WritePrivateProfileStringA("AudioSwitcher", "OutputChannel3", longCard.c_str(), File());
    WritePrivateProfileStringA("AudioSwitcher", "Workstation3", longStation.c_str(), File());
    const std::string here = CScanApp::GetScanApp()->WorkstationName();
    CAudioMatrix dialog(File(), nullptr);
    WhenShown<CAudioMatrix>([&](CAudioMatrix& shown) {
        // Has to come before the first SelectRow, while the map has no selection.
        Press(shown, kOutputConnect); // no row: a beep
        EXPECT_EQ(recorder_.MessageBeeps().size(), 1u);
        EXPECT_TRUE(recorder_.Boxes().empty());
        SelectRow(shown.m_outputMap, 0);
        Press(shown, kOutputConnect);
        ASSERT_EQ(recorder_.Boxes().size(), 1u);
        EXPECT_EQ(recorder_.Boxes()[0].caption, "Can't Change Connection");
        EXPECT_EQ(recorder_.Boxes()[0].text,
                  "This connection is to a different workstation. You must change it from that workstation.");
        Press(shown, kOutputClear); // clearing is not guarded

        SelectRow(shown.m_outputMap, 1);
        WhenShown<CAudioSelect>([](CAudioSelect& select) {
            CString title;
            select.GetWindowText(title);
            EXPECT_EQ(title, "Output Channel 2 Connection");
            // The choice is made in the input list because a switch output feeds a sound card's
            // input.
            Choose(select, select.m_inputList, kLineIn.Line());
            Press(select, IDOK);
        });
        Press(shown, kOutputConnect);
        EXPECT_EQ(shown.m_outputMap.GetItemText(1, 1), CMixer::SummarizeInput(kLineIn.Line(), File()));
        EXPECT_EQ(shown.m_outputMap.GetItemText(1, 2), here);
        Press(shown, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // One choice fills three keys: the readable line name, this workstation's name and the numeric
    // line code.
    EXPECT_EQ(Key("AudioSwitcher", "OutputChannel2"), "USB Codec: Line In");
    EXPECT_EQ(Key("AudioSwitcher", "Workstation2"), here);
    EXPECT_EQ(Key("AudioSwitcher", "OutputLine2"), std::to_string(kLineIn.Line()));
    // The cleared output keeps its line code.
    EXPECT_EQ(Key("AudioSwitcher", "Workstation1"), "");
    EXPECT_EQ(Key("AudioSwitcher", "OutputChannel1"), "");
    EXPECT_EQ(Key("AudioSwitcher", "OutputLine1"), "77");
    // Row 3 was not touched, so its texts pass through loading and saving, and must come back at
    // 120 and 100 characters.
    EXPECT_EQ(Key("AudioSwitcher", "OutputChannel3"), longCard);
    EXPECT_EQ(Key("AudioSwitcher", "Workstation3"), longStation);
}

TEST_F(AudioRoutingTest, SwitcherTypeChangesResizeTheMapsAndNoneRemovesTheSection) {
    WriteFile(kSwitched);
    // Taken before any dialog opens, so the comparison after Cancel covers the whole file. The
    // second dialog then starts from the same switcher.
    const std::string before = ReadFile();
    // A new switcher on a file without one: its own channels; Cancel writes nothing.
    CAudioMatrix grow(File(), nullptr);
    WhenShown<CAudioMatrix>([&](CAudioMatrix& shown) {
        Choose(shown, shown.m_typeList, 66);
        EXPECT_EQ(shown.m_inputMap.GetItemCount(), int(Device(66).SwitcherChannels()));
        EXPECT_EQ(shown.m_inputMap.GetItemText(0, 1), "R2") << "rows that remain keep their wiring";
        // Row 15 is the sixteenth output, so this also shows that the output map grew past its
        // eight rows.
        EXPECT_EQ(shown.m_outputMap.GetItemText(15, 0), "Output 16");
        Press(shown, IDCANCEL);
    });
    EXPECT_EQ(grow.DoModal(), IDCANCEL);
    EXPECT_EQ(ReadFile(), before);

    CAudioMatrix remove(File(), nullptr);
    WhenShown<CAudioMatrix>([&](CAudioMatrix& shown) {
        // Entry 0 means no switcher and empties both maps, which leaves the clear button below
        // without a row to act on.
        Choose(shown, shown.m_typeList, 0);
        EXPECT_EQ(shown.m_inputMap.GetItemCount(), 0);
        EXPECT_EQ(shown.m_outputMap.GetItemCount(), 0);
        Press(shown, kInputClear); // no row: a beep
        Press(shown, IDOK);
    });
    EXPECT_EQ(remove.DoModal(), IDOK);
    // The recorder is not cleared between the two dialogs, so a count of one also shows that the
    // cancelled one made no beep.
    EXPECT_EQ(recorder_.MessageBeeps().size(), 1u);
    // The three channel settings remain as explicit zeros while the other checked keys vanish. The
    // radios are reset too, including R3, whose SwitchInput was 4.
    for (const char* key : {"InputChannels", "OutputChannels", "FirstChannel"})
        EXPECT_EQ(Key("AudioSwitcher", key), "0");
    for (const char* key : {"Type", "InputChannel1", "OutputLine1"})
        EXPECT_EQ(Key("AudioSwitcher", key), "<absent>");
    for (const char* radio : {"R1", "R2", "R3"})
        EXPECT_EQ(Key(radio, "SwitchInput"), "0");
}

TEST_F(AudioRoutingTest, AudioSelectLooks) {
    CAudioSelect dialog(File(), nullptr);
    dialog.m_title = "Audio Input Selection";
    // Preselects the second card, so the picture shows a choice other than the first entry.
    dialog.m_audioInput = kLineIn.Line();
    WhenShown<CAudioSelect>([&](CAudioSelect& shown) {
        Photograph(shown, "audio_select");
        Press(shown, IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

} // namespace
