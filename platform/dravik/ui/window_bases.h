// The core library's window bases: the form view every radio and tool form derives from, the
// MDI child frames, and the group box the visual theme puts on plain group boxes.
#pragma once

#include "mfc/controls.h"
#include "mfc/mdi.h"
#include "mfc/view.h"

class CBrush;

// A form view with the hooks of the X-keys pad, tool tips, and helpers that place controls
// relative to the form or to each other. Controls' colours come from the colour table.
class CEnhancedFormView : public CFormView {
    DECLARE_DYNAMIC(CEnhancedFormView)
public:
    explicit CEnhancedFormView(UINT templateId);
    ~CEnhancedFormView() override;

    // The X-keys pad: the jog wheel (steps, signed), a key, the tuning wheel.
    virtual void OnXKeysJog(int /*steps*/) {}
    virtual void OnXKeysKey(unsigned char /*key*/) {}
    virtual void OnXKeysTune(int /*steps*/) {}
    // A control asks for its tip; the default leaves it to the framework.
    virtual BOOL OnToolTipNotify(UINT id, NMHDR* header, LRESULT* result);
    // Centres one control, or two side by side (one above the other), in the form.
    virtual void CenterOneHorz(CWnd* window);
    virtual void CenterOneVert(CWnd* window);
    virtual void CenterTwoHorz(CWnd* first, CWnd* second);
    virtual void CenterTwoVert(CWnd* first, CWnd* second);
    // Moves `moved` so its named edge lines up with `anchor`'s.
    virtual void LineupHorzLeftEdge(CWnd* anchor, CWnd* moved);
    virtual void LineupHorzRightEdge(CWnd* anchor, CWnd* moved);
    virtual void LineupVertTopEdge(CWnd* anchor, CWnd* moved);
    virtual void LineupVertBottomEdge(CWnd* anchor, CWnd* moved);
    // Places the two windows side by side, centred in `area` (form coordinates).
    virtual void Relocate(CRect area, CWnd* first, CWnd* second);

    // A window's rectangle in this form's coordinates; empty without a window.
    CRect ChildRect(CWnd* window) const;

protected:
    // Static texts and group boxes paint on the form's background colour (colour 13).
    HBRUSH OnCtlColor(CDC* dc, CWnd* window, UINT ctlColor);
    DECLARE_MESSAGE_MAP()

private:
    CBrush* background_ = nullptr;
};

// An MDI child frame that tells its opener when it goes: the opener registers the address of
// the member that holds the frame, and the frame clears it on close.
class CGenericFrame : public CMDIChildWnd {
    DECLARE_DYNCREATE(CGenericFrame)
public:
    CGenericFrame();
    ~CGenericFrame() override;
    void RegisterOpener(CFrameWnd** member) { openerMember_ = member; }
    CFrameWnd** GetOpenerMember() const { return openerMember_; }

protected:
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    CFrameWnd** openerMember_ = nullptr;
};

// The plain MDI child frame of the library's document windows.
class CMDIChildFrame : public CGenericFrame {
    DECLARE_DYNCREATE(CMDIChildFrame)
};

// A group box drawn in the colour table's colours: a one-pixel frame in colour 17 and the
// caption at x = 9 on the parent's background (colour 13), in colour 17.
class CEnhancedGroupBox : public CButton {
    DECLARE_DYNCREATE(CEnhancedGroupBox)
public:
    static constexpr int kCaptionX = 9;
    // With `deleteWithWindow` the object deletes itself when its window goes (a box the
    // visual theme subclassed on its own).
    explicit CEnhancedGroupBox(bool deleteWithWindow = false) : deleteWithWindow_(deleteWithWindow) {}

protected:
    void OnPaint();
    void PostNcDestroy() override;
    DECLARE_MESSAGE_MAP()

private:
    bool deleteWithWindow_ = false;
};
