#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace sending {

class SendService;

// A copy that arrives for this user while the app is not in front is announced by a system
// notification (through the app's notifications); clicking it opens the sends page on that copy.
// The copies listed at the first read count as seen: the waiting bar shows them. A copy counts as
// arrived once it can be opened; its notification goes when it no longer waits.
class SendArrivals final : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<bool()> inFront;
        std::function<QString()> language;
        // Opens the sends page with the copy as its focus.
        std::function<void(const QString &sendId)> open;
    };

    // "send:" and the send's id.
    static QString noticeId(const QString &sendId);

    SendArrivals(SendService &service, Hooks hooks, QObject *parent = nullptr);
    ~SendArrivals() override;

private:
    void follow();

    QPointer<SendService> _service;
    Hooks _hooks;
    // The copies seen so far; none until the first read.
    std::optional<QSet<QString>> _seen;
    int _token = 0;
};

} // namespace sending
