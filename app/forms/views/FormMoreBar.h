#pragma once

// The "more" bar both shells' forms show where a long form folds its less common settings.

#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace forms {

// The bar that folds a long form's less common settings: "Show more" with a summary of what lies
// behind it (and a badge counting what the item sets there), or "Show less". The form keeps the
// open state; a click anywhere runs onTap.
class FormMoreBar final : public QWidget {
    Q_OBJECT

public:
    FormMoreBar(const QString &language, bool open, QStringList changed, std::function<void()> onTap,
                std::optional<QString> summary = std::nullopt, QWidget *parent = nullptr);

    QString title() const;
    // Changes the bar in place, for forms whose layout must not move around a replaced bar.
    void setState(bool open, QStringList changed);
    // The summary line of a closed bar, empty while open.
    QString summaryText() const;
    // The badge's text, empty when nothing is changed or the bar is open.
    QString badgeText() const;

    // The changed names joined by ", ", else the form's own summary, else the default one.
    static QString formMoreSummary(const QString &language, const QStringList &changed,
                                   const std::optional<QString> &summary);

    QSize sizeHint() const override;
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    // The first summary line's room taken by the badge and the two spaces after it.
    double badgeRoom() const;

    QString _language;
    bool _open;
    QStringList _changed;
    std::function<void()> _onTap;
    std::optional<QString> _summary;
    double _turn;
    bool _hover = false;
    QVariantAnimation *_motion;
};

} // namespace forms
