#include "mfc/precompiled.h"

#include "mfc/appearance.h"

#include "mfc/wnd_internal.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionGroupBox>

#include <algorithm>
#include <clocale>
#include <cmath>

namespace {

constexpr const char* kDialogFamily = "Liberation Sans";
constexpr int kDialogPixels = 11; // 8 points at 96 dots per inch, rounded as Windows does
// What a title bar takes besides the caption: the frame's picture and margins, and room for
// three buttons, since a window manager may show minimise and maximise whatever is asked.
constexpr int kTitleBarChrome = 100;
// A window manager's title font is often larger than the dialog's own (percent).
constexpr int kTitleFontAllowance = 150;

// Fusion gives a group box's title the width of the title's ink, which falls a pixel or two
// short of the width the text is drawn in on a long title, and the title is clipped to it: the
// last letter was cut. The title gets the width it is drawn in.
class WholeTitleStyle : public QProxyStyle {
public:
    explicit WholeTitleStyle(QStyle* fusion) : QProxyStyle(fusion) { setObjectName(fusion->objectName()); }
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override {
        QRect rect = QProxyStyle::subControlRect(control, option, part, widget);
        const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
        if (control != CC_GroupBox || part != SC_GroupBoxLabel || !box || box->text.isEmpty()) return rect;
        const QFont font = widget ? widget->font() : QApplication::font();
        const int drawn = int(std::ceil(QFontMetricsF(font).horizontalAdvance(box->text))) + 1;
        if (rect.width() < drawn) rect.setRight(std::min(rect.left() + drawn, option->rect.right()));
        return rect;
    }
};

} // namespace

void AfxPreparePlatform() {
    if (!qEnvironmentVariableIsSet("QT_FONT_DPI")) qputenv("QT_FONT_DPI", "96");
}

void AfxPinPlatform() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
            QStyle* style = new WholeTitleStyle(fusion);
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
