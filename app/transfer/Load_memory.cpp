// Upload and download of channel memories: the frame every channel transfer runs in (rig,
// options, progress dialog, pre- and post-transfer calls), the family dispatch, and the
// generic path through the rig's memory calls.
#include "mfc/precompiled.h"

#include "transfer/Load.h"

#include "radio/RadioFrame.h"
#include "radio/radio_panes.h"
#include "shell/device_port_refusal.h"
#include "shell/rig.h"
#include "shell/rig_select.h"

#include "dravik/band_select.h"
#include "dravik/device_descriptor.h"
#include "dravik/group_objects.h"
#include "dravik/id_record.h"
#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "dravik/ui/object_doc.h"
#include "engine/scan_api.h"
#include "mfc/controls.h"
#include "mfc/resources.h"
#include "win/dialogs.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr WORD kRigTagChannelTransfer = 27119;
constexpr DWORD kGenericWriteTimeout = 10000;
constexpr DWORD kCloneTimeout = 100000;
// Placed in the modulation field before each read. A status that comes back with frequency 0 and
// this modulation still in place counts as no answer, so the read is repeated.
constexpr BYTE kNothingRead = 16;
// Counts the first read as well: attempts 1 to 9 go round again when nothing came, and the tenth
// reports an error and ends the upload.
constexpr int kReadAttempts = 10;

// scan_message entries.
enum : int {
    kMessageCapability = 10,
    kMessageGroupReplacement = 12,
    kMessageAR3000Banks = 26,
    kMessageEraseRadio = 33,
    kMessageCloneMode = 64,
    kMessageOptoComStandAlone = 80,
};

// Looks at bit 15 alone, so 0x8003 is an error and 0x0003 is not. It judges the result of opening
// the device; the transfer calls below treat every nonzero status as a failure.
bool IsError(uint32_t status) {
    return (status & 0x8000) != 0;
}

// A family's procedure run one way: the loader, the group, where the transfer stands, its dialog.
using FamilyProcedure = void (*)(CMemoryLoader&, Group*, TransferPosition*, CTransfer*);
// Turns a member function into a plain function whose address fits the table. The compiler picks
// this overload or the next by the member's parameter list, so a table row reads the same for both
// kinds.
template <void (CMemoryLoader::*procedure)(Group*, TransferPosition*, CTransfer*)>
void Procedure(CMemoryLoader& loader, Group* group, TransferPosition* position, CTransfer* dialog) {
    (loader.*procedure)(group, position, dialog);
}
// For procedures that take no position: the argument is dropped here, so Work can call every row
// the same way.
template <void (CMemoryLoader::*procedure)(Group*, CTransfer*)>
void Procedure(CMemoryLoader& loader, Group* group, TransferPosition*, CTransfer* dialog) {
    (loader.*procedure)(group, dialog);
}

// The model families with procedures of their own; every other radio takes the generic path
// through the rig's memory calls.
struct FamilyTransfer {
    ModelFamily family;
    FamilyProcedure upload;
    FamilyProcedure download;
};
// Work takes the first row whose family matches, so a family needs a single row that carries both
// directions.
constexpr FamilyTransfer kFamilyTransfers[] = {
    {ModelFamily::AR8000, Procedure<&CMemoryLoader::UploadAR8000>, Procedure<&CMemoryLoader::DownloadAR8000>},
    {ModelFamily::AR8200, Procedure<&CMemoryLoader::UploadAR8200>, Procedure<&CMemoryLoader::DownloadAR8200>},
    {ModelFamily::BC785D, Procedure<&CMemoryLoader::UploadBC785D>, Procedure<&CMemoryLoader::DownloadBC785D>},
    {ModelFamily::BC895XLT, Procedure<&CMemoryLoader::UploadBC895XLT>,
     Procedure<&CMemoryLoader::DownloadBC895XLT>},
    {ModelFamily::BC245XLT, Procedure<&CMemoryLoader::UploadBC245XLT>,
     Procedure<&CMemoryLoader::DownloadBC245XLT>},
    {ModelFamily::BCT8, Procedure<&CMemoryLoader::UploadBCT8>, Procedure<&CMemoryLoader::DownloadBCT8>},
    {ModelFamily::BC780XLT, Procedure<&CMemoryLoader::UploadUnidenTT>,
     Procedure<&CMemoryLoader::DownloadUnidenTT>},
    {ModelFamily::PRO2052, Procedure<&CMemoryLoader::UploadPRO2052>,
     Procedure<&CMemoryLoader::DownloadPRO2052>},
    {ModelFamily::R10, Procedure<&CMemoryLoader::UploadR10Image>,
     Procedure<&CMemoryLoader::DownloadR10Image>},
};

std::string Cut(const std::string& text, std::size_t length) {
    return text.substr(0, std::min(text.size(), length));
}

// The field is cleared first so that no tail of a longer earlier text survives. Text that fills
// the field leaves no terminating zero, which is why InfoText reads with a length limit.
void SetInfoText(scan_vfo_record& record, const std::string& text) {
    std::memset(record.info_text, 0, sizeof record.info_text);
    std::memcpy(record.info_text, text.data(), std::min(text.size(), sizeof record.info_text));
}

std::string InfoText(const scan_vfo_record& record) {
    return std::string(record.info_text, strnlen(record.info_text, sizeof record.info_text));
}

std::string ChannelText(const Chan& channel) {
    return channel.m_name.empty() ? InfoText(channel.parm) : channel.m_name;
}

// Gives null when the index lies past the list or the object there is not a Bank; the callers then
// skip the bank name and go on with the channel.
Bank* BankOf(Object* node, WORD index) {
    std::vector<Object*>& banks = node->List(OBJECT_LIST_MAIN);
    return index < banks.size() ? dynamic_cast<Bank*>(banks[index]) : nullptr;
}

} // namespace

// Counts only channels with a nonzero frequency that sit directly in the node's banks.
// TransferOptions uses the count to decide whether to ask before replacing, and Run uses it for
// the closing message, so both mean the same by a stored channel. The node must not be null.
int StoredChannels(Object* node) {
    int count = 0;
    for (Object* object : node->List(OBJECT_LIST_MAIN))
        if (auto* bank = dynamic_cast<Bank*>(object))
            for (Object* child : bank->Channels())
                if (auto* channel = dynamic_cast<Chan*>(child); channel && channel->parm.frequency != 0)
                    ++count;
    return count;
}

// What one channel transfer opened, closed again in reverse order however it ends.
class TransferRun {
public:
    // Puts the run's state into the loader, replacing the radio object of any earlier run. A node
    // that is null or not a Group gives type 0. Whether the caller supplied the rig is noted here,
    // because only a rig chosen later by Run is detached at the end.
    TransferRun(CMemoryLoader& loader, Object* node, Rig* rig, CDocument* document, CWnd* parent,
                BYTE direction)
        : loader_(loader), node_(node), direction_(direction) {
        loader.m_document = document;
        loader.m_parent = parent;
        loader.m_radioNode = node;
        auto* group = dynamic_cast<Group*>(node);
        type_ = group != nullptr ? group->m_radioType : 0;
        delete loader.m_radio;
        loader.m_radio = Radio::CreateRadio(type_);
        loader.m_rigGiven = rig != nullptr ? 255 : 0;
        loader.UseRig(rig);
        loader.m_hfInMHz =
            CScanApp::GetScanApp()->GetProfileIntA("Settings", "HFFreqDisplayMHz", 1) != 0 ? 255 : 0;
    }

    void Run();

private:
    // Upload means radio to PC throughout, and download means PC to radio.
    bool Upload() const { return direction_ == TRANSFER_RADIO_TO_PC; }
    const char* DirectionText() const { return Upload() ? "Radio to PC" : "PC to Radio"; }
    void ReleaseRig();
    void ShowProgress();
    // False when the work stopped before its end without a report of its own.
    bool Work();
    bool GenericUpload();
    bool GenericDownload();
    void Progress(WORD bank, WORD channel, const std::string& text, DWORD frequency);

    // Held by reference, so the loader must outlive the run. The outcome, m_completed and
    // m_procedureRan, stays in it for the caller after the run is gone.
    CMemoryLoader& loader_;
    Object* node_;
    BYTE direction_;
    int type_ = 0;
    // Shared by the option dialogs, the family procedures and the generic loops: TransferOptions
    // sets where it starts, and AdvancePosition moves it on.
    TransferPosition position_;
    // Its address goes to the waits and the family procedures, and its m_cancel is what the loops
    // and the final result check.
    CTransfer dialog_;
};

// Detaches only a rig that Run selected itself; one handed in by the caller keeps its attachment.
// Each way out of Run after the rig is attached has to pass through here.
void TransferRun::ReleaseRig() {
    if (loader_.m_rigGiven == 0 && loader_.m_rig != nullptr)
        loader_.m_rig->DetachWindow(loader_.m_parent, 255);
}

// Checks what can be refused first, then settles the rig, the options and the open device before
// the pre-transfer call. From that call on there is no early return: a failed pre-step or an
// aborted transfer still gets the post-transfer call, the device stop and the rig release.
void TransferRun::Run() {
    Radio* radio = loader_.m_radio;
    CWnd* parent = loader_.m_parent;
    auto* groupDocument = dynamic_cast<CGroupDoc*>(loader_.m_document);
    // The constructor accepts a null node, but the steps below read its name and its channels.
    if (node_ == nullptr) return;
    if (radio == nullptr) {
        // A group made for no radio type this version knows (the browsing samples are for none).
        MessageBeep(MB_ICONINFORMATION);
        MessageBoxA(
            HandleOf(parent),
            "This group is not made for a radio type this version knows, so it cannot be transferred. "
            "Choose its radio type first (Group > Change radio type).",
            Upload() ? "Transfer Radio to PC" : "Transfer PC to Radio", MB_OK | MB_ICONINFORMATION);
        return;
    }
    // These radios run the transfer themselves, so none of the steps below apply to them: no rig
    // selection, options or progress dialog. Without a group document nothing is transferred.
    if (FamilyOfType(radio->type) == ModelFamily::SelfTransferring) {
        if (groupDocument != nullptr) {
            if (Upload())
                radio->Upload(groupDocument, parent, 0xFFFFFFFF);
            else
                radio->Download(groupDocument, parent);
        }
        return;
    }
    const BYTE capability = Upload() ? MEMORY_TRANSFER_UPLOAD : MEMORY_TRANSFER_DOWNLOAD;
    // A DMA scanner's download bit is its programming session's; it has no channel transfer.
    if ((radio->transfer & capability) == 0 || (radio->flags & RADIO_FLAG_DMA_PROFILES) != 0) {
        scan_message(HandleOf(parent), kMessageCapability);
        return;
    }
    if (loader_.m_rig == nullptr) {
        Rig* rig = SelectRig(DirectionText(), 0, type_);
        if (rig == nullptr) {
            MessageBeep(MB_ICONINFORMATION);
            MessageBoxA(
                HandleOf(parent),
                "No radios are installed that match the radio type associated with this group. Please "
                "install a radio of the correct type or change the type of this group from the radio menu.",
                "Radio Type Not Installed", MB_OK | MB_ICONERROR);
            return;
        }
        loader_.UseRig(rig);
        // Pairs with the detach in ReleaseRig, which needs the same parent window.
        rig->AttachWindow(kRigTagChannelTransfer, parent);
    }
    Rig* rig = loader_.m_rig;
    // The direction and the rig name must be in place before TransferOptions runs: it resets the
    // other position fields but carries these two over.
    position_.direction = direction_;
    std::string name;
    rig->GetName(name);
    std::snprintf(position_.rigName, sizeof position_.rigName, "%s", name.c_str());
    // Any nonzero result, 1 or -1, ends the run. The device has not been opened yet, so releasing
    // the rig is all the cleanup needed.
    if (loader_.TransferOptions(parent, &position_, node_, 255) != 0) {
        ReleaseRig();
        return;
    }
    const bool cloneImage = FamilyOfType(type_) == ModelFamily::R10;
    if (cloneImage) scan_message(HandleOf(parent), kMessageCloneMode);
    if (type_ == 14) scan_message(HandleOf(parent), kMessageAR3000Banks);
    // A rig that is already open is used as it is; only a closed one is opened here, and a failure
    // is told to the operator before the rig is released.
    if (!rig->IsOpen()) {
        const uint32_t status = rig->OpenDevice(parent);
        if (IsError(status)) {
            TellDeviceOpenFailure(name, status, Upload() ? "Transfer Radio to PC" : "Transfer PC to Radio",
                                  name.c_str(), "Device Open", CMemoryLoader::kTraceSource, __LINE__);
            ReleaseRig();
            return;
        }
    }
    rig->DeviceStatus(&loader_.m_device);
    ShowProgress();

    scan_vfo_record record{};
    // The yes or no answer travels to the pre-download call in the antenna field; in other cases
    // the field stays 0.
    if (!Upload() && TypeHasTraits(type_, MODEL_TRUNK_ANALYZER))
        record.antenna = scan_message(HandleOf(parent), kMessageOptoComStandAlone) == IDYES ? 255 : 0;
    uint32_t status = Upload() ? rig->PreUpload(&record) : rig->PreDownload(&record);
    // Stays false unless Work returns true, so a failed pre-step and an abort both count as
    // unfinished.
    bool finished = false;
    if (status != 0) {
        CScanApp::GetScanApp()->ErrorMessage(name.c_str(), Upload() ? "Pre-Upload" : "Pre-Download",
                                             CMemoryLoader::kTraceSource, __LINE__, int(status),
                                             MB_ICONERROR);
    } else {
        // A transfer-abort or anything else thrown by the work must not skip the closing
        // steps, nor reach the event loop.
        try {
            finished = Work();
        } catch (const TransferAbort&) {
            loader_.m_pending.clear();
        }
    }
    // Clears what is still pending on the normal way out too, before the post-transfer call is
    // made.
    loader_.m_pending.clear();

    record = {};
    // Made even when the pre-step failed or the work was aborted, with a fresh record so that
    // nothing from the pre-step is passed on.
    status = Upload() ? rig->PostUpload(&record) : rig->PostDownload(&record);
    // Work returns true for a family procedure whatever came of it, so finished alone is not
    // enough. The reported-failure flag, the cancel flag and the post-step's status must agree
    // before the transfer counts as complete.
    loader_.m_completed =
        finished && status == 0 && loader_.m_failureReported == 0 && dialog_.m_cancel == 0 ? 255 : 0;
    if (status != 0) {
        CScanApp::GetScanApp()->ErrorMessage(name.c_str(), Upload() ? "Post-Upload" : "Post-Download",
                                             CMemoryLoader::kTraceSource, __LINE__, int(status),
                                             MB_ICONERROR);
    } else if (cloneImage && !Upload()) {
        // A clone-image download is not over when the post-step returns: the dialog stays up with
        // a new text while the loader waits with the long clone timeout.
        dialog_.SetItem(IDC_TRANSFER_STATUS, "Downloading radio memory - please wait.");
        loader_.WaitReply(kCloneTimeout, &dialog_);
    }
    if (type_ == 14 && position_.stepCount > 399) {
        // Leaves the radio on a channel of its first bank.
        record = {};
        record.channel_number = 100;
        rig->MemRead(&record);
        loader_.WaitReply(5000, nullptr);
    }
    // The device is stopped before the rig is released, and both come before the closing message
    // box, so the rig is not held while the operator reads it.
    rig->DeviceStop();
    ReleaseRig();
    MessageBeep(MB_ICONINFORMATION);
    // A transfer that did not finish moved part of the memory at most.
    const uint32_t scope = position_.partial != 0 || loader_.m_completed == 0 ? 0xFFFFFFFEu : 0xFFFFFFFFu;
    if (Upload()) {
        if (groupDocument != nullptr)
            groupDocument->RegisterImageTransfer(nullptr, nullptr, scope, 0, 0, node_->m_name,
                                                 loader_.m_radio);
        dialog_.DestroyWindow();
        // The operator reads what came: a radio whose memory is empty gives a group of none.
        if (loader_.m_completed != 0) {
            // Counted from the group after the transfer. A count of 1 reads "1 channel", while 0
            // and 2 read "0 channels" and "2 channels".
            const int read = StoredChannels(node_);
            const std::string text = "Radio to PC from " + name + " is complete: the group holds " +
                                     std::to_string(read) + (read == 1 ? " channel" : " channels") +
                                     " read with a frequency.";
            MessageBoxA(HandleOf(parent), text.c_str(), "Transfer Complete", MB_OK | MB_ICONINFORMATION);
        }
    } else {
        dialog_.DestroyWindow();
        if (groupDocument != nullptr)
            groupDocument->RegisterImageTransfer(nullptr, nullptr, scope, 1, 0, node_->m_name,
                                                 loader_.m_radio);
    }
}

void TransferRun::ShowProgress() {
    CWnd* parent = loader_.m_parent;
    // A dialog that cannot be created does not stop the transfer; it goes on without the progress
    // window.
    if (!dialog_.Create(parent)) return;
    CDocument* document = loader_.m_document;
    dialog_.SetItem(IDC_TRANSFER_STATUS, document ? std::string(document->GetTitle()) : std::string());
    dialog_.SetItem(IDC_TRANSFER_DIRECTION, DirectionText());
    dialog_.SetItem(IDC_TRANSFER_RIG, position_.rigName);
    const std::string file = CScanApp::GetScanApp()->RemoveDocPath(loader_.TransferredFile());
    dialog_.SetItem(IDC_TRANSFER_FILE, file.empty() ? "Untitled." : file);
    if (dialog_.m_icon != nullptr)
        dialog_.m_icon->SetIcon(AfxLoadIcon(Upload() ? IDI_RADIO_TO_PC : IDI_PC_TO_RADIO));
    dialog_.SetActiveWindow();
    dialog_.EnableWindow(TRUE);
}

// A clone-image radio first waits for its whole image. After that the family table decides, and a
// family without a row takes the generic loop for its direction.
bool TransferRun::Work() {
    // The pre-step started the radio's clone stream in both directions: a download patches
    // the image the radio sent, so it needs the whole image too.
    if (FamilyOfType(type_) == ModelFamily::R10) {
        dialog_.SetItem(IDC_TRANSFER_STATUS, "Uploading radio memory - please wait.");
        // A nonzero result means the image did not arrive, so no procedure is run on it. Returning
        // false still lets Run make its closing calls.
        if (loader_.WaitReply(kCloneTimeout, &dialog_) != 0) return false;
    }
    // Set before the first channel is stored, so an upload that breaks off halfway still leaves
    // the document marked as changed.
    if (Upload() && loader_.m_document != nullptr) loader_.m_document->SetModifiedFlag(TRUE);
    // Set only once the clone image, where one is needed, has arrived. The upload service reads it
    // to tell a transfer that got this far from one that was refused or dismissed earlier.
    loader_.m_procedureRan = 255;
    auto* group = dynamic_cast<Group*>(node_);
    const ModelFamily family = FamilyOfType(type_);
    for (const FamilyTransfer& row : kFamilyTransfers)
        if (row.family == family) {
            (Upload() ? row.upload : row.download)(loader_, group, &position_, &dialog_);
            // The family procedures report their own failures through the command channel.
            return true;
        }
    return Upload() ? GenericUpload() : GenericDownload();
}

// Bank and channel are the radio's own numbers, not indexes into the group.
void TransferRun::Progress(WORD bank, WORD channel, const std::string& text, DWORD frequency) {
    dialog_.SetItem(IDC_TRANSFER_BANK, std::to_string(bank));
    dialog_.SetItem(IDC_TRANSFER_CHANNEL, std::to_string(channel));
    dialog_.SetItem(IDC_TRANSFER_STATUS, text);
    dialog_.SetItem(IDC_TRANSFER_FREQUENCY,
                    ChannelFrequencyText(*loader_.m_radio, frequency, loader_.m_hfInMHz));
}

// For each position it finds the group's channel, reads the radio's channel into it and advances.
// True means the positions ran out; false means a failed call, a missing reply or a cancel, with
// the channels stored so far left in the group.
bool TransferRun::GenericUpload() {
    Radio& radio = *loader_.m_radio;
    Rig& rig = *loader_.m_rig;
    CScanApp& app = *CScanApp::GetScanApp();
    TransferPosition& p = position_;
    // No bank number equals -1, so the name of the first bank is handled too.
    int lastBank = -1;
    // The skip state lives in the loader, so what an earlier upload left there has to be cleared.
    loader_.m_skipping = 0;
    loader_.m_skipTo = 0;
    for (;;) {
        Chan* channel = loader_.ChannelAtPosition(node_, &p);
        if (channel == nullptr) return true;
        // The address comes from the radio's bank and channel numbers, while the channel object
        // was found through the group's indexes; the two can differ when a transfer starts at
        // different places on each side.
        const WORD address = WORD(radio.ChannelAddress(p.bank, p.channel));
        // A partial transfer leaves the group's bank names alone. In a full one, remembering the
        // last bank keeps this to one call per bank instead of one per channel.
        if ((radio.capabilities & RADIO_CAP_BANK_NAMES) != 0 && p.partial == 0 && p.bank != lastBank) {
            if (Bank* bank = BankOf(node_, p.bankIndex)) {
                lastBank = p.bank;
                scan_vfo_record record{};
                record.channel_number = address;
                const uint32_t status = rig.GetBankName(&record);
                if (status != 0) {
                    app.ErrorMessage(p.rigName, "Read Bank Name", CMemoryLoader::kTraceSource, __LINE__,
                                     int(status), MB_ICONERROR);
                    return false;
                }
                bank->m_name = InfoText(record);
            }
        }
        scan_vfo_record record{};
        // Left in three ways: break with a record to store, continue for another attempt, or
        // return on failure or cancel.
        for (int attempt = 1;; ++attempt) {
            record = {};
            record.channel_number = address;
            record.modulation = kNothingRead;
            if (loader_.m_skipping != 0 && address < loader_.m_skipTo) break; // stored empty, unread
            uint32_t status = rig.MemRead(&record);
            if (status != 0) {
                app.ErrorMessage(p.rigName, "Read Channel", CMemoryLoader::kTraceSource, __LINE__,
                                 int(status), MB_ICONERROR);
                return false;
            }
            // The reply has to be in before the status is asked for: the channel is taken from the
            // m_device that DeviceStatus fills, not from the record passed to MemRead.
            if (loader_.WaitReply(5000, &dialog_) != 0) return false;
            status = rig.DeviceStatus(&loader_.m_device);
            if (status != 0) {
                app.ErrorMessage(p.rigName, "Read Status", CMemoryLoader::kTraceSource, __LINE__, int(status),
                                 MB_ICONERROR);
                return false;
            }
            const WORD reported = loader_.m_device.current_vfo.channel_number;
            if (type_ == 78 && reported != address) {
                // The radio skips unused channels: store them empty up to the one it reports.
                record = {};
                // If 5 was asked for and 9 is reported, 5 is stored empty now, 6 to 8 are stored
                // empty by the check above without a read, and 9 is read again. A report of 0 sets
                // the limit to 0xFFFF, so the remaining addresses below it are stored empty.
                loader_.m_skipTo = reported == 0 ? 0xFFFF : reported;
                loader_.m_skipping = 255;
            } else {
                record = loader_.m_device.current_vfo;
            }
            // Both conditions are needed: an unused channel may have frequency 0 as well, but with
            // another modulation value it is accepted as a real, empty answer.
            if (record.frequency == 0 && record.modulation == kNothingRead) {
                if (attempt < kReadAttempts) continue;
                app.ErrorMessage(p.rigName, "Read Status", CMemoryLoader::kTraceSource, __LINE__, 0x9800,
                                 MB_ICONERROR);
                return false;
            }
            // Checked before the record is stored, so a cancel leaves the current channel of the
            // group as it was.
            if (dialog_.m_cancel != 0) return false;
            break;
        }
        // The old contents are reset before the new parameters go in, so the channel is replaced
        // rather than merged with what it held.
        channel->reset();
        channel->SetParm(&record);
        const std::string info = InfoText(record);
        // An empty info text does not overwrite the name, and radios that keep no names there
        // never set it.
        if ((radio.capabilities & RADIO_CAP_NAMES_IN_INFO) != 0 && !info.empty()) channel->m_name = info;
        Progress(p.bank, p.channel, ChannelText(*channel), channel->parm.frequency);
        ++p.storedCount;
        if (loader_.AdvancePosition(&p) == 255) return true;
    }
}

// Follows the same steps as GenericUpload in the other direction: bank name at each new bank, then
// write, wait and check status for each channel. The first failure ends the loop, and the channels
// already written stay in the radio.
bool TransferRun::GenericDownload() {
    Radio& radio = *loader_.m_radio;
    Rig& rig = *loader_.m_rig;
    CScanApp& app = *CScanApp::GetScanApp();
    TransferPosition& p = position_;
    int lastBank = -1;
    CBandSelect bands;
    for (;;) {
        Chan* channel = loader_.ChannelAtPosition(node_, &p);
        if (channel == nullptr) return true;
        const WORD address = WORD(radio.ChannelAddress(p.bank, p.channel));
        if ((radio.capabilities & RADIO_CAP_BANK_NAMES) != 0 && p.partial == 0 && p.bank != lastBank) {
            if (Bank* bank = BankOf(node_, p.bankIndex)) {
                lastBank = p.bank;
                scan_vfo_record record{};
                record.channel_number = address;
                SetInfoText(record, Cut(bank->m_name, 16));
                const uint32_t status = rig.SetBankName(&record);
                if (status != 0) {
                    app.ErrorMessage(p.rigName, "Write Bank Name", CMemoryLoader::kTraceSource, __LINE__,
                                     int(status), MB_ICONERROR);
                    return false;
                }
            }
        }
        // Works on a copy, so the address, text and step filled in below go to the radio and not
        // back into the group.
        scan_vfo_record record = channel->parm;
        // The channel's own info text has priority; the first 16 characters of its name are used
        // only when that text is empty.
        if (InfoText(record).empty()) SetInfoText(record, Cut(channel->m_name, 16));
        record.channel_number = address;
        // Only a missing step is filled in. LocateBand works on a separate probe, so just the step
        // is taken over from it, and when no band is located the step becomes 25000.
        if (record.step == 0) {
            scan_vfo_record probe = record;
            record.step = bands.LocateBand(probe) == 1 ? probe.step : 25000;
        }
        // Checked before the write, so after a cancel no further channel is sent.
        if (dialog_.m_cancel != 0) return false;
        Progress(p.bank, p.channel, channel->m_name, record.frequency);
        uint32_t status = rig.MemWrite(&record);
        if (status != 0) {
            app.ErrorMessage(p.rigName, "Write Channel", CMemoryLoader::kTraceSource, __LINE__, int(status),
                             MB_ICONERROR);
            return false;
        }
        // Reply and status are both checked before the position moves on, so a write that fails is
        // reported for its own channel.
        if (loader_.WaitReply(kGenericWriteTimeout, &dialog_) != 0) return false;
        status = rig.DeviceStatus(&loader_.m_device);
        if (status != 0) {
            app.ErrorMessage(p.rigName, "Read Status", CMemoryLoader::kTraceSource, __LINE__, int(status),
                             MB_ICONERROR);
            return false;
        }
        if (loader_.AdvancePosition(&p) == 255) return true;
    }
}

// The run lives only for this statement, and its result is left in the loader's members. With a
// null rig, Run picks one that matches the group's radio type.
void CMemoryLoader::UploadMemory(Object* radioNode, Rig* rig, CDocument* document, CWnd* parent) {
    TransferRun(*this, radioNode, rig, document, parent, TRANSFER_RADIO_TO_PC).Run();
}

void CMemoryLoader::DownloadMemory(Object* radioNode, Rig* rig, CDocument* document, CWnd* parent) {
    TransferRun(*this, radioNode, rig, document, parent, TRANSFER_PC_TO_RADIO).Run();
}

// Returns 0 to go ahead, and 1 or -1 when something is missing or the operator backs out. It
// resets the position to the whole radio, looks for marked channels, lets the dialogs narrow the
// choice, and last turns the start numbers into indexes.
int CMemoryLoader::TransferOptions(CWnd* parent, TransferPosition* position, Object* radioNode, BYTE ask) {
    if (position == nullptr || m_radio == nullptr || radioNode == nullptr) return 1;
    Radio& radio = *m_radio;
    TransferPosition& p = *position;
    const BYTE direction = p.direction;
    char rigName[sizeof p.rigName];
    std::memcpy(rigName, p.rigName, sizeof rigName);
    // The cast makes the assignment reset only the base part of the position. Direction and rig
    // name belong to what is reset, so they are put back right after.
    static_cast<TransferPositionFields&>(p) = TransferPositionFields{};
    p.direction = direction;
    std::memcpy(p.rigName, rigName, sizeof rigName);
    p.radio = m_radio;
    p.channelCount = radio.totalChannels;
    p.radioStartBank = p.groupStartBank = radio.firstBank;
    p.radioStartChannel = p.groupStartChannel = radio.firstChannel;
    p.Save();

    const int type = radio.type;
    // Only Cancel counts as a refusal. An upload warns about replacing the group, a download about
    // erasing the radio.
    auto confirm = [&]() {
        const int message = direction == TRANSFER_RADIO_TO_PC ? kMessageGroupReplacement : kMessageEraseRadio;
        return scan_message(HandleOf(parent), message) != IDCANCEL;
    };
    // With the whole memory moving at once, marks, map and start positions have no part in it, so
    // the confirmation is the only question.
    if (TypeHasTraits(type, MODEL_WHOLE_MEMORY_TRANSFER)) return confirm() ? 0 : -1;
    if (ask == 0) return 0;

    // Marked channels: the grid's channel column says which marker word counts.
    int column = kGridColumnCount;
    // Takes the first channel column. If the grid has none, column stays at kGridColumnCount, the
    // marker scan is skipped and no channel counts as marked.
    for (int i = 0; i < kGridColumnCount; ++i)
        if (radio.gridColumns[std::size_t(i)] == OBJECT_TYPE_CHAN) {
            column = i;
            break;
        }
    WORD marked = 0;
    if (column < kGridColumnCount) {
        WORD bankNumber = radio.firstBank;
        WORD channelNumber = radio.firstChannel;
        for (Object* object : radioNode->List(OBJECT_LIST_MAIN)) {
            auto* bank = dynamic_cast<Bank*>(object);
            if (bank == nullptr) continue;
            // Without straight numbering each bank starts again at the first channel; with it the
            // count runs on. For banks of 50 starting at 1, the second bank begins at 1 or at 51.
            if (!radio.straightNumbering) channelNumber = radio.firstChannel;
            for (Object* child : bank->Channels()) {
                const uint32_t kind = child->Type();
                if (kind != OBJECT_TYPE_CHAN_ALT && kind != OBJECT_TYPE_CHAN && kind != OBJECT_TYPE_RANGE)
                    continue;
                auto* channel = dynamic_cast<Chan*>(child);
                if (channel != nullptr && channel->m_markers[std::size_t(column)] != 0) {
                    // The first marked channel fixes where the transfer starts in the group; later
                    // ones only raise the count.
                    if (marked == 0) {
                        p.groupStartBank = bankNumber;
                        p.groupStartChannel = channelNumber;
                    }
                    ++marked;
                }
                // Unmarked entries advance the number too, so the recorded start matches the
                // channel's real place in its bank. Children of other kinds were skipped above and
                // take no number.
                ++channelNumber;
            }
            ++bankNumber;
        }
    }

    if (TypeHasTraits(type, MODEL_KEYPAD_TRANSFER)) {
        if (!confirm()) return -1;
        m_bankSelect.m_pParentWnd = parent;
        const ModelFamily family = FamilyOfType(type);
        // Families other than these two keep the bank count the dialog already has.
        m_bankSelect.m_bankCount = family == ModelFamily::BCT8      ? 5
                                   : family == ModelFamily::PRO2052 ? 20
                                                                    : m_bankSelect.m_bankCount;
        m_bankSelect.m_caption =
            direction == TRANSFER_RADIO_TO_PC ? "Transfer Radio to PC" : "Transfer PC to Radio";
        if (m_bankSelect.DoModal() != IDOK) return -1;
    } else {
        // An upload replaces what the group holds, here as in the families programmed by keypad:
        // a group that holds channels is not replaced without asking.
        if (direction == TRANSFER_RADIO_TO_PC && StoredChannels(radioNode) != 0 && !confirm()) return -1;
        // Marks turn the transfer into a partial one of that many channels, in replace mode with
        // insert and append switched off.
        if (marked != 0) {
            p.channelCount = marked;
            p.partial = 255;
            p.replaceMode = 255;
            p.insertMode = p.appendMode = 0;
        }
        if (TypeHasTraits(type, MODEL_AOR_TRANSFER)) {
            CAORTransferOptions options(parent);
            options.m_channels = p.showMap != 0;
            options.m_searchBanks = p.familyOption1 != 0;
            options.m_settings = p.familyOption2 != 0;
            if (options.DoModal() != IDOK) return 1;
            // The choices steer the AOR phases: channels, search banks, settings.
            p.showMap = options.m_channels ? 255 : 0;
            p.familyOption1 = options.m_searchBanks ? 255 : 0;
            p.familyOption2 = options.m_settings ? 255 : 0;
        }
        // After the AOR dialog showMap holds the operator's choice of channels, so leaving
        // channels out also skips the map.
        if (p.showMap != 0) {
            CTransferMap map(direction == TRANSFER_RADIO_TO_PC ? IDD_TRANSFER_MAP_UPLOAD
                                                               : IDD_TRANSFER_MAP_DOWNLOAD,
                             parent);
            // The map works on the position itself through this pointer, so the calculations below
            // must come after it and use what it leaves there.
            map.m_position = &p;
            if (map.DoModal() != IDOK) return 1;
        }
    }

    // A radio without banks counts as one bank holding all its channels, which also avoids a
    // division by zero.
    const WORD perBank = radio.banks != 0 ? WORD(radio.totalChannels / radio.banks) : radio.totalChannels;
    WORD r = WORD(p.radioStartChannel - radio.firstChannel);
    WORD g = WORD(p.groupStartChannel - radio.firstChannel);
    // Reduces a running number to a place inside its bank: with first channel 1 and 50 channels
    // per bank, start 120 gives offset 119, and 119 % 50 is 19.
    if (radio.straightNumbering && perBank != 0) {
        r = WORD(r % perBank);
        g = WORD(g % perBank);
    }
    // A transfer of fewer channels that starts at different places within the bank on the two
    // sides is handled as partial even if nothing was marked.
    if (p.channelCount != radio.totalChannels && r != g) p.partial = 255;
    // channelIndex is the zero-based place in the group's bank, while channel and bank are the
    // numbers used to address the radio.
    p.channelIndex = g;
    p.channel = p.radioStartChannel;
    p.bank = p.radioStartBank;
    // Appending starts one past the last object in the group's list; otherwise the group's start
    // bank is turned into a zero-based index.
    p.bankIndex = direction == TRANSFER_RADIO_TO_PC && p.appendMode != 0
                      ? WORD(radioNode->List(OBJECT_LIST_MAIN).size())
                      : WORD(p.groupStartBank - radio.firstBank);
    return 0;
}

// The text is kept in m_idText, so the returned pointer is good only until the next call on this
// loader. The upper four bits of size_code are cleared in the caller's own record: 0x3A becomes
// 0x0A. A null bank is treated as Type I.
const char* CMemoryLoader::FormatFleetMapId(IdRecord* id, Bank* bank) {
    id->size_code &= 0x0F;
    // The number, or for a bank that is not Type II its Type I parts, whatever the record's
    // kind and individual flag say.
    const int kind = bank != nullptr && bank->m_trunkType == ID_KIND_MOTOROLA_TYPE_II
                         ? ID_KIND_MOTOROLA_TYPE_II
                         : ID_KIND_MOTOROLA_TYPE_I;
    // The kind and the individual flag are changed on a copy, so the caller's record keeps both.
    IdRecord talkGroup = *id;
    talkGroup.valid = uint8_t(kind);
    talkGroup.flags &= ~ID_FLAG_INDIVIDUAL;
    constexpr ScannerIdForm kFleetMapForm{.digits = 6, .zeroFilled = true};
    std::snprintf(m_idText, sizeof m_idText, "%s", ScannerIdText(talkGroup, kind, kFleetMapForm).c_str());
    return m_idText;
}

// Installs the upload that the radio window calls. For a group without its own file it returns
// true once the transfer work has begun; for one kept in a file it returns true only after the
// complete memory was written there.
void InstallUploadMemoryService() {
    TheRadioServices().uploadMemory = [](Object* radio, Rig* rig, CRosterDoc* document, CRadioFrame& frame) {
        // Looked up again at each use instead of being kept, because the roster may no longer hold
        // the same entry once the transfer and its dialogs are over.
        const auto firstEntry = [&frame]() -> Slot* {
            Roster* roster = frame.RadioRoster();
            return roster && !roster->List().empty() ? dynamic_cast<Slot*>(roster->List().front()) : nullptr;
        };
        const auto keptInItsFile = [&](const Slot* entry) {
            return radio != nullptr && entry != nullptr && entry->m_object == radio && !entry->m_path.empty();
        };
        CMemoryLoader loader;
        if (!keptInItsFile(firstEntry())) {
            // A group of no file of its own holds what was read itself.
            loader.UploadMemory(radio, rig, document, &frame);
            return loader.m_procedureRan != 0;
        }
        // The memory is read into a copy of the group: until the group's file holds the whole
        // memory, the group the window shows (with whatever the operator changed in it and has
        // not saved) and the list's changed mark stay exactly as they were, and nothing is
        // written for a transfer that did not finish.
        const std::unique_ptr<Object> read(radio->clone());
        if (!read) return false;
        // The transfer marks the document it is given as changed. The earlier state is kept here
        // and put back afterwards, since only the copy was filled.
        const bool listChanged = document != nullptr && document->IsModified();
        // The box names the file the upload fills, not the scan list.
        loader.m_targetFile = firstEntry()->m_path;
        loader.UploadMemory(read.get(), rig, document, &frame);
        if (document != nullptr) document->SetModifiedFlag(listChanged ? TRUE : FALSE);
        Slot* entry = firstEntry();
        // The entry must still hold the same object and have a path after the upload, or there is
        // no file that what was read belongs to.
        if (loader.m_procedureRan == 0 || !keptInItsFile(entry)) return false;
        // Part of a memory, or what a radio that stopped answering was taken to say, must not
        // replace the group the operator keeps: the file stays as it was, and the operator is told.
        if (loader.m_completed == 0) {
            const std::string text = "The upload did not finish. Nothing read from the radio was saved: " +
                                     CScanApp::GetScanApp()->RemoveDocPath(entry->m_path) +
                                     " is as it was before the upload.";
            MessageBoxA(frame.GetSafeHwnd(), text.c_str(), "Upload Memory", MB_OK | MB_ICONWARNING);
            return false;
        }
        // If writing fails, the entry is not reloaded, so the window's group stays as it was; the
        // copy that was read is freed on return.
        if (const int status = WriteObjectFile(entry->m_path, *read); status != FILE_OK) {
            std::string name;
            if (rig != nullptr) rig->GetName(name);
            CScanApp::GetScanApp()->ErrorMessage(name.c_str(), "Save Group", CMemoryLoader::kTraceSource,
                                                 __LINE__, status, MB_ICONERROR);
            return false;
        }
        // The entry holds what its file now holds: a save of the list before the window opens it
        // again must not write the group as it was over what was read.
        entry->Load(0);
        return true;
    };
}
