/*
 * Lists an object's logged hits in a modal box whose dialog template is built in code.
 * OnInitDialog hides the template's label, puts a report control in its place, sets that up as the
 * journal does and adds a record for each Log among the object's children. The object and the
 * radio are borrowed pointers and must outlive the box.
 */
#include "mfc/precompiled.h"

#include "logs/recent_intercepts.h"

#include "logs/enhancedlogview.h"

#include "dravik/log_objects.h"
#include "dravik/object.h"
#include "mfc/dialog_template.h"

namespace {

DialogTemplate MakeTemplate() {
    DialogTemplate dialog("Recent Intercepts", 0, 0, 420, 190);
    dialog.Add(dlg::LText("", IDC_RECENT_INTERCEPTS, 7, 7, 406, 155));
    dialog.Add(dlg::DefPushButton("Close", IDOK, 363, 169, 50, 14));
    return dialog;
}

} // namespace

CRecentIntercepts::CRecentIntercepts(Object* object, const Radio* radio, CWnd* parent)
    : CDialog(&Template(), parent), object_(object), radio_(radio) {}

CRecentIntercepts::~CRecentIntercepts() = default;

// Built at the first call and kept, because the constructor hands its address to CDialog.
const DialogTemplate& CRecentIntercepts::Template() {
    static const DialogTemplate dialog = MakeTemplate();
    return dialog;
}

bool CRecentIntercepts::KeepsHits(const Object* object) {
    switch (object ? object->Type() : 0) {
    case OBJECT_TYPE_CHAN:
    case OBJECT_TYPE_CHAN_ALT:
    case OBJECT_TYPE_RANGE:
    case OBJECT_TYPE_FREQ:
    case OBJECT_TYPE_TALK:
        return true;
    default:
        return false;
    }
}

BOOL CRecentIntercepts::OnInitDialog() {
    CDialog::OnInitDialog();
    if (object_ && !object_->m_name.empty())
        SetWindowText(("Recent Intercepts - " + object_->m_name).c_str());
    // This size serves only when the template has no placeholder; otherwise the label's rectangle
    // replaces it.
    CRect place(0, 0, 600, 240);
    if (CWnd* placeholder = GetDlgItem(IDC_RECENT_INTERCEPTS)) {
        placeholder->GetWindowRect(&place);
        ScreenToClient(&place);
        placeholder->ShowWindow(SW_HIDE);
    }
    if (!m_report.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, place, this, IDC_RECENT_INTERCEPTS + 1))
        return TRUE;
    SetUpJournalReport(m_report, m_images, nullptr);
    m_report.EnablePreviewMode(TRUE);
    // The newest hit first, as the radio window keeps them.
    if (CXTPReportColumn* time = m_report.GetColumns()->Find(6))
        m_report.GetColumns()->GetSortOrder()->Add(time, FALSE);
    // KeepsHits answers false for a null object, so this test also guards the List call below it.
    if (KeepsHits(object_))
        for (Object* child : object_->List(object_->ListFor(OBJECT_TYPE_LOG)))
            if (auto* log = dynamic_cast<Log*>(child); log && log->Type() == OBJECT_TYPE_LOG)
                m_report.AddRecord(new CELogReportItem(*log, radio_));
    m_report.Populate();
    return TRUE;
}
