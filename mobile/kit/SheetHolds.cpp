#include "mobile/kit/SheetHolds.h"

#include "mobile/kit/SheetFrame.h"

#include <QEvent>
#include <QWidget>

#include <memory>

namespace mobile {

void SheetHolds::mayLeave(Answer answer)
{
    if (!_ask) {
        answer(true);
        return;
    }
    if (_asking) {
        answer(false);
        return;
    }
    _asking = true;
    QPointer<SheetHolds> self(this);
    auto once = std::make_shared<bool>(false);
    try {
        _ask([self, once, answer](bool yes) {
            if (*once) return;
            *once = true;
            if (self) self->_asking = false;
            answer(yes);
        });
    } catch (...) {
        _asking = false;
        throw;
    }
}

SheetHold::SheetHold(QWidget *form) : QObject(form), _form(form) { form->installEventFilter(this); }

SheetHold::~SheetHold()
{
    if (_holds) _holds->setQuestion({});
}

void SheetHold::set(bool hold, SheetHolds::Question question)
{
    _hold = hold;
    _question = std::move(question);
    apply();
}

void SheetHold::apply()
{
    SheetFrame *frame = _form ? SheetFrame::of(_form) : nullptr;
    SheetHolds *holds = frame ? frame->holds() : nullptr;
    if (_holds && _holds != holds) _holds->setQuestion({});
    _holds = holds;
    if (!_holds) return;
    if (!_hold) {
        _holds->setQuestion({});
        return;
    }
    SheetHolds::Question question = _question;
    _holds->setQuestion([question](SheetHolds::Answer answer) {
        if (!question) {
            answer(false);
            return;
        }
        question(std::move(answer));
    });
}

bool SheetHold::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _form && event->type() == QEvent::ParentChange) apply();
    return QObject::eventFilter(watched, event);
}

} // namespace mobile
