#include "zelvik/imports/SshConfig.h"

#include "zelvik/imports/ImportText.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <glob.h>
#include <map>
#include <optional>
#include <pwd.h>
#include <set>
#include <unistd.h>

namespace zelvik::imports {

namespace {

// Larger than any real configuration; a bound so that a wrong path cannot fill memory.
constexpr std::uintmax_t kMostBytes = 4u << 20;
// ssh(1) refuses deeper nesting too; it also ends an Include loop.
constexpr int kMostIncludeDepth = 16;
// Files that include each other by globs can multiply the reads without a loop; no real
// configuration reads anywhere near this many.
constexpr int kMostIncludedFiles = 4096;

std::string configLower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

} // namespace

struct SshConfig::Notes {
    std::vector<std::string> list;
    std::set<std::string> seen;
    // One note per line: a line that every host resolves (Host *) is told once.
    void add(const std::string &where, std::string_view reason)
    {
        if (!seen.insert(where).second) return;
        list.push_back(shownText(where + ": " + std::string(reason)));
    }
};

struct SshConfig::Node {
    enum class Kind { option, host, match, include };
    Kind kind = Kind::option;
    std::string keyword; // lower case
    std::vector<std::string> args;
    std::string where;      // "file:line"
    bool skipBlock = false; // a Match block this reader does not enter
    size_t blockEnd = 0;    // of a Host or Match line: where the next such line is in its file
    std::vector<std::shared_ptr<const std::vector<Node>>> included;
};

namespace {

using Node = SshConfig::Node;
using Nodes = std::vector<Node>;

// Splits a line into its keyword and arguments: blanks separate, an optional "=" follows the
// keyword, double or single quotes group, and an unquoted word starting with "#" begins a comment.
bool splitLine(std::string_view line, std::string &keyword, std::vector<std::string> &args)
{
    size_t i = 0;
    while (i < line.size() && isBlank(line[i])) ++i;
    if (i == line.size() || line[i] == '#') return true;
    const size_t start = i;
    while (i < line.size() && !isBlank(line[i]) && line[i] != '=') ++i;
    keyword = configLower(line.substr(start, i - start));
    while (i < line.size() && isBlank(line[i])) ++i;
    if (i < line.size() && line[i] == '=') ++i;
    while (true) {
        while (i < line.size() && isBlank(line[i])) ++i;
        if (i == line.size() || line[i] == '#') break;
        std::string word;
        while (i < line.size() && !isBlank(line[i])) {
            const char c = line[i];
            if (c == '"' || c == '\'') {
                const size_t close = line.find(c, i + 1);
                if (close == std::string_view::npos) return false;
                word.append(line.substr(i + 1, close - i - 1));
                i = close + 1;
            } else {
                word.push_back(c);
                ++i;
            }
        }
        args.push_back(std::move(word));
    }
    return true;
}

// ssh_config(5) PATTERNS: "*" any run of characters, "?" exactly one.
bool globMatch(std::string_view pattern, std::string_view text)
{
    size_t p = 0, t = 0, starP = std::string_view::npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starT = t;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// A list of patterns: matches when one pattern matches and no negated ("!") pattern does.
bool listMatches(const std::vector<std::string> &patterns, std::string_view text, bool foldCase)
{
    const std::string folded = foldCase ? configLower(text) : std::string();
    const std::string_view subject = foldCase ? std::string_view(folded) : text;
    bool matched = false;
    for (const std::string &raw : patterns) {
        const bool negated = !raw.empty() && raw[0] == '!';
        std::string_view pattern = raw;
        if (negated) pattern.remove_prefix(1);
        const std::string foldedPattern = foldCase ? configLower(pattern) : std::string();
        if (foldCase) pattern = foldedPattern;
        if (!globMatch(pattern, subject)) continue;
        if (negated) return false;
        matched = true;
    }
    return matched;
}

std::vector<std::string> commaList(std::string_view text)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const size_t end = comma == std::string_view::npos ? text.size() : comma;
        if (end > start) out.emplace_back(text.substr(start, end - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return out;
}

struct Reader {
    const ConfigContext &context;
    SshConfig::Notes &notes;
    int filesRead = 0;

    std::shared_ptr<const Nodes> parseText(std::string_view text, const std::string &name, int depth)
    {
        auto nodes = std::make_shared<Nodes>();
        // Editors on Windows may start the file with a byte-order mark; it is no part of a keyword.
        if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.remove_prefix(3);
        size_t lineNumber = 0;
        size_t start = 0;
        while (start < text.size()) {
            const size_t newline = text.find('\n', start);
            const std::string_view line = text.substr(
                start, (newline == std::string_view::npos ? text.size() : newline) - start);
            start = newline == std::string_view::npos ? text.size() : newline + 1;
            ++lineNumber;
            Node node;
            node.where = name + ":" + std::to_string(lineNumber);
            if (!splitLine(line, node.keyword, node.args)) {
                notes.add(node.where, "a quote is not closed; the line is skipped");
                continue;
            }
            if (node.keyword.empty()) continue;
            classify(node, depth);
            nodes->push_back(std::move(node));
        }
        size_t next = nodes->size();
        for (size_t i = nodes->size(); i-- > 0;) {
            Node &node = (*nodes)[i];
            if (node.kind != Node::Kind::host && node.kind != Node::Kind::match) continue;
            node.blockEnd = next;
            next = i;
        }
        return nodes;
    }

    void classify(Node &node, int depth)
    {
        const std::string &k = node.keyword;
        if (k == "host") {
            node.kind = Node::Kind::host;
            if (node.args.empty()) notes.add(node.where, "Host without a name; the block applies to no host");
        } else if (k == "match") {
            node.kind = Node::Kind::match;
            checkMatch(node);
        } else if (k == "include") {
            node.kind = Node::Kind::include;
            for (const std::string &pattern : node.args) include(node, pattern, depth);
        } else if (k == "proxycommand") {
            if (!node.args.empty() && configLower(node.args[0]) != "none")
                notes.add(node.where, "ProxyCommand is never run; the host is imported without it");
        } else if (k == "localcommand") {
            notes.add(node.where, "LocalCommand is never run; skipped");
        } else if (k == "knownhostscommand") {
            notes.add(node.where, "KnownHostsCommand is never run; skipped");
        }
    }

    // Which Match blocks are entered: all, host, originalhost, user, localuser and tagged are
    // judged; a block with exec (never run), localnetwork, canonical or final is skipped, since
    // whether it applies depends on running a command, the network or a second pass.
    void checkMatch(Node &node)
    {
        const auto &a = node.args;
        if (a.empty()) {
            node.skipBlock = true;
            notes.add(node.where, "Match without criteria; the block is skipped");
            return;
        }
        for (size_t i = 0; i < a.size(); ++i) {
            std::string name = configLower(a[i]);
            if (!name.empty() && name[0] == '!') name.erase(0, 1);
            if (name == "all") continue;
            if (name == "canonical" || name == "final") {
                node.skipBlock = true;
                notes.add(node.where, "Match " + name + " is not imported; the block is skipped");
                continue;
            }
            const bool known = name == "exec" || name == "localnetwork" || name == "host" || name == "originalhost" ||
                name == "user" || name == "localuser" || name == "tagged";
            if (!known) {
                node.skipBlock = true;
                notes.add(node.where, "Match " + a[i] + " is not understood; the block is skipped");
                return;
            }
            if (i + 1 >= a.size()) {
                node.skipBlock = true;
                notes.add(node.where, "Match " + name + " without a value; the block is skipped");
                return;
            }
            ++i;
            if (name == "exec") {
                node.skipBlock = true;
                notes.add(node.where, "Match exec is never run; the block is skipped");
            } else if (name == "localnetwork") {
                node.skipBlock = true;
                notes.add(node.where, "Match localnetwork depends on the network; the block is skipped");
            }
        }
    }

    void include(Node &node, const std::string &pattern, int depth)
    {
        std::string path = pattern;
        if (path.empty()) return;
        if (path == "~" || path.rfind("~/", 0) == 0) path = context.home + path.substr(1);
        // ssh_config(5): a relative Include of a user configuration is found in ~/.ssh.
        if (path[0] != '/') path = (std::filesystem::path(context.home) / ".ssh" / path).string();
        glob_t found{};
        const int rc = ::glob(path.c_str(), GLOB_NOSORT | GLOB_NOESCAPE, nullptr, &found);
        std::vector<std::string> files;
        if (rc == 0)
            for (size_t i = 0; i < found.gl_pathc; ++i) files.emplace_back(found.gl_pathv[i]);
        globfree(&found);
        if (rc != 0 && rc != GLOB_NOMATCH)
            throw ImportError(node.where + ": Include " + pattern + " could not be read");
        std::sort(files.begin(), files.end());
        for (const std::string &file : files) {
            if (depth + 1 > kMostIncludeDepth)
                throw ImportError(node.where + ": Include nests more than 16 files deep (an Include loop?)");
            std::error_code ec;
            if (std::filesystem::is_directory(file, ec)) continue;
            if (++filesRead > kMostIncludedFiles)
                throw ImportError(node.where + ": Include reads more than 4096 files");
            const std::string text = readBoundedFile(file, kMostBytes, "an SSH configuration");
            node.included.push_back(parseText(text, std::filesystem::path(file).filename().string(), depth + 1));
        }
    }
};

// What one host gathers while the configuration is walked: the first value of each option, and
// every value of the options that add up.
struct Gathered {
    std::map<std::string, const Node *> first;
    std::vector<const Node *> identityFiles, localForwards, remoteForwards, dynamicForwards;

    void take(const Node &node)
    {
        const std::string &k = node.keyword;
        if (node.args.empty()) return;
        if (k == "identityfile") identityFiles.push_back(&node);
        else if (k == "localforward") localForwards.push_back(&node);
        else if (k == "remoteforward") remoteForwards.push_back(&node);
        else if (k == "dynamicforward") dynamicForwards.push_back(&node);
        // ProxyJump and ProxyCommand exclude each other: whichever comes first holds.
        else if (k == "proxyjump" || k == "proxycommand") first.emplace("proxy", &node);
        else first.emplace(k, &node);
    }
    const Node *value(const std::string &keyword) const
    {
        const auto it = first.find(keyword);
        return it == first.end() ? nullptr : it->second;
    }
    std::optional<std::string> text(const std::string &keyword) const
    {
        const Node *node = value(keyword);
        return node ? std::optional<std::string>(node->args[0]) : std::nullopt;
    }
};

bool yes(const std::optional<std::string> &value)
{
    if (!value) return false;
    const std::string v = configLower(*value);
    return v == "yes" || v == "true";
}

// A host and port of ssh_config: "host/port" is ssh's other way to write "host:port", kept for an
// IPv6 address ("2001:db8::1/8080").
std::optional<wire::HostPort> sshHostPort(std::string_view spec)
{
    const size_t slash = spec.rfind('/');
    if (slash == std::string_view::npos) return importedHostPort(spec);
    std::string host(spec.substr(0, slash));
    if (host.find(':') != std::string::npos && !host.starts_with('[')) host = "[" + host + "]";
    return importedHostPort(host + ":" + std::string(spec.substr(slash + 1)));
}

struct Walk {
    const std::string &alias;
    const ConfigContext &context;
    Gathered gathered;

    // ssh matches Host lines against the name as given, and Match host against the HostName
    // found so far (its %h being that name).
    std::string currentHost() const
    {
        if (const auto hostName = gathered.text("hostname")) return hostNameOf(*hostName, alias);
        return alias;
    }
    std::string currentUser() const { return gathered.text("user").value_or(context.localUser); }

    static std::string hostNameOf(const std::string &value, const std::string &alias)
    {
        std::string out;
        for (size_t i = 0; i < value.size(); ++i) {
            if (value[i] == '%' && i + 1 < value.size() && (value[i + 1] == 'h' || value[i + 1] == '%')) {
                out += value[i + 1] == 'h' ? alias : "%";
                ++i;
            } else {
                out += value[i];
            }
        }
        return out;
    }

    bool matchApplies(const Node &node) const
    {
        if (node.skipBlock) return false;
        const auto &a = node.args;
        for (size_t i = 0; i < a.size(); ++i) {
            std::string name = configLower(a[i]);
            const bool negated = !name.empty() && name[0] == '!';
            if (negated) name.erase(0, 1);
            bool result = true;
            if (name != "all") {
                const std::vector<std::string> patterns = commaList(a[++i]);
                if (name == "host") result = listMatches(patterns, currentHost(), true);
                else if (name == "originalhost") result = listMatches(patterns, alias, true);
                else if (name == "user") result = listMatches(patterns, currentUser(), false);
                else if (name == "localuser") result = listMatches(patterns, context.localUser, false);
                else if (name == "tagged") result = listMatches(patterns, gathered.text("tag").value_or(""), false);
            }
            if (result == negated) return false;
        }
        return true;
    }

    // Nothing of a file included where its Include does not apply can apply; a block whose
    // Host or Match line does not apply is passed over whole.
    void walk(const Nodes &nodes, bool outerActive)
    {
        if (!outerActive) return;
        bool active = true;
        for (size_t i = 0; i < nodes.size(); ++i) {
            const Node &node = nodes[i];
            switch (node.kind) {
            case Node::Kind::host:
                // ssh compares Host patterns with the name exactly as given, case included.
                active = listMatches(node.args, alias, false);
                if (!active) i = node.blockEnd - 1;
                break;
            case Node::Kind::match:
                active = matchApplies(node);
                if (!active) i = node.blockEnd - 1;
                break;
            case Node::Kind::include:
                for (const auto &file : node.included) walk(*file, active);
                break;
            case Node::Kind::option:
                if (active) gathered.take(node);
                break;
            }
        }
    }
};

} // namespace

ConfigContext ConfigContext::ofThisProcess()
{
    ConfigContext c;
    c.home = homeFolder();
    const uid_t uid = getuid();
    c.uid = std::to_string(uid);
    if (const passwd *pw = getpwuid(uid); pw && pw->pw_name) c.localUser = pw->pw_name;
    else if (const char *user = std::getenv("USER")) c.localUser = user;
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) == 0) c.localHost = name;
    return c;
}

SshConfig SshConfig::read(const std::filesystem::path &file, const ConfigContext &context)
{
    const std::string text = readBoundedFile(file, kMostBytes, "an SSH configuration");
    return parse(text, file.filename().string(), context);
}

SshConfig SshConfig::parse(std::string_view text, std::string name, const ConfigContext &context)
{
    SshConfig config;
    config._context = context;
    config._notes = std::make_shared<Notes>();
    Reader reader{config._context, *config._notes};
    config._nodes = reader.parseText(text, name, 0);
    return config;
}

namespace {

void collectAliases(const Nodes &nodes, std::vector<std::string> &out, std::set<std::string> &seen)
{
    for (const Node &node : nodes) {
        if (node.kind == Node::Kind::include)
            for (const auto &file : node.included) collectAliases(*file, out, seen);
        if (node.kind != Node::Kind::host) continue;
        for (const std::string &name : node.args) {
            if (name.empty() || name[0] == '!' || name.find_first_of("*?") != std::string::npos) continue;
            if (seen.insert(name).second) out.push_back(name);
        }
    }
}

} // namespace

const std::vector<std::string> &SshConfig::notes() const { return _notes->list; }

std::vector<std::string> SshConfig::aliases() const
{
    std::vector<std::string> out;
    std::set<std::string> seen;
    collectAliases(*_nodes, out, seen);
    return out;
}

namespace {

// The % tokens of ssh_config(5) TOKENS that a path may hold, "~" and ${VARIABLE}.
std::string expandPath(const std::string &value, const std::map<char, std::string> &tokens, const std::string &home)
{
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '%' && i + 1 < value.size()) {
            const char t = value[i + 1];
            if (t == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (const auto it = tokens.find(t); it != tokens.end()) {
                out += it->second;
                ++i;
                continue;
            }
        } else if (c == '$' && i + 1 < value.size() && value[i + 1] == '{') {
            const size_t close = value.find('}', i + 2);
            if (close != std::string::npos) {
                const char *env = std::getenv(value.substr(i + 2, close - i - 2).c_str());
                out += env ? env : "";
                i = close;
                continue;
            }
        }
        out += c;
    }
    if (out == "~") return home;
    if (out.rfind("~/", 0) == 0) return (std::filesystem::path(home) / out.substr(2)).string();
    return out;
}

bool isLoopbackFree(const std::string &bind) { return bind.empty() || bind == "*"; }

} // namespace

wire::ImportedHost SshConfig::resolve(const std::string &alias)
{
    Walk walk{alias, _context, {}};
    walk.walk(*_nodes, true);
    const Gathered &g = walk.gathered;
    Notes &notes = *_notes;

    wire::ImportedHost host;
    host.label = shownText(alias);
    host.protocol = "ssh";
    host.address = shownText(walk.currentHost());
    if (const auto user = g.text("user")) host.username = shownText(*user);
    if (const Node *port = g.value("port")) {
        if (const auto number = portNumber(port->args[0])) host.port = number;
        else notes.add(port->where, "Port " + port->args[0] + " is not a number from 1 to 65535; skipped");
    }

    const std::map<char, std::string> tokens{
        {'d', _context.home},
        {'u', _context.localUser},
        {'h', walk.currentHost()},
        {'n', alias},
        {'p', std::to_string(host.port.value_or(22))},
        {'r', g.text("user").value_or(_context.localUser)},
        {'l', _context.localHost},
        {'L', _context.localHost.substr(0, _context.localHost.find('.'))},
        {'i', _context.uid},
    };
    for (const Node *file : g.identityFiles) {
        if (configLower(file->args[0]) == "none") continue;
        std::string path = shownText(expandPath(file->args[0], tokens, _context.home));
        // ssh tries a file named twice (by Host * and a host's own block, say) once.
        if (std::find(host.identityFiles.begin(), host.identityFiles.end(), path) == host.identityFiles.end())
            host.identityFiles.push_back(std::move(path));
    }

    if (const Node *proxy = g.value("proxy");
        proxy && proxy->keyword == "proxyjump" && configLower(proxy->args[0]) != "none") {
        std::vector<wire::ImportedJump> jumps;
        for (std::string hop : commaList(proxy->args[0])) {
            if (hop.rfind("ssh://", 0) == 0) hop.erase(0, 6);
            wire::ImportedJump jump;
            if (const size_t at = hop.rfind('@'); at != std::string::npos) {
                jump.username = shownText(hop.substr(0, at));
                hop.erase(0, at + 1);
            }
            const auto hostPort = importedHostPort(hop);
            if (!hostPort || hostPort->host.empty()) {
                jumps.clear();
                notes.add(proxy->where,
                          "ProxyJump " + proxy->args[0] + " is not a list of [user@]host[:port]; skipped");
                break;
            }
            jump.port = hostPort->port;
            jump.host = shownText(hostPort->host);
            jumps.push_back(std::move(jump));
        }
        host.jumps = std::move(jumps);
    }

    // ForwardAgent may also name a socket or a variable; any value but no asks for forwarding.
    if (const auto agent = g.text("forwardagent"))
        host.forwardAgent = configLower(*agent) != "no" && configLower(*agent) != "false";

    if (!yes(g.text("clearallforwardings"))) {
        // Without an address a local forward listens where GatewayPorts says: every interface
        // when it is on. That is kept visible as an address beyond the loopback.
        const bool gatewayPorts = yes(g.text("gatewayports"));
        // ssh keeps one of forwards written alike in several blocks.
        auto addForward = [&](wire::ImportedForward f) {
            for (const auto &had : host.forwards)
                if (had.kind == f.kind && had.bindAddress == f.bindAddress && had.bindPort == f.bindPort &&
                    had.destinationHost == f.destinationHost && had.destinationPort == f.destinationPort)
                    return;
            host.forwards.push_back(std::move(f));
        };
        auto listenSpec = [&](const Node &node, const std::string &spec, bool local, wire::ImportedForward &out) {
            if (!spec.empty() && spec[0] == '/') return false;
            const bool withAddress = spec.find_first_of(":/[") != std::string::npos;
            const auto hostPort = withAddress ? sshHostPort(spec) : std::nullopt;
            const auto number = withAddress ? (hostPort ? hostPort->port : std::nullopt) : portNumber(spec);
            if (!number) return false;
            out.bindPort = *number;
            if (withAddress)
                out.bindAddress = isLoopbackFree(hostPort->host) ? std::string("0.0.0.0") : shownText(hostPort->host);
            else if (local && gatewayPorts) out.bindAddress = "0.0.0.0";
            (void)node;
            return true;
        };
        auto targetSpec = [&](const std::string &spec, wire::ImportedForward &out) {
            if (spec.empty() || spec[0] == '/') return false;
            const auto hostPort = sshHostPort(spec);
            if (!hostPort || !hostPort->port || hostPort->host.empty()) return false;
            out.destinationHost = shownText(hostPort->host);
            out.destinationPort = hostPort->port;
            return true;
        };
        for (const Node *node : g.dynamicForwards) {
            wire::ImportedForward f;
            f.kind = "dynamic";
            if (listenSpec(*node, node->args[0], true, f)) addForward(std::move(f));
            else notes.add(node->where, "DynamicForward " + node->args[0] + " is not [address:]port; skipped");
        }
        for (const Node *node : g.localForwards) {
            wire::ImportedForward f;
            f.kind = "local";
            if (node->args.size() >= 2 && listenSpec(*node, node->args[0], true, f) && targetSpec(node->args[1], f))
                addForward(std::move(f));
            else
                notes.add(node->where,
                          "LocalForward is not [address:]port host:port (socket paths are not imported); "
                          "skipped");
        }
        for (const Node *node : g.remoteForwards) {
            wire::ImportedForward f;
            f.kind = "remote";
            if (node->args.size() >= 2 && listenSpec(*node, node->args[0], false, f) && targetSpec(node->args[1], f))
                addForward(std::move(f));
            else if (node->args.size() == 1)
                notes.add(node->where,
                          "RemoteForward without a destination (a SOCKS proxy on the server) is not "
                          "imported; skipped");
            else
                notes.add(node->where,
                          "RemoteForward is not [address:]port host:port (socket paths are not "
                          "imported); skipped");
        }
    }
    return host;
}

wire::ImportResult SshConfig::importAll()
{
    wire::ImportResult result;
    for (const std::string &alias : aliases()) result.hosts.push_back(resolve(alias));
    result.notes = notes();
    return result;
}

wire::ImportResult importSshConfig(const std::filesystem::path &file, const ConfigContext &context)
{
    return SshConfig::read(file, context).importAll();
}

} // namespace zelvik::imports
