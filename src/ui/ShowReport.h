#pragma once

#include "posting/PostingContext.h"

#include <functional>

class CReport;
class QWidget;

// Shows what a save had to say, in order, once its transaction has ended.
void ShowReport(QWidget* parent, const CReport& report);

// The context of a save started now by the logged-in operator (the application's state, the
// warehouses loaded at start-up, the clock).
CPostingContext PostingContextFromApp();

// Runs one step of a handler (a save with its transaction): a data-layer error is shown with its
// description (caption "提示"), a refusal with its report, both after the step has rolled back.
// false when the step did not complete.
bool RunGuarded(QWidget* parent, const std::function<void()>& step);

// The check phase of a save, run before any of its questions: refusals are shown and false
// returned; notices are left to the save itself.
bool CheckBeforeSave(QWidget* parent, const std::function<CReport()>& check);
