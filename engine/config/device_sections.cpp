// A device's section of the configuration file and its `device` record: the dialogs' reader
// and writer (DeviceLoad, DeviceSave), the engine's reader (scan_setup_device) and the small
// readers engine creation uses.
#include "config/config_file.h"
#include "config/device_config.h"
#include "core/config_hooks.h"

#include "dravik/device_descriptor.h"
#include "dravik/problem_report.h"
#include "dravik/scan_app.h"

#include <arpa/inet.h>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

using config::CopyToField;
using config::FieldText;
using config::ReadInt;
using config::ReadSecret;
using config::ReadText;

// Characters each text key takes into its field. The login texts take what their 17-byte
// fields hold; Location stops one short of its 62-byte field so that it stays terminated.
constexpr size_t kPortNameLoad = 8;
constexpr size_t kPortNameSetup = 9;
constexpr size_t kHostChars = 126;
constexpr size_t kLocationChars = sizeof(device::Location) - 1;
constexpr size_t kLoginChars = sizeof(device::UserName) - 1;
constexpr size_t kModemTextChars = 63;
// With a terminator these fill the 20-byte section buffers that the callers pass in.
constexpr size_t kTagChars = 19;

// Values of AudioInput that stand for a kind of source; ApplyAudioRules sets them from SwitchInput
// and ConnectType.
constexpr int kAudioNone = -1;
constexpr int kAudioNetwork = -2;
constexpr int kAudioMatrix = -3;

// The file holds 1 where the record holds 0xFF; DeviceSave turns Share back into 1.
BYTE ShareByte(int value) {
    return value ? 0xFF : 0;
}

// The dotted address in network order; all ones for a host name that must be resolved.
// An empty text names no host at all, which device open refuses for network devices.
uint32_t Ipv4Of(const std::string& host) {
    // Without this test inet_pton would refuse the empty text and it would pass for a host name
    // still to be resolved.
    if (host.empty()) return 0;
    in_addr address{};
    if (inet_pton(AF_INET, host.c_str(), &address) == 1) return address.s_addr;
    return 0xFFFFFFFFu;
}

// Keeps both the text and the address made from it. DeviceSave writes only the text, so the
// address is worked out again at each load.
void ReadHost(const char* file, const char* section, device* record) {
    std::string host = ReadText(file, section, "IPAddr", "", kHostChars);
    CopyToField(record->host_name, sizeof record->host_name, host, kHostChars);
    record->ipv4_address = Ipv4Of(host);
}

// The remote side and the login of a networked receiver.
void ReadRemoteLogin(const char* file, const char* section, device* record) {
    // Addresses pass through the file as signed decimals: 0xC0A80001 is stored as -1062731775, and
    // the cast restores the same 32 bits.
    record->RemoteAddr = uint32_t(ReadInt(file, section, "RemoteAddr", 0));
    record->RemotePort = uint32_t(ReadInt(file, section, "RemotePort", 0));
    CopyToField(record->UserName, sizeof record->UserName,
                ReadText(file, section, "UserName", "", kLoginChars), kLoginChars);
    // A password that cannot be decrypted arrives here as an empty field. Saving that record again
    // does not lose it, because WriteSecret keeps an unreadable stored value when it is given an
    // empty one.
    CopyToField(record->Password, sizeof record->Password, ReadSecret(file, section, "Password", kLoginChars),
                kLoginChars);
}

// Makes AudioInput agree with the connection, whatever was stored. The order matters: connect
// types 3 and 6 overrule the switch, so SwitchInput 2 gives -3 with ConnectType 0 but -2 with
// ConnectType 3. A network input left over from an earlier connect type falls back to none.
void ApplyAudioRules(device* record) {
    if (record->SwitchInput) record->AudioInput = kAudioMatrix;
    if (record->ConnectType == 3 || record->ConnectType == 6)
        record->AudioInput = kAudioNetwork;
    else if (record->AudioInput == kAudioNetwork)
        record->AudioInput = kAudioNone;
}

// Scan-stop inputs that the model's own options decide.
void ApplyScanStopRules(device* record) {
    if (record->Type == 18) {
        // The AR8000's interface type: EDCO uses DSR, CU8232 none, the Opto interfaces carrier.
        static const BYTE kSignalOfInterface[] = {3, 0, 19, 20};
        // Option1 is the index, so 2 gives Signal 19; a value of 4 or more has no entry and leaves
        // Signal as it was.
        if (record->Option1 < sizeof kSignalOfInterface) record->Signal = kSignalOfInterface[record->Option1];
    }
    // For these three types an Option3 of 255 overrides whatever Signal the record held.
    if ((record->Type == 6 || record->Type == 8 || record->Type == 28) && record->Option3 == 255)
        record->Signal = 20;
}

// factor × 10^(exponent − 1) for exponents 1..10, the factor itself otherwise; kept within
// the 32-bit field.
uint32_t EngineSlew(int factor, int exponent) {
    // Factor 0 counts as 1, so that the rate cannot vanish. Factor 5 with exponent 3 is multiplied
    // twice and gives 500; with exponent 0 it stays 5.
    uint64_t rate = uint32_t(factor == 0 ? 1 : factor);
    if (exponent >= 1 && exponent <= 10) {
        // Once the rate has passed 32 bits the result is capped anyway, so further tens are not
        // worked out.
        for (int i = 1; i < exponent && rate <= 0xFFFFFFFFu; ++i)
            rate *= 10;
    }
    return rate > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(rate);
}

// A modem command from the file. One holding a control character (a hand-edited file) would
// end the command early and send another one: the default goes instead, and that is reported.
std::string ModemCommand(const char* file, const char* section, const char* key, const char* defaultValue) {
    // Only control characters are refused here; a ';' passes, unlike in the dial strings that
    // scan_complete_dial_string builds.
    const std::string command = ReadText(file, section, key, defaultValue, kModemTextChars);
    if (!config::HoldsControlCharacter(command)) return command;
    ReportProblem(std::string("The ") + key + " command of " + section +
                  " holds a control character; the default \"" + defaultValue + "\" is sent instead.");
    return defaultValue;
}

// The dial-up half of the engine's reader: which site, and how to reach it.
uint16_t SetUpDialUp(const char* file, const char* section, device* record) {
    // The armed flag and the last site are kept through the application's profile calls, not in
    // `file`. While the flag is set the last site is taken and scan_dial_select, which may put up
    // a dialog, is not called.
    CScanApp* app = CScanApp::GetScanApp();
    int site;
    if (app->GetProfileIntA(section, "ModemRedialArmed", 0))
        site = app->GetProfileIntA(section, "ModemLastDialed", 0);
    else
        site = scan_dial_select(file, section, record->Type);
    // This comes before the two writes below, so a cancelled choice neither arms the redial nor
    // replaces the remembered site.
    if (site < 0) return SCAN_E_CANCELLED;
    // Re-creating the engine while the radio is in use redials this site without asking.
    app->WriteProfileInt(section, "ModemRedialArmed", 1);
    app->WriteProfileInt(section, "ModemLastDialed", site);

    record->ModemRetry = BYTE(ReadInt(file, section, "ModemRetry", 10));
    record->ModemDelay = BYTE(ReadInt(file, section, "ModemDelay", 20));
    record->ModemAutoRedial = BYTE(ReadInt(file, section, "ModemAutoRedial", 1));
    record->ModemConnectLimit = BYTE(ReadInt(file, section, "ModemConnectLimit", 60));
    CopyToField(record->ModemInit, sizeof record->ModemInit,
                ModemCommand(file, section, "ModemInit", "AT&D2S11=50X4E0"), kModemTextChars);
    CopyToField(record->ModemReset, sizeof record->ModemReset,
                ModemCommand(file, section, "ModemReset", "AT&F0E0"), kModemTextChars);

    // The keys carry the site's number: site 3 reads ModemDial3 and ModemLocation3.
    char dial_key[32];
    char location_key[32];
    std::snprintf(dial_key, sizeof dial_key, "ModemDial%d", site);
    std::snprintf(location_key, sizeof location_key, "ModemLocation%d", site);
    CopyToField(record->ModemDial, sizeof record->ModemDial,
                ReadText(file, "DialUpLocations", dial_key, "", kModemTextChars), kModemTextChars);
    CopyToField(record->ModemLocation, sizeof record->ModemLocation,
                ReadText(file, "DialUpLocations", location_key, "", kModemTextChars), kModemTextChars);

    // This must follow the reading of ModemDial: scan_complete_dial_string takes the number from
    // the record and puts the completed string back in its place. With profile 0 the number is
    // dialled as it is written in the file. A string that is refused there leaves ModemDial empty,
    // and the answer here is still SCAN_OK.
    int profile = app->GetProfileIntA(section, "ProfileSelected", 0);
    if (profile > 0) scan_complete_dial_string(record, profile);
    return SCAN_OK;
}

} // namespace

// Fills the record for the dialogs, taking the model's own defaults for missing Port, Share and
// model keys. It has no result to test: the record stays all zeros without a section, a file or a
// Type, and holds nothing but Type when the descriptor does not know the model.
void DeviceLoad(int /*position*/, const char* section, device* record, const char* file) {
    if (!record) return;
    std::memset(record, 0, sizeof *record);
    if (!section || !file) return;
    // Type is read ahead of everything else because the descriptor, and with it the defaults used
    // below, depends on it.
    record->Type = BYTE(ReadInt(file, section, "Type", 0));
    if (record->Type == 0) return;
    Device descriptor(record->Type);
    if (!descriptor.IsValid()) return;
    const DeviceKeyDefaults& d = descriptor.Defaults();

    // The name may fill the whole field without a terminator, so it is read elsewhere through
    // FieldText.
    CopyToField(record->radio_name, sizeof record->radio_name, section, sizeof record->radio_name);
    record->Flags = uint32_t(ReadInt(file, section, "Flags", 0));
    // The unsigned cast keeps the remainder within 0..1023 even for a negative entry: 1025 gives
    // 1, and -1 gives 1023.
    record->Port = WORD(uint32_t(ReadInt(file, section, "Port", d.port)) % 1024);
    record->IRQ = WORD(ReadInt(file, section, "IRQ", 0));
    ReadHost(file, section, record);
    record->IPPort = WORD(ReadInt(file, section, "IPPort", 0));
    record->ConnectType = BYTE(ReadInt(file, section, "ConnectType", 0));
    record->Share = ShareByte(ReadInt(file, section, "Share", d.share));
    // ModelKeys is the one list behind this loop, the one in DeviceSave and the one in
    // scan_setup_device, so an entry added to it is read and written by all three. Here
    // `modelDefault` selects the member of the defaults that belongs to the key.
    for (const ModelKey& key : ModelKeys())
        SetRecordField(record, key, DWORD(ReadInt(file, section, key.key, d.*key.modelDefault)));
    record->AudioDSPRole = ReadInt(file, section, "AudioDSPRole", 1);
    record->PassThru = BYTE(ReadInt(file, section, "PassThru", 0));
    record->SwitchInput = BYTE(ReadInt(file, section, "SwitchInput", 0));
    record->Locale = BYTE(ReadInt(file, section, "Locale", 0));
    record->AudioInput = ReadInt(file, section, "AudioInput", 0);
    record->AudioOutput = ReadInt(file, section, "AudioOutput", 0);
    record->AudioMonitor = ReadInt(file, section, "AudioMonitor", 0);
    record->VersionCode = uint32_t(ReadInt(file, section, "VersionCode", 0));
    CopyToField(record->PortName, sizeof record->PortName,
                ReadText(file, section, "PortName", "", kPortNameLoad), kPortNameLoad);
    CopyToField(record->Location, sizeof record->Location,
                ReadText(file, section, "Location", "", kLocationChars), kLocationChars);
    record->ExternalTunePriority = BYTE(ReadInt(file, section, "ExternalTunePriority", 0));
    ReadRemoteLogin(file, section, record);

    // The -1 marks a missing key. If either half is missing or below 1 the pair is dropped for the
    // model's default. Otherwise the exponent goes into the high word and the factor into the low
    // one: factor 5 and exponent 3 give 0x00030005.
    int factor = ReadInt(file, section, "SlewFactor", -1);
    int exponent = ReadInt(file, section, "SlewExponent", -1);
    if (factor < 1 || exponent < 1)
        record->Slew = descriptor.DefaultSlewWord();
    else
        record->Slew = (uint32_t(exponent & 0xFFFF) << 16) | uint32_t(factor & 0xFFFF);

    // Runs last because it compares AudioInput with SwitchInput and ConnectType, which must all
    // have been read.
    ApplyAudioRules(record);
}

// Writes the record back to its section. The two rule functions run first and change the caller's
// record too, so the record and the file agree afterwards. Slew must be in the packed form that
// DeviceLoad makes: a rate of 500 from scan_setup_device would be written as factor 500 and
// exponent 0.
void DeviceSave(int /*position*/, const char* section, device* record, Device* descriptor, const char* file) {
    if (!descriptor || !record || !section || !file) return;
    ApplyAudioRules(record);
    ApplyScanStopRules(record);

    using config::WriteInt;
    using config::WriteText;
    WriteInt(file, section, "Type", record->Type);
    WriteInt(file, section, "Flags", int(record->Flags));
    WriteInt(file, section, "Port", record->Port);
    WriteInt(file, section, "IRQ", record->IRQ);
    WriteText(file, section, "IPAddr", FieldText(record->host_name, sizeof record->host_name));
    WriteInt(file, section, "IPPort", record->IPPort);
    WriteInt(file, section, "ConnectType", record->ConnectType);
    WriteInt(file, section, "Share", record->Share ? 1 : 0);
    for (const ModelKey& key : ModelKeys()) {
        // These three keys go right before the model key stored in Address. They are written only
        // when the loop meets that entry, so ModelKeys has to keep one with this offset.
        if (key.offset == offsetof(device, Address)) {
            WriteInt(file, section, "AudioDSPRole", record->AudioDSPRole);
            WriteInt(file, section, "PassThru", record->PassThru);
            WriteInt(file, section, "SwitchInput", record->SwitchInput);
        }
        WriteInt(file, section, key.key, int(GetRecordField(record, key)));
    }
    WriteInt(file, section, "Locale", record->Locale);
    WriteInt(file, section, "AudioInput", record->AudioInput);
    WriteInt(file, section, "AudioOutput", record->AudioOutput);
    WriteInt(file, section, "AudioMonitor", record->AudioMonitor);
    WriteInt(file, section, "VersionCode", int(record->VersionCode));
    // Undoes DeviceLoad's packing: 0x00030005 is written as factor 5 and exponent 3.
    WriteInt(file, section, "SlewFactor", int(record->Slew & 0xFFFF));
    WriteInt(file, section, "SlewExponent", int(record->Slew >> 16));
    std::string port_name = FieldText(record->PortName, sizeof record->PortName);
    WriteText(file, section, "PortName", port_name);
    WriteText(file, section, "Location", FieldText(record->Location, sizeof record->Location));
    WriteInt(file, section, "ExternalTunePriority", record->ExternalTunePriority);
    WriteInt(file, section, "RemoteAddr", int(record->RemoteAddr));
    WriteInt(file, section, "RemotePort", int(record->RemotePort));
    WriteText(file, section, "UserName", FieldText(record->UserName, sizeof record->UserName));
    // The result is not needed: WriteSecret itself reports a password it could not protect and
    // leaves the stored one in place.
    config::WriteSecret(file, section, "Password", FieldText(record->Password, sizeof record->Password));

    // The port is also remembered per model in the application's profile. Radios with the same
    // short name share this key, so the one saved last decides it.
    std::string key = std::string(descriptor->ShortName()) + "ComPort";
    CScanApp::GetScanApp()->WriteProfileStringA("Settings", key.c_str(), port_name.c_str());
}

// Fills the record as the engine wants it, which differs from DeviceLoad's: missing model keys
// become 0 instead of the model's default, Slew is a finished rate and not a packed pair, and the
// audio keys apart from SwitchInput are not read. The record is cleared before the section is
// checked, so a call without a section still wipes it.
uint16_t scan_setup_device(device* record, const char* section) {
    if (!record) return SCAN_E_NULL_BUFFER;
    std::memset(record, 0, sizeof *record);
    if (!section) return SCAN_E_BAD_ARGUMENT;
    // The string has to live as long as `file`, which points into it.
    std::string file_path = CScanApp::GetScanApp()->ConfigurationFile();
    const char* file = file_path.c_str();
    CopyToField(record->radio_name, sizeof record->radio_name, section, sizeof record->radio_name);

    record->Port = WORD(ReadInt(file, section, "Port", 0));
    record->ControlPort = WORD(ReadInt(file, section, "ControlPort", 0));
    record->IRQ = WORD(ReadInt(file, section, "IRQ", 0));
    ReadHost(file, section, record);
    record->IPPort = WORD(ReadInt(file, section, "IPPort", 0));
    record->ConnectType = BYTE(ReadInt(file, section, "ConnectType", 0));
    record->Type = BYTE(ReadInt(file, section, "Type", 0));
    // The fields read up to here stay in the record when the type is refused, so the caller must
    // go by the result.
    if (record->Type == 0 || record->Type > kHighestRadioType) return SCAN_E_BAD_ARGUMENT;

    record->ControlEnableSet = ShareByte(ReadInt(file, section, "ControlEnableSet", 0));
    record->ControlEnableReset = ShareByte(ReadInt(file, section, "ControlEnableReset", 0));
    record->ControlDisableSet = ShareByte(ReadInt(file, section, "ControlDisableSet", 0));
    record->ControlDisableReset = ShareByte(ReadInt(file, section, "ControlDisableReset", 0));
    record->Share = ShareByte(ReadInt(file, section, "Share", 0));
    for (const ModelKey& key : ModelKeys())
        SetRecordField(record, key, DWORD(ReadInt(file, section, key.key, 0)));
    record->SwitchInput = BYTE(ReadInt(file, section, "SwitchInput", 0));
    record->Locale = BYTE(ReadInt(file, section, "Locale", 0));

    // With both keys missing this is factor 1 and exponent 0, which makes a rate of 1.
    record->Slew =
        EngineSlew(ReadInt(file, section, "SlewFactor", 1), ReadInt(file, section, "SlewExponent", 0));

    CopyToField(record->PortName, sizeof record->PortName,
                ReadText(file, section, "PortName", "", kPortNameSetup), kPortNameSetup);
    // The engine's Flags come from NoFifo alone; the Flags key that DeviceSave writes is not read
    // here, and without NoFifo the field keeps the 0 from the clearing above.
    if (ReadInt(file, section, "NoFifo", 0)) record->Flags = 2;
    ReadRemoteLogin(file, section, record);

    // Dial-up comes last because it needs Type and radio_name in the record and may wait for the
    // user to choose a site. When that choice is cancelled the rest of the record is already
    // filled.
    if (record->ConnectType == 1 || record->ConnectType == 5) return SetUpDialUp(file, section, record);
    return SCAN_OK;
}

uint16_t config_find_radio_section(const char* name, char* section) {
    if (!section) return SCAN_E_NULL_BUFFER;
    // Clearing first means that each failure below leaves the caller an empty name.
    std::memset(section, 0, 20);
    if (!name || !*name) return SCAN_E_NO_DEVICE_SECTION;
    std::string file = CScanApp::GetScanApp()->ConfigurationFile();
    int type = ReadInt(file.c_str(), name, "Type", 0);
    // A section that carries a valid Type wins over an entry of the same name in [Radios].
    if (type >= 1 && type <= kHighestRadioType) {
        CopyToField(section, 20, name, kTagChars);
        return SCAN_OK;
    }
    // Tags reach 19 characters: read them whole.
    std::string found = ReadText(file.c_str(), "Radios", name, "", kTagChars);
    if (found.empty()) return SCAN_E_NO_DEVICE_SECTION;
    CopyToField(section, 20, found, kTagChars);
    return SCAN_OK;
}

// Follows the links from reader to radio. Reader#2 in [Connections] names a key of [Radios], whose
// value is the radio's section; when that is the section asked for, Reader#2 in [ToneReaders]
// gives the answer. The lowest-numbered match wins, and numbers with an entry missing are passed
// over.
uint16_t config_read_tone_readers(const char* radioSection, char* readerSection) {
    if (!readerSection) return SCAN_E_NULL_BUFFER;
    std::memset(readerSection, 0, 20);
    if (!radioSection) return SCAN_E_NO_TONE_READER;
    std::string file_path = CScanApp::GetScanApp()->ConfigurationFile();
    const char* file = file_path.c_str();
    int count = ReadInt(file, "Orvane", "ToneReadersInstalled", 0);
    // The configuration holds at most a few dozen readers; a damaged count must not make
    // engine creation read the file for ever.
    constexpr int kMostReaders = 255;
    // A count of zero or below needs no test of its own: the loop does not run and no reader is
    // found.
    if (count > kMostReaders) count = kMostReaders;
    for (int n = 1; n <= count; ++n) {
        char key[32];
        std::snprintf(key, sizeof key, "Reader#%d", n);
        std::string radio_key = ReadText(file, "Connections", key, "", kTagChars);
        if (radio_key.empty()) continue;
        std::string radio = ReadText(file, "Radios", radio_key.c_str(), "", kTagChars);
        // Section names in a configuration file are the same whatever their letter case, so the
        // comparison ignores it.
        if (radio.empty() || strcasecmp(radio.c_str(), radioSection) != 0) continue;
        std::string reader = ReadText(file, "ToneReaders", key, "", kTagChars);
        if (reader.empty()) continue;
        CopyToField(readerSection, 20, reader, kTagChars);
        return SCAN_OK;
    }
    return SCAN_E_NO_TONE_READER;
}

uint16_t config_read_queue_limits(scan_engine* engine) {
    if (!engine) return SCAN_E_NULL_BUFFER;
    std::string file = CScanApp::GetScanApp()->ConfigurationFile();
    engine->history_limit = WORD(ReadInt(file.c_str(), "Orvane", "HistQueueLimit", 0));
    engine->dtmf_limit = WORD(ReadInt(file.c_str(), "Orvane", "DTMFQueueLimit", 0));
    engine->min_hit_ms = WORD(ReadInt(file.c_str(), "Orvane", "MinAirTime", 0));
    return SCAN_OK;
}

void config_apply_pcr_receiver(const PCRLIST* list, device* record) {
    if (!list || !record) return;
    // The port name in the list may lack a terminator, hence FieldText; the copy stops one short
    // of the record's field so that one remains there.
    CopyToField(record->PortName, sizeof record->PortName, FieldText(list->port_name, sizeof list->port_name),
                sizeof record->PortName - 1);
    // A bridge that names no model would otherwise leave a record of type 0, which no
    // driver takes: the configured model stays.
    if (BYTE(list->radio_type) != 0) record->Type = BYTE(list->radio_type);
}

// Hands the engine the four functions through which it reaches the configuration. `hooks` must
// point to a table, as it is not tested for null.
void config_fill_engine_hooks(engine_config_hooks* hooks) {
    hooks->find_radio_section = config_find_radio_section;
    hooks->read_tone_readers = config_read_tone_readers;
    hooks->read_queue_limits = config_read_queue_limits;
    hooks->apply_pcr_receiver = config_apply_pcr_receiver;
}
