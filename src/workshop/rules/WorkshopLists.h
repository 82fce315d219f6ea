#pragma once

#include "production/rules/ProductionQuery.h"

#include <QStringList>
#include <QVector>

// The lists of the workshop screens and how wide their columns are, by field position (index 0
// the row-number column, 40 wide); a width 0 hides the column.
enum class WorkshopList {
    OrderLines,    // 生产明细 in the workshop
    Processes,     // 工序 in the workshop
    Employees,     // 员工 in the workshop
    WorkRecords,   // 工作记录 in the workshop
    WageProducts,  // 产品 in the wage standards (by field position, see WageProductColumnMap)
    WageProcesses, // 工序 in the wage standards
    Wages,         // 产品工序工资
    EmployeeUpper, // 员工 in the employee screen
    EmployeeLower, // 工作记录 in the employee screen
    ProcessUpper,  // 工序 in the employee screen after the pass rates
};
QVector<int> WorkshopListWidths(WorkshopList list, const QVector<db::FieldInfo>& fields);

// The employee screen's widths after "员工列表宽.txt": its lines replace the widths of columns
// 0, 1, 2, ... in order; columns 1, 3, 4 and 7 stay hidden whatever it says.
QVector<int> EmployeeWidthsFromFile(QVector<int> widths, const QStringList& fileLines);

// The product list of the wage standards: columns 0..28 show the fields 0, 1, 2, 3, 6, 7, 17,
// 12, 20, 26, 19, 27, 5, 8, 9, 10, 11, 4, 13, 14, 15, 16, 18, 22, 23, 24, 25, 21, 28, the later
// fields in their own order.
CColumnMap WageProductColumnMap(int fieldCount);
