// The scanner profile editor's part of the program: its resources and the classes others
// create by name.
#include "mfc/precompiled.h"

#include "profile_editor/profile_editor_module.h"

#include "mfc/dialog_template.h"
#include "mfc/resources.h"
#include "profile_editor/drm_frame.h"
#include "profile_editor/drm_object_view.h"
#include "profile_editor/drm_quick_key_manager.h"
#include "profile_editor/drm_system_manager.h"
#include "profile_editor/drm_tree_view.h"
#include "profile_editor/file_tree_view.h"
#include "profile_editor/global_settings.h"
#include "profile_editor/new_object_dialogs.h"
#include "profile_editor/settings_grids.h"
#include "profile_editor/trunk_site_selector.h"
#include "profile_editor/weather_settings.h"
#include "shell/Veltrim.h"
#include "shell/app_classes.h"
#include "shell/shell_module.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

// A mast with its waves: the site of a trunked system.
QImage TrunkSiteIcon() {
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(70, 90, 110), 2.5));
    p.drawLine(QPointF(16, 10), QPointF(9, 29));
    p.drawLine(QPointF(16, 10), QPointF(23, 29));
    p.drawLine(QPointF(12, 21), QPointF(20, 21));
    p.setPen(QPen(QColor(40, 110, 200), 2));
    p.setBrush(Qt::NoBrush);
    for (int r : {5, 9}) {
        p.drawArc(QRectF(16 - r, 9 - r, 2 * r, 2 * r), 30 * 16, 120 * 16);
    }
    p.setBrush(QColor(200, 50, 50));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(16, 9), 2.5, 2.5);
    return image;
}

DialogTemplate TrunkSiteSelectorTemplate() {
    DialogTemplate dialog{"Select Site", 0, 0, 230, 70};
    dialog.Add(dlg::Icon(IDI_TRUNK_SITE, IDC_TRUNK_SITE_ICON, 7, 7))
        .Add(dlg::LText(
            "This trunked system has more than one site. Choose the site to keep, or OK to keep all:",
            IDC_STATIC, 36, 7, 187, 16))
        .Add(dlg::ComboBox(IDC_TRUNK_SITE_LIST, 36, 28, 187, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP))
        .Add(dlg::DefPushButton("OK", IDOK, 116, 49, 50, 14))
        .Add(dlg::PushButton("Cancel", IDCANCEL, 173, 49, 50, 14));
    return dialog;
}

void AddProfileEditorResources(CResourceModule& module) {
    module.AddIcon(IDI_TRUNK_SITE, TrunkSiteIcon());
    module.AddDialog(IDD_TRUNK_SITE_SELECTOR, TrunkSiteSelectorTemplate());
    AddNewObjectDialogResources(module);
    AddSystemManagerResources(module);
    AddQuickKeyManagerResources(module);
    AddDRMFrameResources(module);
    AddGlobalSettingsResources(module);
    AddWeatherSettingsResources(module);
}

} // namespace

void InstallProfileEditorWindows() {
    // The item pictures and drag cursors are the program's, which the shell adds.
    AddProfileEditorResources(VeltrimResources());
    // The profile and group editor windows put the Files pane in their tabs by its class.
    NameCreatableClasses(
        {RUNTIME_CLASS(CFileTreeView), RUNTIME_CLASS(CDRMProfileDoc), RUNTIME_CLASS(CDRMFrame),
         RUNTIME_CLASS(CDRMTreeView), RUNTIME_CLASS(CDRMSystemManager), RUNTIME_CLASS(CDRMQuickKeyManager),
         RUNTIME_CLASS(CDRMObjectView), RUNTIME_CLASS(CLockListView), RUNTIME_CLASS(CDRMPlaceholderView),
         // The settings views the profile window's object tab finds by name.
         RUNTIME_CLASS(CGlobalSettings996), RUNTIME_CLASS(CGlobalSettings396),
         RUNTIME_CLASS(CGlobalSettings15), RUNTIME_CLASS(CGlobalSettings246),
         RUNTIME_CLASS(CGlobalSettings330), RUNTIME_CLASS(CGlobalSettings396XT),
         RUNTIME_CLASS(CGlobalSettings996XT), RUNTIME_CLASS(CWeatherSettings), RUNTIME_CLASS(CServiceView),
         RUNTIME_CLASS(CSearchView), RUNTIME_CLASS(CToneOutView)});
    AddClassNameTable("kSettingsRows", DRMSettingsViewClassNames());
    RegisterDocTemplateClass(IDR_DMA_PROFILE, &CreateDRMTemplate);
}
