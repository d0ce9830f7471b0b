// CMemoryLoader: the context of one transfer between the PC and a radio's memory. A window
// builds one on the stack, runs one upload or download and lets it go.
//
// The command channel is the only path to the radio: a procedure builds command lines (each
// ended by CR), the context hands each to the rig as a raw command, pumps the user interface
// until the driver reports it finished, re-reads the device record and checks that a reply
// came. The walk over the group's banks and channels (`transfer position`) lives here too.
#pragma once

#include "transfer/transfer_dialogs.h"

#include "engine/scan_records.h"
#include "win/formatted_text.h"
#include "win/types.h"

#include <array>
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// printf into a string: the transfers' commands and texts.
inline std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormattedTextV(format, args);
    va_end(args);
    return text;
}

class Rig;
class Radio;
class CDocument;
class CWnd;
class Object;
class Group;
class Bank;
class Chan;
class User;
class Range;
struct IdRecord;
class Blob;
class DRMBase;
class LocAlert;
class Root;
class System;
class Site;
class Pool;
class Freq;
class Talk;
struct IdRecord;

// The string resource of the box that tells a command the radio did not answer as expected.
inline constexpr UINT kTransferErrorString = 28176;

// Statuses of the reply wait besides Engine's own.
inline constexpr WORD TRANSFER_REPLY_TIMEOUT = 0x9800;
inline constexpr WORD TRANSFER_WAIT_ABANDONED = 0xFFFF;

// Thrown by AskRetryAfterError when the operator chooses Abort; every transfer entry catches
// it and closes what it opened, so it never reaches the event loop.
struct TransferAbort {
    int value = -1;
};

// Directions of a transfer position.
inline constexpr BYTE TRANSFER_RADIO_TO_PC = 1;
inline constexpr BYTE TRANSFER_PC_TO_RADIO = 2;

// The fields of a transfer position that its saved copy keeps.
struct TransferPositionFields {
    Radio* radio = nullptr;
    WORD storedCount = 0;
    WORD stepCount = 0;
    WORD channelCount = 0;
    WORD radioStartBank = 0;
    WORD radioStartChannel = 0;
    WORD groupStartBank = 0;
    WORD groupStartChannel = 0;
    WORD channel = 0;
    WORD bank = 0;
    WORD channelIndex = 0;
    WORD bankIndex = 0;
    BYTE insertMode = 0;
    BYTE appendMode = 0;
    BYTE replaceMode = 255;
    BYTE partial = 0;
    BYTE direction = 0;
    BYTE showMap = 255;
    BYTE familyOption1 = 255;
    BYTE familyOption2 = 255;
    char rigName[22] = {};
};

// `transfer position`: steers a channel transfer. The saved copy is taken when the options
// are first filled; the memory map restores a rejected entry from it.
struct TransferPosition : TransferPositionFields {
    TransferPositionFields saved;
    void Save() { saved = static_cast<const TransferPositionFields&>(*this); }
};

// What the command channel needs of a rig. UseRig points it at a rig; a test stands a fake
// radio in its place.
struct TransferRigLink {
    std::function<WORD(const char* text)> rawCommand;
    std::function<WORD(device* buffer)> deviceStatus;
    // The transfers' fixed pauses; the engine's scan_delay unless a test moves its own clock.
    std::function<void(DWORD milliseconds)> pause;
};

class CMemoryLoader {
    // The progress dialog says that a command is being tried again, and what it said before
    // once the command is through.
    class RetryNotice;

public:
    // The names its error reports carry: the trunk tracker's transfers their own.
    static constexpr const char* kTraceSource = "Load";
    static constexpr const char* kTrunkTrackerTraceSource = "Loadttiv";

    CMemoryLoader();
    ~CMemoryLoader();
    CMemoryLoader(const CMemoryLoader&) = delete;
    CMemoryLoader& operator=(const CMemoryLoader&) = delete;

    // ---- Whole transfers (Load_memory.cpp) ----
    void UploadMemory(Object* radioNode, Rig* rig, CDocument* document, CWnd* parent);
    void DownloadMemory(Object* radioNode, Rig* rig, CDocument* document, CWnd* parent);
    // 0 = go on; 1 = a dialog was cancelled; -1 = a confirmation was refused.
    int TransferOptions(CWnd* parent, TransferPosition* position, Object* radioNode, BYTE ask);
    // The ID as the radio shows it: plain six digits, or block, fleet and subfleet by the
    // bank's fleet map. The text lives until the next call.
    const char* FormatFleetMapId(IdRecord* id, Bank* bank);

    // ---- Command channel ----
    DWORD SetReplyTimeout(DWORD milliseconds);
    // The fixed pauses this context has made so far, in ms: part of what a transfer cannot
    // be faster than.
    DWORD PausedMs() const { return m_pausedMs; }
    void AppendPending(const char* text);
    void AppendPendingChar(char character);
    // 0 = a reply came; 1 = cancelled; -1 = failed (already reported).
    int SendPending(int line, CTransfer* dialog);
    int AppendAndSend(const char* text, int line, CTransfer* dialog);
    // 0 finished, TRANSFER_REPLY_TIMEOUT, TRANSFER_WAIT_ABANDONED, or the status read's error
    // (a busy engine's answer is none: the wait reads again).
    WORD WaitReply(DWORD timeout, CTransfer* dialog);
    // 0 = every line answered (or Ignore); 1 = cancelled or no CR in the rest. Throws
    // TransferAbort on Abort.
    int SendCommand(const std::string& text, int line, CTransfer* dialog);
    int SendLinesWithRetry(const std::string& text, CTransfer* dialog);
    void ReportTransferError(const char* sourceFile, int line);
    // 0 = Ignore, -1 = Retry; throws TransferAbort on Abort.
    int AskRetryAfterError(const char* sourceFile, int line);
    // A family's loop that tries a command again, with its own count of tries: while one
    // lives, SendPending's failures show no box and the progress dialog says "retrying...";
    // once the count is used up after a failure, the Abort/Retry/Ignore box asks once.
    //   for (CMemoryLoader::QuietTries tries(loader, dialog, 10); !done && tries.Again(__LINE__);)
    class QuietTries {
    public:
        QuietTries(CMemoryLoader& loader, CTransfer* dialog, int limit);
        ~QuietTries();
        QuietTries(const QuietTries&) = delete;
        QuietTries& operator=(const QuietTries&) = delete;

        // True when another try is due (and counts it): one is left, or Retry in the box once
        // they are used up and one of them failed (the count starts again). False after Ignore,
        // Stop, or tries used up on answers the loop refused (no box: the radio answers).
        bool Again(int line);
        bool Spent() const { return tried_ >= limit_; }
        // The current try, from 0 (again from 0 after Retry).
        int Index() const { return tried_ - 1; }

    private:
        friend class CMemoryLoader;
        void Failed();

        CMemoryLoader& loader_;
        CTransfer* dialog_;
        int limit_;
        int tried_ = 0;
        QuietTries* outer_;
        std::unique_ptr<RetryNotice> notice_;
        bool failed_ = false;
    };

    // ---- Position walk ----
    Chan* ChannelAtPosition(Object* radioNode, TransferPosition* position);
    // 0 = there is a next position, 255 = the transfer is complete.
    BYTE AdvancePosition(TransferPosition* position);

    // ---- AOR families (Load_ar8000.cpp, Load_ar8200.cpp) ----
    void UploadAR8000(Group* group, TransferPosition* position, CTransfer* dialog);
    void DownloadAR8000(Group* group, TransferPosition* position, CTransfer* dialog);
    void UploadAR8200(Group* group, TransferPosition* position, CTransfer* dialog);
    void DownloadAR8200(Group* group, TransferPosition* position, CTransfer* dialog);

    // ---- Uniden BC785D family (Load_bc785d.cpp, Load_bc785d_bank.cpp): 0 done, 1 stopped ----
    void UploadBC785D(Group* group, CTransfer* dialog);
    void DownloadBC785D(Group* group, CTransfer* dialog);
    int ReadSearchRangeBC785D(Range* range, CTransfer* dialog);
    int WriteSearchRangeBC785D(Range* range, CTransfer* dialog);
    int ReadBankBC785D(Bank* bank, Group* group, CTransfer* dialog);
    int WriteBankBC785D(Bank* bank, Group* group, CTransfer* dialog);
    int ReadChannelBC785D(Chan* channel, CTransfer* dialog);
    int WriteChannelBC785D(Chan* channel, CTransfer* dialog);
    // The channel's line of the progress box: its name, or without one what it holds (its
    // frequency, "empty" for a slot with none), never the name of a channel before it.
    std::string ChannelLineBC785D(const Chan& channel) const;
    int ReadIdCodeBC785D(User* user, Bank* bank, CTransfer* dialog, int slot);
    int WriteIdCodeBC785D(User* user, Bank* bank, CTransfer* dialog, int slot);
    // 0 = `title` is the highlighted menu row; 1 = it never showed, or cancelled.
    int WaitMenuTitle(const char* title, int line, CTransfer* dialog);
    // The display offset of the highlighted row (0, 32, 64, 96), 256 for none, -1 when the keys
    // or the display reads failed or the operator cancelled.
    int ReadCursorRow(const char* keys, int line, CTransfer* dialog);
    // The identified model index (4-7), or another value for a scanner outside the family.
    int IdentifyBC785D(Group* group);
    // The memory clear ("AC") when the settings and every bank are ticked; the
    // memory-cleared flag is set only when the scanner took and answered it.
    void ClearScannerMemory(DWORD timeout, CTransfer* dialog);

    // ---- Uniden BC895XLT and BC245XLT (Load_bc895xlt.cpp): 0 done, 1 stopped ----
    void UploadBC895XLT(Group* group, CTransfer* dialog);
    void DownloadBC895XLT(Group* group, CTransfer* dialog);
    void UploadBC245XLT(Group* group, CTransfer* dialog);
    void DownloadBC245XLT(Group* group, CTransfer* dialog);
    int ReadBankBC895XLT(Bank* bank, Group* group, CTransfer* dialog);
    int WriteBankBC895XLT(Bank* bank, Group* group, CTransfer* dialog);
    int ReadBankBC245XLT(Bank* bank, Group* group, CTransfer* dialog);
    int WriteBankBC245XLT(Bank* bank, Group* group, CTransfer* dialog);
    int ReadChannelWithRetry(Chan* channel, CTransfer* dialog);
    int ReadSearchLimits(Range* range, CTransfer* dialog);
    int WriteSearchLimits(Range* range, CTransfer* dialog);
    int WriteChannelBC895XLT(Chan* channel, CTransfer* dialog);
    int WriteChannelBC245XLT(Chan* channel, CTransfer* dialog);
    int ReadIdCodeBC245XLT(User* user, Bank* bank, CTransfer* dialog, int slot);
    // One slot of the ID list the BC895XLT gives on its control channel (EnterIdList first).
    int ReadIdCodeBC895XLT(User* user, Bank* bank, Group* group, CTransfer* dialog, int slot);
    int WriteIdCodeBC245XLT(User* user, Bank* bank, CTransfer* dialog, int slot);
    // 0 = the bank's control channel is received; -1 = the operator passed its IDs over.
    int EnterIdList(CTransfer* dialog, Bank* bank);

    // ---- PRO-2052 (Load_pro2052.cpp): 0 go on, 1 stop ----
    void UploadPRO2052(Group* group, CTransfer* dialog);
    void DownloadPRO2052(Group* group, CTransfer* dialog);
    int ReadBankPRO2052(Bank* bank, Group* group, CTransfer* dialog);
    int WriteBankPRO2052(Bank* bank, Group* group, CTransfer* dialog);
    int ReadRangePRO2052(Range* range, CTransfer* dialog);
    int WriteRangePRO2052(Range* range, CTransfer* dialog);
    int ReadIdCodePRO2052(User* user, Bank* bank, CTransfer* dialog, int slot);
    int WriteIdCodePRO2052(User* user, Bank* bank, CTransfer* dialog, int slot);

    // ---- Trunk Tracker types 45 and 51 (Load_unidentt.cpp): 0 go on, 1 stop ----
    void UploadUnidenTT(Group* group, CTransfer* dialog);
    void DownloadUnidenTT(Group* group, CTransfer* dialog);
    int ReadBankUnidenTT(Bank* bank, Group* group, CTransfer* dialog);
    int WriteBankUnidenTT(Bank* bank, Group* group, CTransfer* dialog);
    int ReadChannelUnidenTT(Chan* channel, CTransfer* dialog);
    int WriteChannelUnidenTT(Chan* channel, CTransfer* dialog);
    int ReadIdCodeUnidenTT(User* user, Bank* bank, CTransfer* dialog, int slot);
    int WriteIdCodeUnidenTT(User* user, Bank* bank, CTransfer* dialog, int slot);
    int ReadRangeUnidenTT(Range* range, CTransfer* dialog);
    int WriteRangeUnidenTT(Range* range, CTransfer* dialog);

    // ---- A Uniden bank's ID list (Load_bc785d.cpp): 0 go on, 1 stop ----
    // `step` (user, slot) reads or writes one slot, slots counted from 0 below the radio's ID
    // slots per bank.
    using IdSlotStep = std::function<int(User* user, int slot)>;
    // A read step's answer when the scanner's list ends at its slot (the BC895XLT answers "NG"
    // there): the slots after it are not read, and the bank counts as read.
    static constexpr int kIdListEnds = 2;
    // Every slot of the scanner gets its place in the group, empty or not. A slot not read stops
    // the transfer there: the slots after it would keep what the group held before, so the bank
    // does not count as read, and the operator reads why (unless he stopped it, or was asked
    // already).
    int ReadIdList(Bank* bank, CTransfer* dialog, const IdSlotStep& read);
    // After a memory clear a slot with nothing in it is passed over (it keeps its place).
    int WriteIdList(Bank* bank, const IdSlotStep& write);

    // ---- BCT8 (Load_bct8.cpp): 0 go on, 1 stop ----
    void UploadBCT8(Group* group, CTransfer* dialog);
    void DownloadBCT8(Group* group, CTransfer* dialog);
    int ReadBankBCT8(Bank* bank, Group* group, CTransfer* dialog);
    int WriteBankBCT8(Bank* bank, Group* group, CTransfer* dialog);
    int ReadChannelBCT8(Chan* channel, CTransfer* dialog);
    int WriteChannelBCT8(Chan* channel, CTransfer* dialog);
    int ReadIdCodeBCT8(User* user, Bank* bank, CTransfer* dialog, int slot);
    int WriteIdCodeBCT8(User* user, Bank* bank, CTransfer* dialog, int slot);

    // ---- Icom R10 clone image (Load_r10.cpp) ----
    void UploadR10Image(Group* group, TransferPosition* position, CTransfer* dialog);
    void DownloadR10Image(Group* group, TransferPosition* position, CTransfer* dialog);
    // One channel (index taken modulo 1000) or bank name in a 16384-byte image. The encoder
    // fills an empty info text from the name, so it changes the channel.
    static void EncodeR10Channel(BYTE* image, Chan* channel, int index, BYTE restriction);
    static void DecodeR10Channel(const BYTE* image, Chan* channel, int index);
    static void EncodeR10BankName(BYTE* image, Bank* bank, int index);
    static void DecodeR10BankName(const BYTE* image, Bank* bank, int index);

    // ---- TrunkTracker IV programming session (Loadttiv.cpp) ----
    // The open progress dialog, or null when the session did not start (the reason was shown).
    CTransfer* BeginReadSession(int radioType, Rig* rig, CDocument* document, CWnd* parent);
    CTransfer* BeginWriteSession(int radioType, Rig* rig, CDocument* document, CWnd* parent);
    // 0 = radio to PC, non-zero = PC to radio.
    void SetTransferDirection(int toRadio, CTransfer* dialog);
    // The dialog's cancel flag (1 without a dialog); the dialog is gone afterwards.
    int EndProgramSession(CTransfer* dialog);

    // ---- TrunkTracker IV reply fields and value encodings (Loadttiv_codec.cpp) ----
    // Splits the last reply into the field texts and values. The number of fields, or 0 when
    // `expected` is given and the reply's command word is another.
    int SplitReply(const char* expected);
    // Field `index` of the last split; empty (value 0) at or above the split's count.
    std::string FieldText(int index) const;
    DWORD FieldValue(int index) const;
    // Positions in units of 360/2^32 degree; a malformed text decodes as 0.
    static int32_t DecodeLatitude(const std::string& text);
    static int32_t DecodeLongitude(const std::string& text);
    static std::string EncodeLatitude(int32_t angle);
    static std::string EncodeLongitude(int32_t angle);
    static std::string EncodeNumberOrNone(WORD value);
    static std::string EncodeColor(BYTE value);
    // The backlight of a scanner that lights only red or green (types 104, 106, 138): a colour
    // code of the profile's choices as the one of the two it names; a code the scanner cannot
    // show, or 1 (what earlier reads stored for red), lights it red, and 0 green.
    static std::string EncodeRedGreenBacklight(BYTE value);
    static std::string EncodeHexCode(WORD value);
    static std::string EncodeStdSplCustom(BYTE value);
    static BYTE DecodeModulation(const std::string& text);
    static BYTE DecodeNumberOrInf(const std::string& text);
    static std::string EncodeNumberOrInf(BYTE value);
    // A quick or start key of reply field `index` (255 = none); width 1 or 2 digits.
    BYTE DecodeKeyDigits(int index, int width) const;
    static std::string EncodeKeyDigits(BYTE value, int width);

    // ---- TrunkTracker IV settings nodes (Loadttiv_settings.cpp): 0 done, 1 failed ----
    int ReadGlobalSettings(Blob* node, CTransfer* dialog);
    int WriteGlobalSettings(Blob* node, CTransfer* dialog);
    int ReadWeatherSettings(Blob* node, CTransfer* dialog);
    int WriteWeatherSettings(Blob* node, CTransfer* dialog);
    int ReadServiceSettings(Blob* node, CTransfer* dialog);
    int WriteServiceSettings(Blob* node, CTransfer* dialog);
    int ReadSearchSettings(Blob* node, CTransfer* dialog);
    int WriteSearchSettings(Blob* node, CTransfer* dialog);
    int ReadToneOutSettings(Blob* node, CTransfer* dialog);
    int WriteToneOutSettings(Blob* node, CTransfer* dialog);

    // ---- Location alerts, memory and links (Loadttiv_memory.cpp): 0 done, 1 failed ----
    int ReadLocationAlert(LocAlert* alert, CTransfer* dialog);
    int WriteLocationAlert(LocAlert* alert, CTransfer* dialog);
    int ReadLocationAlertList(CTransfer* dialog);
    // The alert index the list maps `key` ("%u:%s") to; 0 when it maps none.
    DWORD LocationAlertIndex(const std::string& key) const;
    int ClearMemory(CTransfer* dialog);
    int ReadMemoryStatus(Root* profile, CTransfer* dialog);
    int ReadObjectLinks(DRMBase* object, CTransfer* dialog);

    // ---- TrunkTracker IV objects (Loadttiv_objects.cpp): 0 done, 1 failed ----
    int ReadObject(Object* object, int radioType, CTransfer* dialog);
    // The owner may be null for a system or the profile; a site, pool, frequency or talk
    // group needs it (the creation names the owner's index).
    int WriteObject(Object* object, Object* owner, int radioType, CTransfer* dialog, BYTE writeOption);
    int DeleteObject(Object* object, int radioType, CTransfer* dialog);
    // 0 when the scanner still holds the object (systems and alerts: found by name, and the
    // index taken).
    int VerifyObjectIndex(Object* object, int radioType, CTransfer* dialog);
    int CreateObject(Object* object, Object* owner, int radioType, CTransfer* dialog);
    int ReadProfile(Root* profile, CTransfer* dialog);
    int WriteProfile(Root* profile, CTransfer* dialog);
    // One entry per scanner system: "name\x01index".
    int ReadSystemList(std::vector<std::string>* list, std::string* esn, CTransfer* dialog);
    int LoadSystemIndexMap(CTransfer* dialog);
    // Whether a writer accepts the settings node as it stands.
    static bool SettingsNodeWritable(const Blob* node);

    // ---- TrunkTracker IV systems and what they hold (Loadttiv_system.cpp): 0 done, 1 failed ----
    int ReadSystem(System* system, CTransfer* dialog);
    int WriteSystem(System* system, CTransfer* dialog);
    int ReadSite(Site* site, System* system, CTransfer* dialog);
    int WriteSite(Site* site, System* system, CTransfer* dialog);
    int ReadGroup(Site* group, System* system, CTransfer* dialog);
    int WriteGroup(Site* group, System* system, CTransfer* dialog);
    int ReadPool(Pool* pool, System* system, CTransfer* dialog);
    int WritePool(Pool* pool, System* system, CTransfer* dialog);
    int ReadTalkGroup(Talk* talk, Pool* pool, int kind, const uint8_t* fleetMap, CTransfer* dialog);
    int WriteTalkGroup(Talk* talk, Pool* pool, System* system, CTransfer* dialog);
    int ReadChannel(Freq* freq, Site* owner, CTransfer* dialog);
    int WriteChannel(Freq* freq, Site* owner, CTransfer* dialog);
    // The scanner's tone index of a channel (0 none, 64-113 CTCSS, 127 search, 128-231 DCS).
    static unsigned ScannerToneIndex(const Freq& freq);
    static void StoreScannerTone(Freq& freq, unsigned index);
    // A talk group id as the "TIN" line carries it, by the system's kind.
    static std::string TalkGroupIdText(IdRecord& id, int kind);
    // The pool the reader makes of a system's locked-out talk groups; never written back.
    static bool IsLockedOutPool(const Pool* pool);
    static constexpr const char* kLockedOutPoolName = "Locked Out Talk Groups";

    // One TrunkTracker IV line: sent, and its reply split with `word`. The field count, or -1
    // when the send failed or was cancelled (the command channel has reported it).
    int Query(const std::string& line, const char* word, int sourceLine, CTransfer* dialog);
    // A set line: 0 when the scanner answered its command word and "OK", else 1.
    int SetLine(const std::string& line, const char* word, int sourceLine, CTransfer* dialog);
    int RadioType() const;

    // Points the command channel at `rig` (its raw command and status read).
    void UseRig(Rig* rig);
    // The device copy as the last status read left it.
    const device& DeviceCopy() const { return m_device; }
    device& DeviceCopy() { return m_device; }
    const std::string& PendingText() const { return m_pending; }
    const std::string& LastSentText() const { return m_lastSent; }
    void Pause(DWORD milliseconds);

    // ---- Members, in the order the transfers know them ----
    std::map<std::string, void*> m_systemIndex;
    std::map<std::string, void*> m_secondIndex;
    Rig* m_rig = nullptr;
    Radio* m_radio = nullptr; // owned
    CDocument* m_document = nullptr;
    CWnd* m_parent = nullptr;
    Object* m_radioNode = nullptr;
    device m_device{};
    std::string m_pending;
    // The innermost family loop that tries its commands quietly, if any.
    QuietTries* m_quietTries = nullptr;
    std::string m_lastSent;
    std::string m_work;
    std::array<std::string, 36> m_fieldTexts;
    std::array<DWORD, 36> m_fieldValues{};
    int m_fieldCount = 0;
    DWORD m_replyTimeout = 5000;
    std::array<DWORD, 5> m_memoryReport{};
    DWORD m_freeBanks = 0;
    WORD m_skipTo = 0;
    CBankSelect m_bankSelect;
    BYTE m_memoryCleared = 0;
    // 255 once the transfer got past its options and opening to the work itself.
    BYTE m_procedureRan = 0;
    // 255 once a failure was reported (a refused call, a missing reply, an Abort/Retry/Ignore
    // box), whatever the operator answered: what was read then is not the radio's memory.
    BYTE m_failureReported = 0;
    // 255 when the work ran to its end: nothing refused, failed, cancelled or aborted. Only
    // such an upload may replace what a file holds.
    BYTE m_completed = 0;
    // The file the transfer fills when it is not the document's own (a radio window's upload
    // fills its scan list's group file): the progress and error boxes name it.
    std::string m_targetFile;
    // The path of the file the transfer fills (empty for a document of no file).
    std::string TransferredFile() const;
    BYTE m_rigGiven = 0;
    BYTE m_hfInMHz = 0;
    BYTE m_systemListRead = 0;
    BYTE m_secondListRead = 0;
    BYTE m_skipping = 0;
    BYTE m_writeOption = 0;
    // 255 while this session holds the rig's engine, and the engine's mode when it took it.
    BYTE m_engineHeld = 0;
    BYTE m_heldMode = 0;

    TransferRigLink m_link;

private:
    // The name shown in error reports.
    std::string RigName() const;
    void ReportRefused(const char* operation, int line, WORD status);
    std::string ErrorDetails(int line, const std::string& file, const std::string& sent) const;
    // When the device's link is lost (a pulled cable, a port gone), no try can reach the radio:
    // says so once, naming the radio and the file, and ends the transfer (TransferAbort).
    // Otherwise nothing.
    void EndIfLinkLost(int line);
    BYTE m_linkLostTold = 0;
    // SendPending, with the failure's box left to the caller when `report` is false (a
    // command that is tried again shows one box for all its tries).
    int SendPendingReported(int line, CTransfer* dialog, bool report);
    CTransfer* BeginSession(int radioType, Rig* rig, CDocument* document, CWnd* parent, int toRadio);
    // A radio window's engine polls the scanner between its steps, and a session's replies
    // would be taken among the polls: the engine holds and its device goes quiet for the
    // session (HoldEngine), and scans again after it (ReleaseEngine).
    void HoldEngine(Rig* rig);
    void ReleaseEngine();
    // One line after Stop: sent once, its reply waited for without a dialog, nothing shown.
    void SendClosingLine(const char* text);
    int ReadSettingsNode(Blob* node, CTransfer* dialog);
    int WriteSettingsNode(Blob* node, CTransfer* dialog);
    int WriteObjectData(Object* object, Object* owner, CTransfer* dialog);
    int LocateSystem(System* system, CTransfer* dialog);
    int VerifySite(Site* site, CTransfer* dialog);
    int VerifyPool(Pool* pool, CTransfer* dialog);
    int VerifyChannel(Freq* freq, CTransfer* dialog);
    int VerifyTalkGroup(Talk* talk, CTransfer* dialog);
    int LocateLocAlert(LocAlert* alert, CTransfer* dialog);
    int VerifyNamed(const char* word, DRMBase* object, int nameField, int minimum, int maximum,
                    CTransfer* dialog);
    int DeleteAtIndex(uint32_t typeCode, DWORD index, CTransfer* dialog);
    std::string SystemCreationLine(const System& system) const;
    void ReportCapacity(Object* object, Object* owner, CTransfer* dialog);
    int WalkSystemList(CTransfer* dialog, const std::function<void(const std::string&, DWORD)>& take);
    std::string WritableNodeProblem(Root* profile, uint32_t subKind);
    int ReadFrequencies(Site* owner, CTransfer* dialog);
    int WriteFrequencies(Site* owner, CTransfer* dialog);
    // Set while a creation may fail for room without a box (an old copy can make room).
    DWORD m_pausedMs = 0;
    BYTE m_quietCapacity = 0;
    BYTE m_capacityExhausted = 0;
    std::unique_ptr<Chan> m_scratch;
    char m_idText[32] = {};
    friend class TransferRun;
};

// The channels of a radio node's banks that hold a frequency: what an upload brought, and what
// a new one would replace.
int StoredChannels(Object* radioNode);

// The radio window's "Upload Memory": the radio's memory is read into the window's scan list and,
// once the upload finished, saved to the list's file. Running it again changes nothing.
void InstallUploadMemoryService();
