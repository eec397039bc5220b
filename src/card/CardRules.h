#pragma once
// Rules of the case card's fields and of its OK that need no widget: the save
// checks with their texts, the special-case digits, the case-history number,
// organisation codes, the talon number and the representative's name.

#include <QChar>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <exception>
#include <optional>

namespace taven {

class Dataset;

// Where the card puts the focus after a stop.
enum class CardFocus { None, Rezobr, Ishod, OtkazCb, RefusalBox, MovementGrid };

// What the save checks read: the refusal box, REZOBR and ISHOD as text,
// OTKAZ as text, MESL of the movement the grid stands on.
struct SaveCheckValues {
    bool refusal = false;
    QString rezobr;
    QString ishod;
    QString otkaz;
    QString mesl;
};

struct SaveStop {
    int check = 0;        // 1..10 for the checks, 0 for other stops
    QString message;
    CardFocus focus = CardFocus::None;
};

// The refusal MES of a movement.
inline constexpr const char* kRefusalMes = "6400001";

// The first failing check of the ten, in order; nothing when all pass.
std::optional<SaveStop> firstFailedSaveCheck(const SaveCheckValues& v);

inline constexpr const char* kProfile40Message = "мэс не соответствует 40-у профилю, должен быть 6400001";

// A movement of the grid whose discharge precedes its admission: the stop
// names it by its number in the grid (from 1), its profile and its dates.
struct MovementDatesRow {
    QString prof;
    QDate in, out;
};
std::optional<SaveStop> dischargeBeforeAdmission(const QList<MovementDatesRow>& rows);
// The same over the rows of the movement dataset, pending edits included;
// its cursor stays where it is.
std::optional<SaveStop> dischargeBeforeAdmission(const Dataset& movements);
inline constexpr const char* kMovementPostMessage = "Не заполнено одно из обязательных полей в движении пациента";
// A write of the card met a row of the case that another user's transaction
// holds, or changed since this one began.
inline constexpr const char* kCaseHeldMessage =
    "Этот случай сейчас изменяет другой пользователь (или уже изменил его после того, как вы открыли карту). "
    "Изменения не сохранены. Закройте карту кнопкой «Отмена» и откройте случай снова.";

// What the user is told of a failed write of the card: the stop's own text
// and, on the next line, what failed; another user's hold on the case is
// said in so many words.
QString failedWriteMessage(const QString& stopText, const std::exception& failure);

// OS_SL digits of a blank special case: "1" no policy series and number,
// "2" a newborn (contingent 10), "4" no patronymic.
QString specialCaseDigits(const QString& seria, const QString& number, int konting, const QString& patronymic);

// ---- case-history number --------------------------------------------------

inline constexpr const char* kDuplicateNibMessage = "Предупреждение: Возможно повторение номера истории болезни ";

// A character the number box refuses as typed.
bool nibCharRefused(QChar c);
// Trimmed, leading zeros and inner blanks removed.
QString normalizeNib(const QString& nib);

// ---- organisation codes -----------------------------------------------------

// LPU_HOME: left-padded with "0" to 3 characters, trimmed; empty stays empty.
QString padLpuHome(const QString& value);
// LPU_DIRECT: shorter than 6 characters becomes the region prefix (region
// code followed by "0") and the value padded to 3; else only trimmed.
QString padLpuDirect(const QString& value, const QString& regionCode);

// ---- other fields ------------------------------------------------------------

// An 8-character talon text becomes "12.34.5678"; any other text stays.
QString rewriteTalon(const QString& text);
// The talon box's mask, and what its text stores: nothing while no digit is
// typed, else the text with its points.
inline constexpr const char* kTalonMask = "##.####.#####.###";
QVariant talonValue(const QString& boxText);

// The rehabilitation routing scale (SHRM) is chosen only with REAB checked.
QStringList rehabilitationScales();
bool rehabilitationScaleEnabled(const QVariant& reab);

struct RepresentativeName {
    QString fam;
    QString im;
    QString ot;
};
// FAM_P and IM_P: first and second word, trimmed and upper-cased; OT_P:
// everything after the second word as typed.
RepresentativeName splitRepresentative(const QString& fio);

inline constexpr const char* kBirthDateMessage = "возможна ошибка даты";
inline constexpr const char* kDefaultEarliestBirthDate = "01.01.1890";
// True when the date lies on or before the earliest plausible one.
bool birthDateSuspicious(const QDate& date, const QDate& earliest);

// Contingent rows offered for a social status: status 1 keeps the rows whose
// TYPEK is not 1, any other status those whose TYPEK is not 0 and CODE not 1.
bool kontingOffered(int socium, const QVariant& typek, const QVariant& code);

}  // namespace taven
