// The audio settings dialogs: the application-wide one (sound system, recordings folder,
// minimum free space, mixer program) and a recorder's own (file, segments, time limit,
// threshold, free space, sample rate). InstallAudioDialogs makes CScanApp::GlobalAudioSettings
// and CAudioLog::Settings run them.
#pragma once

#include "dravik/audio_log.h"
#include "dravik/scan_app.h"
#include "mfc/dialog.h"

class CAudioSettingsDialog : public CDialog {
public:
    explicit CAudioSettingsDialog(CScanApp& app, CWnd* parent = nullptr);
    static const DialogTemplate& Template();

    int m_backEnd = 0; // Automatic, ALSA, virtual cards, none
    CString m_recordingsFolder;
    int m_minimumFreeSpace = 100;
    CString m_mixerCommand;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

private:
    CScanApp& app_;
};

class CRecorderSettingsDialog : public CDialog {
public:
    explicit CRecorderSettingsDialog(CAudioLog& log, CWnd* parent = nullptr);
    static const DialogTemplate& Template();

    CString m_recordingFile;
    int m_segmentControl = 0;
    int m_cutLimit = 300;
    int m_threshold = 1000;
    int m_minimumFreeSpace = 100;
    int m_sampleRate = 0; // index into the offered rates

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

private:
    CAudioLog& log_;
};

void InstallAudioDialogs();
