// The selection dialog's routines: pages by mode, the organisation choice,
// the grid search, the bank-details organisation list and the name pages.

#include "LpuSelFixture.h"

#include "card/LpuSel.h"

#include <vector>

using namespace taven;
using namespace taven::test;

namespace {

// Each selection mode maps to a page name, an optional caption, a size and a keyboard layout.
// Modes 1005 and 1105 share one page, 1112 has no caption, and mode 41 has no definition at all.
TEST(LpuSelModes, PageCaptionAndSizeByMode)
{
    struct Row {
        int mode;
        const char* page;
        const char* caption;
        int w, h;
        lpusel::Keyboard kb;
    };
    using K = lpusel::Keyboard;
    const Row rows[] = {
        {2, "search", "Поиск", 323, 166, K::Russian},
        {19, "lpuselect", "Выбор ЛПУ", 259, 133, K::Unchanged},
        {1000, "addrekviz", "Выбор", 273, 115, K::Unchanged},
        {1004, "adddoctor", "Врач", 249, 190, K::Russian},
        {1005, "addname", "Имя", 265, 120, K::Russian},
        {1105, "addname", "Имя", 265, 120, K::Russian},
        {1006, "addname", "Отчество", 265, 120, K::Russian},
        {1100, "addresspage", "Адрес", 342, 213, K::Unchanged},
        {1110, "addresspage2", "Адрес", 451, 286, K::Unchanged},
        {1101, "docpage", "Данные документов", 451, 345, K::English},
        {1111, "docpage2", "Данные документов", 438, 400, K::Unchanged},
        {1112, "ospage", nullptr, 438, 193, K::Unchanged},
        {2100, "operlist", "Список кодов операций", 500, 400, K::English},
        {2101, "operlist", "Список МКБ", 400, 500, K::English},
    };
    for (const Row& r : rows) {
        const lpusel::ModeDef* d = lpusel::modeDef(SelectionMode(r.mode));
        ASSERT_NE(d, nullptr) << r.mode;
        EXPECT_STREQ(d->pageName, r.page) << r.mode;
        if (r.caption)
            EXPECT_EQ(QString::fromUtf8(d->caption), QString::fromUtf8(r.caption)) << r.mode;
        else
            EXPECT_EQ(d->caption, nullptr) << r.mode;
        EXPECT_EQ(d->width, r.w) << r.mode;
        EXPECT_EQ(d->height, r.h) << r.mode;
        EXPECT_EQ(d->keyboard, r.kb) << r.mode;
        // Every mode in the table is expected to be centred except mode 2, the search page.
        EXPECT_EQ(d->centred, r.mode != 2) << r.mode;
    }
    EXPECT_EQ(lpusel::modeDef(SelectionMode(41)), nullptr);
}

// ---- organisation choice ----------------------------------------------------------------

struct FakeWindow : OrganisationWindow {
    // Each call is recorded in order, so the tests can check the sequence; setLpuColumn only
    // stores its arguments and is not recorded.
    bool shown = false;
    std::vector<QString> calls;
    bool siteReports = false, dupCheck = false;
    QString lpuTitle;
    bool lpuVisible = true;
    // Tests set shown to tell the choice whether the main window is already up.
    bool isShown() const override { return shown; }
    void setSiteReportsVisible(bool v) override { siteReports = v; calls.push_back(QStringLiteral("site")); }
    void setDuplicateCheckVisible(bool v) override { dupCheck = v; calls.push_back(QStringLiteral("dup")); }
    void showOrganisation(const QString& code, const QString& shortName, const QString& name) override
    {
        calls.push_back(QStringLiteral("status:") + code + QLatin1Char('|') + shortName + QLatin1Char('|') + name);
    }
    void resetCaseListSort() override { calls.push_back(QStringLiteral("sort")); }
    void setLpuColumn(const QString& title, bool visible) override
    {
        lpuTitle = title;
        lpuVisible = visible;
    }
    void rebuildAccountTree(bool byYear) override { calls.push_back(byYear ? "tree:year" : "tree:plain"); }
    void selectRootZero() override { calls.push_back(QStringLiteral("root0")); }
};

using OrganisationChoice = LpuSelDb;

TEST_F(OrganisationChoice, AGoodCodeWritesStartLpuAndReopensTheWorkingOrganisation)
{
    FakeWindow window;
    window.shown = true;
    state().PacientListSql = QStringLiteral("select something");
    // The start code and showAtStart come from the fixture's settings file (Lpu=001,
    // Lpu_select=0).
    LpuChoice choice(*dm, dialogs, &window);
    EXPECT_EQ(choice.startCode(), QStringLiteral("001"));
    EXPECT_FALSE(choice.showAtStart());

    // The second argument is the check-box state, which is stored as StartLpuSelect when the code
    // is accepted.
    EXPECT_EQ(choice.confirm(QStringLiteral("111"), true), LpuChoice::Result::Close);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(workCode(), QStringLiteral("111"));
    EXPECT_EQ(settingsIni().read(kv::StartLpu), QStringLiteral("111"));
    EXPECT_TRUE(settingsIni().read(kv::StartLpuSelect));
    EXPECT_TRUE(window.siteReports);
    EXPECT_FALSE(window.dupCheck);
    // Accepting a code resets PacientListSql to a single space and limits the patient filter to
    // the chosen code.
    EXPECT_EQ(state().PacientListSql, QStringLiteral(" "));
    EXPECT_EQ(state().PacientFilter, QStringLiteral(" lpu='111' "));
    // Without an IncludeLpu section, the organisation column gets the title LPU and stays hidden.
    EXPECT_EQ(window.lpuTitle, QStringLiteral("LPU"));
    EXPECT_FALSE(window.lpuVisible);
    // The status text is built from "Код " plus the code, then the short name, then the KKAT name
    // of the organisation's level (2 for 111).
    const std::vector<QString> expected{QStringLiteral("site"), QStringLiteral("dup"),
                                        QStringLiteral("status:Код 111|Сайт|Второй уровень"),
                                        QStringLiteral("sort"), QStringLiteral("tree:plain"),
                                        QStringLiteral("root0")};
    EXPECT_EQ(window.calls, expected);
    // The choice opens the profiles dataset and leaves mesall closed.
    EXPECT_TRUE(dm->sets.profiles.isActive());
    EXPECT_FALSE(dm->sets.mesall.isActive());
}

// A settings file marked read-only, as at a start from a folder the user
// may not write: the choice is told once that it cannot be kept, and holds
// for this run, with the site rules read from the file.
TEST_F(OrganisationChoice, AReadOnlySettingsFileIsToldAndTheChoiceHoldsForTheRun)
{
    writeIni("[Start]\r\nLpu=001\r\n[IncludeLpu]\r\nLPU_data=1\r\n[Site]\r\nDupCheckLpu=126\r\n");
    // Read-only access for the owner alone makes the settings file read-only, so the write fails.
    ASSERT_TRUE(QFile::setPermissions(settingsIni().path(), QFileDevice::ReadOwner));
    FakeWindow window;
    LpuChoice choice(*dm, dialogs, &window);
    EXPECT_EQ(choice.confirm(QStringLiteral("126"), false), LpuChoice::Result::Close);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Не удается записать файл настроек ") +
                                           settingsIni().path() + QStringLiteral(": файл только для чтения")});
    EXPECT_EQ(workCode(), QStringLiteral("126"));
    EXPECT_TRUE(window.dupCheck);
    EXPECT_TRUE(state().ShowSubLpu);
    // The start code in the file is still 001, because the write did not happen.
    EXPECT_EQ(settingsIni().read(kv::StartLpu), QStringLiteral("001"));
}

TEST_F(OrganisationChoice, SiteItemsFollowTheSiteCodesAndIncludedOrganisationsShowTheColumn)
{
    writeIni("[Start]\r\nLpu=001\r\n[IncludeLpu]\r\nLPU_data=1\r\n[Site]\r\nDupCheckLpu=126\r\n");
    FakeWindow window;
    LpuChoice choice(*dm, dialogs, &window);
    // This settings text has no Lpu_select, which showAtStart reads as true.
    EXPECT_TRUE(choice.showAtStart()) << "a missing Lpu_select shows the box ticked";
    EXPECT_EQ(choice.confirm(QStringLiteral("126"), false), LpuChoice::Result::Close);
    EXPECT_FALSE(window.siteReports);
    EXPECT_TRUE(window.dupCheck);
    EXPECT_TRUE(state().ShowSubLpu);
    EXPECT_EQ(window.lpuTitle, QStringLiteral("ЛПУ"));
    EXPECT_TRUE(window.lpuVisible);
    // Read with a default of true, the value is false, because confirm stored the unticked box.
    EXPECT_FALSE(settingsIni().read(kv::StartLpuSelect, true));
    // not shown yet: no tree rebuild, but the root-0 handling runs
    EXPECT_EQ(std::count(window.calls.begin(), window.calls.end(), QStringLiteral("tree:plain")), 0);
    // The window was never shown, so there is no plain tree rebuild, but the calls still end with
    // root0.
    EXPECT_EQ(window.calls.back(), QStringLiteral("root0"));
}

TEST_F(OrganisationChoice, ARefusedCodeKeepsTheCurrentOrganisationAndTheDialogOpen)
{
    struct Row {
        const char* code;
        const char* message;
    };
    // The refused codes: one absent from LPU_ALL, one with a null level, one with level 0, and one
    // whose letters fail integer conversion, whose conversion error is shown as it stands.
    const Row rows[] = {
        {"999", "Неверный код ЛПУ"},
        {"002", "Уровень ЛПУ не определён"},
        {"003", "Уровень ЛПУ не определён"},
        {"0A1", "'0A1' is not a valid integer value"},
    };
    for (const Row& r : rows) {
        // The fixture instance is shared across the loop, so recorded messages are cleared for
        // each row.
        dialogs.clear();
        FakeWindow window;
        window.shown = true;
        LpuChoice choice(*dm, dialogs, &window);
        EXPECT_EQ(choice.confirm(QString::fromLatin1(r.code), false), LpuChoice::Result::StayOpen) << r.code;
        ASSERT_EQ(dialogs.shown.size(), 1) << r.code;
        EXPECT_EQ(dialogs.shown[0].text, QString::fromUtf8(r.message)) << r.code;
        EXPECT_EQ(dialogs.shown[0].kind, MessageKind::Error);
        EXPECT_EQ(workCode(), QStringLiteral("001")) << r.code;
        EXPECT_EQ(settingsIni().read(kv::StartLpu), QStringLiteral("001")) << r.code;
        // A refusal touches nothing in the window, and with the window shown, cancelling does not
        // end the program.
        EXPECT_TRUE(window.calls.empty()) << r.code;
        EXPECT_FALSE(choice.cancelEndsProgram());
    }
}

TEST_F(OrganisationChoice, TheUnchangedCodeOnlyStoresTheCheckBoxOnceTheWindowIsShown)
{
    FakeWindow window;
    window.shown = true;
    LpuChoice choice(*dm, dialogs, &window);
    // LPUWork is moved to 126 as a marker: if it still reads 126 afterwards, confirm did not
    // reopen it.
    openWork("126");  // would change if the dialog reopened LPUWork
    EXPECT_EQ(choice.confirm(QStringLiteral("001"), true), LpuChoice::Result::Close);
    EXPECT_TRUE(window.calls.empty());
    EXPECT_EQ(workCode(), QStringLiteral("126"));
    EXPECT_TRUE(settingsIni().read(kv::StartLpuSelect));

    // at start the same code is opened all the same
    FakeWindow atStart;
    // With the window not yet shown, cancelling ends the program, and even the unchanged code 001
    // reopens LPUWork and drives the window.
    LpuChoice first(*dm, dialogs, &atStart);
    EXPECT_TRUE(first.cancelEndsProgram());
    EXPECT_EQ(first.confirm(QStringLiteral("001"), true), LpuChoice::Result::Close);
    EXPECT_EQ(workCode(), QStringLiteral("001"));
    EXPECT_FALSE(atStart.calls.empty());
}

// ---- search -----------------------------------------------------------------------------

struct FakeGrid : SearchGrid {
    // Rows are field-to-value maps, so value() gives an invalid QVariant for a field a row lacks,
    // such as FIRST_NAME.
    QList<Column> cols;
    std::vector<QVariantMap> rows;
    int current = 0;
    int currentCol = -1;
    QString selected;
    int detachCount = 0;
    QList<Column> columns() const override { return cols; }
    int currentColumn() const override { return currentCol; }
    int rowCount() const override { return int(rows.size()); }
    QVariant value(int row, const QString& field) const override { return rows[size_t(row)].value(field); }
    int currentRow() const override { return current; }
    void setCurrentRow(int row) override { current = row; }
    void selectColumn(const QString& field) override { selected = field; }
    // Only detaching calls are counted; setDetached(false) leaves the count alone.
    void setDetached(bool d) override { detachCount += d ? 1 : 0; }
};

FakeGrid caseGrid()
{
    FakeGrid g;
    // The false flag marks OTD_NAME as a calculated column, which the search leaves out.
    g.cols = {{QStringLiteral("Фамилия"), QStringLiteral("SUR_NAME")},
              {QStringLiteral("Имя"), QStringLiteral("FIRST_NAME")},
              {QStringLiteral("Отделение"), QStringLiteral("OTD_NAME"), false},
              {QStringLiteral("№ ист. болезни"), QStringLiteral("NIB")},
              {QStringLiteral("Год"), QStringLiteral("YEAR")},
              {QStringLiteral("Дата"), QStringLiteral("BDATE")}};
    const struct {
        const char* sur;
        const char* nib;
        int year;
        QDate bdate;
    } data[] = {{"ПЕТРОВ", "12", 2019, QDate(1980, 1, 2)},
                {"ФЁДОРОВ", "120", 2020, QDate(1981, 1, 2)},
                {"ПЕТРОВА", "7", 2021, QDate(1982, 1, 2)},
                {"ЕЛИН", "121", 2020, QDate(1983, 1, 2)}};
    for (const auto& r : data)
        g.rows.push_back({{QStringLiteral("SUR_NAME"), QString::fromUtf8(r.sur)},
                          {QStringLiteral("NIB"), QString::fromUtf8(r.nib)},
                          {QStringLiteral("YEAR"), r.year},
                          {QStringLiteral("BDATE"), r.bdate}});
    // Grid column 3 is NIB; once the calculated column is dropped, NIB is search column 2.
    g.currentCol = 3;
    return g;
}

TEST(GridSearchTest, ColumnsLeaveOutCalculatedOnesAndStartOnTheGridsColumn)
{
    ScriptedUserDialogs dialogs;
    FakeGrid g = caseGrid();
    GridSearch s(g, dialogs);
    // Six grid columns minus the calculated one leave five, so the grid's column 3 becomes search
    // column 2, and a current calculated column gives -1.
    ASSERT_EQ(s.columns().size(), 5);
    EXPECT_EQ(s.columns()[2].field, QStringLiteral("NIB"));
    EXPECT_EQ(s.initialColumn(), 2);
    g.currentCol = 2;  // the calculated column
    EXPECT_EQ(GridSearch(g, dialogs).initialColumn(), -1);
}

TEST(GridSearchTest, FindByBeginningIgnoringCaseWithTheSecondTryForYo)
{
    struct Row {
        int column;
        const char* text;
        GridSearch::Result result;
        int row;
        const char* message;
    };
    using R = GridSearch::Result;
    // Search columns: 0 SUR_NAME, 1 FIRST_NAME, 2 NIB, 3 YEAR, 4 BDATE. Text matches by its
    // beginning, ignoring case, and the first matching row wins: "12" finds "12" in row 0 before
    // "120". The year must convert to an integer, so "20X" is an error, and the date must be a
    // full, equal date.
    const Row rows[] = {
        {0, "петров", R::Found, 0, nullptr},
        {0, "ФЕДОР", R::Found, 1, nullptr},      // Ё stored, Е typed
        {0, "ЕЛ", R::Found, 3, nullptr},         // found on the first try: no replacement
        {2, "12", R::Found, 0, nullptr},
        {2, "8", R::NotFound, -1, "Не найдено : № ист. болезни = 8"},
        {2, "СЕМЕН", R::NotFound, -1, "Не найдено : № ист. болезни = СЕМЕН"},  // no Ё try outside names
        {3, "2020", R::Found, 1, nullptr},
        {3, "20X", R::Error, -1, "Ошибка. Возможно в параметре поиска задан не тот тип данных "},
        {4, "03.01.1982", R::NotFound, -1, "Не найдено : Дата = 03.01.1982"},
        {4, "02.01.1982", R::Found, 2, nullptr},
        {4, "1982", R::Error, -1, "Ошибка. Возможно в параметре поиска задан не тот тип данных "},
    };
    for (const Row& r : rows) {
        ScriptedUserDialogs dialogs;
        FakeGrid g = caseGrid();
        // The current row is set to 3 before each search, so a failed search can be seen to leave
        // it there; a successful one can still land above it, such as row 0.
        g.current = 3;
        GridSearch s(g, dialogs);
        EXPECT_EQ(s.find(r.column, QString::fromUtf8(r.text)), r.result) << r.text;
        if (r.row >= 0) {
            EXPECT_EQ(g.current, r.row) << r.text;
            EXPECT_EQ(s.bookmark(), r.row) << r.text;
            // A successful search also selects the searched column in the grid.
            EXPECT_EQ(g.selected, s.columns()[r.column].field);
            EXPECT_TRUE(dialogs.shown.isEmpty()) << r.text;
        } else {
            EXPECT_EQ(g.current, 3) << r.text;
            ASSERT_EQ(dialogs.shown.size(), 1) << r.text;
            EXPECT_EQ(dialogs.shown[0].text, QString::fromUtf8(r.message));
        }
    }
}

// "12" begins NIB values "12", "120" and "121" in rows 0, 1 and 3, and findNext skips row 2 ("7").
// Moving the grid to row 0 does not restart the search: it continues from the bookmark at row 3,
// finds nothing more and goes back there.
TEST(GridSearchTest, ContinuedSearchStepsToTheNextMatchAndReturnsAtTheEnd)
{
    ScriptedUserDialogs dialogs;
    FakeGrid g = caseGrid();
    GridSearch s(g, dialogs);
    ASSERT_EQ(s.find(2, QStringLiteral("12")), GridSearch::Result::Found);
    EXPECT_EQ(g.current, 0);
    EXPECT_EQ(s.findNext(), GridSearch::Result::Found);
    EXPECT_EQ(g.current, 1);
    EXPECT_EQ(s.findNext(), GridSearch::Result::Found);
    EXPECT_EQ(g.current, 3);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    g.current = 0;
    EXPECT_EQ(s.findNext(), GridSearch::Result::NoMore);
    EXPECT_EQ(g.current, 3) << "back to the last match";
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("Больше не найдено: № ист. болезни = 12"));
    EXPECT_EQ(g.detachCount, 3);
}

TEST_F(OrganisationChoice, SearchInTheMesColumnPositionsTheTariffTable)
{
    // The tariff dataset is built from two literal rows selected from RDB$DATABASE, the one-row
    // system table.
    Dataset mes(dm->connection(), QStringLiteral("mesall"));
    mes.setSql(QStringLiteral("select cast('1201001' as varchar(7)) as MES from RDB$DATABASE union all "
                              "select cast('1201002' as varchar(7)) from RDB$DATABASE"));
    mes.open();
    ASSERT_EQ(mes.recordCount(), 2);
    FakeGrid g;
    g.cols = {{QStringLiteral("МЭС"), QStringLiteral("mes")}};
    GridSearch s(g, dialogs, &mes);
    // When a tariff dataset is passed and the column's field is mes, the search moves that dataset
    // to the matching row and reports MesPositioned.
    EXPECT_EQ(s.find(0, QStringLiteral("1201002")), GridSearch::Result::MesPositioned);
    EXPECT_EQ(mes.value(QStringLiteral("MES")).toString(), QStringLiteral("1201002"));
}

// ---- bank details and names -------------------------------------------------------------

TEST_F(OrganisationChoice, BankDetailsChoiceLeavesOutPayersAlreadyThere)
{
    // The choices are the insurers followed by the organisation's own short name; any name already
    // present in RECVIZ for 001 is left out.
    EXPECT_EQ(rekvizChoices(*dm, QStringLiteral("001")),
              (QStringList{QStringLiteral("СОГАЗ"), QStringLiteral("ИНГОССТРАХ"), QStringLiteral("КАПИТАЛ"),
                           QStringLiteral("Больница 1")}));
    exec("insert into RECVIZ (LPU, TIPE, NAME, ID) values ('001', 1, 'ИНГОССТРАХ', 1)");
    exec("insert into RECVIZ (LPU, TIPE, NAME, ID) values ('001', 0, 'Больница 1', 2)");
    EXPECT_EQ(rekvizChoices(*dm, QStringLiteral("001")),
              (QStringList{QStringLiteral("СОГАЗ"), QStringLiteral("КАПИТАЛ")}));
}

TEST_F(OrganisationChoice, NamesAreAddedOnceAndPicked)
{
    struct Row {
        int mode;
        const char* name;
        bool added;
        const char* message;
        const char* table;
    };
    // An existing name is refused with a message; a new one is added. Mode 1105 is handled as a
    // first name, like 1005.
    const Row rows[] = {
        {1005, "ИВАН", false, "Такое имя уже существует", "select count(*) from FIRSTN where FIRSTNAME = ?"},
        {1105, "ПЁТР", true, nullptr, "select count(*) from FIRSTN where FIRSTNAME = ?"},
        {1006, "ИВАНОВИЧ", false, "Такое отчество уже существует", "select count(*) from LASTN where LASTNAME = ?"},
        {1006, "ПЕТРОВНА", true, nullptr, "select count(*) from LASTN where LASTNAME = ?"},
    };
    for (const Row& r : rows) {
        dialogs.clear();
        const NameKind kind = nameKindOfMode(SelectionMode(r.mode));
        prepareName(*dm, kind);
        const QString name = QString::fromUtf8(r.name);
        // Patronymics ending in НА get sex Ж; every other name gets М.
        const QString sex = r.mode == 1006 && name.endsWith(QStringLiteral("НА")) ? QStringLiteral("Ж")
                                                                                  : QStringLiteral("М");
        EXPECT_EQ(confirmName(*dm, dialogs, kind, name, sex), r.added) << r.name;
        // Either way, exactly one row holds the name: a refused duplicate is not inserted again.
        EXPECT_EQ(scalar(r.table, {name}).toInt(), 1) << r.name;
        if (r.added) {
            EXPECT_TRUE(dialogs.shown.isEmpty());
            Dataset& t = kind == NameKind::Patronymic ? dm->sets.lastn : dm->sets.firstn;
            EXPECT_EQ(t.value(kind == NameKind::Patronymic ? "LASTNAME" : "FIRSTNAME").toString(), name);
            EXPECT_EQ(t.value(QStringLiteral("SEX")).toString(), sex);
        } else {
            ASSERT_EQ(dialogs.shown.size(), 1);
            EXPECT_EQ(dialogs.shown[0].text, QString::fromUtf8(r.message));
            // cancelName drops the entry that prepareName started for the refused name.
            cancelName(*dm, kind);
        }
    }
    // the added names were committed: clean them for the other tests
    exec("delete from FIRSTN where FIRSTNAME = 'ПЁТР'");
    exec("delete from LASTN where LASTNAME = 'ПЕТРОВНА'");
    m_db->connection().commitRestart();
}

TEST_F(OrganisationChoice, DoctorPageCommitsAndCancelTakesTheRowBack)
{
    Dataset& doctor = dm->sets.doctor;
    dm->sets.LPUWork.refresh();
    doctor.open();
    doctor.append();
    doctor.setValue(QStringLiteral("LPU"), QStringLiteral("001"));
    doctor.setValue(QStringLiteral("CODE"), QStringLiteral("77"));
    doctor.setValue(QStringLiteral("SNAME"), QStringLiteral("ВРАЧЕВ"));
    // saveDoctor commits, so the row is still there after the rollback.
    saveDoctor(*dm);
    m_db->connection().rollbackRestart();
    EXPECT_EQ(scalar("select SNAME from DOCTORS where LPU = '001' and CODE = '77'").toString(),
              QStringLiteral("ВРАЧЕВ"));

    doctor.append();
    doctor.setValue(QStringLiteral("CODE"), QStringLiteral("78"));
    cancelDoctor(*dm);
    // cancelDoctor leaves edit mode and writes nothing.
    EXPECT_FALSE(doctor.isEditing());
    EXPECT_EQ(scalar("select count(*) from DOCTORS where CODE = '78'").toInt(), 0);

    // a row the database refuses (duplicate key): rolled back, no message
    doctor.append();
    doctor.setValue(QStringLiteral("LPU"), QStringLiteral("001"));
    doctor.setValue(QStringLiteral("CODE"), QStringLiteral("77"));
    // Code 77 for 001 already exists, so the save fails, and no message is shown.
    saveDoctor(*dm);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    // The first doctor was committed, so the rollback in TearDown cannot remove it; it is deleted
    // and committed here.
    exec("delete from DOCTORS where CODE = '77'");
    m_db->connection().commitRestart();
}

}  // namespace
