/*
 * Maps between a row of radio buttons and the checked button's position.
 */
#include "RadioGroup.h"

#include <QRadioButton>

int CheckedRadio(std::initializer_list<QRadioButton*> radios)
{
    int checked = -1;
    int i = 0;
    for (QRadioButton* radio : radios) {
        // If several are checked, the last one counts.
        if (radio->isChecked())
            checked = i;
        ++i;
    }
    return checked;
}

void CheckRadio(std::initializer_list<QRadioButton*> radios, int index)
{
    int i = 0;
    for (QRadioButton* radio : radios) {
        if (i++ == index)
            radio->setChecked(true);
    }
}
