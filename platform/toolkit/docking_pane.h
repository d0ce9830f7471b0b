// Docking panes of a frame: windows docked at an edge of a main-window frame (QDockWidget),
// created empty and filled lazily. The first time a pane without content is about to be shown
// the manager sends the frame WM_DOCKINGPANE_NOTIFY (code DOCKINGPANE_SHOWWINDOW, lParam the
// pane), and the frame creates the content window and attaches it. Once the content is in
// place, and whenever the pane docks somewhere else, the frame hears DOCKINGPANE_ACTION with
// action kPaneActionDocked, so it can fix the pane's track size.
//
// A hidden pane is not gone: it waits as a button on a strip at the frame's left edge (the
// toolkit's auto-hide), and the button shows it again.
//
// The layout (for every pane: shown or hidden, edge, floating, size, and where a floating pane
// stands) is taken with GetLayout and saved and loaded by name in the application profile. A
// pane not shown keeps the size and place it last had on the screen, through any number of runs.
#pragma once

#include "mfc/cstr.h"
#include "mfc/geometry.h"
#include "mfc/win_defs.h"

#include <QJsonObject>
#include <QPointer>
#include <QRect>

#include <memory>
#include <vector>

class CFrameWnd;
class CWnd;
class CDockingPane;
class CDockingPaneManager;
class QDockWidget;
class QToolBar;

inline constexpr UINT WM_DOCKINGPANE_NOTIFY = 0x2AAD;
// wParam codes of WM_DOCKINGPANE_NOTIFY.
inline constexpr WPARAM DOCKINGPANE_SHOWWINDOW = 1; // lParam: the CDockingPane about to be shown
inline constexpr WPARAM DOCKINGPANE_ACTION = 4;     // lParam: a DockingPaneAction
// The pane's content was attached or the pane docked at another place.
inline constexpr int kPaneActionDocked = 13;

struct DockingPaneAction {
    int action = 0;
    CDockingPaneManager* container = nullptr;
    CDockingPane* pane = nullptr;
};

enum class DockDirection { Left, Right, Top, Bottom };

class CDockingPane {
public:
    ~CDockingPane();
    CDockingPane(const CDockingPane&) = delete;
    CDockingPane& operator=(const CDockingPane&) = delete;

    UINT GetID() const { return id_; }
    CString GetTitle() const { return title_; }
    void SetTitle(LPCSTR title);
    UINT GetIconId() const { return iconId_; }
    // The icon of that id from the resource chain (none when no module has it).
    void SetIconId(UINT iconId);
    // The program's option bits, kept as given.
    DWORD GetOptions() const { return options_; }
    void SetOptions(DWORD options) { options_ = options; }

    // The content window; null until the frame attached one.
    CWnd* GetChild() const;
    BOOL IsValid() const { return GetChild() != nullptr; }
    // Puts `content` (a window of the frame) into the pane.
    void Attach(CWnd* content);

    // Hidden (closed) panes are not shown whatever their frame does.
    BOOL IsHidden() const { return hidden_; }
    DockDirection GetDirection() const;
    BOOL IsFloating() const;
    // The limits of the pane's size while docked; (0, 0) and a very large size are no limit.
    void SetMinTrackSize(CSize size);
    void SetMaxTrackSize(CSize size);
    CSize GetMinTrackSize() const { return minTrack_; }
    CSize GetMaxTrackSize() const { return maxTrack_; }

    CDockingPaneManager* GetManager() const { return manager_; }
    QDockWidget* Dock() const { return dock_; }

private:
    friend class CDockingPaneManager;
    friend class PaneWatcher;
    CDockingPane(CDockingPaneManager* manager, UINT id);

    CDockingPaneManager* manager_;
    UINT id_;
    CString title_;
    UINT iconId_ = 0;
    DWORD options_ = 0;
    BOOL hidden_ = FALSE;
    HWND content_ = 0;
    CSize minTrack_{0, 0};
    CSize maxTrack_{0, 0};
    // Where the pane stood and its size when it was last laid out on the screen (or as a
    // layout restored it): what a layout keeps of a pane that is not shown, whose dock has no
    // place worth measuring.
    QRect place_;
    QPointer<QDockWidget> dock_;
};

// A saved or taken arrangement of the panes.
class CDockingPaneLayout {
public:
    // FALSE when nothing readable is saved under `name` (the layout is then empty).
    BOOL Load(LPCSTR name);
    BOOL Save(LPCSTR name) const;
    BOOL IsEmpty() const { return state_.isEmpty(); }

private:
    friend class CDockingPaneManager;
    QJsonObject state_;
};

class CDockingPaneManager {
public:
    CDockingPaneManager();
    ~CDockingPaneManager();
    CDockingPaneManager(const CDockingPaneManager&) = delete;
    CDockingPaneManager& operator=(const CDockingPaneManager&) = delete;

    // Binds the manager to a main-window frame; FALSE when the frame cannot dock panes.
    BOOL InstallDockingPanes(CFrameWnd* site, BOOL clipChildren = TRUE);
    CFrameWnd* GetSite() const;
    // The look of the panes and floating frames; one look serves every number.
    void SetTheme(int theme) { theme_ = theme; }
    int GetTheme() const { return theme_; }
    void SetThemedFloatingFrames(BOOL themed) { themedFloatingFrames_ = themed; }

    // A new empty pane docked at `direction` (`rect` gives its size), shown when the frame
    // is; null when the id is taken or no frame is installed. `neighbour` is accepted for a
    // pane docked beside another and ignored: panes at one edge share it.
    CDockingPane* CreatePane(UINT id, const RECT& rect, DockDirection direction,
                             CDockingPane* neighbour = nullptr);
    CDockingPane* FindPane(UINT id) const;
    std::vector<CDockingPane*> GetPaneList() const;
    // Shows the pane, asking the frame for its content first when it has none.
    void ShowPane(CDockingPane* pane);
    void ShowPane(UINT id) { ShowPane(FindPane(id)); }
    void HidePane(CDockingPane* pane);
    void HidePane(UINT id) { HidePane(FindPane(id)); }
    // Destroys the pane and its content window.
    void DestroyPane(CDockingPane* pane);
    void DockPane(CDockingPane* pane, DockDirection direction);

    void RecalcFrameLayout(CDockingPane* pane, BOOL delay = FALSE);
    // The strip of buttons of the panes hidden at `edge`, where each waits at the edge it is
    // docked on (null before a pane was first hidden there).
    QToolBar* GetHiddenStrip(DockDirection edge = DockDirection::Left) const;
    void RedrawPanes();

    void GetLayout(CDockingPaneLayout* layout) const;
    // Applies a layout to the panes that exist (others in it are ignored).
    void SetLayout(const CDockingPaneLayout* layout);

private:
    friend class CDockingPane;
    friend class PaneWatcher;
    void NotifyShow(CDockingPane* pane);
    void NotifyDocked(CDockingPane* pane);
    void ApplyTrackSize(CDockingPane* pane);
    void ApplyOwnTrackSize(CDockingPane* pane);
    // Lets docked panes give way where their track sizes would push the frame off the screen.
    void FitPanesToScreen();
    void RefreshHiddenStrip();
    // Shows a floating pane once its frame is shown, in front of it.
    void ShowWithSite(CDockingPane* pane);

    HWND site_ = 0;
    int theme_ = 0;
    BOOL themedFloatingFrames_ = FALSE;
    std::vector<std::unique_ptr<CDockingPane>> panes_;
    // Set while the frame is asked for a pane's content, so a show from inside does not ask again.
    CDockingPane* creating_ = nullptr;
    // The buttons of the hidden panes; away while none is hidden.
    QPointer<QToolBar> hiddenStrips_[4]; // by DockDirection
};
