#pragma once

class QLineEdit;
class QWidget;

// Reads a number box into its member as the dialogs' data exchange does: a box that holds no
// number (an empty one too) says "请键入一个数。", takes the focus and leaves the member; false
// then, and the caller stops its exchange there.
bool ReadNumberBox(QWidget* dialog, QLineEdit* box, double& member);
