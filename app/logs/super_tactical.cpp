/*
 * Fills a pane with one cell per item of the open radios' scan documents and changes lock-outs,
 * options and colours from it. One timer rebuilds the item list and lays it out when it differs; a
 * faster path, the other timer, applies queued updates and blinks active cells. The grid finds an
 * item through m_cellMap and its object through the model, and the cell type paints from bits that
 * FormatCell stored. m_busy holds both timers off while a menu, a box or a lock change works with
 * indexes and pointers into those shared lists.
 */
#include "mfc/precompiled.h"

#include "logs/super_tactical.h"

#include "dravik/trimmed_text.h"
#include "logs/recent_intercepts.h"

#include "radio/RadioFrame.h"
#include "radio/radioview.h"
#include "shell/glyphs.h"
#include "shell/rig.h"

#include "dravik/device_descriptor.h"
#include "dravik/frequency_format.h"
#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/object.h"
#include "dravik/profile_objects.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "dravik/ui/object_doc.h"
#include "dravik/ui/scan_colors.h"
#include "grid/object_edit.h"
#include "mfc/ddx.h"
#include "mfc/dialog_template.h"
#include "mfc/menu.h"
#include "mfc/resources.h"
#include "mfc/win_app.h"

#include <QCursor>
#include <QDateTime>
#include <QEventLoop>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <strings.h>

IMPLEMENT_DYNCREATE(CSuperTactical, CEnhancedFormView)

namespace {

constexpr COLORREF kButtonFace = RGB(240, 240, 240);

// The DMA scan-list view's item operations and their values.
constexpr BYTE kDmaLockout = 1, kDmaLock = 8, kDmaScan = 19;
constexpr BYTE kDmaSwitchA = 14, kDmaSwitchAOff = 18, kDmaSwitchAOn = 17;
constexpr BYTE kDmaSwitchB = 44, kDmaSwitchBOff = 30, kDmaSwitchBOn = 28;
// The update hints of a lock, a switch A and a switch B change.
constexpr UINT kHintLock = 1018, kHintSwitchA = 1008, kHintSwitchB = 1019;

// Items name their radio by title, so this test decides which cells belong to one radio. Case does
// not count.
bool SameTitle(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

QColor Colour(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// "Arial" where the machine has it; the desktop's sans-serif face otherwise.
QString Face(const char* face) {
    // The family list is read at the first call and kept, since a layout asks for several faces
    // each time.
    static const QStringList families = QFontDatabase().families();
    return families.contains(face) ? QString(face) : QString("Sans Serif");
}

// Whether `object` is still part of the document (a scan list's entries' objects count).
bool StillShown(CObjectDoc* document, const Object* object) {
    // False without a document or root. Callers that can go on without a document test for that
    // case before they ask.
    Object* root = document ? document->GetRoot() : nullptr;
    return root && ObjectOfDocument(root, object);
}

bool Lockable(uint32_t type) {
    return type == OBJECT_TYPE_CHAN || type == OBJECT_TYPE_RANGE || type == OBJECT_TYPE_USER ||
           type == OBJECT_TYPE_FREQ || type == OBJECT_TYPE_TALK;
}

// The byte that holds the lock-out of a lockable item's object; null for other kinds.
uint8_t* LockByteOf(uint32_t type, Object* object) {
    // Frequencies and talk groups keep the state where LockoutOf finds it; the other lockable
    // kinds use the object's own m_lockout.
    if (!object || !Lockable(type)) return nullptr;
    return type == OBJECT_TYPE_FREQ || type == OBJECT_TYPE_TALK ? LockoutOf(object) : &object->m_lockout;
}

// The row number is what a cell stores as its text colour: 0 to 7 are the item colours of the
// Color menu, 8 is a radio cell, 9 the clock and the blink phase, 10 an empty cell and the
// lock-out hatch.
constexpr SuperTacticalColours kStandard[] = {
    {RGB(0, 0, 0), RGB(213, 213, 213), RGB(224, 224, 224), RGB(0, 0, 0)},
    {RGB(0, 0, 0), RGB(255, 217, 221), RGB(255, 255, 255), RGB(224, 0, 90)},
    {RGB(0, 0, 0), RGB(172, 255, 172), RGB(255, 255, 255), RGB(0, 132, 0)},
    {RGB(0, 0, 0), RGB(200, 209, 255), RGB(224, 224, 224), RGB(0, 0, 255)},
    {RGB(0, 0, 0), RGB(170, 236, 255), RGB(224, 224, 224), RGB(0, 128, 164)},
    {RGB(0, 0, 0), RGB(255, 255, 225), RGB(0, 0, 0), RGB(255, 255, 0)},
    {RGB(0, 0, 0), RGB(255, 193, 255), RGB(0, 0, 0), RGB(230, 0, 230)},
    {RGB(0, 0, 0), RGB(255, 211, 168), RGB(0, 0, 0), RGB(255, 129, 2)},
    {RGB(128, 0, 0), RGB(249, 238, 232), 0, 0},
    {RGB(0, 0, 0), RGB(255, 255, 255), 0, 0},
    {RGB(64, 64, 64), RGB(255, 255, 255), 0, 0},
};

// Indexed by the system type byte, so the order carries the meaning and a new name belongs at the
// end.
constexpr const char* kSystemNames[] = {"Conventional", "Type 1",  "Type 2", "LTR",      "PL",
                                        "DPL",          "EDACS",   "None",   "EDACS-N",  "EDACS-SCAT",
                                        "UNK",          "PPT",     "P25",    "MPT-1327", "TETRA",
                                        "CMS",          "OpenSky", "iDEN",   "D-Star",   "MOTOTRBO"};

// The submenu of a kind in menu 30174.
int SubmenuOf(uint32_t type) {
    // A kind that is not listed, a channel or a range among them, gets submenu 5, the channel's.
    switch (type) {
    case ST_TYPE_RADIO:
        return 0;
    case OBJECT_TYPE_BANK:
        return 1;
    case OBJECT_TYPE_SITE:
        return 2;
    case OBJECT_TYPE_POOL:
        return 3;
    case OBJECT_TYPE_FREQ:
        return 4;
    case OBJECT_TYPE_TALK:
        return 6;
    case OBJECT_TYPE_USER:
        return 7;
    default:
        return 5;
    }
}

} // namespace

// Modes 1 and 2 replace the table with red or green on black, where the eight item colours look
// alike; other modes read kStandard. An index out of range takes the nearest end, so 200 gives row
// 10.
SuperTacticalColours SuperTacticalPalette(int mode, int index) {
    index = std::clamp(index, 0, 10);
    if (mode != 1 && mode != 2) return kStandard[index];
    const COLORREF bright = mode == 1 ? RGB(255, 0, 0) : RGB(0, 255, 0);
    const COLORREF dark = mode == 1 ? RGB(128, 0, 0) : RGB(0, 128, 0);
    if (index <= 8) return {bright, RGB(0, 0, 0), RGB(0, 0, 0), index <= 7 ? dark : COLORREF(0)};
    if (index == 9) return {RGB(0, 0, 0), bright, 0, 0};
    return {RGB(0, 0, 0), RGB(0, 0, 0), 0, 0};
}

const char* SuperTacticalSystemName(uint8_t type) {
    // The table has 20 names, so type 19 is the last with a text and type 20 gives an empty string
    // instead of a read past the end.
    return type < std::size(kSystemNames) ? kSystemNames[type] : "";
}

// ---- The cell ----

CSuperTactCell::CSuperTactCell() = default;

int CSuperTactCell::ColourMode() {
    const CScanColors* colours = CScanColors::Get();
    return colours ? colours->displayScheme : 0;
}

// Paints from the cell alone: the parameter bits say what to draw, and the low byte of the text
// colour is a palette row, not a colour. The order is background, button strip, pictures, then the
// text clipped to the room that is left.
void CSuperTactCell::OnDraw(CDC* dc, RECT* rect, int col, long row, CUGCell* cell, int, int current) {
    QPainter* p = dc ? dc->GetPainter() : nullptr;
    auto* grid = dynamic_cast<CSuperTacticalGrid*>(m_ctrl);
    if (!p || !grid) return;
    const CRect r(*rect);
    const LONG_PTR bits = cell->GetParam();
    std::string text = cell->GetText();
    // The clock's text is made at each painting, so redrawing the cell is enough to advance it.
    // s_now supplies the time when it is set.
    if (bits & ST_CELL_CLOCK)
        text =
            (s_now ? s_now() : QDateTime::currentDateTime()).toString("yyyy/MM/dd   HH:mm:ss").toStdString();
    const int mode = ColourMode();
    SuperTacticalColours row10 = SuperTacticalPalette(mode, 10);
    SuperTacticalColours colours = SuperTacticalPalette(mode, int(cell->GetTextColor() & 0xFF));
    COLORREF fore = colours.text, back = colours.back;
    // The first match wins: empty, then radio, then group. The blink below overrides whichever was
    // chosen.
    if (bits & ST_CELL_EMPTY) {
        fore = row10.text, back = row10.back;
    } else if (bits & ST_CELL_RADIO) {
        const SuperTacticalColours radio = SuperTacticalPalette(mode, 8);
        fore = radio.text, back = radio.back;
    } else if (bits & ST_CELL_GROUP) {
        fore = colours.groupText, back = colours.groupBack;
        text += ":";
    }
    // The stars stay in both phases of the blink; only the colours change with m_blink, which the
    // view's timer turns.
    if (bits & ST_CELL_ACTIVE) {
        text = "* " + text + " *";
        if (grid->m_blink) {
            const SuperTacticalColours blink = SuperTacticalPalette(mode, 9);
            fore = blink.text, back = blink.back;
        }
    }

    p->save();
    const QRect cellRect(r.left, r.top, r.Width(), r.Height());
    const bool empty = bits & ST_CELL_EMPTY;
    const int button = empty ? 0 : s_buttonWidth;
    // The text area stops one pixel short of the button, where the dividing line goes. A cell
    // narrower than its button gets width 0, not a negative one.
    const QRect textArea(r.left, r.top, std::max(r.Width() - button - 1, 0), r.Height());
    // A permanent lock-out wins when both bits are set and shows crossed lines instead of single
    // diagonals. The back colour is filled first because a hatch brush paints only its lines.
    if (bits & (ST_CELL_LOCKED_OUT | ST_CELL_PERM_LOCKED_OUT)) {
        p->fillRect(cellRect, Colour(back));
        const Qt::BrushStyle hatch =
            (bits & ST_CELL_PERM_LOCKED_OUT) ? Qt::DiagCrossPattern : Qt::BDiagPattern;
        p->fillRect(cellRect, QBrush(Colour(row10.text), hatch));
    } else if (bits & (ST_CELL_RADIO | ST_CELL_ACTIVE)) {
        p->fillRect(cellRect, Colour(back));
        p->setPen(Qt::black);
        p->setBrush(Colour(back));
        // An outline drawn with a one-pixel pen covers one pixel more than the rectangle's width
        // and height, so it is shrunk by one to stay inside.
        p->drawRect(textArea.adjusted(0, 0, -1, -1));
    } else if (bits & ST_CELL_CLOCK) {
        p->setPen(Qt::black);
        p->setBrush(Colour(back));
        p->drawRect(cellRect.adjusted(0, 0, -1, -1));
    } else {
        p->fillRect(cellRect, Colour(back));
        if (empty) {
            p->setPen(QColor(192, 192, 192));
            p->drawRect(cellRect.adjusted(0, 0, -1, -1));
        }
    }

    CFont* rounded = grid->m_fonts[1].get();
    if (!empty) {
        const QRect strip(r.right - button, r.top, button, r.Height());
        // One cell object paints the whole grid, so the pressed look is tied to the column and row
        // where the press began.
        const bool down = m_pressed && m_pressedCol == col && m_pressedRow == row && current;
        p->fillRect(strip, Colour(kButtonFace));
        p->setPen(down ? QColor(64, 64, 64) : QColor(160, 160, 160));
        p->setBrush(Qt::NoBrush);
        p->drawRect(strip.adjusted(0, 0, -1, -1));
        p->setPen(Colour(kButtonFace));
        p->drawLine(strip.left() - 1, strip.top(), strip.left() - 1, strip.bottom());
        if (rounded) p->setFont(rounded->GetQFont());
        p->setPen(Qt::black);
        p->drawText(strip, Qt::AlignCenter, (bits & ST_CELL_CLOCK) ? "?" : "...");
    }

    int indent = 11;
    QRect area = textArea;
    // An active cell has its stars and no picture. Another cell at least 16 pixels high shows one
    // picture at most, tried in the order option 1, hit, radio. Option 1 sits at the right and
    // takes 17 pixels from the text; the other two sit at the left.
    if (bits & ST_CELL_ACTIVE) {
        indent = 2;
    } else if (r.Height() >= 16) {
        const auto image = [&](int index, int x) {
            if (const QPixmap* picture = m_images.Image(index))
                p->drawPixmap(x, r.top + (r.Height() - 16) / 2, *picture);
        };
        if (bits & ST_CELL_OPTION1) {
            image(51, area.right() - 16);
            area.setWidth(std::max(area.width() - 17, 0));
        } else if (bits & ST_CELL_HIT) {
            image(27, r.left);
        } else if (bits & ST_CELL_RADIO) {
            image(4, r.left);
            indent = 17;
        }
    }
    if (CFont* font = cell->GetFont()) p->setFont(font->GetQFont());
    p->setPen(Colour(fore));
    // Keeps a long label out of the option picture and the button. The restore at the end lifts
    // the clip again.
    p->setClipRect(area);
    if (bits & ST_CELL_CLOCK)
        p->drawText(area, Qt::AlignCenter, QString::fromStdString(text));
    else
        p->drawText(area.adjusted(indent, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                    QString::fromStdString(text));
    p->restore();
}

// A nonzero `updn` is the press and zero the release. A press on the button strip is taken and its
// cell and rectangle remembered; a press elsewhere is left to the grid, whose own handler changes
// the lock-out.
BOOL CSuperTactCell::OnLClicked(int col, long row, int updn, RECT* rect, POINT* point) {
    auto* grid = dynamic_cast<CSuperTacticalGrid*>(m_ctrl);
    if (!grid || grid->GetReadOnly(col, row)) return FALSE;
    const CRect strip(rect->right - s_buttonWidth, rect->top, rect->right, rect->bottom);
    if (updn) {
        if (!strip.PtInRect(*point)) {
            // With no cell remembered, OnMouseMove ignores the drag that follows this press.
            m_pressedCol = -1, m_pressedRow = -1;
            return FALSE;
        }
        m_pressed = true;
        m_pressedCol = col, m_pressedRow = row;
        m_buttonRect = strip;
        grid->RedrawCell(col, row);
        return TRUE;
    }
    if (!m_pressed) return FALSE;
    // Cleared before the redraw, so the strip is painted released. The menu is asked for only when
    // the pointer is still on the strip where the press began; 100 is the message OnCellTypeNotify
    // acts on.
    m_pressed = false;
    grid->RedrawCell(m_pressedCol, m_pressedRow);
    if (m_buttonRect.PtInRect(*point)) grid->OnCellTypeNotify(grid->m_cellType, col, row, 100, 0);
    return TRUE;
}

BOOL CSuperTactCell::OnDClicked(int, long, RECT*, POINT*) {
    return TRUE;
}

// While the left button is held, m_pressed follows whether the pointer is on the remembered strip.
// The button thus comes up when dragged off, and a release there opens no menu. A redraw is made
// only when the state changes.
BOOL CSuperTactCell::OnMouseMove(int, long, POINT* point, UINT flags) {
    if (!(flags & MK_LBUTTON) || m_pressedCol < 0 || !m_ctrl) return FALSE;
    const bool inside = m_buttonRect.PtInRect(*point);
    if (inside != m_pressed) {
        m_pressed = inside;
        m_ctrl->RedrawCell(m_pressedCol, m_pressedRow);
    }
    return FALSE;
}

void CSuperTactCell::GetEditArea(RECT* rect) {
    // The extra pixel is the dividing line that OnDraw puts to the left of the button.
    rect->right -= s_buttonWidth + 1;
}

// ---- The grid ----

BEGIN_MESSAGE_MAP(CSuperTacticalGrid, CGrid)
ON_COMMAND(ID_ST_PAUSE_RADIO, OnPauseRadio)
ON_COMMAND(ID_ST_RESUME_RADIO, OnResumeRadio)
ON_COMMAND(ID_ST_SCAN, OnSetScan)
ON_COMMAND(ID_ST_SCAN_2, OnSetScan)
ON_COMMAND(ID_ST_LOCK_OUT, OnSetLockout)
ON_COMMAND(ID_ST_LOCK_OUT_2, OnSetLockout)
ON_COMMAND(ID_ST_LOCK_OUT_3, OnSetLockout)
ON_COMMAND(ID_ST_RELEASE_ALL, OnReleaseAll)
ON_COMMAND(ID_ST_PROPERTIES, OnEditProperties)
ON_COMMAND(ID_ST_RECENT, OnRecentIntercepts)
ON_COMMAND(ID_ST_OPTION2, OnToggleOption2)
ON_COMMAND(ID_ST_OPTION1, OnToggleOption1)
ON_COMMAND_RANGE(ID_ST_COLOUR_FIRST, ID_ST_COLOUR_FIRST + 7, OnChangeColor)
END_MESSAGE_MAP()

CSuperTacticalGrid::CSuperTacticalGrid() {
    // The number returned here is what PlaceItems and FormatCell store in the cells to have them
    // painted and clicked through m_cell, so it must exist before the first layout.
    m_cellType = AddCellType(&m_cell);
    m_cell.m_images.Create(IDB_SUPER_TACTICAL_IMAGES, 16, 1, RGB(255, 255, 255));
}

CSuperTacticalGrid::~CSuperTacticalGrid() = default;

// Strips the grid down to a plain board without headings or scroll bars. The row and column counts
// last only until PlaceItems sets its own. m_setUp comes last because the view's apply timer waits
// for it.
void CSuperTacticalGrid::Setup(int rows, int cols) {
    SetGridIdent("SuperTacticalGrid");
    PreSetup();
    PostSetup();
    SetNumberSheets(1);
    SetSheetNumber(0);
    SetNumberCols(cols, FALSE);
    SetNumberRows(rows, FALSE);
    SetSH_Width(0);
    SetTH_Height(0);
    EnableCellOverLap(FALSE);
    SetUniformRowHeight(1);
    SetVS_Width(0);
    SetHS_Height(0);
    m_setUp = 1;
}

// Places the items column by column, from top to bottom, writes each one's row and column back
// into it and rebuilds m_cellMap. Items beyond rows times columns get no cell and no map entry.
void CSuperTacticalGrid::PlaceItems(int rows, int cols, STITEMArray& items) {
    rows = std::max(rows, 1), cols = std::max(cols, 1);
    SetNumberCols(cols, FALSE);
    SetNumberRows(rows, FALSE);
    CRect client;
    GetClientRect(&client);
    // The division rounds down, so 300 pixels over 7 columns gives 42 each and leaves 6 unused at
    // the right.
    const int colWidth = client.Width() / cols;
    const int rowHeight = std::max(client.Height() / rows, 1);
    // As wide as the row is high, which makes the button square. Painting and the click tests both
    // read this shared value, so it has to be set before the redraw.
    CSuperTactCell::s_buttonWidth = rowHeight;

    const auto font = [rowHeight](const char* face, int weight, bool italic) {
        QFont made(Face(face));
        // Two thirds of the row height, so a 24-pixel row gets 16-pixel text. Rows of 4 pixels or
        // less use their full height, as two thirds would shrink towards nothing.
        made.setPixelSize(rowHeight > 4 ? rowHeight * 2 / 3 : rowHeight);
        made.setWeight(weight >= 700 ? QFont::Bold : weight >= 600 ? QFont::DemiBold : QFont::Normal);
        made.setItalic(italic);
        auto result = std::make_unique<CFont>();
        result->SetQFont(made);
        return result;
    };
    // FormatCell picks these by position: 0 for plain items, 1 for radios and the clock, 2 for
    // groups, 3 for active items.
    m_fonts[0] = font("Arial", 400, false);
    m_fonts[1] = font("Arial Rounded MT Bold", 400, false);
    m_fonts[2] = font("Arial", 700, true);
    m_fonts[3] = font("Arial", 600, true);
    SetDefFont(m_fonts[0].get());
    m_cellMap.clear();

    int j = 0, i = 0;
    for (size_t index = 0; index < items.size(); ++index) {
        if (j >= rows || i >= cols) break;
        items[index].row = j;
        items[index].col = i;
        FormatCell(j, i, items[index]);
        // The key counts cells down the columns: with 10 rows, column 2 and row 3 give 23. ItemAt
        // works it out again from the grid's row count, so that count and this map must change
        // together.
        m_cellMap[long(rows) * i + j] = int(index);
        if (++j >= rows) {
            j = 0;
            if (++i >= cols) break;
        }
    }
    // Goes on from the cell where the items ended, as i and j carry over from the loop above, and
    // starts each later column at row 0. Setting the parameter afresh also removes bits left by an
    // earlier layout.
    for (; i < cols; ++i, j = 0)
        for (; j < rows; ++j) {
            CUGCell cell;
            GetCell(i, j, &cell);
            cell.SetCellType(m_cellType);
            cell.SetParam(ST_CELL_EMPTY);
            cell.SetText("");
            SetCell(i, j, &cell);
        }
    for (long r = 0; r < rows; ++r)
        SetRowHeight(r, rowHeight);
    for (int c = 0; c < cols; ++c)
        SetColWidth(c, colWidth);
    RedrawAll();
}

// Turns an item's state into the bits, palette row and font that OnDraw uses. The bits start from
// zero each time, so a state that has ended leaves no trace. Note the argument order: row first
// here, column first in the grid's GetCell and SetCell.
void CSuperTacticalGrid::FormatCell(int row, int col, const STITEM& item) {
    CUGCell cell;
    if (GetCell(col, row, &cell) != UG_SUCCESS) return;
    cell.SetCellType(m_cellType);
    LONG_PTR bits = 0;
    switch (item.type) {
    case ST_TYPE_CLOCK:
        cell.SetTextColor(9);
        bits |= ST_CELL_CLOCK;
        break;
    case OBJECT_TYPE_BANK:
    case OBJECT_TYPE_SITE:
    case OBJECT_TYPE_POOL:
        cell.SetTextColor(item.color);
        bits |= ST_CELL_GROUP;
        break;
    case OBJECT_TYPE_CHAN:
    case OBJECT_TYPE_FREQ:
    case OBJECT_TYPE_USER:
    case OBJECT_TYPE_TALK:
        cell.SetTextColor(item.color);
        break;
    case ST_TYPE_RADIO:
        cell.SetTextColor(8);
        bits |= ST_CELL_RADIO;
        break;
    default:
        break;
    }
    if (item.lockedOut) bits |= ST_CELL_LOCKED_OUT;
    if (item.permLockedOut) bits |= ST_CELL_PERM_LOCKED_OUT;
    // An active item carries the hit bit as well, whatever its own hit field says.
    if (item.active) bits |= ST_CELL_ACTIVE | ST_CELL_HIT;
    if (item.option1) bits |= ST_CELL_OPTION1;
    if (item.hit) bits |= ST_CELL_HIT;
    cell.SetParam(bits);
    // The first match decides, so an active radio cell keeps the radio's font and an active group
    // the group's.
    const int font = (bits & ST_CELL_GROUP)    ? 2
                     : (bits & ST_CELL_RADIO)  ? 1
                     : (bits & ST_CELL_ACTIVE) ? 3
                     : (bits & ST_CELL_CLOCK)  ? 1
                                               : 0;
    cell.SetFont(m_fonts[size_t(font)].get());
    cell.SetText(item.label.c_str());
    SetCell(col, row, &cell);
}

// Refuses editing in the cell: its text is written from the item by FormatCell and nothing here
// reads it back.
int CSuperTacticalGrid::OnEditStart(int, long, QWidget**) {
    return FALSE;
}

// Answers -1 for a cell without an item, which callers must test before they index m_items.
int CSuperTacticalGrid::ItemAt(int col, long row) const {
    const auto found = m_cellMap.find(long(GetNumberRows()) * col + row);
    return found == m_cellMap.end() ? -1 : found->second;
}

// When two rigs share a title the first in the list is taken, for the commands as well as for the
// window lookup.
Rig* CSuperTacticalGrid::FindRig(const std::string& title) {
    for (Rig* rig : RigList())
        if (rig && SameTitle(rig->name, title)) return rig;
    return nullptr;
}

CRadioFrame* CSuperTacticalGrid::GetRigFrame(Rig* rig) {
    if (!rig) return nullptr;
    // Passes over a frame that has no window or is closing, so a null answer also means that the
    // radio's window is on its way out.
    for (CWnd* window : rig->windows)
        if (auto* frame = dynamic_cast<CRadioFrame*>(window); frame && frame->m_hWnd && !frame->m_closing)
            return frame;
    return nullptr;
}

CObjectDoc* CSuperTacticalGrid::GetFrameDocument(CRadioFrame* frame) {
    // The radio view holds the scan document; the active view may be one of the window's tabs.
    CView* view = frame ? frame->GetRadioView() : nullptr;
    if (!view) view = frame ? frame->GetActiveView() : nullptr;
    return view ? dynamic_cast<CObjectDoc*>(view->GetDocument()) : nullptr;
}

// Sets (nonzero) or clears (0) an item's lock-out in its object and its radio. The answer is 0
// when done, 1 when the radio is busy and -1 for an unusable item or a failed command. A bank,
// site or pool only passes the state to the items below it, and its answer is that of the last of
// them.
int CSuperTacticalGrid::SetItemLock(BYTE state, int index) {
    if (!m_owner || !m_owner->m_model.m_items || !m_owner->m_model.m_objects) return -1;
    STITEMArray& items = *m_owner->m_model.m_items;
    if (index < 0 || index >= int(items.size())) return -1;
    const STITEM item = items[size_t(index)];
    Object* object = m_owner->m_model.ObjectOf(item);
    if (!object) return -1;
    Rig* rig = FindRig(item.radioName);
    CRadioFrame* frame = GetRigFrame(rig);
    CObjectDoc* document = GetFrameDocument(frame);
    // Objects come from the last rebuild. One that has since left the document must not be written
    // to.
    if (document && !StillShown(document, object)) return -1;
    // Kept and put back instead of simply cleared, because calls nest: a group calls this method
    // for its items, and SetRadioLocks holds the flag around its own calls.
    const bool wasBusy = m_owner->m_busy;
    m_owner->m_busy = true;
    int answer = 0;
    uint8_t op = 0;
    Object* target = nullptr;
    switch (item.type) {
    case OBJECT_TYPE_BANK:
    case OBJECT_TYPE_SITE:
    case OBJECT_TYPE_POOL:
        for (int i = 0; i < int(items.size()); ++i) {
            const STITEM& other = items[size_t(i)];
            if (i == index || !SameTitle(other.radioName, item.radioName)) continue;
            // A bank's items name it by tag, a site's or pool's by parent id. A parent id of 0
            // means no parent; without the last test a group whose own id is 0 would take in such
            // items.
            const bool below = item.type == OBJECT_TYPE_BANK
                                   ? other.parentTag == item.tag
                                   : other.parentId == item.ownId && other.parentId != 0;
            if (below) answer = SetItemLock(state, i);
        }
        break;
    case OBJECT_TYPE_CHAN:
        object->m_lockout = state;
        op = state ? ECMD_LOCKOUT : ECMD_UNLOCK;
        break;
    case OBJECT_TYPE_RANGE:
        // The engine's lock-out of a range marks one frequency of it (the item has none); the
        // whole range is switched off and on, as the radio window's stored lock-outs do it.
        object->m_lockout = state;
        op = state ? ECMD_FLAG_CLEAR : ECMD_FLAG_SET;
        break;
    case OBJECT_TYPE_USER:
        object->m_lockout = state ? 255 : 0;
        op = state ? 33 : 32;
        break;
    case OBJECT_TYPE_FREQ:
    case OBJECT_TYPE_TALK:
        // A DMA scanner's objects change through its scan-list view, which sends the scanner
        // its command; one already in the state asked for sends nothing.
        if (const uint8_t* lockout = LockoutOf(object); !lockout || *lockout == state) {
            // This early way out has to put the flag back itself; otherwise both timers would stay
            // held. It also leaves the document unmarked, since nothing changed.
            m_owner->m_busy = wasBusy;
            return 0;
        }
        target = object;
        break;
    default:
        break;
    }
    // Frequencies and talk groups set `target`, and the other lockable kinds set `op`. A group
    // sets neither, so nothing is sent for it beyond what its items sent.
    if (rig && DmaScanner(rig) && target) {
        answer = DmaItemOperation(frame, target, kDmaLockout, state ? kDmaLock : kDmaScan, LockoutOf(target));
    } else if (rig && op) {
        engine_command_block command{};
        command.op = op;
        command.id = int32_t(item.tag);
        command.value = int32_t(item.frequency);
        command.index = 0xFFFF;
        // m_engineCommand, when set, receives the command in place of the rig.
        const uint32_t status =
            m_engineCommand ? m_engineCommand(rig, &command) : rig->EngineCommand(&command);
        // Status 0x8700 becomes 1, the busy answer SetRadioLocks tries again. Any other nonzero
        // status becomes -1 and ends its walk.
        answer = status == 0 ? 0 : status == 0x8700 ? 1 : -1;
    }
    if (document) {
        document->ShareUpdate(object, nullptr, kHintLock);
        document->SetModifiedFlag(TRUE);
    }
    m_owner->m_busy = wasBusy;
    return answer;
}

// Gives the state to the lockable items of the clicked cell's radio, leaving out the clicked one,
// which callers set themselves. That is how a Shift click can keep one item scanning and lock out
// the others. An answer of -1 ends the walk with the earlier items already changed.
void CSuperTacticalGrid::SetRadioLocks(int col, long row, BYTE state) {
    const int index = ItemAt(col, row);
    if (!m_owner || index < 0 || !m_owner->m_model.m_items) return;
    const std::string radio = (*m_owner->m_model.m_items)[size_t(index)].radioName;
    CRadioFrame* frame = GetRigFrame(FindRig(radio));
    CScanApp* app = CScanApp::GetScanApp();
    // Held for the whole walk, waits included. The local event loop below still runs timers, and a
    // rebuild in the middle would replace the list that `item` refers to.
    m_owner->m_busy = true;
    bool busyPeriod = false;
    for (int i = 0; m_owner->m_model.m_items && i < int(m_owner->m_model.m_items->size()); ++i) {
        const STITEM& item = (*m_owner->m_model.m_items)[size_t(i)];
        if (i == index || !SameTitle(item.radioName, radio) || !Lockable(item.type)) continue;
        if (!m_owner->m_model.ObjectOf(item)) continue;
        int answer = SetItemLock(state, i);
        // The radio is busy: wait and try the same object again, but only while its radio
        // window stays open and the busy period has not been ended under us: otherwise the
        // walk would hold the program for as long as the radio stayed busy.
        while (answer == 1) {
            if (!busyPeriod) {
                app->BusyPeriodStart(frame ? frame->m_hWnd : 0, 1687, "Updating Radio", "Please wait.");
                busyPeriod = true;
            } else {
                app->BusyPeriodText(item.label.c_str());
            }
            QEventLoop wait;
            QTimer::singleShot(int(s_retryMs), &wait, &QEventLoop::quit);
            wait.exec(QEventLoop::ExcludeUserInputEvents);
            app->Suspend(s_retryMs);
            if (!app->InBusyPeriod() || (frame && !GetRigFrame(FindRig(radio)))) {
                answer = -1;
                break;
            }
            answer = SetItemLock(state, i);
        }
        if (answer == -1) break;
    }
    ClearSelection();
    m_owner->m_busy = false;
    // The period can have been ended during a wait, so it is closed only when still running.
    if (busyPeriod && app->InBusyPeriod()) app->BusyPeriodEnd();
}

// Acts on the release of a click that the cell's button did not take. A plain click releases the
// item, Ctrl releases the whole radio, and Shift releases the item and locks out the rest of its
// radio.
void CSuperTacticalGrid::OnLClicked(int col, long row, int updn, RECT*, POINT*, int processed, UINT flags) {
    if (updn || processed) return;
    const int index = ItemAt(col, row);
    if (index < 0) return;
    if (flags & MK_CONTROL) {
        SetRadioLocks(col, row, 0);
        SetItemLock(0, index);
    } else if (flags & MK_SHIFT) {
        SetItemLock(0, index);
        SetRadioLocks(col, row, 255);
    } else {
        SetItemLock(0, index);
    }
    RedrawAll();
}

// The counterpart of the plain left click: locks the one item out. With Ctrl or Shift held it does
// nothing.
void CSuperTacticalGrid::OnRClicked(int col, long row, int updn, RECT*, POINT*, int processed, UINT flags) {
    if (updn || processed || (flags & (MK_CONTROL | MK_SHIFT))) return;
    const int index = ItemAt(col, row);
    if (index < 0) return;
    SetItemLock(255, index);
    RedrawAll();
}

// Answers 1 when the text was set and 0 for a cell without an item. Most kinds join label, name,
// info, parent name and a last part chosen by kind: a frequency, an ID or the system's name.
int CSuperTacticalGrid::OnHint(int col, long row, int, CString* text) {
    const int index = ItemAt(col, row);
    if (index < 0 || !m_owner || !m_owner->m_model.m_items) return 0;
    const STITEM& item = (*m_owner->m_model.m_items)[size_t(index)];
    const char* kind = nullptr;
    std::string last;
    switch (item.type) {
    case ST_TYPE_RADIO:
        *text = ("Radio: " + item.info).c_str();
        return 1;
    case OBJECT_TYPE_BANK:
        kind = "Bank", last = SuperTacticalSystemName(item.systemType);
        break;
    case OBJECT_TYPE_CHAN:
        kind = "Conventional Channel", last = TrimmedText(format_frequency(item.frequency), " ");
        break;
    case OBJECT_TYPE_USER:
        kind = "User ID", last = format_user_id(item.id, item.systemType);
        break;
    case OBJECT_TYPE_SITE:
        kind = "Site", last = SuperTacticalSystemName(item.systemType);
        break;
    case OBJECT_TYPE_POOL:
        kind = "Talk Group Pool", last = SuperTacticalSystemName(item.systemType);
        break;
    case OBJECT_TYPE_FREQ:
        kind = "Frequency", last = TrimmedText(format_frequency(item.frequency), " ");
        break;
    case OBJECT_TYPE_TALK:
        kind = "Talk Group ID", last = format_user_id(item.id, item.systemType);
        break;
    default:
        *text = "";
        return 1;
    }
    *text = (std::string(kind) + ": " + TrimmedText(item.label, " ") + "," + item.name + "," + item.info +
             "," + item.parentName + "," + last)
                .c_str();
    return 1;
}

// The menu returned is part of `loaded`, so the caller must keep that object alive while the menu
// is open. Null means there is no item or no menu to show.
CMenu* CSuperTacticalGrid::BuildMenu(CMenu& loaded, int index) {
    if (!m_owner || !m_owner->m_model.m_items || index < 0) return nullptr;
    const STITEM& item = (*m_owner->m_model.m_items)[size_t(index)];
    if (!loaded.LoadMenu(IDR_SUPER_TACTICAL_MENU)) return nullptr;
    CMenu* menu = loaded.GetSubMenu(SubmenuOf(item.type));
    if (!menu) return nullptr;
    const bool locked = item.lockedOut != 0;
    menu->CheckMenuItem(ID_ST_SCAN, locked ? MF_UNCHECKED : MF_CHECKED);
    menu->CheckMenuItem(ID_ST_LOCK_OUT, locked ? MF_CHECKED : MF_UNCHECKED);
    menu->CheckMenuItem(ID_ST_OPTION1, item.option1 ? MF_CHECKED : MF_UNCHECKED);
    menu->CheckMenuItem(ID_ST_OPTION2, item.option2 ? MF_CHECKED : MF_UNCHECKED);
    // The colour number is the offset from the first colour command: colour 3 checks the fourth
    // entry, Blue.
    menu->CheckMenuItem(ID_ST_COLOUR_FIRST + item.color, MF_CHECKED);
    if (Rig* rig = FindRig(item.radioName); rig && rig->radio) {
        const int type = rig->radio->type;
        if (TypeHasTraits(type, MODEL_HANDHELD)) menu->RemoveMenu(ID_ST_OPTION2, MF_BYCOMMAND);
    }
    menu->RemoveMenu(ID_ST_HIDDEN, MF_BYCOMMAND);
    return menu;
}

// Answers the cell's button: the clock opens the help, other items their menu. The menu's commands
// carry only an id, so the item is first stored in m_selectedIndex and m_selectedObject, where the
// handlers find it.
int CSuperTacticalGrid::OnCellTypeNotify(long, int col, long row, long msg, LONG_PTR) {
    if (msg != 100) return 1;
    const int index = ItemAt(col, row);
    if (index < 0 || !m_owner || !m_owner->m_model.m_items) {
        ClearSelection();
        return 1;
    }
    const STITEM& item = (*m_owner->m_model.m_items)[size_t(index)];
    if (item.type == ST_TYPE_CLOCK) {
        if (auto* main = dynamic_cast<CMainFrame*>(AfxGetMainWnd())) main->ShowHelp(IDD_SUPER_TACTICAL);
        return 1;
    }
    Object* object = m_owner->m_model.ObjectOf(item);
    if (object) {
        CObjectDoc* document = GetFrameDocument(GetRigFrame(FindRig(item.radioName)));
        if (document && !StillShown(document, object)) {
            ClearSelection();
            return 1;
        }
    }
    // A radio or a bank may have no object and still gets its menu; handlers that need an object
    // test for one.
    if (!object && item.type != ST_TYPE_RADIO && item.type != OBJECT_TYPE_BANK) return 1;
    m_selectedIndex = index;
    m_selectedObject = object;
    CMenu loaded;
    CMenu* menu = BuildMenu(loaded, index);
    if (!menu) return 1;
    // Keeps a rebuild from replacing the list under the selected index while the menu is open.
    m_owner->m_busy = true;
    const QPoint at = QCursor::pos();
    menu->TrackPopupMenu(TPM_RIGHTALIGN, at.x(), at.y(), this);
    m_owner->m_busy = false;
    Invalidate();
    return 1;
}

CRadioFrame* CSuperTacticalGrid::SelectedFrame() {
    // The index is checked against the present list, as a rebuild may have shortened it since the
    // selection was made.
    if (!m_owner || !m_owner->m_model.m_items || m_selectedIndex < 0 ||
        m_selectedIndex >= int(m_owner->m_model.m_items->size()))
        return nullptr;
    return GetRigFrame(FindRig((*m_owner->m_model.m_items)[size_t(m_selectedIndex)].radioName));
}

void CSuperTacticalGrid::ClearSelection() {
    m_selectedIndex = -1;
    m_selectedObject = nullptr;
}

void CSuperTacticalGrid::OnPauseRadio() {
    if (CRadioFrame* frame = SelectedFrame()) frame->OnPauseScanning();
    ClearSelection();
}

void CSuperTacticalGrid::OnResumeRadio() {
    if (CRadioFrame* frame = SelectedFrame()) frame->OnResumeScanning();
    ClearSelection();
}

void CSuperTacticalGrid::OnSetScan() {
    SetItemLock(0, m_selectedIndex);
    RedrawAll();
}

void CSuperTacticalGrid::OnSetLockout() {
    SetItemLock(255, m_selectedIndex);
    RedrawAll();
}

// On a DMA radio the items are released one by one from here. For other radios the radio window is
// sent its own command, which works on the stored lock-outs.
void CSuperTacticalGrid::OnReleaseAll() {
    CRadioFrame* frame = SelectedFrame();
    if (!frame) return ClearSelection();
    const STITEM item = (*m_owner->m_model.m_items)[size_t(m_selectedIndex)];
    Rig* rig = FindRig(item.radioName);
    if (rig && rig->radio && (rig->radio->flags & RADIO_FLAG_DMA_PROFILES)) {
        // SetRadioLocks clears the selection, so the index is saved for the last call. That call
        // is needed because the walk leaves out the selected item.
        const int index = m_selectedIndex;
        SetRadioLocks(item.col, item.row, 0);
        SetItemLock(0, index);
    } else {
        frame->SendMessage(WM_COMMAND, ID_APPLY_STORED_LOCK_OUTS, 0);
    }
    ClearSelection();
    RedrawAll();
}

bool CSuperTacticalGrid::DmaScanner(Rig* rig) const {
    return rig && rig->radio && (rig->radio->flags & RADIO_FLAG_DMA_PROFILES);
}

int CSuperTacticalGrid::DmaItemOperation(CRadioFrame* frame, Object* object, BYTE op, BYTE value,
                                         uint8_t* changed) {
    // `changed` is the byte the operation alters, or null. Its value is noted now because the view
    // may overwrite it before the answer is known.
    const uint8_t before = changed ? *changed : 0;
    int answer = 0;
    CScanListPane* scanList = frame ? frame->ScanListRole() : nullptr;
    // A scan-list tab that keeps no DMA profile changes nothing.
    if (!scanList || !scanList->RemoteItemOperation(object, op, value, &answer)) return 0;
    // The scanner's view sets the byte before the scanner answers: a change the scanner did not
    // take is undone, so the cell shows the scanner's state and a try after a busy answer
    // sends the command again instead of finding the byte already set.
    if (answer != 0 && changed) *changed = before;
    return answer;
}

// Gives a pointer into the shared list, good only until the next rebuild; callers set m_busy
// before they open a box or send an operation. Null also when the object has left its document,
// while a radio without a document is accepted.
STITEM* CSuperTacticalGrid::SelectedItem() {
    if (!m_owner || !m_owner->m_model.m_items || !m_selectedObject || m_selectedIndex < 0 ||
        m_selectedIndex >= int(m_owner->m_model.m_items->size()))
        return nullptr;
    STITEM& item = (*m_owner->m_model.m_items)[size_t(m_selectedIndex)];
    CObjectDoc* document = GetFrameDocument(GetRigFrame(FindRig(item.radioName)));
    return !document || StillShown(document, m_selectedObject) ? &item : nullptr;
}

void CSuperTacticalGrid::OnEditProperties() {
    STITEM* item = SelectedItem();
    CRadioFrame* frame = SelectedFrame();
    CObjectDoc* document = GetFrameDocument(frame);
    if (item && frame && document) {
        const bool wasBusy = m_owner->m_busy;
        m_owner->m_busy = true;
        Rig* rig = FindRig(item->radioName);
        const Radio* radio = rig ? rig->radio : nullptr;
        uint8_t* lock = LockByteOf(item->type, m_selectedObject);
        const int lockBefore = lock ? *lock : -1;
        // m_editObject, when set, takes the place of the modal box.
        if (m_editObject) {
            m_editObject(m_selectedObject, radio, document);
        } else {
            CObjectEdit editor(m_selectedObject, radio, document, this);
            editor.DoModal();
        }
        Invalidate();
        // The box changes the object only, while the radio scans by the lock-outs its engine
        // holds, and the restart below takes those back into the document first: a lock-out
        // changed in the box would be undone. It goes to the radio as the menu's lock-out does.
        if (lock && *lock != lockBefore) {
            // Any nonzero value counts as locked out, so a change from 0 to 1 is sent as 255. The
            // old byte goes back first because SetItemLock sends nothing for a DMA object that
            // already has the state asked for.
            const BYTE wanted = *lock ? 255 : 0;
            *lock = uint8_t(lockBefore);
            SetItemLock(wanted, m_selectedIndex);
        }
        // The engine scans a program made from the document: an edited one is made again.
        if (document->IsModified() && !frame->m_closing) {
            frame->m_stallFlag = 255;
            frame->OnResumeScanning();
        }
        m_owner->m_busy = wasBusy;
    }
    ClearSelection();
}

void CSuperTacticalGrid::OnRecentIntercepts() {
    STITEM* item = SelectedItem();
    // Kinds that keep no hits, such as banks, sites and pools, fall through and only lose the
    // selection.
    if (item && SelectedFrame() && CRecentIntercepts::KeepsHits(m_selectedObject)) {
        const bool wasBusy = m_owner->m_busy;
        m_owner->m_busy = true;
        Rig* rig = FindRig(item->radioName);
        const Radio* radio = rig ? rig->radio : nullptr;
        if (m_showIntercepts) {
            m_showIntercepts(m_selectedObject, radio);
        } else {
            CRecentIntercepts box(m_selectedObject, radio, this);
            box.DoModal();
        }
        m_owner->m_busy = wasBusy;
    }
    Invalidate();
    ClearSelection();
}

void CSuperTacticalGrid::OnToggleOption1() {
    ToggleOption(true);
}

void CSuperTacticalGrid::OnToggleOption2() {
    ToggleOption(false);
}

// Turns option 1 of a site or frequency, or option 2 of a frequency or talk group, and only on a
// DMA scanner. These are the kinds whose menus offer the option.
void CSuperTacticalGrid::ToggleOption(bool first) {
    STITEM* item = SelectedItem();
    const bool kind = item && (first ? item->type == OBJECT_TYPE_SITE || item->type == OBJECT_TYPE_FREQ
                                     : item->type == OBJECT_TYPE_FREQ || item->type == OBJECT_TYPE_TALK);
    CRadioFrame* frame = SelectedFrame();
    if (kind && DmaScanner(FindRig(item->radioName))) {
        const bool wasBusy = m_owner->m_busy;
        m_owner->m_busy = true;
        Object* object = m_selectedObject;
        // The value sent is the opposite of what the cell shows, not of the object's byte.
        const BYTE value = first ? (item->option1 ? kDmaSwitchAOff : kDmaSwitchAOn)
                                 : (item->option2 ? kDmaSwitchBOff : kDmaSwitchBOn);
        DmaItemOperation(frame, object, first ? kDmaSwitchA : kDmaSwitchB, value,
                         first ? AttenuatorOf(object) : RecordOf(object));
        if (CObjectDoc* document = GetFrameDocument(frame)) {
            document->ShareUpdate(object, nullptr, first ? kHintSwitchA : kHintSwitchB);
            document->SetModifiedFlag(TRUE);
        }
        // The cell shows the switch as the scanner's view left it, without waiting for a rebuild.
        item->option1 = first ? SuperTacticalState(AttenuatorOf(object)) : item->option1;
        item->option2 = first ? item->option2 : SuperTacticalState(RecordOf(object));
        FormatCell(item->row, item->col, *item);
        RedrawCell(item->col, item->row);
        m_owner->m_busy = wasBusy;
    }
    ClearSelection();
}

void CSuperTacticalGrid::OnChangeColor(UINT id) {
    const int colour = int(id - ID_ST_COLOUR_FIRST);
    if (m_owner && m_owner->m_model.m_items && m_selectedObject && m_selectedIndex >= 0 &&
        m_selectedIndex < int(m_owner->m_model.m_items->size())) {
        STITEM& item = (*m_owner->m_model.m_items)[size_t(m_selectedIndex)];
        item.color = uint8_t(colour);
        // Bits 4 to 6 of m_flags2 hold the colour and the other bits are kept: colour 5 is stored
        // as 0x50. Three bits are enough for the menu's 0 to 7.
        m_selectedObject->m_flags2 = (m_selectedObject->m_flags2 & ~0x70u) | (uint32_t(colour) << 4);
        FormatCell(item.row, item.col, item);
        RedrawCell(item.col, item.row);
        // Has the next rebuild lay out the present items again instead of collecting new ones.
        // Until then the apply timer stands still.
        m_owner->m_relayoutRequested = true;
        if (CObjectDoc* document = GetFrameDocument(SelectedFrame())) document->SetModifiedFlag(TRUE);
    }
    ClearSelection();
}

// ---- The view ----

BEGIN_MESSAGE_MAP(CSuperTactical, CEnhancedFormView)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_TIMER()
ON_MESSAGE(WM_ST_NET_CHANGE, OnNetChange)
END_MESSAGE_MAP()

CSuperTactical::CSuperTactical() : CEnhancedFormView(IDD_SUPER_TACTICAL) {
    // The model calls this with the index of an item it has changed, and just that cell is painted
    // again. The index must belong to the present list, and the item must already have its row and
    // column from PlaceItems.
    m_model.m_refreshCell = [this](int index) {
        const STITEM& item = (*m_model.m_items)[size_t(index)];
        m_grid.FormatCell(item.row, item.col, item);
        m_grid.RedrawCell(item.col, item.row);
    };
}

CSuperTactical::~CSuperTactical() = default;

int CSuperTactical::OnCreate(LPCREATESTRUCT cs) {
    if (CEnhancedFormView::OnCreate(cs) == -1) return -1;
    // The main frame makes the pane's content without a document.
    PostMessage(WM_INITIALUPDATE);
    return 0;
}

void CSuperTactical::DoDataExchange(CDataExchange* dx) {
    CEnhancedFormView::DoDataExchange(dx);
    if (!m_placeholder.m_hWnd && GetDlgItem(IDC_ST_PLACEHOLDER))
        DDX_Control(dx, IDC_ST_PLACEHOLDER, m_placeholder);
}

void CSuperTactical::OnInitialUpdate() {
    CEnhancedFormView::OnInitialUpdate();
    // A second initial update ends here; going on would create the grid twice.
    if (m_grid.m_hWnd) return;
    // Taken before the scroll size is cut to 1 by 1, because GetPaneSize reports this size
    // afterwards.
    m_designedSize = GetTotalSize();
    SetScrollSizes(MM_TEXT, CSize(1, 1));
    CRect place = m_placeholder.m_hWnd ? ChildRect(&m_placeholder) : CRect(0, 0, 100, 100);
    if (!m_grid.CreateGrid(WS_CHILD | WS_VISIBLE, place, this, kGridId)) return;
    m_grid.m_owner = this;
    m_grid.Setup(10, 10);
    SetTimer(kApplyTimer, kApplyMs, nullptr);
    SetTimer(kRebuildTimer, kRebuildMs, nullptr);
}

void CSuperTactical::OnSize(UINT type, int cx, int cy) {
    CEnhancedFormView::OnSize(type, cx, cy);
    // The grid fills the pane; the form never scrolls.
    if (m_designedSize.cx > 0) SetScrollSizes(MM_TEXT, CSize(1, 1));
    if (m_rebuilding) return;
    // Only notes the new size. The grid is moved by LayoutItems at a later rebuild, so dragging a
    // border does not cause a layout for each step.
    m_model.m_resized = true;
    m_width = cx;
    m_height = cy;
}

LRESULT CSuperTactical::OnNetChange(WPARAM wParam, LPARAM) {
    return wParam < 64 ? 1 : 0;
}

CSize CSuperTactical::GetPaneSize() {
    return m_designedSize.cx > 0 ? m_designedSize : GetTotalSize();
}

// Only stores the update; the apply timer takes it to the cells. The rig is passed on by its name,
// not as a pointer.
void CSuperTactical::QueueUpdate(Rig* rig, BYTE kind, const device* status, DWORD value1, DWORD value2) {
    if (!rig || !status) return;
    m_model.QueueUpdate(rig->name, kind, *status, value1, value2);
}

void CSuperTactical::OnTimer(UINT_PTR id) {
    if (id == kRebuildTimer) {
        if (m_busy) return;
        // Stopped during the rebuild and started afresh after it, so the interval counts from the
        // end of the work and a slow rebuild is not followed by a waiting tick.
        KillTimer(kRebuildTimer);
        m_rebuilding = true;
        // After a new layout the apply timer lets ten of its ticks pass before it applies updates
        // or blinks again.
        if (RebuildItems() == 1) m_pauseCount = 10;
        SetTimer(kRebuildTimer, kRebuildMs, nullptr);
        m_rebuilding = false;
    } else if (id == kApplyTimer) {
        if (m_relayoutRequested || m_busy || !m_grid.m_setUp || !m_model.m_indexed) return;
        if (m_pauseCount > 0) {
            --m_pauseCount;
            return;
        }
        m_model.ApplyUpdates();
        // Turns at each tick, so one full blink takes two. For the blink only the active cells are
        // redrawn, and cell 0, 0 with them.
        m_grid.m_blink = m_grid.m_blink ? 0 : 1;
        m_grid.RedrawCell(0, 0);
        if (m_model.m_items)
            for (const STITEM& item : *m_model.m_items)
                if (item.active) m_grid.RedrawCell(item.col, item.row);
    }
}

// Gives at most one source per rig. The first radio frame with a window decides and ends the
// search, so a rig whose frame has no document root is left out even if it has further windows.
std::vector<SuperTacticalSource> CSuperTactical::Sources() {
    std::vector<SuperTacticalSource> sources;
    for (Rig* rig : RigList()) {
        if (!rig) continue;
        for (CWnd* window : rig->windows) {
            auto* frame = dynamic_cast<CRadioFrame*>(window);
            if (!frame || !frame->m_hWnd) continue;
            SuperTacticalSource source;
            source.rigTitle = rig->name;
            CView* view = frame->GetRadioView();
            auto* document = view ? dynamic_cast<CObjectDoc*>(view->GetDocument()) : nullptr;
            source.root = document ? document->GetRoot() : nullptr;
            source.modelName = rig->radio ? rig->radio->modelName : std::string();
            if (source.root) sources.push_back(source);
            break;
        }
    }
    return sources;
}

// Answers 1 when the cells were laid out anew and 0 when they stayed. In both layout branches the
// indexes are dropped before the cells move and made again afterwards.
int CSuperTactical::RebuildItems() {
    if (m_relayoutRequested) {
        m_model.ClearIndexes();
        LayoutItems();
        m_model.IndexItems();
        m_relayoutRequested = false;
        return 1;
    }
    auto items = std::make_unique<STITEMArray>();
    auto objects = std::make_unique<STObjectTable>();
    SuperTacticalModel::BuildItems(Sources(), *items, *objects);
    // On 0 the old items stay, together with the rows and columns PlaceItems gave them; the new
    // list is dropped.
    if (m_model.CompareAndRefresh(*items) == 0) {
        // Same cells, but a window opened again on its list (or a reloaded document) shows them
        // from new objects: the old table's would be gone.
        m_model.m_objects = std::move(objects);
        return 0;
    }
    // The items and the object table are exchanged together, since an item's object is looked up
    // in that table.
    m_model.m_items = std::move(items);
    m_model.m_objects = std::move(objects);
    m_model.ClearIndexes();
    LayoutItems();
    m_model.IndexItems();
    return 1;
}

void CSuperTactical::LayoutItems() {
    if (!m_grid.m_hWnd || !m_model.m_items) return;
    // Without a usable size from OnSize the client area is measured instead.
    if (m_width <= 0 || m_height <= 0) {
        CRect client;
        GetClientRect(&client);
        m_width = client.Width(), m_height = client.Height();
    }
    m_grid.MoveWindow(0, 0, m_width, m_height);
    // Labels are measured in demi-bold italic, the weight and slant of an active item, so the
    // layout search allows for an item that becomes active.
    const auto measure = [](const std::string& label, int h) {
        QFont font;
        font.setPixelSize(h);
        font.setItalic(true);
        font.setWeight(QFont::DemiBold);
        return QFontMetrics(font).horizontalAdvance(QString::fromStdString(label));
    };
    const auto layout = SuperTacticalModel::SearchLayout(m_width, m_height, *m_model.m_items, measure);
    m_grid.PlaceItems(layout.rows, layout.cols, *m_model.m_items);
}

// ---- Resources ----

void AddSuperTacticalResources(CResourceModule& m) {
    // A column beside the MDI area, tall enough for a few radios' worth of cells.
    DialogTemplate form{"", 0, 0, 200, 330, WS_CHILD};
    form.Add(dlg::LText("", IDC_ST_PLACEHOLDER, 0, 0, 200, 330));
    m.AddDialog(IDD_SUPER_TACTICAL, form);

    using namespace menu;
    const auto colours = [] {
        std::vector<MenuItemResource> items;
        const char* names[] = {"Black", "Red", "Green", "Blue", "Cyan", "Yellow", "Magenta", "Orange"};
        // The position in `names` is the colour number: Blue is fourth and gets the first id plus
        // 3. It must also match the rows of kStandard, where row 3 holds the blues.
        for (UINT i = 0; i < 8; ++i)
            items.push_back(Item(names[i], ID_ST_COLOUR_FIRST + i));
        return Popup("&Color", items);
    };
    // The two flags must agree with the kinds ToggleOption accepts, or a menu would offer a
    // command that does nothing. The "Hidden" entry is taken out again by BuildMenu.
    const auto lockItems = [&](bool option1, bool option2) {
        std::vector<MenuItemResource> items{Item("&Scan", ID_ST_SCAN), Item("&Lock Out", ID_ST_LOCK_OUT),
                                            Separator()};
        if (option1) items.push_back(Item("Option &1", ID_ST_OPTION1));
        if (option2) items.push_back(Item("Option &2", ID_ST_OPTION2));
        items.push_back(Item("&Properties...", ID_ST_PROPERTIES));
        items.push_back(Item("&Recent Intercepts...", ID_ST_RECENT));
        items.push_back(Item("Hidden", ID_ST_HIDDEN));
        items.push_back(colours());
        return items;
    };
    MenuResource resource;
    // SubmenuOf picks these popups by position, so one that is moved needs its number changed
    // there too.
    resource.items = {
        Popup("Radio",
              {Item("&Pause Scanning", ID_ST_PAUSE_RADIO), Item("&Resume Scanning", ID_ST_RESUME_RADIO),
               Separator(), Item("Release &All", ID_ST_RELEASE_ALL), Item("Hidden", ID_ST_HIDDEN)}),
        Popup("Bank", lockItems(false, false)),
        Popup("Site", lockItems(true, false)),
        Popup("Pool", lockItems(false, false)),
        Popup("Frequency", lockItems(true, true)),
        Popup("Channel", lockItems(false, false)),
        Popup("Talk Group", lockItems(false, true)),
        Popup("User ID", lockItems(false, false)),
    };
    m.AddMenu(IDR_SUPER_TACTICAL_MENU, resource);
}
