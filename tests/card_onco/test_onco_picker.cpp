// The oncology picker's lists: categories by diagnosis prefix on their fixed
// day, drugs by their validity day and scheme, the scheme tables by today's
// year, and the searches.

#include "../card_routines/CaseFixture.h"

#include "card/OncoPicker.h"

using namespace taven;
using namespace taven::test;
using onco::PickerMode;

namespace {

// Converts an ASCII literal to QString; because the conversion is Latin-1, the Cyrillic drug names
// below go through QString::fromUtf8 instead.
QString l(const char* s) { return QString::fromLatin1(s); }
// An invalid date, such as the {} in the tables below, becomes a null QVariant typed as QDate, so
// the bound column is stored as SQL null rather than as an invalid date.
QVariant day(const QDate& date) { return date.isValid() ? QVariant(date) : QVariant(QMetaType(QMetaType::QDate)); }

// Reuses the case-routines fixture for its data module dm, exec and the d(day, month, year)
// helper, and adds picker shortcuts.
class OncoPickerDb : public CaseRoutinesDb {
protected:
    // Builds a picker over dm, opens it and returns the codes of its rows in the order the picker
    // gives them; the context is moved into the picker.
    QStringList codes(PickerMode mode, onco::PickerContext context = {})
    {
        onco::OncoPicker picker(*dm, mode, std::move(context));
        picker.open();
        return codesOf(picker);
    }
    // Reads whatever rows the picker holds now, so after search or chooseYear it reflects the
    // latest filtered list rather than the list from open.
    static QStringList codesOf(const onco::OncoPicker& picker)
    {
        QStringList out;
        for (const onco::PickRow& r : picker.rows())
            out << r.code;
        return out;
    }
    // Builds the context as {diagnosis, scheme, today}; a caller that passes {} for today gets an
    // invalid date, which the drug test uses to show the result does not follow today.
    static onco::PickerContext on(const char* mkb, QDate today = QDate::currentDate(), const char* scheme = "")
    {
        return {l(mkb), l(scheme), today};
    }
};

// Stage rows match when their prefix starts the diagnosis and they are valid on 01.07.2021, both
// ends inclusive. For C50.9: 1 (C50), 2 (C5, begins that day) and 3 (C50.9, ends that day) fit; 4
// begins a day late, 5 ended a day early, 6 is C61, and 7 is skipped because non-empty prefixes
// fit.
TEST_F(OncoPickerDb, CategoriesOfTheDiagnosisValidOnTheFirstOfJuly2021)
{
    // prefixes C50, C5, C50.9 and another; validity on either side of 01.07.2021
    const struct {
        int id;
        const char* prefix;
        QDate begin, end;
    } stages[] = {
        {1, "C50", {}, {}},
        {2, "C5", d(1, 7, 2021), {}},           // begins on the day
        {3, "C50.9", {}, d(1, 7, 2021)},        // ends on the day
        {4, "C50", d(2, 7, 2021), {}},          // begins the day after
        {5, "C50", {}, d(30, 6, 2021)},         // ended the day before
        {6, "C61", {}, {}},
        {7, "", {}, {}},                         // empty prefix
    };
    // KOD_ST gets S<id> only to be distinct; the expected codes are the ID_ST values.
    for (const auto& s : stages)
        exec("insert into SPR_N002 (ID_ST, DS_ST, KOD_ST, DATE_BEGIN, DATE_END) values (?, ?, ?, ?, ?)",
             {s.id, l(s.prefix), QStringLiteral("S%1").arg(s.id), day(s.begin), day(s.end)});
    EXPECT_EQ(codes(PickerMode::Stage, on("C50.9")), (QStringList{l("1"), l("2"), l("3")}));
    // no non-empty prefix fits: the rows with an empty prefix
    EXPECT_EQ(codes(PickerMode::Stage, on("D10.1")), QStringList{l("7")});

    // The C50 prefix covers C50.1, and the single row's caption is its KOD_M text.
    exec("insert into SPR_N005 (ID_M, DS_M, KOD_M) values (31, 'C50', 'M1')");
    onco::OncoPicker m(*dm, PickerMode::Metastasis, on("C50.1"));
    m.open();
    ASSERT_EQ(m.rows().size(), 1u);
    EXPECT_EQ(m.rows()[0].caption, l("M1"));
    // The category title and the caption are concatenated with no separator added, so the title
    // itself must end in " - ".
    EXPECT_EQ(onco::categoryTitle(PickerMode::Metastasis) + m.rows()[0].caption, l("Metastasis - M1"));
    // no search in the category modes
    m.search(l("x"));
    // The "x" search is ignored in this mode, so row 31 is still listed.
    EXPECT_EQ(codesOf(m), QStringList{l("31")});
}

// Drug rows are filtered by a validity day, and for the infection diagnoses by the V033 group of
// the scheme.
TEST_F(OncoPickerDb, DrugsByValidityDayAndScheme)
{
    const struct {
        const char* regnum;
        const char* mnn;
        QDate begin, end;
    } drugs[] = {
        {"101", "Алфа", {}, {}},
        {"102", "Бета", d(31, 1, 2022), {}},        // from the day
        {"103", "Гамма", {}, d(30, 1, 2022)},       // ended the day before
        {"104", "Дельта", d(1, 2, 2022), d(31, 1, 2023)},
        {"105", "Эпсилон", d(1, 2, 2023), {}},
    };
    // MNN goes through fromUtf8 because it holds Cyrillic text.
    for (const auto& x : drugs)
        exec("insert into SPR_V011 (REGNUM, MNN, DATE_BEGIN, DATE_END) values (?, ?, ?, ?)",
             {l(x.regnum), QString::fromUtf8(x.mnn), day(x.begin), day(x.end)});
    // V033 codes are zero-padded to six digits; 000102 and 000104 link regnums 102 and 104 to
    // group gr1.
    exec("insert into V033 (SCHEDRUGGRCD, DRUGCODE) values ('gr1', '000102')");
    exec("insert into V033 (SCHEDRUGGRCD, DRUGCODE) values ('gr1', '000104')");

    // For C50.1 the scheme is ignored; on 31.01.2022, 101 is open-ended and 102 begins that day,
    // while 103 ended on 30.01 and 104 and 105 have not begun.
    EXPECT_EQ(codes(PickerMode::Drug, on("C50.1", {}, "gr1")), (QStringList{l("101"), l("102")}));
    // the infection scheme limits the list to its drugs valid on 31.01.2022
    EXPECT_EQ(codes(PickerMode::Drug, on("U07.1", {}, "gr1")), QStringList{l("102")});
    // a scheme without drugs: all of them
    EXPECT_EQ(codes(PickerMode::Drug, on("U07.2", {}, "none")), (QStringList{l("101"), l("102")}));

    // No scheme and today's date: the year choice is offered, and the list starts without all
    // drugs.
    onco::OncoPicker picker(*dm, PickerMode::Drug, on("C50.1"));
    picker.open();
    EXPECT_TRUE(picker.yearsShown());
    EXPECT_FALSE(picker.allDrugsShown());
    const struct {
        int year;
        QStringList regnums;
    } years[] = {{2021, {l("101"), l("103")}},
                 {2022, {l("101"), l("102")}},
                 {2023, {l("101"), l("102"), l("104")}},
                 {2024, {l("101"), l("102"), l("105")}}};
    // Each year list agrees with validity on 31 January of that year. In 2022, 102 begins that day
    // and 103 ended the day before. In 2023, 104 ends that day and 105 begins on 01.02. The empty
    // search after chooseYear refreshes the rows.
    for (const auto& y : years) {
        picker.chooseYear(y.year, {});
        picker.search(QString());
        EXPECT_EQ(codesOf(picker), y.regnums) << y.year;
    }
    // Choosing a year switches the picker to all drugs.
    EXPECT_TRUE(picker.allDrugs());
    // the search matches a part of the name, letter case ignored
    picker.search(QStringLiteral("ета"));
    EXPECT_EQ(codesOf(picker), (QStringList{l("102")}));
}

// Scheme mode reads the newest SPR_SH table whose year is not after today's year. 2019 falls back
// to the 2018 table, 2020 up to 2023 each use their own table, and 2026 stays on the 2024 table.
TEST_F(OncoPickerDb, SchemeTablesFollowTodaysYear)
{
    const struct {
        const char* table;
        const char* code;
    } tables[] = {{"SPR_SH_032018", "sh2018"}, {"SPR_SH_012020", "sh2020"}, {"SPR_SH_012021", "sh2021"},
                  {"SPR_SH_202201", "sh2022"}, {"SPR_SH_202301", "sh2023"}, {"SPR_SH_202401", "sh2024"}};
    // Each table gets one distinct code, so the returned code names the table that was read.
    for (const auto& t : tables)
        exec(QStringLiteral("insert into %1 (COD) values (?)").arg(l(t.table)), {l(t.code)});
    const struct {
        QDate today;
        const char* code;
    } days[] = {{d(31, 12, 2019), "sh2018"}, {d(1, 1, 2020), "sh2020"}, {d(31, 12, 2020), "sh2020"},
                {d(1, 1, 2021), "sh2021"},   {d(1, 1, 2022), "sh2022"}, {d(31, 12, 2023), "sh2023"},
                {d(1, 1, 2024), "sh2024"},   {d(5, 5, 2026), "sh2024"}};
    for (const auto& day : days)
        EXPECT_EQ(codes(PickerMode::Scheme, on("C50.1", day.today)), QStringList{l(day.code)})
            << day.today.toString().toStdString();

    // a year choice searches its own table whatever the day
    onco::OncoPicker picker(*dm, PickerMode::Scheme, on("C50.1", d(1, 1, 2020)));
    // Today is in 2020, but the year choices below read other tables.
    picker.open();
    // SH20 matches sh2022 in the 2022 table with letter case ignored, although today's table is
    // the 2020 one.
    picker.chooseYear(2022, l("SH20"));
    EXPECT_EQ(codesOf(picker), QStringList{l("sh2022")});
    // The 2024 table holds only sh2024, so the text 2023 matches nothing; sh2023 in the 2023 table
    // is not searched.
    picker.chooseYear(2024, l("2023"));
    EXPECT_TRUE(picker.rows().empty());
}

// Infection schemes appear only from 01.01.2022; the day before gives an empty list.
TEST_F(OncoPickerDb, InfectionSchemesFromTheFirstOf2022AndServices)
{
    exec("insert into V032 (SCHEDRUGGRCD, NAME) values ('gr2', 'b')");
    // gr1 is inserted after gr2 yet is listed first.
    exec("insert into V032 (SCHEDRUGGRCD, NAME) values ('gr1', 'a')");
    EXPECT_TRUE(codes(PickerMode::InfectionScheme, on("U07.1", d(31, 12, 2021))).isEmpty());
    EXPECT_EQ(codes(PickerMode::InfectionScheme, on("U07.1", d(1, 1, 2022))), (QStringList{l("gr1"), l("gr2")}));

    // The stored code has spaces around it; the picker lists it trimmed.
    exec("insert into ZNO_OPER (ID_OPER) values (' A06.09.005 ')");
    exec("insert into ZNO_OPER (ID_OPER) values ('B01.027.001')");
    onco::OncoPicker services(*dm, PickerMode::ReferralService, on("C50.1"));
    services.open();
    EXPECT_EQ(services.rows().size(), 2u);
    // Lower-case a06 finds A06.09.005, so the service search ignores letter case.
    services.search(l("a06"));
    EXPECT_EQ(codesOf(services), QStringList{l("A06.09.005")});  // trimmed
}

}  // namespace
