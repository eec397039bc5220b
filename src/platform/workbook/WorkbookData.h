#pragma once
// Inside of a workbook shared by Workbook and Worksheet.

#include "platform/workbook/StyleSheet.h"
#include "platform/workbook/Worksheet.h"
#include "platform/workbook/XmlTools.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <map>
#include <memory>
#include <vector>

namespace taven {

class SharedStrings {
public:
    void load(xml::Doc doc);
    int intern(const QString& text);
    QString text(int index) const;
    int count() const { return int(m_items.size()); }
    QByteArray save() const;

private:
    struct Item {
        QByteArray raw; // content of <si> as the file had it; empty for new items
        QString text;
    };
    std::vector<Item> m_items;
    QHash<QString, int> m_plain;
    QByteArray m_rootNamespaces;
};

struct WorkbookData {
    struct SheetEntry {
        QString name;
        QByteArray sheetId;
        QByteArray relId;
        QString part;
        QByteArray state;
        std::unique_ptr<Worksheet> sheet;
    };

    std::map<QString, QByteArray> parts; // parts kept as they are
    xml::Doc contentTypes;
    xml::Doc rootRels;
    xml::Doc workbook;
    xml::Doc workbookRels;
    QString workbookPart;
    std::unique_ptr<StyleSheet> styles;
    QString stylesPart;
    SharedStrings strings;
    QString stringsPart;
    std::vector<SheetEntry> sheets;
    int active = 0; // from 0
    bool date1904 = false;

    int indexOf(const Worksheet* sheet) const;
    // Rewrites every reference to `target` in the formulas of all sheets and
    // in the defined names; fn returns false to make a reference "#REF!".
    void rewriteRefsTo(const Worksheet* target, const std::function<bool(FormulaRef&)>& fn);
};

} // namespace taven
