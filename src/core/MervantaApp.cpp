/*
 * Holds the single application object and those of its helpers that need no window: cutting GBK
 * text, storing a picture and testing for a table. The database helpers report failure through
 * their result.
 */
#include "MervantaApp.h"

#include "ProductPicture.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"
#include "platform/text/GbkText.h"

using namespace Qt::StringLiterals;

CMervantaApp theApp;

CMervantaApp::CMervantaApp() : CMervantaApp(QString::fromUtf16(PRODUCT_TITLE)) {}

CMervantaApp::CMervantaApp(const QString& productTitle)
    : m_bSimpleEdition(productTitle.contains(u"进销存"_s) ? 1 : 0)
{
}

CMervantaApp::~CMervantaApp() = default;

QString CMervantaApp::MidDbcs(const QString& text, int from, int to)
{
    return text::fromGbk(text::midGbk(text::toGbk(text), from, to));
}

bool CMervantaApp::SaveFileToField(db::Recordset& rs, const QString& path)
{
    const CPictureFile picture = ReadPictureFile(path);
    if (!picture.readable || !picture.refusal.isEmpty())
        return false;
    // An empty file counts as success but writes nothing, so the row keeps the picture it has.
    if (picture.bytes.isEmpty())
        return true;
    rs.setValue(u"图片"_s, picture.bytes);
    rs.update();
    return true;
}

bool CMervantaApp::TableExists(const QString& table)
{
    // Before the connection is opened, each table counts as absent.
    if (!m_pConnection)
        return false;
    try {
        return m_pConnection->tableExists(table);
    } catch (const db::DbError&) {
        return false;
    }
}
