// CDialog: a dialog built from a dialog template, modal (DoModal runs until EndDialog) or
// modeless (Create). OK and Cancel reach OnOK and OnCancel; the default OnOK reads the controls
// back (UpdateData) and ends with IDOK. Escape and the close box mean Cancel.
#pragma once

#include "mfc/dialog_template.h"
#include "mfc/wnd.h"

class QEventLoop;

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog();
    // The template is looked up along the resource chain when the dialog is created.
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    // A template of the caller's, which must outlive the dialog's window.
    explicit CDialog(const DialogTemplate* dialogTemplate, CWnd* parent = nullptr);
    ~CDialog() override;

    // Runs the dialog until EndDialog: answers its result, or -1 when the dialog could not be
    // made (no template) or the application quit while it ran.
    virtual INT_PTR DoModal();
    BOOL InitModalIndirect(const DialogTemplate* dialogTemplate, CWnd* parent = nullptr);
    // Modeless: shown when the template has WS_VISIBLE. The caller destroys it.
    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    BOOL CreateIndirect(const DialogTemplate* dialogTemplate, CWnd* parent = nullptr);
    // Ends a modal dialog with `result` (DoModal answers it) or hides a modeless one.
    void EndDialog(int result);
    // A modeless dialog that stands for a modal loop while its caller works on and pumps
    // messages (PumpWaitingMessages), as a memory transfer's progress dialog does. From this
    // call until the dialog is destroyed it stays above `owner`'s window, and the waits give
    // the operator's keyboard and mouse to it alone, as a modal loop would: a click on another
    // window beeps and brings the dialog forward, as does another window made active, and
    // closing the main window presses the dialog's Cancel and closes the main window once the
    // wait is over. A modal dialog that was up when the call came (the wizard that started the
    // work) is one of those other windows. The dialog must exist.
    void StandInForModalLoop(CWnd* owner);

    // Called when the controls exist: the default fills them (UpdateData(FALSE)). TRUE gives
    // the first control the focus.
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void GotoDlgCtrl(CWnd* control);
    void SetDefID(UINT id);
    DWORD GetDefID() const;
    // Dialog units to pixels.
    void MapDialogRect(LPRECT rect) const;
    const DialogTemplate* GetTemplate() const;
    // How wide the title bar must be to show the caption whole: in bold beside the frame's
    // picture and buttons; 0 before the window exists.
    int CaptionWidthNeeded(const std::string& caption) const;

    UINT m_nIDHelp = 0;
    UINT m_nIDTemplate = 0;
    const DialogTemplate* m_lpDialogTemplate = nullptr;
    CWnd* m_pParentWnd = nullptr;

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    QWidget* CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) override;
    LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    BOOL CreateDialogWindow(const DialogTemplate& dialog, CWnd* owner);
    void FitCaption(const std::string& caption);

    QEventLoop* loop_ = nullptr;
    int result_ = 0;
    bool ended_ = false;
};

// A dialog window of its own (not a page inside another window). Its keys are its own, as
// IsDialogMessage claims them: the walk that offers input to PreTranslateMessage stops there,
// so its owner's accelerators (a radio window's keys) never take Return or Escape from it.
bool IsTopLevelDialog(const CWnd* wnd);
