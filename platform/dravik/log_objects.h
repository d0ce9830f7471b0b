// The objects of journal and roster files: `Tray` (a journal's root), `Log` (one logged
// transmission) and what hangs on it (`Dtmf`, `Gps`, `Note`), `Roster` (a scan list) and its
// `Slot` entries.
#pragma once

#include "dravik/id_record.h"
#include "dravik/object.h"
#include "engine/scan_records.h"

#include <cstdint>
#include <string>

class File;

class Tray : public Object {
public:
    Tray() : Object(OBJECT_TYPE_TRAY) {}
    // The file filter ("Journal(*.QWJ)\n*.qwj\n"), the extension ("QWJ") and the
    // description ("History Log").
    Tray(const std::string& filter, const std::string& extension, const std::string& description);
    void Exchange(FieldStream& s) override;

    std::string m_filter;
    std::string m_extension;
    std::string m_description;
    uint16_t m_radioType = 0;
};

class Log : public Object {
public:
    Log();
    void Exchange(FieldStream& s) override;
    bool IsEmpty() const override { return m_frequency == 0 && Object::IsEmpty(); }

    uint32_t m_frequency = 0;
    uint16_t m_radioType = 0;
    uint32_t m_duration = 0;      // air time, ms
    uint32_t m_durationExtra = 0; // the word after it
    int64_t m_startTime = 0;      // seconds since 1970
    uint64_t m_preciseStart = 0;  // 100 ns since 1601
    uint32_t m_events = 0;
    std::string m_name2;
    IdRecord m_user{};
    uint16_t m_sampleCount = 0;
    uint32_t m_sampleSum = 0;
    uint8_t m_status[2] = {};
    uint8_t m_trunkKind = 0;
    scan_vfo_record m_channel;
};

class Dtmf : public Object {
public:
    Dtmf() : Object(OBJECT_TYPE_DTMF) {}
    void Exchange(FieldStream& s) override;
    bool IsEmpty() const override { return m_digits.empty(); }

    std::string m_digits;
    uint32_t m_frequency = 0;
    int64_t m_time = 0;
};

class Gps : public Object {
public:
    Gps() : Object(OBJECT_TYPE_GPS) {}
    void Exchange(FieldStream& s) override;
    bool IsEmpty() const override { return false; }

    int32_t m_latitude = 0;  // 360/2^32 degree
    int32_t m_longitude = 0;
    int32_t m_altitude = 0;  // decimetres
    uint16_t m_speed = 0;    // 0.1 km/h
    uint16_t m_course = 0;   // 0.1 degree
    int64_t m_time = 0;
};

// A note; bit 0 of m_flags marks an event, bit 1 a note with its own position.
class Note : public Object {
public:
    Note() : Object(OBJECT_TYPE_NOTE) {}
    void Exchange(FieldStream& s) override;
    bool IsEmpty() const override { return m_name.empty() && m_info.empty(); }

    uint32_t m_eventNumber = 0;
    int64_t m_time = 0;
    int32_t m_latitude = 0;
    int32_t m_longitude = 0;
};

inline constexpr uint32_t NOTE_FLAG_EVENT = 0x1;
inline constexpr uint32_t NOTE_FLAG_POSITION = 0x2;

// One scan-list entry: the file it names and, while loaded, that file's record and object
// (neither stored).
class Slot : public Object {
public:
    Slot() : Object(OBJECT_TYPE_SLOT) {}
    ~Slot() override;
    void Exchange(FieldStream& s) override;
    bool IsEmpty() const override { return m_path.empty(); }
    // Lets go of the loaded file record and its object; the entry becomes empty-loaded.
    void Release();

    File* m_file = nullptr;
    Object* m_object = nullptr; // the file record's top object; owned by m_file
    std::string m_path;
    uint32_t m_typeCode = 0;
    uint8_t m_loaded = 0; // 255 while file and object are present
    uint8_t m_log = 0;    // 255 logging on
    uint8_t m_audio = 0;  // 0 none, 1 record field, 2 all
    uint8_t m_third = 0;
};

class Roster : public Object {
public:
    Roster() : Object(OBJECT_TYPE_ROSTER) {}
    // Releases every entry's loaded file (the entries stay).
    void Unload();
    // Removes every entry.
    void reset() { DestroyList(OBJECT_LIST_MAIN); }
    // The object with channel tag `tag` in the entries' loaded files; null when none has it.
    Object* TagToObject(uint32_t tag);
};
