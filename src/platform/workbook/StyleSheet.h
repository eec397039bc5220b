#pragma once
// The styles part of a workbook: cell formats (number format, font, border,
// alignment) by index. Changing one aspect of a cell's format yields the
// index of a format that differs only in that aspect; equal formats are
// shared, so a sheet of thousands of bordered cells adds one format.

#include "platform/workbook/XmlTools.h"

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace taven {

enum class HAlign { General, Left, Center, Right, Fill, Justify, CenterContinuous, Distributed };
enum class VAlign { Top, Center, Bottom, Justify, Distributed };
enum class BorderLine { None, Thin, Medium, Thick, Dashed, Dotted, Double, Hair };

// Edges of one cell.
enum BorderEdge : unsigned { EdgeLeft = 1, EdgeRight = 2, EdgeTop = 4, EdgeBottom = 8, EdgeAll = 15 };

struct Alignment {
    HAlign horizontal = HAlign::General;
    VAlign vertical = VAlign::Bottom;
    bool wrap = false;
};

class StyleSheet {
public:
    explicit StyleSheet(xml::Doc doc);
    static QByteArray minimalXml();

    QByteArray save() const;
    int count() const { return int(m_xfs.size()); }

    QString numberFormat(int xf) const;
    bool isTextFormat(int xf) const { return info(xf).text; }
    bool isDateFormat(int xf) const { return info(xf).date; }
    bool isBold(int xf) const;
    Alignment alignment(int xf) const;
    BorderLine border(int xf, BorderEdge edge) const;

    int withNumberFormat(int xf, const QString& code);
    int withBold(int xf, bool bold);
    // Unset optionals keep what the format has.
    int withAlignment(int xf, std::optional<HAlign> h, std::optional<VAlign> v, std::optional<bool> wrap);
    int withBorders(int xf, unsigned edges, BorderLine line);

    static bool isDateFormatCode(const QString& code);

private:
    struct XfInfo {
        xmlNode* node = nullptr;
        int numFmtId = 0;
        int fontId = 0;
        int borderId = 0;
        bool text = false;
        bool date = false;
    };
    const XfInfo& info(int xf) const;
    XfInfo makeInfo(xmlNode* node) const;
    QString formatCode(int numFmtId) const;
    int numFmtIdFor(const QString& code);
    int fontWithBold(int fontId, bool bold);
    int borderWith(int borderId, unsigned edges, BorderLine line);
    // Registers a changed copy of an xf node, or frees it when an equal
    // format exists.
    int adoptXf(xmlNode* copy);
    xmlNode* ensureContainer(const char* name, const char* before);
    void setCount(xmlNode* container);

    xml::Doc m_doc;
    xmlNode* m_numFmts = nullptr;
    xmlNode* m_fonts = nullptr;
    xmlNode* m_borders = nullptr;
    xmlNode* m_cellXfs = nullptr;
    QHash<int, QString> m_customFormats;
    QHash<QString, int> m_customFormatIds;
    std::vector<xmlNode*> m_fontNodes;
    QHash<QByteArray, int> m_fontIndex;
    std::vector<xmlNode*> m_borderNodes;
    QHash<QByteArray, int> m_borderIndex;
    std::vector<XfInfo> m_xfs;
    QHash<QByteArray, int> m_xfIndex;
    QHash<QByteArray, int> m_derived; // memo of (xf, change) -> xf
};

} // namespace taven
