#pragma once

class CReport;
class QWidget;
struct CPostingContext;

// Shows what a save had to say, in order, once its transaction has ended.
void ShowReport(QWidget* parent, const CReport& report);

// The context of a save started now by the logged-in operator (the application's state, the
// warehouses loaded at start-up, the clock).
CPostingContext PostingContextFromApp();
