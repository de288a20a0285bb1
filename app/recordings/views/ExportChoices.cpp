#include "app/recordings/views/ExportChoices.h"

#include "core_api/modules/Vault.h"

#include "core_api/wire/records/RecordingRecords.h"

#include <QDateTime>
#include <QPointer>

namespace recordings {

namespace {

QCoro::Task<int> coreStrength(QString password)
{
    const std::string text = password.toStdString();
    const std::string email;
    const uint8_t score = co_await core::vault::passwordStrength(text, email);
    co_return int(score);
}

} // namespace

ExportChoices::ExportChoices(Strength strength, QObject *parent)
    : QObject(parent), _strengthOf(strength ? std::move(strength) : Strength(coreStrength))
{ }

ExportChoices::~ExportChoices()
{
    _password.fill(QChar(0));
    _password.clear();
}

std::optional<QString> ExportChoices::handedPassword() const
{
    if (_noPassword || _password.isEmpty()) return std::nullopt;
    return _password;
}

void ExportChoices::setFormat(ExportFormat format)
{
    if (format == _format) return;
    _format = format;
    Q_EMIT changed();
}

void ExportChoices::setShowServer(bool on)
{
    _showServer = on;
    Q_EMIT changed();
}

void ExportChoices::setNoPassword(bool on)
{
    _noPassword = on;
    if (on) {
        _password.clear();
        _strength = 0;
        ++_strengthRequest; // a score on its way belongs to a password that is gone
    }
    Q_EMIT changed();
}

void ExportChoices::setPassword(const QString &password)
{
    _password = password;
    Q_EMIT changed();
    const int request = ++_strengthRequest;
    if (password.isEmpty()) {
        _strength = 0;
        Q_EMIT changed();
        return;
    }
    score(password, request);
}

QCoro::Task<void> ExportChoices::score(QString password, int request)
{
    QPointer<ExportChoices> self(this);
    int value = 0;
    try {
        value = co_await _strengthOf(password);
    } catch (const std::exception &) {
        value = 0; // a failed check scores nothing; the export stays allowed
    }
    if (!self || request != self->_strengthRequest) co_return;
    self->_strength = std::clamp(value, 0, 4);
    Q_EMIT self->changed();
}

QString reportFileName(const wire::RecordingItem &item)
{
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(item.startedAt, Qt::LocalTime);
    return QStringLiteral("quorvane-recording-") + QString::number(start.date().year()) +
        start.toString(QStringLiteral("MMdd-HHmm")) + QStringLiteral(".zip");
}

QString exportFileName(const wire::RecordingItem &item, ExportFormat format, bool hasPassword)
{
    const QString report = reportFileName(item);
    const QString stem = report.left(report.size() - 4);
    if (format == ExportFormat::report) return hasPassword ? stem + QStringLiteral("-report.html") : report;
    return stem + QStringLiteral(".html");
}

} // namespace recordings
