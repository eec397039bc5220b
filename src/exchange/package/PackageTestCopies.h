#pragma once
// The plain-text test copies of an account's registry pair that the older
// package form leaves in the XML test folder: one element or tag a line,
// values unescaped, windows-1251. Nothing reads them back.

#include "platform/AccountKey.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace taven::exchange {

struct TestCopyAccount {
    QString lpu;       // the working organisation
    AccountKey key;
    QString regionCode;
    QDate today = QDate::currentDate();
};

// "test.xml": one PERS per case of the account.
QStringList personsTestCopy(const QSqlDatabase& db, const TestCopyAccount& account);
// "test_<caption>.xml": one ZAP per movement of the account's cases.
QStringList dataTestCopy(const QSqlDatabase& db, const TestCopyAccount& account);

// The account types whose data copy is saved.
bool savesDataTestCopy(const QString& typeCaption);

// Lines joined by CR LF in windows-1251; throws CodePageError for a
// character the code page lacks and std::runtime_error when the file cannot
// be written.
void saveTestCopy(const QStringList& lines, const QString& path);

} // namespace taven::exchange
