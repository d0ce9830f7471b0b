#include "mfc/precompiled.h"

#include "toolkit/splitter_wnd.h"

#include <QSplitter>
#include <QSplitterHandle>
#include <QWidget>

IMPLEMENT_DYNAMIC(CXTPSplitterWnd, CSplitterWnd)

void CXTPSplitterWnd::EnableNoSize(BOOL noSize) {
    noSize_ = noSize;
    QWidget* widget = GetWidget();
    if (!widget) return;
    // Only this splitter's own bars (its outer splitter and the rows inside it): a splitter
    // nested in one of its panes keeps its own choice.
    for (QSplitter* splitter : widget->findChildren<QSplitter*>()) {
        QWidget* parent = splitter->parentWidget();
        const bool own =
            parent == widget || (qobject_cast<QSplitter*>(parent) && parent->parentWidget() == widget);
        if (!own) continue;
        for (int i = 0; i < splitter->count(); ++i)
            if (QSplitterHandle* handle = splitter->handle(i)) handle->setEnabled(!noSize);
    }
}
