#include "mfc/precompiled.h"

#include "dravik/ui/log.h"

#include "dravik/position_time_format.h"
#include "dravik/scan_app.h"
#include "mfc/ddx.h"
#include "mfc/file_dialog.h"
#include "mfc/resources.h"
#include "mfc/win_app.h"
#include "win/clock.h"
#include "win/dialogs.h"
#include "win/file_kit.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct FormInfo {
    const char* caption;
    const char* key;       // profile keys "Log<key>", "Log<key>Daily", "Log<key>File"
    const char* extension; // of the default file name
    const char* filter;
    const char* mode; // fopen mode
};
constexpr FormInfo kForms[kLogFormCount] = {
    {"&ASCII text", "ASCII", ".txt", "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||", "a"},
    {"&Comma delimited", "Comma", ".csv", "Comma Delimited Files (*.csv)|*.csv|All Files (*.*)|*.*||", "a"},
    {"&Binary", "Binary", ".bin", "Binary Log Files (*.bin)|*.bin|All Files (*.*)|*.*||", "ab"},
    {"d&BASE III", "Database", ".dbf", "dBASE Files (*.dbf)|*.dbf|All Files (*.*)|*.*||", nullptr},
};

void FillLogResources(CResourceModule& module) {
    DialogTemplate log{"Logging", 0, 0, 300, 128};
    log.Add(dlg::LText("", IDC_LOG_TITLE, 7, 7, 286, 10));
    log.Add(dlg::LText("Log to", IDC_STATIC, 7, 22, 80, 8));
    log.Add(dlg::LText("File", IDC_STATIC, 146, 22, 80, 8));
    for (int form = 0; form < kLogFormCount; ++form) {
        const int y = 34 + 17 * form;
        log.Add(dlg::CheckBox(kForms[form].caption, IDC_LOG_ON + form, 7, y, 80, 12));
        log.Add(dlg::CheckBox("Daily", IDC_LOG_DAILY + form, 92, y, 44, 12));
        log.Add(dlg::EditText(IDC_LOG_PATH + form, 146, y, 124, 12));
        log.Add(dlg::PushButton("...", IDC_LOG_BROWSE + form, 274, y, 19, 12));
    }
    log.Add(dlg::PushButton("&Erase Logs", IDC_LOG_ERASE, 7, 107, 60, 14));
    log.Add(dlg::DefPushButton("OK", IDOK, 179, 107, 55, 14));
    log.Add(dlg::PushButton("Cancel", IDCANCEL, 238, 107, 55, 14));
    module.AddDialog(IDD_LOG_SETTINGS, std::move(log));
}
ResourceModuleRegistration logResources("Dravik log dialog", &FillLogResources);

std::string Key(int form, const char* suffix) {
    return std::string("Log") + kForms[form].key + suffix;
}

// What holds a log's name when it is no file to append to, in words; "" for a file or nothing.
// The open of a FIFO no program reads fails as "No such device or address", and one that a
// program reads as "No such device": neither says what is there, nor why it is not written.
std::string LogNameHolderWords(const std::string& path) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode)) return "";
    const char* what = S_ISFIFO(status.st_mode)                             ? "a named pipe (FIFO)"
                       : S_ISSOCK(status.st_mode)                           ? "a socket"
                       : S_ISDIR(status.st_mode)                            ? "a folder"
                       : S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode) ? "a device"
                                                                            : nullptr;
    if (!what) return "";
    return "\"" + path + "\" is " + what +
           ", not a file: a log is written only to a file of its own, so nothing is written there. Remove "
           "it, or "
           "give the log another name";
}

} // namespace

bool AppendWholeRecord(std::FILE* file, std::string_view bytes, int* error) {
    int ignored = 0;
    int& reason = error ? *error : ignored;
    reason = 0;
    if (!file) {
        reason = EBADF;
        return false;
    }
    // Whatever an earlier write left in the stream's buffer goes first, so the size read below
    // is where this record starts.
    if (std::fflush(file) != 0) {
        reason = errno ? errno : EIO;
        return false;
    }
    struct stat before {};
    if (::fstat(::fileno(file), &before) != 0) {
        reason = errno ? errno : EIO;
        return false;
    }
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0)
        return true;
    reason = errno ? errno : EIO;
    // Nothing of the record may stay behind: neither in the file nor in the stream to be
    // written later by a close.
    std::clearerr(file);
    if (::ftruncate(::fileno(file), before.st_size) != 0) {
        // The cut failed too: the caller stops writing, the torn tail is all that is lost.
    }
    return false;
}

BEGIN_MESSAGE_MAP(CLog, CDialog)
ON_COMMAND_RANGE(IDC_LOG_BROWSE, IDC_LOG_BROWSE + kLogFormCount - 1, OnBrowse)
ON_BN_CLICKED(IDC_LOG_ERASE, OnErase)
END_MESSAGE_MAP()

CLog::CLog(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

CLog::~CLog() {
    // The subclass's destructor stops a started log; this catches the streams of one that did not.
    for (int form = 0; form < kLogFormCount; ++form)
        CloseForm(form);
}

uint32_t CLog::CurrentTime() {
    constexpr uint64_t k1601To1970 = 116444736000000000ull;
    const uint64_t now = GetLongTimeNow();
    return now > k1601To1970 ? uint32_t((now - k1601To1970) / 10000000ull) : 0;
}

std::string CLog::FileStem(const std::string& name) {
    std::string stem;
    for (unsigned char c : name)
        stem += (c < 32 || std::strchr("/\\:*?\"<>|", c)) ? '_' : char(c);
    // A leading dot would hide the file, a bare ".." would climb.
    while (!stem.empty() && stem.front() == '.')
        stem.front() = '_';
    return stem.empty() ? std::string("Log") : stem;
}

std::FILE*& CLog::Stream(int form) {
    static std::FILE* none = nullptr;
    switch (form) {
    case kLogText:
        return m_textFile;
    case kLogComma:
        return m_csvFile;
    case kLogBinary:
        return m_binaryFile;
    default:
        return none = nullptr;
    }
}

std::string CLog::OutputName(int form) const {
    std::string name = m_outputs[size_t(form)].path;
    if (name.empty()) name = FileStem(m_name) + " Log" + kForms[form].extension;
    if (!m_outputs[size_t(form)].daily) return name;
    // Files named by day carry the date before their extension: "R1 Log 2026-12-15.txt".
    const std::tm* local = SafeLocalTime(std::time_t(CurrentTime()));
    char date[16] = "0000-00-00";
    if (local) std::strftime(date, sizeof date, "%Y-%m-%d", local);
    const std::filesystem::path file(name);
    return (file.parent_path() / (file.stem().string() + " " + date + file.extension().string())).string();
}

std::string CLog::OutputPath(int form) const {
    return CScanApp::GetScanApp()->MakeDocPath(OutputName(form));
}

void CLog::ReportFailure(const std::string& path, int error, int line) {
    // The reason is in words already; the number would only repeat it in hexadecimal. What the
    // file kit refused (a link on the way, another user's file in a shared folder) is named with why.
    if (std::find(keptByErase_.begin(), keptByErase_.end(), path) != keptByErase_.end()) return;
    std::string refusal = error == ELOOP || error == EACCES ? LastAtomicWriteFailure() : std::string();
    if (refusal.empty() && (error == ENXIO || error == ENODEV || error == EISDIR))
        refusal = LogNameHolderWords(path);
    const std::string why = !refusal.empty() ? refusal : std::strerror(error);
    const std::string text = "The log file " + path + " cannot be written: " + why;
    CScanApp::GetScanApp()->ErrorMessage("Logging", text.c_str(), kTraceSource, line, 0, MB_ICONERROR);
}

bool CLog::FormWrites(int form) const {
    if (form < 0 || form >= kLogFormCount || !m_outputs[size_t(form)].on) return false;
    switch (form) {
    case kLogText:
        return m_textFile != nullptr;
    case kLogComma:
        return m_csvFile != nullptr;
    case kLogBinary:
        return m_binaryFile != nullptr;
    default:
        return m_recordset != nullptr;
    }
}

void CLog::OpenForm(int form) {
    if (!m_outputs[size_t(form)].on) return;
    if (form == kLogDatabase) {
        DBaseOpen();
        return;
    }
    const std::string path = OutputPath(form);
    std::FILE*& stream = Stream(form);
    // Appended only where the writers' walk reaches the file: a link that whoever may write a
    // folder on the way could have put there is not followed (nor a FIFO waited on).
    MakeFolders(std::filesystem::path(path).parent_path().string());
    const int fd = OpenRegularFile(path, O_WRONLY | O_APPEND | O_CREAT);
    stream = fd >= 0 ? ::fdopen(fd, kForms[form].mode) : nullptr;
    if (!stream) {
        const int error = errno;
        if (fd >= 0) ::close(fd);
        ReportFailure(path, error, __LINE__);
        return;
    }
    // Each entry goes to the file as it is written (AppendToForm): a buffer would hold parts of
    // entries that a full disk could tear at a later flush.
    std::setvbuf(stream, nullptr, _IONBF, 0);
    openPaths_[size_t(form)] = path;
}

void CLog::CloseForm(int form) {
    if (form == kLogDatabase) {
        DBaseClose();
        return;
    }
    std::FILE*& stream = Stream(form);
    if (stream) std::fclose(stream);
    stream = nullptr;
}

void CLog::Save() {
    CScanApp* app = CScanApp::GetScanApp();
    const char* section = m_name.c_str();
    for (int form = 0; form < kLogFormCount; ++form) {
        const LogOutput& output = m_outputs[size_t(form)];
        app->WriteProfileInt(section, Key(form, "").c_str(), output.on ? 1 : 0);
        app->WriteProfileInt(section, Key(form, "Daily").c_str(), output.daily ? 1 : 0);
        app->WriteProfileStringA(section, Key(form, "File").c_str(), output.path.c_str());
    }
}

void CLog::Stop() {
    for (int form = 0; form < kLogFormCount; ++form)
        CloseForm(form);
    m_started = 0;
    m_uncommitted = 0;
}

void CLog::Erase() {
    const bool wasStarted = m_started != 0;
    Stop();
    // A file that stays is named with its reason: the operator asked for it to go. One the file
    // kit leaves (a link it does not follow, another user's file, a hard link in a shared folder)
    // is told with whose it is.
    std::string kept;
    keptByErase_.clear();
    const auto erase = [this, &kept](const std::string& path) {
        if (!RemoveFile(path) && errno != ENOENT) {
            kept += "\n" + path + ": " +
                    (errno == ELOOP || errno == EACCES ? LastAtomicWriteFailure() : std::strerror(errno));
            keptByErase_.push_back(path);
        }
    };
    for (int form = 0; form < kLogFormCount; ++form) {
        const std::string current = OutputPath(form);
        erase(current);
        const BYTE daily = m_outputs[size_t(form)].daily;
        m_outputs[size_t(form)].daily = 0;
        if (OutputPath(form) != current) erase(OutputPath(form));
        m_outputs[size_t(form)].daily = daily;
    }
    // One box for the click: a form that reopens on a file kept here fails for the reason told.
    if (wasStarted) Start(m_name.c_str());
    keptByErase_.clear();
    if (!kept.empty()) {
        const std::string text = "These log files cannot be deleted, and nothing is written to them:" + kept;
        CScanApp::GetScanApp()->ErrorMessage("Logging", text.c_str(), kTraceSource, __LINE__, 0,
                                             MB_ICONERROR);
    }
}

BOOL CLog::Start(const char* name) {
    if (m_started) Stop();
    m_name = name ? name : "";
    CScanApp* app = CScanApp::GetScanApp();
    const char* section = m_name.c_str();
    for (int form = 0; form < kLogFormCount; ++form) {
        LogOutput& output = m_outputs[size_t(form)];
        output.on = app->GetProfileIntA(section, Key(form, "").c_str(), 0) ? 255 : 0;
        output.daily = app->GetProfileIntA(section, Key(form, "Daily").c_str(), 0) ? 255 : 0;
        output.path = app->GetProfileStringA(section, Key(form, "File").c_str(), "");
    }
    for (int form = 0; form < kLogFormCount; ++form)
        OpenForm(form);
    if (const std::tm* local = SafeLocalTime(std::time_t(CurrentTime()))) m_lastDay = local->tm_yday;
    m_started = 255;
    return TRUE;
}

void CLog::OnTimer() {
    if (!m_uncommitted) return;
    Commit(1);
}

void CLog::Commit(int mode) {
    for (std::FILE* stream : {m_textFile, m_csvFile, m_binaryFile})
        if (stream) std::fflush(stream);
    m_uncommitted = 0;
    m_firstUncommitted = 0;
    if (mode != 0 || !m_started) return;
    // A new day: the forms named by day close yesterday's files and open today's.
    for (int form = 0; form < kLogFormCount; ++form) {
        const bool open = form == kLogDatabase ? m_databaseOn != 0 : Stream(form) != nullptr;
        if (!m_outputs[size_t(form)].daily || !open) continue;
        CloseForm(form);
        OpenForm(form);
    }
}

bool CLog::AppendToForm(LogForm form, std::string_view bytes) {
    if (form == kLogDatabase) return false;
    std::FILE*& stream = Stream(form);
    if (!stream) return false;
    int error = 0;
    if (AppendWholeRecord(stream, bytes, &error)) return true;
    const std::string path = openPaths_[size_t(form)];
    CloseForm(form);
    ReportFailure(path, error, __LINE__);
    return false;
}

void CLog::WriteEntry(const std::function<void(LogForm form)>& write) {
    if (!m_started) return;
    const uint32_t now = CurrentTime();
    if (const std::tm* local = SafeLocalTime(std::time_t(now))) {
        if (local->tm_yday != m_lastDay) Commit(0);
        m_lastDay = local->tm_yday;
    }
    const bool wasUncommitted = m_uncommitted != 0;
    for (int form = 0; form < kLogFormCount; ++form) {
        const bool open = form == kLogDatabase ? m_databaseOn != 0 : Stream(form) != nullptr;
        if (!open) continue;
        write(LogForm(form));
        m_uncommitted = 255;
    }
    if (!wasUncommitted && m_uncommitted) m_firstUncommitted = now;
}

BOOL CLog::DBaseOpen() {
    DBaseClose();
    m_databasePath = OutputPath(kLogDatabase);
    std::error_code ignored;
    if (!std::filesystem::exists(m_databasePath, ignored)) {
        MakeFolders(std::filesystem::path(m_databasePath).parent_path().string());
        if (!CreateDatabase()) {
            const int error = errno ? errno : EIO;
            const std::string link = DBaseLinkNote(m_databasePath);
            if (link.empty()) {
                ReportFailure(m_databasePath, error, __LINE__);
            } else {
                const std::string text = "The log file " + m_databasePath + " cannot be written: " + link;
                CScanApp::GetScanApp()->ErrorMessage("Logging", text.c_str(), kTraceSource, __LINE__, 0,
                                                     MB_ICONERROR);
            }
            return FALSE;
        }
    }
    auto table = std::make_unique<CDBaseTable>();
    if (!table->Open(m_databasePath)) {
        CScanApp::GetScanApp()->ErrorMessage("Logging", table->LastError().c_str(), kTraceSource, __LINE__, 0,
                                             MB_ICONERROR);
        return FALSE;
    }
    m_recordset = std::move(table);
    m_databaseOn = 1;
    return CheckDatabase();
}

void CLog::DBaseClose() {
    if (m_recordset) m_recordset->Close();
    m_recordset.reset();
    m_databaseOn = 0;
}

std::string CLog::StatusText() {
    static const char* const kNames[kLogFormCount] = {"ASCII", "Comma Delimited", "Binary", "dBASE"};
    std::string forms;
    for (int form = 0; form < kLogFormCount; ++form) {
        const bool open = form == kLogDatabase ? m_databaseOn != 0 : Stream(form) != nullptr;
        if (!open) continue;
        if (!forms.empty()) forms += ", ";
        forms += kNames[form];
    }
    return forms.empty() ? std::string("Logging off") : "Logging: " + forms;
}

INT_PTR CLog::Settings() {
    return DoModal();
}

BOOL CLog::OnInitDialog() {
    for (int form = 0; form < kLogFormCount; ++form) {
        dialogOn_[size_t(form)] = m_outputs[size_t(form)].on ? BST_CHECKED : BST_UNCHECKED;
        dialogDaily_[size_t(form)] = m_outputs[size_t(form)].daily ? BST_CHECKED : BST_UNCHECKED;
        const std::string& path = m_outputs[size_t(form)].path;
        dialogPath_[size_t(form)] = path.empty() ? FileStem(m_name) + " Log" + kForms[form].extension : path;
    }
    CDialog::OnInitDialog();
    if (CWnd* label = GetDlgItem(IDC_LOG_TITLE)) label->SetWindowText(m_title.c_str());
    return TRUE;
}

void CLog::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    for (int form = 0; form < kLogFormCount; ++form) {
        DDX_Check(dx, int(IDC_LOG_ON) + form, dialogOn_[size_t(form)]);
        DDX_Check(dx, int(IDC_LOG_DAILY) + form, dialogDaily_[size_t(form)]);
        DDX_Text(dx, int(IDC_LOG_PATH) + form, dialogPath_[size_t(form)]);
    }
}

void CLog::OnOK() {
    if (!UpdateData(TRUE)) return;
    for (int form = 0; form < kLogFormCount; ++form) {
        LogOutput& output = m_outputs[size_t(form)];
        output.on = dialogOn_[size_t(form)] == BST_CHECKED ? 255 : 0;
        output.daily = dialogDaily_[size_t(form)] == BST_CHECKED ? 255 : 0;
        output.path = CScanApp::GetScanApp()->RemoveDocPath(dialogPath_[size_t(form)]);
    }
    Save();
    if (m_started) Start(m_name.c_str());
    EndDialog(IDOK);
}

void CLog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CLog::OnBrowse(UINT id) {
    const int form = int(id - IDC_LOG_BROWSE);
    if (form < 0 || form >= kLogFormCount) return;
    CString current;
    GetDlgItemText(int(IDC_LOG_PATH) + form, current);
    const std::string start = CScanApp::GetScanApp()->MakeDocPath(std::string(current));
    CFileDialog chooser(FALSE, kForms[form].extension + 1, start.c_str(), OFN_HIDEREADONLY,
                        kForms[form].filter, this);
    if (chooser.DoModal() != IDOK) return;
    const std::string chosen = CScanApp::GetScanApp()->RemoveDocPath(std::string(chooser.GetPathName()));
    SetDlgItemText(int(IDC_LOG_PATH) + form, chosen.c_str());
}

void CLog::OnErase() {
    if (AfxMessageBox("Delete the files of every form of this log?", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    Erase();
}
