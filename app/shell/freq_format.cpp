/*
 * Ties the dialog's radio group to m_index: data exchange checks the indexed button or reads the
 * checked one back.
 */
#include "mfc/precompiled.h"

#include "shell/freq_format.h"

#include "mfc/ddx.h"
#include "shell/resource.h"

BEGIN_MESSAGE_MAP(CFreqFormat, CDialog)
END_MESSAGE_MAP()

CFreqFormat::CFreqFormat(CWnd* parent) : CDialog(IDD_FREQ_FORMAT, parent) {}

void CFreqFormat::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Radio(dx, IDC_FREQ_FORMAT_KHZ, m_index);
}
