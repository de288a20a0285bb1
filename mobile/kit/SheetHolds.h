#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace mobile {

// One open sheet's close guard. A form that must not be left as it is sets a question through
// its SheetHold; mayLeave then asks it (one question at a time: a second request while the user
// is being asked is refused) and answers whether the sheet may close.
class SheetHolds final : public QObject {
    Q_OBJECT

public:
    using Answer = std::function<void(bool)>;
    // Asks the user and answers later, exactly once.
    using Question = std::function<void(Answer)>;

    explicit SheetHolds(QObject *parent = nullptr) : QObject(parent) { }

    void setQuestion(Question question) { _ask = std::move(question); }
    bool hasQuestion() const { return bool(_ask); }
    bool asking() const { return _asking; }

    // Answers at once when no question is set (true) or one is open (false); otherwise asks. A
    // question that throws clears the open mark and the error goes on to the caller.
    void mayLeave(Answer answer);

private:
    Question _ask;
    bool _asking = false;
};

// Attached to a form inside a sheet: while hold is set, the sheet's Done, Escape and drag ask
// the question first (no question, or no answer, counts as no). The last hold to apply wins;
// the hold lets go when it is destroyed.
class SheetHold final : public QObject {
    Q_OBJECT

public:
    explicit SheetHold(QWidget *form);
    ~SheetHold() override;

    void set(bool hold, SheetHolds::Question question = {});
    // Applies again (after the form was placed into a sheet).
    void apply();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> _form;
    QPointer<SheetHolds> _holds;
    bool _hold = false;
    SheetHolds::Question _question;
};

} // namespace mobile
