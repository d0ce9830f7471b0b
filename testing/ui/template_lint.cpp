#include "testing/ui/template_lint.h"

#include "mfc/dialog.h"
#include "mfc/resources.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>

#include <algorithm>
#include <map>
#include <sstream>

namespace {

// The most a form may lay itself out to: an 800-pixel-wide screen's width, and the height of
// a 1024 x 768 one less the desktop's panel. (A template with coordinates is as large as it
// says.)
constexpr QSize kLargestForm(800, 740);
// How far right of its field a browse button may stand.
constexpr int kBesideGap = 16;

QString WithoutMnemonic(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove('&');
    text.replace(QChar(1), QChar('&'));
    return text;
}

// What the control's text needs; an empty size when the control has no text to fit.
QSize TextNeeds(QWidget* widget) {
    const QFontMetrics metrics(widget->font());
    if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        if (group->title().isEmpty()) return {};
        return QSize(group->minimumSizeHint().width(), metrics.height());
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        const QString text = WithoutMnemonic(button->text());
        if (text.isEmpty()) return {};
        QStyleOptionButton option;
        option.initFrom(button);
        QSize contents(metrics.horizontalAdvance(text), metrics.height());
        if (qobject_cast<QPushButton*>(button)) {
            // A picture beside the caption takes its width and a gap, as the button lays them out.
            if (!button->icon().isNull()) contents.rwidth() += button->iconSize().width() + 4;
            // Without its text the style leaves out the 80-pixel minimum it gives dialog
            // buttons: what is measured is what the text needs.
            const QSize frame =
                button->style()->sizeFromContents(QStyle::CT_PushButton, &option, contents, button);
            return QSize(frame.width(), metrics.height());
        }
        const auto type = qobject_cast<QRadioButton*>(button) ? QStyle::CT_RadioButton : QStyle::CT_CheckBox;
        const QSize whole = button->style()->sizeFromContents(type, &option, contents, button);
        return QSize(whole.width(), metrics.height());
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (!label->pixmap(Qt::ReturnByValue).isNull() || label->text().isEmpty() ||
            label->frameShape() == QFrame::HLine)
            return {};
        if (label->wordWrap() && label->hasHeightForWidth())
            return QSize(label->width(), label->heightForWidth(label->width()));
        return label->sizeHint();
    }
    return {};
}

// What the longest entry of a drop-down list needs to be read whole.
int ComboNeeds(QComboBox* combo) {
    const QFontMetrics metrics(combo->font());
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(combo->itemText(i)));
    if (widest == 0) return 0;
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    return combo->style()
        ->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(widest, metrics.height()), combo)
        .width();
}

bool IsBrowseButton(QWidget* widget) {
    auto* button = qobject_cast<QPushButton*>(widget);
    return button && button->isVisible() &&
           (button->text() == QStringLiteral("...") || button->text() == QString(QChar(0x2026)));
}

// A browse button belongs on its field's line, just right of it (an edit, a list, or a static
// that shows what the button changes).
bool BesideAField(QWidget* button, const std::vector<CWnd*>& controls) {
    const QRect place = button->geometry();
    for (CWnd* control : controls) {
        QWidget* field = control->GetWidget();
        if (!field || !field->isVisible() ||
            !(qobject_cast<QLineEdit*>(field) || qobject_cast<QComboBox*>(field) ||
              qobject_cast<QLabel*>(field)))
            continue;
        const QRect at = field->geometry();
        const int gap = place.left() - at.right();
        if (gap > 0 && gap <= kBesideGap && at.center().y() >= place.top() &&
            at.center().y() <= place.bottom())
            return true;
    }
    return false;
}

// A control that reaches into a group box must lie inside the room the style keeps for its
// contents: below the title and clear of the frame's lines.
bool ClippedBy(const QRect& control, QGroupBox* group) {
    const QRect box = group->geometry();
    if (!control.intersects(box)) return false;
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    option.textAlignment = group->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QRect inside =
        group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, group);
    return !inside.translated(box.topLeft()).contains(control);
}

bool MayOverlap(CWnd* control) {
    const DWORD style = control->GetStyle();
    if (!(style & WS_VISIBLE)) return true;
    if (qobject_cast<QGroupBox*>(control->GetWidget())) return true;
    // The instrument kit's titled panel is a frame too.
    if (control->GetClassName() == CString("TiPanel")) return true;
    if (auto* label = qobject_cast<QLabel*>(control->GetWidget()))
        return label->frameShape() != QFrame::NoFrame || label->autoFillBackground();
    return false;
}

std::string Name(CWnd* control) {
    CString text;
    control->GetWindowText(text);
    std::ostringstream name;
    name << "control " << int(control->GetDlgCtrlID());
    if (!text.IsEmpty()) name << " \"" << text.c_str() << '"';
    return name.str();
}

} // namespace

std::vector<std::string> LintDialogTemplate(const DialogTemplate& dialog) {
    DialogTemplate shown = dialog;
    shown.style &= ~(WS_CHILD | WS_VISIBLE);
    shown.style |= WS_POPUP;
    CDialog host;
    if (!host.CreateIndirect(&shown)) return {"the template cannot be built"};
    // Widgets lay themselves out (and statics elide) once shown.
    host.ShowWindow(SW_SHOWNA);
    std::vector<std::string> problems = LintDialogWindow(host);
    // The title bar shows the caption beside the frame's picture and its Close button.
    if (QWidget* window = host.GetWidget(); window && !(dialog.style & WS_CHILD)) {
        const int needs = host.CaptionWidthNeeded(dialog.caption);
        if (needs > window->width()) {
            std::ostringstream problem;
            problem << "the title \"" << dialog.caption << "\" needs " << needs << " pixels, the dialog is "
                    << window->width() << " wide";
            problems.push_back(problem.str());
        }
    }
    if (dialog.IsForm() && host.GetWidget()) {
        const QSize size = host.GetWidget()->size();
        if (size.width() > kLargestForm.width() || size.height() > kLargestForm.height()) {
            std::ostringstream problem;
            problem << "the form is " << size.width() << " x " << size.height() << " pixels, more than "
                    << kLargestForm.width() << " x " << kLargestForm.height();
            problems.push_back(problem.str());
        }
    }
    // Escape is Cancel, whether or not the dialog has a Cancel button.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(host.GetWidget(), &escape);
    if (host.m_hWnd && host.IsWindowVisible()) problems.push_back("Escape does not close the dialog");
    if (host.m_hWnd) host.DestroyWindow();
    return problems;
}

std::vector<std::string> LintDialogWindow(CWnd& host) {
    std::vector<std::string> problems;
    const std::vector<CWnd*> controls = host.GetChildren();
    std::map<int, CWnd*> ids;
    for (CWnd* control : controls) {
        const int id = control->GetDlgCtrlID();
        if (id == int(IDC_STATIC) || id == 0) continue;
        if (auto [first, added] = ids.emplace(id, control); !added)
            problems.push_back(Name(control) + " has the id of " + Name(first->second));
    }
    for (std::size_t i = 0; i < controls.size(); ++i) {
        QWidget* widget = controls[i]->GetWidget();
        if (!widget) continue;
        const QRect box = widget->geometry();
        const QSize needs = TextNeeds(widget);
        if (needs.isValid() && (needs.width() > box.width() || needs.height() > box.height())) {
            std::ostringstream problem;
            problem << Name(controls[i]) << " text needs " << needs.width() << " x " << needs.height()
                    << " pixels, has " << box.width() << " x " << box.height();
            problems.push_back(problem.str());
        }
        // The control's own list, or the lists inside it (a kit combo, a property grid's values).
        QList<QComboBox*> combos = widget->findChildren<QComboBox*>();
        if (auto* combo = qobject_cast<QComboBox*>(widget)) combos.push_back(combo);
        for (QComboBox* combo : combos) {
            if (combo == widget ? !widget->isVisible() : !combo->isVisibleTo(widget)) continue;
            const int needs = ComboNeeds(combo);
            if (needs > combo->width()) {
                std::ostringstream problem;
                problem << Name(controls[i]) << " entries need " << needs << " pixels, it has "
                        << combo->width();
                problems.push_back(problem.str());
            }
        }
        if (IsBrowseButton(widget) && !BesideAField(widget, controls))
            problems.push_back(Name(controls[i]) + " is not beside the field it browses for");
        if (MayOverlap(controls[i])) continue;
        for (CWnd* group : controls)
            if (auto* frame = qobject_cast<QGroupBox*>(group->GetWidget());
                frame && frame->isVisible() && ClippedBy(box, frame))
                problems.push_back(Name(controls[i]) + " is clipped by the group box " + Name(group));
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            QWidget* other = controls[j]->GetWidget();
            if (other && !MayOverlap(controls[j]) && box.intersects(other->geometry()))
                problems.push_back(Name(controls[i]) + " overlaps " + Name(controls[j]));
        }
    }
    return problems;
}

std::vector<std::string> LintRegisteredDialogTemplates() {
    std::vector<std::string> problems;
    for (CResourceModule* module : AfxResourceSearchOrder())
        for (UINT id : module->DialogIds())
            for (const std::string& problem : LintDialogTemplate(*module->FindDialog(id)))
                problems.push_back(module->Name() + " dialog " + std::to_string(id) + ": " + problem);
    return problems;
}
