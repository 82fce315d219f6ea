#pragma once

#include <initializer_list>

class QRadioButton;

// A row of radio buttons that stands for one number: the position of the checked one.

// The position of the checked radio, -1 when none is.
int CheckedRadio(std::initializer_list<QRadioButton*> radios);
// Checks the radio at index; an index outside the row leaves the radios as they are.
void CheckRadio(std::initializer_list<QRadioButton*> radios, int index);
