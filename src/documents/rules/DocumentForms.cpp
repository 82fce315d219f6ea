/*
 * Builds the texts and column directives for printing one document or the document list, with no
 * grid or database at hand. DocumentForm picks title, heading, footer and remark by kind, from the
 * document's list row and from its first line, which speaks for all its lines. Column directives
 * are given by slot and reach their grid columns through the line list's map. DocumentListForm
 * needs no map, because its table already names document-list columns.
 */
#include "DocumentForms.h"

#include "platform/text/GbkText.h"

#include <QPair>

using namespace Qt::StringLiterals;

namespace {

// DocumentForm starts from this footer; purchase orders keep it, while the other kinds set their
// own.
const QString kPlainFooter = u"制表人:      复核:     批准:"_s;

QString rightTrimmed(QString text)
{
    while (text.endsWith(u' '))
        text.chop(1);
    return text;
}

// "-" + the document's own number (单据编号) when it has one.
QString numberTail(const QString& docNo)
{
    // A number of nothing but blanks trims to empty and so gets no dash; "88 " becomes "-88".
    const QString no = rightTrimmed(docNo);
    return no.isEmpty() ? QString() : u'-' + no;
}

// A partner part of a fixed width: the name padded with blanks and cut to 30 GBK bytes, never
// inside a character.
QString partnerPart(const QString& label, const QString& partner)
{
    // The 32 blanks alone exceed 30 bytes, so even an empty name fills the part and "No:" starts
    // at the same place. The label counts too: " 客户:" takes 6 bytes in GBK, which leaves 24, or 12
    // Chinese characters, for the name.
    return text::leftBytes(label + partner + QString(32, u' '), 30);
}

// A footer of the company's own forms: the signature part, then its address and numbers.
QString companyFooter(const QString& signature, const QString& footer)
{
    return footer.isEmpty() ? signature : signature + u"          "_s + footer;
}

// Each pair is a slot and its directive. A slot the map doesn't hold, or one whose column lies
// past the printed columns, is skipped; columns not reached stay 0 and aren't printed.
void setSlotDirectives(CDocumentForm& form, const CColumnMap& map,
                       const QVector<QPair<int, int>>& slots)
{
    for (const auto& [slot, width] : slots) {
        const int column = map.columnOfField.value(slot, -1);
        if (column >= 0 && column < form.columns.size())
            form.columns[column] = width;
    }
}

} // namespace

QString DocumentCompanyTitle(const QString& dataFolder)
{
    QString title = text::readFirstLine(dataFolder + u"Info.txt"_s);
    const QString program = u"生产管理系统"_s;
    // The search starts at position 1, so a line that is nothing but the program name isn't
    // emptied. Once a later occurrence is found, remove drops all of them.
    if (title.indexOf(program, 1) > 0)
        title.remove(program);
    return title;
}

CDocumentForm DocumentForm(const CDocumentFormInput& in)
{
    // value gives an empty text for a missing index, so a short row or a document without lines
    // prints blanks instead of reading out of range.
    const auto header = [&](int column) { return in.header.value(column); };
    const auto line = [&](int slot) { return in.firstLine.value(slot); };
    // An empty word must be ruled out first, since contains is true for an empty text.
    const bool company = !in.words.word.isEmpty() && in.companyTitle.contains(in.words.word);

    CDocumentForm form;
    form.footer = kPlainFooter;
    // The form carries its document's own date, whichever row of the list it stands in.
    if (!header(2).isEmpty())
        form.dateText = u"日期:"_s + header(2);

    switch (in.mode) {
    case CDocumentMode::Receipt: {
        form.title = in.companyTitle + (company ? u"入库单"_s : u"进货单"_s);
        form.shortNameCaption = true;
        // Anything but exactly 现金 in the first line, an empty cell included, prints as 月结.
        const QString payment = line(11) == u"现金"_s ? u"现金"_s : u"月结"_s;
        // The number is padded to six digits and a longer one is kept whole. With 123 in slot 2, 5
        // in slot 18 and 88 as the document's own number, the heading ends in "No:000123-5-88".
        form.heading = u"供应商:"_s + header(9) + u' ' + u"结账方式:"_s + payment + u"   "_s +
                       u"No:"_s + line(2).rightJustified(6, u'0');
        if (!line(18).isEmpty())
            form.heading += u'-' + line(18);
        form.heading += numberTail(header(11));
        const QString signature = u"采购：         财务：         制表人:"_s + header(5);
        form.footer = company ? companyFooter(signature, in.words.footer) : signature;
        // A transfer by wire is how the shop pays, not a remark for the supplier.
        if (!header(7).isEmpty() && header(7) != u"电汇"_s)
            form.remark = u"备注："_s + header(7);
        setSlotDirectives(form, in.lineColumns,
                          {{5, 400}, {7, 150}, {8, 100}, {9, 150}, {19, 150}, {17, 300}});
        break;
    }
    case CDocumentMode::Outsourced:
        form.title = in.companyTitle + u"外购单"_s;
        form.heading =
            partnerPart(u" 供应商:"_s, header(9)) + u"No:"_s + line(2) + numberTail(header(11));
        form.footer =
            company ? companyFooter(u"采购：             财务：             制表人:"_s + header(5),
                                    in.words.footer)
                    : u"制表人:"_s + header(5) + u" 复核:     批准:"_s;
        setSlotDirectives(
            form, in.lineColumns,
            {{5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {13, 1}, {16, 1}, {17, 1}, {20, 1}});
        break;
    case CDocumentMode::Sales:
        form.title = in.companyTitle + (company ? u"批发送货单"_s : u"销售单"_s);
        form.heading =
            partnerPart(u" 客户:"_s, header(10)) + u"No:"_s + line(2) + numberTail(header(12));
        form.footer =
            company ? companyFooter(u"制单:"_s + header(5) + u"          财务：          送货："_s,
                                    in.words.footer)
                    : u"制表人:"_s + header(5) + u" 复核:     批准:"_s;
        if (!header(7).isEmpty())
            form.remark = u"备注："_s + header(7);
        // With the sales map of LineLayout over a table of 21 fields or more, slot 21 stands in
        // column 6 and slot 20 in column 10, so 130 lands in columns[6] and 135 in columns[10].
        setSlotDirectives(form, in.lineColumns,
                          {{5, 160}, {21, 130}, {7, 80}, {8, 70}, {9, 120}, {20, 135}, {18, 600}});
        break;
    case CDocumentMode::StockSlip:
        form.title = in.companyTitle + in.filter + u"单"_s;
        // Calling an empty std::function would throw, so without a lookup the name stays blank.
        // Slips take their number from slot 1, not slot 2.
        form.heading = u"仓库:"_s + (in.warehouseName ? in.warehouseName(header(6)) : QString()) +
                       u' ' + u"No:"_s + line(1).rightJustified(6, u'0') + numberTail(header(8));
        form.footer =
            u" 批准人："_s + header(4) + u"        制表人:"_s + header(3) + u"       经手人："_s;
        setSlotDirectives(form, in.lineColumns, {{6, 350}, {7, 1}, {8, 100}, {13, 350}});
        break;
    case CDocumentMode::PurchaseOrder:
        form.title = in.companyTitle + u"采购单"_s;
        setSlotDirectives(form, in.lineColumns, {{5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {11, 1}});
        break;
    }
    // A remark that links a production order ("[12]...") is the shop's own note.
    if (form.remark.contains(u'[') && form.remark.contains(u']'))
        form.remark.clear();
    return form;
}

CDocumentListForm DocumentListForm(CDocumentMode mode, const QString& companyTitle)
{
    struct ListKind
    {
        CDocumentMode mode;
        const char16_t* suffix;
        QVector<int> columns;
    };
    static const ListKind kinds[] = {
        {CDocumentMode::Receipt, u"进货清单", {1, 2, 3, 4, 9, 11}},
        {CDocumentMode::Outsourced, u"外购清单", {1, 2, 3, 4, 8, 9, 11}},
        {CDocumentMode::Sales, u"销售清单", {1, 2, 3, 4, 10, 12}},
        {CDocumentMode::StockSlip, u"出入库清单", {1, 2, 7, 8}},
        {CDocumentMode::PurchaseOrder, u"采购清单", {1, 2, 5, 7}},
    };
    CDocumentListForm form;
    for (const ListKind& kind : kinds) {
        if (kind.mode != mode)
            continue;
        form.title = companyTitle + QString::fromUtf16(kind.suffix);
        // The index isn't checked here, so columns added to the table must stay below
        // kDocumentPrintColumns.
        for (int column : kind.columns)
            form.columns[column] = 1;
    }
    return form;
}
