#include "mfc/precompiled.h"

#include "shell/corvell.h"

#include "dravik/scan_app.h"
#include "shell/resource.h"

#include <map>

namespace {

const std::map<unsigned, std::string>& Pages() {
    static const std::map<unsigned, std::string> pages = {
        {0, "<html><head><title>Veltrim</title></head><body><h1>Veltrim</h1>"
            "<p>Veltrim monitors and controls communications receivers and scanners. Open a radio "
            "window with <b>Radio Control</b>, and the scopes and analyzers from the <b>Tools</b> "
            "menu.</p></body></html>"},
        // The super tactical view's "?" button.
        {ID_SUPER_TACTICAL,
         "<html><head><title>Super Tactical View</title></head><body><h1>Super Tactical View</h1>"
         "<p>The super tactical view shows every open radio window at a glance: a cell for the radio, "
         "then one for each bank, channel, range, user ID, site, frequency, talk group pool and talk "
         "group of its scan list. The cell a radio stands on is marked <b>* name *</b> and blinks; a "
         "cell that has been active carries a mark. A locked-out cell is hatched.</p>"
         "<ul><li>Click a cell: its object scans again.</li>"
         "<li>Right-click a cell: its object is locked out.</li>"
         "<li>Ctrl+click: every object of that radio scans again.</li>"
         "<li>Shift+click: this object alone scans; the radio's others are locked out.</li>"
         "<li>The <b>...</b> button of a cell opens its menu: Scan, Lock Out, Properties, Recent "
         "Intercepts and Color; on a radio's cell, Pause Scanning, Resume Scanning and Release "
         "All.</li></ul>"
         "<p>Switch the view on and off with <b>View &gt; Super Tactical View</b>.</p></body></html>"},
    };
    return pages;
}

} // namespace

const Corvell* Corvell::Load() {
    static const Corvell library;
    return Pages().empty() ? nullptr : &library;
}

std::string Corvell::Page(unsigned number) const {
    auto found = Pages().find(number);
    return found == Pages().end() ? std::string() : found->second;
}

std::size_t Corvell::PageCount() const {
    return Pages().size();
}
