// The readers of the pair and the required-field check: a written pair reads
// back into the same record; hand-written files show the tolerance (any
// order, unknown elements, exact names) and the failures.

#include "XmlTestSupport.h"

#include <QTemporaryDir>

#include <functional>

using namespace taven;
using namespace taven::xmltest;

namespace {

// Tests the two readers of a file pair. ParsePersonsFile reads a PERS_LIST: it sets the file type
// from FILENAME1 and resets the Registry. ParseDataFile then reads the ZL_LIST into the same
// Registry and merges each case's PACIENT with the PERS at the same position. The helpers below
// write both files in Windows-1251 to a temporary directory and always load, parse and close the
// persons file before the data file. The checks compare the Registry with a hand-built Struct_XML
// and compare the memo lines after kVersionLine. CheckRequiredFields gets prepared registries and
// must log missing fields in a fixed order without changing anything.
QByteArray xmlFile(const QString& body)
{
    // Uses the declaration exactly as the writer emits it and encodes in Windows-1251, so the
    // Cyrillic test text arrives as the declared bytes.
    return encodeText(QStringLiteral("<?xml version=\"1.0\"  encoding=\"windows-1251\"?>\r\n") + body,
                      CodePage::Windows1251);
}

// Reads a persons file and then a data file, both given as text, into the parser.
struct PairRead {
    // The result of ParsePersonsFile. The persons load itself is asserted inside readPair.
    bool persons = false;
    // The result of ParseDataFile. The data load's result is ignored, so a data file that fails to
    // load still reaches the parse.
    bool data = false;
};

PairRead readPair(TXML_PARSER& parser, const QString& personsText, const QString& dataText)
{
    // Both files live only as long as this directory, that is until the function returns; every
    // read happens before then.
    QTemporaryDir dir;
    const QString personsPath = dir.filePath(QStringLiteral("L.xml"));
    const QString dataPath = dir.filePath(QStringLiteral("H.xml"));
    writeBytes(personsPath, xmlFile(personsText));
    writeBytes(dataPath, xmlFile(dataText));
    PairRead result;
    EXPECT_TRUE(parser.LoadDocument(personsPath));
    result.persons = parser.ParsePersonsFile();
    // Closing drops the persons document, while the Registry keeps the parsed persons for the data
    // parse to merge with.
    parser.CloseDocument();
    // The result is not checked, so the DataFileThatDidNotLoad test can still observe how
    // ParseDataFile behaves after a failed load.
    parser.LoadDocument(dataPath);
    result.data = parser.ParseDataFile();
    parser.CloseDocument();
    return result;
}

// Two PERS entries, so the data-file tests can compare the number of ZAP entries with the number
// of persons when SD_Z is missing. FILENAME1 HM01 makes the type H.
const QString kTwoPersons = QStringLiteral(
    "<PERS_LIST><ZGLV><FILENAME>LM01</FILENAME><FILENAME1>HM01</FILENAME1></ZGLV>"
    "<PERS><ID_PAC>1</ID_PAC><FAM>Первый</FAM></PERS>"
    "<PERS><ID_PAC>2</ID_PAC><FAM>Второй</FAM></PERS></PERS_LIST>");

// nZap is plain text, so a non-numeric N_ZAP can be written into the file.
QString zap(const QString& nZap, const QString& inside = QString())
{
    return QStringLiteral("<ZAP><N_ZAP>") + nZap + QStringLiteral("</N_ZAP><PR_NOV>0</PR_NOV>") + inside
           + QStringLiteral("</ZAP>");
}

// VERSION and FILENAME always come first in ZGLV, and zglv (where SD_Z goes) follows them. A SCHET
// with CODE 77 is added unless withSchet is false, so tests can see whether SCHET was read.
QString dataFile(const QString& zglv, const QString& zaps, bool withSchet = true)
{
    return QStringLiteral("<ZL_LIST><ZGLV><VERSION>3.1</VERSION><FILENAME>HM01</FILENAME>") + zglv
           + QStringLiteral("</ZGLV>")
           + (withSchet ? QStringLiteral("<SCHET><CODE>77</CODE></SCHET>") : QString()) + zaps
           + QStringLiteral("</ZL_LIST>");
}

} // namespace

TEST(XmlReaders, WrittenPairReadsBack)
{
    // Each type is written and then read back by a separate parser, so no state carries over from
    // writer to reader.
    for (quint8 type : {XmlFileTypeH, XmlFileTypeT, XmlFileTypeC}) {
        SCOPED_TRACE(int(type));
        const Struct_XML original = fullRegistry(type);
        QTemporaryDir dir;
        TXML_PARSER writer;
        writer.Registry() = original;
        writer.SetFileType(type);
        // The data file is named after Handle.FileName, because the persons file's FILENAME1 will
        // later lead the reader to it.
        ASSERT_TRUE(writer.WriteDataFile(dir.filePath(original.Handle.FileName + QStringLiteral(".xml"))));
        ASSERT_TRUE(writer.WritePersonsFile(dir.filePath(original.Handle.PersonFileName + QStringLiteral(".xml"))));

        XmlLogMemo memo;
        TXML_PARSER reader;
        reader.SetLogMemo(&memo);
        ASSERT_TRUE(reader.LoadDocument(dir.filePath(original.Handle.PersonFileName + QStringLiteral(".xml"))));
        EXPECT_TRUE(reader.ParsePersonsFile());
        reader.CloseDocument();
        // The file type comes from the persons file alone, before any data file is read.
        EXPECT_EQ(reader.GetFileType(), type);
        // The persons file names its data file.
        ASSERT_TRUE(reader.LoadDocument(dir.filePath(reader.Registry().Handle.FileName + QStringLiteral(".xml"))));
        EXPECT_TRUE(reader.ParseDataFile());
        // CheckRequiredFields only logs. Its single expected line, about VersionForL, comes from
        // the read and not from fullRegistry.
        reader.CheckRequiredFields();
        reader.CloseDocument();

        // What the files carry but the reads do not take; and the reliability
        // codes come back in the first slots, in slot order.
        Struct_XML expected = original;
        // The persons file's VERSION is not read back, as PersonsFileSlotsAndReuse also shows, so
        // the expected record drops it.
        expected.Handle.VersionForL.clear();
        for (Struct_XML_ZAP& z : expected.ZAPS.Items) {
            // SANK_IT is written but not read, as ExactNamesFirstAndLastOccurrences shows.
            z.Z_SL.SANK_IT.clear();
            ASSERT_EQ(z.PACIENT.DOST[1], QStringLiteral("1"));
            ASSERT_EQ(z.PACIENT.DOST[3], QStringLiteral("3"));
            // The asserts pin fullRegistry's values in DOST slots 1 and 3. After this assignment
            // only slots 0 and 1 hold them and no other slot has a value.
            z.PACIENT.DOST = {QStringLiteral("1"), QStringLiteral("3")};
        }

        const Struct_XML& got = reader.Registry();
        // The comparisons by part come before the whole-record comparison so that a failure points
        // at the part that differs.
        EXPECT_EQ(got.Handle, expected.Handle);
        EXPECT_EQ(got.SCHET, expected.SCHET);
        ASSERT_EQ(got.ZAPS.Count, 2);
        ASSERT_EQ(got.ZAPS.Items.size(), 2);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(got.ZAPS.Items[i].N_ZAP, expected.ZAPS.Items[i].N_ZAP);
            EXPECT_EQ(got.ZAPS.Items[i].PACIENT, expected.ZAPS.Items[i].PACIENT) << "case " << i;
            const Struct_XML_SL_LIST& stays = got.ZAPS.Items[i].Z_SL.SL;
            ASSERT_EQ(stays.Count, expected.ZAPS.Items[i].Z_SL.SL.Count);
            for (int k = 0; k < stays.Count; ++k)
                EXPECT_EQ(stays.Items[k], expected.ZAPS.Items[i].Z_SL.SL.Items[k]) << "case " << i << " stay " << k;
        }
        EXPECT_EQ(got, expected);
        EXPECT_EQ(logMessages(memo), QStringList({kVersionLine, QStringLiteral("ZGLV.VersionForL is null")}));
    }
}

TEST(XmlReaders, ElementsInAnyOrder)
{
    const QString persons = QStringLiteral(
        "<PERS_LIST>\n"
        "  <PERS><DR>1980-05-01</DR><!-- note --><DOST>1</DOST><FAM>Петров</FAM><ID_PAC>70</ID_PAC>"
        "<EXTRA>x</EXTRA><DOST_P>4</DOST_P><TEL> </TEL><DOST>2</DOST></PERS>\n"
        "  <ZGLV><FILENAME1>CM01</FILENAME1><FILENAME>LCM01</FILENAME><DATA>2024-02-01</DATA>"
        "<VERSION>3.2</VERSION></ZGLV>\n"
        "</PERS_LIST>\n");
    // The order is reversed throughout: ZGLV comes last, the ZAP children are inverted, and
    // repeated DS2 and DATE_INJ are collected as lists in document order. SD_Z stands first in
    // ZGLV, and FILENAME and VERSION after it are still read.
    const QString data = QStringLiteral(
        "<ZL_LIST>\n"
        " <ZAP>\n"
        "  <Z_SL>\n"
        "   <SUMV>100.00</SUMV>\n"
        "   <SL>\n"
        "    <COMENTSL>&quot;c&apos;</COMENTSL>\n"
        "    <USL><SUMV_USL>5.00</SUMV_USL><IDSERV>1</IDSERV></USL>\n"
        "    <ONK_SL><ONK_USL><LEK_PR><DATE_INJ>2024-01-02</DATE_INJ><REGNUM>000123</REGNUM>"
        "<DATE_INJ>2024-01-03</DATE_INJ></LEK_PR><USL_TIP>2</USL_TIP></ONK_USL>"
        "<B_PROT><D_PROT>2024-01-01</D_PROT><PROT>0</PROT></B_PROT><DS1_T>1</DS1_T></ONK_SL>\n"
        "    <DS2>I10</DS2>\n"
        "    <DS1>C34.1</DS1>\n"
        "    <CONS><DT_CONS>2024-01-04</DT_CONS><PR_CONS>1</PR_CONS></CONS>\n"
        "    <KSG_KPG><IT_SL>1.2</IT_SL><N_KSG>st1</N_KSG></KSG_KPG>\n"
        "    <NAPR><NAPR_V>3</NAPR_V><NAPR_DATE>2024-01-01</NAPR_DATE></NAPR>\n"
        "    <DS2>J44</DS2>\n"
        "    <SL_ID>3</SL_ID>\n"
        "    <UNKNOWN>z</UNKNOWN>\n"
        "   </SL>\n"
        "   <IDCASE>9</IDCASE>\n"
        "  </Z_SL>\n"
        "  <PACIENT><NOVOR>0</NOVOR><ID_PAC>7</ID_PAC></PACIENT>\n"
        "  <PR_NOV>0</PR_NOV>\n"
        "  <N_ZAP>11</N_ZAP>\n"
        " </ZAP>\n"
        " <SCHET><SUMMAV>100</SUMMAV><CODE>5</CODE></SCHET>\n"
        " <ZGLV><SD_Z>1</SD_Z><FILENAME>CM01-data</FILENAME><VERSION>3.1</VERSION></ZGLV>\n"
        "</ZL_LIST>\n");
    XmlLogMemo memo;
    TXML_PARSER parser;
    parser.SetLogMemo(&memo);
    const PairRead read = readPair(parser, persons, data);
    EXPECT_TRUE(read.persons);
    EXPECT_TRUE(read.data);
    // The type C comes from the leading letter of FILENAME1, CM01.
    EXPECT_EQ(parser.GetFileType(), XmlFileTypeC);

    Struct_XML expected;
    expected.Handle.VersionForData = QStringLiteral("3.1");
    expected.Handle.FileName = QStringLiteral("CM01-data"); // the data file's name wins
    expected.Handle.PersonFileName = QStringLiteral("LCM01");
    expected.SCHET.CODE = QStringLiteral("5");
    expected.SCHET.SUMMAV = QStringLiteral("100");
    expected.ZAPS.SetSize(1);
    Struct_XML_ZAP& z = expected.ZAPS.Items[0];
    z.N_ZAP = 11;
    z.PR_NOV = QStringLiteral("0");
    z.PACIENT.ID_PAC = QStringLiteral("7"); // the data file's, not the PERS's 70
    z.PACIENT.NOVOR = QStringLiteral("0");
    z.PACIENT.FAM = QStringLiteral("Петров");
    z.PACIENT.DR = QStringLiteral("1980-05-01");
    z.PACIENT.DOST[0] = QStringLiteral("1");
    z.PACIENT.DOST[1] = QStringLiteral("2");
    z.PACIENT.DOST_P[0] = QStringLiteral("4");
    z.PACIENT.TEL = QStringLiteral(" "); // a blank is a value
    z.Z_SL.IDCASE = QStringLiteral("9");
    z.Z_SL.SUMV = QStringLiteral("100.00");
    Struct_XML_SL sl;
    sl.SL_ID = 3;
    sl.DS1 = QStringLiteral("C34.1");
    sl.DS2 = listOf<QString>({QStringLiteral("I10"), QStringLiteral("J44")});
    // The entities in COMENTSL are decoded back to quote characters.
    sl.COMENTSL = QStringLiteral("\"c'");
    Struct_XML_USL usl;
    usl.IDSERV = QStringLiteral("1");
    usl.SUMV_USL = QStringLiteral("5.00");
    sl.USL = listOf({usl});
    Struct_XML_NAPR napr;
    napr.NAPR_DATE = QStringLiteral("2024-01-01");
    napr.NAPR_V = QStringLiteral("3");
    sl.NAPR = listOf({napr});
    Struct_XML_KSG_KPG ksg;
    ksg.N_KSG = QStringLiteral("st1");
    ksg.IT_SL = QStringLiteral("1.2");
    sl.KSG_KPG = listOf({ksg});
    sl.CONS.PR_CONS = QStringLiteral("1");
    sl.CONS.DT_CONS = QStringLiteral("2024-01-04");
    sl.ONK_SL.DS1_T = QStringLiteral("1");
    Struct_XML_B_PROT prot;
    prot.PROT = QStringLiteral("0");
    prot.D_PROT = QStringLiteral("2024-01-01");
    sl.ONK_SL.B_PROT = listOf({prot});
    Struct_XML_LEK_PR lek;
    lek.REGNUM = QStringLiteral("000123");
    lek.DATE_INJ = listOf<QString>({QStringLiteral("2024-01-02"), QStringLiteral("2024-01-03")});
    Struct_XML_ONK_USL onkUsl;
    onkUsl.USL_TIP = QStringLiteral("2");
    onkUsl.LEK_PR = listOf({lek});
    sl.ONK_SL.ONK_USL = listOf({onkUsl});
    z.Z_SL.SL = listOf({sl});

    // The stay is compared first, which gives a focused message before the whole-registry
    // comparison.
    EXPECT_EQ(parser.Registry().ZAPS.Items.value(0).Z_SL.SL.Items.value(0), sl);
    EXPECT_EQ(parser.Registry(), expected);
    // Nothing logs a problem here, and the required-field check is not called, so only the version
    // line is present.
    EXPECT_EQ(logMessages(memo), QStringList({kVersionLine}));
}

TEST(XmlReaders, PersonsFileTypeFromTheDataFileName)
{
    struct Case {
        const char* zglv;
        int type;
    };
    const Case cases[] = {
        {"<FILENAME1>HM01</FILENAME1>", 1}, {"<FILENAME1>TM01</FILENAME1>", 2},
        {"<FILENAME1>CM01</FILENAME1>", 4}, {"<FILENAME1>DxM01</FILENAME1>", 0},
        {"<FILENAME1></FILENAME1>", 0},     {"<FILENAME>LM01</FILENAME>", 0},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("L.xml"));
        writeBytes(path, xmlFile(QStringLiteral("<PERS_LIST><ZGLV>") + QString::fromUtf8(c.zglv)
                                 + QStringLiteral("</ZGLV></PERS_LIST>")));
        TXML_PARSER parser;
        // Type T is preset so each row shows that the persons parse replaces the type, with 0 when
        // FILENAME1 is empty or missing, or begins with DxM.
        parser.SetFileType(XmlFileTypeT);
        ASSERT_TRUE(parser.LoadDocument(path));
        // The parse succeeds whenever ZGLV is present, even if the type comes out as 0.
        EXPECT_TRUE(parser.ParsePersonsFile()) << c.zglv;
        EXPECT_EQ(parser.GetFileType(), c.type) << c.zglv;
    }
}

TEST(XmlReaders, PersonsFileSlotsAndReuse)
{
    // Twelve DOST values against the slots: slot 9 keeps the tenth value, and the last two are not
    // stored.
    const QString twelve = QStringLiteral("<DOST>1</DOST><DOST>2</DOST><DOST>3</DOST><DOST>4</DOST><DOST>5</DOST>"
                                          "<DOST>6</DOST><DOST>7</DOST><DOST>8</DOST><DOST>9</DOST><DOST>10</DOST>"
                                          "<DOST>11</DOST><DOST>12</DOST>");
    // The first PERS carries an eleven-character DOST and the second has no ID_PAC, which shows
    // how each slot and field is filled per PERS.
    const QString first = QStringLiteral(
        "<PERS_LIST><ZGLV><VERSION>3.2</VERSION><DATA>2024-01-01</DATA><FILENAME>LM01</FILENAME>"
        "<FILENAME1>HM01</FILENAME1></ZGLV>"
        "<PERS><ID_PAC>1</ID_PAC><OT>Ильич</OT><DOST>1</DOST><DOST>12345678901</DOST></PERS>"
        "<PERS><OT>Львович</OT><DOST_P>3</DOST_P><DOST>2</DOST></PERS>"
        "<PERS><ID_PAC>3</ID_PAC>")
        + twelve + QStringLiteral("</PERS></PERS_LIST>");
    TXML_PARSER parser;
    // SD_Z 3 matches three ZAP entries and three PERS entries, so the pair reads without
    // complaint.
    const PairRead read = readPair(parser, first, dataFile(QStringLiteral("<SD_Z>3</SD_Z>"),
                                                           zap(QStringLiteral("1")) + zap(QStringLiteral("2"))
                                                               + zap(QStringLiteral("3"))));
    EXPECT_TRUE(read.persons);
    EXPECT_TRUE(read.data);
    const Struct_XML& r = parser.Registry();
    ASSERT_EQ(r.ZAPS.Count, 3);
    // VERSION and DATA of the persons file are not taken.
    EXPECT_TRUE(r.Handle.VersionForL.isEmpty());
    EXPECT_EQ(r.ZAPS.Items[0].PACIENT.DOST[0], QStringLiteral("1"));
    EXPECT_EQ(r.ZAPS.Items[0].PACIENT.DOST[1], QStringLiteral("123456789"));
    EXPECT_EQ(r.ZAPS.Items[1].PACIENT.DOST[0], QStringLiteral("2")); // counted per PERS
    EXPECT_EQ(r.ZAPS.Items[1].PACIENT.DOST[1], QString());
    EXPECT_EQ(r.ZAPS.Items[1].PACIENT.DOST_P[0], QStringLiteral("3"));
    // A PERS without ID_PAC leaves the field empty; nothing is taken from a neighbouring PERS.
    EXPECT_EQ(r.ZAPS.Items[1].PACIENT.ID_PAC, QString());
    EXPECT_EQ(r.ZAPS.Items[2].PACIENT.DOST[9], QStringLiteral("10")); // extra values dropped

    // A second persons file: nothing of the first pair remains.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("L2.xml"));
    writeBytes(path, xmlFile(QStringLiteral("<PERS_LIST><ZGLV><FILENAME>LTM02</FILENAME>"
                                            "<FILENAME1>TM02</FILENAME1></ZGLV>"
                                            "<PERS><ID_PAC>9</ID_PAC><FAM>Новый</FAM></PERS></PERS_LIST>")));
    ASSERT_TRUE(parser.LoadDocument(path));
    // A new persons parse resets the Registry. The three cases, SCHET and the data header of the
    // first pair all vanish, leaving only what this file carries.
    EXPECT_TRUE(parser.ParsePersonsFile());
    Struct_XML expected;
    expected.Handle.FileName = QStringLiteral("TM02");
    expected.Handle.PersonFileName = QStringLiteral("LTM02");
    expected.ZAPS.SetSize(1);
    expected.ZAPS.Items[0].PACIENT.ID_PAC = QStringLiteral("9");
    expected.ZAPS.Items[0].PACIENT.FAM = QStringLiteral("Новый");
    EXPECT_EQ(parser.Registry(), expected);
    EXPECT_EQ(parser.GetFileType(), XmlFileTypeT);
}

TEST(XmlReaders, PersonsFileWithoutHeader)
{
    // Neither a PERS_LIST without ZGLV nor a ZL_LIST root is accepted, even when that ZGLV carries
    // FILENAME1. The registry then has no cases and no item slots.
    for (const char* body : {"<PERS_LIST><PERS><ID_PAC>1</ID_PAC></PERS></PERS_LIST>",
                             "<ZL_LIST><ZGLV><FILENAME1>HM</FILENAME1></ZGLV></ZL_LIST>"}) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("L.xml"));
        writeBytes(path, xmlFile(QString::fromUtf8(body)));
        TXML_PARSER parser;
        ASSERT_TRUE(parser.LoadDocument(path));
        EXPECT_FALSE(parser.ParsePersonsFile()) << body;
        EXPECT_EQ(parser.Registry().ZAPS.Count, 0) << body;
        EXPECT_TRUE(parser.Registry().ZAPS.Items.isEmpty()) << body;
    }
}

TEST(XmlReaders, DataFileCountsAndFailures)
{
    // A stay whose SL_ID is not a number; the case below shows that the read still succeeds and
    // this stay comes back empty.
    const QString bad = QStringLiteral("<SL><SL_ID>A1</SL_ID><DS1>X</DS1></SL>");
    const QString good = QStringLiteral("<SL><SL_ID>2</SL_ID><DS1>I10</DS1></SL>");
    struct Case {
        const char* name;
        QString data;
        bool result;
        QStringList log; // after the version line
        // It runs against the Registry after the pair is read; a null check skips that step.
        std::function<void(const Struct_XML&)> check;
    };
    const Case cases[] = {
        {"declared 3, found 4",
         dataFile(QStringLiteral("<SD_Z>3</SD_Z>"), zap(QStringLiteral("1")) + zap(QStringLiteral("2"))
                                                        + zap(QStringLiteral("3")) + zap(QStringLiteral("4"))),
         false, {QStringLiteral("Import [ZAP] Указанное кол-во записей[3] не совпадает с фактическим[4]!")},
         [](const Struct_XML& r) {
             // The header and SCHET are read before the ZAP count is compared, so both are present
             // even though no ZAP was read.
             EXPECT_EQ(r.Handle.FileName, QStringLiteral("HM01"));
             EXPECT_EQ(r.SCHET.CODE, QStringLiteral("77"));
             EXPECT_EQ(r.ZAPS.Items[0].N_ZAP, 0); // no ZAP read
         }},
        {"no SD_Z, as many ZAP as PERS", dataFile(QString(), zap(QStringLiteral("1")) + zap(QStringLiteral("2"))),
         true, {},
         [](const Struct_XML& r) {
             // Without SD_Z, the ZAP count is accepted when it equals the number of PERS entries,
             // and the second case takes its surname from the second PERS.
             EXPECT_EQ(r.ZAPS.Count, 2);
             EXPECT_EQ(r.ZAPS.Items[1].N_ZAP, 2);
             EXPECT_EQ(r.ZAPS.Items[1].PACIENT.FAM, QStringLiteral("Второй"));
         }},
        {"no SD_Z, another count",
         dataFile(QString(), zap(QStringLiteral("1")) + zap(QStringLiteral("2")) + zap(QStringLiteral("3"))), false,
         {QStringLiteral("Import [ZAP] В заголовке нет SD_Z: записей ZAP[3], а пациентов в файле пациентов[2]!")},
         nullptr},
        {"SD_Z 0 and no ZAP", dataFile(QStringLiteral("<SD_Z>0</SD_Z>"), QString()), true, {},
         [](const Struct_XML& r) { EXPECT_EQ(r.ZAPS.Count, 0); }},
        {"SD_Z not a number",
         dataFile(QStringLiteral("<SD_Z>2a</SD_Z><TAVEN_XML_VERSION>v</TAVEN_XML_VERSION>"),
                  zap(QStringLiteral("1")) + zap(QStringLiteral("2"))),
         false, {},
         [](const Struct_XML& r) {
             EXPECT_TRUE(r.Handle.VersionTag.isEmpty()); // after SD_Z: not read
             // A non-numeric SD_Z makes the result false, yet the cases are still read, unlike the
             // count mismatch above. In ElementsInAnyOrder, elements after a valid SD_Z are read,
             // so only this failure stops the header.
             EXPECT_EQ(r.ZAPS.Count, 2);
             EXPECT_EQ(r.ZAPS.Items[1].N_ZAP, 2); // the ZAP still read
         }},
        {"no SCHET", dataFile(QStringLiteral("<SD_Z>2</SD_Z>"), zap(QStringLiteral("1")) + zap(QStringLiteral("2")), false),
         false, {},
         [](const Struct_XML& r) { EXPECT_EQ(r.ZAPS.Items[0].N_ZAP, 1); }},
        {"N_ZAP not a number",
         dataFile(QStringLiteral("<SD_Z>2</SD_Z>"), zap(QStringLiteral("1")) + zap(QStringLiteral("x"))), false, {},
         [](const Struct_XML& r) { EXPECT_EQ(r.ZAPS.Items[0].N_ZAP, 1); }},
        {"SL_ID not a number",
         dataFile(QStringLiteral("<SD_Z>2</SD_Z>"),
                  zap(QStringLiteral("1"), QStringLiteral("<Z_SL><IDCASE>1</IDCASE>") + bad + good
                                               + QStringLiteral("</Z_SL>"))
                      + zap(QStringLiteral("2"))),
         true, {},
         [](const Struct_XML& r) {
             // The stay with the bad SL_ID stays in the list with SL_ID 0 and no DS1. The next
             // stay and the case's IDCASE are unaffected, and the read returns true.
             const Struct_XML_SL_LIST& stays = r.ZAPS.Items[0].Z_SL.SL;
             ASSERT_EQ(stays.Count, 2);
             EXPECT_EQ(stays.Items[0].SL_ID, 0);
             EXPECT_TRUE(stays.Items[0].DS1.isEmpty());
             EXPECT_EQ(stays.Items[1].SL_ID, 2);
             EXPECT_EQ(stays.Items[1].DS1, QStringLiteral("I10"));
             EXPECT_EQ(r.ZAPS.Items[0].Z_SL.IDCASE, QStringLiteral("1"));
         }},
    };
    for (const Case& c : cases) {
        XmlLogMemo memo;
        // A new memo and parser for each row, so no log lines or registry state carry over between
        // rows.
        TXML_PARSER parser;
        parser.SetLogMemo(&memo);
        const PairRead read = readPair(parser, kTwoPersons, c.data);
        EXPECT_TRUE(read.persons) << c.name;
        EXPECT_EQ(read.data, c.result) << c.name;
        // mid(1) drops the version line that every attached memo starts with.
        EXPECT_EQ(logMessages(memo).mid(1), c.log) << c.name;
        if (c.check) {
            SCOPED_TRACE(c.name);
            c.check(parser.Registry());
        }
    }
}

TEST(XmlReaders, DataFileThatDidNotLoad)
{
    XmlLogMemo memo;
    TXML_PARSER parser;
    parser.SetLogMemo(&memo);
    // A data file cut off after the ZGLV start tag: it does not load, but ParseDataFile still runs
    // and fails.
    const PairRead read = readPair(parser, kTwoPersons, QStringLiteral("<ZL_LIST><ZGLV>"));
    EXPECT_FALSE(read.data);
    // SCHET stays at its default value.
    EXPECT_EQ(parser.Registry().SCHET, Struct_XML_SCHET());
    // The load failure lines come first, so only the last line is compared; it shows the count
    // check running with zero ZAP entries against two persons.
    EXPECT_EQ(logMessages(memo).last(),
              QStringLiteral("Import [ZAP] В заголовке нет SD_Z: записей ZAP[0], а пациентов в файле пациентов[2]!"));
}

TEST(XmlReaders, ExactNamesFirstAndLastOccurrences)
{
    // The Z_SL declares a namespace prefix used on DS3, repeats DS1, CONS and ONK_SL, and adds a
    // lower-case ds1. It also puts SANK, SANK_IT and SL_KOEF with its own inner Z_SL in places the
    // reader leaves alone.
    const QString stays = QStringLiteral(
        "<Z_SL xmlns:x=\"urn:x\"><IDCASE>1</IDCASE><SANK><S_SUM>5</S_SUM></SANK><SANK_IT>5.00</SANK_IT>"
        "<SL><SL_ID>1</SL_ID><DS0>E11</DS0><DS1>A</DS1><DS1>B</DS1><ds1>c</ds1><x:DS3>D</x:DS3>"
        "<CONS><PR_CONS>1</PR_CONS></CONS><CONS><PR_CONS>2</PR_CONS></CONS>"
        "<ONK_SL/><ONK_SL><DS1_T>5</DS1_T></ONK_SL>"
        "<KSG_KPG><N_KSG>st1</N_KSG><SL_KOEF><IDSL>1</IDSL><Z_SL>1.1</Z_SL></SL_KOEF><NPN>8</NPN></KSG_KPG>"
        "</SL>"
        "<SL><SL_ID>2</SL_ID><DS1>C</DS1></SL></Z_SL>");
    TXML_PARSER parser;
    const PairRead read = readPair(
        parser, kTwoPersons,
        dataFile(QStringLiteral("<SD_Z>2</SD_Z>"),
                 zap(QStringLiteral("1"), QStringLiteral("<PACIENT><ID_PAC>99</ID_PAC></PACIENT>") + stays)
                     + zap(QStringLiteral("2"))));
    ASSERT_TRUE(read.data);
    const Struct_XML_ZAP& z = parser.Registry().ZAPS.Items[0];
    // PACIENT in the data file supplies ID_PAC, while the surname still comes from the first PERS
    // by position.
    EXPECT_EQ(z.PACIENT.ID_PAC, QStringLiteral("99"));
    EXPECT_EQ(z.PACIENT.FAM, QStringLiteral("Первый"));
    // SANK and SANK_IT come back empty even though the file carries them.
    EXPECT_EQ(z.Z_SL.SANK, Struct_XML_SANK());
    EXPECT_TRUE(z.Z_SL.SANK_IT.isEmpty());
    ASSERT_EQ(z.Z_SL.SL.Count, 2);
    const Struct_XML_SL& first = z.Z_SL.SL.Items[0];
    EXPECT_EQ(first.DS1, QStringLiteral("B"));     // the last of two
    EXPECT_TRUE(first.DS3.isEmpty());               // prefixed: not DS3
    EXPECT_EQ(first.CONS.PR_CONS, QStringLiteral("1")); // the first of two
    EXPECT_FALSE(first.CONS.Absent);
    EXPECT_FALSE(first.ONK_SL.Absent);               // the first, empty ONK_SL
    EXPECT_TRUE(first.ONK_SL.DS1_T.isEmpty());
    ASSERT_EQ(first.KSG_KPG.Count, 1);
    EXPECT_EQ(first.KSG_KPG.Items[0].N_KSG, QStringLiteral("st1"));
    // SL_KOEF and NPN inside KSG_KPG come back empty; only N_KSG is taken.
    EXPECT_EQ(first.KSG_KPG.Items[0].SL_KOEF, Struct_XML_SL_KOEF());
    EXPECT_TRUE(first.KSG_KPG.Items[0].NPN.isEmpty());
    const Struct_XML_SL& second = z.Z_SL.SL.Items[1];
    EXPECT_TRUE(second.DS0.isEmpty()); // nothing of the first stay survives
    EXPECT_TRUE(second.ONK_SL.Absent);
    EXPECT_TRUE(second.CONS.Absent);
    EXPECT_EQ(second.DS1, QStringLiteral("C"));
}

TEST(XmlRequiredFields, LinesInOrder)
{
    // For type T the complete registry logs nothing, as the first row pins.
    Struct_XML complete = fullRegistry(XmlFileTypeT);
    struct Case {
        const char* name;
        quint8 type;
        std::function<void(Struct_XML&)> change;
        QStringList lines;
    };
    const Case cases[] = {
        {"complete", XmlFileTypeT, [](Struct_XML&) {}, {}},
        {"empty registry", XmlFileTypeNone, [](Struct_XML& r) { r = Struct_XML(); },
         {QStringLiteral("SCHET.CODE is null"), QStringLiteral("SCHET.CODE_MO is null"),
          QStringLiteral("SCHET.YEAR is null"), QStringLiteral("SCHET.MONTH is null"),
          QStringLiteral("SCHET.NSCHET is null"), QStringLiteral("SCHET.DSCHET is null"),
          QStringLiteral("SCHET.SUMMAV is null"), QStringLiteral("ZGLV.VersionForL is null"),
          QStringLiteral("ZGLV.VersionForData is null"), QStringLiteral("ZGLV.Data is null"),
          QStringLiteral("ZGLV.FileName is null"), QStringLiteral("ZGLV.PersonFileName is null"),
          QStringLiteral("Handle.SD_Z is 0")}},
        {"high-tech stay without VID_HMP", XmlFileTypeT,
         [](Struct_XML& r) { r.ZAPS.Items[1].Z_SL.SL.Items[1].VID_HMP.clear(); },
         {QStringLiteral("ZAPS.Z_SL.SL.VID_HMP is null")}},
        {"the same in an ordinary registry", XmlFileTypeH,
         [](Struct_XML& r) { r.ZAPS.Items[1].Z_SL.SL.Items[1].VID_HMP.clear(); }, {}},
        {"blanks are a value", XmlFileTypeT, [](Struct_XML& r) { r.SCHET.CODE = QStringLiteral(" "); }, {}},
        {"case with person fields only", XmlFileTypeH,
         [](Struct_XML& r) {
             // Case 0 is rebuilt from its person-side fields alone by merging with an empty data
             // part. ID_PAC is set again so that it does not appear among the lines.
             Struct_XML_PACIENT person = r.ZAPS.Items[0].PACIENT;
             r.ZAPS.Items[0] = Struct_XML_ZAP();
             r.ZAPS.Items[0].PACIENT = TXML_PARSER::MergePacient(Struct_XML_PACIENT(), person);
             r.ZAPS.Items[0].PACIENT.ID_PAC = QStringLiteral("1");
         },
         {QStringLiteral("ZAPS.PR_NOV is null"), QStringLiteral("ZAPS.PACIENT.VPOLIS is null"),
          QStringLiteral("ZAPS.PACIENT.NPOLIS is null"), QStringLiteral("ZAPS.PACIENT.NOVOR is null"),
          QStringLiteral("ZAPS.Z_SL.IDCASE is null"), QStringLiteral("ZAPS.Z_SL.USL_OK is null"),
          QStringLiteral("ZAPS.Z_SL.VIDPOM is null"), QStringLiteral("ZAPS.Z_SL.LPU is null"),
          QStringLiteral("ZAPS.Z_SL.DATE_Z_1 is null"), QStringLiteral("ZAPS.Z_SL.DATE_Z_2 is null"),
          QStringLiteral("ZAPS.Z_SL.RSLT is null"), QStringLiteral("ZAPS.Z_SL.ISHOD is null"),
          QStringLiteral("ZAPS.Z_SL.IDSP is null"), QStringLiteral("ZAPS.Z_SL.SUMV is null"),
          QStringLiteral("ZAPS.CARETYPE is null")}},
        {"empty stay", XmlFileTypeT, [](Struct_XML& r) { r.ZAPS.Items[0].Z_SL.SL.Items[0] = Struct_XML_SL(); },
         {QStringLiteral("ZAPS.Z_SL.SL.VID_HMP is null"), QStringLiteral("ZAPS.Z_SL.SL.METOD_HMP is null"),
          QStringLiteral("ZAPS.Z_SL.SL.PROFIL is null"), QStringLiteral("ZAPS.Z_SL.SL.PROFIL_K is null"),
          QStringLiteral("ZAPS.Z_SL.SL.DET is null"), QStringLiteral("ZAPS.Z_SL.SL.NHISTORY is null"),
          QStringLiteral("ZAPS.Z_SL.SL.DATE_1 is null"), QStringLiteral("ZAPS.Z_SL.SL.DATE_2 is null"),
          QStringLiteral("ZAPS.Z_SL.SL.DS1 is null"), QStringLiteral("ZAPS.Z_SL.SL.PRVS is null"),
          QStringLiteral("ZAPS.Z_SL.SL.VERS_SPEC is null"), QStringLiteral("ZAPS.Z_SL.SL.IDDOKT is null"),
          QStringLiteral("ZAPS.Z_SL.SL.SUM_M is null")}},
        {"case without stays", XmlFileTypeT,
         [](Struct_XML& r) {
             // A case with no stays gives no stay lines at all; only the cleared LPU is reported.
             r.ZAPS.Items[0].Z_SL.SL = Struct_XML_SL_LIST();
             r.ZAPS.Items[0].Z_SL.LPU.clear();
         },
         {QStringLiteral("ZAPS.Z_SL.LPU is null")}},
        {"count beyond the slots", XmlFileTypeT, [](Struct_XML& r) { r.ZAPS.Count = 5; }, {}},
    };
    for (const Case& c : cases) {
        Struct_XML r = complete;
        c.change(r);
        XmlLogMemo memo;
        TXML_PARSER parser;
        parser.SetLogMemo(&memo);
        parser.Registry() = r;
        parser.SetFileType(c.type);
        parser.CheckRequiredFields();
        EXPECT_EQ(logMessages(memo).mid(1), c.lines) << c.name;
        // The registry is unchanged after the check, so it only reads.
        EXPECT_EQ(parser.Registry(), r) << c.name; // the check changes nothing
    }
}
