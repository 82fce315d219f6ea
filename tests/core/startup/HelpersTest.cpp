/*
 * Checks helpers of theApp that other parts of the program call: pinyin initials, the operation
 * log and the translation between warehouse codes and names. The pinyin and warehouse tests work
 * on members and globals alone, while the log tests first need connectApp() and a fixed clock. Log
 * rows are prepared and read back through separate connections, so the checks see what has reached
 * the database file.
 */
#include "AppFixture.h"

#include "platform/clock/Clock.h"

using HelpersTest = AppTest;

TEST_F(HelpersTest, PinyinTableFromFileAndInitials)
{
    QByteArray table;
    const QString chars = u"中国家具沙发床柜椅桌凳"_s;
    // Runs parallel to chars, one syllable for each of the eleven characters. Each line of the
    // file is the GBK character, a space, the syllable and a line end.
    const char* syllables[] = {"zhong", "guo", "jia", "ju", "sha", "fa", "chuang", "gui", "yi", "zhuo", "deng"};
    for (int i = 0; i < chars.size(); ++i)
        table += text::toGbk(chars.mid(i, 1)) + ' ' + syllables[i] + "\r\n";
    text::writeBytes(file(u"py_gb.txt"_s), table);

    theApp.LoadPinyinTable(file(u"py_gb.txt"_s));
    ASSERT_EQ(theApp.m_pinyinTable.size(), 11);
    EXPECT_EQ(theApp.m_pinyinTable[6].hanzi, u"床"_s);
    EXPECT_EQ(theApp.m_pinyinTable[6].pinyin, u"chuang"_s);
    // ASCII letters come out in lower case and digits pass unchanged. Only 中 needs the table,
    // which is why the same call gives abc12 once the table is empty.
    EXPECT_EQ(theApp.GetPinyinInitials(u"ABC12中"_s), u"abc12z"_s);
    EXPECT_EQ(theApp.GetPinyinInitials(chars), u"zgjjsfcgyz"_s); // eleven found, ten letters

    // Loading again replaces the table instead of adding to it.
    theApp.LoadPinyinTable(file(u"py_gb.txt"_s));
    EXPECT_EQ(theApp.m_pinyinTable.size(), 11);
    theApp.LoadPinyinTable(file(u"missing.txt"_s));
    EXPECT_TRUE(theApp.m_pinyinTable.isEmpty());
    EXPECT_EQ(theApp.GetPinyinInitials(u"ABC12中"_s), u"abc12"_s);
}

TEST_F(HelpersTest, OperationLogReusesTheOldestRowBeforeTheCutoff)
{
    connectApp();
    platform::Clock::setFixedNow(QDateTime(QDate(2024, 3, 10), QTime(15, 0)));
    // Cutoff: 2024-03-03 00:00.
    exec(u"INSERT INTO 操作记录(日期,操作员,操作模块,操作内容) VALUES(#2024-3-3 08:00#,'a','m','new')"_s);
    // One minute before the cutoff, so it may be overwritten. It is the first of the three old
    // rows in the table and the one nearest the cutoff, and it is the one reused; old2 and old3
    // stay although they are older.
    exec(u"INSERT INTO 操作记录(日期,操作员,操作模块,操作内容) VALUES(#2024-3-2 23:59#,'b','m','old1')"_s);
    exec(u"INSERT INTO 操作记录(日期,操作员,操作模块,操作内容) VALUES(#2024-2-1#,'c','m','old2')"_s);
    exec(u"INSERT INTO 操作记录(日期,操作员,操作模块,操作内容) VALUES(#2024-1-1#,'d','m','old3')"_s);

    theApp.WriteOperationLog(u"管理员"_s, u"登录"_s, u"IP:1.2.3.4"_s);
    EXPECT_EQ(column(u"操作记录"_s, u"操作内容"_s),
              (QStringList{u"new"_s, u"IP:1.2.3.4"_s, u"old2"_s, u"old3"_s}));
    // The numbers stay 1 to 4 because the old row is overwritten in place, not deleted and added
    // again.
    EXPECT_EQ(column(u"操作记录"_s, u"序号"_s), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
    EXPECT_EQ(column(u"操作记录"_s, u"日期"_s).value(1), u"2024-3-10 15:00:00"_s);
    EXPECT_EQ(column(u"操作记录"_s, u"操作员"_s).value(1), u"管理员"_s);
    EXPECT_EQ(column(u"操作记录"_s, u"操作模块"_s).value(1), u"登录"_s);
}

TEST_F(HelpersTest, OperationLogAddsWhenNothingIsOldEnoughAndCutsLongTexts)
{
    connectApp();
    platform::Clock::setFixedNow(QDateTime(QDate(2024, 3, 10), QTime(15, 0)));
    // Dated exactly at the cutoff, which does not count as before it. The row is kept and the log
    // grows to two rows.
    exec(u"INSERT INTO 操作记录(日期,操作员,操作模块,操作内容) VALUES(#2024-3-3#,'a','m','x')"_s);
    const QString longText = QString(60, u'长');
    theApp.WriteOperationLog(u"管理员"_s, u"模块"_s, longText);
    const QStringList contents = column(u"操作记录"_s, u"操作内容"_s);
    ASSERT_EQ(contents.size(), 2);
    // The limit counts characters, not GBK bytes: 60 are cut to 50, which would take 100 bytes.
    EXPECT_EQ(contents[1], QString(50, u'长'));
}

TEST_F(HelpersTest, WarehouseLookups)
{
    theApp.m_strWarehouseCode = u"009"_s;
    theApp.m_strWarehouseName = u"当前仓"_s;
    g_nWarehouseCount = 2;
    g_strWarehouseCodes[0] = u"001"_s;
    g_strWarehouseNames[0] = u"一号仓"_s;
    g_strWarehouseCodes[1] = u"002"_s;
    g_strWarehouseNames[1] = u"二号仓"_s;
    struct
    {
        // 000 is the shop even without a table entry, and an unknown code such as 777 falls back
        // to the current warehouse.
        QString code, name;
    } names[] = {{u"000"_s, u"门店"_s}, {u"002"_s, u"二号仓"_s}, {u"777"_s, u"当前仓"_s}};
    for (const auto& c : names)
        EXPECT_EQ(theApp.GetWarehouseName(c.code), c.name) << c.code.toStdString();
    struct
    {
        // Two names lead to 000, and an unknown name gives the current code 009.
        QString name, code;
    } codes[] = {{u"门店"_s, u"000"_s}, {u"现进现出"_s, u"000"_s}, {u"一号仓"_s, u"001"_s},
                 {u"别处"_s, u"009"_s}};
    for (const auto& c : codes)
        EXPECT_EQ(theApp.GetWarehouseCode(c.name), c.code) << c.name.toStdString();

    // A warehouse coded 000 in the table wins over the shop.
    g_strWarehouseCodes[1] = u"000"_s;
    EXPECT_EQ(theApp.GetWarehouseName(u"000"_s), u"二号仓"_s);
    // The count is a global that outlives the test, so it is reset for the tests that follow.
    g_nWarehouseCount = 0;
}
