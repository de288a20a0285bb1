#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace mobile {

class AlertBox;
class FieldFrame;

// An alert with one text field: Cancel closes with no value; the accept button (bold, so also
// Enter) checks the text with validate and either shows the problem under the field, in the
// danger colour, or closes with the text as typed. Typing clears a shown problem.
class TextAlert final : public QWidget {
    Q_OBJECT

public:
    using Validate = std::function<std::optional<QString>(const QString &)>;

    TextAlert(const QString &title, const QString &placeholder, const QString &initial = {},
              const QString &acceptLabel = {}, Validate validate = {}, QWidget *parent = nullptr);

    AlertBox *box() const { return _box; }
    QLineEdit *field() const { return _field; }
    QLabel *problem() const { return _problem; }
    void submit();

    QSize sizeHint() const override;

private:
    void refit();

    AlertBox *_box = nullptr;
    QLineEdit *_field = nullptr;
    QLabel *_problem = nullptr;
    FieldFrame *_frame = nullptr;
    Validate _validate;
};

} // namespace mobile
