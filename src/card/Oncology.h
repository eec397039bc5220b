#pragma once
// The oncology data of one movement of the case card, without widgets: the
// codes and captions of its lists, the editor's state as a typed record, the
// rules of its ticks, and reading and writing the rows (ONK_SL and its lists
// DIAG_RSLT_MOV, DIAG_CODE_MOV, PROT_MOV, CONS_MOV, the referrals of
// ZNO_PODOZRENIE, the treatment rows of ZNO_LECHENIE). Everything runs inside
// the card's transaction in savepoints: only the card's OK commits.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace taven {

class Dataset;
class TDM;
class UserDialogs;

namespace onco {

inline constexpr const char* kCaption = "Cведений о случае лечения онкологических заболеваний";
inline constexpr const char* kBadConsiliumDate = "Неправильная дата проведения консилиума";
inline constexpr const char* kChooseAddTreatment = "Выберите добавить лечение";
inline constexpr const char* kDeleteTreatmentQuestion = "Вы действитеьно хотите удалить запись c ID=";
inline constexpr const char* kNoReferralDate = "Не заполнено поле Дата направления !";
inline constexpr const char* kBadReferralDate = "Неверная дата направления: ";
inline constexpr const char* kResultReceived = "Результат получен";
inline constexpr const char* kResultMissingSign1 = "Результат не получен";
inline constexpr const char* kResultMissing = "Рез. не получен";
inline constexpr const char* kSuspicionOn = "ЕСТЬ  Подозрение  ЗНО";
inline constexpr const char* kSuspicionOff = "НЕТУ  Подозрение  ЗНО";
inline constexpr const char* kMtstzHelp =
    "Признак выявления отдалённых метастазов Заполняется \"1\" при выявлении отдалённых метастазов";
QString ds1tHelp();  // the seven reasons, one a line

// A masked date field ("dd.mm.yyyy") with nothing typed.
inline constexpr const char* kBlankDate = "  .  .    ";
// Blank or a whole date "dd.mm.yyyy"; anything else is half typed.
bool isBlankDate(const QString& text);
std::optional<QDate> typedDate(const QString& text);
QString dateText(const QDate& date);  // "dd.mm.yyyy"

struct Choice {
    int code;
    const char* caption;
};

struct HistologySign {
    int sign;                       // STATUS 1..10
    std::span<const Choice> results;  // ID_R_M
    const char* hint;               // the diagnoses it applies to (display only)
};
std::span<const HistologySign> histologySigns();  // signs 1..10 in order
inline constexpr const char* kSign1SecondLine = "C32;C34;C61;C67;C50;C53)";

struct Marker {
    int marker;                     // ID_IGH 1..12
    const char* caption;
    std::span<const Choice> results;  // STATUS
};
std::span<const Marker> markers();  // markers 1..12 in order
// "Не провод" of marker 1 and "непровод" of marker 3: kept but never shown.
bool hiddenMarkerResult(int code);

std::span<const Choice> contraindications();  // ID_PROT 1..8
std::span<const Choice> consiliumPurposes();   // ID_CONS 0..4
std::span<const Choice> referralKinds();       // NAPR_V 1..4
std::span<const Choice> referralMethods();     // MET_ISSL 1..4

// The header row (ONK_SL); empty values stay null.
struct Header {
    std::optional<int> ds1t, stad, onkT, onkN, onkM, mtstz;
    std::optional<double> sod;
    bool operator==(const Header&) const = default;
};

// A histology sign or a marker with its ticks and date picker.
struct Group {
    std::vector<int> results;  // ticked result codes, ascending
    bool dateTick = false;
    bool dateEnabled = false;
    QDate date;
    bool has(int code) const;
    bool anyTicked() const { return dateTick || !results.empty(); }
    bool operator==(const Group&) const = default;
};

struct Contraindication {
    bool ticked = false;
    QDate date;
    bool operator==(const Contraindication&) const = default;
};

// Everything the oncology case editor shows and its OK writes.
struct OncoCase {
    Header header;
    std::array<Group, 10> signs;    // sign n at n-1
    std::array<Group, 12> markers;  // marker n at n-1
    std::array<Contraindication, 8> contraindications;  // code n at n-1
    std::array<bool, 5> purposes{};  // purpose n at n
    QString consiliumDate = QString::fromLatin1(kBlankDate);
    bool suspicion = false;
    bool operator==(const OncoCase&) const = default;
};

// The columns of the header grid, in the grid's order.
enum class HeaderColumn { Ds1t, Stage, Tumour, Nodes, Metastasis, Mtstz, Sod };
struct HeaderColumnInfo {
    HeaderColumn column;
    const char* field;
    const char* title;
};
std::span<const HeaderColumnInfo> headerColumns();

enum class Page { Histology = 0, Markers, Contraindications, Consilium, Suspicion, Treatment };
// "Лечение" for the infection diagnoses and the AMT and GSH criteria.
Page firstPage(const QString& mkb, const QString& criterion);
bool infectionDiagnosis(const QString& mkb);

// A referral as its dialog holds it.
struct ReferralInput {
    QString dateText = QString::fromLatin1(kBlankDate);
    std::array<bool, 4> kinds{};    // kind n at n-1
    std::array<bool, 4> methods{};  // method n at n-1
    QString service;
    QString organisation;  // digits only
    int kind() const;      // the highest ticked, 0 when none
    int method() const;
};

// The referral grid's and treatment grid's columns (field, title).
struct GridColumn {
    const char* field;
    const char* title;
};
std::span<const GridColumn> referralColumns();
std::span<const GridColumn> treatmentColumns();
// The rows of one oncology id (the one value bound).
QString referralSql();
QString treatmentSql();

}  // namespace onco

// The editor of one movement's oncology data. The movement is the current
// row of the card's movement dataset.
class OncologyEditor {
public:
    OncologyEditor(TDM& dm, Dataset& pacmov, UserDialogs& dialogs);

    // Gives the movement an oncology id when it has none (null or 0) and
    // loads its rows; the tick rules run as for clicks.
    void open();

    qint64 id() const { return m_id; }
    const QString& mkb() const { return m_mkb; }
    const QString& criterion() const { return m_criterion; }
    const onco::OncoCase& data() const { return m_data; }
    onco::Header& header() { return m_data.header; }

    // Tick rules.
    void clickSignResult(int sign, int code, bool on);
    void clickSignDate(int sign, bool on);
    void clickMarkerResult(int marker, int code, bool on);
    void clickMarkerDate(int marker, bool on);
    void setSignDate(int sign, const QDate& date);
    void setMarkerDate(int marker, const QDate& date);
    void setContraindication(int code, bool on, const QDate& date);
    void setPurpose(int purpose, bool on);
    void setConsiliumDate(const QString& text);
    void setSuspicion(bool on) { m_data.suspicion = on; }

    bool signBold(int sign) const { return m_data.signs[sign - 1].anyTicked(); }
    bool markerBold(int marker) const { return m_data.markers[marker - 1].anyTicked(); }
    // The diagnosis hint a sign shows now (sign 1: its two lines).
    QString signHint(int sign) const { return m_hints[sign - 1]; }
    QString sign1FirstLine() const { return m_sign1FirstLine; }
    bool consiliumDateShown() const { return !m_data.purposes[0] && !m_data.purposes[4]; }

    // OK: writes the header and rewrites the four lists. Everything is
    // checked before anything is deleted; a refused or failed save writes
    // nothing and says why (false).
    bool save();
    // A stage, T, N or M picked in the header grid: stored with the rest.
    bool pick(onco::HeaderColumn column, int pickedId);

    // Referrals of the movement ("Подозрение на ЗНО").
    bool addReferral(const onco::ReferralInput& input);
    void deleteReferral(const QVariant& referralId);
    // Treatments: asks, then deletes the row and its injections.
    bool deleteTreatment(const QVariant& treatmentId);

private:
    void ensureId();
    void load();
    void checkProv();
    void writeLists();

    TDM& m_dm;
    Dataset& m_pacmov;
    UserDialogs& m_dialogs;
    qint64 m_id = 0;
    QString m_mkb, m_criterion;
    onco::OncoCase m_data;
    std::array<QString, 10> m_hints;
    QString m_sign1FirstLine;
};

}  // namespace taven
