// The wizard's step machine: for each track and step, the page shown and what it shows; where
// Next, Back and Finish lead. Steps below 1000 are the opening pages; from 1000 on, the step
// divided by 100 names a branch and the rest counts its pages.
#include "mfc/precompiled.h"

#include "wizard/wizard.h"

#include "shell/MainFrm.h"
#include "shell/resource.h"
#include "shell/rig.h"

#include "dravik/scan_app.h"
#include "instruments/instrument_ctrl.h"
#include "mfc/refusal.h"
#include "win/dialogs.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

// Runs the wizard from tables: m_track picks the table, m_step the row, and ApplyStep copies that
// row into the page being activated. PageNext reads the page's boxes, raises the step, then lets
// the track's handler do the step's work, overrule the number and answer with a page. PageBack
// lowers the step and looks the result up in the back tables; PageFinish does the work of a
// branch's last step. A new step therefore needs a row, a way in through Next, a way out through
// Back and, if it offers Finish, a case in its track's Finish handler.
constexpr DWORD kNext = PSWIZB_NEXT;
constexpr DWORD kBackNext = PSWIZB_BACK | PSWIZB_NEXT;
constexpr DWORD kFinish = PSWIZB_FINISH;
// PSWIZB_FINISH puts Finish where Next would stand, so a row with this set ends its branch:
// PageFinish is called there instead of PageNext.
constexpr DWORD kBackFinish = PSWIZB_BACK | PSWIZB_FINISH;

// ---- Long texts ----
constexpr const char* T1 =
    "This wizard will help you get started. It is strongly recommended that you use this wizard to "
    "familiarize yourself with this product.\n\nAt each step press NEXT to proceed, or BACK to go back to "
    "the previous step.\n\nOf course, you can press CANCEL to exit the wizard at any time.";
constexpr const char* T2 =
    "The first step in scanning is to create a group file that will store frequency and talk group "
    "information that you will program into your scanner. In the next steps the wizard will create a new "
    "group file for you. Then you will enter frequencys and talk groups. Don't worry about getting "
    "everything perfect right now - just a few frequencies will work fine to start out with.\n\n";
// The restart promised here rests on FinishOnTaskTrack, which gives CreateAndOpenGroup page 4 and
// step 1010 as the place to resume.
constexpr const char* T3 =
    "The wizard is ready to create your new group file. Once the file is created, it will be displayed for "
    "you so you can enter frequencies and talk groups.\n\nIMPORTANT: Once you have added a few "
    "frequencies, close the group, this wizard will start up again to guide you through the rest of the "
    "process.";
// The leading space matters: Fill::AfterProduct puts the product name directly in front and adds
// no separator of its own. The other texts that begin with a space are used the same way.
constexpr const char* T4 =
    " is ready to transfer the your new group file to the radio.\n\nYou can choose to transfer all banks to "
    "the radio, or you can select which banks to transfer. It can take much longer to transfer selected "
    "banks, so it's recommended that you transfer all banks.\n\nNote: this operation may take several "
    "minutes or longer. \n\nWARNING: some or all of the radio memory will be erased. Please make sure that "
    "this is what you want to do. If not, press CANCEL. If you would like to save the contents of your "
    "radio to a group file, you can use this wizard to perform that function.\n\nPress NEXT to begin the "
    "transfer.";
constexpr const char* T5 =
    " includes the Web Grabber tool to assist you in capturing frequencies and talk group infomation from "
    "web pages that you browse on the Internet.\n\nThe Web Grabber is a web browser with some enhanced "
    "features. You use the Web Grabber much like you use any web browser. However, when you find a web "
    "page with interesting frequencies, you use the Web Grabber extraction feature to scan the current page "
    "and copy frequency and talk group information to a group file.\n\nNote: The Web Grabber isn't "
    "perfect; it doesn't really know whether numbers on a page are truly frequencies, or just "
    "numbers.\n\nSearch Tip: A good starting point is the Radio Reference web page.";
constexpr const char* T6 =
    "The Band Scope tool is used to search a frequency band for activity. Signal activity is displayed on "
    "a bar graph. The height of each bar indicates relative signal strength. The Band Scope is designed for "
    "speed, so it will not automatically stop on active signals. If you want to pause and listen to a "
    "signal, just click on the desired bar. Keep in mind that the Band Scope only looks at channels on the "
    "specified step size.";
constexpr const char* T7 =
    "The audio player is used to review previously recorded sound bites. Features are provided for sorting "
    "by frequency, channel name or time recorded. In addition, you can search for specific frequencies or "
    "names. The Audio Player operated independently from the recorder, so you can listen while new sound "
    "bites are being recorded.";
// Step 1701 does its transfer on Finish, where step 1010 does it on Next, so this repeats most of
// T4 with another closing sentence. A change to the shared paragraphs belongs in both.
constexpr const char* T8 =
    " is ready to transfer the selected group file to the radio.\n\nYou can choose to transfer all banks to "
    "the radio, or you can select which banks to transfer. It can take much longer to transfer selected "
    "banks, so it's recommended that you transfer all banks.\n\nNote: this operation may take several "
    "minutes or longer. \n\nWARNING: some or all of the radio memory will be erased. Please make sure that "
    "this is what you want to do. If not, press CANCEL. If you would like to save the contents of your "
    "radio to a group file, you can use this wizard to perform that function.\n\nPress FINISH to begin the "
    "transfer.";
constexpr const char* T9 =
    "The Spectrum Analyzer tool is used to examine the signal strength in a frequency range. The Spectrum "
    "Analyzer is useful in identifying unknown signals. Unlike the Band Scope, the Spectrum Analyzer "
    "adjusts the frequency steps so that a continuous graph of signal strength vs. frequency is displayed "
    "with no gaps. ";
constexpr const char* T10 =
    " is ready to transfer the radio memory to the selected group file.\n\nYou can choose to transfer all "
    "banks to the group, or you can select which banks to transfer.\n\nNote: this operation may take "
    "several minutes or longer. \n\nWARNING: the contents of this group file will be overwritten with data "
    "from the radio. Please make sure that this is what you want to do. If not, press CANCEL.\n\nPress "
    "FINISH to begin the transfer.";
// Body of step 100, the page that step 1010 leads to when DownloadGroup answers false. That row
// offers only Finish.
constexpr const char* T11 =
    "The operation you attempted could not be completed because the organization of the group file did not "
    "match the selected radio. This usually happens when you have several different types of radios in "
    "use, or if you are using a group file from another program or person.\n\nExplanation: Each radio has "
    "a specific memory layout, i.e., a certain number of banks, channels, talk groups, etc. When "
    "transferring data between a radio and a group file, the group file must have the same memory layout "
    "as the radio, otherwise data would be lost.\n\nTo remedy this situation, first make a backup copy of "
    "the group file. Then open the group file and select RADIO...CHANGE TYPE from the application main "
    "menu.";
// The two %s are filled by position, product name first and profile name second. ApplyStep also
// recognises this text by its address, so the row must refer to T12 itself and not to a copy of
// the words.
constexpr const char* T12 =
    "%s needs to set up a scan list for the %s radio.\n\nIf this is not the first time you have used this "
    "radio for scanning, the existing scan list may be empty or damaged.\n\nThe scan list wizard will help "
    "you set up a new scan list for this radio.";
constexpr const char* T13 =
    " uses scan lists to manage the real-time scanning process. By using scan lists, performance is "
    "enhanced and advanced recording and logging features are possible.\n\nGroup files are used as scan "
    "lists. Once you specify a group file as the scan list for a particular radio, that group file is used "
    "automatically each time you start scanning. You can change the name of the group file used as the "
    "scan list, but care should be taken to insure that the correct file is always used.\n\nIMPORTANT: To "
    "work correctly, the channels, banks and talk groups in the scan list file must match the "
    "corresponding items in the radio. If there is a mismatch, performance is degraded and the wrong "
    "information may displayed. If you make programming changes to a radio, you should use the same group "
    "file, or transfer the radio memory to the scan list.";
constexpr const char* T14 =
    "There are several types of scan list views available: The BROWSE view is best for HF receivers and "
    "beginning users. If you have a VHF/UHF scanning receiver, are an experienced user or are upgrading "
    "from an older Brakken software product, use the SCANNING view.";
// Shared by steps 3 and 12. ApplyStep compares the row's pointer with T15 to decide whether the
// milder wording for a usable list takes its place.
constexpr const char* T15 =
    " has detected that this radio does not have a valid scan list. In order to operate it, you must "
    "create a scan list to use with this radio using one of these methods:";
// The same two pages for a radio whose scan list is in order, the wizard run on purpose.
constexpr const char* kAnotherList =
    "%s can set up another scan list for the %s radio.\n\nIts present scan list is in order.\n\nThe scan "
    "list wizard will help you set up a new scan list for this radio.";
// Takes the place of T15 after the row is chosen, while the row's Fill stays in force. It
// therefore needs the leading space and no %s, just as kAnotherList needs the same two %s as T12.
constexpr const char* kAnotherListChoices =
    " can set up another scan list for this radio using one of these methods:";
constexpr const char* T16 =
    " uses a DMA Scanner Profile to manage the scanning process. By using a DMA prfile, advanced recording "
    "and logging features are possible, and performance is enhanced.\n\nIt is very important that the "
    "contents of the DMA prfile that you choose exactly matches the contents of the scnner memory. You "
    "must insure that the correct DMA prfile is always used.\n\n";
constexpr const char* T17 =
    " is ready to transfer the radio memory to the selected scan list.\n\nYou should transfer all banks to "
    "the scan list to insure that it matches the radio exactly.\n\nNote: this operation may take several "
    "minutes or longer. \n\nPress NEXT to begin the transfer.";
// The counterpart of T17 for a DMA profile (step 1111), without the advice about banks.
constexpr const char* T18 =
    " is ready to transfer the radio memory to the selected scan list.\n\nNote: this operation may take "
    "several minutes or longer. \n\nPress NEXT to begin the transfer.";
// The restart comes from FinishOnRigTrack, which passes page 8 and step 1202 as the place to
// resume.
constexpr const char* T19 =
    "The wizard is ready to create your new group file. Once the file is created, it will be displayed for "
    "you so you can enter frequencies and talk groups.\n\nOnce you have added your frequencies, close the "
    "group file. This wizard will start back up as soon as you close the group file.";
// The product name falls in the middle of this text, so its row uses Fill::Product rather than
// AfterProduct.
constexpr const char* kRig1202 =
    "You should have entered frequencies into your new group.\n\n%s is ready to continue setting up this "
    "radio to use this file as a scan list.\n\nPress NEXT to continue.";

constexpr const char* kScanningHint =
    "You can start scanning directly by pressing this button on the tool bar:";
constexpr const char* kScanningFinish = "Press the FINISH button to start the Scanning now.";
constexpr const char* kCreateFinish = "Press the FINISH button to create your new group file now.";
constexpr const char* kSelectWhat = "Please select what you would like to do:";

// How a body is made of its text.
enum class Fill {
    // The text as it stands; a null body becomes an empty one.
    Plain,
    AfterProduct,      // the product name, then the text
    // Rows with this fill or the next need a body, since the text itself is the format pattern.
    Product,           // "%s" is the product name
    ProductAndProfile, // "%s" the product name, then "%s" the profile name
};

// What a step does on activation before its texts are shown.
enum class Before {
    // No preparation. A page 3 row with this value would not get its range file opened either, as
    // ApplyStep tests for it there.
    None,
    SelectRig,             // the operator picks a rig (the title below)
    SelectRigThenRange,    // the same, then the range file is opened (band scope: step box shown)
    SelectRigThenSpectrum, // the same, spectrum analyzer (step box hidden)
    RigOrCancel,           // without a rig one is picked; still none ends the wizard
    ExampleList,           // the example scan list is built; its description ends the body
    ScanListOfRig,         // the scan-list name becomes the rig's list
};

// One row of a step table, filled by position: the order of the fields is part of every row and of
// the two READY_SET macros. Fields left out at the end of a row take the defaults given here.
struct StepView {
    // The key within one track's table only. Step 1001, for example, is an explanation on the task
    // track but the ready page on the rig track.
    int step = 0;
    int page = 0;
    const char* heading = nullptr;
    const char* title = nullptr; // null: the page's title stays
    // ApplyStep builds the page's body from this according to fill; on an ExampleList row the
    // result is replaced by the list of files made or by the failure.
    const char* body = nullptr;
    Fill fill = Fill::Plain;
    DWORD buttons = 0;
    const char* choices[kWizardChoices] = {}; // page 1; null hides the choice
    const char* hint = nullptr;               // page 9
    UINT icon = 0;
    const char* finishHint = nullptr;
    // Carried out on each activation, so coming Back to the step repeats it.
    Before before = Before::None;
    // Title for ChooseRig; a row whose before value can pick a rig has to supply it.
    const char* rigTitle = nullptr;
};

// The scanning button's picture on the ready page: the fourth rig icon.
constexpr UINT kWizardScanningIcon = IDI_RIG_FIRST + 3;

// The ready page's two recurring sets.
#define READY_SET_1                                                                                          \
    " is ready to begin scanning.\n\n", Fill::AfterProduct, kBackFinish, {}, kScanningHint,                  \
        kWizardScanningIcon, kScanningFinish
// Each set expands to seven fields, body through finishHint. A row using one writes step, page,
// heading and title in front of it and may add only before and rigTitle behind it, as steps 1204
// and 1301 of the rig track do.
#define READY_SET_2                                                                                          \
    " is ready to start scanning with the new scan list.\n\n", Fill::AfterProduct, kBackFinish, {},          \
        kScanningHint, kWizardScanningIcon, kScanningFinish

// FindStep searches by number and takes the first match, so the order of rows is free but a step
// may appear only once to be reached. Gaps are harmless as long as no route leads into them.
const StepView kTaskSteps[] = {
    {0, 0, "Welcome to %s!", "Getting Started", T1, Fill::Plain, kNext},
    {1,
     1,
     "Task Selection",
     "Task Selection",
     kSelectWhat,
     Fill::Plain,
     kBackNext,
     {"My radio does not have any frequencies programmed yet.",
      "My radio is already programmed - I want to start scanning now.", "Get frequencies from the Internet.",
      "Create a group file to store frequencies.", "More choices..."}},
    {2,
     1,
     "Task Selection",
     "More Task Selections",
     kSelectWhat,
     Fill::Plain,
     kBackNext,
     {"Program a radio from an existing group file.", "Perform spectrum analysis on a band.",
      "Copy radio memory to a group file.", "Search a band for activity using the band scope.",
      "Review previously recorded audio with the audio player."}},
    {100, 8, "Radio Type Mismatch", "About Radio Types and Memory Organization", T11, Fill::Plain, kFinish},
    {1001, 8, "Initial Scanning Steps", "Starting Out with Scanning", T2, Fill::Plain, kBackNext},
    {1002,
     2,
     "Name Your New Group",
     "About Group Files",
     nullptr,
     Fill::Plain,
     kBackNext,
     {},
     nullptr,
     0,
     nullptr,
     Before::SelectRig,
     "Initial Scanning Steps"},
    {1003,
     9,
     "Create New Group",
     "Ready to Create Your New Group File",
     T3,
     Fill::Plain,
     kBackFinish,
     {},
     "To return to the wizard later, press this button on the tool bar:",
     ID_RUN_WIZARD,
     kCreateFinish},
    {1010, 4, "Transfer Group to Radio", "Ready to Transfer", T4, Fill::AfterProduct, kBackNext},
    {1011, 9, "Ready to Start Scanning", "Ready to Start Scanning", READY_SET_1},
    {1200, 8, "Finding Frequencies on the Internet", "About the Web Grabber", T5, Fill::AfterProduct,
     kBackNext},
    {1201,
     9,
     "Finding Frequencies on the Internet",
     "Ready to run the Web Grabber",
     "The Web Grabber tool is used to extract frequencies and talk group information from web pages that you "
     "browse on the Internet.",
     Fill::Plain,
     kBackFinish,
     {},
     // No tool-bar button runs the Web Grabber in this version: the page points at none.
     nullptr,
     0,
     "Press the FINISH button to run the Web Grabber now."},
    {1300,
     2,
     "Name Your New Group",
     "About Group Files",
     nullptr,
     Fill::Plain,
     kBackNext,
     {},
     nullptr,
     0,
     nullptr,
     Before::SelectRig,
     "Create New Group File"},
    {1301,
     9,
     "Create New Group",
     "Ready to Create Your New Group File",
     "Your new group file is ready to be created.",
     Fill::Plain,
     kBackFinish,
     {},
     "You can create a new group file directly by pressing this button on the tool bar:",
     IDI_WIZARD_NEW_GROUP,
     kCreateFinish},
    {1500,
     3,
     "Band Activity Search",
     nullptr,
     nullptr,
     Fill::Plain,
     kBackNext,
     {},
     nullptr,
     0,
     nullptr,
     Before::SelectRigThenRange,
     "Band Activity Search"},
    {1501,
     9,
     "Band Activity Search",
     "Ready to Run Band Scope",
     T6,
     Fill::Plain,
     kBackFinish,
     {},
     "You can run the Band Scope directly by pressing this button on the tool bar:",
     ID_OPEN_BAND_SCOPE_FILES,
     "Press the FINISH button to start the Band Scope now."},
    {1600,
     9,
     "Audio Player",
     "Ready to Run Audio Player",
     T7,
     Fill::Plain,
     kBackFinish,
     {},
     "You can run the Audio Player directly by pressing this button on the tool bar:",
     ID_AUDIO_PLAYER,
     "Press the FINISH button to start the Audio Player now."},
    {1700,
     5,
     "Transfer Group to Radio",
     "Select Group File",
     nullptr,
     Fill::Plain,
     kBackNext,
     {},
     nullptr,
     0,
     nullptr,
     Before::SelectRig,
     "Transfer Group to Radio"},
    {1701, 4, "Transfer Group to Radio", "Ready to Transfer", T8, Fill::AfterProduct, kBackFinish},
    {1800,
     3,
     "Spectrum Analyzer",
     nullptr,
     nullptr,
     Fill::Plain,
     kBackNext,
     {},
     nullptr,
     0,
     nullptr,
     Before::SelectRigThenSpectrum,
     "Spectrum Analyzer"},
    {1801,
     9,
     "Spectrum Analysis",
     "Ready to Run the Spectrum Analyzer",
     T9,
     Fill::Plain,
     kBackFinish,
     {},
     "You can run the Spectrum Analyzer directly by pressing this button on the tool bar:",
     ID_OPEN_SPECTRUM_ANALYZER_FILES,
     "Press the FINISH button to start the Spectrum Analyzer now."},
    {1900,
     2,
     "Transfer Radio to Group",
     "Select Group File",
     nullptr,
     Fill::Plain,
     kBackNext,
     {},
     nullptr,
     0,
     nullptr,
     Before::SelectRig,
     "Transfer Radio to Group"},
    {1901, 4, "Transfer Radio to Group", "Ready to Transfer", T10, Fill::AfterProduct, kBackFinish},
};

// Serves as the heading of most rig steps and also as the chooser's title at step 0.
constexpr const char* kRigHeading = "Scan List Setup Wizard";
// The last three entries are null, since step 12 offers two choices.
constexpr const char* kDmaChoices[kWizardChoices] = {
    "Select one of my existing DMA profiles to use as a scan list.",
    "Transfer the radio memory to a DMA profile and use that as a scan list."};

// Same layout as kTaskSteps, but its numbers are independent. Ordinary rigs pass through steps 1
// to 3 and DMA rigs through 11 and 12, then both enter a branch from 1000 on.
const StepView kRigSteps[] = {
    {0,
     8,
     kRigHeading,
     "Scan List for %s",
     T12,
     Fill::ProductAndProfile,
     kNext,
     {},
     nullptr,
     0,
     nullptr,
     Before::RigOrCancel,
     kRigHeading},
    {1, 8, kRigHeading, "About Scan Lists", T13, Fill::AfterProduct, kBackNext},
    {2,
     1,
     kRigHeading,
     "Radio View Type Selection",
     T14,
     Fill::Plain,
     kBackNext,
     {nullptr, "Use the browse view. Recommended for HF receivers and beginning users.",
      "Use the easy search view. Recommended for spectrum searching.",
      "Use the scanning view. Recommended for VHF/UHF receivers and advanced users.", nullptr}},
    // Choice 2 of step 3 depends on the rig; ApplyStep fills it.
    {3,
     1,
     kRigHeading,
     "Scan List Selection Choices",
     T15,
     Fill::AfterProduct,
     kBackNext,
     {"Select one of my existing group files to use as a scan list.",
      "Transfer the radio memory to a group file and use that as a scan list.", "", nullptr, nullptr}},
    {11, 8, kRigHeading, "DMA Scanners", T16, Fill::AfterProduct, kBackNext},
    {12,
     1,
     kRigHeading,
     "Scan List Selection Choices",
     T15,
     Fill::AfterProduct,
     kBackNext,
     {kDmaChoices[0], kDmaChoices[1], nullptr, nullptr, nullptr}},
    {1000, 5, kRigHeading, "Select Group File", nullptr, Fill::Plain, kBackNext},
    {1001, 9, kRigHeading, "Ready to Start Scanning", READY_SET_1},
    {1010, 10, kRigHeading, "Select DMA Profile", nullptr, Fill::Plain, kBackNext},
    {1011, 9, kRigHeading, "Ready to Start Scanning", READY_SET_1},
    {1100, 2, kRigHeading, "Create a Group File to use as a Scan List", nullptr, Fill::Plain, kBackNext},
    {1101, 4, kRigHeading, "Ready to Transfer Scan List", T17, Fill::AfterProduct, kBackNext},
    {1102, 9, kRigHeading, "Ready to Start Scanning", READY_SET_1},
    {1110, 11, kRigHeading, "Create a DMA Profile to use as a Scan List", nullptr, Fill::Plain, kBackNext},
    {1111, 4, kRigHeading, "Ready to Transfer DMA Profile", T18, Fill::AfterProduct, kBackNext},
    {1112, 9, kRigHeading, "Ready to Start Scanning", READY_SET_1},
    {1200, 2, kRigHeading, "Select Group File", nullptr, Fill::Plain, kBackNext},
    {1201,
     9,
     kRigHeading,
     "Ready to Create Your New Group File",
     T19,
     Fill::Plain,
     kBackFinish,
     {},
     "",
     0,
     kCreateFinish},
    {1202, 8, kRigHeading, "Continuing with Scan List Setup", kRig1202, Fill::Product, kBackNext},
    {1203, 4, "Transfer Group to Radio", "Ready to Transfer", T8, Fill::AfterProduct, kBackNext},
    {1204, 9, kRigHeading, "Ready to Start Scanning", READY_SET_2, Before::ScanListOfRig},
    {1300,
     8,
     kRigHeading,
     "Example Scan List Created",
     nullptr,
     Fill::AfterProduct,
     kBackNext,
     {},
     nullptr,
     0,
     nullptr,
     Before::ExampleList},
    {1301, 9, kRigHeading, "Ready to Start Scanning", READY_SET_2, Before::ScanListOfRig},
};

#undef READY_SET_1
#undef READY_SET_2

// Back: the page each step lowered to shows; a step of -1 keeps the step.
struct BackRoute {
    // The number after PageBack has lowered it, not the step being left: Back on step 1003 looks
    // up 1002 and finds page 2.
    int step;
    int page;
    // Used where the lowered number is no real step and must be replaced before the page is
    // activated, because ApplyStep looks its row up by m_step.
    int newStep = -1;
};

// Steps missing here fall to kTaskBackElse. Step 1010 is one such start of a chain: it lowers to
// 1009, which has no row, so Back shows page 1 at step 1.
const BackRoute kTaskBack[] = {
    {0, 0},    {1, 1},    {2, 1},    {1001, 8}, {1002, 2}, {1010, 4},
    {1201, 8}, {1301, 2}, {1500, 3}, {1800, 3}, {1700, 5}, {1900, 2},
};
// Any other step on the task track goes back to the task choice: that page has texts and Next
// routes only there (a branch's step 1000 has neither).
constexpr BackRoute kTaskBackElse{-1, 1, 1};

// The three rows with a new step serve the DMA path, whose parts do not begin at a round hundred,
// so PageBack's test for 99 misses them. Back on 11 lowers to 10 and becomes step 0; on 1010 or
// 1110 it lowers to 1009 or 1109 and becomes step 12.
const BackRoute kRigBack[] = {
    {0, 8},    {1, 8},    {2, 1},     {3, 1},    {10, 8, 0}, {11, 8},       {1000, 5},     {1001, 9},
    {1011, 9}, {1102, 9}, {1112, 9},  {1201, 9}, {1301, 9},  {1009, 1, 12}, {1109, 1, 12}, {1010, 10},
    {1100, 2}, {1200, 2}, {1110, 11}, {1101, 4}, {1111, 4},  {1203, 4},     {1202, 8},     {1300, 8},
};

// Next on a choice page: the step and page of each choice (a step of 0: none).
struct ChoiceRoute {
    // Zero doubles as the value of entries left out of a table, which is how NextOnRigTrack
    // recognises a choice that leads nowhere.
    int step;
    // Has to be the page of the step's own row: ApplyStep fills the page it is handed, so another
    // page would come up with texts meant for a different layout.
    int page;
};
// Indexed by the chosen button, from 0. The second entry's step 0 belongs to the rig track, and
// NextOnTaskTrack handles that choice before it reads the step from here.
const ChoiceRoute kTaskChoices1[kWizardChoices] = {{1001, 8}, {0, 8}, {1200, 8}, {1300, 2}, {2, 1}};
const ChoiceRoute kTaskChoices2[kWizardChoices] = {{1700, 5}, {1800, 3}, {1900, 2}, {1500, 3}, {1600, 9}};
// The third entry is the example list; for a browse-only rig NextOnRigTrack replaces it with step
// 1200 on page 2. The last two entries are zero and so refused.
const ChoiceRoute kRigChoices3[kWizardChoices] = {{1000, 5}, {1100, 2}, {1300, 8}};
const ChoiceRoute kRigChoices12[kWizardChoices] = {{1010, 10}, {1110, 11}};

// Next that only moves on: old step → page.
struct PlainRoute {
    // The number before PageNext raised it. The new step is already in m_step, so a row names only
    // the page.
    int oldStep;
    int page;
};
// For example, Next on step 1001 has made the step 1002, and the row sends the wizard to page 2,
// where 1002 is shown.
const PlainRoute kTaskPlainNext[] = {{1001, 2}, {1002, 9}, {1200, 9}, {1300, 9}, {1700, 4}, {1900, 4}};
// Step 1300 needs no row: it sits on page 8 and 1301 on page 9, so the 0 returned for it lets the
// sheet move to the following page by itself.
const PlainRoute kRigPlainNext[] = {{1, 1}, {11, 1}, {1100, 4}, {1110, 4}, {1200, 9}, {1202, 4}};

// A wizard page may answer Next or Back with the template id of the page to jump to. The ids run
// in page order, so page 8 is 28551 + 8 = 28559.
constexpr LRESULT PageId(int page) {
    return LRESULT(IDD_WIZARD_PAGE_FIRST + UINT(page));
}

// Works for both StepView and BackRoute rows, as each has a step field. The result points into the
// table itself, so it needs no release; null means that no row has the step.
template <class Row, std::size_t N> const Row* FindStep(const Row (&rows)[N], int step) {
    const auto found =
        std::find_if(std::begin(rows), std::end(rows), [step](const Row& r) { return r.step == step; });
    return found == std::end(rows) ? nullptr : found;
}

// Formats twice: the first call only measures, the second writes into a string of that size, with
// one more byte for the terminator. A formatting error gives a negative size, which becomes an
// empty text. A pattern with a single %s ignores the second argument.
std::string Format(const char* pattern, const std::string& first, const std::string& second = {}) {
    const int size = std::snprintf(nullptr, 0, pattern, first.c_str(), second.c_str());
    std::string text(std::size_t(std::max(size, 0)), '\0');
    std::snprintf(text.data(), text.size() + 1, pattern, first.c_str(), second.c_str());
    return text;
}

// Does nothing when the page has no window yet, lacks the control or has one of another class, so
// ApplyStep can call it for any page without knowing its layout.
void SetCaptionOf(CPropertyPage* page, UINT id, const std::string& text) {
    if (auto* control = page->m_hWnd ? DYNAMIC_DOWNCAST(CInstrumentCtrl, page->GetDlgItem(int(id))) : nullptr)
        control->SetCaption(text.c_str());
}

} // namespace

// The order matters: ApplyStep fills the pages' member variables, and only then does
// UpdateData(FALSE) carry them into the controls. Headings and panel titles do not take that way,
// as SetCaptionOf writes them directly.
BOOL CWizard::PageSetActive(CPropertyPage* page) {
    SetTitle(Format("%s Wizard", std::string(ProductName())).c_str());
    ApplyStep(page);
    if (CPropertyPage* active = GetActivePage()) active->UpdateData(FALSE);
    return TRUE;
}

// Makes a page show the current step: first the row's preparation, then the texts, which may
// depend on the rig just picked, then the buttons. It changes neither the track nor the step
// itself.
void CWizard::ApplyStep(CPropertyPage* page) {
    const StepView* row = m_track == 1 ? FindStep(kRigSteps, m_step) : FindStep(kTaskSteps, m_step);
    // A step without a row leaves the page's texts and the buttons as they were.
    if (!row || !page) return;
    const std::string product(ProductName());

    switch (row->before) {
    case Before::SelectRig:
    case Before::SelectRigThenRange:
    case Before::SelectRigThenSpectrum:
        // Asks anew on each arrival and replaces the earlier rig, with null if the operator
        // cancels. Going Back from step 1003 to 1002 therefore brings up the chooser again.
        m_rig = ChooseRig(row->rigTitle);
        break;
    case Before::RigOrCancel:
        // A rig that is already set is kept, so the operator is not asked twice.
        if (!m_rig) m_rig = ChooseRig(row->rigTitle);
        if (!m_rig) {
            // The rig track cannot go on without a rig. Returning here skips the texts and buttons
            // of a sheet that is closing.
            EndDialog(IDCANCEL);
            return;
        }
        break;
    case Before::ScanListOfRig:
        // Done on reaching steps 1204 and 1301, whose lists were made under the rig's own name
        // rather than chosen by the operator.
        m_scanListName = (RigFileStem() + ".qws").c_str();
        break;
    default:
        break;
    }

    const char* text = row->body;
    // These are comparisons of addresses, not of words. They hold because the rows store the very
    // pointers T12 and T15.
    if (m_track == 1 && (text == T12 || text == T15) && RigListIsGood())
        text = text == T12 ? kAnotherList : kAnotherListChoices;
    std::string body = text ? text : "";
    switch (row->fill) {
    case Fill::AfterProduct:
        body = product + body;
        break;
    case Fill::Product:
        body = Format(text, product);
        break;
    case Fill::ProductAndProfile:
        // The profile name is empty when there is no rig, so the pattern still gets both of its
        // arguments.
        body = Format(text, product, m_rig ? m_rig->profileSection : std::string());
        // The operator learns which file is at fault before anything replaces it.
        if (m_rig)
            if (const std::string fault = m_rig->ScanListFault(); !fault.empty())
                body += "\n\nThe scan list cannot be used: " + fault;
        break;
    default:
        break;
    }
    // Replaces whatever the fill produced. The files are written as part of showing the page, so
    // returning to step 1300 from 1301 writes them again.
    if (row->before == Before::ExampleList) {
        std::string failure;
        const std::string made = MakeExampleScanList(&failure);
        // An empty failure text is the sign of success, so a failure has to come with some wording
        // to be noticed.
        body = failure.empty()
                   ? product + " has created the following files for use with this radio:\n\n" + made +
                         "\nThese files contain frequencies that should yield traffic in most areas."
                   : product + " could not create the example scan list for this radio:\n\n" + failure;
    }

    // Only the welcome heading is a pattern. Other headings are used as they stand, so a %s added
    // to one would appear literally.
    const std::string heading = m_track == 0 && m_step == 0 ? Format(row->heading, product) : row->heading;
    SetCaptionOf(page, IDC_WIZARD_HEADING, heading);
    if (row->title) {
        // Likewise only the title of rig step 0 holds a %s, for the profile name.
        const std::string title = m_track == 1 && m_step == 0
                                      ? Format(row->title, m_rig ? m_rig->profileSection : std::string())
                                      : row->title;
        SetCaptionOf(page, IDC_WIZARD_PANEL, title);
    }

    // Only the activated page is filled. Pages with a file-name box and page 3 have no body, so
    // nothing is set for them here.
    if (page == &m_page0) m_page0.m_body = body.c_str();
    if (page == &m_page4) m_page4.m_body = body.c_str();
    if (page == &m_page8) m_page8.m_body = body.c_str();
    if (page == &m_page1) {
        m_page1.m_body = body.c_str();
        for (int i = 0; i < kWizardChoices; ++i) {
            const char* text = row->choices[i];
            // The wording must agree with NextOnRigTrack, which tests BrowseOnlyRig again for this
            // same choice: a browse-only rig goes to step 1200, another to 1300.
            if (m_track == 1 && m_step == 3 && i == 2)
                text = BrowseOnlyRig() ? "Create a new group file and enter frequencies manually."
                                       : "Create an example scan list using common frequencies.";
            m_page1.m_choiceText[i] = text ? text : "";
            // Hidden choices keep their index. Step 2 of the rig track shows buttons 1 to 3, and
            // its handler counts them that way.
            m_page1.m_choiceShown[i] = text ? 1 : 0;
        }
    }
    if (page == &m_page9) {
        m_page9.m_body = body.c_str();
        // Empty texts are set on purpose, since page 9 serves many steps and would otherwise keep
        // the hint of the one before.
        m_page9.m_toolBarHint = row->hint ? row->hint : "";
        m_page9.m_finishHint = row->finishHint ? row->finishHint : "";
        m_page9.SetPicture(row->icon);
    }
    // Comes after the rig was picked above, so the range file is opened for the new rig. Step 1500
    // shows the step box, step 1800 hides it.
    if (page == &m_page3 && row->before != Before::None) {
        const bool bandScope = row->before == Before::SelectRigThenRange;
        OpenRangeFile(bandScope);
        m_page3.ShowStep(bandScope ? TRUE : FALSE);
    }
    SetWizardButtons(row->buttons);
}

// PageNext has already raised m_step, so refusing must undo that: a failed check on step 1000
// finds 1001 and puts 1000 back. The -1 tells the sheet to keep the page; without the reset the
// next press would count from the wrong step.
LRESULT CWizard::Stay(int oldStep, const char* reason) {
    m_step = oldStep;
    if (reason) ShowRefusal(reason, MB_ICONASTERISK);
    return -1;
}

LRESULT CWizard::PageNext(CPropertyPage* page) {
    // Brings the controls' contents into the members first, because the name check and the
    // handlers read m_fileName and m_choice from there.
    if (page) page->UpdateData(TRUE);
    const int active = GetActiveIndex();
    // Tested before the step is raised, so this refusal can return -1 directly and needs no Stay.
    if ((active == 2 || active == 5 || active == 10 || active == 11) && !CheckFileName(active)) return -1;
    const int oldStep = m_step;
    // Raised ahead of the handler, which therefore gets the old number to switch on and need only
    // set m_step when the next step is not the following one.
    ++m_step;
    return m_track == 1 ? NextOnRigTrack(oldStep) : NextOnTaskTrack(oldStep);
}

// Answers with a page id to jump to, 0 for the sheet's following page, or -1 to stay. The choice
// is meaningful only in the two menu steps.
LRESULT CWizard::NextOnTaskTrack(int oldStep) {
    const int choice = m_page1.m_choice;
    switch (oldStep) {
    case 0:
        m_step = 1;
        // Clears an earlier pick so that the menu opens with nothing chosen.
        m_page1.m_choice = -1;
        return PageId(1);
    case 1:
    case 2: {
        // With no button chosen m_choice is -1, which must not reach the table as an index.
        if (choice < 0 || choice >= kWizardChoices) return Stay(oldStep, kNoChoice);
        const ChoiceRoute& route = (oldStep == 1 ? kTaskChoices1 : kTaskChoices2)[choice];
        if (oldStep == 1 && choice == 1) {
            // The radio is programmed already: on to its scan list.
            m_track = 1;
            // Track and step change together, since the same step number means another row in the
            // other table. Step 0 there picks a rig if none is set.
            m_step = 0;
            return PageId(8);
        }
        m_step = route.step;
        // The second menu uses the same page and the same member. Without the reset the pick of
        // "More choices...", index 4, would count as the audio player there.
        if (route.step == 2) m_page1.m_choice = -1;
        return PageId(route.page);
    }
    case 1010:
        // On success the step is already 1011, the ready page. On false the answer is page 8, the
        // page of the mismatch step 100.
        if (!DownloadGroup()) return PageId(8);
        return PageId(9);
    case 1500:
    case 1800:
        // A range that was not stored leaves the operator on the boxes; otherwise 1500 has become
        // 1501 and 1800 has become 1801, both on page 9.
        if (!StoreRange()) return Stay(oldStep);
        return PageId(9);
    default:
        for (const PlainRoute& route : kTaskPlainNext)
            if (route.oldStep == oldStep) return PageId(route.page);
        return 0;
    }
}

// Uses the same answers as NextOnTaskTrack. The steps that end in a scan list let the wizard reach
// a ready page only after CheckGroupFile has answered 0.
LRESULT CWizard::NextOnRigTrack(int oldStep) {
    const int choice = m_page1.m_choice;
    switch (oldStep) {
    case 0:
        // Splits the track by kind of rig. Both ways show page 8 again with another text, and they
        // need different menus later, step 3 or step 12.
        m_step = DmaRig() ? 11 : 1;
        return PageId(8);
    case 2: {
        if (!m_rig) return Stay(oldStep);
        // Turns the button index into the stored view type: browse (1) gives 1, easy search (2)
        // gives 2, scanning (3) gives 0. The two -1 entries stand for the hidden buttons.
        static constexpr int kViewTypes[kWizardChoices] = {-1, 1, 2, 0, -1};
        if (choice >= 0 && choice < kWizardChoices && kViewTypes[choice] >= 0)
            m_rig->ViewType = BYTE(kViewTypes[choice]);
        // Also written when no button was chosen; the rig's present view type is then stored
        // unchanged.
        CScanApp::GetScanApp()->WriteProfileInt(m_rig->profileSection.c_str(), "ViewType", m_rig->ViewType);
        return PageId(1);
    }
    case 3:
    case 12: {
        const ChoiceRoute* routes = oldStep == 3 ? kRigChoices3 : kRigChoices12;
        // The range test has to come first, as the table is indexed by the choice. A zero step
        // catches entries the table leaves empty.
        if (choice < 0 || choice >= kWizardChoices || routes[choice].step == 0)
            return Stay(oldStep, kNoChoice);
        // A copy, because the next line may replace it while the table stays constant.
        ChoiceRoute route = routes[choice];
        if (oldStep == 3 && choice == 2 && BrowseOnlyRig()) route = {1200, 2};
        m_step = route.step;
        return PageId(route.page);
    }
    case 1000:
        return CheckGroupFile(m_fileName, OBJECT_TYPE_GROUP) ? Stay(oldStep) : PageId(9);
    case 1010:
        // Same check as for a group file, but a DMA profile has to be of the root type.
        return CheckGroupFile(m_fileName, OBJECT_TYPE_ROOT) ? Stay(oldStep) : PageId(9);
    case 1101:
        // Only 0, a transfer that read no channel, is turned away here. A result of -1 means no
        // transfer ran, and the file then goes on to the check below.
        if (UploadIntoNewGroup(false) == 0) return NothingTransferred(oldStep);
        return CheckGroupFile(m_fileName, OBJECT_TYPE_GROUP) ? Stay(oldStep) : PageId(9);
    case 1111:
        ReadIntoNewProfile();
        // The read returns no result, so the check on the file decides whether the wizard moves on
        // to step 1112.
        return CheckGroupFile(m_fileName, OBJECT_TYPE_ROOT) ? Stay(oldStep) : PageId(9);
    case 1203:
        if (CheckGroupFile(m_fileName, OBJECT_TYPE_GROUP)) {
            // The group cannot serve: a new one is asked for.
            m_step = 1200;
            return PageId(2);
        }
        // Sent only after the check, so a group the rig cannot use is not transferred to the
        // radio.
        DownloadGroup();
        return PageId(9);
    default:
        for (const PlainRoute& route : kRigPlainNext)
            if (route.oldStep == oldStep) return PageId(route.page);
        // Lets the sheet show the page after the present one, which is what step 1300 relies on.
        return 0;
    }
}

LRESULT CWizard::PageBack(CPropertyPage* page) {
    if (page) page->UpdateData(TRUE);
    // On these two steps ApplyStep has opened a range file, so Back goes through AbandonRange and
    // bypasses the lowering and the tables below.
    if (m_step == 1500 || m_step == 1800) {
        AbandonRange();
        return PageId(3);
    }
    // Step 0 is not lowered, which keeps the number from going negative.
    if (m_step != 0) --m_step;
    // A remainder of 99 means the step was the first of its hundred, so Back leaves the branch for
    // its menu. Step 1200 lowers to 1199 and becomes 3 on the rig track or 1 on the task track.
    if (m_step % 100 == 99) m_step = m_track == 1 ? 3 : 1;
    return RouteBack();
}

// Expects m_step to be lowered already. The task track has a fallback for numbers without a row;
// on the rig track such a number gives 0, the sheet's own previous page.
LRESULT CWizard::RouteBack() {
    const BackRoute* route = m_track == 1 ? FindStep(kRigBack, m_step) : FindStep(kTaskBack, m_step);
    if (!route && m_track != 1) route = &kTaskBackElse;
    if (!route) return 0;
    // Set before the page is activated, so that ApplyStep finds a real row, such as 12 in place of
    // 1009.
    if (route->newStep >= 0) m_step = route->newStep;
    return PageId(route->page);
}

// A TRUE answer closes the wizard, FALSE keeps it open.
BOOL CWizard::PageFinish(CPropertyPage* page) {
    if (page) page->UpdateData(TRUE);
    return m_track == 1 ? FinishOnRigTrack() : FinishOnTaskTrack();
}

// Needs a case for each step whose Finish has work to do. Step 100 has none and simply closes the
// wizard through the default.
BOOL CWizard::FinishOnTaskTrack() {
    switch (m_step) {
    case 1003:
        // The place to resume must match the step table, where 1010 is shown on page 4.
        CreateAndOpenGroup(4, 1010);
        break;
    case 1011:
        BuildAndOpenScanList();
        break;
    case 1201:
        ToggleToolWindow(ID_TOOL_WINDOW_27249);
        break;
    case 1301:
        // This branch ends with the new file, so -1 stands where a page to return to would be
        // given.
        CreateAndOpenGroup(-1, 0);
        break;
    case 1501:
        OpenRangeWindow(ID_OPEN_BAND_SCOPE_FILES);
        break;
    case 1600:
        ToggleToolWindow(ID_AUDIO_PLAYER);
        break;
    case 1701:
        // The one failure that keeps the wizard open on this track: the group was not sent, so
        // closing would hide that from the operator.
        if (!DownloadGroup()) return FALSE;
        break;
    case 1801:
        OpenRangeWindow(ID_OPEN_SPECTRUM_ANALYZER_FILES);
        break;
    case 1901:
        // The number of channels read is not looked at here, and the wizard closes whatever it
        // was.
        UploadIntoNewGroup(true);
        break;
    default:
        break;
    }
    return TRUE;
}

// The ready steps of all the branches end alike, by opening the scan list that the earlier steps
// settled.
BOOL CWizard::FinishOnRigTrack() {
    switch (m_step) {
    case 1001:
    case 1011:
    case 1102:
    case 1112:
    case 1204:
    case 1301:
        OpenScanList();
        break;
    case 1201:
        // Creating the group interrupts the set-up; page 8 with step 1202 is where it continues,
        // matching that step's row.
        CreateAndOpenGroup(8, 1202);
        break;
    default:
        break;
    }
    return TRUE;
}
