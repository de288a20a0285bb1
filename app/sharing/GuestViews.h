#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLineEdit;
class QStackedLayout;
class QVariantAnimation;
class QVBoxLayout;

namespace terminal {
class FittedTerminal;
class TerminalFont;
class TerminalTheme;
class TerminalView;
} // namespace terminal

namespace sharing {

class GuestShare;

// The join dialog's content: the code or link, the guest's name when no account gives one, and
// the error of an entry the core does not take.
class JoinDialog final : public QWidget {
    Q_OBJECT

public:
    struct Result {
        QString entry;
        QString name;
    };
    // Asks the core what an entry is: a non-empty kind for a share entry.
    using EntryKind = std::function<QString(const QString &text)>;

    JoinDialog(QString link, std::optional<QString> accountName, QString language, EntryKind kind = {},
               QWidget *parent = nullptr);
    QLineEdit *entryField() const { return _entry; }
    QLineEdit *nameField() const { return _name; }
    QString errorText() const;
    // The join step: closes the dialog with the entry and the name, or shows the error.
    void join();
    std::optional<Result> result() const { return _result; }

private:
    void setError(const QString &text);

    std::optional<QString> _accountName;
    QString _language;
    EntryKind _kind;
    QLineEdit *_entry = nullptr;
    QLineEdit *_name = nullptr;
    QWidget *_error = nullptr;
    std::optional<Result> _result;
};

// The guest window: a page over the window the join started from, showing the host's terminal
// while the guest waits, is inside, and after the share ended. Closing it leaves the share.
class ShareGuestPage final : public QWidget {
    Q_OBJECT

public:
    ShareGuestPage(GuestShare &share, QString language, QWidget *parent = nullptr);
    ~ShareGuestPage() override;

    bool fit() const { return _fit; }
    void setFit(bool fit);
    void close();
    bool closed() const { return _closed; }

Q_SIGNALS:
    void pageClosed();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    QWidget *topBar();
    QWidget *statusStrip();
    QWidget *waitingView();
    QWidget *endedView();
    QWidget *terminalView();
    void snack(const QString &text, int ms, const QString &key = {});
    bool tapped();

    QPointer<GuestShare> _share;
    QString _language;
    bool _fit = true;
    bool _closed = false;
    bool _detailsShown = false;
    int _lastStage = 0;
    QVBoxLayout *_column = nullptr;
    QWidget *_body = nullptr;
    QVariantAnimation *_pulse = nullptr;
};

// Asks for the invitation (the clipboard's when no link is given) and joins with it.
QCoro::Task<void> showJoinDialog(QWidget *context, std::optional<QString> link, std::optional<QString> accountName,
                                 QString server, const terminal::TerminalTheme &theme,
                                 const terminal::TerminalFont &font);
// Joins, shows the guest window until it closes, then leaves and disposes (also when leaving fails).
QCoro::Task<void> openGuest(QWidget *context, QString entry, QString name, QString server,
                            terminal::TerminalTheme theme, terminal::TerminalFont font);

} // namespace sharing
