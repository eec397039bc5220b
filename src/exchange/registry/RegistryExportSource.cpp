#include "exchange/registry/RegistryExportSource.h"

#include "data/Sql.h"
#include "platform/Decimal.h"

#include <QMetaType>
#include <QSqlQuery>

#include <cmath>

namespace taven {

QString registryText(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            return {};
        return Decimal::fromDouble(d).toText();
    }
    case QMetaType::QString:
        return value.toString().trimmed();
    default:
        return value.toString();
    }
}

namespace {

template <typename Map, typename Key>
auto listOf(const Map& map, const Key& key, bool keyed) -> typename Map::mapped_type
{
    if (!keyed)
        return {};
    return map.value(key);
}

} // namespace

// ---- in memory ---------------------------------------------------------------

QStringList MemoryRegistryExportSource::holders(const QStringList& setCodes, const AccountKey&)
{
    QStringList out;
    for (const QString& code : setCodes)
        for (const RegAccountRow& a : accounts)
            if (a.lpu == code && !out.contains(code))
                out << code;
    return out;
}

namespace {

// The rows of the given organisations.
template <typename Row>
std::vector<Row> ofOrganisations(const std::vector<Row>& rows, const QStringList& organisations)
{
    std::vector<Row> out;
    for (const Row& row : rows)
        if (organisations.contains(row.lpu))
            out.push_back(row);
    return out;
}

} // namespace

std::vector<RegAccountRow> MemoryRegistryExportSource::accountRows(const QStringList& organisations, const AccountKey&)
{
    return ofOrganisations(accounts, organisations);
}

std::vector<RegCase> MemoryRegistryExportSource::cases(const QStringList& organisations, const AccountKey&)
{
    return ofOrganisations(caseRows, organisations);
}

std::vector<RegMovement> MemoryRegistryExportSource::movements(const QStringList& organisations, const AccountKey&)
{
    return ofOrganisations(movementRows, organisations);
}

QStringList MemoryRegistryExportSource::extraDiagnoses(int key) { return listOf(diagnosisLists, key, key != 0); }
std::vector<RegReferral> MemoryRegistryExportSource::referrals(int key) { return listOf(referralLists, key, key != 0); }

std::optional<RegCouncil> MemoryRegistryExportSource::council(int key)
{
    if (key == 0 || !councils.contains(key))
        return std::nullopt;
    return councils.value(key);
}

std::optional<RegOncology> MemoryRegistryExportSource::oncology(int key)
{
    if (key == 0 || !oncologyRows.contains(key))
        return std::nullopt;
    return oncologyRows.value(key);
}

std::vector<RegTreatment> MemoryRegistryExportSource::treatments(int key) { return listOf(treatmentLists, key, key != 0); }
std::vector<RegDiagnostic> MemoryRegistryExportSource::diagnostics(int key) { return listOf(diagnosticLists, key, key != 0); }
std::vector<RegProtocol> MemoryRegistryExportSource::protocols(int key) { return listOf(protocolLists, key, key != 0); }

std::vector<RegDrug> MemoryRegistryExportSource::drugs(int key, int treatmentId)
{
    return listOf(drugLists, qMakePair(key, treatmentId), key != 0);
}

RegistryExportSource::KsgsByMovement MemoryRegistryExportSource::ksgs(const QStringList&, const AccountKey&)
{
    return ksgLists;
}

QString MemoryRegistryExportSource::baseRate(const QDate&) { return rate; }
std::vector<RegService> MemoryRegistryExportSource::services(int key) { return listOf(serviceLists, key, key != 0); }

int MemoryRegistryExportSource::recodeOut(int recoderId, const QString& input)
{
    return recodes.value(qMakePair(recoderId, input), 0);
}

qint64 MemoryRegistryExportSource::nextPackageNumber() { return ++packageNumber; }

// ---- the database ------------------------------------------------------------

namespace {

const char* const kStatements[] = {
    // ExtraDiagnoses
    "select MKB from MKB_LIST where ID = ? order by MKB",
    // Referrals
    "select NAPR_DATE, NAPR_MO, NAPR_V, MET_ISSL, NAPR_USL from ZNO_PODOZRENIE where ID_POLY = ? "
    "order by NPP, NPPD, ID",
    // Council
    "select first 1 ID_CONS, DATA_CONS from CONS_MOV where ID_POLY = ? order by NPP, NPPD",
    // Oncology
    "select DS1_T, STAD, ONK_T, ONK_N, ONK_M, MTSTZ, SOD from ONK_SL where ID = ?",
    // Treatments
    "select ID, TIP_USL, HIR_TIP, LEK_TIP_L, LEK_TIP_V, LUCH_TIP, PPTR, K_FR, WEI, HEI, BSA from ZNO_LECHENIE "
    "where ID_POLY = ? order by NPP, NPPD, ID",
    // Markers
    "select ID_IGH, STATUS, DIAG_DATE from DIAG_CODE_MOV where ID_POLY = ? order by ID_IGH, STATUS",
    // Histology
    "select ID_R_M, STATUS, DIAG_DATE from DIAG_RSLT_MOV where ID_POLY = ? order by ID_R_M, STATUS",
    // Protocols
    "select ID_PROT, DATA from PROT_MOV where ID_POLY = ? order by ID_PROT",
    // Drugs
    "select REGNUM, CODE_SH, DATE_INJ from ZNO_LEK_PR where ID_POLY = ? and ID_ONK_USL = ? "
    "order by REGNUM, CODE_SH, DATE_INJ",
    // BaseRate
    "select first 1 ZNACHENIE from SPR_BAZ_STAV where DATE_BEGIN <= ? and (DATE_END is null or DATE_END >= ?) "
    "order by DATE_BEGIN desc",
    // Services
    "select o.NOMK_ID, o.DATA_OPER, o.PRVS, "
    " (select first 1 d.SUMMA from SPR_OPER_DIALIZ d where d.COD = o.NOMK_ID and d.DATE_BEGIN <= o.DATA_OPER "
    "   and (d.DATE_END is null or d.DATE_END >= o.DATA_OPER) order by d.DATE_BEGIN desc) "
    "from OPERLIST o where o.ID = ? order by o.DATA_OPER, o.NPP_OPER, o.NOMK_ID",
    // Recode
    "select first 1 OUTPUT_ID from RECODER where RECODER_ID = ? and INPUT_ID = ? "
    "and START_DATE <= current_date and (END_DATE is null or END_DATE >= current_date) order by START_DATE desc",
};
static_assert(std::size(kStatements) == 12);

struct AccountCondition {
    QString text;
    QVariantList values;
};

// "p.LPU in (?, ?) and p.ACCOUNT = ? and p.AC_DATE = ?" with its values.
AccountCondition accountCondition(const QString& alias, const QStringList& organisations, const AccountKey& account)
{
    AccountCondition c;
    c.text = QStringLiteral("%1.LPU in (%2) and %1.ACCOUNT = ? and %1.AC_DATE = ?")
                 .arg(alias, sql::placeholders(organisations.size()));
    for (const QString& code : organisations)
        c.values << sql::text(code);
    c.values << account.number << account.date;
    return c;
}

QString t(const QSqlQuery& q, int i)
{
    return registryText(q.value(i));
}

QString keyText(int key)
{
    return QString::number(key);
}

} // namespace

SqlRegistryExportSource::SqlRegistryExportSource(QSqlDatabase db) : m_db(std::move(db)) {}
SqlRegistryExportSource::~SqlRegistryExportSource() = default;

sql::Statement& SqlRegistryExportSource::statement(Statement s)
{
    return sql::prepareOnce(m_statements[s], m_db, kStatements[s]);
}

QStringList SqlRegistryExportSource::holders(const QStringList& setCodes, const AccountKey& account)
{
    return accountOrganisations(m_db, setCodes, account);
}

std::vector<RegAccountRow> SqlRegistryExportSource::accountRows(const QStringList& organisations,
                                                                const AccountKey& account)
{
    std::vector<RegAccountRow> out;
    if (organisations.isEmpty())
        return out;
    const AccountCondition c = accountCondition(QStringLiteral("a"), organisations, account);
    QSqlQuery q = sql::run(m_db,
                           QStringLiteral("select a.ID, a.LPU, a.ACCOUNT, a.COMM1, a.AC_DATE from ACCOUNT a where ")
                               + c.text + QStringLiteral(" order by a.LPU, a.ID"),
                           c.values);
    while (q.next())
        out.push_back({t(q, 0), t(q, 1), t(q, 2), t(q, 3), sql::dateOf(q.value(4))});
    return out;
}

std::vector<RegCase> SqlRegistryExportSource::cases(const QStringList& organisations, const AccountKey& account)
{
    std::vector<RegCase> out;
    if (organisations.isEmpty())
        return out;
    const AccountCondition c = accountCondition(QStringLiteral("p"), organisations, account);
    QSqlQuery q = sql::run(
        m_db,
        QStringLiteral(
            "select p.LPU, p.INDEF, p.NIB, p.SUR_NAME, p.FIRST_NAME, p.LAST_NAME, p.DOCTYPE, p.SERIA, p.NUMBER, "
            " p.COMPANY, (select first 1 c.COMPANY_NAME from COMPANY c where c.COMPANY_ID = p.COMPANY), "
            " p.PSERIA, p.PNUMBER, p.SEX, p.SOCIUM, p.BDATE, p.LPU_HOME, p.LPU_DIRECT, p.DELIVERY, p.HOSPIT, "
            " p.DIRECT_ID, p.DISEASEH, p.INSUR_C, p.KONTING, p.PASPORTTYPE, p.REZOBR, p.ISHOD, p.OTKAZ, p.PR_M, "
            " p.VID_TR, p.FORM_POM, p.TAL_NUM, p.SUMMA, p.OS_SLUCH, p.NOVOR, p.BIRTHWEIGHT, p.DATE_TR, "
            " p.NPR_DATE, p.TAL_D, p.TAL_P, "
            " i.INDEF, i.COMPANY, i.OGRN_SMO, i.VPOLIS, i.STATUS_P, i.FIO, i.W_P, i.MR, i.SNILS, i.OKATOG, "
            " i.OKATOP, i.DR_P, (select first 1 r.COD2 from AREA r where r.CODE = i.TERR) "
            "from PACIENT p left join PACINO i on i.LPU = p.LPU and i.INDEF = p.INDEF where ")
            + c.text + QStringLiteral(" order by p.LPU, p.INDEF"),
        c.values);
    while (q.next()) {
        RegCase r;
        r.lpu = t(q, 0);
        r.indef = sql::intOf(q.value(1));
        r.nib = t(q, 2);
        r.surName = t(q, 3);
        r.firstName = t(q, 4);
        r.lastName = t(q, 5);
        r.doctype = t(q, 6);
        r.seria = t(q, 7);
        r.number = t(q, 8);
        r.company = t(q, 9);
        r.companyName = t(q, 10);
        r.pseria = t(q, 11);
        r.pnumber = t(q, 12);
        r.sex = t(q, 13);
        r.socium = t(q, 14);
        r.bdate = sql::dateOf(q.value(15));
        r.lpuHome = t(q, 16);
        r.lpuDirect = t(q, 17);
        r.delivery = t(q, 18);
        r.hospit = t(q, 19);
        r.directId = t(q, 20);
        r.diseaseh = t(q, 21);
        r.insurC = t(q, 22);
        r.konting = t(q, 23);
        r.pasporttype = t(q, 24);
        r.rezobr = t(q, 25);
        r.ishod = t(q, 26);
        r.otkaz = t(q, 27);
        r.prM = t(q, 28);
        r.vidTr = t(q, 29);
        r.formPom = t(q, 30);
        r.talNum = t(q, 31);
        r.summa = t(q, 32);
        r.osSluch = t(q, 33);
        r.novor = t(q, 34);
        r.birthweight = t(q, 35);
        r.dateTr = sql::dateOf(q.value(36));
        r.nprDate = sql::dateOf(q.value(37));
        r.talD = sql::dateOf(q.value(38));
        r.talP = sql::dateOf(q.value(39));
        if (!q.value(40).isNull()) {
            RegOutOfRegion i;
            i.company = t(q, 41);
            i.ogrnSmo = t(q, 42);
            i.vpolis = t(q, 43);
            i.statusP = t(q, 44);
            i.fio = t(q, 45);
            i.wP = t(q, 46);
            i.mr = t(q, 47);
            i.snils = t(q, 48);
            i.okatog = t(q, 49);
            i.okatop = t(q, 50);
            i.drP = sql::dateOf(q.value(51));
            i.areaCod2 = t(q, 52);
            r.pacino = i;
        }
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<RegMovement> SqlRegistryExportSource::movements(const QStringList& organisations,
                                                            const AccountKey& account)
{
    std::vector<RegMovement> out;
    if (organisations.isEmpty())
        return out;
    const AccountCondition c = accountCondition(QStringLiteral("p"), organisations, account);
    QSqlQuery q = sql::run(
        m_db,
        QStringLiteral(
            "select m.LPU, m.INDEF, m.PK, m.PROFIL, m.PROF, m.OTDELENIE, m.VID_HMP, m.METOD_HMP, m.MESL, m.MKB, "
            " m.KDFACT, m.C_ZAB, m.DS_ONK, m.SH, m.PRVS, m.DR_CODE, m.SUMMA, m.DATE_IN, m.DATE_OUT, "
            " m.OPER_LIST_ID, m.MKB_LIST_ID, m.ONK_SL_LIST, "
            " (select min(v.ID_V020) from V020_RECODE v where v.PROF_ID = m.PROF) "
            "from PACMOV m join PACIENT p on p.LPU = m.LPU and p.INDEF = m.INDEF where ")
            + c.text + QStringLiteral(" order by m.LPU, m.INDEF, m.DATE_IN, m.DATE_OUT, m.MESL desc, m.PK"),
        c.values);
    while (q.next()) {
        RegMovement m;
        m.lpu = t(q, 0);
        m.indef = sql::intOf(q.value(1));
        m.pk = sql::intOf(q.value(2));
        m.profil = t(q, 3);
        m.prof = t(q, 4);
        m.otdelenie = t(q, 5);
        m.vidHmp = t(q, 6);
        m.metodHmp = t(q, 7);
        m.mesl = t(q, 8);
        m.mkb = t(q, 9);
        m.kdfact = t(q, 10);
        m.cZab = t(q, 11);
        m.dsOnk = t(q, 12);
        m.sh = t(q, 13);
        m.prvs = t(q, 14);
        m.drCode = t(q, 15);
        m.summa = t(q, 16);
        m.dateIn = sql::dateOf(q.value(17));
        m.dateOut = sql::dateOf(q.value(18));
        m.operListId = sql::intOf(q.value(19));
        m.mkbListId = sql::intOf(q.value(20));
        m.onkSlList = sql::intOf(q.value(21));
        m.idV020 = t(q, 22);
        out.push_back(std::move(m));
    }
    return out;
}

QStringList SqlRegistryExportSource::extraDiagnoses(int key)
{
    QStringList out;
    if (key == 0)
        return out;
    QSqlQuery& q = statement(ExtraDiagnoses).run({key});
    while (q.next())
        out << t(q, 0);
    return out;
}

std::vector<RegReferral> SqlRegistryExportSource::referrals(int key)
{
    std::vector<RegReferral> out;
    if (key == 0)
        return out;
    QSqlQuery& q = statement(Referrals).run({key});
    while (q.next())
        out.push_back({sql::dateOf(q.value(0)), t(q, 1), t(q, 2), t(q, 3), t(q, 4)});
    return out;
}

std::optional<RegCouncil> SqlRegistryExportSource::council(int key)
{
    if (key == 0)
        return std::nullopt;
    QSqlQuery& q = statement(Council).run({keyText(key)});
    if (!q.next())
        return std::nullopt;
    return RegCouncil{t(q, 0), t(q, 1)};
}

std::optional<RegOncology> SqlRegistryExportSource::oncology(int key)
{
    if (key == 0)
        return std::nullopt;
    QSqlQuery& q = statement(Oncology).run({key});
    if (!q.next())
        return std::nullopt;
    return RegOncology{t(q, 0), t(q, 1), t(q, 2), t(q, 3), t(q, 4), t(q, 5), t(q, 6)};
}

std::vector<RegTreatment> SqlRegistryExportSource::treatments(int key)
{
    std::vector<RegTreatment> out;
    if (key == 0)
        return out;
    QSqlQuery& q = statement(Treatments).run({key});
    while (q.next())
        out.push_back({sql::intOf(q.value(0)), t(q, 1), t(q, 2), t(q, 3), t(q, 4), t(q, 5), t(q, 6), t(q, 7),
                       t(q, 8), t(q, 9), t(q, 10)});
    return out;
}

std::vector<RegDiagnostic> SqlRegistryExportSource::diagnostics(int key)
{
    std::vector<RegDiagnostic> out;
    if (key == 0)
        return out;
    for (Statement s : {Markers, Histology}) {
        QSqlQuery& q = statement(s).run({keyText(key)});
        while (q.next())
            out.push_back({s == Markers, t(q, 0), t(q, 1), t(q, 2)});
    }
    return out;
}

std::vector<RegProtocol> SqlRegistryExportSource::protocols(int key)
{
    std::vector<RegProtocol> out;
    if (key == 0)
        return out;
    QSqlQuery& q = statement(Protocols).run({keyText(key)});
    while (q.next())
        out.push_back({t(q, 0), t(q, 1)});
    return out;
}

std::vector<RegDrug> SqlRegistryExportSource::drugs(int key, int treatmentId)
{
    std::vector<RegDrug> out;
    if (key == 0)
        return out;
    QSqlQuery& q = statement(Drugs).run({key, treatmentId});
    while (q.next()) {
        const QString regnum = t(q, 0);
        const QString scheme = t(q, 1);
        if (out.empty() || out.back().regnum != regnum || out.back().codeSh != scheme)
            out.push_back({regnum, scheme, {}});
        const QDate d = sql::dateOf(q.value(2));
        if (d.isValid())
            out.back().dates << d;
    }
    return out;
}

RegistryExportSource::KsgsByMovement SqlRegistryExportSource::ksgs(const QStringList& organisations,
                                                                  const AccountKey& account)
{
    KsgsByMovement out;
    if (organisations.isEmpty())
        return out;
    const AccountCondition c = accountCondition(QStringLiteral("p"), organisations, account);
    QSqlQuery q = sql::run(
        m_db,
        QStringLiteral(
            "select k.INDEF, k.ID_PACMOV, k.KSG, "
            " (select count(*) from SPR_KSG s where s.KSG = k.KSG and s.DATE_BEGIN <= m.DATE_OUT "
            "   and (s.DATE_END is null or s.DATE_END >= m.DATE_OUT)), "
            " (select first 1 s.KF from SPR_KSG s where s.KSG = k.KSG and s.DATE_BEGIN <= m.DATE_OUT "
            "   and (s.DATE_END is null or s.DATE_END >= m.DATE_OUT) order by s.DATE_BEGIN desc), "
            " kk.K_F_103, kk.N_KSG, kk.ID "
            "from PACIENT p join PACMOV m on m.LPU = p.LPU and m.INDEF = p.INDEF "
            "join PACMOV_KSG k on k.INDEF = m.INDEF and k.ID_PACMOV = m.PK "
            "left join KOEF_KSG kk on kk.ID_INDEF = k.INDEF and kk.N_KSG = k.N_KSG where ")
            + c.text + QStringLiteral(" order by k.INDEF, k.ID_PACMOV, k.N_KSG, k.KSG"),
        c.values);
    while (q.next()) {
        RegKsg k;
        k.ksg = t(q, 2);
        const bool valid = sql::intOf(q.value(3)) > 0;
        k.kf = valid ? t(q, 4) : QString();
        if (valid && k.kf.isEmpty())
            k.kf = QStringLiteral("0");
        k.kF103 = t(q, 5);
        k.koefNKsg = t(q, 6);
        k.hasKoef = !q.value(7).isNull();
        out[qMakePair(sql::intOf(q.value(0)), sql::intOf(q.value(1)))].push_back(std::move(k));
    }
    return out;
}

QString SqlRegistryExportSource::baseRate(const QDate& date)
{
    QSqlQuery& q = statement(BaseRate).run({date, date});
    return q.next() ? t(q, 0) : QString();
}

std::vector<RegService> SqlRegistryExportSource::services(int key)
{
    std::vector<RegService> out;
    if (key == 0)
        return out;
    QSqlQuery& q = statement(Services).run({key});
    while (q.next())
        out.push_back({t(q, 0), t(q, 2), t(q, 3), sql::dateOf(q.value(1))});
    return out;
}

int SqlRegistryExportSource::recodeOut(int recoderId, const QString& input)
{
    bool ok = false;
    const int code = input.toInt(&ok);
    if (!ok)
        return 0;
    QSqlQuery& q = statement(Recode).run({recoderId, code});
    return q.next() ? sql::intOf(q.value(0)) : 0;
}

qint64 SqlRegistryExportSource::nextPackageNumber()
{
    return sql::keyOf(sql::scalar(m_db, QStringLiteral("select gen_id(GEN_N_PAKETA, 1) from RDB$DATABASE")));
}

} // namespace taven
