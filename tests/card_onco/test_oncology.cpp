// The oncology data of a movement below its forms: the editor's tick rules,
// what its OK writes into the header and the four lists, referrals and
// treatment rows, and that nothing of it outlives the card's Cancel.

#include "../card_routines/CaseFixture.h"

#include "RowTexts.h"
#include "card/Oncology.h"

#include <QSet>

using namespace taven;
using namespace taven::test;
using onco::HeaderColumn;

namespace {

// Decodes UTF-8, for the Cyrillic dialog and caption texts compared below.
QString u(const char* s) { return QString::fromUtf8(s); }
// Latin-1 conversion for ASCII literals only.
QString l(const char* s) { return QString::fromLatin1(s); }

// Adds a stored movement, the editor and readers of the oncology tables to the case fixture; hold
// keeps the card's transaction open so tests can check what a rollback undoes.
class OncologyDb : public CaseRoutinesDb {
protected:
    // A stored movement with the given oncology id (null: none) and the card's
    // hold on the transaction, as when the editor is opened from the card.
    Dataset& movementWith(const QVariant& onkList, const char* mkb = "C50.1", const char* criterion = "")
    {
        // The case and movement are committed by commitRestart before the card opens, so they
        // survive hold->rollback. Only what the editor writes afterwards is inside the held
        // transaction.
        const int indef = insertCase({});
        insertMovement(indef, movement("12", d(5, 3, 2023), d(20, 3, 2023),
                                       {{l("MKB"), l(mkb)}, {l("SH"), l(criterion)}, {l("ONK_SL_LIST"), onkList}}));
        m_db->connection().commitRestart();
        Dataset& pacmov = openCard(indef).pacmov;
        // Created after openCard, as the card does, and kept in hold until rolled back or reset.
        hold = std::make_unique<CardTransaction>(*dm);
        return pacmov;
    }

    std::unique_ptr<OncologyEditor> editorOn(Dataset& pacmov)
    {
        // The fixture's dialogs stub records texts shown and answers questions from its queue;
        // open is where the editor takes or creates its id.
        auto e = std::make_unique<OncologyEditor>(*dm, pacmov, dialogs);
        e->open();
        return e;
    }

    // Rows of a list of an oncology id as "a|b|c" texts in the stored order.
    static QStringList rows(const char* sql, const QVariant& id) { return rowTexts(m_db->db(), sql, {id}); }
    // The id is bound as text, as the quoted ID_POLY values inserted by the tests suggest. STATUS
    // is the sign number and ID_R_M the result, per the rows expected below.
    static QStringList histology(qint64 id)
    {
        return rows("select ID_R_M, STATUS, DIAG_DATE from DIAG_RSLT_MOV where ID_POLY = ?", QString::number(id));
    }
    static QStringList markerRows(qint64 id)
    {
        // Here ID_IGH is the marker number and STATUS the result, the reverse of the histology
        // columns.
        return rows("select ID_IGH, STATUS, DIAG_DATE from DIAG_CODE_MOV where ID_POLY = ?", QString::number(id));
    }
    static QStringList consilium(qint64 id)
    {
        return rows("select ID_CONS, STATUS, DATA_CONS from CONS_MOV where ID_POLY = ?", QString::number(id));
    }
    // Returns the first column of the first row as int; besides counts it also reads STAD.
    static int count(const char* sql, const QVariantList& values)
    {
        return m_db->scalar(QString::fromLatin1(sql), values).toInt();
    }

    // Ends the held card transaction before the base fixture tears down the database.
    void TearDown() override
    {
        hold.reset();
        CaseRoutinesDb::TearDown();
    }

    std::unique_ptr<CardTransaction> hold;
};

TEST_F(OncologyDb, OpeningWithoutAnIdGivesANewOneAndAnIdOfZeroToo)
{
    // A null id and an id of 0 are both treated as missing.
    for (const QVariant& stored : {QVariant(QMetaType(QMetaType::Int)), QVariant(0)}) {
        Dataset& pacmov = movementWith(stored);
        // gen_id with step 0 reads GEN_ONK without advancing it, so the editor's new id must be
        // the next value.
        const qint64 before = scalar("select gen_id(GEN_ONK, 0) from rdb$database").toLongLong();
        auto editor = editorOn(pacmov);
        EXPECT_EQ(editor->id(), before + 1) << stored.toString().toStdString();
        EXPECT_TRUE(pacmov.isEditing());
        EXPECT_EQ(pacmov.value(l("ONK_SL_LIST")).toLongLong(), editor->id());
        EXPECT_EQ(editor->data().header, onco::Header{});
        // Undoes the id written into the movement before the next round builds a fresh movement.
        hold->rollback();
    }
    // a real id is kept
    Dataset& pacmov = movementWith(4711);
    // An existing id is reused and the movement is not put into editing.
    EXPECT_EQ(editorOn(pacmov)->id(), 4711);
    EXPECT_FALSE(pacmov.isEditing());
}

TEST_F(OncologyDb, HistologyTicksKeepOneResultPerSignAndRefreshCaptionsOnDateClicks)
{
    Dataset& pacmov = movementWith(900);
    auto e = editorOn(pacmov);
    // The first diagnosis list is split between the sign 1 hint and a separate first line, which
    // the first date click clears.
    EXPECT_EQ(e->signHint(1), l("C32;C34;C61;C67;C50;C53)"));
    EXPECT_EQ(e->sign1FirstLine(), l("(C16;C56;C15;C18;C19;C20;C25;"));

    e->clickSignResult(3, 5, true);
    // Result 7 replaces result 5: a sign keeps one result.
    e->clickSignResult(3, 7, true);
    EXPECT_EQ(e->data().signs[2].results, std::vector<int>{7});
    EXPECT_TRUE(e->signBold(3));
    EXPECT_FALSE(e->data().signs[2].dateEnabled);  // a result click leaves the picker

    e->clickSignDate(3, true);
    EXPECT_TRUE(e->data().signs[2].dateEnabled);
    EXPECT_EQ(e->signHint(3), u("Результат получен"));
    EXPECT_TRUE(e->sign1FirstLine().isEmpty());
    // unticking the date while a result stays keeps the picker enabled
    e->clickSignDate(3, false);
    EXPECT_TRUE(e->data().signs[2].dateEnabled);

    // captions follow only the date clicks
    e->clickSignDate(4, true);
    EXPECT_EQ(e->signHint(4), u("Рез. не получен"));
    e->clickSignResult(4, 9, true);
    EXPECT_EQ(e->signHint(4), u("Рез. не получен"));
    e->clickSignDate(1, true);
    EXPECT_EQ(e->signHint(1), u("Результат не получен"));
    EXPECT_EQ(e->signHint(4), u("Результат получен"));

    // markers: "Да" leaves "Нет" ticked
    e->clickMarkerResult(2, 4, true);
    // Markers, unlike signs, keep both results.
    e->clickMarkerResult(2, 5, true);
    EXPECT_EQ(e->data().markers[1].results, (std::vector<int>{4, 5}));
    e->clickMarkerResult(2, 4, false);
    e->clickMarkerResult(2, 5, false);
    EXPECT_FALSE(e->markerBold(2));

    // the consilium date is shown unless purpose 0 or 4 is ticked
    EXPECT_TRUE(e->consiliumDateShown());
    e->setPurpose(4, true);
    EXPECT_FALSE(e->consiliumDateShown());
}

// Treatment comes first for U07.1 and U07.2 with any criterion, or for the criteria AMT01 and GSH.
// Matching is case-sensitive, so amt01 gives Histology, as do AM, sh0019 and a bare U07.
TEST_F(OncologyDb, FirstPageByDiagnosisAndCriterion)
{
    const struct {
        const char* mkb;
        const char* criterion;
        onco::Page page;
    } cases[] = {
        {"U07.1", "", onco::Page::Treatment},       {"U07.2", "x", onco::Page::Treatment},
        {"C50.1", "AMT01", onco::Page::Treatment},  {"C50.1", "GSH", onco::Page::Treatment},
        {"C50.1", "AM", onco::Page::Histology},     {"C50.1", "amt01", onco::Page::Histology},
        {"C50.1", "sh0019", onco::Page::Histology}, {"U07", "", onco::Page::Histology},
    };
    for (const auto& c : cases)
        EXPECT_EQ(onco::firstPage(l(c.mkb), l(c.criterion)), c.page) << c.mkb << " " << c.criterion;
}

TEST_F(OncologyDb, SaveWritesTheHeaderAndEachListAsTicked)
{
    Dataset& pacmov = movementWith(901);
    auto e = editorOn(pacmov);
    // The fields go in the order of the ONK_SL columns read below: DS1_T, STAD, ONK_T, ONK_N,
    // ONK_M, MTSTZ, SOD.
    e->header() = {0, 11, 12, 13, 14, 1, 2.5};
    // sign 1: result with the picker disabled -> no date
    e->clickSignResult(1, 2, true);
    // This date is not stored because sign 1's picker stays disabled, hence 2|1|null.
    e->setSignDate(1, d(1, 2, 2023));
    // sign 4: result with the picker enabled -> its date
    e->clickSignDate(4, true);
    e->clickSignResult(4, 10, true);
    e->setSignDate(4, d(2, 2, 2023));
    // sign 6: material taken, no result yet
    e->clickSignDate(6, true);
    // A date with no result is stored as result 0, giving 0|6.
    e->setSignDate(6, d(3, 2, 2023));
    // marker 2: "Да" and "Нет" with the marker's own date; marker 5: date only;
    // marker 7: a result without the date tick (rows come in the page's order)
    e->clickMarkerResult(2, 4, true);
    e->clickMarkerResult(2, 5, true);
    e->clickMarkerDate(2, true);
    // Both results of marker 2 share the marker's date.
    e->setMarkerDate(2, d(4, 2, 2023));
    e->clickMarkerDate(5, true);
    e->setMarkerDate(5, d(5, 2, 2023));
    e->clickMarkerResult(7, 16, true);
    // Marker 7 has no date tick, so its row has a null date.
    e->setMarkerDate(7, d(6, 2, 2023));
    e->setContraindication(3, true, d(7, 2, 2023));
    e->setContraindication(7, true, d(8, 2, 2023));
    // Each ticked purpose becomes its own consilium row with status 1 and the common date.
    e->setPurpose(2, true);
    e->setPurpose(3, true);
    e->setConsiliumDate(l("09.02.2023"));

    ASSERT_TRUE(e->save());
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(rows("select DS1_T, STAD, ONK_T, ONK_N, ONK_M, MTSTZ, SOD, B_DIAG_LIST, B_PROT from ONK_SL where ID = ?",
                   901),
              QStringList{l("0|11|12|13|14|1|2.5|null|null")});
    EXPECT_EQ(histology(901), (QStringList{l("2|1|null"), l("10|4|02.02.2023"), l("0|6|03.02.2023")}));
    EXPECT_EQ(markerRows(901),
              (QStringList{l("7|16|null"), l("2|4|04.02.2023"), l("2|5|04.02.2023"), l("5|0|05.02.2023")}));
    EXPECT_EQ(rows("select ID_PROT, DATA from PROT_MOV where ID_POLY = ?", l("901")),
              (QStringList{l("3|07.02.2023"), l("7|08.02.2023")}));
    // Marker 7 comes first because rows follow the page's order, not the marker number.
    EXPECT_EQ(consilium(901), (QStringList{l("2|1|09.02.2023"), l("3|1|09.02.2023")}));

    // everything unticked: no rows but the consilium's date-only row
    auto again = editorOn(pacmov);
    again->clickSignResult(1, 2, false);
    again->clickSignResult(4, 10, false);
    again->clickSignDate(4, false);
    again->clickSignDate(6, false);
    // All three result codes used above are unticked for each marker, along with its date tick.
    for (int m : {2, 5, 7}) {
        for (int code : {4, 5, 16})
            again->clickMarkerResult(m, code, false);
        again->clickMarkerDate(m, false);
    }
    again->setContraindication(3, false, {});
    again->setContraindication(7, false, {});
    again->setPurpose(2, false);
    again->setPurpose(3, false);
    // Saving the blank date with no purposes leaves a single row whose purpose and status are null
    // and whose date is the blank text stored as it is.
    again->setConsiliumDate(l(onco::kBlankDate));
    ASSERT_TRUE(again->save());
    EXPECT_TRUE(histology(901).isEmpty());
    EXPECT_TRUE(markerRows(901).isEmpty());
    EXPECT_EQ(count("select count(*) from PROT_MOV where ID_POLY = ?", {l("901")}), 0);
    EXPECT_EQ(consilium(901), QStringList{l("null|null|  .  .    ")});
}

TEST_F(OncologyDb, APurposeWithoutADateIsStoredWithoutOne)
{
    Dataset& pacmov = movementWith(902);
    auto e = editorOn(pacmov);
    e->setPurpose(1, true);
    ASSERT_TRUE(e->save());
    EXPECT_TRUE(dialogs.shown.isEmpty());
    // With no date typed, the purpose row stores a null date.
    EXPECT_EQ(consilium(902), QStringList{l("1|1|null")});
}

TEST_F(OncologyDb, ABadConsiliumDateIsRefusedBeforeAnythingIsDeleted)
{
    Dataset& pacmov = movementWith(903);
    exec("insert into DIAG_RSLT_MOV (ID_R_M, STATUS, ID_POLY) values ('3', '2', '903')");
    exec("insert into CONS_MOV (ID_CONS, STATUS, ID_POLY, DATA_CONS) values ('1', '1', '903', '01.02.2023')");
    auto e = editorOn(pacmov);
    e->clickSignResult(2, 3, false);
    e->setPurpose(1, true);
    // 31.02.2023 is not a real day, so the save is refused before any list is rewritten. The old
    // histology row stays although its result was unticked, the old consilium row stays, and no
    // ONK_SL header is written.
    e->setConsiliumDate(l("31.02.2023"));
    EXPECT_FALSE(e->save());
    EXPECT_EQ(dialogs.lastText(), u("Неправильная дата проведения консилиума"));
    EXPECT_EQ(histology(903), QStringList{l("3|2|null")});
    EXPECT_EQ(consilium(903), QStringList{l("1|1|01.02.2023")});
    EXPECT_EQ(count("select count(*) from ONK_SL where ID = ?", {903}), 0);
}

TEST_F(OncologyDb, NothingTheEditorWroteOutlivesTheCardsCancel)
{
    // A null id makes the editor draw a new one from GEN_ONK.
    Dataset& pacmov = movementWith(QVariant(QMetaType(QMetaType::Int)));
    auto e = editorOn(pacmov);
    const qint64 id = e->id();
    e->clickSignResult(1, 1, true);
    ASSERT_TRUE(e->save());
    // The pick writes STAD straight into ONK_SL, read back as 77 below, without committing.
    ASSERT_TRUE(e->pick(HeaderColumn::Stage, 77));
    onco::ReferralInput r;
    r.dateText = l("10.03.2023");
    ASSERT_TRUE(e->addReferral(r));
    EXPECT_TRUE(hold->active());  // neither the OK nor the pick committed
    EXPECT_EQ(count("select STAD from ONK_SL where ID = ?", {id}), 77);

    // Rolling back the card's transaction removes the header, the lists, the referral and the
    // movement's link to the id.
    hold->rollback();
    EXPECT_EQ(count("select count(*) from ONK_SL where ID = ?", {id}), 0);
    EXPECT_EQ(count("select count(*) from DIAG_RSLT_MOV where ID_POLY = ?", {QString::number(id)}), 0);
    EXPECT_EQ(count("select count(*) from ZNO_PODOZRENIE where ID_POLY = ?", {id}), 0);
    EXPECT_EQ(count("select count(*) from PACMOV where ONK_SL_LIST = ?", {id}), 0);
}

TEST_F(OncologyDb, SavedDataOpensAgainAsItWasEntered)
{
    Dataset& pacmov = movementWith(904);
    auto e = editorOn(pacmov);
    // MTSTZ is left empty (nullopt) so the round trip covers a missing header value.
    e->header() = {1, 5, 6, 7, 8, std::nullopt, 40.0};
    e->clickSignResult(6, 15, true);
    e->clickSignDate(6, true);
    e->setSignDate(6, d(10, 1, 2023));
    e->clickSignDate(9, true);
    e->setSignDate(9, d(11, 1, 2023));
    // Result 3 of marker 1 is not shown on the page, yet it is saved and reloaded.
    e->clickMarkerResult(1, 3, true);  // the hidden "Не провод" comes back too
    e->clickMarkerDate(1, true);
    e->setMarkerDate(1, d(12, 1, 2023));
    e->clickMarkerDate(10, true);
    e->setMarkerDate(10, d(13, 1, 2023));
    e->setContraindication(8, true, d(14, 1, 2023));
    e->setPurpose(0, true);
    e->setConsiliumDate(l("15.01.2023"));
    ASSERT_TRUE(e->save());

    auto reopened = editorOn(pacmov);
    // The expected value is the editor's state after its save, including the today dates of
    // unticked contraindications.
    onco::OncoCase expected = e->data();
    EXPECT_EQ(reopened->data(), expected);
    EXPECT_EQ(reopened->signHint(6), u("Результат получен"));
    EXPECT_EQ(reopened->signHint(9), u("Рез. не получен"));
}

// The rows as the two imports leave them: the DBF set writes whole numbers
// as text, a pending marker result as '' and empty dates as ''; the registry
// XML writes nulls where an element is missing and a consilium without a
// purpose as ''. Codes of no list (an unknown number, a word) come with both.
TEST_F(OncologyDb, RowsInTheShapesTheImportsWriteOpenWithUnknownsNotRecorded)
{
    // A contraindication stored without a date opens with the picker's date, so the expected cases
    // use today.
    const QDate today = QDate::currentDate();
    // The state any open starts from: nothing ticked and every contraindication date set to today.
    const auto fresh = [&] {
        onco::OncoCase c;
        for (onco::Contraindication& p : c.contraindications)
            p.date = today;
        return c;
    };
    // The date tick and the picker's enabled state both follow whether a date was stored.
    const auto dated = [](std::vector<int> results, const QDate& date) {
        onco::Group g;
        g.results = std::move(results);
        g.dateTick = g.dateEnabled = date.isValid();
        g.date = date;
        return g;
    };

    // the DBF set
    exec("insert into ONK_SL (ID, DS1_T, STAD, ONK_T, ONK_N, ONK_M, MTSTZ, SOD) values (910, 0, 2, 0, 0, 0, 0, 45.5)");
    // Signs are 0-based in the data, so sign 3 is signs[2]; result 26 matches no sign, so its row
    // is dropped.
    for (const char* row : {"'0', '3', '910', '01.03.2024'",     // sign 3: material taken, result pending
                            "'10', '4', '910', ''",              // sign 4: a result, no date
                            "'26', '10', '910', ''"})            // a result of no sign
        exec(QStringLiteral("insert into DIAG_RSLT_MOV (ID_R_M, STATUS, ID_POLY, DIAG_DATE) values (%1)").arg(l(row)));
    // Marker 2's code 99 and marker 9's result 5 are dropped, leaving markers[1] and markers[8]
    // untouched.
    for (const char* row : {"'1', '', '910', '02.03.2024'",      // marker 1: result blank (pending)
                            "'2', '99', '910', ''",              // marker 2: a code of no result
                            "'8', '17', '910', '03.03.2024'",    // marker 8: "Да" with its date
                            "'9', '5', '910', ''"})              // marker 9: a result of marker 2
        exec(QStringLiteral("insert into DIAG_CODE_MOV (ID_IGH, STATUS, ID_POLY, DIAG_DATE) values (%1)").arg(l(row)));
    // A purpose with a date ticks purposes[2] and sets the consilium date; the import-only NPP and
    // NPPD columns are ignored.
    exec("insert into CONS_MOV (NPP, NPPD, DATA_CONS, ID_POLY, ID_CONS) values (1, 1, '04.03.2024', '910', '2')");
    exec("insert into PROT_MOV (ID_PROT, DATA, ID_POLY) values ('1', '', '910')");
    exec("insert into PROT_MOV (ID_PROT, DATA, ID_POLY) values ('7', '05.03.2024', '910')");
    onco::OncoCase dbf = fresh();
    dbf.header = {0, 2, 0, 0, 0, 0, 45.5};
    dbf.signs[2] = dated({}, d(1, 3, 2024));
    dbf.signs[3] = dated({10}, {});
    dbf.markers[0] = dated({}, d(2, 3, 2024));
    dbf.markers[7] = dated({17}, d(3, 3, 2024));
    dbf.purposes[2] = true;
    dbf.consiliumDate = l("04.03.2024");
    dbf.contraindications[0] = {true, today};  // no date: the picker's
    dbf.contraindications[6] = {true, d(5, 3, 2024)};

    // the registry XML
    exec("insert into ONK_SL (ID, DS1_T, STAD, ONK_T, ONK_N, ONK_M, MTSTZ, SOD) values (911, 1, null, null, null, null, "
         "null, null)");
    exec("insert into DIAG_RSLT_MOV (ID_R_M, STATUS, ID_POLY, DIAG_DATE) values ('24', '10', '911', '06.03.2024')");
    // A null result with no date yields nothing for sign 2.
    exec("insert into DIAG_RSLT_MOV (ID_R_M, STATUS, ID_POLY, DIAG_DATE) values (null, '2', '911', null)");
    // Only marker 4 with result 9 survives; a null result and date, a null marker and the word abc
    // are each dropped.
    for (const char* row : {"'4', '9', '911', '07.03.2024'", "'5', null, '911', null", "null, '3', '911', null",
                            "'6', 'abc', '911', null"})
        exec(QStringLiteral("insert into DIAG_CODE_MOV (ID_IGH, STATUS, ID_POLY, DIAG_DATE) values (%1)").arg(l(row)));
    exec("insert into PROT_MOV (ID_PROT, DATA, ID_POLY) values (null, '', '911')");
    exec("insert into PROT_MOV (ID_PROT, DATA, ID_POLY) values ('3', '08.03.2024', '911')");
    // An empty purpose with a null date ticks nothing and leaves the consilium date unset.
    exec("insert into CONS_MOV (ID_CONS, DATA_CONS, ID_POLY) values ('', null, '911')");
    onco::OncoCase xml = fresh();
    xml.header.ds1t = 1;
    xml.signs[9] = dated({24}, d(6, 3, 2024));
    xml.markers[3] = dated({9}, d(7, 3, 2024));
    xml.contraindications[2] = {true, d(8, 3, 2024)};

    // Each id gets its own movement and card transaction; rollback and reset clear them before the
    // next id. No dialog may appear while the unknown codes are dropped.
    for (const auto& [id, expected] : {std::pair{910, dbf}, std::pair{911, xml}}) {
        SCOPED_TRACE(id);
        Dataset& pacmov = movementWith(id);
        auto e = editorOn(pacmov);
        EXPECT_EQ(e->data(), expected);
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
        hold->rollback();
        hold.reset();
    }

    // its OK keeps a pending marker result as pending
    Dataset& pacmov = movementWith(910);
    auto e = editorOn(pacmov);
    ASSERT_TRUE(e->save());
    // The blank result of marker 1 is written back as 0. The dropped rows of markers 2 and 9 are
    // gone, and marker 8 comes first in the page's order.
    EXPECT_EQ(markerRows(910), (QStringList{l("8|17|03.03.2024"), l("1|0|02.03.2024")}));
}

TEST_F(OncologyDb, TwoStoredResultsOfASignOpenWithTheHigherOne)
{
    Dataset& pacmov = movementWith(905);
    // Result 17 wins over 13, even though 13 is inserted last.
    exec("insert into DIAG_RSLT_MOV (ID_R_M, STATUS, ID_POLY) values ('17', '6', '905')");
    exec("insert into DIAG_RSLT_MOV (ID_R_M, STATUS, ID_POLY) values ('13', '6', '905')");
    // A stored referral with POD_ZNO 1 sets the suspicion flag on open.
    exec("insert into ZNO_PODOZRENIE (ID_POLY, ID, POD_ZNO) values (905, 1, 1)");
    auto e = editorOn(pacmov);
    EXPECT_EQ(e->data().signs[5].results, std::vector<int>{17});
    EXPECT_TRUE(e->data().suspicion);
}

TEST_F(OncologyDb, ReferralsAreNumberedUniquelyAndStoreTheirChoices)
{
    Dataset& pacmov = movementWith(906);
    auto e = editorOn(pacmov);
    onco::ReferralInput r;
    // Without a date text the referral is refused with a message.
    EXPECT_FALSE(e->addReferral(r));
    EXPECT_EQ(dialogs.lastText(), u("Не заполнено поле Дата направления !"));
    r.dateText = l("12.03.2023");
    r.kinds = {true, false, true, false};
    r.methods = {false, true, false, false};
    r.service = l("A06.09.005");
    e->setSuspicion(true);
    // The ticked kinds are stored as 3, the position of the third box, and the methods as 2. The
    // suspicion at the time of adding is saved as POD_ZNO 1; later changes to it do not touch this
    // row.
    ASSERT_TRUE(e->addReferral(r));
    e->setSuspicion(false);
    r.kinds = {};
    r.methods = {};
    r.organisation = l("330001");
    ASSERT_TRUE(e->addReferral(r));
    ASSERT_TRUE(e->addReferral(r));
    EXPECT_EQ(rows("select NAPR_DATE, NAPR_V, MET_ISSL, NAPR_USL, POD_ZNO, NAPR_MO, NPP, PR_CONS from ZNO_PODOZRENIE"
                   " where ID_POLY = ? order by ID",
                   906)
                  .first(),
              l("2023-03-12|3|2|A06.09.005|1|null|null|null"));

    // deleting the second and adding again never repeats a number
    const QStringList before = rows("select ID from ZNO_PODOZRENIE where ID_POLY = ? order by ID", 906);
    // Removes the second referral by its ID text, as read from the table.
    e->deleteReferral(before[1]);
    ASSERT_TRUE(e->addReferral(r));
    const QStringList ids = rows("select ID from ZNO_PODOZRENIE where ID_POLY = ? order by ID", 906);
    EXPECT_EQ(ids.size(), 3);
    // Three rows with three different ids, so the number freed by the deletion was not handed out
    // twice.
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 3);
}

TEST_F(OncologyDb, ATreatmentIsDeletedWithItsInjectionsAfterTheQuestion)
{
    Dataset& pacmov = movementWith(907);
    for (int id : {1, 2}) {
        exec("insert into ZNO_LECHENIE (ID_POLY, ID, TIP_USL) values (907, ?, 2)", {id});
        exec("insert into ZNO_LEK_PR (ID_POLY, ID_ONK_USL, ID) values (907, ?, 1)", {id});
    }
    auto e = editorOn(pacmov);
    // The stub answers the confirmation question with Cancel, so nothing is deleted.
    dialogs.answers.enqueue(DialogButton::Cancel);
    EXPECT_FALSE(e->deleteTreatment(2));
    EXPECT_EQ(dialogs.lastText(), u("Вы действитеьно хотите удалить запись c ID=2?"));
    EXPECT_EQ(count("select count(*) from ZNO_LECHENIE where ID_POLY = 907", {}), 2);
    dialogs.answers.enqueue(DialogButton::Ok);
    EXPECT_TRUE(e->deleteTreatment(2));
    EXPECT_EQ(rows("select ID from ZNO_LECHENIE where ID_POLY = ?", 907), QStringList{l("1")});
    // Only the injection row tied to treatment 1 through ID_ONK_USL remains; treatment 2's went
    // with it.
    EXPECT_EQ(rows("select ID_ONK_USL from ZNO_LEK_PR where ID_POLY = ?", 907), QStringList{l("1")});
}

}  // namespace
