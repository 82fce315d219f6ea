/*
 * Works out the wording and layout of two sales printouts as plain data and draws nothing itself.
 * SalesPrintForm builds the strings and columns of a delivery note, worded by whether the cleaned
 * title holds the company word. SalesOrderFormPage places the texts, rules and logo boxes of one
 * order line twice on a page, and has SalesFormPieces break the long fields into rows. Text widths
 * count GBK bytes, two to a Chinese character.
 */
#include "SalesPrint.h"

#include "platform/text/GbkText.h"

using namespace Qt::StringLiterals;

namespace {

const QString kCompanyWord = u"Dovrel"_s;
constexpr int kCustomerBytes = 30;
constexpr int kPieceBytes = 50;
constexpr int kCentre = 1250;

// Takes the program's name out only when something stands before it; a title that begins with the
// name comes back whole, so the removal never leaves it empty.
QString cleanTitle(QString title)
{
    const QString program = u"生产管理系统"_s;
    if (title.indexOf(program) > 0)
        title.remove(program);
    return title;
}

} // namespace

CSalesPrintForm SalesPrintForm(const CSalesPrintInput& input)
{
    CSalesPrintForm form;
    if (!input.remark.isEmpty())
        form.remark = u"备注："_s + input.remark;
    form.title = cleanTitle(input.companyTitle);
    const bool company = form.title.contains(kCompanyWord);
    form.title += company && input.docType == u"销售单"_s ? u"批发送货单"_s : input.docType;

    // The customer part is 30 bytes wide, cut on a character boundary and padded back.
    QString customer =
        text::leftBytes(u" 客户:"_s + input.customer + QString(32, u' '), kCustomerBytes);
    // The label takes 6 bytes, leaving 24 for the name. If a two-byte character would straddle
    // byte 30, the cut gives 29 bytes and one space is added here, which keeps "No:" at the same
    // byte.
    customer += QString(kCustomerBytes - text::gbkLength(customer), u' ');
    form.header = customer + u"No:"_s + input.docKey;
    if (company)
        form.signature = u"制单:"_s + input.handler + u"          财务:          送货:"_s +
                         u"          收货人:          地址:          电话:"_s;
    else
        form.signature =
            u"制表人:"_s + input.handler + u"              复核:                   批准:"_s;
    // 产品, 规格, 数量, 单位, 单价, 金额, 备注.
    form.columns = {{5, 160}, {21, 130}, {7, 80}, {8, 70}, {9, 120}, {20, 135}, {18, 600}};
    return form;
}

QStringList SalesFormPieces(const QString& value)
{
    QStringList pieces;
    QByteArray rest = text::toGbk(value);
    while (rest.size() > kPieceBytes) {
        const QByteArray piece = text::midGbk(rest, 0, kPieceBytes);
        // An empty piece would leave the rest unchanged and the loop endless; what remains then
        // goes out as the last piece.
        if (piece.isEmpty())
            break;
        pieces.append(text::fromGbk(piece));
        // Steps over the bytes really taken: one ASCII and 30 Chinese characters make 61 bytes,
        // split into 51 and 10.
        rest = rest.mid(piece.size());
    }
    pieces.append(text::fromGbk(rest));
    return pieces;
}

CSalesOrderFormPage SalesOrderFormPage(const CSalesOrderFormLine& line, int titleWidth,
                                       int titleHeight, const QDate& today)
{
    CSalesOrderFormPage page;
    const int x = (kCentre - titleWidth) / 2;
    // With a title 40 high, the first copy has its base line at 70 and its bottom rule at 570; the
    // second starts at 590.
    for (const int top : {0, titleHeight + 550}) {
        const int a = top + titleHeight + 30;
        auto text = [&page](int tx, int ty, const QString& s) { page.texts.append({{tx, ty}, s}); };
        auto rule = [&page](int x1, int y1, int x2, int y2) {
            page.lines.append(QLine(x1, y1, x2, y2));
        };
        page.texts.append({{x, top + 30}, kSalesOrderFormTitle, true});
        rule(x, a, x + titleWidth, a);
        page.logos.append(QRect(QPoint(x - 120, top + 20), QPoint(x - 20, top + 90)));
        page.texts.append(
            {{0, a + 10}, u"日期:"_s + today.toString(u"yyyy年MM月dd日 "_s), false, true});
        text(10, a + 10, u"客户:"_s + line.customer);
        QString number = line.code;
        if (!line.docNo.isEmpty())
            number += u'-' + line.docNo;
        text(1190, a + 20, u"No:"_s + number);
        const QPair<int, QString> labels[] = {
            {40, u"型号"_s}, {550, u"规格"_s}, {905, u"数量"_s}, {1045, u"交货日期"_s}};
        for (const auto& [lx, label] : labels)
            text(lx, a + 60, label);
        // The values start 10 units right of the vertical rules at 140, 635, 975 and 1190, so a
        // rule and its text must move together.
        text(150, a + 60, line.name);
        text(645, a + 60, line.model);
        text(985, a + 60, line.quantity);
        text(1200, a + 60, line.delivery);
        text(40, a + 130, u"面料"_s);
        text(40, a + 210, u"技术"_s);
        text(40, a + 260, u"要求"_s);
        text(40, a + 310, u"检验"_s);
        text(40, a + 360, u"记录"_s);
        text(40, a + 430, u"备注"_s);
        const QPair<int, const QString*> values[] = {
            {a + 110, &line.fabric}, {a + 210, &line.requirements}, {a + 410, &line.remark}};
        for (const auto& [vy, value] : values) {
            const QStringList pieces = SalesFormPieces(*value);
            // Rows are 50 apart, so a 100-unit band takes two pieces. An empty value still adds
            // one empty text.
            for (int i = 0; i < pieces.size(); ++i)
                text(150, vy + 50 * i, pieces[i]);
        }
        const QString trades[] = {u"扪    工"_s, u"车    工"_s, u"裁    工"_s,
                                  u"海    棉"_s, u"木    工"_s, u"制    垫"_s};
        for (int i = 0; i < 6; ++i)
            text(1045, a + 110 + 50 * i, trades[i]);

        for (int dy : {50, 100, 200, 300, 400, 500})
            rule(0, a + dy, kSalesOrderFormWidth, a + dy);
        // Halves the bands right of 1035 into 50-unit rows, one for each of the six trades.
        for (int dy : {150, 250, 350})
            rule(1035, a + dy, kSalesOrderFormWidth, a + dy);
        rule(540, a + 100, kSalesOrderFormWidth, a + 100);
        for (int vx : {0, 140, kSalesOrderFormWidth})
            rule(vx, a + 50, vx, a + 500);
        for (int vx : {540, 635, 895, 975})
            rule(vx, a + 50, vx, a + 100);
        for (int vx : {1035, 1190})
            rule(vx, a + 50, vx, a + 400);
    }
    return page;
}
