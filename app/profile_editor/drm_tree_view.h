// CDRMTreeView: the profile tree, the left pane of a DMA profile window. It shows the profile
// root, its systems, location alerts and settings nodes, the systems' sites and pools and
// what those hold; a selection makes the frame show the object. It adds and deletes objects
// (each new one named uniquely among its siblings), moves them by dragging inside the tree,
// takes systems dropped from other windows, and reads or writes one object on the scanner.
#pragma once

#include "dravik/radio.h"
#include "profile_editor/object_tree_view.h"

#include <memory>

class CDRMDoc;
class CDRMFrame;
class Root;

class CDRMTreeView : public CObjectTreeView {
    DECLARE_DYNCREATE(CDRMTreeView)
public:
    CDRMTreeView();
    ~CDRMTreeView() override;

    void RebuildTree() override;
    Object* ResolveDropObject(int targetTypeCode, Object* dragged) override;
    int DropObject(Object* target, Object* dropped) override;
    BOOL CanAcceptDrop(Object* dragged) override;

    // 0 when the object got a unique name, 1 when the operator cancelled or left it empty.
    virtual int AskObjectName(Object* object, Object* parent);
    // A null object means m_currentObject.
    virtual void DeleteObject(Object* object);

    // The popup of menu 29298 an object's context menu shows; -1 for none (a beep).
    int ContextPopupPosition(Object* object) const override;
    void TakeCurrentObject(Object* object) override;
    // The profile's radio type (0 without a profile).
    int RadioType() const;
    CDRMDoc* ProfileDocument() const;
    Root* Profile() const;

    void OnNewSite();
    void OnNewPool();
    void OnNewFrequency();
    void OnNewTalkGroup();
    void OnNewSystem();
    void OnNewPointOfInterest();
    void OnNewDangerousRoad();
    void OnNewDangerousCrossing();
    void OnDeleteCurrent();
    void OnReadObjectFromScanner();
    void OnWriteObjectToScanner();
    void OnResetStatistics();

    CDRMFrame* m_frame = nullptr;
    Object* m_currentObject = nullptr;
    std::unique_ptr<Radio> m_radio;

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;

    int OnCreate(LPCREATESTRUCT cs);
    void OnSelChanged(NMHDR* header, LRESULT* result);
    void OnSelChanging(NMHDR* header, LRESULT* result);
    void OnContextMenu(NMHDR* header, LRESULT* result);
    void OnBeginDrag(NMHDR* header, LRESULT* result);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

    BOOL HasNavigationKeys() const override { return TRUE; }
    BOOL IsSectionObject(const Object* object) const override;
    void OnInsertKey() override;
    void OnDeleteKey() override;

private:
    // Adds `made` under `parent` once it is named; deleted again when the naming is cancelled.
    void AddNamedObject(Object* made, Object* parent);
    // The nearest object of `type` from m_currentObject upwards; null when none.
    Object* NearestOfType(uint32_t type) const;
    void AddLocationAlert(uint8_t kind, uint32_t picture);
    void SelectObjectItem(Object* object);
    void ShowInFrame(Object* object, UINT command);
};
