#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>

#include <algorithm>
#include <random>

// A seeded mutation run: inputs grown from a small corpus by byte flips, insertions of the
// characters and words a parser cares about, deletions, repeats and splices. The same seed gives
// the same inputs on every machine; the run ends after its iterations or its time, whichever
// comes first, so that it stays a short step of the test suite.
class Mutator
{
public:
    Mutator(QList<QByteArray> corpus, QList<QByteArray> tokens, quint32 seed)
        : m_corpus(std::move(corpus)), m_tokens(std::move(tokens)), m_random(seed)
    {
    }

    // MERVANTA_FUZZ_SECONDS lengthens a run by hand (default: about two seconds).
    static qint64 budgetMs()
    {
        const int seconds = qEnvironmentVariableIntValue("MERVANTA_FUZZ_SECONDS");
        return seconds > 0 ? qint64(seconds) * 1000 : 2000;
    }

    // Calls test(input) for every input of the run; returns the number of inputs tried.
    template <typename Test> int run(int maxIterations, Test test)
    {
        QElapsedTimer clock;
        clock.start();
        const qint64 budget = budgetMs();
        int n = 0;
        for (const QByteArray& seed : std::as_const(m_corpus)) {
            test(seed);
            ++n;
        }
        for (; n < maxIterations && clock.elapsed() < budget; ++n) {
            QByteArray input = m_corpus[pick(m_corpus.size())];
            const int rounds = 1 + pick(6);
            for (int r = 0; r < rounds; ++r)
                mutate(&input);
            test(input);
        }
        return n;
    }

private:
    int pick(qsizetype n) { return n <= 0 ? 0 : int(m_random() % quint32(n)); }

    void mutate(QByteArray* b)
    {
        const int at = pick(b->size() + 1);
        switch (pick(8)) {
        case 0: // flip a bit
            if (!b->isEmpty()) {
                const int i = pick(b->size());
                (*b)[i] = char((*b)[i] ^ (1 << pick(8)));
            }
            break;
        case 1: // a random byte
            b->insert(at, char(pick(256)));
            break;
        case 2:
        case 3: // a token that means something to the parser
            b->insert(at, m_tokens[pick(m_tokens.size())]);
            break;
        case 4: // delete a range
            if (!b->isEmpty())
                b->remove(at, 1 + pick(std::min<qsizetype>(16, b->size())));
            break;
        case 5: { // repeat a range
            if (b->isEmpty())
                break;
            const int from = pick(b->size());
            const QByteArray part = b->mid(from, 1 + pick(32));
            b->insert(at, part.repeated(1 + pick(8)));
            break;
        }
        case 6: { // splice with another input of the corpus
            const QByteArray& other = m_corpus[pick(m_corpus.size())];
            const int from = pick(other.size());
            b->insert(at, other.mid(from, 1 + pick(64)));
            break;
        }
        default: // truncate
            b->truncate(at);
            break;
        }
        if (b->size() > kMaxInput)
            b->truncate(kMaxInput);
    }

    static constexpr qsizetype kMaxInput = 64 * 1024;
    QList<QByteArray> m_corpus;
    QList<QByteArray> m_tokens;
    std::mt19937 m_random;
};
