/*
 * Reads a zipped spreadsheet package into memory, edits its workbook-level parts and sheets, and
 * writes it back as a new package. `open` parses the content types, the root and workbook
 * relationships, styles, shared strings and each listed sheet, and removes them from
 * `WorkbookData::parts`. Whatever is left in `parts` is written back byte for byte on save. Sheet
 * operations keep formulas, defined names, relationships and content-type overrides in step with
 * the sheet list. Until `save` runs, a sheet's `part` is empty or carries a `pending:` payload,
 * and `save` gives it a part name, `sheetId` and relationship id.
 */
#include "platform/workbook/Workbook.h"

#include "platform/workbook/WorkbookData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <zip.h>

#include <algorithm>
#include <set>

namespace taven {

namespace {

const char kMainNs[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char kRelsNs[] = "http://schemas.openxmlformats.org/package/2006/relationships";
const char kTypeOfficeDocument[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
const char kTypeWorksheet[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
const char kTypeStyles[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
const char kTypeStrings[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings";
const char kTypeCalcChain[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain";
const char kTypeVba[] = "http://schemas.microsoft.com/office/2006/relationships/vbaProject";
const char kTypeTable[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/table";
const char kCtWorkbook[] = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
const char kCtWorksheet[] = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
const char kCtStrings[] = "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml";
const char kCtStyles[] = "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";

// Folder of a part name with its trailing slash, e.g. "xl/workbook.xml" gives "xl/". A name
// without a slash gives an empty string, which is the package root.
QString partDir(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash + 1);
}

// Relationships part of a part, e.g. "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". With no
// slash, lastIndexOf returns -1, so left(0) is empty and the result is "_rels/name.rels".
QString relsPartOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// Target of a relationship as a part name inside the package.
QString resolveTarget(const QString& sourcePart, const QString& target)
{
    // A leading slash means a target relative to the package root; anything else is relative to
    // the source part's folder. Example: source "xl/worksheets/sheet1.xml" with target
    // "../drawings/d1.xml" gives "xl/drawings/d1.xml".
    QString path = target.startsWith(u'/') ? target.mid(1) : partDir(sourcePart) + target;
    QStringList out;
    for (const QString& seg : path.split(u'/')) {
        // A ".." with nothing left to drop is ignored, so the result never climbs above the
        // package root.
        if (seg == u"..") {
            if (!out.isEmpty())
                out.removeLast();
        } else if (!seg.isEmpty() && seg != u".") {
            out << seg;
        }
    }
    return out.join(u'/');
}

// Inverse of resolveTarget for writing a Target: a part under the source's folder gets the short
// relative form ("xl/styles.xml" from "xl/workbook.xml" gives "styles.xml"). Any other part gets
// an absolute name with a leading slash.
QString relativeTarget(const QString& sourcePart, const QString& part)
{
    const QString dir = partDir(sourcePart);
    if (part.startsWith(dir))
        return part.mid(dir.size());
    return u'/' + part;
}

// A template is some kilobytes, a large one some megabytes; an archive that
// unpacks to more is refused before it fills the memory. An archive may
// understate what an entry holds, so the reading counts as well.
constexpr qint64 kMaxPartBytes = 64LL * 1024 * 1024;
// Per-part limit is 64 MiB and whole-book limit is 256 MiB; both are counted in bytes after
// unpacking.
constexpr qint64 kMaxBookBytes = 256LL * 1024 * 1024;

// A part name that stays inside the book: no root, drive or "..", read as
// a path with either slash, leads out of it.
bool insideBook(const QString& name)
{
    QString path = name;
    // Backslashes are treated as separators so a name such as "..\\x" is caught too.
    path.replace(u'\\', u'/');
    // A second character of ':' marks a drive-letter path such as "C:x".
    if (path.startsWith(u'/') || (path.size() > 1 && path[1] == u':'))
        return false;
    int depth = 0;
    for (const QString& seg : path.split(u'/')) {
        if (seg == u"..") {
            // Depth counts folders entered; e.g. "a/../../x" goes 1, 0, -1 and is refused at the
            // second "..".
            if (--depth < 0)
                return false;
        } else if (!seg.isEmpty() && seg != u".") {
            ++depth;
        }
    }
    return true;
}

// Returns every file entry of the archive keyed by its name. Directory entries, entries whose stat
// fails or has no name, and entries that cannot be opened are skipped silently. Every refusal
// throws WorkbookError.
std::map<QString, QByteArray> readZip(const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (!QFileInfo::exists(path))
        throw WorkbookError(QStringLiteral("Не найден файл книги Excel: %1").arg(shown));
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!z)
        throw WorkbookError(QStringLiteral("Файл не является книгой Excel (xlsx): %1").arg(shown));
    // Each error after zip_open goes through here so the archive handle is released before the
    // exception leaves.
    const auto refuse = [&](const QString& text) {
        zip_discard(z);
        throw WorkbookError(text);
    };
    const auto tooLarge = [&](const QString& name) {
        refuse(QStringLiteral("Книга Excel %1 не открыта: часть «%2» распаковывается больше допустимого размера")
                   .arg(shown, name));
    };
    std::map<QString, QByteArray> parts;
    qint64 total = 0;
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(z, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            continue;
        const QString name = QString::fromUtf8(st.name);
        // The name check runs before the directory skip, so even a directory entry that points
        // outside the book refuses the whole archive.
        if (!insideBook(name))
            refuse(QStringLiteral("Книга Excel %1 не открыта: часть «%2» лежит вне книги").arg(shown, name));
        if (name.endsWith(u'/'))
            continue;
        // First check, on the size the archive declares, so an oversized entry is refused before
        // any bytes are read.
        if ((st.valid & ZIP_STAT_SIZE) && (st.size > zip_uint64_t(kMaxPartBytes) ||
                                           total + qint64(st.size) > kMaxBookBytes))
            tooLarge(name);
        zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
        if (!f)
            continue;
        QByteArray data;
        char buf[65536];
        zip_int64_t got;
        while ((got = zip_fread(f, buf, sizeof buf)) > 0) {
            // Second check, on bytes actually read, for entries whose declared size is missing or
            // understated. The entry is closed before tooLarge discards the archive.
            if (data.size() + got > kMaxPartBytes || total + data.size() + got > kMaxBookBytes) {
                zip_fclose(f);
                tooLarge(name);
            }
            data.append(buf, qsizetype(got));
        }
        zip_fclose(f);
        // A negative result from the last zip_fread means a read error rather than end of data.
        if (got < 0)
            refuse(QStringLiteral("Ошибка чтения книги Excel: %1").arg(shown));
        // Only bytes actually kept count toward the book total used by later entries.
        total += data.size();
        parts.emplace(name, std::move(data));
    }
    zip_discard(z);
    return parts;
}

// Relationship with the given Id, or null when there is none. Callers either throw on null or pass
// it to removeNode, which ignores null.
xmlNode* findRel(xmlDoc* rels, const QByteArray& id)
{
    for (xmlNode* r = xmlDocGetRootElement(rels)->children; r; r = r->next)
        if (xml::isElement(r, "Relationship") && xml::attr(r, "Id") == id)
            return r;
    return nullptr;
}

// Smallest free id of the form rIdN counting from 1; with rId1 and rId3 in use the result is rId2.
QByteArray newRelId(xmlDoc* rels)
{
    std::set<QByteArray> used;
    for (xmlNode* r = xmlDocGetRootElement(rels)->children; r; r = r->next)
        if (xml::isElement(r, "Relationship"))
            used.insert(xml::attr(r, "Id"));
    for (int i = 1;; ++i) {
        const QByteArray id = "rId" + QByteArray::number(i);
        if (!used.count(id))
            return id;
    }
}

// Appends a Relationship in the root's namespace with a fresh Id and returns it so callers can
// read the Id back.
xmlNode* addRel(xmlDoc* rels, const QByteArray& type, const QString& target)
{
    xmlNode* root = xmlDocGetRootElement(rels);
    xmlNode* r = xmlNewChild(root, root->ns, BAD_CAST "Relationship", nullptr);
    xml::setAttr(r, "Id", newRelId(rels));
    xml::setAttr(r, "Type", type);
    xml::setAttr(r, "Target", target.toUtf8());
    return r;
}

// Unlinks before freeing so the parent's child list never points at freed memory; null is a no-op.
void removeNode(xmlNode* n)
{
    if (!n)
        return;
    xmlUnlinkNode(n);
    xmlFreeNode(n);
}

} // namespace

// ----------------------------------------------------------- SharedStrings

void SharedStrings::load(xml::Doc doc)
{
    xmlNode* root = xmlDocGetRootElement(doc.get());
    // Prefixed namespace declarations of the root are collected so save can emit them again. save
    // writes the default namespace itself.
    for (xmlNs* ns = root->nsDef; ns; ns = ns->next) {
        if (!ns->prefix)
            continue;
        m_rootNamespaces += " xmlns:";
        m_rootNamespaces += reinterpret_cast<const char*>(ns->prefix);
        m_rootNamespaces += "=\"";
        xml::appendEscaped(m_rootNamespaces, QByteArray(reinterpret_cast<const char*>(ns->href)), true);
        m_rootNamespaces += '"';
    }
    // Each si becomes one Item: raw keeps its child elements serialized as they are, and text
    // joins the plain text of direct t children and of the first t in each r run.
    for (xmlNode* si = root->children; si; si = si->next) {
        if (!xml::isElement(si, "si"))
            continue;
        Item item;
        int children = 0;
        bool onlyT = true;
        for (xmlNode* c = si->children; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE)
                continue;
            ++children;
            if (!xml::isElement(c, "t"))
                onlyT = false;
            item.raw += xml::dumpNode(doc.get(), c);
            if (xml::isElement(c, "t"))
                item.text += xml::text(c);
            else if (xml::isElement(c, "r"))
                if (xmlNode* t = xml::firstChild(c, "t"))
                    item.text += xml::text(t);
        }
        // Text is run through decodeXString only after all of the item's pieces are joined.
        item.text = xml::decodeXString(item.text);
        // An si without child elements still needs content on save, so it is given an empty t
        // element.
        if (item.raw.isEmpty())
            item.raw = "<t/>";
        // Only items made of a single t element are reused by intern; when text repeats, the first
        // index found is kept.
        if (children == 1 && onlyT && !m_plain.contains(item.text))
            m_plain.insert(item.text, int(m_items.size()));
        m_items.push_back(std::move(item));
    }
}

// Index of an existing plain item with this text, or of a new one appended at the end. Indexes of
// existing items never change.
int SharedStrings::intern(const QString& text)
{
    if (const auto it = m_plain.constFind(text); it != m_plain.constEnd())
        return *it;
    const int index = int(m_items.size());
    // A new item gets empty raw, so save writes it from its text.
    m_items.push_back({QByteArray(), text});
    m_plain.insert(text, index);
    return index;
}

// Out-of-range indexes, including negative ones, give an empty string rather than throwing.
QString SharedStrings::text(int index) const
{
    if (index < 0 || index >= int(m_items.size()))
        return {};
    return m_items[size_t(index)].text;
}

QByteArray SharedStrings::save() const
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<sst xmlns=\"";
    out += kMainNs;
    out += '"';
    out += m_rootNamespaces;
    // count and uniqueCount are both the number of items, since cells that use a string are not
    // counted here.
    out += " count=\"" + QByteArray::number(qsizetype(m_items.size())) + "\" uniqueCount=\""
        + QByteArray::number(qsizetype(m_items.size())) + "\">";
    for (const Item& item : m_items) {
        out += "<si>";
        if (!item.raw.isEmpty()) {
            out += item.raw;
        } else {
            const QString enc = xml::encodeXString(item.text);
            // Leading or trailing whitespace is kept with xml:space="preserve"; without it the
            // whitespace could be dropped when the file is read back.
            const bool keepSpace = !enc.isEmpty() && (enc.front().isSpace() || enc.back().isSpace());
            out += keepSpace ? "<t xml:space=\"preserve\">" : "<t>";
            xml::appendEscaped(out, enc);
            out += "</t>";
        }
        out += "</si>";
    }
    out += "</sst>";
    return out;
}

// ------------------------------------------------------------ WorkbookData

int WorkbookData::indexOf(const Worksheet* sheet) const
{
    // Position of the sheet in the list. A sheet that is not in the list gives 0, the first sheet.
    for (size_t i = 0; i < sheets.size(); ++i)
        if (sheets[i].sheet.get() == sheet)
            return int(i);
    return 0;
}

void WorkbookData::rewriteRefsTo(const Worksheet* target, const std::function<bool(FormulaRef&)>& fn)
{
    // Calls fn on each reference that points at target, from every sheet formula and every defined
    // name; references to other books are left alone.
    const QString targetName = sheets[size_t(indexOf(target))].name;
    auto wrap = [&](const Worksheet* owner) {
        return [&, owner](FormulaRef& r) {
            if (r.external)
                return true;
            // A reference without a sheet name points at the sheet that holds the formula. For
            // defined names the owner is null, so unqualified references there never match.
            const bool hits = r.sheet.isEmpty() ? owner == target
                                                : r.sheet.compare(targetName, Qt::CaseInsensitive) == 0;
            return hits ? fn(r) : true;
        };
    };
    for (SheetEntry& e : sheets) {
        const auto f = wrap(e.sheet.get());
        for (auto& [r, row] : e.sheet->m_rows)
            for (Worksheet::Cell& c : row.cells)
                if (c.extra && !c.extra->formula.isEmpty()) {
                    const QString updated = rewriteFormulaRefs(c.extra->formula, f);
                    if (updated != c.extra->formula) {
                        // A fresh Extra replaces the shared one instead of editing it, so any
                        // other holder of the old Extra keeps the old formula.
                        auto x = std::make_shared<Worksheet::Extra>(*c.extra);
                        x->formula = updated;
                        c.extra = std::move(x);
                    }
                }
    }
    if (xmlNode* names = xml::firstChild(xmlDocGetRootElement(workbook.get()), "definedNames")) {
        const auto f = wrap(nullptr);
        for (xmlNode* n = names->children; n; n = n->next) {
            if (!xml::isElement(n, "definedName"))
                continue;
            const QString text = xml::text(n);
            const QString updated = rewriteFormulaRefs(text, f);
            if (updated != text)
                xml::setText(n, updated);
        }
    }
}

// ---------------------------------------------------------------- Workbook

Workbook::Workbook() : m_d(std::make_unique<WorkbookData>()) {}
// Moves transfer the unique_ptr to WorkbookData, so a moved-from Workbook has no data and must not
// be used.
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;
Workbook::~Workbook() = default;

bool Workbook::isValidSheetName(const QString& name)
{
    // A sheet name is 1 to 31 characters, neither starts nor ends with an apostrophe, and contains
    // none of []:*?/\.
    if (name.isEmpty() || name.size() > 31 || name.startsWith(u'\'') || name.endsWith(u'\''))
        return false;
    for (QChar c : name)
        if (QStringLiteral("[]:*?/\\").contains(c))
            return false;
    return true;
}

Workbook Workbook::open(const QString& path)
{
    // The book is filled step by step; any missing or broken required part throws before it is
    // returned.
    Workbook book;
    WorkbookData& d = *book.m_d;
    d.parts = readZip(path);
    // Moves a required part out of parts and throws when it is absent. What take removes is
    // rebuilt by save; all other parts are written back unchanged.
    auto take = [&](const QString& name) -> QByteArray {
        const auto it = d.parts.find(name);
        if (it == d.parts.end())
            throw WorkbookError(QStringLiteral("Файл не является книгой Excel (xlsx): %1")
                                    .arg(QDir::toNativeSeparators(path)));
        QByteArray data = std::move(it->second);
        d.parts.erase(it);
        return data;
    };
    d.contentTypes = xml::parse(take(QStringLiteral("[Content_Types].xml")), QStringLiteral("[Content_Types].xml"));
    d.rootRels = xml::parse(take(QStringLiteral("_rels/.rels")), QStringLiteral("_rels/.rels"));
    // The loop does not stop at the first match, so if several officeDocument relationships exist
    // the last one wins.
    for (xmlNode* r = xmlDocGetRootElement(d.rootRels.get())->children; r; r = r->next)
        if (xml::isElement(r, "Relationship") && xml::attr(r, "Type") == kTypeOfficeDocument)
            d.workbookPart = resolveTarget(QString(), xml::attrText(r, "Target"));
    if (d.workbookPart.isEmpty())
        throw WorkbookError(
            QStringLiteral("Файл не является книгой Excel (xlsx): %1").arg(QDir::toNativeSeparators(path)));
    d.workbook = xml::parse(take(d.workbookPart), d.workbookPart);
    const QString relsPart = relsPartOf(d.workbookPart);
    d.workbookRels = xml::parse(take(relsPart), relsPart);

    xmlNode* wbRoot = xmlDocGetRootElement(d.workbook.get());
    if (xmlNode* pr = xml::firstChild(wbRoot, "workbookPr")) {
        const QByteArray v = xml::attr(pr, "date1904");
        // Both the "1" and "true" spellings of the boolean turn on the 1904 date system.
        d.date1904 = v == "1" || v == "true";
    }
    for (xmlNode* r = xmlDocGetRootElement(d.workbookRels.get())->children; r; r = r->next) {
        if (!xml::isElement(r, "Relationship"))
            continue;
        const QByteArray type = xml::attr(r, "Type");
        if (type == kTypeStyles)
            d.stylesPart = resolveTarget(d.workbookPart, xml::attrText(r, "Target"));
        else if (type == kTypeStrings)
            d.stringsPart = resolveTarget(d.workbookPart, xml::attrText(r, "Target"));
    }
    // If the styles relationship names a part that does not exist, a minimal style sheet is used
    // and stylesPart is cleared so save adds a new relationship and part.
    if (!d.stylesPart.isEmpty() && d.parts.count(d.stylesPart)) {
        d.styles = std::make_unique<StyleSheet>(xml::parse(take(d.stylesPart), d.stylesPart));
    } else {
        d.stylesPart.clear();
        d.styles = std::make_unique<StyleSheet>(xml::parse(StyleSheet::minimalXml(), QStringLiteral("styles")));
    }
    // Without a shared-strings part, strings stays empty and save creates the part only once a
    // string is interned.
    if (!d.stringsPart.isEmpty() && d.parts.count(d.stringsPart))
        d.strings.load(xml::parse(take(d.stringsPart), d.stringsPart));
    else
        d.stringsPart.clear();

    xmlNode* sheets = xml::firstChild(wbRoot, "sheets");
    for (xmlNode* s = sheets ? sheets->children : nullptr; s; s = s->next) {
        if (!xml::isElement(s, "sheet"))
            continue;
        WorkbookData::SheetEntry e;
        e.name = xml::attrText(s, "name");
        e.sheetId = xml::attr(s, "sheetId");
        // relAttr reads the id in the relationships namespace (r:id), which links the sheet entry
        // to the workbook relationships.
        e.relId = xml::relAttr(s, "id");
        e.state = xml::attr(s, "state");
        xmlNode* rel = findRel(d.workbookRels.get(), e.relId);
        // Sheets whose relationship is missing or of another type stop the open.
        if (!rel || xml::attr(rel, "Type") != kTypeWorksheet)
            throw WorkbookError(QStringLiteral("Книга %1 содержит лист «%2», который не является таблицей")
                                    .arg(QDir::toNativeSeparators(path), e.name));
        e.part = resolveTarget(d.workbookPart, xml::attrText(rel, "Target"));
        e.sheet.reset(new Worksheet(&d));
        // Each sheet's XML leaves parts here, while its own relationships part stays in parts and
        // is copied through on save.
        e.sheet->load(take(e.part), e.part);
        d.sheets.push_back(std::move(e));
    }
    if (d.sheets.empty())
        throw WorkbookError(QStringLiteral("В книге Excel нет листов: %1").arg(QDir::toNativeSeparators(path)));
    if (xmlNode* views = xml::firstChild(wbRoot, "bookViews"))
        if (xmlNode* v = xml::firstChild(views, "workbookView"))
            d.active = std::clamp(xml::attr(v, "activeTab").toInt(), 0, int(d.sheets.size()) - 1);
    return book;
}

// Builds the minimal set of workbook-level parts in memory; nothing is written until save. No
// shared-strings part is created here.
Workbook Workbook::createNew(int sheetCount)
{
    Workbook book;
    WorkbookData& d = *book.m_d;
    d.workbookPart = QStringLiteral("xl/workbook.xml");
    d.contentTypes = xml::parse(
        QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                          "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                          "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                          "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                          "<Override PartName=\"/xl/workbook.xml\" ContentType=\"")
            + kCtWorkbook + "\"/><Override PartName=\"/xl/styles.xml\" ContentType=\"" + kCtStyles + "\"/></Types>",
        QStringLiteral("[Content_Types].xml"));
    d.rootRels = xml::parse(
        QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships xmlns=\"")
            + kRelsNs + "\"><Relationship Id=\"rId1\" Type=\"" + kTypeOfficeDocument
            + "\" Target=\"xl/workbook.xml\"/></Relationships>",
        QStringLiteral("_rels/.rels"));
    d.workbook = xml::parse(QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                              "<workbook xmlns=\"")
                                + kMainNs + "\" xmlns:r=\"" + xml::kRelNs
                                + "\"><bookViews><workbookView/></bookViews><sheets/><calcPr calcId=\"0\"/></workbook>",
                            d.workbookPart);
    d.workbookRels = xml::parse(QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                                  "<Relationships xmlns=\"")
                                    + kRelsNs + "\"><Relationship Id=\"rId1\" Type=\"" + kTypeStyles
                                    + "\" Target=\"styles.xml\"/></Relationships>",
                                QStringLiteral("xl/_rels/workbook.xml.rels"));
    d.stylesPart = QStringLiteral("xl/styles.xml");
    d.styles = std::make_unique<StyleSheet>(xml::parse(StyleSheet::minimalXml(), d.stylesPart));
    // At least one sheet is created; sheetCount 0 or negative gives a single sheet named with the
    // number 1.
    for (int i = 1; i <= std::max(sheetCount, 1); ++i)
        book.addSheet(QStringLiteral("Лист%1").arg(i));
    return book;
}

int Workbook::sheetCount() const
{
    return int(m_d->sheets.size());
}

QStringList Workbook::sheetNames() const
{
    QStringList names;
    for (const auto& e : m_d->sheets)
        names << e.name;
    return names;
}

// Sheet numbers are 1-based here while the sheets vector and d.active are 0-based.
Worksheet& Workbook::sheet(int index)
{
    if (index < 1 || index > sheetCount())
        throw WorkbookError(QStringLiteral("В книге нет листа с номером %1").arg(index));
    return *m_d->sheets[size_t(index - 1)].sheet;
}

const Worksheet& Workbook::sheet(int index) const
{
    // Reuses the non-const lookup, including its range check and exception, without changing
    // anything.
    return const_cast<Workbook*>(this)->sheet(index);
}

// Names match without regard to case, as in the duplicate checks of addSheet and renameSheet.
Worksheet& Workbook::sheet(const QString& name)
{
    for (auto& e : m_d->sheets)
        if (e.name.compare(name, Qt::CaseInsensitive) == 0)
            return *e.sheet;
    throw WorkbookError(QStringLiteral("В книге нет листа «%1»").arg(name));
}

int Workbook::activeSheetIndex() const
{
    return m_d->active + 1;
}

void Workbook::setActiveSheet(int index)
{
    // Called only for its range check, which throws before active changes.
    sheet(index);
    m_d->active = index - 1;
}

void Workbook::deleteSheet(int index)
{
    // The range check comes first; only then is the last remaining sheet protected.
    Worksheet& victim = sheet(index);
    if (sheetCount() == 1)
        throw WorkbookError(QStringLiteral("Нельзя удалить единственный лист книги"));
    WorkbookData& d = *m_d;
    // References to the sheet lose their target.
    d.rewriteRefsTo(&victim, [](FormulaRef& r) {
        r.sheet.clear();
        return false;
    });
    xmlNode* wbRoot = xmlDocGetRootElement(d.workbook.get());
    if (xmlNode* names = xml::firstChild(wbRoot, "definedNames")) {
        for (xmlNode* n = names->children; n;) {
            // next is saved first because removeNode frees n.
            xmlNode* next = n->next;
            // Names local to the deleted sheet are removed; names of later sheets get their
            // 0-based localSheetId lowered by one. Example: deleting sheet 2 removes names with id
            // 1 and turns id 3 into 2.
            if (xml::isElement(n, "definedName") && xml::hasAttr(n, "localSheetId")) {
                const int local = xml::attr(n, "localSheetId").toInt();
                if (local == index - 1)
                    removeNode(n);
                else if (local > index - 1)
                    xml::setAttr(n, "localSheetId", QByteArray::number(local - 1));
            }
            n = next;
        }
    }
    WorkbookData::SheetEntry& e = d.sheets[size_t(index - 1)];
    removeNode(findRel(d.workbookRels.get(), e.relId));
    // The sheet's own related parts (printer settings, drawings) go with it
    // unless something else uses them.
    const QString rels = relsPartOf(e.part);
    // The sheet's relationships part is erased before the scan, so its own references are not
    // counted as other uses.
    if (const auto it = d.parts.find(rels); it != d.parts.end()) {
        const xml::Doc doc = xml::parse(it->second, rels);
        d.parts.erase(it);
        std::set<QString> usedElsewhere;
        for (const auto& [name, data] : d.parts)
            if (name.endsWith(QLatin1String(".rels"))) {
                // The source part of each relationships part is rebuilt from its name, e.g.
                // "xl/worksheets/_rels/sheet2.xml.rels" gives "xl/worksheets/sheet2.xml", so its
                // targets resolve the same way as at open.
                const xml::Doc other = xml::parse(data, name);
                for (xmlNode* r = xmlDocGetRootElement(other.get())->children; r; r = r->next)
                    if (xml::isElement(r, "Relationship"))
                        usedElsewhere.insert(resolveTarget(name.section(QStringLiteral("_rels/"), 0, 0)
                                                               + name.section(u'/', -1).chopped(5),
                                                           xml::attrText(r, "Target")));
            }
        for (xmlNode* r = xmlDocGetRootElement(doc.get())->children; r; r = r->next) {
            if (!xml::isElement(r, "Relationship") || xml::attr(r, "TargetMode") == "External")
                continue;
            const QString target = resolveTarget(e.part, xml::attrText(r, "Target"));
            // Only targets that no other relationships part in parts refers to are erased;
            // external links name no part and are skipped.
            if (!usedElsewhere.count(target))
                d.parts.erase(target);
        }
    }
    xmlNode* types = xmlDocGetRootElement(d.contentTypes.get());
    for (xmlNode* o = types->children; o;) {
        xmlNode* next = o->next;
        if (xml::isElement(o, "Override") && xml::attrText(o, "PartName") == u'/' + e.part)
            removeNode(o);
        o = next;
    }
    d.sheets.erase(d.sheets.begin() + (index - 1));
    // Example: three sheets with active 2 (0-based); deleting sheet 2 lowers active to 1, so the
    // same sheet stays active. Deleting the active sheet moves active to the sheet before it,
    // except at 0.
    if (d.active >= index - 1 && d.active > 0)
        --d.active;
    // The clamp covers deleting the last sheet while it is active at index 0.
    d.active = std::min(d.active, sheetCount() - 1);
}

void Workbook::renameSheet(int index, const QString& name)
{
    Worksheet& target = sheet(index);
    if (!isValidSheetName(name))
        throw WorkbookError(QStringLiteral("Недопустимое имя листа: «%1»").arg(name));
    // The sheet's own entry is skipped, so changing only the case of its name is allowed.
    for (int i = 0; i < sheetCount(); ++i)
        if (i != index - 1 && m_d->sheets[size_t(i)].name.compare(name, Qt::CaseInsensitive) == 0)
            throw WorkbookError(QStringLiteral("Лист «%1» уже есть в книге").arg(name));
    // Only references that name a sheet are rewritten; unqualified ones keep pointing at their own
    // sheet.
    m_d->rewriteRefsTo(&target, [&](FormulaRef& r) {
        if (!r.sheet.isEmpty())
            r.sheet = name;
        return true;
    });
    m_d->sheets[size_t(index - 1)].name = name;
}

Worksheet& Workbook::addSheet(const QString& name)
{
    if (!isValidSheetName(name))
        throw WorkbookError(QStringLiteral("Недопустимое имя листа: «%1»").arg(name));
    for (const auto& e : m_d->sheets)
        if (e.name.compare(name, Qt::CaseInsensitive) == 0)
            throw WorkbookError(QStringLiteral("Лист «%1» уже есть в книге").arg(name));
    // The new sheet has no part, sheetId or relId yet; save assigns them. It is always appended at
    // the end.
    WorkbookData::SheetEntry e;
    e.name = name;
    e.sheet.reset(new Worksheet(m_d.get()));
    e.sheet->m_doc = xml::parse(QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                                 "<worksheet xmlns=\"")
                                   + kMainNs + "\" xmlns:r=\"" + xml::kRelNs
                                   + "\"><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>"
                                     "<sheetFormatPr defaultRowHeight=\"15\"/>"
                                     "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
                                     "header=\"0.3\" footer=\"0.3\"/></worksheet>",
                               QStringLiteral("worksheet"));
    m_d->sheets.push_back(std::move(e));
    return *m_d->sheets.back().sheet;
}

Worksheet& Workbook::copySheet(int index, const QString& newName, int before)
{
    const Worksheet& source = sheet(index);
    if (!isValidSheetName(newName))
        throw WorkbookError(QStringLiteral("Недопустимое имя листа: «%1»").arg(newName));
    for (const auto& e : m_d->sheets)
        if (e.name.compare(newName, Qt::CaseInsensitive) == 0)
            throw WorkbookError(QStringLiteral("Лист «%1» уже есть в книге").arg(newName));
    WorkbookData& d = *m_d;
    // Name and part are read before the insert below, which shifts the sheets vector.
    const QString oldName = d.sheets[size_t(index - 1)].name;
    const QString sourcePart = d.sheets[size_t(index - 1)].part;
    WorkbookData::SheetEntry e;
    e.name = newName;
    e.sheet = source.clone(&d);
    // Formulas of the copy that name the source sheet keep naming it, as in
    // the spreadsheet; tables cannot be shared and are left out of the copy.
    xmlNode* root = xmlDocGetRootElement(e.sheet->m_doc.get());
    // The sheet's link to its tables is removed together with the table relationships further
    // down.
    removeNode(xml::firstChild(root, "tableParts"));
    const QString rels = relsPartOf(sourcePart);
    // A sheet never saved has no part and no relationships to copy.
    if (!sourcePart.isEmpty()) {
        if (const auto it = d.parts.find(rels); it != d.parts.end()) {
            const xml::Doc doc = xml::parse(it->second, rels);
            for (xmlNode* r = xmlDocGetRootElement(doc.get())->children; r;) {
                xmlNode* next = r->next;
                if (xml::isElement(r, "Relationship") && xml::attr(r, "TargetMode") != "External") {
                    // Table relationships are dropped from the copied relationships and only
                    // there; the source keeps its tables.
                    if (xml::attr(r, "Type") == kTypeTable) {
                        removeNode(r);
                    } else {
                        const QString target = resolveTarget(sourcePart, xml::attrText(r, "Target"));
                        // Targets that are not in parts are left pointing at the original part.
                        if (const auto t = d.parts.find(target); t != d.parts.end()) {
                            QString copyName;
                            // The copy gets the first free name; e.g. "xl/drawings/drawing1.xml"
                            // becomes "xl/drawings/drawing1_copy1.xml", or _copy2 if that is
                            // taken.
                            const QString base = target.section(u'.', 0, -2);
                            const QString ext = target.section(u'.', -1);
                            for (int i = 1; copyName.isEmpty() || d.parts.count(copyName); ++i)
                                copyName = QStringLiteral("%1_copy%2.%3").arg(base).arg(i).arg(ext);
                            d.parts.emplace(copyName, t->second);
                            // The copied part's own relationships are copied unchanged, so its
                            // targets still point at the same parts as the original's.
                            if (const auto tr = d.parts.find(relsPartOf(target)); tr != d.parts.end())
                                d.parts.emplace(relsPartOf(copyName), tr->second);
                            // Same content type as the original part.
                            xmlNode* types = xmlDocGetRootElement(d.contentTypes.get());
                            for (xmlNode* o = types->children; o; o = o->next)
                                if (xml::isElement(o, "Override") && xml::attrText(o, "PartName") == u'/' + target) {
                                    xmlNode* c = xml::copyNode(d.contentTypes.get(), o);
                                    xml::setAttr(c, "PartName", (u'/' + copyName).toUtf8());
                                    xmlAddChild(types, c);
                                    break;
                                }
                            // The new Target goes up from the sheet folder to the copy's path
                            // without its first segment; with the example above it is
                            // "../drawings/drawing1_copy1.xml".
                            xml::setAttr(r, "Target", QStringLiteral("../%1").arg(copyName.section(u'/', 1)).toUtf8());
                        }
                    }
                }
                r = next;
            }
            // The copy has no part name yet, so its rewritten relationships travel in the part
            // field after the "pending:" prefix. save strips the prefix and writes them as the new
            // sheet's relationships part.
            e.part = QStringLiteral("pending:") + QString::fromUtf8(xml::dump(doc.get()));
        }
    }
    // 0-based insert position: before is 1-based, and a value below 1 or above the sheet count
    // appends at the end.
    const int position = before < 1 || before > sheetCount() ? sheetCount() : before - 1;
    // Names local to the source sheet get twins on the copy; local names of
    // later sheets move with their sheets.
    if (xmlNode* names = xml::firstChild(xmlDocGetRootElement(d.workbook.get()), "definedNames")) {
        std::vector<xmlNode*> twins;
        for (xmlNode* n = names->children; n; n = n->next) {
            if (!xml::isElement(n, "definedName") || !xml::hasAttr(n, "localSheetId"))
                continue;
            const int local = xml::attr(n, "localSheetId").toInt();
            if (local == index - 1) {
                xmlNode* c = xml::copyNode(d.workbook.get(), n);
                // Inside the twin, references naming the source sheet are renamed to the copy;
                // unqualified references are kept as they are.
                const QString text = rewriteFormulaRefs(xml::text(n), [&](FormulaRef& r) {
                    if (!r.external && r.sheet.compare(oldName, Qt::CaseInsensitive) == 0)
                        r.sheet = newName;
                    return true;
                });
                xml::setText(c, text);
                xml::setAttr(c, "localSheetId", QByteArray::number(position));
                twins.push_back(c);
            }
            // Sheets at or after the insert position move up by one, and their local names follow.
            // The test uses the old id, so a source at or after position is shifted too, while the
            // twin gets position itself.
            if (local >= position)
                xml::setAttr(n, "localSheetId", QByteArray::number(local + 1));
        }
        // Twins are appended after the scan so the loop never visits them.
        for (xmlNode* c : twins)
            xmlAddChild(names, c);
    }
    d.sheets.insert(d.sheets.begin() + position, std::move(e));
    // Inserting at or before the active sheet shifts it, so the same sheet stays active.
    if (d.active >= position)
        ++d.active;
    return *d.sheets[size_t(position)].sheet;
}

// Though const, save changes the data through m_d. It drops parts, rebuilds the sheet list and
// names new parts, and those changes stay in the book after it returns.
void Workbook::save(const QString& path) const
{
    WorkbookData& d = *m_d;
    xmlDoc* ct = d.contentTypes.get();
    xmlNode* types = xmlDocGetRootElement(ct);
    xmlNode* wbRoot = xmlDocGetRootElement(d.workbook.get());
    xmlDoc* wbRels = d.workbookRels.get();
    // out starts as a copy of the pass-through parts; every rebuilt part is added or replaced in
    // it.
    std::map<QString, QByteArray> out = d.parts;

    auto removeOverride = [&](const QString& part) {
        for (xmlNode* o = types->children; o;) {
            xmlNode* next = o->next;
            if (xml::isElement(o, "Override") && xml::attrText(o, "PartName") == u'/' + part)
                removeNode(o);
            o = next;
        }
    };
    // Any earlier override for the part is removed first, so each saved part ends with exactly
    // one.
    auto setOverride = [&](const QString& part, const char* type) {
        removeOverride(part);
        xmlNode* o = xmlNewChild(types, types->ns, BAD_CAST "Override", nullptr);
        xml::setAttr(o, "PartName", (u'/' + part).toUtf8());
        xml::setAttr(o, "ContentType", type);
    };
    // Parts that must not survive an edit: the calculation chain (formulas
    // are recalculated on opening) and macros (the result is an .xlsx).
    for (xmlNode* r = xmlDocGetRootElement(wbRels)->children; r;) {
        // next is saved first because removeNode frees r.
        xmlNode* next = r->next;
        if (xml::isElement(r, "Relationship")) {
            const QByteArray type = xml::attr(r, "Type");
            // The dropped part, its own relationships and its content-type override go together,
            // so nothing points at a missing part.
            if (type == kTypeCalcChain || type == kTypeVba) {
                const QString target = resolveTarget(d.workbookPart, xml::attrText(r, "Target"));
                out.erase(target);
                out.erase(relsPartOf(target));
                removeOverride(target);
                removeNode(r);
            }
        }
        r = next;
    }
    setOverride(d.workbookPart, kCtWorkbook);
    // A book opened without styles gets a styles part next to the workbook part and a relationship
    // to it.
    if (d.stylesPart.isEmpty()) {
        d.stylesPart = partDir(d.workbookPart) + QStringLiteral("styles.xml");
        addRel(wbRels, kTypeStyles, relativeTarget(d.workbookPart, d.stylesPart));
    }
    setOverride(d.stylesPart, kCtStyles);
    out[d.stylesPart] = d.styles->save();
    // A shared-strings part is created only when there are strings. An existing part is still
    // rewritten when empty, since its relationship remains.
    if (d.strings.count() > 0) {
        if (d.stringsPart.isEmpty()) {
            d.stringsPart = partDir(d.workbookPart) + QStringLiteral("sharedStrings.xml");
            addRel(wbRels, kTypeStrings, relativeTarget(d.workbookPart, d.stringsPart));
        }
        setOverride(d.stringsPart, kCtStrings);
        out[d.stringsPart] = d.strings.save();
    } else if (!d.stringsPart.isEmpty()) {
        out[d.stringsPart] = d.strings.save();
    }

    // Sheets: parts, relationships and the list in the workbook.
    xmlNode* sheetsNode = xml::firstChild(wbRoot, "sheets");
    if (!sheetsNode)
        throw WorkbookError(QStringLiteral("Повреждена часть книги Excel: %1").arg(d.workbookPart));
    // The sheets list is rebuilt from d.sheets, so its order and names always follow the in-memory
    // list.
    while (sheetsNode->children)
        removeNode(sheetsNode->children);
    // The r namespace is looked up or declared so the id attributes below are written in it.
    xmlNs* rNs = xmlSearchNsByHref(d.workbook.get(), wbRoot, BAD_CAST xml::kRelNs);
    if (!rNs)
        rNs = xmlNewNs(wbRoot, BAD_CAST xml::kRelNs, BAD_CAST "r");
    int maxId = 0;
    // New sheetIds continue above the highest existing id, so ids are never reused in one save.
    for (const auto& e : d.sheets)
        maxId = std::max(maxId, e.sheetId.toInt());
    for (size_t i = 0; i < d.sheets.size(); ++i) {
        auto& e = d.sheets[i];
        // New and copied sheets get a part name here; "pending:" is 8 characters, so mid(8) is the
        // stored relationships XML.
        if (e.part.isEmpty() || e.part.startsWith(QLatin1String("pending:"))) {
            const QString pendingRels = e.part.isEmpty() ? QString() : e.part.mid(8);
            QString part;
            // The first sheetN.xml name not in out and not used by any sheet is taken.
            for (int n = 1; part.isEmpty() || out.count(part) || std::any_of(d.sheets.begin(), d.sheets.end(),
                                                                              [&](const auto& s) { return s.part == part; });
                 ++n)
                part = partDir(d.workbookPart) + QStringLiteral("worksheets/sheet%1.xml").arg(n);
            e.part = part;
            e.sheetId = QByteArray::number(++maxId);
            e.relId = xml::attr(addRel(wbRels, kTypeWorksheet, relativeTarget(d.workbookPart, part)), "Id");
            if (!pendingRels.isEmpty()) {
                // The relationships go into parts as well, so later saves keep them now that the
                // entry no longer carries them.
                d.parts[relsPartOf(part)] = pendingRels.toUtf8();
                out[relsPartOf(part)] = pendingRels.toUtf8();
            }
        }
        setOverride(e.part, kCtWorksheet);
        // Each sheet is told whether it is the active one when it is saved.
        out[e.part] = e.sheet->save(int(i) == d.active);
        xmlNode* s = xmlNewChild(sheetsNode, sheetsNode->ns, BAD_CAST "sheet", nullptr);
        xml::setAttr(s, "name", e.name.toUtf8());
        xml::setAttr(s, "sheetId", e.sheetId);
        if (!e.state.isEmpty())
            xml::setAttr(s, "state", e.state);
        xmlSetNsProp(s, rNs, BAD_CAST "id", BAD_CAST e.relId.constData());
    }
    // Relationships of deleted sheets are gone; so must be their parts.
    for (auto it = out.begin(); it != out.end();) {
        // Sheet-named parts under the worksheets folder that no entry owns, such as those of
        // deleted sheets, are dropped with their relationships and overrides.
        const bool isSheetPart = it->first.startsWith(partDir(d.workbookPart) + QStringLiteral("worksheets/sheet"))
            && it->first.endsWith(QLatin1String(".xml"));
        if (isSheetPart && std::none_of(d.sheets.begin(), d.sheets.end(), [&](const auto& s) { return s.part == it->first; })) {
            removeOverride(it->first);
            out.erase(relsPartOf(it->first));
            it = out.erase(it);
        } else {
            ++it;
        }
    }
    xmlNode* views = xml::firstChild(wbRoot, "bookViews");
    if (xmlNode* v = views ? xml::firstChild(views, "workbookView") : nullptr) {
        // activeTab follows d.active. firstSheet is removed so the first tab shown is the first
        // sheet.
        xml::setAttr(v, "activeTab", QByteArray::number(d.active));
        xml::removeAttr(v, "firstSheet");
    }
    xmlNode* calc = xml::firstChild(wbRoot, "calcPr");
    if (!calc) {
        // A new calcPr is placed after the last of sheets, functionGroups, externalReferences and
        // definedNames present, in that order, to keep the element order the workbook schema
        // requires.
        calc = xmlNewDocNode(d.workbook.get(), wbRoot->ns, BAD_CAST "calcPr", nullptr);
        xmlNode* after = sheetsNode;
        for (const char* name : {"functionGroups", "externalReferences", "definedNames"})
            if (xmlNode* n = xml::firstChild(wbRoot, name))
                after = n;
        xmlAddNextSibling(after, calc);
    }
    // Full recalculation on load is set on every save, since the calculation chain was dropped
    // above.
    xml::setAttr(calc, "fullCalcOnLoad", "1");

    out[QStringLiteral("[Content_Types].xml")] = xml::dump(ct);
    out[QStringLiteral("_rels/.rels")] = xml::dump(d.rootRels.get());
    out[d.workbookPart] = xml::dump(d.workbook.get());
    out[relsPartOf(d.workbookPart)] = xml::dump(wbRels);

    // Written beside the target and moved over it when complete.
    const QFileInfo info(path);
    // QTemporaryFile only reserves a unique name in the target's folder. It is closed at once and
    // libzip recreates the file with ZIP_TRUNCATE.
    QTemporaryFile tmp(info.absolutePath() + QStringLiteral("/.tmp-XXXXXX.xlsx"));
    if (!tmp.open())
        throw WorkbookError(QStringLiteral("Не удалось записать книгу Excel: %1").arg(QDir::toNativeSeparators(path)));
    const QString tmpName = tmp.fileName();
    tmp.close();
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(tmpName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        throw WorkbookError(QStringLiteral("Не удалось записать книгу Excel: %1").arg(QDir::toNativeSeparators(path)));
    std::vector<QString> order;
    // The content types and root relationships are written first; the other parts follow in the
    // map's sorted order.
    order.push_back(QStringLiteral("[Content_Types].xml"));
    order.push_back(QStringLiteral("_rels/.rels"));
    for (const auto& [name, data] : out)
        if (name != order[0] && name != order[1])
            order.push_back(name);
    for (const QString& name : order) {
        const QByteArray& data = out[name];
        // The buffer source does not copy or free the data, so out must stay unchanged until
        // zip_close has written it.
        zip_source_t* src = zip_source_buffer(z, data.constData(), zip_uint64_t(data.size()), 0);
        if (!src || zip_file_add(z, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            // A source that zip_file_add rejected is still owned here and must be freed before the
            // archive is discarded.
            if (src)
                zip_source_free(src);
            zip_discard(z);
            QFile::remove(tmpName);
            throw WorkbookError(QStringLiteral("Не удалось записать книгу Excel: %1").arg(QDir::toNativeSeparators(path)));
        }
    }
    // Parts are actually written during zip_close, so a failure here can still lose the file and
    // the temporary is removed.
    if (zip_close(z) != 0) {
        zip_discard(z);
        QFile::remove(tmpName);
        throw WorkbookError(QStringLiteral("Не удалось записать книгу Excel: %1").arg(QDir::toNativeSeparators(path)));
    }
    // QFile::rename does not replace an existing file, so the old book is removed first; if that
    // fails, the old book stays untouched.
    if (QFile::exists(path) && !QFile::remove(path)) {
        QFile::remove(tmpName);
        throw WorkbookError(QStringLiteral("Не удалось заменить файл %1: он занят другой программой")
                                .arg(QDir::toNativeSeparators(path)));
    }
    if (!QFile::rename(tmpName, path)) {
        QFile::remove(tmpName);
        throw WorkbookError(QStringLiteral("Не удалось записать книгу Excel: %1").arg(QDir::toNativeSeparators(path)));
    }
    // The finished file is readable by all and writable only by its owner.
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

} // namespace taven
