/*
 * Settles where the program's configuration, documents and settings live, and gives its windows
 * shared services such as font choices, busy notes, a step trace and system log lines. The profile
 * accessors hand their work to profile_store, and the product key they pass decides whether the
 * application, machine or suite profile is meant. Folder questions go through helpers that tell
 * the operator when a folder is refused. One application object registers itself in an atomic
 * pointer, and free functions such as TraceStep reach it through GetScanApp. The configuration
 * path, the component versions and the trace each have a mutex; the busy period's depth and note
 * have none.
 */
#include "dravik/scan_app.h"

#include "dravik/object.h"
#include "dravik/operator_notice.h"
#include "dravik/profile_notices.h"
#include "dravik/profile_store.h"

#include "win/dialogs.h"
#include "win/file_kit.h"
#include "win/messages.h"
#include "win/user_folders.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <syslog.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

// Version 9.1.5, the version the engine's build code 0x09010516 stamps.
constexpr UINT kVersionDigits[3] = {9, 1, 5};

// Holds the first object built with a name. It is changed only by compare-and-exchange, so a later
// object cannot displace the first, nor clear it when it is destroyed.
std::atomic<CScanApp*> registered_app{nullptr};
// Guards configuration_file_ and profile_file_loaded_. It is not recursive, so it must not be held
// while LoadProfileFile runs.
std::mutex file_mutex;

// Enough trace points to see the steps that led to a problem.
constexpr std::size_t kTraceDepth = 256;

// Versions are kept packed with the major part in the highest bits, so comparing two plain
// integers compares the versions.
struct ComponentVersions {
    std::mutex mutex;
    std::map<std::string, uint64_t> versions;
};

// Built on first use because components register during static initialisation, when a plain global
// might not exist yet. It is never freed, so a lookup during program exit still finds a live
// table.
ComponentVersions& Components() {
    static ComponentVersions* components = new ComponentVersions;
    return *components;
}

// The core library tells its own version as it loads.
const bool dravik_registered = (RegisterComponentVersion(kDravikComponent, kProductBuildVersion), true);

// An empty name answers the folder itself and an absolute name ignores the folder. With folder
// "/data/docs", "a.txt" becomes "/data/docs/a.txt".
std::string JoinPath(const std::string& folder, const std::string& name) {
    if (name.empty() || std::filesystem::path(name).is_absolute()) return name.empty() ? folder : name;
    // Never the working folder's name: without a folder there is no path.
    if (folder.empty()) return {};
    return folder + "/" + name;
}

// The documents folder. One that cannot be used (another user's link in its place, a folder
// others may change on the way) is still answered, so every document is refused where it would
// have been, by the writers' walk, and never lands in the working folder or at the root; the
// operator hears once which folder and why.
std::string DocumentsFolder() {
    // A folder answered here is usable as it stands; an empty answer leads to the second attempt
    // below.
    std::string folder = UserDataFolder();
    if (!folder.empty()) return folder;
    // The place is the path the folder should have, known even when it was refused. If MakeFolders
    // succeeds now, the folder is used and no notice appears.
    folder = UserDataFolderPlace();
    if (folder.empty() || MakeFolders(folder)) return folder;
    // The reason text belongs to the MakeFolders call just made, so no other file work may come
    // between the two.
    TellOperatorOnce("documents folder refused: " + folder, "Files",
                     "The documents folder \"" + folder + "\" cannot be used: " + LastAtomicWriteFailure() +
                         ".\n\nNo document is written there in this run.");
    return folder;
}

// The configuration of a run whose configuration folder cannot be used (another user's link in
// its place, a folder that cannot be made): a file of its own in the user's private runtime
// folder, started afresh at each such start from the sample as a first start is, so nothing is
// read from where the refused folder leads, nothing is written there, in the working folder or
// at the root. The operator hears once which folder and why. "" when no folder is known for the
// user at all, or the runtime folder cannot be had either.
std::string ConfigurationOfThisRun(const std::string& profile) {
    const std::string place = UserConfigFolderPlace();
    if (place.empty()) return {};
    // The profile kept in the same folder is refused for the same reason: one notice says both.
    const bool profileThere = profile.rfind(place + "/", 0) == 0;
    // The folder may turn out usable on this second attempt. The reason then stays empty and the
    // notice leaves it out, but the run still takes the runtime file.
    const std::string why = MakeFolders(place) ? std::string() : LastAtomicWriteFailure();
    std::string runtimeRefused;
    const std::string runtime = UserRuntimeFolder(&runtimeRefused);
    // An empty file name means the runtime folder was refused as well. It skips the removal below,
    // selects the "cannot start" text and is what the caller gets back.
    const std::string file = runtime.empty() ? std::string() : runtime + "/Veltrim.ini";
    // What an earlier such run left is not this run's.
    static std::mutex fresh_lock;
    // The files already cleared in this process. ConfigurationFile comes here on each call while
    // the folder is refused, and without this set every call would delete what the run had saved.
    static auto* fresh = new std::set<std::string>;
    {
        // Held across the removal too, so a second thread cannot get the path back while the old
        // file is still being deleted.
        const std::lock_guard<std::mutex> hold(fresh_lock);
        // insert answers true in second only the first time a path is seen, so the file is removed
        // once per run.
        if (!file.empty() && fresh->insert(file).second) RemoveFile(file);
    }
    // Where the run cannot go on, the operator learns why the runtime folder was refused too, and
    // nothing is said of settings used for a run that ends here.
    const std::string consequence =
        file.empty() ? "No configuration can be kept anywhere else either" +
                           (runtimeRefused.empty() ? std::string() : ": " + runtimeRefused) +
                           ". The program cannot start."
                     : "This run keeps its configuration in \"" + file +
                           "\", started afresh, and does not keep it for the next start. Nothing is written "
                           "in the configuration folder." +
                           (profileThere ? " The settings chosen are used until the program ends." : "");
    TellOperatorOnce("configuration folder refused: " + place, "Files",
                     "The configuration folder \"" + place + "\" cannot be used" +
                         (why.empty() ? "" : ": " + why) + ".\n\n" + consequence);
    // The notice above already covered the profile in the same folder, so its refusal is counted
    // as told and the operator does not hear of it again.
    if (profileThere) CountSettingsRefusalTold(profile);
    return file;
}

} // namespace

// A null name is ignored, since a std::string key cannot be made from it.
void RegisterComponentVersion(const char* component, uint64_t version) {
    if (!component) return;
    ComponentVersions& components = Components();
    std::lock_guard<std::mutex> lock(components.mutex);
    components.versions[component] = version;
}

// ---- CScanApp ----

CScanApp::CScanApp(const char* appName)
    : product_name_(appName && *appName ? appName : "Veltrim"), product_key_name_(product_name_) {
    // The exchange succeeds only while no object is registered. A second object works on its own,
    // but GetScanApp keeps answering the first.
    CScanApp* expected = nullptr;
    registered_ = registered_app.compare_exchange_strong(expected, this);
}

// Leaves registered_app alone, so a program object built after the default one can still register.
CScanApp::CScanApp(DefaultTag) : product_name_("Veltrim"), product_key_name_("Veltrim") {}

// Only the object that registered clears the pointer; from then on GetScanApp falls back to the
// default object.
CScanApp::~CScanApp() {
    if (registered_) {
        CScanApp* expected = this;
        registered_app.compare_exchange_strong(expected, nullptr);
    }
}

// The pointer is read afresh on each call, so the answer changes from the default object to the
// program's once that registers. State set on the default object does not move across.
CScanApp* CScanApp::GetScanApp() {
    if (CScanApp* app = registered_app.load()) return app;
    static CScanApp default_app{DefaultTag{}};
    return &default_app;
}

// Works in two locked steps with the load between them. An explicitly set path wins, then the
// user's configuration folder, then this run's own file.
std::string CScanApp::ConfigurationFile() {
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(file_mutex);
        // The flag is set before the load runs, so an override of LoadProfileFile that asks for
        // ConfigurationFile does not start the load again.
        if (!profile_file_loaded_) {
            profile_file_loaded_ = true;
            first = true;
        }
    }
    // Runs without the lock, because an override may call SetConfigurationFile, which takes the
    // same mutex and would otherwise deadlock.
    if (first) LoadProfileFile();
    std::lock_guard<std::mutex> lock(file_mutex);
    // Checked after the load, so a path set by LoadProfileFile already counts in this first call.
    if (!configuration_file_.empty()) return configuration_file_;
    std::string folder = UserConfigFolder();
    // The path is worked out at each call and not stored. fresh_lock is taken inside file_mutex
    // here, so no code may take them in the opposite order.
    return folder.empty() ? ConfigurationOfThisRun(ProfileFileName()) : folder + "/Veltrim.ini";
}

// An empty path brings back the default search in ConfigurationFile.
void CScanApp::SetConfigurationFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(file_mutex);
    configuration_file_ = path;
}

UINT CScanApp::VersionDigit(int index) const {
    return index >= 0 && index < 3 ? kVersionDigits[index] : 0;
}

std::string CScanApp::WorkstationName() const {
    char name[256] = {};
    // One byte is held back because gethostname need not terminate a name it cuts short; the
    // zeroed last byte then ends it.
    if (gethostname(name, sizeof name - 1) != 0 || !name[0]) return "LOCALHOST";
    // "desk7.local" gives "desk7". A name that begins with a dot is kept whole, since cutting
    // there would leave nothing.
    std::string host(name);
    // The first label only, as a computer name is.
    if (auto dot = host.find('.'); dot != std::string::npos && dot > 0) host.resize(dot);
    return host;
}

int CScanApp::GetProfileIntA(const char* section, const char* key, int defaultValue) {
    return profile_store::ReadInt(company_name_, product_key_name_, section, key, defaultValue);
}

std::string CScanApp::GetProfileStringA(const char* section, const char* key, const char* defaultValue) {
    return profile_store::ReadString(company_name_, product_key_name_, section, key, defaultValue);
}

std::string CScanApp::ProfileFileName() const {
    return profile_store::StorePath(company_name_, product_key_name_);
}

std::string CScanApp::ProfileRefusalAsFound() {
    return profile_store::RefusalAsFound(ProfileFileName());
}

// Numbers are stored as text through the same writer as strings, so 5 is kept as "5" and reads
// back either way.
BOOL CScanApp::WriteProfileInt(const char* section, const char* key, int value) {
    return profile_store::WriteString(company_name_, product_key_name_, section, key,
                                      std::to_string(value).c_str());
}

BOOL CScanApp::WriteProfileStringA(const char* section, const char* key, const char* value) {
    return profile_store::WriteString(company_name_, product_key_name_, section, key, value);
}

BOOL CScanApp::WriteProfileValues(const char* section, const std::vector<ProfileValue>& values,
                                  std::string* reason) {
    return profile_store::WriteStrings(company_name_, product_key_name_, section, values, reason);
}

BOOL CScanApp::GetProfileBinary(const char* section, const char* key, std::vector<BYTE>* data) {
    return profile_store::ReadBinary(company_name_, product_key_name_, section, key, data);
}

// Copies into the caller's buffer, which must hold at least size bytes.
UINT CScanApp::GetProfileBinary(const char* section, const char* key, void* buffer, UINT size) {
    return profile_store::ReadBinaryInto(company_name_, product_key_name_, section, key, buffer, size);
}

BOOL CScanApp::SaveSettingsAtExit() {
    return profile_store::SaveAtExit(ProductName());
}

BOOL CScanApp::WriteProfileBinary(const char* section, const char* key, const void* data, UINT size) {
    return profile_store::WriteBinary(company_name_, product_key_name_, section, key, data, size);
}

// From here the accessors pass the machine key in place of the application's; an override that
// redirects the reads must redirect the matching saves too, or values will not read back.
int CScanApp::ReadProfileInt(const char* section, const char* key, int defaultValue) {
    return profile_store::ReadInt(company_name_, kMachineProductKey, section, key, defaultValue);
}

BOOL CScanApp::SaveProfileInt(const char* section, const char* key, int value) {
    return profile_store::WriteString(company_name_, kMachineProductKey, section, key,
                                      std::to_string(value).c_str());
}

std::string CScanApp::ReadProfileString(const char* section, const char* key, const char* defaultValue) {
    return profile_store::ReadString(company_name_, kMachineProductKey, section, key, defaultValue);
}

BOOL CScanApp::SaveProfileString(const char* section, const char* key, const char* value) {
    return profile_store::WriteString(company_name_, kMachineProductKey, section, key, value);
}

BOOL CScanApp::ReadProfileBinary(const char* section, const char* key, std::vector<BYTE>* data) {
    return profile_store::ReadBinary(company_name_, kMachineProductKey, section, key, data);
}

UINT CScanApp::ReadProfileBinary(const char* section, const char* key, void* buffer, UINT size) {
    return profile_store::ReadBinaryInto(company_name_, kMachineProductKey, section, key, buffer, size);
}

BOOL CScanApp::SaveProfileBinary(const char* section, const char* key, const void* data, UINT size) {
    return profile_store::WriteBinary(company_name_, kMachineProductKey, section, key, data, size);
}

// The suite accessors are not virtual, so a program that redirects the machine accessors leaves
// these alone.
int CScanApp::GetSuiteProfileInt(const char* section, const char* key, int defaultValue) {
    return profile_store::ReadInt(company_name_, kSuiteProductKey, section, key, defaultValue);
}

std::string CScanApp::GetSuiteProfileString(const char* section, const char* key, const char* defaultValue) {
    return profile_store::ReadString(company_name_, kSuiteProductKey, section, key, defaultValue);
}

BOOL CScanApp::WriteSuiteProfileInt(const char* section, const char* key, int value) {
    return profile_store::WriteString(company_name_, kSuiteProductKey, section, key,
                                      std::to_string(value).c_str());
}

BOOL CScanApp::WriteSuiteProfileString(const char* section, const char* key, const char* value) {
    return profile_store::WriteString(company_name_, kSuiteProductKey, section, key, value);
}

// With the default names the path is "Software\Brakken\Veltrim".
CProfileKey CScanApp::GetAppRegistryKey() {
    return CProfileKey::CurrentUser().OpenSubKey("Software\\" + company_name_ + "\\" + product_key_name_);
}

BOOL CScanApp::DeleteRegTree(const CProfileKey& parent, const char* subkey, std::string* reason) {
    // Returns before the store is asked, so reason keeps whatever the caller had in it.
    if (!parent.IsOpen() || !subkey) return FALSE;
    return profile_store::RemoveTree(parent.OpenSubKey(subkey).Path(), company_name_, product_key_name_,
                                     reason);
}

// With this default, MakeAppPath("samples") answers "./samples", which follows the working folder;
// an override moves every path MakeAppPath builds.
std::string CScanApp::ProgramFolder() const {
    return ".";
}

// The folder is worked out even for an absolute name, so the notice about a refused folder can
// come from any call.
std::string CScanApp::MakeDocPath(const std::string& name) const {
    return JoinPath(DocumentsFolder(), name);
}

std::string CScanApp::RemoveDocPath(const std::string& path) const {
    std::string folder = UserDataFolder();
    // Trailing slashes would break the comparison below, which expects the separator right after
    // the folder's name. A lone "/" is kept.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // With folder "/data/docs", "/data/docs/a.txt" gives "a.txt", while "/data/docs2/a.txt" stays
    // whole because the character after the prefix is not a slash. The folder's own path also
    // stays whole, so the answer is never empty for it.
    if (path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
        path[folder.size()] == '/')
        return path.substr(folder.size() + 1);
    return path;
}

int CScanApp::ErrorMessage(const char* title, const char* text, const char* source, int line, int status,
                           UINT flags, HWND owner) {
    // Traced before the box opens, so the point is already in the trace while the operator reads
    // the message.
    Trace(source ? source : "", line);
    std::string message = text ? text : "";
    // Holds one added line at a time. A source name too long for it is cut by snprintf, and the
    // text stays terminated.
    char detail[96];
    // Status 20 shows as "Status: 0x0014" and -3 as "Status: -3".
    if (status != 0) {
        // Engine's statuses read best in hexadecimal, the program's own negative codes as numbers.
        if (status > 0)
            std::snprintf(detail, sizeof detail, "\n\nStatus: 0x%04X", unsigned(status));
        else
            std::snprintf(detail, sizeof detail, "\n\nStatus: %d", status);
        message += detail;
    }
    if (source && *source) {
        std::snprintf(detail, sizeof detail, "\n(%s, line %d)", source, line);
        message += detail;
    }
    return MessageBoxA(owner, message.c_str(), title ? title : "", flags);
}

void CScanApp::GlobalAudioSettings() {
    if (s_globalAudioDialog) s_globalAudioDialog(*this);
}

GlobalAudio CScanApp::ReadGlobalAudio() {
    GlobalAudio settings;
    settings.backEnd = GetProfileStringA("Audio", "BackEnd", "");
    settings.recordingsFolder = GetProfileStringA("Audio", "RecordingsFolder", "");
    // The default comes from the structure itself, so the 100 MB is stated in one place only.
    settings.minimumFreeSpaceMB = GetProfileIntA("Audio", "MinimumFreeSpace", settings.minimumFreeSpaceMB);
    settings.mixerCommand = GetProfileStringA("Audio", "MixerCommand", "alsamixer");
    return settings;
}

// Each value is a write of its own, so one that is refused does not keep the others from being
// tried.
void CScanApp::WriteGlobalAudio(const GlobalAudio& settings) {
    WriteProfileStringA("Audio", "BackEnd", settings.backEnd.c_str());
    WriteProfileStringA("Audio", "RecordingsFolder", settings.recordingsFolder.c_str());
    WriteProfileInt("Audio", "MinimumFreeSpace", settings.minimumFreeSpaceMB);
    WriteProfileStringA("Audio", "MixerCommand", settings.mixerCommand.c_str());
}

namespace {

// Prefixes of the profile keys: index 1 uses "GridFontFace", "GridFontSize" and "GridFontWeight".
// Their order must match the dialog titles, and a renamed prefix loses the stored choice.
constexpr const char* kFontKeys[] = {"DefaultFont", "GridFont", "HistoryFont", "TacticalFont"};
// One index serves both arrays, so a font added to only one of them must stop the build.
static_assert(std::size(kFontKeys) == std::tuple_size_v<decltype(CScanApp::m_fontDialogTitles)>);

} // namespace

AppFontSpec CScanApp::SelectedFont(int index) {
    AppFontSpec font;
    // An index out of range answers the plain defaults: no face, size 0, weight 400.
    if (index < 0 || index >= int(std::size(kFontKeys))) return font;
    const std::string key = kFontKeys[index];
    font.face = GetProfileStringA("Fonts", (key + "Face").c_str(), "");
    font.pointSize = GetProfileIntA("Fonts", (key + "Size").c_str(), font.pointSize);
    font.weight = GetProfileIntA("Fonts", (key + "Weight").c_str(), font.weight);
    return font;
}

BOOL CScanApp::SelectFont(int index) {
    // Only the titled fonts exist: a command past them has nothing to pick.
    if (index < 0 || index >= int(std::size(kFontKeys)) || !s_fontDialog) return FALSE;
    // The dialog starts from the stored choice and edits this copy, so a cancelled dialog leaves
    // the profile untouched.
    AppFontSpec font = SelectedFont(index);
    if (!s_fontDialog(m_fontDialogTitles[index], font)) return FALSE;
    const std::string key = kFontKeys[index];
    WriteProfileStringA("Fonts", (key + "Face").c_str(), font.face.c_str());
    WriteProfileInt("Fonts", (key + "Size").c_str(), font.pointSize);
    WriteProfileInt("Fonts", (key + "Weight").c_str(), font.weight);
    return TRUE;
}

std::string CScanApp::RecordingsFolder() {
    const std::string folder = GetProfileStringA("Audio", "RecordingsFolder", "");
    // The documents folder is asked for only when the setting is empty, so a refused one raises no
    // notice while a recordings folder is set.
    return folder.empty() ? DocumentsFolder() : folder;
}

std::string CScanApp::MakeAppPath(const std::string& name) const {
    return JoinPath(ProgramFolder(), name);
}

int CScanApp::FileVersionCheck(const char* component, unsigned a, unsigned b, unsigned c, unsigned d) const {
    (void)dravik_registered;
    if (!component) return 1;
    ComponentVersions& components = Components();
    std::lock_guard<std::mutex> lock(components.mutex);
    auto found = components.versions.find(component);
    if (found == components.versions.end()) return 1;
    return found->second >= PackVersion(a, b, c, d) ? 0 : 1;
}

BOOL CScanApp::AppSetup() {
    // When this is the first request for the path, it also runs LoadProfileFile.
    return ConfigurationFile().empty() ? FALSE : TRUE;
}

void CScanApp::Logout(int kind) {
    (void)kind;
    // Dropping the depth to 0 makes any end still outstanding from the old session harmless, since
    // BusyPeriodEnd ignores an end at depth 0.
    busyDepth_ = 0;
    busyNote_.reset();
    ClearTrace();
}

void CScanApp::BusyPeriodStart(HWND window, UINT templateId, const char* title, const char* text) {
    const std::string titleText = title ? title : "", lineText = text ? text : "";
    // Only the outermost start makes a note. A nested one changes the texts, and its window and
    // template are not used; the outer texts do not come back when it ends.
    if (busyDepth_++ > 0) {
        if (busyNote_) {
            busyNote_->SetTitle(titleText);
            busyNote_->SetText(lineText);
        }
        return;
    }
    if (s_busyPeriodDialog) busyNote_ = s_busyPeriodDialog(window, templateId, titleText, lineText);
}

void CScanApp::BusyPeriodText(const char* text) {
    if (busyDepth_ > 0 && busyNote_) busyNote_->SetText(text ? text : "");
}

void CScanApp::BusyPeriodEnd() {
    if (busyDepth_ == 0) return;
    // After two starts, the first end leaves depth 1 and the note stays; the second reaches 0 and
    // destroys it.
    if (--busyDepth_ == 0) busyNote_.reset();
}

void CScanApp::Suspend(UINT) {
    // Handlers run before this returns, so a caller in the middle of a walk must expect them to
    // have changed what it is walking.
    PumpWaitingMessages();
}

void CScanApp::Trace(const char* source, int line) {
    // Counted from the object's construction on a clock that never steps back. The 32-bit
    // millisecond count wraps after about 49.7 days.
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - traceStart_);
    std::lock_guard<std::mutex> lock(traceMutex_);
    trace_.push_back(TracePoint{source ? source : "", line, uint32_t(elapsed.count())});
    // Added first and trimmed after, under one lock, so a reader never sees more than 256 points.
    if (trace_.size() > kTraceDepth) trace_.pop_front();
}

void TraceStep(const char* source, int line) {
    CScanApp::GetScanApp()->Trace(source, line);
}

// Answers a copy made under the lock, so the caller can go through it while other steps are being
// traced.
std::vector<TracePoint> CScanApp::TracePoints() const {
    std::lock_guard<std::mutex> lock(traceMutex_);
    return {trace_.begin(), trace_.end()};
}

void CScanApp::EventLog(const char* text) {
    const std::string line = text ? text : "";
    // An installed hook replaces the system log entirely, and it receives the line without the
    // application label.
    if (s_eventLog) {
        s_eventLog(line);
        return;
    }
    // The text is data, never the format.
    syslog(LOG_USER | LOG_NOTICE, "%s: %s", ApplicationLabel().c_str(), line.c_str());
}

void CScanApp::ClearTrace() {
    std::lock_guard<std::mutex> lock(traceMutex_);
    // The start time is not reset, so points traced afterwards go on counting from the object's
    // construction.
    trace_.clear();
}

BOOL CScanApp::ReadWindowPlacement(const char* name, WindowPlacementRecord* placement) {
    // "Right" stands for the whole record: INT32_MIN as its default marks a missing key. On FALSE
    // the caller's record is unchanged.
    if (!placement || GetProfileIntA(name, "Right", INT32_MIN) == INT32_MIN) return FALSE;
    // A record that has "Right" but lacks other keys is still accepted, with 1 for "Show" and 0
    // for a missing edge.
    placement->showCommand = GetProfileIntA(name, "Show", 1);
    placement->left = GetProfileIntA(name, "Left", 0);
    placement->top = GetProfileIntA(name, "Top", 0);
    placement->right = GetProfileIntA(name, "Right", 0);
    placement->bottom = GetProfileIntA(name, "Bottom", 0);
    return TRUE;
}

BOOL CScanApp::WriteWindowPlacement(const char* name, const WindowPlacementRecord& placement) {
    // The chain stops at the first refused key, so TRUE means that all five writes succeeded.
    return WriteProfileInt(name, "Show", placement.showCommand) &&
           WriteProfileInt(name, "Left", placement.left) && WriteProfileInt(name, "Top", placement.top) &&
           WriteProfileInt(name, "Right", placement.right) &&
           WriteProfileInt(name, "Bottom", placement.bottom);
}

// An override should pass the codes it does not know on to this one, or the built-in kinds can no
// longer be made through it.
Object* CScanApp::CreateDynamicObject(uint32_t type) {
    return NewObjectOfType(type);
}
