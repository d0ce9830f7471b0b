// The radio configuration summary: what it reads from the file and shows, the devices it adds,
// changes and removes on its copies, what OK writes and Cancel leaves, and the reset of a
// radio's window settings in the profile.
#include "dialogs_test_support.h"

#include "dravik/mixer.h"

#include "dravik/device_descriptor.h"
#include "engine/audio_select.h"
#include "engine/decoder_connect.h"
#include "engine/device_config.h"
#include "engine/device_select.h"
#include "engine/radio_config.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <vector>

namespace {

constexpr UINT kAddRadio = 10041, kAddDecoder = 10042, kRemove = 10018, kSettings = 10024, kAudio = 10142,
               kReset = 10019, kScout = 10140, kList = 10026, kCountText = 10128;

using Texts = std::vector<std::string>;

// A configuration: the radios (section name and the keys of its section), more keys of
// [Orvane], then any further sections.
std::string Config(const std::vector<std::pair<std::string, std::string>>& radios,
                   const std::string& orvane = "", const std::string& more = "") {
    // The caller's extra keys go in before [Radios] so that they still belong to [Orvane]. The
    // last argument has to begin with a section header of its own, or its keys would join the
    // section of the last radio.
    std::ostringstream text;
    text << "[Orvane]\nRadiosInstalled=" << radios.size() << "\n" << orvane << "[Radios]\n";
    for (size_t n = 0; n < radios.size(); ++n)
        text << "Radio#" << n + 1 << "=" << radios[n].first << "\n";
    for (const auto& [section, keys] : radios)
        text << "[" << section << "]\n" << keys;
    return text.str() + more;
}

std::string ItemText(CWnd& dialog, UINT id) {
    CString text;
    dialog.GetDlgItemText(int(id), text);
    return std::string(text);
}

// The texts are read back from the list control, so the tests compare what the user sees and not
// the dialog's data behind it.
Texts Column(CRadioConfig& dialog, int column) {
    Texts texts;
    for (int row = 0; row < dialog.m_summary.GetItemCount(); ++row)
        texts.push_back(dialog.m_summary.GetItemText(row, column));
    return texts;
}

// The eight columns are name, location, kind, port, connection, audio input, model and audio
// output, as the expectations in the sample test show.
Texts Row(CRadioConfig& dialog, int row) {
    Texts texts;
    for (int column = 0; column < 8; ++column)
        texts.push_back(dialog.m_summary.GetItemText(row, column));
    return texts;
}

// Every other row is cleared, so at most one stays selected. A row of -1 matches none and leaves
// the list without a selection.
void Select(CRadioConfig& dialog, int row) {
    for (int n = 0; n < dialog.m_summary.GetItemCount(); ++n)
        dialog.m_summary.SetItemState(n, n == row ? LVIS_SELECTED : 0, LVIS_SELECTED);
}

// The next device selection chooses `type`; the model dialog after it is accepted.
void ChooseType(int type) {
    // This has to be called before the add button is pressed, because the selection dialog opens
    // inside that press. The type is captured by value, since the callback runs after this
    // function has returned.
    WhenShown<CDeviceSelect>([type](CDeviceSelect& select) {
        select.m_list.SetCurSel(select.m_list.FindStringExact(-1, Device(type).DisplayName()));
        Press(select, IDOK);
    });
}

void AcceptModel() {
    WhenShown<CDeviceConfig>([](CDeviceConfig& model) { Press(model, IDOK); });
}

// Accepts the next `count` audio dialogs, noting their titles.
void AcceptAudio(Texts* titles, int count) {
    // Each callback registers the next one before it presses OK, as the second audio dialog opens
    // only after the first has closed. With a count of 2 the first title is noted, the function
    // calls itself with 1, then with 0, which registers nothing. The titles have to outlive the
    // dialogs, since only a pointer is kept.
    if (count == 0) return;
    WhenShown<CAudioSelect>([titles, count](CAudioSelect& audio) {
        titles->push_back(std::string(audio.m_title));
        AcceptAudio(titles, count - 1);
        Press(audio, IDOK);
    });
}

class RadioConfigTest : public DialogsTest {
protected:
    // Runs the dialog on the file: `act` once it is up; answers how it ended.
    INT_PTR Run(const std::function<void(CRadioConfig&)>& act) {
        auto dialog = std::make_unique<CRadioConfig>(File());
        // Holding the action by reference is enough because DoModal blocks until the dialog has
        // closed. Run never closes it, so the action has to press OK or Cancel itself.
        WhenShown<CRadioConfig>([&](CRadioConfig& shown) { act(shown); });
        return dialog->DoModal();
    }
    CScanApp& App() const { return *CScanApp::GetScanApp(); }
};

TEST_F(RadioConfigTest, TheSampleShowsItsReceiversAndOkWritesTheListBack) {
    WriteFile(SampleConfigurationText());
    WritePrivateProfileStringA("SIMVHF-1", "PortName", "COM3", File());
    WritePrivateProfileStringA("SIMHF-2", "Location", "ROOF", File());
    // Only the third column gets a stored width. The 61 must show up among the widths below, while
    // the other columns keep their defaults.
    App().WriteProfileInt("Settings", "RadioSummaryColumn2", 61);
    EXPECT_EQ(
        Run([&](CRadioConfig& shown) {
            EXPECT_EQ(std::string(shown.GetWindowText()), App().ProductName() + " Device Configuration");
            EXPECT_EQ(ItemText(shown, kAddDecoder), "Add Decoder/GPS");
            const int widths[] = {80, 70, 61, 50, 75, 125, 125, 125};
            for (int n = 0; n < 8; ++n)
                EXPECT_EQ(shown.m_summary.GetColumnWidth(n), widths[n]) << n;
            EXPECT_EQ(Row(shown, 0), (Texts{"SIMVHF-1", "", "Radio", "COM3", "Local", "Direct Digital Audio",
                                            "Simulated VHF/UHF Receiver", "Default Output"}));
            EXPECT_EQ(Row(shown, 1), (Texts{"SIMHF-2", "ROOF", "Radio", "", "Local", "Direct Digital Audio",
                                            "Simulated HF Receiver", "Default Output"}));
            EXPECT_EQ(ItemText(shown, 10128),
                      "Radio devices configured: 2 of 32. Decoder devices configured: 0 of 32.");
            Photograph(shown, "radio_config");

            // A decoder on the second radio.
            ChooseType(12);
            AcceptModel();
            // Adding a decoder passes through three dialogs: type, model and the radio it listens
            // to. All three answers are in place before the button is pressed. Choosing SIMHF-2 by
            // name is stored below as Radio#2, its position in the list.
            WhenShown<CDecoderConnect>([](CDecoderConnect& connect) {
                connect.m_list.SetCurSel(connect.m_list.FindStringExact(-1, "SIMHF-2"));
                Press(connect, IDOK);
            });
            Press(shown, kAddDecoder);
            // The decoder is in the third row but is called DC442-1, because decoders are numbered
            // in a list of their own.
            EXPECT_EQ(Row(shown, 2), (Texts{"DC442-1", "", "Decoder", "", "SIMHF-2", "", "DC442", ""}));
            // The new width must reach the profile through OK, where it is checked as
            // RadioSummaryColumn0.
            shown.m_summary.SetColumnWidth(0, 90);
            Press(shown, IDOK);
        }),
        IDOK);
    // Each path is a section and a key. No GPS receiver was configured, so OK must not create a
    // type for one, while CX12Installed is expected as a written 0.
    const std::pair<const char*, const char*> keys[] = {
        {"Orvane/RadiosInstalled", "2"},
        {"Orvane/ToneReadersInstalled", "1"},
        {"Radios/Radio#1", "SIMVHF-1"},
        {"Radios/Radio#2", "SIMHF-2"},
        {"ToneReaders/Reader#1", "DC442-1"},
        {"Connections/Reader#1", "Radio#2"},
        {"DC442-1/Type", "12"},
        {"SIMHF-2/Location", "ROOF"},
        {"Orvane/MinAirTime", "1000"},
        {"GPS/Type", "<absent>"},
        {"Orvane/CX12Installed", "0"},
    };
    for (const auto& [path, value] : keys) {
        // The path is cut at its first slash: Radios/Radio#1 becomes the section Radios and the
        // key Radio#1.
        std::string section(path, std::strchr(path, '/')), key(std::strchr(path, '/') + 1);
        EXPECT_EQ(Key(section.c_str(), key.c_str()), value) << path;
    }
    EXPECT_EQ(App().GetProfileIntA("Settings", "RadioSummaryColumn0", 0), 90);
    EXPECT_EQ(App().GetProfileStringA("Settings", "SIMVHFComPort", "<absent>"), "COM3");
}

TEST_F(RadioConfigTest, OkCountsTheRadiosOnEachSoundCardAndTheScanStopBoards) {
    // Two cards that capture: a built-in one and a receiver's USB codec.
    const std::string sound = home_.Root() + "/asound";
    // The two files imitate the cards and pcm lists that ALSA keeps on Linux. The number at the
    // start of each line ties them together, so 01-00 belongs to card 1, the USB codec.
    std::filesystem::create_directories(sound);
    std::ofstream(sound + "/cards") << " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n"
                                       " 1 [CODEC          ]: USB-Audio - USB AUDIO CODEC\n";
    std::ofstream(sound + "/pcm") << "00-00: ALC892 Analog : ALC892 Analog : playback 1 : capture 1\n"
                                     "01-00: USB Audio : USB Audio : playback 1 : capture 1\n";
    // The folder is set on the class and not on an object, so it would outlast this test. It has
    // to be in place before the dialog opens and is cleared again before the checks.
    CMixer::SetSoundFolder(sound);
    // The card number sits above the lowest 24 bits of the input, so 1 << 24, or 16777216, selects
    // card 1.
    const std::string onCodec = "Type=1\nAudioInput=" + std::to_string(1 << 24) + "\n";
    // Two radios use the codec and the one without an AudioInput key counts for card 0. The one
    // with -5 counts for neither, which gives 2 and 1 from four radios. Only one radio carries a
    // Signal key, against an expected DC70Installed of 1.
    WriteFile(Config({{"SIMVHF-1", onCodec},
                      {"SIMVHF-2", onCodec},
                      {"SIMHF-3", "Type=2\nAudioInput=-5\n"},
                      {"BC895-4", "Type=17\nSignal=17\n"}}));
    Run([&](CRadioConfig& shown) {
        EXPECT_NE(Row(shown, 0)[5].find("USB Audio"), std::string::npos) << Row(shown, 0)[5];
        Press(shown, IDOK);
    });
    CMixer::SetSoundFolder("");
    EXPECT_EQ(Key("AudioConnections", "Card0Radios"), "1"); // the scanner's default input
    EXPECT_EQ(Key("AudioConnections", "Card1Radios"), "2");
    // Only two cards exist, so no key may be written for a third.
    EXPECT_EQ(Key("AudioConnections", "Card2Radios"), "<absent>");
    EXPECT_EQ(Key("Orvane", "DC70Installed"), "1");
}

TEST_F(RadioConfigTest, DamagedListsReadAsFarAsTheyMakeSense) {
    struct Case {
        const char* name;
        std::string file;
        Texts names;
        Texts connections;
    };
    // The third of the four readers has the type of a radio, 2. The fourth is sound again, which
    // shows whether reading stops at the bad entry or merely skips it.
    const std::string decoders =
        "[ToneReaders]\nReader#1=DC442-1\nReader#2=DC440-2\nReader#3=SIMHF-9\n"
        "Reader#4=DC442-4\n[DC442-1]\nType=12\n[DC440-2]\nType=13\n[SIMHF-9]\nType=2\n"
        "[DC442-4]\nType=12\n[GPS]\nType=24\n";
    // Without a radio, neither the decoders nor the GPS section is shown. In the second case the
    // list ends at the third reader, so DC442-4 stays out, and Radio#x reads as no connection
    // while Radio#1 resolves to SIMVHF-1. In the third, 256 would be 0 if cut to a byte and
    // 99999999999 does not fit in 32 bits; both must read as no connection.
    const Case cases[] = {
        {"no radios: no decoders, no GPS",
         "[Orvane]\nRadiosInstalled=0\nToneReadersInstalled=2\n" + decoders,
         {},
         {}},
        {"a radio type ends the decoders; garbled connections are none",
         Config({{"SIMVHF-1", "Type=1\n"}}, "ToneReadersInstalled=4\n",
                "[Connections]\nReader#1=Radio#x\nReader#2=Radio#1\n" + decoders),
         {"SIMVHF-1", "DC442-1", "DC440-2", "GPS"},
         {"Local", "", "SIMVHF-1", "All"}},
        {"connections past the radios and none",
         Config({{"SIMVHF-1", "Type=1\n"}}, "ToneReadersInstalled=2\n",
                "[Connections]\nReader#1=Radio#256\nReader#2=Radio#99999999999\n" + decoders),
         {"SIMVHF-1", "DC442-1", "DC440-2", "GPS"},
         {"Local", "", "", "All"}},
        {"a type without a description", Config({{"ODD-1", "Type=200\n"}}), {"Radio-1"}, {"Local"}},
        {"counts beyond 32 are cut; a missing section is an unknown radio",
         "[Orvane]\nRadiosInstalled=300\n[Radios]\nRadio#1=NOWHERE\n", Texts(32, ""), Texts(32, "Local")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(c.file);
        Run([&](CRadioConfig& shown) {
            Texts names = Column(shown, 0);
            // The case with 32 names uses its lists only for their size. The empty texts are never
            // compared; instead the number of rows and the first row are checked.
            if (c.names.size() == 32) {
                EXPECT_EQ(names.size(), 32u);
                EXPECT_EQ(names.front(), "Radio-1");
                // A radio whose section is missing still takes a row. Its name is made from its
                // position and its model reads Unknown.
                EXPECT_EQ(Row(shown, 0)[6], "Unknown");
            } else {
                EXPECT_EQ(names, c.names);
                EXPECT_EQ(Column(shown, 4), c.connections);
            }
            Press(shown, IDCANCEL);
        });
    }
}

TEST_F(RadioConfigTest, AddingARadioTitlesItsAudioAndLeavesRoomForBothReceiversOfADualOne) {
    struct Case {
        int installed;
        int type;
        Texts added; // none: refused
        Texts audioTitles;
        bool tapeOutNotice;
    };
    // A dual receiver needs two of the 32 places. With 30 installed it just fits, as numbers 31
    // and 32; with 31 installed it is refused, though a single radio would still fit. The last
    // case is a single radio that brings up the notice about its recording output.
    const Case cases[] = {
        {30,
         108,
         {"PCR2500_MAIN-31", "PCR2500_SUB-32"},
         {"Audio Input Selection for Main Receiver", "Audio Settings for Sub Receiver"},
         false},
        {31, 130, {}, {}, false},
        {2, 17, {"BC895-3"}, {"Audio Input Selection for BC895-3"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        std::vector<std::pair<std::string, std::string>> radios;
        for (int n = 1; n <= c.installed; ++n)
            radios.push_back({"SIMVHF-" + std::to_string(n), "Type=1\n"});
        WriteFile(Config(radios));
        recorder_.Clear();
        Texts titles;
        Run([&](CRadioConfig& shown) {
            ChooseType(c.type);
            // A refusal comes straight after the type is chosen, so no answers are prepared for
            // the model and audio dialogs, which must not open.
            if (!c.added.empty()) {
                AcceptModel();
                AcceptAudio(&titles, int(c.audioTitles.size()));
            }
            Press(shown, kAddRadio);
            if (c.added.empty()) {
                EXPECT_EQ(
                    ItemText(shown, kCountText),
                    "A dual receiver takes two lines of the list and one is left: remove a radio first");
            }
            Texts names = Column(shown, 0);
            // Everything past the radios already installed is new. After a refusal this range is
            // empty and equals the empty list of expected names.
            EXPECT_EQ(Texts(names.begin() + c.installed, names.end()), c.added);
            for (int n = c.installed; n < int(names.size()); ++n)
                EXPECT_EQ(Row(shown, n)[5], c.type == 17 ? "None" : "Automatic");
            // A refusal has nothing to write.
            Press(shown, c.added.empty() ? IDCANCEL : IDOK);
        });
        EXPECT_EQ(titles, c.audioTitles);
        std::vector<DialogRecorder::Box> boxes = recorder_.Boxes();
        EXPECT_EQ(boxes.size(), c.tapeOutNotice ? 1u : 0u);
        if (c.tapeOutNotice && !boxes.empty()) {
            EXPECT_EQ(boxes[0].caption, "Special Notice: Recording Output Jack");
            // The mask keeps only the icon bits of the message box type, so the check does not
            // depend on which buttons the box has.
            EXPECT_EQ(boxes[0].type & 0xF0, UINT(MB_ICONWARNING));
        }
        // The condition groups as (refused or notice) ? 1 : 0, so either of them is expected to
        // beep exactly once.
        EXPECT_EQ(recorder_.MessageBeeps().size(), c.added.empty() || c.tapeOutNotice ? 1u : 0u);
        // After a refusal this is 31 + 0, the count the file began with. After the dual receiver
        // it is 30 + 2.
        EXPECT_EQ(Key("Orvane", "RadiosInstalled"), std::to_string(c.installed + c.added.size()));
        // Both lines of a dual receiver get a radio number and a section of their own, and both
        // sections carry the same type.
        for (size_t n = 0; n < c.added.size(); ++n) {
            EXPECT_EQ(Key("Radios", ("Radio#" + std::to_string(c.installed + 1 + n)).c_str()), c.added[n]);
            EXPECT_EQ(Key(c.added[n].c_str(), "Type"), std::to_string(c.type));
        }
    }
}

TEST_F(RadioConfigTest, RemovalTakesTheSubReceiverAndTheDecodersAndRenumbersTheRest) {
    // The connections are chosen so that each removal has something to take along: reader 1 hangs
    // on the first radio, reader 3 on the main receiver, and reader 2 on the last radio, whose
    // number changes.
    WriteFile(Config({{"SIMVHF-1", "Type=1\n"},
                      {"PCR2500_MAIN-2", "Type=108\n"},
                      {"PCR2500_SUB-3", "Type=108\n"},
                      {"SIMHF-4", "Type=2\n"}},
                     "ToneReadersInstalled=3\n",
                     "[ToneReaders]\nReader#1=DC442-1\nReader#2=DC440-2\n"
                     "Reader#3=DC442-3\n[DC442-1]\nType=12\n[DC440-2]\nType=13\n[DC442-3]\nType=12\n"
                     "[Connections]\nReader#1=Radio#1\nReader#2=Radio#4\nReader#3=Radio#2\n"));
    Run([&](CRadioConfig& shown) {
        struct Step {
            int row;
            int answer;
            Texts names;
            Texts connections;
        };
        // The steps share one dialog, so each begins with what the last one left. Removing the
        // main receiver takes its sub receiver and DC442-3 with it; SIMHF-4 moves up to SIMHF-2,
        // and DC440-2 stays connected to it under the new name. Removing the first radio then
        // takes DC442-1, and the two that remain both become number 1.
        const Step steps[] = {
            {1,
             IDCANCEL,
             {"SIMVHF-1", "PCR2500_MAIN-2", "PCR2500_SUB-3", "SIMHF-4", "DC442-1", "DC440-2", "DC442-3"},
             {"Local", "Local", "Local", "Local", "SIMVHF-1", "SIMHF-4", "PCR2500_MAIN-2"}},
            {1,
             IDOK,
             {"SIMVHF-1", "SIMHF-2", "DC442-1", "DC440-2"},
             {"Local", "Local", "SIMVHF-1", "SIMHF-2"}},
            {0, IDOK, {"SIMHF-1", "DC440-1"}, {"Local", "SIMHF-1"}},
        };
        for (const Step& step : steps) {
            recorder_.Clear();
            // The answer is queued afresh for each step, because the removal asks for confirmation
            // while the button is being pressed.
            recorder_.ScriptAnswer(step.answer);
            Select(shown, step.row);
            Press(shown, kRemove);
            ASSERT_EQ(recorder_.Boxes().size(), 1u);
            EXPECT_EQ(recorder_.Boxes()[0].caption, "Confirm Device Removal");
            EXPECT_NE(recorder_.Boxes()[0].text.find(step.row ? "PCR2500_MAIN-2" : "SIMVHF-1"),
                      std::string::npos);
            EXPECT_EQ(Column(shown, 0), step.names);
            EXPECT_EQ(Column(shown, 4), step.connections);
        }
        Press(shown, IDOK);
    });
    const std::pair<const char*, const char*> keys[] = {{"RadiosInstalled", "1"},
                                                        {"ToneReadersInstalled", "1"}};
    for (const auto& [key, value] : keys)
        EXPECT_EQ(Key("Orvane", key), value);
    EXPECT_EQ(Key("Radios", "Radio#1"), "SIMHF-1");
    // Writing fewer devices than before must also delete the entries beyond the new count, not
    // only overwrite the first ones.
    EXPECT_EQ(Key("Radios", "Radio#2"), "<absent>");
    EXPECT_EQ(Key("SIMHF-1", "Type"), "2");
    EXPECT_EQ(Key("ToneReaders", "Reader#1"), "DC440-1");
    EXPECT_EQ(Key("DC440-1", "Type"), "13");
    // The decoder was stored as connected to Radio#4. The link follows the radio through both
    // removals and ends as Radio#1.
    EXPECT_EQ(Key("Connections", "Reader#1"), "Radio#1");
    EXPECT_EQ(Key("Connections", "Reader#2"), "<absent>");
}

TEST_F(RadioConfigTest, TheConnectionColumnJoinsDialUpAndScoutAndScoutIsWrittenAtOnce) {
    WriteFile(Config({{"SIMVHF-1", "Type=1\nConnectType=1\n"},
                      {"SIMVHF-2", "Type=1\nConnectType=5\n"},
                      {"SIMVHF-3", "Type=1\n"}},
                     "ToneReadersInstalled=1\n",
                     "[Scout]\nRadio=SIMVHF-1\n[ToneReaders]\nReader#1=DC442-1\n[DC442-1]\nType=12\n"));
    Run([&](CRadioConfig& shown) {
        // Scout is joined to a dial-up connection with a comma but takes the place of Local, as
        // the third row shows once it becomes the scout. A decoder without a stored connection
        // shows nothing.
        EXPECT_EQ(Column(shown, 4), (Texts{"Dial Up, Scout", "Net Dial Up", "Local", ""}));
        Select(shown, 2);
        shown.SendMessage(WM_COMMAND, MAKEWPARAM(kScout, 0), 0);
        // The key is read while the dialog is still open, and the test ends with Cancel: this
        // setting does not wait for OK.
        EXPECT_EQ(Key("Scout", "Radio"), "SIMVHF-3");
        // Only one radio scouts at a time, so naming the third one takes the mark from the first.
        EXPECT_EQ(Column(shown, 4), (Texts{"Dial Up", "Net Dial Up", "Scout", ""}));
        // Only a radio can scout, or has audio settings and window settings to reset.
        recorder_.Clear();
        // Row 3 is the decoder. Each of the three buttons must refuse it with its own reason, one
        // beep and no message box, and the scout must stay as it was.
        Select(shown, 3);
        const struct {
            UINT button;
            const char* reason;
        } radioOnly[] = {{kScout, "Scout serves radios alone: choose a radio in the list"},
                         {kAudio, "Audio Settings serves radios alone: choose a radio in the list"},
                         {kReset, "Reset Radio Settings serves radios alone: choose a radio in the list"}};
        for (const auto& c : radioOnly) {
            shown.SendMessage(WM_COMMAND, MAKEWPARAM(c.button, 0), 0);
            EXPECT_EQ(ItemText(shown, kCountText), c.reason);
        }
        EXPECT_EQ(recorder_.MessageBeeps(), std::vector<UINT>(3, MB_ICONINFORMATION));
        EXPECT_TRUE(recorder_.Boxes().empty());
        EXPECT_EQ(Key("Scout", "Radio"), "SIMVHF-3");
        Press(shown, IDCANCEL);
    });
}

TEST_F(RadioConfigTest, OneGpsReceiverAndARemovedOneStaysRemoved) {
    WriteFile(Config({{"SIMVHF-1", "Type=1\n"}}, "", "[GPS]\nType=24\nPortName=COM2\n"));
    Run([&](CRadioConfig& shown) {
        EXPECT_EQ(Row(shown, 1), (Texts{"GPS", "", "GPS", "COM2", "All", "", "GPS Receiver", ""}));
        recorder_.Clear();
        // No answer is prepared for the model dialog, since the second receiver is to be refused
        // as soon as its type is chosen.
        ChooseType(24);
        Press(shown, kAddDecoder);
        EXPECT_EQ(recorder_.MessageBeeps(), std::vector<UINT>{MB_ICONINFORMATION});
        EXPECT_EQ(ItemText(shown, kCountText), "A GPS receiver is configured already: remove it first");
        EXPECT_EQ(shown.m_summary.GetItemCount(), 2);

        recorder_.ScriptAnswer(IDOK);
        Select(shown, 1);
        Press(shown, kRemove);
        EXPECT_EQ(Column(shown, 0), Texts{"SIMVHF-1"});
        Press(shown, IDOK);
    });
    // The removal is stored as type 0. The second run reads the file again and must take that 0 as
    // no receiver, or the removed one would come back.
    EXPECT_EQ(Key("GPS", "Type"), "0");
    Run([&](CRadioConfig& shown) {
        EXPECT_EQ(Column(shown, 0), Texts{"SIMVHF-1"});
        // A new one takes the free place under the section's name.
        ChooseType(24);
        AcceptModel();
        Press(shown, kAddDecoder);
        EXPECT_EQ(Column(shown, 0), (Texts{"SIMVHF-1", "GPS"}));
        Press(shown, IDOK);
    });
    EXPECT_EQ(Key("GPS", "Type"), "24");
}

TEST_F(RadioConfigTest, CancelLeavesTheFileAsItWas) {
    WriteFile(SampleConfigurationText());
    const std::string before = ReadFile();
    recorder_.ScriptAnswer(IDOK);
    Texts titles;
    EXPECT_EQ(Run([&](CRadioConfig& shown) {
                  ChooseType(5);
                  AcceptModel();
                  AcceptAudio(&titles, 1);
                  Press(shown, kAddRadio);
                  Select(shown, 0);
                  Press(shown, kRemove);
                  // The new radio first became R7000-3 behind the sample's two. Removing SIMVHF-1
                  // moved both remaining radios up by one, giving SIMHF-1 and R7000-2.
                  EXPECT_EQ(Column(shown, 0), (Texts{"SIMHF-1", "R7000-2"}));
                  Press(shown, IDCANCEL);
              }),
              IDCANCEL);
    // An addition, a removal and a renumbering all took place in the list, so an unchanged file
    // shows that the dialog works on copies until OK.
    EXPECT_EQ(ReadFile(), before);
}

TEST_F(RadioConfigTest, SettingsAndAudioChangeOnlyARadioAndOnlyOnOk) {
    WriteFile(SampleConfigurationText());
    Run([&](CRadioConfig& shown) {
        struct Case {
            UINT button; // 0: a double click
            int answer;
            const char* location;
            const char* role;
        };
        // The rows build on one another in the same dialog. MAST is replaced by ROOF through the
        // double click, and the audio rows expect ROOF to stay. The role chosen and then cancelled
        // must remain 1; only the last row, ended with OK, makes it 2.
        const Case cases[] = {
            {kSettings, IDCANCEL, "", "1"},  {kSettings, IDOK, "MAST", "1"}, {0, IDOK, "ROOF", "1"},
            {kAudio, IDCANCEL, "ROOF", "1"}, {kAudio, IDOK, "ROOF", "2"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.location);
            Select(shown, 0);
            if (c.button == kAudio) {
                WhenShown<CAudioSelect>([&](CAudioSelect& audio) {
                    EXPECT_EQ(std::string(audio.m_title), "Audio Settings for SIMVHF-1");
                    audio.m_roleList.SetCurSel(2);
                    // Setting the selection from code sends no notification, so the change is
                    // announced by hand, as a user's choice would do.
                    Notify(audio, 10168, CBN_SELCHANGE);
                    Press(audio, c.answer);
                });
                Press(shown, kAudio);
            } else {
                WhenShown<CDeviceConfig>([&](CDeviceConfig& model) {
                    model.SetDlgItemText(10014, c.location);
                    Press(model, c.answer);
                });
                if (c.button) {
                    Press(shown, c.button);
                } else {
                    // This is the message the list sends to its parent for a double click.
                    // SendMessage returns only when it has been handled, so the header can live on
                    // the stack.
                    NMHDR header{shown.m_summary.m_hWnd, kList, NM_DBLCLK};
                    shown.SendMessage(WM_NOTIFY, kList, LPARAM(&header));
                }
            }
            EXPECT_EQ(Row(shown, 0)[1], c.location);
            // The role is read from the dialog's working copy of the radio, because none of the
            // columns shows it.
            EXPECT_EQ(std::to_string(ByValue(shown.m_radios[0].AudioDSPRole)), c.role);
        }
        // A button without a selection changes nothing and says why under the list.
        recorder_.Clear();
        Select(shown, -1);
        for (UINT button : {kAudio, kReset, kSettings, kRemove}) {
            // Emptying the text first makes sure that each button writes the reason itself;
            // otherwise the one from the button before would pass the check.
            shown.SetDlgItemText(int(kCountText), "");
            Press(shown, button);
            EXPECT_EQ(ItemText(shown, kCountText), "Choose a device in the list first") << button;
        }
        EXPECT_EQ(recorder_.MessageBeeps(), std::vector<UINT>(4, MB_ICONINFORMATION));
        EXPECT_TRUE(recorder_.Boxes().empty());
        Press(shown, IDCANCEL);
    });
}

TEST_F(RadioConfigTest, ResetForgetsOnlyThatRadiosWindowSettings) {
    const std::string station = App().WorkstationName();
    struct Case {
        const char* location;
        int answer;
        Texts gone;
        Texts kept;
    };
    // A section belongs to the radio if it is named after the workstation and location, or after
    // the device, whatever the case, either alone or followed by an underscore and more. MASTHEAD
    // and SIMVHF-10 merely begin alike and must stay. With an empty location the workstation's
    // prefix would fit every radio there, so only the device's name may count. The last case
    // answers NO and must lose nothing.
    const Case cases[] = {
        {"MAST",
         IDYES,
         {station + "_MAST", station + "_MAST_Scope", "SIMVHF-1", "simvhf-1_Spectrum"},
         {station + "_MASTHEAD", "SIMVHF-10_Spectrum", station + "_ROOF", "SIMHF-2"}},
        {"", IDYES, {"SIMVHF-1_Spectrum"}, {station + "_Scope", station + "_", "SIMVHF-10"}},
        {"MAST", IDNO, {}, {station + "_MAST", "SIMVHF-1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        WriteFile(SampleConfigurationText());
        WritePrivateProfileStringA("SIMVHF-1", "Location", c.location, File());
        // Both lists are written anew for each case, because an earlier one may have erased the
        // same section: SIMVHF-1 is removed in the first case and must be there to survive the
        // third.
        for (const Texts* list : {&c.gone, &c.kept})
            for (const std::string& section : *list)
                App().WriteProfileStringA(section.c_str(), "Width", "1");
        const std::string before = ReadFile();
        recorder_.Clear();
        recorder_.ScriptAnswer(c.answer);
        // The dialog is left with Cancel, yet the sections must be gone: the reset acts on the
        // profile at once. The configuration file is compared afterwards to show that it was not
        // touched.
        Run([&](CRadioConfig& shown) {
            Select(shown, 0);
            Press(shown, kReset);
            Press(shown, IDCANCEL);
        });
        ASSERT_EQ(recorder_.Boxes().size(), 1u);
        EXPECT_EQ(recorder_.Boxes()[0].caption, "Confirm Device Settings Reset");
        // With an empty location the text has two spaces before the bracket, one from each fixed
        // part.
        EXPECT_EQ(recorder_.Boxes()[0].text,
                  std::string("Please confirm that you wish to reset settings for this device: ") +
                      c.location + " (SIMVHF-1). Press YES to reset or NO to abort.");
        for (const std::string& section : c.gone)
            EXPECT_EQ(App().GetProfileStringA(section.c_str(), "Width", "<gone>"), "<gone>") << section;
        for (const std::string& section : c.kept)
            EXPECT_EQ(App().GetProfileStringA(section.c_str(), "Width", "<gone>"), "1") << section;
        EXPECT_EQ(ReadFile(), before);
    }
}

} // namespace
