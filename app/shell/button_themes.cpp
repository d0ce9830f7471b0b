#include "mfc/precompiled.h"

#include "shell/button_themes.h"

#include "dravik/ui/scan_colors.h"
#include "instruments/instrument_widget.h"
#include "mfc/dc.h"
#include "shell/Veltrim.h"

namespace {

constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;

CVeltrimApp* ButtonThemesTheApp() {
    return dynamic_cast<CVeltrimApp*>(AfxGetApp());
}

bool StyleOn() {
    CVeltrimApp* app = ButtonThemesTheApp();
    return app && app->visualStyle != 0;
}

int Theme() {
    CVeltrimApp* app = ButtonThemesTheApp();
    return app ? int(app->visualTheme) : 0;
}

bool Selected(CXTPButton* button) {
    return button->IsPushed() || button->GetChecked();
}

CRect Client(CXTPButton* button) {
    CRect rect;
    button->GetClientRect(&rect);
    return rect;
}

} // namespace

// CVeltrimButtonTheme

CVeltrimButtonTheme::CVeltrimButtonTheme() {
    m_nBorderStyle = 4;
    m_bFlatGlyphs = TRUE;
}

void CVeltrimButtonTheme::DrawButton(CDC* dc, CXTPButton* button) {
    if (!button->IsPushButton()) {
        CXTPButtonTheme::DrawButton(dc, button);
        return;
    }
    DrawButtonBackground(dc, button);
    DrawPushButtonText(dc, button);
    DrawPushButtonIcon(dc, button);
    if (button->IsDropDownStyle()) DrawPushButtonDropDown(dc, button);
    if (button->HasFocus() && button->IsShowFocus()) DrawFocusRect(dc, button);
}

void CVeltrimButtonTheme::DrawBorder(CDC* dc, CXTPButton* button, COLORREF color) {
    CRect rect = Client(button);
    dc->Draw3dRect(&rect, color, color);
    rect.DeflateRect(1, 1);
    dc->Draw3dRect(&rect, color, color);
}

void CVeltrimButtonTheme::DrawButtonBackground(CDC* dc, CXTPButton* button) {
    const int theme = Theme();
    if (!StyleOn() || theme == 0 || theme == 1) {
        CXTPButtonTheme::DrawButtonBackground(dc, button);
        return;
    }
    if (theme != 2 && theme != 3) return;
    const CRect rect = Client(button);
    dc->FillSolidRect(&rect,
                      ScanColor(Selected(button) ? scan_color::kAnalyzerDigits : scan_color::k3DEffects));
    DrawBorder(dc, button,
               ScanColor(button->IsHighlighted() ? scan_color::kPaleYellow : scan_color::kAnalyzerDigits));
}

void CVeltrimButtonTheme::DrawThemedText(CDC* dc, CXTPButton* button, COLORREF color) {
    if (button->GetWindowText().IsEmpty()) return;
    CRect rect;
    UINT format = 0;
    CalcRects(dc, button, &rect, &format, nullptr);
    if (Selected(button) && m_bOffsetHiliteText) rect.OffsetRect(1, 1);
    DrawButtonText(dc, button, rect, format, color);
}

void CVeltrimButtonTheme::DrawPushButtonText(CDC* dc, CXTPButton* button) {
    if (!StyleOn()) {
        CXTPButtonTheme::DrawPushButtonText(dc, button);
        return;
    }
    DrawThemedText(dc, button, ScanColor(Selected(button) ? scan_color::kBlack : scan_color::kDigits));
}

// CMuteButtonTheme

void CMuteButtonTheme::DrawButtonBackground(CDC* dc, CXTPButton* button) {
    const bool style = StyleOn();
    const bool checked = button->GetChecked();
    if (!style && !checked) {
        CXTPButtonTheme::DrawButtonBackground(dc, button);
        return;
    }
    const CRect rect = Client(button);
    dc->FillSolidRect(&rect, checked ? kRed
                                     : ScanColor(button->IsPushed() ? scan_color::kAnalyzerDigits
                                                                    : scan_color::k3DEffects));
    DrawBorder(
        dc, button,
        style ? ScanColor(button->IsHighlighted() ? scan_color::kPaleYellow : scan_color::kAnalyzerDigits)
              : kBlack);
}

void CMuteButtonTheme::DrawPushButtonText(CDC* dc, CXTPButton* button) {
    if (button->GetChecked())
        DrawThemedText(dc, button, kWhite);
    else
        CVeltrimButtonTheme::DrawPushButtonText(dc, button);
}

// CSpecialGroupBox

IMPLEMENT_DYNCREATE(CSpecialGroupBox, CStatic)
BEGIN_MESSAGE_MAP(CSpecialGroupBox, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

CSpecialGroupBox::CSpecialGroupBox()
    : textColor(ScanColor(scan_color::kWhite)), penColor(ScanColor(scan_color::kIndicatorLabels)),
      backgroundColor(ScanColor(scan_color::k3DEffects)),
      pen_(std::make_unique<CPen>(PS_SOLID, 1, penColor)) {
    if (CScanApp* app = CScanApp::GetScanApp()) font_ = CVeltrimApp::MakeFont(app->m_applicationFont);
}

CSpecialGroupBox::~CSpecialGroupBox() = default;

void CSpecialGroupBox::OnPaint() {
    CPaintDC dc(this);
    CRect rect;
    GetClientRect(&rect);
    CString text;
    GetWindowText(text);
    text.TrimLeft();
    text.TrimRight();
    CString spaced(" ");
    spaced += text.GetString();
    spaced += ' ';
    text = spaced;
    if (font_) dc.SelectObject(font_.get());
    const CSize extent = dc.GetTextExtent(text);
    rect.top += extent.cy / 2;
    if (pen_) dc.SelectObject(pen_.get());
    dc.SelectStockObject(NULL_BRUSH);
    dc.RoundRect(rect.left, rect.top, rect.right, rect.bottom, 9, 9);
    // The palette's caption colour, unless it would not read on the caption's patch (white on
    // the light 3D colour, as the palette starts): then dark or light, whichever reads.
    dc.SetTextColor(COLORREF(
        QColorToColorRef(ReadableOn(ColorRefToQColor(textColor), ColorRefToQColor(backgroundColor)))));
    dc.SetBkColor(backgroundColor);
    dc.SetBkMode(OPAQUE);
    dc.TextOut(kCaptionX, 0, text);
}

// CEnhancedPanel

IMPLEMENT_DYNCREATE(CEnhancedPanel, CiPanelX)
BEGIN_MESSAGE_MAP(CEnhancedPanel, CiPanelX)
ON_WM_NCDESTROY()
END_MESSAGE_MAP()
