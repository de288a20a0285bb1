#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <memory>

class QPlainTextEdit;

namespace terminal {
class TerminalSession;
}
namespace vault {
class Host;
}

namespace mobile::connections {

class BannerLabel;

// The server's message before login above the phone's terminal ("server-banner"), on the accent
// at 10 %: "Message from …", a round close button, the message without controls scrolling within
// 150, and for a host "Don't show for this server" with a toast that can take it back. It
// follows the session and the hidden banners of this device, and shows nothing without a message.
class MobileServerBanner final : public QWidget {
    Q_OBJECT

public:
    MobileServerBanner(terminal::TerminalSession &session, std::shared_ptr<vault::Host> host, const QString &language,
                       QColor text, QColor muted, QColor accent, QWidget *parent = nullptr);
    void refresh();
    QString title() const;
    QString text() const;
    // The height the banner takes at a width (0 while it shows nothing).
    int heightAt(int width);

Q_SIGNALS:
    // Its height may have changed: shown, hidden, or a message of other lines.
    void reshaped();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void hideForServer();

    QPointer<terminal::TerminalSession> _session;
    std::shared_ptr<vault::Host> _host;
    QString _language;
    QColor _accent;
    BannerLabel *_title;
    QPlainTextEdit *_text;
    QWidget *_hide = nullptr;
    bool _shown = false;
};

} // namespace mobile::connections
