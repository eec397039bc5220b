#pragma once
// The text of a registry XML file as it is written, element by element, in
// the exchange form: an element that holds elements puts each on a line of
// its own, a tab deeper, and its closing tag on a line of its own; text stays
// inline; an element with nothing in it closes itself; every line break is
// CR LF. Both the saved document and the writers of the pair go through it,
// so the two cannot drift apart.

#include <QString>
#include <QStringView>

#include <vector>

namespace taven {

class XmlMarkup {
public:
    explicit XmlMarkup(QString& out) : m_out(out) {}

    void start(const QString& name);
    // Only before the element's first content.
    void attribute(const QString& name, const QString& value);
    // Text of the innermost element, escaped.
    void characters(const QString& text);
    // A comment or an entity reference, as it stands.
    void markup(const QString& raw);
    void end();

    // The innermost open element; empty when none is open.
    QString name() const { return m_open.empty() ? QString() : m_open.back().name; }

private:
    struct Open {
        QString name;
        bool filled = false;       // the start tag is closed by ">"
        bool lastElement = false;  // its last content so far is an element
    };
    // Closes the start tag of the innermost element before its first content.
    void fill(bool element);

    QString& m_out;
    std::vector<Open> m_open;
};

} // namespace taven
