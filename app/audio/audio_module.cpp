// The audio folder's install step: the recorder's, player's and Volume pane's resources and
// classes, and the recorder's place in the radio window.
#include "mfc/precompiled.h"

#include "audio/audio_module.h"

#include "audio/audio_manifest.h"
#include "audio/audio_player.h"
#include "audio/audio_rack.h"
#include "audio/audio_view.h"
#include "audio/dal_view.h"
#include "audio/mixer_view.h"
#include "audio/recorder_icons.h"

#include "mfc/dialog_template.h"
#include "mfc/resources.h"
#include "shell/MainFrm.h"
#include "shell/Veltrim.h"
#include "shell/app_classes.h"
#include "shell/resource.h"
#include "shell/shell_module.h"

void InstallAudioWindows() {
    InstallRecorderServices();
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
    RegisterPaneContent(ID_PANE_VOLUME, PaneContentOf<CMixerView>());
    RegisterDocTemplateClass(ID_AUDIO_PLAYER, &CreateAudioPlayerTemplate);
}
