// The cell types: how each draws (on the screen and the printer) and which editor it opens.
#include "mfc/precompiled.h"

#include "grid/ug_ctrl.h"
#include "grid/ug_internal.h"
#include "mfc/dc.h"
#include "mfc/refusal.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionHeader>
#include <QTableView>

#include <cmath>

// Whole numbers below 1e15 in size get a text without decimals, so 5.0 gives "5", while 2.5 goes
// through std::to_string and gives "2.500000". The bound keeps the cast to long long in range;
// larger values and infinity pass std::floor's test but take the floating-point form.
void CUGCell::SetNumber(double number) {
    m_number = number;
    m_hasNumber = true;
    m_text = (number == std::floor(number) && std::fabs(number) < 1e15)
                 ? std::to_string(static_cast<long long>(number))
                 : std::to_string(number);
}

// ---- Owner-drawn types: the defaults ----

void CUGCellType::OnDraw(CDC* dc, RECT* rect, int, long, CUGCell* cell, int, int) {
    // The colours used here were set on the dc by PaintGridCell, which has already filled the
    // background.
    dc->DrawText(cell->GetText(), rect, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}
// FALSE means the click was not used; CellMouse hands this answer on to the control's OnLClicked
// as its processed argument.
BOOL CUGCellType::OnLClicked(int, long, int, RECT*, POINT*) {
    return FALSE;
}
// The answer also decides whether the view sees the double click: FALSE lets it go on to open an
// editor, TRUE stops it there.
BOOL CUGCellType::OnDClicked(int, long, RECT*, POINT*) {
    return FALSE;
}
// GridInput returns this value as its filter result, so FALSE leaves the move to the view.
BOOL CUGCellType::OnMouseMove(int, long, POINT*, UINT) {
    return FALSE;
}
// Leaving the rectangle as it came gives the editor the whole area worked out in
// updateEditorGeometry.
void CUGCellType::GetEditArea(RECT*) {}

// ---- Drawing ----

namespace {

QColor ToColor(COLORREF color) {
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

// The centre flag is tested first, so a cell with both the centre and right flags is centred; with
// neither flag it falls to the left. Vertically the text is centred in each case.
Qt::Alignment ToAlignment(short alignment) {
    Qt::Alignment result = Qt::AlignVCenter;
    if (alignment & GRID_ALIGN_CENTER)
        result |= Qt::AlignHCenter;
    else if (alignment & GRID_ALIGN_RIGHT)
        result |= Qt::AlignRight;
    else
        result |= Qt::AlignLeft;
    return result;
}

} // namespace

// A square as wide as the cell is high, flush with its right edge. QRect::right() is the last
// pixel inside, hence the + 1: a cell 100 wide and 20 high at x 0 has right() 99 and its button
// covers 80 to 99. Painting, the click test in CellMouse and the editor's geometry share this
// function, so the three stay in step.
QRect BrowseButtonRect(const QRect& cell) {
    const int side = cell.height();
    return QRect(cell.right() - side + 1, cell.top(), side, cell.height());
}

// The box is at most 13 pixels and leaves 2 pixels of the height free: a row of 20 gives a side of
// 13 placed 3 below the top, a row of 10 gives a side of 8 placed 1 below.
QRect CheckBoxRect(const QRect& cell) {
    const int side = std::min(13, cell.height() - 2);
    return QRect(cell.left() + 3, cell.top() + (cell.height() - side) / 2, side, side);
}

// Here rect is the whole heading cell and clip the part to paint now. A joined heading is painted
// once per column, each time at full size through that column's slice, so its text runs on
// unbroken across the columns. With a header the widget's style does the drawing; with a null
// header a plain frame is drawn from the palette.
void PaintHeadingCell(QPainter* painter, const QRect& rect, const QRect& clip, const CUGCell& cell,
                      bool joined, QHeaderView* header) {
    painter->save();
    // IntersectClip narrows the clip already on the painter instead of replacing it, so nothing is
    // painted outside the caller's area.
    painter->setClipRect(clip, Qt::IntersectClip);
    if (cell.GetFont()) painter->setFont(cell.GetFont()->GetQFont());
    const QPalette palette = QApplication::palette();
    const QColor text = cell.GetTextColor() == GRID_DEFAULT_COLOR ? palette.color(QPalette::ButtonText)
                                                                  : ToColor(cell.GetTextColor());
    // A column's heading keeps the header's centring; a joined heading is a title over its
    // columns and is placed as its cell says.
    const Qt::Alignment alignment = joined ? ToAlignment(cell.GetAlignment()) : Qt::AlignCenter;
    const QString label = QString::fromStdString(cell.Text());
    if (header) {
        QStyleOptionHeader option;
        option.initFrom(header);
        option.rect = rect;
        option.text = label;
        option.textAlignment = alignment;
        option.orientation = Qt::Horizontal;
        option.position = QStyleOptionHeader::Middle;
        // The style draws the label itself, so the cell's text colour has to reach it through the
        // palette.
        option.palette.setColor(QPalette::ButtonText, text);
        header->style()->drawControl(QStyle::CE_Header, &option, painter, header);
    } else {
        painter->fillRect(rect, palette.color(QPalette::Button));
        painter->setPen(palette.color(QPalette::Dark));
        // An outline drawn with a one-pixel pen reaches one pixel past the rectangle's width and
        // height, so the rectangle is shrunk to keep the frame inside the cell.
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
        painter->setPen(text);
        painter->drawText(rect.adjusted(3, 0, -3, 0), alignment, label);
    }
    painter->restore();
}

// ElideLeft puts the dots at the start, so a text too wide for its button keeps its end.
QString FittedButtonText(const QFontMetrics& metrics, const QString& text, int width) {
    return metrics.elidedText(text, Qt::ElideLeft, width);
}

// Works in layers: background, then font and pen, then either the registered owner type or the
// built-in drawing for the cell's type, and last the thin border. The painter's state is saved on
// entry and restored on both ways out, so one cell's pen, brush and font do not leak into the
// next.
void PaintGridCell(CUGCtrl* ctrl, QPainter* painter, const QRect& rect, int col, long row, CUGCell& cell,
                   bool selected, bool current) {
    painter->save();
    const QPalette palette = QApplication::palette();
    QColor back = cell.GetBackColor() == GRID_DEFAULT_COLOR ? palette.color(QPalette::Base)
                                                            : ToColor(cell.GetBackColor());
    // Selection replaces the cell's own background, with the cell's highlight colour if it has one
    // and the palette's otherwise.
    if (selected)
        back = cell.GetHBackColor() == GRID_DEFAULT_COLOR ? palette.color(QPalette::Highlight)
                                                          : ToColor(cell.GetHBackColor());
    QColor text = cell.GetTextColor() == GRID_DEFAULT_COLOR ? palette.color(QPalette::Text)
                                                            : ToColor(cell.GetTextColor());
    // The palette's highlighted text colour goes with the palette's highlight only. A cell with a
    // highlight colour of its own keeps its normal text colour when selected.
    if (selected && cell.GetHBackColor() == GRID_DEFAULT_COLOR)
        text = palette.color(QPalette::HighlightedText);
    painter->fillRect(rect, back);
    if (cell.GetFont()) painter->setFont(cell.GetFont()->GetQFont());
    painter->setPen(text);
    const QRect inner = rect.adjusted(3, 0, -3, 0);
    const QString label = QString::fromStdString(cell.Text());
    // A registered type takes over from here and returns early, so neither the switch nor the thin
    // border below runs for it; such a type draws its own border if it wants one.
    if (CUGCellType* owner = ctrl->GetCellType(cell.GetCellType())) {
        CDC dc(painter);
        dc.SetTextColor(RGB(text.red(), text.green(), text.blue()));
        dc.SetBkColor(RGB(back.red(), back.green(), back.blue()));
        // RECT's right and bottom lie one past the last pixel while QRect's lie on it, so a cell
        // covering x 0 to 99 becomes 0 to 100.
        RECT r = CRect(rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1);
        owner->OnDraw(&dc, &r, col, row, &cell, selected, current);
        painter->restore();
        return;
    }
    switch (cell.GetCellType()) {
    case GRID_CELL_CHECKBOX: {
        const QRect box = CheckBoxRect(rect);
        painter->setPen(palette.color(QPalette::Text));
        painter->fillRect(box, palette.color(QPalette::Base));
        painter->drawRect(box.adjusted(0, 0, -1, -1));
        // Any number other than 0 counts as ticked; the tick is two strokes that meet near the
        // bottom of the box.
        if (cell.GetNumber() != 0) {
            painter->setPen(QPen(palette.color(QPalette::Text), 2));
            painter->drawLine(box.left() + 2, box.center().y(), box.center().x() - 1, box.bottom() - 3);
            painter->drawLine(box.center().x() - 1, box.bottom() - 3, box.right() - 2, box.top() + 2);
        }
        // The caption comes from the label text, as the cell's own text follows its number. With a
        // 13 pixel box it starts at 20, four pixels clear of the box, which covers 3 to 15.
        if (cell.GetCellTypeEx() & GRID_EXT_CHECK_LABEL) {
            painter->setPen(text);
            painter->drawText(rect.adjusted(box.width() + 7, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft,
                              QString::fromStdString(cell.GetLabelText()));
        }
        break;
    }
    case GRID_CELL_BUTTON: {
        // A pressed button swaps the light and dark edges, which makes it look sunk. CellMouse
        // sets this border on press and puts the raised one back on release.
        const bool pressed = cell.GetBorder() & GRID_BORDER_PRESSED;
        painter->fillRect(rect.adjusted(1, 1, -1, -1), palette.color(QPalette::Button));
        painter->setPen(pressed ? palette.color(QPalette::Dark) : palette.color(QPalette::Light));
        painter->drawLine(rect.topLeft(), rect.topRight());
        painter->drawLine(rect.topLeft(), rect.bottomLeft());
        painter->setPen(pressed ? palette.color(QPalette::Light) : palette.color(QPalette::Dark));
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
        painter->drawLine(rect.topRight(), rect.bottomRight());
        painter->setPen(palette.color(QPalette::ButtonText));
        painter->drawText(rect, Qt::AlignCenter,
                          label.isEmpty() ? QStringLiteral(">>>")
                                          : FittedButtonText(painter->fontMetrics(), label, inner.width()));
        break;
    }
    case GRID_CELL_BROWSE: {
        const QRect button = BrowseButtonRect(rect);
        // The text stops short of the button, so a long one is not drawn underneath it.
        painter->drawText(inner.adjusted(0, 0, -button.width(), 0), ToAlignment(cell.GetAlignment()), label);
        painter->fillRect(button.adjusted(1, 1, -1, -1), palette.color(QPalette::Button));
        painter->setPen(palette.color(QPalette::Dark));
        painter->drawRect(button.adjusted(0, 0, -1, -1));
        painter->setPen(palette.color(QPalette::ButtonText));
        painter->drawText(button, Qt::AlignCenter, QStringLiteral("..."));
        break;
    }
    case GRID_CELL_DROPLIST: {
        // The arrow takes the same square as the browse button, but the list opens on a click
        // anywhere in the cell.
        const QRect arrow = BrowseButtonRect(rect);
        painter->drawText(inner.adjusted(0, 0, -arrow.width(), 0), ToAlignment(cell.GetAlignment()), label);
        QPolygon triangle;
        const QPoint c = arrow.center();
        triangle << QPoint(c.x() - 4, c.y() - 2) << QPoint(c.x() + 4, c.y() - 2) << QPoint(c.x(), c.y() + 3);
        painter->setBrush(palette.color(QPalette::ButtonText));
        painter->setPen(Qt::NoPen);
        painter->drawPolygon(triangle);
        break;
    }
    default:
        painter->drawText(inner, ToAlignment(cell.GetAlignment()), label);
    }
    if (cell.GetBorder() & GRID_BORDER_THIN) {
        painter->setPen(palette.color(QPalette::Dark));
        // The drop list's arrow leaves a solid brush on the painter, and drawRect would fill the
        // whole cell with it.
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}

// ---- The delegate ----

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    // The cell is a copy, so nothing done while painting changes the sheet.
    CUGCell cell;
    if (ctrl_->GetCell(index.column(), index.row(), &cell) != UG_SUCCESS) return;
    const bool selected = option.state & QStyle::State_Selected;
    const bool current = option.state & QStyle::State_HasFocus;
    PaintGridCell(ctrl_, painter, option.rect, index.column(), index.row(), cell, selected, current);
    // Runs after the cell's own background has been filled; the other way round the fill would
    // wipe out the neighbour's text.
    if (ctrl_->d->overlap) PaintOverlap(painter, option.rect, index, cell);
}

namespace {

// Tells which cells can lend or borrow overlapping text: type text, and neither centred nor
// right-aligned, since the text must run on to the right from its cell's left edge.
bool PlainText(const CUGCell& cell) {
    return cell.GetCellType() == GRID_CELL_TEXT &&
           !(cell.GetAlignment() & (GRID_ALIGN_CENTER | GRID_ALIGN_RIGHT));
}

} // namespace

// An empty cell shows the end of the text of the nearest filled cell to its left, when only
// empty cells lie between them.
void GridDelegate::PaintOverlap(QPainter* painter, const QRect& rect, const QModelIndex& index,
                                const CUGCell& cell) const {
    if (!PlainText(cell) || !cell.Text().empty()) return;
    // With a long text in column 0 and columns 1 and 2 empty, painting column 2 passes over 1 and
    // draws column 0's text, clipped to column 2. A cell of another type or alignment on the way
    // ends the search with nothing drawn.
    for (int col = index.column() - 1; col >= 0; --col) {
        CUGCell left;
        if (ctrl_->GetCell(col, index.row(), &left) != UG_SUCCESS || !PlainText(left)) return;
        if (left.Text().empty()) continue;
        const QRect from = ctrl_->d->view->visualRect(index.sibling(index.row(), col));
        painter->save();
        painter->setClipRect(rect);
        if (left.GetFont()) painter->setFont(left.GetFont()->GetQFont());
        const COLORREF color = left.GetTextColor();
        painter->setPen(color == GRID_DEFAULT_COLOR
                            ? QApplication::palette().color(QPalette::Text)
                            : QColor(GetRValue(color), GetGValue(color), GetBValue(color)));
        // The text starts where its own cell starts it, 3 pixels in, so the slices painted by the
        // separate cells line up into one line.
        painter->drawText(QRect(from.left() + 3, rect.top(), rect.right() - from.left(), rect.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(left.Text()));
        painter->restore();
        return;
    }
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                    const QModelIndex& index) const {
    CUGCell cell;
    // One editor at a time: while one is recorded, or when there is no such cell, returning null
    // tells the view not to edit.
    if (ctrl_->d->editor || ctrl_->GetCell(index.column(), index.row(), &cell) != UG_SUCCESS) return nullptr;
    QWidget* editor = nullptr;
    if (cell.GetCellType() == GRID_CELL_DROPLIST) {
        auto* combo = new QComboBox(parent);
        // The choices are the lines of the label text. Empty lines are dropped, so "Red\n\nBlue"
        // gives two entries.
        const QString choices = QString::fromStdString(cell.GetLabelText());
        for (const QString& choice : choices.split('\n', Qt::SkipEmptyParts))
            combo->addItem(choice);
        combo->setEditable(cell.GetCellTypeEx() & GRID_EXT_DROPLIST_EDITABLE);
        const int col = index.column();
        const long row = index.row();
        // In a fixed list a pick ends the edit at once; an editable one waits for Enter, Tab or
        // loss of focus like a line edit. The combo is the connection's context, so the connection
        // ends with it, and the position is captured by value.
        if (!combo->isEditable())
            QObject::connect(
                combo, QOverload<int>::of(&QComboBox::activated), combo, [this, combo, col, row](int) {
                    CString chosen = combo->currentText().toStdString();
                    // The hook gets the address of the chosen text and can change it before it is
                    // stored. Zero refuses the pick, and the cancelled edit leaves the cell as it
                    // was.
                    if (!ctrl_->NotifyCellType(col, row, GRID_NOTIFY_DROPLIST_SELECT, LONG_PTR(&chosen))) {
                        ctrl_->EndEdit(true);
                        return;
                    }
                    // While this flag is set GetEditWidget returns null, so an EndEdit reached
                    // through the closing editor's loss of focus does nothing. The cell is looked
                    // up again and checked, because the hook has run in between.
                    ctrl_->d->closing = true;
                    if (CUGCell* target = ctrl_->d->Cell(ctrl_->m_sheet, col, row))
                        target->SetText(chosen.c_str());
                    ctrl_->RedrawCell(col, row);
                    const_cast<GridDelegate*>(this)->Close(combo);
                    ctrl_->d->editor = nullptr;
                    ctrl_->d->closing = false;
                });
        editor = combo;
    } else {
        editor = new QLineEdit(parent);
    }
    editor->installEventFilter(const_cast<GridDelegate*>(this));
    QWidget* edit = editor;
    // The hook can prepare the editor or refuse it. The editor is recorded only after it is
    // accepted, so a refusal leaves no trace that would block the next edit.
    if (!ctrl_->OnEditStart(index.column(), index.row(), &edit)) {
        delete editor;
        return nullptr;
    }
    ctrl_->d->editor = editor;
    // EndEdit has no model index to go by and stores the text at this position.
    ctrl_->d->editCol = index.column();
    ctrl_->d->editRow = index.row();
    return editor;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QString text = QString::fromStdString(ctrl_->QuickGetText(index.column(), index.row()));
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        // The view calls this after createEditor, so a line edit that OnEditStart has already
        // filled keeps that text.
        if (line->text().isEmpty()) line->setText(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // A text missing from the list is kept as typed text in an editable combo; a fixed list
        // stays at the entry it had.
        const int found = combo->findText(text);
        if (found >= 0)
            combo->setCurrentIndex(found);
        else if (combo->isEditable())
            combo->setEditText(text);
    }
}

void GridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
    CUGCell cell;
    ctrl_->GetCell(index.column(), index.row(), &cell);
    QRect area = option.rect;
    // Keeps the browse button visible and clickable during the edit: with a button at 80 to 99 the
    // editor ends at 79.
    if (cell.GetCellType() == GRID_CELL_BROWSE) area.setRight(BrowseButtonRect(area).left() - 1);
    if (CUGCellType* owner = ctrl_->GetCellType(cell.GetCellType())) {
        RECT r = CRect(area.left(), area.top(), area.right() + 1, area.bottom() + 1);
        // A registered type can shrink or move the editor's area through this RECT; its exclusive
        // edges turn back into a width and height by plain subtraction.
        owner->GetEditArea(&r);
        area = QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    editor->setGeometry(area);
}

void GridDelegate::MoveToNeighbourCell(bool forward) const {
    QTableView* view = ctrl_->GetTableView();
    if (!view) return;
    const QModelIndex here = view->currentIndex();
    if (!here.isValid()) return;
    const int cols = ctrl_->GetNumberCols();
    const long rows = ctrl_->GetNumberRows();
    int col = here.column();
    long row = here.row();
    // Row by row, skipping hidden columns; the grid's first and last cells end the walk.
    for (;;) {
        col += forward ? 1 : -1;
        // Stepping forward from the last column of row 0 lands on column 0 of row 1; stepping back
        // from there returns. Each pass moves one cell in the same direction, so the loop ends
        // even if the columns it meets are hidden.
        if (col >= cols) {
            if (row + 1 >= rows) return;
            col = 0;
            ++row;
        } else if (col < 0) {
            if (row == 0) return;
            col = cols - 1;
            --row;
        }
        if (!view->isColumnHidden(col)) break;
    }
    ctrl_->GotoCell(col, row);
}

bool GridDelegate::eventFilter(QObject* object, QEvent* event) {
    auto* editor = qobject_cast<QWidget*>(object);
    // Events of the recorded editor do not reach the base class's filter, which has its own
    // handling of Tab, Enter and Esc and would close the editor without asking OnEditFinish.
    if (!editor || editor != ctrl_->d->editor) return QStyledItemDelegate::eventFilter(object, event);
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool tab = key == Qt::Key_Tab || key == Qt::Key_Backtab;
        if (key == Qt::Key_Return || key == Qt::Key_Enter || tab) {
            // A refused text keeps the editor open and says why; Tab goes on to the next cell,
            // as it does outside an edit: staying put, the next text typed would replace the
            // one just entered.
            if (ctrl_->FinishEdit() && tab) MoveToNeighbourCell(key == Qt::Key_Tab);
            // The key is used up even when the text was refused, so it does not reach the editor
            // as input.
            return true;
        }
        if (key == Qt::Key_Escape) {
            // A cancelled edit closes whatever OnEditFinish answers, so Esc works after a refusal
            // too.
            ctrl_->EndEdit(true);
            return true;
        }
        return false;
    }
    // An open popup, such as the combo's own list, takes the focus without the user leaving the
    // cell, so the edit goes on in that case.
    if (event->type() == QEvent::FocusOut) {
        // Leaving the cell is an Enter: a refused text keeps the editor and its focus.
        if (QApplication::activePopupWidget()) return false;
        if (!ctrl_->EndEdit(false)) editor->setFocus();
        return true;
    }
    return false;
}
