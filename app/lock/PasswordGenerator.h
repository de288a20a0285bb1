#pragma once

#include "app/lock/PasswordGen.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QSlider;

namespace app {

// The generator's content, shared by the desktop dialog and the phone sheet: the password with
// "Another one" and copy, its strength, the length and the two sets. Each change makes a new
// password; a change of the recipe becomes the last recipe of its form at once.
class PasswordGeneratorPanel final : public QWidget {
    Q_OBJECT
public:
    enum class Form { desktop, phone };
    PasswordGeneratorPanel(Form form, QWidget *parent = nullptr);

    const QString &password() const { return _password; }
    const PasswordRecipe &recipe() const { return _recipe; }
    QString strengthText() const;
    void setRecipe(const PasswordRecipe &recipe);
    void again();
    // The last recipe of the form, for the life of the process.
    static PasswordRecipe &lastRecipe(Form form);

private:
    void show();

    Form _form;
    PasswordRecipe _recipe;
    QString _password;
    QPlainTextEdit *_shown;
    QLabel *_strength;
    QLabel *_lengthLabel;
    QSlider *_length;
};

// The desktop dialog: the password to use, or none when cancelled.
QCoro::Task<std::optional<QString>> showPasswordGenerator(QWidget *context);
// The phone sheet over the window of `context`; `done` gets the password or none.
void openPasswordGenerator(QWidget *context, std::function<void(std::optional<QString>)> done);

} // namespace app
