// CColorComboBox: a drop-down list whose entries are written in one text colour of the
// caller's choice, over the list's usual background.
#pragma once

#include "mfc/controls.h"

class CColorComboBox : public CComboBox {
    DECLARE_DYNAMIC(CColorComboBox)
public:
    void SetTextColor(COLORREF colour);
    COLORREF GetTextColor() const { return colour_; }

protected:
    void OnWidgetAttached() override;

private:
    void Apply();
    COLORREF colour_ = 0;
};
