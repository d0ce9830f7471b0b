// The date picker: built from a template by its Windows class, a day set and read back at the
// time of day it was set with, and one close-up told to the parent each time the calendar
// closes.
#include "ui_environment.h"

#include "mfc/date_time_ctrl.h"
#include "mfc/dialog.h"

#include <ctime>

namespace {

constexpr UINT kPicker = 28624;

class PickerDialog : public CDialog {
public:
    explicit PickerDialog(const DialogTemplate* dialog) : CDialog(dialog) {}
    int closeUps = 0;

protected:
    void OnCloseUp(NMHDR*, LRESULT* result) {
        ++closeUps;
        *result = 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PickerDialog, CDialog)
ON_NOTIFY(DTN_CLOSEUP, kPicker, OnCloseUp)
END_MESSAGE_MAP()

TEST(DateTimeCtrlTest, ADayIsReadBackAndEachClosedCalendarIsToldOnce) {
    DialogTemplate form{"Range", 0, 0, 110, 30, WS_POPUP | WS_CAPTION};
    form.Add(dlg::Control("", kPicker, "SysDateTimePick32", WS_TABSTOP, 7, 7, 90, 13));
    PickerDialog dialog(nullptr);
    ASSERT_TRUE(dialog.CreateIndirect(&form));
    auto* picker = dynamic_cast<CDateTimeCtrl*>(dialog.GetDlgItem(kPicker));
    ASSERT_NE(picker, nullptr);

    std::tm day{};
    day.tm_year = 125, day.tm_mon = 5, day.tm_mday = 3, day.tm_hour = 14, day.tm_min = 20, day.tm_isdst = -1;
    const std::int64_t when = std::mktime(&day);
    picker->SetTime(CTime(when));
    EXPECT_EQ(picker->GetTime().GetTime(), when);
    EXPECT_EQ(picker->GetTime().GetDay(), 3);
    EXPECT_EQ(picker->GetTime().GetHour(), 14);

    EXPECT_EQ(picker->SendMessage(DTM_SETMCCOLOR, MCSC_TITLEBK, 0x00C000), LRESULT(0x00C000));
    picker->ShowCalendar(false);
    EXPECT_EQ(dialog.closeUps, 0) << "closed without having been open";
    picker->ShowCalendar(true);
    picker->ShowCalendar(false);
    EXPECT_EQ(dialog.closeUps, 1);
    dialog.DestroyWindow();
}

} // namespace
