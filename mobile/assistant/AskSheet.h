#pragma once

#include "assist/AskController.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLineEdit;
class QVBoxLayout;

namespace kit {
class SweepLine;
}

namespace assistant {
class AskHome;
}

namespace mobile {
class ModelSections;
class TextBlock;
} // namespace mobile

namespace mobile::assistant {

// Ask on the phone: a sheet over the terminal page with the request field, an "Ask" button and
// the answer in grouped lists, the model's suggestions in one section and the library's in
// another. A tap chooses a row: the sheet closes and hands it to its callback; nothing runs.
class AskSheet final : public QWidget {
    Q_OBJECT

public:
    static constexpr int slotHeight = 66;

    AskSheet(::assistant::AskHome &home, std::optional<vault::ServerOs> os, QString language,
             assist::AskController::Choose choose, QString initial = {}, QWidget *parent = nullptr);
    ~AskSheet() override;

    assist::AskController &controller() const { return *_controller; }
    QLineEdit *field() const { return _field; }
    // Closes the sheet it is shown in.
    std::function<void()> close;

private:
    using Body = assist::AskBody;

    // Brings the body to the controller's state.
    void refresh();
    void makeBody(Body kind);
    QWidget *slotView(const assist::AskLine &slot);
    QWidget *tile(const assist::AskLine &row);

    ::assistant::AskHome &_home;
    std::unique_ptr<assist::AskController> _controller;
    QLineEdit *_field = nullptr;
    QWidget *_go = nullptr;
    kit::SweepLine *_progress = nullptr;
    QVBoxLayout *_body = nullptr;
    Body _bodyKind = Body::none;
    // The answer's sections, and the source line shown when no library rows are.
    ModelSections *_sections = nullptr;
    TextBlock *_source = nullptr;
};

// Opens the sheet over the window of the context; a chosen command reaches `type` once the sheet
// has closed, and only when it is a single line.
void showAskSheet(QWidget *context, ::assistant::AskHome &home, std::optional<vault::ServerOs> os, QString language,
                  std::function<void(const QString &command)> type);

} // namespace mobile::assistant
