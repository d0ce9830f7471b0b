#include "mfc/precompiled.h"

#include "engine/radio_config.h"

#include "config/config_file.h"
#include "config/device_settings_reset.h"
#include "config/dialogs/dialog_ids.h"
#include "config/dialogs/dialog_support.h"

#include "dravik/mixer.h"

#include "dravik/device_descriptor.h"
#include "dravik/scan_app.h"
#include "engine/audio_select.h"
#include "engine/decoder_connect.h"
#include "engine/device_config.h"
#include "engine/device_select.h"
#include "engine/scan_config.h"
#include "mfc/ddx.h"
#include "mfc/refusal.h"
#include "win/dialogs.h"
#include "win/ini.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

using namespace config_dialogs;

namespace {

constexpr BYTE kNoConnection = 255;
constexpr BYTE kGpsDeviceType = 24;

struct RadioConfigColumn {
    const char* title;
    int width;
};
constexpr RadioConfigColumn kRadioConfigColumns[] = {
    {"Name", 80},       {"Location", 70}, {"Type", 55},         {"Port", 50},
    {"Connection", 75}, {"Audio", 125},   {"Description", 125}, {"Monitor", 125},
};

template <typename... Args> std::string RadioConfigFormat(const char* format, Args... args) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

std::string RadioConfigColumnKey(int column) {
    return NumberedKey("RadioSummaryColumn", column);
}

std::string RadioConfigTag(const device& record) {
    return config::FieldText(record.radio_name, sizeof record.radio_name);
}

void RadioConfigSetTag(device& record, const std::string& tag) {
    config::CopyToField(record.radio_name, sizeof record.radio_name, tag, sizeof record.radio_name - 1);
}

// A record's type may be any byte a hand-edited file gives it; only 0..139 can have a description.
Device* DescriptorOf(const CRadioConfig& dialog, int type) {
    return type >= 0 && type < CRadioConfig::kTypes ? dialog.m_descriptors[type] : nullptr;
}

// A limit reached or a row this button does not serve: no change, the information beep and the
// reason in the count line under the list (the dialog hides the main window's status bar).
void RefuseInList(CRadioConfig& dialog, const std::string& reason) {
    if (CWnd* line = dialog.GetDlgItem(int(IDC_COUNT_TEXT)))
        ShowRefusal(*line, reason);
    else
        ShowRefusal(reason);
}

void Clear(device& record) {
    std::memset(&record, 0, sizeof record);
}

// A list's record removed, the later ones moved up by one.
void RemoveAt(device* records, BYTE& count, int index) {
    if (index < 0 || index >= count) return;
    std::memmove(&records[index], &records[index + 1], sizeof(device) * size_t(count - index - 1));
    --count;
    Clear(records[count]);
}

// Runs the audio dialog on the record's four audio fields; they change on OK only.
bool SelectAudio(CWnd* parent, const char* file, Device* descriptor, const std::string& title,
                 device& record) {
    CAudioSelect dialog(file, descriptor, parent);
    dialog.m_title = title.c_str();
    dialog.m_audioInput = record.AudioInput;
    dialog.m_audioOutput = record.AudioOutput;
    dialog.m_audioMonitor = record.AudioMonitor;
    dialog.m_dspRole = record.AudioDSPRole;
    if (dialog.DoModal() != IDOK) return false;
    record.AudioInput = dialog.m_audioInput;
    record.AudioOutput = dialog.m_audioOutput;
    record.AudioMonitor = dialog.m_audioMonitor;
    record.AudioDSPRole = dialog.m_dspRole;
    return true;
}

} // namespace

BEGIN_MESSAGE_MAP(CRadioConfig, CDialog)
ON_BN_CLICKED(IDC_ADD_RADIO, OnNewRadio)
ON_BN_CLICKED(IDC_ADD_DECODER, OnNewReader)
ON_BN_CLICKED(IDC_REMOVE_DEVICE, OnDelete)
ON_BN_CLICKED(IDC_RADIO_SETTINGS, OnChange)
ON_BN_CLICKED(IDC_AUDIO_SETTINGS, OnAudioSelect)
ON_BN_CLICKED(IDC_RIG_RESET, OnRigReset)
ON_COMMAND(IDC_SCOUT, OnScout)
ON_NOTIFY(NM_DBLCLK, IDC_SUMMARY, OnDblclkSummary)
END_MESSAGE_MAP()

CRadioConfig::CRadioConfig(const char* iniFile, CWnd* parent)
    : CDialog(IDD_RADIO_CONFIG, parent), m_radioCount(0), m_radioMax(kMaxDevices), m_decoderCount(0),
      m_decoderMax(kMaxDevices), m_iniFile(iniFile) {
    std::fill(std::begin(m_descriptors), std::end(m_descriptors), nullptr);
    std::memset(m_radios, 0, sizeof m_radios);
    std::memset(m_decoders, 0, sizeof m_decoders);
    std::memset(m_connections, kNoConnection, sizeof m_connections);
    Clear(m_gps);
}

CRadioConfig::~CRadioConfig() {
    for (Device*& descriptor : m_descriptors) {
        delete descriptor;
        descriptor = nullptr;
    }
}

void CRadioConfig::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_SUMMARY, m_summary);
    DDX_Text(dx, IDC_COUNT_TEXT, m_count);
}

BOOL CRadioConfig::OnInitDialog() {
    CDialog::OnInitDialog();
    CenterWindow();
    SetDlgItemText(IDC_ADD_DECODER, "Add Decoder/GPS");
    for (int type = 0; type < kTypes; ++type) {
        if (m_descriptors[type]) continue;
        auto* descriptor = new Device(type);
        if (descriptor->IsValid() && descriptor->Type() == type)
            m_descriptors[type] = descriptor;
        else
            delete descriptor;
    }
    m_summary.SetExtendedStyle(m_summary.GetExtendedStyle() | LVS_EX_GRIDLINES);
    CScanApp* app = CScanApp::GetScanApp();
    for (int n = 0; n < int(std::size(kRadioConfigColumns)); ++n) {
        int width =
            app->GetProfileIntA("Settings", RadioConfigColumnKey(n).c_str(), kRadioConfigColumns[n].width);
        m_summary.InsertColumn(n, kRadioConfigColumns[n].title, LVCFMT_LEFT, width);
    }
    SetWindowText(RadioConfigFormat("%s Device Configuration", app->ProductName().c_str()).c_str());
    ConfigLoad();
    ReTag();
    Summarize();
    return TRUE;
}

// ---- Loading, tags, the list and saving ----

void CRadioConfig::ConfigLoad() {
    BeginWaitCursor();
    std::memset(m_connections, kNoConnection, sizeof m_connections);
    std::memset(m_radios, 0, sizeof m_radios);
    std::memset(m_decoders, 0, sizeof m_decoders);
    Clear(m_gps);
    m_decoderCount = 0;
    m_radioCount =
        BYTE(std::min<int>(config::ReadInt(m_iniFile, "Orvane", "RadiosInstalled", 0) & 0xFF, m_radioMax));
    if (m_radioCount == 0) return EndWaitCursor();
    m_decoderCount = BYTE(
        std::min<int>(config::ReadInt(m_iniFile, "Orvane", "ToneReadersInstalled", 0) & 0xFF, m_decoderMax));

    for (int n = 1; n <= m_radioCount; ++n) {
        std::string section = config::ReadText(m_iniFile, "Radios", NumberedKey("Radio#", n).c_str(), "", 19);
        if (section.empty())
            Clear(m_radios[n - 1]);
        else
            DeviceLoad(n - 1, section.c_str(), &m_radios[n - 1], m_iniFile);
    }
    for (int n = 1; n <= m_decoderCount; ++n) {
        const std::string key = NumberedKey("Reader#", n);
        std::string section = config::ReadText(m_iniFile, "ToneReaders", key.c_str(), "", 19);
        if (section.empty()) {
            Clear(m_decoders[n - 1]);
            continue;
        }
        int type = config::ReadInt(m_iniFile, section.c_str(), "Type", 0);
        Device* descriptor = DescriptorOf(*this, type);
        BYTE deviceClass = descriptor ? descriptor->DeviceClass() : 0xFF;
        // A section of another kind of device is no decoder: the list ends before it.
        if (deviceClass != DEVICE_CLASS_TONE_READER && deviceClass != DEVICE_CLASS_AUXILIARY) {
            m_decoderCount = BYTE(n - 1);
            break;
        }
        DeviceLoad(-1, section.c_str(), &m_decoders[n - 1], m_iniFile);
        // "Radio#" and the radio's number; "Radio#256" (none) and anything garbled read as none.
        std::string value = config::ReadText(m_iniFile, "Connections", key.c_str(), "", 255);
        long number = value.size() > 6 ? std::strtol(value.c_str() + 6, nullptr, 10) : 0;
        if (number >= 1 && number <= kMaxDevices) m_connections[n - 1] = BYTE(number - 1);
    }
    DeviceLoad(-1, "GPS", &m_gps, m_iniFile);
    EndWaitCursor();
}

void CRadioConfig::ReTag() {
    int dual = 0;
    for (int n = 0; n < m_radioCount; ++n)
        if (TypeHasTraits(m_radios[n].Type, MODEL_DUAL_RECEIVER)) m_radios[n].Option3 = BYTE(dual++);
    for (int n = 1; n <= m_radioCount; ++n) {
        device& radio = m_radios[n - 1];
        Device* descriptor = DescriptorOf(*this, radio.Type);
        if (!descriptor)
            RadioConfigSetTag(radio, NumberedKey("Radio-", n));
        else if (TypeHasTraits(radio.Type, MODEL_DUAL_RECEIVER))
            RadioConfigSetTag(radio, RadioConfigFormat("%s_%s-%d", descriptor->ShortName(),
                                                       radio.Option3 % 2 ? "SUB" : "MAIN", n));
        else
            RadioConfigSetTag(radio, RadioConfigFormat("%s-%d", descriptor->ShortName(), n));
    }
    for (int n = 1; n <= m_decoderCount; ++n) {
        Device* descriptor = DescriptorOf(*this, m_decoders[n - 1].Type);
        RadioConfigSetTag(m_decoders[n - 1], descriptor
                                                 ? RadioConfigFormat("%s-%d", descriptor->ShortName(), n)
                                                 : NumberedKey("UNKNOWN-", n));
    }
}

void CRadioConfig::Summarize() {
    m_summary.DeleteAllItems();
    const std::string scout = config::ReadText(m_iniFile, "Scout", "Radio", "", 255);
    auto describe = [this](const device& record) {
        Device* descriptor = DescriptorOf(*this, record.Type);
        return descriptor ? descriptor->DisplayName() : "Unknown";
    };
    auto add = [this](const std::string& name, const std::string& location, const char* kind,
                      const device& record, const std::string& connection, const std::string& audio,
                      const char* description, const std::string& monitor) {
        int row = m_summary.InsertItem(m_summary.GetItemCount(), name.c_str());
        const std::string texts[] = {
            location,   kind,  config::FieldText(record.PortName, sizeof record.PortName),
            connection, audio, description,
            monitor};
        for (int column = 1; column < int(std::size(kRadioConfigColumns)); ++column)
            m_summary.SetItemText(row, column, texts[column - 1].c_str());
    };
    for (int n = 0; n < m_radioCount; ++n) {
        const device& radio = m_radios[n];
        std::string connection = radio.ConnectType == 1   ? "Dial Up"
                                 : radio.ConnectType == 5 ? "Net Dial Up"
                                                          : "";
        if (!scout.empty() && RadioConfigTag(radio) == scout)
            connection += connection.empty() ? "Scout" : ", Scout";
        if (connection.empty()) connection = "Local";
        add(RadioConfigTag(radio), config::FieldText(radio.Location, sizeof radio.Location), "Radio", radio,
            connection, CMixer::SummarizeInput(radio.AudioInput, m_iniFile), describe(radio),
            CMixer::SummarizeMonitor(radio.AudioMonitor, m_iniFile));
    }
    for (int n = 0; n < m_decoderCount; ++n) {
        const BYTE to = m_connections[n];
        add(RadioConfigTag(m_decoders[n]), "", "Decoder", m_decoders[n],
            to < m_radioCount ? RadioConfigTag(m_radios[to]) : "", "", describe(m_decoders[n]), "");
    }
    if (m_gps.Type == kGpsDeviceType)
        add(RadioConfigTag(m_gps), "", "GPS", m_gps, "All", "", describe(m_gps), "");

    char text[160];
    std::snprintf(
        text, sizeof text, "Radio devices configured: %u of %u. Decoder devices configured: %u of %u.",
        unsigned(m_radioCount), unsigned(m_radioMax), unsigned(m_decoderCount), unsigned(m_decoderMax));
    m_count = text;
    SetDlgItemText(IDC_COUNT_TEXT, text);
}

bool CRadioConfig::ConfigSave() {
    BeginWaitCursor();
    const char* file = m_iniFile;
    // Hundreds of keys: one replace of the file instead of one per key.
    ProfileWriteBatch batch(file);
    config::WriteInt(file, "Orvane", "RadiosInstalled", m_radioCount);
    config::WriteInt(file, "Orvane", "ToneReadersInstalled", m_decoderCount);
    for (const char* section : {"Radios", "ToneReaders", "Connections", "AudioConnections"})
        WritePrivateProfileStringA(section, nullptr, nullptr, file);

    int cardRadios[256] = {};
    int cx12 = 0, dc70 = 0, dc71 = 0;
    for (int n = 1; n <= m_radioCount; ++n) {
        device& radio = m_radios[n - 1];
        Device* descriptor = DescriptorOf(*this, radio.Type);
        if (!descriptor) continue;
        const std::string tag = RadioConfigTag(radio);
        config::WriteText(file, "Radios", NumberedKey("Radio#", n).c_str(), tag);
        ++cardRadios[uint32_t(radio.AudioInput) >> 24];
        DeviceSave(n - 1, tag.c_str(), &radio, descriptor, file);
        if (descriptor->DeviceClass() == DEVICE_CLASS_LIST_DEVICE) continue;
        switch (radio.Signal) {
        case 19:
        case 20:
            ++cx12;
            break;
        case 17:
            ++dc70;
            break;
        case 18:
            ++dc71;
            break;
        default:
            break;
        }
    }
    config::WriteInt(file, "Orvane", "CX12Installed", cx12);
    config::WriteInt(file, "Orvane", "DC70Installed", dc70);
    config::WriteInt(file, "Orvane", "DC71Installed", dc71);

    for (int n = 1; n <= m_decoderCount; ++n) {
        device& decoder = m_decoders[n - 1];
        Device* descriptor = DescriptorOf(*this, decoder.Type);
        if (!descriptor) continue;
        const std::string section = RadioConfigFormat("%s-%d", descriptor->ShortName(), n);
        config::WriteText(file, "ToneReaders", NumberedKey("Reader#", n).c_str(), section);
        BYTE deviceClass = descriptor->DeviceClass();
        if (deviceClass == DEVICE_CLASS_AUXILIARY || deviceClass == DEVICE_CLASS_TONE_READER)
            DeviceSave(-1, section.c_str(), &decoder, descriptor, file);
    }
    for (int n = 1; n <= m_decoderCount; ++n)
        config::WriteText(file, "Connections", NumberedKey("Reader#", n).c_str(),
                          NumberedKey("Radio#", m_connections[n - 1] + 1));

    if (Device* descriptor = DescriptorOf(*this, m_gps.Type))
        DeviceSave(-1, "GPS", &m_gps, descriptor, file);
    else if (config::ReadInt(file, "GPS", "Type", 0) != 0)
        // A removed receiver: its section would bring it back at the next opening.
        config::WriteInt(file, "GPS", "Type", 0);

    CMixer::BuildAudioDeviceList(0);
    for (int card = 0; card < std::min(CMixer::m_wave_in_count, 256); ++card)
        config::WriteInt(file, "AudioConnections", NumberedKey("Card", card).append("Radios").c_str(),
                         cardRadios[card]);
    EndWaitCursor();
    return CommitConfiguration(*this, batch, file);
}

int CRadioConfig::AudioCheck(int /*radio*/, unsigned long /*audioInput*/) {
    return 0;
}

// ---- The buttons ----

void CRadioConfig::OnOK() {
    if (!ConfigSave()) return;
    CScanApp* app = CScanApp::GetScanApp();
    for (int n = 0; n < m_summary.GetColumnCount(); ++n)
        app->WriteProfileInt("Settings", RadioConfigColumnKey(n).c_str(), m_summary.GetColumnWidth(n));
    EndDialog(IDOK);
}

void CRadioConfig::OnCancel() {
    EndDialog(IDCANCEL);
}

void CRadioConfig::OnDblclkSummary(NMHDR* /*header*/, LRESULT* result) {
    OnChange();
    if (result) *result = 0;
}

namespace {

enum class RowKind { kNone, kRadio, kDecoder, kGps };

struct Row {
    RowKind kind = RowKind::kNone;
    int index = -1; // into the radios or the decoders
};

inline constexpr const char* kNoDeviceChosen = "Choose a device in the list first";

// The first selected row; none is refused.
Row RadioConfigSelectedRow(CRadioConfig& dialog) {
    int row = dialog.m_summary.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0) {
        RefuseInList(dialog, kNoDeviceChosen);
        return {};
    }
    if (row < dialog.m_radioCount) return {RowKind::kRadio, row};
    if (dialog.m_summary.GetItemText(row, 0) == "GPS") return {RowKind::kGps, 0};
    int decoder = row - dialog.m_radioCount;
    if (decoder < dialog.m_decoderCount) return {RowKind::kDecoder, decoder};
    // The row after the decoders is the GPS receiver's, whatever name it carries.
    return dialog.m_gps.Type == kGpsDeviceType ? Row{RowKind::kGps, 0} : Row{};
}

device* RecordOf(CRadioConfig& dialog, Row row) {
    switch (row.kind) {
    case RowKind::kRadio:
        return &dialog.m_radios[row.index];
    case RowKind::kDecoder:
        return &dialog.m_decoders[row.index];
    case RowKind::kGps:
        return &dialog.m_gps;
    default:
        return nullptr;
    }
}

// The model's settings dialog on a copy of the record; the record changes on OK only.
bool EditDevice(CRadioConfig& dialog, Device& descriptor, device& record) {
    CDeviceConfig settings(descriptor.DialogNumber(), dialog.m_iniFile, &dialog);
    std::memcpy(&settings.m_device, &record, sizeof record);
    if (settings.DoModal() != IDOK) return false;
    std::memcpy(&record, &settings.m_device, sizeof record);
    return true;
}

// A new record of the chosen type, filled with its defaults and set by the operator.
bool NewDevice(CRadioConfig& dialog, BYTE mode, BYTE& type, device& record) {
    CDeviceSelect select(&dialog);
    select.m_mode = mode;
    if (select.DoModal() != IDOK || select.m_type >= CRadioConfig::kTypes) return false;
    type = select.m_type;
    Device* descriptor = DescriptorOf(dialog, type);
    if (!descriptor) return false;
    Clear(record);
    descriptor->DeviceDefault(&record, 255);
    return true;
}

void RemoveRadio(CRadioConfig& dialog, int index) {
    RemoveAt(dialog.m_radios, dialog.m_radioCount, index);
    for (int n = dialog.m_decoderCount - 1; n >= 0; --n) {
        BYTE& connection = dialog.m_connections[n];
        if (connection == index) {
            RemoveAt(dialog.m_decoders, dialog.m_decoderCount, n);
            std::memmove(&dialog.m_connections[n], &dialog.m_connections[n + 1],
                         size_t(CRadioConfig::kMaxDevices - n - 1));
            dialog.m_connections[CRadioConfig::kMaxDevices - 1] = kNoConnection;
        } else if (connection != kNoConnection && connection > index) {
            --connection;
        }
    }
}

// A button that serves radios alone, refused on another row (a row not chosen was refused already).
bool RadioRowOnly(CRadioConfig& dialog, const Row& row, const char* button) {
    if (row.kind == RowKind::kRadio) return true;
    if (row.kind != RowKind::kNone)
        RefuseInList(dialog, std::string(button) + " serves radios alone: choose a radio in the list");
    return false;
}

std::string NoRoomFor(int count, const char* devices) {
    return RadioConfigFormat("%d %s are configured, as many as the system drives: remove one first", count,
                             devices);
}

} // namespace

void CRadioConfig::OnNewRadio() {
    if (m_radioCount >= m_radioMax) return RefuseInList(*this, NoRoomFor(m_radioMax, "radios"));
    BYTE type = 0;
    device record;
    if (!NewDevice(*this, 0, type, record)) return;
    const bool dual = TypeHasTraits(type, MODEL_DUAL_RECEIVER);
    if (dual && m_radioMax - m_radioCount < 2)
        return RefuseInList(*this, "A dual receiver takes two lines of the list and one is left: remove a "
                                   "radio first");
    Device* descriptor = DescriptorOf(*this, type);
    if (!EditDevice(*this, *descriptor, record)) return;

    record.AudioInput = dual ? AUDIO_LINE_AUTOMATIC : AUDIO_LINE_NONE;
    record.AudioOutput = AUDIO_LINE_NONE;
    record.AudioMonitor = AUDIO_LINE_DEFAULT_OUTPUT;
    const std::string title = dual ? std::string("Audio Input Selection for Main Receiver")
                                   : RadioConfigFormat("Audio Input Selection for %s-%u",
                                                       descriptor->ShortName(), unsigned(m_radioCount + 1));
    if (SelectAudio(this, m_iniFile, descriptor, title, record) &&
        (descriptor->Capabilities() & DEVICE_CAP_TAPE_OUT_NOTICE)) {
        MessageBeep(MB_ICONINFORMATION);
        MessageBox(
            "The TAPE OUT jack does not work correctly on many Uniden(tm) scanners. You should use the "
            "speaker output (EXT SP) if you experience popping noises, or the first part of transmissions "
            "are cut off. We suggest that you adjust the volume control to the 9 o'clock position when "
            "using the speaker output jack.",
            "Special Notice: Recording Output Jack", MB_ICONWARNING);
    }
    std::memcpy(&m_radios[m_radioCount++], &record, sizeof record);

    if (dual) {
        record.AudioInput = AUDIO_LINE_AUTOMATIC;
        record.AudioOutput = AUDIO_LINE_NONE;
        record.AudioMonitor = AUDIO_LINE_DEFAULT_OUTPUT;
        SelectAudio(this, m_iniFile, descriptor, "Audio Settings for Sub Receiver", record);
        std::memcpy(&m_radios[m_radioCount++], &record, sizeof record);
    }
    ReTag();
    Summarize();
}

void CRadioConfig::OnNewReader() {
    if (m_decoderCount >= m_decoderMax) return RefuseInList(*this, NoRoomFor(m_decoderMax, "decoders"));
    BYTE type = 0;
    device record;
    if (!NewDevice(*this, 1, type, record)) return;
    if (type == kGpsDeviceType && m_gps.Type != 0)
        return RefuseInList(*this, "A GPS receiver is configured already: remove it first");
    if (!EditDevice(*this, *DescriptorOf(*this, type), record)) return;
    if (type == kGpsDeviceType) {
        // Named as its section, so that the row reads as it will after the next opening.
        std::memcpy(&m_gps, &record, sizeof record);
        RadioConfigSetTag(m_gps, "GPS");
        return Summarize();
    }
    CDecoderConnect connect(m_iniFile, this);
    connect.m_radios = m_radios;
    if (connect.DoModal() != IDOK) return;
    m_connections[m_decoderCount] = connect.m_radio;
    std::memcpy(&m_decoders[m_decoderCount++], &record, sizeof record);
    ReTag();
    Summarize();
}

void CRadioConfig::OnDelete() {
    Row row = RadioConfigSelectedRow(*this);
    device* record = RecordOf(*this, row);
    if (!record) return;
    const std::string question = RadioConfigFormat(
        "Please confirm that you wish to remove this device: %s. Press OK to delete or cancel to abort.",
        RadioConfigTag(*record).c_str());
    if (MessageBox(question.c_str(), "Confirm Device Removal", MB_OKCANCEL | MB_ICONERROR) != IDOK) return;
    switch (row.kind) {
    case RowKind::kGps:
        Clear(m_gps);
        break;
    case RowKind::kDecoder:
        RemoveAt(m_decoders, m_decoderCount, row.index);
        std::memmove(&m_connections[row.index], &m_connections[row.index + 1],
                     size_t(kMaxDevices - row.index - 1));
        m_connections[kMaxDevices - 1] = kNoConnection;
        break;
    case RowKind::kRadio: {
        const BYTE type = record->Type;
        RemoveRadio(*this, row.index);
        // The sub receiver goes with its main receiver.
        if (TypeHasTraits(type, MODEL_DUAL_RECEIVER) && row.index < m_radioCount &&
            m_radios[row.index].Type == type)
            RemoveRadio(*this, row.index);
        break;
    }
    default:
        break;
    }
    ReTag();
    Summarize();
}

void CRadioConfig::OnChange() {
    device* record = RecordOf(*this, RadioConfigSelectedRow(*this));
    if (!record) return;
    if (!DescriptorOf(*this, record->Type))
        return RefuseInList(*this,
                            RadioConfigTag(*record) + " is of a type this version has no settings for");
    if (EditDevice(*this, *DescriptorOf(*this, record->Type), *record)) Summarize();
}

void CRadioConfig::OnAudioSelect() {
    Row row = RadioConfigSelectedRow(*this);
    if (!RadioRowOnly(*this, row, "Audio Settings")) return;
    device& radio = m_radios[row.index];
    device chosen;
    std::memcpy(&chosen, &radio, sizeof chosen);
    const std::string title = RadioConfigFormat("Audio Settings for %s", RadioConfigTag(radio).c_str());
    do {
        if (!SelectAudio(this, m_iniFile, DescriptorOf(*this, radio.Type), title, chosen)) return;
    } while (AudioCheck(row.index, static_cast<unsigned long>(chosen.AudioInput)) != 0);
    radio.AudioInput = chosen.AudioInput;
    radio.AudioOutput = chosen.AudioOutput;
    radio.AudioMonitor = chosen.AudioMonitor;
    radio.AudioDSPRole = chosen.AudioDSPRole;
    Summarize();
}

void CRadioConfig::OnRigReset() {
    Row row = RadioConfigSelectedRow(*this);
    if (!RadioRowOnly(*this, row, "Reset Radio Settings")) return;
    const device& radio = m_radios[row.index];
    const std::string location = config::FieldText(radio.Location, sizeof radio.Location);
    const std::string question =
        RadioConfigFormat("Please confirm that you wish to reset settings for this device: %s (%s). "
                          "Press YES to reset or NO to abort.",
                          location.c_str(), RadioConfigTag(radio).c_str());
    if (MessageBox(question.c_str(), "Confirm Device Settings Reset", MB_YESNO | MB_ICONERROR) != IDYES)
        return;
    config::ResetDeviceSettings(location, RadioConfigTag(radio));
}

void CRadioConfig::OnScout() {
    Row row = RadioConfigSelectedRow(*this);
    if (!RadioRowOnly(*this, row, "Scout")) return;
    config::WriteText(m_iniFile, "Scout", "Radio", RadioConfigTag(m_radios[row.index]));
    Summarize();
}
