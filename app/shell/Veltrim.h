// CVeltrimApp: the application object of Tovrin. Its start-up brings the program from launch
// to a visible main frame (switches, product set-up, Engine's host settings, the first-run
// configuration check, one rig per configured radio); its shutdown deletes the rigs.
//
// The framework's CWinApp gives the message loop and the documents; the core library's
// CScanApp gives the configuration file and the profiles. The core library is Qt-Core only
// and cannot derive from CWinApp, so the application object joins the two bases itself and
// everything that asks either of them for "the application" finds this object.
#pragma once

#include "dravik/scan_app.h"
#include "dravik/scan_app_write_batch.h"
#include "dravik/ui/scan_colors.h"
#include "engine/scan_records.h"
#include "mfc/win_app.h"
#include "shell/radio_types.h"
#include "shell/resource.h"

#include <QRect>
#include <QSize>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CFont;
class CCmdUI;
class CMainConfig;
class CMainFrame;
class CWnd;
class CXTButton;
class CXTPButton;
class CiAnalogDisplayX;
class CiAnalogOutputX;
class CiAngularGaugeX;
class CiEditX;
class CiKnobX;
class CiLabelX;
class CiLedBarX;
class CiLedRectangleX;
class CiModeComboBoxX;
class CiPanelX;
class CiSevenSegmentAnalogX;
class CiSevenSegmentClockSMPTEX;
class CiSevenSegmentClockX;
class CiSevenSegmentIntegerX;
class CiSliderX;
class CiSwitchLedX;
class CiSwitchQuadX;
class CiSwitchSliderX;
class CiSwitchToggleX;
struct LOGFONTA;
class CMultiDocTemplate;
class QSplashScreen;
class Rig;

// The group icon of radio n (1-based): five icons, repeating.
UINT RigIconId(int n);

// The document templates of the window kinds, in the order the application registers them.
// The subsystem that owns a window kind supplies the template's maker under its id; a kind
// whose maker is not registered has no template.
inline constexpr UINT kDocTemplateOrder[] = {ID_GROUP_EDITOR_WINDOW,
                                             ID_OPEN_SEARCH_RANGE_FILES,
                                             ID_DMA_PROFILE_WINDOW,
                                             IDR_RADIO_CONTROL,
                                             ID_SCANNER_MANAGER,
                                             ID_PROGRAMMING_MANAGER,
                                             ID_AUDIO_PLAYER,
                                             ID_JOURNAL_WINDOW,
                                             ID_SYSTEM_BUILDER,
                                             ID_OPEN_SPECTRUM_ANALYZER_FILES,
                                             ID_OPEN_BAND_SCOPE_FILES,
                                             ID_OPEN_TRAFFIC_ANALYZER_FILES,
                                             ID_OPEN_SIGNAL_RECORDER_FILES,
                                             ID_OPEN_INTERFERENCE_FILES,
                                             ID_OPEN_OCCUPANCY_FILES,
                                             ID_HELP_WINDOW};
// The database export templates, chosen by the database formats present.
inline constexpr UINT kDatabaseTemplates[] = {ID_OPEN_DBASE_FILES, ID_OPEN_EXCEL_FILES, ID_OPEN_LOTUS_FILES,
                                              ID_OPEN_PARADOX_FILES, ID_OPEN_ACCESS_FILES};
using DocTemplateFactory = std::function<CMultiDocTemplate*()>;
// Registers (or, with an empty maker, removes) the maker of template `id`.
void RegisterDocTemplateClass(UINT id, DocTemplateFactory factory);
// The maker registered for template `id`; empty when none is.
DocTemplateFactory DocTemplateMaker(UINT id);
// The ids that have a maker, in increasing order (the class check compares them with the order).
std::vector<UINT> RegisteredDocTemplateIds();

// The template chosen by a database format's name ("Xbase", "Excel", "Lotus", "Paradox",
// "Jet..."), compared without regard to case; 0 for formats the program does not export to.
UINT DatabaseTemplateFor(const std::string& format);

// One app folder: its name and its install step (Install<Folder>Windows in
// <folder>/<folder>_module.cpp), which adds its resources, registers its document templates and
// pane contents and services, and names the classes it lets others create by name.
struct AppModule {
    const char* name;
    void (*install)();
};

// The report lists' colours until the operator changes them.
inline constexpr COLORREF kReportPreviewColor = RGB(0xFF, 0xFC, 0xE8);
inline constexpr COLORREF kReportRowColors[2] = {RGB(0xFF, 0xFF, 0xFF), RGB(0xEE, 0xF3, 0xFA)};

class CVeltrimApp : public CWinApp, public CScanApp, public CScanColors {
public:
    // The name its steps carry in the program's trace.
    static constexpr const char* kTraceSource = "Veltrim";

    CVeltrimApp();
    ~CVeltrimApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL OnIdle(LONG count) override;
    // Keyboard and mouse input restarts the main frame's window-cycling timer when it runs.
    BOOL PreTranslateMessage(MSG* msg) override;
    // The settings a command writes reach the profile together, in one write, as it returns.
    BOOL RunCommand(const std::function<BOOL()>& command) override;
    // From the main window's close on, the settings the windows and rigs write as they go
    // are kept to reach the profile in one write at the end (ExitInstance); a close called off
    // writes them at once.
    void KeepSettingsForExit();
    void WriteSettingsKeptForExit();
    CDocument* OpenDocumentFile(LPCSTR path) override;
    void OnFileOpen() override;
    // The open dialog for the files of one kind; the chosen file opens with that kind's
    // template, its path known to the window being made as on every other open route.
    void OnFileOpen(CDocTemplate* docTemplate);

    // The core library's second set of profile accessors is answered from the application
    // profile, so the windows' settings live with the program's own.
    int ReadProfileInt(const char* section, const char* key, int defaultValue) override;
    BOOL SaveProfileInt(const char* section, const char* key, int value) override;
    std::string ReadProfileString(const char* section, const char* key,
                                  const char* defaultValue = "") override;
    BOOL SaveProfileString(const char* section, const char* key, const char* value) override;
    BOOL ReadProfileBinary(const char* section, const char* key, std::vector<BYTE>* data) override;
    UINT ReadProfileBinary(const char* section, const char* key, void* buffer, UINT size) override;
    BOOL SaveProfileBinary(const char* section, const char* key, const void* data, UINT size) override;

    // Rebuilds the rig list from the configuration file's "Radios" section.
    void CreateRigs();
    // The configuration entry point (main_config.cpp): mode 0 shows the Configuration dialog
    // (answers 0), mode 1 Engine's device settings (answers their result), any other mode the
    // first-run check (CheckConfiguration).
    int RunConfiguration(std::string path, BYTE mode);
    // The first-run check: 0 once the configuration file is usable, 1 when the operator leaves
    // the prompt without OK. Each pass runs `mainConfig`'s Device Settings step.
    int CheckConfiguration(CMainConfig& mainConfig);
    // A configuration file that is there but cannot serve (unreadable, binary, no section) is
    // named in a box with why, and left as it is: TRUE then, with why in `why` when given. FALSE
    // for a usable or missing one.
    BOOL RefuseDamagedConfiguration(const std::string& path, std::string* why = nullptr);
    // Says once, at start, that a configuration the user cannot write keeps no changes.
    void WarnIfConfigurationReadOnly();
    // ---- Radio descriptions' field layouts (app_layout.cpp) ----
    // Takes out the fields the program does not show, adds the configured system types and,
    // with tone readers installed, the tone columns.
    void AdjustRadioLayout(Radio* radio) override;
    // Inserts `field` after the first `anchor` of layout `layout` (ids compared as 16-bit
    // values); nothing when the field is there already, the anchor is not, or the layout is full.
    void InsertLayoutField(Radio* radio, int layout, DWORD field, DWORD anchor);
    // Removes the entry at `position`; nothing when there is none.
    void RemoveLayoutField(Radio* radio, int layout, int position);
    // Marks every radio type a window of the program serves as supported (255).
    void GetSupportedRadioTypes();
    // Registers the database export templates of the formats present, each once.
    void SetupDatabaseFormats();
    // The app folders this program is made of, installed in order as start-up begins (before the
    // first resource is needed and before RegisterDocTemplates); program_modules.cpp lists them.
    void SetModules(std::vector<AppModule> modules);
    const std::vector<AppModule>& Modules() const { return modules_; }
    void InstallModules();
    // Registers the templates of the window kinds whose makers are known, in their fixed order
    // (each once).
    void RegisterDocTemplates();
    // The registered template of that id, or null.
    CMultiDocTemplate* DocTemplate(UINT id) const;
    // The System Builder's view class, for windows that show it in a tab; null when the
    // program was built without it. The shell names it to the class check.
    static constexpr const char* kSystemBuilderClass = "CSystemBuilder";
    static const CRuntimeClass* GetSystemBuilderClass();

    // ---- Services for the windows that the core library offers to a Windows program ----
    // A font made from the core library's description of it.
    static std::unique_ptr<CFont> MakeFont(const AppFontSpec& wanted);
    // Shows the splash picture `bitmapId` with the product's name and version for `seconds`
    // (or until clicked); null when there is no picture or no screen.
    QSplashScreen* SplashScreen(int seconds, UINT bitmapId);
    // The window's placement in the profile under `name`.
    void SaveWindowPosition(CWnd* window, const char* name);
    void SizeForFirstStart(CWnd* window);
    // Where the main window goes on its first start on a screen whose free area is `room`: nine
    // tenths of it each way (never smaller than the window already is, never beyond the room),
    // centred.
    static QRect FirstStartGeometry(const QRect& room, const QSize& current);
    void RestoreWindowPosition(CWnd* window, const char* name);

    // The command-line switches: "-reset" deletes the application profile and answers FALSE
    // (start-up ends); "-delay:N" blanks itself out and waits N seconds. Lower-cases the
    // command line in place first.
    BOOL ProcessSwitches();

    // The install's data folder (holding the samples folder); settable for tests.
    static constexpr const char* kSamplesFolder = "samples";
    std::string ProgramFolder() const override;
    void SetProgramFolder(const std::string& folder) { programFolder_ = folder; }

    // ---- The program's look (skins.cpp) ----
    // Theme defaults after a visual theme command (index 32); see skins.cpp.
    void AdjustColors(int index) override;
    // Styles the instrument controls and buttons among the window's children.
    void SkinControls(CWnd* window);
    void GetDefaultLogFont(LOGFONTA* font);
    // Each styles one control from the colour table; a null or window-less control is left alone.
    void StyleLedRectangle(CiLedRectangleX* control);
    void StyleKnob(CiKnobX* control);
    void StyleEdit(CiEditX* control);
    void StylePanel(CiPanelX* control);
    void StyleLabel(CiLabelX* control);
    void StyleClock(CiSevenSegmentClockX* control);
    void StyleClockSMPTE(CiSevenSegmentClockSMPTEX* control);
    void StyleAngularGauge(CiAngularGaugeX* control);
    void StyleLedBar(CiLedBarX* control);
    void StyleSwitchToggle(CiSwitchToggleX* control);
    void StyleSwitchSlider(CiSwitchSliderX* control);
    void StyleSwitchQuad(CiSwitchQuadX* control);
    void StyleSlider(CiSliderX* control);
    void StyleSwitchLed(CiSwitchLedX* control);
    void StyleAnalogOutput(CiAnalogOutputX* control);
    void StyleAnalogDisplay(CiAnalogDisplayX* control);
    void StyleModeComboBox(CiModeComboBoxX* control);
    void StyleSevenSegmentAnalog(CiSevenSegmentAnalogX* control);
    void StyleSevenSegmentInteger(CiSevenSegmentIntegerX* control);
    void StyleButton(CXTPButton* button, CFont* font);
    void StyleMuteButton(CXTPButton* button, CFont* font);
    void StyleXTButton(CXTButton* button, CFont* font);

    // ---- Hooks, so the steps that need a person or the clock can be driven in tests ----
    // Waits the start-up delay; the default sleeps.
    std::function<void(DWORD ms)> delayHook;
    // The first-run prompt: true when the operator answers OK. Unset, the prompt dialog asks.
    std::function<bool()> firstRunPromptHook;
    // The Device Settings step of the first-run loop. Unset, the Configuration dialog's Device
    // Settings handler runs Engine's radio configuration dialog.
    std::function<void(const std::string& path)> deviceSettingsHook;
    // Engine's listing of the local COM ports into the configuration file (its global radio
    // configuration); tests replace it to keep the machine's ports out of their files.
    std::function<void()> enumerateComPortsHook;
    // The database formats of this computer ("Xbase" for the dBASE tables it writes).
    std::function<std::vector<std::string>()> databaseFormatsHook;
    // Opens a document or web address with the desktop's viewer; false when none can.
    std::function<bool(const std::string& url)> openUrlHook;
    // Starts a program with its arguments (never through a shell); false when it cannot start.
    std::function<bool(const std::string& program, const std::vector<std::string>& arguments)>
        startProgramHook;
    // Runs the set-up wizard on its first track for `rig` (modal, the main window as parent);
    // IDCANCEL when it was cancelled. The wizard's own subsystem installs it; without it the
    // Radio Control command has no wizard to run.
    std::function<int(Rig* rig)> setupWizardHook;

    // ---- Members ----
    std::array<Rig*, 10> chosenRigs{};
    // The path of the document being opened while its window is made (empty otherwise): a
    // window that needs a radio may find it by the file's name.
    std::string openingDocumentPath;
    uint32_t pendingGroupRadioType = 0;
    uint32_t useCompactView = 0;
    // Simple mode the operator cannot switch off.
    bool forcedSimpleMode = false;
    uint32_t visualStyle = 0;
    uint32_t visualTheme = 0;
    gps_fix lastGpsFix{};
    uint64_t lastGpsFixTime = 0;
    float compassHeading = 360.0f;
    float compassDeclination = 14.8f;
    // The report lists' colour scheme: the background of the lines attached under a row, and
    // the two row colours that alternate, even rows first.
    COLORREF reportPreviewColor = kReportPreviewColor;
    COLORREF reportRowColors[2] = {kReportRowColors[0], kReportRowColors[1]};
    // The colour the instrument controls are given (the GPS pane's compass needle); black, and
    // nothing changes it.
    COLORREF controlColor = 0;
    CMainFrame* mainFrame = nullptr;
    uint32_t mainResourceId = 27000;
    // The help pages, loaded at start-up and kept until the program ends.
    const void* helpLibrary = nullptr;

    // Starts the configured mixer program with `extraArguments` after its own; a message box
    // says why when it cannot start.
    void StartMixerProgram(const std::vector<std::string>& extraArguments);
    // Opens a file or folder of this computer with the desktop's viewer (openUrlHook). When the
    // path is not there or no program on the desktop opens it, a box titled `title` over `owner`
    // says so with the path, so the operator can find it by hand; false then.
    bool OpenLocalPath(const std::string& path, HWND owner, const char* title);
    // Opens a web page with the desktop's browser (openUrlHook). Without a browser a box titled
    // `title` over `owner` says so with the address; false then.
    bool OpenWebPage(const std::string& address, HWND owner, const char* title);

protected:
    // Makes sure the configuration file exists: the first run copies the sample.
    void LoadProfileFile() override;

    void OnAcceptedCommand() {}
    // Commands (app_commands.cpp), in the order of the command table.
    void OnNewGroup();
    void OnToolWindow(UINT id);
    void OnRadioControl();
    void OnVolumeControl();
    void OnConfiguration();
    void OnNewSearchRange();
    void OnRadioCalibration();
    void OnHfFrequencyFormat();
    void OnRecordingControl();
    void OnMasterMute();
    void OnUpdateMasterMute(CCmdUI* cmdUI);
    void OnNewDmaProfile();
    void OnSelectFont(UINT id);
    void OnSharedRadioFilesDirectory();
    void OnUserManual();
    void OnColorValue(UINT id);
    void OnResetColorValues();
    DECLARE_MESSAGE_MAP()

private:
    std::vector<AppModule> modules_;
    std::string programFolder_;
    std::map<UINT, CMultiDocTemplate*> docTemplates_;
    std::unique_ptr<CFont> applicationFont_;
    // Ends a start that cannot go on: `why` goes to standard error and, unless a box said it
    // already, into a box, and the program's exit status is a failure. FALSE, for InitInstance.
    BOOL StartCannotGoOn(const std::string& why, bool boxShown = false);
    // The program's exit status when start-up ends on a failure it reported (a refused reset).
    int exitCode_ = 0;
    std::unique_ptr<ScanAppWriteBatch> exitSettings_;
};

// Tells the operator that the window `title` is not in this version (no module makes it).
void TellWindowNotAvailable(HWND owner, const std::string& title);
