#pragma once

#include <QList>
#include <QString>
#include <functional>

// What a save has to tell the operator, in the order it is to be shown. The rules fill it while
// the transaction runs; the dialog shows it once the transaction has ended.
class CReport
{
public:
    enum class Kind {
        Refusal, // the save stopped here: nothing of it was written
        Notice,  // the save went on
    };
    enum class Style {
        Prompt,      // caption "提示", information icon
        PlainPrompt, // caption "提示", no icon
        Application, // the application's own box (its name as caption, exclamation icon)
    };
    struct Entry
    {
        Kind kind;
        Style style;
        QString text;
    };

    void Refuse(const QString& text, Style style = Style::Prompt);
    void Notice(const QString& text, Style style = Style::Prompt);
    void Append(const CReport& other);

    bool Refused() const;
    bool IsEmpty() const { return m_entries.isEmpty(); }
    const QList<Entry>& Entries() const { return m_entries; }
    // The texts in order (tests, logs).
    QStringList Texts() const;
    // The first refusal's text; "" when the save was not refused.
    QString RefusalText() const;

private:
    QList<Entry> m_entries;
};

// Thrown inside a save to stop it: the transaction guard rolls the save back and the caller
// moves the entries into its report.
class CRefusal
{
public:
    explicit CRefusal(const QString& text, CReport::Style style = CReport::Style::Prompt)
    {
        m_report.Refuse(text, style);
    }
    explicit CRefusal(CReport report) : m_report(std::move(report)) {}
    const CReport& Report() const { return m_report; }

private:
    CReport m_report;
};

// A question the operator answers before a save writes anything (true = yes).
using AskFn = std::function<bool(const QString& question)>;
