#include "exchange/registry/RegistryImport.h"

#include "card/CaseRoutines.h"
#include "cost/CaseTake.h"
#include "data/CaseDerivedRows.h"
#include "data/CaseOwnLists.h"
#include "data/DM.h"
#include "data/DataError.h"
#include "data/RowMisfits.h"
#include "data/Sql.h"
#include "exchange/ImportOverwrite.h"
#include "exchange/RegionCode.h"
#include "exchange/registry/RegistryDataModule.h"
#include "exchange/registry/RegistryStayWriter.h"
#include "exchange/registry/RegistryValues.h"
#include "exchange/xml/XmlLogMemo.h"
#include "exchange/xml/XmlParser.h"
#include "platform/SettingsIni.h"
#include "platform/UserDialogs.h"

#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <QSqlQuery>

#include <optional>
#include <utility>

namespace taven {

namespace {

// Where a record's write failed, as the log line names it.
// (5: the case routines run on the stored case.)
enum Step { StepCaseRow = 0, StepDeletions = 1, StepStays = 3, StepOutOfRegion = 4, StepRoutines = 5 };

// A failure of one record with the step it happened in.
struct RecordFailure {
    int step;
    QString kind;
    QString text;
};

// The routines' messages (an illegal case-history number) go into the log
// rather than stopping a run of thousands of cases with a box each.
class LoggingDialogs : public ProgressElsewhereDialogs {
public:
    LoggingDialogs(UserDialogs& inner, std::function<void(const QString&)> log)
        : ProgressElsewhereDialogs(inner), m_log(std::move(log))
    {
    }
    void message(const QString& text, MessageKind, const QString&) override { m_log(text); }
    void progressStart(int, const QString&) override {}
    void progressStep(int) override {}
    void progressFinish() override {}

private:
    std::function<void(const QString&)> m_log;
};

QString withoutRegion(const QString& code) { return code.mid(3); }

// The policy's series and number as the case card stores them: a single
// policy number longer than the number column (16 digits) fills the card's
// series edit (15 characters) first and the number with the rest, as the
// export joins them again; an old-style policy (VPOLIS 1), which the export
// writes as series and number, and any other keep them as written.
constexpr qsizetype kPolicyNumberWidth = 15;
std::pair<QString, QString> storedPolicy(int vpolis, const QString& spolis, const QString& npolis)
{
    if (vpolis == 1 || !spolis.isEmpty() || npolis.size() <= kPolicyNumberWidth)
        return {spolis, npolis};
    return {npolis.left(kPolicyNumberWidth), npolis.mid(kPolicyNumberWidth)};
}

const QStringList kPacientColumns = {
    QStringLiteral("LPU"),        QStringLiteral("INDEF"),     QStringLiteral("NIB"),        QStringLiteral("SUR_NAME"),
    QStringLiteral("FIRST_NAME"), QStringLiteral("LAST_NAME"), QStringLiteral("DOCTYPE"),    QStringLiteral("SERIA"),
    QStringLiteral("NUMBER"),     QStringLiteral("COMPANY"),   QStringLiteral("SEX"),        QStringLiteral("BDATE"),
    QStringLiteral("LPU_HOME"),   QStringLiteral("DELIVERY"),  QStringLiteral("HOSPIT"),     QStringLiteral("SUMMA"),
    QStringLiteral("KONTING"),    QStringLiteral("EFFECT"),    QStringLiteral("RESULT"),     QStringLiteral("DISEASEH"),
    QStringLiteral("DIRECT_ID"),  QStringLiteral("PASPORTTYPE"), QStringLiteral("PSERIA"),   QStringLiteral("PNUMBER"),
    QStringLiteral("OTKAZ"),      QStringLiteral("PR_M"),      QStringLiteral("DATE_TR"),    QStringLiteral("VID_TR"),
    QStringLiteral("BIRTHWEIGHT"), QStringLiteral("SOCIUM"),   QStringLiteral("FORM_POM"),   QStringLiteral("KSG"),
    QStringLiteral("NPR_DATE"),   QStringLiteral("OS_SLUCH"),  QStringLiteral("NOVOR"),      QStringLiteral("LPU_DIRECT"),
    QStringLiteral("PAYTYPE_ID"), QStringLiteral("ANONYM_ID"), QStringLiteral("INSUR_C"),    QStringLiteral("PRIZ_ZNO"),
    QStringLiteral("TAL_D"),      QStringLiteral("TAL_P"),     QStringLiteral("TAL_NUM"),
    // The federal result and outcome as the pair carries them, so that the
    // case goes out again as it came in.
    QStringLiteral("REZOBR"),     QStringLiteral("ISHOD"),
};

QString pacientUpdateText()
{
    QStringList sets;
    for (const QString& c : kPacientColumns)
        if (c != QLatin1String("INDEF"))
            sets << c + QStringLiteral(" = ?");
    // No account condition: the case was taken before it was read again in
    // no account, and no one else can stamp it until the run ends. By the
    // whole key, as taken: another organisation may use the same number.
    return QStringLiteral("update PACIENT set %1 where LPU = ? and INDEF = ?").arg(sets.join(QStringLiteral(", ")));
}

// Keys of the pair compared by value: ID_PAC is a text (trimmed), IDCASE a
// number ("01" and " 1 " are case 1; a value that is no number is compared
// as its trimmed text).
QString personKey(const QString& idPac) { return idPac.trimmed(); }
QString caseNumberKey(const QString& idCase)
{
    const QString t = idCase.trimmed();
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    return ok ? QString::number(n) : t;
}

// The newborn's order number: NOVOR is "0" for a patient who is not a
// newborn, else sex (1), birth date ddmmyy (6) and the number.
QVariant newbornNumber(const QString& novor)
{
    if (novor.size() <= 7 || novor == QLatin1String("0"))
        return {};
    bool ok = false;
    const int n = novor.mid(7).toInt(&ok);
    return ok && n > 0 ? QVariant(n) : QVariant();
}

} // namespace

// ---------------------------------------------------------------- texts

QString XmlImportFailure::line() const
{
    // The file's values may be of any length; the line stays readable.
    return QStringLiteral("N_ZAP %1, %2, история %3: %4")
        .arg(nZap, shortenedText(surname), shortenedText(nhistory), shortenedText(reason, 300));
}

XmlRowPicture XmlImportOutcome::picture() const
{
    if (!personsRead && !dataRead)
        return XmlRowPicture::NotReadOrFailed;
    if (!personsRead || !dataRead)
        return XmlRowPicture::PartlyRead;
    // a refused pair, a failed case or a run that did not commit
    return Info.Errors != 0 || !committed ? XmlRowPicture::NotReadOrFailed : XmlRowPicture::Imported;
}

QString XmlImportOutcome::infoText() const
{
    if (!message.isEmpty())
        return message;
    return Info.ToText() + QStringLiteral(" из [") + QString::number(Records) + QStringLiteral("]");
}

// ---------------------------------------------------------------- the run

RegistryImport::RegistryImport(TDM& dm, UserDialogs& dialogs, QString regionCode)
    : m_dm(dm), m_dialogs(dialogs), m_region(std::move(regionCode))
{
}

RegistryImport::~RegistryImport() = default;

void RegistryImport::log(const QString& line)
{
    if (m_parser)
        m_parser->Log(line);
}

XmlImportOutcome RegistryImport::importPair(const QString& personsFile, const QString& dataFile, XmlImportMode mode,
                                            const XmlImportProgress& progress, XmlLogMemo* logMemo)
{
    XmlImportOutcome out;
    TXML_PARSER parser(&m_dialogs);
    if (logMemo)
        parser.SetLogMemo(logMemo);
    m_parser = &parser;
    const auto detach = qScopeGuard([this] { m_parser = nullptr; });
    const QFileInfo persons(personsFile);
    const QString folder = persons.absolutePath() + QLatin1Char('/');
    const auto refuse = [&](const QString& message) {
        out.message = message;
        log(message);
        return out;
    };

    QList<Struct_XML_PACIENT> people;
    try {
        if (!parser.LoadDocument(personsFile))
            return refuse(QStringLiteral("Файл пациентов %1 не прочитан: %2").arg(persons.fileName(), parser.LastError()));
        out.personsRead = parser.ParsePersonsFile();
        parser.CloseDocument();
        if (!out.personsRead)
            return refuse(QStringLiteral("Файл пациентов %1 не прочитан: %2").arg(persons.fileName(), parser.LastError()));
        const Struct_XML_ZAP_LIST& read = parser.Registry().ZAPS;
        for (qint32 i = 0; i < read.Walked(); ++i)
            people << read.Items[i].PACIENT;
        const QString named = parser.Registry().Handle.FileName;
        out.dataFileName = named + QStringLiteral(".xml");
        if (dataFile.isEmpty() && !isBareFileName(named))
            return refuse(QStringLiteral("Файл пациентов %1 называет файл данных %2 (FILENAME1) не в своей папке: "
                                         "допускается только имя файла. Файл не загружен.")
                              .arg(persons.fileName(), quotedValue(named)));
        const QString dataPath = dataFile.isEmpty() ? folder + out.dataFileName : dataFile;
        if (!dataFile.isEmpty())
            out.dataFileName = QFileInfo(dataFile).fileName();
        if (!QFileInfo(dataPath).isFile())
            return refuse(out.dataFileName + QStringLiteral(" FILENOTFOUND ") + folder + out.dataFileName);
        if (parser.LoadDocument(dataPath)) {
            out.dataRead = parser.ParseDataFile();
            // A file that did not read has its cause logged: the values it
            // lacks would only bury it.
            if (out.dataRead)
                parser.CheckRequiredFields();
            parser.CloseDocument();
        }
        if (!out.dataRead)
            return refuse(QStringLiteral("Файл данных %1 не прочитан: %2").arg(out.dataFileName, parser.LastError()));
    } catch (const std::exception& e) {
        out.personsRead = out.dataRead = false;
        return refuse(QStringLiteral("Пара файлов %1 не прочитана: %2").arg(persons.fileName(), QString::fromUtf8(e.what())));
    }

    Struct_XML& registry = parser.Registry();
    out.Records = registry.ZAPS.Walked();
    if (out.Records > people.size())
        return refuse(QStringLiteral("В файле данных %1 случаев (%2) больше, чем пациентов в файле %3 (%4). "
                                     "Файл не загружен.")
                          .arg(out.dataFileName)
                          .arg(out.Records)
                          .arg(persons.fileName())
                          .arg(people.size()));
    // A case is joined with its person by ID_PAC: a person at another place
    // (or persons no case names between them) must not give a case another
    // patient's data.
    QHash<QString, qsizetype> personAt;
    QSet<QString> repeated;
    for (qsizetype h = 0; h < people.size(); ++h)
        if (personAt.contains(personKey(people[h].ID_PAC)))
            repeated << personKey(people[h].ID_PAC);
        else
            personAt.insert(personKey(people[h].ID_PAC), h);
    std::vector<bool> named(size_t(people.size()), false);
    for (qint32 i = 0; i < out.Records; ++i) {
        Struct_XML_PACIENT& patient = registry.ZAPS.Items[i].PACIENT;
        const QString id = personKey(patient.ID_PAC);
        if (i < people.size() && personKey(people[i].ID_PAC) == id && !repeated.contains(id)) {
            named[size_t(i)] = true;
            continue;
        }
        if (repeated.contains(id))
            return refuse(QStringLiteral("В файле %1 пациент ID_PAC %2 указан несколько раз. Файл не загружен.")
                              .arg(persons.fileName(), shortenedText(id)));
        const auto at = personAt.constFind(id);
        if (at == personAt.constEnd())
            return refuse(QStringLiteral("В файле %1 нет пациента ID_PAC %2. Файл не загружен.")
                              .arg(persons.fileName(), shortenedText(id)));
        patient = TXML_PARSER::MergePacient(patient, people[*at]);
        named[size_t(*at)] = true;
    }
    QStringList unused;
    for (qsizetype h = 0; h < people.size(); ++h)
        if (!named[size_t(h)])
            unused << people[h].ID_PAC;
    if (!unused.isEmpty()) {
        constexpr qsizetype kNamed = 20;
        QString list = unused.mid(0, kNamed).join(QStringLiteral(", "));
        if (unused.size() > kNamed)
            list += QStringLiteral(" и ещё %1").arg(unused.size() - kNamed);
        log(QStringLiteral("В файле %1 пациентов, которых не называет ни один случай: %2 (ID_PAC %3)")
                .arg(persons.fileName())
                .arg(unused.size())
                .arg(list));
    }

    try {
        m_dm.work([&] { importRecords(registry, parser.GetFileType(), mode, progress, out); });
        out.committed = true;
    } catch (const DataError& e) {
        // The commit failed: nothing of the pair stays.
        out.message = QStringLiteral("Загрузка не сохранена: ") + e.text();
        log(out.message);
    }
    return out;
}

void RegistryImport::importRecords(const Struct_XML& registry, quint8 fileType, XmlImportMode mode,
                                   const XmlImportProgress& progress, XmlImportOutcome& out)
{
    TxmlDM lookups(m_dm.database());
    LoggingDialogs quiet(m_dialogs, [this](const QString& line) { log(line); });
    CaseRoutines routines(m_dm, quiet);
    RegistryStayWriter stays(m_dm, lookups);
    const QSqlDatabase db = m_dm.database();
    sql::Statement findCase(db, QStringLiteral("select INDEF, ACCOUNT from PACIENT where LPU = ? and trim(SUR_NAME) = ? "
                                               "and NIB = ? and OUT_DATE between ? and ? order by INDEF"));
    CaseTake takeCase(db);
    sql::Statement insertCase(db, sql::insertText(QStringLiteral("PACIENT"), kPacientColumns));
    sql::Statement updateCase(db, pacientUpdateText());
    // An overwrite drops the lists of the case's stays that no other case
    // shares, then the stays: by organisation and number, as the case was
    // taken, since an older database may hold another organisation's case
    // under the same number.
    CaseOwnLists dropLists(db);
    sql::Statement dropMovements(db, QStringLiteral("delete from PACMOV where LPU = ? and INDEF = ?"));
    CaseDerivedRows dropDerived(db);
    sql::Statement dropOutOfRegion(db, QStringLiteral("delete from PACINO where LPU = ? and INDEF = ?"));
    sql::Statement insertOutOfRegion(
        db, sql::insertText(QStringLiteral("PACINO"),
                       {QStringLiteral("LPU"), QStringLiteral("INDEF"), QStringLiteral("FIO"), QStringLiteral("STATUS_P"),
                        QStringLiteral("W_P"), QStringLiteral("DR_P"), QStringLiteral("MR"), QStringLiteral("SNILS"),
                        QStringLiteral("OKATOG"), QStringLiteral("OKATOP"), QStringLiteral("VIDPOM"),
                        QStringLiteral("VPOLIS"), QStringLiteral("OGRN_SMO"), QStringLiteral("COMPANY"),
                        QStringLiteral("TERR")}));
    sql::Statement storeValidation(db, QStringLiteral("update PACIENT set DIRECT = ? where LPU = ? and INDEF = ?"));
    RowMisfits misfits(db);
    // Each case once: a record that repeats an earlier one's ID_PAC and
    // IDCASE, by value, is the same case again (its N_ZAP by the pair).
    QHash<QPair<QString, QString>, qint32> cases;

    const bool outOfRegion = registry.SCHET.PLAT == m_region + QStringLiteral("000");
    const QString lpu = withoutRegion(registry.SCHET.CODE_MO);
    // A case stored without its organisation's three-character code shows
    // under no organisation: CODE_MO "266" of a file written without a
    // region code gives none.
    const bool lpuDerived = lpu.size() == 3 && lpu.trimmed().size() == 3;

    for (qint32 i = 0; i < out.Records; ++i) {
        const Struct_XML_ZAP& zap = registry.ZAPS.Items[i];
        if (progress)
            progress(i + 1, out.Records, QString::number(zap.N_ZAP));
        const Struct_XML_SL* first = zap.Z_SL.SL.Walked() > 0 ? &zap.Z_SL.SL.Items[0] : nullptr;

        const auto listed = [&](const QString& reason) {
            ++out.Info.Errors;
            out.failures << XmlImportFailure{i, QString::number(zap.N_ZAP), zap.PACIENT.FAM,
                                             first ? first->NHISTORY : QString(), reason};
            log(out.failures.back().line());
        };
        const auto failed = [&](const RecordFailure& failure) {
            log(QStringLiteral("[%1][%2][%3]on CkeckPos(%4) %5 : %6")
                    .arg(registry.Handle.FileName, registry.Handle.VersionTag)
                    .arg(i)
                    .arg(failure.step)
                    .arg(failure.kind, failure.text));
            listed(failure.text);
        };
        if (!lpuDerived) {
            failed({StepCaseRow, QStringLiteral("RegistryValueError"),
                    QStringLiteral("код медицинской организации не определён по CODE_MO %1 (ожидаются код "
                                   "региона, «0» и трёхзначный код организации); случай не загружен")
                        .arg(quotedValue(registry.SCHET.CODE_MO))});
            continue;
        }

        const auto caseKey = qMakePair(personKey(zap.PACIENT.ID_PAC), caseNumberKey(zap.Z_SL.IDCASE));
        const auto repeated = cases.constFind(caseKey);
        if (repeated != cases.constEnd()) {
            listed(QStringLiteral("случай повторяет запись N_ZAP %1 (ID_PAC %2, IDCASE %3) и не загружен")
                       .arg(QString::number(*repeated), shortenedText(zap.PACIENT.ID_PAC.trimmed()),
                            shortenedText(zap.Z_SL.IDCASE.trimmed())));
            continue;
        }
        cases.insert(caseKey, zap.N_ZAP);

        // The case the record is already stored as: found by its discharge
        // date, which the summary below writes for every imported case.
        const QString foundLpu = withoutRegion(zap.Z_SL.LPU);
        std::optional<qint64> found;
        bool inAccount = false;
        QVariant from, to;
        try {
            from = registryDate(zap.Z_SL.DATE_Z_1, "DATE_Z_1");
            to = registryDate(zap.Z_SL.DATE_Z_2, "DATE_Z_2");
        } catch (const RegistryValueError& e) {
            // A case whose dates are no dates can neither be found nor stored.
            failed({StepCaseRow, QStringLiteral("RegistryValueError"), e.text()});
            continue;
        }
        const QVariantList findValues{sql::text(foundLpu), sql::text(zap.PACIENT.FAM.trimmed()),
                                      sql::text(first ? first->NHISTORY : QString()), from, to};
        if (!from.isNull() && !to.isNull()) {
            QSqlQuery& q = findCase.run(findValues);
            if (q.next()) {
                found = sql::keyOf(q.value(0));
                inAccount = !q.value(1).isNull();
            }
            q.finish();
        }
        if (inAccount)
            ++out.Info.InAccounts;
        qint64 key = -1;
        if (found && mode == XmlImportMode::AddOnlyNew)
            continue;
        if (found && mode == XmlImportMode::UpdateAndAdd) {
            if (inAccount)
                continue;
            key = *found;
        }

        RecordFailure failure{StepCaseRow, {}, {}};
        bool nowInAccount = false;
        try {
            m_dm.part([&] {
                failure.step = StepCaseRow;
                const bool update = key > 0;
                if (update) {
                    // Another user may have put the case into an account or
                    // changed it since: the overwrite goes only by what is
                    // read once the row is ours.
                    nowInAccount = exchange::takenForOverwrite(takeCase, {foundLpu, int(key)}, [&] {
                        std::optional<bool> inAccount;
                        QSqlQuery& q = findCase.run(findValues);
                        while (!inAccount && q.next())
                            if (sql::keyOf(q.value(0)) == key)
                                inAccount = !q.value(1).isNull();
                        q.finish();
                        return inAccount;
                    });
                    if (nowInAccount)
                        return;
                }
                const qint64 indef = update ? key : stays.nextKey(RegistryStayWriter::Key::Case);
                const CaseKey imported{lpu, int(indef)};
                QVariantList row = caseRow(zap, imported, outOfRegion, fileType, lookups);
                if (update) {
                    row.removeAt(1);
                    row << sql::text(foundLpu) << indef;
                    misfits.exec(updateCase, row, ImportedColumnSources());
                    failure.step = StepDeletions;
                    dropLists.remove({foundLpu, int(indef)});
                    // The old pricing's rows go with the stays they were
                    // derived from.
                    dropDerived.remove(indef);
                    dropMovements.exec({sql::text(foundLpu), indef});
                    dropOutOfRegion.exec({sql::text(foundLpu), indef});
                } else {
                    misfits.exec(insertCase, row, ImportedColumnSources());
                }
                failure.step = StepStays;
                for (qint32 s = 0; s < zap.Z_SL.SL.Walked(); ++s)
                    stays.write(imported, zap.Z_SL.SL.Items[s]);
                failure.step = StepOutOfRegion;
                misfits.exec(insertOutOfRegion, outOfRegionRow(zap, imported, outOfRegion, lookups),
                             ImportedColumnSources());
                failure.step = StepRoutines;
                routines.storeSummary({lpu, int(indef)}, CaseRoutines::MalignancyDate::NewSummary);
                const int code = routines.validateStored({lpu, int(indef)}).code;
                storeValidation.exec({code, sql::text(lpu), indef});
            });
            if (nowInAccount)
                ++out.Info.InAccounts;
            else
                ++(key > 0 ? out.Info.Updated : out.Info.Added);
            continue;
        } catch (const DataError& e) {
            failure.kind = QStringLiteral("DataError");
            failure.text = e.text();
        } catch (const RegistryValueError& e) {
            failure.kind = QStringLiteral("RegistryValueError");
            failure.text = e.text();
        }
        failed(failure);
    }
}

QVariantList RegistryImport::caseRow(const Struct_XML_ZAP& zap, const CaseKey& key, bool outOfRegion,
                                     quint8 fileType, TxmlDM& lookups)
{
    const Struct_XML_PACIENT& p = zap.PACIENT;
    const Struct_XML_Z_SL& z = zap.Z_SL;
    const Struct_XML_SL* first = z.SL.Walked() > 0 ? &z.SL.Items[0] : nullptr;
    const QString nib = first ? first->NHISTORY : QString();

    // The policy kind comes back as the export sends it out (6 as 1, 26 as
    // 2, 7 and 8 as 3), whoever pays; a kind the file does not know stays
    // as written for a locally insured case.
    const int vpolis = registryWhole(p.VPOLIS, "VPOLIS");
    int doctype = PolicyTypeToDocType(vpolis);
    if (doctype < 0 && !outOfRegion)
        doctype = vpolis;
    const auto [seria, number] = storedPolicy(vpolis, p.SPOLIS, p.NPOLIS);
    const QDate discharge = registryDate(z.DATE_Z_2, "DATE_Z_2").toDate();

    // No social code (empty or "0", as the export writes a contingent the
    // recoder lacks) leaves the contingent empty.
    QVariant konting;
    const QString social = z.SOCIAL_C.trimmed();
    if (!social.isEmpty() && social != QLatin1String("0")) {
        const int k = lookups.RecodeIn(2, social);
        if (k != 0)
            konting = k;
    }
    const int effect = registryWhole(outOfRegion ? z.ISHOD : z.RSLT, outOfRegion ? "ISHOD" : "RSLT");
    const int result = registryWhole(outOfRegion ? z.RSLT : z.ISHOD, outOfRegion ? "RSLT" : "ISHOD");
    const QString ksg = first && first->KSG_KPG.Walked() > 0 ? first->KSG_KPG.Items[0].N_KSG : QString();

    QVariantList row;
    row << sql::text(key.lpu) << key.indef << sql::text(nib) << sql::text(p.FAM) << sql::text(p.IM) << sql::text(p.OT)
        << doctype << sql::text(seria) << sql::text(number)
        << (p.SMO_NAM.isEmpty() ? QVariant() : QVariant(lookups.CompanyIdByName(p.SMO_NAM)))
        << registryWhole(p.W, "W") << registryDate(p.DR, "DR") << TextOrNull(z.LPU_PRIK)
        << registryWholeOrNull(z.HOSP_EXTR, "HOSP_EXTR") << registryWholeOrNull(z.REPEAT, "REPEAT") << 0 << konting
        << effect << result << registryWholeOrNull(z.DISEASE_H, "DISEASE_H")
        << registryWholeOrNull(z.DIRECT, "DIRECT")
        << (p.DOCTYPE.isEmpty() ? QVariant()
                                : QVariant(PassportTypeOfDocType(registryWhole(p.DOCTYPE, "DOCTYPE"), discharge)))
        << sql::text(p.DOCSER) << sql::text(p.DOCNUM) << IntTextOrNull(z.OTKAZ)
        << (z.PR_M.isEmpty() ? 0 : registryWhole(z.PR_M, "PR_M")) << registryDate(z.DATE_TR, "DATE_TR")
        << registryWholeOrNull(z.VID_TR, "VID_TR") << registryWholeOrNull(p.VNOV_D, "VNOV_D")
        << registryWholeOrNull(p.SOCIUM, "SOCIUM") << registryWhole(z.FOR_POM, "FOR_POM") << sql::text(ksg)
        << registryDate(z.NPR_DATE, "NPR_DATE") << registryWholeOrNull(z.OS_SLUCH, "OS_SLUCH") << newbornNumber(p.NOVOR)
        << TextOrNull(withoutRegion(z.NPR_MO)) << 1 << 2 << (outOfRegion ? 3 : 1)
        << (fileType == XmlFileTypeC ? 1 : 0) << registryDate(first ? first->TAL_D : QString(), "TAL_D")
        << registryDate(first ? first->TAL_P : QString(), "TAL_P") << sql::text(first ? first->TAL_NUM : QString())
        << registryWholeOrNull(z.RSLT, "RSLT") << registryWholeOrNull(z.ISHOD, "ISHOD");
    return row;
}

QVariantList RegistryImport::outOfRegionRow(const Struct_XML_ZAP& zap, const CaseKey& key, bool outOfRegion,
                                            TxmlDM& lookups)
{
    const Struct_XML_PACIENT& p = zap.PACIENT;
    QVariantList row;
    row << sql::text(key.lpu) << key.indef << sql::text(p.FAM_P + QLatin1Char(' ') + p.IM_P + QLatin1Char(' ') + p.OT_P)
        << IntTextOrNull(p.STAT_P) << registryWholeOrNull(p.W_P, "W_P") << registryDate(p.DR_P, "DR_P") << sql::text(p.MR)
        << sql::text(p.SNILS) << sql::text(p.OKATOG) << sql::text(p.OKATOP)
        << VidpomToLocal(registryWhole(zap.Z_SL.VIDPOM, "VIDPOM")) << registryWhole(p.VPOLIS, "VPOLIS");
    if (outOfRegion)
        row << sql::text(p.SMO_OGRN) << sql::text(p.SMO_NAM) << lookups.SmoInoCodeByName(p.SMO_NAM);
    else
        row << QVariant() << QVariant() << QVariant();
    return row;
}

// ---------------------------------------------------------------- entry point

XmlImportOutcome importXmlPair(TDM& dm, const QString& personsFile, const QString& dataFile, XmlImportMode mode,
                               UserDialogs& dialogs, const XmlImportProgress& progress, XmlLogMemo* log)
{
    RegistryImport run(dm, dialogs, requiredRegionCode(settingsIni()));
    return run.importPair(personsFile, dataFile, mode, progress, log);
}

XmlPairImportAction xmlPairImportAction(TDM& dm, UserDialogs& dialogs)
{
    return [&dm, &dialogs](const QString& personsFile, const QString& dataFile, int mode,
                           const XmlImportProgress& progress, XmlLogMemo* log) {
        const XmlImportOutcome r =
            importXmlPair(dm, personsFile, dataFile, static_cast<XmlImportMode>(mode), dialogs, progress, log);
        XmlPairImportResult out;
        out.Info = r.Info;
        out.dataFileName = r.dataFileName;
        out.infoText = r.infoText();
        out.picture = r.picture();
        return out;
    };
}

bool isBareFileName(const QString& name)
{
    if (name == QLatin1String(".") || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name)
        if (c == u'/' || c == u'\\' || c == u':')
            return false;
    return true;
}

} // namespace taven
