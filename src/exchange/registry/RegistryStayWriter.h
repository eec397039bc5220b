#pragma once
// One stay of an imported registry record written into the database: its
// movement row with the lists that hang on it (further diagnoses, services,
// the oncology rows and the referrals). The lists are written before the
// movement that points to them; every key is the next value of its
// generator (a case key one that no stored case holds). Statements are
// prepared once for the writer's life.

#include "platform/CaseKey.h"

#include <QString>
#include <QVariantList>

#include <memory>

namespace taven {

namespace sql {
class Statement;
}
class TDM;
class TxmlDM;
struct Struct_XML_SL;

class RegistryStayWriter {
public:
    RegistryStayWriter(TDM& dm, TxmlDM& lookups);
    ~RegistryStayWriter();
    RegistryStayWriter(const RegistryStayWriter&) = delete;
    RegistryStayWriter& operator=(const RegistryStayWriter&) = delete;

    // Throws DataError for a statement that fails (naming the element whose
    // value does not fit its column, where one is at fault) and
    // RegistryValueError for a value in no form its column takes; what was
    // written stays in the running transaction (the caller's savepoint
    // takes it back).
    void write(const CaseKey& key, const Struct_XML_SL& stay);

    // The bed profile of a V020 code, two digits at least ("05"); "00" when
    // the recoder has no row for it. Throws RegistryValueError for a code
    // that is no whole number.
    QString bedProfile(const QString& v020);

    // The next value of a key generator, from a statement prepared once.
    enum class Key { Case, MovementPk, MovementId, Oncology, OperationList, DiagnosisList, Count };
    qint64 nextKey(Key key);

private:
    struct Statements;
    void run(sql::Statement& statement, const QVariantList& values);
    void writeOncology(qint64 key, const Struct_XML_SL& stay);

    TDM& m_dm;
    TxmlDM& m_lookups;
    std::unique_ptr<Statements> m_sql;
};

} // namespace taven
