#include "mfc/precompiled.h"

#include "dravik/ui/audio_dialogs.h"

#include "mfc/controls.h"
#include "mfc/ddx.h"
#include "mfc/refusal.h"

#include <array>
#include <iterator>

namespace {

enum : UINT {
    kBackEnd = 31601,
    kRecordingsFolder = 31602,
    kMinimumFreeSpace = 31603,
    kMixerCommand = 31604,
    kRecordingFile = 31611,
    kSegmentControl = 31612,
    kCutLimit = 31613,
    kThreshold = 31614,
    kRecorderFreeSpace = 31615,
    kSampleRate = 31616,
};

constexpr const char* kBackEndNames[] = {"", "alsa", "null", "none"};
constexpr const char* kBackEndTexts[] = {"Automatic", "ALSA", "Virtual cards (silent)", "None"};
constexpr const char* kSegmentTexts[] = {
    "Cut at the radio's requests only", "Also cut at the time limit", "Write only above the threshold",
    "Update the description on ID changes", "Cut after 5 s on one frequency"};
constexpr int kSampleRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000};

void Fill(CWnd& dialog, UINT id, const char* const* texts, std::size_t count) {
    if (auto* list = dynamic_cast<CComboBox*>(dialog.GetDlgItem(id)))
        for (std::size_t i = 0; i < count; ++i)
            list->AddString(texts[i]);
}

} // namespace

CAudioSettingsDialog::CAudioSettingsDialog(CScanApp& app, CWnd* parent)
    : CDialog(&Template(), parent), app_(app) {
    const GlobalAudio settings = app.ReadGlobalAudio();
    for (std::size_t i = 0; i < std::size(kBackEndNames); ++i)
        if (settings.backEnd == kBackEndNames[i]) m_backEnd = int(i);
    m_recordingsFolder = settings.recordingsFolder.c_str();
    m_minimumFreeSpace = settings.minimumFreeSpaceMB;
    m_mixerCommand = settings.mixerCommand.c_str();
}

const DialogTemplate& CAudioSettingsDialog::Template() {
    static const DialogTemplate dialog = [] {
        DialogTemplate d{"Audio Settings", 0, 0, 260, 128};
        d.Add(dlg::LText("Sound system:", IDC_STATIC, 7, 9, 90, 8))
            .Add(dlg::ComboBox(kBackEnd, 100, 7, 150, 80, CBS_DROPDOWNLIST | WS_TABSTOP))
            .Add(dlg::LText("Recordings folder:", IDC_STATIC, 7, 27, 90, 8))
            .Add(dlg::EditText(kRecordingsFolder, 100, 25, 150, 12))
            .Add(dlg::LText("Minimum free space (MB):", IDC_STATIC, 7, 45, 90, 8))
            .Add(dlg::EditText(kMinimumFreeSpace, 100, 43, 50, 12, ES_NUMBER))
            .Add(dlg::LText("Mixer program:", IDC_STATIC, 7, 63, 90, 8))
            .Add(dlg::EditText(kMixerCommand, 100, 61, 150, 12))
            .Add(dlg::LText("A new sound system is used from the next start.", IDC_STATIC, 7, 82, 240, 8))
            .Add(dlg::DefPushButton("OK", IDOK, 146, 104, 50, 14))
            .Add(dlg::PushButton("Cancel", IDCANCEL, 202, 104, 50, 14));
        return d;
    }();
    return dialog;
}

BOOL CAudioSettingsDialog::OnInitDialog() {
    Fill(*this, kBackEnd, kBackEndTexts, std::size(kBackEndTexts));
    return CDialog::OnInitDialog();
}

void CAudioSettingsDialog::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_CBIndex(dx, kBackEnd, m_backEnd);
    DDX_Text(dx, kRecordingsFolder, m_recordingsFolder);
    DDX_Text(dx, kMinimumFreeSpace, m_minimumFreeSpace);
    DDV_MinMaxInt(dx, m_minimumFreeSpace, 0, 1000000);
    DDX_Text(dx, kMixerCommand, m_mixerCommand);
}

void CAudioSettingsDialog::OnOK() {
    if (!UpdateData(TRUE)) return;
    GlobalAudio settings;
    settings.backEnd =
        kBackEndNames[m_backEnd >= 0 && m_backEnd < int(std::size(kBackEndNames)) ? m_backEnd : 0];
    settings.recordingsFolder = std::string(m_recordingsFolder);
    settings.minimumFreeSpaceMB = m_minimumFreeSpace;
    settings.mixerCommand = std::string(m_mixerCommand);
    app_.WriteGlobalAudio(settings);
    EndDialog(IDOK);
}

CRecorderSettingsDialog::CRecorderSettingsDialog(CAudioLog& log, CWnd* parent)
    : CDialog(&Template(), parent), log_(log) {
    CScanApp* app = CScanApp::GetScanApp();
    const char* section = log.m_keyName.c_str();
    m_recordingFile = app->GetProfileStringA(section, "RecordingFile", "").c_str();
    m_segmentControl = log.m_file.SegmentControl;
    m_cutLimit = int(log.m_cutLimit);
    m_threshold = int(log.m_threshold);
    m_minimumFreeSpace = int(log.m_minimumFreeMB);
    for (std::size_t i = 0; i < std::size(kSampleRates); ++i)
        if (DWORD(kSampleRates[i]) == log.m_sampleRate) m_sampleRate = int(i);
}

const DialogTemplate& CRecorderSettingsDialog::Template() {
    static const DialogTemplate dialog = [] {
        DialogTemplate d{"Recorder Settings", 0, 0, 270, 146};
        d.Add(dlg::LText("Recording file:", IDC_STATIC, 7, 9, 90, 8))
            .Add(dlg::EditText(kRecordingFile, 100, 7, 160, 12))
            .Add(dlg::LText("Segments:", IDC_STATIC, 7, 27, 90, 8))
            .Add(dlg::ComboBox(kSegmentControl, 100, 25, 160, 90, CBS_DROPDOWNLIST | WS_TABSTOP))
            .Add(dlg::LText("Time limit (seconds):", IDC_STATIC, 7, 45, 90, 8))
            .Add(dlg::EditText(kCutLimit, 100, 43, 50, 12, ES_NUMBER))
            .Add(dlg::LText("Threshold (0-32767):", IDC_STATIC, 7, 63, 90, 8))
            .Add(dlg::EditText(kThreshold, 100, 61, 50, 12, ES_NUMBER))
            .Add(dlg::LText("Minimum free space (MB):", IDC_STATIC, 7, 81, 90, 8))
            .Add(dlg::EditText(kRecorderFreeSpace, 100, 79, 50, 12, ES_NUMBER))
            .Add(dlg::LText("Sample rate (Hz):", IDC_STATIC, 7, 99, 90, 8))
            .Add(dlg::ComboBox(kSampleRate, 100, 97, 60, 90, CBS_DROPDOWNLIST | WS_TABSTOP))
            .Add(dlg::DefPushButton("OK", IDOK, 156, 124, 50, 14))
            .Add(dlg::PushButton("Cancel", IDCANCEL, 212, 124, 50, 14));
        return d;
    }();
    return dialog;
}

BOOL CRecorderSettingsDialog::OnInitDialog() {
    Fill(*this, kSegmentControl, kSegmentTexts, std::size(kSegmentTexts));
    if (auto* list = dynamic_cast<CComboBox*>(GetDlgItem(kSampleRate)))
        for (int rate : kSampleRates)
            list->AddString(std::to_string(rate).c_str());
    return CDialog::OnInitDialog();
}

void CRecorderSettingsDialog::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, kRecordingFile, m_recordingFile);
    DDX_CBIndex(dx, kSegmentControl, m_segmentControl);
    DDX_Text(dx, kCutLimit, m_cutLimit);
    DDV_MinMaxInt(dx, m_cutLimit, 1, 86400);
    DDX_Text(dx, kThreshold, m_threshold);
    DDV_MinMaxInt(dx, m_threshold, 0, 32767);
    DDX_Text(dx, kRecorderFreeSpace, m_minimumFreeSpace);
    DDV_MinMaxInt(dx, m_minimumFreeSpace, 0, 1000000);
    DDX_CBIndex(dx, kSampleRate, m_sampleRate);
}

void CRecorderSettingsDialog::OnOK() {
    if (!UpdateData(TRUE)) return;
    CScanApp* app = CScanApp::GetScanApp();
    const char* section = log_.m_keyName.c_str();
    app->WriteProfileInt(section, "SegmentControl", std::clamp(m_segmentControl, 0, 4));
    app->WriteProfileInt(section, "CutLimit", m_cutLimit);
    app->WriteProfileInt(section, "Threshold", m_threshold);
    app->WriteProfileInt(section, "MinimumFreeSpace", m_minimumFreeSpace);
    const int rate = (m_sampleRate >= 0 && m_sampleRate < int(std::size(kSampleRates)))
                         ? kSampleRates[m_sampleRate]
                         : 8000;
    app->WriteProfileInt(section, "SampleRate", rate);
    const std::string file(m_recordingFile);
    if (file != app->GetProfileStringA(section, "RecordingFile", "")) log_.SetFile(file);
    EndDialog(IDOK);
}

void InstallAudioDialogs() {
    CScanApp::s_globalAudioDialog = [](CScanApp& app) {
        CAudioSettingsDialog dialog(app);
        return dialog.DoModal() == IDOK ? TRUE : FALSE;
    };
    CAudioLog::s_settingsDialog = [](CAudioLog& log) {
        CRecorderSettingsDialog dialog(log);
        return dialog.DoModal() == IDOK ? TRUE : FALSE;
    };
    CAudioLog::s_refusal = [](const std::string& reason) { ShowRefusal(reason); };
}
