/*
 * Gives a group document the radio that its groups belong to. A new document uses the pending type
 * once, or else calls SelectRadio, and gets its root from that radio. An opened one is loaded by
 * the base class first, since the loaded group names the type.
 */
#include "mfc/precompiled.h"

#include "shell/poly_group_doc.h"

#include "dravik/group_objects.h"
#include "shell/Veltrim.h"

IMPLEMENT_DYNCREATE(CPolyGroupDoc, CGroupDoc)

BEGIN_MESSAGE_MAP(CPolyGroupDoc, CGroupDoc)
END_MESSAGE_MAP()

BOOL CPolyGroupDoc::OnNewDocument() {
    if (!CDocument::OnNewDocument()) return FALSE;
    SetRoot(nullptr);
    radio_.reset();
    // The radio type the New Group command chose is used once.
    auto* app = dynamic_cast<CVeltrimApp*>(CScanApp::GetScanApp());
    if (app && app->pendingGroupRadioType) {
        radio_.reset(Radio::CreateRadio(int(app->pendingGroupRadioType)));
        app->pendingGroupRadioType = 0;
    }
    if (!radio_) radio_.reset(Radio::SelectRadio(nullptr, 0, 0));
    if (!radio_) return FALSE;
    if (!(radio_->flags & RADIO_FLAG_DMA_PROFILES)) radio_->capabilities |= RADIO_CAP_GROUP_DOCUMENT;
    SetRoot(radio_->ConstructEmptyGroup(1));
    return TRUE;
}

BOOL CPolyGroupDoc::OnOpenDocument(LPCSTR path) {
    if (!CGroupDoc::OnOpenDocument(path)) return FALSE;
    const Group* group = GetGroup();
    // A file without a group leaves no radio, yet opening still succeeds.
    radio_.reset(group ? Radio::CreateRadio(group->m_radioType) : nullptr);
    return TRUE;
}
