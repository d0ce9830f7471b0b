#include "mfc/precompiled.h"

#include "mfc/ddx.h"

#include "mfc/common_controls.h"
#include "mfc/controls.h"
#include "mfc/win_app.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <type_traits>

CDataExchange::CDataExchange(CWnd* dialog, BOOL saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

CWnd* CDataExchange::PrepareCtrl(int id) {
    CWnd* control = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(id) : nullptr;
    m_idLastControl = UINT(id);
    m_bEditLastControl = FALSE;
    lastPresent_ = control ? TRUE : FALSE;
    return control;
}

CWnd* CDataExchange::PrepareEditCtrl(int id) {
    CWnd* control = PrepareCtrl(id);
    m_bEditLastControl = TRUE;
    return control;
}

void CDataExchange::Fail() {
    if (m_pDlgWnd)
        if (CWnd* control = m_pDlgWnd->GetDlgItem(int(m_idLastControl))) {
            control->SetFocus();
            if (m_bEditLastControl)
                if (auto* edit = dynamic_cast<CEdit*>(control)) edit->SetSel(0, -1);
        }
    throw CUserException();
}

namespace {

// Reads a number from a control, telling the operator and failing the exchange when it is not one.
template <class T> bool ParseInteger(const CString& text, T& value) {
    CString trimmed = text;
    trimmed.Trim();
    if (trimmed.IsEmpty()) return false;
    errno = 0;
    char* end = nullptr;
    if constexpr (std::is_signed_v<T>) {
        const long long parsed = std::strtoll(trimmed.c_str(), &end, 10);
        if (*end || errno || parsed < std::numeric_limits<T>::min() || parsed > std::numeric_limits<T>::max())
            return false;
        value = T(parsed);
    } else {
        if (trimmed[0] == '-') return false;
        const unsigned long long parsed = std::strtoull(trimmed.c_str(), &end, 10);
        if (*end || errno || parsed > std::numeric_limits<T>::max()) return false;
        value = T(parsed);
    }
    return true;
}

template <class T> void TextNumber(CDataExchange* dx, int id, T& value) {
    CWnd* control = dx->PrepareEditCtrl(id);
    if (!control) return;
    if (!dx->m_bSaveAndValidate) {
        CString text;
        if constexpr (std::is_floating_point_v<T>)
            text.Format("%.*g", std::is_same_v<T, float> ? FLT_DIG : DBL_DIG, double(value));
        else if constexpr (std::is_signed_v<T>)
            text.Format("%lld", static_cast<long long>(value));
        else
            text.Format("%llu", static_cast<unsigned long long>(value));
        control->SetWindowText(text);
        return;
    }
    const CString text = control->GetWindowText();
    if constexpr (std::is_floating_point_v<T>) {
        CString trimmed = text;
        trimmed.Trim();
        char* end = nullptr;
        errno = 0;
        const double parsed = std::strtod(trimmed.c_str(), &end);
        if (trimmed.IsEmpty() || *end || errno || !std::isfinite(parsed)) {
            AfxMessageBox("Please enter a number.", MB_OK | MB_ICONEXCLAMATION);
            dx->Fail();
        }
        value = T(parsed);
    } else {
        T parsed{};
        if (!ParseInteger(text, parsed)) {
            AfxMessageBox("Please enter an integer.", MB_OK | MB_ICONEXCLAMATION);
            dx->Fail();
        }
        value = parsed;
    }
}

template <class T> void MinMax(CDataExchange* dx, T value, T minimum, T maximum, const char* format) {
    if (!dx->m_bSaveAndValidate || !dx->LastControlPresent()) return;
    if (value >= minimum && value <= maximum) return;
    char prompt[160];
    std::snprintf(prompt, sizeof prompt, format, minimum, maximum);
    AfxMessageBox(prompt, MB_OK | MB_ICONEXCLAMATION);
    dx->Fail();
}

} // namespace

void DDX_Text(CDataExchange* dx, int id, CString& value) {
    CWnd* control = dx->PrepareEditCtrl(id);
    if (!control) return;
    if (dx->m_bSaveAndValidate)
        value = control->GetWindowText();
    else
        control->SetWindowText(value);
}

void DDX_Text(CDataExchange* dx, int id, std::string& value) {
    CString text(value);
    DDX_Text(dx, id, text);
    value = text;
}

void DDX_Text(CDataExchange* dx, int id, int& value) {
    TextNumber(dx, id, value);
}
void DDX_Text(CDataExchange* dx, int id, UINT& value) {
    TextNumber(dx, id, value);
}
void DDX_Text(CDataExchange* dx, int id, long& value) {
    TextNumber(dx, id, value);
}
void DDX_Text(CDataExchange* dx, int id, unsigned long& value) {
    TextNumber(dx, id, value);
}
void DDX_Text(CDataExchange* dx, int id, short& value) {
    TextNumber(dx, id, value);
}
void DDX_Text(CDataExchange* dx, int id, BYTE& value) {
    TextNumber(dx, id, value);
}
void DDX_Text(CDataExchange* dx, int id, double& value) {
    TextNumber(dx, id, value);
}
void DDX_Text(CDataExchange* dx, int id, float& value) {
    TextNumber(dx, id, value);
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
    CWnd* control = dx->PrepareCtrl(id);
    if (!control) return;
    if (dx->m_bSaveAndValidate)
        value = int(control->SendMessage(BM_GETCHECK));
    else
        control->SendMessage(BM_SETCHECK, WPARAM(value));
}

void DDX_Radio(CDataExchange* dx, int firstId, int& index) {
    CWnd* first = dx->PrepareCtrl(firstId);
    if (!first) return;
    const std::vector<CWnd*> group = GetRadioGroup(first);
    if (dx->m_bSaveAndValidate) {
        index = -1;
        for (std::size_t i = 0; i < group.size(); ++i)
            if (group[i]->SendMessage(BM_GETCHECK) == BST_CHECKED) index = int(i);
    } else {
        for (std::size_t i = 0; i < group.size(); ++i)
            group[i]->SendMessage(BM_SETCHECK, int(i) == index ? BST_CHECKED : BST_UNCHECKED);
    }
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
    auto* combo = dynamic_cast<CComboBox*>(dx->PrepareCtrl(id));
    if (!combo) return;
    if (dx->m_bSaveAndValidate)
        index = combo->GetCurSel();
    else
        combo->SetCurSel(index);
}

void DDX_CBString(CDataExchange* dx, int id, CString& value) {
    auto* combo = dynamic_cast<CComboBox*>(dx->PrepareCtrl(id));
    if (!combo) return;
    if (dx->m_bSaveAndValidate) {
        value = combo->GetWindowText();
    } else if (combo->SelectString(-1, value) < 0) {
        // Not in the list: an edit field shows the text anyway.
        if ((combo->GetStyle() & 0x3) != CBS_DROPDOWNLIST) combo->SetWindowText(value);
    }
}

void DDX_CBStringExact(CDataExchange* dx, int id, CString& value) {
    auto* combo = dynamic_cast<CComboBox*>(dx->PrepareCtrl(id));
    if (!combo) return;
    if (dx->m_bSaveAndValidate) {
        value = combo->GetWindowText();
        return;
    }
    const int index = combo->FindStringExact(-1, value);
    if (index >= 0)
        combo->SetCurSel(index);
    else if ((combo->GetStyle() & 0x3) != CBS_DROPDOWNLIST)
        combo->SetWindowText(value);
}

void DDX_LBIndex(CDataExchange* dx, int id, int& index) {
    auto* list = dynamic_cast<CListBox*>(dx->PrepareCtrl(id));
    if (!list) return;
    if (dx->m_bSaveAndValidate)
        index = list->GetCurSel();
    else
        list->SetCurSel(index);
}

void DDX_LBString(CDataExchange* dx, int id, CString& value) {
    auto* list = dynamic_cast<CListBox*>(dx->PrepareCtrl(id));
    if (!list) return;
    if (dx->m_bSaveAndValidate) {
        const int index = list->GetCurSel();
        value = index >= 0 ? list->GetText(index) : CString();
    } else {
        list->SelectString(-1, value);
    }
}

void DDX_Slider(CDataExchange* dx, int id, int& position) {
    auto* slider = dynamic_cast<CSliderCtrl*>(dx->PrepareCtrl(id));
    if (!slider) return;
    if (dx->m_bSaveAndValidate)
        position = slider->GetPos();
    else
        slider->SetPos(position);
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    if (control.m_hWnd) return;
    if (CWnd* item = dx->PrepareCtrl(id)) control.SubclassWindow(item->m_hWnd);
}

void DDV_MinMaxInt(CDataExchange* dx, int value, int minimum, int maximum) {
    MinMax(dx, value, minimum, maximum, "Please enter an integer between %d and %d.");
}

void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minimum, UINT maximum) {
    MinMax(dx, value, minimum, maximum, "Please enter an integer between %u and %u.");
}

void DDV_MinMaxLong(CDataExchange* dx, long value, long minimum, long maximum) {
    MinMax(dx, value, minimum, maximum, "Please enter an integer between %ld and %ld.");
}

void DDV_MinMaxByte(CDataExchange* dx, BYTE value, BYTE minimum, BYTE maximum) {
    MinMax(dx, unsigned(value), unsigned(minimum), unsigned(maximum),
           "Please enter an integer between %u and %u.");
}

void DDV_MinMaxDouble(CDataExchange* dx, double value, double minimum, double maximum) {
    MinMax(dx, value, minimum, maximum, "Please enter a number between %g and %g.");
}

void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars) {
    if (!dx->LastControlPresent()) return;
    if (!dx->m_bSaveAndValidate) {
        if (auto* edit = dynamic_cast<CEdit*>(dx->m_pDlgWnd->GetDlgItem(int(dx->m_idLastControl))))
            edit->SetLimitText(UINT(maxChars));
        return;
    }
    if (value.GetLength() <= maxChars) return;
    char prompt[96];
    std::snprintf(prompt, sizeof prompt, "Enter no more than %d characters.", maxChars);
    AfxMessageBox(prompt, MB_OK | MB_ICONEXCLAMATION);
    dx->Fail();
}
