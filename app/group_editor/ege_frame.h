// CEGEFrame: the group editor, the window of one group file. The left column holds the group's
// settings form above its tree; the right a tab container with the radio database browser
// ("RR Database"), the documents folder ("Files") and one tab with the grid of the object the
// tree selects. The frame keeps that layout in the profile, offers the tool bar buttons that
// fit the object shown, moves the group between the PC and a radio and changes the group's
// radio type.
#pragma once

#include "profile_editor/object_editor_frame.h"
#include "toolkit/splitter_wnd.h"

class CEGEObjectView;
class CEGESettingsView;
class CEGETreeView;
class CFileTreeView;
class CGroupDoc;
class CMultiDocTemplate;
class CXTPToolBar;
class Group;
class Object;

inline constexpr UINT IDR_GROUP_EDITOR = 30136;
inline constexpr UINT IDR_GROUP_TREE_MENU = 29298; // the object trees' context menu
inline constexpr UINT IDD_GROUP_SETTINGS = 30139;

inline constexpr UINT ID_GROUP_RADIO_TO_PC = 27119;
inline constexpr UINT ID_GROUP_PC_TO_RADIO = 27118;
inline constexpr UINT ID_GROUP_FIXED_ARCHITECTURE = 27161;
inline constexpr UINT ID_GROUP_GLOBAL_SETTINGS = 27139;
inline constexpr UINT ID_GROUP_CHANGE_RADIO_TYPE = 27181;
inline constexpr UINT ID_GROUP_RESET_STATISTICS = 27156;
inline constexpr UINT ID_GROUP_DELETE = 28990;
inline constexpr UINT ID_GROUP_BANK_BEFORE = 27153;
inline constexpr UINT ID_GROUP_BANK_AFTER = 27154;
inline constexpr UINT ID_GROUP_USER_BEFORE = 28731;
inline constexpr UINT ID_GROUP_USER_AFTER = 28732;
inline constexpr UINT ID_GROUP_CHANNEL_BEFORE = 27138;
inline constexpr UINT ID_GROUP_CHANNEL_AFTER = 27137;
inline constexpr UINT ID_GROUP_RANGE_BEFORE = 28733;
inline constexpr UINT ID_GROUP_RANGE_AFTER = 28734;
inline constexpr UINT ID_GROUP_SORT_BY_FREQUENCY = 27146;
inline constexpr UINT ID_GROUP_SORT_BY_NAME = 27145;
inline constexpr UINT ID_GROUP_REMOVE_EMPTY_CHANNELS = 28738;
inline constexpr UINT ID_GROUP_REMOVE_EMPTY_USERS = 28739;

// The hint the grid sends when an object's name changed.
inline constexpr LPARAM kGroupNameChangedHint = 1100;

class CEGEFrame : public CObjectEditorFrame {
    DECLARE_DYNCREATE(CEGEFrame)
public:
    CEGEFrame();
    ~CEGEFrame() override;

    // Shows the grid of `object` in the object tab (null: no tab). The group opens no tab
    // until the tree asks with `force` set.
    void ShowObject(Object* object, int force);
    // The radio fixes the group's banks and channels, or the group itself says so.
    BOOL IsFixedArchitecture() const;
    // The buttons an object of `type` adds after the base three.
    static std::vector<UINT> ButtonsFor(uint32_t type);

    CEGETreeView* m_treeView = nullptr;
    CEGEObjectView* m_objectView = nullptr;
    CEGESettingsView* m_settingsView = nullptr;
    CXTPSplitterWnd m_outerSplitter;
    CXTPSplitterWnd m_innerSplitter;
    CGroupDoc* m_document = nullptr;
    Object* m_currentObject = nullptr;
    Group* m_group = nullptr;
    int m_hfInMHz = 1;
    int m_savedTab = 0;

    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override;
    // The editor's own prompts first (the profile window gives some of its ids other texts).
    void GetMessageString(UINT id, CString& message) const override;
    CDocument* GetActiveDocument() override;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
    void OnSize(UINT type, int cx, int cy);
    void OnDestroy();
    void OnTransferRadioToPC();
    void OnTransferPCToRadio();
    void OnFixedArchitecture();
    void OnUpdateFixedArchitecture(CCmdUI* ui);
    void OnGlobalSettings();
    void OnChangeRadioType();
    void OnResetStatistics();
    void OnDeleteObject();
    void OnInsertBankBefore();
    void OnInsertBankAfter();
    void OnInsertUserBefore();
    void OnInsertUserAfter();
    void OnInsertChannelBefore();
    void OnInsertChannelAfter();
    void OnInsertRangeBefore();
    void OnInsertRangeAfter();
    void OnSortByFrequency();
    void OnSortByName();
    void OnRemoveEmptyChannels();
    void OnRemoveEmptyUsers();
    void OnUpdateStructure(CCmdUI* ui);
    DECLARE_MESSAGE_MAP()

private:
    // The document and group, taken from the tree on first use.
    void TakeDocument();
    // The grid's sheet tab while a bank is shown, kept for the next bank.
    void KeepBankTab();
    bool shownOnce_ = false;
};

// Template 30136: CPolyGroupDoc, CEGEFrame, CEGETreeView.
CMultiDocTemplate* CreateGroupEditorTemplate();
// The editor's menu, tool bar, strings, icon and settings form.
class CResourceModule;
void AddGroupEditorResources(CResourceModule& m);
