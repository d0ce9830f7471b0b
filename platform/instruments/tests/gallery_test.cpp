// A form whose template lists every window class of the kit: it builds, binds through
// DDX_Control, lets a skinning walk find each control by class, keeps a control's state when
// another object subclasses it, passes the template lint, and its screenshot is the gallery.
#include "instrument_test_support.h"
#include "testing/ui/screenshot.h"
#include "testing/ui/template_lint.h"

#include "mfc/ddx.h"
#include "mfc/dialog.h"

#include <QImage>

#include <cmath>
#include <set>
#include <stdexcept>

namespace {

// Control i of InstrumentClassNames() has id kFirstId + i. Template and data exchange both rely on
// that, so the two must walk the list in the same order.
constexpr UINT kFirstId = 27000;

// Lays the kinds out six to a row in cells of 80 by 52, each control 75 by 48. The last column
// ends at 5 + 5 * 80 + 75 = 480, inside the form's 490.
DialogTemplate GalleryTemplate() {
    DialogTemplate form("Instrument Gallery", 0, 0, 490, 400, WS_POPUP | WS_CAPTION | WS_VISIBLE);
    UINT id = kFirstId;
    int column = 0, row = 0;
    for (const char* kind : InstrumentClassNames()) {
        // The plot takes a row of its own under the others.
        if (std::string(kind) == "TiPlot") {
            // A row that has been started counts as taken: at row 4, column 3 the plot goes to y =
            // 5 + 5 * 52 = 265, while at column 0 row 4 itself is still free. The id advances here
            // too, which keeps it in step with the list.
            form.Add(
                dlg::Control("", id++, kind, WS_VISIBLE, 5, 5 + (row + (column ? 1 : 0)) * 52, 475, 110));
            continue;
        }
        form.Add(dlg::Control("", id++, kind, WS_VISIBLE, 5 + column * 80, 5 + row * 52, 75, 48));
        if (++column >= 6) column = 0, ++row;
    }
    return form;
}

// Binds every control to a member of its wrapper class.
class GalleryForm : public CDialog {
public:
    // The wrappers are made without windows, in list order, and owned by the vector. They get
    // their windows in DoDataExchange.
    explicit GalleryForm(const DialogTemplate* form) : CDialog(form) {
        for (const char* kind : InstrumentClassNames())
            members.emplace_back(CreateInstrumentCtrl(kind));
    }
    std::vector<std::unique_ptr<CInstrumentCtrl>> members;

protected:
    // Pairs each wrapper with the template control of the same index, so a wrapper of the wrong
    // class would be bound if the two orders differed.
    void DoDataExchange(CDataExchange* dx) override {
        CDialog::DoDataExchange(dx);
        for (std::size_t i = 0; i < members.size(); ++i)
            DDX_Control(dx, int(kFirstId + i), *members[i]);
    }
};

// A panel subclass of the program's kind, made for one styling call and then released.
class TemporaryPanel : public CiPanelX {
    // Gives the subclass runtime class information of its own, distinct from that of CiPanelX.
    DECLARE_DYNCREATE(TemporaryPanel)
};
IMPLEMENT_DYNCREATE(TemporaryPanel, CiPanelX)

// What each kind shows in the gallery.
void Dress(GalleryForm& form) {
    // Finds the member by its window class name, so the dialog must have been created. An unknown
    // name throws with that name, which ends the test instead of leaving a control undressed.
    auto at = [&](const char* kind) -> CInstrumentCtrl& {
        for (auto& member : form.members)
            if (member->GetClassName() == CString(kind)) return *member;
        throw std::runtime_error(kind);
    };
    at("TiKnob").SetProperty(knob::kPosition, 65.0);
    at("TiLedRectangle").SetProperty(led_rectangle::kActive, true);
    at("TiLedRectangle").SetProperty(led_rectangle::kCaption, std::string("RUN"));
    at("TiLedBar").SetProperty(led_bar::kValue, 72.0);
    auto& matrix = at("TiLedMatrix");
    // Lights columns 0, 2, 4 and 6 of the first row, so lit and dark cells both appear in the
    // picture.
    for (long long c = 0; c < 8; c += 2)
        matrix.InvokeMethod(led_matrix::kSetCellActive, {0LL, c, true});
    // The pointer count goes first because the second position belongs to a pointer that it adds.
    at("TiLinearGauge").SetProperty(linear_gauge::kPointerCount, 2LL);
    at("TiLinearGauge").SetProperty(linear_gauge::kPosition, 45.0);
    at("TiLinearGauge").SetProperty(linear_gauge::kPosition2, 70.0);
    auto& gauge = at("TiAngularGauge");
    gauge.SetProperty(angular_gauge::kMinimum, -130.0);
    gauge.SetProperty(angular_gauge::kMaximum, 0.0);
    gauge.SetProperty(angular_gauge::kSectionCount, 5LL);
    const double ends[] = {-127, -40, -20, 0};
    // Five sections need four ends, written in rising order. Adding i to the first property number
    // relies on the four numbers being consecutive. The value -73 then lies in the second section,
    // between -127 and -40.
    for (int i = 0; i < 4; ++i)
        gauge.SetProperty(angular_gauge::kSectionEnd1 + i, ends[i]);
    gauge.SetProperty(angular_gauge::kValue, -73.0);
    gauge.SetProperty(angular_gauge::kCaption, std::string("S - dBm"));
    at("TiAnalogDisplay").SetProperty(analog_display::kValue, 12.5);
    at("TiCompass").SetProperty(compass::kHeading, 60.0);
    at("TiSlidingCompass").SetProperty(compass::kHeading, 60.0);
    at("TiRotationDisplay").SetProperty(rotation_display::kAngle, -45.0);
    auto& spectrum = at("TiSpectrumDisplay");
    // Gives 0, 37, 74, 11, 48 and so on: 32 different heights that look irregular yet are the same
    // in each run, as a stored screenshot needs.
    for (long long i = 0; i < 32; ++i)
        spectrum.InvokeMethod(spectrum_display::kSetBar, {i, double((i * 37) % 100)});
    at("TiSevenSegmentAnalog").SetProperty(seven_segment_analog::kValue, 145.525);
    at("TiSevenSegmentAnalog").SetProperty(seven_segment_analog::kDecimals, 3LL);
    at("TiSevenSegmentInteger").SetProperty(seven_segment_integer::kValue, 1234LL);
    // The hexadecimal display takes its value through the integer display's property number.
    at("TiSevenSegmentHexadecimal").SetProperty(seven_segment_integer::kValue, 0xBEEFLL);
    // 13 * 3600 + 42 * 60 + 7 = 49,327 seconds, shown as 13:42:07. The 3723.5 below is 1 hour, 2
    // minutes and 3.5 seconds.
    at("TiSevenSegmentClock").SetProperty(seven_segment_clock::kSeconds, 13 * 3600.0 + 42 * 60 + 7);
    at("TiSevenSegmentClockSMPTE").SetProperty(seven_segment_clock::kSeconds, 3723.5);
    at("TiLCDMatrix").SetProperty(lcd_matrix::kText, std::string("TG 4711 [03]"));
    at("TiSwitchToggle").SetProperty(switch_toggle::kActive, true);
    // The count precedes captions and position, so that there are four places for the four
    // captions and for the selection.
    at("TiSwitchSlider").SetProperty(switch_slider::kPositionCount, 4LL);
    at("TiSwitchSlider").SetProperty(switch_slider::kPositionCaptions, std::string("FM,FM-W,AM,USB"));
    at("TiSwitchSlider").SetProperty(switch_slider::kPosition, 2LL);
    at("TiSwitchRotary").SetProperty(switch_rotary::kPosition, 1LL);
    at("TiSwitchLed").SetProperty(switch_led::kActive, true);
    at("TiSlider").SetProperty(slider::kPosition, 30.0);
    at("TiLabel").SetProperty(DISPID_CAPTION, std::string("AR8200 Mk3"));
    at("TiEdit").SetProperty(edit::kText, std::string("NOAA 3"));
    at("TiAnalogOutput").SetProperty(analog_output::kValue, 145.5);
    auto& combo = at("TiModeComboBox");
    combo.InvokeMethod(mode_combo::kAddItem, {std::string("FM"), 0LL});
    combo.InvokeMethod(mode_combo::kAddItem, {std::string("AM"), 1LL});
    combo.SetProperty(mode_combo::kSelectedValue, 1LL);
    at("TiPanel").SetProperty(DISPID_CAPTION, std::string("Peak Level"));
    auto* plot = static_cast<CiPlotX&>(at("TiPlot")).GetPlot();
    plot->SetProperty(plot::kTitle, std::string("Sweep"));
    // The numbers are a start and a span: 100 with 10 covers the points from 100 to 110 added
    // below, and -130 with 130 reaches up to 0.
    plot->SetAxis(PlotWidget::FrequencyAxis, 100, 10);
    plot->SetAxis(PlotWidget::LevelAxis, -130, 130);
    const int channel = plot->AddChannel("Signal");
    // Brackets the 101 points and the cursors as one update, and must be paired with EndUpdate.
    plot->BeginUpdate();
    // A bell curve: at i = 50 the point is 105 with -120 + 80 = -40, and towards both ends it
    // sinks to about -120. The divisor 60.0 keeps the division in floating point.
    for (int i = 0; i <= 100; ++i)
        plot->AddPoint(channel, 100 + i / 10.0, -120 + 80 * std::exp(-(i - 50) * (i - 50) / 60.0));
    plot->SetCursorsVisible(true);
    plot->EndUpdate();
}

// More than one colour inside the control's place: it drew something.
bool ShowsSomething(const QImage& image, const QRect& place) {
    // The top left pixel is the reference, and the first pixel that differs ends the search. The
    // place must lie inside the image.
    const QRgb first = image.pixel(place.topLeft());
    // QRect's bottom and right are the last row and column inside it, hence <= in both loops.
    for (int y = place.top(); y <= place.bottom(); ++y)
        for (int x = place.left(); x <= place.right(); ++x)
            if (image.pixel(x, y) != first) return true;
    return false;
}

TEST(GalleryTest, EveryClassBuildsFromATemplateBindsSurvivesSubclassingAndShows) {
    const DialogTemplate form = GalleryTemplate();
    // Each lint problem becomes a failure of its own and the test goes on, so one run lists them
    // together.
    for (const std::string& problem : LintDialogTemplate(form))
        ADD_FAILURE() << problem;
    GalleryForm gallery(&form);
    ASSERT_TRUE(gallery.CreateIndirect(&form));
    ProcessPendingEvents();

    // Bound: every member holds its window, of its own class.
    std::set<std::string> kinds;
    for (auto& member : gallery.members) {
        ASSERT_TRUE(member->GetSafeHwnd()) << member->GetRuntimeClass()->m_lpszClassName;
        // The lookup by id must return the bound member itself, not some other wrapper for the
        // same window.
        EXPECT_EQ(gallery.GetDlgItem(member->GetDlgCtrlID()), member.get());
        // A set drops duplicates, so the size check below fails if two members turn out to have
        // the same window class.
        kinds.insert(member->GetClassName().c_str());
    }
    EXPECT_EQ(kinds.size(), InstrumentClassNames().size());

    // A skinning walk finds the kinds by window class and styles them through the wrapper.
    int styled = 0;
    for (CWnd* child : gallery.GetChildren()) {
        auto* control = DYNAMIC_DOWNCAST(CInstrumentCtrl, child);
        // A child that is no instrument stops the test here, before the pointer is used.
        ASSERT_NE(control, nullptr);
        if (child->GetClassName().CompareNoCase("TiKnob") == 0) {
            control->SetProperty(49, false);
            control->SetProperty(knob::kKnobColor, 0xD8E9ECLL);
            ++styled;
        }
    }
    EXPECT_EQ(styled, 1);

    // Comes before the subclassing because the caption set here is the state the temporary object
    // has to find.
    Dress(gallery);

    // A temporary subclass (as the skinning does with a panel) keeps the state it finds.
    CWnd* panelWnd = nullptr;
    for (auto& member : gallery.members)
        if (member->GetClassName() == CString("TiPanel")) panelWnd = member.get();
    ASSERT_NE(panelWnd, nullptr);
    // Kept so that the panel can be looked up afresh by id once the temporary object is gone.
    const int panelId = panelWnd->GetDlgCtrlID();
    {
        // The inner block destroys the temporary before the checks that follow. It has to let go
        // of the window first, because a CWnd that still holds a window destroys it in its
        // destructor.
        TemporaryPanel temporary;
        ASSERT_TRUE(temporary.SubclassWindow(panelWnd->GetSafeHwnd()));
        EXPECT_EQ(temporary.GetCaption(), CString("Peak Level"));
        temporary.SetColorProperty(panel::kColor, 0x804000);
        temporary.UnsubclassWindow();
    }
    // The window went back to an object of its own class, with what the subclass set.
    auto* panel = DYNAMIC_DOWNCAST(CiPanelX, gallery.GetDlgItem(panelId));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetCaption(), CString("Peak Level"));
    EXPECT_EQ(panel->GetColorProperty(panel::kColor), COLORREF(0x804000));

    // Lets pending repaints happen, so that the picture shows the values from Dress and the new
    // panel colour.
    ProcessPendingEvents();
    ExpectScreenshot(gallery.GetWidget(), "instrument_gallery");
    const QImage shot = GrabScreenshot(gallery.GetWidget());
    // The children's geometry is relative to the form, which is also what was grabbed, so the
    // rectangles fit the image directly. This names the control that stayed blank, where the
    // comparison above judges the picture as a whole.
    for (CWnd* child : gallery.GetChildren()) {
        const QRect place = child->GetWidget()->geometry();
        EXPECT_TRUE(ShowsSomething(shot, place)) << child->GetClassName().c_str();
    }
    // The windows go while the member wrappers still exist.
    gallery.DestroyWindow();
}

} // namespace
