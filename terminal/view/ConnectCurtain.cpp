#include "terminal/view/ConnectCurtain.h"

#include "terminal/ConnectSteps.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"

#include <QPainter>

namespace terminal {
namespace {

struct StepTexts {
    const char *language;
    const char *names[5];
};

constexpr StepTexts stepTexts[] = {
    {"en", {"Find", "Connect", "Verify", "Log in", "Open"}},
    {"es", {"Buscar", "Conectar", "Verificar", "Iniciar sesión", "Abrir"}},
    {"fr", {"Trouver", "Connecter", "Vérifier", "Se connecter", "Ouvrir"}},
    {"it", {"Trova", "Connetti", "Verifica", "Accedi", "Apri"}},
};

QColor mix(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(float(a.redF() * (1 - t) + b.redF() * t), float(a.greenF() * (1 - t) + b.greenF() * t),
                            float(a.blueF() * (1 - t) + b.blueF() * t));
}

} // namespace

ConnectCurtain::ConnectCurtain(TerminalSession *session, QWidget *parent) : QWidget(parent), _session(session)
{
    setObjectName(QStringLiteral("connect-curtain"));
    if (_session) connect(_session, &TerminalSession::changed, this, &ConnectCurtain::follow);
    follow();
}

void ConnectCurtain::setLanguage(const QString &language)
{
    _language = language;
    update();
}

QStringList ConnectCurtain::stepNames() const
{
    const StepTexts *texts = &stepTexts[0];
    for (const StepTexts &t : stepTexts)
        if (_language == QLatin1String(t.language)) texts = &t;
    QStringList names;
    for (const char *name : texts->names) names << QString::fromUtf8(name);
    return names;
}

int ConnectCurtain::currentStep() const
{
    if (!_session) return 0;
    const auto step = connect_steps::stepOfStage(_session->stage());
    return step ? int(*step) : 0;
}

void ConnectCurtain::follow()
{
    setVisible(_session && _session->state() == SessionState::connecting);
    update();
}

void ConnectCurtain::paintEvent(QPaintEvent *)
{
    if (!_session) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const TerminalTheme &theme = _session->renderer().theme();
    p.fillRect(rect(), theme.background);
    const QColor text = theme.foreground;
    const QColor muted = mix(theme.background, theme.foreground, 0.45);
    const QColor accent = theme.cursor;

    QFont title = font();
    title.setPixelSize(20);
    title.setBold(true);
    p.setFont(title);
    p.setPen(text);
    const double centreY = height() / 2.0;
    p.drawText(QRectF(0, centreY - 90, width(), 30), Qt::AlignCenter, _session->displayName(_language));

    // The steps: dots joined by a line, the done ones and the current one in the accent colour.
    const QStringList names = stepNames();
    const int current = currentStep();
    const double span = std::min(width() - 80.0, 520.0);
    const double left = (width() - span) / 2;
    const double step = span / (names.size() - 1);
    const double y = centreY - 20;
    p.setPen(QPen(muted, 2));
    p.drawLine(QPointF(left, y), QPointF(left + span, y));
    p.setPen(QPen(accent, 2));
    p.drawLine(QPointF(left, y), QPointF(left + current * step, y));
    QFont label = font();
    label.setPixelSize(12);
    p.setFont(label);
    for (int i = 0; i < names.size(); ++i) {
        const QPointF centre(left + i * step, y);
        const bool lit = i <= current;
        p.setPen(Qt::NoPen);
        p.setBrush(lit ? accent : muted);
        p.drawEllipse(centre, i == current ? 7.0 : 5.0, i == current ? 7.0 : 5.0);
        p.setPen(i == current ? text : muted);
        p.drawText(QRectF(centre.x() - step / 2, y + 12, step, 18), Qt::AlignHCenter | Qt::AlignTop, names[i]);
    }

    QFont stage = font();
    stage.setPixelSize(13);
    p.setFont(stage);
    p.setPen(muted);
    const QString shown = _session->stage().isEmpty() ? QStringLiteral("…") : _session->stage();
    p.drawText(QRectF(20, y + 44, width() - 40, 22), Qt::AlignHCenter | Qt::AlignTop,
               p.fontMetrics().elidedText(shown, Qt::ElideRight, width() - 40));
}

} // namespace terminal
