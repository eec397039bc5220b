#pragma once
// The registry XML pair: the document layer (new, save, load, elements and
// their modes, the log), the writers of the data file (ZL_LIST) and the
// persons file (PERS_LIST), their readers and the required-field check.
// A loaded document is a libxml2 tree; the writers write their files as they
// go, without a tree. Saving goes through our own markup so the files come
// out byte for byte in the exchange form (declaration, tabs, CR LF,
// windows-1251).

#include "exchange/xml/XmlRecord.h"

#include <QList>
#include <QString>

#include <optional>

struct _xmlDoc;
struct _xmlNode;

namespace taven {

class UserDialogs;
class XmlLogMemo;
class XmlMarkup;
class XmlRecordWriter;

// The program's XML version tag: first line of every log, optional element of
// the data file's header.
inline constexpr char CONST_TavenXMLVersion[] = "0162d00d52.f";

// Element modes: a mandatory element is written even when empty (and logged);
// the other two are left out when empty.
inline constexpr int XmlModeMandatory = 1;
inline constexpr int XmlModeConditional = 2;
inline constexpr int XmlModeOptional = 3;

// XML file types; they choose the file letters and the element order of SL.
inline constexpr quint8 XmlFileTypeNone = 0;
inline constexpr quint8 XmlFileTypeH = 1;  // ordinary registry
inline constexpr quint8 XmlFileTypeT = 2;  // high-tech care
inline constexpr quint8 XmlFileTypeDx = 3;
inline constexpr quint8 XmlFileTypeC = 4;  // oncology

// File letters of a type: "H"/"L", "T"/"LT", "Dx"/"Lx", "C"/"LC", else "Undefind".
QString DataFileLetter(int fileType);
QString PersonsFileLetter(int fileType);

// A registry file name without extension: letter, "M", region, "0", the
// organisation code, "S", region, "00", the insurer (2 is written as 9), "_",
// the period as yymm and the package number.
QString RegistryFileName(const QString& letter, const QString& regionCode, const QString& lpu,
                         const QString& insurer, const QString& periodYyMm,
                         const QString& packageNumber);

// While the text trimmed of blanks is shorter than minLength, puts pad in
// front of the text. A pad of blanks only (or empty) leaves the text as it is.
QString PadLeftText(const QString& text, const QString& pad, int minLength);

using XmlNode = _xmlNode*;

class TXML_PARSER {
public:
    // dialogs shows the one message of the layer (a document already open);
    // may be null.
    explicit TXML_PARSER(UserDialogs* dialogs = nullptr);
    ~TXML_PARSER();
    TXML_PARSER(const TXML_PARSER&) = delete;
    TXML_PARSER& operator=(const TXML_PARSER&) = delete;

    Struct_XML& Registry() { return m_registry; }
    const Struct_XML& Registry() const { return m_registry; }
    quint8 GetFileType() const { return m_fileType; }
    void SetFileType(quint8 fileType) { m_fileType = fileType; }

    // The memo is not owned; attaching it logs the version line.
    void SetLogMemo(XmlLogMemo* memo);
    // Appends "<time> >>> <message>" to the memo; nothing without a memo.
    void Log(const QString& message);

    // --- document layer ---
    bool NewDocument(const QString& rootName);
    bool HasDocument() const { return m_document != nullptr; }
    XmlNode GetRoot() const;
    // Creates an element and appends it to the parent (when given). Throws
    // std::runtime_error when no element can be made.
    XmlNode AddElement(XmlNode parent, const QString& name);
    // Adds a text element by its mode; null when it was left out. A
    // character XML 1.0 does not allow becomes a blank, with a log line
    // naming the case and the element.
    XmlNode AddTextElement(XmlNode parent, const QString& name, const QString& value, int mode);
    bool SaveDocument(const QString& path);
    bool LoadDocument(const QString& path);
    bool CloseDocument();

    // 1 for exactly "H", 2 "T", 3 "Dx", 4 "C", else 0.
    static int FileTypeFromLetter(const QString& letter);
    // ID_PAC..SOCIUM from the data part, FAM..COMENTP (with DOST, DOST_P) from
    // the person part.
    static Struct_XML_PACIENT MergePacient(const Struct_XML_PACIENT& dataPart,
                                           const Struct_XML_PACIENT& personPart);

    // --- writers: each writes and saves its file of the registry; refused
    // while a document is open; false with the cause in LastError ---
    bool WriteDataFile(const QString& path);
    bool WritePersonsFile(const QString& path);

    // --- readers: on the loaded document, into the registry ---
    // Persons file first: empties the registry and makes one case per PERS.
    bool ParsePersonsFile();
    // Then the data file of the pair, the i-th ZAP into the i-th case.
    bool ParseDataFile();
    // Logs every required value the registry lacks after a read.
    void CheckRequiredFields();
    // Why the last load, read or write failed, in words for the user (the
    // reason alone, without the file's name); empty after a success.
    const QString& LastError() const { return m_lastError; }

private:
    friend class XmlRecordWriter;
    // Shows that another document is open and says false; true when none is.
    bool RefuseSecondDocument();
    bool WriteFile(const QString& path, void (XmlRecordWriter::*body)());
    // Saves the bytes of a file; false with the cause in LastError.
    bool SaveFile(const XmlMarkup& markup, const QByteArray& bytes, const QString& path);
    // What a text element of the mode carries: nothing when it is left out,
    // else the value with every character XML 1.0 does not allow made a
    // blank (replaced says whether one was).
    static std::optional<QString> AdmitValue(const QString& raw, int mode, bool* replaced);
    void LogReplacedCharacter(const QString& parent, const QString& name, const QString& writtenCase);
    // "[o] PARENT [NAME] what", and the case being written when one is named.
    void LogValue(const QString& parent, const QString& name, const QString& what, const QString& writtenCase);
    // "[o] PARENT [NAME] is null!         values=[the parent's values so far]".
    void LogMissingValue(const QString& parent, const QString& parentValues, const QString& name,
                         const QString& writtenCase = {});

    bool ReadZglv();
    bool ReadSchet();
    bool ReadZapList();
    void ReadPacient(XmlNode node, Struct_XML_PACIENT& pacient);
    void ReadZSl(XmlNode node, Struct_XML_Z_SL& zsl);
    void ReadSl(XmlNode node, Struct_XML_SL& sl);
    void ReadDs2List(XmlNode node, Struct_XML_DS2_LIST& list);
    void ReadNaprList(XmlNode node, Struct_XML_NAPR_LIST& list);
    void ReadCons(XmlNode node, Struct_XML_CONS& cons);
    void ReadOnkSl(XmlNode node, Struct_XML_ONK_SL& onk);
    void ReadBDiagList(XmlNode node, Struct_XML_B_DIAG_LIST& list);
    void ReadBProtList(XmlNode node, Struct_XML_B_PROT_LIST& list);
    void ReadOnkUslList(XmlNode node, Struct_XML_ONK_USL_LIST& list);
    void ReadLekPrList(XmlNode node, Struct_XML_LEK_PR_LIST& list);
    void ReadKsgKpgList(XmlNode node, Struct_XML_KSG_KPG_LIST& list);
    void ReadUslList(XmlNode node, Struct_XML_USL_LIST& list);

    _xmlDoc* m_document = nullptr;
    QList<XmlNode> m_unattached; // elements made without a parent, freed on close
    Struct_XML m_registry;
    quint8 m_fileType = XmlFileTypeNone;
    XmlLogMemo* m_logMemo = nullptr;
    UserDialogs* m_dialogs = nullptr;
    QString m_lastError;
};

} // namespace taven
