#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

namespace terminal {
class TerminalSession;
}
namespace vault {
class Host;
}
namespace kit {
class ElidedText;
}
class QPlainTextEdit;

namespace connections {

// The server's message before login in a bar at the top of a desktop pane: its title, "Don't
// show for this server" (hosts only), a close button, and the message without controls,
// scrolling within 132. It follows the session and the hidden banners of this device.
class ServerBannerBar final : public QWidget {
    Q_OBJECT

public:
    ServerBannerBar(terminal::TerminalSession &session, std::shared_ptr<vault::Host> host, const QString &language,
                    QWidget *parent = nullptr);
    Q_INVOKABLE void refresh();
    QString text() const;
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void hide_();
    void fitText();

    QPointer<terminal::TerminalSession> _session;
    std::shared_ptr<vault::Host> _host;
    QString _language;
    kit::ElidedText *_title;
    QWidget *_hide;
    QPlainTextEdit *_text;
};

} // namespace connections
