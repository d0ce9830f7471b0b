#include "shell/Veltrim.h"

#include "engine/scan_api.h"
#include "engine/scan_config.h"
#include "mfc/mdi.h"
#include "shell/radio_model.h"
#include "shell/rig.h"
#include "win/dialogs.h"
#include "win/ini.h"

#include <QCoreApplication>
#include <QDir>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#ifndef VELTRIM_SOURCE_FOLDER
#define VELTRIM_SOURCE_FOLDER "."
#endif

namespace {

constexpr const char* kSamplesFolder = "samples";
// The sample configuration carries the product's name, whatever the executable is called.
constexpr const char* kSampleFileName = "Veltrim.ini";

} // namespace

UINT RigIconId(int n) {
    static constexpr UINT icons[] = {27315, 27316, 27317, 27318, 27319};
    return icons[(n - 1) % 5];
}

CVeltrimApp::CVeltrimApp() : CWinApp("Veltrim"), CScanApp("Veltrim") {
    delayHook = [](DWORD ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    firstRunPromptHook = [this] {
        const std::string text = ProductName() +
                                 " needs at least one configured radio before it can start. Press OK to "
                                 "configure the radio devices now, or Cancel to quit.";
        return MessageBoxA(0, text.c_str(), ProductName().c_str(), MB_OKCANCEL | MB_ICONINFORMATION) == IDOK;
    };
    deviceSettingsHook = [](const std::string&) {};
    createMainFrameHook = []() -> CMDIFrameWnd* {
        auto* frame = new CMDIFrameWnd;
        if (!frame->Create(nullptr, "Veltrim")) {
            delete frame;
            return nullptr;
        }
        return frame;
    };
}

CVeltrimApp::~CVeltrimApp() = default;

std::string CVeltrimApp::ProgramFolder() const {
    if (!programFolder_.empty()) return programFolder_;
    // Installed: <prefix>/bin/tovrin beside <prefix>/share/veltrim. Run from the build tree:
    // the source tree holds the samples.
    if (QCoreApplication::instance()) {
        const QString installed = QCoreApplication::applicationDirPath() + "/../share/veltrim";
        if (QDir(installed).exists()) return QDir(installed).canonicalPath().toStdString();
    }
    return VELTRIM_SOURCE_FOLDER;
}

void CVeltrimApp::LoadProfileFile() {
    const std::string path = ConfigurationFile();
    if (path.empty()) return;
    std::error_code error;
    if (std::filesystem::exists(path, error)) return;
    const std::string sample = ProgramFolder() + "/" + kSamplesFolder + "/" + kSampleFileName;
    // copy_file without overwrite options never replaces a file that appeared meanwhile.
    std::filesystem::copy_file(sample, path, error);
}

BOOL CVeltrimApp::AppSetup() {
    return ConfigurationFile().empty() ? FALSE : TRUE;
}

BOOL CVeltrimApp::ProcessSwitches() {
    char* line = m_lpCmdLine;
    if (!line) return TRUE;
    for (char* c = line; *c; ++c)
        *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    if (std::strstr(line, "-reset")) {
        DeleteRegTree(CProfileKey::CurrentUser().OpenSubKey("Software\\" + CompanyName()),
                      ProductKeyName().c_str());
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

int CVeltrimApp::RunConfiguration(const char* path, int mode) {
    if (mode != 255) return 0;
    // The first-run loop: no count limit, it ends when the file passes or the operator
    // leaves the prompt.
    for (;;) {
        if (scan_config_check(path) == 0) return 0;
        if (!firstRunPromptHook()) return 1;
        deviceSettingsHook(path);
        scan_config_init(path);
    }
}

void CVeltrimApp::CreateRigs() {
    DeleteConfiguredRigs();
    const std::string file = ConfigurationFile();
    for (int n = 1; n <= 10; ++n) {
        char key[16];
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
        rig->icon = LoadIcon(RigIconId(n));
    }
}

BOOL CVeltrimApp::InitInstance() {
    // Common controls, OLE, control containment and rich edit need no set-up on this platform;
    // the libraries whose versions the start-up would check are linked at build time.
    if (!ProcessSwitches()) return FALSE;
    if (!AppSetup()) return FALSE;
    // Engine may show its own prompts (quiet mode 0) and its radio configuration shows the
    // audio settings (255).
    scan_set_product_info(0, 0, 0, 0, 0, 255, 0);

    const std::string configuration = ConfigurationFile();
    if (RunConfiguration(configuration.c_str(), 255) != 0) return FALSE;

    CCommandLineInfo commandLine;
    ParseCommandLine(commandLine);

    CreateRigs();

    useCompactView = uint32_t(GetProfileIntA("Settings", "UseCompactView", int(useCompactView)));

    CMDIFrameWnd* frame = createMainFrameHook();
    if (!frame) return FALSE;
    mainFrame = frame;
    m_pMainWnd = frame;

    if (commandLine.m_nShellCommand != CCommandLineInfo::FileOpen)
        commandLine.m_nShellCommand = CCommandLineInfo::FileNothing;
    frame->ShowWindow(m_nCmdShow);
    frame->UpdateWindow();
    if (!ProcessShellCommand(commandLine)) return FALSE;
    return TRUE;
}

int CVeltrimApp::ExitInstance() {
    DeleteAllRigs();
    return CWinApp::ExitInstance();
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
    return CWinApp::OpenDocumentFile(path);
}

void CVeltrimApp::OnFileOpen() {
    chosenRigs.fill(nullptr);
    CWinApp::OnFileOpen();
}
