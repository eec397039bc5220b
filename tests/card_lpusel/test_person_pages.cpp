// The person and case pages: policy and document series rules, the insurer
// from the policy series, out-of-region documents, special-case marks, the
// address kept for cancel and the list pages of a movement.

#include "LpuSelFixture.h"

#include "card/PersonPages.h"
#include "data/Dataset.h"

using namespace taven;
using namespace taven::test;
using namespace taven::person;

namespace {

// The rule is parsed once from the default value of the site's policy-series-to-insurer setting.
// Every insurer lookup and every confirmDocuments call below uses it, and
// InsurerFromTheSeriesSuffix checks that it holds 10 pairs.
const QList<QPair<QString, int>> kRule = parseSeriesCompanyRule(QString::fromUtf8(kv::SitePolicySeriesCompany.def));

// Each row passes loadPolicy a stored document type, insurance status, series and number, and
// compares the whole PolicyEdits it returns, so members the row does not fill must keep their
// defaults. Type "6" with status 1 or 2 splits "ХХ-СМ" at the dash into series "ХХ" and suffix
// "СМ". Status 3 or 4 puts the same text, unsplit, into the Foreign pair. An unknown suffix such
// as "БГ", or a single character, falls to the Enp pair. Types 8, 26 and 7 pick Foreign, Temporary
// and Enp directly, and an empty type is read as Enp.
TEST(PolicyRules, EditsAsThePageOpens)
{
    struct Row {
        const char* name;
        const char* doctype;
        int insur;
        const char* seria;
        const char* number;
        PolicyEdits expected;
    };
    // Builds the expected value for the split form. Only the three Policy fields are set, so the
    // comparison also shows that the Enp, Foreign and temp fields stay empty.
    auto policy = [](const char* s, const char* suf, const char* n) {
        PolicyEdits e;
        e.kind = PolicyKind::Policy;
        e.policySeries = QString::fromUtf8(s);
        e.policySuffix = QString::fromUtf8(suf);
        e.policyNumber = QString::fromUtf8(n);
        return e;
    };
    // Fills the series and number of the pair chosen by k. Any kind other than Enp or Foreign
    // lands in the temp fields, so rows pass only Enp, Foreign or Temporary here.
    auto pair = [](PolicyKind k, const char* s, const char* n) {
        PolicyEdits e;
        e.kind = k;
        QString* series = k == PolicyKind::Enp ? &e.enpSeries : k == PolicyKind::Foreign ? &e.foreignSeries : &e.tempSeries;
        QString* number = k == PolicyKind::Enp ? &e.enpNumber : k == PolicyKind::Foreign ? &e.foreignNumber : &e.tempNumber;
        *series = QString::fromUtf8(s);
        *number = QString::fromUtf8(n);
        return e;
    };
    // The first row has a blank series " " and an empty number, and expects a default-constructed
    // PolicyEdits, so whitespace alone counts as nothing stored.
    const Row rows[] = {
        {"nothing stored", "6", 1, " ", "", PolicyEdits{}},
        {"old form СМ", "6", 2, "ХХ-СМ", "123", policy("ХХ", "СМ", "123")},
        {"old form НМ of status 1", "6", 1, "АБВ-НМ", "9", policy("АБВ", "НМ", "9")},
        {"old form ИМ without a first part", "6", 1, "ИМ", "9", policy("", "ИМ", "9")},
        {"old form, status 4: out of region", "6", 4, "ХХ-СМ", "123", pair(PolicyKind::Foreign, "ХХ-СМ", "123")},
        {"old form, status 3", "6", 3, "ХХ", "1", pair(PolicyKind::Foreign, "ХХ", "1")},
        {"old form, other suffix", "6", 1, "ХХ-БГ", "5", pair(PolicyKind::Enp, "ХХ-БГ", "5")},
        {"old form, one character", "6", 1, "С", "5", pair(PolicyKind::Enp, "С", "5")},
        {"type 8", "8", 1, "A", "77", pair(PolicyKind::Foreign, "A", "77")},
        {"type 26", "26", 1, "123", "456789", pair(PolicyKind::Temporary, "123", "456789")},
        {"type 7", "7", 1, "", "1234567890123456", pair(PolicyKind::Enp, "", "1234567890123456")},
        {"no type", "", 1, "1", "2", pair(PolicyKind::Enp, "1", "2")},
    };
    // The row name is streamed into each failure, so a failing case is named without a loop index.
    for (const Row& r : rows)
        EXPECT_EQ(loadPolicy(QString::fromLatin1(r.doctype), r.insur, QString::fromUtf8(r.seria),
                             QString::fromUtf8(r.number)),
                  r.expected)
            << r.name;
}

// companyOfSeries matches the series against kRule. "ХХ-НМ", "БХ" and "1-БД" all give company 2,
// "ХХ-СМ" gives 1 and "ИМ" gives 4. An unknown suffix, a lone "М", an empty series and lower-case
// "нм" give nullopt, so the match is case sensitive.
TEST(PolicyRules, InsurerFromTheSeriesSuffix)
{
    struct Row {
        const char* series;
        std::optional<int> company;
    };
    const Row rows[] = {{"ХХ-НМ", 2}, {"БХ", 2}, {"1-БД", 2}, {"ХХ-СМ", 1}, {"ИМ", 4}, {"ХХ-ЖЖ", std::nullopt},
                        {"М", std::nullopt}, {"", std::nullopt}, {"нм", std::nullopt}};
    for (const Row& r : rows)
        EXPECT_EQ(companyOfSeries(QString::fromUtf8(r.series), kRule), r.company) << r.series;
    // This guards the shape of the site default: if the default gains or loses an entry, the
    // expectations in this file need checking.
    EXPECT_EQ(kRule.size(), 10);
    EXPECT_TRUE(parseSeriesCompanyRule(QString()).isEmpty());
    // Entries are split on ';' and each is read as key=integer. An entry without '=' ("bad") or
    // with a value that is not an integer ("ВГ=x") is dropped, not treated as an error, so only
    // ("АБ", 3) survives.
    EXPECT_EQ(parseSeriesCompanyRule(QStringLiteral("АБ=3;bad;ВГ=x")),
              (QList<QPair<QString, int>>{{QStringLiteral("АБ"), 3}}));
}

// splitPassportSeries depends on the document type. Type 1 splits at the dash, or where a Roman
// numeral prefix meets the letters ("IVЖЮ" gives IV and ЖЮ). With no prefix the first part is
// empty. In "I--ЖЮ" one dash stays in the first part. Type 5 splits at the dash. Type 14 cuts
// "4507" into two pairs of digits. A blank series of type 3 gives two empty parts.
TEST(PolicyRules, PassportSeriesSplitAndFormat)
{
    struct Split {
        const char* type;
        const char* pseria;
        const char* first;
        const char* second;
    };
    const Split splits[] = {
        {"1", "IV-ЖЮ", "IV", "ЖЮ"}, {"1", "XII-АБ", "XII", "АБ"}, {"1", "IVЖЮ", "IV", "ЖЮ"},
        {"1", "ЖЮ", "", "ЖЮ"},      {"5", "45-07", "45", "07"},  {"14", "4507", "45", "07"},
        {"5", "45", "45", ""},      {"3", " ", "", ""},          {"1", "I--ЖЮ", "I-", "ЖЮ"},
    };
    for (const Split& s : splits) {
        const auto parts = splitPassportSeries(QString::fromLatin1(s.type), QString::fromUtf8(s.pseria));
        EXPECT_EQ(parts.first, QString::fromUtf8(s.first)) << s.pseria;
        EXPECT_EQ(parts.second, QString::fromUtf8(s.second)) << s.pseria;
    }
    // A space is inserted only for type 14 and only when the series has four characters. Type 3,
    // or the five characters "45071", come back unchanged.
    EXPECT_EQ(formattedPassportSeries(QStringLiteral("4507"), 14), QStringLiteral("45 07"));
    EXPECT_EQ(formattedPassportSeries(QStringLiteral("4507"), 3), QStringLiteral("4507"));
    EXPECT_EQ(formattedPassportSeries(QStringLiteral("45071"), 14), QStringLiteral("45071"));
    // Types 1 and 5 are the ones whose series is edited in two halves. Type 14 uses a single edit
    // even though splitPassportSeries can cut it.
    EXPECT_TRUE(twoPartPassportSeries(1));
    EXPECT_TRUE(twoPartPassportSeries(5));
    EXPECT_FALSE(twoPartPassportSeries(14));
    // Type 14 has no kind text: an empty string is returned, not a placeholder.
    EXPECT_EQ(passportKindText(5), QStringLiteral("Паспорт"));
    EXPECT_EQ(passportKindText(9), QStringLiteral("Др. документ"));
    EXPECT_EQ(passportKindText(14), QString());
    // Series and number are joined by two spaces, the form the documents page panel shows.
    EXPECT_EQ(seriesAndNumber(QStringLiteral("45 07"), QStringLiteral("123")), QStringLiteral("45 07  123"));
}

// specialCaseBoxes reads OS_SL character by character. A digit 1 to 4 ticks box digit−1, and
// spaces, letters and 5 are ignored ("5x4" ticks only box 3). specialCaseText writes the ticked
// box numbers in ascending order, so "31" comes back as "13".
TEST(SpecialCase, BoxesAndText)
{
    struct Row {
        const char* osSl;
        std::array<bool, 4> boxes;
        const char* text;
    };
    const Row rows[] = {{"31", {true, false, true, false}, "13"}, {" 23 ", {false, true, true, false}, "23"},
                        {"", {false, false, false, false}, ""},   {"5x4", {false, false, false, true}, "4"},
                        {"14", {true, false, false, true}, "14"}};
    for (const Row& r : rows) {
        EXPECT_EQ(specialCaseBoxes(QString::fromLatin1(r.osSl)), r.boxes) << r.osSl;
        EXPECT_EQ(specialCaseText(r.boxes), QString::fromLatin1(r.text)) << r.osSl;
    }
}

// ---- on the case row --------------------------------------------------------------------

class PersonPagesDb : public LpuSelDb {
protected:
    // Patient 900 is stored with passport type 14, no passport series or number, COMPANY 7, and
    // the address values that AddressSnapshot restores later. Its PACINO row has OS_SL '2'.
    // qPacient is then put into edit, so each page function below writes into an editing row, as
    // the dialog does.
    void SetUp() override
    {
        LpuSelDb::SetUp();
        exec("insert into PACIENT (LPU, INDEF, SUR_NAME, INSUR_C, COMPANY, PSERIA, PNUMBER, PASPORTTYPE, STREET,"
             " PLACE, KOD_PLACE, KORP) values ('001', 900, 'ИВАНОВ', 1, 7, null, null, 14, 'ЛЕНИНА', 'ГОРОД', 5, '2')");
        exec("insert into PACINO (LPU, INDEF, TERR, OS_SL) values ('001', 900, 45, '2')");
        Dataset& p = dm->sets.qPacient;
        p.open();
        // ASSERT aborts SetUp, so no test runs against another record if row 900 is not found.
        ASSERT_TRUE(p.locate(QStringLiteral("INDEF"), 900));
        p.edit();
        dm->sets.qpacino.open();
    }
    Dataset& pacient() { return dm->sets.qPacient; }
    // A null field reads as an empty QString, so "empty" and "null" look the same through this
    // helper.
    QString text(const char* f) { return pacient().value(QString::fromLatin1(f)).toString(); }
};

// s2 is used only for the Policy kind. For Enp, Foreign and Temporary it is ignored, and None
// leaves every field at its default.
PolicyEdits edits(PolicyKind kind, const char* s1, const char* s2, const char* n)
{
    PolicyEdits e;
    e.kind = kind;
    switch (kind) {
    case PolicyKind::Policy:
        e.policySeries = QString::fromUtf8(s1);
        e.policySuffix = QString::fromUtf8(s2);
        e.policyNumber = QString::fromUtf8(n);
        break;
    case PolicyKind::Enp: e.enpSeries = QString::fromUtf8(s1); e.enpNumber = QString::fromUtf8(n); break;
    case PolicyKind::Foreign: e.foreignSeries = QString::fromUtf8(s1); e.foreignNumber = QString::fromUtf8(n); break;
    case PolicyKind::Temporary: e.tempSeries = QString::fromUtf8(s1); e.tempNumber = QString::fromUtf8(n); break;
    case PolicyKind::None: break;
    }
    return e;
}

// All rows edit the same record. The seria column shows how parts are joined: " ХХ " is trimmed to
// "ХХ-НМ", and one part stands alone without a dash. COMPANY changes only when the insurer rule
// applies: status 1 with suffix НМ gives 2 from kRule, status 3 keeps 7, a lone first part keeps
// 7, and the out-of-region "ИМ" gives 4. ENP and temporary certificate keep 7.
TEST_F(PersonPagesDb, DocumentsOkStoresThePolicyAndTheInsurer)
{
    struct Row {
        const char* name;
        int insur;
        PolicyEdits e;
        const char* seria;
        const char* number;
        int doctype;
        int company;
    };
    const Row rows[] = {
        {"policy of two parts, status 1", 1, edits(PolicyKind::Policy, " ХХ ", "НМ", "123"), "ХХ-НМ", "123", 6, 2},
        {"the same for status 3", 3, edits(PolicyKind::Policy, "ХХ", "НМ", "123"), "ХХ-НМ", "123", 6, 7},
        {"only the second part", 1, edits(PolicyKind::Policy, "", "СМ", "5"), "СМ", "5", 6, 1},
        {"only the first part", 1, edits(PolicyKind::Policy, "ХХ", "", "5"), "ХХ", "5", 6, 7},
        {"ЕНП without series", 1, edits(PolicyKind::Enp, "", "", "1234567890123456"), "", "1234567890123456", 7, 7},
        {"out of region", 2, edits(PolicyKind::Foreign, "ИМ", "", "77"), "ИМ", "77", 8, 4},
        {"temporary certificate", 5, edits(PolicyKind::Temporary, "123", "", "456789"), "123", "456789", 26, 7},
    };
    for (const Row& r : rows) {
        // Both fields are reset before each row, so a company set by the previous row cannot make
        // the next row pass.
        pacient().setValue(QStringLiteral("INSUR_C"), r.insur);
        pacient().setValue(QStringLiteral("COMPANY"), 7);
        dialogs.clear();
        // Any confirmation that shows no dialog returns true, which is checked through
        // dialogs.shown below.
        EXPECT_TRUE(confirmDocuments(pacient(), dialogs, r.e, kRule)) << r.name;
        EXPECT_EQ(text("SERIA"), QString::fromUtf8(r.seria)) << r.name;
        EXPECT_EQ(text("NUMBER"), QString::fromUtf8(r.number)) << r.name;
        EXPECT_EQ(pacient().value(QStringLiteral("DOCTYPE")).toInt(), r.doctype) << r.name;
        EXPECT_EQ(pacient().value(QStringLiteral("COMPANY")).toInt(), r.company) << r.name;
        EXPECT_TRUE(dialogs.shown.isEmpty()) << r.name;
    }
}

// With no policy edits and no passport number, confirmDocuments returns false, shows exactly one
// message and writes no DOCTYPE. A stored PNUMBER alone is enough to return true.
TEST_F(PersonPagesDb, DocumentsOkWithoutAnyDataStaysOpen)
{
    // nothing at all
    EXPECT_FALSE(confirmDocuments(pacient(), dialogs, PolicyEdits{}, kRule));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("Не введены данные"));
    EXPECT_TRUE(pacient().value(QStringLiteral("DOCTYPE")).isNull());

    // an existing passport number is enough
    dialogs.clear();
    pacient().setValue(QStringLiteral("PNUMBER"), QStringLiteral("123456"));
    EXPECT_TRUE(confirmDocuments(pacient(), dialogs, PolicyEdits{}, kRule));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// Only type 14 with a four-character series is spaced. A series that is already spaced is stored
// as it is, and three characters are left alone.
TEST_F(PersonPagesDb, PassportSeriesOfTypeFourteenIsSpaced)
{
    struct Row {
        int type;
        const char* typed;
        const char* stored;
    };
    const Row rows[] = {{14, "4507", "45 07"}, {3, "4507", "4507"}, {14, "45 07", "45 07"}, {14, "450", "450"}};
    for (const Row& r : rows) {
        pacient().setValue(QStringLiteral("PASPORTTYPE"), r.type);
        pacient().setValue(QStringLiteral("PSERIA"), QString::fromLatin1(r.typed));
        EXPECT_TRUE(confirmDocuments(pacient(), dialogs, PolicyEdits{}, kRule));
        EXPECT_EQ(text("PSERIA"), QString::fromLatin1(r.stored)) << r.type << " " << r.typed;
    }
}

// deletePolicy writes DOCTYPE 0, nulls SERIA and NUMBER and posts the row. The scalar queries read
// the database, not the dataset, so they pass only because the row was posted. closeDocuments sets
// PASPORTTYPE to 0 while the row has no passport data, and keeps 14 once PNUMBER holds a value.
TEST_F(PersonPagesDb, DeletingThePolicyPostsTheRowAndClosingClearsAnEmptyDocumentType)
{
    pacient().setValue(QStringLiteral("SERIA"), QStringLiteral("ХХ-НМ"));
    pacient().setValue(QStringLiteral("NUMBER"), QStringLiteral("1"));
    pacient().setValue(QStringLiteral("DOCTYPE"), 6);
    deletePolicy(pacient());
    EXPECT_FALSE(pacient().isEditing());
    EXPECT_EQ(scalar("select DOCTYPE from PACIENT where INDEF = 900").toInt(), 0);
    EXPECT_TRUE(scalar("select SERIA from PACIENT where INDEF = 900").isNull());
    EXPECT_TRUE(scalar("select NUMBER from PACIENT where INDEF = 900").isNull());

    closeDocuments(pacient());
    EXPECT_EQ(pacient().value(QStringLiteral("PASPORTTYPE")).toInt(), 0);

    pacient().setValue(QStringLiteral("PASPORTTYPE"), 14);
    pacient().setValue(QStringLiteral("PNUMBER"), QStringLiteral("1"));
    closeDocuments(pacient());
    EXPECT_EQ(pacient().value(QStringLiteral("PASPORTTYPE")).toInt(), 14);
}

// For the two-part types, the trimmed halves are joined with a dash for type 1 and a space for
// type 5, and the separator is left out when one half is empty. Type 14 stores the single edit
// ("4507") and ignores the halves. DOCTYPE is reset to 6 before each row, so seeing 8 afterwards
// proves that each call writes it.
TEST_F(PersonPagesDb, OutOfRegionDocumentsJoinTheSeriesByDocumentType)
{
    struct Row {
        int type;
        const char* p1;
        const char* p2;
        const char* single;
        const char* stored;
    };
    const Row rows[] = {{1, " IV ", "ЖЮ", "x", "IV-ЖЮ"}, {5, "IV", "ЖЮ", "x", "IV ЖЮ"}, {1, "", "ЖЮ", "", "ЖЮ"},
                        {5, "IV", "", "", "IV"},         {14, "IV", "ЖЮ", "4507", "4507"}};
    for (const Row& r : rows) {
        pacient().setValue(QStringLiteral("PASPORTTYPE"), r.type);
        pacient().setValue(QStringLiteral("DOCTYPE"), 6);
        confirmForeignDocuments(pacient(), QString::fromUtf8(r.p1), QString::fromUtf8(r.p2),
                                QString::fromUtf8(r.single));
        EXPECT_EQ(text("PSERIA"), QString::fromUtf8(r.stored)) << r.type;
        EXPECT_EQ(pacient().value(QStringLiteral("DOCTYPE")).toInt(), 8);
    }
}

// OS_SL '2' ticks only the second box. Boxes 2 and 3 write "23", and no ticked box writes null,
// not an empty string.
TEST_F(PersonPagesDb, SpecialCaseAndPickedInsurer)
{
    Dataset& ino = dm->sets.qpacino;
    ASSERT_EQ(ino.recordCount(), 1);
    EXPECT_EQ(specialCaseBoxes(ino.value(QStringLiteral("OS_SL")).toString()),
              (std::array<bool, 4>{false, true, false, false}));
    confirmSpecialCase(ino, {false, true, true, false});
    EXPECT_EQ(ino.value(QStringLiteral("OS_SL")).toString(), QStringLiteral("23"));
    confirmSpecialCase(ino, {});
    EXPECT_TRUE(ino.value(QStringLiteral("OS_SL")).isNull());

    // Both insurers share a name but have different COD values. The test expects the OGRN of COD
    // 45, the code equal to this case's TERR, whose name carries trailing spaces, not the
    // exact-name row with COD 46.
    exec("insert into SMO_INO (COD, NAME, OGRN) values (45, 'РОСНО  ', '1027739')");
    exec("insert into SMO_INO (COD, NAME, OGRN) values (46, 'РОСНО', '999')");
    applyPickedInsurer(*dm, ino, QStringLiteral("РОСНО"), false);
    EXPECT_EQ(ino.value(QStringLiteral("COMPANY")).toString(), QStringLiteral("РОСНО"));
    EXPECT_TRUE(ino.value(QStringLiteral("OGRN_SMO")).isNull()) << "F1 takes the name only";
    applyPickedInsurer(*dm, ino, QStringLiteral("РОСНО"), true);
    EXPECT_EQ(ino.value(QStringLiteral("OGRN_SMO")).toString(), QStringLiteral("1027739"));
}

// save copies the address before editing. restore(false) writes back the text fields only, so
// KOD_PLACE keeps the edited 9. restore(true) also writes back the codes, KORP and PLACE.
TEST_F(PersonPagesDb, AddressCancelWritesBackTheSavedValues)
{
    AddressSnapshot saved;
    saved.save(pacient());
    pacient().setValue(QStringLiteral("STREET"), QStringLiteral("НОВАЯ"));
    pacient().setValue(QStringLiteral("KOD_PLACE"), 9);
    pacient().setValue(QStringLiteral("KORP"), QStringLiteral("7"));
    saved.restore(pacient(), false);
    EXPECT_EQ(text("STREET"), QStringLiteral("ЛЕНИНА"));
    EXPECT_EQ(pacient().value(QStringLiteral("KOD_PLACE")).toInt(), 9) << "the plain page keeps the codes";
    saved.restore(pacient(), true);
    EXPECT_EQ(pacient().value(QStringLiteral("KOD_PLACE")).toInt(), 5);
    EXPECT_EQ(text("KORP"), QStringLiteral("2"));
    EXPECT_EQ(text("PLACE"), QStringLiteral("ГОРОД"));
}

// The movement query has two rows: lists 5 and 8, then list 6 and no diagnosis list. refrList(…,
// 1) loads the operations into list and returns its column captions. With data present, profile
// and specialty captions are added, giving four; without data only two are returned. refrList(…,
// 2) returns the single "МКБ" caption in both cases.
TEST_F(PersonPagesDb, ListsOfAMovement)
{
    exec("insert into OPERLIST (ID, NOMK_ID, DATA_OPER, NPP_OPER, PROFIL, PRVS) values (5, 'A16.01', '2024-03-02', 1, 12, 76)");
    exec("insert into MKB_LIST (ID, MKB) values (8, 'J18.9')");
    Dataset mov(dm->connection(), QStringLiteral("qpacmov"));
    mov.setSql(QStringLiteral("select 5 as OPER_LIST_ID, 8 as MKB_LIST_ID from RDB$DATABASE union all "
                              "select 6, 0 from RDB$DATABASE"));
    mov.open();
    Dataset list(dm->connection(), QStringLiteral("Query2"));
    EXPECT_EQ(refrList(list, mov, 1), (QStringList{QStringLiteral("Операция"), QStringLiteral("Дата операции"),
                                                   QStringLiteral("профиль"), QStringLiteral("Cпециальность")}));
    ASSERT_EQ(list.recordCount(), 1);
    EXPECT_EQ(list.fieldDef(0).caption, QStringLiteral("Операция"));
    EXPECT_EQ(refrList(list, mov, 2), QStringList{QStringLiteral("МКБ")});
    ASSERT_EQ(list.recordCount(), 1);
    EXPECT_EQ(list.value(QStringLiteral("MKB")).toString(), QStringLiteral("J18.9"));

    mov.next();  // a movement without lists
    EXPECT_EQ(refrList(list, mov, 1), (QStringList{QStringLiteral("Операция"), QStringLiteral("Дата операции")}));
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(refrList(list, mov, 2), QStringList{QStringLiteral("МКБ")});
    EXPECT_TRUE(list.isEmpty());
}

// Operation rows stored before the record number existed could be neither
// changed nor deleted: opening the list numbers them.
TEST_F(PersonPagesDb, OperationsWithoutARecordNumberGetOne)
{
    // Three operations belong to list 5: two without a number and one numbered 7. One unnumbered
    // row belongs to list 9.
    exec("insert into OPERLIST (ID, NOMK_ID, DATA_OPER, NPP_OPER) values (5, 'A16.01', '2024-03-02', null)");
    exec("insert into OPERLIST (ID, NOMK_ID, DATA_OPER, NPP_OPER) values (5, 'A16.02', '2024-03-03', null)");
    exec("insert into OPERLIST (ID, NOMK_ID, DATA_OPER, NPP_OPER) values (5, 'A16.03', '2024-03-04', 7)");
    exec("insert into OPERLIST (ID, NOMK_ID, DATA_OPER, NPP_OPER) values (9, 'A16.04', '2024-03-05', null)");
    Dataset mov(dm->connection(), QStringLiteral("qpacmov"));
    mov.setSql(QStringLiteral("select 5 as OPER_LIST_ID, 0 as MKB_LIST_ID from RDB$DATABASE"));
    mov.open();
    Dataset list(dm->connection(), QStringLiteral("Query2"));
    refrList(list, mov, 1);
    ASSERT_EQ(list.recordCount(), 3);
    QSet<qint64> numbers;
    for (int r = 0; r < list.recordCount(); ++r) {
        const QVariant npp = list.valueAt(r, list.fieldIndex(QStringLiteral("NPP_OPER")));
        EXPECT_FALSE(npp.isNull()) << r;
        numbers.insert(npp.toLongLong());
    }
    // Three distinct values show that the two new numbers differ from each other and from the 7
    // already stored.
    EXPECT_EQ(numbers.size(), 3);
    EXPECT_TRUE(numbers.contains(7)) << "a number given stays";
    // another movement's list is left as it is
    EXPECT_EQ(scalar("select count(*) from OPERLIST where ID = 9 and NPP_OPER is null").toInt(), 1);
}

}  // namespace
