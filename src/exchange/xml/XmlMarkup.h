#pragma once
// The bytes of a registry XML file as it is written, element by element, in
// the exchange form: the declaration line first; an element that holds
// elements puts each on a line of its own, a tab deeper, and its closing tag
// on a line of its own; text stays inline; an element with nothing in it
// closes itself; every line break is CR LF; the text is windows-1251. Both
// the saved document and the writers of the pair go through it, so the two
// cannot drift apart.

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>

#include <vector>

namespace taven {

class XmlMarkup {
public:
    explicit XmlMarkup(QByteArray& out);

    void start(QLatin1StringView name);
    void start(const QString& name);
    // Only before the element's first content.
    void attribute(const QString& name, const QString& value);
    // Text of the innermost element, escaped.
    void characters(const QString& text);
    // A comment or an entity reference, as it stands.
    void markup(const QString& raw);
    void end();
    // Ends the file with its last line break.
    void finish();

    // The innermost open element; empty when none is open.
    QString name() const;
    // Why the bytes are not the file: the first character windows-1251
    // cannot hold, with its position in the file; empty when they are.
    const QString& error() const { return m_error; }

private:
    struct Open {
        QByteArray name;
        bool filled = false;       // the start tag is closed by ">"
        bool lastElement = false;  // its last content so far is an element
    };
    // Closes the start tag of the parent, then "<".
    void openTag();
    // Closes the start tag of the innermost element before its first content.
    void fill(bool element);
    void put(QStringView text);

    QByteArray& m_out;
    std::vector<Open> m_open;
    QString m_error;
};

} // namespace taven
