// The application object of the core library: where the configuration file is, who the
// product is, and the two per-user profiles (the application's own and the one the maker's
// products share).
//
// The profiles are the registry tree "Software\<company>\<product>" of the current user,
// kept in files of QSettings' INI form (dravik/settings_text.h): sections are groups, values
// are keys. The program writes each file itself, in one checked replacement: a write cut short
// leaves the old file whole and answers FALSE. A file that cannot be read as settings is never
// written. A profile someone else could have written, as start-up finds it, gives none of its
// values that name a place (dravik/profile_trust.h). The application profile is
// company "Brakken", product "Veltrim"; the suite profile is product "Suite" of the same
// company, so that resetting the application leaves what the suite shares. When
// VELTRIM_HOME is set both live in INI files under $VELTRIM_HOME/config/<company>/ instead of
// the user's own configuration folder, so tests never touch the real profile.
//
// The location follows VELTRIM_HOME at the moment of the call.
//
// The profiles belong to the main thread, the program's UI thread, where it makes every
// settings call: every read and write of them (the three profiles, their batches, CProfileKey's
// listing, DeleteRegTree) runs there. Changes a file refused wait in memory, shared by every
// later call, and nothing locks them. A call from another thread is refused (a read answers its
// default, a write FALSE) and named on standard error; a debug build stops there.
//
// A write the file refuses (read-only, disk full, folder gone) keeps the values chosen all the
// same: they read back, reach the file with its next write that succeeds or as the program
// ends, and the operator is told once which file refuses them and why.
#pragma once

#include "win/types.h"

#include "dravik/profile_key.h"
#include "engine/scan_records.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A font as the core library keeps it for the program: face, size and weight. The program
// makes its own font objects from it.
struct AppFontSpec {
    std::string face;
    int pointSize = 0; // 0: the desktop's default size
    int weight = 400;  // 400 normal, 700 bold
};

// A window's placement as the profile keeps it.
struct WindowPlacementRecord {
    int showCommand = 0; // SW_SHOWNORMAL, SW_SHOWMAXIMIZED, SW_SHOWMINIMIZED
    int left = 0, top = 0, right = 0, bottom = 0;
};

// One trace point: where the program was (source name and line) and when (ms since start).
struct TracePoint {
    std::string source;
    int line = 0;
    uint32_t elapsedMs = 0;
};

// The version of a component that FileVersionCheck compares, packed a.b.c.d into 16 bits each.
inline constexpr uint64_t PackVersion(unsigned a, unsigned b, unsigned c, unsigned d) {
    return (uint64_t(a & 0xFFFF) << 48) | (uint64_t(b & 0xFFFF) << 32) | (uint64_t(c & 0xFFFF) << 16) |
           uint64_t(d & 0xFFFF);
}
// A component (a library of the program, the help pages) tells the version it was built as.
// Registering a name again replaces its version.
void RegisterComponentVersion(const char* component, uint64_t version);
// The core library's own component name and version.
inline constexpr const char* kDravikComponent = "libveltrim_dravik.so";
inline constexpr uint64_t kProductBuildVersion = PackVersion(9, 1, 5, 22);

// Radio types 0..SCAN_HIGHEST_RADIO_TYPE: the supported radio-type table has one byte per type.
inline constexpr int kRadioTypeTableSize = SCAN_HIGHEST_RADIO_TYPE + 1;

// The application-wide audio settings (profile section "Audio").
struct GlobalAudio {
    std::string backEnd;          // "alsa", "null", "none", or empty: VELTRIM_AUDIO or automatic
    std::string recordingsFolder; // empty: the documents folder
    int minimumFreeSpaceMB = 100; // recording stops below this much free space
    std::string mixerCommand;     // the program the volume-control commands start
};

class Object;
class Radio;
struct od_fld;

class CScanApp {
public:
    explicit CScanApp(const char* appName = "Veltrim");
    virtual ~CScanApp();
    CScanApp(const CScanApp&) = delete;
    CScanApp& operator=(const CScanApp&) = delete;

    // The one application object: the program's own, or, in a program without one (the
    // engine used headless, tests), a default object with the standard names and paths.
    static CScanApp* GetScanApp();

    // The configuration INI file: the path set by the program, else "Veltrim.ini" in the
    // user's configuration folder. Where that folder cannot be used (another user's link in
    // its place), the run's own file in the private runtime folder (win/user_folders.h), made
    // afresh, and the operator is told once; "" only when neither can be had. The first call
    // runs LoadProfileFile.
    std::string ConfigurationFile();
    void SetConfigurationFile(const std::string& path);

    const std::string& ProductName() const { return product_name_; }
    // The text every log entry begins with and the journal files' names begin with.
    const std::string& ApplicationLabel() const { return product_name_; }
    const std::string& CompanyName() const { return company_name_; }
    const std::string& ProductKeyName() const { return product_key_name_; }
    // The three version digits (major, minor, revision): 9, 1, 5 make version "9.15".
    UINT VersionDigit(int index) const;
    // This computer's name, as the configuration tells workstations apart.
    std::string WorkstationName() const;

    // Documents and program files: a relative name becomes absolute in the documents folder
    // (the user's data folder) or the program folder; an absolute path stays as it is.
    std::string MakeDocPath(const std::string& name) const;
    std::string MakeAppPath(const std::string& name) const;
    // A path inside the documents folder relative to it; any other path as it is.
    std::string RemoveDocPath(const std::string& path) const;
    // Where a file chosen for a scan list is used from: the path made full in the documents
    // folder. Nothing is moved or copied.
    std::string OrganizeFile(const std::string& path) const { return MakeDocPath(path); }

    // A failure shown to the operator: a message box with `title` as caption, the text, the
    // status (omitted when 0) and where it arose (source name and line), with the box flags
    // given (MB_ICONERROR and the like), owned by `owner` (the window it is about, over which it
    // opens; none: the main window). The source is traced as well. Answers the button.
    int ErrorMessage(const char* title, const char* text, const char* source, int line, int status,
                     UINT flags, HWND owner = 0);
    // Non-zero while a document named on the command line is being opened: windows that
    // would ask the operator something first stay quiet then.
    BOOL ParsePathName() const { return m_pathNameOpening; }
    void SetPathNameOpening(BOOL opening) { m_pathNameOpening = opening; }
    // The install's data folder (holding "samples" and the help pages). The default is the
    // current folder; a program names its own.
    virtual std::string ProgramFolder() const;

    // 0 when the component is present at version a.b.c.d or later; 1 when it is missing or
    // older (start-up then ends).
    int FileVersionCheck(const char* component, unsigned a, unsigned b, unsigned c, unsigned d) const;
    // The product set-up before the configuration file is used: non-zero on success (a
    // configuration file path can be settled).
    virtual BOOL AppSetup();
    // A new, empty data-model object of the type code given (a program may add kinds); null
    // for a code it does not know.
    virtual Object* CreateDynamicObject(uint32_t type);
    // The end of a session of the kind given; the program's start calls it with 2 (a new
    // session begins). Clears the busy periods and the trace of the previous session.
    void Logout(int kind);

    // A busy period: long work on the UI thread shows a note over `window` (dialog template
    // `templateId`, 1687 the standard one) titled `title` with a line of `text`, which
    // BusyPeriodText changes as the work goes on, until BusyPeriodEnd. A start during a busy
    // period retitles the note and needs its own end; an end without a start does nothing.
    // The note is the window layer's (s_busyPeriodDialog); without one, nothing shows.
    void BusyPeriodStart(HWND window, UINT templateId, const char* title, const char* text);
    void BusyPeriodText(const char* text);
    void BusyPeriodEnd();
    BOOL InBusyPeriod() const { return busyDepth_ > 0; }
    // Lets waiting work other than the user's input run during a long walk on the UI thread
    // (repaints, timers, posted messages). The caller's mark names the walk; it changes nothing.
    void Suspend(UINT mark);
    class BusyPeriodNote {
    public:
        virtual ~BusyPeriodNote() = default;
        virtual void SetTitle(const std::string& title) = 0;
        virtual void SetText(const std::string& text) = 0;
    };
    static inline std::function<std::unique_ptr<BusyPeriodNote>(
        HWND window, UINT templateId, const std::string& title, const std::string& text)>
        s_busyPeriodDialog;

    // A new, empty dBASE III table at `path` with the first `count` fields of `fields`
    // (dbase_table.h); `identPosition` names the key field (kept in memory, no index file).
    // 0 when made; an existing file is replaced.
    int CreateDBaseFile(const char* path, const od_fld* fields, int count, int identPosition);

    // Where the program was: start-up steps and frames mark their steps by source name and
    // line. The last points are kept for problem reports (TracePoints), the oldest dropped.
    void Trace(const char* source, int line);
    std::vector<TracePoint> TracePoints() const;
    void ClearTrace();

    // The system's event log: a line about something the program did to the computer (the PC
    // clock set from GPS) that its administrator may look for later. It goes to the system log
    // under the application label, or to the hook a program or test installs instead.
    void EventLog(const char* text);
    static inline std::function<void(const std::string& line)> s_eventLog;

    // The master menu, which the document templates' menus are merged from.
    void SetMasterMenu(UINT id) { masterMenuId_ = id; }
    UINT MasterMenu() const { return masterMenuId_; }

    // The profile's window placements, by name ("MainWindow"): section "<name>", keys
    // "Show", "Left", "Top", "Right", "Bottom". FALSE when none is stored.
    BOOL ReadWindowPlacement(const char* name, WindowPlacementRecord* placement);
    BOOL WriteWindowPlacement(const char* name, const WindowPlacementRecord& placement);

    // The application-wide audio settings: GlobalAudioSettings runs their dialog (the hook a
    // window layer installs; without one it does nothing); the other two read and write them.
    virtual void GlobalAudioSettings();
    static inline std::function<BOOL(CScanApp&)> s_globalAudioDialog;
    // The fonts the operator picks, in the order of the font-dialog titles (default, grid,
    // history list, tactical display), kept in the profile's "Fonts" section. SelectFont shows
    // the font dialog (the hook a window layer installs) titled for `index` and keeps the
    // choice; FALSE when nothing was chosen or `index` names no title.
    BOOL SelectFont(int index);
    AppFontSpec SelectedFont(int index);
    static inline std::function<BOOL(const std::string& title, AppFontSpec& font)> s_fontDialog;
    // Lets the program adapt a receiver's description as it is made (its field layouts, its
    // system types). The default leaves it as it is.
    virtual void AdjustRadioLayout(Radio* radio) { (void)radio; }
    GlobalAudio ReadGlobalAudio();
    void WriteGlobalAudio(const GlobalAudio& settings);
    // Where recordings go: the setting, else the documents folder.
    std::string RecordingsFolder();

    // ---- Members the program reads and writes directly ----
    // The titles of the four font dialogs: default, grid, history list, tactical display.
    std::array<std::string, 4> m_fontDialogTitles;
    // One byte per radio type: 255 supported by the program, 0 not.
    std::array<BYTE, kRadioTypeTableSize> m_supportedRadioTypes{};
    // The program's font (handed to the command bars and panes) and the menu bar's.
    AppFontSpec m_applicationFont;
    AppFontSpec m_menuBarFont;
    // The record lists' text and column-header fonts.
    AppFontSpec m_reportTextFont;
    AppFontSpec m_reportHeaderFont;
    // Two extents of the desktop the program runs on (its height and width in pixels); the
    // main frame picks the compact mixer form when the second exceeds the first by less than
    // 1000.
    int m_extent[2] = {768, 1024};
    // No audio at all: the main frame leaves out the mixer pane.
    BOOL m_audioOff = FALSE;
    // Set once the Configuration dialog has closed.
    BOOL m_configurationChanged = FALSE;
    // 1 once start-up has completed.
    BOOL m_started = FALSE;

    // The application's copies of three "Settings" values that the windows act on.
    BOOL m_simpleMode = FALSE;
    BOOL m_minimizeStatusWindows = FALSE;
    BOOL m_muteWhenNotActive = TRUE;

    // Application profile. A missing or non-numeric value answers the default. Writing a
    // null value deletes the key; a null key deletes the whole section. A write answers FALSE
    // when the file refused it (the values are kept all the same, see above).
    int GetProfileIntA(const char* section, const char* key, int defaultValue);
    std::string GetProfileStringA(const char* section, const char* key, const char* defaultValue = "");
    BOOL WriteProfileInt(const char* section, const char* key, int value);
    BOOL WriteProfileStringA(const char* section, const char* key, const char* value);
    // Several keys of one section in one write of the profile's file, at once even inside a
    // batch: it holds all of them afterwards or, on FALSE, still what it held before (the values
    // are kept in memory as any refused write's); `reason` then says why.
    struct ProfileValue {
        std::string key;
        std::string value;
    };
    BOOL WriteProfileValues(const char* section, const std::vector<ProfileValue>& values,
                            std::string* reason = nullptr);
    // The file that holds the application profile.
    std::string ProfileFileName() const;
    // Why the application profile, as the program first found it (before any write of its
    // own, which makes the file the user's alone), could have been written by someone other than
    // the user or root; empty when it could not. The verdict holds until the program ends.
    std::string ProfileRefusalAsFound();
    // The program's last word on its settings: the changes a file refused (kept in memory since)
    // are tried once more; FALSE when a file still refuses them. A message box names each such
    // file and why, unless the operator was told of it already.
    BOOL SaveSettingsAtExit();

    // Binary values of the application profile. The first form answers the whole value (FALSE
    // when there is none); the second copies at most `size` bytes and answers how many it copied
    // (0 when there is none).
    BOOL GetProfileBinary(const char* section, const char* key, std::vector<BYTE>* data);
    UINT GetProfileBinary(const char* section, const char* key, void* buffer, UINT size);
    BOOL WriteProfileBinary(const char* section, const char* key, const void* data, UINT size);

    // The second set of accessors, which the core library's windows use: by default the
    // machine profile (settings of this computer shared by its users, product "Machine" of
    // the company); a program may answer them from its own profile instead.
    virtual int ReadProfileInt(const char* section, const char* key, int defaultValue);
    virtual BOOL SaveProfileInt(const char* section, const char* key, int value);
    virtual std::string ReadProfileString(const char* section, const char* key,
                                          const char* defaultValue = "");
    virtual BOOL SaveProfileString(const char* section, const char* key, const char* value);
    virtual BOOL ReadProfileBinary(const char* section, const char* key, std::vector<BYTE>* data);
    virtual UINT ReadProfileBinary(const char* section, const char* key, void* buffer, UINT size);
    virtual BOOL SaveProfileBinary(const char* section, const char* key, const void* data, UINT size);

    // Suite profile, the same rules.
    int GetSuiteProfileInt(const char* section, const char* key, int defaultValue);
    std::string GetSuiteProfileString(const char* section, const char* key, const char* defaultValue = "");
    BOOL WriteSuiteProfileInt(const char* section, const char* key, int value);
    BOOL WriteSuiteProfileString(const char* section, const char* key, const char* value);

    // "Software\<company>\<product>" of the current user; the caller closes it.
    CProfileKey GetAppRegistryKey();
    // Deletes `subkey` of `parent` with everything below it; FALSE when there was nothing, or
    // the file refused the deletion (it then still holds and reads back what it held).
    // `reason`, when given, says why a tree that is there could not be removed (the file refused
    // the write); it stays empty when there was nothing to remove.
    BOOL DeleteRegTree(const CProfileKey& parent, const char* subkey, std::string* reason = nullptr);

protected:
    // Called once, before the configuration file is first used: a program may make sure
    // the file exists here. The default does nothing.
    virtual void LoadProfileFile() {}

private:
    struct DefaultTag {};
    UINT masterMenuId_ = 0;
    mutable std::mutex traceMutex_;
    std::deque<TracePoint> trace_;
    std::chrono::steady_clock::time_point traceStart_ = std::chrono::steady_clock::now();
    explicit CScanApp(DefaultTag);

    std::string product_name_;
    std::string company_name_ = "Brakken";
    std::string product_key_name_;
    std::string configuration_file_;
    bool profile_file_loaded_ = false;
    bool registered_ = false;
    BOOL m_pathNameOpening = FALSE;
    int busyDepth_ = 0;
    std::unique_ptr<BusyPeriodNote> busyNote_;
};

// Marks a step of `source` at `line` in the running application's trace (CScanApp::Trace).
void TraceStep(const char* source, int line);

// The suite profile's product key below the company.
inline constexpr const char* kSuiteProductKey = "Suite";
// The machine profile's product key below the company.
inline constexpr const char* kMachineProductKey = "Machine";
