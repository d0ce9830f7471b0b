/*
 * Shows help pages in a text browser that fills the view. OnCreate makes the browser, and OnSize
 * keeps it over the whole client area. Navigate turns an address into a page number, takes that
 * page's HTML from Corvell and puts a notice in its place when there is none; before OnCreate it
 * only records the address.
 */
#include "mfc/precompiled.h"

#include "shell/help_view.h"

#include "dravik/ui/object_doc.h"
#include "dravik/ui/window_bases.h"
#include "shell/MainFrm.h"
#include "shell/Veltrim.h"
#include "shell/corvell.h"

#include <QString>
#include <QTextBrowser>

#include <cstdlib>
#include <string>

IMPLEMENT_DYNCREATE(CHelpView, CView)
BEGIN_MESSAGE_MAP(CHelpView, CView)
ON_WM_CREATE()
ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {

constexpr const char* kHelpPrefix = "res://Corvell//";

} // namespace

int CHelpView::OnCreate(LPCREATESTRUCT cs) {
    if (CView::OnCreate(cs) == -1) return -1;
    browser_ = new QTextBrowser(GetWidget());
    browser_->setOpenLinks(false);
    browser_->show();
    return 0;
}

void CHelpView::OnSize(UINT type, int cx, int cy) {
    CView::OnSize(type, cx, cy);
    if (browser_) browser_->setGeometry(0, 0, cx, cy);
}

void CHelpView::Navigate(const std::string& address) {
    location_ = address;
    if (!browser_) return;
    std::string page;
    const std::string prefix = kHelpPrefix;
    std::string topic = address;
    if (address.compare(0, prefix.size(), prefix) == 0) {
        // Digits after the prefix give the page: "12#a" gives 12, and "abc" gives 0. The notice
        // then names this number, not the address.
        const unsigned number = unsigned(std::strtoul(address.c_str() + prefix.size(), nullptr, 10));
        topic = std::to_string(number);
        if (const Corvell* pages = Corvell::Load()) page = pages->Page(number);
    }
    // A blank window would look broken: say that the topic has no page.
    if (page.empty())
        page = "<html><head><title>Help</title></head><body><h1>Help</h1><p>There is no help page for "
               "this topic (" +
               QString::fromStdString(topic).toHtmlEscaped().toStdString() + ").</p></body></html>";
    browser_->setHtml(QString::fromStdString(page));
}
