// The work the wizard's steps do: file-name and frequency checks, the rig's scan list, memory
// transfers between the radio and a group or DMA profile, the range files of the band-scope and
// spectrum tasks, and opening what the operator chose in the program's windows.
#include "mfc/precompiled.h"

#include "wizard/wizard.h"

#include "radio/RadioFrame.h"
#include "shell/MainFrm.h"
#include "shell/Veltrim.h"
#include "shell/rig.h"
#include "transfer/Load.h"

#include "dravik/frequency_format.h"
#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "dravik/profile_objects.h"
#include "dravik/scan_app.h"
#include "dravik/ui/object_doc.h"
#include "mfc/doc_template.h"
#include "mfc/refusal.h"
#include "win/dialogs.h"
#include "win/file_kit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>
#include <strings.h>
#include <sys/stat.h>

namespace {

// The three transfer methods below hand this same value to the rig's DetachWindow, together with
// the main window, as their last act.
constexpr BYTE kDetachTag = 255;

// The pointer is dereferenced without a test, so every method that goes through here needs the
// application object to exist already.
CScanApp& WizardTasksApp() {
    return *CScanApp::GetScanApp();
}

// Whatever stat can reach counts as existing, a folder included, and an error of any kind reads as
// absent.
bool Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// The extension as the Windows path splitter finds it: from the last dot of the file's name.
std::string ExtensionOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder: "/docs.v2/list" has its dot at 5 and its
    // slash at 8, so the result is empty, while "a.b.qwg" gives ".qwg".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
    return path.substr(dot);
}

// Frequencies and step are in hertz, the unit of the Range fields they are copied into;
// OpenRangeFile scales them only for display.
struct DefaultRange {
    const char* name;
    DWORD start;
    DWORD stop;
    DWORD step;
};
// Both ends lie on the step grid: 625000 / 25000 is 25 steps, so 26 frequencies here, and 150000 /
// 25000 is 6 steps, so 7 in the range below.
constexpr DefaultRange kBandScopeRange{"UHF Police Band", 460000000, 460625000, 25000};
constexpr DefaultRange kSpectrumRange{"NOAA Weather", 162400000, 162550000, 25000};

// Tells the operator, after the beep, in a box the sheet owns.
void Tell(CWnd* owner, const std::string& text, const char* caption, UINT type) {
    MessageBeep(MB_ICONASTERISK);
    owner->MessageBox(text.c_str(), caption, type);
}

// Shows the hourglass for one transfer.
class WaitCursor {
public:
    explicit WaitCursor(CCmdTarget* target) : target_(target) { target_->BeginWaitCursor(); }
    // Ending the cursor in the destructor covers the early returns of the transfer methods, so
    // each BeginWaitCursor is matched by one EndWaitCursor.
    ~WaitCursor() { target_->EndWaitCursor(); }
    // A copy would end the same hourglass a second time.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    CCmdTarget* target_;
};

} // namespace

// Null comes back when the application is not a CVeltrimApp, when the command is not in the table,
// or when its row has no template. The callers test for it and then open no window.
CMultiDocTemplate* CWizard::TemplateOfCommand(UINT command) {
    auto* app = dynamic_cast<CVeltrimApp*>(CScanApp::GetScanApp());
    const auto* kind = std::find_if(std::begin(kFileKindCommands), std::end(kFileKindCommands),
                                    [command](const FileKindCommand& k) { return k.command == command; });
    if (!app || kind == std::end(kFileKindCommands) || !kind->templateId) return nullptr;
    return app->DocTemplate(kind->templateId);
}

// ---- File names ----

bool CWizard::CheckFileName(int page) {
    // Pages 2 and 5 name group files, pages 10 and 11 profile files; 2 and 11 ask for a new file,
    // 5 and 10 for an existing one. Any other number would read m_page11, so only these four may
    // be passed.
    const bool groupPage = page == 2 || page == 5;
    const bool mustBeNew = page == 2 || page == 11;
    const CWizardFilePage* filePage = page == 2    ? static_cast<CWizardFilePage*>(&m_page2)
                                      : page == 5  ? static_cast<CWizardFilePage*>(&m_page5)
                                      : page == 10 ? static_cast<CWizardFilePage*>(&m_page10)
                                                   : static_cast<CWizardFilePage*>(&m_page11);
    std::string name = WizardTasksApp().RemoveDocPath(std::string(filePage->m_fileName));
    // The member is set before the checks, so a refused name stays in m_fileName; only a true
    // result means it can be used.
    m_fileName = name.c_str();
    if (name.empty()) {
        ShowRefusal(kNoFileName, MB_ICONASTERISK);
        return false;
    }
    name = WizardTasksApp().MakeDocPath(name);
    const char* extension = groupPage ? ".qwg" : ".qxr";
    // The comparison ignores case and the extension is appended, never swapped: "Fire.QWG" stays,
    // "Fire" becomes "Fire.qwg", and "fire.txt" becomes "fire.txt.qwg".
    if (strcasecmp(ExtensionOf(name).c_str(), extension) != 0) name += extension;
    m_fileName = name.c_str();
    const std::string shown = WizardTasksApp().RemoveDocPath(name);
    const bool exists = Exists(name);
    if (mustBeNew && exists) {
        MessageBeep(MB_ICONASTERISK);
        const std::string text = "The file you selected, " + shown +
                                 ", already exists. If you continue, the contents of this file will be lost. "
                                 "If this is really what you want to do, press OK, otherwise press CANCEL to "
                                 "select another file.";
        // OK only accepts the name; the old file is not touched here but overwritten when a later
        // step saves to it.
        return MessageBox(text.c_str(), "WARNING: File Already Exists", MB_OKCANCEL | MB_ICONHAND) == IDOK;
    }
    if (!mustBeNew && !exists) {
        Tell(this,
             "The file you selected, " + shown +
                 ", does not exist. You must select an existing group file to continue.",
             "File Not Found", MB_ICONHAND);
        return false;
    }
    return true;
}

// ---- The rig's scan list ----

int CWizard::CheckGroupFile(CString path, DWORD typeCode) {
    // Returns 0 when the list is ready and 1 otherwise. The name is cleared first and set again
    // only at the end, so after any failure OpenScanList finds it empty and opens nothing.
    m_scanListName = "";
    if (!m_rig) return 1;
    const std::string listName = WizardTasksApp().MakeDocPath(RigFileStem() + ".qws");
    // The new list is tried beside the rig's own, which it replaces only once the rig takes it.
    const std::string trial = listName + ".new";
    CRosterDoc document;
    if (!document.OnNewDocument()) return 1;
    Roster* roster = document.GetRoster();
    // The new document is expected to come with a slot already in it; an empty roster or a first
    // entry of another type ends the attempt.
    auto* first = roster && !roster->List().empty() ? dynamic_cast<Slot*>(roster->List().front()) : nullptr;
    if (!first) return 1;
    first->m_enabled = 255;
    first->m_path = WizardTasksApp().MakeDocPath(std::string(path));
    first->m_typeCode = typeCode;
    roster->Load(0);
    document.SetModifiedFlag(TRUE);
    // The qualified call runs CObjectDoc's own save and bypasses any override in CRosterDoc.
    if (!document.CObjectDoc::OnSaveDocument(trial.c_str())) return 1;
    // The rig gets a copy, so trial still names the file to remove whatever becomes of the string
    // passed.
    std::string checked = trial;
    const bool usable = m_rig->OpenScanList(int(IDR_RADIO_CONTROL), checked) == 0;
    // Removed before the result is looked at, so neither a usable nor a refused list leaves the
    // trial file behind.
    RemoveFile(trial);
    if (!usable) {
        Tell(this,
             std::string(ProductName()) + " is unable to use " + std::string(path) +
                 " because this group is empty, or is not set up for the same type of radio. Please select a "
                 "different group, or press CANCEL.",
             "Unable to Use Group File", MB_ICONHAND);
        return 1;
    }
    // The rig's list is written from the list tried, not moved from the trial's name: in a
    // folder others may change, another file could have taken that name since it was written.
    if (!document.CObjectDoc::OnSaveDocument(listName.c_str())) return 1;
    m_scanListName = listName.c_str();
    return 0;
}

// ---- Memory transfers ----

int CWizard::UploadIntoNewGroup(bool saveFirst) {
    // Returns -1 when no transfer could be started, otherwise the number of channels stored in the
    // group, which may be 0.
    if (!m_rig || !m_rig->radio || m_fileName.IsEmpty()) return -1;
    CWnd* main = AfxGetMainWnd();
    WaitCursor wait(this);
    CGroupDoc document;
    Group* group = document.NewGroup(m_rig->radio->type);
    document.SetModifiedFlag(FALSE);
    // With saveFirst the still empty group is written under its name, so the file exists before
    // the radio is read.
    if (saveFirst) document.OnSaveDocument(m_fileName.c_str());
    if (!group || group->Type() != OBJECT_TYPE_GROUP) return -1;
    document.SetPathName(m_fileName.c_str(), TRUE);
    CMemoryLoader loader;
    // The wizard is the transfer's window: its progress box, Stop button and messages stay above
    // the window the operator works in, not behind it over the main window.
    loader.UploadMemory(group, m_rig, &document, this);
    // Counted while the document is still in scope, since the group came from it and is not used
    // after this method.
    const int read = StoredChannels(group);
    document.SetModifiedFlag(TRUE);
    // The group is saved whatever the count, so a transfer that read nothing still leaves a group
    // file, as NothingTransferred tells the operator.
    document.OnSaveDocument(m_fileName.c_str());
    m_rig->DetachWindow(main, kDetachTag);
    return read;
}

LRESULT CWizard::NothingTransferred(int oldStep) {
    const std::string shown = WizardTasksApp().RemoveDocPath(std::string(m_fileName));
    m_page4.m_body =
        ("The transfer read no channels from " + (m_rig ? m_rig->name : std::string("the radio")) +
         ": its memory is empty, or the transfer did not finish. The group " + shown +
         " holds nothing to scan, so it cannot serve as a scan list.\n\n"
         "Program channels into the radio and press NEXT to transfer again, or press BACK to "
         "choose another kind of scan list.")
            .c_str();
    // FALSE copies the members into the page's controls; without it the new text would not show on
    // the page.
    m_page4.UpdateData(FALSE);
    return Stay(oldStep);
}

// The profile's counterpart of UploadIntoNewGroup, except that it opens and closes the read
// session itself and reports no count.
void CWizard::ReadIntoNewProfile() {
    if (!m_rig || !m_rig->radio || m_fileName.IsEmpty()) return;
    CWnd* main = AfxGetMainWnd();
    WaitCursor wait(this);
    const int type = m_rig->radio->type;
    CDRMDoc document;
    Root* root = document.NewDRM(type);
    document.SetModifiedFlag(FALSE);
    if (!root || root->Type() != OBJECT_TYPE_ROOT) return;
    document.SetPathName(m_fileName.c_str(), TRUE);
    CMemoryLoader loader;
    // Without a session the read is skipped, yet the save below still runs. ReadObject must stay
    // between the begin and end calls, as it works through the session they bracket.
    if (CTransfer* session = loader.BeginReadSession(type, m_rig, &document, this)) {
        loader.ReadObject(root, type, session);
        loader.EndProgramSession(session);
    }
    document.SetModifiedFlag(TRUE);
    document.CObjectDoc::OnSaveDocument(m_fileName.c_str());
    m_rig->DetachWindow(main, kDetachTag);
}

// True means the wizard may go on, not that anything was sent: a missing rig or name, or a group
// that does not open, also gives true. False means this method has already moved the wizard to
// page 8.
bool CWizard::DownloadGroup() {
    if (!m_rig || !m_rig->radio || m_fileName.IsEmpty()) return true;
    CWnd* main = AfxGetMainWnd();
    WaitCursor wait(this);
    CGroupDoc document;
    if (!document.OnOpenDocument(m_fileName.c_str())) return true;
    document.SetModifiedFlag(FALSE);
    Group* group = document.GetGroup();
    if (!group) return true;
    // Only the low byte of the group's radio type is compared, so 0x0123 would be tested as 0x23,
    // and the test applies to track 0 alone.
    if (m_track == 0 && !m_rig->radio->IsSimilar(group->m_radioType & 0xFF)) {
        // The group's memory layout is another radio's: nothing is sent.
        MessageBeep(MB_ICONASTERISK);
        // Set before the page change, so that code run by the activation of page 8 already sees
        // the new step.
        m_step = 100;
        SetActivePage(8);
        return false;
    }
    CMemoryLoader loader;
    loader.DownloadMemory(group, m_rig, &document, this);
    m_rig->DetachWindow(main, kDetachTag);
    return true;
}

// ---- Range files ----

void CWizard::OpenRangeFile(bool bandScope) {
    // m_taskFile is a raw owning pointer; letting go of the earlier one first keeps a second visit
    // to the page from leaking it.
    AbandonRange();
    const DefaultRange& defaults = bandScope ? kBandScopeRange : kSpectrumRange;
    DWORD start = defaults.start, stop = defaults.stop, step = defaults.step;
    if (m_rig) {
        // The name depends on the rig and not on the task, so band scope and spectrum share one
        // file. A range stored by either is offered to the other, and the defaults count only
        // while the file holds no object.
        m_fileName = WizardTasksApp().MakeDocPath(RigFileStem() + ".qwa").c_str();
        m_taskFile = new File(std::string(m_fileName), 0, OBJECT_TYPE_RANGE);
        if (!m_taskFile->GetObject()) {
            auto* range = new Range;
            range->m_name = defaults.name;
            range->parm.frequency = defaults.start;
            range->parm.step = defaults.step;
            range->parm.low_limit = defaults.start;
            range->parm.high_limit = defaults.stop;
            range->parm.modulation = 0; // FM
            m_taskFile->SetObject(range);
        }
        // Read back from the object in both cases: a range just built yields the defaults again, a
        // stored one replaces them.
        if (auto* range = dynamic_cast<Range*>(m_taskFile->GetObject())) {
            start = range->parm.low_limit;
            stop = range->parm.high_limit;
            step = range->parm.step;
        }
    }
    // Without a rig (its choice was cancelled) the page shows the defaults and opens nothing.
    m_page3.SetBoxes(start / 1000000.0, stop / 1000000.0, step / 1000.0);
}

bool CWizard::StoreRange() {
    if (!m_rig || !m_rig->radio) {
        ShowRefusal(kNoRadioForRange, MB_ICONASTERISK);
        return false;
    }
    DWORD start = 0, stop = 0, step = 0;
    // 162.4 from the page becomes 162400000 hertz. The radio is asked only when the conversion
    // succeeded, and any result but 0 refuses the frequency.
    if (!scaled_to_hertz(m_page3.Start(), 1000000.0, &start) || m_rig->radio->CheckFreq(start) != 0) {
        Tell(this,
             "The starting frequency you entered is outside the tuning range of this radio. Please enter a "
             "valid frequency.",
             "Invalid Start Frequency", MB_ICONHAND);
        return false;
    }
    if (!scaled_to_hertz(m_page3.Stop(), 1000000.0, &stop) || m_rig->radio->CheckFreq(stop) != 0) {
        Tell(this,
             "The ending frequency you entered is outside the tuning range of this radio. Please enter a "
             "valid frequency.",
             "Invalid Ending Frequency", MB_ICONHAND);
        return false;
    }
    scaled_to_hertz(m_page3.Step(), 1000.0, &step);
    if (m_taskFile)
        if (auto* range = dynamic_cast<Range*>(m_taskFile->GetObject())) {
            range->parm.low_limit = start;
            range->parm.high_limit = stop;
            range->parm.step = step;
            // Marked as changed before the save, since the fields were written directly into the
            // object.
            m_taskFile->SetModified();
            // A range that cannot be written keeps the page: the operator read why, and Next
            // tries again (Back or Cancel leave the file as it was).
            if (SaveAndReport(*m_taskFile) != FILE_OK) return false;
        }
    // By now the range is in the file, so this only releases the object. The failed returns above
    // keep it open for another try.
    AbandonRange();
    return true;
}

// Clearing the pointer makes a repeated call return at once, so callers need not know whether a
// range is open.
void CWizard::AbandonRange() {
    if (!m_taskFile) return;
    m_taskFile->abandon();
    delete m_taskFile;
    m_taskFile = nullptr;
}

// ---- Scan lists, documents and tool windows ----

std::string CWizard::MakeExampleScanList(std::string* failure) {
    // An empty result stands for both a missing rig and a failed creation; without a rig, failure
    // is left untouched.
    std::string description;
    if (m_rig && m_rig->CreateEzSearchList(&description, failure) != 0) return {};
    return description;
}

bool CWizard::CreateAndOpenGroup(int resumePage, int resumeStep) {
    if (!m_rig || !m_rig->radio || m_fileName.IsEmpty()) return false;
    {
        // The inner block destroys this document before the editor opens the same file by its
        // path, so the two never hold it together.
        CGroupDoc document;
        Group* group = document.NewGroup(m_rig->radio->type);
        document.SetModifiedFlag(FALSE);
        if (!group || group->Type() != OBJECT_TYPE_GROUP) return false;
        document.SetModifiedFlag(TRUE);
        if (!document.OnSaveDocument(m_fileName.c_str())) return false;
    }
    // BuildAndOpenScanList later blanks this entry.
    if (m_track == 0 && m_step == 1003)
        WizardTasksApp().WriteProfileStringA(kWizardSection, "InitialGroupFile", m_fileName.c_str());
    if (CMultiDocTemplate* editor = TemplateOfCommand(ID_OPEN_GROUP_FILES))
        editor->OpenDocumentFile(m_fileName.c_str(), TRUE);
    // A negative page means that the wizard is not to be resumed, so neither the state nor the
    // timer is set.
    if (resumePage >= 0) SaveResumePoint(resumePage, resumeStep);
    return true;
}

void CWizard::SaveResumePoint(int page, int step) {
    CScanApp& app = WizardTasksApp();
    app.WriteProfileInt(kWizardSection, "SavePage", page);
    app.WriteProfileInt(kWizardSection, "SaveStep", step);
    app.WriteProfileInt(kWizardSection, "SaveTrack", m_track);
    // The rig is stored by its profile section's name, because a pointer would mean nothing when
    // read back; no rig is stored as an empty string.
    app.WriteProfileStringA(kWizardSection, "SaveRig", m_rig ? m_rig->profileSection.c_str() : "");
    app.WriteProfileStringA(kWizardSection, "SaveFileName", m_fileName.c_str());
    app.WriteProfileStringA(kWizardSection, "SaveScanList", m_scanListName.c_str());
    // Started last, so all the values are in place when it fires. With no callback given, the tick
    // reaches the main window as WM_TIMER.
    if (CWnd* main = AfxGetMainWnd()) main->SetTimer(kTimerWizardResume, kWizardResumeMs, nullptr);
}

void CWizard::BuildAndOpenScanList() {
    // Blanked before the checks, so the entry is gone even when no list can be built.
    WizardTasksApp().WriteProfileStringA(kWizardSection, "InitialGroupFile", "");
    if (!m_rig || m_fileName.IsEmpty()) return;
    // The same name that CheckGroupFile writes, so a list already there for this rig is replaced.
    const std::string listName = WizardTasksApp().MakeDocPath(RigFileStem() + ".qws");
    {
        CRosterDoc document;
        if (!document.OnNewDocument()) return;
        Roster* roster = document.GetRoster();
        auto* first =
            roster && !roster->List().empty() ? dynamic_cast<Slot*>(roster->List().front()) : nullptr;
        if (!first) return;
        first->m_enabled = 255;
        // CheckFileName has already run MakeDocPath over m_fileName, so it is used here as it
        // stands.
        first->m_path = std::string(m_fileName);
        first->m_typeCode = OBJECT_TYPE_GROUP;
        roster->Load(0);
        document.SetModifiedFlag(TRUE);
        document.CObjectDoc::OnSaveDocument(listName.c_str());
    }
    // Set before the window is opened, so code that runs during the opening already sees the new
    // template.
    m_rig->templateId = IDR_RADIO_CONTROL;
    if (CMultiDocTemplate* radioWindow = TemplateOfCommand(IDR_RADIO_CONTROL))
        StartScanning(radioWindow->OpenDocumentFile(listName.c_str(), TRUE));
}

void CWizard::OpenScanList() {
    if (!m_rig || m_scanListName.IsEmpty()) return;
    const std::string path = WizardTasksApp().MakeDocPath(std::string(m_scanListName));
    m_rig->templateId = IDR_RADIO_CONTROL;
    if (CMultiDocTemplate* radioWindow = TemplateOfCommand(IDR_RADIO_CONTROL))
        StartScanning(radioWindow->OpenDocumentFile(path.c_str(), TRUE));
}

void CWizard::StartScanning(CDocument* document) {
    // The finish page said the scanning starts now; the windows of the group views open
    // paused, so the window is told to scan its list.
    if (!document || document->GetViews().empty() || !m_rig) return;
    auto* frame = dynamic_cast<CRadioFrame*>(document->GetViews().front()->GetParentFrame());
    if (!frame || !m_rig->IsEngineOpenFor(frame)) return;
    auto status = std::make_unique<scan_engine>();
    // Only a held engine or one in follow mode is resumed: hold 0 in another mode means it already
    // runs, and resuming it is left out. An unreadable status also ends here.
    if (m_rig->EngineStatus(status.get()) != 0 || (status->hold == 0 && status->mode != SCAN_MODE_FOLLOW))
        return;
    frame->m_stallFlag = 255; // a running engine resumes without pausing again
    frame->OnResumeScanning();
}

// The command serves both as the rig's template id and as the key for TemplateOfCommand. The file
// is the one OpenRangeFile named, so an empty name, as when no rig was chosen, opens nothing.
void CWizard::OpenRangeWindow(UINT command) {
    if (m_rig) m_rig->templateId = command;
    if (m_fileName.IsEmpty()) return;
    if (CMultiDocTemplate* window = TemplateOfCommand(command))
        window->OpenDocumentFile(m_fileName.c_str(), TRUE);
}

void CWizard::ToggleToolWindow(UINT command) {
    // The main frame's own toggle of that tool window.
    if (CWnd* main = AfxGetMainWnd()) main->SendMessage(WM_COMMAND, command, 0);
}
