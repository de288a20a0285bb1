#include "server/store/Database.h"

#include <libpq-fe.h>
#include <poll.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

namespace qvsync::store {

namespace {

struct ResultFree {
    void operator()(PGresult *r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

// The type of BYTEA (pg_type.h), whose cells come as "\x" and hexadecimal digits in a text result.
constexpr Oid kByteaType = 17;

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A BYTEA cell's bytes: in the hex form ("\x" and two digits a byte), or in the escape form of a
// server set to it (bytea_output = 'escape': a backslash doubled, other bytes as they are or as
// a backslash and three octal digits). A cell in the escape form never starts with "\x".
std::string byteaOf(std::string_view cell)
{
    const auto unreadable = [] { return StoreError("a BYTEA cell is neither in the hex nor in the escape form"); };
    std::string out;
    if (cell.starts_with("\\x")) {
        if (cell.size() % 2 != 0) throw unreadable();
        out.resize(cell.size() / 2 - 1);
        for (size_t i = 2, o = 0; i < cell.size(); i += 2, ++o) {
            const int high = hexDigit(cell[i]), low = hexDigit(cell[i + 1]);
            if (high < 0 || low < 0) throw unreadable();
            out[o] = static_cast<char>(high << 4 | low);
        }
        return out;
    }
    const auto octal = [&](size_t i) { return i < cell.size() && cell[i] >= '0' && cell[i] <= '7'; };
    out.reserve(cell.size());
    for (size_t i = 0; i < cell.size();) {
        if (cell[i] != '\\') {
            out.push_back(cell[i++]);
        } else if (i + 1 < cell.size() && cell[i + 1] == '\\') {
            out.push_back('\\');
            i += 2;
        } else if (octal(i + 1) && octal(i + 2) && octal(i + 3) && cell[i + 1] <= '3') {
            out.push_back(static_cast<char>((cell[i + 1] - '0') << 6 | (cell[i + 2] - '0') << 3 | (cell[i + 3] - '0')));
            i += 4;
        } else {
            throw unreadable();
        }
    }
    return out;
}

PGconn *connect(const std::string &conninfo)
{
    PGconn *conn = PQconnectdb(conninfo.c_str());
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        std::string message = conn ? PQerrorMessage(conn) : "out of memory";
        PQfinish(conn);
        while (!message.empty() && message.back() == '\n') message.pop_back();
        throw StoreError("cannot connect to PostgreSQL: " + message);
    }
    // Notices (such as "relation already exists, skipping") are not for the server's output.
    PQsetNoticeProcessor(
        conn, [](void *, const char *) {}, nullptr);
    return conn;
}

class PostgresDatabase final : public Database {
public:
    explicit PostgresDatabase(const std::string &conninfo) : _conn(connect(conninfo)) { }
    ~PostgresDatabase() override { PQfinish(_conn); }

    Dialect dialect() const override { return Dialect::Postgres; }
    // A connection left in pipeline mode could run no statement.
    bool healthy() const override
    {
        return PQstatus(_conn) == CONNECTION_OK && PQpipelineStatus(_conn) == PQ_PIPELINE_OFF;
    }

    std::vector<Row> query(std::string_view sql, const std::vector<Value> &params) override
    {
        Result result = run(sql, params);
        return rowsOf(result.get());
    }

    static std::vector<Row> rowsOf(PGresult *result)
    {
        std::vector<Row> rows;
        const int n = PQntuples(result);
        const int m = PQnfields(result);
        rows.reserve(n);
        for (int r = 0; r < n; ++r) {
            std::vector<std::optional<std::string>> columns;
            columns.reserve(m);
            for (int c = 0; c < m; ++c) {
                if (PQgetisnull(result, r, c)) {
                    columns.emplace_back();
                } else {
                    std::string_view cell(PQgetvalue(result, r, c), PQgetlength(result, r, c));
                    columns.emplace_back(PQftype(result, c) == kByteaType ? byteaOf(cell) : std::string(cell));
                }
            }
            rows.emplace_back(std::move(columns));
        }
        return rows;
    }

    void each(std::string_view sql, const std::vector<Value> &params,
              const std::function<void(const RowView &)> &visit) override
    {
        Result result = run(sql, params);
        const int n = PQntuples(result.get());
        const int m = PQnfields(result.get());
        RowView view;
        // The bytes of a row's BYTEA cells, which the view points into.
        std::vector<std::string> bytes(m);
        for (int r = 0; r < n; ++r) {
            auto &cells = view.cells();
            cells.clear();
            for (int c = 0; c < m; ++c) {
                if (PQgetisnull(result.get(), r, c)) {
                    cells.emplace_back();
                    continue;
                }
                std::string_view cell(PQgetvalue(result.get(), r, c), PQgetlength(result.get(), r, c));
                if (PQftype(result.get(), c) == kByteaType) cell = bytes[c] = byteaOf(cell);
                cells.emplace_back(cell);
            }
            visit(view);
        }
    }

    int64_t execute(std::string_view sql, const std::vector<Value> &params) override
    {
        Result result = run(sql, params);
        const char *count = PQcmdTuples(result.get());
        return *count ? std::stoll(count) : 0;
    }

    // One pipeline: the statements (and a pending BEGIN before them) go out together, then one
    // sync; their answers are read back in order.
    std::vector<BatchResult> runBatch(const std::vector<Batched> &statements) override
    {
        // Preparing is a round trip of its own, once per connection, and cannot run in a pipeline.
        std::vector<const std::string *> names;
        names.reserve(statements.size());
        for (const auto &s : statements) names.push_back(preparedName(s.sql, static_cast<int>(s.params.size())));
        std::vector<Parameters> parameters;
        parameters.reserve(statements.size());
        for (const auto &s : statements) parameters.emplace_back(s.params);

        if (!PQenterPipelineMode(_conn)) throw StoreError(connectionMessage());
        const bool begin = std::exchange(_beginPending, false);
        bool sent = !begin || PQsendQueryParams(_conn, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0);
        for (size_t i = 0; sent && i < statements.size(); ++i) {
            const int count = static_cast<int>(statements[i].params.size());
            const char *const *values = parameters[i].values.data();
            const int *lengths = parameters[i].lengths.data(), *formats = parameters[i].formats.data();
            sent = names[i] ? PQsendQueryPrepared(_conn, names[i]->c_str(), count, values, lengths, formats, 0)
                            : PQsendQueryParams(_conn, std::string(statements[i].sql).c_str(), count, nullptr, values,
                                                lengths, formats, 0);
        }
        sent = sent && PQpipelineSync(_conn);
        std::vector<Result> results;
        if (sent) {
            // Each command's results end with a null, the pipeline with its sync; a statement after
            // a failed one is answered as aborted.
            const size_t commands = statements.size() + (begin ? 1 : 0);
            for (size_t i = 0; i < commands; ++i) {
                Result result(PQgetResult(_conn));
                if (!result) break;
                PQclear(PQgetResult(_conn));
                results.push_back(std::move(result));
            }
            for (Result r(PQgetResult(_conn)); r; r.reset(PQgetResult(_conn)))
                if (PQresultStatus(r.get()) == PGRES_PIPELINE_SYNC) break;
        }
        // Fails only with results unread (a broken connection), which `healthy` then reports.
        PQexitPipelineMode(_conn);
        if (!sent || results.size() != statements.size() + (begin ? 1 : 0)) throw StoreError(connectionMessage());
        std::vector<BatchResult> out;
        out.reserve(statements.size());
        for (size_t i = begin ? 1 : 0; i < results.size(); ++i) {
            PGresult *result = results[i].get();
            check(result);
            BatchResult answer;
            answer.rows = rowsOf(result);
            const char *count = PQcmdTuples(result);
            // A read's count is of the rows it gave, not of rows changed.
            answer.changed = *count && std::strncmp(PQcmdStatus(result), "SELECT", 6) != 0 ? std::stoll(count) : 0;
            out.push_back(std::move(answer));
        }
        return out;
    }

    void script(std::string_view sql) override
    {
        // Sent, the BEGIN is open whether or not the script fails: a rollback must then go out.
        const bool begin = std::exchange(_beginPending, false);
        simple(begin ? "BEGIN; " + std::string(sql) : std::string(sql));
    }

    // BEGIN goes out with the transaction's first statement, in the same round trip: a push holds
    // its vault's row from its first statement to the COMMIT, one round trip after another.
    void begin() override
    {
        _notices.clear();
        _beginPending = true;
        _inTransaction = true;
    }
    // One advisory lock for the whole store: schema migrations run one at a time however many
    // server processes start together.
    void beginExclusive() override
    {
        _notices.clear();
        _beginPending = false;
        simple("BEGIN; SELECT pg_advisory_xact_lock(751202)");
        _inTransaction = true;
    }
    // Wake-ups of the transaction go in the same round trip as its COMMIT: PostgreSQL delivers
    // them only at the commit anyway. Should one fail, the COMMIT behind it is not run and the
    // caller rolls back.
    void commit() override
    {
        // A transaction that ran nothing has nothing to send.
        const bool nothing = _beginPending && _notices.empty();
        const std::string sql = (_beginPending ? "BEGIN; " : "") + _notices + "COMMIT";
        _notices.clear();
        _beginPending = false;
        _inTransaction = false;
        if (nothing) return;
        Result result(PQexec(_conn, sql.c_str()));
        check(result.get());
        // A COMMIT of a transaction that a failed statement ended is answered with a ROLLBACK:
        // nothing was written, which must not pass for success.
        if (std::strcmp(PQcmdStatus(result.get()), "ROLLBACK") == 0)
            throw StoreError("the transaction had failed and was rolled back");
    }
    void rollback() override
    {
        _notices.clear();
        _inTransaction = false;
        if (std::exchange(_beginPending, false)) return; // nothing was sent
        simple("ROLLBACK");
    }
    void notify(std::string_view channel, std::string_view payload) override
    {
        if (!_inTransaction) {
            execute("SELECT pg_notify($1, $2)", {std::string(channel), std::string(payload)});
            return;
        }
        _notices += "SELECT pg_notify(" + literal(channel) + ", " + literal(payload) + "); ";
    }

private:
    // A statement's values as libpq takes them: text, bytes (binary format, taken by a BYTEA
    // as they are), or null; they point into `params`, which must outlive them.
    struct Parameters {
        explicit Parameters(const std::vector<Value> &params)
            : texts(params.size()), values(params.size(), nullptr), lengths(params.size(), 0), formats(params.size(), 0)
        {
            for (size_t i = 0; i < params.size(); ++i) {
                if (const auto *n = std::get_if<int64_t>(&params[i])) {
                    texts[i] = std::to_string(*n);
                    values[i] = texts[i].c_str();
                } else if (const auto *t = std::get_if<std::string>(&params[i])) {
                    values[i] = t->c_str();
                } else if (const auto *b = std::get_if<Blob>(&params[i])) {
                    values[i] = b->bytes.empty() ? "" : b->bytes.data();
                    lengths[i] = static_cast<int>(b->bytes.size());
                    formats[i] = 1;
                }
            }
        }
        Parameters(Parameters &&other) noexcept = default;
        std::vector<std::string> texts;
        std::vector<const char *> values;
        std::vector<int> lengths;
        std::vector<int> formats;
    };

    Result run(std::string_view sql, const std::vector<Value> &params)
    {
        const Parameters parameters(params);
        const auto &values = parameters.values;
        const std::string *name = preparedName(sql, static_cast<int>(params.size()));
        const int *lengths = parameters.lengths.data(), *formats = parameters.formats.data();
        if (_beginPending) return begunWith(name, sql, static_cast<int>(params.size()), parameters);
        Result result(name ? PQexecPrepared(_conn, name->c_str(), static_cast<int>(params.size()), values.data(),
                                            lengths, formats, 0)
                           : PQexecParams(_conn, std::string(sql).c_str(), static_cast<int>(params.size()), nullptr,
                                          values.data(), lengths, formats, 0));
        check(result.get());
        return result;
    }

    // BEGIN and the transaction's first statement, pipelined.
    Result begunWith(const std::string *name, std::string_view sql, int parameters, const Parameters &given)
    {
        _beginPending = false;
        if (!PQenterPipelineMode(_conn)) throw StoreError(connectionMessage());
        const std::string text(name ? std::string_view() : sql);
        const char *const *values = given.values.data();
        const int *lengths = given.lengths.data(), *formats = given.formats.data();
        const bool sent = PQsendQueryParams(_conn, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0) &&
            (name ? PQsendQueryPrepared(_conn, name->c_str(), parameters, values, lengths, formats, 0)
                  : PQsendQueryParams(_conn, text.c_str(), parameters, nullptr, values, lengths, formats, 0)) &&
            PQpipelineSync(_conn);
        Result begun, result;
        if (sent) {
            // Each command's results end with a null, the pipeline with its sync.
            begun.reset(PQgetResult(_conn));
            if (begun) PQclear(PQgetResult(_conn));
            result.reset(PQgetResult(_conn));
            if (result) PQclear(PQgetResult(_conn));
            for (Result r(PQgetResult(_conn)); r; r.reset(PQgetResult(_conn)))
                if (PQresultStatus(r.get()) == PGRES_PIPELINE_SYNC) break;
        }
        // Fails only with results unread (a broken connection), which `healthy` then reports.
        PQexitPipelineMode(_conn);
        if (!sent) throw StoreError(connectionMessage());
        check(begun.get());
        check(result.get());
        return result;
    }

    void simple(const std::string &sql)
    {
        Result result(PQexec(_conn, sql.c_str()));
        check(result.get());
    }

    // The server's statements are few and fixed: each is parsed and planned once per connection
    // and then run by name. Inside a transaction that already failed nothing is prepared, so the
    // caller sees that failure; a statement that cannot be prepared throws the reason.
    const std::string *preparedName(std::string_view sql, int parameters)
    {
        // Looked up by the text as it stands, without a key made for every statement run.
        if (const auto found = _prepared.find(sql); found != _prepared.end()) return &found->second;
        if (_prepared.size() >= kPreparedStatements || PQtransactionStatus(_conn) == PQTRANS_INERROR) return nullptr;
        const std::string key(sql);
        std::string name = "qv" + std::to_string(_prepared.size() + 1);
        Result prepared(PQprepare(_conn, name.c_str(), key.c_str(), parameters, nullptr));
        check(prepared.get());
        return &_prepared.emplace(key, std::move(name)).first->second;
    }

    std::string literal(std::string_view text) const
    {
        char *quoted = PQescapeLiteral(_conn, text.data(), text.size());
        if (!quoted) throw StoreError(connectionMessage());
        std::string result(quoted);
        PQfreemem(quoted);
        return result;
    }

    std::string connectionMessage() const
    {
        std::string message = PQerrorMessage(_conn);
        while (!message.empty() && message.back() == '\n') message.pop_back();
        return message.empty() ? "the connection to PostgreSQL failed" : message;
    }

    std::string messageOf(PGresult *result) const
    {
        std::string message = result ? PQresultErrorMessage(result) : "";
        while (!message.empty() && message.back() == '\n') message.pop_back();
        return message.empty() ? connectionMessage() : message;
    }

    void check(PGresult *result)
    {
        const auto status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
        const std::string message = messageOf(result);
        const char *state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
        if (state && std::strcmp(state, "23505") == 0) throw ConflictError(message);
        throw StoreError(message);
    }

    static constexpr size_t kPreparedStatements = 256;

    PGconn *_conn;
    // Statements by their text, found by a view of it (C++20 heterogeneous lookup).
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> _prepared;
    // The wake-ups of the open transaction, sent with its COMMIT.
    std::string _notices;
    bool _inTransaction = false;
    // begin() was called and nothing sent since.
    bool _beginPending = false;
};

} // namespace

std::unique_ptr<Database> openPostgres(const std::string &conninfo)
{
    return std::make_unique<PostgresDatabase>(conninfo);
}

struct PostgresListener::Impl {
    PGconn *conn = nullptr;
    ~Impl() { PQfinish(conn); }
};

PostgresListener::PostgresListener(const std::string &conninfo) : _impl(std::make_unique<Impl>())
{
    _impl->conn = connect(conninfo);
}

PostgresListener::~PostgresListener() = default;

void PostgresListener::listen(std::string_view channel)
{
    char *quoted = PQescapeIdentifier(_impl->conn, channel.data(), channel.size());
    if (!quoted) throw StoreError(PQerrorMessage(_impl->conn));
    const std::string sql = std::string("LISTEN ") + quoted;
    PQfreemem(quoted);
    Result result(PQexec(_impl->conn, sql.c_str()));
    if (!result || PQresultStatus(result.get()) != PGRES_COMMAND_OK) throw StoreError(PQerrorMessage(_impl->conn));
}

int PostgresListener::socket() const { return PQsocket(_impl->conn); }

std::optional<PostgresListener::Notice> PostgresListener::wait(int timeoutMs, int wakeFd)
{
    for (;;) {
        if (PGnotify *n = PQnotifies(_impl->conn)) {
            Notice notice{n->relname, n->extra};
            PQfreemem(n);
            return notice;
        }
        pollfd fds[2] = {{PQsocket(_impl->conn), POLLIN, 0}, {wakeFd, POLLIN, 0}};
        const int ready = ::poll(fds, wakeFd >= 0 ? 2 : 1, timeoutMs);
        if (ready == 0) return std::nullopt;
        if (ready < 0) {
            if (errno == EINTR) continue;
            throw StoreError("waiting for notifications failed");
        }
        if (wakeFd >= 0 && fds[1].revents != 0) return std::nullopt;
        if (!PQconsumeInput(_impl->conn)) throw StoreError(PQerrorMessage(_impl->conn));
    }
}

} // namespace qvsync::store
