#include "data/diagnostics/CrashScrub.h"

#include <QRegularExpression>

#include <array>
#include <bitset>
#include <functional>
#include <vector>

namespace product {

namespace {

using Re = QRegularExpression;

// Replaces each match of `re` by what `with` makes of it. The text is valid UTF-16 (`validUtf16`):
// PCRE2 would otherwise check the rest of the text again at every match, which took a quarter of
// the time on a long report.
// Matches are looked for from `from` on; the caller knows that none starts before it.
QString replaceEach(const QString &text, const Re &re,
                    const std::function<QString(const QRegularExpressionMatch &)> &with, qsizetype from = 0)
{
    auto matches = re.globalMatch(text, from, Re::NormalMatch, Re::DontCheckSubjectStringMatchOption);
    // Without a match the text is handed back shared, not copied.
    if (!matches.hasNext()) return text;
    QString out;
    out.reserve(text.size());
    qsizetype at = 0;
    while (matches.hasNext()) {
        const QRegularExpressionMatch m = matches.next();
        out += QStringView(text).mid(at, m.capturedStart() - at);
        out += with(m);
        at = m.capturedEnd();
    }
    out += QStringView(text).mid(at);
    return out;
}

// ASCII classes by code, for the passes written by hand.
using AsciiSet = std::array<bool, 128>;

constexpr AsciiSet asciiSet(const char *extra)
{
    AsciiSet is{};
    for (int c = 0; c < 128; ++c)
        is[size_t(c)] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    for (; *extra; ++extra) is[size_t(*extra)] = true;
    return is;
}

bool in(const AsciiSet &set, char16_t u) { return u < 128 && set[u]; }

// [A-Za-z0-9._-] of a user name, [A-Za-z0-9._\[\]:-] of a host.
constexpr AsciiSet kUserCharacters = asciiSet("._-");
constexpr AsciiSet kHostCharacters = asciiSet("._[]:-");

// Each user@host becomes "[user@host]": a run of user characters that follows none of
// [A-Za-z0-9_.+-], then '@' and a run of host characters (the pattern
// (?<![\w.+-])[A-Za-z0-9._-]+@[A-Za-z0-9._\[\]:-]+). A regular expression costs as much per
// match as the rest of its pass, and a report of addresses holds thousands.
QString replaceUserAtHost(const QString &text)
{
    const qsizetype n = text.size();
    const auto *units = reinterpret_cast<const char16_t *>(text.constData());
    QString out;
    qsizetype at = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (!in(kUserCharacters, units[i])) continue;
        // A run that starts right after another user character cannot match within it.
        const qsizetype start = i;
        while (i < n && in(kUserCharacters, units[i])) ++i;
        if (i + 1 >= n || units[i] != u'@' || !in(kHostCharacters, units[i + 1])) continue;
        if (start > 0 && units[start - 1] == u'+') continue;
        qsizetype end = i + 1;
        while (end < n && in(kHostCharacters, units[end])) ++end;
        if (at == 0 && out.isEmpty()) out.reserve(n);
        out += QStringView(text).mid(at, start - at);
        out += QLatin1String("[user@host]");
        at = end;
        // The run after a host's starts no earlier than the host's end, which is no user character.
        i = end - 1;
    }
    if (at == 0) return text;
    out += QStringView(text).mid(at);
    return out;
}

// The file endings that make a dotted name a file; with our C++ sources'.
constexpr const char *kFileEnds =
    "pem|key|pub|ppk|p12|pfx|crt|cer|der|csr|kdbx|txt|log|sql|db|sqlite|csv|tsv|json|yaml|yml|toml|xml|conf|cfg|"
    "ini|env|sh|bash|zsh|py|rb|js|ts|php|pl|go|java|c|h|cpp|md|html|pdf|doc|docx|xls|xlsx|ppt|pptx|zip|tar|gz|tgz|"
    "bz2|xz|7z|bak|old|tmp|png|jpg|jpeg|gif|heic|mov|mp4|ovpn|kube|cast|ips|cc|hpp|cxx";

// The commands whose lines are dropped.
constexpr const char *kCommands[] = {"sudo",      "ssh",   "scp",  "sftp",  "rsync", "cd",      "rm",      "mv",
                                     "cp",        "mkdir", "ls",   "chmod", "chown", "mysql",   "psql",    "mongosh",
                                     "redis-cli", "curl",  "wget", "vim",   "nano",  "kubectl", "docker",  "systemctl",
                                     "apt-get",   "apt",   "yum",  "dnf",   "brew",  "passwd",  "openssl", "telnet"};

// The commands as alternatives of a regular expression.
QString commandAlternatives()
{
    QStringList names;
    for (const char *name : kCommands) names << QLatin1String(name);
    return names.join(QLatin1Char('|'));
}

struct Patterns {
    // Our frames name their place as "qv:" (our libraries and program) or "std:" (the C++
    // runtime), the library's name and the offset in it.
    Re ownRef{QStringLiteral(R"(\b(?:qv|std):[\w.-]+(?:/[\w.-]+)*(?::\d+)*)")};
    Re ownPlace{QStringLiteral(R"(^(?:qv|std):[\w./-]+(?::\d+)*$)")};
    Re frameLine{QStringLiteral(R"(^(#\d+\s+)(.*?)\s+\((.*)\)\s*$)")};
    Re placeholder{QStringLiteral("\\x{0}(\\d+)\\x{0}")};
    // Each rule with a text it cannot match without (none: no such text), looked for first: a
    // search for a few characters is much cheaper than a regular expression over a long report.
    // A rule is a regular expression and what each match becomes, or a pass of its own (`pass`)
    // that hands back the same text, shared, when nothing changed.
    struct Rule {
        Re re;
        std::function<QString(const QRegularExpressionMatch &)> with;
        QString needs;
        QString (*pass)(const QString &) = nullptr;
    };
    std::vector<Rule> rules;
    Re promptLine{QStringLiteral(R"(^[ \t]*(?:\S+[ \t]?)?[$#%>][ \t]+\S.*$)"), Re::MultilineOption};
    Re command{QStringLiteral(R"((^|[\s:;(`"'])(?:%1)[ \t]+\S.*$)").arg(commandAlternatives()), Re::MultilineOption};
    Re path{QStringLiteral("(?<![\\w/.~])(?:~/|/(?!/))[^\\s\\x{0}'\"(),;<>]*")};
    Re binary{QStringLiteral(
        R"(\.(?:app|framework|appex|bundle)/(?:[^/]+/)*([A-Za-z0-9_.+-]+)$|/([A-Za-z0-9_.+-]+\.(?:dylib|so))$)")};
    Re relativePath{QStringLiteral(R"((?<![\w./-])[\w.~-]+(?:/[\w.-]+)+/?)")};
    Re uuid{QStringLiteral(R"(\b[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}\b)")};
    Re ipv6Bracket{QStringLiteral(R"(\[[0-9a-fA-F:.%\w]*:[0-9a-fA-F:.%\w]*\](?::\d{1,5})?)")};
    Re ipv4{QStringLiteral(R"((?<![\w.])(?:\d{1,3}\.){3}\d{1,3}(?:/\d{1,2})?(?::\d{1,5})?(?!\w|\.\d))")};
    Re ipv6{QStringLiteral(
        R"((?<![\w:])(?:[0-9a-fA-F]{1,4}:){7}[0-9a-fA-F]{1,4}(?![\w:])|(?<![\w:])(?:[0-9a-fA-F]{1,4}(?::[0-9a-fA-F]{1,4}){0,6})?::(?:[0-9a-fA-F]{1,4}(?::[0-9a-fA-F]{1,4}){0,6})?(?:%\w+)?(?![\w:]))")};
    Re dotted{QStringLiteral(
        R"((?<![\w.-])[A-Za-z0-9_-]+(?:\.[A-Za-z0-9_-]+)*\.([A-Za-z][A-Za-z0-9]{0,23})(?::\d{1,5})?(?![\w-]))")};
    Re fileEnd{QStringLiteral("^(?:%1)$").arg(QLatin1String(kFileEnds)), Re::CaseInsensitiveOption};
    Re hexOnly{QStringLiteral(R"(^[0-9a-fA-F]{24,}$)")};
    Re digit{QStringLiteral(R"(\d)")};

    // The commands' names by their last letter, a to z.
    std::array<QStringList, 26> commandsEndingIn = [] {
        std::array<QStringList, 26> by;
        for (const char *command : kCommands) {
            const QString name = QString::fromLatin1(command);
            by[size_t(name.back().unicode() - u'a')].append(name);
        }
        return by;
    }();

    Patterns()
    {
        const auto to = [](const char *replacement) {
            return [text = QString::fromLatin1(replacement)](const QRegularExpressionMatch &) { return text; };
        };
        auto add = [this](const QString &pattern, std::function<QString(const QRegularExpressionMatch &)> with,
                          const char *needs = nullptr, Re::PatternOptions options = Re::NoPatternOption) {
            rules.push_back(Rule{Re(pattern, options), std::move(with), QString::fromLatin1(needs)});
        };
        // PEM blocks, a private key's first, each up to its end line or the end of the text.
        add(QStringLiteral(R"(-----BEGIN [A-Z0-9 ]*PRIVATE KEY(?: BLOCK)?-----[\s\S]*?)"
                           R"((?:-----END [A-Z0-9 ]*PRIVATE KEY(?: BLOCK)?-----|\z))"),
            to("[key]"), "-----BEGIN ");
        add(QStringLiteral(R"(-----BEGIN [A-Z0-9 ]+-----[\s\S]*?(?:-----END [A-Z0-9 ]+-----|\z))"), to("[key]"),
            "-----BEGIN ");
        add(QStringLiteral(R"(\b(?:ssh-ed25519|ssh-rsa|ssh-dss|ecdsa-sha2-nistp\d+|sk-ssh-ed25519@openssh\.com|)"
                           R"(sk-ecdsa-sha2-nistp256@openssh\.com)(?:-cert-v01@openssh\.com)?\s+AAAA[A-Za-z0-9+/=]+)"
                           R"((?:[ \t]+\S+)?)"),
            to("[key]"), "AAAA");
        add(QStringLiteral(R"(\beyJ[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]*)"), to("[token]"), "eyJ");
        add(
            QStringLiteral(R"(\b(Bearer|Basic|Token)\s+[A-Za-z0-9._~+/=-]{6,})"),
            [](const QRegularExpressionMatch &m) { return m.captured(1) + QStringLiteral(" [token]"); }, nullptr,
            Re::CaseInsensitiveOption);
        // The vendors' published token forms.
        add(QStringLiteral(R"(\b(?:gh[pousr]_[A-Za-z0-9]{16,}|github_pat_[A-Za-z0-9_]{16,}|glpat-[A-Za-z0-9_-]{16,}|)"
                           R"(xox[abposr]-[A-Za-z0-9-]{8,}|sk-[A-Za-z0-9_-]{16,}|sk_(?:live|test)_[A-Za-z0-9]{8,}|)"
                           R"((?:AKIA|ASIA)[A-Z0-9]{16}|AIza[A-Za-z0-9_-]{30,}|npm_[A-Za-z0-9]{30,}))"),
            to("[token]"));
        add(QStringLiteral(R"(\bfile://\S*)"), to("[path]"), "file://");
        add(
            QStringLiteral(R"(\b([A-Za-z][A-Za-z0-9+.-]{1,15})://[^\s<>"'\])}]*)"),
            [](const QRegularExpressionMatch &m) { return m.captured(1).toLower() + QStringLiteral("://[url]"); },
            "://");
        add(QStringLiteral(R"([A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)*\.[A-Za-z]{2,}\b)"), to("[email]"),
            "@");
        rules.push_back(Rule{Re(), {}, QStringLiteral("@"), &replaceUserAtHost});
        add(
            QStringLiteral(R"(\b(password|passwd|passphrase|pass|pwd|secret|token|api[_-]?key|access[_-]?key|)"
                           R"(secret[_-]?key|private[_-]?key|otp|auth)(\s*[:=]\s*)\S+)"),
            [](const QRegularExpressionMatch &m) {
                return m.captured(1) + m.captured(2) + QStringLiteral("[redacted]");
            },
            nullptr, Re::CaseInsensitiveOption);
        // Compiled here rather than at each pattern's first match, so that whoever makes the
        // patterns first (prepareScrubbing, off the event loop) pays for all of them.
        for (const Re *re : {&ownRef, &ownPlace, &frameLine, &placeholder, &promptLine, &command, &path, &binary,
                             &relativePath, &uuid, &ipv6Bracket, &ipv4, &ipv6, &dotted, &fileEnd, &hexOnly, &digit})
            re->optimize();
        for (const Rule &rule : rules)
            if (!rule.pass) rule.re.optimize();
    }
};

const Patterns &patterns()
{
    static const Patterns kept;
    return kept;
}

bool keptInFrames(const QString &label)
{
    const QString lower = label.toLower();
    return lower == QLatin1String("c") || lower == QLatin1String("h") || lower == QLatin1String("cpp") ||
        lower == QLatin1String("cc") || lower == QLatin1String("hpp") || lower == QLatin1String("cxx");
}

QString replaceAll(const QString &text, const Re &re, const QString &with)
{
    return replaceEach(text, re, [&with](const QRegularExpressionMatch &) { return with; });
}

// Unpaired surrogates become U+FFFD, so the text can be matched without PCRE2's own checks.
void validUtf16(QString &text)
{
    const qsizetype n = text.size();
    const QChar *c = text.constData();
    // Most texts hold no surrogate at all: one branch-free pass tells, and the text stays shared.
    const auto *units = reinterpret_cast<const char16_t *>(c);
    bool any = false;
    for (qsizetype i = 0; i < n; ++i) any |= (units[i] & 0xF800) == 0xD800;
    if (!any) return;
    for (qsizetype i = 0; i < n; ++i) {
        if (!c[i].isSurrogate()) continue;
        if (c[i].isHighSurrogate() && i + 1 < n && c[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        text[i] = QChar::ReplacementCharacter;
        c = text.constData();
    }
}

// Whether the text holds an ASCII character, each looked for once until the text changes: the
// rules ask again and again, and most passes change nothing.
class Holds {
public:
    explicit Holds(const QString &text) : _text(&text) { }
    void changed() { _known.reset(); }
    bool operator()(char c)
    {
        const auto i = static_cast<unsigned char>(c);
        if (!_known.test(i)) {
            _known.set(i);
            _held.set(i, _text->contains(QLatin1Char(c)));
        }
        return _held.test(i);
    }

private:
    const QString *_text;
    std::bitset<128> _known, _held;
};

// Where the first line a command rule may drop can start: a command's name is followed by a
// blank, so the first blank after a name bounds it. -1: the text has none, and the rule's pattern,
// which tries its separators at every character, need not run at all.
qsizetype firstCommandAt(const QString &text, const std::array<QStringList, 26> &commandsEndingIn)
{
    const qsizetype n = text.size();
    for (qsizetype i = 1; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c != u' ' && c != u'\t') continue;
        const char16_t last = text[i - 1].unicode();
        if (last < u'a' || last > u'z') continue;
        qsizetype first = -1;
        for (const QString &name : commandsEndingIn[size_t(last - u'a')])
            if (name.size() <= i && QStringView(text).mid(i - name.size(), name.size()) == name)
                first = first < 0 ? i - name.size() : std::min(first, i - name.size());
        // Names hold no blank, so a name before a later blank starts after this one.
        if (first >= 0) return std::max<qsizetype>(0, first - 1);
    }
    return -1;
}

// [A-Za-z0-9+/_=-]
constexpr AsciiSet kSecretCharacters = asciiSet("+/_=-");

bool secretCharacter(char16_t u) { return in(kSecretCharacters, u); }

// Each run of 24 or more of [A-Za-z0-9+/_=-] that looks like a secret becomes "[secret]". A
// regular expression for the run tried every character of the text against up to 24 after it.
QString replaceSecrets(const QString &text)
{
    constexpr qsizetype kShortest = 24;
    const qsizetype n = text.size();
    const auto *units = reinterpret_cast<const char16_t *>(text.constData());
    QString out;
    qsizetype at = 0;
    for (qsizetype i = 0; i < n;) {
        if (!secretCharacter(units[i])) {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < n && secretCharacter(units[end])) ++end;
        if (end - i >= kShortest && secretLike(text.mid(i, end - i))) {
            out += QStringView(text).mid(at, i - at);
            out += QLatin1String("[secret]");
            at = end;
        }
        i = end;
    }
    if (at == 0) return text;
    out += QStringView(text).mid(at);
    return out;
}

QString scrub(QString text, bool frame)
{
    const Patterns &p = patterns();
    text.remove(QChar(0));
    validUtf16(text);
    QStringList own;
    text = replaceEach(text, p.ownRef, [&own](const QRegularExpressionMatch &m) {
        own.append(m.captured());
        return QChar(0) + QString::number(own.size() - 1) + QChar(0);
    });
    Holds has(text);
    // A pass that matched nothing hands the text back shared: only a changed text is looked at again.
    const auto replaced = [&text, &has](QString next) {
        if (next.constData() == text.constData()) return;
        text = std::move(next);
        has.changed();
    };
    for (const auto &rule : p.rules)
        if (rule.needs.isEmpty() || (has(char(rule.needs.front().unicode())) && text.contains(rule.needs)))
            replaced(rule.pass ? rule.pass(text) : replaceEach(text, rule.re, rule.with));
    if (!frame && (has('$') || has('#') || has('%') || has('>')))
        replaced(replaceAll(text, p.promptLine, QStringLiteral("[terminal]")));
    if (const qsizetype from = firstCommandAt(text, p.commandsEndingIn); from >= 0)
        replaced(replaceEach(
            text, p.command,
            [](const QRegularExpressionMatch &m) { return m.captured(1) + QStringLiteral("[command]"); }, from));
    if (has('/'))
        replaced(replaceEach(text, p.path, [&p](const QRegularExpressionMatch &m) {
            const QRegularExpressionMatch binary = p.binary.match(m.captured(), 0, Re::NormalMatch,
                                                                  Re::DontCheckSubjectStringMatchOption);
            if (!binary.hasMatch()) return QStringLiteral("[path]");
            const QString name = binary.captured(1).isEmpty() ? binary.captured(2) : binary.captured(1);
            return QStringLiteral("[path]/") + name;
        }));
    if (!frame && has('/')) replaced(replaceAll(text, p.relativePath, QStringLiteral("[path]")));
    if (has('-')) replaced(replaceAll(text, p.uuid, QStringLiteral("[id]")));
    if (has('[')) replaced(replaceAll(text, p.ipv6Bracket, QStringLiteral("[ip]")));
    if (has('.')) replaced(replaceAll(text, p.ipv4, QStringLiteral("[ip]")));
    if (has(':'))
        replaced(replaceEach(text, p.ipv6, [&p](const QRegularExpressionMatch &m) {
            const QString found = m.captured();
            return found.size() > 2 && p.digit.match(found).hasMatch() ? QStringLiteral("[ip]") : found;
        }));
    if (has('.'))
        replaced(replaceEach(text, p.dotted, [&p, frame](const QRegularExpressionMatch &m) {
            const QString label = m.captured(1);
            if (p.fileEnd.match(label).hasMatch())
                return frame && keptInFrames(label) ? m.captured() : QStringLiteral("[path]");
            return frame ? m.captured() : QStringLiteral("[host]");
        }));
    text = replaceSecrets(text);
    // What a rule swallowed with its placeholder stays gone.
    if (own.isEmpty()) return text;
    return replaceEach(text, p.placeholder, [&own](const QRegularExpressionMatch &m) {
        const int index = m.captured(1).toInt();
        return index >= 0 && index < own.size() ? own[index] : QString();
    });
}

// text.simplified().left(most), without simplifying what is cut off.
QString simplifiedLeft(QStringView text, qsizetype most)
{
    QString out;
    out.reserve(std::min(text.size(), most));
    bool gap = false;
    for (qsizetype i = 0; i < text.size() && out.size() < most; ++i) {
        const QChar c = text[i];
        if (c.isSpace()) {
            gap = !out.isEmpty();
            continue;
        }
        if (gap) {
            out += QLatin1Char(' ');
            gap = false;
            if (out.size() == most) break;
        }
        out += c;
    }
    return out;
}

} // namespace

void prepareScrubbing() { patterns(); }

bool secretLike(const QString &text)
{
    if (patterns().hexOnly.match(text).hasMatch()) return true;
    int digits = 0, capitals = 0, smalls = 0;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ++digits;
        else if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ++capitals;
        else if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ++smalls;
    }
    if (text.contains(QLatin1Char('+')) || text.contains(QLatin1Char('/')) || text.endsWith(QLatin1Char('=')))
        return digits >= 1;
    return digits >= 3 && capitals >= 2 && smalls >= 2;
}

QString scrubCrashText(const QString &text)
{
    const QString scrubbed = scrub(text.left(20000), false);
    const QStringView all(scrubbed);
    for (qsizetype from = 0; from <= all.size();) {
        qsizetype end = all.indexOf(QLatin1Char('\n'), from);
        if (end < 0) end = all.size();
        const QStringView trimmed = all.mid(from, end - from).trimmed();
        if (!trimmed.isEmpty()) return trimmed.left(300).toString();
        from = end + 1;
    }
    return {};
}

QString scrubFrame(const QString &frame)
{
    const QRegularExpressionMatch line = patterns().frameLine.match(frame);
    if (!line.hasMatch()) return scrub(frame, true);
    const QString place = line.captured(3).trimmed();
    const QString kept = place.isEmpty() || patterns().ownPlace.match(place).hasMatch() ? place
                                                                                        : QStringLiteral("[path]");
    return line.captured(1) + scrub(line.captured(2), true) + QStringLiteral(" (") + kept + QLatin1Char(')');
}

QStringList scrubFrames(const QStringList &frames)
{
    QStringList out;
    for (const QString &frame : frames) {
        if (out.size() >= 64) break;
        const QString one = simplifiedLeft(scrubFrame(frame.left(2000)), 300);
        if (!one.isEmpty()) out.append(one);
    }
    return out;
}

} // namespace product
