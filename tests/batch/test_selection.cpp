// The selection of the statistics browser: the criteria as the dialog
// writes them, and the cases a selection shows over a small database,
// compared with hand-written queries.

#include "batch/Selection.h"
#include "batch/StatBrowser.h"
#include "data/Dataset.h"
#include "support/StatisticsFixture.h"

#include <gtest/gtest.h>

#include <set>

using namespace taven;

namespace {

// Reduces fields to their captions in list order, so the tests compare both the members and the
// order.
QStringList captions(const QList<SelectionField>& fields)
{
    QStringList out;
    for (const SelectionField& f : fields)
        out << f.caption;
    return out;
}

TEST(SelectionFields, CaseAndMovementListsByTheCaptionRule)
{
    const QStringList cases = QStringLiteral(
        "№ истории|Фамилия|Имя|Отчество|Серия пол.|№ полиса|СМО|№ дог-ра|Серия пасп.|№ пасп.|Пол|Дата рожд.|Работ.|"
        "Индекс|Обл/край|Нас. пункт|Улица|Дом|Корп.|Кв.|Ошибка|Направ. ЛПУ|ЛПУ по м. жит.|Доставка|Вид госп.|"
        "Дата вып-ки|Проф. вып-ки|МЭС вып-ки|Исход|Сумма осн.|№ счета|Дата счета|Соц.пол-е|Страх. статус|Результат|"
        "Срок дост.|Оплата|Аноним.|Направлен|Код отказа|Уход за ребенком|Код пункта|Код улицы|Дата травмы|"
        "Вид травмы|Сумма фед|МЭС фед|КСГ|Дата начала лечения|Койко-дни|МКБ").split(QLatin1Char('|'));
    // false gives the case fields and true gives the movement fields.
    EXPECT_EQ(captions(selectionFields(false)), cases);
    const QStringList movements = QStringLiteral("МЭС|Проф.|Начало|Окончание|МКБ|К/д|УКМП|Код врача|Ст 1|Ст 2|Ст 9|"
                                                 "Ст 10|Ст 14|Сумма|Код спец.|ст1|ст2|ст9|ст10|ст14")
                                      .split(QLatin1Char('|'));
    EXPECT_EQ(captions(selectionFields(true)), movements);
    EXPECT_EQ(captions(sortFields()), cases);  // PEOPLE has no caption of the rule
}

TEST(CriterionText, ValuesFollowTheFieldsCaseRule)
{
    const QList<SelectionField> fields = selectionFields(false);
    const QList<SelectionField> movements = selectionFields(true);
    // Dereferences the lookup without a check, so each name used here must be in the list.
    auto field = [&](const char* name, bool movement = false) {
        return *findSelectionField(movement ? movements : fields, QLatin1String(name));
    };
    // A typed surname is upper-cased: иванов becomes ИВАНОВ in the criterion text.
    EXPECT_EQ(criterionText(field("SUR_NAME"), QStringLiteral("="),
                            typedCriterionValue(field("SUR_NAME"), QStringLiteral("иванов"))),
              QStringLiteral("Фамилия = ИВАНОВ"));
    // A KSG code is lower-cased instead, and a NIB is kept as typed.
    EXPECT_EQ(typedCriterionValue(field("KSG"), QStringLiteral("ST01.001")), QStringLiteral("st01.001"));
    EXPECT_EQ(typedCriterionValue(field("NIB"), QStringLiteral("ab/1")), QStringLiteral("ab/1"));
    // A movement profile is padded to two digits (5 becomes 05); a discharge profile of 110 and
    // the sex code 2 are not padded.
    EXPECT_EQ(codedCriterionValue(field("PROF", true), 5), QStringLiteral("05"));
    EXPECT_EQ(codedCriterionValue(field("OUT_PROF"), 110), QStringLiteral("110"));
    EXPECT_EQ(codedCriterionValue(field("SEX"), 2), QStringLiteral("2"));
    EXPECT_EQ(criterionText(field("DR_CODE", true), QStringLiteral("IS NULL"), QString()),
              QStringLiteral("Код врача IS NULL"));
    // A null test writes no value. The text for SEX ends with a space and the text for DR_CODE
    // does not, and the parse test accepts the form with the trailing space.
    EXPECT_EQ(criterionText(field("SEX"), QStringLiteral("IS NULL"), QString()), QStringLiteral("Пол IS NULL "));
}

TEST(CriterionText, ParsedIntoNullTestOrOperatorAndValue)
{
    struct Case {
        const char* text;
        bool valid;
        bool nullTest;
        const char* op;
        const char* value;
    };
    // The operator is taken from a fixed set (=, >=, <>, ...), and the value is the rest after the
    // spaces that follow it: <>   7 gives 7 and = =X gives =X. Quotes and semicolons stay in the
    // value, and => or <<= or no operator at all is refused.
    const Case cases[] = {
        {"Фамилия = ИВАНОВ", true, false, "=", "ИВАНОВ"},
        {"Сумма осн. >= 12.5", true, false, ">=", "12.5"},
        {"Сумма осн. <>   7", true, false, "<>", "7"},
        {"Фамилия = =X", true, false, "=", "=X"},
        {"Фамилия = O'Neil; drop table pacient", true, false, "=", "O'Neil; drop table pacient"},
        {"Пол IS NULL ", true, true, "", ""},
        {"Фамилия => X", false, false, "", ""},
        {"Фамилия <<= X", false, false, "", ""},
        {"Фамилия ИВАНОВ", false, false, "", ""},
    };
    for (const Case& c : cases) {
        const auto p = parseCriterion(QString::fromUtf8(c.text));
        // A wrong verdict on validity stops the test; refused texts skip the checks of their
        // parts.
        ASSERT_EQ(p.has_value(), c.valid) << c.text;
        if (!p)
            continue;
        EXPECT_EQ(p->nullTest, c.nullTest) << c.text;
        EXPECT_EQ(p->op, QString::fromUtf8(c.op)) << c.text;
        EXPECT_EQ(p->value, QString::fromUtf8(c.value)) << c.text;
    }
}

class SelectionOverDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        // Each test starts from the same seeded cases and movements.
        test::seedStatisticsCases(db);
    }

    std::set<int> selected(const SelectionRequest& request)
    {
        Dataset ds(db.connection(), QStringLiteral("statquery"));
        // The selection is built for organisation 001 only, as the hand-written queries are.
        buildSelectionSql(request, QStringLiteral("001")).cases.bindTo(ds);
        ds.open();
        std::set<int> out;
        for (ds.first(); !ds.eof(); ds.next())
            out.insert(ds.value(QStringLiteral("INDEF")).toInt());
        // A std::set hides repeats, so comparing its size with the record count catches a case
        // that a join shows twice.
        EXPECT_EQ(int(out.size()), ds.recordCount()) << "a case shown twice";
        return out;
    }

    std::set<int> expected(const QString& where)
    {
        std::set<int> out;
        // Each where clause is joined to a fixed prefix that limits the hand query to organisation
        // 001.
        for (const QVariantList& row : db.rows(QStringLiteral("select a.indef from pacient a where a.lpu = '001' and ")
                                               + where))
            out.insert(row.value(0).toInt());
        return out;
    }

    test::TempDatabase db;
};

TEST_F(SelectionOverDatabase, EachKindOfCriterionSelectsWhatAHandWrittenQuerySelects)
{
    auto c = [](const char* text, const char* field) { return Criterion{QString::fromUtf8(text), QLatin1String(field)}; };
    struct Case {
        const char* name;
        QList<Criterion> cases;
        QList<Criterion> movements;
        bool shortStays, longStays, operation;
        const char* where;
    };
    // Short stays are movements with kdfact below 0.8 of the MES standard valid on the discharge
    // date, and long stays are those above it. A discharge-profile criterion together with a
    // movement criterion limits the movement to the discharge movement. The injection text stays a
    // literal value and matches nothing (1 = 0).
    const Case table[] = {
        {"text", {c("Фамилия = ИВАНОВ", "SUR_NAME")}, {}, false, false, false, "a.sur_name = 'ИВАНОВ'"},
        {"text <>", {c("Фамилия <> ИВАНОВ", "SUR_NAME")}, {}, false, false, false, "a.sur_name <> 'ИВАНОВ'"},
        {"date range",
         {c("Дата вып-ки >= 01.01.2024", "OUT_DATE"), c("Дата вып-ки <= 30.04.2024", "OUT_DATE")},
         {}, false, false, false, "a.out_date between '2024-01-01' and '2024-04-30'"},
        {"number", {c("Сумма осн. > 150", "SUMMA")}, {}, false, false, false, "a.summa > 150"},
        {"code", {c("Ошибка = 99", "DIRECT")}, {}, false, false, false, "a.direct = 99"},
        {"case null test", {c("№ счета IS NULL", "ACCOUNT")}, {}, false, false, false, "a.account is null"},
        {"movement field", {}, {c("Код врача = D1", "DR_CODE")}, false, false, false,
         "exists (select 1 from pacmov b where b.lpu = a.lpu and b.indef = a.indef and b.dr_code = 'D1')"},
        {"movement null test", {}, {c("Код врача IS NULL", "DR_CODE")}, false, false, false,
         "exists (select 1 from pacmov b where b.lpu = a.lpu and b.indef = a.indef and b.dr_code is null)"},
        {"movement profile", {}, {c("Проф. = 05", "PROF")}, false, false, false,
         "exists (select 1 from pacmov b where b.lpu = a.lpu and b.indef = a.indef and b.prof = '05')"},
        {"short stays", {}, {}, true, false, false,
         "exists (select 1 from pacmov b join mes_all_new c on c.mes = b.mesl where b.lpu = a.lpu and "
         "b.indef = a.indef and b.date_out between c.date_begin and c.date_end and b.kdfact < c.std * 0.8)"},
        {"long stays", {}, {}, false, true, false,
         "exists (select 1 from pacmov b join mes_all_new c on c.mes = b.mesl where b.lpu = a.lpu and "
         "b.indef = a.indef and b.date_out between c.date_begin and c.date_end and b.kdfact > c.std)"},
        {"operation", {}, {}, false, false, true,
         "exists (select 1 from pacmov b where b.lpu = a.lpu and b.indef = a.indef and b.oper > 0)"},
        {"doctor and discharge profile", {c("Проф. вып-ки = 05", "OUT_PROF")}, {c("Код врача = D1", "DR_CODE")},
         false, false, false,
         "a.out_prof = '05' and exists (select 1 from pacmov b where b.lpu = a.lpu and b.indef = a.indef and "
         "b.dr_code = 'D1' and b.date_out = a.out_date and b.prof = a.out_prof)"},
        {"quote", {c("Фамилия = Д'АРТАНЬЯН", "SUR_NAME")}, {}, false, false, false, "a.sur_name = 'Д''АРТАНЬЯН'"},
        {"semicolon", {c("№ истории = 3;24", "NIB")}, {}, false, false, false, "a.nib = '3;24'"},
        {"injection stays a value", {c("Фамилия = X' or '1'='1", "SUR_NAME")}, {}, false, false, false, "1 = 0"},
        {"nothing", {}, {}, false, false, false, "1 = 1"},
    };
    for (const Case& t : table) {
        SelectionRequest r;
        r.caseCriteria = t.cases;
        r.movementCriteria = t.movements;
        r.shortStays = t.shortStays;
        r.longStays = t.longStays;
        r.withOperation = t.operation;
        const std::set<int> want = expected(QString::fromUtf8(t.where));
        EXPECT_EQ(selected(r), want) << t.name;
    }
    // After every query the table still holds its five seeded cases, so no criterion text changed
    // the data.
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from pacient")).toInt(), 5);
}

TEST_F(SelectionOverDatabase, SortFieldOrdersTheCases)
{
    SelectionRequest r;
    r.sortField = QStringLiteral("SUMMA");
    Dataset ds(db.connection());
    buildSelectionSql(r, QStringLiteral("001")).cases.bindTo(ds);
    ds.open();
    QList<int> order;
    for (ds.first(); !ds.eof(); ds.next())
        order << ds.value(QStringLiteral("INDEF")).toInt();
    // The order follows the seeded SUMMA values, not INDEF.
    EXPECT_EQ(order, (QList<int>{4, 1, 2, 3}));
}

TEST_F(SelectionOverDatabase, RefusedCriteriaNeverReachTheStatement)
{
    auto refused = [&](const Criterion& c, bool movement = false) {
        SelectionRequest r;
        (movement ? r.movementCriteria : r.caseCriteria) << c;
        // Every refusal is a SelectionError thrown while the statement is built, so no refused
        // text reaches the database.
        EXPECT_THROW(buildSelectionSql(r, QStringLiteral("001")), SelectionError) << c.text.toStdString();
    };
    refused({QStringLiteral("Фамилия => X"), QStringLiteral("SUR_NAME")});             // no operator of the set
    refused({QStringLiteral("x = 1"), QStringLiteral("sur_name = 'x' or 1=1 --")});   // no listed field
    refused({QStringLiteral("LPU = 002"), QStringLiteral("LPU")});                      // the organisation is not listed
    refused({QStringLiteral("Код врача = D1"), QStringLiteral("DR_CODE")});             // a movement field among cases
    refused({QStringLiteral("Дата вып-ки = 32.01.2024"), QStringLiteral("OUT_DATE")});  // no date
    refused({QStringLiteral("Сумма осн. = много"), QStringLiteral("SUMMA")});           // no number
    refused({QStringLiteral("Проф. = 05"), QStringLiteral("")}, true);                  // field unknown
    SelectionRequest sorted;
    // The sort field must be a listed field too; any other text is refused.
    sorted.sortField = QStringLiteral("summa desc; delete from pacient");
    EXPECT_THROW(buildSelectionSql(sorted, QStringLiteral("001")), SelectionError);
}

TEST_F(SelectionOverDatabase, TotalsOfTheBars)
{
    struct Case {
        const char* name;
        SelectionRequest request;
        const char* money;
        const char* articles;  // St9, St10, St14, kdfact, st1, st2
    };
    SelectionRequest none;
    SelectionRequest doctor;
    doctor.movementCriteria << Criterion{QStringLiteral("Код врача = D1"), QStringLiteral("DR_CODE")};
    SelectionRequest shortStays;
    shortStays.shortStays = true;
    SelectionRequest discharge = doctor;
    discharge.caseCriteria << Criterion{QStringLiteral("Проф. вып-ки = 05"), QStringLiteral("OUT_PROF")};
    const Case cases[] = {
        // every case of 001; the articles over all their movements
        {"nothing", none, "650.00", "7.50 12.25 17.25 46 65.00 32.50"},
        // movements of doctor D1: cases 1, 3 (first movement) and 4
        {"movement criterion", doctor, "270.00", "3.00 4.75 6.75 39 27.00 13.50"},
        // no movement criterion with a stay box: the articles read 0
        {"short stays", shortStays, "300.00", "0.00 0.00 0.00 0 0.00 0.00"},
        // case 1 only (its discharge movement by D1), all its movements
        {"doctor and discharge profile", discharge, "100.00", "1.00 2.00 3.00 9 10.00 5.00"},
    };
    for (const Case& c : cases) {
        // One selection yields separate statements for the money total and for the article totals,
        // and each is read as a single row.
        const SelectionSql s = buildSelectionSql(c.request, QStringLiteral("001"));
        EXPECT_EQ(QString::number(readOneRow(db.connection(), s.money).value(0).toDouble(), 'f', 2),
                  QLatin1String(c.money))
            << c.name;
        const QVariantList a = readOneRow(db.connection(), s.articles);
        QStringList texts;
        // Column 3 (kdfact) is compared as an integer and the others with two decimals, matching
        // the strings in the table above.
        for (int i = 0; i < 6; ++i)
            texts << (i == 3 ? QString::number(a.value(i).toInt()) : QString::number(a.value(i).toDouble(), 'f', 2));
        EXPECT_EQ(texts.join(QLatin1Char(' ')), QLatin1String(c.articles)) << c.name;
    }
}

} // namespace
