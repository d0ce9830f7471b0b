#include "mfc/precompiled.h"

#include "mfc/range_controls.h"

#include "mfc/wnd_internal.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

IMPLEMENT_DYNCREATE(CSpinButtonCtrl, CWnd)
IMPLEMENT_DYNCREATE(CSliderCtrl, CWnd)
IMPLEMENT_DYNCREATE(CProgressCtrl, CWnd)

using namespace mfc_internal;

// CSpinButtonCtrl

BOOL CSpinButtonCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("msctls_updown32", nullptr, style, rect, parent, id);
}

QWidget* CSpinButtonCtrl::CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) {
    if (!cs.lpszClass) cs.lpszClass = "msctls_updown32";
    const bool horizontal = DWORD(cs.style) & UDS_HORZ;
    auto* widget = new QWidget(parentWidget);
    QBoxLayout* layout = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(widget))
                                    : static_cast<QBoxLayout*>(new QVBoxLayout(widget));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Vertical: up over down; horizontal: left (down) then right (up).
    struct Arrow {
        Qt::ArrowType type;
        const char* name;
    };
    const Arrow vertical[2] = {{Qt::UpArrow, "up"}, {Qt::DownArrow, "down"}};
    const Arrow sideways[2] = {{Qt::LeftArrow, "down"}, {Qt::RightArrow, "up"}};
    for (const Arrow& arrow : horizontal ? sideways : vertical) {
        auto* button = new QToolButton(widget);
        button->setArrowType(arrow.type);
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setObjectName(QString::fromLatin1(arrow.name));
        layout->addWidget(button);
    }
    return widget;
}

void CSpinButtonCtrl::OnWidgetAttached() {
    QWidget* widget = GetWidget();
    for (QToolButton* button : widget->findChildren<QToolButton*>()) {
        const int arrow = button->objectName() == QStringLiteral("up") ? 1 : -1;
        QObject::connect(button, &QToolButton::clicked, button, ForWindow(m_hWnd, [arrow](CWnd* wnd, bool) {
                             if (auto* self = dynamic_cast<CSpinButtonCtrl*>(wnd)) self->Step(arrow);
                         }));
    }
    if (GetStyle() & UDS_AUTOBUDDY) SetBuddy(GetWindow(GW_HWNDPREV));
}

void CSpinButtonCtrl::Step(int arrow) {
    if (!m_hWnd) return;
    CWnd* buddy = GetBuddy();
    if (buddy && (GetStyle() & UDS_SETBUDDYINT)) {
        // The buddy's text is the position the operator sees.
        const CString text = buddy->GetWindowText();
        char* end = nullptr;
        const long value = std::strtol(text.c_str(), &end, base_ == 16 ? 16 : 10);
        if (end && end != text.c_str()) position_ = int(value);
    }
    const int toward = upper_ >= lower_ ? 1 : -1;
    NMUPDOWN change;
    change.hdr.code = UDN_DELTAPOS;
    change.iPos = position_;
    change.iDelta = arrow * toward;
    auto alive = WndAccess::AliveToken(this);
    if (NotifyHeader(this, change.hdr) != 0 || !*alive || !m_hWnd) return;
    const int low = std::min(lower_, upper_), high = std::max(lower_, upper_);
    int next = position_ + change.iDelta;
    if (next < low || next > high) {
        if (GetStyle() & UDS_WRAP)
            next = next < low ? high : low;
        else
            next = std::clamp(next, low, high);
    }
    if (next == position_) return;
    position_ = next;
    ShowInBuddy();
    CWnd* parent = GetParent();
    if (!parent) return;
    const UINT message = (GetStyle() & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
    parent->SendMessage(message, MAKEWPARAM(WORD(SB_THUMBPOSITION), WORD(SHORT(position_))), LPARAM(m_hWnd));
    if (*alive && m_hWnd)
        parent->SendMessage(message, MAKEWPARAM(WORD(SB_ENDSCROLL), WORD(SHORT(position_))), LPARAM(m_hWnd));
}

void CSpinButtonCtrl::SetRange32(int lower, int upper) {
    lower_ = lower;
    upper_ = upper;
    position_ = std::clamp(position_, std::min(lower, upper), std::max(lower, upper));
}

int CSpinButtonCtrl::SetPos32(int position) {
    const int previous = position_;
    position_ = std::clamp(position, std::min(lower_, upper_), std::max(lower_, upper_));
    ShowInBuddy();
    return previous;
}

int CSpinButtonCtrl::GetPos32(BOOL* error) const {
    if (error) *error = FALSE;
    return position_;
}

CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy) {
    CWnd* previous = GetBuddy();
    buddy_ = buddy ? buddy->m_hWnd : 0;
    QWidget* spin = GetWidget();
    if (buddy && spin && buddy->GetWidget() && (GetStyle() & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) {
        // Placed inside the buddy's edge, the buddy giving up that width.
        QWidget* edit = buddy->GetWidget();
        const QRect area = edit->geometry();
        const int width = std::max(12, std::min(spin->width() > 0 ? spin->width() : 16, area.width() / 2));
        if (GetStyle() & UDS_ALIGNRIGHT) {
            edit->setGeometry(area.x(), area.y(), area.width() - width, area.height());
            spin->setGeometry(area.x() + area.width() - width, area.y(), width, area.height());
        } else {
            edit->setGeometry(area.x() + width, area.y(), area.width() - width, area.height());
            spin->setGeometry(area.x(), area.y(), width, area.height());
        }
    }
    ShowInBuddy();
    return previous;
}

CWnd* CSpinButtonCtrl::GetBuddy() const {
    return CWnd::FromHandlePermanent(buddy_);
}

int CSpinButtonCtrl::SetBase(int base) {
    const int previous = base_;
    if (base == 10 || base == 16) base_ = base;
    return previous;
}

void CSpinButtonCtrl::ShowInBuddy() {
    CWnd* buddy = GetBuddy();
    if (!buddy || !(GetStyle() & UDS_SETBUDDYINT)) return;
    char text[24];
    if (base_ == 16)
        std::snprintf(text, sizeof text, "0x%04X", unsigned(position_));
    else
        std::snprintf(text, sizeof text, "%d", position_);
    buddy->SetWindowText(text);
}

// ---------------------------------------------------------------------------------------------
// CSliderCtrl

BOOL CSliderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("msctls_trackbar32", nullptr, style, rect, parent, id);
}

QWidget* CSliderCtrl::CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) {
    if (!cs.lpszClass) cs.lpszClass = "msctls_trackbar32";
    const DWORD style = DWORD(cs.style);
    auto* slider = new QSlider((style & TBS_VERT) ? Qt::Vertical : Qt::Horizontal, parentWidget);
    // Windows puts the minimum of a vertical track bar at the top.
    slider->setInvertedAppearance((style & TBS_VERT) != 0);
    slider->setInvertedControls((style & TBS_VERT) != 0);
    slider->setRange(0, 100);
    slider->setPageStep(20);
    slider->setTickPosition((style & TBS_NOTICKS) ? QSlider::NoTicks : QSlider::TicksBelow);
    return slider;
}

QSlider* CSliderCtrl::Slider() const {
    return qobject_cast<QSlider*>(GetWidget());
}

void CSliderCtrl::OnWidgetAttached() {
    QSlider* slider = Slider();
    if (!slider) return;
    auto send = [](CWnd* wnd, UINT code, int position) {
        CWnd* parent = wnd->GetParent();
        auto* self = qobject_cast<QSlider*>(wnd->GetWidget());
        if (!parent || !self) return;
        const UINT message = self->orientation() == Qt::Vertical ? WM_VSCROLL : WM_HSCROLL;
        parent->SendMessage(message, MAKEWPARAM(WORD(code), WORD(SHORT(position))), LPARAM(wnd->m_hWnd));
    };
    QObject::connect(slider, &QAbstractSlider::actionTriggered, slider,
                     ForWindow(m_hWnd, [send](CWnd* wnd, int action) {
                         auto* self = qobject_cast<QSlider*>(wnd->GetWidget());
                         if (!self) return;
                         UINT code = TB_THUMBTRACK;
                         switch (action) {
                         case QAbstractSlider::SliderSingleStepAdd:
                             code = TB_LINEDOWN;
                             break;
                         case QAbstractSlider::SliderSingleStepSub:
                             code = TB_LINEUP;
                             break;
                         case QAbstractSlider::SliderPageStepAdd:
                             code = TB_PAGEDOWN;
                             break;
                         case QAbstractSlider::SliderPageStepSub:
                             code = TB_PAGEUP;
                             break;
                         case QAbstractSlider::SliderToMinimum:
                             code = TB_TOP;
                             break;
                         case QAbstractSlider::SliderToMaximum:
                             code = TB_BOTTOM;
                             break;
                         case QAbstractSlider::SliderMove:
                             code = TB_THUMBTRACK;
                             break;
                         default:
                             return;
                         }
                         const int position = self->sliderPosition();
                         send(wnd, code, position);
                         if (code != TB_THUMBTRACK && CWnd::FromHandlePermanent(wnd->m_hWnd))
                             send(wnd, TB_ENDTRACK, position);
                     }));
    QObject::connect(slider, &QAbstractSlider::sliderReleased, slider, ForWindow(m_hWnd, [send](CWnd* wnd) {
                         auto* self = qobject_cast<QSlider*>(wnd->GetWidget());
                         if (!self) return;
                         send(wnd, TB_THUMBPOSITION, self->sliderPosition());
                         if (CWnd::FromHandlePermanent(wnd->m_hWnd))
                             send(wnd, TB_ENDTRACK, self->sliderPosition());
                     }));
}

void CSliderCtrl::SetRange(int minimum, int maximum, BOOL) {
    if (QSlider* slider = Slider()) {
        const QSignalBlocker blocker(slider);
        slider->setRange(minimum, maximum);
    }
}

void CSliderCtrl::GetRange(int& minimum, int& maximum) const {
    minimum = GetRangeMin();
    maximum = GetRangeMax();
}

int CSliderCtrl::GetRangeMin() const {
    return Slider() ? Slider()->minimum() : 0;
}

int CSliderCtrl::GetRangeMax() const {
    return Slider() ? Slider()->maximum() : 0;
}

void CSliderCtrl::SetRangeMin(int minimum, BOOL redraw) {
    SetRange(minimum, GetRangeMax(), redraw);
}

void CSliderCtrl::SetRangeMax(int maximum, BOOL redraw) {
    SetRange(GetRangeMin(), maximum, redraw);
}

int CSliderCtrl::GetPos() const {
    return Slider() ? Slider()->sliderPosition() : 0;
}

void CSliderCtrl::SetPos(int position) {
    if (QSlider* slider = Slider()) {
        const QSignalBlocker blocker(slider);
        slider->setValue(position);
    }
}

int CSliderCtrl::SetLineSize(int size) {
    QSlider* slider = Slider();
    if (!slider) return 0;
    const int previous = slider->singleStep();
    slider->setSingleStep(size);
    return previous;
}

int CSliderCtrl::GetLineSize() const {
    return Slider() ? Slider()->singleStep() : 0;
}

int CSliderCtrl::SetPageSize(int size) {
    QSlider* slider = Slider();
    if (!slider) return 0;
    const int previous = slider->pageStep();
    slider->setPageStep(size);
    return previous;
}

int CSliderCtrl::GetPageSize() const {
    return Slider() ? Slider()->pageStep() : 0;
}

void CSliderCtrl::SetTicFreq(int frequency) {
    if (QSlider* slider = Slider()) slider->setTickInterval(frequency);
}

// ---------------------------------------------------------------------------------------------
// CProgressCtrl

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("msctls_progress32", nullptr, style, rect, parent, id);
}

QWidget* CProgressCtrl::CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) {
    if (!cs.lpszClass) cs.lpszClass = "msctls_progress32";
    auto* bar = new QProgressBar(parentWidget);
    bar->setTextVisible(false);
    bar->setRange(0, 100);
    bar->setValue(0);
    if (DWORD(cs.style) & PBS_VERTICAL) bar->setOrientation(Qt::Vertical);
    return bar;
}

QProgressBar* CProgressCtrl::Bar() const {
    return qobject_cast<QProgressBar*>(GetWidget());
}

void CProgressCtrl::SetRange32(int lower, int upper) {
    if (QProgressBar* bar = Bar()) bar->setRange(lower, upper);
}

void CProgressCtrl::GetRange(int& lower, int& upper) const {
    lower = Bar() ? Bar()->minimum() : 0;
    upper = Bar() ? Bar()->maximum() : 0;
}

int CProgressCtrl::SetPos(int position) {
    QProgressBar* bar = Bar();
    if (!bar) return 0;
    const int previous = bar->value();
    bar->setValue(std::clamp(position, bar->minimum(), bar->maximum()));
    return previous;
}

LRESULT CProgressCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case PBM_SETRANGE: {
        int lower = 0, upper = 0;
        GetRange(lower, upper);
        SetRange32(int(short(LOWORD(DWORD(lParam)))), int(short(HIWORD(DWORD(lParam)))));
        return LRESULT(MAKELONG(WORD(lower), WORD(upper)));
    }
    case PBM_SETRANGE32:
        SetRange32(int(wParam), int(lParam));
        return 0;
    case PBM_SETPOS:
        return SetPos(int(wParam));
    case PBM_DELTAPOS:
        return OffsetPos(int(wParam));
    case PBM_SETSTEP:
        return SetStep(int(wParam));
    case PBM_STEPIT:
        return StepIt();
    case PBM_GETPOS:
        return GetPos();
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

int CProgressCtrl::GetPos() const {
    return Bar() ? Bar()->value() : 0;
}

int CProgressCtrl::OffsetPos(int delta) {
    return SetPos(GetPos() + delta);
}

int CProgressCtrl::SetStep(int step) {
    const int previous = step_;
    step_ = step;
    return previous;
}

int CProgressCtrl::StepIt() {
    QProgressBar* bar = Bar();
    if (!bar) return 0;
    const int previous = bar->value();
    int next = previous + step_;
    // Windows starts again from the bottom once the bar is full.
    if (next > bar->maximum()) next = bar->minimum() + (next - bar->maximum());
    bar->setValue(std::clamp(next, bar->minimum(), bar->maximum()));
    return previous;
}
