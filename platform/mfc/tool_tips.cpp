// Tool tips: tool-tip controls, windows with EnableToolTips, and Qt's tip event.
#include "mfc/precompiled.h"

#include "mfc/common_controls.h"
#include "mfc/wnd_internal.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

#include <cstring>
#include <string>
#include <unordered_map>

// Keeps tool-tip texts for windows and shows them when Qt asks. A tool is entered twice, with its
// text in its control's tools_ and in a table shared by all controls that leads from tool to
// control; both must change together. HandleToolTipEvent climbs from a window through its parents
// until a registered tool or a window with its own hit test settles the text. A callback text is
// fetched by sending WM_NOTIFY to the control's owner, whose handler can use ToolTipRequestControl
// and SetToolTipRequestText to answer.
IMPLEMENT_DYNCREATE(CToolTipCtrl, CWnd)

using namespace mfc_internal;

namespace {

// Which tool-tip control each tool window belongs to (UI thread).
std::unordered_map<HWND, HWND>& ToolOwners() {
    // Never deleted, so a control destroyed while the program's statics are being torn down still
    // finds the table.
    static auto* owners = new std::unordered_map<HWND, HWND>;
    return *owners;
}

} // namespace

CToolTipCtrl::~CToolTipCtrl() {
    for (const auto& [tool, entry] : tools_) {
        auto found = ToolOwners().find(tool);
        // The tool may since have been added to another control, whose entry replaced this one and
        // must stay.
        if (found != ToolOwners().end() && found->second == m_hWnd) ToolOwners().erase(found);
    }
}

QWidget* CToolTipCtrl::CreateWidget(CREATESTRUCT& cs, QWidget*) {
    if (!cs.lpszClass) cs.lpszClass = "tooltips_class32";
    cs.style &= ~LONG(WS_VISIBLE);
    auto* widget = new QWidget(nullptr, Qt::ToolTip);
    // Qt ends the program when the last window with this attribute closes, and a tip must not
    // count among them.
    widget->setAttribute(Qt::WA_QuitOnClose, false);
    return widget;
}

BOOL CToolTipCtrl::Create(CWnd* owner, DWORD style) {
    return CreateEx(0, "tooltips_class32", nullptr, (style & ~(WS_CHILD | WS_VISIBLE)) | WS_POPUP,
                    CRect(0, 0, 0, 0), owner, 0);
}

// The rectangle and id are ignored: a tool is a whole window, so adding the same window again
// replaces its text.
BOOL CToolTipCtrl::AddTool(CWnd* tool, LPCSTR text, LPCRECT, UINT_PTR) {
    if (!m_hWnd || !tool || !tool->m_hWnd) return FALSE;
    Tool entry;
    // LPSTR_TEXTCALLBACK is a marker address, not a string. It is compared as a pointer and must
    // never be read.
    entry.callback = text == LPSTR_TEXTCALLBACK;
    if (!entry.callback && text) entry.text = text;
    tools_[tool->m_hWnd] = entry;
    ToolOwners()[tool->m_hWnd] = m_hWnd;
    return TRUE;
}

void CToolTipCtrl::DelTool(CWnd* tool, UINT_PTR) {
    if (!tool) return;
    tools_.erase(tool->m_hWnd);
    auto found = ToolOwners().find(tool->m_hWnd);
    if (found != ToolOwners().end() && found->second == m_hWnd) ToolOwners().erase(found);
}

void CToolTipCtrl::UpdateTipText(LPCSTR text, CWnd* tool, UINT_PTR) {
    if (!tool) return;
    auto found = tools_.find(tool->m_hWnd);
    if (found == tools_.end()) return;
    found->second.callback = text == LPSTR_TEXTCALLBACK;
    found->second.text = found->second.callback || !text ? CString() : CString(text);
}

int CToolTipCtrl::SetMaxTipWidth(int width) {
    const int previous = maxWidth_;
    maxWidth_ = width;
    return previous;
}

// The request can live on the stack because SendMessage returns only after the owner has answered.
// An answer by pointer wins over the built-in buffer and is copied at once, before its storage can
// be reused.
CString CToolTipCtrl::AskOwner(UINT_PTR toolId, UINT flags) {
    CWnd* owner = GetOwner();
    if (!owner || !m_hWnd) return {};
    NMTTDISPINFOA request;
    request.hdr.hwndFrom = m_hWnd;
    request.hdr.idFrom = toolId;
    request.hdr.code = TTN_NEEDTEXTA;
    request.uFlags = flags;
    owner->SendMessage(WM_NOTIFY, WPARAM(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&request));
    if (request.lpszText && request.lpszText != LPSTR_TEXTCALLBACK) return CString(request.lpszText);
    // Ends the text even if the owner filled the whole buffer.
    request.szText[sizeof request.szText - 1] = '\0';
    return CString(request.szText);
}

CString CToolTipCtrl::GetTipText(CWnd* tool) {
    if (!tool) return {};
    auto found = tools_.find(tool->m_hWnd);
    if (found == tools_.end()) return {};
    if (!found->second.callback) return found->second.text;
    // The tool's handle doubles as its id, and the flag tells the owner to read it so.
    return AskOwner(UINT_PTR(tool->m_hWnd), TTF_IDISHWND);
}

// Gives an owner's handler the control id of the tool asked about, or 0 if the request is of
// another kind, carries no handle, or the id is not positive. Both text fields are emptied first,
// so a request left unanswered yields no tip.
UINT ToolTipRequestControl(NMHDR* header, LRESULT* result) {
    if (result) *result = 0;
    if (!header || header->code != TTN_NEEDTEXTA) return 0;
    auto* request = reinterpret_cast<NMTTDISPINFOA*>(header);
    request->szText[0] = '\0';
    request->lpszText = nullptr;
    if (!(request->uFlags & TTF_IDISHWND)) return 0;
    const int id = ::GetDlgCtrlID(HWND(header->idFrom));
    return id > 0 ? UINT(id) : 0;
}

void SetToolTipRequestText(NMHDR* header, const char* text) {
    if (!header || header->code != TTN_NEEDTEXTA) return;
    auto* request = reinterpret_cast<NMTTDISPINFOA*>(header);
    if (!text) text = "";
    const std::size_t length = std::strlen(text);
    // The terminator needs a byte too: an 80-byte buffer takes 79 characters, and a text of 80
    // goes to the static string.
    if (length < sizeof request->szText) {
        std::memcpy(request->szText, text, length + 1);
        request->lpszText = nullptr;
        return;
    }
    // Requests are answered on the UI thread, one at a time.
    static std::string* longText = new std::string;
    *longText = text;
    request->szText[0] = '\0';
    // Valid only until the next long answer; AskOwner copies it before that.
    request->lpszText = longText->data();
}

namespace mfc_internal {

bool HandleToolTipEvent(CWnd* wnd, QWidget* watched, QEvent* event) {
    auto* help = static_cast<QHelpEvent*>(event);
    CString text;
    bool found = false;
    for (CWnd* window = wnd; window && !found; window = window->GetParent()) {
        // A window that is a tool of a tool-tip control.
        auto owner = ToolOwners().find(window->m_hWnd);
        if (owner != ToolOwners().end()) {
            if (auto* tip = dynamic_cast<CToolTipCtrl*>(CWnd::FromHandlePermanent(owner->second));
                tip && tip->IsActive()) {
                text = tip->GetTipText(window);
                found = true;
            }
            // The nearest registered tool ends the climb even if its control is inactive; parents
            // are then not asked and the event counts as unhandled.
            break;
        }
        // A window with EnableToolTips: its hit test names the tool.
        if (WndAccess::ToolTipsEnabled(window)) {
            QWidget* client = window->GetClientWidget();
            if (!client) break;
            const QPoint local = client->mapFromGlobal(help->globalPos());
            TOOLINFOA info;
            // A negative hit means no tool at this point.
            if (window->OnToolHitTest(CPoint(local.x(), local.y()), &info) < 0) break;
            std::unique_ptr<CWnd>& slot = WndAccess::ToolTipSlot(window);
            if (!slot) {
                auto tip = std::make_unique<CToolTipCtrl>();
                if (!tip->Create(window)) break;
                // Stored only once created, so after a failure the next event tries again.
                slot = std::move(tip);
            }
            auto* tip = static_cast<CToolTipCtrl*>(slot.get());
            text = info.lpszText && info.lpszText != LPSTR_TEXTCALLBACK
                       ? CString(info.lpszText)
                       : tip->AskOwner(info.uId, info.uFlags);
            found = true;
            break;
        }
    }
    if (!found) return false;
    // Clears a tip still showing from another tool.
    if (text.IsEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), QString::fromLocal8Bit(text.c_str()), watched);
    return true;
}

} // namespace mfc_internal
