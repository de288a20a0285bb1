#include "terminal/TerminalLinks.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

namespace terminal {
namespace {

constexpr qsizetype maxShownChars = 200;

QUrl parsed(const QString &text) { return QUrl(text.trimmed(), QUrl::TolerantMode); }

} // namespace

bool isWebLink(const QString &text)
{
    const QUrl url = parsed(text);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
        !url.host().isEmpty();
}

std::optional<QString> fileLinkPath(const QString &text)
{
    static const QRegularExpression fileLink(QStringLiteral("^file://[^/]*/"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression badEscape(QStringLiteral("%(?![0-9A-Fa-f]{2})"));
    const QString t = text.trimmed();
    if (!fileLink.match(t).hasMatch()) return std::nullopt;
    const QUrl url(t, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("file")) return std::nullopt;
    const QString encoded = url.path(QUrl::FullyEncoded);
    if (badEscape.match(encoded).hasMatch()) return std::nullopt;
    const QByteArray bytes = QByteArray::fromPercentEncoding(encoded.toUtf8());
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString path = utf8(bytes);
    if (utf8.hasError()) return std::nullopt;
    if (!path.startsWith(QLatin1Char('/'))) return std::nullopt;
    if (path.contains(QChar(0)) || path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r')))
        return std::nullopt;
    return path;
}

QString plainHost(const QString &host)
{
    QString h = host.toLower();
    if (h.endsWith(QLatin1Char('.'))) h.chop(1);
    if (h.startsWith(QLatin1String("www."))) h.remove(0, 4);
    return h;
}

std::optional<QString> shownHost(const QString &text)
{
    static const QRegularExpression host(
        QStringLiteral(
            "(?:[a-z][a-z0-9+.-]*://)?((?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?\\.)+[a-z][a-z0-9-]*[a-z0-9])(?=[:/?#\\s]|$)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = host.match(text.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    return plainHost(m.captured(1));
}

bool linkTextMisleads(const QString &shown, const QString &link)
{
    const auto h = shownHost(shown);
    if (!h) return false;
    const QUrl url = parsed(link);
    if (url.isValid() && !url.host().isEmpty()) return plainHost(url.host()) != *h;
    return true;
}

QCoro::Task<void> openTerminalWebLink(QString link, QString shown, InputGuard::ConfirmHook hook, LinkTexts texts,
                                      std::function<void(const QString &)> openInBrowser)
{
    if (!linkTextMisleads(shown, link)) {
        openInBrowser(link);
        co_return;
    }
    if (!hook) co_return;
    QString cut = shown.trimmed();
    if (cut.size() > maxShownChars) cut = cut.left(maxShownChars) + QStringLiteral("...");
    const InputGuard::Question question{
        texts.title, link, {QString(texts.detail).replace(QStringLiteral("{shown}"), cut)}, texts.open};
    const bool ok = co_await hook(question);
    if (ok) openInBrowser(link);
}

} // namespace terminal
