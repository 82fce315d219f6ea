#pragma once

#include "StockSlipSaver.h"

#include <optional>

// The lines a slip takes from the catalogue, the line form's checks, the option files and the
// printed form's texts. No widget here: the dialog fills its grid and boxes from these.

// A catalogue row as the slip reads it (the cells' texts).
struct CSlipProduct
{
    QString code;
    QString category;
    QString name;
    QString model; // 规格型号
    QString unit;
    QString midUnit;
    QString maxUnit;
    QString factor1;
    QString factor2;
    QString lastPrice; // 最后进价
    QString costPrice; // 成本价
    QString serialList;
    QString warehouseCode;
};

// The slip's own fields a new line copies.
struct CSlipHeader
{
    int mode = CStockSlip::In;
    QString slipKey;
    QString date;
    QString docNo;
    bool stockChange = true;
};

// name, and "(规格型号)" when the model without trailing blanks is not empty.
QString SlipProductName(const QString& name, const QString& model);

// A line added by a click on the catalogue while the edition flag is clear.
CStockSlipLine DirectSlipLine(const CPostingContext& context, const CSlipHeader& header,
                              const CSlipProduct& product);

// What the line form gives back.
struct CLineForm
{
    double quantity = 1;
    QString unit; // the chosen unit
    QString warehouseName;
    QString serials;
    QString reason;
    QString remark;
    bool firstRadio = false; // 门店->仓库 / 仓库->门店 (flag set): moves no stock of its own
};

// The quantity in the base unit: a 中间单位 q × 系数2 / 系数1, a 最大单位 q × 系数2. None (and
// *refusal) when 系数1 is 0 on a 中间单位 line.
std::optional<double> BaseQuantity(const CLineForm& form, const CSlipProduct& product,
                                   QString* refusal);

// A line added through the line form; none (and *refusal) when its quantity cannot be taken to
// the base unit. *warehouseCode receives the chosen warehouse's code.
std::optional<CStockSlipLine> FormSlipLine(const CPostingContext& context,
                                           const CSlipHeader& header, const CSlipProduct& product,
                                           const CLineForm& form, QString* warehouseCode,
                                           QString* refusal);

// The line form's length checks in GBK bytes, in the order the form makes them: the first
// failure's text, "" when everything fits.
QString CheckLineFormLengths(const QString& location, const QString& category, const QString& name,
                             const QString& unit, const QString& reason, const QString& remark,
                             const QString& serials);

// 入库配置.txt / 出库配置.txt in the program folder: whether the box is ticked. *present tells
// whether the file exists (then only an administrator may change the box).
bool ReadStockChangeOption(const QString& appFolder, int mode, bool* present);
// Writes "1" or "0" and CR LF; false when the file cannot be written.
bool WriteStockChangeOption(const QString& appFolder, int mode, bool ticked);

// The printed slip's title from the first line of Info.txt: "生产管理系统" taken out unless the
// line begins with it, then 入库单 / 出库单.
QString SlipPrintTitle(const QString& infoLine, int mode);
// "仓库:<name> No:<key, six digits at least>[-单据编号]".
QString SlipPrintHeading(const QString& warehouseName, const QString& slipKey,
                         const QString& docNo);

// The company word and what a printed stock-in slip of that company carries instead of the
// signature line: the first two lines of 公司打印字样.txt in the data folder (GBK). No file, or
// an empty first line, means no company word.
struct CCompanyPrintWords
{
    QString word;
    QString footer; // e.g. the company's telephone number
};
CCompanyPrintWords ReadCompanyPrintWords(const QString& dataFolder);

// The line printed below the slip's rows: the handler and approver; a stock-in slip of the
// company whose word the company title holds gets the purchase signature and its footer.
QString SlipPrintSignature(int mode, const QString& handler, const QString& approver,
                           const CCompanyPrintWords& words, const QString& companyTitle);
