// The global device configuration: loading the device lists, their numbers and tags, what OK
// writes back, adding and removing devices with what follows from it, and the reset of a
// radio's window settings.
#include "dialogs_test_support.h"

#include "engine/audio_select.h"
#include "engine/config/dialogs/dialog_ids.h"
#include "engine/decoder_connect.h"
#include "engine/device_config.h"
#include "engine/device_select.h"
#include "engine/global_radio_config.h"
#include "engine/scan_records.h"

// The mixer before the descriptor: the descriptor header's field accessor would hide a type
// that the mixer's recording layout names.
#include "dravik/mixer.h"

#include "dravik/device_descriptor.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Grid = CGlobalRadioGrid;
using namespace config_dialogs;

// Type numbers as a device section's Type key stores them. The tests use them both to write files
// and to compare records, so kGps is the same 24 that is read back as text after a save.
constexpr int kAr8200 = 36, kDc442 = 12, kDfLink = 33, kPcr2500 = 108, kGps = 24, kMatrix = 65;
// A type for which no model name is found, so a radio of this type without a location is tagged
// "Radio-" and its number.
constexpr int kUndescribed = 22;

// The length is bounded by the field size because a record's text may fill its field without
// leaving room for a terminator.
std::string FieldText(const char* field, size_t size) {
    return std::string(field, strnlen(field, size));
}
std::string TagOf(const device& record) {
    return FieldText(record.radio_name, sizeof record.radio_name);
}
std::string LocationOf(const device& record) {
    return FieldText(record.Location, sizeof record.Location);
}

// A device section.
std::string Section(const std::string& name, int type, int connect = 0, const std::string& location = "") {
    // Location comes last and ends with a line break, so a test can append further keys to the
    // same section, as the sound card test does with AudioInput.
    return "[" + name + "]\nType=" + std::to_string(type) + "\nConnectType=" + std::to_string(connect) +
           "\nLocation=" + location + "\n";
}

// A list section "[Radios]" with "Radio#1=A" ... from names.
std::string List(const char* section, const char* key, const std::vector<std::string>& names) {
    // Names count from 0 in the vector and from 1 in the file, so {"A", "B"} gives Radio#1=A and
    // Radio#2=B. Passing fewer names than the count in "[Orvane]" leaves the last keys absent,
    // which one test uses on purpose.
    std::string text = std::string("[") + section + "]\n";
    for (size_t i = 0; i < names.size(); ++i)
        text += key + std::to_string(i + 1) + "=" + names[i] + "\n";
    return text;
}

// The three counts tell the dialog how much of the lists to load. PortMask=1 offers COM1 alone, so
// the port list does not depend on the ports of the machine running the test.
std::string Counts(int radios, int readers = 0, int aux = 0) {
    return "[Orvane]\nRadiosInstalled=" + std::to_string(radios) +
           "\nToneReadersInstalled=" + std::to_string(readers) +
           "\nAuxiliaryDevicesInstalled=" + std::to_string(aux) + "\nPortMask=1\n";
}

// Each test writes a configuration file, opens the real dialog on it and acts on its records, grid
// and buttons. The expected results are then read from the records while the dialog is open, or
// from the file after OK.
class GlobalRadioConfigTest : public DialogsTest {
protected:
    // With the setting stored as 0, loading a dual receiver does not ask the mute question, so
    // tests about pairs see no extra message box. The test of that question deletes the value
    // again.
    GlobalRadioConfigTest() { CScanApp::GetScanApp()->WriteProfileInt("Settings", "MuteWhenNotActive", 0); }

    // Opens the dialog on the file, runs `act` on it, then cancels unless `act` ended it.
    INT_PTR Open(const std::function<void(CGlobalRadioConfig&)>& act) {
        // The dialog is held by the fixture and not by this call, so it outlives Open. A second
        // Open builds its dialog from the file as it is then, which is how the tests check a
        // reload.
        dialog_ = std::make_unique<CGlobalRadioConfig>(File());
        return RunActing(*dialog_, act);
    }
    // Removes the device of `row` after selecting the row by its number; `answer` confirms.
    void Remove(CGlobalRadioConfig& shown, long row, int answer = IDYES) {
        // Column -1 is the row heading. Clicking it selects the whole row, and the remove button
        // refuses anything less.
        shown.m_grid.OnSH_LClicked(-1, row, 1, nullptr, nullptr, FALSE);
        // The answer has to be scripted before the press, because the question is asked and
        // answered while Press is still running.
        recorder_.ScriptAnswer(answer);
        Press(shown, IDC_GLOBAL_REMOVE);
    }
    // Reads the rows from the top. They come in a fixed order without gaps: radios, tone readers,
    // auxiliary devices, then the single devices, so with 3 radios and 3 readers the first
    // auxiliary device is row 6.
    std::vector<std::string> Column(CGlobalRadioConfig& shown, int col, int rows) {
        std::vector<std::string> texts;
        for (long row = 0; row < rows; ++row)
            texts.push_back(shown.m_grid.QuickGetText(col, row));
        return texts;
    }
    // Counts over everything recorded so far, so a later check in the same test must expect the
    // running total and not just the newest box.
    int BoxesCaptioned(const std::string& caption) {
        int n = 0;
        for (const auto& box : recorder_.Boxes())
            n += box.caption == caption;
        return n;
    }
    // The device-type chooser answers `type` (as if chosen from its list).
    static void ChooseType(int type, std::function<void()> next = {}) {
        // `next` runs before the chooser ends, so that the handler for the dialog that follows is
        // already waiting when that dialog opens.
        WhenShown<CDeviceSelect>([type, next](CDeviceSelect& select) {
            if (next) next();
            select.m_type = BYTE(type);
            select.EndDialog(IDOK);
        });
    }

    // Owned here so that the dialog stays alive until the next Open replaces it or the test ends.
    std::unique_ptr<CGlobalRadioConfig> dialog_;
};

TEST_F(GlobalRadioConfigTest, NoRadiosInstalledLoadsNothingAndSavesEmptyLists) {
    // The file lists a tone reader, its connection and a GPS receiver, but no radio. Without a
    // radio none of them is loaded, whatever their own counts and sections say.
    WriteFile(Counts(0, 1) + List("ToneReaders", "Reader#", {"DC442-1"}) +
              List("Connections", "Reader#", {"Radio#1"}) + Section("DC442-1", kDc442) +
              Section("GPS", kGps));
    Open([&](CGlobalRadioConfig& shown) {
        EXPECT_EQ(shown.m_readerCount, 0);
        EXPECT_EQ(ByValue(shown.m_gps.Type), 0);
        EXPECT_EQ(shown.m_grid.QuickGetText(Grid::kId, 0), "");
        Press(shown, IDOK);
    });
    // OK writes the counts as they are in memory, so the reader count goes from 1 to 0, and the
    // list keys that no longer have a device are deleted.
    for (const char* count : {"RadiosInstalled", "ToneReadersInstalled", "AuxiliaryDevicesInstalled"})
        EXPECT_EQ(Key("Orvane", count), "0") << count;
    EXPECT_EQ(Key("ToneReaders", "Reader#1"), "<absent>");
    EXPECT_EQ(Key("Connections", "Reader#1"), "<absent>");
    // What was never loaded is not taken away.
    EXPECT_EQ(Key("GPS", "Type"), "24");
}

TEST_F(GlobalRadioConfigTest, ComPortListFollowsThePortMask) {
    // Bit n-1 of the mask stands for COMn: 5 is binary 101, so COM1 and COM3 are listed. A mask of
    // 0 is a real answer that lists nothing; it is not treated like a missing mask.
    const struct {
        const char* file;
        const char* listed;
    } cases[] = {
        {"[Orvane]\nPortMask=5\n", "COM1\nCOM3\n"},
        {"[Orvane]\nPortMask=0\n", ""},
        // Without the mask the ports present now: COM2's device exists, COM4's does not.
        {"[Ports]\nCOM2=/dev/null\nCOM4=/nonexistent/tty\n", "COM2\n"},
    };
    // The dialog is built but not opened here, so both the port list and the title must be ready
    // when the constructor returns.
    for (const auto& c : cases) {
        WriteFile(c.file);
        auto dialog = std::make_unique<CGlobalRadioConfig>(File());
        EXPECT_EQ(dialog->m_grid.m_comPorts, c.listed) << c.file;
        EXPECT_EQ(dialog->m_title, CScanApp::GetScanApp()->ProductName() + " Device Configuration");
    }
}

TEST_F(GlobalRadioConfigTest, TheStartUpEnumerationWritesTheMaskOfThePortsItEntered) {
    // The mask starts at -1, a value the enumeration has to replace with the real one.
    WriteFile("[Orvane]\nPortMask=-1\n");
    CGlobalRadioConfig::EnumerateLocalComPorts();
    const std::string mask = Key("Orvane", "PortMask");
    // This has to stop the test, because std::stoul accepts a minus sign and would turn "-1" into
    // a number with all bits set, making the comparisons below meaningless.
    ASSERT_NE(mask, "-1");
    // Whatever this machine has: a fresh map names exactly the ports of the mask.
    for (int n = 1; n <= 32; ++n)
        EXPECT_EQ((std::stoul(mask) >> (n - 1)) & 1u,
                  Key("Ports", ("COM" + std::to_string(n)).c_str()) != "<absent>")
            << n;
}

TEST_F(GlobalRadioConfigTest, NetworkedRadiosAreNumberedFirstAndReloadFirst) {
    // The local radio is listed first on purpose, so that the order of the file and the order of
    // the numbers disagree.
    WriteFile(Counts(2) + List("Radios", "Radio#", {"LOCAL", "REMOTE"}) + Section("LOCAL", kAr8200, 0) +
              Section("REMOTE", kAr8200, 2));
    Open([&](CGlobalRadioConfig& shown) {
        // Tagging changes the numbers but not the positions: the first record keeps its place and
        // gets number 2, while the networked one behind it gets number 1 and the "@" mark.
        EXPECT_EQ(TagOf(shown.m_radios[0]), "AR8200-2");
        EXPECT_EQ(TagOf(shown.m_radios[1]), "@AR8200-1");
        EXPECT_EQ(Column(shown, Grid::kId, 2), (std::vector<std::string>{"AR8200-2", "@AR8200-1"}));
        Press(shown, IDOK);
    });
    // The save places each radio by the number in its tag and not by its position in memory, so
    // the networked radio moves to Radio#1.
    EXPECT_EQ(Key("Radios", "Radio#1"), "@AR8200-1");
    EXPECT_EQ(Key("Radios", "Radio#2"), "AR8200-2");
    EXPECT_EQ(Key("@AR8200-1", "ConnectType"), "2");
    // On reload the records come in the saved order, so position and number agree again: record 0
    // has list number 1.
    Open([&](CGlobalRadioConfig& shown) {
        EXPECT_EQ(ByValue(shown.m_radios[0].ConnectType), 2);
        EXPECT_EQ(TagOf(shown.m_radios[0]), "@AR8200-1");
        EXPECT_EQ(CGlobalRadioConfig::ListNumber(shown.m_radios[0]), 1);
    });
}

TEST_F(GlobalRadioConfigTest, TagsComeFromLocationModelOrNumber) {
    // The radios cover the sources of a tag in turn: a location on a networked radio, a model
    // name, neither of the two, and a location too long for a tag.
    WriteFile(Counts(4) + List("Radios", "Radio#", {"A", "B", "C", "D"}) +
              Section("A", kAr8200, 2, "north site-2") + Section("B", kAr8200) + Section("C", kUndescribed) +
              Section("D", kAr8200, 0, "abcdefghij-lmnopqrst"));
    Open([&](CGlobalRadioConfig& shown) {
        // In a tag the location is put in capitals, spaces are dropped and hyphens become
        // underscores, so "north site-2" gives NORTHSITE_2. The text is cut at 16 characters: the
        // 20 of "abcdefghij-lmnopqrst" end at ABCDEFGHIJ_LMNOP, and the number follows the one
        // hyphen left.
        const char* expected[] = {"@NORTHSITE_2-1", "AR8200-2", "Radio-3", "ABCDEFGHIJ_LMNOP-4"};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(TagOf(shown.m_radios[i]), expected[i]) << i;
        // The location itself is the operator's.
        EXPECT_EQ(LocationOf(shown.m_radios[0]), "north site-2");
    });
}

TEST_F(GlobalRadioConfigTest, ADualReceiverPairKeepsItsTagsOverRetags) {
    // Two records of the dual receiver type standing together form a pair. Both start with the
    // same location, and the dialog tells them apart by adding _MAIN and _SUB.
    WriteFile(Counts(2) + List("Radios", "Radio#", {"P1", "P2"}) + Section("P1", kPcr2500, 0, "Roof") +
              Section("P2", kPcr2500, 0, "Roof"));
    Open([&](CGlobalRadioConfig& shown) {
        // The second pass checks the records after another ReTag. The suffix is stored in the
        // location itself, so tagging again must recognise it and not build ROOF_MAIN_MAIN.
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_EQ(TagOf(shown.m_radios[0]), "ROOF_MAIN-1");
            EXPECT_EQ(TagOf(shown.m_radios[1]), "ROOF_SUB-2");
            EXPECT_EQ(LocationOf(shown.m_radios[0]), "ROOF_MAIN");
            EXPECT_EQ(LocationOf(shown.m_radios[1]), "ROOF_SUB");
            // Option3 set to 1 marks the second record of the pair as the sub receiver.
            EXPECT_EQ(ByValue(shown.m_radios[1].Option3), 1);
            shown.ReTag();
        }
    });
    // The stored mute setting of 0 from the fixture keeps the pair from raising its question.
    EXPECT_TRUE(recorder_.Boxes().empty());
}

TEST_F(GlobalRadioConfigTest, TheMuteQuestionReturnsUntilAnsweredYes) {
    CScanApp* app = CScanApp::GetScanApp();
    // Writing a null value deletes the key, which undoes the 0 of the fixture; with that 0 in
    // place the question would not be asked.
    app->WriteProfileStringA("Settings", "MuteWhenNotActive", nullptr);
    // The running flag is set as well, so that the check at the end can see the Yes answer change
    // both the stored setting and the live one.
    app->m_muteWhenNotActive = TRUE;
    WriteFile(Counts(2) + List("Radios", "Radio#", {"P1", "P2"}) + Section("P1", kPcr2500) +
              Section("P2", kPcr2500));
    // Scripted before opening, because loading the pair tags it and so already asks the question.
    recorder_.ScriptAnswer(IDNO);
    Open([&](CGlobalRadioConfig& shown) {
        // One box for the pair, not one for each of its two receivers.
        EXPECT_EQ(BoxesCaptioned("Audio Mute Setting with PCR-2500"), 1);
        recorder_.ScriptAnswer(IDYES);
        shown.ReTag();
        EXPECT_EQ(BoxesCaptioned("Audio Mute Setting with PCR-2500"), 2);
        // After Yes the setting is stored, so a further tagging must leave the count at 2.
        shown.ReTag();
        EXPECT_EQ(BoxesCaptioned("Audio Mute Setting with PCR-2500"), 2);
    });
    // The default of 1 makes a missing key fail here; the 0 must really have been written.
    EXPECT_EQ(app->GetProfileIntA("Settings", "MuteWhenNotActive", 1), 0);
    EXPECT_FALSE(app->m_muteWhenNotActive);
    // Each of the two questions beeps once, and the third tagging adds no beep.
    EXPECT_EQ(recorder_.MessageBeeps(), (std::vector<UINT>{MB_ICONINFORMATION, MB_ICONINFORMATION}));
}

// Three radios; readers on each, auxiliary devices on the second and third.
std::string ThreeRadiosWithDevices() {
    // D1, D2 and D3 are connected to radios 1, 2 and 3, and X1 and X2 to radios 2 and 3. Removing
    // the middle radio therefore meets the three cases at once: a device that goes with it, one
    // that loses its connection, and ones whose radio moves up.
    return Counts(3, 3, 2) + List("Radios", "Radio#", {"R1", "R2", "R3"}) + Section("R1", kAr8200) +
           Section("R2", kAr8200) + Section("R3", kAr8200) +
           List("ToneReaders", "Reader#", {"D1", "D2", "D3"}) +
           List("Connections", "Reader#", {"Radio#1", "Radio#2", "Radio#3"}) + Section("D1", kDc442) +
           Section("D2", kDc442) + Section("D3", kDc442) + List("AuxiliaryDevices", "AuxDev#", {"X1", "X2"}) +
           List("AuxiliaryDeviceConnections", "AuxDev#", {"Radio#2", "Radio#3"}) + Section("X1", kDfLink) +
           Section("X2", kDfLink);
}

TEST_F(GlobalRadioConfigTest, RemovingARadioTakesItsReadersAndUnconnectsItsDevices) {
    WriteFile(ThreeRadiosWithDevices());
    Open([&](CGlobalRadioConfig& shown) {
        // Rows 0 to 2 are the radios, 3 to 5 the readers and 6 and 7 the auxiliary devices. The
        // first three show "None" because a radio has no affiliation of its own here.
        EXPECT_EQ(Column(shown, Grid::kAffil, 8),
                  (std::vector<std::string>{"None", "None", "None", "AR8200-1", "AR8200-2", "AR8200-3",
                                            "AR8200-2", "AR8200-3"}));
        // Refusals: no row selected; a cell selected, not a row; the question answered No.
        Press(shown, IDC_GLOBAL_REMOVE);
        // Selects the one cell in column 0 of row 1. That is not a whole row, so the button
        // refuses it like an empty selection.
        shown.m_grid.SelectRange(0, 1, 0, 1);
        Press(shown, IDC_GLOBAL_REMOVE);
        Remove(shown, 1, IDNO);
        // Two beeps for the two refused presses. Answering No is a normal end of the question and
        // adds none.
        EXPECT_EQ(recorder_.MessageBeeps().size(), 2u);
        EXPECT_EQ(shown.m_radioCount, 3);
        EXPECT_EQ(shown.m_changed, 0);

        // Row 1 is the second radio, the one with both a reader and an auxiliary device connected.
        Remove(shown, 1);
        EXPECT_EQ(recorder_.Boxes().back().text, "Please confirm that you wish to remove this device: "
                                                 "AR8200-2. Press YES to delete or NO to abort.");
        EXPECT_EQ(shown.m_changed, 1);
        EXPECT_EQ(shown.m_radioCount, 2);
        EXPECT_EQ(shown.m_readerCount, 2);
        // These are positions in the radio list, counted from 0. The reader of the removed radio
        // is gone, and the one that pointed to radio 2 now points to 1 because that radio moved
        // up.
        EXPECT_EQ(std::vector<int>(shown.m_readerRadio, shown.m_readerRadio + 2), (std::vector<int>{0, 1}));
        EXPECT_EQ(shown.m_auxCount, 2);
        // Auxiliary devices are kept, unlike readers. The one on the removed radio gets 255, which
        // means no radio, and the other goes from 2 to 1.
        EXPECT_EQ(std::vector<int>(shown.m_auxRadio, shown.m_auxRadio + 2), (std::vector<int>{255, 1}));
        // Three rows fewer would mean a lost device: one radio and one reader leave, so the 8 rows
        // become 6.
        EXPECT_EQ(Column(shown, Grid::kAffil, 6),
                  (std::vector<std::string>{"None", "None", "AR8200-1", "AR8200-2", "None", "AR8200-2"}));
        Press(shown, IDOK);
    });
    // The file counts radios from 1, so the stored position plus one is written: 255 for no radio
    // becomes Radio#256, and 1 becomes Radio#2.
    EXPECT_EQ(Key("AuxiliaryDeviceConnections", "AuxDev#1"), "Radio#256");
    EXPECT_EQ(Key("AuxiliaryDeviceConnections", "AuxDev#2"), "Radio#2");
    EXPECT_EQ(Key("Connections", "Reader#2"), "Radio#2");
    // The list had three readers when it was loaded, so the save must also delete the key of the
    // third.
    EXPECT_EQ(Key("Connections", "Reader#3"), "<absent>");
}

TEST_F(GlobalRadioConfigTest, RemovingEitherReceiverOfAPairRemovesBoth) {
    // Two pairs of the same type stand next to each other, so removal has to find the right
    // partner and leave the neighbouring pair whole.
    WriteFile(Counts(4) + List("Radios", "Radio#", {"P1", "P2", "Q1", "Q2"}) + Section("P1", kPcr2500) +
              Section("P2", kPcr2500) + Section("Q1", kPcr2500) + Section("Q2", kPcr2500));
    Open([&](CGlobalRadioConfig& shown) {
        Remove(shown, 1); // the first pair's sub receiver
        ASSERT_EQ(shown.m_radioCount, 2);
        // The second pair moves up and is tagged again as 1 and 2, still as main and sub.
        EXPECT_EQ(Column(shown, Grid::kId, 2), (std::vector<std::string>{"PCR2500_MAIN-1", "PCR2500_SUB-2"}));
        // This time the main receiver is the one selected, and its sub receiver must go with it.
        Remove(shown, 0);
        EXPECT_EQ(shown.m_radioCount, 0);
    });
}

TEST_F(GlobalRadioConfigTest, ReadersAndDevicesOfEveryConnectionKindAreNumbered) {
    // The connect types of the readers are 4, 5 and 3, and those of the auxiliary devices 4 and 5.
    // "Connections" names radio 9 where there is one radio, and has no entry for the third reader.
    WriteFile(Counts(1, 3, 2) + List("Radios", "Radio#", {"R1"}) + Section("R1", kAr8200) +
              List("ToneReaders", "Reader#", {"D1", "D2", "D3"}) +
              List("Connections", "Reader#", {"Radio#1", "Radio#9"}) + Section("D1", kDc442, 4) +
              Section("D2", kDc442, 5) + Section("D3", kDc442, 3) +
              List("AuxiliaryDevices", "AuxDev#", {"X1", "X2"}) + Section("X1", kDfLink, 4) +
              Section("X2", kDfLink, 5));
    Open([&](CGlobalRadioConfig& shown) {
        // Types 3 and 5 count as networked and type 4 does not. D2 and D3 therefore take numbers 1
        // and 2 with the "@" mark, and D1 gets 3 although it is first in memory. Readers and
        // auxiliary devices are numbered separately.
        EXPECT_EQ(Column(shown, Grid::kId, 6),
                  (std::vector<std::string>{"AR8200-1", "DC442-3", "@DC442-1", "@DC442-2", "DFLINK-2",
                                            "@DFLINK-1"}));
        // A "Connections" number beyond the list and a missing key both mean none.
        EXPECT_EQ(Column(shown, Grid::kAffil, 4),
                  (std::vector<std::string>{"None", "AR8200-1", "None", "None"}));
        EXPECT_EQ(Column(shown, Grid::kAudio, 6)[5], "N/A");
        Press(shown, IDOK);
    });
    // Numbers start at 1, so a key ending in "#0" would mean a device that was saved without
    // having been given a number.
    EXPECT_EQ(ReadFile().find("#0="), std::string::npos);
    // The keys follow the new numbers: D1 is reader 3, so its connection to radio 1 is saved under
    // Reader#3. The names of these devices are saved without the "@" that their tags show in the
    // grid.
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } saved[] = {
        {"ToneReaders", "Reader#1", "DC442-1"},
        {"ToneReaders", "Reader#3", "DC442-3"},
        {"Connections", "Reader#3", "Radio#1"},
        {"Connections", "Reader#1", "Radio#256"},
        {"Connections", "Reader#2", "Radio#256"},
        {"AuxiliaryDevices", "AuxDev#2", "DFLINK-2"},
        {"AuxiliaryDeviceConnections", "AuxDev#1", "Radio#256"},
        {"DC442-3", "ConnectType", "4"},
        {"DFLINK-1", "ConnectType", "5"},
        {"Orvane", "AuxiliaryDevicesInstalled", "2"},
    };
    for (const auto& s : saved)
        EXPECT_EQ(Key(s.section, s.key), s.value) << s.section << " " << s.key;
    // The value is taken from a descriptor of the reader's type rather than written out, so the
    // test holds whatever number that type reports.
    Device reader(kDc442);
    EXPECT_EQ(Key("Orvane", "SystemTypes"), std::to_string(reader.SystemTypes()));
}

TEST_F(GlobalRadioConfigTest, SingleDevices) {
    WriteFile(Counts(1) + List("Radios", "Radio#", {"R1"}) + Section("R1", kAr8200) + Section("GPS", kGps) +
              Section("AudioSwitcher", kMatrix));
    Open([&](CGlobalRadioConfig& shown) {
        // Single devices follow the lists: the GPS receiver is row 1 and the switcher row 2, and
        // the blank fourth row shows that nothing else was loaded.
        EXPECT_EQ(Column(shown, Grid::kType, 4),
                  (std::vector<std::string>{"AR8200", "GPSNMEA", "MATRIX", ""}));
        // A second GPS receiver is refused before its settings are asked.
        ChooseType(kGps);
        // No handler is set for the settings dialog, since the refusal must come straight after
        // the type is chosen.
        Press(shown, IDC_GLOBAL_ADD_OTHER);
        EXPECT_EQ(recorder_.MessageBeeps(), std::vector<UINT>{MB_ICONINFORMATION});
        // The switcher has its own window.
        Remove(shown, 2);
        EXPECT_EQ(BoxesCaptioned("Can't Remove Audio Switcher"), 1);
        EXPECT_EQ(ByValue(shown.m_audioSwitcher.Type), kMatrix);
        // The GPS receiver is still row 1, because the refused removal moved nothing.
        Remove(shown, 1);
        EXPECT_EQ(ByValue(shown.m_gps.Type), 0);
        Press(shown, IDOK);
    });
    // A removed device does not come back at the next opening.
    EXPECT_EQ(Key("GPS", "Type"), "0");
    // With type 0 the GPS receiver takes no row, so the switcher moves up to row 1.
    Open([&](CGlobalRadioConfig& shown) {
        EXPECT_EQ(ByValue(shown.m_gps.Type), 0);
        EXPECT_EQ(Column(shown, Grid::kType, 2), (std::vector<std::string>{"AR8200", "MATRIX"}));
    });
}

TEST_F(GlobalRadioConfigTest, AfterAddRadioOtherDevicesWaitForTheSave) {
    WriteFile(Counts(1) + List("Radios", "Radio#", {"R1"}) + Section("R1", kAr8200));
    // The result of Open is kept because the last press must end the dialog as OK without the OK
    // button being pressed.
    const INT_PTR result = Open([&](CGlobalRadioConfig& shown) {
        // The type chosen, its settings cancelled: nothing added, but the list counts as changed.
        ChooseType(kAr8200, [] {
            WhenShown<CDeviceConfig>([](CDeviceConfig& settings) { Press(settings, IDCANCEL); });
        });
        Press(shown, IDC_GLOBAL_ADD_RADIO);
        EXPECT_EQ(shown.m_radioCount, 1);
        EXPECT_EQ(shown.m_changed, 1);

        // Cancelling the save question keeps the dialog open and the file as it was, so Radio#1
        // still has its old name.
        recorder_.ScriptAnswer(IDCANCEL);
        Press(shown, IDC_GLOBAL_ADD_OTHER);
        EXPECT_EQ(BoxesCaptioned("Save Configuration"), 1);
        EXPECT_TRUE(shown.IsWindowVisible());
        EXPECT_EQ(Key("Radios", "Radio#1"), "R1");

        // Accepting it saves and closes the dialog. The name in the list changes from R1 to the
        // tag, which shows that the save took place.
        recorder_.ScriptAnswer(IDOK);
        Press(shown, IDC_GLOBAL_ADD_OTHER);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(Key("Radios", "Radio#1"), "AR8200-1");
}

TEST_F(GlobalRadioConfigTest, AddRadioAppendsTheNewRecord) {
    WriteFile(Counts(1) + List("Radios", "Radio#", {"R1"}) + Section("R1", kAr8200));
    Open([&](CGlobalRadioConfig& shown) {
        ChooseType(1, [] {
            WhenShown<CDeviceConfig>([](CDeviceConfig& settings) {
                // The location is typed into the settings dialog's own record. It reaches the new
                // radio when that dialog ends with OK, and the tag ATTIC-2 is then made from it.
                std::strcpy(settings.m_device.Location, "Attic");
                settings.EndDialog(IDOK);
            });
        });
        Press(shown, IDC_GLOBAL_ADD_RADIO);
        ASSERT_EQ(shown.m_radioCount, 2);
        EXPECT_EQ(TagOf(shown.m_radios[1]), "ATTIC-2");
        EXPECT_EQ(shown.m_grid.QuickGetText(Grid::kType, 1), "SIMVHF");
    });
}

TEST_F(GlobalRadioConfigTest, ADualReceiverIsAddedAsTwoRecordsWithTheirOwnAudio) {
    WriteFile(Counts(1) + List("Radios", "Radio#", {"R1"}) + Section("R1", kAr8200));
    Open([&](CGlobalRadioConfig& shown) {
        // A full list, or one with a single record free, refuses before any settings.
        for (int used : {32, 31}) {
            // Cleared in each round, so that exactly one beep is expected both times.
            recorder_.Clear();
            // Just the count is changed; the records behind it are not filled. It is put back to 1
            // before the real adding starts.
            shown.m_radioCount = BYTE(used);
            // With 32 radios the refusal comes before the chooser opens. With 31 it can come only
            // once the type is known, because a single receiver would still fit while a dual one
            // needs two records.
            if (used == 31) ChooseType(kPcr2500);
            Press(shown, IDC_GLOBAL_ADD_RADIO);
            EXPECT_EQ(recorder_.MessageBeeps(), std::vector<UINT>{MB_ICONINFORMATION}) << used;
        }
        shown.m_radioCount = 1;
        std::vector<std::string> titles;
        int subInput = 0;
        // Yes to the "Audio Settings" question brings up one audio dialog for each receiver, main
        // first.
        recorder_.ScriptAnswer(IDYES);
        ChooseType(kPcr2500, [&] {
            WhenShown<CDeviceConfig>([&](CDeviceConfig& settings) {
                // The handlers are nested in the order in which the dialogs appear: each one sets
                // up the next before it ends its own dialog.
                WhenShown<CAudioSelect>([&](CAudioSelect& main) {
                    titles.push_back(main.m_title);
                    WhenShown<CAudioSelect>([&](CAudioSelect& sub) {
                        titles.push_back(sub.m_title);
                        // Read before anything is changed, to see what the sub receiver starts
                        // with after the main one was given -5.
                        subInput = sub.m_audioInput;
                        sub.m_audioMonitor = -1;
                        sub.EndDialog(IDOK);
                    });
                    main.m_audioInput = -5;
                    main.m_dspRole = 2;
                    main.EndDialog(IDOK);
                });
                settings.EndDialog(IDOK);
            });
        });
        Press(shown, IDC_GLOBAL_ADD_RADIO);
        EXPECT_EQ(BoxesCaptioned("Audio Settings"), 1);
        EXPECT_EQ(titles, (std::vector<std::string>{"Audio Settings for Main Receiver",
                                                    "Audio Settings for Sub Receiver"}));
        EXPECT_EQ(subInput, -6);
        ASSERT_EQ(shown.m_radioCount, 3);
        // The monitor of the main receiver was not touched by the test, so its -4 is the value the
        // dialog started with.
        EXPECT_EQ(
            std::vector<int>({ByValue(shown.m_radios[1].AudioInput), ByValue(shown.m_radios[1].AudioMonitor),
                              ByValue(shown.m_radios[1].AudioDSPRole)}),
            (std::vector<int>{-5, -4, 2}));
        // The sub receiver starts from the automatic input again; the processing stays as chosen.
        EXPECT_EQ(
            std::vector<int>({ByValue(shown.m_radios[2].AudioInput), ByValue(shown.m_radios[2].AudioMonitor),
                              ByValue(shown.m_radios[2].AudioDSPRole)}),
            (std::vector<int>{-6, -1, 2}));
        EXPECT_EQ(Column(shown, Grid::kId, 3),
                  (std::vector<std::string>{"AR8200-1", "PCR2500_MAIN-2", "PCR2500_SUB-3"}));
    });
}

TEST_F(GlobalRadioConfigTest, OtherDevicesGoToTheirListsWithTheirRadio) {
    // The first two types go into lists and need a radio to belong to. The GPS receiver has its
    // own section and no radio.
    const struct {
        int type;
        bool connected; // asks for the radio it is connected to
    } cases[] = {{kDc442, true}, {kDfLink, true}, {kGps, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        WriteFile(Counts(2) + List("Radios", "Radio#", {"R1", "R2"}) + Section("R1", kAr8200) +
                  Section("R2", kAr8200));
        // Records whether the connection dialog came up, so that its absence for the GPS receiver
        // is checked too.
        bool asked = false;
        Open([&](CGlobalRadioConfig& shown) {
            ChooseType(c.type, [&] {
                WhenShown<CDeviceConfig>([&](CDeviceConfig& settings) {
                    if (c.connected)
                        WhenShown<CDecoderConnect>([&](CDecoderConnect& connect) {
                            asked = true;
                            // A position counted from 0, so 1 is the second radio: AR8200-2 in the
                            // grid and Radio#2 in the file.
                            connect.m_radio = 1;
                            connect.EndDialog(IDOK);
                        });
                    settings.EndDialog(IDOK);
                });
            });
            Press(shown, IDC_GLOBAL_ADD_OTHER);
            // Row 2 is the first row behind the two radios, where the new device lands whichever
            // kind it is.
            EXPECT_EQ(shown.m_grid.QuickGetText(Grid::kType, 2), Device(c.type).ShortName());
            EXPECT_EQ(shown.m_grid.QuickGetText(Grid::kAffil, 2), c.connected ? "AR8200-2" : "None");
            Press(shown, IDOK);
        });
        EXPECT_EQ(asked, c.connected);
        if (!c.connected) {
            EXPECT_EQ(Key("GPS", "Type"), "24");
            continue;
        }
        const bool reader = c.type == kDc442;
        EXPECT_EQ(
            Key(reader ? "Connections" : "AuxiliaryDeviceConnections", reader ? "Reader#1" : "AuxDev#1"),
            "Radio#2");
    }
}

TEST_F(GlobalRadioConfigTest, ResetRadioSettingsForgetsOnlyThatRadiosWindows) {
    WriteFile(Counts(1, 1) + List("Radios", "Radio#", {"R1"}) + Section("R1", kAr8200, 0, "Roof") +
              List("ToneReaders", "Reader#", {"D1"}) + Section("D1", kDc442));
    CScanApp* app = CScanApp::GetScanApp();
    const std::string host = app->WorkstationName();
    // The first three names belong to the radio, through its location or its tag. ROOF-10 merely
    // begins with the same letters as ROOF-1, so a plain prefix match would delete the settings of
    // another radio.
    for (const std::string& name : {host + "_ROOF", host + "_ROOF_Scope", std::string("ROOF-1_List"),
                                    std::string("ROOF-10"), std::string("Other")})
        app->WriteProfileStringA(name.c_str(), "Left", "10");
    Open([&](CGlobalRadioConfig& shown) {
        // A tone reader has no window settings to reset.
        shown.m_grid.OnSH_LClicked(-1, 1, 1, nullptr, nullptr, FALSE);
        Press(shown, IDC_GLOBAL_RESET);
        EXPECT_EQ(recorder_.MessageBeeps(), std::vector<UINT>{MB_ICONINFORMATION});
        EXPECT_TRUE(recorder_.Boxes().empty());

        // Row 0 is the radio. The question names it by its location as typed and by its tag.
        shown.m_grid.OnSH_LClicked(-1, 0, 1, nullptr, nullptr, FALSE);
        recorder_.ScriptAnswer(IDYES);
        Press(shown, IDC_GLOBAL_RESET);
        ASSERT_EQ(BoxesCaptioned("Confirm Device Settings Reset"), 1);
        EXPECT_EQ(recorder_.Boxes().back().text,
                  "Please confirm that you wish to reset settings for this device: "
                  "Roof (ROOF-1). Press YES to reset or NO to abort.");
        // The selection is gone after the reset, so pressing again needs a new choice of row.
        EXPECT_FALSE(shown.m_grid.IsSelected(1, 0));
    });
    std::vector<std::string> left = app->GetAppRegistryKey().SubKeyNames();
    for (const std::string& name : {host + "_ROOF", host + "_ROOF_Scope", std::string("ROOF-1_List")})
        EXPECT_EQ(std::count(left.begin(), left.end(), name), 0) << name;
    for (const std::string& name : {std::string("ROOF-10"), std::string("Other")})
        EXPECT_EQ(std::count(left.begin(), left.end(), name), 1) << name;
}

TEST_F(GlobalRadioConfigTest, SoundCardCountsStopAtTheLastCardNumber) {
    // The extra line follows the section of R1 directly and so becomes one of its keys.
    WriteFile(Counts(1) + List("Radios", "Radio#", {"R1"}) + Section("R1", kAr8200) +
              "AudioInput=33554432\n");
    // The list is built first and the count raised afterwards, so the 300 is not simply the
    // machine's own number of cards.
    CMixer::BuildAudioDeviceList(0);
    const int cards = CMixer::m_wave_in_count;
    CMixer::m_wave_in_count = 300;
    Open([&](CGlobalRadioConfig& shown) { Press(shown, IDOK); });
    // The count is static and shared by the whole program, so it is put back for the tests that
    // run later.
    CMixer::m_wave_in_count = cards;
    // With 300 cards claimed, the entries must still end at 255.
    EXPECT_EQ(Key("AudioConnections", "Card255Radios"), "0");
    EXPECT_EQ(Key("AudioConnections", "Card256Radios"), "<absent>");
}

} // namespace
