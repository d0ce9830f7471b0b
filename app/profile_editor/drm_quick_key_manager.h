// CDRMQuickKeyManager: the "Quick Keys" tab of a DMA profile window. A tree of the quick key
// sets and the systems assigned to each, the systems without a quick key in a list, and the
// commands that assign a system to the selected set, take it off, rename a set and jump to a
// system in the profile tree. The set names live in the profile's quick key names node.
#pragma once

#include "dravik/ui/color_combo_box.h"
#include "dravik/ui/window_bases.h"
#include "mfc/controls.h"
#include "mfc/gdi.h"
#include "mfc/image_list.h"
#include "toolkit/button.h"
#include "toolkit/tree_list.h"

class CResourceModule;
class Root;
class System;

inline constexpr UINT IDD_DRM_QUICK_KEYS = 29308;
inline constexpr UINT IDC_QK_TREE = 29308;
inline constexpr UINT IDC_QK_ASSIGN = 29309;
inline constexpr UINT IDC_QK_SET_NUMBER = 29310;
inline constexpr UINT IDC_QK_SET_NAME = 29311;
inline constexpr UINT IDC_QK_REMOVE = 29312;
inline constexpr UINT IDC_QK_UNASSIGNED = 29313;
inline constexpr UINT IDC_QK_SYSTEM = 29314;
inline constexpr UINT IDC_QK_KIND = 29315;
inline constexpr UINT IDC_QK_GO_TO = 29316;
inline constexpr UINT IDC_QK_RENAME = 29317;

// The quick key set names record: set n's name (64 characters and a NUL) at 4 + 65 n.
inline constexpr uint32_t kQuickKeyNamesSize = 6760;
inline constexpr uint32_t kQuickKeyNameOffset = 4;
inline constexpr uint32_t kQuickKeyNameSlot = 65;
inline constexpr uint32_t kQuickKeySets = 100;

class CDRMQuickKeyManager : public CEnhancedFormView {
    DECLARE_DYNCREATE(CDRMQuickKeyManager)
public:
    CDRMQuickKeyManager();
    ~CDRMQuickKeyManager() override;

    virtual void LayoutTree();
    virtual void RefreshTree();

    void OnAssignSystem();
    void OnRemoveSystem();
    void OnGoToSystem();
    void OnRenameSet();

    // The name of set n as the record holds it.
    CString SetName(unsigned set) const;

    CFont m_boldFont;
    HTREEITEM m_setItems[kQuickKeySets] = {};
    HTREEITEM m_selectedItem = nullptr;
    CImageList m_images;
    uint8_t* m_setNames = nullptr;
    System* m_selectedSystem = nullptr;
    unsigned m_selectedSet = 0;
    unsigned m_setCount = kQuickKeySets;
    CEdit m_setNameEdit;
    CStatic m_systemLabel;
    CStatic m_kindLabel;
    CXTPButton m_removeButton;
    CXTPButton m_goToButton;
    CXTPTreeCtrl m_tree;
    CColorComboBox m_unassignedCombo;
    CStatic m_setNumber;
    CFont m_largeFont;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnInitialUpdate() override;
    void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) override;
    void OnTreeSelChanged(NMHDR* header, LRESULT* result);
    void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    Root* Profile() const;
    bool boldFont_ = false;
};

// Form 29308.
void AddQuickKeyManagerResources(CResourceModule& module);
