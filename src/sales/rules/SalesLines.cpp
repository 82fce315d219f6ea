/*
 * Builds sale and order lines as cell texts and does the arithmetic on them. A line starts empty
 * and gets its cells through the field numbers in CSalesKind, from a catalogue row, the document
 * header and, in EditorSalesLine, the editor's figures. Amounts are worked out from the quantity
 * and price texts, so a caller that changes either has to run RecalcLineAmounts or
 * RecalcSalesTotal to bring the amount cell up to date.
 */
#include "SalesLines.h"

#include "platform/db/Value.h"
#include "platform/text/GbkText.h"
#include "posting/FieldText.h"
#include "purchasing/rules/PurchaseLines.h"

using namespace Qt::StringLiterals;

namespace {

QString cell(const CProductRow& product, int field)
{
    // value() gives an empty text past the end of the row, so a short catalogue row leaves cells
    // blank instead of failing.
    return product.value(field);
}

} // namespace

QString FirstSerialNo(const QString& serialList)
{
    qsizetype start = 0;
    while (start < serialList.size() && serialList.at(start) == u',')
        ++start;
    const QString rest = serialList.mid(start);
    const qsizetype comma = rest.indexOf(u',');
    return comma < 0 ? rest : rest.left(comma);
}

QString CostText(double value)
{
    return fieldtext::TrimmedFloatText(value);
}

CSalesLine DirectSalesLine(const CSalesKind& kind, int fields, const CProductRow& product,
                           const CSalesLineHeader& header, double cost, const QString& remark)
{
    CSalesLine line = EmptyPurchaseLine(fields);
    SetLineCell(line, kind.keyField, header.docKey);
    SetLineCell(line, kind.codeField, cell(product, 1));
    SetLineCell(line, kind.categoryField, cell(product, 2));
    SetLineCell(line, kind.quantityField, u"1"_s);
    SetLineCell(line, kind.unitField, cell(product, 7));
    SetLineCell(line, kind.dateField, header.date);
    SetLineCell(line, kind.remarkField, remark);
    SetLineCell(line, kind.specField, cell(product, 6));
    SetLineCell(line, kind.warehouseField, cell(product, 27));
    SetLineCell(line, kind.customerField, header.customer);
    // An order line returns without price, cost or amount, so RecalcLineAmounts passes over it
    // until a price is entered.
    if (kind.order) {
        SetLineCell(line, kind.nameField, cell(product, 3));
        SetLineCell(line, kind.colorField, cell(product, 26));
        SetLineCell(line, kind.statusField, ProductionStates().first());
        SetLineCell(line, kind.deliveryDateField, header.deliveryDate);
        return line;
    }
    // The name is cut on a character boundary, never half a character.
    SetLineCell(line, kind.nameField, text::leftBytes(cell(product, 3), 30));
    SetLineCell(line, kind.pinyinField, cell(product, 5));
    SetLineCell(line, kind.costField, CostText(cost));
    SetLineCell(line, kind.priceField, cell(product, 13));
    SetLineCell(line, kind.amountField, cell(product, 13));
    SetLineCell(line, kind.payField, header.credit ? u"赊帐"_s : u"现金"_s);
    SetLineCell(line, kind.serialField, FirstSerialNo(cell(product, 23)));
    SetLineCell(line, kind.storeField, header.storeName);
    return line;
}

CSalesLine EditorSalesLine(const CSalesKind& kind, int fields, const CProductRow& product,
                           const CSalesLineHeader& header, const CEditorLine& editor)
{
    CSalesLine line = EmptyPurchaseLine(fields);
    SetLineCell(line, kind.keyField, header.docKey);
    SetLineCell(line, kind.codeField, cell(product, 1));
    SetLineCell(line, kind.categoryField, cell(product, 2));
    SetLineCell(line, kind.unitField, cell(product, 7));
    // An order line takes quantity and customer from the editor and returns before the date, cost,
    // price and payment cells are set.
    if (kind.order) {
        SetLineCell(line, kind.nameField, cell(product, 3));
        // The pop-up's 数量 and 客户 are what the clerk ordered: they go into the line.
        SetLineCell(line, kind.quantityField, fieldtext::DecimalText(editor.quantity));
        SetLineCell(line, kind.statusField, ProductionStates().first());
        SetLineCell(line, kind.customerField, editor.customer.trimmed());
        return line;
    }
    SetLineCell(line, kind.dateField, header.date);
    SetLineCell(line, kind.nameField, LineProductName(cell(product, 3), cell(product, 6)));
    SetLineCell(line, kind.pinyinField, cell(product, 5));
    SetLineCell(line, kind.costField, CostText(editor.cost));
    SetLineCell(line, kind.quantityField, ShortNumber(editor.quantity));
    SetLineCell(line, kind.priceField, fieldtext::FixedText(editor.price, 2));
    SetLineCell(line, kind.storeField, editor.store);
    SetLineCell(line, kind.payField, editor.payment);
    SetLineCell(line, kind.customerField, editor.customer);
    SetLineCell(line, kind.serialField, editor.serialNo);
    SetLineCell(line, kind.staffField, editor.staff);
    SetLineCell(line, kind.remarkField, editor.remark);
    SetLineCell(line, kind.warehouseField, editor.warehouseCode);
    return line;
}

// Waits on text that further typing is likely to change: "-", "12." and "1.0" wait, since "1.0"
// may become "1.05", while "0", "1.00" and "-5" do not.
bool TotalTextWaits(const QString& text)
{
    if (text.isEmpty())
        return true;
    const QChar last = text.back();
    if (text.startsWith(u'-') && !last.isDigit())
        return true;
    if (last == u'.')
        return true;
    return last == u'0' && text.size() >= 2 && text.at(text.size() - 2) == u'.';
}

double LineAmount(const CSalesLine& line, const CLineFields& fields)
{
    // Rounding happens per line, so RecalcSalesTotal adds up the same cents that the amount cells
    // show: "3" at "4.25" gives 12.75 in both places.
    return fieldtext::ReadBack(fieldtext::LeadingNumber(LineCell(line, fields.quantityField)) *
                                   fieldtext::LeadingNumber(LineCell(line, fields.priceField)),
                               2);
}

void RecalcLineAmounts(QVector<CSalesLine>& lines, const CSalesKind& kind)
{
    for (CSalesLine& line : lines) {
        if (kind.order && LineCell(line, kind.priceField).trimmed().isEmpty())
            continue;
        SetLineCell(line, kind.amountField, fieldtext::FixedText(LineAmount(line, kind), 2));
    }
}

double RecalcSalesTotal(QVector<CSalesLine>& lines, const CSalesKind& kind, double otherIncome,
                        double otherExpense)
{
    RecalcLineAmounts(lines, kind);
    // Money is kept to the cent, 其它收入 and 其它支出 as well.
    double total = fieldtext::ReadBack(otherIncome, 2) - fieldtext::ReadBack(otherExpense, 2);
    for (const CSalesLine& line : lines)
        total += LineAmount(line, kind);
    // With income 10, expense 2.50 and one line of 3 at 4.20 the total is 7.50 + 12.60 = 20.10;
    // the last rounding removes what binary addition leaves behind.
    return fieldtext::ReadBack(total, 2);
}

std::optional<QString> CleanDocNo(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == u' ')
        ++begin;
    while (end > begin && text.at(end - 1) == u' ')
        --end;
    const QString trimmed = text.mid(begin, end - begin);
    // Only the plain space counts as a blank, so a tab passes. A text of blanks alone comes back
    // as an empty number, not as none.
    if (trimmed.contains(u' '))
        return std::nullopt;
    return trimmed;
}

namespace {

double discountScale(double discount)
{
    // 0.85, 8.5 and 85 give the same factor: 0.85 × 1, 8.5 × 0.1 and 85 × 0.01. The bounds belong
    // to the upper range, so 1 and 10 both come to 0.1.
    if (discount < 1)
        return 1;
    return discount < 10 ? 0.1 : 0.01;
}

} // namespace

double DiscountedPrice(double originalPrice, double discount)
{
    return originalPrice * discount * discountScale(discount);
}

std::optional<double> UndiscountedPrice(double discountedPrice, double discount)
{
    // Guards the division below; for other discounts the way back works, as 170 at 8.5 returns to
    // 170 / 0.85 = 200.
    if (discount == 0)
        return std::nullopt;
    return discountedPrice / (discount * discountScale(discount));
}

QString DiscountNote(double discount)
{
    if (discount == 100)
        return QString();
    // The closing blank separates the note from the remark that DiscountLastLine puts behind it;
    // the loop below strips padding in front of the number.
    QString note = fieldtext::FixedText(discount, 2) + u"折 "_s;
    note.remove(u".00"_s);
    qsizetype blanks = 0;
    while (blanks < note.size() && note.at(blanks) == u' ')
        ++blanks;
    return note.mid(blanks);
}

bool DiscountLastLine(QVector<CSalesLine>& lines, const CSalesKind& kind, double discountedPrice,
                      double discount)
{
    if (lines.isEmpty())
        return false;
    CSalesLine& line = lines.last();
    SetLineCell(line, kind.priceField, fieldtext::FixedText(discountedPrice, 2));
    // The old remark stays behind the note, so a second discount puts its note in front of the
    // first. The amount cell is left to the recalculation.
    SetLineCell(line, kind.remarkField, DiscountNote(discount) + LineCell(line, kind.remarkField));
    return true;
}

bool ReadSalesOptions(const QString& path, CSalesOptions& options)
{
    bool ok = false;
    const QStringList lines = text::readLines(path, &ok);
    if (!ok)
        return false;
    // The order of the members is the line order of the file and must match the list in
    // WriteSalesOptions.
    bool* members[] = {&options.credit, &options.cash, &options.reduceStock, &options.autoStockOut};
    // A short file switches off the options it has no line for, credit too, although that one
    // defaults to on. The number is cut to an integer, so "0.5" reads as off.
    for (int i = 0; i < 4; ++i)
        *members[i] = i < lines.size() && int(fieldtext::LeadingNumber(lines[i])) != 0;
    return true;
}

bool WriteSalesOptions(const QString& path, const CSalesOptions& options)
{
    QStringList lines;
    for (bool value : {options.credit, options.cash, options.reduceStock, options.autoStockOut})
        lines << (value ? u"1"_s : u"0"_s);
    return text::writeLines(path, lines);
}
