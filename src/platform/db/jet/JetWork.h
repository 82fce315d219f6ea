#pragma once

#include <QtGlobal>

#include <functional>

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

private:
    friend class JetWatch;
    static constexpr int kWatchShift = 12; // a look at the watch every 4,096 units
    static inline thread_local qint64 s_units = 0;
    static inline thread_local qint64 s_tokenRanges = 0;
    static inline thread_local const std::function<void()>* s_watch = nullptr;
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
