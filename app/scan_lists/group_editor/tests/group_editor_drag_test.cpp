// Objects dragged from another window's object tree onto the group tree, as the operator drags
// them with the mouse: a site becomes the bank it is dropped on, a system on empty space a new
// bank, and the source tree keeps what it had.
#include "group_editor_fixture.h"

#include "profile_editor/tests/object_tree_fixture.h"

#include "dravik/profile_objects.h"
#include "win/dialogs.h"

#include <gtest/gtest.h>

class GroupDragTest : public GroupEditorTest {
protected:
    void SetUp() override {
        GroupEditorTest::SetUp();
        WriteGroup();
        ASSERT_NE(Open(), nullptr);
        main->ShowWindow(SW_SHOW);
        frame->ShowWindow(SW_SHOW);
        source = std::make_unique<TreeHost>(RUNTIME_CLASS(TestObjectTree), CRect(1050, 0, 1350, 400));
        from = static_cast<TestObjectTree*>(source->View());
        county = AddNamed<System>(from->root.get(), "County");
        north = AddNamed<Site>(county, "North");
        AddNamed<Freq>(north, "Dispatch")->m_frequency = 155550000;
        AddNamed<Freq>(north, "Tac")->m_frequency = 155610000;
        from->OnInitialUpdate();
        TreeWidgetOf(from)->expandAll();
        ProcessPendingEvents();
    }
    void TearDown() override {
        source.reset();
        GroupEditorTest::TearDown();
    }
    std::unique_ptr<TreeHost> source;
    TestObjectTree* from = nullptr;
    System* county = nullptr;
    Site* north = nullptr;
};

TEST_F(GroupDragTest, ASiteDroppedOnABankFillsItAndTheSourceKeepsIt) {
    DialogRecorder recorder;
    DragObject(from, north, {ScreenPointOf(Tree(), BankAt(1))});
    EXPECT_EQ(BankAt(1)->m_name, "North");
    EXPECT_EQ(Names(BankAt(1)->Channels()), (std::vector<std::string>{"Dispatch", "Tac"}));
    EXPECT_TRUE(frame->m_document->IsModified());
    EXPECT_TRUE(recorder.MessageBeeps().empty());
    EXPECT_EQ(Names(north->List()), (std::vector<std::string>{"Dispatch", "Tac"}));
    EXPECT_EQ(north->GetFirstFreq()->m_info, "");
}

TEST_F(GroupDragTest, ASystemOnEmptySpaceBecomesANewBank) {
    const size_t banks = TheGroup()->Banks().size();
    QWidget* viewport = TreeWidgetOf(Tree())->viewport();
    const QPoint empty = viewport->mapToGlobal(QPoint(40, viewport->height() - 10));
    DragObject(from, county, {CPoint(empty.x(), empty.y())});
    ASSERT_EQ(TheGroup()->Banks().size(), banks + 1);
    EXPECT_EQ(TheGroup()->Banks().back()->m_name, "County");
    EXPECT_EQ(Tree()->CaretObject(), TheGroup()->Banks().back());
}
