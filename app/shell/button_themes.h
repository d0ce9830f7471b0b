// The program's own look for toolkit buttons, the mixer's group boxes and the panels the visual
// theme styles for a moment.
#pragma once

#include "instruments/instrument_ctrl.h"
#include "mfc/controls.h"
#include "mfc/gdi.h"
#include "toolkit/button.h"

#include <memory>

// Flat colour-table buttons with a two-pixel border (visual themes 2 and 3) and coloured text
// while the visual style is on.
class CVeltrimButtonTheme : public CXTPButtonTheme {
public:
    CVeltrimButtonTheme();
    void DrawButtonBackground(CDC* dc, CXTPButton* button) override;
    void DrawButton(CDC* dc, CXTPButton* button) override;
    void DrawPushButtonText(CDC* dc, CXTPButton* button) override;

protected:
    // The button's text in `color`, moved by a pixel while selected.
    void DrawThemedText(CDC* dc, CXTPButton* button, COLORREF color);
    // A two-pixel border in `color` on the client rectangle.
    static void DrawBorder(CDC* dc, CXTPButton* button, COLORREF color);
};

// Mute buttons: red with white text while checked.
class CMuteButtonTheme : public CVeltrimButtonTheme {
public:
    void DrawButtonBackground(CDC* dc, CXTPButton* button) override;
    void DrawPushButtonText(CDC* dc, CXTPButton* button) override;
};

// A static control drawn as a rounded frame with its caption set into the top edge at x = 9.
// Its colours are taken once, at construction.
class CSpecialGroupBox : public CStatic {
    DECLARE_DYNCREATE(CSpecialGroupBox)
public:
    static constexpr int kCaptionX = 9;
    CSpecialGroupBox();
    ~CSpecialGroupBox() override;

    COLORREF textColor;
    COLORREF penColor;
    COLORREF backgroundColor;

protected:
    void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<CPen> pen_;
    std::unique_ptr<CFont> font_;
};

// The panel wrapper the visual theme attaches to an unwrapped panel while it styles it.
class CEnhancedPanel : public CiPanelX {
    DECLARE_DYNCREATE(CEnhancedPanel)
protected:
    DECLARE_MESSAGE_MAP()
};
