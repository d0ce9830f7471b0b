/*
 * Puts a QStatusBar into the frame's main window and keeps a list of panes beside it. Panes other
 * than the message pane each own a QLabel, while the message pane has none and goes through the
 * bar's own message. Text and style changes are stored in the pane first, and ApplyStyle then
 * brings the label into line. On idle, OnUpdateCmdUI walks the panes and lets the frame's handlers
 * change them through StatusPaneCmdUI, which calls back into the same setters. Create has to
 * succeed before SetIndicators can add panes.
 */
#include "mfc/precompiled.h"

#include "toolkit/status_bar.h"

#include "mfc/cmd_ui.h"
#include "mfc/frame.h"
#include "mfc/resources.h"

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

IMPLEMENT_DYNAMIC(CToolkitStatusBar, CWnd)

BEGIN_MESSAGE_MAP(CToolkitStatusBar, CWnd)
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

namespace {

// An update-UI element standing for one indicator pane.
class StatusPaneCmdUI : public CCmdUI {
public:
    // Refers to its pane by index through the bar's range-checked setters, so a handler that
    // replaces the panes leaves no dangling pane reference here.
    explicit StatusPaneCmdUI(CToolkitStatusBar* bar) : bar_(bar) {}

    // Changes just the disabled bit, so borders and other style bits survive.
    void Enable(BOOL on) override {
        m_bEnableChanged = TRUE;
        const UINT style = bar_->GetPaneStyle(int(m_nIndex));
        bar_->SetPaneStyle(int(m_nIndex),
                           on ? (style & ~kStatusPaneDisabled) : (style | kStatusPaneDisabled));
    }
    void SetCheck(int) override {}
    void SetText(LPCSTR text) override { bar_->SetPaneText(int(m_nIndex), text); }

private:
    CToolkitStatusBar* bar_;
};

// Null when there is no frame or its widget is not a QMainWindow; Create then fails before any
// window is made.
QMainWindow* FrameMainWindow(const CFrameWnd* frame) {
    return frame ? qobject_cast<QMainWindow*>(frame->GetWidget()) : nullptr;
}

} // namespace

CToolkitStatusBar::CToolkitStatusBar() = default;

CToolkitStatusBar::~CToolkitStatusBar() = default;

// A second call on a live bar is refused. frame_ is set before CreateEx because CreateWidget reads
// it to find the main window.
BOOL CToolkitStatusBar::Create(CFrameWnd* frame, DWORD style, UINT id) {
    if (!FrameMainWindow(frame) || m_hWnd) return FALSE;
    frame_ = frame;
    return CreateEx(0, "ToolkitStatusBar", nullptr, style | WS_CHILD, CRect(0, 0, 0, 0), frame, id);
}

QWidget* CToolkitStatusBar::CreateWidget(CREATESTRUCT&, QWidget*) {
    QMainWindow* window = FrameMainWindow(frame_);
    if (!window) return nullptr;
    auto* bar = new QStatusBar;
    bar->setSizeGripEnabled(true);
    // The main window takes ownership of the bar here, which is why it was made without a parent.
    window->setStatusBar(bar);
    return bar;
}

QStatusBar* CToolkitStatusBar::Bar() const {
    return qobject_cast<QStatusBar*>(GetWidget());
}

bool CToolkitStatusBar::IsMessagePane(int index) const {
    return index == 0 && !panes_.empty() && panes_[0].id == ID_SEPARATOR;
}

// Arguments are checked before the old panes go, so a refused call keeps them. A count of 0 is
// valid and leaves no panes.
BOOL CToolkitStatusBar::SetIndicators(const UINT* ids, int count) {
    QStatusBar* bar = Bar();
    if (!bar || count < 0 || (count > 0 && !ids)) return FALSE;
    for (Pane& pane : panes_)
        delete pane.label;
    panes_.clear();
    for (int i = 0; i < count; ++i) {
        Pane pane;
        pane.id = ids[i];
        // Only a separator at index 0 becomes the message pane; a later one gets an empty label.
        if (i == 0 && pane.id == ID_SEPARATOR) {
            pane.style = kStatusPaneNoBorders | kStatusPaneStretch;
            panes_.push_back(pane);
            continue;
        }
        pane.label = new QLabel(bar);
        pane.label->setAlignment(Qt::AlignCenter);
        // An indicator's resting text is its string; it sizes the pane.
        const QString text =
            pane.id == ID_SEPARATOR ? QString() : QString::fromLocal8Bit(AfxLoadString(pane.id).c_str());
        // The stored width is that of the text alone, and the label adds a space on each side:
        // with text 30 pixels wide and a space of 4, width is 30 and the label 38.
        pane.width = pane.label->fontMetrics().horizontalAdvance(text);
        pane.text = text;
        pane.label->setText(text);
        pane.label->setFixedWidth(pane.width + 2 * pane.label->fontMetrics().horizontalAdvance(' '));
        bar->addPermanentWidget(pane.label);
        panes_.push_back(pane);
    }
    return TRUE;
}

UINT CToolkitStatusBar::GetItemID(int index) const {
    return index >= 0 && index < int(panes_.size()) ? panes_[size_t(index)].id : 0;
}

int CToolkitStatusBar::CommandToIndex(UINT id) const {
    for (size_t i = 0; i < panes_.size(); ++i)
        if (panes_[i].id == id) return int(i);
    return -1;
}

// The label keeps its fixed width, so longer text does not widen the pane; SetPaneInfo does that.
// Null text counts as empty.
BOOL CToolkitStatusBar::SetPaneText(int index, LPCSTR text, BOOL) {
    if (index < 0 || index >= int(panes_.size())) return FALSE;
    const QString shown = QString::fromLocal8Bit(text ? text : "");
    if (IsMessagePane(index)) {
        if (QStatusBar* bar = Bar()) bar->showMessage(shown);
        return TRUE;
    }
    Pane& pane = panes_[size_t(index)];
    pane.text = shown;
    ApplyStyle(pane);
    return TRUE;
}

// For the message pane this is what the bar shows now, whoever set it. For an indicator it is the
// stored text, even while the pane is disabled and looks blank.
CString CToolkitStatusBar::GetPaneText(int index) const {
    if (index < 0 || index >= int(panes_.size())) return {};
    if (IsMessagePane(index)) {
        QStatusBar* bar = Bar();
        return bar ? CString(bar->currentMessage().toLocal8Bit().toStdString()) : CString();
    }
    return CString(panes_[size_t(index)].text.toLocal8Bit().toStdString());
}

void CToolkitStatusBar::GetPaneInfo(int index, UINT& id, UINT& style, int& width) const {
    if (index < 0 || index >= int(panes_.size())) {
        id = style = 0;
        width = 0;
        return;
    }
    const Pane& pane = panes_[size_t(index)];
    id = pane.id;
    style = pane.style;
    width = pane.width;
}

// A negative width becomes 0, which leaves a label two spaces wide. The message pane has no label,
// so there only the stored values change.
void CToolkitStatusBar::SetPaneInfo(int index, UINT id, UINT style, int width) {
    if (index < 0 || index >= int(panes_.size())) return;
    Pane& pane = panes_[size_t(index)];
    pane.id = id;
    pane.style = style;
    pane.width = width < 0 ? 0 : width;
    if (pane.label)
        pane.label->setFixedWidth(pane.width + 2 * pane.label->fontMetrics().horizontalAdvance(' '));
    ApplyStyle(pane);
}

UINT CToolkitStatusBar::GetPaneStyle(int index) const {
    return index >= 0 && index < int(panes_.size()) ? panes_[size_t(index)].style : 0;
}

void CToolkitStatusBar::SetPaneStyle(int index, UINT style) {
    if (index < 0 || index >= int(panes_.size())) return;
    panes_[size_t(index)].style = style;
    ApplyStyle(panes_[size_t(index)]);
}

// Works from the stored pane alone, so clearing the disabled bit brings the text back without
// setting it again.
void CToolkitStatusBar::ApplyStyle(const Pane& pane) const {
    if (!pane.label) return;
    // A disabled indicator keeps its place and text but shows nothing, like an unlit lamp.
    pane.label->setText((pane.style & kStatusPaneDisabled) ? QString() : pane.text);
    // The frame's idle pass sets every indicator a few times a second: a frame style set again
    // would redraw the bar each time.
    const int frameStyle =
        (pane.style & kStatusPaneNoBorders) ? QFrame::NoFrame : (int(QFrame::Panel) | int(QFrame::Sunken));
    if (pane.label->frameStyle() != frameStyle) pane.label->setFrameStyle(frameStyle);
}

void CToolkitStatusBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) {
    if (!target) return;
    // Both handles are copied up front because a handler may destroy either window, and this or
    // target can then no longer be read.
    const HWND self = m_hWnd;
    const HWND targetHandle = target->m_hWnd;
    for (size_t i = 0; i < panes_.size(); ++i) {
        if (panes_[i].id == ID_SEPARATOR) continue;
        StatusPaneCmdUI state(this);
        state.m_nID = panes_[i].id;
        state.m_nIndex = UINT(i);
        state.m_nIndexMax = UINT(panes_.size());
        state.m_pOther = this;
        state.DoUpdate(target, disableIfNoHandler);
        // Checked after each handler, before the loop touches panes_ again; if either window is
        // gone the walk ends at once.
        if (!FromHandlePermanent(self) || !FromHandlePermanent(targetHandle)) return;
    }
}

// frame_ is only compared with the parent until the two match, so a bar that no longer sits in
// that frame does not use the pointer.
LRESULT CToolkitStatusBar::OnIdleUpdateCmdUI(WPARAM, LPARAM) {
    // Indicators without a handler keep their text, as in a status bar of the framework.
    if (frame_ && GetParent() == frame_) OnUpdateCmdUI(frame_, FALSE);
    return 0;
}
