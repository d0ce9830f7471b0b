// The Help window's view: a text browser showing Corvell's help pages, addressed as
// "res://Corvell//<page>".
#pragma once

#include "mfc/view.h"

#include <QPointer>
#include <QTextBrowser>

#include <string>

class CHelpView : public CView {
    DECLARE_DYNCREATE(CHelpView)
public:
    // Shows the page the address names; an address of no page says that its topic has none.
    void Navigate(const std::string& address);
    std::string GetLocationURL() const { return location_; }
    QTextBrowser* Browser() const { return browser_; }

protected:
    void OnDraw(CDC*) override {}
    int OnCreate(LPCREATESTRUCT cs);
    void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    QPointer<QTextBrowser> browser_;
    std::string location_;
};
