// CLog: the base of every log writer (the history log, the signal data recorder's log, the
// trunking analyzer's log) and its settings dialog (template 1623).
//
// A log writes each entry in up to four forms: a text ("ASCII") file, a comma-delimited file,
// a binary file and a dBASE III table. For each form the operator chooses whether it is on,
// whether its file is named by day, and its path; the choices live in the profile section the
// owner names in Start. The base opens, commits, moves to the next day and closes the forms;
// the subclasses say what an entry looks like in each of them.
//
//   CHistLog log(IDD_LOG_SETTINGS, nullptr);
//   log.Start(rigName);                       // opens what is on
//   log.m_title = rigName + " Scan Logging";
//   log.LogEntry(label, rig, record, name);
//   log.OnTimer();                            // from the owner's timer: flushes
//   log.Stop();
#pragma once

#include "dravik/dbase_table.h"
#include "mfc/dialog.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Rig;
struct scan_history_record;

inline constexpr UINT IDD_LOG_SETTINGS = 1623;
inline constexpr UINT IDC_LOG_TITLE = 100;
// Per form (text, comma-delimited, binary, database), each id plus the form's index.
inline constexpr UINT IDC_LOG_ON = 1624;
inline constexpr UINT IDC_LOG_DAILY = 1628;
inline constexpr UINT IDC_LOG_PATH = 1632;
inline constexpr UINT IDC_LOG_BROWSE = 1636;
inline constexpr UINT IDC_LOG_ERASE = 1640;

enum LogForm { kLogText, kLogComma, kLogBinary, kLogDatabase, kLogFormCount };

// Appends `bytes` to `file` as one whole record: either all of it reaches the file or the file
// is cut back to where it ended before, so a reader never meets half a record. False, with the
// reason in `error` (an errno value), when it could not be written whole.
bool AppendWholeRecord(std::FILE* file, std::string_view bytes, int* error);

struct LogOutput {
    BYTE on = 0;
    BYTE daily = 0;
    std::string path; // as the operator gave it: relative names lie in the documents folder
};

class CLog : public CDialog {
public:
    // The name its error reports carry, and those of the logs derived from it.
    static constexpr const char* kTraceSource = "logging";

    CLog(UINT templateId, CWnd* parent);
    ~CLog() override;

    // ---- Added virtual operations, in this order ----
    // Writes the choices to the profile section named at Start.
    virtual void Save();
    // Closes every form; the log is no longer started.
    virtual void Stop();
    // Deletes the log files of every form (today's and the undated ones), then reopens what is on.
    virtual void Erase();
    // Reads the choices of profile section `name` and opens what is on. A form whose file
    // cannot be opened is reported and stays off; the others go on.
    virtual BOOL Start(const char* name);
    // From the owner's timer: what was written reaches the files.
    virtual void OnTimer();
    // Completes what was written; with `mode` 0 the forms named by day move to today's files.
    virtual void Commit(int mode);
    // Opens (or, when the file does not exist, creates with CreateDatabase) the dBASE table,
    // then checks it with CheckDatabase.
    virtual BOOL DBaseOpen();
    virtual void DBaseClose();
    virtual BOOL CheckDatabase() = 0;
    virtual BOOL CreateDatabase() = 0;
    // One line on what the log writes ("Logging off" when nothing is on).
    virtual std::string StatusText();
    virtual void LogEntry(const std::string& label, Rig* rig, scan_history_record& record,
                          const std::string& name) = 0;
    virtual void WriteTextLine(std::string label, Rig* rig, scan_history_record& record,
                               std::string name) = 0;
    virtual void WriteCsvLine(std::string label, Rig* rig, scan_history_record& record, std::string name) = 0;
    virtual void WriteBinaryRecord(std::string label, Rig* rig, scan_history_record& record,
                                   std::string name) = 0;
    virtual void WriteDatabaseRecord(std::string label, Rig* rig, scan_history_record& record,
                                     std::string name) = 0;

    // The settings dialog, modal; on OK the choices are saved and a started log reopens with them.
    INT_PTR Settings();

    // The file a form writes to now as the operator named it (dated when it is named by day): a
    // relative name lies in the documents folder. Reaches no folder.
    std::string OutputName(int form) const;
    // The full path a form writes to now.
    std::string OutputPath(int form) const;
    // Whether the form is on and writing: a started log whose file was refused is not.
    bool FormWrites(int form) const;
    // The current time as the logs take it: seconds since 1970, from the program's clock.
    static uint32_t CurrentTime();
    // The name made safe as part of a file name: separators and characters a file name may
    // not hold become "_".
    static std::string FileStem(const std::string& name);

    // ---- Members the log classes read and write ----
    std::array<LogOutput, kLogFormCount> m_outputs;
    std::FILE* m_textFile = nullptr;
    std::FILE* m_csvFile = nullptr;
    std::FILE* m_binaryFile = nullptr;
    int m_databaseOn = 0;
    std::unique_ptr<CDBaseTable> m_recordset;
    std::string m_databasePath; // the table's full path
    std::string m_title;
    std::string m_name; // the profile section
    BYTE m_started = 0;
    BYTE m_uncommitted = 0;
    uint32_t m_firstUncommitted = 0;
    int m_lastDay = -1;

protected:
    // What every log kind does with an entry: a new local day commits first (the forms named
    // by day move to the new day's files), then `write` runs for each open form in the order
    // text, comma-delimited, binary, database, and the first uncommitted entry's time is noted.
    // Nothing while the log is not started.
    void WriteEntry(const std::function<void(LogForm form)>& write);
    // Appends one whole entry to an open file form (text, comma-delimited or binary). When it
    // cannot be written whole, the file keeps only the entries before it, the operator is told
    // once why, and the form is switched off until the log is started again. False then, and
    // for a form that is not open.
    bool AppendToForm(LogForm form, std::string_view bytes);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override;
    void OnBrowse(UINT id);
    void OnErase();
    DECLARE_MESSAGE_MAP()

private:
    std::FILE*& Stream(int form);
    void OpenForm(int form);
    void CloseForm(int form);
    void ReportFailure(const std::string& path, int error, int line);
    std::string dayStamp_;                             // the date the daily files were opened for
    std::array<std::string, kLogFormCount> openPaths_; // what each open file form writes to
    std::vector<std::string> keptByErase_;             // told by Erase, not again as it reopens them
    // The dialog's copies of the choices.
    std::array<int, kLogFormCount> dialogOn_{}, dialogDaily_{};
    std::array<std::string, kLogFormCount> dialogPath_;
};
