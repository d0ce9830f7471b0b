// CXTPSplitterWnd: the static splitter of the command-bars kit, which can also keep its bars
// where the program put them (EnableNoSize): a pane sized to fit a form stays that size.
#pragma once

#include "mfc/splitter.h"

class CXTPSplitterWnd : public CSplitterWnd {
    DECLARE_DYNAMIC(CXTPSplitterWnd)
public:
    // With `noSize` the bars cannot be dragged.
    void EnableNoSize(BOOL noSize = TRUE);
    BOOL IsNoSize() const { return noSize_; }

private:
    BOOL noSize_ = FALSE;
};
