#pragma once

// Carries an import's inserts in one transaction, so 100,000 lines are not 100,000 commits. Each insert still
// stands alone: the engine undoes only a failing statement, and what was stored before it is committed with
// commit(). A transaction that is never committed is rolled back.
class ImportTransaction {
public:
    ImportTransaction(); // throws DbError
    ~ImportTransaction();
    ImportTransaction(const ImportTransaction&) = delete;
    ImportTransaction& operator=(const ImportTransaction&) = delete;

    // False when the engine itself has already undone the whole transaction (some failures, such as a full disk,
    // do that): nothing of it will be stored.
    bool intact() const;
    // Throws DbError; the stored lines are then lost.
    void commit();

private:
    bool m_open = true;
};
