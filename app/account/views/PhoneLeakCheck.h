#pragma once

#include "data/account/LeakCheck.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace vault {
class AppData;
}

namespace mobile {

// The leaked-password section of the Security settings: how many saved passwords a check
// tests, the check on request (LeakCheck) and the passwords it found. Results live only as long
// as the section; a check still running when it goes is dropped.
class PhoneLeakCheck final : public QWidget {
    Q_OBJECT

public:
    PhoneLeakCheck(vault::AppData &data, QString language, QWidget *parent = nullptr);

    // The check's requests; a test points them elsewhere.
    void setFetch(account::LeakCheck::Fetch fetch) { _fetch = std::move(fetch); }
    bool running() const { return _running; }
    // The footer as shown (empty when none) and whether it is in the danger colour.
    std::pair<QString, bool> footer() const;
    // Starts a check, as the button does.
    void start();

Q_SIGNALS:
    // A check ended (found, none found or failed).
    void finished();

private:
    void rebuild();

    vault::AppData &_data;
    QString _language;
    account::LeakCheck::Fetch _fetch;
    bool _running = false;
    std::optional<std::vector<account::LeakedPassword>> _results;
    std::optional<QString> _failure;
    QWidget *_body = nullptr;
};

} // namespace mobile
