#pragma once

#include "platform/db/DbError.h"
#include "posting/Report.h"

// Runs one correction's step and returns its report: a refusal thrown inside (after its
// transaction rolled back) or the data layer's error as a refusal.
template <typename Step> CReport Guarded(Step step)
{
    CReport report;
    try {
        step(report);
    } catch (const CRefusal& refusal) {
        report.Append(refusal.Report());
    } catch (const db::DbError& error) {
        report.Refuse(error.description());
    }
    return report;
}
