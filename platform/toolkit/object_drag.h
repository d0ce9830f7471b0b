// Dragging an object from one window to another without OLE: the source holds the mouse
// capture while the drag runs, and asks the window under the cursor (in any frame of the
// program) with synchronous messages whose wParam points at the dragged object and lParam at
// the cursor's POINT in screen coordinates. The answers choose the drag cursor, loaded by
// resource id through the resource chain. Which messages are sent, and what the answers mean,
// is the caller's protocol; this gives the means.
#pragma once

#include "mfc/gdi.h"
#include "mfc/wnd.h"

// Drag cursors by resource id (also the answers of a drop-target query).
inline constexpr UINT kDragCursorAllowed = 28991;
inline constexpr UINT kDragCursorRefused = 28992;
inline constexpr UINT kDragCursorBuilt = 29503;

class CObjectDrag {
public:
    CObjectDrag() = default;
    ~CObjectDrag();
    CObjectDrag(const CObjectDrag&) = delete;
    CObjectDrag& operator=(const CObjectDrag&) = delete;

    // Captures the mouse for `source` and shows cursor `cursorId`. FALSE without a source window.
    BOOL Begin(CWnd* source, void* object, UINT cursorId = kDragCursorAllowed);
    BOOL IsDragging() const { return source_ != 0; }
    void* GetObject() const { return object_; }

    // The window under a screen point, across frames; 0 when none. Over the control of a
    // tree or list view (CCtrlView) it is the view, which is that control to the program.
    static HWND TargetAt(CPoint screen);
    // Sends `message` (object, &screen) to `target` when that window still exists; 0 (and no
    // message) when it has gone meanwhile.
    LRESULT Send(HWND target, UINT message, CPoint screen) const;
    // Sends `message` to the window under `screen` and shows the cursor its answer names:
    // `allowed` answered shows kDragCursorAllowed, anything else kDragCursorRefused. 0 and the
    // refused cursor when no window is there.
    LRESULT Over(CPoint screen, UINT message, LRESULT allowed = kDragCursorAllowed);
    // Shows the cursor of that resource id.
    void ShowCursor(UINT cursorId);
    UINT GetCursorId() const { return cursorId_; }
    // Releases the capture and shows the arrow; the object is the caller's.
    void End();

private:
    HWND source_ = 0;
    void* object_ = nullptr;
    UINT cursorId_ = 0;
};
