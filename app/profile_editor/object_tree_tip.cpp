// What the active assistance tip says about an object, by its kind.
#include "mfc/precompiled.h"

#include "profile_editor/object_tree_view.h"

#include "dravik/frequency_format.h"
#include "dravik/group_objects.h"
#include "dravik/id_record.h"
#include "dravik/id_store.h"
#include "dravik/log_objects.h"
#include "dravik/position_time_format.h"
#include "dravik/profile_objects.h"
#include "dravik/radio.h"
#include "dravik/trimmed_text.h"
#include "profile_editor/object_text.h"

#include <ctime>
#include <memory>

namespace {

// Character code 176 is the degree sign in Latin-1 and Windows-1252. It is printed through %c,
// which writes a single byte, so a two-byte UTF-8 sign would not fit here.
constexpr char kDegree = char(176);

// The divisor is a floating-point number so that the fraction survives: 1500 gives 1.5, where
// integer division would give 1.
double Seconds(uint32_t milliseconds) {
    return milliseconds / 1000.0;
}

// Latitude and Longitude differ only in the second argument of format_latlong, 0 here and 255
// there. Swapping the two would label an angle with the wrong axis.
std::string Latitude(int32_t angle) {
    return TrimmedText(format_latlong(angle, 0, 18), " ");
}
std::string Longitude(int32_t angle) {
    return TrimmedText(format_latlong(angle, 255, 18), " ");
}

// Null entries are skipped, so a predicate may use its object without a check. The totals printed
// beside these counts come from size(), which includes nulls: five entries with one null and two
// empty read "5 (2 empty)".
template <class Pred> unsigned CountIf(const std::vector<Object*>& list, Pred pred) {
    unsigned count = 0;
    for (Object* object : list)
        if (object && pred(object)) ++count;
    return count;
}

// Stricter than IsEmpty() alone: a channel that holds nothing but a name or info text still counts
// as used.
bool ChannelEmpty(const Object* channel) {
    return channel->IsEmpty() && channel->m_name.empty() && channel->m_info.empty();
}

// Emptiness is tested before the lockout flag, so a locked-out channel with nothing in it reads
// "empty".
const char* ChannelState(const Object* channel) {
    if (ChannelEmpty(channel)) return "empty";
    return channel->m_lockout ? "locked out" : "scan";
}

// A channel (or range) of a group: a search range.
void DescribeRange(const Object& object, const scan_vfo_record& parm, unsigned number, ObjectTipText& tip) {
    // The number comes from the caller because the two kinds described here keep it differently: a
    // Chan answers ChannelNumber(), a Range has m_number.
    tip.title.Format("Search Range: %u (%s)", number, ChannelState(&object));
    // The c_str() pointers refer to temporary strings that live until this whole statement ends,
    // so they must stay inside the call. Airtime is kept in milliseconds: 12340 prints as 12.3.
    tip.body.Format(
        "Range:\t%s -> %s\nMode:\t%s\nUser:\t%s\nName:\t%s\nInfo:\t%s\nAirtime:\t%.1f\nHits:\t%u\nLast:\t%s",
        TrimmedText(format_frequency_vhf(parm.low_limit), " ").c_str(),
        TrimmedText(format_frequency_vhf(parm.high_limit), " ").c_str(), ChannelModeName(parm.modulation),
        format_user_id(ToIdRecord(parm.id), 0).c_str(), object.m_name.c_str(), object.m_info.c_str(),
        Seconds(object.m_airTime), object.m_hits, ObjectTimeText(object.m_lastTime).c_str());
}

// The head goes in front of the position lines unchanged, so it must be empty or end with a line
// break; otherwise its last line would run into "Lat:".
void DescribePosition(ObjectTipText& tip, const char* head, const std::string& lat, const std::string& lon,
                      double altitude, double speed, double heading, int64_t time) {
    // Only the tail is formatted. The head is joined on afterwards, so a percent sign in a note's
    // name is printed and not read as a format code.
    CString tail;
    tail.Format("Lat:\t%s\nLon:\t%s\nAlt:\t%.1f m\nSpeed:\t%.1f kmh\nHeading:\t%.1f%c\nTime:\t%s",
                lat.c_str(), lon.c_str(), altitude, speed, heading, kDegree, ObjectTimeText(time).c_str());
    tip.body = CString(head) + tail;
}

} // namespace

// Type() decides which class the object is cast to, with no check at run time, so each case must
// match the class that reports that type. The drag hint starts out true, and the kinds that should
// not offer it clear it.
ObjectTipText DescribeObject(Object* object) {
    ObjectTipText tip;
    // A null object gets the default tip: no title or body, but known and with the drag hint.
    if (!object) return tip;
    switch (object->Type()) {
    case OBJECT_TYPE_ROOT:
        // With known false, ShowObjectTip returns before it touches the tip window.
        tip.known = false;
        break;
    case OBJECT_TYPE_GROUP: {
        auto* group = static_cast<Group*>(object);
        // The radio is created only to read its model name and is freed when this if/else ends;
        // Format has copied the text by then. A type for which no radio is created shows its
        // number alone.
        if (const std::unique_ptr<Radio> radio{Radio::CreateRadio(group->m_radioType)})
            tip.title.Format("Group: %s (%u)", radio->modelName.c_str(), unsigned(group->m_radioType));
        else
            tip.title.Format("Group: Radio Type %u", unsigned(group->m_radioType));
        const unsigned empty = CountIf(group->Banks(), [](Object* bank) { return bank->IsEmpty(); });
        // size() returns a size_t, which may be wider than the int that %d reads, hence the cast.
        tip.body.Format("Name:\t%s\nInfo:\t%s\nBanks:\t%d (%u empty)", group->m_name.c_str(),
                        group->m_info.c_str(), int(group->Banks().size()), empty);
        tip.dragHint = false;
        break;
    }
    case OBJECT_TYPE_BANK: {
        auto* bank = static_cast<Bank*>(object);
        tip.title.Format("Bank: %u", unsigned(bank->m_bankNumber));
        // Trunk type 0 means conventional and never reaches SystemKindName. Channels are counted
        // with ChannelEmpty, so a named one is in use, while users are judged by IsEmpty() alone.
        tip.body.Format("Type:\t%s\nName:\t%s\nInfo:\t%s\nChans:\t%d (%u empty)\nUsers:\t%d (%u empty)",
                        bank->m_trunkType ? SystemKindName(bank->m_trunkType) : "Conventional",
                        bank->m_name.c_str(), bank->m_info.c_str(), int(bank->Channels().size()),
                        CountIf(bank->Channels(), ChannelEmpty), int(bank->Users().size()),
                        CountIf(bank->Users(), [](Object* user) { return user->IsEmpty(); }));
        break;
    }
    case OBJECT_TYPE_CHAN: {
        auto* chan = static_cast<Chan*>(object);
        // Only the owner tells the two uses of a Chan apart. One without an owner is described as
        // an ordinary channel.
        if (chan->Owner() && chan->Owner()->Type() == OBJECT_TYPE_GROUP) {
            DescribeRange(*chan, chan->parm, chan->ChannelNumber(), tip);
            break;
        }
        tip.title.Format("Chan: %u (%s)", unsigned(chan->ChannelNumber()), ChannelState(chan));
        tip.body.Format(
            "Freq:\t%s\nMode:\t%s\nUser:\t%s\nName:\t%s\nInfo:\t%s\nAirtime:\t%.1f\nHits:\t%u\nLast:\t%s",
            TrimmedText(format_frequency_vhf(chan->Frequency()), " ").c_str(),
            ChannelModeName(chan->Modulation()), format_user_id(ToIdRecord(chan->parm.id), 0).c_str(),
            chan->m_name.c_str(), chan->m_info.c_str(), Seconds(chan->m_airTime), chan->m_hits,
            ObjectTimeText(chan->m_lastTime).c_str());
        break;
    }
    case OBJECT_TYPE_RANGE: {
        auto* range = static_cast<Range*>(object);
        DescribeRange(*range, range->parm, range->m_number, tip);
        break;
    }
    case OBJECT_TYPE_DTMF: {
        auto* dtmf = static_cast<Dtmf*>(object);
        tip.title = "DTMF Digits";
        tip.body.Format("Digits:\t%s\nLast:\t%s", dtmf->m_digits.c_str(),
                        ObjectTimeText(dtmf->m_time).c_str());
        tip.dragHint = false;
        break;
    }
    case OBJECT_TYPE_LOG: {
        auto* log = static_cast<Log*>(object);
        tip.title = "Log Entry";
        // The "Last" line shows when the entry started, and the airtime is its duration, again
        // converted from milliseconds.
        tip.body.Format("Freq:\t%s\nMode:\t%s\nAirtime:\t%.1f\nLast:\t%s",
                        TrimmedText(format_frequency_vhf(log->m_frequency), " ").c_str(),
                        ChannelModeName(log->m_channel.modulation), Seconds(log->m_duration),
                        ObjectTimeText(log->m_startTime).c_str());
        break;
    }
    // These kinds have no body, so in ShowObjectTip the hints follow the title without a blank
    // line between.
    case OBJECT_TYPE_BLOB:
    case OBJECT_TYPE_DRM_BLOB:
        tip.title = object->descr();
        tip.dragHint = false;
        tip.changeHint = true;
        break;
    case OBJECT_TYPE_TRAY:
        tip.title = "History Log";
        tip.dragHint = false;
        break;
    case OBJECT_TYPE_ROSTER:
        tip.title = "Scan List";
        tip.body = "Scan List";
        tip.dragHint = false;
        break;
    case OBJECT_TYPE_SLOT: {
        auto* slot = static_cast<Slot*>(object);
        tip.title = object->descr();
        tip.body.Format("File:\t%s\nActive:\t%s", slot->m_path.c_str(), slot->m_enabled ? "YES" : "NO");
        tip.dragHint = false;
        break;
    }
    case OBJECT_TYPE_GPS: {
        auto* gps = static_cast<Gps*>(object);
        tip.title = "GPS Position Mark";
        // Altitude, speed and course are stored in tenths: an altitude of 1234 prints as 123.4 m.
        DescribePosition(tip, "", Latitude(gps->m_latitude), Longitude(gps->m_longitude),
                         gps->m_altitude / 10.0, gps->m_speed / 10.0, gps->m_course / 10.0, gps->m_time);
        tip.dragHint = false;
        break;
    }
    case OBJECT_TYPE_USER: {
        auto* user = static_cast<User*>(object);
        tip.title = "User ID";
        // A user's m_id goes to format_user_id as it is, while a channel's parm.id has to pass
        // through ToIdRecord first.
        tip.body.Format("ID:\t%s\nName:\t%s\nInfo:\t%s", format_user_id(user->m_id, 0).c_str(),
                        user->m_name.c_str(), user->m_info.c_str());
        break;
    }
    case OBJECT_TYPE_NOTE: {
        auto* note = static_cast<Note*>(object);
        // The two flags are independent: an event marker may lack a position, and a plain note may
        // have one.
        const bool event = note->m_flags & NOTE_FLAG_EVENT;
        const bool position = note->m_flags & NOTE_FLAG_POSITION;
        tip.title = event ? "Event Marker" : "Note";
        CString head;
        // Both heads end with a line break because either the position lines or a lone time line
        // is joined on next.
        if (event)
            head.Format("Event:\t%u\nName:\t%s\nInfo:\t%s\n", note->m_eventNumber, note->m_name.c_str(),
                        note->m_info.c_str());
        else
            head.Format("Name:\t%s\nInfo:\t%s\n", note->m_name.c_str(), note->m_info.c_str());
        // A note keeps a position but no altitude, speed or heading of its own.
        if (position)
            DescribePosition(tip, head, Latitude(note->m_latitude), Longitude(note->m_longitude), 0, 0, 0,
                             note->m_time);
        else
            tip.body = head + CString("Time:\t" + ObjectTimeText(note->m_time));
        tip.dragHint = false;
        break;
    }
    case OBJECT_TYPE_SYSTEM: {
        auto* system = static_cast<System*>(object);
        int sites = 0, pools = 0;
        // GetNextSite takes no argument, so the place in the walk is kept outside this function.
        // Describing a system therefore must not happen inside another walk over the same system's
        // sites or pools.
        for (Object* site = system->GetFirstSite(); site; site = system->GetNextSite())
            ++sites;
        for (Object* pool = system->GetFirstPool(); pool; pool = system->GetNextPool())
            ++pools;
        tip.title = "System";
        tip.body.Format("Type:\t%s\nName:\t%s\nInfo:\t%s\nSites:\t%d\nPools:\t%d",
                        system->m_systemKind ? SystemKindName(system->m_systemKind) : "Conventional",
                        system->m_name.c_str(), system->m_info.c_str(), sites, pools);
        break;
    }
    case OBJECT_TYPE_SITE: {
        auto* site = static_cast<Site*>(object);
        int freqs = 0;
        for (Object* freq = site->GetFirstFreq(); freq; freq = site->GetNextFreq())
            ++freqs;
        tip.title = "Site";
        // Site type 0 prints "CONV" and is not looked up, as kind 0 is for a system.
        tip.body.Format("Type:\t%s\nName:\t%s\nInfo:\t%s\nFreqs:\t%d",
                        site->m_siteType ? SiteTypeName(site->m_siteType) : "CONV", site->m_name.c_str(),
                        site->m_info.c_str(), freqs);
        break;
    }
    case OBJECT_TYPE_POOL: {
        auto* pool = static_cast<Pool*>(object);
        int talks = 0;
        // This walk also moves a place kept outside the function, here for the pool's talk groups.
        for (Object* talk = pool->GetFirstTalk(); talk; talk = pool->GetNextTalk())
            ++talks;
        tip.title = "ID Pool";
        tip.body.Format("Name:\t%s\nInfo:\t%s\nIDs:\t%d", pool->m_name.c_str(), pool->m_info.c_str(), talks);
        break;
    }
    case OBJECT_TYPE_FREQ: {
        auto* freq = static_cast<Freq*>(object);
        tip.title = "Frequency";
        // A Freq's mode is looked up with FrequencyModeName, not with the ChannelModeName used for
        // channels and log entries: the two read different tables, so the same number can give
        // another name.
        tip.body.Format(
            "Freq:\t%s\nMode:\t%s\nLCN:\t%u\nName:\t%s\nInfo:\t%s\nAirtime:\t%.1f\nHits:\t%u\nLast:\t%s",
            TrimmedText(format_frequency_vhf(freq->m_frequency), " ").c_str(),
            FrequencyModeName(freq->m_modulation), freq->m_lcn, freq->m_name.c_str(), freq->m_info.c_str(),
            Seconds(freq->m_airTime), freq->m_hits, ObjectTimeText(freq->m_lastTime).c_str());
        break;
    }
    case OBJECT_TYPE_TALK: {
        auto* talk = static_cast<Talk*>(object);
        tip.title = "Talk Group ID";
        tip.body.Format("ID:\t%s\nName:\t%s\nInfo:\t%s\nAirtime:\t%.1f\nHits:\t%u\nLast:\t%s",
                        format_user_id(talk->m_id, 0).c_str(), talk->m_name.c_str(), talk->m_info.c_str(),
                        Seconds(talk->m_airTime), talk->m_hits, ObjectTimeText(talk->m_lastTime).c_str());
        break;
    }
    // known stays true for these kinds, so ShowObjectTip still shows a tip, made of the hints
    // alone.
    default:
        break; // an empty tip with the drag hint
    }
    return tip;
}
