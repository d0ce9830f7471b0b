// The objects of journal and roster files: `Tray` (a journal's root), `Log` (one logged
// transmission) and what hangs on it (`Dtmf`, `Gps`, `Note`), `Roster` (a scan list) and its
// `Slot` entries.
#pragma once

#include "dravik/id_record.h"
#include "dravik/object.h"
#include "engine/scan_records.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class Decoder;
class File;
class Radio;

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

// How many logs of its own hits a channel, frequency or talk group keeps.
inline constexpr std::size_t kKeptLogs = 20;
// Puts `log` first among `owner`'s children and deletes the logs beyond the newest `kept`; the
// owner's other children stay.
void AddNewestLog(Object* owner, Log* log, std::size_t kept = kKeptLogs);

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

    int32_t m_latitude = 0; // 360/2^32 degree
    int32_t m_longitude = 0;
    int32_t m_altitude = 0; // decimetres
    uint16_t m_speed = 0;   // 0.1 km/h
    uint16_t m_course = 0;  // 0.1 degree
    int64_t m_time = 0;
};

// A note; bit 0 of m_flags marks an event, bit 1 a note with its own position.
class Note : public Object {
public:
    Note() : Object(OBJECT_TYPE_NOTE) {}
    void Exchange(FieldStream& s) override;
    uint16_t StreamVersion() const override { return 2; }
    bool IsEmpty() const override { return m_name.empty() && m_info.empty(); }

    uint32_t m_eventNumber = 0;
    int64_t m_time = 0;
    int32_t m_latitude = 0;
    int32_t m_longitude = 0;
    // Stream version 2 on: the rest of the position, in the units of the engine's GPS fix.
    int32_t m_altitude = 0;
    uint16_t m_speed = 0;
    uint16_t m_course = 0;
    uint16_t m_hdop = 0;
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
    // Version 2 added the enabled mark and the index.
    uint16_t StreamVersion() const override { return 2; }
    bool IsEmpty() const override { return m_path.empty(); }
    // Reads the entry's file (flags: reserved, 0). FILE_OK when the entry holds the file's
    // object afterwards; otherwise the entry stays empty-loaded and the answer says why
    // (FILE_WRONG_KIND when the file holds another kind than the entry declares).
    int Load(int flags);
    // Reads the entry's file again, as Load does; when it cannot be read the entry keeps what
    // it held. FILE_OK when the entry holds the file's object afterwards.
    int Reload();
    // Lets go of the loaded file record and its object; the entry becomes empty-loaded.
    void Unload() { Release(); }
    void Release();
    // Releases the file and empties the entry: no path, no kind, not enabled.
    void reset();
    // Takes `file` (read whole, with its object) as the entry's loaded file.
    void Adopt(File* file);
    // Writes the loaded object to the entry's file (atomically) when it changed; answers a
    // FileStatus (FILE_OK when there was nothing to write).
    int SaveChangedObject();

    File* m_file = nullptr;
    Object* m_object = nullptr; // the file record's top object; owned by m_file
    std::string m_path;
    uint32_t m_typeCode = 0;
    uint8_t m_enabled = 0; // 255 scanned
    uint8_t m_loaded = 0;  // 255 while file and object are present
    uint8_t m_log = 0;     // 255 logging on
    uint8_t m_audio = 0;   // 0 none, 1 record field, 2 all
    uint8_t m_third = 0;
    uint16_t m_index = 0;

private:
    // A digest of the object's record as its file held it: a save writes the files of the
    // objects the operator changed and leaves the others as they are.
    std::size_t m_savedImage = 0;
};

// A scan list: its entries (`Slot`s, main list) and its settings blobs (second list). Its
// own name and info are the object's; its icon number is the object's image number.
class Roster : public Object {
public:
    Roster() : Object(OBJECT_TYPE_ROSTER) {}
    int ListFor(uint32_t childType) const override;
    // Empty: no enabled entry holds an object with something in it.
    bool IsEmpty() const override;
    uint32_t IconNumber() const { return m_image; }
    void SetIconNumber(uint32_t icon) { m_image = icon; }

    // Reads every enabled entry's file (flags: reserved, 0); answers the number of enabled
    // entries that could not be loaded.
    int Load(int flags);
    // Releases every entry's loaded file (the entries stay).
    void Unload();
    // Removes every entry.
    void reset() { DestroyList(OBJECT_LIST_MAIN); }

    // Gives every scannable object the loaded entries reach a 32-bit tag (its id) that no
    // other object of the roster carries: an object keeps its tag unless another object
    // reached earlier has it. Both arguments are reserved (null). Answers the number of
    // objects that got a new tag.
    int AssignTag(void* reserved1, void* reserved2);
    // The object with channel tag `tag` in the entries' loaded files; null when none has it.
    Object* TagToObject(uint32_t tag);
    // The entry whose loaded file holds the object with tag `tag`; null when none.
    Slot* TagToSlot(uint32_t tag);

    // The scan program of the enabled entries, in the engine's byte layout, on the heap: the
    // caller frees it with FreeProgram. Null when there is nothing to scan or the entries
    // cannot be compiled; CompileError() then says why. `flags` 2: a browse-only radio (only
    // the first entry is scanned). The roster's files are never changed.
    scan_program* Compile(uint32_t window, const Radio* radio, const Decoder* toneReader,
                          const std::string& profileSection, int flags);
    // The same channels as single-frequency channels of a measuring program
    // (ENGINE_KIND_MEAS): every channel entry, and every step of every range.
    scan_program* CompileMeas(uint32_t window, const Radio* radio, const Decoder* toneReader,
                              const std::string& profileSection, int flags);
    static void FreeProgram(scan_program* program);
    const std::string& CompileError() const { return m_compileError; }
    // What the last compile left out and why (ranges it could not step, maps it could not use).
    const std::vector<std::string>& CompileNotes() const { return m_compileNotes; }

    // Copies the lock states, skip maps and ID lock-outs of a program (the client's form, as
    // scan_copy_engine_program gives it) back into the objects its tags name. Answers the
    // number of objects changed.
    int UnloadMaps(const scan_program* program);
    // Puts the objects' lock states, skip maps and ID lock-outs into the program again (for
    // a reload after they were edited). Answers the number of channels touched.
    int LoadMaps(scan_program* program);

    // Whether the last compile found no channel to scan: every entry loaded, all of them empty
    // (a group of blank memories counts, though its objects are not empty).
    bool CompiledNothing() const { return m_compiledNothing; }

    std::string m_compileError;
    std::vector<std::string> m_compileNotes;
    bool m_compiledNothing = false;
};

// Whether `object` is `root` or below it or, when `root` is a scan list, below the object of one
// of its entries: an entry's object lives in its own file, not under the list, yet a window
// showing the list shows and edits it.
bool ObjectOfDocument(const Object* root, const Object* object);
