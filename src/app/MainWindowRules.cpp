/*
 * Widget-free functions the main window calls for its caption, splash text, filter hints and
 * tool-button states. They also prefill a new case row and its first movement from the settings
 * file. The version text comes from TAVEN_VERSION at build time. The case defaults come from the
 * section named by kv::CardDefaults, where a flag key decides whether each value is copied into
 * the Dataset.
 */
#include "app/MainWindowRules.h"

#include "data/Dataset.h"
#include "platform/SettingsIni.h"

#include <QStringList>

namespace taven {

QString programVersionText()
{
#ifdef TAVEN_VERSION
    QStringList parts = QString::fromLatin1(TAVEN_VERSION).split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QString();
    while (parts.size() < 4)
        parts << QStringLiteral("0");
    return parts.mid(0, 4).join(QLatin1Char('.'));
#else
    return QString();
#endif
}

QString splashVersionText()
{
    const QString v = programVersionText();
    return v.isEmpty() ? QStringLiteral("Версия 1.0") : QStringLiteral("Версия ") + v;
}

QString mainWindowCaption() { return QStringLiteral("Тавен ") + programVersionText(); }

bool CheckBdeSystemLangDriver(const QString&) { return false; }

bool CheckBdeDbaseDriver(const QString&, const QString&) { return false; }

QString bdeChangedQuestion()
{
    return QStringLiteral("Настройки BDE изменены в соответствии с требованиями программы \"Тавен\".\r\r"
                          "Закрыть программу для использования обновленной конфигурации при повторном запуске?\r\r"
                          "(Рекомендуется ответить \"Да\")");
}

ToolButtonStates toolButtonStates(LeftTab tab, bool caseListEmpty, bool accountRootZero, LpuNode lpuNode)
{
    ToolButtonStates s;
    // On the accounts page, an empty case list turns off delete and edit, and any node but root 0
    // turns off delete and add. An empty list on another root therefore leaves only sort, filter,
    // search and excel on.
    if (tab == LeftTab::Accounts) {
        if (caseListEmpty)
            s.del = s.edit = false;
        if (!accountRootZero)
            s.del = s.add = false;
    } else {
        // The organisation page hides sort. The tariff node keeps filter, with add, edit, delete
        // and sort off. Other nodes keep add, edit and delete but lose sort and filter.
        s.sortVisible = false;
        if (lpuNode == LpuNode::MesTariffs) {
            s.del = s.add = s.edit = s.sort = false;
            s.filter = true;
        } else {
            s.sort = s.filter = false;
        }
    }
    return s;
}

QString caseFilterHint(bool showSubLpu)
{
    // The hint names the action the button will take next, which is the opposite of the current
    // state.
    return showSubLpu ? QStringLiteral("Не отображать пациентов подчиненных ЛПУ")
                      : QStringLiteral("Отображать пациентов подчиненных ЛПУ");
}

QString mesFilterHint(bool validMesOnly)
{
    return validMesOnly ? QStringLiteral("Отображать все МЭС") : QStringLiteral("Отображать только действующие МЭС");
}

namespace {

QString cardSection() { return QString::fromLatin1(kv::CardDefaults); }

bool flag(const IniFile& ini, const char* key) { return kv::cardFlagIsSet(ini, QString::fromLatin1(key)); }

QString textValue(const IniFile& ini, const char* key)
{
    // A missing text key yields "error" and a missing number yields 1; either is written to the
    // row as read.
    return ini.readText(cardSection(), QString::fromLatin1(key), QStringLiteral("error"));
}

int intValue(const IniFile& ini, const char* key) { return ini.readInt(cardSection(), QString::fromLatin1(key), 1); }

} // namespace

void applyNewCaseDefaults(const IniFile& ini, Dataset& p)
{
    for (const kv::CardDefault& d : kv::CardDefaultPairs) {
        // Pairs with an empty field name, and the mes and prof keys, are left for
        // appendFirstMovement, which fills the movement row.
        if (!*d.field || QLatin1String(d.valueKey) == QLatin1String("mes")
            || QLatin1String(d.valueKey) == QLatin1String("prof"))
            continue;  // movement fields and the pair without a field
        if (!flag(ini, d.flagKey))
            continue;
        const QString field = QString::fromLatin1(d.field);
        if (d.integer)
            p.setValue(field, intValue(ini, d.valueKey));
        else
            p.setValue(field, textValue(ini, d.valueKey));
    }
    // ANONYM_ID is always written: 1 when the anonymous flag is set and 2 otherwise. PAYTYPE_ID is
    // written only when its flag is set.
    p.setValue(QStringLiteral("ANONYM_ID"), flag(ini, kv::CardAnonFlag) ? 1 : 2);
    if (flag(ini, kv::CardPayFlag))
        p.setValue(QStringLiteral("PAYTYPE_ID"), 1);
    for (const char* f : {"PR_M", "GERIA", "VID_TR"}) {
        const QString field = QString::fromLatin1(f);
        // Only fields present in the dataset and still null get 0, so a value set above or by the
        // form stays.
        if (p.hasField(field) && p.value(field).isNull())
            p.setValue(field, 0);
    }
}

bool appendFirstMovement(const IniFile& ini, Dataset& m)
{
    const bool mes = flag(ini, "mesA");
    const bool prof = flag(ini, "ProfA");
    // With neither flag set, no movement row is appended and the caller gets false.
    if (!mes && !prof)
        return false;
    m.append();
    if (mes)
        m.setValue(QStringLiteral("MESL"), ini.readText(cardSection(), QStringLiteral("mes"), QStringLiteral("1")));
    if (prof)
        m.setValue(QStringLiteral("PROF"), ini.readText(cardSection(), QStringLiteral("Prof"), QStringLiteral("1")));
    return true;
}

} // namespace taven
