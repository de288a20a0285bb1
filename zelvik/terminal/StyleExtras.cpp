#include "zelvik/terminal/StyleExtras.h"

namespace zelvik::term {

uint16_t StyleExtras::intern(uint32_t lineColour, uint32_t linkId)
{
    if (lineColour == 0 && linkId == 0) return 0;
    const uint64_t key = (static_cast<uint64_t>(lineColour) << 32) | linkId;
    if (auto it = _entryIndex.find(key); it != _entryIndex.end()) return it->second;
    if (_entries.size() >= kMaxEntries) return 0;
    _entries.push_back(Entry{lineColour, linkId});
    ++_additions;
    const auto index = static_cast<uint16_t>(_entries.size() - 1);
    _entryIndex.emplace(key, index);
    return index;
}

uint32_t StyleExtras::internLink(std::string_view id, std::string_view uri)
{
    if (uri.empty() || uri.size() > kMaxUriBytes) return 0;
    std::string key;
    key.reserve(id.size() + uri.size() + 1);
    key.append(id).push_back('\n');
    key.append(uri);
    // Links without an id are separate hyperlinks each time (OSC 8 convention); they may
    // still share an entry when the same URI follows directly.
    if (auto it = _linkIndex.find(key); it != _linkIndex.end()) return it->second;
    if (_links.size() >= kMaxEntries || _linkBytes + uri.size() > kMaxLinkBytes) return 0;
    _links.emplace_back(uri);
    _linkBytes += uri.size();
    ++_additions;
    const auto linkId = static_cast<uint32_t>(_links.size() - 1);
    _linkIndex.emplace(std::move(key), linkId);
    return linkId;
}

std::vector<uint16_t> StyleExtras::compact(const std::vector<bool> &used)
{
    std::vector<Entry> oldEntries = std::move(_entries);
    std::vector<std::string> oldLinks = std::move(_links);
    clear();
    _entries.clear();
    _links.clear();
    _entries.push_back(Entry{});
    _links.emplace_back();
    std::vector<uint32_t> linkMap(oldLinks.size(), 0);
    std::vector<uint16_t> remap(oldEntries.size(), 0);
    for (size_t i = 1; i < oldEntries.size(); ++i) {
        if (i >= used.size() || !used[i]) continue;
        Entry e = oldEntries[i];
        if (e.linkId && e.linkId < oldLinks.size()) {
            if (!linkMap[e.linkId]) {
                _links.push_back(std::move(oldLinks[e.linkId]));
                _linkBytes += _links.back().size();
                linkMap[e.linkId] = static_cast<uint32_t>(_links.size() - 1);
            }
            e.linkId = linkMap[e.linkId];
        }
        _entries.push_back(e);
        remap[i] = static_cast<uint16_t>(_entries.size() - 1);
        _entryIndex.emplace((static_cast<uint64_t>(e.lineColour) << 32) | e.linkId, remap[i]);
    }
    // Links are found again by URI only through new OSC 8 sequences, which intern afresh.
    return remap;
}

void StyleExtras::clear()
{
    _entries.resize(1);
    _entryIndex.clear();
    _links.resize(1);
    _linkIndex.clear();
    _linkBytes = 0;
}

size_t StyleExtras::memoryBytes() const
{
    return _entries.capacity() * sizeof(Entry) + _entryIndex.size() * 32 + _linkBytes * 2 +
        _links.capacity() * sizeof(std::string);
}

} // namespace zelvik::term
