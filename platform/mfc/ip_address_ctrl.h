// CIPAddressCtrl: an IPv4 address in four fields of 0..255 (window class "SysIPAddress32" in
// templates). Each change the operator makes to a field tells the parent with WM_NOTIFY
// IPN_FIELDCHANGED (NMIPADDRESS: the field and its value, -1 when empty); changes made by code
// do not notify.
#pragma once

#include "mfc/wnd.h"
#include "mfc/win_defs.h"

class QLineEdit;

inline constexpr UINT IPN_FIELDCHANGED = UINT(-860);

struct NMIPADDRESS {
    NMHDR hdr;
    int iField = 0;
    int iValue = 0; // -1 for an empty field
};
using LPNMIPADDRESS = NMIPADDRESS*;

class CIPAddressCtrl : public CWnd {
    DECLARE_DYNCREATE(CIPAddressCtrl)
public:
    CIPAddressCtrl() = default;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // Answers the number of fields that are not blank.
    int GetAddress(BYTE& field0, BYTE& field1, BYTE& field2, BYTE& field3) const;
    // The address as a number, the first field in the top byte.
    int GetAddress(DWORD& address) const;
    void SetAddress(BYTE field0, BYTE field1, BYTE field2, BYTE field3);
    void SetAddress(DWORD address);
    void ClearAddress();
    BOOL IsBlank() const;
    void SetFieldFocus(WORD field);
    // The edit of field 0..3, for what the operator types (null when the control has no window).
    QLineEdit* Field(int field) const;

protected:
    QWidget* CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) override;
    void OnWidgetAttached() override;

private:
    void FieldEdited(int field);
};
