#include "app/account/views/PhoneLeakCheck.h"

#include "app/kit/AnyIcon.h"
#include "app/kit/QvGlyph.h"
#include "core_api/ShownText.h"
#include "data/vault/AppData.h"
#include "l10n/gen/Texts.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace mobile {

namespace {

QCoro::Task<> runLeakCheck(QPointer<PhoneLeakCheck> self, std::vector<account::CheckablePassword> passwords,
                           account::LeakCheck::Fetch fetch, QString language,
                           std::function<void(std::optional<std::vector<account::LeakedPassword>>, QString)> done)
{
    std::optional<std::vector<account::LeakedPassword>> results;
    QString failure;
    try {
        auto check = account::LeakCheck::runOn(std::move(passwords), std::move(fetch));
        results = co_await check;
    } catch (const account::LeakCheckError &error) {
        failure = error.text(language);
    } catch (const std::exception &error) {
        failure = core::shownError(error);
    }
    if (self) done(std::move(results), failure);
}

} // namespace

PhoneLeakCheck::PhoneLeakCheck(vault::AppData &data, QString language, QWidget *parent)
    : QWidget(parent), _data(data), _language(std::move(language))
{
    setObjectName(QStringLiteral("leak-check"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
    // The count follows the vault; a running check keeps the list it started with.
    connect(&_data, &vault::AppData::updated, this, [this] {
        QTimer::singleShot(0, this, [this] {
            if (!_running) rebuild();
        });
    });
}

std::pair<QString, bool> PhoneLeakCheck::footer() const
{
    const l10n::P4 t(_language);
    if (_running) return {QString(), false};
    if (_failure) return {t.leakError(*_failure), true};
    if (!_results) return {QString(), false};
    if (_results->empty()) return {t.leakNone(QString::number(account::LeakCheck::countOf(_data))), false};
    return {t.leakFound(QString::number(_results->size())) + QLatin1Char(' ') + t.leakAdvice(), true};
}

void PhoneLeakCheck::start()
{
    if (_running || account::LeakCheck::countOf(_data) == 0) return;
    _running = true;
    _results.reset();
    _failure.reset();
    rebuild();
    runLeakCheck(this, account::LeakCheck::vaultPasswords(_data, _language), _fetch, _language,
                 [self = QPointer<PhoneLeakCheck>(this)](std::optional<std::vector<account::LeakedPassword>> results,
                                                         QString failure) {
                     if (!self) return;
                     if (results) self->_results = std::move(results);
                     else self->_failure = failure;
                     self->_running = false;
                     self->rebuild();
                     Q_EMIT self->finished();
                 });
}

void PhoneLeakCheck::rebuild()
{
    const l10n::P4 t(_language);
    const int count = account::LeakCheck::countOf(_data);

    ActionRow::Options runLook;
    runLook.icon = kit::AnyIcon::Source(kit::QvGlyph::security);
    runLook.busy = _running;
    runLook.key = QStringLiteral("leak-check-run");
    std::function<void()> run;
    if (!_running && count > 0) run = [this] { start(); };
    std::vector<QWidget *> rows{new ActionRow(t.leakRun(QString::number(count)), run, runLook)};
    if (_results) {
        int position = 0;
        for (const account::LeakedPassword &found : *_results) {
            Tile::Parts parts;
            parts.title = new TextBlock(found.where, Ws::body, Ws::label, 1);
            parts.trailing = new TextBlock(t.leakTimes(QString::number(found.count)), Ws::body, Ws::danger, 1);
            parts.key = QStringLiteral("leak-") + QString::number(position++);
            rows.push_back(new Tile(std::move(parts)));
        }
    }
    const auto [text, danger] = footer();
    Section::Options options;
    options.header = t.leakTitle();
    options.info = t.leakNote();
    options.footer = text;
    options.footerIsError = danger;
    auto *section = new Section(rows, options);

    QWidget *old = _body;
    _body = section;
    layout()->addWidget(_body);
    _body->show();
    if (old) {
        old->hide();
        old->deleteLater();
    }
}

} // namespace mobile
