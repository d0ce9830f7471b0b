// Resources in code and the resource chain. Each library registers one module of resources
// (strings, menus, accelerators, dialog templates, icons, bitmaps, tool bars); a lookup searches
// the current module first (the application's), then every module in the order it joined.
// So the program's resources come first, and Engine's and Halvex's serve the ids only they have.
//
//   static void FillEngineResources(CResourceModule& m) {
//       m.AddString(10, "The selected radio does not support the function you have attempted.");
//       m.AddDialog(1634, SpecialRadioSettingsTemplate());
//   }
//   static ResourceModuleRegistration engineResources("Engine", &FillEngineResources);
#pragma once

#include "mfc/cstr.h"
#include "mfc/dialog_template.h"
#include "mfc/gdi.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <map>
#include <memory>
#include <string>
#include <vector>

// Menu item flags.
inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_SEPARATOR = 0x0800;

struct MenuItemResource {
    std::string text; // "&Open Any File...\tCtrl+O"
    UINT id = 0;
    UINT flags = 0; // MF_CHECKED, MF_GRAYED, MF_SEPARATOR; MF_POPUP when it has items
    std::vector<MenuItemResource> items;
};

struct MenuResource {
    std::vector<MenuItemResource> items; // the menu bar's entries, usually popups
};

namespace menu {
MenuItemResource Popup(std::string text, std::vector<MenuItemResource> items);
MenuItemResource Item(std::string text, UINT id, UINT flags = 0);
MenuItemResource Separator();
} // namespace menu

// Accelerators in the manner of a resource script: a virtual key with modifiers.
inline constexpr BYTE FVIRTKEY = 0x01;
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;
struct ACCEL {
    BYTE fVirt; // FVIRTKEY | FSHIFT | FCONTROL | FALT
    WORD key;   // virtual key ('O', VK_F5, ...)
    WORD cmd;
};

struct ToolBarResource {
    UINT bitmapId = 0; // the strip of button images, one per command in order
    int buttonWidth = 16;
    int buttonHeight = 15;
    std::vector<UINT> buttons; // command ids; 0 is a separator
};

// An id that the chain holds with different pictures: a lookup finds only one of them, so the
// windows of the others show a stranger's picture.
struct PictureClash {
    const char* kind; // "icon", "bitmap", "cursor"
    UINT id;
    std::vector<std::string> registrants; // who added it (see SetRegistrant), in chain order
};
// Every such id along the chain. Pictures are compared as drawn (an image, a file and an icon
// of the same pixels are one picture), which for files and icons needs the GUI application.
std::vector<PictureClash> AfxPictureClashes();

class CResourceModule {
public:
    explicit CResourceModule(std::string name);
    CResourceModule(const CResourceModule&) = delete;
    CResourceModule& operator=(const CResourceModule&) = delete;

    const std::string& Name() const { return name_; }

    void AddString(UINT id, std::string text);
    void AddMenu(UINT id, MenuResource menu);
    void AddAccelerators(UINT id, std::vector<ACCEL> table);
    void AddDialog(UINT id, DialogTemplate dialog);
    // Pictures come drawn in code or as images, never from a file by its name: what the program
    // reads goes through the file kit (win/file_kit.h).
    void AddIcon(UINT id, const QIcon& icon);
    // From an image drawn in code; may be added during static initialisation: the icon is
    // made from it on first use, once the GUI application exists.
    void AddIcon(UINT id, const QImage& image);
    // Bitmaps may be added before the application's GUI exists (during static initialisation):
    // an image is turned into a pixmap on first use.
    void AddBitmap(UINT id, const QPixmap& bitmap);
    void AddBitmap(UINT id, const QImage& image);
    void AddToolBar(UINT id, ToolBarResource toolBar);
    // A cursor drawn in code (may be added during static initialisation: the cursor is made on
    // first use), with its hot spot.
    void AddCursor(UINT id, const QImage& image, QPoint hotSpot);

    // Names who adds the pictures (icons, bitmaps, cursors) that follow, until named again; empty
    // names the module itself. Parts of a program that share one resource module name
    // themselves while they install, so that an id two of them fill with different pictures,
    // of which only the last would be seen, can be told apart (AfxPictureClashes).
    void SetRegistrant(std::string name);

    const std::string* FindString(UINT id) const;
    const MenuResource* FindMenu(UINT id) const;
    const std::vector<ACCEL>* FindAccelerators(UINT id) const;
    const DialogTemplate* FindDialog(UINT id) const;
    // The ids of the module's dialog templates, in order.
    std::vector<UINT> DialogIds() const;
    // The icon's handle stays valid while the module is registered.
    HICON FindIcon(UINT id) const;
    const QPixmap* FindBitmap(UINT id) const;
    const ToolBarResource* FindToolBar(UINT id) const;
    // The cursor's handle stays valid while the module is registered.
    HCURSOR FindCursor(UINT id) const;

private:
    std::string name_;
    std::map<UINT, std::string> strings_;
    std::map<UINT, MenuResource> menus_;
    std::map<UINT, std::vector<ACCEL>> accelerators_;
    std::map<UINT, DialogTemplate> dialogs_;
    // Icons made from images join this map on first use.
    mutable std::map<UINT, std::unique_ptr<QIcon>> icons_;
    std::map<UINT, QImage> iconImages_;
    struct Bitmap {
        QImage image;
        mutable std::unique_ptr<QPixmap> pixmap;
    };
    std::map<UINT, Bitmap> bitmaps_;
    std::map<UINT, ToolBarResource> toolBars_;
    struct Cursor {
        QImage image;
        QPoint hotSpot;
        mutable std::unique_ptr<QCursor> cursor;
    };
    std::map<UINT, Cursor> cursors_;
    struct PictureRecord {
        const char* kind;
        UINT id;
        std::string registrant;
        QImage image;
        QIcon icon;
    };
    void Record(PictureRecord record);
    friend std::vector<PictureClash> AfxPictureClashes();
    std::string registrant_;
    std::vector<PictureRecord> pictures_;
};

// ---- The chain ----
// Joins the chain at its end; a module already there stays where it is.
void AfxAddResourceModule(CResourceModule* module);
void AfxRemoveResourceModule(CResourceModule* module);
// The module searched first (the program's own); null: the chain's order alone.
void AfxSetResourceModule(CResourceModule* module);
CResourceModule* AfxGetResourceModule();
// The search order: the current module, then the others as they joined.
std::vector<CResourceModule*> AfxResourceSearchOrder();

// Lookups along the chain. A string that no module has loads as empty (FALSE).
BOOL AfxLoadString(UINT id, CString& text);
CString AfxLoadString(UINT id);
const MenuResource* AfxFindMenu(UINT id);
const std::vector<ACCEL>* AfxFindAccelerators(UINT id);
const DialogTemplate* AfxFindDialogTemplate(UINT id);
HICON AfxLoadIcon(UINT id);
const QPixmap* AfxFindBitmap(UINT id);
const ToolBarResource* AfxFindToolBar(UINT id);
// A cursor by id: the chain's, else the standard cursor with that id (IDC_*); null if neither.
HCURSOR AfxLoadCursor(UINT id);
// The module that holds the string (or menu, icon, ...) with that id, null if none.
CResourceModule* AfxFindStringModule(UINT id);
CResourceModule* AfxFindIconModule(UINT id);

// A library's module, filled and joined to the chain while the library is loaded.
class ResourceModuleRegistration {
public:
    ResourceModuleRegistration(const char* name, void (*fill)(CResourceModule& module));
    ~ResourceModuleRegistration();
    ResourceModuleRegistration(const ResourceModuleRegistration&) = delete;
    ResourceModuleRegistration& operator=(const ResourceModuleRegistration&) = delete;
    CResourceModule& Module() { return *module_; }

private:
    std::unique_ptr<CResourceModule> module_;
};
