// The audio player window: its frame, its form and the "Current Index" tab.
#include "mfc/precompiled.h"

#include "audio/audio_player.h"

#include "audio/audio_manifest.h"

#include "dravik/mixer.h"
#include "dravik/position_time_format.h"
#include "dravik/scan_app.h"
#include "dravik/ui/object_doc.h"
#include "mfc/control_bar.h"
#include "mfc/date_time_ctrl.h"
#include "mfc/ddx.h"
#include "mfc/dialog_template.h"
#include "mfc/doc_template.h"
#include "mfc/document.h"
#include "mfc/win_app.h"
#include "shell/MainFrm.h"
#include "shell/resource.h"
#include "shell/tab_view_container.h"
#include "toolkit/dock_state.h"

#include <QString>

#include <algorithm>
#include <ctime>

namespace {

// The two date pickers share one notification path: OnNotify accepts either ID, while
// DoDataExchange treats the first as the beginning and the second as the end.
constexpr UINT kRangeBegin = 28624, kRangeEnd = 28625;
constexpr UINT kSortList = 0x6FCE, kTimeWindowList = 28623, kSpeakerList = 28549, kGroup = 28532,
               kSearch = 28094;
constexpr DWORD kTabContainerStyle = 0x50008243;
// The constructor hands this section to the recorder base, and the frame keeps its active tab
// here. The speaker is stored under "Settings" and the catalog's filters under the catalog's own
// section.
constexpr const char* kSection = "AudioPlayer";
constexpr const char* kDockState = "Audio Player Dock State";

// One row of a fixed drop-down. The code travels as the row's item data, so handlers and saved
// settings depend on the code and never on the row's position.
struct ListEntry {
    const char* text;
    int code;
};
// Rows appear in this order. "Date Range" is the one entry that OnTimeWindowChosen treats apart,
// because it also needs the two pickers.
const ListEntry kTimeWindows[] = {
    {"One Day", manifest_code::OneDay},      {"Two Days", manifest_code::TwoDays},
    {"One Week", manifest_code::OneWeek},    {"One Month", manifest_code::OneMonth},
    {"One Year", manifest_code::OneYear},    {"All Recorded", manifest_code::AllRecorded},
    {"Date Range", manifest_code::DateRange}};
const ListEntry kSorts[] = {{"Date/Time", manifest_code::SortDate},
                            {"Description", manifest_code::SortInfo},
                            {"Frequency", manifest_code::SortFrequency},
                            {"ID Code", manifest_code::SortId}};

// The buttons AudioPlayerFormTemplate lays out again. Their order here has no effect: they are
// placed left to right as they occur in the form's own control list.
constexpr UINT kTransport[] = {26018, 26003, 26005, 26006, 26007, 26001, 26002};
// The transport and mute buttons' icons in the player.
const std::pair<UINT, UINT> kPlayerIcons[] = {{26006, 28520}, {26005, 27421}, {26007, 27420}, {26018, 28517},
                                              {26001, 28516}, {26003, 28519}, {26002, 28518}};

// Empties the list first, so filling it again does not double the rows. The code is attached to
// the index AddString returns, not to i, so it stays with its text wherever the list puts the row.
void Fill(CComboBox& list, const ListEntry* entries, std::size_t count) {
    list.ResetContent();
    for (std::size_t i = 0; i < count; ++i)
        list.SetItemData(list.AddString(entries[i].text), DWORD_PTR(entries[i].code));
}

// Clears the selection before searching, so a code that no row carries, such as an unknown saved
// setting, leaves nothing selected. The handlers then see a negative index and return.
void SelectCode(CComboBox& list, int code) {
    list.SetCurSel(-1);
    for (int i = 0; i < list.GetCount(); ++i)
        if (int(list.GetItemData(i)) == code) list.SetCurSel(i);
}

// Gives local midnight of the day that holds the time: 15:30:20 becomes 00:00:00 of the same date.
// A time that cannot be converted comes back unchanged.
std::int64_t StartOfDay(std::int64_t when) {
    const std::tm* local = SafeLocalTime(std::time_t(when));
    if (!local) return when;
    std::tm day = *local;
    day.tm_hour = day.tm_min = day.tm_sec = 0;
    // With -1, mktime works out for itself whether daylight saving applies at midnight. Keeping
    // the flag of the original time would shift the result by an hour on a day when the clocks
    // change.
    day.tm_isdst = -1;
    return std::int64_t(std::mktime(&day));
}

} // namespace

// Starts from the recorder's form, so a control added or moved there shows up here too. Only the
// transport row is rebuilt, the rest is shifted down, and the catalog's controls are added below.
DialogTemplate AudioPlayerFormTemplate() {
    DialogTemplate form = AudioViewFormTemplate();
    // The transport buttons grow to hold their 32-pixel icons; what lies below moves down.
    constexpr int kTaller = 8;
    // Each button is 21 units wide with a gap of 1, so the buttons land at x = 7, 29, 51 and so
    // on.
    int transportX = 7;
    for (DialogControlTemplate& control : form.controls) {
        if (std::find(std::begin(kTransport), std::end(kTransport), control.id) != std::end(kTransport)) {
            control.x = transportX, control.y = 2, control.cx = 21, control.cy = 22;
            transportX += 22;
        } else if (control.y >= 24) {
            // The enlarged buttons end at y = 2 + 22 = 24. A control that started at 24 moves to
            // 32, while one that started at 23 or above stays beside the buttons.
            control.y += kTaller;
        }
    }
    // The height becomes 220. The date pickers, the lowest of the added controls, end at 194 + 8 +
    // 12 = 214.
    form.cy = 212 + kTaller;
    // The catalog's filters and the speaker.
    form.Add(dlg::LText("Show:", 28626, 7, 180 + kTaller, 22, 10))
        .Add(dlg::Styled(dlg::ComboBox(kTimeWindowList, 30, 178 + kTaller, 70, 90),
                         CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP))
        .Add(dlg::LText("Sort:", 28627, 106, 180 + kTaller, 20, 10))
        .Add(dlg::Styled(dlg::ComboBox(kSortList, 128, 178 + kTaller, 70, 80),
                         CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP))
        .Add(dlg::CheckBox("Group", kGroup, 204, 179 + kTaller, 34, 12))
        .Add(dlg::LText("Search:", 28628, 244, 180 + kTaller, 28, 10))
        .Add(dlg::EditText(kSearch, 274, 178 + kTaller, 90, 12))
        .Add(dlg::LText("Speaker:", 28629, 370, 180 + kTaller, 32, 10))
        .Add(dlg::Styled(dlg::ComboBox(kSpeakerList, 404, 178 + kTaller, 110, 80),
                         CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP))
        // The date range: its first and its last day.
        .Add(dlg::LText("From:", 28630, 7, 196 + kTaller, 22, 10))
        .Add(dlg::Control("", kRangeBegin, "SysDateTimePick32", WS_TABSTOP, 30, 194 + kTaller, 70, 12))
        .Add(dlg::LText("To:", 28631, 106, 196 + kTaller, 20, 10))
        .Add(dlg::Control("", kRangeEnd, "SysDateTimePick32", WS_TABSTOP, 128, 194 + kTaller, 70, 12));
    return form;
}

// ---- Current Index ----

IMPLEMENT_DYNCREATE(CAudioPlayerView, CDALView)

// ---- The player ----

IMPLEMENT_DYNCREATE(CAudioPlayer, CAudioView)

CAudioPlayer::CAudioPlayer() : CAudioView(kSection, "Audio Player", IDD) {}

// Also null while the frame is still being built, because the player's pane is created before the
// catalog's tab. Callers have to test the result.
CAudioManifest* CAudioPlayer::Manifest() const {
    auto* frame = dynamic_cast<CAudioPlayerFrame*>(GetParentFrame());
    return frame ? frame->m_pManifest : nullptr;
}

// Tab 1 is fixed by the order in which OnCreateClient adds the views: the catalog first, then the
// index. Changing that order means changing this number.
CAudioPlayerView* CAudioPlayer::CurrentIndex() const {
    auto* frame = dynamic_cast<CAudioPlayerFrame*>(GetParentFrame());
    return frame && frame->m_pTabs ? dynamic_cast<CAudioPlayerView*>(frame->m_pTabs->GetView(1)) : nullptr;
}

// Runs on every UpdateData, in both directions. The list boxes are attached only while they have
// no window, since attaching one twice is an error, and a control absent from the form is passed
// over.
void CAudioPlayer::DoDataExchange(CDataExchange* dx) {
    CAudioView::DoDataExchange(dx);
    if (!m_sortList.m_hWnd && GetDlgItem(int(kSortList))) DDX_Control(dx, int(kSortList), m_sortList);
    if (!m_timeWindowList.m_hWnd && GetDlgItem(int(kTimeWindowList)))
        DDX_Control(dx, int(kTimeWindowList), m_timeWindowList);
    if (!m_speakerList.m_hWnd && GetDlgItem(int(kSpeakerList)))
        DDX_Control(dx, int(kSpeakerList), m_speakerList);
    if (GetDlgItem(int(kGroup))) DDX_Check(dx, int(kGroup), m_bGroup);
    // The exchange works on CTime, while the members hold plain seconds. When saving, the locals
    // bring back the pickers' dates; when loading, they return the members' values unchanged.
    CTime begin(m_rangeBegin), end(m_rangeEnd);
    m_beginPicker = dynamic_cast<CDateTimeCtrl*>(GetDlgItem(int(kRangeBegin)));
    m_endPicker = dynamic_cast<CDateTimeCtrl*>(GetDlgItem(int(kRangeEnd)));
    DDX_DateTimeCtrl(dx, int(kRangeBegin), begin);
    DDX_DateTimeCtrl(dx, int(kRangeEnd), end);
    m_rangeBegin = begin.GetTime();
    m_rangeEnd = end.GetTime();
}

// The order matters here: the saved output line is in place before the base's update runs, the
// lists are filled before a saved code is looked up in them, and UpdateData(FALSE) comes last to
// show what was read.
void CAudioPlayer::OnInitialUpdate() {
    CScanApp* app = CScanApp::GetScanApp();
    m_monitorOutputLine = app->GetProfileIntA("Settings", "AudioPlayerSpeaker", AUDIO_LINE_DEFAULT_OUTPUT);
    CAudioView::OnInitialUpdate();
    // Icons are matched by button ID, and the index in kRecorderButtonIcons is also the index in
    // m_iconButtons. Both tables can therefore be ordered independently of each other.
    for (const auto& [button, icon] : kPlayerIcons)
        for (std::size_t i = 0; i < std::size(kRecorderButtonIcons); ++i)
            if (kRecorderButtonIcons[i].button == button && m_iconButtons[i].m_hWnd)
                m_iconButtons[i].SetIcon(CSize(32, 32), icon);
    // Button 26015 takes two icons, which the one-icon pairs of kPlayerIcons cannot express.
    for (std::size_t i = 0; i < std::size(kRecorderButtonIcons); ++i)
        if (kRecorderButtonIcons[i].button == 26015 && m_iconButtons[i].m_hWnd)
            m_iconButtons[i].SetIcon(CSize(32, 32), 26015, 28504);
    // The first day's calendar has a green title, the last day's a red one.
    if (m_beginPicker) m_beginPicker->SendMessage(DTM_SETMCCOLOR, MCSC_TITLEBK, 0x00C000);
    // A COLORREF keeps red in its lowest byte, so 0x0000C0 is red at 192, while the 0x00C000 of
    // the first picker is green at 192.
    if (m_endPicker) m_endPicker->SendMessage(DTM_SETMCCOLOR, MCSC_TITLEBK, 0x0000C0);
    if (m_timeWindowList.m_hWnd) Fill(m_timeWindowList, kTimeWindows, std::size(kTimeWindows));
    if (m_sortList.m_hWnd) Fill(m_sortList, kSorts, std::size(kSorts));
    if (m_speakerList.m_hWnd) {
        std::vector<MixerListEntry> outputs;
        CMixer::EnumerateOutputs(outputs, app->ConfigurationFile().c_str());
        m_speakerList.ResetContent();
        // Stays -1 until the first output with the saved line is met; later duplicates do not
        // replace it. With no outputs at all, the fallback GetCount() - 1 is -1 as well, and
        // nothing is selected.
        int chosen = -1;
        for (const MixerListEntry& output : outputs) {
            const int index = m_speakerList.AddString(output.text.c_str());
            m_speakerList.SetItemData(index, DWORD_PTR(std::intptr_t(output.data)));
            if (chosen < 0 && output.data == m_monitorOutputLine) chosen = index;
        }
        // A line that is gone falls back to the last output.
        m_speakerList.SetCurSel(chosen >= 0 ? chosen : m_speakerList.GetCount() - 1);
    }
    if (CAudioManifest* manifest = Manifest()) {
        const char* section = manifest->m_section.c_str();
        const std::int64_t now = std::int64_t(std::time(nullptr));
        m_bGroup = app->GetProfileIntA(section, "Group", 0) ? TRUE : FALSE;
        if (m_timeWindowList.m_hWnd)
            SelectCode(m_timeWindowList, app->GetProfileIntA(section, "Scope", manifest_code::OneWeek));
        if (m_sortList.m_hWnd)
            SelectCode(m_sortList, app->GetProfileIntA(section, "Sort", manifest_code::SortDate));
        // Settings hold a signed 32-bit number. Going through the unsigned type keeps times after
        // January 2038 positive: a stored -2147483648 is read as 2147483648, not as a date in
        // 1901.
        m_rangeBegin = std::uint32_t(app->GetProfileIntA(section, "TimeWindowBegin", int(now)));
        m_rangeEnd = std::uint32_t(app->GetProfileIntA(section, "TimeWindowEnd", int(now)));
        UpdateData(FALSE);
    }
}

// Takes the notifications of the controls this form adds and leaves the recorder's buttons to the
// base. The catalog may be null, in which case the command is still consumed.
BOOL CAudioPlayer::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    CAudioManifest* manifest = Manifest();
    if (id == kGroup && code == BN_CLICKED) {
        // Brings the check box's new state into m_bGroup; without it the catalog would be given
        // the previous one.
        UpdateData(TRUE);
        if (manifest) manifest->SetGroup(m_bGroup);
        return TRUE;
    }
    if (id == kSpeakerList && code == CBN_SELCHANGE) {
        OnSpeakerChosen();
        return TRUE;
    }
    if (id == kTimeWindowList && code == CBN_SELCHANGE) {
        OnTimeWindowChosen();
        return TRUE;
    }
    if (id == kSortList && code == CBN_SELCHANGE) {
        OnSortChosen();
        return TRUE;
    }
    // The search text is applied when the field loses the focus, so the catalog is not filtered
    // again on every keystroke.
    if (id == kSearch && code == EN_KILLFOCUS) {
        if (manifest) manifest->SetFilterText(GetDlgItem(int(kSearch))->GetWindowText());
        return TRUE;
    }
    return CAudioView::OnCommand(wParam, lParam);
}

// A closed calendar applies the date range as if "Date Range" were chosen.
BOOL CAudioPlayer::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->code == DTN_CLOSEUP &&
        (header->idFrom == kRangeBegin || header->idFrom == kRangeEnd)) {
        // Has to come before the call below, which reads the chosen code back from the list to
        // decide between a fixed scope and the pickers' range.
        SelectCode(m_timeWindowList, manifest_code::DateRange);
        OnTimeWindowChosen();
        if (result) *result = 0;
        return TRUE;
    }
    return CAudioView::OnNotify(wParam, lParam, result);
}

LRESULT CAudioPlayer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MANIFEST_GOTO) return OnManifestGoto(wParam, lParam);
    return CAudioView::WindowProc(message, wParam, lParam);
}

// Switches the monitor output at once, sets the recorder role again, and saves the line under the
// key OnInitialUpdate reads the next time the player opens.
void CAudioPlayer::OnSpeakerChosen() {
    const int index = m_speakerList.GetCurSel();
    if (index < 0) return;
    // The line was stored through intptr_t, and reading it back the same way preserves a negative
    // number.
    const int line = int(std::intptr_t(m_speakerList.GetItemData(index)));
    ChangeMonitorOutputLine(line);
    SetRole(AUDIO_ROLE_RECORDER);
    CScanApp::GetScanApp()->WriteProfileInt("Settings", "AudioPlayerSpeaker", line);
}

// 86399 is 24 * 3600 - 1. On a 24-hour day, a beginning and an end both at 15:00 of one date
// become 00:00:00 and 23:59:59 of that date.
std::pair<std::int64_t, std::int64_t> CAudioPlayer::WholeDays(std::int64_t begin, std::int64_t end) {
    // The end day runs to its last second, so nothing recorded late in the day is left out.
    return {StartOfDay(begin), StartOfDay(end) + 86399};
}

// A fixed scope goes to the catalog as its code alone. "Date Range" instead sends two times and
// stores them in the catalog's section, from which OnInitialUpdate restores the pickers.
void CAudioPlayer::OnTimeWindowChosen() {
    CAudioManifest* manifest = Manifest();
    const int index = m_timeWindowList.GetCurSel();
    if (!manifest || index < 0) return;
    BeginWaitCursor();
    const int code = int(m_timeWindowList.GetItemData(index));
    if (code != manifest_code::DateRange) {
        manifest->SetScope(code, 0);
    } else {
        // Fetches the dates now shown in the pickers; otherwise the range would be built from the
        // members' last values.
        UpdateData(TRUE);
        const auto [begin, end] = WholeDays(m_rangeBegin, m_rangeEnd);
        manifest->SetTimeWindow(std::int32_t(begin), std::int32_t(end), 0);
        CScanApp* app = CScanApp::GetScanApp();
        // The widened bounds are stored, not the picked times. Widening them again gives the same
        // days, so a restored range does not grow.
        app->WriteProfileInt(manifest->m_section.c_str(), "TimeWindowBegin", int(begin));
        app->WriteProfileInt(manifest->m_section.c_str(), "TimeWindowEnd", int(end));
    }
    EndWaitCursor();
}

// Passes on the row's code rather than its index, and does nothing without a catalog or a
// selection.
void CAudioPlayer::OnSortChosen() {
    CAudioManifest* manifest = Manifest();
    const int index = m_sortList.GetCurSel();
    if (!manifest || index < 0) return;
    BeginWaitCursor();
    manifest->SetSort(int(m_sortList.GetItemData(index)), 0);
    EndWaitCursor();
}

// The catalog's choice: the player opens that file when it has another and goes to the
// segment; a call that does not match the catalog's selection is ignored.
LRESULT CAudioPlayer::OnManifestGoto(WPARAM number, LPARAM position) {
    // The message carries only the segment's number and offset; the path is taken from the
    // catalog's selection. Both values must agree with that selection, or the path could belong to
    // another choice.
    CAudioManifest* manifest = Manifest();
    if (!manifest || manifest->m_selection.number != DWORD(number) ||
        manifest->m_selection.offset != DWORD(position))
        return 0;
    BeginWaitCursor();
    const std::string& path = manifest->m_selection.path;
    CAudioPlayerView* index = CurrentIndex();
    // Paths are compared without regard to case, as Windows file names are. If the chosen file is
    // already open, it is kept and only the segment changes.
    if (!File()->IsOpen() ||
        QString::fromStdString(File()->Path()).compare(QString::fromStdString(path), Qt::CaseInsensitive) !=
            0) {
        // Remembered before the reset and set again once the new file is in place, so a change of
        // file does not change the player's role.
        const BYTE role = m_role;
        Reset();
        SetFile(path);
        SetRole(role);
        // A file that would not open ends the call here, with the wait cursor taken back. The
        // mode, the index tab and the position are then left alone.
        if (!File()->IsOpen()) {
            EndWaitCursor();
            return 0;
        }
        if (m_mode != AUDIO_MODE_PLAY) SetMode(AUDIO_MODE_PLAY);
        if (index) index->LoadFile(File());
    }
    OnGotoSegment(DWORD(position), BYTE(255));
    // Segment numbers start at 1 and grid rows at 0, so segment 1 is row 0. Number 0 has no row
    // and moves nothing.
    if (index && number > 0) index->m_grid.GotoRow(long(number) - 1);
    EndWaitCursor();
    return 0;
}

// Replaces the recorder's: a file given up is let go, and every event goes on to the catalog.
void CAudioPlayer::UpdateSegment(const std::string& path, const wlseg* header, DWORD value) {
    // A null header means the file is given up. Only the file open here is closed for it; the same
    // event for another path just passes through to the catalog.
    if (header == nullptr && File()->IsOpen() &&
        QString::fromStdString(File()->Path()).compare(QString::fromStdString(path), Qt::CaseInsensitive) ==
            0) {
        const BYTE role = m_role;
        Reset();
        SetFile("");
        SetRole(role);
    }
    // The main frame's player window is asked first, and the frame around this view serves when
    // there is none. With neither, or with no catalog in it, the event stops here.
    auto* main = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    auto* frame = main ? dynamic_cast<CAudioPlayerFrame*>(main->audioPlayerFrame) : nullptr;
    if (!frame) frame = dynamic_cast<CAudioPlayerFrame*>(GetParentFrame());
    if (frame && frame->m_pManifest) frame->m_pManifest->OnSegmentUpdate(path, header, int(value));
}

// ---- The frame ----

IMPLEMENT_DYNCREATE(CAudioPlayerFrame, CGenericFrame)

BEGIN_MESSAGE_MAP(CAudioPlayerFrame, CGenericFrame)
ON_WM_DESTROY()
END_MESSAGE_MAP()

BOOL CAudioPlayerFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* context) {
    if (!m_splitter.CreateStatic(this, 2, 1, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST)) return FALSE;
    EnableDocking(CBRS_ALIGN_ANY);
    if (!m_splitter.CreateView(0, 0, RUNTIME_CLASS(CAudioPlayer), CSize(100, 100), context)) return FALSE;
    m_pPlayer = dynamic_cast<CAudioPlayer*>(m_splitter.GetPane(0, 0));
    if (!m_pPlayer) return FALSE;
    m_pPlayer->SetRole(AUDIO_ROLE_RECORDER);
    m_pPlayer->DSPRole(1);
    m_pPlayer->SetMode(AUDIO_MODE_PLAY);

    m_pTabs = new CTabViewContainer;
    // The splitter finds its panes by control ID, so the tab container has to be its child and
    // carry the ID of row 1, column 0.
    if (!m_pTabs->Create(nullptr, "", kTabContainerStyle, CRect(0, 0, 0, 0), &m_splitter,
                         UINT(m_splitter.IdFromRowCol(1, 0)), context))
        return FALSE;
    // A catalog that cannot be created is tolerated: m_pManifest stays null, and the player's
    // methods check for that. The index tab below is required.
    if (m_pTabs->CreateView(RUNTIME_CLASS(CAudioManifest), context, "Audio Manifest", -1)) {
        m_pManifest = dynamic_cast<CAudioManifest*>(m_pTabs->GetView(0));
        if (m_pManifest) m_pManifest->m_pPlayer = m_pPlayer;
    }
    if (!m_pTabs->CreateView(RUNTIME_CLASS(CAudioPlayerView), context, "Current Index", -1)) return FALSE;
    auto* index = dynamic_cast<CAudioPlayerView*>(m_pTabs->GetView(1));
    if (!index) return FALSE;
    index->Bind(m_pPlayer, m_pTabs);

    const int active = CScanApp::GetScanApp()->GetProfileIntA(kSection, "ActiveView", 0);
    // The saved tab is used only if it exists: with two tabs, a stored 5 or -1 opens tab 0.
    m_pTabs->SetActiveIndex(active >= 0 && active < m_pTabs->GetViewCount() ? active : 0);

    // A layout saved for bars the frame no longer has is forgotten.
    if (!LoadDockState(*this, kDockState)) {
        ClearDockState(kDockState);
        LoadDockState(*this, kDockState);
    }
    if (context && context->m_pCurrentDoc) context->m_pCurrentDoc->SetTitle("Audio Player");
    // The whole form shows above the tabs.
    m_splitter.SetRowInfo(0, std::max(int(m_pPlayer->GetTotalSize().cy), 100), 100);
    m_splitter.RecalcLayout();
    return TRUE;
}

// Stops the player and reads the active tab and the bar layout while the child windows still
// exist. The base handler comes last.
void CAudioPlayerFrame::OnDestroy() {
    if (m_pPlayer) {
        m_pPlayer->Reset();
        m_pPlayer->Disable();
    }
    if (m_pTabs) CScanApp::GetScanApp()->WriteProfileInt(kSection, "ActiveView", m_pTabs->GetActiveIndex());
    SaveDockState(*this, kDockState);
    CGenericFrame::OnDestroy();
}

// Returns a new template on each call. The view class named here is not what fills the window: the
// frame's OnCreateClient creates its panes from classes of its own.
CMultiDocTemplate* CreateAudioPlayerTemplate() {
    return new CMultiDocTemplate(ID_AUDIO_PLAYER, RUNTIME_CLASS(CGenericDoc),
                                 RUNTIME_CLASS(CAudioPlayerFrame), RUNTIME_CLASS(CAudioView));
}
