#pragma once

#include <QtGlobal>

#include <algorithm>
#include <functional>
#include <limits>

namespace db::jet {

// The work a translation does, counted where it is done: each token made and each look at one,
// each node of the tree made, typed and written, and each character of the statement it writes.
// A translation linear in its statement counts in proportion to the statement's length whatever
// its shape; one that reads or writes a part again for each level around it counts faster. The
// count is a figure of the work alone, so that a busy machine cannot move it.
class JetWork
{
public:
    static void add(qint64 units = 1)
    {
        const qint64 before = s_units;
        s_units += units;
        if (s_watch && (before >> kWatchShift) != (s_units >> kWatchShift))
            (*s_watch)();
    }
    // All the work counted on this thread so far.
    static qint64 units() { return s_units; }

    // A range of a statement's tokens written as tokens although the grammar read the statement
    // whole: its tree should have written each of its nodes. The count on this thread so far.
    static void addTokenRange() { ++s_tokenRanges; }
    static qint64 tokenRanges() { return s_tokenRanges; }

    // The text a translation is writing has grown to size characters: held to the bound of the
    // translation running on this thread (see JetOutputBound), past which the statement is
    // refused before anything is sent. (The characters are counted as work where they are
    // written the first time, not again as each node around them takes them.)
    static void holdTo(qsizetype size)
    {
        if (size > s_outputBound)
            tooComplex();
    }

private:
    friend class JetWatch;
    friend class JetOutputBound;
    [[noreturn]] static void tooComplex();
    static constexpr int kWatchShift = 12; // a look at the watch every 4,096 units
    static inline thread_local qint64 s_units = 0;
    static inline thread_local qint64 s_tokenRanges = 0;
    static inline thread_local const std::function<void()>* s_watch = nullptr;
    static inline thread_local qsizetype s_outputBound = std::numeric_limits<qsizetype>::max();
};

// The longest text a translation may write while one lives on its thread: a statement that
// writes a part again wherever it is used (an alias, a bound compared in two types) grows with
// the product of its repeats, and is refused as too complex, as the old engine refused it, in
// the time of writing the bound's characters once.
class JetOutputBound
{
public:
    // Characters written for each character of the statement, and those a translation may write
    // beside them (a key's order, a row filter of its own): the program's own statements stay
    // far within both.
    static constexpr qsizetype kPerCharacter = 40;
    static constexpr qsizetype kAllowance = 16000;
    // At most, however long the statement: well within what either engine reads (the local file
    // reads a statement of 1,000,000 bytes), unless the statement is that long itself: one
    // written once, with its conversions, is not refused for its length here.
    static constexpr qsizetype kCap = 500000;
    static constexpr qsizetype kWrittenOnce = 2;

    // The bound of a statement of statementChars characters; capped: an operator's statement
    // (or one run on a reader's session), the program's own held to the multiple alone.
    static constexpr qsizetype boundOf(qsizetype statementChars, bool capped)
    {
        const qsizetype bound = kPerCharacter * statementChars + kAllowance;
        const qsizetype cap = std::max(kCap, kWrittenOnce * statementChars + kAllowance);
        return capped ? std::min(bound, cap) : bound;
    }

    explicit JetOutputBound(qsizetype bound) : m_outer(JetWork::s_outputBound)
    {
        JetWork::s_outputBound = std::min(bound, m_outer);
    }
    ~JetOutputBound() { JetWork::s_outputBound = m_outer; }
    JetOutputBound(const JetOutputBound&) = delete;
    JetOutputBound& operator=(const JetOutputBound&) = delete;

    static qsizetype current() { return JetWork::s_outputBound; }

private:
    qsizetype m_outer;
};

// While one lives, the translations on its thread call its check now and then (every few
// thousand units of work): the check throws to stop a translation (the operator's 取消, the
// statement's limit).
class JetWatch
{
public:
    explicit JetWatch(std::function<void()> check)
        : m_check(std::move(check)), m_outer(JetWork::s_watch)
    {
        JetWork::s_watch = &m_check;
    }
    ~JetWatch() { JetWork::s_watch = m_outer; }
    JetWatch(const JetWatch&) = delete;
    JetWatch& operator=(const JetWatch&) = delete;

private:
    std::function<void()> m_check;
    const std::function<void()>* m_outer;
};

} // namespace db::jet
