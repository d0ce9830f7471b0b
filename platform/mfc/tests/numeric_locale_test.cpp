// Numbers written by the program keep a decimal point on a desktop whose locale uses a comma:
// the application's start puts LC_NUMERIC back to "C" after Qt has adopted the desktop's.
// Its own program: the application is made by AfxWinMain, as in Tovrin.
#include "mfc/win_app.h"
#include "sanitizer_options.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class WritingApp : public CWinApp {
public:
    WritingApp() : CWinApp("numbers") {}
    std::string printed, formatted;

protected:
    BOOL InitInstance() override {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", 145.5);
        printed = text;
        CString format;
        format.Format("%.3f", 0.125);
        formatted = format;
        return FALSE; // no window: AfxWinMain ends at once
    }
};

TEST(NumericLocale, NumbersAreWrittenWithAPointUnderACommaLocale) {
    // A German desktop, made here so the test needs no locale installed on the machine.
    QTemporaryDir locales;
    ASSERT_TRUE(locales.isValid());
    const QString german = locales.path() + "/de_DE.UTF-8";
    if (QProcess::execute("localedef", {"-i", "de_DE", "-f", "UTF-8", german}) != 0)
        GTEST_SKIP() << "localedef cannot make a comma locale here";
    setenv("LOCPATH", locales.path().toLocal8Bit().constData(), 1);
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    ASSERT_TRUE(std::setlocale(LC_ALL, ""));
    char comma[32];
    std::snprintf(comma, sizeof comma, "%.1f", 145.5);
    ASSERT_STREQ(comma, "145,5") << "the desktop's locale writes a comma";
    std::setlocale(LC_ALL, "C");

    WritingApp app;
    static char name[] = "tovrin";
    char* argv[] = {name, nullptr};
    AfxWinMain(1, argv);
    EXPECT_EQ(app.printed, "145.5");
    EXPECT_EQ(app.formatted, "0.125");
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    unsetenv("LC_ALL");
    unsetenv("LOCPATH");
}

} // namespace
