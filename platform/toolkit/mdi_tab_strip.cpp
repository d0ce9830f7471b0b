/*
 * Switches a frame's QMdiArea to its tabbed view and reads the tabs back from the QTabBar that Qt
 * makes there. Only the frame's handle is kept; area and bar are looked up again at each call, so
 * the queries answer empty, null, 0 or -1 once the frame or its tabbed view is gone. A border gap
 * may be set before or after attaching.
 */
#include "mfc/precompiled.h"

#include "toolkit/mdi_tab_strip.h"

#include "mfc/mdi.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>

namespace {

QMdiArea* MdiAreaOf(HWND frame) {
    auto* wnd = dynamic_cast<CMDIFrameWnd*>(CWnd::FromHandlePermanent(frame));
    return wnd && wnd->GetMDIClient() ? wnd->GetMDIClient()->Area() : nullptr;
}

} // namespace

// The lambda connected in Attach holds this, so the connection must not outlive the object. The
// frame's view mode stays as it is.
CMDITabStrip::~CMDITabStrip() {
    QObject::disconnect(activation_);
}

BOOL CMDITabStrip::Attach(CMDIFrameWnd* frame, BOOL toolTips, int tabOffset) {
    if (!frame || !frame->GetMDIClient() || !frame->GetMDIClient()->Area()) return FALSE;
    // Undoes an earlier attachment, so a second call leaves one connection and returns a former
    // frame to separate windows.
    Detach();
    frame_ = frame->m_hWnd;
    toolTips_ = toolTips != FALSE;
    tabOffset_ = tabOffset < 0 ? 0 : tabOffset;
    QMdiArea* area = frame->GetMDIClient()->Area();
    // Must come before the styling below: TabBar() answers null until the area is in tabbed view.
    frame->MDISetTabbed(TRUE);
    area->setTabsClosable(false);
    area->setTabsMovable(true);
    area->setDocumentMode(borderGap_ == 0);
    if (QTabBar* bar = TabBar()) {
        bar->setExpanding(false);
        bar->setStyleSheet(QStringLiteral("QTabBar { margin-left: %1px; }").arg(tabOffset_));
    }
    // Titles change and windows come and go; the tooltips follow at each activation.
    activation_ = QObject::connect(area, &QMdiArea::subWindowActivated, area, [this] { RefreshToolTips(); });
    attached_ = true;
    RefreshToolTips();
    return TRUE;
}

void CMDITabStrip::Detach() {
    QObject::disconnect(activation_);
    // A strip that was never attached leaves the frame's view mode alone.
    if (!attached_) return;
    attached_ = false;
    if (auto* frame = dynamic_cast<CMDIFrameWnd*>(CWnd::FromHandlePermanent(frame_)))
        frame->MDISetTabbed(FALSE);
}

BOOL CMDITabStrip::IsAttached() const {
    QMdiArea* area = MdiAreaOf(frame_);
    return attached_ && area && area->viewMode() == QMdiArea::TabbedView ? TRUE : FALSE;
}

void CMDITabStrip::SetBorderGap(int gap) {
    borderGap_ = gap < 0 ? 0 : gap;
    // Before Attach the gap is only stored, and Attach applies it. Only zero or not matters to the
    // look: -3 is kept as 0 and turns document mode on, 4 turns it off.
    if (QMdiArea* area = MdiAreaOf(frame_); area && attached_) area->setDocumentMode(borderGap_ == 0);
}

QTabBar* CMDITabStrip::TabBar() const {
    QMdiArea* area = MdiAreaOf(frame_);
    if (!area || area->viewMode() != QMdiArea::TabbedView) return nullptr;
    // Direct children only, so a tab bar inside some child window's content is not taken for the
    // strip.
    return area->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly);
}

int CMDITabStrip::GetItemCount() const {
    QTabBar* bar = TabBar();
    return bar ? bar->count() : 0;
}

CString CMDITabStrip::GetItemText(int index) const {
    QTabBar* bar = TabBar();
    if (!bar || index < 0 || index >= bar->count()) return {};
    return CString(bar->tabText(index).toLocal8Bit().toStdString());
}

CString CMDITabStrip::GetItemToolTip(int index) const {
    QTabBar* bar = TabBar();
    if (!bar || index < 0 || index >= bar->count()) return {};
    return CString(bar->tabToolTip(index).toLocal8Bit().toStdString());
}

CMDIChildWnd* CMDITabStrip::GetItemFrame(int index) const {
    QMdiArea* area = MdiAreaOf(frame_);
    if (!area || !TabBar()) return nullptr;
    // QMdiArea keeps its tabs in the order of its sub-window list, moved tabs included.
    const QList<QMdiSubWindow*> windows = area->subWindowList(QMdiArea::CreationOrder);
    if (index < 0 || index >= windows.size()) return nullptr;
    return dynamic_cast<CMDIChildWnd*>(CWnd::FromWidget(windows[index]));
}

int CMDITabStrip::GetCurSel() const {
    QTabBar* bar = TabBar();
    QMdiArea* area = MdiAreaOf(frame_);
    if (!bar || !area || !area->activeSubWindow()) return -1;
    return bar->currentIndex();
}

void CMDITabStrip::RefreshToolTips() const {
    QTabBar* bar = TabBar();
    QMdiArea* area = MdiAreaOf(frame_);
    if (!bar || !area) return;
    // With tooltips off, the empty string clears what a tab had.
    for (int i = 0; i < bar->count(); ++i)
        bar->setTabToolTip(i, toolTips_ ? bar->tabText(i) : QString());
}
