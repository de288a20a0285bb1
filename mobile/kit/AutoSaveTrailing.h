#pragma once

#include <QPointer>
#include <QWidget>

namespace vault {
class AutoSaver;
}
namespace kit {
class AutoSaveMark;
}

namespace mobile {

class PhoneUndoButton;

// The trailing part of the header of the phone's key and login detail pages: the auto-save mark
// and, once a save can be undone, the undo button after it.
class AutoSaveTrailing final : public QWidget {
    Q_OBJECT

public:
    explicit AutoSaveTrailing(vault::AutoSaver *saver, QWidget *parent = nullptr);

    kit::AutoSaveMark *mark() const { return _mark; }
    PhoneUndoButton *undoButton() const { return _undo; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    QPointer<vault::AutoSaver> _saver;
    kit::AutoSaveMark *_mark;
    PhoneUndoButton *_undo;
};

} // namespace mobile
