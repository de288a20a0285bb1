// Renders every desktop control in its states, in dark and in light, at device pixel ratios 1
// and 2, into PNG files in the build tree; checks the contrast of the text each control draws.
#include "Contrast.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/DeskLists.h"
#include "app/kit/Dialogs.h"
#include "app/kit/Field.h"
#include "app/kit/HoverBox.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/Motion.h"
#include "app/kit/QrCodeView.h"
#include "app/kit/QvGlyph.h"
#include "app/kit/Rows.h"
#include "app/kit/SystemAppearance.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace kit;
using kit_test::contrast;

namespace {

QString outputDir() { return QStringLiteral(QV_TEST_OUTPUT_DIR); }

class Page final : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), T::paper());
    }
};

void enter(QWidget *w)
{
    QEnterEvent e(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), w->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(w, &e);
}

QWidget *sectionTitle(const QString &text) { return new ElidedText(text, T::font(11.5, 600), &T::textFaint); }

// One row of buttons of a tone in its states: rest, hovered, pressed, focused, disabled, busy.
QWidget *buttonRow(const QString &name, const std::function<ButtonFrame *(bool enabled)> &make,
                   std::vector<std::function<void()>> &after)
{
    auto *row = new QWidget;
    auto *l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(10);
    auto *label = new ElidedText(name, T::font(12), &T::textMuted);
    label->setFixedWidth(76);
    l->addWidget(label);
    ButtonFrame *rest = make(true), *hovered = make(true), *pressed = make(true), *focused = make(true),
                *disabled = make(false), *busy = make(true);
    busy->setBusy(true);
    for (ButtonFrame *b : {rest, hovered, pressed, focused, disabled, busy}) l->addWidget(b);
    l->addStretch(1);
    after.push_back([hovered, pressed, focused] {
        enter(hovered);
        pressed->setDown(true);
        enter(pressed);
        focused->setFocus(Qt::TabFocusReason);
    });
    return row;
}

struct Gallery {
    Page page;
    std::vector<std::function<void()>> after;
    Field *focusedField = nullptr;

    Gallery()
    {
        page.resize(900, 1100);
        auto *grid = new QVBoxLayout(&page);
        grid->setContentsMargins(24, 20, 24, 20);
        grid->setSpacing(10);

        grid->addWidget(sectionTitle(QStringLiteral("BUTTONS  rest · hover · pressed · focused · disabled · busy")));
        grid->addWidget(buttonRow(
            QStringLiteral("Primary"),
            [](bool on) {
                return new PrimaryButton(QStringLiteral("Connect"), on ? ButtonFrame::Action([] {}) : nullptr);
            },
            after));
        grid->addWidget(buttonRow(
            QStringLiteral("Danger"),
            [](bool on) {
                return new PrimaryButton(QStringLiteral("Remove"), on ? ButtonFrame::Action([] {}) : nullptr,
                                         T::danger());
            },
            after));
        grid->addWidget(buttonRow(
            QStringLiteral("Secondary"),
            [](bool on) {
                FlatButton::Options o;
                o.colour = &T::line;
                o.icon = AnyIcon::Source(QvGlyph::share);
                return new FlatButton(QStringLiteral("Share"), on ? ButtonFrame::Action([] {}) : nullptr, o);
            },
            after));
        grid->addWidget(buttonRow(
            QStringLiteral("Ghost"),
            [](bool on) { return new FlatButton(QStringLiteral("Later"), on ? ButtonFrame::Action([] {}) : nullptr); },
            after));
        auto *splitRow = new QHBoxLayout;
        splitRow->addSpacing(86);
        splitRow->addWidget(new SplitButton(
            QStringLiteral("New server"), AnyIcon::Source(QvGlyph::add), [] {}, [](QWidget *) {},
            QStringLiteral("More"), QStringLiteral("new-server-menu")));
        FlatButton::Options compact;
        compact.height = 24;
        compact.colour = &T::line;
        splitRow->addWidget(new FlatButton(
            QStringLiteral("Compact 24"), [] {}, compact));
        FlatButton::Options amberFlat;
        amberFlat.colour = &T::amber;
        amberFlat.height = 28;
        splitRow->addWidget(new FlatButton(
            QStringLiteral("Amber 28"), [] {}, amberFlat));
        splitRow->addStretch(1);
        grid->addLayout(splitRow);

        grid->addWidget(sectionTitle(QStringLiteral("FIELDS  rest · focused · error · secret · disabled")));
        auto *fields = new QGridLayout;
        fields->setAlignment(Qt::AlignTop);
        fields->setHorizontalSpacing(16);
        fields->setVerticalSpacing(6);
        Field::Options a;
        a.label = QStringLiteral("Host name");
        a.hint = QStringLiteral("server.example.com");
        fields->addWidget(new Field(a), 0, 0, Qt::AlignTop);
        Field::Options b;
        b.label = QStringLiteral("User");
        b.value = QStringLiteral("deploy");
        b.prefixIcon = AnyIcon::Source(QvGlyph::profile);
        focusedField = new Field(b);
        fields->addWidget(focusedField, 0, 1, Qt::AlignTop);
        Field::Options c;
        c.label = QStringLiteral("Port");
        c.value = QStringLiteral("70000");
        c.error = QStringLiteral("Use a port from 1 to 65535.");
        fields->addWidget(new Field(c), 1, 0, Qt::AlignTop);
        Field::Options d;
        d.label = QStringLiteral("Password");
        // A saved secret: its reference stays behind the mask; the second one is revealed.
        d.value = QStringLiteral("\u0001qvsec:gallery");
        d.revealer = [](const QString &) -> std::optional<QString> { return QStringLiteral("correct horse"); };
        d.secret = true;
        fields->addWidget(new Field(d), 1, 1, Qt::AlignTop);
        d.label = QStringLiteral("Password (shown)");
        auto *shown = new Field(d);
        shown->toggleHidden();
        fields->addWidget(shown, 4, 0, Qt::AlignTop);
        Field::Options e;
        e.label = QStringLiteral("Key file (mono)");
        e.value = QStringLiteral("~/.ssh/id_ed25519");
        e.monospace = true;
        auto *disabled = new Field(e);
        disabled->editor()->setEnabled(false);
        fields->addWidget(disabled, 2, 0, Qt::AlignTop);
        fields->addWidget(new Choice(QStringLiteral("Terminal theme"), 2,
                                     {{1, QStringLiteral("Paper")}, {2, QStringLiteral("Harbour night")}},
                                     [](const QVariant &) {}),
                          2, 1, Qt::AlignTop);
        Field::Options notes;
        notes.label = QStringLiteral("Notes (3 lines)");
        notes.value = QStringLiteral("Primary database.\nMaintenance on Sundays, 02:00 UTC.");
        notes.maxLines = 3;
        fields->addWidget(new Field(notes), 3, 0, 1, 2, Qt::AlignTop);
        grid->addLayout(fields);

        grid->addWidget(sectionTitle(QStringLiteral("ROWS")));
        auto *table = new QVBoxLayout;
        table->setSpacing(0);
        DenseRow::Options header;
        header.header = true;
        auto *iconSlot = new QWidget;
        iconSlot->setFixedSize(22, 22);
        header.leading = iconSlot;
        table->addWidget(new DenseRow({{3, new HeaderText(QStringLiteral("Name"))},
                                       {3, new HeaderText(QStringLiteral("Address"))},
                                       {2, new HeaderText(QStringLiteral("User"))}},
                                      header));
        const auto row = [](const QString &name, const QString &address, DenseRow::Options o) {
            auto *icon = new EntryIcon(AnyIcon::Source(QvGlyph::server));
            o.leading = icon;
            return new DenseRow({{3, new CellText(name, CellText::strong)},
                                 {3, new CellText(address, CellText::mono)},
                                 {2, new CellText(QStringLiteral("root"), CellText::muted)}},
                                o);
        };
        DenseRow::Options selected;
        selected.selected = true;
        table->addWidget(row(QStringLiteral("web-1 (selected)"), QStringLiteral("10.0.0.11"), selected));
        DenseRow::Options marked;
        marked.marker = T::production();
        table->addWidget(row(QStringLiteral("db-primary (production)"), QStringLiteral("10.0.0.20"), marked));
        auto *hoveredRow = row(QStringLiteral("cache (hovered)"), QStringLiteral("10.0.0.31"), {});
        table->addWidget(hoveredRow);
        table->addWidget(row(QStringLiteral("a very long host name that does not fit its column at all"),
                             QStringLiteral("fd00:1234:5678:9abc::42"), {}));
        grid->addLayout(table);
        after.push_back([hoveredRow] { enter(hoveredRow); });

        auto *lower = new QHBoxLayout;
        auto *toggles = new QVBoxLayout;
        toggles->addWidget(new ToggleRow(QStringLiteral("Reconnect automatically"),
                                         QStringLiteral("Try again with growing pauses after a lost connection."), true,
                                         [](bool) {}));
        toggles->addWidget(new ToggleRow(QStringLiteral("Keep sessions alive"), QString(), false, [](bool) {}));
        auto *qtControls = new QHBoxLayout;
        auto *check = new QCheckBox(QStringLiteral("Check box"));
        check->setChecked(true);
        qtControls->addWidget(check);
        qtControls->addWidget(new QCheckBox(QStringLiteral("Off")));
        auto *radio = new QRadioButton(QStringLiteral("Radio"));
        radio->setChecked(true);
        qtControls->addWidget(radio);
        auto *progress = new QProgressBar;
        progress->setValue(62);
        progress->setTextVisible(false);
        progress->setFixedHeight(6);
        qtControls->addWidget(progress, 1);
        toggles->addLayout(qtControls);
        toggles->addWidget(new DeskTileFooter(nullptr, QStringLiteral("Last used 2 days ago"), std::nullopt, nullptr));
        auto *footerAction = new QHBoxLayout;
        footerAction->addWidget(new DeskFooterAction(QStringLiteral("Show the 4 port rules"), [] {}));
        footerAction->addStretch(1);
        toggles->addLayout(footerAction);
        toggles->addWidget(new DeskPath(QStringLiteral("Servers"), QStringLiteral("Production"), [] {}));
        toggles->addStretch(1);
        lower->addLayout(toggles, 3);
        wire::QrMatrix m;
        lower->addWidget(new QrCodeView(QStringLiteral("quorvane-enrol:1:gallery"), 150), 0, Qt::AlignTop);
        auto *email = new FittedEmail(QStringLiteral("alexander.hamilton-longname@example.com"), T::font(13),
                                      &T::textMuted, Qt::AlignLeft);
        email->setFixedWidth(190);
        auto *side = new QVBoxLayout;
        side->addWidget(email);
        side->addWidget(new EmptyState(AnyIcon::Source(QvGlyph::key), QStringLiteral("No keys yet"),
                                       QStringLiteral("Add a key to sign in without a password.")));
        lower->addLayout(side, 2);
        grid->addLayout(lower, 1);
    }
};

void save(QWidget *widget, const QString &name, double ratio)
{
    QImage image((widget->size() * ratio), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    widget->render(&image);
    ASSERT_TRUE(image.save(outputDir() + QLatin1Char('/') + name + QStringLiteral(".png"))) << name.toStdString();
}

} // namespace

// QR codes in the gallery come from a stand-in encoder here; the real one is tested with the core.
TEST(KitGallery, RendersEveryControlInDarkAndLight)
{
    const auto keep = QrCodeView::matrixOf();
    QrCodeView::matrixOf() = [](const std::string &) {
        wire::QrMatrix m;
        m.size = 21;
        m.modules.resize(21 * 21);
        for (uint32_t i = 0; i < 21; ++i)
            for (uint32_t j = 0; j < 21; ++j) {
                const bool finder = (i < 7 && j < 7) || (i < 7 && j > 13) || (i > 13 && j < 7);
                const uint32_t fi = i > 13 ? i - 14 : i, fj = j > 13 ? j - 14 : j;
                m.modules[i * 21 + j] = finder
                    ? (fi == 0 || fi == 6 || fj == 0 || fj == 6 || (fi >= 2 && fi <= 4 && fj >= 2 && fj <= 4))
                    : ((i * 7 + j * 3) % 5 == 0);
            }
        return m;
    };
    Motion::setReduced(true);
    for (Brightness b : {Brightness::dark, Brightness::light}) {
        applyAppearance(b);
        const QString tag = b == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        Gallery gallery;
        gallery.page.show();
        QApplication::setActiveWindow(&gallery.page);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&gallery.page));
        // Focus rings show after keyboard use, as on the desktop.
        QKeyEvent keyUse(QEvent::KeyPress, Qt::Key_F24, Qt::NoModifier);
        QApplication::sendEvent(&gallery.page, &keyUse);
        // Run in reverse so the primary row's focused button ends up with the focus.
        for (auto it = gallery.after.rbegin(); it != gallery.after.rend(); ++it) (*it)();
        QCoreApplication::processEvents();
        save(&gallery.page, QStringLiteral("kit-gallery-") + tag, 1);
        save(&gallery.page, QStringLiteral("kit-gallery-") + tag + QStringLiteral("@2x"), 2);
        gallery.focusedField->editor()->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        save(&gallery.page, QStringLiteral("kit-gallery-") + tag + QStringLiteral("-field-focus"), 1);

        // Text each control draws, against the fill it draws it on.
        const QColor paper = T::paper();
        EXPECT_GE(contrast(T::text(), kit_test::over(T::glass(T::isLight() ? 0.035 : 0.05), paper)), 4.5);
        EXPECT_GE(contrast(T::text(), kit_test::over(T::glass(0.1), paper)), 4.5);
        EXPECT_GE(contrast(T::text(), T::field()), 4.5);
        EXPECT_GE(contrast(T::textFaint(), T::field()), 4.5);
        EXPECT_GE(contrast(T::danger(), T::field()), 4.5);
        EXPECT_GE(contrast(T::text(), T::amberWash()), 4.5);
        EXPECT_GE(contrast(T::textMuted(), kit_test::over(T::hover(), paper)), 4.5);
        // The label sits mid-height, where a hovered danger fill is halfway between its colours.
        EXPECT_GE(
            contrast(T::onAccent(), mix(mix(T::danger(), Qt::white, 0.2), mix(T::danger(), Qt::white, 0.06), 0.5)),
            4.5);
        EXPECT_GE(contrast(T::onAccent(), mix(T::danger(), Qt::white, 0.12)), 4.5);
        EXPECT_GE(contrast(QColor::fromRgba(T::onAmber), QColor::fromRgba(T::amberHovered.bottom)), 4.5);
    }
    applyAppearance(Brightness::dark);
    Motion::setReduced(false);
    QrCodeView::matrixOf() = keep;
}

TEST(KitGallery, RendersDialogsInDarkAndLight)
{
    Motion::setReduced(true);
    for (Brightness b : {Brightness::dark, Brightness::light}) {
        applyAppearance(b);
        const QString tag = b == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        Page window;
        window.resize(760, 520);
        auto *column = new QVBoxLayout(&window);
        column->addWidget(new SectionBar(QStringLiteral("Servers"), {new FlatButton(QStringLiteral("Import"), [] {})}));
        column->addStretch(1);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const auto shoot = [&](const QString &name) {
            for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
            save(&window, QStringLiteral("kit-dialog-") + name + QLatin1Char('-') + tag, 1);
            save(&window, QStringLiteral("kit-dialog-") + name + QLatin1Char('-') + tag + QStringLiteral("@2x"), 2);
            ModalHost::of(&window)->top()->dismiss();
            QCoreApplication::processEvents();
        };
        dialogs::HostKeyAsk key{QStringLiteral("db.example.net"), 22, QStringLiteral("ssh-ed25519"),
                                QStringLiteral("SHA256:4uSkcc2b3mJZ0u2nT5u7bE3lJZpG8c1PqT0r7xKx7pQ")};
        dialogs::askHostKey(&window, key, true,
                            dialogs::SavedKey{QStringLiteral("ssh-rsa"),
                                              QStringLiteral("SHA256:nQ1bX3Z8hK2mLq5rVt7wYz9aBcDeFgHiJkLmNoPqRsT")});
        shoot(QStringLiteral("host-key-changed"));
        dialogs::askBeforeInput(&window, QStringLiteral("Run on production?"),
                                QStringLiteral("sudo systemctl restart nginx && journalctl -u nginx -n 50"),
                                {QStringLiteral("db-primary is marked as production.")}, QStringLiteral("Run"));
        shoot(QStringLiteral("before-input"));
        dialogs::PromptAsk prompts;
        prompts.origin = QStringLiteral("bastion");
        prompts.viaJump = true;
        prompts.name = QStringLiteral("Duo two-factor");
        prompts.instructions = QStringLiteral("Enter your password, then the code from your phone.");
        prompts.prompts = {{QStringLiteral("Password"), false}, {QStringLiteral("Passcode"), true}};
        dialogs::askPrompts(&window, prompts);
        shoot(QStringLiteral("prompts"));
        dialogs::confirmRemove(&window, QStringLiteral("Remove 3 servers?"),
                               QStringLiteral("They move to the trash, where you can restore them for 30 days."));
        shoot(QStringLiteral("remove"));
    }
    applyAppearance(Brightness::dark);
    Motion::setReduced(false);
}
