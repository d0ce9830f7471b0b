// The messages by which a data-model object is dragged from a tree into another window of the
// program (another profile window, the group editor, the Files pane, from the radio
// database's system builder). The dragging window holds the mouse capture and sends them,
// synchronously, to the window under the cursor: wParam points at the dragged `Object`,
// lParam at the cursor's POINT in screen coordinates; both are valid only during the call.
// A window that knows none of them answers 0: nothing under the cursor, a drop not refused.
//
//   WM_OBJECT_DRAGOVER     OBJECT_DROP_ALLOWED when a drop at the point would be taken, else
//                          OBJECT_DROP_REFUSED
//   WM_OBJECT_DRAGHITTEST  the type code of the object under the point, or 0
//   WM_OBJECT_DROP         OBJECT_DROP_ALLOWED when done, OBJECT_DROP_REFUSED when refused, 0
//                          when nothing was done. The object (null allowed) stays the sender's:
//                          a receiver that keeps it inserts a copy.
#pragma once

#include "toolkit/object_drag.h"

inline constexpr UINT WM_OBJECT_DRAGOVER = 0x7E29;
inline constexpr UINT WM_OBJECT_DROP = 0x7E2A;
inline constexpr UINT WM_OBJECT_DRAGHITTEST = 0x7E2F;

// The answers are also the drag cursors' resource ids.
inline constexpr LRESULT OBJECT_DROP_ALLOWED = kDragCursorAllowed; // 28991
inline constexpr LRESULT OBJECT_DROP_REFUSED = kDragCursorRefused; // 28992
static_assert(OBJECT_DROP_ALLOWED == 28991 && OBJECT_DROP_REFUSED == 28992);
