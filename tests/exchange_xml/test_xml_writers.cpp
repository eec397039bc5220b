// The writers: every file type's data file and the persons file byte for
// byte, the stay orders of the file types and the writing rules.

#include "XmlTestSupport.h"

#include <QTemporaryDir>

#include <functional>

using namespace taven;
using namespace taven::xmltest;

namespace {

// Builds the indentation for one line: one tab per nesting level, so level 0 is the root element
// with no indent and level 3 is an SL element.
QString tabs(int level)
{
    return QString(level, QLatin1Char('\t'));
}
// Builds one expected element line with no line end; the value goes in as given, so callers must
// pass text already escaped the way the writer escapes it (for example "&quot;" or "&lt;").
QString el(int level, const char* name, const QString& value)
{
    return tabs(level) + QLatin1Char('<') + QLatin1String(name) + QLatin1Char('>') + value + QLatin1String("</")
           + QLatin1String(name) + QLatin1Char('>');
}
// Decodes the literal as UTF-8 so Cyrillic values written in this source become proper QStrings
// before they are compared with decoded file text.
QString el(int level, const char* name, const char* value)
{
    return el(level, name, QString::fromUtf8(value));
}
QString open(int level, const char* name)
{
    return tabs(level) + QLatin1Char('<') + QLatin1String(name) + QLatin1Char('>');
}
QString close(int level, const char* name)
{
    return tabs(level) + QLatin1String("</") + QLatin1String(name) + QLatin1Char('>');
}
// The self-closing form; the expected texts use it where the writer keeps an empty element instead
// of leaving it out, such as DS1, PR_CONS, DATE_INJ or FAM.
QString emptyEl(int level, const char* name)
{
    return tabs(level) + QLatin1Char('<') + QLatin1String(name) + QLatin1String("/>");
}

// Compared byte for byte with the writer's first line, both through the expected texts and the
// startsWith check, so any change to its spacing or quoting breaks every byte-for-byte test.
const char* kDeclaration = "<?xml version=\"1.0\"  encoding=\"windows-1251\"?>";

// Writes the registry as the data file (and the persons file) of the type.
struct Written {
    // Raw bytes read back from disk, so the encoding and the CR LF line ends are part of every
    // comparison made on them.
    QByteArray data;
    QByteArray persons;
    QStringList log;        // of the data file
    QStringList personsLog; // of the persons file
};

// Writes the data file and then the persons file from one parser that shares a single log memo.
// The memo's line count taken after the data file splits the messages: entry 0 must be the version
// line, the data messages run from 1 to dataLines-1, and the persons messages start at dataLines.
// For example, with three memo lines after the data file, the data log is entries 1 and 2 and the
// persons log starts at entry 3. The files are read inside the return statement, before the
// temporary directory is removed.
Written writePair(const Struct_XML& registry, quint8 fileType)
{
    QTemporaryDir dir;
    XmlLogMemo memo;
    TXML_PARSER parser;
    parser.SetLogMemo(&memo);
    parser.Registry() = registry;
    parser.SetFileType(fileType);
    const QString dataPath = dir.filePath(QStringLiteral("data.xml"));
    const QString personsPath = dir.filePath(QStringLiteral("persons.xml"));
    EXPECT_TRUE(parser.WriteDataFile(dataPath));
    const qsizetype dataLines = memo.Lines().size();
    EXPECT_TRUE(parser.WritePersonsFile(personsPath));
    // After both writes the parser holds no document, so a write does not leave state behind for a
    // later load.
    EXPECT_FALSE(parser.HasDocument());
    const QStringList log = logMessages(memo);
    EXPECT_EQ(log.value(0), kVersionLine);
    return {fileBytes(dataPath), fileBytes(personsPath), log.mid(1, dataLines - 1), log.mid(dataLines)};
}

// The lines of the first SL of the data file, its own tags included.
QStringList firstStayLines(const QByteArray& data)
{
    // The lines are split on CR LF only; a file with bare LF ends would come back as one line,
    // neither SL tag would be found, and the result would be empty.
    const QStringList lines = decodeText(data, CodePage::Windows1251).split(QStringLiteral("\r\n"));
    // SL sits under ZL_LIST, ZAP and Z_SL, so its tags are at level 3; indexOf takes the first
    // match, which means only the first stay of the first case is returned.
    const qsizetype begin = lines.indexOf(open(3, "SL"));
    const qsizetype end = lines.indexOf(close(3, "SL"));
    // A missing close tag, or one found before the open tag, gives an empty list, which
    // WritingRules asserts against.
    if (begin < 0 || end < begin)
        return {};
    // The count includes both tags: with the open tag at index 40 and the close tag at 45, six
    // lines are returned.
    return lines.mid(begin, end - begin + 1);
}

// A stay holding every field of every order, so each order shows what it leaves out.
Struct_XML_SL everyFieldStay()
{
    // The C stay supplies most fields, and the VID_HMP, METOD_HMP and TAL fields are copied in
    // from the T stay; each order then shows by omission which of these fields it drops.
    Struct_XML_SL sl = fullStay(XmlFileTypeC, 1);
    const Struct_XML_SL t = fullStay(XmlFileTypeT, 1);
    sl.VID_HMP = t.VID_HMP;
    sl.METOD_HMP = t.METOD_HMP;
    sl.TAL_D = t.TAL_D;
    sl.TAL_NUM = t.TAL_NUM;
    sl.TAL_P = t.TAL_P;
    return sl;
}

// Every file type is written from this one C registry, cut to a single case that holds only the
// given stay, so the order under test comes only from the file type passed to writePair. The kept
// case is the one whose N_ZAP and IDCASE 5001 appear in the logged case names.
Struct_XML oneStayRegistry(const Struct_XML_SL& sl)
{
    Struct_XML r = fullRegistry(XmlFileTypeC);
    r.ZAPS.SetSize(1);
    r.ZAPS.Items[0] = fullRegistry(XmlFileTypeC).ZAPS.Items[0];
    r.ZAPS.Items[0].Z_SL.SL = listOf({sl});
    return r;
}

// The expected KSG_KPG block at level l with its children one level deeper; the values match what
// everyFieldStay holds, and the coefficients are written with five decimals exactly as stored.
QStringList ksgBlock(int l)
{
    return {open(l, "KSG_KPG"),          el(l + 1, "N_KSG", "st36.001"), el(l + 1, "VER_KSG", "2024"),
            el(l + 1, "KSG_PG", "0"),    el(l + 1, "N_KPG", "7"),        el(l + 1, "KOEF_Z", "1.12000"),
            el(l + 1, "KOEF_UP", "1.00000"), el(l + 1, "BZTSZ", "25000.00"), el(l + 1, "KOEF_D", "1.00000"),
            el(l + 1, "KOEF_U", "1.10000"), el(l + 1, "CRIT", "it1"),     el(l + 1, "SL_K", "1"),
            el(l + 1, "IT_SL", "1.20000"), close(l, "KSG_KPG")};
}

// NAPR, CONS and ONK_SL follow one another in this order. Inside ONK_SL, LEK_PR is two levels down
// and its fields three, so with l = 4 REGNUM is at level 7, the level the REGNUM cases in
// WritingRules look for. Each DATE_INJ list entry gets its own element.
QStringList naprConsOnkBlock(int l)
{
    return {open(l, "NAPR"),
            el(l + 1, "NAPR_DATE", "2024-01-11"),
            el(l + 1, "NAPR_MO", "010124"),
            el(l + 1, "NAPR_V", "3"),
            el(l + 1, "MET_ISSL", "1"),
            el(l + 1, "NAPR_USL", "A06.09.005"),
            close(l, "NAPR"),
            open(l, "CONS"),
            el(l + 1, "PR_CONS", "1"),
            el(l + 1, "DT_CONS", "2024-01-12"),
            close(l, "CONS"),
            open(l, "ONK_SL"),
            el(l + 1, "DS1_T", "0"),
            el(l + 1, "STAD", "17"),
            el(l + 1, "ONK_T", "182"),
            el(l + 1, "ONK_N", "99"),
            el(l + 1, "ONK_M", "51"),
            el(l + 1, "MTSTZ", "1"),
            el(l + 1, "SOD", "60.00"),
            el(l + 1, "K_FR", "30"),
            el(l + 1, "WEI", "70.50"),
            el(l + 1, "HEI", "176"),
            el(l + 1, "BSA", "1.86"),
            open(l + 1, "B_DIAG"),
            el(l + 2, "DIAG_DATE", "2024-01-11"),
            el(l + 2, "DIAG_TIP", "1"),
            el(l + 2, "DIAG_CODE", "3"),
            el(l + 2, "DIAG_RSLT", "4"),
            el(l + 2, "REC_RSLT", "1"),
            close(l + 1, "B_DIAG"),
            open(l + 1, "B_PROT"),
            el(l + 2, "PROT", "0"),
            el(l + 2, "D_PROT", "2024-01-11"),
            close(l + 1, "B_PROT"),
            open(l + 1, "ONK_USL"),
            el(l + 2, "USL_TIP", "2"),
            el(l + 2, "HIR_TIP", "1"),
            el(l + 2, "LEK_TIP_L", "3"),
            el(l + 2, "LEK_TIP_V", "1"),
            open(l + 2, "LEK_PR"),
            el(l + 3, "REGNUM", "001234"),
            el(l + 3, "CODE_SH", "sh0019"),
            el(l + 3, "DATE_INJ", "2024-01-13"),
            el(l + 3, "DATE_INJ", "2024-01-14"),
            close(l + 2, "LEK_PR"),
            el(l + 2, "PPTR", "1"),
            el(l + 2, "LUCH_TIP", "2"),
            close(l + 1, "ONK_USL"),
            close(l, "ONK_SL")};
}

// One service block; TARIF and SUMV_USL are stored as "0.00" here and written unchanged, unlike an
// empty SUMV_USL, which the writer turns into "0".
QStringList uslBlock(int l)
{
    return {open(l, "USL"),
            el(l + 1, "IDSERV", "1"),
            el(l + 1, "LPU", "010123"),
            el(l + 1, "LPU_1", "01012301"),
            el(l + 1, "PODR", "112"),
            el(l + 1, "PROFIL", "97"),
            el(l + 1, "VID_VME", "A16.09.009"),
            el(l + 1, "DET", "0"),
            el(l + 1, "DATE_IN", "2024-01-15"),
            el(l + 1, "DATE_OUT", "2024-01-15"),
            el(l + 1, "DS", "C34.1"),
            el(l + 1, "CODE_USL", "A16.09.009"),
            el(l + 1, "KOL_USL", "1"),
            el(l + 1, "TARIF", "0.00"),
            el(l + 1, "SUMV_USL", "0.00"),
            el(l + 1, "PRVS", "41"),
            el(l + 1, "CODE_MD", "12345678901"),
            el(l + 1, "NPL", "4"),
            el(l + 1, "COMENTU", "опер."),
            close(l, "USL")};
}

// The end of the stay, shared by the H, T and C orders: the doctor and tariff fields, then the USL
// blocks, with COMENTSL last.
QStringList tailBlock(int l)
{
    QStringList lines = {el(l, "PRVS", "41"),   el(l, "VERS_SPEC", "V021"), el(l, "IDDOKT", "12345678901"),
                         el(l, "ED_COL", "1"),  el(l, "TARIF", "25000.00"), el(l, "SUM_M", "28000.00")};
    lines += uslBlock(l);
    lines += el(l, "COMENTSL", "примечание");
    return lines;
}

} // namespace

// Fills only a small set of fields by hand so the whole H data file can be spelled out. Fields
// marked as never written, or as absent from the H order, check that they are left out.
// VersionForData feeds the data file's VERSION, while VersionForL is used only by the persons
// file.
TEST(XmlWriters, DataFileOfTypeHByteForByte)
{
    Struct_XML r;
    r.Handle.VersionForL = QStringLiteral("3.2");
    r.Handle.VersionForData = QStringLiteral("3.1");
    r.Handle.Data = QStringLiteral("2024-02-15");
    r.Handle.FileName = QStringLiteral("HM010123S01009_240157");
    r.Handle.PersonFileName = QStringLiteral("LM010123S01009_240157");
    r.Handle.VersionTag = QStringLiteral("0162d00d52.f");
    r.SCHET.CODE = QStringLiteral("77");
    r.SCHET.CODE_MO = QStringLiteral("010123");
    r.SCHET.YEAR = QStringLiteral("2024");
    r.SCHET.MONTH = QStringLiteral("01");
    r.SCHET.NSCHET = QStringLiteral("12");
    r.SCHET.DSCHET = QStringLiteral("2024-02-15");
    r.SCHET.PLAT = QStringLiteral("01009");
    r.SCHET.SUMMAV = QStringLiteral("1500.5");
    r.SCHET.SANK_MEK = QStringLiteral("1.00"); // never written
    r.ZAPS.SetSize(1);
    Struct_XML_ZAP& zap = r.ZAPS.Items[0];
    // The numeric N_ZAP is written as its decimal text.
    zap.N_ZAP = 5001;
    zap.PR_NOV = QStringLiteral("0");
    zap.PACIENT.ID_PAC = QStringLiteral("5001");
    zap.PACIENT.VPOLIS = QStringLiteral("3");
    zap.PACIENT.NPOLIS = QStringLiteral("7700000000000001");
    zap.PACIENT.SMO = QStringLiteral("01009");
    // The quote, ampersand and apostrophe are expected as &quot;, &amp; and &apos; in SMO_NAM.
    zap.PACIENT.SMO_NAM = QStringLiteral("ООО \"Мед\" & К'");
    zap.PACIENT.NOVOR = QStringLiteral("0");
    zap.PACIENT.INV = QStringLiteral("1"); // never written
    zap.PACIENT.FAM = QStringLiteral("Иванов"); // persons file only
    Struct_XML_Z_SL& z = zap.Z_SL;
    z.IDCASE = QStringLiteral("5001");
    z.USL_OK = QStringLiteral("1");
    z.VIDPOM = QStringLiteral("31");
    z.FOR_POM = QStringLiteral("3");
    z.LPU = QStringLiteral("010123");
    z.DATE_Z_1 = QStringLiteral("2024-01-10");
    z.DATE_Z_2 = QStringLiteral("2024-01-20");
    z.KD_Z = QStringLiteral("10");
    z.RSLT = QStringLiteral("101");
    z.ISHOD = QStringLiteral("101");
    z.VB_P = QStringLiteral("1");
    z.IDSP = QStringLiteral("33");
    z.SUMV = QStringLiteral("1500.50");
    z.SUMP = QStringLiteral("0.00");
    z.CARETYPE = QStringLiteral("1");
    z.SANK.S_SUM = QStringLiteral("5.00"); // never written
    Struct_XML_SL sl;
    sl.SL_ID = 1;
    sl.PROFIL = QStringLiteral("97");
    sl.DET = QStringLiteral("0");
    // In the file the apostrophe becomes &apos;, and in the DS1 log message it shows up as
    // "~apos;".
    sl.NHISTORY = QStringLiteral("123'24");
    sl.DATE_1 = QStringLiteral("2024-01-10");
    sl.DATE_2 = QStringLiteral("2024-01-20");
    sl.KD = QStringLiteral("10");
    // Only "I10" is expected as a DS2 element; the empty second entry is dropped without any log
    // line.
    sl.DS2 = listOf<QString>({QStringLiteral("I10"), QString()});
    sl.CODE_MES1 = QStringLiteral("6400001");
    sl.VID_HMP = QStringLiteral("09.00.34.001"); // not in the H order
    sl.DS_ONK = QStringLiteral("0");            // nor this
    Struct_XML_KSG_KPG ksg;
    ksg.N_KSG = QStringLiteral("st36.001");
    ksg.VER_KSG = QStringLiteral("2024");
    ksg.KSG_PG = QStringLiteral("0");
    ksg.KOEF_Z = QStringLiteral("1.00000");
    ksg.KOEF_UP = QStringLiteral("1.00000");
    ksg.BZTSZ = QStringLiteral("25000.00");
    ksg.KOEF_D = QStringLiteral("1.00000");
    ksg.KOEF_U = QStringLiteral("1.00000");
    ksg.SL_K = QStringLiteral("0");
    ksg.NPN = QStringLiteral("12");
    ksg.SL_KOEF.Code = QStringLiteral("1"); // never written
    sl.KSG_KPG = listOf({ksg});
    sl.PRVS = QStringLiteral("76");
    sl.VERS_SPEC = QStringLiteral("V021");
    sl.IDDOKT = QStringLiteral("12345678901");
    sl.SUM_M = QStringLiteral("1500.50");
    Struct_XML_USL usl;
    usl.IDSERV = QStringLiteral("1");
    usl.LPU = QStringLiteral("010123");
    usl.PROFIL = QStringLiteral("97");
    usl.DET = QStringLiteral("0");
    usl.DATE_IN = QStringLiteral("2024-01-10");
    usl.DATE_OUT = QStringLiteral("2024-01-10");
    usl.DS = QStringLiteral("I10");
    usl.CODE_USL = QStringLiteral("A16.12.001");
    usl.KOL_USL = QStringLiteral("1");
    usl.PRVS = QStringLiteral("76");
    usl.CODE_MD = QStringLiteral("12345678901");
    sl.USL = listOf({usl});
    // The < and > signs are escaped as &lt; and &gt;, while the text "~quot;" comes out unchanged
    // in the file.
    sl.COMENTSL = QStringLiteral("a<b>c~quot;");
    z.SL = listOf({sl});

    // DS1 is never set, so the expected file holds a self-closing DS1 and the log names it. The
    // unset USL SUMV_USL comes out as "0" with no log line, and the unset USL TARIF is left out
    // entirely.
    const Written w = writePair(r, XmlFileTypeH);
    const QStringList expected = {
        QString::fromLatin1(kDeclaration),
        open(0, "ZL_LIST"),
        open(1, "ZGLV"),
        el(2, "VERSION", "3.1"),
        el(2, "DATA", "2024-02-15"),
        el(2, "FILENAME", "HM010123S01009_240157"),
        el(2, "TAVEN_XML_VERSION", "0162d00d52.f"),
        el(2, "SD_Z", "1"),
        close(1, "ZGLV"),
        open(1, "SCHET"),
        el(2, "CODE", "77"),
        el(2, "CODE_MO", "010123"),
        el(2, "YEAR", "2024"),
        el(2, "MONTH", "01"),
        el(2, "NSCHET", "12"),
        el(2, "DSCHET", "2024-02-15"),
        el(2, "PLAT", "01009"),
        el(2, "SUMMAV", "1500.5"),
        close(1, "SCHET"),
        open(1, "ZAP"),
        el(2, "N_ZAP", "5001"),
        el(2, "PR_NOV", "0"),
        open(2, "PACIENT"),
        el(3, "ID_PAC", "5001"),
        el(3, "VPOLIS", "3"),
        el(3, "NPOLIS", "7700000000000001"),
        el(3, "SMO", "01009"),
        el(3, "SMO_NAM", "ООО &quot;Мед&quot; &amp; К&apos;"),
        el(3, "NOVOR", "0"),
        close(2, "PACIENT"),
        open(2, "Z_SL"),
        el(3, "IDCASE", "5001"),
        el(3, "USL_OK", "1"),
        el(3, "VIDPOM", "31"),
        el(3, "FOR_POM", "3"),
        el(3, "LPU", "010123"),
        el(3, "DATE_Z_1", "2024-01-10"),
        el(3, "DATE_Z_2", "2024-01-20"),
        el(3, "KD_Z", "10"),
        el(3, "RSLT", "101"),
        el(3, "ISHOD", "101"),
        el(3, "VB_P", "1"),
        open(3, "SL"),
        el(4, "SL_ID", "1"),
        el(4, "PROFIL", "97"),
        el(4, "DET", "0"),
        el(4, "NHISTORY", "123&apos;24"),
        el(4, "DATE_1", "2024-01-10"),
        el(4, "DATE_2", "2024-01-20"),
        el(4, "KD", "10"),
        emptyEl(4, "DS1"),
        el(4, "DS2", "I10"),
        el(4, "CODE_MES1", "6400001"),
        open(4, "KSG_KPG"),
        el(5, "N_KSG", "st36.001"),
        el(5, "VER_KSG", "2024"),
        el(5, "KSG_PG", "0"),
        el(5, "KOEF_Z", "1.00000"),
        el(5, "KOEF_UP", "1.00000"),
        el(5, "BZTSZ", "25000.00"),
        el(5, "KOEF_D", "1.00000"),
        el(5, "KOEF_U", "1.00000"),
        el(5, "SL_K", "0"),
        el(5, "NPN", "12"),
        close(4, "KSG_KPG"),
        el(4, "PRVS", "76"),
        el(4, "VERS_SPEC", "V021"),
        el(4, "IDDOKT", "12345678901"),
        el(4, "SUM_M", "1500.50"),
        open(4, "USL"),
        el(5, "IDSERV", "1"),
        el(5, "LPU", "010123"),
        el(5, "PROFIL", "97"),
        el(5, "DET", "0"),
        el(5, "DATE_IN", "2024-01-10"),
        el(5, "DATE_OUT", "2024-01-10"),
        el(5, "DS", "I10"),
        el(5, "CODE_USL", "A16.12.001"),
        el(5, "KOL_USL", "1"),
        el(5, "SUMV_USL", "0"),
        el(5, "PRVS", "76"),
        el(5, "CODE_MD", "12345678901"),
        close(4, "USL"),
        el(4, "COMENTSL", "a&lt;b&gt;c~quot;"),
        close(3, "SL"),
        el(3, "IDSP", "33"),
        el(3, "SUMV", "1500.50"),
        el(3, "SUMP", "0.00"),
        el(3, "CARETYPE", "1"),
        close(2, "Z_SL"),
        close(1, "ZAP"),
        close(0, "ZL_LIST"),
    };
    // The ZGLV SD_Z value "1" matches the single case in ZAPS, and IDSP, SUMV, SUMP and CARETYPE
    // follow the closed SL within Z_SL.
    EXPECT_EQ(w.data, crlfText(expected));
    // The file is windows-1251 with CR LF: the start of SMO_NAM's value.
    EXPECT_TRUE(w.data.contains("<SMO_NAM>\xCE\xCE\xCE &quot;"));
    EXPECT_TRUE(w.data.startsWith("<?xml version=\"1.0\"  encoding=\"windows-1251\"?>\r\n<ZL_LIST>\r\n\t<ZGLV>\r\n"));
    // Only the empty DS1 is logged (SUMV_USL became "0").
    EXPECT_EQ(w.log, QStringList({QStringLiteral("[o] SL [DS1] is null!         values=[1970123~apos;24"
                                                 "2024-01-102024-01-2010]")}));
}

// One stay holding every field is written with each file type. H drops the HMP, TAL, DS_ONK, NAPR,
// CONS and ONK_SL fields. T drops P_CEL, P_PER, KD, DN, KSG_KPG and REAB. C keeps everything
// except the HMP and TAL fields, and Dx and None write only SL_ID.
TEST(XmlWriters, StayOrderOfEachFileType)
{
    const QStringList common = {el(4, "LPU_1", "01012301"), el(4, "PODR", "112"), el(4, "PROFIL", "97"),
                                el(4, "PROFIL_K", "30"), el(4, "BED_PROF", "12"), el(4, "DET", "0")};
    const QStringList diagnoses = {el(4, "DS0", "E11.9"), el(4, "DS1", "C34.1"), el(4, "DS2", "I10"),
                                   el(4, "DS2", "J44.0"), el(4, "DS3", "E66.0"), el(4, "C_ZAB", "2")};
    const QStringList dates = {el(4, "DATE_1", "2024-01-10"), el(4, "DATE_2", "2024-01-20")};
    const QStringList mes = {el(4, "CODE_MES1", "6400001"), el(4, "CODE_MES2", "6400002")};

    QStringList h = QStringList{open(3, "SL"), el(4, "SL_ID", "1")} + common;
    h += {el(4, "P_CEL", "1.0"), el(4, "NHISTORY", "1234/24"), el(4, "P_PER", "1")};
    h += dates + QStringList{el(4, "KD", "10")} + diagnoses + QStringList{el(4, "DN", "2")} + mes;
    h += ksgBlock(4) + QStringList{el(4, "REAB", "1")} + tailBlock(4) + QStringList{close(3, "SL")};

    QStringList t = {open(3, "SL"), el(4, "SL_ID", "1"), el(4, "VID_HMP", "09.00.34.001"),
                     el(4, "METOD_HMP", "450")};
    t += common;
    t += {el(4, "TAL_D", "2024-01-05"), el(4, "TAL_NUM", "01.0001.00001.001"), el(4, "TAL_P", "2024-01-09"),
          el(4, "NHISTORY", "1234/24")};
    t += dates + diagnoses + QStringList{el(4, "DS_ONK", "0")} + mes + naprConsOnkBlock(4) + tailBlock(4);
    t += close(3, "SL");

    QStringList c = QStringList{open(3, "SL"), el(4, "SL_ID", "1")} + common;
    c += {el(4, "P_CEL", "1.0"), el(4, "NHISTORY", "1234/24"), el(4, "P_PER", "1")};
    c += dates + QStringList{el(4, "KD", "10")} + diagnoses;
    c += {el(4, "DS_ONK", "0"), el(4, "DN", "2")};
    c += mes + naprConsOnkBlock(4) + ksgBlock(4) + QStringList{el(4, "REAB", "1")} + tailBlock(4);
    c += close(3, "SL");

    const QStringList idOnly = {open(3, "SL"), el(4, "SL_ID", "1"), close(3, "SL")};

    struct Case {
        quint8 type;
        QStringList stay;
        bool vbp;
    };
    const Case cases[] = {{XmlFileTypeH, h, true}, {XmlFileTypeT, t, false}, {XmlFileTypeC, c, true},
                          {XmlFileTypeDx, idOnly, false}, {XmlFileTypeNone, idOnly, false}};
    for (const Case& k : cases) {
        const Written w = writePair(oneStayRegistry(everyFieldStay()), k.type);
        EXPECT_EQ(firstStayLines(w.data), k.stay) << "file type " << int(k.type);
        // VB_P is a three-tab Z_SL line that the H and C orders write and the T, Dx and None
        // orders do not.
        EXPECT_EQ(w.data.contains("\t\t\t<VB_P>1</VB_P>\r\n"), k.vbp) << "file type " << int(k.type);
        // Every field the orders need is filled, so no type may log anything.
        EXPECT_TRUE(w.log.isEmpty()) << "file type " << int(k.type);
    }
}

TEST(XmlWriters, WritingRules)
{
    struct Case {
        const char* name;
        quint8 type;
        // Applied to a fresh every-field stay before each write, so no case sees another case's
        // changes.
        std::function<void(Struct_XML_SL&)> change;
        QStringList present; // lines of the stay
        QStringList absent;  // element names not in the stay
        QStringList log;
        // A value of -1 means this case does not count DS2 elements.
        int ds2Lines = -1;   // number of DS2 elements, when checked
    };
    // A three-digit REGNUM is padded with zeros to six digits, "123" becoming "000123", while a
    // seven-digit one is kept as it is. An empty second DATE_INJ entry is written self-closing and
    // logged, with values made of REGNUM, CODE_SH and the first date run together. When CODE_MES1
    // is given CODE_MES2's value, only CODE_MES2 is expected in the stay.
    const Case cases[] = {
        {"CONS with only DT_CONS", XmlFileTypeT, [](Struct_XML_SL& s) { s.CONS.PR_CONS.clear(); },
         {open(4, "CONS"), emptyEl(5, "PR_CONS"), el(5, "DT_CONS", "2024-01-12")}, {},
         {QStringLiteral("[o] CONS [PR_CONS] is null!         values=[]")}},
        {"CONS empty", XmlFileTypeT,
         [](Struct_XML_SL& s) {
             // Clearing both CONS fields drops the whole CONS block without a log line. The case
             // above clears only PR_CONS, which keeps the block with a self-closing PR_CONS and
             // logs empty values, because nothing in CONS comes before it.
             s.CONS.PR_CONS.clear();
             s.CONS.DT_CONS.clear();
         },
         {}, {QStringLiteral("CONS")}, {}},
        {"ONK_SL absent", XmlFileTypeC, [](Struct_XML_SL& s) { s.ONK_SL.Absent = true; }, {},
         {QStringLiteral("ONK_SL"), QStringLiteral("B_DIAG"), QStringLiteral("LEK_PR")}, {}},
        {"other MES code", XmlFileTypeH, [](Struct_XML_SL& s) { s.CODE_MES1 = QStringLiteral("6400002"); },
         {el(4, "CODE_MES2", "6400002")}, {QStringLiteral("CODE_MES1")}, {}},
        {"three-digit REGNUM", XmlFileTypeC,
         [](Struct_XML_SL& s) { s.ONK_SL.ONK_USL.Items[0].LEK_PR.Items[0].REGNUM = QStringLiteral("123"); },
         {el(7, "REGNUM", "000123")}, {}, {}},
        {"seven-digit REGNUM", XmlFileTypeC,
         [](Struct_XML_SL& s) { s.ONK_SL.ONK_USL.Items[0].LEK_PR.Items[0].REGNUM = QStringLiteral("1234567"); },
         {el(7, "REGNUM", "1234567")}, {}, {}},
        // The fund's schema refuses an empty REGNUM: the padded form goes out.
        {"missing REGNUM padded", XmlFileTypeC,
         [](Struct_XML_SL& s) { s.ONK_SL.ONK_USL.Items[0].LEK_PR.Items[0].REGNUM.clear(); },
         {el(7, "REGNUM", "000000")}, {},
         {QStringLiteral("[o] LEK_PR [REGNUM] is null!         values=[]; случай N_ZAP=5001, IDCASE=5001")}},
        {"empty DATE_INJ entry", XmlFileTypeC,
         [](Struct_XML_SL& s) { s.ONK_SL.ONK_USL.Items[0].LEK_PR.Items[0].DATE_INJ.Items[1].clear(); },
         {el(7, "DATE_INJ", "2024-01-13"), emptyEl(7, "DATE_INJ")}, {},
         {QStringLiteral("[o] LEK_PR [DATE_INJ] is null!         values=[001234sh00192024-01-13]")}},
        {"empty SUMV_USL", XmlFileTypeH, [](Struct_XML_SL& s) { s.USL.Items[0].SUMV_USL.clear(); },
         {el(5, "SUMV_USL", "0")}, {}, {}},
        {"empty DS1", XmlFileTypeH, [](Struct_XML_SL& s) { s.DS1.clear(); }, {emptyEl(4, "DS1")}, {},
         {QStringLiteral("[o] SL [DS1] is null!         values=[") + QStringLiteral("1") + QStringLiteral("01012301")
          + QStringLiteral("112") + QStringLiteral("97") + QStringLiteral("30") + QStringLiteral("12")
          + QStringLiteral("0") + QStringLiteral("1.0") + QStringLiteral("1234/24") + QStringLiteral("1")
          + QStringLiteral("2024-01-10") + QStringLiteral("2024-01-20") + QStringLiteral("10")
          + QStringLiteral("E11.9") + QStringLiteral("]")}},
        {"empty lists", XmlFileTypeC,
         [](Struct_XML_SL& s) {
             // Each emptied list leaves its element out completely, with no self-closing form and
             // no log line, because only a missing required value is logged.
             s.KSG_KPG = {};
             s.NAPR = {};
             s.USL = {};
             s.DS2 = {};
             s.ONK_SL.B_DIAG = {};
         },
         {}, {QStringLiteral("KSG_KPG"), QStringLiteral("NAPR"), QStringLiteral("USL"), QStringLiteral("DS2"),
              QStringLiteral("B_DIAG")},
         {}},
        {"empty DS2 entries left out", XmlFileTypeH,
         [](Struct_XML_SL& s) { s.DS2 = listOf<QString>({QString(), QStringLiteral("J44.0"), QString()}); },
         {el(4, "DS2", "J44.0")}, {}, {}, 1},
        {"SL_ID 0", XmlFileTypeDx, [](Struct_XML_SL& s) { s.SL_ID = 0; }, {el(4, "SL_ID", "0")}, {}, {}},
        {"list walks Count entries", XmlFileTypeH,
         [](Struct_XML_SL& s) {
             // The appended item raises Items but not Count, and the writer walks only Count
             // entries, so Z99 is not written and exactly two DS2 lines (I10, J44.0) are expected.
             s.DS2.Items.append(QStringLiteral("Z99"));
             // A Count of 0 drops every USL block even though its Items are still there.
             s.USL.Count = 0;
         },
         {el(4, "DS2", "I10"), el(4, "DS2", "J44.0")}, {QStringLiteral("USL")}, {}, 2},
    };
    // Every case is checked the same way: the lines that must be present, the names missing in
    // both the open and the self-closing form, the exact data log, and, when asked, the DS2 count.
    // For the empty DS1 case, the logged values are the written H values before DS1, ending with
    // DS0's "E11.9".
    for (const Case& k : cases) {
        Struct_XML_SL sl = everyFieldStay();
        k.change(sl);
        const Written w = writePair(oneStayRegistry(sl), k.type);
        const QStringList stay = firstStayLines(w.data);
        // An ASSERT inside the loop returns from the whole test, so a missing SL also stops the
        // cases that follow.
        ASSERT_FALSE(stay.isEmpty()) << k.name;
        for (const QString& line : k.present)
            EXPECT_TRUE(stay.contains(line)) << k.name << ": " << line.toStdString();
        if (k.ds2Lines >= 0) {
            // The filter counts lines containing "<DS2>", so only non-empty DS2 elements are
            // counted, not self-closing ones.
            EXPECT_EQ(stay.filter(QStringLiteral("<DS2>")).size(), k.ds2Lines) << k.name;
        }
        for (const QString& name : k.absent)
            EXPECT_TRUE(stay.filter(QLatin1Char('<') + name + QLatin1Char('>')).isEmpty()
                        && stay.filter(QLatin1Char('<') + name + QLatin1String("/>")).isEmpty())
                << k.name << ": " << name.toStdString();
        EXPECT_EQ(w.log, k.log) << k.name;
        // Only the stay changes, so the persons file must log nothing in any case.
        EXPECT_TRUE(w.personsLog.isEmpty()) << k.name;
    }
}

// The second patient is reset to a default struct and given only a few fields, so its PERS block
// shows that empty optional fields are left out. The empty FAM is kept self-closing and logged
// with values=[5002], the ID_PAC written before it. FILENAME1 repeats the data file's name, and
// the ZGLV VERSION comes from VersionForL.
TEST(XmlWriters, PersonsFileByteForByte)
{
    Struct_XML r = fullRegistry(XmlFileTypeH);
    r.ZAPS.Items[1].PACIENT = Struct_XML_PACIENT();
    Struct_XML_PACIENT& second = r.ZAPS.Items[1].PACIENT;
    second.ID_PAC = QStringLiteral("5002");
    second.W = QStringLiteral("2");
    second.DR = QStringLiteral("2024-01-01");
    // DOST entries are set at indices 1 to 3, and each non-empty entry is written as its own DOST
    // element; the first patient's expected DOST lines are "1" and "3".
    second.DOST[1] = QStringLiteral("1");
    second.DOST[2] = QStringLiteral("2");
    second.DOST[3] = QStringLiteral("3");
    // Set only to show that a data-file field never reaches PERS.
    second.VPOLIS = QStringLiteral("1"); // data file only

    const Written w = writePair(r, XmlFileTypeH);
    const QStringList expected = {
        QString::fromLatin1(kDeclaration),
        open(0, "PERS_LIST"),
        open(1, "ZGLV"),
        el(2, "VERSION", "3.2"),
        el(2, "DATA", "2024-02-15"),
        el(2, "FILENAME", "LM010123S01009_240157"),
        el(2, "FILENAME1", "HM010123S01009_240157"),
        close(1, "ZGLV"),
        open(1, "PERS"),
        el(2, "ID_PAC", "5001"),
        el(2, "FAM", "Иванов"),
        el(2, "IM", "Пётр"),
        el(2, "OT", "Ильич"),
        el(2, "W", "1"),
        el(2, "DR", "1980-05-01"),
        el(2, "DOST", "1"),
        el(2, "DOST", "3"),
        el(2, "TEL", "+7 900 000-00-00"),
        el(2, "STAT_P", "1"),
        el(2, "FAM_P", "Иванова"),
        el(2, "IM_P", "Анна"),
        el(2, "OT_P", "Петровна"),
        el(2, "W_P", "2"),
        el(2, "DR_P", "1955-03-08"),
        el(2, "DOST_P", "1"),
        el(2, "DOST_P", "2"),
        el(2, "MR", "г. Москва"),
        el(2, "DOCTYPE", "14"),
        el(2, "DOCSER", "45 00"),
        el(2, "DOCNUM", "123456"),
        el(2, "DOCDATE", "2000-06-01"),
        el(2, "DOCORG", "ОВД &lt;Центр&gt;"),
        el(2, "SNILS", "123-456-789 00"),
        el(2, "OKATOG", "45000000000"),
        el(2, "OKATOP", "45000000001"),
        el(2, "COMENTP", "прим."),
        close(1, "PERS"),
        open(1, "PERS"),
        el(2, "ID_PAC", "5002"),
        emptyEl(2, "FAM"),
        el(2, "W", "2"),
        el(2, "DR", "2024-01-01"),
        el(2, "DOST", "1"),
        el(2, "DOST", "2"),
        el(2, "DOST", "3"),
        close(1, "PERS"),
        close(0, "PERS_LIST"),
    };
    // The < and > in DOCORG are expected as entities, as in the data file.
    EXPECT_EQ(w.persons, crlfText(expected));
    EXPECT_EQ(w.personsLog, QStringList({QStringLiteral("[o] PERS [FAM] is null!         values=[5002]")}));
}

// With an empty case list, SD_Z is "0" and no ZAP is written. The cleared SCHET COMMENTS and
// SUMMAP are left out, and the persons file holds only its ZGLV. SUMMAV keeps the registry's text
// "56000.5" as stored.
TEST(XmlWriters, AccountWithoutCases)
{
    Struct_XML r = fullRegistry(XmlFileTypeH);
    r.ZAPS = Struct_XML_ZAP_LIST();
    r.SCHET.COMMENTS.clear();
    r.SCHET.SUMMAP.clear();
    const Written w = writePair(r, XmlFileTypeH);
    EXPECT_EQ(w.data, crlfText({QString::fromLatin1(kDeclaration), open(0, "ZL_LIST"), open(1, "ZGLV"),
                                el(2, "VERSION", "3.1"), el(2, "DATA", "2024-02-15"),
                                el(2, "FILENAME", "HM010123S01009_240157"),
                                el(2, "TAVEN_XML_VERSION", "0162d00d52.f"), el(2, "SD_Z", "0"), close(1, "ZGLV"),
                                open(1, "SCHET"), el(2, "CODE", "77"), el(2, "CODE_MO", "010123"),
                                el(2, "YEAR", "2024"), el(2, "MONTH", "01"), el(2, "NSCHET", "12"),
                                el(2, "DSCHET", "2024-02-15"), el(2, "PLAT", "01009"),
                                el(2, "SUMMAV", "56000.5"), close(1, "SCHET"), close(0, "ZL_LIST")}));
    EXPECT_EQ(w.persons, crlfText({QString::fromLatin1(kDeclaration), open(0, "PERS_LIST"), open(1, "ZGLV"),
                                   el(2, "VERSION", "3.2"), el(2, "DATA", "2024-02-15"),
                                   el(2, "FILENAME", "LM010123S01009_240157"),
                                   el(2, "FILENAME1", "HM010123S01009_240157"), close(1, "ZGLV"),
                                   close(0, "PERS_LIST")}));
    EXPECT_TRUE(w.log.isEmpty());
    EXPECT_TRUE(w.personsLog.isEmpty());
}

TEST(XmlWriters, UnwritableFileIsAFailure)
{
    TXML_PARSER parser;
    parser.Registry() = fullRegistry(XmlFileTypeH);
    parser.SetFileType(XmlFileTypeH);
    // The folder does not exist, so opening the file fails; the write returns false and LastError
    // carries the system's message text.
    EXPECT_FALSE(parser.WriteDataFile(QStringLiteral("/nonexistent-folder/data.xml")));
    EXPECT_EQ(parser.LastError(), QStringLiteral("No such file or directory"));
    // A failed write keeps no document either.
    EXPECT_FALSE(parser.HasDocument());
    // The next file starts a fresh document.
    QTemporaryDir dir;
    // A later successful write works on the same parser and clears LastError.
    EXPECT_TRUE(parser.WritePersonsFile(dir.filePath(QStringLiteral("p.xml"))));
    EXPECT_TRUE(parser.LastError().isEmpty());

    // A name the file's code page cannot hold: the file is not written, and
    // the cause names the character.
    parser.Registry().ZAPS.Items[0].PACIENT.FAM = QStringLiteral("日本");
    const QString persons = dir.filePath(QStringLiteral("p2.xml"));
    EXPECT_FALSE(parser.WritePersonsFile(persons));
    // The cause names the first character that cannot be encoded and its code point in lowercase
    // hex, followed by its position.
    EXPECT_TRUE(parser.LastError().startsWith(QStringLiteral("Символ «日» (U+65e5) в позиции ")))
        << parser.LastError().toStdString();
    // After the failure nothing is left at the target path.
    EXPECT_FALSE(QFile::exists(persons));
}

// A vertical tab pasted into a value would make the file no XML at all: it
// goes out as a blank, and the log names the case and the element.
TEST(XmlWriters, ControlCharacterOfACaseIsABlankAndLogged)
{
    // Both control characters sit in the second case (N_ZAP and IDCASE 5002). Each one becomes a
    // space and is logged once in the log of its own file, and the persons log names the case as
    // well.
    Struct_XML r = fullRegistry(XmlFileTypeH);
    r.ZAPS.Items[1].Z_SL.SL.Items[0].COMENTSL = QStringLiteral("после\vоперации");
    r.ZAPS.Items[1].PACIENT.FAM = QStringLiteral("Иванов\x0B");
    const Written w = writePair(r, XmlFileTypeH);
    EXPECT_EQ(w.log, QStringList({QStringLiteral("[o] SL [COMENTSL] символ, недопустимый в XML, заменён пробелом; "
                                                 "случай N_ZAP=5002, IDCASE=5002")}));
    EXPECT_EQ(w.personsLog, QStringList({QStringLiteral("[o] PERS [FAM] символ, недопустимый в XML, заменён "
                                                        "пробелом; случай N_ZAP=5002, IDCASE=5002")}));
    EXPECT_TRUE(w.data.contains(encodeText(QStringLiteral("<COMENTSL>после операции</COMENTSL>"),
                                           CodePage::Windows1251)));
    EXPECT_TRUE(w.persons.contains(encodeText(QStringLiteral("<FAM>Иванов </FAM>"), CodePage::Windows1251)));
    // No vertical tab may remain in either file's bytes, as checked on the raw bytes.
    EXPECT_FALSE(w.data.contains('\v'));
    EXPECT_FALSE(w.persons.contains('\v'));

    // The pair reads back.
    QTemporaryDir dir;
    const QString persons = dir.filePath(QStringLiteral("persons.xml"));
    const QString data = dir.filePath(QStringLiteral("data.xml"));
    // The written pair is copied to fresh files and read back with a new parser, the persons file
    // first and then the data file, each load followed by its parse.
    writeBytes(persons, w.persons);
    writeBytes(data, w.data);
    TXML_PARSER parser;
    // ASSERTs stop the test if reading fails, since the checks below index into the read registry.
    ASSERT_TRUE(parser.LoadDocument(persons));
    ASSERT_TRUE(parser.ParsePersonsFile());
    ASSERT_TRUE(parser.LoadDocument(data));
    ASSERT_TRUE(parser.ParseDataFile());
    // The space that replaced the control character survives the round trip, including FAM's
    // trailing blank.
    EXPECT_EQ(parser.Registry().ZAPS.Items[1].PACIENT.FAM, QStringLiteral("Иванов "));
    EXPECT_EQ(parser.Registry().ZAPS.Items[1].Z_SL.SL.Items[0].COMENTSL, QStringLiteral("после операции"));
}
