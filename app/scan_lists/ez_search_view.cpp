/*
 * Edits a set of search ranges beside the settings for searching them, and brings changes into a
 * running search. The first update reads the stored settings, turns roster entries that are not
 * ranges into empty range files and fills the grid. A change in the pane or the grid arrives as
 * WM_EZSEARCH_CHANGED: the ranges are checked and corrected, the settings stored and a timer
 * restarted. When the timer fires, the settings go into the recorder and the range records,
 * changed entries are saved, and the engine is stopped and resumed. The pane writes straight into
 * the view's members; the grid, the checks and the hit handler share the tuning records held by
 * the roster's ranges.
 */
#include "mfc/precompiled.h"

#include "scan_lists/ez_search_view.h"

#include "scan_lists/scan_list_roster_view.h"

#include "radio/RadioFrame.h"
#include "shell/audio_rec.h"
#include "shell/rig.h"

#include "dravik/frequency_format.h"
#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "dravik/radio.h"
#include "dravik/radio_model_info.h"
#include "dravik/scan_app.h"
#include "dravik/trimmed_text.h"
#include "dravik/ui/object_doc.h"
#include "mfc/print_info.h"
#include "mfc/refusal.h"
#include "win/dialogs.h"
#include "win/file_kit.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

namespace {

// The list's bytes as they are on disk, kept as `copy` through the one writer: a link someone
// else could have put at that name, or on the way to it, is not followed. A copy that cannot be
// written is told as a save that fails is.
bool KeepCopyOfList(const std::string& list, const std::string& copy) {
    std::string bytes;
    int status = FILE_OK;
    // errno is read straight after the call that failed, before another library call can change
    // it. The two branches differ in their fallback code, so the report tells a failed read from a
    // failed write.
    if (!ReadWholeFile(list, bytes, size_t(kMaxObjectFileSize)))
        status = FileStatusOfErrno(errno, FILE_READ_ERROR);
    else if (!WriteFileAtomically(copy, bytes))
        status = FileStatusOfErrno(errno, FILE_WRITE_ERROR);
    if (status == FILE_OK) return true;
    ReportFileFailure("Cannot save", copy, status,
                      "\n\nThe list is left as it is: its entries become ranges only once a copy of it "
                      "is kept.");
    return false;
}

} // namespace

IMPLEMENT_DYNCREATE(CEZSearchView, CScanListView)

BEGIN_MESSAGE_MAP(CEZSearchView, CScanListView)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_TIMER()
ON_MESSAGE(WM_EZSEARCH_CHANGED, OnSettingsChanged)
END_MESSAGE_MAP()

namespace {

constexpr uint8_t kLockedOutFlag = 2; // the log entry's mark of a hit that locked its channel out
constexpr uint8_t kEngineLockOut = 1;
constexpr uint16_t kNoChannelIndex = 0xFFFF;
// The range's IF bandwidth (32 bits, Hz) inside its tuning record.
constexpr std::size_t kParmIFBandwidth = 58;
// Ties the fixed offset to the record's layout: the field starts at byte 44, and 44 + 14 = 58. If
// a member before it changes size, the build stops here instead of ValidateRanges writing the
// bandwidth over another field.
static_assert(offsetof(scan_vfo_record, model_fields_44) + 14 == kParmIFBandwidth);

// The delay is kept in 16 bits and the limit in a byte: the pane takes no more than that.
constexpr double kLongestDelay = 65535;
constexpr int kLongestTimeLimit = 255;

// A whole number of seconds bound to an int, refused outside low..high.
class BoundedSecondsItem : public CXTPPropertyGridItem {
public:
    // Keeps only the address of the bound int, so that int must live as long as the item. The view
    // passes its own m_timeLimit.
    BoundedSecondsItem(LPCSTR caption, int* bound, int low, int high)
        : CXTPPropertyGridItem(caption), bound_(bound), low_(low), high_(high) {}
    CString GetValue() const override { return std::to_string(*bound_); }
    BOOL OnValueChanged(const CString& text) override {
        char* end = nullptr;
        const long value = std::strtol(text.c_str(), &end, 10);
        // Empty text is tested for itself because strtol would read it as 0. Text such as "12x"
        // leaves end on the x and is refused, and a number too large for a long is clamped to its
        // limit and so fails the range test. The bound value changes only after all tests pass.
        if (text.empty() || !end || *end != '\0' || value < low_ || value > high_) return FALSE;
        *bound_ = int(value);
        return TRUE;
    }

private:
    int* bound_;
    int low_, high_;
};

// Seconds with a fraction, refused outside 0..kLongestDelay.
class DelayItem : public CXTPPropertyGridItemDouble {
public:
    DelayItem(LPCSTR caption, double* bound) : CXTPPropertyGridItemDouble(caption, 0, "%0.2f", bound) {}
    BOOL OnValueChanged(const CString& text) override {
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        // strtod also accepts "inf" and "nan", which isfinite turns away. A comparison with NaN is
        // false, so the two range tests alone would let it through.
        if (text.empty() || !end || *end != '\0' || !std::isfinite(value) || value < 0 ||
            value > kLongestDelay)
            return FALSE;
        // The text has passed by now; the base class does the rest with it.
        return CXTPPropertyGridItemDouble::OnValueChanged(text);
    }
};

// Recording is on for any value but 0 (the stored default is 255).
class RecordingItem : public CXTPPropertyGridItemEnum {
public:
    using CXTPPropertyGridItemEnum::CXTPPropertyGridItemEnum;
    // The pane offers only 0 and 1, so a stored 255 matches neither choice; testing for nonzero
    // still shows it as "On".
    CString GetValue() const override { return GetEnum() ? "On" : "Off"; }
};

// Drops leading spaces only, not tabs. Text made up of spaces gives an empty string.
std::string EzSearchViewTrimLeft(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

// Used both to offer the bandwidth choice and to apply it, so a radio that shows no choice also
// gets no filter code from a stored slot.
bool FiltersSelectable(const Radio* radio) {
    return radio && (radio->controls & RADIO_CONTROL_IF_BANDWIDTH) && !radio->filters.empty();
}

} // namespace

// ---- Settings pane ----

LRESULT CEZSearchProp::ForwardNotification(WPARAM wParam, LPARAM lParam) {
    // SendMessage waits for the view's handler and hands back its result. While m_pNotifyWnd is
    // null or has no window, notices are dropped with 0.
    return m_pNotifyWnd && m_pNotifyWnd->GetSafeHwnd()
               ? m_pNotifyWnd->SendMessage(WM_EZSEARCH_CHANGED, wParam, lParam)
               : 0;
}

// ---- View ----

CEZSearchView::CEZSearchView() = default;
CEZSearchView::~CEZSearchView() = default;

// Calls CView's handler by name, passing over CScanListView. The grid and the pane are created
// later, in OnInitialUpdate.
int CEZSearchView::OnCreate(LPCREATESTRUCT cs) {
    return CView::OnCreate(cs) == -1 ? -1 : 0;
}

// A size message can come before the first update has created the grid and the pane;
// RepositionPanes tests each window handle for that reason.
void CEZSearchView::OnSize(UINT type, int cx, int cy) {
    CView::OnSize(type, cx, cy);
    RepositionPanes();
}

CRadioFrame* CEZSearchView::RadioFrame() const {
    return dynamic_cast<CRadioFrame*>(GetParentFrame());
}

// Goes through the frame, unlike ConvertEntriesToRanges and OpenFile, which use the view's own
// document. A parent that is not a radio frame gives null here.
CRosterDoc* CEZSearchView::ScanListDocument() const {
    CRadioFrame* frame = RadioFrame();
    CRosterDoc* document = frame ? frame->RadioDocument() : nullptr;
    return document && document->GetRoster() ? document : nullptr;
}

CAudioRec* CEZSearchView::Recorder() const {
    return m_pRig ? m_pRig->GetAudioLog() : nullptr;
}

void CEZSearchView::OnInitialUpdate() {
    CView::OnInitialUpdate();
    // BuildPane reads this pointer to decide whether to offer recording, so it must be set before
    // the pane is built. The later steps call Recorder() again instead.
    m_pAudioLog = Recorder();

    CScanApp* app = CScanApp::GetScanApp();
    const std::string section = m_pRig ? m_pRig->profileSection : std::string();
    if (app && !section.empty()) {
        const char* s = section.c_str();
        // Stored in thousandths of a second: the default 2.5 is passed as 2500, and a stored 2500
        // comes back as 2.5. For this and the settings below, the member's present value is the
        // default when nothing is stored.
        m_delay = app->GetProfileIntA(s, "EZSearchDelay", int(m_delay * 1000)) / 1000.0;
        // The strategy's default depends on the radio: 0 (continuous) for one with the HF
        // capability, 1 (channelized) for others and when no radio is set. A stored value replaces
        // it in the next line.
        m_strategy = m_pRadio && (m_pRadio->capabilities & RADIO_CAP_HF) ? 0 : 1;
        m_strategy = app->GetProfileIntA(s, "EZSearchStrategy", m_strategy);
        m_timeLimit = app->GetProfileIntA(s, "EZSearchTimeLimit", m_timeLimit);
        m_record = app->GetProfileIntA(s, "EZSearchRecord", m_record);
        m_lockoutMode = app->GetProfileIntA(s, "EZSearchLockoutMode", m_lockoutMode);
        m_filterSlot = app->GetProfileIntA(s, "EZSearchFilterSlot", m_filterSlot);
    } else {
        m_strategy = m_pRadio && (m_pRadio->capabilities & RADIO_CAP_HF) ? 0 : 1;
    }

    m_grid.SetDocument(GetDocument());
    m_grid.m_pRadio = m_pRadio;
    if (!m_grid.m_hWnd) m_grid.CreateGrid(WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), this, kScanListGridId);
    m_grid.m_pOwnerView = this;

    // The settings are already loaded here, so the pane opens with them. The notify window is set
    // only after BuildPane, so no notice sent while the items are being added reaches the view.
    if (!m_propGrid.m_hWnd && m_propGrid.Create(CRect(0, 0, 50, 50), this, kEzSearchPaneId)) {
        BuildPane();
        m_propGrid.m_pNotifyWnd = this;
    }

    // Must come before Fill, so that the rows are built from the new ranges and not from the
    // entries they replace.
    ConvertEntriesToRanges();

    m_grid.m_pRadio = m_pRadio;
    m_grid.Fill();
    RepositionPanes();
    // Sends the view its own change notice, so the loaded ranges and settings pass the same checks
    // as an edit and, if accepted, start the apply timer.
    SendMessage(WM_EZSEARCH_CHANGED, kEzSearchValueChanged, 0);
}

// Each item is bound to the address of a view member, so an accepted edit is already in the member
// when the change notice arrives. The bandwidth and recording items are added only where the radio
// or the recorder supports them.
void CEZSearchView::BuildPane() {
    CXTPPropertyGridItemCategory* category = m_propGrid.AddCategory("EZ Search Settings");
    category->SetDescription("This category contains parameters that control how the search is performed.");
    auto add = [&](CXTPPropertyGridItem* item, const char* description) {
        item->SetDescription(description);
        return category->AddChildItem(item);
    };

    // The constraint numbers are the values ValidateRanges tests and SaveSettings stores.
    // Renumbering them would give a stored setting another meaning.
    auto* strategy = new CXTPPropertyGridItemEnum("Search Strategy", 0, &m_strategy);
    strategy->GetConstraints()->AddConstraint("Continuous Coverage for HF", 0);
    strategy->GetConstraints()->AddConstraint("Channelized for VHF/UHF", 1);
    add(strategy,
        "Selects search strategy. Channelized is faster, but assumes all signals will have standard "
        "spacing. ");

    if (FiltersSelectable(m_pRadio)) {
        auto* bandwidth = new CXTPPropertyGridItemEnum("Bandwidth", 0, &m_filterSlot);
        // The choice's value is the filter's position in the radio's list, not its code;
        // ValidateRanges looks the code up from that position.
        for (std::size_t index = 0; index < m_pRadio->filters.size(); ++index)
            bandwidth->GetConstraints()->AddConstraint(
                EzSearchViewTrimLeft(format_bandwidth(m_pRadio->filters[index].bandwidthHz)).c_str(), index);
        add(bandwidth, "Selects IF filter bandwidth.");
    }

    if (m_pAudioLog) {
        auto* recording = new RecordingItem("Audio Recording", 0, &m_record);
        recording->GetConstraints()->AddConstraint("Off", 0);
        recording->GetConstraints()->AddConstraint("On", 1);
        add(recording, "Controls audio recording.");
    }

    add(new DelayItem("Delay Time (sec)", &m_delay),
        "Specifies how long to wait on channel after signal goes down (VHF/UHF only).");

    auto* lockout = new CXTPPropertyGridItemEnum("Lockout Mode", 0, &m_lockoutMode);
    lockout->GetConstraints()->AddConstraint("None", 0);
    lockout->GetConstraints()->AddConstraint("After Time Limit Reached", 1);
    add(lockout, "Selects automatic lock out mode.");

    add(new BoundedSecondsItem("Air Time Limit (sec)", &m_timeLimit, 0, kLongestTimeLimit),
        "Specifies how long to remain on an active channel (seconds).");

    category->Expand();
    m_propGrid.ShowHelp(TRUE);
    m_propGrid.SetVariableItemsHeight(TRUE);
    m_propGrid.SetTheme(2);
    m_propGrid.SetShowInplaceButtonsAlways(TRUE);
    m_propGrid.SetBorderStyle(3);
}

// Replaces, one entry at a time, the objects that are not ranges by new empty ranges in files of
// their own. Entries already of the range type are skipped, so a second run over a converted list
// changes nothing.
void CEZSearchView::ConvertEntriesToRanges() {
    auto* document = dynamic_cast<CRosterDoc*>(GetDocument());
    Roster* roster = document ? document->GetRoster() : nullptr;
    CScanApp* app = CScanApp::GetScanApp();
    if (!roster || !app) return;
    const std::string listPath = std::string(document->GetPathName());
    // One copy serves the whole run. It is taken just before the first entry is changed, so a list
    // that holds only ranges makes no copy.
    bool keptCopy = false;
    for (Object* child : roster->List()) {
        auto* entry = dynamic_cast<Slot*>(child);
        if (!entry || entry->m_typeCode == OBJECT_TYPE_RANGE) continue;
        // The entries' own files are not changed, but the list forgets them: a copy of the
        // list as it was lets the operator restore it. Without the copy nothing is changed.
        if (!keptCopy && !listPath.empty() && std::filesystem::exists(listPath)) {
            if (!KeepCopyOfList(listPath, EzSearchListCopy(listPath))) return;
            keptCopy = true;
        }
        document->ShareClose(nullptr);
        // The entry lets go of its old object before its path and type change; Load(0) below then
        // takes the object from the new path.
        entry->Release();

        // Removes every ".qws" from the name, wherever it stands. Each pass shortens the string by
        // four characters, so the loop ends.
        std::string stem = app->RemoveDocPath(listPath);
        for (auto at = stem.find(".qws"); at != std::string::npos; at = stem.find(".qws"))
            stem.erase(at, 4);
        char name[600];
        // With the stem "city" and index 7 the name is "city_EZ_SEARCH_07.qwr". Indexes above 99
        // are printed in full, and a name too long for the buffer is cut short, not written past
        // its end.
        std::snprintf(name, sizeof name, "%s_EZ_SEARCH_%02u.qwr", stem.c_str(), unsigned(entry->m_index));
        const std::string path = app->MakeDocPath(name);
        File range;
        range.m_path = path;
        range.SetObject(new Range);
        // An entry whose range cannot be written keeps its file: the operator read why, and the
        // list does not name a range that is not there.
        if (SaveAndReport(range) != FILE_OK) {
            // Path and type are still the old ones here, so this loads the entry's former object
            // again. Entries converted earlier in the loop stay ranges.
            entry->Load(0);
            break;
        }
        entry->m_path = path;
        entry->m_typeCode = OBJECT_TYPE_RANGE;
        entry->m_enabled = 255; // searched once it has its edges
        document->SetModifiedFlag(TRUE);
        entry->Release();
        entry->Load(0);
    }
}

void CEZSearchView::RepositionPanes() {
    CRect client;
    GetClientRect(&client);
    // The settings take a third, more when their captions and choices need it, at most half.
    const int width = client.right - client.left;
    // In a client 900 wide a third is 300. A pane that needs 380 gets 380, while one that needs
    // 600 is held to half, 450, and the grid takes the rest.
    const int settings =
        std::min(std::max(width / 3, m_propGrid.m_hWnd ? m_propGrid.GetIdealWidth() : 0), width / 2);
    if (m_grid.m_hWnd)
        m_grid.MoveWindow(settings, client.top, client.right - settings, client.bottom - client.top, TRUE);
    if (m_propGrid.m_hWnd)
        m_propGrid.MoveWindow(client.left, client.top, settings - client.left, client.bottom - client.top,
                              TRUE);
}

// Returns 0 for a notice it does not handle and 1 for one it does, even when the checks refuse the
// ranges. A refusal stores nothing and starts no timer.
LRESULT CEZSearchView::OnSettingsChanged(WPARAM wParam, LPARAM) {
    if (!ScanListDocument() || wParam != kEzSearchValueChanged) return 0;
    if (ValidateRanges()) {
        SaveSettings();
        // Restarting the timer merges a run of edits: with the delay of 3000 ms, changes at 0 and
        // 2 seconds are applied together at 5 seconds.
        KillTimer(kEzSearchApplyTimer);
        SetTimer(kEzSearchApplyTimer, kEzSearchApplyDelayMs, nullptr);
    }
    return 1;
}

// Checks the settings first, then each range in roster order, correcting in memory what it can.
// FALSE means there is no document, or a fault the operator has been told of; the check stops
// there, and corrections made to earlier rows stay.
BOOL CEZSearchView::ValidateRanges() {
    CRosterDoc* document = ScanListDocument();
    if (!document) return FALSE;
    // The pane refuses negative limits, but a stored setting is read without that check. A
    // negative limit becomes 0 and also turns the lock-out off, because with a limit of 0 every
    // hit would count as long enough.
    if (m_timeLimit < 0) {
        m_timeLimit = 0;
        m_lockoutMode = 0;
    }
    // The recorder looks for 5 seconds, so the limit has to be at least 6. This stands before the
    // loop, so no range is touched when it fails.
    if (CAudioRec* recorder = Recorder();
        recorder && recorder->File()->SegmentControl == kRecorderFrequencyStableMode && m_timeLimit < 6) {
        MessageBeep(MB_ICONINFORMATION);
        char text[400];
        std::snprintf(text, sizeof text,
                      "The cut control mode in the audio record is set to the \"frequency stable\" mode. The "
                      "time limit must be greater than the time the audio recorder looks for a stable "
                      "frequency (%u seconds).",
                      kRecorderStableSeconds);
        MessageBox(text, "Time Limit Too Short", MB_ICONINFORMATION);
        return FALSE;
    }
    const bool selectable = FiltersSelectable(m_pRadio);
    document->GetRoster()->Load(0);
    long row = -1;
    std::string replacedStep;
    for (Object* child : document->GetRoster()->List()) {
        // Counted before an entry can be skipped, so the number stays equal to the grid row when
        // an entry holds no range.
        ++row;
        auto* entry = dynamic_cast<Slot*>(child);
        auto* range = entry ? dynamic_cast<Range*>(entry->m_object) : nullptr;
        if (!range) continue;
        scan_vfo_record& parm = range->parm;
        // Shared by the corrections below: rewrites and redraws the row, and marks the list for
        // saving.
        const auto changed = [&] {
            m_grid.FillRow(row, range);
            m_grid.RedrawRow(row);
            document->SetModifiedFlag(TRUE);
        };
        if (parm.low_limit == 0 || parm.high_limit == 0) {
            // A range without both edges is marked locked out and left out of the other checks.
            // The test keeps a range that already has the mark from setting the modified flag on
            // every pass.
            if (parm.lockout_counter != 255) {
                parm.lockout_counter = 255;
                changed();
            }
            continue;
        }
        if (m_pRadio) {
            // The edge is copied before NormalizeFreq gets it, so the message names the frequency
            // as it was stored. A nonzero result opens the offending cell for editing and ends the
            // check.
            const std::pair<int, DWORD*> edges[] = {{kEzStart, &parm.low_limit}, {kEzStop, &parm.high_limit}};
            for (const auto& [col, edge] : edges)
                if (const DWORD stored = *edge; m_pRadio->NormalizeFreq(*edge) != 0) {
                    ShowRefusal("The " + m_pRadio->modelName + " cannot tune " +
                                TrimmedText(format_freq_vhf(stored), " ") + " MHz: correct the range's " +
                                (col == kEzStart ? "start" : "stop"));
                    m_grid.GotoCell(col, row);
                    m_grid.StartEdit();
                    return FALSE;
                }
        }
        // Runs after both edges are known to be tunable. A start of 150 and a stop of 140 become
        // 140 and 150.
        if (parm.high_limit <= parm.low_limit) {
            std::swap(parm.low_limit, parm.high_limit);
            changed();
        }
        // Bandwidth, step and restrictions all depend on the radio model; without one only the
        // edges are put in order.
        if (!m_pRadio) continue;
        // The parm keeps the radio's code of the chosen filter, as its restrictions read it.
        const std::size_t slot = std::size_t(BYTE(m_filterSlot));
        // The cast makes a negative slot large: -1 becomes 255, which lies past the end of a
        // shorter filter list. Such a slot, or a radio without a filter choice, gives code 0.
        parm.bandwidth =
            selectable && slot < m_pRadio->filters.size() ? m_pRadio->filters[slot].filterCode : 0;
        const DWORD bandwidth = m_pRadio->FilterToIFBandwidth(parm.bandwidth);
        // Copied as bytes because offset 58 is not a multiple of four, so a DWORD pointer there
        // would be misaligned.
        std::memcpy(reinterpret_cast<BYTE*>(&parm) + kParmIFBandwidth, &bandwidth, sizeof bandwidth);
        if (m_strategy == 0) {
            // Continuous coverage steps by the bandwidth, adjusted by NormalizeStep for the
            // range's start. The record changes only if the result differs, so repeated checks
            // leave a settled range alone.
            DWORD step = bandwidth;
            m_pRadio->NormalizeStep(parm.low_limit, &step);
            if (step != parm.step) {
                // Only the first replaced step is kept for the message, so the operator sees one
                // notice and not one per row. A step of 0 is filled in without a notice.
                if (parm.step != 0 && replacedStep.empty())
                    replacedStep =
                        "Step " + TrimmedText(format_freq_hf(parm.step), " ") + " kHz of " +
                        (range->m_name.empty() ? "row " + std::to_string(row + 1) : range->m_name) +
                        " is now " + TrimmedText(format_freq_hf(step), " ") +
                        " kHz, the bandwidth: Continuous Coverage searches in steps of the "
                        "bandwidth (Channelized keeps a step of your own)";
                parm.step = step;
                changed();
            }
        } else if (parm.step == 0) {
            // A channelized range without a step would search nothing, and the search would
            // start on an empty list: it takes the model's step.
            scan_vfo_record defaults = parm;
            // Works on a copy, so only the default step is taken and the range's edges and other
            // fields stay as they are.
            m_pRadio->ParmDefault(defaults);
            if (defaults.step != 0) {
                parm.step = defaults.step;
                changed();
            }
        }
        if (m_pRadio->CheckRestrictions(parm) != 0) document->SetModifiedFlag(TRUE);
    }
    // A step the operator gave is not replaced without a word.
    if (!replacedStep.empty()) ShowRefusal(replacedStep);
    return TRUE;
}

// The keys and the scale of the delay must match what OnInitialUpdate reads. They are kept in the
// rig's own profile section, so without a rig nothing is stored.
void CEZSearchView::SaveSettings() {
    CScanApp* app = CScanApp::GetScanApp();
    if (!app || !m_pRig) return;
    const char* s = m_pRig->profileSection.c_str();
    app->WriteProfileInt(s, "EZSearchDelay", int(m_delay * 1000));
    app->WriteProfileInt(s, "EZSearchStrategy", m_strategy);
    app->WriteProfileInt(s, "EZSearchTimeLimit", m_timeLimit);
    app->WriteProfileInt(s, "EZSearchRecord", m_record);
    app->WriteProfileInt(s, "EZSearchLockoutMode", m_lockoutMode);
    app->WriteProfileInt(s, "EZSearchFilterSlot", m_filterSlot);
}

// Applies the settings in a fixed order: pause, set up the recorder, fill the range records, save,
// then stop and resume the engine. The records are complete and saved before the engine is told to
// resume.
void CEZSearchView::OnTimer(UINT_PTR id) {
    CScanListView::OnTimer(id);
    // Windows timers repeat; killing it here makes each accepted change apply once.
    KillTimer(kEzSearchApplyTimer);
    CRadioFrame* frame = RadioFrame();
    if (!frame) return;
    CAudioRec* recorder = Recorder();
    // Only a search running in this window is paused for the new settings. The apply step also
    // follows the window's first update, before its list has anything to search: the operator
    // asked nothing of the radio then, and the pause command would be refused in his name.
    if (m_pRig && m_pRig->IsEngineOpenFor(frame)) frame->OnPauseScanning();
    // Only the On branch sets the cut control, limit and invert fields; Off clears the remote
    // record flag and leaves the others as they were.
    if (recorder) {
        if (m_record) {
            recorder->File()->SegmentControl = 1;
            recorder->m_remoteRecord = 255;
            recorder->m_cutLimit = 180;
            recorder->m_invertMode = 0;
        } else {
            recorder->m_remoteRecord = 0;
        }
    }
    if (CRosterDoc* document = ScanListDocument(); document && document->GetRoster()->Load(0) >= 0)
        for (Object* child : document->GetRoster()->List()) {
            auto* entry = dynamic_cast<Slot*>(child);
            auto* range = entry ? dynamic_cast<Range*>(entry->m_object) : nullptr;
            if (!range) continue;
            entry->m_log = 255;
            entry->m_third = 255;
            range->parm.reserved_27 = 0;
            // The pane's limit of 255 makes the value fit the byte.
            range->parm.hit_limit = BYTE(m_timeLimit);
            // Only whole numbers fit this field: a delay of 2.5 is written as 2.
            range->parm.hang = uint16_t(DWORD(m_delay));
            range->parm.output2_on = m_record ? 255 : 0;
        }
    // The ranges are written now, or the search set would be lost with the window.
    if (CRosterDoc* document = ScanListDocument()) document->SaveChangedEntries();
    frame->StopEngine();
    frame->m_stallFlag = 255;
    frame->ResumeAfterEdit();
}

// Locks a range out when one transmission lasted long enough: the log entry, the range, the
// engine, the grid row and the document are each brought up to date.
void CEZSearchView::OnHitLogged(Log* entry, Object* object) {
    auto* range = dynamic_cast<Range*>(object);
    if (!entry || !range || m_lockoutMode != 1) return;
    // The duration is compared in milliseconds: with a limit of 20, a hit of 19999 is ignored and
    // one of 20000 locks out.
    if (entry->m_duration < DWORD(m_timeLimit) * 1000u) return;
    entry->m_flags |= kLockedOutFlag;
    range->parm.lockout_counter = 255;
    if (m_pRig) {
        // Value-initialised, so the fields not set below go to the engine as zero. The command
        // carries the range's tag and its frequency at this moment.
        engine_command_block block{};
        block.op = kEngineLockOut;
        block.id = range->parm.channel_tag;
        block.value = int32_t(range->parm.frequency);
        block.index = kNoChannelIndex;
        m_pRig->EngineCommand(&block);
    }
    // The lock-out is the list's: its row shows it and the list is saved with it.
    for (long row = 0; row < m_grid.GetNumberRows(); ++row)
        if (m_grid.RangeAt(row) == range) {
            m_grid.FillRow(row, range);
            m_grid.RedrawRow(row);
        }
    // Set even when no grid row shows the range, because its record has changed in either case.
    if (CDocument* document = GetDocument()) document->SetModifiedFlag(TRUE);
}

// ---- Printing and files, as the roster view ----

void CEZSearchView::OnDraw(CDC* dc) {
    // On screen the grid and the pane are child windows that paint themselves, so the view draws
    // only for the printer.
    if (m_bPrinting) m_grid.PrintPage(dc, m_printPage);
}

void CEZSearchView::OnBeginPrinting(CDC* dc, CPrintInfo* info) {
    BeginGridPrinting(m_grid, dc, info);
}

void CEZSearchView::OpenFile(CString path) {
    auto* document = dynamic_cast<CRosterDoc*>(GetDocument());
    if (!document) return;
    OpenRosterFile(*document, path);
    // The rows still show the former list until they are rebuilt from the document.
    m_grid.Fill();
}

CString CEZSearchView::ChooseRoster() {
    return ChooseRosterFile(this);
}

// The path passed in is not used; the choice comes from ChooseRoster. An empty choice returns
// FALSE with the current list still open.
BOOL CEZSearchView::SelectFile(const char*) {
    const CString chosen = ChooseRoster();
    if (chosen.empty()) return FALSE;
    OpenFile(chosen);
    return TRUE;
}
