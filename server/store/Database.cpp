#include "server/store/Database.h"

#include <charconv>
#include <map>

namespace qvsync::store {

const std::string &Row::text(size_t i) const
{
    const auto &c = _columns.at(i);
    if (!c) throw StoreError("column " + std::to_string(i) + " is NULL");
    return *c;
}

int64_t Row::integer(size_t i) const
{
    const std::string &t = text(i);
    int64_t v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || end != t.data() + t.size())
        throw StoreError("column " + std::to_string(i) + " is not an integer");
    return v;
}

std::optional<int64_t> Row::optInteger(size_t i) const
{
    if (isNull(i)) return std::nullopt;
    return integer(i);
}

std::string_view RowView::text(size_t i) const
{
    const auto &c = _cells.at(i);
    if (!c) throw StoreError("column " + std::to_string(i) + " is NULL");
    return *c;
}

int64_t RowView::integer(size_t i) const
{
    const std::string_view t = text(i);
    int64_t v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || end != t.data() + t.size())
        throw StoreError("column " + std::to_string(i) + " is not an integer");
    return v;
}

void Database::each(std::string_view sql, const std::vector<Value> &params,
                    const std::function<void(const RowView &)> &visit)
{
    RowView view;
    for (const Row &row : query(sql, params)) {
        view.cells().clear();
        for (size_t i = 0; i < row.size(); ++i) {
            if (row.isNull(i)) view.cells().emplace_back();
            else view.cells().emplace_back(row.text(i));
        }
        visit(view);
    }
}

std::vector<BatchResult> Database::batch(const std::vector<Batched> &statements)
{
    if (statements.size() > kMaxBatch)
        throw StoreError("a batch holds at most " + std::to_string(kMaxBatch) + " statements");
    return runBatch(statements);
}

std::optional<Row> Database::one(std::string_view sql, const std::vector<Value> &params)
{
    auto rows = query(sql, params);
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

namespace {
struct Subscribers {
    std::mutex mutex;
    int next = 1;
    std::map<int, LocalNotifications::Listener> listeners;
};
Subscribers &subscribers()
{
    static Subscribers s;
    return s;
}
} // namespace

int LocalNotifications::subscribe(Listener listener)
{
    auto &s = subscribers();
    std::lock_guard lock(s.mutex);
    s.listeners.emplace(s.next, std::move(listener));
    return s.next++;
}

void LocalNotifications::unsubscribe(int id)
{
    auto &s = subscribers();
    std::lock_guard lock(s.mutex);
    s.listeners.erase(id);
}

void LocalNotifications::publish(const std::string &channel, const std::string &payload)
{
    auto &s = subscribers();
    std::vector<Listener> copy;
    {
        std::lock_guard lock(s.mutex);
        for (auto &[id, l] : s.listeners) copy.push_back(l);
    }
    for (auto &l : copy) l(channel, payload);
}

Pool::Lease::~Lease()
{
    if (!_db || !_db->healthy()) return;
    std::lock_guard lock(_pool->_mutex);
    _pool->_idle.push_back(std::move(_db));
}

Pool::Lease Pool::acquire()
{
    {
        std::lock_guard lock(_mutex);
        if (!_idle.empty()) {
            auto db = std::move(_idle.back());
            _idle.pop_back();
            return Lease(*this, std::move(db));
        }
    }
    return Lease(*this, _opener());
}

void Pool::keepOpen(size_t count)
{
    for (;;) {
        {
            std::lock_guard lock(_mutex);
            if (_idle.size() >= count) return;
        }
        auto db = _opener();
        std::lock_guard lock(_mutex);
        _idle.push_back(std::move(db));
    }
}

} // namespace qvsync::store
