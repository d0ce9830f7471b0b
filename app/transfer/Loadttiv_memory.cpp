// TrunkTracker IV location alerts (one read, one write, the walk of the three alert chains),
// the scanner's memory clear and memory status, and the links of an object just created.
#include "mfc/precompiled.h"

#include "transfer/Load.h"
#include "transfer/Loadttiv_models.h"

#include "dravik/profile_objects.h"

#include <cstdint>
#include <cstdio>
#include <set>
#include <strings.h>

namespace {

using ttiv::IsXt;

// A word's position is the alert's m_alertType and also the prefix of its key in m_secondIndex, so
// the order must stay as it is.
const char* const kAlertTypes[] = {"POI", "DROAD", "DXING"};
constexpr DWORD kTtivClearTimeout = 30000;
// The most alerts a scanner keeps in one chain; a walk longer than this has met a loop.
constexpr int kAlertLimit = 25000;

void Status(CTransfer* dialog, const std::string& text) {
    if (dialog != nullptr) dialog->SetItem(IDC_TRANSFER_STATUS, text);
}

} // namespace

// The caller sets m_scannerIndex beforehand. A reply of fewer than 14 fields, the word included,
// returns before a member of the alert is changed.
int CMemoryLoader::ReadLocationAlert(LocAlert* alert, CTransfer* dialog) {
    if (alert == nullptr) return 1;
    if (Query("LIN," + std::to_string(alert->m_scannerIndex) + "\r", "LIN", __LINE__, dialog) < 14) return 1;
    Status(dialog, FieldText(2));
    const std::string kind = FieldText(1);
    alert->m_alertType = strcasecmp(kind.c_str(), "DROAD") == 0   ? 1
                         : strcasecmp(kind.c_str(), "DXING") == 0 ? 2
                                                                  : 0;
    alert->SetAlphaTag(FieldText(2), 1);
    alert->m_alertFlag = FieldValue(3) != 0 ? 0xFF : 0;
    alert->m_linValue4 = BYTE(FieldValue(4));
    alert->m_linValue5 = BYTE(FieldValue(5));
    alert->m_reverseIndex = FieldValue(6);
    alert->m_forwardIndex = FieldValue(7);
    alert->m_sequenceNumber = FieldValue(8);
    alert->m_latitude = DecodeLatitude(FieldText(9));
    alert->m_longitude = DecodeLongitude(FieldText(10));
    alert->m_linValue11 = WORD(FieldValue(11));
    alert->m_linValue12 = WORD(FieldValue(12));
    alert->m_linValue13 = WORD(FieldValue(13));
    return 0;
}

int CMemoryLoader::WriteLocationAlert(LocAlert* alert, CTransfer* dialog) {
    if (alert == nullptr) return 1;
    alert->CleanupAlphaTag();
    Status(dialog, alert->GetAlphaTag());
    char line[320];
    // The line is not the mirror of the reply: the reverse index, forward index and sequence
    // number, fields 6 to 8 in ReadLocationAlert, are left out, and the latitude directly follows
    // the fifth value.
    int length = std::snprintf(
        line, sizeof line, "LIN,%u,%s,%s,%u,%u,%u,%s,%s,%u,%u,%u", alert->m_scannerIndex,
        kAlertTypes[alert->m_alertType % 3], alert->GetAlphaTag().c_str(), alert->m_alertFlag != 0 ? 1u : 0u,
        unsigned(alert->m_linValue4), unsigned(alert->m_linValue5), EncodeLatitude(alert->m_latitude).c_str(),
        EncodeLongitude(alert->m_longitude).c_str(), unsigned(alert->m_linValue11),
        unsigned(alert->m_linValue12), unsigned(alert->m_linValue13));
    // XT models take two further fields, a colour word and a number. The closing \r is added only
    // afterwards, so it ends either form of the line.
    if (IsXt(RadioType()))
        std::snprintf(line + length, sizeof line - std::size_t(length), ",%s,%u",
                      EncodeColor(alert->m_alertColor).c_str(), unsigned(alert->m_linSetValue13));
    return SetLine(std::string(line) + "\r", "LIN", __LINE__, dialog);
}

// Follows each kind's chain from its head ("LIH") through the forward index in field 7, and maps
// "kind:name", such as "1:Main St", to the scanner index. When two alerts of one kind share a
// name, the later one wins. m_secondListRead is set only after all three chains are complete, so a
// failed walk does not mark the list as read.
int CMemoryLoader::ReadLocationAlertList(CTransfer* dialog) {
    m_secondIndex.clear();
    for (unsigned kind = 0; kind < 3; ++kind) {
        if (Query(std::string("LIH,") + kAlertTypes[kind] + "\r", "LIH", __LINE__, dialog) != 2) return 1;
        DWORD index = FieldValue(1);
        // A chain that never comes back to 0 ends at a repeated index or at the scanner's limit.
        std::set<DWORD> seen;
        while (index != 0 && index != 0xFFFFFFFF) {
            // The set holds the current chain's indexes only; an insert that finds its index
            // already present means the chain has turned back on itself.
            if (!seen.insert(index).second || int(seen.size()) > kAlertLimit) return 1;
            const int n = Query("LIN," + std::to_string(index) + "\r", "LIN", __LINE__, dialog);
            if (n < (kind == 0 ? 14 : 15)) return 1;
            const std::string name = FieldText(2);
            // The pointer is only a container for the number and must not be dereferenced;
            // LocationAlertIndex turns it back.
            m_secondIndex[std::to_string(kind) + ":" + name] = reinterpret_cast<void*>(uintptr_t(index));
            Status(dialog, name);
            index = FieldValue(7);
        }
    }
    m_secondListRead = 255;
    Status(dialog, "");
    return 0;
}

DWORD CMemoryLoader::LocationAlertIndex(const std::string& key) const {
    // 0 also ends a chain, so it can serve as the answer for an alert that is not there.
    const auto found = m_secondIndex.find(key);
    return found == m_secondIndex.end() ? 0 : DWORD(reinterpret_cast<uintptr_t>(found->second));
}

int CMemoryLoader::ClearMemory(CTransfer* dialog) {
    Status(dialog, "Erasing Radio Memory");
    const DWORD previous = SetReplyTimeout(kTtivClearTimeout);
    // On failure the long time-out stays until the session's end restores the standard one.
    if (SetLine("CLR\r", "CLR", __LINE__, dialog) != 0) return 1;
    SetReplyTimeout(previous);
    // The three replies are neither checked nor used: the null word accepts whatever comes back,
    // and the clear still counts as done.
    for (int i = 0; i < 3; ++i)
        Query("MDL\r", nullptr, __LINE__, dialog);
    return 0;
}

int CMemoryLoader::ReadMemoryStatus(Root* profile, CTransfer* dialog) {
    if (profile == nullptr) return 1;
    const int type = RadioType();
    const int n = Query("MEM\r", "MEM", __LINE__, dialog);
    if (n < 0) return 1;
    // Models without sites answer with one value, the others with five. The unused places are
    // zeroed so that values from an earlier status do not remain beside the new one.
    if (!ttiv::HoldsSites(type)) {
        if (n != 2) return 1;
        profile->m_memoryStatus[0] = FieldValue(1);
        for (int i = 1; i < 5; ++i)
            profile->m_memoryStatus[i] = 0;
    } else {
        if (n != 6) return 1;
        for (int i = 0; i < 5; ++i)
            profile->m_memoryStatus[i] = FieldValue(i + 1);
    }
    if (Query("RMB\r", "RMB", __LINE__, dialog) != 2) return 1;
    profile->m_remainingBlocks = FieldValue(1);
    return 0;
}

// Takes the neighbours' indexes from the scanner for the object at m_scannerIndex. They must be
// fetched again whenever the chain changes, as CreateObject does after an add and WriteObject
// after a delete. If "REV" fails, the forward index has already been replaced.
int CMemoryLoader::ReadObjectLinks(DRMBase* object, CTransfer* dialog) {
    if (object == nullptr) return 1;
    const std::string index = std::to_string(object->m_scannerIndex);
    if (Query("FWD," + index + "\r", "FWD", __LINE__, dialog) != 2) return 1;
    object->m_forwardIndex = FieldValue(1);
    if (Query("REV," + index + "\r", "REV", __LINE__, dialog) != 2) return 1;
    object->m_reverseIndex = FieldValue(1);
    return 0;
}
