// CTime, a point in time in seconds since 1970, and CDateTimeCtrl, the date picker: a date
// field with a month calendar that drops down. Closing the calendar tells the parent with
// WM_NOTIFY DTN_CLOSEUP; the calendar's title can take its own background (DTM_SETMCCOLOR).
#pragma once

#include "mfc/wnd.h"

#include <cstdint>

class QDateTimeEdit;
class CDataExchange;

inline constexpr UINT DTN_CLOSEUP = UINT(0 - 753);
inline constexpr UINT DTM_SETMCCOLOR = 0x1006;
inline constexpr int MCSC_TITLEBK = 2;

class CTime {
public:
    CTime() = default;
    explicit CTime(std::int64_t seconds) : seconds_(seconds) {}
    std::int64_t GetTime() const { return seconds_; }
    // Local time parts.
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    bool operator==(const CTime& other) const { return seconds_ == other.seconds_; }

private:
    std::int64_t seconds_ = 0;
    bool open_ = false; // the calendar is down
};

class CDateTimeCtrl : public CWnd {
    DECLARE_DYNCREATE(CDateTimeCtrl)
public:
    CDateTimeCtrl() = default;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // The date shown, at the time of day it was set with (0: none set yet).
    BOOL SetTime(const CTime& time);
    CTime GetTime() const;
    // The month calendar's colour of `part` (MCSC_TITLEBK: its title's background).
    COLORREF SetMonthCalColor(int part, COLORREF color);
    // Drops the calendar down, or closes it (then the parent hears DTN_CLOSEUP).
    void ShowCalendar(bool show);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    QWidget* CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) override;
    QDateTimeEdit* Edit() const;

private:
    void CloseUp();
    std::int64_t seconds_ = 0;
    bool open_ = false; // the calendar is down
};

void DDX_DateTimeCtrl(CDataExchange* dx, int id, CTime& value);
