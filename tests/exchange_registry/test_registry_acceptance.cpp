// A fixture account exported from the database: the pair byte for byte as
// the golden files hold it, and read back by the readers field by field.

#include "exchange_registry/RegistryFixtureScript.h"
#include "support/TestDatabase.h"

#include "exchange/registry/AccountXmlExport.h"
#include "exchange/xml/XmlParser.h"
#include "exchange_xml/XmlTestSupport.h"
#include "platform/Decimal.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace taven;
using namespace taven::xmltest;

namespace {

const QString kHere = regtest::kRegistryTestsDir;

using regtest::loadFixture;

// A golden file (UTF-8, LF) in the form the files are written in.
QByteArray golden(const QString& name)
{
    // Each golden file is read as UTF-8 and handed back in the exported files' byte form. A file
    // that will not open only records a failure here and yields empty bytes, so the comparison
    // that follows fails too.
    QFile file(kHere + QStringLiteral("golden/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    QString text = QString::fromUtf8(file.readAll());
    // The golden files are kept with LF line ends, while the byte comparison needs CRLF encoded in
    // Windows-1251, so each "\n" becomes "\r\n" before encoding.
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return encodeText(text, CodePage::Windows1251);
}

using regtest::fixtureAccount;

} // namespace

TEST(RegistryAcceptance, FixtureAccountAsTheGoldenPairAndBack)
{
    test::TempDatabase db;
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    loadFixture(db);
    QTemporaryDir dir;
    SqlRegistryExportSource source(db.db());
    // The exporter gets the fixture database through the SQL source, with 123 and 124 as the
    // working set of organisation codes.
    AccountXmlExport exporter(source, QStringLiteral("63"), {QStringLiteral("123"), QStringLiteral("124")});
    const AccountXmlOutcome out = exporter.ExportAccount(fixtureAccount(), dir.path());
    ASSERT_TRUE(out.ok) << out.message.toStdString();
    EXPECT_TRUE(out.keptOut.isEmpty());

    const QString dataName = QStringLiteral("CM630123S63009_24121.xml");
    const QString personsName = QStringLiteral("LCM630123S63009_24121.xml");
    // Both files must equal the goldens byte for byte, so any change in field order, spacing, line
    // ends or code page fails here.
    EXPECT_EQ(fileBytes(dir.filePath(dataName)), golden(dataName));
    EXPECT_EQ(fileBytes(dir.filePath(personsName)), golden(personsName));
    // The newborn's empty FAM is the one mandatory-empty line.
    const QStringList log = logMessages(exporter.Log());
    // The log holds exactly the version line and the one warning for the empty FAM.
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0], kVersionLine);
    EXPECT_TRUE(log[1].startsWith(QStringLiteral("[o] PERS [FAM] is null!"))) << log[1].toStdString();

    // Read back: persons file first, then the data file it names.
    TXML_PARSER reader;
    // The data file's name is only known from the persons file, whose Handle.FileName carries it
    // without the ".xml" that is added below.
    ASSERT_TRUE(reader.LoadDocument(dir.filePath(personsName)));
    ASSERT_TRUE(reader.ParsePersonsFile());
    reader.CloseDocument();
    ASSERT_TRUE(reader.LoadDocument(dir.filePath(reader.Registry().Handle.FileName + QStringLiteral(".xml"))));
    ASSERT_TRUE(reader.ParseDataFile());
    reader.CloseDocument();
    const Struct_XML& got = reader.Registry();

    // What was built, less what the files do not carry.
    RegistryExport rebuild(source, QStringLiteral("63"), {});
    // A second Build gives the expectation, but it draws a new package number, so the two file
    // names are taken from what was read back.
    Struct_XML expected = rebuild.Build(fixtureAccount(), {QStringLiteral("123")});
    expected.Handle.FileName = got.Handle.FileName;       // the rebuild drew the next number
    expected.Handle.PersonFileName = got.Handle.PersonFileName;
    expected.Handle.VersionForL.clear();
    // Fields that never reach the files are cleared, and values are put in the form the reader
    // returns: CONS counts as absent when both its fields are empty, and REGNUM is left-padded
    // with zeros to six characters.
    for (Struct_XML_ZAP& z : expected.ZAPS.Items) {
        for (Struct_XML_SL& sl : z.Z_SL.SL.Items) {
            sl.VID_HMP.clear();
            sl.METOD_HMP.clear();
            sl.CONS.Absent = sl.CONS.PR_CONS.isEmpty() && sl.CONS.DT_CONS.isEmpty();
            for (Struct_XML_KSG_KPG& k : sl.KSG_KPG.Items)
                k.NPN.clear();
            for (Struct_XML_ONK_USL& u : sl.ONK_SL.ONK_USL.Items)
                for (Struct_XML_LEK_PR& l : u.LEK_PR.Items)
                    l.REGNUM = PadLeftText(l.REGNUM, QStringLiteral("0"), 6);
        }
        // Only the non-empty DOST slots reach the file, so they are packed to the front in order:
        // slots {"", "1", "", "2"} become {"1", "2"}.
        Struct_XML_DOST packed;
        int n = 0;
        for (const QString& slot : z.PACIENT.DOST)
            if (!slot.isEmpty())
                packed[n++] = slot;
        z.PACIENT.DOST = packed;
    }
    EXPECT_EQ(got.Handle, expected.Handle);
    EXPECT_EQ(got.SCHET, expected.SCHET);
    ASSERT_EQ(got.ZAPS.Count, expected.ZAPS.Count);
    // Comparing case by case and stay by stay before the whole Z_SL makes a failure name the exact
    // case and stay.
    for (int i = 0; i < got.ZAPS.Count; ++i) {
        const Struct_XML_ZAP& g = got.ZAPS.Items[i];
        const Struct_XML_ZAP& e = expected.ZAPS.Items[i];
        EXPECT_EQ(g.N_ZAP, e.N_ZAP);
        EXPECT_EQ(g.PACIENT, e.PACIENT) << "case " << i;
        ASSERT_EQ(g.Z_SL.SL.Count, e.Z_SL.SL.Count) << "case " << i;
        for (int k = 0; k < g.Z_SL.SL.Count; ++k) {
            EXPECT_EQ(g.Z_SL.SL.Items[k], e.Z_SL.SL.Items[k]) << "case " << i << " stay " << k;
        }
        EXPECT_EQ(g.Z_SL, e.Z_SL) << "case " << i;
    }

    // The account's own checks: SD_Z, SUMMAV, IDSERV within a stay, PERS of every ID_PAC.
    EXPECT_EQ(got.ZAPS.Count, 6);
    // Decimal adds the case sums from their text without float rounding, so the total can be
    // compared with SUMMAV as text.
    Decimal total;
    QSet<QString> persons;
    for (int i = 0; i < got.ZAPS.Count; ++i) {
        const Struct_XML_ZAP& z = got.ZAPS.Items[i];
        total += *Decimal::fromText(z.Z_SL.SUMV);
        persons << z.PACIENT.ID_PAC;
        EXPECT_FALSE(z.PACIENT.W.isEmpty()) << "no PERS for " << z.PACIENT.ID_PAC.toStdString();
        for (int k = 0; k < z.Z_SL.SL.Count; ++k) {
            QSet<QString> ids;
            const Struct_XML_USL_LIST& usl = z.Z_SL.SL.Items[k].USL;
            for (int u = 0; u < usl.Count; ++u)
                ids << usl.Items[u].IDSERV;
            EXPECT_EQ(ids.size(), usl.Count);
        }
    }
    EXPECT_EQ(total.toText(), got.SCHET.SUMMAV);
    // Six cases with six distinct ID_PAC means no patient is written twice.
    EXPECT_EQ(persons.size(), 6);
}
