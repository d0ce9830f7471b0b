/*
 * Runs a strip of note entries and output lamps for one radio window. A button press copies the
 * edits into members, asks the engine whether its scan mode takes notes, then builds a Note and
 * appends it to the radio view's m_notes. The entry texts and the next event number live in the
 * application profile: they are read at the initial update and written when an edit loses the
 * focus or an event is added. The output rows are polled, so a timer calls Refresh, which compares
 * with what it last showed before it touches the file labels.
 */
#include "mfc/precompiled.h"

#include "logs/log_tools_view.h"

#include "logs/hist_log.h"

#include "radio/RadioFrame.h"
#include "radio/radioview.h"
#include "shell/glyphs.h"
#include "shell/rig.h"

#include "dravik/log_objects.h"
#include "dravik/scan_app.h"
#include "engine/scan_api.h"
#include "mfc/ddx.h"
#include "mfc/dialog_template.h"
#include "mfc/refusal.h"
#include "mfc/resources.h"
#include "mfc/win_app.h"
#include "win/dialogs.h"

#include <algorithm>
#include <string>
#include <utility>

IMPLEMENT_DYNCREATE(CLogToolsView, CEnhancedFormView)

BEGIN_MESSAGE_MAP(CLogToolsView, CEnhancedFormView)
ON_WM_TIMER()
ON_COMMAND(IDC_LT_ADD_EVENT, AddEventNote)
ON_COMMAND(IDC_LT_ADD_ANNOTATION, AddAnnotation)
ON_COMMAND(IDC_LT_LOG_NOW, OnLogNow)
ON_COMMAND(IDC_LT_LOG_SETTINGS, OnLogSettings)
ON_EN_KILLFOCUS(IDC_LT_ANNOTATION, OnAnnotationKillFocus)
ON_EN_KILLFOCUS(IDC_LT_EVENT, OnEventKillFocus)
END_MESSAGE_MAP()

namespace {

constexpr const char* kSection = "HistoryLogging";
constexpr UINT kRadioLogSettings = 27021;
constexpr UINT kIconAddAnnotation = 27695;

// What each icon button does, as its tip says.
constexpr std::pair<UINT, const char*> kLogToolsButtonTips[] = {
    {IDC_LT_ADD_EVENT, "Add the numbered event to the next hit"},
    {IDC_LT_ADD_ANNOTATION, "Add the note to the next hit"},
    {IDC_LT_LOG_NOW, "Log the current channel now"},
    {IDC_LT_LOG_SETTINGS, "History log settings"},
};

} // namespace

CLogToolsView::CLogToolsView() : CEnhancedFormView(IDD_LOG_TOOLS) {}

// Stopped, and the modes that hold a hit: a note then goes with the hit logged next.
bool CLogToolsView::TakesNotes(uint8_t mode) {
    // A mode that is not listed refuses notes, so a mode added to the engine has to be entered
    // here before NoteTarget will accept it.
    switch (mode) {
    case 0:
    case 5:
    case 6:
    case 7:
    case 8:
    case 26:
    case 27:
        return true;
    default:
        return false;
    }
}
CLogToolsView::~CLogToolsView() = default;

// Runs for each UpdateData, in either direction. The lamps and labels are therefore attached only
// while they have no window yet, and the GetDlgItem tests let the exchange pass over a control the
// form lacks.
void CLogToolsView::DoDataExchange(CDataExchange* dx) {
    CEnhancedFormView::DoDataExchange(dx);
    for (int i = 0; i < kOutputs; ++i) {
        // Output i has the control id IDC_LT_LAMP1 + i, so the four ids must stay consecutive: i =
        // 3 gives 28874, the last one before IDC_LT_FILE1 at 28875.
        if (!m_lamps[i].m_hWnd && GetDlgItem(int(IDC_LT_LAMP1 + i)))
            DDX_Control(dx, int(IDC_LT_LAMP1 + i), m_lamps[i]);
        if (!m_files[i].m_hWnd && GetDlgItem(int(IDC_LT_FILE1 + i)))
            DDX_Control(dx, int(IDC_LT_FILE1 + i), m_files[i]);
    }
    if (GetDlgItem(IDC_LT_SEQUENCE)) DDX_Text(dx, IDC_LT_SEQUENCE, m_nextSequence);
    if (GetDlgItem(IDC_LT_ANNOTATION)) DDX_Text(dx, IDC_LT_ANNOTATION, m_annotation);
    if (GetDlgItem(IDC_LT_EVENT)) DDX_Text(dx, IDC_LT_EVENT, m_event);
}

void CLogToolsView::OnInitialUpdate() {
    CEnhancedFormView::OnInitialUpdate();
    if (CWinApp* app = AfxGetApp()) {
        // Pairs of control id and icon id. They are the same number except for the annotation
        // button, whose picture is registered under kIconAddAnnotation.
        const std::pair<UINT, UINT> icons[] = {{IDC_LT_ADD_EVENT, IDC_LT_ADD_EVENT},
                                               {IDC_LT_ADD_ANNOTATION, kIconAddAnnotation},
                                               {IDC_LT_LOG_NOW, IDC_LT_LOG_NOW},
                                               {IDC_LT_LOG_SETTINGS, IDC_LT_LOG_SETTINGS}};
        for (const auto& [control, icon] : icons)
            if (auto* button = dynamic_cast<CButton*>(GetDlgItem(int(control))))
                button->SetIcon(app->LoadIcon(icon));
    }
    // The window test keeps a repeated initial update from creating the tip window and adding the
    // tips a second time.
    if (!m_buttonTips.m_hWnd && m_buttonTips.Create(this))
        for (const auto& [control, tip] : kLogToolsButtonTips)
            if (CWnd* button = GetDlgItem(int(control))) m_buttonTips.AddTool(button, tip);
    CScanApp* app = CScanApp::GetScanApp();
    // A negative number in the profile is raised to 0 before the cast, since -1 would otherwise
    // become 4294967295.
    m_nextSequence = unsigned(std::max(0, app->GetProfileIntA(kSection, "NextEventSequence", 1)));
    m_annotation = CString(app->GetProfileStringA(kSection, "AnnotationText", "").c_str());
    m_event = CString(app->GetProfileStringA(kSection, "EventText", "").c_str());
    // The members must hold the profile's values by now, because this call writes them into the
    // edits. The timer starts after it, so a tick finds the controls attached and the number
    // loaded.
    UpdateData(FALSE);
    SetTimer(kRefreshTimer, kRefreshMs);
}

void CLogToolsView::OnTimer(UINT_PTR id) {
    if (id == kRefreshTimer) Refresh();
}

// Outside a radio window the answer is null without a word. A missing rig, a failed status call or
// a mode that takes no notes gives null after showing the refusal, so callers only return.
CRadioFrame* CLogToolsView::NoteTarget() {
    auto* frame = dynamic_cast<CRadioFrame*>(GetParentFrame());
    if (!frame || !frame->GetRadioView()) return nullptr;
    scan_engine status{};
    if (!frame->m_pRig || frame->m_pRig->EngineStatus(&status) != 0 || !TakesNotes(status.mode)) {
        ShowRefusal(kNotesRefused);
        return nullptr;
    }
    return frame;
}

// The pointer goes into the view's list and this pane neither keeps nor deletes it. GetRadioView
// is used untested because NoteTarget has already checked it for the same frame.
void CLogToolsView::Attach(CRadioFrame* frame, Note* note) {
    frame->GetRadioView()->m_notes.push_back(note);
}

void CLogToolsView::AddAnnotation() {
    // m_annotation holds the text of the last exchange; this brings in what has been typed since.
    UpdateData(TRUE);
    CRadioFrame* frame = NoteTarget();
    if (!frame) return;
    auto* note = new Note;
    note->m_time = scan_get_time(nullptr);
    note->m_name = std::string(m_annotation);
    Attach(frame, note);
    ShowNotice(kNoteKept);
}

// Works as AddAnnotation does, with a number, the event flag and perhaps a position added. The
// number is used before it is stepped: with 7 in the Next box the note gets 7, while 8 goes to the
// profile and, through the closing UpdateData, to the box.
void CLogToolsView::AddEventNote() {
    UpdateData(TRUE);
    CRadioFrame* frame = NoteTarget();
    if (!frame) return;
    auto* note = new Note;
    note->m_time = scan_get_time(nullptr);
    note->m_flags = NOTE_FLAG_EVENT;
    note->m_name = std::string(m_event);
    note->m_eventNumber = m_nextSequence++;
    CScanApp::GetScanApp()->WriteProfileInt(kSection, "NextEventSequence", int(m_nextSequence));
    gps_fix fix{};
    // The position is taken only when the read succeeds and the fix is marked 255. Otherwise the
    // fields stay as the Note was constructed and NOTE_FLAG_POSITION stays clear, which tells such
    // a note from one taken at a real position.
    if (scan_gps_get_data(&fix) == 0 && fix.valid == 255) {
        note->m_latitude = fix.latitude;
        note->m_longitude = fix.longitude;
        note->m_altitude = fix.altitude;
        note->m_speed = fix.speed;
        note->m_course = fix.course;
        note->m_hdop = fix.hdop;
        note->m_flags |= NOTE_FLAG_POSITION;
    }
    Attach(frame, note);
    UpdateData(FALSE);
    ShowNotice("Event " + std::to_string(note->m_eventNumber) + " will go with the next hit logged.");
}

// The radio view logs. Sent to the frame, the command went to its active view first, which is
// this pane once its button has been pressed, and came back here without end.
void CLogToolsView::OnLogNow() {
    if (auto* frame = dynamic_cast<CRadioFrame*>(GetParentFrame()))
        if (CRadioView* view = frame->GetRadioView()) view->SendMessage(WM_COMMAND, IDC_LT_LOG_NOW, 0);
    Refresh();
}

// SendMessage returns after the command has been handled, so the Refresh that follows shows a
// changed setting at once instead of at the next tick.
void CLogToolsView::OnLogSettings() {
    if (CFrameWnd* frame = GetParentFrame()) frame->SendMessage(WM_COMMAND, kRadioLogSettings, 0);
    Refresh();
}

// Stores the text when the edit is left, which avoids a profile write for each key;
// OnInitialUpdate reads it back.
void CLogToolsView::OnAnnotationKillFocus() {
    UpdateData(TRUE);
    CScanApp::GetScanApp()->WriteProfileStringA(kSection, "AnnotationText",
                                                std::string(m_annotation).c_str());
}

void CLogToolsView::OnEventKillFocus() {
    UpdateData(TRUE);
    CScanApp::GetScanApp()->WriteProfileStringA(kSection, "EventText", std::string(m_event).c_str());
}

void CLogToolsView::Refresh() {
    auto* frame = dynamic_cast<CRadioFrame*>(GetParentFrame());
    // The first lamp having a window stands for DoDataExchange having attached the controls.
    // Before that there is nothing to set.
    if (!frame || !m_lamps[0].m_hWnd) return;
    const CHistLog* log = RadioFrameHistoryLog(*frame);
    CScanApp* app = CScanApp::GetScanApp();
    for (int i = 0; i < kOutputs; ++i) {
        // Without a history log an empty LogOutput stands in, so the lamps go out and the labels
        // are cleared. With a log that has not started, the lamp shows the chosen setting instead
        // of the writing.
        const LogOutput output = log ? log->m_outputs[size_t(i)] : LogOutput{};
        // Lit while the form writes: a form chosen whose file was refused is out.
        m_lamps[i].SetActive(log && (log->m_started ? log->FormWrites(i) : output.on != 0));
        m_lamps[i].SetLedCaption(output.daily ? "Daily" : "Std");
        // The full path is found through the documents folder, which is reached on the disk:
        // only when the file's name changed (settings, a new day), not on every tick.
        std::string name = log ? log->OutputName(i) : std::string();
        // m_filesShown lets the first pass through: a null log and empty names equal the members'
        // initial values and would look as if they had been shown already.
        if (m_filesShown && log == m_shownLog && name == m_shownNames[size_t(i)]) continue;
        m_shownNames[size_t(i)] = std::move(name);
        const std::string path = log ? log->OutputPath(i) : std::string();
        if (m_files[i].m_hWnd) m_files[i].SetWindowText(app->RemoveDocPath(path).c_str());
    }
    // Set after the loop, since each row compares with the log shown before. Set inside it, the
    // second row on would keep an old log's path whenever the file names happened to agree.
    m_shownLog = log;
    m_filesShown = true;
    // An edit given its own text again would lay it out anew.
    if (CWnd* sequence = GetDlgItem(IDC_LT_SEQUENCE)) {
        const std::string next = std::to_string(m_nextSequence);
        if (sequence->GetWindowText() != next) sequence->SetWindowText(next.c_str());
    }
}

// ---- The form and its icons ----

namespace {

// Two rows of entries and their buttons on the left, the four outputs' lamps and files on the
// right: the pane is a strip below the radio panel.
DialogTemplate LogToolsForm() {
    constexpr DWORD kIconButton = BS_ICON | 0x300 | 0xC00;
    DialogTemplate form{"", 0, 0, 452, 68, WS_CHILD};
    form.Add(dlg::Icon(IDD_LOG_TOOLS, IDC_LT_PICTURE, 4, 2))
        .Add(dlg::LText("Log Tools", IDC_LT_TITLE, 28, 8, 60, 8))
        .Add(dlg::LText("Event", IDC_STATIC, 4, 28, 26, 8))
        .Add(dlg::EditText(IDC_LT_EVENT, 32, 26, 120, 12, ES_AUTOHSCROLL))
        .Add(dlg::LText("Next", IDC_STATIC, 156, 28, 18, 8))
        .Add(dlg::EditText(IDC_LT_SEQUENCE, 176, 26, 28, 12, ES_NUMBER))
        .Add(dlg::PushButton("", IDC_LT_ADD_EVENT, 208, 22, 20, 20, kIconButton))
        .Add(dlg::LText("Note", IDC_STATIC, 4, 50, 26, 8))
        .Add(dlg::EditText(IDC_LT_ANNOTATION, 32, 48, 172, 12, ES_AUTOHSCROLL))
        .Add(dlg::PushButton("", IDC_LT_ADD_ANNOTATION, 208, 44, 20, 20, kIconButton))
        .Add(dlg::PushButton("", IDC_LT_LOG_NOW, 232, 22, 20, 20, kIconButton))
        .Add(dlg::PushButton("", IDC_LT_LOG_SETTINGS, 232, 44, 20, 20, kIconButton));
    for (int i = 0; i < CLogToolsView::kOutputs; ++i) {
        // The rows stand 15 units apart at 6, 21, 36 and 51. The last lamp is 10 high and ends at
        // 61, inside the form's 68.
        const int y = 6 + 15 * i;
        form.Add(dlg::Control("Std", UINT(IDC_LT_LAMP1 + i), "TiLedRectangle", 0, 260, y, 30, 10))
            .Add(dlg::LText("", UINT(IDC_LT_FILE1 + i), 294, y + 1, 154, 8));
    }
    return form;
}

} // namespace

// The form and icon ids must agree with the constructor and with the pairs in OnInitialUpdate,
// which find them by number.
void AddLogToolsResources(CResourceModule& module) {
    module.AddDialog(IDD_LOG_TOOLS, LogToolsForm());
    module.AddIcon(IDD_LOG_TOOLS, GlyphImage(Glyph::Document, QColor(30, 90, 200), 32, 32));
    module.AddIcon(IDC_LT_ADD_EVENT, GlyphImage(Glyph::Target, QColor(200, 110, 20), 32, 32));
    module.AddIcon(kIconAddAnnotation, GlyphImage(Glyph::Document, QColor(40, 140, 60), 32, 32));
    module.AddIcon(IDC_LT_LOG_NOW, GlyphImage(Glyph::Recorder, QColor(200, 40, 40), 32, 32));
}
