#include "app/editor/code/CodeController.h"

#include <QPlainTextDocumentLayout>
#include <QTextDocument>

namespace editor {

CodeHighlighter::CodeHighlighter(QTextDocument *document) : QSyntaxHighlighter(document)
{
    _colors = CodeColors::fromPalette();
}

void CodeHighlighter::setLang(Lang lang)
{
    _lang = lang;
    _on = highlights(_lang, document()->characterCount() - 1);
    rehighlight();
}

void CodeHighlighter::setColors(const CodeColors &colors)
{
    const bool same = colors.comment == _colors.comment && colors.string == _colors.string &&
        colors.keyword == _colors.keyword && colors.number == _colors.number && colors.key == _colors.key &&
        colors.section == _colors.section && colors.variable == _colors.variable;
    _colors = colors;
    if (!same && _on) rehighlight();
}

void CodeHighlighter::followLength()
{
    const bool on = highlights(_lang, document()->characterCount() - 1);
    if (on == _on) return;
    _on = on;
    // Crossing the limit colours or clears every line once; below and above it only the edited
    // lines are coloured again.
    rehighlight();
}

void CodeHighlighter::highlightBlock(const QString &text)
{
    if (!_on) return;
    for (const Token &token : tokenizeLine(text, _lang)) {
        QTextCharFormat format;
        format.setForeground(_colors.of(token.kind));
        setFormat(token.start, token.end - token.start, format);
    }
}

CodeController::CodeController(Lang lang, QObject *parent)
    : QObject(parent), _document(new QTextDocument(this)), _lang(lang)
{
    _document->setDocumentLayout(new QPlainTextDocumentLayout(_document));
    _document->setUndoRedoEnabled(true);
    _highlighter = new CodeHighlighter(_document);
    _highlighter->setLang(lang);
    // Before the highlighter sees the change, so that it colours by the new length.
    connect(_document, &QTextDocument::contentsChange, this, [this] { _highlighter->followLength(); });
}

// The document ends a block at a carriage return as at a line feed, and a file with mixed line
// endings keeps its carriage returns in the text: they stand in the document as a visible mark,
// which goes back to a carriage return when the text is read.
constexpr char16_t kReturnMark = 0x240D; // SYMBOL FOR CARRIAGE RETURN

QString CodeController::text() const
{
    // The raw text: the plain one would turn no-break spaces into spaces.
    QString text = _document->toRawText();
    for (QChar &c : text) {
        if (c == QChar::ParagraphSeparator) c = QLatin1Char('\n');
        else if (c == kReturnMark && _marksReturns) c = QLatin1Char('\r');
    }
    return text;
}

void CodeController::setText(const QString &text)
{
    _marksReturns = !text.contains(QChar(kReturnMark));
    QString shown = text;
    if (_marksReturns) shown.replace(QLatin1Char('\r'), QChar(kReturnMark));
    _document->setUndoRedoEnabled(false);
    _document->setPlainText(shown);
    _document->setUndoRedoEnabled(true);
    _document->setModified(false);
}

void CodeController::setLang(Lang lang)
{
    if (lang == _lang) return;
    _lang = lang;
    _highlighter->setLang(lang);
}

void CodeController::setMatches(QList<TextRange> matches, int current)
{
    _matches = std::move(matches);
    _current = current;
    emit matchesChanged();
}

} // namespace editor
