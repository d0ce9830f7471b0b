// The super tactical display: a pane of the main frame with one cell per scannable object of
// every open radio window. The cell a radio stands on is marked and blinks; a click scans or
// locks out the cell's object, a solo or release reaches the whole radio, and the "..." button
// opens the object's menu.
#pragma once

#include "logs/super_tactical_model.h"

#include "shell/MainFrm.h"

#include "dravik/ui/window_bases.h"
#include "grid/grid.h"
#include "mfc/gdi.h"
#include "mfc/image_list.h"

#include <QDateTime>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>

class CObjectDoc;
class CRadioFrame;
class CResourceModule;
class CSuperTactical;
class Radio;
class Rig;

inline constexpr UINT IDD_SUPER_TACTICAL = 30174;
inline constexpr UINT IDC_ST_PLACEHOLDER = 29019;
inline constexpr UINT IDR_SUPER_TACTICAL_MENU = 30174;
inline constexpr UINT IDB_SUPER_TACTICAL_IMAGES = 27412;
// A network change: the display answers it and changes nothing.
inline constexpr UINT WM_ST_NET_CHANGE = 0x7E1D;

// The cell parameter: what the drawing needs of an item.
enum SuperTacticalCellBits : LONG_PTR {
    ST_CELL_LOCKED_OUT = 0x01,
    ST_CELL_PERM_LOCKED_OUT = 0x02,
    ST_CELL_GROUP = 0x04,
    ST_CELL_ACTIVE = 0x08,
    ST_CELL_EMPTY = 0x10,
    ST_CELL_RADIO = 0x20,
    ST_CELL_CLOCK = 0x40,
    ST_CELL_HIT = 0x80,
    ST_CELL_OPTION1 = 0x100,
};

// The grid's commands.
enum SuperTacticalCommand : UINT {
    ID_ST_PAUSE_RADIO = 27037,
    ID_ST_RESUME_RADIO = 27038,
    ID_ST_SCAN = 27191,
    ID_ST_SCAN_2 = 27018,
    ID_ST_LOCK_OUT = 27192,
    ID_ST_LOCK_OUT_2 = 27035,
    ID_ST_LOCK_OUT_3 = 27034,
    ID_ST_PROPERTIES = 27201,
    ID_ST_RECENT = 27193,
    ID_ST_RELEASE_ALL = 27029,
    ID_ST_OPTION2 = 28343,
    ID_ST_OPTION1 = 27531,
    ID_ST_COLOUR_FIRST = 27083, // 27083 .. 27090: colours 0 .. 7
    ID_ST_HIDDEN = 30175,
};

// One palette row: text and background, and for rows 0 to 7 a group cell's text and background.
struct SuperTacticalColours {
    COLORREF text;
    COLORREF back;
    COLORREF groupText;
    COLORREF groupBack;
};
// Row `index` (0..10) of the palette of colour mode `mode` (1 red, 2 green, other standard).
SuperTacticalColours SuperTacticalPalette(int mode, int index);
// The hint name of a system type ("Conventional", "Type 1", ... "MOTOROLA"); "" beyond the table.
const char* SuperTacticalSystemName(uint8_t type);

// The owner-drawn cell ("Super Cell"): colours, hatching, blink, the image and the button.
class CSuperTactCell : public CUGCellType {
public:
    CSuperTactCell();
    void OnDraw(CDC* dc, RECT* rect, int col, long row, CUGCell* cell, int selected, int current) override;
    BOOL OnLClicked(int col, long row, int updn, RECT* rect, POINT* point) override;
    BOOL OnDClicked(int col, long row, RECT* rect, POINT* point) override;
    BOOL OnMouseMove(int col, long row, POINT* point, UINT flags) override;
    void GetEditArea(RECT* rect) override;

    // The square button at every cell's right end: the row height after a layout.
    static inline int s_buttonWidth = 16;
    // The application's colour mode (the display scheme of the colour table): 1 the red
    // palette, 2 the green one, else the standard.
    static int ColourMode();
    // The clock cell's time (tests fix it).
    static inline std::function<QDateTime()> s_now;

    bool m_pressed = false;
    int m_pressedCol = -1;
    long m_pressedRow = -1;
    CRect m_buttonRect;
    CImageList m_images;
};

class CSuperTacticalGrid : public CGrid {
public:
    CSuperTacticalGrid();
    ~CSuperTacticalGrid() override;

    virtual void Setup(int rows, int cols);
    virtual void PlaceItems(int rows, int cols, STITEMArray& items);
    virtual void FormatCell(int row, int col, const STITEM& item);
    virtual Rig* FindRig(const std::string& title);
    virtual CRadioFrame* GetRigFrame(Rig* rig);
    virtual CObjectDoc* GetFrameDocument(CRadioFrame* frame);
    virtual void SetRadioLocks(int col, long row, BYTE state);
    // -1 failed, 0 done, 1 the radio is busy (try again).
    virtual int SetItemLock(BYTE state, int index);

    int OnCellTypeNotify(long id, int col, long row, long msg, LONG_PTR param) override;
    void OnLClicked(int col, long row, int updn, RECT* rect, POINT* point, int processed,
                    UINT flags) override;
    void OnRClicked(int col, long row, int updn, RECT* rect, POINT* point, int processed,
                    UINT flags) override;
    int OnHint(int col, long row, int section, CString* text) override;
    int OnEditStart(int col, long row, QWidget** edit) override;

    // The item of a cell; -1 when the cell has none.
    int ItemAt(int col, long row) const;
    // The menu of the selected cell's kind, with its marks; the caller shows it.
    CMenu* BuildMenu(CMenu& loaded, int index);
    // Waits between tries while the radio is busy (tests shorten it).
    static inline UINT s_retryMs = 1635;
    // How a lock command reaches the radio's engine (tests answer for it).
    std::function<uint32_t(Rig* rig, engine_command_block* command)> m_engineCommand;
    // The modal boxes of the properties and recent intercepts commands (tests answer for them).
    std::function<void(Object* object, const Radio* radio, CObjectDoc* document)> m_editObject;
    std::function<void(Object* object, const Radio* radio)> m_showIntercepts;

    int m_cellType = -1;
    CSuperTactCell m_cell;
    std::map<long, int> m_cellMap;
    CSuperTactical* m_owner = nullptr;
    Object* m_selectedObject = nullptr;
    int m_selectedIndex = -1;
    std::array<std::unique_ptr<CFont>, 4> m_fonts; // normal, rounded, group, active
    int m_blink = 0;
    int m_setUp = 0;

protected:
    void OnPauseRadio();
    void OnResumeRadio();
    void OnSetScan();
    void OnSetLockout();
    void OnReleaseAll();
    void OnEditProperties();
    void OnRecentIntercepts();
    void OnToggleOption1();
    void OnToggleOption2();
    void OnChangeColor(UINT id);
    DECLARE_MESSAGE_MAP()

private:
    CRadioFrame* SelectedFrame();
    // The selected item and its object while the object is still shown; null otherwise.
    STITEM* SelectedItem();
    void ClearSelection();
    bool DmaScanner(Rig* rig) const;
    // The DMA scan-list view's operation on `object`, which sets the object's byte `changed`:
    // its answer (0 done, 1 busy, -1 failed), 0 when the window shows no such view.
    int DmaItemOperation(CRadioFrame* frame, Object* object, BYTE op, BYTE value, uint8_t* changed);
    // Switches option 1 (site, DMA frequency) or option 2 (DMA frequency, talk group).
    void ToggleOption(bool first);
};

// The interface through which the main frame reaches the display.
class CSuperTactical : public CEnhancedFormView, public CSuperTacticalUpdates {
    DECLARE_DYNCREATE(CSuperTactical)
public:
    static constexpr UINT_PTR kApplyTimer = 1, kRebuildTimer = 2;
    static constexpr UINT kApplyMs = 333, kRebuildMs = 3000;
    static constexpr UINT kGridId = 1234;

    CSuperTactical();
    ~CSuperTactical() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnInitialUpdate() override;

    void QueueUpdate(Rig* rig, BYTE kind, const device* status, DWORD value1, DWORD value2) override;
    CSize GetPaneSize();
    // 1 when the grid was laid out again, 0 when only changed cells were refreshed.
    int RebuildItems();
    void LayoutItems();
    // The open radio windows, as the item builder takes them.
    std::vector<SuperTacticalSource> Sources();
    void OnTimer(UINT_PTR id);

    SuperTacticalModel m_model;
    CSuperTacticalGrid m_grid;
    CStatic m_placeholder;
    int m_pauseCount = 0;
    bool m_rebuilding = false;
    bool m_busy = false;
    bool m_relayoutRequested = false;
    int m_width = 0;
    int m_height = 0;
    // The form's size as designed, before the grid took over the scrolling.
    CSize m_designedSize{0, 0};

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnNetChange(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

void AddSuperTacticalResources(CResourceModule& module);
