// A DMA profile's settings nodes edited in the profile window's object tab: the global settings
// form of each scanner family, the weather and SAME form, and the service, custom search and
// tone-out grids, each writing straight into its record.
#include "profile_window_fixture.h"

#include "profile_editor/global_settings.h"
#include "profile_editor/settings_grids.h"
#include "profile_editor/weather_settings.h"

#include "dravik/blob_layouts.h"
#include "shell/Veltrim.h"
#include "shell/app_classes.h"
#include "shell/tests/web_page_test.h"

#include <QComboBox>

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace {

namespace g = global_settings_layout;

// The base fixture supplies the frame and the profile; this class adds the record under test. Show
// sets blob, and Byte and Bytes read through it, so they must not be called before a record is
// there. Tests drive the forms by calling their handlers directly or by sending WM_COMMAND, then
// compare the record's bytes.
class SettingsViewTest : public ProfileWindowTest {
protected:
    // Opens a profile of `type` and shows the settings node of `subKind`, filled with 0xFF: a
    // global record marked as read from a scanner unless `neverRead`.
    template <class View>
    View* Show(uint32_t subKind, uint32_t size, int type = kProfileType, bool neverRead = false) {
        WriteProfile(type);
        if (!Open()) return nullptr;
        blob = Profile()->FetchBlob(subKind, 0xFF, size);
        // The marker goes in before the form opens, because the caption and the values shown
        // depend on it.
        if (subKind == g::kKind && !neverRead) SetBlobNumber(*blob, g::kRecordMarker, 1);
        frame->ShowObject(blob, 0);
        ProcessPendingEvents();
        // Cleared last, once pending events have run, so that a later IsModified reports what the
        // test itself changed and nothing from opening the window.
        frame->ProfileDocument()->SetModifiedFlag(FALSE);
        // Null when the object tab made a view of another class, hence the ASSERT_NE after a call.
        return dynamic_cast<View*>(frame->m_objectView);
    }
    // Reads the live record, so a call after a store sees the new byte without fetching the record
    // again.
    uint8_t Byte(int offset) const { return blob->Data()[offset]; }
    // Returns a copy with an explicit length: zero bytes are kept, and a copy taken before an edit
    // can be compared with one taken after it.
    std::string Bytes(int offset, int count) const {
        return std::string(reinterpret_cast<const char*>(blob->Data()) + offset, size_t(count));
    }
    bool Checked(CWnd* form, UINT id) { return form->GetDlgItem(int(id))->SendMessage(BM_GETCHECK) != 0; }
    // BM_SETCHECK changes the box without sending BN_CLICKED, so nothing is stored until the test
    // calls the handler or sends the command itself.
    void Click(CWnd* form, UINT id, bool on) {
        form->GetDlgItem(int(id))->SendMessage(BM_SETCHECK, on ? 1 : 0);
    }

    DRMBlob* blob = nullptr;
    DialogRecorder recorder;
};

// Switches the process to another time zone for one scope and puts the old one back at its end,
// even when an assertion returns early.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        // The old value is copied because setenv may invalidate the pointer getenv returned. had_
        // tells a variable that was unset from one set to empty text.
        if (const char* old = std::getenv("TZ")) old_ = old, had_ = true;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        // The C library keeps the zone it last worked out, so it has to read TZ again after the
        // variable is restored.
        tzset();
    }

private:
    std::string old_;
    bool had_ = false;
};

// The record starts as 0xFF throughout with no read marker. The test first checks that opening it
// changes neither the bytes nor the modified flag, then takes two separate routes to the first
// store: a combo and a form field.
TEST_F(SettingsViewTest, ARecordNoScannerFilledShowsTheDefaultsUntilTheFirstChangeStoresThem) {
    auto* form = Show<CGlobalSettings996>(g::kKind, g::kSize, kProfileType, true);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(std::string(form->m_title.GetCaption()),
              "Uniden BCD996T Global Settings: never read from a scanner, defaults shown");
    const auto shownValue = [&](UINT id) {
        return dynamic_cast<CiModeComboBoxX*>(form->GetDlgItem(int(id)))->GetSelectedItemValue();
    };
    EXPECT_EQ(shownValue(29245), 0) << "backlight";
    EXPECT_EQ(shownValue(29256), -1) << "no close-call key";
    CString band;
    form->GetDlgItemText(IDC_GS_BAND_UPPER_FIRST + 4, band);
    // The frequency comes padded with blanks on the left, so the comparison starts at the first
    // other character. An all-blank field would make substr throw and fail the test.
    EXPECT_EQ(std::string(band).substr(std::string(band).find_first_not_of(' ')), "0.0000");
    // The first four of these boxes show checked when the same 0xFF bytes count as read from a
    // scanner, as the next test expects. Unchecked here means that the defaults are shown and not
    // the raw bytes.
    for (UINT id : {29246u, 29253u, 29226u, 29235u, IDC_GS_SCO_FLAG_FIRST})
        EXPECT_FALSE(Checked(form, id)) << id;
    EXPECT_TRUE(Checked(form, IDC_GS_CLC_FLAG_FIRST + 6));
    EXPECT_EQ(Bytes(0, int(g::kSize)), std::string(g::kSize, '\xFF')) << "showing stores nothing";
    EXPECT_FALSE(frame->ProfileDocument()->IsModified());

    // Any change stores the defaults with it, the combo's own byte or the form's fields.
    DRMBlob defaults(g::kKind, g::kSize, 0xFF);
    // The expected bytes come from the reset function on a separate blob, so the test checks that
    // the form stores those defaults whole, not what the individual values are.
    ResetGlobalSettings(defaults);
    const std::string expected(reinterpret_cast<const char*>(defaults.Data()), g::kSize);
    dynamic_cast<CiModeComboBoxX*>(form->GetDlgItem(29245))->SetSelectedItemValue(3);
    form->OnComboChanged(29245);
    EXPECT_EQ(Byte(g::kBklLevel.offset), 3);
    // The combo has stored 3 on top of the defaults. Putting its byte back to the default 0 lets
    // the whole record be compared in one go.
    SetBlobNumber(*blob, g::kBklLevel, 0);
    EXPECT_EQ(Bytes(0, int(g::kSize)), expected);
    EXPECT_EQ(std::string(form->m_title.GetCaption()), "Uniden BCD996T Global Settings");

    // A second profile gives a record that is unread again, so the store by a form field is tried
    // without the defaults the combo has already stored.
    form = Show<CGlobalSettings996>(g::kKind, g::kSize, kProfileType, true);
    ASSERT_NE(form, nullptr);
    form->OnFieldChanged();
    EXPECT_EQ(Bytes(0, int(g::kSize)), expected);
    EXPECT_EQ(BlobNumber(*blob, g::kRecordMarker), 1u) << "a transfer takes it";
}

// Here the record of 0xFF counts as read, so its raw bytes are interpreted. The first store then
// rewrites the bytes behind the form's controls in their regular form, even where the user changed
// nothing.
TEST_F(SettingsViewTest, AReadRecordIsShownAndNormalisedByTheFirstStore) {
    auto* form = Show<CGlobalSettings996>(g::kKind, g::kSize);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(std::string(form->m_title.GetCaption()), "Uniden BCD996T Global Settings");
    // The two flag groups take 0xFF in opposite ways: these sixteen show it as off, the seven
    // below as on. The strings stored further down, one character per flag, follow what was shown.
    for (UINT id = IDC_GS_SCO_FLAG_FIRST; id < IDC_GS_SCO_FLAG_FIRST + 16; ++id)
        EXPECT_FALSE(Checked(form, id)) << id;
    for (UINT id = IDC_GS_CLC_FLAG_FIRST; id < IDC_GS_CLC_FLAG_FIRST + 7; ++id)
        EXPECT_TRUE(Checked(form, id)) << id;
    for (UINT id : {29246u, 29253u, 29254u, 29259u, 29226u, 29235u})
        EXPECT_TRUE(Checked(form, id)) << id;

    // This box is the third of the sixteen, so the stored text has its one '1' at index 2.
    Click(form, 29264, true);
    form->OnFieldChanged();
    EXPECT_EQ(Bytes(g::kScoFlags.offset, 16), "0010000000000000");
    EXPECT_EQ(Bytes(g::kClcFlags.offset, 7), "1111111");
    EXPECT_EQ(Byte(g::kScnField2.offset), 0xFF);
    EXPECT_EQ(Byte(g::kScoField11.offset + 1), 0) << "the high byte of the 16-bit value";
    // The loaded byte is 255 and the top of the range is 63, so 63 is what the form shows and then
    // stores.
    EXPECT_EQ(Byte(g::kScoP25Threshold.offset), 63) << "shown and kept within its range";
    EXPECT_EQ(Byte(g::kBltEvent.offset), 0xFF) << "bytes no control names stay";
    EXPECT_TRUE(frame->ProfileDocument()->IsModified());

    // Out of range: the standard message, nothing stored.
    const std::string before = Bytes(0, int(g::kSize));
    // The valid flag is changed along with the bad number: if the form stored field by field, the
    // flag would get through and the comparison would fail.
    form->SetDlgItemText(IDC_GS_CLOSE_CALL_HOLD, "300");
    Click(form, 29265, true);
    form->OnFieldChanged();
    EXPECT_EQ(Bytes(0, int(g::kSize)), before);
    EXPECT_FALSE(recorder.Boxes().empty());
    form->SetDlgItemText(IDC_GS_CLOSE_CALL_HOLD, "200");
    // The hold time is good now, but 64 is one past the top of the threshold, so a single bad
    // field still holds back the whole form.
    form->SetDlgItemText(IDC_GS_P25_THRESHOLD, "64");
    form->OnFieldChanged();
    EXPECT_EQ(Bytes(0, int(g::kSize)), before);
    form->SetDlgItemText(IDC_GS_P25_THRESHOLD, "63");
    // With the fields back in range everything pending is stored at once. 118 is typed in
    // megahertz and kept in hertz, as 118000000, in the third of the four-byte limits.
    form->SetDlgItemText(IDC_GS_BAND_LOWER_FIRST + 2, "118");
    form->OnFieldChanged();
    EXPECT_EQ(Byte(g::kClcField9.offset), 200);
    EXPECT_EQ(Byte(g::kScoP25Threshold.offset), 63);
    EXPECT_EQ(BlobNumber(*blob, g::kBandLowerLimit.At(2, 4)), 118000000u);
}

// The four lines lie in slots of 20 bytes from offset 33 on, of which 16 characters are used. The
// last slot ends before 33 + 4 * 20 = 113, the byte checked for overrun. The empty third line
// keeps its slot, so the line after it does not move up.
TEST_F(SettingsViewTest, TheOpeningMessageKeepsFourLinesOfSixteen) {
    auto* form = Show<CGlobalSettings996>(g::kKind, g::kSize);
    ASSERT_NE(form, nullptr);
    form->SetDlgItemText(IDC_GS_OPENING_MESSAGE, "ABCDEFGHIJKLMNOPQRST\r\nCounty\r\n\r\nline 4\r\nfifth");
    form->OnFieldChanged();
    EXPECT_EQ(ReadSlotText(*blob, {33, 20}), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(ReadSlotText(*blob, {53, 20}), "County");
    EXPECT_EQ(ReadSlotText(*blob, {73, 20}), "");
    EXPECT_EQ(ReadSlotText(*blob, {93, 20}), "line 4");
    EXPECT_EQ(Byte(113), 0xFF) << "the fifth line goes nowhere";
    // Shown again padded to 16: a store keeps the blanks.
    frame->ShowObject(SystemNamed("County"), 0);
    // Another object was shown in between so that the text is loaded from the record again. The
    // form is then fetched from the frame anew rather than through the earlier pointer.
    frame->ShowObject(blob, 0);
    form = dynamic_cast<CGlobalSettings996*>(frame->m_objectView);
    ASSERT_NE(form, nullptr);
    CString shown;
    form->GetDlgItemText(IDC_GS_OPENING_MESSAGE, shown);
    EXPECT_EQ(std::string(shown),
              "ABCDEFGHIJKLMNOP\r\nCounty          \r\n                \r\nline 4          ");
    form->OnFieldChanged();
    // Six letters and ten blanks make 16: the padding shown on loading is now part of the stored
    // text.
    EXPECT_EQ(ReadSlotText(*blob, {53, 20}), "County          ");
}

TEST_F(SettingsViewTest, TheTimeZoneIsKeptInHalfHours) {
    auto* form = Show<CGlobalSettings996>(g::kKind, g::kSize);
    ASSERT_NE(form, nullptr);
    // Values are cut to a half hour toward zero: 5.75 is 11.5 halves, cut to 11, giving 5.5, and
    // -3.75 gives -3.5, not -4. The 14 comes last because the check after the loop relies on it.
    const std::pair<const char*, float> typed[] = {{"5.75", 5.5f}, {"-3.75", -3.5f}, {"14", 14.0f}};
    for (const auto& [text, stored] : typed) {
        form->SetDlgItemText(IDC_GS_TIME_ZONE, text);
        form->OnTimeZoneChanged();
        EXPECT_EQ(BlobFloat(*blob, g::kTimeZoneOffset), stored) << text;
    }
    // 15 is refused, and the record still holds the 14 from the last case above.
    form->SetDlgItemText(IDC_GS_TIME_ZONE, "15");
    form->OnTimeZoneChanged();
    EXPECT_EQ(BlobFloat(*blob, g::kTimeZoneOffset), 14.0f);

    // New York is expected at -5 whatever the date of the run, so daylight time must not count.
    // Kathmandu is 5 hours 45 minutes ahead and loses its odd quarter hour as typed values do.
    const std::pair<const char*, float> zones[] = {{"America/New_York", -5.0f}, {"Asia/Kathmandu", 5.5f}};
    for (const auto& [zone, stored] : zones) {
        // Declared inside the loop so that the old zone is back before the next one is set.
        ScopedTimeZone scoped(zone);
        form->OnTimeZoneFromPC();
        EXPECT_EQ(BlobFloat(*blob, g::kTimeZoneOffset), stored) << zone;
    }
}

TEST_F(SettingsViewTest, CombosStoreTheirOwnBytes) {
    auto* form = Show<CGlobalSettings996>(g::kKind, g::kSize);
    ASSERT_NE(form, nullptr);
    // Offsets and widths are written out as numbers, so the test does not simply follow a change
    // in the layout constants. The step of 12500 does not fit a byte and takes four.
    const struct {
        UINT id;
        long value;
        int offset;
        int width;
    } cases[] = {
        {29245, 3, 29, 1}, {IDC_GS_BLT_EVENT, 2, 31, 1}, {29224, 12500, 304, 4}, {29256, 42, 431, 1}};
    for (const auto& c : cases) {
        auto* combo = dynamic_cast<CiModeComboBoxX*>(form->GetDlgItem(int(c.id)));
        ASSERT_NE(combo, nullptr) << c.id;
        const std::string before = Bytes(0, int(g::kSize));
        combo->SetSelectedItemValue(c.value);
        form->OnComboChanged(c.id);
        const std::string after = Bytes(0, int(g::kSize));
        EXPECT_EQ(BlobNumber(*blob, {uint16_t(c.offset), uint16_t(c.width)}),
                  c.width == 4 ? uint32_t(c.value) : uint32_t(c.value) & 0xFF)
            << c.id;
        // The rest of the record must stay the same: a combo that stored the whole form would
        // normalise other bytes and be noticed here. ASSERT stops at the first difference instead
        // of reporting hundreds.
        for (int i = 0; i < int(g::kSize); ++i)
            if (i < c.offset || i >= c.offset + c.width) {
                ASSERT_EQ(before[size_t(i)], after[size_t(i)]) << i;
            }
    }
    // The key byte 255 is loaded sign-extended: none.
    SetBlobNumber(*blob, g::kClcField10, 0xFF);
    frame->ShowObject(SystemNamed("County"), 0);
    frame->ShowObject(blob, 0);
    form = dynamic_cast<CGlobalSettings996*>(frame->m_objectView);
    ASSERT_NE(form, nullptr);
    auto* key = dynamic_cast<CiModeComboBoxX*>(form->GetDlgItem(29256));
    EXPECT_EQ(key->GetSelectedItemValue(), -1);
    // The text is checked as well as the value, to show that a line of the list is really
    // selected.
    EXPECT_EQ(key->GetWidget()->findChild<QComboBox*>()->currentText(), "None");
}

// Walks the scanner families by profile type and checks which form class the object tab picks. The
// gps column says whether the form has a time zone field.
TEST_F(SettingsViewTest, EachFamilyHasItsFormPicturedAndLinted) {
    const struct {
        int type;
        const char* viewClass;
        UINT templateId;
        bool gps;
    } families[] = {
        {104, "CGlobalSettings996", IDD_GLOBAL_SETTINGS_996, true},
        {101, "CGlobalSettings396", IDD_GLOBAL_SETTINGS_396, false},
        {106, "CGlobalSettings15", IDD_GLOBAL_SETTINGS_15, true},
        {94, "CGlobalSettings246", IDD_GLOBAL_SETTINGS_246, false},
        {107, "CGlobalSettings330", IDD_GLOBAL_SETTINGS_330, false},
        {129, "CGlobalSettings396XT", IDD_GLOBAL_SETTINGS_XT, true},
        {128, "CGlobalSettings996XT", IDD_GLOBAL_SETTINGS_XT, true},
    };
    for (const auto& family : families) {
        SCOPED_TRACE(family.viewClass);
        // The cast is to the common base so that one call serves all families. The runtime class
        // name on the next lines tells which form was made.
        auto* form = Show<CGlobalSettings>(g::kKind, g::kSize, family.type);
        ASSERT_NE(form, nullptr);
        EXPECT_STREQ(form->GetRuntimeClass()->m_lpszClassName, family.viewClass);
        EXPECT_EQ(form->GetDlgItem(int(IDC_GS_TIME_ZONE)) != nullptr, family.gps);
        // A store rewrites the bytes of controls the family lacks from what was loaded.
        form->OnFieldChanged();
        EXPECT_EQ(Byte(g::kGdoField1.offset), 0xFF);
        EXPECT_EQ(Byte(g::kScoP25Threshold.offset), 63);
        ExpectScreenshot(frame->m_objectView->GetWidget(),
                         std::string("global_settings_") + std::to_string(family.type));
        // The form as it shows, its lists filled: every choice reads whole.
        for (const std::string& problem : LintDialogWindow(*frame->m_objectView))
            ADD_FAILURE() << problem;
        const DialogTemplate* dialog = AfxFindDialogTemplate(family.templateId);
        ASSERT_NE(dialog, nullptr);
        for (const std::string& problem : LintDialogTemplate(*dialog))
            ADD_FAILURE() << problem;
        // The fixture is renewed by hand so that the next family starts with no window or profile
        // left over. The calls stay paired: the framework's own SetUp came before the first round,
        // and its TearDown follows the last SetUp here.
        TearDown();
        SetUp();
    }
}

// The object tab finds each settings view by its name: the class check must know every one, so
// that a view left out of the program is caught there rather than showing as a blank tab.
TEST(SettingsViewNames, TheClassCheckSeesEveryViewTheObjectTabLooksUp) {
    const auto checked = [](const std::string& name) {
        for (const ClassNameTable& table : ClassNameTables())
            if (std::find(table.names.begin(), table.names.end(), name) != table.names.end()) return true;
        return false;
    };
    for (const char* name :
         {"CGlobalSettings996", "CGlobalSettings396", "CGlobalSettings15", "CGlobalSettings246",
          "CGlobalSettings330", "CGlobalSettings396XT", "CGlobalSettings996XT", "CWeatherSettings",
          "CServiceView", "CSearchView", "CToneOutView"})
        EXPECT_TRUE(checked(name)) << name;
    EXPECT_TRUE(checked(CVeltrimApp::kSystemBuilderClass)) << "the RR Database tab";
}

// One form covers two ways of storing: the SAME names and codes go in together or not at all,
// while the check boxes and the mode each store a byte of their own at once.
TEST_F(SettingsViewTest, SameGroupsAreCheckedWholeBeforeAnythingIsStored) {
    namespace w = weather_settings_layout;
    auto* form = Show<CWeatherSettings>(w::kKind, w::kSize);
    ASSERT_NE(form, nullptr);
    for (UINT id = IDC_WX_GROUP_NAME_FIRST; id < IDC_WX_GROUP_NAME_FIRST + 5; ++id) {
        CString text;
        form->GetDlgItemText(int(id), text);
        EXPECT_EQ(std::string(text), "") << "a fresh slot shows nothing";
    }
    const std::string fresh = Bytes(0, int(w::kSize));
    form->SetDlgItemText(IDC_WX_GROUP_NAME_FIRST, "North, County, Fire District");
    // Control ids step by 10 per code and by 1 per group, so this is the second code of the third
    // group. Its five digits also hold back the valid name typed in the first group.
    form->SetDlgItemText(IDC_WX_CODE_FIRST + 10 * 1 + 2, "12345");
    form->OnSameFieldChanged();
    EXPECT_EQ(Bytes(0, int(w::kSize)), fresh);
    // Exactly one beep: moving the focus back to the bad code must not start a second check.
    EXPECT_EQ(recorder.MessageBeeps(), std::vector<UINT>{MB_ICONASTERISK});
    EXPECT_FALSE(frame->ProfileDocument()->IsModified());

    // Codes are kept as text, so the leading zero survives.
    form->SetDlgItemText(IDC_WX_CODE_FIRST + 10 * 1 + 2, "012345");
    form->OnSameFieldChanged();
    // Commas are dropped before the text is cut to 16, so the two commas do not use up room:
    // "North County Fir" is 16 characters.
    EXPECT_EQ(ReadSlotText(*blob, w::kSameGroupName), "North County Fir");
    EXPECT_EQ(ReadSlotText(*blob, w::SameCode(2, 1)), "012345");
    EXPECT_EQ(ReadSlotText(*blob, w::SameCode(0, 0)), "");
    EXPECT_TRUE(frame->ProfileDocument()->IsModified());

    // Each check box its own byte; the combo byte 4.
    Click(form, IDC_WX_PRIORITY, true);
    // Sent as a command and not called directly, so the message map is tested too. Bytes 5, 6 and
    // 7 belong to the alert, the priority and the alert priority; clearing the alert may change
    // byte 5 alone.
    form->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_WX_PRIORITY, BN_CLICKED), 0);
    EXPECT_EQ(Byte(6), 0xFF);
    EXPECT_EQ(Byte(5), 0xFF);
    Click(form, IDC_WX_ALERT, false);
    form->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_WX_ALERT, BN_CLICKED), 0);
    EXPECT_EQ(Byte(5), 0);
    EXPECT_EQ(Byte(7), 0xFF);
    form->m_mode.SetSelectedItemValue(2);
    form->OnComboChanged();
    EXPECT_EQ(Byte(4), 2);

    // "SAME Codes..." opens the page in the web browser, or the operator reads its address;
    // anything but a web page is never opened.
    const auto press = [&] {
        form->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_WX_SAME_CODES_PAGE, BN_CLICKED),
                          LPARAM(form->GetDlgItem(int(IDC_WX_SAME_CODES_PAGE))->GetSafeHwnd()));
    };
    ExpectThePageOrItsAddress(app, press, kSameCodesPage, form->GetSafeHwnd(), "SAME Codes");
    std::vector<std::string> opened;
    // The hook notes the address instead of starting a browser, and returning true reports it as
    // opened.
    app.openUrlHook = [&](const std::string& url) {
        opened.push_back(url);
        return true;
    };
    CScanApp::GetScanApp()->WriteProfileStringA(kSameCodesSection, kSameCodesKey, "file:///etc/passwd");
    // Boxes left from the presses above are dropped, so the empty list below speaks for this press
    // alone. A refused address brings neither a browser nor a message.
    recorder.Clear();
    press();
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(recorder.Boxes().empty());
}

// Row r shows entry (r + 1) % 10, like the digits of a keypad: the first row is entry 1 and the
// last, labelled 10, is entry 0. So an edit in row 9 lands in entry 0 and one in row 2 in entry 3.
TEST_F(SettingsViewTest, TheSearchGridEditsTheEntryItsRowShows) {
    namespace c = search_settings_layout;
    auto* view = Show<CSearchView>(c::kKind, c::kSize);
    ASSERT_NE(view, nullptr);
    CSearchGrid& grid = view->m_grid;
    EXPECT_EQ(std::string(grid.GetGridIdent()), "DRMSearchGrid");
    ASSERT_EQ(grid.GetNumberRows(), 10);
    EXPECT_EQ(std::string(grid.QuickGetText(-1, 9)), "10");
    EXPECT_EQ(std::string(grid.QuickGetText(0, 0)), "") << "a fresh name slot";
    const auto edit = [&](int col, long row, const char* typed) {
        CString text = typed;
        // The grid may rewrite the text in place, and the final FALSE says that the edit was not
        // cancelled.
        grid.OnEditFinish(col, row, nullptr, text, FALSE);
        return std::string(text); // what the grid puts into the cell
    };
    const auto at = [](BlobField field, int entry) { return field.At(entry, c::kStride); };
    edit(0, 9, "Air, band, low end of it");
    EXPECT_EQ(ReadSlotText(*blob, at(c::kName, 0)), "Air band low end");
    EXPECT_EQ(edit(1, 2, "118"), "118.0000");
    EXPECT_EQ(BlobNumber(*blob, at(c::kStart, 3)), 118000000u);
    // 70 is over the limit and becomes 63, in the cell as well as in the record.
    EXPECT_EQ(edit(13, 0, "70"), "63");
    EXPECT_EQ(BlobNumber(*blob, at(c::kP25Threshold, 1)), 63u);
    // The number is reduced to a byte before the limit applies: 300 - 256 = 44, which is within 63
    // and is stored as it is.
    edit(13, 0, "300");
    EXPECT_EQ(BlobNumber(*blob, at(c::kP25Threshold, 1)), 44u);
    // A lone point stands for no quick key and is stored as 255.
    edit(14, 0, ".");
    EXPECT_EQ(BlobNumber(*blob, at(c::kQuickKey, 1)), 255u);
    edit(14, 0, "7");
    EXPECT_EQ(BlobNumber(*blob, at(c::kQuickKey, 1)), 7u);

    // The step list line keeps its hertz; a notification other than a selection changes nothing.
    CString chosen = "12.5 kHz";
    frame->ProfileDocument()->SetModifiedFlag(FALSE);
    // The last argument carries the address of the chosen text. With a notification code one above
    // the selection's, that text must be ignored.
    grid.OnCellTypeNotify(GRID_CELL_DROPLIST, 3, 4, GRID_NOTIFY_DROPLIST_SELECT + 1, LONG_PTR(&chosen));
    EXPECT_EQ(BlobNumber(*blob, at(c::kStep, 5)), 0xFFFFFFFFu);
    EXPECT_FALSE(frame->ProfileDocument()->IsModified());
    // Row 4 is entry 5, and "12.5 kHz" is turned into 12500 hertz.
    grid.OnCellTypeNotify(GRID_CELL_DROPLIST, 3, 4, GRID_NOTIFY_DROPLIST_SELECT, LONG_PTR(&chosen));
    EXPECT_EQ(BlobNumber(*blob, at(c::kStep, 5)), 12500u);
    EXPECT_TRUE(frame->ProfileDocument()->IsModified());

    // SWS is inverted: checked stores 0 and reads "On".
    for (const auto& [number, stored, label] : {std::tuple{1, 0u, "On"}, std::tuple{0, 0xFFu, "Off"}}) {
        CUGCell cell;
        grid.GetCell(9, 1, &cell);
        // The cell is given its new state before the notification, because the grid reads the
        // state from there.
        cell.SetNumber(number);
        grid.SetCell(9, 1, &cell);
        grid.OnCellTypeNotify(GRID_CELL_CHECKBOX, 9, 1, GRID_NOTIFY_CHECK_CHANGED, number);
        EXPECT_EQ(BlobNumber(*blob, at(c::kSWS, 2)), stored);
        grid.GetCell(9, 1, &cell);
        EXPECT_STREQ(cell.GetLabelText(), label);
    }
    // "SME" shows and keeps the range's enable flag, the one the transfer sends.
    grid.OnCellTypeNotify(GRID_CELL_CHECKBOX, 10, 2, GRID_NOTIFY_CHECK_CHANGED, 0);
    EXPECT_EQ(BlobNumber(*blob, at(c::kEnabled, 3)), 0xFFu) << "the cell was still checked";
    CUGCell sme;
    grid.GetCell(10, 2, &sme);
    sme.SetNumber(0);
    grid.SetCell(10, 2, &sme);
    grid.OnCellTypeNotify(GRID_CELL_CHECKBOX, 10, 2, GRID_NOTIFY_CHECK_CHANGED, 0);
    EXPECT_EQ(BlobNumber(*blob, at(c::kEnabled, 3)), 0u);
    EXPECT_EQ(BlobNumber(*blob, {uint16_t(c::kStride * 3 + 49), 1}), 0xFFu) << "byte 49 is left alone";

    CString tip;
    EXPECT_TRUE(grid.OnHint(13, 0, UG_GRID, &tip));
    EXPECT_EQ(std::string(tip), "P-25 threshold value.");
}

TEST_F(SettingsViewTest, TheServiceGridShowsPresentEntriesAndEditsEachRowsOwn) {
    namespace s = service_settings_layout;
    // Show is not used because the entry types have to be in the record before the grid builds its
    // rows from them.
    WriteProfile();
    ASSERT_NE(Open(), nullptr);
    blob = Profile()->FetchBlob(s::kKind, 0xFF, s::kSize);
    // Entries 0, 1 and 4 of named types, 2 empty, 3 of a type without a name.
    const std::pair<int, uint8_t> types[] = {{0, 1}, {1, 6}, {2, 0}, {3, 200}, {4, 15}};
    // The fetch filled these types with 0xFF; zero makes the entries empty, so the row count
    // depends on the first five alone.
    for (int e = 5; e < s::kEntries; ++e)
        SetBlobNumber(*blob, s::kType.At(e, s::kStride), 0);
    for (const auto& [entry, type] : types)
        SetBlobNumber(*blob, s::kType.At(entry, s::kStride), type);
    frame->ShowObject(blob, 0);
    auto* view = dynamic_cast<CServiceView*>(frame->m_objectView);
    ASSERT_NE(view, nullptr);
    CServiceGrid& grid = view->m_grid;
    // Entries 0, 1 and 4 remain, so from the third row on the row number is no longer the entry
    // number.
    ASSERT_EQ(grid.GetNumberRows(), 3);
    EXPECT_EQ(std::string(grid.QuickGetText(0, 0)), "Public Safety");
    EXPECT_EQ(std::string(grid.QuickGetText(0, 2)), "Military Air");
    EXPECT_TRUE(grid.GetReadOnly(0, 0));
    CString text = "9";
    // Row 2 must reach entry 4. Entry 2, which a plain row index would hit, keeps its 0xFF.
    grid.OnEditFinish(3, 2, nullptr, text, FALSE);
    EXPECT_EQ(BlobNumber(*blob, s::kHoldTime.At(4, s::kStride)), 9u);
    EXPECT_EQ(BlobNumber(*blob, s::kHoldTime.At(2, s::kStride)), 0xFFu);
    CString delay = "3 Sec";
    grid.OnCellTypeNotify(GRID_CELL_DROPLIST, 1, 1, GRID_NOTIFY_DROPLIST_SELECT, LONG_PTR(&delay));
    EXPECT_EQ(BlobNumber(*blob, s::kDelay.At(1, s::kStride)), 3u);
    // A cancelled edit changes nothing.
    frame->ProfileDocument()->SetModifiedFlag(FALSE);
    text = "1";
    // TRUE marks the edit as cancelled, so the 1 in the text must not be stored.
    grid.OnEditFinish(3, 0, nullptr, text, TRUE);
    EXPECT_EQ(BlobNumber(*blob, s::kHoldTime.At(0, s::kStride)), 0xFFu);
    EXPECT_FALSE(frame->ProfileDocument()->IsModified());
}

// Rows map to entries as in the search grid: row 0 edits entry 1 and row 9 edits entry 0. A
// frequency is scaled from megahertz to hertz, while a tone is stored as the number typed.
TEST_F(SettingsViewTest, TheToneOutGridNormalisesFrequenciesAndTipsTuning) {
    namespace t = tone_out_settings_layout;
    auto* view = Show<CToneOutView>(t::kKind, t::kSize);
    ASSERT_NE(view, nullptr);
    CToneOutGrid& grid = view->m_grid;
    ASSERT_EQ(grid.GetNumberCols(), 10);
    CString text = "154.1";
    grid.OnEditFinish(1, 0, nullptr, text, FALSE);
    EXPECT_EQ(std::string(text), "154.1000");
    EXPECT_EQ(BlobNumber(*blob, t::kFrequency.At(1, t::kStride)), 154100000u);
    text = "1234";
    grid.OnEditFinish(2, 9, nullptr, text, FALSE);
    EXPECT_EQ(BlobNumber(*blob, t::kToneA.At(0, t::kStride)), 1234u);
    CString level = "12";
    grid.OnCellTypeNotify(GRID_CELL_DROPLIST, 8, 0, GRID_NOTIFY_DROPLIST_SELECT, LONG_PTR(&level));
    EXPECT_EQ(BlobNumber(*blob, t::kAlertLevel.At(1, t::kStride)), 12u);
    ExpectScreenshot(view->GetWidget(), "tone_out_grid");
}

// Kept apart from the editing tests so that the pictures show fresh records and do not change with
// the edits made there.
TEST_F(SettingsViewTest, PicturesOfTheWeatherFormAndTheSearchGrid) {
    namespace w = weather_settings_layout;
    ASSERT_NE(Show<CWeatherSettings>(w::kKind, w::kSize), nullptr);
    ExpectScreenshot(frame->m_objectView->GetWidget(), "weather_settings");
    const DialogTemplate* dialog = AfxFindDialogTemplate(IDD_WEATHER_SETTINGS);
    ASSERT_NE(dialog, nullptr);
    for (const std::string& problem : LintDialogTemplate(*dialog))
        ADD_FAILURE() << problem;
    frame->ShowObject(
        Profile()->FetchBlob(search_settings_layout::kKind, 0xFF, search_settings_layout::kSize), 0);
    // The second view replaced the first in the same frame, so pending events have to run before
    // it is pictured.
    ProcessPendingEvents();
    ExpectScreenshot(frame->m_objectView->GetWidget(), "search_grid");
}

} // namespace
