#include "mfc/precompiled.h"

#include "mfc/tab_ctrl.h"

#include "mfc/wnd_internal.h"

#include <QSignalBlocker>
#include <QTabBar>
#include <QVariant>

#include <algorithm>

IMPLEMENT_DYNCREATE(CTabCtrl, CWnd)

using namespace mfc_internal;

// CTabCtrl

BOOL CTabCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("SysTabControl32", nullptr, style, rect, parent, id);
}

QWidget* CTabCtrl::CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) {
    if (!cs.lpszClass) cs.lpszClass = "SysTabControl32";
    auto* bar = new QTabBar(parentWidget);
    bar->setExpanding(false);
    bar->setDrawBase(true);
    if (DWORD(cs.style) & TCS_BOTTOM) bar->setShape(QTabBar::RoundedSouth);
    return bar;
}

BOOL CTabCtrl::AskToChange() {
    NMHDR header;
    header.code = TCN_SELCHANGING;
    asked_ = true;
    return NotifyHeader(this, header) ? FALSE : TRUE;
}

QTabBar* CTabCtrl::Bar() const {
    return qobject_cast<QTabBar*>(GetWidget());
}

void CTabCtrl::OnWidgetAttached() {
    QTabBar* bar = Bar();
    if (!bar) return;
    QObject::connect(bar, &QTabBar::tabBarClicked, bar, ForWindow(m_hWnd, [](CWnd* wnd, int index) {
                         auto* self = dynamic_cast<CTabCtrl*>(wnd);
                         if (!self || index < 0 || index == self->GetCurSel()) return;
                         // A non-zero answer keeps the current tab.
                         if (!self->AskToChange()) self->previous_ = -2 - self->GetCurSel();
                     }));
    QObject::connect(bar, &QTabBar::currentChanged, bar, ForWindow(m_hWnd, [](CWnd* wnd, int index) {
                         auto* self = dynamic_cast<CTabCtrl*>(wnd);
                         if (!self) return;
                         // Keys and the wheel change tabs without a click: they ask now.
                         if (self->previous_ > -2 && !self->asked_ && !self->AskToChange())
                             self->previous_ = -2 - self->previous_;
                         self->asked_ = false;
                         if (self->previous_ <= -2) {
                             const int keep = -2 - self->previous_;
                             self->previous_ = keep;
                             const QSignalBlocker blocker(self->Bar());
                             self->Bar()->setCurrentIndex(keep);
                             return;
                         }
                         self->previous_ = index;
                         NMHDR header;
                         header.code = TCN_SELCHANGE;
                         NotifyHeader(wnd, header);
                     }));
}

int CTabCtrl::InsertItem(int index, LPCSTR text) {
    QTabBar* bar = Bar();
    if (!bar || index < 0) return -1;
    const QSignalBlocker blocker(bar);
    const int at = bar->insertTab(std::min(index, bar->count()), ToQString(text));
    previous_ = bar->currentIndex();
    return at;
}

int CTabCtrl::InsertItem(int index, const TCITEMA* item) {
    if (!item) return -1;
    const int at = InsertItem(index, (item->mask & TCIF_TEXT) ? item->pszText : "");
    if (at >= 0 && (item->mask & TCIF_PARAM))
        Bar()->setTabData(at, QVariant::fromValue<qlonglong>(item->lParam));
    return at;
}

BOOL CTabCtrl::DeleteItem(int index) {
    QTabBar* bar = Bar();
    if (!bar || index < 0 || index >= bar->count()) return FALSE;
    const QSignalBlocker blocker(bar);
    bar->removeTab(index);
    previous_ = bar->currentIndex();
    return TRUE;
}

BOOL CTabCtrl::DeleteAllItems() {
    QTabBar* bar = Bar();
    if (!bar) return FALSE;
    const QSignalBlocker blocker(bar);
    while (bar->count() > 0)
        bar->removeTab(0);
    previous_ = -1;
    return TRUE;
}

int CTabCtrl::GetItemCount() const {
    return Bar() ? Bar()->count() : 0;
}

BOOL CTabCtrl::GetItem(int index, TCITEMA* item) const {
    QTabBar* bar = Bar();
    if (!bar || !item || index < 0 || index >= bar->count()) return FALSE;
    if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
        const QByteArray text = bar->tabText(index).toLocal8Bit();
        const int n = std::min(int(text.size()), item->cchTextMax - 1);
        std::copy_n(text.constData(), n, item->pszText);
        item->pszText[n] = '\0';
    }
    if (item->mask & TCIF_PARAM) item->lParam = LPARAM(bar->tabData(index).value<qlonglong>());
    return TRUE;
}

BOOL CTabCtrl::SetItem(int index, const TCITEMA* item) {
    QTabBar* bar = Bar();
    if (!bar || !item || index < 0 || index >= bar->count()) return FALSE;
    if (item->mask & TCIF_TEXT) bar->setTabText(index, ToQString(item->pszText));
    if (item->mask & TCIF_PARAM) bar->setTabData(index, QVariant::fromValue<qlonglong>(item->lParam));
    return TRUE;
}

int CTabCtrl::GetCurSel() const {
    return Bar() ? Bar()->currentIndex() : -1;
}

int CTabCtrl::SetCurSel(int index) {
    QTabBar* bar = Bar();
    if (!bar || index < 0 || index >= bar->count()) return -1;
    const int previous = bar->currentIndex();
    const QSignalBlocker blocker(bar);
    bar->setCurrentIndex(index);
    previous_ = index;
    return previous;
}

BOOL CTabCtrl::GetItemRect(int index, LPRECT rect) const {
    QTabBar* bar = Bar();
    if (!bar || !rect || index < 0 || index >= bar->count()) return FALSE;
    const QRect area = bar->tabRect(index);
    *rect = RECT{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
    return TRUE;
}

void CTabCtrl::AdjustRect(BOOL larger, LPRECT rect) const {
    QTabBar* bar = Bar();
    if (!bar || !rect) return;
    const int tabs = bar->sizeHint().height() + 2;
    const bool bottom = bar->shape() == QTabBar::RoundedSouth;
    if (larger) {
        if (bottom)
            rect->bottom += tabs;
        else
            rect->top -= tabs;
    } else {
        if (bottom)
            rect->bottom -= tabs;
        else
            rect->top += tabs;
        rect->left += 2, rect->right -= 2, rect->bottom -= 2;
    }
}
