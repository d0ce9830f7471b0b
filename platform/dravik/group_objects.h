// The objects of group, channel and range files: `Group` (the root of a group file: a
// scanner's banks and its settings blobs), `Bank`, `Chan`, `Range`, `User` and `Blob`, with
// the blob look-up every settings reader goes through.
#pragma once

#include "dravik/id_record.h"
#include "dravik/object.h"
#include "engine/scan_records.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Where the fields a channel or range uses lie in its `parm` (a `scan_vfo_record`).
namespace parm_offsets {
inline constexpr size_t kFrequency = 0;
inline constexpr size_t kStep = 4;
inline constexpr size_t kStart = 12;
inline constexpr size_t kStop = 16;
inline constexpr size_t kChannelId = 20;
inline constexpr size_t kToneBlock = 32; // the 12-byte ID record
inline constexpr size_t kKind = 42;      // its kind byte
inline constexpr size_t kDelay = 66;
inline constexpr size_t kChannelNumber = 68;
inline constexpr size_t kModulation = 89;
inline constexpr size_t kAttenuator = 96;
inline constexpr size_t kLockout = 111;
static_assert(offsetof(scan_vfo_record, frequency) == kFrequency);
static_assert(offsetof(scan_vfo_record, step) == kStep);
static_assert(offsetof(scan_vfo_record, low_limit) == kStart);
static_assert(offsetof(scan_vfo_record, high_limit) == kStop);
static_assert(offsetof(scan_vfo_record, channel_tag) == kChannelId);
static_assert(offsetof(scan_vfo_record, id) == kToneBlock);
static_assert(offsetof(scan_vfo_record, id) + offsetof(IdRecord, valid) == kKind);
static_assert(offsetof(scan_vfo_record, hang) == kDelay);
static_assert(offsetof(scan_vfo_record, channel_number) == kChannelNumber);
static_assert(offsetof(scan_vfo_record, modulation) == kModulation);
static_assert(offsetof(scan_vfo_record, attenuation) == kAttenuator);
static_assert(offsetof(scan_vfo_record, lockout_counter) == kLockout);
static_assert(sizeof(scan_vfo_record) == 129);
} // namespace parm_offsets

// The channel and range records are byte images of a little-endian layout.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);

class Blob : public Object {
public:
    explicit Blob(uint32_t kind = 0, uint32_t size = 0, uint8_t fill = 0xFF,
                  uint32_t type = OBJECT_TYPE_BLOB);
    void Exchange(FieldStream& s) override;
    bool IsEmpty() const override { return m_data.empty(); }
    uint32_t Size() const { return uint32_t(m_data.size()); }
    uint8_t* Data() { return m_data.data(); }
    const uint8_t* Data() const { return m_data.data(); }
    // A blob shorter than `size` grows to it, the new bytes set to `fill`.
    void Grow(uint32_t size, uint8_t fill);

    uint32_t m_kind;
    std::vector<uint8_t> m_data;
};

// The blob of `kind` in `owner`'s blob list. A missing one is made (when `create` is
// non-zero) with `size` bytes of 0xFF; a shorter one grows to `size`, so no reader of a
// layout reads past its end. Null when missing and not made.
Blob* scan_fetch_blob(Object* owner, uint32_t kind, int create, uint32_t size);

class Group : public Object {
public:
    Group() : Object(OBJECT_TYPE_GROUP) {}
    void Exchange(FieldStream& s) override;
    int ListFor(uint32_t childType) const override;
    std::vector<Object*>& Banks() { return List(OBJECT_LIST_MAIN); }
    std::vector<Object*>& Blobs() { return List(OBJECT_LIST_SECOND); }

    uint16_t m_radioType = 0;
};

class Bank : public Object {
public:
    Bank() : Object(OBJECT_TYPE_BANK) {}
    void Exchange(FieldStream& s) override;
    // Version 2 added the bank delay and the option 5 flag, version 3 band-plan entries 2 and 3.
    uint16_t StreamVersion() const override { return 3; }
    int ListFor(uint32_t childType) const override;
    std::vector<Object*>& Channels() { return List(OBJECT_LIST_MAIN); }
    std::vector<Object*>& Users() { return List(OBJECT_LIST_SECOND); }

    uint16_t m_bankNumber = 0;
    uint8_t m_trunkType = 0; // 0 conventional, 1 Type I, 2 Type II, 3 LTR, 6, 8, 9 EDACS
    uint32_t m_bankFlags = 0;
    uint8_t m_fleetMap[8] = {};
    uint32_t m_baseFrequency = 0;
    uint32_t m_bandPlanStep = 0;
    int32_t m_bandPlanOffset = 0;
    int16_t m_bankDelay = 0;   // 0 off; 1000, 2000, 4000 ms; -1, -2, -5, -10 as the scanner counts them
    uint8_t m_option5Flag = 0; // 0 or 255
    // Band-plan entries 2 and 3, as a system or site has them (entry 1 is the three fields above).
    uint32_t m_morePlanBase[2] = {};
    uint32_t m_morePlanStep[2] = {};
    int32_t m_morePlanOffset[2] = {};
};

class Chan : public Object {
public:
    explicit Chan(uint32_t type = OBJECT_TYPE_CHAN);
    void Exchange(FieldStream& s) override;
    // Version 2 added the call sign, version 3 the numbers taken from a frequency record.
    uint16_t StreamVersion() const override { return 3; }
    // Empty: no frequency and no children.
    bool IsEmpty() const override;
    void SetParm(const scan_vfo_record* record);
    // Empties the tuning record, the markers, the call sign and the frequency record's numbers.
    void reset();
    // The data model's channel assignment: another channel's texts and settings, keeping this
    // channel's place, tree item and statistics.
    void Assign(const Chan& from);
    // Keeps the tone or ID a hit carried among the channel's own IDs: 1 when it was new and is
    // stored now, 0 when the channel knew it (its statistics count the hit), -1 when the hit
    // carried none.
    int StoreIDCodes(const scan_history_record* record);
    uint32_t Frequency() const { return parm.frequency; }
    uint16_t Delay() const { return parm.hang; }
    uint16_t ChannelNumber() const { return parm.channel_number; }
    uint8_t Modulation() const { return parm.modulation; }
    uint8_t Kind() const { return parm.id.system; }

    scan_vfo_record parm;
    uint32_t m_markers[10] = {};
    // The licence's call sign of a channel made from a database frequency ("" for none).
    std::string m_callSign;
    // What a channel made from a frequency record (`Freq`) keeps of it besides its frequency,
    // texts and tone: the logical channel number and the four numbers that follow it there.
    uint32_t m_lcn = 0;
    uint32_t m_tfqValue6 = 0;
    uint32_t m_linkIndex = 0;
    uint16_t m_hexCode = 0;
    uint16_t m_numberTag = 0;
};

class Range : public Object {
public:
    Range() : Object(OBJECT_TYPE_RANGE) { reset(); }
    void Exchange(FieldStream& s) override;
    // Empty (unused): no frequency and both limits 0.
    bool IsEmpty() const override;
    void SetParm(const scan_vfo_record* record);
    void reset();

    scan_vfo_record parm;
    uint16_t m_radioType = 0;
    uint16_t m_number = 0;
    uint8_t m_alarmLevel = 0;
};

class User : public Object {
public:
    User() : Object(OBJECT_TYPE_USER) {}
    void Exchange(FieldStream& s) override;
    // Empty as after a memory clear: ID value and flags 0.
    bool IsEmpty() const override { return m_id.value == 0 && m_id.flags == 0; }

    IdRecord m_id{};
    uint8_t m_baFlags = 0;  // bit 2: the BA flag
    uint8_t m_idOption = 0; // 0 or 255
    uint8_t m_idOptionCompanion = 0;
};
