// The shell's own resources: the main frame's title, menu, accelerators, icon and "Main"
// toolbar, the command prompts, the splash picture, the icons of the rigs and the shell's
// dialogs. The pictures are drawn in code (shapes only: no fonts exist before the GUI application).
#include "mfc/precompiled.h"

#include "shell/glyphs.h"
#include "shell/resource.h"
#include "shell/shared_pictures.h"
#include "shell/shell_module.h"
#include "shell/skins.h"

#include "mfc/dialog_template.h"
#include "mfc/resources.h"
#include "toolkit/object_drag.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <vector>

namespace {

using menu::Item;
using menu::Popup;
using menu::Separator;

// The "Main" toolbar, left to right.
const std::vector<GlyphButton>& MainToolBarButtons() {
    // Built on the first call and shared by later ones, so no QColor or vector work happens at
    // static initialisation. A row with command id 0 carries no command: it stands between the
    // groups (files, radio tools, window arrangement, help), and its glyph and empty colour merely
    // fill the fields. The rows' order is the order on screen.
    static const std::vector<GlyphButton> buttons = {
        {ID_NEW_GROUP, Glyph::Document, QColor(40, 110, 200)},
        {ID_NEW_DMA_PROFILE, Glyph::Document, QColor(150, 60, 170)},
        {ID_OPEN_ANY_FILE, Glyph::Folder, QColor(230, 190, 70)},
        {ID_OPEN_DMA_PROFILE, Glyph::Folder, QColor(150, 60, 170)},
        {0, Glyph::Document, {}},
        {ID_RADIO_CONTROL, Glyph::Radio, QColor(70, 90, 110)},
        {ID_SPECTRUM_ANALYZER, Glyph::Spectrum, QColor(60, 200, 80)},
        {ID_BAND_SCOPE, Glyph::Scope, QColor(60, 200, 80)},
        {ID_OCCUPANCY_SCOPE, Glyph::Bars, QColor(220, 120, 40)},
        {ID_INTERFERENCE_ANALYZER, Glyph::Target, QColor(200, 50, 50)},
        {ID_TRAFFIC_ANALYZER, Glyph::Bars, QColor(40, 110, 200)},
        {ID_SIGNAL_DATA_RECORDER, Glyph::Recorder, QColor(90, 90, 90)},
        {ID_KML_EXPORT, Glyph::Globe, QColor(40, 150, 200)},
        {ID_RADIO_CALIBRATION, Glyph::Calibrate, QColor(200, 50, 50)},
        {0, Glyph::Document, {}},
        {ID_WINDOW_CASCADE, Glyph::Cascade, QColor(40, 110, 200)},
        {ID_WINDOW_TILE_HORZ, Glyph::TileAcross, QColor(40, 110, 200)},
        {ID_WINDOW_TILE_VERT, Glyph::TileDown, QColor(40, 110, 200)},
        {ID_WINDOW_TABBED, Glyph::Tabs, QColor(40, 110, 200)},
        {0, Glyph::Document, {}},
        {ID_USER_MANUAL, Glyph::Help, QColor(40, 110, 200)},
    };
    return buttons;
}

// Uses IDR_MAINFRAME again, the id of the frame's menu, accelerators, icon and title. The kinds
// are stored apart, so one number can name them all.
void AddMainToolBar(CResourceModule& m) {
    AddGlyphToolBar(m, IDR_MAINFRAME, MainToolBarButtons());
}

// "&Color values": one command per named colour of the colour table (27083 + its number),
// then the reset.
MenuItemResource ColorValuesMenu() {
    // The number, not the position in this table, makes the command id, so the jump from 23 to 26
    // is harmless: "&Secondary Display Color" gets 27083 + 26 = 27109. Numbers have to stay below
    // 32, because 27083 + 32 = 27115 is already ID_RESET_COLOR_VALUES.
    static const std::pair<int, const char*> kNamedColors[] = {
        {0, "Black"},
        {1, "Red"},
        {2, "Green"},
        {3, "Blue"},
        {4, "Cyan"},
        {5, "Yellow"},
        {6, "Magenta"},
        {7, "Orange"},
        {8, "Green background"},
        {9, "Red background"},
        {10, "Yellow background"},
        {11, "Cyan background"},
        {12, "&Digit Color"},
        {13, "&Background color"},
        {14, "&Analyzer Digits"},
        {15, "Analy&zer background color"},
        {16, "&Highlights"},
        {17, "Indicator &Labels"},
        {18, "&3D Effects"},
        {19, "&Indicator Sport COlor"},
        {20, "&Meter Tick Labels"},
        {21, "&Window Background"},
        {22, "&Bright Purple"},
        {23, "&Title Row Background"},
        {26, "&Secondary Display Color"},
    };
    // Collected in a vector because the rows come from a loop; it is moved into the popup at the
    // end and must not be used after that.
    std::vector<MenuItemResource> items;
    for (const auto& [number, name] : kNamedColors)
        items.push_back(menu::Item(name, ID_COLOR_VALUE_FIRST + UINT(number)));
    // Keeps the reset, which acts on the whole colour table, apart from the commands that pick a
    // single colour.
    items.push_back(menu::Separator());
    items.push_back(menu::Item("&Reset Color Values", ID_RESET_COLOR_VALUES));
    return menu::Popup("&Color values", std::move(items));
}

// Builds the frame's whole menu as one nested list, then registers it together with the keys.
// ColorValuesMenu supplies its popup ready made, in the middle of "&View".
void AddMainMenu(CResourceModule& m) {
    MenuResource main;
    // The text after \t is only a label at the right of the item. The key itself works through the
    // accelerator table below, so "Ctrl+O" and "Ctrl+T" have to be changed in both places. An "&"
    // marks the letter that picks the item from the keyboard. Fonts and themes have no id of their
    // own per item but count up from a first id: "&Tactical font" is 27171 + 3 = 27174.
    main.items = {
        Popup("&File",
              {Popup("&New", {Item("&Group", ID_NEW_GROUP), Item("&DMA Scanner Profile", ID_NEW_DMA_PROFILE),
                              Item("Search &Range", ID_NEW_SEARCH_RANGE)}),
               Item("&Open Any File...\tCtrl+O", ID_OPEN_ANY_FILE),
               Popup("Op&en",
                     {Item("&Scan List Files", IDR_RADIO_CONTROL), Item("&Group Files", ID_OPEN_GROUP_FILES),
                      Item("&DMA Scanner Profile", ID_OPEN_DMA_PROFILE),
                      Item("Search &Range Files", ID_OPEN_SEARCH_RANGE_FILES), Separator(),
                      Item("&Spectrum Analyzer Files", ID_OPEN_SPECTRUM_ANALYZER_FILES),
                      Item("&Band Scope Filess", ID_OPEN_BAND_SCOPE_FILES),
                      Item("&Traffic Analyzer Files", ID_OPEN_TRAFFIC_ANALYZER_FILES),
                      Item("&Signal Data Recorder Files", ID_OPEN_SIGNAL_RECORDER_FILES),
                      Item("&Interferance Correlator Files", ID_OPEN_INTERFERENCE_FILES),
                      Item("&Band Occupancy Scope Files", ID_OPEN_OCCUPANCY_FILES), Separator(),
                      Popup("Data&base", {Item("&DBase Files", ID_OPEN_DBASE_FILES),
                                          Item("&Access Files", ID_OPEN_ACCESS_FILES),
                                          Item("&Paradox Files", ID_OPEN_PARADOX_FILES),
                                          Item("&Excel Files", ID_OPEN_EXCEL_FILES),
                                          Item("&Lotus 123 Files", ID_OPEN_LOTUS_FILES)})}),
               Separator(), Item("&Configuration", ID_CONFIGURATION),
               Item("&Shared radio files directory", ID_SHARED_RADIO_FILES), Separator(),
               Item("E&xit", ID_APP_EXIT)}),
        Popup("&Radio",
              {Item("&Radio Control", ID_RADIO_CONTROL), Item("Radio &Calibration", ID_RADIO_CALIBRATION),
               Item("HF F&requency Format", ID_HF_FREQUENCY_FORMAT), Separator(),
               Item("Run Setup &Wizard", ID_RUN_WIZARD), Item("&Engine Trace", ID_ENGINE_TRACE),
               Item("Trunking &ID Format", ID_TRUNKING_ID_FORMAT)}),
        Popup("&Tools",
              {Item("RF &Spectrum analyzer", ID_SPECTRUM_ANALYZER), Item("&Band Scope", ID_BAND_SCOPE),
               Item("Band &Occupancy Scope", ID_OCCUPANCY_SCOPE),
               Item("&Interferance Analyzer", ID_INTERFERENCE_ANALYZER),
               Item("&Traffic Analyzer", ID_TRAFFIC_ANALYZER),
               Item("Signal &Data Recorder", ID_SIGNAL_DATA_RECORDER), Item("KML Export Tool", ID_KML_EXPORT),
               Separator(), Item("Audio &Player", ID_AUDIO_PLAYER),
               Item("Radio Programming &Manager", ID_PROGRAMMING_MANAGER),
               Item("PRO-96 &V Scanner Manager", ID_SCANNER_MANAGER),
               Item("System B&uilder", ID_SYSTEM_BUILDER), Separator(),
               Item("Windows Volume Control", ID_VOLUME_CONTROL),
               Item("Windows Recording Control", ID_RECORDING_CONTROL)}),
        Popup("&View",
              {Item("Simple &Mode", ID_SIMPLE_MODE), Item("&Compact Radio View", ID_COMPACT_VIEW),
               Separator(), Item("Hide &Wireless Tools", ID_HIDE_WIRELESS_TOOLS),
               Item("Hide C&onfiguration Tools", ID_HIDE_CONFIGURATION),
               Item("&Lock Toolbars", ID_TOOLBAR_LOCK), Separator(),
               Item("Super Tactical View", ID_SUPER_TACTICAL),
               Item("&Reset Docking Windows", ID_RESET_DOCKING_WINDOWS), Separator(),
               Popup("&Fonts",
                     {Item("&Default font", ID_FONT_FIRST), Item("&Grid font", ID_FONT_FIRST + 1),
                      Item("&History font", ID_FONT_FIRST + 2), Item("&Tactical font", ID_FONT_FIRST + 3)}),
               ColorValuesMenu(),
               Popup("Visual &Theme",
                     {Item("Theme &1", ID_VISUAL_THEME_FIRST), Item("Theme &2", ID_VISUAL_THEME_FIRST + 1),
                      Item("Theme &3", ID_VISUAL_THEME_FIRST + 2),
                      Item("Theme &4", ID_VISUAL_THEME_FIRST + 3)})}),
        Popup("&Window",
              {Item("&Cascade", ID_WINDOW_CASCADE), Item("Tile &Horizontally", ID_WINDOW_TILE_HORZ),
               Item("Tile &Vertically", ID_WINDOW_TILE_VERT), Item("&Tabbed", ID_WINDOW_TABBED), Separator(),
               Item("Cycle &Windows\tCtrl+T", ID_WINDOW_CYCLING)}),
        Popup("&Help", {Item("&User Manual", ID_USER_MANUAL)}),
    };
    // The menu is handed over here and `main` is empty afterwards. In the key table, FVIRTKEY
    // makes the second field a virtual key code, which for a letter is its capital: a small 'o'
    // (0x6F) would mean the divide key of the number pad. The command field is a WORD, so a
    // command with a key needs an id of at most 65535.
    m.AddMenu(IDR_MAINFRAME, std::move(main));
    // F1 and Shift+F1 bring the help wherever the focus is in the main window, the windows
    // inside it included.
    m.AddAccelerators(IDR_MAINFRAME, {{FVIRTKEY | FCONTROL, 'O', WORD(ID_OPEN_ANY_FILE)},
                                      {FVIRTKEY | FCONTROL, 'T', WORD(ID_WINDOW_CYCLING)},
                                      {FVIRTKEY, WORD(VK_F1), WORD(ID_HELP)},
                                      {FVIRTKEY | FSHIFT, WORD(VK_F1), WORD(ID_HELP)}});
}

// "prompt\ntooltip" of the toolbar's commands.
void AddPrompts(CResourceModule& m) {
    // The string's id is the command's id, which is how the frame finds the text for a button. The
    // 18 rows match the 18 commands in MainToolBarButtons, so a new button there wants a row here.
    // The \n must stay: it divides the long status bar text from the short tooltip.
    const std::pair<UINT, const char*> prompts[] = {
        {ID_NEW_GROUP, "Create a new group file\nNew Group"},
        {ID_NEW_DMA_PROFILE, "Create a new DMA scanner profile\nNew DMA Scanner Profile"},
        {ID_OPEN_ANY_FILE, "Open a file of any kind\nOpen"},
        {ID_OPEN_DMA_PROFILE, "Open a DMA scanner profile\nOpen DMA Scanner Profile"},
        {ID_RADIO_CONTROL, "Open a radio control window\nRadio Control"},
        {ID_SPECTRUM_ANALYZER, "Open the RF spectrum analyzer of a radio\nRF Spectrum Analyzer"},
        {ID_BAND_SCOPE, "Open the band scope of a radio\nBand Scope"},
        {ID_OCCUPANCY_SCOPE, "Open the band occupancy scope of a radio\nBand Occupancy Scope"},
        {ID_INTERFERENCE_ANALYZER, "Open the interference correlator of a radio\nInterference Analyzer"},
        {ID_TRAFFIC_ANALYZER, "Open the traffic analyzer of a radio\nTraffic Analyzer"},
        {ID_SIGNAL_DATA_RECORDER, "Open the signal data recorder of a radio\nSignal Data Recorder"},
        {ID_KML_EXPORT, "Export logged positions as KML\nKML Export Tool"},
        {ID_RADIO_CALIBRATION, "Calibrate the signal meter of a radio\nRadio Calibration"},
        {ID_WINDOW_CASCADE, "Arrange the windows overlapping\nCascade"},
        {ID_WINDOW_TILE_HORZ, "Arrange the windows one above the other\nTile Horizontally"},
        {ID_WINDOW_TILE_VERT, "Arrange the windows side by side\nTile Vertically"},
        {ID_WINDOW_TABBED, "Show the windows as tabs\nTabbed"},
        {ID_USER_MANUAL, "Open the user manual\nUser Manual"},
    };
    // The whole text goes in as one string, with the \n still in it; splitting it is left to
    // whoever shows it.
    for (const auto& [id, text] : prompts)
        m.AddString(id, text);
    // These four belong to the status bar and not to a command: the text of the message pane and
    // the names of the three lock key indicators.
    m.AddString(ID_SEPARATOR, "Ready");
    m.AddString(ID_INDICATOR_CAPS, "CAP");
    m.AddString(ID_INDICATOR_NUM, "NUM");
    m.AddString(ID_INDICATOR_SCRL, "SCRL");
}

// A dark panel with the program's colours; the splash screen writes the name and version on it.
QImage SplashImage() {
    // A QImage can be painted without a running GUI application, which a QPixmap cannot. Its
    // pixels start undefined; no fill is needed here because the gradient below covers the whole
    // rectangle.
    QImage image(460, 240, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    // Runs from top to bottom; the 240 is the image's height and has to follow it, or the lower
    // part would show the end colour only.
    QLinearGradient background(0, 0, 0, 240);
    background.setColorAt(0, QColor(20, 40, 70));
    background.setColorAt(1, QColor(5, 12, 25));
    p.fillRect(image.rect(), background);
    // Switched on after the background, which has only straight edges on whole pixels; the sloping
    // trace is what needs smoothing.
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath trace;
    trace.moveTo(20, 200);
    // Heights are y coordinates, so a smaller number is a taller peak. The 60 at index 6 lands at
    // x = 40 + 32 * 6 = 232 and stands 140 pixels above the start of the trace at y = 200.
    const int peaks[] = {198, 190, 196, 120, 194, 186, 60, 192, 170, 197, 150, 195, 199};
    // The 13 is the length of `peaks` and must change with it. The last point is at x = 40 + 32 *
    // 12 = 424, inside the 460 pixel width.
    for (int i = 0; i < 13; ++i)
        trace.lineTo(40 + 32 * i, peaks[i]);
    p.setPen(QPen(QColor(80, 220, 120), 2));
    p.drawPath(trace);
    // Sits in the top left corner, from 20 to 84 both ways, where the trace stays far below it at
    // about y = 190.
    DrawGlyph(p, Glyph::Radio, QColor(120, 150, 180), QRectF(20, 20, 64, 64));
    return image;
}

// ---- The item pictures strip (the radio pick list, the object trees, the database tree) ----

constexpr int kRigSelectIcon = 16;
// Indexes run from 0 to 51, and the badge at the end of RigSelectIcons takes the last one. A
// picture with a higher index would be painted outside the strip and lost, so raise this first.
constexpr int kRigSelectIcons = 52;

// The strip's images by index; the unused ones stay transparent. The radio pick list shows
// 2, 3, 4, 7, 10, 11 and 12; the journal's signal counts 33 to 38; the super tactical display
// 4, 27 and 51; the object trees and the database tree the others.
QImage RigSelectIcons() {
    // One row of square cells: 52 * 16 = 832 pixels wide and 16 high. A user of the strip finds a
    // picture by its index alone, so an index in use must not be given to another picture.
    QImage strip(kRigSelectIcon * kRigSelectIcons, kRigSelectIcon, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::white); // white is the strip's transparent colour
    QPainter p(&strip);
    // The area of one cell less a pixel on each side, so that neighbours keep a gap. Index 4
    // covers x = 65 to 79 within its cell of 64 to 80.
    const auto box = [](int index) {
        return QRectF(index * kRigSelectIcon + 1, 1, kRigSelectIcon - 2, kRigSelectIcon - 2);
    };
    DrawGlyph(p, Glyph::Globe, QColor(40, 110, 200), box(2));    // network
    DrawGlyph(p, Glyph::Speaker, QColor(150, 60, 170), box(3));  // dial-up
    DrawGlyph(p, Glyph::Bars, QColor(220, 120, 40), box(4));     // IEEE-488
    DrawGlyph(p, Glyph::Satellite, QColor(70, 90, 110), box(7)); // remote
    DrawGlyph(p, Glyph::Radio, QColor(60, 170, 80), box(10));    // local
    DrawGlyph(p, Glyph::Radio, QColor(40, 110, 200), box(12));   // Multi-Radio: two radios
    // Only the top left corner moves, by 4 pixels, so the second radio is 10 x 10 in the lower
    // right of the cell. It must come after the blue one, which it partly covers.
    DrawGlyph(p, Glyph::Radio, QColor(200, 50, 50), box(12).adjusted(4, 4, 0, 0));
    // Two pixels narrower on each side than the other pictures, leaving room for the 2.5 pixel
    // pen, whose stroke reaches beyond the end points of the lines.
    const QRectF cancel = box(11).adjusted(2, 2, -2, -2);
    p.setPen(QPen(QColor(200, 40, 40), 2.5));
    p.drawLine(cancel.topLeft(), cancel.bottomRight());
    p.drawLine(cancel.topRight(), cancel.bottomLeft());

    // The data-model kinds.
    struct Picture {
        int index;
        Glyph glyph;
        QColor colour;
    };
    // Indexes drawn elsewhere in this function (2, 3, 4, 7, 10, 11, 12, 33 to 38 and 51) must not
    // appear here, or two pictures would lie on top of each other. Some rows share a glyph and
    // differ by colour alone, such as 27 (on) and 28 (locked out), so their colours carry the
    // meaning.
    const Picture pictures[] = {
        {0, Glyph::Document, QColor(170, 120, 60)},   // history log, a file's root
        {1, Glyph::Folder, QColor(230, 190, 60)},     // a file entry selected; database folder
        {8, Glyph::Spectrum, QColor(60, 140, 170)},   // search range
        {9, Glyph::Calibrate, QColor(110, 110, 110)}, // settings record
        {14, Glyph::Target, QColor(200, 80, 40)},     // trunked system or bank
        {15, Glyph::Radio, QColor(60, 170, 80)},      // channel, frequency
        {16, Glyph::Recorder, QColor(150, 60, 170)},  // log entry
        {18, Glyph::Speaker, QColor(220, 120, 40)},   // user and talk group IDs
        {19, Glyph::Globe, QColor(40, 110, 200)},     // database country or state
        {20, Glyph::Folder, QColor(40, 110, 200)},    // group
        {21, Glyph::Satellite, QColor(70, 90, 110)},  // site
        {24, Glyph::TileAcross, QColor(90, 90, 160)}, // database county
        {25, Glyph::Tabs, QColor(160, 120, 40)},      // ID pool
        {26, Glyph::Cascade, QColor(60, 120, 120)},   // database agency
        {27, Glyph::Target, QColor(40, 150, 60)},     // a DMA profile's setting that is on
        {28, Glyph::Target, QColor(220, 30, 30)},     // locked out
        {32, Glyph::Bars, QColor(150, 150, 150)},     // a DMA profile's setting that is off
        {48, Glyph::Wand, QColor(120, 60, 150)},      // database system being built
        {49, Glyph::Speaker, QColor(40, 150, 60)},    // play a recorded segment
        {50, Glyph::Bars, QColor(60, 140, 80)},       // conventional system or bank
    };
    // The order of the rows does not matter, as each one has a cell to itself.
    for (const Picture& picture : pictures)
        DrawGlyph(p, picture.glyph, picture.colour, box(picture.index));

    // A signal of 0 to 5 bars: five rising bars, as many of them filled.
    for (int bars = 0; bars <= 5; ++bars) {
        const int left = (33 + bars) * kRigSelectIcon;
        for (int bar = 0; bar < 5; ++bar) {
            // Gives heights of 3, 6, 9, 12 and 15, the last being the tallest that fits above the
            // free bottom row of the 16 pixel cell.
            const int height = 3 + bar * 3;
            // Bars are 2 pixels wide with 1 between them and share a lower edge at y = 15. For bar
            // 4 the offset is 1 + 4 * 3 = 13 and the top is 16 - 1 - 15 = 0, so it just fits the
            // cell.
            const QRect rect(left + 1 + bar * 3, kRigSelectIcon - 1 - height, 2, height);
            // With 2 bars, bars 0 and 1 are green and 2 to 4 grey. With 0 the test never holds,
            // and five grey bars remain visible instead of an empty cell.
            if (bar < bars)
                p.fillRect(rect, QColor(40, 150, 60));
            else
                p.fillRect(rect, QColor(190, 190, 190));
        }
    }
    // A switched-on option: a blue badge with a downward wedge.
    const QRectF badge = box(51).adjusted(1, 1, -1, -1);
    // The hint, the missing pen and the brush stay set on the painter, so a picture added after
    // the badge has to set its own.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 90, 190));
    p.drawRoundedRect(badge, 3, 3);
    // Slightly off white on purpose of the strip's colour key: pure white is the transparent
    // colour, and the wedge would become a hole in the badge.
    p.setBrush(QColor(250, 250, 250));
    // The badge spans x = 818 to 830 and y = 2 to 14, which puts the corners at (821, 6), (827, 6)
    // and (824, 11): a triangle pointing down.
    const QPointF wedge[] = {{badge.left() + 3, badge.top() + 4},
                             {badge.right() - 3, badge.top() + 4},
                             {badge.center().x(), badge.bottom() - 3}};
    p.drawPolygon(wedge, 3);
    return strip;
}

// The drag cursors of every drag between windows: an arrow with a plus (a drop is taken), a
// circle struck through (refused), an arrow with a star (the database's built system).
QImage DragCursor(UINT id) {
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    // Needed because a new QImage has undefined pixels and the shapes cover only part of it.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (id == kDragCursorRefused) {
        // The ring is drawn twice: a white one 5 wide, then a red one 3 wide on top, which leaves
        // a white rim of one pixel that shows up on dark and on red backgrounds. Its centre is
        // (15, 15), the hot spot AddShellResources gives this cursor.
        p.setPen(QPen(Qt::white, 5));
        p.drawEllipse(QRectF(5, 5, 20, 20));
        p.setPen(QPen(QColor(200, 30, 30), 3));
        p.drawEllipse(QRectF(5, 5, 20, 20));
        // The stroke ends about on the ring: (8, 8) is roughly 9.9 from the centre, and the radius
        // is 10.
        p.drawLine(QPointF(8, 8), QPointF(22, 22));
        return image;
    }
    QPainterPath arrow;
    // The tip of the arrow is the hot spot (1, 1) given in AddShellResources. If the tip moves,
    // the hot spot has to move with it, or drops land beside the point the operator sees.
    arrow.moveTo(1, 1);
    arrow.lineTo(1, 17);
    arrow.lineTo(5, 13);
    arrow.lineTo(8, 20);
    arrow.lineTo(11, 19);
    arrow.lineTo(8, 12);
    arrow.lineTo(13, 12);
    arrow.closeSubpath();
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawPath(arrow);
    // Lies to the right of the arrow, whose widest point is x = 13, and ends at (26, 28), inside
    // the 32 x 32 image. The black pen of the arrow is still set and draws its border.
    const QRectF badge(14, 16, 12, 12);
    // An id that is not kDragCursorBuilt gets the green badge, so a further cursor id would look
    // like the allowed one until it has a case here.
    p.setBrush(id == kDragCursorBuilt ? QColor(230, 190, 60) : QColor(60, 170, 80));
    p.drawRect(badge);
    p.setPen(QPen(Qt::white, 2));
    // Adds the two diagonals, (17, 19) to (23, 25) and (17, 25) to (23, 19). Together with the
    // upright and level strokes below they make the star; without them those strokes alone are the
    // plus.
    if (id == kDragCursorBuilt) {
        p.drawLine(badge.center() - QPointF(3, 3), badge.center() + QPointF(3, 3));
        p.drawLine(badge.center() - QPointF(3, -3), badge.center() + QPointF(3, -3));
    }
    p.drawLine(QPointF(badge.center().x(), badge.top() + 3), QPointF(badge.center().x(), badge.bottom() - 3));
    p.drawLine(QPointF(badge.left() + 3, badge.center().y()), QPointF(badge.right() - 3, badge.center().y()));
    return image;
}

DialogTemplate GlobalRigSelectTemplate() {
    // Positions and sizes are in dialog units, as in a Win32 template, and the order of adding is
    // the tab order. The legend list lacks WS_TABSTOP, so the Tab key passes it by. The wizard
    // check box starts hidden, and the dialog's code has to show it when it applies.
    DialogTemplate dialog{"Select Radio", 0, 0, 230, 166};
    dialog.Add(dlg::LText("Choose the radio for this window:", IDC_RIG_PROMPT, 7, 7, 140, 8))
        .Add(dlg::Control("", IDC_RIG_LIST, "SysListView32",
                          LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER |
                              WS_TABSTOP,
                          7, 18, 140, 112))
        .Add(dlg::LText("Legend:", IDC_STATIC, 155, 7, 68, 8))
        .Add(dlg::Control("", IDC_RIG_LEGEND, "SysListView32", LVS_REPORT | LVS_NOCOLUMNHEADER | WS_BORDER,
                          155, 18, 68, 112))
        .Add(dlg::Hidden(
            dlg::CheckBox("Run the setup wizard for this radio", IDC_RIG_SETUP_WIZARD, 7, 134, 150, 10)))
        .Add(dlg::DefPushButton("OK", IDOK, 116, 146, 50, 14))
        .Add(dlg::PushButton("Cancel", IDCANCEL, 173, 146, 50, 14));
    return dialog;
}

// ---- The signal calibration dialog ----

DialogTemplate CalibrateTemplate() {
    // The right column starts at 215 and is split into two fields 54 wide with 6 between them (215
    // to 269, 275 to 329), leaving a margin of 7. The "Ti" names are window classes that must be
    // registered before the dialog is created. The spin control has no automatic buddy style, so
    // the reference display beside it changes only when the dialog's code handles the spin's
    // messages.
    DialogTemplate dialog{"RSSI Calibration", 0, 0, 336, 206};
    dialog.Add(dlg::Control("", IDC_CAL_LABEL, "TiLabel", 0, 7, 5, 322, 14))
        .Add(dlg::Control("", IDC_CAL_SPECTRUM, "TiSpectrumDisplay", 0, 7, 24, 200, 150))
        .Add(dlg::LText("Frequency (MHz):", IDC_STATIC, 215, 24, 110, 8))
        .Add(dlg::Control("", IDC_CAL_FREQUENCY_DISPLAY, "TiSevenSegmentAnalog", 0, 215, 34, 114, 20))
        .Add(dlg::LText("Tune to:", IDC_STATIC, 215, 60, 34, 8))
        .Add(dlg::EditText(IDC_CAL_FREQUENCY_EDIT, 251, 58, 78, 12))
        .Add(dlg::LText("Raw reading:", IDC_STATIC, 215, 76, 54, 8))
        .Add(dlg::Control("", IDC_CAL_RAW, "TiSevenSegmentAnalog", 0, 215, 86, 54, 18))
        .Add(dlg::LText("Table level:", IDC_STATIC, 275, 76, 54, 8))
        .Add(dlg::Control("", IDC_CAL_LEVEL, "TiSevenSegmentAnalog", 0, 275, 86, 54, 18))
        .Add(dlg::LText("Reference level (dB):", IDC_STATIC, 215, 110, 114, 8))
        .Add(dlg::Control("", IDC_CAL_REFERENCE, "TiSevenSegmentAnalog", 0, 215, 120, 54, 18))
        .Add(dlg::Control("", IDC_CAL_SPIN, "msctls_updown32", UDS_ARROWKEYS, 271, 120, 12, 18))
        .Add(dlg::PushButton("Set Point", IDC_CAL_SET_POINT, 215, 146, 54, 14))
        .Add(dlg::PushButton("Fill", IDC_CAL_FILL, 275, 146, 54, 14))
        .Add(dlg::PushButton("Reset", IDC_CAL_RESET, 7, 185, 50, 14))
        .Add(dlg::DefPushButton("OK", IDOK, 215, 185, 54, 14))
        .Add(dlg::PushButton("Cancel", IDCANCEL, 275, 185, 54, 14));
    return dialog;
}

// ---- The Configuration dialog, its first-run prompt and the HF frequency format ----

DialogTemplate MainConfigTemplate() {
    // BS_ICON makes a button show a picture in place of text, which is why the launcher buttons
    // below have empty captions.
    constexpr DWORD kIconButton = BS_ICON | 0x300 | 0xC00; // centred both ways
    // Rows are 32 units apart, from y = 32 to y = 128, and the right column repeats the left one
    // 168 units further on. The panel ends at y = 163, so the left column has no room for a fifth
    // row. The dial-up text has an id of its own, unlike the other texts, so that code can reach
    // it.
    DialogTemplate dialog{"Configuration", 0, 0, 360, 200};
    // The instrument kit's panel lies behind everything but "Done".
    dialog.Add(dlg::Control("", IDC_MAIN_CONFIG_PANEL, "TiPanel", 0, 4, 8, 352, 155))
        .Add(dlg::PushButton("", IDC_DEVICE_SETTINGS, 16, 32, 28, 24, kIconButton))
        .Add(dlg::LText("Device Settings - Add and remove radios and decoder devices, change port settings, "
                        "special radio options.",
                        IDC_STATIC, 52, 32, 128, 24))
        .Add(dlg::PushButton("", IDC_ALARM_SETTINGS, 16, 64, 28, 24, kIconButton))
        .Add(dlg::LText(
            "Alarm Settings - Add, remove and configure alarms. Alarms can be activated by traffic "
            "on selected radio channels.",
            IDC_STATIC, 52, 64, 128, 24))
        .Add(dlg::PushButton("", IDC_USER_DEFINED_FIELDS, 16, 96, 28, 24, kIconButton))
        .Add(dlg::LText("User Defined Fields - Add, remove and configure user defined database fields. User "
                        "defined fields are stored in each channel.",
                        IDC_STATIC, 52, 96, 128, 32)) // four lines in this font
        .Add(dlg::PushButton("", IDC_MULTI_RADIO, 16, 128, 28, 24, kIconButton))
        .Add(dlg::LText("Multiple radio configuration and associations.", IDC_STATIC, 52, 131, 128, 18))
        .Add(dlg::PushButton("", IDC_SPECIAL_SETTINGS, 184, 32, 28, 24, kIconButton))
        .Add(dlg::LText("Special Settings - Global settings and configuration reset.", IDC_STATIC, 220, 35,
                        128, 18))
        .Add(dlg::PushButton("", IDC_GLOBAL_AUDIO_SETTINGS, 184, 64, 28, 24, kIconButton))
        .Add(dlg::LText("Global audio settings.", IDC_STATIC, 220, 71, 128, 10))
        .Add(dlg::PushButton("", IDC_DIAL_UP_SETTINGS, 184, 96, 28, 24, kIconButton))
        .Add(dlg::LText("Dial-up Settings - Configure remote site telephone numbers and calling card "
                        "information.",
                        IDC_DIAL_UP_TEXT, 220, 96, 128, 24))
        .Add(dlg::DefPushButton("Done", IDOK, 157, 170, 44, 24));
    return dialog;
}

DialogTemplate FirstRunPromptTemplate() {
    // The rows carry no coordinates, unlike the templates above, so their order is what counts.
    // The text promises that OK opens the device settings and Cancel quits; whoever runs the
    // dialog has to treat IDOK and IDCANCEL that way.
    return dlg::Form("First-Time Configuration",
                     {
                         dlg::LText("Welcome!", IDC_STATIC),
                         dlg::LText("Before you begin, you must configure at least one radio.", IDC_STATIC),
                         dlg::LText("Press OK to open the device settings, or Cancel to quit.", IDC_STATIC),
                         dlg::Buttons({dlg::DefPushButton("OK", IDOK), dlg::PushButton("Cancel", IDCANCEL)}),
                     });
}

DialogTemplate FreqFormatTemplate() {
    // WS_GROUP on the first button starts the radio group, so that choosing one button clears the
    // other. kHz has to stay first, because the choice is read as an index, 0 for kHz and 1 for
    // MHz. Both captions show the same frequency in the two formats.
    return dlg::Form(
        "HF Frequency Format",
        {
            dlg::Group("Show HF frequencies in",
                       {
                           dlg::Styled(dlg::RadioButton("kHz (14230.00)", IDC_FREQ_FORMAT_KHZ), WS_GROUP),
                           dlg::RadioButton("MHz (14.230000)", IDC_FREQ_FORMAT_MHZ),
                       }),
            dlg::Buttons({dlg::DefPushButton("OK", IDOK), dlg::PushButton("Cancel", IDCANCEL)}),
        });
}

// Registers the three dialogs and the icons of the launcher's buttons. An icon is stored under the
// id of the button that shows it, so a new icon button in MainConfigTemplate needs a row in the
// table below.
void AddConfigurationResources(CResourceModule& m) {
    m.AddDialog(IDD_MAIN_CONFIG, MainConfigTemplate());
    m.AddDialog(IDD_FIRST_RUN_PROMPT, FirstRunPromptTemplate());
    m.AddDialog(IDD_FREQ_FORMAT, FreqFormatTemplate());
    // The audio settings' button shows Engine's picture of the same number, as its launcher does.
    const std::pair<UINT, GlyphButton> icons[] = {
        {IDC_DEVICE_SETTINGS, {0, Glyph::Radio, QColor(40, 110, 200)}},
        {IDC_ALARM_SETTINGS, {0, Glyph::Target, QColor(200, 60, 50)}},
        {IDC_USER_DEFINED_FIELDS, {0, Glyph::Document, QColor(60, 150, 80)}},
        {IDC_MULTI_RADIO, {0, Glyph::Cascade, QColor(120, 80, 170)}},
        {IDC_SPECIAL_SETTINGS, {0, Glyph::Wand, QColor(90, 100, 110)}},
        {IDC_DIAL_UP_SETTINGS, {0, Glyph::Globe, QColor(220, 140, 30)}},
    };
    // Only the glyph and the colour of each entry are used; the command id in it is 0 because the
    // icon's id comes from the first half of the pair.
    for (const auto& [id, icon] : icons)
        m.AddIcon(id, GlyphImage(icon.glyph, icon.colour, 32, 32));
}
} // namespace

// The one function here that other code can call: it fills the module it is given with everything
// built above. The pictures are painted during the call, and the module has to be filled before a
// window or dialog asks for one of these ids.
void AddShellResources(CResourceModule& m) {
    m.AddString(IDR_MAINFRAME, "Veltrim");
    AddMainMenu(m);
    AddMainToolBar(m);
    AddPrompts(m);
    m.AddIcon(IDR_MAINFRAME, GlyphImage(Glyph::Radio, QColor(40, 110, 200), 32, 32));
    m.AddBitmap(IDB_SPLASH, SplashImage());
    // One colour for each rig icon, so the rigs differ by colour and not by shape.
    const QColor rigColours[5] = {QColor(40, 110, 200), QColor(60, 170, 80), QColor(220, 120, 40),
                                  QColor(150, 60, 170), QColor(200, 50, 50)};
    // The 5 matches both the colour table and the id range: i = 4 gives 27315 + 4 = 27319, the
    // last id kept for rig icons. More rigs need both extended.
    for (UINT i = 0; i < 5; ++i)
        m.AddIcon(IDI_RIG_FIRST + i, GlyphImage(Glyph::Radio, rigColours[i], 32, 32));
    m.AddIcon(IDI_VOLUME_PANE, GlyphImage(Glyph::Speaker, QColor(70, 90, 110), 16, 16));
    m.AddIcon(IDI_GPS_PANE, GlyphImage(Glyph::Satellite, QColor(70, 90, 110), 16, 16));
    m.AddBitmap(IDB_RIG_SELECT_ICONS, RigSelectIcons());
    // The hot spots follow the drawings in DragCursor: the middle of the ring for the refused
    // cursor, the tip of the arrow for the other two.
    for (UINT cursor : {kDragCursorAllowed, kDragCursorRefused, kDragCursorBuilt})
        m.AddCursor(cursor, DragCursor(cursor), cursor == kDragCursorRefused ? QPoint(15, 15) : QPoint(1, 1));
    m.AddDialog(IDD_GLOBAL_RIG_SELECT, GlobalRigSelectTemplate());
    m.AddDialog(IDD_CALIBRATE, CalibrateTemplate());
    AddConfigurationResources(m);
    AddSharedPictures(m);
}
