// The model templates of the device settings dialog, as data: one row per template with the
// controls it holds, its option box labels and its notes; one builder makes the template.
#include "mfc/precompiled.h"

#include "engine/device_config.h"

#include "config/dialogs/model_controls.h"

#include "mfc/win_defs.h"

#include <initializer_list>
#include <vector>

using namespace model_controls;

namespace {

// Controls a template holds besides the description, the port box, Ok and Cancel.
enum : unsigned {
    kScanStop = 1u << 0,
    kHexAddress = 1u << 1,
    kDecimalAddress = 1u << 2,
    kBaud = 1u << 3,
    kTemplateBacklight = 1u << 4,
    kInterface = 1u << 5,
    kTemplateModifications = 1u << 6,
    kVersions = 1u << 7,
    kDialOut = 1u << 8,
    kSpecial = 1u << 9,
    kDialUpFlag = 1u << 10,
    kPulseWidth = 1u << 11,
    kFrameRate = 1u << 12,
    kLogin = 1u << 13,
    kNoPort = 1u << 14,
    kStaticDescription = 1u << 15,
};
constexpr unsigned kRemote = kSpecial | kDialUpFlag | kDialOut;

struct ModelRow {
    std::vector<int> numbers;
    unsigned controls;
    const char* option1 = nullptr; // labels of the check boxes 10016, 10017, 10019, 10020
    const char* option2 = nullptr;
    const char* option3 = nullptr;
    const char* option4 = nullptr;
    const char* note = nullptr;
    const char* receiver = nullptr; // the centred receiver text 133
};

constexpr const char* kOptoLinx = "OptoLinx interface support?";
constexpr const char* kPowerOff = "Power off after use?";
constexpr const char* kDipNote =
    "Note: DIP switch settings for 38.4 kB address 001 are S1:UdddUddd, S2:dddddddU.";
constexpr const char* kSeriesTwo = "Note: This radio type is for the AR8200 series two radio only! Series "
                                   "two radios have a black case. If you "
                                   "have a green radio, use the AR8200 series one radio type.";
constexpr const char* kFrameNote =
    "The frame data rate may be adjusted between 1 and 37 frames per second. Enter 0 to use the default "
    "(fastest "
    "frame rate). Lowering the frame rate will reduce the bandwidth required on remote data links.";
constexpr const char* kSimulated =
    "This is a simulated radio intended for testing and demonstration purposes only.";

const std::vector<ModelRow>& Rows() {
    static const std::vector<ModelRow> rows = {
        {{1, 2}, kNoPort, nullptr, nullptr, nullptr, nullptr, kSimulated},
        {{72}, kNoPort, nullptr, nullptr, nullptr, nullptr, "Sound card DSP PL/DPL/LTR subaudible  decoder."},
        {{73}, kNoPort, nullptr, nullptr, nullptr, nullptr, "Special purpose decoder."},
        {{4, 19, 20}, kHexAddress | kBaud | kRemote, "Use CI-V instead of RS-232?"},
        {{5},
         kScanStop | kHexAddress | kBaud | kRemote,
         "Fast scan stop installed?",
         "FM switch on rear panel in FM-1 (down) position?",
         kOptoLinx},
        {{6, 97}, kScanStop | kHexAddress | kBaud | kRemote, nullptr, nullptr, kOptoLinx},
        {{7}, kScanStop | kHexAddress | kBaud | kRemote, "Fast scan stop installed?", nullptr, kOptoLinx},
        {{8}, kHexAddress | kBaud | kRemote, nullptr, nullptr, kOptoLinx},
        {{9}, kRemote, nullptr, kPowerOff, "Set clock from PC?"},
        {{10}, kRemote, "Shift SSB frequency display by 1.5 KHz?", kPowerOff, "Set clock from PC?"},
        {{11, 14, 15, 43, 71, 90, 117, 125, 131, 139}, kBaud | kSpecial},
        {{50, 83}, kBaud | kSpecial, nullptr, nullptr, nullptr, nullptr, kSeriesTwo},
        {{12, 13, 39, 40}, kHexAddress | kBaud | kTemplateBacklight | kSpecial, nullptr, "Invert DPL"},
        {{16}, kScanStop | kBaud | kTemplateModifications | kSpecial},
        {{18}, kBaud | kInterface | kSpecial},
        {{21}, kScanStop | kHexAddress | kBaud | kSpecial, "Fast scan stop?"},
        {{23, 45, 67, 69, 70, 76, 77, 79, 80, 81, 82, 85, 86, 87, 88, 89, 95, 96, 114}, kBaud | kRemote},
        {{24}, kBaud | kPulseWidth},
        {{25, 65, 74}, kBaud},
        {{28, 116}, kHexAddress | kBaud | kVersions | kRemote, nullptr, nullptr, kOptoLinx, kPowerOff},
        {{30, 47}, kBaud | kRemote, nullptr, nullptr, nullptr, kPowerOff},
        {{32}, kHexAddress | kBaud | kSpecial},
        {{33}, kNoPort, "Controlling DF receiver?"},
        {{36},
         kBaud | kSpecial,
         nullptr,
         nullptr,
         nullptr,
         kPowerOff,
         "Note: This radio type is for the AR8200 series one radio only! Series one radios have a green "
         "case. If "
         "you have a black radio, use the AR8200 series two radio type."},
        {{37}, kScanStop | kHexAddress | kBaud | kVersions | kSpecial, nullptr, nullptr, kOptoLinx},
        {{38}, kRemote, nullptr, nullptr, "Keep Baud rate at 9600 BPS"},
        {{41}, kHexAddress | kRemote, "Use CI-V instead of RS-232?", "Keep Baud rate at 9600?"},
        {{42, 46, 62, 75}, kSpecial},
        {{44}, kSpecial, "Line output level", "Stereo output jack"},
        {{52}, kDecimalAddress | kBaud | kSpecial},
        {{120},
         kDecimalAddress | kBaud | kSpecial,
         nullptr,
         nullptr,
         nullptr,
         nullptr,
         nullptr,
         "TCI 8173 HF Communications Receiver"},
        {{126},
         kDecimalAddress | kBaud | kSpecial,
         nullptr,
         nullptr,
         nullptr,
         nullptr,
         nullptr,
         "TCI 8174 HF Communications Receiver"},
        {{53, 54, 55, 56, 57, 58}, kDecimalAddress | kBaud | kRemote},
        {{59}, kDecimalAddress | kBaud | kRemote, nullptr, nullptr, nullptr, nullptr, kDipNote},
        {{60},
         kDecimalAddress | kBaud | kRemote | kStaticDescription,
         "Blank radio display?",
         "Local lockout?",
         nullptr,
         nullptr,
         kDipNote},
        {{68, 93}, kSpecial | kDialUpFlag},
        {{78}, kDecimalAddress | kBaud | kRemote, nullptr, nullptr, nullptr, kPowerOff},
        {{84}, kBaud | kSpecial | kDialUpFlag},
        {{98}, kHexAddress | kBaud | kRemote, nullptr, nullptr, nullptr, kPowerOff},
        {{102, 108},
         kSpecial | kDialUpFlag,
         "Automatically configure COM port",
         "Automatically configure AUDIO port"},
        {{121},
         kFrameRate,
         nullptr,
         nullptr,
         nullptr,
         nullptr,
         kFrameNote,
         "TCI 8173 HF Communications Receiver"},
        {{127},
         kFrameRate,
         nullptr,
         nullptr,
         nullptr,
         nullptr,
         kFrameNote,
         "TCI 8174 HF Communications Receiver"},
        {{133},
         kBaud | kVersions | kLogin | kRemote,
         nullptr,
         nullptr,
         "Connect using ARL2300 or ARL5001F?",
         kPowerOff,
         "NOTE: To use ARL2300/ARL5001F the connect type must be set to NETWORK or NET VIA REMOTE AGENT."},
    };
    return rows;
}

const ModelRow* FindRow(UINT number) {
    for (const ModelRow& row : Rows())
        for (int n : row.numbers)
            if (UINT(n) == number) return &row;
    return nullptr;
}

DialogControlTemplate List(UINT id) {
    return dlg::Styled(dlg::ComboBox(id), WS_VSCROLL | WS_TABSTOP);
}

} // namespace

std::unique_ptr<DialogTemplate> BuildModelTemplate(UINT number, bool editablePort) {
    const ModelRow* row = FindRow(number);
    if (!row) return nullptr;
    const unsigned c = row->controls;
    std::vector<dlg::FormItem> items;
    if (row->receiver) items.push_back(dlg::CText(row->receiver, IDC_RECEIVER_TEXT));
    if (c & kStaticDescription)
        items.push_back(dlg::Field("Description:", dlg::LText("", IDC_DESCRIPTION)));
    else
        items.push_back(dlg::Field("Description:",
                                   dlg::EditText(IDC_DESCRIPTION, 0, 0, 0, 0, ES_AUTOHSCROLL | ES_READONLY)));
    if (!(c & kNoPort))
        items.push_back(
            dlg::Field("Port:", editablePort ? dlg::Styled(dlg::ComboBox(IDC_PORT, 0, 0, 0, 0, CBS_DROPDOWN),
                                                           WS_VSCROLL | WS_TABSTOP)
                                             : List(IDC_PORT)));
    if (c & kBaud) items.push_back(dlg::Field("Baud Rate:", List(IDC_BAUD)));
    if (c & kHexAddress)
        items.push_back(dlg::Field(
            "CI-V Address:", dlg::EditText(IDC_HEX_ADDRESS, 0, 0, 0, 0, ES_AUTOHSCROLL | ES_UPPERCASE)));
    if (c & kDecimalAddress)
        items.push_back(dlg::Field(
            "Bus Address:", dlg::EditText(IDC_DECIMAL_ADDRESS, 0, 0, 0, 0, ES_AUTOHSCROLL | ES_UPPERCASE)));
    if (c & kScanStop) items.push_back(dlg::Field("Scan stop input:", List(IDC_SCAN_STOP)));
    if (c & kTemplateBacklight) items.push_back(dlg::Field("Backlight:", List(IDC_BACKLIGHT)));
    if (c & kInterface) items.push_back(dlg::Field("Interface type:", List(IDC_INTERFACE)));
    if (c & kTemplateModifications)
        items.push_back(dlg::Field("Radio modifications:", List(IDC_MODIFICATIONS)));
    if (c & kVersions) items.push_back(dlg::Field("Radio version:", List(IDC_VERSION)));
    if (c & kLogin) {
        items.push_back(dlg::Field("Username:", dlg::EditText(IDC_USER_NAME)));
        items.push_back(
            dlg::Field("Password:", dlg::EditText(IDC_PASSWORD, 0, 0, 0, 0, ES_AUTOHSCROLL | ES_PASSWORD)));
    }
    if (c & kPulseWidth)
        items.push_back(
            dlg::Field("1 PPS Pulse Width (msec):", dlg::EditText(IDC_PULSE_WIDTH, 0, 0, 0, 0, ES_NUMBER)));
    if (c & kFrameRate)
        items.push_back(dlg::Field("PAN Data Rate ((frames / sec):",
                                   dlg::EditText(IDC_FRAME_RATE, 0, 0, 0, 0, ES_NUMBER)));
    const std::pair<UINT, const char*> options[] = {{IDC_OPTION1, row->option1},
                                                    {IDC_OPTION2, row->option2},
                                                    {IDC_OPTION3, row->option3},
                                                    {IDC_OPTION4, row->option4}};
    for (const auto& [id, label] : options)
        if (label) items.push_back(dlg::CheckBox(label, id));
    if (c & kDialOut) items.push_back(dlg::CheckBox("Dial out to radio via modem", IDC_DIAL_OUT));
    if (row->note) items.push_back(dlg::LText(row->note, IDC_STATIC));
    std::vector<DialogControlTemplate> buttons;
    if (c & kSpecial) buttons.push_back(dlg::PushButton("Special", IDC_SPECIAL));
    if (c & kDialUpFlag) buttons.push_back(dlg::PushButton("Dial Up", IDC_DIAL_UP));
    buttons.push_back(dlg::DefPushButton("Ok", IDOK));
    buttons.push_back(dlg::PushButton("Cancel", IDCANCEL));
    items.push_back(dlg::Buttons(std::move(buttons)));
    return std::make_unique<DialogTemplate>(dlg::Form("Settings", std::move(items)));
}
