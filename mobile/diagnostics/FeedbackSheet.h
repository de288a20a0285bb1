#pragma once

#include "data/diagnostics/Feedback.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace diagnostics {
class StarRow;
}

namespace mobile {
class FieldRow;
class HapticSwitch;
class SheetBar;
class TextAreaRow;
class TextBlock;
} // namespace mobile

namespace mobile::diagnostics {

// The phone feedback sheet: the same form as the desktop dialog in grouped sections, Send in the
// bar; a send that went closes it with a toast of thanks, a failed one shows why in place of the
// introduction. Closing it while a send runs shows nothing of the outcome.
class FeedbackSheet final : public QWidget {
    Q_OBJECT

public:
    using Close = std::function<void()>;

    FeedbackSheet(product::ProductService &product, const QString &language, Close close, QWidget *parent = nullptr);

    const product::FeedbackDraft &draft() const { return _draft; }
    bool sending() const { return _sending; }
    const std::optional<QString> &error() const { return _error; }
    bool canSend() const { return _draft.ready() && !_sending && _info.has_value(); }

    ::diagnostics::StarRow *stars() const { return _stars; }
    TextAreaRow *message() const { return _message; }
    FieldRow *email() const { return _email; }
    HapticSwitch *publish() const { return _publish; }
    FieldRow *name() const { return _name; }
    SheetBar *bar() const { return _bar; }

    void chooseKind(int index);
    void setPublish(bool on);
    QCoro::Task<void> send();

private:
    void refresh();
    SheetBar *makeBar();

    QPointer<product::ProductService> _product;
    QString _language;
    product::FeedbackTexts _t;
    Close _close;
    product::FeedbackDraft _draft;
    std::optional<product::AppInfo> _info;
    bool _sending = false;
    std::optional<QString> _error;

    QVBoxLayout *_column;
    SheetBar *_bar;
    ::diagnostics::StarRow *_stars;
    TextBlock *_ratingFooter;
    QWidget *_kinds;
    TextAreaRow *_message;
    FieldRow *_email, *_name;
    HapticSwitch *_publish;
};

// Opens the sheet over the context's window; completes once it has closed.
QCoro::Task<void> openFeedback(QWidget *context, product::ProductService &product, QString language);
// The profile tab's "Rate and send feedback".
QCoro::Task<void> openRateAndFeedback(QWidget *context, product::ProductService &product, QString language);

} // namespace mobile::diagnostics
