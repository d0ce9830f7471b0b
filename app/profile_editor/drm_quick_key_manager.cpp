/*
 * Shows which systems of a profile belong to which quick key set and lets the operator change
 * that. RefreshTree rebuilds the tree and the combo box from the profile, and selecting an item
 * makes OnTreeSelChanged record the set and system that the command handlers then work on. Those
 * handlers write straight into the System objects and the names record, patch the tree and combo
 * box to match, and mark the document modified. The form has to be initialised before a refresh,
 * because OnInitialUpdate creates the tree window and settles the number of sets.
 */
#include "mfc/precompiled.h"

#include "profile_editor/drm_quick_key_manager.h"

#include "profile_editor/drm_frame.h"
#include "profile_editor/drm_tree_view.h"
#include "profile_editor/object_tree_view.h"

#include "shell/Veltrim.h"

#include "dravik/device_descriptor.h"
#include "dravik/profile_objects.h"
#include "dravik/ui/object_doc.h"
#include "mfc/ddx.h"
#include "mfc/dialog_template.h"
#include "mfc/resources.h"

#include <cstring>

IMPLEMENT_DYNCREATE(CDRMQuickKeyManager, CEnhancedFormView)

BEGIN_MESSAGE_MAP(CDRMQuickKeyManager, CEnhancedFormView)
ON_NOTIFY(TVN_SELCHANGED, IDC_QK_TREE, OnTreeSelChanged)
ON_BN_CLICKED(IDC_QK_ASSIGN, OnAssignSystem)
ON_BN_CLICKED(IDC_QK_REMOVE, OnRemoveSystem)
ON_BN_CLICKED(IDC_QK_GO_TO, OnGoToSystem)
ON_BN_CLICKED(IDC_QK_RENAME, OnRenameSet)
ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {

constexpr int kTrunkedPicture = 14;
constexpr int kConventionalPicture = 20;
constexpr COLORREF kListTextColour = 0x000080;

// The tree control laid out here only reserves a place: OnInitialUpdate destroys it and puts
// m_tree in the same rectangle under the same id.
DialogTemplate QuickKeyTemplate() {
    DialogTemplate form{"", 0, 0, 350, 220};
    form.Add(dlg::Control("", IDC_QK_TREE, "SysTreeView32", WS_BORDER | WS_TABSTOP, 7, 7, 150, 206))
        .Add(dlg::GroupBox("Quick key set", IDC_STATIC, 165, 4, 178, 76))
        .Add(dlg::LText("Set:", IDC_STATIC, 172, 18, 30, 8))
        .Add(dlg::LText("0", IDC_QK_SET_NUMBER, 205, 18, 30, 8))
        .Add(dlg::EditText(IDC_QK_SET_NAME, 172, 32, 164, 16, ES_AUTOHSCROLL | WS_TABSTOP))
        .Add(dlg::PushButton("Rename Set", IDC_QK_RENAME, 276, 56, 60, 14))
        .Add(dlg::GroupBox("Selected system", IDC_STATIC, 165, 84, 178, 72))
        .Add(dlg::LText("", IDC_QK_SYSTEM, 172, 96, 164, 8))
        .Add(dlg::LText("", IDC_QK_KIND, 172, 108, 164, 8))
        .Add(dlg::PushButton("Remove", IDC_QK_REMOVE, 172, 122, 80, 28))
        .Add(dlg::PushButton("Go To", IDC_QK_GO_TO, 256, 122, 80, 28))
        .Add(dlg::GroupBox("Systems without a quick key", IDC_STATIC, 165, 160, 178, 53))
        .Add(dlg::ComboBox(IDC_QK_UNASSIGNED, 172, 173, 164, 100, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP))
        .Add(dlg::PushButton("Assign to Set", IDC_QK_ASSIGN, 276, 193, 60, 14));
    return form;
}

} // namespace

CDRMQuickKeyManager::CDRMQuickKeyManager() : CEnhancedFormView(IDD_DRM_QUICK_KEYS) {
    if (auto* app = dynamic_cast<CVeltrimApp*>(AfxGetApp())) {
        LOGFONTA font{};
        app->GetDefaultLogFont(&font);
        font.lfWeight = 700;
        // Remembers whether the font was made, so that OnInitialUpdate leaves the buttons' own
        // font alone when it was not.
        boldFont_ = m_boldFont.CreateFontIndirect(&font) != FALSE;
    }
}

CDRMQuickKeyManager::~CDRMQuickKeyManager() {
    m_images.DeleteImageList();
}

// Runs again on every UpdateData, so a control is attached only while its member has no window
// yet. The tree is missing from the table because OnInitialUpdate creates it itself.
void CDRMQuickKeyManager::DoDataExchange(CDataExchange* dx) {
    CEnhancedFormView::DoDataExchange(dx);
    const std::pair<UINT, CWnd*> controls[] = {
        {IDC_QK_SET_NAME, &m_setNameEdit}, {IDC_QK_SYSTEM, &m_systemLabel},
        {IDC_QK_KIND, &m_kindLabel},       {IDC_QK_REMOVE, &m_removeButton},
        {IDC_QK_GO_TO, &m_goToButton},     {IDC_QK_UNASSIGNED, &m_unassignedCombo},
        {IDC_QK_SET_NUMBER, &m_setNumber},
    };
    for (const auto& [id, control] : controls)
        if (GetDlgItem(int(id)) && !control->m_hWnd) DDX_Control(dx, int(id), *control);
}

Root* CDRMQuickKeyManager::Profile() const {
    auto* document = dynamic_cast<CObjectDoc*>(GetDocument());
    return document ? dynamic_cast<Root*>(document->GetRoot()) : nullptr;
}

void CDRMQuickKeyManager::OnInitialUpdate() {
    CEnhancedFormView::OnInitialUpdate();
    if (CWnd* placeholder = GetDlgItem(int(IDC_QK_TREE)); placeholder && !m_tree.m_hWnd) {
        // Read before the placeholder is destroyed, as its rectangle goes with it.
        const CRect rect = ChildRect(placeholder);
        placeholder->DestroyWindow();
        m_tree.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT |
                          TVS_SHOWSELALWAYS,
                      rect, this, IDC_QK_TREE);
    }
    LayoutTree();
    Root* root = Profile();
    if (!root) return;
    // Must be settled before RefreshTree, which both counts the set items and folds the stored
    // keys by this number. It is at most kQuickKeySets, the size of m_setItems.
    m_setCount = TypeHasTraits(root->m_radioType, MODEL_FIRST_COMMAND_SET) ? 10 : kQuickKeySets;
    const std::pair<CXTPButton*, UINT> buttons[] = {{&m_goToButton, IDC_QK_GO_TO}, {&m_removeButton, 29216}};
    for (const auto& [button, icon] : buttons) {
        if (!button->m_hWnd) continue;
        button->SetIcon(CSize(32, 32), icon);
        button->SetXButtonStyle(0x1020);
        button->SetBorderGap(12);
        button->SetTextImageRelation(xtpButtonImageBeforeText);
        if (boldFont_) button->SetFont(&m_boldFont);
    }
    // A negative height asks for a character height of 16 rather than a cell height. The font is a
    // member because the controls go on using it after this method returns.
    if (m_largeFont.CreateFont(-16, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, "Arial")) {
        if (m_setNameEdit.m_hWnd) m_setNameEdit.SetFont(&m_largeFont);
        if (m_unassignedCombo.m_hWnd) m_unassignedCombo.SetFont(&m_largeFont);
    }
    m_unassignedCombo.SetTextColor(kListTextColour);
    if (m_tree.m_hWnd && m_images.Create(IDB_OBJECT_TREE_IMAGES, 16, 1, RGB(255, 255, 255)))
        m_tree.SetImageList(&m_images, TVSIL_NORMAL);
    RefreshTree();
}

void CDRMQuickKeyManager::OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) {
    CEnhancedFormView::OnActivateView(activate, activateView, deactiveView);
    // The profile can change while another tab is in front, so the tree is built anew whenever
    // this one comes forward.
    if (activate) RefreshTree();
}

void CDRMQuickKeyManager::OnSize(UINT type, int cx, int cy) {
    CEnhancedFormView::OnSize(type, cx, cy);
    if (m_tree.m_hWnd) LayoutTree();
}

// Stretches the tree to the bottom of the form and keeps its left, top and width. The left margin
// is reused as the bottom margin: with a client height of 400 and the tree at 10, 10 the height is
// 400 - 10 - 10 + 2 = 382. Anything of 20 or less becomes 20, so a tiny window cannot give a
// negative height.
void CDRMQuickKeyManager::LayoutTree() {
    if (!m_tree.m_hWnd) return;
    CRect client;
    GetClientRect(&client);
    const CRect rect = ChildRect(&m_tree);
    const int height = client.Height() - rect.left - rect.top + 2;
    m_tree.MoveWindow(rect.left, rect.top, rect.Width(), height > 20 ? height : 20, TRUE);
}

// Gives an empty string before the first successful refresh and for a set past the record. Set 3
// is read from offset 4 + 65 * 3 = 199. At most 64 characters are taken, so a slot without a
// terminator cannot run on into the next name.
CString CDRMQuickKeyManager::SetName(unsigned set) const {
    if (!m_setNames || set >= kQuickKeySets) return "";
    const char* slot =
        reinterpret_cast<const char*>(m_setNames + kQuickKeyNameOffset + kQuickKeyNameSlot * set);
    return CString(std::string(slot, strnlen(slot, kQuickKeyNameSlot - 1)).c_str());
}

// Rebuilds everything from the profile, so it is also the way for other views to report that
// systems were added or removed. It changes nothing on screen when there is no profile, no tree
// window or no complete names record.
void CDRMQuickKeyManager::RefreshTree() {
    Root* root = Profile();
    if (!root || !m_tree.m_hWnd) return;
    DRMBlob* node = root->FetchBlob(kQuickKeyNamesKind, 255, kQuickKeyNamesSize);
    // The size check covers all later slot arithmetic: the last of 100 slots ends at 4 + 65 * 100
    // = 6504, inside the 6760 bytes.
    if (!node || node->m_data.size() < kQuickKeyNamesSize) return;
    // Points into the node's own buffer, so it holds only while that buffer is neither resized nor
    // freed. Each refresh fetches it again.
    m_setNames = node->m_data.data();
    node->m_name = "Quick Key Set Names";
    m_tree.DeleteAllItems();
    // Both would otherwise refer to the items just deleted, or to a system that has since left the
    // profile.
    m_selectedItem = nullptr;
    m_selectedSystem = nullptr;
    if (m_unassignedCombo.m_hWnd) m_unassignedCombo.ResetContent();
    for (unsigned n = 0; n < m_setCount; ++n) {
        char* slot = reinterpret_cast<char*>(m_setNames + kQuickKeyNameOffset + kQuickKeyNameSlot * n);
        // A new node is all 0xFF: no name yet.
        if (slot[0] == '\0' || static_cast<unsigned char>(slot[0]) == 0xFF) {
            std::memset(slot, 0, kQuickKeyNameSlot);
            std::strcpy(slot, "Untitled");
        }
        CString text;
        text.Format("%u - %s", n, SetName(n).GetString());
        m_setItems[n] = m_tree.InsertItem(text);
        // Item data has two meanings: a set number on the top level and a System pointer one level
        // below. OnTreeSelChanged tells them apart by whether the item has a parent.
        m_tree.SetItemData(m_setItems[n], n);
    }
    for (Object* child : root->List()) {
        auto* system = dynamic_cast<System*>(child);
        if (!system) continue;
        // 255 stands for no quick key; such a system goes into the combo box instead of the tree.
        if (system->m_quickKey == 255) {
            if (m_unassignedCombo.m_hWnd) {
                const int index = m_unassignedCombo.AddString(system->m_name.c_str());
                m_unassignedCombo.SetItemDataPtr(index, system);
            }
            continue;
        }
        // Folds a key into the sets this model has, which also keeps the index inside m_setItems.
        // With 10 sets a stored 47 appears under set 7; the stored key itself is left as it was.
        const unsigned set = system->m_quickKey % m_setCount;
        const int picture = system->m_systemKind != 0 ? kTrunkedPicture : kConventionalPicture;
        HTREEITEM item = m_tree.InsertItem(system->m_name.c_str(), picture, picture, m_setItems[set]);
        m_tree.SetItemData(item, reinterpret_cast<DWORD_PTR>(system));
        // Comes after the insertion, because an item without children cannot be expanded.
        m_tree.Expand(m_setItems[set], TVE_EXPAND);
        m_tree.SetItemBold(item, TRUE);
        m_tree.SetItemBold(m_setItems[set], TRUE);
    }
    // Selecting the first set leads to OnTreeSelChanged, which fills the name and number fields.
    m_tree.SelectItem(m_setItems[0]);
}

// Reduces the selection to a set and, perhaps, a system. An item with a parent is a system and its
// parent gives the set; a top-level item is the set itself and clears the system, so that Remove
// and Go To then do nothing.
void CDRMQuickKeyManager::OnTreeSelChanged(NMHDR* header, LRESULT* result) {
    (void)header;
    if (result) *result = 0;
    if (!m_setNames) return;
    m_selectedItem = m_tree.GetSelectedItem();
    if (!m_selectedItem) return;
    HTREEITEM parent = m_tree.GetParentItem(m_selectedItem);
    HTREEITEM setItem = parent ? parent : m_selectedItem;
    HTREEITEM systemItem = parent ? m_selectedItem : nullptr;
    m_selectedSet = unsigned(m_tree.GetItemData(setItem));
    if (m_selectedSet >= m_setCount) return;
    if (m_setNameEdit.m_hWnd) m_setNameEdit.SetWindowText(SetName(m_selectedSet));
    if (m_setNumber.m_hWnd) m_setNumber.SetWindowText(std::to_string(m_selectedSet).c_str());
    if (!systemItem) {
        m_selectedSystem = nullptr;
        if (m_systemLabel.m_hWnd) m_systemLabel.SetWindowText("");
        if (m_kindLabel.m_hWnd) m_kindLabel.SetWindowText("");
        return;
    }
    auto* system = reinterpret_cast<System*>(m_tree.GetItemData(systemItem));
    m_selectedSystem = system;
    if (system && system->Type() == OBJECT_TYPE_SYSTEM) {
        if (m_systemLabel.m_hWnd) m_systemLabel.SetWindowText(system->m_name.c_str());
        if (m_kindLabel.m_hWnd)
            m_kindLabel.SetWindowText(system->m_systemKind == 0 ? "Conv"
                                                                : SystemKindName(system->m_systemKind));
    }
}

// Works on the set recorded by OnTreeSelChanged, so the operator may have selected either the set
// or one of its systems.
void CDRMQuickKeyManager::OnAssignSystem() {
    if (!m_tree.GetSelectedItem() || !m_unassignedCombo.m_hWnd) return;
    const int chosen = m_unassignedCombo.GetCurSel();
    // GetCurSel gives a negative value when nothing is chosen in the combo box.
    if (chosen < 0 || m_selectedSet >= m_setCount) return;
    auto* system = static_cast<System*>(m_unassignedCombo.GetItemDataPtr(chosen));
    if (!system) return;
    system->m_quickKey = uint8_t(m_selectedSet);
    m_unassignedCombo.DeleteString(UINT(chosen));
    HTREEITEM setItem = m_setItems[m_selectedSet];
    const int picture = system->m_systemKind != 0 ? kTrunkedPicture : kConventionalPicture;
    HTREEITEM item = m_tree.InsertItem(system->m_name.c_str(), picture, picture, setItem);
    m_tree.SetItemData(item, reinterpret_cast<DWORD_PTR>(system));
    m_tree.Expand(setItem, TVE_EXPAND);
    m_tree.SetItemBold(item, TRUE);
    m_tree.SetItemBold(setItem, TRUE);
    if (CDocument* document = GetDocument()) document->SetModifiedFlag(TRUE);
}

// Takes the selected system off its set and offers it in the combo box again. The system and the
// parent item are fetched before DeleteItem, since deleting the selected item can move the
// selection and so change the members.
void CDRMQuickKeyManager::OnRemoveSystem() {
    if (!m_selectedSystem || !m_selectedItem) return;
    System* system = m_selectedSystem;
    system->m_quickKey = 255;
    HTREEITEM parent = m_tree.GetParentItem(m_selectedItem);
    m_tree.DeleteItem(m_selectedItem);
    m_selectedItem = nullptr;
    m_selectedSystem = nullptr;
    if (m_unassignedCombo.m_hWnd) {
        const int index = m_unassignedCombo.AddString(system->m_name.c_str());
        m_unassignedCombo.SetItemDataPtr(index, system);
    }
    if (parent) {
        m_tree.SelectItem(parent);
        // The set stays bold only while it still has a system under it.
        m_tree.SetItemBold(parent, m_tree.GetChildItem(parent) ? TRUE : FALSE);
    }
    if (CDocument* document = GetDocument()) document->SetModifiedFlag(TRUE);
}

void CDRMQuickKeyManager::OnGoToSystem() {
    if (!m_selectedSystem) return;
    auto* frame = dynamic_cast<CDRMFrame*>(GetParentFrame());
    CDRMTreeView* tree = frame ? frame->m_treeView : nullptr;
    // The stored tree handle is used only after the profile tree confirms that it shows this
    // system.
    if (tree && tree->ShowsObject(m_selectedSystem))
        tree->GetTreeCtrl().SelectItem(static_cast<HTREEITEM>(m_selectedSystem->m_treeItem));
}

void CDRMQuickKeyManager::OnRenameSet() {
    if (!m_setNames || m_selectedSet >= m_setCount || !m_setNameEdit.m_hWnd) return;
    UpdateData(TRUE);
    CString name;
    m_setNameEdit.GetWindowText(name);
    char* slot =
        reinterpret_cast<char*>(m_setNames + kQuickKeyNameOffset + kQuickKeyNameSlot * m_selectedSet);
    // Clearing the whole slot first leaves no rest of a longer old name and supplies the final
    // NUL, as at most 64 characters are copied: a name of 70 keeps its first 64.
    std::memset(slot, 0, kQuickKeyNameSlot);
    std::strncpy(slot, name.GetString(), kQuickKeyNameSlot - 1);
    CString text;
    // The label is read back from the record, so it shows the name as cut, not as typed.
    text.Format("%u - %s", m_selectedSet, SetName(m_selectedSet).GetString());
    m_tree.SetItemText(m_setItems[m_selectedSet], text);
    if (CDocument* document = GetDocument()) document->SetModifiedFlag(TRUE);
}

void AddQuickKeyManagerResources(CResourceModule& module) {
    module.AddDialog(IDD_DRM_QUICK_KEYS, QuickKeyTemplate());
}
