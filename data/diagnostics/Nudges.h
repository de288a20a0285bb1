#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace product {

// How the user lives with the app, so that the quick survey asks rarely and never at a bad moment.
struct NudgeState {
    std::optional<QDateTime> firstUseAt;
    int connections = 0;
    std::optional<QDateTime> surveyShownAt;
    int surveyCloses = 0;
    std::optional<QDateTime> feedbackSentAt;
    QJsonArray surveyQueue; // {"id": integer, "body": the answer's form}, oldest first, at most 5

    static NudgeState fromJson(const QJsonValue &value);
    QByteArray toJson() const;
};

// The nudge state of nudges.json: loaded once, each change saved at once; a file that cannot be
// read or written is never the user's problem.
class Nudges final : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxQueued = 5;

    explicit Nudges(QObject *parent = nullptr);

    const NudgeState &state() const { return _state; }
    QCoro::Task<void> load();
    QCoro::Task<void> connectionWorked();
    void connectionFailed() { _failedThisRun = true; }
    // Whether the survey may come now; its callers load first.
    bool surveyDue() const;
    QCoro::Task<void> surveyShown();
    QCoro::Task<void> surveyClosed();
    QCoro::Task<void> feedbackSent();
    QCoro::Task<int> queueAnswer(QJsonObject body);
    QCoro::Task<void> addToAnswer(int id, QString text);
    QCoro::Task<void> answerDone(int id);

    // Seams: the file and the clock.
    std::function<QString()> file;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

private:
    QCoro::Task<void> save();

    NudgeState _state;
    bool _loaded = false, _failedThisRun = false;
};

} // namespace product
