#include "datastore/Transaction.h"

#include "datastore/Query.h"
#include "datastore/TADOMain.h"

namespace {

void run(const char* statement) {
    Query q;
    q.add(QString::fromLatin1(statement));
    q.execSQL();
}

} // namespace

Transaction::Transaction() { run("begin transaction"); }

Transaction::~Transaction() {
    try {
        // The server keeps a failed transaction open until it is ended; the file engine has already ended it.
        if (m_open && TADOMain::instance().connection().inTransaction())
            run("rollback transaction");
    } catch (...) {
        // Nothing more can be done from a destructor; the engine ends the transaction with the connection.
    }
}

bool Transaction::intact() const {
    return m_open && TADOMain::instance().connection().transactionIntact();
}

void Transaction::commit() {
    if (!intact()) {
        if (m_open && TADOMain::instance().connection().inTransaction())
            run("rollback transaction");
        m_open = false;
        return;
    }
    run("commit transaction");
    m_open = false;
}
