/*
 * Helpers for the registry XML tests. The PrintTo overloads make Google Test print failing
 * QString, QByteArray and QStringList values readably. writeBytes and crlfText put bytes on disk
 * in the registry files' form, and logMessages strips and checks the time head of each log line.
 * listOf, fullStay and fullRegistry build a Struct_XML that fills, for a given file type, every
 * field that type writes, so a write followed by a read can be compared as a whole structure.
 * fullRegistry calls fullStay for each stay, and kVersionLine carries the same tag text that
 * fullRegistry puts in its handle.
 */
#pragma once
// Helpers of the registry XML tests: file bytes, expected text from lines,
// log messages without their time, and a registry filled for a file type.

#include "exchange/xml/XmlLogMemo.h"
#include "exchange/xml/XmlParser.h"
#include "platform/CodePage.h"
#include "support/FileBytes.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
// CR, LF and tab are printed as escapes. After an escaped LF a real newline follows, so multi-line
// file bytes print one line per line. Every other byte goes out raw.
inline void PrintTo(const QByteArray& b, std::ostream* os)
{
    *os << '"';
    for (char c : b) {
        if (c == '\r')
            *os << "\\r";
        else if (c == '\n')
            *os << "\\n\n";
        else if (c == '\t')
            *os << "\\t";
        else
            *os << c;
    }
    *os << '"';
}
// Each item goes on its own indented line without quotes, and an empty list prints nothing.
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    for (const QString& s : l)
        *os << "\n  " << s.toStdString();
}

namespace taven::xmltest {

using test::fileBytes;

// In a void helper, ASSERT_TRUE only returns from the helper, so the calling test goes on after a
// failed open. The file is closed when the QFile is destroyed.
inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Lines joined as the registry files have them: windows-1251, each ending CR LF.
inline QByteArray crlfText(const QStringList& lines)
{
    // The final CR LF is appended after the join, so the last line ends with it too. An empty list
    // gives just CR LF.
    return encodeText(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), CodePage::Windows1251);
}

// The messages of the log, each line checked for its "hh:mm:ss >>> " head.
inline QStringList logMessages(const XmlLogMemo& memo)
{
    // The regex is compiled once and anchored at the start. On a line without the head,
    // capturedLength is 0, so the whole line is kept and the failure is still recorded.
    static const QRegularExpression head(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d >>> "));
    QStringList messages;
    for (const QString& line : memo.Lines()) {
        const QRegularExpressionMatch m = head.match(line);
        EXPECT_TRUE(m.hasMatch()) << line.toStdString();
        messages.append(line.mid(m.capturedLength()));
    }
    return messages;
}

// Starts with a blank. The tag after the keyword is the same text fullRegistry puts in
// Handle.VersionTag.
inline const QString kVersionLine = QStringLiteral(" CONST_TavenXMLVersion 0162d00d52.f");

// XmlList keeps a count beside its items, so Count is set to the number of items. Where items are
// appended later, Count has to be updated by hand.
template <typename T>
XmlList<T> listOf(std::initializer_list<T> items)
{
    XmlList<T> list;
    list.Items = QList<T>(items);
    list.Count = qint32(list.Items.size());
    return list;
}

// A stay with every field its file type writes; fields of other types stay
// empty, so the stay comes back whole from a write and a read.
inline Struct_XML_SL fullStay(int fileType, qint32 id)
{
    // H stays get the KSG group and the stay fields P_CEL to REAB. C stays get those plus
    // oncology, referrals and consultations. T stays get the high-tech fields plus oncology.
    // Fields shared by all types are filled without a condition.
    const bool t = fileType == XmlFileTypeT;
    const bool c = fileType == XmlFileTypeC;
    const bool h = fileType == XmlFileTypeH;
    Struct_XML_SL sl;
    sl.SL_ID = id;
    if (t) {
        sl.VID_HMP = QStringLiteral("09.00.34.001");
        sl.METOD_HMP = QStringLiteral("450");
        sl.TAL_D = QStringLiteral("2024-01-05");
        sl.TAL_NUM = QStringLiteral("01.0001.00001.001");
        sl.TAL_P = QStringLiteral("2024-01-09");
    }
    sl.LPU_1 = QStringLiteral("01012301");
    sl.PODR = QStringLiteral("112");
    sl.PROFIL = QStringLiteral("97");
    sl.PROFIL_K = QStringLiteral("30");
    sl.BED_PROF = QStringLiteral("12");
    sl.DET = QStringLiteral("0");
    if (h || c) {
        sl.P_CEL = QStringLiteral("1.0");
        sl.P_PER = QStringLiteral("1");
        sl.KD = QStringLiteral("10");
        sl.DN = QStringLiteral("2");
        sl.REAB = QStringLiteral("1");
        // Coefficients are written with five places and amounts with two, which are the forms
        // FormatCoefText and FormatMoneyText produce.
        Struct_XML_KSG_KPG ksg;
        ksg.N_KSG = QStringLiteral("st36.001");
        ksg.VER_KSG = QStringLiteral("2024");
        ksg.KSG_PG = QStringLiteral("0");
        ksg.N_KPG = QStringLiteral("7");
        ksg.KOEF_Z = QStringLiteral("1.12000");
        ksg.KOEF_UP = QStringLiteral("1.00000");
        ksg.BZTSZ = QStringLiteral("25000.00");
        ksg.KOEF_D = QStringLiteral("1.00000");
        ksg.KOEF_U = QStringLiteral("1.10000");
        ksg.CRIT = QStringLiteral("it1");
        ksg.SL_K = QStringLiteral("1");
        ksg.IT_SL = QStringLiteral("1.20000");
        sl.KSG_KPG = listOf({ksg});
    }
    sl.NHISTORY = QStringLiteral("1234/24");
    sl.DATE_1 = QStringLiteral("2024-01-10");
    sl.DATE_2 = QStringLiteral("2024-01-20");
    sl.DS0 = QStringLiteral("E11.9");
    sl.DS1 = QStringLiteral("C34.1");
    sl.DS2 = listOf<QString>({QStringLiteral("I10"), QStringLiteral("J44.0")});
    sl.DS3 = QStringLiteral("E66.0");
    sl.C_ZAB = QStringLiteral("2");
    if (t || c)
        sl.DS_ONK = QStringLiteral("0");
    sl.CODE_MES1 = QStringLiteral("6400001");
    sl.CODE_MES2 = QStringLiteral("6400002");
    // Both blocks start as absent, so an H stay writes neither. The T and C branch clears the
    // flags once it has filled them.
    sl.ONK_SL.Absent = true;
    sl.CONS.Absent = true;
    if (t || c) {
        Struct_XML_NAPR napr;
        napr.NAPR_DATE = QStringLiteral("2024-01-11");
        napr.NAPR_MO = QStringLiteral("010124");
        napr.NAPR_V = QStringLiteral("3");
        napr.MET_ISSL = QStringLiteral("1");
        napr.NAPR_USL = QStringLiteral("A06.09.005");
        sl.NAPR = listOf({napr});
        sl.CONS.Absent = false;
        sl.CONS.PR_CONS = QStringLiteral("1");
        sl.CONS.DT_CONS = QStringLiteral("2024-01-12");
        Struct_XML_ONK_SL& onk = sl.ONK_SL;
        onk.Absent = false;
        onk.DS1_T = QStringLiteral("0");
        onk.STAD = QStringLiteral("17");
        onk.ONK_T = QStringLiteral("182");
        onk.ONK_N = QStringLiteral("99");
        onk.ONK_M = QStringLiteral("51");
        onk.MTSTZ = QStringLiteral("1");
        onk.SOD = QStringLiteral("60.00");
        onk.K_FR = QStringLiteral("30");
        onk.WEI = QStringLiteral("70.50");
        onk.HEI = QStringLiteral("176");
        onk.BSA = QStringLiteral("1.86");
        Struct_XML_B_DIAG diag;
        diag.DIAG_DATE = QStringLiteral("2024-01-11");
        diag.DIAG_TIP = QStringLiteral("1");
        diag.DIAG_CODE = QStringLiteral("3");
        diag.DIAG_RSLT = QStringLiteral("4");
        diag.REC_RSLT = QStringLiteral("1");
        onk.B_DIAG = listOf({diag});
        Struct_XML_B_PROT prot;
        prot.PROT = QStringLiteral("0");
        prot.D_PROT = QStringLiteral("2024-01-11");
        onk.B_PROT = listOf({prot});
        Struct_XML_LEK_PR lek;
        lek.REGNUM = QStringLiteral("001234");
        lek.CODE_SH = QStringLiteral("sh0019");
        // Two injection dates, so a repeated element is written and read back.
        lek.DATE_INJ = listOf<QString>({QStringLiteral("2024-01-13"), QStringLiteral("2024-01-14")});
        Struct_XML_ONK_USL onkUsl;
        onkUsl.USL_TIP = QStringLiteral("2");
        onkUsl.HIR_TIP = QStringLiteral("1");
        onkUsl.LEK_TIP_L = QStringLiteral("3");
        onkUsl.LEK_TIP_V = QStringLiteral("1");
        onkUsl.LEK_PR = listOf({lek});
        onkUsl.PPTR = QStringLiteral("1");
        onkUsl.LUCH_TIP = QStringLiteral("2");
        onk.ONK_USL = listOf({onkUsl});
    }
    sl.PRVS = QStringLiteral("41");
    sl.VERS_SPEC = QStringLiteral("V021");
    sl.IDDOKT = QStringLiteral("12345678901");
    sl.ED_COL = QStringLiteral("1");
    sl.TARIF = QStringLiteral("25000.00");
    sl.SUM_M = QStringLiteral("28000.00");
    Struct_XML_USL usl;
    usl.IDSERV = QStringLiteral("1");
    usl.LPU = QStringLiteral("010123");
    usl.LPU_1 = QStringLiteral("01012301");
    usl.PODR = QStringLiteral("112");
    usl.PROFIL = QStringLiteral("97");
    usl.VID_VME = QStringLiteral("A16.09.009");
    usl.DET = QStringLiteral("0");
    usl.DATE_IN = QStringLiteral("2024-01-15");
    usl.DATE_OUT = QStringLiteral("2024-01-15");
    usl.DS = QStringLiteral("C34.1");
    usl.CODE_USL = QStringLiteral("A16.09.009");
    usl.KOL_USL = QStringLiteral("1");
    usl.TARIF = QStringLiteral("0.00");
    usl.SUMV_USL = QStringLiteral("0.00");
    usl.PRVS = QStringLiteral("41");
    usl.CODE_MD = QStringLiteral("12345678901");
    usl.NPL = QStringLiteral("4");
    usl.COMENTU = QStringLiteral("опер.");
    sl.USL = listOf({usl});
    sl.COMENTSL = QStringLiteral("примечание");
    return sl;
}

// Two cases for the given file type, the second with two stays (the second
// stay without oncology data), every field of both files filled.
inline Struct_XML fullRegistry(int fileType)
{
    Struct_XML r;
    r.Handle.VersionForL = QStringLiteral("3.2");
    r.Handle.VersionForData = QStringLiteral("3.1");
    r.Handle.Data = QStringLiteral("2024-02-15");
    // Both file names share one tail and differ only by the letter for the file type and the file
    // kind.
    r.Handle.FileName = DataFileLetter(fileType) + QStringLiteral("M010123S01009_240157");
    r.Handle.PersonFileName = PersonsFileLetter(fileType) + QStringLiteral("M010123S01009_240157");
    r.Handle.VersionTag = QStringLiteral("0162d00d52.f");
    r.SCHET.CODE = QStringLiteral("77");
    r.SCHET.CODE_MO = QStringLiteral("010123");
    r.SCHET.YEAR = QStringLiteral("2024");
    r.SCHET.MONTH = QStringLiteral("01");
    r.SCHET.NSCHET = QStringLiteral("12");
    r.SCHET.DSCHET = QStringLiteral("2024-02-15");
    r.SCHET.PLAT = QStringLiteral("01009");
    r.SCHET.SUMMAV = QStringLiteral("56000.5");
    // Quotes here, and quotes, an ampersand, an apostrophe and angle brackets in SMO_NAM and
    // DOCORG below, make the writer escape them and the reader restore them.
    r.SCHET.COMMENTS = QStringLiteral("счёт \"за январь\"");
    r.SCHET.SUMMAP = QStringLiteral("56000.50");

    // Both cases are filled in place through Items after SetSize.
    r.ZAPS.SetSize(2);
    for (int i = 0; i < 2; ++i) {
        Struct_XML_ZAP& zap = r.ZAPS.Items[i];
        // Case 0 gets the id "5001" and case 1 gets "5002", used as ID_PAC, IDCASE and, as a
        // number, N_ZAP.
        const QString id = QString::number(5001 + i);
        zap.N_ZAP = 5001 + i;
        zap.PR_NOV = QStringLiteral("0");
        Struct_XML_PACIENT& p = zap.PACIENT;
        p.ID_PAC = id;
        p.VPOLIS = QStringLiteral("1");
        p.SPOLIS = QStringLiteral("АБ");
        // The case index is appended, so the two policy numbers differ in their last digit.
        p.NPOLIS = QStringLiteral("770000000000000") + QString::number(i);
        p.ST_OKATO = QStringLiteral("45000");
        p.SMO = QStringLiteral("01009");
        p.SMO_OGRN = QStringLiteral("1027739008440");
        p.SMO_OK = QStringLiteral("45000");
        p.SMO_NAM = QStringLiteral("ООО \"СК\" & К'");
        p.NOVOR = QStringLiteral("0");
        p.VNOV_D = QStringLiteral("2100");
        p.SOCIUM = QStringLiteral("1");
        p.FAM = QStringLiteral("Иванов");
        p.IM = QStringLiteral("Пётр");
        p.OT = QStringLiteral("Ильич");
        p.W = QStringLiteral("1");
        p.DR = QStringLiteral("1980-05-01");
        // DOST and DOST_P are indexed slots. Only slots 1 and 3, and 0 and 1, are set, and the
        // rest stay empty.
        p.DOST[1] = QStringLiteral("1");
        p.DOST[3] = QStringLiteral("3");
        p.TEL = QStringLiteral("+7 900 000-00-00");
        p.STAT_P = QStringLiteral("1");
        p.FAM_P = QStringLiteral("Иванова");
        p.IM_P = QStringLiteral("Анна");
        p.OT_P = QStringLiteral("Петровна");
        p.W_P = QStringLiteral("2");
        p.DR_P = QStringLiteral("1955-03-08");
        p.DOST_P[0] = QStringLiteral("1");
        p.DOST_P[1] = QStringLiteral("2");
        p.MR = QStringLiteral("г. Москва");
        p.DOCTYPE = QStringLiteral("14");
        p.DOCSER = QStringLiteral("45 00");
        p.DOCNUM = QStringLiteral("123456");
        p.DOCDATE = QStringLiteral("2000-06-01");
        p.DOCORG = QStringLiteral("ОВД <Центр>");
        p.SNILS = QStringLiteral("123-456-789 00");
        p.OKATOG = QStringLiteral("45000000000");
        p.OKATOP = QStringLiteral("45000000001");
        p.COMENTP = QStringLiteral("прим.");

        Struct_XML_Z_SL& z = zap.Z_SL;
        z.IDCASE = id;
        z.USL_OK = QStringLiteral("1");
        z.VIDPOM = QStringLiteral("31");
        z.FOR_POM = QStringLiteral("3");
        z.NPR_MO = QStringLiteral("010124");
        z.NPR_DATE = QStringLiteral("2024-01-09");
        z.LPU = QStringLiteral("010123");
        z.DATE_Z_1 = QStringLiteral("2024-01-10");
        z.DATE_Z_2 = QStringLiteral("2024-01-20");
        z.KD_Z = QStringLiteral("10");
        z.VNOV_M = QStringLiteral("2100");
        z.RSLT = QStringLiteral("101");
        z.ISHOD = QStringLiteral("101");
        z.OS_SLUCH = QStringLiteral("2");
        // VB_P is written only for the H and C types.
        if (fileType == XmlFileTypeH || fileType == XmlFileTypeC)
            z.VB_P = QStringLiteral("1");
        z.SL = listOf({fullStay(fileType, 1)});
        // The second case gets a second stay without oncology data. Each block is reset to its
        // default and then explicitly marked absent, and Count is set to 2 because appending to
        // Items leaves it unchanged.
        if (i == 1) {
            Struct_XML_SL second = fullStay(fileType, 2);
            second.DS1 = QStringLiteral("I21.0");
            second.NAPR = Struct_XML_NAPR_LIST();
            second.CONS = Struct_XML_CONS();
            second.CONS.Absent = true;
            second.ONK_SL = Struct_XML_ONK_SL();
            second.ONK_SL.Absent = true;
            z.SL.Items.append(second);
            z.SL.Count = 2;
        }
        z.IDSP = QStringLiteral("33");
        z.SUMV = QStringLiteral("28000.00");
        z.OPLATA = QStringLiteral("1");
        z.SUMP = QStringLiteral("0.00");
        z.SANK_IT = QStringLiteral("0.00");
        z.CARETYPE = QStringLiteral("1");
        z.PR_M = QStringLiteral("1");
        z.DATE_TR = QStringLiteral("2024-01-10");
        z.VID_TR = QStringLiteral("1");
        z.LPU_PRIK = QStringLiteral("010125");
        z.SOCIAL_C = QStringLiteral("0");
        z.ID_RECORD = QStringLiteral("77");
        z.HOSP_EXTR = QStringLiteral("1");
        z.DISEASE_H = QStringLiteral("1");
        z.REPEAT = QStringLiteral("0");
        z.DIRECT = QStringLiteral("15");
        z.OTKAZ = QStringLiteral("0");
    }
    return r;
}

} // namespace taven::xmltest
