#pragma once

#include "app/themes/service/MyThemes.h"
#include "terminal/TerminalTheme.h"

#include <QCoro/QCoroTask>

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
class QStackedWidget;

namespace themes {

class ContrastHint;
class MyThemes;
class ThemePreview;

// A colour square with a hairline border; a button where a tap opens its colour.
class Swatch final : public QAbstractButton {
public:
    explicit Swatch(QSize size, double radius, QWidget *parent = nullptr);
    void setColour(const QColor &colour);
    const QColor &colour() const { return _colour; }
    QSize sizeHint() const override { return _size; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSize _size;
    double _radius;
    QColor _colour;
};

// One editable colour of a theme: how to read it and how to write it (none clears it).
struct ColourSlot {
    QString key;
    QString title;
    std::function<QColor(const terminal::TerminalTheme &)> read;
    std::function<terminal::TerminalTheme(const terminal::TerminalTheme &, std::optional<QColor>)> write;
    bool alpha = false;
    bool canFollowText = false;
};
// background, text, cursor, selection, input, palette-0 … palette-15.
std::vector<ColourSlot> colourSlots(const class MT &mt);

// Edits one colour of the editor's working theme: a hex field and hue, saturation, brightness and
// (for translucent colours) opacity sliders. Every change is in the working theme at once.
class ColourPage final : public QWidget {
    Q_OBJECT
public:
    ColourPage(ColourSlot slot, std::function<const terminal::TerminalTheme &()> working,
               std::function<void(terminal::TerminalTheme)> change, QWidget *parent = nullptr);

    // The colour as typed: applied when it is a colour, else the error shows and nothing changes.
    void typed(const QString &text);
    bool wrong() const { return _wrong; }
    QLineEdit *hexField() const { return _hex; }
    QSlider *slider(const QString &name) const;
    void followText();
    // The working theme changed elsewhere (the editor redraws both).
    void refresh();

Q_SIGNALS:
    void back();

private:
    void apply(QColor colour, bool fromField);
    void takeColour(const QColor &colour);
    void showSliders();

    ColourSlot _slot;
    std::function<const terminal::TerminalTheme &()> _working;
    std::function<void(terminal::TerminalTheme)> _change;
    double _h = 0, _s = 0, _v = 0, _a = 1;
    bool _wrong = false;
    ThemePreview *_preview;
    ContrastHint *_hint;
    Swatch *_swatch;
    QLineEdit *_hex;
    QLabel *_footer;
    std::vector<std::pair<QSlider *, QLabel *>> _sliders;
    QAbstractButton *_follow = nullptr;
};

// The sheet that creates a theme or edits one of the user's: a working copy, saved only on Save.
class ThemeEditor final : public QWidget {
    Q_OBJECT
public:
    ThemeEditor(MyThemes &themes, std::optional<MyTheme> editing, QWidget *parent = nullptr);

    const terminal::TerminalTheme &draft() const { return _draft; }
    void setDraft(terminal::TerminalTheme theme);
    QString name() const;
    const QString &from() const { return _from; }
    bool canSave() const;
    // Makes the named theme the start of a new one; the name follows while it is the suggestion.
    void startFrom(const QString &name);
    void openColour(const QString &key);
    ColourPage *colourPage() const { return _page; }
    void save();
    void duplicate();

    // Called when the sheet is to close (saved, cancelled, duplicated or deleted).
    std::function<void()> onClose;

Q_SIGNALS:
    void draftChanged();

private:
    QString suggested(const QString &from) const;
    void refresh();
    void close();
    QCoro::Task<void> remove();

    MyThemes &_themes;
    std::optional<MyTheme> _editing;
    terminal::TerminalTheme _draft;
    QString _from;
    QStackedWidget *_stack;
    ThemePreview *_preview;
    ContrastHint *_hint;
    QLineEdit *_name;
    QLabel *_problem;
    QComboBox *_start = nullptr;
    QAbstractButton *_save;
    std::vector<std::pair<ColourSlot, std::pair<QLabel *, Swatch *>>> _rows;
    ColourPage *_page = nullptr;
};

// Opens the editor as a dialog over the context's window; completes when it closes.
QCoro::Task<void> openThemeEditor(QWidget *context, MyThemes &themes, std::optional<MyTheme> editing = std::nullopt);

} // namespace themes
