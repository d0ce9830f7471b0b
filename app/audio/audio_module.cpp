#include "audio/audio_module.h"

#include "radio/RadioFrame.h"
#include "radio/radioview.h"
#include "shell/audio_rec.h"
#include "shell/rig.h"

namespace {

// The rig's active window when it is a radio frame.
CRadioFrame* RadioFrameOf(Rig* rig) {
    return rig ? dynamic_cast<CRadioFrame*>(rig->activeWindow) : nullptr;
}

CRadioView* RadioViewOf(Rig* rig) {
    CRadioFrame* frame = RadioFrameOf(rig);
    return frame ? frame->GetRadioView() : nullptr;
}

} // namespace

void InstallAudioWindows() {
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
