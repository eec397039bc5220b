#pragma once
// A named list of KSG (or service) codes: the pricing rules test many lists
// that differ by a code or two from period to period, so each is data with a
// name of its own, never an inline chain of comparisons.
//
//   static const KsgCodeList OncologyLevelKsg{"OncologyLevelKsg", {"st08.001", "st08.002"}};
//   static const KsgCodeList RehabKsg{"RehabKsg", ksg::codeRun("st37.", 4, 23)};
//   if (OncologyLevelKsg.contains(code)) ...
//
// Codes compare as whole texts, letter case included.

#include <QSet>
#include <QString>
#include <QStringList>

#include <initializer_list>

namespace taven {

// Code literals as texts, for lists joined from literals and code runs.
QStringList codeTexts(std::initializer_list<const char*> codes);

class KsgCodeList {
public:
    KsgCodeList(const char* name, std::initializer_list<const char*> codes);
    KsgCodeList(const char* name, const QStringList& codes);

    // This list with more codes, under a name of its own.
    KsgCodeList with(const char* name, const QStringList& more) const;

    const char* name() const { return m_name; }
    bool contains(const QString& code) const { return m_codes.contains(code); }
    qsizetype size() const { return m_codes.size(); }

private:
    const char* m_name;
    QSet<QString> m_codes;
};

} // namespace taven
