#pragma once
// "Настройка таблицы" of the statistics browser: the fields of the grid that
// last had the focus whose caption begins with a digit, a Cyrillic letter or
// "№", ticked when shown. OK writes the section of the grid's dataset in
// kv.ini (statquery or statmov); the browser reads it when it opens.

#include <QDialog>

class QListWidget;

namespace taven {

class Dataset;
class IniFile;

class StatColumnsDialog : public QDialog {
    Q_OBJECT
public:
    StatColumnsDialog(const Dataset& dataset, QWidget* parent = nullptr);
    QListWidget* list() const { return m_list; }
    // Deletes the key of every ticked field and writes 0 under every unticked one.
    void store(IniFile& ini) const;

private:
    QString m_section;
    QListWidget* m_list;
};

} // namespace taven
