#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace enrolment {

class ForegroundTimer;

// The approving sheets' small parts: where and how long ago a request was made (its age moves on
// every 30 s while the app is on screen), the boxed warning of a far request with its "It's me",
// and a device name as the sheets show it.
class RequestPlaceLine final : public QWidget {
    Q_OBJECT

public:
    RequestPlaceLine(qint64 requestedAtMs, std::optional<QString> city, std::optional<QString> countryCode,
                     QString language, QWidget *parent = nullptr);
    ~RequestPlaceLine() override;

    QString text() const;
    // Rebuilds the line (the clock's tick; tests call it directly).
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void lookUpCountry();

    qint64 _at;
    std::optional<QString> _city, _code, _country;
    QString _language;
    QLabel *_icon = nullptr;
    QLabel *_text;
    std::unique_ptr<ForegroundTimer> _clock;
};

class FarRequestWarning final : public QWidget {
    Q_OBJECT

public:
    FarRequestWarning(std::optional<QString> countryCode, QString language, std::function<void()> confirm,
                      QWidget *parent = nullptr);

    void setConfirmed(bool confirmed);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *_text;
    QWidget *_confirm;
    QLabel *_confirmed;
};

// The rounded surface of an approving sheet.
class SheetSurface final : public QWidget {
    Q_OBJECT

public:
    explicit SheetSurface(QWidget *parent = nullptr) : QWidget(parent) { }

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace enrolment
