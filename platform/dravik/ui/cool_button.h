// CCoolButton: a push button drawn from three bitmaps of the resource chain (up, down and
// focused); without its bitmaps it is an ordinary push button.
#pragma once

#include "mfc/controls.h"

#include <QPixmap>

class CCoolButton : public CButton {
    DECLARE_DYNCREATE(CCoolButton)
public:
    CCoolButton() = default;

    // FALSE (and the button keeps its look) when the up bitmap is missing; a missing down or
    // focus bitmap falls back to the up one.
    BOOL LoadBitmaps(UINT upId, UINT downId, UINT focusId);
    // The bitmap the button shows now.
    QPixmap CurrentBitmap() const;
    bool HasBitmaps() const { return !up_.isNull(); }

protected:
    void OnWidgetAttached() override;

private:
    void ApplyBitmap();
    QPixmap up_, down_, focus_;
};
