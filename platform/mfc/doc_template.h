// Document templates: a resource id and the runtime classes of a document, its frame and its
// view. Opening a document makes all three; the template's string resource (window title,
// document name, file-new name, filter name, filter extension, ... separated by '\n') names
// them and the file kind. The template's menu (same id), when some module has one, is the menu
// shown while one of its windows is active.
#pragma once

#include "mfc/cmd_target.h"
#include "mfc/cstr.h"
#include "mfc/frame.h"

#include <memory>
#include <vector>

class CDocument;
class CMenu;

class CDocTemplate : public CCmdTarget {
    DECLARE_DYNAMIC(CDocTemplate)
public:
    enum DocStringIndex {
        windowTitle,
        docName,
        fileNewName,
        filterName,
        filterExt,
        regFileTypeId,
        regFileTypeName
    };
    enum Confidence {
        noAttempt,
        maybeAttemptForeign,
        maybeAttemptNative,
        yesAttemptForeign,
        yesAttemptNative,
        yesAlreadyOpen
    };

    CDocTemplate(UINT resourceId, const CRuntimeClass* docClass, const CRuntimeClass* frameClass,
                 const CRuntimeClass* viewClass);
    ~CDocTemplate() override;

    UINT GetResourceId() const { return m_nIDResource; }
    BOOL GetDocString(CString& text, DocStringIndex index) const;
    // The template's menu, or null when no module has a menu with its id.
    CMenu* GetSharedMenu() const { return sharedMenu_.get(); }
    // Deletes the menu while Qt still runs (AfxWinTerm): the template itself lives on in the
    // application object, which outlives the QApplication.
    void DestroySharedMenu();

    virtual void AddDocument(CDocument* doc);
    virtual void RemoveDocument(CDocument* doc);
    const std::vector<CDocument*>& GetDocuments() const { return documents_; }
    POSITION GetFirstDocPosition() const;
    CDocument* GetNextDoc(POSITION& position) const;

    virtual CDocument* CreateNewDocument();
    // A new frame for `doc`, with `other`'s view class when given; null when it cannot be made.
    virtual CFrameWnd* CreateNewFrame(CDocument* doc, CFrameWnd* other);
    virtual void InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL makeVisible = TRUE);
    // A new document (path null) or the file at `path`, in a new frame. Null on failure, with
    // everything made for it gone again.
    virtual CDocument* OpenDocumentFile(LPCSTR path, BOOL makeVisible = TRUE) = 0;
    virtual void SetDefaultTitle(CDocument* doc) = 0;
    virtual Confidence MatchDocType(LPCSTR path, CDocument*& match);
    virtual void CloseAllDocuments(BOOL endSession);
    virtual BOOL SaveAllModified();

    UINT m_nIDResource;
    const CRuntimeClass* m_pDocClass;
    const CRuntimeClass* m_pFrameClass;
    const CRuntimeClass* m_pViewClass;

protected:
    std::vector<CDocument*> documents_;
    std::unique_ptr<CMenu> sharedMenu_;
    CString docStrings_;
};

// Any number of documents at once, each in its own MDI child frame.
class CMultiDocTemplate : public CDocTemplate {
    DECLARE_DYNAMIC(CMultiDocTemplate)
public:
    CMultiDocTemplate(UINT resourceId, const CRuntimeClass* docClass, const CRuntimeClass* frameClass,
                      const CRuntimeClass* viewClass);
    CDocument* OpenDocumentFile(LPCSTR path, BOOL makeVisible = TRUE) override;
    void SetDefaultTitle(CDocument* doc) override;

private:
    UINT untitledCount_ = 0;
};
