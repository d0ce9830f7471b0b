// The audio settings dialogs: their templates fit, OK writes what the operator chose, a bad
// number is refused, and the installed hooks run them.
#include "mfc/tests/ui_environment.h"

#include "dravik/mixer.h"
#include "dravik/ui/audio_dialogs.h"
#include "mfc/controls.h"
#include "testing/temporary_home.h"
#include "testing/ui/template_lint.h"
#include "win/dialogs.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

class AudioDialogsTest : public TemporaryHomeTest {
protected:
    void SetUp() override { SetAudioBackEnd(std::make_unique<NullAudioBackEnd>()); }
    void TearDown() override { SetAudioBackEnd(nullptr); }
    CScanApp* app_ = CScanApp::GetScanApp();
    DialogRecorder boxes_;
};

TEST_F(AudioDialogsTest, TheTemplatesFit) {
    for (const DialogTemplate* dialog :
         {&CAudioSettingsDialog::Template(), &CRecorderSettingsDialog::Template()})
        for (const std::string& problem : LintDialogTemplate(*dialog))
            ADD_FAILURE() << dialog->caption << ": " << problem;
}

TEST_F(AudioDialogsTest, GlobalSettingsAreReadAndWrittenBack) {
    GlobalAudio stored;
    stored.backEnd = "null";
    stored.recordingsFolder = "/srv/recordings";
    stored.minimumFreeSpaceMB = 250;
    stored.mixerCommand = "pavucontrol";
    app_->WriteGlobalAudio(stored);
    CAudioSettingsDialog dialog(*app_);
    ASSERT_TRUE(dialog.CreateIndirect(&CAudioSettingsDialog::Template()));
    EXPECT_EQ(dialog.m_backEnd, 2);
    CString folder;
    dialog.GetDlgItemText(31602, folder);
    EXPECT_EQ(folder, "/srv/recordings");

    static_cast<CComboBox*>(dialog.GetDlgItem(31601))->SetCurSel(1);
    dialog.SetDlgItemText(31602, "/data/audio");
    dialog.SetDlgItemText(31603, "2000000"); // above the limit: refused
    dialog.SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(app_->ReadGlobalAudio().recordingsFolder, "/srv/recordings") << "nothing written yet";
    dialog.SetDlgItemText(31603, "500");
    dialog.SendMessage(WM_COMMAND, IDOK, 0);
    const GlobalAudio written = app_->ReadGlobalAudio();
    EXPECT_EQ(written.backEnd, "alsa");
    EXPECT_EQ(written.recordingsFolder, "/data/audio");
    EXPECT_EQ(written.minimumFreeSpaceMB, 500);
    EXPECT_EQ(written.mixerCommand, "pavucontrol");
    EXPECT_EQ(app_->RecordingsFolder(), "/data/audio");
    if (dialog.m_hWnd) dialog.DestroyWindow();
}

TEST_F(AudioDialogsTest, RecorderSettingsReachTheRecorder) {
    CMixer::BuildAudioDeviceList(1);
    const std::string file = home_.DataPath("DIALOG_AUDIO.QWQ");
    CAudioLog log("Dialog_AudioRecorder", "Dialog");
    ASSERT_TRUE(log.Create(0, 0));
    CRecorderSettingsDialog dialog(log);
    ASSERT_TRUE(dialog.CreateIndirect(&CRecorderSettingsDialog::Template()));
    dialog.SetDlgItemText(31611, file.c_str());
    static_cast<CComboBox*>(dialog.GetDlgItem(31612))->SetCurSel(1);
    dialog.SetDlgItemText(31613, "60");
    static_cast<CComboBox*>(dialog.GetDlgItem(31616))->SetCurSel(2);
    dialog.SendMessage(WM_COMMAND, IDOK, 0);
    log.SetupRecordSettings();
    EXPECT_EQ(log.m_file.SegmentControl, 1);
    EXPECT_EQ(log.m_cutLimit, 60u);
    EXPECT_EQ(log.m_sampleRate, 16000u);
    EXPECT_EQ(app_->GetProfileStringA("Dialog_AudioRecorder", "RecordingFile", ""), file);
    if (dialog.m_hWnd) dialog.DestroyWindow();

    // Installed, the hooks run the dialogs modally; Cancel changes nothing.
    InstallAudioDialogs();
    QTimer::singleShot(50, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    log.Settings();
    EXPECT_EQ(log.m_cutLimit, 60u);
    CScanApp::s_globalAudioDialog = nullptr;
    CAudioLog::s_settingsDialog = nullptr;
}

} // namespace
