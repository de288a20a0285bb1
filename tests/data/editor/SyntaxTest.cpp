// The colouring's language choice on real names and interpreter lines, the tokens of one line in
// each language's edge cases, and the code view's text helpers (indent unit, find, replace all).

#include "data/editor/Syntax.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace editor_syntax_test {

using namespace editor;

TEST(SyntaxLanguage, ChosenFromRealNames)
{
    const std::pair<const char *, Lang> cases[] = {
        {"Dockerfile", Lang::dockerfile},
        {"/srv/app/Dockerfile.prod", Lang::dockerfile},
        {"app.dockerfile", Lang::dockerfile},
        {"Containerfile", Lang::dockerfile},
        {"/srv/app/.env", Lang::env},
        {".env.local", Lang::env},
        {"prod.env", Lang::env},
        {"/home/deploy/.bashrc", Lang::shell},
        {".bash_logout", Lang::shell},
        {"/etc/nginx/sites-enabled/default", Lang::nginx},
        {"/etc/nginx/nginx.conf", Lang::nginx},
        {"nginx.conf", Lang::nginx},
        {"site.nginx", Lang::nginx},
        {"/etc/mysql/my.cnf", Lang::ini},
        {"/etc/systemd/system/web.service", Lang::ini},
        {"backup.timer", Lang::ini},
        {"pyproject.toml", Lang::ini},
        {"/etc/sysctl.conf", Lang::ini},
        {"docker-compose.YML", Lang::yaml},
        {"manifest.webmanifest", Lang::json},
        {"deploy.sh", Lang::shell},
        {"manage.py", Lang::python},
        {"server.mts", Lang::javascript},
        {"Makefile", Lang::plain},
        {"/etc/hosts", Lang::plain},
        {"notes.txt", Lang::plain},
    };
    for (const auto &[name, lang] : cases) EXPECT_EQ(langFor(QString::fromLatin1(name)), lang) << name;
}

TEST(SyntaxLanguage, APlainFileTakesItsInterpreterLine)
{
    const std::tuple<const char *, const char *, Lang> cases[] = {
        {"deploy", "#!/usr/bin/env bash", Lang::shell},
        {"deploy", "#!/bin/sh -e", Lang::shell},
        {"deploy", "#!/usr/bin/zsh", Lang::shell},
        {"deploy", "#!/usr/bin/env python3", Lang::python},
        {"deploy", "#!/usr/bin/env node", Lang::javascript},
        {"deploy", "#!/usr/bin/perl", Lang::plain},
        {"deploy", "# bash notes", Lang::plain},
        {"deploy.sh", "#!/usr/bin/env python3", Lang::shell},
    };
    for (const auto &[name, first, lang] : cases)
        EXPECT_EQ(langForContent(QString::fromLatin1(name), QString::fromLatin1(first)), lang) << name << first;
}

QString tokensOf(const char *line, Lang lang)
{
    QStringList parts;
    for (const Token &token : tokenizeLine(QString::fromUtf8(line), lang)) parts << token.toString();
    return parts.join(QLatin1Char(' '));
}

TEST(SyntaxTokens, EdgeCasesOfEachLanguage)
{
    const std::tuple<Lang, const char *, const char *> cases[] = {
        {Lang::shell, "echo a#b", ""},
        {Lang::shell, "echo a #b", "comment[7,9)"},
        {Lang::shell, "# all of it", "comment[0,11)"},
        {Lang::shell, "if [ -f x ]; then", "keyword[0,2) keyword[13,17)"},
        {Lang::shell, "echo 'a\\' b'", "string[5,9) string[11,12)"},
        {Lang::shell, "echo \"$HOME/x\" ${PATH} $1", "string[5,14) variable[15,22) variable[23,25)"},
        {Lang::python, "x = 'a\\' b'", "string[4,11)"},
        {Lang::python, "def f(self): return None", "keyword[0,3) keyword[6,10) keyword[13,19) keyword[20,24)"},
        {Lang::shell, "echo 10px 10ms 2G -3 v1.2 5%", "number[10,14) number[15,17) number[18,20) number[26,27)"},
        {Lang::ini, "key = v ; not a comment", "key[0,3)"},
        {Lang::ini, "  ; a comment", "comment[2,13)"},
        {Lang::ini, "# a comment", "comment[0,11)"},
        {Lang::ini, "[main]", "section[0,6)"},
        {Lang::ini, "  [mysqld]  ", "section[0,12)"},
        {Lang::ini, "name = 'it''s' \"q\" on", "key[0,4) string[15,18) keyword[19,21)"},
        {Lang::json, "  \"name\": \"web\",", "key[2,8) string[10,15)"},
        {Lang::json, "{\"on\": true, \"n\": -1.5}", "key[1,5) keyword[7,11) key[13,16) number[18,22)"},
        {Lang::json, "\"a#b\" # no comment", "string[0,5)"},
        {Lang::env, "export PATH=$HOME/bin", "keyword[0,6) key[7,11) variable[12,17)"},
        {Lang::env, "DB_URL=postgres://db # main", "key[0,6) comment[21,27)"},
        {Lang::dockerfile, "run apt-get update", "keyword[0,3)"},
        {Lang::dockerfile, "FROM debian:12 AS build", "keyword[0,4) number[12,14) keyword[15,17)"},
        {Lang::dockerfile, "ENV HOME=/root ${X}", "keyword[0,3) variable[15,19)"},
        {Lang::dockerfile, "# syntax=docker/dockerfile:1", "comment[0,28)"},
        {Lang::dockerfile, "notaninstruction x", ""},
        {Lang::nginx, "    listen 443 ssl;", "key[4,10) number[11,14)"},
        {Lang::nginx, "server { # main", "key[0,6) comment[9,15)"},
        {Lang::nginx, "  return 301 $scheme://x;", "key[2,8) number[9,12) variable[13,20)"},
        {Lang::yaml, "- name: web", "key[2,6)"},
        {Lang::yaml, "  \"quoted key\": yes # note", "key[2,14) keyword[16,19) comment[20,26)"},
        {Lang::yaml, "url: http://x:80", "key[0,3) number[14,16)"},
        {Lang::yaml, "---", "section[0,3)"},
        {Lang::yaml, "... end", "section[0,7)"},
        {Lang::javascript, "let /* c */ const", "keyword[0,3) comment[4,11) keyword[12,17)"},
        {Lang::javascript, "x = `t${a}` // done", "string[4,11) comment[12,19)"},
        {Lang::javascript, "a /* open", "comment[2,9)"},
        {Lang::javascript, "# not a comment", ""},
        {Lang::plain, "if \"x\" # 1", ""},
        {Lang::shell, "", ""},
    };
    for (const auto &[lang, line, expected] : cases)
        EXPECT_EQ(tokensOf(line, lang), QString::fromLatin1(expected)) << line;
}

TEST(SyntaxTokens, KindsPerCharacterLineByLineAndTheColourLimit)
{
    const QByteArray kinds = kindsOf(QStringLiteral("a: 1\n# c\nb"), Lang::yaml);
    // key a, number 1, the comment line, and the last line without a line break.
    const char key = char(int(TokenKind::key) + 1), number = char(int(TokenKind::number) + 1),
               comment = char(int(TokenKind::comment) + 1);
    const char expected[] = {key, 0, 0, number, 0, comment, comment, comment, 0, 0};
    EXPECT_EQ(kinds, QByteArray(expected, sizeof expected));
    // No state between lines: an opened block comment colours its own line only.
    const QByteArray js = kindsOf(QStringLiteral("/* a\nb */"), Lang::javascript);
    EXPECT_EQ(js.mid(5), QByteArray(4, '\0'));
    EXPECT_TRUE(highlights(Lang::yaml, kColourLimit));
    EXPECT_FALSE(highlights(Lang::yaml, kColourLimit + 1));
    EXPECT_FALSE(highlights(Lang::plain, 10));
}

TEST(SyntaxHelpers, IndentUnitFromTheFilesSteps)
{
    const std::tuple<const char *, Lang, const char *> cases[] = {
        {"a:\n  b:\n    c: 1\n  d: 2\n", Lang::yaml, "  "},
        {"a\nb\n", Lang::python, "    "},
        {"a\nb\n", Lang::shell, "  "},
        {"if x:\n    y\n        z\n    w\n", Lang::python, "    "},
        {"a {\n\tb;\n\tc;\n}\n", Lang::nginx, "\t"},
        {"a\n        b\n  c\n    d\n", Lang::shell, "        "}, // a tie: the step counted first
        {"a\n    b\n\tc\n", Lang::shell, "\t"},
    };
    for (const auto &[text, lang, unit] : cases)
        EXPECT_EQ(indentUnit(QString::fromLatin1(text), lang), QString::fromLatin1(unit)) << text;
}

TEST(SyntaxHelpers, FindIgnoresCaseAndReplaceAllStopsAtTheLimit)
{
    EXPECT_EQ(findAll(QStringLiteral("abAB"), QStringLiteral("ab")), (QList<TextRange>{{0, 2}, {2, 4}}));
    EXPECT_EQ(findAll(QStringLiteral("ABC abc aBc"), QStringLiteral("abc")).size(), 3);
    EXPECT_EQ(findAll(QStringLiteral("aaaa"), QStringLiteral("aa")).size(), 2);
    EXPECT_TRUE(findAll(QStringLiteral("abc"), QString()).isEmpty());

    const QString many = QString(QStringLiteral("x ")).repeated(kMaxMatches + 5);
    EXPECT_EQ(findAll(many, QStringLiteral("X")).size(), kMaxMatches);
    const auto [once, replaced] = replaceAllIn(many, QStringLiteral("x"), QStringLiteral("yy"));
    EXPECT_EQ(replaced, kMaxMatches);
    EXPECT_EQ(findAll(once, QStringLiteral("x")).size(), 5);
    EXPECT_EQ(replaceAllIn(QStringLiteral("abc"), QStringLiteral("z"), QStringLiteral("q")),
              std::pair(QStringLiteral("abc"), 0));
    EXPECT_EQ(replaceAllIn(QStringLiteral("A-a-b"), QStringLiteral("a"), QStringLiteral("[$0]")),
              std::pair(QStringLiteral("[$0]-[$0]-b"), 2));
}

} // namespace editor_syntax_test
