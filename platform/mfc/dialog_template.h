// Dialog templates declared in code: a caption, a size and a list of controls (window class,
// text, id, style, place), with places in dialog units as in resource scripts. Dialogs and
// form views build their controls from them; a control the template does not list is absent.
//
//   DialogTemplate special{"Special Radio Settings", 0, 0, 240, 180};
//   special.Add(dlg::LText("Minimum lockup time (msec):", IDC_STATIC, 7, 30, 150, 8, SS_RIGHT))
//          .Add(dlg::EditText(10044, 160, 28, 40, 12, ES_NUMBER))
//          .Add(dlg::DefPushButton("Ok", IDOK, 40, 160, 50, 14))
//          .Add(dlg::PushButton("Cancel", IDCANCEL, 100, 160, 50, 14));
//
// Controls of other kinds (instrument controls, grids) name their window class; a library
// registers a factory for it with AfxRegisterControlClass.
#pragma once

#include "mfc/geometry.h"
#include "win/dialogs.h"

#include <functional>
#include <string>
#include <vector>

class CWnd;

struct DialogControlTemplate {
    std::string className; // "Button", "Edit", "Static", "ComboBox", "ListBox", "SysListView32", ...
    std::string text;
    UINT id = 0;
    DWORD style = 0; // as created: include WS_CHILD | WS_VISIBLE
    DWORD exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0; // dialog units
};

struct DialogTemplate {
    std::string caption;
    int x = 0, y = 0, cx = 0, cy = 0; // dialog units
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    std::vector<DialogControlTemplate> controls;

    DialogTemplate() = default;
    DialogTemplate(std::string caption, int x, int y, int cx, int cy,
                   DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME)
        : caption(std::move(caption)), x(x), y(y), cx(cx), cy(cy), style(style) {}

    DialogTemplate& Add(DialogControlTemplate control) {
        controls.push_back(std::move(control));
        return *this;
    }
    const DialogControlTemplate* Find(UINT id) const;
};

// Statements in the manner of a resource script. Each adds WS_CHILD | WS_VISIBLE (and the
// statement's usual styles) to `style`.
namespace dlg {

DialogControlTemplate Control(std::string text, UINT id, std::string className, DWORD style, int x, int y,
                              int cx, int cy, DWORD exStyle = 0);
DialogControlTemplate PushButton(std::string text, UINT id, int x, int y, int cx, int cy, DWORD style = 0);
DialogControlTemplate DefPushButton(std::string text, UINT id, int x, int y, int cx, int cy, DWORD style = 0);
DialogControlTemplate CheckBox(std::string text, UINT id, int x, int y, int cx, int cy,
                               DWORD style = 0); // automatic
DialogControlTemplate RadioButton(std::string text, UINT id, int x, int y, int cx, int cy,
                                  DWORD style = 0); // automatic
DialogControlTemplate GroupBox(std::string text, UINT id, int x, int y, int cx, int cy, DWORD style = 0);
DialogControlTemplate LText(std::string text, UINT id, int x, int y, int cx, int cy, DWORD style = 0);
DialogControlTemplate CText(std::string text, UINT id, int x, int y, int cx, int cy, DWORD style = 0);
DialogControlTemplate RText(std::string text, UINT id, int x, int y, int cx, int cy, DWORD style = 0);
DialogControlTemplate Icon(UINT iconId, UINT id, int x, int y, int cx = 21, int cy = 20, DWORD style = 0);
DialogControlTemplate EditText(UINT id, int x, int y, int cx, int cy, DWORD style = ES_AUTOHSCROLL);
DialogControlTemplate ComboBox(UINT id, int x, int y, int cx, int cy, DWORD style = CBS_DROPDOWNLIST);
DialogControlTemplate ListBox(UINT id, int x, int y, int cx, int cy, DWORD style = LBS_NOTIFY);
// The same control, created hidden.
DialogControlTemplate Hidden(DialogControlTemplate control);

} // namespace dlg

// Dialog units to pixels for the application's dialog font.
CRect MapDialogUnits(int x, int y, int cx, int cy);

// Window classes of controls that other libraries provide: a dialog template naming the class
// gets an object from the factory (the object's Create makes the widget).
using ControlFactory = std::function<CWnd*()>;
void AfxRegisterControlClass(const char* className, ControlFactory factory);
void AfxUnregisterControlClass(const char* className);
// A new, window-less object for a control of that class: the built-in controls by their
// Windows class names (case ignored), then the registered ones, else a plain CWnd.
CWnd* AfxCreateControlObject(const char* className);

// Creates the template's controls as children of `parent` (objects that delete themselves with
// their windows). Answers FALSE when a control could not be created.
BOOL AfxBuildDialogControls(CWnd* parent, const DialogTemplate& dialog);
