// A printer that keeps what is printed on it as text: each page's strings with where they were
// drawn, in drawing order. It stands where the print preview's or a real printer stands (a
// QPrinter at the printer's resolution, Letter with 10 mm margins), so a view's page loop runs
// as it does for the operator, and a test reads back which rows reached which page.
#pragma once

#include <QPointF>
#include <QPrinter>
#include <QString>

#include <memory>
#include <vector>

struct PrintedText {
    QPointF where; // device pixels
    QString text;
};

class RecordingPrinter : public QPrinter {
public:
    explicit RecordingPrinter(int dotsPerInch = 1200);
    ~RecordingPrinter();

    // The pages begun so far, each with its texts.
    const std::vector<std::vector<PrintedText>>& Pages() const;
    // Whether `text` was drawn, as a whole string, on page `page` (from 0).
    bool PageHas(size_t page, const QString& text) const;

private:
    class Engine;
    std::unique_ptr<Engine> engine_;
};
