// Any text through the one SQL literal helper into the real engine: stored in a text column and read back it is
// exactly the text (or it is refused before it reaches SQL), and as a keyword search it finds itself.
#include "FuzzCheck.h"
#include "datastore/Connection.h"
#include "datastore/DbError.h"
#include "datastore/Query.h"
#include "datastore/SqlText.h"

namespace {

Connection& connection() {
    static const auto c = [] {
        auto conn = Connection::create(QStringLiteral(":memory:"), QStringLiteral("fuzz"));
        conn->exec(QStringLiteral("create table t(v text)"));
        return conn;
    }();
    return *c;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString t = FuzzInput::text(data, size);
    Connection& conn = connection();
    QString literal;
    try {
        literal = SqlText::literal(t);
    } catch (const DbError&) {
        FUZZ_REQUIRE(t.contains(QChar(0)));
        return 0;
    }
    FUZZ_REQUIRE(literal.startsWith(QLatin1Char('\'')) && literal.endsWith(QLatin1Char('\'')));

    Query q(conn);
    q.add(QStringLiteral("insert into t(v)"));
    q.add(QStringLiteral("select ") + literal);
    q.execSQL();
    q.clear();
    q.add(QStringLiteral("select * from t"));
    q.open();
    FUZZ_REQUIRE(q.recordCount() == 1);
    FUZZ_REQUIRE(q.fieldAsString(QStringLiteral("v")) == t);
    conn.exec(QStringLiteral("delete from t"));

    // Long runs of % and _ make the engine's matcher slow without telling anything new.
    if (t.size() <= 256) {
        q.clear();
        q.add(QStringLiteral("select ") + literal + QStringLiteral(" like ") + SqlText::containsPattern(t));
        q.open();
        FUZZ_REQUIRE(q.fieldAsInteger(0) == 1);
    }
    return 0;
}
