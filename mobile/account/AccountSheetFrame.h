#pragma once

#include "app/kit/AnyIcon.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QVBoxLayout;

namespace mobile {
class FittedSheet;
class SheetHold;
} // namespace mobile

namespace mobile::accountpage {

// What the account's sheets share: a bar, a body rebuilt from the sheet's state (keeping the
// focus on the field that had it), a hold while a call runs, and the closing with a flag.
class AccountSheetFrame : public QWidget {
    Q_OBJECT

public:
    explicit AccountSheetFrame(QWidget *parent = nullptr);
    ~AccountSheetFrame() override;

    // Opens the sheet over the context's window and completes with the flag it closed with
    // (false when it was dismissed).
    static QCoro::Task<bool> run(QWidget *context, AccountSheetFrame *sheet);

    void finish(bool result);
    bool closed() const { return _closed; }

protected:
    // Replaces the bar and the body with new ones.
    void place(QWidget *bar, std::vector<QWidget *> sections);
    void hold(bool on);
    virtual void rebuild() = 0;
    // Whether the sheet is still shown (an answer that comes later is dropped otherwise).
    std::shared_ptr<bool> alive() const { return _alive; }

private:
    QVBoxLayout *_layout;
    QWidget *_bar = nullptr;
    QWidget *_body = nullptr;
    mobile::SheetHold *_hold;
    QPointer<mobile::FittedSheet> _sheet;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    std::shared_ptr<bool> _result = std::make_shared<bool>(false);
    bool _closed = false;
};

// Runs `build`, which replaces the views inside `scope`; the field that had the focus before
// (found by its key) gets it back, its cursor where it was.
void keepingFocus(QWidget *scope, const std::function<void()> &build);

// The small turning mark shown under a sheet's sections while its call runs.
QWidget *busyMark();
// The setup key as it is typed into an authenticator app: monospace 16 with 1 of letter spacing
// (key "totp-secret").
QWidget *setupKeyText(const QString &key);
// A line of explanation: an icon of 20 in the secondary colour beside its text.
QWidget *explainLine(const kit::AnyIcon::Source &icon, const QString &text, const QString &key);

} // namespace mobile::accountpage
