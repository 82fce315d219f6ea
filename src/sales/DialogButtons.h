#pragma once

class QHBoxLayout;
class QWidget;

// The 确定 (okButton, default) and 取消 (cancelButton) buttons of the small sales dialogs, on
// the right of a row, clicked through to the dialog's OK and cancel paths.
QHBoxLayout* OkCancelRow(QWidget* dialog);
