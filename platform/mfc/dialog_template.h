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
//
// A template whose window has no coordinates is written as a form instead: labelled fields,
// lines of controls side by side, groups and a button row, placed by Qt's layouts in the
// dialog font's units. Its controls keep their ids, so GetDlgItem and DDX work as with any
// template. A control's width, when one is given, is the least it gets.
//
//   DialogTemplate port = dlg::Form("Port", {
//       dlg::Field("Port:", dlg::ComboBox(IDC_PORT)),
//       dlg::Group("Handshake", {dlg::CheckBox("RTS/CTS", IDC_RTSCTS), dlg::CheckBox("XON/XOFF",
//       IDC_XONXOFF)}), dlg::Buttons({dlg::DefPushButton("OK", IDOK), dlg::PushButton("Cancel", IDCANCEL)}),
//   });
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

// A form's placement of its controls: each item names controls by their index in the
// template's list.
struct DialogLayoutItem {
    enum Kind {
        kControl, // one control across the form's width
        kField,   // a label (control) and its field (controls[1])
        kLine,    // controls side by side
        kGroup,   // a group box (control) around `items`
        kButtons, // a row of buttons at the right
    };
    Kind kind = kControl;
    std::vector<int> controls;
    std::vector<DialogLayoutItem> items;
};

struct DialogTemplate {
    std::string caption;
    int x = 0, y = 0, cx = 0, cy = 0; // dialog units
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    std::vector<DialogControlTemplate> controls;
    std::vector<DialogLayoutItem> layout; // a form's placement; empty: the controls' coordinates

    DialogTemplate() = default;
    DialogTemplate(std::string caption, int x, int y, int cx, int cy,
                   DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME)
        : caption(std::move(caption)), x(x), y(y), cx(cx), cy(cy), style(style) {}

    DialogTemplate& Add(DialogControlTemplate control) {
        controls.push_back(std::move(control));
        return *this;
    }
    const DialogControlTemplate* Find(UINT id) const;
    bool IsForm() const { return !layout.empty(); }
};

// Statements in the manner of a resource script. Each adds WS_CHILD | WS_VISIBLE (and the
// statement's usual styles) to `style`.
namespace dlg {

DialogControlTemplate Control(std::string text, UINT id, std::string className, DWORD style, int x, int y,
                              int cx, int cy, DWORD exStyle = 0);
DialogControlTemplate PushButton(std::string text, UINT id, int x = 0, int y = 0, int cx = 0, int cy = 0,
                                 DWORD style = 0);
DialogControlTemplate DefPushButton(std::string text, UINT id, int x = 0, int y = 0, int cx = 0, int cy = 0,
                                    DWORD style = 0);
DialogControlTemplate CheckBox(std::string text, UINT id, int x = 0, int y = 0, int cx = 0, int cy = 0,
                               DWORD style = 0); // automatic
DialogControlTemplate RadioButton(std::string text, UINT id, int x = 0, int y = 0, int cx = 0, int cy = 0,
                                  DWORD style = 0); // automatic
DialogControlTemplate GroupBox(std::string text, UINT id, int x = 0, int y = 0, int cx = 0, int cy = 0,
                               DWORD style = 0);
DialogControlTemplate LText(std::string text, UINT id, int x = 0, int y = 0, int cx = 0, int cy = 0,
                            DWORD style = 0);
DialogControlTemplate CText(std::string text, UINT id, int x = 0, int y = 0, int cx = 0, int cy = 0,
                            DWORD style = 0);
DialogControlTemplate RText(std::string text, UINT id, int x = 0, int y = 0, int cx = 0, int cy = 0,
                            DWORD style = 0);
DialogControlTemplate Icon(UINT iconId, UINT id, int x, int y, int cx = 21, int cy = 20, DWORD style = 0);
DialogControlTemplate EditText(UINT id, int x = 0, int y = 0, int cx = 0, int cy = 0,
                               DWORD style = ES_AUTOHSCROLL);
DialogControlTemplate ComboBox(UINT id, int x = 0, int y = 0, int cx = 0, int cy = 0,
                               DWORD style = CBS_DROPDOWNLIST);
DialogControlTemplate ListBox(UINT id, int x = 0, int y = 0, int cx = 0, int cy = 0,
                              DWORD style = LBS_NOTIFY);
// The same control, created hidden.
DialogControlTemplate Hidden(DialogControlTemplate control);
// The same control with more style bits (a form's controls have no coordinates to pass them after).
DialogControlTemplate Styled(DialogControlTemplate control, DWORD style);

// The pieces of a form.
struct FormItem {
    DialogLayoutItem::Kind kind = DialogLayoutItem::kControl;
    std::vector<DialogControlTemplate> controls;
    std::vector<FormItem> items;
    FormItem(DialogControlTemplate control) : controls{std::move(control)} {}
    FormItem(DialogLayoutItem::Kind kind, std::vector<DialogControlTemplate> controls,
             std::vector<FormItem> items = {})
        : kind(kind), controls(std::move(controls)), items(std::move(items)) {}
};
FormItem Field(std::string label, DialogControlTemplate field);
// A field with controls beside it on its right (a "..." browse button).
FormItem Field(std::string label, DialogControlTemplate field, std::vector<DialogControlTemplate> beside);
FormItem Line(std::vector<DialogControlTemplate> controls);
FormItem Group(std::string caption, std::vector<FormItem> items, UINT id = UINT(-1));
FormItem Buttons(std::vector<DialogControlTemplate> buttons);
DialogTemplate Form(std::string caption, std::vector<FormItem> items,
                    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);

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
// their windows); a form's controls are placed by a layout on the parent's client widget.
// Answers FALSE when a control could not be created.
BOOL AfxBuildDialogControls(CWnd* parent, const DialogTemplate& dialog);
// The size of the template's window in pixels: its dialog units mapped, or for a form what its
// layout needs (built on `built` by AfxBuildDialogControls).
CSize AfxDialogTemplateSize(const DialogTemplate& dialog, CWnd* built);
