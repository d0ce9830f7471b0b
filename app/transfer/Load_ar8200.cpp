// The AOR AR8200 family (radio types 36, 47, 50, 82, 83, 131): channels with bank names, the
// 40 search banks, the scan and search groups with the VFO search, and the radio's settings.
// The search banks, groups and settings live in the group's AOR settings blob.
#include "mfc/precompiled.h"

#include "Load_aor.h"

#include "dravik/blob_layouts.h"
#include "engine/scan_api.h"
#include "win/dialogs.h"

using namespace aor_transfer;

namespace {

constexpr DWORD kAr8200ChannelBits = 0x1F; // frequency, mode, step, auto mode, attenuator
constexpr int kNoGlobalSettings = 18;

// Maps a search bank index to the letter the radio uses. 0 to 19 give 'A' to 'T' and 20 to 39 give
// 'a' to 't', so index 25 becomes 'f'. The letters are case-sensitive: "SRA" and "SRa" name
// different banks.
char Ar8200SearchLetter(int n) {
    return char(n < 20 ? 'A' + n : 'a' + n - 20);
}

// Turns a field described relative to one group record into its position in the whole blob: the
// base of the scan or search groups, plus g strides, plus the field's own offset. The width is
// carried over unchanged. There is no range check, so g must be a group the blob has room for.
BlobField GroupField(BlobField field, uint16_t base, int g) {
    return BlobField{uint16_t(base + g * ar8200_layout::kGroupStride + field.offset), field.width};
}

// Runs one transfer for one group, in one direction. Upload() reads the radio into the group, and
// Download() writes the group to the radio. The position's showMap turns on the channels,
// familyOption1 the search banks and groups, and familyOption2 the settings. Both directions save
// the radio's MC value, send "MC1" for the duration, and put the saved value back in EndStep().
// Each command goes through Line(), and its parsed reply is read from the loader's single device
// copy, so a value must be taken from there before the next command is sent.
class Ar8200Transfer {
public:
    // Dereferences both the position and the loader's radio, so the entry points at the end check
    // those pointers first. The dialog may be null.
    Ar8200Transfer(CMemoryLoader& loader, Group* group, TransferPosition* position, CTransfer* dialog)
        : loader_(loader), group_(group), p_(*position), dialog_(dialog), radio_(*loader.m_radio) {}

    void Upload();
    void Download();

private:
    Sent Line(const std::string& text, int line) { return Send(loader_, text, line, dialog_); }
    const device& Copy() const { return loader_.DeviceCopy(); }
    // A "?" reply still counts as Sent::kAnswered, so wherever a refusal means something, such as
    // an empty memory, this has to be tested separately after the send.
    bool Rejected() const { return FieldByte(Copy(), AR8200_FIELD_REJECTED) != 0; }
    // The letter is counted from the radio's first bank, not from zero: with firstBank 10, bank 12
    // asks for letter index 2.
    char BankLetter() const { return radio_.BankLetter(int(p_.bank) - int(radio_.firstBank)); }
    // The bank letter and a two-digit channel, so channel 7 in the bank lettered C is "C07". The
    // zero padding keeps the address at a fixed width.
    std::string ChannelAddress() const { return Format("%c%02u", BankLetter(), unsigned(p_.channel)); }
    bool Cancelled() const { return dialog_ != nullptr && dialog_->m_cancel != 0; }
    void Refresh() {
        if (loader_.m_link.deviceStatus) loader_.m_link.deviceStatus(&loader_.DeviceCopy());
    }
    void SaveMc();
    // Whether the position enters a bank of the group whose name travels.
    Bank* NewBank(int& lastBank) const;

    bool UploadChannels();
    bool UploadSearchBanks(Blob& blob);
    void UploadGroups(Blob& blob, bool search);
    void UploadSettings(Blob& blob);
    bool ReadLinks(Blob& blob, BlobField field, const char* command);
    bool DownloadChannels();
    bool DownloadChannel(Chan& channel);
    void DownloadSearchBanks(Blob& blob);
    void DownloadGroups(Blob& blob, bool search);
    void DownloadVfoSearch(Blob& blob);
    void DownloadSettings(Blob& blob);
    // Sends the lines in order and gives up at the first one that is not answered.
    bool SendAll(const std::vector<std::string>& lines, DWORD pauseMs = 0);
    void EndStep();

    CMemoryLoader& loader_;
    Group* group_;
    // A reference to the caller's position, so the advance from channel to channel and storedCount
    // are visible to the caller as the transfer runs.
    TransferPosition& p_;
    CTransfer* dialog_;
    Radio& radio_;
    // Stays false when the MC value could not be read. EndStep() then restores nothing, instead of
    // writing the initial zero of mc_ to the radio.
    bool mcSaved_ = false;
    BYTE mc_ = 0;
};

// Must run before "MC1" is sent, because afterwards the radio would report that value and not its
// own. mcSaved_ is tested before Again(), so a successful read does not use up another try.
void Ar8200Transfer::SaveMc() {
    for (CMemoryLoader::QuietTries tries(loader_, dialog_, 10); !mcSaved_ && tries.Again(__LINE__);) {
        const Sent read = Line("MC\r", __LINE__);
        if (read == Sent::kCancelled) return;
        if (read != Sent::kAnswered) continue;
        mc_ = FieldByte(Copy(), AR8200_FIELD_VALUE);
        mcSaved_ = true;
    }
}

Bank* Ar8200Transfer::NewBank(int& lastBank) const {
    // Callers start lastBank at -1, which no real bank number equals, so the first bank counts as
    // new.
    if (p_.partial != 0 || int(p_.bank) == lastBank) return nullptr;
    return GroupBank(group_, p_.bankIndex);
}

// ---- Upload ------------------------------------------------------------------------------------

void Ar8200Transfer::Upload() {
    Refresh();
    SaveMc();
    // Only a cancel stops the upload here. A failed "MC1" is let pass, and the transfer goes on.
    if (Line("MC1\r", __LINE__) == Sent::kCancelled) return EndStep();
    if (p_.showMap != 0 && !UploadChannels()) return;
    if (p_.familyOption1 == 0 && p_.familyOption2 == 0) return EndStep();
    Blob* blob = scan_fetch_blob(group_, ar8200_layout::kKind, 255, ar8200_layout::kSize);
    // The code below writes at fixed offsets up to kSize, so a shorter blob would be overrun.
    // Without a usable blob the upload ends here, keeping the channels already read.
    if (blob == nullptr || blob->Size() < ar8200_layout::kSize) return EndStep();
    Show(dialog_, IDC_TRANSFER_FREQUENCY_LABEL, "Stop:");
    Show(dialog_, IDC_TRANSFER_STATUS, "");
    if (p_.familyOption1 != 0) {
        // False means a search bank could not be read within its tries, and the upload stops
        // without EndStep(). A cancel comes back as true, so the checks below skip the remaining
        // parts and EndStep() still runs.
        if (!UploadSearchBanks(*blob)) return;
        if (!Cancelled()) UploadGroups(*blob, false);
        if (!Cancelled()) UploadGroups(*blob, true);
    }
    if (p_.familyOption2 != 0 && !Cancelled()) UploadSettings(*blob);
    EndStep();
}

// False when the upload ends without its end step (Stop, or the reads ran out of attempts).
bool Ar8200Transfer::UploadChannels() {
    int lastBank = -1;
    for (;;) {
        Chan* channel = loader_.ChannelAtPosition(group_, &p_);
        if (channel == nullptr) return true;
        if (Bank* bank = NewBank(lastBank)) {
            for (CMemoryLoader::QuietTries tries(loader_, dialog_, 10); tries.Again(__LINE__);) {
                const Sent sent = Line(Format("TB%c\r", BankLetter()), __LINE__);
                if (sent == Sent::kCancelled) return false;
                if (sent == Sent::kFailed) continue;
                // "?": the bank keeps its name, and its next channel asks again.
                if (!Rejected()) {
                    bank->m_name = FieldText(Copy(), AR8200_FIELD_TEXT, 8);
                    // Set only once the radio has accepted the question. After a refusal or ten
                    // failed tries lastBank keeps its old value, so the bank's next channel tries
                    // again.
                    lastBank = p_.bank;
                }
                break;
            }
        }
        bool good = false;
        // Each try selects the memory with MR and then reads it with RX. Running out of all 200
        // tries ends the whole upload and does not skip the channel, so a group is not silently
        // left with a gap.
        for (CMemoryLoader::QuietTries tries(loader_, dialog_, 200); !good && tries.Again(__LINE__);) {
            Sent sent = Line("MR" + ChannelAddress() + "\r", __LINE__);
            if (sent == Sent::kCancelled) return false;
            if (sent == Sent::kFailed) continue;
            if (Rejected()) {
                // An empty memory.
                loader_.DeviceCopy().current_vfo = scan_vfo_record{};
                // The zeroed record carries frequency 0, which sends the code below into its
                // empty-channel branch. The expected number is filled in because the radio gave
                // none.
                loader_.DeviceCopy().current_vfo.channel_number = p_.channelIndex;
                good = true;
                break;
            }
            sent = Line("RX\r", __LINE__);
            if (sent == Sent::kCancelled) return false;
            if (sent == Sent::kFailed) continue;
            // A reply counts only if all five fields were parsed and it reports the expected
            // channel. A parsed mask of 0x1D, for example, lacks one bit of 0x1F and is read again
            // after a pause. This keeps a partial or late reply from being stored under the wrong
            // channel.
            good = (ParsedFields(Copy()) & kAr8200ChannelBits) == kAr8200ChannelBits &&
                   Copy().current_vfo.channel_number == p_.channelIndex;
            if (!good) loader_.Pause(100);
        }
        if (!good) return false;
        const bool empty = Rejected();
        // Reset first, so nothing of the channel's earlier contents survives in members that the
        // radio's record does not cover.
        channel->reset();
        channel->SetParm(&Copy().current_vfo);
        channel->parm.channel_number = p_.channelIndex;
        if (channel->parm.frequency != 0 && !empty) {
            channel->m_name = FieldText(Copy(), AR8200_FIELD_TEXT, 12);
            // Drops the trailing blanks. For a name made only of blanks find_last_not_of() returns
            // npos, and npos + 1 wraps to 0, so the whole name is erased.
            channel->m_name.erase(channel->m_name.find_last_not_of(' ') + 1);
            std::memset(channel->parm.info_text, 0, sizeof channel->parm.info_text);
            std::memcpy(channel->parm.info_text, channel->m_name.data(), channel->m_name.size());
            // Lockout is stored as 255 or 0. DownloadChannel() compares with exactly 255 to choose
            // between "MP1" and "MP0", so another nonzero value would be sent as unprotected.
            channel->m_lockout = FieldByte(Copy(), AR8200_FIELD_PROTECT) != 0 ? 255 : 0;
        } else {
            channel->m_lockout = 255;
            channel->m_name.clear();
        }
        Show(dialog_, IDC_TRANSFER_BANK, std::string(1, BankLetter()));
        Show(dialog_, IDC_TRANSFER_CHANNEL, Format("%02u", unsigned(p_.channel)));
        Show(dialog_, IDC_TRANSFER_STATUS, channel->m_name);
        Show(dialog_, IDC_TRANSFER_FREQUENCY,
             ChannelFrequencyText(radio_, channel->parm.frequency, loader_.m_hfInMHz));
        ++p_.storedCount;
        // 255 is the end marker: the position has no further channel.
        if (loader_.AdvancePosition(&p_) == 255) return true;
    }
}

bool Ar8200Transfer::UploadSearchBanks(Blob& blob) {
    for (int n = 0; n < ar8200_layout::kSearchBanks; ++n) {
        const char letter = Ar8200SearchLetter(n);
        Show(dialog_, IDC_TRANSFER_BANK, std::string(1, letter));
        bool good = false;
        for (CMemoryLoader::QuietTries tries(loader_, dialog_, 10); !good && tries.Again(__LINE__);) {
            const Sent sent = Line(Format("SR%c\r", letter), __LINE__);
            if (sent == Sent::kCancelled) return true; // the end step follows
            // The reply must also name the bank that was asked for; otherwise an answer belonging
            // to another bank would be filed under index n.
            good = sent == Sent::kAnswered && FieldByte(Copy(), AR8200_FIELD_BANK_INDEX) == n;
        }
        if (!good) return false;
        // Cleared only after a good read, so a failed one leaves the old bank data in place. If
        // either limit is zero the record stays all zero, and DownloadSearchBanks() later skips
        // it.
        std::memset(blob.Data() + n * ar8200_layout::kBankStride, 0, ar8200_layout::kBankStride);
        const DWORD lower = FieldDword(Copy(), AR8200_FIELD_SEARCH_LOWER);
        const DWORD upper = FieldDword(Copy(), AR8200_FIELD_SEARCH_UPPER);
        if (lower != 0 && upper != 0) {
            const scan_vfo_record& vfo = Copy().current_vfo;
            SetBlobNumber(blob, ar8200_layout::kLower.At(n, ar8200_layout::kBankStride), lower);
            SetBlobNumber(blob, ar8200_layout::kUpper.At(n, ar8200_layout::kBankStride), upper);
            SetBlobNumber(blob, ar8200_layout::kStep.At(n, ar8200_layout::kBankStride), vfo.step);
            SetBlobNumber(blob, ar8200_layout::kAutoMode.At(n, ar8200_layout::kBankStride),
                          FieldByte(Copy(), AR8200_FIELD_VFO_AUTO));
            // Ar8200ModeDigit() returns a digit character, and subtracting '0' stores its number:
            // '3' becomes 3. The download prints that number straight back after "MD".
            SetBlobNumber(blob, ar8200_layout::kMode.At(n, ar8200_layout::kBankStride),
                          DWORD(Ar8200ModeDigit(vfo.modulation) - '0'));
            SetBlobNumber(blob, ar8200_layout::kAttenuator.At(n, ar8200_layout::kBankStride),
                          vfo.attenuation);
            SetBlobNumber(blob, ar8200_layout::kStepPlus.At(n, ar8200_layout::kBankStride),
                          FieldByte(Copy(), AR8200_FIELD_VFO_STEP_PLUS));
            WriteUnterminatedText(blob, ar8200_layout::kText.At(n, ar8200_layout::kBankStride),
                                  FieldText(Copy(), AR8200_FIELD_TEXT, 12), ' ');
        }
        Show(dialog_, IDC_TRANSFER_CHANNEL, radio_.FormatFreq(lower, loader_.m_hfInMHz));
        Show(dialog_, IDC_TRANSFER_FREQUENCY, radio_.FormatFreq(upper, loader_.m_hfInMHz));
    }
    return true;
}

// The linked bank letters of a group: the reply line from its fourth character, "-" left out.
bool Ar8200Transfer::ReadLinks(Blob& blob, BlobField field, const char* command) {
    if (Line(command, __LINE__) != Sent::kAnswered) return false;
    std::string letters;
    const std::string reply = ReplyLine(Copy());
    if (reply.size() > 3)
        for (char c : reply.substr(3, 20))
            if (c != '-') letters += c;
    std::memset(blob.Data() + field.offset, 0, field.width);
    std::memcpy(blob.Data() + field.offset, letters.data(),
                std::min<std::size_t>(letters.size(), field.width));
    return true;
}

void Ar8200Transfer::UploadGroups(Blob& blob, bool search) {
    Show(dialog_, IDC_TRANSFER_BANK_LABEL, search ? "Search Group:" : "Scan Group:");
    for (UINT item :
         {IDC_TRANSFER_CHANNEL, IDC_TRANSFER_FREQUENCY_LABEL, IDC_TRANSFER_FREQUENCY, IDC_TRANSFER_STATUS})
        Show(dialog_, item, "");
    const uint16_t base = search ? ar8200_layout::kSearchGroupBase : ar8200_layout::kScanGroupBase;
    const int groups = search ? ar8200_layout::kSearchGroups : ar8200_layout::kScanGroups;
    // One try covers all the groups: any failed command starts again from group 0. Groups already
    // stored are simply overwritten with a fresh reading.
    for (CMemoryLoader::QuietTries tries(loader_, dialog_, 10); tries.Again(__LINE__);) {
        bool failed = false;
        for (int g = 0; g < groups && !failed; ++g) {
            if (Cancelled()) return;
            Show(dialog_, IDC_TRANSFER_BANK, std::to_string(g));
            // Search group 10 holds the VFO search, which is read with the single command "GV".
            // The numbered groups need two steps, one to select the group and one to read it.
            if (search && g == 10) {
                failed = Line("GV\r", __LINE__) != Sent::kAnswered;
            } else {
                const char* select = search ? "GS" : "GM";
                failed = Line(Format("%s%d\r", select, g), __LINE__) != Sent::kAnswered ||
                         Line(std::string(select) + "\r", __LINE__) != Sent::kAnswered;
            }
            if (failed) break;
            loader_.Pause(100);
            // This refers to the live device copy, not to a snapshot. The values must therefore be
            // stored before ReadLinks() sends its command and a new reply arrives.
            const scan_vfo_record& vfo = Copy().current_vfo;
            // The levels are cut to one byte, so they come back as at most 255 and fit the three
            // digits DownloadGroups() prints for them.
            SetBlobNumber(blob, GroupField(ar8200_layout::kGroupLevelA, base, g), vfo.dwell & 0xFF);
            SetBlobNumber(blob, GroupField(ar8200_layout::kGroupLevelB, base, g), vfo.lockup & 0xFF);
            SetBlobNumber(blob, GroupField(ar8200_layout::kGroupD, base, g), vfo.hang & 0xFF);
            SetBlobNumber(blob, GroupField(ar8200_layout::kGroupP, base, g),
                          FieldDword(Copy(), AR8200_FIELD_VFO_LEVEL_P) & 0xFF);
            if (search)
                SetBlobNumber(blob, GroupField(ar8200_layout::kGroupFlag, base, g),
                              FieldByte(Copy(), AR8200_FIELD_SELECTOR));
            else
                SetBlobNumber(blob, GroupField(ar8200_layout::kGroupMode, base, g),
                              FieldByte(Copy(), AR8200_FIELD_VALUE));
            failed =
                !ReadLinks(blob, GroupField(ar8200_layout::kGroupBanks, base, g), search ? "BS\r" : "BM\r");
        }
        if (!failed) return;
    }
}

void Ar8200Transfer::UploadSettings(Blob& blob) {
    for (UINT item : {IDC_TRANSFER_BANK, IDC_TRANSFER_BANK_LABEL, IDC_TRANSFER_CHANNEL,
                      IDC_TRANSFER_FREQUENCY_LABEL, IDC_TRANSFER_FREQUENCY})
        Show(dialog_, item, "");
    Show(dialog_, IDC_TRANSFER_STATUS, "Radio settings.");
    struct Read {
        const char* command;
        BlobField field;
    };
    // Settings that share one pattern: send the command, take the one-byte value, store it in the
    // field. A setting of the same kind needs just a new row here.
    static const Read values[] = {
        {"PA\r", ar8200_layout::kPA}, {"PI\r", ar8200_layout::kPI}, {"TI\r", ar8200_layout::kTI},
        {"DT\r", ar8200_layout::kDT}, {"LB\r", ar8200_layout::kLB}, {"VL\r", ar8200_layout::kVL},
    };
    // An unanswered read restarts the sequence from "PP", except for "OM2", whose result is not
    // looked at. Values stored before the failure stay in the blob and are overwritten on the next
    // try.
    for (CMemoryLoader::QuietTries tries(loader_, dialog_, 10); !Cancelled() && tries.Again(__LINE__);) {
        if (Line("PP\r", __LINE__) != Sent::kAnswered) continue;
        SetBlobNumber(blob, ar8200_layout::kPriority, Copy().current_vfo.channel_number);
        bool failed = false;
        for (const Read& read : values) {
            if ((failed = Line(read.command, __LINE__) != Sent::kAnswered)) break;
            BYTE value = FieldByte(Copy(), AR8200_FIELD_VALUE);
            // DT is kept as a flag, 255 or 0, and is recognised by its offset in the blob. The
            // other values of the table are stored as read.
            if (read.field.offset == ar8200_layout::kDT.offset) value = value != 0 ? 255 : 0;
            SetBlobNumber(blob, read.field, value);
        }
        if (failed || Line("VR\r", __LINE__) != Sent::kAnswered) continue;
        WriteUnterminatedText(blob, ar8200_layout::kVR, FieldText(Copy(), AR8200_FIELD_TEXT, 4), ' ');
        if (Line("OM\r", __LINE__) != Sent::kAnswered) continue;
        // The radio's current OM value is kept here because reading the message text needs "OM2"
        // first. The last command of the loop puts the value back as one digit, so 1 is sent as
        // "OM1".
        const BYTE om = FieldByte(Copy(), AR8200_FIELD_VALUE);
        SetBlobNumber(blob, ar8200_layout::kOM, om);
        Line("OM2\r", __LINE__);
        if (Line("OM\r", __LINE__) != Sent::kAnswered) continue;
        // The message text stands from the reply's fifth character.
        const std::string reply = ReplyLine(Copy());
        // At most 48 characters are taken, and a reply of four characters or fewer gives an empty
        // message. The field is zeroed before the copy, so the end of a longer old message does
        // not remain.
        const std::string message = reply.size() > 4 ? reply.substr(4, 48) : std::string();
        std::memset(blob.Data() + ar8200_layout::kMessage.offset, 0, ar8200_layout::kMessage.width);
        std::memcpy(blob.Data() + ar8200_layout::kMessage.offset, message.data(), message.size());
        if (Line(Format("OM%u\r", unsigned(om % 10)), __LINE__) != Sent::kAnswered) continue;
        return;
    }
}

// ---- Download ----------------------------------------------------------------------------------

void Ar8200Transfer::Download() {
    Refresh();
    SaveMc();
    if (Line("MC1\r", __LINE__) == Sent::kCancelled) return EndStep();
    // False means the user cancelled. A channel that merely failed its tries does not end the
    // download.
    if (p_.showMap != 0 && !DownloadChannels()) return EndStep();
    if (Cancelled() || (p_.familyOption1 == 0 && p_.familyOption2 == 0)) return EndStep();
    Blob* blob = scan_fetch_blob(group_, ar8200_layout::kKind, 0, 0);
    // The settings are read at fixed offsets, so a missing or short blob cannot be used. The user
    // gets a message, and EndStep() still restores the radio's MC value.
    if (blob == nullptr || blob->Size() < ar8200_layout::kSize) {
        scan_message(loader_.m_parent ? loader_.m_parent->GetSafeHwnd() : 0, kNoGlobalSettings);
        return EndStep();
    }
    Show(dialog_, IDC_TRANSFER_FREQUENCY_LABEL, "Stop:");
    Show(dialog_, IDC_TRANSFER_STATUS, "");
    if (p_.familyOption1 != 0) {
        DownloadSearchBanks(*blob);
        if (!Cancelled()) DownloadGroups(*blob, false);
        if (!Cancelled()) DownloadGroups(*blob, true);
        if (!Cancelled()) DownloadVfoSearch(*blob);
    }
    if (p_.familyOption2 != 0 && !Cancelled()) DownloadSettings(*blob);
    EndStep();
}

bool Ar8200Transfer::DownloadChannels() {
    int lastBank = -1;
    for (;;) {
        Chan* channel = loader_.ChannelAtPosition(group_, &p_);
        if (channel == nullptr) return true;
        if (Bank* bank = NewBank(lastBank)) {
            // Marked as handled before the name is sent, unlike in the upload, so a bank whose
            // name fails all ten tries is not sent again for each of its channels.
            lastBank = p_.bank;
            const std::string line = Format("TB%c", BankLetter()) + FixedText(bank->m_name, 8) + "\r";
            for (CMemoryLoader::QuietTries tries(loader_, dialog_, 10); tries.Again(__LINE__);) {
                const Sent sent = Line(line, __LINE__);
                if (sent == Sent::kCancelled) return false;
                if (sent == Sent::kAnswered) break;
            }
        }
        if (Cancelled()) return false;
        Show(dialog_, IDC_TRANSFER_BANK, std::string(1, BankLetter()));
        Show(dialog_, IDC_TRANSFER_CHANNEL, Format("%02u", unsigned(p_.channel)));
        Show(dialog_, IDC_TRANSFER_STATUS, channel->m_name);
        Show(dialog_, IDC_TRANSFER_FREQUENCY,
             ChannelFrequencyText(radio_, channel->parm.frequency, loader_.m_hfInMHz));
        // After ten failed tries the loop moves on to the next channel, so one stubborn memory
        // does not hold up the rest. The channel still adds to storedCount.
        for (CMemoryLoader::QuietTries tries(loader_, dialog_, 10); tries.Again(__LINE__);) {
            if (DownloadChannel(*channel)) break;
            if (Cancelled()) return false;
        }
        ++p_.storedCount;
        if (loader_.AdvancePosition(&p_) == 255) return true;
    }
}

// One complete attempt: look at the memory, write or clear it, then read it back. False asks the
// caller for another attempt, which starts again from the first step. When both the memory and the
// channel are empty it returns true without writing.
bool Ar8200Transfer::DownloadChannel(Chan& channel) {
    const std::string address = ChannelAddress();
    scan_vfo_record& wanted = channel.parm;
    if (Line("MR" + address + "\r", __LINE__) != Sent::kAnswered) return false;
    DWORD radioFrequency = 0;
    if (Rejected()) {
        if (wanted.frequency == 0) return true;
    } else {
        if (Line("RX\r", __LINE__) != Sent::kAnswered) return false;
        if ((ParsedFields(Copy()) & kAr8200ChannelBits) != kAr8200ChannelBits) return false;
        radioFrequency = Copy().current_vfo.frequency;
    }
    if (wanted.frequency == 0 && radioFrequency == 0) return true;
    if (wanted.frequency == 0) {
        wanted.modulation = 0;
        wanted.attenuation = 0;
        // "MQ" carries no address, so it depends on the "MR" above having selected this memory. No
        // other memory may be selected in between.
        if (Line("MQ\r", __LINE__) != Sent::kAnswered) return false;
    } else {
        // Changes the group's own channel, because wanted is a reference to it. It has to come
        // before the line is built so that the value sent and the value compared after reading
        // back are the same.
        PutOnChannelRaster(wanted);
        // The AR8200 field numbers count from the start of the device copy. Subtracting the start
        // of its VFO record gives the byte offset inside a scan_vfo_record, which is how these
        // flags are reached in the channel's own record.
        const bool autoMode =
            reinterpret_cast<const BYTE*>(&wanted)[AR8200_FIELD_VFO_AUTO - DEVICE_FIELD_CURRENT_VFO];
        const bool plus =
            reinterpret_cast<const BYTE*>(&wanted)[AR8200_FIELD_VFO_STEP_PLUS - DEVICE_FIELD_CURRENT_VFO];
        // For address A05, frequency 145500000, step 12500 and both flags off, the line begins
        // "MXA05 RF0145500000 AU0 ST012500 MD". The numbers are zero-padded to ten and six digits,
        // and a "+" follows the step when its flag is set.
        const std::string line =
            Format("MX%s RF%010u AU%c ST%06u%s MD%c AT%c TM", address.c_str(), unsigned(wanted.frequency),
                   autoMode ? '1' : '0', unsigned(wanted.step), plus ? "+" : "",
                   Ar8200ModeDigit(wanted.modulation), wanted.attenuation != 0 ? '1' : '0') +
            FixedText(channel.m_name, 12) + "\r";
        if (Line(line, __LINE__) != Sent::kAnswered) return false;
        if (Line(Format("MP%c\r", channel.m_lockout == 255 ? '1' : '0'), __LINE__) != Sent::kAnswered)
            return false;
    }
    if (Line("MR" + address + "\r", __LINE__) != Sent::kAnswered) return false;
    // A cleared memory answers "?".
    if (Rejected()) return wanted.frequency == 0;
    if (Line("RX\r", __LINE__) != Sent::kAnswered) return false;
    if ((ParsedFields(Copy()) & kAr8200ChannelBits) != kAr8200ChannelBits) return false;
    const scan_vfo_record& radio = Copy().current_vfo;
    // The read-back compares frequency, step and whether the attenuator is on. The attenuation is
    // compared as on or off because only '1' or '0' was sent.
    return radio.frequency == wanted.frequency && radio.step == wanted.step &&
           (radio.attenuation != 0) == (wanted.attenuation != 0);
}

void Ar8200Transfer::DownloadSearchBanks(Blob& blob) {
    for (int n = 0; n < ar8200_layout::kSearchBanks && !Cancelled(); ++n) {
        const char letter = Ar8200SearchLetter(n);
        const BlobField lowerField = ar8200_layout::kLower.At(n, ar8200_layout::kBankStride);
        const BlobField upperField = ar8200_layout::kUpper.At(n, ar8200_layout::kBankStride);
        const BlobField stepField = ar8200_layout::kStep.At(n, ar8200_layout::kBankStride);
        DWORD lower = BlobNumber(blob, lowerField);
        DWORD upper = BlobNumber(blob, upperField);
        DWORD step = BlobNumber(blob, stepField);
        Show(dialog_, IDC_TRANSFER_BANK, std::string(1, letter));
        Show(dialog_, IDC_TRANSFER_CHANNEL, radio_.FormatFreq(lower, loader_.m_hfInMHz));
        Show(dialog_, IDC_TRANSFER_FREQUENCY, radio_.FormatFreq(upper, loader_.m_hfInMHz));
        // A bank without both limits and a step is not sent, so the radio keeps whatever it holds
        // in that bank.
        if (lower == 0 || upper == 0 || step == 0) continue;
        lower = Round50(lower);
        upper = Round50(upper);
        step = Round50(step);
        // The rounded numbers go back into the blob, so the group holds what the radio is given.
        // The same numbers are used in the comparison below.
        SetBlobNumber(blob, lowerField, lower);
        SetBlobNumber(blob, upperField, upper);
        SetBlobNumber(blob, stepField, step);
        const bool autoMode =
            BlobNumber(blob, ar8200_layout::kAutoMode.At(n, ar8200_layout::kBankStride)) != 0;
        const bool plus = BlobNumber(blob, ar8200_layout::kStepPlus.At(n, ar8200_layout::kBankStride)) != 0;
        const unsigned mode = BlobNumber(blob, ar8200_layout::kMode.At(n, ar8200_layout::kBankStride)) % 10;
        const bool attenuator =
            BlobNumber(blob, ar8200_layout::kAttenuator.At(n, ar8200_layout::kBankStride)) != 0;
        // The text field need not end in a zero byte, so the string is built from the fixed width
        // and cut at the first zero. If there is none, find() returns npos and the full width is
        // used.
        const std::string text(
            reinterpret_cast<const char*>(blob.Data() +
                                          ar8200_layout::kText.At(n, ar8200_layout::kBankStride).offset),
            ar8200_layout::kText.width);
        // Bank 0 with limits 145000000 and 146000000, step 12500 and automatic mode on gives "SEA
        // SL0145000000 SU0146000000 AU1 ST012500" up to the step's optional "+".
        const std::string line = Format("SE%c SL%010u SU%010u AU%c ST%06u%s MD%u AT%c TT", letter,
                                        unsigned(lower), unsigned(upper), autoMode ? '1' : '0',
                                        unsigned(step), plus ? "+" : "", mode, attenuator ? '1' : '0') +
                                 FixedText(text.substr(0, text.find('\0')), 12) + "\r";
        for (CMemoryLoader::QuietTries tries(loader_, dialog_, 9); tries.Again(__LINE__);) {
            Sent sent = Line(line, __LINE__);
            if (sent == Sent::kCancelled) return;
            if (sent == Sent::kFailed) continue;
            sent = Line(Format("SR%c\r", letter), __LINE__);
            if (sent == Sent::kCancelled) return;
            // The bank is read back, and both limits and the bank index must match before the loop
            // ends. After the last try the download goes on with the next bank.
            if (sent == Sent::kAnswered && FieldDword(Copy(), AR8200_FIELD_SEARCH_LOWER) == lower &&
                FieldDword(Copy(), AR8200_FIELD_SEARCH_UPPER) == upper &&
                FieldByte(Copy(), AR8200_FIELD_BANK_INDEX) == n)
                break;
        }
    }
}

bool Ar8200Transfer::SendAll(const std::vector<std::string>& lines, DWORD pauseMs) {
    bool first = true;
    for (const std::string& line : lines) {
        // The pause falls between lines, not before the first or after the last: eight lines with
        // 25 ms give seven pauses, 175 ms in all.
        if (!first && pauseMs != 0) loader_.Pause(pauseMs);
        first = false;
        if (Line(line, __LINE__) != Sent::kAnswered) return false;
    }
    return true;
}

// Groups 1-9 (group 0 is the radio's own and never written), with one budget of ten tries
// for them all.
void Ar8200Transfer::DownloadGroups(Blob& blob, bool search) {
    Show(dialog_, IDC_TRANSFER_BANK_LABEL, search ? "Search Group:" : "Scan Group:");
    for (UINT item :
         {IDC_TRANSFER_CHANNEL, IDC_TRANSFER_FREQUENCY_LABEL, IDC_TRANSFER_FREQUENCY, IDC_TRANSFER_STATUS})
        Show(dialog_, item, "");
    const uint16_t base = search ? ar8200_layout::kSearchGroupBase : ar8200_layout::kScanGroupBase;
    CMemoryLoader::QuietTries budget(loader_, dialog_, 10);
    for (int g = 1; g < 10 && !budget.Spent() && !Cancelled(); ++g) {
        Show(dialog_, IDC_TRANSFER_BANK, std::to_string(g));
        auto value = [&](BlobField field) { return unsigned(BlobNumber(blob, GroupField(field, base, g))); };
        const BlobField banks = GroupField(ar8200_layout::kGroupBanks, base, g);
        const char* raw = reinterpret_cast<const char*>(blob.Data() + banks.offset);
        // strnlen() stops at the first zero byte or at the field's width, so a list that fills the
        // whole field is also read correctly.
        const std::string letters(raw, strnlen(raw, banks.width));
        std::vector<std::string> lines;
        if (search) {
            // The group is selected first, and the lines after it carry no group number, so a
            // retry must repeat the list from the start. "BS%" is a plain string, not a format,
            // and its percent sign goes out as it is. The remainder by 100 keeps the two-digit
            // values to two digits.
            lines = {Format("GS%d\r", g),
                     Format("SD%02u\r", value(ar8200_layout::kGroupD) % 100),
                     Format("SB%03u\r", value(ar8200_layout::kGroupLevelB)),
                     Format("SA%03u\r", value(ar8200_layout::kGroupLevelA)),
                     Format("SP%02u\r", value(ar8200_layout::kGroupP) % 100),
                     Format("AS%c\r", value(ar8200_layout::kGroupFlag) != 0 ? '1' : '0'),
                     "BS%\r",
                     "BS" + letters + "\r"};
        } else {
            // Zero stands for "XMF", and other values are sent one lower as a single digit, so a
            // stored 3 becomes "XM2".
            const unsigned xm = value(ar8200_layout::kGroupMode);
            lines = {Format("GM%d\r", g),
                     Format("XD%02u\r", value(ar8200_layout::kGroupD) % 100),
                     Format("XB%03u\r", value(ar8200_layout::kGroupLevelB)),
                     Format("XA%03u\r", value(ar8200_layout::kGroupLevelA)),
                     Format("XP%02u\r", value(ar8200_layout::kGroupP) % 100),
                     xm == 0 ? std::string("XMF\r") : Format("XM%u\r", (xm - 1) % 10),
                     "BM%\r",
                     "BM" + letters + "\r"};
        }
        bool done = false;
        while (!done && budget.Again(__LINE__))
            done = SendAll(lines, 25);
    }
}

// Sends the values that UploadGroups() stored as search group 10. They have commands of their own,
// so no group is selected first. All of them are repeated if one fails.
void Ar8200Transfer::DownloadVfoSearch(Blob& blob) {
    Show(dialog_, IDC_TRANSFER_BANK_LABEL, "VFO Search:");
    auto value = [&](BlobField field) {
        return unsigned(BlobNumber(blob, GroupField(field, ar8200_layout::kSearchGroupBase, 10)));
    };
    for (CMemoryLoader::QuietTries tries(loader_, dialog_, 10); !Cancelled() && tries.Again(__LINE__);) {
        if (!SendAll({Format("DD%02u\r", value(ar8200_layout::kGroupD) % 100),
                      Format("DB%03u\r", value(ar8200_layout::kGroupLevelB)),
                      Format("DA%03u\r", value(ar8200_layout::kGroupLevelA)),
                      Format("DP%02u\r", value(ar8200_layout::kGroupP) % 100)},
                     25))
            continue;
        loader_.Pause(25);
        // The flag is reduced to '0', '1' or '2', so a stored 4 is sent as "VT1".
        const bool sent = Line(Format("VT%c\r", char('0' + value(ar8200_layout::kGroupFlag) % 3)),
                               __LINE__) == Sent::kAnswered;
        loader_.Pause(25);
        if (sent) return;
    }
}

void Ar8200Transfer::DownloadSettings(Blob& blob) {
    for (UINT item : {IDC_TRANSFER_BANK, IDC_TRANSFER_BANK_LABEL, IDC_TRANSFER_CHANNEL,
                      IDC_TRANSFER_FREQUENCY_LABEL, IDC_TRANSFER_FREQUENCY})
        Show(dialog_, item, "");
    auto value = [&](BlobField field) { return unsigned(BlobNumber(blob, field)); };
    const unsigned priority = value(ar8200_layout::kPriority);
    // The priority channel is one number, bank times 100 plus channel. 1234 splits into bank 12
    // and channel 34. Banks from 10 up use small letters, so it is sent as "PPc34".
    const unsigned priorityBank = priority / 100;
    const char priorityLetter = char(priorityBank < 10 ? 'A' + priorityBank : 'a' + (priorityBank - 10) % 10);
    // All 48 bytes are taken, and control characters, zero bytes included, become blanks. A
    // carriage return in the text would otherwise end the command early. The cast to unsigned
    // keeps characters above 127 from counting as negative and being blanked.
    std::string message(reinterpret_cast<const char*>(blob.Data() + ar8200_layout::kMessage.offset), 48);
    for (char& c : message)
        if (static_cast<unsigned char>(c) < 32) c = ' ';
    struct SettingsGroup {
        const char* status;
        std::vector<std::string> lines;
    };
    // Each of the three sets has its own ten tries, so a failure in one does not resend the others
    // or keep them from being sent. PI is rounded down to a multiple of 5: 37 is sent as "PI35".
    const SettingsGroup groups[] = {
        {"Power Settings",
         {Format("PA%02u\r", value(ar8200_layout::kPA) % 100),
          Format("PI%02u\r", value(ar8200_layout::kPI) / 5 * 5 % 100)}},
        {"Priority Settings",
         {Format("TI%02u\r", value(ar8200_layout::kTI) % 100),
          Format("PP%c%02u\r", priorityLetter, priority % 100)}},
        {"Radio Options",
         {Format("MC%u\r", value(ar8200_layout::kMC) % 3),
          Format("DT%c\r", value(ar8200_layout::kDT) != 0 ? '1' : '0'),
          Format("LB%c\r", char('0' + value(ar8200_layout::kLB) % 10)),
          Format("VL%c\r", char('0' + value(ar8200_layout::kVL) % 10)), "OM2 " + message + "\r", "OM\r"}},
    };
    for (const SettingsGroup& group : groups) {
        Show(dialog_, IDC_TRANSFER_STATUS, group.status);
        for (CMemoryLoader::QuietTries tries(loader_, dialog_, 10); !Cancelled() && tries.Again(__LINE__);)
            if (SendAll(group.lines)) break;
    }
}

// The end step: the radio's own "MC" back, nothing left pending.
void Ar8200Transfer::EndStep() {
    if (mcSaved_) RestoreMc(loader_, mc_, 10, __LINE__, dialog_);
    loader_.m_pending.clear();
}

} // namespace

void CMemoryLoader::UploadAR8200(Group* group, TransferPosition* position, CTransfer* dialog) {
    if (group == nullptr || position == nullptr || m_radio == nullptr) return;
    Ar8200Transfer(*this, group, position, dialog).Upload();
    // Needed for the upload paths that return without EndStep(), so that nothing pending is left
    // for the next transfer.
    m_pending.clear();
}

// Each return of Download() goes through EndStep(), so a saved MC value is put back after a cancel
// as well as after a full run.
void CMemoryLoader::DownloadAR8200(Group* group, TransferPosition* position, CTransfer* dialog) {
    if (group == nullptr || position == nullptr || m_radio == nullptr) return;
    Ar8200Transfer(*this, group, position, dialog).Download();
    m_pending.clear();
}
