#pragma once

#include "app/kit/AnyIcon.h"

#include "data/vault/AutoSaver.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace kit {

class AutoSaveMark;
class ButtonFrame;
class CollapsedStrip;
class ElidedText;
class SidePanel;
class WithInspector;

// The texts of the inspector frame and its unsaved-changes question in the app's four languages.
struct InspectorTexts {
    QString hideDetails, showDetails, close, notSaved, undo, undoTooltip, cancel, save, saveTooltip;
    QString unsavedTitle; // "{name}" stands for the item's name
    QString unsavedText, dontSave;

    // "en", "es", "fr" or "it"; any other code gives English.
    static const InspectorTexts &of(const QString &language);
    // The language of the widget's locale.
    static const InspectorTexts &of(const QWidget *widget);
};

// A 30 by 30 icon button of the inspector's header: the icon at 17 px in the muted colour.
class HeaderIcon final : public QWidget {
    Q_OBJECT

public:
    HeaderIcon(AnyIcon::Source icon, const QString &tooltip, std::function<void()> onPressed,
               QWidget *parent = nullptr);
    QSize sizeHint() const override { return {30, 30}; }
    void click();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    AnyIcon::Source _icon;
    std::function<void()> _onPressed;
    bool _hover = false;
};

// The side editor of a list page: a header (icon tile, title, subtitle, save-state mark, the
// page's extra elements, Hide details and Close), an optional note, a scrolling body of cards and
// a footer with the page's buttons and, by how the form saves, Undo or Cancel and Save. Its width
// and its collapsed state are shared by every inspector of the process for the run.
class Inspector final : public QWidget {
    Q_OBJECT

public:
    struct Params {
        QString title;
        QString subtitle;
        AnyIcon::Source icon = char32_t(0xe88e); // the standard "info" symbol
        ColourRole accent;                       // the muted text colour when absent
        std::vector<QWidget *> sections;
        std::function<void()> onClose;
        std::function<void()> onSave;
        std::function<void()> onCancel; // Cancel runs onClose when absent
        bool dirty = false;
        std::vector<QWidget *> footer;  // page buttons at the footer's left
        std::vector<QWidget *> actions; // extra header elements before Hide details and Close
        QString note;
        bool monoSubtitle = false;
        vault::AutoSaver *saver = nullptr; // auto-save mode: Undo instead of Cancel and Save
    };

    static constexpr double minWidth = 320;
    static constexpr double maxWidth = 640;
    static constexpr double collapsedWidth = 44;

    explicit Inspector(Params params, QWidget *parent = nullptr);
    ~Inspector() override;

    const Params &params() const { return _params; }

    // --- the values shared by every inspector ---
    static double sharedWidth();
    static void setSharedWidth(double width);
    static bool detailsHidden();
    static void setDetailsHidden(bool hidden);
    // The widest an inspector may be in a window this wide: clamp(W - 512, 320, 640).
    static double upperLimit(double windowWidth);
    // Whether the app is locked (then the inspector takes no keys); set once for the process.
    static std::function<bool()> &lockTest();

    // --- layout ---
    // The width drawn: the whole area when filling, the collapsed strip's width when collapsed,
    // else the shared width within 320 and the window's upper limit.
    double shownWidth() const;
    // One drag step of the resize strip, dx positive to the right: dragging left widens.
    void resizeBy(double dx);
    // Whether the inspector takes the whole area (the WithInspector that holds it is narrow).
    bool fills() const { return _fills; }
    void updateFills();
    bool collapsed() const { return detailsHidden() && !_fills; }

    // --- state ---
    // Editing mode: a save action and no auto-saver (Cancel and Save are shown).
    bool editing() const { return bool(_params.onSave) && !_saver; }
    vault::AutoSaver *saver() const { return _saver; }
    // Whether the keyboard's Escape, Ctrl+S and Ctrl+Z are meant for this inspector.
    bool inFront() const;
    // The inspector's keyboard handler: true when it took the key.
    bool handleKey(const QKeyEvent &event);

    // --- updates from the form ---
    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    void setDirty(bool dirty);
    void setSaver(vault::AutoSaver *saver);
    void setNote(const QString &note);
    void setAccent(ColourRole accent);
    void setSections(std::vector<QWidget *> sections);
    // Called by the form after every change of its values: refreshes the marks and Save, and
    // lets the auto-saver compare once the change is drawn.
    void refresh();

    // --- parts, for the page and tests ---
    QWidget *body() const { return _bodyContent; }
    QScrollArea *scroll() const { return _scroll; }
    CollapsedStrip *strip() const { return _strip; }
    QColor accent() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The shown width changed (a drag, the window, collapsing); the side panel lays out again.
    void widthChanged();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    WithInspector *holder() const;
    void buildHeader();
    void buildFooter();
    void applyMode();
    void refreshFooter();
    void scheduleCheck();
    void placeResizeStrip();

    Params _params;
    QPointer<vault::AutoSaver> _saver;
    QMetaObject::Connection _saverListener;
    std::function<bool()> _locked;
    bool _fills = false;
    bool _checkScheduled = false;

    QWidget *_full = nullptr;
    QWidget *_header = nullptr;
    QWidget *_tile = nullptr;
    ElidedText *_title = nullptr;
    ElidedText *_subtitle = nullptr;
    QWidget *_dot = nullptr;
    QWidget *_dotBox = nullptr;
    QWidget *_markBox = nullptr;
    AutoSaveMark *_mark = nullptr;
    QWidget *_collapse = nullptr;
    QWidget *_closeIcon = nullptr;
    QWidget *_closeText = nullptr;
    QLabel *_note = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_bodyContent = nullptr;
    QVBoxLayout *_bodyLayout = nullptr;
    QWidget *_footer = nullptr;
    ButtonFrame *_undo = nullptr;
    ButtonFrame *_cancel = nullptr;
    ButtonFrame *_save = nullptr;
    QWidget *_resizeStrip = nullptr;
    CollapsedStrip *_strip = nullptr;
};

// Places a page and its inspector: below 680 px the inspector fills the area and the page beneath
// takes no input; from 680 px it lies over the page's right part below the page's 52 px header
// band. The inspector slides in and out; a new inspector replaces the old one.
class WithInspector final : public QWidget {
    Q_OBJECT

public:
    static constexpr int narrowBelow = 680;
    static constexpr int headerBand = 52;

    explicit WithInspector(QWidget *page, QWidget *parent = nullptr);

    // Shows the inspector, or a form that holds one (none closes it). The key tells a new item
    // from a change of the same one; a change of key fades the new inspector in.
    void setInspector(QWidget *panel, const QString &key);
    QWidget *shown() const { return _shown; }
    Inspector *inspector() const;
    // Lays the page and the inspector out again (the window, the width or the inspector changed).
    void relayout();
    QWidget *page() const;
    bool narrow() const;
    SidePanel *panel() const { return _panel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeShadow();
    QPointer<QWidget> _shown;
    SidePanel *_panel;
    QWidget *_shadow;
};

// A card of the inspector's body: rounded, sheet-coloured, bordered; an optional title row with
// an element at its right, then the rows 12 px apart.
class InspectorSection final : public QWidget {
    Q_OBJECT

public:
    InspectorSection(const QString &title, std::vector<QWidget *> rows, QWidget *trailing = nullptr,
                     QWidget *parent = nullptr);
    QVBoxLayout *rows() const { return _rows; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *_rows;
};

// A short explanation in the inspector: 12 px, line height 1.4, in its colour or the muted one.
class InspectorNote final : public QWidget {
    Q_OBJECT

public:
    explicit InspectorNote(const QString &text, ColourRole color = {}, QWidget *parent = nullptr);
    QColor color() const;
    QString text() const;

private:
    ColourRole _color;
    QLabel *_label;
};

// Rows in a scroll view that can always be scrolled, followed by an area filling the rest of the
// visible height ("list-empty-area"); a click on that area runs onTapEmpty.
class RowList final : public QWidget {
    Q_OBJECT

public:
    RowList(std::vector<QWidget *> rows, std::function<void()> onTapEmpty = {}, QWidget *parent = nullptr);
    QScrollArea *scroll() const { return _scroll; }
    QWidget *emptyArea() const { return _empty; }
    // Sizes the empty area to what the rows leave; lists whose rows change call it after.
    void fitEmpty();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> _onTapEmpty;
    QScrollArea *_scroll;
    QWidget *_content;
    QWidget *_empty;
};

} // namespace kit
