/*
 * Makes a document with its frame and view from runtime classes, keeps the list of documents made,
 * and judges whether a path belongs to the template. Opening runs CreateNewDocument,
 * CreateNewFrame, then OnNewDocument or OnOpenDocument, and last InitialUpdateFrame, so the
 * frame's first update finds the document filled. The list and each document's m_pDocTemplate
 * point at each other; AddDocument and RemoveDocument change both sides. The list does not own its
 * documents: they leave it from their own destructor.
 */
#include "mfc/precompiled.h"

#include "mfc/doc_template.h"

#include "mfc/document.h"
#include "mfc/menu.h"
#include "mfc/resources.h"
#include "mfc/wnd_internal.h"

#include <algorithm>
#include <strings.h>

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)

namespace {

// The length test comes first because the offset is unsigned and would wrap for an ending longer
// than the text.
bool EndsWithNoCase(const std::string& text, const std::string& ending) {
    return ending.size() <= text.size() &&
           strcasecmp(text.c_str() + text.size() - ending.size(), ending.c_str()) == 0;
}

} // namespace

CDocTemplate::CDocTemplate(UINT resourceId, const CRuntimeClass* docClass, const CRuntimeClass* frameClass,
                           const CRuntimeClass* viewClass)
    : m_nIDResource(resourceId), m_pDocClass(docClass), m_pFrameClass(frameClass), m_pViewClass(viewClass) {
    AfxLoadString(resourceId, docStrings_);
    // Without a menu of this id sharedMenu_ stays null, so users of GetSharedMenu must test it.
    if (AfxFindMenu(resourceId)) {
        sharedMenu_ = std::make_unique<CMenu>();
        sharedMenu_->LoadMenu(resourceId);
    }
}

void CDocTemplate::DestroySharedMenu() {
    sharedMenu_.reset();
}

// A document may outlive its template; with the pointer cleared, its destructor does not call
// RemoveDocument on a deleted object.
CDocTemplate::~CDocTemplate() {
    for (CDocument* doc : documents_)
        doc->m_pDocTemplate = nullptr;
}

// Skips `index` line feeds and takes the text up to the next one. In "Main\nLog\n\nLog files",
// docName starts at 5 and ends at 8, giving "Log"; fileNewName is empty and answers FALSE, just as
// a string past the end does.
BOOL CDocTemplate::GetDocString(CString& text, DocStringIndex index) const {
    int start = 0;
    for (int i = 0; i < int(index); ++i) {
        const int next = docStrings_.Find('\n', start);
        if (next < 0) {
            text.Empty();
            return FALSE;
        }
        start = next + 1;
    }
    const int end = docStrings_.Find('\n', start);
    text = docStrings_.Mid(start, end < 0 ? docStrings_.GetLength() - start : end - start);
    return !text.IsEmpty();
}

void CDocTemplate::AddDocument(CDocument* doc) {
    if (!doc) return;
    documents_.push_back(doc);
    doc->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* doc) {
    std::erase(documents_, doc);
    // A document that has since been added to another template keeps its pointer to that one.
    if (doc && doc->m_pDocTemplate == this) doc->m_pDocTemplate = nullptr;
}

POSITION CDocTemplate::GetFirstDocPosition() const {
    return documents_.empty() ? nullptr : PositionAt(0);
}

CDocument* CDocTemplate::GetNextDoc(POSITION& position) const {
    if (!position) return nullptr;
    const std::size_t index = IndexOf(position);
    if (index >= documents_.size()) {
        position = nullptr;
        return nullptr;
    }
    // The position moves on before the document is returned, and becomes null after the last one,
    // which ends the caller's loop.
    position = index + 1 < documents_.size() ? PositionAt(index + 1) : nullptr;
    return documents_[index];
}

CDocument* CDocTemplate::CreateNewDocument() {
    CObject* object = m_pDocClass ? m_pDocClass->CreateObject() : nullptr;
    if (!object) return nullptr;
    // The static_cast below checks nothing, so an object of another class must be turned away
    // here, before it enters the list.
    if (!object->IsKindOf(RUNTIME_CLASS(CDocument))) {
        delete object;
        return nullptr;
    }
    auto* doc = static_cast<CDocument*>(object);
    AddDocument(doc);
    return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* doc, CFrameWnd* other) {
    CCreateContext context;
    context.m_pCurrentFrame = other;
    context.m_pCurrentDoc = doc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    CObject* object = m_pFrameClass ? m_pFrameClass->CreateObject() : nullptr;
    if (!object) return nullptr;
    if (!object->IsKindOf(RUNTIME_CLASS(CFrameWnd))) {
        delete object;
        return nullptr;
    }
    auto* frame = static_cast<CFrameWnd*>(object);
    // Taken before LoadFrame, since afterwards the frame may be gone and could not be asked.
    auto alive = WndAccess::AliveToken(frame);
    if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) {
        // A frame whose window was made deleted itself when the window went; one that never
        // got a window is ours to delete.
        if (*alive) delete frame;
        return nullptr;
    }
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL makeVisible) {
    if (frame) frame->InitialUpdateFrame(doc, makeVisible);
}

// Open documents are compared first, so a file already open is found whatever its extension. A
// null path counts as empty and matches none of them.
CDocTemplate::Confidence CDocTemplate::MatchDocType(LPCSTR path, CDocument*& match) {
    match = nullptr;
    const std::string file = path ? path : "";
    for (CDocument* doc : documents_)
        if (SameDocumentPath(std::string(doc->GetPathName()), file)) {
            match = doc;
            return yesAlreadyOpen;
        }
    CString extensions;
    if (GetDocString(extensions, filterExt)) {
        // One or more extensions: ".qws" or "*.qws;*.qwx".
        int start = 0;
        for (;;) {
            CString extension = extensions.Tokenize(";", start);
            // Tokenize sets `start` negative when no piece is left. For "*.qws;*.qwx" and the file
            // "run.QWX", ".qws" fails and ".qwx" then matches.
            if (start < 0) break;
            extension.Trim();
            extension.Remove('*');
            // An empty ending would match every path, hence the test.
            if (!extension.IsEmpty() && EndsWithNoCase(file, extension)) return yesAttemptNative;
        }
    }
    return maybeAttemptForeign;
}

void CDocTemplate::CloseAllDocuments(BOOL) {
    // Closing can delete a document, which erases it from documents_. The loop walks a copy and
    // looks each pointer up in the live list before using it.
    const std::vector<CDocument*> documents = documents_;
    for (CDocument* doc : documents)
        if (std::find(documents_.begin(), documents_.end(), doc) != documents_.end()) doc->OnCloseDocument();
}

BOOL CDocTemplate::SaveAllModified() {
    const std::vector<CDocument*> documents = documents_;
    // The first document to answer FALSE ends the round; those asked earlier may already have been
    // saved.
    for (CDocument* doc : documents)
        if (!doc->SaveModified()) return FALSE;
    return TRUE;
}

CMultiDocTemplate::CMultiDocTemplate(UINT resourceId, const CRuntimeClass* docClass,
                                     const CRuntimeClass* frameClass, const CRuntimeClass* viewClass)
    : CDocTemplate(resourceId, docClass, frameClass, viewClass) {}

CDocument* CMultiDocTemplate::OpenDocumentFile(LPCSTR path, BOOL makeVisible) {
    CDocument* doc = CreateNewDocument();
    if (!doc) return nullptr;
    // The document must survive the frame's creation even if a view comes and goes meanwhile.
    const BOOL autoDelete = doc->m_bAutoDelete;
    doc->m_bAutoDelete = FALSE;
    CFrameWnd* frame = CreateNewFrame(doc, nullptr);
    doc->m_bAutoDelete = autoDelete;
    if (!frame) {
        // The document is deleted by hand here, and its destructor takes it off the list.
        delete doc;
        return nullptr;
    }
    if (!path) {
        SetDefaultTitle(doc);
        if (!doc->OnNewDocument()) {
            // There is no delete here: m_bAutoDelete has its old value again, so a document that
            // deletes itself goes when its last view is removed.
            frame->DestroyWindow();
            return nullptr;
        }
        // Counted after success, so a failed attempt leaves its number for the next document.
        ++untitledCount_;
    } else {
        doc->BeginWaitCursor();
        const BOOL opened = doc->OnOpenDocument(path);
        doc->EndWaitCursor();
        if (!opened) {
            frame->DestroyWindow();
            return nullptr;
        }
        // Set after a successful open; this also makes the file name the title.
        doc->SetPathName(path);
    }
    InitialUpdateFrame(frame, doc, makeVisible);
    return doc;
}

void CMultiDocTemplate::SetDefaultTitle(CDocument* doc) {
    CString name;
    if (!GetDocString(name, docName) || name.IsEmpty()) name = "Untitled";
    CString title;
    // With the name "Log" the first document is "Log1" and the next "Log2". Closing one does not
    // free its number.
    title.Format("%s%u", name.c_str(), untitledCount_ + 1);
    doc->SetTitle(title);
}
