/*
 * Parses one box and assigns the member after the parse has succeeded; a refused text is selected,
 * so typing replaces it.
 */
#include "sales/NumberBox.h"

#include "platform/db/Value.h"
#include "platform/ui/MessageBox.h"

#include <QLineEdit>

using namespace Qt::StringLiterals;

bool ReadNumberBox(QWidget* dialog, QLineEdit* box, double& member)
{
    const std::optional<double> value = db::parseNumberText(box->text());
    if (!value) {
        ui::MessageBox::info(dialog, u"请键入一个数。"_s);
        box->setFocus();
        box->selectAll();
        return false;
    }
    member = *value;
    return true;
}
