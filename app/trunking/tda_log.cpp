/*
 * Turns each accepted control word into log entries. LogMotorola and LogEdacs clean the name and
 * tag, and WriteEntry then calls back with a form, which a switch sends to its writer. The text
 * and comma writers append a finished line, the binary writers pack the word through WriteBinary,
 * and the table writers reduce it to an IDENT string and share WriteRow. The text, comma and
 * binary writers read the GPS fix afresh for an entry that carries one. Motorola words must come
 * in the order heard, because previous_osw joins the two halves of a message across calls of the
 * text writer.
 */
#include "mfc/precompiled.h"

#include "trunking/tda_log.h"

#include "dravik/frequency_format.h"
#include "dravik/position_time_format.h"
#include "engine/scan_api.h"

#include <cstdio>

// RADIO is a character field: its decimal count is 0 (a 6 there reads to some programs as
// the high byte of the field's length). The check compares names only, so tables made with
// the 6 still open.
const od_fld TdaLogDbf[kTdaFieldsWithGps] = {
    DbfField("RADIO", 'C', 40, 0),     DbfField("FREQUENCY", 'N', 12, 6), DbfField("CYCLE", 'C', 5, 0),
    DbfField("NAME", 'C', 20, 0),      DbfField("YEAR", 'N', 4, 0),       DbfField("JULIAN", 'N', 3, 0),
    DbfField("MONTH", 'N', 2, 0),      DbfField("DAY", 'N', 2, 0),        DbfField("HOUR", 'N', 2, 0),
    DbfField("MIN", 'N', 2, 0),        DbfField("SEC", 'N', 2, 0),        DbfField("SIGNALAVG", 'N', 12, 1),
    DbfField("SIGNALSUM", 'N', 10, 0), DbfField("SIGNALOBS", 'N', 10, 0), DbfField("SIGNALMIN", 'N', 4, 0),
    DbfField("SIGNALMAX", 'N', 4, 0),  DbfField("IDENT", 'C', 27, 0),     DbfField("LAT", 'N', 12, 8),
    DbfField("LON", 'N', 12, 8),       DbfField("ALT", 'N', 8, 1),        DbfField("SPD", 'N', 5, 1),
    DbfField("HDG", 'N', 5, 1),
};

namespace {

// Zeroed first, so whatever the call does not fill in reads as 0 and not as leftover memory.
gps_fix CurrentFix() {
    gps_fix fix{};
    scan_gps_get_data(&fix);
    return fix;
}

// The seconds since 1970 of an engine time stamp (100 ns since 1601); 0 before 1970.
uint32_t StampSeconds(uint64_t stamp) {
    // One second is 10000000 units, so a stamp of 116444736010000000 gives 1. The comparison comes
    // before the subtraction, which would otherwise wrap to a huge number for an earlier stamp.
    constexpr uint64_t k1601To1970 = 116444736000000000ull;
    return stamp > k1601To1970 ? uint32_t((stamp - k1601To1970) / 10000000ull) : 0;
}

} // namespace

CTDALog::CTDALog() : CHistLog(IDD_LOG_SETTINGS, nullptr) {}

// Stops here and not in the base destructor, while a virtual call made during the stop can still
// reach this class, Layout among them.
CTDALog::~CTDALog() {
    if (m_started) Stop();
}

CHistLog::TableLayout CTDALog::Layout() const {
    // Index 16 is IDENT, the last field of the table without GPS; it has to move with any field
    // added before it.
    return {TdaLogDbf, kTdaFieldsWithGps, kTdaFieldsWithoutGps, 16};
}

// ---- Entries ----

void CTDALog::LogMotorola(std::string radio, std::string tag, uint16_t address, uint16_t commandWord,
                          uint16_t recordCounter, uint64_t timeStamp, uint32_t hz) {
    // Cleaned once, ahead of the switch, so that each form records the same text.
    radio = CleanLogText(radio);
    tag = CleanLogText(tag);
    WriteEntry([&](LogForm form) {
        switch (form) {
        case kLogText:
            WriteMotorolaText(radio, tag, address, commandWord, recordCounter, timeStamp, hz);
            break;
        case kLogComma:
            WriteMotorolaCsv(radio, tag, address, commandWord, recordCounter, timeStamp, hz);
            break;
        case kLogBinary:
            WriteMotorolaBinary(radio, tag, address, commandWord, recordCounter, timeStamp, hz);
            break;
        // The database is the form left over, so a new LogForm value would land here unless it
        // gets a case of its own.
        default:
            WriteDatabaseRecord(radio, tag, address, commandWord, recordCounter, timeStamp, hz);
            break;
        }
    });
}

void CTDALog::LogEdacs(std::string radio, std::string tag, uint32_t word, uint16_t recordCounter,
                       uint64_t timeStamp, BYTE index, uint32_t hz) {
    radio = CleanLogText(radio);
    tag = CleanLogText(tag);
    WriteEntry([&](LogForm form) {
        switch (form) {
        case kLogText:
            WriteEdacsText(radio, tag, word, recordCounter, timeStamp, index, hz);
            break;
        case kLogComma:
            WriteEdacsCsv(radio, tag, word, recordCounter, timeStamp, index, hz);
            break;
        case kLogBinary:
            WriteEdacsBinary(radio, tag, word, recordCounter, timeStamp, index, hz);
            break;
        default:
            WriteDatabaseRecord(radio, tag, word, recordCounter, timeStamp, index, hz);
            break;
        }
    });
}

// ---- Text and comma-delimited lines ----

std::string CTDALog::TextHead(const std::string& radio, const std::string& tag, uint32_t hz) const {
    // The blanks in front are taken off so that the fixed-width format below does the padding: it
    // aligns to the right in 13 characters and cuts anything longer, which keeps the columns of
    // the log in line.
    std::string frequency = format_freq(hz);
    frequency.erase(0, frequency.find_first_not_of(' '));
    std::string head = radio + " " + tag + " " + FormattedText("%13.13s ", frequency.c_str());
    if (m_gpsOn) head += GpsTextColumns(CurrentFix()) + " ";
    return head;
}

// Closes both kinds of comma line, newline included; the writers put the word's own values, with a
// trailing comma, in front.
std::string CTDALog::CsvTail(const std::string& radio, const std::string& tag) const {
    std::string tail = CsvQuoted(radio) + CsvQuoted(tag);
    if (m_gpsOn) tail += GpsCsvColumns(CurrentFix());
    return tail + "\n";
}

void CTDALog::WriteMotorolaText(std::string radio, std::string tag, uint16_t address, uint16_t commandWord,
                                uint16_t, uint64_t, uint32_t hz) {
    // The decoding advances previous_osw, so pairing follows the words written as text, not those
    // that go to the other forms alone.
    AppendToForm(kLogText,
                 TextHead(radio, tag, hz) + MotorolaLogText(previous_osw, address, commandWord, hz));
}

void CTDALog::WriteEdacsText(std::string radio, std::string tag, uint32_t word, uint16_t, uint64_t, BYTE,
                             uint32_t hz) {
    AppendToForm(kLogText, TextHead(radio, tag, hz) + EdacsLogText(word));
}

void CTDALog::WriteMotorolaCsv(std::string radio, std::string tag, uint16_t address, uint16_t commandWord,
                               uint16_t recordCounter, uint64_t timeStamp, uint32_t hz) {
    // After the M come frequency, time, command in hex, group bit, address in hex and record
    // counter. The word is not decoded in this form.
    AppendToForm(kLogComma,
                 FormattedText("M,%u,%s,%03X,%u,%04X,%u,", hz, scan_timestamp_to_string(timeStamp).c_str(),
                               commandWord & 0x3FFu, (commandWord >> 10) & 1u, address, recordCounter) +
                     CsvTail(radio, tag));
}

void CTDALog::WriteEdacsCsv(std::string radio, std::string tag, uint32_t word, uint16_t recordCounter,
                            uint64_t timeStamp, BYTE index, uint32_t hz) {
    // The mask drops the top four bits, among them the 1-0 mark of a control word, and leaves 28
    // bits, which are seven hex digits.
    AppendToForm(kLogComma,
                 FormattedText("E,%lu,%07lX,%s,%u,%u,", (unsigned long)hz, (unsigned long)(word & 0x0FFFFFFF),
                               scan_timestamp_to_string(timeStamp).c_str(), recordCounter, unsigned(index)) +
                     CsvTail(radio, tag));
}

// ---- Binary records ----

void CTDALog::WriteBinary(uint8_t kind, uint8_t flags, uint32_t hz, uint32_t word, uint64_t timeStamp,
                          uint16_t recordCounter) {
    if (!m_binaryFile) return;
    // Field by field, little-endian, whatever the host's order and padding.
    uint8_t bytes[sizeof(TdaBinaryRecord)];
    // The widths put below add up to 20, the size of TdaBinaryRecord. A field added to one and not
    // the other would overrun the buffer or leave bytes unset.
    size_t at = 0;
    const auto put = [&](uint64_t value, int width) {
        // Lowest byte first: 0x1234 in two bytes is stored as 34 12.
        for (int i = 0; i < width; ++i)
            bytes[at++] = uint8_t(value >> (8 * i));
    };
    put(kind, 1);
    put(flags, 1);
    put(hz, 4);
    put(word, 4);
    put(timeStamp, 8);
    put(recordCounter, 2);
    std::string entry(reinterpret_cast<const char*>(bytes), sizeof bytes);
    // The flag is also what tells a reader that a fix follows, so both hang on the same bit. The
    // fix is copied as it lies in memory, not byte by byte like the fields.
    if (flags & 0x80) {
        const gps_fix fix = CurrentFix();
        entry.append(reinterpret_cast<const char*>(&fix), sizeof fix);
    }
    // Record and fix go out in one call, so they stay together in the file.
    AppendToForm(kLogBinary, entry);
}

void CTDALog::WriteMotorolaBinary(std::string, std::string, uint16_t address, uint16_t commandWord,
                                  uint16_t recordCounter, uint64_t timeStamp, uint32_t hz) {
    // The address takes bits 26..11: only the command word's own 11 bits go below it.
    const uint32_t word = uint32_t(address) << 11 | (commandWord & 0x7FFu);
    // Address 0x1234 with command word 0x70B is stored as 0x91A70B; shifting right by 11 gives the
    // address back.
    WriteBinary('M', m_gpsOn ? 0x80 : 0, hz, word, timeStamp, recordCounter);
}

void CTDALog::WriteEdacsBinary(std::string, std::string, uint32_t word, uint16_t recordCounter,
                               uint64_t timeStamp, BYTE index, uint32_t hz) {
    // A pair's fix goes with its second word only.
    const uint8_t flags = uint8_t(index | (m_gpsOn && index == 1 ? 0x80 : 0));
    // The low bits hold the index, 0 or 1, so the GPS bit can share the byte.
    WriteBinary('E', flags, hz, word, timeStamp, recordCounter);
}

// ---- The table ----

void CTDALog::WriteRow(const std::string& radio, const std::string& tag, uint64_t timeStamp,
                       uint16_t recordCounter, uint32_t hz, const std::string& ident) {
    // Without an open table the row is dropped quietly; the other forms are not affected.
    if (!m_databaseOn || !m_recordset || !m_recordset->IsOpen()) return;
    scan_history_record record{};
    record.start_time = StampSeconds(timeStamp);
    record.frequency = hz;
    // No rig: the three levels are 0, as are the sum and count of a word's signal.
    const FieldValues own = {
        {"RADIO", radio.substr(0, 40)},
        {"FREQUENCY", FormattedText("%6u.%06u", hz / 1000000, hz % 1000000)},
        {"CYCLE", FormattedText("%u", recordCounter)},
        {"SIGNALSUM", "0"},
        {"SIGNALOBS", "0"},
        {"IDENT", ident},
    };
    if (!StoreDatabaseRecord(nullptr, record, tag, own, kTdaFieldsWithGps))
        DatabaseError(kTraceSource, __LINE__);
}

void CTDALog::WriteDatabaseRecord(std::string radio, std::string tag, uint16_t address, uint16_t commandWord,
                                  uint16_t recordCounter, uint64_t timeStamp, uint32_t hz) {
    // Command, group bit and address are packed into the one IDENT field, as in M,30B,1,1234,
    // because the table has no columns for them.
    WriteRow(radio, tag, timeStamp, recordCounter, hz,
             FormattedText("M,%03X,%u,%04X", commandWord & 0x3FFu, (commandWord >> 10) & 1u, address));
}

void CTDALog::WriteDatabaseRecord(std::string radio, std::string tag, uint32_t word, uint16_t recordCounter,
                                  uint64_t timeStamp, BYTE index, uint32_t hz) {
    WriteRow(radio, tag, timeStamp, recordCounter, hz,
             FormattedText("E,%07lX,%u", (unsigned long)(word & 0x0FFFFFFF), unsigned(index)));
}
