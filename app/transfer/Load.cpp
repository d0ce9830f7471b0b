// The transfer context and its command channel: raw command lines to the rig, a reply wait
// that keeps the user interface alive, retries and the "Data Transfer Error" boxes.
#include "mfc/precompiled.h"

#include "transfer/Load.h"

#include "shell/rig.h"

#include "dravik/group_objects.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "engine/device_fields.h"
#include "engine/scan_api.h"
#include "mfc/document.h"
#include "mfc/resources.h"
#include "win/clock.h"
#include "win/dialogs.h"
#include "win/messages.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <utility>

namespace {

// A reply wait with nothing in the queue looks at the device and the clock this often, so
// the time-out runs out even when no message arrives.
constexpr DWORD kWaitWakeMs = 20;
constexpr DWORD kMissingReplyPauseMs = 300;
constexpr std::size_t kCommandLimit = DEVICE_FIELD_COMMAND_TEXT_SIZE - 1;
// The command channel gives up asking the operator after this many failures of one command.
constexpr int kFailuresBeforeAsking = 10;
constexpr int kLineRetries = 10;
constexpr int kSendLinesSourceLine = 2658;
// What the progress dialog says while a failing command is tried again.
constexpr const char* kRetryingText = "retrying...";

bool IsUserInput(UINT message) {
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
           (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
}

char* CommandText(device& copy) {
    return reinterpret_cast<char*>(&copy) + DEVICE_FIELD_COMMAND_TEXT;
}

// The reply text of the copy, never read past its field.
std::string ReplyText(const device& copy) {
    const char* text = reinterpret_cast<const char*>(&copy) + DEVICE_FIELD_REPLY_TEXT;
    return std::string(text, strnlen(text, DEVICE_FIELD_REPLY_TEXT_SIZE));
}

std::string CommandTextOf(const device& copy) {
    const char* text = reinterpret_cast<const char*>(&copy) + DEVICE_FIELD_COMMAND_TEXT;
    return std::string(text, strnlen(text, DEVICE_FIELD_COMMAND_TEXT_SIZE));
}

// Takes one line (with its CR) off the front of `work`; false when no CR is left.
bool TakeLine(std::string& work, std::string& line) {
    const std::size_t end = work.find('\r');
    if (end == std::string::npos) return false;
    line = work.substr(0, end + 1);
    work.erase(0, end + 1);
    return true;
}

bool Cancelled(const CTransfer* dialog) {
    return dialog != nullptr && dialog->m_cancel != 0;
}

} // namespace

CMemoryLoader::CMemoryLoader() : m_bankSelect(nullptr) {
    std::memset(&m_device, 0, sizeof m_device);
}

CMemoryLoader::~CMemoryLoader() {
    delete m_radio;
}

void CMemoryLoader::UseRig(Rig* rig) {
    m_rig = rig;
    if (rig == nullptr) {
        m_link = {};
        return;
    }
    m_link.rawCommand = [rig](const char* text) { return WORD(rig->RawCommand(const_cast<char*>(text))); };
    m_link.deviceStatus = [rig](device* buffer) { return WORD(rig->DeviceStatus(buffer)); };
    m_link.pause = [](DWORD milliseconds) { scan_delay(milliseconds); };
}

void CMemoryLoader::Pause(DWORD milliseconds) {
    m_pausedMs += milliseconds;
    if (m_link.pause)
        m_link.pause(milliseconds);
    else
        scan_delay(milliseconds);
}

std::string CMemoryLoader::RigName() const {
    std::string name;
    if (m_rig != nullptr) m_rig->GetName(name);
    return name;
}

void CMemoryLoader::ReportRefused(const char* operation, int line, WORD status) {
    m_failureReported = 255;
    CScanApp::GetScanApp()->ErrorMessage(RigName().c_str(), operation, CMemoryLoader::kTraceSource, line,
                                         status, MB_ICONERROR);
}

DWORD CMemoryLoader::SetReplyTimeout(DWORD milliseconds) {
    const DWORD previous = m_replyTimeout;
    m_replyTimeout = milliseconds;
    return previous;
}

void CMemoryLoader::AppendPending(const char* text) {
    if (text != nullptr) m_pending += text;
}

void CMemoryLoader::AppendPendingChar(char character) {
    m_pending += character;
}

int CMemoryLoader::AppendAndSend(const char* text, int line, CTransfer* dialog) {
    AppendPending(text);
    return SendPending(line, dialog);
}

int CMemoryLoader::SendPending(int line, CTransfer* dialog) {
    if (m_quietTries == nullptr) return SendPendingReported(line, dialog, true);
    const int result = SendPendingReported(line, dialog, false);
    if (result == -1) m_quietTries->Failed();
    return result;
}

int CMemoryLoader::SendPendingReported(int line, CTransfer* dialog, bool report) {
    if (Cancelled(dialog)) {
        // Nothing goes out after Stop, and nothing is left to prefix a later command.
        m_pending.clear();
        return 1;
    }
    char* buffer = CommandText(m_device);
    const std::size_t length = std::min(m_pending.size(), kCommandLimit);
    std::memcpy(buffer, m_pending.data(), length);
    buffer[length] = 0;
    m_lastSent = m_pending;
    m_pending.clear();

    WORD status = m_link.rawCommand ? m_link.rawCommand(buffer) : WORD(SCAN_E_BAD_ARGUMENT);
    if (status != 0) {
        if (report) ReportRefused(m_lastSent.c_str(), line, status);
        return -1;
    }
    status = WaitReply(m_replyTimeout, dialog);
    if (Cancelled(dialog)) return 1;
    if (status != 0) {
        if (status == TRANSFER_WAIT_ABANDONED) return 1; // the program is closing
        if (report) ReportTransferError(CMemoryLoader::kTraceSource, line);
        return -1;
    }
    status = m_link.deviceStatus(&m_device);
    if (status != 0) {
        if (report) ReportRefused(m_lastSent.c_str(), line, status);
        return -1;
    }
    if (reinterpret_cast<const BYTE*>(&m_device)[DEVICE_FIELD_REPLY_RECEIVED] != 0) return 0;
    if (report) ReportTransferError(CMemoryLoader::kTraceSource, line);
    Pause(kMissingReplyPauseMs);
    return -1;
}

WORD CMemoryLoader::WaitReply(DWORD timeout, CTransfer* dialog) {
    if (!m_link.deviceStatus) return WORD(SCAN_E_BAD_ARGUMENT);
    // Answers false when the message was the program's quit (put back for the main loop).
    auto handle = [](const MSG& msg) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(int(msg.wParam));
            return false;
        }
        if (!IsUserInput(msg.message)) DispatchMessage(&msg);
        return true;
    };
    DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        const bool waiting = PeekMessage(&msg, 0, 0, 0, PM_REMOVE) != FALSE;
        if (waiting) {
            if (!handle(msg)) return TRANSFER_WAIT_ABANDONED;
        } else if (!PumpWaitingMessages()) {
            // The framework's own events (painting, the dialog's Stop) went round; a quit among
            // them ends the wait.
            return TRANSFER_WAIT_ABANDONED;
        }
        // A status read that the engine could not serve at once (its lock held past its own
        // wait, as on a busy machine) answers SCAN_E_NOT_IDLE and copies nothing: that turn
        // tells nothing, and the wait goes on under its time-out.
        const WORD status = m_link.deviceStatus(&m_device);
        if (status != 0 && status != WORD(SCAN_E_NOT_IDLE)) return status;
        if (status == 0 && reinterpret_cast<const BYTE*>(&m_device)[DEVICE_FIELD_DRIVER_STATE] == 0) return 0;
        const DWORD now = GetTickCount();
        if (TickBefore(now, start))
            start = now; // the tick went back: measure again from here
        else if (DWORD(now - start) >= timeout)
            return TRANSFER_REPLY_TIMEOUT;
        if (Cancelled(dialog)) return TRANSFER_WAIT_ABANDONED;
        // Nothing to do until a message comes; a short wake-up lets the time-out run out
        // without one. The driver's "done" is posted, so the wait ends as soon as it comes.
        if (!waiting && GetMessage(&msg, 0, 0, 0, kWaitWakeMs) >= 0 && !handle(msg))
            return TRANSFER_WAIT_ABANDONED;
    }
}

class CMemoryLoader::RetryNotice {
public:
    explicit RetryNotice(CTransfer* dialog) : dialog_(dialog) {}
    ~RetryNotice() { Clear(); }
    RetryNotice(const RetryNotice&) = delete;
    RetryNotice& operator=(const RetryNotice&) = delete;

    void Show() {
        if (shown_ || dialog_ == nullptr || dialog_->GetSafeHwnd() == 0) return;
        CString before;
        dialog_->GetDlgItemText(int(IDC_TRANSFER_STATUS), before);
        before_ = std::string(before);
        shown_ = true;
        dialog_->SetItem(IDC_TRANSFER_STATUS, kRetryingText);
    }
    void Clear() {
        if (!shown_) return;
        shown_ = false;
        dialog_->SetItem(IDC_TRANSFER_STATUS, before_);
    }

private:
    CTransfer* dialog_;
    std::string before_;
    bool shown_ = false;
};

CMemoryLoader::QuietTries::QuietTries(CMemoryLoader& loader, CTransfer* dialog, int limit)
    : loader_(loader), dialog_(dialog), limit_(limit), outer_(loader.m_quietTries),
      notice_(std::make_unique<RetryNotice>(dialog)) {
    loader_.m_quietTries = this;
}

CMemoryLoader::QuietTries::~QuietTries() {
    loader_.m_quietTries = outer_;
}

void CMemoryLoader::QuietTries::Failed() {
    failed_ = true;
    loader_.EndIfLinkLost(0);
    notice_->Show();
}

bool CMemoryLoader::QuietTries::Again(int line) {
    if (Cancelled(dialog_)) return false;
    if (tried_ >= limit_) {
        if (!failed_) return false;
        if (loader_.AskRetryAfterError(CMemoryLoader::kTraceSource, line) == 0) return false; // Ignore
        tried_ = 0;
        failed_ = false;
    }
    ++tried_;
    return true;
}

int CMemoryLoader::SendCommand(const std::string& text, int line, CTransfer* dialog) {
    int attempts = 0;
    std::string work = text;
    // The tries of one command fail quietly: the operator hears of them once, in the
    // Abort/Retry/Ignore box, and the progress dialog says meanwhile that they go on.
    RetryNotice notice(dialog);
    for (;;) {
        if (work.empty()) return 0;
        std::string current;
        if (!TakeLine(work, current)) {
            m_pending.clear();
            return 1;
        }
        for (;;) {
            m_pending = current;
            const int result = SendPendingReported(line, dialog, false);
            if (Cancelled(dialog)) return 1;
            if (result == 0) break;
            EndIfLinkLost(line);
            notice.Show();
            if (attempts++ > kFailuresBeforeAsking) {
                if (AskRetryAfterError(CMemoryLoader::kTraceSource, line) == 0) return 0; // Ignore
                attempts = 0;
                work = text;
                break;
            }
            if (current.compare(0, 3, "KEY") == 0) {
                // A keypad sequence only means something when keyed in from its start.
                work = text;
                break;
            }
        }
    }
}

int CMemoryLoader::SendLinesWithRetry(const std::string& text, CTransfer* dialog) {
    std::string work = text;
    RetryNotice notice(dialog);
    for (;;) {
        if (work.empty()) return 0;
        std::string current;
        if (!TakeLine(work, current)) return 1;
        bool sent = false;
        for (int attempt = 0; attempt < kLineRetries && !sent; ++attempt) {
            if (attempt > 0) {
                notice.Show();
                MessageBeep(MB_ICONINFORMATION);
                Pause(DWORD(attempt) * 20);
            }
            AppendPending(current.c_str());
            // The last try tells the operator why the line failed (or the family's loop around
            // it does); the ones before it fail quietly.
            const int result = attempt + 1 == kLineRetries
                                   ? SendPending(kSendLinesSourceLine, dialog)
                                   : SendPendingReported(kSendLinesSourceLine, dialog, false);
            if (result == 1) return 1;
            sent = result == 0;
            if (!sent) EndIfLinkLost(kSendLinesSourceLine);
        }
        if (!sent) return 1;
    }
}

std::string CMemoryLoader::TransferredFile() const {
    if (!m_targetFile.empty()) return m_targetFile;
    return m_document ? std::string(m_document->GetPathName()) : std::string();
}

namespace {

std::string TransferErrorRef(int line, const std::string& file, const std::string& sent, const device& copy) {
    char details[1400];
    std::snprintf(details, sizeof details, "\n\n\tRef:\t%d\n\tFile:\t%s\n\tTX Data:\t%s\n\tRX Data:\t%s",
                  line, file.c_str(), sent.c_str(), ReplyText(copy).c_str());
    return details;
}

} // namespace

std::string CMemoryLoader::ErrorDetails(int line, const std::string& file, const std::string& sent) const {
    CString intro = AfxLoadString(kTransferErrorString);
    return std::string(intro) + TransferErrorRef(line, file, sent, m_device);
}

void CMemoryLoader::EndIfLinkLost(int line) {
    if ((m_device.Flags & DEVICE_FLAG_CONNECTION_LOST) == 0) return;
    m_failureReported = 255;
    m_pending.clear();
    if (std::exchange(m_linkLostTold, BYTE(255)) == 0) {
        MessageBeep(MB_ICONINFORMATION);
        const std::string name = RigName();
        const std::string text = "The link to " + (name.empty() ? std::string("the radio") : name) +
                                 " is lost (its cable was pulled or its port is gone): the transfer stops "
                                 "here, and what it did not reach is left as it was." +
                                 TransferErrorRef(line, TransferredFile(), m_lastSent, m_device);
        MessageBoxA(m_parent ? m_parent->GetSafeHwnd() : 0, text.c_str(), "Data Transfer Error",
                    MB_OK | MB_ICONERROR);
    }
    throw TransferAbort{};
}

void CMemoryLoader::ReportTransferError(const char* sourceFile, int line) {
    EndIfLinkLost(line);
    m_failureReported = 255;
    MessageBeep(MB_ICONINFORMATION);
    const std::string text = ErrorDetails(line, sourceFile, m_lastSent);
    MessageBoxA(m_parent ? m_parent->GetSafeHwnd() : 0, text.c_str(), "Data Transfer Error",
                MB_OK | MB_ICONERROR);
}

int CMemoryLoader::AskRetryAfterError(const char* sourceFile, int line) {
    (void)sourceFile;
    // Neither Retry nor Ignore can reach a radio whose link is gone.
    EndIfLinkLost(line);
    m_failureReported = 255;
    MessageBeep(MB_ICONINFORMATION);
    const std::string text = ErrorDetails(line, TransferredFile(), CommandTextOf(m_device));
    const int answer = MessageBoxA(m_parent ? m_parent->GetSafeHwnd() : 0, text.c_str(),
                                   "Data Transfer Error", MB_ABORTRETRYIGNORE | MB_ICONERROR);
    if (answer == IDIGNORE) return 0;
    if (answer == IDRETRY) return -1;
    m_pending.clear();
    throw TransferAbort{};
}
