#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zelvik::term {

// The rare parts of a cell's style, kept out of the cell: the underline colour and the
// hyperlink (OSC 8). A cell holds a 16-bit index into this table, 0 meaning neither. Both
// tables are bounded. When one fills up, the owner compacts it to the entries that cells still
// use (`compact`); should that not free room, further extras are not recorded and the cells
// keep their text and colours without them.
class StyleExtras final {
public:
    static constexpr size_t kMaxEntries = 0xFFFF;
    static constexpr size_t kMaxLinkBytes = 4u << 20;
    static constexpr size_t kMaxUriBytes = 8192;

    struct Entry {
        uint32_t lineColour = 0;
        uint32_t linkId = 0;
    };

    StyleExtras()
    {
        _entries.push_back(Entry{});
        _links.emplace_back();
    }

    // Index of the entry (0 for an empty one).
    uint16_t intern(uint32_t lineColour, uint32_t linkId);
    const Entry &entry(uint16_t index) const { return _entries[index < _entries.size() ? index : 0]; }

    // Link id of a URI with its OSC 8 "id" parameter; 0 when it cannot be kept.
    uint32_t internLink(std::string_view id, std::string_view uri);
    std::string_view link(uint32_t linkId) const
    {
        return linkId < _links.size() ? std::string_view(_links[linkId]) : std::string_view();
    }

    bool full() const
    {
        return _entries.size() >= kMaxEntries || _links.size() >= kMaxEntries ||
            _linkBytes + kMaxUriBytes > kMaxLinkBytes;
    }
    // Counts the entries and links ever added, so that the owner compacts only when something
    // new came since the last time.
    uint64_t additions() const { return _additions; }
    // Keeps only the entries marked in `used` (indexed by entry) and the links they name;
    // returns the new index of every old entry (0 for the dropped ones).
    std::vector<uint16_t> compact(const std::vector<bool> &used);
    size_t entryCount() const { return _entries.size(); }

    void clear();
    size_t memoryBytes() const;

private:
    std::vector<Entry> _entries;
    std::unordered_map<uint64_t, uint16_t> _entryIndex;
    std::vector<std::string> _links;
    std::unordered_map<std::string, uint32_t> _linkIndex;
    size_t _linkBytes = 0;
    uint64_t _additions = 0;
};

} // namespace zelvik::term
