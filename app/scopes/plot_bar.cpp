/*
 * Runs the controls above a sweep plot: each edit, button or knob turn becomes a change to the
 * sweep record that the plot view owns, or a call to the subclass. A changed band, edge or step is
 * written to that record first and Restart follows, because the new sweep is made from the record.
 * The squelch takes another path, straight to the rig through ApplySquelchKnob. The plot pointer
 * is set by the frame after both panes exist, so the handlers test it before use.
 */
#include "mfc/precompiled.h"

#include "scopes/plot_bar.h"

#include "dravik/band_select.h"
#include "dravik/frequency_format.h"
#include "dravik/radio.h"
#include "dravik/sub_string.h"
#include "dravik/ui/object_doc.h"
#include "mfc/ddx.h"
#include "mfc/dialog_template.h"
#include "mfc/refusal.h"
#include "scopes/RFAnalyzer.h"
#include "scopes/plot_view.h"
#include "shell/rig.h"

#include <memory>

// The edits take effect when they lose the focus, not at each keystroke, so a half-typed frequency
// never starts a sweep. Choosing an attenuator shares the Erase handler, as both need a restart.
IMPLEMENT_DYNAMIC(CPlotBar, CEnhancedFormView)

BEGIN_MESSAGE_MAP(CPlotBar, CEnhancedFormView)
ON_COMMAND(ID_ANALYZER_START, OnResume)
ON_COMMAND(ID_ANALYZER_PAUSE, OnPause)
ON_COMMAND(ID_ANALYZER_ERASE, OnErase)
ON_CBN_SELCHANGE(kAttenuatorList, OnErase)
ON_COMMAND(ID_SELECT_BAND, OnSelectBand)
ON_EN_KILLFOCUS(kStartEdit, OnStartChanged)
ON_EN_KILLFOCUS(kStopEdit, OnStopChanged)
ON_EN_KILLFOCUS(kStepEdit, OnStepChanged)
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CPlotBar, CEnhancedFormView)
ON_EVENT(CPlotBar, kSquelchKnob, knob::kEventPositionChangeUser, OnSquelchTurned, VTS_NONE)
ON_EVENT(CPlotBar, kSquelchKnob, knob::kEventMouseUp, OnSquelchReleased, VTS_I2 VTS_I2 VTS_I4 VTS_I4)
ON_EVENT(CPlotBar, kSquelchKnob, knob::kEventReset, OnSquelchReset, VTS_NONE)
END_EVENTSINK_MAP()

namespace {

// A null window reads as empty text, so callers can pass GetDlgItem's result on without a test.
std::string PlotBarWindowText(CWnd* window) {
    CString text;
    if (window) window->GetWindowText(text);
    return text.c_str();
}

} // namespace

CPlotBar::CPlotBar(UINT templateId) : CEnhancedFormView(templateId) {}

BOOL CPlotBar::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                      UINT id, CCreateContext* context) {
    if (!CEnhancedFormView::Create(className, windowName, style, rect, parent, id, context)) return FALSE;
    // The view writes to the controls from its first showing on, which may come before ours.
    CDataExchange dx(this, FALSE);
    DoDataExchange(&dx);
    return TRUE;
}

// May run more than once, since Create already calls it. Binding skips a control that has its
// window and one the form does not contain, so a repeated run changes nothing.
void CPlotBar::DoDataExchange(CDataExchange* dx) {
    CEnhancedFormView::DoDataExchange(dx);
    const auto bind = [&](UINT id, CWnd& control) {
        if (!control.m_hWnd && GetDlgItem(int(id))) DDX_Control(dx, int(id), control);
    };
    bind(kAttenuatorList, m_attenuatorList);
    bind(kSquelchKnob, m_squelch);
    bind(kRigTitleLabel, m_rigTitle);
}

// The order of the names matters: the list index is compared with nothing else, and the plot's
// layout selects by the record's attenuation value. A radio without names leaves the list empty,
// and then it is hidden.
void CPlotBar::FillAttenuators(const Radio& radio, int selected, bool destroyCaption) {
    if (!m_attenuatorList.m_hWnd) return;
    m_attenuatorList.ResetContent();
    const int count = SubStringCount(radio.attenuators);
    for (int i = 0; i < count; ++i)
        m_attenuatorList.AddString(SubString(radio.attenuators, i).c_str());
    m_attenuatorList.SetCurSel(selected);
    if (count != 0) return;
    m_attenuatorList.ShowWindow(SW_HIDE);
    if (CWnd* caption = GetDlgItem(int(kAttenuatorCaption))) {
        if (destroyCaption)
            caption->DestroyWindow();
        else
            caption->SetWindowText("");
    }
}

// Once the knob is destroyed its window handle is gone, which is what the other squelch methods
// test before they use it. The range is set before the position, so that the default is placed
// within the radio's own limits.
void CPlotBar::PrepareSquelchKnob(const Radio& radio) {
    if (!m_squelch.m_hWnd) return;
    if (!(radio.controls & RADIO_CONTROL_SQUELCH)) {
        m_squelch.DestroyWindow();
        if (CWnd* caption = GetDlgItem(int(kSquelchCaption))) caption->DestroyWindow();
        return;
    }
    m_squelch.SetPositionMin(radio.receiverControls[CONTROL_SQUELCH].minimum);
    m_squelch.SetPositionMax(radio.receiverControls[CONTROL_SQUELCH].maximum);
    m_squelch.SetPositionNoEvent(radio.squelchDefault);
}

void CPlotBar::ShowRigTitle() {
    Rig* rig = m_pPlotView ? m_pPlotView->m_pRig : nullptr;
    if (!rig || !m_rigTitle.m_hWnd) return;
    // The caller owns the string GetTitle returns; the unique_ptr frees it.
    std::unique_ptr<std::string> title(rig->GetTitle());
    m_rigTitle.SetWindowText(title->c_str());
}

void CPlotBar::OnResume() {
    Resume();
}

void CPlotBar::OnPause() {
    Pause();
}

void CPlotBar::OnErase() {
    Restart();
}

void CPlotBar::OnSelectBand() {
    if (!m_pPlotView) return;
    // The dialog works on a copy, so a cancelled choice leaves the sweep record untouched. Of a
    // confirmed one only the two edges and the step are taken over; mode, filter and attenuation
    // stay as they were.
    scan_vfo_record copy = m_pPlotView->Record();
    if (CBandSelect(this).SelectBand(copy) != 1) return;
    scan_vfo_record& record = m_pPlotView->Record();
    record.low_limit = copy.low_limit;
    record.high_limit = copy.high_limit;
    record.step = copy.step;
    band found{};
    CBandSelect().LocateBand(copy, found);
    RangeChanged(CBandSelect::BandName(found.name));
    Restart();
}

// Serves both edits; the member pointer says which edge of the record is meant. Text that does not
// convert, or that gives the frequency already set, ends here without a restart, so merely tabbing
// through the edits does not wipe the statistics.
void CPlotBar::EdgeChanged(UINT id, uint32_t scan_vfo_record::*edge) {
    Radio* radio = m_pPlotView ? m_pPlotView->TheRadio() : nullptr;
    if (!radio) return;
    // The edits show kHz for an HF radio while HF frequencies are not shown in MHz.
    const bool kHz = !(radio->capabilities & RADIO_CAP_VHF_UHF) && (radio->capabilities & RADIO_CAP_HF) &&
                     !m_pPlotView->m_hfInMHz;
    DWORD hz = 0;
    if (radio->ConvertFreq(PlotBarWindowText(GetDlgItem(int(id))).c_str(), &hz, kHz ? 'K' : 'M') != 0) return;
    scan_vfo_record& record = m_pPlotView->Record();
    if (hz == record.*edge) return;
    // A start above the stop sweeps nothing: the range stays as it was, and so do the edits.
    const bool isStart = edge == &scan_vfo_record::low_limit;
    // The pair is tested as it would be after the change: the new value for the edited edge, the
    // record's value for the other. Equal edges pass.
    const uint32_t start = isStart ? hz : record.low_limit, stop = isStart ? record.high_limit : hz;
    if (start > stop) {
        const auto shown = [this](uint32_t value) { return m_pPlotView->FrequencyText(value); };
        if (CWnd* edit = GetDlgItem(int(id))) edit->SetWindowText(shown(record.*edge).c_str());
        ShowRefusal(isStart ? "Start refused: " + shown(hz) + " is above the Stop, " + shown(stop)
                            : "Stop refused: " + shown(hz) + " is below the Start, " + shown(start));
        return;
    }
    record.*edge = hz;
    // A typed edge no longer stands for a chosen band, hence the empty name.
    RangeChanged("");
    Restart();
}

void CPlotBar::OnStartChanged() {
    EdgeChanged(kStartEdit, &scan_vfo_record::low_limit);
}

void CPlotBar::OnStopChanged() {
    EdgeChanged(kStopEdit, &scan_vfo_record::high_limit);
}

// The step is read in kHz whatever unit the edges use, matching the field's caption. As with the
// edges, an unchanged value must not restart the sweep.
void CPlotBar::OnStepChanged() {
    if (!m_pPlotView) return;
    DWORD hz = 0;
    if (convert_frequency(PlotBarWindowText(GetDlgItem(int(kStepEdit))).c_str(), &hz, 'K') != 0) return;
    if (hz == m_pPlotView->Record().step) return;
    m_pPlotView->Record().step = hz;
    Restart();
}

// While the knob turns, the level goes to the rig and into the sweep record. Releasing it passes
// true instead, which only stores the level in the profile, so one drag writes the profile once.
void CPlotBar::ApplySquelch() {
    if (m_pPlotView && m_squelch.m_hWnd) ApplySquelchKnob(m_pPlotView, m_squelch.GetPosition(), false);
}

void CPlotBar::OnSquelchTurned() {
    ApplySquelch();
}

void CPlotBar::OnSquelchReleased(short, short, long, long) {
    if (m_pPlotView && m_squelch.m_hWnd) ApplySquelchKnob(m_pPlotView, m_squelch.GetPosition(), true);
}

void CPlotBar::OnSquelchReset() {
    Radio* radio = m_pPlotView ? m_pPlotView->TheRadio() : nullptr;
    if (radio && m_squelch.m_hWnd) m_squelch.SetPositionNoEvent(radio->squelchDefault);
}

// The ids must be the ones DoDataExchange binds and the message maps name, or a control shows but
// does nothing. The combo box's height of 80 includes its dropped list.
void AddPlotBarControls(DialogTemplate& form) {
    const auto instrument = [](const char* windowClass, UINT id, int x, int y, int cx, int cy) {
        return dlg::Control("", id, windowClass, 0, x, y, cx, cy);
    };
    form.Add(dlg::LText("Start", IDC_STATIC, 4, 4, 50, 8))
        .Add(dlg::EditText(kStartEdit, 4, 13, 50, 12, ES_AUTOHSCROLL))
        .Add(dlg::LText("Stop", IDC_STATIC, 58, 4, 50, 8))
        .Add(dlg::EditText(kStopEdit, 58, 13, 50, 12, ES_AUTOHSCROLL))
        .Add(dlg::LText("Step kHz", IDC_STATIC, 112, 4, 40, 8))
        .Add(dlg::EditText(kStepEdit, 112, 13, 40, 12, ES_AUTOHSCROLL))
        .Add(dlg::LText("Attenuator", kAttenuatorCaption, 156, 4, 76, 8))
        .Add(dlg::ComboBox(kAttenuatorList, 156, 13, 76, 80, CBS_DROPDOWNLIST | WS_VSCROLL))
        .Add(dlg::PushButton("Start", ID_ANALYZER_START, 4, 32, 40, 14))
        .Add(dlg::PushButton("Pause", ID_ANALYZER_PAUSE, 48, 32, 40, 14))
        .Add(dlg::PushButton("Erase", ID_ANALYZER_ERASE, 92, 32, 40, 14))
        .Add(dlg::PushButton("Select Band", ID_SELECT_BAND, 136, 32, 52, 14))
        .Add(instrument("TiLabel", kRigTitleLabel, 282, 34, 174, 10))
        .Add(dlg::CText("Squelch", kSquelchCaption, 460, 4, 36, 8))
        .Add(instrument("TiKnob", kSquelchKnob, 462, 13, 32, 32));
}
