// The wizard sheet, its pages and their templates, and the three places that start it.
#include "mfc/precompiled.h"

#include "wizard/wizard.h"

#include "shell/MainFrm.h"
#include "shell/Veltrim.h"
#include "shell/glyphs.h"
#include "shell/resource.h"
#include "shell/rig.h"
#include "shell/rig_select.h"
#include "shell/shell_module.h"

#include "dravik/band_select.h"
#include "dravik/frequency_format.h"
#include "dravik/object_file.h"
#include "dravik/scan_app.h"
#include "engine/scan_records.h"
#include "instruments/instrument_ctrl.h"
#include "mfc/controls.h"
#include "mfc/ddx.h"
#include "mfc/dialog_template.h"
#include "mfc/file_dialog.h"
#include "mfc/resources.h"

#include <QFont>
#include <QWidget>

#include <cmath>
#include <cstring>

// Runs a twelve-page wizard for setting up a rig, and registers the dialog templates its pages are
// built from. The pages do little themselves: they exchange text and check states with their
// controls, while activation, Back, Next and Finish are handed to the CWizard sheet that owns
// them. The sheet opens in one of three ways, chosen by its track argument: a fresh start at page
// 0, a setup run for a given rig at page 8, or a resume from values kept in the profile. The
// templates have to be registered before a sheet is opened, and the hooks installed at the end let
// the shell open one.
IMPLEMENT_DYNAMIC(CWizardPageBase, CPropertyPage)
IMPLEMENT_DYNAMIC(CWizardFilePage, CWizardPageBase)
IMPLEMENT_DYNCREATE(CWizardPage0, CWizardPageBase)
IMPLEMENT_DYNCREATE(CWizardPage1, CWizardPageBase)
IMPLEMENT_DYNCREATE(CWizardPage2, CWizardFilePage)
IMPLEMENT_DYNCREATE(CWizardPage3, CWizardPageBase)
IMPLEMENT_DYNCREATE(CWizardPage4, CWizardPageBase)
IMPLEMENT_DYNCREATE(CWizardPage5, CWizardFilePage)
IMPLEMENT_DYNCREATE(CWizardPage6, CWizardPageBase)
IMPLEMENT_DYNCREATE(CWizardPage7, CWizardPageBase)
IMPLEMENT_DYNCREATE(CWizardPage8, CWizardPageBase)
IMPLEMENT_DYNCREATE(CWizardPage9, CWizardPageBase)
IMPLEMENT_DYNCREATE(CWizardPage10, CWizardFilePage)
IMPLEMENT_DYNCREATE(CWizardPage11, CWizardFilePage)
IMPLEMENT_DYNAMIC(CWizard, CPropertySheet)

BEGIN_MESSAGE_MAP(CWizardFilePage, CWizardPageBase)
ON_BN_CLICKED(IDC_WIZARD_BROWSE, OnBrowse)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CWizardPage0, CWizardPageBase)
ON_BN_CLICKED(IDC_WIZARD_SHOW_AT_STARTUP, OnShowAtStartup)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CWizardPage3, CWizardPageBase)
ON_BN_CLICKED(IDC_WIZARD_BAND, OnBand)
END_MESSAGE_MAP()

namespace {

// Yields null while the page has no window, or when the control is not an instrument, so callers
// test the result before use.
CInstrumentCtrl* Instrument(const CWnd* page, UINT id) {
    return page->m_hWnd ? DYNAMIC_DOWNCAST(CInstrumentCtrl, page->GetDlgItem(int(id))) : nullptr;
}

// Box values to the record's whole hertz; a value that no 32-bit field holds is left 0 (the
// band chooser then starts from nothing).
DWORD ToHertz(double value, double scale) {
    // The return flag decides, not hz itself. With a scale of 1000000, a box value of 14.07 gives
    // 14070000, while 5000 would need 5000000000, more than the 4294967295 a DWORD can hold, and
    // comes back as 0.
    DWORD hz = 0;
    return scaled_to_hertz(value, scale, &hz) ? hz : 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Pages

CWizardPageBase::CWizardPageBase(UINT dialogId) : CPropertyPage(dialogId) {}

// The sheet is found through the window parent, so it is null until the page has a window. The
// handlers below then fall back to the plain property page behaviour.
CWizard* CWizardPageBase::Wizard() const {
    CWnd* parent = m_hWnd ? GetParent() : nullptr;
    return parent ? DYNAMIC_DOWNCAST(CWizard, parent) : nullptr;
}

BOOL CWizardPageBase::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    // The step's heading stands out above its title.
    if (CWnd* heading = GetDlgItem(int(IDC_WIZARD_HEADING)); heading && heading->GetWidget()) {
        // font() is read into a local copy, so the label changes only when the copy is set back.
        QFont font = heading->GetWidget()->font();
        font.setBold(true);
        // A Qt font has either a pixel size or a point size, and pixelSize() is -1 for one given
        // in points. Both branches enlarge by 1.4. The integer form must multiply first: 10 * 7 /
        // 5 is 14, whereas 7 / 5 on its own would be 1.
        if (font.pixelSize() > 0)
            font.setPixelSize(font.pixelSize() * 7 / 5);
        else
            font.setPointSizeF(font.pointSizeF() * 1.4);
        heading->GetWidget()->setFont(font);
    }
    return TRUE;
}

// The base class activates the page first, then the sheet is told through PageSetActive. The base
// result is returned whether or not a sheet was found.
BOOL CWizardPageBase::OnSetActive() {
    const BOOL result = CPropertyPage::OnSetActive();
    if (CWizard* wizard = Wizard()) wizard->PageSetActive(this);
    return result;
}

// The result steers the sheet by the MFC convention: 0 moves to the neighbouring page, -1 stays,
// and a dialog ID jumps to that page. Passing it through unchanged lets the sheet choose a route
// other than page order.
LRESULT CWizardPageBase::OnWizardBack() {
    CWizard* wizard = Wizard();
    return wizard ? wizard->PageBack(this) : CPropertyPage::OnWizardBack();
}

LRESULT CWizardPageBase::OnWizardNext() {
    CWizard* wizard = Wizard();
    return wizard ? wizard->PageNext(this) : CPropertyPage::OnWizardNext();
}

// By the MFC convention a zero result keeps the sheet open, so PageFinish can refuse to close.
BOOL CWizardPageBase::OnWizardFinish() {
    CWizard* wizard = Wizard();
    return wizard ? wizard->PageFinish(this) : CPropertyPage::OnWizardFinish();
}

// openDialog selects an open or a save dialog. Pages 5 and 10 pass TRUE because they name an
// existing file; pages 2 and 11 pass FALSE because they name a new one.
CWizardFilePage::CWizardFilePage(UINT dialogId, BOOL openDialog, const char* extension, const char* filter,
                                 const char* title)
    : CWizardPageBase(dialogId), openDialog_(openDialog), extension_(extension), filter_(filter),
      title_(title) {}

void CWizardFilePage::DoDataExchange(CDataExchange* dx) {
    CWizardPageBase::DoDataExchange(dx);
    DDX_Text(dx, IDC_WIZARD_FILE_NAME, m_fileName);
}

CString CWizardFilePage::ChooseFile() {
    const std::string pattern = CScanApp::GetScanApp()->MakeDocPath(std::string("*.") + extension_);
    const std::string folder = CScanApp::GetScanApp()->MakeDocPath("");
    CFileDialog dialog(openDialog_, extension_, pattern.c_str(), OFN_HIDEREADONLY, filter_, this);
    // The dialog structure holds bare pointers, so folder has to be a named local that outlives
    // DoModal. Taking c_str() of a temporary here would leave the pointer dangling.
    dialog.m_ofn.lpstrInitialDir = folder.c_str();
    dialog.m_ofn.lpstrTitle = title_;
    // Cancel comes back as an empty string, which OnBrowse takes as a sign to leave the current
    // name alone.
    if (dialog.DoModal() != IDOK) return CString();
    return dialog.GetPathName();
}

void CWizardFilePage::OnBrowse() {
    const CString chosen = ChooseFile();
    if (chosen.IsEmpty()) return;
    // A file in the documents folder shows by its bare name; the check makes it whole again.
    m_fileName = CScanApp::GetScanApp()->RemoveDocPath(std::string(chosen)).c_str();
    // FALSE copies the member into the box, replacing whatever was typed there.
    UpdateData(FALSE);
}

CWizardPage0::CWizardPage0() : CWizardPageBase(IDD_WIZARD_PAGE_FIRST + 0) {}

void CWizardPage0::DoDataExchange(CDataExchange* dx) {
    CWizardPageBase::DoDataExchange(dx);
    DDX_Text(dx, IDC_WIZARD_BODY, m_body);
    DDX_Check(dx, IDC_WIZARD_SHOW_AT_STARTUP, m_showAtStartup);
}

BOOL CWizardPage0::OnSetActive() {
    // Read before the base call, so the member already holds the stored setting when the base
    // class and the sheet take their turn. With nothing stored the box counts as ticked.
    m_showAtStartup = CScanApp::GetScanApp()->GetProfileIntA(kWizardSection, "ShowAtStartup", 1);
    return CWizardPageBase::OnSetActive();
}

void CWizardPage0::OnShowAtStartup() {
    // The tick has to be fetched into m_showAtStartup before it is written. It is stored at each
    // click rather than at Finish, so the choice survives a cancelled wizard.
    UpdateData(TRUE);
    CScanApp::GetScanApp()->WriteProfileInt(kWizardSection, "ShowAtStartup", m_showAtStartup);
}

CWizardPage1::CWizardPage1() : CWizardPageBase(IDD_WIZARD_PAGE_FIRST + 1) {}

void CWizardPage1::DoDataExchange(CDataExchange* dx) {
    CWizardPageBase::DoDataExchange(dx);
    DDX_Text(dx, IDC_WIZARD_BODY, m_body);
    // m_choice is the zero-based position within the radio group, or -1 when no button is checked.
    // The template must therefore start the group at this first button.
    DDX_Radio(dx, IDC_WIZARD_CHOICE_FIRST, m_choice);
}

BOOL CWizardPage1::OnSetActive() {
    // This comes before the loops for two reasons: data exchange during activation could check a
    // button again from m_choice, and any text or visibility the sheet sets in PageSetActive must
    // be in place before it is copied to the buttons.
    CWizardPageBase::OnSetActive();
    // Every visit starts without a choice, Back included.
    for (int i = 0; i < kWizardChoices; ++i)
        if (auto* button = DYNAMIC_DOWNCAST(CButton, GetDlgItem(int(IDC_WIZARD_CHOICE_FIRST) + i)))
            button->SetCheck(BST_UNCHECKED);
    for (int i = 0; i < kWizardChoices; ++i)
        if (CWnd* button = GetDlgItem(int(IDC_WIZARD_CHOICE_FIRST) + i)) {
            button->ShowWindow(m_choiceShown[i] ? SW_SHOW : SW_HIDE);
            button->SetWindowText(m_choiceText[i].c_str());
        }
    return TRUE;
}

CWizardPage2::CWizardPage2()
    : CWizardFilePage(IDD_WIZARD_PAGE_FIRST + 2, FALSE, "QWG", "Group files (*.qwg)|*.qwg||",
                      "Select New Group") {}

CWizardPage3::CWizardPage3() : CWizardPageBase(IDD_WIZARD_PAGE_FIRST + 3) {}

// Start and Stop are in MHz, Step in kHz. All three return 0 when the box is not there, which a
// caller cannot tell from a box that holds 0.
double CWizardPage3::Start() const {
    const CInstrumentCtrl* box = Instrument(this, IDC_WIZARD_START);
    return box ? box->GetDoubleProperty(analog_output::kValue) : 0;
}

double CWizardPage3::Stop() const {
    const CInstrumentCtrl* box = Instrument(this, IDC_WIZARD_STOP);
    return box ? box->GetDoubleProperty(analog_output::kValue) : 0;
}

double CWizardPage3::Step() const {
    const CInstrumentCtrl* box = Instrument(this, IDC_WIZARD_STEP);
    return box ? box->GetDoubleProperty(analog_output::kValue) : 0;
}

// The values live only in the boxes, so a call before the page has its window has no effect.
void CWizardPage3::SetBoxes(double startMHz, double stopMHz, double stepKHz) {
    const std::pair<UINT, double> boxes[] = {
        {IDC_WIZARD_START, startMHz}, {IDC_WIZARD_STOP, stopMHz}, {IDC_WIZARD_STEP, stepKHz}};
    for (const auto& [id, value] : boxes)
        if (CInstrumentCtrl* box = Instrument(this, id)) {
            // Six decimals of a MHz and three of a kHz both come down to 1 Hz, the finest step the
            // records can hold.
            box->SetLongProperty(analog_output::kDecimals, id == IDC_WIZARD_STEP ? 3 : 6);
            box->SetDoubleProperty(analog_output::kValue, value);
        }
}

// The step caption has an ID of its own, unlike the other two labels, so that it can be hidden
// together with its box.
void CWizardPage3::ShowStep(BOOL show) {
    for (UINT id : {IDC_WIZARD_STEP, IDC_WIZARD_STEP_CAPTION})
        if (CWnd* control = m_hWnd ? GetDlgItem(int(id)) : nullptr)
            control->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CWizardPage3::OnBand() {
    // The braces zero the fields that are not filled in here. The chooser gets the current boxes
    // in hertz and works on the same record, so its answer is read back from parm.
    scan_vfo_record parm{};
    parm.step = ToHertz(Step(), 1000.0);
    parm.low_limit = ToHertz(Start(), 1000000.0);
    parm.high_limit = ToHertz(Stop(), 1000000.0);
    CBandSelect select;
    // A result other than 1 leaves the boxes as they were.
    if (select.SelectBand(parm) != 1) return;
    // The floating divisors keep the fraction: a step of 12500 Hz shows as 12.5 kHz, where
    // whole-number division would give 12.
    SetBoxes(parm.low_limit / 1000000.0, parm.high_limit / 1000000.0, parm.step / 1000.0);
}

CWizardPage4::CWizardPage4() : CWizardPageBase(IDD_WIZARD_PAGE_FIRST + 4) {}

void CWizardPage4::DoDataExchange(CDataExchange* dx) {
    CWizardPageBase::DoDataExchange(dx);
    DDX_Text(dx, IDC_WIZARD_BODY, m_body);
}

CWizardPage5::CWizardPage5()
    : CWizardFilePage(IDD_WIZARD_PAGE_FIRST + 5, TRUE, "QWG", "Group files (*.qwg)|*.qwg||",
                      "Select Existing Group") {}

CWizardPage6::CWizardPage6() : CWizardPageBase(IDD_WIZARD_PAGE_FIRST + 6) {}

CWizardPage7::CWizardPage7() : CWizardPageBase(IDD_WIZARD_PAGE_FIRST + 7) {}

CWizardPage8::CWizardPage8() : CWizardPageBase(IDD_WIZARD_PAGE_FIRST + 8) {}

void CWizardPage8::DoDataExchange(CDataExchange* dx) {
    CWizardPageBase::DoDataExchange(dx);
    DDX_Text(dx, IDC_WIZARD_BODY, m_body);
}

CWizardPage9::CWizardPage9() : CWizardPageBase(IDD_WIZARD_PAGE_FIRST + 9) {}

void CWizardPage9::DoDataExchange(CDataExchange* dx) {
    CWizardPageBase::DoDataExchange(dx);
    DDX_Text(dx, IDC_WIZARD_READY_BODY, m_body);
    DDX_Text(dx, IDC_WIZARD_TOOLBAR_HINT, m_toolBarHint);
    DDX_Text(dx, IDC_WIZARD_FINISH_HINT, m_finishHint);
}

void CWizardPage9::SetPicture(UINT iconId) {
    // An ID of 0 clears the picture, which is also how the template starts out.
    if (auto* picture = m_hWnd ? DYNAMIC_DOWNCAST(CStatic, GetDlgItem(int(IDC_WIZARD_PICTURE))) : nullptr)
        picture->SetIcon(iconId ? AfxLoadIcon(iconId) : nullptr);
}

CWizardPage10::CWizardPage10()
    : CWizardFilePage(IDD_WIZARD_PAGE_FIRST + 10, TRUE, "QXR", "DMA Profiles (*.qxr)|*.qxr||",
                      "Select Existing DMA Profile") {}

CWizardPage11::CWizardPage11()
    : CWizardFilePage(IDD_WIZARD_PAGE_FIRST + 11, FALSE, "QXR", "DMA Profiles (*.qxr)|*.qxr||",
                      "Select New DMA Profile") {}

// ---------------------------------------------------------------------------------------------
// The sheet

CWizard::CWizard(int track, CWnd* parent, Rig* rig) : CPropertySheet("", parent), m_rig(rig), m_track(track) {
    // The order here is the page index. Page N must stay at index N, because the SetActivePage
    // calls below and the stored SavePage number depend on it. The pages are members of the sheet,
    // so they live exactly as long as it does.
    CPropertyPage* pages[] = {&m_page0, &m_page1, &m_page2, &m_page3, &m_page4,  &m_page5,
                              &m_page6, &m_page7, &m_page8, &m_page9, &m_page10, &m_page11};
    for (CPropertyPage* page : pages)
        AddPage(page);
    // Gives the sheet Back, Next and Finish buttons in place of tabs; it must be set before
    // DoModal.
    m_psh.dwFlags |= PSH_WIZARD;
    switch (track) {
    // -1 is a request to resume, not a track: m_track and m_rig, already set from the arguments,
    // are replaced by the stored ones. With nothing stored, the defaults give track 0 at page 0,
    // as in a fresh start.
    case -1: {
        CScanApp& app = *CScanApp::GetScanApp();
        m_step = app.GetProfileIntA(kWizardSection, "SaveStep", 0);
        m_track = app.GetProfileIntA(kWizardSection, "SaveTrack", 0);
        m_fileName = app.GetProfileStringA(kWizardSection, "SaveFileName", "").c_str();
        m_scanListName = app.GetProfileStringA(kWizardSection, "SaveScanList", "").c_str();
        // The rig is stored by name and looked up again, since a pointer means nothing in a later
        // run. The rig helpers below all test m_rig, so they cope with having none.
        m_rig = FindRigByName(app.GetProfileStringA(kWizardSection, "SaveRig", "").c_str());
        SetActivePage(app.GetProfileIntA(kWizardSection, "SavePage", 0));
        break;
    }
    case 1:
        SetActivePage(8);
        break;
    default:
        SetActivePage(0);
        break;
    }
}

CWizard::~CWizard() {
    // A range still open was never confirmed with Next: what the page showed is not stored.
    if (m_taskFile) m_taskFile->abandon();
    // The sheet owns the task file. It must be abandoned before this point, as the object is gone
    // afterwards.
    delete m_taskFile;
    m_taskFile = nullptr;
}

Rig* CWizard::ChooseRig(const char* title) {
    return SelectRig(title, 0, 0);
}

CString CWizard::ProductName() const {
    return CScanApp::GetScanApp()->ProductName().c_str();
}

std::string CWizard::RigFileStem() const {
    return m_rig ? m_rig->FileStem() : std::string();
}

// Either flag is enough. Without a rig, or with a rig that has no radio, the answer is false.
bool CWizard::BrowseOnlyRig() const {
    return m_rig && m_rig->radio &&
           (m_rig->radio->flags & (RADIO_FLAG_BROWSE_ONLY | RADIO_FLAG_BROWSE_ONLY_2));
}

// The list is judged by calling OpenScanList and taking 0 as success. The path is needed only for
// the call and is not read.
bool CWizard::RigListIsGood() const {
    std::string path;
    return m_rig && m_rig->OpenScanList(IDR_RADIO_CONTROL, path) == 0;
}

bool CWizard::DmaRig() const {
    return m_rig && m_rig->radio && (m_rig->radio->flags & RADIO_FLAG_DMA_PROFILES);
}

// ---------------------------------------------------------------------------------------------
// Templates

namespace {

// Page size in dialog units; every page shares it.
constexpr int kPageWidth = 340;
constexpr int kPageHeight = 200;
// Leaves 7 units at each side: 340 - 14 = 326, so a control of this width placed at x 7 ends at
// 333.
constexpr int kInner = kPageWidth - 14;

// An overload of the lookup near the top: this one describes a control for a template, that one
// finds the live control on a page.
DialogControlTemplate Instrument(const char* windowClass, UINT id, int x, int y, int cx, int cy) {
    return dlg::Control("", id, windowClass, WS_CHILD | WS_VISIBLE, x, y, cx, cy);
}

// The heading label and the title panel every page but 6 and 7 has.
// Pages carry no caption of their own: the sheet's "... Wizard" stays the window's title.
DialogTemplate PageTemplate() {
    DialogTemplate page{"", 0, 0, kPageWidth, kPageHeight, WS_CHILD | WS_CAPTION | DS_MODALFRAME};
    // The heading covers y 0 to 18 and the panel 20 to 34, so pages place their own controls from
    // 40 down.
    page.Add(Instrument("TiLabel", IDC_WIZARD_HEADING, 0, 0, kPageWidth, 18))
        .Add(Instrument("TiPanel", IDC_WIZARD_PANEL, 0, 20, kPageWidth, 14));
    return page;
}

DialogTemplate FilePage(const char* label) {
    DialogTemplate page = PageTemplate();
    // The button starts at 326 - 49 = 277 and is 56 wide, so it ends at 333, level with the label
    // above. The edit box ends at 7 + 266 = 273, which leaves a gap of 4.
    page.Add(dlg::LText(label, IDC_STATIC, 7, 48, kInner, 9))
        .Add(dlg::EditText(IDC_WIZARD_FILE_NAME, 7, 60, kInner - 60, 14))
        .Add(dlg::PushButton("&Browse...", IDC_WIZARD_BROWSE, kInner - 49, 60, 56, 14));
    return page;
}

DialogTemplate BodyPage() {
    DialogTemplate page = PageTemplate();
    // The text runs from 40 to 196, stopping 4 units short of the bottom edge.
    page.Add(dlg::LText("", IDC_WIZARD_BODY, 7, 40, kInner, kPageHeight - 44));
    return page;
}

} // namespace

// Template page + N belongs to the constructor of CWizardPageN, which asks for the same offset, so
// the two have to change together.
void AddWizardResources() {
    CResourceModule& m = VeltrimResources();
    const UINT page = IDD_WIZARD_PAGE_FIRST;

    DialogTemplate welcome = PageTemplate();
    welcome.Add(dlg::LText("", IDC_WIZARD_BODY, 7, 40, kInner, 140))
        .Add(dlg::CheckBox("&Show this wizard at startup", IDC_WIZARD_SHOW_AT_STARTUP, 7, 186, 150, 10));
    m.AddDialog(page + 0, welcome);

    DialogTemplate choice = PageTemplate();
    choice.Add(dlg::LText("", IDC_WIZARD_BODY, 7, 40, kInner, 40));
    // The IDs run on from IDC_WIZARD_CHOICE_FIRST because page 1 finds its buttons by adding the
    // index. Rows are 18 units apart, at y 86, 104, 122 and so on. WS_GROUP goes on the first
    // button alone, which keeps the rest in one group and lets m_choice be an index into it. The
    // captions are filled in when the page is activated.
    for (int i = 0; i < kWizardChoices; ++i)
        choice.Add(dlg::Styled(
            dlg::RadioButton("", UINT(IDC_WIZARD_CHOICE_FIRST) + UINT(i), 14, 86 + i * 18, kInner - 7, 12),
            i == 0 ? WS_GROUP | WS_TABSTOP : 0));
    m.AddDialog(page + 1, choice);

    m.AddDialog(page + 2, FilePage("Name of the new group file:"));

    DialogTemplate range = PageTemplate();
    // The three value boxes have to be instrument controls: page 3 reaches them through a
    // downcast, and a control of another kind would read as 0.
    range.Add(dlg::LText("Start frequency (MHz):", IDC_STATIC, 7, 52, 100, 9))
        .Add(Instrument("TiAnalogOutput", IDC_WIZARD_START, 110, 50, 70, 13))
        .Add(dlg::LText("Stop frequency (MHz):", IDC_STATIC, 7, 72, 100, 9))
        .Add(Instrument("TiAnalogOutput", IDC_WIZARD_STOP, 110, 70, 70, 13))
        .Add(dlg::LText("Step (kHz):", IDC_WIZARD_STEP_CAPTION, 7, 92, 100, 9))
        .Add(Instrument("TiAnalogOutput", IDC_WIZARD_STEP, 110, 90, 70, 13))
        .Add(dlg::PushButton("Select &Band...", IDC_WIZARD_BAND, 200, 50, 70, 14));
    m.AddDialog(page + 3, range);

    m.AddDialog(page + 4, BodyPage());
    m.AddDialog(page + 5, FilePage("Name of the existing group file:"));
    // Pages 6 and 7 have no controls at all, which is why OnInitDialog checks for a heading before
    // it changes the font. They still need templates to keep their places in the numbering.
    m.AddDialog(page + 6,
                DialogTemplate("", 0, 0, kPageWidth, kPageHeight, WS_CHILD | WS_CAPTION | DS_MODALFRAME));
    m.AddDialog(page + 7,
                DialogTemplate("", 0, 0, kPageWidth, kPageHeight, WS_CHILD | WS_CAPTION | DS_MODALFRAME));
    m.AddDialog(page + 8, BodyPage());

    DialogTemplate ready = PageTemplate();
    // The texts and the picture start empty; the texts come from the page's members and the
    // picture from SetPicture.
    ready.Add(dlg::LText("", IDC_WIZARD_READY_BODY, 7, 40, kInner, 100))
        .Add(dlg::LText("", IDC_WIZARD_TOOLBAR_HINT, 7, 146, kInner - 40, 18))
        .Add(dlg::Icon(0, IDC_WIZARD_PICTURE, kInner - 21, 144, 21, 20))
        .Add(dlg::LText("", IDC_WIZARD_FINISH_HINT, 7, 172, kInner, 18));
    m.AddDialog(page + 9, ready);

    m.AddDialog(page + 10, FilePage("Name of the existing DMA profile:"));
    m.AddDialog(page + 11, FilePage("Name of the new DMA profile:"));

    // The tool-bar pictures the ready page shows for commands whose windows bring none; the
    // radio's button (the fourth rig icon) is the rig picture the shell draws.
    const std::pair<UINT, GlyphButton> icons[] = {
        {ID_RUN_WIZARD, {0, Glyph::Wand, QColor(40, 110, 200)}},
        {IDI_WIZARD_NEW_GROUP, {0, Glyph::Document, QColor(40, 110, 200)}},
        {ID_OPEN_SPECTRUM_ANALYZER_FILES, {0, Glyph::Spectrum, QColor(60, 200, 80)}},
        {ID_OPEN_BAND_SCOPE_FILES, {0, Glyph::Scope, QColor(60, 200, 80)}},
        {ID_AUDIO_PLAYER, {0, Glyph::Speaker, QColor(70, 90, 110)}},
    };
    for (const auto& [id, icon] : icons)
        m.AddIcon(id, GlyphImage(icon.glyph, icon.colour, 32, 32));
}

// ---------------------------------------------------------------------------------------------
// Callers

void InstallWizardHooks() {
    // The sheet is a local that lives until DoModal returns; its destructor then drops any range
    // still open. Track 0 starts at the first page with no rig.
    CMainFrame::runWizardHook = [](CMainFrame* main) {
        CWizard wizard(0, main, nullptr);
        wizard.DoModal();
    };
    // The null rig is only a placeholder, as track -1 looks up the stored one.
    CMainFrame::resumeWizardHook = [](CMainFrame* main) {
        CWizard wizard(-1, main, nullptr);
        wizard.DoModal();
    };
    // This hook belongs to the application object, so that object must exist by now; if it is
    // missing or of another class, the hook stays unset. The captured pointer stays valid because
    // the hook is a member of the object it points to. Unlike the other two, it passes the DoModal
    // result back to its caller.
    if (auto* app = dynamic_cast<CVeltrimApp*>(CScanApp::GetScanApp()))
        app->setupWizardHook = [app](Rig* rig) {
            CWizard wizard(1, app->GetMainWnd(), rig);
            return int(wizard.DoModal());
        };
}
