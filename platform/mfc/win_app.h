// CWinApp: the application object, its start-up and shutdown, idle processing, input
// pre-translation, command line and document templates. The message loop is Qt's: messages
// posted with platform/win's PostMessage (from any thread) are dispatched inside it, and the
// modal waits of Engine pump Qt's events without user input.
//
//   class CVeltrimApp : public CWinApp { BOOL InitInstance() override; ... };
//   CVeltrimApp theApp;                                   // one, built before main
//   int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
#pragma once

#include "mfc/cmd_target.h"
#include "mfc/cstr.h"
#include "mfc/gdi.h"
#include "win/dialogs.h"

#include <functional>
#include <string>
#include <vector>

class CDocTemplate;
class CDocument;
class CWnd;

class CCommandLineInfo : public CObject {
public:
    enum ShellCommand {
        FileNew,
        FileOpen,
        FilePrint,
        FilePrintTo,
        FileDDE,
        AppRegister,
        AppUnregister,
        FileNothing = -1
    };
    ~CCommandLineInfo() override = default;
    // Called for each argument: flags (after "-" or "/", without it) and plain parameters. The
    // first plain parameter is the file to open.
    virtual void ParseParam(const char* param, BOOL flag, BOOL last);

    ShellCommand m_nShellCommand = FileNew;
    CString m_strFileName;
    BOOL m_bShowSplash = TRUE;
    BOOL m_bRunEmbedded = FALSE;
    BOOL m_bRunAutomated = FALSE;
};

class CWinApp : public CCmdTarget {
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(const char* appName = nullptr);
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    const char* m_pszAppName;
    const char* m_pszExeName;
    // The arguments after the program name, blank-separated. Writable in place.
    char* m_lpCmdLine;
    int m_nCmdShow = SW_SHOWNORMAL;
    CWnd* m_pMainWnd = nullptr;

    virtual BOOL InitInstance();
    // The exit code of the program: the quit message's code unless overridden.
    virtual int ExitInstance();
    // Runs Qt's event loop until the quit message, then ExitInstance.
    virtual int Run();
    // Called when the loop has nothing to do, with 0, 1, ... until it answers FALSE; the count
    // starts again after the operator's next input, and after other messages (posted notices,
    // timers) once a quarter of a second has passed since the last count 0. Count 0 updates the
    // main window's bars: WM_IDLEUPDATECMDUI to the main window and to its shown descendants
    // whose message map answers it. Only the main loop idles, never a modal one.
    virtual BOOL OnIdle(LONG count);
    // Every message (queued, or made from keyboard and mouse input) passes here first: the
    // default offers it to the target window and its parents up to the main window.
    virtual BOOL PreTranslateMessage(MSG* msg);
    // Every command a window takes (WM_COMMAND, sent or posted) runs through here, a command
    // it sends on inside it: the program keeps what one command does together (its settings
    // are written once). The default runs it as it is.
    virtual BOOL RunCommand(const std::function<BOOL()>& command) { return command(); }
    virtual CWnd* GetMainWnd() { return m_pMainWnd; }

    // ---- Documents ----
    void AddDocTemplate(CDocTemplate* docTemplate);
    const std::vector<CDocTemplate*>& GetDocTemplates() const { return templates_; }
    // Opens the file with the template whose extension matches (else the first), or activates
    // the document already open on it. Null when it cannot be opened.
    virtual CDocument* OpenDocumentFile(LPCSTR path);
    void ParseCommandLine(CCommandLineInfo& info);
    BOOL ProcessShellCommand(CCommandLineInfo& info);
    // Asks for a file name with the templates' filters; FALSE when cancelled.
    virtual BOOL DoPromptFileName(CString& fileName, LPCSTR title, DWORD flags, BOOL openFileDialog,
                                  CDocTemplate* docTemplate);
    void CloseAllDocuments(BOOL endSession);
    // Asks every document (SaveModified); when one calls the close off, every document hears
    // it (OnCloseCalledOff) and the answer is FALSE.
    BOOL SaveAllModified();
    const std::vector<std::string>& Arguments() const { return arguments_; }
    void SetArguments(int argc, char** argv);

    HICON LoadIcon(UINT id) const;
    // From the resource chain, else the standard cursor with that id.
    HCURSOR LoadCursor(UINT id) const;
    HCURSOR LoadStandardCursor(UINT id) const { return ::LoadStandardCursor(id); }

    // Documents named on the command line are opened by ProcessShellCommand; there is no shell
    // conversation (DDE) to enable or file types to register on this desktop.
    void EnableShellOpen() {}
    void RegisterShellFileTypes(BOOL = FALSE) {}

    virtual void OnFileNew();
    virtual void OnFileOpen();
    void OnAppExit();

    DECLARE_MESSAGE_MAP()

private:
    void TellCloseCalledOff();

    std::string appName_;
    std::string exeName_;
    std::string commandLine_;
    std::vector<std::string> arguments_;
    std::vector<CDocTemplate*> templates_;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
const char* AfxGetAppName();

// Connects the calling (UI) thread's message queue to Qt's event loop: posted messages are
// dispatched as they arrive, modal waits pump Qt's events without user input, input passes
// PreTranslateMessage, and the application idles. Needs the QApplication; idempotent.
void AfxInstallMessagePump();
// The quit code once the quit message has been seen (-1 before).
int AfxGetQuitCode();
// Makes the program's message boxes and beeps show with Qt (tests keep their recorder).
void AfxInstallQtDialogHooks();

// The program's entry: makes the QApplication, installs the pump and the dialog hooks, then
// InitInstance, Run (or ExitInstance when InitInstance fails), then AfxWinTerm. Answers the
// exit code.
int AfxWinMain(int argc, char** argv);
// Deletes what the application object keeps on Qt (its templates' shared menus) while the
// QApplication still runs: the application object is a static that goes after it, and a menu
// that had been shown and is deleted then reaches for the display connection that has gone.
void AfxWinTerm();

// Start-up steps of a Windows program that have nothing to prepare here: Qt's widgets need no
// common-control, OLE, control-container or rich-edit initialisation.
inline BOOL AfxOleInit() {
    return TRUE;
}
inline void AfxEnableControlContainer() {}
inline BOOL AfxInitRichEdit() {
    return TRUE;
}
inline BOOL AfxInitRichEdit2() {
    return TRUE;
}
inline void InitCommonControls() {}

// A message box owned by the main window, captioned with the application's name.
int AfxMessageBox(LPCSTR text, UINT type = MB_OK, UINT helpId = 0);
// The prompt is a string resource.
int AfxMessageBox(UINT promptId, UINT type = MB_OK, UINT helpId = UINT(-1));
