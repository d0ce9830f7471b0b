/*
 * Runs the dialog that lists, adds, removes and saves the radios, decoders, auxiliary devices and
 * single devices of one ini file. ConfigLoad reads the file into fixed arrays of device records,
 * ReTag numbers and names them, and FillRows shows them in the grid and remembers which record
 * stands on which row. The buttons change the arrays and then call ReTag, because numbers, tags,
 * pair marks and rows follow from array order. Readers and auxiliary devices refer to their radio
 * by array index, so removing a radio must adjust those links. ConfigSave writes the numbers and
 * tags that ReTag left.
 */
#include "mfc/precompiled.h"

#include "engine/global_radio_config.h"

#include "config/com_ports.h"
#include "config/config_file.h"
#include "config/device_settings_reset.h"
#include "config/dialogs/dialog_ids.h"
#include "engine/audio_select.h"
#include "engine/decoder_connect.h"
#include "engine/device_config.h"
#include "engine/device_select.h"
#include "engine/scan_config.h"

// The mixer first: the recording layout it brings names a type that the descriptor
// header's field accessor would otherwise hide.
#include "dravik/mixer.h"

#include "config/dialogs/dialog_support.h"
#include "dravik/device_descriptor.h"
#include "dravik/scan_app.h"
#include "win/dialogs.h"
#include "win/ini.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

using namespace config_dialogs;

IMPLEMENT_DYNAMIC(CGlobalRadioConfig, CDialog)

BEGIN_MESSAGE_MAP(CGlobalRadioConfig, CDialog)
ON_BN_CLICKED(IDC_GLOBAL_ADD_RADIO, OnNewRadio)
ON_BN_CLICKED(IDC_GLOBAL_ADD_OTHER, OnNewReader)
ON_BN_CLICKED(IDC_GLOBAL_REMOVE, OnDelete)
ON_BN_CLICKED(IDC_GLOBAL_RESET, OnRigReset)
ON_MESSAGE(WM_CONFIG_NET_CHANGE, OnNetChange)
END_MESSAGE_MAP()

namespace {

// Marks a link to no radio. The link tests compare with m_radioCount, a BYTE, so 255 can never
// pass as a valid index.
constexpr BYTE kNone = 255;
constexpr int kNoConnectionNumber = 256; // "Radio#256" reads back as no connection
// The card index is the top byte of AudioInput, so 256 counters cover each value it can take.
constexpr int kMaxCards = 256;
constexpr size_t kTagChars = 19;
// A radio's tag is also the name of its ini section, so section names are read with the same limit
// as tags.
constexpr size_t kSectionChars = 19;

enum : BYTE { kGpsType = 24, kCompassType = 110, kAttitudeType = 122 };

// Working fields of a stored copy: bytes of the run-time area that a closed device never uses.
constexpr size_t kListNumberOffset = 200;
constexpr size_t kAffiliationOffset = 211;
// One byte more than kTagChars, which leaves room for a full radio tag and its closing zero.
constexpr size_t kAffiliationSize = 20;
static_assert(kAffiliationOffset + kAffiliationSize <=
              offsetof(device, driver_area) + sizeof(device::driver_area));

// Single devices: section, type (0: any type, the switcher), record member.
struct SingleDevice {
    const char* section;
    BYTE type;
    device CGlobalRadioConfig::*record;
};
// FillRows shows the single devices in this order, and load and save walk the same table. The
// section is the fixed ini section of the device, since these have no numbered list.
constexpr SingleDevice kSingles[] = {
    {"GPS", kGpsType, &CGlobalRadioConfig::m_gps},
    {"DCM", kCompassType, &CGlobalRadioConfig::m_compass},
    {"AHR", kAttitudeType, &CGlobalRadioConfig::m_attitude},
    {"AudioSwitcher", 0, &CGlobalRadioConfig::m_audioSwitcher},
};

// Connection kinds reached through the network (the "@" tags and the first numbers):
// Network, Remote Agent, Net Dial-Up and Net via Remote Agent.
bool NetworkKind(BYTE kind) {
    return kind == 2 || kind == 3 || kind == 5 || kind == 6;
}

CString Printf(const char* format, auto... args) {
    // Longer results are cut at 255 characters; snprintf still closes the text with a zero.
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

CString Tag(const device& record) {
    return config::FieldText(record.radio_name, sizeof record.radio_name);
}
void SetTag(device& record, const CString& tag) {
    config::CopyToField(record.radio_name, sizeof record.radio_name, tag, kTagChars);
}

// The location as a tag part: no spaces, "-" as "_", upper case.
CString LocationPart(const device& record) {
    CString part;
    for (char c : config::FieldText(record.Location, sizeof record.Location)) {
        if (c == ' ') continue;
        // The cast matters: toupper is undefined for negative values, which a plain char above 127
        // can give.
        part.push_back(c == '-' ? '_' : char(std::toupper(static_cast<unsigned char>(c))));
    }
    return part;
}

void EraseAll(CString& text, const char* piece) {
    // Searches again from the start after each cut, so a piece that forms when the ends close up
    // goes too: "_MA_MAININ" without "_MAIN" becomes empty.
    for (size_t at; (at = text.find(piece)) != CString::npos;)
        text.erase(at, std::strlen(piece));
}

// The connection of a loaded reader or device: "Radio#m" names list entry m - 1.
BYTE ParseConnection(const CString& value) {
    // std::find rather than the string's own find, which GCC 12 inlines into a memchr whose
    // bound it cannot prove and warns about.
    const size_t hash = size_t(std::find(value.begin(), value.end(), '#') - value.begin());
    // std::find returns the end when there is no '#', and the position then equals the size.
    if (hash == value.size()) return kNone;
    int m = 0;
    for (size_t i = hash + 1; i < value.size() && std::isdigit(static_cast<unsigned char>(value[i])); ++i) {
        // "Radio#12" goes through 1 and 12 and yields index 11. Leaving as soon as the value
        // passes kListSize also keeps a long row of digits from overflowing the int.
        m = m * 10 + (value[i] - '0');
        if (m > CGlobalRadioConfig::kListSize) return kNone;
    }
    // Both "Radio#0" and a '#' with no digits after it leave m at 0, which names no entry.
    return m == 0 ? kNone : BYTE(m - 1);
}

void SetAffiliation(device& record, const CString& text) {
    config::CopyToField(reinterpret_cast<char*>(&record) + kAffiliationOffset, kAffiliationSize, text,
                        kAffiliationSize - 1);
}

} // namespace

// ---- Construction ----

CGlobalRadioConfig::CGlobalRadioConfig(const char* iniFile, const char* title, CWnd* parent)
    : CDialog(IDD_GLOBAL_RADIO_CONFIG, parent), m_iniFile(iniFile) {
    // A zeroed record has Type 0, which the rest of the class reads as "no device here".
    std::memset(m_radios, 0, sizeof m_radios);
    std::memset(m_readers, 0, sizeof m_readers);
    std::memset(m_auxDevices, 0, sizeof m_auxDevices);
    std::memset(m_readerRadio, 0, sizeof m_readerRadio);
    std::memset(m_auxRadio, 0, sizeof m_auxRadio);
    for (const SingleDevice& single : kSingles)
        std::memset(&(this->*single.record), 0, sizeof(device));
    // Row class -1 means an empty row; OnDelete and OnRigReset answer it with a beep.
    std::fill(std::begin(m_rowClass), std::end(m_rowClass), -1);
    std::fill(std::begin(m_rowIndex), std::end(m_rowIndex), 0);

    m_grid.m_iniFile = iniFile;
    m_title = title ? CString(title) : CScanApp::GetScanApp()->ProductName() + " Device Configuration";

    // A value of -1 means no port mask is stored, and each port is then probed. Otherwise bit n -
    // 1 stands for COMn: a mask of 5 lists COM1 and COM3.
    const int mask = config::ReadInt(iniFile, "Orvane", "PortMask", -1);
    for (int n = 1; n <= 32; ++n) {
        const bool listed = mask == -1 ? ComPortPresent(iniFile, n) : (unsigned(mask) >> (n - 1)) & 1u;
        if (listed) m_grid.m_comPorts += Printf("COM%d\n", n);
    }
    m_externalTune = CScanApp::GetScanApp()->GetProfileIntA("Workgroup", "ExternalTuneEnable", 0);
    m_grid.m_externalTune = m_externalTune;
}

CGlobalRadioConfig::~CGlobalRadioConfig() {
    // The descriptors made in OnInitDialog belong to the dialog. Types without one hold null,
    // which delete accepts.
    for (Device*& descriptor : m_descriptors) {
        delete descriptor;
        descriptor = nullptr;
    }
}

void CGlobalRadioConfig::EnumerateLocalComPorts() {
    CScanApp* app = CScanApp::GetScanApp();
    PcrLookupPlaces places;
    places.configurationFile = app->ConfigurationFile();
    const uint32_t mask = config::EnumerateComPorts(places);
    // The constructor reads this mask to build the grid's port list, so a dialog that already
    // exists keeps its old list.
    WritePrivateProfileInt("Orvane", "PortMask", int(mask), places.configurationFile.c_str());
}

void CGlobalRadioConfig::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
}

BOOL CGlobalRadioConfig::OnInitDialog() {
    BeginWaitCursor();
    CDialog::OnInitDialog();
    CenterWindow();
    // The descriptors must be there before ConfigLoad, which uses ClassOf to sort out readers and
    // auxiliary devices. An old descriptor is deleted first so that a repeated call does not leak
    // it.
    for (int type = 0; type < kTypes; ++type) {
        delete m_descriptors[type];
        m_descriptors[type] = nullptr;
        auto* descriptor = new Device(type);
        // Type numbers that give no valid descriptor, or one for another type, stay null.
        // DescriptorOf then reports them as unknown.
        if (descriptor->IsValid() && descriptor->Type() == type) {
            m_descriptors[type] = descriptor;
        } else {
            delete descriptor;
        }
    }
    SetWindowText(m_title.c_str());

    // The grid is control 100, over the place the template leaves for it.
    CRect site(7, 7, 633, 212);
    // Turns dialog units into pixels, so the grid follows the size of the dialog font.
    MapDialogRect(&site);
    m_grid.CreateGrid(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, site, this, IDC_GLOBAL_GRID);
    m_grid.SetNumberRows(kRows);

    // Loading only fills the arrays. ReTag then gives the numbers and tags and fills the grid.
    ConfigLoad();
    ReTag();
    EndWaitCursor();
    return TRUE;
}

void CGlobalRadioConfig::OnOK() {
    // When the save fails the dialog stays open and the edits remain in memory.
    if (!ConfigSave()) return;
    EndDialog(IDOK);
}

void CGlobalRadioConfig::OnCancel() {
    CDialog::OnCancel();
}

// ---- Working fields ----

BYTE CGlobalRadioConfig::ListNumber(const device& record) {
    // The number lives inside the record itself, so it moves along when records are copied or
    // shifted. It holds the value of the last ReTag.
    return reinterpret_cast<const BYTE*>(&record)[kListNumberOffset];
}

void CGlobalRadioConfig::SetListNumber(device& record, BYTE number) {
    reinterpret_cast<BYTE*>(&record)[kListNumberOffset] = number;
}

CString CGlobalRadioConfig::Affiliation(const device& record) {
    return config::FieldText(reinterpret_cast<const char*>(&record) + kAffiliationOffset, kAffiliationSize);
}

Device* CGlobalRadioConfig::DescriptorOf(int type) const {
    // Type 0 means no device and has no descriptor, even though the array has an entry 0.
    return type > 0 && type < kTypes ? m_descriptors[type] : nullptr;
}

int CGlobalRadioConfig::ClassOf(int type) const {
    const Device* descriptor = DescriptorOf(type);
    // The -1 for an unknown type matches no wanted class in loadList, and FillRows replaces it
    // with a default class.
    return descriptor ? descriptor->DeviceClass() : -1;
}

// ---- Loading ----

void CGlobalRadioConfig::ConfigLoad() {
    BeginWaitCursor();
    // Without a key a reader or device is connected to no radio.
    std::fill(std::begin(m_readerRadio), std::end(m_readerRadio), kNone);
    std::fill(std::begin(m_auxRadio), std::end(m_auxRadio), kNone);
    const char* file = m_iniFile;

    // The clamp keeps a wrong count in the file from running past the array, and keeps the value
    // within a BYTE.
    m_radioCount =
        BYTE(std::clamp(config::ReadInt(file, "Orvane", "RadiosInstalled", 0), 0, int(m_radioMax)));
    // Without radios the function returns before the single devices are read. ConfigSave needs
    // this flag to tell a device that was removed here from one that was never loaded.
    singlesLoaded_ = m_radioCount > 0;
    if (m_radioCount == 0) {
        EndWaitCursor();
        return;
    }
    m_readerCount =
        BYTE(std::clamp(config::ReadInt(file, "Orvane", "ToneReadersInstalled", 0), 0, int(m_readerMax)));
    m_auxCount =
        BYTE(std::clamp(config::ReadInt(file, "Orvane", "AuxiliaryDevicesInstalled", 0), 0, int(m_auxMax)));

    // The slot c falls behind i when a key is missing, so the records close up: with Radio#2
    // absent, Radio#1 and Radio#3 land in entries 0 and 1.
    int c = 0;
    for (int i = 1; i <= m_radioCount; ++i) {
        const CString section =
            config::ReadText(file, "Radios", Printf("Radio#%d", i).c_str(), "", kSectionChars);
        if (section.empty()) {
            std::memset(&m_radios[c], 0, sizeof(device));
            continue;
        }
        // The first argument is the number from the file less one, not the slot. ConfigSave passes
        // ListNumber less one in the same place.
        DeviceLoad(i - 1, section.c_str(), &m_radios[c], file);
        ++c;
    }
    // From here on the count is that of the records really loaded.
    m_radioCount = BYTE(c);

    // Readers (class 1) and auxiliary devices (class 5) load the same way.
    auto loadList = [&](const char* listSection, const char* connections, const char* keyFormat,
                        int wantedClass, device* records, BYTE* links, BYTE& count) {
        int loaded = 0;
        for (int i = 1; i <= count; ++i) {
            const CString key = Printf(keyFormat, i);
            const CString section = config::ReadText(file, listSection, key.c_str(), "", kSectionChars);
            if (section.empty()) {
                std::memset(&records[loaded], 0, sizeof(device));
                continue;
            }
            // The class is checked before loading, so a section of another class, or of an unknown
            // type, takes no slot. Radios are not checked this way, and one of unknown type stays
            // in the list.
            if (ClassOf(config::ReadInt(file, section.c_str(), "Type", 0)) != wantedClass) continue;
            DeviceLoad(-1, section.c_str(), &records[loaded], file);
            // The connection has the same key as the device but stands in a section of its own. It
            // goes to the same index as the record, and the two arrays must stay in step.
            links[loaded] = ParseConnection(config::ReadText(file, connections, key.c_str(), "", 64));
            ++loaded;
        }
        // The count is a reference to the member, which drops to the number of entries kept.
        count = BYTE(loaded);
    };
    loadList("ToneReaders", "Connections", "Reader#%d", DEVICE_CLASS_TONE_READER, m_readers, m_readerRadio,
             m_readerCount);
    loadList("AuxiliaryDevices", "AuxiliaryDeviceConnections", "AuxDev#%d", DEVICE_CLASS_AUXILIARY,
             m_auxDevices, m_auxRadio, m_auxCount);

    for (const SingleDevice& single : kSingles)
        DeviceLoad(-1, single.section, &(this->*single.record), file);
    EndWaitCursor();
}

// ---- Numbers, tags and rows ----

void CGlobalRadioConfig::TagRadio(device& record, int number, bool network) {
    const Device* descriptor = DescriptorOf(record.Type);
    const char* at = network ? "@" : "";
    // ReTag numbers the dual receiver records 0, 1, 2, 3 and so on in Option3, so an even value is
    // a main receiver and an odd one a sub.
    const char* half = (record.Option3 & 1) ? "SUB" : "MAIN";
    CString tag;
    CString location = LocationPart(record);
    if (!location.empty()) {
        if (TypeHasTraits(record.Type, MODEL_DUAL_RECEIVER)) {
            // Removes the suffix that an earlier run put into Location. Otherwise "ROOF_MAIN"
            // would become "ROOF_MAIN_MAIN" at the next ReTag.
            EraseAll(location, "_MAIN");
            EraseAll(location, "_SUB");
            // The widths leave room for a two-digit number within the 19 characters of a tag: "@"
            // + 10 + "_MAIN" + "-12" is 19, and so is 11 + "_MAIN" + "-12" without the "@".
            tag = network ? Printf("@%-.10s_%s-%d", location.c_str(), half, number)
                          : Printf("%-.11s_%s-%d", location.c_str(), half, number);
            // The location is written back with its suffix, in upper case and without spaces, so
            // the two halves of a receiver differ there too. The result has at most 63 characters,
            // 58 + "_MAIN".
            config::CopyToField(record.Location, sizeof record.Location,
                                Printf("%-.58s_%s", location.c_str(), half), sizeof record.Location - 1);
        } else {
            // Again 19 characters with a two-digit number: "@" + 15 + "-12", or 16 + "-12". The
            // number comes last and must not be cut off, because it keeps equal locations apart.
            tag = network ? Printf("@%-.15s-%d", location.c_str(), number)
                          : Printf("%-.16s-%d", location.c_str(), number);
        }
    } else if (!descriptor) {
        // A radio of unknown type has no short name to use, but still gets a tag and a number.
        tag = Printf("%sRadio-%d", at, number);
    } else if (TypeHasTraits(record.Type, MODEL_DUAL_RECEIVER)) {
        tag = Printf("%s%s_%s-%d", at, descriptor->ShortName(), half, number);
    } else {
        tag = Printf("%s%s-%d", at, descriptor->ShortName(), number);
    }
    SetTag(record, tag);
    // ConfigSave uses this number for the "Radio#" key and for the connections that point to this
    // radio.
    SetListNumber(record, BYTE(number));
}

void CGlobalRadioConfig::ReTag() {
    // A new fill can put another device on a selected row, and a delete would then hit the wrong
    // one.
    m_grid.ClearSelections();

    // Counts the dual receiver records in list order. Main and sub are told apart by this count
    // alone, so the two records of a receiver must be added and removed together, main first.
    int pairs = 0;
    for (int i = 0; i < m_radioCount; ++i)
        if (TypeHasTraits(m_radios[i].Type, MODEL_DUAL_RECEIVER)) m_radios[i].Option3 = BYTE(pairs++);

    // Network-connected radios first; every other kind (a kind this program does not know
    // included) counts as local, so that each radio gets a number.
    int number = 1;
    // Two passes give out the numbers, but the array keeps its order. Entries that are local,
    // network, local get the numbers 2, 1, 3.
    for (bool network : {true, false})
        for (int i = 0; i < m_radioCount; ++i)
            if (NetworkKind(m_radios[i].ConnectType) == network) TagRadio(m_radios[i], number++, network);

    CScanApp* app = CScanApp::GetScanApp();
    // ReTag also runs at opening, after a change of connection and after each add or remove. While
    // the setting stays on and a dual receiver is listed, the question therefore comes back.
    if (pairs > 0 && app->GetProfileIntA("Settings", "MuteWhenNotActive", 1) != 0) {
        MessageBeep(MB_ICONINFORMATION);
        const int answer = MessageBoxA(
            m_hWnd,
            "The Mute When Not Active feature setting is currently set to ON. This will prevent hearing both "
            "receivers in the PCR-2500 at the same time. We strongly recommend that you turn this setting "
            "OFF "
            "when using the PCR-2500. To turn this feature OFF now, press YES.",
            "Audio Mute Setting with PCR-2500", MB_ICONINFORMATION | MB_YESNO);
        if (answer == IDYES) {
            // Written to the profile for later runs and set in the application object for the
            // current one.
            app->WriteProfileInt("Settings", "MuteWhenNotActive", 0);
            app->m_muteWhenNotActive = FALSE;
        }
    }

    // Readers and auxiliary devices: network forms ("@") for kinds reached through the network,
    // local forms for the others, IEEE-488 included.
    auto tagList = [&](device* records, int count, const char* unnamed) {
        // Each list counts from 1 on its own, so a reader and a radio can have the same number.
        int n = 1;
        for (bool network : {true, false})
            for (int i = 0; i < count; ++i) {
                device& record = records[i];
                // Skips records that belong to the other pass, so network devices get the low
                // numbers as with the radios.
                if (NetworkKind(record.ConnectType) != network) continue;
                const Device* descriptor = DescriptorOf(record.Type);
                const CString tag = descriptor
                                        ? Printf("%s%s-%d", network ? "@" : "", descriptor->ShortName(), n)
                                        : Printf(unnamed, n);
                SetTag(record, tag);
                SetListNumber(record, BYTE(n++));
            }
    };
    tagList(m_readers, m_readerCount, "Decoder-%d");
    tagList(m_auxDevices, m_auxCount, "AuxDevice-%d");

    // Comes last because the rows show the new tags, and the affiliation texts copy the tags of
    // the radios.
    FillRows();
}

void CGlobalRadioConfig::FillRows() {
    int row = 0;
    auto fill = [&](int deviceClass, int index, device* record) {
        // Devices beyond the last row are not shown, but they stay in the arrays and are still
        // saved.
        if (row >= kRows) return;
        // The class and index are the way back from a grid row to its record; OnDelete relies on
        // both.
        m_rowClass[row] = deviceClass;
        m_rowIndex[row] = index;
        m_grid.Load(row, record, DescriptorOf(record->Type));
        ++row;
    };
    auto affiliate = [&](device& record, BYTE link) {
        // A link of kNone, or one past the list, gives an empty text.
        SetAffiliation(record, link < m_radioCount ? Tag(m_radios[link]) : CString());
    };

    for (int i = 0; i < m_radioCount; ++i) {
        const int deviceClass = ClassOf(m_radios[i].Type);
        // A radio of unknown type is shown as a plain radio, which lets OnDelete find and remove
        // it.
        fill(deviceClass < 0 ? DEVICE_CLASS_RADIO : deviceClass, i, &m_radios[i]);
    }
    for (int i = 0; i < m_readerCount; ++i) {
        affiliate(m_readers[i], m_readerRadio[i]);
        fill(DEVICE_CLASS_TONE_READER, i, &m_readers[i]);
    }
    for (int i = 0; i < m_auxCount; ++i) {
        affiliate(m_auxDevices[i], m_auxRadio[i]);
        fill(DEVICE_CLASS_AUXILIARY, i, &m_auxDevices[i]);
    }
    for (const SingleDevice& single : kSingles) {
        device& record = this->*single.record;
        // A fixed slot shows its record only when the type fits. The switcher slot, with type 0 in
        // the table, takes whatever type is not 0.
        if (record.Type == 0 || (single.type != 0 && record.Type != single.type)) continue;
        // The positioning devices share one class and the index 0, so OnDelete has to tell them
        // apart by the model text in the row.
        const int deviceClass = single.type ? DEVICE_CLASS_POSITIONING : ClassOf(record.Type);
        fill(deviceClass < 0 ? DEVICE_CLASS_AUDIO_SWITCHER : deviceClass, 0, &record);
    }
    // Rows left over from a longer list must be emptied, or they would go on showing removed
    // devices.
    for (; row < kRows && row < m_grid.GetNumberRows(); ++row) {
        m_rowClass[row] = -1;
        m_rowIndex[row] = 0;
        m_grid.Load(row, nullptr, nullptr);
    }
    m_grid.RedrawAll();
}

LRESULT CGlobalRadioConfig::OnNetChange(WPARAM, LPARAM) {
    // A radio that changes between network and local moves to the other numbering pass and gains
    // or loses its "@". With that the numbers of other devices can shift too.
    ReTag();
    return 0;
}

// ---- Saving ----

bool CGlobalRadioConfig::ConfigSave() {
    BeginWaitCursor();
    const char* file = m_iniFile;
    // Hundreds of keys: one replace of the file instead of one per key.
    ProfileWriteBatch batch(file);
    config::WriteInt(file, "Orvane", "RadiosInstalled", m_radioCount);
    config::WriteInt(file, "Orvane", "ToneReadersInstalled", m_readerCount);
    config::WriteInt(file, "Orvane", "AuxiliaryDevicesInstalled", m_auxCount);
    // A null key deletes the whole section. Keys with numbers that are no longer used would
    // otherwise survive from a longer list.
    for (const char* section :
         {"Radios", "ToneReaders", "Connections", "AudioConnections", "AuxiliaryDeviceConnections"})
        WritePrivateProfileStringA(section, nullptr, nullptr, file);

    // Counts the radios for each sound card. The index is the top byte of the input code, so an
    // AudioInput of 0x02000001 adds one to card 2.
    int cardRadios[kMaxCards] = {};
    int cx12 = 0, dc70 = 0, dc71 = 0, tuneTargets = 0;
    for (int i = 0; i < m_radioCount; ++i) {
        device& record = m_radios[i];
        Device* descriptor = DescriptorOf(record.Type);
        if (!descriptor) continue;
        // The file follows the numbers of ReTag, not the array order, so the next load brings the
        // network radios first.
        const int number = ListNumber(record);
        const CString tag = Tag(record);
        config::WriteText(file, "Radios", Printf("Radio#%d", number).c_str(), tag);
        // The fixed line codes (below 0) name no sound card.
        if (record.AudioInput >= 0) ++cardRadios[(uint32_t(record.AudioInput) >> 24) & 0xFF];
        DeviceSave(number - 1, tag.c_str(), &record, descriptor, file);
        // List devices are saved like the others but stay out of the hardware and tune counts
        // below.
        if (descriptor->DeviceClass() == DEVICE_CLASS_LIST_DEVICE) continue;
        if (record.Signal == 19 || record.Signal == 20) ++cx12;
        if (record.Signal == 17) ++dc70;
        if (record.Signal == 18) ++dc71;
        // Counts the radios with a priority other than 0; the size of the priority does not matter
        // here.
        if (record.ExternalTunePriority) ++tuneTargets;
    }
    config::WriteInt(file, "Orvane", "CX12Installed", cx12);
    config::WriteInt(file, "Orvane", "DC70Installed", dc70);
    config::WriteInt(file, "Orvane", "DC71Installed", dc71);
    if (m_externalTune) config::WriteInt(file, "Orvane", "ExternalTuneTargets", tuneTargets);

    DWORD systemTypes = 0;
    // Links hold array indexes while the file wants ReTag numbers. If entry 0 has number 2, a link
    // of 0 is saved as "Radio#2". The next load puts that radio in entry 1 and reads the link as
    // 1.
    auto radioNumber = [&](BYTE link) {
        return link < m_radioCount ? int(ListNumber(m_radios[link])) : kNoConnectionNumber;
    };
    auto saveList = [&](device* records, const BYTE* links, int count, const char* listSection,
                        const char* connections, const char* keyFormat, bool readers) {
        for (int i = 0; i < count; ++i) {
            device& record = records[i];
            Device* descriptor = DescriptorOf(record.Type);
            if (!descriptor) continue;
            // Collects the bits of all known readers for the SystemTypes key; auxiliary devices
            // add none.
            if (readers) systemTypes |= descriptor->SystemTypes();
            // Built from the short name and number rather than taken from the tag, so a network
            // device has no "@" in its section name.
            const CString section = Printf("%s-%d", descriptor->ShortName(), ListNumber(record));
            config::WriteText(file, listSection, Printf(keyFormat, ListNumber(record)).c_str(), section);
            if (!readers || descriptor->DeviceClass() == DEVICE_CLASS_TONE_READER)
                DeviceSave(-1, section.c_str(), &record, descriptor, file);
        }
        // A separate pass that needs no descriptor, so a record of unknown type keeps its
        // connection key.
        for (int i = 0; i < count; ++i)
            config::WriteText(file, connections, Printf(keyFormat, ListNumber(records[i])).c_str(),
                              Printf("Radio#%d", radioNumber(links[i])));
    };
    saveList(m_readers, m_readerRadio, m_readerCount, "ToneReaders", "Connections", "Reader#%d", true);
    saveList(m_auxDevices, m_auxRadio, m_auxCount, "AuxiliaryDevices", "AuxiliaryDeviceConnections",
             "AuxDev#%d", false);

    for (const SingleDevice& single : kSingles) {
        device& record = this->*single.record;
        // A slot in use is saved under its fixed section name. An empty one is marked in the file
        // only if it had been loaded and the file still names a type.
        if (record.Type != 0) {
            DeviceSave(-1, single.section, &record, DescriptorOf(record.Type), file);
        } else if (singlesLoaded_ && config::ReadInt(file, single.section, "Type", 0) != 0) {
            // A device removed here must not come back at the next opening.
            config::WriteInt(file, single.section, "Type", 0);
        }
    }

    // The list has to be built before m_wave_in_count is read.
    CMixer::BuildAudioDeviceList(0);
    // The upper bound is the size of cardRadios. Cards without a radio get a 0, because their
    // section was deleted above.
    const int cards = std::clamp(CMixer::m_wave_in_count, 0, kMaxCards);
    for (int card = 0; card < cards; ++card)
        config::WriteInt(file, "AudioConnections", Printf("Card%dRadios", card).c_str(), cardRadios[card]);
    config::WriteInt(file, "Orvane", "SystemTypes", int(systemTypes));
    EndWaitCursor();
    // The result goes back to OnOK, which closes the dialog only on success.
    return CommitConfiguration(*this, batch, file);
}

// ---- Buttons ----

void CGlobalRadioConfig::OnNewRadio() {
    if (m_radioCount >= m_radioMax) {
        MessageBeep(MB_ICONINFORMATION);
        return;
    }
    CDeviceSelect select;
    select.m_mode = 0;
    if (select.DoModal() != IDOK) return;
    const BYTE type = select.m_type;
    Device* descriptor = DescriptorOf(type);
    // The dual receiver takes two records.
    if (!descriptor || (TypeHasTraits(type, MODEL_DUAL_RECEIVER) && m_radioCount + 2 > m_radioMax)) {
        MessageBeep(MB_ICONINFORMATION);
        return;
    }
    // From now on OnNewReader asks for a save first, since its connection chooser works from the
    // file.
    m_changed = 1;

    CDeviceConfig settings(descriptor->DialogNumber(), m_iniFile);
    // The defaults go in before the dialog opens, so the user starts from them and a cancel leaves
    // the list untouched.
    descriptor->DeviceDefault(&settings.m_device, 255);
    if (settings.DoModal() != IDOK) return;

    if (!TypeHasTraits(type, MODEL_DUAL_RECEIVER)) {
        m_radios[m_radioCount++] = settings.m_device;
        ReTag();
        return;
    }
    // Holds the audio choice for the next record. The initial values apply when the user answers
    // No or cancels the audio dialog.
    struct Audio {
        int input = AUDIO_LINE_AUTOMATIC, output = AUDIO_LINE_NONE, monitor = AUDIO_LINE_DEFAULT_OUTPUT,
            role = 1;
    } held;
    MessageBeep(MB_ICONINFORMATION);
    const bool route =
        MessageBoxA(
            m_hWnd,
            "With this receiver you can route audio from each receiver to the right and left computer "
            "speakers. To do this, change the monitor output line for each receiver to the appropriate "
            "sound card output line, Would you like to do this now?",
            "Audio Settings", MB_ICONINFORMATION | MB_YESNO) == IDYES;
    auto choose = [&](const char* receiver) {
        if (!route) return;
        CAudioSelect audio(m_iniFile, descriptor);
        audio.m_title = CString("Audio Settings for ") + receiver;
        audio.m_audioInput = held.input;
        audio.m_audioOutput = held.output;
        audio.m_audioMonitor = held.monitor;
        audio.m_dspRole = held.role;
        // A cancel leaves held as it was, and the record is still added with those values.
        if (audio.DoModal() != IDOK) return;
        held = {audio.m_audioInput, audio.m_audioOutput, audio.m_audioMonitor, audio.m_dspRole};
    };
    // Both records start as copies of the same settings and differ only in their audio fields,
    // until ReTag sets Option3 and the location suffix.
    auto append = [&] {
        device& record = m_radios[m_radioCount++];
        record = settings.m_device;
        record.AudioInput = held.input;
        record.AudioOutput = held.output;
        record.AudioMonitor = held.monitor;
        record.AudioDSPRole = held.role;
    };
    // Main must be appended before sub and directly next to it: ReTag makes the first of the two
    // even and the second odd.
    choose("Main Receiver");
    append();
    // Puts the three lines back to their defaults so that the sub does not inherit them from the
    // main receiver. The role is not reset and carries over.
    held.input = AUDIO_LINE_AUTOMATIC;
    held.output = AUDIO_LINE_NONE;
    held.monitor = AUDIO_LINE_DEFAULT_OUTPUT;
    choose("Sub Receiver");
    append();
    // Called once, after both records are in place, so that the pair is numbered as a whole.
    ReTag();
}

void CGlobalRadioConfig::OnNewReader() {
    if (m_changed) {
        // The connection chooser lists the radios saved in the file.
        MessageBeep(MB_ICONINFORMATION);
        const int answer =
            MessageBoxA(m_hWnd,
                        "The new radio configuration needs to be saved before you can add other "
                        "device types. Press OK to save the configuration now, then select Device "
                        "Settings again.",
                        "Save Configuration", MB_ICONINFORMATION | MB_OKCANCEL);
        // OnOK also closes the dialog after a good save, which is why the text asks the user to
        // open it again.
        if (answer == IDOK) OnOK();
        return;
    }
    CDeviceSelect select;
    select.m_mode = 1;
    if (select.DoModal() != IDOK) return;
    const BYTE type = select.m_type;
    Device* descriptor = DescriptorOf(type);
    // There is one slot for each positioning type, so a second device of the same type is refused
    // instead of replacing the first.
    const bool present = (type == kGpsType && m_gps.Type) || (type == kCompassType && m_compass.Type) ||
                         (type == kAttitudeType && m_attitude.Type);
    const bool auxiliary = descriptor && descriptor->DeviceClass() == DEVICE_CLASS_AUXILIARY;
    const bool full = auxiliary ? m_auxCount >= m_auxMax : m_readerCount >= m_readerMax;
    if (!descriptor || present || full) {
        MessageBeep(MB_ICONINFORMATION);
        return;
    }

    CDeviceConfig settings(descriptor->DialogNumber(), m_iniFile);
    descriptor->DeviceDefault(&settings.m_device, 255);
    if (settings.DoModal() != IDOK) return;

    // A positioning device goes into its own slot and is not connected to a radio, so the
    // connection chooser is skipped. The switcher entry, with type 0, is passed over.
    for (const SingleDevice& single : kSingles)
        if (single.type && single.type == type) {
            this->*single.record = settings.m_device;
            ReTag();
            return;
        }

    CDecoderConnect connect(m_iniFile);
    // The chooser gets the array itself, not a copy.
    connect.m_radios = m_radios;
    if (connect.DoModal() != IDOK) return;
    if (auxiliary) {
        // The link and the record must go to the same index, so the count goes up only with the
        // second of the two.
        m_auxRadio[m_auxCount] = connect.m_radio;
        m_auxDevices[m_auxCount++] = settings.m_device;
    } else {
        m_readerRadio[m_readerCount] = connect.m_radio;
        m_readers[m_readerCount++] = settings.m_device;
    }
    ReTag();
}

// The row selected by its number (a whole row); beeps when there is none.
bool CGlobalRadioConfig::SelectedRow(long* row) {
    int col = 0;
    // The row is checked against kRows because the callers use it as an index into m_rowClass and
    // m_rowIndex.
    if (m_grid.EnumFirstSelected(&col, row) != UG_SUCCESS || !m_grid.IsSelected(1, *row) || *row < 0 ||
        *row >= kRows) {
        MessageBeep(MB_ICONINFORMATION);
        return false;
    }
    return true;
}

void CGlobalRadioConfig::RemoveReader(int index) {
    // Closes the gap by shifting the later entries down. The links must shift with the records, or
    // each later reader would take over its neighbour's radio.
    std::move(m_readers + index + 1, m_readers + m_readerCount, m_readers + index);
    std::move(m_readerRadio + index + 1, m_readerRadio + m_readerCount, m_readerRadio + index);
    --m_readerCount;
}

void CGlobalRadioConfig::RemoveAux(int index) {
    std::move(m_auxDevices + index + 1, m_auxDevices + m_auxCount, m_auxDevices + index);
    std::move(m_auxRadio + index + 1, m_auxRadio + m_auxCount, m_auxRadio + index);
    --m_auxCount;
}

void CGlobalRadioConfig::RemoveRadio(int index) {
    // The old count is needed below, because the links still refer to the list as it was before
    // the removal.
    const int count = m_radioCount;
    std::move(m_radios + index + 1, m_radios + count, m_radios + index);
    --m_radioCount;
    // Runs backwards because RemoveReader shifts the later entries down; a forward loop would skip
    // the one that moves into the gap.
    for (int j = m_readerCount - 1; j >= 0; --j) {
        // Readers on the removed radio are removed too. Links above it drop by one: without radio
        // 1, a link of 3 becomes 2. The test against the old count leaves kNone alone.
        if (m_readerRadio[j] == index)
            RemoveReader(j);
        else if (m_readerRadio[j] > index && m_readerRadio[j] < count)
            --m_readerRadio[j];
    }
    // Auxiliary devices are kept: those on the radio become unconnected.
    for (int j = 0; j < m_auxCount; ++j) {
        // The same shift of links as for the readers. No entry leaves this list, so the direction
        // of the loop does not matter.
        if (m_auxRadio[j] == index)
            m_auxRadio[j] = kNone;
        else if (m_auxRadio[j] > index && m_auxRadio[j] < count)
            --m_auxRadio[j];
    }
}

void CGlobalRadioConfig::OnDelete() {
    long row = 0;
    if (!SelectedRow(&row)) return;
    const int deviceClass = m_rowClass[row];
    const int index = m_rowIndex[row];
    device* record = nullptr;
    switch (deviceClass) {
    case DEVICE_CLASS_RADIO:
    case DEVICE_CLASS_DECODING_RADIO:
        // The row map dates from the last FillRows, so the index is checked against the current
        // count.
        record = index < m_radioCount ? &m_radios[index] : nullptr;
        break;
    case DEVICE_CLASS_TONE_READER:
        record = index < m_readerCount ? &m_readers[index] : nullptr;
        break;
    case DEVICE_CLASS_AUXILIARY:
        record = index < m_auxCount ? &m_auxDevices[index] : nullptr;
        break;
    case DEVICE_CLASS_POSITIONING: {
        // The class and index are the same for the three positioning devices; only the model text
        // shows which slot is meant.
        const CString model = m_grid.QuickGetText(CGlobalRadioGrid::kType, row);
        if (strcasecmp(model.c_str(), "COMPASSNMEA") == 0)
            record = &m_compass;
        else if (strcasecmp(model.c_str(), "GPSNMEA") == 0)
            record = &m_gps;
        else if (strcasecmp(model.c_str(), "GPSAHRS") == 0)
            record = &m_attitude;
        break;
    }
    case DEVICE_CLASS_AUDIO_SWITCHER:
        MessageBeep(MB_ICONINFORMATION);
        MessageBoxA(m_hWnd, "Please use the audio switcher configuration window to remove this device.",
                    "Can't Remove Audio Switcher", MB_ICONERROR | MB_OK);
        return;
    default:
        break;
    }
    // Reached with an empty row, a class without a case above or an unknown model.
    if (!record) {
        MessageBeep(MB_ICONINFORMATION);
        return;
    }
    const CString question =
        Printf("Please confirm that you wish to remove this device: %s. Press YES to delete or NO to abort.",
               Tag(*record).c_str());
    if (MessageBoxA(m_hWnd, question.c_str(), "Confirm Device Removal", MB_ICONERROR | MB_YESNO) != IDYES)
        return;
    m_changed = 1;

    switch (deviceClass) {
    case DEVICE_CLASS_RADIO:
    case DEVICE_CLASS_DECODING_RADIO: {
        // A copy is needed: record points into m_radios, and RemoveRadio moves the next radio into
        // that place.
        const device removed = *record;
        RemoveRadio(index);
        // The other receiver of a dual receiver goes with it: the sub after its main, the
        // main before its sub (ReTag numbered the pair's records one after the other).
        if (TypeHasTraits(removed.Type, MODEL_DUAL_RECEIVER)) {
            const bool main = !(removed.Option3 & 1);
            // After the removal the sub has moved to index, while a main still stands at index -
            // 1. With a main at 3 and its sub at 4, deleting either one leaves the partner at 3.
            const int partner = main ? index : index - 1;
            // Type and Option3 must both fit, so that an unrelated neighbour is not removed. A
            // main with Option3 4 accepts only a sub with 5. This works because ReTag has not yet
            // renumbered the records.
            if (partner >= 0 && partner < m_radioCount && m_radios[partner].Type == removed.Type &&
                m_radios[partner].Option3 == (main ? removed.Option3 + 1 : removed.Option3 - 1))
                RemoveRadio(partner);
        }
        break;
    }
    case DEVICE_CLASS_TONE_READER:
        RemoveReader(index);
        break;
    case DEVICE_CLASS_AUXILIARY:
        RemoveAux(index);
        break;
    default:
        // The positioning slots are emptied in place. Type 0 hides the device in FillRows and
        // makes ConfigSave clear its type in the file.
        std::memset(record, 0, sizeof *record);
        break;
    }
    ReTag();
}

void CGlobalRadioConfig::OnRigReset() {
    long row = 0;
    if (!SelectedRow(&row)) return;
    // The texts are read first, since they identify the device for both the question and the
    // reset.
    const CString name = m_grid.QuickGetText(CGlobalRadioGrid::kName, row);
    const CString id = m_grid.QuickGetText(CGlobalRadioGrid::kId, row);
    // Only rows of the two radio classes can be reset; empty rows, with class -1, fail here as
    // well.
    if (m_rowClass[row] != DEVICE_CLASS_RADIO && m_rowClass[row] != DEVICE_CLASS_DECODING_RADIO) {
        MessageBeep(MB_ICONINFORMATION);
        return;
    }
    const CString question = Printf("Please confirm that you wish to reset settings for this device: %s "
                                    "(%s). Press YES to reset or NO to abort.",
                                    name.c_str(), id.c_str());
    if (MessageBoxA(m_hWnd, question.c_str(), "Confirm Device Settings Reset", MB_ICONERROR | MB_YESNO) !=
        IDYES)
        return;
    // Called at once, not at OK. The records in the arrays are not changed here, so no ReTag is
    // needed.
    config::ResetDeviceSettings(name, id);
    m_grid.ClearSelections();
    m_grid.RedrawAll();
}
