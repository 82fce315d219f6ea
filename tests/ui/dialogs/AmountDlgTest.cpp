/*
 * Checks the amount dialog in three ways: shown for its mode-dependent layout, run through
 * DoModal() with a handler standing in for the operator, and driven directly through initDialog(),
 * OnOK() and reject(). The members carry the value in before the dialog opens and carry the typed
 * texts out on OK.
 */
#include "platform/ui/MessageBox.h"
#include "ui/AmountDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QLineEdit* edit(CAmountDlg& dlg, int id)
{
    return qobject_cast<QLineEdit*>(dlg.GetDlgItem(id));
}
QLabel* label(CAmountDlg& dlg, int id)
{
    return qobject_cast<QLabel*>(dlg.GetDlgItem(id));
}

TEST(AmountDlg, ModesSetCaptionLabelsAndFocus)
{
    struct Case
    {
        int mode;
        QString caption;
        QString label;
        bool newPriceShown;
        int focus;
    };
    // Mode 7, passed as a bare number, is expected to look just like the amount mode.
    const Case cases[] = {
        {AMOUNTDLG_AMOUNT, u"金额"_s, u"金额"_s, false, 1006},
        {AMOUNTDLG_QUANTITY, u"数量"_s, u"数量"_s, false, 1006},
        {AMOUNTDLG_NEWPRICE, u"修改价格"_s, u"原价格"_s, true, 1072},
        {7, u"金额"_s, u"金额"_s, false, 1006},
    };
    for (const Case& c : cases) {
        CAmountDlg dlg;
        dlg.m_nMode = c.mode;
        dlg.m_strValue = u"12.50"_s;
        dlg.show();
        // isVisible() and focusWidget() need the dialog shown and its events handled.
        QCoreApplication::processEvents();
        EXPECT_EQ(dlg.windowTitle(), c.caption) << c.mode;
        EXPECT_EQ(label(dlg, 1007)->text(), c.label) << c.mode;
        EXPECT_EQ(edit(dlg, 1006)->text(), u"12.50"_s);
        EXPECT_EQ(edit(dlg, 1006)->isEnabled(), !c.newPriceShown) << c.mode;
        EXPECT_EQ(edit(dlg, 1072)->isVisible(), c.newPriceShown) << c.mode;
        EXPECT_EQ(label(dlg, 1083)->isVisible(), c.newPriceShown) << c.mode;
        if (c.newPriceShown) {
            EXPECT_EQ(label(dlg, 1083)->text(), u"新价格"_s);
        }
        EXPECT_EQ(dlg.focusWidget(), dlg.GetDlgItem(c.focus)) << c.mode;
    }
}

TEST(AmountDlg, OkReturnsTheTextsAsTyped)
{
    // Must be set before DoModal(), which runs it instead of waiting for the operator. If Return
    // did not end the dialog, it gives IDCANCEL and the IDOK check fails.
    ui::Dialog::setModalHandler([](ui::Dialog& d) {
        d.show();
        auto* newPrice = qobject_cast<QLineEdit*>(d.GetDlgItem(1072));
        QTest::keyClicks(newPrice, u"9.8x"_s);
        QTest::keyClick(newPrice, Qt::Key_Return); // the default button
        return d.isEnded() ? d.endResult() : int(ui::IDCANCEL);
    });
    CAmountDlg dlg;
    dlg.m_nMode = AMOUNTDLG_NEWPRICE;
    dlg.m_strValue = u"12"_s;
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    EXPECT_EQ(dlg.m_strValue, u"12"_s);
    EXPECT_EQ(dlg.m_strNewValue, u"9.8x"_s); // unchecked: the caller converts
}

TEST(AmountDlg, EmptyEntryIsAnEmptyTextAndCancelKeepsTheMembers)
{
    CAmountDlg ok;
    ok.m_strValue = u"5"_s;
    ok.initDialog();
    edit(ok, 1006)->clear();
    ok.OnOK();
    EXPECT_EQ(ok.endResult(), ui::IDOK);
    EXPECT_EQ(ok.m_strValue, QString());

    CAmountDlg cancel;
    cancel.m_strValue = u"5"_s;
    cancel.initDialog();
    edit(cancel, 1006)->setText(u"6"_s);
    // Cancelling leaves the "6" behind in the edit; the member still holds "5", as it is OK that
    // copies the texts back.
    cancel.reject();
    EXPECT_EQ(cancel.endResult(), ui::IDCANCEL);
    EXPECT_EQ(cancel.m_strValue, u"5"_s);
}

} // namespace
