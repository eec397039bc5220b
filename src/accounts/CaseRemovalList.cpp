/*
 * Reads the case removal list from settings and clears the account of each listed case that
 * belongs to the working organisation. readCaseRemovalList turns each key's value into an entry by
 * splitting it at ";". removeListedCases then filters the entries by numeric organisation code,
 * checks each account number and date, and runs one prepared update per entry inside a single
 * dm.work.
 */
#include "accounts/CaseRemovalList.h"

#include "data/DM.h"
#include "data/Sql.h"
#include "platform/IniFile.h"

#include <QDate>

#include <stdexcept>

namespace taven {

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

} // namespace

std::vector<CaseRemovalEntry> readCaseRemovalList(const IniFile& settings)
{
    const QString section = QString::fromLatin1(CaseRemovalListSection);
    std::vector<CaseRemovalEntry> out;
    for (const QString& key : settings.keys(section)) {
        const QStringList parts = settings.readText(section, key).split(QLatin1Char(';'));
        CaseRemovalEntry e;
        bool ok = false;
        // parts.value gives an empty string for a missing field, so a value with fewer than four
        // fields still yields an entry.
        e.lpu = parts.value(0).trimmed().toInt(&ok);
        if (!ok)
            e.lpu = -1;
        e.nib = parts.value(1).trimmed();
        e.account = parts.value(2).trimmed();
        e.accountDate = parts.value(3).trimmed();
        out.push_back(e);
    }
    return out;
}

QStringList removeListedCases(TDM& dm, const QString& workingLpu, const std::vector<CaseRemovalEntry>& entries)
{
    bool ok = false;
    // Codes are compared as numbers, so " 0111" matches 111. The update itself binds the trimmed
    // text, so cases match by equal text code.
    const int w = workingLpu.trimmed().toInt(&ok);
    if (!ok)
        throw std::invalid_argument(
            u("Код ЛПУ \"%1\" в [Start] Lpu файла настроек не является числом").arg(workingLpu).toStdString());
    QStringList lines;
    int count = 0;
    dm.work([&] {
        // The organisation by equal code: a longer code that merely ends in
        // the same digits is another organisation.
        sql::Statement clear(dm.database(), u("update PACIENT set ACCOUNT = null, AC_DATE = null"
                                              " where NIB = ? and LPU = ? and AC_DATE = ? and ACCOUNT = ?"));
        for (const CaseRemovalEntry& e : entries) {
            // Entries of other organisations are skipped silently: they produce no report line and
            // are not counted.
            if (e.lpu != w)
                continue;
            try {
                bool numberOk = false;
                const int account = e.account.toInt(&numberOk);
                const QDate date = QDate::fromString(e.accountDate, u("dd.MM.yyyy"));
                if (!numberOk || !date.isValid())
                    throw DataError(u("Неверный номер или дата счета: %1 %2").arg(e.account, e.accountDate));
                dm.part([&] { clear.exec({sql::text(e.nib), sql::text(workingLpu.trimmed()), date, account}); });
                // Counts entries whose update ran, even ones that matched no case.
                ++count;
            } catch (const DataError&) {
                lines << u("Ошибка-") + e.nib;
            }
        }
    });
    lines << u("Обновлено записей: ") + QString::number(count);
    return lines;
}

} // namespace taven
