// The shell's install step: its resources, its window kinds and the classes it offers by name.
#include "mfc/precompiled.h"

#include "shell/shell_module.h"

#include "dravik/ui/object_doc.h"
#include "dravik/ui/window_bases.h"
#include "mfc/doc_template.h"
#include "mfc/resources.h"
#include "shell/MainFrm.h"
#include "shell/Veltrim.h"
#include "shell/app_classes.h"
#include "shell/chart_view.h"
#include "shell/generic_report_view.h"
#include "shell/help_view.h"
#include "shell/poly_group_doc.h"
#include "shell/resource.h"
#include "shell/tab_view_container.h"
#include "shell/tools.h"

#include "dravik/audio_log.h"
#include "dravik/scan_app.h"
#include "shell/audio_rec.h"
#include "shell/rig.h"

#include <algorithm>
#include <memory>
#include <string>

CResourceModule& VeltrimResources() {
    static CResourceModule* module = [] {
        auto* made = new CResourceModule("Veltrim");
        AfxAddResourceModule(made);
        return made;
    }();
    return *module;
}

namespace {

// The hooks of the core library and of the shell that the program's windows call: the program
// or a later folder fills each.
void AddShellSeams() {
    const auto program = [] { return dynamic_cast<CVeltrimApp*>(AfxGetApp()); };
    // A recorder shows its displays in its rig's radio window: that window kind's frame takes the
    // recorder's role.
    const auto radioFrameShowsRecorders = [] {
        const DocTemplateFactory maker = DocTemplateMaker(IDR_RADIO_CONTROL);
        std::unique_ptr<CMultiDocTemplate> made(maker ? maker() : nullptr);
        const CRuntimeClass* frame = made ? made->m_pFrameClass : nullptr;
        std::unique_ptr<CObject> object(frame ? frame->CreateObject() : nullptr);
        return dynamic_cast<CRecorderDisplay*>(object.get()) != nullptr;
    };
    AddServiceSlots({
        {"CAudioLog::s_chooseFile", "a recorder's \"File...\" button",
         [] { return bool(CAudioLog::s_chooseFile); }},
        {"CAudioLog::s_settingsDialog", "a recorder's settings dialog",
         [] { return bool(CAudioLog::s_settingsDialog); }},
        {"CScanApp::s_globalAudioDialog", "the audio settings dialog",
         [] { return bool(CScanApp::s_globalAudioDialog); }},
        {"CScanApp::s_fontDialog", "the font chooser", [] { return bool(CScanApp::s_fontDialog); }},
        {"CScanApp::s_busyPeriodDialog", "the busy note of long work",
         [] { return bool(CScanApp::s_busyPeriodDialog); }},
        {"template " + std::to_string(IDR_RADIO_CONTROL) + "'s frame as CRecorderDisplay",
         "the recorder's displays in its radio window", radioFrameShowsRecorders},
        {"CVeltrimApp::openUrlHook", "opening a document or web address",
         [program] { return program() && program()->openUrlHook; }},
        {"CVeltrimApp::startProgramHook", "starting a program",
         [program] { return program() && program()->startProgramHook; }},
        {"CVeltrimApp::setupWizardHook", "Radio Control's set-up wizard",
         [program] { return program() && program()->setupWizardHook; }},
        {"toolLaunchHook", "the Tools menu's programs", [] { return bool(toolLaunchHook); }},
        {"CMainFrame::kmlExportHook", "the KML export tool", [] { return bool(CMainFrame::kmlExportHook); }},
        {"CMainFrame::runWizardHook", "the set-up wizard command",
         [] { return bool(CMainFrame::runWizardHook); }},
        {"CMainFrame::resumeWizardHook", "resuming the set-up wizard",
         [] { return bool(CMainFrame::resumeWizardHook); }},
    });
}

} // namespace

void InstallShellWindows() {
    AddShellResources(VeltrimResources());
    // The Help window's template is the program's own.
    RegisterDocTemplateClass(ID_HELP_WINDOW, [] {
        return new CMultiDocTemplate(ID_HELP_WINDOW, RUNTIME_CLASS(CGenericDoc), RUNTIME_CLASS(CGenericFrame),
                                     RUNTIME_CLASS(CHelpView));
    });
    // The shell's views and documents that the later folders' windows make by name.
    AddClassNameTable("shell window bases", {"CChartView", "CGenericReportView", "CPolyGroupDoc"});
    // The profile and group editors show the System Builder in a tab, found by name.
    AddClassNameTable("CVeltrimApp::GetSystemBuilderClass", {CVeltrimApp::kSystemBuilderClass});
    NameCreatableClasses({RUNTIME_CLASS(CHelpView), RUNTIME_CLASS(CTabViewContainer),
                          RUNTIME_CLASS(CDockingFrameWnd), RUNTIME_CLASS(CChartView),
                          RUNTIME_CLASS(CGenericReportView), RUNTIME_CLASS(CPolyGroupDoc)});
    AddShellSeams();
}

MenuItemResource MainMenuPopup(const char* title) {
    if (const MenuResource* main = AfxFindMenu(IDR_MAINFRAME))
        for (const MenuItemResource& item : main->items)
            if (item.text == title) return item;
    return menu::Popup(title, {});
}

MenuItemResource DocumentFilePopup() {
    MenuItemResource file = MainMenuPopup("&File");
    // Before the Exit command's group: the last separator of the popup.
    auto at = file.items.end();
    for (auto it = file.items.begin(); it != file.items.end(); ++it)
        if (it->flags & MF_SEPARATOR) at = it;
    file.items.insert(at, {menu::Separator(), menu::Item("&Save", ID_FILE_SAVE),
                           menu::Item("Save &As...", ID_FILE_SAVE_AS)});
    return file;
}

MenuResource DocumentMainMenu() {
    MenuResource menu;
    if (const MenuResource* main = AfxFindMenu(IDR_MAINFRAME)) menu = *main;
    auto file = std::find_if(menu.items.begin(), menu.items.end(),
                             [](const MenuItemResource& item) { return item.text == "&File"; });
    if (file != menu.items.end())
        *file = DocumentFilePopup();
    else
        menu.items.insert(menu.items.begin(), DocumentFilePopup());
    return menu;
}
