// A recording file's view bound to a recorder: the rows it is told about while the recorder
// writes, the reload after a zeroize, and a view that goes before its file.
#include "mfc/tests/ui_environment.h"

#include "dravik/audio_log.h"
#include "dravik/mixer.h"
#include "dravik/scan_app.h"
#include "dravik/ui/audio_file_view.h"
#include "mfc/doc_template.h"
#include "mfc/document.h"
#include "mfc/frame.h"
#include "testing/temporary_home.h"
#include "win/clock.h"
#include "win/dialogs.h"

#include <gtest/gtest.h>

namespace {

class FileViewDoc : public CDocument {
    DECLARE_DYNCREATE(FileViewDoc)
};
IMPLEMENT_DYNCREATE(FileViewDoc, CDocument)

class SegmentListView : public CAudioFileView {
    DECLARE_DYNCREATE(SegmentListView)
public:
    std::vector<std::string> calls;
    void LoadFile(CAudioFile* file) override {
        CAudioFileView::LoadFile(file);
        calls.push_back("load " + std::to_string(file->SegmentCount()));
    }
    void AddSegment(const wlseg* header) override {
        calls.push_back("add " + std::to_string(GetField(*header, wlseg_field::Number)));
    }
    void UpdateNotify(const wlseg* header) override {
        calls.push_back("notify " + std::to_string(GetField(*header, wlseg_field::Number)));
    }
    void UpdateSegmentLength(const wlseg* header) override {
        calls.push_back("length " + std::to_string(GetField(*header, wlseg_field::AudioBytes)));
    }
};
IMPLEMENT_DYNCREATE(SegmentListView, CAudioFileView)

class AudioFileViewTest : public TemporaryHomeTest {
protected:
    void SetUp() override {
        SetAudioBackEnd(std::make_unique<NullAudioBackEnd>());
        CMixer::BuildAudioDeviceList(1);
        docTemplate_ = std::make_unique<CMultiDocTemplate>(
            33100, RUNTIME_CLASS(FileViewDoc), RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(SegmentListView));
        ASSERT_TRUE(docTemplate_->OpenDocumentFile(nullptr));
        frame_ = docTemplate_->GetDocuments().front()->GetViews().front()->GetParentFrame();
        view_ = dynamic_cast<SegmentListView*>(frame_->GetActiveView());
        ASSERT_NE(view_, nullptr);
        CScanApp::GetScanApp()->WriteProfileStringA("View_AudioRecorder", "RecordingFile",
                                                    home_.DataPath("VIEW_AUDIO.QWQ").c_str());
        CScanApp::GetScanApp()->WriteProfileInt("View_AudioRecorder", "Mode", 1);
        log_ = std::make_unique<CAudioLog>("View_AudioRecorder", "View");
        log_->m_audioInput = -5;
        log_->m_hOwner = view_->m_hWnd;
        // The view's window hands the wave-device messages to the recorder, as the recorder
        // windows do.
        ASSERT_TRUE(log_->Create(view_->m_hWnd, 0));
        log_->File()->m_pView = view_;
        view_->m_pFile = log_->File();
        view_->LoadFile(log_->File());
    }
    void TearDown() override {
        // The recorder's file outlives its views, as in the program.
        if (frame_ && frame_->m_hWnd) frame_->DestroyWindow();
        log_.reset();
        docTemplate_.reset();
        ProcessPendingEvents();
        SetAudioBackEnd(nullptr);
    }
    void Record(DWORD frequency, DWORD bytes) {
        dal record{};
        SetField(record, dal_field::Frequency, frequency);
        log_->ProcessRequest(2, &record, GetLongTimeNow());
        const std::vector<BYTE> audio(bytes, 0x90);
        CAudioLog::DriverWaveInterface(log_.get(), audio.data(), bytes, 8000, 8, 0);
        log_->AnticipateNewChannel(0);
        log_->ProcessRequest(1, nullptr, GetLongTimeNow());
    }
    std::unique_ptr<CMultiDocTemplate> docTemplate_;
    CFrameWnd* frame_ = nullptr;
    SegmentListView* view_ = nullptr;
    std::unique_ptr<CAudioLog> log_;
};

TEST_F(AudioFileViewTest, TheViewFollowsTheRecordingAndReloadsAfterAZeroize) {
    Record(146520000, 400);
    Record(146520000, 0);
    // Bound, then loaded again once recording made the file; each header announced (the
    // view's own UpdateSegment first), added when new, its length when it ends.
    EXPECT_EQ(view_->calls,
              (std::vector<std::string>{"load 0", "load 0", "notify 1", "add 1", "notify 1", "length 400",
                                        "notify 2", "add 2", "notify 2", "length 0"}));
    view_->calls.clear();
    DialogRecorder boxes;
    boxes.ScriptAnswer(IDOK);
    log_->OnFileZeroize();
    EXPECT_EQ(view_->calls, (std::vector<std::string>{"load 0", "load 0"}))
        << "the reload notice, then the recorder's own";
    EXPECT_FALSE(view_->IsSegmentSelected(0, 0));
    EXPECT_EQ(view_->ViewOperation8(1, 2), 0);
}

TEST_F(AudioFileViewTest, AViewThatGoesFirstIsNoLongerCalled) {
    frame_->DestroyWindow();
    frame_ = nullptr;
    ProcessPendingEvents();
    EXPECT_EQ(log_->File()->m_pView, nullptr);
    Record(1, 10); // must not reach the view
}

} // namespace
