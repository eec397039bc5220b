// The mode table: what each mode shows, the lists that follow a date, the
// settings that widen a list, and the search of a list.

#include "SpravFixture.h"

#include "platform/SettingsIni.h"

#include <QDir>
#include <QFile>

using namespace taven;
using taven::test::SpravTest;

namespace {

using SpravModes = SpravTest;

// Rekviz and Zakaz modes are opened through their own page classes, so they are skipped here. Each
// other mode must open on an empty database with an active dataset and height 400, and no mode may
// show any message.
TEST_F(SpravModes, EveryModeSetsUpOnANewDatabase)
{
    for (const sprav::ModeDef& m : sprav::modes()) {
        if (m.kind == sprav::ModeKind::Rekviz || m.kind == sprav::ModeKind::Zakaz)
            continue;
        SCOPED_TRACE(int(m.code));
        std::unique_ptr<SpravBook> book;
        // EXPECT_NO_THROW lets the loop go on past a throwing mode; a null book then skips the
        // checks that need a dataset.
        EXPECT_NO_THROW(book = open(int(m.code)));
        if (!book)
            continue;
        ASSERT_NE(book->dataset(), nullptr);
        EXPECT_TRUE(book->dataset()->isActive());
        EXPECT_EQ(book->height(), 400);
        book->finish();
    }
    // If messages were shown, their texts are joined into the failure output.
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(SpravModes, CodeInNoTableShowsTheEmptyListPage)
{
    // A code that no mode table defines falls back to the bare list page. It gets caption
    // "spravfrm", width 937, height 400 and no dataset.
    for (int code : {2100, 12345}) {
        auto book = open(code);
        EXPECT_EQ(book->page(), SpravPage::List);
        EXPECT_EQ(book->caption(), QStringLiteral("spravfrm"));
        EXPECT_EQ(book->width(), 937);
        EXPECT_EQ(book->height(), 400);
        EXPECT_EQ(book->dataset(), nullptr);
        // The caption is three spaces, "Поиск по", the first column title and two spaces. With no
        // columns the title part is empty, which leaves the three spaces at the end seen here.
        EXPECT_EQ(book->searchCaption(0), QStringLiteral("   Поиск по   "));
    }
}

// One expected row: the mode number, caption, form width, title of the first column (shown in the
// search caption) and keyboard layout.
struct ShowCase {
    int mode;
    const char* caption;
    int width;
    const char* firstTitle;
    sprav::Keyboard keyboard;
};

TEST_F(SpravModes, CaptionWidthAndFirstTitleOfAMode)
{
    using K = sprav::Keyboard;
    const ShowCase cases[] = {
        {41, "Справочник ЛПУ", 350, "Код", K::Unchanged},
        {43, "Справочник МЭС", 600, "МЭС", K::Unchanged},
        {44, "Справочник кодов МКБ", 480, "МКБ", K::En},
        {45, "Справочник врачей", 432, "Код", K::Unchanged},
        {413, "Справочник имен", 432, "Имя", K::Unchanged},
        {425, "Иногородние СМО", 450, "Регион", K::Unchanged},
        {434, "Коэффициенты по МО", 700, "Код МО", K::Unchanged},
        {436, "Группы ЛПУ", 500, "ЛПУ", K::Unchanged},
        {439, "Справочник КСГ", 900, "КСГ", K::Unchanged},
        {442, "Справочник Видов высокотехнологичной помощи", 800, "Идентификатор", K::Unchanged},
        {445, "Справочник нормативов высокотехнологичной помощи", 1100, "Метод", K::Unchanged},
        {2122020, "F003", 680, "КОД ЛПУ", K::Ru},
        {11012018, "Дополнительные критерии и схемы лекарственной терапии", 680, "КОД", K::En},
        {171220191, "spravfrm", 937, "№", K::En},
    };
    for (const ShowCase& c : cases) {
        SCOPED_TRACE(c.mode);
        auto book = open(c.mode);
        EXPECT_EQ(book->caption(), QString::fromUtf8(c.caption));
        EXPECT_EQ(book->width(), c.width);
        // The caption is built from the first title: mode 44 gives "   Поиск по МКБ  ".
        EXPECT_EQ(book->searchCaption(0), QStringLiteral("   Поиск по ") + QString::fromUtf8(c.firstTitle) +
                                              QStringLiteral("  "));
        EXPECT_EQ(book->keyboard(), c.keyboard);
    }
    // the titles of a query mode carry their widths; the other columns keep their names
    auto book = open(445);
    const QList<SpravColumn> columns = book->columns();
    ASSERT_EQ(columns.size(), 14);
    EXPECT_EQ(columns[4].title, QStringLiteral("ФОТ %"));
    EXPECT_EQ(columns[4].width, 50);
    EXPECT_EQ(columns[13].title, QStringLiteral("Дата окончания действия"));
    // buttons under the list
    EXPECT_TRUE(open(45)->showEditButton());
    EXPECT_TRUE(open(414)->showButtons());
    EXPECT_FALSE(open(414)->showEditButton());
    EXPECT_FALSE(open(46)->showButtons());
    EXPECT_FALSE(open(43)->focusGrid());
    EXPECT_TRUE(open(42)->editable());
    EXPECT_FALSE(open(44)->editable());
}

// Organisation 001 gets two KOEF rows, one in force on the fixture's today and one from an earlier
// year. With no settings file only the row in force is listed.
TEST_F(SpravModes, CoefficientListsShowTodaysRowsUnlessSettingsSayAll)
{
    exec("insert into KOEF (LPU, ST1, DATE_BG, DATE_END) values ('001', 1.2, '2025-01-01', '2025-12-31')");
    exec("insert into KOEF (LPU, ST1, DATE_BG, DATE_END) values ('001', 1.1, '2019-01-01', '2019-12-31')");
    EXPECT_EQ(open(434)->dataset()->recordCount(), 1) << "no settings: Mes_all true";

    QFile ini(db.folder() + QStringLiteral("/kv.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // Mes_all=0 in [Constants] widens the list to both rows. Deleting the file and reopening the
    // settings shows that a missing key acts like the default.
    ini.write("[Constants]\r\nMes_all=0\r\n");
    ini.close();
    openSettingsIni(db.folder());
    const int all = open(434)->dataset()->recordCount();
    ini.remove();
    openSettingsIni(db.folder());
    const int missingKey = open(434)->dataset()->recordCount();
    // The settings are reset before the results are compared, so a failed expectation cannot leave
    // them open for later tests.
    state().SettingsIni.reset();
    EXPECT_EQ(all, 2);
    EXPECT_EQ(missingKey, 1);
}

struct PeriodCase {
    QDate date;
    const char* shown;      // list on the screen at opening
    QStringList buttons;    // captions of the period buttons offered
    const char* selected;   // caption marked
};

TEST_F(SpravModes, OperationCodesOpenOnTheListInForceOnTheCallersDate)
{
    // Each operation-code table gets one row whose ID is its own table name, so the ID shown tells
    // which table the list was loaded from.
    for (const sprav::OperPeriod& p : sprav::operPeriods())
        exec(QStringLiteral("insert into %1 (ID, NAME) values (?, 'операция')").arg(QString::fromLatin1(p.table)),
             {QString::fromLatin1(p.table)});
    // Each case gives the caller's date, the table loaded at opening, the captions of the period
    // buttons offered and the caption marked. A null date means the fixture's today.
    const PeriodCase cases[] = {
        {QDate(2017, 5, 1), "SPR_NOMK_OPER_032017", {QStringLiteral("2016"), QStringLiteral("2017")}, "2017"},
        {QDate(2018, 2, 10), "SPR_NOMK_OPER_012018", {QStringLiteral("2017"), QStringLiteral("2018")}, "2018"},
        {QDate(2018, 6, 1), "SPR_NOMK_OPER_032018", {QStringLiteral("2018"), QStringLiteral("032018")}, "032018"},
        {QDate(2020, 6, 15), "SPR_NOMK_OPER_012020", {QStringLiteral("2019"), QStringLiteral("2021")}, "2021"},
        {QDate(2022, 3, 1), "SPR_NOMK_OPER_202201", {QStringLiteral("2022"), QStringLiteral("2023")}, "2023"},
        {QDate(2025, 3, 1), "SPR_NOMK_OPER_202301", {QStringLiteral("2023"), QStringLiteral("2024")}, "2024"},
        {QDate(), "SPR_NOMK_OPER_202301", {QStringLiteral("2023"), QStringLiteral("2024")}, "2024"},  // today
    };
    const auto periods = sprav::operPeriods();
    for (const PeriodCase& c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        auto book = open(438, c.date);
        ASSERT_EQ(book->dataset()->recordCount(), 1);
        EXPECT_EQ(book->dataset()->value(QStringLiteral("ID")).toString(), QString::fromLatin1(c.shown));
        QStringList buttons;
        // operButtons returns indices into operPeriods(); they are mapped to captions here for
        // comparison.
        for (int i : book->operButtons())
            buttons << QString::fromLatin1(periods[i].caption);
        EXPECT_EQ(buttons, c.buttons);
        EXPECT_EQ(QString::fromLatin1(periods[book->operSelected()].caption), QString::fromLatin1(c.selected));
        // On opening, the titles are the fixed Номеру and Описание. After selectOperPeriod they
        // become the table's own column names, such as ID.
        EXPECT_EQ(book->columnTitle(0), QStringLiteral("Номеру"));
        EXPECT_EQ(book->columnTitle(1), QStringLiteral("Описание"));
    }
    // a period button loads its own list under the table's column names
    auto book = open(438, QDate(2025, 3, 1));
    // Period index 7 loads SPR_NOMK_OPER_202201 in place of the list opened for the date, and the
    // pick returns that row's ID.
    book->selectOperPeriod(7);
    EXPECT_EQ(book->dataset()->value(QStringLiteral("ID")).toString(), QStringLiteral("SPR_NOMK_OPER_202201"));
    EXPECT_EQ(book->columnTitle(0), QStringLiteral("ID"));
    EXPECT_EQ(pickedCode(*book), QStringLiteral("SPR_NOMK_OPER_202201"));
}

TEST_F(SpravModes, SupplementaryCriteriaOfThePeriod)
{
    // The same trick as above: each table holds one row whose COD is the table's name. Every
    // period table must have six fields, with MHH as the second.
    const struct {
        QDate date;
        const char* table;
        int columns;
    } cases[] = {
        {QDate(2018, 3, 31), "SPR_SH", 6},
        {QDate(2019, 6, 1), "SPR_SH_032018", 6},
        {QDate(2021, 12, 31), "SPR_SH_012021", 6},
        {QDate(2023, 12, 31), "SPR_SH_202301", 6},
        {QDate(2024, 1, 1), "SPR_SH_202401", 6},
    };
    for (const auto& c : cases)
        exec(QStringLiteral("insert into %1 (COD, NAME) values (?, 'схема')").arg(QString::fromLatin1(c.table)),
             {QString::fromLatin1(c.table)});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        auto book = open(11012018, c.date);
        ASSERT_EQ(book->dataset()->recordCount(), 1);
        EXPECT_EQ(book->dataset()->value(QStringLiteral("COD")).toString(), QString::fromLatin1(c.table));
        EXPECT_EQ(book->dataset()->fieldCount(), c.columns);
        // The name is upper-cased before comparison, so the case the driver reports does not
        // matter.
        EXPECT_EQ(book->dataset()->fieldDef(1).name.toUpper(), QStringLiteral("MHH"));
    }
}

// Search moves to the first row whose column text begins with the typed text, ignoring case. "c5"
// stops at C50.1 rather than C51, and column 1 searches the names. A failed search leaves the
// cursor where it was.
TEST_F(SpravModes, SearchMovesToTheFirstRowBeginningWithTheText)
{
    for (const char* mkb : {"A01", "C50.1", "C51", "c52"})
        exec("insert into SUBITEMSMKB (MKB, MKB_NAME) values (?, ?)",
             {QString::fromLatin1(mkb), QStringLiteral("Болезнь %1").arg(QString::fromLatin1(mkb))});
    exec("insert into SPR_V027 (COD, NAME) values (1, 'Острое')");
    exec("insert into SPR_V027 (COD, NAME) values (2, 'Хроническое')");

    auto mkb = open(44);
    EXPECT_TRUE(mkb->search(0, QStringLiteral("c5")));
    EXPECT_EQ(mkb->dataset()->value(QStringLiteral("MKB")).toString(), QStringLiteral("C50.1"));
    EXPECT_TRUE(mkb->search(1, QStringLiteral("болезнь c52")));
    EXPECT_EQ(mkb->dataset()->value(QStringLiteral("MKB")).toString(), QStringLiteral("c52"));
    EXPECT_FALSE(mkb->search(0, QStringLiteral("Z")));
    EXPECT_EQ(mkb->dataset()->value(QStringLiteral("MKB")).toString(), QStringLiteral("c52")) << "nothing moves";

    // In mode 29102018, text that is not a number fails without moving or showing any message,
    // while "2" finds COD 2.
    auto v027 = open(29102018);
    EXPECT_FALSE(v027->search(0, QStringLiteral("x"))) << "text that is no number";
    EXPECT_EQ(v027->dataset()->value(QStringLiteral("COD")).toInt(), 1);
    EXPECT_TRUE(v027->search(0, QStringLiteral("2")));
    EXPECT_EQ(v027->dataset()->value(QStringLiteral("COD")).toInt(), 2);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

}  // namespace
