// Toolkit push buttons. CXTPButton paints through its CXTPButtonTheme: a program's theme
// overrides DrawButton, DrawButtonBackground and DrawPushButtonText and asks the button for its
// state (pushed, checked, highlighted, push-button style, drop-down, show-focus). The default
// theme draws the platform's look. CXTButton is the older button: a platform-look push button
// with a text colour and style bits.
#pragma once

#include "mfc/controls.h"
#include "mfc/geometry.h"

#include <QIcon>

#include <memory>

class CDC;
class CXTPButton;

// Style bits of both buttons (SetXButtonStyle).
inline constexpr DWORD kButtonFlat = 0x0001;             // no bevel until the mouse is over it
inline constexpr DWORD kButtonHighlightPressed = 0x0004; // a checked button shows pressed
inline constexpr DWORD kButtonShowFocus = 0x0020;        // the focus rectangle shows
inline constexpr DWORD kButtonPlatformLook = 0x1000;     // drawn with the platform's look
// A push button with a drop-down arrow.
inline constexpr DWORD kButtonDropDown = 0x0100;

// Where the image goes relative to the text.
enum XTPButtonTextImageRelation {
    xtpButtonOverlay = 0,
    xtpButtonImageAboveText = 1,
    xtpButtonTextAboveImage = 2,
    xtpButtonImageBeforeText = 3,
    xtpButtonTextBeforeImage = 4,
};

class CXTPButtonTheme {
public:
    CXTPButtonTheme();
    virtual ~CXTPButtonTheme();

    // The whole button: for a push button the background, icon, text, drop-down arrow and focus
    // rectangle; check boxes and radio buttons in the platform's look.
    virtual void DrawButton(CDC* dc, CXTPButton* button);
    virtual void DrawButtonBackground(CDC* dc, CXTPButton* button);
    virtual void DrawPushButtonText(CDC* dc, CXTPButton* button);
    virtual void DrawPushButtonIcon(CDC* dc, CXTPButton* button);
    virtual void DrawPushButtonDropDown(CDC* dc, CXTPButton* button);
    virtual void DrawFocusRect(CDC* dc, CXTPButton* button);

    // The text's rectangle and DT_* format, and the image's rectangle, from the button's
    // relation, gaps and icon size.
    void CalcRects(CDC* dc, CXTPButton* button, CRect* textRect, UINT* format, CRect* imageRect) const;
    // The button's text (markup rendered when the button carries it) in `color`.
    void DrawButtonText(CDC* dc, CXTPButton* button, const CRect& rect, UINT format, COLORREF color) const;

    // The text moves one pixel right and down while the button is pushed or checked.
    BOOL m_bOffsetHiliteText = TRUE;
    // Border style: 0 the platform's bevel, 4 a flat one-colour border.
    int m_nBorderStyle = 0;
    // Icons drawn flat (no disabled or pressed shading).
    BOOL m_bFlatGlyphs = FALSE;
};

class CXTPButton : public CButton {
    DECLARE_DYNCREATE(CXTPButton)
public:
    CXTPButton();
    ~CXTPButton() override;

    // Takes ownership; null gives back the default theme.
    void SetTheme(CXTPButtonTheme* theme);
    CXTPButtonTheme* GetTheme() const { return theme_.get(); }

    // A 16 or 32 pixel icon from the resource chain, with its hot look (0: the same).
    BOOL SetIcon(CSize size, UINT iconId, UINT hotIconId = 0);
    BOOL SetIcon(CSize size, HICON icon, HICON hotIcon = nullptr);
    CSize GetIconSize() const { return iconSize_; }
    // The icon as drawn now (hot while the mouse is over the button).
    QIcon GetButtonIcon() const;
    void SetTextImageRelation(int relation);
    int GetTextImageRelation() const { return relation_; }
    void SetImageGap(int gap);
    int GetImageGap() const { return imageGap_; }
    void SetBorderGap(int gap);
    int GetBorderGap() const { return borderGap_; }
    void SetXButtonStyle(DWORD style, BOOL redraw = TRUE);
    DWORD GetXButtonStyle() const { return xStyle_; }
    // The window text is rich text (bold, colour, line breaks) when on.
    void EnableMarkup(BOOL enable = TRUE);
    BOOL IsMarkupEnabled() const { return markup_; }

    // States for the theme.
    BOOL IsPushed() const;
    BOOL GetChecked() const;
    BOOL IsHighlighted() const;
    BOOL IsPushButton() const;
    BOOL IsDropDownStyle() const;
    BOOL IsShowFocus() const;
    BOOL HasFocus() const;

protected:
    void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<CXTPButtonTheme> theme_;
    QIcon icon_;
    QIcon hotIcon_;
    CSize iconSize_{0, 0};
    int relation_ = xtpButtonImageBeforeText;
    int imageGap_ = 3;
    int borderGap_ = 3;
    DWORD xStyle_ = 0;
    BOOL markup_ = FALSE;
};

// The older toolkit button: the platform's push button with a text colour, style bits and
// gaps.
class CXTButton : public CButton {
    DECLARE_DYNCREATE(CXTButton)
public:
    CXTButton() = default;
    // Answers the previous bits.
    DWORD SetXButtonStyle(DWORD style, BOOL redraw = TRUE);
    DWORD GetXButtonStyle() const { return xStyle_; }
    void SetColorText(COLORREF color);
    COLORREF GetColorText() const { return textColor_; }
    void SetBorderGap(int gap);
    int GetBorderGap() const { return borderGap_; }
    void SetImageGap(int gap) { imageGap_ = gap; }
    int GetImageGap() const { return imageGap_; }

private:
    void Apply();
    DWORD xStyle_ = 0;
    COLORREF textColor_ = 0xFFFFFFFF; // none: the platform's
    int borderGap_ = 4;
    int imageGap_ = 4;
};
