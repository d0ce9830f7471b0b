#include "mfc/precompiled.h"

#include "logs/GPSBar.h"

#include "mfc/refusal.h"

#include "shell/Veltrim.h"
#include "shell/device_port_refusal.h"

#include "dravik/history_events.h"
#include "dravik/position_time_format.h"
#include "dravik/scan_app.h"
#include "engine/scan_api.h"
#include "mfc/dc.h"
#include "mfc/ddx.h"
#include "mfc/dialog_template.h"
#include "mfc/resources.h"
#include "win/dialogs.h"
#include "win/ini.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>

IMPLEMENT_DYNCREATE(CGPSBar, CEnhancedFormView)

BEGIN_MESSAGE_MAP(CGPSBar, CEnhancedFormView)
ON_WM_CREATE()
ON_WM_TIMER()
ON_COMMAND(ID_GPS_SET_CLOCK, OnSetClock)
ON_COMMAND(ID_GPS_DECLINATION_PAGE, OnDeclinationPage)
ON_MESSAGE(WM_SCAN_LINK_LOST, OnLinkLost)
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CGPSBar, CEnhancedFormView)
ON_EVENT(CGPSBar, IDC_GPS_DECLINATION, analog_output::kEventValueChange, OnDeclinationChanged, VTS_NONE)
END_EVENTSINK_MAP()

namespace {

constexpr const char* kSettings = "Settings";
// The configuration's section of the receiver, the device Engine opens.
constexpr const char* kGpsDeviceSection = "GPS";
constexpr BYTE kGpsReceiverType = 24;

// A handle the engine gives a device; anything else it answers is an error status.
bool DeviceHandle(uint32_t result) {
    return result >= 1 && result <= 10;
}

} // namespace

CGPSBar::CGPSBar() : CEnhancedFormView(IDD_GPS_BAR) {
    SetGpsPresent(false);
    if (auto* app = dynamic_cast<CVeltrimApp*>(AfxGetApp())) app->compassHeading = 360.0f; // none
    m_fix.published = [](const gps_fix& fix, uint64_t stamp) {
        if (auto* app = dynamic_cast<CVeltrimApp*>(AfxGetApp())) {
            app->lastGpsFix = fix;
            app->lastGpsFixTime = stamp;
        }
    };
    m_fix.eventLog = [](const std::string& line) { CScanApp::GetScanApp()->EventLog(line.c_str()); };
    m_fix.clockChanged = [] {
        // Our own top-level windows; other programs learn of the change from the system.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (CWnd* wnd = CWnd::FromWidget(window); wnd && wnd->m_hWnd)
                ::PostMessage(wnd->m_hWnd, WM_TIMECHANGE, 0, 0);
        MessageBeep(MB_OK);
    };
    m_fix.clockRefused = [this](const std::string& reason) {
        const std::string text = "The PC clock was not set from GPS: " + reason + ".";
        MessageBox(text.c_str(), "Set PC Clock", MB_OK | MB_ICONWARNING);
    };
}

CGPSBar::~CGPSBar() {
    CloseDevices();
    if (!m_refusalTold.empty()) ShowStandingRefusal(MainStatusBar(), "");
}

QStatusBar* CGPSBar::MainStatusBar() {
    auto* main = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    QWidget* mainWidget = main ? main->GetWidget() : nullptr;
    return mainWidget ? mainWidget->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void CGPSBar::ShowStandingRefusal(QStatusBar* statusBar, const std::string& text) {
    // A message in the status line lasts until the next menu prompt; the refusal stands until
    // it is mended, so it is also kept beneath the messages, where it shows again after them.
    if (!statusBar) return;
    auto* standing = statusBar->findChild<QLabel*>(kStandingRefusalName, Qt::FindDirectChildrenOnly);
    if (text.empty()) {
        delete standing;
        return;
    }
    if (!standing) {
        standing = new QLabel(statusBar);
        standing->setObjectName(kStandingRefusalName);
        statusBar->addWidget(standing, 1);
        QObject::connect(statusBar, &QStatusBar::messageChanged, standing,
                         [standing](const QString& message) {
                             if (message.isEmpty()) standing->show();
                         });
    }
    standing->setText(QString::fromLocal8Bit(text.c_str()));
    KeepUnderMessage(statusBar);
}

void CGPSBar::KeepUnderMessage(QStatusBar* statusBar) {
    // The status bar hides its widgets under a message only when they are on screen: told
    // before the main window shows, the refusal stood beside the same words as a message, each
    // drawn over the other. Hidden until the message goes (the line's own handler shows it
    // again then), it stays hidden as the window first shows.
    auto* standing =
        statusBar ? statusBar->findChild<QLabel*>(kStandingRefusalName, Qt::FindDirectChildrenOnly) : nullptr;
    if (!standing || statusBar->currentMessage().isEmpty()) return;
    standing->hide();
}

int CGPSBar::OnCreate(LPCREATESTRUCT cs) {
    if (CEnhancedFormView::OnCreate(cs) == -1) return -1;
    // The main frame makes the pane's content without a document.
    PostMessage(WM_INITIALUPDATE);
    return 0;
}

void CGPSBar::DoDataExchange(CDataExchange* dx) {
    CEnhancedFormView::DoDataExchange(dx);
    const auto bind = [&](UINT id, CWnd& control) {
        if (!control.m_hWnd && GetDlgItem(int(id))) DDX_Control(dx, int(id), control);
    };
    bind(IDC_GPS_COMPASS, m_compass);
    bind(IDC_GPS_DECLINATION, m_declinationCtrl);
    bind(IDC_GPS_SLIDING_COMPASS, m_slidingCompass);
    bind(IDC_GPS_SENTENCES, m_sentences);
    bind(IDC_GPS_HEADING_SOURCE, m_headingSource);
    bind(IDC_GPS_UTC_CLOCK, m_utcClock);
    bind(IDC_GPS_LOCAL_CLOCK, m_localClock);
    bind(IDC_GPS_HDOP, m_hdop);
    bind(IDC_GPS_SPEED, m_speed);
    bind(IDC_GPS_ALTITUDE, m_altitude);
    bind(IDC_GPS_LAT_SECONDS, m_latSeconds);
    bind(IDC_GPS_LON_SECONDS, m_lonSeconds);
    bind(IDC_GPS_SATELLITES, m_satellites);
    bind(IDC_GPS_LAT_DEGREES, m_latDegrees);
    bind(IDC_GPS_LAT_MINUTES, m_latMinutes);
    bind(IDC_GPS_LON_DEGREES, m_lonDegrees);
    bind(IDC_GPS_LON_MINUTES, m_lonMinutes);
    bind(IDC_GPS_OFFSET, m_offset);
}

void CGPSBar::OnInitialUpdate() {
    CEnhancedFormView::OnInitialUpdate();
    auto* app = dynamic_cast<CVeltrimApp*>(AfxGetApp());
    if (app && m_compass.m_hWnd) m_compass.SetColorProperty(compass::kNeedleColor, app->controlColor);
    const int current = app ? int(app->compassDeclination * 10) : 0;
    const double declination =
        CScanApp::GetScanApp()->GetProfileIntA(kSettings, "CompassDeclination", current) / 10.0;
    if (app) app->compassDeclination = float(declination);
    if (m_declinationCtrl.m_hWnd) {
        m_declinationCtrl.SetLongProperty(analog_output::kDecimals, 1);
        m_declinationCtrl.SetDoubleProperty(analog_output::kMinimum, -180);
        m_declinationCtrl.SetDoubleProperty(analog_output::kMaximum, 180);
        m_declinationCtrl.SetValue(declination);
    }
    SetTimer(kPollTimer, kPollMs, nullptr);
}

void CGPSBar::OnDeclinationChanged() {
    // Stored and shown only: no heading of this pane depends on it.
    const double declination = m_declinationCtrl.GetValue();
    CScanApp::GetScanApp()->WriteProfileInt(kSettings, "CompassDeclination", int(declination * 10));
    if (auto* app = dynamic_cast<CVeltrimApp*>(AfxGetApp())) app->compassDeclination = float(declination);
    m_declinationCtrl.SetValue(declination);
}

CSize CGPSBar::GetPaneSize() {
    // The form's designed size: the window the frame makes first is smaller than the form.
    CSize size;
    if (const DialogTemplate* form = AfxFindDialogTemplate(IDD_GPS_BAR)) {
        size = AfxDialogTemplateSize(*form, this);
    } else {
        CRect client;
        GetClientRect(&client);
        size = client.Size();
    }
    SetScrollSizes(MM_TEXT, size);
    return size;
}

void CGPSBar::Restart() {
    KillTimer(kPollTimer);
    CloseDevices();
    ShowNoDevice();
    m_initialised = false;
    SetTimer(kPollTimer, kPollMs, nullptr);
}

void CGPSBar::CloseDevices() {
    // A receiver no longer read leaves no fix behind in the engine.
    m_fix.Withdraw();
    if (m_gpsHandle) scan_close_device(m_gpsHandle);
    m_gpsHandle = 0;
}

void CGPSBar::LoseDevice() {
    if (!m_gpsHandle) return;
    KillTimer(kPollTimer);
    CloseDevices();
    m_fix.current = m_fix.previous = gps_fix{};
    m_fix.sentenceBits = 0;
    ShowNoDevice();
    // Opened again at the next try, as when it could not be opened: a receiver plugged back in
    // is found without the operator's help, within seconds.
    m_absentRetryMs = kAbsentFirstRetryMs;
    SetTimer(kPollTimer, NextAbsentRetry(), nullptr);
}

UINT CGPSBar::NextAbsentRetry() {
    const UINT wait = m_absentRetryMs;
    m_absentRetryMs = std::min(2 * m_absentRetryMs, kAbsentLastRetryMs);
    return wait;
}

UINT CGPSBar::RetryAfter(uint32_t status) {
    // Only a port that is not there is tried again soon: a receiver that is there but refuses
    // or does not answer would only refuse again, each time after the open's own wait.
    const bool absent = status == SCAN_E_OS_ERROR_BASE + ENOENT || status == SCAN_E_OS_ERROR_BASE + ENODEV ||
                        status == SCAN_E_OS_ERROR_BASE + ENXIO;
    return absent ? NextAbsentRetry() : kRetryMs;
}

void CGPSBar::TellPortRefusal(uint32_t status) {
    // A port refused before a byte went out (its path is no serial device, or the port map is
    // not trusted) is a mistake in the configuration to mend, not a receiver to plug in: the
    // operator reads the port's name and path once, not at every retry, and again only after
    // the port opened or failed otherwise in between.
    const bool osError = (status & 0xF000) == SCAN_E_OS_ERROR_BASE;
    const std::string refused = osError ? DevicePortRefusal(kGpsDeviceSection) : std::string();
    if (refused == m_refusalTold) return;
    auto* main = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    QStatusBar* statusBar = MainStatusBar();
    const auto line = [](const std::string& refusal) {
        return "GPS: " + refusal.substr(0, refusal.find('\n'));
    };
    // The line told goes once the refusal is over, unless something else was shown since.
    if (!m_refusalTold.empty() && statusBar &&
        statusBar->currentMessage() == QString::fromLocal8Bit(line(m_refusalTold).c_str()))
        main->SetMessageText("");
    m_refusalTold = refused;
    ShowStandingRefusal(statusBar, refused.empty() ? std::string() : line(refused));
    if (refused.empty()) return;
    if (main) main->SetMessageText(line(refused).c_str());
    KeepUnderMessage(statusBar);
    MessageBox(("GPS: Engine Open\n\n" + refused).c_str(), "GPS", MB_OK | MB_ICONERROR);
}

LRESULT CGPSBar::OnLinkLost(WPARAM, LPARAM) {
    LoseDevice();
    return 0;
}

void CGPSBar::OnTimer(UINT_PTR id) {
    if (id != kPollTimer || !GetDlgItem(IDC_GPS_SPEED_UNIT)) return;
    if (!m_initialised) {
        KillTimer(kPollTimer);
        CloseDevices();
        SetGpsPresent(false);
        const std::string file = CScanApp::GetScanApp()->ConfigurationFile();
        if (GetPrivateProfileIntA("GPS", "Type", 0, file.c_str()) == kGpsReceiverType) {
            SetGpsPresent(true);
            m_initialised = true;
        } else {
            ShowNoDevice();
            SetTimer(kPollTimer, kRetryMs, nullptr);
            return;
        }
    }
    uint32_t result = 0;
    if (GpsPresent() && !m_gpsHandle) {
        KillTimer(kPollTimer);
        result =
            m_openDevice ? m_openDevice(kGpsDeviceSection) : scan_open_device(kGpsDeviceSection, m_hWnd, 0);
        // Any answer outside the handles' range is a failure, not only the classic few bits.
        m_gpsHandle = DeviceHandle(result) ? uint16_t(result) : 0;
        if (m_gpsHandle) m_absentRetryMs = kAbsentFirstRetryMs;
        TellPortRefusal(m_gpsHandle ? 0 : result);
    }
    if (!m_gpsHandle) {
        ShowNoDevice();
        SetTimer(kPollTimer, RetryAfter(result), nullptr);
        return;
    }
    ShowDevicePresent();
    SetTimer(kPollTimer, kPollMs, nullptr);
    auto record = std::make_unique<device>();
    const uint32_t status = m_deviceStatus ? m_deviceStatus(m_gpsHandle, record.get())
                                           : scan_device_status(m_gpsHandle, record.get());
    const bool read = (status & 0x8000) == 0;
    if (read && (record->Flags & DEVICE_FLAG_CONNECTION_LOST)) {
        // The port went under the receiver (its notice may still be on its way).
        LoseDevice();
        return;
    }
    m_fix.TakeStatus(record.get(), read);
    m_fix.PublishFix();
    m_fix.UseGpsCourse(m_gpsHandle != 0);
    if (auto* app = dynamic_cast<CVeltrimApp*>(AfxGetApp()); app && m_fix.courseValid)
        app->compassHeading = float(m_fix.heading);
    UpdateDisplay();
}

void CGPSBar::UpdateDisplay() {
    const GpsSentenceLamp lamp = GpsSentences(m_fix.sentenceBits);
    if (m_sentences.m_hWnd) {
        m_sentences.SetActive(lamp.on);
        m_sentences.SetActiveColor(lamp.colour);
        m_sentences.SetLedCaption(lamp.caption.c_str());
    }
    m_fix.sentenceBits = 0;
    const gps_fix& fix = m_fix.current;
    const gps_fix& last = m_fix.previous;
    const bool valid = fix.valid == 255;
    const bool cleared = !valid && m_fix.stale;
    const bool redraw = valid && m_redrawFix;
    if (valid) m_redrawFix = false;
    const auto angle = [&](int32_t value, bool longitude, UINT hemisphere, CiSevenSegmentIntegerX& degrees,
                           CiSevenSegmentIntegerX& minutes, CiSevenSegmentAnalogX& seconds) {
        const GpsAngleParts parts = GpsAngle(value, longitude);
        SetDlgItemText(int(hemisphere), parts.hemisphere.c_str());
        if (degrees.m_hWnd) degrees.SetValue(parts.degrees);
        if (minutes.m_hWnd) minutes.SetValue(parts.minutes);
        if (seconds.m_hWnd) seconds.SetValue(parts.seconds);
    };
    if ((valid && (redraw || fix.latitude != last.latitude)) || cleared)
        angle(valid ? fix.latitude : 0, false, IDC_GPS_LAT_HEMISPHERE, m_latDegrees, m_latMinutes,
              m_latSeconds);
    if ((valid && (redraw || fix.longitude != last.longitude)) || cleared)
        angle(valid ? fix.longitude : 0, true, IDC_GPS_LON_HEMISPHERE, m_lonDegrees, m_lonMinutes,
              m_lonSeconds);
    if (((valid && (redraw || fix.altitude != last.altitude)) || cleared) && m_altitude.m_hWnd)
        m_altitude.SetValue(valid ? fix.altitude / 10.0 : 0);
    if (valid) {
        if ((redraw || fix.speed != last.speed) && m_speed.m_hWnd) m_speed.SetValue(fix.speed / 10.0);
        if (m_slidingCompass.m_hWnd) m_slidingCompass.SetHeading(m_fix.heading);
        if (m_compass.m_hWnd) m_compass.SetHeading(m_fix.heading);
        if (fix.speed >= CGpsFixState::kCourseSpeed && m_headingSource.m_hWnd) {
            m_headingSource.SetLedCaption("GPS");
            m_headingSource.SetCaptionColor(RGB(0, 0, 255));
        }
        if (redraw || fix.time_of_day != last.time_of_day) {
            if (m_utcClock.m_hWnd) m_utcClock.SetSeconds(fix.time_of_day / 1000.0);
            SetDlgItemText(IDC_GPS_UTC_LABEL, "UTC");
        }
        if (redraw || fix.hdop != last.hdop || fix.satellites != last.satellites) {
            if (m_hdop.m_hWnd) m_hdop.SetValue(fix.hdop / 10.0);
            if (m_satellites.m_hWnd) m_satellites.SetValue(fix.satellites);
        }
    } else if (cleared) {
        if (m_speed.m_hWnd) m_speed.SetValue(0);
        if (m_slidingCompass.m_hWnd) m_slidingCompass.SetHeading(0);
        if (m_compass.m_hWnd) m_compass.SetHeading(0);
        if (m_headingSource.m_hWnd) {
            m_headingSource.SetLedCaption("NO DATA OR NO SAT");
            m_headingSource.SetCaptionColor(RGB(255, 0, 0));
        }
        if (m_utcClock.m_hWnd) m_utcClock.SetSeconds(0);
        SetDlgItemText(IDC_GPS_UTC_LABEL, "");
        if (m_hdop.m_hWnd) m_hdop.SetValue(99999.9);
        if (m_satellites.m_hWnd) m_satellites.SetValue(0);
    }
    const std::time_t now = m_now ? m_now() : std::time(nullptr);
    if (const std::tm* local = SafeLocalTime(now)) {
        if (m_localClock.m_hWnd)
            m_localClock.SetSeconds(local->tm_hour * 3600 + local->tm_min * 60 + local->tm_sec);
        // The zone's own abbreviation ("UTC", "EST", "CEST"), as the system gives it.
        const bool daylight = local->tm_isdst > 0;
        const char* name = local->tm_zone && *local->tm_zone ? local->tm_zone : tzname[daylight ? 1 : 0];
        SetDlgItemText(IDC_GPS_ZONE, name && *name ? name : (daylight ? "DT" : "ST"));
    }
    if (m_fix.offsetAverage != m_offsetShown) {
        if (m_offset.m_hWnd) m_offset.SetValue(m_fix.ShownOffset());
        m_offsetShown = m_fix.offsetAverage;
    }
    m_fix.EndTick();
}

void CGPSBar::ShowDevicePresent() {
    SetDlgItemText(IDC_GPS_SPEED_UNIT, "kmh");
    SetDlgItemText(IDC_GPS_ALTITUDE_UNIT, "m");
    BlankDisplays(false);
}

void CGPSBar::BlankDisplays(bool blank) {
    for (CiSevenSegmentClockX* clock : {&m_utcClock, &m_localClock})
        if (clock->m_hWnd) clock->SetBlank(blank);
    for (CiSevenSegmentAnalogX* number : {&m_hdop, &m_speed, &m_altitude, &m_latSeconds, &m_lonSeconds})
        if (number->m_hWnd) number->SetBlank(blank);
    for (CiSevenSegmentIntegerX* number :
         {&m_satellites, &m_latDegrees, &m_latMinutes, &m_lonDegrees, &m_lonMinutes, &m_offset})
        if (number->m_hWnd) number->SetBlank(blank);
}

void CGPSBar::ShowNoDevice() {
    for (UINT id : {IDC_GPS_SPEED_UNIT, IDC_GPS_ALTITUDE_UNIT, IDC_GPS_UTC_LABEL, IDC_GPS_LON_HEMISPHERE,
                    IDC_GPS_LAT_HEMISPHERE, IDC_GPS_ZONE})
        SetDlgItemText(int(id), "");
    m_redrawFix = true;
    BlankDisplays(true);
    if (m_sentences.m_hWnd) m_sentences.SetActive(FALSE);
}

void CGPSBar::OnSetClock() {
    // The configuration, as the pane's first try reads it: the press may come before that try.
    const std::string file = CScanApp::GetScanApp()->ConfigurationFile();
    if (GetPrivateProfileIntA("GPS", "Type", 0, file.c_str()) != kGpsReceiverType)
        return ShowRefusal("No GPS receiver is configured to set the PC clock from");
    // The clock is set at the receiver's next fix that moves on, maybe much later; what came of
    // it is told then. Till then nothing in the pane shows that it was asked.
    m_fix.setClockRequest = 255;
    ShowNotice(m_gpsHandle
                   ? "The PC clock is set from the GPS receiver at its next fix"
                   : "The GPS receiver is not answering: the PC clock is set from it at its first fix");
}

void CGPSBar::OnDeclinationPage() {
    if (auto* app = dynamic_cast<CVeltrimApp*>(AfxGetApp()))
        app->OpenWebPage(s_declinationPage, m_hWnd, "Declination");
}

void AddGpsBarResources(CResourceModule& m) {
    // Docked at the left edge beside the radio windows, the pane is narrow: position on the left
    // and precision beside it, clocks and heading below, then the buttons. (In one wide row it
    // took a third of the screen or more, and the radio windows had to scroll sideways.)
    DialogTemplate form{"", 0, 0, 192, 140, WS_CHILD};
    const auto seven = [&](UINT id, const char* kind, int x, int y, int w) {
        form.Add(dlg::Control("", id, kind, 0, x, y, w, 12));
    };
    form.Add(dlg::LText("Lat", IDC_STATIC, 4, 6, 16, 8));
    seven(IDC_GPS_LAT_DEGREES, "TiSevenSegmentInteger", 22, 4, 20);
    seven(IDC_GPS_LAT_MINUTES, "TiSevenSegmentInteger", 44, 4, 20);
    seven(IDC_GPS_LAT_SECONDS, "TiSevenSegmentAnalog", 66, 4, 28);
    form.Add(dlg::LText("", IDC_GPS_LAT_HEMISPHERE, 96, 6, 12, 8));
    form.Add(dlg::LText("Lon", IDC_STATIC, 4, 22, 16, 8));
    seven(IDC_GPS_LON_DEGREES, "TiSevenSegmentInteger", 22, 20, 20);
    seven(IDC_GPS_LON_MINUTES, "TiSevenSegmentInteger", 44, 20, 20);
    seven(IDC_GPS_LON_SECONDS, "TiSevenSegmentAnalog", 66, 20, 28);
    form.Add(dlg::LText("", IDC_GPS_LON_HEMISPHERE, 96, 22, 12, 8));
    form.Add(dlg::LText("Alt", IDC_STATIC, 4, 38, 16, 8));
    seven(IDC_GPS_ALTITUDE, "TiSevenSegmentAnalog", 22, 36, 40);
    form.Add(dlg::LText("", IDC_GPS_ALTITUDE_UNIT, 64, 38, 14, 8));
    form.Add(dlg::LText("Spd", IDC_STATIC, 4, 54, 16, 8));
    seven(IDC_GPS_SPEED, "TiSevenSegmentAnalog", 22, 52, 40);
    form.Add(dlg::LText("", IDC_GPS_SPEED_UNIT, 64, 54, 18, 8));
    form.Add(dlg::LText("HDOP", IDC_STATIC, 112, 6, 22, 8));
    seven(IDC_GPS_HDOP, "TiSevenSegmentAnalog", 136, 4, 36);
    form.Add(dlg::LText("Sats", IDC_STATIC, 112, 22, 22, 8));
    seven(IDC_GPS_SATELLITES, "TiSevenSegmentInteger", 136, 20, 20);
    form.Add(dlg::LText("Offset", IDC_STATIC, 112, 38, 22, 8));
    seven(IDC_GPS_OFFSET, "TiSevenSegmentInteger", 136, 36, 24);
    form.Add(dlg::Control("0", IDC_GPS_SENTENCES, "TiLedRectangle", 0, 112, 52, 24, 12));
    form.Add(dlg::Control("", IDC_GPS_HEADING_SOURCE, "TiLedRectangle", 0, 138, 52, 50, 12));
    form.Add(dlg::LText("", IDC_GPS_UTC_LABEL, 4, 72, 18, 8));
    seven(IDC_GPS_UTC_CLOCK, "TiSevenSegmentClock", 24, 70, 56);
    form.Add(dlg::LText("", IDC_GPS_ZONE, 4, 88, 18, 8));
    seven(IDC_GPS_LOCAL_CLOCK, "TiSevenSegmentClock", 24, 86, 56);
    form.Add(dlg::Control("", IDC_GPS_SLIDING_COMPASS, "TiSlidingCompass", 0, 86, 72, 76, 16));
    form.Add(dlg::Control("", IDC_GPS_COMPASS, "TiCompass", 0, 164, 70, 24, 24));
    form.Add(dlg::PushButton("Set PC Clock", ID_GPS_SET_CLOCK, 4, 104, 60, 14));
    form.Add(dlg::PushButton("Declination...", ID_GPS_DECLINATION_PAGE, 68, 104, 60, 14));
    form.Add(dlg::LText("Declination", IDC_STATIC, 4, 125, 40, 8));
    form.Add(dlg::Control("", IDC_GPS_DECLINATION, "TiAnalogOutput", 0, 46, 123, 30, 12));
    m.AddDialog(IDD_GPS_BAR, form);
}
