#include "mfc/precompiled.h"

#include "shell/class_check.h"

#include "mfc/doc_template.h"
#include "mfc/object.h"
#include "mfc/resources.h"
#include "shell/MainFrm.h"
#include "shell/Veltrim.h"
#include "shell/app_classes.h"
#include "shell/tab_view_container.h"

#include <QApplication>
#include <QByteArray>

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <string>

namespace {

// ---- Not built yet ----
// Classes the tables name whose windows later subsystems build. Remove a name when its class
// lands: the check then wants it in the program.
constexpr std::array<const char*, 0> kClassesNotBuiltYet{};

// Window kinds (document templates) that no module registers, each for the reason the README
// gives under "Not available on this platform".
constexpr UINT kTemplatesNotBuiltYet[] = {
    1645,  // scanner manager: nothing describes its views
    1646,  // programming manager: nothing describes its views
    27298, // Excel export: only Xbase tables are written (shapelib)
    27300, // Lotus export: the same
    27291, // Paradox export: the same
    27302, // Access export: the same
};

bool ClassNotBuiltYet(const std::string& name) {
    return std::find(kClassesNotBuiltYet.begin(), kClassesNotBuiltYet.end(), name) !=
           kClassesNotBuiltYet.end();
}

bool TemplateNotBuiltYet(UINT id) {
    return std::find(std::begin(kTemplatesNotBuiltYet), std::end(kTemplatesNotBuiltYet), id) !=
           std::end(kTemplatesNotBuiltYet);
}

template <std::size_t N> bool Listed(const UINT (&ids)[N], UINT id) {
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

bool NamedInATable(const std::string& name) {
    for (const ClassNameTable& table : ClassNameTables())
        if (std::find(table.names.begin(), table.names.end(), name) != table.names.end()) return true;
    return false;
}

// The class is in the program under its own name.
bool Registered(const CRuntimeClass* cls) {
    return cls && cls->m_lpszClassName && CRuntimeClass::FromName(cls->m_lpszClassName) == cls;
}

void CheckTemplate(UINT id, std::vector<std::string>& faults) {
    const std::string label = "template " + std::to_string(id);
    const DocTemplateFactory maker = DocTemplateMaker(id);
    if (!maker) {
        if (!TemplateNotBuiltYet(id)) faults.push_back(label + ": no module makes this window kind");
        return;
    }
    if (TemplateNotBuiltYet(id))
        faults.push_back(label + ": made by a module now; remove it from the \"not built yet\" table");
    std::unique_ptr<CMultiDocTemplate> made(maker());
    if (!made) {
        faults.push_back(label + ": its maker made nothing");
        return;
    }
    const std::pair<const char*, const CRuntimeClass*> parts[] = {
        {"document", made->m_pDocClass}, {"frame", made->m_pFrameClass}, {"view", made->m_pViewClass}};
    for (const auto& [part, cls] : parts)
        if (!Registered(cls))
            faults.push_back(label + ": its " + part + " class " +
                             (cls && cls->m_lpszClassName ? cls->m_lpszClassName : "(none)") +
                             " is not found by its name");
}

} // namespace

std::vector<std::string> ClassCheckFaults() {
    std::vector<std::string> faults;
    for (const ClassNameTable& table : ClassNameTables())
        for (const std::string& name : table.names) {
            const bool present = CRuntimeClass::FromName(name.c_str()) != nullptr;
            if (!present && !ClassNotBuiltYet(name))
                faults.push_back(table.table + ": " + name + " is not in the program");
            else if (present && ClassNotBuiltYet(name))
                faults.push_back(table.table + ": " + name +
                                 " is in the program now; remove it from the \"not built yet\" table");
        }
    for (const CRuntimeClass* cls : NamedCreatableClasses())
        if (!Registered(cls))
            faults.push_back(std::string("offered class ") + cls->m_lpszClassName +
                             " is not found by its name");
    for (UINT id : kDocTemplateOrder)
        CheckTemplate(id, faults);
    for (UINT id : kDatabaseTemplates)
        CheckTemplate(id, faults);
    // The application registers the window kinds in the order's sequence only: a maker under an
    // id the order leaves out is never made.
    for (UINT id : RegisteredDocTemplateIds())
        if (!Listed(kDocTemplateOrder, id) && !Listed(kDatabaseTemplates, id))
            faults.push_back("template " + std::to_string(id) +
                             ": a module makes this window kind, but kDocTemplateOrder does not list it");
    // The main frame ticks a tool window's menu item by the member that remembers the window: a
    // window kind whose item the frame updates must have its member in the frame's list, or its
    // item would never show the window open.
    for (UINT id : CMainFrame::UpdatedCommandIds())
        if ((DocTemplateMaker(id) || TemplateNotBuiltYet(id)) && !CMainFrame::ToolWindowMember(id))
            faults.push_back("main frame: the menu item of window kind " + std::to_string(id) +
                             " is updated, but CMainFrame::ToolWindowMember does not list the window");
    // A pane's right-click menu is found by its class's run-time name: a name that no table of
    // pane classes holds is one the windows never make (a typo, or a class renamed since).
    for (const auto& [name, menu] : RegisteredPaneMenus())
        if (!NamedInATable(name))
            faults.push_back("pane menu " + std::to_string(menu) + ": its class " + name +
                             " is in no table of pane classes");
    for (const ServiceSlot& slot : ServiceSlots())
        if (!slot.filled || !slot.filled())
            faults.push_back("seam " + slot.name + " (" + slot.kind + "): no module fills it");
    for (const TableCheck& check : TableChecks())
        if (check.faults)
            for (std::string& fault : check.faults())
                faults.push_back(check.name + ": " + std::move(fault));
    // A dialog id that two modules register finds only the first one's layout, so the other
    // window opens with the wrong controls.
    std::map<UINT, std::string> dialogOwners;
    for (const CResourceModule* module : AfxResourceSearchOrder())
        for (UINT id : module->DialogIds()) {
            const auto [owner, first] = dialogOwners.emplace(id, module->Name());
            if (!first)
                faults.push_back("dialog " + std::to_string(id) + ": registered by " + owner->second +
                                 " and by " + module->Name());
        }
    // All folders add their pictures to the program's resources: of two different pictures under
    // one id only the last is seen, so the other folder's windows show a stranger's picture.
    for (const PictureClash& clash : AfxPictureClashes()) {
        std::string by;
        for (const std::string& name : clash.registrants)
            by += (by.empty() ? "" : ", ") + name;
        faults.push_back(std::string(clash.kind) + " " + std::to_string(clash.id) +
                         ": different pictures registered by " + by);
    }
    return faults;
}

int RunClassCheck(CVeltrimApp& app, int argc, char** argv, std::ostream& out) {
    // Templates load their menus, which needs a GUI application but no screen.
    std::unique_ptr<QApplication> gui;
    static int guiArgc = 0;
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
            qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        guiArgc = argc;
        gui = std::make_unique<QApplication>(guiArgc, argv);
    }
    app.InstallModules();
    std::size_t names = 0;
    for (const ClassNameTable& table : ClassNameTables())
        names += table.names.size();
    const std::vector<std::string> faults = ClassCheckFaults();
    for (const std::string& fault : faults)
        out << fault << "\n";
    out << app.Modules().size() << " modules, " << names << " class names in " << ClassNameTables().size()
        << " tables, " << NamedCreatableClasses().size() << " offered classes, " << ServiceSlots().size()
        << " seams: "
        << (faults.empty() ? std::string("all found") : std::to_string(faults.size()) + " missing") << "\n";
    return faults.empty() ? 0 : 1;
}
