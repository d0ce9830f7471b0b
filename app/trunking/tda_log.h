// CTDALog: the trunking data analyzer's recorder. Every control word the analyzer accepts
// becomes, in each chosen form of the log, a text line with the word decoded, a
// comma-delimited line, a binary TdaBinaryRecord (with the GPS fix when GPS is on) and a row
// of the dBASE table TdaLogDbf. The forms, their files and the daily move are the log's base;
// the table check, its creation and the GPS columns are the history log's.
//
//   CTDALog log;
//   log.Start(("TDA_" + rigName).c_str());
//   log.LogMotorola(rigName, tag, address, commandWord, counter, stamp, hz);
#pragma once

#include "logs/hist_log.h"

#include <cstdint>
#include <string>

// The previous word, which a dual-word message continues.
struct MotorolaWord {
    uint16_t address = 0;
    uint16_t command = 0;
    uint8_t group = 0;
};
// The decoded text of a log line: a Motorola word on the control channel at `hz` (advancing
// `previous`), and an EDACS word (its seven hex digits first).
std::string MotorolaLogText(MotorolaWord& previous, uint16_t address, uint16_t commandWord, uint32_t hz);
std::string EdacsLogText(uint32_t word);

// The analyzer's table: 22 fields, a table without GPS has the first 17; IDENT is field 16.
inline constexpr int kTdaFieldsWithGps = 22;
inline constexpr int kTdaFieldsWithoutGps = 17;
extern const od_fld TdaLogDbf[kTdaFieldsWithGps];

// One word of the binary form, little-endian and packed; the 36-byte gps_fix follows when bit
// 0x80 of `flags` is set.
#pragma pack(push, 1)
struct TdaBinaryRecord {
    uint8_t kind;  // 'M' Motorola, 'E' EDACS
    uint8_t flags; // EDACS: the word's index (0, 1); 0x80: a fix follows
    uint32_t frequency;
    uint32_t word; // Motorola: address << 11 | group bit << 10 | cmd
    uint64_t time_stamp;
    uint16_t record_counter;
};
#pragma pack(pop)
static_assert(sizeof(TdaBinaryRecord) == 20);

class CTDALog : public CHistLog {
public:
    CTDALog();
    ~CTDALog() override;

    // One accepted word, written to every open form.
    void LogMotorola(std::string radio, std::string tag, uint16_t address, uint16_t commandWord,
                     uint16_t recordCounter, uint64_t timeStamp, uint32_t hz);
    void LogEdacs(std::string radio, std::string tag, uint32_t word, uint16_t recordCounter,
                  uint64_t timeStamp, BYTE index, uint32_t hz);

    virtual void WriteMotorolaText(std::string radio, std::string tag, uint16_t address, uint16_t commandWord,
                                   uint16_t recordCounter, uint64_t timeStamp, uint32_t hz);
    virtual void WriteMotorolaCsv(std::string radio, std::string tag, uint16_t address, uint16_t commandWord,
                                  uint16_t recordCounter, uint64_t timeStamp, uint32_t hz);
    virtual void WriteMotorolaBinary(std::string radio, std::string tag, uint16_t address,
                                     uint16_t commandWord, uint16_t recordCounter, uint64_t timeStamp,
                                     uint32_t hz);
    virtual void WriteDatabaseRecord(std::string radio, std::string tag, uint16_t address,
                                     uint16_t commandWord, uint16_t recordCounter, uint64_t timeStamp,
                                     uint32_t hz);
    virtual void WriteEdacsText(std::string radio, std::string tag, uint32_t word, uint16_t recordCounter,
                                uint64_t timeStamp, BYTE index, uint32_t hz);
    virtual void WriteEdacsCsv(std::string radio, std::string tag, uint32_t word, uint16_t recordCounter,
                               uint64_t timeStamp, BYTE index, uint32_t hz);
    virtual void WriteEdacsBinary(std::string radio, std::string tag, uint32_t word, uint16_t recordCounter,
                                  uint64_t timeStamp, BYTE index, uint32_t hz);
    virtual void WriteDatabaseRecord(std::string radio, std::string tag, uint32_t word,
                                     uint16_t recordCounter, uint64_t timeStamp, BYTE index, uint32_t hz);
    using CHistLog::WriteDatabaseRecord;

    // The last Motorola word written as a text line: a dual word continues it.
    MotorolaWord previous_osw;

protected:
    TableLayout Layout() const override;

private:
    // The text line's head: radio, tag, frequency and, with GPS, the position columns.
    std::string TextHead(const std::string& radio, const std::string& tag, uint32_t hz) const;
    std::string CsvTail(const std::string& radio, const std::string& tag) const;
    void WriteBinary(uint8_t kind, uint8_t flags, uint32_t hz, uint32_t word, uint64_t timeStamp,
                     uint16_t recordCounter);
    void WriteRow(const std::string& radio, const std::string& tag, uint64_t timeStamp,
                  uint16_t recordCounter, uint32_t hz, const std::string& ident);
};
