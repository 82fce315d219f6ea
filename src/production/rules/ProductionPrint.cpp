#include "ProductionPrint.h"

#include "platform/text/GbkText.h"

using namespace Qt::StringLiterals;

QString ProductionListTitle(const QString& dataFolder)
{
    // The file name is joined on directly, so dataFolder must end with its separator.
    QString title = text::readFirstLine(dataFolder + u"Info.txt"_s);
    const QString system = u"生产管理系统"_s;
    const qsizetype at = title.indexOf(system);
    // The words are removed only when something stands before them; a title that begins with them
    // keeps them.
    if (at > 0)
        title.remove(at, system.size());
    return title + u"订单"_s;
}

CListPrintTexts ProductionListTexts(const QString& customer, const QString& code,
                                    const QString& number, const QString& author,
                                    const QString& date)
{
    CListPrintTexts texts;
    texts.text1 =
        u"制表人:"_s + author + QString(21, u' ') + u"复核:"_s + QString(22, u' ') + u"批准:"_s;
    texts.text2 = u" 客户:"_s + customer + u" "_s + u"No:"_s + code;
    const QString trimmedNumber = number.trimmed();
    // A blank number adds no hyphen: code A1 with number " 2 " prints No:A1-2, and with blanks
    // only No:A1.
    if (!trimmedNumber.isEmpty())
        texts.text2 += u"-"_s + trimmedNumber;
    texts.text3 = u"日期:"_s + date;
    return texts;
}

const QList<int>& ProductionListPrintFields()
{
    static const QList<int> fields = {5, 6, 7, 9, 10, 11, 12, 13, 14};
    return fields;
}

QStringList FormPieces(const QString& s)
{
    QStringList pieces;
    QString rest = s;
    // A text of 120 single-byte characters gives pieces of 50, 50 and 20. One of exactly 50 bytes
    // stays whole, and an empty text gives one empty piece, so the result has at least one entry.
    while (text::gbkLength(rest) > 50) {
        const QString piece = text::leftBytes(rest, 50);
        // An empty piece would leave rest unchanged and the loop would not end.
        if (piece.isEmpty())
            break;
        pieces.append(piece);
        rest = rest.mid(piece.size());
    }
    pieces.append(rest);
    return pieces;
}

namespace {

// Customer, code, name and delivery date are taken from line alone; next adds its model, quantity,
// fabric, requirements and remark. Two lines are therefore meant to share an order and a product
// name.
void formCopy(CFormPage& page, int top, const CFormLine& line, const CFormLine* next, int W, int Ht,
              const QDate& today)
{
    const bool two = next != nullptr;
    auto text = [&](int x, int y, const QString& s) {
        page.texts.append({QPoint(x, top + y), s, CFormText::Font::Body, false});
    };
    auto rule = [&](int x1, int y1, int x2, int y2) {
        page.lines.append(QLine(x1, top + y1, x2, top + y2));
    };

    const int x = (kFormTitleWidth - W) / 2;
    const int U = 30 + Ht;
    page.texts.append({QPoint(x, top + 30), kFormTitle, CFormText::Font::Title, false});
    rule(x, U, x + W, U);
    page.logos.append(QRect(QPoint(x - 120, top + 20), QPoint(x - 20, top + 90)));

    page.texts.append({QPoint(0, top + U + 10), u"日期:"_s + today.toString(u"yyyy年MM月dd日 "_s),
                       CFormText::Font::Body, true});
    text(10, U + 10, u"客户:"_s + line.customer);
    text(1240, U + 20, u"No:"_s + line.code);

    const int T = U + 50;
    rule(0, T, kFormWidth, T);
    // Y0 is the lower edge of the heading row, 30 deeper when a second model and quantity go under
    // the first. With Ht = 60, U is 90 and T is 140, so Y0 is 190 for one line and 220 for two.
    const int Y0 = T + (two ? 80 : 50);

    const int rowY = T + (two ? 30 : 10);
    text(40, rowY, u"型号"_s);
    text(555, rowY, u"规格"_s);
    text(905, rowY, u"数量"_s);
    text(1045, rowY, u"交货日期"_s);
    text(150, rowY, line.name);
    text(1200, rowY, line.delivery);
    text(645, T + 10, line.model);
    text(985, T + 10, line.quantity);
    if (two) {
        text(645, T + 40, next->model);
        text(985, T + 40, next->quantity);
    }

    const QPair<int, QString> left[] = {{30, u"面料"_s},  {110, u"技术"_s}, {160, u"要求"_s},
                                        {210, u"检验"_s}, {260, u"记录"_s}, {330, u"备注"_s}};
    for (const auto& [dy, label] : left)
        text(40, Y0 + dy, label);
    const QPair<int, QString> right[] = {{10, u"扪    工"_s},  {60, u"车    工"_s},
                                         {110, u"裁    工"_s}, {160, u"海    棉"_s},
                                         {210, u"木    工"_s}, {260, u"制    垫"_s}};
    for (const auto& [dy, label] : right)
        text(1045, Y0 + dy, label);

    // The two texts are joined before cutting, with nothing between them, so one piece can hold
    // the end of the first and the start of the second.
    const QStringList fabric = FormPieces(line.fabric + (two ? next->fabric : QString()));
    for (int i = 0; i < fabric.size(); ++i) {
        const bool last = i == fabric.size() - 1;
        if (!two) {
            text(150, Y0 + 10 + 50 * i, fabric[i]);
        } else if (!last) {
            text(150, Y0 + 30 + 50 * i, fabric[i]);
            rule(635, Y0 + 50 + 50 * i, kFormWidth, Y0 + 50 + 50 * i);
        } else {
            text(150, Y0 + 10 + 50 * i, fabric[i]);
        }
    }
    const QStringList requirements =
        FormPieces(line.requirements + (two ? next->requirements : QString()));
    for (int i = 0; i < requirements.size(); ++i)
        text(150, Y0 + 110 + 50 * i, requirements[i]);
    const QStringList remark = FormPieces(line.remark + (two ? next->remark : QString()));
    for (int i = 0; i < remark.size(); ++i)
        text(150, Y0 + 310 + 50 * i, remark[i]);

    rule(540, Y0, kFormWidth, Y0);
    rule(0, Y0, kFormWidth, Y0);
    for (int dy : {50, 150, 250})
        rule(1035, Y0 + dy, kFormWidth, Y0 + dy);
    for (int dy : {100, 200, 300, 400})
        rule(0, Y0 + dy, kFormWidth, Y0 + dy);
    // The outer edges and the label column run the full height. The model and quantity columns end
    // with the heading row, and the worker columns end at 300, which leaves the remark row
    // undivided.
    for (int vx : {0, 140, kFormWidth})
        rule(vx, T, vx, Y0 + 400);
    for (int vx : {540, 635, 895, 975})
        rule(vx, T, vx, Y0);
    for (int vx : {1035, 1190})
        rule(vx, T, vx, Y0 + 300);
}

} // namespace

CFormPage ProductionFormPage(const CFormLine& line, const CFormLine* next, int titleWidth,
                             int titleHeight, const QDate& today)
{
    CFormPage page;
    const int U = 30 + titleHeight;
    // B is the same height as Y0 in formCopy (50 + 50 or 50 + 80 below U). The frame ends 400
    // below it, so the second copy starts 20 under the first; a change to the heights there must
    // be made here too.
    const int B = U + (next ? 130 : 100);
    page.secondCopyTop = B + 420;
    formCopy(page, 0, line, next, titleWidth, titleHeight, today);
    formCopy(page, page.secondCopyTop, line, next, titleWidth, titleHeight, today);
    return page;
}
