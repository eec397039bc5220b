#pragma once
// A treatment service of a movement's oncology case (ZNO_LECHENIE) and its
// drug injections (ZNO_LEK_PR), without widgets: what each kind of service
// shows, loading, the checks and values of the save, and the injections.
// Nothing commits here: the rows join the card's transaction in savepoints.

#include "card/Oncology.h"

#include <QDate>
#include <QString>
#include <QVariant>

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace taven {

class Dataset;
class TDM;
class UserDialogs;

namespace treatment {

inline constexpr const char* kCaption = "Лечение";
inline constexpr const char* kNoKind = "Не выбрано лечение!";
inline constexpr const char* kNoCycle = "Не выбран Цикл лекарственной терапии !";
inline constexpr const char* kNoLine = "Лекарственная противоопухолевая терапия !";
inline constexpr const char* kNoFractions = "Не проставленно кол-во фракций! минимально \"0\"";
inline constexpr const char* kNoInjectionDate = "Не заполнено поле \"Дата введения лекарственного препарата\"";
inline constexpr const char* kBadPeriod = "НЕ верный период";
inline constexpr const char* kDeleteInjectionQuestion = "Вы действитеьно хотите удалить запись c №=";
inline constexpr const char* kTooLarge = "Больше допустимого значения";

using Choice = onco::Choice;
std::span<const Choice> kinds();         // TIP_USL 1..6
std::span<const Choice> surgeryTypes();  // HIR_TIP 1..6
std::span<const Choice> lines();         // LEK_TIP_L 1..8
std::span<const Choice> cycles();        // LEK_TIP_V 1..4
std::span<const Choice> radioTypes();    // LUCH_TIP of kind 3, 1..3
std::span<const Choice> chemoRadioTypes();  // LUCH_TIP of kind 4, 1..3
inline constexpr const char* kProphylaxis = "Признак проведения профилактики тошноты и рвотного рефлекса. ";

// What the form shows for the ticked kind (0: none). The drug panel and the
// injection list are shown whatever the kind: no kind hides them.
struct Shown {
    bool surgery = false, lines = false, cycles = false, radio = false, chemoRadio = false;
    bool prophylaxis = false, fractions = false, measures = false;
    bool operator==(const Shown&) const = default;
};
Shown shownFor(int kind, bool infection);

// The service as the form holds it.
struct Service {
    int kind = 0;  // the ticked kind, 0 when none
    std::array<bool, 6> surgery{};
    std::array<bool, 8> lines{};
    std::array<bool, 4> cycles{};
    std::array<bool, 3> radio{};       // kind 3 (type 3 is never shown)
    std::array<bool, 3> chemoRadio{};  // kind 4
    bool prophylaxis = false;
    QString fractions, weight, height, area;
    bool operator==(const Service&) const = default;
};

// A typed value above its limit draws a warning (not a refusal).
bool tooLarge(const QString& weight, const QString& height, const QString& area);

// The drug panel; the dates as typed ("dd.mm.yyyy", blank when nothing is).
struct Injection {
    QString dateText = QString::fromLatin1(onco::kBlankDate);
    QString untilText = QString::fromLatin1(onco::kBlankDate);  // blank: one injection
    QString regnum, scheme, mark, unit, route;
    QString dose, count;  // as typed
};

// One row of the injection list.
struct InjectionRow {
    int id = 0;
    QDate date;
    QString regnum, scheme, mark, unit, route;
    double dose = 0;
    int count = 0;
};

}  // namespace treatment

class TreatmentEditor {
public:
    // Edits the service treatmentId of the movement's oncology id, or adds
    // one (nothing). The movement gives the id and the period.
    TreatmentEditor(TDM& dm, Dataset& pacmov, UserDialogs& dialogs, const QString& mkb,
                    std::optional<int> treatmentId);

    bool editing() const { return m_editing; }
    int serviceId() const { return m_serviceId; }
    bool infection() const { return m_infection; }
    treatment::Service& service() { return m_service; }
    // Ticking a kind clears the other five.
    void tickKind(int kind, bool on);

    // "<< добавить": false with a message when refused (a half-typed end
    // date too: it is no period).
    bool addInjection(const treatment::Injection& injection);
    bool deleteInjection(int id);
    std::vector<treatment::InjectionRow> injections() const;

    // "Сохранить": false with a message when a check refuses.
    bool save();
    // The form closed: a new service that was never saved takes the
    // injections added to it along, so that they never join the next new
    // service of the movement.
    void dropUnsaved();

private:
    int nextServiceId() const;

    TDM& m_dm;
    Dataset& m_pacmov;
    UserDialogs& m_dialogs;
    qint64 m_listId = 0;
    bool m_infection = false;
    bool m_editing = false;
    int m_serviceId = 1;
    treatment::Service m_service;
};

}  // namespace taven
