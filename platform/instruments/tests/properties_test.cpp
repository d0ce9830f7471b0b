// Properties by dispatch id: what each kind draws or acts on reads back as written (or as
// clamped into its range), ids a kind does not draw are kept, and bad values are refused.
#include "instrument_test_support.h"

#include "instruments/instrument_widget.h"

#include <qwt/qwt_abstract_scale_draw.h>
#include <qwt/qwt_knob.h>
#include <qwt/qwt_round_scale_draw.h>
#include <qwt/qwt_scale_div.h>
#include <qwt/qwt_scale_map.h>
#include <qwt/qwt_text.h>

#include <QImage>

#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace {

struct RoundTrip {
    const char* className;
    int dispid;
    InstrumentValue written;
    InstrumentValue read; // what the control answers afterwards
};

const RoundTrip kRoundTrips[] = {
    // Shared by every kind.
    {"TiKnob", DISPID_BACKCOLOR, 0x808000LL, 0x808000LL},
    {"TiPlot", DISPID_CAPTION, std::string("Scope"), std::string("Scope")},
    // Knob: position within its range, the font object's name, colours, unit text.
    {"TiKnob", knob::kPosition, 42.5, 42.5},
    {"TiKnob", knob::kPosition, 250.0, 100.0},
    {"TiKnob", knob::kPosition, -3LL, 0.0},
    {"TiKnob", knob::kFont, std::string("Tahoma"), std::string("Tahoma")},
    {"TiKnob", knob::kIndicatorColor, 0x00FF00LL, 0x00FF00LL},
    {"TiKnob", knob::kKnobColor, 0xD8E9ECLL, 0xD8E9ECLL},
    {"TiKnob", knob::kUnitText, std::string(" %"), std::string(" %")},
    {"TiKnob", knob::kTickCount, 9LL, 9LL},
    {"TiKnob", 49, false, false}, // styling ids the knob does not draw are kept
    {"TiKnob", 71, 0x80LL, 0x80LL},
    // Lamps.
    {"TiLedRectangle", led_rectangle::kActive, true, true},
    {"TiLedRectangle", led_rectangle::kActive, 5LL, true},
    {"TiLedRectangle", led_rectangle::kCaption, std::string("RUN"), std::string("RUN")},
    {"TiLedRectangle", led_rectangle::kCaptionColor, 0xFFLL, 0xFFLL},
    {"TiLedRectangle", 13, false, false},
    {"TiLedBar", led_bar::kValue, 37.0, 37.0},
    {"TiLedBar", led_bar::kValue, 140.0, 100.0},
    {"TiLedBar", led_bar::kBorderStyle, 0LL, 0LL},
    {"TiLedMatrix", led_matrix::kActiveColor, 0x8000FFLL, 0x8000FFLL},
    {"TiSwitchLed", switch_led::kActive, true, true},
    // Gauges.
    {"TiLinearGauge", linear_gauge::kPosition, 12.0, 12.0},
    {"TiLinearGauge", linear_gauge::kPointerCount, 5LL, 2LL},
    {"TiAngularGauge", angular_gauge::kMinimum, -130.0, -130.0},
    {"TiAngularGauge", angular_gauge::kValue, 500.0, 100.0},
    {"TiAngularGauge", angular_gauge::kSectionCount, 5LL, 5LL},
    {"TiAngularGauge", angular_gauge::kSectionEnd1 + 2, -20.0, -20.0},
    {"TiAngularGauge", angular_gauge::kSectionColor1 + 4, 0x808000LL, 0x808000LL},
    {"TiAngularGauge", angular_gauge::kCaption, std::string("S - dBm"), std::string("S - dBm")},
    {"TiCompass", compass::kHeading, 370.0, 10.0},
    {"TiSlidingCompass", compass::kHeading, -90.0, 270.0},
    {"TiRotationDisplay", rotation_display::kAngle, -5.0, 355.0},
    {"TiCompass", compass::kNeedleColor, 0LL, 0LL},
    {"TiAnalogDisplay", analog_display::kValue, 3.25, 3.25},
    {"TiSpectrumDisplay", spectrum_display::kBarCount, 128LL, 128LL},
    // Displays.
    {"TiSevenSegmentAnalog", seven_segment_analog::kValue, 145.5, 145.5},
    {"TiSevenSegmentAnalog", seven_segment_analog::kDecimals, 3LL, 3LL},
    {"TiSevenSegmentAnalog", seven_segment_analog::kSegmentColor, 0x00FFFFLL, 0x00FFFFLL},
    {"TiSevenSegmentInteger", seven_segment_integer::kValue, 1234LL, 1234LL},
    {"TiSevenSegmentInteger", seven_segment_integer::kBackgroundColor, 0x808000LL, 0x808000LL},
    {"TiSevenSegmentHexadecimal", seven_segment_integer::kValue, 0xFFFFLL, 0xFFFFLL},
    {"TiSevenSegmentClock", seven_segment_clock::kSeconds, 3661.0, 3661.0},
    {"TiSevenSegmentClock", seven_segment_clock::kSeconds, 86400.0 + 5, 5.0},
    {"TiSevenSegmentClockSMPTE", seven_segment_clock::kSmpteSegmentColor, 0xFFLL, 0xFFLL},
    {"TiLCDMatrix", lcd_matrix::kText, std::string("TG 1234"), std::string("TG 1234")},
    {"TiLCDMatrix", lcd_matrix::kColumnCount, 14LL, 14LL},
    // Switches and the slider.
    {"TiSwitchToggle", switch_toggle::kActive, true, true},
    {"TiSwitchRocker", switch_toggle::kActive, true, true},
    {"TiSwitchSlider", switch_slider::kPositionCount, 6LL, 6LL},
    {"TiSwitchSlider", switch_slider::kPosition, 9LL, 1LL}, // two positions by default
    {"TiSwitchSlider", switch_slider::kPositionCaptions, std::string("FM,FM-W"), std::string("FM,FM-W")},
    {"TiSwitchSlider", 33, false, false},
    {"TiSwitchRotary", switch_rotary::kPosition, 3LL, 3LL},
    {"TiSwitchRotary", switch_rotary::kPosition, -1LL, 0LL},
    {"TiSlider", slider::kPosition, 75.0, 75.0},
    {"TiSlider", slider::kMinimum, 10.0, 10.0},
    // Text controls.
    {"TiLabel", DISPID_CAPTION, std::string("AR8200"), std::string("AR8200")},
    {"TiLabel", label::kFontColor, 0x3F85CDLL, 0x3F85CDLL},
    {"TiLabel", label::kOption, true, true},
    {"TiEdit", edit::kText, std::string("NOAA 3"), std::string("NOAA 3")},
    {"TiAnalogOutput", analog_output::kValue, 145.125, 145.125},
    {"TiModeComboBox", mode_combo::kSelectedValue, 7LL, -1LL}, // no item carries 7
    {"TiPanel", panel::kColor, 0x808000LL, 0x808000LL},
    {"TiPanel", DISPID_CAPTION, std::string("Peak Level"), std::string("Peak Level")},
    {"TiPhonePad", phone_pad::kKeyColor, 0xD54600LL, 0xD54600LL},
    {"TiPhonePad", 6, false, false},
    {"TiPlot", plot::kTitle, std::string("RF Spectrum Analyzer - AR8200"),
     std::string("RF Spectrum Analyzer - AR8200")},
};

class PropertiesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(form.Open()); }
    EventRecorder form;
};

TEST_F(PropertiesTest, PropertiesRoundTripByDispatchIdWithoutEvents) {
    for (const RoundTrip& trip : kRoundTrips) {
        SCOPED_TRACE(std::string(trip.className) + " id " + std::to_string(trip.dispid));
        auto control = MakeControl(trip.className, form, 100);
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(control->SetProperty(trip.dispid, trip.written));
        EXPECT_EQ(control->GetProperty(trip.dispid), trip.read);
        control->DestroyWindow();
    }
    // A display refresh runs no handler.
    EXPECT_TRUE(form.events.empty());
}

TEST_F(PropertiesTest, NanInfinityAndWrongTypesAreRefusedAndLeaveTheValue) {
    auto knob = MakeControl("TiKnob", form, 100);
    ASSERT_TRUE(knob->SetProperty(knob::kPosition, 20.0));
    for (const InstrumentValue& bad :
         {InstrumentValue(std::nan("")), InstrumentValue(std::numeric_limits<double>::infinity()),
          InstrumentValue(std::string("twenty")), InstrumentValue()}) {
        EXPECT_FALSE(knob->SetProperty(knob::kPosition, bad));
        EXPECT_EQ(knob->GetProperty(knob::kPosition), InstrumentValue(20.0));
    }
    EXPECT_FALSE(knob->SetProperty(1234, std::nan(""))); // even an id the knob does not draw
    EXPECT_EQ(knob->GetProperty(1234), InstrumentValue());
    // Methods take the same care.
    auto typed = static_cast<CiKnobX*>(knob.get());
    typed->SetPositionNoEvent(std::nan(""));
    EXPECT_DOUBLE_EQ(typed->GetPosition(), 20.0);
}

TEST_F(PropertiesTest, ANarrowerRangePullsThePositionIn) {
    auto knob = MakeControl("TiKnob", form, 100);
    auto* typed = static_cast<CiKnobX*>(knob.get());
    typed->SetPosition(80);
    typed->SetPositionMax(50);
    EXPECT_DOUBLE_EQ(typed->GetPosition(), 50);
    auto rotary = MakeControl("TiSwitchRotary", form, 101);
    rotary->SetProperty(switch_rotary::kPosition, 3LL);
    rotary->SetProperty(switch_rotary::kPositionCount, 2LL);
    EXPECT_EQ(rotary->GetLongProperty(switch_rotary::kPosition), 1);
}

TEST_F(PropertiesTest, AKnobsScaleReadsOnItsBackgroundAndATuningKnobWritesNoLabels) {
    struct Case {
        const char* what;
        long long indicator;           // COLORREF
        std::optional<long long> back; // none: the form's own
        double rotation;
        bool labels;
    };
    const Case cases[] = {
        {"the kit's defaults", -1, std::nullopt, 270.0, true},
        {"a yellow indicator on a light form", 0x00FFFFLL, std::nullopt, 270.0, true},
        {"a dark indicator on a dark panel", 0x400000LL, 0x202020LL, 270.0, true},
        {"a readable indicator keeps its colour", 0x800000LL, 0xF0F0F0LL, 300.0, true},
        {"a tuning knob of ten turns", 0x00FFFFLL, std::nullopt, 3600.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto control = MakeControl("TiKnob", form, 100, CRect(0, 0, 90, 90));
        ASSERT_NE(control, nullptr);
        if (c.indicator >= 0) control->SetProperty(knob::kIndicatorColor, c.indicator);
        if (c.back) control->SetProperty(DISPID_BACKCOLOR, *c.back);
        control->SetProperty(knob::kRotation, c.rotation);
        auto* knob = control->GetWidget()->findChild<QwtKnob*>();
        ASSERT_NE(knob, nullptr);
        const QColor background =
            c.back ? ColorRefToQColor(*c.back) : control->GetWidget()->palette().color(QPalette::Window);
        const QColor scale = knob->palette().color(QPalette::Text);
        EXPECT_GE(ContrastRatio(scale, background), kReadableContrast) << scale.name().toStdString();
        if (c.indicator >= 0 &&
            ContrastRatio(ColorRefToQColor(c.indicator), background) >= kReadableContrast) {
            EXPECT_EQ(scale, ColorRefToQColor(c.indicator));
        }
        EXPECT_EQ(knob->scaleDraw()->hasComponent(QwtAbstractScaleDraw::Labels), c.labels);
        control->DestroyWindow();
    }
}

// The values written around a knob never run into each other: a small knob writes fewer of
// them (or none), a big one all its ticks'. Each label sits where the scale draws it: beyond
// the ticks, in the direction of its value's angle.
TEST_F(PropertiesTest, AKnobsScaleValuesDoNotOverlapWhateverItsSize) {
    for (const int size : {48, 56, 72, 90, 160}) {
        SCOPED_TRACE(size);
        auto control = MakeControl("TiKnob", form, 100, CRect(0, 0, size, size));
        ASSERT_NE(control, nullptr);
        control->SetProperty(knob::kTickCount, 11LL);
        auto* knob = control->GetWidget()->findChild<QwtKnob*>();
        ASSERT_NE(knob, nullptr);
        knob->grab(); // lays the scale out as a paint does
        const QwtRoundScaleDraw* scale = knob->scaleDraw();
        if (!scale->hasComponent(QwtAbstractScaleDraw::Labels)) continue;
        double radius = scale->radius() + scale->spacing() + scale->tickLength(QwtScaleDiv::MajorTick);
        std::vector<QRectF> labels;
        for (const double value : scale->scaleDiv().ticks(QwtScaleDiv::MajorTick)) {
            const QSizeF text = scale->label(value).textSize(knob->font());
            const double arc = scale->scaleMap().transform(value) * M_PI / 180;
            const QPointF at(scale->center().x() + (radius + text.width() / 2) * std::sin(arc),
                             scale->center().y() - (radius + text.height() / 2) * std::cos(arc));
            labels.emplace_back(at.x() - text.width() / 2, at.y() - text.height() / 2, text.width(),
                                text.height());
        }
        EXPECT_GE(labels.size(), 2u);
        for (size_t i = 1; i < labels.size(); ++i)
            EXPECT_FALSE(labels[i].adjusted(1, 1, -1, -1).intersects(labels[i - 1]))
                << "labels " << i - 1 << " and " << i << " overlap";
        control->DestroyWindow();
    }
}

// The knob's position mark is drawn in its indicator colour, which the windows change to show
// the knob's state: the knob's face must differ between two indicator colours.
TEST_F(PropertiesTest, AKnobsPositionMarkTakesTheIndicatorColour) {
    for (const CRect place : {CRect(0, 0, 90, 90), CRect(0, 0, 36, 36), CRect(0, 0, 150, 150)}) {
        SCOPED_TRACE(place.Width());
        auto control = MakeControl("TiKnob", form, 100, place);
        ASSERT_NE(control, nullptr);
        control->SetProperty(knob::kPosition, 70.0);
        auto* knob = control->GetWidget()->findChild<QwtKnob*>();
        ASSERT_NE(knob, nullptr);
        const auto face = [&](long long indicator) {
            control->SetProperty(knob::kIndicatorColor, indicator);
            return knob->grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        const QImage red = face(0x0000FFLL), blue = face(0xFF0000LL);
        const QRect rect = knob->knobRect();
        const QPointF centre = QRectF(rect).center();
        const double radius = rect.width() / 2.0 - knob->borderWidth();
        int marked = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                if (std::hypot(x - centre.x(), y - centre.y()) < radius &&
                    red.pixel(x, y) != blue.pixel(x, y))
                    ++marked;
        EXPECT_GE(marked, 4);
        control->DestroyWindow();
    }
}

TEST_F(PropertiesTest, IndexesOutsideTheControlAreIgnored) {
    auto matrix = MakeControl("TiLedMatrix", form, 100);
    auto* leds = static_cast<CiLedMatrixX*>(matrix.get());
    leds->SetRowCount(1);
    leds->SetColumnCount(8);
    leds->SetIndicatorActive(0, 7, TRUE);
    leds->SetIndicatorActive(0, 8, TRUE);  // no column 8
    leds->SetIndicatorActive(-1, 0, TRUE); // no row -1
    leds->SetIndicatorColor(3, 3, 0xFF);
    EXPECT_TRUE(leds->GetIndicatorActive(0, 7));
    EXPECT_FALSE(leds->GetIndicatorActive(0, 8));

    auto gauge = MakeControl("TiLinearGauge", form, 101);
    auto* linear = static_cast<CiLinearGaugeX*>(gauge.get());
    linear->SetPointerPosition(1, 50); // one pointer only: ignored
    EXPECT_EQ(linear->GetProperty(linear_gauge::kPosition2), InstrumentValue(0.0));
    linear->SetPointerCount(2);
    linear->SetPointerPosition(1, 50);
    linear->SetPointerPosition(0, 30);
    EXPECT_DOUBLE_EQ(linear->GetPointerPosition(1), 50);
    linear->Reset();
    EXPECT_DOUBLE_EQ(linear->GetPointerPosition(0), 0);
    EXPECT_DOUBLE_EQ(linear->GetPointerPosition(1), 0);

    auto bars = MakeControl("TiSpectrumDisplay", form, 102);
    auto* spectrum = static_cast<CiSpectrumDisplayX*>(bars.get());
    spectrum->SetBarCount(128);
    spectrum->SetRange(-127, 0);
    spectrum->SetBar(127, -40);
    spectrum->SetBar(128, -40); // past the last bar
    spectrum->SetBar(5, 30);    // above the range: clamped
    EXPECT_DOUBLE_EQ(spectrum->GetBar(127), -40);
    EXPECT_DOUBLE_EQ(spectrum->GetBar(5), 0);
    spectrum->Clear();
    EXPECT_DOUBLE_EQ(spectrum->GetBar(127), -127);
}

TEST_F(PropertiesTest, ModeComboSelectsByValueAndNothingForAnUnknownValue) {
    auto control = MakeControl("TiModeComboBox", form, 100);
    auto* combo = static_cast<CiModeComboBoxX*>(control.get());
    combo->AddItem("FM", 0);
    combo->AddItem("AM", 1);
    combo->AddItem("USB", 3);
    EXPECT_EQ(combo->GetItemCount(), 3);
    EXPECT_EQ(combo->GetSelectedItemValue(), -1);
    combo->SetSelectedItemValue(3);
    EXPECT_EQ(combo->GetSelectedItemValue(), 3);
    combo->SetSelectedItemValue(2);
    EXPECT_EQ(combo->GetSelectedItemValue(), -1);
    // The value shown already, set again (as a window does on every tick), stays selected.
    combo->SetSelectedItemValue(1);
    combo->SetSelectedItemValue(1);
    EXPECT_EQ(combo->GetSelectedItemValue(), 1);
    combo->Clear();
    EXPECT_EQ(combo->GetItemCount(), 0);
    EXPECT_EQ(combo->GetSelectedItemValue(), -1);
    combo->SetSelectedItemValue(1);
    EXPECT_EQ(combo->GetSelectedItemValue(), -1);
}

// A lamp draws each of its looks once and copies it after: whatever it shows changes, it looks
// as a lamp drawn afresh with the same properties, and back as it was when it goes out again.
TEST_F(PropertiesTest, ALampLooksAsDrawnAfreshAfterEveryChange) {
    struct Change {
        const char* what;
        int dispid; // 0: a new size
        InstrumentValue value;
    };
    const Change kChanges[] = {
        {"caption", led_rectangle::kCaption, std::string("TX")},
        {"lit colour", led_rectangle::kActiveColor, 0x0000FFLL},
        {"caption colour", led_rectangle::kCaptionColor, 0xFFFFFFLL},
        {"frame colour", led_rectangle::kColor, 0x400040LL},
        {"unlit colour", led_rectangle::kInactiveColor, 0x004000LL},
        {"size", 0, {}},
    };
    const auto look = [](CInstrumentCtrl& lamp) { return lamp.GetWidget()->grab().toImage(); };
    auto lamp = MakeControl("TiLedRectangle", form, 100, CRect(10, 10, 60, 30));
    ASSERT_NE(lamp, nullptr);
    std::vector<std::pair<int, InstrumentValue>> written = {{led_rectangle::kCaption, std::string("RX")}};
    lamp->SetProperty(led_rectangle::kCaption, std::string("RX"));
    const QImage unlit = look(*lamp);
    lamp->SetProperty(led_rectangle::kActive, true);
    const QImage lit = look(*lamp);
    EXPECT_NE(lit, unlit);
    lamp->SetProperty(led_rectangle::kActive, false);
    EXPECT_EQ(look(*lamp), unlit);
    CRect place(10, 10, 60, 30);
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.what);
        for (bool on : {true, false}) {
            lamp->SetProperty(led_rectangle::kActive, on);
            look(*lamp); // the look before the change is drawn and kept
        }
        if (change.dispid == 0)
            place = CRect(10, 10, 80, 36);
        else
            written.emplace_back(change.dispid, change.value);
        lamp->MoveWindow(place);
        if (change.dispid) lamp->SetProperty(change.dispid, change.value);
        for (bool on : {true, false}) {
            lamp->SetProperty(led_rectangle::kActive, on);
            auto fresh = MakeControl("TiLedRectangle", form, 101, place);
            ASSERT_NE(fresh, nullptr);
            for (const auto& [dispid, value] : written)
                fresh->SetProperty(dispid, value);
            fresh->SetProperty(led_rectangle::kActive, on);
            EXPECT_EQ(look(*lamp), look(*fresh)) << (on ? "lit" : "unlit");
        }
    }
}

// Degenerate ranges and sections given out of order draw without trouble.
TEST_F(PropertiesTest, ZeroRangesAndUnorderedSectionsStillPaint) {
    auto gauge = MakeControl("TiAngularGauge", form, 100);
    gauge->SetProperty(angular_gauge::kMinimum, -50.0);
    gauge->SetProperty(angular_gauge::kMaximum, -50.0);
    gauge->SetProperty(angular_gauge::kSectionCount, 5LL);
    for (int i = 0; i < 4; ++i)
        gauge->SetProperty(angular_gauge::kSectionEnd1 + i, double(-10 * i));
    gauge->SetProperty(angular_gauge::kValue, 3.0);
    EXPECT_DOUBLE_EQ(gauge->GetDoubleProperty(angular_gauge::kValue), -50.0);
    EXPECT_FALSE(gauge->GetWidget()->grab().isNull());

    for (const char* kind : {"TiKnob", "TiSlider", "TiLinearGauge", "TiSpectrumDisplay"}) {
        auto control = MakeControl(kind, form, 101);
        for (int dispid :
             {knob::kMaximum, knob::kMinimum, slider::kMaximum, slider::kMinimum, linear_gauge::kMinimum,
              linear_gauge::kMaximum, spectrum_display::kMinimum, spectrum_display::kMaximum})
            control->SetProperty(dispid, 0.0);
        EXPECT_FALSE(control->GetWidget()->grab().isNull()) << kind;
    }
}

TEST_F(PropertiesTest, AControlWithoutAWindowAnswersHarmlessly) {
    CiKnobX knob;
    EXPECT_FALSE(knob.SetProperty(knob::kPosition, 3.0));
    EXPECT_EQ(knob.GetProperty(knob::kPosition), InstrumentValue());
    EXPECT_DOUBLE_EQ(knob.GetPosition(), 0.0);
    knob.SetPositionNoEvent(4.0);
    CiPlotX plot;
    plot.BeginUpdate();
    EXPECT_FALSE(plot.GetToolEngaged());
}

TEST_F(PropertiesTest, TheWindowTextIsTheCaptionAndTheClassIsTheKinds) {
    for (const char* kind : InstrumentClassNames()) {
        auto control = MakeControl(kind, form, 100);
        ASSERT_NE(control, nullptr) << kind;
        EXPECT_EQ(control->GetClassName(), CString(kind));
        control->SetWindowText("Caption");
        EXPECT_EQ(control->GetCaption(), CString("Caption")) << kind;
        EXPECT_EQ(control->GetWindowText(), CString("Caption")) << kind;
    }
}

} // namespace
