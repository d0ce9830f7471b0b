// The DMA trunk-tracker view: its maps, controls, initial update and keys. The keys never send
// scanner text: each becomes a pass-through engine command that the GSS driver turns into the
// scanner's key presses or programming commands.
#include "mfc/precompiled.h"

#include "trunking/trunk_tracker_dma_view.h"

#include "radio/RadioFrame.h"
#include "radio/radio_panes.h"
#include "shell/Veltrim.h"
#include "shell/audio_rec.h"
#include "shell/rig.h"

#include "dravik/profile_objects.h"
#include "dravik/scan_app.h"
#include "dravik/ui/scan_colors.h"
#include "mfc/ddx.h"
#include "mfc/document.h"
#include "mfc/refusal.h"
#include "win/dialogs.h"

// Lets the framework create the view from its class at run time. That goes through the default
// constructor, which passes the standard form's id to the one taking a form id.
IMPLEMENT_DYNCREATE(CTrunkTrackerDMAView, CRadioView)

BEGIN_MESSAGE_MAP(CTrunkTrackerDMAView, CRadioView)
ON_WM_TIMER()
ON_COMMAND(IDC_DMA_SELECT_SCAN_LIST, OnSelectScanListKey)
ON_COMMAND(IDC_DMA_MINI_STATUS, OnMiniStatusKey)
ON_COMMAND(IDC_DMA_WEATHER, OnWeather)
ON_COMMAND(IDC_DMA_HOLD_OBJECT, OnHoldObject)
ON_COMMAND(IDC_DMA_SCAN, OnScan)
ON_COMMAND(IDC_DMA_HOLD, OnHold)
ON_COMMAND(IDC_DMA_LOCKOUT, OnToggleLockout)
ON_COMMAND(IDC_DMA_KEY_SEQ_9, OnKeySeq9)
ON_COMMAND(IDC_DMA_MENU_SEQ_2, OnMenuSeq2)
ON_COMMAND(IDC_DMA_SERVICE_SEARCH, OnServiceSearch)
ON_COMMAND(IDC_DMA_CLOSE_CALL, OnCloseCall)
ON_COMMAND(IDC_DMA_KEY_SEQ_27, OnKeySeq27)
ON_COMMAND(IDC_DMA_STEP_UP, OnStepUp)
ON_COMMAND(IDC_DMA_STEP_DOWN, OnStepDown)
ON_NOTIFY_EX(TTN_NEEDTEXTA, 0, OnToolTipNotify)
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CTrunkTrackerDMAView, CRadioView)
ON_EVENT(CTrunkTrackerDMAView, IDC_DMA_QUICK_KEYS, led_matrix::kEventCellClick, OnQuickKeyClick,
         VTS_I4 VTS_I4)
END_EVENTSINK_MAP()

namespace {
constexpr COLORREF kSilver = 0xC0C0C0;
constexpr COLORREF kTrunkTrackerDmaViewGreen = 0x00FF00;
} // namespace

// ---- Construction ----

CTrunkTrackerDMAView::CTrunkTrackerDMAView() : CTrunkTrackerDMAView(IDD_TRUNK_TRACKER_DMA_VIEW) {}

CTrunkTrackerDMAView::CTrunkTrackerDMAView(UINT formId) : CRadioView(formId) {
    // With another application class no font is created, which is why OnInitialUpdate asks
    // IsCreated() before handing it to a button.
    if (auto* app = dynamic_cast<CVeltrimApp*>(AfxGetApp())) {
        LOGFONTA font{};
        app->GetDefaultLogFont(&font);
        font.lfWeight = FW_BOLD;
        // A negative height asks for the character height, without the font's internal leading.
        font.lfHeight = -11;
        m_boldFont.CreateFontIndirect(&font);
    }
}

CTrunkTrackerDMAView::~CTrunkTrackerDMAView() = default;

// ---- Controls ----

bool CTrunkTrackerDMAView::Bind(CDataExchange* dx, UINT id, CWnd& control, bool always) {
    // Data exchange can run more than once in a view's life; a control that already has its window
    // must not be attached a second time.
    if (control.m_hWnd) return true;
    // A control the form does not have is passed over and its member stays without a window. This
    // is why the rest of the class tests m_hWnd before using a control. With always set, the check
    // is left out.
    if (!always && (!dx->m_pDlgWnd || !dx->m_pDlgWnd->GetDlgItem(int(id)))) return false;
    DDX_Control(dx, int(id), control);
    return control.m_hWnd != 0;
}

void CTrunkTrackerDMAView::DoDataExchange(CDataExchange* dx) {
    // The base view's own controls are exchanged first, then the ones this view adds.
    CRadioView::DoDataExchange(dx);
    Bind(dx, IDC_DMA_SIGNAL_METER, m_signalMeter);
    // The five text labels are bound with always set, so they are not optional as the buttons and
    // lamps are.
    for (const auto& [id, label] : {std::pair<UINT, CiLabelX*>{IDC_DMA_LINE1, &m_displayLine1},
                                    {IDC_DMA_LINE2, &m_displayLine2},
                                    {IDC_DMA_LINE3, &m_displayLine3},
                                    {IDC_DMA_STATUS_LINE, &m_statusLine},
                                    {IDC_DMA_ID_DISPLAY, &m_idDisplay}})
        Bind(dx, id, *label, true);
    // Every button goes through the lenient form of Bind. A new one needs an entry here, one in
    // the icon table of OnInitialUpdate and a line in the message map.
    const std::pair<UINT, CXTPButton*> buttons[] = {{IDC_DMA_HOLD_OBJECT, &m_holdObjectButton},
                                                    {IDC_DMA_STEP_UP, &m_stepUpButton},
                                                    {IDC_DMA_STEP_DOWN, &m_stepDownButton},
                                                    {IDC_DMA_KEY_SEQ_9, &m_keySeq9Button},
                                                    {IDC_DMA_BUTTON_28894, &m_button28894},
                                                    {IDC_DMA_BUTTON_28895, &m_button28895},
                                                    {IDC_DMA_CLOSE_CALL, &m_closeCallButton},
                                                    {IDC_DMA_KEY_SEQ_27, &m_keySeq27Button},
                                                    {IDC_DMA_WEATHER, &m_weatherButton},
                                                    {IDC_DMA_MINI_STATUS, &m_miniStatusButton},
                                                    {IDC_DMA_HOLD, &m_holdButton},
                                                    {IDC_DMA_SERVICE_SEARCH, &m_serviceSearchButton},
                                                    {IDC_DMA_LOCKOUT, &m_lockoutButton},
                                                    {IDC_DMA_SCAN, &m_scanButton},
                                                    {IDC_DMA_MENU_SEQ_2, &m_menuSeq2Button},
                                                    {IDC_DMA_SELECT_SCAN_LIST, &m_selectScanListButton}};
    for (const auto& [id, button] : buttons)
        Bind(dx, id, *button);
    Bind(dx, IDC_DMA_QUICK_KEYS, m_quickKeyMatrix);
    // A lamp missing from this table never gets a window, and SetLed then ignores it without a
    // word.
    const std::pair<UINT, CiLedRectangleX*> leds[] = {{IDC_DMA_LED_29331, &m_led29331},
                                                      {IDC_DMA_EDACS_LED, &m_edacsLed},
                                                      {IDC_DMA_LTR_LED, &m_ltrLed},
                                                      {IDC_DMA_DCS_LED, &m_dcsLed},
                                                      {IDC_DMA_CTCSS_LED, &m_ctcssLed},
                                                      {IDC_DMA_TYPE1_LED, &m_motorolaType1Led},
                                                      {IDC_DMA_TYPE2_LED, &m_motorolaType2Led},
                                                      {IDC_DMA_SCAN_MODE_LED, &m_scanModeLed},
                                                      {IDC_DMA_FLAG28_LED, &m_flag28Led},
                                                      {IDC_DMA_ID_FLAG0_LED, &m_idFlag0Led},
                                                      {IDC_DMA_PAUSED_LED, &m_pausedLed},
                                                      {IDC_DMA_BATTERY_LED, &m_batteryLed},
                                                      {IDC_DMA_ATTENUATOR_LED, &m_attenuatorLed},
                                                      {IDC_DMA_CLOSE_CALL_LED, &m_closeCallLed},
                                                      {IDC_DMA_FLAG25_LED, &m_flag25Led},
                                                      {IDC_DMA_MODULATION_LED, &m_modulationLed},
                                                      {IDC_DMA_FLAG21_LED, &m_flag21Led},
                                                      {IDC_DMA_FLAG22_LED, &m_flag22Led},
                                                      {IDC_DMA_FLAG30_LED, &m_flag30Led},
                                                      {IDC_DMA_FLAG31_LED, &m_flag31Led},
                                                      {IDC_DMA_FLAG17_LED, &m_flag17Led}};
    for (const auto& [id, led] : leds)
        Bind(dx, id, *led);
}

// ---- Helpers ----

void CTrunkTrackerDMAView::SetLed(CiLedRectangleX& led, bool on) {
    // The single place that guards against a missing lamp, so callers can switch lamps without
    // asking whether the form has them.
    if (led.m_hWnd) led.SetActive(on ? TRUE : FALSE);
}

int CTrunkTrackerDMAView::ProfileInt(const char* key, int fallback) const {
    if (!rig) return fallback;
    // Settings are filed under the rig's name, so each rig keeps its own. A renamed rig starts
    // again from the fallback values.
    return int(CScanApp::GetScanApp()->GetProfileIntA(rig->name.c_str(), key, fallback));
}

void CTrunkTrackerDMAView::WriteProfileInt(const char* key, int value) const {
    if (rig) CScanApp::GetScanApp()->WriteProfileInt(rig->name.c_str(), key, value);
}

void CTrunkTrackerDMAView::RecorderReturn() {
    // Working a key means that the user wants the live scanner again, so a recorder that is
    // playing is put back to recording. In any other mode it is left alone.
    if (m_audioLog && m_audioLog->m_mode == AUDIO_MODE_PLAY) m_audioLog->SetMode(AUDIO_MODE_RECORD);
}

void CTrunkTrackerDMAView::ResumeIfManual() {
    // Has an effect only while a VFO is tuned by hand; otherwise scanning is not disturbed.
    if (m_vfoMode && frame) frame->OnResumeScanning();
}

void CTrunkTrackerDMAView::MarkModified() {
    if (CDocument* document = GetDocument()) document->SetModifiedFlag(TRUE);
}

void CTrunkTrackerDMAView::SendKey(BYTE code, uint16_t index) {
    if (!rig) return;
    // The block starts zeroed, so the fields not set here reach the driver as zero and not as
    // stray stack contents.
    engine_command_block block{};
    block.op = ECMD_DEVICE_PASSTHROUGH;
    // The operation is the same for each key; the code in arg tells which key it is, and index
    // carries a key's extra number, such as the service search category.
    block.arg = code;
    block.index = index;
    rig->EngineCommand(&block);
}

CDmaProfilePane* CTrunkTrackerDMAView::DmaScanList() const {
    // GetParentFrame is not const, hence the cast. The frame remembered by the view is used when
    // the parent is not a radio frame.
    auto* radioFrame = dynamic_cast<CRadioFrame*>(const_cast<CTrunkTrackerDMAView*>(this)->GetParentFrame());
    if (!radioFrame) radioFrame = frame;
    return radioFrame ? radioFrame->DmaProfileRole() : nullptr;
}

DRMBase* CTrunkTrackerDMAView::FindCurrentProfileObject(std::string system, std::string site,
                                                        std::string group) {
    CDmaProfilePane* list = DmaScanList();
    // The list takes the names in the reverse order: group, site, system. All three are strings,
    // so a mix-up would compile and simply find nothing, or the wrong object.
    return list ? list->FindProfileObject(group, site, system) : nullptr;
}

void CTrunkTrackerDMAView::RefuseWithoutProfileObject(const char* command) {
    const CDmaProfilePane* list = DmaScanList();
    // Tells a missing profile, or no profile pane at all, from a loaded profile that lacks the
    // current channel, because the user's remedy differs.
    const char* why = list && list->Profile() ? "the current channel is not in the DMA profile"
                                              : "no DMA profile is loaded";
    ShowRefusal(std::string(command) + " refused: " + why);
}

// ---- Initial update ----

void CTrunkTrackerDMAView::OnInitialUpdate() {
    CRadioView::OnInitialUpdate();
    // Kept for RecorderReturn and UpdateAudioState; it stays null without a rig, and both test for
    // that.
    m_audioLog = rig ? rig->GetAudioLog() : nullptr;
    // Frequencies always in MHz with six decimals.
    m_hfInMHz = 0xFF;

    const COLORREF panel = ScanColor(scan_color::kDigitBackground);
    const auto colour = [panel](CiLedRectangleX& led) {
        // Lamps that the form lacks have no window and cannot take a colour.
        if (!led.m_hWnd) return;
        led.SetColorProperty(led_rectangle::kColor, panel);
        led.SetColorProperty(led_rectangle::kInactiveColor, kSilver);
    };
    for (CiLedRectangleX* led :
         {&m_led29331,         &m_edacsLed,         &m_ltrLed,        &m_dcsLed,       &m_ctcssLed,
          &m_motorolaType1Led, &m_motorolaType2Led, &m_scanModeLed,   &m_flag28Led,    &m_idFlag0Led,
          &m_pausedLed,        &m_batteryLed,       &m_attenuatorLed, &m_closeCallLed, &m_flag25Led,
          &m_modulationLed,    &m_flag21Led,        &m_flag22Led,     &m_flag30Led,    &m_flag31Led,
          &m_flag17Led})
        colour(*led);
    // The six status lamps and the live lamp are not bound in this class, but they get the same
    // colours so that the panel looks uniform.
    for (std::size_t i = 0; i < 6; ++i)
        colour(m_statusLamps[i]);
    colour(m_liveLamp);
    // Lit once here; UpdateStatusDisplay afterwards changes only its colour and caption.
    SetLed(m_batteryLed, true);

    // Ties each button to the number of its icon resource. Both the scan list button and another
    // use 27767.
    const std::pair<CXTPButton*, UINT> icons[] = {
        {&m_holdObjectButton, 27553},    {&m_stepUpButton, 28543},   {&m_stepDownButton, 28544},
        {&m_keySeq9Button, 28470},       {&m_button28894, 27767},    {&m_button28895, 28895},
        {&m_closeCallButton, 29329},     {&m_keySeq27Button, 29330}, {&m_weatherButton, 27450},
        {&m_miniStatusButton, 27169},    {&m_holdButton, 27421},     {&m_serviceSearchButton, 28499},
        {&m_lockoutButton, 28498},       {&m_scanButton, 27350},     {&m_menuSeq2Button, 28053},
        {&m_selectScanListButton, 27767}};
    for (const auto& [button, icon] : icons) {
        if (!button->m_hWnd) continue;
        button->SetIcon(CSize(32, 32), icon);
        button->SetXButtonStyle(0x1020);
        button->SetBorderGap(4);
        if (m_boldFont.IsCreated()) button->SetFont(&m_boldFont);
        // The text is asked for when the tip is about to appear; that request arrives as
        // TTN_NEEDTEXT at OnToolTipNotify.
        ToolTips().AddTool(button, LPSTR_TEXTCALLBACK);
    }

    if (m_quickKeyMatrix.m_hWnd) {
        // Ten by ten must match the ten words per table in UpdateStatusDisplay and the bounds in
        // OnQuickKeyClick.
        m_quickKeyMatrix.SetRowCount(10);
        m_quickKeyMatrix.SetColumnCount(10);
        m_quickKeyMatrix.SetColor(kTrunkTrackerDmaViewGreen);
        m_quickKeyMatrix.SetColorProperty(led_matrix::kInactiveColor, 0);
    }
    for (CiLabelX* line : {&m_displayLine1, &m_displayLine2, &m_displayLine3, &m_statusLine, &m_idDisplay}) {
        if (!line->m_hWnd) continue;
        line->SetFontColor(ScanColor(scan_color::kDigits));
        line->SetColorProperty(label::kBackgroundColor, panel);
    }
    // Shown at once, so the user need not wait for the first timer tick to learn that a profile is
    // missing.
    ShowProfileNotice();
}

void CTrunkTrackerDMAView::OnTimer(UINT_PTR id) {
    CRadioView::OnTimer(id);
    // Repeated on each tick, so the notice comes and goes as a profile is closed or loaded,
    // without either having to tell the view.
    ShowProfileNotice();
}

void CTrunkTrackerDMAView::ShowProfileNotice() {
    // A closing window has let its panes go already.
    if (!frame || frame->m_closing) return;
    CDmaProfilePane* list = DmaScanList();
    // Without a profile pane there is nothing to load a profile into, so that does not count as
    // missing.
    const bool missing = list != nullptr && list->Profile() == nullptr;
    // With a profile loaded and no notice showing, the lines belong to the scanner's names, and
    // clearing them on each tick would wipe those out.
    if (!missing && m_profileNotice == 0) return;
    const char* const notice[] = {"No DMA profile is loaded.", "To load one, press List",
                                  "or choose Select Scan List."};
    CiLabelX* const lines[] = {&m_displayLine1, &m_displayLine2, &m_displayLine3};
    // While the profile is missing, the notice is written again on each call, since a status
    // report may have replaced it. On the first call after a profile is loaded, the lines are
    // blanked once.
    for (std::size_t i = 0; i < 3; ++i)
        if (lines[i]->m_hWnd) lines[i]->SetCaption(missing ? notice[i] : "");
    m_profileNotice = missing ? 255 : 0;
}

BOOL CTrunkTrackerDMAView::OnToolTipNotify(UINT id, NMHDR* header, LRESULT* result) {
    return CRadioView::OnToolTipNotify(id, header, result);
}

// ---- Operations that behave differently here ----

void CTrunkTrackerDMAView::AppendDecoderText(const scan_dtmf_record*) {}

void CTrunkTrackerDMAView::SetVfoHold(int vfo, BYTE hold) {
    CRadioView::SetVfoHold(vfo, hold);
    RecorderReturn();
}

int CTrunkTrackerDMAView::CompareSettings(const scan_vfo_record*, const scan_vfo_record*) {
    // The answer is 0 whatever the two records hold, so comparing settings never finds a
    // difference in this view.
    return 0;
}

// ---- Keys ----

void CTrunkTrackerDMAView::OnSelectScanListKey() {
    if (frame) frame->OnSelectScanList();
}

void CTrunkTrackerDMAView::OnMiniStatusKey() {
    if (frame) frame->OnMiniStatusDisplay();
}

void CTrunkTrackerDMAView::OnScan() {
    // Here the key goes out before manual tuning is left. OnWeather, OnMenuSeq2 and
    // OnServiceSearch do it the other way round, so the order is not interchangeable by habit.
    SendKey(DMA_KEY_SCAN);
    ResumeIfManual();
    RecorderReturn();
}

void CTrunkTrackerDMAView::OnHold() {
    // Unlike Scan, Hold does not leave manual tuning.
    SendKey(DMA_KEY_HOLD);
    RecorderReturn();
}

void CTrunkTrackerDMAView::OnWeather() {
    // Manual tuning ends first, so that resuming the scan does not follow, and perhaps undo, what
    // the key has started.
    ResumeIfManual();
    SendKey(DMA_KEY_WEATHER);
    RecorderReturn();
}

void CTrunkTrackerDMAView::OnMenuSeq2() {
    ResumeIfManual();
    SendKey(DMA_KEY_MENU_2);
    RecorderReturn();
}

void CTrunkTrackerDMAView::OnKeySeq9() {
    SendKey(DMA_KEY_SEQ_9);
    RecorderReturn();
}

void CTrunkTrackerDMAView::OnCloseCall() {
    SendKey(DMA_KEY_CLOSE_CALL);
    RecorderReturn();
}

void CTrunkTrackerDMAView::OnKeySeq27() {
    SendKey(DMA_KEY_SEQ_27);
    RecorderReturn();
}

void CTrunkTrackerDMAView::OnStepUp() {
    SendKey(DMA_KEY_UP);
    RecorderReturn();
    // Stepping also marks the document as changed, which Scan and Hold do not.
    MarkModified();
}

void CTrunkTrackerDMAView::OnStepDown() {
    SendKey(DMA_KEY_DOWN);
    RecorderReturn();
    MarkModified();
}

void CTrunkTrackerDMAView::OnServiceSearch() {
    // The dialog is built from rig->radio, so the test must come first; the check inside SendKey
    // would be too late.
    if (!rig) return;
    CDMAServiceSelect dialog(rig->radio, this);
    dialog.m_category = ProfileInt("ServiceSearch", 1);
    // Cancelling sends nothing, leaves manual tuning as it is and keeps the stored category.
    if (dialog.DoModal() != IDOK) return;
    ResumeIfManual();
    // A category outside the buttons still names one the scanner has.
    const int category = dialog.m_category < 0 ? 0 : dialog.m_category;
    // The remainder keeps the index within 0 to 14: 14 stays 14, 15 becomes 0 and 16 becomes 1. A
    // negative choice has already become 0, as the remainder of a negative number would not be a
    // usable index.
    SendKey(DMA_KEY_SERVICE_SEARCH, uint16_t(category % 15));
    RecorderReturn();
    // Stores the choice as the dialog gave it, before it was brought into range, so that the
    // dialog opens with the same value next time.
    WriteProfileInt("ServiceSearch", dialog.m_category);
}

void CTrunkTrackerDMAView::OnHoldObject() {
    // Uses the names last stored by UpdateStatusDisplay or LogStatusToRecorder, so the key acts on
    // the channel last reported, which may already have ended.
    DRMBase* object = FindCurrentProfileObject(m_systemName.c_str(), m_siteName.c_str(), m_groupName.c_str());
    if (!object) {
        RefuseWithoutProfileObject("Hold");
        return;
    }
    // The list needs no null test here: an object can only have been found through it.
    DmaScanList()->ToggleAttenuator(object);
}

void CTrunkTrackerDMAView::OnToggleLockout() {
    // Found by the same stored names as in OnHoldObject. The change is made through the profile
    // list; no key is sent from here.
    DRMBase* object = FindCurrentProfileObject(m_systemName.c_str(), m_siteName.c_str(), m_groupName.c_str());
    if (!object) {
        RefuseWithoutProfileObject("Lock-out");
        return;
    }
    DmaScanList()->ToggleLockout(object);
}

void CTrunkTrackerDMAView::OnQuickKeyClick(long row, long column) {
    // A click outside the 10 x 10 keys names no key.
    if (row < 0 || row >= 10 || column < 0 || column >= 10) return;
    // The bit matches the drawing in UpdateStatusDisplay: column 0 is bit 0, although its key is
    // numbered as the last of the row on screen only in the drawing order.
    const uint16_t mask = uint16_t(1u << column);
    // A blank cell stands for a key the scanner did not report, so clicking it does nothing.
    if (!(m_quickKeyPresent[std::size_t(row)] & mask) || !rig) return;
    engine_command_block block{};
    block.op = kDmaQuickKeyOp;
    // Carries the state wanted, not the present one: a key that is on sends 0 and one that is off
    // sends 1.
    block.arg = (m_quickKeyOn[std::size_t(row)] & mask) ? 0 : 1;
    // Row 3, column 7 gives 37, the same number as the cell's caption.
    block.index = uint16_t(row * 10 + column);
    // The stored on and present words are not changed here. The cell takes its new colour when the
    // scanner's next report shows the change.
    rig->EngineCommand(&block);
    RecorderReturn();
    MarkModified();
}
