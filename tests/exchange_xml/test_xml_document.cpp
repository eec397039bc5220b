// The document layer: modes, log lines, escaping, saved bytes, loading,
// and the small helpers (padding, file type letters, patient merge).

#include "XmlTestSupport.h"

#include "platform/ScriptedUserDialogs.h"

#include <QTemporaryDir>

#include <functional>

using namespace taven;
using namespace taven::xmltest;

// Tests the XML document layer of TXML_PARSER and its small static helpers with table-driven gtest
// cases. The helper tests (padding, file-type letters, registry file names, patient merge, record
// copies) check values only. The document tests follow a fixed order: build a document with
// NewDocument and AddTextElement, or write raw bytes and call LoadDocument, then SaveDocument or a
// parse, then CloseDocument. They check the exact saved bytes and the lines an attached XmlLogMemo
// collects, and every memo attached to a parser here starts with kVersionLine. A
// ScriptedUserDialogs object records the message shown when a second document is refused.
TEST(XmlPadLeftText, Cases)
{
    // One row: the text, the pad that is prepended whole, the minimum length and the expected
    // result.
    struct Case {
        const char* text;
        const char* pad;
        int minLength;
        const char* expected;
    };
    // The pad is only ever added whole, so the result can pass minLength. For "12" with pad "ab"
    // and length 5, one pad gives four characters, which is too short, so a second pad gives six:
    // "abab12".
    const Case cases[] = {
        {"123", "0", 6, "000123"},
        {"123456", "0", 6, "123456"},
        {"1234567", "0", 6, "1234567"},
        {" 12", "0", 4, "0 12"},       // blanks do not count, but stay
        {"", "0", 3, "000"},
        {"12", "ab", 5, "abab12"},     // whole pads until long enough
        {"12", "", 6, "12"},           // an empty pad cannot lengthen the text
        {"12", " ", 6, "12"},          // nor can a blank one
    };
    // The streamed text and pad name the failing row in gtest output, since the rows have no
    // names.
    for (const Case& c : cases)
        EXPECT_EQ(PadLeftText(QString::fromUtf8(c.text), QString::fromUtf8(c.pad), c.minLength),
                  QString::fromUtf8(c.expected))
            << '"' << c.text << "\" pad \"" << c.pad << '"';
}

TEST(XmlFileType, FromLetterAndBack)
{
    struct Case {
        const char* letter;
        int type;
    };
    // Letters match exactly and are case-sensitive: only H, T, Dx and C map to 1 to 4. A lone D,
    // lower-case h, HM, upper-case DX, L and the empty string all give 0.
    const Case cases[] = {{"H", 1}, {"T", 2}, {"Dx", 3}, {"C", 4}, {"D", 0}, {"h", 0},
                          {"HM", 0}, {"", 0}, {"L", 0}, {"DX", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(TXML_PARSER::FileTypeFromLetter(QString::fromUtf8(c.letter)), c.type) << c.letter;

    struct Letters {
        int type;
        const char* data;
        const char* persons;
    };
    // The reverse mapping per type: type 1 has the bare L as its persons letter, types 2 and 4 put
    // L before the data letter, type 3 becomes Lx, and type 0 gives the same placeholder word for
    // both.
    const Letters letters[] = {{1, "H", "L"}, {2, "T", "LT"}, {3, "Dx", "Lx"}, {4, "C", "LC"},
                               {0, "Undefind", "Undefind"}};
    for (const Letters& l : letters) {
        EXPECT_EQ(DataFileLetter(l.type), QString::fromUtf8(l.data)) << l.type;
        EXPECT_EQ(PersonsFileLetter(l.type), QString::fromUtf8(l.persons)) << l.type;
    }
}

TEST(XmlFileType, RegistryFileNames)
{
    // Reading the first row's result piece by piece: H, M, the first code 01, the second code
    // padded to four (0123), S, the first code again, the insurer padded to three (009), an
    // underscore, then the fifth and sixth arguments as given. The second row's unpadded 3 shows
    // that the last argument is not padded.
    EXPECT_EQ(RegistryFileName(QStringLiteral("H"), QStringLiteral("01"), QStringLiteral("123"),
                               QStringLiteral("9"), QStringLiteral("2401"), QStringLiteral("57")),
              QStringLiteral("HM010123S01009_240157"));
    // Insurer 2 is written as 9.
    EXPECT_EQ(RegistryFileName(QStringLiteral("LT"), QStringLiteral("45"), QStringLiteral("321"),
                               QStringLiteral("2"), QStringLiteral("2412"), QStringLiteral("3")),
              QStringLiteral("LTM450321S45009_24123"));
}

TEST(XmlMergePacient, PolicyFromDataPartPersonFromPersonPart)
{
    Struct_XML_PACIENT data;
    Struct_XML_PACIENT person;
    // Both parts hold every field, so taking one from the wrong side shows.
    for (Struct_XML_PACIENT* p : {&data, &person}) {
        const QString tag = p == &data ? QStringLiteral("d") : QStringLiteral("p");
        p->ID_PAC = tag + QStringLiteral("id");
        p->SOCIUM = tag + QStringLiteral("soc");
        p->INV = tag + QStringLiteral("inv");
        p->FAM = tag + QStringLiteral("fam");
        p->COMENTP = tag + QStringLiteral("com");
        p->DOST[0] = tag + QStringLiteral("dost");
        p->DOST_P[9] = tag + QStringLiteral("dostp");
    }
    // Only the person side carries this long value. The merge keeps its first nine characters,
    // which shows up as "123456789" below.
    person.DOST[1] = QStringLiteral("12345678901"); // eleven characters
    // Argument order matters: the first argument is the data part and the second the person part.
    const Struct_XML_PACIENT merged = TXML_PARSER::MergePacient(data, person);

    struct Case {
        const char* field;
        // A getter per row lets one table address plain fields and array slots alike.
        std::function<QString(const Struct_XML_PACIENT&)> get;
        const char* expected;
    };
    const Case cases[] = {
        {"ID_PAC", [](const auto& p) { return p.ID_PAC; }, "did"},
        {"INV", [](const auto& p) { return p.INV; }, "dinv"},
        {"SOCIUM", [](const auto& p) { return p.SOCIUM; }, "dsoc"},
        {"FAM", [](const auto& p) { return p.FAM; }, "pfam"},
        {"COMENTP", [](const auto& p) { return p.COMENTP; }, "pcom"},
        {"DOST[0]", [](const auto& p) { return p.DOST[0]; }, "pdost"},
        {"DOST[1]", [](const auto& p) { return p.DOST[1]; }, "123456789"},
        {"DOST_P[9]", [](const auto& p) { return p.DOST_P[9]; }, "pdostp"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.get(merged), QString::fromUtf8(c.expected)) << c.field;
}

TEST(XmlRegistryRecord, CopiesAreIndependent)
{
    Struct_XML_ZAP zap;
    zap.PACIENT.FAM = QStringLiteral("Иванов");
    // SetSize(1) gives the single stay that the test edits through Items[0].
    zap.Z_SL.SL.SetSize(1);
    zap.Z_SL.SL.Items[0].DS1 = QStringLiteral("I10");
    // The copy is changed in a nested list as well as in a plain field. The original must keep
    // both values, so copies may not share the stay list.
    Struct_XML_ZAP copy = zap;
    copy.PACIENT.FAM = QStringLiteral("Петров");
    copy.Z_SL.SL.Items[0].DS1 = QStringLiteral("J18");
    EXPECT_EQ(zap.PACIENT.FAM, QStringLiteral("Иванов"));
    EXPECT_EQ(zap.Z_SL.SL.Items[0].DS1, QStringLiteral("I10"));
}

TEST(XmlDocumentLayer, ModesEscapingAndSavedBytes)
{
    QTemporaryDir dir;
    XmlLogMemo memo;
    TXML_PARSER parser;
    parser.SetLogMemo(&memo);
    ASSERT_TRUE(parser.NewDocument(QStringLiteral("ZL_LIST")));
    XmlNode sl = parser.AddElement(parser.GetRoot(), QStringLiteral("SL"));
    // The last argument is a mode. Mode 1 writes an element even when its value is empty: DS1
    // below becomes a self-closing tag and a log line. Modes 2 and 3 skip an empty value and
    // return nullptr, yet a single blank counts as a value (PODR).
    EXPECT_NE(parser.AddTextElement(sl, QStringLiteral("SL_ID"), QStringLiteral("7"), 1), nullptr);
    // In the file, quotes become &quot; and &apos;. The log line below shows them as ~quot; and
    // ~apos; instead.
    parser.AddTextElement(sl, QStringLiteral("NHISTORY"), QStringLiteral("a\"b'c"), 1);
    EXPECT_EQ(parser.AddTextElement(sl, QStringLiteral("DS0"), QString(), 2), nullptr);
    EXPECT_EQ(parser.AddTextElement(sl, QStringLiteral("LPU_1"), QString(), 3), nullptr);
    EXPECT_NE(parser.AddTextElement(sl, QStringLiteral("PODR"), QStringLiteral(" "), 3), nullptr);
    EXPECT_NE(parser.AddTextElement(sl, QStringLiteral("DS1"), QString(), 1), nullptr);
    // The literal ~quot; text is written unchanged; only <, & and > become entities here.
    parser.AddTextElement(sl, QStringLiteral("COMENTSL"), QStringLiteral("x~y ~quot; <&> Ёж"), 3);
    // A bare LF inside a value comes out as CRLF in the file.
    parser.AddTextElement(sl, QStringLiteral("TARIF"), QStringLiteral("a\nb"), 3);
    parser.AddTextElement(sl, QStringLiteral("DS3"), QStringLiteral("Ёж"), 3);  // nothing to escape
    // An element with no text and no children is saved self-closing, like DS1 above.
    XmlNode empty = parser.AddElement(parser.GetRoot(), QStringLiteral("SCHET"));
    EXPECT_NE(empty, nullptr);

    const QString path = dir.filePath(QStringLiteral("doc.xml"));
    ASSERT_TRUE(parser.SaveDocument(path));
    EXPECT_TRUE(parser.HasDocument()); // saving leaves the document open
    // The layout pinned here: two spaces before encoding in the declaration, one tab per nesting
    // level, CRLF after every line including the last, and non-ASCII text in the declared
    // Windows-1251 bytes.
    const QByteArray expected =
        "<?xml version=\"1.0\"  encoding=\"windows-1251\"?>\r\n"
        "<ZL_LIST>\r\n"
        "\t<SL>\r\n"
        "\t\t<SL_ID>7</SL_ID>\r\n"
        "\t\t<NHISTORY>a&quot;b&apos;c</NHISTORY>\r\n"
        "\t\t<PODR> </PODR>\r\n"
        "\t\t<DS1/>\r\n"
        "\t\t<COMENTSL>x~y ~quot; &lt;&amp;&gt; \xA8\xE6</COMENTSL>\r\n"
        "\t\t<TARIF>a\r\nb</TARIF>\r\n"
        "\t\t<DS3>\xA8\xE6</DS3>\r\n"
        "\t</SL>\r\n"
        "\t<SCHET/>\r\n"
        "</ZL_LIST>\r\n";
    // fileBytes compares raw bytes, so any change to indentation, line ends or encoding fails this
    // test.
    EXPECT_EQ(fileBytes(path), expected);

    // One line for the empty mandatory element: the values added before it
    // to the same parent, quotes shown as markers.
    EXPECT_EQ(logMessages(memo),
              QStringList({kVersionLine,
                           QStringLiteral("[o] SL [DS1] is null!         values=[7a~quot;b~apos;c ]")}));
    // Closing returns true and drops the root, so GetRoot gives nullptr again.
    EXPECT_TRUE(parser.CloseDocument());
    EXPECT_FALSE(parser.HasDocument());
    EXPECT_EQ(parser.GetRoot(), nullptr);
}

TEST(XmlDocumentLayer, SecondNewDocumentIsRefused)
{
    ScriptedUserDialogs dialogs;
    TXML_PARSER parser(&dialogs);
    ASSERT_TRUE(parser.NewDocument(QStringLiteral("ZL_LIST")));
    XmlNode root = parser.GetRoot();
    // While a document is open, NewDocument returns false, keeps the existing root and shows one
    // message through the dialogs object.
    EXPECT_FALSE(parser.NewDocument(QStringLiteral("PERS_LIST")));
    EXPECT_EQ(parser.GetRoot(), root);
    EXPECT_EQ(dialogs.texts(),
              QStringList({QStringLiteral("Открыт другой документ! Завершите работу с предыдущем докуменом!")}));
    // A writer refuses the same way and leaves the open document alone.
    EXPECT_FALSE(parser.WriteDataFile(QStringLiteral("/nonexistent/never.xml")));
    EXPECT_EQ(parser.GetRoot(), root);
    // Two messages in total: the refused NewDocument and the refused WriteDataFile each add one.
    EXPECT_EQ(dialogs.shown.size(), 2);
    parser.CloseDocument();
    // Once the first document is closed, the same parser accepts a new one.
    EXPECT_TRUE(parser.NewDocument(QStringLiteral("PERS_LIST")));
}

TEST(XmlDocumentLayer, LogNeedsAMemo)
{
    TXML_PARSER parser;
    parser.Log(QStringLiteral("nobody listens")); // no memo, no effect
    XmlLogMemo memo;
    parser.SetLogMemo(&memo);
    parser.Log(QStringLiteral("second"));
    // The message logged before a memo was attached is not kept for later: only "second" follows
    // the version line.
    EXPECT_EQ(logMessages(memo), QStringList({kVersionLine, QStringLiteral("second")}));
}

TEST(XmlDocumentLayer, UnencodableValueFailsTheSave)
{
    QTemporaryDir dir;
    XmlLogMemo memo;
    TXML_PARSER parser;
    parser.SetLogMemo(&memo);
    ASSERT_TRUE(parser.NewDocument(QStringLiteral("PERS_LIST")));
    // These characters have no Windows-1251 form, so encoding the document for saving fails.
    parser.AddTextElement(parser.GetRoot(), QStringLiteral("FAM"), QStringLiteral("日本"), 1);
    const QString path = dir.filePath(QStringLiteral("bad.xml"));
    // The failure comes before anything reaches disk, so no file, not even a partial one, exists
    // at the path.
    EXPECT_FALSE(parser.SaveDocument(path));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(memo.Lines().size(), 2); // the version line and the reason
}

TEST(XmlDocumentLayer, FileCutOffDoesNotLoad)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cut.xml"));
    // The bytes stop in the middle of a closing tag on the fourth line, so the parser reports an
    // unexpected end.
    writeBytes(path, "<?xml version=\"1.0\"  encoding=\"windows-1251\"?>\r\n<PERS_LIST>\r\n\t<ZGLV>\r\n"
                     "\t\t<VERSION>3.2</VERS");
    XmlLogMemo memo;
    TXML_PARSER parser;
    parser.SetLogMemo(&memo);
    EXPECT_FALSE(parser.LoadDocument(path));
    const QStringList lines = logMessages(memo);
    // Seven lines in all: the version line, the file, then code, error, text, string (the line
    // number) and position.
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[1], QStringLiteral("file    : ") + path);
    const char* heads[] = {"code : ", "error : ", "text   : ", "string : ", "position: "};
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(lines[2 + i].startsWith(QLatin1String(heads[i]))) << lines[2 + i].toStdString();
    EXPECT_NE(lines[2], QStringLiteral("code : 0"));
    // The text line quotes the whole faulty source line, leading tabs included, because the line
    // is short.
    EXPECT_EQ(lines[4], QStringLiteral("text   : \t\t<VERSION>3.2</VERS"));
    EXPECT_EQ(lines[5], QStringLiteral("string : 4"));
    // The document stays open, with no content.
    EXPECT_TRUE(parser.HasDocument());
    EXPECT_EQ(parser.GetRoot(), nullptr);

    // The same object loads a sound file afterwards.
    writeBytes(path, "<?xml version=\"1.0\"  encoding=\"windows-1251\"?>\r\n<PERS_LIST/>\r\n");
    // The failed load leaves nothing behind that blocks the next LoadDocument on the same object.
    EXPECT_TRUE(parser.LoadDocument(path));
    EXPECT_NE(parser.GetRoot(), nullptr);
}

// A file without line breaks is one line of any length: the log quotes the
// stretch around the fault, not the whole line.
TEST(XmlDocumentLayer, LongLineIsQuotedAroundTheFault)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("one.xml"));
    QString persons;
    // Two hundred copies on each side make a single line far longer than the log will quote.
    for (int i = 0; i < 200; ++i)
        persons += QStringLiteral("<PERS><FAM>Иванов</FAM></PERS>");
    writeBytes(path, encodeText(QStringLiteral("<?xml version=\"1.0\"  encoding=\"windows-1251\"?>\r\n<PERS_LIST>")
                                    + persons + QStringLiteral("<PERS><FAM>Петров</FOO></PERS>") + persons
                                    + QStringLiteral("</PERS_LIST>\r\n"),
                                CodePage::Windows1251));
    XmlLogMemo memo;
    TXML_PARSER parser;
    parser.SetLogMemo(&memo);
    EXPECT_FALSE(parser.LoadDocument(path));
    const QStringList lines = logMessages(memo);
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[5], QStringLiteral("string : 2"));
    const QString text = lines[4];
    EXPECT_TRUE(text.startsWith(QStringLiteral("text   : …"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("…"))) << text.toStdString();
    // The quoted part is 122 characters including the ellipsis at each end, which leaves a
    // 120-character excerpt.
    EXPECT_EQ(text.size(), QStringLiteral("text   : ").size() + 122) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Петров</FOO>"))) << text.toStdString();
}

TEST(XmlLogMemoFile, Windows1251WithCrLf)
{
    QTemporaryDir dir;
    XmlLogMemo memo;
    memo.Add(QStringLiteral("a"));
    memo.Add(QStringLiteral("Ёж"));
    const QString path = dir.filePath(QStringLiteral("xml.log"));
    memo.SaveToFile(path);
    // Each line gets CRLF, the last one too, and the text is stored as Windows-1251 bytes.
    EXPECT_EQ(fileBytes(path), QByteArray("a\r\n\xA8\xE6\r\n"));
    memo.Add(QStringLiteral("日"));
    // A line with no Windows-1251 form makes SaveToFile throw CodePageError.
    EXPECT_THROW(memo.SaveToFile(path), CodePageError);
}

TEST(XmlDocumentLayer, CharactersXmlDoesNotAllowBecomeBlanks)
{
    struct Case {
        const char* name;
        QString value;
        QString written;
        bool logged;
    };
    // Each disallowed code unit becomes exactly one blank, so the length is kept: the NUL and the
    // form feed before b turn into two blanks.
    const Case cases[] = {
        {"vertical tab", QStringLiteral("E11\v9"), QStringLiteral("E11 9"), true},
        {"controls at both ends", QStringLiteral("\x01" "a\x1F"), QStringLiteral(" a "), true},
        {"form feed and NUL", QString::fromUtf16(u"\f\0b", 3), QStringLiteral("  b"), true},
        {"not characters", QChar(0xFFFE) + QStringLiteral("x") + QChar(0xFFFF), QStringLiteral(" x "), true},
        {"surrogate half", QString(QChar(0xD800)) + QStringLiteral("y"), QStringLiteral(" y"), true},
        {"tab stays", QStringLiteral("a\tb"), QStringLiteral("a\tb"), false},
    };
    for (const Case& k : cases) {
        QTemporaryDir dir;
        XmlLogMemo memo;
        TXML_PARSER parser;
        parser.SetLogMemo(&memo);
        ASSERT_TRUE(parser.NewDocument(QStringLiteral("PERS_LIST")));
        XmlNode zglv = parser.AddElement(parser.GetRoot(), QStringLiteral("ZGLV"));
        parser.AddTextElement(zglv, QStringLiteral("FILENAME"), k.value, 1);
        const QString path = dir.filePath(QStringLiteral("doc.xml"));
        ASSERT_TRUE(parser.SaveDocument(path)) << k.name;
        parser.CloseDocument();

        // The file is XML again: it loads, and the value comes back with blanks.
        ASSERT_TRUE(parser.LoadDocument(path)) << k.name << ": " << memo.Lines().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(parser.ParsePersonsFile()) << k.name;
        // In a persons file, FILENAME in ZGLV is read into PersonFileName, which is how the value
        // is checked here.
        EXPECT_EQ(parser.Registry().Handle.PersonFileName, k.written) << k.name;
        // One log line per element, not per replaced character: the case with controls at both
        // ends has two replacements and still gives a single line.
        QStringList expectedLog{kVersionLine};
        if (k.logged)
            expectedLog << QStringLiteral("[o] ZGLV [FILENAME] символ, недопустимый в XML, заменён пробелом");
        EXPECT_EQ(logMessages(memo), expectedLog) << k.name;
    }
}

// A document type declaration can declare entities that grow without limit
// ("billion laughs"): no registry file carries one, so none is read.
TEST(XmlDocumentLayer, DocumentWithADtdIsRefused)
{
    const char* entities =
        "<?xml version=\"1.0\"  encoding=\"windows-1251\"?>\r\n"
        "<!DOCTYPE PERS_LIST [<!ENTITY a \"ha-ha-ha-ha-\"><!ENTITY b \"&a;&a;&a;&a;\">]>\r\n"
        "<PERS_LIST><ZGLV><FILENAME>L1</FILENAME><FILENAME1>H1</FILENAME1></ZGLV>"
        "<PERS><ID_PAC>1</ID_PAC><FAM>&b;</FAM></PERS></PERS_LIST>\r\n";
    const char* external =
        "<?xml version=\"1.0\"  encoding=\"windows-1251\"?>\r\n"
        "<!DOCTYPE PERS_LIST SYSTEM \"pers.dtd\">\r\n"
        "<PERS_LIST><ZGLV><FILENAME>L1</FILENAME><FILENAME1>H1</FILENAME1></ZGLV></PERS_LIST>\r\n";
    const char* bare =
        "<?xml version=\"1.0\"  encoding=\"windows-1251\"?>\r\n"
        "<!DOCTYPE PERS_LIST>\r\n"
        "<PERS_LIST><ZGLV><FILENAME>L1</FILENAME><FILENAME1>H1</FILENAME1></ZGLV></PERS_LIST>\r\n";
    // Three forms of DOCTYPE are checked: one with internal entities, one with an external subset,
    // and a bare one. All are refused alike.
    for (const char* text : {entities, external, bare}) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("LM1.xml"));
        writeBytes(path, text);
        XmlLogMemo memo;
        TXML_PARSER parser;
        parser.SetLogMemo(&memo);
        EXPECT_FALSE(parser.LoadDocument(path)) << text;
        const QStringList lines = logMessages(memo);
        ASSERT_EQ(lines.size(), 7) << text;
        EXPECT_EQ(lines[1], QStringLiteral("file    : ") + path);
        EXPECT_NE(lines[2], QStringLiteral("code : 0"));
        // All three forms give the same error text.
        EXPECT_EQ(lines[3], QStringLiteral("error : документ с объявлением DOCTYPE (DTD) не принимается"));
        EXPECT_TRUE(lines[4].startsWith(QStringLiteral("text   : <!DOCTYPE PERS_LIST"))) << lines[4].toStdString();
        EXPECT_EQ(lines[5], QStringLiteral("string : 2"));
        // Nothing of the file reaches the registry.
        EXPECT_EQ(parser.GetRoot(), nullptr);
        // With no root, ParsePersonsFile fails and leaves the registry without cases.
        EXPECT_FALSE(parser.ParsePersonsFile());
        EXPECT_EQ(parser.Registry().ZAPS.Count, 0);
    }
}
