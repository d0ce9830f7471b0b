#include "mfc/precompiled.h"

#include "mfc/win_app.h"

#include "mfc/appearance.h"
#include "mfc/dialog.h"
#include "mfc/doc_template.h"
#include "mfc/document.h"
#include "mfc/file_dialog.h"
#include "mfc/frame.h"
#include "mfc/resources.h"
#include "mfc/view.h"
#include "mfc/wnd.h"
#include "mfc/wnd_internal.h"

#include <QApplication>
#include <QFileInfo>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <strings.h>
#include <vector>

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
ON_COMMAND(ID_FILE_NEW, OnFileNew)
ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
ON_COMMAND(ID_APP_EXIT, OnAppExit)
END_MESSAGE_MAP()

namespace {

CWinApp* the_app = nullptr;

} // namespace

void CCommandLineInfo::ParseParam(const char* param, BOOL flag, BOOL) {
    if (!param) return;
    if (flag) {
        if (strcasecmp(param, "nologo") == 0)
            m_bShowSplash = FALSE;
        else if (strcasecmp(param, "p") == 0)
            m_nShellCommand = FilePrint;
        else if (strcasecmp(param, "dde") == 0)
            m_nShellCommand = FileDDE;
        else if (strcasecmp(param, "embedding") == 0)
            m_bRunEmbedded = TRUE, m_bShowSplash = FALSE;
        else if (strcasecmp(param, "automation") == 0)
            m_bRunAutomated = TRUE, m_bShowSplash = FALSE;
        return;
    }
    if (m_strFileName.IsEmpty()) {
        m_strFileName = param;
        if (m_nShellCommand == FileNew) m_nShellCommand = FileOpen;
    }
}

CWinApp::CWinApp(const char* appName) : appName_(appName ? appName : "") {
    m_pszAppName = appName_.c_str();
    m_pszExeName = exeName_.c_str();
    m_lpCmdLine = commandLine_.data();
    // One application object: the latest made is the program's.
    the_app = this;
}

CWinApp::~CWinApp() {
    for (CDocTemplate* docTemplate : templates_)
        delete docTemplate;
    templates_.clear();
    if (the_app == this) the_app = nullptr;
}

void CWinApp::SetArguments(int argc, char** argv) {
    arguments_.clear();
    for (int i = 1; i < argc; ++i)
        arguments_.emplace_back(argv[i] ? argv[i] : "");
    if (argc > 0 && argv[0])
        exeName_ = QFileInfo(QString::fromLocal8Bit(argv[0])).completeBaseName().toStdString();
    if (appName_.empty()) appName_ = exeName_;
    commandLine_.clear();
    for (const std::string& argument : arguments_) {
        if (!commandLine_.empty()) commandLine_ += ' ';
        if (argument.find(' ') != std::string::npos)
            commandLine_ += '"' + argument + '"';
        else
            commandLine_ += argument;
    }
    m_pszAppName = appName_.c_str();
    m_pszExeName = exeName_.c_str();
    m_lpCmdLine = commandLine_.data();
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::ExitInstance() {
    const int code = AfxGetQuitCode();
    return code < 0 ? 0 : code;
}

namespace {

// A program ends when its main window closes or it posts its quit, as on Windows: never
// because its last top-level window closed. Dialogs built straight on Qt (a colour chooser
// with no parent, say) would otherwise end it when they close with no frame counted as
// open, and the frames themselves do not count (WA_QuitOnClose is off for them).
void KeepRunningWhenWindowsClose() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::setQuitOnLastWindowClosed(false);
}

} // namespace

int CWinApp::Run() {
    KeepRunningWhenWindowsClose();
    if (!mfc_internal::QuitPending() && QCoreApplication::instance()) {
        mfc_internal::SetMainLoopRunning(true);
        QCoreApplication::exec();
        mfc_internal::SetMainLoopRunning(false);
    }
    return ExitInstance();
}

namespace {

// The idle pass over the shown descendants of the main window: those that answer
// WM_IDLEUPDATECMDUI in their message map (bars, frames, views) get it, their window procedure
// called directly as for any permanent window, in the order of a walk of the window tree. A
// hidden window and what it holds are passed over: the input or the work that shows it again
// brings the next pass.
//
// The pass runs several times a second over a tree of a hundred windows and more, nearly all of
// them controls that answer nothing: the windows that answer, each with the windows above it,
// are found once and kept until the widget tree changes (a window made, closed or moved). A
// window a handler makes during a pass gets its first update in the next.
struct IdleTarget {
    HWND hwnd = 0;
    std::vector<HWND> above; // from the main window's child down to the target's parent
};

struct IdleTargets {
    HWND main = 0;
    std::uint64_t generation = 0;
    // Shared with the pass that walks it: a handler may change the tree and the kept list with
    // it, and the pass goes on over the list it began with, which it need not copy.
    std::shared_ptr<const std::vector<IdleTarget>> targets;
};

void CollectIdleTargets(CWnd* parent, std::vector<HWND>& above, std::vector<IdleTarget>& targets) {
    for (CWnd* child : parent->GetChildren()) {
        if (FindMessageEntry(static_cast<const CCmdTarget*>(child)->GetMessageMap(), WM_IDLEUPDATECMDUI))
            targets.push_back({child->m_hWnd, above});
        above.push_back(child->m_hWnd);
        CollectIdleTargets(child, above, targets);
        above.pop_back();
    }
}

bool ShownWindow(HWND hwnd) {
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    QWidget* widget = wnd ? wnd->GetWidget() : nullptr;
    return widget && !widget->isHidden();
}

void UpdateShownDescendants(CWnd* main) {
    static IdleTargets kept;
    const std::uint64_t generation = mfc_internal::WindowTreeGeneration();
    if (generation == 0 || kept.main != main->m_hWnd || kept.generation != generation || !kept.targets) {
        auto targets = std::make_shared<std::vector<IdleTarget>>();
        std::vector<HWND> above;
        CollectIdleTargets(main, above, *targets);
        kept = IdleTargets{main->m_hWnd, generation, std::move(targets)};
    }
    const std::shared_ptr<const std::vector<IdleTarget>> targets = kept.targets;
    for (const IdleTarget& target : *targets) {
        if (!std::all_of(target.above.begin(), target.above.end(), ShownWindow) || !ShownWindow(target.hwnd))
            continue;
        WndAccess::Dispatch(CWnd::FromHandlePermanent(target.hwnd), WM_IDLEUPDATECMDUI, TRUE, 0);
    }
}

} // namespace

BOOL CWinApp::OnIdle(LONG count) {
    if (count <= 0) {
        // Bars and panes of the main window bring their buttons up to date.
        if (CWnd* main = GetMainWnd(); main && main->m_hWnd) {
            const HWND handle = main->m_hWnd;
            main->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
            if (CWnd* still = CWnd::FromHandlePermanent(handle)) UpdateShownDescendants(still);
        }
    }
    return count < 1 ? TRUE : FALSE;
}

BOOL CWinApp::PreTranslateMessage(MSG* msg) {
    if (!msg) return FALSE;
    CWnd* main = GetMainWnd();
    for (CWnd* wnd = CWnd::FromHandlePermanent(msg->hwnd); wnd; wnd = wnd->GetParent()) {
        if (wnd->PreTranslateMessage(msg)) return TRUE;
        if (wnd == main || IsTopLevelDialog(wnd)) break;
    }
    return FALSE;
}

void CWinApp::AddDocTemplate(CDocTemplate* docTemplate) {
    if (docTemplate) templates_.push_back(docTemplate);
}

CDocument* CWinApp::OpenDocumentFile(LPCSTR path) {
    if (!path || !*path) return nullptr;
    CDocTemplate* best = nullptr;
    CDocTemplate::Confidence bestConfidence = CDocTemplate::noAttempt;
    for (CDocTemplate* docTemplate : templates_) {
        CDocument* open = nullptr;
        const CDocTemplate::Confidence confidence = docTemplate->MatchDocType(path, open);
        if (confidence == CDocTemplate::yesAlreadyOpen && open) {
            // Already open: its window comes to the front.
            for (CView* view : open->GetViews())
                if (CFrameWnd* frame = view->GetParentFrame()) {
                    frame->ActivateFrame(-1);
                    break;
                }
            return open;
        }
        if (confidence > bestConfidence) best = docTemplate, bestConfidence = confidence;
    }
    if (!best) {
        // No kind of document takes the file: say so rather than nothing.
        AfxMessageBox((std::string("failed to open ") + path).c_str(), MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    return best->OpenDocumentFile(path);
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info) {
    for (std::size_t i = 0; i < arguments_.size(); ++i) {
        const std::string& argument = arguments_[i];
        const bool flag = argument.size() > 1 && (argument[0] == '-' || argument[0] == '/');
        info.ParseParam(flag ? argument.c_str() + 1 : argument.c_str(), flag ? TRUE : FALSE,
                        i + 1 == arguments_.size() ? TRUE : FALSE);
    }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& info) {
    switch (info.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        if (!templates_.empty()) OnFileNew();
        return TRUE;
    case CCommandLineInfo::FileOpen:
        return OpenDocumentFile(info.m_strFileName) ? TRUE : FALSE;
    case CCommandLineInfo::FileNothing:
    default:
        return TRUE;
    }
}

BOOL CWinApp::DoPromptFileName(CString& fileName, LPCSTR title, DWORD flags, BOOL openFileDialog,
                               CDocTemplate* only) {
    std::string filter, defaultExtension;
    for (CDocTemplate* docTemplate : templates_) {
        if (only && docTemplate != only) continue;
        CString name, extension;
        if (docTemplate->GetDocString(name, CDocTemplate::filterName) &&
            docTemplate->GetDocString(extension, CDocTemplate::filterExt)) {
            std::string patterns = extension;
            if (patterns.find('*') == std::string::npos) patterns.insert(0, 1, '*');
            filter += std::string(name) + '|' + patterns + '|';
            if (defaultExtension.empty()) defaultExtension = std::string(extension);
        }
    }
    filter += "All Files (*.*)|*.*||";
    if (!only) defaultExtension.clear();
    flags |= OFN_HIDEREADONLY | (openFileDialog ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT);
    CFileDialog dialog(openFileDialog, defaultExtension.empty() ? nullptr : defaultExtension.c_str(),
                       fileName.c_str(), flags, filter.c_str(), GetMainWnd());
    dialog.m_ofn.lpstrTitle = title;
    if (dialog.DoModal() != IDOK) return FALSE;
    fileName = dialog.GetPathName();
    return TRUE;
}

void CWinApp::CloseAllDocuments(BOOL endSession) {
    for (CDocTemplate* docTemplate : templates_)
        docTemplate->CloseAllDocuments(endSession);
}

BOOL CWinApp::SaveAllModified() {
    for (CDocTemplate* docTemplate : templates_)
        if (!docTemplate->SaveAllModified()) {
            TellCloseCalledOff();
            return FALSE;
        }
    return TRUE;
}

void CWinApp::TellCloseCalledOff() {
    std::vector<CDocument*> documents;
    for (CDocTemplate* docTemplate : templates_)
        documents.insert(documents.end(), docTemplate->GetDocuments().begin(),
                         docTemplate->GetDocuments().end());
    // A document going on may wait on a device while serving messages: one closed meanwhile is
    // not told.
    const auto open = [this](CDocument* doc) {
        for (CDocTemplate* docTemplate : templates_)
            if (std::find(docTemplate->GetDocuments().begin(), docTemplate->GetDocuments().end(), doc) !=
                docTemplate->GetDocuments().end())
                return true;
        return false;
    };
    for (CDocument* doc : documents)
        if (open(doc)) doc->OnCloseCalledOff();
}

HCURSOR CWinApp::LoadCursor(UINT id) const {
    return AfxLoadCursor(id);
}

HICON CWinApp::LoadIcon(UINT id) const {
    return AfxLoadIcon(id);
}

void CWinApp::OnFileNew() {
    if (!templates_.empty()) templates_.front()->OpenDocumentFile(nullptr);
}

void CWinApp::OnFileOpen() {
    CString fileName;
    if (!DoPromptFileName(fileName, "Open", 0, TRUE, nullptr)) return;
    OpenDocumentFile(fileName);
}

void CWinApp::OnAppExit() {
    if (CWnd* main = GetMainWnd())
        main->SendMessage(WM_CLOSE);
    else
        PostQuitMessage(0);
}

CWinApp* AfxGetApp() {
    return the_app;
}

CWnd* AfxGetMainWnd() {
    return the_app ? the_app->GetMainWnd() : nullptr;
}

const char* AfxGetAppName() {
    return the_app ? the_app->m_pszAppName : "";
}

int AfxMessageBox(LPCSTR text, UINT type, UINT) {
    CWnd* main = AfxGetMainWnd();
    return ::MessageBoxA(main ? main->m_hWnd : 0, text ? text : "", AfxGetAppName(), type);
}

int AfxMessageBox(UINT promptId, UINT type, UINT) {
    CString prompt;
    AfxLoadString(promptId, prompt);
    return AfxMessageBox(prompt.c_str(), type);
}

int AfxWinMain(int argc, char** argv) {
    std::unique_ptr<QApplication> application;
    static int qtArgc = 0;
    if (!QCoreApplication::instance()) {
        qtArgc = argc;
        AfxPreparePlatform();
        application = std::make_unique<QApplication>(qtArgc, argv);
    }
    AfxPinPlatform();
    AfxKeepQtSettingsPrivate();
    KeepRunningWhenWindowsClose();
    CWinApp* app = AfxGetApp();
    if (!app) return 1;
    app->SetArguments(argc, argv);
    AfxInstallQtDialogHooks();
    AfxInstallMessagePump();
    int code;
    try {
        code = app->InitInstance() ? app->Run() : app->ExitInstance();
    } catch (...) {
        mfc_internal::ReportStrayException("application");
        code = 1;
    }
    AfxWinTerm();
    return code;
}

void AfxWinTerm() {
    if (CWinApp* app = AfxGetApp())
        for (CDocTemplate* docTemplate : app->GetDocTemplates())
            docTemplate->DestroySharedMenu();
}
