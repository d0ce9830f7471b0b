// The application's commands: tool windows for a radio, new documents, radio control and
// calibration, the configuration, the mixer programs, the HF frequency format, the fonts and
// the master monitor mute. Each handler traces itself first.
#include "mfc/precompiled.h"

#include "shell/Veltrim.h"

#include "dravik/audio_log.h"
#include "dravik/radio.h"
#include "mfc/cmd_ui.h"
#include "mfc/doc_template.h"
#include "mfc/refusal.h"
#include "mfc/wnd.h"
#include "shell/MainFrm.h"
#include "shell/freq_format.h"
#include "shell/resource.h"
#include "shell/rig.h"
#include "shell/rig_select.h"
#include "win/dialogs.h"

#include "win/configured_program.h"
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <filesystem>
#include <memory>

namespace {

// The tool windows a radio can have: each opens the file its kind last used with that radio.
struct ToolWindowCommand {
    UINT command;
    const char* rigTitle;
    const char* localOnly; // the refusal for a remote radio; null when any radio will do
    const char* extension;
    const char* profileKey;
    UINT templateId;
};
constexpr ToolWindowCommand kToolWindowCommands[] = {
    {ID_SPECTRUM_ANALYZER, "Spectrum Analysis", nullptr, ".qwa", "SpectrumAnalyzerFile", 27299},
    {ID_BAND_SCOPE, "Band Scope", nullptr, ".qwv", "BandScopeFile", 27301},
    {ID_OCCUPANCY_SCOPE, "Band Occupancy Scope", nullptr, ".qwy", "BandOccupancyScopeFile", 27404},
    {ID_INTERFERENCE_ANALYZER, "Interference Correlator",
     "The Interference Correlator only works with local radios.", ".qww", "InterferenceCorrelatorFile",
     27401},
    {ID_TRAFFIC_ANALYZER, "Traffic Analyzer", "The Traffic Analyzer only works with local radios.", ".qwm",
     "TrafficAnalyzerFile", 27303},
    {ID_SIGNAL_DATA_RECORDER, "Signal Data Recorder",
     "The Signal Data Recorder only works with local radios.", ".qwe", "SignalDataRecorderFile", 27305},
};

// What the desktop could not open, said once in a box over the window that asked.
bool TellNotOpened(HWND owner, const std::string& text, const char* title) {
    MessageBeep(MB_ICONINFORMATION);
    MessageBoxA(owner, text.c_str(), title, MB_OK | MB_ICONINFORMATION);
    return false;
}

constexpr const char* kSelfCalibratingText =
    "This radio is calibrated by the manufacturer, and reports RSSI directly in dBm. If the RSSI data "
    "appears "
    "incorrect, please follow the manufacturers recomendations to have the receiver serviced.";

} // namespace

void CVeltrimApp::OnNewGroup() {
    TraceStep(kTraceSource, __LINE__);
    const std::unique_ptr<Radio> radio(Radio::SelectRadio(nullptr, 0, 0));
    if (!radio) return;
    pendingGroupRadioType = radio->type;
    if (ParsePathName()) return;
    const UINT id = (radio->flags & RADIO_FLAG_DMA_PROFILES) ? ID_DMA_PROFILE_WINDOW : ID_GROUP_EDITOR_WINDOW;
    if (CMultiDocTemplate* docTemplate = DocTemplate(id)) {
        docTemplate->OpenDocumentFile(nullptr, TRUE);
    } else {
        TraceStep(kTraceSource, __LINE__); // that editor is not part of this program
        pendingGroupRadioType = 0;         // no document took the choice: a later New must not inherit it
        TellWindowNotAvailable(HandleOf(CWnd::GetActiveWindow()),
                               id == ID_DMA_PROFILE_WINDOW ? "Scanner Profile" : "Group Editor");
    }
}

void CVeltrimApp::OnToolWindow(UINT id) {
    TraceStep(kTraceSource, __LINE__);
    const ToolWindowCommand* command = nullptr;
    for (const ToolWindowCommand& candidate : kToolWindowCommands)
        if (candidate.command == id) command = &candidate;
    if (!command) return;
    Rig* rig = SelectRig(command->rigTitle, 0, 0);
    if (!rig) return;
    if (command->localOnly && rig->IsRemote()) {
        MessageBeep(MB_ICONINFORMATION);
        MessageBoxA(HandleOf(CWnd::GetActiveWindow()), command->localOnly, "Only Local Radios",
                    MB_OK | MB_ICONERROR);
        return;
    }
    CMultiDocTemplate* docTemplate = DocTemplate(command->templateId);
    if (!docTemplate) {
        TraceStep(kTraceSource, __LINE__); // that window kind is not part of this program
        TellWindowNotAvailable(HandleOf(CWnd::GetActiveWindow()), command->rigTitle);
        return;
    }
    rig->OpenDocument(command->extension, command->profileKey, command->templateId, docTemplate);
}

void TellWindowNotAvailable(HWND owner, const std::string& title) {
    MessageBeep(MB_ICONINFORMATION);
    MessageBoxA(owner, ("The " + title + " window is not available in this version.").c_str(), title.c_str(),
                MB_OK | MB_ICONINFORMATION);
}

void CVeltrimApp::OnRadioControl() {
    TraceStep(kTraceSource, __LINE__);
    Rig* rig = SelectRig("Radio Control", 1, 0);
    if (!rig) return;
    if (rig->ShowRadioWindowOrHolder("Radio Control")) return;
    if (rig->SetupWizard == 0) {
        std::string path;
        int unusable = rig->OpenScanList(int(IDR_RADIO_CONTROL), path);
        // A radio the configuration sets up without the wizard (the sample receivers) gets its
        // first scan list from the samples the first time it is opened.
        if (unusable != 0 && !std::filesystem::exists(path)) {
            std::string failure;
            if (rig->CreateEzSearchList(nullptr, &failure) != 0) {
                // The wizard would call the list damaged and fail to write it in turn.
                MessageBeep(MB_ICONEXCLAMATION);
                MessageBoxA(
                    HandleOf(CWnd::GetActiveWindow()),
                    ("The first scan list for " + rig->name + " could not be made.\r\n" + failure).c_str(),
                    "Radio Control", MB_OK | MB_ICONEXCLAMATION);
                return;
            }
            path.clear();
            unusable = rig->OpenScanList(int(IDR_RADIO_CONTROL), path);
        }
        if (unusable == 0) {
            rig->templateId = IDR_RADIO_CONTROL;
            if (CMultiDocTemplate* docTemplate = DocTemplate(IDR_RADIO_CONTROL))
                docTemplate->OpenDocumentFile(path.c_str(), TRUE);
            else
                TraceStep(kTraceSource, __LINE__); // no radio window in this program
            return;
        }
    }
    rig->wizardRun = 1;
    if (!setupWizardHook) {
        TraceStep(kTraceSource, __LINE__); // no wizard in this program
        return;
    }
    if (setupWizardHook(rig) == IDCANCEL) return;
    rig->SetupWizard = 0;
    WriteProfileInt(rig->profileSection.c_str(), "SetupWizard", 0);
}

void CVeltrimApp::OnVolumeControl() {
    TraceStep(kTraceSource, __LINE__);
    StartMixerProgram({});
}

bool CVeltrimApp::OpenLocalPath(const std::string& path, HWND owner, const char* title) {
    const QString local = QString::fromStdString(path);
    if (!QFileInfo::exists(local)) return TellNotOpened(owner, "There is nothing at\r\n" + path, title);
    if (openUrlHook && openUrlHook(QUrl::fromLocalFile(local).toString().toStdString())) return true;
    return TellNotOpened(owner,
                         "No program on this desktop opens it (xdg-open is missing or failed). Open it by "
                         "hand:\r\n" +
                             path,
                         title);
}

bool CVeltrimApp::OpenWebPage(const std::string& address, HWND owner, const char* title) {
    // A web page only: an address from the settings never opens a local file or a program.
    const QString scheme = QUrl(QString::fromStdString(address)).scheme().toLower();
    if (scheme != "http" && scheme != "https")
        return TellNotOpened(owner, "This is not the address of a web page:\r\n" + address, title);
    if (openUrlHook && openUrlHook(address)) return true;
    return TellNotOpened(owner,
                         "No web browser on this desktop opens the page (xdg-open is missing or failed). "
                         "Open it in a browser by hand:\r\n" +
                             address,
                         title);
}

void CVeltrimApp::StartMixerProgram(const std::vector<std::string>& extraArguments) {
    // The mixer program the audio settings name, with its arguments, started directly.
    const std::string command = ReadGlobalAudio().mixerCommand;
    QStringList words = QProcess::splitCommand(QString::fromStdString(command));
    bool started = false;
    if (!words.isEmpty()) {
        QString program = words.takeFirst();
        if (!program.contains('/')) program = QStandardPaths::findExecutable(program);
        // A profile others could have written names no program (its store gives none): what is
        // left to judge is the program itself.
        const std::string refusal = ProgramRefusal(program.toStdString());
        if (QFileInfo::exists(program) && !refusal.empty()) {
            MessageBeep(MB_ICONINFORMATION);
            const std::string text =
                "The mixer program \"" + program.toStdString() + "\" was not started: " + refusal + ".";
            MessageBoxA(0, text.c_str(), "Volume Control", MB_OK | MB_ICONERROR);
            return;
        }
        std::vector<std::string> arguments;
        for (const QString& word : words)
            arguments.push_back(word.toStdString());
        arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
        if (!program.isEmpty()) started = startProgramHook(program.toStdString(), arguments);
    }
    if (started) return;
    MessageBeep(MB_ICONINFORMATION);
    const std::string text = "The mixer program \"" + command +
                             "\" could not be started. Name the mixer program in the global audio settings.";
    MessageBoxA(0, text.c_str(), "Volume Control", MB_OK | MB_ICONERROR);
}

void CVeltrimApp::OnConfiguration() {
    TraceStep(kTraceSource, __LINE__);
    if (mainFrame && mainFrame->GetActiveFrame() != mainFrame) {
        MessageBeep(MB_ICONINFORMATION);
        MessageBoxA(HandleOf(mainFrame),
                    "You must close all windows before you can enter the configuration mode.",
                    "Close All Windows", MB_OK | MB_ICONINFORMATION);
        return;
    }
    RunConfiguration(ConfigurationFile(), 0);
    CreateRigs();
    if (!mainFrame) return;
    try {
        mainFrame->SendMessage(WM_COMMAND, ID_RESET_DOCKING_WINDOWS, 0);
    } catch (...) {
        // The panes keep their old places: nothing else depends on them.
    }
}

void CVeltrimApp::OnNewSearchRange() {
    TraceStep(kTraceSource, __LINE__);
    if (ParsePathName()) return;
    if (CMultiDocTemplate* docTemplate = DocTemplate(ID_OPEN_SEARCH_RANGE_FILES))
        docTemplate->OpenDocumentFile(nullptr, TRUE);
}

void CVeltrimApp::OnRadioCalibration() {
    TraceStep(kTraceSource, __LINE__);
    Rig* rig = SelectRig("Radio Calibration", 0, 0);
    if (!rig) return;
    if (rig->IsOpen()) return rig->RefuseInUse("Radio Calibration");
    if (rig->radio && (rig->radio->capabilities & RADIO_CAP_SELF_CALIBRATING)) {
        MessageBeep(MB_ICONINFORMATION);
        const std::string caption = rig->radio->modelName + " Calibration";
        MessageBoxA(HandleOf(GetMainWnd()), kSelfCalibratingText, caption.c_str(), MB_OK | MB_ICONERROR);
        return;
    }
    rig->RunCalibration();
}

void CVeltrimApp::OnHfFrequencyFormat() {
    TraceStep(kTraceSource, __LINE__);
    CFreqFormat dialog;
    dialog.m_index = GetProfileIntA("Settings", "HFFreqDisplayMHz", 1) ? 1 : 0;
    if (dialog.DoModal() == IDOK) WriteProfileInt("Settings", "HFFreqDisplayMHz", dialog.m_index);
}

void CVeltrimApp::OnRecordingControl() {
    TraceStep(kTraceSource, __LINE__);
    // The recording levels are the mixer program's to set: Linux has no control panel of them.
    const std::string mixer = QString::fromStdString(ReadGlobalAudio().mixerCommand).trimmed().toStdString();
    const std::string text =
        mixer.empty()
            ? "To view or change record settings for sound devices, use the mixer of your desktop: no "
              "mixer program is named in the audio settings."
            : "To view or change record settings for sound devices, use the mixer program \"" + mixer +
                  "\" (Windows Volume Control in the Tools menu starts it).";
    MessageBoxA(0, text.c_str(), "Audio Recording Controls", MB_OK | MB_ICONINFORMATION);
}

void CVeltrimApp::OnMasterMute() {
    TraceStep(kTraceSource, __LINE__);
    CAudioLog::MasterMute(CAudioLog::al_monitor_master_mute == 0 ? 1 : 0);
}

void CVeltrimApp::OnUpdateMasterMute(CCmdUI* cmdUI) {
    cmdUI->SetCheck(CAudioLog::al_monitor_master_mute == 0);
}

void CVeltrimApp::OnNewDmaProfile() {
    TraceStep(kTraceSource, __LINE__);
    if (ParsePathName()) return;
    if (CMultiDocTemplate* docTemplate = DocTemplate(ID_DMA_PROFILE_WINDOW))
        docTemplate->OpenDocumentFile(nullptr, TRUE);
}

void CVeltrimApp::OnSelectFont(UINT id) {
    TraceStep(kTraceSource, __LINE__);
    // Only the commands with a title pick a font; the others of the range do nothing.
    SelectFont(int(id - ID_FONT_FIRST));
}
