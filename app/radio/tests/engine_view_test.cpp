// The engine diagnostics view: the dump of a known engine and device status (golden text,
// UPDATE_GOLDENS=1 rewrites it), texts kept inside their fields whether terminated or not,
// divisions by zero giving 0, "SQE" lines only for a slave engine, and a blank view without a
// rig or when the records cannot be read.
#include "mfc/tests/ui_environment.h"

#include "radio/engine_view.h"
#include "shell/rig.h"

#include "dravik/radio.h"
#include "mfc/dc.h"
#include "testing/checkout_paths.h"
#include "testing/file_contents.h"
#include "testing/temporary_home.h"
#include "testing/ui/host_frame.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

// Fills an engine record, a device record and timing figures with fixed values, has
// CEngineView::FormatLines turn them into text lines, and compares those lines as a whole with a
// golden file or singly by index. Each test builds its own Records and may change fields before it
// calls Lines again. The last test instead creates the view in a host frame and compares what it
// draws with a white image.
struct Records {
    std::unique_ptr<scan_engine> engine = std::make_unique<scan_engine>();
    std::unique_ptr<device> status = std::make_unique<device>();
    engine_timing_stats timing{};

    // The explicit T sets how many bytes are written: a bare 1 would be an int and overwrite three
    // bytes more than the single one meant at offset 164. Copying bytes also works at offsets that
    // are not aligned for T.
    template <class T> static void Put(void* record, std::size_t offset, T value) {
        std::memcpy(static_cast<unsigned char*>(record) + offset, &value, sizeof value);
    }

    // A monitor engine on 162.55 MHz with a busy port.
    Records() {
        scan_engine& e = *engine;
        // Both records are cleared first, so that fields not set below print the same on each run
        // and the golden text stays stable.
        std::memset(&e, 0, sizeof e);
        std::memset(status.get(), 0, sizeof *status);
        e.mode = 4;
        e.current.frequency = 162550000;
        std::memcpy(e.current.info_text, "NOAA WX1 Weather", 16); // exactly 16: no NUL
        e.current.modulation = MOD_FM_N;
        e.current.attenuation = 2;
        e.current.channel_tag = 4711;
        // 900 ms over 30 steps is 30 ms a step; the tests below change only the count.
        e.step_time_sum = 900;
        e.step_count = 30;
        e.countdown = 17;
        e.radio_hold = 1;
        e.kind = 0;
        e.main_device = 0x00010002;
        e.program = 0xABCDEF01;
        e.air_time = 12345;
        e.engine_handle = 3;
        e.signal_obs = 40;
        e.signal_min = 12;
        e.signal_max = 200;
        std::memcpy(e.radio_name, "SIMVHF-1 with a long name", 20); // no NUL in 20 bytes
        e.id_hold = 1;
        device& d = *status;
        d.current_vfo.frequency = 162550000;
        d.round_trip = 42;
        d.Baud = 9600;
        Put<uint32_t>(&d, 2724, 5000);
        Put<uint32_t>(&d, 2728, 1200);
        Put<uint8_t>(&d, 164, 1);
        // The five characters are copied without a NUL; the cleared bytes behind them end the
        // text.
        std::memcpy(d.PortName, "COM12", 5);
        // Thirteen bytes with the closing carriage return, which the expected "RX buffer" line
        // does not show.
        std::memcpy(reinterpret_cast<char*>(&d) + 371, "FQ0162550000\r", 13);
        timing = {3, 30, 2, 10, 4, 10};
    }
    std::vector<std::string> Lines() const { return CEngineView::FormatLines(*engine, *status, timing); }
};

std::string Joined(const std::vector<std::string>& lines) {
    std::ostringstream text;
    for (const std::string& line : lines)
        text << line << '\n';
    return text.str();
}

TEST(EngineViewLines, AKnownEngineAndDeviceGiveTheGoldenDump) {
    const std::string actual = Joined(Records().Lines());
    const std::string path = CheckoutPath(VELTRIM_TEST_FOLDER "/goldens/engine_view.txt");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is read back. In a rewriting run the comparison below therefore passes with the new
    // text.
    if (std::getenv("UPDATE_GOLDENS")) std::ofstream(path, std::ios::binary) << actual;
    const std::string golden = FileContents(path);
    ASSERT_FALSE(golden.empty()) << "no golden text; run with UPDATE_GOLDENS=1";
    EXPECT_EQ(actual, golden);
}

TEST(EngineViewLines, ZeroDivisorsGiveZeroAndTextsStayInsideTheirFields) {
    Records records;
    struct Case {
        std::size_t line;
        const char* text;
    };
    records.engine->step_count = 0;
    records.timing.divisor = 0;
    const auto zeroLines = records.Lines();
    EXPECT_EQ(zeroLines[3], "Chans/sec:             0");
    EXPECT_EQ(zeroLines[27], "Total avg err:         0");
    // In whole numbers 900 / 1000 is 0, so a count that is not zero can still lead to a division
    // by zero.
    records.engine->step_count = 1000; // more steps than milliseconds: under 1 ms a step
    EXPECT_EQ(records.Lines()[3], "Chans/sec:             0");

    // A fresh set, because the one above has had its divisors changed.
    const auto lines = Records().Lines();
    const Case cases[] = {
        {4, "Info:   NOAA WX1 Weather"},
        {30, "Radio:  SIMVHF-1 with a long"}, // 20 bytes, no NUL
        {53, "Port name:         COM12"},
        {59, "RX buffer:  FQ0162550000"},
    };
    // Stops the test before the loop indexes lines that are not there; the highest index used is
    // 59.
    ASSERT_GE(lines.size(), 62u);
    for (const Case& c : cases)
        EXPECT_EQ(lines[c.line], c.text);
}

TEST(EngineViewLines, SqeLinesOnlyForASlaveEngine) {
    Records records;
    EXPECT_EQ(records.Lines().size(), 62u);
    for (uint8_t kind : {1, 3, 4}) {
        records.engine->kind = kind;
        EXPECT_EQ(records.Lines().size(), 62u) << int(kind);
    }
    records.engine->kind = 2;
    records.engine->hit_list[1].frequency = 155000000;
    std::memcpy(records.engine->hit_list[1].info_text, "Fire dispatch", 13);
    records.engine->hit_list[2].frequency = 0;
    std::memcpy(records.engine->hit_list[2].info_text, "Not in use", 10);
    const auto lines = records.Lines();
    ASSERT_EQ(lines.size(), 162u);
    EXPECT_EQ(lines[40], "Engine mode:       SLAVE");
    EXPECT_EQ(lines[63], "SQE:       Fire dispatch");
    EXPECT_EQ(lines[64], "SQE:                    ");
}

TEST(EngineViewWindow, RefreshesEverySecondAndStaysBlankWithoutReadableRecords) {
    TemporaryVeltrimHome home;
    HostFrame host;
    ASSERT_TRUE(host.Open(600, 300));
    auto* view = new CEngineView;
    ASSERT_TRUE(
        view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 580, 280), &host, AFX_IDW_PANE_FIRST));
    // KillTimer succeeds only for a running timer, so this shows that creating the view started
    // it, and it also stops refreshes during the rest of the test.
    EXPECT_TRUE(view->KillTimer(CEngineView::kRefreshTimer));
    CRect client;
    host.GetClientRect(&client);
    // The scrolled area is as wide as the host's client area and ten times as high.
    EXPECT_EQ(view->GetTotalSize(), CSize(client.Width(), 10 * client.Height()));

    // Without a rig, and with a rig whose engine is not running, nothing is drawn.
    Rig rig("SIMVHF-1", 1, Radio::CreateRadio(1));
    // The cast gives both elements the type Rig*, without which the braced list has no common type
    // to deduce.
    for (Rig* shown : {static_cast<Rig*>(nullptr), &rig}) {
        view->SetRig(shown);
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The inner block ends the device context and then the painter before the image is
            // compared.
            QPainter painter(&image);
            CDC dc(&painter);
            view->OnDraw(&dc);
        }
        QImage blank(300, 200, QImage::Format_RGB32);
        blank.fill(Qt::white);
        EXPECT_EQ(image, blank) << (shown ? "unreadable records" : "no rig");
    }
    view->DestroyWindow();
    host.DestroyWindow();
    ProcessPendingEvents();
}

} // namespace
