// CPlotView: the scrolling view of the sweep-statistics scopes (the band occupancy scope and the
// interference correlator). It ties itself to one rig, keeps the sweep record of the range being
// swept, takes the span events the rig's device reports, and turns the range into a row of
// bins, one per channel step, each drawn as a bar above a caption strip that stays in place
// while the bars scroll. The subclasses say what a bin counts and how high its bar stands.
#pragma once

#include "engine/scan_records.h"
#include "mfc/common_controls.h"
#include "mfc/view.h"
#include "shell/bar_row.h"

#include <cstdint>
#include <string>
#include <vector>

class CBrush;
class CSweepDoc;
class Radio;
class Range;
class Rig;

// The range controls both scopes' bars share.
enum PlotBarControlId : UINT {
    kStartEdit = 27937,
    kStopEdit = 27938,
    kStepEdit = 27787,
    kAttenuatorList = 27531,
    kAttenuatorCaption = 27931,
    kSquelchKnob = 27541,
    kSquelchCaption = 27925,
    kRigTitleLabel = 27587,
};

// One bin's counters; what counts as busy is the subclass's.
struct PlotBin {
    uint32_t busy = 0;
    uint32_t idle = 0;
};

// More bins than this (a tiny step over a wide range) are refused like a range the radio
// refuses: the row would be wider than a scroll range holds.
inline constexpr unsigned kMaxPlotBins = 100000;

class CPlotView : public CScrollView {
    DECLARE_DYNCREATE(CPlotView)
public:
    CPlotView();
    ~CPlotView() override;

    BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                CCreateContext* context = nullptr) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnScrollBy(CSize delta, BOOL doScroll = TRUE) override;
    void OnInitialUpdate() override;
    void OnDraw(CDC* dc) override;
    BOOL OnPreparePrinting(CPrintInfo* info) override;

    // Stores the sweep record into the document's range; the subclasses lay the bins out.
    virtual void LayoutPlot();
    // One span event; the subclasses count it into its bin.
    virtual void AddSample(const scan_event_record& event);
    virtual int16_t CalibratedSignal(uint32_t sum, uint32_t count);

    // Whether the control bar and its controls are there (nothing is counted or drawn before).
    virtual bool BarReady() const { return false; }
    // The window kind the frame attaches to the rig under.
    virtual int RigTag() const { return 0; }

    // Whether the frame holds the rig, and so may sweep and tune with it.
    bool HoldsRig() const;
    // Brings the plot's notice up to date: empty while the frame holds the rig, else who holds
    // it (HeldElsewhereNotice), repainted when it changes; while the radio does not answer and
    // no other window holds it, that it does not. Answers HoldsRig().
    bool ShowHolder();
    // The radio does not answer (its cable pulled under the sweep, or its device would not open
    // for a start): the plot and the bar's lamp say so until a start reaches it again.
    void ShowNotAnswering();
    bool NotAnswering() const { return m_notAnswering; }
    const std::string& Notice() const { return m_notice; }
    // The control bar above the plot; null before the frame links it.
    virtual CWnd* ControlBarWindow() const { return nullptr; }

    scan_vfo_record& Record() { return m_record; }
    const scan_vfo_record& Record() const { return m_record; }
    uint32_t Start() const;
    uint32_t Stop() const;
    uint32_t Step() const;
    uint32_t CursorFrequency() const;
    // The frequency under client x, unclamped (left of the first bar lies below the start).
    int64_t FrequencyAt(int x) const;
    uint32_t ClampToRange(int64_t hz) const;
    // The bin of `hz`, or the bin count when it lies outside the bins.
    unsigned BinOf(uint32_t hz) const;
    // A bar's column and the caption strip, in client coordinates.
    CRect BarRect(unsigned index) const;
    CRect CaptionRect() const;
    // The caption's common start: "<start> to <stop> (<mode> <bandwidth>".
    std::string CaptionText() const;
    // `hz` as the caption and the bar's edits show it: the radio's own form, no leading blanks.
    std::string FrequencyText(uint32_t hz) const;
    Radio* TheRadio() const;
    CSweepDoc* SweepDocument() const;
    bool Refused() const { return m_refused != 0; }
    // Every child control with an id joins the tool tips, its tip the string of its id; a push
    // button also shows the icon of its id.
    void AddChildTools();
    // The document's caption "<window> - <rig> [Calibrated]" (or "[Uncalibrated]"), and the
    // frame shown without a layout of its own.
    void ShowRigCaption(const std::string& windowName);

    CToolTipCtrl m_toolTip;
    Rig* m_pRig = nullptr;
    scan_vfo_record m_record{};
    int m_captionHeight = 0;
    int m_margin = 0;
    int m_frameWidth = 10;
    int m_plotWidth = 0;
    int m_plotHeight = 0;
    int m_plotLeft = 0;
    int m_plotTop = 0;
    CSize m_lastSize;
    BYTE m_inLayout = 0;
    BYTE m_hfInMHz = 0;

    // The bins and their bars, laid out once for both scopes.
    std::vector<PlotBin> m_bins;
    int m_barWidth = 10;
    int m_barGap = 5;
    unsigned m_binCount = 0;
    BYTE m_refused = 0;
    std::string m_notice;
    bool m_notAnswering = false;

protected:
    // The common layout (steps shared by both scopes): the bar's range fields, the geometry,
    // the scroll sizes and new, empty bins. False (after the information beep) when the bins
    // cannot be made; then there are none and nothing is counted.
    bool LayoutBins();
    // The common intake: the bin index of the event, or the bin count when it is not taken.
    unsigned TakeSample(const scan_event_record& event);
    // After a bin changed: its bar and the caption strip are repainted, and the event's
    // frequency becomes the record's current frequency.
    void SampleTaken(unsigned index, const scan_event_record& event);
    // The frame, the bars (`value` of each bin, in pixels) and the caption strip.
    template <typename Value> void DrawPlot(CDC* dc, CBrush* brush, COLORREF above, Value value);
    // The whole client area (the part being repainted) in `color`, scrolled or not.
    void FillBackground(CDC* dc, COLORREF color);
    void DrawFrame(CDC* dc);
    void DrawBar(CDC* dc, CBrush* brush, COLORREF above, unsigned index, double value);
    void DrawCaption(CDC* dc, const std::string& text, COLORREF color, COLORREF background);
    // The notice across the upper half of the visible plot.
    void DrawNotice(CDC* dc, COLORREF color, COLORREF background);
    // Tunes the radio to the frequency under client x (the frame pauses first).
    void TuneAt(int x);
    // The hook for the frame's pause routine before a click tunes.
    virtual void PauseForTuning() {}
    // The frequency display of the bar after a click.
    virtual void ShowTunedFrequency(uint32_t hz) { (void)hz; }

    void OnSize(UINT type, int cx, int cy);
    void OnTimer(UINT_PTR id);
    void OnMouseMove(UINT flags, CPoint point);
    BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
    BOOL OnEraseBkgnd(CDC* dc);
    LRESULT OnSpanData(WPARAM wParam, LPARAM lParam);
    // Engine lost the device's port (the cable was pulled) while the frame held the radio.
    LRESULT OnLinkLost(WPARAM wParam, LPARAM lParam);
    // A child control's tip: the string of its id.
    BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()
};

template <typename Value> void CPlotView::DrawPlot(CDC* dc, CBrush* brush, COLORREF above, Value value) {
    DrawFrame(dc);
    if (m_bins.size() != m_binCount) return;
    for (unsigned i = 0; i < m_binCount; ++i)
        DrawBar(dc, brush, above, i, value(m_bins[i]));
}

// The operator's start of both scopes' frames: the frame takes the rig under the view's kind
// (the window it displaces pauses), then resumes; a refusal is heard and read. False when
// nothing was sent.
bool StartSweepFor(CPlotView* view, CWnd* frame, const char* source, int line);
// The resume routine both scopes' frames share: opens the rig's device for the view (a failure
// is reported with `source` and `line`, and the frame lets the rig go), breaks off a running
// command and sends the sweep record. Only the frame that holds the rig sweeps: another waits
// for the rig's resume or the operator's start. False when nothing was sent.
bool ResumeSweepFor(CPlotView* view, CWnd* frame, const char* source, int line);
// What both frames do as they go: the document's path is kept under `profileKey`, the device's
// command is broken off and the frame lets the rig go.
void ReleaseSweepRig(CPlotView* view, CWnd* frame, const char* profileKey);
// The squelch knob of both bars: its position, rounded half up, as the radio's raw squelch,
// sent to the radio and kept in the sweep record; `store` keeps it under "Squelch" instead.
void ApplySquelchKnob(CPlotView* view, double position, bool store);

// The pause routine both scopes' frames share: a beep without the rig, or when another window
// drives it; else the device's command is broken off.
void PauseSweepFor(Rig* rig, CWnd* frame);
