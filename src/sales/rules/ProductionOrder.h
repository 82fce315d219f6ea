#pragma once

#include "SalesDocument.h"
#include "posting/PostingContext.h"
#include "posting/Report.h"
#include "posting/SaveRunner.h"

// Stores a customer/production order (生产单) that has lines: the line check pass, then every
// question (merging into the order that already carries the 单据编号, the texts too long,
// "确定要保存吗?"), then one transaction: the reserved row given back when merged, the log row,
// the header (only when not merged), an unknown customer added as 散户, the lines. No stock,
// statistics or money. After a merge doc.docKey is the order merged into; a save that ends
// earlier keeps the dialog's own key and writes nothing.
class CProductionOrderSave : public CSavePhases
{
public:
    // A line with a 单价 has its 金额 brought to 数量 × 单价 first.
    CProductionOrderSave(const CPostingContext& context, CSalesDocument& doc);

    CBooks Books() const override { return CBooks::Untouched; }
    void Check(CReport& report) override;
    bool Ask(const AskFn& ask, CReport& report) override;
    void Write(CReport& notices) override;
    void Committed() override;

private:
    const QVector<db::FieldInfo>& lineFields();

    const CPostingContext& m_context;
    CSalesDocument& m_doc;
    QVector<db::FieldInfo> m_fields; // of 生产明细, read once for the checks and the questions
    qint64 m_mergeKey = 0;           // the order of the same number the operator merges into
    QString m_customer;
};
