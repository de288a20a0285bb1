#pragma once

#include "terminal/session/TerminalSession.h"

#include <QPointer>
#include <QWidget>

namespace terminal {

// The curtain over a pane while its session connects: the session's name, the five steps of a
// connection (find, connect, verify, log in, open) with the current one lit, and the core's
// stage text. It follows the session and hides itself once the session is no longer connecting.
class ConnectCurtain final : public QWidget {
    Q_OBJECT

public:
    explicit ConnectCurtain(TerminalSession *session, QWidget *parent = nullptr);

    void setLanguage(const QString &language);
    // The step names in the curtain's language.
    QStringList stepNames() const;
    // Index of the lit step (0 … 4).
    int currentStep() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();

    QPointer<TerminalSession> _session;
    QString _language = QStringLiteral("en");
};

} // namespace terminal
