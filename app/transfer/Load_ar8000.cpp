// The AOR AR8000 (radio type 18): channels, the 20 search banks with their links, and the
// radio's settings, moved one command line at a time. The search banks and settings live in
// the group's AOR settings blob.
#include "mfc/precompiled.h"

#include "Load_aor.h"

#include "dravik/blob_layouts.h"
#include "win/dialogs.h"

using namespace aor_transfer;

namespace {

// A reply counts as a channel only when all four bits are set: one that parsed to 0x07 lacks bit
// 0x10 and fails the mask test.
constexpr DWORD kChannelBits = 0x17; // frequency, mode, step, attenuator
constexpr int kSearchBanks = 20;

// Bank numbers 0 to 9 give "A" to "J" and 10 to 19 give "a" to "j", so 13 becomes "d". The radio's
// link masks use the same order, bit n for bank n.
char SearchLetter(int n) {
    return char(n < 10 ? 'A' + n : 'a' + n - 10);
}

// Where a procedure ended: the "MC" setting is put back only at some endings.
enum class Ending { kEndStep, kNoEndStep };

// One transfer between a group and the radio, built for a single Upload or Download. Both first
// save the radio's "MC" value and switch it to 1, then move channels, search banks with links, and
// settings as the position's options ask. Lines go out through Line and replies are read from
// Copy(), one shared record, so a reply's fields have to be taken before the next line is sent.
// EndStep puts "MC" back.
class Ar8000Transfer {
public:
    // Dereferences `position` and the loader's radio, so neither may be null; the CMemoryLoader
    // entry points at the end check this before building the object.
    Ar8000Transfer(CMemoryLoader& loader, Group* group, TransferPosition* position, CTransfer* dialog)
        : loader_(loader), group_(group), p_(*position), dialog_(dialog), radio_(*loader.m_radio) {}

    // Radio to group. A phase that answers kNoEndStep makes this return at once, without EndStep.
    void Upload();
    // Group to radio. Unlike Upload, its exits all pass through EndStep.
    void Download();

private:
    // `line` is the caller's source line for the error report, not part of the command.
    Sent Line(const std::string& text, int line) { return Send(loader_, text, line, dialog_); }
    const device& Copy() const { return loader_.DeviceCopy(); }
    // The position counts banks from the radio's firstBank, so the difference is the bank's index
    // within this radio.
    char BankLetter() const { return radio_.BankLetter(int(p_.bank) - int(radio_.firstBank)); }
    // Bank letter and a two-digit channel: channel 7 of bank "A" is "A07".
    std::string ChannelAddress() const { return Format("%c%02u", BankLetter(), unsigned(p_.channel)); }
    // Hands the current device copy to the link's status callback, which may be unset.
    void Refresh() {
        if (loader_.m_link.deviceStatus) loader_.m_link.deviceStatus(&loader_.DeviceCopy());
    }
    // Without a dialog there is no Stop button, so this is false for the whole transfer.
    bool Cancelled() const { return dialog_ != nullptr && dialog_->m_cancel != 0; }

    Ending UploadChannels();
    Ending UploadSearchBanks(Blob& blob);
    void UploadLinks(Blob& blob);
    Ending UploadSettings(Blob& blob);
    // The download's phases answer false when the transfer goes to its end step.
    bool DownloadChannels();
    bool DownloadChannel(Chan& channel);
    bool DownloadSearchBanks(Blob& blob);
    bool DownloadLinks(const char* command, DWORD wanted, DWORD forcedBanks, int field);
    void DownloadSettings(Blob& blob);
    bool SendAll(const std::vector<std::string>& lines);
    void EndStep(int attempts);

    CMemoryLoader& loader_;
    Group* group_;
    // A reference to the caller's position: the advances and storedCount made here are visible to
    // the caller afterwards.
    TransferPosition& p_;
    CTransfer* dialog_;
    Radio& radio_;
    // Set once mc_ holds the radio's own value. Until then EndStep has nothing to put back, and
    // UploadSettings stores the "MC" it reads.
    bool mcSaved_ = false;
    BYTE mc_ = 0;
};

// ---- Upload ------------------------------------------------------------------------------------

void Ar8000Transfer::Upload() {
    Refresh();
    // Reading "MC" and setting "MC1" form one attempt: if either line fails, both are repeated, up
    // to 10 tries.
    for (CMemoryLoader::QuietTries tries(loader_, dialog_, 10); !mcSaved_ && tries.Again(__LINE__);) {
        const Sent read = Line("MC\r", __LINE__);
        if (read == Sent::kCancelled) return EndStep(100);
        if (read != Sent::kAnswered) continue;
        mc_ = FieldByte(Copy(), AR8000_FIELD_VALUE);
        const Sent set = Line("MC1\r", __LINE__);
        if (set == Sent::kCancelled) {
            // Stop came while "MC1" was under way, and the radio may already have taken it.
            // Marking the value as saved lets EndStep call RestoreMc.
            mcSaved_ = true;
            return EndStep(100);
        }
        mcSaved_ = set == Sent::kAnswered;
    }
    // kEndStep from the channels does not end the upload here; it goes on to the option checks
    // below. Only kNoEndStep leaves.
    if (p_.showMap != 0 && UploadChannels() == Ending::kNoEndStep) return;
    if (p_.familyOption1 == 0 && p_.familyOption2 == 0) return EndStep(100);
    Blob* blob = scan_fetch_blob(group_, ar8000_layout::kKind, 255, ar8000_layout::kSize);
    // The phases below write at fixed offsets inside kSize, so a missing or shorter blob must end
    // the upload here.
    if (blob == nullptr || blob->Size() < ar8000_layout::kSize) return EndStep(100);
    Show(dialog_, IDC_TRANSFER_FREQUENCY_LABEL, "Stop:");
    Show(dialog_, IDC_TRANSFER_STATUS, "");
    if (p_.familyOption1 != 0) {
        if (UploadSearchBanks(*blob) == Ending::kNoEndStep) return;
        // UploadSearchBanks answers kEndStep both when it is finished and when Stop was pressed,
        // so Stop has to be asked for separately.
        if (Cancelled()) return EndStep(100);
        UploadLinks(*blob);
    }
    if (p_.familyOption2 != 0 && !Cancelled() && UploadSettings(*blob) == Ending::kNoEndStep) return;
    EndStep(100);
}

// Walks the position from channel to channel until ChannelAtPosition has none or AdvancePosition
// answers 255. Stop, or a channel that gives no good reply in 200 tries, ends it with kNoEndStep.
Ending Ar8000Transfer::UploadChannels() {
    for (;;) {
        Chan* channel = loader_.ChannelAtPosition(group_, &p_);
        if (channel == nullptr) return Ending::kEndStep;
        bool good = false;
        for (CMemoryLoader::QuietTries tries(loader_, dialog_, 200); !good && tries.Again(__LINE__);) {
            const Sent sent = Line("MR" + ChannelAddress() + "\r", __LINE__);
            if (sent == Sent::kCancelled) return Ending::kNoEndStep;
            if (sent == Sent::kFailed) continue;
            // The reply must carry the four channel fields and also name the channel asked for;
            // otherwise a reply belonging to another channel would be stored under this one. A
            // mismatch waits 300 and asks again.
            good = (ParsedFields(Copy()) & kChannelBits) == kChannelBits &&
                   Copy().current_vfo.channel_number == p_.channelIndex;
            if (!good) loader_.Pause(300);
        }
        if (!good) return Ending::kNoEndStep;
        // Has to come before SetParm and the name, or it would act on the values just stored.
        channel->reset();
        channel->SetParm(&Copy().current_vfo);
        channel->parm.channel_number = p_.channelIndex;
        // For a name of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
        // erase below empties the whole string.
        channel->m_name = FieldText(Copy(), AR8000_FIELD_TEXT, 7);
        // The radio pads its texts with blanks; the group keeps the name without them.
        channel->m_name.erase(channel->m_name.find_last_not_of(' ') + 1);
        // Frequency 0 marks an empty channel: it is stored locked out (255) and without a name,
        // whatever the reply said about either. A used channel takes 255 or 0 from the protect
        // flag, and Download turns 255 back into "MP1".
        if (channel->parm.frequency != 0) {
            channel->m_lockout = FieldByte(Copy(), AR8000_FIELD_PROTECT) != 0 ? 255 : 0;
        } else {
            channel->m_lockout = 255;
            channel->m_name.clear();
        }
        Show(dialog_, IDC_TRANSFER_BANK, std::string(1, BankLetter()));
        Show(dialog_, IDC_TRANSFER_CHANNEL, Format("%02u", unsigned(p_.channel)));
        Show(dialog_, IDC_TRANSFER_STATUS,
             std::string(channel->parm.info_text, strnlen(channel->parm.info_text, 16)));
        Show(dialog_, IDC_TRANSFER_FREQUENCY,
             ChannelFrequencyText(radio_, channel->parm.frequency, loader_.m_hfInMHz));
        ++p_.storedCount;
        if (loader_.AdvancePosition(&p_) == 255) return Ending::kEndStep;
    }
}

// Reads the 20 banks in order into their blob slots. Stop gives kEndStep, while a bank that gives
// no matching reply in 100 tries gives kNoEndStep.
Ending Ar8000Transfer::UploadSearchBanks(Blob& blob) {
    for (int n = 0; n < kSearchBanks; ++n) {
        bool good = false;
        for (CMemoryLoader::QuietTries tries(loader_, dialog_, 100); !good && tries.Again(__LINE__);) {
            const Sent sent = Line(Format("SR%c\r", SearchLetter(n)), __LINE__);
            if (sent == Sent::kCancelled) return Ending::kEndStep;
            if (sent == Sent::kFailed) continue;
            // The reply names its bank; one for a different bank is not accepted, as its limits
            // would land in the wrong slot.
            good = FieldByte(Copy(), AR8000_FIELD_BANK_INDEX) == n;
            if (!good) loader_.Pause(300);
        }
        if (!good) return Ending::kNoEndStep;
        // Clears the slot first, so a bank without both limits keeps a lower limit of 0, which
        // DownloadSearchBanks takes as empty and skips.
        std::memset(blob.Data() + n * ar8000_layout::kBankStride, 0, ar8000_layout::kBankStride);
        const DWORD lower = FieldDword(Copy(), AR8000_FIELD_SEARCH_LOWER);
        const DWORD upper = FieldDword(Copy(), AR8000_FIELD_SEARCH_UPPER);
        if (lower != 0 && upper != 0) {
            const scan_vfo_record& vfo = Copy().current_vfo;
            SetBlobNumber(blob, ar8000_layout::kLower.At(n, ar8000_layout::kBankStride), lower);
            SetBlobNumber(blob, ar8000_layout::kUpper.At(n, ar8000_layout::kBankStride), upper);
            SetBlobNumber(blob, ar8000_layout::kStep.At(n, ar8000_layout::kBankStride), vfo.step);
            // The radio reports a search bank's auto mode as the VFO's "AU".
            SetBlobNumber(blob, ar8000_layout::kAutoMode.At(n, ar8000_layout::kBankStride),
                          FieldByte(Copy(), AR8000_FIELD_VFO_AUTO));
            // The slot holds the MD digit as a number, not the modulation code: code 0 is stored
            // as 1 and code 2 as 0. DownloadSearchBanks sends this number as it stands, without
            // the table.
            SetBlobNumber(blob, ar8000_layout::kMode.At(n, ar8000_layout::kBankStride),
                          DWORD(Ar8000ModeDigit(vfo.modulation) - '0'));
            SetBlobNumber(blob, ar8000_layout::kAttenuator.At(n, ar8000_layout::kBankStride),
                          vfo.attenuation);
            SetBlobNumber(blob, ar8000_layout::kStepPlus.At(n, ar8000_layout::kBankStride),
                          FieldByte(Copy(), AR8000_FIELD_VFO_STEP_PLUS));
            WriteSlotText(blob, ar8000_layout::kText.At(n, ar8000_layout::kBankStride),
                          FieldText(Copy(), AR8000_FIELD_TEXT, 7));
        }
        Show(dialog_, IDC_TRANSFER_BANK, std::string(1, SearchLetter(n)));
        Show(dialog_, IDC_TRANSFER_CHANNEL, radio_.FormatFreq(lower, loader_.m_hfInMHz));
        Show(dialog_, IDC_TRANSFER_FREQUENCY, radio_.FormatFreq(upper, loader_.m_hfInMHz));
    }
    return Ending::kEndStep;
}

// Has no result: after Stop or 100 failed tries the link flags stay as they were, and the caller
// goes on to its own Stop check.
void Ar8000Transfer::UploadLinks(Blob& blob) {
    Show(dialog_, IDC_TRANSFER_CHANNEL, "");
    Show(dialog_, IDC_TRANSFER_BANK, "");
    Show(dialog_, IDC_TRANSFER_STATUS, "Bank Links");
    for (CMemoryLoader::QuietTries tries(loader_, dialog_, 100); tries.Again(__LINE__);) {
        const Sent sent = Line("BS\r", __LINE__);
        if (sent == Sent::kCancelled) return;
        if (sent != Sent::kAnswered) continue;
        // Bit n is bank n and becomes a flag of 255 or 0 in that bank's slot: a mask of 0x401
        // links "A" (bit 0) and "a" (bit 10).
        const DWORD mask = FieldDword(Copy(), AR8000_FIELD_LINK_MASK);
        for (int n = 0; n < kSearchBanks; ++n)
            SetBlobNumber(blob, ar8000_layout::kLink.At(n, ar8000_layout::kBankStride),
                          (mask >> n) & 1 ? 255 : 0);
        return;
    }
}

// Reads the settings in two rounds. A failed line restarts its round from the first command, so
// values already stored are simply written again. Running out of tries in the first round gives
// kNoEndStep; in the second it still gives kEndStep.
Ending Ar8000Transfer::UploadSettings(Blob& blob) {
    Show(dialog_, IDC_TRANSFER_BANK, "");
    Show(dialog_, IDC_TRANSFER_BANK_LABEL, "");
    Show(dialog_, IDC_TRANSFER_CHANNEL, "");
    Show(dialog_, IDC_TRANSFER_FREQUENCY_LABEL, "");
    struct Read {
        const char* status; // shown before the command, when set
        const char* command;
        BlobField field;
    };
    // These commands all answer with one byte in AR8000_FIELD_VALUE, which is why one loop can
    // serve them. An entry without a status leaves the previous text showing.
    static const Read first[] = {
        {"Bank Settings", "BQ\r", ar8000_layout::kBQ}, {"Power Settings", "PA\r", ar8000_layout::kPA},
        {nullptr, "PI\r", ar8000_layout::kPI},         {"Search Settings", "SA\r", ar8000_layout::kSA},
        {nullptr, "SB\r", ar8000_layout::kSB},         {nullptr, "SD\r", ar8000_layout::kSD},
        {nullptr, "SP\r", ar8000_layout::kSP},         {nullptr, "TI\r", ar8000_layout::kTI},
    };
    bool done = false;
    for (CMemoryLoader::QuietTries tries(loader_, dialog_, 100); !done && tries.Again(__LINE__);) {
        Show(dialog_, IDC_TRANSFER_STATUS, "Bank Settings");
        Sent sent = Line("BM\r", __LINE__);
        if (sent == Sent::kCancelled) return Ending::kEndStep;
        if (sent == Sent::kFailed) continue;
        // Stored as one whole mask, while the "BS" links below are split into a flag per bank.
        // Both replies use the same field, so this one must be taken before "BS" goes out.
        SetBlobNumber(blob, ar8000_layout::kLinkMask, FieldDword(Copy(), AR8000_FIELD_LINK_MASK));
        sent = Line("BS\r", __LINE__);
        if (sent == Sent::kCancelled) return Ending::kEndStep;
        if (sent == Sent::kFailed) continue;
        const DWORD mask = FieldDword(Copy(), AR8000_FIELD_LINK_MASK);
        for (int n = 0; n < kSearchBanks; ++n)
            SetBlobNumber(blob, ar8000_layout::kLink.At(n, ar8000_layout::kBankStride),
                          (mask >> n) & 1 ? 255 : 0);
        bool failed = false;
        for (const Read& read : first) {
            if (read.status != nullptr) Show(dialog_, IDC_TRANSFER_STATUS, read.status);
            sent = Line(read.command, __LINE__);
            if (sent == Sent::kCancelled) return Ending::kEndStep;
            // The assignment inside the condition is intended: `failed` carries the result out of
            // the inner loop, where a `continue` could not reach the retry loop.
            if ((failed = sent == Sent::kFailed)) break;
            SetBlobNumber(blob, read.field, FieldByte(Copy(), AR8000_FIELD_VALUE));
        }
        if (failed) continue;
        sent = Line("SN\r", __LINE__);
        if (sent == Sent::kCancelled) return Ending::kEndStep;
        if (sent == Sent::kFailed) continue;
        // The name is a fixed field of 4 characters, filled with blanks and without a closing NUL.
        WriteUnterminatedText(blob, ar8000_layout::kSN, FieldText(Copy(), AR8000_FIELD_NAME, 4), ' ');
        done = true;
    }
    if (!done) return Ending::kNoEndStep;

    static const Read scan[] = {
        {nullptr, "ML\r", ar8000_layout::kML}, {nullptr, "MC\r", ar8000_layout::kMC},
        {nullptr, "XA\r", ar8000_layout::kXA}, {nullptr, "XB\r", ar8000_layout::kXB},
        {nullptr, "XD\r", ar8000_layout::kXD}, {nullptr, "XM\r", ar8000_layout::kXM},
        {nullptr, "XO\r", ar8000_layout::kXO}, {nullptr, "XP\r", ar8000_layout::kXP},
    };
    for (CMemoryLoader::QuietTries tries(loader_, dialog_, 100); tries.Again(__LINE__);) {
        Show(dialog_, IDC_TRANSFER_STATUS, "Scan Settings");
        bool failed = false;
        // Same scheme as the first table, with one exception for "MC" below. Without mcSaved_
        // there is no saved value, and the one just read is stored.
        for (const Read& read : scan) {
            const Sent sent = Line(read.command, __LINE__);
            if (sent == Sent::kCancelled) return Ending::kEndStep;
            if ((failed = sent == Sent::kFailed)) break;
            BYTE value = FieldByte(Copy(), AR8000_FIELD_VALUE);
            // The radio shows the transfer's own "MC1" now; the group keeps the operator's.
            if (read.field.offset == ar8000_layout::kMC.offset && mcSaved_) value = mc_;
            SetBlobNumber(blob, read.field, value);
        }
        if (!failed) break;
    }
    return Ending::kEndStep;
}

// ---- Download ----------------------------------------------------------------------------------

void Ar8000Transfer::Download() {
    Refresh();
    // Only the reading is repeated here; "MC1" goes out once, after the loop.
    for (CMemoryLoader::QuietTries tries(loader_, dialog_, 100); !mcSaved_ && tries.Again(__LINE__);) {
        const Sent read = Line("MC\r", __LINE__);
        if (read == Sent::kCancelled) return EndStep(100);
        if (read != Sent::kAnswered) continue;
        mc_ = FieldByte(Copy(), AR8000_FIELD_VALUE);
        // Set before "MC1" is sent, so that each exit from here on, Stop included, goes to EndStep
        // with a value to put back.
        mcSaved_ = true;
    }
    // Only Stop ends the download here; a failed line does not.
    if (Line("MC1\r", __LINE__) == Sent::kCancelled) return EndStep(100);
    if (p_.showMap != 0 && !DownloadChannels()) return EndStep(100);
    if (Cancelled() || (p_.familyOption1 == 0 && p_.familyOption2 == 0)) return EndStep(100);
    // A download reads the group's settings; it does not make an empty set for them.
    Blob* blob = scan_fetch_blob(group_, ar8000_layout::kKind, 0, 0);
    if (blob == nullptr || blob->Size() < ar8000_layout::kSize) return EndStep(100);
    Show(dialog_, IDC_TRANSFER_FREQUENCY_LABEL, "Stop:");
    Show(dialog_, IDC_TRANSFER_STATUS, "");
    if (p_.familyOption1 != 0) {
        if (!DownloadSearchBanks(*blob) || Cancelled()) return EndStep(100);
        Show(dialog_, IDC_TRANSFER_CHANNEL, "");
        Show(dialog_, IDC_TRANSFER_BANK, "");
        Show(dialog_, IDC_TRANSFER_STATUS, "Bank Links");
        // Turns the flags into two masks. For bank "D" (n = 3), a flag of 255 sets bit 0x8 in
        // `wanted`. A flag of 7 sets it in `forced` only, so DownloadLinks sends "BSD-" even if
        // the radio already shows the bank unlinked.
        DWORD wanted = 0, forced = 0;
        for (int n = 0; n < kSearchBanks; ++n) {
            const DWORD flag = BlobNumber(*blob, ar8000_layout::kLink.At(n, ar8000_layout::kBankStride));
            // Any flag but 0 and 255 is wrong on the radio whichever way it stands.
            if (flag == 255) wanted |= DWORD(1) << n;
            if (flag != 0 && flag != 255) forced |= DWORD(1) << n;
        }
        if (!DownloadLinks("BS", wanted, forced, AR8000_FIELD_LINK_MASK)) return EndStep(100);
    }
    if (p_.familyOption2 != 0 && !Cancelled()) DownloadSettings(*blob);
    EndStep(100);
}

// Shows and sends one channel after another. True means the end of the range was reached, false
// means Stop.
bool Ar8000Transfer::DownloadChannels() {
    for (;;) {
        Chan* channel = loader_.ChannelAtPosition(group_, &p_);
        if (channel == nullptr) return true;
        if (Cancelled()) return false;
        Show(dialog_, IDC_TRANSFER_BANK, std::string(1, BankLetter()));
        Show(dialog_, IDC_TRANSFER_CHANNEL, Format("%02u", unsigned(p_.channel)));
        Show(dialog_, IDC_TRANSFER_STATUS, channel->m_name);
        Show(dialog_, IDC_TRANSFER_FREQUENCY,
             ChannelFrequencyText(radio_, channel->parm.frequency, loader_.m_hfInMHz));
        for (CMemoryLoader::QuietTries tries(loader_, dialog_, 100); tries.Again(__LINE__);) {
            // DownloadChannel answers false for Stop, a failed line and a mismatch alike, so Stop
            // is told apart here; the other cases repeat the whole channel.
            if (DownloadChannel(*channel)) break;
            if (Cancelled()) return false;
        }
        ++p_.storedCount;
        if (loader_.AdvancePosition(&p_) == 255) return true;
    }
}

// One attempt at one channel: true when the radio holds what the group does.
bool Ar8000Transfer::DownloadChannel(Chan& channel) {
    const std::string address = ChannelAddress();
    // Reads the channel before writing, which lets an already empty one be left alone. It also has
    // to precede "MQ", which carries no address of its own.
    if (Line("MR" + address + " \r", __LINE__) != Sent::kAnswered) return false;
    if ((ParsedFields(Copy()) & kChannelBits) != kChannelBits) return false;
    // A reference into the group, not a copy: the rounding and clearing below change the group's
    // channel as well.
    scan_vfo_record& wanted = channel.parm;
    // Empty on both sides: nothing needs to be sent.
    if (wanted.frequency == 0 && Copy().current_vfo.frequency == 0) return true;
    if (wanted.frequency == 0) {
        wanted.modulation = 0;
        wanted.attenuation = 0;
        if (Line("MQ\r", __LINE__) != Sent::kAnswered) return false;
    } else {
        // Must precede both the command and the final comparison, so that the read-back is
        // compared with what was sent. A frequency of 145012530 becomes 145012550, and a step of
        // 12520 becomes 12500. The 500 kHz limit also keeps the step within the six digits of
        // "ST".
        PutOnChannelRaster(wanted);
        const bool plus = wanted.agc != 0; // the step-plus flag
        const std::string line =
            Format("MX%s RF%010u ST%06u%s MD%c AT%c TM", address.c_str(), unsigned(wanted.frequency),
                   unsigned(wanted.step), plus ? "+" : "", Ar8000ModeDigit(wanted.modulation),
                   wanted.attenuation != 0 ? '1' : '0') +
            FixedText(channel.m_name, 7) + " \r";
        if (Line(line, __LINE__) != Sent::kAnswered) return false;
        // "MP" has no address and so relies on the "MX" just sent. Only a lockout of exactly 255
        // protects the channel.
        if (Line(Format("MP%c \r", channel.m_lockout == 255 ? '1' : '0'), __LINE__) != Sent::kAnswered)
            return false;
    }
    // Reads the channel back: an answered write alone does not count as success.
    if (Line("MR" + address + "\r", __LINE__) != Sent::kAnswered) return false;
    if ((ParsedFields(Copy()) & kChannelBits) != kChannelBits) return false;
    const scan_vfo_record& radio = Copy().current_vfo;
    // A cleared channel answers "---", which carries no step.
    if (wanted.frequency == 0) return radio.frequency == 0;
    // Modes are compared by digit because several codes share one: codes 0 and 6 both go out as
    // "MD1", so comparing the codes could reject a correct channel for ever. Name, step-plus and
    // protect are not part of the comparison.
    return radio.frequency == wanted.frequency && radio.step == wanted.step &&
           Ar8000ModeDigit(radio.modulation) == Ar8000ModeDigit(wanted.modulation) &&
           (radio.attenuation != 0) == (wanted.attenuation != 0);
}

// Sends the banks that have a lower limit and reads each one back. Skipped banks do not count as
// failures; false means Stop or a bank that was not confirmed in 99 tries.
bool Ar8000Transfer::DownloadSearchBanks(Blob& blob) {
    for (int n = 0; n < kSearchBanks; ++n) {
        const char letter = SearchLetter(n);
        const BlobField lowerField = ar8000_layout::kLower.At(n, ar8000_layout::kBankStride);
        const BlobField upperField = ar8000_layout::kUpper.At(n, ar8000_layout::kBankStride);
        const BlobField stepField = ar8000_layout::kStep.At(n, ar8000_layout::kBankStride);
        DWORD lower = BlobNumber(blob, lowerField);
        DWORD upper = BlobNumber(blob, upperField);
        DWORD step = BlobNumber(blob, stepField);
        Show(dialog_, IDC_TRANSFER_BANK, std::string(1, letter));
        Show(dialog_, IDC_TRANSFER_CHANNEL, radio_.FormatFreq(lower, loader_.m_hfInMHz));
        Show(dialog_, IDC_TRANSFER_FREQUENCY, radio_.FormatFreq(upper, loader_.m_hfInMHz));
        if (lower == 0) continue;
        // Both limits must lie from 100 kHz up to, but not including, 1.9 GHz, with the lower one
        // below the upper. A step outside 50 Hz to 500 kHz skips the bank, whereas a channel's
        // step would be replaced by 25 kHz.
        if (lower < 100000 || upper < 100000 || lower >= 1900000000u || upper >= 1900000000u || step < 50 ||
            step > 500000 || lower >= upper) {
            MessageBeep(MB_ICONINFORMATION);
            // The box is modal: the transfer waits here until it is closed, then goes on with the
            // next bank.
            MessageBoxA(loader_.m_parent ? loader_.m_parent->GetSafeHwnd() : 0,
                        "The start, stop or step frequencies are out of range for this radio.",
                        Format("Search Bank %c Skipped", letter).c_str(), MB_OK | MB_ICONERROR);
            continue;
        }
        lower = Round50(lower);
        upper = Round50(upper);
        step = Round50(step);
        // The rounded values go back into the blob, so the group holds what the radio is sent; the
        // same values are compared with the reply below.
        SetBlobNumber(blob, lowerField, lower);
        SetBlobNumber(blob, upperField, upper);
        SetBlobNumber(blob, stepField, step);
        const bool plus = BlobNumber(blob, ar8000_layout::kStepPlus.At(n, ar8000_layout::kBankStride)) != 0;
        const bool autoMode =
            BlobNumber(blob, ar8000_layout::kAutoMode.At(n, ar8000_layout::kBankStride)) != 0;
        // Keeps the mode to the single digit that "MD" takes.
        const unsigned mode = BlobNumber(blob, ar8000_layout::kMode.At(n, ar8000_layout::kBankStride)) % 10;
        const bool attenuator =
            BlobNumber(blob, ar8000_layout::kAttenuator.At(n, ar8000_layout::kBankStride)) != 0;
        // Bank "A" from 88 to 108 MHz in 50 kHz steps, mode 1 and no flags, starts "SEA
        // SL0088000000 SU0108000000 ST050000 AU0 MD1 AT0 TT", followed by seven text characters.
        const std::string line =
            Format("SE%c SL%010u SU%010u ST%06u%s AU%c MD%u AT%c TT", letter, unsigned(lower),
                   unsigned(upper), unsigned(step), plus ? "+" : "", autoMode ? '1' : '0', mode,
                   attenuator ? '1' : '0') +
            FixedText(ReadSlotText(blob, ar8000_layout::kText.At(n, ar8000_layout::kBankStride)), 7) + " \r";
        bool done = false;
        for (CMemoryLoader::QuietTries tries(loader_, dialog_, 99); !done && tries.Again(__LINE__);) {
            Sent sent = Line(line, __LINE__);
            if (sent == Sent::kCancelled) return false;
            if (sent == Sent::kFailed) continue;
            sent = Line(Format("SR%c\r", letter), __LINE__);
            if (sent == Sent::kCancelled) return false;
            // The bank is done when the reply names it and shows both limits as sent. Step, mode,
            // flags and text are not compared.
            done = sent == Sent::kAnswered && FieldDword(Copy(), AR8000_FIELD_SEARCH_LOWER) == lower &&
                   FieldDword(Copy(), AR8000_FIELD_SEARCH_UPPER) == upper &&
                   FieldByte(Copy(), AR8000_FIELD_BANK_INDEX) == n;
        }
        if (!done) return false;
    }
    return true;
}

// Sets the radio's links ("BS" search banks, "BM" memory banks) to `wanted`: bit n links bank
// n; bit n of `forcedBanks` marks a bank to be sent whatever the radio shows. Each half ("A"-"J", then
// "a"-"j") is read, then corrected bank by bank; a failure reads the half again.
bool Ar8000Transfer::DownloadLinks(const char* command, DWORD wanted, DWORD forcedBanks, int field) {
    // Half 0 covers bits 0 to 9 and half 1 bits 10 to 19. The second starts only after the first
    // has gone through.
    for (int half = 0; half < 2; ++half) {
        bool done = false;
        for (CMemoryLoader::QuietTries tries(loader_, dialog_, 100); !done && tries.Again(__LINE__);) {
            Sent sent = Line(std::string(command) + "\r", __LINE__);
            if (sent == Sent::kCancelled) return false;
            if (sent == Sent::kFailed) continue;
            // A copy, since the replies to the corrections below overwrite the field. It is read
            // afresh on each try, so unforced banks the radio already shows as wanted are not sent
            // again.
            const DWORD radio = FieldDword(Copy(), field);
            bool failed = false;
            for (int n = half * 10; n < half * 10 + 10 && !failed; ++n) {
                const bool want = (wanted >> n) & 1;
                const bool forced = (forcedBanks >> n) & 1;
                const bool linked = ((radio >> n) & 1u) != 0;
                // With `wanted` 0x5 and the radio at 0x6, "BS" sends "BSA" to link the first bank
                // and "BSB-" to unlink the second; the third already agrees and is passed over.
                if (!forced && want == linked) continue;
                sent = Line(Format("%s%c%s\r", command, SearchLetter(n), want ? "" : "-"), __LINE__);
                if (sent == Sent::kCancelled) return false;
                failed = sent == Sent::kFailed;
            }
            done = !failed;
        }
        if (!done) return false;
    }
    return true;
}

// Stops at the first line that is not answered, because of a failure or Stop; the caller tells the
// two apart with Cancelled().
bool Ar8000Transfer::SendAll(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        if (Line(line, __LINE__) != Sent::kAnswered) return false;
    return true;
}

// Sends the memory bank links, then three groups of settings. It has no result: after a failure or
// Stop it returns, and Download goes on to EndStep.
void Ar8000Transfer::DownloadSettings(Blob& blob) {
    Show(dialog_, IDC_TRANSFER_BANK, "");
    Show(dialog_, IDC_TRANSFER_BANK_LABEL, "");
    Show(dialog_, IDC_TRANSFER_CHANNEL, "");
    Show(dialog_, IDC_TRANSFER_FREQUENCY_LABEL, "");
    Show(dialog_, IDC_TRANSFER_STATUS, "Bank Settings");
    // Keeps the low 20 bits, one for each of the 20 banks DownloadLinks walks. The setting is a
    // plain mask, so no bank needs forcing.
    const DWORD mask = BlobNumber(blob, ar8000_layout::kLinkMask) & 0xFFFFF;
    if (!DownloadLinks("BM", mask, 0, AR8000_FIELD_LINK_MASK) || Cancelled()) return;
    auto value = [&](BlobField field) { return unsigned(BlobNumber(blob, field)); };
    auto flag = [&](BlobField field) { return value(field) != 0 ? '1' : '0'; };
    // Units and tenths of a value counted in tenths: 37 becomes "3.7". The modulo keeps a single
    // digit before the point.
    auto tenths = [&](BlobField field) { return Format("%u.%u", value(field) / 10 % 10, value(field) % 10); };
    // 0 is sent as "XMF", and the values from 1 are shifted down by one: 1 gives "XM0" and 6 gives
    // "XM5".
    const unsigned xm = value(ar8000_layout::kXM);
    const std::string sn(FixedText(ReadSlotText(blob, ar8000_layout::kSN), 4));
    struct Group {
        const char* status;
        std::vector<std::string> lines;
    };
    // The lines are built in full before the first is sent, so a repeated group sends identical
    // text. The masks and modulos keep the numbers to their fixed digit count, whatever the blob
    // holds.
    const Group groups[] = {
        {"Search Settings.",
         {Format("BQ%c\r", flag(ar8000_layout::kBQ)), Format("SA%c\r", flag(ar8000_layout::kSA)),
          Format("SB%u\r", value(ar8000_layout::kSB) & 7), "SD" + tenths(ar8000_layout::kSD) + "\r",
          Format("SP%02u\r", value(ar8000_layout::kSP) % 100)}},
        {"Power Settings.",
         {Format("PA%02u\r", value(ar8000_layout::kPA) % 100),
          Format("PI%u\r", value(ar8000_layout::kPI) % 10)}},
        {"Scan Settings",
         {Format("ML%c\r", flag(ar8000_layout::kML)), Format("MC%u\r", value(ar8000_layout::kMC) % 3),
          Format("XA%c\r", flag(ar8000_layout::kXA)), Format("XB%u\r", value(ar8000_layout::kXB) & 7),
          "XD" + tenths(ar8000_layout::kXD) + "\r",
          xm == 0 ? std::string("XMF\r") : Format("XM%u\r", (xm - 1) % 6),
          Format("XP%02u\r", value(ar8000_layout::kXP) % 100), Format("XO%c\r", flag(ar8000_layout::kXO)),
          Format("TI%02u\r", value(ar8000_layout::kTI) % 100), "SN" + sn + "\r"}},
    };
    for (const Group& group : groups) {
        Show(dialog_, IDC_TRANSFER_STATUS, group.status);
        bool done = false;
        // A group is repeated from its first line when one of its lines fails. Cancelled() is
        // tested first, so Stop ends the tries.
        for (CMemoryLoader::QuietTries tries(loader_, dialog_, 100);
             !done && !Cancelled() && tries.Again(__LINE__);)
            done = SendAll(group.lines);
        // The groups after one that did not go through are not sent.
        if (!done) return;
    }
}

// The end step: the radio's own "MC" back, nothing left pending.
void Ar8000Transfer::EndStep(int attempts) {
    // Without a saved value, sending "MC" would put a setting on the radio that was never read
    // from it.
    if (mcSaved_) RestoreMc(loader_, mc_, attempts, __LINE__, dialog_);
    // The end leaves nothing pending that could prefix a later command.
    loader_.m_pending.clear();
}

} // namespace

void CMemoryLoader::UploadAR8000(Group* group, TransferPosition* position, CTransfer* dialog) {
    if (group == nullptr || position == nullptr || m_radio == nullptr) return;
    Ar8000Transfer(*this, group, position, dialog).Upload();
    // Needed here too, because an upload that ends with kNoEndStep returns without the clearing in
    // EndStep.
    m_pending.clear();
}

// Does nothing without a group, position or radio, as the transfer object uses all three
// unchecked.
void CMemoryLoader::DownloadAR8000(Group* group, TransferPosition* position, CTransfer* dialog) {
    if (group == nullptr || position == nullptr || m_radio == nullptr) return;
    Ar8000Transfer(*this, group, position, dialog).Download();
    m_pending.clear();
}
