// The IP address control: built from a template by its Windows class, four fields set and read
// first field first, blanks counted, and each field the operator changes told to the parent.
#include "ui_environment.h"

#include "mfc/dialog.h"
#include "mfc/ip_address_ctrl.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <string>
#include <vector>

namespace {

constexpr UINT kAddress = 10170;

class AddressDialog : public CDialog {
public:
    explicit AddressDialog(const DialogTemplate* dialog) : CDialog(dialog) {}
    // One entry for each notification, in order of arrival; a field left blank is told as -1.
    std::vector<std::pair<int, int>> changes; // field, value
    LRESULT answer = 0;

protected:
    void OnFieldChanged(NMHDR* header, LRESULT* result) {
        // The NMHDR is the first member of NMIPADDRESS, so the header's address is also that of
        // the whole structure.
        auto* change = reinterpret_cast<NMIPADDRESS*>(header);
        changes.emplace_back(change->iField, change->iValue);
        *result = answer;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(AddressDialog, CDialog)
ON_NOTIFY(IPN_FIELDCHANGED, kAddress, OnFieldChanged)
END_MESSAGE_MAP()

void Type(QLineEdit* edit, const std::string& keys) {
    // Takes digits and '\b' only, since the key code is counted from Key_0: '7' gives Key_7.
    // Events are sent, not posted, so the changes they cause have been told by the time this
    // returns.
    for (char key : keys) {
        const int code = key == '\b' ? Qt::Key_Backspace : Qt::Key_0 + (key - '0');
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, key == '\b' ? QString() : QString(QChar(key)));
        QApplication::sendEvent(edit, &press);
    }
}

class IpAddressCtrlTest : public ::testing::Test {
protected:
    IpAddressCtrlTest() {
        form_.Add(dlg::Control("", kAddress, "SysIPAddress32", WS_TABSTOP, 7, 7, 90, 13));
        // ASSERT macros return from the function and cannot be used in a constructor. A failure
        // here leaves control_ null, which each test checks first.
        EXPECT_TRUE(dialog_.CreateIndirect(&form_));
        control_ = dynamic_cast<CIPAddressCtrl*>(dialog_.GetDlgItem(kAddress));
    }
    ~IpAddressCtrlTest() override { dialog_.DestroyWindow(); }

    DialogTemplate form_{"Address", 0, 0, 110, 30, WS_POPUP | WS_CAPTION};
    AddressDialog dialog_{nullptr};
    CIPAddressCtrl* control_ = nullptr;
};

TEST_F(IpAddressCtrlTest, FieldsAreSetAndReadFirstFieldFirst) {
    ASSERT_NE(control_, nullptr);
    // Filled with nines so that the zeros read back are known to have been written.
    BYTE b[4] = {9, 9, 9, 9};
    EXPECT_TRUE(control_->IsBlank());
    EXPECT_EQ(control_->GetAddress(b[0], b[1], b[2], b[3]), 0);
    EXPECT_EQ(std::vector<BYTE>(b, b + 4), (std::vector<BYTE>{0, 0, 0, 0}));

    control_->SetAddress(192, 168, 1, 20);
    EXPECT_EQ(control_->Field(0)->text().toStdString(), "192");
    EXPECT_EQ(control_->Field(3)->text().toStdString(), "20");
    DWORD address = 0;
    EXPECT_EQ(control_->GetAddress(address), 4);
    // First field in the highest byte: 192, 168, 1 and 20 are C0, A8, 01 and 14.
    EXPECT_EQ(address, 0xC0A80114u);
    control_->SetAddress(DWORD(0x0A000001));
    EXPECT_EQ(control_->GetAddress(b[0], b[1], b[2], b[3]), 4);
    EXPECT_EQ(std::vector<BYTE>(b, b + 4), (std::vector<BYTE>{10, 0, 0, 1}));

    // The answer counts the fields that hold a number, and a blank one reads as 0.
    control_->Field(2)->clear();
    EXPECT_EQ(control_->GetAddress(b[0], b[1], b[2], b[3]), 3);
    EXPECT_EQ(b[2], 0);
    control_->ClearAddress();
    EXPECT_TRUE(control_->IsBlank());
    // None of these came from the operator.
    EXPECT_TRUE(dialog_.changes.empty());
}

TEST_F(IpAddressCtrlTest, TheOperatorsChangesAreToldFieldByField) {
    ASSERT_NE(control_, nullptr);
    control_->SetAddress(30, 0, 0, 1);
    // A number above 255 is not taken.
    Type(control_->Field(0), "0");
    EXPECT_EQ(control_->Field(0)->text().toStdString(), "30");
    // Starting from "0", the backspace leaves the field blank and tells -1, then the digit tells
    // 7. The refused digit in field 0, which would have made 300, tells nothing.
    Type(control_->Field(1), "\b7");
    Type(control_->Field(3), "\b");
    const std::vector<std::pair<int, int>> told = {{1, -1}, {1, 7}, {3, -1}};
    EXPECT_EQ(dialog_.changes, told);
    DWORD address = 0;
    EXPECT_EQ(control_->GetAddress(address), 3);
    // 30 is 1E and 7 is 07; the blank last field counts as 0 in the packed address.
    EXPECT_EQ(address, 0x1E070000u);
}

} // namespace
