// The global device grid: rows filled from the dialog's records, cell notifications and edits
// turned into record changes, the lists of each connection kind, the remote network settings
// and the location clean-up, on a copy of the sample configuration.
#include "dialogs_test_support.h"

#include "engine/audio_select.h"
#include "engine/config/dialogs/dialog_ids.h"
#include "engine/device_config.h"
#include "engine/global_radio_config.h"
#include "engine/scan_records.h"
#include "mfc/controls.h"
#include "mfc/ip_address_ctrl.h"

#include "dravik/sub_string.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableView>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using Grid = CGlobalRadioGrid;
using config_dialogs::IDC_REMOTE_PORT;

// A record's text field, which may fill it without a terminator.
std::string FieldText(const char* field, size_t size) {
    return std::string(field, strnlen(field, size));
}

// Each test opens the dialog on a fresh copy of the sample file and calls the grid's notification
// functions directly, as a cell would. The results are read both from the cells and from the
// records behind them.
class GlobalRadioGridTest : public DialogsTest {
protected:
    GlobalRadioGridTest() {
        WriteFile(SampleConfigurationText());
        // 7 is binary 111, so COM1 to COM3 are offered whatever ports the machine has.
        WritePrivateProfileStringA("Orvane", "PortMask", "7", File());
    }

    // Opens the dialog on the file, runs `act` on it, then cancels unless `act` ended it.
    INT_PTR Open(const std::function<void(CGlobalRadioConfig&)>& act) {
        // Kept in the fixture so that the dialog outlives this call; a later Open replaces it and
        // reads the file again.
        dialog_ = std::make_unique<CGlobalRadioConfig>(File());
        return RunActing(*dialog_, act);
    }

    // Fails the test when the cell cannot be read, but still returns a default cell, so the caller
    // goes on.
    static CUGCell Cell(CGlobalRadioConfig& dialog, int col, long row) {
        CUGCell cell;
        EXPECT_EQ(dialog.m_grid.GetCell(col, row, &cell), UG_SUCCESS);
        return cell;
    }
    static CString Text(CGlobalRadioConfig& dialog, int col, long row) {
        return dialog.m_grid.QuickGetText(col, row);
    }
    // A drop-list choice, as the cell sends it.
    static int Choose(CGlobalRadioConfig& dialog, int col, long row, const char* text) {
        // The grid receives the address of this string, which is enough because the notification
        // is handled before the call returns.
        CString chosen = text;
        return dialog.m_grid.OnCellTypeNotify(GRID_CELL_DROPLIST, col, row, GRID_NOTIFY_DROPLIST_SELECT,
                                              LONG_PTR(&chosen));
    }
    // The text is taken by reference because the grid may rewrite it, as it does when it cleans up
    // a name. The return value tells whether the entry was accepted.
    static int Edit(CGlobalRadioConfig& dialog, int col, long row, CString& text) {
        return dialog.m_grid.OnEditFinish(col, row, nullptr, text, FALSE);
    }

    std::unique_ptr<CGlobalRadioConfig> dialog_;
};

TEST_F(GlobalRadioGridTest, TheSampleReceiversFillOneRowEachAndTheRestIsBlank) {
    Open([&](CGlobalRadioConfig& shown) {
        // One line for each receiver in column order. The audio text is left blank here because it
        // is skipped in the comparison.
        const char* expected[2][Grid::kColumns] = {
            {"", "SIMVHF", ">>>", "0", "SIMVHF-1", "Local", "Local", "", "", "None",
             "Simulated VHF/UHF receiver for testing and demonstration"},
            {"", "SIMHF", ">>>", "0", "SIMHF-2", "Local", "Local", "", "", "None",
             "Simulated HF receiver for testing and demonstration"},
        };
        for (long row = 0; row < 2; ++row)
            for (int col = 0; col < Grid::kColumns; ++col) {
                if (col == Grid::kAudio) continue; // the sound cards of the machine
                EXPECT_EQ(Text(shown, col, row), CString(expected[row][col])) << row << "/" << col;
                // Each filled cell carries the address of its record. This ties a notification on
                // a cell to the device it has to change, so the records must stay where they are
                // while the grid shows them.
                EXPECT_EQ(Cell(shown, col, row).GetParam(), LONG_PTR(&shown.m_radios[row])) << col;
            }
        // The row heading counts from 1, so row 1 shows "2".
        EXPECT_EQ(Text(shown, -1, 1), "2");
        EXPECT_EQ(Cell(shown, Grid::kSetup, 0).GetCellType(), GRID_CELL_BUTTON);
        EXPECT_EQ(Cell(shown, Grid::kAuto, 0).GetCellType(), GRID_CELL_CHECKBOX);
        // The three entries come from the port mask of 7 that the fixture wrote.
        EXPECT_EQ(Cell(shown, Grid::kPort, 0).GetLabelText(), CString("COM1\nCOM2\nCOM3\n"));
        // Every device has a row: the grid holds the three lists and the single devices.
        EXPECT_EQ(shown.m_grid.GetNumberRows(), CGlobalRadioConfig::kRows);
        // Blank rows carry 0 in place of a record address, which marks them as having no device to
        // change.
        for (int col = -1; col < Grid::kColumns; ++col)
            EXPECT_EQ(Cell(shown, col < 0 ? 0 : col, 2).GetParam(), 0) << col;
        EXPECT_EQ(Text(shown, Grid::kId, 2), "");

        CString hint;
        EXPECT_TRUE(shown.m_grid.OnHint(Grid::kPort, 0, UG_GRID, &hint));
        EXPECT_EQ(hint, "Select COM or Remote Host Port");
        EXPECT_TRUE(shown.m_grid.OnHint(-1, 4, UG_TOPHEADING, &hint));
        EXPECT_EQ(hint, "Click to Select Row");
        Photograph(shown, "global_radio_config");
    });
}

TEST_F(GlobalRadioGridTest, ABlankRowIgnoresNotificationsAndEdits) {
    Open([&](CGlobalRadioConfig& shown) {
        // A copy of the first record, to be compared afterwards.
        const device before = shown.m_radios[0];
        for (int col = 0; col < Grid::kColumns; ++col) {
            // Notifications on a blank row are accepted without effect, so TRUE here does not mean
            // that something was changed.
            EXPECT_TRUE(Choose(shown, col, 5, "Network"));
            EXPECT_TRUE(shown.m_grid.OnCellTypeNotify(GRID_CELL_BUTTON, col, 5, GRID_NOTIFY_BUTTON_CLICK, 0));
            CString text = "0";
            EXPECT_TRUE(Edit(shown, col, 5, text));
        }
        // Compared as bytes, so that a change in a field the test does not name would show as
        // well.
        EXPECT_EQ(std::memcmp(&before, &shown.m_radios[0], sizeof before), 0);
        EXPECT_TRUE(recorder_.MessageBeeps().empty());
    });
}

TEST_F(GlobalRadioGridTest, NetViaRemoteAgentGivesABrowseHostAndTheAgentPortsAndRetags) {
    Open([&](CGlobalRadioConfig& shown) {
        EXPECT_TRUE(Choose(shown, Grid::kConnection, 1, "Net via Remote Agent"));
        // The chosen text is turned into the number the record stores; 6 is the kind that goes
        // through the remote agent.
        EXPECT_EQ(ByValue(shown.m_radios[1].ConnectType), 6);
        EXPECT_EQ(Cell(shown, Grid::kHost, 1).GetCellType(), GRID_CELL_BROWSE);
        CUGCell port = Cell(shown, Grid::kPort, 1);
        EXPECT_EQ(port.GetCellType(), GRID_CELL_DROPLIST);
        EXPECT_EQ(port.GetCellTypeEx(), GRID_EXT_DROPLIST_EDITABLE);
        // The list has 32 ports running from 10001, so the entry at position 31 is 10032. The cell
        // can also be typed into, which the plain COM port list does not allow.
        EXPECT_EQ(SubStringCount(port.GetLabelText()), 32);
        EXPECT_EQ(SubString(port.GetLabelText(), 0), "10001");
        EXPECT_EQ(SubString(port.GetLabelText(), 31), "10032");
        // The dialog re-tags on the posted notice: networked radios are numbered first.
        EXPECT_TRUE(RunUntil([&] { return Text(shown, Grid::kId, 1) == "@SIMHF-1"; }, 2000));
        // The local receiver loses number 1 to the networked one although it stands in the first
        // row.
        EXPECT_EQ(Text(shown, Grid::kId, 0), "SIMVHF-2");

        // A text that names no kind is Local.
        EXPECT_TRUE(Choose(shown, Grid::kConnection, 1, "Carrier pigeon"));
        EXPECT_EQ(ByValue(shown.m_radios[1].ConnectType), 0);
        EXPECT_EQ(Text(shown, Grid::kHost, 1), "Local");
    });
}

TEST_F(GlobalRadioGridTest, PortChoicesStoreTheNameAndItsNumber) {
    Open([&](CGlobalRadioConfig& shown) {
        device& radio = shown.m_radios[0];
        // A value that must disappear: choosing a COM port sets the number to 0, and a leftover 77
        // would show.
        radio.IPPort = 77;
        EXPECT_TRUE(Choose(shown, Grid::kPort, 0, "COM3"));
        EXPECT_EQ(FieldText(radio.PortName, sizeof radio.PortName), "COM3");
        EXPECT_EQ(ByValue(radio.IPPort), 0);
        EXPECT_EQ(Text(shown, Grid::kPort, 0), "COM3");

        EXPECT_TRUE(Choose(shown, Grid::kConnection, 0, "IEEE-488"));
        CUGCell port = Cell(shown, Grid::kPort, 0);
        // The list has 29 entries and leaves out 21. The line breaks on both sides of the search
        // text make it match a whole entry.
        EXPECT_EQ(SubStringCount(port.GetLabelText()), 29);
        EXPECT_EQ(CString(port.GetLabelText()).find("\n21\n"), CString::npos);
        EXPECT_TRUE(Choose(shown, Grid::kPort, 0, "5"));
        EXPECT_EQ(FieldText(radio.PortName, sizeof radio.PortName), "5");
        // A name that is itself a number is stored three ways: as text, in IPPort and in Port.
        EXPECT_EQ(ByValue(radio.IPPort), 5);
        EXPECT_EQ(ByValue(radio.Port), 5);
    });
}

TEST_F(GlobalRadioGridTest, TypedHostsAndPorts) {
    Open([&](CGlobalRadioConfig& shown) {
        device& radio = shown.m_radios[0];
        EXPECT_TRUE(Choose(shown, Grid::kConnection, 0, "Network"));
        CString host = "receiver.example.net";
        EXPECT_TRUE(Edit(shown, Grid::kHost, 0, host));
        EXPECT_EQ(FieldText(radio.host_name, sizeof radio.host_name), "receiver.example.net");
        // Typing a host also fills in port 3101, without the port cell being touched.
        EXPECT_EQ(ByValue(radio.IPPort), 3101);
        EXPECT_EQ(Text(shown, Grid::kPort, 0), "3101");

        // Ports are kept in 16 bits: 70000 - 65536 = 4464 is stored, while 65536 wraps to 0 and is
        // refused like a typed 0. Text without leading digits counts as 0 too, and "8000x" is read
        // up to the letter.
        struct Case {
            const char* typed;
            int stored; // -1: refused with a beep
        } cases[] = {{"70000", 4464}, {"65536", -1}, {"0", -1}, {"abc", -1}, {"", -1}, {"8000x", 8000}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            recorder_.Clear();
            // Set again before each entry, so that a refused one can be seen to leave the record
            // alone.
            radio.IPPort = 1234;
            CString text = c.typed;
            // FALSE refuses the entry, and the beep goes with it; an accepted entry is silent.
            EXPECT_EQ(Edit(shown, Grid::kPort, 0, text), c.stored < 0 ? FALSE : TRUE);
            EXPECT_EQ(ByValue(radio.IPPort), c.stored < 0 ? 1234 : c.stored);
            EXPECT_EQ(recorder_.MessageBeeps().size(), c.stored < 0 ? 1u : 0u);
        }
    });
}

TEST_F(GlobalRadioGridTest, NamesAreCleanedUpIntoTheLocation) {
    // Letters become capitals, a space becomes an underscore, "#" becomes a hyphen and a run of
    // the same separator shrinks to one. Hyphens survive here, unlike in a tag, where they turn
    // into underscores.
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {{"north site-2", "NORTH_SITE-2"}, {"a  b", "A_B"}, {"x--y", "X-Y"}, {"#1", "-1"}};
    Open([&](CGlobalRadioConfig& shown) {
        device& radio = shown.m_radios[0];
        for (const auto& c : cases) {
            CString text = c.typed;
            EXPECT_TRUE(Edit(shown, Grid::kName, 0, text));
            // The text passed in is changed as well, so the cell shows what the record stores.
            EXPECT_EQ(text, c.stored);
            EXPECT_EQ(FieldText(radio.Location, sizeof radio.Location), c.stored);
        }
        // The record keeps 61 characters and a terminator.
        CString text = std::string(80, 'Q');
        EXPECT_TRUE(Edit(shown, Grid::kName, 0, text));
        // The 80 typed characters are cut to 61, so that index 61 can hold the terminator.
        EXPECT_EQ(FieldText(radio.Location, sizeof radio.Location), std::string(61, 'Q'));
        EXPECT_EQ(radio.Location[61], '\0');
    });
    // The same cases once more through the static function alone, which works without a dialog.
    for (const auto& c : cases) {
        CString text = c.typed;
        CGlobalRadioGrid::LocationCleanup(text);
        EXPECT_EQ(text, c.stored);
    }
}

TEST_F(GlobalRadioGridTest, AutoStartAndAffiliation) {
    Open([&](CGlobalRadioConfig& shown) {
        EXPECT_TRUE(
            shown.m_grid.OnCellTypeNotify(GRID_CELL_CHECKBOX, Grid::kAuto, 0, GRID_NOTIFY_CHECK_CHANGED, 1));
        // Auto start is the bit 0x10 of Flags; the box sets it with 1 and clears it with 0.
        EXPECT_EQ(ByValue(shown.m_radios[0].Flags) & 0x10u, 0x10u);
        EXPECT_EQ(CString(Cell(shown, Grid::kAuto, 0).GetLabelText()), "On");
        EXPECT_TRUE(
            shown.m_grid.OnCellTypeNotify(GRID_CELL_CHECKBOX, Grid::kAuto, 0, GRID_NOTIFY_CHECK_CHANGED, 0));
        EXPECT_EQ(ByValue(shown.m_radios[0].Flags) & 0x10u, 0u);
        // External tuning off: a radio has no affiliation.
        EXPECT_EQ(Text(shown, Grid::kAffil, 0), "None");
        EXPECT_TRUE(Cell(shown, Grid::kAffil, 0).GetReadOnly());
    });
    // The setting is changed between two openings, so that the second dialog fills its rows with
    // external tuning on.
    CScanApp::GetScanApp()->WriteProfileInt("Workgroup", "ExternalTuneEnable", 1);
    Open([&](CGlobalRadioConfig& shown) {
        EXPECT_EQ(Cell(shown, Grid::kAffil, 0).GetCellType(), GRID_CELL_DROPLIST);
        EXPECT_TRUE(Choose(shown, Grid::kAffil, 0, "TCI#3"));
        // The number after "TCI#" is stored as the priority.
        EXPECT_EQ(ByValue(shown.m_radios[0].ExternalTunePriority), 3);
        EXPECT_EQ(Text(shown, Grid::kAffil, 0), "TCI#3");
        Press(shown, IDOK);
    });
    // The section is named after the receiver's tag.
    EXPECT_EQ(Key("SIMVHF-1", "ExternalTunePriority"), "3");
    EXPECT_EQ(Key("Orvane", "ExternalTuneTargets"), "1");
    // This setting lives in the application's profile and not in the dialog's file, so it would
    // otherwise stay on for later tests.
    CScanApp::GetScanApp()->WriteProfileInt("Workgroup", "ExternalTuneEnable", 0);
}

TEST_F(GlobalRadioGridTest, TheHostBrowseButtonEditsTheRemoteAddressAndPort) {
    Open([&](CGlobalRadioConfig& shown) {
        device& radio = shown.m_radios[0];
        EXPECT_TRUE(Choose(shown, Grid::kConnection, 0, "Net via Remote Agent"));
        // The address is copied as four bytes in the order they are read, so the test does not
        // depend on the byte order of the machine.
        const BYTE address[4] = {192, 168, 7, 9};
        std::memcpy(&radio.RemoteAddr, address, 4);
        // 0x12345 cut to 16 bits is 0x2345, which is 9029, the port expected in the dialog.
        radio.RemotePort = 0x12345; // only the low 16 bits are shown
        // Cancel comes first. The second round again expects port 9029 and a last address part of
        // 9, which proves that the cancelled edits were dropped.
        for (int answer : {IDCANCEL, IDOK}) {
            WhenShown<CRemoteIPSettings>([&](CRemoteIPSettings& remote) {
                CString port;
                remote.GetDlgItemText(IDC_REMOTE_PORT, port);
                EXPECT_EQ(port, "9029");
                QLineEdit* last = remote.m_addressCtrl.Field(3);
                ASSERT_NE(last, nullptr);
                EXPECT_EQ(last->text().toStdString(), "9");
                // The field is emptied and the digit sent as a key event, so that the control's
                // own key handling takes part and not just its text.
                last->setText("");
                QKeyEvent key(QEvent::KeyPress, Qt::Key_4, Qt::NoModifier, "4");
                QApplication::sendEvent(last, &key);
                TypeAndLeave(remote, IDC_REMOTE_PORT, "70001");
                Press(remote, answer);
            });
            EXPECT_TRUE(
                shown.m_grid.OnCellTypeNotify(GRID_CELL_BROWSE, Grid::kHost, 0, GRID_NOTIFY_BROWSE, 0));
        }
        const BYTE expected[4] = {192, 168, 7, 4};
        EXPECT_EQ(std::memcmp(&radio.RemoteAddr, expected, 4), 0);
        // The typed 70001 is cut to 16 bits: 70001 - 65536 = 4465.
        EXPECT_EQ(ByValue(radio.RemotePort), 4465u);
    });
}

TEST_F(GlobalRadioGridTest, SetupAndAudioEditACopyTakenBackOnOkOnly) {
    Open([&](CGlobalRadioConfig& shown) {
        device& radio = shown.m_radios[0];
        WhenShown<CDeviceConfig>([&](CDeviceConfig& settings) {
            EXPECT_EQ(FieldText(settings.m_device.radio_name, 20), "SIMVHF-1");
            // Changes the dialog's copy of the record, which Cancel must discard.
            settings.m_device.Baud = 4800;
            Press(settings, IDCANCEL);
        });
        shown.m_grid.OnCellTypeNotify(GRID_CELL_BUTTON, Grid::kSetup, 0, GRID_NOTIFY_BUTTON_CLICK, 0);
        EXPECT_NE(ByValue(radio.Baud), 4800);

        // A known starting value, which both rounds below expect to find when the audio dialog
        // opens.
        radio.AudioInput = -1;
        for (int answer : {IDCANCEL, IDOK}) {
            WhenShown<CAudioSelect>([&](CAudioSelect& audio) {
                EXPECT_EQ(audio.m_title, "Audio Settings for SIMVHF-1");
                EXPECT_EQ(audio.m_audioInput, -1);
                audio.m_audioInput = -5;
                // The dialog's fields are set directly and the dialog is ended by code, so the
                // result does not depend on the sound cards of the machine.
                audio.m_audioOutput = -4;
                audio.m_audioMonitor = -1;
                audio.m_dspRole = 2;
                audio.EndDialog(answer);
            });
            shown.m_grid.OnCellTypeNotify(GRID_CELL_BROWSE, Grid::kAudio, 0, GRID_NOTIFY_BROWSE, 0);
            if (answer == IDCANCEL) {
                EXPECT_EQ(ByValue(radio.AudioInput), -1);
            }
        }
        // These values arrive in the second round, the one ended with OK.
        EXPECT_EQ(ByValue(radio.AudioInput), -5);
        EXPECT_EQ(ByValue(radio.AudioMonitor), -1);
        EXPECT_EQ(ByValue(radio.AudioDSPRole), 2);
        // A radio behind an audio switcher shows its channel.
        radio.SwitchInput = 3;
        // Writing to the record does not redraw the grid. A change of the auto start box is used
        // here because handling it fills the row again.
        shown.m_grid.OnCellTypeNotify(GRID_CELL_CHECKBOX, Grid::kAuto, 0, GRID_NOTIFY_CHECK_CHANGED, 0);
        EXPECT_EQ(Text(shown, Grid::kAudio, 0), "Switcher Channel 3");
    });
}

// A left click on the cell, at `fromRight` pixels from its right edge (0: the middle).
void Click(CGlobalRadioConfig& dialog, int col, long row, int fromRight = 0) {
    QTableView* view = dialog.m_grid.GetTableView();
    // The position comes from the table view, so the cell must be scrolled into sight before it is
    // clicked.
    const QRect rect = view->visualRect(view->model()->index(int(row), col));
    const QPoint at = fromRight ? QPoint(rect.right() - fromRight, rect.center().y()) : rect.center();
    // A click is a press and a release. Both go to the viewport, where a table view receives its
    // mouse events, and the release reports no button as still held.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &event);
    }
}

TEST_F(GlobalRadioGridTest, TheActiveCellsAnswerTheMouse) {
    Open([&](CGlobalRadioConfig& shown) {
        // The audio column may lie beyond the visible part, so it is brought into view first.
        shown.m_grid.GetTableView()->scrollTo(shown.m_grid.GetTableView()->model()->index(0, Grid::kAudio));
        bool settings = false, audio = false;
        WhenShown<CDeviceConfig>([&](CDeviceConfig& dialog) {
            settings = true;
            Press(dialog, IDCANCEL);
        });
        Click(shown, Grid::kSetup, 0);
        EXPECT_TRUE(settings);
        WhenShown<CAudioSelect>([&](CAudioSelect& dialog) {
            audio = true;
            dialog.EndDialog(IDCANCEL);
        });
        // 4 pixels from the right edge hits the browse button; the middle of the cell would hit
        // its text.
        Click(shown, Grid::kAudio, 0, 4);
        EXPECT_TRUE(audio);
        // The COM port list of a local radio opens; its text cannot be typed over.
        Click(shown, Grid::kPort, 0);
        EXPECT_TRUE(shown.m_grid.IsEditing());
        // The open port list is closed before the next cell is tried, so that the last check
        // cannot see the old editor.
        shown.m_grid.EndEdit(true);
        shown.m_grid.GotoCell(Grid::kAudio, 0);
        // The audio cell has a button but no editor, so starting an edit there must leave the grid
        // not editing.
        shown.m_grid.StartEdit();
        EXPECT_FALSE(shown.m_grid.IsEditing());
    });
}

TEST_F(GlobalRadioGridTest, ARowNumberSelectsTheWholeRowAndRowsDoNotMove) {
    Open([&](CGlobalRadioConfig& shown) {
        // A click in column -1, the row heading, must select the row across its full width.
        shown.m_grid.OnSH_LClicked(-1, 1, 1, nullptr, nullptr, FALSE);
        for (int col = 0; col < Grid::kColumns; ++col)
            EXPECT_TRUE(shown.m_grid.IsSelected(col, 1)) << col;
        EXPECT_FALSE(shown.m_grid.IsSelected(1, 0));
        // FALSE refuses the drop position, so a row cannot be dragged away from the order of the
        // records.
        EXPECT_FALSE(shown.m_grid.OnSH_DragOver(1, 0));
    });
}

} // namespace
