/*
 * Streams the objects of journal and scan-list files, and manages the files that scan-list entries
 * load. A Slot reads its file through ReadSlotFile, takes it over in Adopt and lets go of it in
 * Release; m_file, m_object and m_loaded change together in those last two. Adopt also records a
 * digest of the object, which SaveChangedObject compares to decide whether to write. Roster
 * applies these steps to its entries and finds tagged objects through them.
 */
#include "dravik/log_objects.h"

#include "dravik/field_stream.h"
#include "dravik/object_file.h"
#include "dravik/object_record.h"

#include <cstring>
#include <functional>
#include <string_view>

#include <sys/stat.h>

Tray::Tray(const std::string& filter, const std::string& extension, const std::string& description)
    : Object(OBJECT_TYPE_TRAY), m_filter(filter), m_extension(extension), m_description(description) {}

// The order and width of the calls in each Exchange are the file format, for reading and writing
// alike. A new field goes at the end, behind a version check as in Note and Slot.
void Tray::Exchange(FieldStream& s) {
    Object::Exchange(s);
    s.text(m_filter);
    s.text(m_extension);
    s.text(m_description);
    s.u16(m_radioType);
}

void AddNewestLog(Object* owner, Log* log, std::size_t kept) {
    owner->AddObject(log, 0);
    // The new log stands first, so the count runs from newest to oldest: with `kept` 20, the 21st
    // log met is the first to go. The surplus is gathered before removal because RemoveObject
    // changes the list being walked.
    std::vector<Object*> older;
    std::size_t logs = 0;
    for (Object* child : owner->List(owner->ListFor(OBJECT_TYPE_LOG)))
        if (child->Type() == OBJECT_TYPE_LOG && ++logs > kept) older.push_back(child);
    for (Object* old : older)
        owner->RemoveObject(old);
}

Log::Log() : Object(OBJECT_TYPE_LOG) {
    // m_channel has no initialiser and is streamed as raw bytes, so it is cleared whole, padding
    // included.
    std::memset(&m_channel, 0, sizeof m_channel);
}

void Log::Exchange(FieldStream& s) {
    Object::Exchange(s);
    s.u32(m_frequency);
    s.u16(m_radioType);
    s.u32(m_duration);
    s.u32(m_durationExtra);
    s.i64(m_startTime);
    s.u64(m_preciseStart);
    s.u32(m_events);
    s.text(m_name2);
    s.bytes(&m_user, sizeof m_user);
    s.u16(m_sampleCount);
    s.u32(m_sampleSum);
    s.array(m_status);
    s.u8(m_trunkKind);
    s.bytes(&m_channel, sizeof m_channel);
}

void Dtmf::Exchange(FieldStream& s) {
    Object::Exchange(s);
    s.text(m_digits);
    s.u32(m_frequency);
    s.i64(m_time);
}

void Gps::Exchange(FieldStream& s) {
    Object::Exchange(s);
    s.i32(m_latitude);
    s.i32(m_longitude);
    s.i32(m_altitude);
    s.u16(m_speed);
    s.u16(m_course);
    s.i64(m_time);
}

void Note::Exchange(FieldStream& s) {
    Object::Exchange(s);
    s.u32(m_eventNumber);
    s.i64(m_time);
    s.i32(m_latitude);
    s.i32(m_longitude);
    // Writing always includes these fields; a version 1 file has none, and they keep their
    // defaults.
    if (s.IsStoring() || s.Version() >= 2) {
        s.i32(m_altitude);
        s.u16(m_speed);
        s.u16(m_course);
        s.u16(m_hdop);
    }
}

Slot::~Slot() {
    Release();
}

void Slot::Exchange(FieldStream& s) {
    Object::Exchange(s);
    s.text(m_path);
    s.u32(m_typeCode);
    s.u8(m_log);
    s.u8(m_audio);
    s.u8(m_third);
    if (s.IsStoring() || s.Version() >= 2) {
        s.u8(m_enabled);
        s.u16(m_index);
    } else {
        // Entries written before the mark existed scanned whatever file they named.
        m_enabled = m_path.empty() ? 0 : 255;
    }
}

namespace {

// The file a slot names, read whole; null with the reason when it cannot be the slot's.
File* ReadSlotFile(const Slot& slot, int* status) {
    if (slot.m_path.empty()) {
        *status = FILE_NOT_FOUND;
        return nullptr;
    }
    // A slot names its file itself (a received list's slot may name anything): a symbolic link
    // there is not followed.
    struct stat named {};
    if (::lstat(slot.m_path.c_str(), &named) == 0 && S_ISLNK(named.st_mode)) {
        *status = FILE_READ_ERROR;
        return nullptr;
    }
    // From here each failure must abandon and delete the file, since the caller gets only null and
    // a status.
    auto* file = new File(slot.m_path, FILE_MODE_READ);
    *status = file->Status();
    Object* object = file->GetObject();
    if (*status == FILE_OK && !object) *status = FILE_NO_OBJECT;
    // An entry with kind 0 accepts whatever object the file holds. The status test also guards
    // `object`, which is null only with a status other than FILE_OK.
    if (*status == FILE_OK && slot.m_typeCode != 0 && object->Type() != slot.m_typeCode)
        *status = FILE_WRONG_KIND;
    if (*status != FILE_OK) {
        file->abandon();
        delete file;
        return nullptr;
    }
    return file;
}

} // namespace

int Slot::Load(int) {
    // Released first, so a failed load leaves the entry without an object, unlike Reload.
    Release();
    int status = FILE_OK;
    if (File* file = ReadSlotFile(*this, &status)) Adopt(file);
    return status;
}

int Slot::Reload() {
    int status = FILE_OK;
    // The new file is read before the old one is released, so a failed read costs nothing. On
    // success, pointers into the old object become invalid and its unsaved changes are gone.
    File* file = ReadSlotFile(*this, &status);
    if (!file) return status;
    Release();
    Adopt(file);
    return FILE_OK;
}

namespace {

// Hashes the encoded record, so a change counts only if EncodeRecord writes it out.
std::size_t ObjectImageDigest(const Object& object) {
    std::string bytes;
    EncodeRecord(object, &bytes);
    return std::hash<std::string_view>{}(bytes);
}

} // namespace

// Overwrites m_file without freeing it, so callers release the entry first. An entry that declared
// no kind takes the object's kind here, and later loads then insist on it.
void Slot::Adopt(File* file) {
    m_file = file;
    m_object = file->GetObject();
    m_typeCode = m_object->Type();
    m_loaded = 255;
    m_savedImage = ObjectImageDigest(*m_object);
}

int Slot::SaveChangedObject() {
    if (!m_file || !m_object) return FILE_OK;
    const std::size_t image = ObjectImageDigest(*m_object);
    if (image == m_savedImage) return FILE_OK;
    const int status = WriteObjectFile(m_path, *m_object);
    // Updated only after a successful write, so a failed save is tried again on the next call.
    if (status == FILE_OK) m_savedImage = image;
    return status;
}

void Slot::Release() {
    if (m_file) {
        // The entry only looked at the file: it is not written back from here.
        m_file->abandon();
        delete m_file;
    }
    m_file = nullptr;
    m_object = nullptr;
    m_loaded = 0;
}

void Slot::reset() {
    Release();
    m_path.clear();
    m_typeCode = 0;
    m_enabled = 0;
}

int Roster::ListFor(uint32_t childType) const {
    return childType == OBJECT_TYPE_BLOB ? OBJECT_LIST_SECOND : OBJECT_LIST_MAIN;
}

// Enabled entries that are not loaded count as empty, so the answer means little before Load.
bool Roster::IsEmpty() const {
    for (const Object* child : List())
        if (auto* slot = dynamic_cast<const Slot*>(child); slot && slot->m_enabled && slot->m_object)
            if (!slot->m_object->IsEmpty()) return false;
    return true;
}

int Roster::Load(int flags) {
    int failed = 0;
    // Entries that already hold an object are left alone, and one failure does not stop the rest.
    for (Object* child : List())
        if (auto* slot = dynamic_cast<Slot*>(child); slot && slot->m_enabled && !slot->m_object)
            if (slot->Load(flags) != FILE_OK) ++failed;
    return failed;
}

void Roster::Unload() {
    for (Object* child : List())
        if (auto* slot = dynamic_cast<Slot*>(child)) slot->Release();
}

Object* Roster::TagToObject(uint32_t tag) {
    Slot* slot = TagToSlot(tag);
    return slot ? slot->m_object->Locate(tag) : nullptr;
}

Slot* Roster::TagToSlot(uint32_t tag) {
    // Tag 0 is "no tag": untagged objects are not found by it.
    if (tag == 0) return nullptr;
    // Disabled entries are searched too if they are loaded; the first entry in list order wins.
    for (Object* child : List())
        if (auto* slot = dynamic_cast<Slot*>(child); slot && slot->m_object && slot->m_object->Locate(tag))
            return slot;
    return nullptr;
}

bool ObjectOfDocument(const Object* root, const Object* object) {
    if (Object::ValidObject(root, object)) return true;
    if (!root || !object || root->Type() != OBJECT_TYPE_ROSTER) return false;
    for (const Object* entry : root->List())
        if (auto* slot = dynamic_cast<const Slot*>(entry);
            slot && slot->m_object && Object::ValidObject(slot->m_object, object))
            return true;
    return false;
}
