// The modem settings, the dial-up sites and the calling profiles as the operator edits them,
// and the connect-time choice that scan_dial_select runs on the UI thread.
#include "dialogs_test_support.h"

#include "dravik/protected_data.h"

#include "dravik/device_descriptor.h"
#include "dravik/ui/select_radio_type.h"
#include "engine/dial_config.h"
#include "engine/dial_profile.h"
#include "engine/dial_up.h"
#include "engine/modem_config.h"
#include "engine/scan_api.h"
#include "engine/scan_config.h"

#include <cstring>

namespace {

// These ids are shared between dialogs: 10126 is an edit for the site's name in CDialConfig but
// the site list in CDialUp, while kAdd and kRemove work on sites in CDialConfig and on profiles in
// CDialProfile. Which meaning applies depends on the dialog passed along with the id.
constexpr UINT kSiteName = 10126, kPhone = 10127, kSelected = 10133, kAdd = 10131, kRemove = 10132;
constexpr UINT kInit = 10136, kReset = 10134, kRetry = 10138, kLimit = 10139, kDelay = 10141,
               kDefault = 10065;
constexpr UINT kLineAccess = 10147, kCard = 10150, kResetAll = 10137;
// Sites and calling profiles share this one section. That is why the tests below can append
// "Profiles=2" and its keys straight after the site text without another section header.
constexpr const char* kSites = "DialUpLocations";

// Three sites of radio types 7, 7 and 12.
const char* const kThreeSites =
    "[DialUpLocations]\nCount=3\n"
    "ModemLocation0=North\nModemDial0=555 0100\nModemRadioType0=7\nModemRadioName0=A\n"
    "ModemLocation1=East\nModemDial1=555 0101\nModemRadioType1=7\nModemRadioName1=A\n"
    "ModemLocation2=North Site\nModemDial2=555 0102\nModemRadioType2=12\nModemRadioName2=B\n";

class DialUpDialogsTest : public DialogsTest {};

// Opening the dialog fills in four missing modem keys and leaves the connect limit and auto redial
// absent; those two are in the file once Default has been pressed and the dialog closed with OK.
TEST_F(DialUpDialogsTest, ModemDefaultsAreWrittenOnOpenAndDefaultKeepsTheDelay) {
    WriteFile("[MODEM-1]\nType=28\n");
    CModemConfig dialog(File());
    // The name picks the section that the dialog reads and writes, and it appears in the caption,
    // so it has to be set before DoModal.
    std::strcpy(dialog.m_device.radio_name, "MODEM-1");
    WhenShown<CModemConfig>([&](CModemConfig& shown) {
        // Read while the dialog is up and before anything is pressed, so these values can come
        // only from its opening.
        EXPECT_EQ(Key("MODEM-1", "ModemInit"), "AT&D2S11=50X4E0");
        EXPECT_EQ(Key("MODEM-1", "ModemReset"), "AT&F0");
        EXPECT_EQ(Key("MODEM-1", "ModemRetry"), "10");
        EXPECT_EQ(Key("MODEM-1", "ModemDelay"), "20");
        EXPECT_EQ(Key("MODEM-1", "ModemConnectLimit"), "<absent>");
        EXPECT_EQ(Key("MODEM-1", "ModemAutoRedial"), "<absent>");
        CString caption;
        shown.GetWindowText(caption);
        EXPECT_EQ(caption, "Modem Configuration for MODEM-1");
        // 45 differs from the 20 written on opening, so finding 45 at the end shows that Default
        // left the delay alone while it replaced the init and reset strings.
        TypeAndLeave(shown, kDelay, "45");
        Press(shown, kDefault);
        Photograph(shown, "modem_config");
        Press(shown, IDOK);
    });
    dialog.DoModal();
    EXPECT_EQ(Key("MODEM-1", "ModemInit"), "AT&F&D2S11=30X4&W");
    EXPECT_EQ(Key("MODEM-1", "ModemReset"), "AT&F");
    EXPECT_EQ(Key("MODEM-1", "ModemDelay"), "45");
    EXPECT_EQ(Key("MODEM-1", "ModemConnectLimit"), "60");
    EXPECT_EQ(Key("MODEM-1", "ModemAutoRedial"), "1");
    EXPECT_TRUE(recorder_.MessageBeeps().empty());
}

// Every row is text that the edit must refuse when the focus leaves it: one beep, the key as it
// was, and the focus back in the same edit.
TEST_F(DialUpDialogsTest, BadModemInputBeepsKeepsTheFocusAndWritesNothing) {
    struct Case {
        UINT id;
        const char* key;
        const char* text;
    };
    // The table points into this string, so it lives as long as the table does.
    const std::string longReset(61, 'A');
    const Case cases[] = {
        {kInit, "ModemInit", ""},
        {kInit, "ModemInit", "AT&F0\rATDT5551234"}, // would slip a second command in
        {kInit, "ModemInit", "AT&F0\x1B+++"},
        {kReset, "ModemReset", longReset.c_str()},
        {kRetry, "ModemRetry", "256"}, // the engine keeps it in one byte
        {kRetry, "ModemRetry", "-1"},
        {kLimit, "ModemConnectLimit", "0"},
        {kDelay, "ModemDelay", "12x"},
    };
    for (const Case& c : cases) {
        const char* text = c.text;
        SCOPED_TRACE(c.key + std::string(" = ") + text);
        // A new file and an emptied recorder for each row keep one row's beep or written key from
        // satisfying the checks of the next.
        WriteFile("[MODEM-1]\nType=28\n");
        recorder_.Clear();
        CModemConfig dialog(File());
        std::strcpy(dialog.m_device.radio_name, "MODEM-1");
        WhenShown<CModemConfig>([&](CModemConfig& shown) {
            // Taken after the dialog has opened, because opening writes defaults. For ModemInit
            // this is "AT&D2S11=50X4E0", for ModemConnectLimit it is "<absent>", and a refusal
            // must keep either one.
            std::string before = Key("MODEM-1", c.key);
            TypeAndLeave(shown, c.id, text);
            EXPECT_EQ(Key("MODEM-1", c.key), before);
            EXPECT_EQ(recorder_.MessageBeeps(), std::vector<UINT>{MB_ICONINFORMATION});
            // Polled rather than read once, so focus that returns only after further messages are
            // handled still counts.
            EXPECT_TRUE(RunUntil([&] { return CWnd::GetFocus() == shown.GetDlgItem(c.id); }, 1000));
            // Ends the dialog directly instead of pressing OK, so the refused text still in the
            // edit is not put through the OK command.
            shown.EndDialog(IDOK);
        });
        dialog.DoModal();
    }
}

TEST_F(DialUpDialogsTest, SitesAreAddedWithPlaceholdersAndRemovedRenumbered) {
    WriteFile(kThreeSites);
    CDialConfig dialog(File());
    WhenShown<CDialConfig>([&](CDialConfig& shown) {
        EXPECT_EQ(shown.m_siteList.GetCount(), 3);
        // A list entry is the site's name, three spaces and its number.
        EXPECT_EQ(std::string(shown.m_siteList.GetLBText(0)), "North   555 0100");
        // Removing site 0 moves 1 and 2 down with their names, numbers and types.
        Press(shown, kRemove);
        // Remove was pressed without choosing a row first, so this also relies on site 0 being
        // selected on opening. East moves from 1 to 0 and North Site from 2 to 1, taking 555 0102
        // and type 12 along.
        EXPECT_EQ(Key(kSites, "Count"), "2");
        EXPECT_EQ(Key(kSites, "ModemLocation0"), "East");
        EXPECT_EQ(Key(kSites, "ModemDial1"), "555 0102");
        EXPECT_EQ(Key(kSites, "ModemRadioType1"), "12");
        // After the move, index 2 would still hold a second copy of North Site, so its four keys
        // have to be deleted as well as the count lowered.
        for (const char* key : {"ModemLocation2", "ModemDial2", "ModemRadioType2", "ModemRadioName2"})
            EXPECT_EQ(Key(kSites, key), "<absent>") << key;
        // A new site's placeholders are in the file before its radio type is chosen.
        WhenShown<CSelectRadioType>([&](CSelectRadioType& chooser) {
            EXPECT_EQ(Key(kSites, "ModemLocation2"), "Enter site name here");
            EXPECT_EQ(Key(kSites, "ModemDial2"), "Enter phone number here");
            // The row is found by the radio type in its item data, so the test does not depend on
            // how the chooser orders its rows.
            CListBox& list = *static_cast<CListBox*>(chooser.GetDlgItem(IDC_RADIO_TYPE_LIST));
            for (int i = 0; i < list.GetCount(); ++i)
                if (list.GetItemData(i) == 5) list.SetCurSel(i);
            Press(chooser, IDOK);
        });
        // Add runs the chooser modally inside this call. The action on the chooser must therefore
        // be armed beforehand, and the lines after this one run once it has closed.
        Press(shown, kAdd);
        EXPECT_EQ(Key(kSites, "Count"), "3");
        EXPECT_EQ(Key(kSites, "ModemRadioType2"), "5");
        EXPECT_EQ(Key(kSites, "ModemRadioName2"), Device(5).DisplayName());
        // A number holding a line end is refused; a good one rebuilds the entry.
        TypeAndLeave(shown, kPhone, "555\r\nATH");
        EXPECT_EQ(Key(kSites, "ModemDial2"), "Enter phone number here");
        EXPECT_EQ(recorder_.MessageBeeps(), std::vector<UINT>{MB_ICONINFORMATION});
        TypeAndLeave(shown, kPhone, "555;H0"); // ';' ends the dial command and runs the rest
        EXPECT_EQ(Key(kSites, "ModemDial2"), "Enter phone number here");
        // The recorder was not cleared since the line-end refusal, so the count is that beep plus
        // this one.
        EXPECT_EQ(recorder_.MessageBeeps().size(), 2u);
        TypeAndLeave(shown, kPhone, "555 0199");
        TypeAndLeave(shown, kSiteName, "West");
        EXPECT_EQ(std::string(shown.m_siteList.GetLBText(2)), "West   555 0199");
        Photograph(shown, "dial_config");
        // Escape opens the calling profiles instead of closing.
        WhenShown<CDialProfile>([](CDialProfile& profiles) { Press(profiles, IDOK); });
        // This call returns after the profiles dialog has been answered with OK. The sites dialog
        // must still have its window then, since it is closed by the OK press further down.
        Notify(shown, IDCANCEL, BN_CLICKED);
        EXPECT_NE(shown.GetWidget(), nullptr);
        // The file began without a Profiles key; opening the calling profiles wrote the three
        // built-in ones.
        EXPECT_EQ(Key(kSites, "Profiles"), "3");
        Press(shown, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

// The chooser lists a subset of the sites, so a row number and a site number differ: row 0 here is
// site 2. The item data carries the site number, and that is what is returned and stored.
TEST_F(DialUpDialogsTest, ScanDialSelectRunsTheChooserOnTheUiThread) {
    WriteFile(std::string(kThreeSites) + "Profiles=2\nCallingProfileName0=Direct Dial\n"
                                         "CallingProfileName1=Hotel 9\nCallingProfilePrefix1=9,\n");
    // Only the type-12 site is listed; it answers its own number, and the choice is kept.
    WhenShown<CDialUp>([&](CDialUp& shown) {
        ASSERT_EQ(shown.m_siteList.GetCount(), 1);
        EXPECT_EQ(int(shown.m_siteList.GetItemData(0)), 2);
        shown.m_siteList.SetCurSel(0);
        // Setting a selection from code sends no CBN_SELCHANGE in Win32, so the test sends the
        // notification that an operator's choice would cause.
        Notify(shown, kSiteName, CBN_SELCHANGE);
        shown.m_profileList.SetCurSel(1);
        Notify(shown, 10130, CBN_SELCHANGE);
        Photograph(shown, "dial_up"); // the site and profile names read whole
        Press(shown, IDOK);
    });
    EXPECT_EQ(scan_dial_select(File(), "MODEM-1", 12), 2);
    CScanApp* app = CScanApp::GetScanApp();
    // The fallback -9 is neither a site nor a profile number used here, so a key that was not
    // written cannot pass for a stored choice.
    EXPECT_EQ(app->GetProfileIntA("MODEM-1", "ModemLastDialed", -9), 2);
    EXPECT_EQ(app->GetProfileIntA("MODEM-1", "ProfileSelected", -9), 1);

    // No site of the type: the message, and the choice ends as cancelled without writing.
    app->WriteProfileInt("MODEM-1", "ModemLastDialed", 0);
    // ModemLastDialed was set to 0 just before, so a write on this cancelled path, whether of -1
    // or of the earlier 2, would show in the last check.
    EXPECT_EQ(scan_dial_select(File(), "MODEM-1", 99), -1);
    ASSERT_EQ(recorder_.Boxes().size(), 1u);
    EXPECT_EQ(recorder_.Boxes()[0].caption, "No Dial-Up Sites For This Radio Type");
    EXPECT_EQ(app->GetProfileIntA("MODEM-1", "ModemLastDialed", -9), 0);
}

TEST_F(DialUpDialogsTest, ADialUpDeviceIsSetUpToACompletedDialString) {
    WriteFile(std::string("[MODEM-1]\nType=28\nConnectType=1\n") + kThreeSites +
              "Profiles=2\nCallingProfileName1=Hotel 9\nCallingProfilePrefix1=9,\n");
    // The profile is chosen in advance through its stored key, because the action on the chooser
    // below picks a site and leaves the profile list alone.
    CScanApp::GetScanApp()->WriteProfileInt("MODEM-1", "ProfileSelected", 1);
    CScanApp::GetScanApp()->WriteProfileInt("MODEM-1", "ModemLastDialed", 0);
    device record;
    EXPECT_EQ(scan_setup_device(&record, "MODEM-1"), SCAN_E_CANCELLED) << "type 28 has no site";
    EXPECT_EQ(recorder_.Boxes().size(), 1u);
    // With the site's type set, the chosen site's number goes through profile 1.
    WritePrivateProfileStringA(kSites, "ModemRadioType1", "28", File());
    WhenShown<CDialUp>([](CDialUp& shown) {
        // Site 1 is now the one site of type 28, so row 0 stands for East.
        shown.m_siteList.SetCurSel(0);
        Notify(shown, kSiteName, CBN_SELCHANGE);
        Press(shown, IDOK);
    });
    ASSERT_EQ(scan_setup_device(&record, "MODEM-1"), SCAN_OK);
    // East's number is "555 0101"; its space is dropped and profile 1's prefix "9," goes in front,
    // giving "9,5550101".
    EXPECT_STREQ(record.ModemDial, "9,5550101");
    EXPECT_STREQ(record.ModemLocation, "East");
}

TEST_F(DialUpDialogsTest, WithoutSitesSiteManagementOpensOnceThenTheChoiceIsCancelled) {
    struct Case {
        const char* file;
    };
    // A negative count and a count beyond the sites present both mean none here.
    for (const char* file : {"", "[DialUpLocations]\nCount=-1\n", "[DialUpLocations]\nCount=40\n"}) {
        SCOPED_TRACE(file);
        WriteFile(file);
        int opened = 0;
        WhenShown<CDialConfig>([&](CDialConfig& sites) {
            ++opened;
            EXPECT_EQ(sites.m_siteList.GetCount(), 0);
            Press(sites, IDOK);
        });
        // The operator closes site management without adding a site, so the choice has to end with
        // -1 instead of opening the same dialog again.
        EXPECT_EQ(scan_dial_select(File(), "MODEM-1", 0), -1);
        EXPECT_EQ(opened, 1);
    }
}

TEST_F(DialUpDialogsTest, ProfilesStartWithTheThreeBuiltInsAndCardsStayProtected) {
    WriteFile("");
    CDialProfile dialog(File());
    WhenShown<CDialProfile>([&](CDialProfile& shown) {
        EXPECT_EQ(Key(kSites, "Profiles"), "3");
        EXPECT_EQ(Key(kSites, "CallingProfileName2"), "Hotel 8");
        EXPECT_EQ(Key(kSites, "CallingProfilePrefix1"), "9,");
        // Two more profiles with cards, then profile 1 removed: the cards move down with their
        // profiles, stay protected in the file and read back.
        for (const char* card : {"11112222", "33334444"}) {
            Press(shown, kAdd);
            // The new profile is the last row, and it must be selected and announced before
            // typing, since an edited field belongs to the selected profile. The two rounds put
            // cards on profiles 3 and 4.
            shown.m_profileList.SetCurSel(shown.m_profileList.GetCount() - 1);
            Notify(shown, kSelected, CBN_SELCHANGE);
            TypeAndLeave(shown, kCard, card);
        }
        EXPECT_EQ(Key(kSites, "Profiles"), "5");
        EXPECT_FALSE(Has("11112222") || Has("33334444")) << "cards are never stored in clear";
        shown.m_profileList.SetCurSel(1);
        Notify(shown, kSelected, CBN_SELCHANGE);
        Press(shown, kRemove);
        EXPECT_EQ(Key(kSites, "Profiles"), "4");
        // Removing profile 1 shifts 2, 3 and 4 down by one, so Hotel 8 is now 1 and the second
        // added profile is 3.
        EXPECT_EQ(Key(kSites, "CallingProfileName1"), "Hotel 8");
        EXPECT_EQ(Key(kSites, "CallingProfileName3"), "Untitled Dialing Profile");
        EXPECT_FALSE(Has("11112222") || Has("33334444"));
        shown.m_profileList.SetCurSel(3);
        Notify(shown, kSelected, CBN_SELCHANGE);
        // This card was typed for profile 4 and is now read as profile 3's. Protection takes the
        // name of the key it is stored under, so a card that moves has to be protected again for
        // its new key.
        EXPECT_EQ(shown.m_card, "33334444");
        EXPECT_EQ(shown.GetDlgItem(kCard)->GetStyle() & ES_PASSWORD, DWORD(ES_PASSWORD));
        // A ';' or a control character in a dialled field is refused.
        for (const char* card : {"3333;H0", "3333\x1B"}) {
            TypeAndLeave(shown, kCard, card);
            EXPECT_EQ(shown.m_card, "33334444") << "the card is refused and kept";
        }
        EXPECT_EQ(recorder_.MessageBeeps().size(), 2u);
        // Puts the accepted card back into the edit after the refused texts; the recorder is then
        // cleared so that the next check sees one beep exactly.
        TypeAndLeave(shown, kCard, "33334444");
        recorder_.Clear();
        // A line end in a profile field is refused.
        TypeAndLeave(shown, kLineAccess, "9,\rATH");
        EXPECT_EQ(Key(kSites, "CallingProfilePrefix3"), "9,");
        // "9," is also the part of the typed text before the line end, so the key alone could not
        // tell a refusal from a cut text. The beep does.
        EXPECT_EQ(recorder_.MessageBeeps(), std::vector<UINT>{MB_ICONINFORMATION});
        Photograph(shown, "dial_profile");
        // Reset All, confirmed, leaves the three built-ins.
        recorder_.ScriptAnswer(IDOK);
        Press(shown, kResetAll);
        EXPECT_EQ(Key(kSites, "Profiles"), "3");
        EXPECT_EQ(shown.m_profileList.GetCount(), 3);
        EXPECT_EQ(Key(kSites, "CallingProfileCard3"), "<absent>") << "erased profiles leave no card";
        Press(shown, IDOK);
    });
    dialog.DoModal();
}

TEST_F(DialUpDialogsTest, RemovingAProfileKeepsCardsItCannotMoveAndWipesWhatWasRemoved) {
    // Builds a card line as the program would store it: the clear number protected for the very
    // key it stands under.
    const auto card = [](int profile, const std::string& clear) {
        return "CallingProfileCard" + std::to_string(profile) + "=" +
               ProtectText(clear, SecretPlace(kSites, "CallingProfileCard" + std::to_string(profile))) + "\n";
    };
    // Marked as protected, but not readable here. Such a card can be deleted along with its
    // profile but not moved to another number.
    const std::string elsewhere = "{protected:1}c3RvcmVkIG9uIGFub3RoZXIgY29tcHV0ZXI=";
    // A has no card, B and D hold unreadable ones, and C holds a readable one. D also has a rule
    // key, to show that removal takes more than the name and card.
    WriteFile(std::string("[") + kSites + "]\nProfiles=4\n" +
              "CallingProfileName0=A\nCallingProfileName1=B\nCallingProfileName2=C\nCallingProfileName3=D\n" +
              "CallingProfileCard1=" + elsewhere + "\n" + card(2, "22223333") +
              "CallingProfileCard3=" + elsewhere + "\nCallingProfileRule3=FH\n");
    const std::string before = ReadFile();
    CDialProfile dialog(File());
    WhenShown<CDialProfile>([&](CDialProfile& shown) {
        const auto remove = [&](int row) {
            shown.m_profileList.SetCurSel(row);
            Notify(shown, kSelected, CBN_SELCHANGE);
            Press(shown, kRemove);
        };
        // B's and D's cards would have to move: protected elsewhere, they cannot be here.
        remove(0);
        // The whole file is compared, so the refusal must come before the first write; a removal
        // stopped halfway would leave profiles and cards mismatched. The copy dates from before
        // the dialog opened, so opening must change nothing here either.
        EXPECT_EQ(ReadFile(), before);
        ASSERT_EQ(recorder_.Boxes().size(), 1u);
        EXPECT_NE(recorder_.Boxes()[0].text.find("\"B\""), std::string::npos) << recorder_.Boxes()[0].text;
        // D itself, the last one, goes with every key it had.
        remove(3);
        // Nothing follows D, so no card has to move and its unreadable one is no obstacle.
        EXPECT_EQ(Key(kSites, "Profiles"), "3");
        for (const char* key : {"CallingProfileName3", "CallingProfileCard3", "CallingProfileRule3"})
            EXPECT_EQ(Key(kSites, key), "<absent>") << key;
        // B's card (stored elsewhere) is removed with B; C's moves down and still reads.
        remove(1);
        EXPECT_EQ(Key(kSites, "Profiles"), "2");
        EXPECT_EQ(Key(kSites, "CallingProfileName1"), "C");
        // Both unreadable cards are gone by now: D's went with D, and B's had to make way for C's
        // at index 1.
        EXPECT_FALSE(Has(elsewhere)) << "the removed card is gone, not kept over C's";
        EXPECT_EQ(Key(kSites, "CallingProfileCard2"), "<absent>");
        shown.m_profileList.SetCurSel(1);
        Notify(shown, kSelected, CBN_SELCHANGE);
        EXPECT_EQ(shown.m_card, "22223333");
        Press(shown, IDOK);
    });
    dialog.DoModal();
}

} // namespace

namespace {

// Calls the completion directly, without a dialog, because a rule edited into the file by hand has
// not passed the check made when a field is left. Profile 1's rule holds a tab; profile 2 is the
// ordinary case, turning "555 0123" into "9,5550123".
TEST_F(DialUpDialogsTest, AHandEditedControlCharacterNeverReachesTheDialString) {
    WriteFile("[DialUpLocations]\nCallingProfileRule1=W\tF\nCallingProfilePrefix2=9,\n");
    device record;
    std::memset(&record, 0, sizeof record);
    std::strcpy(record.radio_name, "MODEM-1");
    for (const auto& [profile, dialled] : {std::pair{1, ""}, std::pair{2, "9,5550123"}}) {
        // The number is completed in place, so it is set again for each profile; otherwise the
        // second round would start from the first one's result.
        std::strcpy(record.ModemDial, "555 0123");
        scan_complete_dial_string(&record, profile);
        EXPECT_STREQ(record.ModemDial, dialled) << profile;
    }
}

} // namespace
