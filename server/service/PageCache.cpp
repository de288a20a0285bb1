#include "server/service/PageCache.h"

namespace qvsync {

namespace {

size_t footprint(const PageCache::Page &page, const std::string &key)
{
    // A page's slices are counted in full, though the recent changes hold them too: what a page
    // keeps alive is bounded by the budget either way.
    return page->size() + page->slices.size() * sizeof(PageCache::Entry::Slice) +
        page->items.size() * sizeof(PageCache::Entry::ItemSpan) + key.size();
}

} // namespace

size_t PageCache::Entry::size() const
{
    size_t n = text.size() + after.size();
    for (const auto &slice : slices) n += slice.bytes.size();
    return n;
}

std::string PageCache::Entry::whole() const
{
    std::string out;
    out.reserve(size());
    out = text;
    for (const auto &slice : slices) out += slice.bytes;
    out += after;
    return out;
}

PageCache::Page PageCache::find(const std::string &key)
{
    std::lock_guard lock(_mutex);
    const auto found = _index.find(key);
    if (found == _index.end()) return nullptr;
    _recent.splice(_recent.begin(), _recent, found->second);
    return found->second->page;
}

void PageCache::put(const std::string &key, const Page &page)
{
    std::lock_guard lock(_mutex);
    drop(key);
    keep(key, page);
}

void PageCache::drop(const std::string &key)
{
    const auto found = _index.find(key);
    if (found == _index.end()) return;
    _bytes -= footprint(found->second->page, key);
    _recent.erase(found->second);
    _index.erase(found);
}

PageCache::Page PageCache::get(const std::string &key, const std::function<Entry()> &make)
{
    {
        std::unique_lock lock(_mutex);
        for (;;) {
            if (const auto found = _index.find(key); found != _index.end()) {
                _recent.splice(_recent.begin(), _recent, found->second);
                return found->second->page;
            }
            if (!_making.count(key)) break;
            _made.wait(lock);
        }
        _making.insert(key);
    }
    Page page;
    try {
        page = std::make_shared<const Entry>(make());
    } catch (...) {
        std::lock_guard lock(_mutex);
        _making.erase(key);
        _made.notify_all();
        throw;
    }
    std::lock_guard lock(_mutex);
    _making.erase(key);
    keep(key, page);
    _made.notify_all();
    return page;
}

void PageCache::keep(const std::string &key, const Page &page)
{
    const size_t size = footprint(page, key);
    // A page larger than the whole budget is served but not held.
    if (size > _capacity) return;
    _recent.push_front(Held{key, page});
    _index[key] = _recent.begin();
    _bytes += size;
    while (_bytes > _capacity && !_recent.empty()) {
        const Held &last = _recent.back();
        _bytes -= footprint(last.page, last.key);
        _index.erase(last.key);
        _recent.pop_back();
    }
}

size_t PageCache::bytes() const
{
    std::lock_guard lock(_mutex);
    return _bytes;
}

size_t PageCache::pages() const
{
    std::lock_guard lock(_mutex);
    return _recent.size();
}

} // namespace qvsync
