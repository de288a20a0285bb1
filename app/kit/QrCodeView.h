#pragma once

#include "core_api/wire/records/EnrolRecords.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

namespace kit {

// Paints a known QR matrix in a white rounded square with the standard quiet zone: the side is
// split into n + 8 cells, four on each side stay white, and each dark module is filled half a
// pixel larger to the right and below, so neighbours overlap without hairline gaps.
class QrMatrixView : public QWidget {
    Q_OBJECT

public:
    QrMatrixView(wire::QrMatrix matrix, double side, QWidget *parent = nullptr);

    const wire::QrMatrix &matrix() const { return _matrix; }
    void setMatrix(wire::QrMatrix matrix);
    // The module's cell size and where the first module starts, for the view's side.
    double cellSize() const;
    double margin() const;
    QSize sizeHint() const override;

    static constexpr int quietZone = 4;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    wire::QrMatrix _matrix;
    double _side;
};

// Shows a text as a QR code. The matrix comes from the core (enrol.qrMatrix) on every build; a
// text the core cannot encode shows an error state with the core's message instead.
class QrCodeView final : public QWidget {
    Q_OBJECT

public:
    using MatrixOf = std::function<wire::QrMatrix(const std::string &)>;

    QrCodeView(const QString &text, double side, QWidget *parent = nullptr);

    void setText(const QString &text);
    // The error shown, none while the code shows.
    const std::optional<QString> &error() const { return _error; }
    QrMatrixView *matrixView() const { return _matrixView; }

    // The process-wide source of matrices: the core's operation unless a test sets another.
    static MatrixOf &matrixOf();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void build();
    QString _text;
    double _side;
    QrMatrixView *_matrixView;
    std::optional<QString> _error;
};

// The e-mail address shortened to fit a width: the part before the last "@" is cut in the
// middle with "…", keeping its first characters, its last two when nine or more fit, and the
// whole domain. Cuts fall between grapheme clusters.
QString fitEmail(const QString &address, const std::function<double(const QString &)> &measure, double width);

// One line showing an e-mail address fitted to its width; reads out the full address.
class FittedEmail final : public QWidget {
    Q_OBJECT

public:
    FittedEmail(const QString &address, QFont font, std::function<QColor()> colour, Qt::Alignment alignment,
                QWidget *parent = nullptr);
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _address;
    QFont _font;
    std::function<QColor()> _colour;
    Qt::Alignment _alignment;
};

} // namespace kit
