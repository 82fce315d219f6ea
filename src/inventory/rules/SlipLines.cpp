/*
 * Turns a catalogue product, either directly or with the line form's answers, into the named cells
 * of a slip line, and provides the form's length checks, the stock-change option file and the
 * printed texts. Both kinds of line share SlipProductName; only the form's line goes through
 * BaseQuantity, which can refuse it. Any mode other than CStockSlip::Out is treated as stock-in
 * throughout.
 */
#include "SlipLines.h"

#include "platform/text/GbkText.h"
#include "posting/FieldText.h"
#include "posting/TextRules.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

QString optionFile(const QString& appFolder, int mode)
{
    return appFolder + (mode == CStockSlip::Out ? u"出库配置.txt"_s : u"入库配置.txt"_s);
}

} // namespace

QString SlipProductName(const QString& name, const QString& model)
{
    // A model "A1  " gives "name(A1)", and a blank model leaves no empty brackets.
    const QString trimmed = textrules::TrimmedRight(model);
    return trimmed.isEmpty() ? name : name + u'(' + trimmed + u')';
}

CStockSlipLine DirectSlipLine(const CPostingContext& context, const CSlipHeader& header,
                              const CSlipProduct& product)
{
    const bool stockIn = header.mode != CStockSlip::Out;
    const QString direction = stockIn ? u"入库"_s : u"出库"_s;
    // A stock-in line carries the slip's document number as its 产品编号. A stock-out line takes the
    // product's first serial: "S1,S2,," loses its trailing commas and yields "S1", and an empty
    // list yields an empty cell.
    QString serial = header.docNo;
    if (!stockIn) {
        QString list = product.serialList;
        while (list.endsWith(u','))
            list.chop(1);
        serial = list.section(u',', 0, 0);
    }
    return {{u"出入库单编码"_s, header.slipKey},
            {u"日期"_s, header.date},
            {u"产品编码"_s, product.code},
            {u"产品类别"_s, product.category},
            {u"产品名称"_s, SlipProductName(product.name, product.model)},
            {u"数量"_s, u"1"_s},
            {u"单位"_s, product.unit},
            {u"理由"_s, direction},
            {u"产品编号"_s, serial},
            {u"出入库"_s, direction},
            {u"内部调整"_s, header.stockChange ? u"否"_s : u"是"_s},
            {u"仓库名称"_s, context.WarehouseName(product.warehouseCode)},
            {u"仓库代号"_s, product.warehouseCode},
            {u"单据编号"_s, header.docNo},
            {u"单价"_s, stockIn ? product.lastPrice : product.costPrice}};
}

std::optional<double> BaseQuantity(const CLineForm& form, const CSlipProduct& product,
                                   QString* refusal)
{
    const double factor1 = fieldtext::LeadingNumber(product.factor1);
    const double factor2 = fieldtext::LeadingNumber(product.factor2);
    // Tested before the largest unit, so it wins when both carry the same name. With 系数1 10 and
    // 系数2 100, 5 middle units are 5 * 100 / 10 = 50 base units and 2 largest units are 200. An
    // empty or unknown unit counts as the base unit.
    if (!form.unit.isEmpty() && form.unit == product.midUnit) {
        if (factor1 == 0) {
            if (refusal)
                *refusal = u"产品的系数1为0，无法换算中间单位的数量！"_s;
            return std::nullopt;
        }
        return form.quantity * factor2 / factor1;
    }
    if (!form.unit.isEmpty() && form.unit == product.maxUnit)
        return form.quantity * factor2;
    return form.quantity;
}

std::optional<CStockSlipLine> FormSlipLine(const CPostingContext& context,
                                           const CSlipHeader& header, const CSlipProduct& product,
                                           const CLineForm& form, QString* warehouseCode,
                                           QString* refusal)
{
    // Converted before anything is handed back, so a refusal leaves *warehouseCode untouched.
    const std::optional<double> quantity = BaseQuantity(form, product, refusal);
    if (!quantity)
        return std::nullopt;
    const QString code = context.WarehouseCode(form.warehouseName);
    if (warehouseCode)
        *warehouseCode = code;
    // 数量 is already in base units, so 单位 is the product's base unit and not the one chosen in the
    // form. The warehouse is the form's choice, not the product's own.
    return CStockSlipLine{{u"日期"_s, header.date},
                          {u"产品编码"_s, product.code},
                          {u"产品类别"_s, product.category},
                          {u"产品名称"_s, SlipProductName(product.name, product.model)},
                          {u"数量"_s, fieldtext::TrimmedFloatText(*quantity)},
                          {u"单位"_s, product.unit},
                          {u"理由"_s, form.reason},
                          {u"产品编号"_s, form.serials},
                          {u"出入库"_s, header.mode == CStockSlip::Out ? u"出库"_s : u"入库"_s},
                          {u"内部调整"_s, form.firstRadio ? u"是"_s : u"否"_s},
                          {u"备注"_s, form.remark},
                          {u"仓库名称"_s, form.warehouseName},
                          {u"仓库代号"_s, code}};
}

QString CheckLineFormLengths(const QString& location, const QString& category, const QString& name,
                             const QString& unit, const QString& reason, const QString& remark,
                             const QString& serials)
{
    // value only refers to the caller's strings, which outlive this local table. The limits are
    // bytes, and a Chinese character takes two in GBK, so 单位 holds three of them. A text exactly
    // at its limit passes.
    const struct
    {
        const QString& value;
        int bytes;
        QString label;
    } checks[] = {{location, 10, u"货位号"_s},  {category, 50, u"类别"_s}, {name, 50, u"名称"_s},
                  {unit, 6, u"单位"_s},         {reason, 50, u"理由"_s},   {remark, 50, u"备注"_s},
                  {serials, 250, u"产品编号"_s}};
    for (const auto& check : checks) {
        if (text::gbkLength(check.value) > check.bytes)
            return check.label + u"长度不能大于%1！"_s.arg(check.bytes);
    }
    return {};
}

bool ReadStockChangeOption(const QString& appFolder, int mode, bool* present)
{
    bool read = false;
    const QString line = text::readFirstLine(optionFile(appFolder, mode), &read);
    if (present)
        *present = read;
    // Without a file the box counts as ticked; with one, a first line of 0 unticks it.
    return !read || int(fieldtext::LeadingNumber(line.trimmed())) != 0;
}

bool WriteStockChangeOption(const QString& appFolder, int mode, bool ticked)
{
    QFile file(optionFile(appFolder, mode));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Both texts are three bytes long, so a short write is reported as a failure too.
    return file.write(ticked ? "1\r\n" : "0\r\n") == 3;
}

QString SlipPrintTitle(const QString& infoLine, int mode)
{
    QString title = infoLine;
    const QString system = u"生产管理系统"_s;
    // An info line that begins with the system name is kept whole; otherwise each occurrence of it
    // is removed.
    if (!title.startsWith(system))
        title.remove(system);
    return title + (mode == CStockSlip::Out ? u"出库单"_s : u"入库单"_s);
}

QString SlipPrintHeading(const QString& warehouseName, const QString& slipKey, const QString& docNo)
{
    // Key "42" prints as 000042, longer keys print in full, and text that is no number prints as
    // 000000.
    QString heading = u"仓库:"_s + warehouseName + u" No:"_s +
                      QString::asprintf("%06lld", slipKey.trimmed().toLongLong());
    if (!docNo.isEmpty())
        heading += u'-' + docNo;
    return heading;
}

CCompanyPrintWords ReadCompanyPrintWords(const QString& dataFolder)
{
    bool ok = false;
    // The file name is joined on directly, so dataFolder has to end with a separator. A missing
    // second line leaves the footer empty.
    const QStringList lines = text::readLines(dataFolder + u"公司打印字样.txt"_s, &ok);
    CCompanyPrintWords words;
    if (ok) {
        words.word = lines.value(0).trimmed();
        words.footer = lines.value(1);
    }
    return words;
}

QString SlipPrintSignature(int mode, const QString& handler, const QString& approver,
                           const CCompanyPrintWords& words, const QString& companyTitle)
{
    // The empty-word test is needed because contains() is true for an empty string, which would
    // give every company this signature. The approver is not printed on this branch.
    if (mode != CStockSlip::Out && !words.word.isEmpty() && companyTitle.contains(words.word)) {
        QString line = u"采购：         财务：         制表人:"_s + handler;
        if (!words.footer.isEmpty())
            line += u"          "_s + words.footer;
        return line;
    }
    // Both names go in through one arg() call, so a "%2" inside the handler's name is not
    // replaced.
    return u"   制表人：%1             批准人：%2          经手人："_s.arg(handler, approver);
}
