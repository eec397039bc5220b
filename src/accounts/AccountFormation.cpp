/*
 * Forms an account. CreateAccount checks the input and takes the type's row from a constant table
 * of conditions. It builds two WHERE texts over PACIENT p, one for the period's cases and one for
 * the candidates among them; each text carries a value list whose order matches its ? marks.
 * Inside one dm.work unit it inserts one ACCOUNT row per organisation of the set found in LPU_ALL.
 * It then prices and binds the candidates through RecalcCost, whose engines are wrapped so that a
 * failure can name the case being priced. A Stop thrown in the unit ends it with a warning, a
 * std::runtime_error ends it with an error, and the pricing messages are shown only once the unit
 * has ended.
 */
#include "accounts/AccountFormation.h"

#include "cost/CaseCostDispatcher.h"
#include "data/DM.h"
#include "data/DMStartup.h"
#include "data/DataError.h"
#include "data/LockWait.h"
#include "data/Sql.h"
#include "platform/SettingsIni.h"
#include "platform/UserDialogs.h"

#include <algorithm>

namespace taven {

namespace {

using C = AccountTypeConditions;
using G = PayerGroup;
using R = C::Refusal;
using V = C::Vmp;
using K = C::Ksg;
using Z = C::Zno;

// type, group, refusal, MES_FED, VMP, KSG, not 8000001, ZNO, out_prof not 99, insurer
constexpr AccountTypeConditions TypeConditionRows[] = {
    {5, G::Insured, R::No, false, V::Empty, K::Set, true, Z::Not, false, true},
    {3, G::OutOfRegion, R::No, true, V::Empty, K::Set, true, Z::Not, false, false},
    {4, G::Emergency, R::No, false, V::Empty, K::Any, true, Z::Not, false, true},
    {9, G::Insured, R::No, true, V::V99, K::Any, true, Z::Any, false, true},
    {99, G::OutOfRegion, R::Any, true, V::V99, K::Any, true, Z::Any, false, false},
    {999, G::Insured, R::No, false, V::V99OrMes8000001, K::Any, false, Z::Not, false, true},
    {9999, G::OutOfRegion, R::Any, false, V::V99OrMes8000001, K::Any, false, Z::Not, false, false},
    {105, G::Insured, R::No, false, V::Empty, K::Set, true, Z::Only, false, true},
    {103, G::OutOfRegion, R::No, true, V::Empty, K::Set, true, Z::Only, false, false},
    {1005, G::Insured, R::Yes, true, V::EmptyOrMes6400001, K::SetOrMes6400001, true, Z::Not, false, true},
    {1003, G::OutOfRegion, R::Yes, true, V::Empty, K::Set, true, Z::Not, true, false},
    {1105, G::Insured, R::Yes, true, V::Empty, K::Set, true, Z::Only, false, true},
    {1103, G::OutOfRegion, R::Yes, true, V::Empty, K::Set, true, Z::Only, true, false},
};

// Insured also takes insur_c 2 when konting is 10; OutOfRegion takes 3 and 5, and Emergency takes
// 6.
QString groupCondition(G group)
{
    switch (group) {
    case G::Insured: return QStringLiteral("(p.insur_c = 1 or (p.insur_c = 2 and p.konting = 10))");
    case G::OutOfRegion: return QStringLiteral("p.insur_c in (3, 5)");
    case G::Emergency: return QStringLiteral("p.insur_c = 6");
    }
    return {};
}

// Shared by Vmp::Empty and Vmp::EmptyOrMes6400001, so both treat null and empty text alike.
const QString VmpEmpty = QStringLiteral("(p.vmp is null or p.vmp = '')");

// The type's own conditions; every text is a constant of this file.
QStringList typeConditions(const C& t)
{
    // The group condition always comes first. Each later field adds at most one text, and every
    // Vmp value adds one. The texts are later joined with " and ", so conditions that contain a
    // bare "and" still read as intended.
    QStringList c{groupCondition(t.group)};
    switch (t.refusal) {
    case R::No: c << QStringLiteral("(p.otkaz is null or p.otkaz = 0)"); break;
    // A refusal also needs a discharge on or after the date in the text, so earlier refusals never
    // match a Yes type.
    case R::Yes: c << QStringLiteral("p.otkaz > 0 and p.out_date >= date '2007-10-01'"); break;
    case R::Any: break;
    }
    // In the table, row 3 has mesFed set and gets this test; row 5 has it clear and leaves mes_fed
    // unchecked.
    if (t.mesFed)
        c << QStringLiteral("(p.mes_fed is null or trim(p.mes_fed) = '0')");
    switch (t.vmp) {
    case V::Empty: c << VmpEmpty; break;
    case V::V99: c << QStringLiteral("p.vmp = '99'"); break;
    case V::V99OrMes8000001: c << QStringLiteral("(p.vmp = '99' or p.out_mes = '8000001')"); break;
    // The result reads "(p.out_mes = '6400001' or (p.vmp is null or p.vmp = ''))".
    case V::EmptyOrMes6400001: c << QStringLiteral("(p.out_mes = '6400001' or %1)").arg(VmpEmpty); break;
    }
    switch (t.ksg) {
    case K::Any: break;
    case K::Set: c << QStringLiteral("p.ksg is not null"); break;
    case K::SetOrMes6400001: c << QStringLiteral("(p.out_mes = '6400001' or p.ksg is not null)"); break;
    }
    // "is distinct from" keeps cases whose out_mes is null, which "<>" would drop.
    if (t.not8000001)
        c << QStringLiteral("p.out_mes is distinct from '8000001'");
    switch (t.zno) {
    case Z::Any: break;
    // Not and Only split cases at the same date. Before it, every case counts as Not whatever
    // priz_zno holds. From it on, Only needs priz_zno 1, so no case matches both.
    case Z::Not: c << QStringLiteral("(p.out_date < date '2019-01-01' or p.priz_zno is distinct from 1)"); break;
    case Z::Only: c << QStringLiteral("p.priz_zno = 1 and p.out_date >= date '2019-01-01'"); break;
    }
    if (t.outProfNot99)
        c << QStringLiteral("p.out_prof is distinct from '99'");
    return c;
}

// The values come out in the codes' order, lining up with sql::placeholders(codes.size()) in the
// same query.
QVariantList boundCodes(const QStringList& codes)
{
    QVariantList v;
    for (const QString& code : codes)
        v << sql::text(code);
    return v;
}

// The server refused a second row of a unique index or key.
bool isUniqueKeyViolation(const DataError& e)
{
    // Recognised only by the server's message text, ignoring case; a duplicate reported in other
    // words is not seen as one.
    return e.text().contains(QLatin1String("duplicate value"), Qt::CaseInsensitive)
           || e.text().contains(QLatin1String("UNIQUE KEY constraint"), Qt::CaseInsensitive);
}

bool allDigits(const QString& text)
{
    // Empty text gives false; only the ASCII digits 0–9 pass, so a sign, a space or any other
    // digit fails.
    return !text.isEmpty() && std::ranges::all_of(text, [](QChar ch) { return ch >= u'0' && ch <= u'9'; });
}

// Remembers the case being priced, so that a failure that ends the whole
// formation can name it.
class CaseNamingEngines : public CaseCostEngines {
public:
    // Holds a reference only; the wrapped engines must outlive this object.
    explicit CaseNamingEngines(CaseCostEngines& inner) : m_inner(inner) {}
    CaseCostOutcome price(CaseCostRoute route, const CostCaseHeader& c) override
    {
        // Example: a blank nib with indef 4711 names the case "4711"; otherwise the trimmed nib is
        // used.
        current = c.nib.trimmed().isEmpty() ? QString::number(c.key.indef) : c.nib.trimmed();
        CaseCostOutcome outcome = m_inner.price(route, c);
        // Cleared only on a normal return. When the inner price throws, current keeps the case, so
        // CreateAccount's error message can name it.
        current.clear();
        return outcome;
    }
    QString current;

private:
    CaseCostEngines& m_inner;
};

} // namespace

std::span<const AccountTypeConditions> accountTypeConditions() { return TypeConditionRows; }

const AccountTypeConditions* accountTypeConditions(int typeCode)
{
    // The table's codes are all distinct, so at most one row can match.
    const auto it = std::ranges::find(TypeConditionRows, typeCode, &AccountTypeConditions::code);
    return it == std::end(TypeConditionRows) ? nullptr : &*it;
}

FormationCaseQuery periodCaseQuery(const AccountTypeConditions& type, const QStringList& setCodes, const QDate& from,
                                   const QDate& to, std::optional<int> insurerId)
{
    FormationCaseQuery q;
    // The value order follows the parts: the set codes, then from and to, then the type's
    // conditions, which bind nothing, then the insurer last.
    QStringList parts{QStringLiteral("p.paytype_id = 1"),
                      QStringLiteral("p.lpu in (%1)").arg(sql::placeholders(setCodes.size())),
                      QStringLiteral("p.out_date between ? and ?")};
    q.values << boundCodes(setCodes) << from << to;
    parts += typeConditions(type);
    if (type.insurer) {
        parts << QStringLiteral("p.company = ?");
        // A type that needs an insurer, with none given, binds null; "company = null" matches no
        // row. CreateAccount stops before this happens.
        q.values << (insurerId ? QVariant(*insurerId) : QVariant());
    }
    q.where = parts.join(QStringLiteral(" and "));
    return q;
}

FormationCaseQuery formationCaseQuery(const AccountTypeConditions& type, const QStringList& setCodes,
                                      const QDate& from, const QDate& to, std::optional<int> insurerId)
{
    FormationCaseQuery q = periodCaseQuery(type, setCodes, from, to, insurerId);
    // The prefix binds no values and sits before every ? mark, so q.values still lines up.
    q.where = QStringLiteral("p.account is null and p.ac_date is null and p.direct = 0 and ") + q.where;
    return q;
}

LeftOutCases leftOutCases(const QSqlDatabase& db, const FormationCaseQuery& period)
{
    // One pass counts both reasons. Cases with account or ac_date set count as in an account.
    // Cases with neither set and direct other than 0, null included, count as invalid. A case in
    // an account counts only there.
    QSqlQuery q = sql::run(db,
                           QStringLiteral("select sum(case when p.account is not null or p.ac_date is not null then 1 "
                                          "else 0 end), sum(case when p.account is null and p.ac_date is null and "
                                          "p.direct is distinct from 0 then 1 else 0 end) from pacient p where %1")
                               .arg(period.where),
                           period.values);
    LeftOutCases left;
    // Sums over no rows are null, and toInt turns them into 0.
    if (q.next()) {
        left.inAccount = q.value(0).toInt();
        left.invalid = q.value(1).toInt();
    }
    return left;
}

QString leftOutText(const LeftOutCases& left)
{
    QStringList lines;
    // Reasons with a zero count are omitted; the lines come in the order unpriced, held, invalid,
    // in an account.
    const auto line = [&](int count, const char* why) {
        if (count > 0)
            lines << QStringLiteral("  %1: %2").arg(QString::fromUtf8(why)).arg(count);
    };
    line(left.unpriced, "не рассчитана стоимость");
    line(left.held, "заняты другим пользователем");
    line(left.invalid, "с ошибками проверки");
    line(left.inAccount, "уже включены в счет");
    // The result is empty whenever all four counts are zero, even if an error list exists.
    if (lines.isEmpty())
        return {};
    QString text = QStringLiteral("Записи периода, не вошедшие в счет:\n") + lines.join(QLatin1Char('\n'));
    if (!left.errorList.isEmpty())
        text += QStringLiteral("\nСписок записей без стоимости: ") + left.errorList;
    return text;
}

std::vector<CaseKey> formationCases(const QSqlDatabase& db, const FormationCaseQuery& query)
{
    // Ordered by organisation, then key; RecalcCost receives the cases in this order.
    QSqlQuery q = sql::run(db, QStringLiteral("select p.indef, p.lpu from pacient p where %1 order by p.lpu, p.indef")
                                   .arg(query.where),
                           query.values);
    std::vector<CaseKey> keys;
    while (q.next())
        keys.push_back({sql::textOf(q.value(1)).trimmed(), sql::intOf(q.value(0))});
    return keys;
}

AccountFormationResult CreateAccount(TDM& dm, UserDialogs& dialogs, CaseCostEngines& engines, SettingsFile& settings,
                                     int actionCode, const AccountFormInput& input,
                                     const AccountFormationContext& context)
{
    AccountFormationResult result;
    const QSqlDatabase db = dm.database();
    // The search starts monthp months before periodBegin: with monthp 2 it starts two months
    // earlier. The ACCOUNT rows still store the typed periodBegin.
    const int monthp = settings.read(kv::ConstansMonthp);
    // The insurer of the next formation; a file that cannot take it is told
    // and the formation goes on.
    if (actionCode != 3)
        settingsWritten(dialogs, [&] { settings.write(kv::ConstantsSmoplat, input.insurerName); });

    const QString number = input.number.trimmed();
    // The checks run in turn: number, digits, type, insurer. Each stops with the Stopped outcome
    // and no case bound.
    if (number.isEmpty()) {
        dialogs.message(QString::fromUtf8(NoAccountNumberMessage), MessageKind::Warning);
        return result;
    }
    if (!allDigits(number)) {
        dialogs.message(QString::fromUtf8(AccountNumberDigitsMessage), MessageKind::Warning);
        return result;
    }
    const int accountNumber = number.toInt();
    result.typeCode = formationTypeCode(input.typeEntry);
    // A type entry that yields no code, or a code missing from the table, stops without any
    // message.
    const AccountTypeConditions* type = result.typeCode ? accountTypeConditions(*result.typeCode) : nullptr;
    if (!type)
        return result;
    if (type->insurer && !input.insurerId) {
        dialogs.message(QString::fromUtf8(NoInsurerMessage), MessageKind::Warning);
        return result;
    }
    // An empty set falls back to the working organisation alone.
    const QStringList setCodes = context.setCodes.isEmpty() ? QStringList{context.workingLpu} : context.setCodes;
    const QDate from = input.periodBegin.addMonths(-monthp);
    // The period query serves only to count left-out cases; the candidate query selects the cases
    // that are bound.
    const FormationCaseQuery period = periodCaseQuery(*type, setCodes, from, input.periodEnd, input.insurerId);
    const FormationCaseQuery query = formationCaseQuery(*type, setCodes, from, input.periodEnd, input.insurerId);
    const auto withLeftOut = [](QString text, const LeftOutCases& left) {
        const QString why = leftOutText(left);
        return why.isEmpty() ? text : text + QStringLiteral("\n") + why;
    };
    // Counted before anything is written. With no candidates, the message adds why the period's
    // cases were left out.
    const int candidates =
        sql::scalar(db, QStringLiteral("select count(*) from pacient p where %1").arg(query.where), query.values)
            .toInt();
    if (candidates < 1) {
        dialogs.message(withLeftOut(QString::fromUtf8(NoCasesForAccountMessage), leftOutCases(db, period)),
                        MessageKind::Warning);
        return result;
    }
    // Another account of the same number and date in any organisation of
    // the set would merge with this one: its cases would be taken for ours.
    if (sql::exists(db,
                    QStringLiteral("select 1 from account where account = ? and ac_date = ? and lpu in (%1)")
                        .arg(sql::placeholders(setCodes.size())),
                    QVariantList{accountNumber, input.accountDate} + boundCodes(setCodes))) {
        // An account of this number and date in any organisation of the set stops the run before
        // the unit starts.
        dialogs.message(QString::fromUtf8(AccountExistsMessage), MessageKind::Warning);
        return result;
    }

    // A true up13 flag drops the comm1 column from the insert.
    const bool withComment = !settings.read(kv::upFlag("up13"));
    // The version column is written only when the ACCOUNT table has it.
    const bool withVersion = FieldExists(dm, QStringLiteral("ACCOUNT"), QStringLiteral("VERSION"));
    const QString dateText = input.accountDate.toString(QStringLiteral("dd.MM.yyyy"));
    // Ends the unit without keeping anything, with the message to show.
    struct Stop {
        QString text;
    };
    CaseNamingEngines naming(engines);
    // Declared outside the unit so that both catch handlers can show what was priced before the
    // stop.
    RecalcCostResult priced;
    try {
        dm.work([&] {
            // The number is taken before any case is priced: the account
            // rows hold the key (number, date, organisation), so a second
            // user forming the same number waits for this run and fails.
            QSqlQuery lpus = sql::run(db,
                                      QStringLiteral("select lpu from lpu_all where lpu in (%1) order by lpu")
                                          .arg(sql::placeholders(setCodes.size())),
                                      boundCodes(setCodes));
            // Only codes of the set found in LPU_ALL get a row, in code order; a code missing
            // there gets no ACCOUNT row.
            QStringList holders;
            while (lpus.next())
                holders << sql::textOf(lpus.value(0)).trimmed();
            // send is always 0 and work_status takes the type code; the values below follow this
            // column order.
            QString columns = QStringLiteral("id, account, ac_date, work_status, send, lpu, period_beg, period_end");
            QString marks = QStringLiteral("?, ?, ?, ?, 0, ?, ?, ?");
            if (withComment) {
                columns += QStringLiteral(", comm1");
                marks += QStringLiteral(", ?");
            }
            if (withVersion) {
                columns += QStringLiteral(", version");
                marks += QStringLiteral(", ?");
            }
            sql::Statement insert(db, QStringLiteral("insert into account (%1) values (%2)").arg(columns, marks));
            for (const QString& lpu : holders) {
                // Each row draws its own id from GEN_ID_ACCOUNT.
                QVariantList v{dm.nextGeneratorValue(QStringLiteral("GEN_ID_ACCOUNT")), accountNumber,
                               input.accountDate, type->code, sql::text(lpu), input.periodBegin, input.periodEnd};
                if (withComment)
                    v << sql::text(input.comment);
                if (withVersion)
                    v << sql::text(context.version.left(8));
                try {
                    insert.exec(v);
                } catch (const RowLockedError&) {
                    // A row lock held by another transaction becomes a Stop with the busy message,
                    // naming the number and date.
                    throw Stop{QString::fromUtf8(AccountNumberBusyMessage).arg(number, dateText)};
                } catch (const DataError& e) {
                    // Any other data error is rethrown unchanged and ends the unit with it.
                    if (!isUniqueKeyViolation(e))
                        throw;
                    throw Stop{QString::fromUtf8(AccountExistsMessage)};
                }
            }

            // Read after the account rows are inserted, within the same unit.
            const std::vector<CaseKey> cases = formationCases(db, query);
            RecalcCostRequest request;
            request.account = AccountKey{accountNumber, input.accountDate};
            // A case changed meanwhile goes in only if it still is a candidate.
            request.accountCondition = query.where;
            request.accountConditionValues = query.values;
            request.folder = context.errorListFolder;
            priced = RecalcCost(dm.connection(), naming, dialogs, cases, request);
            // Example: 10 candidates with 3 failed gives 7 bound cases.
            result.boundCases = int(cases.size()) - int(priced.failedNibs.size());
            if (result.boundCases == 0) {
                // An empty account is no account: its rows go with the rest.
                LeftOutCases left = leftOutCases(db, period);
                left.held = int(priced.heldNibs.size());
                // Held cases are among the failed ones: 5 failed, of which 2 are held, gives 3
                // unpriced.
                left.unpriced = int(priced.failedNibs.size()) - left.held;
                left.errorList = priced.errorList;
                throw Stop{withLeftOut(QString::fromUtf8(NoCaseTakenMessage).arg(number, dateText), left)};
            }
        });
    } catch (const Stop& stop) {
        // The pricing messages come only after the unit has ended, before the warning itself.
        showRecalcCostMessages(dialogs, priced);
        dialogs.message(stop.text, MessageKind::Warning);
        result.failedNibs = priced.failedNibs;
        result.heldNibs = priced.heldNibs;
        result.boundCases = 0;
        return result;
    } catch (const std::runtime_error& e) {
        showRecalcCostMessages(dialogs, priced);
        QString text = QString::fromUtf8(AccountFormationFailedMessage);
        // Non-empty only when the failure was thrown while a case was being priced.
        if (!naming.current.isEmpty())
            text += QStringLiteral("\nИстория болезни № %1").arg(naming.current);
        const QString why = QString::fromUtf8(e.what()).trimmed();
        if (!why.isEmpty())
            text += QStringLiteral("\n") + why;
        dialogs.message(text, MessageKind::Error);
        result.outcome = FormationOutcome::Failed;
        result.boundCases = 0;
        return result;
    }
    result.failedNibs = priced.failedNibs;
    result.heldNibs = priced.heldNibs;
    result.outcome = FormationOutcome::Formed;
    // Told once the account is committed: while the box waits for the user
    // no case of the run is held from another user's card or run.
    showRecalcCostMessages(dialogs, priced);
    // A partial failure still leaves the account formed; the warning lists the pricing failures
    // before the closing message.
    if (priced.anyFailed)
        dialogs.message(recalcCostFailedText(priced), MessageKind::Warning);
    dialogs.message(QStringLiteral("Формирование счета №%1 от  %2 завершено").arg(number, dateText));
    return result;
}

} // namespace taven
