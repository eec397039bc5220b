#pragma once
// The operation record editor without its widgets: one OPERLIST row of the
// current movement and its devices (MED_DEV), workers (MR_USL_N) and MES
// services (OPER_USL). Keys come from the generator GEN_OPER_LIST; the list
// id and record number live in operContext() (CardLists.h). Nothing here
// commits: the card's OK or Cancel ends the transaction.

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>
#include <span>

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
// An edit of an operation row that met no row (its record number gone or
// never given): nothing was saved, and the user is told so.
inline constexpr const char* kOperationNotChanged =
    "Операция не найдена в списке (её удалили или изменили): изменения не сохранены";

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
// The list's select with parameters :id and :npp_oper; NPP comes first and
// stays out of the grid.
QString childSql(ChildList list);
struct ChildColumn {
    const char* field;
    const char* title;
};
// The shown columns of a list, in order.
std::span<const ChildColumn> childColumns(ChildList list);

// The plain lists the card's editors pick codes from (the reference-book
// form over SprQuery): the operation record and its add dialogs, and the
// unit and route of a drug injection of the treatment editor.
enum class ListPicker { Profile, Specialty, MesNomenclature, Service, Device, InjectionUnit, InjectionRoute };
struct PlainList {
    QString caption;
    QString sql;
    QVariantMap params;
    QString valueField;  // the code taken
    QString nameField;   // the name shown beside it
};
PlainList plainList(ListPicker picker);
inline constexpr int kPlainListWidth = 680;

// Gives SprQuery (or any dataset) the list's statement and opens it.
void openPlainList(Dataset& rows, const PlainList& list);
struct Picked {
    QString code;
    QString name;
};
// The code and name of the list's current row when the picker was closed
// with a choice; nothing otherwise (see takenCode).
std::optional<Picked> pickedFromList(const Dataset& rows, const PlainList& list, bool chosen);

// The text of an integer box as a value for the database: empty is null,
// anything but a whole number is refused with a conversion error (DataError).
QVariant integerValue(const QString& text);
QString notAnInteger(const QString& text);

// A picker hands back a code only when it was closed with a choice and the
// code is not blank; anything else leaves the box as it was.
std::optional<QString> takenCode(bool chosen, const QString& code);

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

    // The current movement's MES decides the nomenclature list and the add
    // buttons of the child lists.
    QString movementMes() const;
    bool nomenclatureFromMesList() const;
    operrecord::AddButtons addButtons() const;
    // The date the operation-code list is chosen by: the movement's
    // discharge, else the editor's date.
    QDate nomenclatureDate() const;

    // The child lists are shown while the record has a list id and a number.
    bool childListsShown() const;
    // Opens a child list of the record (closed when childListsShown() is false).
    void openChildList(operrecord::ChildList list, Dataset& rows) const;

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
