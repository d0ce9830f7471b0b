// The resource chain: the program's module first, then the libraries' in the order they
// joined; a library's module leaves with it. Menus, icons, templates and strings from it.
#include "ui_environment.h"

#include "mfc/doc_template.h"
#include "mfc/document.h"
#include "mfc/frame.h"
#include "mfc/menu.h"
#include "mfc/resources.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr UINT kShared = 40001;     // in every module
constexpr UINT kEngineOnly = 40002; // in the engine's and the bus server's
constexpr UINT kServerOnly = 40003;
constexpr UINT kIcon = 27315;

class ChainTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<ResourceModuleRegistration>("Engine", [](CResourceModule& m) {
            m.AddString(kShared, "engine");
            m.AddString(kEngineOnly, "engine");
            m.AddDialog(1634, DialogTemplate{"Special Radio Settings", 0, 0, 200, 100});
            QImage image(16, 16, QImage::Format_RGB32);
            image.fill(Qt::blue);
            m.AddIcon(kIcon, QIcon(QPixmap::fromImage(image)));
        });
        server = std::make_unique<ResourceModuleRegistration>("Halvex", [](CResourceModule& m) {
            m.AddString(kShared, "server");
            m.AddString(kEngineOnly, "server");
            m.AddString(kServerOnly, "server");
        });
        program = std::make_unique<ResourceModuleRegistration>(
            "Tovrin", [](CResourceModule& m) { m.AddString(kShared, "program"); });
        AfxSetResourceModule(&program->Module());
    }
    void TearDown() override {
        AfxSetResourceModule(nullptr);
        server.reset();
        engine.reset();
        program.reset();
    }
    std::unique_ptr<ResourceModuleRegistration> engine, server, program;
};

TEST_F(ChainTest, TheProgramsModuleComesFirstThenTheOthersAsTheyJoined) {
    struct Case {
        UINT id;
        const char* text;
    } cases[] = {{kShared, "program"}, {kEngineOnly, "engine"}, {kServerOnly, "server"}, {49999, ""}};
    for (const auto& c : cases) {
        CString text;
        EXPECT_EQ(text.LoadString(c.id), *c.text ? TRUE : FALSE) << c.id;
        EXPECT_EQ(text, c.text) << c.id;
    }
    EXPECT_EQ(AfxFindStringModule(kEngineOnly), &engine->Module());
    const auto order = AfxResourceSearchOrder();
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order[0], &program->Module());
}

TEST_F(ChainTest, ALibrarysResourcesGoWithIt) {
    ASSERT_NE(AfxFindDialogTemplate(1634), nullptr);
    ASSERT_NE(AfxLoadIcon(kIcon), nullptr);
    EXPECT_EQ(AfxFindIconModule(kIcon), &engine->Module());
    engine.reset();
    EXPECT_EQ(AfxFindDialogTemplate(1634), nullptr);
    EXPECT_EQ(AfxLoadIcon(kIcon), nullptr);
    EXPECT_EQ(AfxLoadString(kEngineOnly), "server");
    // Without a current module the chain's order alone decides.
    AfxSetResourceModule(nullptr);
    EXPECT_EQ(AfxLoadString(kShared), "server");
}

TEST_F(ChainTest, AnIconFromTheChainDrawsItsImage) {
    HICON icon = AfxLoadIcon(kIcon);
    ASSERT_NE(icon, nullptr);
    const QImage image = IconFromHandle(icon)->pixmap(16, 16).toImage();
    EXPECT_EQ(image.pixelColor(8, 8), QColor(Qt::blue));
}

QImage Square(const QColor& colour) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Parts of a program that share one module name themselves while they add pictures: two
// different pictures under one id are found, within a module or along the chain, and the same
// picture added twice (as an image or as an icon of its pixels) is not.
TEST(PictureClashTest, DifferentPicturesUnderOneIdAreFoundTheSamePictureTwiceIsNot) {
    CResourceModule program("Tovrin");
    AfxAddResourceModule(&program);
    program.SetRegistrant("scopes");
    program.AddIcon(41001, Square(Qt::red));
    program.AddIcon(41002, Square(Qt::green));
    program.AddBitmap(41003, Square(Qt::blue));
    program.SetRegistrant("web_database");
    program.AddIcon(41001, Square(Qt::magenta));
    program.AddIcon(41002, QIcon(QPixmap::fromImage(Square(Qt::green))));
    program.AddBitmap(41003, Square(Qt::blue));
    program.SetRegistrant({});
    program.AddIcon(41004, Square(Qt::white));
    ResourceModuleRegistration engine("Engine",
                                      [](CResourceModule& m) { m.AddIcon(41004, Square(Qt::black)); });

    std::vector<std::string> found;
    for (const PictureClash& clash : AfxPictureClashes()) {
        if (clash.id < 41001 || clash.id > 41004) continue;
        std::string line = std::string(clash.kind) + " " + std::to_string(clash.id) + ":";
        for (const std::string& name : clash.registrants)
            line += " " + name;
        found.push_back(line);
    }
    EXPECT_EQ(found,
              (std::vector<std::string>{"icon 41001: scopes web_database", "icon 41004: Tovrin Engine"}));
    AfxRemoveResourceModule(&program);
}

TEST(MenuResourceTest, AMenuIsBuiltFromItsResourceWithChecksGreyingAndSeparators) {
    ResourceModuleRegistration module("menus", [](CResourceModule& m) {
        m.AddMenu(27000,
                  MenuResource{{menu::Popup("&File", {menu::Item("&Open Any File...\tCtrl+O", ID_FILE_OPEN),
                                                      menu::Separator(),
                                                      menu::Popup("&Recent", {menu::Item("One", 27401)}),
                                                      menu::Item("E&xit", ID_APP_EXIT, MF_GRAYED)}),
                                menu::Popup("&View", {menu::Item("&Compact View", 29936, MF_CHECKED)})}});
    });
    CMenu bar;
    ASSERT_TRUE(bar.LoadMenu(27000));
    EXPECT_FALSE(CMenu().LoadMenu(27999));
    EXPECT_EQ(bar.GetMenuItemCount(), 2u);
    CMenu* file = bar.GetSubMenu(0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetMenuItemCount(), 4u);
    EXPECT_EQ(file->GetMenuItemID(0), ID_FILE_OPEN);
    EXPECT_EQ(file->GetMenuItemID(1), 0u);
    EXPECT_EQ(file->GetMenuItemID(2), UINT(-1));
    EXPECT_EQ(file->GetSubMenu(2)->GetMenuItemID(0), 27401u);
    EXPECT_EQ(bar.GetMenuState(ID_APP_EXIT, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
    EXPECT_EQ(bar.CheckMenuItem(29936, MF_UNCHECKED), MF_CHECKED);
    EXPECT_EQ(bar.GetMenuState(29936, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(bar.EnableMenuItem(ID_APP_EXIT, MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(bar.CheckMenuItem(12345, MF_CHECKED), UINT(-1));
    CString text;
    bar.GetMenuString(ID_FILE_OPEN, text, MF_BYCOMMAND);
    EXPECT_EQ(text, "&Open Any File...\tCtrl+O");
    ASSERT_TRUE(file->AppendMenu(MF_STRING, 27500, "&Added"));
    EXPECT_EQ(CMenu::CommandOf(bar.FindCommand(27500)), 27500u);
}

// A context menu opens with its left edge at the point, or its right edge or middle there as
// the flags ask, and its top at the point.
TEST(MenuResourceTest, APopupLinesUpWithThePointAsItsFlagsAsk) {
    CMenu popup;
    ASSERT_TRUE(popup.CreatePopupMenu());
    ASSERT_TRUE(popup.AppendMenu(MF_STRING, 27500, "A rather long item text"));
    const int width = popup.GetQMenu()->sizeHint().width();
    struct Case {
        UINT flags;
        int left;
    };
    for (const Case& c : {Case{TPM_LEFTALIGN, 400}, Case{TPM_RIGHTALIGN | TPM_RIGHTBUTTON, 400 - width},
                          Case{TPM_CENTERALIGN, 400 - width / 2}}) {
        SCOPED_TRACE(c.flags);
        QPoint shown(-1, -1);
        QTimer::singleShot(0, [&] {
            if (QWidget* open = QApplication::activePopupWidget()) {
                shown = open->pos();
                open->close();
            }
        });
        popup.TrackPopupMenu(c.flags | TPM_RETURNCMD, 400, 300, nullptr);
        EXPECT_EQ(shown, QPoint(c.left, 300));
    }
}

TEST(DocStringTest, ATemplatesStringResourceNamesItsDocumentAndFileKind) {
    // The framework knows no program's ids: any id serves, this one the radio window's.
    constexpr UINT kRadioControlTemplate = 27297;
    ResourceModuleRegistration module("templates", [](CResourceModule& m) {
        m.AddString(kRadioControlTemplate,
                    "Radio Control\nRadio\nRadio\nRadio Files (*.qws)\n.qws\nVeltrim.Radio\nRadio");
    });
    CMultiDocTemplate docTemplate(kRadioControlTemplate, RUNTIME_CLASS(CDocument), RUNTIME_CLASS(CFrameWnd),
                                  RUNTIME_CLASS(CWnd));
    CString text;
    EXPECT_TRUE(docTemplate.GetDocString(text, CDocTemplate::docName));
    EXPECT_EQ(text, "Radio");
    EXPECT_TRUE(docTemplate.GetDocString(text, CDocTemplate::filterExt));
    EXPECT_EQ(text, ".qws");
    CDocument* match = nullptr;
    EXPECT_EQ(docTemplate.MatchDocType("/home/op/Scanner.QWS", match), CDocTemplate::yesAttemptNative);
    EXPECT_EQ(docTemplate.MatchDocType("/home/op/notes.txt", match), CDocTemplate::maybeAttemptForeign);
}

} // namespace
