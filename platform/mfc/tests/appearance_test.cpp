// The pinned platform templates are measured in: the dialog font and its base units, dialog
// units mapped edge by edge with rounding, one-line statics that elide instead of wrapping out
// of sight, and forms placed by layouts that keep their control ids for GetDlgItem and DDX.
#include "ui_environment.h"

#include "mfc/appearance.h"
#include "mfc/controls.h"
#include "mfc/ddx.h"
#include "mfc/dialog.h"

#include <QApplication>
#include <QFontInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QStyle>

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(PinnedPlatform, DialogFontStyleAndBaseUnitsAreTheSameEverywhere) {
    const QFontInfo font(QApplication::font());
    EXPECT_EQ(font.family(), "Liberation Sans") << "scripts/setup installs fonts-liberation";
    EXPECT_TRUE(font.exactMatch());
    EXPECT_EQ(font.pixelSize(), 11);
    EXPECT_EQ(QApplication::style()->objectName().toLower(), "fusion");
    const QSizeF base = AfxDialogBaseUnits();
    EXPECT_NEAR(base.width(), 6.41, 0.05);
    EXPECT_EQ(base.height(), 13);
}

TEST(PinnedPlatform, DialogUnitsMapEdgeByEdgeWithRounding) {
    const QSizeF base = AfxDialogBaseUnits();
    struct Case {
        int x, y, cx, cy;
    };
    for (const Case c : {Case{7, 7, 50, 14}, Case{57, 21, 3, 1}, Case{1, 1, 1, 1}, Case{160, 28, 40, 12}}) {
        const CRect rect = MapDialogUnits(c.x, c.y, c.cx, c.cy);
        EXPECT_EQ(rect.left, std::lround(c.x * base.width() / 4));
        EXPECT_EQ(rect.right, std::lround((c.x + c.cx) * base.width() / 4));
        EXPECT_EQ(rect.top, std::lround(c.y * base.height() / 8));
        EXPECT_EQ(rect.bottom, std::lround((c.y + c.cy) * base.height() / 8));
        // Controls that touch in dialog units touch in pixels: no gap, no overlap.
        EXPECT_EQ(MapDialogUnits(c.x + c.cx, c.y, 10, c.cy).left, rect.right);
        EXPECT_EQ(MapDialogUnits(c.x, c.y + c.cy, c.cx, 10).top, rect.bottom);
    }
}

constexpr UINT kShort = 3001, kLong = 3002, kTall = 3003;
const char* const kLongText = "Minimum lockup time before the scanner resumes (msec):";

TEST(PinnedPlatform, OneLineStaticElidesAndShowsTheWholeTextAsItsTip) {
    DialogTemplate statics{"Statics", 0, 0, 200, 100};
    statics.Add(dlg::LText("Port:", kShort, 7, 7, 60, 8))
        .Add(dlg::LText(kLongText, kLong, 7, 20, 60, 8))
        .Add(dlg::LText(kLongText, kTall, 7, 35, 100, 40));
    CDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(&statics));
    dialog.ShowWindow(SW_SHOW);
    auto label = [&](UINT id) { return qobject_cast<QLabel*>(dialog.GetDlgItem(int(id))->GetWidget()); };

    EXPECT_EQ(label(kShort)->text(), "Port:");
    EXPECT_TRUE(label(kShort)->toolTip().isEmpty());

    QLabel* one = label(kLong);
    EXPECT_FALSE(one->wordWrap());
    EXPECT_TRUE(one->text().endsWith(QChar(0x2026))) << one->text().toStdString();
    EXPECT_LE(one->fontMetrics().horizontalAdvance(one->text()), one->contentsRect().width());
    EXPECT_EQ(one->toolTip(), kLongText);
    CString text;
    dialog.GetDlgItem(int(kLong))->GetWindowText(text);
    EXPECT_EQ(text, kLongText) << "the window keeps its whole text";

    // Wide enough, it shows everything and needs no tip.
    one->resize(one->sizeHint().width() + 4, one->height());
    EXPECT_EQ(one->text(), kLongText);
    EXPECT_TRUE(one->toolTip().isEmpty());

    // Taller than one line, it wraps.
    EXPECT_TRUE(label(kTall)->wordWrap());
    EXPECT_EQ(label(kTall)->text(), kLongText);
    dialog.DestroyWindow();
}

constexpr UINT kPort = 3101, kSpeed = 3102, kRtsCts = 3103, kXonXoff = 3104, kEcho = 3105;

class PortDialog : public CDialog {
public:
    static const DialogTemplate& Template() {
        static const DialogTemplate form = dlg::Form(
            "Port", {
                        dlg::Field("Port:", dlg::EditText(kPort)),
                        dlg::Field("Speed (baud):", dlg::Styled(dlg::EditText(kSpeed), ES_NUMBER)),
                        dlg::Group("Handshake",
                                   {dlg::CheckBox("RTS/CTS", kRtsCts), dlg::CheckBox("XON/XOFF", kXonXoff)}),
                        dlg::CheckBox("Local echo", kEcho),
                        dlg::Buttons({dlg::DefPushButton("OK", IDOK), dlg::PushButton("Cancel", IDCANCEL)}),
                    });
        return form;
    }
    CString port = "COM3";
    int speed = 9600;
    int rtsCts = BST_CHECKED;

protected:
    void DoDataExchange(CDataExchange* dx) override {
        DDX_Text(dx, kPort, port);
        DDX_Text(dx, kSpeed, speed);
        DDX_Check(dx, kRtsCts, rtsCts);
    }
};

// The columns of `image` within its top `rows` rows that hold ink (pixels of the text colour's
// darkness), as the first and last: the extent of a title drawn there.
std::pair<int, int> InkColumns(const QImage& image, int rows) {
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < std::min(rows, image.height()); ++y)
            if (qGray(image.pixel(x, y)) < 128) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

TEST(PinnedPlatform, AGroupBoxShowsItsWholeTitle) {
    for (const QString& title : {QStringLiteral("SAME groups: name and up to eight 6-digit location codes"),
                                 QStringLiteral("Weather alerts")}) {
        SCOPED_TRACE(title.toStdString());
        QGroupBox box(title);
        box.resize(600, 80);
        QImage boxed(box.size(), QImage::Format_RGB32);
        boxed.fill(Qt::white);
        box.render(&boxed, QPoint(), QRegion(), QWidget::DrawChildren);
        const int rows = QFontMetrics(box.font()).height();

        // The same text drawn with nothing to clip it.
        QImage free(box.size(), QImage::Format_RGB32);
        free.fill(Qt::white);
        {
            QPainter painter(&free);
            painter.setFont(box.font());
            painter.setPen(Qt::black);
            painter.drawText(QPoint(10, QFontMetrics(box.font()).ascent()), title);
        }
        const auto [boxFirst, boxLast] = InkColumns(boxed, rows);
        const auto [freeFirst, freeLast] = InkColumns(free, rows);
        ASSERT_GE(boxFirst, 0);
        EXPECT_GE(boxLast - boxFirst, freeLast - freeFirst - 1);
    }
}

TEST(DialogForm, KeepsIdsAndDataExchangeAndPlacesControlsApart) {
    PortDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(&PortDialog::Template()));
    CString text;
    dialog.GetDlgItem(int(kPort))->GetWindowText(text);
    EXPECT_EQ(text, "COM3");
    EXPECT_EQ(static_cast<CButton*>(dialog.GetDlgItem(int(kRtsCts)))->GetCheck(), BST_CHECKED);

    std::vector<QRect> places;
    for (UINT id : {kPort, kSpeed, kRtsCts, kXonXoff, kEcho, UINT(IDOK), UINT(IDCANCEL)}) {
        QWidget* widget = dialog.GetDlgItem(int(id))->GetWidget();
        ASSERT_TRUE(widget);
        EXPECT_FALSE(widget->geometry().isEmpty()) << id;
        EXPECT_TRUE(dialog.GetWidget()->rect().contains(widget->geometry())) << id;
        for (const QRect& other : places)
            EXPECT_FALSE(other.intersects(widget->geometry())) << id;
        places.push_back(widget->geometry());
    }
    // Fields sit right of their labels; the buttons end the form on the right.
    EXPECT_LT(places[0].bottom(), places[1].top());
    EXPECT_GT(places[6].left(), places[5].left());
    EXPECT_LT(places[4].bottom(), places[5].top());

    // A label is laid out as wide as its text, to the fraction of a pixel: short ones such as
    // "Port:" were cut to "P…" when the width was rounded down.
    dialog.ShowWindow(SW_SHOW);
    for (QLabel* label : dialog.GetWidget()->findChildren<QLabel*>())
        if (!label->text().isEmpty()) {
            EXPECT_TRUE(label->toolTip().isEmpty()) << label->text().toStdString();
        }
    QStringList labels;
    for (QLabel* label : dialog.GetWidget()->findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.contains("Port:")) << labels.join('|').toStdString();
    EXPECT_TRUE(labels.contains("Speed (baud):")) << labels.join('|').toStdString();

    dialog.SetDlgItemText(int(kPort), "COM7");
    dialog.SetDlgItemText(int(kSpeed), "19200");
    ASSERT_TRUE(dialog.UpdateData(TRUE));
    EXPECT_EQ(dialog.port, "COM7");
    EXPECT_EQ(dialog.speed, 19200);
    dialog.DestroyWindow();
}

// A form's controls have no coordinates, but a width in the template is kept: a text set
// after the form was laid out (an alarm's lines) shows whole instead of cut to the empty
// label's width.
TEST(DialogForm, AControlsTemplateWidthIsTheLeastItGets) {
    constexpr UINT kMessage = 3201, kBare = 3202;
    const DialogTemplate form = dlg::Form("Alarm", {
                                                       dlg::CText("", kMessage, 0, 0, 200),
                                                       dlg::CText("", kBare),
                                                       dlg::Buttons({dlg::DefPushButton("OK", IDOK)}),
                                                   });
    CDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(&form));
    dialog.ShowWindow(SW_SHOW);
    const std::string text = "Receiver 3 stopped on 155.340 MHz";
    dialog.SetDlgItemText(int(kMessage), text.c_str());
    auto* label = qobject_cast<QLabel*>(dialog.GetDlgItem(int(kMessage))->GetWidget());
    ASSERT_TRUE(label);
    EXPECT_GE(label->width(), MapDialogUnits(0, 0, 200, 0).Width());
    EXPECT_EQ(label->text().toStdString(), text);
    EXPECT_TRUE(label->toolTip().isEmpty());
    EXPECT_GE(dialog.GetWidget()->width(), label->width()) << "the dialog holds the control";
    dialog.DestroyWindow();
}

// A field's label has no id for code to reach: it goes and comes back with its field, and a
// field destroyed (a control the device lacks) leaves no caption beside an empty row.
TEST(DialogForm, AFieldsLabelFollowsItsFieldHiddenShownOrDestroyed) {
    constexpr UINT kShown = 3301, kHidden = 3302;
    const DialogTemplate form =
        dlg::Form("Banks", {
                               dlg::Field("Group bank:", dlg::EditText(kShown)),
                               dlg::Field("Radio bank:", dlg::Hidden(dlg::EditText(kHidden))),
                               dlg::Buttons({dlg::DefPushButton("OK", IDOK)}),
                           });
    CDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(&form));
    dialog.ShowWindow(SW_SHOW);
    // Whether the operator sees the caption: a label with that text that is shown (a hidden
    // field's label may also be kept empty until its field shows).
    const auto labelShown = [&dialog](const char* text) {
        for (QLabel* label : dialog.GetWidget()->findChildren<QLabel*>())
            if (label->text() == text && label->isVisible()) return true;
        return false;
    };
    EXPECT_TRUE(labelShown("Group bank:"));
    EXPECT_FALSE(labelShown("Radio bank:")) << "a field created hidden hides its label";

    dialog.GetDlgItem(int(kHidden))->ShowWindow(SW_SHOW);
    EXPECT_TRUE(labelShown("Radio bank:"));
    dialog.GetDlgItem(int(kShown))->ShowWindow(SW_HIDE);
    EXPECT_FALSE(labelShown("Group bank:"));
    dialog.GetDlgItem(int(kShown))->ShowWindow(SW_SHOW);
    EXPECT_TRUE(labelShown("Group bank:"));
    dialog.GetDlgItem(int(kHidden))->DestroyWindow();
    EXPECT_FALSE(labelShown("Radio bank:"));
    EXPECT_TRUE(labelShown("Group bank:"));
    dialog.DestroyWindow();
}

} // namespace
