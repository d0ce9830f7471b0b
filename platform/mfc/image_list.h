// CImageList: images of one size, by index, made from a bitmap strip (each image as wide as
// the list's images; pixels of the mask colour turn transparent) or added one by one. Tree and
// list controls show their items' images from it; a drag shows one of its images beside the
// cursor (BeginDrag, DragEnter, DragMove, DragLeave, EndDrag).
#pragma once

#include "mfc/dc.h"
#include "mfc/gdi.h"

#include <QIcon>
#include <QPixmap>

#include <memory>
#include <vector>

class QLabel;

inline constexpr UINT ILC_MASK = 0x0001;
inline constexpr UINT ILC_COLOR = 0x0000;
inline constexpr UINT ILC_COLOR4 = 0x0004;
inline constexpr UINT ILC_COLOR8 = 0x0008;
inline constexpr UINT ILC_COLOR16 = 0x0010;
inline constexpr UINT ILC_COLOR24 = 0x0018;
inline constexpr UINT ILC_COLOR32 = 0x0020;
inline constexpr UINT ILD_NORMAL = 0x0000;
inline constexpr UINT ILD_TRANSPARENT = 0x0001;
inline constexpr UINT ILD_SELECTED = 0x0004;
inline constexpr COLORREF CLR_NONE = 0xFFFFFFFF;
inline constexpr COLORREF CLR_DEFAULT = 0xFF000000;

class CImageList : public CObject {
public:
    CImageList() = default;
    ~CImageList() override;
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    // From the bitmap resource `bitmapId`, cut into images `cx` pixels wide.
    BOOL Create(UINT bitmapId, int cx, int grow, COLORREF mask);
    BOOL DeleteImageList();
    BOOL IsCreated() const { return created_; }

    // Each answers the index of the first image added, -1 on failure. A bitmap wider than one
    // image adds one image per width.
    int Add(CBitmap* bitmap, COLORREF mask);
    int Add(CBitmap* bitmap, CBitmap* mask);
    int Add(HICON icon);
    int Add(const QPixmap& image, COLORREF mask = CLR_NONE);
    BOOL Replace(int index, HICON icon);
    BOOL Remove(int index); // -1: every image
    int GetImageCount() const { return int(images_.size()); }
    BOOL GetImageSize(int& cx, int& cy) const;
    // The image as an icon; the handle stays valid while the list lives.
    HICON ExtractIcon(int index);
    const QPixmap* Image(int index) const;
    QIcon Icon(int index) const;
    BOOL Draw(CDC* dc, int index, POINT at, UINT style);
    COLORREF SetBkColor(COLORREF color);

    // Dragging: the image follows the cursor (screen coordinates) between DragEnter and
    // DragLeave. One drag at a time, as in Windows.
    BOOL BeginDrag(int index, CPoint hotSpot);
    static BOOL DragEnter(CWnd* lockWindow, CPoint point);
    static BOOL DragMove(CPoint point);
    static BOOL DragLeave(CWnd* lockWindow);
    static BOOL DragShowNolock(BOOL show);
    static void EndDrag();
    // The window that shows the dragged image (null between drags).
    static QWidget* DragImageWindow();

private:
    int cx_ = 16, cy_ = 16;
    bool created_ = false;
    COLORREF background_ = CLR_NONE;
    std::vector<QPixmap> images_;
    std::vector<std::unique_ptr<QIcon>> icons_; // ExtractIcon's, by index
};
