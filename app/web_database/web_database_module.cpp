// The radio database folder's install step: its forms, the System Builder's template and the
// classes it lets others create by name.
#include "mfc/precompiled.h"

#include "web_database/web_database_module.h"

#include "dravik/ui/object_doc.h"
#include "dravik/ui/window_bases.h"
#include "mfc/doc_template.h"
#include "mfc/resources.h"
#include "shell/Veltrim.h"
#include "shell/app_classes.h"
#include "shell/glyphs.h"
#include "shell/shell_module.h"
#include "web_database/system_builder.h"
#include "web_database/web_database_forms.h"

namespace {

// The result tree's pop-up menu: one submenu per group of record kinds, by position. Every
// command checks the item's kind itself.
MenuResource SystemBuilderTreeMenu() {
    using menu::Item;
    using menu::Popup;
    using menu::Separator;
    const auto find = Item("&Find Text...", ID_SB_FIND_TEXT);
    const auto page = Item("Open &Web Page", ID_SB_WEB_PAGE);
    const auto path = Item("&Save Browse Path", ID_SB_SAVE_PATH);
    const auto exportSystem = Item("&Export System File...", ID_SB_EXPORT_SYSTEM);
    MenuResource resource;
    resource.items = {
        Popup("Item", {find}),
        Popup("State", {find, Item("Search &Frequencies...", ID_SB_SEARCH_STATE), Separator(), path, page}),
        Popup("County", {find, Item("Search &Frequencies...", ID_SB_SEARCH_COUNTY), Separator(), path, page}),
        Popup("Metro Area",
              {find, Item("Search &Frequencies...", ID_SB_SEARCH_METRO), Separator(), path, page}),
        Popup("Category", {find, exportSystem}),
        Popup("Search Result",
              {Item("Show &Agency", ID_SB_RESULT_AGENCY), Item("Show &County", ID_SB_RESULT_COUNTY)}),
        Popup("Agency", {find, exportSystem, Separator(), path, page}),
        Popup("Trunked System", {find, exportSystem, Separator(), page}),
    };
    return resource;
}

} // namespace

void InstallWebDatabaseWindows() {
    CResourceModule& m = VeltrimResources();
    // The window's title (the template's document name).
    m.AddString(IDD_SYSTEM_BUILDER, "System Builder\nSystem Builder");
    m.AddDialog(IDD_SYSTEM_BUILDER, SystemBuilderForm());
    m.AddDialog(IDD_RR_SEARCH, RRSearchForm());
    m.AddDialog(IDD_RR_TEXT_SEARCH, RRTextSearchForm());
    // The buttons' pictures: clear, search, subscription.
    m.AddIcon(IDC_SB_SEARCH, GlyphImage(Glyph::Target, QColor(40, 110, 200), 32, 32));
    m.AddIcon(IDI_SB_SUBSCRIPTION, GlyphImage(Glyph::Globe, QColor(40, 140, 90), 32, 32));
    m.AddMenu(IDR_SB_TREE_MENU, SystemBuilderTreeMenu());
    RegisterDocTemplateClass(IDD_SYSTEM_BUILDER, [] {
        return new CMultiDocTemplate(IDD_SYSTEM_BUILDER, RUNTIME_CLASS(CGenericDoc),
                                     RUNTIME_CLASS(CGenericFrame), RUNTIME_CLASS(CSystemBuilder));
    });
    // The DMA profile window's "RR Database" tab makes the view by its class.
    NameCreatableClasses({RUNTIME_CLASS(CSystemBuilder)});
}
