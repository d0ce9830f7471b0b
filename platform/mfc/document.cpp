/*
 * Keeps a document's title, path, modified flag and views, and carries it through saving and
 * closing. The view list governs its life: when the last view leaves, OnChangedViewList calls
 * OnCloseDocument, which destroys the remaining frames and deletes the document if m_bAutoDelete
 * is set. Saving runs through DoSave, which asks for a name if there is none and calls
 * OnSaveDocument; SaveModified takes the same path before a close. AddView and RemoveView keep the
 * list and each view's m_pDocument in step.
 */
#include "mfc/precompiled.h"

#include "mfc/document.h"

#include "mfc/refusal.h"

#include "mfc/doc_template.h"
#include "mfc/frame.h"
#include "mfc/view.h"
#include "mfc/win_app.h"

#include <QFileInfo>

#include <algorithm>
#include <string>
#include <strings.h>

// Testing one side for emptiness is enough, since an empty path cannot equal a non-empty one.
bool SameDocumentPath(const std::string& one, const std::string& other) {
    return !one.empty() && strcasecmp(one.c_str(), other.c_str()) == 0;
}

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
ON_COMMAND(ID_FILE_CLOSE, OnFileClose)
ON_COMMAND(ID_FILE_SAVE, OnFileSave)
ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
END_MESSAGE_MAP()

CDocument::CDocument() = default;

CDocument::~CDocument() {
    // Views that outlive their document forget it.
    for (CView* view : views_)
        view->m_pDocument = nullptr;
    // The template holds plain pointers, so the document must leave its list before the memory
    // goes.
    if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCSTR title) {
    m_strTitle = title ? title : "";
    UpdateFrameCounts();
}

void CDocument::SetTitleNote(LPCSTR note) {
    titleNote_ = note ? note : "";
    UpdateFrameCounts();
}

void CDocument::SetPathName(LPCSTR path, BOOL) {
    const QFileInfo file(QString::fromLocal8Bit(path ? path : ""));
    // Stored as an absolute path, the form DoSave compares against. In /home, "logs/a.qws" becomes
    // "/home/logs/a.qws" with the title "a.qws"; a null path empties both.
    m_strPathName =
        file.filePath().isEmpty() ? CString() : CString(file.absoluteFilePath().toLocal8Bit().toStdString());
    SetTitle(file.fileName().toLocal8Bit().constData());
}

void CDocument::AddView(CView* view) {
    // A view listed twice would leave an entry behind after RemoveView, and the document would
    // never see its list empty.
    if (!view || std::find(views_.begin(), views_.end(), view) != views_.end()) return;
    views_.push_back(view);
    view->m_pDocument = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CView* view) {
    auto found = std::find(views_.begin(), views_.end(), view);
    if (found == views_.end()) return;
    views_.erase(found);
    view->m_pDocument = nullptr;
    // This may delete the document, so nothing may touch its members afterwards, here or in the
    // caller.
    OnChangedViewList();
}

POSITION CDocument::GetFirstViewPosition() const {
    return views_.empty() ? nullptr : PositionAt(0);
}

CView* CDocument::GetNextView(POSITION& position) const {
    if (!position) return nullptr;
    const std::size_t index = IndexOf(position);
    if (index >= views_.size()) {
        position = nullptr;
        return nullptr;
    }
    position = index + 1 < views_.size() ? PositionAt(index + 1) : nullptr;
    return views_[index];
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, CObject* hintObject) {
    // OnUpdate may add or remove views. Walking a copy and checking the live list skips views that
    // have gone; views added meanwhile are not called in this round.
    const std::vector<CView*> views = views_;
    for (CView* view : views)
        if (view != sender && std::find(views_.begin(), views_.end(), view) != views_.end())
            view->OnUpdate(sender, hint, hintObject);
}

// Frames are gathered first, each once, so a frame holding two views of the document is retitled
// once.
void CDocument::UpdateFrameCounts() {
    std::vector<CFrameWnd*> frames;
    for (CView* view : views_)
        if (CFrameWnd* frame = view->GetParentFrame())
            if (std::find(frames.begin(), frames.end(), frame) == frames.end()) frames.push_back(frame);
    for (CFrameWnd* frame : frames)
        frame->OnUpdateFrameTitle(TRUE);
}

void CDocument::OnChangedViewList() {
    // The last view gone closes the document.
    if (views_.empty() && m_bAutoDelete && !closing_)
        OnCloseDocument();
    else
        UpdateFrameCounts();
}

BOOL CDocument::OnNewDocument() {
    DeleteContents();
    // With no path, the next save asks for a name. The title is left alone, as the template has
    // already set it.
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

// Reads nothing itself: it clears the old contents and the modified flag, and an override does the
// loading.
BOOL CDocument::OnOpenDocument(LPCSTR) {
    DeleteContents();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCSTR) {
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::OnCloseDocument() {
    // Views leaving during the loop come back through OnChangedViewList; closing_ stops a second
    // close from starting inside the first.
    if (closing_) return;
    closing_ = true;
    const BOOL autoDelete = m_bAutoDelete;
    m_bAutoDelete = FALSE;
    // Starts again from the front on each pass, because destroying one frame can take several
    // views off the list.
    while (!views_.empty()) {
        CView* view = views_.front();
        if (CFrameWnd* frame = view->GetParentFrame()) {
            PreCloseFrame(frame);
            frame->DestroyWindow();
        } else {
            view->DestroyWindow();
        }
        // A view that stays (its window was already gone) leaves the document anyway.
        if (!views_.empty() && views_.front() == view) RemoveView(view);
    }
    m_bAutoDelete = autoDelete;
    DeleteContents();
    closing_ = false;
    // Must stay the last statement. Callers have to treat the document as gone once this method
    // returns.
    if (m_bAutoDelete) delete this;
}

BOOL CDocument::SaveModified() {
    if (!IsModified()) return TRUE;
    CString name = m_strTitle.IsEmpty() ? m_strPathName : m_strTitle;
    if (name.IsEmpty()) name = "Untitled";
    CString prompt;
    prompt.Format("Save changes to %s?", name.c_str());
    switch (AfxMessageBox(prompt, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL:
        return FALSE;
    case IDYES:
        // A cancelled file prompt or a failed save answers FALSE like Cancel, so the close is
        // called off and the changes are kept.
        return DoFileSave();
    default:
        return TRUE;
    }
}

BOOL CDocument::CanCloseFrame(CFrameWnd* frame) {
    // Another frame showing the document keeps it open: nothing to save yet.
    for (CView* view : views_) {
        CFrameWnd* other = view->GetParentFrame();
        if (other && other != frame) return TRUE;
    }
    return SaveModified();
}

BOOL CDocument::DoFileSave() {
    return DoSave(m_strPathName.IsEmpty() ? nullptr : m_strPathName.c_str());
}

BOOL CDocument::DoSave(LPCSTR path, BOOL replace) {
    CString target = path ? CString(path) : CString();
    if (target.IsEmpty()) {
        CWinApp* app = AfxGetApp();
        target = m_strPathName.IsEmpty() ? m_strTitle : m_strPathName;
        // The prompt starts from the current path or title and puts the chosen name in `target`;
        // cancelling it saves nothing.
        if (!app || !app->DoPromptFileName(target, "Save As", 0, FALSE, m_pDocTemplate)) return FALSE;
    }
    // Saving comes before renaming, so a failed save leaves the old path and title in place.
    if (!OnSaveDocument(target)) return FALSE;
    // Saved under its own name, a document keeps the title it shows (a radio's name, a scope's
    // "RF Band Scope - ..."); only a new name renames it.
    const bool sameFile =
        !m_strPathName.IsEmpty() && QFileInfo(QString::fromLocal8Bit(target.c_str())).absoluteFilePath() ==
                                        QString::fromLocal8Bit(m_strPathName.c_str());
    // A document at "/data/a.qws" saved there keeps its title; saved as "/data/b.qws" it becomes
    // "b.qws". With `replace` FALSE it writes a copy and keeps its own name.
    if (replace && !sameFile) SetPathName(target);
    return TRUE;
}

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CDocument::OnFileClose() {
    if (SaveModified()) OnCloseDocument();
}

namespace {
// A document saved where it was shows the same as before: the operator is told it was written.
void TellSaved(const CDocument& document) {
    const CString& path = document.GetPathName();
    // The title stands in when the document has no path.
    const std::string name =
        QFileInfo(QString::fromLocal8Bit(path.c_str())).fileName().toLocal8Bit().toStdString();
    ShowNotice((name.empty() ? std::string(document.GetTitle()) : name) + " saved");
}
} // namespace

void CDocument::OnFileSave() {
    if (DoFileSave()) TellSaved(*this);
}

void CDocument::OnFileSaveAs() {
    // A null path forces the prompt even when the document already has a file.
    if (DoSave(nullptr)) TellSaved(*this);
}
