#pragma once

#include "data/enrolment/NewDeviceRequest.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace enrolment {

// A device asks one that is signed in for the account's Secret Key: it shows its device code as a
// QR code while it waits, then the code to type on the other device (or to check against it), and
// hands the key that arrives to its owner; typing the key from the recovery kit is the other way.
// Leaving it cancels the request.
class PhoneNewDeviceView final : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        NewDeviceRequest::Start request;
        NewDeviceRequest::Starter starter = &NewDeviceRequest::start;
        // Takes the Secret Key that arrived or was typed; a failure is shown here.
        std::function<QCoro::Task<void>(QString key)> onKey;
        // Normalises a typed key; throws when it is none.
        std::function<QString(const QString &)> normalize;
        std::function<void()> onBack;
        // The owner's problem, shown where the view's own error goes while it has none.
        std::optional<QString> problem;
        // The owner's controls under the switch link, made again at each redraw, each centred.
        std::function<std::vector<QWidget *>()> extras;
        bool allowTyping = true;
        QString language;
    };

    explicit PhoneNewDeviceView(Inputs inputs, QWidget *parent = nullptr);
    ~PhoneNewDeviceView() override;

    bool typing() const { return _typing; }
    const std::optional<QString> &code() const { return _code; }
    const std::optional<QString> &error() const { return _error; }
    bool failed() const { return _failed; }
    bool busy() const { return _busy; }
    NewDeviceRequest *request() const { return _request.get(); }

    QCoro::Task<void> ask();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void step(const wire::EnrolStep &step);
    QCoro::Task<void> finish(QString key);
    QCoro::Task<void> confirmCodes();
    void codesDiffer();
    QCoro::Task<void> submitTyped();
    QString text(const char *key) const;

    Inputs _in;
    std::unique_ptr<NewDeviceRequest> _request;
    std::optional<QString> _code;
    bool _confirm = false;
    std::optional<QString> _error;
    bool _failed = false;
    bool _busy = false;
    bool _typing = false;
    QString _typed;
    int _asking = 0;
    QVBoxLayout *_layout;
    QWidget *_page = nullptr;
};

} // namespace enrolment
