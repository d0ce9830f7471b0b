#include "mfc/precompiled.h"

#include "mfc/dc.h"
#include "mfc/frame.h"
#include "mfc/resources.h"
#include "mfc/view.h"

#include <QAbstractScrollArea>
#include <QLayout>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <cstdio>

IMPLEMENT_DYNAMIC(CScrollView, CView)
IMPLEMENT_DYNAMIC(CFormView, CScrollView)

BEGIN_MESSAGE_MAP(CScrollView, CView)
ON_WM_SIZE()
END_MESSAGE_MAP()

const CSize CScrollView::sizeDefault(0, 0);

namespace {

// The scrolling view's window: the viewport is the client area; a canvas in it, moved as the
// view scrolls, holds child windows (a form's controls).
class ScrollAreaWidget : public QAbstractScrollArea {
public:
    explicit ScrollAreaWidget(QWidget* parent) : QAbstractScrollArea(parent) {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        viewport()->setMouseTracking(true);
        canvas = new QWidget(viewport());
        canvas->setMouseTracking(true);
    }
    QWidget* canvas;

protected:
    // Scroll-bar movement is the view's business (OnScrollBy), not Qt's default viewport scroll.
    void scrollContentsBy(int, int) override {}
};

} // namespace

CScrollView::CScrollView() = default;

CScrollView::~CScrollView() = default;

QWidget* CScrollView::CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) {
    if (!cs.lpszClass) cs.lpszClass = "AfxFrameOrView";
    auto* area = new ScrollAreaWidget(parentWidget);
    area->setFocusPolicy(Qt::ClickFocus);
    area->viewport()->setBackgroundRole(QPalette::Base);
    area->viewport()->setAutoFillBackground(true);
    if (DWORD(cs.style) & WS_BORDER) area->setFrameShape(QFrame::StyledPanel);
    canvas_ = area->canvas;
    return area;
}

QAbstractScrollArea* CScrollView::ScrollArea() const {
    return qobject_cast<QAbstractScrollArea*>(GetWidget());
}

QWidget* CScrollView::GetClientWidget() const {
    QAbstractScrollArea* area = ScrollArea();
    return area ? area->viewport() : nullptr;
}

QWidget* CScrollView::GetChildHost() const {
    return canvas_;
}

void CScrollView::OnWidgetAttached() {
    QAbstractScrollArea* area = ScrollArea();
    if (!area) return;
    const HWND hwnd = m_hWnd;
    auto moved = [hwnd](int) {
        if (auto* view = dynamic_cast<CScrollView*>(CWnd::FromHandlePermanent(hwnd))) view->ScrollBarMoved();
    };
    QObject::connect(area->horizontalScrollBar(), &QScrollBar::valueChanged, area, moved);
    QObject::connect(area->verticalScrollBar(), &QScrollBar::valueChanged, area, moved);
}

void CScrollView::SetScrollSizes(int, SIZE total, const SIZE& page, const SIZE& line) {
    total_ = CSize(std::max<LONG>(0, total.cx), std::max<LONG>(0, total.cy));
    page_ = CSize(page.cx ? page.cx : total_.cx / 10, page.cy ? page.cy : total_.cy / 10);
    line_ = CSize(line.cx ? line.cx : total_.cx / 100, line.cy ? line.cy : total_.cy / 100);
    UpdateBars();
}

// A bar takes room from the client only while it is needed, as the scroll sizes ask it of
// the whole client: the viewport alone would still lack the room of a bar shown for an earlier,
// larger size, and so keep that bar for good.
int CScrollView::GetScrollLimit(int bar) const {
    QAbstractScrollArea* area = ScrollArea();
    if (!area) return 0;
    const QSize whole = area->contentsRect().size();
    const int barWidth = area->verticalScrollBar()->sizeHint().width();
    const int barHeight = area->horizontalScrollBar()->sizeHint().height();
    bool horizontal = total_.cx > whole.width(), vertical = total_.cy > whole.height();
    if (horizontal && !vertical) vertical = total_.cy > whole.height() - barHeight;
    if (vertical && !horizontal) horizontal = total_.cx > whole.width() - barWidth;
    const int width = whole.width() - (vertical ? barWidth : 0);
    const int height = whole.height() - (horizontal ? barHeight : 0);
    return bar == int(SB_HORZ) ? std::max(0, int(total_.cx) - width) : std::max(0, int(total_.cy) - height);
}

void CScrollView::UpdateBars() {
    QAbstractScrollArea* area = ScrollArea();
    QWidget* client = GetClientWidget();
    if (!area || !client) return;
    updatingBars_ = true;
    const int limitX = GetScrollLimit(SB_HORZ), limitY = GetScrollLimit(SB_VERT);
    position_ = CPoint(std::clamp(int(position_.x), 0, limitX), std::clamp(int(position_.y), 0, limitY));
    QScrollBar* horizontal = area->horizontalScrollBar();
    QScrollBar* vertical = area->verticalScrollBar();
    horizontal->setRange(0, limitX);
    horizontal->setPageStep(std::max(1, int(page_.cx)));
    horizontal->setSingleStep(std::max(1, int(line_.cx)));
    horizontal->setValue(position_.x);
    vertical->setRange(0, limitY);
    vertical->setPageStep(std::max(1, int(page_.cy)));
    vertical->setSingleStep(std::max(1, int(line_.cy)));
    vertical->setValue(position_.y);
    updatingBars_ = false;
    if (canvas_)
        canvas_->setGeometry(-position_.x, -position_.y, std::max<int>(total_.cx, client->width()),
                             std::max<int>(total_.cy, client->height()));
}

void CScrollView::ScrollBarMoved() {
    QAbstractScrollArea* area = ScrollArea();
    if (updatingBars_ || !area) return;
    const CSize delta(area->horizontalScrollBar()->value() - position_.x,
                      area->verticalScrollBar()->value() - position_.y);
    if (delta.cx == 0 && delta.cy == 0) return;
    if (!OnScrollBy(delta, TRUE)) {
        // The view refused: the bars go back to where the view is.
        updatingBars_ = true;
        area->horizontalScrollBar()->setValue(position_.x);
        area->verticalScrollBar()->setValue(position_.y);
        updatingBars_ = false;
    }
}

int CScrollView::SetScrollPos(int bar, int position, BOOL) {
    QAbstractScrollArea* area = ScrollArea();
    if (!area) return 0;
    const int limit = GetScrollLimit(bar);
    const int clamped = std::clamp(position, 0, limit);
    int previous;
    updatingBars_ = true;
    if (bar == int(SB_HORZ)) {
        previous = position_.x;
        position_.x = clamped;
        area->horizontalScrollBar()->setValue(clamped);
    } else {
        previous = position_.y;
        position_.y = clamped;
        area->verticalScrollBar()->setValue(clamped);
    }
    updatingBars_ = false;
    if (canvas_) canvas_->move(-position_.x, -position_.y);
    return previous;
}

int CScrollView::GetScrollPos(int bar) const {
    return bar == int(SB_HORZ) ? position_.x : position_.y;
}

BOOL CScrollView::OnScrollBy(CSize delta, BOOL doScroll) {
    const int x = std::clamp(int(position_.x + delta.cx), 0, GetScrollLimit(SB_HORZ));
    const int y = std::clamp(int(position_.y + delta.cy), 0, GetScrollLimit(SB_VERT));
    if (x == position_.x && y == position_.y) return FALSE;
    if (!doScroll) return TRUE;
    SetScrollPos(SB_HORZ, x);
    SetScrollPos(SB_VERT, y);
    Invalidate(FALSE);
    return TRUE;
}

BOOL CScrollView::OnScroll(UINT scrollCode, UINT position, BOOL doScroll) {
    auto amount = [&](UINT code, int current, int page, int line, int limit) {
        switch (code) {
        case SB_TOP:
            return -current;
        case SB_BOTTOM:
            return limit - current;
        case SB_LINEUP:
            return -line;
        case SB_LINEDOWN:
            return line;
        case SB_PAGEUP:
            return -page;
        case SB_PAGEDOWN:
            return page;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            return int(position) - current;
        default:
            return 0;
        }
    };
    const CSize delta(
        amount(LOBYTE(WORD(scrollCode)), position_.x, page_.cx, line_.cx, GetScrollLimit(SB_HORZ)),
        amount(HIBYTE(WORD(scrollCode)), position_.y, page_.cy, line_.cy, GetScrollLimit(SB_VERT)));
    return OnScrollBy(delta, doScroll);
}

void CScrollView::ScrollToPosition(POINT position) {
    OnScrollBy(CSize(position.x - position_.x, position.y - position_.y));
}

void CScrollView::OnPrepareDC(CDC* dc, CPrintInfo* printInfo) {
    CView::OnPrepareDC(dc, printInfo);
    // A printed page is not scrolled.
    if (dc && !printInfo) dc->SetViewportOrg(-position_.x, -position_.y);
}

void CScrollView::OnSize(UINT type, int cx, int cy) {
    CView::OnSize(type, cx, cy);
    UpdateBars();
}

void CScrollView::ResizeParentToFit(BOOL shrinkOnly) {
    CFrameWnd* frame = GetParentFrame();
    QWidget* client = GetClientWidget();
    if (!frame || !frame->GetWidget() || !client) return;
    QWidget* outer = frame->GetWidget();
    int width = outer->width() + int(total_.cx) - client->width();
    int height = outer->height() + int(total_.cy) - client->height();
    if (shrinkOnly) width = std::min(width, outer->width()), height = std::min(height, outer->height());
    outer->resize(std::max(1, width), std::max(1, height));
}

// ---------------------------------------------------------------------------------------------
// CFormView

CFormView::CFormView(UINT templateId) : m_nIDTemplate(templateId) {}

CFormView::CFormView(const DialogTemplate* dialogTemplate)
    : m_nIDTemplate(0), dialogTemplate_(dialogTemplate) {}

BOOL CFormView::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                       UINT id, CCreateContext* context) {
    const DialogTemplate* form = dialogTemplate_ ? dialogTemplate_ : AfxFindDialogTemplate(m_nIDTemplate);
    if (!form) {
        std::fprintf(stderr, "veltrim: form template %u not found\n", m_nIDTemplate);
        return FALSE;
    }
    if (!CScrollView::Create(className, windowName, style, rect, parent, id, context)) return FALSE;
    // A form has the dialog colour.
    if (QWidget* client = GetClientWidget()) client->setBackgroundRole(QPalette::Window);
    if (!AfxBuildDialogControls(this, *form)) return FALSE;
    SetScrollSizes(MM_TEXT, AfxDialogTemplateSize(*form, this));
    return TRUE;
}

void CFormView::OnInitialUpdate() {
    UpdateData(FALSE);
    CScrollView::OnInitialUpdate();
}

void CFormView::FitScrollSizes() {
    const DialogTemplate* form = dialogTemplate_ ? dialogTemplate_ : AfxFindDialogTemplate(m_nIDTemplate);
    if (!form || !form->IsForm()) return;
    CSize size = AfxDialogTemplateSize(*form, this);
    // Never less than the controls' layout can be squeezed to, or its rows run into each other
    // (asked again: a caption or a list set since may need more).
    if (QWidget* host = GetChildHost(); host && host->layout()) {
        host->layout()->invalidate();
        host->layout()->activate();
        const QSize least = host->layout()->minimumSize();
        size.cx = std::max(int(size.cx), least.width());
        size.cy = std::max(int(size.cy), least.height());
    }
    SetScrollSizes(MM_TEXT, size);
}
