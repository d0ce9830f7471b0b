// Dialog data exchange: DoDataExchange lists DDX_ calls that copy values between members and
// controls (UpdateData(FALSE) fills the controls, UpdateData(TRUE) reads them back) and DDV_
// calls that check what was read. A control the window lacks is skipped: its member keeps its
// value and no check runs on it. A failed check tells the operator, gives the control the focus
// and makes UpdateData answer FALSE.
#pragma once

#include "mfc/cstr.h"
#include "mfc/win_defs.h"

#include <exception>
#include <string>

class CWnd;

// Thrown by CDataExchange::Fail and caught by UpdateData.
class CUserException : public std::exception {
public:
    const char* what() const noexcept override { return "data exchange check failed"; }
};

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate);

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    UINT m_idLastControl = 0;
    BOOL m_bEditLastControl = FALSE;

    // The control with that id (null when the window has none); it becomes the control a failed
    // check returns to.
    CWnd* PrepareCtrl(int id);
    CWnd* PrepareEditCtrl(int id);
    // The last control prepared was present.
    BOOL LastControlPresent() const { return lastPresent_; }
    // Gives the last prepared control the focus and ends the exchange.
    [[noreturn]] void Fail();

private:
    BOOL lastPresent_ = FALSE;
};

void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Text(CDataExchange* dx, int id, std::string& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_Text(CDataExchange* dx, int id, long& value);
void DDX_Text(CDataExchange* dx, int id, unsigned long& value);
void DDX_Text(CDataExchange* dx, int id, short& value);
void DDX_Text(CDataExchange* dx, int id, BYTE& value);
void DDX_Text(CDataExchange* dx, int id, double& value);
void DDX_Text(CDataExchange* dx, int id, float& value);
// Check boxes: BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE.
void DDX_Check(CDataExchange* dx, int id, int& value);
// A group of radio buttons starting at `firstId` (a button with WS_GROUP) and running to the
// next WS_GROUP: the index of the checked one, -1 for none.
void DDX_Radio(CDataExchange* dx, int firstId, int& index);
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
void DDX_CBString(CDataExchange* dx, int id, CString& value);
void DDX_CBStringExact(CDataExchange* dx, int id, CString& value);
void DDX_LBIndex(CDataExchange* dx, int id, int& index);
void DDX_LBString(CDataExchange* dx, int id, CString& value);
void DDX_Slider(CDataExchange* dx, int id, int& position);
// Binds `control` to the window's control with that id (its messages then reach the object's
// map). Without such a control the object stays without a window.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);

void DDV_MinMaxInt(CDataExchange* dx, int value, int minimum, int maximum);
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minimum, UINT maximum);
void DDV_MinMaxLong(CDataExchange* dx, long value, long minimum, long maximum);
void DDV_MinMaxByte(CDataExchange* dx, BYTE value, BYTE minimum, BYTE maximum);
void DDV_MinMaxDouble(CDataExchange* dx, double value, double minimum, double maximum);
void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars);
