/*
 * Builds a button row whose buttons belong to the dialog, while the row itself has no parent until
 * the caller adds it to a layout.
 */
#include "sales/DialogButtons.h"

#include "platform/ui/Dialog.h"

#include <QHBoxLayout>
#include <QPushButton>

using namespace Qt::StringLiterals;

QHBoxLayout* OkCancelRow(QWidget* dialog)
{
    auto* ok = new QPushButton(u"确定"_s, dialog);
    ok->setObjectName(u"okButton"_s);
    ok->setDefault(true);
    auto* cancel = new QPushButton(u"取消"_s, dialog);
    cancel->setObjectName(u"cancelButton"_s);
    cancel->setAutoDefault(false);
    // A widget of another type gets the buttons unconnected.
    if (auto* d = qobject_cast<ui::Dialog*>(dialog)) {
        QObject::connect(ok, &QPushButton::clicked, d, &ui::Dialog::accept);
        QObject::connect(cancel, &QPushButton::clicked, d, &ui::Dialog::reject);
    }
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}
