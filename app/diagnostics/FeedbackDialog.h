#pragma once

#include "app/diagnostics/views/StarRow.h"
#include "data/diagnostics/Feedback.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QCheckBox;
class QComboBox;

namespace kit {
class ButtonFrame;
class Field;
class KitLabel;
} // namespace kit

namespace diagnostics {

// The "What is sent" box: the version, platform and system rows once the app info is known, and
// what goes with them.
QWidget *whatIsSentBox(const product::FeedbackTexts &t, const std::optional<product::AppInfo> &info, int width);

// The desktop feedback dialog's content: the form, and the thank-you view that replaces it once a
// send went. It sends through the product service; closing it while a send runs shows nothing of
// the outcome.
class FeedbackDialog final : public QWidget {
    Q_OBJECT

public:
    FeedbackDialog(product::ProductService &product, const QString &language, QWidget *parent = nullptr);

    const product::FeedbackDraft &draft() const { return _draft; }
    bool sending() const { return _sending; }
    bool sent() const { return _sent; }
    const std::optional<QString> &error() const { return _error; }
    const std::optional<product::AppInfo> &info() const { return _info; }
    bool canSend() const { return _draft.ready() && !_sending && _info.has_value(); }

    StarRow *stars() const { return _stars; }
    QComboBox *kind() const { return _kind; }
    kit::Field *message() const { return _message; }
    kit::Field *email() const { return _email; }
    QCheckBox *publish() const { return _publish; }
    kit::Field *name() const { return _name; }
    kit::ButtonFrame *cancelButton() const { return _cancel; }
    kit::ButtonFrame *sendButton() const { return _send; }
    kit::ButtonFrame *closeButton() const { return _close; }

    QCoro::Task<void> send();

private:
    void refresh();

    QPointer<product::ProductService> _product;
    product::FeedbackTexts _t;
    product::FeedbackDraft _draft;
    std::optional<product::AppInfo> _info;
    bool _sending = false, _sent = false;
    std::optional<QString> _error;

    QWidget *_formPage, *_thanksPage;
    StarRow *_stars;
    QComboBox *_kind;
    kit::Field *_message, *_email, *_name;
    QCheckBox *_publish;
    QWidget *_sentBox;
    kit::KitLabel *_errorText, *_done;
    kit::ButtonFrame *_cancel, *_send, *_close;
};

// Opens the dialog over the context's window (a click outside closes it); returns at once.
void showFeedback(QWidget *context, product::ProductService &product, const QString &language);

} // namespace diagnostics
