/*
 * Keeps the object tree consistent while objects are added, moved, copied and deleted. A child's
 * m_owner and its place in one of the owner's two lists are set and cleared as a pair by AddObject
 * and DetachObject; IsWithin walks up by the first, the other walks go down by the second. Copies
 * and stored bytes share one path, EncodeRecord and DecodeRecord. Drops are judged from two
 * constant tables, which AddObject does not consult, so a caller asks DropOK first.
 */
#include "dravik/object.h"

#include "dravik/field_stream.h"
#include "dravik/object_record.h"

#include <algorithm>
#include <iterator>

namespace {

struct KindEntry {
    uint32_t type;
    const char* description;
};

constexpr KindEntry kKinds[] = {
    {OBJECT_TYPE_GROUP, "Group"},          {OBJECT_TYPE_BANK, "Bank"},
    {OBJECT_TYPE_CHAN_ALT, "Channel"},     {OBJECT_TYPE_CHAN, "Channel"},
    {OBJECT_TYPE_DTMF, "DTMF Digits"},     {OBJECT_TYPE_RANGE, "Search Range"},
    {OBJECT_TYPE_LOG, "Log Entry"},        {OBJECT_TYPE_BLOB, "Settings"},
    {OBJECT_TYPE_TRAY, "History Log"},     {OBJECT_TYPE_ROSTER, "Scan List"},
    {OBJECT_TYPE_SLOT, "Scan List Entry"}, {OBJECT_TYPE_GPS, "GPS Mark"},
    {OBJECT_TYPE_USER, "User ID"},         {OBJECT_TYPE_NOTE, "Note"},
    {OBJECT_TYPE_ROOT, "Scanner Profile"}, {OBJECT_TYPE_DRM_BLOB, "Scanner Settings"},
    {OBJECT_TYPE_SYSTEM, "System"},        {OBJECT_TYPE_SITE, "Site"},
    {OBJECT_TYPE_POOL, "Talk Group Pool"}, {OBJECT_TYPE_LOC_ALERT, "Location Alert"},
    {OBJECT_TYPE_FREQ, "Frequency"},       {OBJECT_TYPE_TALK, "Talk Group"},
};

// Which kinds each kind holds; a drop of anything else is refused.
struct Holding {
    uint32_t parent;
    // A row with fewer than five kinds is filled up with 0, which is no kind's code; a sixth kind
    // needs a larger array.
    uint32_t children[5];
};

constexpr Holding kHoldings[] = {
    {OBJECT_TYPE_GROUP, {OBJECT_TYPE_BANK, OBJECT_TYPE_BLOB}},
    {OBJECT_TYPE_BANK, {OBJECT_TYPE_CHAN, OBJECT_TYPE_CHAN_ALT, OBJECT_TYPE_RANGE, OBJECT_TYPE_USER}},
    {OBJECT_TYPE_CHAN, {OBJECT_TYPE_USER}},
    {OBJECT_TYPE_CHAN_ALT, {OBJECT_TYPE_USER}},
    {OBJECT_TYPE_RANGE, {OBJECT_TYPE_BLOB}},
    {OBJECT_TYPE_TRAY, {OBJECT_TYPE_LOG}},
    {OBJECT_TYPE_LOG, {OBJECT_TYPE_DTMF, OBJECT_TYPE_GPS, OBJECT_TYPE_NOTE}},
    {OBJECT_TYPE_ROSTER, {OBJECT_TYPE_SLOT}},
    {OBJECT_TYPE_ROOT, {OBJECT_TYPE_SYSTEM, OBJECT_TYPE_LOC_ALERT, OBJECT_TYPE_DRM_BLOB}},
    {OBJECT_TYPE_SYSTEM, {OBJECT_TYPE_SITE, OBJECT_TYPE_POOL}},
    {OBJECT_TYPE_SITE, {OBJECT_TYPE_FREQ}},
    {OBJECT_TYPE_POOL, {OBJECT_TYPE_TALK}},
};

// What a group file's objects take from a drop besides what they hold: the group editor makes
// banks of systems and sites, channels of frequencies and log entries, and copies a channel
// or range over another.
constexpr Holding kTakenCopies[] = {
    {OBJECT_TYPE_GROUP, {OBJECT_TYPE_SYSTEM, OBJECT_TYPE_SITE}},
    {OBJECT_TYPE_BANK,
     {OBJECT_TYPE_BANK, OBJECT_TYPE_SYSTEM, OBJECT_TYPE_SITE, OBJECT_TYPE_FREQ, OBJECT_TYPE_LOG}},
    {OBJECT_TYPE_CHAN, {OBJECT_TYPE_CHAN, OBJECT_TYPE_RANGE, OBJECT_TYPE_LOG, OBJECT_TYPE_FREQ}},
    {OBJECT_TYPE_RANGE, {OBJECT_TYPE_CHAN, OBJECT_TYPE_RANGE}},
};

// The first row for `parent` decides, so a second row for the same parent in one table would not
// be read.
bool InTable(const Holding* begin, const Holding* end, uint32_t parent, uint32_t child) {
    for (const Holding* h = begin; h != end; ++h)
        if (h->parent == parent)
            return std::find(std::begin(h->children), std::end(h->children), child) != std::end(h->children);
    return false;
}

// A system dropped on a bank is missing from the bank's row in kHoldings but stands in its row in
// kTakenCopies, so the answer is true.
bool Holds(uint32_t parent, uint32_t child) {
    return InTable(std::begin(kHoldings), std::end(kHoldings), parent, child) ||
           InTable(std::begin(kTakenCopies), std::end(kTakenCopies), parent, child);
}

} // namespace

std::string ObjectTypeDescription(uint32_t type) {
    for (const KindEntry& k : kKinds)
        if (k.type == type) return k.description;
    return "Unknown";
}

Object::Object(uint32_t type) : m_type(type) {}

// Does not touch the owner's list: an owned object is deleted through RemoveObject or DestroyList,
// or the owner would keep a dangling pointer.
Object::~Object() {
    DestroyList(OBJECT_LIST_MAIN);
    DestroyList(OBJECT_LIST_SECOND);
}

int Object::ListFor(uint32_t) const {
    return OBJECT_LIST_MAIN;
}

void Object::AddObject(Object* child, int append) {
    // An object placed below itself would make a cycle that no walk or delete survives.
    if (!child || IsWithin(child)) return;
    // This also covers a move within the same owner: the child is taken out before it goes in
    // again, so it is not listed twice.
    if (child->m_owner) child->m_owner->DetachObject(child);
    std::vector<Object*>& list = List(ListFor(child->m_type));
    if (append)
        list.push_back(child);
    else
        list.insert(list.begin(), child);
    // Set last: if the insertion throws for want of memory, the child has no owner and still
    // belongs to the caller.
    child->m_owner = this;
}

bool Object::DetachObject(Object* child) {
    for (std::vector<Object*>& list : m_lists) {
        auto it = std::find(list.begin(), list.end(), child);
        if (it != list.end()) {
            list.erase(it);
            child->m_owner = nullptr;
            return true;
        }
    }
    return false;
}

bool Object::RemoveObject(Object* child) {
    if (!DetachObject(child)) return false;
    delete child;
    return true;
}

void Object::DestroyList(int list) {
    std::vector<Object*> doomed;
    // The list is emptied before the first delete, so a child's destructor cannot meet deleted
    // siblings in it.
    doomed.swap(List(list));
    for (Object* child : doomed)
        delete child;
}

// Copies by encoding a record and decoding it, so a field that does not reach the record, such as
// m_treeItem, has its initial value in the copy.
Object* Object::clone() const {
    std::string bytes;
    EncodeRecord(*this, &bytes);
    DecodedRecord copy = DecodeRecord(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return copy.object;
}

bool Object::IsEmpty() const {
    return m_lists[0].empty() && m_lists[1].empty();
}

std::string Object::descr() const {
    return ObjectTypeDescription(m_type);
}

bool Object::IsWithin(const Object* other) const {
    for (const Object* at = this; at; at = at->m_owner)
        if (at == other) return true;
    return false;
}

// The tables alone would let a bank be dropped on itself, since a bank takes banks; IsWithin
// refuses that.
bool Object::DropOK(const Object* dropped) const {
    return dropped && !IsWithin(dropped) && Holds(m_type, dropped->m_type);
}

// Searches depth first, the main list before the second, so the first of several objects with the
// same id wins. Ids start at 0, so Locate(0) finds the first object whose id was not set.
Object* Object::Locate(uint32_t id) {
    if (m_id == id) return this;
    for (std::vector<Object*>& list : m_lists)
        for (Object* child : list)
            if (Object* found = child->Locate(id)) return found;
    return nullptr;
}

// Compares addresses on the way down from `root` and never reads through `candidate`, which may
// therefore point to an object already deleted.
bool Object::ValidObject(const Object* root, const Object* candidate) {
    if (!root || !candidate) return false;
    if (root == candidate) return true;
    for (const std::vector<Object*>& list : root->m_lists)
        for (const Object* child : list)
            if (ValidObject(child, candidate)) return true;
    return false;
}

void Object::ResetStatistics() {
    m_hits = 0;
    m_airTime = 0;
    m_lastTime = 0;
    for (std::vector<Object*>& list : m_lists)
        for (Object* child : list)
            child->ResetStatistics();
}

ObjectTreeItem Object::TreeInsert(ObjectTree* tree, ObjectTreeItem parent, ObjectTreeItem after,
                                  int showEmpty) {
    if (!tree) return nullptr;
    m_tree = tree;
    m_treeItem = tree->InsertObjectItem(m_name.empty() ? descr() : m_name, int(m_image), int(m_selectedImage),
                                        parent, after, this);
    // A null `after` puts each child last, which keeps the list order. A child skipped as empty
    // takes everything below it along.
    for (std::vector<Object*>& list : m_lists)
        for (Object* child : list)
            if (showEmpty || !child->IsEmpty()) child->TreeInsert(tree, m_treeItem, nullptr, showEmpty);
    return m_treeItem;
}

void Object::ForgetTreeItems() {
    m_tree = nullptr;
    m_treeItem = nullptr;
    for (std::vector<Object*>& list : m_lists)
        for (Object* child : list)
            child->ForgetTreeItems();
}

// The order of these calls is the stored layout, so moving, inserting or retyping one shifts the
// fields after it in records already written.
void Object::Exchange(FieldStream& s) {
    s.u32(m_id);
    s.text(m_name);
    s.text(m_info);
    s.u32(m_image);
    s.u32(m_selectedImage);
    s.u32(m_hits);
    s.u32(m_airTime);
    s.i64(m_lastTime);
    s.u8(m_lockout);
    s.u32(m_flags);
    s.u32(m_flags2);
}

std::string Object::write() const {
    std::string bytes;
    EncodeRecord(*this, &bytes);
    return bytes;
}

Object* Object::read(const std::string& bytes) {
    RecordBudget budget = RecordBudgetFor(bytes.size());
    DecodedRecord record =
        DecodeRecord(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), false, 0, &budget);
    // The bytes must be exactly one record: a good record of 40 bytes in a string of 41 is
    // refused, because used is 40.
    if (record.status != RECORD_OK || record.used != bytes.size()) {
        delete record.object;
        return nullptr;
    }
    return record.object;
}
