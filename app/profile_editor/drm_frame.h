// CDRMFrame: the window of one DMA scanner profile. A splitter holds the profile tree on the
// left and a tab container on the right with four fixed tabs ("Systems", "RR Database",
// "Quick Keys", "Files") and one object tab that shows whatever the tree selects, with the
// view that suits its kind (ShowObject). The frame owns the commands on the whole profile:
// reading it from and writing it to the scanner, merging a group file into it and exporting
// its systems as a group file. Its tool bar "DMA Profile Tools" offers the commands that fit
// the object shown.
#pragma once

#include "profile_editor/object_editor_frame.h"

#include "dravik/blob_layouts.h"
#include "dravik/ui/object_doc.h"
#include "mfc/splitter.h"
#include "mfc/view.h"

#include <string>
#include <vector>

class Bank;
class CDRMDoc;
class CDRMQuickKeyManager;
class CDRMSystemManager;
class CDRMTreeView;
class CFileTreeView;
class CMultiDocTemplate;
class CResourceModule;
class CXTPToolBar;
class Chan;
class Freq;
class Group;
class Object;
class Radio;
class Root;
class System;
class Talk;
class User;

inline constexpr UINT IDR_DMA_PROFILE = 28993;
inline constexpr UINT ID_DRM_SYSTEM_MANAGER = 29193;
inline constexpr UINT ID_DRM_UPDATE_MANAGER = 29218;
inline constexpr UINT ID_DRM_SYSTEM_BUILDER = 29217;
inline constexpr UINT ID_DRM_QUICK_KEYS = 29308;
inline constexpr UINT ID_TRANSFER_RADIO_TO_PC = 27119;
inline constexpr UINT ID_TRANSFER_PC_TO_RADIO = 27118;
inline constexpr UINT ID_DRM_MERGE_GROUP = 29299;
inline constexpr UINT ID_DRM_EXPORT_GROUP = 29300;
inline constexpr UINT ID_DRM_RESET_STATISTICS = 27156;
inline constexpr UINT ID_DRM_DELETE_OBJECT = 28990;
inline constexpr UINT ID_DRM_NEW_SITE = 29177;
inline constexpr UINT ID_DRM_NEW_POOL = 29178;
inline constexpr UINT ID_DRM_NEW_FREQUENCY = 29179;
inline constexpr UINT ID_DRM_NEW_TALK_GROUP = 29180;
inline constexpr UINT ID_DRM_NEW_SYSTEM = 29181;
inline constexpr UINT ID_DRM_NEW_POINT_OF_INTEREST = 29183;
inline constexpr UINT ID_DRM_NEW_DANGEROUS_ROAD = 29184;
inline constexpr UINT ID_DRM_NEW_DANGEROUS_CROSSING = 29185;
inline constexpr UINT ID_DRM_READ_OBJECT = 29319;
inline constexpr UINT ID_DRM_WRITE_OBJECT = 29320;
inline constexpr UINT IDR_DRM_TREE_MENU = 29298;

// The quick key set names node and the other settings sub-kinds.
inline constexpr uint32_t kGlobalSettingsKind = 53420016;
inline constexpr uint32_t kWeatherSettingsKind = 53420017;
inline constexpr uint32_t kServiceSettingsKind = 53420018;
inline constexpr uint32_t kSearchSettingsKind = 53420019;
inline constexpr uint32_t kToneOutSettingsKind = 53420020;
// The pictures of a trunked system made by a merge and of the locked-out talk groups pool.
inline constexpr uint32_t kMergedTrunkedPicture = 50;
inline constexpr uint32_t kLockedOutPoolPicture = 24;
// Hints of the profile's views: a name changed; a label changed.
inline constexpr LPARAM kNameChangedHint = 1100;
inline constexpr LPARAM kLabelChangedHint = 1412;
inline constexpr LPARAM SETTINGS_CHANGED_HINT = 1414;

// The profile window's document: a new one is made for the radio type the New command chose.
class CDRMProfileDoc : public CDRMDoc {
    DECLARE_DYNCREATE(CDRMProfileDoc)
public:
    BOOL OnNewDocument() override;
};

// The disabled view of the object tab for a kind without a view of its own; `m_note` says
// why nothing is shown or where the thing is edited.
class CDRMPlaceholderView : public CView {
    DECLARE_DYNCREATE(CDRMPlaceholderView)
public:
    std::string m_note;

protected:
    void OnDraw(CDC* dc) override;
};

class CDRMFrame : public CObjectEditorFrame {
    DECLARE_DYNCREATE(CDRMFrame)
public:
    CDRMFrame();
    ~CDRMFrame() override;

    // Shows `object` in the object tab (null: the placeholder); for the profile root
    // `command` chooses a fixed tab instead (29217, 29308, else "Systems").
    void ShowObject(Object* object, UINT command);
    // The view class ShowObject gives `object` of a profile of `radioType`, with the tab's
    // caption, and the buttons it appends after the base four; null for the profile root.
    struct ObjectChoice {
        const CRuntimeClass* viewClass = nullptr;
        std::string caption;
        std::vector<UINT> buttons;
        bool clearsCurrent = false; // a settings node without a view of its own
        std::string note;           // what the placeholder says
    };
    static ObjectChoice ChooseView(Object* object, int radioType);

    // Merges the group file at `path` into the profile; non-zero when it added a system.
    int MergeGroupFile(const std::string& path);
    int MergeGroup(Group* group, Root* root);
    int ConvertBankToSystem(Bank* bank, System* system, int trunked);
    static void ConvertChannelToFreq(Object* channel, Freq* freq);
    static void ConvertIdToTalk(User* user, Talk* talk);
    // Writes the profile's systems as a group of `radio` to `path`; the banks and channels made.
    struct ExportCount {
        unsigned banks = 0;
        unsigned channels = 0;
        bool written = false; // false: the file could not be written (the reason was shown)
    };
    ExportCount ExportGroupFile(const Radio& radio, const std::string& path);

    CDRMDoc* ProfileDocument() const;
    int RadioType() const;

    CDRMSystemManager* m_systemsView = nullptr;
    CDRMQuickKeyManager* m_quickKeysView = nullptr;
    CDRMTreeView* m_treeView = nullptr;
    CWnd* m_objectView = nullptr;
    CSplitterWnd m_splitter;
    Object* m_shownObject = nullptr;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
    void OnDestroy();
    void OnSize(UINT type, int cx, int cy);
    void OnTransferRadioToPC();
    void OnTransferPCToRadio();
    void OnMergeGroupFile();
    void OnExportGroupFile();
    void OnDeleteObject();
    void OnResetStatistics();
    void OnNewSite();
    void OnNewPool();
    void OnNewFrequency();
    void OnNewTalkGroup();
    void OnNewSystem();
    void OnNewPointOfInterest();
    void OnNewDangerousRoad();
    void OnNewDangerousCrossing();
    DECLARE_MESSAGE_MAP()

private:
    void RebuildProfileTree();
    void RefreshProfileLists();
};

// The settings views the window's object tab finds by name, for the class check.
std::vector<std::string> DRMSettingsViewClassNames();
// Template 28993: the profile document, CDRMFrame, CDRMTreeView.
CMultiDocTemplate* CreateDRMTemplate();
// The window's menu, tool bar, strings and icon, and the tree's context menu.
void AddDRMFrameResources(CResourceModule& module);
