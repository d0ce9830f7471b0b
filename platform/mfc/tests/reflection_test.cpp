// Notifications a control handles itself (reflection), control colours chosen through
// WM_CTLCOLOR by the parent or the control, and tool tips asked for with TTN_NEEDTEXT.
#include "ui_environment.h"

#include "mfc/common_controls.h"
#include "mfc/controls.h"
#include "mfc/dc.h"

#include <QHelpEvent>
#include <QImage>
#include <QToolTip>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr UINT kFreq = 28031, kLabel = 27590, kKeep = 27591, kVfo1 = 27745, kVfo2 = 27746;

std::vector<std::string> seen;

// Like the frequency entry: it follows its own focus and change notifications and picks its
// own background.
class OwnColoursEdit : public CEdit {
public:
    BOOL passChangeOn = FALSE;
    CBrush yellow{RGB(255, 255, 0)};

protected:
    BOOL OnChange() {
        seen.push_back("edit saw its change");
        return passChangeOn ? FALSE : TRUE;
    }
    HBRUSH CtlColor(CDC* dc, UINT) {
        dc->SetTextColor(RGB(0, 0, 255));
        return yellow;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(OwnColoursEdit, CEdit)
ON_CONTROL_REFLECT_EX(EN_CHANGE, OnChange)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

class Panel : public CWnd {
public:
    CBrush red{RGB(255, 0, 0)};
    std::vector<UINT> asked;

protected:
    void OnFreqChange() { seen.push_back("parent saw the change"); }
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
        if (wnd->GetDlgCtrlID() == int(kLabel) && ctlColor == CTLCOLOR_STATIC) {
            dc->SetTextColor(RGB(255, 255, 255));
            return red;
        }
        return CWnd::OnCtlColor(dc, wnd, ctlColor);
    }
    BOOL OnToolTipNotify(UINT, NMHDR* header, LRESULT* result) {
        auto* request = reinterpret_cast<NMTTDISPINFOA*>(header);
        CWnd* tool = (request->uFlags & TTF_IDISHWND) ? CWnd::FromHandle(HWND(header->idFrom)) : nullptr;
        const UINT id = tool ? UINT(tool->GetDlgCtrlID()) : 0;
        asked.push_back(id);
        std::snprintf(request->szText, sizeof request->szText, "VFO %u", id - kVfo1 + 1);
        *result = 0;
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Panel, CWnd)
ON_EN_CHANGE(kFreq, OnFreqChange)
ON_WM_CTLCOLOR()
ON_NOTIFY_EX(TTN_NEEDTEXTA, 0, OnToolTipNotify)
END_MESSAGE_MAP()

class ReflectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        seen.clear();
        ASSERT_TRUE(panel.CreateEx(0, "Panel", "", WS_POPUP, CRect(0, 0, 300, 200), nullptr, 0));
        ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 20), &panel, kFreq));
        ASSERT_TRUE(label.Create("Scanning", WS_CHILD | WS_VISIBLE, CRect(0, 30, 100, 50), &panel, kLabel));
        ASSERT_TRUE(plain.Create("Plain", WS_CHILD | WS_VISIBLE, CRect(0, 60, 100, 80), &panel, kKeep));
        ASSERT_TRUE(vfo1.Create("1", WS_CHILD | WS_VISIBLE, CRect(120, 0, 160, 20), &panel, kVfo1));
        ASSERT_TRUE(vfo2.Create("2", WS_CHILD | WS_VISIBLE, CRect(170, 0, 210, 20), &panel, kVfo2));
        panel.ShowWindow(SW_SHOW);
    }
    Panel panel;
    OwnColoursEdit edit;
    CStatic label, plain;
    CButton vfo1, vfo2;
};

TEST_F(ReflectionTest, AControlHandlesItsOwnNotificationFirstAndMayPassItOn) {
    edit.SetWindowText("146.52");
    EXPECT_EQ(seen, std::vector<std::string>{"edit saw its change"});
    seen.clear();
    edit.passChangeOn = TRUE;
    edit.SetWindowText("146.55");
    EXPECT_EQ(seen, (std::vector<std::string>{"edit saw its change", "parent saw the change"}));
}

TEST_F(ReflectionTest, ColoursComeFromTheParentOrTheControlItselfBeforePainting) {
    const QImage labelShot = label.GetWidget()->grab().toImage();
    EXPECT_EQ(labelShot.pixelColor(labelShot.width() - 2, labelShot.height() - 2), QColor(Qt::red));
    EXPECT_EQ(label.GetWidget()->palette().color(QPalette::WindowText), QColor(Qt::white));

    const QImage editShot = edit.GetWidget()->grab().toImage();
    EXPECT_EQ(edit.GetWidget()->palette().color(QPalette::Base), QColor(Qt::yellow));
    EXPECT_EQ(edit.GetWidget()->palette().color(QPalette::Text), QColor(Qt::blue));
    EXPECT_EQ(editShot.pixelColor(editShot.width() / 2, editShot.height() / 2), QColor(Qt::yellow));

    // The parent's default handling leaves other controls as they are.
    const QPalette before = plain.GetWidget()->palette();
    plain.GetWidget()->grab();
    EXPECT_EQ(plain.GetWidget()->palette(), before);
}

TEST_F(ReflectionTest, AWindowWithToolTipsAsksForEachControlsText) {
    panel.EnableToolTips(TRUE);
    for (CWnd* button : {static_cast<CWnd*>(&vfo2), static_cast<CWnd*>(&vfo1)}) {
        QWidget* widget = button->GetWidget();
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), widget->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(widget, &help);
    }
    EXPECT_EQ(panel.asked, (std::vector<UINT>{kVfo2, kVfo1}));
    EXPECT_EQ(QToolTip::text(), QStringLiteral("VFO 1"));
}

TEST_F(ReflectionTest, AToolTipControlShowsFixedTextsAndAsksForCallbackOnes) {
    CToolTipCtrl tips;
    ASSERT_TRUE(tips.Create(&panel));
    EXPECT_EQ(panel.GetDlgItem(0), nullptr); // not a child window
    tips.AddTool(&vfo1, "First VFO");
    tips.AddTool(&vfo2);
    EXPECT_EQ(tips.GetToolCount(), 2);
    EXPECT_EQ(tips.GetTipText(&vfo1), "First VFO");
    EXPECT_EQ(tips.GetTipText(&vfo2), "VFO 2");
    EXPECT_EQ(tips.GetTipText(&plain), "");
    tips.UpdateTipText("Changed", &vfo2);
    EXPECT_EQ(tips.GetTipText(&vfo2), "Changed");
}

// Every request a window is sent is taken with its stale text emptied; only a tool window with
// an id gets a text, and a text longer than the request's buffer is handed over whole.
TEST_F(ReflectionTest, AToolTipRequestIsAnsweredByTheIdOfItsControlOrLeftEmpty) {
    const std::string longTip(120, 'x');
    struct Case {
        const char* what;
        UINT code;
        UINT_PTR tool;
        UINT flags;
        std::string tip, shown;
    } cases[] = {
        {"a control", TTN_NEEDTEXTA, UINT_PTR(vfo1.m_hWnd), TTF_IDISHWND, "VFO 1", "VFO 1"},
        {"a long tip", TTN_NEEDTEXTA, UINT_PTR(vfo2.m_hWnd), TTF_IDISHWND, longTip, longTip},
        {"a window without an id", TTN_NEEDTEXTA, UINT_PTR(panel.m_hWnd), TTF_IDISHWND, "asked", ""},
        {"a tool named by a number", TTN_NEEDTEXTA, kVfo1, 0, "asked", ""},
        {"another notification", NM_RCLICK, UINT_PTR(vfo1.m_hWnd), TTF_IDISHWND, "asked", "stale"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NMTTDISPINFOA request;
        std::strcpy(request.szText, "stale");
        request.hdr.code = c.code;
        request.hdr.idFrom = c.tool;
        request.uFlags = c.flags;
        LRESULT result = -1;
        std::vector<UINT> asked;
        EXPECT_TRUE(AnswerToolTipRequest(&request.hdr, &result, [&](UINT id) {
            asked.push_back(id);
            return c.tip;
        }));
        EXPECT_EQ(result, 0);
        EXPECT_EQ(std::string(request.lpszText ? request.lpszText : request.szText), c.shown);
        EXPECT_EQ(asked.size(), c.shown == c.tip ? 1u : 0u);
    }
    LRESULT result = -1;
    EXPECT_TRUE(AnswerToolTipRequest(nullptr, &result, [](UINT) { return std::string("none"); }));
    EXPECT_EQ(result, 0);
}

} // namespace
