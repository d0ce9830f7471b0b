#include "shell/corvell.h"

#include "dravik/scan_app.h"

#include <map>

namespace {

const std::map<unsigned, std::string>& Pages() {
    static const std::map<unsigned, std::string> pages = {
        {0, "<html><head><title>Veltrim</title></head><body><h1>Veltrim</h1>"
            "<p>Veltrim monitors and controls communications receivers and scanners. Open a radio "
            "window with <b>Radio Control</b>, and the scopes and analyzers from the <b>Tools</b> "
            "menu.</p></body></html>"},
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
