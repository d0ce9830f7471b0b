#include "mfc/precompiled.h"

#include "mfc/appearance.h"

#include "mfc/wnd_internal.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QStyle>
#include <QStyleFactory>

#include <clocale>

namespace {

constexpr const char* kDialogFamily = "Liberation Sans";
constexpr int kDialogPixels = 11; // 8 points at 96 dots per inch, rounded as Windows does
// What a title bar takes besides the caption: the frame's picture and margins, and room for
// three buttons, since a window manager may show minimise and maximise whatever is asked.
constexpr int kTitleBarChrome = 100;
// A window manager's title font is often larger than the dialog's own (percent).
constexpr int kTitleFontAllowance = 150;

} // namespace

void AfxPreparePlatform() {
    if (!qEnvironmentVariableIsSet("QT_FONT_DPI")) qputenv("QT_FONT_DPI", "96");
}

void AfxPinPlatform() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) {
            QApplication::setStyle(style);
            QApplication::setPalette(style->standardPalette());
        }
        QApplication::setFont(AfxDialogFont());
    }
    std::setlocale(LC_NUMERIC, "C");
    mfc_internal::WatchLockKeys();
}

QFont AfxDialogFont() {
    QFont font(QString::fromLatin1(kDialogFamily));
    font.setPixelSize(kDialogPixels);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QSizeF AfxDialogBaseUnits() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return QSizeF(6, 13);
    const QFontMetricsF metrics(QApplication::font());
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return QSizeF(metrics.horizontalAdvance(letters) / letters.size(), metrics.height());
}

int AfxCaptionWidthNeeded(const QFont& font, const QString& caption) {
    if (caption.isEmpty()) return 0;
    QFont title = font;
    title.setBold(true);
    return QFontMetrics(title).horizontalAdvance(caption) * kTitleFontAllowance / 100 + kTitleBarChrome;
}
