#pragma once

#include <QPageLayout>
#include <QPageSize>
#include <QSizeF>
#include <QString>

#include <memory>

class QPainter;
class QPrinter;
class QWidget;

namespace print {

// The printer of this run. The first job asks for it through the print dialog (a PDF file is one
// of its choices); every later job of the run prints to it without asking.
class Printer
{
public:
    // The printer, asking for it when none has been chosen in this run (or always, for the
    // jobs that let the operator pick a printer each time); nullptr when the operator cancels
    // the dialog, which leaves an earlier choice in place.
    static QPrinter* choose(QWidget* parent, bool askAlways = false);
    static bool chosen();
    // The printable area of the printer of this run, in drawing units
    // (PrintDocument::kUnitsPerInch); before one is chosen, that of the paper the print dialog
    // offers first.
    static QSizeF printableArea();
    static QSizeF printableArea(const QPrinter& printer);
    // Forgets the chosen printer (at exit, or between tests).
    static void release();

    // Test seam: no dialog is shown; the dialog's answer is simulated (OK chooses a PDF file
    // printer, Cancel chooses nothing) and counted.
    static void setTestMode(bool on);
    static void setTestAnswerOk(bool ok);
    // The PDF file the next job writes (also for a printer already chosen).
    static void setTestOutput(const QString& pdfPath);
    // The paper and orientation the simulated dialog chooses (by default the printer's own).
    static void setTestPaper(const QPageSize& size, QPageLayout::Orientation orientation);
    // How often the print dialog has been shown (or simulated) since the test mode was set.
    static int dialogCount();
};

// One print document on a printer: begin() starts it, newPage() ends a page and starts the next,
// end() finishes. A document that cannot start is reported to the operator and begin() is false.
class PrintDocument
{
public:
    explicit PrintDocument(QPrinter* printer);
    ~PrintDocument();
    PrintDocument(const PrintDocument&) = delete;
    PrintDocument& operator=(const PrintDocument&) = delete;

    bool begin(const QString& name, QWidget* parent = nullptr);
    bool newPage();
    void end();
    // Stops the document at the operator's 取消 (begun or not) and tells the operator so: a file
    // the job was writing is removed, so that nothing finished-looking is left behind, and a
    // printer's job is aborted (the operator hears when its driver would not take it back).
    void cancel(QWidget* parent = nullptr);
    QPainter* painter() { return m_painter.get(); }

    // Drawing units per inch that the layouts are written in: a page is drawn in these units
    // whatever the printer's own resolution (the painter is scaled to it).
    static constexpr int kUnitsPerInch = 180;

private:
    QPrinter* m_printer;
    std::unique_ptr<QPainter> m_painter;
};

} // namespace print
