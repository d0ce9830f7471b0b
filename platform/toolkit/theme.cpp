/*
 * Keeps one paint theme number for the whole process and hands a global font to Qt by widget
 * class.
 */
#include "mfc/precompiled.h"

#include "toolkit/theme.h"

#include "mfc/gdi.h"

#include <QApplication>

namespace {

int paint_theme = 0;
bool paint_manager_created = false;

} // namespace

void CXTPPaintManager::SetTheme(int theme) {
    paint_theme = theme;
    // Tells a theme set to 0 from no theme at all, as GetTheme gives 0 for both.
    paint_manager_created = true;
}

int CXTPPaintManager::GetTheme() {
    return paint_theme;
}

BOOL CXTPPaintManager::IsCreated() {
    return paint_manager_created ? TRUE : FALSE;
}

void CToolkitAuxData::SetGlobalFont(const CFont* font, const CFont*) {
    // Without a font the present ones stay.
    if (!font) return;
    for (const char* widgetClass :
         {"QMenuBar", "QToolBar", "QToolButton", "QStatusBar", "QDockWidget", "QTabBar"})
        QApplication::setFont(font->GetQFont(), widgetClass);
}

CToolkitAuxData& XTPAuxData() {
    static CToolkitAuxData data;
    return data;
}

uint64_t ToolkitVersion() {
    return (uint64_t(9) << 48) | (uint64_t(1) << 32) | (uint64_t(5) << 16) | 22;
}
