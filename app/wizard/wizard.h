// The "Scan List Setup Wizard": a modal wizard sheet of twelve pages that takes the operator
// through a first task with a radio. Two numbers drive it, the track (0 the task menu, 1 one
// rig's scan list) and the step; wizard_steps.cpp holds what each step shows and where Next,
// Back and Finish lead, wizard_tasks.cpp the work some steps do.
//
//   CWizard wizard(0, mainFrame, nullptr);
//   wizard.DoModal();
#pragma once

#include "mfc/property_sheet.h"

#include <string>

class CDocument;
class File;
class Rig;

// The pages' dialog templates, in page order.
inline constexpr UINT IDD_WIZARD_PAGE_FIRST = 28551;
inline constexpr UINT IDD_WIZARD_PAGE_LAST = 28562;
inline constexpr int kWizardPages = 12;

// The pages' controls.
inline constexpr UINT IDC_WIZARD_PICTURE = 27000;
inline constexpr UINT IDC_WIZARD_PANEL = 27044;
inline constexpr UINT IDC_WIZARD_SHOW_AT_STARTUP = 27556;
inline constexpr UINT IDC_WIZARD_BAND = 27585;
inline constexpr UINT IDC_WIZARD_BODY = 27590;
inline constexpr UINT IDC_WIZARD_FILE_NAME = 27604;
inline constexpr UINT IDC_WIZARD_CHOICE_FIRST = 27629;
inline constexpr UINT IDC_WIZARD_BROWSE = 27882;
inline constexpr UINT IDC_WIZARD_READY_BODY = 27898;
inline constexpr UINT IDC_WIZARD_TOOLBAR_HINT = 27899;
inline constexpr UINT IDC_WIZARD_FINISH_HINT = 27900;
inline constexpr UINT IDC_WIZARD_HEADING = 27922;
inline constexpr UINT IDC_WIZARD_STEP_CAPTION = 27925;
inline constexpr UINT IDC_WIZARD_START = 27937;
inline constexpr UINT IDC_WIZARD_STOP = 27938;
inline constexpr UINT IDC_WIZARD_STEP = 27944;
inline constexpr int kWizardChoices = 5;

// The tool-bar picture of the ready page that no other window brings: the new group file's
// button.
inline constexpr UINT IDI_WIZARD_NEW_GROUP = 28572;

// The wizard's profile section and keys.
inline constexpr const char* kWizardSection = "Wizard";

class CWizardPageBase : public CPropertyPage {
    DECLARE_DYNAMIC(CWizardPageBase)
public:
    explicit CWizardPageBase(UINT dialogId);

    BOOL OnInitDialog() override;
    // Each asks the sheet when the page sits in a CWizard, else does what any page does.
    BOOL OnSetActive() override;
    LRESULT OnWizardBack() override;
    LRESULT OnWizardNext() override;
    BOOL OnWizardFinish() override;

    // The page's number in the wizard (its template's place after the first page's).
    int PageNumber() const { return int(m_nIDTemplate - IDD_WIZARD_PAGE_FIRST); }

protected:
    class CWizard* Wizard() const;
};

// The pages with a file-name box (2, 5, 10, 11) share its browse button.
class CWizardFilePage : public CWizardPageBase {
    DECLARE_DYNAMIC(CWizardFilePage)
public:
    CWizardFilePage(UINT dialogId, BOOL openDialog, const char* extension, const char* filter,
                    const char* title);
    CString m_fileName;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnBrowse();
    // The chooser's answer: the chosen path, or empty when cancelled (tests stand in here).
    virtual CString ChooseFile();
    DECLARE_MESSAGE_MAP()

private:
    BOOL openDialog_;
    const char* extension_;
    const char* filter_;
    const char* title_;
};

class CWizardPage0 : public CWizardPageBase {
    DECLARE_DYNCREATE(CWizardPage0)
public:
    CWizardPage0();
    BOOL OnSetActive() override;
    CString m_body;
    int m_showAtStartup = 1;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnShowAtStartup();
    DECLARE_MESSAGE_MAP()
};

class CWizardPage1 : public CWizardPageBase {
    DECLARE_DYNCREATE(CWizardPage1)
public:
    CWizardPage1();
    BOOL OnSetActive() override;
    CString m_body;
    int m_choice = -1;
    CString m_choiceText[kWizardChoices];
    int m_choiceShown[kWizardChoices] = {1, 1, 1, 1, 1};

protected:
    void DoDataExchange(CDataExchange* dx) override;
};

class CWizardPage2 : public CWizardFilePage {
    DECLARE_DYNCREATE(CWizardPage2)
public:
    CWizardPage2();
};

class CWizardPage3 : public CWizardPageBase {
    DECLARE_DYNCREATE(CWizardPage3)
public:
    CWizardPage3();
    // The boxes: start and stop in MHz, step in kHz (0 without a window).
    double Start() const;
    double Stop() const;
    double Step() const;
    void SetBoxes(double startMHz, double stopMHz, double stepKHz);
    // The step box and its caption, shown for the band scope only.
    void ShowStep(BOOL show);

protected:
    void OnBand();
    DECLARE_MESSAGE_MAP()
};

class CWizardPage4 : public CWizardPageBase {
    DECLARE_DYNCREATE(CWizardPage4)
public:
    CWizardPage4();
    CString m_body;

protected:
    void DoDataExchange(CDataExchange* dx) override;
};

class CWizardPage5 : public CWizardFilePage {
    DECLARE_DYNCREATE(CWizardPage5)
public:
    CWizardPage5();
};

// Pages 6 and 7 hold the sheet's places; no step shows them.
class CWizardPage6 : public CWizardPageBase {
    DECLARE_DYNCREATE(CWizardPage6)
public:
    CWizardPage6();
};

class CWizardPage7 : public CWizardPageBase {
    DECLARE_DYNCREATE(CWizardPage7)
public:
    CWizardPage7();
};

class CWizardPage8 : public CWizardPageBase {
    DECLARE_DYNCREATE(CWizardPage8)
public:
    CWizardPage8();
    CString m_body;

protected:
    void DoDataExchange(CDataExchange* dx) override;
};

class CWizardPage9 : public CWizardPageBase {
    DECLARE_DYNCREATE(CWizardPage9)
public:
    CWizardPage9();
    CString m_body;
    CString m_toolBarHint;
    CString m_finishHint;
    // The group icon shown beside the tool-bar hint (0: none).
    void SetPicture(UINT iconId);

protected:
    void DoDataExchange(CDataExchange* dx) override;
};

class CWizardPage10 : public CWizardFilePage {
    DECLARE_DYNCREATE(CWizardPage10)
public:
    CWizardPage10();
};

class CWizardPage11 : public CWizardFilePage {
    DECLARE_DYNCREATE(CWizardPage11)
public:
    CWizardPage11();
};

class CWizard : public CPropertySheet {
    DECLARE_DYNAMIC(CWizard)
public:
    // Track -1 resumes where the profile's "Wizard" section says; 0 starts with the task
    // menu; 1 sets up `rig`'s scan list.
    CWizard(int track, CWnd* parent, Rig* rig);
    ~CWizard() override;

    // Why Next stays on the page.
    static constexpr const char* kNoChoice = "Choose one of the tasks, then press Next";
    static constexpr const char* kNoFileName = "Enter a file name, then press Next";
    static constexpr const char* kNoRadioForRange =
        "No radio was chosen for this range: go Back and choose one";

    virtual BOOL PageSetActive(CPropertyPage* page);
    virtual LRESULT PageNext(CPropertyPage* page);
    virtual LRESULT PageBack(CPropertyPage* page);
    virtual BOOL PageFinish(CPropertyPage* page);
    // 0 when the rig's scan list was made from `path` and the rig can use it, else 1.
    virtual int CheckGroupFile(CString path, DWORD typeCode);

    CWizardPage0 m_page0;
    CWizardPage1 m_page1;
    CWizardPage2 m_page2;
    CWizardPage3 m_page3;
    CWizardPage4 m_page4;
    CWizardPage5 m_page5;
    CWizardPage6 m_page6;
    CWizardPage7 m_page7;
    CWizardPage8 m_page8;
    CWizardPage9 m_page9;
    CWizardPage10 m_page10;
    CWizardPage11 m_page11;
    CString m_fileName;
    CString m_scanListName;
    Rig* m_rig = nullptr;
    File* m_taskFile = nullptr;
    int m_track = 0;
    int m_step = 0;

    // The operator's pick of a rig (null when cancelled); tests stand in here.
    virtual Rig* ChooseRig(const char* title);

protected:
    // ---- Step machine (wizard_steps.cpp) ----
    void ApplyStep(CPropertyPage* page);
    LRESULT NextOnTaskTrack(int oldStep);
    LRESULT NextOnRigTrack(int oldStep);
    LRESULT RouteBack();
    BOOL FinishOnTaskTrack();
    BOOL FinishOnRigTrack();
    // Takes the step back: Next stays on the page; with a `reason` the operator is told why.
    LRESULT Stay(int oldStep, const char* reason = nullptr);

    // ---- Tasks (wizard_tasks.cpp) ----
    bool CheckFileName(int page);
    // The channels the upload read with a frequency; -1 when no transfer ran.
    int UploadIntoNewGroup(bool saveFirst);
    // An upload that read nothing leaves nothing to scan: the transfer page says so and stays.
    LRESULT NothingTransferred(int oldStep);
    void ReadIntoNewProfile();
    // false when the task track's type check sent the wizard to the mismatch page.
    bool DownloadGroup();
    void OpenRangeFile(bool bandScope);
    bool StoreRange();
    void AbandonRange();
    // The files made, one per line; empty with `failure` set when one could not be written.
    std::string MakeExampleScanList(std::string* failure);
    bool CreateAndOpenGroup(int resumePage, int resumeStep);
    void BuildAndOpenScanList();
    void OpenScanList();
    // The radio window just opened on `document` scans its list, as the finish page says.
    void StartScanning(CDocument* document);
    void OpenRangeWindow(UINT command);
    void ToggleToolWindow(UINT command);
    void SaveResumePoint(int page, int step);
    // The open template of file-kind command `command`, or null.
    static class CMultiDocTemplate* TemplateOfCommand(UINT command);

    CString ProductName() const;
    std::string RigFileStem() const;
    bool BrowseOnlyRig() const;
    // The rig's scan list is there and usable: the wizard was asked for, not needed.
    bool RigListIsGood() const;
    bool DmaRig() const;
};

// The wizard's pages and pictures on the program's resource chain.
void AddWizardResources();
// Points the three places that start the wizard at it.
void InstallWizardHooks();
