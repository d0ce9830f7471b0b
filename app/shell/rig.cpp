/*
 * Implements the object that stands between the program's windows and one radio: it loads the
 * radio's settings, decides which attached window drives it, and forwards requests to the scan
 * engine through 16-bit handles. Windows attach first; the newest becomes the owner, the one it
 * displaced is told to pause, and detaching hands the radio back and posts a resume. Opening an
 * engine or a device stores the handles that the forwarding calls use, and zero in both means the
 * rig is closed. Many calls also refresh currentRecord, the rig's cached copy of the tuned state.
 * When the last window detaches, whatever is still open is closed.
 */
#include "mfc/precompiled.h"

#include "shell/rig.h"

#include "dravik/device_descriptor.h"
#include "dravik/mixer.h"
#include "dravik/scan_app.h"
#include "dravik/ui/log.h"
#include "engine/scan_config.h"
#include "mfc/doc_template.h"
#include "mfc/document.h"
#include "mfc/frame.h"
#include "mfc/refusal.h"
#include "mfc/wnd.h"
#include "win/dialogs.h"
#include "win/ini.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

namespace {

// Creation calls answer a handle or a failure status in the same integer, and this bit tells them
// apart. 0x8B00 & 0x8000 is non-zero, so it is a failure; 0x0003 would be a handle.
constexpr uint32_t kErrorBit = 0x8000;
constexpr uint32_t kBadArgument = 0x8B00;
constexpr int kCorrelatorTag = 27401;

// How the refusals name a window that holds a rig, by the tag it attached under.
struct RigWindowKind {
    int tag;
    const char* holder;
};
// Searched from the top by RigHolderName. Two tags may share one wording, and a tag without a row
// is reported as "another window", so a new window kind needs a row to be named.
constexpr RigWindowKind kRigWindowKinds[] = {
    {int(IDR_RADIO_CONTROL), "its radio window"},
    {27299, "the RF Spectrum Analyzer"},
    {27301, "the RF Band Scope"},
    {27303, "the Traffic Analyzer"},
    {27305, "the Signal Data Recorder"},
    {kCorrelatorTag, "the Interference Correlator"},
    {27404, "the Band Occupancy Scope"},
    {27118, "a memory transfer"},
    {27119, "a memory transfer"},
};

const char* RigHolderName(int tag) {
    for (const RigWindowKind& kind : kRigWindowKinds)
        if (kind.tag == tag) return kind.holder;
    return "another window";
}

std::string ConfigurationFile() {
    return CScanApp::GetScanApp()->ConfigurationFile();
}

int IniInt(const char* section, const char* key, int defaultValue) {
    // The Windows call answers an unsigned value, so the cast is what brings negative settings
    // back: a default of -1 comes out as 0xFFFFFFFF and becomes -1 again.
    return int(GetPrivateProfileIntA(section, key, defaultValue, ConfigurationFile().c_str()));
}

} // namespace

std::vector<Rig*>& RigList() {
    // Built on first use, so the list exists whenever the first rig is constructed.
    static std::vector<Rig*> rigs;
    return rigs;
}

void DeleteAllRigs() {
    auto& rigs = RigList();
    // Takes the front element afresh on each pass, because the destructor erases the rig from this
    // same vector and would invalidate an iterator. The loop ends only because of that erase.
    while (!rigs.empty())
        delete rigs.front(); // each destructor leaves the list
}

void DeleteConfiguredRigs() {
    DeleteAllRigs();
}

// The span and scope records are kept in the radio's profile section as hexadecimal text:
// the profile store holds text values.
void Rig::LoadParm(const char* value, scan_vfo_record* record) {
    const std::string text = CScanApp::GetScanApp()->GetProfileStringA(profileSection.c_str(), value, "");
    auto* bytes = reinterpret_cast<unsigned char*>(record);
    // Two hexadecimal digits make one byte: "0AFF" gives a count of 2 and the bytes 0x0A and 0xFF.
    // Longer text is cut at the record's size, and shorter or missing text leaves the remaining
    // bytes as they were.
    const std::size_t count = std::min(text.size() / 2, sizeof(scan_vfo_record));
    for (std::size_t i = 0; i < count; ++i) {
        unsigned int byte = 0;
        // The width of 2 keeps each read to its own pair. The first pair that does not parse ends
        // the load, and the bytes already stored stay.
        if (std::sscanf(text.c_str() + 2 * i, "%2x", &byte) != 1) break;
        bytes[i] = static_cast<unsigned char>(byte);
    }
}

// The logs' rule: separators, characters a file name may not hold and a leading dot become "_".
std::string SafeFileName(const std::string& name) {
    return name.empty() ? std::string() : CLog::FileStem(name);
}

std::string Rig::BusyReason() const {
    if (!IsOpen()) return name + " is not open";
    // Checked before the slots, because during a takeover activeWindow is still the old owner,
    // which would otherwise be told that it holds the rig itself.
    if (takingTag_) return name + " is in use by " + RigHolderName(takingTag_);
    // Named by the kind it joined the rig as, not by the tag it last took the rig under (the
    // band scope sweeps under the analyzer's).
    int kind = activeTag;
    for (int i = 0; i < kRigWindowSlots; ++i)
        if (activeWindow && windows[i] == activeWindow) kind = tags[i];
    return name + " is in use by " + RigHolderName(kind);
}

// Makes the same tests as AttachWindow without changing anything, so a change to the attach rules
// has to be made in both.
std::string Rig::RefusalReason(int tag, const CWnd* window) const {
    if (tag == kCorrelatorTag && IsRemote()) return name + " is not a local radio";
    bool freeSlot = false;
    for (int i = 0; i < kRigWindowSlots; ++i) {
        // A window already in a slot may take the rig again, so it needs no free slot.
        if (windows[i] == window) return {};
        if (windows[i] && tags[i] == tag) return name + " is in use by " + RigHolderName(tag);
        freeSlot = freeSlot || !windows[i];
    }
    return freeSlot ? std::string() : name + " is in use by " + std::to_string(kRigWindowSlots) + " windows";
}

bool Rig::IsAttached(const CWnd* window) const {
    // Free slots hold null, so without the first test a null window would be found in one of them.
    return window && std::find(windows.begin(), windows.end(), window) != windows.end();
}

CWnd* Rig::AttachedWindow(int tag) const {
    // The stored pointer may belong to a window that is already destroyed. It is only compared,
    // never followed, until the handle map confirms that the handle still belongs to that same
    // object.
    for (int i = 0; i < kRigWindowSlots; ++i)
        if (windows[i] && tags[i] == tag && CWnd::FromHandlePermanent(windowHandles_[i]) == windows[i])
            return windows[i];
    return nullptr;
}

void Rig::RefuseInUse(const std::string& caption) const {
    ShowRefusalBox(BusyReason(), caption);
}

bool Rig::ShowRadioWindowOrHolder(const std::string& caption) const {
    // The cast gives null both when no radio window is attached and when the attached one is not a
    // frame; either way the code goes on to the open test.
    if (auto* frame = dynamic_cast<CFrameWnd*>(AttachedWindow(int(IDR_RADIO_CONTROL)))) {
        if (frame->IsIconic()) frame->ShowWindow(SW_RESTORE);
        frame->ActivateFrame(-1);
        return true;
    }
    if (!IsOpen()) return false;
    RefuseInUse(caption);
    return true;
}

int Rig::OpenDocument(const char* extension, const char* profileKey, UINT id,
                      CMultiDocTemplate* docTemplate) {
    CString title;
    if (docTemplate) docTemplate->GetDocString(title, CDocTemplate::windowTitle);
    if (!docTemplate) {
        ShowRefusalBox("That window is not available in this version", name);
        return 1;
    }
    // Only a running engine refuses here. A rig with just a device open goes on to open the
    // document.
    if (IsEngineOpen()) {
        RefuseInUse(title.IsEmpty() ? name : std::string(title));
        return 1;
    }
    // "@" goes first, so that what is left is made safe as a whole.
    std::string bare = name;
    bare.erase(std::remove(bare.begin(), bare.end(), '@'), bare.end());
    const std::string stem = SafeFileName(bare);
    CScanApp* app = CScanApp::GetScanApp();
    // A window whose new document was never saved stores an empty path; that names no document,
    // and made absolute it would name the documents folder itself.
    std::string stored = app->GetProfileStringA(profileSection.c_str(), profileKey, "");
    if (stored.empty()) stored = stem + extension;
    const std::string path = app->MakeDocPath(stored);
    // Set before any document or frame is made, so code that runs during their creation already
    // finds it. It stays set if the creation fails.
    templateId = id;
    std::error_code error;
    // The error_code overload does not throw; a path that cannot be examined counts as no file and
    // leads to a new document.
    if (!std::filesystem::is_regular_file(path, error)) {
        CDocument* doc = docTemplate->CreateNewDocument();
        if (!doc) return 0;
        // The document must outlive a view that comes and goes while its frame is made.
        const BOOL autoDelete = doc->m_bAutoDelete;
        doc->m_bAutoDelete = FALSE;
        CFrameWnd* frame = docTemplate->CreateNewFrame(doc, nullptr);
        // Restored before the frame is checked, so the document has its usual lifetime again on
        // both paths.
        doc->m_bAutoDelete = autoDelete;
        if (!frame) {
            // Without a frame nothing else will close this document, so it is released here. The
            // answer is still 0, which therefore does not prove that a window opened.
            delete doc;
            return 0;
        }
        docTemplate->InitialUpdateFrame(frame, doc, TRUE);
    } else {
        docTemplate->OpenDocumentFile(path.c_str(), TRUE);
    }
    return 0;
}

std::string Rig::FileStem() const {
    return SafeFileName(name);
}

void Rig::SaveParm(const char* value, const scan_vfo_record& record) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    std::string text;
    // Two digits and the terminating zero. The padding in "%02X" matters: byte 10 must be written
    // as "0A", since LoadParm finds byte i at character 2 * i.
    char pair[3];
    for (std::size_t i = 0; i < sizeof(scan_vfo_record); ++i) {
        std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
        text += pair;
    }
    CScanApp::GetScanApp()->WriteProfileStringA(profileSection.c_str(), value, text.c_str());
}

// The rig takes ownership of radioDescription and deletes it in its destructor; null is accepted.
// The names are set first because LoadParm reads from profileSection.
Rig::Rig(const char* section, int position, Radio* radioDescription) : index(static_cast<BYTE>(position)) {
    CScanApp* app = CScanApp::GetScanApp();
    name = section;
    profileSection = section;
    LoadParm("SpanParm", &SpanParm);
    LoadParm("ScopeParm", &ScopeParm);

    Option2 = static_cast<BYTE>(IniInt(section, "Option2", 0));
    Option3 = static_cast<BYTE>(IniInt(section, "Option3", 0));
    AudioInput = IniInt(section, "AudioInput", -1);
    AudioOutput = IniInt(section, "AudioOutput", -1);
    AudioMonitor = IniInt(section, "AudioMonitor", -4);
    AudioDSPRole = IniInt(section, "AudioDSPRole", 1);
    // A radio its configuration sets up already (the sample receivers) says so in its section;
    // what the profile holds wins.
    SetupWizard = uint32_t(app->GetProfileIntA(section, "SetupWizard", IniInt(section, "SetupWizard", 1)));
    radio = radioDescription;
    // Must follow the option and audio settings: it reads Option2 and Option3 and may replace
    // AudioInput and AudioOutput.
    LocateUsbAudio();
    if (AudioInput == -2 || AudioInput == -3) AudioInput = -1;

    if (radio && (radio->flags & (RADIO_FLAG_BROWSE_ONLY | RADIO_FLAG_BROWSE_ONLY_2))) browseOnly = 255;
    // The cast comes before the tests, so a stored -1 turns into 255 and then into 1. View 0
    // survives only when DisableScanMode is 0 and the radio is not browse-only.
    ViewType = static_cast<BYTE>(app->GetProfileIntA(section, "ViewType", 1));
    if (ViewType == 255) ViewType = 1;
    if (ViewType == 0 && app->GetProfileIntA("Settings", "DisableScanMode", 0) != 0) ViewType = 1;
    if (browseOnly) ViewType = 1;

    RigList().push_back(this);
    FindToneReader();
    LoadCalibration();
}

// The USB computer receivers bring their own sound device: its input line serves the radio.
void Rig::LocateUsbAudio() {
    const BYTE type = radio ? radio->type : 0;
    // A rig without a radio description is looked up as type 0. Option2 must be non-zero as well,
    // otherwise the configured audio lines stay.
    if (!TypeHasTraits(type, MODEL_USB_RECEIVER) || !Option2) return;
    PCRLIST receivers{};
    if (!scan_enumerate_pcr_devices(&receivers)) return;
    // Ends the name inside its array before it is used as a C string.
    receivers.audio_name[sizeof receivers.audio_name - 1] = '\0';
    AudioInput = CMixer::LocateLine(0, MIXER_SOURCE_MICROPHONE, receivers.audio_name);
    if (AudioInput == -1) AudioInput = CMixer::LocateLine(0, MIXER_SOURCE_MICROPHONE, "USB Audio Filter");
    // The dual receivers' second audio line serves their sub receiver.
    if (TypeHasTraits(type, MODEL_DUAL_RECEIVER) && AudioInput != -1) AudioInput |= Option3 & 1;
    // Clears the configured output even when no input line was found.
    AudioOutput = -1;
}

// The tone reader whose connection names this radio, the first one found.
void Rig::FindToneReader() {
    const std::string file = ConfigurationFile();
    const int readers = IniInt("Orvane", "ToneReadersInstalled", 0);
    // Readers are numbered from 1. "Connections" maps Reader#i to a radio key, "Radios" maps that
    // key to a section, and the section must equal this rig's name. Only then are the reader's own
    // section and type looked up, under the same Reader#i key in "ToneReaders".
    for (int i = 1; i <= readers; ++i) {
        char key[24];
        std::snprintf(key, sizeof key, "Reader#%d", i);
        char radioKey[20] = {};
        GetPrivateProfileStringA("Connections", key, "", radioKey, sizeof radioKey, file.c_str());
        if (!radioKey[0]) continue;
        char radioSection[20] = {};
        GetPrivateProfileStringA("Radios", radioKey, "", radioSection, sizeof radioSection, file.c_str());
        if (name != radioSection) continue;
        char readerSection[20] = {};
        GetPrivateProfileStringA("ToneReaders", key, "", readerSection, sizeof readerSection, file.c_str());
        // Only the low byte of the type counts: 257 would select type 1.
        toneReader = Decoder::CreateDecoder(IniInt(readerSection, "Type", 0) & 0xFF);
        toneReaderSection = readerSection;
        return;
    }
}

Rig::~Rig() {
    // WM_CLOSE is sent, not posted, so each window handles it while the rig is still whole and can
    // still detach. The stored handle is tested because a window may have been destroyed without
    // leaving its slot.
    for (int i = 0; i < kRigWindowSlots; ++i)
        if (windows[i] && ::IsWindow(windowHandles_[i])) ::SendMessage(windowHandles_[i], WM_CLOSE, 0, 0);
    // With an engine open, only the engine is destroyed, as its device handle came from the
    // engine's own status. A device is closed by itself only when no engine exists.
    if (engine) {
        scan_destroy_engine(engine);
        device = 0;
        engine = 0;
    } else if (device) {
        scan_close_device(device);
        device = 0;
    }
    // Saved after the windows have closed, so changes they make to these records while closing are
    // kept.
    SaveParm("SpanParm", SpanParm);
    SaveParm("ScopeParm", ScopeParm);
    delete radio;
    radio = nullptr;
    delete toneReader;
    toneReader = nullptr;
    // DeleteAllRigs depends on this erase to make progress.
    auto& rigs = RigList();
    rigs.erase(std::remove(rigs.begin(), rigs.end(), this), rigs.end());
}

// ---- Window ownership ----

int Rig::AttachWindow(int tag, CWnd* window) {
    // The interference correlator needs the radio's squelch at once: a remote radio is refused.
    if (tag == kCorrelatorTag && IsRemote()) return 1;
    // Looks for the window's own slot and, on the way, refuses when another window of the same
    // kind sits in a slot before it. A window with no slot yet is compared with every slot.
    int slot = -1;
    for (int i = 0; i < kRigWindowSlots; ++i) {
        if (windows[i] == window) {
            slot = i;
            break;
        }
        if (windows[i] && tags[i] == tag) return 1;
    }
    if (slot < 0) {
        for (int i = 0; i < kRigWindowSlots; ++i)
            if (!windows[i]) {
                slot = i;
                break;
            }
        if (slot < 0) return 1;
        windows[slot] = window;
        windowHandles_[slot] = HandleOf(window);
        // The tag is recorded only when the window joins. Taking the rig again under a different
        // tag changes activeTag and leaves this one alone.
        tags[slot] = tag;
        notifyWindows[slot] = window;
        notifyHandles_[slot] = HandleOf(window);
    }
    // The owner attaching again changes nothing, not even activeTag, and is not told to pause.
    if (activeWindow == window) return 0;
    // The old owner pauses before the new one takes over, so it lets go of the radio first;
    // meanwhile it reads who takes it.
    if (activeWindow) {
        // The earlier value is put back afterwards, so a takeover nested inside the pause handler
        // does not end the outer one early. SendMessage returns only when the old owner has
        // handled the pause.
        const int outer = std::exchange(takingTag_, tags[slot]);
        ::SendMessage(activeHandle_, WM_COMMAND, ID_PAUSE_SCANNING, 0);
        takingTag_ = outer;
    }
    // Read after the pause: if the old owner detached itself while pausing, activeWindow already
    // names whoever came before it, or null. DetachWindow uses this link to give the rig back.
    previousOwners[slot] = activeWindow;
    previousHandles_[slot] = activeHandle_;
    activeWindow = window;
    activeHandle_ = HandleOf(window);
    activeTag = tag;
    return 0;
}

int Rig::DetachWindow(CWnd* window, int /*flag*/) {
    int slot = -1;
    for (int i = 0; i < kRigWindowSlots; ++i)
        if (window && windows[i] == window) {
            slot = i;
            break;
        }
    if (slot >= 0) {
        // Copied before the slot is cleared, because both branches below need the link.
        CWnd* const previous = previousOwners[slot];
        const HWND previousHandle = previousHandles_[slot];
        windows[slot] = nullptr;
        windowHandles_[slot] = 0;
        tags[slot] = 0;
        notifyWindows[slot] = nullptr;
        notifyHandles_[slot] = 0;
        previousOwners[slot] = nullptr;
        previousHandles_[slot] = 0;
        if (window == activeWindow) {
            // Ownership goes back to the window this one displaced, when it is still attached.
            bool previousAttached = false;
            for (int i = 0; i < kRigWindowSlots; ++i)
                if (previous && windows[i] == previous) previousAttached = true;
            activeWindow = previousAttached ? previous : nullptr;
            activeHandle_ = previousAttached ? previousHandle : 0;
            activeTag = 0;
            for (int i = 0; i < kRigWindowSlots; ++i)
                if (windows[i] == activeWindow) {
                    activeTag = activeWindow ? tags[i] : 0;
                    // Sends the device's messages to the notify window the new owner had chosen,
                    // which may differ from the owner itself. With no owner left, the free slots
                    // match and the device gets handle 0.
                    scan_device_hwnd(device, activeWindow ? notifyHandles_[i] : 0);
                    if (activeWindow) break;
                }
            if (activeWindow && ::IsWindow(activeHandle_)) {
                // Marked before the resume is posted so that TakeReturn can recognise it. Posting
                // lets this detach finish before the new owner starts scanning again.
                returnedTo_ = activeHandle_;
                ::PostMessage(activeHandle_, WM_COMMAND, ID_RESUME_SCANNING, 0);
            }
        } else {
            // A window leaving while another owns the rig: the owner stays, and the windows it
            // had displaced now look back past it.
            for (int i = 0; i < kRigWindowSlots; ++i)
                if (windows[i] && previousOwners[i] == window) {
                    // Example: A attaches, then B, then C, so B links to A and C to B. When B
                    // leaves, C is linked to A, and C's own detach later returns the rig to A.
                    previousOwners[i] = previous;
                    previousHandles_[i] = previousHandle;
                }
        }
    }
    // Runs even when the window held no slot. Destroying the engine also clears the device handle,
    // so one of the two branches is enough.
    const bool anyAttached =
        std::any_of(windows.begin(), windows.end(), [](CWnd* w) { return w != nullptr; });
    if (!anyAttached) {
        if (engine) {
            DestroyEngine();
        } else if (device) {
            CloseDevice();
        }
        activeWindow = nullptr;
        activeHandle_ = 0;
    }
    CScanApp::GetScanApp()->WriteProfileInt(profileSection.c_str(), "ModemRedialArmed", 0);
    return 0;
}

bool Rig::TakeReturn(const CWnd* window) {
    // A question from a different window leaves the mark in place for the window it was meant for.
    if (!window || !returnedTo_ || returnedTo_ != HandleOf(window)) return false;
    returnedTo_ = 0;
    return true;
}

uint32_t Rig::SetDeviceWindow(CWnd* window) {
    // Without an owner there is no slot to keep the choice in, so the device is not touched. A
    // null window sends the messages back to the owner itself.
    if (!activeWindow) return 0;
    const HWND target = window ? HandleOf(window) : activeHandle_;
    for (int i = 0; i < kRigWindowSlots; ++i)
        if (windows[i] == activeWindow) {
            notifyWindows[i] = window ? window : activeWindow;
            notifyHandles_[i] = target;
        }
    return scan_device_hwnd(device, target);
}

// ---- Engines ----

uint32_t Rig::CreateEngine(const scan_program* program, CWnd* window) {
    // Set before the call; TakeEngine puts it back to 0 when the creation fails.
    engineMode = 1;
    const uint32_t result = TakeEngine(scan_create_single_engine(name.c_str(), program, HandleOf(window), 0));
    if (!(result & kErrorBit)) HandDriverAudio();
    return result;
}

uint32_t Rig::CreateToneEngine(const scan_program* program, CWnd* window) {
    engineMode = 1;
    const uint32_t result = TakeEngine(scan_create_single_tone(name.c_str(), program, HandleOf(window), 0));
    if (!(result & kErrorBit)) {
        HandDriverAudio();
        HandToneReaderAudio();
    }
    return result;
}

uint32_t Rig::TakeEngine(uint32_t result) {
    if (result & kErrorBit) {
        // A failed creation leaves nothing open: keeping its status as the handle would make
        // the rig answer "open" and later calls address a handle that does not exist.
        engine = 0;
        engineMode = 0;
        return result;
    }
    engine = static_cast<uint16_t>(result);
    scan_engine status{};
    // The engine opens the radio itself, so the device handles are learned from its status. They
    // must be in place before RefreshActive, which queries through device.
    if (EngineStatus(&status) == SCAN_OK) {
        device = status.main_handle;
        toneDevice = status.second_handle;
    }
    RefreshActive();
    return engine;
}

int Rig::RefreshActive() {
    // Only an open, local radio whose description asks for it is refreshed; otherwise the answer
    // is 0 and no message is sent.
    if (!radio || !(radio->flags & RADIO_FLAG_STATUS_REFRESH) || !IsOpen() || IsRemote()) return 0;
    DeviceStatus(&deviceStatus);
    radio->DynamicConfig(deviceStatus);
    for (int i = 0; i < kRigWindowSlots; ++i)
        if (windows[i] && windows[i] == activeWindow) {
            // Sent synchronously, after DynamicConfig, so the window reads the updated radio
            // description.
            if (notifyWindows[i]) ::SendMessage(notifyHandles_[i], WM_RIG_STATUS_REFRESH, 0, 0);
            break;
        }
    return 1;
}

uint32_t Rig::EngineCommand(engine_command_block* block) {
    // The mode changes before the command runs and is not put back if it fails. The overload that
    // takes separate fields passes through here too.
    if (block->op == 9 || block->op == 19) engineMode = 1;
    return scan_engine_command(engine, block);
}

uint32_t Rig::EngineCommand(BYTE op, BYTE argument, int32_t id, int32_t value, uint16_t index) {
    engine_command_block block{};
    block.op = op;
    block.arg = argument;
    block.id = id;
    block.value = value;
    block.index = index;
    return EngineCommand(&block);
}

std::vector<uint8_t> Rig::CopyEngineProgram() const {
    std::vector<uint8_t> copy;
    uint32_t needed = 0;
    // The first call offers no buffer on purpose: SCAN_E_NULL_BUFFER is the expected answer, and
    // it comes with the size needed. Any other status, or a size of 0, yields an empty copy.
    if (scan_copy_engine_program(engine, nullptr, 0, &needed) != SCAN_E_NULL_BUFFER || needed == 0)
        return copy;
    copy.resize(needed);
    // A failed second call empties the vector, so a caller never receives a partly filled program.
    if (scan_copy_engine_program(engine, copy.data(), needed, &needed) != 0) copy.clear();
    return copy;
}

uint32_t Rig::EngineStatus(scan_engine* buffer) {
    const uint32_t status = scan_engine_status(engine, buffer);
    // The cache follows only a successful read; after a failure the last known record stays.
    if (status == SCAN_OK) currentRecord = buffer->current;
    return status;
}

uint32_t Rig::ReloadEngine(const scan_program* program) {
    return scan_reload_engine(engine, program);
}

void Rig::DestroyEngine() {
    engineMode = 0;
    LogStatus(nullptr, 1); // the recorder hears that the radio stops
    // The handle is set aside and the members cleared first, so code that asks the rig while the
    // engine is being destroyed finds it closed.
    const uint16_t old = engine;
    device = 0;
    engine = 0;
    scan_destroy_engine(old);
}

uint32_t Rig::GetDtmf(scan_dtmf_record* buffer) {
    return scan_get_dtmf(engine, buffer);
}

uint32_t Rig::GetHistory(scan_history_record* buffer) {
    return scan_get_history(engine, buffer);
}

void Rig::JoinEngine(Rig* other) {
    // The PCR-2500's engine always leads the pair.
    const BYTE otherType = other->radio ? other->radio->type : 0;
    if (TypeHasTraits(otherType, MODEL_DUAL_RECEIVER))
        scan_engine_join(other->engine, engine);
    else
        scan_engine_join(engine, other->engine);
}

// ---- Devices ----

uint32_t Rig::OpenDevice(CWnd* window) {
    const uint32_t result = scan_open_device(name.c_str(), HandleOf(window), 0);
    // A failed open leaves the rig closed, for the same reason as a failed engine creation.
    device = (result & kErrorBit) ? 0 : static_cast<uint16_t>(result);
    // After a failed open this does nothing unless an engine is open, because IsOpen is then
    // false.
    RefreshActive();
    return result;
}

uint32_t Rig::CloseDevice() {
    engineMode = 0;
    // Called while the handles are still set; they are cleared after the close, whatever status it
    // answers.
    LogStatus(nullptr, 1);
    const uint32_t status = scan_close_device(device);
    device = 0;
    engine = 0;
    return status;
}

uint32_t Rig::DeviceStop() {
    return scan_device_stop(device);
}

uint32_t Rig::DeviceWaveInterface(scan_wave_callback callback, void* recorder) {
    return scan_device_wave_interface(device, callback, recorder);
}

uint32_t Rig::DeviceWait() {
    return scan_device_wait(device);
}

void Rig::DeviceBreak() {
    scan_device_break(device);
    scan_device_stop(device);
}

uint32_t Rig::DeviceStatus(::device* buffer) {
    const uint32_t status = scan_device_status(device, buffer);
    if (status == SCAN_OK) currentRecord = buffer->current_vfo;
    return status;
}

bool Rig::PortLost() {
    if (!IsOpen()) return false;
    auto status = std::make_unique<::device>();
    // A failed status call counts as not lost. A successful one also refreshes currentRecord, so
    // this query is not free of side effects.
    return DeviceStatus(status.get()) == SCAN_OK && (status->Flags & DEVICE_FLAG_CONNECTION_LOST) != 0;
}

uint32_t Rig::VfoFastWrite(scan_vfo_record* record) {
    // Cached before the call, so currentRecord holds what was asked for even if the write fails,
    // until a later successful status read replaces it. The record must not be null.
    currentRecord = *record;
    return scan_device_vfo_fast_write(device, record);
}

uint32_t Rig::StoreVfoRecord(const scan_vfo_record* record) {
    // Changes only the cache: nothing is sent to the device, and the answer always has the failure
    // bit set.
    currentRecord = *record;
    return kBadArgument;
}

uint32_t Rig::DeviceControl(BYTE value) {
    return scan_device_control(device, value);
}

void Rig::Monitor(scan_vfo_record* record) {
    currentRecord = *record;
    scan_device_monitor(device, record);
}

uint32_t Rig::MemWrite(scan_vfo_record* record) {
    currentRecord = *record;
    return scan_device_mem_write(device, record);
}

uint32_t Rig::MemRead(scan_vfo_record* record) {
    // Unlike the write calls, this leaves currentRecord alone, so reading a memory does not change
    // what the rig reports as tuned.
    return scan_device_mem_read(device, record);
}

uint32_t Rig::MemToVfo(scan_vfo_record* record) {
    currentRecord = *record;
    return scan_device_mem_to_vfo(device, record);
}

uint32_t Rig::SetVolume(uint32_t value) {
    return scan_device_set_volume(device, value);
}

uint32_t Rig::SetSquelch(uint32_t value) {
    return scan_device_set_squelch(device, value);
}

uint32_t Rig::SetVsc(uint32_t value) {
    return scan_device_set_vsc(device, value);
}

uint32_t Rig::GetVolume() {
    return scan_device_get_volume(device);
}

uint32_t Rig::GetSquelch() {
    return scan_device_get_squelch(device);
}

uint32_t Rig::PreUpload(void* p) {
    // The untyped pointer is handed on as it is, here and in the similar calls below, so the
    // caller must supply the structure the engine call expects.
    return scan_device_pre_upload(device, p);
}

uint32_t Rig::PostUpload(void* p) {
    return scan_device_post_upload(device, p);
}

uint32_t Rig::PreDownload(void* p) {
    return scan_device_pre_download(device, p);
}

uint32_t Rig::PostDownload(void* p) {
    return scan_device_post_download(device, p);
}

uint32_t Rig::GetBankName(scan_vfo_record* p) {
    return scan_device_get_bank_name(device, p);
}

uint32_t Rig::SetBankName(void* p) {
    return scan_device_set_bank_name(device, p);
}

uint32_t Rig::CloneImageRead(void* buffer) {
    return scan_clone_image_read(device, buffer);
}

uint32_t Rig::CloneImageWrite(void* buffer) {
    return scan_clone_image_write(device, buffer);
}

uint32_t Rig::RawCommand(void* p) {
    return scan_device_raw_command(device, p);
}

uint32_t Rig::DeviceExtData(void* p) {
    return scan_device_ext_data(device, p);
}

void Rig::Spectrum(scan_vfo_record* record) {
    // Reads byte 88 of the record by its raw offset, so this depends on the layout of
    // scan_vfo_record. A non-zero byte selects mode 4, zero selects mode 3.
    engineMode = reinterpret_cast<const BYTE*>(record)[88] ? 4 : 3;
    currentRecord = *record;
    scan_spectrum(device, record);
}

uint32_t Rig::SpanGetData(scan_event_record* buffer) {
    return span_get_data(device, buffer);
}

void Rig::TrunkWatch(scan_vfo_record* record) {
    currentRecord = *record;
    scan_trunk_watch(device, record);
}

uint32_t Rig::TrunkData(scan_event_record* p) {
    return scan_trunk_data(device, p);
}

uint32_t Rig::ScopeControl(scan_vfo_record* record) {
    currentRecord = *record;
    return scan_scope_control(device, record);
}

uint32_t Rig::SpanGetBlock(span_block* buffer, uint32_t blockIndex) {
    // Keeps the low 16 bits, so 0x18000 is answered as 0x8000; a failure bit at bit 15 survives
    // the mask.
    return span_get_block(device, buffer, blockIndex) & 0xFFFF;
}

uint32_t Rig::SpanGetBlockSize(uint32_t blockIndex) {
    return span_get_block_size(device, blockIndex);
}
