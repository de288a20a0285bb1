#include "app/assistant/views/OwnModelSetting.h"

#include "app/kit/KitText.h"
#include "app/kit/T.h"
#include "assist/AskTexts.h"
#include "assist/OwnModel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace assistant {

namespace {

QPushButton *textButton(const QString &text, const QString &name, const ModelRowLook &look, std::function<void()> act)
{
    auto *b = new QPushButton(text);
    b->setObjectName(name);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(kit::T::font(look.titleSize, 600));
    b->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 4px 0; color: %1; text-align: left; }")
                         .arg(look.accent().name()));
    QObject::connect(b, &QPushButton::clicked, b, [act = std::move(act)] { act(); });
    return b;
}

// The download's share: the track across, the accent over the part done.
class ProgressBar final : public QWidget {
public:
    ProgressBar(double fraction, ModelRowLook look) : _fraction(fraction), _look(std::move(look)) { setFixedHeight(4); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(_look.track());
        p.drawRoundedRect(QRectF(rect()), 2, 2);
        p.setBrush(_look.accent());
        p.drawRoundedRect(QRectF(0, 0, width() * _fraction, height()), 2, 2);
    }

private:
    double _fraction;
    ModelRowLook _look;
};

} // namespace

QString OwnModelSetting::modelBytes(uint64_t bytes)
{
    if (bytes < 1'000'000'000ULL) return QString::number(qRound64(double(bytes) / 1e6)) + QStringLiteral(" MB");
    return QString::number(double(bytes) / 1e9, 'f', 2) + QStringLiteral(" GB");
}

QString OwnModelSetting::errorText(const QString &language, const QString &error)
{
    const assist::AskTexts t(language);
    static const QRegularExpression refusal(QStringLiteral("(\\d{3})\\|([A-Za-z0-9_]+)\\|([\\s\\S]*)$"));
    const auto m = refusal.match(error);
    if (!m.hasMatch()) {
        QString plain = error;
        if (plain.startsWith(QLatin1String("download: "))) plain.remove(0, 10);
        return t.t("modelError", QStringLiteral("text"), plain);
    }
    // A refusal the server explains by its code reads as that code's own sentence.
    static const std::pair<QLatin1String, const char *> byCode[] = {
        {QLatin1String("unauthorized"), "modelSignIn"},
        {QLatin1String("vault_started_over"), "modelSignIn"},
        {QLatin1String("model_daily_limit"), "modelDailyLimit"},
        {QLatin1String("rate_limited"), "modelRateLimited"},
        {QLatin1String("account_suspended"), "modelSuspended"},
        {QLatin1String("team_2fa_required"), "modelTeamTwoFactor"},
        {QLatin1String("deletion_scheduled"), "modelDeletion"},
    };
    const QString code = m.captured(2);
    for (const auto &[known, key] : byCode)
        if (code == known) return t.t(key);
    const QString text = m.captured(3).trimmed();
    return t.t("modelError", QStringLiteral("text"), text.isEmpty() ? QStringLiteral("HTTP ") + m.captured(1) : text);
}

OwnModelSetting::OwnModelSetting(assist::OwnModelStore &store, QString language, ModelRowLook look, QWidget *parent)
    : QWidget(parent), _store(store), _language(std::move(language)), _look(std::move(look))
{
    setObjectName(QStringLiteral("settings-ask-model"));
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    connect(&_store, &assist::OwnModelStore::changed, this, &OwnModelSetting::rebuild);
    rebuild();
}

void OwnModelSetting::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_readOnShow) return;
    _readOnShow = true;
    // Not from inside a rebuild, which the store's answer would start again.
    QTimer::singleShot(0, this, [this] { _store.refresh(); });
}

void OwnModelSetting::rebuild()
{
    auto *column = static_cast<QVBoxLayout *>(layout());
    while (QLayoutItem *item = column->takeAt(0)) {
        // Out of the tree at once, deleted once the event that led here is over.
        if (QWidget *old = item->widget()) {
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
        delete item;
    }
    using S = assist::OwnModelState;
    const S state = _store.state();
    setVisible(state != S::unsupported);
    if (state == S::unsupported) return;
    const assist::AskTexts t(_language);
    const QString size = modelBytes(_store.size());
    const QString have = modelBytes(_store.have());
    QString status;
    std::vector<std::pair<const char *, QString>> buttons; // text key, identifier
    if (state == S::ready) {
        status = t.t("modelReady", QStringLiteral("size"), size);
        buttons = {{"modelDelete", QStringLiteral("ask-model-delete")}};
    } else if (state == S::downloading) {
        status =
            t.t("modelDownloading").replace(QStringLiteral("{have}"), have).replace(QStringLiteral("{size}"), size);
        buttons = {{"modelStop", QStringLiteral("ask-model-stop")}};
    } else if (!_store.spaceOk()) {
        status = t.t("modelNoSpace", QStringLiteral("size"), modelBytes(_store.needed() + 200'000'000ULL));
    } else if (state == S::partial) {
        status = t.t("modelPartial").replace(QStringLiteral("{have}"), have).replace(QStringLiteral("{size}"), size);
        buttons = {{"modelResume", QStringLiteral("ask-model-download")},
                   {"modelDelete", QStringLiteral("ask-model-delete")}};
    } else {
        status = t.t("modelMissing", QStringLiteral("size"), size);
        buttons = {{"modelDownload", QStringLiteral("ask-model-download")}};
    }
    auto *top = new QWidget;
    auto *row = new QHBoxLayout(top);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    row->addWidget(new kit::ElidedText(t.t("modelTitle"), kit::T::font(_look.titleSize, 500), _look.message), 1);
    QPointer<OwnModelSetting> self(this);
    for (const auto &[key, id] : buttons) {
        const QString name = id;
        row->addWidget(textButton(t.t(key), id, _look, [self, name] {
            if (!self) return;
            if (name == QLatin1String("ask-model-download")) self->_store.download();
            else if (name == QLatin1String("ask-model-stop")) self->_store.cancel();
            else self->_store.remove();
        }));
    }
    column->addWidget(top);
    column->addSpacing(3);
    auto *line = new kit::KitLabel(status, kit::T::font(_look.statusSize), _look.secondary);
    line->setObjectName(QStringLiteral("ask-model-status"));
    line->setWordWrap(true);
    line->setLineHeight(1.35);
    column->addWidget(line);
    if (state == S::downloading) {
        column->addSpacing(8);
        const double fraction = _store.size() ? std::clamp(double(_store.have()) / double(_store.size()), 0.0, 1.0) : 0;
        column->addWidget(new ProgressBar(fraction, _look));
    } else if (_store.error()) {
        column->addSpacing(4);
        auto *error = new kit::KitLabel(errorText(_language, *_store.error()), kit::T::font(_look.statusSize),
                                        _look.secondary);
        error->setObjectName(QStringLiteral("ask-model-error"));
        error->setWordWrap(true);
        column->addWidget(error);
    }
}

AskModelNeeded::AskModelNeeded(assist::OwnModelStore &store, bool failed, std::function<void()> retry, QString language,
                               ModelRowLook look, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ask-needs-model"));
    const assist::AskTexts t(language);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *message = new kit::KitLabel(t.t(failed ? "modelFailed" : "needsModel"), kit::T::font(look.titleSize + 1),
                                      look.message);
    message->setObjectName(QStringLiteral("ask-needs-model-text"));
    message->setWordWrap(true);
    message->setLineHeight(1.35);
    column->addWidget(message);
    if (failed) {
        auto *button = textButton(t.t("tryAgain"), QStringLiteral("ask-model-retry"), look, std::move(retry));
        column->addWidget(button, 0, Qt::AlignLeft);
    } else {
        column->addWidget(new OwnModelSetting(store, language, look));
    }
}

} // namespace assistant
