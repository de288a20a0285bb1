#pragma once

#include "app/sessions/service/PasswordPromptWatch.h"

#include <QColor>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace mobile {

// The phone terminal's password hint, shown above the bottom controls while a program waits at a
// password prompt: a chip that types the server's saved password, or asks for one (and may store
// it); after a refusal a boxed warning above the chip that updates it. A light haptic follows
// every answer. A new content fades in sliding up; the old one leaves at once.
class PasswordHint final : public QWidget {
    Q_OBJECT

public:
    // The password and whether to store it, or none when cancelled.
    using Answer = std::optional<std::pair<QString, bool>>;
    using Ask = std::function<QCoro::Task<Answer>(QWidget *context, QString title, QString note, bool canSave)>;

    // The colours of the page the hint sits on: its text, its danger colour and its hairline.
    struct Colours {
        QColor text, danger, hairline;
        bool operator==(const Colours &) const = default;
    };

    // language gives the app's language ("en", "es", "fr", "it") each time a text is made.
    PasswordHint(vault::AppData &data, std::function<std::shared_ptr<vault::Host>()> host,
                 std::function<QString()> language, QWidget *parent = nullptr);
    // Takes the page's colours; the kit's until the page hands its own.
    void setColours(const Colours &colours);
    app::PasswordPromptWatch &watch() { return _watch; }
    void bind(terminal::TerminalSession *session) { _watch.bind(session); }
    QCoro::Task<void> askAndType();
    // Asks in the phone's alerts, in the app's language: the password (hidden), then whether to
    // keep it when it may be.
    Ask ask;
    // The new content is still fading in.
    bool arriving() const;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void place();
    int contentHeight(int width) const;
    QString language() const;
    QWidget *refusedNotice(const QString &text) const;

    vault::AppData &_data;
    app::PasswordPromptWatch _watch;
    std::function<QString()> _language;
    std::optional<Colours> _colours;
    QWidget *_content = nullptr;
    QGraphicsOpacityEffect *_fade = nullptr;
    QVariantAnimation *_arrive = nullptr;
    // How far below its place the content still sits, as a share of its height.
    double _below = 0;
    bool _asking = false;
};

// The phone's question for a password: a hidden field, then, when it may be kept, whether to.
QCoro::Task<PasswordHint::Answer> askPhonePassword(QWidget *context, QString title, QString note, bool canSave,
                                                   QString language);

} // namespace mobile
