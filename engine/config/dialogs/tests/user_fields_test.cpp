// The user-defined fields: the ten rows of CUserFieldConfig and the editor of one field, on
// the configuration file's [Field1] to [Field10].
#include "dialogs_test_support.h"

#include "engine/scan_config.h"
#include "engine/user_field_config.h"
#include "engine/user_field_edit.h"

namespace {

// Drives the ten-row list and the editor of one field through their controls, then checks the
// configuration file they leave. Each test prepares the file and registers its steps with
// WhenShown before DoModal, which returns only once the dialog has closed. The editor's steps are
// registered inside the list's, ahead of the button press that opens the editor.
constexpr UINT kRow1 = 10097, kNumber = 10034, kWidth = 10027, kColumn = 10032, kTitle = 10025,
               kDescr = 10014, kDbase = 10046, kNormal = 10036, kUpper = 10029, kEnabled = 10043,
               kScan = 10045, kAssist = 10052;

class UserFieldsTest : public DialogsTest {
protected:
    static std::string Text(CWnd& dialog, UINT id) {
        CString text;
        dialog.GetDlgItemText(id, text);
        return std::string(text);
    }
    // The section's lines as the file holds them.
    std::string Section(int field) const {
        // The closing bracket in the searched header keeps [Field1] from matching [Field10].
        const std::string text = ReadFile();
        const std::string head = "[Field" + std::to_string(field) + "]\n";
        const std::size_t at = text.find(head);
        if (at == std::string::npos) return "<absent>";
        // The end found is the newline before the next header, and the extra 1 keeps that newline.
        // With "[Field1]", "A=1" and "[Field2]" on three lines, the header takes 9 characters and
        // the end is 12, so 4 characters come back: "A=1" and its newline.
        const std::size_t end = text.find("\n[", at + head.size());
        return text.substr(at + head.size(),
                           end == std::string::npos ? std::string::npos : end + 1 - at - head.size());
    }
};

TEST_F(UserFieldsTest, AFreshConfigurationShowsTheSixDefaultsAndEmptyWhiteBoxes) {
    scan_config_init(File());
    CUserFieldConfig dialog(File());
    WhenShown<CUserFieldConfig>([&](CUserFieldConfig& shown) {
        const char* const names[] = {"Call Sign", "Location", "Zone", "RST", "NOTES",
                                     "SERVICE",   "",         "",     "",    ""};
        // Row ids are consecutive, so row 10 is 10097 + 9 = 10106.
        for (int row = 0; row < 10; ++row)
            EXPECT_EQ(Text(shown, kRow1 + row), names[row]) << "row " << row + 1;
        Photograph(shown, "user_field_config");
        Press(shown, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

TEST_F(UserFieldsTest, EachButtonEditsItsOwnRowsFieldAndWritesTheKeysInOrder) {
    struct Case {
        UINT button;
        int field;
    };
    // The button ids have gaps: row 3 is 10110, not 10109. The cases take the first row, one past
    // a gap and the last.
    for (const Case c : {Case{10107, 1}, Case{10110, 3}, Case{10124, 10}}) {
        SCOPED_TRACE(c.field);
        WriteFile("[Field3]\nWidth=100\nColumn=13\nTitle=Zone\nDbase=xmit_count\nFormat=2\nScan=7\n");
        CUserFieldConfig dialog(File());
        WhenShown<CUserFieldConfig>([&](CUserFieldConfig& shown) {
            WhenShown<CUserFieldEdit>([&](CUserFieldEdit& editor) {
                EXPECT_EQ(Text(editor, kNumber), "Field " + std::to_string(c.field));
                if (c.field == 3) {
                    EXPECT_EQ(Text(editor, kDbase), "XMIT_COUNT") << "upper case as read";
                    EXPECT_EQ(editor.m_format, 2);
                    EXPECT_EQ(editor.m_scan, 1) << "any number but 0 is set";
                }
                editor.SetDlgItemText(kWidth, "120");
                editor.SetDlgItemText(kColumn, "4");
                editor.SetDlgItemText(kTitle, "Sign");
                editor.SetDlgItemText(kDescr, "Call sign heard");
                editor.SetDlgItemText(kDbase, "callsign");
                editor.CheckDlgButton(kUpper, BST_CHECKED);
                editor.CheckDlgButton(kAssist, BST_CHECKED);
                editor.CheckDlgButton(kScan, BST_UNCHECKED);
                Press(editor, IDOK);
            });
            Press(shown, c.button);
            // The new title shows while the list is still open, so the editor's OK has already
            // written it and the rows were read again.
            EXPECT_EQ(Text(shown, kRow1 + c.field - 1), "Sign");
            Press(shown, IDOK);
        });
        dialog.DoModal();
        // Format and Enabled are not touched in the editor: field 3 keeps its format 2, and an
        // absent field gets 0 for both.
        const std::string written =
            "Width=120\nColumn=4\nFormat=" + std::string(c.field == 3 ? "2" : "0") +
            "\nTitle=Sign\nDescr=Call sign heard\nDbase=CALLSIGN\nEnabled=0\nUpper=1\n"
            "Scan=0\nAssist=1\n";
        // A section that was absent receives its keys in writing order and can be compared whole.
        // Field3 already had keys in another order, so its values are looked up singly.
        if (c.field != 3) {
            EXPECT_EQ(Section(c.field), written);
            EXPECT_EQ(Key("Field3", "Title"), "Zone") << "the other fields are left alone";
        } else {
            EXPECT_EQ(Key("Field3", "Dbase"), "CALLSIGN");
            EXPECT_EQ(Key("Field3", "Format"), "2");
        }
    }
}

TEST_F(UserFieldsTest, AnAbsentFieldNeedsAWidthAndColumnInRangeBeforeOk) {
    struct Case {
        const char* width;
        const char* column;
        bool accepted;
    };
    // The accepted pairs are the limits themselves, width 10 to 500 and column 1 to 100. The
    // refused ones lie one step outside, except 0 / 0, which an absent field starts with, and x,
    // which is no number.
    const Case cases[] = {
        {"0", "0", false},    {"9", "5", false}, {"501", "5", false}, {"10", "0", false},
        {"10", "101", false}, {"x", "5", false}, {"10", "1", true},   {"500", "100", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.width) + " / " + c.column);
        // Garbled keys read as their defaults.
        WriteFile("[Field1]\nTitle=Call Sign\n[Field8]\nWidth=wide\nFormat=7\nUpper=\n");
        // The boxes are counted per case, so those of the previous case must go first.
        recorder_.Clear();
        CUserFieldConfig dialog(File());
        WhenShown<CUserFieldConfig>([&](CUserFieldConfig& shown) {
            WhenShown<CUserFieldEdit>([&](CUserFieldEdit& editor) {
                EXPECT_EQ(Text(editor, kWidth), "0");
                EXPECT_EQ(Text(editor, kColumn), "0");
                EXPECT_EQ(editor.IsDlgButtonChecked(kNormal), BST_CHECKED);
                for (UINT box : {kUpper, kEnabled, kScan, kAssist})
                    EXPECT_EQ(editor.IsDlgButtonChecked(box), BST_UNCHECKED) << box;
                editor.SetDlgItemText(kWidth, c.width);
                editor.SetDlgItemText(kColumn, c.column);
                Press(editor, IDOK);
                if (!c.accepted) {
                    EXPECT_NE(editor.GetWidget(), nullptr) << "still open";
                    EXPECT_EQ(recorder_.Boxes().size(), 1u) << "the framework's message";
                    // A refused OK leaves the editor's modal loop running; without this call
                    // DoModal would not return. IDCANCEL also makes the list skip its writes.
                    editor.EndDialog(IDCANCEL);
                }
            });
            Press(shown, 10120); // row 8
            Press(shown, IDOK);
        });
        dialog.DoModal();
        EXPECT_EQ(Key("Field8", "Width"), c.accepted ? c.width : "wide") << "refused: nothing written";
        EXPECT_EQ(Key("Field8", "Column"), c.accepted ? c.column : "<absent>");
        if (c.accepted) {
            EXPECT_EQ(Key("Field8", "Format"), "0");
        }
    }
}

TEST_F(UserFieldsTest, CancelLeavesTheFileByteForByte) {
    scan_config_init(File());
    // Taken after the defaults are in the file, so a write by either dialog would show as a
    // difference.
    const std::string before = ReadFile();
    CUserFieldConfig dialog(File());
    WhenShown<CUserFieldConfig>([&](CUserFieldConfig& shown) {
        WhenShown<CUserFieldEdit>([&](CUserFieldEdit& editor) {
            editor.SetDlgItemText(kTitle, "Changed");
            editor.SetDlgItemText(kDbase, "other");
            Press(editor, IDCANCEL);
        });
        Press(shown, 10108);
        EXPECT_EQ(Text(shown, kRow1 + 1), "Location");
        Press(shown, IDOK);
    });
    dialog.DoModal();
    EXPECT_EQ(ReadFile(), before);
}

} // namespace
