// The scanner-wide settings of a TrunkTracker IV scanner, read into and written from the
// profile's settings nodes: global settings, weather and SAME groups, service and custom
// searches, and tone-outs. One command per setting group; the models differ by radio type
// only. Every record is reached through its layout.
#include "mfc/precompiled.h"

#include "transfer/Load.h"
#include "transfer/Loadttiv_models.h"

#include "dravik/blob_layouts.h"
#include "dravik/group_objects.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using ttiv::Flag;
using ttiv::HoldsSites;
using ttiv::HoldsSitesBeforeXt;
using ttiv::IsDigital;
using ttiv::IsFirstCommandSet;
using ttiv::IsSecondCommandSet;
using ttiv::IsSecondSetDigital;
using ttiv::IsXt;
using ttiv::OneOrZero;

// The stored mode number indexes this table in the SCO, CSP and TON lines, reduced modulo 6, so
// the order and the count of six are tied to saved profiles: a stored 3 goes out as NFM.
const char* const kModeWords[] = {"AUTO", "AM", "FM", "NFM", "WFM", "FMB"};
// Index 0 is AUTO, 1 is MAN and 2 stands for whatever else the scanner answered. The readers spell
// out the same numbering in their own comparisons, so a change here must be made there too.
const char* const kP25Words[] = {"AUTO", "MAN", "DFLT"};
// The index is what kBklLevel stores. The read starts its search at 1 and falls back to 0, so an
// unknown word is stored like OFF.
const char* const kBacklightWords[] = {"OFF", "LOW", "MIDL", "HIGH", "+POL", "-POL"};
// The index is what kBltEvent stores. The last entry doubles as the fallback: the read searches
// only the first four, and the write caps larger numbers at 4.
const char* const kBacklightEvents[] = {"IF", "10", "30", "KY", "SQ"};

// A record reached through its layout's fields.
class Record {
public:
    // Keeps a reference and copies nothing, so the node must outlive the Record and a Set changes
    // the profile's own node at once. The writers rely on this when they store a corrected value.
    explicit Record(Blob& blob) : blob_(blob) {}
    uint32_t N(BlobField field) const { return BlobNumber(blob_, field); }
    void Set(BlobField field, uint32_t value) { SetBlobNumber(blob_, field, value); }
    std::string Text(BlobField slot) const { return ReadSlotText(blob_, slot); }
    void SetText(BlobField slot, const std::string& text) { WriteSlotText(blob_, slot, text); }
    Blob& blob() { return blob_; }

private:
    Blob& blob_;
};

// Makes `node` a record of `kind` and `size`; a record that had another kind or size starts
// zero-filled, one that fits keeps its bytes.
void Prepare(Blob& node, uint32_t kind, uint32_t size) {
    // A node that changes kind may already have the right length. Clearing the data here makes the
    // size test below fail, so bytes of the old kind are not taken for fields of the new one.
    if (node.m_kind != kind) {
        node.m_kind = kind;
        node.m_data.clear();
    }
    // assign replaces the whole content, so a record of the wrong length is not partly kept: it
    // becomes `size` zero bytes.
    if (node.m_data.size() != size) node.m_data.assign(size, 0);
}

// Prepares a node whose read starts from nothing: every byte zero, the marker 0.
void PrepareEmpty(Blob& node, uint32_t kind, uint32_t size) {
    Prepare(node, kind, size);
    // Prepare keeps the bytes of a record that already fits. This wipes them, so fields that a
    // reply does not supply read as zero and not as the values of an earlier read.
    std::fill(node.m_data.begin(), node.m_data.end(), 0);
}

// The null test comes first because the other two dereference the node. The size must match
// exactly, which keeps a layout's offsets inside the data for the code that follows.
bool Usable(const Blob* node, uint32_t kind, uint32_t size) {
    return node != nullptr && node->m_kind == kind && node->m_data.size() == size;
}

// A null dialog is accepted and simply shows no progress text, so the transfer methods can pass
// theirs on unchecked.
void TtivSettingsStatus(CTransfer* dialog, const char* text) {
    if (dialog != nullptr) dialog->SetItem(IDC_TRANSFER_STATUS, text);
}

// A text that must hold only characters of `allowed`, exactly `length` of them.
bool OnlyOf(const std::string& text, std::size_t length, const char* allowed) {
    if (text.size() != length) return false;
    // strchr also finds the terminating zero of `allowed`, so a zero byte inside the text would
    // count as a match. The separate test for 0 rejects it.
    for (char c : text)
        if (std::strchr(allowed, c) == nullptr || c == 0) return false;
    return true;
}

// Both ends are included: with 4 and 7, the counts 4, 5, 6 and 7 pass.
bool Between(int count, int low, int high) {
    return count >= low && count <= high;
}

} // namespace

// ---- Global settings ----------------------------------------------------------------------

int CMemoryLoader::ReadGlobalSettings(Blob* node, CTransfer* dialog) {
    namespace g = global_settings_layout;
    // The settings methods return 0 for success and 1 for failure. A failure ends the read at
    // once, and the fields stored up to then stay in the node.
    if (node == nullptr) return 1;
    TtivSettingsStatus(dialog, "Scanner Settings");
    // Prepare and not PrepareEmpty: some fields that WriteGlobalSettings sends to XT models, such
    // as kPriField2 or kScoField13, are not filled by this read. In a record that already fits
    // they keep their earlier values.
    Prepare(*node, g::kKind, g::kSize);
    Record r(*node);
    // WriteGlobalSettings and SettingsNodeWritable turn down a global record whose marker is not
    // 1.
    r.Set(g::kRecordMarker, 1);
    const int type = RadioType();
    int n;

    if (HoldsSites(type)) {
        // The count that Query returns includes the command word, which is field 0. A reply with
        // one value therefore counts 2, and FieldText(1) is the first value. The text read here is
        // kept in the profile only; WriteGlobalSettings does not send it.
        if (Query("ESN\r", "ESN", __LINE__, dialog) < 2) return 1;
        r.SetText(g::kEsnText, FieldText(1));
    }
    if (!TypeHasTraits(type, MODEL_HANDHELD)) {
        if (Query("BKL\r", "BKL", __LINE__, dialog) != 3) return 1;
        BYTE level = 0;
        // The search starts at 1 because `level` already holds 0, the index of OFF. An unknown
        // word leaves it there.
        for (BYTE i = 1; i < std::size(kBacklightWords); ++i)
            if (FieldText(1) == kBacklightWords[i]) level = i;
        r.Set(g::kBklLevel, level);
        // The colour code whose word the scanner answers, so the profile shows it by name.
        BYTE color = 0;
        // Colour codes 0 to 7 are turned into words by the same EncodeColor that the write uses,
        // and the code whose word equals the reply is kept. Without a match the code stays 0.
        for (BYTE i = 0; i < 8; ++i)
            if (FieldText(2) == EncodeColor(i)) color = i;
        r.Set(g::kBklColor, color);
    } else {
        if (Query("BLT\r", "BLT", __LINE__, dialog) < 2) return 1;
        // 4 is the index of SQ, so the loop needs to look at the first four words only. An
        // unexpected word is stored as SQ too.
        BYTE event = 4;
        for (BYTE i = 0; i < 4; ++i)
            if (FieldText(1) == kBacklightEvents[i]) event = i;
        r.Set(g::kBltEvent, event);
    }
    if (!HoldsSites(type)) {
        if (Query("BSV\r", "BSV", __LINE__, dialog) != 2) return 1;
        r.Set(g::kBsvFlag, Flag(FieldValue(1)));
    }
    if (Query("KBP\r", "KBP", __LINE__, dialog) < 2) return 1;
    r.Set(g::kKbpLevel, BYTE(FieldValue(1)));
    if (!IsFirstCommandSet(type)) {
        if (Query("OMS\r", "OMS", __LINE__, dialog) != 5) return 1;
        for (int line = 0; line < g::kOpeningLines; ++line)
            r.SetText(g::kOpeningMessage.At(line, 20), FieldText(line + 1));
    }
    if (Query("PRI\r", "PRI", __LINE__, dialog) < 2) return 1;
    // Only the first value is kept. The two further numbers that an XT write sends come from
    // kPriField2 and kPriField3, which this read leaves alone.
    r.Set(g::kPriMode, BYTE(FieldValue(1)));
    if (!IsFirstCommandSet(type)) {
        if (Query("AGV\r", "AGV", __LINE__, dialog) < 3) return 1;
        r.Set(g::kAgvFlag1, BYTE(FieldValue(1)));
        r.Set(g::kAgvFlag2, BYTE(FieldValue(2)));
        if (Query("CNT\r", "CNT", __LINE__, dialog) != 2) return 1;
        r.Set(g::kCntLevel, BYTE(FieldValue(1)));
    }
    if (HoldsSites(type)) {
        if (Query("DUD\r", "DUD", __LINE__, dialog) != 2) return 1;
        r.Set(g::kDudFlag, BYTE(FieldValue(1)));
        // At least 21 fields are demanded although only the first two values are stored. The write
        // sends the remaining places empty.
        if (Query("SCN\r", "SCN", __LINE__, dialog) < 21) return 1;
        r.Set(g::kScnField1, BYTE(FieldValue(1)));
        r.Set(g::kScnField2, BYTE(FieldValue(2)));
        if (Query("GDO\r", "GDO", __LINE__, dialog) != 6) return 1;
        r.Set(g::kGdoField1, BYTE(FieldValue(1)));
        r.Set(g::kGdoField2, BYTE(FieldValue(2)));
        r.Set(g::kGdoField3, BYTE(FieldValue(3)));
        // The offset may have a fraction, so it is stored as a float: "-3.5" becomes -3.5, and the
        // write formats it with one decimal again. Text that is no number gives 0.
        SetBlobFloat(*node, g::kTimeZoneOffset, std::strtof(FieldText(4).c_str(), nullptr));
        // Only the word DEG gives 0. Another answer gives 1, which the write sends as DMS.
        r.Set(g::kGdoPositionFormat, FieldText(5) == "DEG" ? 0 : 1);
        if (Query("SHK\r", "SHK", __LINE__, dialog) != 7) return 1;
        for (int slot = 0; slot < 6; ++slot)
            r.SetText(g::kShkKeys.At(slot, 16), FieldText(slot + 1));
    }

    n = Query("SCO\r", "SCO", __LINE__, dialog);
    // `full` means that the reply carries the P25 mode and threshold in fields 9 and 10. Models
    // with sites need at least 13 fields, because field 12 is read for them as well; digital
    // models of the second command set answer exactly 12.
    const bool full = (HoldsSites(type) && n >= 13) || (IsSecondSetDigital(type) && n == 12);
    // Besides a full reply, two shapes are accepted: 12 fields from the second command set and 10
    // from the first. Another count fails here, before a value is stored from the wrong place.
    if (!full && !(IsSecondCommandSet(type) && n == 12) && !(IsFirstCommandSet(type) && n == 10)) return 1;
    // The step is kept at ten times the reply's number, with 0 reserved for AUTO. A reply of 1250
    // is stored as 12500, and the write divides it back to 1250.
    r.Set(g::kScoStep, FieldText(1) == "AUTO" ? 0 : FieldValue(1) * 10);
    r.Set(g::kScoMode, DecodeModulation(FieldText(2)));
    r.Set(g::kScoField3, Flag(FieldValue(3)));
    r.Set(g::kScoField4, DecodeNumberOrInf(FieldText(4)));
    r.Set(g::kScoField5, Flag(FieldValue(5)));
    r.Set(g::kScoField6, Flag(FieldValue(6)));
    if (IsFirstCommandSet(type)) {
        r.Set(g::kScoField8, Flag(FieldValue(8)));
        // The shorter reply of the first command set has in field 9 the value that the other
        // models send in field 11. Both end up in kScoField11.
        r.Set(g::kScoField11, WORD(FieldValue(9)));
    } else {
        WriteUnterminatedText(*node, g::kScoFlags, FieldText(7), '0');
        r.Set(g::kScoField8, Flag(FieldValue(8)));
        // Without a full reply the P25 fields of the record are left as they were.
        if (full) {
            const std::string p25 = FieldText(9);
            // A word other than AUTO and MAN, such as DFLT, is stored as 2, matching the order of
            // kP25Words.
            r.Set(g::kScoP25Mode, p25 == "AUTO" ? 0 : p25 == "MAN" ? 1 : 2);
            r.Set(g::kScoP25Threshold, BYTE(FieldValue(10)));
        }
        r.Set(g::kScoField11, WORD(FieldValue(11)));
        if (HoldsSites(type)) r.Set(g::kScoField12, Flag(FieldValue(12)));
    }

    if (!IsFirstCommandSet(type)) {
        for (int range = 0; range < g::kBandRanges; ++range) {
            if (Query(Format("BBS,%u\r", unsigned(range)), "BBS", __LINE__, dialog) != 3) return 1;
            // The limits are stored at a hundred times the scanner's number: 250000 becomes
            // 25000000. The write divides by the same 100, so the two factors must stay equal.
            r.Set(g::kBandLowerLimit.At(range, 4), FieldValue(1) * 100);
            r.Set(g::kBandUpperLimit.At(range, 4), FieldValue(2) * 100);
        }
    }

    // CLC is asked of every model, but only digital models of the second set and models with sites
    // have the answer stored. For the rest a reply of whatever length is accepted and ignored.
    n = Query("CLC\r", "CLC", __LINE__, dialog);
    if (n < 0) return 1;
    // The extra fields 8 to 10 are read only from a full reply: at least 11 fields before XT, at
    // least 14 on XT.
    const bool clcFull = (HoldsSitesBeforeXt(type) && n >= 11) || (IsXt(type) && n >= 14);
    if ((IsSecondSetDigital(type) && n >= 8) || clcFull) {
        r.Set(g::kClcMode, BYTE(FieldValue(1)));
        r.Set(g::kClcField2, Flag(FieldValue(2)));
        if (IsSecondSetDigital(type)) {
            const std::string band = FieldText(3);
            // The letters B, L and A become 1, 2 and 3; anything else is 0. WriteGlobalSettings
            // leaves this place empty in its CLC line, so the stored number does not travel back.
            r.Set(g::kClcField3, band == "B" ? 1 : band == "L" ? 2 : band == "A" ? 3 : 0);
        }
        r.Set(g::kClcField4, BYTE(FieldValue(4)));
        r.Set(g::kClcField5, BYTE(FieldValue(5)));
        // 255 stands for INF. EncodeNumberOrInf turns it back into the word when the record is
        // written.
        r.Set(g::kClcField6, FieldText(6) == "INF" ? 255 : BYTE(FieldValue(6)));
        r.SetText(g::kClcFlags, FieldText(7));
        if (clcFull) {
            r.Set(g::kClcField8, Flag(FieldValue(8)));
            r.Set(g::kClcField9, BYTE(FieldValue(9)));
            r.Set(g::kClcField10, DecodeKeyDigits(10, 2));
        }
    } else if (IsSecondSetDigital(type) || HoldsSites(type)) {
        // Reached when a model whose CLC settings are wanted sent a reply too short for its
        // family.
        return 1;
    }

    n = Query("QSL\r", "QSL", __LINE__, dialog);
    // Eleven fields are the command word and ten banks. A reply of two fields is accepted as well:
    // it fills bank 0, and the fields it lacks give the other banks an empty text, which the write
    // later pads with zeros.
    if (n != 11 && n != 2) return 1;
    for (int bank = 0; bank < g::kQslBanks; ++bank)
        r.SetText(g::kQslStatus.At(bank, 12), FieldText(bank + 1).substr(0, 10));
    return 0;
}

// Sends the record one command at a time and stops with 1 at the first failure, so commands sent
// before that have already reached the scanner. Values that do not suit a command are reduced to
// its range, and some corrections are stored back in the node, which is why it is not const.
int CMemoryLoader::WriteGlobalSettings(Blob* node, CTransfer* dialog) {
    namespace g = global_settings_layout;
    TtivSettingsStatus(dialog, "Scanner Settings");
    // A record of the right shape is still refused while its marker is not 1, so a freshly zeroed
    // record is not sent as settings.
    if (!Usable(node, g::kKind, g::kSize) || BlobNumber(*node, g::kRecordMarker) != 1) return 1;
    Record r(*node);
    const int type = RadioType();
    const bool xt = IsXt(type);

    std::string line;
    // The remainder keeps the index inside the table whatever the record holds: 7 becomes 1, LOW.
    // The next line caps instead, so there a number above 4 becomes SQ.
    const std::string level = kBacklightWords[r.N(g::kBklLevel) % 6];
    const char* event = kBacklightEvents[std::min<uint32_t>(r.N(g::kBltEvent), 4)];
    // The colour trait is tested first, so a model with sites that also has this trait gets the
    // full colour word. The red and green form is left for the other site models that are not
    // handhelds.
    if (TypeHasTraits(type, MODEL_COLOR_BACKLIGHT))
        line = Format("BKL,%s,%s\r", level.c_str(), EncodeColor(BYTE(r.N(g::kBklColor))).c_str());
    else if (HoldsSites(type) && !TypeHasTraits(type, MODEL_HANDHELD))
        line = Format("BKL,%s,%s\r", level.c_str(), EncodeRedGreenBacklight(BYTE(r.N(g::kBklColor))).c_str());
    else if (xt)
        line = Format("BLT,%s,,\r", event);
    else
        line = Format("BLT,%s\r", event);
    // Whether BKL or BLT goes out depends on the branch taken, so the expected reply word is cut
    // from the first three letters of the line itself.
    if (SetLine(line, line.substr(0, 3).c_str(), __LINE__, dialog) != 0) return 1;
    if (!HoldsSites(type) && SetLine(Format("BSV,%u\r", r.N(g::kBsvFlag) & 1), "BSV", __LINE__, dialog) != 0)
        return 1;
    // Both formats consume one number; the XT form merely adds an empty field and a constant 0
    // after it.
    if (SetLine(Format(xt ? "KBP,%u,,0\r" : "KBP,%u\r", r.N(g::kKbpLevel)), "KBP", __LINE__, dialog) != 0)
        return 1;
    if (!IsFirstCommandSet(type)) {
        std::string text[4];
        for (int i = 0; i < 4; ++i)
            text[i] = r.Text(g::kOpeningMessage.At(i, 20));
        // %-16.16s both pads and cuts, so each line goes out exactly 16 characters wide: "HELLO"
        // is followed by eleven spaces, and a 20-character text loses its last four.
        line = Format("OMS,%-16.16s,%-16.16s,%-16.16s,%-16.16s\r", text[0].c_str(), text[1].c_str(),
                      text[2].c_str(), text[3].c_str());
        if (SetLine(line, "OMS", __LINE__, dialog) != 0) return 1;
    }
    if (xt) {
        // The read does not fill these two fields, so in a new record they are 0, outside the
        // ranges 1 to 100 and 1 to 10. The defaults 25 and 5 are stored as well as sent, which
        // keeps the record equal to the scanner.
        if (r.N(g::kPriField2) < 1 || r.N(g::kPriField2) > 100) r.Set(g::kPriField2, 25);
        if (r.N(g::kPriField3) < 1 || r.N(g::kPriField3) > 10) r.Set(g::kPriField3, 5);
        line = Format("PRI,%u,%u,%u\r", r.N(g::kPriMode) % 3, r.N(g::kPriField2), r.N(g::kPriField3));
    } else {
        line = Format("PRI,%u\r", r.N(g::kPriMode) % 3);
    }
    if (SetLine(line, "PRI", __LINE__, dialog) != 0) return 1;
    if (!IsFirstCommandSet(type)) {
        // XT models get a constant line, so the two flags stored in the record have no effect
        // there.
        line = xt ? std::string("AGV,0,0,6,0,0,,\r")
                  : Format("AGV,%u,%u\r", r.N(g::kAgvFlag1) & 1, r.N(g::kAgvFlag2) & 1);
        if (SetLine(line, "AGV", __LINE__, dialog) != 0) return 1;
        // Only the low four bits are sent, giving 0 to 15.
        if (SetLine(Format("CNT,%u\r", r.N(g::kCntLevel) & 15), "CNT", __LINE__, dialog) != 0) return 1;
    }
    if (HoldsSites(type)) {
        if (SetLine(Format("DUD,%u\r", OneOrZero(r.N(g::kDudFlag))), "DUD", __LINE__, dialog) != 0) return 1;
        // Only the first two values are sent; the rest are empty places. The number of commas
        // belongs to the command's shape and differs between XT and the other models, so it must
        // not be evened out.
        line = Format(xt ? "SCN,%u,%u,,,,,,,,,,,,,,,,,,,\r" : "SCN,%u,%u,,,,,,,,,,,,,,,,,,\r",
                      r.N(g::kScnField1), r.N(g::kScnField2));
        if (SetLine(line, "SCN", __LINE__, dialog) != 0) return 1;
        // The format number is reduced to 0 to 4, and the offset always has one decimal: 2 goes
        // out as 2.0.
        line = Format("GDO,%u,%u,%u,%.1f,%s\r", r.N(g::kGdoField1) % 5, OneOrZero(r.N(g::kGdoField2)),
                      OneOrZero(r.N(g::kGdoField3)), double(BlobFloat(*node, g::kTimeZoneOffset)),
                      r.N(g::kGdoPositionFormat) != 0 ? "DMS" : "DEG");
        if (SetLine(line, "GDO", __LINE__, dialog) != 0) return 1;
        // The keys go back to the slots the read filled, so a read then a write changes nothing.
        std::string keys[6];
        for (int slot = 0; slot < 6; ++slot)
            keys[slot] = r.Text(g::kShkKeys.At(slot, 16));
        // XT models take three keys followed by three empty places, so slots 3 to 5 stay in the
        // record unsent.
        if (xt)
            line = Format("SHK,%s,%s,%s,,,\r", keys[0].c_str(), keys[1].c_str(), keys[2].c_str());
        else
            line = Format("SHK,%s,%s,%s,%s,%s,%s\r", keys[0].c_str(), keys[1].c_str(), keys[2].c_str(),
                          keys[3].c_str(), keys[4].c_str(), keys[5].c_str());
        if (SetLine(line, "SHK", __LINE__, dialog) != 0) return 1;
    }

    // Reverses the read: 0 becomes AUTO, another value is divided by ten, so 12500 goes out as
    // 1250.
    const std::string step =
        r.N(g::kScoStep) == 0 ? std::string("AUTO") : std::to_string(r.N(g::kScoStep) / 10);
    // A write option other than 0 overrides the stored flag, and the change stays in the record.
    // It shows only in the SCO lines of models with sites, since the others do not send this
    // field.
    if (m_writeOption != 0) r.Set(g::kScoField12, 255);
    // The flags must be exactly sixteen characters of 0 and 1. Anything else is replaced by
    // sixteen zeros in the record too. The first command set is left out because its line carries
    // a constant 0 in that place.
    if (!IsFirstCommandSet(type) && !OnlyOf(r.Text(g::kScoFlags), 16, "01"))
        WriteUnterminatedText(*node, g::kScoFlags, "0000000000000000", '0');
    const std::string flags = r.Text(g::kScoFlags).substr(0, 16);
    const char* mode = kModeWords[r.N(g::kScoMode) % 6];
    const char* p25 = kP25Words[r.N(g::kScoP25Mode) % 3];
    const unsigned f3 = OneOrZero(r.N(g::kScoField3)), f4 = r.N(g::kScoField4) % 6,
                   f5 = OneOrZero(r.N(g::kScoField5)), f6 = OneOrZero(r.N(g::kScoField6)),
                   f8 = OneOrZero(r.N(g::kScoField8)), threshold = r.N(g::kScoP25Threshold) % 64,
                   f11 = r.N(g::kScoField11), f12 = OneOrZero(r.N(g::kScoField12));
    // One SCO shape for each model family. The test order matters for the last branch, which has
    // no test of its own: what remains there are the site models before XT. The XT line is the
    // longest and ends with fields 13 to 15, which come from the record and are not refreshed by
    // the read.
    if (IsSecondCommandSet(type) && !IsDigital(type))
        line = Format("SCO,%s,%s,%u,%u,%u,%u,%s,%u,%u\r", step.c_str(), mode, f3, f4, f5, f6, flags.c_str(),
                      f8, f11);
    else if (IsSecondSetDigital(type))
        line = Format("SCO,%s,%s,%u,%u,%u,%u,%s,%u,%s,%u,%u\r", step.c_str(), mode, f3, f4, f5, f6,
                      flags.c_str(), f8, p25, threshold, f11);
    else if (IsFirstCommandSet(type))
        line = Format("SCO,%s,%s,%u,%u,%u,%u,0,%u,%u\r", step.c_str(), mode, f3, f4, f5, f6, f8, f11);
    else if (xt)
        line = Format("SCO,%s,%s,%u,%u,%u,%u,%s,%u,%s,%u,%u,%u,%u,%u,%u\r", step.c_str(), mode, f3, f4, f5,
                      f6, flags.c_str(), f8, p25, threshold, f11, f12, r.N(g::kScoField13),
                      r.N(g::kScoField14), r.N(g::kScoField15));
    else
        line = Format("SCO,%s,%s,%u,%u,%u,%u,%s,%u,%s,%u,%u,%u\r", step.c_str(), mode, f3, f4, f5, f6,
                      flags.c_str(), f8, p25, threshold, f11, f12);
    if (SetLine(line, "SCO", __LINE__, dialog) != 0) return 1;

    if (!IsFirstCommandSet(type)) {
        for (int range = 0; range < g::kBandRanges; ++range) {
            // Integer division undoes the factor of 100 from the read, so 25000000 goes out as
            // 250000.
            line = Format("BBS,%u,%u,%u\r", unsigned(range), r.N(g::kBandLowerLimit.At(range, 4)) / 100,
                          r.N(g::kBandUpperLimit.At(range, 4)) / 100);
            if (SetLine(line, "BBS", __LINE__, dialog) != 0) return 1;
        }
    }

    // Seven flags of 0 or 1 are required. A new or damaged text becomes seven zeros in the record
    // before the line is built.
    if (!OnlyOf(r.Text(g::kClcFlags), 7, "01")) r.SetText(g::kClcFlags, "0000000");
    const std::string clcFlags = r.Text(g::kClcFlags);
    const std::string sixth = EncodeNumberOrInf(BYTE(r.N(g::kClcField6)));
    // The remainders confine the values to 0 to 2, 0 to 9 and 0 to 15, so a stored 16 in
    // kClcField5 goes out as 0.
    const unsigned c1 = r.N(g::kClcMode) % 3, c2 = OneOrZero(r.N(g::kClcField2)),
                   c4 = r.N(g::kClcField4) % 10, c5 = r.N(g::kClcField5) % 16,
                   c8 = OneOrZero(r.N(g::kClcField8)), c9 = r.N(g::kClcField9);
    const std::string key = EncodeKeyDigits(BYTE(r.N(g::kClcField10)), 2);
    // `line` still holds the last command sent. It is emptied so that a model matching none of the
    // branches below sends no CLC at all; the test for an empty line depends on this.
    line.clear();
    if (xt)
        line = Format("CLC,%u,%u,,%u,%u,%s,%s,%u,%u,%s,%s,%s,%u\r", c1, c2, c4, c5, sixth.c_str(),
                      clcFlags.c_str(), c8, c9, key.c_str(),
                      EncodeNumberOrNone(WORD(r.N(g::kClcField11))).c_str(),
                      EncodeColor(BYTE(r.N(g::kClcField12))).c_str(), r.N(g::kClcField13));
    else if (HoldsSitesBeforeXt(type))
        line = Format("CLC,%u,%u,,%u,%u,%s,%s,%u,%u,%s\r", c1, c2, c4, c5, sixth.c_str(), clcFlags.c_str(),
                      c8, c9, key.c_str());
    else if (IsSecondSetDigital(type))
        line = Format("CLC,%u,%u,,%u,%u,%s,%s\r", c1, c2, c4, c5, sixth.c_str(), clcFlags.c_str());
    if (!line.empty() && SetLine(line, "CLC", __LINE__, dialog) != 0) return 1;

    std::string banks[g::kQslBanks];
    for (int bank = 0; bank < g::kQslBanks; ++bank) {
        std::string text = r.Text(g::kQslStatus.At(bank, 12));
        // resize brings the text to exactly ten characters, cutting or padding with 0: "12"
        // becomes "1200000000", and an empty bank becomes ten zeros.
        text.resize(10, '0');
        // Only 0, 1 and 2 are kept as states; another character turns into 0. The cleaned text
        // goes back into the record as well as into the command.
        for (char& c : text)
            if (c != '0' && c != '1' && c != '2') c = '0';
        r.SetText(g::kQslStatus.At(bank, 12), text);
        banks[bank] = text;
    }
    line = "QSL";
    for (const std::string& bank : banks)
        line += "," + bank;
    // This is the last command, so its result is the result of the whole write.
    return SetLine(line + "\r", "QSL", __LINE__, dialog);
}

// ---- Weather and SAME ---------------------------------------------------------------------

int CMemoryLoader::ReadWeatherSettings(Blob* node, CTransfer* dialog) {
    namespace w = weather_settings_layout;
    if (node == nullptr) return 1;
    TtivSettingsStatus(dialog, "Weather & SAME");
    // Nothing of an earlier read survives here, unlike in the global settings. kWxsField5, which
    // no reply fills, is therefore 0 after a read.
    PrepareEmpty(*node, w::kKind, w::kSize);
    Record r(*node);
    if (IsFirstCommandSet(RadioType())) {
        if (Query("WPR\r", "WPR", __LINE__, dialog) != 2) return 1;
        // The single WPR value shares its slot with the third WXS value, and the write takes it
        // from there for both commands.
        r.Set(w::kWxsField3, BYTE(FieldValue(1)));
    } else {
        const int n = Query("WXS\r", "WXS", __LINE__, dialog);
        // Counts from 4 to 7 are accepted, enough for the three values that are always read.
        if (!Between(n, 4, 7)) return 1;
        r.Set(w::kWxsField1, DecodeNumberOrInf(FieldText(1)));
        r.Set(w::kWxsField2, Flag(FieldValue(2)));
        r.Set(w::kWxsField3, BYTE(FieldValue(3)));
        // A reply of four fields ends at field 3, so field 4 is read only from five fields on.
        r.Set(w::kWxsField4, n >= 5 ? BYTE(FieldValue(4)) : 0);
    }
    for (int group = 0; group < w::kSameGroups; ++group) {
        // Groups count from 0 in the record and from 1 in the command, so group 0 is asked for as
        // SGP,1. Ten fields are the command word, the name and eight codes.
        if (Query(Format("SGP,%d\r", group + 1), "SGP", __LINE__, dialog) != 10) return 1;
        r.SetText(w::kSameGroupName.At(group, w::kGroupStride), FieldText(1).substr(0, 16));
        for (int code = 0; code < w::kCodes; ++code) {
            // A code that is not six characters long is stored as six dashes, the sign for an
            // unused place. Only the length is tested here; WriteWeatherSettings also demands
            // digits.
            const std::string text = FieldText(2 + code);
            r.SetText(w::SameCode(group, code), text.size() == 6 ? text : "------");
        }
    }
    return 0;
}

// Sends the weather line and then one SGP command per group, ending with 1 at the first failure.
// Names and codes that would spoil a command are corrected in the node as well as in the line.
int CMemoryLoader::WriteWeatherSettings(Blob* node, CTransfer* dialog) {
    namespace w = weather_settings_layout;
    if (!Usable(node, w::kKind, w::kSize)) return 1;
    Record r(*node);
    const int type = RadioType();
    // The & 1 below sends 255 as 1, so a write option other than 0 switches this value on for the
    // models whose line carries it.
    if (m_writeOption != 0) r.Set(w::kWxsField4, 255);
    // "INF" read back goes out as "INF" again.
    const std::string first = EncodeNumberOrInf(BYTE(r.N(w::kWxsField1)));
    const unsigned f2 = r.N(w::kWxsField2) & 1, f3 = r.N(w::kWxsField3) & 1, f4 = r.N(w::kWxsField4) & 1;
    std::string line;
    // The families differ in how many values they take: one, three, four, and for XT five with an
    // empty place at the end.
    if (IsFirstCommandSet(type))
        line = Format("WPR,%u\r", f3);
    else if (IsSecondCommandSet(type))
        line = Format("WXS,%s,%u,%u\r", first.c_str(), f2, f3);
    else if (HoldsSitesBeforeXt(type))
        line = Format("WXS,%s,%u,%u,%u\r", first.c_str(), f2, f3, f4);
    else
        line = Format("WXS,%s,%u,%u,%u,%u,\r", first.c_str(), f2, f3, f4, r.N(w::kWxsField5));
    if (SetLine(line, IsFirstCommandSet(type) ? "WPR" : "WXS", __LINE__, dialog) != 0) return 1;

    for (int group = 0; group < w::kSameGroups; ++group) {
        const BlobField nameSlot = w::kSameGroupName.At(group, w::kGroupStride);
        std::string name = r.Text(nameSlot);
        // A comma separates fields, so one inside the name would shift the codes behind it. It
        // becomes a space: "North,East" is sent and stored as "North East".
        if (name.find(',') != std::string::npos) {
            std::replace(name.begin(), name.end(), ',', ' ');
            r.SetText(nameSlot, name);
        }
        line = Format("SGP,%d,%s", group + 1, name.c_str());
        for (int code = 0; code < w::kCodes; ++code) {
            std::string text = r.Text(w::SameCode(group, code));
            // Six dashes from the read fail this test too and are replaced by the same dashes, so
            // an unused code stays unused.
            if (!OnlyOf(text, 6, "0123456789")) {
                text = "------";
                r.SetText(w::SameCode(group, code), text);
            }
            line += "," + text;
        }
        if (SetLine(line + "\r", "SGP", __LINE__, dialog) != 0) return 1;
    }
    return 0;
}

// ---- Service search and custom search -----------------------------------------------------

int CMemoryLoader::ReadServiceSettings(Blob* node, CTransfer* dialog) {
    namespace s = service_settings_layout;
    const int type = RadioType();
    // For the first command set there is nothing to do, which counts as success. The test stands
    // before the null check, so such a model may be given no node, and one it is given stays
    // untouched.
    if (IsFirstCommandSet(type)) return 0;
    if (node == nullptr) return 1;
    TtivSettingsStatus(dialog, "Search Search Settings");
    PrepareEmpty(*node, s::kKind, s::kSize);
    Record r(*node);
    // Counts the replies stored, not the services asked, so the entries are packed without gaps.
    // If service 3 answers in an unsuitable shape, service 4 goes into entry 2, right after
    // services 1 and 2. kType tells which service an entry holds.
    int entry = 0;
    for (unsigned service = 1; service <= 20; ++service) {
        const int n = Query(Format("SSP,%u\r", service), "SSP", __LINE__, dialog);
        // Only a failed query ends the read. A reply with an unsuitable number of fields passes
        // both branches below and leaves the entry free for the next service.
        if (n < 0) return 1;
        auto at = [&](BlobField field) { return field.At(entry, s::kStride); };
        if (IsSecondCommandSet(type) && n == 6) {
            r.Set(at(s::kType), service);
            r.Set(at(s::kDelay), DecodeNumberOrInf(FieldText(2)));
            r.Set(at(s::kAtt), Flag(FieldValue(3)));
            // The same slot holds a flag for this family and a whole number for the models with
            // sites.
            r.Set(at(s::kHoldTime), Flag(FieldValue(4)));
            r.Set(at(s::kSWS), Flag(FieldValue(5)));
            ++entry;
        } else if ((HoldsSitesBeforeXt(type) && n == 9) || (IsXt(type) && n == 13)) {
            // An XT reply has four fields more than the ones taken here. They are not stored, so
            // their slots keep the zeros from PrepareEmpty.
            r.Set(at(s::kType), service);
            r.Set(at(s::kDelay), DecodeNumberOrInf(FieldText(2)));
            r.Set(at(s::kAtt), Flag(FieldValue(3)));
            r.Set(at(s::kHoldTime), BYTE(FieldValue(4)));
            r.Set(at(s::kSWS), Flag(FieldValue(5)));
            r.Set(at(s::kQuickKey), DecodeKeyDigits(6, 2));
            r.Set(at(s::kStartKey), DecodeKeyDigits(7, 1));
            r.Set(at(s::kRecord), BYTE(FieldValue(8)));
            ++entry;
        }
    }
    return 0;
}

int CMemoryLoader::WriteServiceSettings(Blob* node, CTransfer* dialog) {
    namespace s = service_settings_layout;
    const int type = RadioType();
    if (IsFirstCommandSet(type)) return 0;
    if (!Usable(node, s::kKind, s::kSize)) return 1;
    Record r(*node);
    for (int entry = 0; entry < s::kEntries; ++entry) {
        auto at = [&](BlobField field) { return field.At(entry, s::kStride); };
        const unsigned service = r.N(at(s::kType));
        // Type 0 marks an entry that the read left unused; real services count from 1.
        if (service == 0) continue;
        // Second-set models are sent services 1 to 12 only, so a profile read from a larger model
        // does not offer them the others.
        if (IsSecondCommandSet(type) && service > 12) continue;
        // What remains for XT models is 1 to 9, 11, 12 and 15. A skipped entry stays in the record
        // and is not an error.
        if (IsXt(type) && (service == 10 || service == 13 || service == 14 || service >= 16)) continue;
        if (m_writeOption != 0) r.Set(at(s::kRecord), 255);
        const std::string delay = EncodeNumberOrInf(BYTE(r.N(at(s::kDelay))));
        const unsigned att = r.N(at(s::kAtt)), hold = r.N(at(s::kHoldTime)), sws = r.N(at(s::kSWS));
        const std::string quick = EncodeKeyDigits(BYTE(r.N(at(s::kQuickKey))), 2);
        const std::string start = EncodeKeyDigits(BYTE(r.N(at(s::kStartKey))), 1);
        const unsigned record = r.N(at(s::kRecord)) & 1;
        std::string line;
        // The first five values are common to the three forms; models with sites add keys and the
        // record flag. The last four XT values lie in arrays of their own, one or two bytes per
        // entry, and so are reached without kStride.
        if (IsSecondCommandSet(type))
            line = Format("SSP,%u,%s,%u,%u,%u\r", service, delay.c_str(), att, hold, sws);
        else if (HoldsSitesBeforeXt(type))
            line = Format("SSP,%u,%s,%u,%u,%u,%s,%s,%u\r", service, delay.c_str(), att, hold, sws,
                          quick.c_str(), start.c_str(), record);
        else
            line = Format("SSP,%u,%s,%u,%u,%u,%s,%s,%u,%s,%u,%u,%u\r", service, delay.c_str(), att, hold, sws,
                          quick.c_str(), start.c_str(), record,
                          EncodeNumberOrNone(WORD(r.N(s::kSspField9.At(entry, 2)))).c_str(),
                          r.N(s::kSspField10.At(entry, 1)), r.N(s::kSspField11.At(entry, 1)),
                          r.N(s::kSspField12.At(entry, 2)));
        if (SetLine(line, "SSP", __LINE__, dialog) != 0) return 1;
    }
    return 0;
}

int CMemoryLoader::ReadSearchSettings(Blob* node, CTransfer* dialog) {
    namespace c = search_settings_layout;
    if (node == nullptr) return 1;
    TtivSettingsStatus(dialog, "Custom Search Ranges");
    PrepareEmpty(*node, c::kKind, c::kSize);
    Record r(*node);
    for (int range = 0; range < c::kRanges; ++range) {
        const int n = Query(Format("CSP,%u\r", unsigned(range)), "CSP", __LINE__, dialog);
        // The four accepted counts are the reply shapes of the model families. Each longer one
        // begins with the fields of the shorter ones, so the code below goes by the count and does
        // not ask for the radio type.
        if (n != 9 && n != 14 && n != 17 && n != 21) return 1;
        auto at = [&](BlobField field) { return field.At(range, c::kStride); };
        r.SetText(at(c::kName), FieldText(1));
        // Limits are stored times 100 and the step times ten, with 0 for AUTO, as in the global
        // settings. WriteSearchSettings divides by the same factors.
        r.Set(at(c::kStart), FieldValue(2) * 100);
        r.Set(at(c::kStop), FieldValue(3) * 100);
        r.Set(at(c::kStep), FieldText(4) == "AUTO" ? 0 : FieldValue(4) * 10);
        r.Set(at(c::kMode), DecodeModulation(FieldText(5)));
        r.Set(at(c::kAtt), Flag(FieldValue(6)));
        r.Set(at(c::kDelay), DecodeNumberOrInf(FieldText(7)));
        r.Set(at(c::kDataSkip), Flag(FieldValue(8)));
        if (n >= 14) {
            r.Set(at(c::kHoldTime), BYTE(FieldValue(9)));
            r.Set(at(c::kSWS), Flag(FieldValue(10)));
            r.Set(at(c::kCCOnly), Flag(FieldValue(11)));
            const std::string p25 = FieldText(12);
            // An empty word also gives 2, which is what a model without P25 gets when it leaves
            // the field blank.
            r.Set(at(c::kP25Mode), p25 == "AUTO" ? 0 : p25 == "MAN" ? 1 : 2);
            r.Set(at(c::kP25Threshold), BYTE(FieldValue(13)));
        }
        // Fields 14 to 16 exist from 17 fields on. A reply of 21 has four more, which are not
        // stored.
        if (n >= 17) {
            r.Set(at(c::kQuickKey), DecodeKeyDigits(14, 2));
            r.Set(at(c::kStartKey), DecodeKeyDigits(15, 1));
            r.Set(at(c::kRecord), Flag(FieldValue(16)));
        }
    }
    if (Query("CSG\r", "CSG", __LINE__, dialog) != 2) return 1;
    std::string enabled = FieldText(1);
    // A text that is not ten characters long is replaced by one that enables range 0 alone. The
    // fixed length also makes the indexing below valid, as long as kRanges does not exceed ten.
    if (enabled.size() != 10) enabled = "1000000000";
    for (int range = 0; range < c::kRanges; ++range)
        r.Set(c::kEnabled.At(range, c::kStride), enabled[std::size_t(range)] == '0' ? 0 : 0xFF);
    return 0;
}

// Sends one CSP command per range and collects the enabled flags on the way. They go out together
// in a closing CSG command, which is reached only if the ranges before it were accepted.
int CMemoryLoader::WriteSearchSettings(Blob* node, CTransfer* dialog) {
    namespace c = search_settings_layout;
    if (!Usable(node, c::kKind, c::kSize)) return 1;
    Record r(*node);
    const int type = RadioType();
    std::string enabled;
    for (int range = 0; range < c::kRanges; ++range) {
        auto at = [&](BlobField field) { return field.At(range, c::kStride); };
        const std::string step =
            r.N(at(c::kStep)) == 0 ? std::string("AUTO") : std::to_string(r.N(at(c::kStep)) / 10);
        if (m_writeOption != 0) r.Set(at(c::kRecord), 255);
        std::string line =
            Format("CSP,%u,%s,%u,%u,%s,%s,%u,%s,%u", unsigned(range), r.Text(at(c::kName)).c_str(),
                   r.N(at(c::kStart)) / 100, r.N(at(c::kStop)) / 100, step.c_str(),
                   kModeWords[r.N(at(c::kMode)) % 6], OneOrZero(r.N(at(c::kAtt))),
                   EncodeNumberOrInf(BYTE(r.N(at(c::kDelay)))).c_str(), OneOrZero(r.N(at(c::kDataSkip))));
        // The optional groups of fields are formatted for every model, and the branches below
        // append those that the family takes. A first-set model matches no branch and gets the
        // basic line.
        const std::string hold = Format(",%u,%u,%u", r.N(at(c::kHoldTime)), OneOrZero(r.N(at(c::kSWS))),
                                        OneOrZero(r.N(at(c::kCCOnly))));
        const std::string p25 =
            Format(",%s,%u", kP25Words[r.N(at(c::kP25Mode)) % 3], r.N(at(c::kP25Threshold)));
        const std::string keys =
            Format(",%s,%s,%u", EncodeKeyDigits(BYTE(r.N(at(c::kQuickKey))), 2).c_str(),
                   EncodeKeyDigits(BYTE(r.N(at(c::kStartKey))), 1).c_str(), OneOrZero(r.N(at(c::kRecord))));
        // A model without digital reception still needs the places of P25 mode and threshold, so
        // two empty fields are added in their stead.
        if (IsSecondCommandSet(type) && !IsDigital(type))
            line += hold + ",,";
        else if (IsSecondSetDigital(type))
            line += hold + p25;
        else if (HoldsSitesBeforeXt(type))
            line += hold + p25 + keys;
        else if (IsXt(type))
            line += hold + p25 + keys +
                    Format(",%s,%u,%u,%u", EncodeNumberOrNone(WORD(r.N(c::kCspField17.At(range, 2)))).c_str(),
                           r.N(c::kCspField18.At(range, 1)), r.N(c::kCspField19.At(range, 1)),
                           r.N(c::kCspField20.At(range, 2)));
        if (SetLine(line + "\r", "CSP", __LINE__, dialog) != 0) return 1;
        // Any value other than 0 counts as enabled, so the 0xFF stored by the read goes out as 1.
        enabled += r.N(at(c::kEnabled)) != 0 ? '1' : '0';
    }
    return SetLine("CSG," + enabled + "\r", "CSG", __LINE__, dialog);
}

// ---- Tone-out -----------------------------------------------------------------------------

int CMemoryLoader::ReadToneOutSettings(Blob* node, CTransfer* dialog) {
    namespace t = tone_out_settings_layout;
    // The first command set is answered with success before the node is looked at, as in the
    // service settings.
    if (IsFirstCommandSet(RadioType())) return 0;
    if (node == nullptr) return 1;
    TtivSettingsStatus(dialog, "Tone-Out Settings");
    PrepareEmpty(*node, t::kKind, t::kSize);
    Record r(*node);
    for (int entry = 0; entry < t::kEntries; ++entry) {
        // A reply of another shape is not an error: the fields it lacks read as empty.
        const int n = Query(Format("TON,%u\r", unsigned(entry)), "TON", __LINE__, dialog);
        if (n < 0) return 1;
        auto at = [&](BlobField field) { return field.At(entry, t::kStride); };
        // In a reply of 14 fields the values 9 to 13 are all stored. The longer shapes supply only
        // the two tones, in the same places 9 and 11, and a record flag in field 14; kToneField10,
        // 12 and 13 then stay 0.
        if (n == 14) {
            r.Set(at(t::kToneA), FieldValue(9));
            r.Set(at(t::kToneField10), FieldValue(10));
            r.Set(at(t::kToneB), FieldValue(11));
            r.Set(at(t::kToneField12), FieldValue(12));
            r.Set(at(t::kToneField13), FieldValue(13));
        } else if (n == 15 || n == 20) {
            r.Set(at(t::kToneA), FieldValue(9));
            r.Set(at(t::kToneB), FieldValue(11));
            r.Set(at(t::kRecord), Flag(FieldValue(14)));
        }
        r.SetText(at(t::kName), FieldText(2));
        // The frequency is stored times 100 and divided again by the write, while the tone values
        // are kept just as the scanner sends them.
        r.Set(at(t::kFrequency), FieldValue(3) * 100);
        r.Set(at(t::kMode), DecodeModulation(FieldText(4)));
        r.Set(at(t::kAtt), Flag(FieldValue(5)));
        r.Set(at(t::kDelay), DecodeNumberOrInf(FieldText(6)));
        r.Set(at(t::kAlertTone), BYTE(FieldValue(7)));
        r.Set(at(t::kAlertLevel), BYTE(FieldValue(8)));
    }
    return 0;
}

int CMemoryLoader::WriteToneOutSettings(Blob* node, CTransfer* dialog) {
    namespace t = tone_out_settings_layout;
    const int type = RadioType();
    if (IsFirstCommandSet(type)) return 0;
    if (!Usable(node, t::kKind, t::kSize)) return 1;
    Record r(*node);
    for (int entry = 0; entry < t::kEntries; ++entry) {
        auto at = [&](BlobField field) { return field.At(entry, t::kStride); };
        // The flag is overridden in the node for every model of the second set and above, although
        // the second-set lines do not carry it.
        if (m_writeOption != 0) r.Set(at(t::kRecord), 255);
        std::string line =
            Format("TON,%u,%s,%u,%s,%u,%s,%u,%u,%u", unsigned(entry), r.Text(at(t::kName)).c_str(),
                   r.N(at(t::kFrequency)) / 100, kModeWords[r.N(at(t::kMode)) % 6],
                   OneOrZero(r.N(at(t::kAtt))), EncodeNumberOrInf(BYTE(r.N(at(t::kDelay)))).c_str(),
                   r.N(at(t::kAlertTone)), r.N(at(t::kAlertLevel)), r.N(at(t::kToneA)));
        const unsigned record = OneOrZero(r.N(at(t::kRecord)));
        // Fields 10, 12 and 13 are sent only to digital second-set models; the others get empty
        // places that keep tone B in field 11. The last branch is XT, whose colour and two further
        // values come from arrays with one byte per entry and are not filled by the read.
        if (IsSecondSetDigital(type))
            line += Format(",%u,%u,%u,%u", r.N(at(t::kToneField10)), r.N(at(t::kToneB)),
                           r.N(at(t::kToneField12)), r.N(at(t::kToneField13)));
        else if (IsSecondCommandSet(type) && !IsDigital(type))
            line += Format(",,%u,,", r.N(at(t::kToneB)));
        else if (HoldsSitesBeforeXt(type))
            line += Format(",,%u,,,%u", r.N(at(t::kToneB)), record);
        else
            line += Format(",,%u,,,%u,%s,%u,%u,,", r.N(at(t::kToneB)), record,
                           EncodeColor(BYTE(r.N(t::kToneField15.At(entry, 1)))).c_str(),
                           r.N(t::kToneField16.At(entry, 1)), r.N(t::kToneField17.At(entry, 1)));
        if (SetLine(line + "\r", "TON", __LINE__, dialog) != 0) return 1;
    }
    return 0;
}

bool CMemoryLoader::SettingsNodeWritable(const Blob* node) {
    // What each writer demands of its node; the global record also needs a scanner's marker.
    if (node == nullptr) return false;
    // The node's own kind selects the layout, so within a case it is the size that decides.
    switch (node->m_kind) {
    case global_settings_layout::kKind:
        // The shape is checked before the marker, since && stops there and a record that is too
        // short is not read.
        return Usable(node, global_settings_layout::kKind, global_settings_layout::kSize) &&
               BlobNumber(*node, global_settings_layout::kRecordMarker) == 1;
    case weather_settings_layout::kKind:
        return Usable(node, weather_settings_layout::kKind, weather_settings_layout::kSize);
    case service_settings_layout::kKind:
        return Usable(node, service_settings_layout::kKind, service_settings_layout::kSize);
    case search_settings_layout::kKind:
        return Usable(node, search_settings_layout::kKind, search_settings_layout::kSize);
    case tone_out_settings_layout::kKind:
        return Usable(node, tone_out_settings_layout::kKind, tone_out_settings_layout::kSize);
    default:
        // A node of a kind without a settings writer in this group is refused.
        return false;
    }
}
