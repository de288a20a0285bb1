#pragma once

#include <QGraphicsEffect>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <optional>

class QVariantAnimation;

namespace kit {

// The entrance of items that newly appear in a list: the list hands over the keys it shows at each
// update, and an item whose key was not there before fades in while it scales about its centre
// from 0.94 to 1 (240 ms along the easing curve, or 420 ms along the spring). The keys of the
// first update, and those of a bulk change (more than 4 new keys making up more than half of the
// list, as when another group or filter shows), never animate; under reduced motion nothing does.
// Painted lists ask for an item's step and repaint on `advanced`; widgets take an ArrivalEffect.
class Arrivals final : public QObject {
    Q_OBJECT

public:
    explicit Arrivals(bool spring = false, QObject *parent = nullptr);

    // The keys that arrive when a list showing `known` comes to show `now`.
    static QSet<QString> arriving(const QSet<QString> &known, const QSet<QString> &now);

    // The keys the list shows now; new ones begin their entrance.
    void update(const QStringList &keys);

    // How far an arriving item has come: `fade` the plain progress, `scale` along the curve. None
    // for an item that shows still.
    struct Step {
        double fade = 1;
        double scale = 1;
        double scaleFactor() const { return 0.94 + 0.06 * scale; }
    };
    std::optional<Step> step(const QString &key) const;
    bool running() const { return !_runs.isEmpty(); }

Q_SIGNALS:
    void advanced();

private:
    bool _spring;
    bool _started = false;
    QSet<QString> _known;
    QHash<QString, QVariantAnimation *> _runs;
};

// Draws a widget faded and scaled about its centre: the look of one arriving tile.
class ArrivalEffect final : public QGraphicsEffect {
    Q_OBJECT

public:
    explicit ArrivalEffect(QObject *parent = nullptr);
    void setStep(Arrivals::Step step);

protected:
    void draw(QPainter *painter) override;

private:
    Arrivals::Step _step{0, 0};
};

// Starts the entrance of one widget that just arrived (a tile): it is drawn through an
// ArrivalEffect until the entrance ends, then plainly. Nothing under reduced motion.
void arriveWidget(QWidget *widget, bool spring = false);

} // namespace kit
