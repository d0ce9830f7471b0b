#include "mfc/precompiled.h"

#include "dravik/ui/font_dialog.h"

#include "dravik/scan_app.h"

#include <QApplication>
#include <QFontDialog>

void InstallFontDialog() {
    CScanApp::s_fontDialog = [](const std::string& title, AppFontSpec& font) {
        QFont initial = QApplication::font();
        if (!font.face.empty()) initial.setFamily(QString::fromStdString(font.face));
        if (font.pointSize > 0) initial.setPointSize(font.pointSize);
        initial.setWeight(font.weight >= 700 ? QFont::Bold : QFont::Normal);
        bool chosen = false;
        // Qt's own chooser: the same on every desktop, and one a test can answer.
        const QFont picked =
            QFontDialog::getFont(&chosen, initial, QApplication::activeWindow(),
                                 QString::fromStdString(title), QFontDialog::DontUseNativeDialog);
        if (!chosen) return FALSE;
        font.face = picked.family().toStdString();
        font.pointSize = picked.pointSize() > 0 ? picked.pointSize() : 0;
        font.weight = picked.bold() ? 700 : 400;
        return TRUE;
    };
}
