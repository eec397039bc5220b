// The high-tech method list of a movement: its four search steps with their
// questions, the reference update from the built-in scripts, the two column
// layouts and the group and model handed back with the method.

#include "SpravFixture.h"

#include <QDir>

using namespace taven;
using taven::test::SpravTest;

namespace {

// These are the three questions the book asks while widening the search. They are compared
// character for character with the shown dialog texts, so they must stay exactly as the book
// writes them.
const QString kQuestionKind = QStringLiteral(
    "Программа \"Тавен\" не смогла найте Метод ВМП.\n\nПроверить данное МКБ на наличие в информационной системе?\n\n");
const QString kQuestionBook = QStringLiteral(
    "Программа \"Тавен\" не смогла найте Метод ВМП.\n\nПроверить наличие справочника в информационной системе?\n\n");
const QString kQuestionUpdate = QStringLiteral(
    "Программа \"Тавен\" не смогла найти справочник.\n\nИли вы ввели неправильно дату. Или необходимо обновить "
    "стравочник. Обновить справочник?\n\n");

class SpravVmp : public SpravTest {
protected:
    // Inserts one method valid from..to, named "Метод <id>", with group '12' and model '34' unless
    // the caller gives others.
    void method(int id, const char* kind, const char* diag, const QDate& from, const QDate& to,
                const char* group = "12", const char* model = "34")
    {
        exec("insert into SPR_METOD_HMP (ID, NAME, DIAG, VID_HMP_ID, HGR, IDMODP, DATE_BEGIN, DATE_END) values"
             " (?, ?, ?, ?, ?, ?, ?, ?)",
             {id, QStringLiteral("Метод %1").arg(id), QString::fromUtf8(diag), QString::fromLatin1(kind),
              QString::fromLatin1(group), QString::fromLatin1(model), from, to});
    }
    // Groups '12'/'13' and models '34'/'35' are the rows that the joined layout looks up through
    // HGR and IDMODP.
    void groupsAndModels()
    {
        exec("insert into SPR_GRUPPY_HMP (N_GR, NAME) values ('12', 'Группа 12')");
        exec("insert into SPR_GRUPPY_HMP (N_GR, NAME) values ('13', 'Группа 13')");
        exec("insert into SPR_V022_HMP (IDMPAC, MPACNAME) values ('34', 'Модель 34')");
        exec("insert into SPR_V022_HMP (IDMPAC, MPACNAME) values ('35', 'Модель 35')");
    }
    // Reads the ID column of every row in list order. A book without a dataset gives an empty
    // list.
    QList<int> ids(SpravBook& book)
    {
        QList<int> list;
        Dataset* ds = book.dataset();
        for (int r = 0; ds && r < ds->recordCount(); ++r)
            list << ds->valueAt(r, ds->fieldIndex(QStringLiteral("ID"))).toInt();
        return list;
    }
    // A validity window that covers the 2021-02-15 movement date used by most tests.
    const QDate y2021{2021, 1, 1};
    const QDate end2021{2021, 12, 31};
};

// One fallback scenario: the methods to store as (id, kind, diagnoses), the answers queued in
// order, the questions expected in order, and the IDs expected in the list.
struct FallbackCase {
    const char* name;
    QList<std::tuple<int, const char*, const char*>> methods;  // id, kind, diagnoses
    QList<DialogButton> answers;
    QStringList questions;
    QList<int> listed;
};

TEST_F(SpravVmp, FallbackStepsAskAndWidenTheSearch)
{
    // The movement has kind '5' and diagnosis 'C50.1'. Method 100 has the kind and 'c50.1' in its
    // lowercase list, so it is listed without a question while 101 is not. When only kind '7' has
    // the diagnosis, the kind question is asked: Yes lists 101, No lists nothing. When no method
    // has the diagnosis, the book question follows, and Yes to both lists 102.
    const FallbackCase cases[] = {
        {"kind and diagnosis found, letter case ignored",
         {{100, "5", "c50.0, c50.1"}, {101, "7", "C50.1"}}, {}, {}, {100}},
        {"another kind with the diagnosis, Yes", {{101, "7", "C50.0, C50.1"}}, {DialogButton::Yes},
         {kQuestionKind}, {101}},
        {"another kind with the diagnosis, No", {{101, "7", "C50.0, C50.1"}}, {DialogButton::No},
         {kQuestionKind}, {}},
        {"no method with the diagnosis, Yes twice", {{102, "7", "I20"}}, {DialogButton::Yes, DialogButton::Yes},
         {kQuestionKind, kQuestionBook}, {102}},
        {"no method with the diagnosis, Yes then No", {{102, "7", "I20"}}, {DialogButton::Yes, DialogButton::No},
         {kQuestionKind, kQuestionBook}, {}},
    };
    groupsAndModels();
    // The movement supplies profile, date, kind and diagnosis, which the book reads when it opens.
    openMovement(QStringLiteral("81"), QDate(2021, 2, 15), QStringLiteral("5"), QStringLiteral("C50.1"));
    for (const FallbackCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one database, so each case starts from an empty method table and a
        // cleared dialog record.
        exec("delete from SPR_METOD_HMP");
        for (const auto& [id, kind, diag] : c.methods)
            method(id, kind, diag, y2021, end2021);
        dialogs.clear();
        // Answers are queued before open() because the questions are asked during set-up.
        for (DialogButton a : c.answers)
            dialogs.answers.enqueue(a);
        auto book = open(444);
        EXPECT_EQ(dialogs.texts(), c.questions);
        for (const auto& shown : dialogs.shown)
            EXPECT_EQ(shown.kind, MessageKind::Information);
        EXPECT_EQ(ids(*book), c.listed);
        // Caption and width stay the same whether or not any method is found.
        EXPECT_EQ(book->caption(), QStringLiteral("Справочник Видов высокотехнологичной помощи"));
        EXPECT_EQ(book->width(), 1100);
    }
}

TEST_F(SpravVmp, EmptyReferenceWithoutScriptsReportsTheMissingResource)
{
    openMovement(QStringLiteral("81"), QDate(2021, 2, 15), QStringLiteral("5"), QStringLiteral("C50.1"));
    // Yes to all three questions leads the book into the reference update, which then needs its
    // scripts.
    for (int i = 0; i < 3; ++i)
        dialogs.answers.enqueue(DialogButton::Yes);
    SpravOptions o = options();
    // The resource loader finds nothing, so the update cannot load its first script.
    o.resource = [](const QString&) { return std::optional<QByteArray>(); };
    SpravBook book(*dm, dialogs, SpravMode::VmpMethodPicker, o);
    try {
        // setUp() throws instead of returning. The book keeps its default caption and has no
        // dataset.
        book.setUp();
        FAIL() << "the update must fail";
    } catch (const DataError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Resource RC_HMP not found"));
    }
    // All three questions come before the failure, with the update question last.
    EXPECT_EQ(dialogs.texts(), (QStringList{kQuestionKind, kQuestionBook, kQuestionUpdate}));
    EXPECT_EQ(book.caption(), QStringLiteral("spravfrm")) << "set-up cut short";
    EXPECT_EQ(book.dataset(), nullptr);
}

TEST_F(SpravVmp, UpdateRunsTheScriptsAndSearchesAgain)
{
    openMovement(QStringLiteral("81"), QDate(2021, 2, 15), QStringLiteral("5"), QStringLiteral("C50.1"));
    for (int i = 0; i < 3; ++i)
        dialogs.answers.enqueue(DialogButton::Yes);
    QStringList asked;
    SpravOptions o = options();
    // Records each script name asked for. RC_METOD, RC_GR and RC_V022 return one row each, and any
    // other name, RC_HMP included, returns the SPR_HMP_NORM row.
    o.resource = [&asked](const QString& name) -> std::optional<QByteArray> {
        asked << name;
        if (name == QLatin1String("RC_METOD"))
            return QByteArray("insert into SPR_METOD_HMP (ID, NAME, DIAG, VID_HMP_ID, HGR, IDMODP, DATE_BEGIN, "
                              "DATE_END) values (555, 'M', 'C50.1', '5', '13', '35', '2021-01-01', '2021-12-31')\n");
        if (name == QLatin1String("RC_GR"))
            return QByteArray("insert into SPR_GRUPPY_HMP (N_GR, NAME) values ('13', 'G13')\n");
        if (name == QLatin1String("RC_V022"))
            return QByteArray("insert into SPR_V022_HMP (IDMPAC, MPACNAME) values ('35', 'V35')\n");
        return QByteArray("insert into SPR_HMP_NORM (ID_METOD_HMP) values (555)\n");
    };
    SpravBook book(*dm, dialogs, SpravMode::VmpMethodPicker, o);
    book.setUp();
    // The scripts are requested in this order, with RC_HMP first and RC_METOD last.
    EXPECT_EQ(asked, (QStringList{QStringLiteral("RC_HMP"), QStringLiteral("RC_GR"), QStringLiteral("RC_V022"),
                                  QStringLiteral("RC_METOD")}));
    // After the update the second search finds method 555 (kind '5', diagnosis C50.1, valid
    // through 2021). Its group '13' is joined to the name G13 that came from RC_GR.
    EXPECT_EQ(ids(book), QList<int>{555});
    EXPECT_EQ(book.dataset()->value(QStringLiteral("GR_NAME")).toString(), QStringLiteral("G13"));
    // A single norm row shows the RC_HMP script ran exactly once.
    EXPECT_EQ(scalar("select count(*) from SPR_HMP_NORM").toInt(), 1);
    // the scripts ran and left the folder
    EXPECT_TRUE(QDir(db.folder() + QStringLiteral("/sql/insert")).entryList({QStringLiteral("*.sql")}).isEmpty());
}

TEST_F(SpravVmp, JoinedLayoutFrom2021WithGroupAndModelHandedBackOnPick)
{
    groupsAndModels();
    // Methods 201 and 202 differ only in group and model, so the pick shows whose values are
    // handed back.
    method(201, "5", "C50.1", y2021, end2021, "12", "34");
    method(202, "5", "C50.1", y2021, end2021, "13", "35");
    openMovement(QStringLiteral("81"), QDate(2021, 2, 15), QStringLiteral("5"), QStringLiteral("C50.1"));
    auto book = open(444);
    // A movement dated in 2021 selects the joined layout, which has group and model columns.
    ASSERT_TRUE(book->vmpJoined());
    const QStringList titles = {QStringLiteral("Идентификатор"), QStringLiteral("Наименование"),
                                QStringLiteral("Диагноз"), QStringLiteral("Вид"), QStringLiteral("Группа"),
                                QStringLiteral("Наименование группы"), QStringLiteral("№ моделей пациента"),
                                QStringLiteral("Наименование моделей пациента"),
                                QStringLiteral("Дата начала действия"), QStringLiteral("Дата окончания действия")};
    const QList<SpravColumn> columns = book->columns();
    // Ten titles in order. Columns 4 and 6 are backed by HGR and IDMODP, and column 7, the model
    // name, is 400 wide.
    ASSERT_EQ(columns.size(), titles.size());
    for (int c = 0; c < titles.size(); ++c)
        EXPECT_EQ(columns[c].title, titles[c]);
    EXPECT_EQ(columns[7].width, 400);
    Dataset& list = *book->dataset();
    EXPECT_EQ(list.fieldDef(columns[4].field).name.toUpper(), QStringLiteral("HGR"));
    EXPECT_EQ(list.fieldDef(columns[6].field).name.toUpper(), QStringLiteral("IDMODP"));

    go(*book, "ID", 201);
    // Moving to 202 after 201 checks that the pick reads the current row, not the first one
    // visited.
    go(*book, "ID", 202);  // the user clicked another row before picking
    const std::optional<SpravPick> pick = book->pick(SpravBook::PickBy::Enter);
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->code, QStringLiteral("202"));
    EXPECT_EQ(pick->vmpGroup, QStringLiteral("13"));
    EXPECT_EQ(pick->vmpModel, QStringLiteral("35"));
    // Column 1 gives the current row's method name as its hint, and other columns give none.
    EXPECT_EQ(book->hintFor(1), QStringLiteral("Метод 202"));
    EXPECT_EQ(book->hintFor(0), QString());
}

TEST_F(SpravVmp, Before2021TheMethodsOfTheKindValidOnTheDischarge)
{
    // The movement is dated 2020-06-15 with kind '5'. Method 301 has the kind and covers the date,
    // 302 has the kind but ended in 2019, and 303 covers the date but is of kind '7', so only 301
    // is listed.
    method(301, "5", "C50.1", QDate(2020, 1, 1), QDate(2020, 12, 31));
    method(302, "5", "C50.1", QDate(2019, 1, 1), QDate(2019, 12, 31));
    method(303, "7", "C50.1", QDate(2020, 1, 1), QDate(2020, 12, 31));
    openMovement(QStringLiteral("81"), QDate(2020, 6, 15), QStringLiteral("5"), QStringLiteral("I20"));
    auto book = open(444);
    EXPECT_FALSE(book->vmpJoined());
    // The diagnosis I20 matches no method, yet 301 is listed and no question is asked; the
    // diagnosis plays no part in this layout.
    EXPECT_EQ(ids(*book), QList<int>{301});
    EXPECT_TRUE(dialogs.shown.isEmpty());
    const QList<SpravColumn> columns = book->columns();
    ASSERT_GE(columns.size(), 6);
    // In the older layout column 4 is the start date, not a group.
    EXPECT_EQ(columns[4].title, QStringLiteral("Дата начала действия"));
    EXPECT_EQ(book->dataset()->fieldDef(columns[4].field).name.toUpper(), QStringLiteral("DATE_BEGIN"));
    // The pick still hands back the method's default group '12' and model '34'.
    const std::optional<SpravPick> pick = book->pick(SpravBook::PickBy::DoubleClick);
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->vmpGroup, QStringLiteral("12"));
    EXPECT_EQ(pick->vmpModel, QStringLiteral("34"));
}

TEST_F(SpravVmp, ViewerListsEveryMethodAndHandsNothingBack)
{
    method(401, "5", "C50.1", QDate(2020, 1, 1), QDate(2020, 12, 31));
    method(402, "7", "I20", y2021, end2021);
    // Without a movement the older layout is used, and every method is listed whatever its kind or
    // dates.
    auto book = open(443);  // no movement: the layout before 2021
    EXPECT_FALSE(book->vmpJoined());
    EXPECT_EQ(ids(*book), (QList<int>{401, 402}));
    // The viewer's pick succeeds but carries an empty code and an empty group.
    const std::optional<SpravPick> pick = book->pick(SpravBook::PickBy::DoubleClick);
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->code, QString());
    EXPECT_EQ(pick->vmpGroup, QString());
}

}  // namespace
