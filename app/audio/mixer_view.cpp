/*
 * Runs a pane of volume strips: sound cards come first, each with an open mixer handle, and the
 * recorders of CAudioLog::al_list follow. One strip number indexes every member array and is added
 * to the base control ids; a strip number less m_cardStrips is the recorder's index in al_list.
 * BuildStrips makes the card strips and starts the timer, whose ticks build the recorder strips
 * when the number of recorders changes and then copy level, mute and volume into them. Cards
 * report their own changes through MM_MIXM_CONTROL_CHANGE, while the user's actions arrive through
 * OnCommand and OnControlEvent.
 */
#include "mfc/precompiled.h"

#include "audio/mixer_view.h"

#include "dravik/audio_log.h"
#include "dravik/mixer.h"
#include "dravik/scan_app.h"
#include "mfc/dc.h"
#include "mfc/ddx.h"
#include "mfc/dialog_template.h"
#include "mfc/mdi.h"
#include "shell/MainFrm.h"
#include "shell/Veltrim.h"
#include "shell/rig.h"

#include <algorithm>
#include <cmath>

// Asks the next timer tick for a full rebuild. SelectMonitorOutput sets it instead of rebuilding
// at once, because it runs inside the notification of a combo box that a rebuild would hide and
// refill. BuildStrips clears it.
bool g_mixerRebuild = false;

namespace {

using namespace mixer_ids;
constexpr UINT kMixerViewTimer = 1;
constexpr UINT kMixerViewTimerMs = 333;
// Ticks a released knob is left alone before it follows its logger again.
constexpr int kKnobHoldTicks = 5;
// Base ids: a strip's control has the id base + strip, so the bases must lie at least Strips
// apart. A new kind of strip control belongs in this list too, or HideStrip leaves it on the
// screen.
constexpr UINT kStripIds[] = {GroupBox,      Knob,       LevelBar,    Mute,     Solo,       Label,
                              SpeakerSlider, WaveSlider, SpeakerText, WaveText, MonitorLine};

DialogControlTemplate MixerViewInstrument(const char* windowClass, UINT id, int x, int y, int cx, int cy) {
    return dlg::Hidden(dlg::Control("", id, windowClass, 0, x, y, cx, cy));
}

// Gives null for an index outside the list. Callers rely on this for negative values as well,
// which they get by subtracting m_cardStrips from the number of a card strip.
CAudioLog* Logger(int index) {
    const auto& loggers = CAudioLog::al_list;
    return index >= 0 && index < int(loggers.size()) ? loggers[std::size_t(index)] : nullptr;
}

} // namespace

// Strips side by side; every strip control starts hidden, so the kinds that share a place do
// not meet. The compact form packs the strips closer.
DialogTemplate MixerViewTemplate(bool compact) {
    // Strips wide enough for an output's name ("Default Output") and a card's line name on
    // two lines.
    const int step = compact ? 74 : 80, width = step - 4;
    DialogTemplate form{"", 0, 0, 36 + step * Strips, 120, WS_CHILD};
    form.Add(dlg::Icon(27017, Icon, 4, 4)).Add(dlg::Control("Volume", Title, "TiLabel", 0, 2, 28, 32, 10));
    for (int i = 0; i < Strips; ++i) {
        // The first 36 units hold the icon and the title. In the compact form strip 2 starts at 36
        // + 2 * 74 = 184 and is 70 wide, leaving a gap of 4 before strip 3.
        const int x = 36 + i * step;
        const UINT n = UINT(i);
        form.Add(dlg::Hidden(dlg::LText("", GroupBox + n, x, 2, width, 114)))
            .Add(MixerViewInstrument("TiKnob", Knob + n, x + 4, 12, 32, 32))
            .Add(MixerViewInstrument("TiLedBar", LevelBar + n, x + width - 14, 12, 10, 50))
            .Add(MixerViewInstrument("TiSlider", SpeakerSlider + n, x + 6, 12, 14, 46))
            .Add(MixerViewInstrument("TiSlider", WaveSlider + n, x + width - 22, 12, 14, 46))
            .Add(dlg::Hidden(dlg::LText("", Label + n, x + 4, 70, width - 8, 16)))
            .Add(dlg::Hidden(dlg::LText("Spkr", SpeakerText + n, x + 4, 60, 24, 8)))
            .Add(dlg::Hidden(dlg::LText("Wave", WaveText + n, x + width - 26, 60, 24, 8)))
            .Add(dlg::Hidden(dlg::Styled(dlg::ComboBox(MonitorLine + n, x + 4, 70, width - 8, 60),
                                         CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP)))
            .Add(dlg::Hidden(
                dlg::CheckBox("", Mute + n, x + 4, 88, 24, 24, BS_PUSHLIKE | BS_CHECKBOX | WS_TABSTOP)))
            .Add(dlg::Hidden(dlg::PushButton("", Solo + n, x + width - 28, 88, 24, 24)));
    }
    return form;
}

IMPLEMENT_DYNCREATE(CMixerView, CEnhancedFormView)

BEGIN_MESSAGE_MAP(CMixerView, CEnhancedFormView)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_TIMER()
END_MESSAGE_MAP()

CMixerView::CMixerView() : CEnhancedFormView(CMainFrame::VolumePaneId()) {
    ResetState();
}

CMixerView::~CMixerView() {
    // Handles that OnDestroy has closed are 0 by now, so this closes only what is still open.
    CloseMixers();
}

int CMixerView::OnCreate(LPCREATESTRUCT cs) {
    if (CEnhancedFormView::OnCreate(cs) == -1) return -1;
    // The main frame makes the pane's content without a document: the first update comes once
    // the form's controls are there.
    PostMessage(WM_INITIALUPDATE);
    return 0;
}

void CMixerView::OnDestroy() {
    // The timer and the mixers go while the window still exists: the mixers were opened with its
    // handle, and a tick could otherwise start a build on controls that are going away.
    KillTimer(kMixerViewTimer);
    CloseMixers();
    CEnhancedFormView::OnDestroy();
}

void CMixerView::DoDataExchange(CDataExchange* dx) {
    CEnhancedFormView::DoDataExchange(dx);
    // Attaches a control only once and passes over an id the form lacks, so the exchange can run
    // again at any time. Members may therefore stay without a window, which is why the code below
    // tests m_hWnd before using them.
    auto bind = [&](UINT id, CWnd& control) {
        if (!control.m_hWnd && GetDlgItem(int(id))) DDX_Control(dx, int(id), control);
    };
    bind(Title, m_title);
    for (int i = 0; i < Strips; ++i) {
        const UINT n = UINT(i);
        const std::size_t s = std::size_t(i);
        bind(GroupBox + n, m_groups[s]);
        bind(Knob + n, m_knobs[s]);
        bind(LevelBar + n, m_levels[s]);
        bind(Mute + n, m_muteButtons[s]);
        bind(Solo + n, m_soloButtons[s]);
        bind(SpeakerSlider + n, m_speakerSliders[s]);
        bind(WaveSlider + n, m_waveSliders[s]);
        bind(MonitorLine + n, m_monitorLines[s]);
    }
}

void CMixerView::OnInitialUpdate() {
    CEnhancedFormView::OnInitialUpdate();
    BuildStrips();
}

// Takes the view back to having no strips. Setting m_recorderCount to 0 is what makes OnTimer
// build the recorder strips again; the m_recorderKey entries are not cleared here but as each
// strip is built.
void CMixerView::ResetState() {
    m_cardStrips = m_stripCount = m_recorderCount = 0;
    m_paneSize = CSize(0, 0);
    m_knobDragging.fill(0);
    m_muteShown.fill(0);
    m_knobHold.fill(0);
    m_speakerVolumeId.fill(0);
    m_speakerMuteId.fill(0);
    m_waveVolumeId.fill(0);
    m_waveMuteId.fill(0);
    m_speakerMuted.fill(0);
    m_waveMuted.fill(0);
    CloseMixers();
}

// The mixers of the last build are let go before new ones are opened.
void CMixerView::CloseMixers() {
    for (int& mixer : m_hMixer) {
        if (mixer) CMixer::CloseMixer(mixer);
        mixer = 0;
    }
}

// Both lists hold base ids, to which the strip number is added. Card and recorder controls overlap
// on the form, so a strip that changes its kind must have the other kind's controls in `hidden`.
void CMixerView::ShowStrip(int strip, std::initializer_list<UINT> shown, std::initializer_list<UINT> hidden) {
    for (UINT base : shown)
        if (CWnd* control = GetDlgItem(int(base) + strip)) control->ShowWindow(SW_SHOW);
    for (UINT base : hidden)
        if (CWnd* control = GetDlgItem(int(base) + strip)) control->ShowWindow(SW_HIDE);
}

void CMixerView::HideStrip(int strip) {
    for (UINT base : kStripIds)
        if (CWnd* control = GetDlgItem(int(base) + strip)) control->ShowWindow(SW_HIDE);
}

// Each measured strip replaces the size, and strips are built from left to right, so the last one
// decides the width: a group ending at 400, 230 gives a pane of 404 x 234.
void CMixerView::MeasureStrip(int strip) {
    CWnd* group = GetDlgItem(int(GroupBox) + strip);
    if (!group) return;
    // Measured from the view's client area, not its window: the view lays the client area out in
    // its window only as it first shows, and a pane filled before that (restored with the frame)
    // would come out a pixel larger than its strips.
    CRect box;
    group->GetWindowRect(&box);
    ScreenToClient(&box);
    m_paneSize = CSize(box.right + 4, box.bottom + 4);
}

// Returns the control's id, or 0 when the card has no such control. The slider's range is the
// mixer's own, so values pass both ways unscaled. The position is set without an event because
// OnControlEvent would write it straight back to the card.
DWORD CMixerView::BindVolume(int strip, int kind, CiSliderX& slider) {
    const int mixer = m_hMixer[std::size_t(strip)];
    const DWORD id = CMixer::GetControlId(mixer, kind);
    DWORD value = 0;
    if (!id || !slider.m_hWnd) return id;
    slider.SetPositionMin(0);
    slider.SetPositionMax(AUDIO_VOLUME_MAX);
    if (CMixer::GetControlValue(mixer, id, &value)) slider.SetPositionNoEvent(double(value));
    return id;
}

// One button stands for two mutes: it shows checked while the speaker or the wave output is muted.
void CMixerView::ShowCardMute(int strip) {
    const std::size_t s = std::size_t(strip);
    if (m_muteButtons[s].m_hWnd)
        m_muteButtons[s].SetCheck((m_speakerMuted[s] || m_waveMuted[s]) ? BST_CHECKED : BST_UNCHECKED);
}

void CMixerView::BuildStrips() {
    g_mixerRebuild = false;
    if (m_title.m_hWnd) m_title.SetLongProperty(label::kOption, 1);
    auto* app = dynamic_cast<CVeltrimApp*>(AfxGetApp());
    for (int i = 0; i < Strips; ++i) {
        const std::size_t s = std::size_t(i);
        if (m_muteButtons[s].m_hWnd) {
            if (app) app->StyleMuteButton(&m_muteButtons[s], nullptr);
            m_muteButtons[s].SetIcon(CSize(32, 32), 26015);
        }
        if (m_soloButtons[s].m_hWnd) m_soloButtons[s].SetIcon(CSize(32, 32), 26049);
        for (CiSliderX* slider : {&m_speakerSliders[s], &m_waveSliders[s]})
            if (slider->m_hWnd) slider->SetBoolProperty(slider::kShowFocus, TRUE);
    }
    CloseMixers();
    m_cardStrips = m_stripCount = 0;
    m_paneSize = CSize(100, 100);
    CMixer::BuildAudioDeviceList(0);
    for (const MixerCardEntry& card : CMixer::m_mix_list) {
        if (m_cardStrips >= Strips) break;
        if (!AcceptCard(card)) continue;
        // The next free strip, not the card's place in the list. It moves on only at the end of
        // the loop, so a skipped card leaves no gap: if the first of three cards is refused, the
        // other two take strips 0 and 1.
        const int n = m_cardStrips;
        const std::size_t s = std::size_t(n);
        // The view's window is given so that the mixer's change messages reach WindowProc.
        m_hMixer[s] = CMixer::OpenMixer(card.mixerId, m_hWnd);
        if (!m_hMixer[s]) continue;
        // A card without a speaker (master) control gets no strip.
        if (!CMixer::GetControlId(m_hMixer[s], AUDIO_CONTROL_SPEAKER_VOLUME)) {
            CMixer::CloseMixer(m_hMixer[s]);
            m_hMixer[s] = 0;
            continue;
        }
        m_speakerMuted[s] = m_waveMuted[s] = 0;
        m_recorderKey[s].clear();
        m_knobHold[s] = 0;
        if (m_groups[s].m_hWnd) m_groups[s].SetWindowText(card.name.c_str());
        SetDlgItemText(int(Label) + n, "Sound Card Speaker Volume Control");
        ShowStrip(n, {SpeakerSlider, SpeakerText, WaveSlider, WaveText, GroupBox, Mute, Label},
                  {Knob, LevelBar, Solo, MonitorLine});
        MeasureStrip(n);
        m_speakerVolumeId[s] = BindVolume(n, AUDIO_CONTROL_SPEAKER_VOLUME, m_speakerSliders[s]);
        DWORD value = 0;
        m_speakerMuteId[s] = CMixer::GetControlId(m_hMixer[s], AUDIO_CONTROL_SPEAKER_MUTE);
        // A card without a mute control keeps id 0 and counts as not muted; any non-zero value
        // read is kept as 1.
        if (m_speakerMuteId[s] && CMixer::GetControlValue(m_hMixer[s], m_speakerMuteId[s], &value))
            m_speakerMuted[s] = value ? 1 : 0;
        m_waveVolumeId[s] = BindVolume(n, AUDIO_CONTROL_WAVE_VOLUME, m_waveSliders[s]);
        m_waveMuteId[s] = CMixer::GetControlId(m_hMixer[s], AUDIO_CONTROL_WAVE_MUTE);
        if (m_waveMuteId[s] && CMixer::GetControlValue(m_hMixer[s], m_waveMuteId[s], &value))
            m_waveMuted[s] = value ? 1 : 0;
        ShowCardMute(n);
        if (m_groups[s].m_hWnd) m_groups[s].Invalidate();
        ++m_cardStrips;
    }
    m_stripCount = m_cardStrips;
    // The remaining strips stay hidden until a tick finds recorders for them. Their knobs run from
    // 0 to 100 because they show a recorder's volume, a fraction, times 100.
    for (int i = m_cardStrips; i < Strips; ++i) {
        HideStrip(i);
        if (m_knobs[std::size_t(i)].m_hWnd) {
            m_knobs[std::size_t(i)].SetPositionMin(0);
            m_knobs[std::size_t(i)].SetPositionMax(100);
        }
    }
    // If there are recorders, the next tick sees a different count and builds their strips; if
    // there are none, the strips just hidden are already right.
    m_recorderCount = 0;
    FitPane();
    SetTimer(kMixerViewTimer, kMixerViewTimerMs, nullptr);
}

// With fewer than two wave outputs, or with non-zero flags, a card is accepted at once. Otherwise
// some rig must use it for output or monitoring: the top byte of the rig's line number is the
// mixer id, so 0x02000005 belongs to mixer 2. The unsigned casts keep the shift from spreading a
// sign bit.
BOOL CMixerView::AcceptCard(const MixerCardEntry& card) {
    if (CMixer::m_wave_out_count < 2 || card.flags != 0) return TRUE;
    for (const Rig* rig : RigList())
        if (rig && (unsigned(rig->AudioOutput) >> 24 == unsigned(card.mixerId) ||
                    unsigned(rig->AudioMonitor) >> 24 == unsigned(card.mixerId)))
            return TRUE;
    return FALSE;
}

// Also gives the view the same scroll size, so that it has nothing to scroll once the pane is as
// large as its strips.
CSize CMixerView::GetPaneSize() {
    CRect client;
    GetClientRect(&client);
    const CSize size(m_paneSize.cx - client.left, m_paneSize.cy - client.top);
    SetScrollSizes(MM_TEXT, size);
    return size;
}

// The main frame's pane of this view takes the strips' size. The frame is the one holding the
// view: a pane restored with the frame's layout is filled while the frame is still being made,
// before the application knows it as its main window.
void CMixerView::FitPane() {
    auto* main = dynamic_cast<CMainFrame*>(GetTopLevelFrame());
    if (!main) return;
    CDockingPane* pane = main->paneManager.FindPane(UINT(GetDlgCtrlID()));
    if (!pane) return;
    const CSize size = GetPaneSize();
    // Equal minimum and maximum sizes fix the pane to its strips. Both must be set before the
    // layout is recalculated, which is when they take effect.
    pane->SetMinTrackSize(size);
    pane->SetMaxTrackSize(size);
    main->paneManager.RecalcFrameLayout(pane, FALSE);
    main->paneManager.RedrawPanes();
}

void CMixerView::OnTimer(UINT_PTR) {
    // The rebuild makes the card strips only. It restarts the timer, and the recorder strips
    // follow on the next tick, about a third of a second later.
    if (g_mixerRebuild) {
        KillTimer(kMixerViewTimer);
        ResetState();
        BuildStrips();
        return;
    }
    // Done even while the pane is hidden, so that its size is right when it shows; only the
    // copying of levels, mutes and volumes waits for it to be visible. A recorder replaced by
    // another leaves the count equal, and UpdateRecorderStrip notices it by its key.
    if (int(CAudioLog::al_list.size()) != m_recorderCount) BuildRecorderStrips();
    if (!IsWindowVisible()) return;
    for (std::size_t k = 0; k < CAudioLog::al_list.size(); ++k)
        UpdateRecorderStrip(m_cardStrips + int(k), CAudioLog::al_list[k]);
}

// With two cards and three recorders, strips 2, 3 and 4 go to recorders 0, 1 and 2, and the rest
// are hidden. Recorders beyond the last strip get none.
void CMixerView::BuildRecorderStrips() {
    const int loggers = int(CAudioLog::al_list.size());
    m_stripCount = m_cardStrips + loggers;
    int i = m_cardStrips;
    for (; i < m_stripCount && i < Strips; ++i) {
        const std::size_t s = std::size_t(i);
        CAudioLog* logger = Logger(i - m_cardStrips);
        // An empty key differs from the recorder's own, which makes UpdateRecorderStrip write the
        // captions again.
        m_recorderKey[s].clear();
        if (!m_speakerSliders[s].m_hWnd) continue;
        ShowStrip(i, {Knob, LevelBar, Solo, GroupBox, Mute, MonitorLine},
                  {SpeakerSlider, SpeakerText, WaveSlider, WaveText, Label});
        m_muteShown[s] = m_knobDragging[s] = 0;
        m_knobHold[s] = 0;
        MeasureStrip(i);
        if (m_monitorLines[s].m_hWnd) {
            CComboBox& list = m_monitorLines[s];
            list.ResetContent();
            std::vector<MixerListEntry> outputs;
            CMixer::EnumerateOutputs(outputs, "");
            int chosen = -1;
            for (const MixerListEntry& output : outputs) {
                const int index = list.AddString(output.text.c_str());
                // The item carries the output's line number, which SelectMonitorOutput hands back
                // to the recorder. Going through intptr_t keeps a negative number intact in both
                // directions.
                list.SetItemData(index, DWORD_PTR(std::intptr_t(output.data)));
                if (chosen < 0 && logger && output.data == logger->m_monitorOutputLine) chosen = index;
            }
            // The first output that matches the recorder's line is selected; without a match, -1
            // leaves the box with no selection.
            list.SetCurSel(chosen);
        }
        UpdateRecorderStrip(i, logger);
    }
    for (; i < Strips; ++i) {
        m_recorderKey[std::size_t(i)].clear();
        HideStrip(i);
    }
    FitPane();
    // The full number is kept, even when it exceeds the strips available; otherwise the comparison
    // in OnTimer would differ on every tick and rebuild each time.
    m_recorderCount = loggers;
}

// A live recorder titled "North" gives "Remote RX North", one in another role "Local RX North".
std::string CMixerView::LoggerLabel(const CAudioLog& logger) {
    if (logger.m_title == "Audio Manager") return logger.m_title;
    return (logger.m_role == AUDIO_ROLE_LIVE ? "Remote RX " : "Local RX ") + logger.m_title;
}

void CMixerView::UpdateRecorderStrip(int strip, CAudioLog* logger) {
    // OnTimer passes a strip number for every recorder, so numbers past the last strip end here.
    if (strip >= Strips || strip < m_cardStrips || !logger) return;
    const std::size_t s = std::size_t(strip);
    // Captions are rewritten only when the strip gets another recorder, not on each tick, which
    // spares the group box needless repainting.
    if (m_recorderKey[s] != logger->m_keyName) {
        SetDlgItemText(int(Label) + strip, LoggerLabel(*logger).c_str());
        if (m_groups[s].m_hWnd) {
            m_groups[s].SetWindowText(logger->m_title.c_str());
            m_groups[s].Invalidate();
        }
        m_recorderKey[s] = logger->m_keyName;
    }
    if (m_levels[s].m_hWnd) m_levels[s].SetValue(logger->m_inputLevel * 100.0);
    if (logger->m_mute != m_muteShown[s]) {
        if (m_muteButtons[s].m_hWnd) m_muteButtons[s].SetCheck(logger->m_mute ? BST_CHECKED : BST_UNCHECKED);
        m_muteShown[s] = logger->m_mute;
    }
    // A knob being dragged is left alone. After its release the hold counts 5, 4, 3, 2, 1 down to
    // 0 over five visible ticks, and the sixth puts the knob back on the recorder's volume, nearly
    // two seconds later.
    if (!m_knobDragging[s]) {
        if (m_knobHold[s])
            --m_knobHold[s];
        else if (m_knobs[s].m_hWnd)
            m_knobs[s].SetPositionNoEvent(logger->m_volume * 100.0);
    }
}

// The message brings the mixer's handle and the id of the changed control, but not the new value,
// which is read from the card. This keeps the strip in step with changes made elsewhere as well as
// with its own.
LRESULT CMixerView::OnMixerControlChange(WPARAM mixer, LPARAM controlId) {
    const DWORD id = DWORD(controlId);
    for (int i = 0; i < m_cardStrips; ++i) {
        const std::size_t s = std::size_t(i);
        if (!m_hMixer[s] || m_hMixer[s] != int(mixer)) continue;
        DWORD value = 0;
        if (id == m_speakerVolumeId[s] || id == m_waveVolumeId[s]) {
            CiSliderX& slider = id == m_speakerVolumeId[s] ? m_speakerSliders[s] : m_waveSliders[s];
            if (CMixer::GetControlValue(m_hMixer[s], id, &value) && slider.m_hWnd)
                slider.SetPositionNoEvent(double(value));
        } else if (id == m_speakerMuteId[s] || id == m_waveMuteId[s]) {
            if (CMixer::GetControlValue(m_hMixer[s], id, &value))
                (id == m_speakerMuteId[s] ? m_speakerMuted[s] : m_waveMuted[s]) = value ? 1 : 0;
            ShowCardMute(i);
        }
    }
    return 0;
}

void CMixerView::SetSpeakerVolume(int strip) {
    const std::size_t s = std::size_t(strip);
    // Recorder strips have no mixer handle, so a slider event from one of them does nothing.
    if (m_hMixer[s] && m_speakerVolumeId[s] && m_speakerSliders[s].m_hWnd)
        CMixer::SetControlValue(m_hMixer[s], m_speakerVolumeId[s], DWORD(m_speakerSliders[s].GetPosition()));
}

void CMixerView::SetWaveVolume(int strip) {
    const std::size_t s = std::size_t(strip);
    if (m_hMixer[s] && m_waveVolumeId[s] && m_waveSliders[s].m_hWnd)
        CMixer::SetControlValue(m_hMixer[s], m_waveVolumeId[s], DWORD(m_waveSliders[s].GetPosition()));
}

void CMixerView::ToggleMute(int strip) {
    const std::size_t s = std::size_t(strip);
    CXTPButton& button = m_muteButtons[s];
    if (strip < m_cardStrips) {
        // The button is a BS_CHECKBOX, which does not change its check by itself on a click: it
        // still shows the old state, and the new one is its opposite.
        const BOOL muted = button.m_hWnd && button.GetCheck() == BST_CHECKED ? FALSE : TRUE;
        if (button.m_hWnd) button.SetCheck(muted ? BST_CHECKED : BST_UNCHECKED);
        // The kept mute values follow the change notification.
        if (m_speakerMuteId[s]) CMixer::SetControlValue(m_hMixer[s], m_speakerMuteId[s], muted ? 1 : 0);
        // Muting uses the speaker control alone, but unmuting clears both: a wave mute left on
        // would keep the card silent and the button checked.
        if (!muted && m_waveMuteId[s]) CMixer::SetControlValue(m_hMixer[s], m_waveMuteId[s], 0);
        return;
    }
    CAudioLog* logger = Logger(strip - m_cardStrips);
    if (!logger) return;
    const int muted = logger->m_mute ? 0 : 1;
    logger->Mute(muted);
    // Shown at once instead of waiting for a tick; the next visible tick brings m_muteShown in
    // line with the recorder.
    if (button.m_hWnd) button.SetCheck(muted ? BST_CHECKED : BST_UNCHECKED);
}

void CMixerView::SoloRecorder(int index) {
    CAudioLog* logger = Logger(index);
    if (!logger) return;
    logger->MutePeers(TRUE);
    // Finds the recorder's own window to bring it to the front. FromHandlePermanent gives null
    // when no lasting CWnd belongs to the handle, and the peers are then muted without any window
    // being activated.
    CWnd* owner = CWnd::FromHandlePermanent(logger->m_hOwner);
    CFrameWnd* frame = owner ? owner->GetParentFrame() : nullptr;
    auto* main = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    if (frame && main && main->m_hWndMDIClient)
        ::SendMessage(main->m_hWndMDIClient, WM_MDIACTIVATE, WPARAM(frame->m_hWnd), 0);
    // The docking panes here have no auto-hide state, so the pane stays as it is.
}

void CMixerView::SelectMonitorOutput(int strip) {
    CAudioLog* logger = Logger(strip - m_cardStrips);
    CComboBox& list = m_monitorLines[std::size_t(strip)];
    if (!logger || !list.m_hWnd || list.GetCurSel() < 0) return;
    logger->ChangeMonitorOutputLine(int(std::intptr_t(list.GetItemData(list.GetCurSel()))));
    // The cards shown follow the rigs' monitor lines.
    g_mixerRebuild = true;
}

// The distance from the base id is the strip: Mute + 3 is strip 3. SoloRecorder takes a recorder
// index instead, so with two cards Solo + 3 means recorder 1, and a card strip would give a
// negative index that Logger refuses.
BOOL CMixerView::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (id >= Mute && id < Mute + Strips && code == BN_CLICKED) {
        ToggleMute(int(id - Mute));
        return TRUE;
    }
    if (id >= Solo && id < Solo + Strips && code == BN_CLICKED) {
        SoloRecorder(int(id - Solo) - m_cardStrips);
        return TRUE;
    }
    if (id >= MonitorLine && id < MonitorLine + Strips && code == CBN_SELCHANGE) {
        SelectMonitorOutput(int(id - MonitorLine));
        return TRUE;
    }
    return CEnhancedFormView::OnCommand(wParam, lParam);
}

BOOL CMixerView::OnControlEvent(UINT id, int event, EventArgs& args) {
    if (id >= Knob && id < Knob + Strips) {
        const int strip = int(id - Knob);
        const std::size_t s = std::size_t(strip);
        if (event == knob::kEventPositionChangeUser) {
            // The position is cut to a whole percent before scaling: 57.8 becomes 57 and sets the
            // volume to 0.57. On a card strip Logger gives null and nothing is set.
            if (CAudioLog* logger = Logger(strip - m_cardStrips))
                logger->Volume(double(BYTE(int(m_knobs[s].GetPosition()))) / 100.0);
            return TRUE;
        }
        if (event == knob::kEventMouseDown) {
            // Any non-zero value marks the drag. Until the button is released, ticks do not move
            // the knob under the user's hand.
            m_knobDragging[s] = 255;
            return TRUE;
        }
        if (event == knob::kEventMouseUp) {
            m_knobDragging[s] = 0;
            m_knobHold[s] = kKnobHoldTicks;
            return TRUE;
        }
    }
    // Only a slider's change event writes to a card, which is why the code that follows a card
    // moves its sliders with SetPositionNoEvent.
    if (event == slider::kEventPositionChange) {
        if (id >= SpeakerSlider && id < SpeakerSlider + Strips) {
            SetSpeakerVolume(int(id - SpeakerSlider));
            return TRUE;
        }
        if (id >= WaveSlider && id < WaveSlider + Strips) {
            SetWaveVolume(int(id - WaveSlider));
            return TRUE;
        }
    }
    return CEnhancedFormView::OnControlEvent(id, event, args);
}

LRESULT CMixerView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == MM_MIXM_CONTROL_CHANGE) return OnMixerControlChange(wParam, lParam);
    return CEnhancedFormView::WindowProc(message, wParam, lParam);
}
