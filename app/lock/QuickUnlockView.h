#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QStackedLayout;

namespace kit {
class Field;
class PrimaryButton;
} // namespace kit

namespace app {

class AppLock;
class QuickUnlockFlow;
struct LockTexts;

// One round key of the PIN pad: a digit, the delete mark or a spare view's glyph.
class PadKey final : public QAbstractButton {
    Q_OBJECT
public:
    PadKey(QString text, bool plain, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {76, 76}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _plain;
};

// The six dots that show how many digits are typed.
class PinDots final : public QWidget {
    Q_OBJECT
public:
    explicit PinDots(QWidget *parent = nullptr);
    void setState(int count, bool error);
    int count() const { return _count; }
    QSize sizeHint() const override { return {6 * 29, 29}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int _count = 0;
    bool _error = false;
};

// The PIN pad: 1 to 9, then the spare key (or an empty place), 0 and delete.
class PinPad final : public QWidget {
    Q_OBJECT
public:
    PinPad(std::function<void(QString)> onDigit, std::function<void()> onDelete, QWidget *spare,
           QWidget *parent = nullptr);
    void setPadEnabled(bool enabled);
    bool padEnabled() const { return _enabled; }

private:
    std::function<void(QString)> _onDigit;
    std::function<void()> _onDelete;
    bool _enabled = true;
    std::vector<PadKey *> _keys;
};

// The view that opens a locked app with the PIN, biometrics or the vault password, over a
// quick-unlock flow; on the lock screen and over the main window while the app is locked.
class QuickUnlockView final : public QWidget {
    Q_OBJECT
public:
    QuickUnlockView(AppLock &lock, std::optional<QString> email, std::function<void()> opened,
                    std::function<void()> secretKeyNeeded, bool sessionsRunning, QWidget *parent = nullptr);
    ~QuickUnlockView() override;

    QuickUnlockFlow &flow() const { return *_flow; }
    // The line under the dots or the password, as shown.
    QString messageLine() const;
    bool pinMode() const;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // On a keyboard the digits and Backspace work the pad.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();
    const LockTexts &texts() const;

    QPointer<AppLock> _lock;
    QuickUnlockFlow *_flow;
    bool _sessionsRunning;
    bool _notesShown = false;
    std::optional<QString> _lastMessage;
    QLabel *_subtitle;
    QStackedLayout *_body;
    QWidget *_pinPage;
    QWidget *_passwordPage;
    QWidget *_biometricPage;
    PinDots *_dots;
    QLabel *_pinMessage;
    PinPad *_pad;
    kit::Field *_password;
    QLabel *_passwordMessage;
    kit::PrimaryButton *_unlockButton;
    QLabel *_biometricMessage;
    QAbstractButton *_link;
};

// The full-page PIN choice: asked twice, refusing PINs that are easy to guess.
class PinSetupPage final : public QWidget {
    Q_OBJECT
public:
    explicit PinSetupPage(std::function<void(std::optional<QString>)> done, QWidget *parent = nullptr);
    void digit(const QString &d);
    void backspace();
    bool secondStep() const { return _first.has_value(); }
    QString errorText() const;
    int typed() const { return int(_digits.size()); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void check();
    void refresh();

    std::function<void(std::optional<QString>)> _done;
    QString _digits;
    std::optional<QString> _first;
    QString _error;
    QLabel *_title;
    PinDots *_dots;
    QLabel *_errorLabel;
    bool _finished = false;
};

// Opens the PIN choice over the window of `over` and answers the chosen PIN, or none.
void choosePin(QWidget *over, std::function<void(std::optional<QString>)> done);

// What every other window shows while the app is locked: a pointer to the main window.
class LockedWindowCover final : public QWidget {
    Q_OBJECT
public:
    // `showMain` brings the main window to the front.
    explicit LockedWindowCover(std::function<void()> showMain, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace app
