// The GPS pane of the main frame: polls the GPS receiver the configuration file names once a
// second, makes its fix the system's current fix, and shows position, motion, precision and
// the UTC and local clocks. It alone sets the process-wide GPS-present flag the logs read.
#pragma once

#include "logs/GPSBar_fix.h"

#include "shell/main_config.h"

#include "dravik/ui/window_bases.h"
#include "instruments/instrument_ctrl.h"
#include "mfc/controls.h"

#include <ctime>
#include <functional>
#include <string>

class QStatusBar;

class CResourceModule;

// Sent to the program's top-level windows after the PC clock was set.
inline constexpr UINT WM_TIMECHANGE = 0x001E;

inline constexpr UINT IDD_GPS_BAR = 27403;
inline constexpr UINT ID_GPS_SET_CLOCK = 27918;
inline constexpr UINT ID_GPS_DECLINATION_PAGE = 29504;

enum GpsBarControlId : UINT {
    IDC_GPS_UTC_LABEL = 27888,
    IDC_GPS_SPEED_UNIT = 27689,
    IDC_GPS_ALTITUDE_UNIT = 27687,
    IDC_GPS_LAT_HEMISPHERE = 27890,
    IDC_GPS_LON_HEMISPHERE = 27892,
    IDC_GPS_ZONE = 27889,
    IDC_GPS_COMPASS = 29443,
    IDC_GPS_DECLINATION = 29483,
    IDC_GPS_SENTENCES = 27894,
    IDC_GPS_HEADING_SOURCE = 29511,
    IDC_GPS_SLIDING_COMPASS = 27827,
    IDC_GPS_UTC_CLOCK = 27834,
    IDC_GPS_LOCAL_CLOCK = 27833,
    IDC_GPS_HDOP = 27844,
    IDC_GPS_SPEED = 27842,
    IDC_GPS_ALTITUDE = 27841,
    IDC_GPS_LAT_SECONDS = 27837,
    IDC_GPS_LON_SECONDS = 27840,
    IDC_GPS_SATELLITES = 27845,
    IDC_GPS_LAT_DEGREES = 27835,
    IDC_GPS_LAT_MINUTES = 27836,
    IDC_GPS_LON_DEGREES = 27838,
    IDC_GPS_LON_MINUTES = 27839,
    IDC_GPS_OFFSET = 27843,
};

class CGPSBar : public CEnhancedFormView, public CGpsDeviceRestart {
    DECLARE_DYNCREATE(CGPSBar)
public:
    static constexpr UINT_PTR kPollTimer = 1;
    static constexpr UINT kPollMs = 1000, kRetryMs = 60000;
    // A receiver whose port is not there (unplugged) is tried again soon: each wait twice the
    // last, up to a few seconds. One plugged back is found within them, and an absent one
    // costs no more than a failed open now and then.
    static constexpr UINT kAbsentFirstRetryMs = 500, kAbsentLastRetryMs = 4000;
    // The page that works out the magnetic declination of a place.
    static inline const char* s_declinationPage =
        "https://www.ngdc.noaa.gov/geomag/calculators/magcalc.shtml";

    CGPSBar();
    ~CGPSBar() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnInitialUpdate() override;
    void Restart() override;
    CSize GetPaneSize();

    virtual void UpdateDisplay();
    virtual void ShowDevicePresent();
    virtual void ShowNoDevice();
    virtual void CloseDevices();
    void OnTimer(UINT_PTR id);
    void OnDeclinationChanged();

    CGpsFixState m_fix;
    uint16_t m_gpsHandle = 0;
    bool m_initialised = false;
    double m_offsetShown = 0;
    // The hemisphere and unit labels were cleared (no receiver): the next valid fix shows every
    // value again, not only what changed since the fix before.
    bool m_redrawFix = false;
    // The device open and status calls (tests answer for the engine).
    std::function<uint32_t(const char* section)> m_openDevice;
    std::function<uint32_t(uint16_t handle, device* record)> m_deviceStatus;
    // The PC's clock for the local-time display (tests fix it).
    std::function<std::time_t()> m_now;

protected:
    int OnCreate(LPCREATESTRUCT cs);
    LRESULT OnLinkLost(WPARAM, LPARAM);
    void OnSetClock();
    void OnDeclinationPage();
    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()

private:
    // The receiver's port went (a pulled cable): closed, shown absent, tried again soon.
    void LoseDevice();
    // The wait before the next try to open the receiver after one that answered `status`.
    UINT RetryAfter(uint32_t status);
    // The next wait while the receiver's port is not there: twice the last, up to a few seconds.
    UINT NextAbsentRetry();
    // Every segment of the clocks and numeric displays off (no receiver) or on again.
    void BlankDisplays(bool blank);
    // After an open of the receiver that answered `status` (0 when it opened): a port Engine
    // refused before writing to it is told in the main frame's status line and a box naming the
    // port and its path, once; another answer ends the refusal told.
    void TellPortRefusal(uint32_t status);
    static QStatusBar* MainStatusBar();
    // The refusal that stands in the status line beneath its passing messages ("" takes it away).
    static void ShowStandingRefusal(QStatusBar* statusBar, const std::string& text);
    // Hides the standing refusal under a message shown meanwhile, as the status bar hides its widgets.
    static void KeepUnderMessage(QStatusBar* statusBar);
    static constexpr const char* kStandingRefusalName = "gpsPortRefusal";

    UINT m_absentRetryMs = kAbsentFirstRetryMs;
    // The port refusal last told ("" none): the same one is not told at every retry.
    std::string m_refusalTold;
    CiCompassX m_compass;
    CiAnalogOutputX m_declinationCtrl;
    CiSlidingCompassX m_slidingCompass;
    CiLedRectangleX m_sentences, m_headingSource;
    CiSevenSegmentClockX m_utcClock, m_localClock;
    CiSevenSegmentAnalogX m_hdop, m_speed, m_altitude, m_latSeconds, m_lonSeconds;
    CiSevenSegmentIntegerX m_satellites, m_latDegrees, m_latMinutes, m_lonDegrees, m_lonMinutes, m_offset;
};

void AddGpsBarResources(CResourceModule& module);
