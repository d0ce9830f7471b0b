// Property sheets: pages built from child dialog templates under a tab bar, with OK, Cancel
// and Apply; or, in wizard mode, one page at a time with Back, Next (or Finish) and Cancel.
//
//   CPropertySheet sheet("Options");
//   CGeneralPage general;          // : CPropertyPage(IDD_GENERAL)
//   sheet.AddPage(&general);
//   if (sheet.DoModal() == IDOK) ...
//
// A page is made when it is first shown (OnInitDialog, then OnSetActive); leaving it asks
// OnKillActive (the default reads the controls back and refuses when a check fails). OK and
// Apply ask the active page to be left, then call OnApply of every page made so far. A wizard
// page's OnWizardNext / OnWizardBack answer 0 for the neighbouring page, -1 to stay, or the
// template id of the page to go to (skipping the others); Next also asks OnKillActive, Back does
// not. Finish asks OnWizardFinish (the default: OnKillActive) and ends DoModal with
// ID_WIZFINISH.
#pragma once

#include "mfc/dialog.h"

#include <vector>

class CButton;
class CPropertySheet;
class CTabCtrl;

inline constexpr UINT ID_APPLY_NOW = 0x3021;
inline constexpr UINT ID_WIZBACK = 0x3023;
inline constexpr UINT ID_WIZNEXT = 0x3024;
inline constexpr UINT ID_WIZFINISH = 0x3025;

inline constexpr DWORD PSWIZB_BACK = 0x1;
inline constexpr DWORD PSWIZB_NEXT = 0x2;
inline constexpr DWORD PSWIZB_FINISH = 0x4;
inline constexpr DWORD PSWIZB_DISABLEDFINISH = 0x8;

inline constexpr int PSBTN_BACK = 0;
inline constexpr int PSBTN_NEXT = 1;
inline constexpr int PSBTN_FINISH = 2;
inline constexpr int PSBTN_OK = 3;
inline constexpr int PSBTN_APPLYNOW = 4;
inline constexpr int PSBTN_CANCEL = 5;

inline constexpr DWORD PSH_WIZARD = 0x0020;
inline constexpr DWORD PSH_NOAPPLYNOW = 0x0080;

struct PROPSHEETHEADER {
    DWORD dwFlags = 0;
    UINT nStartPage = 0;
};

class CPropertyPage : public CDialog {
    DECLARE_DYNAMIC(CPropertyPage)
public:
    CPropertyPage() = default;
    // The tab's text is the string `captionId`, else the template's caption.
    explicit CPropertyPage(UINT templateId, UINT captionId = 0);
    explicit CPropertyPage(const DialogTemplate* dialogTemplate, UINT captionId = 0);

    virtual BOOL OnSetActive();
    virtual BOOL OnKillActive();
    virtual BOOL OnApply();
    virtual void OnReset();
    virtual BOOL OnQueryCancel();
    virtual LRESULT OnWizardBack();
    virtual LRESULT OnWizardNext();
    virtual BOOL OnWizardFinish();
    // OK and Cancel of the sheet: the defaults do nothing (the sheet ends itself).
    void OnOK() override;
    void OnCancel() override;

    // Marks the page changed: the sheet's Apply button becomes available.
    void SetModified(BOOL changed = TRUE);
    BOOL IsModified() const { return modified_ ? TRUE : FALSE; }
    CString GetCaption() const;
    CPropertySheet* GetSheet() const { return sheet_; }

private:
    friend class CPropertySheet;
    BOOL CreatePage(CPropertySheet* sheet);

    UINT captionId_ = 0;
    DialogTemplate childTemplate_; // the page's template as a child window
    CPropertySheet* sheet_ = nullptr;
    bool modified_ = false;
};

class CPropertySheet : public CDialog {
    DECLARE_DYNAMIC(CPropertySheet)
public:
    explicit CPropertySheet(LPCSTR caption = nullptr, CWnd* parent = nullptr, UINT selectPage = 0);
    explicit CPropertySheet(UINT captionId, CWnd* parent = nullptr, UINT selectPage = 0);
    ~CPropertySheet() override;

    void AddPage(CPropertyPage* page);
    void RemovePage(CPropertyPage* page);
    void RemovePage(int index);
    int GetPageCount() const { return int(pages_.size()); }
    CPropertyPage* GetPage(int index) const;
    int GetPageIndex(const CPropertyPage* page) const;
    CPropertyPage* GetActivePage() const { return GetPage(active_); }
    int GetActiveIndex() const { return active_; }
    // Leaves the active page (which may refuse) for another.
    BOOL SetActivePage(int index);
    BOOL SetActivePage(CPropertyPage* page);
    void SetTitle(LPCSTR title);
    CTabCtrl* GetTabControl() const { return tabs_; }

    void SetWizardMode() { m_psh.dwFlags |= PSH_WIZARD; }
    BOOL IsWizard() const { return (m_psh.dwFlags & PSH_WIZARD) ? TRUE : FALSE; }
    // PSWIZB_BACK, PSWIZB_NEXT, PSWIZB_FINISH (Finish takes Next's place), PSWIZB_DISABLEDFINISH.
    void SetWizardButtons(DWORD flags);
    void SetFinishText(LPCSTR text);
    // As if the operator pressed the button (PSBTN_*).
    BOOL PressButton(int button);

    INT_PTR DoModal() override;
    // Modeless; the caller destroys it.
    BOOL Create(CWnd* parent = nullptr);

    PROPSHEETHEADER m_psh;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    void BuildTemplate();
    BOOL Activate(int index);
    BOOL LeaveActive();
    void Move(LRESULT answer, int step);
    BOOL ApplyAll();
    void UpdateButtons();
    void PageChanged();
    CButton* Button(UINT id) const;

    CString title_;
    std::vector<CPropertyPage*> pages_;
    int active_ = -1;
    DWORD wizardButtons_ = PSWIZB_BACK | PSWIZB_NEXT;
    CString finishText_ = "Finish";
    bool finishShown_ = false;
    CTabCtrl* tabs_ = nullptr;
    CRect pageArea_; // pixels, in the sheet's client area
    DialogTemplate template_;
    friend class CPropertyPage;
};
