#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>

namespace vault {
class AutoSaver;
}
namespace kit {
class AutoSaveMark;
}

namespace mobile {

class PhoneUndoButton;

// The bar of the phone sheets of the host, group, snippet and tunnel forms while they save by
// themselves: the undo button at the start once a save can be undone, the title above the
// auto-save mark in the middle, and Done at the end. 44 high, on the page colour.
class AutoSaveSheetBar final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 44;

    AutoSaveSheetBar(const QString &title, vault::AutoSaver *saver, std::function<void()> onDone,
                     const QString &doneKey, QWidget *parent = nullptr);

    QString title() const;
    kit::AutoSaveMark *mark() const { return _mark; }
    PhoneUndoButton *undoButton() const { return _undo; }
    QWidget *doneButton() const { return _done; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    QPointer<vault::AutoSaver> _saver;
    std::function<void()> _onDone;
    QWidget *_title;
    kit::AutoSaveMark *_mark;
    PhoneUndoButton *_undo;
    QWidget *_done;
    QWidget *_leading;
    QWidget *_trailing;
};

// The bar of a phone form sheet: while the form saves by itself (a saver is given) the auto-save
// bar with Done, else a sheet bar with Cancel and Done. Their keys are the stem with "-done" and
// "-cancel".
struct FormSheetBar {
    QString autoSavingTitle;
    QString title;
    QString doneLabel;
    QString cancelLabel;
    QString keyStem;
    std::function<void()> onDone;
    std::function<void()> onCancel;
};
QWidget *formSheetBar(vault::AutoSaver *saver, FormSheetBar bar);
// The same for a form whose Done and Cancel are its own functions, run while it lives.
template<class Form> QWidget *formSheetBar(Form *form, void (Form::*done)(), void (Form::*cancel)(), FormSheetBar bar)
{
    QPointer<Form> self(form);
    bar.onDone = [self, done] {
        if (self) (self.data()->*done)();
    };
    bar.onCancel = [self, cancel] {
        if (self) (self.data()->*cancel)();
    };
    return formSheetBar(form->autoSaver(), std::move(bar));
}

} // namespace mobile
