// The per-model settings dialog and its special timings: every model's template, the checks
// of addresses and pulse width, the port, baud and option lists, and what OK and Cancel leave
// in the record.
#include "dialogs_test_support.h"

#include "dravik/device_descriptor.h"
#include "engine/device_config.h"
#include "engine/scan_records.h"
#include "mfc/controls.h"

#include <cstring>
#include <map>
#include <vector>

namespace {

constexpr UINT kDescription = 10014, kPort = 10023, kBaud = 10022, kHex = 10021, kDecimal = 10113;
constexpr UINT kScanStop = 10013, kOption1 = 10016, kOption3 = 10019, kOption4 = 10020, kVersion = 10067;
constexpr UINT kDialOut = 10144, kPulse = 10160, kPassword = 10171, kSpecial = 10055, kDialUp = 10061;

CComboBox& ComboOf(CDialog& dialog, UINT id) {
    return *static_cast<CComboBox*>(dialog.GetDlgItem(id));
}

std::vector<std::string> Entries(CComboBox& list) {
    std::vector<std::string> entries;
    for (int i = 0; i < list.GetCount(); ++i)
        entries.push_back(list.GetLBText(i));
    return entries;
}

std::string Selected(CComboBox& list) {
    return list.GetCurSel() < 0 ? "<none>" : std::string(list.GetLBText(list.GetCurSel()));
}

device Record(int type, const char* name = "RADIO-1") {
    device record;
    std::memset(&record, 0, sizeof record);
    Device(type).DeviceDefault(&record, 255);
    std::strcpy(record.radio_name, name);
    return record;
}

class DeviceConfigTest : public DialogsTest {
protected:
    // Runs the model dialog of the record's type: `act` on it once up; answers the result.
    INT_PTR Run(device& record, const std::function<void(CDeviceConfig&)>& act) {
        CDeviceConfig dialog(Device(record.Type).DialogNumber(), File());
        std::memcpy(&dialog.m_device, &record, sizeof record);
        WhenShown<CDeviceConfig>([&](CDeviceConfig& shown) { act(shown); });
        INT_PTR result = dialog.DoModal();
        if (result == IDOK) std::memcpy(&record, &dialog.m_device, sizeof record);
        return result;
    }
};

TEST_F(DeviceConfigTest, EveryDescribedTypeOpensItsModelDialog) {
    // The controls some rows list, besides the description, Ok and Cancel.
    const std::map<UINT, std::vector<UINT>> listed = {
        {5, {kPort, kScanStop, kOption1, 10017, kOption3, kHex, kBaud, kSpecial, kDialUp, kDialOut}},
        {24, {kPort, kBaud, kPulse}},
        {52, {kPort, kDecimal, kBaud, kSpecial}},
        {116, {kPort, kOption3, kOption4, kHex, kBaud, kVersion, kSpecial, kDialUp, kDialOut}},
        {133, {kPort, kOption3, 10169, kPassword, kOption4, kBaud, kVersion, kSpecial, kDialUp, kDialOut}},
        {1, {}},
    };
    WriteFile("[Orvane]\nPortMask=1\n");
    for (int type = 1; type <= kHighestRadioType; ++type) {
        if (Device(type).Type() != type) continue;
        SCOPED_TRACE(type);
        device record = Record(type);
        std::unique_ptr<DialogTemplate> model = BuildModelTemplate(Device(type).DialogNumber(), false);
        ASSERT_NE(model, nullptr) << "template " << Device(type).DialogNumber();
        EXPECT_EQ(Run(record,
                      [&](CDeviceConfig& shown) {
                          for (UINT id : {UINT(IDOK), UINT(IDCANCEL), kDescription})
                              EXPECT_NE(shown.GetDlgItem(id), nullptr) << id;
                          auto row = listed.find(Device(type).DialogNumber());
                          if (row != listed.end()) {
                              for (UINT id : row->second)
                                  EXPECT_NE(shown.GetDlgItem(id), nullptr) << id;
                              if (row->second.empty()) {
                                  EXPECT_EQ(shown.GetDlgItem(kPort), nullptr);
                              }
                          }
                          Press(shown, IDCANCEL);
                      }),
                  IDCANCEL);
    }
}

TEST_F(DeviceConfigTest, AddressesAreCheckedAndRefusalsBeepAndKeepTheFocus) {
    struct Case {
        int type; // 5: hex 01..DF; 52: decimal up to 254
        UINT id;
        const char* text;
        int stored; // -1: refused
    };
    const Case cases[] = {
        {5, kHex, "A1", 0xA1}, {5, kHex, "E0", -1},      {5, kHex, "00", -1},       {5, kHex, "1", -1},
        {5, kHex, "001", -1},  {52, kDecimal, "000", 0}, {52, kDecimal, "255", -1}, {52, kDecimal, "12", -1},
    };
    WriteFile("[Orvane]\nPortMask=1\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        recorder_.Clear();
        device record = Record(c.type);
        const uint8_t before = record.Address;
        INT_PTR result = Run(record, [&](CDeviceConfig& shown) {
            shown.SetDlgItemText(c.id, c.text);
            Press(shown, IDOK);
            if (c.stored < 0) {
                EXPECT_EQ(recorder_.MessageBeeps(), std::vector<UINT>{MB_ICONINFORMATION});
                EXPECT_TRUE(RunUntil([&] { return CWnd::GetFocus() == shown.GetDlgItem(c.id); }, 1000));
                Press(shown, IDCANCEL);
            }
        });
        EXPECT_EQ(result, c.stored < 0 ? IDCANCEL : IDOK);
        EXPECT_EQ(int(record.Address), c.stored < 0 ? int(before) : c.stored);
    }
}

TEST_F(DeviceConfigTest, PortsFollowTheConnectionKind) {
    struct Case {
        const char* file;
        uint8_t connect;
        std::vector<std::string> entries; // empty: checked by size below
        const char* selected;
    };
    const Case cases[] = {
        {"[Orvane]\nPortMask=0\n", 0, {}, "<none>"},
        {"[Orvane]\nPortMask=5\n", 0, {"COM1", "COM3"}, "COM3"},
        {"", 2, {"4001"}, "4001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        WriteFile(c.file);
        device record = Record(5);
        record.ConnectType = c.connect;
        record.IPPort = 4001;
        std::strcpy(record.PortName, "COM3");
        Run(record, [&](CDeviceConfig& shown) {
            EXPECT_EQ(Entries(ComboOf(shown, kPort)), c.entries);
            EXPECT_EQ(Selected(ComboOf(shown, kPort)), c.selected);
            Press(shown, IDOK);
        });
        if (c.connect == 2) {
            EXPECT_STREQ(record.PortName, "4001");
            EXPECT_EQ(uint16_t(record.IPPort), 4001); // packed: read by value
        }
    }
    // The bus offers addresses 1-30 without 21 and takes the chosen one as the port.
    device gpib = Record(5);
    gpib.ConnectType = 4;
    gpib.Port = 7;
    Run(gpib, [&](CDeviceConfig& shown) {
        CComboBox& port = ComboOf(shown, kPort);
        EXPECT_EQ(port.GetCount(), 29);
        EXPECT_LT(port.FindStringExact(-1, "21"), 0);
        EXPECT_EQ(Selected(port), "7");
        port.SetCurSel(port.FindStringExact(-1, "22"));
        Press(shown, IDOK);
    });
    EXPECT_EQ(ByValue(gpib.Port), 22);
}

TEST_F(DeviceConfigTest, BaudOptionsDialOutAndDescriptionAreStoredAsTheRecordKeepsThem) {
    WriteFile("[Orvane]\nPortMask=1\n");
    // 115200 is kept as 0xFFFF both ways; a rate the mask lacks shows nothing and stores 0.
    device fast = Record(133);
    fast.Baud = 0xFFFF;
    fast.ConnectType = 5;
    Run(fast, [&](CDeviceConfig& shown) {
        EXPECT_EQ(Selected(ComboOf(shown, kBaud)), "115200");
        EXPECT_EQ(shown.GetDlgItem(kPassword)->GetStyle() & ES_PASSWORD, DWORD(ES_PASSWORD));
        shown.CheckDlgButton(kDialOut, BST_CHECKED);
        Photograph(shown, "model_133");
        Press(shown, IDOK);
    });
    EXPECT_EQ(ByValue(fast.Baud), 0xFFFF);
    EXPECT_EQ(ByValue(fast.ConnectType), 5) << "a Net Dial-Up device stays one";

    device r7000 = Record(5);
    r7000.Baud = 19200; // not among the R7000's rates
    r7000.ConnectType = 1;
    r7000.Option1 = 1;
    Run(r7000, [&](CDeviceConfig& shown) {
        EXPECT_EQ(Selected(ComboOf(shown, kBaud)), "<none>");
        EXPECT_TRUE(shown.IsDlgButtonChecked(kOption1));
        EXPECT_TRUE(shown.IsDlgButtonChecked(kDialOut));
        shown.CheckDlgButton(kDialOut, BST_UNCHECKED);
        shown.CheckDlgButton(kOption3, BST_CHECKED);
        shown.SetDlgItemText(kDescription, ("roof mast, north side! " + std::string(60, 'x')).c_str());
        Photograph(shown, "model_5");
        Press(shown, IDOK);
    });
    EXPECT_EQ(ByValue(r7000.Baud), 0);
    EXPECT_EQ(ByValue(r7000.ConnectType), 1) << "clearing the box keeps Dial-Up";
    EXPECT_EQ(ByValue(r7000.Option1), 255);
    EXPECT_EQ(ByValue(r7000.Option3), 255) << "a ticked box stores 255, never 1";
    EXPECT_EQ(std::string(r7000.Location), ("ROOF_MAST-_NORTH_SIDE-_" + std::string(60, 'X')).substr(0, 61));

    device gps = Record(24);
    Run(gps, [&](CDeviceConfig& shown) {
        shown.SetDlgItemText(kPulse, "256");
        Press(shown, IDOK);
        EXPECT_EQ(recorder_.MessageBeeps().size(), 1u);
        shown.SetDlgItemText(kPulse, "100");
        Photograph(shown, "model_24");
        Press(shown, IDOK);
    });
    EXPECT_EQ(ByValue(gps.Option1), 100);
}

TEST_F(DeviceConfigTest, CancelLeavesTheRecordByteForByte) {
    WriteFile("[Orvane]\nPortMask=1\n");
    device record = Record(116);
    record.ConnectType = 0;
    std::strcpy(record.PortName, "COM1");
    const device before = record;
    CDeviceConfig dialog(Device(116).DialogNumber(), File());
    std::memcpy(&dialog.m_device, &record, sizeof record);
    WhenShown<CDeviceConfig>([](CDeviceConfig& shown) {
        shown.SetDlgItemText(kDescription, "changed");
        Press(shown, IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(std::memcmp(&dialog.m_device, &before, sizeof before), 0);
}

TEST_F(DeviceConfigTest, SpecialSettingsNeedBothSlewHalvesAndAlwaysStampTheVersion) {
    device record = Record(5);
    record.Slew = 0x00020005;
    record.MinLockup = 77;
    CSpecialRadioSettings special(File());
    std::memcpy(&special.m_device, &record, sizeof record);
    WhenShown<CSpecialRadioSettings>([](CSpecialRadioSettings& shown) {
        shown.SetDlgItemText(10066, "9");
        shown.SetDlgItemText(10050, ""); // one half alone changes nothing
        shown.SetDlgItemText(10044, ""); // an empty timing keeps its field
        shown.SetDlgItemText(10047, "1234");
        Press(shown, IDOK);
    });
    EXPECT_EQ(special.DoModal(), IDOK);
    EXPECT_EQ(ByValue(special.m_device.Slew), 0x00020005u);
    EXPECT_EQ(ByValue(special.m_device.MinLockup), 77);
    EXPECT_EQ(ByValue(special.m_device.MaxLockup), 1234);
    EXPECT_EQ(ByValue(special.m_device.VersionCode), 0x09010516u);

    // Reset brings the model's slew word and timings back.
    CSpecialRadioSettings reset(File());
    std::memcpy(&reset.m_device, &record, sizeof record);
    WhenShown<CSpecialRadioSettings>([](CSpecialRadioSettings& shown) {
        Press(shown, 10065);
        Press(shown, IDOK);
    });
    EXPECT_EQ(reset.DoModal(), IDOK);
    device defaults = record;
    Device(5).DeviceDefault(&defaults, 0);
    EXPECT_EQ(ByValue(reset.m_device.Slew), ByValue(defaults.Slew));
    EXPECT_EQ(ByValue(reset.m_device.MinLockup), ByValue(defaults.MinLockup));
}

TEST(LocationCleanup, FoldsTheDescriptionIntoATag) {
    const std::pair<const char*, const char*> cases[] = {{"roof mast", "ROOF_MAST"},
                                                         {"a  b", "A_B"},
                                                         {"x!?y", "X-Y"},
                                                         {"Shack #2 (HF)", "SHACK_-2_-HF-"},
                                                         {"", ""}};
    for (const auto& [text, tag] : cases)
        EXPECT_EQ(LocationCleanup(text), tag) << text;
}

} // namespace
