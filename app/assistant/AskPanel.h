#pragma once

#include "assist/AskController.h"

#include "app/kit/ModalHost.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace kit {
class KitLabel;
class ModalRoute;
class ModelColumn;
class RowsModel;
class SweepLine;
} // namespace kit

namespace assistant {

class AskHome;

// The desktop Ask panel: a request field over the answer, its rows filled while the model writes
// and chosen with the arrows and Return or a click. It only ever hands the chosen suggestion to its
// callback; nothing runs. Its controller is disposed when it closes.
class AskPanel final : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 620;
    static constexpr int slotHeight = 52;
    static constexpr int listMaxHeight = 440;

    AskPanel(AskHome &home, std::optional<vault::ServerOs> os, QString language, QString initial,
             assist::AskController::Choose choose, QWidget *parent = nullptr);
    ~AskPanel() override;

    assist::AskController &controller() const { return *_controller; }
    QLineEdit *field() const { return _field; }
    void setRoute(kit::ModalRoute *route) { _route = route; }
    kit::ModalRoute *route() const { return _route; }

    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    using Body = assist::AskBody;

    // Brings the body to the controller's state.
    void refresh();
    void makeBody(Body kind);
    void styleField();
    void keepPlace();
    QWidget *answerList();
    QWidget *lineView(const assist::AskLine &line);
    QWidget *slotView(const assist::AskLine &slot);
    QWidget *rowView(const assist::AskLine &row);

    AskHome &_home;
    std::unique_ptr<assist::AskController> _controller;
    QLineEdit *_field = nullptr;
    kit::SweepLine *_progress = nullptr;
    QWidget *_body = nullptr;
    QVBoxLayout *_bodyLayout = nullptr;
    Body _bodyKind = Body::none;
    QScrollArea *_scroll = nullptr;
    // The answer's lines and the column of their rows.
    kit::RowsModel *_lines = nullptr;
    kit::ModelColumn *_column = nullptr;
    kit::KitLabel *_footer = nullptr;
    QPointer<kit::ModalRoute> _route;
    bool _placing = false;
};

// Opens the panel over the window for the active tab's focused pane; with no tab and no text,
// says to open a terminal first instead. A chosen command is typed on that pane's line.
void showAsk(QWidget *context, const QString &initial = {});

} // namespace assistant
