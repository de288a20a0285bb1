#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace product {

class Nudges;
class ProductService;

enum class SurveyStep { ask, review, improve };

// Now and then, at a calm moment, "How do you like Quorvane?": a score, then an optional line.
// The answer is a feedback form of kind "quick", queued in the nudges at once and sent to the
// sync server; what cannot be sent yet is sent after the next start, resume or survey.
class QuickSurvey final : public QObject {
    Q_OBJECT
public:
    static constexpr int kSettleMs = 30'000;

    QuickSurvey(ProductService &product, Nudges &nudges, QObject *parent = nullptr);
    ~QuickSurvey() override;

    void start();
    QCoro::Task<void> consider();
    bool onScreen() const;
    const std::optional<SurveyStep> &step() const { return _step; }
    bool settled() const { return _settled; }
    QCoro::Task<void> rate(int score);
    QCoro::Task<void> sendText(QString text);
    QCoro::Task<void> close();
    QCoro::Task<void> flush();
    // The app back in front: kept answers go out, and a survey may come 30 s later.
    void resumed();

    // Set by the shell: whether the card may appear on the screen now showing (none: no).
    std::function<std::optional<bool>()> mayShow;
    // Whether nothing else holds the user's attention now (the nudge flow's quiet moment).
    std::function<bool()> quiet;
    // Whether the app's version was read at start.
    std::function<bool()> versionRead;
    // Sends one answer's JSON text; the product service's form send by default.
    std::function<QCoro::Task<void>(QByteArray)> send;
    int settleMs = kSettleMs;

Q_SIGNALS:
    void changed();

private:
    void arm();
    void finish();
    QCoro::Task<void> keep(int score);

    ProductService &_product;
    Nudges &_nudges;
    std::optional<SurveyStep> _step;
    std::optional<int> _pendingId;
    bool _started = false, _settled = false, _considering = false, _flushing = false;
    QTimer *_settle = nullptr;
    // The queueing of the rated answer, awaited before its text is added.
    std::shared_ptr<QCoro::Task<void>> _pendingKeep;
};

// The status a failed send names: the digits just before the first "|" that follows digits; 0
// when there are none.
int statusOf(const QString &error);

} // namespace product
