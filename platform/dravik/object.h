// The data model's base: every object of a group, roster, profile or journal file is an
// `Object`. It carries a decimal type code, an id (the channel tag), a name and an
// information text, its owner and two ordered child lists, the pictures and the item of the
// tree that shows it, scan statistics, a lock-out byte and two flag words.
//
// An object owns its children: deleting an object deletes everything below it. Objects are
// not thread-safe; they belong to the document (or file record) that holds the root.
//
// The model knows no widgets: `TreeInsert` goes through `ObjectTree`, which the program's
// tree controls implement.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class FieldStream;
class Object;

// Type codes (decimal) that tag objects and, in their first 4 bytes, the files they are
// stored in.
enum : uint32_t {
    OBJECT_TYPE_GROUP = 53530002,
    OBJECT_TYPE_BANK = 53530004,
    OBJECT_TYPE_CHAN_ALT = 53530005, // a channel entry of the second kind
    OBJECT_TYPE_CHAN = 53530006,
    OBJECT_TYPE_DTMF = 53530007,
    OBJECT_TYPE_RANGE = 53530008,
    OBJECT_TYPE_LOG = 53530009,
    OBJECT_TYPE_BLOB = 53530011,
    OBJECT_TYPE_TRAY = 53530012,
    OBJECT_TYPE_ROSTER = 53530013,
    OBJECT_TYPE_SLOT = 53530014,
    OBJECT_TYPE_GPS = 53530015,
    OBJECT_TYPE_USER = 53530018,
    OBJECT_TYPE_NOTE = 53530036,
    OBJECT_TYPE_ROOT = 53530037,
    OBJECT_TYPE_DRM_BLOB = 53530038,
    OBJECT_TYPE_SYSTEM = 53530039,
    OBJECT_TYPE_SITE = 53530040,
    OBJECT_TYPE_POOL = 53530041,
    OBJECT_TYPE_LOC_ALERT = 53530042,
    OBJECT_TYPE_FREQ = 53530043,
    OBJECT_TYPE_TALK = 53530044,
};

// The tree control an object tree is shown in. Item handles are opaque to the model.
using ObjectTreeItem = void*;
class ObjectTree {
public:
    virtual ~ObjectTree() = default;
    // A new item under `parent` (null: at the top) after `after` (null: last), showing
    // `text` with the two pictures; the item's data is `object`.
    virtual ObjectTreeItem InsertObjectItem(const std::string& text, int image, int selectedImage,
                                            ObjectTreeItem parent, ObjectTreeItem after, Object* object) = 0;
};

// Which of an object's two child lists.
enum ObjectList : int { OBJECT_LIST_MAIN = 0, OBJECT_LIST_SECOND = 1 };

class Object {
public:
    explicit Object(uint32_t type);
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    uint32_t Type() const { return m_type; }
    Object* Owner() const { return m_owner; }
    std::vector<Object*>& List(int list = OBJECT_LIST_MAIN) { return m_lists[list & 1]; }
    const std::vector<Object*>& List(int list = OBJECT_LIST_MAIN) const { return m_lists[list & 1]; }

    // Takes ownership of `child`: appended to the list its kind belongs in when `append` is
    // non-zero, else put first. A child already owned elsewhere leaves that owner first. An
    // object is never added below itself (nothing happens).
    void AddObject(Object* child, int append = 1);
    // Takes `child` out of this object's lists and deletes it; false when it is not a child.
    bool RemoveObject(Object* child);
    // Takes `child` out of this object's lists without deleting it (the caller owns it).
    bool DetachObject(Object* child);
    // Deletes every child of one list.
    void DestroyList(int list = OBJECT_LIST_MAIN);

    // A deep, independent copy: no owner, no tree item.
    Object* clone() const;
    // True when the object holds nothing worth keeping (kinds refine it).
    virtual bool IsEmpty() const;
    // The kind's description ("Group", "Channel", ...).
    virtual std::string descr() const;
    // Whether `dropped` may be dropped onto this object: never itself or one of its own
    // ancestors (that would make a cycle), and only kinds this object holds or takes a copy
    // of (a bank takes a system, a channel a frequency).
    virtual bool DropOK(const Object* dropped) const;
    // The list a child of `childType` goes into (OBJECT_LIST_MAIN unless a kind says).
    virtual int ListFor(uint32_t childType) const;
    // The first object below (or this object itself) whose id is `id`.
    Object* Locate(uint32_t id);
    // True when `candidate` is `root` or lies below it: a pointer kept by a window may be
    // checked against the document's tree before use.
    static bool ValidObject(const Object* root, const Object* candidate);
    // True when this object is `other` or lies below it.
    bool IsWithin(const Object* other) const;
    // Clears hits, air time and last time here and below.
    void ResetStatistics();

    // Inserts this object's item (and those of its children) into `tree` under `parent`
    // after `after`; empty children get items only when `showEmpty` is non-zero. Answers
    // the item.
    ObjectTreeItem TreeInsert(ObjectTree* tree, ObjectTreeItem parent, ObjectTreeItem after, int showEmpty);
    // Forgets the items of this object and those below it: the tree they were in was emptied, and
    // an object left out of its next fill (an empty one while empty items are hidden) must not
    // keep an item that is gone.
    void ForgetTreeItems();

    // The object's own fields, in both directions (see FieldStream). Every kind calls its
    // base first, so the order is fixed from the base down.
    virtual void Exchange(FieldStream& stream);
    // The stream version this kind writes.
    virtual uint16_t StreamVersion() const { return 1; }

    // Serialised form (the object file's record: fields and children). The file layer reads it.
    std::string write() const;
    // A new object from a serialised record; null when the bytes do not make one.
    static Object* read(const std::string& bytes);

    uint32_t m_type;
    uint32_t m_id = 0;
    std::string m_name;
    std::string m_info;
    Object* m_owner = nullptr;
    uint32_t m_image = 0;
    uint32_t m_selectedImage = 0;
    ObjectTreeItem m_treeItem = nullptr;
    ObjectTree* m_tree = nullptr;
    // Statistics: hits, air time in ms, time of the last hit (seconds since 1970).
    uint32_t m_hits = 0;
    uint32_t m_airTime = 0;
    int64_t m_lastTime = 0;
    // 0 scanning, 255 locked out; other values belong to the kinds.
    uint8_t m_lockout = 0;
    uint32_t m_flags = 0;
    uint32_t m_flags2 = 0;

protected:
    std::vector<Object*> m_lists[2];
};

// The description of a type code ("Unknown" for codes the model does not know).
std::string ObjectTypeDescription(uint32_t type);
// A new, empty object of a known kind; null for any other code.
Object* NewObjectOfType(uint32_t type);
