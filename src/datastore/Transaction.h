#pragma once

// Statements that stand or fall together (a group with its passengers), or an import's inserts that must not be
// 100,000 commits. Within it each statement still stands alone: the engine undoes only a failing statement, and what
// was stored before it is committed with commit(). A transaction that is never committed is rolled back.
class Transaction {
public:
    Transaction(); // throws DbError
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // False when the engine itself has already undone the whole transaction (some failures, such as a full disk,
    // do that): nothing of it will be stored.
    bool intact() const;
    // Throws DbError; the stored lines are then lost.
    void commit();

private:
    bool m_open = true;
};
