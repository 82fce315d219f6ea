/*
 * Builds the texts and column list of a printed purchase document from its kind, its numbers and
 * its first line, which supplies the supplier for the whole form. A goods receipt gets its own
 * title, header, signature and fixed column widths and returns early; the other kinds share one
 * header and signature layout and differ only in their columns.
 */
#include "PurchasePrint.h"

#include "platform/text/GbkText.h"

using namespace Qt::StringLiterals;

namespace {

const QString kCompanyWord = u"Dovrel"_s;

// The company title without the program's name, unless the name is all the title starts with.
QString cleanTitle(QString title)
{
    const QString program = u"生产管理系统"_s;
    const qsizetype at = title.indexOf(program);
    // At position 0 the title is kept whole, and -1 means the name is not in it.
    if (at > 0)
        title.remove(program);
    return title;
}

QString numbers(const QString& key, const QString& docNo)
{
    QString text = key;
    const QString no = TrimTrailingBlanks(docNo);
    if (!no.isEmpty())
        text += u'-' + no;
    return text;
}

} // namespace

CPurchasePrintForm PurchasePrintForm(const CPurchaseKind& kind, const CPurchasePrintInput& input)
{
    CPurchasePrintForm form;
    form.title = cleanTitle(input.companyTitle) + kind.docType;
    if (kind.kind == CPurchaseKind::Receipt) {
        const bool company = form.title.contains(kCompanyWord);
        if (company) {
            form.title = u"山东Dovrel家具有限公司入库单"_s;
            form.nameTitleShort = true;
        }
        // A payment other than 现金 prints as 月结; a remark of exactly 电汇 replaces either and is then
        // not printed as a remark.
        QString payment =
            LineCell(input.firstLine, kind.payField) == u"现金"_s ? u"现金"_s : u"月结"_s;
        if (input.remark == u"电汇"_s)
            payment = u"电汇"_s;
        else if (!input.remark.isEmpty())
            form.remark = u"备注："_s + input.remark;
        // Key 123 with warehouse 02 and number A7 prints as No:000123-02-A7; an empty part drops
        // its dash.
        form.header = u"供应商:"_s + LineCell(input.firstLine, kind.supplierField) + u' ' +
                      u"结账方式:"_s + payment + u"   "_s + u"No:"_s +
                      input.docKey.rightJustified(6, u'0');
        const QString warehouse = LineCell(input.firstLine, kind.warehouseField);
        if (!warehouse.isEmpty())
            form.header += u'-' + warehouse;
        const QString no = TrimTrailingBlanks(input.docNo);
        if (!no.isEmpty())
            form.header += u'-' + no;
        form.signature = u"采购："_s + QString(13, u' ') + u"财务："_s + QString(13, u' ') +
                         u"制表人:"_s + input.operatorName + QString(16, u' ') + u"电话："_s;
        form.columns = {{5, 400}, {7, 150}, {8, 100}, {9, 150}, {19, 150}, {17, 300}};
        return form;
    }
    // The supplier part is cut to 40 bytes, never inside a character, and padded back to 40.
    QString supplier = text::leftBytes(
        u" 供应商:"_s + LineCell(input.firstLine, kind.supplierField) + QString(43, u' '), 40);
    // The label takes 8 bytes, leaving 32 for the name. When a two-byte character would straddle
    // byte 40 the cut leaves 39, and one blank restores the width.
    supplier += QString(40 - text::gbkLength(supplier), u' ');
    form.header = supplier + u"No:"_s + numbers(input.docKey, input.docNo);
    form.signature = u"制表人:"_s + input.handler + u" 复核:     批准:"_s;
    if (kind.kind == CPurchaseKind::Outsourced) {
        for (int field : {5, 6, 7, 8, 9, 16, 17, 20})
            form.columns.append({field, 1});
    } else {
        for (int field : {5, 6, 7, 9, 11, 15, 16})
            form.columns.append({field, 1});
    }
    return form;
}
