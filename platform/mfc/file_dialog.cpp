/*
 * Runs Qt's own file and folder dialogs behind MFC and shell calls, and fills list boxes with
 * directory listings. CFileDialog::DoModal first settles where Qt keeps its state, then configures
 * a dialog through SetUp, runs it and copies the picked paths into chosen_, which the path getters
 * read. Names with wildcards become name filters instead of results. SHBrowseForFolder returns a
 * heap item that SHGetPathFromIDList reads and CoTaskMemFree deletes. DlgDirList remembers the
 * listed folder on the list's widget, so that a later relative request continues from there.
 */
#include "mfc/precompiled.h"

#include "mfc/file_dialog.h"

#include "mfc/controls.h"
#include "mfc/mdi.h"
#include "mfc/win_app.h"
#include "mfc/wnd_internal.h"
#include "win/file_kit.h"
#include "win/path_walk.h"
#include "win/user_folders.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSettings>
#include <QVariant>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

using namespace mfc_internal;

namespace {

QString DocumentsFolder() {
    const std::string folder = UserDataFolder();
    return folder.empty() ? QDir::homePath() : QString::fromStdString(folder);
}

// Windows patterns on a Linux file system: "*.*" means every file, dotted or not.
QString Patterns(QString patterns) {
    // Qt separates patterns by spaces where Windows uses ';', so "*.a;*.*" comes out as "*.a *".
    // Empty pieces between separators are dropped.
    patterns.replace(';', ' ');
    QStringList each = patterns.split(' ', Qt::SkipEmptyParts);
    for (QString& pattern : each)
        if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
    return each.join(' ');
}

void CopyOut(const QString& text, LPSTR buffer, int size) {
    // A null buffer or a size without room for the terminator leaves everything untouched.
    // Otherwise at most size - 1 bytes are copied and a zero follows: "abcd" into a size of 4
    // gives "abc".
    if (!buffer || size <= 0) return;
    const QByteArray bytes = text.toLocal8Bit();
    const int n = std::min(int(bytes.size()), size - 1);
    std::memcpy(buffer, bytes.constData(), std::size_t(n));
    buffer[n] = '\0';
}

// A name with a wildcard is a pattern, as Windows' dialogs take it: it chooses which files the
// list shows and is never a file chosen.
bool NameIsPattern(const QString& name) {
    return name.contains('*') || name.contains('?');
}

// The patterns a Qt name filter stands for: those in the parentheses that end it, else itself.
QString FilterPatterns(const QString& filter) {
    // The last '(' is the one that counts, so a name may have parentheses of its own. For "A
    // (*.b)" the size is 7 and open is 2, so three characters from index 3 are taken: "*.b".
    const int open = filter.lastIndexOf('(');
    if (filter.endsWith(')') && open >= 0) return filter.mid(open + 1, filter.size() - open - 2).simplified();
    return filter.simplified();
}

// Shows only the files `pattern` matches: the filter of that pattern when the dialog has one,
// else the pattern as a filter of its own. A folder before the pattern is opened.
void ShowOnlyPattern(QFileDialog& dialog, const QString& pattern) {
    // A relative pattern is resolved against the folder the dialog shows now, an absolute one
    // stands by itself. If its folder does not exist, the dialog stays where it is and only the
    // pattern is applied.
    const QFileInfo typed(QDir(dialog.directory()), pattern);
    if (typed.absoluteDir().exists()) dialog.setDirectory(typed.absolutePath());
    const QString patterns = Patterns(typed.fileName());
    QStringList filters = dialog.nameFilters();
    for (const QString& filter : filters)
        if (FilterPatterns(filter).compare(patterns, Qt::CaseInsensitive) == 0) {
            dialog.selectNameFilter(filter);
            return;
        }
    // setNameFilters replaces the whole list, so the new pattern is appended to the old filters.
    // That keeps their indexes, which DoModal reports to the caller.
    filters << patterns;
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(patterns);
}

QLineEdit* FileNameBox(QFileDialog& dialog) {
    // The object name belongs to Qt's widget-built dialog, which is one reason SetUp turns the
    // native one off. The result can be null, so callers test it.
    return dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

// Enter on a pattern in the File name box filters the list and keeps the dialog open.
class PatternFilteringFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override {
        // One name with a wildcard is enough to hold back the whole selection: returning without
        // calling the base class is what keeps the dialog open.
        for (const QString& file : selectedFiles()) {
            if (!NameIsPattern(QFileInfo(file).fileName())) continue;
            ShowOnlyPattern(*this, file);
            // Left in the box, the pattern would be taken as the name again on the next accept.
            if (QLineEdit* box = FileNameBox(*this)) box->clear();
            return;
        }
        QFileDialog::accept();
    }
};

// Key of the dynamic property in which DlgDirList keeps the last listed folder. It lives on the
// list's widget and so disappears with it.
constexpr const char* kListFolderProperty = "veltrimDirListFolder";

// Under a file, so no one can make it (root neither) nor read anything from it.
constexpr const char* kNowhere = "/dev/null/veltrim";

} // namespace

namespace {

// Whether Qt's own settings file in the closed `folder` is one the program made: a file of the
// user's own with one name, or, where the name is free, one made now, exclusively. Qt writes it by
// itself and follows a link at its name, so nothing another user could have placed is taken.
bool QtSettingsFileIsOurs(const std::string& folder) {
    const std::string file = folder + "/QtProject.conf";
    WalkedPath at;
    if (!WalkPath(file, &at, WALK_LAST_NAME_ITSELF)) return false;
    struct stat status {};
    // Examines the name itself, without following a link. If nothing is there, an empty file that
    // only its owner can read and write is made, and the whole check runs again. A file that
    // appeared in the meantime (EEXIST) therefore has to pass the same tests; other errors answer
    // false.
    if (fstatat(at.Folder(), at.Name().c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT && (WriteNewFileAtomically(file, "", 0600) || errno == EEXIST) &&
               QtSettingsFileIsOurs(folder);
    // A link fails S_ISREG because it was not followed. A link count above 1 means the same file
    // can be reached under a second name, so that is refused too.
    return S_ISREG(status.st_mode) && NotTheUsersFileWords(at).empty() && status.st_nlink == 1;
}

} // namespace

void AfxKeepQtSettingsPrivate() {
    const std::string folder = UserConfigFolder();
    WalkedPath at;
    // The order matters: an empty name is not walked, and `at` is asked about the folder only
    // after the walk has succeeded.
    const bool closed =
        !folder.empty() && WalkIntoFolder(folder, &at) && at.FirstOpenFolderWhy() == OpenToOthers::kNo;
    const QString path = closed && QtSettingsFileIsOurs(folder) ? QString::fromStdString(folder)
                                                                : QString::fromLatin1(kNowhere);
    // QSettings keeps a path for each format, so both are set. setPath does not affect QSettings
    // objects that already exist, which is why this has to run before a dialog is constructed.
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, path);
}

std::vector<std::string> FileDialogFilters(const char* filter) {
    std::vector<std::string> filters;
    if (!filter) return filters;
    const QStringList parts = QString::fromLocal8Bit(filter).split('|');
    // Parts come in pairs, a name and then its patterns; a last name without patterns is dropped.
    // "A|*.a|B|*.b||" splits into six parts, and the loop stops at the empty name at index 4.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString name = parts[i].trimmed();
        if (name.isEmpty()) break; // "||" ends the list
        const QString patterns = Patterns(parts[i + 1]);
        // Qt reads the patterns from the parentheses that end the name.
        QString shown = name;
        const int open = name.lastIndexOf('(');
        // Patterns are added only when the name does not already end with the same ones: "Text"
        // with "*.txt" becomes "Text (*.txt)". "All (*.*)" with "*.*" matches after conversion, so
        // only its parentheses are rewritten, giving "All (*)".
        if (!name.endsWith(')') || open < 0 ||
            Patterns(name.mid(open + 1, name.size() - open - 2)) != patterns)
            shown = name + QStringLiteral(" (") + patterns + ')';
        else
            shown = name.left(open) + '(' + patterns + ')';
        filters.push_back(shown.toLocal8Bit().toStdString());
    }
    return filters;
}

// ---------------------------------------------------------------------------------------------
// CFileDialog

CFileDialog::CFileDialog(BOOL openFileDialog, LPCSTR defaultExtension, LPCSTR fileName, DWORD flags,
                         LPCSTR filter, CWnd* parent)
    : open_(openFileDialog != FALSE), defaultExtension_(defaultExtension ? defaultExtension : ""),
      fileName_(fileName ? fileName : ""), filter_(filter ? filter : "") {
    // The string arguments are copied, null as empty. The title and initial folder in m_ofn are
    // bare pointers instead, so the caller has to keep those strings alive until DoModal has run.
    m_ofn.Flags = flags;
    m_pParentWnd = parent;
}

void CFileDialog::SetUp(QFileDialog& dialog) const {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(open_ ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Multiple selection wins when both flags are set. Saving takes any name, since the file may
    // not exist yet.
    if (open_)
        dialog.setFileMode((m_ofn.Flags & OFN_ALLOWMULTISELECT) ? QFileDialog::ExistingFiles
                           : (m_ofn.Flags & OFN_FILEMUSTEXIST)  ? QFileDialog::ExistingFile
                                                                : QFileDialog::AnyFile);
    else
        dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(m_ofn.Flags & OFN_OVERWRITEPROMPT));
    dialog.setWindowTitle(m_ofn.lpstrTitle ? QString::fromLocal8Bit(m_ofn.lpstrTitle)
                          : open_          ? QStringLiteral("Open")
                                           : QStringLiteral("Save As"));
    // Qt wants the bare suffix: "*.lst", ".lst" and "lst" all end up as "lst".
    if (!defaultExtension_.empty())
        dialog.setDefaultSuffix(
            QString::fromLocal8Bit(defaultExtension_.c_str()).remove(QRegularExpression("^\\*?\\.")));

    QStringList filters;
    for (const std::string& each : FileDialogFilters(filter_.c_str()))
        filters << QString::fromLocal8Bit(each.c_str());
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // nFilterIndex counts from 1. Zero gives -1 here and, like an index past the end, selects
        // nothing, so the dialog keeps its own choice.
        const int index = int(m_ofn.nFilterIndex) - 1;
        if (index >= 0 && index < filters.size()) dialog.selectNameFilter(filters[index]);
    }

    // The folder: the caller's, else the one the given name is in, else the documents folder.
    const QString name = QString::fromLocal8Bit(fileName_.c_str());
    QString folder = m_ofn.lpstrInitialDir && *m_ofn.lpstrInitialDir
                         ? QString::fromLocal8Bit(m_ofn.lpstrInitialDir)
                         : QString();
    // Only an absolute name supplies a folder; a relative one would be resolved against the
    // working folder. A folder that is missing or is not a directory falls back to the documents
    // folder.
    if (folder.isEmpty() && QFileInfo(name).isAbsolute()) folder = QFileInfo(name).absolutePath();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = DocumentsFolder();
    dialog.setDirectory(folder);
    // The name comes after setDirectory because a relative pattern is resolved against the
    // dialog's current folder.
    const QString shortName = QFileInfo(name).fileName();
    if (NameIsPattern(shortName))
        ShowOnlyPattern(dialog, shortName);
    else if (!shortName.isEmpty())
        dialog.selectFile(shortName);
}

INT_PTR CFileDialog::DoModal() {
    CWnd* parent = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    AfxKeepQtSettingsPrivate();
    const ActiveWindowKeeper keeper;
    PatternFilteringFileDialog dialog(parent ? parent->GetWidget() : nullptr);
    SetUp(dialog);
    // Cleared before the dialog runs, so that a cancelled second run does not leave the paths of
    // the first for the getters.
    chosen_.clear();
    if (dialog.exec() != QDialog::Accepted) return IDCANCEL;
    for (const QString& file : dialog.selectedFiles())
        if (!NameIsPattern(QFileInfo(file).fileName()))
            chosen_.push_back(QDir::toNativeSeparators(file).toLocal8Bit().toStdString());
    // Handed back counting from 1. A filter that ShowOnlyPattern added comes after the caller's
    // own: with two given, it is reported as 3.
    const int filterIndex = dialog.nameFilters().indexOf(dialog.selectedNameFilter());
    if (filterIndex >= 0) m_ofn.nFilterIndex = DWORD(filterIndex + 1);
    return chosen_.empty() ? IDCANCEL : IDOK;
}

CString CFileDialog::GetPathName() const {
    return chosen_.empty() ? CString() : CString(chosen_.front());
}

CString CFileDialog::GetFileName() const {
    return FromQString(QFileInfo(QString::fromLocal8Bit(GetPathName().c_str())).fileName());
}

CString CFileDialog::GetFileExt() const {
    // Only the part after the last dot, without the dot: "list.tar.gz" gives "gz" here and
    // "list.tar" from GetFileTitle.
    return FromQString(QFileInfo(QString::fromLocal8Bit(GetPathName().c_str())).suffix());
}

CString CFileDialog::GetFileTitle() const {
    return FromQString(QFileInfo(QString::fromLocal8Bit(GetPathName().c_str())).completeBaseName());
}

CString CFileDialog::GetFolderPath() const {
    return FromQString(QFileInfo(QString::fromLocal8Bit(GetPathName().c_str())).absolutePath());
}

POSITION CFileDialog::GetStartPosition() const {
    return chosen_.empty() ? nullptr : PositionAt(0);
}

CString CFileDialog::GetNextPathName(POSITION& position) const {
    if (!position) return CString();
    const std::size_t index = IndexOf(position);
    // A position stands for an index into chosen_. One that no longer fits, for example after a
    // later DoModal chose fewer files, ends the walk with an empty string.
    if (index >= chosen_.size()) {
        position = nullptr;
        return CString();
    }
    // The position moves on before the path is returned and becomes null at the last file, so a
    // loop of "while (position)" visits each file once.
    position = index + 1 < chosen_.size() ? PositionAt(index + 1) : nullptr;
    return CString(chosen_[index]);
}

// ---------------------------------------------------------------------------------------------
// The folder chooser

struct ITEMIDLIST {
    std::string path;
};

LPITEMIDLIST SHBrowseForFolder(BROWSEINFO* info) {
    if (!info) return nullptr;
    CWnd* owner = CWnd::FromHandlePermanent(info->hwndOwner);
    if (!owner) owner = AfxGetMainWnd();
    QString start = info->initialFolder ? QString::fromLocal8Bit(info->initialFolder) : QString();
    if (start.isEmpty() || !QFileInfo(start).isDir()) start = DocumentsFolder();
    AfxKeepQtSettingsPrivate();
    const ActiveWindowKeeper keeper;
    QFileDialog dialog(owner ? owner->GetWidget() : nullptr);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setWindowTitle(info->lpszTitle ? QString::fromLocal8Bit(info->lpszTitle)
                                          : QStringLiteral("Browse for Folder"));
    dialog.setDirectory(start);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return nullptr;
    const QString folder = dialog.selectedFiles().front();
    // The display name buffer is taken to hold MAX_PATH bytes; CopyOut accepts a null one.
    CopyOut(QFileInfo(folder).fileName(), info->pszDisplayName, MAX_PATH);
    return new ITEMIDLIST{folder.toLocal8Bit().toStdString()};
}

BOOL SHGetPathFromIDList(LPCITEMIDLIST item, LPSTR path) {
    // The terminator counts: a path of MAX_PATH - 1 bytes fits, one of MAX_PATH is refused.
    // Nothing is cut, and on refusal the buffer is left alone.
    if (!item || !path || item->path.size() + 1 > std::size_t(MAX_PATH)) return FALSE;
    std::memcpy(path, item->path.c_str(), item->path.size() + 1);
    return TRUE;
}

void CoTaskMemFree(void* memory) {
    // The pointer is deleted as an ITEMIDLIST, so only items from SHBrowseForFolder may be passed.
    // Null does nothing.
    delete static_cast<ITEMIDLIST*>(memory);
}

// ---------------------------------------------------------------------------------------------
// Directory lists

int CWnd::DlgDirList(LPSTR pathSpec, int listBoxId, int staticPathId, UINT fileType) {
    auto* list = DYNAMIC_DOWNCAST(CListBox, GetDlgItem(listBoxId));
    if (!list || !list->GetWidget()) return 0;
    // The folder of the previous listing is the base for this one, so "../" climbs from what the
    // list shows; the first call starts in the documents folder.
    const QVariant shown = list->GetWidget()->property(kListFolderProperty);
    const QDir base(shown.isValid() ? shown.toString() : DocumentsFolder());

    QString requested = QString::fromLocal8Bit(pathSpec && *pathSpec ? pathSpec : "*");
    requested.replace('\\', '/');
    QString folder, pattern;
    const QFileInfo whole(base, requested);
    if (whole.isDir()) {
        folder = whole.absoluteFilePath(), pattern = QStringLiteral("*");
    } else {
        folder = whole.absolutePath();
        pattern = whole.fileName();
    }
    const QDir dir(QDir::cleanPath(folder));
    // Leaving before the property or the list is changed keeps the old listing and its base folder
    // intact on failure.
    if (!dir.exists() || !dir.isReadable()) return 0;
    list->GetWidget()->setProperty(kListFolderProperty, dir.absolutePath());

    list->ResetContent();
    // Files are left out only when both flags are set; DDL_EXCLUSIVE without DDL_DIRECTORY still
    // lists them.
    if (!(fileType & DDL_EXCLUSIVE) || !(fileType & DDL_DIRECTORY)) {
        QDir::Filters kinds = QDir::Files;
        if (fileType & (DDL_HIDDEN | DDL_SYSTEM)) kinds |= QDir::Hidden | QDir::System;
        for (const QString& file :
             dir.entryList(Patterns(pattern).split(' '), kinds, QDir::Name | QDir::IgnoreCase))
            list->AddString(file.toLocal8Bit().constData());
    }
    if (fileType & DDL_DIRECTORY) {
        if (!dir.isRoot()) list->AddString("[..]");
        for (const QString& sub :
             dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
            list->AddString(("[" + sub + "]").toLocal8Bit().constData());
    }
    if (staticPathId) SetDlgItemText(staticPathId, dir.absolutePath().toLocal8Bit().constData());
    if (pathSpec && *pathSpec) {
        // The file pattern is the end of the path pattern (or "*" for a folder), so it fits where that was.
        const QByteArray rest = pattern.toLocal8Bit();
        // Bounded by the text already in the buffer, whose real size is unknown here, so the
        // terminator lands at or before the old one.
        const std::size_t n = std::min(std::size_t(rest.size()), std::strlen(pathSpec));
        std::memcpy(pathSpec, rest.constData(), n);
        pathSpec[n] = '\0';
    }
    return 1;
}

BOOL CWnd::DlgDirSelect(LPSTR text, int size, int listBoxId) {
    auto* list = DYNAMIC_DOWNCAST(CListBox, GetDlgItem(listBoxId));
    if (!list) return FALSE;
    const int selected = list->GetCurSel();
    if (selected < 0) return FALSE;
    CString entry;
    list->GetText(selected, entry);
    QString name = QString::fromLocal8Bit(entry.c_str());
    // The brackets that DlgDirList puts round folders are the only mark of one. "[sub]" is
    // returned as "sub/" and "[..]" as "../", which can go straight back into DlgDirList.
    const bool folder = name.startsWith('[') && name.endsWith(']');
    if (folder) name = name.mid(1, name.size() - 2) + '/';
    CopyOut(name, text, size);
    return folder ? TRUE : FALSE;
}
