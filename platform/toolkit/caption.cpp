#include "mfc/precompiled.h"

#include "toolkit/caption.h"

#include "mfc/wnd_internal.h"

#include <QLabel>

#include <algorithm>

IMPLEMENT_DYNCREATE(CXTPCaption, CWnd)

BOOL CXTPCaption::Create(CWnd* parent, LPCSTR text, DWORD style, const RECT& rect, UINT id) {
    return CWnd::Create("XTPCaption", text, style, rect, parent, id);
}

QWidget* CXTPCaption::CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) {
    if (!cs.lpszClass) cs.lpszClass = "XTPCaption";
    auto* label = new QLabel(parentWidget);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setAutoFillBackground(true);
    label->setFrameShape(QFrame::Box);
    label->setIndent(4);
    return label;
}

void CXTPCaption::SetBorder(int width) {
    border_ = std::max(0, width);
    Apply();
}

void CXTPCaption::SetCaptionColors(COLORREF border, COLORREF background, COLORREF text) {
    borderColor_ = border;
    background_ = background;
    textColor_ = text;
    Apply();
}

void CXTPCaption::Apply() {
    auto* label = qobject_cast<QLabel*>(GetWidget());
    if (!label) return;
    label->setLineWidth(border_);
    label->setFrameShape(border_ > 0 ? QFrame::Box : QFrame::NoFrame);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, ToQColor(background_));
    palette.setColor(QPalette::WindowText, ToQColor(textColor_));
    palette.setColor(QPalette::Light, ToQColor(borderColor_));
    palette.setColor(QPalette::Dark, ToQColor(borderColor_));
    label->setPalette(palette);
}

void CXTPCaption::ApplyWindowText(const CString& text) {
    if (auto* label = qobject_cast<QLabel*>(GetWidget())) label->setText(mfc_internal::ToQString(text));
}

CString CXTPCaption::ReadWindowText() const {
    auto* label = qobject_cast<QLabel*>(GetWidget());
    return label ? mfc_internal::FromQString(label->text()) : CString();
}
