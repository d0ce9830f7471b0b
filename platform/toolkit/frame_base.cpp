/*
 * Runtime class data and out-of-line destructor of the MDI frame class.
 */
#include "mfc/precompiled.h"

#include "toolkit/frame_base.h"

IMPLEMENT_DYNCREATE(CXTPMDIFrameWnd, CMDIFrameWnd)

CXTPMDIFrameWnd::~CXTPMDIFrameWnd() = default;
