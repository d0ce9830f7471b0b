// The object memory of a GSS (TrunkTracker IV) scanner: systems, their sites or groups and
// talk group pools, channels, trunk frequencies and talk groups, each a record of reply fields
// in the model's own layout, chained in their owner's list (head, tail, forward, reverse).
//
// Answer() serves the programming commands: the creations ("CSY", "AST", "AGC", "AGT", "ACC",
// "ACT"), the queries and set lines ("SIN", "TRN", "QGL", "GLI", "SIF", "MBP", "ABP", "MCP",
// "GIN", "TIN", "CIN", "TFQ"), the deletes ("DSY", "DGR", "DCH"), the links ("FWD", "REV"),
// "SCT", "SIH" and "CLR". A set line's fields land where the model's reply carries them; an
// empty field keeps the value. A creation beyond the capacity answers "-1".
//
//   GssProgramMemory memory(104);
//   memory.Answer({"CSY", "CNV"});          // "CSY,<index>"
//   memory.Dump();                          // the whole memory as text, indexes left out
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class GssProgramMemory {
public:
    explicit GssProgramMemory(int radio_type);

    // The reply (without the line end) to a command of the programming set; empty when the
    // command is not one of them (or names an index of no object here).
    std::string Answer(const std::vector<std::string>& fields);
    // A system added directly at `index` (0: the next free one): `fields` are its reply fields
    // from 1 on (type word, name, ...).
    int AddSystem(const std::vector<std::string>& fields, int index = 0);
    // Reply field `field` of object `index` ("" when there is none).
    std::string Field(int index, int field) const;
    void Clear();
    // The most objects the scanner holds; -1 = no limit.
    void SetCapacity(int objects) { capacity_ = objects; }
    // The locked-out talk group ids "GLI" reports for `system`.
    void SetLockedOut(int system, const std::vector<std::string>& ids) { locked_out_[system] = ids; }
    int ObjectCount() const { return int(objects_.size()); }
    // Every object in list order with its fields, without indexes and links: two scanners
    // holding the same programming give the same text.
    std::string Dump() const;
    bool Holds(int index) const { return objects_.count(index) != 0; }
    // The names a reception on `frequency` shows: the system, group and channel names of the
    // first conventional channel on it; false when no channel is on it.
    bool NamesAt(std::uint32_t frequency, std::string* system, std::string* group,
                 std::string* channel) const;

private:
    enum Kind : char { kSystem = 'Y', kSite = 'S', kGroup = 'G', kPool = 'P', kChannel = 'C', kTalk = 'T' };
    struct Item {
        Kind kind = kSystem;
        int owner = 0;
        std::map<int, std::string> fields;       // reply fields by number
        std::map<int, std::string> trunk;        // "TRN" reply fields
        std::map<int, std::string> motorola;     // "MBP"
        std::map<int, std::string> apco;         // "ABP"
        std::vector<std::string> custom;         // "MCP"
        std::string quick_groups = "2222222222"; // "QGL"
        std::vector<int> children;               // sites or groups, channels, talk groups
        std::vector<int> pools;
        bool trunk_frequencies = false; // made under a site: "TFQ" answers, "CIN" does not
    };
    int Create(Kind kind, int owner, std::vector<int>* list);
    void Remove(int index);
    std::vector<int>* ListOf(int owner, bool pools);
    std::vector<std::string> Reply(int index, int count) const;
    std::string Query(const std::string& code, Item& item, int index) const;
    std::string Set(const std::string& code, Item& item, const std::vector<std::string>& fields);
    int LinkOf(int index, int step) const;
    void DumpItem(int index, int depth, std::string& out) const;
    bool Xt() const { return type_ == 128 || type_ == 129 || type_ == 138; }
    bool HoldsSites() const { return type_ == 104 || type_ == 106 || Xt(); }

    int type_;
    int next_index_ = 5001;
    int capacity_ = -1;
    std::map<int, Item> objects_;
    std::vector<int> systems_;
    std::map<int, std::vector<std::string>> locked_out_;
    std::map<int, std::size_t> locked_cursor_;
};
