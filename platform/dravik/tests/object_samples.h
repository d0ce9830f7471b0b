// Small, fully filled objects of every file kind, shared by the object file tests and the
// benchmarks. Every field holds a value other than its default, so a field that is written
// but not read back (or read in the wrong order) changes the bytes of a rewrite.
#pragma once

#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/profile_objects.h"

#include <cstring>
#include <memory>
#include <string>

namespace samples {

// Sets the shared Object fields through a base pointer; builders call it first and then set their
// own fields. Seed 5 gives id 5, "name 5", 6 hits and flags 0x15. Because the flags are OR-ed, a
// seed that already has bit 0x10, such as 20, leaves them equal to the seed.
inline void FillBase(Object* o, uint32_t seed) {
    o->m_id = seed;
    o->m_name = "name " + std::to_string(seed);
    o->m_info = "info " + std::to_string(seed);
    o->m_image = 8;
    o->m_selectedImage = 9;
    o->m_hits = seed + 1;
    o->m_airTime = seed * 1000;
    o->m_lastTime = 1'700'000'000 + seed;
    o->m_lockout = 255;
    o->m_flags = 0x10 | seed;
    o->m_flags2 = 0x10000;
}

// Writes a byte pattern over raw memory, so it suits only plain data records, and size must not
// exceed the buffer. Byte i is seed + 7 * i + 1 cut to eight bits: seed 3 gives 4, 11, 18. As 7 is
// odd, the sequence repeats only after 256 bytes, so swapped or shifted neighbours show up.
inline void FillRecord(void* record, size_t size, uint32_t seed) {
    auto* bytes = static_cast<uint8_t*>(record);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(seed + i * 7 + 1);
}

// The result has no owner yet: the caller passes it to AddObject or wraps it in a unique_ptr, as
// ForExtension does. The type argument lets Group mix two channel type codes while the same fields
// are filled.
inline Chan* NewChan(uint32_t seed, uint32_t type = OBJECT_TYPE_CHAN) {
    auto* chan = new Chan(type);
    FillBase(chan, seed);
    FillRecord(&chan->parm, sizeof chan->parm, seed);
    // Must follow FillRecord, which overwrites the whole parm record including the frequency. Seed
    // 6 gives 150,075,000.
    chan->parm.frequency = 150'000'000 + seed * 12'500;
    for (uint32_t i = 0; i < 10; ++i)
        chan->m_markers[i] = seed + i;
    chan->m_callSign = "KA" + std::to_string(seed);
    chan->m_lcn = seed + 1;
    chan->m_tfqValue6 = seed + 2;
    chan->m_linkIndex = seed + 3;
    chan->m_hexCode = uint16_t(0x100 + seed);
    chan->m_numberTag = uint16_t(seed + 5);
    return chan;
}

inline Range* NewRange(uint32_t seed) {
    auto* range = new Range;
    FillBase(range, seed);
    FillRecord(&range->parm, sizeof range->parm, seed);
    range->m_radioType = 38;
    range->m_number = 3;
    range->m_alarmLevel = 2;
    scan_fetch_blob(range, 53420000, 1, 64);
    return range;
}

inline User* NewUser(uint32_t seed) {
    auto* user = new User;
    FillBase(user, seed);
    // User declares an m_id of its own that hides the one in Object, so the seed written by
    // FillBase stays in the base field and this sets the IdRecord beside it. Seed 14 gives the
    // value 0x2A5E.
    user->m_id = IdRecord{0x2A50u + seed, 1, 1, 2, 3, 4, ID_KIND_MOTOROLA_TYPE_I, 5};
    user->m_baFlags = 4;
    user->m_idOption = 255;
    user->m_idOptionCompanion = 1;
    return user;
}

// From here on, the plain name Group inside this namespace means this function, so the class must
// be written ::Group, as in make_unique below. Ids come from a running seed: with the defaults,
// bank one takes 10, its channels 11 to 13 and its user 14, and bank two starts at 15, so no two
// of these objects share an id.
inline std::unique_ptr<Group> Group(int banks = 2, int channelsPerBank = 3) {
    auto group = std::make_unique<::Group>();
    FillBase(group.get(), 1);
    group->m_radioType = 94;
    uint32_t seed = 10;
    for (int b = 0; b < banks; ++b) {
        auto* bank = new Bank;
        FillBase(bank, seed++);
        bank->m_bankNumber = uint16_t(b + 1);
        bank->m_trunkType = ID_KIND_MOTOROLA_TYPE_I;
        bank->m_bankFlags = 0x400;
        for (int i = 0; i < 8; ++i)
            bank->m_fleetMap[i] = uint8_t(i + 1);
        bank->m_baseFrequency = 851'012'500;
        bank->m_bandPlanStep = 25'000;
        bank->m_bandPlanOffset = -380;
        bank->m_bankDelay = -5;
        bank->m_morePlanBase[1] = 866'012'500;
        bank->m_morePlanStep[1] = 12'500;
        bank->m_morePlanOffset[1] = 600;
        bank->m_option5Flag = 255;
        group->AddObject(bank, 1);
        for (int c = 0; c < channelsPerBank; ++c)
            bank->AddObject(NewChan(seed++, c % 2 ? OBJECT_TYPE_CHAN_ALT : OBJECT_TYPE_CHAN), 1);
        bank->AddObject(NewUser(seed++), 1);
    }
    Blob* blob = scan_fetch_blob(group.get(), 53420009, 1, 2732);
    FillRecord(blob->Data(), 16, 3);
    return group;
}

inline std::unique_ptr<Roster> Roster() {
    auto roster = std::make_unique<::Roster>();
    FillBase(roster.get(), 2);
    for (uint32_t i = 0; i < 3; ++i) {
        auto* slot = new Slot;
        FillBase(slot, 20 + i);
        slot->m_path = "/docs/list" + std::to_string(i) + ".qwg";
        slot->m_typeCode = OBJECT_TYPE_GROUP;
        slot->m_log = 255;
        slot->m_audio = 2;
        slot->m_third = 1;
        slot->m_enabled = i < 2 ? 255 : 0;
        slot->m_index = uint16_t(i + 1);
        roster->AddObject(slot, 1);
    }
    return roster;
}

inline Talk* NewTalk(uint32_t seed) {
    auto* talk = new Talk;
    FillBase(talk, seed);
    talk->m_scannerIndex = seed;
    talk->m_forwardIndex = seed + 1;
    // Seed must be at least 1, since seed - 1 wraps around in unsigned arithmetic at zero. Seed
    // 750 gives 750, 751 and 749, three different values, so indexes read in the wrong order are
    // noticed.
    talk->m_reverseIndex = seed - 1;
    talk->m_id = IdRecord{1000 + seed, 0, 0, 0, 0, 0, ID_KIND_MOTOROLA_TYPE_II, 0};
    talk->m_lockedOut = 255;
    talk->m_priority = 1;
    talk->m_alertTone = 3;
    talk->m_alertLevel = 2;
    talk->m_optionFlag = 255;
    talk->m_audioMode = 1;
    talk->m_numberTag = 12;
    talk->m_alertColor = 4;
    talk->m_alertPattern = 1;
    talk->m_offsetValue = -3;
    talk->m_linkIndex = 77;
    return talk;
}

inline Freq* NewFreq(uint32_t seed) {
    auto* freq = new Freq;
    FillBase(freq, seed);
    freq->m_scannerIndex = seed;
    freq->m_frequency = 851'000'000 + seed * 25'000;
    freq->m_modulation = 2;
    freq->m_toneCode = 1230;
    freq->m_toneFlags = 3;
    freq->m_toneKind = ID_KIND_CTCSS;
    freq->m_toneLockout = 1;
    freq->m_lockedOut = 255;
    freq->m_priority = 1;
    freq->m_attenuation = 255;
    freq->m_optionFlag = 255;
    freq->m_audioMode = 2;
    freq->m_lcn = 5;
    freq->m_tfqValue6 = 6;
    freq->m_linkIndex = 7;
    freq->m_hexCode = 0x1F;
    freq->m_numberTag = 9;
    freq->m_offsetValue = -1;
    freq->m_alertTone = 4;
    freq->m_alertLevel = 5;
    freq->m_alertColor = 6;
    freq->m_alertPattern = 1;
    return freq;
}

// Derives the seeds of all children from the system's own, so ids can be predicted. Seed 7 yields
// sites 70 and 71, frequencies 700 to 702 and 710 to 712, pool 79 and talks 750 to 753. Keep to at
// most 5 sites with 10 frequencies each: a sixth site would start its frequencies at 750, where
// the talks begin.
inline System* NewSystem(uint32_t seed, int sites = 2, int freqs = 3, int talks = 4) {
    auto* system = new ::System;
    FillBase(system, seed);
    system->m_scannerIndex = seed;
    system->m_systemKind = ID_KIND_MOTOROLA_TYPE_II;
    system->m_siteType = 2;
    system->m_linkIndex = 1;
    system->m_sequenceNumber = 2;
    system->m_quickKey = 3;
    system->m_startKey = 4;
    system->m_holdTime = 5;
    system->m_lockedOut = 255;
    system->m_delay = 2;
    system->m_sinFlag7 = 1;
    system->m_optionFlag = 255;
    system->m_p25Mode = 1;
    system->m_p25Threshold = 8;
    system->m_range = -2;
    system->m_locationEnabled = 255;
    system->m_modulation = 1;
    system->m_attenuation = 255;
    for (int i = 0; i < 5; ++i)
        system->m_trunkOptions[i] = uint8_t(i + 1);
    system->m_trnAlertTone = 2;
    system->m_trnAlertLevel = 3;
    system->m_fleetMapPreset = 4;
    for (int i = 0; i < 8; ++i)
        system->m_fleetMap[i] = uint8_t(i);
    // Copies eleven bytes, the ten digits and the terminating null, so the array needs room for at
    // least that many.
    std::strcpy(system->m_quickKeyGroups, "0123456789");
    for (int i = 0; i < 3; ++i) {
        system->m_bandPlanBase[i] = 851'000'000;
        system->m_bandPlanSpacing[i] = 25'000;
        system->m_bandPlanOffset[i] = -i;
    }
    system->m_numberTag = 11;
    system->m_sinValue22 = 22;
    system->m_alertColor = 3;
    system->m_alertPattern = 2;
    system->m_hexCode = 0xABC;
    system->m_systemFlags = 0x11;
    system->m_headIndex = 31;
    system->m_tailIndex = 32;
    system->m_poolHeadIndex = 33;
    system->m_poolTailIndex = 34;
    system->m_trnIndex3 = 35;
    system->m_trnIndex4 = 36;
    system->m_latitude = -123456;
    system->m_longitude = 654321;
    system->m_sinValue20 = 20;
    system->m_sinValue21 = 21;
    for (int s = 0; s < sites; ++s) {
        auto* site = new Site;
        FillBase(site, seed * 10 + s);
        site->m_siteType = 1;
        site->m_headIndex = 4;
        site->m_tailIndex = 5;
        site->m_latitude = 0x1C71C71C;
        site->m_longitude = -0x37777777;
        site->m_range = 3;
        site->m_abpBase[15] = 868'000'000;
        site->m_customOffset[5] = 9;
        system->AddObject(site, 1);
        for (int f = 0; f < freqs; ++f)
            site->AddObject(NewFreq(seed * 100 + s * 10 + f), 1);
    }
    auto* pool = new Pool;
    FillBase(pool, seed * 10 + 9);
    pool->m_quickKey = 1;
    pool->m_lockedOut = 255;
    pool->m_linkIndex = 2;
    pool->m_headIndex = 3;
    pool->m_tailIndex = 4;
    pool->m_sequenceNumber = 5;
    system->AddObject(pool, 1);
    for (int t = 0; t < talks; ++t)
        pool->AddObject(NewTalk(seed * 100 + 50 + t), 1);
    return system;
}

inline std::unique_ptr<::System> System() {
    return std::unique_ptr<::System>(NewSystem(7));
}

inline std::unique_ptr<Root> Profile(int systems = 2) {
    auto root = std::make_unique<Root>();
    FillBase(root.get(), 3);
    root->m_model = "BCD396T";
    root->m_uploadNote = "uploaded";
    for (uint32_t i = 0; i < 5; ++i)
        root->m_memoryStatus[i] = i + 1;
    root->m_remainingBlocks = 1234;
    root->m_radioType = 104;
    FillRecord(root->FetchBlob(53420016, 255, 816)->Data(), 20, 5);
    auto* alert = new LocAlert;
    FillBase(alert, 30);
    alert->m_alertType = 2;
    alert->m_alertFlag = 255;
    alert->m_latitude = 123456;
    alert->m_longitude = -654321;
    alert->m_linValue13 = 13;
    alert->m_linSetValue13 = 1;
    root->AddObject(alert, 1);
    for (int s = 0; s < systems; ++s)
        root->AddObject(NewSystem(uint32_t(40 + s)), 1);
    return root;
}

// Uses four consecutive ids, seed for the log and the next three for its digits, position and
// note, so the seeds of neighbouring logs must lie at least 4 apart.
inline Log* NewLog(uint32_t seed) {
    auto* log = new Log;
    FillBase(log, seed);
    log->m_frequency = 460'025'000 + seed;
    log->m_radioType = 94;
    log->m_duration = 4200;
    log->m_durationExtra = 1;
    log->m_startTime = 1'700'000'000 + seed;
    // Too large for 32 bits and above 2^53, in a range where a double is exact only in steps of
    // 16: with seed 60, a detour through floating point would turn the final 60 into 64.
    log->m_preciseStart = 133'000'000'000'000'000ull + seed;
    log->m_events = 0x5;
    log->m_name2 = "second " + std::to_string(seed);
    log->m_user = IdRecord{seed, 0, 0, 0, 0, 0, ID_KIND_P25, 0};
    log->m_sampleCount = 10;
    log->m_sampleSum = 900;
    log->m_status[0] = 1;
    log->m_status[1] = 2;
    log->m_trunkKind = ID_KIND_P25;
    FillRecord(&log->m_channel, sizeof log->m_channel, seed);
    auto* dtmf = new Dtmf;
    FillBase(dtmf, seed + 1);
    dtmf->m_digits = "*123#";
    // Copied from the log, so the log's frequency and start time must be set before its children
    // are built.
    dtmf->m_frequency = log->m_frequency;
    dtmf->m_time = log->m_startTime;
    log->AddObject(dtmf, 1);
    auto* gps = new Gps;
    FillBase(gps, seed + 2);
    gps->m_latitude = 0x1C71C71C;
    gps->m_longitude = -0x37777777;
    gps->m_altitude = 1234;
    gps->m_speed = 500;
    gps->m_course = 2700;
    gps->m_time = log->m_startTime;
    log->AddObject(gps, 1);
    auto* note = new Note;
    FillBase(note, seed + 3);
    note->m_flags = NOTE_FLAG_EVENT | NOTE_FLAG_POSITION;
    note->m_eventNumber = 4;
    note->m_time = log->m_startTime;
    note->m_latitude = 1;
    note->m_longitude = -1;
    note->m_altitude = -25;
    note->m_speed = 480;
    note->m_course = 900;
    note->m_hdop = 12;
    log->AddObject(note, 1);
    return log;
}

inline std::unique_ptr<Tray> Journal(int entries = 2) {
    auto tray = std::make_unique<Tray>("Journal(*.QWJ)\n*.qwj\n", "QWJ", "History Log");
    FillBase(tray.get(), 4);
    tray->m_radioType = 94;
    // Steps of 10 leave room for the four ids each log takes: 60 to 63, then 70 to 73.
    for (int i = 0; i < entries; ++i)
        tray->AddObject(NewLog(uint32_t(60 + i * 10)), 1);
    return tray;
}

// One sample per file kind, by extension.
inline std::unique_ptr<Object> ForExtension(const std::string& extension) {
    // The match is exact, in lower case and without a dot, so "QWG" or ".qwg" falls through to
    // null. Group() and its likes here are the sample functions, which hide the classes of the
    // same names.
    if (extension == "qwg") return Group();
    if (extension == "qws") return Roster();
    if (extension == "qwr") return std::unique_ptr<Object>(NewRange(5));
    if (extension == "qwc") return std::unique_ptr<Object>(NewChan(6));
    if (extension == "qxr") return Profile();
    if (extension == "qxs") return System();
    if (extension == "qwj") return Journal();
    return nullptr;
}

// Each entry has a branch in ForExtension. An extension added here without one would hand its
// users a null object.
inline const char* const kExtensions[] = {"qwg", "qws", "qwr", "qwc", "qxr", "qxs", "qwj"};

} // namespace samples
