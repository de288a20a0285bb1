#include "zelvik/terminal/StyleExtras.h"

namespace zelvik::term {

uint16_t StyleExtras::intern(uint32_t lineColour, uint32_t linkId)
{
    if (lineColour == 0 && linkId == 0)
        return 0;
    const uint64_t key = (static_cast<uint64_t>(lineColour) << 32) | linkId;
    if (auto it = _entryIndex.find(key); it != _entryIndex.end())
        return it->second;
    if (_entries.size() >= kMaxEntries)
        return 0;
    _entries.push_back(Entry{lineColour, linkId});
    const auto index = static_cast<uint16_t>(_entries.size() - 1);
    _entryIndex.emplace(key, index);
    return index;
}

uint32_t StyleExtras::internLink(std::string_view id, std::string_view uri)
{
    if (uri.empty() || uri.size() > kMaxUriBytes)
        return 0;
    std::string key;
    key.reserve(id.size() + uri.size() + 1);
    key.append(id).push_back('\n');
    key.append(uri);
    // Links without an id are separate hyperlinks each time (OSC 8 convention); they may
    // still share an entry when the same URI follows directly.
    if (auto it = _linkIndex.find(key); it != _linkIndex.end())
        return it->second;
    if (_links.size() >= kMaxEntries || _linkBytes + uri.size() > kMaxLinkBytes)
        return 0;
    _links.emplace_back(uri);
    _linkBytes += uri.size();
    const auto linkId = static_cast<uint32_t>(_links.size() - 1);
    _linkIndex.emplace(std::move(key), linkId);
    return linkId;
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
    return _entries.capacity() * sizeof(Entry) + _entryIndex.size() * 32 + _linkBytes * 2
        + _links.capacity() * sizeof(std::string);
}

} // namespace zelvik::term
