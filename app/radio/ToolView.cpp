#include "radio/ToolView.h"

IMPLEMENT_DYNCREATE(CToolView, CEnhancedFormView)

BEGIN_MESSAGE_MAP(CToolView, CEnhancedFormView)
END_MESSAGE_MAP()

CToolView::CToolView() : CEnhancedFormView(IDD) {}
CToolView::~CToolView() = default;

void CToolView::DoDataExchange(CDataExchange* dx) { CEnhancedFormView::DoDataExchange(dx); }

void CToolView::OnInitialUpdate() { CEnhancedFormView::OnInitialUpdate(); }

void CToolView::OnLockOut() {}
void CToolView::OnPauseScanning() {}
void CToolView::OnApplyLockOuts() {}
void CToolView::OnResumeScanning() {}
