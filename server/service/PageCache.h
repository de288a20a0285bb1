#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qvsync {

// The encoded pull pages of this process, shared by every device that asks for the same one.
// The caller's key names everything a page depends on (the vault's head revision among it), so a
// change to the vault makes the old pages unreachable rather than wrong; they age out, least
// recently used first, once the pages held pass the byte budget. A page being made is made
// once: whoever asks for it meanwhile waits for that one.
class PageCache {
public:
    struct Entry {
        std::string text;
        // The revision of the page's last item, and whether the vault held more after it.
        int64_t lastRevision = 0;
        bool more = false;
        // Where each item lies in `text`, in revision order: a page kept past pushes is made
        // again from these spans rather than from the store. Only pages written from the store
        // carry them.
        struct ItemSpan {
            int64_t revision;
            uint32_t begin, end;
        };
        std::vector<ItemSpan> items;
        // A page put together from items held elsewhere (the recent changes) sends them from
        // where they are, after `text` and before `after`, instead of a copy of each in its text.
        struct Slice {
            std::shared_ptr<const void> owner;
            std::string_view bytes;
        };
        std::vector<Slice> slices{};
        std::string after{};

        // The bytes of the whole page, and the page as one text.
        size_t size() const;
        std::string whole() const;
    };
    using Page = std::shared_ptr<const Entry>;

    explicit PageCache(size_t capacityBytes) : _capacity(capacityBytes) { }
    PageCache(const PageCache &) = delete;
    PageCache &operator=(const PageCache &) = delete;

    // The page under `key`; `make` writes it when it is not held. A failure of `make` reaches
    // its caller and is not kept: the next request tries again.
    Page get(const std::string &key, const std::function<Entry()> &make);
    // The page under `key` if held; no waiting for one being made.
    Page find(const std::string &key);
    // Holds `page` under `key` too, in place of what was there.
    void put(const std::string &key, const Page &page);

    size_t bytes() const;
    size_t pages() const;

private:
    struct Held {
        std::string key;
        Page page;
    };
    void keep(const std::string &key, const Page &page);
    void drop(const std::string &key);

    const size_t _capacity;
    mutable std::mutex _mutex;
    std::condition_variable _made;
    std::list<Held> _recent; // most recently used first
    std::unordered_map<std::string, std::list<Held>::iterator> _index;
    std::unordered_set<std::string> _making;
    size_t _bytes = 0;
};

} // namespace qvsync
