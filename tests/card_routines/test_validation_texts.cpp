// The starter reference set names every validation code the program stores,
// so that the case list's status panel says what is wrong with a case.

#include "card/CaseChecks.h"
#include "data/StarterReference.h"
#include "platform/Csv.h"

#include <QMap>

#include <gtest/gtest.h>

using namespace taven;

TEST(ValidationTexts, EveryCodeTheProgramSetsHasAShortText)
{
    QMap<int, QString> texts;
    CsvReader csv(starterReferenceFile(QStringLiteral("ERRTYPE")));
    const int id = csv.fieldIndex(QStringLiteral("ERRTYPE_ID"));
    const int name = csv.fieldIndex(QStringLiteral("ERRTYPE_NAME"));
    ASSERT_GE(id, 0);
    ASSERT_GE(name, 0);
    while (csv.next())
        texts.insert(csv.value(id).toInt(), csv.value(name));

    QList<int> codes{kCaseValid, kCodeImportedUnchecked, kCodeBedDaysFailed, kCodeBedDaysRecountFailed};
    for (const CaseCheck& check : caseChecks())
        codes << check.code;
    for (int code : codes) {
        const QString text = texts.value(code);
        EXPECT_FALSE(text.trimmed().isEmpty()) << "code " << code;
        EXPECT_LE(text.size(), 100) << "code " << code;  // ERRTYPE_NAME's width
    }
    EXPECT_EQ(texts.value(kCaseValid), QStringLiteral("Ошибок нет"));
    EXPECT_EQ(texts.value(86), QStringLiteral("Нет действующей КСГ"));
}
