#include "mfc/dialog_template.h"

#include "mfc/common_controls.h"
#include "mfc/controls.h"
#include "mfc/wnd_internal.h"

#include <QApplication>
#include <QFontMetrics>

#include <cstdio>
#include <map>
#include <mutex>
#include <strings.h>

const DialogControlTemplate* DialogTemplate::Find(UINT id) const {
    for (const auto& control : controls)
        if (control.id == id) return &control;
    return nullptr;
}

namespace dlg {

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

} // namespace

DialogControlTemplate Control(std::string text, UINT id, std::string className, DWORD style, int x, int y,
                              int cx, int cy, DWORD exStyle) {
    return DialogControlTemplate{
        std::move(className), std::move(text), id, style | kChild, exStyle, x, y, cx, cy};
}

DialogControlTemplate PushButton(std::string text, UINT id, int x, int y, int cx, int cy, DWORD style) {
    return Control(std::move(text), id, "Button", BS_PUSHBUTTON | WS_TABSTOP | style, x, y, cx, cy);
}

DialogControlTemplate DefPushButton(std::string text, UINT id, int x, int y, int cx, int cy, DWORD style) {
    return Control(std::move(text), id, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP | style, x, y, cx, cy);
}

DialogControlTemplate CheckBox(std::string text, UINT id, int x, int y, int cx, int cy, DWORD style) {
    return Control(std::move(text), id, "Button", BS_AUTOCHECKBOX | WS_TABSTOP | style, x, y, cx, cy);
}

DialogControlTemplate RadioButton(std::string text, UINT id, int x, int y, int cx, int cy, DWORD style) {
    return Control(std::move(text), id, "Button", BS_AUTORADIOBUTTON | style, x, y, cx, cy);
}

DialogControlTemplate GroupBox(std::string text, UINT id, int x, int y, int cx, int cy, DWORD style) {
    return Control(std::move(text), id, "Button", BS_GROUPBOX | style, x, y, cx, cy);
}

DialogControlTemplate LText(std::string text, UINT id, int x, int y, int cx, int cy, DWORD style) {
    return Control(std::move(text), id, "Static", SS_LEFT | style, x, y, cx, cy);
}

DialogControlTemplate CText(std::string text, UINT id, int x, int y, int cx, int cy, DWORD style) {
    return Control(std::move(text), id, "Static", SS_CENTER | style, x, y, cx, cy);
}

DialogControlTemplate RText(std::string text, UINT id, int x, int y, int cx, int cy, DWORD style) {
    return Control(std::move(text), id, "Static", SS_RIGHT | style, x, y, cx, cy);
}

DialogControlTemplate Icon(UINT iconId, UINT id, int x, int y, int cx, int cy, DWORD style) {
    // Built in two steps: GCC 12 warns falsely about "#" + std::to_string(...).
    std::string name(1, '#');
    name.append(std::to_string(iconId));
    return Control(std::move(name), id, "Static", SS_ICON | style, x, y, cx, cy);
}

DialogControlTemplate EditText(UINT id, int x, int y, int cx, int cy, DWORD style) {
    return Control("", id, "Edit", ES_LEFT | WS_BORDER | WS_TABSTOP | style, x, y, cx, cy);
}

DialogControlTemplate ComboBox(UINT id, int x, int y, int cx, int cy, DWORD style) {
    return Control("", id, "ComboBox", WS_TABSTOP | style, x, y, cx, cy);
}

DialogControlTemplate ListBox(UINT id, int x, int y, int cx, int cy, DWORD style) {
    return Control("", id, "ListBox", WS_BORDER | WS_TABSTOP | style, x, y, cx, cy);
}

DialogControlTemplate Hidden(DialogControlTemplate control) {
    control.style &= ~WS_VISIBLE;
    return control;
}

} // namespace dlg

CRect MapDialogUnits(int x, int y, int cx, int cy) {
    // Windows' base units: the average width of the letters (in quarters) and the height of
    // the dialog font (in eighths).
    int baseX = 6, baseY = 13;
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        const QFontMetrics metrics(QApplication::font());
        const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        baseX = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
        baseY = metrics.height();
    }
    const int left = x * baseX / 4, top = y * baseY / 8;
    return CRect(left, top, left + cx * baseX / 4, top + cy * baseY / 8);
}

namespace {

struct ControlClasses {
    std::mutex mutex;
    std::map<std::string, ControlFactory> factories; // by lower-case name
};

ControlClasses& Classes() {
    static auto* classes = new ControlClasses;
    return *classes;
}

std::string Lower(const char* text) {
    std::string lower(text ? text : "");
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

struct BuiltIn {
    const char* className;
    CWnd* (*make)();
};

template <class T> CWnd* Make() {
    return new T;
}

constexpr BuiltIn kBuiltIns[] = {
    {"Button", &Make<CButton>},
    {"Edit", &Make<CEdit>},
    {"Static", &Make<CStatic>},
    {"ComboBox", &Make<CComboBox>},
    {"ListBox", &Make<CListBox>},
    {"SysListView32", &Make<CListCtrl>},
    {"SysTreeView32", &Make<CTreeCtrl>},
    {"msctls_updown32", &Make<CSpinButtonCtrl>},
    {"msctls_trackbar32", &Make<CSliderCtrl>},
    {"msctls_progress32", &Make<CProgressCtrl>},
    {"SysTabControl32", &Make<CTabCtrl>},
};

} // namespace

void AfxRegisterControlClass(const char* className, ControlFactory factory) {
    auto& classes = Classes();
    std::lock_guard lock(classes.mutex);
    classes.factories[Lower(className)] = std::move(factory);
}

void AfxUnregisterControlClass(const char* className) {
    auto& classes = Classes();
    std::lock_guard lock(classes.mutex);
    classes.factories.erase(Lower(className));
}

CWnd* AfxCreateControlObject(const char* className) {
    for (const auto& builtIn : kBuiltIns)
        if (className && strcasecmp(className, builtIn.className) == 0) return builtIn.make();
    ControlFactory factory;
    {
        auto& classes = Classes();
        std::lock_guard lock(classes.mutex);
        auto found = classes.factories.find(Lower(className));
        if (found != classes.factories.end()) factory = found->second;
    }
    CWnd* wnd = factory ? factory() : nullptr;
    return wnd ? wnd : new CWnd;
}

BOOL AfxBuildDialogControls(CWnd* parent, const DialogTemplate& dialog) {
    if (!parent || !parent->m_hWnd) return FALSE;
    for (const DialogControlTemplate& control : dialog.controls) {
        CWnd* wnd = AfxCreateControlObject(control.className.c_str());
        const CRect place = MapDialogUnits(control.x, control.y, control.cx, control.cy);
        if (!wnd->CreateEx(control.exStyle, control.className.c_str(), control.text.c_str(),
                           control.style | WS_CHILD, place, parent, control.id)) {
            std::fprintf(stderr, "veltrim: control %u (%s) of dialog \"%s\" could not be created\n",
                         control.id, control.className.c_str(), dialog.caption.c_str());
            delete wnd;
            return FALSE;
        }
        // Nobody owns the object until code binds the control (DDX_Control, SubclassDlgItem):
        // it goes with its window.
        WndAccess::SetAutoDelete(wnd, true);
    }
    return TRUE;
}
