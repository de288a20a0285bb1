#include "zelvik/imports/CsvImport.h"

#include "zelvik/imports/ImportText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <set>

namespace zelvik::imports {

namespace {

struct Record {
    std::vector<std::string> fields;
    size_t line = 0; // where the record starts
};

std::string trimmed(std::string_view text)
{
    size_t start = 0, end = text.size();
    while (start < end && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
    while (end > start && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return std::string(text.substr(start, end - start));
}

std::string lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

// The separator of the header row: the most frequent of ",", ";" and tab outside quotes.
char separatorOf(std::string_view text)
{
    std::array<size_t, 3> counts{};
    const std::array<char, 3> candidates{',', ';', '\t'};
    bool quoted = false;
    for (const char c : text) {
        if (c == '"') quoted = !quoted;
        else if (!quoted && (c == '\n' || c == '\r')) break;
        else if (!quoted)
            for (size_t i = 0; i < candidates.size(); ++i)
                if (c == candidates[i]) ++counts[i];
    }
    const size_t best = size_t(std::max_element(counts.begin(), counts.end()) - counts.begin());
    return counts[best] == 0 ? ',' : candidates[best];
}

std::vector<Record> recordsOf(std::string_view text, char separator)
{
    std::vector<Record> records;
    Record record;
    std::string field;
    size_t line = 1;
    record.line = 1;
    bool quoted = false, fieldStarted = false, any = false;
    size_t quoteLine = 0;
    auto endField = [&] {
        record.fields.push_back(std::move(field));
        field.clear();
        fieldStarted = false;
    };
    auto endRecord = [&] {
        endField();
        records.push_back(std::move(record));
        record = Record{};
        record.line = line;
        any = false;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == '\n') ++line;
                field += c;
            }
            continue;
        }
        if (c == '"' && !fieldStarted) {
            quoted = true;
            fieldStarted = true;
            any = true;
            quoteLine = line;
        } else if (c == separator) {
            endField();
            any = true;
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            ++line;
            endRecord();
        } else {
            // A quote inside an unquoted field, or text after a closing quote, is kept as written.
            field += c;
            fieldStarted = true;
            any = true;
        }
    }
    if (quoted) throw ImportError("line " + std::to_string(quoteLine) + ": a quoted field is never closed");
    if (any || !field.empty()) endRecord();
    return records;
}

std::vector<std::string> splitList(std::string_view text, std::string_view separators)
{
    std::vector<std::string> out;
    std::set<std::string> seen;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find_first_of(separators, start), text.size());
        std::string part = shownText(trimmed(text.substr(start, end - start)));
        if (!part.empty() && seen.insert(part).second) out.push_back(std::move(part));
        start = end + 1;
    }
    return out;
}

bool blankRecord(const Record &r)
{
    return std::all_of(r.fields.begin(), r.fields.end(), [](const std::string &f) { return trimmed(f).empty(); });
}

} // namespace

wire::ImportResult importCsv(std::string_view text)
{
    if (text.size() > kMostCsvBytes) throw ImportError("the CSV file is larger than 4 MiB (4,194,304 bytes)");
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.remove_prefix(3);
    // Excel reads and writes a first line "sep=;" that names the separator.
    std::optional<char> named;
    if (text.size() >= 5 && lower(text.substr(0, 4)) == "sep=" &&
        (text.size() == 5 || text[5] == '\r' || text[5] == '\n')) {
        named = text[4];
        text.remove_prefix(text.size() > 6 && text[5] == '\r' && text[6] == '\n' ? 7
                                                                                 : std::min<size_t>(6, text.size()));
    }
    const std::vector<Record> records = recordsOf(text, named.value_or(separatorOf(text)));

    size_t headerAt = 0;
    while (headerAt < records.size() && blankRecord(records[headerAt])) ++headerAt;
    if (headerAt == records.size()) throw ImportError("the CSV file is empty");
    enum Column { hostname, label, groups, tags, port, username, password, columnCount };
    static constexpr std::array<std::string_view, columnCount> names{"hostname/ip", "label",    "groups",  "tags",
                                                                     "port",        "username", "password"};
    std::array<std::optional<size_t>, columnCount> at{};
    const Record &header = records[headerAt];
    for (size_t i = 0; i < header.fields.size(); ++i) {
        const std::string name = lower(trimmed(header.fields[i]));
        for (size_t c = 0; c < columnCount; ++c)
            if (name == names[c] && !at[c]) at[c] = i;
    }
    if (!at[hostname]) throw ImportError("the CSV file has no Hostname/IP column in its first row");

    wire::ImportResult result;
    for (size_t r = headerAt + 1; r < records.size(); ++r) {
        const Record &record = records[r];
        if (blankRecord(record)) continue;
        auto cell = [&](Column c) {
            return at[c] && *at[c] < record.fields.size() ? trimmed(record.fields[*at[c]]) : std::string();
        };
        const std::string where = "line " + std::to_string(record.line) + ": ";
        const std::string address = cell(hostname);
        if (address.empty()) {
            result.notes.push_back(where + "no Hostname/IP; skipped");
            continue;
        }
        if (std::any_of(address.begin(), address.end(),
                        [](unsigned char c) { return std::isspace(c) || c < 0x20 || c == 0x7F; })) {
            result.notes.push_back(shownText(where + "\"" + address + "\" is not a host name or address; skipped"));
            continue;
        }
        wire::ImportedHost host;
        host.address = shownText(address);
        host.label = shownText(cell(label));
        host.protocol = "ssh";
        if (const std::string p = cell(port); !p.empty()) {
            host.port = portNumber(p);
            if (!host.port) {
                result.notes.push_back(
                    shownText(where + "port \"" + p + "\" is not a number from 1 to 65535; skipped"));
                continue;
            }
        }
        host.groupPath = splitList(cell(groups), "/");
        host.tags = splitList(cell(tags), ",;");
        if (std::string user = cell(username); !user.empty()) host.username = shownText(user);
        // A password is taken as written: blanks at its ends may belong to it.
        if (at[password] && *at[password] < record.fields.size() && !record.fields[*at[password]].empty())
            host.password = record.fields[*at[password]];
        result.hosts.push_back(std::move(host));
    }
    return result;
}

} // namespace zelvik::imports
