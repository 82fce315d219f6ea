#pragma once

#include "PostingFixture.h"
#include "TestRows.h"
#include "platform/db/Recordset.h"
#include "posting/Report.h"

#include <QMap>
#include <QStringList>

#include <functional>
#include <thread>

// The shop of a document saver's tests: products made from column = value pairs, their figures
// and the ledger's balances read back, and a save's questions recorded and answered from a
// queue (yes when it is empty).
class DocumentFixture : public PostingFixture
{
protected:
    QVariant product(qint64 code, const QString& column)
    {
        return scalar(u"SELECT %1 FROM 产品 WHERE 产品编码=%2"_s.arg(column).arg(code));
    }

    // A figure of the ledger's balance row (its first row).
    double balance(const QString& column)
    {
        return scalar(u"SELECT "_s + column +
                      u" FROM 收支明细表 WHERE 序号=(SELECT MIN(序号) FROM 收支明细表)"_s)
            .toDouble();
    }

    AskFn recordedAnswers()
    {
        return [this](const QString& question) {
            m_questions.append(question);
            return m_answers.isEmpty() ? true : m_answers.takeFirst();
        };
    }

    // Runs the work on two more connections to the database at once and waits for both.
    void runOnTwoConnections(const std::function<void(db::Connection*)>& work)
    {
        auto first = other();
        auto second = other();
        std::thread a(work, first.get());
        std::thread b(work, second.get());
        a.join();
        b.join();
    }

    // Reserves the document's header and saves it, trying again (20 times at most) while the
    // other connection keeps the database busy.
    template <class Saver, class Document>
    static void saveRetrying(Saver& saver, Document& doc, const QString& docType,
                             const QString& warehouse)
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            try {
                if (doc.docKey.isEmpty())
                    doc.docKey = QString::number(saver.Reserve(docType, warehouse));
            } catch (const db::DbError&) {
                continue;
            }
            if (saver.Save(doc, [](const QString&) { return true; }).saved)
                break;
        }
    }

    QStringList m_questions;
    QList<bool> m_answers;
};
