/*
 * Turns a dialog template into a window with controls and runs it modally in a nested event loop
 * or modelessly. DoModal and CreateIndirect both go through CreateDialogWindow, which makes the
 * window hidden, builds and sizes its contents and then sends WM_INITDIALOG. Enter, Escape and the
 * close box are turned into WM_COMMAND messages, so the message map leads them to OnOK and
 * OnCancel. Those end in EndDialog, which records result_ and ended_ and stops loop_ if one is
 * running. Because EndDialog may be called as early as initialisation, the code tests ended_
 * before it shows the window or enters the loop.
 */
#include "mfc/precompiled.h"

#include "mfc/dialog.h"

#include "mfc/appearance.h"
#include "mfc/mdi.h"
#include "mfc/win_app.h"
#include "mfc/wnd_internal.h"

#include "mfc/resources.h"

#include <QDialog>
#include <QEventLoop>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPushButton>
#include <QWindow>

#include <algorithm>
#include <cstdio>

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
END_MESSAGE_MAP()

namespace {

// The template style that asks for a Help button in the title bar (Windows' DS_CONTEXTHELP).
constexpr DWORD kContextHelpStyle = 0x2000;

// The dialog's window: Escape and Enter become Cancel and OK as in Windows dialogs, through
// the dialog's message map.
class DialogWidget : public QDialog {
public:
    explicit DialogWidget(QWidget* parent) : QDialog(parent) {}
    // Filled in by CreateDialogWindow once CreateEx has returned. Command looks the object up by
    // this handle at each use instead of keeping a pointer to it.
    HWND hwnd = 0;

    // Neither override calls QDialog's own version, which would hide the window at once. The
    // window stays up until a handler calls EndDialog, so a failed check can keep it open.
    void accept() override { Command(IDOK); }
    void reject() override { Command(IDCANCEL); }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // QDialog clicks the default button on Enter but does nothing without one, so only that
        // case is sent as IDOK here.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            event->modifiers() == Qt::NoModifier && !HasDefaultButton()) {
            Command(IDOK);
            return;
        }
        QDialog::keyPressEvent(event);
    }

private:
    bool HasDefaultButton() const {
        for (QPushButton* button : findChildren<QPushButton*>())
            if ((button->isDefault() || button->hasFocus()) && button->isVisible() && button->isEnabled())
                return true;
        return false;
    }
    void Command(int id) {
        if (CWnd* wnd = CWnd::FromHandlePermanent(hwnd)) {
            // Qt does not support exceptions passing through its event handling, so one thrown by
            // a command handler has to stop here.
            try {
                wnd->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED), 0);
            } catch (...) {
                mfc_internal::ReportStrayException("dialog command");
            }
        }
    }
};

} // namespace

CDialog::CDialog() = default;

// A null pointer answers false, as does a dialog whose window does not exist.
bool IsTopLevelDialog(const CWnd* wnd) {
    return dynamic_cast<const CDialog*>(wnd) != nullptr && wnd->m_hWnd && (wnd->GetStyle() & WS_CHILD) == 0;
}

CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_nIDHelp(templateId), m_nIDTemplate(templateId), m_pParentWnd(parent) {}

CDialog::CDialog(const DialogTemplate* dialogTemplate, CWnd* parent)
    : m_lpDialogTemplate(dialogTemplate), m_pParentWnd(parent) {}

CDialog::~CDialog() {
    if (loop_) loop_->exit(-1);
}

// A template given by pointer wins over the id. CreateIndirect stores that pointer, so after
// Create the template it found is the one answered here.
const DialogTemplate* CDialog::GetTemplate() const {
    return m_lpDialogTemplate ? m_lpDialogTemplate : AfxFindDialogTemplate(m_nIDTemplate);
}

QWidget* CDialog::CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) {
    // Only a top-level dialog gets a DialogWidget, so the casts to that type further down also
    // tell it from a child panel.
    if (parentWidget) {
        // A child dialog (a page, a bar): a plain panel.
        auto* panel = new QWidget(parentWidget);
        panel->setAutoFillBackground(true);
        return panel;
    }
    auto* dialog = new DialogWidget(nullptr);
    dialog->setSizeGripEnabled(false);
    // Otherwise Qt could quit the application when this dialog was the last window closed.
    dialog->setAttribute(Qt::WA_QuitOnClose, false);
    // A dialog's frame has a title, Close with the system menu and Help where the template asks:
    // never minimise or maximise (a window manager left to itself offers both).
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (DWORD(cs.style) & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (DWORD(cs.style) & kContextHelpStyle) flags |= Qt::WindowContextHelpButtonHint;
    dialog->setWindowFlags(flags);
    return dialog;
}

BOOL CDialog::CreateDialogWindow(const DialogTemplate& dialog, CWnd* owner) {
    // Reset before any handler can run: the object may be used again, and an EndDialog call during
    // WM_INITDIALOG must not be wiped out afterwards.
    ended_ = false;
    result_ = 0;
    // With base units of 8 by 16 pixels, a template of 200 by 100 units becomes 400 by 200 pixels.
    const CRect size = MapDialogUnits(dialog.x, dialog.y, dialog.cx, dialog.cy);
    // The window stays hidden while it is built and filled; DoModal or CreateIndirect shows it
    // afterwards.
    DWORD style = dialog.style & ~WS_VISIBLE;
    RECT rect{CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT + size.Width(), CW_USEDEFAULT + size.Height()};
    if (style & WS_CHILD) rect = RECT{size.left, size.top, size.right, size.bottom};
    if (!CreateEx(0, "#32770", dialog.caption.c_str(), style, rect, owner, 0)) return FALSE;
    if (auto* widget = dynamic_cast<DialogWidget*>(GetWidget())) {
        widget->hwnd = m_hWnd;
        widget->setFixedSize(size.Width(), size.Height());
    }
    if (!AfxBuildDialogControls(this, dialog)) {
        DestroyWindow();
        return FALSE;
    }
    // A form's size comes from its layout, which can be measured only now that the controls exist;
    // dlg::Form itself leaves the coordinates at zero.
    if (dialog.IsForm()) {
        const CSize laidOut = AfxDialogTemplateSize(dialog, this);
        if (auto* widget = dynamic_cast<DialogWidget*>(GetWidget()))
            widget->setFixedSize(laidOut.cx, laidOut.cy);
        else if (QWidget* panel = GetWidget())
            panel->resize(laidOut.cx, laidOut.cy);
    }
    // The caption may widen the dialog, so it is fitted before the window is centred.
    if (!(style & WS_CHILD)) {
        FitCaption(dialog.caption);
        CenterWindow(owner);
    }
    // The WM_INITDIALOG handler may destroy the window or the object itself. The token is tested
    // before m_hWnd, because a destroyed object's members must not be read.
    auto alive = WndAccess::AliveToken(this);
    const LRESULT focusFirst = SendMessage(WM_INITDIALOG, 0, 0);
    if (!*alive || !m_hWnd) return FALSE;
    // What the initialisation put in a form (a list's entries, a longer text) may need more
    // room than its empty controls did; it grows, never shrinks.
    if (dialog.IsForm())
        if (auto* widget = dynamic_cast<DialogWidget*>(GetWidget())) {
            // Each dimension grows separately: a dialog of 400 by 300 whose layout now wants 380
            // by 340 becomes 400 by 340, and is then centred again.
            const CSize filled = AfxDialogTemplateSize(dialog, this);
            const QSize now = widget->size();
            if (filled.cx > now.width() || filled.cy > now.height()) {
                widget->setFixedSize(std::max(int(filled.cx), now.width()),
                                     std::max(int(filled.cy), now.height()));
                if (!(style & WS_CHILD)) CenterWindow(owner);
            }
        }
    // Zero from the handler means it has placed the focus itself, which is then left alone.
    if (focusFirst)
        for (CWnd* child : GetChildren())
            if ((child->GetStyle() & WS_TABSTOP) && child->IsWindowEnabled() &&
                !(child->GetStyle() & WS_DISABLED)) {
                child->SetFocus();
                break;
            }
    return TRUE;
}

int CDialog::CaptionWidthNeeded(const std::string& caption) const {
    const QWidget* widget = GetWidget();
    if (!widget) return 0;
    return AfxCaptionWidthNeeded(widget->font(), QString::fromStdString(caption));
}

// A dialog is at least as wide as its title bar needs (a narrow dialog's title was cut to a
// few letters).
void CDialog::FitCaption(const std::string& caption) {
    auto* widget = dynamic_cast<DialogWidget*>(GetWidget());
    if (!widget) return;
    const int needs = CaptionWidthNeeded(caption);
    if (needs > widget->width()) widget->setFixedSize(needs, widget->height());
}

// The answer of OnInitDialog becomes the message's result, which CreateDialogWindow reads as
// focusFirst.
LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) {
    return OnInitDialog();
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

INT_PTR CDialog::DoModal() {
    const DialogTemplate* dialog = GetTemplate();
    if (!dialog) {
        std::fprintf(stderr, "veltrim: dialog template %u not found\n", m_nIDTemplate);
        return -1;
    }
    if (m_hWnd) return -1;
    const ActiveWindowKeeper keeper;
    CWnd* owner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    if (!CreateDialogWindow(*dialog, owner)) return -1;
    // When OnInitDialog has already ended the dialog, it is never shown and its result is answered
    // straight away.
    if (!ended_) {
        if (QWidget* widget = GetWidget()) {
            // Qt applies modality when a window is shown, so it is set first.
            widget->setWindowModality(Qt::ApplicationModal);
            widget->show();
        }
        // Showing the window can run handlers that call EndDialog while loop_ is still null.
        // Nothing would then stop the loop, hence the second test of ended_ before exec.
        QEventLoop loop;
        loop_ = &loop;
        // A quit of the application also ends the loop (and leaves the quit pending).
        if (!ended_) loop.exec(QEventLoop::DialogExec);
        // The loop lives on this stack frame, so a later EndDialog must not find it.
        loop_ = nullptr;
    }
    // The loop's exit code is ignored: ended_ tells an EndDialog call from an application quit.
    const INT_PTR result = ended_ ? result_ : -1;
    DestroyWindow();
    return result;
}

// Only stores the template and parent for a later DoModal. After a null template, GetTemplate
// falls back to the id.
BOOL CDialog::InitModalIndirect(const DialogTemplate* dialogTemplate, CWnd* parent) {
    m_lpDialogTemplate = dialogTemplate;
    m_pParentWnd = parent;
    return dialogTemplate ? TRUE : FALSE;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    m_nIDTemplate = templateId;
    if (!m_nIDHelp) m_nIDHelp = templateId;
    const DialogTemplate* dialog = AfxFindDialogTemplate(templateId);
    if (!dialog) {
        std::fprintf(stderr, "veltrim: dialog template %u not found\n", templateId);
        return FALSE;
    }
    return CreateIndirect(dialog, parent);
}

BOOL CDialog::CreateIndirect(const DialogTemplate* dialogTemplate, CWnd* parent) {
    if (!dialogTemplate || m_hWnd) return FALSE;
    m_lpDialogTemplate = dialogTemplate;
    m_pParentWnd = parent;
    if (!CreateDialogWindow(*dialogTemplate, parent)) return FALSE;
    // A dialog ended during initialisation stays hidden, yet the call still answers TRUE because
    // the window exists.
    if ((dialogTemplate->style & WS_VISIBLE) && !ended_) ShowWindow(SW_SHOW);
    return TRUE;
}

// Hides the window without destroying it, so the calling handler can still use it. DoModal
// destroys a modal one after its loop returns.
void CDialog::EndDialog(int result) {
    result_ = result;
    ended_ = true;
    if (m_hWnd) ShowWindow(SW_HIDE);
    if (loop_) loop_->exit(result);
}

void CDialog::StandInForModalLoop(CWnd* owner) {
    QWidget* widget = GetWidget();
    if (!widget || !widget->isWindow()) return;
    if (!owner) owner = AfxGetMainWnd();
    QWidget* above = owner && owner->GetWidget() ? owner->GetWidget()->window() : nullptr;
    if (above && above != widget) {
        // Kept above the owner's window by the window manager, yet not its child: a child
        // window would be disabled with the owner, Stop button and all. The window manager
        // reads the tie when the window is shown.
        const bool shown = widget->isVisible();
        if (shown) widget->hide();
        // Calling winId makes Qt create the native window; before that windowHandle may be null
        // and there would be nothing to tie.
        widget->winId();
        above->winId();
        if (QWindow* handle = widget->windowHandle()) handle->setTransientParent(above->windowHandle());
        if (shown) widget->show();
    }
    mfc_internal::BeginModalStandIn(this);
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // The window is not destroyed here, so an OnCancel override can refuse to close.
    case WM_CLOSE:
        // The close box and Alt+F4 mean Cancel.
        SendMessage(WM_COMMAND, MAKEWPARAM(WORD(IDCANCEL), BN_CLICKED), 0);
        return 0;
    case WM_INITDIALOG:
        return TRUE;
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

void CDialog::NextDlgCtrl() const {
    if (QWidget* widget = GetWidget())
        if (QWidget* focus = widget->focusWidget()) focus->nextInFocusChain()->setFocus(Qt::TabFocusReason);
}

void CDialog::PrevDlgCtrl() const {
    if (QWidget* widget = GetWidget())
        if (QWidget* focus = widget->focusWidget())
            focus->previousInFocusChain()->setFocus(Qt::BacktabFocusReason);
}

void CDialog::GotoDlgCtrl(CWnd* control) {
    if (control) control->SetFocus();
}

void CDialog::SetDefID(UINT id) {
    // Every push button is visited, so the previous default loses its mark. An id that matches
    // none leaves no default button.
    for (CWnd* child : GetChildren())
        if (auto* button = qobject_cast<QPushButton*>(child->GetWidget()))
            button->setDefault(UINT(child->GetDlgCtrlID()) == id);
}

DWORD CDialog::GetDefID() const {
    // The id goes in the low word and the marker in the high word: IDOK, which is 1, gives
    // 0x534B0001. No default button gives 0.
    for (CWnd* child : GetChildren())
        if (auto* button = qobject_cast<QPushButton*>(child->GetWidget()); button && button->isDefault())
            return MAKELONG(WORD(child->GetDlgCtrlID()), 0x534B); // DC_HASDEFID
    return 0;
}

// Converts in place. With base units of 8 by 16 pixels, the edges 10, 10, 60, 24 become 20, 20,
// 120, 48.
void CDialog::MapDialogRect(LPRECT rect) const {
    if (!rect) return;
    *rect = MapDialogUnits(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
}
