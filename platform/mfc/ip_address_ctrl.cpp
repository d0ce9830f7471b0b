#include "mfc/precompiled.h"

#include "mfc/ip_address_ctrl.h"

#include "mfc/dialog_template.h"
#include "mfc/wnd_internal.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>

#include <algorithm>

IMPLEMENT_DYNCREATE(CIPAddressCtrl, CWnd)

using namespace mfc_internal;

namespace {

constexpr const char* kClassName = "SysIPAddress32";

// Templates name the control by its Windows class.
[[maybe_unused]] const bool registered = [] {
    AfxRegisterControlClass(kClassName, [] { return static_cast<CWnd*>(new CIPAddressCtrl); });
    return true;
}();

} // namespace

BOOL CIPAddressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(kClassName, nullptr, style, rect, parent, id);
}

QWidget* CIPAddressCtrl::CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) {
    if (!cs.lpszClass) cs.lpszClass = kClassName;
    auto* widget = new QWidget(parentWidget);
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int field = 0; field < 4; ++field) {
        if (field > 0) layout->addWidget(new QLabel(QStringLiteral("."), widget));
        auto* edit = new QLineEdit(widget);
        edit->setObjectName(QStringLiteral("field%1").arg(field));
        edit->setAlignment(Qt::AlignCenter);
        edit->setMaxLength(3);
        // 0..255 only: a number validator would let "300" stand as unfinished input.
        static const QRegularExpression octet(
            QStringLiteral("(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])?"));
        edit->setValidator(new QRegularExpressionValidator(octet, edit));
        layout->addWidget(edit, 1);
    }
    return widget;
}

void CIPAddressCtrl::OnWidgetAttached() {
    for (int field = 0; field < 4; ++field) {
        QLineEdit* edit = Field(field);
        if (!edit) continue;
        QObject::connect(edit, &QLineEdit::textEdited, edit,
                         ForWindow(m_hWnd, [field](CWnd* wnd, const QString&) {
                             if (auto* self = dynamic_cast<CIPAddressCtrl*>(wnd)) self->FieldEdited(field);
                         }));
    }
}

QLineEdit* CIPAddressCtrl::Field(int field) const {
    QWidget* widget = GetWidget();
    if (!widget || field < 0 || field > 3) return nullptr;
    return widget->findChild<QLineEdit*>(QStringLiteral("field%1").arg(field));
}

void CIPAddressCtrl::FieldEdited(int field) {
    QLineEdit* edit = Field(field);
    if (!edit) return;
    NMIPADDRESS change;
    change.hdr.code = IPN_FIELDCHANGED;
    change.iField = field;
    change.iValue = edit->text().isEmpty() ? -1 : std::clamp(edit->text().toInt(), 0, 255);
    NotifyHeader(this, change.hdr);
}

int CIPAddressCtrl::GetAddress(BYTE& field0, BYTE& field1, BYTE& field2, BYTE& field3) const {
    BYTE* fields[4] = {&field0, &field1, &field2, &field3};
    int filled = 0;
    for (int field = 0; field < 4; ++field) {
        QLineEdit* edit = Field(field);
        const bool blank = !edit || edit->text().isEmpty();
        *fields[field] = blank ? 0 : BYTE(std::clamp(edit->text().toInt(), 0, 255));
        if (!blank) ++filled;
    }
    return filled;
}

int CIPAddressCtrl::GetAddress(DWORD& address) const {
    BYTE b[4];
    const int filled = GetAddress(b[0], b[1], b[2], b[3]);
    address = DWORD(b[0]) << 24 | DWORD(b[1]) << 16 | DWORD(b[2]) << 8 | b[3];
    return filled;
}

void CIPAddressCtrl::SetAddress(BYTE field0, BYTE field1, BYTE field2, BYTE field3) {
    const BYTE values[4] = {field0, field1, field2, field3};
    for (int field = 0; field < 4; ++field)
        if (QLineEdit* edit = Field(field)) {
            const QSignalBlocker quiet(edit);
            edit->setText(QString::number(values[field]));
        }
}

void CIPAddressCtrl::SetAddress(DWORD address) {
    SetAddress(BYTE(address >> 24), BYTE(address >> 16), BYTE(address >> 8), BYTE(address));
}

void CIPAddressCtrl::ClearAddress() {
    for (int field = 0; field < 4; ++field)
        if (QLineEdit* edit = Field(field)) {
            const QSignalBlocker quiet(edit);
            edit->clear();
        }
}

BOOL CIPAddressCtrl::IsBlank() const {
    for (int field = 0; field < 4; ++field)
        if (QLineEdit* edit = Field(field); edit && !edit->text().isEmpty()) return FALSE;
    return TRUE;
}

void CIPAddressCtrl::SetFieldFocus(WORD field) {
    if (QLineEdit* edit = Field(field > 3 ? 0 : field)) edit->setFocus();
}
