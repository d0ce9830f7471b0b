/*
 * Runs a frequency sweep on a rig's radio from a form window and hands the levels that come back
 * to the derived scope, with m_kind carrying what differs between the scopes. The range's record
 * is the shared state: lists, knobs, entries and pan buttons write their settings into it,
 * SetUpRecord makes it fit for sweeping, and SendSweep passes it to the rig. Data returns by
 * window message, either point by point through OnSpanData or as a whole block through
 * OnSpanBlock, and both end in OnSweepSample. OpenDocumentAndRadio has to come first, because
 * until then Record answers a placeholder. A new sweep is sent only while m_stopped is set, so a
 * change during a sweep goes through Restart, which pauses first.
 */
#include "mfc/precompiled.h"

#include "scopes/rf_scope_view.h"

#include "dravik/band_select.h"
#include "dravik/frequency_format.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "dravik/sub_string.h"
#include "dravik/ui/object_doc.h"
#include "instruments/plot.h"
#include "mfc/ddx.h"
#include "mfc/doc_template.h"
#include "mfc/refusal.h"
#include "mfc/wnd_messages.h"
#include "scopes/RFAnalyzer.h"
#include "scopes/scope_rig.h"
#include "scopes/sweep_record.h"
#include "shell/device_port_refusal.h"
#include "shell/rig.h"
#include "win/dialogs.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

IMPLEMENT_DYNAMIC(CRFScopeView, CEnhancedFormView)

BEGIN_MESSAGE_MAP(CRFScopeView, CEnhancedFormView)
ON_MESSAGE(WM_SCAN_DEVICE_EVENT, OnSpanData)
ON_MESSAGE(WM_SCAN_FILTER_STATS, OnSpanBlock)
ON_MESSAGE(WM_SWEEP_STATE_QUERY, OnSweepStateQuery)
ON_MESSAGE(WM_SCAN_LINK_LOST, OnLinkLost)
ON_COMMAND(ID_ANALYZER_START, OnStartCommand)
ON_COMMAND(ID_RACK_PLAY, OnStartCommand)
ON_COMMAND(ID_RESUME_SCANNING, OnResumeCommand)
ON_COMMAND(ID_ANALYZER_PAUSE, OnPauseCommand)
ON_COMMAND(ID_RACK_PAUSE, OnPauseCommand)
ON_COMMAND(ID_PAUSE_SCANNING, OnRigTaken)
ON_COMMAND(ID_ZOOM_NORMAL, OnZoomNormalCommand)
ON_CBN_SELCHANGE(IDC_RFA_BANDWIDTH, OnBandwidthChanged)
ON_CBN_SELCHANGE(IDC_RFA_ATTENUATOR, OnAttenuatorChanged)
ON_CBN_SELCHANGE(IDC_RFA_OPTION_A, OnOptionAChanged)
ON_CBN_SELCHANGE(IDC_RFA_OPTION_B, OnOptionBChanged)
ON_WM_SIZE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CRFScopeView, CEnhancedFormView)
ON_EVENT(CRFScopeView, IDC_RFA_VOLUME, knob::kEventPositionChangeUser, OnVolumeTurned, VTS_NONE)
ON_EVENT(CRFScopeView, IDC_RFA_VOLUME, knob::kEventMouseUp, OnVolumeReleased, VTS_NONE)
ON_EVENT(CRFScopeView, IDC_RFA_VOLUME, knob::kEventReset, OnVolumeReset, VTS_NONE)
ON_EVENT(CRFScopeView, IDC_RFA_SQUELCH, knob::kEventPositionChangeUser, OnSquelchTurned, VTS_NONE)
ON_EVENT(CRFScopeView, IDC_RFA_SQUELCH, knob::kEventMouseUp, OnSquelchReleased, VTS_NONE)
ON_EVENT(CRFScopeView, IDC_RFA_SQUELCH, knob::kEventReset, OnSquelchReset, VTS_NONE)
ON_EVENT(CRFScopeView, IDC_RFA_GAIN, knob::kEventPositionChangeUser, OnGainTurned, VTS_NONE)
ON_EVENT(CRFScopeView, IDC_RFA_GAIN, knob::kEventMouseUp, OnGainReleased, VTS_NONE)
ON_EVENT(CRFScopeView, IDC_RFA_GAIN, knob::kEventReset, OnGainReset, VTS_NONE)
ON_EVENT(CRFScopeView, IDC_RFA_START, analog_output::kEventValueChange, OnStartChanged, VTS_NONE)
ON_EVENT(CRFScopeView, IDC_RFA_STOP, analog_output::kEventValueChange, OnStopChanged, VTS_NONE)
ON_EVENT(CRFScopeView, IDC_RFA_PAN_ZOOM, switch_quad::kEventButton1, OnPanDown, VTS_NONE)
ON_EVENT(CRFScopeView, IDC_RFA_PAN_ZOOM, switch_quad::kEventButton1 + 1, OnZoomIn, VTS_NONE)
ON_EVENT(CRFScopeView, IDC_RFA_PAN_ZOOM, switch_quad::kEventButton1 + 2, OnPanUp, VTS_NONE)
ON_EVENT(CRFScopeView, IDC_RFA_PAN_ZOOM, switch_quad::kEventButton1 + 3, OnZoomOut, VTS_NONE)
ON_EVENT(CRFScopeView, IDC_RFA_PLOT, plot::kEventMouseMove, OnPlotMouseMove, VTS_I4 VTS_I4)
END_EVENTSINK_MAP()

using sweep_field::Get32;
using sweep_field::Get8;
using sweep_field::Set32;
using sweep_field::Set8;

namespace {

// Taken on each side of the radio's frequency: from 146.000 MHz the sweep runs from 145.900 to
// 146.100 MHz, ten steps of 20 kHz.
constexpr uint32_t kAroundSpanHz = 100000;
constexpr uint32_t kAroundStepHz = 20000;
// The whole width of the fallback range, counted upwards from the low end of the radio's coverage;
// at the default step it holds ten steps.
constexpr uint32_t kDefaultSpanHz = 100000;
constexpr uint32_t kDefaultStepHz = 10000;

// A knob position taken to the nearest whole number, halves up.
double Whole(double position) {
    // Adding a half before the floor sends 2.5 to 3 and -2.5 to -2, whereas std::round would send
    // the second to -3.
    return std::floor(position + 0.5);
}

} // namespace

CRFScopeView::CRFScopeView(UINT form, const RFScopeKind& kind) : CEnhancedFormView(form), m_kind(kind) {}
CRFScopeView::~CRFScopeView() = default;

// Answers the live record inside the document's range, so a write through the reference changes
// the document. Until the range is linked, callers get one static record shared by the views in
// that state; it spares them a null check, but nothing written there reaches a document.
scan_vfo_record& CRFScopeView::Record() {
    static scan_vfo_record none{};
    return m_pRange ? m_pRange->parm : none;
}

// The document's own radio object goes before the rig's, so once a document is open its lists,
// limits and conversions come from there. The answer can be null, which is why most handlers test
// it before use.
Radio* CRFScopeView::TheRadio() const {
    if (m_pDocument && m_pDocument->GetRadio()) return m_pDocument->GetRadio();
    return m_pRig ? m_pRig->radio : nullptr;
}

// The rig is found and checked before the base class makes the window, so a missing context, an
// unknown rig or one that cannot sweep fails with no window to take down again.
BOOL CRFScopeView::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                          UINT id, CCreateContext* context) {
    if (!context) return FALSE;
    m_pRig = FindScopeRig(context);
    if (!m_pRig || !ScopeRigSweeps(m_pRig)) return FALSE;
    return CEnhancedFormView::Create(className, windowName, style, rect, parent, id, context);
}

// Skips a control that is already bound, so the exchange can run more than once, and one the form
// does not have, on which DDX_Control would fail. A control left out keeps a null m_hWnd, and the
// rest of the class tests that before touching it.
void CRFScopeView::BindIfPresent(CDataExchange* dx, UINT id, CWnd& control) {
    if (!control.m_hWnd && GetDlgItem(int(id))) DDX_Control(dx, int(id), control);
}

void CRFScopeView::DoDataExchange(CDataExchange* dx) {
    CEnhancedFormView::DoDataExchange(dx);
    // Ids and members are paired here once for all forms. A form may leave out any of them, and a
    // member used elsewhere without an m_hWnd test would break on such a form.
    const struct {
        UINT id;
        CWnd& control;
    } shared[] = {
        {IDC_RFA_PLOT, m_plot},
        {IDC_RFA_RIG_TITLE, m_rigTitle},
        {IDC_RFA_PEAK_PANEL, m_readoutPanel},
        {IDC_RFA_PEAK_FREQUENCY, m_frequencyReadout},
        {IDC_RFA_PEAK_LEVEL, m_levelReadout},
        {IDC_RFA_POINTER_FREQUENCY, m_cursorFrequency},
        {IDC_RFA_POINTER_LEVEL, m_cursorLevel},
        {IDC_RFA_START, m_start},
        {IDC_RFA_STOP, m_stop},
        {IDC_RFA_BANDWIDTH, m_bandwidthList},
        {IDC_RFA_MODE, m_modeList},
        {IDC_RFA_ATTENUATOR, m_attenuatorList},
        {IDC_RFA_OPTION_A, m_optionAList},
        {IDC_RFA_OPTION_B, m_optionBList},
        {IDC_RFA_COLOR_SCHEME, m_colorSchemeList},
        {IDC_RFA_SQUELCH, m_squelch},
        {IDC_RFA_VOLUME, m_volume},
        {IDC_RFA_GAIN, m_gain},
        {IDC_RFA_STATUS, m_status},
        {IDC_RFA_PAN_ZOOM, m_panZoom},
    };
    for (const auto& s : shared)
        BindIfPresent(dx, s.id, s.control);
}

// ---- Opening ----

bool CRFScopeView::OpenDocumentAndRadio() {
    CScanApp* app = CScanApp::GetScanApp();
    // Shown before anything is checked, so the frame is visible even when the opening fails below.
    if (CFrameWnd* frame = GetParentFrame()) frame->ShowWindow(SW_SHOWNORMAL);
    // The cast gives null for a document of another class, and the opening then fails before the
    // range or the radio is touched.
    m_pDocument = dynamic_cast<CSweepDoc*>(GetDocument());
    if (!m_pDocument || !m_pRig || !m_pRig->radio) return false;

    // The range and the radio it is swept with.
    if (!m_pDocument->GetRange()) m_pDocument->SetRoot(new Range);
    m_pRange = m_pDocument->GetRange();
    // Zero marks a range that has no radio type yet; a type already stored in the file is kept.
    if (m_pRange->m_radioType == 0) m_pRange->m_radioType = m_pRig->radio->type;
    // The document gets a radio object of its own, made from the type of the rig's radio. TheRadio
    // is asked after this, so it answers the new object, or the rig's radio, checked above, if
    // none was made.
    m_pDocument->SetRadio(Radio::CreateRadio(m_pRig->radio->type));
    Radio* radio = TheRadio();

    // A new document is named after the rig.
    if (m_pDocument->GetPathName().IsEmpty()) {
        CString extension;
        if (CDocTemplate* docTemplate = m_pDocument->GetDocTemplate())
            docTemplate->GetDocString(extension, CDocTemplate::filterExt);
        // FALSE keeps the made-up name out of the recent files list, since no file need exist
        // under it yet.
        m_pDocument->SetPathName(app->MakeDocPath(m_pRig->FileStem() + extension.c_str()).c_str(), FALSE);
    }

    m_section = m_pRig->name + m_kind.sectionSuffix;
    // GetTitle hands over a string the caller must delete; the unique_ptr does so when the
    // function returns.
    std::unique_ptr<std::string> title(m_pRig->GetTitle());
    if (m_rigTitle.m_hWnd) m_rigTitle.SetWindowText(title->c_str());
    // Kept for ResetLevelAxis, which draws the level axis between these two bounds.
    m_levelMin = int16_t(radio->signalMinimum);
    m_levelMax = int16_t(radio->signalMaximum);
    // The calibration mark is shown with the name, not part of it.
    m_pDocument->SetTitle((m_kind.titlePrefix + m_pRig->name).c_str());
    // 255 is the "true" of the byte flags here; other values read as uncalibrated.
    m_pDocument->SetTitleNote(m_pRig->calibrated == 255 ? " [Calibrated]" : " [Uncalibrated]");
    return true;
}

// Joins the rig and settles which range is swept: the radio window's request, the document's own
// range, or defaults if that range is unusable. It relies on the range and radio
// OpenDocumentAndRadio set up, since it writes through Record and m_pRange.
void CRFScopeView::TakeRigAndRange() {
    CScanApp* app = CScanApp::GetScanApp();
    Radio* radio = TheRadio();
    // A window whose sweep the rig would refuse does not take the radio only to give it back:
    // its start says why.
    if (!RefusingKind()) m_pRig->AttachWindow(int(m_kind.templateId), GetParentFrame());

    // Opened from a radio window: around its frequency or over its band, and not as the
    // rig's file.
    scan_vfo_record& record = Record();
    // Read before the rig's templateId is overwritten just below; after that the request would be
    // lost.
    const uint32_t request = m_pRig->templateId;
    // The request is this window's alone: a document of this kind opened later by name (File >
    // Open) reads its own range, not the radio window's request of before.
    m_pRig->templateId = m_kind.templateId;
    if (request == m_kind.aroundCommand || request == m_kind.bandCommand) {
        auto status = std::make_unique<::device>();
        m_pRig->DeviceStatus(status.get());
        // The whole record is copied, so mode, filter and the other receiver settings follow the
        // radio as well as its frequency. The start, stop and step copied with it are replaced
        // below.
        std::memcpy(&record, &status->current_vfo, sizeof record);
        const uint32_t hz = record.frequency;
        if (request == m_kind.aroundCommand) {
            Set32(record, sweep_field::kStart, hz - kAroundSpanHz);
            Set32(record, sweep_field::kStop, hz + kAroundSpanHz);
            Set32(record, sweep_field::kStep, kAroundStepHz);
        } else {
            band found{};
            // A found name is a number counted from 1, hence the test for at least 1 and the index
            // less one into the band plan. The lower edge and the step come from the band found,
            // the upper edge from the plan. Without a match the limits copied from the radio stay,
            // and the check further down replaces them if they cannot be swept.
            if (CBandSelect().LocateBand(record, found) && found.name >= 1) {
                Set32(record, sweep_field::kStart, found.lower);
                Set32(record, sweep_field::kStop, uint32_t(BuiltInBandPlan()[found.name - 1].upper));
                Set32(record, sweep_field::kStep, found.step);
            }
        }
        // Tells OnDestroy too that this window's document is not the rig's file, so its path is
        // not written to the profile at closing either.
        m_fromRadio = 255;
    } else {
        // Remembers the document as the rig's file for this kind of scope; OnDestroy writes the
        // path again in case it was saved under another name meanwhile.
        app->WriteProfileStringA(m_pRig->profileSection.c_str(), m_kind.documentKey,
                                 m_pDocument->GetPathName().c_str());
    }

    // A range that cannot be swept takes the radio's defaults.
    if (Get32(record, sweep_field::kStart) >= Get32(record, sweep_field::kStop) ||
        Get32(record, sweep_field::kStart) == 0 || Get32(record, sweep_field::kStep) == 0) {
        // Called before the limits are set, as it is given the whole range; the three writes after
        // it make sure the sweep limits are the ones below. With coverage from 100 kHz the range
        // becomes 100 to 200 kHz.
        radio->ChannelDefault(m_pRange);
        Set32(record, sweep_field::kStart, radio->coverageLow);
        Set32(record, sweep_field::kStop, radio->coverageLow + kDefaultSpanHz);
        Set32(record, sweep_field::kStep, kDefaultStepHz);
    }
    // The flags are read, joined and written back, so bits already set in the record survive.
    sweep_field::Write<uint16_t>(record, sweep_field::kFlags,
                                 sweep_field::Read<uint16_t>(record, sweep_field::kFlags) |
                                     sweep_field::kOpenedFlags);
    // What the opening filled in (the radio's type, defaults for a new or unsweepable range, a
    // radio window's look around) is no change of the operator's: closing the window untouched,
    // or leaving the program, asks nothing. A new file not saved is made the same way next time.
    m_pDocument->SetModifiedFlag(FALSE);
}

// Fits the form to the radio: fills the lists, then gives each knob the radio's range or removes
// it. It works on the bound controls, so the data exchange must have run before.
void CRFScopeView::SetUpListsAndKnobs() {
    Radio* radio = TheRadio();
    FillLists();
    const struct {
        CiKnobX& knob;
        UINT caption;
        DWORD control;
        int index;
    } knobs[] = {{m_squelch, IDC_RFA_SQUELCH_CAPTION, RADIO_CONTROL_SQUELCH, CONTROL_SQUELCH},
                 {m_volume, IDC_RFA_VOLUME_CAPTION, RADIO_CONTROL_VOLUME, CONTROL_VOLUME},
                 {m_gain, IDC_RFA_GAIN_CAPTION, RADIO_CONTROL_GAIN, CONTROL_GAIN}};
    for (const auto& k : knobs) {
        if (!k.knob.m_hWnd) continue;
        // The control bit says whether the radio has this receiver control at all; the limits in
        // receiverControls are used only when it does.
        if (radio->controls & k.control) {
            k.knob.SetPositionMin(radio->receiverControls[k.index].minimum);
            k.knob.SetPositionMax(radio->receiverControls[k.index].maximum);
        } else {
            // Destroying the window clears the knob's m_hWnd, so the handlers and
            // ShowReceiverSettings pass over it from then on. The caption goes too, or it would
            // label an empty spot.
            k.knob.DestroyWindow();
            if (CWnd* caption = GetDlgItem(int(k.caption))) caption->DestroyWindow();
        }
    }
    // Filled only while empty, so a second call does not double the items.
    if (m_colorSchemeList.m_hWnd && m_colorSchemeList.GetCount() == 0)
        for (const char* item : {"Dark", "Light"})
            m_colorSchemeList.AddString(item);
    if (m_levelReadout.m_hWnd) m_levelReadout.SetPrecision(0);
    if (m_cursorLevel.m_hWnd) m_cursorLevel.SetPrecision(1);
}

// Rebuilds the lists from the radio. It also runs from SendSweep when the rig's active state
// changed, and as ResetContent drops the selections, ShowRecord has to follow to put them back.
void CRFScopeView::FillLists() {
    Radio* radio = TheRadio();
    if (!radio) return;
    if (m_bandwidthList.m_hWnd) {
        m_bandwidthList.ResetContent();
        for (std::size_t i = 0; i < radio->filters.size(); ++i) {
            const int item =
                m_bandwidthList.AddString(format_bandwidth(radio->filters[i].bandwidthHz).c_str());
            // The item carries its index into the radio's filters, which OnBandwidthChanged reads
            // back and checks against the size before use.
            m_bandwidthList.SetItemData(item, i);
        }
    }
    const struct {
        CComboBox& list;
        const std::string& items;
        UINT caption;
    } lists[] = {{m_attenuatorList, radio->attenuators, IDC_RFA_ATTENUATOR_CAPTION},
                 {m_optionAList, radio->optionA, IDC_RFA_OPTION_A_CAPTION},
                 {m_optionBList, radio->optionB, IDC_RFA_OPTION_B_CAPTION},
                 {m_modeList, radio->modeNames, IDC_RFA_MODE_CAPTION}};
    for (const auto& l : lists) {
        if (!l.list.m_hWnd) continue;
        l.list.ResetContent();
        // The items of each list are packed in one string; SubStringCount and SubString take it
        // apart, and the part's number becomes the value ListChanged stores in the record.
        const int count = SubStringCount(l.items);
        for (int i = 0; i < count; ++i) {
            const int item = l.list.AddString(SubString(l.items, i).c_str());
            l.list.SetItemData(item, i);
        }
        const bool shown = count > 0;
        CWnd* caption = GetDlgItem(int(l.caption));
        // One kind of form removes the caption of an empty list for good, the other hides both
        // list and caption. Only the second way shows them again when a later fill finds items.
        if (m_kind.destroyEmptyCaptions) {
            if (!shown) {
                l.list.ShowWindow(SW_HIDE);
                if (caption) caption->DestroyWindow();
            }
        } else {
            l.list.ShowWindow(shown ? SW_SHOW : SW_HIDE);
            if (caption) caption->ShowWindow(shown ? SW_SHOW : SW_HIDE);
        }
    }
}

// ---- Sweeping ----

bool CRFScopeView::SetUpRecord(BYTE sweepKind, bool keepNormalized) {
    // Makes the record ready for a sweep and answers false if the radio refuses either end. In
    // that case nothing has been written yet, so the record still holds the operator's range and
    // SetUpRefusal can name it.
    Radio* radio = TheRadio();
    scan_vfo_record& record = Record();
    uint32_t start = Get32(record, sweep_field::kStart);
    uint32_t stop = Get32(record, sweep_field::kStop);
    // The check works on copies because NormalizeFreq may alter the value it is given; the altered
    // values are used only when keepNormalized asks for them.
    uint32_t checkStart = start, checkStop = stop;
    const bool refused = radio->NormalizeFreq(checkStart) || radio->NormalizeFreq(checkStop);
    if (keepNormalized) start = checkStart, stop = checkStop;
    if (refused) return false;
    // Limits entered the wrong way round are exchanged: 150 to 140 MHz is swept as 140 to 150 MHz.
    if (stop <= start) std::swap(start, stop);
    Set32(record, sweep_field::kStart, start);
    Set32(record, sweep_field::kStop, stop);

    // The record's filter entry: modulation, code and bandwidth alike; else code and
    // bandwidth (taking the entry's modulation); else the middle entry.
    if (!radio->filters.empty()) {
        // Each search stops taking entries once one is found, so the first match in the radio's
        // order wins and an exact match beats one that differs in modulation. A bandwidth of zero
        // means none was chosen and goes straight to the middle entry.
        const IFFilter* entry = nullptr;
        const DWORD bandwidth = Get32(record, sweep_field::kBandwidth);
        const BYTE code = Get8(record, sweep_field::kFilter);
        const BYTE modulation = Get8(record, sweep_field::kModulation);
        if (bandwidth != 0) {
            for (const IFFilter& f : radio->filters)
                if (!entry && f.modulation == modulation && f.filterCode == code &&
                    f.bandwidthHz == bandwidth)
                    entry = &f;
            for (const IFFilter& f : radio->filters)
                if (!entry && f.filterCode == code && f.bandwidthHz == bandwidth) entry = &f;
        }
        // With five filters this is index 2, the third; with four it is also index 2. The list is
        // known not to be empty here, so the index is valid.
        if (!entry) entry = &radio->filters[radio->filters.size() / 2];
        Set8(record, sweep_field::kFilter, entry->filterCode);
        Set32(record, sweep_field::kBandwidth, entry->bandwidthHz);
        // An entry good for any modulation leaves the record's mode alone; otherwise the mode must
        // follow the filter.
        if (entry->modulation != kAnyModulation) Set8(record, sweep_field::kModulation, entry->modulation);
    }

    // Both the current frequency and the resume point go to the start, so a range just set up is
    // swept from its beginning; SendSweep starts from the resume point.
    Set32(record, sweep_field::kFrequency, start);
    Set32(record, sweep_field::kResume, start);
    Set8(record, sweep_field::kSweepMarker, 255);
    Set8(record, sweep_field::kRepeat, 255);
    Set8(record, sweep_field::kSweepKind, sweepKind);
    Set8(record, sweep_field::kSquelchSum, 0);
    // Taken after the filter choice, which may have changed the modulation. SendSweep writes it
    // back into the record before each start.
    m_savedMode = Get8(record, sweep_field::kModulation);
    sweep_field::Write<uint16_t>(record, sweep_field::kLockUp, radio->sweepLockUp);
    sweep_field::Write<uint16_t>(record, sweep_field::kHang, radio->sweepHang);
    return true;
}

// Builds the text from the record's limits as they stand, for one of two causes: too many points,
// or ends the radio cannot tune. Without a rig the sentence speaks of "The radio".
std::string CRFScopeView::SetUpRefusal(bool tooManyPoints) {
    const scan_vfo_record& record = Record();
    const uint32_t start = Get32(record, sweep_field::kStart), stop = Get32(record, sweep_field::kStop);
    return tooManyPoints ? TooManyPointsReason(start, stop)
                         : (m_pRig ? m_pRig->name : std::string("The radio")) + " cannot tune " +
                               ScopeRangeText(start, stop);
}

// The reason stays readable in the plot after the refusal itself has been given.
void CRFScopeView::ShowSetUpRefusal(const std::string& reason) {
    ShowNotice(reason);
    ShowRefusal(reason);
}

// Sends the record to the rig, answering true only if it went out. It needs the form set up, no
// sweep running and a range that was accepted. The order matters: refusals are asked for first,
// then the rig is taken, then the device is opened, so that a start which cannot succeed disturbs
// as little as possible. The running state is not set here on success.
bool CRFScopeView::SendSweep() {
    if (m_initialised != 255 || m_stopped == 0 || !m_pRig || m_refused) return false;
    CFrameWnd* frame = GetParentFrame();
    // The engine knows both scopes' sweeps by the analyzer's window kind. A start the rig
    // would refuse takes nothing: the window holding the radio goes on undisturbed.
    if (const int refusing = RefusingKind(); refusing != 0) {
        RefuseStart(refusing);
        return false;
    }
    // A window that gave the radio back joins the rig again under its own kind first, so that
    // the rig names it rightly to the windows it refuses.
    if (!m_pRig->IsAttached(frame)) m_pRig->AttachWindow(int(m_kind.templateId), frame);
    // The earlier question attached nothing, so the answer of the real attach is still checked; a
    // nonzero one is a refusal.
    if (m_pRig->AttachWindow(int(IDR_SPECTRUM_ANALYZER), frame) != 0) {
        RefuseStart(int(IDR_SPECTRUM_ANALYZER));
        return false;
    }
    scan_vfo_record& record = Record();
    // Puts back the mode of the last set-up, in case the record's modulation was altered since. A
    // handler that changes the mode for a sweep must therefore change m_savedMode as well.
    Set8(record, sweep_field::kModulation, m_savedMode);
    // A device whose port went is opened anew; one a radio window's engine keeps is refused.
    if (RefuseStartOnLostPort(m_pRig)) {
        ShowNotAnswering();
        return false;
    }
    if (!m_pRig->IsOpen()) {
        // The opening waits on the radio while serving the program's messages: the window may be
        // closed meanwhile, and then nothing of it is touched.
        const HWND self = m_hWnd;
        // The token, the handle and the rig pointer are held in locals because the view itself may
        // be destroyed during OpenDevice. The handle is tested too, since the window can be gone
        // while the object still lives.
        const auto alive = LifeToken();
        const auto gone = [&] { return !*alive || !::IsWindow(self); };
        Rig* rig = m_pRig;
        const uint32_t status = rig->OpenDevice(this);
        if (gone()) {
            // The closed view can no longer let the device go, so it is done here through the
            // local rig pointer, without touching a member.
            ReleaseDeviceOfClosedScope(rig);
            return false;
        }
        // Bit 0x8000 of the status marks a failure.
        if (status & 0x8000) {
            TellDeviceOpenFailure(rig->name, status, "Start", "Radio", "Device Open", m_kind.sourceName,
                                  m_kind.deviceOpenLine);
            // Telling the failure can also serve messages, so the window may have closed by now
            // and the members below must not be touched.
            if (gone()) return false;
            m_pRig->DetachWindow(frame, 255);
            if (RadioNotAnswering(status)) ShowNotAnswering();
            return false;
        }
    }
    // When the active state changed, the lists are rebuilt and the record shown again, because the
    // rebuilding loses the selections.
    if (m_pRig->RefreshActive()) {
        FillLists();
        ShowRecord();
    }
    BeforeSpectrum(record);
    // An empty block makes OnSpanBlock ask for the size again, which may differ from the last
    // sweep's.
    m_spanBlock.clear();
    Set8(record, sweep_field::kSweepMarker, 255);
    const uint32_t start = Get32(record, sweep_field::kStart), stop = Get32(record, sweep_field::kStop);
    const uint32_t resume = Get32(record, sweep_field::kResume);
    // The sweep goes on from the resume point if that lies in the range, the stop not included.
    // For 100 to 110 MHz a resume point of 105 MHz is used, while 110 or 99 MHz starts again at
    // 100.
    Set32(record, sweep_field::kFrequency, resume < start || resume >= stop ? start : resume);
    // The engine sweeps silently; the range keeps the operator's volume.
    const BYTE volume = Get8(record, sweep_field::kVolume);
    Set8(record, sweep_field::kVolume, 0);
    m_pRig->Spectrum(&record);
    Set8(record, sweep_field::kVolume, volume);
    m_notAnswering = false;
    ShowNotice("");
    return true;
}

// Sets the view stopped as well, so that the next start passes SendSweep's check and tries the
// radio again.
void CRFScopeView::ShowNotAnswering() {
    m_notAnswering = true;
    m_stopped = 255;
    ShowNotAnsweringLamp();
    ShowNotice(ScopeNotAnsweringReason(m_pRig));
}

LRESULT CRFScopeView::OnLinkLost(WPARAM, LPARAM) {
    // Told for the device of the radio this window holds; a window that let it go has nothing
    // running on it.
    if (!m_pRig || !m_pRig->IsOpenFor(GetParentFrame())) return 0;
    LetGoOfLostRadio(m_pRig);
    ShowNotAnswering();
    return 0;
}

// Asks about both kinds a start has to attach under, the window's own first, and answers the first
// one refused or 0. It only asks, so the window now holding the radio is not displaced.
int CRFScopeView::RefusingKind() const {
    CFrameWnd* frame = GetParentFrame();
    for (const UINT tag : {m_kind.templateId, UINT(IDR_SPECTRUM_ANALYZER)})
        if (!m_pRig->RefusalReason(int(tag), frame).empty()) return int(tag);
    return 0;
}

// Says why a start was refused, in the plot and aloud. The reason can be empty when the rig
// refused the attach itself, and then the rig's busy text stands in.
void CRFScopeView::RefuseStart(int tag) {
    CFrameWnd* frame = GetParentFrame();
    std::string reason = m_pRig->RefusalReason(tag, frame);
    if (reason.empty()) reason = m_pRig->BusyReason();
    ShowNotice(reason, true);
    ShowTakenElsewhere();
    ShowRefusal(reason);
    // Attached on its way here (at opening, or just now under its own kind), the window took
    // the radio from the window it displaced: that window has it back and resumes.
    if (m_pRig->activeWindow == frame) m_pRig->DetachWindow(frame, 0);
}

// Works only while the notice names a holder, so a range refusal or a lost radio is not wiped out.
// If no other window holds the radio any more, the empty text clears the notice.
void CRFScopeView::RefreshHolderNotice() {
    if (!m_noticeNamesHolder) return;
    CFrameWnd* frame = GetParentFrame();
    std::string holder = HeldElsewhereNotice(m_pRig, frame, int(IDR_SPECTRUM_ANALYZER));
    if (holder.empty()) holder = HeldElsewhereNotice(m_pRig, frame, int(m_kind.templateId));
    ShowNotice(holder, true);
}

// Whether the text names a holder is stored before the comparison, because the same text may be
// shown again in the other role. The text itself is kept even without a plot.
void CRFScopeView::ShowNotice(const std::string& text, bool namesHolder) {
    m_noticeNamesHolder = namesHolder && !text.empty();
    if (text == m_notice) return;
    m_notice = text;
    PlotWidget* plot = Plot();
    if (!plot) return;
    // The annotation is made at the first text that is not empty and reused from then on; a
    // negative index means there is none yet. An empty text hides it rather than removing it, so
    // the index stays valid.
    if (m_noticeAnnotation < 0) {
        if (text.empty()) return;
        m_noticeAnnotation = plot->AddAnnotationText(50, 60, QString(), Qt::AlignHCenter, m_noticeColor);
    }
    plot->SetAnnotationText(m_noticeAnnotation, QString::fromStdString(text));
    plot->SetAnnotationVisible(m_noticeAnnotation, !text.empty());
}

// The colour is remembered too, since the annotation may not exist yet and is then created with
// it.
void CRFScopeView::SetNoticeColor(COLORREF color) {
    m_noticeColor = color;
    if (PlotWidget* plot = Plot(); plot && m_noticeAnnotation >= 0)
        plot->SetAnnotationColor(m_noticeAnnotation, color);
}

void CRFScopeView::ApplyTuning(scan_vfo_record* record) {
    if (m_pRig && record) m_pRig->VfoFastWrite(record);
}

// Applies a changed setting to a sweep. The pause must come first because SendSweep does nothing
// while a sweep runs, and the set-up must precede ShowRecord so that the form shows what will be
// swept.
void CRFScopeView::Restart() {
    PauseSweep();
    OnZoomNormal();
    PrepareSweep();
    ShowRecord();
    StartSweep();
}

int16_t CRFScopeView::CalibratedLevel(uint32_t sum, uint32_t count) {
    if (!m_pRig) return 0;
    // Averages the samples: a sum of 600 over 4 gives 150. A count of zero takes the sum as it is,
    // which also avoids the division. The result is capped at 255 to fit the byte; without the cap
    // 300 would wrap to 44.
    const uint32_t raw = count ? sum / count : sum;
    return m_pRig->CalibratedSignal(BYTE(std::min<uint32_t>(raw, 255)), 1);
}

// ---- The engine's sweep data ----

LRESULT CRFScopeView::OnSpanData(WPARAM, LPARAM) {
    if (!m_pRig) return 0;
    scan_event_record point{};
    // One message may stand for several points, so the points are taken until the low word of the
    // status is no longer zero.
    while ((m_pRig->SpanGetData(&point) & 0xFFFF) == 0) {
        const int16_t level = OnSweepSample(point);
        if (m_kind.readoutPerPoint) ShowReadout(point.frequency, level);
    }
    if (m_kind.readoutPerPoint && m_readoutPanel.m_hWnd) m_readoutPanel.SetWindowText("Current Activity");
    return 0;
}

LRESULT CRFScopeView::OnSpanBlock(WPARAM, LPARAM) {
    // A block message that arrives while another is being worked on is dropped, since both would
    // use the same buffer.
    if (m_blockBusy) return 0;
    m_blockBusy = 255;
    // Clears the busy mark on each way out, early returns included; a mark left set would drop all
    // later blocks.
    struct Clear {
        BYTE& busy;
        ~Clear() { busy = 0; }
    } clear{m_blockBusy};
    if (!m_pRig) return 0;
    if (m_spanBlock.empty()) {
        const uint32_t size = m_pRig->SpanGetBlockSize(0);
        // A size too small for the header leaves the buffer empty, so the next message asks again.
        if (size < span_field::kHeader) return 0;
        m_spanBlock.assign(size, 0);
        // The buffer's length goes into its own header before the block is fetched; the rest
        // starts as zeros.
        std::memcpy(m_spanBlock.data() + span_field::kLength, &size, 4);
        if (m_readoutPanel.m_hWnd) m_readoutPanel.SetWindowText("Peak Level");
    }
    const uint32_t status = m_pRig->SpanGetBlock(reinterpret_cast<span_block*>(m_spanBlock.data()), 0);
    if (status & 0x8000) return 0;
    const uint32_t levelsAt = uint32_t(span_field::kHeader);
    // Written after the fetch, so that the levels are read from right behind the header whatever
    // offset the fetch left there.
    std::memcpy(m_spanBlock.data() + span_field::kLevels, &levelsAt, 4);
    // Only as far as the block was copied.
    SpanBlockView block;
    if (!ReadSpanBlock(m_spanBlock.data(), m_spanBlock.size(), block) || block.points == 0) return 0;
    SweepPeak peak;
    // The first level seeds the peak, so a block always has a real point to show; that is why a
    // block without points was turned away above.
    peak.Offer(block.levels[0], block.start);
    for (uint32_t i = 0; i < block.points; ++i) {
        scan_event_record point{};
        point.time_stamp = block.time + i * (block.duration / block.points);
        // Points carry no frequency of their own in the block: with a start of 100 MHz and a step
        // of 10 kHz, point 3 lies at 100.030 MHz.
        point.frequency = block.start + i * block.step;
        point.signal_sum = block.levels[i];
        // A count of one makes the block's level pass through a sum and count average unchanged,
        // so OnSweepSample can treat both kinds of data alike.
        point.sample_count = 1;
        point.signal_min = point.signal_max = block.levels[i];
        peak.Offer(block.levels[i], point.frequency);
        OnSweepSample(point);
    }
    const Radio* radio = TheRadio();
    // Levels in the block count up from the radio's minimum: with a minimum of -120, a level of 40
    // is shown as -80.
    ShowReadout(peak.frequency, peak.level + (radio ? radio->signalMinimum : 0));
    return 0;
}

// The sender supplies both answers: wParam comes back when the view is stopped, lParam when it
// sweeps.
LRESULT CRFScopeView::OnSweepStateQuery(WPARAM wParam, LPARAM lParam) {
    return m_stopped ? LRESULT(wParam) : lParam;
}

void CRFScopeView::OnStartCommand() {
    if (IsSweeping()) {
        // A sweep whose radio went without this window being told (the loss reached another
        // window) runs no more: the start tries the radio again.
        if (!m_pRig || !m_pRig->PortLost()) return ShowQuietRefusal(kAlreadySweeping);
        LetGoOfLostRadio(m_pRig);
        // This also marks the view stopped, without which the StartSweep at the end would send
        // nothing.
        ShowNotAnswering();
    }
    // A range refused before is set up again: the operator changed nothing, so it is refused
    // again and the operator hears and reads why, rather than nothing.
    if (m_refused) {
        PrepareSweep();
        ShowRecord();
    }
    StartSweep();
}

void CRFScopeView::OnResumeCommand() {
    StartSweep();
}

void CRFScopeView::OnPauseCommand() {
    PauseSweep();
}

void CRFScopeView::OnRigTaken() {
    // A stopped view has nothing to pause; it still says who has the radio now. What the radio
    // answers is now the other window's to find out.
    if (IsSweeping()) PauseSweep();
    m_notAnswering = false;
    // Marked as naming a holder, so that RefreshHolderNotice can clear it once the radio is free.
    if (m_pRig) ShowNotice(m_pRig->BusyReason(), true);
    ShowTakenElsewhere();
}

void CRFScopeView::OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) {
    CEnhancedFormView::OnActivateView(activate, activateView, deactiveView);
    if (!activate || !m_pRig) return;
    // Another window may have let the radio go since this one was last active, so the notice is
    // brought up to date first.
    RefreshHolderNotice();
    auto* frame = dynamic_cast<CRFAnalyzerFrame*>(GetParentFrame());
    // Starts by itself only if the frame has its resume mark set and the rig's engineMode is not
    // 4.
    if (frame && frame->m_resume && m_pRig->engineMode != 4) StartSweep();
}

// ---- Read-outs and axes ----

void CRFScopeView::ShowReadout(uint32_t hz, int level) {
    if (m_frequencyReadout.m_hWnd) m_frequencyReadout.SetValue(hz / 1e6);
    if (m_levelReadout.m_hWnd) m_levelReadout.SetValue(level);
}

// Puts the record's receiver settings into the controls and answers the index of the first filter
// with the record's bandwidth, or -1. The knobs are set without an event, or the display would
// come back as a turn by the operator and be written to the record again.
int CRFScopeView::ShowReceiverSettings() {
    Radio* radio = TheRadio();
    if (!radio) return -1;
    const scan_vfo_record& record = Record();
    if (m_volume.m_hWnd) m_volume.SetPositionNoEvent(radio->ValueToKnob(CONTROL_VOLUME, record.volume));
    if (m_gain.m_hWnd) m_gain.SetPositionNoEvent(radio->ValueToKnob(CONTROL_GAIN, record.model_byte_93));
    if (m_squelch.m_hWnd) m_squelch.SetPositionNoEvent(radio->SquelchRawToRadio(record.squelch_level));
    if (m_attenuatorList.m_hWnd) m_attenuatorList.SetCurSel(record.attenuation);
    if (m_optionAList.m_hWnd) m_optionAList.SetCurSel(record.agc);
    if (m_optionBList.m_hWnd) m_optionBList.SetCurSel(record.model_bytes_97[0]);
    SelectModeItem(record.modulation);
    const DWORD bandwidth = Get32(record, sweep_field::kBandwidth);
    for (std::size_t i = 0; i < radio->filters.size(); ++i)
        if (radio->filters[i].bandwidthHz == bandwidth) {
            // The filter index serves as the list position, which holds because FillLists adds the
            // filters in order; a list that sorts its items would select the wrong one.
            if (m_bandwidthList.m_hWnd) m_bandwidthList.SetCurSel(int(i));
            return int(i);
        }
    return -1;
}

void CRFScopeView::SelectModeItem(int modulation) {
    if (!m_modeList.m_hWnd) return;
    const char* name = ModulationName(modulation);
    // A mode without a name, or one not in the radio's list, gives -1, which clears the selection
    // instead of leaving the old mode showing.
    m_modeList.SetCurSel(name && *name ? m_modeList.FindStringExact(-1, name) : -1);
}

void CRFScopeView::ResetLevelAxis() {
    // The axis takes a minimum and a span, not a maximum: levels from -120 to -20 are passed as
    // -120 and 100.
    if (PlotWidget* plot = Plot()) plot->SetAxis(PlotWidget::LevelAxis, m_levelMin, m_levelMax - m_levelMin);
}

void CRFScopeView::OnZoomNormal() {
    ResetFrequencyAxis();
    ResetLevelAxis();
}

void CRFScopeView::OnZoomNormalCommand() {
    PlotWidget* plot = Plot();
    // Reads the place and width of both axes, so that the state before and after the reset can be
    // compared. Without a plot both readings are zeros and count as unchanged.
    const auto axes = [plot] {
        return plot ? std::array<double, 4>{plot->AxisMinimum(PlotWidget::FrequencyAxis),
                                            plot->AxisSpan(PlotWidget::FrequencyAxis),
                                            plot->AxisMinimum(PlotWidget::LevelAxis),
                                            plot->AxisSpan(PlotWidget::LevelAxis)}
                    : std::array<double, 4>{};
    };
    const std::array<double, 4> before = axes();
    OnZoomNormal();
    if (axes() == before) ShowQuietRefusal(kAlreadyNormal);
}

void CRFScopeView::OnPlotMouseMove(long x, long y) {
    PlotWidget* plot = Plot();
    if (!plot) return;
    // The pixel is turned into a percentage of the axis and then into its value: at 25 percent of
    // an axis that starts at 144 and spans 4, the pointer reads 145. Outside the axes the last
    // values stay.
    const double xPercent = plot->PixelXToPercent(int(x));
    const double yPercent = plot->PixelYToPercent(int(y));
    if (xPercent >= 0 && xPercent <= 100) {
        m_x = plot->AxisMinimum(PlotWidget::FrequencyAxis) +
              plot->AxisSpan(PlotWidget::FrequencyAxis) * xPercent / 100.0;
        if (m_cursorFrequency.m_hWnd) m_cursorFrequency.SetValue(m_x);
    }
    if (yPercent >= 0 && yPercent <= 100 && m_cursorLevel.m_hWnd)
        m_cursorLevel.SetValue(plot->AxisMinimum(PlotWidget::LevelAxis) +
                               plot->AxisSpan(PlotWidget::LevelAxis) * yPercent / 100.0);
}

// ---- Knobs ----

void CRFScopeView::ApplyVolume(bool write) {
    // With `write` false the volume goes only into the record; with it true the radio is tuned at
    // once as well. The clamp keeps a converted value outside 0 to 255 from wrapping in the byte.
    Radio* radio = TheRadio();
    if (!m_volume.m_hWnd || !radio) return;
    // The record holds the radio's value (through the knob's scale and offset), which is
    // what the controls read back.
    Record().volume = BYTE(std::clamp(radio->KnobToValue(CONTROL_VOLUME, m_volume.GetPosition()), 0, 255));
    if (write) ApplyTuning(&Record());
}

void CRFScopeView::ApplySquelch(bool write) {
    Radio* radio = TheRadio();
    if (!m_squelch.m_hWnd || !radio) return;
    // The position is rounded before the conversion, so the radio gets the code of a whole knob
    // step.
    const WORD code = radio->SquelchRadioToRaw(Whole(m_squelch.GetPosition()));
    if (write && m_pRig) m_pRig->SetSquelch(code);
    // Stored before ApplyTuning, which sends the whole record and would otherwise carry the old
    // squelch.
    Record().squelch_level = BYTE(code);
    if (write) ApplyTuning(&Record());
}

void CRFScopeView::OnVolumeTurned() {
    ApplyVolume(m_stopped != 0);
}

void CRFScopeView::OnVolumeReleased() {
    ApplyVolume(m_stopped != 0);
    // Marked as changed on release, not while turning, so the document is touched once for a whole
    // turn.
    if (m_pDocument) m_pDocument->SetModifiedFlag();
}

void CRFScopeView::OnVolumeReset() {
    // The knob is set without an event, so the release handler is called by hand to store and
    // apply the default.
    if (Radio* radio = TheRadio(); radio && m_volume.m_hWnd)
        m_volume.SetPositionNoEvent(radio->receiverControls[CONTROL_VOLUME].defaultPosition);
    OnVolumeReleased();
}

void CRFScopeView::OnSquelchTurned() {
    // When stopped, the squelch goes out both by itself and with the whole record. During a sweep
    // the record is not sent, as that would tune the radio in the middle of it.
    if (m_stopped) {
        ApplySquelch(true);
        return;
    }
    // The band scope hears the squelch at once even while it sweeps; the record keeps it.
    Radio* radio = TheRadio();
    if (!m_kind.squelchWhileSweeping || !m_squelch.m_hWnd || !radio) return;
    const WORD code = radio->SquelchRadioToRaw(Whole(m_squelch.GetPosition()));
    if (m_pRig) m_pRig->SetSquelch(code);
    Record().squelch_level = BYTE(code);
}

void CRFScopeView::OnSquelchReleased() {
    if (m_pDocument) m_pDocument->SetModifiedFlag();
    // When sweeping, only the record is brought up to date, as the radio already got the squelch
    // while the knob was turned.
    if (m_stopped)
        ApplySquelch(true);
    else if (m_kind.squelchWhileSweeping)
        ApplySquelch(false);
}

void CRFScopeView::OnSquelchReset() {
    if (Radio* radio = TheRadio(); radio && m_squelch.m_hWnd)
        m_squelch.SetPositionNoEvent(radio->squelchDefault);
    OnSquelchReleased();
}

// A turn changes the record alone, even when the view is stopped; the radio hears of it on
// release, since during a sweep each change costs a restart.
void CRFScopeView::OnGainTurned() {
    Radio* radio = TheRadio();
    if (!m_gain.m_hWnd || !radio) return;
    Record().model_byte_93 = BYTE(std::clamp(radio->KnobToValue(CONTROL_GAIN, m_gain.GetPosition()), 0, 255));
}

void CRFScopeView::OnGainReleased() {
    // Takes the final position once more, which also serves OnGainReset, where no turn event came
    // before.
    OnGainTurned();
    if (m_stopped)
        ApplyTuning(&Record());
    else
        Restart();
    if (m_pDocument) m_pDocument->SetModifiedFlag();
}

void CRFScopeView::OnGainReset() {
    if (Radio* radio = TheRadio(); radio && m_gain.m_hWnd)
        m_gain.SetPositionNoEvent(radio->receiverControls[CONTROL_GAIN].defaultPosition);
    OnGainReleased();
}

// ---- Entries and lists ----

void CRFScopeView::EntryChanged(CiAnalogOutputX& entry, std::size_t offset, double scale) {
    if (!entry.m_hWnd) return;
    DWORD hz = 0;
    // Negative entries count as zero. The entry is scaled to hertz, so 146.52 with a scale of
    // 1000000 becomes 146520000; a result that cannot be had as a 32-bit frequency answers false.
    if (!scaled_to_hertz(std::max(0.0, entry.GetValue()), scale, &hz)) {
        // The box would go on showing a number the sweep never uses.
        ShowRecord();
        return ShowRefusal(kEntryTooHigh);
    }
    Set32(Record(), offset, hz);
    Restart();
    if (m_pDocument) m_pDocument->SetModifiedFlag();
}

void CRFScopeView::OnStartChanged() {
    EntryChanged(m_start, sweep_field::kStart, 1000000.0);
}

void CRFScopeView::OnStopChanged() {
    EntryChanged(m_stop, sweep_field::kStop, 1000000.0);
}

void CRFScopeView::OnBandwidthChanged() {
    Radio* radio = TheRadio();
    const int item = m_bandwidthList.m_hWnd ? m_bandwidthList.GetCurSel() : -1;
    if (!radio || item < 0) return;
    const std::size_t index = m_bandwidthList.GetItemData(item);
    if (index >= radio->filters.size()) return;
    const IFFilter& entry = radio->filters[index];
    scan_vfo_record& record = Record();
    Set8(record, sweep_field::kFilter, entry.filterCode);
    Set32(record, sweep_field::kBandwidth, entry.bandwidthHz);
    // A stopped view tunes the radio to the new filter at once and keeps its mode; a sweeping one
    // also takes the filter's modulation and starts over.
    if (m_stopped) {
        ApplyTuning(&record);
    } else {
        if (entry.modulation != kAnyModulation) {
            record.modulation = entry.modulation;
            // Changed together with the record's modulation, because SendSweep writes m_savedMode
            // back over it.
            m_savedMode = entry.modulation;
        }
        Restart();
    }
    if (m_pDocument) m_pDocument->SetModifiedFlag();
}

// Stores the selected item's number in the byte of the record at `offset`, then tunes or restarts.
// The lists for the attenuator and the two options differ only in that offset.
void CRFScopeView::ListChanged(CComboBox& list, std::size_t offset) {
    const int item = list.m_hWnd ? list.GetCurSel() : -1;
    if (item < 0) return;
    Set8(Record(), offset, BYTE(list.GetItemData(item)));
    if (m_stopped)
        ApplyTuning(&Record());
    else
        Restart();
    if (m_pDocument) m_pDocument->SetModifiedFlag();
}

void CRFScopeView::OnAttenuatorChanged() {
    ListChanged(m_attenuatorList, sweep_field::kAttenuator);
}

void CRFScopeView::OnOptionAChanged() {
    ListChanged(m_optionAList, sweep_field::kOptionA);
}

void CRFScopeView::OnOptionBChanged() {
    ListChanged(m_optionBList, sweep_field::kOptionB);
}

// ---- Pan and zoom ----

void CRFScopeView::PanZoom(int button) {
    // Paused before the limits are read and changed, so that StartSweep below finds the view
    // stopped.
    PauseSweep();
    scan_vfo_record& record = Record();
    const uint32_t start = Get32(record, sweep_field::kStart), stop = Get32(record, sweep_field::kStop);
    const uint32_t span = stop - start;
    // The analyzer stops at 0 Hz (and at the top of the 32-bit range); the band scope lets the
    // range wrap, which the radio's frequency check then refuses.
    const bool saturate = m_kind.panStopsAtZero;
    // With saturation a step past zero stops at 0; otherwise the unsigned subtraction wraps round.
    const auto down = [saturate](uint32_t hz, uint32_t by) { return saturate && hz <= by ? 0u : hz - by; };
    const auto up = [saturate](uint32_t hz, uint32_t by) {
        // The sum is made in 64 bits, so that it can be compared with the top of the 32-bit range
        // before it is cut down.
        return saturate ? uint32_t(std::min<uint64_t>(uint64_t(hz) + by, 0xFFFFFFFFu)) : hz + by;
    };
    uint32_t newStart = start, newStop = stop;
    // From 100 to 110 MHz the buttons give: 1, pan down, 95 to 105; 2, zoom in, 102.5 to 107.5; 3,
    // pan up, 105 to 115; 4, zoom out, 90 to 120.
    switch (button) {
    case 1:
        newStart = down(start, span / 2);
        // With saturation the stop is measured from the new start, so the width is kept at the
        // bottom: 2 to 12 MHz panned down becomes 0 to 10, not 0 to 7.
        newStop = saturate ? newStart + span : stop - span / 2;
        break;
    case 2:
        // The quarters are whole hertz, so a span under 4 Hz does not shrink further and the two
        // ends cannot cross.
        newStart = start + span / 4;
        newStop = stop - span / 4;
        break;
    case 3:
        newStart = up(start, span / 2);
        newStop = up(stop, span / 2);
        break;
    case 4:
        newStart = down(start, span);
        newStop = up(stop, span);
        break;
    default:
        return;
    }
    Set32(record, sweep_field::kStart, newStart);
    Set32(record, sweep_field::kStop, newStop);
    PrepareSweep();
    ShowRecord();
    StartSweep();
    if (m_pDocument) m_pDocument->SetModifiedFlag();
}

void CRFScopeView::OnPanDown() {
    PanZoom(1);
}

void CRFScopeView::OnZoomIn() {
    PanZoom(2);
}

void CRFScopeView::OnPanUp() {
    PanZoom(3);
}

void CRFScopeView::OnZoomOut() {
    PanZoom(4);
}

// ---- Size and close ----

void CRFScopeView::OnSize(UINT type, int cx, int cy) {
    CEnhancedFormView::OnSize(type, cx, cy);
    // Size messages can arrive before the plot is bound or while the window has no area; there is
    // nothing to lay out then.
    if (!GetParentFrame() || !m_plot.m_hWnd || cx <= 0 || cy <= 0) return;
    CRect area;
    m_plot.GetWindowRect(&area);
    ScreenToClient(&area);
    // The plot keeps its top left corner and takes all the room to the right and below. With 20
    // pixels or less left in either direction it keeps its old size.
    if (cx > area.left + 20 && cy > area.top + 20)
        m_plot.MoveWindow(area.left, area.top, cx - area.left, cy - area.top);
}

void CRFScopeView::OnDestroy() {
    if (m_pRig) {
        if (!m_fromRadio && m_pDocument)
            CScanApp::GetScanApp()->WriteProfileStringA(m_pRig->profileSection.c_str(), m_kind.documentKey,
                                                        m_pDocument->GetPathName().c_str());
        Rig* rig = m_pRig;
        // Cleared before the rig is told, so that a message arriving during the detach finds no
        // rig and returns. The detach comes before the base class's part, while the parent frame
        // can still be asked for.
        m_pRig = nullptr;
        rig->DetachWindow(GetParentFrame(), 1);
    }
    CEnhancedFormView::OnDestroy();
}

// ---- The forms' shared pieces ----

DialogControlTemplate ScopeInstrument(const char* windowClass, UINT id, int x, int y, int cx, int cy) {
    return dlg::Control("", id, windowClass, 0, x, y, cx, cy);
}

// Lays out the left column of a form: title, status and buttons on top, the caller's rows in the
// middle, the three knobs below. The rows have to fit between 34 and the knob captions at 162.
// Nine do, the ninth running from 146 to 158; a tenth would begin at 160 and run into the
// captions.
void AddScopeSettingsColumn(DialogTemplate& form, const ScopeSettingsRow* rows, std::size_t count) {
    form.Add(ScopeInstrument("TiLabel", IDC_RFA_RIG_TITLE, 4, 4, 148, 10))
        .Add(ScopeInstrument("TiLedRectangle", IDC_RFA_STATUS, 4, 17, 52, 12))
        .Add(dlg::PushButton("Start", ID_ANALYZER_START, 60, 17, 44, 12))
        .Add(dlg::PushButton("Pause", ID_ANALYZER_PAUSE, 108, 17, 44, 12));
    int y = 34;
    for (std::size_t i = 0; i < count; ++i) {
        const ScopeSettingsRow& row = rows[i];
        // Two units lower than its control, which centres the 8 units of text on the 12 of the
        // row. For a list, the height of 80 given below includes the part that drops down.
        form.Add(dlg::LText(row.caption, row.captionId, 4, y + 2, 42, 8));
        if (row.list)
            form.Add(dlg::ComboBox(row.control, 48, y, 104, 80, CBS_DROPDOWNLIST | WS_VSCROLL));
        else
            form.Add(ScopeInstrument("TiAnalogOutput", row.control, 48, y, 104, 12));
        y += 14;
    }
    form.Add(dlg::CText("Squelch", IDC_RFA_SQUELCH_CAPTION, 4, 162, 46, 8))
        .Add(dlg::CText("Volume", IDC_RFA_VOLUME_CAPTION, 55, 162, 46, 8))
        .Add(dlg::CText("Gain", IDC_RFA_GAIN_CAPTION, 106, 162, 46, 8))
        .Add(ScopeInstrument("TiKnob", IDC_RFA_SQUELCH, 7, 172, 40, 40))
        .Add(ScopeInstrument("TiKnob", IDC_RFA_VOLUME, 58, 172, 40, 40))
        .Add(ScopeInstrument("TiKnob", IDC_RFA_GAIN, 109, 172, 40, 40));
}
