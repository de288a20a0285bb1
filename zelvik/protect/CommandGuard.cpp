#include "zelvik/protect/CommandGuard.h"

#include "zelvik/protect/GuardRules.h"
#include "zelvik/protect/ShellLine.h"

#include <algorithm>
#include <cctype>

namespace zelvik::protect {

namespace {

using rules::Args;
using rules::Findings;

bool isAssignment(const ShellWord &w)
{
    const std::string &t = w.text;
    const size_t eq = t.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    if (std::isdigit(static_cast<unsigned char>(t[0]))) return false;
    return std::all_of(t.begin(), t.begin() + eq,
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

bool isShell(std::string_view name)
{
    for (std::string_view s : {"sh", "bash", "zsh", "dash", "ksh", "mksh", "ash", "fish", "rbash"})
        if (name == s) return true;
    return false;
}

bool isInterpreter(std::string_view name)
{
    if (isShell(name)) return true;
    for (std::string_view s : {"python", "python2", "python3", "perl", "ruby", "node", "php"})
        if (name == s) return true;
    return false;
}

bool isDownloader(std::string_view name)
{
    for (std::string_view s : {"curl", "wget", "fetch", "aria2c", "http", "https", "xh", "lwp-request", "GET"})
        if (name == s) return true;
    return false;
}

bool mentionsDownload(std::string_view text, int depth = 0)
{
    const ShellLine line = ShellLine::parse(text);
    for (const ShellCommand &c : line.commands)
        for (const ShellWord &w : c.words)
            if (isDownloader(commandName(w.text))) return true;
    if (depth < CommandGuard::kMaxDepth)
        for (const std::string &inner : line.substitutions)
            if (mentionsDownload(inner, depth + 1)) return true;
    return false;
}

bool isDecoder(std::string_view name, const std::vector<ShellWord> &words, size_t from)
{
    auto hasWord = [&](std::initializer_list<std::string_view> options) {
        for (size_t i = from; i < words.size(); ++i)
            for (std::string_view o : options)
                if (words[i].text == o) return true;
        return false;
    };
    if (name == "base64" || name == "base32" || name == "basenc") return hasWord({"-d", "--decode", "-D"});
    if (name == "xxd") return hasWord({"-r", "-p", "-rp", "-r -p"});
    if (name == "openssl") return hasWord({"base64", "enc"}) && hasWord({"-d"});
    if (name == "gunzip" || name == "zcat" || name == "uudecode") return true;
    return false;
}

class Checker final {
public:
    explicit Checker(const GuardContext &context) : _context(context) { }

    void line(std::string_view text, int depth)
    {
        if (depth > CommandGuard::kMaxDepth) {
            _findings.add("guard.too-nested");
            return;
        }
        forkBomb(text);
        rules::judgeStatements(text, _findings);
        const ShellLine parsed = ShellLine::parse(text);
        for (const std::string &inner : parsed.substitutions) line(inner, depth + 1);
        size_t pipelineStart = 0;
        for (size_t i = 0; i < parsed.commands.size(); ++i) {
            const ShellCommand &command = parsed.commands[i];
            if (!command.pipedIn()) pipelineStart = i;
            judge(parsed, pipelineStart, i, depth);
            for (const ShellRedirect &r : command.redirects) redirect(r);
        }
    }

    Findings &findings() { return _findings; }

private:
    // The words a wrapper hands on ("sudo -u web rm …" is "rm …"); inner lines of "sh -c",
    // "su -c", "eval", "ssh host cmd" and "env -S" are read as lines of their own.
    void judge(const ShellLine &parsed, size_t pipelineStart, size_t index, int depth)
    {
        const ShellCommand &command = parsed.commands[index];
        const std::vector<ShellWord> &w = command.words;
        size_t i = 0;
        // Options of a wrapper; those in `withValue` (short letters) and the long options that
        // take a value consume the next word.
        auto skipOptions = [&](std::string_view withValue) {
            while (i < w.size() && w[i].text.size() > 1 && w[i].text[0] == '-') {
                const std::string &o = w[i].text;
                ++i;
                if (o == "--") break;
                const bool shortWithValue = o[1] != '-' && o.size() == 2 &&
                    withValue.find(o[1]) != std::string_view::npos;
                const bool longWithValue = o[1] == '-' && o.find('=') == std::string::npos &&
                    (o == "--user" || o == "--group" || o == "--signal" || o == "--kill-after" || o == "--adjustment" ||
                     o == "--class" || o == "--classdata" || o == "--prompt" || o == "--host");
                if (shortWithValue || longWithValue) ++i;
            }
        };
        auto rest = [&](size_t from) {
            std::string text;
            for (size_t k = from; k < w.size(); ++k) {
                if (k > from) text.push_back(' ');
                text += w[k].text;
            }
            return text;
        };
        for (int guard = 0; guard < 16; ++guard) {
            while (i < w.size() && isAssignment(w[i])) {
                assignment(w[i].text);
                ++i;
            }
            if (i >= w.size()) return;
            const std::string name(commandName(w[i].text));
            if (name == "{" || name == "}" || name == "!" || name == "then" || name == "do" || name == "else" ||
                name == "elif" || name == "if" || name == "while" || name == "until" || name == "time" ||
                name == "nohup" || name == "builtin" || name == "setsid" || name == "unbuffer" ||
                name == "caffeinate" || name == "noglob" || name == "command" || name == "exec") {
                ++i;
                skipOptions(name == "exec" ? "a" : "");
            } else if (name == "sudo" || name == "doas" || name == "run0" || name == "pkexec") {
                ++i;
                skipOptions("ugpCrtUDRTh");
            } else if (name == "env") {
                ++i;
                while (i < w.size() && w[i].text.size() > 1 && w[i].text[0] == '-') {
                    const std::string o = w[i].text;
                    ++i;
                    if (o == "--") break;
                    if (o == "-S" || o == "--split-string") {
                        if (i < w.size()) line(rest(i), depth + 1);
                        return;
                    }
                    if (o.rfind("--split-string=", 0) == 0) {
                        line(o.substr(15) + " " + rest(i), depth + 1);
                        return;
                    }
                    if (o == "-u" || o == "-C" || o == "--unset" || o == "--chdir") ++i;
                }
            } else if (name == "nice" || name == "ionice" || name == "chrt" || name == "stdbuf") {
                ++i;
                skipOptions("nciteop");
                if (name == "chrt" && i < w.size()) ++i; // priority
            } else if (name == "timeout") {
                ++i;
                skipOptions("sk");
                ++i; // duration
            } else if (name == "taskset" || name == "chroot" || name == "flock") {
                ++i;
                skipOptions("c");
                ++i; // mask, new root or lock file
            } else if (name == "xargs") {
                ++i;
                skipOptions("IinPdaLsEe");
            } else if (name == "watch") {
                ++i;
                skipOptions("nd");
                line(rest(i), depth + 1);
                return;
            } else if (name == "eval") {
                line(rest(i + 1), depth + 1);
                return;
            } else if (name == "su" || name == "runuser") {
                for (size_t k = i + 1; k < w.size(); ++k) {
                    if ((w[k].text == "-c" || w[k].text == "--command") && k + 1 < w.size()) {
                        line(w[k + 1].text, depth + 1);
                        return;
                    }
                    if (w[k].text.rfind("--command=", 0) == 0) {
                        line(w[k].text.substr(10), depth + 1);
                        return;
                    }
                }
                if (name == "runuser") {
                    ++i;
                    skipOptions("ug");
                } else {
                    return;
                }
            } else if (name == "ssh") {
                ++i;
                skipOptions("BbcDEeFIiJLlmOopQRSWw");
                if (i + 1 < w.size()) line(rest(i + 1), depth + 1);
                return;
            } else if (isShell(name)) {
                shell(parsed, pipelineStart, index, i, depth);
                return;
            } else {
                break;
            }
        }
        if (i >= w.size()) return;
        const std::string name(commandName(w[i].text));
        if (isInterpreter(name)) {
            shell(parsed, pipelineStart, index, i, depth);
            return;
        }
        std::vector<std::string> args;
        for (size_t k = i + 1; k < w.size(); ++k) args.push_back(w[k].text);
        if (name == "find") findExec(Args(args), depth);
        if ((name == "source" || name == ".") && !args.empty() && args[0].rfind("<(", 0) == 0 &&
            mentionsDownload(args[0].substr(2)))
            _findings.add("guard.download-run-by-shell");
        rules::judgeCommand(name, Args(std::move(args)), _context, _findings);
    }

    // A shell or script interpreter: "-c STRING" is a line of its own; with no script it runs
    // what its input brings, which matters when a download or a decoder feeds it.
    void shell(const ShellLine &parsed, size_t pipelineStart, size_t index, size_t at, int depth)
    {
        const std::vector<ShellWord> &w = parsed.commands[index].words;
        const std::string_view name = commandName(w[at].text);
        bool readsInput = true;
        for (size_t k = at + 1; k < w.size(); ++k) {
            const std::string &t = w[k].text;
            if (t == "--") {
                readsInput = k + 1 >= w.size();
                break;
            }
            if (t.size() > 1 && t[0] == '-' && t[1] != '-' && t.find('c') != std::string::npos && name != "python" &&
                name != "python3" && name != "perl" && name != "ruby" && name != "node" && name != "php") {
                if (k + 1 < w.size()) {
                    if (mentionsDownload(w[k + 1].text)) _findings.add("guard.download-run-by-shell");
                    if (isShell(name)) line(w[k + 1].text, depth + 1);
                }
                return;
            }
            if (t == "-c" || t == "-e" || t == "-E" || t == "-r") { // python -c, perl -e, php -r
                if (k + 1 < w.size() && mentionsDownload(w[k + 1].text)) _findings.add("guard.download-run-by-shell");
                return;
            }
            if (t == "-s" || t == "-" || t == "/dev/stdin") break;
            if (t.rfind("<(", 0) == 0) {
                if (mentionsDownload(t.substr(2))) _findings.add("guard.download-run-by-shell");
                return;
            }
            if (t.empty() || t[0] != '-') {
                readsInput = false;
                break;
            }
        }
        for (const ShellRedirect &r : parsed.commands[index].redirects)
            if ((r.op == "<" || r.op == "<<<") && r.target.text.rfind("<(", 0) != 0) readsInput = false;
        if (!readsInput || !parsed.commands[index].pipedIn()) return;
        for (size_t k = pipelineStart; k < index; ++k) {
            const std::vector<ShellWord> &before = parsed.commands[k].words;
            for (size_t j = 0; j < before.size(); ++j) {
                const std::string_view n = commandName(before[j].text);
                if (isDownloader(n)) {
                    _findings.add("guard.pipe-to-shell");
                    return;
                }
                if (isDecoder(n, before, j + 1)) {
                    _findings.add("guard.encoded-to-shell");
                    return;
                }
            }
        }
    }

    // find … -exec CMD {} ; runs CMD once per file found.
    void findExec(const Args &args, int depth)
    {
        const std::vector<std::string> &w = args.words();
        for (size_t k = 0; k < w.size(); ++k) {
            if (w[k] != "-exec" && w[k] != "-execdir" && w[k] != "-ok" && w[k] != "-okdir") continue;
            std::string inner;
            for (++k; k < w.size() && w[k] != ";" && w[k] != "+"; ++k) {
                if (!inner.empty()) inner.push_back(' ');
                inner += w[k];
            }
            line(inner, depth + 1);
        }
    }

    void assignment(const std::string &text)
    {
        const std::string name = text.substr(0, text.find('='));
        const std::string value = text.substr(text.find('=') + 1);
        if ((name == "HISTFILE" && value == "/dev/null") || (name == "HISTSIZE" && value == "0"))
            _findings.add("guard.history-clear");
    }

    void redirect(const ShellRedirect &r)
    {
        if (!r.writes() && r.op != ">&") return;
        const std::string &target = r.target.text;
        if (r.op == ">&" && (target.empty() || target == "-" || std::isdigit(static_cast<unsigned char>(target[0]))))
            return;
        const std::string_view code = rules::writeCode(target, r.truncates() || r.op == ">&");
        if (!code.empty()) _findings.add(code);
    }

    // ":(){ :|:& };:" and its spelled-out forms: a function whose body pipes itself into itself.
    void forkBomb(std::string_view text)
    {
        std::string packed;
        for (char c : text)
            if (!std::isspace(static_cast<unsigned char>(c))) packed.push_back(c);
        for (size_t at = packed.find("(){"); at != std::string::npos; at = packed.find("(){", at + 3)) {
            size_t start = at;
            while (start > 0 && packed[start - 1] != ';' && packed[start - 1] != '&' && packed[start - 1] != '|' &&
                   packed[start - 1] != '(' && packed[start - 1] != '{' && packed[start - 1] != '}')
                --start;
            std::string name = packed.substr(start, at - start);
            if (name.rfind("function", 0) == 0 && name.size() > 8) name = name.substr(8);
            if (name.empty()) continue;
            const size_t end = packed.find('}', at);
            const std::string body = packed.substr(at + 3, end == std::string::npos ? std::string::npos : end - at - 3);
            if (body.find(name + "|" + name) != std::string::npos) {
                _findings.add("guard.fork-bomb");
                return;
            }
        }
    }

    GuardContext _context;
    Findings _findings;
};

} // namespace

std::vector<wire::Warning> CommandGuard::checkAll(std::string_view line, const GuardContext &context)
{
    if (line.size() > kMaxChecked) return {warning("guard.too-long")};
    Checker checker(context);
    checker.line(line, 0);
    Findings &f = checker.findings();
    // Changing the server's configuration and restarting it in one line is one finding.
    if (f.has("guard.sshd-config-change") && f.has("guard.sshd-restart")) {
        f.replace("guard.sshd-config-change", "guard.sshd-config-restart");
        f.replace("guard.sshd-restart", "guard.sshd-config-restart");
    }
    std::vector<wire::Warning> out;
    for (const auto &item : f.items()) {
        const auto &code = item.first;
        const auto &count = item.second;
        const bool seen = std::any_of(out.begin(), out.end(), [&](const wire::Warning &w) { return w.ruleId == code; });
        if (!seen) out.push_back(warning(code, count));
    }
    return out;
}

std::optional<wire::Warning> CommandGuard::check(std::string_view line, const GuardContext &context)
{
    std::vector<wire::Warning> all = checkAll(line, context);
    if (all.empty()) return std::nullopt;
    return std::move(all.front());
}

} // namespace zelvik::protect
