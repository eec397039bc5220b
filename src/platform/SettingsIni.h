#pragma once
// kv.ini: the one settings file of the program, beside the program file, and
// every section and key the program reads, each with its default.
//
//   taven::settingsIni().read(taven::kv::ConstansMaxsize)          // 200 when missing
//   taven::settingsIni().write(taven::kv::ConstantsSmoplat, code);
//
// Sections are matched without regard to letter case, so the spellings
// Defaultvalforcard / DefaultValforcard / DefaultValForCard, Includelpu /
// IncludeLpu and Constants / constants are one section each; `constans` is a
// section of its own.

#include "platform/IniFile.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace taven {

class UserDialogs;

struct TextSetting { const char* section; const char* key; const char* def; };
struct IntSetting { const char* section; const char* key; int def; };
struct BoolSetting { const char* section; const char* key; bool def; };
struct RealSetting { const char* section; const char* key; double def; };
struct DateSetting { const char* section; const char* key; int day, month, year; };

class SettingsFile : public IniFile {
public:
    using IniFile::IniFile;

    QString read(const TextSetting& s) const { return read(s, QString::fromUtf8(s.def)); }
    QString read(const TextSetting& s, const QString& def) const;
    int read(const IntSetting& s) const { return read(s, s.def); }
    int read(const IntSetting& s, int def) const;
    bool read(const BoolSetting& s) const { return read(s, s.def); }
    bool read(const BoolSetting& s, bool def) const;
    double read(const RealSetting& s) const { return read(s, s.def); }
    double read(const RealSetting& s, double def) const;
    QDate read(const DateSetting& s) const { return read(s, QDate(s.year, s.month, s.day)); }
    QDate read(const DateSetting& s, const QDate& def) const;

    void write(const TextSetting& s, const QString& value);
    void write(const IntSetting& s, int value);
    void write(const BoolSetting& s, bool value);
    void write(const RealSetting& s, double value);
    void write(const DateSetting& s, const QDate& value);
};

// Runs the settings writes of a handler: a write that fails (the file
// refused it, or a text held a character windows-1251 has no byte for) is
// told to the user in an error box and the handler goes on after it. True
// when every write went through.
bool settingsWritten(UserDialogs& dialogs, const std::function<void()>& writes);

// A text the user gave, to be kept in kv.ini, with the caption of the box
// that holds it.
struct SettingsText {
    QString caption;
    QString text;
};
// Why kv.ini cannot keep the first of the texts (a character windows-1251
// has no byte for, a line break), naming its box; empty when it can keep
// them all. Handlers ask before they write anything, so that a text refused
// leaves the file byte for byte as it was.
QString settingsTextRefusal(const QList<SettingsText>& texts);
// Tells the refusal as a warning; true when every text can be kept.
bool settingsTextsFit(UserDialogs& dialogs, const QList<SettingsText>& texts);

// Keeps the text of a run's box (a remembered folder) in the setting: a text
// kv.ini cannot hold is told naming the box and not written, a write the
// file refuses is told; the run goes on either way. True when kept.
bool keepSettingsText(UserDialogs& dialogs, SettingsFile& settings, const TextSetting& setting,
                      const QString& caption, const QString& value);
// The same for a run that keeps its folder again and again (once per
// account): after one refusal or failure it tries no more, so the run tells
// it once.
std::function<void(const QString&)> settingsTextKeeper(UserDialogs& dialogs, SettingsFile& settings,
                                                       const TextSetting& setting, const QString& caption);

// The program-wide settings object. Throws std::logic_error before
// openSettingsIni has run.
SettingsFile& settingsIni();
// Opens (does not create) "kv.ini" in programDir as the program-wide object.
SettingsFile& openSettingsIni(const QString& programDir);
inline constexpr const char* SettingsFileName = "kv.ini";

namespace kv {

inline constexpr const char* Start = "Start";
inline constexpr const char* DataBase = "DataBase";
inline constexpr const char* CardDefaults = "Defaultvalforcard";
inline constexpr const char* Constans = "constans";
inline constexpr const char* Constants = "Constants";
inline constexpr const char* IncludeLpu = "IncludeLpu";
inline constexpr const char* Site = "Site";
inline constexpr const char* SiteRules = "SiteRules";
inline constexpr const char* MainForm = "Tmainform";
inline constexpr const char* CardForm = "newmapfrm";
inline constexpr const char* Up = "Up";
inline constexpr const char* PathAcc = "PathAcc";
inline constexpr const char* InputPathForDBF = "InputPathForDBF";

// [Start]. The start reads Lpu with "001" unless the choice opened one; then
// all read the working organisation, not Lpu (a read-only kv.ini keeps the
// old code). The organisation choice dialog reads Lpu_select with true.
inline constexpr TextSetting StartLpu{Start, "Lpu", ""};
inline constexpr BoolSetting StartLpuSelect{Start, "Lpu_select", false};

// [DataBase], never written by the program. Read the login through
// readDatabaseLogin (DatabaseLogin.h), which decides about the password.
inline constexpr TextSetting DataBaseServerName{DataBase, "server_name", ""};
inline constexpr TextSetting DataBaseUserName{DataBase, "user_name", ""};
inline constexpr TextSetting DataBasePassword{DataBase, "password", ""};

// [Defaultvalforcard]: defaults of a new case. Each pair is a flag key (the
// value key followed by "A") and a value key; the default applies to a new
// case only when the flag is exactly "1" (cardFlagIsSet); the settings dialog
// shows a flag ticked when it reads as a non-zero integer.
struct CardDefault {
    const char* flagKey;
    const char* valueKey;
    const char* field;  // PACIENT field of a new case (PACMOV for mes and prof)
    bool integer;       // integer value, default 1; else text, default empty
};
inline constexpr CardDefault CardDefaultPairs[] = {
    {"IndexA", "Index", "POST_IDX", false},       {"PlaceA", "Place", "PLACE", false},
    {"RegionA", "Region", "RAION", false},        {"LpuHomeA", "LpuHome", "LPU_HOME", false},
    {"LpuDirectA", "LpuDirect", "LPU_DIRECT", false},
    {"strahA", "strah", "INSUR_C", true},         {"socA", "soc", "SOCIUM", true},
    {"fopA", "fop", "FORM_POM", true},            {"kontingA", "konting", "KONTING", true},
    {"delivA", "deliv", "DELIVERY", true},        {"disA", "dis", "DISEASEH", true},
    {"hospitA", "hospit", "HOSPIT", true},        {"effectA", "effect", "EFFECT", true},
    {"resultA", "result", "RESULT", true},        {"directedA", "directed", "DIRECT_ID", true},
    {"mesA", "mes", "MESL", true},                {"profA", "prof", "PROF", true},
    {"prichA", "prich", "", true},
};
// Flags without a value: PayA ("1" or missing: PAYTYPE_ID 1), AnonA ("1":
// ANONYM_ID 1, else 2).
inline constexpr const char* CardPayFlag = "PayA";
inline constexpr const char* CardAnonFlag = "AnonA";
// True when the flag key holds exactly "1"; a missing PayA counts as "1",
// any other missing flag as "0".
bool cardFlagIsSet(const IniFile& ini, const QString& flagKey);

inline constexpr RealSetting CardUkmp{CardDefaults, "ukmp", 1.0};
inline constexpr BoolSetting CardUkmpOn{CardDefaults, "ukmpA", false};
inline constexpr IntSetting CardPovtor{CardDefaults, "povtor", 1};
inline constexpr BoolSetting CardAccountTree{CardDefaults, "accounttree", false};
inline constexpr BoolSetting CardAccountClose{CardDefaults, "accountclose", false};
inline constexpr BoolSetting CardOtchA{CardDefaults, "otchA", false};
inline constexpr DateSetting CardBdate{CardDefaults, "bdate", 1, 1, 1890};
inline constexpr BoolSetting CardNPPa{CardDefaults, "NPPa", false};

// [constans]
inline constexpr IntSetting ConstansMaxsize{Constans, "maxsize", 200};
inline constexpr IntSetting ConstansMonthp{Constans, "monthp", 1};
inline constexpr IntSetting ConstansDel{Constans, "del", 0};
inline constexpr IntSetting ConstansOrdertree{Constans, "ordertree", 0};
inline constexpr IntSetting ConstansOrderpac{Constans, "orderpac", 0};
inline constexpr IntSetting ConstansLeft{Constans, "left", 239};
inline constexpr IntSetting ConstansTop{Constans, "top", 170};

// [Constants]
inline constexpr BoolSetting ConstantsMesAll{Constants, "Mes_all", true};
inline constexpr TextSetting ConstantsPdl{Constants, "Pdl", "0.8"};  // read as text, used as a number
inline constexpr TextSetting ConstantsSmoplat{Constants, "smoplat", ""};

// [IncludeLpu]
inline constexpr BoolSetting IncludeLpuData{IncludeLpu, "LPU_data", false};
// The organisations included with working organisation lpu: keys lpu_0,
// lpu_1 ... up to the first missing one (or one holding "error").
QStringList includedLpus(const IniFile& ini, const QString& lpu);
// Deletes lpu_0, lpu_1 ... up to the first missing key, then writes codes
// in their order.
void writeIncludedLpus(IniFile& ini, const QString& lpu, const QStringList& codes);

// [Site]: values of one installation; no part of the program writes them
// but the settings dialog, which keeps RegionCode.
inline constexpr TextSetting SiteDupCheckLpu{Site, "DupCheckLpu", "126"};
inline constexpr TextSetting SiteReportLpu{Site, "ReportLpu", "111"};
inline constexpr IntSetting SiteAddRegistryLpuMin{Site, "AddRegistryLpuMin", 600};
inline constexpr IntSetting SiteAddRegistryLpuMax{Site, "AddRegistryLpuMax", 657};
inline constexpr TextSetting SiteRegionLpuPrefix{Site, "RegionLpuPrefix", ""};
// The home region's two-digit code; the registry exchange refuses while it
// is empty.
inline constexpr TextSetting SiteRegionCode{Site, "RegionCode", ""};
inline constexpr TextSetting SiteFirebirdOnlyLpu{Site, "FirebirdOnlyLpu", "001"};
inline constexpr TextSetting SiteFederalMesLpu{Site, "FederalMesLpu", "125"};
inline constexpr TextSetting SiteWideProfileLpu{Site, "WideProfileLpu", "670"};
// Pairs of a two-letter policy series suffix and an insurer code
// (PACIENT.COMPANY): "НМ=2;СМ=1". Empty: no deduction.
inline constexpr TextSetting SitePolicySeriesCompany{Site, "PolicySeriesCompany",
                                                     "НМ=2;БГ=2;БД=2;БН=2;БП=2;БС=2;БТ=2;БХ=2;СМ=1;ИМ=4"};

// [SiteRules]: organisation codes of one installation's rules, each a list
// separated by commas.
// The organisations whose registry workbook has the extended layout.
inline constexpr TextSetting SiteRulesExtendedRegistryLpus{SiteRules, "ExtendedRegistryLpus", "631,639,640,624"};
// The attachment organisations whose patients' care the extended registry
// totals apart; and "code=name;code=name": the name an extended registry's
// attachment line gives the working organisation. Site data, empty by default.
inline constexpr TextSetting SiteRulesAttachmentSplitLpu{SiteRules, "AttachmentSplitLpu", ""};
inline constexpr TextSetting SiteRulesExtendedRegistryNames{SiteRules, "ExtendedRegistryNames", ""};
// The organisations whose movements get 1.25 in the DBF set's article 9 row.
inline constexpr TextSetting SiteRulesHospPayArticle9Lpus{SiteRules, "HospPayArticle9Lpus", ""};

// [Tmainform] and [newmapfrm]: window sizes.
inline constexpr IntSetting MainFormPcontrolW{MainForm, "pcontrol_w", 159};
inline constexpr IntSetting MainFormPmgridH{MainForm, "pmgrid_h", 125};
inline constexpr IntSetting MainFormPokazH{MainForm, "pokaz_h", 275};
inline constexpr IntSetting CardFormH{CardForm, "form_h", 550};
inline constexpr IntSetting CardFormW{CardForm, "form_w", 0};

// [Up]: a one-time step runs while its flag reads true (missing included)
// and writes it false when done: upFlag("up13").
constexpr BoolSetting upFlag(const char* name) { return BoolSetting{Up, name, true}; }
inline constexpr const char* UpFlags[] = {"up13", "up15", "up16", "up17", "up20", "up21", "up22", "up23",
                                          "up24", "up26", "up27", "up29", "up40", "up41", "up42", "up43",
                                          "up44", "up45", "up46", "up47", "up48", "up49", "up50"};

// Sections of the exchange and batch forms.
inline constexpr TextSetting PathAccPath{PathAcc, "path", "error"};
inline constexpr IntSetting PathAccSort{PathAcc, "sort", 0};
inline constexpr TextSetting InputPathForDbfPath{InputPathForDBF, "path", "error"};

// Hidden grid columns: a section named after the dataset (qpacient,
// qpacmov, mesall, rekviz, doctor, profiles, statquery, statmov) whose keys
// are the hidden fields; any key present hides its field.
inline constexpr const char* HiddenColumnSectionsAtStart[] = {"qpacient", "qpacmov", "mesall",
                                                              "rekviz", "doctor", "profiles"};
QStringList hiddenColumns(const IniFile& ini, const QString& dataset);
// Hidden: writes the field's key with "0"; shown: deletes it.
void setColumnHidden(IniFile& ini, const QString& dataset, const QString& field, bool hidden);

} // namespace kv
} // namespace taven
