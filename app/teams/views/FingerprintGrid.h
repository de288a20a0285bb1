#pragma once

// A key fingerprint as numbered boxes, one box per group, so that two people comparing it over a
// call can name a group by its number. The desktop form lays 64-wide boxes out in a wrapping row;
// the phone form sizes its boxes so that four fit on a line. Each box is one element for screen
// readers, which spell its characters.

#include <QWidget>

#include <vector>

namespace teams {

class FingerprintGrid final : public QWidget {
    Q_OBJECT

public:
    enum class Form { desktop, phone };
    FingerprintGrid(const QString &fingerprint, const QString &language, Form form = Form::desktop,
                    QWidget *parent = nullptr);

    // The width of one box at a width given to the grid.
    int boxWidth(int available) const;
    const std::vector<QWidget *> &boxes() const { return _boxes; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int place(int width, bool move) const;

    Form _form;
    std::vector<QWidget *> _boxes;
};

} // namespace teams
