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
#include "engine/scan_records.h"
#include "mfc/win_app.h"

#include <array>
#include <functional>
#include <string>

class CMultiDocTemplate;
class CMDIFrameWnd;
class Rig;

// The group icon of radio n (1-based): five icons, repeating.
UINT RigIconId(int n);

class CVeltrimApp : public CWinApp, public CScanApp {
public:
    CVeltrimApp();
    ~CVeltrimApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL OnIdle(LONG count) override;
    // Keyboard and mouse input restarts the main frame's window-cycling timer when it runs.
    BOOL PreTranslateMessage(MSG* msg) override;
    CDocument* OpenDocumentFile(LPCSTR path) override;
    void OnFileOpen() override;

    // Rebuilds the rig list from the configuration file's "Radios" section.
    void CreateRigs();
    // Mode 255: the first-run check, which answers 0 once the configuration file is usable and
    // 1 when the operator leaves the prompt without OK. Other modes are the Configuration
    // dialog's, still to come.
    int RunConfiguration(const char* path, int mode);

    // The command-line switches: "-reset" deletes the application profile and answers FALSE
    // (start-up ends); "-delay:N" blanks itself out and waits N seconds. Lower-cases the
    // command line in place first.
    BOOL ProcessSwitches();

    // The install's data folder (holding "samples"); settable for tests.
    std::string ProgramFolder() const;
    void SetProgramFolder(const std::string& folder) { programFolder_ = folder; }

    // ---- Hooks, so the steps that need a person or the clock can be driven in tests ----
    // Waits the start-up delay; the default sleeps.
    std::function<void(DWORD ms)> delayHook;
    // The first-run prompt: true when the operator answers OK. The default asks with a message
    // box.
    std::function<bool()> firstRunPromptHook;
    // The Device Settings step of the first-run loop (Engine's radio configuration dialog).
    // Until that dialog is wired the default does nothing, so the loop writes the defaults and
    // checks again.
    std::function<void(const std::string& path)> deviceSettingsHook;
    // The main frame's creation; answers the frame or null. The default makes a plain MDI frame.
    std::function<CMDIFrameWnd*()> createMainFrameHook;

    // ---- Members ----
    std::array<Rig*, 10> chosenRigs{};
    uint32_t pendingGroupRadioType = 0;
    uint32_t useCompactView = 0;
    uint32_t visualStyle = 0;
    uint32_t visualTheme = 0;
    gps_fix lastGpsFix{};
    uint64_t lastGpsFixTime = 0;
    float compassHeading = 360.0f;
    float compassDeclination = 14.8f;
    CMDIFrameWnd* mainFrame = nullptr;
    uint32_t mainResourceId = 27000;

protected:
    // Makes sure the configuration file exists: the first run copies the sample.
    void LoadProfileFile() override;
    // The product set-up of the core library: the configuration file is settled here.
    BOOL AppSetup();

private:
    std::string programFolder_;
};
