// CFileTreeView: the "Files" tab of the profile and group editor windows. It lists the data
// files of the documents folder under one root, "Systems Saved on Disk", one line per file
// labelled from the file's first object, and reads a file's objects when its line is first
// selected. Objects are dragged from here into a profile tree or the group editor (as copies;
// a trunked system dropped onto a bank keeps the one site the operator picks).
//
// A directory watcher follows the folder: a 100 ms timer turns its notices into added,
// removed and refreshed lines, except while a drag runs (they wait until the drop).
#pragma once

#include "profile_editor/object_tree_view.h"
#include "shell/directory_watcher.h"

#include <map>
#include <string>

class System;

class CFileTreeView : public CObjectTreeView {
    DECLARE_DYNCREATE(CFileTreeView)
public:
    CFileTreeView();
    ~CFileTreeView() override;

    void RebuildTree() override;
    // A copy of the dragged object; a trunked system bound for a bank keeps one chosen site.
    Object* ResolveDropObject(int targetTypeCode, Object* dragged) override;
    // The pane takes no drops.
    int DropObject(Object* target, Object* dropped) override;
    BOOL CanAcceptDrop(Object* dragged) override;

    // `name` is a path relative to the documents folder, as listed or as the watcher tells.
    virtual void RemoveFileItem(const CString& name);
    // Reads the file's objects into the tree in place of its entry; the new item, or null
    // when the file holds none (the entry stays).
    virtual HTREEITEM LoadFileObjects(const CString& name, HTREEITEM item);
    // The file's entry under the root after `after`; null when the file is not one to list.
    virtual HTREEITEM AddFileItem(const CString& name, HTREEITEM after);
    // Lets the operator keep one site of a system with several.
    virtual void PickSite(System* system);

    // Applies the folder changes the watcher queued (the timer's work).
    void ApplyFolderChanges();
    // The documents folder the pane lists and watches.
    static std::string DocumentsFolder();

    // The hosting frame sets it once the pane is in place: only then does a selection read.
    int m_frameReady = 0;
    CDirectoryWatcher m_watcher{1000};
    // Lower-case file name to its line: the file's entry, or the object item that replaced it.
    std::map<std::string, HTREEITEM> m_itemsByName;

protected:
    void OnInitialUpdate() override;
    void OnTimer(UINT_PTR id);
    void OnSelChanged(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void DeleteRoot();
    // The file name as given (names keep their case here) of each line in m_itemsByName.
    std::map<HTREEITEM, std::string> fileNames_;
};
