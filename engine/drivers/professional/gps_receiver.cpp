#include "drivers/professional/gps_receiver.h"

#include "core/device_queues.h"
#include "core/driver_step.h"
#include "core/engine_time.h"
#include "core/port_slot.h"
#include "core/trace.h"
#include "drivers/aor_uniden/nmea.h"
#include "drivers/professional/command_line.h"
#include "win/clock.h"

#include <cstring>

namespace {

constexpr std::size_t last_pulse_at = sizeof(gps_fix); // 64-bit, after the position block
static_assert(last_pulse_at + 8 <= sizeof(device{}.driver_area));
constexpr std::uint64_t units_per_second = 10000000;

constexpr WORD line_limit = 511;
constexpr driver_model_defaults gps_defaults = {9600, 3, 1, 20, 100, 25, 5, 20, 100, 2, 10000000};

void set_bearing_tenths(device* dev, WORD value) {
    std::memcpy(dev->reserved_191, &value, sizeof value);
}

void set_fix_stamps(device* dev) {
    dev->driver_word = GetTickCount();
    const std::uint64_t now = GetLongTimeNow();
    std::memcpy(dev->reserved_128, &now, sizeof now);
}

// A fix every field of which was good becomes the device's position.
void gps_store_fix(device* dev, gps_fix fix) {
    fix.valid = 255;
    fix.fix_time = engine_time_seconds(nullptr);
    nmea_set_position(dev, fix);
    set_fix_stamps(dev);
}

// Runs a sentence parser that changes the position block only when every field it read was
// good (and then marks it valid): its result is stored with its stamps, else the block stays.
void apply_sentence(device* dev, void (*parse)(device*, const char*), const char* fields) {
    const gps_fix before = nmea_position(dev);
    gps_fix probe = before;
    probe.valid = 0;
    nmea_set_position(dev, probe);
    parse(dev, fields);
    const gps_fix after = nmea_position(dev);
    if (after.valid != 255) {
        nmea_set_position(dev, before);
        return;
    }
    gps_store_fix(dev, after);
}

void gps_receiver_skip_commas(const char*& p) {
    while (*p == ',')
        ++p;
}

void parse_gll(device* dev, const char* p) {
    gps_fix work = nmea_position(dev);
    gps_receiver_skip_commas(p);
    if (nmea_read_latlon(&p, &work, 0) != 0 || nmea_read_latlon(&p, &work, 1) != 0 ||
        nmea_read_time(&p, &work) != 0)
        return;
    if (*p != 'A') return;
    gps_store_fix(dev, work);
}

bool expect(const char*& p, char unit) {
    if (p[0] != unit || p[1] != ',') return false;
    p += 2;
    return true;
}

void parse_vtg(device* dev, const char* p) {
    gps_fix work = nmea_position(dev);
    gps_receiver_skip_commas(p);
    std::int32_t course = 0;
    std::int32_t ignored = 0;
    std::int32_t kmh = 0;
    if (nmea_read_number(&p, &course, 10) != 0 || !expect(p, 'T')) return;
    if (nmea_read_number(&p, &ignored, 10) != 0 || !expect(p, 'M')) return;
    if (nmea_read_number(&p, &ignored, 10) != 0 || *p == 0 || p[1] != ',') return;
    p += 2;
    if (nmea_read_number(&p, &kmh, 10) != 0 || *p != 'K') return;
    work.course = std::uint16_t(course);
    work.speed = std::uint16_t(kmh);
    gps_store_fix(dev, work);
}

void parse_zda(device* dev, const char* p) {
    gps_fix work = nmea_position(dev);
    gps_receiver_skip_commas(p);
    if (nmea_read_time(&p, &work) != 0) return;
    gps_store_fix(dev, work);
}

void parse_hdm(device* dev, const char* p) {
    gps_receiver_skip_commas(p);
    std::int32_t tenths = 0;
    if (nmea_read_number(&p, &tenths, 10) != 0) return;
    set_bearing_tenths(dev, WORD(tenths));
    dev->status_word = WORD(dev->status_word | GPS_STATUS_HEADING);
    set_fix_stamps(dev);
}

bool checksum_good(const char* line) {
    unsigned char sum = 0;
    const char* p = line;
    for (; *p != '*'; ++p) {
        if (*p == 0 || *p == '\r') return false;
        sum = static_cast<unsigned char>(sum ^ static_cast<unsigned char>(*p));
    }
    static constexpr char hex[] = "0123456789ABCDEF";
    return p[1] == hex[sum >> 4] && p[2] == hex[sum & 0xF];
}

std::int64_t days_from_civil(int year, int month, int day) {
    year -= month <= 2;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int year_of_era = year - era * 400;
    const int day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return std::int64_t(era) * 146097 + day_of_era - 719468;
}

} // namespace

bool gps_file_time(int year, int month, int day, int hour, int minute, int second, std::uint64_t* out) {
    static constexpr int days_in_month[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1601 || month < 1 || month > 12 || day < 1 || day > days_in_month[month - 1]) return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && day == 29 && !leap) return false;
    if (hour > 23 || minute > 59 || second > 59) return false;
    constexpr std::int64_t days_1601_to_1970 = 134774;
    const std::int64_t days = days_from_civil(year, month, day) + days_1601_to_1970;
    *out =
        (std::uint64_t(days) * 86400 + std::uint64_t(hour * 3600 + minute * 60 + second)) * units_per_second;
    return true;
}

std::uint64_t gps_last_pulse(const device* dev) {
    std::uint64_t value;
    std::memcpy(&value, dev->driver_area + last_pulse_at, sizeof value);
    return value;
}

DWORD gps_fix_tick(const device* dev) {
    return dev->driver_word;
}

std::uint64_t gps_fix_time(const device* dev) {
    std::uint64_t value;
    std::memcpy(&value, dev->reserved_128, sizeof value);
    return value;
}

WORD gps_bearing_tenths(const device* dev) {
    WORD value;
    std::memcpy(&value, dev->reserved_191, sizeof value);
    return value;
}

void gps_parse_sentence(device* dev, const char* line) {
    if (dev->Option2 != 0 && !checksum_good(line)) return;
    for (const char* c = line; *c != '\r' && *c != 0; ++c)
        if (static_cast<unsigned char>(*c) < 0x20 || static_cast<unsigned char>(*c) > 0x7F) return;
    dev->link_control_1 |= GPS_REPLY_CHECKED;
    const char* fields = line + 5;
    if (std::strlen(line) < 5) return;
    if (std::strncmp(line, "GPGGA", 5) == 0) {
        dev->link_control_1 |= GPS_REPLY_GGA;
        apply_sentence(dev, nmea_parse_gga, fields);
    } else if (std::strncmp(line, "GPGLL", 5) == 0) {
        dev->link_control_1 |= GPS_REPLY_GLL;
        parse_gll(dev, fields);
    } else if (std::strncmp(line, "GPRMC", 5) == 0) {
        dev->link_control_1 |= GPS_REPLY_RMC;
        apply_sentence(dev, nmea_parse_rmc, fields);
    } else if (std::strncmp(line, "GPVTG", 5) == 0) {
        dev->link_control_1 |= GPS_REPLY_VTG;
        parse_vtg(dev, fields);
    } else if (std::strncmp(line, "GPZDA", 5) == 0) {
        dev->link_control_1 |= GPS_REPLY_ZDA;
        parse_zda(dev, fields);
    } else if (std::strncmp(line, "HCHDM", 5) == 0) {
        dev->link_control_1 |= GPS_REPLY_HDM;
        parse_hdm(dev, fields);
    } else if (std::strncmp(line, "AIVDM", 5) == 0) {
        trace_write("RX VDM", line, dev->device_number);
        dev->link_control_1 |= GPS_REPLY_VDM;
    }
}

void gps_receive(void*, device* dev) {
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return;
    char* line = device_reply_line(dev);
    BYTE& state = dev->driver_area[offsetof(gps_fix, reserved)];
    for (WORD item = port_rx_get(&slot->snapshot); item != PORT_RX_EMPTY;
         item = port_rx_get(&slot->snapshot)) {
        if ((item & 0x800) || ((item & 0x200) && state != 0) || dev->receive_index >= line_limit) {
            dev->receive_index = 0;
            state = 0;
            if (item & 0xA00) continue;
        }
        const char byte = char(item & 0xFF);
        if (state == 0) {
            if (byte == '$') {
                dev->receive_index = 0;
                state = 1;
            }
            continue;
        }
        line[dev->receive_index] = byte;
        dev->receive_index = WORD(dev->receive_index + 1);
        if (byte == '\r') {
            line[dev->receive_index] = 0;
            state = 0;
            dev->receive_index = 0;
            gps_parse_sentence(dev, line);
        }
    }
}

void gps_pps_pulse(device* dev) {
    if (dev->Type != GPS_RECEIVER_TYPE || dev->Option1 == 0) return;
    const std::uint64_t now = GetLongTimeNow();
    const gps_fix fix = nmea_position(dev);
    gps_reference reference = engine_gps_get_reference();
    const int year = fix.year + (fix.year >= 80 ? 1900 : 2000);
    const DWORD seconds = fix.time_of_day / 1000;
    std::uint64_t mark = 0;
    const bool converted = gps_file_time(year, fix.month, fix.day, int(seconds / 3600),
                                         int(seconds / 60 % 60), int(seconds % 60), &mark);
    std::uint64_t last_pulse = gps_last_pulse(dev);
    const std::uint64_t since = now - last_pulse;
    if (converted && last_pulse != 0 && since >= 9000000 && since <= 11000000) {
        // The pulse marks the start of the second after the last reported time.
        reference.time = mark + units_per_second;
        reference.offset = std::uint64_t(dev->Option1) * 10000;
        // Converge on the pulses' position within the second, the short way round its wrap.
        const std::int64_t f = std::int64_t(now % units_per_second);
        std::int64_t phase = std::int64_t(reference.phase);
        std::int64_t difference = f - phase;
        if (difference > std::int64_t(units_per_second) / 2) difference -= std::int64_t(units_per_second);
        if (difference < -std::int64_t(units_per_second) / 2) difference += std::int64_t(units_per_second);
        phase += difference / 50;
        if (phase < 0) phase += std::int64_t(units_per_second);
        reference.phase = std::uint64_t(phase) % units_per_second;
    } else {
        // First pulse, one out of rhythm, or no date to mark: the local clock until pulses agree.
        if (converted) reference.offset = std::uint64_t(dev->Option1) * 10000;
        reference.time = now;
        reference.phase = now % units_per_second;
    }
    last_pulse = now;
    std::memcpy(dev->driver_area + last_pulse_at, &last_pulse, sizeof last_pulse);
    engine_gps_set_reference(reference);
}

WORD gps_open(device* dev) {
    driver_fill_defaults(dev, gps_defaults);
    dev->Signal = 2; // the engine core watches the ring line on this code
    dev->status_word = 1;
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return SCAN_E_NO_PORT;
    dev->receive_index = 0;
    port_set_receive_callbacks(slot, gps_receive, nullptr, dev);
    return SCAN_OK;
}

WORD gps_driver_proc(int op, device* dev, void*, void*) {
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    switch (op) {
    case DRV_OPEN:
        return gps_open(dev);
    case DRV_MEM_READ:
    case DRV_MEM_WRITE:
    case DRV_VFO_READ:
    case DRV_VFO_WRITE:
    case DRV_SPECTRUM:
    case DRV_OP_8:
    case DRV_CHECK_FREQ:
    case DRV_MONITOR:
    case DRV_RAW_COMMAND:
        return SCAN_E_NOT_SUPPORTED;
    case DRV_RING:
        gps_pps_pulse(dev);
        return SCAN_OK;
    default:
        return SCAN_OK;
    }
}
