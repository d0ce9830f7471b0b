// CDocument: the data behind one or more views. Commands reach it after its active view and
// before the frame; it closes when its last view goes.
#pragma once

#include "mfc/cmd_target.h"
#include "mfc/cstr.h"

#include <string>
#include <vector>

// Whether two paths name the same document file as the documents match them: letter case aside,
// as the file names the program meets were made on systems that ignore it. An empty path names
// no file.
bool SameDocumentPath(const std::string& one, const std::string& other);

class CDocTemplate;
class CFrameWnd;
class CView;

class CDocument : public CCmdTarget {
    DECLARE_DYNAMIC(CDocument)
public:
    CDocument();
    ~CDocument() override;

    const CString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(LPCSTR title);
    // A note the window captions show after the title (" [Uncalibrated]"), which is not part of
    // the document's name: the save prompt names the document by its title alone.
    void SetTitleNote(LPCSTR note);
    const CString& GetTitleNote() const { return titleNote_; }
    // The title as the frames show it: the title and its note.
    CString GetCaptionTitle() const { return m_strTitle + titleNote_; }
    const CString& GetPathName() const { return m_strPathName; }
    // Sets the path and makes the file name (without folder) the title.
    virtual void SetPathName(LPCSTR path, BOOL addToRecentFiles = TRUE);
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    virtual BOOL IsModified() { return m_bModified; }
    virtual void SetModifiedFlag(BOOL modified = TRUE) { m_bModified = modified; }

    void AddView(CView* view);
    void RemoveView(CView* view);
    const std::vector<CView*>& GetViews() const { return views_; }
    POSITION GetFirstViewPosition() const;
    CView* GetNextView(POSITION& position) const;
    // Calls OnUpdate of every view except `sender`.
    void UpdateAllViews(CView* sender, LPARAM hint = 0, CObject* hintObject = nullptr);
    // Retitles the frames showing the document.
    void UpdateFrameCounts();

    virtual BOOL OnNewDocument();
    virtual BOOL OnOpenDocument(LPCSTR path);
    virtual BOOL OnSaveDocument(LPCSTR path);
    // Closes every frame showing the document, then deletes it (when it deletes itself).
    virtual void OnCloseDocument();
    virtual void DeleteContents() {}
    // Asks whether to save a modified document: Yes saves, No drops, Cancel answers FALSE.
    virtual BOOL SaveModified();
    virtual BOOL CanCloseFrame(CFrameWnd* frame);
    // The program's close asked the documents (SaveModified) one after the other and one of them
    // called it off: a document that readied itself for closing when it was asked goes on as it
    // was. Every open document hears it, asked or not.
    virtual void OnCloseCalledOff() {}
    virtual void PreCloseFrame(CFrameWnd*) {}
    virtual void OnChangedViewList();
    virtual BOOL DoSave(LPCSTR path, BOOL replace = TRUE);
    virtual BOOL DoFileSave();

    // The document's own map, then its template's.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    CString m_strTitle;
    CString m_strPathName;
    CDocTemplate* m_pDocTemplate = nullptr;
    BOOL m_bModified = FALSE;
    BOOL m_bAutoDelete = TRUE;

protected:
    void OnFileClose();
    void OnFileSave();
    void OnFileSaveAs();
    DECLARE_MESSAGE_MAP()

private:
    std::vector<CView*> views_;
    bool closing_ = false;
    CString titleNote_;
};
