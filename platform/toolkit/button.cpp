/*
 * Draws push buttons with an icon, text or HTML label through a replaceable theme object, and
 * gives a second, simpler button class its look through the Qt widget's own properties. A paint
 * message reaches CXTPButton::OnPaint, which hands the device context to the theme; the theme asks
 * the button for its state and draws background, icon, text, arrow and focus frame in that order.
 * Icon and text both take their places from CalcRects, so they agree on the layout. The setters of
 * CXTPButton store a value and request a repaint, while those of CXTButton push theirs to the
 * widget at once.
 */
#include "mfc/precompiled.h"

#include "toolkit/button.h"

#include "mfc/dc.h"
#include "mfc/resources.h"
#include "mfc/wnd_internal.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>

// Both classes can be created by their runtime class. Only CXTPButton gets a message map here,
// which routes painting to its theme; CXTButton leaves the drawing to its base class and widget.
IMPLEMENT_DYNCREATE(CXTPButton, CButton)
IMPLEMENT_DYNCREATE(CXTButton, CButton)

BEGIN_MESSAGE_MAP(CXTPButton, CButton)
ON_WM_PAINT()
END_MESSAGE_MAP()

using mfc_internal::ToQString;

namespace {

// Built from width and height because the two types disagree about the right and bottom edge:
// CRect excludes it, QRect::right() and bottom() include it.
QRect ToQRect(const CRect& rect) {
    return QRect(rect.left, rect.top, rect.Width(), rect.Height());
}

// The added 1 turns Qt's inclusive edge into an exclusive one: a QRect at (2, 3) of 8 by 5 has
// right() 9 and bottom() 7 and becomes CRect(2, 3, 10, 8). A default QRect, whose right() is -1,
// becomes an empty CRect at the origin.
CRect ToCRect(const QRect& rect) {
    return CRect(rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1);
}

// DT_CENTER wins over DT_RIGHT when both are set, and left and top apply when no flag says
// otherwise. Flags not tested here have no effect on the drawing.
int ToQtAlignment(UINT format) {
    int align = (format & DT_CENTER)  ? Qt::AlignHCenter
                : (format & DT_RIGHT) ? Qt::AlignRight
                                      : Qt::AlignLeft;
    align |= (format & DT_VCENTER) ? Qt::AlignVCenter : Qt::AlignTop;
    if (format & DT_WORDBREAK) align |= Qt::TextWordWrap;
    return align;
}

// Translates the button's state into what QStyle understands, so that the background and the check
// or radio drawing start from the same description.
QStyleOptionButton ButtonOption(CXTPButton* button, QWidget* widget) {
    QStyleOptionButton option;
    option.initFrom(widget);
    // initFrom has already taken focus and hover from the widget. They are cleared together with
    // the pressed and checked bits so that the button's own methods alone decide them below.
    option.state &=
        ~(QStyle::State_Sunken | QStyle::State_On | QStyle::State_MouseOver | QStyle::State_HasFocus);
    // A checked button looks pressed only with kButtonHighlightPressed; without it, it stays
    // raised and merely carries State_On.
    if (button->IsPushed() || (button->GetChecked() && (button->GetXButtonStyle() & kButtonHighlightPressed)))
        option.state |= QStyle::State_Sunken;
    else
        option.state |= QStyle::State_Raised;
    if (button->GetChecked()) option.state |= QStyle::State_On;
    if (button->IsHighlighted()) option.state |= QStyle::State_MouseOver;
    if (button->HasFocus()) option.state |= QStyle::State_HasFocus;
    // A flat button loses its frame only at rest. Hovering or pressing drops the Flat feature, so
    // the bevel appears.
    if ((button->GetXButtonStyle() & kButtonFlat) && !button->IsHighlighted() && !button->IsPushed())
        option.features |= QStyleOptionButton::Flat;
    option.text = ToQString(button->GetWindowText());
    return option;
}

} // namespace

// CXTPButtonTheme

CXTPButtonTheme::CXTPButtonTheme() = default;
CXTPButtonTheme::~CXTPButtonTheme() = default;

// The order of the steps matters, since each one paints over those before it.
void CXTPButtonTheme::DrawButton(CDC* dc, CXTPButton* button) {
    QPainter* painter = dc->GetPainter();
    QWidget* widget = button->GetWidget();
    if (!painter || !widget) return;
    // Check boxes and radio buttons are drawn whole by the Qt style, label included, so the icon,
    // gap and markup settings do not reach them.
    if (!button->IsPushButton()) {
        QStyleOptionButton option = ButtonOption(button, widget);
        const DWORD type = button->GetButtonStyle() & BS_TYPEMASK;
        const bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
        // ButtonOption sets State_On but not its opposite; the style needs State_Off to draw an
        // empty indicator.
        option.state |= button->GetChecked() ? QStyle::State_On : QStyle::State_Off;
        widget->style()->drawControl(radio ? QStyle::CE_RadioButton : QStyle::CE_CheckBox, &option, painter,
                                     widget);
        return;
    }
    DrawButtonBackground(dc, button);
    DrawPushButtonIcon(dc, button);
    DrawPushButtonText(dc, button);
    if (button->IsDropDownStyle()) DrawPushButtonDropDown(dc, button);
    if (button->HasFocus() && button->IsShowFocus()) DrawFocusRect(dc, button);
}

void CXTPButtonTheme::DrawButtonBackground(CDC* dc, CXTPButton* button) {
    QPainter* painter = dc->GetPainter();
    QWidget* widget = button->GetWidget();
    if (!painter || !widget) return;
    const QStyleOptionButton option = ButtonOption(button, widget);
    if (m_nBorderStyle == 4) {
        // Flat: the face with a one-colour border.
        const QPalette& palette = widget->palette();
        painter->fillRect(
            widget->rect(),
            palette.color(option.state & QStyle::State_Sunken ? QPalette::Mid : QPalette::Button));
        painter->setPen(palette.color(button->IsHighlighted() ? QPalette::Highlight : QPalette::Dark));
        // A one-pixel outline drawn by drawRect extends one pixel past the rectangle's width and
        // height. Shrinking by 1 keeps it inside: on an 80 by 24 widget the right line falls on
        // column 79, the last one.
        painter->drawRect(widget->rect().adjusted(0, 0, -1, -1));
        return;
    }
    // Only the bevel is requested, because the style would otherwise draw a label as well as the
    // theme.
    widget->style()->drawControl(QStyle::CE_PushButtonBevel, &option, painter, widget);
}

// Callers pass null for the results they do not need. Example: a 100 by 40 widget, border 4, icon
// 16 by 16, gap 5 and the image before the text give an inner area of (4, 4, 96, 36), the image at
// (4, 12, 20, 28) and the text at (25, 4, 96, 36).
void CXTPButtonTheme::CalcRects(CDC*, CXTPButton* button, CRect* textRect, UINT* format,
                                CRect* imageRect) const {
    QWidget* widget = button->GetWidget();
    const QRect client = widget ? widget->rect() : QRect();
    const int border = button->GetBorderGap();
    const QRect inner = client.adjusted(border, border, -border, -border);
    const QSize icon = button->GetButtonIcon().isNull()
                           ? QSize(0, 0)
                           : QSize(button->GetIconSize().cx, button->GetIconSize().cy);
    // Without an icon the gap vanishes too, so the text gets the whole inner area.
    const int gap = icon.isEmpty() ? 0 : button->GetImageGap();
    QRect image(QPoint(0, 0), icon);
    const int centreX = inner.left() + (inner.width() - icon.width()) / 2;
    const int centreY = inner.top() + (inner.height() - icon.height()) / 2;
    QRect text = inner;
    UINT textFormat = DT_CENTER | DT_VCENTER | DT_WORDBREAK;
    switch (button->GetTextImageRelation()) {
    case xtpButtonImageAboveText:
        image.moveTo(centreX, inner.top());
        text.setTop(inner.top() + icon.height() + gap);
        break;
    // bottom() is the last row inside, hence the + 1 for the icon. With the numbers above it
    // covers rows 20 to 35, the text ends at row 14 and the five rows between form the gap.
    case xtpButtonTextAboveImage:
        image.moveTo(centreX, inner.bottom() + 1 - icon.height());
        text.setBottom(inner.bottom() - icon.height() - gap);
        break;
    case xtpButtonImageBeforeText:
        image.moveTo(inner.left(), centreY);
        text.setLeft(inner.left() + icon.width() + gap);
        break;
    case xtpButtonTextBeforeImage:
        image.moveTo(inner.right() + 1 - icon.width(), centreY);
        text.setRight(inner.right() - icon.width() - gap);
        break;
    // Any other relation centres the image and leaves the text the full area, so the two overlap.
    default:
        image.moveTo(centreX, centreY);
        break;
    }
    if (textRect) *textRect = ToCRect(text);
    if (format) *format = textFormat;
    if (imageRect) *imageRect = ToCRect(image);
}

void CXTPButtonTheme::DrawButtonText(CDC* dc, CXTPButton* button, const CRect& rect, UINT format,
                                     COLORREF color) const {
    QPainter* painter = dc->GetPainter();
    if (!painter) return;
    const QString text = ToQString(button->GetWindowText());
    const QRect area = ToQRect(rect);
    // With markup the label is HTML: its horizontal alignment comes from the document and `format`
    // is not consulted. The colour passed in applies where the HTML sets none.
    if (button->IsMarkupEnabled()) {
        QTextDocument document;
        document.setDefaultFont(painter->font());
        document.setHtml(text);
        // The width must be set before the size is read below, since wrapping determines the
        // height.
        document.setTextWidth(area.width());
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text, ToQColor(color));
        painter->save();
        // Centres the document vertically but never starts above the area: 20 pixels of text in 32
        // begin 6 down, while text taller than the area starts at its top and is clipped at the
        // bottom.
        const int top = area.top() + std::max(0, (area.height() - int(document.size().height())) / 2);
        painter->translate(area.left(), top);
        // The clip is given in the translated coordinates, so it starts at the document's origin.
        painter->setClipRect(QRect(0, 0, area.width(), area.height()));
        document.documentLayout()->draw(painter, context);
        painter->restore();
        return;
    }
    painter->save();
    painter->setPen(ToQColor(color));
    // Without Qt::TextShowMnemonic the painter would draw a mnemonic's & literally, so it is
    // removed from a copy and the window text keeps it.
    painter->drawText(area, ToQtAlignment(format), QString(text).remove('&'));
    painter->restore();
}

void CXTPButtonTheme::DrawPushButtonText(CDC* dc, CXTPButton* button) {
    QWidget* widget = button->GetWidget();
    if (!widget || button->GetWindowText().IsEmpty()) return;
    CRect rect;
    UINT format = 0;
    CalcRects(dc, button, &rect, &format, nullptr);
    // A checked button shifts its text as a pressed one does; the icon moves only while the button
    // is pressed.
    if ((button->IsPushed() || button->GetChecked()) && m_bOffsetHiliteText) rect.OffsetRect(1, 1);
    // The inactive colour group is never chosen, so the label keeps its colour when another window
    // is active.
    const QPalette::ColorGroup group = widget->isEnabled() ? QPalette::Active : QPalette::Disabled;
    DrawButtonText(dc, button, rect, format,
                   ToColorRef(widget->palette().color(group, QPalette::ButtonText)));
}

void CXTPButtonTheme::DrawPushButtonIcon(CDC* dc, CXTPButton* button) {
    QPainter* painter = dc->GetPainter();
    const QIcon icon = button->GetButtonIcon();
    if (!painter || icon.isNull()) return;
    CRect image;
    CalcRects(dc, button, nullptr, nullptr, &image);
    if (button->IsPushed() && !m_bFlatGlyphs) image.OffsetRect(1, 1);
    // m_bFlatGlyphs has two effects: the icon stays put when pressed and keeps its normal look
    // when disabled. The button must have its widget by now, which DrawButton has checked.
    const bool enabled = button->GetWidget()->isEnabled() || m_bFlatGlyphs;
    icon.paint(painter, ToQRect(image), Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
}

void CXTPButtonTheme::DrawPushButtonDropDown(CDC* dc, CXTPButton* button) {
    QPainter* painter = dc->GetPainter();
    QWidget* widget = button->GetWidget();
    if (!painter || !widget) return;
    QStyleOption option;
    option.initFrom(widget);
    // On a 100 by 40 widget the arrow covers columns 86 to 94 and rows 16 to 24, leaving five
    // columns free at the right. CalcRects does not take this space into account.
    option.rect = QRect(widget->width() - 14, widget->height() / 2 - 4, 9, 9);
    widget->style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, painter, widget);
}

void CXTPButtonTheme::DrawFocusRect(CDC* dc, CXTPButton* button) {
    QPainter* painter = dc->GetPainter();
    QWidget* widget = button->GetWidget();
    if (!painter || !widget) return;
    QStyleOptionFocusRect option;
    option.initFrom(widget);
    option.rect = widget->rect().adjusted(3, 3, -3, -3);
    widget->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, painter, widget);
}

// CXTPButton

CXTPButton::CXTPButton() : theme_(std::make_unique<CXTPButtonTheme>()) {}
CXTPButton::~CXTPButton() = default;

// The button takes ownership and deletes its previous theme, so the object must come from new,
// must not be shared between buttons and must not be the theme already in use. Null brings back
// the default theme.
void CXTPButton::SetTheme(CXTPButtonTheme* theme) {
    theme_.reset(theme ? theme : new CXTPButtonTheme);
    Invalidate();
}

BOOL CXTPButton::SetIcon(CSize size, UINT iconId, UINT hotIconId) {
    return SetIcon(size, AfxLoadIcon(iconId), hotIconId ? AfxLoadIcon(hotIconId) : nullptr);
}

// Replaces both icons even when a handle yields none, so a failed load leaves the button without
// its former icon. The answer concerns the normal icon only; a hot icon that is not found just
// means no change on hover.
BOOL CXTPButton::SetIcon(CSize size, HICON icon, HICON hotIcon) {
    const QIcon* normal = IconFromHandle(icon);
    const QIcon* hot = IconFromHandle(hotIcon);
    icon_ = normal ? *normal : QIcon();
    hotIcon_ = hot ? *hot : QIcon();
    iconSize_ = size;
    Invalidate();
    return normal != nullptr;
}

// The hot icon is drawn at the normal icon's size, so the layout does not shift on hover.
QIcon CXTPButton::GetButtonIcon() const {
    return IsHighlighted() && !hotIcon_.isNull() ? hotIcon_ : icon_;
}

void CXTPButton::SetTextImageRelation(int relation) {
    relation_ = relation;
    Invalidate();
}

void CXTPButton::SetImageGap(int gap) {
    imageGap_ = gap;
    Invalidate();
}

void CXTPButton::SetBorderGap(int gap) {
    borderGap_ = gap;
    Invalidate();
}

// The style replaces the former one as a whole; to add a flag, combine it with GetXButtonStyle().
// Pass FALSE for redraw when further changes follow.
void CXTPButton::SetXButtonStyle(DWORD style, BOOL redraw) {
    xStyle_ = style;
    if (redraw) Invalidate();
}

void CXTPButton::EnableMarkup(BOOL enable) {
    markup_ = enable;
    Invalidate();
}

BOOL CXTPButton::IsPushed() const {
    auto* button = Button();
    return button && button->isDown();
}

// The indeterminate state of a three-state box counts as not checked.
BOOL CXTPButton::GetChecked() const {
    return GetCheck() == BST_CHECKED;
}

BOOL CXTPButton::IsHighlighted() const {
    QWidget* widget = GetWidget();
    return widget && widget->underMouse();
}

// BS_PUSHLIKE lies outside the type bits, so it is tested on the full style: an automatic check
// box with that flag is drawn as a push button. Owner-drawn buttons count as push buttons as well.
BOOL CXTPButton::IsPushButton() const {
    const DWORD style = GetButtonStyle();
    const DWORD type = style & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW || (style & BS_PUSHLIKE);
}

BOOL CXTPButton::IsDropDownStyle() const {
    return (xStyle_ & kButtonDropDown) != 0;
}

BOOL CXTPButton::IsShowFocus() const {
    return (xStyle_ & kButtonShowFocus) != 0;
}

BOOL CXTPButton::HasFocus() const {
    QWidget* widget = GetWidget();
    return widget && widget->hasFocus();
}

// The paint device context lives until the function ends, so the theme must do all its drawing
// within DrawButton and not keep the pointer.
void CXTPButton::OnPaint() {
    CPaintDC dc(this);
    if (theme_) theme_->DrawButton(&dc, this);
}

// CXTButton

DWORD CXTButton::SetXButtonStyle(DWORD style, BOOL redraw) {
    // The former style is returned so that a caller can restore it later.
    const DWORD previous = xStyle_;
    xStyle_ = style;
    Apply();
    if (redraw) Invalidate();
    return previous;
}

void CXTButton::SetColorText(COLORREF color) {
    textColor_ = color;
    Apply();
}

void CXTButton::SetBorderGap(int gap) {
    borderGap_ = gap;
    Apply();
}

// Carries the stored settings over to the Qt button. Without a widget it does nothing, and the
// values stay in the members.
void CXTButton::Apply() {
    QAbstractButton* button = Button();
    if (!button) return;
    QPalette palette = button->palette();
    // 0xFFFFFFFF stands for no colour chosen and leaves the palette's text colour alone. The
    // palette starts as a copy of the button's own, so its other colours are kept.
    if (textColor_ != 0xFFFFFFFF) palette.setColor(QPalette::ButtonText, ToQColor(textColor_));
    button->setPalette(palette);
    // Only a QPushButton can be flat; for check boxes and radio buttons the cast gives null and
    // the flag is ignored.
    if (auto* push = qobject_cast<QPushButton*>(button)) push->setFlat((xStyle_ & kButtonFlat) != 0);
    button->setContentsMargins(borderGap_, borderGap_, borderGap_, borderGap_);
}
