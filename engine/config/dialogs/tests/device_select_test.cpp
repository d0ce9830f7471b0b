// The three choosers: a device type by the kind of list, the radio a decoder hangs on and a
// radio of the configuration's list.
#include "dialogs_test_support.h"

#include "dravik/device_descriptor.h"
#include "engine/decoder_connect.h"
#include "engine/device_select.h"
#include "engine/radio_select.h"
#include "engine/scan_records.h"

#include <cstring>
#include <set>
#include <vector>

namespace {

constexpr UINT kList = 10146;

std::vector<std::string> Entries(CListBox& list) {
    std::vector<std::string> entries;
    for (int i = 0; i < list.GetCount(); ++i)
        entries.push_back(list.GetText(i));
    return entries;
}

// The lowest type of a display name that two types share.
std::pair<int, int> SharedName() {
    for (int low = 1; low <= kHighestRadioType; ++low)
        for (int high = low + 1; high <= kHighestRadioType; ++high)
            if (Device(low).IsValid() && Device(high).IsValid() &&
                std::strcmp(Device(low).DisplayName(), Device(high).DisplayName()) == 0)
                return {low, high};
    return {0, 0};
}

class DeviceSelectTest : public DialogsTest {};

TEST_F(DeviceSelectTest, ModesFilterByDeviceClassSortedWithTheirTitles) {
    struct Case {
        BYTE mode;
        const char* title;
        std::set<BYTE> classes;
    };
    const Case cases[] = {
        {0, "Radio Selection", {DEVICE_CLASS_RADIO, DEVICE_CLASS_DECODING_RADIO}},
        {1,
         "Decoder Selection",
         {DEVICE_CLASS_TONE_READER, DEVICE_CLASS_POSITIONING, DEVICE_CLASS_AUXILIARY}},
        {7, "Device Selection", {0, 1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        std::set<std::string> expected;
        for (int t = 1; t <= kHighestRadioType; ++t)
            if (Device(t).Type() == t && c.classes.count(Device(t).DeviceClass()))
                expected.insert(Device(t).DisplayName());
        CDeviceSelect dialog;
        dialog.m_mode = c.mode;
        WhenShown<CDeviceSelect>([&](CDeviceSelect& shown) {
            CString title;
            shown.GetWindowText(title);
            EXPECT_EQ(title, c.title);
            std::vector<std::string> entries = Entries(shown.m_list);
            EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(),
                                       [](const std::string& a, const std::string& b) {
                                           return QString::fromStdString(a).compare(QString::fromStdString(b),
                                                                                    Qt::CaseInsensitive) < 0;
                                       }));
            EXPECT_EQ(std::set<std::string>(entries.begin(), entries.end()), expected);
            EXPECT_EQ(shown.m_list.GetCurSel(), -1) << "255 preselects nothing";
            if (c.mode == 1) Photograph(shown, "device_select_decoders");
            Press(shown, IDCANCEL);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
}

TEST_F(DeviceSelectTest, PreselectionOkAndCancel) {
    auto [low, high] = SharedName();
    ASSERT_NE(low, 0) << "the table has two types of one name";
    // An equal name resolves to the lower type.
    CDeviceSelect dialog;
    dialog.m_mode = 7;
    dialog.m_type = BYTE(high);
    WhenShown<CDeviceSelect>([&](CDeviceSelect& shown) {
        ASSERT_GE(shown.m_list.GetCurSel(), 0);
        EXPECT_EQ(shown.m_list.GetText(shown.m_list.GetCurSel()), Device(high).DisplayName());
        Notify(shown, kList, LBN_DBLCLK); // double-click is OK
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_type, low);

    // A type the mode filters out preselects nothing; OK without a choice only beeps; Cancel
    // is 255 whatever the type was.
    int decoder = 0;
    for (int t = 1; t <= kHighestRadioType && !decoder; ++t)
        if (Device(t).Type() == t && Device(t).DeviceClass() == DEVICE_CLASS_TONE_READER) decoder = t;
    CDeviceSelect radios;
    radios.m_type = BYTE(decoder);
    WhenShown<CDeviceSelect>([&](CDeviceSelect& shown) {
        EXPECT_EQ(shown.m_list.GetCurSel(), -1);
        Press(shown, IDOK);
        EXPECT_EQ(recorder_.MessageBeeps(), std::vector<UINT>{MB_ICONINFORMATION});
        Press(shown, IDCANCEL);
    });
    EXPECT_EQ(radios.DoModal(), IDCANCEL);
    EXPECT_EQ(radios.m_type, 255);
}

TEST_F(DeviceSelectTest, DecoderConnectOffersTheCountedRadiosOnly) {
    // Record 0 a radio, 1 a tone reader, 2 a radio not yet counted by the file.
    int toneReader = 0;
    for (int t = 1; t <= kHighestRadioType && !toneReader; ++t)
        if (Device(t).Type() == t && Device(t).DeviceClass() == DEVICE_CLASS_TONE_READER) toneReader = t;
    std::vector<device> radios(CDecoderConnect::kMaxRadios + 8);
    std::memset(radios.data(), 0, radios.size() * sizeof(device));
    const std::pair<int, const char*> records[] = {{5, "R7000"}, {toneReader, "DECODER"}, {5, "LATE"}};
    for (size_t i = 0; i < std::size(records); ++i) {
        radios[i].Type = BYTE(records[i].first);
        std::strcpy(radios[i].radio_name, records[i].second);
    }
    // Beyond the caller's 32 records nothing is read, whatever the file counts.
    radios[CDecoderConnect::kMaxRadios].Type = 5;
    std::strcpy(radios[CDecoderConnect::kMaxRadios].radio_name, "BEYOND");
    for (int installed : {2, 999}) {
        SCOPED_TRACE(installed);
        WriteFile("[Orvane]\nRadiosInstalled=" + std::to_string(installed) + "\n");
        CDecoderConnect dialog(File());
        dialog.m_radios = radios.data();
        WhenShown<CDecoderConnect>([&](CDecoderConnect& shown) {
            std::vector<std::string> expected{"R7000"};
            if (installed > 2) expected.insert(expected.begin(), "LATE"); // sorted
            EXPECT_EQ(Entries(shown.m_list), expected);
            shown.m_list.SetCurSel(shown.m_list.FindStringExact(-1, "R7000"));
            Notify(shown, kList, LBN_DBLCLK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.m_radio, 0);
    }
}

TEST_F(DeviceSelectTest, RadioSelectListsNamesWithLocationsAndKeepsNumbers) {
    WriteFile("[Orvane]\nRadiosInstalled=4\n[Radios]\nRadio#1=R7000\nRadio#3=AR8000\nRadio#4=PCR\n"
              "[R7000]\nLocation=Roof\n[AR8000]\n[PCR]\nLocation=Shack\n");
    struct Case {
        const char* preset;
        int pick;
        int expectedSel;
        const char* name;
        int number;
    };
    const Case cases[] = {
        {"AR8000", 1, 1, "AR8000", 3},
        {"PCR, Shack", 2, -1, "PCR, Shack", 4}, // an entry text preselects nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        CRadioSelect dialog;
        dialog.m_prompt = "Input Channel 2 Connection:";
        dialog.m_name = c.preset;
        WhenShown<CRadioSelect>([&](CRadioSelect& shown) {
            EXPECT_EQ(Entries(shown.m_list),
                      (std::vector<std::string>{"R7000, Roof", "AR8000", "PCR, Shack"}));
            CString prompt;
            shown.GetDlgItemText(20924, prompt);
            EXPECT_EQ(prompt, "Input Channel 2 Connection:");
            EXPECT_EQ(shown.m_list.GetCurSel(), c.expectedSel);
            shown.m_list.SetCurSel(c.pick);
            Press(shown, IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.m_name, c.name);
        EXPECT_EQ(dialog.m_radio, c.number);
    }
}

} // namespace
