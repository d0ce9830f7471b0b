#include "testing/ui/template_lint.h"

#include "mfc/dialog.h"
#include "mfc/resources.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <map>
#include <sstream>

namespace {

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
        const QSize contents(metrics.horizontalAdvance(text), metrics.height());
        if (qobject_cast<QPushButton*>(button)) {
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
    std::vector<std::string> problems;
    DialogTemplate shown = dialog;
    shown.style &= ~(WS_CHILD | WS_VISIBLE);
    shown.style |= WS_POPUP;
    CDialog host;
    if (!host.CreateIndirect(&shown)) return {"the template cannot be built"};
    // Widgets lay themselves out (and statics elide) once shown.
    host.ShowWindow(SW_SHOWNA);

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
        if (MayOverlap(controls[i])) continue;
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            QWidget* other = controls[j]->GetWidget();
            if (other && !MayOverlap(controls[j]) && box.intersects(other->geometry()))
                problems.push_back(Name(controls[i]) + " overlaps " + Name(controls[j]));
        }
    }
    host.DestroyWindow();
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
