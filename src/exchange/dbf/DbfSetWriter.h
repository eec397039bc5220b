#pragma once
// Writes cases into an open DBF exchange set: the seventeen tables created
// empty in one folder, the rows of each case appended and posted one by one,
// the demand row last. A value its field cannot hold (too long, too wide a
// number, a character code page 866 lacks) is written as the field allows
// and logged with the case; a value that is no number or date where the
// field wants one, or a failing read, ends the case with an error.

#include "exchange/dbf/DbfExportSource.h"
#include "exchange/dbf/DbfSetLayout.h"
#include "platform/Money.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <stdexcept>

namespace taven::exchange {

inline constexpr const char* kDbfNoOutOfRegionRow = "Нет данных иногороднего (PACINO)";

// A source value that does not convert to what its field holds.
class DbfConversionError : public std::runtime_error {
public:
    explicit DbfConversionError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

struct DbfSetSettings {
    QString workingLpu;           // code of LPUWork ("001")
    QString regionCode;           // two digits
    QStringList article9Lpus;     // organisations whose article 9 coefficient is 1.25
};

// The one row of demand. Dates left invalid are written empty.
struct DbfDemand {
    QString lpu;
    QDate dateSend, accountDate, begPeriod, endPeriod;
    qint64 accountNumber = 0;
    Money accountSum;
    int recordCount = 0;
    bool withChecksum = false; // c_sum and version are written in package mode only
    QString version;
};

// The text the checksum covers: lpu, pack_type, date_send, rec_cnt,
// file_count, beg_period, end_period, account_d, account_n, account_s as
// plain numbers and dd.mm.yyyy dates, run together.
QString demandChecksumText(const DbfDemand& demand);
int demandChecksum(const QByteArray& text);

// The case key: status digit, organisation, two year digits of the earliest
// admission in the case's organisation, case-history number padded to ten.
QString dbfIdRecord(const DbfCase& c, const std::vector<DbfMovement>& movements);

class DbfSetWriter {
public:
    // Creates the seventeen tables in the folder (files of the same names
    // are replaced), their headers dated with the run's date.
    DbfSetWriter(const QString& folder, DbfExportSource& source, const DbfSetSettings& settings,
                 const QDate& runDate = QDate::currentDate());
    ~DbfSetWriter();
    DbfSetWriter(const DbfSetWriter&) = delete;
    DbfSetWriter& operator=(const DbfSetWriter&) = delete;

    // Writes one case as number npp of the set. Throws on a failure the case
    // cannot survive; the rows posted before stay. The log lines of the case
    // (field errors it survived, without the closing date) are in caseLog().
    void writeCase(const DbfCase& c, int npp);
    const QStringList& caseLog() const;

    // Sum of every amount written to ksgpay and hosppay, each as written.
    Money moneyTotal() const;

    void writeDemand(const DbfDemand& demand);
    // Writes the headers and closes every table.
    void close();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace taven::exchange
