#include "mfc/precompiled.h"

#include "mfc/dc.h"

#include "mfc/wnd.h"
#include "mfc/wnd_internal.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cstring>

namespace {

QString TextOf(LPCSTR text, int length) {
    if (!text) return {};
    const int n = length < 0 ? int(std::strlen(text)) : length;
    return QString::fromLocal8Bit(text, n);
}

QRect ToQRect(const RECT& rect) {
    return QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

} // namespace

CDC::CDC() = default;

CDC::CDC(QPainter* painter) : painter_(painter) {}

CDC::~CDC() {
    EndMemoryPainting();
}

QPainter* CDC::GetPainter() const {
    return painter_;
}

void CDC::AdoptPainter(std::unique_ptr<QPainter> painter) {
    ownedPainter_ = std::move(painter);
    painter_ = ownedPainter_.get();
}

void CDC::AttachPainter(QPainter* painter) {
    painter_ = painter;
}

void CDC::PaintNowhere() {
    scratch_ = std::make_unique<QPixmap>(1, 1);
    AdoptPainter(std::make_unique<QPainter>(scratch_.get()));
}

BOOL CDC::CreateCompatibleDC(CDC*) {
    EndMemoryPainting();
    memoryDC_ = true;
    painter_ = nullptr;
    return TRUE;
}

BOOL CDC::DeleteDC() {
    EndMemoryPainting();
    memoryDC_ = false;
    painter_ = nullptr;
    return TRUE;
}

void CDC::EndMemoryPainting() {
    if (ownedPainter_ && ownedPainter_->isActive()) ownedPainter_->end();
    if (memoryDC_) painter_ = nullptr;
    ownedPainter_.reset();
}

COLORREF CDC::SetTextColor(COLORREF color) {
    const COLORREF previous = textColor_;
    textColor_ = color;
    return previous;
}

COLORREF CDC::SetBkColor(COLORREF color) {
    const COLORREF previous = bkColor_;
    bkColor_ = color;
    return previous;
}

int CDC::SetBkMode(int mode) {
    const int previous = bkMode_;
    bkMode_ = mode;
    return previous;
}

CPen* CDC::SelectObject(CPen* pen) {
    CPen* previous = pen_;
    pen_ = pen;
    return previous;
}

CBrush* CDC::SelectObject(CBrush* brush) {
    CBrush* previous = brush_;
    brush_ = brush;
    return previous;
}

CFont* CDC::SelectObject(CFont* font) {
    CFont* previous = font_;
    font_ = font;
    return previous;
}

CBitmap* CDC::SelectObject(CBitmap* bitmap) {
    CBitmap* previous = bitmap_;
    if (!memoryDC_) return previous;
    EndMemoryPainting();
    bitmap_ = bitmap;
    if (bitmap && !bitmap->GetQPixmap().isNull())
        AdoptPainter(std::make_unique<QPainter>(&bitmap->GetQPixmap()));
    return previous;
}

CGdiObject* CDC::SelectStockObject(int index) {
    void* object = GetStockObject(index);
    if (!object) return nullptr;
    if (index >= WHITE_BRUSH && index <= NULL_BRUSH) return SelectObject(static_cast<CBrush*>(object));
    if (index >= WHITE_PEN && index <= NULL_PEN) return SelectObject(static_cast<CPen*>(object));
    return SelectObject(static_cast<CFont*>(object));
}

int CDC::SetMapMode(int) {
    return MM_TEXT;
}

CPoint CDC::SetViewportOrg(int x, int y) {
    const CPoint previous = viewportOrigin_;
    if (painter_) painter_->translate(x - previous.x, y - previous.y);
    viewportOrigin_ = CPoint(x, y);
    return previous;
}

CPoint CDC::OffsetViewportOrg(int dx, int dy) {
    return SetViewportOrg(viewportOrigin_.x + dx, viewportOrigin_.y + dy);
}

int CDC::SaveDC() {
    saved_.push_back({pen_, brush_, font_, textColor_, bkColor_, bkMode_, viewportOrigin_});
    if (painter_) painter_->save();
    return int(saved_.size());
}

BOOL CDC::RestoreDC(int savedDC) {
    const int depth = savedDC < 0 ? int(saved_.size()) + savedDC + 1 : savedDC;
    if (depth <= 0 || depth > int(saved_.size())) return FALSE;
    while (int(saved_.size()) >= depth) {
        const SavedState state = saved_.back();
        saved_.pop_back();
        pen_ = state.pen, brush_ = state.brush, font_ = state.font;
        textColor_ = state.textColor, bkColor_ = state.bkColor, bkMode_ = state.bkMode;
        viewportOrigin_ = state.viewportOrigin;
        if (painter_) painter_->restore();
    }
    return TRUE;
}

int CDC::IntersectClipRect(int left, int top, int right, int bottom) {
    if (!painter_) return NULLREGION;
    painter_->setClipRect(QRect(left, top, right - left, bottom - top), Qt::IntersectClip);
    return SIMPLEREGION;
}

int CDC::GetClipBox(LPRECT rect) const {
    if (!rect) return NULLREGION;
    *rect = RECT{};
    if (!painter_) return NULLREGION;
    QRect box =
        painter_->hasClipping()
            ? painter_->clipBoundingRect().toAlignedRect()
            : QRect(QPoint(0, 0), painter_->device()->width() > 0
                                      ? QSize(painter_->device()->width(), painter_->device()->height())
                                      : QSize());
    *rect = RECT{box.left(), box.top(), box.left() + box.width(), box.top() + box.height()};
    return box.isEmpty() ? NULLREGION : SIMPLEREGION;
}

void CDC::ApplyPen() {
    if (!painter_) return;
    painter_->setPen(pen_ ? pen_->GetQPen() : QPen(Qt::black));
}

void CDC::ApplyBrush() {
    if (!painter_) return;
    painter_->setBrush(brush_ ? brush_->GetQBrush() : QBrush(Qt::white));
}

void CDC::ApplyFont() {
    if (!painter_) return;
    if (font_) painter_->setFont(font_->GetQFont());
}

CPoint CDC::MoveTo(int x, int y) {
    const CPoint previous = position_;
    position_ = CPoint(x, y);
    return previous;
}

BOOL CDC::LineTo(int x, int y) {
    if (painter_) {
        ApplyPen();
        painter_->drawLine(position_.x, position_.y, x, y);
    }
    position_ = CPoint(x, y);
    return TRUE;
}

BOOL CDC::Rectangle(int left, int top, int right, int bottom) {
    if (!painter_) return FALSE;
    ApplyPen();
    ApplyBrush();
    painter_->drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
    return TRUE;
}

BOOL CDC::RoundRect(int left, int top, int right, int bottom, int width, int height) {
    if (!painter_) return FALSE;
    ApplyPen();
    ApplyBrush();
    painter_->drawRoundedRect(QRect(left, top, right - left - 1, bottom - top - 1), width / 2.0,
                              height / 2.0);
    return TRUE;
}

BOOL CDC::Ellipse(int left, int top, int right, int bottom) {
    if (!painter_) return FALSE;
    ApplyPen();
    ApplyBrush();
    painter_->drawEllipse(QRect(left, top, right - left - 1, bottom - top - 1));
    return TRUE;
}

BOOL CDC::Polygon(const POINT* points, int count) {
    if (!painter_ || !points || count < 2) return FALSE;
    std::vector<QPoint> qpoints;
    for (int i = 0; i < count; ++i)
        qpoints.emplace_back(points[i].x, points[i].y);
    ApplyPen();
    ApplyBrush();
    painter_->drawPolygon(qpoints.data(), count);
    return TRUE;
}

BOOL CDC::Polyline(const POINT* points, int count) {
    if (!painter_ || !points || count < 2) return FALSE;
    std::vector<QPoint> qpoints;
    for (int i = 0; i < count; ++i)
        qpoints.emplace_back(points[i].x, points[i].y);
    ApplyPen();
    painter_->drawPolyline(qpoints.data(), count);
    return TRUE;
}

void CDC::FillSolidRect(LPCRECT rect, COLORREF color) {
    bkColor_ = color;
    if (painter_ && rect) painter_->fillRect(ToQRect(*rect), ToQColor(color));
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
    const RECT rect{x, y, x + cx, y + cy};
    FillSolidRect(&rect, color);
}

void CDC::FillRect(LPCRECT rect, CBrush* brush) {
    if (painter_ && rect && brush) painter_->fillRect(ToQRect(*rect), brush->GetQBrush());
}

void CDC::FrameRect(LPCRECT rect, CBrush* brush) {
    if (!painter_ || !rect || !brush) return;
    const QRect r = ToQRect(*rect);
    const QBrush& b = brush->GetQBrush();
    painter_->fillRect(QRect(r.left(), r.top(), r.width(), 1), b);
    painter_->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), b);
    painter_->fillRect(QRect(r.left(), r.top(), 1, r.height()), b);
    painter_->fillRect(QRect(r.right(), r.top(), 1, r.height()), b);
}

void CDC::Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight) {
    if (rect)
        Draw3dRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, topLeft,
                   bottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight) {
    if (!painter_) return;
    const QColor light = ToQColor(topLeft), dark = ToQColor(bottomRight);
    painter_->fillRect(QRect(x, y, cx - 1, 1), light);
    painter_->fillRect(QRect(x, y, 1, cy - 1), light);
    painter_->fillRect(QRect(x + cx - 1, y, 1, cy), dark);
    painter_->fillRect(QRect(x, y + cy - 1, cx, 1), dark);
}

BOOL CDC::DrawEdge(LPRECT rect, UINT edge, UINT) {
    if (!rect) return FALSE;
    const bool sunken = (edge & EDGE_SUNKEN) == EDGE_SUNKEN;
    const COLORREF light = GetSysColor(COLOR_3DHILIGHT), dark = GetSysColor(COLOR_3DSHADOW);
    Draw3dRect(rect, sunken ? dark : light, sunken ? light : dark);
    return TRUE;
}

void CDC::DrawFocusRect(LPCRECT rect) {
    if (!painter_ || !rect) return;
    painter_->save();
    painter_->setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter_->setBrush(Qt::NoBrush);
    painter_->drawRect(
        QRect(rect->left, rect->top, rect->right - rect->left - 1, rect->bottom - rect->top - 1));
    painter_->restore();
}

void CDC::InvertRect(LPCRECT rect) {
    if (!painter_ || !rect) return;
    painter_->save();
    painter_->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter_->fillRect(ToQRect(*rect), Qt::white);
    painter_->restore();
}

COLORREF CDC::SetPixel(int x, int y, COLORREF color) {
    if (painter_) painter_->fillRect(QRect(x, y, 1, 1), ToQColor(color));
    return color;
}

BOOL CDC::TextOut(int x, int y, LPCSTR text, int length) {
    if (!painter_) return FALSE;
    ApplyFont();
    const QString string = TextOf(text, length);
    const QFontMetrics metrics(painter_->font());
    if (bkMode_ == OPAQUE)
        painter_->fillRect(QRect(x, y, metrics.horizontalAdvance(string), metrics.height()),
                           ToQColor(bkColor_));
    painter_->setPen(ToQColor(textColor_));
    painter_->drawText(x, y + metrics.ascent(), string);
    return TRUE;
}

int CDC::DrawText(LPCSTR text, int length, LPRECT rect, UINT format) {
    if (!rect) return 0;
    QFont font = painter_ ? painter_->font() : QFont();
    if (font_) font = font_->GetQFont();
    const QFontMetrics metrics(font);
    QString string = TextOf(text, length);
    if (!(format & DT_NOPREFIX))
        string.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove('&').replace('\x01', '&');
    int flags = 0;
    flags |= (format & DT_CENTER) ? Qt::AlignHCenter : (format & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    if (format & DT_SINGLELINE)
        flags |= (format & DT_VCENTER)  ? Qt::AlignVCenter
                 : (format & DT_BOTTOM) ? Qt::AlignBottom
                                        : Qt::AlignTop;
    else
        flags |= Qt::AlignTop;
    if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
    if (format & DT_SINGLELINE) flags |= Qt::TextSingleLine;
    if (format & DT_EXPANDTABS) flags |= Qt::TextExpandTabs;
    const QRect area = ToQRect(*rect);
    if (format & DT_END_ELLIPSIS) string = metrics.elidedText(string, Qt::ElideRight, area.width());
    const QRect needed = metrics.boundingRect(area, flags, string);
    if (format & DT_CALCRECT) {
        rect->right = rect->left + needed.width();
        rect->bottom = rect->top + needed.height();
        return needed.height();
    }
    if (!painter_) return needed.height();
    painter_->save();
    painter_->setFont(font);
    if (bkMode_ == OPAQUE) painter_->fillRect(needed & area, ToQColor(bkColor_));
    painter_->setPen(ToQColor(textColor_));
    if (!(format & DT_NOCLIP)) painter_->setClipRect(area, Qt::IntersectClip);
    painter_->drawText(area, flags, string);
    painter_->restore();
    return needed.height();
}

CSize CDC::GetTextExtent(LPCSTR text, int length) const {
    const QFont font = font_ ? font_->GetQFont() : painter_ ? painter_->font() : QFont();
    const QFontMetrics metrics(font);
    return CSize(metrics.horizontalAdvance(TextOf(text, length)), metrics.height());
}

BOOL CDC::GetTextMetrics(TEXTMETRICA* out) const {
    if (!out) return FALSE;
    const QFont font = font_ ? font_->GetQFont() : painter_ ? painter_->font() : QFont();
    const QFontMetrics metrics(font);
    *out = TEXTMETRICA{};
    out->tmHeight = metrics.height();
    out->tmAscent = metrics.ascent();
    out->tmDescent = metrics.descent();
    out->tmExternalLeading = metrics.leading();
    out->tmAveCharWidth = metrics.averageCharWidth();
    out->tmMaxCharWidth = metrics.maxWidth();
    out->tmWeight = font.bold() ? FW_BOLD : FW_NORMAL;
    return TRUE;
}

BOOL CDC::DrawIcon(int x, int y, HICON icon) {
    return DrawIconEx(x, y, icon, 32, 32);
}

BOOL CDC::DrawIconEx(int x, int y, HICON icon, int width, int height) {
    QIcon* qicon = IconFromHandle(icon);
    if (!painter_ || !qicon) return FALSE;
    qicon->paint(painter_, QRect(x, y, width, height));
    return TRUE;
}

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource, DWORD) {
    if (!painter_ || !source || !source->bitmap_) return FALSE;
    // The source painter may hold unflushed drawing: pause it while its bitmap is copied.
    QPainter* sourcePainter = source->ownedPainter_.get();
    const bool wasActive = sourcePainter && sourcePainter->isActive();
    if (wasActive) sourcePainter->end();
    painter_->drawPixmap(x, y, source->bitmap_->GetQPixmap(), xSource, ySource, width, height);
    if (wasActive) source->AdoptPainter(std::make_unique<QPainter>(&source->bitmap_->GetQPixmap()));
    return TRUE;
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource,
                     int sourceWidth, int sourceHeight, DWORD) {
    if (!painter_ || !source || !source->bitmap_) return FALSE;
    QPainter* sourcePainter = source->ownedPainter_.get();
    const bool wasActive = sourcePainter && sourcePainter->isActive();
    if (wasActive) sourcePainter->end();
    painter_->drawPixmap(QRect(x, y, width, height), source->bitmap_->GetQPixmap(),
                         QRect(xSource, ySource, sourceWidth, sourceHeight));
    if (wasActive) source->AdoptPainter(std::make_unique<QPainter>(&source->bitmap_->GetQPixmap()));
    return TRUE;
}

CPaintDC::CPaintDC(CWnd* wnd) : m_pWnd(wnd) {
    QPainter* painter = WndAccess::PaintPainter(wnd);
    const QRect area = WndAccess::PaintRect(wnd);
    m_ps.rcPaint = RECT{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
    if (painter) {
        AttachPainter(painter);
        if (QWidget* client = wnd->GetClientWidget()) painter->setFont(client->font());
    } else {
        PaintNowhere();
        if (wnd) wnd->Invalidate(FALSE);
    }
}

CPaintDC::~CPaintDC() = default;

CClientDC::CClientDC(CWnd* wnd) : m_pWnd(wnd) {
    PaintNowhere();
    if (wnd)
        if (QWidget* client = wnd->GetClientWidget()) GetPainter()->setFont(client->font());
}

CClientDC::~CClientDC() {
    if (m_pWnd) m_pWnd->Invalidate(FALSE);
}

int CDC::GetDeviceCaps(int index) const {
    QPaintDevice* device = painter_ ? painter_->device() : nullptr;
    if (!device) return 0;
    switch (index) {
    case LOGPIXELSX:
        return device->logicalDpiX();
    case LOGPIXELSY:
        return device->logicalDpiY();
    case HORZRES:
        return device->width();
    case VERTRES:
        return device->height();
    default:
        return 0;
    }
}
