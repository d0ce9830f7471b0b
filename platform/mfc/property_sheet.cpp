#include "mfc/precompiled.h"

#include "mfc/property_sheet.h"

#include "mfc/appearance.h"
#include "mfc/controls.h"
#include "mfc/resources.h"
#include "mfc/tab_ctrl.h"
#include "mfc/wnd_internal.h"

#include <QKeyEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CDialog)

using namespace mfc_internal;

namespace {

constexpr UINT kTabsId = 0x3020;
constexpr UINT kWizardLineId = 0x3026;
// Sheet geometry in dialog units, as Windows lays sheets out.
constexpr int kMargin = 7;
constexpr int kTabHeight = 15;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kButtonGap = 4;

// A form's size in dialog units, rounded up.
CSize FormSizeInUnits(const DialogTemplate& form) {
    DialogTemplate popup = form;
    popup.style = (popup.style & ~(WS_CHILD | WS_VISIBLE)) | WS_POPUP;
    CDialog measure;
    if (!measure.CreateIndirect(&popup)) return CSize(0, 0);
    const CSize pixels = AfxDialogTemplateSize(form, &measure);
    measure.DestroyWindow();
    const QSizeF base = AfxDialogBaseUnits();
    return CSize(int(std::ceil(pixels.cx * 4 / base.width())), int(std::ceil(pixels.cy * 8 / base.height())));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// CPropertyPage

CPropertyPage::CPropertyPage(UINT templateId, UINT captionId) : CDialog(templateId), captionId_(captionId) {}

CPropertyPage::CPropertyPage(const DialogTemplate* dialogTemplate, UINT captionId)
    : CDialog(dialogTemplate), captionId_(captionId) {}

BOOL CPropertyPage::OnSetActive() {
    return TRUE;
}

BOOL CPropertyPage::OnKillActive() {
    return UpdateData(TRUE);
}

BOOL CPropertyPage::OnApply() {
    OnOK();
    SetModified(FALSE);
    return TRUE;
}

void CPropertyPage::OnReset() {
    OnCancel();
}

BOOL CPropertyPage::OnQueryCancel() {
    return TRUE;
}

LRESULT CPropertyPage::OnWizardBack() {
    return 0;
}

LRESULT CPropertyPage::OnWizardNext() {
    return 0;
}

BOOL CPropertyPage::OnWizardFinish() {
    // The last page's controls are read back as when a page is left.
    return OnKillActive();
}

void CPropertyPage::OnOK() {}

void CPropertyPage::OnCancel() {}

void CPropertyPage::SetModified(BOOL changed) {
    modified_ = changed != FALSE;
    if (sheet_) sheet_->PageChanged();
}

CString CPropertyPage::GetCaption() const {
    CString caption;
    if (captionId_ && AfxLoadString(captionId_, caption)) return caption;
    const DialogTemplate* dialog = GetTemplate();
    return dialog ? CString(dialog->caption) : CString();
}

BOOL CPropertyPage::CreatePage(CPropertySheet* sheet) {
    const DialogTemplate* dialog = GetTemplate();
    if (!dialog) return FALSE;
    childTemplate_ = *dialog;
    childTemplate_.style = (dialog->style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE)) | WS_CHILD;
    sheet_ = sheet;
    return CreateIndirect(&childTemplate_, sheet);
}

// ---------------------------------------------------------------------------------------------
// CPropertySheet

CPropertySheet::CPropertySheet(LPCSTR caption, CWnd* parent, UINT selectPage)
    : title_(caption ? caption : "") {
    m_pParentWnd = parent;
    m_psh.nStartPage = selectPage;
}

CPropertySheet::CPropertySheet(UINT captionId, CWnd* parent, UINT selectPage)
    : CPropertySheet(AfxLoadString(captionId).c_str(), parent, selectPage) {}

CPropertySheet::~CPropertySheet() {
    if (m_hWnd) DestroyWindow();
    for (CPropertyPage* page : pages_)
        page->sheet_ = nullptr;
}

void CPropertySheet::AddPage(CPropertyPage* page) {
    if (!page || GetPageIndex(page) >= 0) return;
    pages_.push_back(page);
    if (tabs_) tabs_->InsertItem(tabs_->GetItemCount(), page->GetCaption().c_str());
}

void CPropertySheet::RemovePage(CPropertyPage* page) {
    RemovePage(GetPageIndex(page));
}

void CPropertySheet::RemovePage(int index) {
    if (index < 0 || index >= GetPageCount()) return;
    CPropertyPage* page = pages_[std::size_t(index)];
    if (page->m_hWnd) page->DestroyWindow();
    page->sheet_ = nullptr;
    pages_.erase(pages_.begin() + index);
    if (tabs_) tabs_->DeleteItem(index);
    if (index == active_) {
        active_ = -1;
        if (m_hWnd && !pages_.empty()) Activate(std::min(index, GetPageCount() - 1));
    } else if (index < active_) {
        --active_;
    }
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? pages_[std::size_t(index)] : nullptr;
}

int CPropertySheet::GetPageIndex(const CPropertyPage* page) const {
    const auto found = std::find(pages_.begin(), pages_.end(), page);
    return found == pages_.end() ? -1 : int(found - pages_.begin());
}

BOOL CPropertySheet::SetActivePage(int index) {
    if (!GetPage(index)) return FALSE;
    if (!m_hWnd) {
        m_psh.nStartPage = UINT(index);
        return TRUE;
    }
    if (index == active_) return TRUE;
    if (!LeaveActive()) return FALSE;
    return Activate(index);
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* page) {
    return SetActivePage(GetPageIndex(page));
}

void CPropertySheet::SetTitle(LPCSTR title) {
    title_ = title ? title : "";
    if (m_hWnd) SetWindowText(title_.c_str());
}

void CPropertySheet::SetWizardButtons(DWORD flags) {
    wizardButtons_ = flags;
    UpdateButtons();
}

void CPropertySheet::SetFinishText(LPCSTR text) {
    finishText_ = text ? text : "Finish";
    if (CButton* finish = Button(ID_WIZFINISH)) finish->SetWindowText(finishText_.c_str());
    // As in Windows: with its own text, Finish stands alone and Back goes.
    wizardButtons_ = PSWIZB_FINISH;
    UpdateButtons();
}

BOOL CPropertySheet::PressButton(int button) {
    static constexpr UINT kIds[] = {ID_WIZBACK, ID_WIZNEXT,   ID_WIZFINISH,
                                    UINT(IDOK), ID_APPLY_NOW, UINT(IDCANCEL)};
    if (button < 0 || button >= int(std::size(kIds)) || !m_hWnd) return FALSE;
    CButton* control = Button(kIds[button]);
    if (!control || !control->IsWindowEnabled()) return FALSE;
    SendMessage(WM_COMMAND, MAKEWPARAM(WORD(kIds[button]), BN_CLICKED), LPARAM(control->m_hWnd));
    return TRUE;
}

void CPropertySheet::BuildTemplate() {
    CSize page(0, 0);
    for (CPropertyPage* each : pages_) {
        const DialogTemplate* dialog = each->GetTemplate();
        if (!dialog) continue;
        const CSize size = dialog->IsForm() ? FormSizeInUnits(*dialog) : CSize(dialog->cx, dialog->cy);
        page.cx = std::max(page.cx, size.cx);
        page.cy = std::max(page.cy, size.cy);
    }
    const bool wizard = IsWizard();
    const int buttons = wizard ? 4 : ((m_psh.dwFlags & PSH_NOAPPLYNOW) ? 2 : 3);
    const int rowWidth = buttons * kButtonWidth + (buttons - 1) * kButtonGap;
    page.cx = std::max(page.cx, int(rowWidth));
    const int pageTop = wizard ? kMargin : kMargin + kTabHeight;
    const int buttonTop = pageTop + page.cy + (wizard ? 2 * kMargin : kMargin);
    template_ =
        DialogTemplate(title_.c_str(), 0, 0, page.cx + 2 * kMargin, buttonTop + kButtonHeight + kMargin);
    pageArea_ = MapDialogUnits(kMargin, pageTop, page.cx, page.cy);

    int x = kMargin + page.cx - rowWidth;
    auto add = [&](DialogControlTemplate button) {
        template_.Add(std::move(button));
        x += kButtonWidth + kButtonGap;
    };
    if (wizard) {
        template_.Add(dlg::Control("", kWizardLineId, "Static", SS_ETCHEDHORZ, 0, pageTop + page.cy + kMargin,
                                   page.cx + 2 * kMargin, 1));
        add(dlg::PushButton("< &Back", ID_WIZBACK, x, buttonTop, kButtonWidth, kButtonHeight));
        template_.Add(dlg::Hidden(
            dlg::PushButton(finishText_.c_str(), ID_WIZFINISH, x, buttonTop, kButtonWidth, kButtonHeight)));
        add(dlg::DefPushButton("&Next >", ID_WIZNEXT, x, buttonTop, kButtonWidth, kButtonHeight));
        add(dlg::PushButton("Cancel", IDCANCEL, x + kButtonGap, buttonTop, kButtonWidth, kButtonHeight));
    } else {
        template_.Add(
            dlg::Control("", kTabsId, "SysTabControl32", WS_TABSTOP, kMargin, kMargin, page.cx, kTabHeight));
        add(dlg::DefPushButton("OK", IDOK, x, buttonTop, kButtonWidth, kButtonHeight));
        add(dlg::PushButton("Cancel", IDCANCEL, x, buttonTop, kButtonWidth, kButtonHeight));
        if (!(m_psh.dwFlags & PSH_NOAPPLYNOW))
            add(dlg::PushButton("&Apply", ID_APPLY_NOW, x, buttonTop, kButtonWidth, kButtonHeight,
                                WS_DISABLED));
    }
}

INT_PTR CPropertySheet::DoModal() {
    if (pages_.empty() || m_hWnd) return -1;
    BuildTemplate();
    InitModalIndirect(&template_, m_pParentWnd);
    return CDialog::DoModal();
}

BOOL CPropertySheet::Create(CWnd* parent) {
    if (pages_.empty() || m_hWnd) return FALSE;
    BuildTemplate();
    template_.style |= WS_VISIBLE;
    return CreateIndirect(&template_, parent);
}

BOOL CPropertySheet::OnInitDialog() {
    tabs_ = DYNAMIC_DOWNCAST(CTabCtrl, GetDlgItem(int(kTabsId)));
    if (tabs_)
        for (int i = 0; i < GetPageCount(); ++i)
            tabs_->InsertItem(i, pages_[std::size_t(i)]->GetCaption().c_str());
    // Ctrl+Tab and Ctrl+Page Down go to the next tab, with Shift or Page Up to the previous;
    // the keys reach the sheet when the page's control has no use for them.
    if (!IsWizard())
        if (QWidget* widget = GetWidget()) {
            const HWND self = m_hWnd;
            new EventHook(widget, [self](QEvent* event) {
                if (event->type() != QEvent::KeyPress) return;
                const auto* key = static_cast<QKeyEvent*>(event);
                if (!(key->modifiers() & Qt::ControlModifier)) return;
                int by = 0;
                if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_PageDown)
                    by = (key->modifiers() & Qt::ShiftModifier) ? -1 : 1;
                if (key->key() == Qt::Key_Backtab || key->key() == Qt::Key_PageUp) by = -1;
                auto* sheet = DYNAMIC_DOWNCAST(CPropertySheet, CWnd::FromHandlePermanent(self));
                if (!by || !sheet || sheet->GetPageCount() == 0) return;
                const int count = sheet->GetPageCount();
                sheet->SetActivePage((sheet->active_ + by + count) % count);
            });
        }
    active_ = -1;
    const int start = GetPage(int(m_psh.nStartPage)) ? int(m_psh.nStartPage) : 0;
    if (!pages_.empty()) Activate(start);
    UpdateButtons();
    return FALSE; // the page's first control has the focus
}

BOOL CPropertySheet::Activate(int index) {
    CPropertyPage* page = GetPage(index);
    if (!page) return FALSE;
    const int previous = active_;
    if (!page->m_hWnd) {
        if (!page->CreatePage(this)) return FALSE;
        page->MoveWindow(pageArea_.left, pageArea_.top, pageArea_.Width(), pageArea_.Height());
    }
    if (IsWizard()) {
        // Until the page says otherwise: Back unless first, Next unless last, else Finish.
        DWORD buttons = index > 0 ? PSWIZB_BACK : 0;
        buttons |= index + 1 < GetPageCount() ? PSWIZB_NEXT : PSWIZB_FINISH;
        wizardButtons_ = buttons;
    }
    active_ = index;
    if (!page->OnSetActive()) {
        active_ = previous;
        if (CPropertyPage* back = GetPage(previous)) back->OnSetActive();
        UpdateButtons();
        return FALSE;
    }
    if (CPropertyPage* old = GetPage(previous); old && old != page && old->m_hWnd) old->ShowWindow(SW_HIDE);
    page->ShowWindow(SW_SHOW);
    if (tabs_) tabs_->SetCurSel(index);
    if (IsWizard()) {
        CString caption = page->GetCaption();
        SetWindowText((caption.IsEmpty() ? title_ : caption).c_str());
    }
    UpdateButtons();
    bool focused = false;
    for (CWnd* child : page->GetChildren())
        if ((child->GetStyle() & WS_TABSTOP) && child->IsWindowEnabled()) {
            child->SetFocus();
            focused = true;
            break;
        }
    // A wizard page with nothing to type into hands the focus to Next (or Finish), so Enter goes
    // on rather than pressing whichever button the focus fell to when the last page went.
    if (!focused && IsWizard())
        for (UINT id : {ID_WIZNEXT, ID_WIZFINISH})
            if (CButton* button = Button(id);
                button && button->IsWindowVisible() && button->IsWindowEnabled()) {
                button->SetFocus();
                break;
            }
    return TRUE;
}

BOOL CPropertySheet::LeaveActive() {
    CPropertyPage* page = GetActivePage();
    return page && page->m_hWnd ? page->OnKillActive() : TRUE;
}

void CPropertySheet::Move(LRESULT answer, int step) {
    if (answer == -1) return;
    int target = active_ + step;
    if (answer != 0) {
        target = -1;
        for (int i = 0; i < GetPageCount(); ++i) {
            const CPropertyPage* page = pages_[std::size_t(i)];
            if (page->m_nIDTemplate == UINT(answer)) target = i;
        }
    }
    // Going back needs no valid page: the operator is never trapped on a half-filled one.
    if (!GetPage(target) || (step > 0 && !LeaveActive())) return;
    Activate(target);
}

BOOL CPropertySheet::ApplyAll() {
    for (CPropertyPage* page : pages_)
        if (page->m_hWnd && !page->OnApply()) {
            SetActivePage(page);
            return FALSE;
        }
    return TRUE;
}

void CPropertySheet::PageChanged() {
    UpdateButtons();
}

CButton* CPropertySheet::Button(UINT id) const {
    return m_hWnd ? DYNAMIC_DOWNCAST(CButton, GetDlgItem(int(id))) : nullptr;
}

void CPropertySheet::UpdateButtons() {
    if (!m_hWnd) return;
    if (CButton* apply = Button(ID_APPLY_NOW)) {
        const bool modified = std::any_of(pages_.begin(), pages_.end(),
                                          [](const CPropertyPage* page) { return page->modified_; });
        apply->EnableWindow(modified ? TRUE : FALSE);
    }
    CButton* back = Button(ID_WIZBACK);
    CButton* next = Button(ID_WIZNEXT);
    CButton* finish = Button(ID_WIZFINISH);
    if (!back || !next || !finish) return;
    const bool finishing = (wizardButtons_ & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) != 0;
    back->EnableWindow((wizardButtons_ & PSWIZB_BACK) ? TRUE : FALSE);
    next->ShowWindow(finishing ? SW_HIDE : SW_SHOW);
    next->EnableWindow((wizardButtons_ & PSWIZB_NEXT) ? TRUE : FALSE);
    finish->ShowWindow(finishing ? SW_SHOW : SW_HIDE);
    finish->EnableWindow((wizardButtons_ & PSWIZB_FINISH) ? TRUE : FALSE);
    SetDefID(finishing ? ID_WIZFINISH : ID_WIZNEXT);
}

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(DWORD(wParam)) != BN_CLICKED) return CDialog::OnCommand(wParam, lParam);
    CPropertyPage* page = GetActivePage();
    switch (LOWORD(DWORD(wParam))) {
    case IDOK:
        if (IsWizard()) {
            // Enter in a wizard: the default of Next and Finish.
            PressButton((wizardButtons_ & PSWIZB_FINISH) ? PSBTN_FINISH : PSBTN_NEXT);
            return TRUE;
        }
        if (LeaveActive() && ApplyAll()) EndDialog(IDOK);
        return TRUE;
    case IDCANCEL:
        if (page && page->m_hWnd && !page->OnQueryCancel()) return TRUE;
        for (CPropertyPage* each : pages_)
            if (each->m_hWnd) each->OnReset();
        EndDialog(IDCANCEL);
        return TRUE;
    case ID_APPLY_NOW:
        if (LeaveActive() && ApplyAll()) UpdateButtons();
        return TRUE;
    case ID_WIZBACK:
        if (page && (wizardButtons_ & PSWIZB_BACK)) Move(page->OnWizardBack(), -1);
        return TRUE;
    case ID_WIZNEXT:
        if (page && (wizardButtons_ & PSWIZB_NEXT)) Move(page->OnWizardNext(), +1);
        return TRUE;
    case ID_WIZFINISH:
        if (page && (wizardButtons_ & PSWIZB_FINISH) && page->OnWizardFinish()) EndDialog(ID_WIZFINISH);
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

BOOL CPropertySheet::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header && tabs_ && header->hwndFrom == tabs_->m_hWnd) {
        if (header->code == TCN_SELCHANGING) {
            // TRUE keeps the tab where it is: the page refused to be left.
            *result = LeaveActive() ? FALSE : TRUE;
            return TRUE;
        }
        if (header->code == TCN_SELCHANGE) {
            const int wanted = tabs_->GetCurSel();
            if (!Activate(wanted) && tabs_) tabs_->SetCurSel(active_);
            *result = 0;
            return TRUE;
        }
    }
    return CDialog::OnNotify(wParam, lParam, result);
}
