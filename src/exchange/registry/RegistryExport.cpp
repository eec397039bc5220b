/*
 * Builds the in-memory XML of one account. Build reads the account's organisations, account rows,
 * cases, movements and KSG rows from the source, turns each case into a record through BuildZap,
 * and then fills the header and the account block. BuildZap descends into BuildSlList, BuildSl,
 * BuildOnkSl, BuildKsgKpg and BuildUslList. A RegistryValueError thrown anywhere under BuildZap
 * leaves that one case out with a logged reason instead of stopping the run. Recoder answers and
 * base rates are cached per run and cleared at its start.
 */
#include "exchange/registry/RegistryExport.h"

#include "exchange/registry/RegistryValues.h"
#include "exchange/xml/XmlParser.h"

#include <QHash>

#include <algorithm>
#include <optional>

namespace taven {

bool IsRefusalAccount(const Struct_Account& account)
{
    return IsRefusalWorkStatus(account.WorkStatus);
}

// Work statuses 9 and 99 give type T; 103, 105, 1103 and 1105 give C; any other gives H. BuildSl
// writes the oncology parts for T and C and the KSG rows for H and C, so C gets both.
quint8 XmlFileTypeOf(int workStatus)
{
    switch (workStatus) {
    case 9:
    case 99:
        return XmlFileTypeT;
    case 103:
    case 105:
    case 1103:
    case 1105:
        return XmlFileTypeC;
    default:
        return XmlFileTypeH;
    }
}

namespace {

bool isOutOfRegion(const RegCase& c)
{
    // Only insurer codes "3", "4" and "5" count. Such a case must carry its PACINO data, else
    // BuildZap refuses it.
    return c.insurC == QLatin1String("3") || c.insurC == QLatin1String("4") || c.insurC == QLatin1String("5");
}

// A name counts as missing when empty after trimming, or "-" or "НЕТ".
bool nameMissing(const QString& name)
{
    const QString t = name.trimmed();
    return t.isEmpty() || t == QLatin1String("-") || t == QStringLiteral("НЕТ");
}

QString caseName(const RegCase& c)
{
    return QStringLiteral("ИБ %1 (случай %2, ЛПУ %3)").arg(c.nib, QString::number(c.indef), c.lpu);
}

int wholeOr(const QString& text, int otherwise)
{
    // Any text toInt rejects, such as empty, blank or "1.5", gives the fallback.
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? v : otherwise;
}

// The largest of number texts, empty when there is none.
QString largest(const QStringList& values)
{
    std::optional<Decimal> best;
    QString text;
    for (const QString& v : values) {
        if (v.isEmpty())
            continue;
        // A decimal comma is read as a point, and the kept text is the Decimal's own: {"70,5", "",
        // "68"} gives the text of 70.5. A text that is no number throws, which leaves the whole
        // case out of the registry.
        const std::optional<Decimal> d = Decimal::fromText(QString(v).replace(u',', u'.'));
        if (!d)
            throw RegistryValueError(QStringLiteral("«%1» не является числом").arg(v));
        if (!best || *d > *best) {
            best = d;
            text = d->toText();
        }
    }
    return text;
}

// Whether an oncology block holds anything to send. A key alone is no
// oncology data: the card gives every movement one and the import every
// stay with referrals, and the schema refuses an ONK_SL without DS1_T.
bool carriesSomething(const Struct_XML_ONK_SL& onk)
{
    for (const QString* v : {&onk.DS1_T, &onk.STAD, &onk.ONK_T, &onk.ONK_N, &onk.ONK_M, &onk.MTSTZ})
        if (!v->isEmpty())
            return true;
    // SOD holds the formatted empty amount when no dose was given, so that text, made once, is
    // what "no dose" looks like.
    static const QString noDose = FormatMoneyText(QString(), false);
    return onk.SOD != noDose || onk.B_DIAG.Count > 0 || onk.B_PROT.Count > 0 || onk.ONK_USL.Count > 0;
}

} // namespace

struct RegistryExport::CaseData {
    // The case is held by reference and the movements by pointer into the vectors Build read, so a
    // CaseData must not outlive that Build call.
    const RegCase& c;
    std::vector<const RegMovement*> movements;
    const RegAccountRow* account = nullptr;
};

RegistryExport::RegistryExport(RegistryExportSource& source, QString regionCode,
                               std::function<void(const QString&)> log)
    : m_source(source), m_region(std::move(regionCode)), m_log(std::move(log))
{
}

// The recoders are valid today for the whole run.
int RegistryExport::RecodeOut(int recoderId, const QString& input)
{
    // The cache is keyed by both the recoder and the input, so the same input text through
    // recoders 1 and 2 is read once for each.
    const QPair<int, QString> key(recoderId, input);
    auto found = m_recodes.constFind(key);
    if (found == m_recodes.constEnd())
        found = m_recodes.insert(key, m_source.recodeOut(recoderId, input));
    return *found;
}

void RegistryExport::Log(const QString& line)
{
    if (m_log)
        m_log(line);
}

QString RegistryExport::Regional(int zeros, const QString& code) const
{
    return RegionalCode(m_region, zeros, code);
}

QString RegistryExport::Insurer(const QString& company) const
{
    // Company code "2" is written as "9"; every other code passes unchanged.
    return company == QLatin1String("2") ? QStringLiteral("9") : company;
}

Struct_XML RegistryExport::Build(const Struct_Account& account, const QStringList& setCodes)
{
    // The kept-out list and the package number describe only the latest Build, so both start empty
    // here.
    m_keptOut.clear();
    m_packageNumber = 0;
    const AccountKey& key = account.Account;
    // An invalid account date throws out of Build itself: no case is built and nothing is kept
    // out.
    if (!key.date.isValid())
        throw RegistryValueError(QStringLiteral("Счёт № %1 от %2: номер или дата счёта не распознаны")
                                     .arg(QString::number(key.number), key.date.toString(QStringLiteral("dd.MM.yyyy"))));

    const QStringList organisations = m_source.holders(setCodes, key);
    const std::vector<RegAccountRow> accounts = m_source.accountRows(organisations, key);
    const std::vector<RegCase> cases = m_source.cases(organisations, key);
    const std::vector<RegMovement> movements = m_source.movements(organisations, key);
    m_source.expect(movements);
    m_ksgs = m_source.ksgs(organisations, key);
    m_rates.clear();
    m_recodes.clear();

    QHash<QPair<QString, int>, std::vector<const RegMovement*>> byCase;
    // Movements are grouped by organisation and case number, keeping the source's order. The first
    // of each group is the stay BuildSl marks as first.
    for (const RegMovement& m : movements)
        byCase[qMakePair(m.lpu, m.indef)].push_back(&m);

    // The records go straight into the file's list; beside each, what the
    // header takes from it.
    struct Written {
        QString lpu;
        int company;
        const RegAccountRow* account;
    };
    Struct_XML r;
    r.ZAPS.Items.reserve(qsizetype(cases.size()));
    std::vector<Written> written;
    written.reserve(cases.size());
    Decimal total;
    for (const RegCase& c : cases) {
        // The account row is the first one whose organisation matches the case's. It may stay
        // null, and BuildZap then takes the case's own organisation code.
        CaseData data{c, byCase.value(qMakePair(c.lpu, c.indef)), nullptr};
        for (const RegAccountRow& a : accounts)
            if (a.lpu == c.lpu) {
                data.account = &a;
                break;
            }
        QString reason;
        // A case without movements is kept out rather than written as a record with no stays.
        if (data.movements.empty()) {
            reason = QStringLiteral("у случая нет движений");
        } else {
            try {
                // The record is appended only after BuildZap returns, so a case that throws part
                // way leaves nothing in the list. Its SUMV is then added to the account total.
                r.ZAPS.Items.append(BuildZap(account, data));
                written.push_back({c.lpu, wholeOr(c.company, 0), data.account});
                total += *Decimal::fromText(r.ZAPS.Items.constLast().Z_SL.SUMV);
                continue;
            } catch (const RegistryValueError& e) {
                reason = e.text();
            }
        }
        // Each case left out gives one line, such as "ИБ 123 (случай 45, ЛПУ 0101) не выгружен: не
        // указана дата рождения", both in the kept-out list and in the log.
        const QString line = QStringLiteral("%1 не выгружен: %2").arg(caseName(c), reason);
        m_keptOut << line;
        Log(line);
    }
    r.ZAPS.Count = qint32(written.size());

    // The header and the account take the first organisation and insurer
    // by code, so two runs over the same rows give the same file.
    const Written* first = nullptr;
    // std::tie compares the organisation text first and the insurer number second, so ("0101", 5)
    // loses to ("0101", 2). A company that is no number counts as 0.
    for (const Written& w : written)
        if (!first || std::tie(w.lpu, w.company) < std::tie(first->lpu, first->company))
            first = &w;

    Struct_XML_Handle& h = r.Handle;
    h.VersionForL = QStringLiteral("3.2");
    h.VersionForData = QStringLiteral("3.1");
    h.Data = DateToXml(key.date);
    h.VersionTag = QLatin1String(CONST_TavenXMLVersion);
    QString insurer, period, package;
    // The period is the month before the account's date: yyMM in the file names, and year and
    // month in the account block.
    const QDate previousMonth = key.date.addMonths(-1);
    // The insurer, period and package enter the file names only when a record was written. With
    // none they stay empty, no package number is drawn, and the number stays 0.
    if (first) {
        insurer = QString::number(first->company);
        period = previousMonth.toString(QStringLiteral("yyMM"));
        m_packageNumber = m_source.nextPackageNumber();
        package = QString::number(m_packageNumber);
    }
    h.FileName = RegistryFileName(DataFileLetter(account.XmlType), m_region, account.AccountLpu, insurer, period,
                                  package);
    h.PersonFileName = RegistryFileName(PersonsFileLetter(account.XmlType), m_region, account.AccountLpu, insurer,
                                        period, package);

    // The account block is filled only when the chosen record had an account row. Its SUMMAV is
    // the total of the written records' SUMV.
    if (first && first->account) {
        Struct_XML_SCHET& s = r.SCHET;
        const RegAccountRow& a = *first->account;
        s.CODE = a.id;
        s.CODE_MO = RegionalLpuCode(m_region, a.lpu);
        s.YEAR = previousMonth.toString(QStringLiteral("yyyy"));
        s.MONTH = previousMonth.toString(QStringLiteral("MM"));
        s.NSCHET = a.number;
        s.DSCHET = DateToXml(a.date);
        s.PLAT = Regional(3, Insurer(insurer));
        s.SUMMAV = ShortestDecimalText(total);
        s.COMMENTS = a.comm1;
    }
    return r;
}

Struct_XML_ZAP RegistryExport::BuildZap(const Struct_Account& account, const CaseData& data)
{
    const RegCase& c = data.c;
    const bool outOfRegion = isOutOfRegion(c);
    // Two checks refuse the case before any field is filled: an out-of-region case without PACINO
    // data, and a missing birth date.
    if (outOfRegion && !c.pacino)
        throw RegistryValueError(QStringLiteral("нет данных иногороднего (PACINO)"));
    if (!c.bdate.isValid())
        throw RegistryValueError(QStringLiteral("не указана дата рождения"));
    // An in-region case reads its PACINO fields from an empty value, so they come out empty.
    const RegOutOfRegion pacino = c.pacino.value_or(RegOutOfRegion{});

    Struct_XML_ZAP zap;
    zap.N_ZAP = c.indef;
    zap.PR_NOV = QStringLiteral("0");

    Struct_XML_PACIENT& p = zap.PACIENT;
    p.ID_PAC = QString::number(c.indef);
    if (outOfRegion) {
        bool ok = false;
        // The out-of-region policy kind is kept as text but must read as a whole number.
        pacino.vpolis.toInt(&ok);
        if (!ok)
            throw RegistryValueError(QStringLiteral("вид полиса иногороднего «%1» не является числом").arg(pacino.vpolis));
        p.VPOLIS = pacino.vpolis;
    } else {
        const int doctype = wholeOr(c.doctype, 0);
        // Document type 6 gives policy kind 1, 26 gives 2, and anything else, a non-number too,
        // gives 3.
        p.VPOLIS = doctype == 6 ? QStringLiteral("1") : doctype == 26 ? QStringLiteral("2") : QStringLiteral("3");
    }
    // Kinds 2 and 3 carry the series joined to the number in NPOLIS; other kinds keep them apart.
    if (p.VPOLIS == QLatin1String("2") || p.VPOLIS == QLatin1String("3")) {
        p.NPOLIS = c.seria + c.number;
    } else {
        p.SPOLIS = c.seria;
        p.NPOLIS = c.number;
    }
    p.SMO = Regional(3, Insurer(c.company));
    if (outOfRegion) {
        p.ST_OKATO = pacino.areaCod2;
        p.SMO_OGRN = pacino.ogrnSmo;
        p.SMO_OK = pacino.areaCod2;
        p.SMO_NAM = pacino.company;
    } else {
        p.SMO_NAM = c.companyName;
    }
    // The newborn's mark: sex code, birth day and month, year, and the
    // newborn's number.
    if (wholeOr(c.novor, 0) > 0)
        p.NOVOR = c.sex + c.bdate.toString(QStringLiteral("ddMMyy")) + c.novor.left(2);
    else
        p.NOVOR = QStringLiteral("0");
    // The column defaults to 0, which is no weight at all.
    const int weight = wholeOr(c.birthweight, 0);
    // A weight counts only from 1 to 2499, so 0 or a non-number gives none.
    p.VNOV_D = weight > 0 && weight < 2500 ? c.birthweight : QString();
    p.SOCIUM = c.socium;

    // A record is a newborn's exactly when NOVOR was set above to something other than "0". The
    // names then go to the parent fields from PACINO, and the record's own name fields are not
    // assigned.
    const bool newborn = !p.NOVOR.isEmpty() && p.NOVOR != QLatin1String("0");
    if (!newborn) {
        p.FAM = c.surName;
        p.IM = c.firstName;
        p.OT = c.lastName;
    }
    p.W = c.sex;
    p.DR = DateToXml(c.bdate);
    if (newborn) {
        const FIOSTRUCT fio = SplitFio(pacino.fio);
        p.FAM_P = fio.surname;
        p.IM_P = fio.firstName;
        p.OT_P = fio.patronymic;
        p.STAT_P = pacino.statusP;
        p.W_P = pacino.wP == QLatin1String("0") ? QString() : pacino.wP;
        p.DR_P = DateToXml(pacino.drP);
    }
    p.MR = pacino.mr;
    p.DOCSER = c.pseria;
    p.DOCNUM = c.pnumber;
    p.SNILS = pacino.snils;
    p.OKATOG = pacino.okatog;
    p.OKATOP = pacino.okatop;
    // DOST and DOST_P flag each name part nameMissing finds absent; DOST_P also flags an empty
    // parent birth date. Only newborn records get these flags.
    if (newborn) {
        if (nameMissing(p.OT))
            p.DOST[1] = QStringLiteral("1");
        if (nameMissing(p.FAM))
            p.DOST[2] = QStringLiteral("2");
        if (nameMissing(p.IM))
            p.DOST[3] = QStringLiteral("3");
        if (nameMissing(p.OT_P))
            p.DOST_P[1] = QStringLiteral("1");
        if (nameMissing(p.FAM_P))
            p.DOST_P[2] = QStringLiteral("2");
        if (nameMissing(p.IM_P))
            p.DOST_P[3] = QStringLiteral("3");
        if (p.DR_P.trimmed().isEmpty())
            p.DOST_P[4] = QStringLiteral("4");
    }

    Struct_XML_Z_SL& z = zap.Z_SL;
    const bool refusal = IsRefusalAccount(account);
    z.IDCASE = QString::number(c.indef);
    z.USL_OK = refusal ? QStringLiteral("3") : QStringLiteral("1");
    z.VIDPOM = VidpomForAccountType(account.WorkStatus);
    z.FOR_POM = c.formPom;
    if (c.formPom == QLatin1String("3")) {
        if (!c.lpuDirect.trimmed().isEmpty())
            z.NPR_MO = RegionalLpuCode(m_region, c.lpuDirect);
        z.NPR_DATE = DateToXml(c.nprDate);
    }
    // This must be set before BuildSlList below, because BuildUslList writes this code into every
    // service of the case.
    m_accountLpuCode = RegionalLpuCode(m_region, data.account ? data.account->lpu : c.lpu);
    z.LPU = m_accountLpuCode;
    QDate first, last;
    int days = 0, withDays = 0;
    // The span runs from the earliest valid admission to the latest valid discharge. Days add the
    // kdfact of the stays that have one: "5", "" and "3" give 8 days over two stays, which also
    // sets VB_P.
    for (const RegMovement* m : data.movements) {
        if (m->dateIn.isValid() && (!first.isValid() || m->dateIn < first))
            first = m->dateIn;
        if (m->dateOut.isValid() && (!last.isValid() || m->dateOut > last))
            last = m->dateOut;
        if (!m->kdfact.isEmpty()) {
            days += wholeOr(m->kdfact, 0);
            ++withDays;
        }
    }
    z.DATE_Z_1 = DateToXml(first);
    z.DATE_Z_2 = DateToXml(last);
    // The stored kind is of the code list of the discharge date.
    p.DOCTYPE = DocTypeOfPassport(c.pasporttype, last);
    // Neither a refusal account nor a case whose stays all lack kdfact writes bed days.
    if (!refusal && withDays > 0)
        z.KD_Z = QString::number(days);
    z.VNOV_M = p.VNOV_D;
    z.RSLT = c.rezobr;
    z.ISHOD = c.ishod;
    z.OS_SLUCH = c.osSluch == QLatin1String("0") ? QString() : c.osSluch;
    z.VB_P = withDays > 1 ? QStringLiteral("1") : QString();
    z.SL = BuildSlList(account, data);
    z.IDSP = IdspForAccountType(account.WorkStatus);
    z.SUMV = FormatMoneyText(c.summa, false);
    z.SUMP = FormatMoneyText(QString(), false);
    z.CARETYPE = CaretypeForAccountType(account.WorkStatus);
    z.PR_M = c.prM;
    z.VID_TR = c.vidTr;
    z.DATE_TR = DateToXml(c.dateTr);
    z.LPU_PRIK = c.lpuHome;
    // Recoder 2 maps the contingent code, and its answer is written as a number.
    z.SOCIAL_C = QString::number(RecodeOut(2, c.konting));
    z.HOSP_EXTR = c.delivery;
    z.DISEASE_H = c.diseaseh;
    z.REPEAT = c.hospit;
    z.DIRECT = c.directId;
    z.OTKAZ = c.otkaz;
    return zap;
}

Struct_XML_SL_LIST RegistryExport::BuildSlList(const Struct_Account& account, const CaseData& data)
{
    Struct_XML_SL_LIST list;
    list.SetSize(qint32(data.movements.size()));
    for (size_t i = 0; i < data.movements.size(); ++i)
        list.Items[qsizetype(i)] = BuildSl(account, data, *data.movements[i], i == 0);
    return list;
}

Struct_XML_SL RegistryExport::BuildSl(const Struct_Account& account, const CaseData& data, const RegMovement& m,
                                      bool first)
{
    const RegCase& c = data.c;
    const bool refusal = IsRefusalAccount(account);
    const quint8 type = account.XmlType;
    Struct_XML_SL sl;
    sl.SL_ID = m.pk;
    sl.VID_HMP = m.vidHmp;
    sl.METOD_HMP = m.metodHmp;
    sl.LPU_1 = m.otdelenie;
    sl.PROFIL = m.profil;
    // On a refusal account the V020 profile, the bed days and P_PER are left out, and P_CEL is
    // "1.1".
    sl.PROFIL_K = refusal ? QString() : m.idV020;
    sl.BED_PROF = m.prof;
    sl.DET = QStringLiteral("0");
    sl.TAL_D = DateToXml(c.talD);
    sl.TAL_P = DateToXml(c.talP);
    sl.TAL_NUM = c.talNum;
    sl.P_CEL = refusal ? QStringLiteral("1.1") : QString();
    sl.NHISTORY = c.nib;
    if (!refusal)
        sl.P_PER = first ? QString::number(RecodeOut(1, c.directId)) : QStringLiteral("4");
    sl.DATE_1 = DateToXml(m.dateIn);
    sl.DATE_2 = DateToXml(m.dateOut);
    sl.KD = refusal ? QString() : m.kdfact;
    sl.DS1 = m.mkb;
    QStringList ds2;
    // Extra diagnoses drop empty entries and any entry equal to the main diagnosis.
    for (const QString& d : m_source.extraDiagnoses(m.mkbListId))
        if (!d.isEmpty() && d != m.mkb)
            ds2 << d;
    sl.DS2.SetSize(qint32(ds2.size()));
    for (qsizetype i = 0; i < ds2.size(); ++i)
        sl.DS2.Items[i] = ds2.at(i);
    sl.C_ZAB = wholeOr(m.cZab, 0) > 0 ? m.cZab : QString();
    sl.DS_ONK = m.dsOnk.isEmpty() ? QStringLiteral("0") : m.dsOnk;
    sl.CODE_MES1 = m.mesl;

    // Types T and C take the stay's referrals, council and oncology block, all read by the same
    // key.
    if (type == XmlFileTypeT || type == XmlFileTypeC) {
        const std::vector<RegReferral> referrals = m_source.referrals(m.onkSlList);
        sl.NAPR.SetSize(qint32(referrals.size()));
        for (size_t i = 0; i < referrals.size(); ++i) {
            const RegReferral& r = referrals[i];
            Struct_XML_NAPR& n = sl.NAPR.Items[qsizetype(i)];
            n.NAPR_DATE = DateToXml(r.date);
            n.NAPR_MO = RegionalLpuCode(m_region, r.mo);
            n.NAPR_V = r.v;
            n.MET_ISSL = r.metIssl;
            n.NAPR_USL = r.usl;
        }
        if (const std::optional<RegCouncil> cons = m_source.council(m.onkSlList)) {
            sl.CONS.PR_CONS = cons->idCons;
            sl.CONS.DT_CONS = DateToXml(cons->dataCons);
        }
        sl.ONK_SL = BuildOnkSl(m.onkSlList);
    }
    if (type == XmlFileTypeH || type == XmlFileTypeC)
        sl.KSG_KPG = BuildKsgKpg(data, m);

    // REAB is "1" when the stay's criterion is one of these codes, in any letter case.
    static const QStringList rehabilitation = {QStringLiteral("rb2"), QStringLiteral("rb3"), QStringLiteral("rb4"),
                                               QStringLiteral("rb5"), QStringLiteral("rbs")};
    // Written in any case, as CRIT takes it.
    sl.REAB = rehabilitation.contains(m.sh, Qt::CaseInsensitive) ? QStringLiteral("1") : QString();
    sl.PRVS = m.prvs;
    sl.VERS_SPEC = QStringLiteral("v021");
    sl.IDDOKT = m.drCode;
    sl.ED_COL = QStringLiteral("1.00");
    sl.TARIF = FormatMoneyText(m.summa, true);
    sl.SUM_M = FormatMoneyText(m.summa, false);
    sl.USL = BuildUslList(data, m, sl.IDDOKT);
    return sl;
}

Struct_XML_ONK_SL RegistryExport::BuildOnkSl(int key)
{
    Struct_XML_ONK_SL onk;
    // A key below 1 returns the block absent without reading anything.
    onk.Absent = key < 1;
    if (onk.Absent)
        return onk;
    // The stage is the stay's own row; the treatment rows add only what
    // they give, so a stay without treatment keeps its stage.
    if (const std::optional<RegOncology> row = m_source.oncology(key)) {
        onk.DS1_T = row->ds1T;
        onk.STAD = row->stad;
        onk.ONK_T = row->onkT;
        onk.ONK_N = row->onkN;
        onk.ONK_M = row->onkM;
        onk.MTSTZ = row->mtstz;
        onk.SOD = FormatMoneyText(row->sod, false);
    } else {
        onk.SOD = FormatMoneyText(QString(), false);
    }
    const std::vector<RegTreatment> treatments = m_source.treatments(key);
    int fractions = 0;
    QStringList weights, heights, surfaces;
    for (const RegTreatment& t : treatments) {
        // Fractions add over the treatments, a non-number counting 0. Weight, height and surface
        // take the largest value given, so a treatment without one leaves the others' values.
        fractions += wholeOr(t.kFr, 0);
        weights << t.wei;
        heights << t.hei;
        surfaces << t.bsa;
    }
    onk.K_FR = fractions == 0 ? QString() : QString::number(fractions);
    if (!treatments.empty()) {
        onk.WEI = FormatMoneyText(largest(weights), false);
        onk.HEI = largest(heights);
        onk.BSA = FormatMoneyText(largest(surfaces), false);
    }

    const std::vector<RegDiagnostic> diagnostics = m_source.diagnostics(key);
    onk.B_DIAG.SetSize(qint32(diagnostics.size()));
    for (size_t i = 0; i < diagnostics.size(); ++i) {
        const RegDiagnostic& d = diagnostics[i];
        Struct_XML_B_DIAG& b = onk.B_DIAG.Items[qsizetype(i)];
        b.DIAG_DATE = DateToXml(d.date);
        // A marker row writes type 2 and a histology row type 1. A row with an empty date gets
        // REC_RSLT "0".
        b.DIAG_TIP = d.marker ? QStringLiteral("2") : QStringLiteral("1");
        // A marker's code is the marker, its result the status; a
        // histology's code is the status and its result the row's result.
        b.DIAG_CODE = d.marker ? d.code : d.status;
        b.DIAG_RSLT = d.marker ? d.status : d.code;
        b.REC_RSLT = d.date.isEmpty() ? QStringLiteral("0") : QStringLiteral("1");
    }
    const std::vector<RegProtocol> protocols = m_source.protocols(key);
    onk.B_PROT.SetSize(qint32(protocols.size()));
    for (size_t i = 0; i < protocols.size(); ++i) {
        onk.B_PROT.Items[qsizetype(i)].PROT = protocols[i].id;
        onk.B_PROT.Items[qsizetype(i)].D_PROT = DateToXml(protocols[i].date);
    }
    onk.ONK_USL.SetSize(qint32(treatments.size()));
    for (size_t i = 0; i < treatments.size(); ++i) {
        const RegTreatment& t = treatments[i];
        Struct_XML_ONK_USL& u = onk.ONK_USL.Items[qsizetype(i)];
        const int tip = wholeOr(t.tipUsl, 0);
        u.USL_TIP = t.tipUsl;
        // HIR_TIP goes only with type 1, LEK_TIP_L and LEK_TIP_V only with type 2, and LUCH_TIP
        // only with type 3 or 4. PPTR "0" is written as empty.
        u.HIR_TIP = tip == 1 ? t.hirTip : QString();
        u.LEK_TIP_L = tip == 2 ? t.lekTipL : QString();
        u.LEK_TIP_V = tip == 2 ? t.lekTipV : QString();
        u.PPTR = t.pptr == QLatin1String("0") ? QString() : t.pptr;
        u.LUCH_TIP = tip == 3 || tip == 4 ? t.luchTip : QString();
        const std::vector<RegDrug> drugs = m_source.drugs(key, t.id);
        u.LEK_PR.SetSize(qint32(drugs.size()));
        for (size_t j = 0; j < drugs.size(); ++j) {
            Struct_XML_LEK_PR& l = u.LEK_PR.Items[qsizetype(j)];
            l.REGNUM = drugs[j].regnum;
            l.CODE_SH = drugs[j].codeSh;
            // A drug without dates still carries its one (empty) date.
            const qsizetype n = std::max<qsizetype>(1, drugs[j].dates.size());
            l.DATE_INJ.SetSize(qint32(n));
            for (qsizetype k = 0; k < drugs[j].dates.size(); ++k)
                l.DATE_INJ.Items[k] = DateToXml(drugs[j].dates.at(k));
        }
    }
    // Referrals and the council stay with the stay; only the empty block goes.
    onk.Absent = !carriesSomething(onk);
    return onk;
}

Struct_XML_KSG_KPG_LIST RegistryExport::BuildKsgKpg(const CaseData& data, const RegMovement& m)
{
    std::vector<Struct_XML_KSG_KPG> rows;
    // The KSG rows were read once in Build, keyed by case number and stay key.
    const std::vector<RegKsg> ksgs = m_ksgs.value(qMakePair(m.indef, m.pk));
    for (const RegKsg& k : ksgs) {
        // A KSG without a coefficient is logged and skipped. Unlike a refused case, the record
        // still goes out with the stay's other KSG rows.
        if (k.kf.isEmpty()) {
            Log(QStringLiteral("%1: КСГ %2 не выгружена: нет действующей на %3 записи справочника КСГ")
                    .arg(caseName(data.c), k.ksg, m.dateOut.toString(QStringLiteral("dd.MM.yyyy"))));
            continue;
        }
        // The base rate is read once per discharge date in a run.
        auto rate = m_rates.constFind(m.dateOut);
        if (rate == m_rates.constEnd())
            rate = m_rates.insert(m.dateOut, m_source.baseRate(m.dateOut));
        Struct_XML_KSG_KPG r;
        r.N_KSG = k.ksg;
        r.VER_KSG = m.dateOut.isValid() ? m.dateOut.toString(QStringLiteral("yyyy")) : QString();
        // A code longer than 8 characters gives KSG_PG "1".
        r.KSG_PG = k.ksg.size() > 8 ? QStringLiteral("1") : QStringLiteral("0");
        r.KOEF_Z = FormatCoefText(k.kf, false);
        r.KOEF_UP = FormatCoefText(QStringLiteral("1"), false);
        r.KOEF_D = r.KOEF_UP;
        r.BZTSZ = FormatMoneyText(*rate, false);
        QString kf103 = k.kF103;
        // Only the first comma of the coefficient becomes a point before trimming.
        const qsizetype comma = kf103.indexOf(u',');
        if (comma >= 0)
            kf103[comma] = u'.';
        r.KOEF_U = FormatCoefText(kf103.trimmed(), false);
        r.CRIT = m.sh.toLower();
        r.SL_K = QStringLiteral("0");
        // NPN joins the stay key and koefNKsg, so stay 17 with koefNKsg 2 gives "17_2". It is
        // empty without a coefficient row.
        r.NPN = k.hasKoef ? QStringLiteral("%1_%2").arg(m.pk).arg(k.koefNKsg) : QString();
        rows.push_back(std::move(r));
    }
    Struct_XML_KSG_KPG_LIST list;
    list.SetSize(qint32(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i)
        list.Items[qsizetype(i)] = std::move(rows[i]);
    return list;
}

Struct_XML_USL_LIST RegistryExport::BuildUslList(const CaseData&, const RegMovement& m, const QString& doctor)
{
    const std::vector<RegService> services = m_source.services(m.operListId);
    Struct_XML_USL_LIST list;
    list.SetSize(qint32(services.size()));
    for (size_t i = 0; i < services.size(); ++i) {
        const RegService& s = services[i];
        Struct_XML_USL& u = list.Items[qsizetype(i)];
        // Numbered within the stay: the fund takes IDSERV as the service's key.
        u.IDSERV = QString::number(i + 1);
        u.LPU = m_accountLpuCode;
        u.LPU_1 = m.otdelenie;
        u.PROFIL = m.profil;
        u.VID_VME = s.nomkId;
        u.CODE_USL = s.nomkId;
        u.DET = QStringLiteral("0");
        u.DATE_IN = DateToXml(s.date);
        u.DATE_OUT = u.DATE_IN;
        u.DS = m.mkb;
        u.KOL_USL = QStringLiteral("1.00");
        u.TARIF = FormatMoneyText(s.tariff, true);
        const std::optional<Decimal> tariff = Decimal::fromText(s.tariff);
        // A tariff that does not parse, or is 0 or less, writes the formatted empty amount.
        u.SUMV_USL = tariff && *tariff > Decimal() ? FormatMoneyText(s.tariff, false) : FormatMoneyText(QString(), false);
        u.PRVS = s.prvs;
        u.CODE_MD = doctor;
    }
    return list;
}

} // namespace taven
