#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

namespace diagnostics {

// Five stars for a rating of 1 to 5: a filled star up to the rating, an outline beyond it; the
// star under the pointer shows in the accent colour. Keys "feedback-stars", "feedback-star-N".
class StarRow final : public QWidget {
    Q_OBJECT

public:
    // A star's colour, lit (filled or under the pointer) or not; the desktop's tokens by default.
    using Colour = std::function<QColor(const QWidget *star, bool lit)>;
    // Each star `starSize` across in a square tap area of `tapSize`; centred or from the start.
    StarRow(double starSize, int tapSize, bool centred, const QString &language, Colour colour = {},
            QWidget *parent = nullptr);
    void setRating(std::optional<int> rating);
    QWidget *star(int n) const { return _stars.at(size_t(n - 1)); }

Q_SIGNALS:
    void tapped(int n);

private:
    std::array<QWidget *, 5> _stars{};
    std::optional<int> _rating;
};

} // namespace diagnostics
