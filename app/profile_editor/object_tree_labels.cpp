// The look of an object's item by its kind: picture, text, weight and colour.
#include "mfc/precompiled.h"

#include "profile_editor/object_tree_view.h"

#include "dravik/frequency_format.h"
#include "dravik/group_objects.h"
#include "dravik/id_record.h"
#include "dravik/log_objects.h"
#include "dravik/position_time_format.h"
#include "dravik/profile_objects.h"
#include "dravik/radio.h"
#include "dravik/trimmed_text.h"
#include "dravik/ui/long_work.h"
#include "profile_editor/object_text.h"

#include <iterator>
#include <memory>

namespace {

// A COLORREF keeps red in its lowest byte, so 255 is pure red.
constexpr COLORREF kBlack = 0;
constexpr COLORREF kRed = 255;

// Pictures of the item strip.
enum LabelPicture : int {
    // The values are positions in the image strip, so they change only together with the strip.
    kLabelPictureLog = 0,
    kLabelPictureRange = 8,
    kLabelPictureBlob = 9,
    kLabelPictureTrunked = 14,
    kLabelPictureChannel = 15,
    kLabelPictureLogEntry = 16,
    kLabelPictureId = 18,
    kLabelPictureGroup = 20,
    kLabelPictureSite = 21,
    kLabelPicturePool = 25,
    kLabelPictureConventional = 50,
};

// System kinds (index kind % 20), frequency modes (20 + mode % 6) and site types
// (26 + type % 12) in one table.
constexpr const char* kNames[38] = {
    "None",    "Type 1",     "Type 2",     "LTR",       "PL",         "DPL",       "EDACS",     "None",
    "EDACS-N", "EDACS-SCAT", "UNK",        "PPT",       "P25",        "MPT-1327",  "TETRA",     "CMS",
    "OpenSky", "iDEN",       "D-Star",     "MOTOTRBO",  "Auto",       "AM",        "FM",        "NFM",
    "WFM",     "FMB",        "CONV",       "MOT-2 800", "MOT-2 800s", "MOT-2 900", "MOT-2 VHF", "MOT-2 UHF",
    "P-25",    "MOT-1 800",  "MOT-1 800s", "EDACS-N",   "EDACS-W",    "LTR",
};

// The size of 16 matches the four-bit mask in ChannelModeName; a shorter table would let the index
// run past its end.
constexpr const char* kChannelModes[16] = {"FM",   "AM",     "FM-W",   "USB",    "LSB", "CW",
                                           "RTTY", "FAX",    "ECSS-U", "ECSS-L", "SSB", "FM-N",
                                           "AM-N", "AM-SYN", "AM-W",   "CW-N"};

// The format must hold exactly two %s, filled by a and b in that order.
CString Formatted(const char* format, const std::string& a, const std::string& b) {
    CString text;
    text.Format(format, a.c_str(), b.c_str());
    return text;
}

// The tuning record of a channel or a range; null for other kinds.
const scan_vfo_record* TuningOf(const Object* object) {
    // A dynamic_cast of null gives null, so a null object passes both tests and ends at the null
    // return. IsChannelUnused relies on this.
    if (const auto* chan = dynamic_cast<const Chan*>(object)) return &chan->parm;
    if (const auto* range = dynamic_cast<const Range*>(object)) return &range->parm;
    return nullptr;
}

// "lower -> upper, name" of a channel or range.
CString RangeText(const Object* object, const scan_vfo_record& parm) {
    CString text;
    text.Format("%s -> %s, %s", TrimmedText(format_frequency(parm.low_limit), " ").c_str(),
                TrimmedText(format_frequency(parm.high_limit), " ").c_str(), object->m_name.c_str());
    return text;
}

} // namespace

// The remainder keeps any code inside the first 20 entries: kind 12 gives "P25", and so does kind
// 32. The argument is unsigned, so the index cannot be negative.
const char* SystemKindName(unsigned kind) {
    return kNames[kind % 20];
}
// Modes start at entry 20 and repeat after six: mode 2 is entry 22, "FM", and mode 8 lands there
// too.
const char* FrequencyModeName(unsigned mode) {
    return kNames[20 + mode % 6];
}
// Site types start at entry 26 and repeat after twelve: type 6 is entry 32, "P-25", and type 13
// wraps to entry 27, "MOT-2 800".
const char* SiteTypeName(unsigned type) {
    return kNames[26 + type % 12];
}
// The low four bits choose the entry, so 0x1B is read as 11, "FM-N".
const char* ChannelModeName(unsigned mode) {
    return kChannelModes[mode & 0x0F];
}

// The last step of each Label method: it sets weight, colour and text together. The caller's text
// is tidied in place, so the formats above it may leave spare spaces where a part is empty.
void CObjectTreeView::SetItemLabel(Object* object, CString& text, BOOL bold, COLORREF colour) {
    if (!ShowsObject(object)) return;
    auto item = static_cast<HTREEITEM>(object->m_treeItem);
    SetItemBold(item, bold);
    SetItemColor(item, colour);
    // One pass is not enough for a long run: four spaces become two, then one. The loop ends when
    // a pass replaces nothing.
    while (text.Replace("  ", " ") > 0) {
    }
    text.Trim();
    GetTreeCtrl().SetItemText(item, text);
}

// The same picture serves the normal and the selected state, so selecting an item does not change
// it. Nothing is checked here; the caller must have made sure with ShowsObject that the object has
// an item.
void CObjectTreeView::SetItemPicture(Object* object, int picture) {
    GetTreeCtrl().SetItemImage(static_cast<HTREEITEM>(object->m_treeItem), picture, picture);
}

void CObjectTreeView::RelabelChildren(Object* object, int list) {
    // A copy: relabelling may rename, never reorder, but the list must not move under the walk.
    const std::vector<Object*> children = object->List(list);
    // Passing 0 for shallow carries the update down the whole branch. An object without an item is
    // skipped along with what lies below it.
    for (Object* child : children)
        if (ShowsObject(child)) UpdateItem(child, 0);
}

// For kinds that keep children in both lists; those with children in the main list alone call
// RelabelChildren directly.
void CObjectTreeView::RelabelAllChildren(Object* object) {
    RelabelChildren(object, OBJECT_LIST_MAIN);
    RelabelChildren(object, OBJECT_LIST_SECOND);
}

// A name or an info text is enough to make a channel count as filled. Null gives FALSE, so it is
// not taken for an empty channel.
BOOL CObjectTreeView::IsChannelEmpty(Object* channel) {
    return channel && channel->IsEmpty() && channel->m_name.empty() && channel->m_info.empty();
}

// Stricter than IsChannelEmpty: both limits must be zero as well. A nameless range from 0 to a set
// upper limit is therefore still in use, and an object without a tuning record is never unused.
BOOL CObjectTreeView::IsChannelUnused(Object* channel) {
    const scan_vfo_record* parm = TuningOf(channel);
    return IsChannelEmpty(channel) && parm && parm->low_limit == 0 && parm->high_limit == 0;
}

// Entry point for refreshing an item. A nonzero shallow relabels this item alone; 0 goes on
// through the children, each of which comes back here.
void CObjectTreeView::UpdateItem(Object* object, int shallow) {
    if (!ShowsObject(object)) return;
    CLongWork::StepCurrent();
    // The type code picks the method. A method that needs members of the class casts again, and
    // leaves the item as it is when the cast fails.
    switch (object->Type()) {
    case OBJECT_TYPE_GROUP:
        LabelGroup(object, shallow);
        break;
    case OBJECT_TYPE_BANK:
        LabelBank(object, shallow);
        break;
    case OBJECT_TYPE_CHAN:
        LabelChannel(object, shallow);
        break;
    case OBJECT_TYPE_DTMF:
        LabelDtmf(object, shallow);
        break;
    case OBJECT_TYPE_RANGE:
        LabelRange(object, shallow);
        break;
    case OBJECT_TYPE_LOG:
        LabelLogEntry(object, shallow);
        break;
    case OBJECT_TYPE_BLOB:
        LabelOther(object, shallow);
        break;
    // A tray is the container that holds log entries and gets the history log's look;
    // OBJECT_TYPE_LOG above is a single entry.
    case OBJECT_TYPE_TRAY:
        LabelHistoryLog(object, shallow);
        break;
    case OBJECT_TYPE_GPS:
        LabelGpsMark(object, shallow);
        break;
    case OBJECT_TYPE_USER:
        LabelUser(object, shallow);
        break;
    case OBJECT_TYPE_NOTE:
        LabelNote(object, shallow);
        break;
    case OBJECT_TYPE_SYSTEM:
        LabelSystem(object, shallow);
        break;
    case OBJECT_TYPE_SITE:
        LabelSite(object, shallow);
        break;
    case OBJECT_TYPE_POOL:
        LabelPool(object, shallow);
        break;
    case OBJECT_TYPE_FREQ:
        LabelFrequency(object, shallow);
        break;
    case OBJECT_TYPE_TALK:
        LabelTalkGroup(object, shallow);
        break;
    default:
        break; // the profile root, settings nodes and location alerts stay as inserted
    }
}

void CObjectTreeView::LabelSystem(Object* object, int shallow) {
    auto* system = dynamic_cast<System*>(object);
    if (!system || !ShowsObject(object)) return;
    // An object with a name is not shown as empty, even when IsEmpty says so: the name would
    // otherwise vanish from the tree. Sites, pools, talk groups and banks follow the same rule.
    const bool empty = system->IsEmpty() && system->m_name.empty();
    SetItemPicture(object, system->m_systemKind ? kLabelPictureTrunked : kLabelPictureConventional);
    CString text =
        empty ? CString("Empty System")
              : Formatted("%s (%s)", system->m_name,
                          system->m_systemKind ? SystemKindName(system->m_systemKind) : "Conventional");
    SetItemLabel(object, text, empty ? FALSE : TRUE, kBlack);
    if (shallow) return;
    // GetNextSite takes no argument, so the system itself remembers the place in the walk. Code
    // reached from UpdateItem must not start another walk over the same system's sites, or this
    // one loses its place; the pool walk below has the same limit.
    for (Object* site = system->GetFirstSite(); site; site = system->GetNextSite())
        if (ShowsObject(site)) UpdateItem(site, 0);
    for (Object* pool = system->GetFirstPool(); pool; pool = system->GetNextPool())
        if (ShowsObject(pool)) UpdateItem(pool, 0);
}

void CObjectTreeView::LabelSite(Object* object, int shallow) {
    auto* site = dynamic_cast<Site*>(object);
    if (!site || !ShowsObject(object)) return;
    const bool empty = site->IsEmpty() && site->m_name.empty();
    SetItemPicture(object, kLabelPictureSite);
    CString text = empty ? CString("Empty Site") : CString(site->m_name);
    // Type 0 adds nothing to the name, although the table has "CONV" for it. Type 1 gives the name
    // followed by "(MOT-2 800)".
    if (!empty && site->m_siteType) text += std::string(" (") + SiteTypeName(site->m_siteType) + ")";
    SetItemLabel(object, text, empty ? FALSE : TRUE, kBlack);
    if (shallow) return;
    // As in LabelSystem, the site holds the position of this walk.
    for (Object* freq = site->GetFirstFreq(); freq; freq = site->GetNextFreq())
        if (ShowsObject(freq)) UpdateItem(freq, 0);
}

void CObjectTreeView::LabelPool(Object* object, int shallow) {
    auto* pool = dynamic_cast<Pool*>(object);
    if (!pool || !ShowsObject(object)) return;
    const bool empty = pool->IsEmpty() && pool->m_name.empty();
    SetItemPicture(object, kLabelPicturePool);
    CString text = empty ? CString("Empty Pool") : CString(pool->m_name);
    SetItemLabel(object, text, empty ? FALSE : TRUE, kBlack);
    if (shallow) return;
    for (Object* talk = pool->GetFirstTalk(); talk; talk = pool->GetNextTalk())
        if (ShowsObject(talk)) UpdateItem(talk, 0);
}

void CObjectTreeView::LabelTalkGroup(Object* object, int shallow) {
    auto* talk = dynamic_cast<Talk*>(object);
    if (!talk || !ShowsObject(object)) return;
    const bool empty = talk->IsEmpty() && talk->m_name.empty();
    SetItemPicture(object, kLabelPictureId);
    // The id comes first, so an entry without a name can still be told from its neighbours.
    CString text =
        empty ? CString("Empty ID") : Formatted("%s, %s", format_user_id(talk->m_id, 0), talk->m_name);
    SetItemLabel(object, text, empty ? FALSE : TRUE, kBlack);
    if (!shallow) RelabelChildren(object, OBJECT_LIST_MAIN);
}

// There is no empty form here: a frequency of 0 is formatted like any other and stays bold. Red
// marks a locked-out one.
void CObjectTreeView::LabelFrequency(Object* object, int shallow) {
    auto* freq = dynamic_cast<Freq*>(object);
    if (!freq || !ShowsObject(object)) return;
    SetItemPicture(object, kLabelPictureChannel);
    CString text = Formatted("%s, %s", TrimmedText(format_frequency(freq->m_frequency), " "), freq->m_name);
    SetItemLabel(object, text, TRUE, freq->m_lockedOut ? kRed : kBlack);
    if (!shallow) RelabelChildren(object, OBJECT_LIST_MAIN);
}

void CObjectTreeView::LabelGroup(Object* object, int shallow) {
    auto* group = dynamic_cast<Group*>(object);
    if (!group || !ShowsObject(object)) return;
    SetItemPicture(object, kLabelPictureGroup);
    CString text = group->m_name;
    // The radio is created just to ask for its model name, and the unique_ptr frees it at the end
    // of the block. If none can be made for the type, the label is the group's name alone.
    if (const std::unique_ptr<Radio> radio{Radio::CreateRadio(group->m_radioType)}) {
        // The comma goes in only after a name, so a nameless group shows the bare model.
        if (!text.IsEmpty()) text += ", ";
        text += radio->modelName;
    }
    SetItemLabel(object, text, TRUE, kBlack);
    if (!shallow) RelabelAllChildren(object);
}

void CObjectTreeView::LabelBank(Object* object, int shallow) {
    auto* bank = dynamic_cast<Bank*>(object);
    if (!bank || !ShowsObject(object)) return;
    const bool empty = bank->IsEmpty() && bank->m_name.empty();
    // The trunk type is looked up in the same table as a system's kind; 0 means conventional and
    // never reaches the table.
    SetItemPicture(object, bank->m_trunkType ? kLabelPictureTrunked : kLabelPictureConventional);
    CString text = empty ? CString("Empty Bank")
                         : Formatted("%s (%s)", bank->m_name,
                                     bank->m_trunkType ? SystemKindName(bank->m_trunkType) : "Conventional");
    SetItemLabel(object, text, empty ? FALSE : TRUE, kBlack);
    if (!shallow) RelabelAllChildren(object);
}

void CObjectTreeView::LabelChannel(Object* object, int shallow) {
    auto* chan = dynamic_cast<Chan*>(object);
    if (!chan || !ShowsObject(object)) return;
    const bool empty = IsChannelEmpty(chan);
    if (chan->Owner() && chan->Owner()->Type() == OBJECT_TYPE_GROUP) {
        // A group's own channels are its search ranges.
        SetItemPicture(object, kLabelPictureRange);
        // This is the opposite of IsChannelUnused: limits alone, without a name, are enough to
        // show the range instead of "Empty Range".
        const bool range = !empty || chan->parm.low_limit || chan->parm.high_limit;
        CString text = range ? RangeText(chan, chan->parm) : CString("Empty Range");
        SetItemLabel(object, text, range ? TRUE : FALSE, kBlack);
    } else {
        SetItemPicture(object, kLabelPictureChannel);
        CString text =
            empty ? CString("Empty Channel")
                  : Formatted("%s, %s", TrimmedText(format_frequency(chan->Frequency()), " "), chan->m_name);
        // Lockout colours the item even if the channel is empty. A group's search ranges, handled
        // above, stay black.
        SetItemLabel(object, text, empty ? FALSE : TRUE, chan->m_lockout ? kRed : kBlack);
    }
    if (!shallow) RelabelAllChildren(object);
}

void CObjectTreeView::LabelRange(Object* object, int shallow) {
    auto* range = dynamic_cast<Range*>(object);
    if (!range || !ShowsObject(object)) return;
    // Tests for unused and not merely empty, so a nameless range whose limits are set still shows
    // them.
    const bool unused = IsChannelUnused(range);
    SetItemPicture(object, kLabelPictureRange);
    CString text = unused ? CString("Empty Range") : RangeText(range, range->parm);
    SetItemLabel(object, text, unused ? FALSE : TRUE, kBlack);
    if (!shallow) RelabelAllChildren(object);
}

void CObjectTreeView::LabelLogEntry(Object* object, int shallow) {
    auto* log = dynamic_cast<Log*>(object);
    if (!log || !ShowsObject(object)) return;
    SetItemPicture(object, kLabelPictureLogEntry);
    CString text;
    // The conversion returns null for a time it cannot handle. The zeroed tm then stands in, and
    // the label reads "1/00/1900 00:00:00" before the frequency, so the entry remains visible.
    const std::tm* at = SafeLocalTime(std::time_t(log->m_startTime));
    const std::tm none{};
    const std::tm& t = at ? *at : none;
    // A tm counts months from 0 and years from 1900: March 2024 is held as 2 and 124 and printed
    // as 3 and 2024. The blank that %2d puts before a one-digit month is trimmed by SetItemLabel.
    text.Format("%2d/%02d/%04d %02d:%02d:%02d %s", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900, t.tm_hour,
                t.tm_min, t.tm_sec, TrimmedText(format_frequency(log->m_frequency), " ").c_str());
    SetItemLabel(object, text, TRUE, kBlack);
    if (!shallow) RelabelChildren(object, OBJECT_LIST_MAIN);
}

void CObjectTreeView::LabelUser(Object* object, int shallow) {
    (void)shallow; // a user has no children to label
    auto* user = dynamic_cast<User*>(object);
    if (!user || !ShowsObject(object)) return;
    // IsEmpty decides alone here; unlike for talk groups, the name is not looked at. An empty user
    // is also drawn in red.
    const bool empty = user->IsEmpty();
    SetItemPicture(object, kLabelPictureId);
    CString text =
        empty ? CString("Empty User ID") : Formatted("%s, %s", format_user_id(user->m_id, 0), user->m_name);
    SetItemLabel(object, text, empty ? FALSE : TRUE, empty ? kRed : kBlack);
}

void CObjectTreeView::LabelHistoryLog(Object* object, int shallow) {
    if (!ShowsObject(object)) return;
    // Renames the object itself and not just its item, so whatever reads the name later gets the
    // new one. The match is exact; other names are left alone.
    if (object->m_name == "Scanning Journal") object->m_name = "History Log";
    SetItemPicture(object, kLabelPictureLog);
    CString text = object->m_name;
    SetItemLabel(object, text, TRUE, kBlack);
    if (!shallow) RelabelChildren(object, OBJECT_LIST_MAIN);
}

// Sets no picture, so the item keeps the one it has. GPS marks and notes do the same.
void CObjectTreeView::LabelDtmf(Object* object, int shallow) {
    (void)shallow;
    auto* dtmf = dynamic_cast<Dtmf*>(object);
    if (!dtmf || !ShowsObject(object)) return;
    CString text;
    text.Format("DTMF Digits: %s", dtmf->m_digits.c_str());
    SetItemLabel(object, text, TRUE, kBlack);
}

void CObjectTreeView::LabelGpsMark(Object* object, int shallow) {
    (void)shallow;
    auto* gps = dynamic_cast<Gps*>(object);
    if (!gps || !ShowsObject(object)) return;
    // Latitude is formatted with 0 as the second argument and longitude with 255, here and in
    // LabelNote; keep each value with its own number.
    CString text = Formatted("%s %s", TrimmedText(format_latlong(gps->m_latitude, 0, 18), " "),
                             TrimmedText(format_latlong(gps->m_longitude, 255, 18), " "));
    SetItemLabel(object, text, TRUE, kBlack);
}

void CObjectTreeView::LabelNote(Object* object, int shallow) {
    (void)shallow;
    auto* note = dynamic_cast<Note*>(object);
    if (!note || !ShowsObject(object)) return;
    CString text;
    // An event note always has its number to show, so the "Empty Note" text is kept to the other
    // branch.
    if (note->m_flags & NOTE_FLAG_EVENT) {
        text.Format("Event #%u %s %s ", note->m_eventNumber, note->m_name.c_str(), note->m_info.c_str());
    } else {
        text.Format("%s %s ", note->m_name.c_str(), note->m_info.c_str());
        // With both parts empty the format has left only blanks, which SetItemLabel trims, so the
        // item reads just "Empty Note".
        if (note->m_name.empty() && note->m_info.empty()) text += "Empty Note";
    }
    // The position follows either form, so an empty note that has one shows "Empty Note" and then
    // its coordinates.
    if (note->m_flags & NOTE_FLAG_POSITION)
        text += " " + TrimmedText(format_latlong(note->m_latitude, 0, 18), " ") + " " +
                TrimmedText(format_latlong(note->m_longitude, 255, 18), " ");
    SetItemLabel(object, text, TRUE, kBlack);
}

void CObjectTreeView::LabelOther(Object* object, int shallow) {
    (void)shallow;
    if (!ShowsObject(object)) return;
    SetItemPicture(object, kLabelPictureBlob);
    // The text comes from the object's own descr(), which is called on the base class, so no cast
    // is needed.
    CString text = object->descr();
    SetItemLabel(object, text, TRUE, kBlack);
}
