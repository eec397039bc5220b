/*
 * Implements the card's widget-free rules as pure functions over passed-in values; the only shared
 * state is one constant set of refused characters. The save checks run in a fixed order and return
 * the first stop with the widget to focus. The dataset overload of dischargeBeforeAdmission copies
 * the movement rows into MovementDatesRow values and hands them to the list overload.
 * failedWriteMessage turns a caught exception into the text shown after a failed write.
 */
#include "card/CardRules.h"

#include "data/DataError.h"
#include "data/Dataset.h"
#include "data/LockWait.h"
#include "data/Sql.h"

#include <QStringList>

namespace taven {

namespace {

// A first-character test never matches an empty value.
bool startsWith(const QString& text, QChar c) { return !text.isEmpty() && text.at(0) == c; }

// Decodes a UTF-8 literal, which is how the Cyrillic messages here are turned into QString.
QString u(const char* text) { return QString::fromUtf8(text); }

}  // namespace

std::optional<SaveStop> firstFailedSaveCheck(const SaveCheckValues& v)
{
    const QString rezobr = v.rezobr.trimmed();
    const QString ishod = v.ishod.trimmed();
    const QString otkaz = v.otkaz.trimmed();
    const bool refusalMes = v.mesl.trimmed() == QLatin1String(kRefusalMes);
    // An OTKAZ of "0" counts as no reason given, the same as an empty one.
    const bool noReason = otkaz.isEmpty() || otkaz == QLatin1String("0");

    // Checks 1 and 2 come before the emptiness checks; a refusal with an empty REZOBR skips check
    // 1, because startsWith fails on empty text, and stops at check 3.
    if (v.refusal && startsWith(rezobr, u'1'))
        return SaveStop{1, u("Вы не заполнили результат"), CardFocus::Rezobr};
    if (v.refusal && startsWith(ishod, u'1'))
        return SaveStop{2, u("Вы не заполнили исход"), CardFocus::Ishod};
    if (rezobr.isEmpty())
        return SaveStop{3, u("Вы не заполнили поле резобр"), CardFocus::Rezobr};
    if (ishod.isEmpty())
        return SaveStop{4, u("Вы не заполнили поле исход"), CardFocus::Ishod};
    if (!v.refusal && startsWith(rezobr, u'3'))
        return SaveStop{5, u("Вы не заполнили результат"), CardFocus::Rezobr};
    if (!v.refusal && startsWith(ishod, u'3'))
        return SaveStop{6, u("Вы не заполнили исход"), CardFocus::Ishod};
    if (noReason && v.refusal)
        return SaveStop{7, u("Вы у отказника не указали причину отказа"), CardFocus::OtkazCb};
    if (!noReason && !v.refusal)
        return SaveStop{8, u("Вы указали причину отказа (а у Вас не отказник) удалите причину отказа"),
                        CardFocus::OtkazCb};
    // MESL must equal kRefusalMes exactly after trimming; any other text counts as no refusal MES.
    if (!refusalMes && v.refusal)
        return SaveStop{9, u("Вы не указали МЭС 6400001 у отказника"), CardFocus::RefusalBox};
    if (refusalMes && !v.refusal)
        return SaveStop{10, u("У вас не поставили отказник, но при этом у вас указан МЭС 6400001 отказника"),
                        CardFocus::RefusalBox};
    return std::nullopt;
}

std::optional<SaveStop> dischargeBeforeAdmission(const QList<MovementDatesRow>& rows)
{
    for (int i = 0; i < rows.size(); ++i) {
        const MovementDatesRow& m = rows[i];
        // A row with either date invalid is skipped, and equal dates pass. Admission 10.03 with
        // discharge 09.03 in the second row gives a stop naming movement № 2.
        if (!m.in.isValid() || !m.out.isValid() || m.out >= m.in)
            continue;
        const QString format = QStringLiteral("dd.MM.yyyy");
        // Check 0 marks a stop outside the ten numbered save checks.
        return SaveStop{0,
                        u("Движение № %1 (профиль %2): дата выписки %3 раньше даты поступления %4")
                            .arg(i + 1)
                            .arg(m.prof.trimmed(), m.out.toString(format), m.in.toString(format)),
                        CardFocus::MovementGrid};
    }
    return std::nullopt;
}

std::optional<SaveStop> dischargeBeforeAdmission(const Dataset& movements)
{
    if (!movements.isActive())
        return std::nullopt;
    const int prof = movements.fieldIndex(QStringLiteral("PROF"));
    const int in = movements.fieldIndex(QStringLiteral("DATE_IN"));
    const int out = movements.fieldIndex(QStringLiteral("DATE_OUT"));
    QList<MovementDatesRow> rows;
    // Values are read by row index through valueAt, so the dataset's current row is not moved.
    for (int row = 0; row < movements.recordCount(); ++row)
        rows << MovementDatesRow{sql::textOf(movements.valueAt(row, prof)), sql::dateOf(movements.valueAt(row, in)),
                                 sql::dateOf(movements.valueAt(row, out))};
    return dischargeBeforeAdmission(rows);
}

// Digits are appended in the order 1, 2, 4; a case with no series, no number and no patronymic
// gives "14".
QString specialCaseDigits(const QString& seria, const QString& number, int konting, const QString& patronymic)
{
    QString out;
    if (seria.trimmed().isEmpty() && number.trimmed().isEmpty())
        out += u'1';
    if (konting == 10)
        out += u'2';
    if (patronymic.trimmed().isEmpty())
        out += u'4';
    return out;
}

bool nibCharRefused(QChar c)
{
    static const QString refused = u("!@#№;$%^:&?*()=<>,'{}[]\"");
    return refused.contains(c);
}

QString normalizeNib(const QString& nib)
{
    QString s = nib.trimmed();
    int i = 0;
    // Zeros are stripped before the blanks are removed, so "0 012" becomes " 012" and then "012";
    // a zero after an inner blank survives.
    while (i < s.size() && s.at(i) == u'0')
        ++i;
    s = s.mid(i);
    s.remove(u' ');
    return s;
}

QString padLpuHome(const QString& value)
{
    if (value.isEmpty())
        return value;
    // rightJustified pads but never truncates: "7" becomes "007", and "1234" stays as it is.
    return value.rightJustified(3, u'0').trimmed();
}

QString padLpuDirect(const QString& value, const QString& regionCode)
{
    if (value.isEmpty())
        return value;
    // With region "45", "12" becomes "45" + "0" + "012" = "450012"; a 4- or 5-character value is
    // not padded but still gets the prefix.
    if (value.size() < 6)
        return regionCode + u'0' + value.rightJustified(3, u'0').trimmed();
    return value.trimmed();
}

QString rewriteTalon(const QString& text)
{
    if (text.size() != 8)
        return text;
    // "12345678" becomes "12.34.5678".
    return text.left(2) + u'.' + text.mid(2, 2) + u'.' + text.mid(4, 4);
}

QVariant talonValue(const QString& boxText)
{
    QString digits = boxText;
    // Only the digit test strips the mask's points, blanks and underscores; the value stored is
    // the trimmed box text with its points.
    digits.remove(u'.').remove(u' ').remove(u'_');
    return digits.isEmpty() ? QVariant() : QVariant(boxText.trimmed());
}

QStringList rehabilitationScales()
{
    return {QStringLiteral("shrm1"), QStringLiteral("shrm2"), QStringLiteral("shrm3"),
            QStringLiteral("shrm4"), QStringLiteral("shrm5"), QStringLiteral("shrm6")};
}

bool rehabilitationScaleEnabled(const QVariant& reab) { return !reab.isNull() && reab.toInt() == 1; }

RepresentativeName splitRepresentative(const QString& fio)
{
    RepresentativeName r;
    const QString s = fio.trimmed();
    const int first = s.indexOf(u' ');
    // A name of one word fills only FAM; "ivanov ivan petrovich" gives IVANOV, IVAN and petrovich
    // as typed.
    r.fam = (first < 0 ? s : s.left(first)).trimmed().toUpper();
    if (first < 0)
        return r;
    const int second = s.indexOf(u' ', first + 1);
    r.im = (second < 0 ? s.mid(first + 1) : s.mid(first + 1, second - first - 1)).trimmed().toUpper();
    if (second >= 0)
        r.ot = s.mid(second + 1);
    return r;
}

bool birthDateSuspicious(const QDate& date, const QDate& earliest)
{
    // An invalid date or limit never counts as suspicious.
    return date.isValid() && earliest.isValid() && date <= earliest;
}

bool kontingOffered(int socium, const QVariant& typek, const QVariant& code)
{
    // a comparison with a missing value fails, as in a filter of the query
    if (typek.isNull())
        return false;
    // For status 1 the CODE value is not looked at.
    if (socium == 1)
        return typek.toInt() != 1;
    return typek.toInt() != 0 && !code.isNull() && code.toInt() != 1;
}

QString failedWriteMessage(const QString& stopText, const std::exception& failure)
{
    // A held row replaces the whole message, and stopText is dropped.
    if (dynamic_cast<const RowLockedError*>(&failure))
        return QString::fromUtf8(kCaseHeldMessage);
    const auto* data = dynamic_cast<const DataError*>(&failure);
    const QString cause = data ? data->text() : QString::fromUtf8(failure.what());
    if (stopText.isEmpty())
        return cause;
    // When the exception carries no text, only the stop's own text is shown.
    return cause.isEmpty() ? stopText : stopText + QLatin1Char('\n') + cause;
}

}  // namespace taven
