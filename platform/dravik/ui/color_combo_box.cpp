#include "mfc/precompiled.h"

#include "dravik/ui/color_combo_box.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPalette>

IMPLEMENT_DYNAMIC(CColorComboBox, CComboBox)

void CColorComboBox::SetTextColor(COLORREF colour) {
    colour_ = colour;
    Apply();
}

void CColorComboBox::OnWidgetAttached() {
    CComboBox::OnWidgetAttached();
    Apply();
}

void CColorComboBox::Apply() {
    QComboBox* combo = Combo();
    if (!combo) return;
    const QColor text(GetRValue(colour_), GetGValue(colour_), GetBValue(colour_));
    QPalette palette = combo->palette();
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
        palette.setColor(role, text);
    combo->setPalette(palette);
    if (QAbstractItemView* list = combo->view()) list->setPalette(palette);
}
