#include "mfc/precompiled.h"

#include "mfc/dialog_template.h"

#include "mfc/appearance.h"
#include "mfc/common_controls.h"
#include "mfc/controls.h"
#include "mfc/date_time_ctrl.h"
#include "mfc/wnd_internal.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cmath>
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

DialogControlTemplate Styled(DialogControlTemplate control, DWORD style) {
    control.style |= style;
    return control;
}

FormItem Field(std::string label, DialogControlTemplate field) {
    return FormItem(DialogLayoutItem::kField, {LText(std::move(label), IDC_STATIC), std::move(field)});
}

FormItem Field(std::string label, DialogControlTemplate field, std::vector<DialogControlTemplate> beside) {
    FormItem item = Field(std::move(label), std::move(field));
    for (DialogControlTemplate& control : beside)
        item.controls.push_back(std::move(control));
    return item;
}

FormItem Line(std::vector<DialogControlTemplate> controls) {
    return FormItem(DialogLayoutItem::kLine, std::move(controls));
}

FormItem Group(std::string caption, std::vector<FormItem> items, UINT id) {
    return FormItem(DialogLayoutItem::kGroup, {GroupBox(std::move(caption), id)}, std::move(items));
}

FormItem Buttons(std::vector<DialogControlTemplate> buttons) {
    return FormItem(DialogLayoutItem::kButtons, std::move(buttons));
}

namespace {

void Flatten(std::vector<FormItem>& items, DialogTemplate& dialog, std::vector<DialogLayoutItem>& layout) {
    for (FormItem& item : items) {
        DialogLayoutItem placed;
        placed.kind = item.kind;
        for (DialogControlTemplate& control : item.controls) {
            placed.controls.push_back(int(dialog.controls.size()));
            dialog.controls.push_back(std::move(control));
        }
        Flatten(item.items, dialog, placed.items);
        layout.push_back(std::move(placed));
    }
}

} // namespace

DialogTemplate Form(std::string caption, std::vector<FormItem> items, DWORD style) {
    DialogTemplate dialog(std::move(caption), 0, 0, 0, 0, style);
    Flatten(items, dialog, dialog.layout);
    return dialog;
}

} // namespace dlg

CRect MapDialogUnits(int x, int y, int cx, int cy) {
    // Each edge is mapped and rounded on its own (as MulDiv does), so neighbouring controls
    // that share an edge in dialog units share it in pixels too.
    const QSizeF base = AfxDialogBaseUnits();
    auto across = [&](int units) { return int(std::lround(units * base.width() / 4)); };
    auto down = [&](int units) { return int(std::lround(units * base.height() / 8)); };
    return CRect(across(x), down(y), across(x + cx), down(y + cy));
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
    {"SysDateTimePick32", &Make<CDateTimeCtrl>},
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

namespace {

// Dialog units to pixels, across and down.
int Across(int units) {
    return int(std::lround(units * AfxDialogBaseUnits().width() / 4));
}
int Down(int units) {
    return int(std::lround(units * AfxDialogBaseUnits().height() / 8));
}

// A form's notes wrap at this width (dialog units) unless the template gives one.
constexpr int kFormNoteWidth = 250;

// A form's field label has no id of its own for code to reach, so it follows its field: hidden
// and shown with it, and hidden when the field is destroyed (a control the device lacks), so
// no caption stands beside an empty place.
class LabelFollowsField : public QObject {
public:
    LabelFollowsField(QWidget* field, QWidget* label) : QObject(field), label_(label) {
        field->installEventFilter(this);
        label->setVisible(!(field->testAttribute(Qt::WA_WState_ExplicitShowHide) && field->isHidden()));
        QObject::connect(field, &QObject::destroyed, label, [label] { label->hide(); });
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (label_ && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
            label_->setVisible(event->type() == QEvent::ShowToParent);
        return false;
    }

private:
    QPointer<QWidget> label_;
};

// Places a form's items in a two-column grid: labels on the left, fields on the right, every
// other item across both. A group box shares its cell with the grid of its contents, so its
// controls stay the dialog's children, as in a template with coordinates.
QGridLayout* LayOut(const std::vector<DialogLayoutItem>& items, const std::vector<QWidget*>& widgets) {
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(Across(4));
    grid->setVerticalSpacing(Down(4));
    grid->setColumnStretch(1, 1);
    int row = 0;
    for (const DialogLayoutItem& item : items) {
        auto widget = [&](std::size_t n) {
            return n < item.controls.size() ? widgets[item.controls[n]] : nullptr;
        };
        switch (item.kind) {
        case DialogLayoutItem::kControl:
            if (QWidget* only = widget(0)) {
                // A note across the form wraps rather than stretch the dialog to its length.
                if (qobject_cast<QLabel*>(only) && only->minimumWidth() == 0)
                    only->setProperty(mfc_internal::kWrapWidthProperty, Across(kFormNoteWidth));
                grid->addWidget(only, row, 0, 1, 2);
            }
            break;
        case DialogLayoutItem::kField:
            if (QWidget* label = widget(0)) grid->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
            if (item.controls.size() > 2) {
                // The field with what goes beside it (a browse button), the field taking the room.
                auto* line = new QHBoxLayout;
                line->setSpacing(Across(4));
                for (std::size_t n = 1; n < item.controls.size(); ++n) {
                    QWidget* control = widget(n);
                    if (!control) continue;
                    // A width the template gives a control beside the field is its width.
                    if (n > 1 && control->minimumWidth() > 0)
                        control->setMaximumWidth(control->minimumWidth());
                    line->addWidget(control, n == 1 ? 1 : 0);
                }
                grid->addLayout(line, row, 1);
            } else if (QWidget* field = widget(1)) {
                grid->addWidget(field, row, 1);
            }
            if (widget(0) && widget(1)) new LabelFollowsField(widget(1), widget(0));
            break;
        case DialogLayoutItem::kLine:
        case DialogLayoutItem::kButtons: {
            auto* line = new QHBoxLayout;
            line->setSpacing(Across(4));
            if (item.kind == DialogLayoutItem::kButtons) line->addStretch(1);
            for (std::size_t n = 0; n < item.controls.size(); ++n) {
                QWidget* control = widget(n);
                // Buttons keep the usual 50 by 14 units unless their text needs more.
                if (item.kind == DialogLayoutItem::kButtons) control->setMinimumSize(Across(50), Down(14));
                line->addWidget(control);
            }
            if (item.kind == DialogLayoutItem::kLine) line->addStretch(1);
            grid->addLayout(line, row, 0, 1, 2);
            break;
        }
        case DialogLayoutItem::kGroup: {
            QGridLayout* contents = LayOut(item.items, widgets);
            // Below the box's title, whatever the style makes of it: the first control must not
            // reach into the frame's top line.
            int top = Down(11);
            if (QWidget* box = widget(0)) top = std::max(top, QFontMetrics(box->font()).height() + Down(6));
            contents->setContentsMargins(Across(7), top, Across(7), Down(7));
            if (QWidget* box = widget(0)) grid->addWidget(box, row, 0, 1, 2);
            grid->addLayout(contents, row, 0, 1, 2);
            break;
        }
        }
        ++row;
    }
    return grid;
}

// A form's drop-down list is as wide as its longest entry, even one added once the dialog is up.
void FitFormControl(QWidget* widget) {
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
}

} // namespace

BOOL AfxBuildDialogControls(CWnd* parent, const DialogTemplate& dialog) {
    if (!parent || !parent->m_hWnd) return FALSE;
    std::vector<QWidget*> widgets;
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
        // A form places its controls itself; a width given in the template is the least the
        // control gets, so a text set later has the room the template meant for it.
        if (dialog.IsForm() && control.cx > 0 && wnd->GetWidget())
            wnd->GetWidget()->setMinimumWidth(Across(control.cx));
        if (dialog.IsForm()) FitFormControl(wnd->GetWidget());
        // A multi-line edit would take all the room a form has: it keeps the template's size.
        if (dialog.IsForm() && strcasecmp(control.className.c_str(), "Edit") == 0 &&
            (control.style & ES_MULTILINE) && control.cx > 0 && control.cy > 0 && wnd->GetWidget())
            wnd->GetWidget()->setFixedSize(Across(control.cx), Down(control.cy));
        widgets.push_back(wnd->GetWidget());
    }
    if (dialog.IsForm() && !widgets.empty()) {
        QWidget* container = widgets.front()->parentWidget();
        if (!container) return FALSE;
        delete container->layout();
        QGridLayout* grid = LayOut(dialog.layout, widgets);
        grid->setContentsMargins(Across(7), Down(7), Across(7), Down(7));
        grid->setRowStretch(grid->rowCount(), 1);
        container->setLayout(grid);
        grid->activate();
    }
    return TRUE;
}

CSize AfxDialogTemplateSize(const DialogTemplate& dialog, CWnd* built) {
    if (dialog.IsForm() && built) {
        for (CWnd* child : built->GetChildren())
            if (QWidget* widget = child->GetWidget();
                widget && widget->parentWidget() && widget->parentWidget()->layout()) {
                const QSize size = widget->parentWidget()->layout()->totalSizeHint();
                return CSize(size.width(), size.height());
            }
    }
    const CRect size = MapDialogUnits(dialog.x, dialog.y, dialog.cx, dialog.cy);
    return size.Size();
}
