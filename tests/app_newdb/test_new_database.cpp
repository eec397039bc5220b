// A new user's first day on a fresh program folder: the set-up makes the
// database with its reference lists, the first start asks for the working
// organisation, and a case entered through the card's logic is saved and
// found in the case list. Every list the card offers has something to pick.

#include "app/CaseList.h"
#include "app/MainWindowRules.h"
#include "card/CardLists.h"
#include "card/CardRules.h"
#include "card/CaseRoutines.h"
#include "card/CaseSave.h"
#include "card/LpuSel.h"
#include "data/Connection.h"
#include "data/DM.h"
#include "data/ProgramFolder.h"
#include "data/Startup.h"
#include "platform/DatabaseLogin.h"
#include "platform/ProgramState.h"
#include "platform/ScriptedUserDialogs.h"
#include "platform/SettingsIni.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace taven;

namespace {

QString l(const char* s) { return QString::fromLatin1(s); }
QString u(const char* s) { return QString::fromUtf8(s); }

// The main window's side of the first start: the organisation choice is
// answered as a newcomer answers it, with the first organisation that the
// dialog's reference list ("Справочник", the organisations by code) offers.
class FirstStartWindow {
public:
    FirstStartWindow(TDM& dm, UserDialogs& dialogs) : m_dm(dm), m_dialogs(dialogs) {}

    void chooseOrganisation()
    {
        asked = true;
        LpuChoice choice(m_dm, m_dialogs, nullptr);
        codeShown = choice.startCode();
        Dataset& list = m_dm.sets.lpu;
        list.close();
        list.open();
        if (list.isEmpty())
            return;  // nothing to choose: the start goes on without an organisation
        list.first();
        picked = list.value(l("LPU")).toString();
        chosen = choice.confirm(picked, choice.showAtStart()) == LpuChoice::Result::Close;
    }
    bool asked = false;
    bool chosen = false;
    QString codeShown;
    QString picked;

private:
    TDM& m_dm;
    UserDialogs& m_dialogs;
};

// A user picks from a list: the first row the list offers, or the row of a code.
QVariant pick(Dataset& list, const char* keyField, const QVariant& code = {})
{
    if (!list.isActive())
        list.open();
    if (list.isEmpty())
        return {};
    if (code.isValid())
        return list.locate(l(keyField), code) ? list.value(l(keyField)) : QVariant();
    list.first();
    return list.value(l(keyField));
}

} // namespace

TEST(NewDatabase, FirstStartChoosesTheOrganisationAndACaseIsSavedAndListed)
{
    QTemporaryDir tmp;
    const QString folder = tmp.filePath(QStringLiteral("program")) + QLatin1Char('/');
    const ProgramFolderResult made = prepareProgramFolder(folder);
    ASSERT_TRUE(made.ok) << made.error.toStdString();

    // ---- the first start, as the program runs it
    ProgramState& st = state();
    st.ProgramDir = folder;
    SettingsFile& ini = openSettingsIni(folder);
    Connection connection;
    QString error;
    ASSERT_TRUE(connection.open(readDatabaseLogin(ini), &error)) << error.toStdString();
    ScriptedUserDialogs dialogs;
    dialogs.defaultAnswer = DialogButton::Yes;
    TDM dm(connection, dialogs);
    FirstStartWindow window(dm, dialogs);
    StartupResult started;
    {
        DataModuleStartup startup(dm, ini, folder);
        startup.hooks.chooseOrganisation = [&window] { window.chooseOrganisation(); };
        started = startup.run();
        EXPECT_TRUE(started.completed) << started.failedStep << ": " << started.error.toStdString();
    }
    ASSERT_TRUE(window.asked) << "a new folder asks for the working organisation";
    EXPECT_TRUE(window.codeShown.isEmpty());
    ASSERT_TRUE(window.chosen) << window.picked.toStdString() << ": " << dialogs.texts().join('|').toStdString();
    EXPECT_EQ(ini.read(kv::StartLpu), window.picked);
    EXPECT_TRUE(ini.read(kv::StartLpuSelect)) << "the box \"Показывать при старте\" stays ticked";
    ASSERT_TRUE(started.organisation.has_value());
    EXPECT_EQ(started.organisation->code, window.picked);
    EXPECT_FALSE(started.organisation->shortName.isEmpty());
    EXPECT_TRUE(started.organisation->levelName.endsWith(u(" уровень"))) << started.organisation->levelName.toStdString();
    EXPECT_FALSE(dialogs.texts().join('|').contains(u("Не нашла медицинскую организация")))
        << dialogs.texts().join('|').toStdString();

    // ---- Add: a new case with the settings' defaults, the card set up on it
    st.CaseIsNew = true;
    st.PersonLookupDone = false;
    TDMDatasets& s = dm.sets;
    Dataset& p = s.qPacient;
    p.close();
    p.open();
    p.append();
    applyNewCaseDefaults(ini, p);
    CaseCardData card(dm, dialogs);
    const CardSetup setup = card.setUp();
    ASSERT_TRUE(setup.complete) << dialogs.texts().join('|').toStdString();

    // every list of the card's header offers a choice
    for (Dataset* list : {&s.paytype, &s.anonym, &s.sex, &s.insur, &s.socium, &s.company, &s.delivery, &s.diseaseh,
                          &s.hospit, &s.directed, &s.otkaz, &s.spr_form_pom, &s.rezobr, &s.ishod, &s.spr_vidpom,
                          &s.spr_vpolis, &s.doctype2, &s.oksm, &s.area_real, &s.predst, &s.Q_SPR_NEW_PROFIL,
                          &card.EFFECT, &card.result_ino})
        EXPECT_FALSE(list->isEmpty()) << list->name().toStdString();

    // the header as a newcomer fills it, from the lists
    const auto fillHeader = [&](CaseCardData& c, const char* nib, const QString& surname) {
        p.setValue(l("NIB"), l(nib));
        p.setValue(l("SUR_NAME"), surname);
        p.setValue(l("FIRST_NAME"), u("Иван"));
        p.setValue(l("LAST_NAME"), u("Иванович"));
        p.setValue(l("BDATE"), QDate(1970, 5, 17));
        p.setValue(l("SEX"), pick(s.sex, "SEX_ID"));
        p.setValue(l("INSUR_C"), pick(s.insur, "INSURID", 1));
        EXPECT_TRUE(c.insuranceChanged()) << "status 1 is insured in the region: the insurer list is enabled";
        p.setValue(l("COMPANY"), pick(s.company, "COMPANY_ID", 3));
        p.setValue(l("SOCIUM"), pick(s.socium, "SOCIUM_ID"));
        EXPECT_TRUE(c.sociumChanged());
        EXPECT_FALSE(c.konting.isEmpty()) << "the contingent list offers rows for the social status";
        p.setValue(l("KONTING"), pick(c.konting, "CODE"));
        p.setValue(l("SERIA"), l(""));
        p.setValue(l("NUMBER"), l("775123456789012"));
        p.setValue(l("DOCTYPE"), 7);
        p.setValue(l("DELIVERY"), pick(s.delivery, "DELIVERY_ID"));
        p.setValue(l("DISEASEH"), pick(s.diseaseh, "DISEASEHID"));
        p.setValue(l("HOSPIT"), pick(s.hospit, "HOSPIT_ID"));
        p.setValue(l("FORM_POM"), pick(s.spr_form_pom, "ID", 3));
        p.setValue(l("DIRECT_ID"), pick(s.directed, "DIRECT_ID"));
    };
    fillHeader(card, "1", u("Иванов"));
    p.setValue(l("REZOBR"), pick(s.rezobr, "ID", 101));
    p.setValue(l("ISHOD"), pick(s.ishod, "ID", 101));
    const QVariant indef = p.value(l("INDEF"));
    ASSERT_FALSE(indef.isNull());

    // a movement with a profile and an ICD-10 code
    MovementList movements(dm, s.qpacmov, dialogs);
    ASSERT_TRUE(movements.addMovement()) << dialogs.texts().join('|').toStdString();
    Dataset& m = s.qpacmov;
    Dataset& profiles = s.prof;
    const QVariant prof = pick(profiles, "PROF", l("31"));
    ASSERT_EQ(prof.toString(), l("31")) << "the profile picker offers it";
    m.setValue(l("PROF"), prof);
    m.setValue(l("DATE_IN"), QDate(2024, 3, 4));
    m.setValue(l("DATE_OUT"), QDate(2024, 3, 11));
    Dataset& mkb = s.mkb;
    const QVariant diagnosis = pick(mkb, "MKB", l("J18.9"));
    ASSERT_EQ(diagnosis.toString(), l("J18.9")) << "the ICD-10 picker offers it";
    m.setValue(l("MKB"), diagnosis);

    const SaveOutcome saved = card.save();
    ASSERT_TRUE(saved.saved) << (saved.stop ? saved.stop->message.toStdString() : std::string())
                             << dialogs.texts().join('|').toStdString();
    connection.rollbackRestart();  // only what the save committed remains

    // the case list of the main window (no account) shows it
    CaseList list(dm.database());
    list.open(casesWithoutAccountSql(st.PacientFilter), std::nullopt, 100);
    const int row = list.rowOfKey(indef);
    ASSERT_GE(row, 0) << "filter: " << st.PacientFilter.toStdString();
    EXPECT_EQ(list.value(row, l("LPU")).toString(), window.picked);
    EXPECT_EQ(list.value(row, l("SUR_NAME")).toString(), u("Иванов"));
    EXPECT_EQ(list.value(row, l("INSUR_C")).toInt(), 1);
    EXPECT_EQ(list.value(row, l("REZOBR")).toInt(), 101);
    EXPECT_EQ(list.value(row, l("ISHOD")).toInt(), 101);
    EXPECT_EQ(list.value(row, l("OUT_DATE")).toDate(), QDate(2024, 3, 11));
    EXPECT_EQ(list.value(row, l("OUT_PROF")).toString().trimmed(), l("31"));
    EXPECT_EQ(list.value(row, l("OUT_MKB")).toString().trimmed(), l("J18.9"));
    EXPECT_EQ(list.value(row, l("DIRECT")).toInt(), 0);

    // The lists fit the validation: the case passes every check of a code
    // against its list (what stays open is the KSG, which needs the
    // grouping tables of the fund).
    s.qPacient.close();
    s.qPacient.open();
    ASSERT_TRUE(s.qPacient.locate(l("INDEF"), indef));
    s.qpacmov.close();
    s.qpacmov.open();
    CaseRoutines routines(dm, dialogs);
    const int code = routines.ValidateCase(cardCaseDatasets(s));
    for (int listCode : {1, 2, 6, 7, 8, 9, 12, 13, 16, 19, 25, 30, 88})
        EXPECT_NE(code, listCode) << "validation code " << code;
    // the status panel has the words of what stays open, and of a valid case
    const auto errorText = [&](int errorCode) {
        QSqlQuery q(dm.database());
        q.prepare(l("select ERRTYPE_NAME from ERRTYPE where ERRTYPE_ID = ?"));
        q.addBindValue(errorCode);
        return q.exec() && q.next() ? q.value(0).toString() : QString();
    };
    EXPECT_FALSE(errorText(code).isEmpty()) << "validation code " << code;
    EXPECT_EQ(errorText(0), u("Ошибок нет"));

    // ---- a refusal of hospitalisation: the lists offer the refusal's
    // result, outcome and reason, and the refusal MES is typed in
    p.close();
    p.open();
    p.append();
    applyNewCaseDefaults(ini, p);
    CaseCardData refusal(dm, dialogs);
    ASSERT_TRUE(refusal.setUp().complete) << dialogs.texts().join('|').toStdString();
    fillHeader(refusal, "2", u("Петров"));
    refusal.setRefusal(true);
    p.setValue(l("REZOBR"), pick(s.rezobr, "ID"));
    p.setValue(l("ISHOD"), pick(s.ishod, "ID"));
    p.setValue(l("OTKAZ"), pick(s.otkaz, "OTKAZ_ID"));
    const QVariant refused = p.value(l("INDEF"));
    MovementList refusalMovements(dm, s.qpacmov, dialogs);
    ASSERT_TRUE(refusalMovements.addMovement());
    m.setValue(l("PROF"), pick(profiles, "PROF", l("40")));
    m.setValue(l("MESL"), QString::fromLatin1(kRefusalMes));
    m.setValue(l("DATE_IN"), QDate(2024, 3, 5));
    m.setValue(l("DATE_OUT"), QDate(2024, 3, 5));
    m.setValue(l("MKB"), pick(mkb, "MKB", l("J18.9")));
    const SaveOutcome refusalSaved = refusal.save();
    ASSERT_TRUE(refusalSaved.saved) << (refusalSaved.stop ? refusalSaved.stop->message.toStdString() : std::string())
                                    << dialogs.texts().join('|').toStdString();
    connection.rollbackRestart();
    list.open(casesWithoutAccountSql(st.PacientFilter), std::nullopt, 100);
    const int refusalRow = list.rowOfKey(refused);
    ASSERT_GE(refusalRow, 0);
    EXPECT_EQ(list.value(refusalRow, l("SUR_NAME")).toString(), u("Петров"));
    EXPECT_EQ(list.value(refusalRow, l("REZOBR")).toString().left(1), l("3"));
    EXPECT_EQ(list.value(refusalRow, l("EFFECT")).toInt(), 6) << "a result of 3xx marks the refusal";
    EXPECT_EQ(list.value(refusalRow, l("OUT_PROF")).toString().trimmed(), l("40"));
    EXPECT_EQ(list.value(refusalRow, l("OUT_MES")).toString().trimmed(), QString::fromLatin1(kRefusalMes));
}
