// The objects of a TrunkTracker IV system, field by field in both directions: the system
// itself ("SIN", "TRN", "QGL", "GLI"), its sites and band plans ("SIF", "MBP", "ABP", "MCP"),
// its groups and pools ("GIN"), talk groups ("TIN"), channels ("CIN") and trunk frequencies
// ("TFQ"), with the walks down each object's chain of children.
#include "mfc/precompiled.h"

#include "transfer/Load.h"
#include "transfer/Loadttiv_models.h"

#include "dravik/frequency_format.h"
#include "dravik/id_format.h"
#include "dravik/id_record.h"
#include "dravik/profile_objects.h"
#include "dravik/wave_tone_decoder.h"
#include "engine/uniden_tt_tones.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <set>
#include <strings.h>

namespace {

using ttiv::Flag;
using ttiv::HoldsSites;
using ttiv::HoldsSitesBeforeXt;
using ttiv::IsDigital;
using ttiv::IsFirstCommandSet;
using ttiv::IsSecondCommandSet;
using ttiv::IsXt;
using ttiv::OneOrZero;

// Indexed by a modulation code taken modulo 6, so the order is part of the code's meaning: 2 is
// "FM" and 3 is "NFM" here just as in SiteModulation. A word added or removed means changing that
// 6 in WriteSystem and WriteChannel too.
const char* const kTtivSystemModeWords[] = {"AUTO", "AM", "FM", "NFM", "WFM", "FMB"};
// The position is the code P25Mode gives for the same word, so a mode that was read goes back out
// as the word it came from.
const char* const kTtivSystemP25Words[] = {"AUTO", "MAN", "DFLT"};
// The position of a word is the site type. Other code relies on the numbers: 0 makes ReadChannel
// use "CIN" instead of "TFQ", 4 and 5 get an "MBP" line, 6 gets an "ABP" line, and 9 to 11 name
// their frequencies by LCN.
const char* const kSiteTypeWords[] = {"CONV", "M82S", "M82P", "M92", "MV2", "MU2",
                                      "MP25", "M81S", "M81P", "EDN", "EDW", "LTR"};
constexpr int kPictureTrunked = 50;
// More than a picture: IsLockedOutPool tests this number to tell the scanner's locked-out list
// from an ordinary pool, so no other pool may be given it.
constexpr int kPictureLockedPool = 24;
constexpr int kPictureTalk = 18;
constexpr int kPictureFreq = 15;

// The scanner holds at most 255 seconds; a longer time goes out as the longest.
unsigned HoldTime(uint16_t value) {
    return std::min<unsigned>(value, 255);
}
// "INF" stays "INF"; the other delays are the scanner's 0..5.
std::string Delay(BYTE value) {
    // The remainder keeps an out-of-range code inside 0..5: 7 goes out as "1". The test for 255
    // has to come first, as 255 % 6 would give 3.
    return value == 255 ? std::string("INF") : std::to_string(value % 6);
}
BYTE P25Mode(const std::string& word) {
    // Anything other than "AUTO" and "MAN", an empty field included, counts as 2, the place of
    // "DFLT".
    return word == "AUTO" ? 0 : word == "MAN" ? 1 : 2;
}
// A site's set line knows only these three modulations.
const char* SiteModulation(BYTE code) {
    // Codes such as 1 (AM) or 4 (WFM), which a channel can have, fall back to "AUTO" here.
    return code == 2 ? "FM" : code == 3 ? "NFM" : "AUTO";
}
BYTE SiteTypeOfWord(const std::string& word) {
    // The search starts at 1, so "CONV" and an unknown word both end as 0, the conventional type.
    // The bound 12 is the length of kSiteTypeWords and must follow it.
    for (BYTE i = 1; i < 12; ++i)
        if (word == kSiteTypeWords[i]) return i;
    return 0;
}

void TtivSystemItem(CTransfer* dialog, int item, const std::string& text) {
    // The transfer can run without a dialog; the progress texts are then dropped.
    if (dialog != nullptr) dialog->SetItem(item, text);
}
void Picture(Object* object, uint32_t picture) {
    // The normal and the selected picture are set together so that the object looks the same in
    // both states.
    object->m_image = picture;
    object->m_selectedImage = picture;
}

// Guards a chain walk: a repeated index or more links than the scanner holds means the chain
// never reaches its tail.
class ChainGuard {
public:
    // Ask this before reading the object at `index`. It refuses 0, which is no object, and an
    // index met before, so a chain such as 5, 9, 5 stops at its third step. The index is stored
    // before the count is tested, so 25000 links pass and the next one is refused.
    bool Accept(DWORD index) {
        if (index == 0 || !seen_.insert(index).second) return false;
        return seen_.size() <= kLimit;
    }

private:
    static constexpr std::size_t kLimit = 25000;
    std::set<DWORD> seen_;
};

// Runs `convert_user` with the Motorola and EDACS id styles at 0, as the scanner writes ids.
void ConvertScannerId(const std::string& text, IdRecord* id, int kind, const uint8_t* fleetMap) {
    // The style calls hand back the style that was in force, and it is put back after the
    // conversion. A return added between the two pairs would leave style 0 set for later id
    // formatting.
    const int motorola = format_motorola_style(0);
    const int edacs = format_edacs_style(0);
    convert_user(text.c_str(), id, kind, fleetMap);
    format_motorola_style(motorola);
    format_edacs_style(edacs);
}

} // namespace

// ---- Tone index and id text ----

unsigned CMemoryLoader::ScannerToneIndex(const Freq& freq) {
    // Turns the stored tone into the scanner's single number, in separate ranges: 64 and up for
    // CTCSS, 127 for the 0x80 flag, 128 to 231 for DCS, and 0 when nothing matches. The flag wins
    // over whatever the tone code holds, so it is tested first.
    if ((freq.m_toneFlags & 0x80) != 0) return 127;
    // A DCS code is known by its high bit or by kind 5. StoreScannerTone sets only the kind, so
    // both tests are needed. The high bit is masked off before the table is searched, as the
    // entries are compared with the bare code.
    if ((freq.m_toneCode & 0x8000) != 0 || freq.m_toneKind == 5) {
        const unsigned code = freq.m_toneCode & 0x7FFF;
        for (unsigned i = 0; i < 104; ++i)
            if (uniden_tt_tone_table[UNIDEN_TT_FIRST_DCS_TONE + i] == code) return 128 + i;
        return 0;
    }
    // A tone the table lacks yields 0 and not the nearest match. The third entry, for instance,
    // gives 64 + 2 = 66.
    for (unsigned i = 0; i < kCtcssTones.size(); ++i)
        if (kCtcssTones[i] == freq.m_toneCode) return 64 + i;
    return 0;
}

// The reverse of ScannerToneIndex. All three tone fields are cleared first, so index 0 or a number
// outside the known ranges, such as 120, leaves the channel without a tone rather than with parts
// of its old one.
void CMemoryLoader::StoreScannerTone(Freq& freq, unsigned index) {
    freq.m_toneCode = 0;
    freq.m_toneFlags = 0;
    freq.m_toneKind = 0;
    if (index == 127) {
        freq.m_toneKind = 10;
        freq.m_toneFlags |= 0x80;
    } else if (index >= 64 && index <= 113) {
        // The range 64 to 113 covers 50 tones: 66 picks entry 2, and ScannerToneIndex turns that
        // entry back into 66.
        freq.m_toneCode = kCtcssTones[index - 64];
        freq.m_toneKind = 4;
    } else if (index >= 128 && index <= 231) {
        // 128 is the first DCS entry and 231 the last, 104 in all, the same count ScannerToneIndex
        // searches.
        freq.m_toneCode = uniden_tt_tone_table[UNIDEN_TT_FIRST_DCS_TONE + index - 128];
        freq.m_toneKind = 5;
    }
}

std::string CMemoryLoader::TalkGroupIdText(IdRecord& id, int kind) {
    // This changes the caller's record: only the low four bits of the size code are kept, so 0x25
    // becomes 0x05 and stays so after the call.
    id.size_code &= 0x0F;
    return ScannerIdText(id, kind, ScannerIdForm{});
}

// ---- Systems ----

int CMemoryLoader::ReadSystem(System* system, CTransfer* dialog) {
    // The caller must have set m_scannerIndex, as every query here is built from it. The order
    // matters: "SIN" gives the kind and the site chain, "TRN" the fleet map and the pool chain,
    // and only then can the children be read. Returns 0 when all was read and 1 at the first
    // failure, with whatever was stored until then left in the system.
    if (system == nullptr) return 1;
    const int type = RadioType();
    TtivSystemItem(dialog, IDC_TRANSFER_CHANNEL_LABEL, "Site:");
    TtivSystemItem(dialog, IDC_TRANSFER_FREQUENCY_LABEL, "Freq:");
    const std::string index = std::to_string(system->m_scannerIndex);
    // The number of fields tells the layout, and each layout puts its values elsewhere. Field 0 is
    // counted, so a reply of 15 ends at field 14. The values must be taken before the next Query,
    // which brings a reply of its own.
    const int n = Query("SIN," + index + "\r", "SIN", __LINE__, dialog);
    if (n != 15 && n != 17 && n != 24 && n != 29) return 1;
    TtivSystemItem(dialog, IDC_TRANSFER_BANK, FieldText(2));

    const std::string word = FieldText(1);
    // On models that hold sites, field 1 names the kind of system; on the others it names the site
    // type, and the kind follows from that.
    if (HoldsSites(type)) {
        static const std::pair<const char*, BYTE> kKinds[] = {{"MOT1", 1},  {"MOT2", 2}, {"EDC", 6},
                                                              {"EDS", 9},   {"LTR", 3},  {"MOT", 2},
                                                              {"P25S", 12}, {"P25F", 12}};
        // A word that is not in the list leaves 0, and the system is then read as a conventional
        // one.
        system->m_systemKind = 0;
        for (const auto& [text, kind] : kKinds)
            if (word == text) system->m_systemKind = kind;
    } else {
        // Indexed by site type, so it needs one entry for each word in kSiteTypeWords. "EDW" is
        // type 10 and gives kind 6; "MP25" is type 6 and gives kind 2.
        static const BYTE kKindOfSiteType[] = {0, 2, 2, 2, 2, 2, 2, 1, 1, 8, 6, 3};
        system->m_siteType = SiteTypeOfWord(word);
        system->m_systemKind = kKindOfSiteType[system->m_siteType];
    }
    if (system->m_systemKind != 0) Picture(system, kPictureTrunked);
    system->SetAlphaTag(FieldText(2), 1);
    system->m_quickKey = DecodeKeyDigits(3, 2);
    system->m_holdTime = WORD(FieldValue(4));
    system->m_lockedOut = Flag(FieldValue(5));

    // What the scanner keeps per system and the profile per group.
    BYTE groupModulation = 0, groupAttenuation = 0, groupControl = 0;
    // The shorter replies lack these values, so they are reset first; otherwise a system object
    // used before would keep its old ones.
    system->m_startKey = 255;
    system->m_optionFlag = 0;
    system->m_latitude = 0;
    system->m_longitude = 0;
    system->m_range = 0;
    system->m_locationEnabled = 0;
    // Tells whether the chain fields are still to be read. The reply of 15 fields has them two
    // places earlier, at 10 to 14, reads them in its own branch and sets this to 0.
    int links = 12;
    if (n == 15) {
        groupAttenuation = Flag(FieldValue(6));
        system->m_delay = DecodeNumberOrInf(FieldText(7));
        system->m_sinFlag7 = BYTE(FieldValue(8));
        system->m_trnAlertTone = BYTE(FieldValue(9));
        system->m_reverseIndex = FieldValue(10);
        system->m_forwardIndex = FieldValue(11);
        system->m_headIndex = FieldValue(12);
        system->m_tailIndex = FieldValue(13);
        system->m_sequenceNumber = FieldValue(14);
        links = 0;
    } else {
        // From here on the layouts agree on the positions of the fields they share, and the tests
        // on n leave out what a layout does not carry.
        system->m_delay = DecodeNumberOrInf(FieldText(6));
        if (n != 29) system->m_sinFlag7 = BYTE(FieldValue(7));
        // Only this layout takes modulation and attenuation from the system line. They are held
        // back in locals because the profile keeps them per site, and the site loop below hands
        // them on.
        if (n == 17) {
            groupModulation = DecodeModulation(FieldText(8));
            groupAttenuation = Flag(FieldValue(9));
        }
        if (n != 29) {
            system->m_p25Mode = P25Mode(FieldText(10));
            system->m_p25Threshold = BYTE(FieldValue(11));
        }
        if (n >= 24) {
            system->m_startKey = DecodeKeyDigits(17, 1);
            system->m_optionFlag = Flag(FieldValue(18));
        }
        // Only the reply of 24 fields supplies a location here; with the others the zeros set
        // above stand.
        if (n == 24) {
            system->m_latitude = DecodeLatitude(FieldText(19));
            system->m_longitude = DecodeLongitude(FieldText(20));
            system->m_range = int16_t(FieldValue(21));
            system->m_locationEnabled = Flag(FieldValue(22));
        }
    }
    // The head and tail read here drive the walk over sites or groups below.
    if (links != 0) {
        system->m_reverseIndex = FieldValue(12);
        system->m_forwardIndex = FieldValue(13);
        system->m_headIndex = FieldValue(14);
        system->m_tailIndex = FieldValue(15);
        system->m_sequenceNumber = FieldValue(16);
    }

    // Conventional systems have no trunking data, so they skip "TRN" and keep the pool links they
    // had.
    if (system->m_systemKind != 0) {
        const int t = Query("TRN," + index + "\r", "TRN", __LINE__, dialog);
        if (t < 0) return 1;
        for (int i = 0; i < 5; ++i)
            system->m_trunkOptions[i] = BYTE(FieldValue(i + 1));
        // Eight characters, one hexadecimal digit for each block: 'B' is 66 - 55 = 11 and '7' is
        // 55 - 48 = 7. Text of another length leaves the map as it was, which covers an empty
        // field.
        const auto readFleetMap = [&](int field) {
            const std::string text = FieldText(field);
            if (text.size() != 8) return;
            for (int i = 0; i < 8; ++i) {
                const int c = static_cast<unsigned char>(text[std::size_t(i)]);
                system->m_fleetMap[i] = uint8_t(c >= 65 ? c - 55 : c - 48);
            }
        };
        // Three fields for each of three ranges. With `first` at 11, the second range comes from
        // fields 14, 15 and 16. Base and spacing are scaled by 100 and 10 here, and WriteSystem
        // divides by the same numbers.
        const auto readBandPlan = [&](int first) {
            for (int i = 0; i < 3; ++i) {
                system->m_bandPlanBase[i] = FieldValue(first + 3 * i) * 100;
                system->m_bandPlanSpacing[i] = FieldValue(first + 3 * i + 1) * 10;
                system->m_bandPlanOffset[i] = int32_t(FieldValue(first + 3 * i + 2));
            }
        };
        // The first two of these four fields are the ends of the pool chain walked below.
        const auto readPoolLinks = [&](int first) {
            system->m_poolHeadIndex = FieldValue(first);
            system->m_poolTailIndex = FieldValue(first + 1);
            system->m_trnIndex3 = FieldValue(first + 2);
            system->m_trnIndex4 = FieldValue(first + 3);
        };
        const auto readAlert = [&] {
            system->m_trnAlertTone = BYTE(FieldValue(7));
            system->m_trnAlertLevel = BYTE(FieldValue(8));
            system->m_fleetMapPreset = BYTE(FieldValue(9));
        };
        if (IsXt(type)) {
            // The count is checked against the model before anything is stored from the later
            // fields, since a reply of another layout would put pool links where other values
            // belong.
            if (t != 30) return 1;
            readAlert();
            readPoolLinks(21);
        } else if (HoldsSitesBeforeXt(type)) {
            // No band plan is taken here: on these models it belongs to the site, and ReadSite
            // asks for it with "MBP".
            if (t != 25) return 1;
            readAlert();
            readFleetMap(10);
            readPoolLinks(21);
        } else if (IsSecondCommandSet(type)) {
            if (t != 25) return 1;
            // Held back like the modulation, for the site that stands for this system in the
            // profile.
            groupControl = BYTE(FieldValue(6));
            readAlert();
            readFleetMap(10);
            readBandPlan(11);
            readPoolLinks(21);
        } else if (IsFirstCommandSet(type)) {
            // This layout lacks the two alert fields, so the preset, the fleet map and the band
            // plan sit two places earlier than in the branch above, and the pool links three.
            if (t != 22) return 1;
            groupControl = BYTE(FieldValue(6));
            system->m_fleetMapPreset = BYTE(FieldValue(7));
            readFleetMap(8);
            readBandPlan(9);
            readPoolLinks(18);
        }
    }

    if (Query("QGL," + index + "\r", "QGL", __LINE__, dialog) != 2) return 1;
    // The text is cut to ten characters and to the size of the array, so a longer reply cannot run
    // past it.
    std::snprintf(system->m_quickKeyGroups, sizeof system->m_quickKeyGroups, "%.10s", FieldText(1).c_str());

    // Sites, or groups.
    if (system->m_headIndex != 0) {
        ChainGuard guard;
        // The walk starts at the head and ends at the object whose index equals the tail. It does
        // not take a forward index of 0 as the end: that 0 would reach the guard and fail the
        // read.
        DWORD at = system->m_headIndex;
        for (;;) {
            if (!guard.Accept(at)) return 1;
            auto site = std::make_unique<Site>();
            // Index and owner are set before the read, because ReadSite and ReadGroup build their
            // queries from the index.
            site->m_scannerIndex = at;
            site->m_owner = system;
            int failed = 0;
            // The profile uses Site for three things: a group of a conventional system, a true
            // site, and the one group a trunked system has on models without sites. The kind is
            // tested first because conventional systems have groups on all models.
            if (system->m_systemKind == 0) {
                failed = ReadGroup(site.get(), system, dialog);
            } else if (HoldsSites(type)) {
                failed = ReadSite(site.get(), system, dialog);
            } else {
                failed = ReadGroup(site.get(), system, dialog);
                // The single group stands for a site but the scanner keeps its settings with the
                // system, so they are copied over. This has to follow ReadGroup, which knows
                // nothing of modulation, attenuation or control channel.
                site->m_siteType = system->m_siteType;
                site->m_modulation = groupModulation;
                site->m_attenuation = groupAttenuation;
                site->m_controlChannelOnly = groupControl;
                for (int i = 0; i < 3; ++i) {
                    site->m_mbpBase[i] = system->m_bandPlanBase[i];
                    site->m_mbpSpacing[i] = system->m_bandPlanSpacing[i];
                    site->m_mbpOffset[i] = system->m_bandPlanOffset[i];
                }
            }
            if (failed != 0) return 1;
            // The link and the tail test are taken now because the pointer is given up on the next
            // step and `site` is null afterwards.
            const DWORD next = site->m_forwardIndex;
            const bool last = site->m_scannerIndex == system->m_tailIndex;
            // Until this point a failed read deletes the half-filled site; from here on the system
            // holds it.
            system->AddObject(site.release(), 1);
            if (last) break;
            at = next;
        }
    }

    TtivSystemItem(dialog, IDC_TRANSFER_CHANNEL_LABEL, "ID Pool:");
    TtivSystemItem(dialog, IDC_TRANSFER_FREQUENCY_LABEL, "ID:");
    // The same walk as for the sites, over the chain "TRN" gave. ReadPool needs the system's kind
    // and fleet map to turn ids into records, so both must be stored by now.
    if (system->m_poolHeadIndex != 0) {
        ChainGuard guard;
        DWORD at = system->m_poolHeadIndex;
        for (;;) {
            if (!guard.Accept(at)) return 1;
            auto pool = std::make_unique<Pool>();
            pool->m_scannerIndex = at;
            pool->m_linkIndex = system->m_scannerIndex;
            pool->m_owner = system;
            if (ReadPool(pool.get(), system, dialog) != 0) return 1;
            const DWORD next = pool->m_forwardIndex;
            const bool last = pool->m_scannerIndex == system->m_poolTailIndex;
            system->AddObject(pool.release(), 1);
            if (last) break;
            at = next;
        }
    }

    // The locked-out talk groups, kept in a pool of their own.
    std::unique_ptr<Pool> locked;
    // The same "GLI" query is sent again and again, and each reply brings one more id until 0 or
    // -1 closes the list. The count stops a scanner that never sends the closing value.
    for (std::size_t count = 0;; ++count) {
        if (count > 25000) return 1;
        if (Query("GLI," + index + "\r", "GLI", __LINE__, dialog) != 2) return 1;
        const std::string text = FieldText(1);
        if (FieldValue(1) == 0 || text == "-1") break;
        auto talk = std::make_unique<Talk>();
        // The id is converted with the fleet map from "TRN", so this loop cannot move ahead of
        // that query.
        ConvertScannerId(text, &talk->m_id, system->m_systemKind, system->m_fleetMap);
        // Made at the first id, so a system without locked-out ids gets no empty pool.
        if (!locked) {
            locked = std::make_unique<Pool>();
            locked->m_owner = system;
            locked->SetAlphaTag(kLockedOutPoolName, 1);
            Picture(locked.get(), kPictureLockedPool);
        }
        talk->m_owner = locked.get();
        talk->SetAlphaTag(text, 1);
        locked->AddObject(talk.release(), 1);
    }
    // Added only when the list is complete. A failure in the loop above returns with the pool
    // still held by `locked`, and the system never sees a partial list.
    if (locked) system->AddObject(locked.release(), 1);
    return 0;
}

bool CMemoryLoader::IsLockedOutPool(const Pool* pool) {
    // Both the picture and the name must match, so a pool that merely carries the same name is
    // still written as an ordinary one.
    return pool != nullptr && pool->m_image == kPictureLockedPool &&
           pool->GetAlphaTag() == kLockedOutPoolName;
}

int CMemoryLoader::WriteSystem(System* system, CTransfer* dialog) {
    // The system must already exist in the scanner under m_scannerIndex. Its own lines go first,
    // then the sites or groups, then the pools. Returns 1 when a line is refused; when
    // CreateObject declines a child, that list ends early, the rest still goes out and the result
    // is 0.
    if (system == nullptr) return 1;
    const int type = RadioType();
    system->CleanupAlphaTag();
    // The flag is changed in the object itself, not just in the line sent, so the profile keeps
    // 255 after the transfer. Talk groups and channels do the same.
    if (m_writeOption != 0) system->m_optionFlag = 255;
    TtivSystemItem(dialog, IDC_TRANSFER_BANK, system->GetAlphaTag());
    TtivSystemItem(dialog, IDC_TRANSFER_CHANNEL_LABEL, "Site:");
    TtivSystemItem(dialog, IDC_TRANSFER_FREQUENCY_LABEL, "Freq:");

    const unsigned index = system->m_scannerIndex;
    const char* name = system->GetAlphaTag().c_str();
    const std::string quick = EncodeKeyDigits(system->m_quickKey, 2);
    const unsigned hold = HoldTime(system->m_holdTime);
    const unsigned locked = OneOrZero(system->m_lockedOut);
    const std::string delay = Delay(system->m_delay);
    const unsigned flag7 = OneOrZero(system->m_sinFlag7);
    // The remainders here and below keep a damaged code inside the word tables.
    const char* modulation = kTtivSystemModeWords[system->m_modulation % 6];
    const char* p25 = kTtivSystemP25Words[system->m_p25Mode % 3];
    // Six bits are kept, so the largest threshold sent is 63, and a stored 70 would go out as 6.
    const unsigned threshold = system->m_p25Threshold & 0x3Fu;
    const std::string latitude = EncodeLatitude(system->m_latitude);
    const std::string longitude = EncodeLongitude(system->m_longitude);
    std::string line;
    // The four families take different "SIN" lines. Fields are found by position, so a value that
    // a model does not take is left empty between its commas and never dropped.
    if (IsFirstCommandSet(type)) {
        line =
            Format("SIN,%u,%s,%s,%u,%u,%u,%s,%u,%u\r", index, name, quick.c_str(), hold, locked,
                   OneOrZero(system->m_attenuation), delay.c_str(), flag7, OneOrZero(system->m_trnAlertTone));
    } else if (IsSecondCommandSet(type)) {
        // Models without digital decoding get the same line with the last two places, P25 mode and
        // threshold, left empty.
        if (IsDigital(type))
            line = Format("SIN,%u,%s,%s,%u,%u,%s,%u,%s,%u,%s,%u\r", index, name, quick.c_str(), hold, locked,
                          delay.c_str(), flag7, modulation, OneOrZero(system->m_attenuation), p25, threshold);
        else
            line = Format("SIN,%u,%s,%s,%u,%u,%s,%u,%s,%u,,\r", index, name, quick.c_str(), hold, locked,
                          delay.c_str(), flag7, modulation, OneOrZero(system->m_attenuation));
    } else if (HoldsSitesBeforeXt(type)) {
        // Modulation and attenuation stay empty because WriteSite sends them with each site. The
        // two lines also differ in the start key, encoded with 1 digit on digital models and 2 on
        // the others.
        if (IsDigital(type))
            line = Format("SIN,%u,%s,%s,%u,%u,%s,%u,,,%s,%u,%s,%u,%s,%s,%d,%u,\r", index, name, quick.c_str(),
                          hold, locked, delay.c_str(), flag7, p25, threshold,
                          EncodeKeyDigits(system->m_startKey, 1).c_str(), OneOrZero(system->m_optionFlag),
                          latitude.c_str(), longitude.c_str(), int(system->m_range),
                          OneOrZero(system->m_locationEnabled));
        else
            line = Format("SIN,%u,%s,%s,%u,%u,%s,%u,,,,,%s,%u,%s,%s,%d,%u,%s\r", index, name, quick.c_str(),
                          hold, locked, delay.c_str(), flag7, EncodeKeyDigits(system->m_startKey, 2).c_str(),
                          OneOrZero(system->m_optionFlag), latitude.c_str(), longitude.c_str(),
                          int(system->m_range), OneOrZero(system->m_locationEnabled), "");
    } else {
        // On the XT types the squelch, P25 and location places are empty here: P25 has no value in
        // the site line either, while location goes out with the sites and groups.
        line = Format("SIN,%u,%s,%s,%u,%u,%s,,,,,,%s,%u,,,,,,%s,%u,%u,%u\r", index, name, quick.c_str(), hold,
                      locked, delay.c_str(), EncodeKeyDigits(system->m_startKey, 1).c_str(),
                      OneOrZero(system->m_optionFlag), EncodeNumberOrNone(system->m_numberTag).c_str(),
                      unsigned(system->m_sinValue20), unsigned(system->m_sinValue21),
                      unsigned(system->m_sinValue22));
    }
    if (SetLine(line, "SIN", __LINE__, dialog) != 0) return 1;

    std::string fleetMap;
    // Only kinds 1 and 2 have a fleet map; for other kinds the text stays empty and so does its
    // field in the "TRN" line.
    if (system->m_systemKind == 1 || system->m_systemKind == 2) {
        // Kind 2 with preset 0 and a map of eight zeros is sent as preset 16. The object is
        // changed as well, so a second write takes the same path without this test.
        if (system->m_systemKind == 2 && system->m_fleetMapPreset == 0 &&
            std::all_of(std::begin(system->m_fleetMap), std::end(system->m_fleetMap),
                        [](uint8_t d) { return d == 0; }))
            system->m_fleetMapPreset = 16;
        // One upper-case digit for each entry, low four bits only: 11 gives 'B', which
        // readFleetMap turns back into 11.
        for (uint8_t digit : system->m_fleetMap)
            fleetMap += "0123456789ABCDEF"[digit & 0x0F];
    }
    if (system->m_systemKind != 0) {
        const uint8_t* o = system->m_trunkOptions;
        if (IsXt(type)) {
            // The fifth option and the band plan places are empty on these types. The two flags
            // come from bits 1 and 2 of m_systemFlags: a value of 2 sends 1 and then 0, a value of
            // 6 sends 1 and 1.
            line =
                Format("TRN,%u,%u,%u,%u,%u,,,%u,%u,%u,%s,,,,,,,,,,,%u,%s,%u,%s,%u\r", index, OneOrZero(o[0]),
                       OneOrZero(o[1]), OneOrZero(o[2]), OneOrZero(o[3]), system->m_trnAlertTone % 10u,
                       system->m_trnAlertLevel & 0x0Fu, unsigned(system->m_fleetMapPreset), fleetMap.c_str(),
                       (system->m_systemFlags >> 1) & 1u, EncodeColor(system->m_alertColor).c_str(),
                       unsigned(system->m_alertPattern), EncodeHexCode(system->m_hexCode).c_str(),
                       (system->m_systemFlags >> 2) & 1u);
        } else {
            // The empty place after the five options is where the reply carries the control
            // channel setting.
            line =
                Format("TRN,%u,%u,%u,%u,%u,%u,,%u,%u,%u,%s", index, OneOrZero(o[0]), OneOrZero(o[1]),
                       OneOrZero(o[2]), OneOrZero(o[3]), OneOrZero(o[4]), system->m_trnAlertTone % 10u,
                       system->m_trnAlertLevel & 0x0Fu, unsigned(system->m_fleetMapPreset), fleetMap.c_str());
            // Undoes the scaling of readBandPlan: a spacing field of 25 was stored as 250 and goes
            // out as 25 again.
            for (int i = 0; i < 3; ++i)
                line += Format(",%u,%u,%u", system->m_bandPlanBase[i] / 100,
                               system->m_bandPlanSpacing[i] / 10, unsigned(system->m_bandPlanOffset[i]));
            line += ",\r";
        }
        if (SetLine(line, "TRN", __LINE__, dialog) != 0) return 1;
    }

    const std::string groups = system->m_quickKeyGroups;
    // The scanner gets exactly ten characters out of '0', '1' and '2'. A text such as "0122", or
    // one with another character in it, is replaced as a whole by ten '2's, in the object too.
    if (groups.size() != 10 || groups.find_first_not_of("012") != std::string::npos)
        std::snprintf(system->m_quickKeyGroups, sizeof system->m_quickKeyGroups, "2222222222");
    if (SetLine(Format("QGL,%u,%-10.10s\r", index, system->m_quickKeyGroups), "QGL", __LINE__, dialog) != 0)
        return 1;

    // Two cases where no site is created: kind 3 on the models with sites before XT, and all
    // trunked systems on models without sites.
    const bool ownSite = (system->m_systemKind == 3 && HoldsSitesBeforeXt(type)) ||
                         (system->m_systemKind != 0 && !HoldsSites(type));
    // GetNextSite takes no argument, so the place in the list is not held by this loop; code
    // called from the body must not start its own walk over this system's sites.
    for (Site* site = system->GetFirstSite(); site != nullptr; site = system->GetNextSite()) {
        if (system->m_systemKind == 0) {
            // The object has to exist before WriteGroup, which addresses it by m_scannerIndex.
            if (CreateObject(site, system, type, dialog) != 0) break;
            if (WriteGroup(site, system, dialog) != 0) return 1;
        } else if (ownSite) {
            // The scanner made the system's only site with the system.
            if (Query(Format("SIN,%u\r", index), "SIN", __LINE__, dialog) < 15) return 1;
            // The system is asked for again to learn the index of its ready-made site. The head of
            // the chain is field 12 in the first command set and 14 in the others, the same places
            // ReadSystem uses.
            site->m_scannerIndex = FieldValue(IsFirstCommandSet(type) ? 12 : 14);
            // A kind 3 system on a model with sites still takes a "SIF" line; on models without
            // them the single site is written as a group with "GIN".
            if ((HoldsSites(type) ? WriteSite(site, system, dialog) : WriteGroup(site, system, dialog)) != 0)
                return 1;
        } else {
            if (CreateObject(site, system, type, dialog) != 0) break;
            if (WriteSite(site, system, dialog) != 0) return 1;
        }
    }

    TtivSystemItem(dialog, IDC_TRANSFER_CHANNEL_LABEL, "ID Pool:");
    TtivSystemItem(dialog, IDC_TRANSFER_FREQUENCY_LABEL, "ID:");
    // Conventional systems have no talk groups, so their pools, if any, are passed over.
    if (system->m_systemKind != 0) {
        for (Pool* pool = system->GetFirstPool(); pool != nullptr; pool = system->GetNextPool()) {
            // The locked-out list is the scanner's own, not a pool to create.
            if (IsLockedOutPool(pool)) continue;
            if (CreateObject(pool, system, type, dialog) != 0) break;
            if (WritePool(pool, system, dialog) != 0) return 1;
        }
    }
    return 0;
}

// ---- Sites and band plans ----

int CMemoryLoader::ReadSite(Site* site, System* system, CTransfer* dialog) {
    // The caller sets m_scannerIndex and the system's kind beforehand. The site's own fields come
    // first, then its band plans, and its frequencies last.
    if (site == nullptr || system == nullptr) return 1;
    const int type = RadioType();
    const std::string index = std::to_string(site->m_scannerIndex);
    if (Query("SIF," + index + "\r", "SIF", __LINE__, dialog) < 23) return 1;
    TtivSystemItem(dialog, IDC_TRANSFER_CHANNEL, FieldText(2));
    // The type must be stored before ReadFrequencies runs, as ReadChannel picks its command by it.
    // On the XT types it is the system's kind plus 12, so kind 1 gives 13, and it is never 0 for a
    // trunked system.
    site->m_siteType = IsXt(type) ? BYTE(system->m_systemKind + 12) : SiteTypeOfWord(FieldText(1));
    // A site of a kind 3 system takes the system's name instead of the one in the reply.
    site->SetAlphaTag(system->m_systemKind == 3 ? system->GetAlphaTag() : FieldText(2), 1);
    site->m_quickKey = DecodeKeyDigits(3, 2);
    site->m_holdTime = WORD(FieldValue(4));
    site->m_lockedOut = Flag(FieldValue(5));
    site->m_modulation = DecodeModulation(FieldText(6));
    site->m_attenuation = Flag(FieldValue(7));
    site->m_controlChannelOnly = Flag(FieldValue(8));
    site->m_p25Mode = P25Mode(FieldText(9));
    site->m_p25Threshold = BYTE(FieldValue(10));
    site->m_reverseIndex = FieldValue(11);
    site->m_forwardIndex = FieldValue(12);
    // ReadSystem follows this link to the next site; the head and tail below belong to the site's
    // own frequencies.
    site->m_linkIndex = FieldValue(13);
    site->m_headIndex = FieldValue(14);
    site->m_tailIndex = FieldValue(15);
    site->m_sequenceNumber = FieldValue(16);
    site->m_startKey = DecodeKeyDigits(17, 1);
    site->m_latitude = DecodeLatitude(FieldText(18));
    site->m_longitude = DecodeLongitude(FieldText(19));
    site->m_range = int16_t(FieldValue(20));
    site->m_locationEnabled = Flag(FieldValue(21));

    if (!IsXt(type)) {
        // Ten fields are field 0 and three ranges of three. The reply replaces the "SIF" fields,
        // so all of those must be stored by now.
        if (Query("MBP," + index + "\r", "MBP", __LINE__, dialog) != 10) return 1;
        for (int i = 0; i < 3; ++i) {
            site->m_mbpBase[i] = FieldValue(1 + 3 * i) * 100;
            site->m_mbpSpacing[i] = FieldValue(2 + 3 * i) * 10;
            site->m_mbpOffset[i] = int32_t(FieldValue(3 + 3 * i));
        }
    }
    // 33 fields are field 0 and sixteen pairs of base and spacing, asked for whatever the site's
    // type.
    if (Query("ABP," + index + "\r", "ABP", __LINE__, dialog) != 33) return 1;
    for (int k = 0; k < 16; ++k) {
        // The numbers are hexadecimal and scaled: base "A" is 10 and is stored as 50, spacing "64"
        // is 100 and is stored as 12500. WriteSite divides by the same 5 and 125.
        site->m_abpBase[k] = uint32_t(std::strtoul(FieldText(2 * k + 1).c_str(), nullptr, 16)) * 5;
        site->m_abpSpacing[k] = uint32_t(std::strtoul(FieldText(2 * k + 2).c_str(), nullptr, 16)) * 125;
    }
    return ReadFrequencies(site, dialog);
}

int CMemoryLoader::ReadFrequencies(Site* owner, CTransfer* dialog) {
    // The owner's head, tail and site type must be set before the call. A head of 0 is an empty
    // list and counts as success, while the guard in the loop below treats a 0 as a broken chain.
    if (owner->m_headIndex == 0) return 0;
    ChainGuard guard;
    DWORD at = owner->m_headIndex;
    for (;;) {
        if (!guard.Accept(at)) return 1;
        auto freq = std::make_unique<Freq>();
        freq->m_scannerIndex = at;
        freq->m_owner = owner;
        // A frequency that cannot be read is deleted here and fails the whole owner; those added
        // earlier stay with it.
        if (ReadChannel(freq.get(), owner, dialog) != 0) return 1;
        const DWORD next = freq->m_forwardIndex;
        // As with the sites, the tail index ends the walk, and link and test are taken before the
        // pointer is given up.
        const bool last = freq->m_scannerIndex == owner->m_tailIndex;
        owner->AddObject(freq.release(), 1);
        if (last) return 0;
        at = next;
    }
}

namespace {
// "ERR" (as the scanner spells it) refuses a site line; any other two-field reply takes it.
bool SiteLineTaken(int count, const std::string& first) {
    return count == 2 && first != "ERR";
}
} // namespace

int CMemoryLoader::WriteSite(Site* site, System* system, CTransfer* dialog) {
    // The site must already have its index in the scanner. The "SIF" line goes first, then the
    // band plan its type calls for, then the frequencies. Returns 1 as soon as a line is refused.
    if (site == nullptr || system == nullptr) return 1;
    const int type = RadioType();
    site->CleanupAlphaTag();
    TtivSystemItem(dialog, IDC_TRANSFER_CHANNEL, site->GetAlphaTag());
    const unsigned index = site->m_scannerIndex;
    const char* name = site->GetAlphaTag().c_str();
    const std::string quick = EncodeKeyDigits(site->m_quickKey, 2);
    const std::string start = EncodeKeyDigits(site->m_startKey, 1);
    const std::string latitude = EncodeLatitude(site->m_latitude);
    const std::string longitude = EncodeLongitude(site->m_longitude);
    std::string line;
    // The XT line leaves the two P25 places empty and adds the band plan mode, the filter width
    // and one more value at its end.
    if (IsXt(type)) {
        line = Format("SIF,%u,%s,%s,%u,%u,%s,%u,%u,,,%s,%s,%s,%d,%u,,%s,%s,%u,\r", index, name, quick.c_str(),
                      HoldTime(site->m_holdTime), OneOrZero(site->m_lockedOut),
                      SiteModulation(site->m_modulation), OneOrZero(site->m_attenuation),
                      OneOrZero(site->m_controlChannelOnly), start.c_str(), latitude.c_str(),
                      longitude.c_str(), int(site->m_range), OneOrZero(site->m_locationEnabled),
                      EncodeStdSplCustom(site->m_bandPlanMode).c_str(),
                      (site->m_siteFlags & 1u) != 0 ? "NARROW" : "WIDE", unsigned(site->m_sifValue19));
    } else {
        line = Format("SIF,%u,%s,%s,%u,%u,%s,%u,%u,%s,%u,%s,%s,%s,%d,%u,\r", index, name, quick.c_str(),
                      HoldTime(site->m_holdTime), OneOrZero(site->m_lockedOut),
                      SiteModulation(site->m_modulation), OneOrZero(site->m_attenuation),
                      OneOrZero(site->m_controlChannelOnly), kTtivSystemP25Words[site->m_p25Mode % 3],
                      site->m_p25Threshold & 0x3Fu, start.c_str(), latitude.c_str(), longitude.c_str(),
                      int(site->m_range), OneOrZero(site->m_locationEnabled));
    }
    // Sent with Query rather than SetLine because SiteLineTaken has to look at the reply itself.
    int n = Query(line, "SIF", __LINE__, dialog);
    if (!SiteLineTaken(n, FieldText(1))) return 1;

    // On the XT types a site's type is its system's kind plus 12: P25 is 24, and the band
    // plan mode says when the custom plan is in use.
    const bool customPlan =
        IsXt(type) ? site->m_bandPlanMode % 3 == 2 : site->m_siteType == 4 || site->m_siteType == 5;
    const bool apcoPlan = IsXt(type) ? site->m_siteType == 24 : site->m_siteType == 6;
    if (customPlan) {
        if (IsXt(type)) {
            // The custom plan has six ranges of four values, sent exactly as they are stored; the
            // older plan below has three ranges and is scaled.
            line = Format("MCP,%u", index);
            for (int r = 0; r < 6; ++r)
                line += Format(",%u,%u,%u,%u", site->m_customLower[r], site->m_customUpper[r],
                               site->m_customStep[r], site->m_customOffset[r]);
            if (Query(line + "\r", "MCP", __LINE__, dialog) != 2) return 1;
        } else {
            line = Format("MBP,%u", index);
            // The reverse of the scaling in ReadSite: base by 100, spacing by 10, offset unscaled.
            for (int i = 0; i < 3; ++i)
                line += Format(",%u,%u,%u", site->m_mbpBase[i] / 100, site->m_mbpSpacing[i] / 10,
                               unsigned(site->m_mbpOffset[i]));
            n = Query(line + "\r", "MBP", __LINE__, dialog);
            if (!SiteLineTaken(n, FieldText(1))) return 1;
        }
    }
    if (apcoPlan) {
        line = Format("ABP,%u", index);
        // Hexadecimal like the reply: a base of 50 goes out as "A" and a spacing of 12500 as "64".
        for (int k = 0; k < 16; ++k)
            line += Format(",%X,%X", site->m_abpBase[k] / 5, site->m_abpSpacing[k] / 125);
        n = Query(line + "\r", "ABP", __LINE__, dialog);
        if (!SiteLineTaken(n, FieldText(1))) return 1;
    }
    return WriteFrequencies(site, dialog);
}

int CMemoryLoader::WriteFrequencies(Site* owner, CTransfer* dialog) {
    for (Freq* freq = owner->GetFirstFreq(); freq != nullptr; freq = owner->GetNextFreq()) {
        // A refused creation ends the list quietly and the result is still 0, so the caller goes
        // on with the next site or group. A refused channel line, in contrast, fails the owner.
        if (CreateObject(freq, owner, RadioType(), dialog) != 0) break;
        if (WriteChannel(freq, owner, dialog) != 0) return 1;
    }
    return 0;
}

// ---- Groups, pools and talk groups ----

namespace {
// The "GIN" fields a group and a pool share.
template <typename T> void StoreGroupFields(CMemoryLoader& loader, T* object) {
    // Works on the "GIN" reply the loader still holds, so it must run right after that query and
    // before another one. It fills in the head and tail of the chain the caller walks next.
    object->SetAlphaTag(loader.FieldText(2), 1);
    object->m_quickKey = loader.DecodeKeyDigits(3, 2);
    object->m_lockedOut = Flag(loader.FieldValue(4));
    object->m_reverseIndex = loader.FieldValue(5);
    object->m_forwardIndex = loader.FieldValue(6);
    object->m_linkIndex = loader.FieldValue(7);
    object->m_headIndex = loader.FieldValue(8);
    object->m_tailIndex = loader.FieldValue(9);
    object->m_sequenceNumber = loader.FieldValue(10);
}
} // namespace

int CMemoryLoader::ReadGroup(Site* group, System* system, CTransfer* dialog) {
    if (group == nullptr || system == nullptr) return 1;
    if (Query(Format("GIN,%u\r", group->m_scannerIndex), "GIN", __LINE__, dialog) < 11) return 1;
    TtivSystemItem(dialog, IDC_TRANSFER_CHANNEL, FieldText(2));
    StoreGroupFields(*this, group);
    // A trunked system's single site holds trunk frequencies: it takes the system's site type
    // before they are read, so they are read with the command they are written with.
    const bool singleSite = system->m_systemKind != 0 && !HoldsSites(RadioType());
    // 0 makes ReadChannel use "CIN" for the channels of a conventional group; another value makes
    // it use "TFQ".
    group->m_siteType = singleSite ? system->m_siteType : 0;
    return ReadFrequencies(group, dialog);
}

int CMemoryLoader::WriteGroup(Site* group, System* system, CTransfer* dialog) {
    if (group == nullptr || system == nullptr) return 1;
    group->CleanupAlphaTag();
    TtivSystemItem(dialog, IDC_TRANSFER_CHANNEL, group->GetAlphaTag());
    const std::string quick = EncodeKeyDigits(group->m_quickKey, 1);
    // Only the XT types take a location with a group; the older line ends after the lockout flag.
    const std::string line =
        IsXt(RadioType())
            ? Format("GIN,%u,%s,%s,%u,%s,%s,%d,%u\r", group->m_scannerIndex, group->GetAlphaTag().c_str(),
                     quick.c_str(), OneOrZero(group->m_lockedOut), EncodeLatitude(group->m_latitude).c_str(),
                     EncodeLongitude(group->m_longitude).c_str(), int(group->m_range),
                     OneOrZero(group->m_locationEnabled))
            : Format("GIN,%u,%s,%s,%u\r", group->m_scannerIndex, group->GetAlphaTag().c_str(), quick.c_str(),
                     OneOrZero(group->m_lockedOut));
    if (SetLine(line, "GIN", __LINE__, dialog) != 0) return 1;
    return WriteFrequencies(group, dialog);
}

int CMemoryLoader::ReadPool(Pool* pool, System* system, CTransfer* dialog) {
    if (pool == nullptr || system == nullptr) return 1;
    if (Query(Format("GIN,%u\r", pool->m_scannerIndex), "GIN", __LINE__, dialog) < 11) return 1;
    TtivSystemItem(dialog, IDC_TRANSFER_FREQUENCY, FieldText(2));
    StoreGroupFields(*this, pool);
    // A pool without talk groups is valid and done at this point.
    if (pool->m_headIndex == 0) return 0;
    ChainGuard guard;
    DWORD at = pool->m_headIndex;
    for (;;) {
        if (!guard.Accept(at)) return 1;
        auto talk = std::make_unique<Talk>();
        talk->m_scannerIndex = at;
        talk->m_owner = pool;
        // The kind and fleet map are passed down because a talk group's id text can only be read
        // in the terms of its system.
        if (ReadTalkGroup(talk.get(), pool, system->m_systemKind, system->m_fleetMap, dialog) != 0) return 1;
        const DWORD next = talk->m_forwardIndex;
        const bool last = talk->m_scannerIndex == pool->m_tailIndex;
        pool->AddObject(talk.release(), 1);
        if (last) return 0;
        at = next;
    }
}

int CMemoryLoader::WritePool(Pool* pool, System* system, CTransfer* dialog) {
    if (pool == nullptr || system == nullptr) return 1;
    pool->CleanupAlphaTag();
    TtivSystemItem(dialog, IDC_TRANSFER_FREQUENCY, pool->GetAlphaTag());
    const std::string quick = EncodeKeyDigits(pool->m_quickKey, 1);
    const std::string line =
        IsXt(RadioType()) ? Format("GIN,%u,%s,%s,%u,%s,%s,0,0\r", pool->m_scannerIndex,
                                   pool->GetAlphaTag().c_str(), quick.c_str(), OneOrZero(pool->m_lockedOut),
                                   EncodeLatitude(0).c_str(), EncodeLongitude(0).c_str())
                          : Format("GIN,%u,%s,%s,%u\r", pool->m_scannerIndex, pool->GetAlphaTag().c_str(),
                                   quick.c_str(), OneOrZero(pool->m_lockedOut));
    if (SetLine(line, "GIN", __LINE__, dialog) != 0) return 1;
    for (Talk* talk = pool->GetFirstTalk(); talk != nullptr; talk = pool->GetNextTalk()) {
        // Creation comes first, because the "TIN" line addresses the talk group by its index. When
        // it is declined the list ends here and the pool still counts as written.
        if (CreateObject(talk, pool, RadioType(), dialog) != 0) break;
        if (WriteTalkGroup(talk, pool, system, dialog) != 0) return 1;
    }
    return 0;
}

int CMemoryLoader::ReadTalkGroup(Talk* talk, Pool* pool, int kind, const uint8_t* fleetMap,
                                 CTransfer* dialog) {
    if (talk == nullptr || pool == nullptr) return 1;
    const int type = RadioType();
    const int n = Query(Format("TIN,%u\r", talk->m_scannerIndex), "TIN", __LINE__, dialog);
    // Only a failed query is caught here. The exact count depends on the model and is checked
    // below, after the name, id and lockout that stand at the same places in all layouts.
    if (n < 0) return 1;
    talk->SetAlphaTag(FieldText(1), 1);
    TtivSystemItem(dialog, IDC_TRANSFER_FREQUENCY, FieldText(1));
    // Six dashes stand for no id; the record then stays as it was created.
    if (strcasecmp(FieldText(2).c_str(), "------") != 0)
        ConvertScannerId(FieldText(2), &talk->m_id, kind, fleetMap);
    talk->m_lockedOut = Flag(FieldValue(3));
    if (IsFirstCommandSet(type)) {
        if (n != 9) return 1;
        talk->m_alertTone = BYTE(FieldValue(4));
        talk->m_reverseIndex = FieldValue(5);
        talk->m_forwardIndex = FieldValue(6);
        talk->m_linkIndex = FieldValue(8);
        // The two older command sets have neither value in their replies, so both are set to 0.
        talk->m_optionFlag = 0;
        talk->m_audioMode = 0;
    } else if (IsSecondCommandSet(type)) {
        if (n != 11) return 1;
        talk->m_priority = BYTE(FieldValue(4));
        talk->m_alertTone = BYTE(FieldValue(5));
        talk->m_alertLevel = BYTE(FieldValue(6));
        talk->m_reverseIndex = FieldValue(7);
        talk->m_forwardIndex = FieldValue(8);
        talk->m_linkIndex = FieldValue(10);
        talk->m_optionFlag = 0;
        talk->m_audioMode = 0;
    } else {
        // The XT reply has 17 fields and the one before it 13; the fields read here stand at the
        // same places in both.
        if (n != (IsXt(type) ? 17 : 13)) return 1;
        talk->m_alertTone = BYTE(FieldValue(5));
        talk->m_alertLevel = BYTE(FieldValue(6));
        talk->m_reverseIndex = FieldValue(7);
        talk->m_forwardIndex = FieldValue(8);
        talk->m_linkIndex = FieldValue(10);
        talk->m_optionFlag = BYTE(FieldValue(11));
        talk->m_audioMode = BYTE(FieldValue(12));
    }
    Picture(talk, kPictureTalk);
    return 0;
}

int CMemoryLoader::WriteTalkGroup(Talk* talk, Pool* pool, System* system, CTransfer* dialog) {
    if (talk == nullptr || pool == nullptr || system == nullptr) return 1;
    const int type = RadioType();
    talk->CleanupAlphaTag();
    if (m_writeOption != 0) talk->m_optionFlag = 255;
    TtivSystemItem(dialog, IDC_TRANSFER_FREQUENCY, talk->GetAlphaTag());
    // Also trims the size code inside the talk group's own id, see TalkGroupIdText.
    const std::string id = TalkGroupIdText(talk->m_id, system->m_systemKind);
    const unsigned index = talk->m_scannerIndex;
    const char* name = talk->GetAlphaTag().c_str();
    const unsigned locked = OneOrZero(talk->m_lockedOut);
    std::string line;
    // The first command set takes the alert tone as a plain on or off, while the later ones take a
    // number from 0 to 9 and a level from 0 to 15.
    if (IsFirstCommandSet(type)) {
        line = Format("TIN,%u,%s,%s,%u,%u\r", index, name, id.c_str(), locked, OneOrZero(talk->m_alertTone));
    } else if (IsSecondCommandSet(type)) {
        line = Format("TIN,%u,%s,%s,%u,%u,%u,%u\r", index, name, id.c_str(), locked,
                      OneOrZero(talk->m_priority), talk->m_alertTone % 10u, talk->m_alertLevel & 0x0Fu);
    } else {
        // The empty place after the lockout is the priority of the second command set, which these
        // models do not take here. The line is left open so that the XT values can follow before
        // the closing return.
        line =
            Format("TIN,%u,%s,%s,%u,,%u,%u,%u,%u", index, name, id.c_str(), locked, talk->m_alertTone % 10u,
                   talk->m_alertLevel & 0x0Fu, OneOrZero(talk->m_optionFlag), talk->m_audioMode % 3u);
        if (IsXt(type))
            line += Format(",%s,%s,%u,%d", EncodeNumberOrNone(talk->m_numberTag).c_str(),
                           EncodeColor(talk->m_alertColor).c_str(), unsigned(talk->m_alertPattern),
                           int(talk->m_offsetValue));
        line += "\r";
    }
    return SetLine(line, "TIN", __LINE__, dialog);
}

// ---- Channels and trunk frequencies ----

int CMemoryLoader::ReadChannel(Freq* freq, Site* owner, CTransfer* dialog) {
    if (freq == nullptr || owner == nullptr) return 1;
    const std::string index = std::to_string(freq->m_scannerIndex);
    // The owner's site type decides between the two kinds of channel, and WriteChannel makes the
    // same choice. It must therefore be set before the first frequency is read.
    if (owner->m_siteType == 0) {
        const int n = Query("CIN," + index + "\r", "CIN", __LINE__, dialog);
        if (n != 15 && n != 17 && n != 22) return 1;
        freq->SetAlphaTag(FieldText(1), 1);
        TtivSystemItem(dialog, IDC_TRANSFER_FREQUENCY, FieldText(1));
        // The scanner's number is stored a hundredfold and divided again in WriteChannel: 1551000
        // is kept as 155100000.
        freq->m_frequency = FieldValue(2) * 100;
        freq->m_modulation = DecodeModulation(FieldText(3));
        StoreScannerTone(*freq, FieldValue(4));
        freq->m_toneLockout = BYTE(FieldValue(5));
        freq->m_lockedOut = Flag(FieldValue(6));
        freq->m_priority = BYTE(FieldValue(7));
        freq->m_attenuation = BYTE(FieldValue(8));
        freq->m_alertTone = BYTE(FieldValue(9));
        freq->m_alertLevel = BYTE(FieldValue(10));
        freq->m_reverseIndex = FieldValue(11);
        freq->m_forwardIndex = FieldValue(12);
        freq->m_linkIndex = FieldValue(13);
        // The reply of 15 fields ends at field 14, so there is nothing to read for these two and
        // they become 0.
        freq->m_optionFlag = n == 15 ? 0 : BYTE(FieldValue(15));
        freq->m_audioMode = n == 15 ? 0 : BYTE(FieldValue(16));
    } else {
        const int n = Query("TFQ," + index + "\r", "TFQ", __LINE__, dialog);
        if (n < 9) return 1;
        freq->m_frequency = FieldValue(1) * 100;
        freq->m_lcn = FieldValue(2);
        freq->m_lockedOut = Flag(FieldValue(3));
        freq->m_reverseIndex = FieldValue(4);
        freq->m_forwardIndex = FieldValue(5);
        freq->m_tfqValue6 = FieldValue(6);
        freq->m_linkIndex = FieldValue(7);
        freq->m_optionFlag = BYTE(FieldValue(8));
        // A shorter reply is accepted too and leaves the audio mode as it was.
        if (n >= 17) freq->m_audioMode = BYTE(FieldValue(16));
        // A trunk frequency has no tone; index 0 clears all three tone fields.
        StoreScannerTone(*freq, 0);
        freq->m_modulation = 0;
        std::string name;
        // The reply has no name, so one is made. Types 9 to 11 ("EDN", "EDW", "LTR") are named by
        // their channel number, as in "LCN 5"; other types, including the XT ones from 13 up, by
        // the frequency.
        if (owner->m_siteType >= 9 && owner->m_siteType <= 11) {
            name = Format("LCN %u", freq->m_lcn);
        } else {
            name = format_frequency_vhf(freq->m_frequency);
            // Removes the padding in front. If the text were all blanks, the search finds nothing
            // and the whole text is erased.
            name.erase(0, name.find_first_not_of(' '));
        }
        freq->SetAlphaTag(name, 1);
        TtivSystemItem(dialog, IDC_TRANSFER_FREQUENCY, name);
    }
    Picture(freq, kPictureFreq);
    return 0;
}

int CMemoryLoader::WriteChannel(Freq* freq, Site* owner, CTransfer* dialog) {
    if (freq == nullptr || owner == nullptr) return 1;
    const int type = RadioType();
    freq->CleanupAlphaTag();
    if (m_writeOption != 0) freq->m_optionFlag = 255;
    TtivSystemItem(dialog, IDC_TRANSFER_FREQUENCY, freq->GetAlphaTag());
    // An empty channel is not an error: nothing is sent for it and the walk over the owner's list
    // goes on.
    if (freq->m_frequency == 0) return 0;
    const unsigned index = freq->m_scannerIndex;
    const unsigned frequency = freq->m_frequency / 100;
    std::string line;
    // Each newer family takes the fields of the older one and adds to them: the lockout, then the
    // option flag, then the XT values. The name is not sent; ReadChannel makes it again.
    if (owner->m_siteType != 0) {
        const unsigned locked = OneOrZero(freq->m_lockedOut);
        if (IsFirstCommandSet(type))
            line = Format("TFQ,%u,%u,%u\r", index, frequency, freq->m_lcn);
        else if (IsSecondCommandSet(type))
            line = Format("TFQ,%u,%u,%u,%u\r", index, frequency, freq->m_lcn, locked);
        else if (HoldsSitesBeforeXt(type))
            line = Format("TFQ,%u,%u,%u,%u,%u\r", index, frequency, freq->m_lcn, locked,
                          OneOrZero(freq->m_optionFlag));
        else
            line = Format("TFQ,%u,%u,%u,%u,%u,%s,%d,\r", index, frequency, freq->m_lcn, locked,
                          OneOrZero(freq->m_optionFlag), EncodeNumberOrNone(freq->m_numberTag).c_str(),
                          int(freq->m_offsetValue));
        return SetLine(line, "TFQ", __LINE__, dialog);
    }
    // The part common to all models. The tone goes out as the one number ScannerToneIndex works
    // out from the three stored fields.
    line = Format("CIN,%u,%s,%u,%s,%u,%u,%u,%u,%u,%u,%u", index, freq->GetAlphaTag().c_str(), frequency,
                  kTtivSystemModeWords[freq->m_modulation % 6], ScannerToneIndex(*freq),
                  OneOrZero(freq->m_toneLockout), OneOrZero(freq->m_lockedOut), OneOrZero(freq->m_priority),
                  OneOrZero(freq->m_attenuation), unsigned(freq->m_alertTone), unsigned(freq->m_alertLevel));
    // Non-digital models with sites get an empty place for the audio mode, and models without
    // sites get neither field.
    if (IsXt(type) || (HoldsSitesBeforeXt(type) && IsDigital(type)))
        line += Format(",%u,%u", OneOrZero(freq->m_optionFlag), unsigned(freq->m_audioMode));
    else if (HoldsSitesBeforeXt(type))
        line += Format(",%u,", OneOrZero(freq->m_optionFlag));
    // An XT line has already been given the option flag and audio mode above, so this block must
    // stay after that one to keep the fields in order.
    if (IsXt(type))
        line += Format(",%s,%s,%s,%u,%d", EncodeHexCode(freq->m_hexCode).c_str(),
                       EncodeNumberOrNone(freq->m_numberTag).c_str(), EncodeColor(freq->m_alertColor).c_str(),
                       unsigned(freq->m_alertPattern), int(freq->m_offsetValue));
    return SetLine(line + "\r", "CIN", __LINE__, dialog);
}
