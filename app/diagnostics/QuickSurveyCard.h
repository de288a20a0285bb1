#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;

namespace product {
class QuickSurvey;
}

namespace diagnostics {

// The quick survey's card over a shell: the question with five faces, then thanks or "what can
// we improve" with an optional line and "Send". Compact on the phone (the width less 12 px a side),
// 320 px at the right on the desktop.
class QuickSurveyCard final : public QWidget {
    Q_OBJECT
public:
    QuickSurveyCard(product::QuickSurvey &survey, bool compact, const QString &language, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void build();
    void colourTitle();

    product::QuickSurvey &_survey;
    bool _compact;
    QString _language;
    QLabel *_title = nullptr;
};

// Lays the card over its parent (the shell), `bottom` px above the bottom edge, while the survey
// is on screen; asks the survey to consider a moment after each change with nothing shown.
class QuickSurveyHost final : public QObject {
    Q_OBJECT
public:
    QuickSurveyHost(product::QuickSurvey &survey, QWidget *over, bool compact, int bottom, QString language);
    QWidget *card() const { return _card; }
    void rebuild();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    // The controller's survey may go before the shell it covers.
    QPointer<product::QuickSurvey> _survey;
    QPointer<QWidget> _over;
    bool _compact;
    int _bottom;
    QString _language;
    QPointer<QuickSurveyCard> _card;
    int _cardStep = -1;
};

// Nothing else holds the user's attention over the shell: no dialog, sheet, menu or other window
// in front, and no typing in the last five seconds.
bool quietMoment(const QWidget *shell, qint64 lastTypedMs);

} // namespace diagnostics
