// The audio folder's install step: the recorder's, player's and Volume pane's resources and
// classes, the recorder's forwards and the radio window's recorder operations.
#include "audio/audio_module.h"

#include "audio/audio_manifest.h"
#include "audio/audio_player.h"
#include "audio/audio_rack.h"
#include "audio/audio_view.h"
#include "audio/dal_view.h"
#include "audio/mixer_view.h"
#include "audio/recorder_icons.h"

#include "dravik/ui/object_doc.h"
#include "mfc/dialog_template.h"
#include "mfc/doc_template.h"
#include "mfc/resources.h"
#include "radio/RadioFrame.h"
#include "radio/radioview.h"
#include "shell/MainFrm.h"
#include "shell/Veltrim.h"
#include "shell/app_classes.h"
#include "shell/audio_rec.h"
#include "shell/resource.h"
#include "shell/rig.h"
#include "shell/shell_module.h"

namespace {

// The rig's active window when it is a radio frame.
CRadioFrame* RadioFrameOf(Rig* rig) {
    return rig ? dynamic_cast<CRadioFrame*>(rig->activeWindow) : nullptr;
}

CRadioView* RadioViewOf(Rig* rig) {
    CRadioFrame* frame = RadioFrameOf(rig);
    return frame ? frame->GetRadioView() : nullptr;
}

void InstallForwards() {
    AudioRecForwards& forwards = CAudioRec::s_forwards;
    forwards.updateStatus = [](Rig* rig, CAudioRec* rec) {
        if (CRadioView* view = RadioViewOf(rig)) view->UpdateStatusToggle(rec);
    };
    forwards.updateSegment = [](Rig* rig, CAudioRec* rec, const std::string& path, const wlseg* header) {
        if (CRadioFrame* frame = RadioFrameOf(rig)) frame->OnRecorderSegment(rec, path.c_str(), header);
    };
    forwards.updatePosition = [](Rig* rig, CAudioRec* rec) {
        if (CRadioView* view = RadioViewOf(rig)) view->RefreshAudioState(rec);
    };
    forwards.updateTime = [](Rig* rig, CAudioRec* rec, DWORD time, int value) {
        if (CRadioView* view = RadioViewOf(rig)) view->ShowTimeStamp(rec, time, value);
    };
    forwards.updateInfo = [](Rig* rig, CAudioRec* rec, const dal* record, const char* text) {
        if (CRadioView* view = RadioViewOf(rig)) view->ShowChannelInfo(rec, record, text);
    };
    forwards.updateIndicators = [](Rig* rig, CAudioRec* rec, int code, int value) {
        if (CRadioView* view = RadioViewOf(rig)) view->OnRecorderIndicator(rec, code, value);
    };
    forwards.updateAnnotation = [](Rig* rig, CAudioRec* rec, const wlseg* header) {
        if (CRadioView* view = RadioViewOf(rig)) view->ShowAnnotation(rec, header);
    };
    forwards.updateVUMeter = [](Rig* rig, CAudioRec* rec, double level, double second) {
        if (CRadioView* view = RadioViewOf(rig)) view->SetSignalBar(rec, level, second);
    };
    forwards.manualTuning = [](Rig* rig) {
        CRadioView* view = RadioViewOf(rig);
        return view && view->m_resumePending != 0;
    };
}

CRecorderPane* MakeAudioRecorder(CRadioFrame& frame, const std::string& section, const std::string& title,
                                 UINT form, CCreateContext* context) {
    auto* view = new CAudioView(section, title, form);
    // The rig first: the recorder's settings follow the radio's capabilities when it starts.
    view->m_pRig = frame.m_pRig;
    if (!view->CreateForm(&frame.GetTabContainer(), 1, WS_CHILD | WS_VISIBLE, context)) {
        view->m_pRig = nullptr;
        delete view;
        return nullptr;
    }
    return view;
}

} // namespace

void InstallAudioWindows() {
    InstallForwards();
    VeltrimResources().AddDialog(CAudioView::IDD, AudioViewFormTemplate());
    VeltrimResources().AddDialog(CAudioRack::IDD, AudioRackTemplate());
    AddRecorderIcons(VeltrimResources());
    AddAudioIndexResources(VeltrimResources());
    VeltrimResources().AddDialog(CAudioPlayer::IDD, AudioPlayerFormTemplate());
    VeltrimResources().AddDialog(ID_PANE_VOLUME, MixerViewTemplate(false));
    VeltrimResources().AddDialog(ID_PANE_VOLUME_COMPACT, MixerViewTemplate(true));
    NameCreatableClasses({RUNTIME_CLASS(CDALView), RUNTIME_CLASS(CAudioManifest),
                          RUNTIME_CLASS(CAudioPlayerView), RUNTIME_CLASS(CAudioPlayer),
                          RUNTIME_CLASS(CAudioPlayerFrame), RUNTIME_CLASS(CMixerView)});
    // One content class serves both forms of the Volume pane; the view picks its form as the
    // main frame picks the pane.
    RegisterPaneContent(ID_PANE_VOLUME, {[]() -> CWnd* { return new CMixerView; },
                                         [](CWnd* content) {
                                             auto* view = dynamic_cast<CMixerView*>(content);
                                             return view ? view->GetPaneSize() : CSize(300, 120);
                                         }});
    RegisterDocTemplateClass(ID_AUDIO_PLAYER, [] {
        return new CMultiDocTemplate(ID_AUDIO_PLAYER, RUNTIME_CLASS(CGenericDoc),
                                     RUNTIME_CLASS(CAudioPlayerFrame), RUNTIME_CLASS(CAudioView));
    });
    TheRadioServices().makeRecorder = &MakeAudioRecorder;
    // Every recorder's and player's "File..." button.
    CAudioLog::s_chooseFile = [](CAudioLog&, const std::string& current) {
        return ChooseRecordingFile(current);
    };
}
