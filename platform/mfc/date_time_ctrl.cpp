/*
 * Shows a date field with a drop-down calendar and converts between its date and seconds since
 * 1970, in local time. The field displays only the day, so seconds_ keeps the time of day and
 * GetTime joins the two. An event filter on the calendar and ShowCalendar both track the popup
 * through open_, and CloseUp uses that flag to notify the parent once per opening.
 */
#include "mfc/precompiled.h"

#include "mfc/date_time_ctrl.h"

#include "mfc/ddx.h"
#include "mfc/gdi.h"
#include "mfc/wnd_internal.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QEvent>
#include <QTextCharFormat>

#include <ctime>
#include <functional>

namespace {

std::tm Local(std::int64_t seconds) {
    std::time_t when = std::time_t(seconds);
    std::tm parts{};
    localtime_r(&when, &parts);
    return parts;
}

// Hears the calendar popup close: the picker's close-up.
class CloseUpWatcher : public QObject {
public:
    CloseUpWatcher(std::function<void(bool)> shown, QObject* parent)
        : QObject(parent), shown_(std::move(shown)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) shown_(true);
        if (event->type() == QEvent::Hide) shown_(false);
        // The base filter returns false, so the calendar still gets its own show and hide events.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(bool)> shown_;
};

} // namespace

// tm counts years from 1900 and months from 0, so tm_year 124 is 2024 and tm_mon 2 is March.
int CTime::GetYear() const {
    return Local(seconds_).tm_year + 1900;
}
int CTime::GetMonth() const {
    return Local(seconds_).tm_mon + 1;
}
int CTime::GetDay() const {
    return Local(seconds_).tm_mday;
}
int CTime::GetHour() const {
    return Local(seconds_).tm_hour;
}
int CTime::GetMinute() const {
    return Local(seconds_).tm_min;
}
int CTime::GetSecond() const {
    return Local(seconds_).tm_sec;
}

IMPLEMENT_DYNCREATE(CDateTimeCtrl, CWnd)

BOOL CDateTimeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("SysDateTimePick32", nullptr, style, rect, parent, id);
}

QWidget* CDateTimeCtrl::CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) {
    if (!cs.lpszClass) cs.lpszClass = "SysDateTimePick32";
    auto* edit = new QDateTimeEdit(parentWidget);
    // calendarWidget() returns null unless the popup is enabled, and SetMonthCalColor and
    // ShowCalendar depend on it.
    edit->setCalendarPopup(true);
    edit->setDisplayFormat("yyyy/MM/dd");
    edit->setDate(QDate::currentDate());
    // The calendar is made on demand; watching its window tells when it closes.
    QCalendarWidget* calendar = new QCalendarWidget;
    edit->setCalendarWidget(calendar);
    // The watcher is a child of the calendar, so it is deleted along with it.
    calendar->installEventFilter(new CloseUpWatcher(
        [this](bool shown) {
            if (shown)
                open_ = true;
            else
                CloseUp();
        },
        calendar));
    return edit;
}

QDateTimeEdit* CDateTimeCtrl::Edit() const {
    return qobject_cast<QDateTimeEdit*>(GetWidget());
}

// Once per time the calendar was open, however its closing is heard.
void CDateTimeCtrl::CloseUp() {
    if (!m_hWnd || !open_) return;
    // Cleared before the parent is told, so a handler that closes the calendar again does not
    // cause a second notification.
    open_ = false;
    NMHDR header{};
    header.code = DTN_CLOSEUP;
    mfc_internal::NotifyHeader(this, header);
}

BOOL CDateTimeCtrl::SetTime(const CTime& time) {
    // Stored even without a widget; GetTime then returns this value unchanged.
    seconds_ = time.GetTime();
    if (QDateTimeEdit* edit = Edit()) {
        const std::tm parts = Local(seconds_);
        edit->setDate(QDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday));
    }
    return TRUE;
}

// The chosen day, keeping the time of day the control was set with.
CTime CDateTimeCtrl::GetTime() const {
    QDateTimeEdit* edit = Edit();
    if (!edit) return CTime(seconds_);
    std::tm parts = Local(seconds_);
    const QDate date = edit->date();
    parts.tm_year = date.year() - 1900;
    parts.tm_mon = date.month() - 1;
    parts.tm_mday = date.day();
    // Lets mktime work out daylight saving for the chosen day. With the flag of the stored day, a
    // control set to 10:00 in January and moved to a July day would give 11:00 where summer time
    // applies.
    parts.tm_isdst = -1;
    return CTime(std::int64_t(std::mktime(&parts)));
}

// Only the title background is supported; any other part, or a control without its calendar, gives
// 0.
COLORREF CDateTimeCtrl::SetMonthCalColor(int part, COLORREF color) {
    QDateTimeEdit* edit = Edit();
    if (part != MCSC_TITLEBK || !edit || !edit->calendarWidget()) return 0;
    // The navigation bar is the calendar's title.
    QWidget* title = edit->calendarWidget()->findChild<QWidget*>("qt_calendar_navigationbar");
    if (title) {
        QPalette palette = title->palette();
        palette.setColor(QPalette::Window, QColor(GetRValue(color), GetGValue(color), GetBValue(color)));
        // A child widget does not normally paint its own background in Qt, so the palette colour
        // would not show without this.
        title->setAutoFillBackground(true);
        title->setPalette(palette);
    }
    return color;
}

void CDateTimeCtrl::ShowCalendar(bool show) {
    QDateTimeEdit* edit = Edit();
    if (!edit || !edit->calendarWidget()) return;
    QWidget* popup = edit->calendarWidget()->window();
    if (show) {
        popup->show();
        // show() on a popup that is already visible sends no Show event, so the flag is set here
        // as well.
        open_ = true;
    } else {
        popup->hide();
        // Hiding normally reaches CloseUp through the watcher first, and this call then finds
        // open_ false and does nothing. It still notifies if no Hide event came.
        CloseUp();
    }
}

LRESULT CDateTimeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == DTM_SETMCCOLOR) return LRESULT(SetMonthCalColor(int(wParam), COLORREF(lParam)));
    return CWnd::WindowProc(message, wParam, lParam);
}

// Saving copies the control's time into value, otherwise value goes to the control. If the id is
// missing or names another kind of control, value stays as it was.
void DDX_DateTimeCtrl(CDataExchange* dx, int id, CTime& value) {
    auto* control =
        dx && dx->m_pDlgWnd ? dynamic_cast<CDateTimeCtrl*>(dx->m_pDlgWnd->GetDlgItem(id)) : nullptr;
    if (!control) return;
    if (dx->m_bSaveAndValidate)
        value = control->GetTime();
    else
        control->SetTime(value);
}
