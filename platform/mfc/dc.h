// CDC: a device context drawing with a QPainter. Inside OnPaint, CPaintDC draws on the window;
// a memory DC (CreateCompatibleDC, then SelectObject of a CBitmap) draws into the bitmap, which
// BitBlt copies. Coordinates follow Windows: a rectangle's right and bottom edges are outside.
#pragma once

#include "mfc/gdi.h"
#include "mfc/geometry.h"

#include <memory>
#include <vector>

class QPainter;
class CWnd;

inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
inline constexpr int MM_TEXT = 1;
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr UINT BF_LEFT = 0x1;
inline constexpr UINT BF_TOP = 0x2;
inline constexpr UINT BF_RIGHT = 0x4;
inline constexpr UINT BF_BOTTOM = 0x8;
inline constexpr UINT BF_RECT = 0xF;
inline constexpr UINT EDGE_RAISED = 0x5;
inline constexpr UINT EDGE_SUNKEN = 0xA;

struct TEXTMETRICA {
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
};
using TEXTMETRIC = TEXTMETRICA;

struct PAINTSTRUCT {
    BOOL fErase = TRUE;
    RECT rcPaint;
};

class CDC : public CObject {
public:
    CDC();
    // Draws with `painter`, which the caller keeps.
    explicit CDC(QPainter* painter);
    ~CDC() override;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    QPainter* GetPainter() const;
    BOOL IsValid() const { return GetPainter() != nullptr; }
    BOOL IsPrinting() const { return m_bPrinting; }
    // LOGPIXELSX / LOGPIXELSY (dots per inch), HORZRES / VERTRES (pixels of the device).
    int GetDeviceCaps(int index) const;
    BOOL m_bPrinting = FALSE;

    // A memory DC: drawing goes to the bitmap selected into it.
    BOOL CreateCompatibleDC(CDC* dc);
    BOOL DeleteDC();

    // ---- Attributes ----
    COLORREF SetTextColor(COLORREF color);
    COLORREF GetTextColor() const { return textColor_; }
    COLORREF SetBkColor(COLORREF color);
    COLORREF GetBkColor() const { return bkColor_; }
    int SetBkMode(int mode);
    int GetBkMode() const { return bkMode_; }
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    // A stock object (GetStockObject index); answers the object it replaced.
    CGdiObject* SelectStockObject(int index);
    CPen* GetCurrentPen() const { return pen_; }
    CBrush* GetCurrentBrush() const { return brush_; }
    CFont* GetCurrentFont() const { return font_; }
    int SetMapMode(int mode);
    int GetMapMode() const { return MM_TEXT; }
    CPoint SetViewportOrg(int x, int y);
    CPoint SetViewportOrg(POINT point) { return SetViewportOrg(point.x, point.y); }
    CPoint OffsetViewportOrg(int dx, int dy);
    CPoint GetViewportOrg() const { return viewportOrigin_; }
    int SaveDC();
    BOOL RestoreDC(int savedDC);
    int IntersectClipRect(int left, int top, int right, int bottom);
    int IntersectClipRect(LPCRECT rect) {
        return IntersectClipRect(rect->left, rect->top, rect->right, rect->bottom);
    }
    int GetClipBox(LPRECT rect) const;

    // ---- Drawing ----
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT point) { return MoveTo(point.x, point.y); }
    BOOL LineTo(int x, int y);
    BOOL LineTo(POINT point) { return LineTo(point.x, point.y); }
    BOOL Rectangle(int left, int top, int right, int bottom);
    BOOL Rectangle(LPCRECT rect) { return Rectangle(rect->left, rect->top, rect->right, rect->bottom); }
    BOOL RoundRect(int left, int top, int right, int bottom, int width, int height);
    BOOL Ellipse(int left, int top, int right, int bottom);
    BOOL Ellipse(LPCRECT rect) { return Ellipse(rect->left, rect->top, rect->right, rect->bottom); }
    BOOL Polygon(const POINT* points, int count);
    BOOL Polyline(const POINT* points, int count);
    // Fills with the colour, which becomes the background colour (as Windows does).
    void FillSolidRect(LPCRECT rect, COLORREF color);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
    void FillRect(LPCRECT rect, CBrush* brush);
    void FrameRect(LPCRECT rect, CBrush* brush);
    void Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
    BOOL DrawEdge(LPRECT rect, UINT edge, UINT flags);
    void DrawFocusRect(LPCRECT rect);
    void InvertRect(LPCRECT rect);
    COLORREF SetPixel(int x, int y, COLORREF color);
    BOOL TextOut(int x, int y, LPCSTR text, int length = -1);
    // DT_* formats; with DT_CALCRECT the rectangle is set to the text's extent and nothing drawn.
    // Answers the height of the text.
    int DrawText(LPCSTR text, int length, LPRECT rect, UINT format);
    int DrawText(LPCSTR text, LPRECT rect, UINT format) { return DrawText(text, -1, rect, format); }
    CSize GetTextExtent(LPCSTR text, int length = -1) const;
    BOOL GetTextMetrics(TEXTMETRICA* metrics) const;
    BOOL DrawIcon(int x, int y, HICON icon);
    BOOL DrawIcon(POINT point, HICON icon) { return DrawIcon(point.x, point.y, icon); }
    BOOL DrawIconEx(int x, int y, HICON icon, int width, int height);
    BOOL BitBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource,
                DWORD rop = SRCCOPY);
    BOOL StretchBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource,
                    int sourceWidth, int sourceHeight, DWORD rop = SRCCOPY);

protected:
    // Attaches a painter the DC owns (CPaintDC outside a paint event, CClientDC).
    void AdoptPainter(std::unique_ptr<QPainter> painter);
    void AttachPainter(QPainter* painter);
    // Draws into a surface of the DC's own that nobody sees.
    void PaintNowhere();

private:
    void ApplyPen();
    void ApplyBrush();
    void ApplyFont();
    void EndMemoryPainting();

    QPainter* painter_ = nullptr;
    std::unique_ptr<QPixmap> scratch_;
    std::unique_ptr<QPainter> ownedPainter_;
    CBitmap* bitmap_ = nullptr; // memory DC: the selected bitmap
    bool memoryDC_ = false;
    CPen* pen_ = nullptr;
    CBrush* brush_ = nullptr;
    CFont* font_ = nullptr;
    COLORREF textColor_ = RGB(0, 0, 0);
    COLORREF bkColor_ = RGB(255, 255, 255);
    int bkMode_ = OPAQUE;
    CPoint position_;
    CPoint viewportOrigin_;
    struct SavedState {
        CPen* pen;
        CBrush* brush;
        CFont* font;
        COLORREF textColor;
        COLORREF bkColor;
        int bkMode;
        CPoint viewportOrigin;
    };
    std::vector<SavedState> saved_;
};

// Draws on a window during its WM_PAINT. Outside a paint event (a call from elsewhere) it draws
// nowhere and asks for the window to be repainted instead.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps;

protected:
    CWnd* m_pWnd;
};

// Qt draws windows only while painting them: a CClientDC measures text and draws into a
// scratch surface, and has the window repainted so OnPaint shows the current state.
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

protected:
    CWnd* m_pWnd;
};
