#pragma once

#include <QAbstractButton>
#include <QPointer>

namespace vault {
class AutoSaver;
}

namespace mobile {

// The undo button of the phone's auto-saving forms: the turning-back arrow in the accent colour,
// 44 by 44 at least, that undoes the auto-saver's last step. Enabled while there is a save to
// undo. A tap does not take the focus, so a secret field being typed keeps it.
class PhoneUndoButton final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kIconSize = 22;
    static constexpr int kMinimumSide = 44;

    explicit PhoneUndoButton(vault::AutoSaver *saver, QWidget *parent = nullptr);

    void setAutoSaver(vault::AutoSaver *saver);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    QPointer<vault::AutoSaver> _saver;
    QMetaObject::Connection _listener;
};

} // namespace mobile
