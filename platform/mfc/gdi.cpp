/*
 * Turns Windows-style drawing arguments into Qt pens, brushes, fonts, pixmaps and cursors, and
 * answers system colour and metric queries from Qt. The Create calls convert their arguments,
 * store the Qt object in the wrapper and set created_, which DeleteObject clears again. Stock
 * objects, system colour brushes and standard cursors sit in function-local statics that are
 * allocated on first use and not freed, which keeps their addresses usable as handles. A system
 * colour brush is filled through GetSysColor, which picks its palette entry through RoleOf.
 */
#include "mfc/precompiled.h"

#include "mfc/gdi.h"

#include "mfc/dc.h"
#include "mfc/resources.h"

#include <QApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>

#include <array>
#include <cstring>
#include <map>
#include <mutex>

QColor ToQColor(COLORREF color) {
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

// Alpha is dropped, since a COLORREF carries only red, green and blue.
COLORREF ToColorRef(const QColor& color) {
    return RGB(BYTE(color.red()), BYTE(color.green()), BYTE(color.blue()));
}

// Clears only the flag: the Qt object keeps its value and the handle its address. A second call in
// a row answers FALSE.
BOOL CGdiObject::DeleteObject() {
    const bool was = created_;
    created_ = false;
    return was ? TRUE : FALSE;
}

BOOL CPen::CreatePen(int style, int width, COLORREF color) {
    pen_ = QPen(ToQColor(color));
    // Qt treats width 0 as a cosmetic pen that ignores scaling, so anything below 1 becomes a real
    // one-unit pen.
    pen_.setWidth(width < 1 ? 1 : width);
    switch (style) {
    case PS_DASH:
        pen_.setStyle(Qt::DashLine);
        break;
    case PS_DOT:
        pen_.setStyle(Qt::DotLine);
        break;
    case PS_DASHDOT:
        pen_.setStyle(Qt::DashDotLine);
        break;
    case PS_NULL:
        pen_.setStyle(Qt::NoPen);
        break;
    // PS_SOLID lands here, as does any style without a case, such as PS_INSIDEFRAME.
    default:
        pen_.setStyle(Qt::SolidLine);
        break;
    }
    created_ = true;
    return TRUE;
}

BOOL CBrush::CreateSolidBrush(COLORREF color) {
    brush_ = QBrush(ToQColor(color));
    created_ = true;
    return TRUE;
}

BOOL CBrush::CreateHatchBrush(int hatch, COLORREF color) {
    // Indexed directly by the HS_* values 0 to 5, so the order must follow those constants;
    // HS_CROSS (4) picks CrossPattern.
    static const Qt::BrushStyle styles[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                            Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    // A hatch outside 0 to 5 gives a solid brush instead of reading past the table.
    brush_ = QBrush(ToQColor(color), hatch >= 0 && hatch < 6 ? styles[hatch] : Qt::SolidPattern);
    created_ = true;
    return TRUE;
}

// Builds the font in a local and assigns it last, so a null logFont leaves the current font and
// created_ untouched.
BOOL CFont::CreateFontIndirect(const LOGFONTA* logFont) {
    if (!logFont) return FALSE;
    QFont font;
    // One byte longer than lfFaceName, so a name that fills all 32 bytes is still terminated.
    char face[33] = {};
    std::memcpy(face, logFont->lfFaceName, 32);
    if (face[0]) font.setFamily(QString::fromLatin1(face));
    // A negative height is the character height in pixels; a positive one the cell height, of
    // which the character takes roughly the part above the internal leading.
    if (logFont->lfHeight < 0)
        font.setPixelSize(int(-logFont->lfHeight));
    else if (logFont->lfHeight > 0)
        font.setPixelSize(std::max(1, int(logFont->lfHeight) * 7 / 8));
    // Maps the Windows scale onto 0 to 99: 400 gives 50, and 900 gives 100, which is clamped to
    // 99. Weight 0 (FW_DONTCARE) keeps the default.
    if (logFont->lfWeight > 0)
        font.setWeight(QFont::Weight(std::clamp(int(logFont->lfWeight) / 10 + 10, 0, 99)));
    // Replaces the mapped weight from 700 up with Qt's own bold, so that bold(), which GetLogFont
    // reads, reports it.
    if (logFont->lfWeight >= FW_BOLD) font.setBold(true);
    font.setItalic(logFont->lfItalic != 0);
    font.setUnderline(logFont->lfUnderline != 0);
    font.setStrikeOut(logFont->lfStrikeOut != 0);
    font_ = font;
    created_ = true;
    return TRUE;
}

BOOL CFont::CreatePointFont(int pointSizeTenths, LPCSTR faceName, CDC*) {
    QFont font;
    if (faceName && *faceName) font.setFamily(QString::fromLatin1(faceName));
    // Dividing by 10.0 keeps the fraction: 85 gives 8.5 points.
    font.setPointSizeF(pointSizeTenths / 10.0);
    font_ = font;
    created_ = true;
    return TRUE;
}

// Packs the arguments into a LOGFONTA and leaves the conversion to CreateFontIndirect, so height
// follows the same sign rule: negative for character height, positive for cell height.
BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                       BYTE quality, BYTE pitchAndFamily, LPCSTR faceName) {
    LOGFONTA logFont;
    logFont.lfHeight = height;
    logFont.lfWidth = width;
    logFont.lfEscapement = escapement;
    logFont.lfOrientation = orientation;
    logFont.lfWeight = weight;
    logFont.lfItalic = italic;
    logFont.lfUnderline = underline;
    logFont.lfStrikeOut = strikeOut;
    logFont.lfCharSet = charSet;
    logFont.lfOutPrecision = outPrecision;
    logFont.lfClipPrecision = clipPrecision;
    logFont.lfQuality = quality;
    logFont.lfPitchAndFamily = pitchAndFamily;
    // Copies at most 31 characters; the last byte stays zero from the struct's initialiser. A null
    // name leaves the face empty, which keeps Qt's default family.
    if (faceName) std::strncpy(logFont.lfFaceName, faceName, sizeof logFont.lfFaceName - 1);
    return CreateFontIndirect(&logFont);
}

int CFont::GetLogFont(LOGFONTA* logFont) const {
    if (!logFont) return 0;
    *logFont = LOGFONTA{};
    // QFontInfo describes the font actually matched, so a pixel size is available even when the
    // font was set in points.
    const QFontInfo info(font_);
    // Negative marks a character height, so passing the result to CreateFontIndirect sets the same
    // pixel size again.
    logFont->lfHeight = -LONG(info.pixelSize());
    // Only two weights are reported: a font made with weight 500 comes back as FW_NORMAL.
    logFont->lfWeight = font_.bold() ? FW_BOLD : FW_NORMAL;
    logFont->lfItalic = font_.italic() ? 1 : 0;
    logFont->lfUnderline = font_.underline() ? 1 : 0;
    logFont->lfStrikeOut = font_.strikeOut() ? 1 : 0;
    const QByteArray face = font_.family().toLatin1();
    std::strncpy(logFont->lfFaceName, face.constData(), sizeof logFont->lfFaceName - 1);
    return int(sizeof(LOGFONTA));
}

BOOL CBitmap::LoadBitmap(UINT resourceId) {
    // The module's pixmap is copied into this object, so drawing on the copy leaves the resource
    // unchanged.
    const QPixmap* pixmap = AfxFindBitmap(resourceId);
    if (!pixmap) return FALSE;
    SetQPixmap(*pixmap);
    return TRUE;
}

BOOL CBitmap::CreateCompatibleBitmap(CDC*, int width, int height) {
    // A pixmap with a zero side would be null and could not be painted on, so each side is at
    // least 1.
    QPixmap pixmap(std::max(1, width), std::max(1, height));
    // A new QPixmap has undefined contents until it is filled.
    pixmap.fill(Qt::black);
    SetQPixmap(pixmap);
    return TRUE;
}

int CBitmap::GetBitmap(BITMAP* info) const {
    if (!info) return 0;
    *info = BITMAP{};
    info->bmWidth = pixmap_.width();
    info->bmHeight = pixmap_.height();
    // Four bytes per pixel, matching the default bmBitsPixel of 32: a width of 10 gives 40. bmBits
    // stays null, so no pixel data is exposed.
    info->bmWidthBytes = pixmap_.width() * 4;
    return int(sizeof(BITMAP));
}

QIcon* IconFromHandle(HICON icon) {
    return reinterpret_cast<QIcon*>(icon);
}

// The handle is the icon's own address and takes no ownership: the QIcon must outlive it.
HICON HandleFromIcon(const QIcon* icon) {
    return reinterpret_cast<HICON>(const_cast<QIcon*>(icon));
}

namespace {

// Array positions follow the stock constants: brushes by WHITE_BRUSH to NULL_BRUSH (0 to 5), pens
// by WHITE_PEN to NULL_PEN less 6. Reordering either array changes what GetStockObject returns.
struct StockObjects {
    std::array<CBrush, 6> brushes;
    std::array<CPen, 3> pens;
    CFont guiFont;
    StockObjects() {
        const COLORREF colors[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                                   RGB(64, 64, 64), RGB(0, 0, 0)};
        for (int i = 0; i < 5; ++i)
            brushes[std::size_t(i)].CreateSolidBrush(colors[i]);
        brushes[5].SetQBrush(QBrush(Qt::NoBrush));
        pens[0].CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
        pens[1].CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
        pens[2].CreatePen(PS_NULL, 1, 0);
        // Copied once, on first use of any stock object, so a later change of the application font
        // is not picked up.
        guiFont.SetQFont(QApplication::font());
    }
};

StockObjects& Stock() {
    // Held by pointer so that no destructor runs at exit while handles may still be in use.
    static StockObjects* stock = new StockObjects;
    return *stock;
}

// Writes the colour group through group, which must not be null, and returns the role. Only
// COLOR_GRAYTEXT uses the Disabled group; an index without a case gets the Button role.
QPalette::ColorRole RoleOf(int index, QPalette::ColorGroup* group) {
    *group = QPalette::Active;
    switch (index) {
    case COLOR_WINDOW:
        return QPalette::Base;
    case COLOR_WINDOWTEXT:
        return QPalette::Text;
    case COLOR_HIGHLIGHT:
        return QPalette::Highlight;
    case COLOR_HIGHLIGHTTEXT:
        return QPalette::HighlightedText;
    case COLOR_BTNSHADOW:
        return QPalette::Mid;
    case COLOR_GRAYTEXT:
        *group = QPalette::Disabled;
        return QPalette::Text;
    case COLOR_BTNTEXT:
        return QPalette::ButtonText;
    case COLOR_BTNHIGHLIGHT:
        return QPalette::Light;
    case COLOR_3DDKSHADOW:
        return QPalette::Shadow;
    case COLOR_3DLIGHT:
        return QPalette::Midlight;
    case COLOR_INFOTEXT:
        return QPalette::ToolTipText;
    case COLOR_INFOBK:
        return QPalette::ToolTipBase;
    case COLOR_BACKGROUND:
    case COLOR_BTNFACE:
    default:
        return QPalette::Button;
    }
}

} // namespace

HGDIOBJ GetStockObject(int index) {
    auto& stock = Stock();
    if (index >= WHITE_BRUSH && index <= NULL_BRUSH) return &stock.brushes[std::size_t(index)];
    // Pen indexes start at 6, so BLACK_PEN (7) becomes pens[1].
    if (index >= WHITE_PEN && index <= NULL_PEN) return &stock.pens[std::size_t(index - WHITE_PEN)];
    if (index == ANSI_VAR_FONT || index == SYSTEM_FONT || index == DEFAULT_GUI_FONT) return &stock.guiFont;
    return nullptr;
}

COLORREF GetSysColor(int index) {
    QPalette::ColorGroup group;
    const QPalette::ColorRole role = RoleOf(index, &group);
    // Without a QApplication, a default-constructed palette stands in.
    const QPalette palette =
        qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::palette() : QPalette();
    return ToColorRef(palette.color(group, role));
}

HBRUSH GetSysColorBrush(int index) {
    static std::mutex mutex;
    static auto* brushes = new std::map<int, CBrush>;
    std::lock_guard lock(mutex);
    // Map nodes do not move when others are added, so each index keeps one handle for good.
    CBrush& brush = (*brushes)[index];
    // Refilled on every call, so a changed palette also reaches handles given out earlier for this
    // index.
    brush.CreateSolidBrush(GetSysColor(index));
    return brush;
}

namespace {

struct StandardCursor {
    UINT id;
    Qt::CursorShape shape;
};
constexpr StandardCursor kCursors[] = {
    {IDC_ARROW, Qt::ArrowCursor},        {IDC_IBEAM, Qt::IBeamCursor},
    {IDC_WAIT, Qt::WaitCursor},          {IDC_CROSS, Qt::CrossCursor},
    {IDC_UPARROW, Qt::UpArrowCursor},    {IDC_SIZENWSE, Qt::SizeFDiagCursor},
    {IDC_SIZENESW, Qt::SizeBDiagCursor}, {IDC_SIZEWE, Qt::SizeHorCursor},
    {IDC_SIZENS, Qt::SizeVerCursor},     {IDC_SIZEALL, Qt::SizeAllCursor},
    {IDC_NO, Qt::ForbiddenCursor},       {IDC_HAND, Qt::PointingHandCursor},
    {IDC_APPSTARTING, Qt::BusyCursor},
};

} // namespace

int GetSystemMetrics(int index) {
    QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                          ? QGuiApplication::primaryScreen()
                          : nullptr;
    // Without a GUI application or a screen, a 1024 by 768 area is assumed. The other metrics are
    // fixed values that do not depend on the screen.
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    switch (index) {
    case SM_CXSCREEN:
        return area.width();
    case SM_CYSCREEN:
        return area.height();
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CXHSCROLL:
        return 16;
    case SM_CYCAPTION:
        return 22;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 4;
    case SM_CXICON:
    case SM_CYICON:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CYMENU:
        return 20;
    default:
        return 0;
    }
}

HCURSOR LoadStandardCursor(UINT id) {
    static auto* cursors = new std::map<UINT, QCursor>;
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    for (const auto& standard : kCursors)
        if (standard.id == id) {
            // try_emplace keeps an existing entry, so repeated calls for one id return the same
            // handle.
            auto [it, added] = cursors->try_emplace(id, standard.shape);
            return reinterpret_cast<HCURSOR>(&it->second);
        }
    return nullptr;
}

QCursor* CursorFromHandle(HCURSOR cursor) {
    return reinterpret_cast<QCursor*>(cursor);
}
