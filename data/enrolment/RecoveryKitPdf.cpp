#include "data/enrolment/RecoveryKitPdf.h"

#include "data/PrivateFiles.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>
#include <QTimeZone>

#include <hpdf.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace enrolment {

namespace {

// Page and layout in points (A4 portrait).
constexpr double kPageWidth = 595.28;
constexpr double kPageHeight = 841.89;
constexpr double kMarginX = 56;
constexpr double kMarginY = 52;
constexpr double kContent = kPageWidth - 2 * kMarginX;

struct Rgb {
    double r, g, b;
};
constexpr Rgb rgb(unsigned value)
{
    return {((value >> 16) & 0xff) / 255.0, ((value >> 8) & 0xff) / 255.0, (value & 0xff) / 255.0};
}
constexpr Rgb kInk = rgb(0x1C242C);
constexpr Rgb kMuted = rgb(0x5B6670);
constexpr Rgb kAccent = rgb(0x8A4C08);
constexpr Rgb kLine = rgb(0xD5DBE1);
constexpr Rgb kValueFill = rgb(0xF4F6F8);
constexpr Rgb kWarningFill = rgb(0xF6E6CC);

bool beyondLatin1(const QString &text)
{
    for (const char32_t c : text.toUcs4())
        if (c > 0xFF) return true;
    return false;
}

// libharu reports errors through a C callback; they are kept and thrown once back in C++.
struct Errors {
    HPDF_STATUS first = HPDF_OK;
    HPDF_STATUS detail = 0;
};

void onError(HPDF_STATUS error, HPDF_STATUS detail, void *data)
{
    auto *errors = static_cast<Errors *>(data);
    if (errors->first == HPDF_OK) {
        errors->first = error;
        errors->detail = detail;
    }
}

enum class Face { regular, bold, mono };

struct Style {
    Face face = Face::regular;
    double size = 10;
    Rgb colour = kInk;
    double letterSpacing = 0;
};

// One page being laid out from the top; `y` is the top of what comes next, in PDF coordinates.
class Page {
public:
    Page(HPDF_Doc doc, HPDF_Page page, HPDF_Font fallback) : _doc(doc), _page(page), _fallback(fallback)
    {
        _regular = HPDF_GetFont(doc, "Helvetica", "WinAnsiEncoding");
        _bold = HPDF_GetFont(doc, "Helvetica-Bold", "WinAnsiEncoding");
        _mono = HPDF_GetFont(doc, "Courier-Bold", "WinAnsiEncoding");
    }

    double y = kPageHeight - kMarginY;

    // The lines of a text wrapped at `width`, each encoded for the font that prints it.
    std::vector<std::string> lines(const QString &text, const Style &style, double width, bool breakAnywhere = false)
    {
        use(text, style);
        const std::string encoded = encode(text);
        std::vector<std::string> out;
        size_t start = 0;
        while (start < encoded.size()) {
            const std::string rest = encoded.substr(start);
            HPDF_REAL used = 0;
            HPDF_UINT fits = HPDF_Page_MeasureText(_page, rest.c_str(), HPDF_REAL(width),
                                                   breakAnywhere ? HPDF_FALSE : HPDF_TRUE, &used);
            // A word longer than the width is broken inside it.
            if (fits == 0)
                fits = std::max<HPDF_UINT>(
                    1, HPDF_Page_MeasureText(_page, rest.c_str(), HPDF_REAL(width), HPDF_FALSE, &used));
            std::string line = rest.substr(0, fits);
            while (!line.empty() && line.back() == ' ') line.pop_back();
            out.push_back(line);
            start += fits;
            while (start < encoded.size() && encoded[start] == ' ') ++start;
        }
        if (out.empty()) out.emplace_back();
        return out;
    }

    static double lineHeight(const Style &style) { return style.size * 1.35; }
    static double blockHeight(size_t lineCount, const Style &style)
    {
        return lineCount * style.size + (lineCount > 1 ? (lineCount - 1) * 0.35 * style.size : 0);
    }

    // Prints wrapped lines with their first line's top at `top`; answers the height used.
    double print(const std::vector<std::string> &wrapped, const QString &text, const Style &style, double x, double top)
    {
        use(text, style);
        HPDF_Page_SetRGBFill(_page, HPDF_REAL(style.colour.r), HPDF_REAL(style.colour.g), HPDF_REAL(style.colour.b));
        HPDF_Page_BeginText(_page);
        double baseline = top - style.size * 0.8;
        for (const std::string &line : wrapped) {
            HPDF_Page_TextOut(_page, HPDF_REAL(x), HPDF_REAL(baseline), line.c_str());
            baseline -= lineHeight(style);
        }
        HPDF_Page_EndText(_page);
        return blockHeight(wrapped.size(), style);
    }

    double text(const QString &text, const Style &style, double x, double top, double width)
    {
        return print(lines(text, style, width), text, style, x, top);
    }

    double width(const QString &text, const Style &style)
    {
        use(text, style);
        return HPDF_Page_TextWidth(_page, encode(text).c_str());
    }

    void roundedBox(double x, double top, double w, double h, double radius, double border,
                    const std::optional<Rgb> &fill)
    {
        const double bottom = top - h;
        const double k = radius * 0.5523;
        HPDF_Page_SetLineWidth(_page, HPDF_REAL(border));
        HPDF_Page_SetRGBStroke(_page, HPDF_REAL(kLine.r), HPDF_REAL(kLine.g), HPDF_REAL(kLine.b));
        if (fill) HPDF_Page_SetRGBFill(_page, HPDF_REAL(fill->r), HPDF_REAL(fill->g), HPDF_REAL(fill->b));
        HPDF_Page_MoveTo(_page, HPDF_REAL(x + radius), HPDF_REAL(bottom));
        HPDF_Page_LineTo(_page, HPDF_REAL(x + w - radius), HPDF_REAL(bottom));
        HPDF_Page_CurveTo(_page, HPDF_REAL(x + w - radius + k), HPDF_REAL(bottom), HPDF_REAL(x + w),
                          HPDF_REAL(bottom + radius - k), HPDF_REAL(x + w), HPDF_REAL(bottom + radius));
        HPDF_Page_LineTo(_page, HPDF_REAL(x + w), HPDF_REAL(top - radius));
        HPDF_Page_CurveTo(_page, HPDF_REAL(x + w), HPDF_REAL(top - radius + k), HPDF_REAL(x + w - radius + k),
                          HPDF_REAL(top), HPDF_REAL(x + w - radius), HPDF_REAL(top));
        HPDF_Page_LineTo(_page, HPDF_REAL(x + radius), HPDF_REAL(top));
        HPDF_Page_CurveTo(_page, HPDF_REAL(x + radius - k), HPDF_REAL(top), HPDF_REAL(x), HPDF_REAL(top - radius + k),
                          HPDF_REAL(x), HPDF_REAL(top - radius));
        HPDF_Page_LineTo(_page, HPDF_REAL(x), HPDF_REAL(bottom + radius));
        HPDF_Page_CurveTo(_page, HPDF_REAL(x), HPDF_REAL(bottom + radius - k), HPDF_REAL(x + radius - k),
                          HPDF_REAL(bottom), HPDF_REAL(x + radius), HPDF_REAL(bottom));
        HPDF_Page_ClosePath(_page);
        if (fill) HPDF_Page_FillStroke(_page);
        else HPDF_Page_Stroke(_page);
    }

    void fillRect(double x, double top, double w, double h, const Rgb &colour)
    {
        HPDF_Page_SetRGBFill(_page, HPDF_REAL(colour.r), HPDF_REAL(colour.g), HPDF_REAL(colour.b));
        HPDF_Page_Rectangle(_page, HPDF_REAL(x), HPDF_REAL(top - h), HPDF_REAL(w), HPDF_REAL(h));
        HPDF_Page_Fill(_page);
    }

    void dot(double x, double top, double side, const Rgb &colour)
    {
        HPDF_Page_SetRGBFill(_page, HPDF_REAL(colour.r), HPDF_REAL(colour.g), HPDF_REAL(colour.b));
        HPDF_Page_Circle(_page, HPDF_REAL(x + side / 2), HPDF_REAL(top - side / 2), HPDF_REAL(side / 2));
        HPDF_Page_Fill(_page);
    }

    HPDF_Page page() const { return _page; }

private:
    // The font and encoding of a text: the standard ones for Latin-1, else the fallback.
    void use(const QString &text, const Style &style)
    {
        _wide = _fallback && beyondLatin1(text);
        HPDF_Font font = _wide ? _fallback
                               : (style.face == Face::bold       ? _bold
                                      : style.face == Face::mono ? _mono
                                                                 : _regular);
        HPDF_Page_SetFontAndSize(_page, font, HPDF_REAL(style.size));
        HPDF_Page_SetCharSpace(_page, HPDF_REAL(style.letterSpacing));
    }

    std::string encode(const QString &text) const
    {
        if (_wide) return text.toStdString();
        // WinAnsiEncoding matches Latin-1 from U+00A0 on; what is beyond it has no glyph here.
        QByteArray latin;
        for (const QChar c : text) latin.append(c.unicode() <= 0xFF ? char(c.unicode()) : '?');
        return latin.toStdString();
    }

    HPDF_Doc _doc;
    HPDF_Page _page;
    HPDF_Font _fallback;
    HPDF_Font _regular = nullptr, _bold = nullptr, _mono = nullptr;
    bool _wide = false;
};

QByteArray latin1Bytes(const QString &text)
{
    QByteArray out;
    for (const QChar c : text) out.append(c.unicode() <= 0xFF ? char(c.unicode()) : '?');
    return out;
}

} // namespace

bool RecoveryKitPdf::needsFallbackFont(const KitInfo &kit, const KitTexts &texts)
{
    const QStringList printed{kit.email.value_or(texts.yourVault),
                              kit.server.value_or(QString()),
                              kit.server ? texts.server : QString(),
                              kit.secretKey,
                              kit.recoveryCode,
                              texts.heading,
                              texts.saveText,
                              dateLine(texts, QDate(2026, 9, 30)),
                              texts.email,
                              texts.secretKey,
                              texts.recoveryCode,
                              texts.vaultPassword,
                              texts.passwordHint,
                              texts.noteSecretKey,
                              texts.noteRecovery,
                              texts.warning};
    return beyondLatin1(printed.join(QLatin1Char(' ')));
}

QString RecoveryKitPdf::fileName(const KitTexts &texts) { return texts.documentTitle + QStringLiteral(".pdf"); }

QString RecoveryKitPdf::dateLine(const KitTexts &texts, const QDate &date)
{
    const QLocale locale(texts.language);
    QString format = QStringLiteral("MMMM d, yyyy");
    if (texts.language == QLatin1String("es")) format = QStringLiteral("d 'de' MMMM 'de' yyyy");
    else if (texts.language == QLatin1String("fr") || texts.language == QLatin1String("it"))
        format = QStringLiteral("d MMMM yyyy");
    QString shown = locale.toString(date, format);
    if (shown.isEmpty()) shown = date.toString(QStringLiteral("yyyy-MM-dd"));
    return QString(texts.madeOn).replace(QStringLiteral("{date}"), shown);
}

QByteArray RecoveryKitPdf::build(const KitInfo &kit, const KitTexts &texts, const std::optional<QString> &fallbackFont,
                                 const std::optional<QByteArray> &logo, const QDate &date)
{
    Errors errors;
    const std::unique_ptr<_HPDF_Doc_Rec, void (*)(HPDF_Doc)> doc(HPDF_New(&onError, &errors), &HPDF_Free);
    if (!doc) throw RecoveryKitPdfError("The PDF could not be started.");
    HPDF_Doc pdf = doc.get();
    HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);

    // A font or logo that does not load is left out, as if there were none.
    HPDF_Font fallback = nullptr;
    if (fallbackFont && needsFallbackFont(kit, texts)) {
        HPDF_UseUTFEncodings(pdf);
        if (const char *name = HPDF_LoadTTFontFromFile(pdf, fallbackFont->toLocal8Bit().constData(), HPDF_TRUE))
            fallback = HPDF_GetFont(pdf, name, "UTF-8");
        if (!fallback) HPDF_ResetError(pdf), errors = {};
    }
    HPDF_Image image = nullptr;
    if (logo && !logo->isEmpty()) {
        image = HPDF_LoadPngImageFromMem(pdf, reinterpret_cast<const HPDF_BYTE *>(logo->constData()),
                                         HPDF_UINT(logo->size()));
        if (!image) HPDF_ResetError(pdf), errors = {};
    }

    HPDF_SetInfoAttr(pdf, HPDF_INFO_TITLE, latin1Bytes(texts.documentTitle).constData());
    HPDF_SetInfoAttr(pdf, HPDF_INFO_AUTHOR, "Quorvane");
    HPDF_SetInfoAttr(pdf, HPDF_INFO_CREATOR, "Quorvane");
    const QDateTime now = QDateTime::currentDateTime();
    const int offset = now.offsetFromUtc();
    HPDF_Date created{};
    created.year = now.date().year();
    created.month = now.date().month();
    created.day = now.date().day();
    created.hour = now.time().hour();
    created.minutes = now.time().minute();
    created.seconds = now.time().second();
    created.ind = offset == 0 ? 'Z' : offset > 0 ? '+' : '-';
    created.off_hour = std::abs(offset) / 3600;
    created.off_minutes = (std::abs(offset) % 3600) / 60;
    HPDF_SetInfoDateAttr(pdf, HPDF_INFO_CREATION_DATE, created);

    HPDF_Page handle = HPDF_AddPage(pdf);
    HPDF_Page_SetWidth(handle, HPDF_REAL(kPageWidth));
    HPDF_Page_SetHeight(handle, HPDF_REAL(kPageHeight));
    Page page(pdf, handle, fallback);
    const double left = kMarginX;

    // 1. Heading row: logo, heading across what remains, the date at the right end.
    const Style headingStyle{Face::bold, 21, kInk};
    const Style dateStyle{Face::regular, 9.5, kMuted};
    const QString made = dateLine(texts, date);
    const double dateWidth = page.width(made, dateStyle);
    const double logoSide = image ? 34 : 0;
    const double headingX = left + (image ? logoSide + 12 : 0);
    const double headingWidth = kContent - (headingX - left) - dateWidth - 12;
    const auto headingLines = page.lines(texts.heading, headingStyle, headingWidth);
    const double headingHeight = Page::blockHeight(headingLines.size(), headingStyle);
    const double rowHeight = std::max({logoSide, headingHeight, dateStyle.size});
    const double rowTop = page.y;
    if (image) {
        const double w = HPDF_Image_GetWidth(image), h = HPDF_Image_GetHeight(image);
        const double scale = std::min(logoSide / std::max(w, 1.0), logoSide / std::max(h, 1.0));
        const double iw = w * scale, ih = h * scale;
        const double boxTop = rowTop - (rowHeight - logoSide) / 2;
        HPDF_Page_DrawImage(handle, image, HPDF_REAL(left + (logoSide - iw) / 2),
                            HPDF_REAL(boxTop - logoSide + (logoSide - ih) / 2), HPDF_REAL(iw), HPDF_REAL(ih));
    }
    page.print(headingLines, texts.heading, headingStyle, headingX, rowTop - (rowHeight - headingHeight) / 2);
    page.text(made, dateStyle, left + kContent - dateWidth, rowTop - (rowHeight - dateStyle.size) / 2, dateWidth + 1);
    page.y -= rowHeight + 10;

    // 3. Subtitle.
    page.y -= page.text(texts.saveText, Style{Face::regular, 11, kMuted}, left, page.y, kContent);
    page.y -= 22;

    // 5. The card: four fields inside a bordered box, drawn once its height is known.
    const double cardTop = page.y;
    const double inner = kContent - 44;
    const double innerX = left + 22;
    const Style labelStyle{Face::bold, 8.5, kMuted, 0.8};
    const Style valueStyle{Face::mono, 13.5, kInk, 0.4};
    struct Field {
        QString label;
        std::vector<std::string> lines;
        QString text;
        Style style;
        bool boxed;
    };
    const QString emailText = kit.email.value_or(texts.yourVault);
    const Style emailStyle = kit.email ? Style{Face::bold, 12.5, kInk} : Style{Face::regular, 12.5, kMuted};
    std::vector<Field> fields{
        {texts.email, page.lines(emailText, emailStyle, inner), emailText, emailStyle, false},
    };
    if (kit.server) {
        const Style serverStyle{Face::regular, 11, kInk};
        fields.push_back({texts.server, page.lines(*kit.server, serverStyle, inner), *kit.server, serverStyle, false});
    }
    fields.insert(
        fields.end(),
        {
            {texts.secretKey, page.lines(kit.secretKey, valueStyle, inner - 24, true), kit.secretKey, valueStyle, true},
            {texts.recoveryCode, page.lines(kit.recoveryCode, valueStyle, inner - 24, true), kit.recoveryCode,
             valueStyle, true},
        });
    const Style hintStyle{Face::regular, 8.5, kMuted};
    const auto hintLines = page.lines(texts.passwordHint, hintStyle, inner);
    double height = 22;
    for (const Field &f : fields) {
        height += labelStyle.size + 5 + Page::blockHeight(f.lines.size(), f.style) + (f.boxed ? 20 : 0) + 18;
    }
    height += labelStyle.size + 5 + 36 + 5 + Page::blockHeight(hintLines.size(), hintStyle) + 18 + 6;
    page.roundedBox(left, cardTop, kContent, height, 10, 1, std::nullopt);
    double y = cardTop - 22;
    const auto label = [&](const QString &text) { y -= page.text(text.toUpper(), labelStyle, innerX, y, inner) + 5; };
    for (const Field &f : fields) {
        label(f.label);
        if (f.boxed) {
            const double boxHeight = Page::blockHeight(f.lines.size(), f.style) + 20;
            page.roundedBox(innerX, y, inner, boxHeight, 6, 0.8, kValueFill);
            page.print(f.lines, f.text, f.style, innerX + 12, y - 10);
            y -= boxHeight;
        } else {
            y -= page.print(f.lines, f.text, f.style, innerX, y);
        }
        y -= 18;
    }
    label(texts.vaultPassword);
    page.roundedBox(innerX, y, inner, 36, 6, 0.8, std::nullopt);
    y -= 36 + 5;
    y -= page.print(hintLines, texts.passwordHint, hintStyle, innerX, y);
    page.y = cardTop - height - 24;

    // 7. The two notes, each after an accent dot.
    const Style noteStyle{Face::regular, 10.5, kInk};
    for (const QString &note : {texts.noteSecretKey, texts.noteRecovery}) {
        page.dot(left, page.y - 5, 4, kAccent);
        page.y -= page.text(note, noteStyle, left + 13, page.y, kContent - 13) + 8;
    }
    page.y -= 14;

    // 9. The warning: a tinted band with an accent edge on the left.
    const auto warningLines = page.lines(texts.warning, noteStyle, kContent - 28);
    const double warningHeight = Page::blockHeight(warningLines.size(), noteStyle) + 22;
    page.fillRect(left, page.y, kContent, warningHeight, kWarningFill);
    page.fillRect(left, page.y, 2.5, warningHeight, kAccent);
    page.print(warningLines, texts.warning, noteStyle, left + 14, page.y - 11);

    if (HPDF_SaveToStream(pdf) != HPDF_OK || errors.first != HPDF_OK)
        throw RecoveryKitPdfError(QStringLiteral("The PDF could not be made (libharu error 0x%1, %2).")
                                      .arg(errors.first, 4, 16, QLatin1Char('0'))
                                      .arg(errors.detail)
                                      .toStdString());
    QByteArray bytes(qsizetype(HPDF_GetStreamSize(pdf)), Qt::Uninitialized);
    HPDF_UINT32 size = HPDF_UINT32(bytes.size());
    HPDF_ResetStream(pdf);
    if (HPDF_ReadFromStream(pdf, reinterpret_cast<HPDF_BYTE *>(bytes.data()), &size) != HPDF_OK &&
        size != HPDF_UINT32(bytes.size()))
        throw RecoveryKitPdfError("The PDF could not be read back from libharu.");
    bytes.truncate(size);
    return bytes;
}

QCoro::Task<bool> RecoveryKitPdf::save(KitInfo kit, const KitTexts &texts, KitSaveTarget target)
{
    const QString name = fileName(texts);
    const std::optional<QByteArray> logo = target.logo ? target.logo() : std::nullopt;
    const std::optional<QString> font = needsFallbackFont(kit, texts) && target.fallbackFont ? target.fallbackFont()
                                                                                             : std::nullopt;
    // Complete before the dialog opens.
    const QByteArray bytes = build(kit, texts, font, logo);
    const std::optional<QString> path = co_await target.pickPath(name);
    if (!path || path->isEmpty()) co_return false;
    // Written beside the target, flushed, then renamed over it; owner-only from the start.
    appdata::PrivateFiles::writeBytesSync(*path, bytes);
    co_return true;
}

} // namespace enrolment
