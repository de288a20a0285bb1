// The placeholders of a saved command as a table: names, their order and duplicates, what is plain
// text, filling (missing names kept as typed, values inserted as they are), and the white space of
// ECMAScript's \s, which PCRE2's \s misses for no-break space, U+FEFF, U+2028 and U+3000.

#include "data/snippets/SnippetVars.h"

#include <gtest/gtest.h>

namespace snippet_vars_test {

struct VarCase {
    const char *what;
    QString script;
    QStringList names;
    QHash<QString, QString> values;
    QString filled;
};

class SnippetVars : public testing::TestWithParam<VarCase> { };

TEST_P(SnippetVars, ListAndFill)
{
    const VarCase &c = GetParam();
    EXPECT_EQ(snippets::snippetVariables(c.script), c.names);
    EXPECT_EQ(snippets::fillSnippet(c.script, c.values), c.filled);
}

QString u(const char16_t *text) { return QString::fromUtf16(text); }

INSTANTIATE_TEST_SUITE_P(
    Table, SnippetVars,
    testing::Values(
        VarCase{"two in order, one filled",
                "echo {{ user }} on {{host}}",
                {"user", "host"},
                {{"user", "root"}},
                "echo root on {{host}}"},
        VarCase{"a name twice", "{{a}} and {{ a }}", {"a"}, {{"a", "1"}}, "1 and 1"},
        VarCase{
            "hyphen and underscore", "{{my-var}} {{_x9}}", {"my-var", "_x9"}, {{"my-var", "v"}, {"_x9", "w"}}, "v w"},
        VarCase{"plain text",
                "{{9lives}} {{-x}} {{a b}} {{a.b}} {{}} {{ }} {name}",
                {},
                {{"a", "1"}},
                "{{9lives}} {{-x}} {{a b}} {{a.b}} {{}} {{ }} {name}"},
        VarCase{"over three lines", "{{\nname\n}}", {"name"}, {{"name", "n"}}, "n"},
        VarCase{"three braces", "{{{x}}}", {"x"}, {{"x", "y"}}, "{y}"},
        VarCase{"case matters", "{{Host}} {{host}}", {"Host", "host"}, {{"host", "h"}}, "{{Host}} h"},
        VarCase{"a value is not filled again", "{{a}}", {"a"}, {{"a", "{{b}}"}, {"b", "no"}}, "{{b}}"},
        VarCase{"an empty value", "a {{x}} b", {"x"}, {{"x", ""}}, "a  b"},
        VarCase{"no placeholder", "ls -la", {}, {{"x", "1"}}, "ls -la"},
        VarCase{"no-break space", u(u"{{\u00a0a\u00a0}}"), {"a"}, {{"a", "1"}}, "1"},
        VarCase{"byte-order mark", u(u"{{\ufeffa}}"), {"a"}, {{"a", "1"}}, "1"},
        VarCase{"line separator", u(u"{{a\u2028}}"), {"a"}, {{"a", "1"}}, "1"},
        VarCase{"ideographic space", u(u"{{\u3000a\u3000}}"), {"a"}, {{"a", "1"}}, "1"},
        VarCase{"vertical tab and form feed", "{{\va\f}}", {"a"}, {{"a", "1"}}, "1"},
        VarCase{"a zero-width space is not white space", u(u"{{\u200ba}}"), {}, {{"a", "1"}}, u(u"{{\u200ba}}")},
        VarCase{"a letter beyond ASCII is no name", u(u"{{\u00e9t\u00e9}}"), {}, {}, u(u"{{\u00e9t\u00e9}}")}),
    [](const testing::TestParamInfo<VarCase> &info) {
        std::string name;
        for (const char *p = info.param.what; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
        return name;
    });

} // namespace snippet_vars_test
