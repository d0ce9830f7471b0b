// The GSS scanner's object memory.
#include "testing/uniden_gss_memory.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Empty fields keep their place between the commas, so field numbers survive the join: {"SIN", "",
// "5"} gives "SIN,,5".
std::string UnidenGssMemoryJoin(const std::vector<std::string>& fields) {
    std::string text;
    for (std::size_t i = 0; i < fields.size(); ++i)
        text += (i == 0 ? "" : ",") + fields[i];
    return text;
}

bool Trunked(const std::string& word) {
    return word != "CNV";
}

} // namespace

GssProgramMemory::GssProgramMemory(int radio_type) : type_(radio_type) {}

// next_index_ and capacity_ stay as they are, so objects made after a clear go on counting and do
// not take over indices handed out before it.
void GssProgramMemory::Clear() {
    objects_.clear();
    systems_.clear();
    locked_out_.clear();
    locked_cursor_.clear();
}

// Works outside the capacity limit and brings no site along, unlike "CSY". A given `at` must be an
// index no object holds, since Create() replaces the record there and lists the index once more.
int GssProgramMemory::AddSystem(const std::vector<std::string>& fields, int at) {
    const int saved = next_index_;
    // Create() takes its index from next_index_, so the counter is pointed at `at` for one call.
    // With the counter at 5001, `at` 101 leaves it at 5001 afterwards, while `at` 6000 moves it to
    // 6001 so that the next creation cannot collide.
    if (at != 0) next_index_ = at;
    const int index = Create(kSystem, 0, &systems_);
    if (at != 0) next_index_ = std::max(saved, at + 1);
    for (std::size_t i = 0; i < fields.size(); ++i)
        objects_[index].fields[int(i) + 1] = fields[i];
    return index;
}

std::string GssProgramMemory::Field(int index, int field) const {
    const auto found = objects_.find(index);
    if (found == objects_.end()) return {};
    const auto value = found->second.fields.find(field);
    return value == found->second.fields.end() ? std::string() : value->second;
}

// `list` may point into another object's record. Inserting into a std::map leaves its other nodes
// in place, so the pointer is still good at the push_back. The limit on objects is the caller's to
// check.
int GssProgramMemory::Create(Kind kind, int owner, std::vector<int>* list) {
    const int index = next_index_++;
    Item item;
    item.kind = kind;
    item.owner = owner;
    objects_[index] = item;
    list->push_back(index);
    return index;
}

// Takes everything below the object along. LinkOf() relies on this: it looks the owner up with
// at(), which throws if an object outlives its owner.
void GssProgramMemory::Remove(int index) {
    const auto found = objects_.find(index);
    if (found == objects_.end()) return;
    // A copy, because a nested Remove() erases its index from this object's real lists, which
    // would upset the loops running over them.
    const Item item = found->second;
    for (int child : item.children)
        Remove(child);
    for (int pool : item.pools)
        Remove(pool);
    // The index stands in one of these lists at most, and erasing it from the others changes
    // nothing. A system has owner 0, which names no object, so ListOf() gives null for it.
    for (std::vector<int>* list : {&systems_, ListOf(item.owner, false), ListOf(item.owner, true)})
        if (list != nullptr) list->erase(std::remove(list->begin(), list->end(), index), list->end());
    objects_.erase(index);
}

std::vector<int>* GssProgramMemory::ListOf(int owner, bool pools) {
    const auto found = objects_.find(owner);
    if (found == objects_.end()) return nullptr;
    return pools ? &found->second.pools : &found->second.children;
}

// The neighbour `step` places along the object's list; 0 at either end.
int GssProgramMemory::LinkOf(int index, int step) const {
    const auto found = objects_.find(index);
    if (found == objects_.end()) return 0;
    const Item& item = found->second;
    const std::vector<int>* list = &systems_;
    // Sites and groups share the children list, so one chain runs through both; pools have a chain
    // of their own.
    if (item.kind != kSystem) {
        const Item& owner = objects_.at(item.owner);
        list = item.kind == kPool ? &owner.pools : &owner.children;
    }
    const auto at = std::find(list->begin(), list->end(), index);
    // In a list {5001, 5002, 5003}, index 5002 with step 1 comes to position 2 and gives 5003;
    // index 5001 with step -1 comes to -1 and gives 0.
    const std::ptrdiff_t position = (at - list->begin()) + step;
    if (position < 0 || position >= std::ptrdiff_t(list->size())) return 0;
    return (*list)[std::size_t(position)];
}

namespace {

// Where field `p` of a set line (0 the word, 1 the index) lands in the model's reply.
int SetFieldTarget(const std::string& code, int type, int p) {
    // Set lines leave out the link fields that the reply carries in the middle, so fields behind
    // that gap move up. For "SIF", field 10 stays at 10 and field 11 goes to 17, past the links
    // Query() puts at 11 to 16. A result of 0 means the field has no place in the reply, and Set()
    // drops it.
    const bool xt = type == 128 || type == 129 || type == 138;
    if (code == "SIN") return p <= 11 ? p : p + 5;
    if (code == "TRN") {
        if (type == 94) return p <= 7 ? p - 1 : p <= 9 ? 0 : p - 3;
        if (xt) return p <= 21 ? p - 1 : p + 3;
        return p - 1;
    }
    if (code == "SIF") return p <= 10 ? p : p + 6;
    if (code == "GIN") return p <= 4 ? p : p + 6;
    if (code == "TIN") return type == 94 || type == 101 || type == 107 || p <= 7 ? p - 1 : p + 3;
    if (code == "CIN") return p <= 11 ? p - 1 : p + 3;
    if (code == "TFQ") return p <= 4 ? p - 1 : p == 5 ? 8 : p + 3;
    return p - 1; // "MBP", "ABP"
}

// The count includes the command word, so 24 for "SIN" on type 104 means reply fields 0 to 23. A
// value stored beyond the count stays out of the reply, though Dump() still shows it.
int ReplyCount(const std::string& code, int type) {
    const bool xt = type == 128 || type == 129 || type == 138;
    const bool small = type == 94 || type == 101 || type == 107;
    if (code == "SIN") return type == 94 ? 15 : (type == 101 || type == 107) ? 17 : xt ? 29 : 24;
    if (code == "TRN") return type == 94 ? 22 : xt ? 30 : 25;
    if (code == "SIF") return xt ? 27 : 23;
    if (code == "GIN") return xt ? 15 : 11;
    if (code == "TIN") return type == 94 ? 9 : (type == 101 || type == 107) ? 11 : xt ? 17 : 13;
    if (code == "CIN") return small ? 15 : xt ? 22 : 17;
    if (code == "TFQ") return xt ? 17 : 9;
    if (code == "MBP") return 10;
    if (code == "ABP") return 33;
    return 2;
}

} // namespace

// The map runs in index order, so the lowest index wins when several channels share the frequency.
// The comparison is in units of 100 Hz: 154100000 becomes 1541000 and matches a stored "01541000".
// The outputs are written only on a match.
bool GssProgramMemory::NamesAt(std::uint32_t frequency, std::string* system, std::string* group,
                               std::string* channel) const {
    const auto field = [](const Item& item, int at) {
        const auto found = item.fields.find(at);
        return found == item.fields.end() ? std::string() : found->second;
    };
    for (const auto& [index, item] : objects_) {
        // A channel's set line keeps its name in reply field 1 and its frequency, in 100 Hz, in 2.
        if (item.kind != kChannel || item.trunk_frequencies ||
            std::strtoul(field(item, 2).c_str(), nullptr, 10) != frequency / 100)
            continue;
        const auto owner = objects_.find(item.owner);
        if (owner == objects_.end()) continue;
        const auto top = objects_.find(owner->second.owner);
        *channel = field(item, 1);
        *group = field(owner->second, 2);
        *system = top == objects_.end() ? std::string() : field(top->second, 2);
        return true;
    }
    return false;
}

// "TRN" and "TFQ" can share item.trunk without a clash, since Answer() lets the first through for
// systems and the second for channels.
std::string GssProgramMemory::Query(const std::string& code, Item& item, int index) const {
    const int count = ReplyCount(code, type_);
    std::map<int, std::string>& source = code == "TRN"   ? item.trunk
                                         : code == "MBP" ? item.motorola
                                         : code == "ABP" ? item.apco
                                         : code == "TFQ" ? item.trunk
                                                         : item.fields;
    std::vector<std::string> reply(std::size_t(count), "0");
    reply[0] = code;
    // Stored values go in first and the links over them, so a value stored in a link's place
    // cannot hide the real link. Fields not set read "0".
    for (const auto& [field, value] : source)
        if (field > 0 && field < count) reply[std::size_t(field)] = value;
    const auto put = [&](int field, int value) {
        if (field > 0 && field < count) reply[std::size_t(field)] = std::to_string(value);
    };
    const auto head = [](const std::vector<int>& list) { return list.empty() ? 0 : list.front(); };
    const auto tail = [](const std::vector<int>& list) { return list.empty() ? 0 : list.back(); };
    const int reverse = LinkOf(index, -1), forward = LinkOf(index, 1);
    if (code == "SIN") {
        const int at = type_ == 94 ? 10 : 12;
        put(at, reverse);
        put(at + 1, forward);
        put(at + 2, head(item.children));
        put(at + 3, tail(item.children));
        put(at + 4, index);
    } else if (code == "TRN") {
        // The "TRN" reply carries the ends of the pool list and "SIN" those of the children list,
        // so a reader needs both to reach all that a system owns.
        const int at = type_ == 94 ? 18 : 21;
        put(at, head(item.pools));
        put(at + 1, tail(item.pools));
    } else if (code == "SIF") {
        put(11, reverse);
        put(12, forward);
        put(13, item.owner);
        put(14, head(item.children));
        put(15, tail(item.children));
        put(16, index);
    } else if (code == "GIN") {
        put(5, reverse);
        put(6, forward);
        put(7, item.owner);
        put(8, head(item.children));
        put(9, tail(item.children));
        put(10, index);
    } else if (code == "TIN") {
        const int at = type_ == 94 ? 5 : 7;
        put(at, reverse);
        put(at + 1, forward);
        put(at + 2, index);
        put(at + 3, item.owner);
    } else if (code == "CIN") {
        put(11, reverse);
        put(12, forward);
        put(13, item.owner);
        put(14, index);
    } else if (code == "TFQ") {
        put(4, reverse);
        put(5, forward);
        put(7, item.owner);
    }
    return UnidenGssMemoryJoin(reply);
}

std::string GssProgramMemory::Set(const std::string& code, Item& item,
                                  const std::vector<std::string>& fields) {
    if (code == "QGL") {
        item.quick_groups = fields[2];
        return "QGL,OK";
    }
    if (code == "MCP") {
        // The whole list is replaced, so here an empty field is stored as empty and a shorter line
        // shortens the list.
        item.custom.assign(fields.begin() + 2, fields.end());
        return "MCP,OK";
    }
    std::map<int, std::string>& target = code == "TRN"   ? item.trunk
                                         : code == "MBP" ? item.motorola
                                         : code == "ABP" ? item.apco
                                         : code == "TFQ" ? item.trunk
                                                         : item.fields;
    for (std::size_t p = 2; p < fields.size(); ++p) {
        const int field = SetFieldTarget(code, type_, int(p));
        if (field > 0 && !fields[p].empty()) target[field] = fields[p];
    }
    return code + ",OK";
}

std::string GssProgramMemory::Answer(const std::vector<std::string>& fields) {
    if (fields.empty()) return {};
    const std::string& code = fields[0];
    if (code == "SCT") return "SCT," + std::to_string(systems_.size());
    if (code == "SIH") return "SIH," + std::to_string(systems_.empty() ? 0 : systems_.front());
    if (code == "CLR") {
        Clear();
        return {}; // the alerts are cleared too; the emulator answers
    }
    if (fields.size() < 2) return {};
    const int index = std::atoi(fields[1].c_str());
    const auto full = [&] { return capacity_ >= 0 && int(objects_.size()) >= capacity_; };

    if (code == "CSY") {
        if (full()) return "CSY,-1";
        const std::string& word = fields[1];
        const int system = Create(kSystem, 0, &systems_);
        Item& item = objects_[system];
        item.fields[1] = word;
        // The system's own single site comes with it.
        if (!HoldsSites() && Trunked(word)) {
            objects_[Create(kGroup, system, &objects_[system].children)].fields[1] = "C";
        } else if ((type_ == 104 || type_ == 106) && word == "LTR") {
            objects_[Create(kSite, system, &objects_[system].children)].fields[1] = "LTR";
        }
        return "CSY," + std::to_string(system);
    }
    if (code == "AGC" || code == "AST" || code == "AGT" || code == "ACC" || code == "ACT") {
        // An unknown owner or one of the wrong kind answers "ERR" ahead of the capacity test, so
        // "-1" tells that the owner was good and room was lacking.
        const auto owner = objects_.find(index);
        if (owner == objects_.end()) return code + ",ERR";
        const Kind owner_kind = owner->second.kind;
        const bool fits = code == "ACC"   ? owner_kind == kSite || owner_kind == kGroup
                          : code == "ACT" ? owner_kind == kPool
                                          : owner_kind == kSystem;
        if (!fits) return code + ",ERR";
        if (full()) return code + ",-1";
        const Kind kind = code == "AGC"   ? kGroup
                          : code == "AST" ? kSite
                          : code == "AGT" ? kPool
                          : code == "ACC" ? kChannel
                                          : kTalk;
        // A trunked system's single site on the models without sites is a group in memory, yet
        // what it holds are trunk frequencies.
        const auto system = objects_.find(owner->second.owner);
        // On type 101, "CSY,LTR" on an empty memory makes system 5001 and group 5002. "ACC,5002"
        // then finds that the group's owner is a trunked system, so channel 5003 answers "TFQ" and
        // not "CIN".
        const bool single_site = owner_kind == kGroup && !HoldsSites() && system != objects_.end() &&
                                 system->second.kind == kSystem && Trunked(system->second.fields[1]);
        const bool trunk = owner_kind == kSite || single_site;
        const int made = Create(kind, index, code == "AGT" ? &owner->second.pools : &owner->second.children);
        Item& item = objects_[made];
        item.trunk_frequencies = trunk;
        if (kind == kSite) item.fields[1] = fields.size() > 2 ? fields[2] : "CONV";
        if (kind == kGroup) item.fields[1] = "C";
        if (kind == kPool) item.fields[1] = "T";
        return code + "," + std::to_string(made);
    }
    const auto found = objects_.find(index);
    if (found == objects_.end()) return {};
    Item& item = found->second;
    if (code == "FWD" || code == "REV") {
        // An end of the chain is "-1" here but 0 in the link fields of a query.
        const int link = LinkOf(index, code == "FWD" ? 1 : -1);
        return code + "," + (link == 0 ? std::string("-1") : std::to_string(link));
    }
    if (code == "DSY" || code == "DGR" || code == "DCH") {
        const bool fits = code == "DSY"   ? item.kind == kSystem
                          : code == "DGR" ? item.kind == kSite || item.kind == kGroup || item.kind == kPool
                                          : item.kind == kChannel || item.kind == kTalk;
        if (!fits) return "ERR";
        // Remove() destroys the record behind `found` and `item`, so neither may be used after
        // this call.
        Remove(index);
        return code + ",OK";
    }
    if (code == "GLI") {
        if (item.kind != kSystem) return "ERR";
        // A query hands out one ID and moves the cursor on; past the last it answers "-1" and
        // rewinds. With IDs 10 and 20 the replies run 10, 20, -1, 10. The bound check also covers
        // a list since replaced by a shorter one.
        const std::vector<std::string>& ids = locked_out_[index];
        std::size_t& at = locked_cursor_[index];
        if (at >= ids.size()) {
            at = 0;
            return "GLI,-1";
        }
        return "GLI," + ids[at++];
    }
    // A code that does not suit the object's kind gets an empty reply, the same as a command
    // unknown here. A channel answers one of "TFQ" and "CIN", fixed when it was made.
    const bool fits =
        ((code == "SIN" || code == "TRN" || code == "QGL") && item.kind == kSystem) ||
        ((code == "SIF" || code == "MBP" || code == "ABP" || code == "MCP") && item.kind == kSite) ||
        (code == "GIN" && (item.kind == kGroup || item.kind == kPool)) ||
        (code == "TIN" && item.kind == kTalk) ||
        (item.kind == kChannel && (code == (item.trunk_frequencies ? "TFQ" : "CIN")));
    if (!fits) return {};
    // The index alone makes a query; a further field, even an empty one, makes a set line.
    if (fields.size() > 2) return Set(code, item, fields);
    if (code == "QGL") return "QGL," + item.quick_groups;
    return Query(code, item, index);
}

// An owner comes before what it owns, and children before pools. For a lone system made by
// "CSY,CNV" on type 104 the text is three lines: "Y", "Y fields 1=CNV" and "qgl 2222222222".
void GssProgramMemory::DumpItem(int index, int depth, std::string& out) const {
    const Item& item = objects_.at(index);
    const auto line = [&](const char* what, const std::map<int, std::string>& fields) {
        if (fields.empty()) return;
        out += std::string(std::size_t(depth) * 2, ' ') + std::string(1, char(item.kind)) + " " + what;
        // Fields come out by number, so the order in which set lines filled them makes no
        // difference to the text.
        for (const auto& [field, value] : fields)
            out += " " + std::to_string(field) + "=" + value;
        out += "\n";
    };
    out += std::string(std::size_t(depth) * 2, ' ') + std::string(1, char(item.kind)) + "\n";
    line("fields", item.fields);
    line("trunk", item.trunk);
    line("mbp", item.motorola);
    line("abp", item.apco);
    if (!item.custom.empty())
        out += std::string(std::size_t(depth) * 2, ' ') + "mcp " + UnidenGssMemoryJoin(item.custom) + "\n";
    if (item.kind == kSystem)
        out += std::string(std::size_t(depth) * 2, ' ') + "qgl " + item.quick_groups + "\n";
    for (int child : item.children)
        DumpItem(child, depth + 1, out);
    for (int pool : item.pools)
        DumpItem(pool, depth + 1, out);
}

std::string GssProgramMemory::Dump() const {
    std::string out;
    for (int system : systems_)
        DumpItem(system, 0, out);
    return out;
}
