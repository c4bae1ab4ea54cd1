#include "datastore/Transaction.h"

#include "datastore/Query.h"
#include "datastore/TADOMain.h"

#include <sqlite3.h>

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
        if (intact())
            run("rollback transaction");
    } catch (...) {
        // Nothing more can be done from a destructor; the engine ends the transaction with the connection.
    }
}

bool Transaction::intact() const {
    return m_open && !sqlite3_get_autocommit(TADOMain::instance().connection().handle());
}

void Transaction::commit() {
    if (!intact()) {
        m_open = false;
        return;
    }
    run("commit transaction");
    m_open = false;
}
