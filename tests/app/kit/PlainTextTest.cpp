// Outside text that looks like markup shows on labels, tooltips and the kit's dialogs as typed.
#include "app/kit/Dialogs.h"
#include "app/kit/KitText.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QTextDocument>
#include <QToolTip>

#include <gtest/gtest.h>

#include <functional>

namespace {

const char *const plainMarkups[] = {
    "<b>x</b>",
    "<img src=/etc/hostname>",
    "<a href=\"https://example.invalid/\">here</a>",
    "<p style=\"display:none\">hidden</p>shown",
    "<h1>big</h1>",
};

// The label Qt shows a tooltip in (a private class of Qt's), while one is up.
QLabel *plainShownTip()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible()) return qobject_cast<QLabel *>(w);
    return nullptr;
}

// The characters a label shows: its text read the way the label reads it (Qt decides an
// automatic label's format by the text's look).
QString plainShownCharacters(const QLabel &label)
{
    const bool rich = label.textFormat() == Qt::RichText ||
        (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
    QTextDocument document;
    if (rich) document.setHtml(label.text());
    else document.setPlainText(label.text());
    return document.toPlainText();
}

void expectPlainAsTyped(QLabel *label, const QString &typed, const char *where)
{
    ASSERT_NE(label, nullptr) << where;
    label->ensurePolished();
    EXPECT_EQ(plainShownCharacters(*label).toStdString(), typed.toStdString()) << where;
}

struct PlainPlace {
    const char *name;
    // Puts `text` where the place shows it and hands back the label that shows it.
    std::function<QLabel *(QWidget &host, const QString &text)> show;
};

class PlainTextTest : public testing::Test {
protected:
    void SetUp() override
    {
        kit::T::usePalette(kit::Brightness::dark);
        kit::buildTheme();
    }
    void TearDown() override { QToolTip::hideText(); }
};

TEST_F(PlainTextTest, OutsideTextShowsAsTypedEverywhere)
{
    const PlainPlace places[] = {
        {"label",
         [](QWidget &host, const QString &text) {
             auto *label = new QLabel(text, &host);
             label->show();
             return label;
         }},
        {"label given text later",
         [](QWidget &host, const QString &text) {
             auto *label = new QLabel(&host);
             label->show();
             label->setText(text);
             return label;
         }},
        {"kit label",
         [](QWidget &host, const QString &text) -> QLabel * {
             return new kit::KitLabel(text, kit::T::font(13), &kit::T::text, &host);
         }},
        {"dialog message",
         [](QWidget &host, const QString &text) -> QLabel * {
             auto *label = kit::dialogMessage(text, 360);
             label->setParent(&host);
             return label;
         }},
        {"widget tooltip",
         [](QWidget &host, const QString &text) {
             host.setToolTip(text);
             QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), host.mapToGlobal(QPoint(5, 5)));
             QApplication::sendEvent(&host, &help);
             return plainShownTip();
         }},
        {"tooltip shown directly",
         [](QWidget &host, const QString &text) {
             QToolTip::showText(host.mapToGlobal(QPoint(5, 5)), text, &host);
             return plainShownTip();
         }},
    };
    for (const PlainPlace &place : places) {
        for (const char *markup : plainMarkups) {
            QWidget host;
            host.resize(400, 200);
            host.show();
            const QString typed = QString::fromUtf8(markup);
            expectPlainAsTyped(place.show(host, typed), typed, place.name);
            QToolTip::hideText();
        }
    }
}

TEST_F(PlainTextTest, LabelsThatAskForRichTextKeepIt)
{
    QWidget host;
    auto *label = new QLabel(&host);
    label->setTextFormat(Qt::RichText);
    label->setText(
        QStringLiteral("<b>%1</b>. %2").arg(QStringLiteral("<i>name</i>").toHtmlEscaped(), QStringLiteral("rest")));
    host.show();
    EXPECT_EQ(label->textFormat(), Qt::RichText);
    // The bold word shows without its tags, the escaped name as typed.
    EXPECT_EQ(plainShownCharacters(*label), QStringLiteral("<i>name</i>. rest"));
}

} // namespace
