#pragma once

#include "ShopFixture.h"
#include "core/Globals.h"
#include "core/MervantaApp.h"
#include "core/ProgramFolder.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

// The shared shop: a program folder with a new database, the application object pointing at it
// and the administrator's rights.
class MaintenanceFixture : public ::testing::Test
{
protected:
    void TearDown() override { ShopFixture::resetApp(); }

    QString databaseFile() const { return m_shop.databaseFile(); }
    db::Connection& connection() { return *theApp.m_pConnection; }

    void execute(const QString& sql) { connection().execute(sql); }

    // The given columns of every row of a statement, joined with "|".
    static QStringList rows(db::Connection& c, const QString& sql, const QStringList& columns)
    {
        QStringList out;
        db::Recordset rs(c, sql);
        for (rs.moveFirst(); !rs.isEOF(); rs.moveNext()) {
            QStringList values;
            for (const QString& column : columns)
                values << theApp.GetFieldText(rs, column);
            out << values.join(QLatin1Char('|'));
        }
        return out;
    }
    QStringList rows(const QString& sql, const QStringList& columns)
    {
        return rows(connection(), sql, columns);
    }
    static QByteArray fileBytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    ShopFixture m_shop;
};
