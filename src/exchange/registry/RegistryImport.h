#pragma once
// A registry XML pair (persons file, then its data file) read, checked and
// written into the database case by case. Each case is written inside a
// savepoint of its own: a case that fails leaves no row behind, is listed
// with its reason and the pair goes on with the next case. After a case is
// written its summary columns, malignancy flag and validation code are set
// from what was stored, as the case card would. The whole pair is one unit
// of work of the data module: it commits at its end. A stored case is
// overwritten only once its row is taken and it is read again: one that
// another user holds is listed, one put into an account meanwhile counts as
// in an account. Records repeat one another by the value of ID_PAC (trimmed)
// and IDCASE (a number).
//
//   const XmlImportOutcome r = importXmlPair(dm, "/in/LM630001S63001_2401.xml", {},
//                                            XmlImportMode::AddOnlyNew, dialogs, {});
//   row.info = r.Info.ToText() + " из [" + QString::number(r.Records) + "]";

#include "exchange/registry/XmlImportInfo.h"
#include "platform/CaseKey.h"

#include <QString>
#include <QList>
#include <QStringList>
#include <QVariantList>

#include <functional>

namespace taven {

class TDM;
class TXML_PARSER;
class TxmlDM;
class UserDialogs;
class XmlLogMemo;
struct Struct_XML;
struct Struct_XML_ZAP;

// The modes of the import page's combo, in its order (the value is the
// item's position from 1).
enum class XmlImportMode {
    AddAllAsNew = 1,   // every record becomes a new case
    AddOnlyNew = 2,    // a record whose case exists is skipped
    UpdateAndAdd = 3,  // a case that exists outside an account is overwritten
};

// A case the import could not write.
struct XmlImportFailure {
    int record = 0;      // index in the data file, from 0
    QString nZap;        // N_ZAP of the record
    QString surname;     // FAM
    QString nhistory;    // NHISTORY of the first stay
    QString reason;      // the database's or the value's message
    // "N_ZAP 12, Иванов, история 123/45: <reason>"
    QString line() const;
};

struct XmlImportOutcome {
    bool personsRead = false;
    bool dataRead = false;
    QString dataFileName;   // the data file's name as the persons file gives it, with ".xml"
    QString message;        // why nothing was imported (a file not found, not read, refused)
    int Records = 0;        // records of the data file
    TInfo Info;
    QList<XmlImportFailure> failures;  // in record order
    bool committed = false; // the run's rows are stored

    XmlRowPicture picture() const;
    // The outcome cell of the row: Info.ToText() + " из [" + Records + "]",
    // or the message when nothing was imported.
    QString infoText() const;
};

// Imports one pair. dataFile empty: the data file is the one the persons
// file names (FILENAME1: a bare name, in the persons file's folder). Cases
// find their persons by ID_PAC. A pair that does not read whole, that has
// more cases than persons or a case whose person is missing is refused
// before anything is written, with a message naming the file and the
// reason; persons no case names are logged. log (may be null) takes the
// readers' and the import's lines, as the page's memo shows them. Throws
// DataError before reading anything while [Site] RegionCode is empty.
XmlImportOutcome importXmlPair(TDM& dm, const QString& personsFile, const QString& dataFile, XmlImportMode mode,
                               UserDialogs& dialogs, const XmlImportProgress& progress = {},
                               XmlLogMemo* log = nullptr);

// The package form's "Импорт" over this database: each pair imported as
// importXmlPair does, its outcome put in the form's terms.
XmlPairImportAction xmlPairImportAction(TDM& dm, UserDialogs& dialogs);

// Whether a FILENAME1 names a file in the persons file's own folder: no
// folder part, no "..", no drive.
bool isBareFileName(const QString& name);

// The same run with the home region named by the caller (importXmlPair takes
// it from [Site] RegionCode): a data file whose payer is that region's fund
// (region + "000") holds out-of-region cases.
class RegistryImport {
public:
    RegistryImport(TDM& dm, UserDialogs& dialogs, QString regionCode);
    ~RegistryImport();
    RegistryImport(const RegistryImport&) = delete;
    RegistryImport& operator=(const RegistryImport&) = delete;

    XmlImportOutcome importPair(const QString& personsFile, const QString& dataFile, XmlImportMode mode,
                                const XmlImportProgress& progress = {}, XmlLogMemo* log = nullptr);

private:
    void importRecords(const Struct_XML& registry, quint8 fileType, XmlImportMode mode,
                       const XmlImportProgress& progress, XmlImportOutcome& out);
    QVariantList caseRow(const Struct_XML_ZAP& zap, const CaseKey& key, bool outOfRegion, quint8 fileType,
                         TxmlDM& lookups);
    QVariantList outOfRegionRow(const Struct_XML_ZAP& zap, const CaseKey& key, bool outOfRegion, TxmlDM& lookups);
    void log(const QString& line);

    TDM& m_dm;
    UserDialogs& m_dialogs;
    QString m_region;
    TXML_PARSER* m_parser = nullptr; // the running pair's reader, whose log the import writes
};

} // namespace taven
