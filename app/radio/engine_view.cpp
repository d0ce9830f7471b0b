// CEngineView: the engine diagnostics tab. Every paint copies the engine and device records
// (about 19 KB) and the timing statistics and writes one formatted line per value.
#include "mfc/precompiled.h"

#include "radio/engine_view.h"

#include "shell/rig.h"

#include "dravik/id_record.h"
#include "dravik/radio.h"
#include "engine/scan_api.h"
#include "mfc/dc.h"
#include "mfc/wnd_messages.h"
#include "win/formatted_text.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <tuple>

IMPLEMENT_DYNCREATE(CEngineView, CScrollView)

namespace {

// Where the dump reads the records: byte offsets as the engine lays them out.
namespace engine_at {
constexpr std::size_t kCurrent = 341; // the 129-byte channel block being scanned
constexpr std::size_t kRadioName = 486;
constexpr std::size_t kHitList = 579; // 100 channel blocks
// These checks stop the build when a field moves. The ring offsets and the bare numbers in
// FormatLines have no such check and must be kept in step with the records by hand.
static_assert(offsetof(scan_engine, current) == kCurrent);
static_assert(offsetof(scan_engine, radio_name) == kRadioName);
static_assert(offsetof(scan_engine, hit_list) == kHitList);
static_assert(offsetof(scan_engine, step_time_sum) == 212 && offsetof(scan_engine, step_count) == 216);
static_assert(offsetof(scan_engine, current_id) == 294 && offsetof(scan_engine, kind) == 311);
} // namespace engine_at

namespace device_at {
constexpr std::size_t kCurrentVfo = 1463;
constexpr std::size_t kRadioName = 3327;
constexpr std::size_t kPortName = 3016;
constexpr std::size_t kReceiveRing = 371;
constexpr std::size_t kTransmitRing = 883;
static_assert(offsetof(device, current_vfo) == kCurrentVfo);
static_assert(offsetof(device, radio_name) == kRadioName);
static_assert(offsetof(device, PortName) == kPortName);
static_assert(offsetof(device, round_trip) == 108 && offsetof(device, Baud) == 150);
} // namespace device_at

constexpr int kBlankColumns = 26; // a column is as wide as 26 spaces
// Indexed by the engine's kind, so the order is fixed. kSlaveEngine is the index of "SLAVE".
const char* const kEngineKinds[] = {"NORMAL", "SEARCH", "SLAVE", "PEER", "MEAS"};
constexpr uint8_t kSlaveEngine = 2;

// Copies the bytes instead of casting the pointer, because fields lie at odd offsets (the 16-bit
// value at 1527, for one) where a direct read could be misaligned. The caller keeps offset plus
// the size of T within the record.
template <class T> T At(const void* record, std::size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
    return value;
}

// A text field of `size` bytes, whether it ends in a NUL or not.
std::string Text(const void* record, std::size_t offset, std::size_t size) {
    const char* text = static_cast<const char*>(record) + offset;
    // strnlen stops at the field's end, so a completely filled field does not run on into the next
    // one.
    return std::string(text, strnlen(text, size));
}

const char* YesNo(uint8_t flag) {
    return flag ? "YES" : "NO";
}

class LineWriter {
public:
    // The attribute lets the compiler check the arguments against the format. It counts the hidden
    // object pointer as argument 1, so the format is 2 and the values start at 3.
    void operator()(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        lines.push_back(FormattedTextV(format, args));
        va_end(args);
    }
    std::vector<std::string> lines;
};

} // namespace

BEGIN_MESSAGE_MAP(CEngineView, CScrollView)
ON_WM_TIMER()
END_MESSAGE_MAP()

CEngineView::CEngineView() {
    // Height 14, normal weight, ANSI, default precision and quality, fixed pitch, no face name.
    m_font.CreateFont(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 1 /* FIXED_PITCH */, nullptr);
    // The font has no face name, so the Qt font beneath is steered to a monospaced family. The
    // padded labels and values of FormatLines line up only when all characters are equally wide.
    QFont font = m_font.GetQFont();
    font.setStyleHint(QFont::Monospace);
    font.setFamily("monospace");
    font.setFixedPitch(true);
    m_font.SetQFont(font);
}

CEngineView::~CEngineView() = default;

BOOL CEngineView::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                         UINT id, CCreateContext* context) {
    if (!CScrollView::Create(className, windowName, style, rect, parent, id, context)) return FALSE;
    CRect client(0, 0, 0, 0);
    if (parent) parent->GetClientRect(&client);
    // Ten client heights leave room for the pages OnDraw stacks downwards: a parent area of 800 by
    // 600 gives a scroll area of 800 by 6000. The size is taken once, here.
    SetScrollSizes(MM_TEXT, CSize(client.Width(), 10 * client.Height()));
    SetTimer(kRefreshTimer, kRefreshMs, nullptr);
    return TRUE;
}

// The tick only asks for a repaint. The records are read in OnDraw, so each paint shows fresh
// values.
void CEngineView::OnTimer(UINT_PTR id) {
    CScrollView::OnTimer(id);
    Invalidate(TRUE);
}

// Works on the three records alone, without rig or window. The order of the calls is the order on
// the screen. Labels and field widths add up to 24 characters as long as a value fits its width,
// which leaves two blanks in a 26-character column, so a new line should keep to that total.
std::vector<std::string> CEngineView::FormatLines(const scan_engine& e, const device& d,
                                                  const engine_timing_stats& t) {
    const scan_vfo_record& block = e.current;
    const scan_vfo_record& tuned = d.current_vfo;
    LineWriter line;
    line("Scan state:           %02u", unsigned(e.mode));
    // Splits the number into millions and remainder. The zero padding matters: 162025000 prints as
    // 162.025000, not 162.25000.
    line("Frequency:   %4ld.%06ld", long(block.frequency / 1000000), long(block.frequency % 1000000));
    line("Device freq: %4ld.%06ld", long(tuned.frequency / 1000000), long(tuned.frequency % 1000000));
    // Average time of a step, then steps per 1000 time units: a sum of 500 over 10 steps gives 50,
    // shown as 20. Both divisors are tested, so no steps yet, or an average that rounds down to 0,
    // prints 0.
    const uint32_t perStep = e.step_count ? e.step_time_sum / e.step_count : 0;
    line("Chans/sec:    %10u", perStep ? 1000u / perStep : 0u);
    line("Info:   %16.16s", Text(&block, offsetof(scan_vfo_record, info_text), 16).c_str());
    line("Mode:             %6s", ModulationName(block.modulation));
    line("Engine system:    %6u", unsigned(At<uint8_t>(&block, 42)));
    // The same field as in the line above, read from the device's tuned block: 1463, where
    // current_vfo starts, plus 42.
    line("Device system:    %6u", unsigned(At<uint8_t>(&d, 1505)));
    IdRecord id{};
    // A raw copy, so IdRecord and the engine's ID record must agree in size and layout.
    std::memcpy(&id, &e.current_id, sizeof id);
    line("ID:     %16s", format_user(id).c_str());
    line("Tick count:        %5u", unsigned(e.countdown));
    line("Round trip:        %5u", d.round_trip);
    line("Device cmd state: %6u", unsigned(At<uint8_t>(&d, 166)));
    line("Device squelch: %8u", unsigned(At<uint8_t>(&d, 205)));
    line("Device RSSI:    %8u", unsigned(At<uint8_t>(&d, 206)));
    line("Radio hold: %12.12s", YesNo(e.radio_hold));
    line("Reader hold:%12.12s", YesNo(e.reader_hold));
    line("Engine hold:%12.12s", YesNo(e.hold));
    line("Engine meas stop:%7.7s", YesNo(e.meas_stop));
    line("Baud rate:      %8u", unsigned(d.Baud));
    // When the byte at 164 is set, the sent bytes are taken off the received ones: 1500 received
    // and 400 sent print as 1100. With fewer received than sent the plain count is shown, since
    // the unsigned difference would wrap to a huge number.
    const uint32_t sent = At<uint32_t>(&d, 2728), received = At<uint32_t>(&d, 2724);
    line("TX byte count:  %8u", sent);
    line("RX byte count:  %8u", At<uint8_t>(&d, 164) && received >= sent ? received - sent : received);
    line("SIO int count:  %8u", At<uint32_t>(&d, 2732));
    line("Early count:  %10d", int(t.early_count));
    line("Early total:  %10d", int(t.early_total));
    line("Late count:   %10d", int(t.late_count));
    line("Late total:   %10d", int(t.late_total));
    // The unsigned difference may wrap, and the cast to int in the next line turns it back into a
    // signed value: 40 late and 100 early print as -60.
    const uint32_t error = t.late_total - t.early_total;
    line("Total cum err: %9d", int(error));
    line("Total avg err: %9d", int(t.divisor ? error / t.divisor : 0));
    line("Timer period: %10d", int(t.timer_period));
    line("Attenuation:          %2d", int(block.attenuation));
    line("Radio:  %16s", Text(&e, engine_at::kRadioName, sizeof e.radio_name).c_str());
    line("Channel tag:  %10ld", long(block.channel_tag));
    line("Receiver @:     %08X", e.main_device);
    line("Tone reader @:  %08X", e.second_device);
    line("Program @:      %08X", e.program);
    line("ACQ time:     %10d", int(e.acquire_time));
    line("Air time:     %10d", int(e.air_time));
    line("Engine handle:       %3u", unsigned(e.engine_handle));
    line("RCVR handle:         %3u", unsigned(e.main_handle));
    line("RDR handle:          %3u", unsigned(e.second_handle));
    // A kind beyond the table prints blanks instead of reading past its end.
    line("Engine mode:%12.12s", e.kind < std::size(kEngineKinds) ? kEngineKinds[e.kind] : "");
    // Read as signed 16 bits, so 0xFFFF shows as -1.
    line("Slice index:         %3d", int(int16_t(e.channel_index)));
    line("Avg signal:        %5u", unsigned(e.avg_signal));
    line("Signal obs:   %10d", int(e.signal_obs));
    line("Signal sum:   %10d", int(e.signal_sum));
    line("Signal min:          %3d", int(e.signal_min));
    line("Signal max:          %3d", int(e.signal_max));
    line("Lockup time:       %5u", unsigned(At<uint16_t>(&d, 1527)));
    line("Device flags:   %08X", At<uint32_t>(&d, 32));
    // Starts at the same byte as "Device cmd state" above, so on a little-endian machine its last
    // two digits repeat that value.
    line("Device state:   %08X", At<uint32_t>(&d, 166));
    line("Device thandle: %08X", At<uint32_t>(&d, 56));
    line("Radio:  %16s", Text(&d, device_at::kRadioName, sizeof d.radio_name).c_str());
    line("COM handle:     %08X", At<uint32_t>(&d, 84));
    line("Port name:      %8.8s", Text(&d, device_at::kPortName, sizeof d.PortName).c_str());
    line("SIO flags:            %02x", unsigned(At<uint8_t>(&d, 2742)));
    line("Link control 1: %8X", At<uint32_t>(&d, 36));
    line("Link control 2: %8X", At<uint32_t>(&d, 40));
    // Takes the first four bytes of a buffer with the highest address first: 01 02 03 04 in memory
    // prints as 04 03 02 01.
    const auto ring = [&](std::size_t at) {
        return std::make_tuple(unsigned(At<uint8_t>(&d, at + 3)), unsigned(At<uint8_t>(&d, at + 2)),
                               unsigned(At<uint8_t>(&d, at + 1)), unsigned(At<uint8_t>(&d, at)));
    };
    const auto [r3, r2, r1, r0] = ring(device_at::kReceiveRing);
    line("RX buffer:   %02X %02X %02X %02X", r3, r2, r1, r0);
    const auto [t3, t2, t1, t0] = ring(device_at::kTransmitRing);
    line("TX buffer:   %02X %02X %02X %02X", t3, t2, t1, t0);
    // The same buffers as text, at most 12 characters and ending at the first zero byte.
    line("RX buffer:  %12.12s", Text(&d, device_at::kReceiveRing, 12).c_str());
    line("TX buffer:  %12.12s", Text(&d, device_at::kTransmitRing, 12).c_str());
    line("ID hold:    %12.12s", YesNo(e.id_hold));
    // A slave engine adds a line for each of the 100 blocks of its hit list. An entry with
    // frequency 0 still gets its line, without text, so the position on the screen tells the
    // index.
    if (e.kind == kSlaveEngine)
        for (const scan_vfo_record& hit : e.hit_list)
            line("SQE:    %16.16s",
                 hit.frequency ? Text(&hit, offsetof(scan_vfo_record, info_text), 16).c_str() : "");
    // The vector is a member of a local object, which a plain return would copy, so it is moved
    // explicitly.
    return std::move(line.lines);
}

void CEngineView::OnDraw(CDC* dc) {
    if (!m_pRig || !dc) return;
    // Selected before anything is measured, because the metrics and the column width below must be
    // those of this font. Every way out from here puts the old font back.
    CFont* oldFont = dc->SelectObject(&m_font);
    TEXTMETRICA metrics{};
    dc->GetTextMetrics(&metrics);
    m_margin = int(metrics.tmAveCharWidth);
    const CSize blank = dc->GetTextExtent(std::string(kBlankColumns, ' ').c_str());
    // The floors of 1 here and below keep the divisions valid and leave at least one column and
    // one line in a tiny window. With a client width of 800, a margin of 8 and columns of 208,
    // three columns fit.
    m_columnWidth = std::max(1, int(blank.cx));
    m_lineHeight = std::max(1, int(blank.cy));
    m_column = m_line = m_page = 0;
    CRect client;
    GetClientRect(&client);
    m_columns = std::max(1, (client.Width() - m_margin) / m_columnWidth);
    m_linesPerColumn = std::max(1, (client.Height() - m_margin) / m_lineHeight);

    // The records are too big to put on the stack at every paint, so they live on the heap.
    auto engine = std::make_unique<scan_engine>();
    auto status = std::make_unique<device>();
    // If either record cannot be read, nothing is written, so values of one are never shown beside
    // an empty other.
    if (m_pRig->EngineStatus(engine.get()) != SCAN_OK || m_pRig->DeviceStatus(status.get()) != SCAN_OK) {
        dc->SelectObject(oldFont);
        return;
    }
    // Zeroed first, so values the call does not fill in print as 0, and a zero divisor skips the
    // average.
    engine_timing_stats timing{};
    scan_api_call(API_TIMING_STATS, 0, 0, &timing);

    for (const std::string& text : FormatLines(*engine, *status, timing)) {
        const int x = m_margin + m_column * m_columnWidth;
        const int y = m_margin + m_line * m_lineHeight + m_page * m_linesPerColumn * m_lineHeight;
        dc->TextOut(x, y, text.c_str());
        if (++m_line < m_linesPerColumn) continue;
        m_line = 0;
        if (++m_column < m_columns) continue;
        m_column = 0;
        ++m_page;
    }
    dc->SelectObject(oldFont);
}
