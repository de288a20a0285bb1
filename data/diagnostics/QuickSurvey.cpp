#include "data/diagnostics/QuickSurvey.h"

#include "data/diagnostics/Feedback.h"
#include "data/diagnostics/Nudges.h"
#include "data/diagnostics/Product.h"

#include <QDebug>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace product {

int statusOf(const QString &error)
{
    static const QRegularExpression status(QStringLiteral(R"((\d+)\|)"));
    const QRegularExpressionMatch m = status.match(error);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

namespace {

// The error's type as its source names it ("product::SyncError"), not the mangled symbol.
QString typeNameOf(const std::exception &e)
{
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status), &std::free);
    return QString::fromLatin1(status == 0 && name ? name.get() : typeid(e).name());
}

} // namespace

QuickSurvey::QuickSurvey(ProductService &product, Nudges &nudges, QObject *parent)
    : QObject(parent), _product(product), _nudges(nudges)
{
    versionRead = [] { return AppInfo::loaded().has_value(); };
    send = [this](QByteArray json) {
        const QString base = _product.syncBase();
        return ProductService::sendForm()(base, std::move(json));
    };
}

QuickSurvey::~QuickSurvey() = default;

void QuickSurvey::start()
{
    if (_started || !versionRead()) return;
    _started = true;
    arm();
}

void QuickSurvey::resumed()
{
    if (_started) arm();
}

void QuickSurvey::arm()
{
    flush();
    if (!_settle) {
        _settle = new QTimer(this);
        _settle->setSingleShot(true);
        connect(_settle, &QTimer::timeout, this, [this] {
            _settled = true;
            Q_EMIT changed();
        });
    }
    _settle->start(settleMs);
}

bool QuickSurvey::onScreen() const
{
    if (!_step || !mayShow) return false;
    return mayShow().value_or(false);
}

QCoro::Task<void> QuickSurvey::consider()
{
    if (!_settled || _step || _considering || !versionRead()) co_return;
    if (!mayShow || !mayShow().value_or(false)) co_return;
    if (!quiet || !quiet()) co_return;
    _considering = true;
    QPointer<QuickSurvey> self(this);
    try {
        co_await _nudges.load();
        if (self && _nudges.surveyDue()) {
            co_await _nudges.surveyShown();
            if (self) {
                _settled = false;
                _step = SurveyStep::ask;
                Q_EMIT changed();
            }
        }
    } catch (...) {
        if (self) _considering = false;
        throw;
    }
    if (self) _considering = false;
}

QCoro::Task<void> QuickSurvey::keep(int score)
{
    FeedbackDraft draft;
    draft.kind = QStringLiteral("quick");
    draft.rating = score;
    const AppInfo info = AppInfo::load();
    const QJsonObject body = draft.toJson(info);
    QPointer<QuickSurvey> self(this);
    const int id = co_await _nudges.queueAnswer(body);
    if (self) _pendingId = id;
    // A rated survey counts as feedback given.
    co_await _nudges.feedbackSent();
}

QCoro::Task<void> QuickSurvey::rate(int score)
{
    if (_step != SurveyStep::ask) co_return;
    _step = score < 4 ? SurveyStep::improve : SurveyStep::review;
    Q_EMIT changed();
    _pendingKeep = std::make_shared<QCoro::Task<void>>(keep(score));
    const std::shared_ptr<QCoro::Task<void>> pending = _pendingKeep;
    co_await *pending;
}

QCoro::Task<void> QuickSurvey::sendText(QString text)
{
    QPointer<QuickSurvey> self(this);
    if (const std::shared_ptr<QCoro::Task<void>> pending = _pendingKeep) co_await *pending;
    if (!self) co_return;
    const QString kept = firstCharacters(text.trimmed(), FeedbackDraft::kMessageLimit);
    if (_pendingId && !kept.isEmpty()) co_await _nudges.addToAnswer(*_pendingId, kept);
    if (self) finish();
}

QCoro::Task<void> QuickSurvey::close()
{
    QPointer<QuickSurvey> self(this);
    if (_step == SurveyStep::ask) co_await _nudges.surveyClosed();
    if (!self) co_return;
    if (const std::shared_ptr<QCoro::Task<void>> pending = _pendingKeep) co_await *pending;
    if (self) finish();
}

void QuickSurvey::finish()
{
    _step.reset();
    _pendingId.reset();
    _pendingKeep.reset();
    Q_EMIT changed();
    flush();
}

QCoro::Task<void> QuickSurvey::flush()
{
    if (_flushing) co_return;
    _flushing = true;
    QPointer<QuickSurvey> self(this);
    try {
        co_await _nudges.load();
        if (!self) co_return;
        const QJsonArray queue = _nudges.state().surveyQueue;
        for (const QJsonValue &value : queue) {
            const QJsonObject entry = value.toObject();
            const int id = entry.value(QLatin1String("id")).toInt();
            if (_pendingId && *_pendingId == id) continue;
            const QByteArray json = formJsonText(entry.value(QLatin1String("body")).toObject());
            bool sent = false;
            int status = 0;
            QString kind;
            try {
                co_await send(json);
                sent = true;
            } catch (const std::exception &e) {
                status = statusOf(QString::fromUtf8(e.what()));
                kind = typeNameOf(e);
            }
            if (!self) co_return;
            if (!sent && (status < 400 || status > 499 || status == 429)) {
                qDebug().noquote() << QStringLiteral("Quick answer kept for later: ") + kind;
                _flushing = false;
                co_return;
            }
            co_await _nudges.answerDone(id);
            if (!self) co_return;
        }
    } catch (...) {
        if (self) _flushing = false;
        co_return;
    }
    if (self) _flushing = false;
}

} // namespace product
