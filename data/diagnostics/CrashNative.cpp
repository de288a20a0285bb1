#include "data/diagnostics/CrashNative.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimeZone>

namespace product {

namespace {

constexpr int kMaxFrames = 64;

std::optional<QJsonObject> object(const QString &text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    return document.object();
}

// An integer unchanged, another number truncated, a decimal text parsed; none otherwise.
std::optional<qint64> integer(const QJsonValue &value)
{
    if (value.isDouble()) return qint64(value.toDouble());
    if (value.isString()) {
        bool ok = false;
        const qint64 n = value.toString().toLongLong(&ok);
        if (ok) return n;
    }
    return std::nullopt;
}

QString nonEmpty(const QJsonValue &value) { return value.isString() ? value.toString() : QString(); }

std::optional<QString> machException(std::optional<qint64> n)
{
    static const char *const names[] = {"EXC_BAD_ACCESS",   "EXC_BAD_INSTRUCTION", "EXC_ARITHMETIC", "EXC_EMULATION",
                                        "EXC_SOFTWARE",     "EXC_BREAKPOINT",      "EXC_SYSCALL",    "EXC_MACH_SYSCALL",
                                        "EXC_RPC_ALERT",    "EXC_CRASH",           "EXC_RESOURCE",   "EXC_GUARD",
                                        "EXC_CORPSE_NOTIFY"};
    if (!n || *n == 0) return std::nullopt;
    if (*n >= 1 && *n <= 13) return QString::fromLatin1(names[*n - 1]);
    return QStringLiteral("EXC_") + QString::number(*n);
}

std::optional<QString> signalName(std::optional<qint64> n)
{
    static const char *const names[] = {"SIGHUP",  "SIGINT", "SIGQUIT", "SIGILL",  "SIGTRAP",
                                        "SIGABRT", "SIGEMT", "SIGFPE",  "SIGKILL", "SIGBUS",
                                        "SIGSEGV", "SIGSYS", "SIGPIPE", "SIGALRM", "SIGTERM"};
    if (!n || *n == 0) return std::nullopt;
    if (*n >= 1 && *n <= 15) return QString::fromLatin1(names[*n - 1]);
    return QStringLiteral("SIG") + QString::number(*n);
}

std::optional<QString> versionOf(const QJsonValue &version, const QJsonValue &build)
{
    const QString v = nonEmpty(version);
    if (v.isEmpty()) return std::nullopt;
    const QString b = nonEmpty(build);
    return b.isEmpty() ? v : v + QLatin1Char('+') + b;
}

QDateTime ipsTime(const QString &raw)
{
    static const QRegularExpression form(
        QStringLiteral(R"(^(\d{4}-\d{2}-\d{2}) (\d{2}:\d{2}:\d{2})(\.\d+)? ([+-])(\d{2})(\d{2})$)"));
    const QString text = raw.trimmed();
    const QRegularExpressionMatch m = form.match(text);
    const QString iso = m.hasMatch() ? m.captured(1) + QLatin1Char('T') + m.captured(2) + m.captured(3) +
            m.captured(4) + m.captured(5) + QLatin1Char(':') + m.captured(6)
                                     : text;
    return QDateTime::fromString(iso, Qt::ISODateWithMs);
}

void walk(const QJsonArray &frames, QStringList &out)
{
    for (const QJsonValue &value : frames) {
        if (out.size() >= kMaxFrames) return;
        if (!value.isObject()) continue;
        const QJsonObject frame = value.toObject();
        const QString binary = nonEmpty(frame.value(QLatin1String("binaryName")));
        out.append((binary.isEmpty() ? QStringLiteral("???") : binary) + QStringLiteral(" + ") +
                   QString::number(integer(frame.value(QLatin1String("offsetIntoBinaryTextSegment"))).value_or(0)));
        if (frame.value(QLatin1String("subFrames")).isArray())
            walk(frame.value(QLatin1String("subFrames")).toArray(), out);
    }
}

} // namespace

QString RawCrash::toString() const
{
    return QStringLiteral("RawCrash(") + kind + QStringLiteral(", ") + type.value_or(QStringLiteral("null")) +
        QStringLiteral(", ") + message + QStringLiteral(", ") + QString::number(frames.size()) +
        QStringLiteral(" frames, ") + time.toString(Qt::ISODateWithMs) + QStringLiteral(", ") +
        version.value_or(QStringLiteral("null")) + QLatin1Char(')');
}

std::optional<RawCrash> parseZelvPanic(const QString &text)
{
    const auto report = object(text);
    if (!report || report->value(QLatin1String("t")).toString() != QLatin1String("panic")) return std::nullopt;
    RawCrash crash;
    crash.kind = QStringLiteral("zelv");
    crash.type = QStringLiteral("panic");
    crash.message = nonEmpty(report->value(QLatin1String("msg")));
    const QString place = nonEmpty(report->value(QLatin1String("loc")));
    if (!place.isEmpty()) crash.frames.append(place);
    for (const QJsonValue &frame : report->value(QLatin1String("bt")).toArray())
        if (frame.isString()) crash.frames.append(frame.toString());
    crash.frames = crash.frames.mid(0, kMaxFrames);
    const QJsonValue at = report->value(QLatin1String("at"));
    crash.time = at.isDouble() && at.toDouble() == double(qint64(at.toDouble()))
        ? QDateTime::fromMSecsSinceEpoch(qint64(at.toDouble()))
        : crashNativeSides().now();
    const QString version = nonEmpty(report->value(QLatin1String("v")));
    if (!version.isEmpty()) crash.version = version;
    return crash;
}

std::optional<RawCrash> parseIps(const QString &text)
{
    const qsizetype newline = text.indexOf(QLatin1Char('\n'));
    if (newline < 0) return std::nullopt;
    const auto header = object(text.left(newline));
    const auto body = object(text.mid(newline + 1));
    if (!header || !body) return std::nullopt;
    RawCrash crash;
    crash.kind = QStringLiteral("native");
    if (body->value(QLatin1String("exception")).isObject()) {
        const QJsonObject exception = body->value(QLatin1String("exception")).toObject();
        const QString type = nonEmpty(exception.value(QLatin1String("type")));
        const QString signal = nonEmpty(exception.value(QLatin1String("signal")));
        if (!type.isEmpty() && !signal.isEmpty()) crash.type = type + QStringLiteral(" (") + signal + QLatin1Char(')');
        else if (!type.isEmpty()) crash.type = type;
        else if (!signal.isEmpty()) crash.type = signal;
        crash.message = nonEmpty(exception.value(QLatin1String("subtype")));
    }
    if (body->value(QLatin1String("asi")).isObject()) {
        const QJsonObject asi = body->value(QLatin1String("asi")).toObject();
        bool found = false;
        for (auto it = asi.begin(); it != asi.end() && !found; ++it) {
            if (!it.value().isArray()) continue;
            for (const QJsonValue &item : it.value().toArray())
                if (!nonEmpty(item).isEmpty()) {
                    crash.message = item.toString();
                    found = true;
                    break;
                }
        }
    }
    const QJsonObject termination = body->value(QLatin1String("termination")).toObject();
    if (crash.message.isEmpty() && termination.value(QLatin1String("indicator")).isString())
        crash.message = termination.value(QLatin1String("indicator")).toString();
    if (!crash.type) {
        if (!termination.value(QLatin1String("namespace")).isString()) return std::nullopt;
        crash.type = QStringLiteral("termination ") + termination.value(QLatin1String("namespace")).toString();
    }
    const QJsonArray threads = body->value(QLatin1String("threads")).toArray();
    if (!threads.isEmpty()) {
        QJsonValue thread = threads.first();
        const auto faulting = integer(body->value(QLatin1String("faultingThread")));
        if (faulting && *faulting >= 0 && *faulting < threads.size()) thread = threads.at(*faulting);
        else
            for (const QJsonValue &candidate : threads)
                if (candidate.isObject() && candidate.toObject().value(QLatin1String("triggered")).toBool(false)) {
                    thread = candidate;
                    break;
                }
        QJsonArray frames = body->value(QLatin1String("lastExceptionBacktrace")).toArray();
        if (frames.isEmpty() && thread.isObject()) frames = thread.toObject().value(QLatin1String("frames")).toArray();
        const QJsonArray images = body->value(QLatin1String("usedImages")).toArray();
        for (qsizetype i = 0; i < frames.size() && i < kMaxFrames; ++i) {
            if (!frames.at(i).isObject()) continue;
            const QJsonObject frame = frames.at(i).toObject();
            QString image = QStringLiteral("???");
            const QJsonValue index = frame.value(QLatin1String("imageIndex"));
            if (index.isDouble() && index.toDouble() == double(qint64(index.toDouble())) && index.toDouble() >= 0 &&
                index.toDouble() < images.size() && images.at(qint64(index.toDouble())).isObject()) {
                const QJsonValue name = images.at(qint64(index.toDouble())).toObject().value(QLatin1String("name"));
                if (name.isString()) image = name.toString();
            }
            const QString symbol = nonEmpty(frame.value(QLatin1String("symbol")));
            crash.frames.append(image + QStringLiteral(" + ") +
                                (symbol.isEmpty()
                                     ? QString::number(integer(frame.value(QLatin1String("imageOffset"))).value_or(0))
                                     : symbol));
        }
    }
    crash.version = versionOf(header->value(QLatin1String("app_version")),
                              header->value(QLatin1String("build_version")));
    const QDateTime when = ipsTime(nonEmpty(header->value(QLatin1String("timestamp"))));
    crash.time = when.isValid() ? when.toLocalTime() : crashNativeSides().now();
    return crash;
}

std::optional<RawCrash> parseMetricKit(const QString &text, const std::function<QDateTime()> &now)
{
    const auto report = object(text);
    if (!report || !report->value(QLatin1String("diagnosticMetaData")).isObject() ||
        !report->value(QLatin1String("callStackTree")).isObject())
        return std::nullopt;
    const QJsonObject meta = report->value(QLatin1String("diagnosticMetaData")).toObject();
    RawCrash crash;
    crash.kind = QStringLiteral("native");
    const auto exception = machException(integer(meta.value(QLatin1String("exceptionType"))));
    const auto signal = signalName(integer(meta.value(QLatin1String("signal"))));
    const QString reason = nonEmpty(meta.value(QLatin1String("terminationReason")));
    if (exception && signal) crash.type = *exception + QStringLiteral(" (") + *signal + QLatin1Char(')');
    else if (exception) crash.type = exception;
    else if (signal) crash.type = signal;
    else crash.type = reason.isEmpty() ? QStringLiteral("crash") : QStringLiteral("termination");
    if (meta.value(QLatin1String("objectiveCexceptionReason")).isObject()) {
        const QJsonObject objc = meta.value(QLatin1String("objectiveCexceptionReason")).toObject();
        QJsonValue name;
        for (const char *key : {"exceptionName", "exceptionType", "className"})
            if (objc.contains(QLatin1String(key))) {
                name = objc.value(QLatin1String(key));
                break;
            }
        crash.message = QStringLiteral("objc exception: ") +
            (name.isString() ? name.toString() : QStringLiteral("NSException"));
        const QString composed = nonEmpty(objc.value(QLatin1String("composedMessage")));
        if (!composed.isEmpty()) crash.message += QStringLiteral(": ") + composed;
    } else if (!reason.isEmpty()) {
        crash.message = reason;
    } else if (meta.contains(QLatin1String("exceptionCode"))) {
        const QJsonValue code = meta.value(QLatin1String("exceptionCode"));
        crash.message = QStringLiteral("code ") +
            (code.isString()
                 ? code.toString()
                 : QString::fromUtf8(QJsonDocument(QJsonArray{code}).toJson(QJsonDocument::Compact)).mid(1).chopped(1));
    }
    const QJsonArray stacks =
        report->value(QLatin1String("callStackTree")).toObject().value(QLatin1String("callStacks")).toArray();
    if (!stacks.isEmpty()) {
        std::optional<QJsonObject> stack;
        for (const QJsonValue &candidate : stacks)
            if (candidate.isObject() && candidate.toObject().value(QLatin1String("threadAttributed")).toBool(false)) {
                stack = candidate.toObject();
                break;
            }
        if (!stack)
            for (const QJsonValue &candidate : stacks)
                if (candidate.isObject()) {
                    stack = candidate.toObject();
                    break;
                }
        if (!stack) return std::nullopt;
        if (stack->value(QLatin1String("callStackRootFrames")).isArray())
            walk(stack->value(QLatin1String("callStackRootFrames")).toArray(), crash.frames);
    }
    crash.version = versionOf(meta.value(QLatin1String("appVersion")), meta.value(QLatin1String("appBuildVersion")));
    const QJsonValue begin = report->value(QLatin1String("timeStampBegin"));
    if (begin.isDouble()) crash.time = QDateTime::fromMSecsSinceEpoch(qint64(begin.toDouble()));
    else if (begin.isString()) {
        const QDateTime when = QDateTime::fromString(begin.toString(), Qt::ISODateWithMs);
        crash.time = when.isValid() ? when.toLocalTime() : now();
    } else crash.time = now();
    return crash;
}

CrashNativeSides &crashNativeSides()
{
    static CrashNativeSides sides;
    return sides;
}

QCoro::Task<std::vector<RawCrash>> crashNativeTake(std::optional<QString> zelvDir)
{
    std::vector<RawCrash> out;
    if (zelvDir && QFileInfo(*zelvDir).isDir() && !QFileInfo(*zelvDir).isSymLink()) {
        const QDir folder(*zelvDir);
        for (const QFileInfo &entry : folder.entryInfoList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (entry.isSymLink() || !entry.fileName().endsWith(QLatin1String(".json"))) continue;
            QFile file(entry.filePath());
            if (file.open(QIODevice::ReadOnly)) {
                if (auto crash = parseZelvPanic(QString::fromUtf8(file.read(1 << 20))))
                    out.push_back(std::move(*crash));
                file.close();
            }
            QFile::remove(entry.filePath());
        }
    }
    QStringList reports;
    if (crashNativeSides().hostTake) {
        try {
            reports = co_await crashNativeSides().hostTake();
        } catch (const std::exception &) {
            reports.clear();
        }
    }
    for (const QString &report : reports) {
        const bool metricKit = report.contains(QLatin1String("\"callStackTree\""));
        auto crash = metricKit ? parseMetricKit(report, crashNativeSides().now) : parseIps(report);
        if (crash) out.push_back(std::move(*crash));
    }
    co_return out;
}

QCoro::Task<void> crashNativeSetEnabled(bool enabled, std::optional<QString> zelvDir)
{
    CrashNativeSides &sides = crashNativeSides();
    if (enabled && zelvDir && sides.protect) {
        try {
            const QString folder = *zelvDir;
            co_await sides.protect(folder);
        } catch (const std::exception &) { }
    }
    if (sides.zelvEnable) {
        try {
            sides.zelvEnable(enabled ? zelvDir : std::nullopt);
        } catch (const std::exception &) { }
    }
    if (sides.hostSetEnabled) {
        try {
            co_await sides.hostSetEnabled(enabled);
        } catch (const std::exception &) { }
    }
}

} // namespace product
