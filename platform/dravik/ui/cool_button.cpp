#include "mfc/precompiled.h"

#include "dravik/ui/cool_button.h"

#include "mfc/resources.h"

#include <QAbstractButton>

IMPLEMENT_DYNCREATE(CCoolButton, CButton)

namespace {

QPixmap BitmapOf(UINT id) {
    const QPixmap* bitmap = id ? AfxFindBitmap(id) : nullptr;
    return bitmap ? *bitmap : QPixmap();
}

} // namespace

BOOL CCoolButton::LoadBitmaps(UINT upId, UINT downId, UINT focusId) {
    QPixmap up = BitmapOf(upId);
    if (up.isNull()) return FALSE;
    up_ = up;
    down_ = BitmapOf(downId);
    focus_ = BitmapOf(focusId);
    if (down_.isNull()) down_ = up_;
    if (focus_.isNull()) focus_ = up_;
    ApplyBitmap();
    return TRUE;
}

QPixmap CCoolButton::CurrentBitmap() const {
    const auto* button = qobject_cast<QAbstractButton*>(GetWidget());
    if (!button || up_.isNull()) return {};
    if (button->isDown()) return down_;
    return button->hasFocus() ? focus_ : up_;
}

void CCoolButton::OnWidgetAttached() {
    CButton::OnWidgetAttached();
    ApplyBitmap();
}

void CCoolButton::ApplyBitmap() {
    auto* button = qobject_cast<QAbstractButton*>(GetWidget());
    if (!button || up_.isNull()) return;
    button->setIcon(QIcon(up_));
    button->setIconSize(up_.size());
    button->setText(QString());
}
