#pragma once

#include "mobile/terminal/DockColors.h"

#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;

namespace mobile {

// The 44-px bar above the open overview: while browsing a "Select" button; while choosing
// "Cancel", the title ("Choose sessions" or how many are chosen) and "Type to all" (enabled from
// two, in the danger colour when a production session is among them); while writing only the
// hint that a tap leaves a session out or brings it back.
class OverviewBar final : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        std::optional<int> chosen; // none while browsing
        bool production = false;
        bool writing = false;
        DockColors colors;
        std::function<void()> onSelect, onCancel, onTypeToAll;
    };

    static constexpr int kHeight = 44;

    OverviewBar(const QString &language, Inputs inputs, QWidget *parent = nullptr);
    void setInputs(Inputs inputs);
    QSize sizeHint() const override { return {390, kHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();

    QString _language;
    Inputs _in;
    QAbstractButton *_select;
    QAbstractButton *_cancel;
    QAbstractButton *_typeAll;
    QLabel *_title;
    QLabel *_hint;
};

} // namespace mobile
