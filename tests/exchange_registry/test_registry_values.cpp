// Registry texts of database values, name splits and the code tables.

#include "exchange/registry/RegistryExport.h"
#include "exchange/registry/RegistryValues.h"

#include <gtest/gtest.h>

using namespace taven;

// Dotted dd.MM.yyyy text becomes ISO text. The 30.12.1899 date, the all-zero and blank-mask forms
// and empty text all come out empty, and text already in ISO form passes through unchanged. Each
// failure is labelled with its input.
TEST(RegistryValues, Dates)
{
    struct Row {
        const char* in;
        const char* toXml;
    };
    for (const Row& r : {Row{"05.03.2024", "2024-03-05"}, Row{"30.12.1899", ""}, Row{"00.00.0000", ""},
                         Row{"  .  .    ", ""}, Row{".  .", ""}, Row{"", ""}, Row{"2024-03-05", "2024-03-05"}})
        EXPECT_EQ(DateToXml(QString::fromLatin1(r.in)).toStdString(), r.toXml) << r.in;
    // An impossible calendar date throws, while the blank and zero forms above quietly give empty
    // text.
    EXPECT_THROW(DateToXml(QStringLiteral("31.02.2024")), RegistryValueError);
    // The QDate overload treats 30.12.1899 and an invalid QDate the same way as the text forms:
    // both give empty text.
    EXPECT_EQ(DateToXml(QDate(1899, 12, 30)).toStdString(), "");
    EXPECT_EQ(DateToXml(QDate()).toStdString(), "");
    // XmlDateToText goes the other way, from ISO to dotted text. 30.12.1899 gives empty text here
    // too, and month 13 throws.
    EXPECT_EQ(XmlDateToText(QStringLiteral("2024-03-05")).toStdString(), "05.03.2024");
    EXPECT_EQ(XmlDateToText(QStringLiteral("30.12.1899")).toStdString(), "");
    EXPECT_THROW(XmlDateToText(QStringLiteral("2024-13-05")), RegistryValueError);
    // XmlDateToVariant gives an invalid QVariant for empty text, and for a real date a variant
    // holding the dotted text.
    EXPECT_FALSE(XmlDateToVariant(QString()).isValid());
    EXPECT_EQ(XmlDateToVariant(QStringLiteral("2024-03-05")).toString().toStdString(), "05.03.2024");
}

// Money rounds to two places and coefficients to five. keepEmpty only spares empty input: with
// false, empty text becomes zero, and "0" with true still becomes 0.00. 2.005 gives 2.01 and
// -2.005 gives -2.01, so halves round away from zero even though 2.005 as a double lies just below
// 2.005. 1.123455 gives 1.12 as money and 1.12346 as a coefficient.
TEST(RegistryValues, MoneyAndCoefficients)
{
    struct Row {
        const char* in;
        bool keepEmpty;
        const char* money;
        const char* coef;
    };
    for (const Row& r : {Row{"12.5", false, "12.50", "12.50000"}, Row{"", true, "", ""},
                         Row{"", false, "0.00", "0.00000"}, Row{"0", true, "0.00", "0.00000"},
                         Row{"2.005", false, "2.01", "2.00500"}, Row{"-2.005", false, "-2.01", "-2.00500"},
                         Row{"0.000004", false, "0.00", "0.00000"}, Row{"1.123455", false, "1.12", "1.12346"},
                         Row{"3579.3", false, "3579.30", "3579.30000"}}) {
        EXPECT_EQ(FormatMoneyText(QString::fromLatin1(r.in), r.keepEmpty).toStdString(), r.money) << r.in;
        EXPECT_EQ(FormatCoefText(QString::fromLatin1(r.in), r.keepEmpty).toStdString(), r.coef) << r.in;
    }
    // A comma as the decimal separator throws instead of being read.
    EXPECT_THROW(FormatMoneyText(QStringLiteral("12,5"), false), RegistryValueError);
}

// The region code is put in front of the local code, which is zero-padded to four digits: "63"
// with "123" gives "630123". A code that is already six digits and begins with the region is kept,
// and an empty code gives "630000".
TEST(RegistryValues, RegionalCodes)
{
    EXPECT_EQ(RegionalLpuCode(QStringLiteral("63"), QStringLiteral("123")).toStdString(), "630123");
    EXPECT_EQ(RegionalLpuCode(QStringLiteral("63"), QStringLiteral("630777")).toStdString(), "630777");
    EXPECT_EQ(RegionalLpuCode(QStringLiteral("63"), QString()).toStdString(), "630000");
    // RegionalCode pads to the given width: "9" at width 3 becomes "009", which gives "63009".
    EXPECT_EQ(RegionalCode(QStringLiteral("63"), 3, QStringLiteral("9")).toStdString(), "63009");
    EXPECT_THROW(RegionalLpuCode(QStringLiteral("63"), QStringLiteral("12a")), RegistryValueError);
}

// SplitFio splits at blanks or slashes, and runs of blanks count as one. The third and every later
// word go together into the patronymic. A single word, even with a trailing blank, leaves all
// three parts empty. A leading blank leaves the surname empty and fills the other two.
TEST(RegistryValues, SplitFio)
{
    struct Row {
        const char* in;
        const char* surname;
        const char* first;
        const char* patronymic;
    };
    for (const Row& r : {Row{"Иванова Мария", "Иванова", "Мария", ""},
                         Row{"Иванова  Мария  Петровна", "Иванова", "Мария", "Петровна"},
                         Row{"Оглы Мамед Гасан оглы бек", "Оглы", "Мамед", "Гасан оглы бек"},
                         Row{"Иванова/Мария/Петровна", "Иванова", "Мария", "Петровна"},
                         Row{"Иванова", "", "", ""}, Row{"Иванова ", "", "", ""},
                         Row{" Мария Петровна", "", "Мария", "Петровна"}}) {
        const FIOSTRUCT f = SplitFio(QString::fromUtf8(r.in));
        EXPECT_EQ(f.surname.toStdString(), r.surname) << r.in;
        EXPECT_EQ(f.firstName.toStdString(), r.first) << r.in;
        EXPECT_EQ(f.patronymic.toStdString(), r.patronymic) << r.in;
    }
}

// These split at single blanks. The surname and first name are upper-cased, while the patronymic
// keeps its case and takes all the rest. With a double blank after the surname, the empty text
// between the blanks becomes the first name and the remainder becomes the patronymic. Unlike
// SplitFio, a single word still gives its surname.
TEST(RegistryValues, FioBySingleBlanks)
{
    struct Row {
        const char* in;
        const char* surname;
        const char* first;
        const char* patronymic;
    };
    for (const Row& r : {Row{"иванов иван иванович", "ИВАНОВ", "ИВАН", "иванович"},
                         Row{"иванов иван", "ИВАНОВ", "ИВАН", ""}, Row{"иванов", "ИВАНОВ", "", ""},
                         Row{"Иванов Иван Иванович Оглы", "ИВАНОВ", "ИВАН", "Иванович Оглы"},
                         Row{"Иванов  Иван Иванович", "ИВАНОВ", "", "Иван Иванович"}}) {
        const QString in = QString::fromUtf8(r.in);
        EXPECT_EQ(FioSurname(in).toStdString(), r.surname) << r.in;
        EXPECT_EQ(FioFirstName(in).toStdString(), r.first) << r.in;
        EXPECT_EQ(FioPatronymic(in).toStdString(), r.patronymic) << r.in;
    }
}

TEST(RegistryValues, CodesOfAccountTypes)
{
    struct Row {
        int status;
        const char* idsp;
        const char* vidpom;
        const char* caretype;
        bool refusal;
        quint8 fileType;
    };
    // Statuses 3, 5, 8, 103 and 105 share the codes 33/31/1, and status 4 differs only by an empty
    // caretype. 9 and 99 give 32/32/35 with file type 2. Statuses from 1003 up are refusals with
    // 29/13/10. 103, 105, 1103 and 1105 take file type 4. Statuses not in these groups give empty
    // codes and file type 1.
    const Row rows[] = {
        {3, "33", "31", "1", false, 1},      {4, "33", "31", "", false, 1},    {5, "33", "31", "1", false, 1},
        {8, "33", "31", "1", false, 1},      {9, "32", "32", "35", false, 2},  {99, "32", "32", "35", false, 2},
        {103, "33", "31", "1", false, 4},    {105, "33", "31", "1", false, 4}, {1003, "29", "13", "10", true, 1},
        {1004, "29", "13", "10", true, 1},   {1005, "29", "13", "10", true, 1}, {1103, "29", "13", "10", true, 4},
        {1105, "29", "13", "10", true, 4},   {1, "", "", "", false, 1},        {66, "", "", "", false, 1},
        {999, "", "", "", false, 1},         {9999, "", "", "", false, 1},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(IdspForAccountType(r.status).toStdString(), r.idsp) << r.status;
        EXPECT_EQ(VidpomForAccountType(r.status).toStdString(), r.vidpom) << r.status;
        EXPECT_EQ(CaretypeForAccountType(r.status).toStdString(), r.caretype) << r.status;
        // IsRefusalAccount takes a whole account, so only WorkStatus is set here and every other
        // field keeps its default.
        Struct_Account a;
        a.WorkStatus = r.status;
        EXPECT_EQ(IsRefusalAccount(a), r.refusal) << r.status;
        EXPECT_EQ(XmlFileTypeOf(r.status), r.fileType) << r.status;
    }
}

TEST(RegistryValues, CodesOfAnImportedRegistry)
{
    // Two-digit imported codes fold into the local code of their first digit: 14 gives 1, 23 gives
    // 2 and 33 gives 3. 4 maps to itself, and 5 and 0 give -1.
    const std::pair<int, int> vidpom[] = {{1, 1}, {14, 1}, {2, 2}, {23, 2}, {3, 3}, {33, 3}, {4, 4}, {5, -1}, {0, -1}};
    for (auto [in, out] : vidpom)
        EXPECT_EQ(VidpomToLocal(in), out) << in;
    EXPECT_EQ(DocTypeToPassportType(1), 1);
    EXPECT_EQ(DocTypeToPassportType(14), 5);
    EXPECT_EQ(DocTypeToPassportType(3), 9);
    // An unknown policy type gives -1 rather than a document type.
    EXPECT_EQ(PolicyTypeToDocType(1), 6);
    EXPECT_EQ(PolicyTypeToDocType(2), 26);
    EXPECT_EQ(PolicyTypeToDocType(3), 7);
    EXPECT_EQ(PolicyTypeToDocType(4), -1);
}

// PASPORTTYPE of a case discharged from 01.01.2022 holds the federal list
// that DOCTYPE carries (14, a citizen's passport); an earlier case, or one
// without a discharge date, the old local list (5 the passport, 1 the
// document that keeps its code, any other going out as 18 and back as 9).
TEST(RegistryValues, PassportKindByTheDischargeDate)
{
    // lastLocal is the day before federal. none is an invalid QDate, and the rows expect it to
    // behave like an earlier date.
    const QDate federal(2022, 1, 1), lastLocal(2021, 12, 31), none;
    const struct {
        const char* stored;
        QDate discharge;
        const char* docType;
        int back;  // what the DOCTYPE comes back as, on the same date
    } rows[] = {
        {"14", federal, "14", 14},     {"14", QDate(2024, 6, 3), "14", 14}, {"3", federal, "3", 3},
        {"1", federal, "1", 1},        {"", federal, "", 0},                {"5", lastLocal, "14", 5},
        {"1", lastLocal, "1", 1},      {"14", lastLocal, "18", 9},          {"", lastLocal, "18", 9},
        {"5", none, "14", 5},
    };
    // Each stored value is turned into a DOCTYPE and, where that is not empty, back again on the
    // same date. On a federal date the value goes both ways unchanged. Earlier, 5 goes out as 14
    // and comes back as 5, while 14 or empty goes out as 18 and comes back as 9.
    for (const auto& r : rows) {
        // Failures inside the loop carry the stored value and the date. For the invalid date the
        // date part of the label is empty.
        SCOPED_TRACE(std::string(r.stored) + " " + r.discharge.toString(QStringLiteral("dd.MM.yyyy")).toStdString());
        const QString docType = DocTypeOfPassport(QString::fromLatin1(r.stored), r.discharge);
        EXPECT_EQ(docType.toStdString(), r.docType);
        // An empty DOCTYPE has no number, so the reverse mapping is only checked when text came
        // out.
        if (!docType.isEmpty()) {
            EXPECT_EQ(PassportTypeOfDocType(docType.toInt(), r.discharge), r.back);
        }
    }
}

// Empty text and zero both become invalid QVariants. Text that is not a whole number throws rather
// than becoming null.
TEST(RegistryValues, ParameterValues)
{
    EXPECT_FALSE(TextOrNull(QString()).isValid());
    EXPECT_EQ(TextOrNull(QStringLiteral("a")).toString().toStdString(), "a");
    EXPECT_FALSE(IntOrNull(0).isValid());
    EXPECT_FALSE(IntTextOrNull(QStringLiteral("0")).isValid());
    EXPECT_EQ(IntTextOrNull(QStringLiteral("12")).toInt(), 12);
    EXPECT_THROW(IntTextOrNull(QStringLiteral("1x")), RegistryValueError);
}
