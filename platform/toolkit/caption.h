// The caption bar: a strip across the top of a view showing a title in its own colours with
// a border around it.
#pragma once

#include "mfc/wnd.h"

class CXTPCaption : public CWnd {
    DECLARE_DYNCREATE(CXTPCaption)
public:
    CXTPCaption() = default;
    BOOL Create(CWnd* parent, LPCSTR text, DWORD style, const RECT& rect, UINT id);
    // Width of the border around the text, in pixels.
    void SetBorder(int width);
    int GetBorder() const { return border_; }
    void SetCaptionColors(COLORREF border, COLORREF background, COLORREF text);

protected:
    QWidget* CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) override;
    void ApplyWindowText(const CString& text) override;
    CString ReadWindowText() const override;

private:
    void Apply();
    int border_ = 1;
    COLORREF borderColor_ = 0x808080;
    COLORREF background_ = 0x808080;
    COLORREF textColor_ = 0xFFFFFF;
};
