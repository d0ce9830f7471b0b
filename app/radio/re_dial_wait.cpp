#include "mfc/precompiled.h"

#include "radio/re_dial_wait.h"

#include "mfc/range_controls.h"
#include "mfc/wnd_messages.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <vector>

BEGIN_MESSAGE_MAP(CReDialWait, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

namespace {

// The waits up at the moment, in the order they opened.
std::vector<const CReDialWait*>& OpenWaits() {
    static std::vector<const CReDialWait*> waits;
    return waits;
}

constexpr int kReDialWaitGap = 8;

} // namespace

CReDialWait::CReDialWait(std::string name, CWnd* parent)
    : CDialog(IDD_REDIAL_WAIT, parent), m_name(std::move(name)) {}

CReDialWait::~CReDialWait() {
    auto& waits = OpenWaits();
    waits.erase(std::remove(waits.begin(), waits.end(), this), waits.end());
}

BOOL CReDialWait::OnInitDialog() {
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_REDIAL_NAME, m_name.c_str());
    PlaceClearOfOtherWaits();
    OpenWaits().push_back(this);
    m_counter = 0;
    SetTimer(kReDialTimer, kReDialTickMs, nullptr);
    return TRUE;
}

void CReDialWait::OnTimer(UINT_PTR id) {
    if (id != kReDialTimer) return;
    ++m_counter;
    SendDlgItemMessage(IDC_REDIAL_PROGRESS, PBM_SETPOS, WPARAM(m_counter), 0);
    if (m_counter >= kReDialTicks) {
        KillTimer(kReDialTimer);
        EndDialog(IDOK);
        if (m_pParentWnd) ::PostMessage(m_pParentWnd->GetSafeHwnd(), WM_REDIAL_WAIT_OVER, 0, 0);
    }
}

void CReDialWait::PlaceClearOfOtherWaits() {
    QWidget* self = GetWidget();
    if (!self) return;
    // Centred over the radio window it is about (its owner is the window's frame, which would
    // otherwise centre it over the main window, where every radio's wait went).
    QRect place(self->pos(), self->frameGeometry().size().expandedTo(self->size()));
    if (const QWidget* radio = m_pParentWnd ? m_pParentWnd->GetWidget() : nullptr;
        radio && radio->isVisible())
        place.moveCenter(radio->mapToGlobal(radio->rect().center()));
    // Below another radio's wait it would cover, or beside it when the screen ends.
    const QScreen* screen = QGuiApplication::screenAt(place.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    for (bool moved = true; moved;) {
        moved = false;
        for (const CReDialWait* other : OpenWaits()) {
            const QWidget* widget = other->GetWidget();
            if (!widget || !widget->isVisible()) continue;
            const QRect taken = widget->frameGeometry();
            if (!taken.intersects(place)) continue;
            place.moveTop(taken.bottom() + kReDialWaitGap);
            if (!area.isEmpty() && place.bottom() > area.bottom())
                place.moveTopLeft(QPoint(taken.right() + kReDialWaitGap, taken.top()));
            moved = true;
        }
    }
    if (!area.isEmpty()) {
        place.moveRight(std::min(place.right(), area.right()));
        place.moveBottom(std::min(place.bottom(), area.bottom()));
        place.moveLeft(std::max(place.left(), area.left()));
        place.moveTop(std::max(place.top(), area.top()));
    }
    self->move(place.topLeft());
}
