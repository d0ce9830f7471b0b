#include "mfc/precompiled.h"

#include "shell/Veltrim.h"

#include "shell/app_classes.h"

#include "dravik/id_format.h"
#include "dravik/mixer.h"
#include "dravik/operator_notice.h"
#include "dravik/radio.h"
#include "dravik/ui/audio_dialogs.h"
#include "dravik/ui/busy_period_dialog.h"
#include "dravik/ui/font_dialog.h"
#include "engine/device_wait_windows.h"
#include "engine/global_radio_config.h"
#include "engine/scan_api.h"
#include "engine/scan_config.h"
#include "mfc/doc_template.h"
#include "mfc/gdi.h"
#include "mfc/refusal.h"
#include "mfc/resources.h"
#include "shell/MainFrm.h"
#include "shell/corvell.h"
#include "shell/resource.h"
#include "shell/rig.h"
#include "shell/shell_module.h"
#include "shell/skins.h"
#include "shell/tools.h"
#include "toolkit/theme.h"
#include "win/dialogs.h"
#include "win/file_kit.h"
#include "win/ini.h"
#include "win/user_folders.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QSplashScreen>
#include <QTimer>
#include <QUrl>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

BEGIN_MESSAGE_MAP(CVeltrimApp, CWinApp)
ON_COMMAND(ID_NEW_GROUP, OnNewGroup)
ON_COMMAND_RANGE(ID_SPECTRUM_ANALYZER, ID_SPECTRUM_ANALYZER, OnToolWindow)
ON_COMMAND_RANGE(ID_TRAFFIC_ANALYZER, ID_TRAFFIC_ANALYZER, OnToolWindow)
ON_COMMAND_RANGE(ID_BAND_SCOPE, ID_BAND_SCOPE, OnToolWindow)
ON_COMMAND_RANGE(ID_SIGNAL_DATA_RECORDER, ID_SIGNAL_DATA_RECORDER, OnToolWindow)
ON_COMMAND(ID_RADIO_CONTROL, OnRadioControl)
ON_COMMAND(ID_VOLUME_CONTROL, OnVolumeControl)
ON_COMMAND(ID_APP_27044, OnAcceptedCommand)
ON_COMMAND(ID_CONFIGURATION, OnConfiguration)
ON_COMMAND(ID_SHARED_RADIO_FILES, OnSharedRadioFilesDirectory)
ON_COMMAND(ID_NEW_SEARCH_RANGE, OnNewSearchRange)
ON_COMMAND_RANGE(ID_INTERFERENCE_ANALYZER, ID_INTERFERENCE_ANALYZER, OnToolWindow)
ON_COMMAND(ID_APP_27047, OnAcceptedCommand)
ON_COMMAND_RANGE(ID_OCCUPANCY_SCOPE, ID_OCCUPANCY_SCOPE, OnToolWindow)
ON_COMMAND(ID_APP_27215, OnAcceptedCommand)
ON_COMMAND(ID_RADIO_CALIBRATION, OnRadioCalibration)
ON_COMMAND(ID_APP_27209, OnAcceptedCommand)
ON_COMMAND(ID_APP_27230, OnAcceptedCommand)
ON_COMMAND(ID_HF_FREQUENCY_FORMAT, OnHfFrequencyFormat)
ON_COMMAND(ID_RECORDING_CONTROL, OnRecordingControl)
ON_COMMAND(ID_RESET_COLOR_VALUES, OnResetColorValues)
ON_COMMAND(ID_MASTER_MUTE, OnMasterMute)
ON_UPDATE_COMMAND_UI(ID_MASTER_MUTE, OnUpdateMasterMute)
ON_COMMAND(ID_OPEN_ANY_FILE, OnFileOpen)
ON_COMMAND(ID_NEW_DMA_PROFILE, OnNewDmaProfile)
ON_COMMAND_RANGE(ID_FONT_FIRST, ID_FONT_LAST, OnSelectFont)
ON_COMMAND_RANGE(ID_COLOR_VALUE_FIRST, ID_COLOR_VALUE_LAST, OnColorValue)
ON_COMMAND(ID_HELP, OnUserManual)
ON_COMMAND(ID_USER_MANUAL, OnUserManual)
ON_COMMAND(ID_HELP_INDEX, OnUserManual)
ON_COMMAND(ID_HELP_FINDER, OnUserManual)
END_MESSAGE_MAP()

namespace {

// A configuration that goes wrong while the program runs reads as empty and is never written;
// one that someone else could have written is read but never written, and its port map and
// programs are not used. The operator hears of either once.
void TellConfigurationFault(const std::string& file, const std::string& why, ConfigurationFaultKind kind) {
    if (kind == ConfigurationFaultKind::kOpenToOthers) {
        TellOperatorOnce("configuration open " + file + ": " + why, "Configuration",
                         "Nothing is written into the configuration file \"" + file + "\": " + why +
                             ".\n\nThe COM ports it maps and the programs it names are not used, and changes "
                             "to the configuration are not kept, until only you can change it.");
        return;
    }
    TellOperatorOnce(
        "configuration fault " + file + ": " + why, "Configuration",
        "The configuration file \"" + file + "\" cannot be used: " + why +
            ".\n\nIts settings are not read, and nothing is written into it, until it is mended.");
}

// The sample configuration carries the product's name, whatever the executable is called.
constexpr const char* kSampleFileName = "Veltrim.ini";
constexpr const char* kUserManual = "Veltrim User Manual.pdf";
constexpr const char* kReaderDownloadPage = "https://get.adobe.com/reader/";

// The components start-up checks, and the versions it needs.
struct ComponentCheck {
    const char* component;
    unsigned a, b, c, d;
};
constexpr ComponentCheck kComponentChecks[] = {
    {kDravikComponent, 9, 1, 5, 22},
    {"libengine.so", 9, 1, 5, 22},
    {"libveltrim_toolkit.so", 9, 1, 5, 22},
    {kCorvellComponent, 9, 1, 5, 22},
};

std::map<UINT, DocTemplateFactory>& DocTemplateFactories() {
    static std::map<UINT, DocTemplateFactory> factories;
    return factories;
}

} // namespace

UINT RigIconId(int n) {
    return IDI_RIG_FIRST + UINT((n - 1) % 5);
}

void RegisterDocTemplateClass(UINT id, DocTemplateFactory factory) {
    if (factory)
        DocTemplateFactories()[id] = std::move(factory);
    else
        DocTemplateFactories().erase(id);
}

DocTemplateFactory DocTemplateMaker(UINT id) {
    auto found = DocTemplateFactories().find(id);
    return found == DocTemplateFactories().end() ? DocTemplateFactory() : found->second;
}

std::vector<UINT> RegisteredDocTemplateIds() {
    std::vector<UINT> ids;
    for (const auto& [id, maker] : DocTemplateFactories())
        ids.push_back(id);
    return ids;
}

UINT DatabaseTemplateFor(const std::string& format) {
    const QString name = QString::fromStdString(format);
    if (name.compare("Xbase", Qt::CaseInsensitive) == 0) return ID_OPEN_DBASE_FILES;
    if (name.compare("Excel", Qt::CaseInsensitive) == 0) return ID_OPEN_EXCEL_FILES;
    if (name.compare("Lotus", Qt::CaseInsensitive) == 0) return ID_OPEN_LOTUS_FILES;
    if (name.compare("Paradox", Qt::CaseInsensitive) == 0) return ID_OPEN_PARADOX_FILES;
    if (name.left(3).compare("Jet", Qt::CaseInsensitive) == 0) return ID_OPEN_ACCESS_FILES;
    return 0;
}

CVeltrimApp::CVeltrimApp() : CWinApp("Veltrim"), CScanApp("Veltrim") {
    delayHook = [](DWORD ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    startProgramHook = [](const std::string& program, const std::vector<std::string>& arguments) {
        QStringList list;
        for (const std::string& argument : arguments)
            list << QString::fromStdString(argument);
        return QProcess::startDetached(QString::fromStdString(program), list);
    };
    enumerateComPortsHook = [] { CGlobalRadioConfig::EnumerateLocalComPorts(); };
    // dBASE tables are the one database format written here.
    databaseFormatsHook = [] { return std::vector<std::string>{"Xbase"}; };
    openUrlHook = [](const std::string& url) {
        const QUrl address = QUrl::fromUserInput(QString::fromStdString(url));
        // Documents and web pages only: nothing that would run a program.
        if (!address.isLocalFile() && address.scheme() != "http" && address.scheme() != "https") return false;
        return QDesktopServices::openUrl(address);
    };
}

CVeltrimApp::~CVeltrimApp() = default;

std::string CVeltrimApp::ProgramFolder() const {
    if (!programFolder_.empty()) return programFolder_;
    // Installed: <prefix>/bin/tovrin beside <prefix>/share/veltrim; the build tree is laid out
    // the same way (its test programs beside tovrin). Never the source tree: what the program
    // shows (the samples, the manual) is what it ships. Found from the running program, so no
    // build's path is compiled in.
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path folder = (program.parent_path() / "../share/veltrim").lexically_normal();
    const std::filesystem::path found = std::filesystem::canonical(folder, error);
    return (error ? folder : found).string();
}

int CVeltrimApp::ReadProfileInt(const char* section, const char* key, int defaultValue) {
    return GetProfileIntA(section, key, defaultValue);
}

BOOL CVeltrimApp::SaveProfileInt(const char* section, const char* key, int value) {
    return WriteProfileInt(section, key, value);
}

std::string CVeltrimApp::ReadProfileString(const char* section, const char* key, const char* defaultValue) {
    return GetProfileStringA(section, key, defaultValue);
}

BOOL CVeltrimApp::SaveProfileString(const char* section, const char* key, const char* value) {
    return WriteProfileStringA(section, key, value);
}

BOOL CVeltrimApp::ReadProfileBinary(const char* section, const char* key, std::vector<BYTE>* data) {
    return GetProfileBinary(section, key, data);
}

UINT CVeltrimApp::ReadProfileBinary(const char* section, const char* key, void* buffer, UINT size) {
    return GetProfileBinary(section, key, buffer, size);
}

BOOL CVeltrimApp::SaveProfileBinary(const char* section, const char* key, const void* data, UINT size) {
    return WriteProfileBinary(section, key, data, size);
}

void CVeltrimApp::WarnIfConfigurationReadOnly() {
    const std::string path = ConfigurationFile();
    struct stat info {};
    if (path.empty() || stat(path.c_str(), &info) != 0) return;
    // The same judgement the atomic writer makes: no write bit, or no right to write.
    if ((info.st_mode & 0222) != 0 && access(path.c_str(), W_OK) == 0) return;
    const std::string text = "The configuration is read-only: changes will not be saved.\n\n" + path;
    MessageBoxA(0, text.c_str(), "Configuration", MB_OK | MB_ICONWARNING);
}

void CVeltrimApp::LoadProfileFile() {
    const std::string path = ConfigurationFile();
    if (path.empty()) return;
    std::error_code error;
    if (std::filesystem::exists(path, error)) return;
    const std::string sample = ProgramFolder() + "/" + kSamplesFolder + "/" + kSampleFileName;
    // Written whole through the one writer, and only while the name is free: a file that
    // appeared meanwhile is never replaced, and no link someone else could have put on the way
    // is followed. Private from the start, like every later write of it.
    std::string text;
    if (ReadWholeFile(sample, text, kConfigurationFileLimit)) WriteNewFileAtomically(path, text, 0600);
}

BOOL CVeltrimApp::ProcessSwitches() {
    char* line = m_lpCmdLine;
    if (!line) return TRUE;
    for (char* c = line; *c; ++c)
        *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    if (std::strstr(line, "-reset")) {
        std::string why;
        if (!DeleteRegTree(CProfileKey::CurrentUser().OpenSubKey("Software\\" + CompanyName()),
                           ProductKeyName().c_str(), &why) &&
            !why.empty()) {
            // The profile is as it was: the operator (or a script) must not read success.
            const std::string text =
                "The settings in \"" + ProfileFileName() + "\" could not be reset: " + why + ".";
            std::fprintf(stderr, "%s\n", text.c_str());
            MessageBoxA(0, text.c_str(), ProductName().c_str(), MB_OK | MB_ICONERROR);
            exitCode_ = 1;
        }
        return FALSE;
    }
    if (char* delay = std::strstr(line, "-delay:")) {
        std::memset(delay, ' ', 7);
        char* digits = delay + 7;
        char* end = digits;
        const unsigned long seconds = std::strtoul(digits, &end, 10);
        if (end > digits) std::memset(digits, ' ', std::size_t(end - digits));
        delayHook(DWORD(seconds * 1000));
    }
    return TRUE;
}

BOOL CVeltrimApp::StartCannotGoOn(const std::string& why, bool boxShown) {
    std::fprintf(stderr, "%s\n", why.c_str());
    if (!boxShown) MessageBoxA(0, why.c_str(), ProductName().c_str(), MB_OK | MB_ICONERROR);
    exitCode_ = 1;
    return FALSE;
}

void CVeltrimApp::CreateRigs() {
    DeleteConfiguredRigs();
    const std::string file = ConfigurationFile();
    for (int n = 1; n <= 10; ++n) {
        char key[24];
        std::snprintf(key, sizeof key, "Radio#%d", n);
        char section[20] = {};
        GetPrivateProfileStringA("Radios", key, "", section, sizeof section, file.c_str());
        const int type = int(GetPrivateProfileIntA(section, "Type", 0, file.c_str()));
        Radio* radio = Radio::CreateRadio(type & 0xFF);
        if (!radio) continue;
        if (!(radio->capabilities & RADIO_CAP_CONTROLLABLE)) {
            delete radio;
            MessageBoxA(0,
                        "No radios were configured. Please configure at leasst one radio device before "
                        "continuing.",
                        "No Radios Configured", MB_OK);
            continue;
        }
        radio->inUse = 255;
        Rig* rig = new Rig(section, n, radio);
        rig->icon = AfxLoadIcon(RigIconId(n));
    }
}

void CVeltrimApp::GetSupportedRadioTypes() {
    m_supportedRadioTypes.fill(0);
    for (BYTE type : kSupportedRadioTypes)
        m_supportedRadioTypes[type] = 255;
}

void CVeltrimApp::SetModules(std::vector<AppModule> modules) {
    modules_ = std::move(modules);
}

void CVeltrimApp::InstallModules() {
    // The folders share the program's resources; each is named while it installs so that an id
    // two of them fill with different pictures can be found (the class check reports it).
    CResourceModule& resources = VeltrimResources();
    // The core library's audio settings, font chooser and busy note are its windows' to show.
    InstallAudioDialogs();
    InstallFontDialog();
    InstallBusyPeriodDialog();
    for (const AppModule& module : modules_) {
        resources.SetRegistrant(module.name);
        if (module.install) module.install();
    }
    resources.SetRegistrant({});
}

void CVeltrimApp::RegisterDocTemplates() {
    for (UINT id : kDocTemplateOrder) {
        if (DocTemplate(id)) continue;
        auto factory = DocTemplateFactories().find(id);
        if (factory == DocTemplateFactories().end()) continue;
        if (CMultiDocTemplate* docTemplate = factory->second()) {
            AddDocTemplate(docTemplate);
            docTemplates_[id] = docTemplate;
        }
    }
}

const CRuntimeClass* CVeltrimApp::GetSystemBuilderClass() {
    return ClassByName(kSystemBuilderClass);
}

CMultiDocTemplate* CVeltrimApp::DocTemplate(UINT id) const {
    auto found = docTemplates_.find(id);
    return found == docTemplates_.end() ? nullptr : found->second;
}

void CVeltrimApp::SetupDatabaseFormats() {
    for (const std::string& format : databaseFormatsHook()) {
        const UINT id = DatabaseTemplateFor(format);
        if (!id || DocTemplate(id)) continue;
        auto factory = DocTemplateFactories().find(id);
        if (factory == DocTemplateFactories().end()) continue;
        if (CMultiDocTemplate* docTemplate = factory->second()) {
            AddDocTemplate(docTemplate);
            docTemplates_[id] = docTemplate;
        }
    }
}

std::unique_ptr<CFont> CVeltrimApp::MakeFont(const AppFontSpec& wanted) {
    auto font = std::make_unique<CFont>();
    QFont qfont = QGuiApplication::font();
    if (!wanted.face.empty()) qfont.setFamily(QString::fromStdString(wanted.face));
    if (wanted.pointSize > 0) qfont.setPointSize(wanted.pointSize);
    qfont.setWeight(wanted.weight >= 700 ? QFont::Bold : QFont::Normal);
    font->SetQFont(qfont);
    return font;
}

QSplashScreen* CVeltrimApp::SplashScreen(int seconds, UINT bitmapId) {
    const QPixmap* picture = AfxFindBitmap(bitmapId);
    if (!picture || picture->isNull() || !QGuiApplication::primaryScreen()) return nullptr;
    QPixmap shown = *picture;
    {
        QPainter painter(&shown);
        painter.setPen(Qt::white);
        QFont title = QGuiApplication::font();
        title.setPointSize(22);
        title.setBold(true);
        painter.setFont(title);
        painter.drawText(QRect(100, 30, shown.width() - 110, 40), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromStdString(ProductName()));
        QFont detail = QGuiApplication::font();
        painter.setFont(detail);
        painter.drawText(
            QRect(100, 70, shown.width() - 110, 24), Qt::AlignLeft | Qt::AlignVCenter,
            QStringLiteral("Version %1.%2%3").arg(VersionDigit(0)).arg(VersionDigit(1)).arg(VersionDigit(2)));
    }
    auto* splash = new QSplashScreen(shown);
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->show();
    QTimer::singleShot(seconds * 1000, splash, &QWidget::close);
    return splash;
}

void CVeltrimApp::SaveWindowPosition(CWnd* window, const char* name) {
    QWidget* widget = window ? window->GetWidget() : nullptr;
    if (!widget) return;
    WindowPlacementRecord placement;
    placement.showCommand = widget->isMinimized()   ? SW_SHOWMINIMIZED
                            : widget->isMaximized() ? SW_SHOWMAXIMIZED
                                                    : SW_SHOWNORMAL;
    // The normal place, which a maximised window returns to.
    const QRect normal =
        widget->isMaximized() || widget->isMinimized() ? widget->normalGeometry() : widget->geometry();
    placement.left = normal.left();
    placement.top = normal.top();
    placement.right = normal.left() + normal.width();
    placement.bottom = normal.top() + normal.height();
    WriteWindowPlacement(name, placement);
}

// The first start has no placement to restore: the main window takes most of the screen, so
// that a radio window's whole panel fits inside it.
void CVeltrimApp::SizeForFirstStart(CWnd* window) {
    QWidget* widget = window ? window->GetWidget() : nullptr;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!widget || !screen) return;
    const QRect placed = FirstStartGeometry(screen->availableGeometry(), widget->size());
    widget->resize(placed.size());
    widget->move(placed.topLeft());
}

QRect CVeltrimApp::FirstStartGeometry(const QRect& room, const QSize& current) {
    const QSize wanted(room.width() * 9 / 10, room.height() * 9 / 10);
    QRect placed(QPoint(), wanted.expandedTo(current).boundedTo(room.size()));
    placed.moveCenter(room.center());
    return placed;
}

void CVeltrimApp::RestoreWindowPosition(CWnd* window, const char* name) {
    QWidget* widget = window ? window->GetWidget() : nullptr;
    WindowPlacementRecord placement;
    if (!widget || !ReadWindowPlacement(name, &placement)) return;
    const QRect rect(placement.left, placement.top, placement.right - placement.left,
                     placement.bottom - placement.top);
    // A placement that no screen shows any more (a screen removed) is not restored.
    bool visible = false;
    for (QScreen* screen : QGuiApplication::screens())
        visible = visible || screen->availableGeometry().intersects(rect);
    if (rect.width() < 100 || rect.height() < 100 || !visible) return;
    widget->setGeometry(rect);
    if (placement.showCommand == SW_SHOWMAXIMIZED) widget->showMaximized();
}

BOOL CVeltrimApp::InitInstance() {
    // A write past the file-size limit must fail with EFBIG and take its error path, not end
    // the program with the unsaved work in it.
    std::signal(SIGXFSZ, SIG_IGN);
    // Common controls, OLE, control containment and rich edit need no set-up on this platform.
    TraceStep(kTraceSource, __LINE__);
    InitCommonControls();
    AfxOleInit();
    AfxEnableControlContainer();
    AfxInitRichEdit();
    AfxSetResourceModule(&VeltrimResources());
    InstallModules();
    // A window that names no icon of its own (a child frame, a dialog) shows the program's.
    if (HICON icon = AfxLoadIcon(mainResourceId)) QApplication::setWindowIcon(*IconFromHandle(icon));

    TraceStep(kTraceSource, __LINE__);
    RegisterComponentVersion("libengine.so",
                             PackVersion(ENGINE_BUILD_CODE >> 24, (ENGINE_BUILD_CODE >> 16) & 0xFF,
                                         (ENGINE_BUILD_CODE >> 8) & 0xFF, ENGINE_BUILD_CODE & 0xFF));
    RegisterComponentVersion("libveltrim_toolkit.so", ToolkitVersion());
    RegisterComponentVersion(kCorvellComponent, kProductBuildVersion);
    for (const ComponentCheck& check : kComponentChecks)
        if (FileVersionCheck(check.component, check.a, check.b, check.c, check.d) != 0)
            return StartCannotGoOn("The program cannot start: its part \"" + std::string(check.component) +
                                   "\" is older than version " + std::to_string(check.a) + "." +
                                   std::to_string(check.b) + "." + std::to_string(check.c) + "." +
                                   std::to_string(check.d) + ", which it needs. Install the program again.");

    TraceStep(kTraceSource, __LINE__);
    helpLibrary = Corvell::Load();
    if (!helpLibrary) return StartCannotGoOn("The program cannot start: its help pages are missing.");

    TraceStep(kTraceSource, __LINE__);
    if (!ProcessSwitches()) return FALSE;
    TraceStep(kTraceSource, __LINE__);
    if (!AppSetup())
        return StartCannotGoOn("The program cannot start: no configuration file can be kept for it (no home "
                               "folder is known, or neither the configuration folder nor the private runtime "
                               "folder can be made).");

    TraceStep(kTraceSource, __LINE__);
    // Engine may show its own prompts (quiet mode 0) and its radio configuration shows the
    // audio settings (255).
    scan_set_product_info(0, 0, 0, 0, 0, 255, 0);
    // A device that does not answer, or a modem that dials, is shown in Engine's own windows;
    // the engine leaves them out itself in quiet mode.
    InstallDeviceWaitDialogs();
    // One simple-mode setting: the View menu's switch and Special Settings show what the profile
    // holds; a new user starts with every tool.
    m_simpleMode = GetProfileIntA("Settings", "UseSimpleMode", 0) != 0;
    Logout(2);

    TraceStep(kTraceSource, __LINE__);
    applicationFont_ = MakeFont(m_applicationFont);
    XTPAuxData().SetGlobalFont(applicationFont_.get(), nullptr);
    GetSupportedRadioTypes();
    TraceStep(kTraceSource, __LINE__);
    // Judged before the port list is written into it: a file refused is left as it is.
    // Standard error gives the reason as the box does: a script starting the program reads it there.
    if (std::string fault; RefuseDamagedConfiguration(ConfigurationFile(), &fault))
        return StartCannotGoOn(
            "The configuration file \"" + ConfigurationFile() + "\" cannot be used: " + fault + ".", true);
    SetConfigurationFaultNotice(&TellConfigurationFault);
    if (enumerateComPortsHook) enumerateComPortsHook();
    TraceStep(kTraceSource, __LINE__);
    CMixer::BuildAudioDeviceList(1);

    TraceStep(kTraceSource, __LINE__);
    if (RunConfiguration(ConfigurationFile(), 255) != 0)
        return StartCannotGoOn(
            "The program did not start: no radio is configured in \"" + ConfigurationFile() + "\".", true);
    WarnIfConfigurationReadOnly();

    TraceStep(kTraceSource, __LINE__);
    m_fontDialogTitles = {"Select Default Font", "Select Grid Font", "Select History List Font",
                          "Select Tactical Display Font"};
    CCommandLineInfo commandLine;
    ParseCommandLine(commandLine);
    SetMasterMenu(mainResourceId);

    TraceStep(kTraceSource, __LINE__);
    RegisterDocTemplates();
    SetupDatabaseFormats();
    // No folder for the user's settings (refused, or none could be made): no tools file to read.
    if (const std::string settingsFolder = UserConfigFolder(); !settingsFolder.empty())
        ReadToolsFile(settingsFolder + "/" + kToolsFileName);

    TraceStep(kTraceSource, __LINE__);
    CreateRigs();

    TraceStep(kTraceSource, __LINE__);
    format_edacs_style(GetProfileIntA("Settings", "EDACSIDFormat", 0));
    format_motorola_style(GetProfileIntA("Settings", "MotorolaIDFormat", 0));
    useCompactView = uint32_t(GetProfileIntA("Settings", "UseCompactView", int(useCompactView)));

    TraceStep(kTraceSource, __LINE__);
    // What the main window writes as it is made and shown (its bars' states, its place) lands in
    // one write of the profile: each alone rewrites the whole file.
    auto startUpSettings = std::make_unique<ScanAppWriteBatch>();
    auto* frame = new CMainFrame;
    const auto frameAlive = frame->LifeToken();
    if (!frame->LoadFrame(mainResourceId, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, nullptr)) {
        // A frame whose window came up and then failed deleted itself with the window.
        if (*frameAlive) delete frame;
        return StartCannotGoOn("The program cannot start: its main window cannot be made.");
    }
    mainFrame = frame;
    m_pMainWnd = frame;
    frame->DragAcceptFiles();
    EnableShellOpen();

    TraceStep(kTraceSource, __LINE__);
    if (commandLine.m_nShellCommand == CCommandLineInfo::FileOpen)
        commandLine.m_strFileName = MakeDocPath(commandLine.m_strFileName);
    else
        commandLine.m_nShellCommand = CCommandLineInfo::FileNothing;

    TraceStep(kTraceSource, __LINE__);
    frame->ShowWindow(m_nCmdShow);
    WindowPlacementRecord saved;
    if (!ReadWindowPlacement("MainWindow", &saved)) SizeForFirstStart(frame);
    RestoreWindowPosition(frame, "MainWindow");
    frame->UpdateWindow();
    startUpSettings.reset();

    TraceStep(kTraceSource, __LINE__);
    // While the named document opens, windows that would first ask which radio stay quiet.
    SetPathNameOpening(commandLine.m_nShellCommand == CCommandLineInfo::FileOpen);
    const BOOL opened = ProcessShellCommand(commandLine);
    SetPathNameOpening(FALSE);
    if (!opened)
        return StartCannotGoOn("The program did not start: \"" +
                                   std::string(commandLine.m_strFileName.c_str()) + "\" could not be opened.",
                               true);
    m_started = TRUE;
    return TRUE;
}

int CVeltrimApp::ExitInstance() {
    TraceStep(kTraceSource, __LINE__);
    {
        // What the rigs write as they go joins what the windows wrote as they closed: one write.
        ScanAppWriteBatch settings;
        DeleteAllRigs();
        exitSettings_.reset();
    }
    // Last, after the rigs have written theirs: what could not be written is said here.
    SaveSettingsAtExit();
    const int code = CWinApp::ExitInstance();
    return exitCode_ ? exitCode_ : code;
}

BOOL CVeltrimApp::RunCommand(const std::function<BOOL()>& command) {
    ScanAppWriteBatch settings;
    return command();
}

void CVeltrimApp::KeepSettingsForExit() {
    if (!exitSettings_) exitSettings_ = std::make_unique<ScanAppWriteBatch>();
}

void CVeltrimApp::WriteSettingsKeptForExit() {
    exitSettings_.reset();
}

BOOL CVeltrimApp::OnIdle(LONG count) {
    if (!GetMainWnd()) {
        PostQuitMessage(0);
        return TRUE;
    }
    return CWinApp::OnIdle(count);
}

BOOL CVeltrimApp::PreTranslateMessage(MSG* msg) {
    const bool input = msg->message == WM_KEYDOWN || (msg->message >= WM_MOUSEFIRST && msg->message <= 0x20D);
    if (input) {
        if (CWnd* main = GetMainWnd(); main && main->KillTimer(1)) main->SetTimer(1, 5000);
    }
    return CWinApp::PreTranslateMessage(msg);
}

CDocument* CVeltrimApp::OpenDocumentFile(LPCSTR path) {
    chosenRigs.fill(nullptr);
    openingDocumentPath = path ? path : "";
    CDocument* doc = CWinApp::OpenDocumentFile(path);
    openingDocumentPath.clear();
    return doc;
}

void CVeltrimApp::OnFileOpen() {
    chosenRigs.fill(nullptr);
    CWinApp::OnFileOpen();
}

void CVeltrimApp::OnFileOpen(CDocTemplate* docTemplate) {
    chosenRigs.fill(nullptr);
    if (!docTemplate) return;
    CString path;
    if (!DoPromptFileName(path, "Open", 0, TRUE, docTemplate)) return;
    openingDocumentPath = path.c_str();
    docTemplate->OpenDocumentFile(path);
    openingDocumentPath.clear();
}

void CVeltrimApp::OnSharedRadioFilesDirectory() {
    TraceStep(kTraceSource, __LINE__);
    ShowRefusal("The shared radio files directory is not available in this version");
}

void CVeltrimApp::OnUserManual() {
    TraceStep(kTraceSource, __LINE__);
    const std::string manual = MakeAppPath(kUserManual);
    // Without the file no viewer can help: say which file is missing.
    if (!QFileInfo(QString::fromStdString(manual)).isFile()) {
        MessageBeep(MB_ICONINFORMATION);
        const std::string text = "The user manual \"" + manual + "\" is missing.";
        MessageBoxA(0, text.c_str(), "User Manual Not Found", MB_OK | MB_ICONWARNING);
        return;
    }
    if (openUrlHook(QUrl::fromLocalFile(QString::fromStdString(manual)).toString().toStdString())) return;
    // No viewer took the manual: offer the reader's download page.
    MessageBeep(MB_ICONINFORMATION);
    char text[512];
    std::snprintf(
        text, sizeof text,
        "The %s user manual requires Adobe Reader to view, but Adobe Reader is not installed. Press YES "
        "to go to the Adobe Reader web site to download a free copy of Adobe Reader. If this product "
        "was delivered on a CD, there is a copy of Adobe Reader on the CD.",
        ProductName().c_str());
    if (MessageBoxA(0, text, "Adobe Reader Not Installed", MB_YESNO | MB_ICONWARNING) == IDYES)
        OpenWebPage(GetProfileStringA("Settings", "ReaderDownloadPage", kReaderDownloadPage), 0,
                    "Adobe Reader Not Installed");
}
