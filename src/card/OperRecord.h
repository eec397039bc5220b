#pragma once
// The operation record editor without its widgets: one OPERLIST row of the
// current movement and its devices (MED_DEV), workers (MR_USL_N) and MES
// services (OPER_USL). Keys come from the generator GEN_OPER_LIST; the list
// id and record number live in operContext() (CardLists.h). Nothing here
// commits: the card's OK or Cancel ends the transaction.

#include <QDate>
#include <QString>
#include <QVariant>

namespace taven {

class Dataset;
class TDM;
class UserDialogs;

namespace operrecord {

inline constexpr const char* kDateOutsideMovement = "Дата операции не может быть вне диапазона периода лечения !";
inline constexpr const char* kNoProfile = "не выбран профиль";
inline constexpr const char* kProfileMissing = "Не заполнен профиль МП";
inline constexpr const char* kSpecialtyMissing = "Не заполнена специальность";
inline constexpr const char* kMesServices = "6400001";

// The calendar's date after choosing a month: a day the month lacks becomes
// its last day.
QDate withMonth(const QDate& date, int month);
QDate withYear(const QDate& date, int year);

struct AddButtons {
    bool service = false;
    bool device = false;
    bool worker = false;
};
AddButtons addButtonsFor(const QString& mes);

enum class ChildList { Devices, Workers, Services };
// The list's select with parameters :id and :npp_oper.
QString childSql(ChildList list);

}  // namespace operrecord

class OperRecordEditor {
public:
    OperRecordEditor(TDM& dm, Dataset& pacmov, UserDialogs& dialogs);

    // Boxes of the editor.
    QString nomenclature;  // eOPER
    QString profile;       // Edit3
    QString specialty;     // Edit4
    QDate date;            // Calendar1

    // The list id (written into the movement when it has none) and the
    // record number ("0" draws one), kept in operContext().
    void ensureKeys();

    // Specialty picker: refused with "не выбран профиль" while the profile is "0".
    bool specialtyPickAllowed();

    // Child rows of the record; each draws its NPP from GEN_OPER_LIST.
    // Call ensureKeys() first (the add buttons do).
    void addDevice(const QDate& installed, const QVariant& code, const QString& serial);
    void addWorker(const QVariant& number, const QVariant& prvs, const QString& workerCode);
    void addService(const QDate& day, const QString& code);
    void deleteChild(operrecord::ChildList list, const QVariant& npp);

    enum class SaveResult { Saved, StayOpen };
    // "Сохранить": checks the date against the movement and the profile and
    // specialty boxes, then inserts or updates the record.
    SaveResult save();

private:
    TDM& m_dm;
    Dataset& m_pacmov;
    UserDialogs& m_dialogs;
};

}  // namespace taven
