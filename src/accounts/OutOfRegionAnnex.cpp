/*
 * Builds the out-of-region annex of an account, with one row per case. readAnnexCases first
 * collects every PACIENT row, joined with its PACINO row. Only after that query is read does it
 * ask RegistryMovementReader for each case's movements, which give the treatment dates and the
 * diagnoses. fillOutOfRegionAnnex writes those cases into a worksheet in one of two layouts. In
 * the Before2009 layout the special-case flags come from annexSpecialCaseFlags. In the From2009
 * layout they are the stored characters. annexAddress joins the address in the style of each
 * layout.
 */
#include "accounts/OutOfRegionAnnex.h"

#include "accounts/RegistryCaseRows.h"
#include "accounts/RegistryCells.h"
#include "data/Sql.h"
#include "platform/workbook/Worksheet.h"

#include <QSqlQuery>

namespace taven {

namespace {

using namespace registry_cells;

QString textOf(const QVariant& v) { return sql::textOf(v).trimmed(); }

bool blank(const QString& s) { return s.trimmed().isEmpty(); }

} // namespace

std::vector<AnnexCase> readAnnexCases(const RegistryReader& reader, bool byHistoryNumber)
{
    // The left join keeps a case that has no PACINO row, so its representative, insurer, territory
    // and stored flags come from null columns. The rows are ordered by organisation, then by
    // discharge profile, then by case-history number or surname.
    QSqlQuery q = sql::run(
        reader.database(),
        QStringLiteral("select p.INDEF, p.LPU, p.PSERIA, p.PNUMBER, p.SUR_NAME, p.FIRST_NAME, p.LAST_NAME, i.FIO,"
                       " i.COMPANY, i.COMP_PLACE, i.TERR, p.POST_IDX, p.PLACE, p.RAION, p.STREET, p.HOME, p.KORP,"
                       " p.ROOM, p.BDATE, p.SEX, p.DELIVERY, p.SERIA, p.NUMBER, p.PASPORTTYPE, p.KONTING, i.OS_SL"
                       " from PACIENT p left join PACINO i on i.INDEF = p.INDEF and i.LPU = p.LPU"
                       " where p.ACCOUNT = ? and p.AC_DATE = ?") +
            reader.lpuCondition("p.LPU") +
            (byHistoryNumber ? QStringLiteral(" order by p.LPU, p.OUT_PROF, p.NIB")
                             : QStringLiteral(" order by p.LPU, p.OUT_PROF, p.SUR_NAME")),
        reader.accountValues());
    std::vector<std::pair<CaseKey, AnnexCase>> read;
    while (q.next()) {
        AnnexCase c;
        c.passportSeries = textOf(q.value(2));
        c.passportNumber = textOf(q.value(3));
        c.surname = textOf(q.value(4));
        c.firstName = textOf(q.value(5));
        c.patronymic = textOf(q.value(6));
        c.representative = textOf(q.value(7));
        c.company = textOf(q.value(8));
        c.companyPlace = textOf(q.value(9));
        c.territory = textOf(q.value(10));
        c.postIndex = textOf(q.value(11));
        c.place = textOf(q.value(12));
        c.district = textOf(q.value(13));
        c.street = textOf(q.value(14));
        c.home = textOf(q.value(15));
        c.building = textOf(q.value(16));
        c.room = textOf(q.value(17));
        c.birthDate = sql::dateOf(q.value(18));
        c.sex = sql::intOf(q.value(19));
        c.delivery = sql::intOf(q.value(20));
        c.policySeries = textOf(q.value(21));
        c.policyNumber = textOf(q.value(22));
        c.passportType = sql::intOf(q.value(23));
        c.contingent = sql::intOf(q.value(24));
        c.specialCase = textOf(q.value(25));
        // The key takes the organisation from column 1 (LPU) and the case id from column 0
        // (INDEF). These are the reverse of their positions in the select list.
        read.push_back({CaseKey{textOf(q.value(1)), int(sql::keyOf(q.value(0)))}, std::move(c)});
    }
    RegistryMovementReader moves(reader.database());
    std::vector<AnnexCase> out;
    for (auto& [ref, c] : read) {
        const std::vector<RegistryMovement> m = moves.movements(ref);
        // A case with no movements keeps invalid treatment dates and an empty diagnosis list. That
        // blocks flags 1 and 4 in the older layout and leaves its date cells to dateCell.
        if (!m.empty()) {
            // Movements come ordered by DATE_OUT, then DATE_IN, then MESL descending. So the start
            // is the admission of the earliest-discharged movement, and the end is the discharge
            // of the latest.
            c.treatmentBegin = m.front().admission;
            c.treatmentEnd = m.back().discharge;
        }
        // Every movement adds its MKB, blank ones included. Only the From2009 layout drops the
        // blanks when it writes.
        for (const RegistryMovement& one : m)
            c.diagnoses << one.mkb;
        out.push_back(std::move(c));
    }
    return out;
}

// Gives the flags 1 to 5 in ascending order, joined by commas. For example, no policy, passport
// type 1, an adult at discharge and a blank patronymic give "1,5".
QString annexSpecialCaseFlags(const AnnexCase& c)
{
    const bool noPolicy = blank(c.policySeries) && blank(c.policyNumber);
    const bool passport = c.passportType == 1 || c.passportType == 5;
    // Under 14 at discharge: a child's birth certificate, not a passport.
    const QDate fourteen = c.birthDate.isValid() ? c.birthDate.addMonths(168) : QDate();
    // 168 months is fourteen years. The fourteenth birthday must fall strictly before the
    // discharge. A discharge on the birthday itself therefore counts as a child, which gives flag
    // 4 rather than 1.
    const bool adult = fourteen.isValid() && c.treatmentEnd.isValid() && fourteen < c.treatmentEnd;
    QStringList flags;
    if (noPolicy && passport && adult)
        flags << QStringLiteral("1");
    if (noPolicy && c.passportType == 9)
        flags << QStringLiteral("2");
    if (c.contingent == 10)
        flags << QStringLiteral("3");
    // This requires both dates to be valid. A missing birth date or discharge gives neither flag 1
    // nor flag 4.
    if (noPolicy && passport && fourteen.isValid() && c.treatmentEnd.isValid() && !adult)
        flags << QStringLiteral("4");
    if (blank(c.patronymic))
        flags << QStringLiteral("5");
    return flags.join(QLatin1Char(','));
}

// Example for From2009: district "D", blank place, street "S", home "5", no building, room "3".
// This gives "D,ул. S 5 кв. 3".
QString annexAddress(const AnnexCase& c, AnnexLayout layout)
{
    QString a;
    if (layout == AnnexLayout::Before2009) {
        // The older layout always writes the post index and place, with their separators, even
        // when they are empty. The district is tested untrimmed.
        a = c.postIndex + u(" ") + c.place + u(", ");
        if (!c.district.isEmpty())
            a += c.district + u(" ");
        a += u("ул. ") + c.street + u(" ") + c.home;
    } else {
        if (!blank(c.district))
            a += c.district + u(",");
        if (!blank(c.place))
            a += c.place + u(",");
        a += u("ул. ") + c.street + u(" ") + c.home;
        if (!c.building.isEmpty())
            a += u(" корп. ") + c.building;
    }
    if (!c.room.isEmpty())
        a += u(" кв. ") + c.room;
    return a;
}

// The header block is built 16 columns wide but only 14 columns are written. Block row r lands on
// sheet row top + r - 1. Block row 8 stays empty, and case k goes to block row 8 + k.
void fillOutOfRegionAnnex(Worksheet& sheet, const AnnexInput& in, AnnexLayout layout,
                          const RegistryProgress& progress)
{
    const bool older = layout == AnnexLayout::Before2009;
    const int n = static_cast<int>(in.cases.size());
    ValueBlock b(n + 8, 16);
    const QString number = QString::number(in.account.number);
    if (older) {
        b.set(1, 1, u("Приложение к реестру медицинских услуг (счет № ") + number + u(" от ") +
                        dmy(in.account.date) + u(")"));
        b.set(2, 1, u("с дополнительной информацией по застрахованным за пределами Ютгинской области."));
        b.set(3, 1, in.lpuLine);
        b.set(4, 1, in.periodLine);
    } else {
        b.set(1, 1, u("Дополнительная информация к реестру счета №") + number + u(" от ") + dmy(in.account.date));
        b.set(2, 1, u("на оплату медицинской помощи, оказанной гражданам, застрахованным за пределами ЮТГ"));
        b.set(3, 1, in.periodLine);
        b.set(4, 1, in.lpuLine);
    }
    b.putRow(6, {u("№ п/п"), u("Паспорт"), {}, u("ФИО / ФИО представителей"), u("СМО"), u("Код терр"),
                 u("Адрес регистрации гражданина"), u("Дата рождения"), u("Пол"), u("Вид мед. помощи"),
                 u("Дата начала лечения"), u("Дата окончания лечения"), u("Код МКБ"), u("Признак особый случай")});
    b.putRow(7, {{}, u("серия"), u("номер")});
    int k = 0;
    for (const AnnexCase& c : in.cases) {
        // The numbering is 1-based and counts cases in their input order.
        ++k;
        QString name = fullName(c.surname, c.firstName, c.patronymic);
        if (!blank(c.representative))
            name += u(" / ") + c.representative;
        QStringList diagnoses = c.diagnoses;
        // Only the newer layout drops blank diagnoses. The older one keeps them, which can leave
        // ", , " runs in the joined cell.
        if (!older)
            diagnoses.removeIf([](const QString& d) { return blank(d); });
        QString flags;
        if (older) {
            flags = annexSpecialCaseFlags(c);
        } else {
            // Each character of the stored value becomes one flag, so a stored "15" prints as
            // "1,5".
            const QString stored = c.specialCase.trimmed();
            QStringList chars;
            for (QChar ch : stored)
                chars << QString(ch);
            flags = chars.join(QLatin1Char(','));
        }
        // The care-type column is 4 only in the older layout with delivery 2; every other case
        // gets 1.
        b.putRow(8 + k, {k, text(c.passportSeries), text(c.passportNumber), text(name),
                         text(older ? c.company + u(", ") + c.companyPlace : c.company), text(c.territory),
                         text(annexAddress(c, layout)), dateCell(c.birthDate),
                         text(c.sex == 1 ? u("М") : c.sex == 2 ? u("Ж") : QString()),
                         older && c.delivery == 2 ? 4 : 1, dateCell(c.treatmentBegin), dateCell(c.treatmentEnd),
                         text(diagnoses.join(u(", "))), text(flags)});
        // progress is called after each row with (rows done, total).
        if (progress)
            progress(k, n);
    }

    const int top = older ? 1 : 3;
    // Only columns 1 to 14 of the block reach the sheet.
    ValueBlock written(n + 8, 14);
    for (int r = 1; r <= n + 8; ++r)
        for (int c = 1; c <= 14; ++c)
            written.set(r, c, b.at(r, c));
    sheet.setRange(top, 1, written);
    // lastCase is the sheet row of the last case. For example, top 1 and 5 cases put rows 9 to 13
    // under thin borders.
    const int lastCase = top + 7 + n;
    // With no cases, the row range would be empty, so no borders are drawn.
    if (n > 0)
        sheet.setBorders(CellRange::of(top + 8, 1, lastCase, 14), BorderLine::Thin);

    // A missing payee gives a default-constructed Requisites for the director and chief accountant
    // names.
    const Requisites payee = in.payee.value_or(Requisites{});
    // The signature block starts three rows below the last case, leaving two empty rows between
    // them.
    const int s = lastCase + 3;
    ValueBlock sign(4, 16);
    sign.putRow(1, {u("Руководитель"), {}, {}, payee.director});
    sign.set(2, older ? 5 : 6, u("М.П."));
    sign.putRow(4, {u("Главный бухгалтер"), {}, {}, payee.chiefAccountant});
    sheet.setRange(s, 1, sign);
    for (int r = s; r < s + 4; ++r) {
        // Each of the four signature rows merges columns 1 to 3 for its label. The newer layout
        // also merges columns 4 and 5.
        sheet.merge(CellRange::of(r, 1, r, 3));
        if (!older)
            sheet.merge(CellRange::of(r, 4, r, 5));
    }
    if (older) {
        for (int r : {s, s + 2, s + 3}) {
            sheet.merge(CellRange::of(r, 4, r, 6));
            sheet.setAlignment(CellRange::of(r, 4, r, 6), HAlign::Left);
        }
        sheet.setAlignment(CellRange::single(s + 1, 6), HAlign::Center);
        // Inserting two rows at the top moves everything written so far down by two. The older
        // table, written from row 1, then starts on row 3 like the newer one, and rows 1 and 2
        // receive the labels below.
        sheet.insertRows(1, 2);
        sheet.merge(CellRange::of(1, 13, 1, 14));
        sheet.setValue(1, 13, CellValue(u("Конфиденциально")));
        sheet.setAlignment(CellRange::of(1, 13, 1, 14), HAlign::Left);
        sheet.setValue(2, 13, CellValue(u("Экз. №")));
        sheet.setAlignment(CellRange::single(2, 13), HAlign::Left);
    }
}

} // namespace taven
