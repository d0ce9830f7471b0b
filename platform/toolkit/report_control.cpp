/*
 * Shows records in columns as a list that can be sorted, grouped, filtered and printed. Populate
 * turns records into rows and adds group headings; ReportModel turns rows into the lines of a Qt
 * tree view and adds preview lines; ReportDelegate draws them in the paint manager's colours. Rows
 * point at records and lines point at rows, so after either changes the model must be rebuilt
 * before the view reads it again. Clicks and edits go back to the parent as notifications. The
 * view class at the end hosts one control, keeps it at its own size and prints its rows.
 */
#include "mfc/precompiled.h"

#include "toolkit/report_control.h"

#include "toolkit/print_table.h"

#include "mfc/appearance.h"
#include "mfc/image_list.h"
#include "mfc/print_info.h"
#include "mfc/wnd_internal.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <algorithm>

IMPLEMENT_DYNAMIC(CXTPReportPaintManager, CObject)
IMPLEMENT_DYNCREATE(CXTPReportControl, CWnd)
IMPLEMENT_DYNCREATE(CXTPReportView, CView)

BEGIN_MESSAGE_MAP(CXTPReportView, CView)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

using namespace mfc_internal;

namespace {

constexpr UINT kReportControlId = 100;

// DT_LEFT is zero and cannot be tested for, so left is what remains. If both other bits are set,
// centre wins.
Qt::Alignment ToAlignment(int alignment) {
    if (alignment & DT_CENTER) return Qt::AlignHCenter | Qt::AlignVCenter;
    if (alignment & DT_RIGHT) return Qt::AlignRight | Qt::AlignVCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

Qt::PenStyle ToPenStyle(XTPReportGridStyle style) {
    switch (style) {
    case xtpReportGridNoLines:
        return Qt::NoPen;
    case xtpReportGridSmallDots:
        return Qt::DotLine;
    case xtpReportGridLargeDots:
        return Qt::DashDotLine;
    case xtpReportGridDashes:
        return Qt::DashLine;
    // Leaves the switch for the final return, which also serves a value outside the enum.
    case xtpReportGridSolid:
        break;
    }
    return Qt::SolidLine;
}

// Order of two records by one column: items compare themselves; a missing item goes first.
int CompareBy(CXTPReportColumn* column, CXTPReportRecord* a, CXTPReportRecord* b, bool group) {
    CXTPReportRecordItem* left = a->GetItem(column);
    CXTPReportRecordItem* right = b->GetItem(column);
    // Two missing items compare equal, which leaves the decision to the next key or to the order
    // of the records.
    if (!left || !right) return left ? 1 : (right ? -1 : 0);
    // Populate asks the same group question when it places headings, so the sort and the headings
    // agree on where a group ends.
    return group ? left->CompareGroupCaption(column, right) : left->Compare(column, right);
}

} // namespace

// CXTPReportPaintManager

CXTPReportPaintManager::CXTPReportPaintManager() = default;
CXTPReportPaintManager::~CXTPReportPaintManager() = default;

// Reads the application's palette and font as they are now. The row height is overwritten as well,
// so one set earlier does not survive a call.
void CXTPReportPaintManager::RefreshMetrics() {
    const QPalette palette = QApplication::palette();
    m_clrControlBack.SetStandardValue(ToColorRef(palette.color(QPalette::Base)));
    m_clrWindowText.SetStandardValue(ToColorRef(palette.color(QPalette::Text)));
    m_clrHighlight.SetStandardValue(ToColorRef(palette.color(QPalette::Highlight)));
    m_clrHighlightText.SetStandardValue(ToColorRef(palette.color(QPalette::HighlightedText)));
    m_clrGridLine.SetStandardValue(ToColorRef(palette.color(QPalette::Midlight)));
    m_clrGroupShadeBack.SetStandardValue(ToColorRef(palette.color(QPalette::Button)));
    m_clrGroupRowText.SetStandardValue(ToColorRef(palette.color(QPalette::Text)));
    m_clrPreviewText.SetStandardValue(ToColorRef(palette.color(QPalette::Dark)));
    QFont text = QApplication::font();
    m_fontText.SetQFont(text);
    m_fontPreview.SetQFont(text);
    // The order matters: the normal and preview fonts were taken from this copy before it turned
    // bold, the bold and caption fonts are taken after.
    text.setBold(true);
    m_fontBoldText.SetQFont(text);
    m_fontCaption.SetQFont(text);
    // The height follows the normal font with 4 pixels to spare: a font 16 high gives rows of 20.
    m_nRowHeight = QFontMetrics(m_fontText.GetQFont()).height() + 4;
}

// The Qt model over the control's shown rows: a record row per line, a group heading spanning
// the line, and in preview mode a preview line under each record that has one.
class ReportModel : public QAbstractTableModel {
public:
    explicit ReportModel(CXTPReportControl* control) : control_(control) {}

    // One line of the view. The row belongs to the control's rows_, so the pointer is good only
    // until those are cleared; Rebuild must follow.
    struct Line {
        CXTPReportRow* row;
        bool preview;
    };

    void Rebuild() {
        beginResetModel();
        lines_.clear();
        CXTPReportRows* rows = control_->GetRows();
        lines_.reserve(size_t(rows->GetCount()));
        for (int i = 0; i < rows->GetCount(); ++i) {
            CXTPReportRow* row = rows->GetAt(i);
            lines_.push_back({row, false});
            CXTPReportRecord* record = row->GetRecord();
            if (control_->preview_ && record && record->GetItemPreview() &&
                !record->GetItemPreview()->GetPreviewText().IsEmpty())
                lines_.push_back({row, true});
        }
        endResetModel();
    }
    // An empty reset makes the view read the column count and headings again. It also drops the
    // view's spanned lines, which ApplyColumns then sets anew.
    void ColumnsChanged() {
        beginResetModel();
        endResetModel();
    }
    // Null for a line out of range, including the -1 an invalid QModelIndex gives, so callers may
    // pass index.row() unchecked but must test the result.
    const Line* LineAt(int line) const {
        return line >= 0 && line < int(lines_.size()) ? &lines_[size_t(line)] : nullptr;
    }
    // Skips preview lines, so the answer is the record's own line. The search is linear, and -1
    // means the row is not shown.
    int LineOf(const CXTPReportRow* row) const {
        for (size_t i = 0; i < lines_.size(); ++i)
            if (lines_[i].row == row && !lines_[i].preview) return int(i);
        return -1;
    }
    bool Spanned(int line) const {
        const Line* entry = LineAt(line);
        return entry && (entry->preview || entry->row->IsGroupRow());
    }
    // Model columns match columns_ one to one, hidden ones included. ApplyColumns hides sections
    // instead of leaving them out, which keeps this index valid.
    CXTPReportColumn* Column(const QModelIndex& index) const {
        return control_->columns_.GetAt(index.column());
    }
    // Null for a group heading, which has no record, and possibly for a record without an item in
    // that column. A preview line gives its preview item whatever the column.
    CXTPReportRecordItem* Item(const QModelIndex& index) const {
        const Line* entry = LineAt(index.row());
        if (!entry || !entry->row->GetRecord()) return nullptr;
        if (entry->preview) return entry->row->GetRecord()->GetItemPreview();
        return entry->row->GetRecord()->GetItem(Column(index));
    }

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : int(lines_.size());
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : control_->columns_.GetCount();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        CXTPReportColumn* column = control_->columns_.GetAt(section);
        if (orientation != Qt::Horizontal || !column) return {};
        if (role == Qt::DisplayRole) return ToQString(column->GetCaption());
        if (role == Qt::TextAlignmentRole) return int(ToAlignment(column->GetAlignment()));
        return {};
    }
    // Qt opens an editor only on cells flagged editable here, and setData tests the same flag, so
    // this is the one place that decides what can be edited.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        const Line* entry = LineAt(index.row());
        CXTPReportRecordItem* item = Item(index);
        if (control_->allowEdit_ && entry && !entry->preview && item && item->IsFocusable() &&
            item->IsEditable())
            flags |= Qt::ItemIsEditable;
        return flags;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        const Line* entry = LineAt(index.row());
        if (!entry) return {};
        CXTPReportPaintManager* paint = control_->paint_.get();
        // Headings are answered in full here because they have no record, and the code below would
        // have no item to ask. The caption is given for column 0 alone, as that cell spans the
        // line.
        if (entry->row->IsGroupRow()) {
            switch (role) {
            case Qt::DisplayRole:
                return index.column() == 0 ? ToQString(entry->row->GetGroupCaption()) : QVariant();
            case Qt::FontRole:
                return paint->m_bGroupRowTextBold ? paint->m_fontBoldText.GetQFont()
                                                  : paint->m_fontText.GetQFont();
            case Qt::BackgroundRole:
                return paint->m_bShadeGroupHeadings ? QVariant(QBrush(ToQColor(paint->m_clrGroupShadeBack)))
                                                    : QVariant();
            case Qt::ForegroundRole:
                return QBrush(ToQColor(paint->m_clrGroupRowText));
            default:
                return {};
            }
        }
        CXTPReportColumn* column = entry->preview ? nullptr : Column(index);
        CXTPReportRecordItem* item = Item(index);
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
        case Qt::ToolTipRole:
            if (role == Qt::ToolTipRole && !control_->tips_) return {};
            // The preview item is used without a test: Rebuild adds a preview line only for a
            // record that has one, so it must not be taken away without another Rebuild.
            if (entry->preview)
                return index.column() == 0 ? ToQString(item->GetCaption(nullptr)) : QVariant();
            return item ? ToQString(item->GetCaption(column)) : QVariant();
        case Qt::DecorationRole:
            if (!item || entry->preview || !control_->images_ || item->GetIconIndex() < 0) return {};
            return control_->images_->Icon(item->GetIconIndex());
        case Qt::TextAlignmentRole:
            return column ? int(ToAlignment(column->GetAlignment())) : int(Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::FontRole: {
            if (entry->preview) return paint->m_fontPreview.GetQFont();
            // The font, background and foreground roles each call CellMetrics, so the
            // GetItemMetrics hooks run several times for one cell and should stay quick and free
            // of side effects.
            const auto metrics = control_->CellMetrics(entry->row, column, FALSE);
            return metrics.bBold ? paint->m_fontBoldText.GetQFont() : paint->m_fontText.GetQFont();
        }
        case Qt::BackgroundRole:
            return QBrush(ToQColor(control_->CellMetrics(entry->row, column, entry->preview).clrBackground));
        case Qt::ForegroundRole:
            return QBrush(ToQColor(control_->CellMetrics(entry->row, column, entry->preview).clrForeground));
        default:
            return {};
        }
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        const Line* entry = LineAt(index.row());
        CXTPReportRecordItem* item = Item(index);
        if (role != Qt::EditRole || !entry || entry->preview || !item || !(flags(index) & Qt::ItemIsEditable))
            return false;
        XTP_REPORTRECORDITEM_ARGS args{control_, entry->row, Column(index), item};
        const CString text = FromQString(value.toString());
        // The item stores the text itself; the control keeps no copy of cell values.
        item->OnEditChanged(&args, text);
        // The whole line is reported as changed, since the item's or record's metrics may colour
        // other cells by the new value.
        emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount({}) - 1));
        // Sent last, so the parent reads the new value. Its handler may call Populate, which
        // destroys the rows, so entry must not be used after this.
        control_->Notify(NM_REPORT_VALUECHANGED, entry->row, Column(index));
        return true;
    }

private:
    CXTPReportControl* control_;
    std::vector<Line> lines_;
};

namespace {

// Rows of the paint manager's height, with its grid lines.
class ReportDelegate : public QStyledItemDelegate {
public:
    ReportDelegate(CXTPReportControl* control, QObject* parent)
        : QStyledItemDelegate(parent), control_(control) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // A preview line holds the record's preview text whole, one row height per line.
        int lines = 1;
        const auto* model = dynamic_cast<const ReportModel*>(index.model());
        const ReportModel::Line* line = model ? model->LineAt(index.row()) : nullptr;
        if (line && line->preview)
            lines += int(model->index(index.row(), 0).data(Qt::DisplayRole).toString().count('\n'));
        // Only column 0 returns the preview text, hence the index above. A text with 2 line breaks
        // makes 3 lines, so with a row height of 20 the preview takes 60.
        size.setHeight(control_->GetPaintManager()->GetRowHeight() * lines);
        return size;
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QVariant background = index.data(Qt::BackgroundRole);
        // The cell's own colour goes down first, so that the base class can draw the selection and
        // text over it.
        if (background.canConvert<QBrush>()) painter->fillRect(option.rect, background.value<QBrush>());
        QStyledItemDelegate::paint(painter, option, index);
        CXTPReportPaintManager* paint = control_->GetPaintManager();
        painter->save();
        QPen pen(ToQColor(paint->m_clrGridLine));
        pen.setStyle(ToPenStyle(paint->m_horizontalGrid));
        painter->setPen(pen);
        // Lines come after the cell's content, which would otherwise cover them. They run along
        // the bottom and right edges only, so neighbouring cells do not draw the same border
        // twice.
        if (pen.style() != Qt::NoPen) painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        pen.setStyle(ToPenStyle(paint->m_verticalGrid));
        painter->setPen(pen);
        if (pen.style() != Qt::NoPen) painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }

private:
    CXTPReportControl* control_;
};

} // namespace

// CXTPReportControl

CXTPReportControl::CXTPReportControl() : paint_(std::make_unique<CXTPReportPaintManager>()) {
    paint_->RefreshMetrics();
}

// The window goes first, while the rows, records and columns that the model reads still exist.
CXTPReportControl::~CXTPReportControl() {
    if (m_hWnd) DestroyWindow();
}

BOOL CXTPReportControl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("XTPReport", nullptr, style, rect, parent, id);
}

QWidget* CXTPReportControl::CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) {
    if (!cs.lpszClass) cs.lpszClass = "XTPReport";
    auto* view = new QTreeView(parentWidget);
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    // Rows all alike, but a preview line is as high as the lines it holds.
    view->setUniformRowHeights(!preview_);
    view->setAllColumnsShowFocus(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Selection mode and preview setting are read from the members, so they can be chosen before
    // the window exists.
    view->setSelectionMode(multiple_ ? QAbstractItemView::ExtendedSelection
                                     : QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                          QAbstractItemView::EditKeyPressed);
    view->header()->setStretchLastSection(false);
    view->header()->setSectionsClickable(true);
    // Lets Qt shrink a section almost to nothing, leaving the real lower limit to the column
    // itself in the sectionResized handler.
    view->header()->setMinimumSectionSize(1);
    model_ = new ReportModel(this);
    // The view owns the model and, below, the delegate; model_ is a plain pointer that is only
    // good as long as the view lives.
    model_->setParent(view);
    view->setModel(model_);
    view->setItemDelegate(new ReportDelegate(this, view));
    return view;
}

QTreeView* CXTPReportControl::View() const {
    return qobject_cast<QTreeView*>(GetWidget());
}

void CXTPReportControl::OnWidgetAttached() {
    QTreeView* view = View();
    if (!view) return;
    const HWND hwnd = m_hWnd;
    // Makes a handler for one notification code. It works on the window it is handed and does
    // nothing if that is not a report control. A click on a preview line is reported with the
    // record's row but no column.
    auto clicked = [](UINT code) {
        return [code](CWnd* wnd, const QModelIndex& index) {
            auto* self = dynamic_cast<CXTPReportControl*>(wnd);
            const ReportModel::Line* entry =
                self && self->model_ ? self->model_->LineAt(index.row()) : nullptr;
            if (!entry) return;
            self->Notify(code, entry->row, entry->preview ? nullptr : self->columns_.GetAt(index.column()));
        };
    };
    QObject::connect(view, &QTreeView::clicked, view, ForWindow(hwnd, clicked(NM_REPORT_ITEMCLICK)));
    QObject::connect(view, &QTreeView::doubleClicked, view, ForWindow(hwnd, clicked(NM_DBLCLK)));
    QObject::connect(view->header(), &QHeaderView::sectionClicked, view,
                     ForWindow(hwnd, [](CWnd* wnd, int section) {
                         if (auto* self = dynamic_cast<CXTPReportControl*>(wnd)) self->OnHeaderClick(section);
                     }));
    QObject::connect(view->header(), &QHeaderView::sectionResized, view,
                     ForWindow(hwnd, [](CWnd* wnd, int section, int, int width) {
                         auto* self = dynamic_cast<CXTPReportControl*>(wnd);
                         CXTPReportColumn* column = self ? self->columns_.GetAt(section) : nullptr;
                         if (!column) return;
                         // The column may settle on another width. If it holds to 20 when dragged
                         // to 5, the section is set back to 20; that sends this signal again, now
                         // with 20, which matches and ends the exchange.
                         column->SetWidth(width);
                         // The column's minimum holds against the mouse too.
                         if (column->GetWidth() != width)
                             self->View()->header()->resizeSection(section, column->GetWidth());
                     }));
    // Columns may have been added before there was a view; their widths, visibility and resize
    // modes reach the header here.
    ApplyColumns();
}

// The item is looked up from row and column, so it stays null when there is no row, as for a
// header click, or when the row is a group heading. The note lives on the stack: the receiver may
// use it only during the call.
LRESULT CXTPReportControl::Notify(UINT code, CXTPReportRow* row, CXTPReportColumn* column) {
    XTP_NM_REPORTRECORDITEM note;
    note.hdr.code = code;
    note.pRow = row;
    note.pColumn = column;
    note.pItem = row && row->GetRecord() ? row->GetRecord()->GetItem(column) : nullptr;
    return NotifyParent(note.hdr);
}

// The parent hears of the click even when sorting is switched off, so it can do its own sorting.
void CXTPReportControl::OnHeaderClick(int section) {
    CXTPReportColumn* column = columns_.GetAt(section);
    if (!column) return;
    Notify(NM_REPORT_HEADERCLICK, nullptr, column);
    if (!header_.IsAllowColumnSort() || !column->IsSortable()) return;
    CXTPReportColumnOrder* order = columns_.GetSortOrder();
    // A click on the column that already leads the sort turns its direction; another column starts
    // ascending. Clicking Name, Name, Date sorts by Name up, Name down, then Date up, and the
    // earlier keys are dropped each time.
    const BOOL ascending = order->GetAt(0) == column ? !order->IsAscending(0) : TRUE;
    order->Clear();
    order->Add(column, ascending);
    Populate();
}

CXTPReportColumn* CXTPReportControl::AddColumn(CXTPReportColumn* column) {
    columns_.Add(column);
    ApplyColumns();
    return column;
}

// Brings the header into line with columns_. It does nothing before the window exists, so it can
// be called after any change of columns.
void CXTPReportControl::ApplyColumns() {
    QTreeView* view = View();
    if (!view || !model_) return;
    // Must come first: the header has no section for a new column until the model has been reset.
    model_->ColumnsChanged();
    QHeaderView* header = view->header();
    for (int i = 0; i < columns_.GetCount(); ++i) {
        CXTPReportColumn* column = columns_.GetAt(i);
        header->setSectionResizeMode(i,
                                     column->IsResizable() ? QHeaderView::Interactive : QHeaderView::Fixed);
        header->resizeSection(i, column->GetWidth());
        header->setSectionHidden(i, !column->IsVisible());
    }
    // The reset above cleared the spans, so group headings and preview lines are spanned again;
    // otherwise they would be cut to the width of the first column.
    for (int line = 0; line < model_->rowCount({}); ++line)
        if (model_->Spanned(line)) view->setFirstColumnSpanned(line, QModelIndex(), true);
}

// The record appears only at the next Populate, so many can be added without sorting the list each
// time.
CXTPReportRecord* CXTPReportControl::AddRecord(CXTPReportRecord* record) {
    return records_.Add(record);
}

// Takes down from the outside in: rows, then the model's lines, then the records they pointed at.
// Removing the records first would leave the view with lines to freed ones.
void CXTPReportControl::ResetContent() {
    rows_.rows_.clear();
    if (View() && model_) model_->Rebuild();
    records_.RemoveAll();
}

// The list stays empty afterwards until Populate is called, so several records can be removed and
// the rows built again once.
void CXTPReportControl::RemoveRecordAt(int index) {
    // The rows point at records: none may outlive the one going.
    rows_.rows_.clear();
    if (View() && model_) model_->Rebuild();
    records_.RemoveAt(index);
}

// Builds all rows anew from the records: filter, sort, insert headings, then refresh the view.
// Every CXTPReportRow pointer obtained before is invalid afterwards, and the model reset drops the
// selection and the focused row.
void CXTPReportControl::Populate() {
    // Read before the rows are cleared, as it goes through the model's lines to a row.
    const int top = GetTopRowIndex();
    const QString filter = ToQString(filter_);
    auto matches = [&filter](CXTPReportRecord* record) {
        if (filter.isEmpty()) return true;
        // All items of the record are searched, also those whose column is hidden, and one match
        // in any of them or in the preview text is enough.
        for (int i = 0; i < record->GetItemCount(); ++i)
            if (ToQString(record->GetItem(i)->GetCaption(nullptr)).contains(filter, Qt::CaseInsensitive))
                return true;
        CXTPReportRecordItemPreview* preview = record->GetItemPreview();
        return preview && ToQString(preview->GetPreviewText()).contains(filter, Qt::CaseInsensitive);
    };
    std::vector<CXTPReportRecord*> shown;
    shown.reserve(size_t(records_.GetCount()));
    for (int i = 0; i < records_.GetCount(); ++i) {
        CXTPReportRecord* record = records_.GetAt(i);
        if (record->IsVisible() && matches(record)) shown.push_back(record);
    }
    CXTPReportColumnOrder* groups = columns_.GetGroupsOrder();
    CXTPReportColumnOrder* sort = columns_.GetSortOrder();
    const bool grouping = header_.IsShowItemsInGroups() && groups->GetCount() > 0;
    // Group columns are the leading keys, so records of one group end up together; the sort
    // columns order them within it. A key that ties passes on to the next, and a descending key
    // just flips its sign.
    auto before = [&](CXTPReportRecord* a, CXTPReportRecord* b) {
        auto keys = [&](CXTPReportColumnOrder* order, bool group) {
            for (int k = 0; k < order->GetCount(); ++k) {
                int result = CompareBy(order->GetAt(k), a, b, group);
                if (!order->IsAscending(k)) result = -result;
                if (result != 0) return result;
            }
            return 0;
        };
        const int group = grouping ? keys(groups, true) : 0;
        return (group != 0 ? group : keys(sort, false)) < 0;
    };
    // A stable sort keeps records that tie on every key in the order they have in records_.
    std::stable_sort(shown.begin(), shown.end(), before);

    auto& rows = rows_.rows_;
    rows.clear();
    auto add = [&rows](CXTPReportRecord* record, const CString& caption, int level) {
        auto row = std::make_unique<CXTPReportRow>();
        row->record_ = record;
        row->groupCaption_ = caption;
        row->level_ = level;
        // Taken before the push, so index_ is the row's place in rows_, with group headings
        // counted. GetTopRowIndex and SetTopRow rely on that.
        row->index_ = int(rows.size());
        rows.push_back(std::move(row));
    };
    // The record last seen at each group level; null at the start, so the first record opens a
    // heading at every level.
    std::vector<CXTPReportRecord*> previous(size_t(groups->GetCount()), nullptr);
    for (CXTPReportRecord* record : shown) {
        if (grouping) {
            bool changed = false;
            for (int k = 0; k < groups->GetCount(); ++k) {
                CXTPReportColumn* column = groups->GetAt(k);
                // Once an outer level changes, all inner ones count as changed too. Going from
                // Paris / Open to Rome / Open adds both a Rome heading at level 0 and a new Open
                // heading at level 1, though the inner caption is the same.
                changed = changed || !previous[size_t(k)] ||
                          CompareBy(column, previous[size_t(k)], record, true) != 0;
                if (changed) {
                    CXTPReportRecordItem* item = record->GetItem(column);
                    add(nullptr, item ? item->GetGroupCaption(column) : CString(), k);
                }
                previous[size_t(k)] = record;
            }
        }
        add(record, CString(), 0);
    }
    if (View() && model_) model_->Rebuild();
    ApplyColumns();
    // Last, because the resets above lose the scroll position and the spans have to be in place.
    // The place is kept by row index, so after a new sort another record may be at the top.
    SetTopRow(top);
}

// Preview lines themselves come or go with the next Populate. Uniform heights must be off while
// they show, or Qt would give all lines the height of one.
void CXTPReportControl::EnablePreviewMode(BOOL enable) {
    preview_ = enable;
    if (QTreeView* view = View()) view->setUniformRowHeights(!enable);
}

// Takes ownership and deletes the former manager, so pointers to that one must not be kept. The
// new one has its colours, fonts and row height refreshed at once; null is ignored.
void CXTPReportControl::SetPaintManager(CXTPReportPaintManager* paintManager) {
    if (!paintManager) return;
    paint_.reset(paintManager);
    paint_->RefreshMetrics();
    RedrawControl();
}

void CXTPReportControl::SetImageList(CImageList* images) {
    images_ = images;
    RedrawControl();
}

void CXTPReportControl::SetGridStyle(BOOL vertical, XTPReportGridStyle style) {
    (vertical ? paint_->m_verticalGrid : paint_->m_horizontalGrid) = style;
    RedrawControl();
}

XTPReportGridStyle CXTPReportControl::GetGridStyle(BOOL vertical) const {
    return vertical ? paint_->m_verticalGrid : paint_->m_horizontalGrid;
}

void CXTPReportControl::SetMultipleSelection(BOOL multiple) {
    multiple_ = multiple;
    if (QTreeView* view = View())
        view->setSelectionMode(multiple ? QAbstractItemView::ExtendedSelection
                                        : QAbstractItemView::SingleSelection);
}

BOOL CXTPReportControl::EnableToolTips(BOOL enable) {
    tips_ = enable;
    return TRUE;
}

// Looks up the line just inside the top left corner of the viewport. If that is a preview line its
// record's row is given, and an empty list gives 0.
int CXTPReportControl::GetTopRowIndex() const {
    QTreeView* view = View();
    if (!view || !model_) return 0;
    const ReportModel::Line* entry = model_->LineAt(view->indexAt(QPoint(1, 1)).row());
    return entry ? entry->row->GetIndex() : 0;
}

// An index past the end is brought back to the last row: 50 in a list that a filter cut to 10 rows
// scrolls to row 9.
void CXTPReportControl::SetTopRow(int index) {
    QTreeView* view = View();
    CXTPReportRow* row = rows_.GetAt(std::min(index, rows_.GetCount() - 1));
    if (!view || !model_ || !row) return;
    view->scrollTo(model_->index(model_->LineOf(row), 0), QAbstractItemView::PositionAtTop);
}

CXTPReportRow* CXTPReportControl::GetFocusedRow() const {
    QTreeView* view = View();
    const ReportModel::Line* entry = view && model_ ? model_->LineAt(view->currentIndex().row()) : nullptr;
    return entry ? entry->row : nullptr;
}

// The row is translated to its line first, since preview lines shift the numbers. A row that is
// not in the model leaves the focus where it was.
void CXTPReportControl::SetFocusedRow(CXTPReportRow* row) {
    QTreeView* view = View();
    if (!view || !model_ || !row) return;
    const int line = model_->LineOf(row);
    if (line >= 0) view->setCurrentIndex(model_->index(line, 0));
}

// Only paints again what is visible. Changes to records, filter or sort order need Populate.
void CXTPReportControl::RedrawControl() {
    if (QTreeView* view = View()) view->viewport()->update();
}

// Null for a record that has no row, whether filtered out, invisible or added since the last
// Populate.
CXTPReportRow* CXTPReportControl::FindRow(const CXTPReportRecord* record) const {
    for (const auto& row : rows_.rows_)
        if (row->record_ == record) return row.get();
    return nullptr;
}

// Builds a cell's look in layers: the paint manager's colours, then the record's hook, then the
// item's, so the item has the last word. A group heading has no record and keeps the plain
// colours.
XTP_REPORTRECORDITEM_METRICS CXTPReportControl::CellMetrics(CXTPReportRow* row, CXTPReportColumn* column,
                                                            BOOL previewLine) {
    XTP_REPORTRECORDITEM_METRICS metrics;
    metrics.clrBackground = paint_->m_clrControlBack;
    metrics.clrForeground =
        previewLine ? COLORREF(paint_->m_clrPreviewText) : COLORREF(paint_->m_clrWindowText);
    CXTPReportRecord* record = row ? row->GetRecord() : nullptr;
    if (!record) return metrics;
    CXTPReportRecordItem* item = previewLine ? record->GetItemPreview() : record->GetItem(column);
    XTP_REPORTRECORDITEM_DRAWARGS args{this, row, previewLine ? nullptr : column, item};
    record->GetItemMetrics(&args, &metrics);
    if (item) item->GetItemMetrics(&args, &metrics);
    return metrics;
}

// CXTPReportView

CXTPReportView::CXTPReportView() = default;

int CXTPReportView::OnCreate(LPCREATESTRUCT cs) {
    if (CView::OnCreate(cs) == -1) return -1;
    CRect client;
    GetClientRect(&client);
    // Returning -1 makes the creation of the view fail, so a finished view has its report window.
    if (!report_.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, client, this, kReportControlId)) return -1;
    return 0;
}

void CXTPReportView::OnSize(UINT type, int cx, int cy) {
    CView::OnSize(type, cx, cy);
    // A size message can arrive before OnCreate has made the report, hence the test.
    if (report_.m_hWnd) report_.MoveWindow(0, 0, cx, cy);
}

void CXTPReportView::OnSetFocus(CWnd* oldWnd) {
    CView::OnSetFocus(oldWnd);
    // Hands the focus on, so that the keyboard works the list and not the empty view behind it.
    if (report_.m_hWnd) report_.SetFocus();
}

namespace {

// Copies the list as the last Populate left it, with the same filter, order and headings and the
// present column widths. Hidden columns are left out of headings, widths and cells alike, which
// keeps the three in step. Preview texts are not included.
PrintedTable ReportTable(CXTPReportControl& report) {
    PrintedTable table;
    CXTPReportColumns* columns = report.GetColumns();
    std::vector<CXTPReportColumn*> shown;
    for (int i = 0; i < columns->GetCount(); ++i)
        if (columns->GetAt(i)->IsVisible()) shown.push_back(columns->GetAt(i));
    for (CXTPReportColumn* column : shown) {
        table.headings << ToQString(column->GetCaption());
        table.widths.push_back(column->GetWidth());
    }
    CXTPReportRows* rows = report.GetRows();
    for (int i = 0; i < rows->GetCount(); ++i) {
        CXTPReportRow* row = rows->GetAt(i);
        QStringList cells;
        // A heading has no record to ask for items, so it becomes a line with one cell, printed in
        // the first column's place.
        if (row->IsGroupRow()) {
            cells << ToQString(row->GetGroupCaption());
        } else {
            for (CXTPReportColumn* column : shown) {
                CXTPReportRecordItem* item = row->GetRecord()->GetItem(column);
                cells << (item ? ToQString(item->GetCaption(column)) : QString());
            }
        }
        table.rows.push_back(cells);
    }
    return table;
}

} // namespace

BOOL CXTPReportView::OnPreparePrinting(CPrintInfo* info) {
    return DoPreparePrinting(info);
}

// Built afresh on each call, both when a page is tested for and when it is printed.
// PreparePrintedTable must therefore give the same rows, title and page number setting throughout
// a job, or the two would split the pages differently.
PrintedTable CXTPReportView::PrintedRows() {
    PrintedTable table = ReportTable(report_);
    PreparePrintedTable(table);
    return table;
}

void CXTPReportView::OnPrepareDC(CDC* dc, CPrintInfo* info) {
    CView::OnPrepareDC(dc, info);
    // Set after the base call so that this answer stands. With 40 rows to a page and 81 rows, page
    // 3 starts at row 80 and is printed, while page 4 would start at 120 and ends the job; with 80
    // rows page 3 is already refused.
    if (info && dc && dc->m_bPrinting)
        info->m_bContinuePrinting = PrintedPageExists(dc, int(info->m_nCurPage), PrintedRows());
}

// The page to print comes from info, so each call stands alone and needs nothing kept from the
// page before.
void CXTPReportView::OnPrint(CDC* dc, CPrintInfo* info) {
    PrintTablePage(dc, info, PrintedRows());
}
