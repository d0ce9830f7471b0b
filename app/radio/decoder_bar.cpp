/*
 * Builds and feeds the bars that show what a radio's tone reader decodes: the last ID as text, a
 * lamp captioned with its kind, and a rolling line of DTMF digits. CreateDecoderBar chooses the
 * plain bar or the one that decodes recorder audio, hands it the reader, creates its window and
 * then fits the controls to the reader. After that, engine status reaches the displays through
 * UpdateFromStatus and digits through AddDecoderText. The audio variant attaches to the recorder
 * as a decoder. Its UI timer copies the rig's state into a snapshot under a lock, and the
 * decoder's questions are answered from that copy.
 */
#include "mfc/precompiled.h"

#include "radio/decoder_bar.h"
#include "radio/radioview.h"

#include "dravik/audio_log.h"
#include "dravik/device_descriptor.h"
#include "dravik/group_objects.h"
#include "dravik/id_record.h"
#include "dravik/id_store.h"
#include "dravik/log_objects.h"
#include "dravik/radio.h"
#include "dravik/ui/object_doc.h"
#include "dravik/ui/scan_colors.h"
#include "engine/scan_api.h"
#include "mfc/dc.h"
#include "mfc/ddx.h"
#include "mfc/frame.h"
#include "mfc/wnd_messages.h"
#include "radio/RadioFrame.h"
#include "shell/audio_rec.h"
#include "shell/rig.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

IMPLEMENT_DYNCREATE(CIDDisplay, CiLCDMatrixX)

std::string CIDDisplay::IdText(const scan_id_record* id, long columns) {
    // The display reads the IDs its decoders give: a P25 ID, which none gives, stays blank.
    if (!id || id->system == ID_KIND_P25) return "";
    IdRecord record = ToIdRecord(*id);
    // Here the size code is the whole byte: one above 15 is none, and the ID reads as a number.
    if (id->parts_valid > 15) record.size_code = 0;
    // A text without " [" survives the cut below whole: find then gives npos, and the minimum is
    // the text's own length.
    std::string text = format_user(record);
    // A display too narrow for an LTR ID's home channel shows the ID alone.
    if (id->system == ID_KIND_LTR && columns < 14) text.resize(std::min(text.size(), text.find(" [")));
    return text;
}

void CIDDisplay::ShowId(const scan_id_record* id) {
    // A form may lack the display, and the member then has no window to write to.
    if (!m_hWnd) return;
    SetText(IdText(id, GetColumnCount()).c_str());
}

// ---- Decoder bars ----

namespace {

// The scan modes in which the engine's current ID belongs to the channel shown.
bool ShowsCurrentId(BYTE mode) {
    // Outside these modes UpdateFromStatus blanks the ID and the lamp: mode 8 shows the ID, mode 9
    // does not, mode 26 does again.
    return mode == 0 || (mode >= 5 && mode <= 8) || (mode >= 26 && mode <= 33);
}

bool WithoutText(BYTE type) {
    return TypeHasTraits(type, MODEL_NO_DTMF_TEXT);
}

constexpr std::size_t kTextKept = 16;
// Taken from the field itself, so the read limit in AddDecoderText follows a change of the record.
constexpr std::size_t kRecordTextBytes = sizeof(scan_dtmf_record::digits);
constexpr std::size_t kWindowHandleOffset = 20; // of the tuning record the tone device keeps

} // namespace

IMPLEMENT_DYNAMIC(CDecoderBar, CRack)

BEGIN_MESSAGE_MAP(CDecoderBar, CRack)
ON_WM_TIMER()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

int CDecoderBar::CreateBar(CWnd* parent, UINT id, UINT style) {
    // Set before the window exists, because the wave bar's first snapshot finds the frame and its
    // rig through it.
    parentWindow = parent;
    // The one id names both the dialog template and the bar's window.
    if (!CRack::Create(parent, id, style, id)) return 1;
    SetTimer(kTimer, kTimerMs, nullptr);
    return 1;
}

// Checked on each tick because the bar can be floated at any time. A docked bar's parent frame is
// no CMiniFrameWnd, so the cast gives null and nothing is titled. A title already present is left
// alone, which also spares the frame a rewrite every 100 ms.
void CDecoderBar::OnTimer(UINT_PTR id) {
    Default();
    if (id != kTimer || !toneReader) return;
    // A floating bar's frame is titled after the tone reader.
    auto* floating = dynamic_cast<CMiniFrameWnd*>(GetParentFrame());
    if (!floating) return;
    CString title;
    floating->GetWindowText(title);
    if (title.IsEmpty()) floating->SetWindowText(toneReader->modelName.c_str());
}

HBRUSH CDecoderBar::OnCtlColor(CDC* dc, CWnd* control, UINT kind) {
    HBRUSH brush = CRack::OnCtlColor(dc, control, kind);
    if (kind == CTLCOLOR_STATIC && dc) dc->SetTextColor(ScanColor(scan_color::kIndicatorLabels));
    return brush;
}

IMPLEMENT_DYNAMIC(CToneBar, CDecoderBar)

void CToneBar::DoDataExchange(CDataExchange* dx) {
    CDecoderBar::DoDataExchange(dx);
    // CRack::Create runs this exchange through UpdateData. A control is bound only when the form
    // has it and it is not bound yet, so a repeated exchange does not subclass a window twice, and
    // a form without the text label is accepted.
    for (auto [id, control] : {std::pair<UINT, CWnd*>{IDC_DB_NAME, &m_name},
                               {IDC_DB_ID, &m_id},
                               {IDC_DB_KIND_LAMP, &m_kindLamp},
                               {IDC_DB_TEXT, &m_text}})
        if (!control->m_hWnd && GetDlgItem(int(id))) DDX_Control(dx, int(id), *control);
}

// Needs the window and its bound controls, so it runs after CreateBar. For a reader without DTMF
// text the label's window is destroyed. Its handle is then null, and both the colouring below and
// AddDecoderText pass it over.
void CToneBar::ConfigureForDevice() {
    if (toneReader && WithoutText(toneReader->type) && m_text.m_hWnd) m_text.DestroyWindow();
    if (m_name.m_hWnd && toneReader) m_name.SetCaption(toneReader->modelName.c_str());
    if (m_id.m_hWnd) {
        m_id.SetColorProperty(lcd_matrix::kCharacterColor, ScanColor(scan_color::kDigits));
        m_id.SetColorProperty(lcd_matrix::kBackgroundColor, ScanColor(scan_color::kDigitBackground));
    }
    if (m_text.m_hWnd) {
        m_text.SetColorProperty(label::kFontColor, ScanColor(scan_color::kDigits));
        m_text.SetColorProperty(label::kBackgroundColor, ScanColor(scan_color::kDigitBackground));
    }
}

void CToneBar::UpdateFromStatus(scan_engine* engine, device* dev) {
    if (!engine) return;
    if (ShowsCurrentId(engine->mode)) {
        m_id.ShowId(&engine->current_id);
        // The display keeps the current ID after the squelch closes, while the lamp is lit only as
        // long as it is open. Without a device the lamp stays dark.
        ShowIdValue(dev && dev->squelch_open ? &engine->current_id : nullptr);
    } else {
        m_id.ShowId(nullptr);
        ShowIdValue(nullptr);
    }
}

void CToneBar::ShowIdValue(const scan_id_record* id) {
    if (!m_kindLamp.m_hWnd) return;
    const char* caption = "";
    // No ID counts as kind 0, which has no caption. The caption alone decides the lamp below, so a
    // kind without a case here leaves it dark.
    switch (id ? id->system : 0) {
    case 1:
    case 2:
        caption = "MOT";
        break;
    case 3:
        caption = "LTR";
        break;
    case 4:
        caption = "PL";
        break;
    case 5:
        caption = "DPL";
        break;
    case 11:
        caption = "PPT";
        break;
    default:
        break;
    }
    m_kindLamp.SetActive(*caption != '\0');
    m_kindLamp.SetLedCaption(caption);
}

// The label's caption is the only store of the rolling text: it is read back, extended and cut
// from the front. With 14 characters shown and 5 new ones the text grows to 19, so the oldest 3 go
// and 16 remain.
void CToneBar::AddDecoderText(scan_dtmf_record* record) {
    if (!m_text.m_hWnd || !record) return;
    // The record's text need not be terminated: read at most its own bytes.
    std::string text = m_text.GetCaption().c_str();
    text.append(record->digits, strnlen(record->digits, kRecordTextBytes));
    if (text.size() > kTextKept) text.erase(0, text.size() - kTextKept);
    m_text.SetCaption(text.c_str());
}

// ---- CWaveToneBar ----

IMPLEMENT_DYNAMIC(CWaveToneBar, CToneBar)

BEGIN_MESSAGE_MAP(CWaveToneBar, CToneBar)
ON_WM_TIMER()
ON_MESSAGE(WM_SCAN_DECODE, OnScanDecode)
END_MESSAGE_MAP()

// The decoder part attaches itself to the recorder only once the bar exists (CreateBar).
CWaveToneBar::CWaveToneBar(CAudioLog* recorder) : CWaveToneDecoder(nullptr), m_recorder(recorder) {
    m_pLog = recorder;
}

CWaveToneBar::~CWaveToneBar() {
    // Covers a bar deleted without its window having been destroyed. OnDestroyBar clears
    // m_recorder, so the detach is not repeated after it.
    if (m_recorder) m_recorder->DSPDetachInterDecoder(this);
}

int CWaveToneBar::CreateBar(CWnd* parent, UINT id, UINT style) {
    CToneBar::CreateBar(parent, id, style);
    RefreshSnapshot();
    // Attached last: from here on the decoder may call ReportCode, which needs the window handle
    // and a filled snapshot.
    if (m_recorder) m_recorder->DSPAttachInterDecoder(this);
    return 1;
}

void CWaveToneBar::OnDestroyBar() {
    // The decoder leaves the recorder before the base handles the window's destruction, so no
    // audio is decoded for a window that is going.
    if (m_recorder) m_recorder->DSPDetachInterDecoder(this);
    m_recorder = nullptr;
    CToneBar::OnDestroyBar();
}

void CWaveToneBar::OnTimer(UINT_PTR id) {
    if (id == kTimer) {
        // The tick comes before the refresh, so whatever it asks of the snapshot is answered with
        // the state of the previous tick, about 100 ms old.
        OnTimerTick();
        RefreshSnapshot();
    }
    CToneBar::OnTimer(id);
}

void CWaveToneBar::RefreshSnapshot() {
    // Starts with everything false, zero or empty. Without a frame or rig these defaults are
    // stored, and ReportCode and IsBelowFrequencyLimit then decline.
    Snapshot next;
    auto* frame = dynamic_cast<CRadioFrame*>(parentWindow);
    Rig* rig = frame ? frame->m_pRig : nullptr;
    if (rig) {
        next.localRig = !rig->IsRemote();
        next.toneEngineOpen = rig->IsToneEngineOpenFor(frame) == 1;
        next.toneDevice = rig->toneDevice;
        next.haveRadio = rig->radio != nullptr;
        if (rig->radio) next.frequencyLimit = rig->radio->frequencyLimit;
        auto engine = std::make_unique<scan_engine>(); // zeroed
        if (rig->EngineStatus(engine.get()) == 0) {
            next.haveChannelFrequency = true;
            next.channelFrequency = engine->current.frequency;
            // The channel's own data is looked up only for a local rig whose engine this frame has
            // open. A tag that leads to no Chan in the roster leaves channelData empty.
            if (next.localRig && rig->IsEngineOpenFor(frame) == 1)
                if (Roster* roster = frame->RadioRoster())
                    if (auto* channel =
                            dynamic_cast<Chan*>(roster->TagToObject(uint32_t(engine->current.channel_tag))))
                        next.channelData = channel->parm;
        }
    }
    // The rig and roster are queried before the lock is taken, so the decoder waits at most for
    // one copy.
    std::lock_guard lock(m_snapshotLock);
    m_snapshot = next;
}

CWaveToneBar::Snapshot CWaveToneBar::CurrentSnapshot() const {
    // Returns a copy, so callers work on one consistent state without holding the lock.
    std::lock_guard lock(m_snapshotLock);
    return m_snapshot;
}

void CWaveToneBar::ReportCode(scan_vfo_record* record) {
    if (!record) return;
    const Snapshot state = CurrentSnapshot();
    if (!state.localRig || !state.toneEngineOpen) return;
    // The tone device keeps the ID and sends its WM_SCAN_DECODE messages to this window.
    const uint32_t window = uint32_t(m_hWnd);
    // Overwrites bytes 20 to 23 of the caller's own record, so the record comes back changed.
    std::memcpy(reinterpret_cast<BYTE*>(record) + kWindowHandleOffset, &window, sizeof window);
    scan_api_call(API_VFO_WRITE, state.toneDevice, 0, record);
}

BOOL CWaveToneBar::IsBelowFrequencyLimit() {
    const Snapshot state = CurrentSnapshot();
    // Without a radio, or before an engine status was read, nothing is below the limit.
    if (!state.haveRadio || !state.haveChannelFrequency) return FALSE;
    // A frequency equal to the limit is not below it.
    return state.channelFrequency < state.frequencyLimit ? TRUE : FALSE;
}

std::optional<scan_vfo_record> CWaveToneBar::GetChannelData() {
    return CurrentSnapshot().channelData;
}

LRESULT CWaveToneBar::OnScanDecode(WPARAM wParam, LPARAM lParam) {
    // Clearing comes first so that it cannot wipe the new values. Only the low byte of wParam is
    // the kind: 0x0103 gives 3.
    Clear();
    m_lastValue = DWORD(lParam);
    m_lastKind = BYTE(wParam & 0xFF);
    return 0;
}

CWnd* CreateDecoderBar(CRadioFrame& frame, UINT id, DWORD style, CAudioLog* recorder) {
    CToneBar* bar = recorder ? new CWaveToneBar(recorder) : new CToneBar;
    // Set before CreateBar starts the timer and before ConfigureForDevice, which both depend on
    // the reader.
    bar->toneReader = frame.m_pRig ? frame.m_pRig->toneReader : nullptr;
    bar->CreateBar(&frame, id, style);
    bar->ConfigureForDevice();
    return bar;
}
