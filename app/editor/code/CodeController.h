#pragma once

// The text of one open file as the code view edits it: a document with its own undo history,
// the file's language, the colouring of its lines (a syntax highlighter without block state, off
// for plain text and above the colouring limit), and the find matches with the current one.
// The open file owns it; the code view shows it and the find bar sets its matches.

#include "app/editor/code/CodeColors.h"
#include "data/editor/Syntax.h"

#include <QList>
#include <QObject>
#include <QSyntaxHighlighter>

class QTextDocument;

namespace editor {

class CodeHighlighter final : public QSyntaxHighlighter {
    Q_OBJECT

public:
    explicit CodeHighlighter(QTextDocument *document);
    void setLang(Lang lang);
    void setColors(const CodeColors &colors);
    // Colouring is on: a language, and a text within the limit.
    bool on() const { return _on; }
    // Follows the text's length across the limit.
    void followLength();

protected:
    void highlightBlock(const QString &text) override;

private:
    Lang _lang = Lang::plain;
    CodeColors _colors;
    bool _on = false;
};

class CodeController final : public QObject {
    Q_OBJECT

public:
    explicit CodeController(Lang lang, QObject *parent = nullptr);

    QTextDocument *document() const { return _document; }
    QString text() const;
    // Puts a text as the unchanged state: the caret goes to the start and the undo history empties.
    void setText(const QString &text);
    Lang lang() const { return _lang; }
    void setLang(Lang lang);
    void setColors(const CodeColors &colors) { _highlighter->setColors(colors); }
    bool highlights() const { return _highlighter->on(); }

    const QList<TextRange> &matches() const { return _matches; }
    int current() const { return _current; }
    void setMatches(QList<TextRange> matches, int current);

Q_SIGNALS:
    void matchesChanged();

private:
    QTextDocument *_document;
    CodeHighlighter *_highlighter;
    Lang _lang;
    // Carriage returns stand in the document as a mark (none when the text holds the mark itself).
    bool _marksReturns = true;
    QList<TextRange> _matches;
    int _current = -1;
};

} // namespace editor
