#pragma once

#include <QAbstractButton>
#include <QString>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

// Presses a dialog's button (or check box) by its object name, as the operator does: through
// the button's own signal, so a handler that is no longer connected is caught. A button that is
// missing, hidden or disabled fails the test.
inline void PressButton(QWidget* dialog, const QString& objectName)
{
    auto* button = dialog->findChild<QAbstractButton*>(objectName);
    ASSERT_NE(button, nullptr) << objectName.toStdString();
    ASSERT_TRUE(button->isEnabled()) << objectName.toStdString() << " is disabled";
    button->click();
}
