/*
 * Chooses a printer, keeps it in one session shared by the whole process, and draws documents on
 * it in units of kUnitsPerInch. Printer::choose hands out a pointer the session owns, and
 * PrintDocument paints through it: begin, drawing with newPage between pages, then end or cancel.
 * The document has to finish before release, setTestMode or another accepted choice destroys that
 * printer. Under test a PDF file takes the place of the dialog.
 */
#include "Printer.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/TestMode.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace print {

namespace {

struct Session
{
    std::unique_ptr<QPrinter> printer;
    bool testMode = false;
    bool testAnswerOk = true;
    QString testOutput;
    std::optional<std::pair<QPageSize, QPageLayout::Orientation>> testPaper;
    int dialogs = 0;
    // The printer the print dialog would start from, for the paper before one is chosen.
    std::unique_ptr<QPrinter> offered;
};

Session& session()
{
    static Session s;
    return s;
}

} // namespace

// Returns null on refusal and leaves the printer held so far in place. The new one is built apart
// and moved in only once accepted, which destroys the old one and invalidates pointers to it.
QPrinter* Printer::choose(QWidget* parent, bool askAlways)
{
    Session& s = session();
    if (s.printer && !askAlways)
        return s.printer.get();
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // Counted before the answer is known, so refusals count too, while reuse of the held printer
    // does not.
    ++s.dialogs;
    // No dialog is ever shown under test: the answer is the prepared one.
    if (s.testMode || ui::testMode()) {
        if (!s.testAnswerOk)
            return nullptr;
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(!s.testOutput.isEmpty()
                                       ? s.testOutput
                                       : QDir::tempPath() + u"/mervanta-print-test.pdf"_s);
        if (s.testPaper) {
            printer->setPageSize(s.testPaper->first);
            printer->setPageOrientation(s.testPaper->second);
        }
    } else {
        QPrintDialog dialog(printer.get(), parent);
        dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
        dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
        if (dialog.exec() != QDialog::Accepted)
            return nullptr;
    }
    s.printer = std::move(printer);
    return s.printer.get();
}

bool Printer::chosen()
{
    return bool(session().printer);
}

void Printer::release()
{
    session().printer.reset();
}

QSizeF Printer::printableArea()
{
    Session& s = session();
    if (s.printer)
        return printableArea(*s.printer);
    // Built once and kept; setTestPaper and setTestMode drop it so that the next call measures the
    // new paper.
    if (!s.offered) {
        s.offered = std::make_unique<QPrinter>(QPrinter::HighResolution);
        if (s.testMode || ui::testMode()) {
            s.offered->setOutputFormat(QPrinter::PdfFormat);
            if (s.testPaper) {
                s.offered->setPageSize(s.testPaper->first);
                s.offered->setPageOrientation(s.testPaper->second);
            }
        }
    }
    return printableArea(*s.offered);
}

QSizeF Printer::printableArea(const QPrinter& printer)
{
    // Measuring in inches keeps the result independent of the printer's resolution: a paint area
    // 7.5 inches wide gives 7.5 * kUnitsPerInch.
    return printer.pageLayout().paintRect(QPageLayout::Inch).size() *
        PrintDocument::kUnitsPerInch;
}

void Printer::setTestPaper(const QPageSize& size, QPageLayout::Orientation orientation)
{
    Session& s = session();
    s.testPaper = std::make_pair(size, orientation);
    s.offered.reset();
}

// Switching either way clears the prepared answer, output and paper, so this call comes before the
// other test setters.
void Printer::setTestMode(bool on)
{
    Session& s = session();
    s.testMode = on;
    s.testAnswerOk = true;
    s.testOutput.clear();
    s.testPaper.reset();
    s.dialogs = 0;
    s.printer.reset();
    s.offered.reset();
}

void Printer::setTestAnswerOk(bool ok)
{
    session().testAnswerOk = ok;
}

void Printer::setTestOutput(const QString& pdfPath)
{
    Session& s = session();
    s.testOutput = pdfPath;
    if (s.printer && s.testMode)
        s.printer->setOutputFileName(pdfPath);
}

int Printer::dialogCount()
{
    return session().dialogs;
}

PrintDocument::PrintDocument(QPrinter* printer) : m_printer(printer) {}

// A document dropped without cancel is ended normally, so the pages drawn so far still go out.
PrintDocument::~PrintDocument()
{
    end();
}

bool PrintDocument::begin(const QString& name, QWidget* parent)
{
    m_printer->setDocName(name);
    m_painter = std::make_unique<QPainter>();
    if (!m_painter->begin(m_printer)) {
        // With no painter, newPage returns false and end does nothing.
        m_painter.reset();
        ui::MessageBox::info(parent, u"打印机无法开始打印，请检查打印机后再试。"_s);
        return false;
    }
    // At a resolution of twice kUnitsPerInch the scale is 2, so 10 units cover 20 dots and keep
    // their size on paper.
    const qreal scale = qreal(m_printer->resolution()) / kUnitsPerInch;
    m_painter->scale(scale, scale);
    return true;
}

bool PrintDocument::newPage()
{
    return m_painter && m_printer->newPage();
}

void PrintDocument::cancel(QWidget* parent)
{
    QString text = u"打印已取消。"_s;
    if (m_painter) {
        // Aborting comes first because ending the painter would complete the job; the file is
        // looked for only after the painter has finished with it.
        const bool stopped = m_printer->abort();
        m_painter->end();
        m_painter.reset();
        const QString file = m_printer->outputFileName();
        if (!file.isEmpty() && QFile::exists(file))
            text = QFile::remove(file) ? u"打印已取消，未打完的文件已删除。"_s
                                       : u"打印已取消，但未打完的文件删除不了："_s + file;
        else if (file.isEmpty() && !stopped)
            // The printer's driver would not take the job back: what was drawn still prints.
            text = u"打印已取消，已送往打印机的页仍会打出，请到打印机上取消。"_s;
    }
    ui::MessageBox::info(parent, text);
}

void PrintDocument::end()
{
    if (m_painter) {
        m_painter->end();
        m_painter.reset();
    }
}

} // namespace print
