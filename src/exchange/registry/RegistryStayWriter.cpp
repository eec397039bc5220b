/*
 * Writes one registry stay. Keys are drawn from generators, the lists that hang on the stay are
 * inserted first under those keys, and the PACMOV row that points to them goes in last. Every
 * insert runs through run, so a value that does not fit its column is reported under the XML
 * element that ImportedColumnSources names for it. The prepared inserts and the bed-profile cache
 * live in Statements, which is built with the writer and kept for its life; key statements are
 * prepared on first use. Nothing here commits or rolls back: rows stay in whatever transaction the
 * caller holds.
 */
#include "exchange/registry/RegistryStayWriter.h"

#include "data/DM.h"
#include "data/RowMisfits.h"
#include "data/Sql.h"
#include "exchange/registry/RegistryDataModule.h"
#include "exchange/registry/RegistryValues.h"
#include "exchange/xml/XmlRecord.h"

#include <QHash>

namespace taven {

// Holds the prepared inserts for every table a stay touches, a per-writer cache of bed profiles,
// and the misfit reporter that executes the inserts. The PACMOV insert has 23 placeholders,
// matching the 23 values write passes in column order. The referral insert fixes POD_ZNO at 1, so
// only seven values are bound.
struct RegistryStayWriter::Statements {
    explicit Statements(const QSqlDatabase& db)
        : movement(db, QStringLiteral("insert into PACMOV (LPU, INDEF, MESL, PROF, DATE_IN, DATE_OUT, MKB, KDFACT, "
                                      "DR_CODE, SUMMA, PK, ID, VID_HMP, METOD_HMP, OTDELENIE, ONK_SL_LIST, DS_ONK, "
                                      "C_ZAB, PROFIL, PRVS, OPER_LIST_ID, MKB_LIST_ID, SH) values (")
                               + sql::placeholders(23) + QStringLiteral(")")),
          diagnosis(db, QStringLiteral("insert into MKB_LIST (ID, MKB) values (?, ?)")),
          service(db, QStringLiteral("insert into OPERLIST (ID, NOMK_ID, DATA_OPER, PROFIL, PRVS) values (?, ?, ?, ?, ?)")),
          oncology(db, QStringLiteral("insert into ONK_SL (ID, DS1_T, STAD, ONK_T, ONK_N, ONK_M, MTSTZ, SOD) "
                                      "values (?, ?, ?, ?, ?, ?, ?, ?)")),
          marker(db, QStringLiteral("insert into DIAG_CODE_MOV (ID_IGH, STATUS, ID_POLY, DIAG_DATE) values (?, ?, ?, ?)")),
          histology(db, QStringLiteral("insert into DIAG_RSLT_MOV (ID_R_M, STATUS, ID_POLY, DIAG_DATE) values (?, ?, ?, ?)")),
          protocol(db, QStringLiteral("insert into PROT_MOV (ID_PROT, DATA, ID_POLY) values (?, ?, ?)")),
          council(db, QStringLiteral("insert into CONS_MOV (ID_CONS, DATA_CONS, ID_POLY) values (?, ?, ?)")),
          treatment(db, QStringLiteral("insert into ZNO_LECHENIE (ID_POLY, ID, TIP_USL, HIR_TIP, LEK_TIP_L, LEK_TIP_V, "
                                       "LUCH_TIP, PPTR, K_FR, WEI, HEI, BSA) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")),
          drug(db, QStringLiteral("insert into ZNO_LEK_PR (ID_POLY, ID_ONK_USL, ID, DATE_INJ, REGNUM, CODE_SH, NPP, NPPD) "
                                  "values (?, ?, ?, ?, ?, ?, ?, ?)")),
          referral(db, QStringLiteral("insert into ZNO_PODOZRENIE (ID_POLY, ID, NAPR_DATE, NAPR_V, MET_ISSL, NAPR_USL, "
                                      "NAPR_MO, POD_ZNO) values (?, ?, ?, ?, ?, ?, ?, 1)")),
          misfits(db)
    {
    }
    sql::Statement movement, diagnosis, service, oncology, marker, histology, protocol, council, treatment, drug,
        referral;
    // Filled lazily by bedProfile, so each V020 code reaches the recoder once per writer.
    QHash<int, QString> profiles; // V020 code → bed profile
    RowMisfits misfits;
    // One slot per Key, left empty until nextKey first asks for it; prepareOnce fills the slot,
    // and later calls reuse the prepared statement.
    std::unique_ptr<sql::Statement> keys[int(Key::Count)];
};

qint64 RegistryStayWriter::nextKey(Key key)
{
    // A case key as the card takes one: the generator's next value, moved on
    // past any key a stored case already holds.
    static const char* const texts[int(Key::Count)] = {
        "select PACIENT_INDEF from GET_PACIENT_INDEF",           "select gen_id(GEN_PACMOV_PK, 1) from RDB$DATABASE",
        "select gen_id(GEN_ID_PACMOV, 1) from RDB$DATABASE",     "select gen_id(GEN_ONK, 1) from RDB$DATABASE",
        "select gen_id(GEN_OPER_LIST, 1) from RDB$DATABASE",     "select gen_id(GEN_MKB_LIST, 1) from RDB$DATABASE"};
    // The array is indexed by the enum's position, so texts must stay in Key's order: Case,
    // MovementPk, MovementId, Oncology, OperationList, DiagnosisList.
    return sql::keyOf(sql::prepareOnce(m_sql->keys[int(key)], m_dm.database(), texts[int(key)]).scalar());
}

RegistryStayWriter::RegistryStayWriter(TDM& dm, TxmlDM& lookups)
    : m_dm(dm), m_lookups(lookups), m_sql(std::make_unique<Statements>(dm.database()))
{
}

RegistryStayWriter::~RegistryStayWriter() = default;

QString RegistryStayWriter::bedProfile(const QString& v020)
{
    // An empty V020 is looked up as code 0 rather than rejected. Text that is not a whole number
    // throws RegistryValueError from registryWhole before the cache is touched.
    const int code = v020.isEmpty() ? 0 : registryWhole(v020, "PROFIL_K");
    auto it = m_sql->profiles.constFind(code);
    if (it == m_sql->profiles.constEnd())
        it = m_sql->profiles.insert(
            code, QStringLiteral("%1").arg(m_lookups.ProfileByV020(QString::number(code)), 2, 10, QLatin1Char('0')));
    return *it;
}

void RegistryStayWriter::run(sql::Statement& statement, const QVariantList& values)
{
    // Executes through RowMisfits with the column-to-element map, so a failure names the registry
    // element behind the offending column and not only the database message.
    m_sql->misfits.exec(statement, values, ImportedColumnSources());
}

void RegistryStayWriter::write(const CaseKey& key, const Struct_XML_SL& s)
{
    // Both movement keys are drawn before any row of the stay is written.
    const qint64 pk = nextKey(Key::MovementPk);
    const qint64 id = nextKey(Key::MovementId);
    // The referrals of a stay on suspicion come without an oncology block:
    // they take the movement's own key all the same, by which the card and
    // the export reach them.
    qint64 onkKey = 0;
    // One oncology key serves both the ONK_SL row and the referrals. For example, a stay with no
    // ONK_SL block and two NAPR gets a key but no ONK_SL row; its referral rows are numbered 0 and
    // 1 under that key, and the movement's ONK_SL_LIST carries it. A stay with neither keeps
    // onkKey 0, and the column is null.
    if (!s.ONK_SL.Absent || s.NAPR.Walked() > 0)
        onkKey = nextKey(Key::Oncology);
    if (!s.ONK_SL.Absent)
        writeOncology(onkKey, s);
    for (qint32 n = 0; n < s.NAPR.Walked(); ++n) {
        const Struct_XML_NAPR& r = s.NAPR.Items[n];
        // The referral ID is the item index from 0. Empty optional fields bind null, while a
        // non-numeric one throws.
        run(m_sql->referral, {onkKey, n, registryDate(r.NAPR_DATE, "NAPR_DATE"), registryWholeOrNull(r.NAPR_V, "NAPR_V"),
                              registryWholeOrNull(r.MET_ISSL, "MET_ISSL"), TextOrNull(r.NAPR_USL),
                              registryWholeOrNull(r.NAPR_MO, "NAPR_MO")});
    }
    // These stay null unless the stay has services or further diagnoses, so the movement's
    // OPER_LIST_ID and MKB_LIST_ID are null for empty lists.
    QVariant operList, mkbList;
    if (s.USL.Walked() > 0) {
        // All services of the stay share this one list key; their rows differ only by their
        // values.
        operList = nextKey(Key::OperationList);
        for (qint32 u = 0; u < s.USL.Walked(); ++u) {
            const Struct_XML_USL& usl = s.USL.Items[u];
            run(m_sql->service, {operList, sql::text(usl.VID_VME), registryDate(usl.DATE_IN, "DATE_IN"),
                                 registryWholeOrNull(usl.PROFIL, "PROFIL"), registryWholeOrNull(usl.PRVS, "PRVS")});
        }
    }
    if (s.DS2.Walked() > 0) {
        mkbList = nextKey(Key::DiagnosisList);
        for (qint32 d = 0; d < s.DS2.Walked(); ++d)
            run(m_sql->diagnosis, {mkbList, sql::text(s.DS2.Items[d])});
    }
    // Only the first KSG_KPG's CRIT is kept, as the movement's SH column; without any KSG_KPG it
    // is null.
    const QVariant crit = s.KSG_KPG.Walked() > 0 ? TextOrNull(s.KSG_KPG.Items[0].CRIT) : QVariant();
    // Written last, so every list key it carries already has rows. SUMMA is stored as 0.
    run(m_sql->movement, {sql::text(key.lpu), key.indef, sql::text(s.CODE_MES1), bedProfile(s.PROFIL_K), registryDate(s.DATE_1, "DATE_1"),
                          registryDate(s.DATE_2, "DATE_2"), sql::text(s.DS1), registryWholeOrNull(s.KD, "KD"),
                          sql::text(s.IDDOKT), 0, pk, id, TextOrNull(s.VID_HMP),
                          registryWholeOrNull(s.METOD_HMP, "METOD_HMP"), TextOrNull(s.LPU_1),
                          onkKey == 0 ? QVariant() : QVariant(onkKey), registryWholeOrNull(s.DS_ONK, "DS_ONK"),
                          registryWholeOrNull(s.C_ZAB, "C_ZAB"), registryWholeOrNull(s.PROFIL, "PROFIL"),
                          registryWholeOrNull(s.PRVS, "PRVS"), operList, mkbList, crit});
}

void RegistryStayWriter::writeOncology(qint64 key, const Struct_XML_SL& s)
{
    const Struct_XML_ONK_SL& o = s.ONK_SL;
    const QString poly = QString::number(key);  // the text columns of the oncology lists
    run(m_sql->oncology, {key, registryWholeOrNull(o.DS1_T, "DS1_T"), registryWholeOrNull(o.STAD, "STAD"),
                          registryWholeOrNull(o.ONK_T, "ONK_T"), registryWholeOrNull(o.ONK_N, "ONK_N"),
                          registryWholeOrNull(o.ONK_M, "ONK_M"), registryWholeOrNull(o.MTSTZ, "MTSTZ"),
                          registryNumberOrNull(o.SOD, "SOD")});
    // B_DIAG entries whose DIAG_TIP is neither "1" nor "2" write no row. The diagnostic, protocol
    // and council rows bind ID_POLY as the key's text, while the ZNO tables bind the number.
    for (qint32 b = 0; b < o.B_DIAG.Walked(); ++b) {
        const Struct_XML_B_DIAG& d = o.B_DIAG.Items[b];
        // A marker's code is the marker and its result the result, as the
        // export and the DBF set carry them; a histology's code is the status.
        if (d.DIAG_TIP == QLatin1String("2"))
            run(m_sql->marker, {TextOrNull(d.DIAG_CODE), TextOrNull(d.DIAG_RSLT), poly, XmlDateToVariant(d.DIAG_DATE)});
        else if (d.DIAG_TIP == QLatin1String("1"))
            run(m_sql->histology, {TextOrNull(d.DIAG_RSLT), TextOrNull(d.DIAG_CODE), poly,
                                   XmlDateToVariant(d.DIAG_DATE)});
    }
    for (qint32 p = 0; p < o.B_PROT.Walked(); ++p) {
        const Struct_XML_B_PROT& prot = o.B_PROT.Items[p];
        // The protocol date goes in as dd.MM.yyyy text, not as a date value; a value that is not a
        // date throws RegistryValueError.
        run(m_sql->protocol, {TextOrNull(prot.PROT), sql::text(XmlDateToText(prot.D_PROT)), poly});
    }
    // One council row is written per oncology block, even when CONS is empty. Its values come from
    // the stay, not from the ONK_SL block.
    run(m_sql->council, {sql::text(s.CONS.PR_CONS), XmlDateToVariant(s.CONS.DT_CONS), poly});
    // Services are numbered from 1 in ID, and their drug rows refer back by the same number in
    // ID_ONK_USL.
    for (qint32 k = 0; k < o.ONK_USL.Walked(); ++k) {
        const Struct_XML_ONK_USL& u = o.ONK_USL.Items[k];
        // The fractions go on the first service; the export sums them back.
        run(m_sql->treatment, {key, k + 1, registryWholeOrNull(u.USL_TIP, "USL_TIP"),
                               registryWholeOrNull(u.HIR_TIP, "HIR_TIP"), registryWholeOrNull(u.LEK_TIP_L, "LEK_TIP_L"),
                               registryWholeOrNull(u.LEK_TIP_V, "LEK_TIP_V"), registryWholeOrNull(u.LUCH_TIP, "LUCH_TIP"),
                               registryWholeOrNull(u.PPTR, "PPTR"),
                               k == 0 ? registryWholeOrNull(o.K_FR, "K_FR") : QVariant(0), TextOrNull(o.WEI),
                               registryWholeOrNull(o.HEI, "HEI"), TextOrNull(o.BSA)});
        // An injection is one of its service, whatever the drug: numbered
        // across all of them. NPP and NPPD keep the drug and the date.
        int injection = 0;
        // Example: drug A with two dates and drug B with one give injections 1, 2 and 3, with NPP
        // 1, 1, 2 and NPPD 1, 2, 1.
        for (qint32 j = 0; j < u.LEK_PR.Walked(); ++j) {
            const Struct_XML_LEK_PR& lek = u.LEK_PR.Items[j];
            for (qint32 d = 0; d < lek.DATE_INJ.Walked(); ++d)
                run(m_sql->drug, {key, k + 1, ++injection, registryDate(lek.DATE_INJ.Items[d], "DATE_INJ"),
                                  TextOrNull(lek.REGNUM), TextOrNull(lek.CODE_SH), j + 1, d + 1});
        }
    }
}

} // namespace taven
