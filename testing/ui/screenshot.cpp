/*
 * Draws a widget into an image and either stores it as the golden or compares it with the stored
 * one. CompareScreenshot first checks that font, style and platform are the pinned ones, then lets
 * the window settle and grabs it. The comparison goes from cheap to costly: is there a golden, do
 * the sizes agree, and how many pixels differ. Each failed stage saves the actual image for
 * inspection, and the last one saves a diff as well.
 */
#include "testing/ui/screenshot.h"

#include "testing/ui/settle.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// A channel may be this far off (anti-aliased edges), and this share of the pixels may differ.
constexpr int kChannelTolerance = 24;
constexpr double kPixelTolerance = 0.002;

// The largest difference of the three channels, not their sum: (10,10,10) against (30,30,30) gives
// 20, which is within the tolerance.
int ChannelDistance(QRgb a, QRgb b) {
    return std::max(
        {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

bool UpdatingGoldens() {
    // Unset, empty and "0" all mean compare; any other value, even "no", writes goldens.
    const char* update = std::getenv("UPDATE_GOLDENS");
    return update && *update && std::strcmp(update, "0") != 0;
}

// What the goldens were drawn with; anything else would make every comparison fail for a
// reason that has nothing to do with the window.
std::string PlatformMismatch() {
    // QFontInfo describes the font actually found, not the one requested, so a missing font that
    // Qt replaced with another shows up here.
    const QFontInfo font(QApplication::font());
    if (font.family() != QLatin1String("Liberation Sans") || font.pixelSize() != 11)
        return "the application font is " + font.family().toStdString() + " " +
               std::to_string(font.pixelSize()) + " px, not the pinned Liberation Sans 11 px";
    if (QApplication::style()->objectName().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        return "the style is " + QApplication::style()->objectName().toStdString() + ", not Fusion";
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        return "the platform is " + QGuiApplication::platformName().toStdString() + ", not offscreen";
    return {};
}

bool Save(const QImage& image, const QString& path) {
    // QImage::save does not create folders, so they are made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return image.save(path, "PNG");
}

} // namespace

QImage GrabScreenshot(QWidget* widget) {
    // What the test did last (a list's entries changed) may still be settling.
    SettleWindow(widget);
    // SettleWindow ends by delivering posted events only; this also runs timers and window-system
    // events that are due.
    QCoreApplication::processEvents();
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void CompareScreenshot(QWidget* widget, const std::string& name, const std::string& goldens,
                       const std::string& output) {
    ASSERT_TRUE(widget) << name << ": no widget";
    const std::string mismatch = PlatformMismatch();
    // Checked before the update branch too, so goldens are not written with the wrong font, style
    // or platform.
    ASSERT_TRUE(mismatch.empty()) << name << ": " << mismatch;
    const QImage actual = GrabScreenshot(widget);
    const QString golden = QString::fromStdString(goldens + "/" + name + ".png");
    if (UpdatingGoldens()) {
        ASSERT_TRUE(Save(actual, golden)) << "cannot write " << golden.toStdString();
        return;
    }
    const QString actualPath = QString::fromStdString(output + "/" + name + ".actual.png");
    const QString diffPath = QString::fromStdString(output + "/" + name + ".diff.png");
    // Images left by an earlier run go first, so that whatever is there afterwards comes from this
    // comparison.
    QFile::remove(actualPath);
    QFile::remove(diffPath);
    // A missing or unreadable file gives a null image, which stays null through the conversion.
    // RGB32 matches the grab and lets the loop read each row as QRgb values.
    const QImage expected = QImage(golden).convertToFormat(QImage::Format_RGB32);
    if (expected.isNull()) {
        Save(actual, actualPath);
        ADD_FAILURE() << name << ": no golden " << golden.toStdString()
                      << " (run the test with UPDATE_GOLDENS=1 to write it); actual image: "
                      << actualPath.toStdString();
        return;
    }
    // The loop below uses the actual image's width and height to index both images, so unequal
    // sizes must not get that far.
    if (expected.size() != actual.size()) {
        Save(actual, actualPath);
        ADD_FAILURE() << name << ": the window is " << actual.width() << " x " << actual.height()
                      << ", the golden " << expected.width() << " x " << expected.height()
                      << "; actual image: " << actualPath.toStdString();
        return;
    }
    QImage diff(actual.size(), QImage::Format_RGB32);
    long differing = 0;
    for (int y = 0; y < actual.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
        const auto* e = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
        auto* d = reinterpret_cast<QRgb*>(diff.scanLine(y));
        for (int x = 0; x < actual.width(); ++x) {
            // A distance of 24 still matches; 25 counts as different.
            if (ChannelDistance(a[x], e[x]) > kChannelTolerance) {
                ++differing;
                d[x] = qRgb(255, 0, 0);
            } else {
                // Squeezes grey 0 to 255 into 192 to 255, so even black turns pale and the red
                // pixels stand out.
                const int grey = 192 + qGray(a[x]) / 4;
                d[x] = qRgb(grey, grey, grey);
            }
        }
    }
    // Rounded down: 640 x 481 pixels allow 615 (from 615.68), and an image of fewer than 500
    // pixels allows none.
    const long allowed = long(double(actual.width()) * actual.height() * kPixelTolerance);
    if (differing > allowed) {
        Save(actual, actualPath);
        Save(diff, diffPath);
        ADD_FAILURE() << name << ": " << differing << " pixels differ from " << golden.toStdString()
                      << " (at most " << allowed << " may); actual: " << actualPath.toStdString()
                      << ", diff: " << diffPath.toStdString();
    }
}
