#include "mfc/precompiled.h"

#include "mfc/image_list.h"

#include "mfc/resources.h"
#include "mfc/wnd.h"

#include <QBitmap>
#include <QLabel>
#include <QPainter>
#include <QPointer>

namespace {

// The one drag image of the application.
struct DragImage {
    QPixmap image;
    QPoint hotSpot;
    QPointer<QLabel> window;
};

DragImage& Drag() {
    static auto* drag = new DragImage;
    return *drag;
}

QPixmap Masked(QPixmap image, COLORREF mask) {
    if (mask == CLR_NONE || mask == CLR_DEFAULT || image.isNull()) return image;
    image.setMask(image.createMaskFromColor(ToQColor(mask), Qt::MaskInColor));
    return image;
}

} // namespace

CImageList::~CImageList() {
    DeleteImageList();
}

BOOL CImageList::Create(int cx, int cy, UINT, int, int) {
    if (cx <= 0 || cy <= 0) return FALSE;
    DeleteImageList();
    cx_ = cx, cy_ = cy;
    created_ = true;
    return TRUE;
}

BOOL CImageList::Create(UINT bitmapId, int cx, int grow, COLORREF mask) {
    const QPixmap* strip = AfxFindBitmap(bitmapId);
    if (!strip || strip->isNull() || !Create(cx, strip->height(), ILC_MASK, 0, grow)) return FALSE;
    return Add(*strip, mask) >= 0 ? TRUE : FALSE;
}

BOOL CImageList::DeleteImageList() {
    const bool was = created_;
    images_.clear();
    icons_.clear();
    created_ = false;
    return was ? TRUE : FALSE;
}

int CImageList::Add(const QPixmap& image, COLORREF mask) {
    if (!created_ || image.isNull()) return -1;
    const int first = GetImageCount();
    const QPixmap masked = Masked(image, mask);
    // A strip: one image per width; a narrower image is one image of its own.
    const int count = std::max(1, masked.width() / cx_);
    for (int i = 0; i < count; ++i)
        images_.push_back(masked.copy(i * cx_, 0, std::min(cx_, masked.width()), cy_));
    icons_.resize(images_.size());
    return first;
}

int CImageList::Add(CBitmap* bitmap, COLORREF mask) {
    return bitmap ? Add(bitmap->GetQPixmap(), mask) : -1;
}

int CImageList::Add(CBitmap* bitmap, CBitmap* mask) {
    if (!bitmap) return -1;
    QPixmap image = bitmap->GetQPixmap();
    // A mask bitmap: its white pixels are transparent.
    if (mask && !mask->GetQPixmap().isNull())
        image.setMask(QBitmap::fromImage(
            mask->GetQPixmap().toImage().createMaskFromColor(qRgb(255, 255, 255), Qt::MaskOutColor)));
    return Add(image, CLR_NONE);
}

int CImageList::Add(HICON icon) {
    QIcon* source = IconFromHandle(icon);
    if (!created_ || !source) return -1;
    images_.push_back(source->pixmap(cx_, cy_));
    icons_.resize(images_.size());
    return GetImageCount() - 1;
}

BOOL CImageList::Replace(int index, HICON icon) {
    QIcon* source = IconFromHandle(icon);
    if (!source || index < 0 || index >= GetImageCount()) return FALSE;
    images_[std::size_t(index)] = source->pixmap(cx_, cy_);
    icons_[std::size_t(index)].reset();
    return TRUE;
}

BOOL CImageList::Remove(int index) {
    if (index == -1) {
        images_.clear();
        icons_.clear();
        return TRUE;
    }
    if (index < 0 || index >= GetImageCount()) return FALSE;
    images_.erase(images_.begin() + index);
    icons_.erase(icons_.begin() + index);
    return TRUE;
}

BOOL CImageList::GetImageSize(int& cx, int& cy) const {
    cx = cx_, cy = cy_;
    return created_ ? TRUE : FALSE;
}

const QPixmap* CImageList::Image(int index) const {
    return index >= 0 && index < GetImageCount() ? &images_[std::size_t(index)] : nullptr;
}

QIcon CImageList::Icon(int index) const {
    const QPixmap* image = Image(index);
    return image ? QIcon(*image) : QIcon();
}

HICON CImageList::ExtractIcon(int index) {
    if (!Image(index)) return nullptr;
    auto& icon = icons_[std::size_t(index)];
    if (!icon) icon = std::make_unique<QIcon>(*Image(index));
    return HandleFromIcon(icon.get());
}

BOOL CImageList::Draw(CDC* dc, int index, POINT at, UINT style) {
    const QPixmap* image = Image(index);
    QPainter* painter = dc ? dc->GetPainter() : nullptr;
    if (!image || !painter) return FALSE;
    if (background_ != CLR_NONE && !(style & ILD_TRANSPARENT))
        painter->fillRect(at.x, at.y, cx_, cy_, ToQColor(background_));
    painter->drawPixmap(at.x, at.y, *image);
    if (style & ILD_SELECTED) {
        painter->fillRect(at.x, at.y, cx_, cy_, QColor(0, 0, 128, 96));
    }
    return TRUE;
}

COLORREF CImageList::SetBkColor(COLORREF color) {
    const COLORREF previous = background_;
    background_ = color;
    return previous;
}

BOOL CImageList::BeginDrag(int index, CPoint hotSpot) {
    const QPixmap* image = Image(index);
    if (!image) return FALSE;
    EndDrag();
    Drag().image = *image;
    Drag().hotSpot = QPoint(hotSpot.x, hotSpot.y);
    return TRUE;
}

BOOL CImageList::DragEnter(CWnd*, CPoint point) {
    DragImage& drag = Drag();
    if (drag.image.isNull()) return FALSE;
    if (!drag.window) {
        drag.window =
            new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput);
        drag.window->setAttribute(Qt::WA_TransparentForMouseEvents);
        drag.window->setPixmap(drag.image);
        drag.window->resize(drag.image.size());
    }
    drag.window->show();
    return DragMove(point);
}

BOOL CImageList::DragMove(CPoint point) {
    DragImage& drag = Drag();
    if (!drag.window) return FALSE;
    drag.window->move(QPoint(point.x, point.y) - drag.hotSpot);
    return TRUE;
}

BOOL CImageList::DragLeave(CWnd*) {
    if (Drag().window) Drag().window->hide();
    return TRUE;
}

BOOL CImageList::DragShowNolock(BOOL show) {
    if (!Drag().window) return FALSE;
    Drag().window->setVisible(show != FALSE);
    return TRUE;
}

void CImageList::EndDrag() {
    DragImage& drag = Drag();
    delete drag.window.data();
    drag.image = QPixmap();
}

QWidget* CImageList::DragImageWindow() {
    return Drag().window.data();
}
