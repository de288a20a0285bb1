#include "data/containers/DockerCli.h"

#include "data/ShellQuote.h"

#include <QRegularExpression>

#include <map>

namespace containers {

namespace {

const QString kShellStart = QStringLiteral("command -v bash >/dev/null 2>&1 && exec bash || exec sh");

bool matches(const QString &text, const char *pattern)
{
    static thread_local std::map<const char *, QRegularExpression> compiled;
    auto it = compiled.find(pattern);
    if (it == compiled.end()) it = compiled.emplace(pattern, QRegularExpression(QLatin1String(pattern))).first;
    // "$" also matches before a final line feed: the match must reach the end of the text, so
    // that an id with a line break after it never enters a script.
    const QRegularExpressionMatch found = it->second.match(text);
    return found.hasMatch() && found.capturedEnd() == text.size();
}

// An option word ("-a", "--format") stays as it is; any other goes through the shell quoting,
// which leaves plain words bare.
QString word(const QString &w)
{
    if (matches(w, "^--?[a-zA-Z][a-z-]*$")) return w;
    return appdata::shellQuote(w);
}

QString checkedId(const QString &id)
{
    if (!isContainerId(id)) throw DockerArgumentError(QStringLiteral("id"), QStringLiteral("not a container ID"));
    return id;
}

QString checkedName(const QString &name)
{
    if (!isResourceName(name))
        throw DockerArgumentError(QStringLiteral("name"), QStringLiteral("not a volume or network name"));
    return name;
}

} // namespace

QString singleQuoted(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

bool isContainerId(const QString &text) { return matches(text, "^[0-9a-f]{12,64}$"); }
bool isProjectName(const QString &text) { return matches(text, "^[a-z0-9][a-z0-9_-]*$"); }
bool isResourceName(const QString &text) { return text.size() < 256 && matches(text, "^[A-Za-z0-9][A-Za-z0-9_.-]*$"); }
bool isImageRef(const QString &text) { return text.size() < 256 && matches(text, "^[A-Za-z0-9][A-Za-z0-9._/:-]*$"); }

bool isSafePath(const QString &text)
{
    if (!text.startsWith(QLatin1Char('/'))) return false;
    for (const QChar c : text)
        if (c == QLatin1Char('\\') || c.unicode() < 32 || c.unicode() == 127) return false;
    return true;
}

QString folderOf(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString DockerCli::line(const QStringList &words) const
{
    QStringList all;
    if (_access == DockerAccess::sudo) all << QStringLiteral("sudo") << QStringLiteral("-n");
    if (_access == DockerAccess::sudoPassword)
        all << QStringLiteral("sudo") << QStringLiteral("-S") << QStringLiteral("-p") << QString();
    all << _runtime << words;
    QStringList out;
    for (const QString &w : all) out << word(w);
    return out.join(QLatin1Char(' '));
}

QString DockerCli::list() const
{
    return line({QStringLiteral("ps"), QStringLiteral("-a"), QStringLiteral("--format"), QStringLiteral("{{json .}}")});
}

QString DockerCli::action(ContainerVerb verb, const QString &id) const
{
    const QString checked = checkedId(id);
    switch (verb) {
    case ContainerVerb::start:
        return line({QStringLiteral("start"), checked});
    case ContainerVerb::stop:
        return line({QStringLiteral("stop"), checked});
    case ContainerVerb::restart:
        return line({QStringLiteral("restart"), checked});
    case ContainerVerb::pause:
        return line({QStringLiteral("pause"), checked});
    case ContainerVerb::unpause:
        return line({QStringLiteral("unpause"), checked});
    case ContainerVerb::remove:
        return line({QStringLiteral("rm"), QStringLiteral("-f"), checked});
    }
    return {};
}

QString DockerCli::logs(const QString &id) const
{
    return line(
        {QStringLiteral("logs"), QStringLiteral("--tail"), QStringLiteral("300"), QStringLiteral("-f"), checkedId(id)});
}

QString DockerCli::removeNetwork(const QString &name) const
{
    return line({QStringLiteral("network"), QStringLiteral("rm"), checkedName(name)});
}

QString DockerCli::removeVolume(const QString &name) const
{
    return line({QStringLiteral("volume"), QStringLiteral("rm"), checkedName(name)});
}

QString DockerCli::removeImage(const QString &id) const
{
    if (!matches(id, "^(sha256:)?[0-9a-f]{12,64}$"))
        throw DockerArgumentError(QStringLiteral("id"), QStringLiteral("not an image ID"));
    return line({QStringLiteral("rmi"), id});
}

QString DockerCli::shell(const QString &id) const
{
    QStringList all;
    if (_access == DockerAccess::sudo) all << QStringLiteral("sudo") << QStringLiteral("-n");
    if (_access == DockerAccess::sudoPassword) all << QStringLiteral("sudo");
    all << _runtime << QStringLiteral("exec") << QStringLiteral("-it") << checkedId(id) << QStringLiteral("sh")
        << QStringLiteral("-c") << kShellStart;
    QStringList out;
    for (const QString &w : all) out << word(w);
    return out.join(QLatin1Char(' '));
}

QString DockerCli::script(const QString &body) const
{
    // Under a typed password the script is already root: its functions call the runtime as is.
    QString x = QStringLiteral("x() { \"$@\"; }");
    if (_access == DockerAccess::sudo) x = QStringLiteral("x() { sudo -n \"$@\"; }");
    const QString text = x + QStringLiteral("; d() { x ") + _runtime + QStringLiteral(" \"$@\"; }; ") + body;
    const QString run = QStringLiteral("sh -c ") + singleQuoted(text);
    if (_access == DockerAccess::sudoPassword) return QStringLiteral("sudo -S -p '' ") + run;
    return run;
}

QString DockerCli::listLoop(int seconds) const
{
    return script(
        QStringLiteral("p=; while :; do o=$(d ps -a --format '{{json .}}') || exit 1; if [ \"$o\" != \"$p\" ]; "
                       "then printf \"%s\\n\" \"$o\"; echo QV-PS-END; p=$o; fi; sleep ") +
        QString::number(seconds) + QStringLiteral("; done"));
}

QString DockerCli::detail(const QString &id, bool follow) const
{
    const QString checked = checkedId(id);
    // Its error output with it, before the marker: a missing container shows the runtime's words.
    QString body = QStringLiteral("d inspect ") + checked + QStringLiteral(" 2>&1; echo QV-INSPECT-END");
    if (follow)
        body += QStringLiteral("; while :; do d stats --no-stream --format '{{json .}}' ") + checked +
            QStringLiteral(" || exit 1; echo QV-STATS-END; sleep 5; done");
    return script(body);
}

QString DockerCli::compose(const ComposeProject &project, const QString &text) const
{
    if (!isProjectName(project.name))
        throw DockerArgumentError(QStringLiteral("name"), QStringLiteral("not a Compose project name"));
    const QString name = singleQuoted(project.name);
    const QString tool = _runtime == QLatin1String("podman") ? QStringLiteral("podman-compose")
                                                             : QStringLiteral("docker-compose");
    const QString dc = QStringLiteral(
                           "dc() { if d compose version >/dev/null 2>&1; then d compose \"$@\"; elif command "
                           "-v ") +
        tool + QStringLiteral(" >/dev/null 2>&1; then x ") + tool +
        QStringLiteral(" \"$@\"; else echo QV-COMPOSE-MISSING; return 127; fi; }");
    QStringList files;
    for (const QString &file : project.files)
        if (isSafePath(file)) files << singleQuoted(file);
    QString c;
    if (files.isEmpty()) {
        c = QStringLiteral("c() { dc -p ") + name + QStringLiteral(" \"$@\"; }");
    } else {
        QStringList tests;
        QStringList arguments{QStringLiteral("dc -p ") + name};
        for (const QString &file : files) {
            tests << QStringLiteral("[ -r ") + file + QStringLiteral(" ]");
            arguments << QStringLiteral("-f ") + file;
        }
        if (project.workingDir && isSafePath(*project.workingDir))
            arguments << QStringLiteral("--project-directory ") + singleQuoted(*project.workingDir);
        c = QStringLiteral("c() { if ") + tests.join(QLatin1String(" && ")) + QStringLiteral("; then ") +
            arguments.join(QLatin1Char(' ')) + QStringLiteral(" \"$@\"; else dc -p ") + name +
            QStringLiteral(" \"$@\"; fi; }");
    }
    return script(dc + QStringLiteral("; ") + c + QStringLiteral("; ") + text);
}

QString DockerCli::composeAction(const ComposeProject &project, ComposeVerb verb) const
{
    switch (verb) {
    case ComposeVerb::start:
        return compose(project, QStringLiteral("c start"));
    case ComposeVerb::stop:
        return compose(project, QStringLiteral("c stop"));
    case ComposeVerb::restart:
        return compose(project, QStringLiteral("c restart"));
    case ComposeVerb::update:
        return compose(project, QStringLiteral("c pull && c up -d"));
    }
    return {};
}

QString DockerCli::composeLogs(const ComposeProject &project) const
{
    return compose(project, QStringLiteral("c logs --no-color --tail 300 -f"));
}

QString DockerCli::images() const
{
    return script(QStringLiteral("d images --no-trunc --format '{{json .}}'; echo QV-USED; ids=$(d ps -aq); [ -z "
                                 "\"$ids\" ] || d inspect --format \"{{.Image}}\" $ids"));
}

QString DockerCli::volumes() const
{
    return script(QStringLiteral("d volume ls --format '{{json .}}'; echo QV-USED; d volume ls -q -f dangling=true; "
                                 "echo QV-SIZES; d system df -v --format '{{json .}}' 2>/dev/null; true"));
}

QString DockerCli::networks() const
{
    return script(QStringLiteral("d network ls --no-trunc --format '{{json .}}'; echo QV-USED; d ps -a --format "
                                 "\"{{.Networks}}\""));
}

QString DockerCli::checkUpdates(const QStringList &refs) const
{
    QStringList parts;
    for (const QString &ref : refs) {
        if (!isImageRef(ref))
            throw DockerArgumentError(QStringLiteral("ref"), QStringLiteral("not an image reference"));
        const QString quoted = singleQuoted(ref);
        QStringList lookups;
        if (_runtime == QLatin1String("docker"))
            lookups << QStringLiteral("d buildx imagetools inspect ") + quoted +
                    QStringLiteral(" --format \"{{json .Manifest}}\" 2>/dev/null");
        lookups << QStringLiteral("skopeo inspect --format \"{{.Digest}}\" ") +
                singleQuoted(QStringLiteral("docker://") + ref) + QStringLiteral(" 2>/dev/null");
        lookups << QStringLiteral("echo QV-NO-TOOL");
        parts << QStringLiteral("echo QV-IMG ") + quoted +
                QStringLiteral("; d image inspect --format "
                               "\"{{json .RepoDigests}}\" ") +
                quoted + QStringLiteral(" 2>/dev/null; echo QV-REMOTE; ") + lookups.join(QLatin1String(" || "));
    }
    return script(parts.join(QLatin1String("; ")));
}

QString DockerCli::cleanupInfo() const
{
    return script(QStringLiteral("d system df --format '{{json .}}'; echo QV-NETS; d network ls --filter dangling=true "
                                 "--format \"{{.Name}}\""));
}

QString DockerCli::prune(const std::set<PruneKind> &kinds) const
{
    QStringList parts;
    // In this order whatever order the set was filled in.
    for (const PruneKind kind :
         {PruneKind::containers, PruneKind::networks, PruneKind::images, PruneKind::volumes, PruneKind::buildCache}) {
        if (!kinds.count(kind)) continue;
        switch (kind) {
        case PruneKind::containers:
            parts << QStringLiteral("d container prune -f");
            break;
        case PruneKind::networks:
            parts << QStringLiteral("d network prune -f");
            break;
        case PruneKind::images:
            parts << QStringLiteral("d image prune -a -f");
            break;
        case PruneKind::volumes:
            parts << QStringLiteral("{ d volume prune -a -f 2>/dev/null || d volume prune -f; }");
            break;
        case PruneKind::buildCache:
            parts << QStringLiteral("d builder prune -a -f");
            break;
        }
    }
    return script(parts.join(QLatin1String("; ")));
}

QString dockerProbeScript()
{
    return QStringList{
        QStringLiteral("PATH=\"$PATH:/usr/local/bin:/usr/bin:/bin:/snap/bin\"; export PATH"),
        QStringLiteral("if command -v docker >/dev/null 2>&1; then r=docker; elif command -v podman >/dev/null 2>&1; "
                       "then r=podman; else echo QV-DOCKER-MISSING; exit 0; fi"),
        QStringLiteral("echo \"QV-RUNTIME $r\""),
        QStringLiteral("if o=$($r ps -a --format \"{{json .}}\" 2>&1); then echo QV-ACCESS-DIRECT; printf \"%s\\n\" "
                       "\"$o\"; exit 0; fi"),
        QStringLiteral("if s=$(sudo -n $r ps -a --format \"{{json .}}\" 2>&1); then echo QV-ACCESS-SUDO; printf "
                       "\"%s\\n\" \"$s\"; exit 0; fi"),
        QStringLiteral("echo QV-ACCESS-DENIED; printf \"%s\\n\" \"$o\"; echo QV-SUDO; printf \"%s\\n\" \"$s\""),
    }
        .join(QLatin1String("; "));
}

QString dockerProbeCommand() { return QStringLiteral("sh -c ") + singleQuoted(dockerProbeScript()); }

} // namespace containers
