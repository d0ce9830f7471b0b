// A top-level frame that a test or benchmark puts a view or pane in. It lives as a member of
// the test, so destroying its window leaves the object alone.
#pragma once

#include "mfc/frame.h"

class HostFrame : public CFrameWnd {
public:
    BOOL Open(int width, int height) {
        return Create(nullptr, "Radio", WS_OVERLAPPEDWINDOW, CRect(0, 0, width, height));
    }

protected:
    void PostNcDestroy() override {}
};
