/*
 * Gives QPrinter an engine that stores text items by page and draws nothing. A painter's begin
 * opens the first page, newPage opens each later one, and text is added to the page opened last.
 * The page layout and resolution feed both the property answers and the metrics, so a page loop
 * gets the same geometry whichever it asks. Pages and PageHas read the engine's record directly
 * and can be called during or after printing.
 */
#include "testing/ui/recording_printer.h"

#include <QPageLayout>
#include <QPaintEngine>
#include <QPrintEngine>
#include <QTextItem>

#include <climits>
#include <map>

// One object is both engines, as Qt's own printers are: the painter draws through the paint
// engine while QPrinter asks the print engine for the page, the resolution and new pages.
class RecordingPrinter::Engine : public QPaintEngine, public QPrintEngine {
public:
    // Claiming all features keeps the painter from emulating transforms, so coordinates arrive
    // untransformed and the engine has to map them itself.
    explicit Engine(int dotsPerInch) : QPaintEngine(QPaintEngine::AllFeatures), resolution_(dotsPerInch) {}

    std::vector<std::vector<PrintedText>> pages;

    // Painting.
    bool begin(QPaintDevice*) override {
        active_ = true;
        // The painter does not call newPage for the first page, so it is opened here: a job with
        // two newPage calls gives three pages. A second job on the same printer adds its pages
        // after those of the first.
        pages.emplace_back();
        return true;
    }
    bool end() override {
        active_ = false;
        return true;
    }
    void updateState(const QPaintEngineState& state) override {
        // The state is valid only for the parts flagged dirty, so the last transform is kept until
        // a new one is announced.
        if (state.state() & QPaintEngine::DirtyTransform) transform_ = state.transform();
    }
    void drawTextItem(const QPointF& where, const QTextItem& item) override {
        // Mapping with the current transform turns the painter's logical position into the device
        // pixels that PrintedText promises.
        if (!pages.empty()) pages.back().push_back({transform_.map(where), item.text()});
    }
    // Shapes and pictures are accepted and dropped, so pages hold text alone.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawRects(const QRectF*, int) override {}
    void drawRects(const QRect*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    QPaintEngine::Type type() const override { return QPaintEngine::User; }

    // Printing.
    void setProperty(PrintEnginePropertyKey key, const QVariant& value) override {
        // Layout and resolution have their own fields because metric computes from them; the other
        // properties are stored as given.
        if (key == PPK_QPageLayout)
            layout_ = value.value<QPageLayout>();
        else if (key == PPK_Resolution)
            resolution_ = value.toInt();
        else
            others_[key] = value;
    }
    QVariant property(PrintEnginePropertyKey key) const override {
        switch (key) {
        case PPK_QPageLayout:
            return QVariant::fromValue(layout_);
        case PPK_QPageSize:
            return QVariant::fromValue(layout_.pageSize());
        case PPK_QPageMargins:
            return QVariant::fromValue(std::make_pair(layout_.margins(), layout_.units()));
        case PPK_Resolution:
            return resolution_;
        case PPK_PageRect:
            // The paper less its margins. With the initial layout at 1200 dots per inch, the paper
            // is 10200 x 13200 pixels and each 10 mm margin takes about 472 of them.
            return layout_.paintRectPixels(resolution_);
        case PPK_PaperRect:
            return layout_.fullRectPixels(resolution_);
        case PPK_FullPage:
            return false;
        case PPK_CopyCount:
        case PPK_NumberOfCopies:
            return 1;
        default: {
            const auto found = others_.find(key);
            // A property that was never set comes back as an invalid QVariant.
            return found == others_.end() ? QVariant() : found->second;
        }
        }
    }
    bool newPage() override {
        // A page on which no text is drawn stays as an empty entry, so page numbers still match
        // the printed sheets.
        pages.emplace_back();
        return true;
    }
    bool abort() override { return false; }
    int metric(QPaintDevice::PaintDeviceMetric metric) const override {
        // The same rectangle as PPK_PageRect; the painter's width and height thus leave out the
        // margins, in keeping with PPK_FullPage being false.
        const QRect pixels = layout_.paintRectPixels(resolution_);
        const QRectF millimetres = layout_.paintRect(QPageLayout::Millimeter);
        switch (metric) {
        case QPaintDevice::PdmWidth:
            return pixels.width();
        case QPaintDevice::PdmHeight:
            return pixels.height();
        case QPaintDevice::PdmWidthMM:
            // The fraction is cut off: Letter is 215.9 mm wide, less two 10 mm margins leaves
            // 195.9, reported as 195.
            return int(millimetres.width());
        case QPaintDevice::PdmHeightMM:
            return int(millimetres.height());
        case QPaintDevice::PdmDpiX:
        case QPaintDevice::PdmDpiY:
        case QPaintDevice::PdmPhysicalDpiX:
        case QPaintDevice::PdmPhysicalDpiY:
            return resolution_;
        case QPaintDevice::PdmNumColors:
            return INT_MAX;
        case QPaintDevice::PdmDepth:
            return 32;
        case QPaintDevice::PdmDevicePixelRatio:
            return 1;
        case QPaintDevice::PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 0;
        }
    }
    QPrinter::PrinterState printerState() const override {
        return active_ ? QPrinter::Active : QPrinter::Idle;
    }

private:
    int resolution_;
    bool active_ = false;
    QTransform transform_;
    QPageLayout layout_{QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                        QPageLayout::Millimeter};
    std::map<PrintEnginePropertyKey, QVariant> others_;
};

RecordingPrinter::RecordingPrinter(int dotsPerInch)
    : QPrinter(QPrinter::HighResolution), engine_(std::make_unique<Engine>(dotsPerInch)) {
    // This has to wait for the body, as the QPrinter base is built before engine_. QPrinter does
    // not take ownership of engines set this way; engine_ keeps it.
    setEngines(engine_.get(), engine_.get());
}

// Defined here, where Engine is a complete type, because unique_ptr needs that to delete it.
RecordingPrinter::~RecordingPrinter() = default;

const std::vector<std::vector<PrintedText>>& RecordingPrinter::Pages() const {
    // The reference is to the live record: it grows as printing goes on and is valid only while
    // the printer exists.
    return engine_->pages;
}

bool RecordingPrinter::PageHas(size_t page, const QString& text) const {
    // A page that was never begun counts as not having the text. The comparison below is exact, so
    // "Row 1" is not found in "Row 12".
    if (page >= engine_->pages.size()) return false;
    for (const PrintedText& printed : engine_->pages[page])
        if (printed.text == text) return true;
    return false;
}
