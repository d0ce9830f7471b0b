/*
 * Puts the Windows button, edit, static, combo box and list box on top of Qt widgets. CreateWidget
 * picks a widget from the style bits, and where there is something to report OnWidgetAttached
 * connects its signals, which reach the parent as WM_COMMAND through NotifyCommand. Calls from
 * code go the other way, straight to the widget, which holds most of the state. Methods fetch the
 * widget anew by a cast and give an error or a neutral value when it is missing or of another
 * kind. Where a change by code must stay silent, the widget's signals are blocked meanwhile.
 */
#include "mfc/precompiled.h"

#include "mfc/controls.h"

#include "mfc/resources.h"
#include "mfc/wnd_internal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSignalBlocker>

#include <QFontMetricsF>

#include <cmath>
#include <cstdlib>
#include <cstring>

IMPLEMENT_DYNCREATE(CButton, CWnd)
IMPLEMENT_DYNCREATE(CEdit, CWnd)
IMPLEMENT_DYNCREATE(CStatic, CWnd)
IMPLEMENT_DYNCREATE(CComboBox, CWnd)
IMPLEMENT_DYNCREATE(CListBox, CWnd)

using namespace mfc_internal;

namespace mfc_internal {

// The id goes in the low word, the notification code in the high word and the handle in lParam.
// The message is sent, not posted, so the parent's handler has already run when this returns and
// may have destroyed the control. A control without a parent tells nobody.
void NotifyCommand(CWnd* control, UINT code) {
    CWnd* parent = control ? control->GetParent() : nullptr;
    if (parent)
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(control->GetDlgCtrlID()), WORD(code)),
                            LPARAM(control->m_hWnd));
}

// Fills in the sender's handle and id; the code is left to the caller. The header travels by
// address, so a handler can write its answer into the structure that begins with it. Without a
// parent the result is 0.
LRESULT NotifyHeader(CWnd* control, NMHDR& header) {
    CWnd* parent = control ? control->GetParent() : nullptr;
    if (!parent) return 0;
    header.hwndFrom = control->m_hWnd;
    header.idFrom = UINT_PTR(control->GetDlgCtrlID());
    return parent->SendMessage(WM_NOTIFY, WPARAM(header.idFrom), reinterpret_cast<LPARAM>(&header));
}

} // namespace mfc_internal

namespace {

// Check boxes and radio buttons whose state only code changes (BS_CHECKBOX, BS_RADIOBUTTON).
class ManualCheckBox : public QCheckBox {
public:
    ManualCheckBox(QWidget* parent, bool autoToggle) : QCheckBox(parent), autoToggle_(autoToggle) {}

protected:
    // Qt calls this on a click, before it emits clicked. Doing nothing leaves the mark as it was,
    // so the parent still gets BN_CLICKED and decides for itself whether to change the state with
    // SetCheck.
    void nextCheckState() override {
        if (autoToggle_) QCheckBox::nextCheckState();
    }

private:
    bool autoToggle_;
};

// A check box drawn as a push button (BS_PUSHLIKE): pressed while checked.
class ManualPushLikeBox : public QPushButton {
public:
    ManualPushLikeBox(QWidget* parent, bool autoToggle) : QPushButton(parent), autoToggle_(autoToggle) {
        setCheckable(true);
    }

protected:
    void nextCheckState() override {
        if (autoToggle_) QPushButton::nextCheckState();
    }

private:
    bool autoToggle_;
};

// Qt's own exclusion covers all radio buttons with the same parent, while Windows divides them by
// WS_GROUP. So Qt's is switched off here and CButton::OnClicked clears the group instead.
class ManualRadioButton : public QRadioButton {
public:
    ManualRadioButton(QWidget* parent, bool autoToggle) : QRadioButton(parent), autoToggle_(autoToggle) {
        setAutoExclusive(false);
    }

protected:
    void nextCheckState() override {
        // A click can only switch a radio button on. With the exclusion off, the inherited toggle
        // would let a second click switch it off again.
        if (autoToggle_) setChecked(true);
    }

private:
    bool autoToggle_;
};

// A null window counts as no radio button, which ends the walks in GetRadioGroup at the first and
// the last sibling.
bool IsRadio(const CWnd* wnd) {
    if (!wnd || wnd->GetClassName().CompareNoCase("Button") != 0) return false;
    const DWORD type = wnd->GetStyle() & BS_TYPEMASK;
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

// Windows shows "&x" as an underlined x in static text.
QString WithoutMnemonics(const CString& text) {
    // A doubled ampersand is parked as \x01 so that removing the single ones does not take it too:
    // "Save && &Exit" becomes "Save & Exit".
    QString shown = ToQString(text.c_str());
    shown.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    shown.remove('&');
    shown.replace('\x01', '&');
    return shown;
}

int CompareNoCase(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive);
}

// Where a sorted list puts a new string: after every string not greater than it.
template <class Count, class TextAt> int SortedPosition(const QString& text, Count count, TextAt textAt) {
    // The walk counts on the list being in order already. Equal strings are passed over, so a
    // duplicate lands behind those present: "b" put into "a", "B", "c" gets position 2.
    int index = 0;
    const int n = count();
    while (index < n && CompareNoCase(textAt(index), text) <= 0)
        ++index;
    return index;
}

// Windows searches from the item after `startAfter` to the end, then wraps round.
template <class Count, class Matches> int SearchWrapping(int startAfter, Count count, Matches matches) {
    const int n = count();
    if (n == 0) return -1;
    // A start of -1 or past the end begins at item 0. With 4 items and startAfter 2 the order is
    // 3, 0, 1, 2: the start item is tried last, so a sole match is found again.
    const int first = startAfter < 0 || startAfter >= n ? 0 : startAfter + 1;
    for (int i = 0; i < n; ++i) {
        const int index = (first + i) % n;
        if (matches(index)) return index;
    }
    return -1;
}

} // namespace

// ---- Radio groups ----

std::vector<CWnd*> GetRadioGroup(CWnd* member) {
    // Goes back over the siblings to the radio button with WS_GROUP, then forward until the next
    // WS_GROUP or a window that is no radio button. With A (WS_GROUP), B, C (WS_GROUP), asking for
    // B gives A and B. The group is empty when the member itself is no radio button.
    std::vector<CWnd*> group;
    if (!IsRadio(member)) return group;
    CWnd* first = member;
    while (!(first->GetStyle() & WS_GROUP)) {
        CWnd* previous = first->GetWindow(GW_HWNDPREV);
        if (!IsRadio(previous)) break;
        first = previous;
    }
    for (CWnd* wnd = first; IsRadio(wnd); wnd = wnd->GetWindow(GW_HWNDNEXT)) {
        // The first button is exempt, since it usually carries WS_GROUP itself and the group would
        // otherwise end before it began.
        if (wnd != first && (wnd->GetStyle() & WS_GROUP)) break;
        group.push_back(wnd);
    }
    return group;
}

// ---------------------------------------------------------------------------------------------
// CButton

BOOL CButton::Create(LPCSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("Button", caption, style, rect, parent, id);
}

QWidget* CButton::CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) {
    if (!cs.lpszClass) cs.lpszClass = "Button";
    const DWORD type = DWORD(cs.style) & BS_TYPEMASK;
    switch (type) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE: {
        // Only the two-state types become push-like. A three-state box stays a check box, because
        // a push button has no third state for BST_INDETERMINATE.
        if ((cs.style & BS_PUSHLIKE) && (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX))
            return new ManualPushLikeBox(parentWidget, type == BS_AUTOCHECKBOX);
        auto* box = new ManualCheckBox(parentWidget, type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE);
        box->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
        return box;
    }
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        return new ManualRadioButton(parentWidget, type == BS_AUTORADIOBUTTON);
    case BS_GROUPBOX:
        return new QGroupBox(parentWidget);
    default: {
        auto* button = new QPushButton(parentWidget);
        button->setDefault(type == BS_DEFPUSHBUTTON);
        return button;
    }
    }
}

// Null for a group box too, since QGroupBox is no QAbstractButton; the check, state and click
// methods then do nothing or answer 0.
QAbstractButton* CButton::Button() const {
    return qobject_cast<QAbstractButton*>(GetWidget());
}

void CButton::ApplyWindowText(const CString& text) {
    // The base class gets the full text even when the button shows just its image; SetIcon and
    // SetBitmap read it back from there. A button keeps its ampersands, as Qt reads them as
    // mnemonics itself.
    CWnd::ApplyWindowText(text);
    if (auto* group = qobject_cast<QGroupBox*>(GetWidget()))
        group->setTitle(WithoutMnemonics(text));
    else if (QAbstractButton* button = Button()) {
        // A button showing an image shows no text.
        if ((GetStyle() & (BS_ICON | BS_BITMAP)) && !button->icon().isNull())
            button->setText(QString());
        else
            button->setText(ToQString(text.c_str()));
    }
}

CString CButton::ReadWindowText() const {
    return CWnd::ReadWindowText();
}

int CButton::GetCheck() const {
    QAbstractButton* button = Button();
    if (!button || !button->isCheckable()) return BST_UNCHECKED;
    // A check box is asked for its check state, because isChecked knows only yes and no and could
    // not report BST_INDETERMINATE.
    if (auto* box = qobject_cast<QCheckBox*>(button)) {
        switch (box->checkState()) {
        case Qt::Checked:
            return BST_CHECKED;
        case Qt::PartiallyChecked:
            return BST_INDETERMINATE;
        default:
            return BST_UNCHECKED;
        }
    }
    return button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

void CButton::SetCheck(int check) {
    QAbstractButton* button = Button();
    if (!button || !button->isCheckable()) return;
    const QSignalBlocker blocker(button);
    if (auto* box = qobject_cast<QCheckBox*>(button)) {
        box->setCheckState(check == BST_CHECKED         ? Qt::Checked
                           : check == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                        : Qt::Unchecked);
    } else {
        // For radio and push-like buttons BST_INDETERMINATE counts as checked. Checking a radio
        // button here leaves the others of its group alone; clearing them is the work of
        // OnClicked.
        button->setChecked(check != BST_UNCHECKED);
    }
}

UINT CButton::GetState() const {
    QAbstractButton* button = Button();
    if (!button) return 0;
    // The check state takes the values 0 to 2, so the bits for pressed and focused can be added to
    // it: a checked button with the focus gives 1 | 8 = 9.
    UINT state = UINT(GetCheck());
    if (button->isDown()) state |= 0x0004;
    if (button->hasFocus()) state |= 0x0008;
    return state;
}

void CButton::SetState(BOOL highlight) {
    if (QAbstractButton* button = Button()) button->setDown(highlight != FALSE);
}

UINT CButton::GetButtonStyle() const {
    return UINT(GetStyle() & 0xFFFF);
}

// The widget stays the one CreateWidget chose from the first style; of the new type only the
// default mark is carried over to it.
void CButton::SetButtonStyle(UINT style, BOOL) {
    ModifyStyle(0xFFFF, style & 0xFFFF);
    if (auto* button = qobject_cast<QPushButton*>(GetWidget()))
        button->setDefault((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
}

HICON CButton::SetIcon(HICON icon) {
    // The handle is remembered even without a widget, and the old one goes back to the caller.
    // Neither is destroyed here.
    const HICON previous = icon_;
    icon_ = icon;
    if (QAbstractButton* button = Button()) {
        button->setIcon(icon ? *IconFromHandle(icon) : QIcon());
        if (icon) button->setIconSize(QSize(16, 16));
        // ApplyWindowText decides by the button's present icon whether to show the text, so it has
        // to run again after the icon has changed. Removing the icon brings the text back this
        // way.
        ApplyWindowText(CWnd::ReadWindowText());
    }
    return previous;
}

HICON CButton::GetIcon() const {
    return icon_;
}

// The image is copied into a QIcon and its handle is not remembered, so the result is null
// whatever was shown before. The icon size follows the image, as Qt would otherwise scale a large
// one down.
HBITMAP CButton::SetBitmap(HBITMAP bitmap) {
    if (QAbstractButton* button = Button()) {
        CBitmap* image = CBitmap::FromHandle(bitmap);
        button->setIcon(image ? QIcon(image->GetQPixmap()) : QIcon());
        if (image) button->setIconSize(image->GetQPixmap().size());
        ApplyWindowText(CWnd::ReadWindowText());
    }
    return nullptr;
}

void CButton::Click() {
    if (QAbstractButton* button = Button()) button->click();
}

LRESULT CButton::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case BM_GETCHECK:
        return GetCheck();
    case BM_SETCHECK:
        SetCheck(int(wParam));
        return 0;
    case BM_CLICK:
        Click();
        return 0;
    case BM_SETIMAGE:
        if (wParam == IMAGE_ICON) return reinterpret_cast<LRESULT>(SetIcon(reinterpret_cast<HICON>(lParam)));
        return reinterpret_cast<LRESULT>(SetBitmap(reinterpret_cast<HBITMAP>(lParam)));
    case BM_GETIMAGE:
        return wParam == IMAGE_ICON ? reinterpret_cast<LRESULT>(icon_) : 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
        // Both values are bit masks: left 1, right 2, middle 4, and Shift 1, Ctrl 2. A right press
        // with both keys held gives button 2 and shift 3. The coordinates go through short so that
        // a point left of or above the control stays negative.
        const long long button = message == WM_LBUTTONDOWN ? 1 : message == WM_RBUTTONDOWN ? 2 : 4;
        const long long shift = ((wParam & MK_SHIFT) ? 1 : 0) | ((wParam & MK_CONTROL) ? 2 : 0);
        const HWND self = m_hWnd;
        FireControlEvent(kEventMouseDown, {button, shift, (long long)short(LOWORD(DWORD(lParam))),
                                           (long long)short(HIWORD(DWORD(lParam)))});
        // The parent's handler may have closed the window; otherwise the press goes on to click.
        if (!::IsWindow(self)) return 0;
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

// The rest of the group is cleared before the parent hears of the click, so its BN_CLICKED handler
// finds one button checked. The others are reached by message because the group holds plain CWnd
// pointers, which need not be CButton objects.
void CButton::OnClicked() {
    // An automatic radio button clears the others of its group.
    if ((GetStyle() & BS_TYPEMASK) == BS_AUTORADIOBUTTON && GetCheck() == BST_CHECKED)
        for (CWnd* other : GetRadioGroup(this))
            if (other != this) other->SendMessage(BM_SETCHECK, BST_UNCHECKED);
    NotifyCommand(this, BN_CLICKED);
}

void CButton::OnWidgetAttached() {
    QAbstractButton* button = Button();
    if (!button) return;
    // The signal is clicked, not toggled: Qt emits it for the user's click and for Click(), but
    // not when SetCheck changes the state. A window of another class on a button widget still
    // sends its BN_CLICKED, but clears no group.
    QObject::connect(button, &QAbstractButton::clicked, button, ForWindow(m_hWnd, [](CWnd* wnd, bool) {
                         if (auto* self = dynamic_cast<CButton*>(wnd))
                             self->OnClicked();
                         else
                             NotifyCommand(wnd, BN_CLICKED);
                     }));
}

// ---------------------------------------------------------------------------------------------
// CEdit

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("Edit", nullptr, style, rect, parent, id);
}

QWidget* CEdit::CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) {
    if (!cs.lpszClass) cs.lpszClass = "Edit";
    const DWORD style = DWORD(cs.style);
    const Qt::Alignment alignment = (style & ES_CENTER)  ? Qt::AlignHCenter
                                    : (style & ES_RIGHT) ? Qt::AlignRight
                                                         : Qt::AlignLeft;
    if (style & ES_MULTILINE) {
        auto* edit = new QPlainTextEdit(parentWidget);
        edit->setReadOnly(style & ES_READONLY);
        // With ES_AUTOHSCROLL long lines scroll sideways, so they must not wrap; without it they
        // wrap at the edge of the widget.
        edit->setLineWrapMode((style & ES_AUTOHSCROLL) ? QPlainTextEdit::NoWrap
                                                       : QPlainTextEdit::WidgetWidth);
        edit->setTabChangesFocus(!(style & ES_WANTRETURN));
        return edit;
    }
    auto* edit = new QLineEdit(parentWidget);
    edit->setReadOnly(style & ES_READONLY);
    edit->setAlignment(alignment | Qt::AlignVCenter);
    if (style & ES_PASSWORD) edit->setEchoMode(QLineEdit::Password);
    // The pattern also matches an empty text, so the field can still be emptied. The edit is the
    // validator's parent and deletes it.
    if (style & ES_NUMBER)
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    // The same limit that SetLimitText(0) restores.
    edit->setMaxLength(32767);
    return edit;
}

void CEdit::OnWidgetAttached() {
    if (QLineEdit* edit = LineEdit()) {
        // textChanged also comes for changes made by code, so setting the window text sends
        // EN_CHANGE as well.
        QObject::connect(edit, &QLineEdit::textChanged, edit,
                         ForWindow(m_hWnd, [](CWnd* wnd, const QString&) { NotifyCommand(wnd, EN_CHANGE); }));
        // Upper- and lower-case edits change what is typed.
        QObject::connect(edit, &QLineEdit::textEdited, edit,
                         ForWindow(m_hWnd, [](CWnd* wnd, const QString& text) {
                             auto* line = qobject_cast<QLineEdit*>(wnd->GetWidget());
                             const DWORD style = wnd->GetStyle();
                             if (!line || !(style & (ES_UPPERCASE | ES_LOWERCASE))) return;
                             const QString changed = (style & ES_UPPERCASE) ? text.toUpper() : text.toLower();
                             if (changed == text) return;
                             // setText moves the cursor to the end and clears the modified mark,
                             // so both are put back. Typing "b" between "A" and "C" gives "ABC"
                             // with the cursor at 2, behind the new letter. Qt does not emit
                             // textEdited for setText, so this handler is not entered again.
                             const int cursor = line->cursorPosition();
                             line->setText(changed);
                             line->setModified(true);
                             line->setCursorPosition(cursor);
                         }));
    } else if (QPlainTextEdit* multi = TextEdit()) {
        QObject::connect(multi, &QPlainTextEdit::textChanged, multi, ForWindow(m_hWnd, [](CWnd* wnd) {
                             // The flag is set before the parent is told, so an EN_CHANGE handler
                             // that calls GetModify gets TRUE.
                             if (auto* self = dynamic_cast<CEdit*>(wnd)) self->modified_ = true;
                             NotifyCommand(wnd, EN_CHANGE);
                         }));
    }
}

QLineEdit* CEdit::LineEdit() const {
    return qobject_cast<QLineEdit*>(GetWidget());
}

QPlainTextEdit* CEdit::TextEdit() const {
    return qobject_cast<QPlainTextEdit*>(GetWidget());
}

void CEdit::ApplyWindowText(const CString& text) {
    CWnd::ApplyWindowText(text);
    if (QLineEdit* edit = LineEdit()) {
        edit->setText(ToQString(text.c_str()));
        edit->setModified(false);
    } else if (QPlainTextEdit* multi = TextEdit()) {
        QString value = ToQString(text.c_str());
        // Windows ends lines with CR LF, the Qt document with LF alone, and ReadWindowText puts
        // the CR back: "a\r\nb" is kept as 3 characters and read as 4.
        value.remove('\r');
        multi->setPlainText(value);
        // setPlainText has just raised textChanged, whose handler sets the flag, so it is cleared
        // afterwards. The other order would leave text set by code marked as modified.
        modified_ = false;
    }
}

CString CEdit::ReadWindowText() const {
    if (QLineEdit* edit = LineEdit()) return FromQString(edit->text());
    if (QPlainTextEdit* multi = TextEdit())
        return FromQString(multi->toPlainText().replace('\n', QStringLiteral("\r\n")));
    return CWnd::ReadWindowText();
}

void CEdit::SetSel(int start, int end, BOOL) {
    if (QLineEdit* edit = LineEdit()) {
        if (start < 0) {
            edit->deselect();
            return;
        }
        // An end below 0 or past the text means its end, and Qt wants a length instead of an end:
        // with 5 characters, SetSel(2, -1) selects 3 from position 2, and SetSel(0, -1) selects
        // them all.
        const int length = edit->text().size();
        const int last = end < 0 || end > length ? length : end;
        edit->setSelection(std::min(start, length), last - std::min(start, length));
    } else if (QPlainTextEdit* multi = TextEdit()) {
        QTextCursor cursor = multi->textCursor();
        const int length = multi->toPlainText().size();
        // The first setPosition puts down the anchor and the second drags the cursor away from it.
        // Both are clamped, as Qt refuses a position outside the document.
        cursor.setPosition(std::clamp(start, 0, length));
        cursor.setPosition(end < 0 ? length : std::clamp(end, 0, length), QTextCursor::KeepAnchor);
        multi->setTextCursor(cursor);
    }
}

// Without a selection both values are the cursor position, so equal values mean a bare caret. In a
// multi-line edit a line break counts as one character here, though ReadWindowText returns two for
// it.
void CEdit::GetSel(int& start, int& end) const {
    start = end = 0;
    if (QLineEdit* edit = LineEdit()) {
        if (edit->hasSelectedText()) {
            start = edit->selectionStart();
            end = start + edit->selectedText().size();
        } else {
            start = end = edit->cursorPosition();
        }
    } else if (QPlainTextEdit* multi = TextEdit()) {
        const QTextCursor cursor = multi->textCursor();
        start = cursor.selectionStart();
        end = cursor.selectionEnd();
    }
}

DWORD CEdit::GetSel() const {
    int start = 0, end = 0;
    GetSel(start, end);
    // The start is in the low word and the end in the high word: 2 and 5 give 0x00050002.
    // Positions above 65535 lose their upper bits, so long texts need the form with two
    // references.
    return MAKELONG(WORD(start), WORD(end));
}

void CEdit::ReplaceSel(LPCSTR text, BOOL) {
    if (QLineEdit* edit = LineEdit())
        edit->insert(ToQString(text));
    else if (QPlainTextEdit* multi = TextEdit())
        multi->insertPlainText(ToQString(text));
}

// 0 asks for the widest limit, and larger values are held to 32767. Qt cuts a text that is already
// longer than the new limit.
void CEdit::SetLimitText(UINT maxChars) {
    if (QLineEdit* edit = LineEdit())
        edit->setMaxLength(maxChars == 0 ? 32767 : int(std::min<UINT>(maxChars, 32767)));
}

UINT CEdit::GetLimitText() const {
    QLineEdit* edit = LineEdit();
    return edit ? UINT(edit->maxLength()) : 32767;
}

BOOL CEdit::SetReadOnly(BOOL readOnly) {
    if (QLineEdit* edit = LineEdit())
        edit->setReadOnly(readOnly);
    else if (QPlainTextEdit* multi = TextEdit())
        multi->setReadOnly(readOnly);
    else
        return FALSE;
    // The style bit follows the widget, so that code reading GetStyle sees the same state.
    ModifyStyle(readOnly ? 0 : ES_READONLY, readOnly ? ES_READONLY : 0);
    return TRUE;
}

void CEdit::SetPasswordChar(char c) {
    if (QLineEdit* edit = LineEdit()) edit->setEchoMode(c ? QLineEdit::Password : QLineEdit::Normal);
}

int CEdit::GetLineCount() const {
    // Blocks end at line breaks, so a long line wrapped over three rows counts once. An empty
    // document still has one block.
    if (QPlainTextEdit* multi = TextEdit()) return multi->document()->blockCount();
    return LineEdit() ? 1 : 0;
}

// A single-line edit keeps this mark in the widget itself; modified_ speaks for the multi-line
// one, where the textChanged handler sets it.
BOOL CEdit::GetModify() const {
    if (QLineEdit* edit = LineEdit()) return edit->isModified() ? TRUE : FALSE;
    return modified_ ? TRUE : FALSE;
}

void CEdit::SetModify(BOOL modified) {
    if (QLineEdit* edit = LineEdit()) edit->setModified(modified != FALSE);
    modified_ = modified != FALSE;
}

void CEdit::Clear() {
    if (QLineEdit* edit = LineEdit())
        edit->del();
    else if (QPlainTextEdit* multi = TextEdit())
        multi->textCursor().removeSelectedText();
}

void CEdit::Copy() {
    if (QLineEdit* edit = LineEdit())
        edit->copy();
    else if (QPlainTextEdit* multi = TextEdit())
        multi->copy();
}

void CEdit::Cut() {
    if (QLineEdit* edit = LineEdit())
        edit->cut();
    else if (QPlainTextEdit* multi = TextEdit())
        multi->cut();
}

void CEdit::Paste() {
    if (QLineEdit* edit = LineEdit())
        edit->paste();
    else if (QPlainTextEdit* multi = TextEdit())
        multi->paste();
}

BOOL CEdit::Undo() {
    if (QLineEdit* edit = LineEdit()) {
        // Asked beforehand, because the undo may use up the last step and the answer would then be
        // FALSE for an undo that worked.
        const bool can = edit->isUndoAvailable();
        edit->undo();
        return can ? TRUE : FALSE;
    }
    if (QPlainTextEdit* multi = TextEdit()) {
        multi->undo();
        return TRUE;
    }
    return FALSE;
}

LRESULT CEdit::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETFOCUS)
        NotifyCommand(this, EN_SETFOCUS);
    else if (message == WM_KILLFOCUS)
        NotifyCommand(this, EN_KILLFOCUS);
    return CWnd::DefWindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// CStatic

BOOL CStatic::Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("Static", text, style, rect, parent, id);
}

namespace {

// A text static. One line tall, it never wraps into a second line nobody sees: it elides the
// text and shows the whole of it as a tool tip. Taller, it wraps as the template's style says.
// In a form a longer note wraps at the width the form gives notes (its property
// kWrapWidthProperty), so that the note does not stretch the dialog to its length.
class StaticLabel : public QLabel {
public:
    StaticLabel(QWidget* parent, bool wraps) : QLabel(parent), wraps_(wraps) {}

    // A window that sets its texts on every tick sets the same one mostly: measuring it again
    // costs more than all the rest of the tick.
    void SetFullText(const QString& text) {
        // The first text is laid out in any case: without laidOut_ an empty one would equal the
        // initial full_ and be skipped. Skipping later repeats loses nothing, as a resize, a new
        // font or a new wrap width each start their own Relayout.
        if (laidOut_ && text == full_) return;
        full_ = text;
        laidOut_ = true;
        Relayout();
    }
    // What the whole text needs, elided or not (the template lint compares it with the box).
    QSize sizeHint() const override {
        // A note wrapped at the form's width asks for the height it needs there, and other text of
        // several lines is left to QLabel. One line is measured from full_, since the label itself
        // may hold the elided text and would ask for too little room.
        if (Wrapped()) return QSize(WrapWidth(), heightForWidth(WrapWidth()));
        if (!OneLine()) return QLabel::sizeHint();
        // Rounded up: a width rounded down would elide the last letters of the very text it
        // was asked for.
        const QFontMetricsF metrics(font());
        const QMargins margins = contentsMargins();
        return QSize(int(std::ceil(metrics.horizontalAdvance(full_))) + margins.left() + margins.right() +
                         2 * margin(),
                     QFontMetrics(font()).height() + margins.top() + margins.bottom() + 2 * margin());
    }

protected:
    bool event(QEvent* event) override {
        // The form's wrap width arrives as a dynamic property. The text is laid out for it, and
        // updateGeometry makes the surrounding layout ask for sizeHint again.
        if (event->type() == QEvent::DynamicPropertyChange) {
            Relayout();
            updateGeometry();
        }
        return QLabel::event(event);
    }
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // The width decides how much text fits and the height whether the label counts as one
        // line, so both questions are open again after a resize.
        Relayout();
    }
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange) Relayout();
    }

private:
    int WrapWidth() const { return property(mfc_internal::kWrapWidthProperty).toInt(); }
    bool Wrapped() const {
        // A width of 0, which is also what an unset property gives, means no wrapping by the form.
        // At a width of 300 a text of 420 wraps, while one of 280 is left as it is.
        return wraps_ && WrapWidth() > 0 && QFontMetricsF(font()).horizontalAdvance(full_) > WrapWidth();
    }
    bool OneLine() const {
        if (Wrapped()) return false;
        // Anything less than two lines tall counts as one line: with a line spacing of 16, a label
        // of 31 pixels elides its text and one of 32 wraps it.
        return !full_.contains('\n') && height() < 2 * QFontMetrics(font()).lineSpacing();
    }
    void Relayout() {
        if (!OneLine()) {
            setWordWrap(wraps_);
            if (text() != full_) QLabel::setText(full_);
            // A tip equal to the whole text was put there for an elided line and is no longer
            // needed once all of it shows. Another tip stays.
            if (toolTip() == full_ && !full_.isEmpty()) setToolTip(QString());
            return;
        }
        setWordWrap(false);
        const QFontMetricsF metrics(font());
        const int room = contentsRect().width();
        // The elision starts from full_ and not from the text on show, so a label that grows wider
        // gets its letters back.
        const QString shown = metrics.horizontalAdvance(full_) <= room
                                  ? full_
                                  : metrics.elidedText(full_, Qt::ElideRight, room);
        // Text that already shows is not set again, which spares the label an update on each
        // resize.
        if (text() != shown) QLabel::setText(shown);
        setToolTip(shown != full_ ? full_ : QString());
    }

    QString full_;
    bool wraps_;
    bool laidOut_ = false;
};

} // namespace

QWidget* CStatic::CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) {
    if (!cs.lpszClass) cs.lpszClass = "Static";
    const DWORD style = DWORD(cs.style);
    const DWORD type = style & SS_TYPEMASK;
    const bool textual = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT;
    // Only text needs eliding, so images, lines and rectangles get a plain label. ApplyWindowText
    // tells the two kinds apart by a cast.
    QLabel* label = textual ? new StaticLabel(parentWidget, true) : new QLabel(parentWidget);
    Qt::Alignment alignment = type == SS_CENTER  ? Qt::AlignHCenter
                              : type == SS_RIGHT ? Qt::AlignRight
                                                 : Qt::AlignLeft;
    alignment |= (style & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop;
    label->setAlignment(alignment);
    label->setWordWrap(textual);
    if (type == SS_BLACKRECT) {
        label->setAutoFillBackground(true);
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, Qt::black);
        label->setPalette(palette);
    } else if (type == SS_ETCHEDHORZ) {
        label->setFrameShape(QFrame::HLine);
        label->setFrameShadow(QFrame::Sunken);
    }
    if (style & SS_SUNKEN) label->setFrameShape(QFrame::Panel), label->setFrameShadow(QFrame::Sunken);
    return label;
}

QLabel* CStatic::Label() const {
    return qobject_cast<QLabel*>(GetWidget());
}

void CStatic::ApplyWindowText(const CString& text) {
    CWnd::ApplyWindowText(text);
    // The text is kept here as given, because the label may show it elided and has lost its
    // ampersands. ReadWindowText returns this copy.
    text_ = text;
    QLabel* label = Label();
    if (!label) return;
    const DWORD type = GetStyle() & SS_TYPEMASK;
    if (type == SS_ICON || type == SS_BITMAP) {
        // The text of an image control names its resource: "#27170" or "27170".
        const char* name = text.c_str();
        if (*name == '#') ++name;
        // A text that does not start with a number gives id 0. When no image is found for the id,
        // the label keeps what it showed.
        const UINT id = UINT(std::strtoul(name, nullptr, 10));
        if (type == SS_ICON) {
            if (HICON icon = AfxLoadIcon(id)) SetIcon(icon);
        } else if (const QPixmap* bitmap = AfxFindBitmap(id)) {
            label->setPixmap(*bitmap);
        }
        return;
    }
    // These are drawn by the frame or the background colour, and a text in the label would show on
    // top.
    if (type == SS_ETCHEDHORZ || type == SS_BLACKRECT) return;
    if (auto* textual = dynamic_cast<StaticLabel*>(label))
        textual->SetFullText(WithoutMnemonics(text));
    else
        label->setText(WithoutMnemonics(text));
}

CString CStatic::ReadWindowText() const {
    return text_;
}

HICON CStatic::SetIcon(HICON icon) {
    const HICON previous = icon_;
    icon_ = icon;
    if (QLabel* label = Label()) {
        // The icon is drawn no larger than 32 by 32 and no larger than the label: one of 20 by 40
        // gets 20 by 32. A label that has no size yet counts as 32 by 32.
        const QSize size = label->size().isEmpty() ? QSize(32, 32) : label->size().boundedTo(QSize(32, 32));
        label->setPixmap(icon ? IconFromHandle(icon)->pixmap(size) : QPixmap());
    }
    return previous;
}

HBITMAP CStatic::SetBitmap(HBITMAP bitmap) {
    if (QLabel* label = Label()) {
        CBitmap* image = CBitmap::FromHandle(bitmap);
        label->setPixmap(image ? image->GetQPixmap() : QPixmap());
    }
    return nullptr;
}

LRESULT CStatic::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Only a static with SS_NOTIFY reports clicks, and it does so when the button is released.
    if ((GetStyle() & SS_NOTIFY) && message == WM_LBUTTONUP)
        NotifyCommand(this, STN_CLICKED);
    else if ((GetStyle() & SS_NOTIFY) && message == WM_LBUTTONDBLCLK)
        NotifyCommand(this, STN_DBLCLK);
    return CWnd::DefWindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// CComboBox

namespace {

// Tells the parent when the list drops down and closes.
class ComboWidget : public QComboBox {
public:
    explicit ComboWidget(QWidget* parent) : QComboBox(parent) {}
    // A handle instead of a pointer, looked up at each use, so that a widget whose window object
    // is gone finds none instead of a dangling one.
    HWND hwnd = 0;

    void showPopup() override {
        // Sent before the list opens, so that a handler can still fill it on CBN_DROPDOWN.
        if (CWnd* wnd = CWnd::FromHandlePermanent(hwnd)) NotifyCommand(wnd, CBN_DROPDOWN);
        QComboBox::showPopup();
    }
    void hidePopup() override {
        QComboBox::hidePopup();
        if (CWnd* wnd = CWnd::FromHandlePermanent(hwnd)) NotifyCommand(wnd, CBN_CLOSEUP);
    }
};

} // namespace

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("ComboBox", nullptr, style, rect, parent, id);
}

QWidget* CComboBox::CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) {
    if (!cs.lpszClass) cs.lpszClass = "ComboBox";
    auto* combo = new ComboWidget(parentWidget);
    const DWORD kind = DWORD(cs.style) & 0x3;
    // The other kind lets the user only choose from the list. ApplyWindowText and ReadWindowText
    // follow this split: they use the typed text when editable, the selected item otherwise.
    combo->setEditable(kind == CBS_DROPDOWN || kind == CBS_SIMPLE);
    // Qt would otherwise add a typed text to the list when Enter is pressed.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMaxVisibleItems(20);
    // A dialog template gives a combo box the height of its dropped list.
    if (cs.cy > combo->sizeHint().height()) cs.cy = combo->sizeHint().height();
    return combo;
}

void CComboBox::OnWidgetAttached() {
    auto* combo = static_cast<ComboWidget*>(Combo());
    if (!combo) return;
    combo->hwnd = m_hWnd;
    // Qt emits this for a change made by code too. The methods that change the items or the
    // selection therefore block the signals, which keeps CBN_SELCHANGE for the user's choice.
    QObject::connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), combo,
                     ForWindow(m_hWnd, [](CWnd* wnd, int) { NotifyCommand(wnd, CBN_SELCHANGE); }));
    QObject::connect(combo, QOverload<int>::of(&QComboBox::activated), combo,
                     ForWindow(m_hWnd, [](CWnd* wnd, int) { NotifyCommand(wnd, CBN_SELENDOK); }));
    if (QLineEdit* edit = combo->lineEdit()) {
        // textEdited comes only when the user types, so text set by code sends neither of these.
        QObject::connect(edit, &QLineEdit::textEdited, combo,
                         ForWindow(m_hWnd, [](CWnd* wnd, const QString&) {
                             NotifyCommand(wnd, CBN_EDITUPDATE);
                             NotifyCommand(wnd, CBN_EDITCHANGE);
                         }));
        // In an editable combo box the keys and the focus go to the inner line edit, so it has to
        // be watched in its own right.
        WatchWidget(edit, kRoleKeys | kRoleFocus);
    }
}

QComboBox* CComboBox::Combo() const {
    return qobject_cast<QComboBox*>(GetWidget());
}

void CComboBox::ApplyWindowText(const CString& text) {
    CWnd::ApplyWindowText(text);
    QComboBox* combo = Combo();
    if (!combo) return;
    const QSignalBlocker blocker(combo);
    if (combo->isEditable())
        combo->setEditText(ToQString(text.c_str()));
    else
        combo->setCurrentIndex(FindStringExact(-1, text.c_str()));
}

CString CComboBox::ReadWindowText() const {
    QComboBox* combo = Combo();
    if (!combo) return {};
    return FromQString(combo->isEditable() ? combo->currentText() : combo->itemText(combo->currentIndex()));
}

LRESULT CComboBox::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETFOCUS)
        NotifyCommand(this, CBN_SETFOCUS);
    else if (message == WM_KILLFOCUS)
        NotifyCommand(this, CBN_KILLFOCUS);
    return CWnd::DefWindowProc(message, wParam, lParam);
}

int CComboBox::AddString(LPCSTR text) {
    QComboBox* combo = Combo();
    if (!combo) return CB_ERR;
    const QString item = ToQString(text);
    int index = combo->count();
    // Only AddString keeps the order. InsertString puts an item where it is told, so inserting by
    // index can break the order that the next sorted search counts on.
    if (GetStyle() & CBS_SORT)
        index = SortedPosition(
            item, [combo] { return combo->count(); }, [combo](int i) { return combo->itemText(i); });
    return InsertString(index, text);
}

int CComboBox::InsertString(int index, LPCSTR text) {
    QComboBox* combo = Combo();
    if (!combo || index > combo->count()) return CB_ERR;
    // With 3 items, -1 and 3 both append, while 4 has been refused above.
    if (index < 0) index = combo->count();
    const QSignalBlocker blocker(combo);
    const int selected = combo->currentIndex();
    // When Qt selects the first item it also writes it into the edit field, and clearing the
    // selection empties the field. So the typed text is saved before the insertion and put back as
    // the last step.
    const QString editText = combo->isEditable() ? combo->currentText() : QString();
    combo->insertItem(index, ToQString(text));
    // Qt selects the first item put into an empty list; Windows selects nothing.
    if (selected < 0) combo->setCurrentIndex(-1);
    if (combo->isEditable()) combo->setEditText(editText);
    return index;
}

int CComboBox::DeleteString(UINT index) {
    QComboBox* combo = Combo();
    if (!combo || int(index) >= combo->count()) return CB_ERR;
    const QSignalBlocker blocker(combo);
    combo->removeItem(int(index));
    return combo->count();
}

void CComboBox::ResetContent() {
    if (QComboBox* combo = Combo()) {
        const QSignalBlocker blocker(combo);
        combo->clear();
    }
}

int CComboBox::GetCount() const {
    return Combo() ? Combo()->count() : 0;
}

int CComboBox::GetCurSel() const {
    return Combo() ? Combo()->currentIndex() : CB_ERR;
}

int CComboBox::SetCurSel(int index) {
    QComboBox* combo = Combo();
    if (!combo) return CB_ERR;
    const QSignalBlocker blocker(combo);
    // -1 is the usual way to clear the selection, and it answers CB_ERR as in Windows, so that
    // result need not mean a failure. An index past the end clears the selection too.
    if (index < 0 || index >= combo->count()) {
        combo->setCurrentIndex(-1);
        if (combo->isEditable()) combo->setEditText(QString());
        return CB_ERR;
    }
    combo->setCurrentIndex(index);
    return index;
}

void CComboBox::GetLBText(int index, CString& text) const {
    text = GetLBText(index);
}

CString CComboBox::GetLBText(int index) const {
    QComboBox* combo = Combo();
    if (!combo || index < 0 || index >= combo->count()) return {};
    return FromQString(combo->itemText(index));
}

int CComboBox::GetLBTextLen(int index) const {
    QComboBox* combo = Combo();
    if (!combo || index < 0 || index >= combo->count()) return CB_ERR;
    // Measured on the converted string, so that the length agrees with what GetLBText hands out
    // even where the conversion changes the number of characters.
    return GetLBText(index).GetLength();
}

int CComboBox::FindString(int startAfter, LPCSTR prefix) const {
    QComboBox* combo = Combo();
    if (!combo) return CB_ERR;
    const QString wanted = ToQString(prefix);
    // An empty prefix matches every item, so it finds the first one in search order.
    return SearchWrapping(
        startAfter, [combo] { return combo->count(); },
        [&](int i) { return combo->itemText(i).startsWith(wanted, Qt::CaseInsensitive); });
}

int CComboBox::FindStringExact(int startAfter, LPCSTR text) const {
    QComboBox* combo = Combo();
    if (!combo) return CB_ERR;
    const QString wanted = ToQString(text);
    return SearchWrapping(
        startAfter, [combo] { return combo->count(); },
        [&](int i) { return CompareNoCase(combo->itemText(i), wanted) == 0; });
}

int CComboBox::SelectString(int startAfter, LPCSTR prefix) {
    const int index = FindString(startAfter, prefix);
    // Without a match the selection stays as it was and the result is -1.
    if (index >= 0) SetCurSel(index);
    return index;
}

int CComboBox::SetItemData(int index, DWORD_PTR data) {
    QComboBox* combo = Combo();
    if (!combo || index < 0 || index >= combo->count()) return CB_ERR;
    combo->setItemData(index, QVariant::fromValue<qulonglong>(data));
    return 0;
}

DWORD_PTR CComboBox::GetItemData(int index) const {
    QComboBox* combo = Combo();
    if (!combo || index < 0 || index >= combo->count()) return DWORD_PTR(CB_ERR);
    // An item that was never given data answers 0. The error value for a bad index is also what a
    // stored -1 reads as, so a caller who stores such values must check the index first.
    return DWORD_PTR(combo->itemData(index).value<qulonglong>());
}

BOOL CComboBox::GetDroppedState() const {
    QComboBox* combo = Combo();
    return combo && combo->view() && combo->view()->isVisible() ? TRUE : FALSE;
}

void CComboBox::ShowDropDown(BOOL show) {
    if (QComboBox* combo = Combo()) {
        // Both calls are virtual and reach ComboWidget, so opening or closing the list from code
        // also tells the parent.
        if (show)
            combo->showPopup();
        else
            combo->hidePopup();
    }
}

BOOL CComboBox::LimitText(int maxChars) {
    QComboBox* combo = Combo();
    // Only an editable combo box has a line edit; a pure drop-down list answers FALSE here and in
    // SetEditSel.
    if (!combo || !combo->lineEdit()) return FALSE;
    combo->lineEdit()->setMaxLength(maxChars <= 0 ? 32767 : maxChars);
    return TRUE;
}

BOOL CComboBox::SetEditSel(int start, int end) {
    QComboBox* combo = Combo();
    if (!combo || !combo->lineEdit()) return FALSE;
    QLineEdit* edit = combo->lineEdit();
    if (start < 0)
        edit->deselect();
    else
        edit->setSelection(start, (end < 0 ? edit->text().size() : end) - start);
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// CListBox

BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("ListBox", nullptr, style, rect, parent, id);
}

QWidget* CListBox::CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) {
    if (!cs.lpszClass) cs.lpszClass = "ListBox";
    auto* list = new QListWidget(parentWidget);
    const DWORD style = DWORD(cs.style);
    // LBS_EXTENDEDSEL wins when both bits are set.
    list->setSelectionMode((style & LBS_EXTENDEDSEL)   ? QAbstractItemView::ExtendedSelection
                           : (style & LBS_MULTIPLESEL) ? QAbstractItemView::MultiSelection
                                                       : QAbstractItemView::SingleSelection);
    // Lets Qt measure one item for all of them, which keeps long lists quick to lay out.
    list->setUniformItemSizes(true);
    return list;
}

void CListBox::OnWidgetAttached() {
    QListWidget* list = List();
    if (!list) return;
    QObject::connect(list, &QListWidget::itemSelectionChanged, list, ForWindow(m_hWnd, [](CWnd* wnd) {
                         // The style is read when the signal arrives, not when it is connected, so
                         // LBS_NOTIFY can be switched later on.
                         if (wnd->GetStyle() & LBS_NOTIFY) NotifyCommand(wnd, LBN_SELCHANGE);
                     }));
    QObject::connect(list, &QListWidget::itemDoubleClicked, list,
                     ForWindow(m_hWnd, [](CWnd* wnd, QListWidgetItem*) {
                         if (wnd->GetStyle() & LBS_NOTIFY) NotifyCommand(wnd, LBN_DBLCLK);
                     }));
}

LRESULT CListBox::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (GetStyle() & LBS_NOTIFY) {
        if (message == WM_SETFOCUS)
            NotifyCommand(this, LBN_SETFOCUS);
        else if (message == WM_KILLFOCUS)
            NotifyCommand(this, LBN_KILLFOCUS);
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}

QListWidget* CListBox::List() const {
    return qobject_cast<QListWidget*>(GetWidget());
}

int CListBox::AddString(LPCSTR text) {
    QListWidget* list = List();
    if (!list) return LB_ERR;
    int index = list->count();
    // As in the combo box, the sorted position counts on the items being in order already, and
    // equal texts go behind those present.
    if (GetStyle() & LBS_SORT)
        index = SortedPosition(
            ToQString(text), [list] { return list->count(); },
            [list](int i) { return list->item(i)->text(); });
    return InsertString(index, text);
}

int CListBox::InsertString(int index, LPCSTR text) {
    QListWidget* list = List();
    if (!list || index > list->count()) return LB_ERR;
    if (index < 0) index = list->count();
    const QSignalBlocker blocker(list);
    list->insertItem(index, ToQString(text));
    return index;
}

int CListBox::DeleteString(UINT index) {
    QListWidget* list = List();
    if (!list || int(index) >= list->count()) return LB_ERR;
    const QSignalBlocker blocker(list);
    // takeItem removes the item without deleting it and passes its ownership to the caller.
    delete list->takeItem(int(index));
    return list->count();
}

void CListBox::ResetContent() {
    if (QListWidget* list = List()) {
        const QSignalBlocker blocker(list);
        list->clear();
    }
}

int CListBox::GetCount() const {
    return List() ? List()->count() : 0;
}

int CListBox::GetCurSel() const {
    QListWidget* list = List();
    if (!list) return LB_ERR;
    // With single selection a row can be current without being selected, so the selection itself
    // is asked and LB_ERR means none. In the other modes the answer is the current row, whether
    // selected or not.
    if (list->selectionMode() == QAbstractItemView::SingleSelection) {
        const auto selected = list->selectedItems();
        return selected.isEmpty() ? LB_ERR : list->row(selected.front());
    }
    return list->currentRow();
}

int CListBox::SetCurSel(int index) {
    QListWidget* list = List();
    if (!list) return LB_ERR;
    const QSignalBlocker blocker(list);
    if (index < 0 || index >= list->count()) {
        list->clearSelection();
        // The current row goes too, since GetCurSel reads it in the multiple-selection modes. A
        // negative index is a valid request and answers 0; one past the end gives LB_ERR, though
        // it clears the list as well.
        list->setCurrentRow(-1);
        return index < 0 ? 0 : LB_ERR;
    }
    // This makes the row the only selected one, in the multiple-selection modes too.
    list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    return index;
}

int CListBox::GetText(int index, CString& text) const {
    text = GetText(index);
    // The text is set in either case. A bad index leaves it empty and gives LB_ERR, which tells it
    // from an item with an empty text, whose length is 0.
    return List() && index >= 0 && index < List()->count() ? text.GetLength() : LB_ERR;
}

CString CListBox::GetText(int index) const {
    QListWidget* list = List();
    if (!list || index < 0 || index >= list->count()) return {};
    return FromQString(list->item(index)->text());
}

int CListBox::GetTextLen(int index) const {
    QListWidget* list = List();
    if (!list || index < 0 || index >= list->count()) return LB_ERR;
    return GetText(index).GetLength();
}

int CListBox::FindString(int startAfter, LPCSTR prefix) const {
    QListWidget* list = List();
    if (!list) return LB_ERR;
    const QString wanted = ToQString(prefix);
    return SearchWrapping(
        startAfter, [list] { return list->count(); },
        [&](int i) { return list->item(i)->text().startsWith(wanted, Qt::CaseInsensitive); });
}

int CListBox::FindStringExact(int startAfter, LPCSTR text) const {
    QListWidget* list = List();
    if (!list) return LB_ERR;
    const QString wanted = ToQString(text);
    return SearchWrapping(
        startAfter, [list] { return list->count(); },
        [&](int i) { return CompareNoCase(list->item(i)->text(), wanted) == 0; });
}

int CListBox::SelectString(int startAfter, LPCSTR prefix) {
    const int index = FindString(startAfter, prefix);
    if (index >= 0) SetCurSel(index);
    return index;
}

int CListBox::SetItemData(int index, DWORD_PTR data) {
    QListWidget* list = List();
    if (!list || index < 0 || index >= list->count()) return LB_ERR;
    // Qt leaves this role free for programs, so the value does not touch the text shown.
    list->item(index)->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(data));
    return 0;
}

DWORD_PTR CListBox::GetItemData(int index) const {
    QListWidget* list = List();
    if (!list || index < 0 || index >= list->count()) return DWORD_PTR(LB_ERR);
    return DWORD_PTR(list->item(index)->data(Qt::UserRole).value<qulonglong>());
}

int CListBox::GetSel(int index) const {
    QListWidget* list = List();
    if (!list || index < 0 || index >= list->count()) return LB_ERR;
    return list->item(index)->isSelected() ? 1 : 0;
}

int CListBox::SetSel(int index, BOOL select) {
    QListWidget* list = List();
    if (!list || index >= list->count()) return LB_ERR;
    const QSignalBlocker blocker(list);
    // A negative index stands for all items at once.
    if (index < 0) {
        if (select)
            list->selectAll();
        else
            list->clearSelection();
    } else {
        list->item(index)->setSelected(select != FALSE);
    }
    return 0;
}

int CListBox::GetSelCount() const {
    QListWidget* list = List();
    return list ? int(list->selectedItems().size()) : LB_ERR;
}

// Fills the array in ascending order, up to maxItems entries, which the caller must have room for.
// With rows 1, 4 and 6 selected and maxItems 2 it writes 1 and 4 and returns 2.
int CListBox::GetSelItems(int maxItems, int* indexes) const {
    QListWidget* list = List();
    if (!list || !indexes) return LB_ERR;
    int count = 0;
    for (int i = 0; i < list->count() && count < maxItems; ++i)
        if (list->item(i)->isSelected()) indexes[count++] = i;
    return count;
}

int CListBox::GetTopIndex() const {
    QListWidget* list = List();
    if (!list) return LB_ERR;
    // Asks for the item just inside the top left corner of the view. An empty list has none there
    // and answers 0, not LB_ERR.
    const QModelIndex top = list->indexAt(QPoint(1, 1));
    return top.isValid() ? top.row() : 0;
}

int CListBox::SetTopIndex(int index) {
    QListWidget* list = List();
    if (!list || index < 0 || index >= list->count()) return LB_ERR;
    // The list scrolls no further than its end, so one of the last items may stay below the top,
    // and GetTopIndex then gives a smaller index than the one set here.
    list->scrollToItem(list->item(index), QAbstractItemView::PositionAtTop);
    return 0;
}
