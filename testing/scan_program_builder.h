// Builds scan program images for tests: the 30-byte header, the 387-byte channel records and
// the data areas behind them (token lists, ID lists, skip and heard bit maps), with every list
// offset filled in. Header-only and dependent on the record layouts alone, so any test can
// use it whatever it links.
//
//   ScanProgramBuilder builder;
//   const int list = builder.AddTokenChannel(TokenList().Frequency(145500000).Tag(7).Yield()
//                                                       .Frequency(145600000).Yield().End());
//   builder.Channel(list).chan_flags |= 0x800;
//   builder.SetIdList(list, {ScanId(1234, 1)});
//   const int range = builder.AddRange(430000000, 440000000, 12500, 20);
//   builder.AddSingle(121500000);
//   ScanProgramImage image = builder.Build();
//   engine_alloc(image.Pages()); ... engine_load_program(handle, image.Program());
//
// Tests that need a malformed program edit the built image (Header(), ChannelAt(), Bytes()).
#pragma once

#include "engine/scan_records.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// A tone or ID as a 12-byte record.
inline scan_id_record ScanId(std::uint32_t value, std::uint8_t system, std::uint16_t flags = 0) {
    scan_id_record id{};
    id.value = value;
    id.system = system;
    id.id_flags = flags;
    return id;
}

// The bytes of a type-1 channel's token list; each call appends one token and its data
// (little-endian).
class TokenList {
public:
    TokenList& Token(std::uint8_t token) { return Append(token); }
    TokenList& Modulation(std::uint8_t mod) { return Append(mod); } // tokens 0..15
    TokenList& Frequency(std::uint32_t hz) { return Append(17).U32(hz); }
    TokenList& Dwell(std::uint16_t ms) { return Append(25).U16(ms); }
    TokenList& Hang(std::uint16_t ms) { return Append(26).U16(ms); }
    TokenList& ExpectedId(std::uint32_t value) { return Append(30).U32(value); }
    TokenList& HitLimit(std::uint8_t seconds) { return Append(31).U8(seconds); }
    TokenList& Priority(std::uint8_t priority) { return Append(42).U8(priority); }
    TokenList& RecordFlags(std::uint16_t flags) { return Append(44).U16(flags); }
    TokenList& Tag(std::uint32_t tag) { return Append(56).U32(tag); }
    TokenList& IdFlags(std::uint16_t flags) { return Append(58).U16(flags); }
    TokenList& IdSystem(std::uint8_t system) { return Append(59).U8(system); }
    TokenList& ChannelNumber(std::uint16_t number) { return Append(61).U16(number); }
    // Token 55: up to 16 characters, the last one with bit 7 set.
    TokenList& Text(const std::string& text) {
        Append(55);
        const std::size_t length = text.size() < 16 ? text.size() : 16;
        for (std::size_t i = 0; i < length; ++i)
            U8(std::uint8_t((text[i] & 0x7F) | (i + 1 == length ? 0x80 : 0)));
        return *this;
    }
    // Yield tokens: 47 open, 48 locked, 49..52 temporary lock-out counts, 53 last count, 57
    // open (marks a SEARCH hit).
    TokenList& Yield(std::uint8_t token = 47) {
        ++entries_;
        return Append(token);
    }
    TokenList& Locked() { return Yield(48); }
    TokenList& End() { return Append(54); }

    TokenList& U8(std::uint8_t value) { return Append(value); }
    TokenList& U16(std::uint16_t value) { return Raw({std::uint8_t(value), std::uint8_t(value >> 8)}); }
    TokenList& U32(std::uint32_t value) {
        return Raw({std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16),
                    std::uint8_t(value >> 24)});
    }
    TokenList& Raw(std::initializer_list<std::uint8_t> bytes) {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        return *this;
    }

    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    // Yield tokens appended so far.
    std::uint32_t Entries() const { return entries_; }

private:
    TokenList& Append(std::uint8_t byte) {
        bytes_.push_back(byte);
        return *this;
    }

    std::vector<std::uint8_t> bytes_;
    std::uint32_t entries_ = 0;
};

// A built program: the bytes a client hands to the engine.
class ScanProgramImage {
public:
    explicit ScanProgramImage(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

    const scan_program* Program() const { return reinterpret_cast<const scan_program*>(bytes_.data()); }
    scan_program& Header() { return *reinterpret_cast<scan_program*>(bytes_.data()); }
    scan_channel& ChannelAt(std::size_t index) {
        return *reinterpret_cast<scan_channel*>(bytes_.data() + SCAN_PROGRAM_HEADER_SIZE +
                                                index * SCAN_CHANNEL_SIZE);
    }
    std::vector<std::uint8_t>& Bytes() { return bytes_; }
    std::uint32_t Length() const { return std::uint32_t(bytes_.size()); }
    // Whole 4-KB pages for an engine block holding the record and this program.
    std::uint32_t Pages() const {
        return std::uint32_t((SCAN_ENGINE_RECORD_SIZE + bytes_.size() + ENGINE_PAGE_SIZE - 1) /
                             ENGINE_PAGE_SIZE);
    }

private:
    std::vector<std::uint8_t> bytes_;
};

class ScanProgramBuilder {
public:
    ScanProgramBuilder& Kind(std::uint8_t engine_kind) {
        header_.engine_kind = engine_kind;
        return *this;
    }
    ScanProgramBuilder& Flags(std::uint16_t program_flags) {
        header_.program_flags = program_flags;
        return *this;
    }
    ScanProgramBuilder& ProgramTag(std::uint8_t tag) {
        header_.program_tag = tag;
        return *this;
    }
    // Extra bytes at the end of the program (behind every list).
    ScanProgramBuilder& Padding(std::uint32_t bytes) {
        padding_ = bytes;
        return *this;
    }

    // A channel of `type` with an active 0 and everything else zero; answers its index.
    int AddChannel(std::uint8_t type) {
        channel_data data{};
        data.record.chan_type = type;
        data.record.active = 255;
        channels_.push_back(data);
        return int(channels_.size()) - 1;
    }
    // Type 1 with this list; entry_count = the list's yield tokens.
    int AddTokenChannel(const TokenList& list) {
        const int index = AddChannel(1);
        channels_[index].tokens = list.Bytes();
        channels_[index].record.entry_count = list.Entries();
        return index;
    }
    // Type 2 (or 3, 5) over [low, high) in `step`s, with a skip map (and for type 3 a heard
    // map) covering the range: 8 head bytes plus one bit per frequency.
    int AddRange(std::uint32_t low, std::uint32_t high, std::uint32_t step, std::uint16_t steps_per_visit,
                 std::uint8_t type = 2) {
        const int index = AddChannel(type);
        scan_channel& record = channels_[index].record;
        record.template_record.frequency = low;
        record.template_record.step = step;
        record.template_record.low_limit = low;
        record.template_record.high_limit = high;
        record.steps_per_visit = steps_per_visit;
        record.entry_count = step != 0 ? (high - low) / step : 0;
        const std::uint32_t map_size = 8 + (record.entry_count + 7) / 8;
        record.map_size = map_size;
        if (type == 2 || type == 3) channels_[index].skip_map.assign(map_size, 0);
        if (type == 3) channels_[index].heard_map.assign(map_size, 0);
        return index;
    }
    // Type 4: one frequency.
    int AddSingle(std::uint32_t frequency, std::uint8_t modulation = MOD_FM) {
        const int index = AddChannel(4);
        channels_[index].record.template_record.frequency = frequency;
        channels_[index].record.template_record.modulation = modulation;
        return index;
    }

    // The record as it will be written; set flags, template fields and so on through it.
    scan_channel& Channel(int index) { return channels_[std::size_t(index)].record; }
    void SetIdList(int index, const std::vector<scan_id_record>& ids) {
        channels_[std::size_t(index)].ids = ids;
        channels_[std::size_t(index)].record.id_count = std::uint32_t(ids.size());
    }
    void SetTokens(int index, const TokenList& list) { channels_[std::size_t(index)].tokens = list.Bytes(); }

    // Header, channels, then each channel's token list, ID list, skip map and heard map in
    // channel order; the channels' offset fields point at them.
    ScanProgramImage Build() const {
        std::vector<std::uint8_t> bytes(SCAN_PROGRAM_HEADER_SIZE + channels_.size() * SCAN_CHANNEL_SIZE);
        std::vector<scan_channel> records;
        for (const channel_data& data : channels_) {
            scan_channel record = data.record;
            record.token_list = Place(bytes, data.tokens.data(), data.tokens.size(), record.token_list);
            record.id_list =
                Place(bytes, data.ids.data(), data.ids.size() * sizeof(scan_id_record), record.id_list);
            record.skip_map = Place(bytes, data.skip_map.data(), data.skip_map.size(), record.skip_map);
            record.heard_map = Place(bytes, data.heard_map.data(), data.heard_map.size(), record.heard_map);
            records.push_back(record);
        }
        bytes.resize(bytes.size() + padding_, 0);
        scan_program header = header_;
        header.length = std::uint32_t(bytes.size());
        header.channel_count = std::uint16_t(channels_.size());
        std::memcpy(bytes.data(), &header, sizeof header);
        for (std::size_t i = 0; i < records.size(); ++i)
            std::memcpy(bytes.data() + SCAN_PROGRAM_HEADER_SIZE + i * SCAN_CHANNEL_SIZE, &records[i],
                        sizeof(scan_channel));
        return ScanProgramImage(std::move(bytes));
    }

private:
    struct channel_data {
        scan_channel record;
        std::vector<std::uint8_t> tokens;
        std::vector<scan_id_record> ids;
        std::vector<std::uint8_t> skip_map;
        std::vector<std::uint8_t> heard_map;
    };

    // Appends the data and answers its offset; without data the field keeps what the test set.
    static std::uint32_t Place(std::vector<std::uint8_t>& bytes, const void* data, std::size_t length,
                               std::uint32_t unchanged) {
        if (length == 0) return unchanged;
        const std::uint32_t offset = std::uint32_t(bytes.size());
        const auto* first = static_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), first, first + length);
        return offset;
    }

    scan_program header_{};
    std::vector<channel_data> channels_;
    std::uint32_t padding_ = 0;
};
