// One type per name, read from the sources: two classes of the same
// qualified name linked into one program break the one-definition rule (the
// linker keeps either one's inline members and templates over them), and the
// compiler does not see it when no file includes both. A type in an
// anonymous namespace is the file's own and is left out, except for the
// keys every layer shares: those are defined once, with no private copy.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <vector>

namespace {

struct Definition {
    QString name;      // qualified: "taven::CaseKey"; an anonymous namespace reads "{anonymous}"
    QString where;     // file:line
    bool fileOwn = false;  // inside an anonymous namespace
    bool alias = false;    // "using name = ...": another name of a type, no type of its own
};

// The text with comments blanked and string and character literals emptied,
// newlines kept so that lines still count.
QString codeOnly(const QString& text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        const QChar next = i + 1 < n ? text[i + 1] : QChar();
        if (c == u'/' && next == u'/') {
            while (i < n && text[i] != u'\n')
                ++i;
            out += u'\n';
        } else if (c == u'/' && next == u'*') {
            i += 2;
            while (i + 1 < n && !(text[i] == u'*' && text[i + 1] == u'/')) {
                if (text[i] == u'\n')
                    out += u'\n';
                ++i;
            }
            ++i;
            out += u' ';
        } else if (c == u'R' && next == u'"' && (i == 0 || !(text[i - 1].isLetterOrNumber() || text[i - 1] == u'_'))) {
            // R"delim( ... )delim"
            const qsizetype open = text.indexOf(u'(', i + 2);
            const QString close = u')' + text.mid(i + 2, open - i - 2) + u'"';
            const qsizetype end = text.indexOf(close, open);
            for (qsizetype k = i; k < end + close.size() && k < n; ++k)
                if (text[k] == u'\n')
                    out += u'\n';
            out += QStringLiteral("\"\"");
            i = end + close.size() - 1;
        } else if (c == u'"' || (c == u'\'' && !(i > 0 && text[i - 1].isDigit()))) {
            // a digit separator (1'000) is no literal
            ++i;
            while (i < n && text[i] != c && text[i] != u'\n') {
                if (text[i] == u'\\')
                    ++i;
                ++i;
            }
            out += c;
            out += c;
        } else {
            out += c;
        }
    }
    return out;
}

// The classes, structs, unions, enums and alias names defined at namespace
// scope of one source text.
std::vector<Definition> definitionsOf(const QString& text, const QString& file)
{
    static const QRegularExpression token(QStringLiteral(R"(::|[A-Za-z_]\w*|\n|\S)"));
    struct Scope {
        bool isNamespace = false;
        QString name;  // of a namespace; "{anonymous}" for an anonymous one
    };
    std::vector<Scope> scopes;
    QStringList tokens;
    std::vector<int> lines;
    int line = 1;
    for (auto it = token.globalMatch(codeOnly(text)); it.hasNext();) {
        const QString t = it.next().captured();
        if (t == QLatin1String("\n")) {
            ++line;
            continue;
        }
        tokens << t;
        lines.push_back(line);
    }
    // Preprocessor lines never hold a definition; their tokens are harmless
    // except a brace, which they do not hold in these sources.

    std::vector<Definition> out;
    const auto atNamespaceScope = [&] { return scopes.empty() || scopes.back().isNamespace; };
    const auto qualified = [&](const QString& name) {
        QStringList parts;
        bool own = false;
        for (const Scope& s : scopes) {
            parts << s.name;
            own = own || s.name == QLatin1String("{anonymous}");
        }
        parts << name;
        return std::make_pair(parts.join(QLatin1String("::")), own);
    };
    const auto at = [&](qsizetype k) { return k >= 0 && k < tokens.size() ? tokens[k] : QString(); };
    QString pendingNamespace;
    bool namespaceOpening = false;
    for (qsizetype k = 0; k < tokens.size(); ++k) {
        const QString& t = tokens[k];
        if (t == QLatin1String("namespace") && at(k - 1) != QLatin1String("using")) {
            // namespace a::b {   namespace {   (an alias "namespace x = y;" opens nothing)
            qsizetype j = k + 1;
            QStringList name;
            while (j < tokens.size() && tokens[j] != QLatin1String("{") && tokens[j] != QLatin1String("=") &&
                   tokens[j] != QLatin1String(";")) {
                if (tokens[j] != QLatin1String("::"))
                    name << tokens[j];
                ++j;
            }
            if (at(j) == QLatin1String("{")) {
                pendingNamespace = name.isEmpty() ? QStringLiteral("{anonymous}") : name.join(QLatin1String("::"));
                namespaceOpening = true;
                k = j - 1;
            }
            continue;
        }
        if (t == QLatin1String("{")) {
            scopes.push_back({namespaceOpening, pendingNamespace});
            namespaceOpening = false;
            continue;
        }
        if (t == QLatin1String("}")) {
            if (!scopes.empty())
                scopes.pop_back();
            continue;
        }
        if (!atNamespaceScope())
            continue;
        const bool typeKeyword = t == QLatin1String("struct") || t == QLatin1String("class") ||
                                 t == QLatin1String("union") || t == QLatin1String("enum");
        if (typeKeyword) {
            // enum class|struct Name; the word before "class" must not be "enum"
            // or "template<" (a parameter), both handled by looking ahead.
            if (at(k - 1) == QLatin1String("enum") || at(k - 1) == QLatin1String("<") ||
                at(k - 1) == QLatin1String(",") || at(k - 1) == QLatin1String("friend"))
                continue;
            qsizetype j = k + 1;
            if (t == QLatin1String("enum") && (at(j) == QLatin1String("class") || at(j) == QLatin1String("struct")))
                ++j;
            const QString name = at(j);
            if (name.isEmpty() || !(name[0].isLetter() || name[0] == u'_'))
                continue;
            qsizetype after = j + 1;
            if (at(after) == QLatin1String("final"))
                ++after;
            bool defines = at(after) == QLatin1String("{");
            if (at(after) == QLatin1String(":")) {
                // a base list or an enum's type: a definition when a brace comes before a semicolon
                for (qsizetype m = after; m < tokens.size(); ++m) {
                    if (tokens[m] == QLatin1String(";"))
                        break;
                    if (tokens[m] == QLatin1String("{")) {
                        defines = true;
                        break;
                    }
                }
            }
            if (defines) {
                const auto [full, own] = qualified(name);
                out.push_back({full, QStringLiteral("%1:%2").arg(file).arg(lines[j]), own, false});
            }
            continue;
        }
        if (t == QLatin1String("using") && at(k + 2) == QLatin1String("=")) {
            const auto [full, own] = qualified(at(k + 1));
            out.push_back({full, QStringLiteral("%1:%2").arg(file).arg(lines[k + 1]), own, true});
        }
    }
    return out;
}

// Every definition of the sources under the folders (relative to the tree).
std::vector<Definition> definitionsOfTree(const QStringList& folders)
{
    const QDir root(QStringLiteral(TAVEN_SOURCE_DIR));
    std::vector<Definition> out;
    for (const QString& folder : folders) {
        QDirIterator it(root.filePath(folder), {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
                continue;
            for (Definition& d : definitionsOf(QString::fromUtf8(f.readAll()), root.relativeFilePath(path)))
                out.push_back(std::move(d));
        }
    }
    return out;
}

// "name: where, where" for every name defined more than once.
QStringList twice(const std::vector<Definition>& definitions)
{
    QHash<QString, QStringList> where;
    QStringList order;
    for (const Definition& d : definitions) {
        if (!where.contains(d.name))
            order << d.name;
        where[d.name] << d.where;
    }
    QStringList out;
    for (const QString& name : order)
        if (where[name].size() > 1)
            out << name + QStringLiteral(": ") + where[name].join(QLatin1String(", "));
    return out;
}

// The types a program links by name: neither a file's own nor an alias.
std::vector<Definition> linked(std::vector<Definition> all)
{
    std::erase_if(all, [](const Definition& d) { return d.fileOwn || d.alias; });
    return all;
}

} // namespace

TEST(OneDefinition, ReadsTheNamespaceOfEachDefinition)
{
    const QString header = QStringLiteral(
        "namespace taven {\n"
        "class TDM;\n"
        "struct CaseKey {\n"
        "    struct Inner { int a; };\n"
        "    QString lpu = \"}\";  // }\n"
        "};\n"
        "enum class CodeList : int { A, B };\n"
        "template <class T> struct Box;\n"
        "namespace sql {\n"
        "class Statement final : public Base {\n"
        "};\n"
        "} // namespace sql\n"
        "} // namespace taven\n");
    const QString source = QStringLiteral(
        "namespace taven {\n"
        "namespace {\n"
        "struct Row { char c = '{'; };\n"
        "}\n"
        "int f()\n"
        "{\n"
        "    struct Local {};\n"
        "    return 0;\n"
        "}\n"
        "using Codes = QList<int>;\n"
        "using Codes = QList<int>;\n"
        "/* struct Hidden { }; */\n"
        "struct CaseKey {\n"
        "    int indef;\n"
        "};\n"
        "}\n");
    std::vector<Definition> all = definitionsOf(header, QStringLiteral("a.h"));
    for (Definition& d : definitionsOf(source, QStringLiteral("b.cpp")))
        all.push_back(std::move(d));

    QStringList names;
    for (const Definition& d : all)
        names << d.name + (d.fileOwn ? QStringLiteral(" (own)") : QString());
    EXPECT_EQ(names.join(QLatin1String(", ")).toStdString(),
              "taven::CaseKey, taven::CodeList, taven::sql::Statement, taven::{anonymous}::Row (own), "
              "taven::Codes, taven::Codes, taven::CaseKey");
    EXPECT_EQ(twice(linked(all)).join(QLatin1Char('\n')).toStdString(), "taven::CaseKey: a.h:3, b.cpp:13");
}

TEST(OneDefinition, NoTwoLinkedTypesShareAName)
{
    const std::vector<Definition> all = linked(definitionsOfTree({QStringLiteral("src")}));
    ASSERT_GT(all.size(), 100u) << "the sources were not found";
    const QStringList faults = twice(all);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

TEST(OneDefinition, TheSharedKeysHaveNoPrivateCopy)
{
    std::vector<Definition> keys;
    for (const Definition& d : definitionsOfTree({QStringLiteral("src"), QStringLiteral("bench")})) {
        const QString bare = d.name.section(QLatin1String("::"), -1);
        if (bare == QLatin1String("CaseKey") || bare == QLatin1String("AccountKey"))
            keys.push_back(d);
    }
    QStringList names, where;
    for (const Definition& d : keys) {
        names << d.name.section(QLatin1String("::"), -1);
        where << d.name + QStringLiteral(" at ") + d.where;
    }
    names.sort();
    EXPECT_EQ(names.join(QLatin1Char(' ')).toStdString(), "AccountKey CaseKey") << where.join(QLatin1Char('\n')).toStdString();
}
