#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QHBoxLayout;
class QLineEdit;
class QVBoxLayout;

namespace wire {
struct ShareGuest;
}
namespace terminal {
class TerminalFont;
class TerminalSession;
class TerminalTheme;
} // namespace terminal

namespace sharing {
class GuestRows;
class GuestShare;
class ShareHost;
} // namespace sharing

namespace mobile::sharing {

// The share sheet's content: the bar with "Done", the code and link with their actions, the
// guests (each with an action sheet), the three switches and "Stop sharing"; the ended text once
// the share is over.
class MobileShareManager final : public QWidget {
    Q_OBJECT

public:
    MobileShareManager(std::shared_ptr<::sharing::ShareHost> host, QString language, std::function<void()> done,
                       QWidget *parent = nullptr);
    // Brings the sheet to the share as it is now.
    void refresh();

private:
    void rebuildFrame();
    QWidget *guestRow(const wire::ShareGuest &guest);

    std::shared_ptr<::sharing::ShareHost> _host;
    QString _language;
    std::function<void()> _done;
    QVBoxLayout *_list = nullptr;
    ::sharing::GuestRows *_guests = nullptr;
    QWidget *_guestRows = nullptr;
};

// The strip above a shared terminal on the phone: a padlock, who types, who watches, and one
// button; a tap elsewhere opens the sheet. Takes no room while the session is not shared.
class MobileShareBar final : public QWidget {
    Q_OBJECT

public:
    MobileShareBar(terminal::TerminalSession *session, QColor text, QColor accent, QString language,
                   QWidget *parent = nullptr);
    QString line() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void rebuild();

    QPointer<terminal::TerminalSession> _session;
    QColor _text;
    QColor _accent;
    QString _language;
    std::shared_ptr<::sharing::ShareHost> _host;
    QMetaObject::Connection _hostWatch;
    QHBoxLayout *_row = nullptr;
};

// The join alert's content: the code or link, the name when no account gives one, the error.
class JoinAlertContent final : public QWidget {
    Q_OBJECT

public:
    JoinAlertContent(QString entry, std::optional<QString> accountName, QString language, QWidget *parent = nullptr);
    QLineEdit *entryField() const { return _entry; }
    QLineEdit *nameField() const { return _name; }
    void setError(const QString &text);
    QString errorText() const;

private:
    QLineEdit *_entry = nullptr;
    QLineEdit *_name = nullptr;
    QWidget *_error = nullptr;
};

// The phone guest page: "Leave", the title and the view choice, the status strip, the stage's
// view, and the full-width control button.
class MobileShareGuestPage final : public QWidget {
    Q_OBJECT

public:
    MobileShareGuestPage(::sharing::GuestShare &share, QString language, QWidget *parent = nullptr);
    ~MobileShareGuestPage() override;
    bool fit() const { return _fit; }
    void setFit(bool fit);
    void close();

Q_SIGNALS:
    void pageClosed();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void toast(const QString &text);

    QPointer<::sharing::GuestShare> _share;
    QString _language;
    bool _fit = true;
    bool _closed = false;
    int _lastStage = 0;
    QVBoxLayout *_column = nullptr;
};

QCoro::Task<void> showMobileShareSheet(QWidget *context, std::shared_ptr<::sharing::ShareHost> host);
QCoro::Task<void> showMobileKnock(QWidget *context, std::shared_ptr<::sharing::ShareHost> host, QString guestId);
void attachMobileShareDialogs(::sharing::ShareHost &host, std::function<QWidget *()> front);
QCoro::Task<void> mobileShareSession(QWidget *context, terminal::TerminalSession *session, QString hostName,
                                     bool hasHost, bool linked, std::function<QWidget *()> front);
// A whole visit: the join alert (from the clipboard's entry), the guest page, then leaving.
QCoro::Task<void> showMobileJoin(QWidget *context, std::optional<QString> accountName, QString server,
                                 terminal::TerminalTheme theme, terminal::TerminalFont font);

} // namespace mobile::sharing
